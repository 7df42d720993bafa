# A crowd cheers: a swell of voices and claps with a bright win chime on top.
source "$SOUND_LIB"
names=()
for i in $(seq 0 9); do
  f=$(awk "BEGIN{print 300 + ($i*137)%500}")
  S -n -r $RATE -c 2 "$WORK/v$i.wav" synth 2.2 sawtooth "$f" synth 2.2 sawtooth mix "$(awk "BEGIN{print $f*1.5+3}")" \
    bandpass "$(awk "BEGIN{print 700 + ($i*211)%900}")" 300h tremolo "$(awk "BEGIN{print 5 + $i*0.7}")" 40 \
    fade h 0.25 2.2 1.0 gain -27
  names+=("v$i")
done
S -n -r $RATE -c 2 "$WORK/crowd.wav" synth 2.2 pinknoise bandpass 1400 900h fade h 0.2 2.2 1.1 gain -14
names+=(crowd)
for i in $(seq 0 17); do
  S -n -r $RATE -c 2 "$WORK/c$i.wav" synth 0.03 whitenoise fade l 0 0.03 0.028 sinc 1200-6000 gain -16
  at "c$i" "$(awk "BEGIN{print 0.15 + ($i*0.097) + ($i%3)*0.021}")"
  names+=("c$i")
done
for i in 0 1 2 3; do
  f=(1046.5 1318.5 1568 2093)
  bell "b$i" 0.8 "${f[$i]}" -12
  at "b$i" "$(awk "BEGIN{print $i*0.08}")"
  names+=("b$i")
done
mixdown "$WORK/mix.wav" "${names[@]}"
S "$WORK/mix.wav" "$OUT" reverb 50 50 70 trim 0 2.4 fade h 0 2.4 0.8
