#!/usr/bin/env bash
# `cmake --install` into a temporary prefix, the prefix then moved elsewhere, and the program started from
# there: nothing of the build folder is needed, and the folder runs wherever it lies.
#   bash tools/package/test_install.sh <build folder>
set -euo pipefail
BUILD=$(readlink -f "$1")
HERE=$(dirname "$(readlink -f "$0")")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "test_install: $*" >&2; exit 1; }

cmake --install "$BUILD" --prefix "$WORK/first" >/dev/null
mv "$WORK/first" "$WORK/moved"
P="$WORK/moved"
for f in bin/zorvane lib/zorvane/Zorvane lib/zorvane/ZVdbFunctions.so lib/zorvane/ZorvaneAddon.so \
         lib/zorvane/ZVPriceDownloader.so lib/zorvane/libzvweb.so lib/zorvane/libzvwriteoptionwin.so \
         lib/zorvane/libzvchartswin.so lib/zorvane/libzvnetwork.so lib/zorvane/libzvddelink.so lib/zorvane/libzvhelpwin.so \
         lib/zorvane/libzvgridexcel.so lib/zorvane/libzvcashwin.so lib/zorvane/libzvmaintenancewin.so \
         lib/zorvane/Zorvane.qhc lib/zorvane/Zorvane.qch \
         lib/zorvane/Zvdata.zvd lib/zorvane/Icons/Zorvane.svg lib/zorvane/zvmakedefault lib/zorvane/zvmakeportfolio \
         share/applications/zorvane.desktop share/mime/packages/zorvane-zvd.xml \
         share/icons/hicolor/48x48/apps/zorvane.png share/icons/hicolor/scalable/apps/zorvane.svg; do
  [ -e "$P/$f" ] || fail "$f is not installed"
done
ls "$P"/lib/zorvane/Reports/*.rpt >/dev/null || fail "no report templates installed"
if find "$P" -name 'test_*' -o -name 'bench_*' -o -name 'FakeUpdate*' | grep -q .; then
  fail "tests or benchmarks installed: $(find "$P" -name 'test_*' -o -name 'bench_*' -o -name 'FakeUpdate*')"
fi
# Every library the installed files link resolves inside the prefix or the system, never the build folder.
for f in "$P"/lib/zorvane/Zorvane "$P"/lib/zorvane/*.so "$P"/lib/zorvane/zvmake*; do
  deps=$(ldd "$f")
  if grep -q "not found" <<<"$deps"; then fail "$f: $(grep 'not found' <<<"$deps")"; fi
  if grep -qF "$BUILD" <<<"$deps"; then fail "$f links from the build folder"; fi
  if readelf -d "$f" | grep -E 'R(UN)?PATH' | grep -qvF '[$ORIGIN]'; then fail "$f: $(readelf -d "$f" | grep PATH)"; fi
done
bash "$HERE/start_offscreen.sh" "$P/bin/zorvane"
