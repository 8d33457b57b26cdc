#!/usr/bin/env bash
# Installs the game as a user and a packager would, from a built release folder (default
# build), and plays the result: `cmake --install` into a temporary prefix, the desktop entry
# and the AppStream metainfo validated, the installed binary (no --assets) played from the
# main screen into a shop, again after moving the whole prefix; then `cpack -G DEB`, lintian
# on the package, and the package's contents unpacked with dpkg-deb -x and played from
# there, and its menu entry started under Xvfb: it opens full screen and keeps its store in
# the user's data folder. Nothing is installed into the machine.
#
#   tools/package_test.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
script=$PWD/tests/install/main_to_shop.txt
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Plays the runner script with BINARY from a folder of its own, with a home of its own.
play() {
  echo "playing $1"
  mkdir -p "$tmp/home"
  (cd "$tmp/home" && env -u XDG_DATA_HOME HOME="$tmp/home" "$1" --headless --null-render \
    --script "$script" >/dev/null)
}

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
desktop-file-validate "$tmp"/prefix/share/applications/*.desktop
appstreamcli validate --no-net "$tmp"/prefix/share/metainfo/*.metainfo.xml
version=$("$tmp/prefix/bin/mallday" --version)
echo "$version"
play "$tmp/prefix/bin/mallday"
mv "$tmp/prefix" "$tmp/moved"
play "$tmp/moved/bin/mallday"

(cd "$build" && cpack -G DEB >/dev/null)
deb="$build/mallday_${version#mallday }_$(dpkg --print-architecture).deb"
echo "$(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q "libsdl2-2.0-0"
lintian --fail-on error "$deb"
dpkg-deb -x "$deb" "$tmp/deb"
play "$tmp/deb/usr/games/mallday"

# The menu entry's command, as the desktop runs it with /usr/games on the PATH.
read -ra command < <(sed -n 's/^Exec=//p' "$tmp"/deb/usr/share/applications/*.desktop)
echo "starting the menu entry: ${command[*]}"
(cd "$tmp/home" && env -u XDG_DATA_HOME HOME="$tmp/home" PATH="$tmp/deb/usr/games:$PATH"   MALLDAY_QUIT_AFTER=2 SDL_AUDIODRIVER=dummy   xvfb-run -a -s '-screen 0 1280x1024x24' "${command[@]}") >"$tmp/window.log" 2>&1 ||
  { cat "$tmp/window.log"; exit 1; }
grep -q "window: 1280x1024 full screen" "$tmp/window.log" &&
  grep -q "first frame presented" "$tmp/window.log" || { cat "$tmp/window.log"; exit 1; }
# It keeps its store in the user's data folder.
grep -q FIRST_TIME "$tmp/home/.local/share/mallday/store.txt"
echo "package test: passed"
