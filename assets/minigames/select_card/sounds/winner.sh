# Credits card: a bright chime with coins tumbling after it.
source "$SOUND_LIB"
names=()
i=0
for f in 1568 2093 2637; do
  bell "c$i" 0.6 "$f" -8
  at "c$i" "$(awk "BEGIN{print $i*0.06}")"
  names+=("c$i")
  i=$((i + 1))
done
for t in 0.18 0.24 0.29 0.35 0.42; do
  S -n -r $RATE -c 2 "$WORK/k$i.wav" synth 0.08 sine "$(awk "BEGIN{print 3000+${t}*4000}")" \
    fade l 0 0.08 0.07 gain -16
  at "k$i" "$t"
  names+=("k$i")
  i=$((i + 1))
done
mixdown "$WORK/mix.wav" "${names[@]}"
S "$WORK/mix.wav" "$OUT" reverb 35 50 55 trim 0 0.9 fade h 0 0.9 0.3
