# A crowd's sympathetic "aww": voices gliding down together, softly.
source "$SOUND_LIB"
names=()
for i in $(seq 0 7); do
  f=$(awk "BEGIN{print 240 + ($i*53)%160}")
  e=$(awk "BEGIN{print $f*0.72}")
  S -n -r $RATE -c 2 "$WORK/v$i.wav" synth 1.3 sawtooth "$f-$e" synth 1.3 sawtooth mix "$(awk "BEGIN{print $f*2.01}")-$(awk "BEGIN{print $e*2.01}")" \
    bandpass 750 500h lowpass 2200 fade h 0.12 1.3 0.6 gain -22
  at "v$i" "$(awk "BEGIN{print ($i%4)*0.02}")"
  names+=("v$i")
done
S -n -r $RATE -c 2 "$WORK/breath.wav" synth 1.3 pinknoise bandpass 900 600h fade h 0.1 1.3 0.7 gain -24
names+=(breath)
mixdown "$WORK/mix.wav" "${names[@]}"
S "$WORK/mix.wav" "$OUT" reverb 40 50 60 trim 0 1.5 fade h 0 1.5 0.4
