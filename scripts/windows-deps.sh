#!/usr/bin/env bash
# Builds the static libraries of the Windows program with mingw-w64 from Debian's source
# packages: libpng, wxWidgets 3.2 (wxMSW), OpenSSL 3, jsoncpp, and GoogleTest from
# /usr/src/googletest. They go into one prefix per architecture in a cache outside the
# repository:
#   ${ZENTRIVO_WINDOWS_DEPS_CACHE:-~/.cache/zentrivo-windows-deps}/<arch>-<key>
# The key comes from the source versions, the compiler and zlib packages and RECIPE below,
# so a new Debian version or a changed recipe builds a new prefix. A stamp per library and
# version makes a second run take seconds. Progress goes to standard error; the prefix
# path is the only line on standard output.
#
#   scripts/windows-deps.sh [--arch x86_64|i686]                 build what is missing
#   scripts/windows-deps.sh [--arch x86_64|i686] --print-prefix  print the prefix when it is
#                                                                complete, else fail
set -euo pipefail

# Raise when a build line below (or in cmake/toolchains/) changes: every prefix is rebuilt.
RECIPE=1

root=$(cd "$(dirname "$0")/.." && pwd)
cache=${ZENTRIVO_WINDOWS_DEPS_CACHE:-$HOME/.cache/zentrivo-windows-deps}
arch=x86_64
print_prefix=0
jobs=2

usage() {
  echo "usage: $0 [--arch x86_64|i686] [--print-prefix]" >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case $1 in
    --arch) [ $# -ge 2 ] || usage; arch=$2; shift 2 ;;
    --arch=*) arch=${1#--arch=}; shift ;;
    --print-prefix) print_prefix=1; shift ;;
    *) usage ;;
  esac
done

case $arch in
  x86_64) triplet=x86_64-w64-mingw32 openssl_target=mingw64 compiler_package=g++-mingw-w64-x86-64-posix ;;
  i686) triplet=i686-w64-mingw32 openssl_target=mingw compiler_package=g++-mingw-w64-i686-posix ;;
  *) usage ;;
esac
toolchain=$root/cmake/toolchains/mingw-w64-$arch.cmake

# Debian source packages, in build order (wxWidgets links libpng).
SOURCE_PACKAGES=(libpng1.6 wxwidgets3.2 openssl libjsoncpp)
declare -A version

say() { echo "windows-deps ($arch): $*" >&2; }
die() { say "$*"; exit 1; }

installed_version() {
  dpkg-query -W -f='${Version}' "$1" 2>/dev/null || die "package $1 is not installed"
}

# The versions of source package $1 that apt knows, newest first.
known_versions() {
  local v sorted=() i
  for v in $(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u); do
    i=${#sorted[@]}
    while [ "$i" -gt 0 ] && dpkg --compare-versions "$v" gt "${sorted[i - 1]}"; do
      sorted[i]=${sorted[i - 1]}
      i=$((i - 1))
    done
    sorted[i]=$v
  done
  echo "${sorted[@]}"
}

dsc_file() { echo "$cache/sources/${1}_${2#*:}.dsc"; }

# The .dsc is kept only when every file it names arrived, so its presence marks a whole
# source package.
fetch_source() {
  (cd "$cache/sources" && apt-get source --download-only "$1=$2") >/dev/null 2>&1 && return 0
  rm -f "$(dsc_file "$1" "$2")"
  return 1
}

# Picks the newest version of source package $1 that is in the sources folder or can be
# fetched into it (apt checks the hashes against the signed archive index). A mirror may
# list a version before it serves its files; the next older one is used then.
resolve_source() {
  local package=$1 v newest=""
  mkdir -p "$cache/sources"
  for v in $(known_versions "$package"); do
    [ -n "$newest" ] || newest=$v
    if [ -f "$(dsc_file "$package" "$v")" ] || fetch_source "$package" "$v"; then
      [ "$v" = "$newest" ] || say "$package $newest cannot be fetched; using $v"
      echo "$v"
      return 0
    fi
  done
  die "no source of $package can be fetched; scripts/install-deps.sh --windows adds the deb-src entry"
}

look_up_versions() {
  local p
  for p in "${SOURCE_PACKAGES[@]}"; do
    version[$p]=$(resolve_source "$p")
  done
  version[googletest]=$(installed_version googletest)
  version[compiler]=$(installed_version "$compiler_package")
  version[zlib]=$(installed_version libz-mingw-w64-dev)
}

# Lines that name everything the prefix is made from; its key is their digest.
describe_inputs() {
  echo "recipe $RECIPE"
  echo "arch $arch"
  local p
  for p in "${SOURCE_PACKAGES[@]}" googletest compiler zlib; do
    echo "$p ${version[$p]}"
  done
}

stamp() { echo "$prefix/.stamps/$1-${version[$1]}"; }

all_stamped() {
  local p
  for p in "${SOURCE_PACKAGES[@]}" googletest; do
    [ -f "$(stamp "$p")" ] || return 1
  done
}

# Runs a build step niced (the machine is shared), its output into the library's log.
run_logged() {
  local log=$1
  shift
  if ! nice -n 19 "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    die "failed: $* (whole log: $log)"
  fi
}

# Unpacks the fetched source package $1, Debian's patches applied, into $2.
unpack_source() {
  local package=$1 into=$2
  rm -rf "$into"
  dpkg-source --no-check -x "$(dsc_file "$package" "${version[$package]}")" "$into" \
    >>"$work/$package.log" 2>&1 || die "dpkg-source -x $package failed (log: $work/$package.log)"
}

# A CMake project built with the toolchain file and installed into the prefix.
cmake_build() {
  local name=$1 source=$2
  shift 2
  local build=$work/$name-build log=$work/$name.log
  rm -rf "$build"
  run_logged "$log" cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DZENTRIVO_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  run_logged "$log" cmake --build "$build" --parallel "$jobs"
  run_logged "$log" cmake --install "$build"
}

build_libpng1.6() {
  unpack_source libpng1.6 "$work/libpng-src"
  cmake_build libpng1.6 "$work/libpng-src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_INCLUDE_DIR="/usr/$triplet/include" \
    -DZLIB_LIBRARY="/usr/$triplet/lib/libz.a"
}

# wxMSW, static. Debian's tarball carries no copies of png, zlib, jpeg, tiff or expat, so
# each is the system's or left out.
build_wxwidgets3.2() {
  local log=$work/wxwidgets3.2.log build=$work/wx-build
  unpack_source wxwidgets3.2 "$work/wx-src"
  rm -rf "$build"
  mkdir -p "$build"
  (cd "$build" && run_logged "$log" env PKG_CONFIG_PATH= PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" \
    "$work/wx-src/configure" --host="$triplet" --build=x86_64-linux-gnu --prefix="$prefix" \
    CC="$triplet-gcc-posix" CXX="$triplet-g++-posix" CPPFLAGS="-I$prefix/include" \
    LDFLAGS="-L$prefix/lib" CFLAGS=-O2 CXXFLAGS="-O2 -std=gnu++17" \
    --disable-shared --enable-unicode --with-msw \
    --with-libpng=sys --with-zlib=sys --without-libjpeg --without-libtiff --without-expat \
    --without-liblzma --without-opengl --without-regex --disable-webview --disable-mediactrl \
    --disable-stc --disable-richtext --disable-aui --disable-propgrid --disable-ribbon \
    --disable-xrc --disable-html --disable-debug_info --disable-precomp-headers)
  run_logged "$log" make -C "$build" -j"$jobs"
  run_logged "$log" make -C "$build" install
}

# The program reads openssl.cnf from OPENSSLDIR at start and may load engines and modules
# from the folders below; on Windows they must be folders that only administrators can
# write (a Unix path such as the prefix would name C:\root\..., which any user may create).
# "Program Files" is not redirected for 32-bit programs, so it serves both architectures.
# They are make variables: Configure would take C:/... for a relative path.
OPENSSL_WINDOWS_DIRS=(
  "OPENSSLDIR=C:/Program Files/Common Files/SSL"
  "ENGINESDIR=C:/Program Files/OpenSSL/lib/engines-3"
  "MODULESDIR=C:/Program Files/OpenSSL/lib/ossl-modules"
)

build_openssl() {
  local log=$work/openssl.log src=$work/openssl-src
  unpack_source openssl "$src"
  # Debian's pic.patch makes the 32-bit x86 assembly ELF-only; COFF objects need it undone.
  if [ "$arch" = i686 ]; then
    (cd "$src" && run_logged "$log" patch -R -p1 -i debian/patches/pic.patch)
  fi
  (cd "$src" && run_logged "$log" env CC=gcc-posix ./Configure "$openssl_target" \
    --cross-compile-prefix="$triplet-" no-shared no-tests no-module \
    --prefix="$prefix" --libdir=lib)
  run_logged "$log" make -C "$src" -j"$jobs" "${OPENSSL_WINDOWS_DIRS[@]}" build_libs
  run_logged "$log" make -C "$src" "${OPENSSL_WINDOWS_DIRS[@]}" install_dev
}

build_libjsoncpp() {
  unpack_source libjsoncpp "$work/jsoncpp-src"
  cmake_build libjsoncpp "$work/jsoncpp-src" -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
    -DBUILD_OBJECT_LIBS=OFF -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
    -DJSONCPP_WITH_PKGCONFIG_SUPPORT=ON -DJSONCPP_WITH_CMAKE_PACKAGE=ON
}

build_googletest() {
  cmake_build googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

build_missing() {
  local p started
  for p in "${SOURCE_PACKAGES[@]}" googletest; do
    if [ -f "$(stamp "$p")" ]; then
      say "$p ${version[$p]} is there"
      continue
    fi
    say "building $p ${version[$p]} (log: $work/$p.log)"
    started=$SECONDS
    : >"$work/$p.log"
    "build_$p"
    mkdir -p "$prefix/.stamps"
    touch "$(stamp "$p")"
    say "$p done in $((SECONDS - started)) s"
  done
}

main() {
  if [ "$print_prefix" -eq 0 ]; then
    "$root/scripts/install-deps.sh" --windows >&2
  fi
  mkdir -p "$cache"
  # Runs for the two architectures may overlap: they share only the sources folder.
  exec 8>"$cache/.lock-sources"
  flock 8
  look_up_versions
  exec 8>&-
  key=$(describe_inputs | sha256sum | cut -c1-16)
  prefix=$cache/$arch-$key
  work=$cache/work/$arch-$key

  if [ "$print_prefix" -eq 1 ]; then
    all_stamped || die "$prefix is not complete; run $0 --arch $arch"
    echo "$prefix"
    return 0
  fi

  # One run per architecture at a time; a second waits, then finds the stamps.
  exec 9>"$cache/.lock-$arch"
  flock 9
  if all_stamped; then
    say "all libraries are there"
  else
    mkdir -p "$prefix" "$work"
    describe_inputs >"$prefix/inputs.txt"
    build_missing
    rm -rf "$work"
    say "all libraries built"
  fi
  echo "$prefix"
}

# On one line, so that a script changed during a long build is not read on afterwards.
main; exit
