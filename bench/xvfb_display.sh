# Sourced by the window benchmarks: makes a scratch directory $work, starts Xvfb on a free
# display with the audio driver muted, and on exit stops $game_pid (when set), Xvfb and the
# scratch directory. Gives core_share for measuring a running game.
command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/setup)" >&2; exit 1; }
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
cleanup() {
  [ -n "${game_pid:-}" ] && kill "$game_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export SDL_AUDIODRIVER=dummy

# core_share PID SECONDS: the share of one core (per cent) that PID uses over the next SECONDS,
# from /proc as top counts it, and the seconds it was measured over: "PERCENT SECONDS".
clock_ticks=$(getconf CLK_TCK)
core_share() {
  local t0 c0 t1 c1
  t0=$(date +%s.%N)
  c0=$(awk '{print $14 + $15}' "/proc/$1/stat")
  sleep "$2"
  c1=$(awk '{print $14 + $15}' "/proc/$1/stat")
  t1=$(date +%s.%N)
  awk -v c="$((c1 - c0))" -v hz="$clock_ticks" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "%.1f %.1f\n", 100 * c / hz / (t1 - t0), t1 - t0 }'
}
