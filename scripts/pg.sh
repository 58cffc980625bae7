#!/usr/bin/env bash
# A throw-away PostgreSQL cluster on 127.0.0.1, on a free port.
#   pg.sh start DIR   creates and starts a cluster in DIR, writes DIR/env (shell variables)
#   pg.sh restart DIR stops it as a server shut down for maintenance would (its sessions
#                     ended) and starts it again on the same port
#   pg.sh stop DIR    stops it and removes DIR
# Works as a normal user and as root (the server then runs as the postgres user).
# Every login over TCP needs its password (scram-sha-256): the superuser's is drawn at random
# and kept in DIR/pgpass (mode 600), which DIR/env hands to libpq as PGPASSFILE. Only the
# cluster's owner reaches the Unix socket, kept inside the data directory.
set -euo pipefail

cmd=${1:?usage: pg.sh start|restart|stop DIR}
dir=${2:?usage: pg.sh start|restart|stop DIR}
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bindir" ] || { echo "PostgreSQL introuvable (paquet postgresql)" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

random_password() { head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 32; }

case "$cmd" in
start)
  mkdir -p "$dir"
  chmod 700 "$dir"
  dir=$(cd "$dir" && pwd)
  superuser=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then
    superuser=postgres
    chown postgres "$dir"
    if ! runuser -u postgres -- test -w "$dir"; then
      echo "L'utilisateur postgres ne peut pas écrire dans $dir : choisissez un dossier qu'il peut atteindre (par exemple sous /tmp)" >&2
      exit 1
    fi
  fi
  password=$(random_password)
  (umask 077 && printf '%s\n' "$password" >"$dir/superuser.pw")
  [ "$(id -u)" -ne 0 ] || chown postgres "$dir/superuser.pw"
  as_owner "$bindir/initdb" -D "$dir/data" -U "$superuser" --pwfile="$dir/superuser.pw" \
    -A scram-sha-256 --auth-local=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log"
  rm -f "$dir/superuser.pw"
  cat >"$dir/data/pg_hba.conf" <<HBA
local all all trust
host all all 127.0.0.1/32 scram-sha-256
HBA
  for _ in $(seq 1 50); do
    port=$(( 20000 + RANDOM % 20000 ))
    port_in_use "$port" && continue
    if as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $dir/data -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" >/dev/null; then
      (umask 077 && printf '127.0.0.1:%s:*:%s:%s\n' "$port" "$superuser" "$password" >"$dir/pgpass")
      umask 077
      cat >"$dir/env" <<ENV
export ORDILUX_TEST_PGHOST=127.0.0.1
export ORDILUX_TEST_PGPORT=$port
export ORDILUX_TEST_PGSUPERUSER=$superuser
export PGPASSFILE=$dir/pgpass
ENV
      echo "PostgreSQL démarré sur 127.0.0.1:$port ($dir)"
      exit 0
    fi
  done
  echo "Impossible de démarrer PostgreSQL, voir $dir/server.log" >&2
  exit 1
  ;;
restart)
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w -t 60 restart >/dev/null
  ;;
stop)
  if [ -d "$dir/data" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: pg.sh start|restart|stop DIR" >&2; exit 2 ;;
esac
