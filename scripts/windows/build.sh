#!/usr/bin/env bash
# Cross-compiles Ordilux for 64-bit Windows and assembles what a pharmacy installs:
#   dist/ordilux-<version>-windows-x64.zip    the program folder (unzip, start ordilux.exe)
#   dist/ordilux-<version>-setup.exe          the same as a per-user installer (NSIS, French)
# It builds the libraries first when the prefix is missing (scripts/windows/deps.sh: an hour or
# more the first time), then checks that every DLL the program and its plugins import is either
# shipped or part of Windows.
#
# ORDILUX_WINDOWS_PREFIX   the libraries (default ~/.cache/ordilux-windows)
# ORDILUX_WINDOWS_BUILD    the build folder (default build-windows/)
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
PREFIX="${ORDILUX_WINDOWS_PREFIX:-$HOME/.cache/ordilux-windows}"
BUILD="${ORDILUX_WINDOWS_BUILD:-$ROOT/build-windows}"
DIST="$ROOT/dist"
HOST=x86_64-w64-mingw32
export ORDILUX_WINDOWS_PREFIX="$PREFIX"

log() { printf '[windows %(%H:%M:%S)T] %s\n' -1 "$*"; }

if [ ! -e "$PREFIX/complete" ]; then
  log "the Windows libraries are missing: building them (scripts/windows/deps.sh)"
  nice -n 19 "$HERE/deps.sh"
fi

VERSION="$(sed -n 's/^project(ordilux VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
started=$SECONDS
export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig"
cmake -S "$ROOT" -B "$BUILD" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DORDILUX_WERROR=ON \
  -DORDILUX_BUILD_TESTS=OFF -DORDILUX_BUILD_BENCH=OFF -DORDILUX_WINDOWS_TESTS=ON \
  -DPostgreSQL_ROOT="$PREFIX" -DGTest_DIR="$PREFIX/lib/cmake/GTest" >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
log "program built in $((SECONDS - started)) s"

# The program folder: the exe, the DLLs it needs, Qt's plugins, the French read-me.
STAGE="$BUILD/stage/Ordilux"
rm -rf "$BUILD/stage" && mkdir -p "$STAGE"
cp "$BUILD/ordilux.exe" "$STAGE/"
"$HOST-strip" "$STAGE/ordilux.exe"
MINGW_DLLS=(
  "/usr/lib/gcc/$HOST/12-posix/libstdc++-6.dll"
  "/usr/lib/gcc/$HOST/12-posix/libgcc_s_seh-1.dll"
  "/usr/$HOST/lib/libwinpthread-1.dll"
)
cp "${MINGW_DLLS[@]}" "$STAGE/"
for plugin in platforms/qwindows styles/qwindowsvistastyle imageformats/qsvg imageformats/qico \
  imageformats/qjpeg iconengines/qsvgicon; do
  mkdir -p "$STAGE/$(dirname "$plugin")"
  cp "$PREFIX/plugins/$plugin.dll" "$STAGE/$plugin.dll"
done
sed 's/$/\r/' "$ROOT/packaging/windows/LISEZMOI.txt" > "$STAGE/LISEZMOI.txt"

# Every DLL an executable file imports, and those they import in turn, from the prefix: copied
# beside the exe. A name found nowhere must be Windows' own, else the check fails.
SYSTEM_DLLS=" advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll d3d11.dll d3d9.dll
  dwmapi.dll dwrite.dll dxgi.dll gdi32.dll imm32.dll iphlpapi.dll kernel32.dll msvcrt.dll
  netapi32.dll ntdll.dll ole32.dll oleaut32.dll secur32.dll setupapi.dll shell32.dll shlwapi.dll
  user32.dll userenv.dll uxtheme.dll version.dll winmm.dll winspool.drv ws2_32.dll wtsapi32.dll
  mpr.dll authz.dll dnsapi.dll normaliz.dll opengl32.dll shcore.dll wldap32.dll ncrypt.dll "
imports() { "$HOST-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z'; }
find_dll() { # prints the path of a DLL of the prefix or the MinGW runtime, by lower-case name
  find "$PREFIX/bin" "$PREFIX/lib" -maxdepth 1 -iname "$1" -print -quit 2>/dev/null
}
missing=()
changed=1
while [ $changed -eq 1 ]; do
  changed=0
  while IFS= read -r -d '' file; do
    for dll in $(imports "$file"); do
      [ -n "$(find "$STAGE" -maxdepth 1 -iname "$dll" -print -quit)" ] && continue
      case "$dll" in api-ms-win-*) continue ;; esac
      [[ "$SYSTEM_DLLS" == *" $dll "* ]] && continue
      source="$(find_dll "$dll")"
      if [ -n "$source" ]; then
        cp "$source" "$STAGE/"
        changed=1
      elif [[ " ${missing[*]:-} " != *" $dll "* ]]; then
        missing+=("$dll (imported by ${file#"$STAGE"/})")
      fi
    done
  done < <(find "$STAGE" \( -iname '*.exe' -o -iname '*.dll' \) -print0)
done
if [ ${#missing[@]} -gt 0 ]; then
  printf 'DLL neither shipped nor part of Windows: %s\n' "${missing[@]}" >&2
  exit 1
fi
# libpq loads OpenSSL by its name only when TLS is asked for: both must be there.
for dll in libssl-3-x64.dll libcrypto-3-x64.dll; do
  [ -e "$STAGE/$dll" ] || { echo "$dll missing: TLS would not work" >&2; exit 1; }
done
log "every imported DLL is shipped or part of Windows ($(find "$STAGE" -iname '*.dll' | wc -l) DLLs)"

mkdir -p "$DIST"
ZIP="$DIST/ordilux-$VERSION-windows-x64.zip"
rm -f "$ZIP"
(cd "$BUILD/stage" && zip -qr9 "$ZIP" Ordilux)
log "$ZIP ($(du -h "$ZIP" | cut -f1))"

SETUP="$DIST/ordilux-$VERSION-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$VERSION" -DSTAGE="$STAGE" -DOUTFILE="$SETUP" \
  -DICON="$ROOT/packaging/windows/ordilux.ico" "$ROOT/packaging/windows/ordilux.nsi"
log "$SETUP ($(du -h "$SETUP" | cut -f1))"

# The test programs run under Wine (scripts/windows/test.sh) with the same DLLs.
TESTS="$BUILD/wine-tests"
rm -rf "$TESTS" && mkdir -p "$TESTS"
cp -r "$STAGE"/. "$TESTS/"
rm -f "$TESTS/ordilux.exe"
find "$BUILD/tests/windows" -maxdepth 1 -name 'test_*.exe' -exec cp {} "$TESTS/" \;
log "done in $((SECONDS - started)) s"
