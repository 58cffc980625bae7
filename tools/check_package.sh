#!/usr/bin/env bash
# Builds the Debian package from a finished build folder and checks what it holds: the program,
# the desktop entry, the product icon and the copyright file, and its control fields.
#   tools/check_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mktemp -d /tmp/ordilux-package.XXXXXX)
trap 'rm -rf "$out"' EXIT

if ! command -v dpkg-deb >/dev/null || ! command -v dpkg-shlibdeps >/dev/null; then
    echo "no dpkg-deb or dpkg-shlibdeps here: nothing to check"
    exit 0
fi

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$out/ordilux_${version}_amd64.deb"
[ -f "$deb" ] || { echo "missing $(basename "$deb"); made: $(ls "$out")" >&2; exit 1; }

status=0
fail() {
    echo "package: $*" >&2
    status=1
}

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/ordilux ./usr/share/applications/ordilux.desktop \
    ./usr/share/doc/ordilux/copyright ./usr/share/icons/hicolor/scalable/apps/ordilux.svg \
    ./usr/share/icons/hicolor/16x16/apps/ordilux.png ./usr/share/icons/hicolor/48x48/apps/ordilux.png \
    ./usr/share/icons/hicolor/256x256/apps/ordilux.png; do
    grep -q " ${path}\$" <<<"$contents" || fail "no $path"
done
grep -q '^-rwxr-xr-x .* ./usr/bin/ordilux$' <<<"$contents" || fail "the program is not executable"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ordilux ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is $(field Architecture)"
depends=$(field Depends)
for needed in libqt6widgets6 libpq5 libsodium23 qt6-qpa-plugins; do
    grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
[ -n "$(field Maintainer)" ] || fail "no Maintainer"

# The desktop entry as the desktop reads it.
tmp="$out/x"
mkdir -p "$tmp"
dpkg-deb -x "$deb" "$tmp"
entry="$tmp/usr/share/applications/ordilux.desktop"
grep -qx 'Exec=ordilux' "$entry" || fail "desktop entry does not start ordilux"
grep -qx 'Icon=ordilux' "$entry" || fail "desktop entry names no icon"
grep -qx 'Categories=Office;' "$entry" || fail "desktop entry is not in Office"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "desktop entry is not valid"
fi
head -c 8 "$tmp/usr/share/icons/hicolor/48x48/apps/ordilux.png" | grep -q PNG || fail "the 48 px icon is no PNG"

[ "$status" -eq 0 ] && echo "package: $(basename "$deb") holds the program, its desktop entry, icons and copyright"
exit "$status"
