#!/bin/sh
# The game with broken assets: the exit popup's button images empty (zero bytes) still gives
# buttons to tap and a monkey run that passes; every PNG cut short still plays, with one
# line per file; no asset folder at all says which folder and how to build it, status 2.
#
#   tests/broken_assets.sh MALLDAY ASSETS
set -eu
game=$1
assets=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/mallday-broken-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "broken_assets: $*" >&2
  exit 1
}

# A copy of the assets (links to the files) with the popup's buttons empty.
cp -rs "$(cd "$assets" && pwd)/." "$work/empty"
for f in Exit_Yes_Button.png Exit_No_Button.png Exit_More_Button.png; do
  rm "$work/empty/$f"
  : >"$work/empty/$f"
done
cat >"$work/popup.txt" <<'SCRIPT'
goto KOV_Dresssup_View
wait 1.2
key back
frames 1
expect paused true
expect node Exit_No_Button.png size [64,64]
# Beside the centre of the no button, inside its placeholder.
tap 985 440
frames 1
expect paused false
SCRIPT
"$game" --headless --null-render --assets "$work/empty" --script "$work/popup.txt" \
  >"$work/out" 2>&1 || fail "the popup with empty button images: $(tail -5 "$work/out")"
"$game" --headless --null-render --assets "$work/empty" --monkey 20000 --seed 7 \
  >"$work/out" 2>&1 || fail "the monkey with empty button images: $(tail -20 "$work/out")"

# Every PNG cut short: the game plays, and each file is named once.
mkdir "$work/cut"
for f in "$assets"/*; do
  case $f in
  *.png) head -c 20 "$f" >"$work/cut/$(basename "$f")" ;;
  *) ln -s "$(cd "$(dirname "$f")" && pwd)/$(basename "$f")" "$work/cut/$(basename "$f")" ;;
  esac
done
"$game" --headless --null-render --assets "$work/cut" --monkey 5000 --seed 3 \
  >"$work/out" 2>&1 || fail "the monkey with every PNG cut short: $(tail -20 "$work/out")"
printf 'goto KOV_Dresssup_View\nwait 2\ngoto KOV_Main_Screen\nwait 2\ngoto KOV_Dresssup_View\nwait 2\n' \
  >"$work/again.txt"
"$game" --headless --null-render --assets "$work/cut" --script "$work/again.txt" \
  >"$work/out" 2>"$work/err" || fail "scenes with every PNG cut short: $(tail -5 "$work/err")"
grep -q "Missing image: " "$work/err" || fail "no missing image reported: $(head "$work/err")"
twice=$(grep "Missing image: " "$work/err" | sort | uniq -d | head -3)
[ -z "$twice" ] || fail "reported more than once: $twice"

# No asset folder.
status=0
"$game" --headless --null-render --assets "$work/nowhere" --monkey 10 >"$work/out" 2>&1 ||
  status=$?
[ "$status" -eq 2 ] || fail "no asset folder: status $status"
grep -q "no assets in $work/nowhere" "$work/out" || fail "no asset folder: $(cat "$work/out")"
grep -q "cmake --build build" "$work/out" || fail "no asset folder: $(cat "$work/out")"
echo "broken_assets: all cases behave"
