# Soft mechanical whir with a light tick rhythm; a 2 s loop (ticks every 0.1 s fall on the loop).
source "$SOUND_LIB"
S -n -r $RATE -c 2 "$WORK/whir.wav" synth 2.5 brownnoise synth 2.5 sine amod 20 40 \
  sinc 180-900 gain -6
S -n -r $RATE -c 2 "$WORK/tick1.wav" synth 0.1 pluck 2400 fade h 0 0.1 0.095 \
  sinc 1200-6000 gain -12
S -n -r $RATE -c 2 "$WORK/tick2.wav" synth 0.1 pluck 1800 fade h 0 0.1 0.095 \
  sinc 900-5000 gain -16
S "$WORK/tick1.wav" "$WORK/tick2.wav" "$WORK/tickpair.wav"
S "$WORK/tickpair.wav" "$WORK/ticks.wav" repeat 12 trim 0 2.5
S -n -r $RATE -c 2 "$WORK/hum.wav" synth 2.5 sine 110 sine mix 165 gain -22
mixdown "$WORK/mix.wav" whir ticks hum
loopify "$WORK/mix.wav" "$OUT" 2.0 0.4
