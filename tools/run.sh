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

# Qt wants a private runtime folder; without one it warns at every start.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  SHOT=/tmp/zorvane-screen.png
  cat <<EOT
No display found: Zorvane now runs under xvfb-run, on a virtual display that nobody sees.
  Stop it:     press Ctrl+C here.
  Look at it:  from another terminal, while it runs:
               DISPLAY=\$(ls /tmp/.X11-unix | sed -n 's/^X/:/p' | tail -1) import -window root $SHOT
               then open $SHOT in an image viewer.
EOT
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$BIN/Zorvane" "$@"
fi
exec "$BIN/Zorvane" "$@"
