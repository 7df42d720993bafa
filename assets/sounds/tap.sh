# Soft click.
source "$SOUND_LIB"
S -n -r $RATE -c 2 "$WORK/a.wav" synth 0.06 sine 1400-900 fade l 0.001 0.06 0.058 gain -6
S -n -r $RATE -c 2 "$WORK/b.wav" synth 0.03 pluck 2600 fade l 0 0.03 0.029 sinc 1500-8000 gain -14
mixdown "$OUT" a b
