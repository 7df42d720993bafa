# The ball knocks a barrel's rim: a hollow wooden knock with a ringing iron hoop.
source "$SOUND_LIB"
S -n -r $RATE -c 2 "$WORK/knock.wav" synth 0.18 sine 180-90 fade l 0.001 0.18 0.16 gain -3
S -n -r $RATE -c 2 "$WORK/body.wav" synth 0.1 brownnoise fade l 0 0.1 0.095 sinc 120-1500 gain -6
bell hoop1 0.5 612 -13
bell hoop2 0.45 941 -16
mixdown "$WORK/mix.wav" knock body hoop1 hoop2
S "$WORK/mix.wav" "$OUT" reverb 25 50 40 trim 0 0.55 fade h 0 0.55 0.2
