#!/usr/bin/env bash
# Installs what Tramonda needs to build, run and test on Debian: apt packages
# and the npm package that drives Chromium. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libboost-dev zlib1g-dev nlohmann-json3-dev libinih-dev libfmt-dev libgd-dev
  libutf8proc-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  chromium locales
)
# Node.js and npm come from the machine when it has them (another source may conflict).
command -v npm >/dev/null || packages+=(nodejs npm)

sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "==> installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # The server package would start a system-wide service; tests start their own.
  echo 'exit 101' | $sudo tee /usr/sbin/policy-rc.d >/dev/null; $sudo chmod +x /usr/sbin/policy-rc.d
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  $sudo rm -f /usr/sbin/policy-rc.d
else
  echo "==> apt packages: all present"
fi

# Money is shown with the server's regional separators; a Brazilian restaurant's
# server runs under pt_BR.UTF-8 (the demo and the tests use it).
if ! locale -a 2>/dev/null | grep -qix 'pt_BR.utf8'; then
  echo "==> generating the pt_BR.UTF-8 locale"
  grep -q '^pt_BR.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null ||
    echo 'pt_BR.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
else
  echo "==> locale pt_BR.UTF-8: present"
fi

if [ ! -d tests/browser/node_modules/playwright-core ]; then
  echo "==> npm install (tests/browser)"
  (cd tests/browser && npm install --no-audit --no-fund --silent)
else
  echo "==> npm packages: present"
fi
