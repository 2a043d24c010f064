#!/usr/bin/env bash
# Installs, builds, creates the demo database when it is missing and runs the
# server in the foreground on port 8077 (TRAMONDA_PORT overrides it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
./scripts/install-deps.sh
./scripts/build.sh

demo=$root/demo
mkdir -p "$demo/run"
./scripts/firebird-root.sh "$demo/firebird"
export FIREBIRD=$demo/firebird

if [ ! -f "$demo/estoque.fdb" ]; then
  echo "==> creating the demo database demo/estoque.fdb"
  build/db/tramonda-createdb --demo "$demo/estoque.fdb"
else
  echo "==> demo database: demo/estoque.fdb (kept)"
fi

echo "==> writing demo/QuiravoWeb.ini"
cat >"$demo/QuiravoWeb.ini" <<INI
[Web]
Database=$demo/estoque.fdb
Servidor=
Porta=3050
Protocolo=Local
INI

echo "==> open the demo database beside the server with:"
echo "    FIREBIRD=$demo/firebird isql-fb $demo/estoque.fdb"

if [ ! -x build/server/tramonda ]; then
  echo "==> the server is not built yet; stopping after the database"
  exit 0
fi
port=${TRAMONDA_PORT:-8077}
echo "==> demo waiters (code / store / password): 001 / 001 / 123, 002 / 001 / 456, 003 / 002 / 789"
echo "==> serving http://localhost:$port  (Ctrl+C stops it)"
# The separators of money are the locale's: Brazilian ones unless the operator
# named a regional locale (C and POSIX name none).
case "${LC_ALL:-${LC_NUMERIC:-${LANG:-}}}" in
  "" | C | C.* | POSIX) export LC_ALL=pt_BR.UTF-8 ;;
esac
echo "==> numbers shown as in ${LC_ALL:-${LC_NUMERIC:-$LANG}}"
cd "$demo/run"
exec "$root/build/server/tramonda"
