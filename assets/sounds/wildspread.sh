# Magical whoosh with sparkle.
source "$SOUND_LIB"
S -n -r $RATE -c 2 "$WORK/whoosh.wav" synth 0.6 pinknoise synth 0.6 sine amod 2 100 \
  sinc 400-4000 fade h 0.25 0.6 0.3 gain -6
S -n -r $RATE -c 2 "$WORK/sweep.wav" synth 0.5 sine 500-1800 fade h 0.1 0.5 0.3 gain -16
names=(whoosh sweep)
i=0
for f in 2637 3136 3951 4186; do
  bell "p$i" 0.35 "$f" -14
  at "p$i" "$(awk "BEGIN{print 0.35 + $i*0.06}")"
  names+=("p$i")
  i=$((i + 1))
done
mixdown "$WORK/mix.wav" "${names[@]}"
S "$WORK/mix.wav" "$OUT" reverb 50 trim 0 0.95 fade h 0 0.95 0.3
