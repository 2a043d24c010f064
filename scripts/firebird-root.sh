#!/usr/bin/env bash
# Usage: firebird-root.sh DIR
# Makes DIR a private Firebird root for embedded attachments in SuperClassic
# mode, so the server and isql-fb started with FIREBIRD=DIR share a database file.
set -euo pipefail
dir=$1
sys=/usr/lib/x86_64-linux-gnu/firebird/3.0
mkdir -p "$dir"
if [ ! -f "$dir/firebird.conf" ]; then
  cp "$sys/firebird.conf" "$dir/firebird.conf"
  echo "ServerMode = SuperClassic" >>"$dir/firebird.conf"
  cp "$sys/plugins.conf" "$sys/databases.conf" "$dir/"
  for f in firebird.msg intl plugins; do ln -sfn "$sys/$f" "$dir/$f"; done
fi
