#!/usr/bin/env bash
# Sets up and runs the program: installs what is missing, builds, puts the default portfolio where the
# program looks for it (never over an existing one) and starts the program on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
BIN="$PWD/${ZV_BUILD_DIR:-build}/bin"

# Place the shipped default portfolio, as an installer would.
if [ -x "$BIN/zvmakedefault" ] && [ -f "$BIN/Zvdata.zvd" ]; then
  "$BIN/zvmakedefault" --install "$BIN/Zvdata.zvd"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Zorvane under xvfb-run (a virtual display nobody sees)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$BIN/Zorvane" "$@"
fi
exec "$BIN/Zorvane" "$@"
