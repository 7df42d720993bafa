# Upward arpeggio fanfare ending on a held major chord.
source "$SOUND_LIB"
names=()
i=0
for f in 523.25 659.26 783.99 1046.5; do
  tone "a$i" 0.22 triangle "$f" -8
  at "a$i" "$(awk "BEGIN{print $i*0.11}")"
  names+=("a$i")
  i=$((i + 1))
done
S -n -r $RATE -c 2 "$WORK/chord.wav" synth 1.1 triangle 523.25 synth 1.1 triangle mix 659.26 \
  synth 1.1 triangle mix 783.99 synth 1.1 sine mix 1046.5 fade h 0.02 1.1 0.6 gain -10
at chord 0.45
bell sp 0.6 2093 -16
at sp 0.45
names+=(chord sp)
mixdown "$WORK/mix.wav" "${names[@]}"
S "$WORK/mix.wav" "$OUT" chorus 0.6 0.9 50 0.4 0.25 2 -t reverb 50 trim 0 1.7 fade h 0 1.7 0.4
