#!/usr/bin/env bash
# Runs the browser tests (tests/browser/*.test.mjs, node's test runner) against
# the zarvo-ide of a build folder: browser-tests.sh BUILD_DIR
# BUILD_DIR is taken from the project's root unless it is absolute. The page's
# npm packages are installed first when missing. Screenshots go to
# BUILD_DIR/browser-artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?usage: browser-tests.sh BUILD_DIR}
[[ $dir = /* ]] || dir="$root/$dir"
if [ ! -x "$dir/bin/zarvo-ide" ]; then
  echo "browser-tests: no $dir/bin/zarvo-ide; build it first (scripts/build.sh)" >&2
  exit 2
fi
if [ ! -d "$root/web/node_modules/playwright-core" ] || [ ! -d "$root/web/node_modules/axe-core" ]; then
  (cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error)
fi
export ZV_BUILD_DIR="$dir"
# Files run side by side: most of a browser test is waiting for the page or
# the host, so a machine of two cores runs three at once (node's default is
# one fewer than the cores). Older nodes lack the option and keep their own.
concurrency=()
if node --help | grep -q -- --test-concurrency; then
  cores=$(nproc)
  concurrency=(--test-concurrency=$((cores > 3 ? cores - 1 : 3)))
fi
exec node --test "${concurrency[@]}" --test-reporter=spec "$root"/tests/browser/*.test.mjs
