# Multiplier card: a rising magical sweep ending on a shimmering chord.
source "$SOUND_LIB"
tone sweep 0.45 sine 440-1760 -10
names=(sweep)
i=0
for f in 1318.5 1661 1975.5 2637; do
  bell "m$i" 0.7 "$f" -10
  at "m$i" "$(awk "BEGIN{print 0.3+$i*0.05}")"
  names+=("m$i")
  i=$((i + 1))
done
mixdown "$WORK/mix.wav" "${names[@]}"
S "$WORK/mix.wav" "$OUT" chorus 0.6 0.8 45 0.4 0.3 2 -t reverb 45 50 70 trim 0 1.2 fade h 0 1.2 0.4
