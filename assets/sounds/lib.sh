# Shared helpers of the sound recipes. A recipe is run as `bash RECIPE OUT.wav WORK_DIR`,
# sources this file and writes OUT.wav; tools/render-sound then levels and encodes it.
set -euo pipefail
OUT=$1
WORK=$2
RATE=44100
mkdir -p "$WORK"

# sox in repeatable mode: noise voices give the same samples on every run.
S() { sox -R -V1 "$@"; }

# A silent stereo file of DUR seconds.
silence() { S -n -r $RATE -c 2 "$1" trim 0 "$2"; }

# bell NAME DUR FREQ GAIN_DB: a struck note, fundamental plus an inharmonic partial, fading out.
bell() {
  local f=$3
  local p
  p=$(awk "BEGIN{print $f*2.76}")
  S -n -r $RATE -c 2 "$WORK/$1.wav" synth "$2" sine "$f" sine mix "$p" \
    fade q 0.003 "$2" "$(awk "BEGIN{print $2*0.95}")" gain "$4"
}

# tone NAME DUR TYPE FREQ GAIN_DB [effects...]: one voice with soft attack and release.
tone() {
  local name=$1 dur=$2 type=$3 freq=$4 g=$5
  shift 5
  S -n -r $RATE -c 2 "$WORK/$name.wav" synth "$dur" "$type" "$freq" \
    fade h 0.01 "$dur" "$(awk "BEGIN{print $dur*0.6}")" gain "$g" "$@"
}

# at NAME SECONDS: delays a voice so it starts at SECONDS.
at() { S "$WORK/$1.wav" "$WORK/$1.at.wav" pad "$2" 0; mv "$WORK/$1.at.wav" "$WORK/$1.wav"; }

# mixdown OUT NAME...: sums voices at unit gain (no averaging), padding shorter ones.
mixdown() {
  local out=$1
  shift
  local args=()
  for n in "$@"; do args+=(-v 1 "$WORK/$n.wav"); done
  if [ $# -eq 1 ]; then cp "$WORK/$1.wav" "$out"; else S -m "${args[@]}" "$out"; fi
}

# loopify IN OUT LEN XFADE: turns IN (at least LEN + XFADE long) into a loop of exactly LEN
# seconds. The head is crossfaded with what follows the loop's end, so the last sample runs
# on into the first without a step.
loopify() {
  local in=$1 out=$2 len=$3 xf=$4
  S "$in" "$WORK/lp_a.wav" trim 0 "$xf" fade h "$xf" 0 0
  S "$in" "$WORK/lp_b.wav" trim "$len" "$xf" fade h 0 "$xf" "$xf"
  S -m -v 1 "$WORK/lp_a.wav" -v 1 "$WORK/lp_b.wav" "$WORK/lp_head.wav"
  S "$in" "$WORK/lp_body.wav" trim "$xf" "$(awk "BEGIN{print $len-$xf}")"
  S "$WORK/lp_head.wav" "$WORK/lp_body.wav" "$out"
}
