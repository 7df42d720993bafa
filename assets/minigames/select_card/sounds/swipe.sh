# A card sliding across the felt: a short airy whoosh.
source "$SOUND_LIB"
S -n -r $RATE -c 2 "$WORK/a.wav" synth 0.28 pinknoise fade q 0.08 0.28 0.16 sinc 600-4500 gain -10
S "$WORK/a.wav" "$WORK/b.wav" bend 0,300,0.25 reverb 20 40 30
cp "$WORK/b.wav" "$OUT"
