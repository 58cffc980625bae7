#!/usr/bin/env bash
# A throw-away PostgreSQL cluster on 127.0.0.1, on a free port.
#   pg.sh start DIR   creates and starts a cluster in DIR, writes DIR/env (shell variables)
#   pg.sh stop DIR    stops it and removes DIR
# Works as a normal user and as root (the server then runs as the postgres user).
set -euo pipefail

cmd=${1:?usage: pg.sh start|stop DIR}
dir=${2:?usage: pg.sh start|stop DIR}
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bindir" ] || { echo "PostgreSQL introuvable (paquet postgresql)" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

case "$cmd" in
start)
  mkdir -p "$dir"
  superuser=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then
    superuser=postgres
    chown postgres "$dir"
  fi
  as_owner "$bindir/initdb" -D "$dir/data" -U "$superuser" -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log"
  cat >"$dir/data/pg_hba.conf" <<HBA
local all all trust
host all $superuser 127.0.0.1/32 trust
host all all 127.0.0.1/32 scram-sha-256
HBA
  for _ in $(seq 1 50); do
    port=$(( 20000 + RANDOM % 20000 ))
    port_in_use "$port" && continue
    if as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $dir/data -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" >/dev/null; then
      cat >"$dir/env" <<ENV
export ORDILUX_TEST_PGHOST=127.0.0.1
export ORDILUX_TEST_PGPORT=$port
export ORDILUX_TEST_PGSUPERUSER=$superuser
ENV
      echo "PostgreSQL démarré sur 127.0.0.1:$port ($dir)"
      exit 0
    fi
  done
  echo "Impossible de démarrer PostgreSQL, voir $dir/server.log" >&2
  exit 1
  ;;
stop)
  if [ -d "$dir/data" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: pg.sh start|stop DIR" >&2; exit 2 ;;
esac
