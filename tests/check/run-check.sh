#!/usr/bin/env bash
# run-check.sh ZARVO_IDE DIR: zarvo-ide check on every form of DIR/*.dfm and
# DIR/*.bin must print DIR/expected.out (the folder's name as DIR) and end
# with status 1; on the forms of public projects (DATA) with status 0.
set -u
ide=$1 dir=$2 data=$3
cd "$dir" || exit 1
status=0
out=$("$ide" check *.dfm *.bin)
[ $? -eq 1 ] || { echo "check of refused forms did not end with status 1"; status=1; }
diff -u expected.out <(printf '%s\n' "$out") || status=1
"$ide" check "$data"/*.dfm "$data"/*.lfm "$data"/binary/* || { echo "a public form was refused"; status=1; }
exit $status
