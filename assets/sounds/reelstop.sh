# Short wooden thunk with a metallic click.
source "$SOUND_LIB"
S -n -r $RATE -c 2 "$WORK/thunk.wav" synth 0.22 sine 150-70 fade l 0.002 0.22 0.2 gain -2
S -n -r $RATE -c 2 "$WORK/knock.wav" synth 0.08 brownnoise fade l 0 0.08 0.078 sinc 100-1200 gain -4
S -n -r $RATE -c 2 "$WORK/click.wav" synth 0.05 pluck 3200 fade l 0 0.05 0.048 sinc 2000-9000 gain -10
at click 0.005
mixdown "$WORK/mix.wav" thunk knock click
S "$WORK/mix.wav" "$OUT" reverb 20 50 30 trim 0 0.3 fade h 0 0.3 0.05
