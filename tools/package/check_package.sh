#!/usr/bin/env bash
# Makes the Debian package and checks it: its files, its dependencies (worked out by dpkg-shlibdeps), its
# version (the program's), the desktop entry and the ".zvd" type validated, and the program unpacked from
# it started on its default portfolio with a fresh home.
#   bash tools/package/check_package.sh <build folder>
set -euo pipefail
BUILD=$(readlink -f "$1")
HERE=$(dirname "$(readlink -f "$0")")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

rm -f "$BUILD"/zorvane_*.deb
cmake --build "$BUILD" --target package >"$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log"; fail "cpack failed"; }
DEB=$(ls "$BUILD"/zorvane_*.deb)
echo "package: $DEB"

VERSION=$(sed -n 's/^project(Zorvane VERSION \([0-9.]*\).*/\1/p' "$HERE/../../CMakeLists.txt")
[ "$(dpkg-deb -f "$DEB" Version)" = "$VERSION" ] || fail "package version $(dpkg-deb -f "$DEB" Version), program $VERSION"
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
echo "depends: $DEPENDS"
NAMES=$(tr ',' '\n' <<<"$DEPENDS" | sed 's/^ *//; s/ .*//')
for p in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6network6 libqt6charts6 \
         libqt6svg6 libqt6help6 libqt6webenginewidgets6 libsqlite3-0 libxlsxwriter; do
  found=
  for n in $NAMES; do [[ $n == "$p"* ]] && found=1; done
  [ -n "$found" ] || fail "no dependency on $p"
done

dpkg-deb -c "$DEB" | awk '{print $6}' | sed 's|^\./|/|' >"$WORK/files"
for f in /usr/bin/zorvane /usr/lib/zorvane/Zorvane /usr/lib/zorvane/ZVdbFunctions.so /usr/lib/zorvane/ZorvaneAddon.so \
         /usr/lib/zorvane/ZVPriceDownloader.so /usr/lib/zorvane/libzvweb.so /usr/lib/zorvane/libzvwriteoptionwin.so \
         /usr/lib/zorvane/libzvchartswin.so /usr/lib/zorvane/libzvnetwork.so /usr/lib/zorvane/libzvddelink.so \
         /usr/lib/zorvane/libzvhelpwin.so /usr/lib/zorvane/libzvgridexcel.so /usr/lib/zorvane/libzvcommon.so \
         /usr/lib/zorvane/libzvcashwin.so /usr/lib/zorvane/libzvmaintenancewin.so \
         /usr/lib/zorvane/Zorvane.qhc /usr/lib/zorvane/Zorvane.qch /usr/lib/zorvane/Zvdata.zvd \
         /usr/lib/zorvane/Icons/Zorvane.svg /usr/lib/zorvane/Reports/rptOpenTrades.rpt \
         /usr/lib/zorvane/zvmakedefault /usr/lib/zorvane/zvmakeportfolio \
         /usr/share/applications/zorvane.desktop /usr/share/mime/packages/zorvane-zvd.xml \
         /usr/share/icons/hicolor/scalable/apps/zorvane.svg; do
  grep -qx "$f" "$WORK/files" || fail "$f is not in the package"
done
for size in 16 22 24 32 48 64 128 256; do
  grep -qx "/usr/share/icons/hicolor/${size}x${size}/apps/zorvane.png" "$WORK/files" || fail "no ${size}px icon"
done
if grep -E '/(test_|bench_)|FakeUpdate|/home/|/root/' "$WORK/files"; then fail "files that do not belong in the package"; fi
# Nothing under the users' folders or /etc: removing the package leaves every user's files alone.
if grep -Ev '^/usr(/|$)|^/$' "$WORK/files"; then fail "files outside /usr"; fi

ROOT="$WORK/root"
dpkg-deb -x "$DEB" "$ROOT"
desktop-file-validate "$ROOT/usr/share/applications/zorvane.desktop" || fail "the desktop entry is not valid"
# The type as the system's MIME database reads it: built into a database of its own and looked up.
mkdir -p "$WORK/mime/packages"
cp "$ROOT/usr/share/mime/packages/zorvane-zvd.xml" "$WORK/mime/packages/"
XDG_DATA_DIRS="$WORK" update-mime-database "$WORK/mime" 2>"$WORK/mime.log"
[ ! -s "$WORK/mime.log" ] || { cat "$WORK/mime.log"; fail "the MIME file is not valid"; }
grep -q ':application/x-zorvane-zvd:\*\.zvd' "$WORK/mime/globs2" || fail "*.zvd is not known as application/x-zorvane-zvd"
grep -qx 'MimeType=application/x-zorvane-zvd;' "$ROOT/usr/share/applications/zorvane.desktop" ||
  fail "the desktop entry does not open application/x-zorvane-zvd"

bash "$HERE/start_offscreen.sh" "$ROOT/usr/bin/zorvane"
echo "package checked: $DEB"
