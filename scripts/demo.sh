#!/usr/bin/env bash
# Sets everything up and runs Ordilux on a demo pharmacy database:
# installs what is missing, builds, starts a throw-away PostgreSQL server on 127.0.0.1 with the
# demo database, writes a settings file into .demo/ (never your own settings) and starts Ordilux.
# Without a display, Ordilux runs under Xvfb and a screenshot of its window is saved.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/deps.sh
# Only what the demo runs: the program and its picture tools (scripts/test.sh builds the rest).
ORDILUX_BUILD_TARGETS="ordilux ordilux_screenshot ordilux_recap_demo ordilux_page_tour" scripts/build.sh
build=${ORDILUX_BUILD_DIR:-$root/build}

demo=$root/.demo
mkdir -p "$demo"
pgdir=$demo/pg
scripts/pg.sh stop "$pgdir"
trap 'scripts/pg.sh stop "$pgdir"' EXIT
scripts/pg.sh start "$pgdir"
echo "Chargement de la base de démonstration (échelle ${ORDILUX_DEMO_SCALE:-1})..."
scripts/load-demo.sh "$pgdir" "${ORDILUX_DEMO_SCALE:-1}"
# shellcheck disable=SC1091
. "$pgdir/env"

# The demo settings folder: Ordilux keeps its settings in $XDG_DATA_HOME/Ordilux on Linux.
export XDG_DATA_HOME=$demo/xdg
settings=$XDG_DATA_HOME/Ordilux
rm -rf "$settings"
mkdir -p "$settings"
printf '[VAELO_OFFICINE]\r\nSERVER=127.0.0.1\r\nPORT=%s\r\n[DASHBOARD]\r\nFIRST=0\r\n' "$ORDILUX_TEST_PGPORT" >"$settings/config.ini"
printf '127.0.0.1:%s:VAELO_OFFICINE:pharm:%s\n' "$ORDILUX_TEST_PGPORT" "$ORDILUX_TEST_PHARM_PASSWORD" >"$settings/pgpass.conf"
chmod 600 "$settings/pgpass.conf"
echo "Paramètres de démonstration : $settings/config.ini (mot de passe de connexion vide)"

export LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$build/ordilux"
else
  shot=$demo/ordilux-demo.png
  echo "Pas d'écran : Ordilux tourne sous Xvfb, capture dans $shot"
  xvfb-run -a -s "-screen 0 1600x900x24" "$root/scripts/screenshot-run.sh" "$build" "$shot"
  echo "Captures d'écran enregistrées : $shot, ${shot%.png}-tableau-de-bord.png, ${shot%.png}-assures.png et ${shot%.png}-tracabilite.png"
  # A recap opened from the busiest tile: the preview page pictured and its PDF beside it.
  if QT_QPA_PLATFORM=offscreen "$build/tools/ordilux_recap_demo" "$demo" >/dev/null 2>&1; then
    echo "Récapitulatif d'une tuile : $demo/ordilux-demo-recap.png et son PDF dans $demo"
  else
    echo "Le récapitulatif de démonstration n'a pas pu être ouvert" >&2
  fi
  # Every analytic page and sub-page, one picture each, the renewals page with its preview
  # (renouvellements.png, renouvellements-apercu.png), the observance page with a household
  # calendar open (observance.png) and the sales page by molecule with a row's brand panel
  # (ventes.png).
  # The month before today's activity report on the preview page (rapport-apercu.png), its PDF
  # (rapport.pdf) and a picture of each of its pages (rapport-1.png, rapport-2.png...).
  mkdir -p "$demo/pages"
  QT_QPA_PLATFORM=offscreen "$build/tools/ordilux_page_tour" "$demo/pages" || true
  if [ -f "$demo/pages/rapport.pdf" ]; then
    pdftoppm -r 110 -png "$demo/pages/rapport.pdf" "$demo/pages/rapport"
    echo "Rapport d'activité du mois : $demo/pages/rapport.pdf et ses pages $demo/pages/rapport-*.png"
  fi
fi
