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
  # The virtual display lets in only holders of its cookie, which xvfb-run keeps in this file; the display's
  # number is known only inside xvfb-run, so the way to look at it is printed from there.
  AUTH=$(mktemp /tmp/zorvane-xauth.XXXXXX)
  trap 'rm -f "$AUTH"' EXIT
  echo "No display found: Zorvane now runs under xvfb-run, on a virtual display that nobody sees."
  xvfb-run -a -f "$AUTH" -s "-screen 0 1280x1024x24" bash -c 'cat <<EOT
  Stop it:     press Ctrl+C here.
  Look at it:  from another terminal, while it runs:
               DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY import -window root $0
               then open $0 in an image viewer.
EOT
exec "${@}"' "$SHOT" "$BIN/Zorvane" "$@"
  exit
fi
exec "$BIN/Zorvane" "$@"
