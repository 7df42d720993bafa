# The reel whir with a shimmering major-seventh pad on top; a 4 s loop.
source "$SOUND_LIB"
S -n -r $RATE -c 2 "$WORK/whir.wav" synth 4.6 brownnoise synth 4.6 sine amod 20 40 \
  sinc 180-900 gain -10
S -n -r $RATE -c 2 "$WORK/tick.wav" synth 0.1 pluck 2400 fade h 0 0.1 0.095 \
  sinc 1200-6000 gain -16
S "$WORK/tick.wav" "$WORK/ticks.wav" repeat 45 trim 0 4.6
S -n -r $RATE -c 2 "$WORK/pad.wav" synth 4.6 sine 523.25 sine mix 659.26 \
  synth 4.6 sine mix 783.99 synth 4.6 sine mix 987.77 tremolo 6 30 chorus 0.6 0.8 50 0.4 0.25 2 -t \
  reverb 60 gain -10
S -n -r $RATE -c 2 "$WORK/sparkle.wav" synth 4.6 sine 2093 sine amod 3 100 tremolo 10 60 gain -26
mixdown "$WORK/mix.wav" whir ticks pad sparkle
loopify "$WORK/mix.wav" "$OUT" 4.0 0.5
