#!/usr/bin/env bash
# Start-up time and peak memory of the program beside a bare Qt main window, and what the program links.
# The program runs its real start-up on the shipped default portfolio in a scratch home and quits as
# soon as its main window is up (ZV_QUIT_AFTER_START), so the figures are those of start-up alone.
#   bash bench/startup/bench_startup.sh [build folder]      (RUNS=n: best of n runs, default 5)
set -euo pipefail
BUILD=${1:-build}
RUNS=${RUNS:-5}
HOME_DIR=$(mktemp -d)
trap 'rm -rf "$HOME_DIR"' EXIT
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME="$HOME_DIR"
export XDG_RUNTIME_DIR="$HOME_DIR/run" XDG_CONFIG_HOME="$HOME_DIR/.config" XDG_DATA_HOME="$HOME_DIR/.local/share"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

measure() { # prints "seconds maxrss_kib" of one run of the command
  /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1
}
report() { # name, command...
  local name=$1; shift
  local best_t=999 best_m=0
  for _ in $(seq "$RUNS"); do
    read -r t m < <(measure "$@" || true)
    if awk "BEGIN{exit !($t < $best_t)}"; then best_t=$t; best_m=$m; fi
  done
  printf '%-22s %6.2f s %8.1f MiB\n' "$name" "$best_t" "$(awk "BEGIN{print $best_m/1024}")"
}

"$BUILD/bin/zvmakedefault" --install "$BUILD/bin/Zvdata.zvd" >/dev/null
report "bare Qt window" "$BUILD/bench/bench_bare_window"
# The program quits by itself once its start-up has shown the main window.
ZV_QUIT_AFTER_START=1 report "Zorvane start-up" timeout 20 "$BUILD/bin/Zorvane"
echo "libraries the program links:"
ldd "$BUILD/bin/Zorvane" | grep -E -o 'libQt6[A-Za-z]+' | sort -u | tr '\n' ' '; echo
if ldd "$BUILD/bin/Zorvane" | grep -q WebEngine; then echo "WebEngine is linked into the program"; exit 1; fi
echo "WebEngine: not linked (loaded with the browser window only)"
