#!/usr/bin/env bash
# bench/window_cost.sh [build-dir]: what the game costs in a real window under Xvfb (Mesa
# llvmpipe): CPU of one core used by the process at rest, at rest after a few spins (with what
# they left running: a win's payline cycle, badges that flip, their particles), and while it
# spins, each over 15 s (from /proc, as top counts it), the frames it drew per second, and its
# largest resident size. With seed 5 the second spin wins, so at rest its payline cycle runs.
# Needs Xvfb (scripts/setup installs it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
game=$build/src/game/orvanti
seconds=${SECONDS_MEASURED:-15}
[ -x "$game" ] || { echo "no game at $game (build it first)" >&2; exit 1; }
source "$root/bench/xvfb_display.sh"

# measure NAME ARGS...: starts the game, lets it settle, then measures for $seconds.
measure() {
  local name=$1
  shift
  local docs="$work/docs-$name"
  mkdir -p "$docs"
  "$game" --documents "$docs" --seed 5 --frame-stats "$@" 2>"$work/$name.log" &
  game_pid=$!
  sleep 6  # start-up and the splash
  if [ -n "${SETTLE:-}" ]; then
    # Wait until the spins are played and the count has stood still for $SETTLE s.
    local last=-1 since=0
    for _ in $(seq 240); do
      local now
      now=$(grep -o "; [0-9]* spins" "$work/$name.log" | tail -1 | tr -dc 0-9)
      if [ "${now:-0}" -ge "$SPINS_WANTED" ] && [ "$now" = "$last" ]; then
        since=$((since + 1))
        [ "$since" -ge "$SETTLE" ] && break
      else
        since=0
      fi
      last=${now:-0}
      sleep 1
    done
  fi
  local share took hwm
  read -r share took < <(core_share "$game_pid" "$seconds")
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$game_pid/status")
  kill -TERM "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=
  printf "%-9s %5.1f %% of one core over %.1f s, max RSS %d MB\n" "$name" "$share" "$took" \
    "$((hwm / 1024))"
  grep -h "^frames:" "$work/$name.log" | tail -2 | sed "s/^/          /" || true
}

echo "window under Xvfb on $DISPLAY, renderer: Mesa llvmpipe"
measure idle
SPINS_WANTED=${RESTED_SPINS:-2} SETTLE=12 measure rested --autoplay "${RESTED_SPINS:-2}" --stay
measure spinning --autoplay 100000
