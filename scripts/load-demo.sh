#!/usr/bin/env bash
# Loads the demo pharmacy database "VAELO_OFFICINE" into the cluster described by DIR/env.
#   load-demo.sh DIR [SCALE] [SEED]
# SCALE 1 is a busy pharmacy (about 100 invoices a working day over five years); SEED, between
# -1 and 1, picks the pharmacy (the same seed on the same day gives the same data).
# The role pharm, which Ordilux connects as, gets the password $ORDILUX_PHARM_PASSWORD, else
# the one it had in this cluster, else a random one; DIR/env keeps it as ORDILUX_TEST_PHARM_PASSWORD.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?usage: load-demo.sh DIR [SCALE] [SEED]}
scale=${2:-1}
seed=${3:-0.42}
# shellcheck disable=SC1091
. "$dir/env"
password=${ORDILUX_PHARM_PASSWORD:-${ORDILUX_TEST_PHARM_PASSWORD:-}}
[ -n "$password" ] || password=$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
psql_su() { psql -X -q -v ON_ERROR_STOP=1 -h "$ORDILUX_TEST_PGHOST" -p "$ORDILUX_TEST_PGPORT" -U "$ORDILUX_TEST_PGSUPERUSER" "$@"; }

start=$(date +%s.%N)
# Collation "C": the same order as C.UTF-8 (code points), without the cost of the C library's
# collation on every text comparison; character classes stay UTF-8 for upper() and ILIKE.
psql_su -d postgres -v pw="$password" <<'SQL'
SET client_min_messages = warning;
SELECT format('CREATE ROLE pharm LOGIN PASSWORD %L', :'pw')
WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'pharm') \gexec
SELECT format('ALTER ROLE pharm LOGIN PASSWORD %L', :'pw') \gexec
DROP DATABASE IF EXISTS "VAELO_OFFICINE";
CREATE DATABASE "VAELO_OFFICINE" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C.UTF-8';
SQL
psql_su -d VAELO_OFFICINE -f "$root/demo/schema.sql"
psql_su -d VAELO_OFFICINE -v scale="$scale" -v seed="$seed" -f "$root/demo/generate.sql"
psql_su -d VAELO_OFFICINE -f "$root/demo/roles.sql"

# Loading again replaces the password line instead of adding one more.
(umask 077 && grep -v '^export ORDILUX_TEST_PHARM_PASSWORD=' "$dir/env" >"$dir/env.new") || true
printf "export ORDILUX_TEST_PHARM_PASSWORD=%q\n" "$password" >>"$dir/env.new"
mv "$dir/env.new" "$dir/env"

invoices=$(psql_su -d VAELO_OFFICINE -At -c 'SELECT count(*) FROM FACTURE')
seconds=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')
echo "Base de démonstration chargée : échelle $scale, graine $seed, $invoices factures en $seconds s"
