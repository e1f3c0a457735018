#!/usr/bin/env bash
# Start-up time and peak memory of the program beside a bare Qt main window, and what the program links.
# The program runs its real start-up on the shipped default portfolio and quits as soon as its main
# window is up (ZV_QUIT_AFTER_START); the time is from the command's start to the window up (both print
# the moment), beside the whole run's (which includes the quit, and the wait for what runs beside the
# window, such as the file association; a program that prints no such moment is timed by its whole run).
# The bare window's moment comes before it is drawn; the program has drawn its windows by its own, so the
# bare window is timed drawn too, for comparison (the goal stays against the bare window):
#   first start   a new home each run: the settings, the component registration and the file association
#                 are all written anew (the default portfolio is put in place first, as an installer would)
#   later start   the same home again: everything is there already
# With strace on the PATH it also counts the disk flushes (fsync, fdatasync) and renames of one run of each.
# It fails when the program links the web engine, the charts or the network, which only later windows and
# the first download, connection check or market-data link load, or a window library of a folder after
# the shell's, loaded when one of its windows is first opened.
#   bash bench/startup/bench_startup.sh [build folder]      (RUNS=n: best of n runs, default 5)
# SLOW_DISK=1 gives every flush 10 ms (bench/zvslowdisksync.so), as on a busy or slow disk.
set -euo pipefail
BUILD=$(readlink -f "${1:-build}")
RUNS=${RUNS:-5}
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
PRELOAD=
if [ -n "${SLOW_DISK:-}" ]; then PRELOAD="$BUILD/bench/zvslowdisksync.so"; fi

# A new home with the default portfolio in place; prints its folder.
new_home() {
  local h
  h=$(mktemp -d "$SCRATCH/home.XXXXXX")
  mkdir -m 700 "$h/run"
  HOME="$h" "$BUILD/bin/zvmakedefault" --install "$BUILD/bin/Zvdata.zvd" >/dev/null
  echo "$h"
}
in_home() { # home, command...
  local h=$1; shift
  HOME="$h" XDG_RUNTIME_DIR="$h/run" LD_PRELOAD="$PRELOAD" ZV_QUIT_AFTER_START=1 "$@"
}
measure() { # prints "window-up-seconds maxrss_kib whole-run-seconds" of one run of the command
  local t0 up
  t0=$EPOCHREALTIME
  up=$(/usr/bin/time -f '%e %M' -o "$SCRATCH/time" "$@" 2>/dev/null | sed -n 's/^zv-window-up //p' || true)
  read -r whole kib <"$SCRATCH/time"
  awk -v up="${up:-0}" -v t0="${t0/[.,]/}" -v kib="$kib" -v whole="$whole" \
    'BEGIN {printf "%.3f %d %s\n", (up > 0 ? (up - t0) / 1e6 : whole), kib, whole}'
}
print() { # name, seconds to the window up, kib, seconds of the whole run
  printf '%-22s %6.3f s %8.1f MiB   (whole run %.3f s)\n' "$1" "$2" "$(awk "BEGIN{print $3/1024}")" "$4"
}
best() { # name, "fresh" or a home, command... : the best of RUNS runs
  local name=$1 where=$2; shift 2
  local best_t=999 best_m=0 best_w=0 h t m w
  for _ in $(seq "$RUNS"); do
    if [ "$where" = fresh ]; then h=$(new_home); else h=$where; fi
    read -r t m w < <(measure env HOME="$h" XDG_RUNTIME_DIR="$h/run" LD_PRELOAD="$PRELOAD" ZV_QUIT_AFTER_START=1 "$@")
    if awk "BEGIN{exit !($t < $best_t)}"; then best_t=$t; best_m=$m; best_w=$w; fi
  done
  print "$name" "$best_t" "$best_m" "$best_w"
  BEST=$best_t
}
flushes() { # name, home, command... : flushes and renames of one run, and how many of them the desktop's
            # cache tools made, which the file association runs beside the program
  local name=$1 h=$2; shift 2
  in_home "$h" strace -f -qq -o "$SCRATCH/strace" -e trace=fsync,fdatasync,rename,renameat,renameat2,execve "$@" >/dev/null 2>&1 || true
  awk -v name="$name" '
    /execve\(/ && /update-(mime|desktop)-database/ && / = 0$/ {tool[$1] = 1}
    / (fsync|fdatasync)\(/ {f++; if ($1 in tool) tf++}
    / rename(at2?)?\(/ {r++; if ($1 in tool) tr++}
    END {printf "%-22s %4d flushes %4d renames (the desktop tools: %d flushes, %d renames)\n", name, f, r, tf, tr}' "$SCRATCH/strace"
}

# Both under the same guard against a hung start: its own start (a process more) is then in both figures.
GUARD=(timeout 20)
PROGRAM=("${GUARD[@]}" "$BUILD/bin/Zorvane")
best "bare Qt window" fresh "${GUARD[@]}" "$BUILD/bench/bench_bare_window"
BARE=$BEST
best "bare window, drawn" fresh "${GUARD[@]}" "$BUILD/bench/bench_bare_window" --drawn
DRAWN=$BEST
best "Zorvane first start" fresh "${PROGRAM[@]}"
FIRST=$BEST
LATER=$(new_home)
in_home "$LATER" "${PROGRAM[@]}" >/dev/null 2>&1 || true
best "Zorvane later start" "$LATER" "${PROGRAM[@]}"
awk -v b="$BARE" -v d="$DRAWN" -v f="$FIRST" -v l="$BEST" \
  'BEGIN {printf "later start / bare window %.2f (goal 2; %.2f of the bare window drawn), first start / later start %.2f (goal 1.3)\n", l / b, l / d, f / l}'
if command -v strace >/dev/null; then
  flushes "first start" "$(new_home)" "${PROGRAM[@]}"
  flushes "later start" "$LATER" "${PROGRAM[@]}"
fi
echo "libraries the program links:"
ldd "$BUILD/bin/Zorvane" | grep -E -o 'libQt6[A-Za-z]+' | sort -u | tr '\n' ' '; echo
for lib in WebEngine Charts Network; do
  if ldd "$BUILD/bin/Zorvane" | grep -q "libQt6$lib"; then echo "Qt $lib is linked into the program"; exit 1; fi
done
if ldd "$BUILD/bin/Zorvane" | grep -q "libzvcashwin"; then echo "a later folder's windows are linked into the program"; exit 1; fi
echo "our libraries the program links: $(ldd "$BUILD/bin/Zorvane" | grep -c "$BUILD/bin/")"
echo "WebEngine, Charts, Network: not linked (loaded with the browser, strategy and charts windows, the network with"
echo "the first download, connection check or market-data link)"
