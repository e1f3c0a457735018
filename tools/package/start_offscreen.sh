#!/usr/bin/env bash
# Starts an installed Zorvane the way a new user does: a fresh home, no display (offscreen), its main
# window up, then quits. Checks that start-up put the default portfolio in place and registered the
# component libraries of that very program folder.
#   bash tools/package/start_offscreen.sh <the zorvane command or program>
set -euo pipefail
PROGRAM=$1
FOLDER=$(dirname "$(readlink -f "$PROGRAM")")
HOME_DIR=$(mktemp -d)
trap 'rm -rf "$HOME_DIR"' EXIT
mkdir -m 700 "$HOME_DIR/run"
fail() { echo "start_offscreen: $*" >&2; exit 1; }

# ZV_QUIT_AFTER_START: quit with 0 once the main window is shown, with 3 when start-up showed none.
status=0
env -i PATH="$PATH" HOME="$HOME_DIR" XDG_RUNTIME_DIR="$HOME_DIR/run" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    QT_QPA_PLATFORM=offscreen ZV_QUIT_AFTER_START=1 timeout 60 "$PROGRAM" >"$HOME_DIR/output" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$HOME_DIR/output" >&2
  fail "$PROGRAM did not show its main window (exit $status)"
fi

PORTFOLIO="$HOME_DIR/Documents/My Zorvane Portfolio/Zvdata/Zvdata.zvd"
[ -f "$PORTFOLIO" ] || fail "the default portfolio was not put in place at $PORTFOLIO"
cmp -s "$PORTFOLIO" "$FOLDER/Zvdata.zvd" || fail "the portfolio in place is not the shipped one"
CLASSES="$HOME_DIR/.config/Zorvane Software/HKEY_CLASSES_ROOT.txt"
for lib in ZVdbFunctions.so ZorvaneAddon.so ZVPriceDownloader.so; do
  grep -qF "$FOLDER/$lib" "$CLASSES" || fail "$lib of $FOLDER is not registered"
done
echo "started: $PROGRAM (program folder $FOLDER)"
