#!/bin/sh
# A private Firebird server on 127.0.0.1 for the tests that attach over TCP/IP.
#   loopback_server.sh start DIR   makes DIR its root (config, security database with
#                                  SYSDBA/plumtiger, an empty loopback.fdb), starts it on a
#                                  free port and writes the port to DIR/port
#   loopback_server.sh stop DIR    stops that server by its pid and removes DIR
#   loopback_server.sh halt DIR    stops that server (SIGKILL, as a crash would), keeping DIR
#   loopback_server.sh resume DIR  starts it again on the same port with the same databases
# Nothing outside DIR changes; the system's own server, if any, is left alone.
set -eu
action=$1
dir=$2
system=/usr/lib/x86_64-linux-gnu/firebird/3.0

free_port() {
  used=$(ss -Htan | awk '{print $4}' | sed 's/.*://' | sort -u)
  port=$(( 20000 + $$ % 20000 ))
  while echo "$used" | grep -qx "$port"; do port=$((port + 1)); done
  echo "$port"
}

# Starts the server of DIR on the port its firebird.conf names; waits until it listens.
serve() {
  export FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock"
  port=$(sed -n 's/^RemoteServicePort = //p' "$dir/firebird.conf")
  /usr/sbin/firebird >> "$dir/server.log" 2>&1 &
  pid=$!
  echo $pid > "$dir/pid"
  tries=0
  # Listening, and by this server's own process.
  until ss -Hltnp "sport = :$port" | grep -q "pid=$pid,"; do
    tries=$((tries + 1))
    kill -0 "$pid" 2>/dev/null || break
    [ $tries -gt 100 ] && break
    sleep 0.1
  done
  ss -Hltnp "sport = :$port" | grep -q "pid=$pid,"
}

# Stops the server of DIR by its pid with the given signal and waits for it to go.
halt() {
  [ -f "$dir/pid" ] || return 0
  pid=$(cat "$dir/pid")
  kill "-$1" "$pid" 2>/dev/null || true
  tries=0
  while kill -0 "$pid" 2>/dev/null && [ $tries -lt 100 ]; do tries=$((tries + 1)); sleep 0.1; done
  rm -f "$dir/pid"
}

case $action in
start)
  [ -f "$dir/pid" ] && kill "$(cat "$dir/pid")" 2>/dev/null || true
  rm -rf "$dir"
  mkdir -p "$dir/lock"
  export FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock"
  : > "$dir/databases.conf"
  cp "$system/plugins.conf" "$dir/plugins.conf"
  for item in firebird.msg intl plugins; do ln -s "$system/$item" "$dir/$item"; done
  # Another run may take the same free port at the same moment: then try the next one.
  attempt=0
  while :; do
    attempt=$((attempt + 1))
    port=$(( $(free_port) + attempt - 1 ))
    cat > "$dir/firebird.conf" <<CONF
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
SecurityDatabase = $dir/security3.fdb
ServerMode = Super
CONF
    if [ ! -f "$dir/security3.fdb" ]; then
      isql-fb -q > "$dir/setup.log" 2>&1 <<SQL
create database '$dir/security3.fdb';
create or alter user SYSDBA password 'plumtiger';
commit;
SQL
    fi
    serve && break
    kill "$pid" 2>/dev/null || true
    if [ $attempt -ge 5 ]; then
      echo "the loopback server did not start" >&2
      cat "$dir/server.log" >&2
      exit 1
    fi
  done
  isql-fb -q -user SYSDBA -password plumtiger >> "$dir/setup.log" 2>&1 <<SQL
create database '127.0.0.1/$port:$dir/loopback.fdb';
SQL
  echo "$port" > "$dir/port"
  ;;
stop)
  halt TERM
  rm -rf "$dir"
  ;;
halt)
  halt KILL
  ;;
resume)
  serve || { echo "the loopback server did not start again" >&2; exit 1; }
  ;;
*)
  echo "usage: $0 start|stop|halt|resume DIR" >&2
  exit 2
  ;;
esac
