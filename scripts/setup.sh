#!/usr/bin/env bash
# Installs what building and testing need, when missing: the Debian packages
# (as root through apt-get; otherwise it prints the one command to run), and
# the page's npm packages (web/node_modules, from web/package-lock.json) when
# they are missing or older than the lock file. Says nothing when all is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev pkg-config netbase
  libboost-dev libcpp-httplib-dev nlohmann-json3-dev libssl-dev zlib1g-dev libbrotli-dev chromium fonts-liberation2 fp-compiler)
# Node.js may come from elsewhere than Debian (its own npm with it); Debian's
# only when there is none.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  else
    echo "setup: missing Debian packages; run:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

web="$root/web"
if [ ! -f "$web/node_modules/.package-lock.json" ] || [ "$web/package-lock.json" -nt "$web/node_modules/.package-lock.json" ]; then
  echo "setup: installing the page's npm packages"
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
fi
