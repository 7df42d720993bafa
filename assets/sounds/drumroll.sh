# Snare roll swelling in level; a 2 s loop whose swell eases back across the loop point.
source "$SOUND_LIB"
S -n -r $RATE -c 2 "$WORK/hit.wav" synth 0.04 whitenoise synth 0.04 sine mix 190 \
  fade l 0 0.04 0.038 sinc 250-7000
S "$WORK/hit.wav" "$WORK/roll.wav" repeat 64 trim 0 2.6
S "$WORK/roll.wav" "$WORK/swell.wav" fade t 2.2 2.6 0.4 gain -3
S "$WORK/roll.wav" "$WORK/base.wav" gain -9
mixdown "$WORK/mix.wav" base swell
S "$WORK/mix.wav" "$WORK/mixc.wav" compand 0.005,0.1 -60,-60,-30,-18,0,-8 4
loopify "$WORK/mixc.wav" "$OUT" 2.0 0.5
