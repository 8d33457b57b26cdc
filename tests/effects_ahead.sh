#!/bin/sh
# Every effect a level's playthrough plays was asked to decode ahead before its first play:
# each script is run with "expect effects-cold 0" at its end.
#   effects_ahead.sh MALLDAY ASSETS SCRIPT...
set -eu
mallday=$1 assets=$2
shift 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
for script in "$@"; do
  name=$(basename "$script")
  { cat "$script"; printf '\nexpect effects-cold 0\n'; } > "$tmp/$name"
  args=$(sed -n 's/^#args:[ \t]*//p' "$script" | head -n 1)
  # shellcheck disable=SC2086
  if ! "$mallday" --headless --null-render --script "$tmp/$name" --assets "$assets" $args \
      > /dev/null 2> "$tmp/err"; then
    echo "$name: $(tail -n 1 "$tmp/err")"
    status=1
  fi
done
exit $status
