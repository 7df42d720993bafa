#!/usr/bin/env bash
# bench/window_soak.sh [spins] [build-dir]: the game's memory over a long autoplay in a real
# window under Xvfb (Mesa llvmpipe). The window runs on virtual time (--virtual-time: one frame
# of game time per turn, no waiting), so every spin, win show, minigame and celebration plays as
# in real time, only faster. Prints the resident size after 10, 100, 300 and 1000 spins (those
# the run reaches) and the largest resident size of the whole run.
# Needs Xvfb (scripts/setup installs it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
spins=${1:-1000}
build=${2:-$root/build/release}
game=$build/src/game/orvanti
seed=${SEED:-5}
[ -x "$game" ] || { echo "no game at $game (build it first)" >&2; exit 1; }
source "$root/bench/xvfb_display.sh"

echo "window under Xvfb on $DISPLAY, renderer: Mesa llvmpipe, $spins spins on virtual time, seed $seed"
start=$(date +%s)
status=0
"$game" --documents "$work/docs" --seed "$seed" --virtual-time --frame-stats \
  --autoplay "$spins" >"$work/out" 2>"$work/log" &
game_pid=$!
# The largest resident size, read from /proc until the game ends.
while kill -0 "$game_pid" 2>/dev/null; do
  awk '/VmHWM/ {print $2}' "/proc/$game_pid/status" >"$work/hwm.new" 2>/dev/null &&
    [ -s "$work/hwm.new" ] && mv "$work/hwm.new" "$work/maxrss"
  sleep 0.5
done
wait "$game_pid" || status=$?
end=$(date +%s)
[ "${KEEP_LOG:-}" ] && cp "$work/log" "$KEEP_LOG"

# Each "frames:" line ends with "; N spins, resident X MB, at most Y MB".
awk -v wanted="$spins" '
  /^frames:/ {
    match($0, /; [0-9]+ spins/); s = substr($0, RSTART + 2, RLENGTH - 8) + 0
    match($0, /resident [0-9.]+/); r = substr($0, RSTART + 9, RLENGTH - 9) + 0
    for (i = 1; i <= 4; i++) if (!(i in at) && s >= mark[i]) { at[i] = r; when[i] = s }
    last = r; lastSpins = s
  }
  BEGIN { mark[1] = 10; mark[2] = 100; mark[3] = 300; mark[4] = 1000 }
  END {
    printf "%-12s %-12s %s\n", "after spins", "(sampled at)", "resident MB"
    for (i = 1; i <= 4; i++) if (i in at) printf "%-12d %-12d %.1f\n", mark[i], when[i], at[i]
    printf "%-12s %-12d %.1f\n", "last sample", lastSpins, last
  }' "$work/log"
[ -s "$work/maxrss" ] &&
  awk '{ printf "largest resident size of the run: %.1f MB\n", $1 / 1024 }' "$work/maxrss"
echo "wall time $((end - start)) s, exit status $status"
grep -h "^autoplay:" "$work/out" "$work/log" || true
exit "$status"
