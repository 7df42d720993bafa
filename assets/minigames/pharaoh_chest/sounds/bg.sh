# Tomb music: a plucked oud-like line in the double-harmonic mode over a low drone and a
# soft frame-drum pattern; an 8-second seamless loop.
source "$SOUND_LIB"
BEAT=0.25
# D E-flat F-sharp G A B-flat C-sharp D
scale=(146.83 155.56 185.00 196.00 220.00 233.08 277.18 293.66 311.13 370.00)
melody=(0 2 3 4 3 2 1 0 -1 4 5 4 3 2 3 -1 7 6 5 4 5 4 3 2 1 2 3 2 1 0 -1 -1)
names=()
n=0
for step in "${!melody[@]}"; do
  m=${melody[$step]}
  [ "$m" -lt 0 ] && continue
  f=${scale[$m]}
  t=$(awk "BEGIN{print $step*$BEAT}")
  S -n -r $RATE -c 2 "$WORK/p$n.wav" synth 0.6 pluck "$f" synth 0.6 pluck mix "$(awk "BEGIN{print $f*2.003}")" \
    fade l 0.002 0.6 0.5 lowpass 2400 gain -9
  at "p$n" "$t"
  names+=("p$n")
  n=$((n + 1))
done
# Drone on D and A, breathing slowly.
S -n -r $RATE -c 2 "$WORK/drone.wav" synth 9 sawtooth 73.42 synth 9 sawtooth mix 110.0 \
  lowpass 500 tremolo 0.25 30 fade h 0.5 9 0.5 gain -20
names+=(drone)
# Frame drum: dum . tek tek dum . tek .
pattern=(1 0 2 2 1 0 2 0)
for bar in 0 1 2 3 4 5 6 7 8; do
  for i in "${!pattern[@]}"; do
    k=${pattern[$i]}
    [ "$k" -eq 0 ] && continue
    t=$(awk "BEGIN{print $bar*2*0.5 + $i*0.125}")
    [ "$(awk "BEGIN{print ($t < 8.6)}")" -eq 1 ] || continue
    name="d${bar}_$i"
    if [ "$k" -eq 1 ]; then
      S -n -r $RATE -c 2 "$WORK/$name.wav" synth 0.25 sine 95-55 fade l 0.001 0.25 0.22 gain -7
    else
      S -n -r $RATE -c 2 "$WORK/$name.wav" synth 0.06 pinknoise fade l 0 0.06 0.055 sinc 1800-7000 gain -17
    fi
    at "$name" "$t"
    names+=("$name")
  done
done
mixdown "$WORK/mix.wav" "${names[@]}"
S "$WORK/mix.wav" "$WORK/wet.wav" reverb 45 50 80 trim 0 8.6
loopify "$WORK/wet.wav" "$OUT" 8 0.5
