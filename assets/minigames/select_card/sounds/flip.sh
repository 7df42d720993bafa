# Card turned over: a papery snap with a soft click.
source "$SOUND_LIB"
S -n -r $RATE -c 2 "$WORK/a.wav" synth 0.09 pinknoise fade l 0.002 0.09 0.08 sinc 1200-7000 gain -8
S -n -r $RATE -c 2 "$WORK/b.wav" synth 0.04 pluck 1900 fade l 0 0.04 0.038 gain -12
at b 0.02
mixdown "$OUT" a b
