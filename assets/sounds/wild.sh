# Shimmer.
source "$SOUND_LIB"
names=()
i=0
for f in 1568 1975.5 2349.3 2637 3136 3520; do
  bell "s$i" 0.4 "$f" -12
  at "s$i" "$(awk "BEGIN{print $i*0.04}")"
  names+=("s$i")
  i=$((i + 1))
done
S -n -r $RATE -c 2 "$WORK/air.wav" synth 0.7 pinknoise sinc 5000-12000 fade h 0.2 0.7 0.4 gain -24
names+=(air)
mixdown "$WORK/mix.wav" "${names[@]}"
S "$WORK/mix.wav" "$OUT" tremolo 14 40 chorus 0.6 0.9 50 0.4 0.25 2 -t reverb 50 trim 0 0.8 fade h 0 0.8 0.3
