# A heavy wooden chest rattled on its stones, with the coins inside jingling.
source "$SOUND_LIB"
names=()
for i in 0 1 2 3; do
  S -n -r $RATE -c 2 "$WORK/k$i.wav" synth 0.07 brownnoise fade l 0 0.07 0.065 sinc 90-900 gain -3
  S -n -r $RATE -c 2 "$WORK/t$i.wav" synth 0.09 sine "$((130 - i * 8))-70" fade l 0.001 0.09 0.08 gain -6
  at "k$i" "$(awk "BEGIN{print $i*0.075}")"
  at "t$i" "$(awk "BEGIN{print $i*0.075}")"
  names+=("k$i" "t$i")
done
for i in $(seq 0 7); do
  f=$(awk "BEGIN{print 3100 + ($i*733)%2300}")
  bell "c$i" 0.12 "$f" -19
  at "c$i" "$(awk "BEGIN{print 0.02 + $i*0.037}")"
  names+=("c$i")
done
mixdown "$WORK/mix.wav" "${names[@]}"
S "$WORK/mix.wav" "$OUT" reverb 15 50 25 trim 0 0.42 fade h 0 0.42 0.08
