# Bomb: a deep, round boom with a rumbling tail (never a harsh crack).
source "$SOUND_LIB"
S -n -r $RATE -c 2 "$WORK/a.wav" synth 1.2 brownnoise fade l 0.005 1.2 1.1 lowpass 400 gain -2
S -n -r $RATE -c 2 "$WORK/b.wav" synth 0.6 sine 110-35 fade l 0.002 0.6 0.55 gain -4
S -n -r $RATE -c 2 "$WORK/c.wav" synth 0.05 whitenoise fade l 0 0.05 0.05 lowpass 2500 gain -12
mixdown "$WORK/mix.wav" a b c
S "$WORK/mix.wav" "$OUT" reverb 30 60 80 trim 0 1.3 fade h 0 1.3 0.6
