# Bright bell chime.
source "$SOUND_LIB"
bell a 1.1 1318.5 -8
bell b 1.0 1975.5 -12
bell c 0.9 2637 -14
at b 0.12
at c 0.24
mixdown "$WORK/mix.wav" a b c
S "$WORK/mix.wav" "$OUT" echo 0.8 0.7 120 0.3 reverb 50 trim 0 1.3 fade h 0 1.3 0.4
