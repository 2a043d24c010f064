#!/usr/bin/env bash
# Installs, builds and runs every test (ctest: unit, database, HTTP and browser tests).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
echo "==> running every test"
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
