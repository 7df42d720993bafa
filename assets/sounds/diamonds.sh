# Crystal pings.
source "$SOUND_LIB"
names=()
i=0
for f in 2093 2793.8 2637 3520; do
  bell "d$i" 0.5 "$f" -10
  at "d$i" "$(awk "BEGIN{print $i*0.09}")"
  names+=("d$i")
  i=$((i + 1))
done
mixdown "$WORK/mix.wav" "${names[@]}"
S "$WORK/mix.wav" "$OUT" reverb 60 50 80 trim 0 0.9 fade h 0 0.9 0.35
