# Sourced by the Windows scripts: a Wine of its own for Ordilux's checks, never the user's.
#   wine_prefix NAME    a fresh 64-bit Wine prefix in $ORDILUX_WINE_ROOT/NAME (made anew), for a
#                       Windows account named $ORDILUX_WINE_USER
#   wine_display        an Xvfb screen of 1600x900 for the window programs; sets DISPLAY
# Wine's own messages are kept out of the way (WINEDEBUG=-all); its Unix home is a folder of the
# check's own, so that the Windows Desktop is not linked to the real user's.
ORDILUX_WINE_ROOT="${ORDILUX_WINE_ROOT:-$HOME/.cache/ordilux-wine}"
# An account name with an accent and a blank, as pharmacies' accounts often are.
ORDILUX_WINE_USER="${ORDILUX_WINE_USER:-Élodie Hadj}"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Debian's wine64 package keeps its loader and server in /usr/lib/wine (the wine wrapper in
# /usr/bin comes with the package wine).
export PATH="$PATH:/usr/lib/wine"
WINE="$(command -v wine64 || command -v wine)"

wine_prefix() {
  local name="$1"
  export WINEPREFIX="$ORDILUX_WINE_ROOT/$name/prefix"
  export WINE_HOME="$ORDILUX_WINE_ROOT/$name/home"
  rm -rf "$ORDILUX_WINE_ROOT/$name"
  mkdir -p "$WINEPREFIX" "$WINE_HOME"
  # Wine names the Windows account after $USER and finds its Unix home in $HOME.
  HOME="$WINE_HOME" USER="$ORDILUX_WINE_USER" "$WINE" wineboot -i >/dev/null 2>&1
  HOME="$WINE_HOME" USER="$ORDILUX_WINE_USER" wineserver -w
  WINE_USER_DIR="$WINEPREFIX/drive_c/users/$ORDILUX_WINE_USER"
  [ -d "$WINE_USER_DIR" ] || { echo "Wine did not make the account folder $WINE_USER_DIR" >&2; return 1; }
  export WINE_USER_DIR
  export WINE_LOCALAPPDATA="$WINE_USER_DIR/AppData/Local"
  mkdir -p "$WINE_LOCALAPPDATA"
}

wine_run() { HOME="$WINE_HOME" USER="$ORDILUX_WINE_USER" "$WINE" "$@"; }

# The Windows path of a file under drive_c.
wine_path() {
  local unix="$1"
  printf 'C:%s' "${unix#"$WINEPREFIX/drive_c"}" | tr '/' '\\'
}

wine_display() {
  local n
  for n in $(seq 91 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
    WINE_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 50); do
      xdpyinfo >/dev/null 2>&1 && return 0
      sleep 0.1
    done
  done
  echo "no X screen could be started" >&2
  return 1
}

wine_stop() {
  [ -n "${WINEPREFIX:-}" ] && HOME="${WINE_HOME:-$HOME}" wineserver -k >/dev/null 2>&1 || true
  [ -n "${WINE_XVFB_PID:-}" ] && kill "$WINE_XVFB_PID" 2>/dev/null || true
}
