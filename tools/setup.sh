#!/usr/bin/env bash
# Installs the packages the build needs (only those missing), configures and builds into ./build.
# Used by both of the README's commands.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
          qt6-charts-dev qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools qt6-documentation-tools
          qt6-webengine-dev libsqlite3-dev libxlsxwriter-dev libgtest-dev libgmock-dev libbenchmark-dev
          shared-mime-info imagemagick xvfb xauth x11-utils fonts-dejavu-core fonts-liberation2 poppler-utils
          clang-format python3 dpkg-dev desktop-file-utils file)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

BUILD_DIR=${ZV_BUILD_DIR:-build}
# A changed setting rebuilds every file, so a folder already set up keeps its own unless one is asked
# for: the two README commands share the folder, and neither undoes the other's.
if [ -f "$BUILD_DIR/CMakeCache.txt" ]; then
  settings=()
  [ -n "${ZV_BUILD_TYPE:-}" ] && settings+=(-DCMAKE_BUILD_TYPE="$ZV_BUILD_TYPE")
  [ -n "${ZV_WERROR:-}" ] && settings+=(-DZV_WERROR="$ZV_WERROR")
  cmake -S . -B "$BUILD_DIR" "${settings[@]}" >/dev/null
else
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${ZV_BUILD_TYPE:-Release}" -DZV_WERROR="${ZV_WERROR:-OFF}" >/dev/null
fi
cmake --build "$BUILD_DIR" -- -k 0
