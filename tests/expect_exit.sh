#!/bin/sh
# expect_exit.sh STATUS REGEX COMMAND...: passes when COMMAND exits with STATUS and prints a
# line matching REGEX (extended), and no sanitizer report.
want=$1
pattern=$2
shift 2
out=$("$@" 2>&1)
got=$?
printf '%s\n' "$out"
if [ "$got" -ne "$want" ]; then
  echo "expect_exit: exit status $got, wanted $want" >&2
  exit 1
fi
if printf '%s\n' "$out" | grep -q "Sanitizer\|runtime error"; then
  echo "expect_exit: a sanitizer report" >&2
  exit 1
fi
if ! printf '%s\n' "$out" | grep -Eq "$pattern"; then
  echo "expect_exit: no line matches $pattern" >&2
  exit 1
fi
