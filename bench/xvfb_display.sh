# Sourced by the window benchmarks: makes a scratch directory $work, starts Xvfb on a free
# display with the audio driver muted, and on exit stops $game_pid (when set), Xvfb and the
# scratch directory.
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
