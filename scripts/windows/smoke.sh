#!/usr/bin/env bash
# Tries the Windows build as a pharmacist meets it, under Wine, for an account named
# « Élodie Hadj »: installs ordilux-<version>-setup.exe silently, points it at a demo database on
# this machine's own PostgreSQL, logs in (empty password), waits for the first refresh run, and
# saves pictures into dist/smoke/: the login panel, the dashboard, both look-ups with rows, the
# renewals page, a recap on the preview page; the recap's PDF is saved on the Windows Desktop.
# Then TLS: verify-full against a throw-away authority logs in, a wrong authority gives the
# French box. Last, the uninstaller removes the program and leaves the settings.
# Fails when the program ends early, shows an error box where none is expected, or saves no PDF.
#
# ORDILUX_SMOKE_SCALE   demo size (default 0.2)
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
VERSION="$(sed -n 's/^project(ordilux VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
SETUP="$ROOT/dist/ordilux-$VERSION-setup.exe"
OUT="$ROOT/dist/smoke"
WORK="$(mktemp -d /tmp/ordilux-smoke.XXXXXX)"
[ -f "$SETUP" ] || { echo "no $SETUP: run scripts/windows/build.sh first" >&2; exit 1; }
rm -rf "$OUT" && mkdir -p "$OUT"

# The Linux screenshot helper grabs the X screen Wine draws on.
ORDILUX_BUILD_TARGETS=ordilux_screenshot "$ROOT/scripts/build.sh" >/dev/null
SHOT="${ORDILUX_BUILD_DIR:-$ROOT/build}/tools/ordilux_screenshot"

# shellcheck source=wine-env.sh
. "$HERE/wine-env.sh"
pgdir="$WORK/pg"
cleanup() {
  wine_stop
  "$ROOT/scripts/pg.sh" stop "$pgdir" >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "SMOKE FAILED: $*" >&2
  "$SHOT" "$OUT/echec.png" >/dev/null 2>&1 || true
  exit 1
}
step() { printf '[smoke %(%H:%M:%S)T] %s\n' -1 "$*"; }

step "demo database"
"$ROOT/scripts/pg.sh" start "$pgdir" >/dev/null
"$ROOT/scripts/load-demo.sh" "$pgdir" "${ORDILUX_SMOKE_SCALE:-0.2}"
# shellcheck disable=SC1090
. "$pgdir/env"
psql_su() { psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$ORDILUX_TEST_PGPORT" -U "$ORDILUX_TEST_PGSUPERUSER" -d postgres "$@"; }

step "TLS on the server, signed by a throw-away authority"
tls="$WORK/tls"
mkdir -p "$tls"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Autorite de test Ordilux" \
  -keyout "$tls/ca.key" -out "$tls/ca.crt" 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Autre autorite" \
  -keyout "$tls/other.key" -out "$tls/other.crt" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$tls/server.key" \
  -out "$tls/server.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' > "$tls/san.ext"
openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" -CAcreateserial \
  -days 2 -extfile "$tls/san.ext" -out "$tls/server.crt" 2>/dev/null
cp "$tls/server.crt" "$tls/server.key" "$pgdir/data/"
chmod 600 "$pgdir/data/server.key"
[ "$(id -u)" -ne 0 ] || chown postgres "$pgdir/data/server.crt" "$pgdir/data/server.key"
psql_su -c "ALTER SYSTEM SET ssl = on" -c "SELECT pg_reload_conf()" >/dev/null
sleep 1

step "Wine prefix for « $ORDILUX_WINE_USER », X screen"
wine_display
wine_prefix smoke

step "silent install"
wine_run "$SETUP" /S
HOME="$WINE_HOME" wineserver -w
INSTDIR="$WINE_LOCALAPPDATA/Programs/Ordilux"
[ -f "$INSTDIR/ordilux.exe" ] || fail "the installer put no ordilux.exe in $INSTDIR"
find "$WINE_USER_DIR" -path '*Start Menu*' -name 'Ordilux.lnk' | grep -q . || fail "no Start-menu entry"
find -L "$WINE_USER_DIR/Desktop" -maxdepth 1 -name 'Ordilux.lnk' | grep -q . || fail "no desktop shortcut"
wine_run reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ordilux' /v DisplayVersion \
  | grep -q "$VERSION" || fail "the program is not listed among the installed programs"

SETTINGS="$WINE_LOCALAPPDATA/Ordilux"
mkdir -p "$SETTINGS"
write_settings() { # [extra config lines]
  printf '[VAELO_OFFICINE]\r\nSERVER=127.0.0.1\r\nPORT=%s\r\n%s[DASHBOARD]\r\nFIRST=0\r\n' \
    "$ORDILUX_TEST_PGPORT" "${1:-}" > "$SETTINGS/config.ini"
  printf '127.0.0.1:%s:VAELO_OFFICINE:pharm:%s\r\n' "$ORDILUX_TEST_PGPORT" "$ORDILUX_TEST_PHARM_PASSWORD" \
    > "$SETTINGS/pgpass.conf"
}
boxes() { xdotool search --onlyvisible --name '^Ordilux®2023$' 2>/dev/null | wc -l; }

PID=""
start_program() {
  local started=$SECONDS
  (cd "$INSTDIR" && HOME="$WINE_HOME" USER="$ORDILUX_WINE_USER" LANG=fr_FR.UTF-8 "$WINE" ordilux.exe) \
    >"$WORK/ordilux.log" 2>&1 &
  PID=$!
  STARTED_NS=$(date +%s%N)
  for _ in $(seq 1 600); do
    [ "$(boxes)" -ge 1 ] && break
    kill -0 "$PID" 2>/dev/null || fail "ordilux.exe ended before its window showed"
    sleep 0.1
  done
  [ "$(boxes)" -ge 1 ] || fail "no window after 60 s"
  SHOWN_MS=$((($(date +%s%N) - STARTED_NS) / 1000000))
  : "$started"
}
stop_program() {
  HOME="$WINE_HOME" wineserver -k >/dev/null 2>&1 || true
  wait "$PID" 2>/dev/null || true
  sleep 1
}
press() { xdotool key --delay 80 "$@"; }
log_in() {
  local window
  window=$(xdotool search --onlyvisible --name '^Ordilux®2023$' | head -n 1)
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus "$window" || true
  press Return
}

step "start, login panel"
write_settings
start_program
step "window shown ${SHOWN_MS} ms after start"
echo "$SHOWN_MS" > "$OUT/login-ms.txt"
sleep 2
"$SHOT" "$OUT/01-connexion.png"
log_in
"$SHOT" --after-refresh "$OUT/02-tableau-de-bord.png"
[ "$(boxes)" -eq 1 ] || fail "an error box showed after the login"
kill -0 "$PID" 2>/dev/null || fail "ordilux.exe ended after the login"

# The look-ups at the places the maximised window gives them on a 1600x900 screen.
lookup() { # tab-y text picture [key after the search]
  xdotool mousemove 18 "$1" click 1
  sleep 1
  xdotool mousemove 186 111 click 1
  xdotool type --delay 40 "$2"
  press Return
  sleep 5
  [ -n "${4:-}" ] && press "$4" && sleep 3
  "$SHOT" "$3"
}
step "look-ups"
lookup 301 'HADJ' "$OUT/03-assures.png" plus
lookup 355 'METFORMINE' "$OUT/04-tracabilite.png"
[ "$(boxes)" -eq 1 ] || fail "an error box showed during the look-ups"
step "renewals"
xdotool mousemove 18 409 click 1
sleep 6
"$SHOT" "$OUT/05-renouvellements.png"

step "recap of the day's invoices, its PDF on the Desktop"
xdotool mousemove 18 85 click 1
sleep 2
xdotool mousemove "${ORDILUX_SMOKE_TILE_X:-120}" "${ORDILUX_SMOKE_TILE_Y:-170}" click 1
sleep 6
"$SHOT" "$OUT/06-recapitulatif.png"
press ctrl+shift+s
pdf=""
for _ in $(seq 1 60); do
  pdf=$(find -L "$WINE_USER_DIR/Desktop" -maxdepth 1 -iname '*.pdf' -print -quit 2>/dev/null || true)
  [ -n "$pdf" ] && break
  sleep 0.5
done
[ -n "$pdf" ] || fail "no recap PDF on the Desktop"
cp "$pdf" "$OUT/"
pdftotext "$pdf" - | grep -q . || fail "the recap PDF has no text"
step "PDF: $(basename "$pdf") ($(pdfinfo "$pdf" | sed -n 's/^Pages: *//p') pages)"
[ "$(boxes)" -eq 1 ] || fail "an error box showed after the PDF"
wine_run cmd /c attrib "$(wine_path "$SETTINGS/config.ini")" 2>/dev/null | tr -d '\r' | grep -q '^ *[A-Z ]*H' \
  || fail "config.ini is not hidden"
stop_program

step "TLS verify-full against the server's authority"
cp "$tls/ca.crt" "$SETTINGS/autorite.crt"
cp "$tls/other.crt" "$SETTINGS/autre.crt"
write_settings "SSLMODE=verify-full"$'\r\n'"SSLROOTCERT=$(wine_path "$SETTINGS/autorite.crt")"$'\r\n'
start_program
sleep 2
log_in
"$SHOT" --after-refresh "$OUT/07-tls-verify-full.png"
[ "$(boxes)" -eq 1 ] || fail "TLS login with verify-full failed"
n=$(psql -X -At -h 127.0.0.1 -p "$ORDILUX_TEST_PGPORT" -U "$ORDILUX_TEST_PGSUPERUSER" -d postgres \
  -c "SELECT count(*) FROM pg_stat_ssl s JOIN pg_stat_activity a USING (pid) WHERE s.ssl AND a.usename = 'pharm'")
[ "$n" -ge 1 ] || fail "the program's session is not encrypted"
step "$n encrypted session(s) of pharm"
stop_program

step "TLS with a wrong authority: the French box"
write_settings "SSLMODE=verify-full"$'\r\n'"SSLROOTCERT=$(wine_path "$SETTINGS/autre.crt")"$'\r\n'
start_program
sleep 2
log_in
for _ in $(seq 1 100); do
  [ "$(boxes)" -ge 2 ] && break
  sleep 0.2
done
sleep 1
"$SHOT" "$OUT/08-tls-mauvaise-autorite.png"
[ "$(boxes)" -ge 2 ] || fail "no error box for a wrong root certificate"
stop_program

step "uninstall: the program goes, the settings stay"
wine_run "$INSTDIR/desinstaller.exe" /S
for _ in $(seq 1 100); do
  [ -e "$INSTDIR" ] || break
  sleep 0.2
done
HOME="$WINE_HOME" wineserver -w
[ ! -e "$INSTDIR" ] || fail "the uninstaller left $INSTDIR"
[ -f "$SETTINGS/config.ini" ] && [ -f "$SETTINGS/pgpass.conf" ] || fail "the uninstaller removed the settings"
step "passed: pictures in $OUT"
