#!/usr/bin/env bash
# run-script.sh ZARVO_IDE SCRIPT.zds: runs the script and compares its output
# with SCRIPT.out; with SCRIPT.err beside it, also its error output, and the
# run must end with status 2 (0 otherwise). The script runs in a fresh
# temporary folder, so the files it saves land there and go with it; the
# files of a folder SCRIPT.files beside it are copied there first.
set -u
ide=$(realpath "$1") script=$(realpath "$2")
base=${script%.zds}
work=$(mktemp -d)
out=$work/.stdout err=$work/.stderr
trap 'rm -rf "$work"' EXIT
[ -d "$base.files" ] && cp -R "$base.files/." "$work/"
cd "$work" || exit 1
"$ide" script "$script" >"$out" 2>"$err"
status=$?
# The Binding Editor offers the machine's own IPv4 addresses after 0.0.0.0 and
# 127.0.0.1; they differ from machine to machine, so they are left out of the
# comparison, as if the machine had the loopback interface alone.
for address in $(hostname -I 2>/dev/null); do
  case $address in
    *.*.*.*) sed -i "s/,\"${address//./\\.}\"//g" "$out" ;;
  esac
done
expected=0
[ -f "$base.err" ] && expected=2
fail=0
if ! diff -u "$base.out" "$out"; then fail=1; fi
if [ -f "$base.err" ]; then
  diff -u "$base.err" "$err" || fail=1
elif [ -s "$err" ]; then
  echo "unexpected error output:"; cat "$err"; fail=1
fi
if [ "$status" -ne "$expected" ]; then echo "exit status $status, expected $expected"; fail=1; fi
exit $fail
