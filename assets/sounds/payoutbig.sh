# Brass-like fanfare over a shower of coins.
source "$SOUND_LIB"
brass() { # NAME DUR FREQ...
  local name=$1 dur=$2
  shift 2
  local spec=(synth "$dur" sawtooth "$1")
  shift
  for f in "$@"; do spec+=(synth "$dur" sawtooth mix "$f"); done
  S -n -r $RATE -c 2 "$WORK/$name.wav" "${spec[@]}" lowpass 2200 \
    fade h 0.03 "$dur" "$(awk "BEGIN{print $dur*0.4}")" gain -12
}
brass b1 0.18 392 493.9
brass b2 0.18 392 493.9
brass b3 0.9 523.25 659.26 783.99
at b2 0.2
at b3 0.4
names=(b1 b2 b3)
for i in $(seq 0 13); do
  f=$(awk "BEGIN{print 1800 + ($i*389)%1700}")
  bell "c$i" 0.3 "$f" -16
  at "c$i" "$(awk "BEGIN{print 0.35 + $i*0.09}")"
  names+=("c$i")
done
mixdown "$WORK/mix.wav" "${names[@]}"
S "$WORK/mix.wav" "$OUT" chorus 0.7 0.8 40 0.3 0.25 2 -t reverb 50 50 70 trim 0 2.2 fade h 0 2.2 0.5
