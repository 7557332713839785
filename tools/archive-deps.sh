#!/bin/bash
# Builds the static archive libraries both programs link, from Debian's own
# source packages, fetched with `apt-get source` under a source list of this
# script's own (the machine's apt configuration is only read, never changed)
# and checked against the checksums their .dsc files list, with Debian's
# patches and the few of our own in tools/archive-patches/ applied.
#
#   bash tools/archive-deps.sh linux     libarchive, built for this machine
#   bash tools/archive-deps.sh windows   libarchive, liblzma (xz-utils),
#                                        libbz2 (bzip2) and libdeflate,
#                                        cross-built with mingw-w64
#
# libarchive is the same pinned source on both: the readers of 7z and RAR
# are only as right as the library's decoders, and both programs must read
# the same archives the same way. The Linux build links the other libraries
# from Debian's -dev packages; libarchive's own -dev package is too old
# there (bookworm's 3.6.2 decodes a valid RAR 2.9 archive of several LZSS
# blocks wrongly; trixie's 3.7.4 reads it right).
#
# Standard output carries only the prefix (include/, lib/), so that CMake or
# `make windows` can take it; progress goes to standard error. The prefix is
# a folder of the cache named after the target and a hash of this script,
# the toolchain file and the compiler, so a change of pins or build flags
# builds afresh, and a second run finds the folder and does nothing. The
# cache is $NUVO_DEPS_CACHE, else ${XDG_CACHE_HOME:-$HOME/.cache}/nuvo7800-deps.
# NUVO_DEPS_JOBS sets the parallel jobs (default: nproc).
#
# Needs: apt-get and dpkg-source (dpkg-dev), debian-archive-keyring, cmake,
# make; for linux a C compiler (cc) and zlib1g-dev, liblzma-dev, libbz2-dev;
# for windows the mingw-w64 compilers (gcc-mingw-w64-x86-64,
# g++-mingw-w64-x86-64) and the zlib of libz-mingw-w64-dev. Nothing is
# installed by this script.
set -euo pipefail

target=${1:-}
case $target in
  linux | windows) ;;
  *) echo "usage: bash tools/archive-deps.sh linux|windows" >&2; exit 2 ;;
esac

# ---- Pins: Debian source package versions, and where they are offered. ----
# snapshot.debian.org would keep these versions for ever, but is not reachable
# from every build machine; deb.debian.org offers only the current version of
# each suite, so when a pin is superseded the run stops and says so.
LIBARCHIVE_PIN=libarchive=3.7.4-4+deb13u1   # trixie (the only place its version is named)
WINDOWS_PINS=(
  xz-utils=5.4.1-1+deb12u2     # bookworm-security
  bzip2=1.0.8-5                # bookworm
  libdeflate=1.14-1            # bookworm
  nettle=3.8.1-2               # bookworm: the hashes a DAT lists (SHA-1, MD5, SHA-256)
)
APT_SOURCES="\
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security trixie-security main
"
# ---------------------------------------------------------------------------

if [ "$target" = windows ]; then
  PINS=("$LIBARCHIVE_PIN" "${WINDOWS_PINS[@]}")
else
  PINS=("$LIBARCHIVE_PIN")
fi

HOST=x86_64-w64-mingw32
MINGW_ROOT=/usr/$HOST
if [ "$target" = windows ]; then
  CC="$HOST-gcc-posix"
  AR="$HOST-ar"
  RANLIB="$HOST-ranlib"
else
  CC=cc
fi

say() { echo "archive-deps ($target): $*" >&2; }
die() { say "$*"; exit 1; }

root=$(cd "$(dirname "$0")/.." && pwd)
self="$root/tools/$(basename "$0")"
toolchain="$root/cmake/mingw-w64.cmake"
cache="${NUVO_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/nuvo7800-deps}"
jobs="${NUVO_DEPS_JOBS:-$(nproc 2>/dev/null || echo 2)}"

compiler=$("$CC" --version 2>/dev/null | head -n 1) || compiler=""
patches=("$root"/tools/archive-patches/*.patch)
key=$({ cat "$self" "$toolchain" "${patches[@]}"; echo "$compiler"; } | sha256sum | cut -c1-16)
prefix="$cache/$target-$key"
pins_line="${PINS[*]}"

finished() {
  [ -f "$prefix/PINS" ] || return 1
  say "up to date, nothing to build: $prefix ($pins_line)"
  echo "$prefix"
  exit 0
}
finished || :

# What is missing, with the Debian package that brings it.
missing=""
need() { command -v "$1" >/dev/null 2>&1 || missing="$missing $1 ($2)"; }
need apt-get apt
need apt-cache apt
need dpkg-source dpkg-dev
need sha256sum coreutils
need cmake cmake
need make make
need patch patch
if [ "$target" = windows ]; then
  need "$CC" gcc-mingw-w64-x86-64
  need "$AR" binutils-mingw-w64-x86-64
  [ -f "$MINGW_ROOT/lib/libz.a" ] || missing="$missing $MINGW_ROOT/lib/libz.a (libz-mingw-w64-dev)"
else
  need "$CC" gcc
  for header in zlib.h:zlib1g-dev lzma.h:liblzma-dev bzlib.h:libbz2-dev; do
    [ -f "/usr/include/${header%%:*}" ] || missing="$missing /usr/include/${header%%:*} (${header#*:})"
  done
fi
[ -f /usr/share/keyrings/debian-archive-keyring.gpg ] ||
  missing="$missing debian-archive-keyring.gpg (debian-archive-keyring)"
[ -z "$missing" ] || die "missing:$missing"

mkdir -p "$cache"
# Two builds started at once (make windows in two shells) must not both fetch
# and build: the second waits and then finds the first one's prefix.
if command -v flock >/dev/null 2>&1; then
  exec 9>"$cache/.lock"
  flock 9
  finished || :
fi

work=$(mktemp -d "$cache/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
say "building into $prefix ($pins_line); work files in $work"

# Runs a step in a subshell that stops at its first failing command, with
# its output in a log; on failure shows the log's end. (Tested by `if`, a
# function would run on past failures: bash ignores -e there.)
step() {
  local name=$1 status began=$SECONDS
  shift
  set +e
  (set -e; "$@") >"$work/$name.log" 2>&1
  status=$?
  set -e
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$work/$name.log" >&2
    die "$name failed (the lines above are the end of its log)"
  fi
  say "  $name: $((SECONDS - began)) s"
}

# ---- Fetch with a private apt state: sources, lists, cache. ----
apt_dir="$work/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" \
  "$apt_dir/preferences.d" "$work/src"
printf '%s' "$APT_SOURCES" >"$apt_dir/sources.list"
apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::Etc::Preferences=$apt_dir/preferences"
  -o "Dir::Etc::PreferencesParts=$apt_dir/preferences.d"
  -o "Dir::State=$apt_dir"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=$(id -un)"
)
say "fetching the source lists"
step apt-update apt-get "${apt_options[@]}" update

# A superseded pin is a clear stop, not apt's "Can not find version".
for pin in "${PINS[@]}"; do
  package=${pin%%=*}
  version=${pin#*=}
  offered=$(apt-cache "${apt_options[@]}" showsrc --only-source "$package" 2>/dev/null |
    sed -n 's/^Version: //p' | sort -u | paste -sd ' ') || offered=""
  case " $offered " in
    *" $version "*) ;;
    *) die "$package $version is no longer offered by the sources below (they offer: ${offered:-nothing});
update the pins at the top of $self.
$APT_SOURCES" ;;
  esac
done

say "fetching ${PINS[*]}"
(cd "$work/src" && step apt-source apt-get "${apt_options[@]}" source --download-only "${PINS[@]}")

# Every file a .dsc names must be there with the size and SHA-256 it lists.
# apt-get checks them too, against the signed index; this makes the check
# independent of how apt was configured.
verify_dsc() {
  local dsc=$1 dir count=0 sum size name
  dir=$(dirname "$dsc")
  while read -r sum size name; do
    [ -n "$name" ] || continue
    [ -f "$dir/$name" ] || die "$name, listed in $(basename "$dsc"), was not downloaded"
    [ "$(stat -c %s "$dir/$name")" = "$size" ] || die "$name: size differs from $(basename "$dsc")"
    [ "$(sha256sum "$dir/$name" | cut -d' ' -f1)" = "$sum" ] ||
      die "$name: SHA-256 differs from $(basename "$dsc")"
    count=$((count + 1))
  done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$dsc")
  [ "$count" -gt 0 ] || die "$(basename "$dsc") lists no SHA-256 checksums"
}

for pin in "${PINS[@]}"; do
  package=${pin%%=*}
  version=${pin#*=}
  dsc="$work/src/${package}_${version#*:}.dsc"
  [ -f "$dsc" ] || die "$(basename "$dsc") was not downloaded"
  verify_dsc "$dsc"
  # dpkg-source applies Debian's patches (security fixes included).
  step "unpack-$package" dpkg-source -x "$dsc" "$work/src/$package"
done
# Our own fixes on top of Debian's, one file each, named after the package
# they change (tools/archive-patches/PACKAGE-what.patch). Kept to faults that
# let hostile input take memory without bound; each says why in its text.
for patch_file in "${patches[@]}"; do
  package=$(basename "$patch_file")
  package=${package%%-*}
  [ -d "$work/src/$package" ] || continue
  step "patch-$(basename "$patch_file" .patch)" patch -d "$work/src/$package" -p1 --forward -i "$patch_file"
done
say "checked the downloads against their .dsc checksums and unpacked them"

stage="$work/prefix"
mkdir -p "$stage/include" "$stage/lib"

# ---- bzip2: libbz2 only, its library sources compiled directly. ----
build_bzip2() {
  local src="$work/src/bzip2" f objects=()
  for f in blocksort huffman crctable randtable compress decompress bzlib; do
    "$CC" -O2 -Wall -D_FILE_OFFSET_BITS=64 -c "$src/$f.c" -o "$src/$f.o"
    objects+=("$src/$f.o")
  done
  "$AR" rcs "$stage/lib/libbz2.a" "${objects[@]}"
  cp "$src/bzlib.h" "$stage/include/"
}

# ---- xz-utils: liblzma only, no tools, no translations, no threads (the
# 7z reader decodes in the caller's thread). ----
build_xz() {
  cd "$work/src/xz-utils"
  ./configure --host="$HOST" --prefix="$stage" CC="$CC" AR="$AR" RANLIB="$RANLIB" \
    --enable-static --disable-shared --enable-threads=no --disable-nls --disable-doc \
    --disable-scripts --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo \
    --disable-lzma-links --disable-dependency-tracking
  make -C src/liblzma -j "$jobs"
  make -C src/liblzma install
}

# ---- libdeflate: the static library only. ----
build_libdeflate() {
  cd "$work/src/libdeflate"
  # On mingw the Makefile names its static library libdeflatestatic.lib.
  make -j "$jobs" CC="$CC" AR="$AR" DISABLE_SHARED=1 libdeflatestatic.lib
  cp libdeflatestatic.lib "$stage/lib/libdeflate.a"
  cp libdeflate.h "$stage/include/"
}

# ---- libarchive: the static library, with zlib, bzip2 and liblzma and
# nothing else (no crypto, XML, lz4, zstd, iconv, regex, ACL or xattr
# support, no programs, no tests): 7z needs the three for its methods, RAR
# none of them (RAR5's BLAKE2sp check is libarchive's own code). On Windows
# its zlib probe would run a Windows program: its result is given (not built
# with ZLIB_WINAPI). ----
build_libarchive() {
  local src="$work/src/libarchive" build="$work/src/libarchive-build" system=()
  if [ "$target" = windows ]; then
    system=(-DCMAKE_TOOLCHAIN_FILE="$toolchain"
      -DZLIB_INCLUDE_DIR="$MINGW_ROOT/include" -DZLIB_LIBRARY="$MINGW_ROOT/lib/libz.a"
      -DZLIB_WINAPI_EXITCODE=1 -DZLIB_WINAPI_EXITCODE__TRYRUN_OUTPUT=
      -DBZIP2_INCLUDE_DIR="$stage/include" -DBZIP2_LIBRARY_RELEASE="$stage/lib/libbz2.a"
      -DLIBLZMA_INCLUDE_DIR="$stage/include" -DLIBLZMA_LIBRARY="$stage/lib/liblzma.a"
      -DLIBLZMA_LIBRARY_RELEASE="$stage/lib/liblzma.a")
  else
    # Linked into position-independent programs, and found beside the
    # system's zlib, liblzma and libbz2, which the program links too.
    system=(-DCMAKE_C_COMPILER="$CC" -DCMAKE_POSITION_INDEPENDENT_CODE=ON)
  fi
  cmake -S "$src" -B "$build" "${system[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DENABLE_ZLIB=ON -DENABLE_BZip2=ON -DENABLE_LZMA=ON \
    -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_OPENSSL=OFF -DENABLE_CNG=OFF \
    -DENABLE_LIBB2=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF -DENABLE_PCRE2POSIX=OFF \
    -DENABLE_LIBGCC=OFF -DENABLE_ICONV=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF \
    -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_UNZIP=OFF -DENABLE_TEST=OFF \
    -DENABLE_INSTALL=OFF -DENABLE_WERROR=OFF -DPOSIX_REGEX_LIB=NONE
  # The configuration must have found all three, or 7z methods would be
  # missing silently.
  local have
  for have in HAVE_LIBZ HAVE_LIBBZ2 HAVE_LIBLZMA; do
    grep -q "^#define $have 1" "$build/config.h" || { echo "libarchive: $have is not set"; return 1; }
  done
  cmake --build "$build" --target archive_static -j "$jobs"
  # The static library is libarchive_static.a on Windows, libarchive.a elsewhere.
  local built="$build/libarchive/libarchive_static.a"
  [ -f "$built" ] || built="$build/libarchive/libarchive.a"
  cp "$built" "$stage/lib/libarchive.a"
  cp "$src/libarchive/archive.h" "$src/libarchive/archive_entry.h" "$stage/include/"
}

if [ "$target" = windows ]; then
  say "building libbz2"
  step build-bzip2 build_bzip2
  say "building liblzma"
  step build-xz build_xz
  say "building libdeflate"
  step build-libdeflate build_libdeflate
fi
say "building libarchive"
step build-libarchive build_libarchive

# ---- nettle: the hashes a DAT lists besides the CRC (SHA-1, MD5,
# SHA-256). libnettle only: no public-key half (so no GMP), no OpenSSL
# glue, no programs or manual. Plain C (no assembler, which would need m4
# on the build machine). ----
build_nettle() {
  say "building nettle"
  cd "$work/src/nettle"
  ./configure --host="$HOST" --prefix="$stage" CC="$CC" AR="$AR" RANLIB="$RANLIB" \
    --enable-static --disable-shared --disable-public-key --disable-openssl --disable-assembler \
    --disable-documentation --disable-dependency-tracking
  make -j "$jobs" libnettle.a
  make install-headers
  cp libnettle.a "$stage/lib/"
}
# Linux links Debian's own nettle-dev.
if [ "$target" = windows ]; then
  step build-nettle build_nettle
fi
# ---- end of nettle ----

# What is in the prefix, for whoever looks into the cache.
{
  echo "Debian source packages:"
  printf '  %s\n' "${PINS[@]}"
  echo "from:"
  printf '%s' "$APT_SOURCES" | sed 's/^/  /'
  echo "built with $("$CC" --version | head -n 1)"
} >"$stage/PINS"
rm -rf "$stage/share" "$stage/lib/pkgconfig" "$stage/lib/liblzma.la"

rm -rf "$prefix"
mv "$stage" "$prefix"
say "done in $SECONDS s: $prefix"
echo "$prefix"
