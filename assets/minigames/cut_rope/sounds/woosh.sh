# The rope parts: an airy swish sweeping down, with a short snap at its head.
source "$SOUND_LIB"
S -n -r $RATE -c 2 "$WORK/air.wav" synth 0.45 pinknoise fade q 0.04 0.45 0.3 \
  sinc 600-5000 bend 0,-900,0.4 gain -4
S -n -r $RATE -c 2 "$WORK/air2.wav" synth 0.45 whitenoise fade q 0.02 0.45 0.35 sinc 2500-9000 gain -14
S -n -r $RATE -c 2 "$WORK/snap.wav" synth 0.03 pluck 1900 fade l 0 0.03 0.028 gain -8
mixdown "$WORK/mix.wav" air air2 snap
S "$WORK/mix.wav" "$OUT" reverb 20 50 40 trim 0 0.5 fade h 0 0.5 0.1
