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
exec node --test --test-reporter=spec "$root"/tests/browser/*.test.mjs
