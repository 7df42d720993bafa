#!/usr/bin/env bash
# bench/minigame_cost.sh [build-dir]: what each minigame costs in a real window under Xvfb (Mesa
# llvmpipe): the CPU of one core the game uses while the minigame is up (from /proc, as top
# counts it, over MEASURED seconds, default 8) and the frames it drew per second, for
# pick-a-card, the wheel, the chests and the rope. A minigame is opened as a tapped
# "freeMinigame" notification opens it; which one comes is drawn at random, so a headless probe
# first finds a seed that opens each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
game=$build/src/game/orvanti
seconds=${MEASURED:-8}
[ -x "$game" ] || { echo "no game at $game (build it first)" >&2; exit 1; }
source "$root/bench/xvfb_display.sh"

seed_for() {
  local minigame=$1 seed
  for seed in $(seq 1 40); do
    if DISPLAY= "$game" --headless --documents "$(mktemp -d "$work/probe.XXXX")" --seed "$seed" \
      --notification freeMinigame --frames 900 --screenshot-at "$minigame+0" \
      --screenshot "$work/probe.png" 2>&1 |
      grep -q "reached"; then
      echo "$seed"
      return
    fi
  done
}

echo "window under Xvfb on $DISPLAY, renderer: Mesa llvmpipe"
for minigame in select_card vertical_wheel pharaoh_chest cut_rope; do
  seed=$(seed_for "$minigame")
  [ -n "$seed" ] || { echo "$minigame: no seed up to 40 opens it"; continue; }
  docs=$(mktemp -d "$work/docs.XXXX")
  "$game" --documents "$docs" --seed "$seed" --notification freeMinigame --frame-stats \
    2>"$work/$minigame.log" &
  game_pid=$!
  sleep 3  # start-up, the splash over, the minigame's curtains parted
  read -r share took < <(core_share "$game_pid" "$seconds")
  kill -TERM "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=
  printf "%-15s %5.1f %% of one core over %.1f s\n" "$minigame" "$share" "$took"
  grep -h "^frames:" "$work/$minigame.log" | sed -n 2p | sed "s/^/                /" || true
done
