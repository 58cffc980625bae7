#!/usr/bin/env bash
# Loads the demo pharmacy database "VAELO_OFFICINE" into the cluster described by DIR/env.
#   load-demo.sh DIR [SCALE] [SEED]
# SCALE 1 is a busy pharmacy (about 100 invoices a working day over five years).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?usage: load-demo.sh DIR [SCALE] [SEED]}
scale=${2:-1}
seed=${3:-0.42}
# shellcheck disable=SC1091
. "$dir/env"
password=${ORDILUX_PHARM_PASSWORD:-vaelo-demo}
psql_su() { psql -X -q -v ON_ERROR_STOP=1 -h "$ORDILUX_TEST_PGHOST" -p "$ORDILUX_TEST_PGPORT" -U "$ORDILUX_TEST_PGSUPERUSER" "$@"; }

psql_su -d postgres -v pw="$password" <<'SQL'
SELECT format('CREATE ROLE pharm LOGIN PASSWORD %L', :'pw')
WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'pharm') \gexec
DROP DATABASE IF EXISTS "VAELO_OFFICINE";
CREATE DATABASE "VAELO_OFFICINE" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8';
SQL
psql_su -d VAELO_OFFICINE -f "$root/demo/schema.sql"
psql_su -d VAELO_OFFICINE -v scale="$scale" -v seed="$seed" -f "$root/demo/generate.sql"
psql_su -d VAELO_OFFICINE -f "$root/demo/roles.sql"
echo "export ORDILUX_TEST_PHARM_PASSWORD='$password'" >>"$dir/env"
