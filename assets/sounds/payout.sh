# Rising coin arpeggio.
source "$SOUND_LIB"
names=()
i=0
for f in 1046.5 1318.5 1568 2093 2637 3136; do
  bell "n$i" 0.45 "$f" -8
  at "n$i" "$(awk "BEGIN{print $i*0.07}")"
  names+=("n$i")
  i=$((i + 1))
done
mixdown "$WORK/mix.wav" "${names[@]}"
S "$WORK/mix.wav" "$OUT" reverb 40 50 60 trim 0 1.0 fade h 0 1.0 0.3
