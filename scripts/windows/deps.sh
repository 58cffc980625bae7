#!/usr/bin/env bash
# Builds the libraries Ordilux links for 64-bit Windows (Qt base, SVG and Charts, libpq with
# OpenSSL, libsodium, libqpdf with zlib and libjpeg, and GoogleTest for the tests run under Wine)
# from Debian 12's own source packages of the versions the Linux build uses, with Debian's
# MinGW-w64 cross-compiler. (Qt Multimedia is not needed: Windows plays the sounds itself.)
#
# Qt SVG and Qt Charts: the Debian mirror may serve their source packages' descriptions but not
# their files. Then they come from Qt's own git repositories, archived at the commit of the tag
# v6.4.2 (the very release Debian packages), checked against the commits pinned below: any other
# commit is refused.
#
#   scripts/windows/deps.sh            build what is missing, then print the stage times
#
# ORDILUX_WINDOWS_PREFIX   where the libraries go (default ~/.cache/ordilux-windows)
# ORDILUX_WINDOWS_WORK     sources and build folders (default <prefix>-work); can be removed after
# ORDILUX_WINDOWS_JOBS     parallel compile jobs (default: the number of cores)
# ORDILUX_WINDOWS_UNTIL    stop after this stage (to build the long Qt base apart)
# ORDILUX_WINDOWS_ONLY     build only these stages (blank-separated), when their turn comes
# ORDILUX_QT_GIT           where the qtsvg and qtcharts git repositories are: a folder holding
#                          qtsvg and qtcharts (bare or not, .git suffix or not), or a URL base
#                          for git clone (default https://code.qt.io/qt)
#
# Each finished stage leaves a stamp in <prefix>/stamps, so a rerun after a failure resumes at
# the failed stage (and a compile that was cut short resumes where it stopped: remove
# <work>/build/<stage> to configure that stage afresh); a complete prefix is reused as it is.
# Run it under `nice -n 19` on a shared machine.
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
PREFIX="${ORDILUX_WINDOWS_PREFIX:-$HOME/.cache/ordilux-windows}"
WORK="${ORDILUX_WINDOWS_WORK:-$PREFIX-work}"
JOBS="${ORDILUX_WINDOWS_JOBS:-$(nproc)}"
HOST=x86_64-w64-mingw32
STAMPS="$PREFIX/stamps"
# A copy of the toolchain file travels with the prefix: Qt's own toolchain file, used by every
# later build, points to it.
TOOLCHAIN="$PREFIX/share/ordilux/mingw-toolchain.cmake"
TIMES="$PREFIX/stage-times.txt"

STAGES=(host-packages sources zlib qtbase openssl libsodium libjpeg-turbo libpq qpdf googletest qtsvg
  qtcharts)

# The commits Qt SVG and Qt Charts are built from when they come from git: the tag v6.4.2 of
# Qt's own repositories.
QT_GIT_TAG=v6.4.2
declare -A QT_GIT_COMMIT=(
  [qtsvg]=54066fe644f2c9f7789c61b4fcb4d513eb3f775c
  [qtcharts]=445119bc19232067452594cfca454175b9ac1a83)

mkdir -p "$PREFIX" "$WORK" "$STAMPS" "$(dirname "$TOOLCHAIN")"
cmp -s "$HERE/mingw-toolchain.cmake" "$TOOLCHAIN" || cp "$HERE/mingw-toolchain.cmake" "$TOOLCHAIN"

# The source packages of the very versions installed for the Linux build.
declare -A SOURCE_OF=(
  [zlib]=zlib1g [libsodium]=libsodium23 [libjpeg-turbo]=libjpeg62-turbo [postgresql-15]=libpq5
  [qpdf]=libqpdf29 [qt6-base]=libqt6core6 [qt6-svg]=libqt6svg6 [qt6-charts]=libqt6charts6
  [openssl]=libssl3 [googletest]=libgtest-dev)

log() { printf '[deps %(%H:%M:%S)T] %s\n' -1 "$*"; }

run_stage() {
  local name="$1"
  if [ -e "$STAMPS/$name" ]; then
    return 0
  fi
  log "stage $name"
  local started=$SECONDS
  "stage_${name//-/_}"
  local took=$((SECONDS - started))
  printf '%s %d\n' "$name" "$took" >> "$TIMES"
  touch "$STAMPS/$name"
  log "stage $name done in $((took / 60)) min $((took % 60)) s"
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

stage_host_packages() {
  local packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
    dpkg-dev cmake ninja-build make perl pkg-config zip unzip git nsis autoconf automake libtool
    libssl3 libgtest-dev
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev qt6-multimedia-dev qt6-tools-dev-tools
    wine64 xvfb xauth xdotool x11-utils
  )
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -qq
    as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  # Qt's threads and std::thread need the posix flavour of the MinGW compilers.
  test -x "/usr/bin/$HOST-g++-posix"
}

# A private apt configuration that only adds deb-src entries for the mirrors the system already
# uses; the system's own apt state is left untouched.
APT_DIR="$WORK/apt"
apt_private() {
  apt-get -o Dir::Etc::SourceList="$APT_DIR/sources.list" \
    -o Dir::Etc::SourceParts="$APT_DIR/sources.list.d" \
    -o Dir::State="$APT_DIR/state" -o Dir::Cache="$APT_DIR/cache" \
    -o Debug::NoLocking=1 -o APT::Sandbox::User=root "$@"
}

apt_private_cache() {
  apt-cache -o Dir::Etc::SourceList="$APT_DIR/sources.list" \
    -o Dir::Etc::SourceParts="$APT_DIR/sources.list.d" \
    -o Dir::State="$APT_DIR/state" -o Dir::Cache="$APT_DIR/cache" "$@"
}

stage_sources() {
  rm -rf "$APT_DIR"
  mkdir -p "$APT_DIR/sources.list.d" "$APT_DIR/state/lists/partial" "$APT_DIR/cache/archives/partial"
  : > "$APT_DIR/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >> "$APT_DIR/sources.list"
  fi
  local f
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >> "$APT_DIR/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" > "$APT_DIR/sources.list.d/$(basename "$f")"
  done
  apt_private update -qq
}

# Fetches and unpacks a source package on first use; prints its folder.
source_dir() {
  local source="$1" binary version dir="$WORK/src/$1"
  if [ ! -e "$dir/tree" ]; then
    binary="${SOURCE_OF[$source]}"
    version="$(dpkg-query -W -f='${source:Version}' "$binary")"
    rm -rf "$dir" && mkdir -p "$dir"
    local wanted=("$version")
    if [ "$source" = openssl ]; then
      # The Linux build does not link OpenSSL itself, and the mirror may lack the installed
      # release's files: the newest 3.0 release whose files it serves.
      mapfile -t wanted < <(apt_private_cache showsrc openssl | sed -n 's/^Version: //p' | sort -rVu)
    fi
    local fetched=""
    for version in "${wanted[@]}"; do
      if (cd "$dir" && apt_private source -qq "$source=$version" >&2); then
        fetched=1
        break
      fi
      rm -rf "${dir:?}"/*
    done
    if [ -z "$fetched" ]; then
      log "the source package $source $version could not be fetched from the Debian mirror" >&2
      rm -rf "$dir"
      return 1
    fi
    ln -sfn "$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$dir/tree"
    log "source $source $version" >&2
  fi
  readlink -f "$dir/tree"
}

cmake_cross() {
  # cmake_cross <source dir> <build dir> [options...]: a build folder that was configured by an
  # earlier, interrupted run is kept as it is, so that the compile resumes where it stopped.
  local src="$1" build="$2"
  shift 2
  [ -f "$build/configured" ] && return 0
  rm -rf "$build"
  cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DORDILUX_WINDOWS_PREFIX="$PREFIX" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" "$@"
  touch "$build/configured"
}

build_install() {
  cmake --build "$1" --parallel "$JOBS"
  cmake --install "$1"
}

export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig"

stage_zlib() {
  # Debian's zlib source drops the win32 folder its makefiles need; the library is a handful of
  # C files, compiled here straight into zlib1.dll, the name Windows programs expect.
  local src build="$WORK/build/zlib"
  src="$(source_dir zlib)"
  rm -rf "$build" && mkdir -p "$build" "$PREFIX/bin" "$PREFIX/lib" "$PREFIX/include"
  (
    cd "$src"
    "$HOST-gcc-posix" -O2 -shared -D_LARGEFILE64_SOURCE=1 -o "$build/zlib1.dll" \
      adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c infback.c \
      inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c \
      -Wl,--out-implib,"$build/libz.dll.a"
  )
  cp "$build/zlib1.dll" "$PREFIX/bin/"
  cp "$build/libz.dll.a" "$PREFIX/lib/"
  # Its headers apart: Qt's modules include <zlib.h> meaning Qt's own copy (QtZlib), and the
  # prefix's include folder comes first on their include path.
  mkdir -p "$PREFIX/include/zlib"
  cp "$src/zlib.h" "$src/zconf.h" "$PREFIX/include/zlib/"
  mkdir -p "$PREFIX/lib/pkgconfig"
  cat > "$PREFIX/lib/pkgconfig/zlib.pc" <<EOF
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include/zlib
Name: zlib
Description: zlib compression library
Version: 1.2.13
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF
}

stage_libsodium() {
  local src build="$WORK/build/libsodium"
  src="$(source_dir libsodium)"
  # Debian's source carries no generated configure script.
  [ -x "$src/configure" ] || (cd "$src" && autoreconf -fi >/dev/null 2>&1)
  rm -rf "$build" && mkdir -p "$build"
  (cd "$build" && "$src/configure" --host="$HOST" --prefix="$PREFIX" --disable-static \
    CC="$HOST-gcc-posix" >/dev/null && make -j"$JOBS" >/dev/null && make install >/dev/null)
}

stage_libjpeg_turbo() {
  local src
  src="$(source_dir libjpeg-turbo)"
  cmake_cross "$src" "$WORK/build/libjpeg-turbo" \
    -DENABLE_STATIC=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF
  build_install "$WORK/build/libjpeg-turbo"
}

stage_openssl() {
  # Shared, as libcrypto-3-x64.dll and libssl-3-x64.dll: libpq's TLS (sslmode=verify-full).
  local src build="$WORK/build/openssl"
  src="$(source_dir openssl)"
  rm -rf "$build" && mkdir -p "$build"
  (
    cd "$build"
    "$src/Configure" mingw64 shared no-tests --cross-compile-prefix="$HOST-" \
      --prefix="$PREFIX" --libdir=lib --openssldir="$PREFIX/ssl" >/dev/null
    make -j"$JOBS" build_libs >/dev/null
    make install_dev >/dev/null
  )
}

stage_googletest() {
  # Static, for the test programs run under Wine.
  local src
  src="$(source_dir googletest)"
  cmake_cross "$src" "$WORK/build/googletest" -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF
  build_install "$WORK/build/googletest"
}

stage_libpq() {
  # Only the client library and its headers; the server is not built.
  local src build="$WORK/build/libpq"
  src="$(source_dir postgresql-15)"
  rm -rf "$build" && mkdir -p "$build"
  (
    cd "$build"
    "$src/configure" --host="$HOST" --prefix="$PREFIX" --without-readline --without-icu \
      --without-zlib --with-openssl --without-gssapi --without-ldap --disable-nls \
      CC="$HOST-gcc-posix" CXX="$HOST-g++-posix" CPPFLAGS="-I$PREFIX/include" \
      LDFLAGS="-L$PREFIX/lib" >/dev/null
    make -C src/include install >/dev/null
    make -C src/common -j"$JOBS" >/dev/null
    make -C src/port -j"$JOBS" >/dev/null
    make -C src/interfaces/libpq -j"$JOBS" >/dev/null
    make -C src/interfaces/libpq install >/dev/null
    make -C src/bin/pg_config install >/dev/null || true
  )
}

stage_qpdf() {
  local src
  src="$(source_dir qpdf)"
  # qpdf 11.3's rijndael.h uses uint32_t without <cstdint>, which MinGW's headers do not bring in
  # by the way glibc's do.
  cmake_cross "$src" "$WORK/build/qpdf" -DCMAKE_CXX_FLAGS="-include cstdint" \
    -DBUILD_STATIC_LIBS=OFF -DBUILD_DOC=OFF -DINSTALL_EXAMPLES=OFF \
    -DREQUIRE_CRYPTO_NATIVE=ON -DUSE_IMPLICIT_CRYPTO=OFF -DREQUIRE_CRYPTO_OPENSSL=OFF \
    -DREQUIRE_CRYPTO_GNUTLS=OFF \
    -DZLIB_INCLUDE_DIR="$PREFIX/include/zlib" -DZLIB_LIBRARY="$PREFIX/lib/libz.dll.a" \
    -DJPEG_INCLUDE_DIR="$PREFIX/include" -DJPEG_LIBRARY="$PREFIX/lib/libjpeg.dll.a"
  cmake --build "$WORK/build/qpdf" --parallel "$JOBS" --target libqpdf
  # Its install copies the MinGW runtime found by its command-line program, which is not built:
  # build.sh ships that runtime itself.
  mkdir -p "$WORK/build/qpdf/qpdf/extra-dlls"
  cmake --install "$WORK/build/qpdf" --component lib
  # On Windows the DLL and its import library belong to no named component.
  cmake --install "$WORK/build/qpdf" --component Unspecified
  cmake --install "$WORK/build/qpdf" --component dev
}

QT_HOST=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)

stage_qtbase() {
  # Debian's source leaves out the Wintab and IAccessible2 headers; tablet events are not needed.
  local src
  src="$(source_dir qt6-base)"
  cmake_cross "$src" "$WORK/build/qtbase" "${QT_HOST[@]}" \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF \
    -DFEATURE_vulkan=OFF \
    -DFEATURE_concurrent=ON -DFEATURE_xml=ON -DFEATURE_testlib=ON \
    -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_sql_odbc=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_md4c=OFF
  build_install "$WORK/build/qtbase"
}

# Qt's toolchain file for the later builds names the toolchain file qtbase was configured with:
# point it at the prefix's own copy, so that the prefix serves every clone of the sources.
point_qt_at_toolchain() {
  sed -i "s|\"[^\"]*/mingw-toolchain.cmake\"|\"$TOOLCHAIN\"|" "$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake"
}

qt_module() {
  # Further Qt modules go through the toolchain file the installed qtbase wrote, which chains to
  # ours and finds the new Qt in the prefix.
  local source="$1" name="$2" src
  shift 2
  src="$(qt_source "$source" "$name")"
  point_qt_at_toolchain
  if [ ! -f "$WORK/build/$name/configured" ]; then
    rm -rf "$WORK/build/$name"
    cmake -S "$src" -B "$WORK/build/$name" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" "${QT_HOST[@]}" \
      -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF "$@"
    touch "$WORK/build/$name/configured"
  fi
  build_install "$WORK/build/$name"
}

# The module's sources from Qt's git repository at its pinned commit; prints their folder.
qt_git_source() {
  local module="$1" expected="${QT_GIT_COMMIT[$1]}" base="${ORDILUX_QT_GIT:-https://code.qt.io/qt}"
  local dir="$WORK/src/$module-git" repo="" found candidate
  if [ -e "$dir/tree" ]; then
    readlink -f "$dir/tree"
    return 0
  fi
  for candidate in "$base/$module" "$base/$module.git"; do
    if [ -d "$candidate" ] && git -C "$candidate" rev-parse --git-dir >/dev/null 2>&1; then
      repo="$candidate"
      break
    fi
  done
  if [ -z "$repo" ]; then
    repo="$WORK/src/$module.git"
    rm -rf "$repo"
    log "cloning $base/$module.git" >&2
    git clone -q --bare "$base/$module.git" "$repo" >&2
  fi
  found="$(git -C "$repo" rev-parse -q --verify "refs/tags/$QT_GIT_TAG^{commit}" || true)"
  if [ "$found" != "$expected" ]; then
    log "Qt module $module refused: the tag $QT_GIT_TAG must be the commit $expected, found ${found:-no such tag} (in $repo)" >&2
    return 1
  fi
  rm -rf "$dir" && mkdir -p "$dir"
  # The commit itself, never a branch head.
  git -C "$repo" archive --format=tar --prefix="$module/" "$expected" | tar -x -C "$dir"
  ln -sfn "$dir/$module" "$dir/tree"
  log "source $module $QT_GIT_TAG ($expected) from $repo" >&2
  readlink -f "$dir/tree"
}

# The Debian source package first; Qt's git repository when the mirror does not serve its files.
qt_source() {
  local package="$1" module="$2"
  source_dir "$package" 2>/dev/null || {
    log "the Debian mirror does not serve $package: $module from Qt's git repository instead" >&2
    qt_git_source "$module"
  }
}

stage_qtsvg() { qt_module qt6-svg qtsvg; }
stage_qtcharts() { qt_module qt6-charts qtcharts; }

ALL_STARTED=$SECONDS
for stage in "${STAGES[@]}"; do
  if [ -n "${ORDILUX_WINDOWS_ONLY:-}" ] && [[ " $ORDILUX_WINDOWS_ONLY " != *" $stage "* ]]; then
    continue
  fi
  run_stage "$stage"
  if [ "$stage" = "${ORDILUX_WINDOWS_UNTIL:-}" ]; then
    log "stopped after $stage, as ORDILUX_WINDOWS_UNTIL asks"
    exit 0
  fi
done
[ -z "${ORDILUX_WINDOWS_ONLY:-}" ] && touch "$PREFIX/complete"

log "prefix $PREFIX ready (this run: $(((SECONDS - ALL_STARTED) / 60)) min)"
if [ -f "$TIMES" ]; then
  echo "Stage times (minutes:seconds):"
  while read -r name took; do
    printf '  %-14s %3d:%02d\n' "$name" $((took / 60)) $((took % 60))
  done < "$TIMES"
fi
