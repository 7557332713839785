#!/bin/sh
# Checks what layers.txt states: that every include of the program's folders
# points to its own folder or a lower layer, that test helpers are included
# by test files only, and that operating-system conditionals stand only in
# the folders named for them. Prints each offence as FILE:LINE: and what is
# wrong, and exits with 1 when there is one.
#
#   tools/check-layers.sh [SOURCE_DIR]
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"
[ -f layers.txt ] || { echo "check-layers: no layers.txt in $(pwd)" >&2; exit 2; }
# Every C++ source of the tree, build folders left out.
files=$(find . \( -path './build*' -o -path './.git' \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)
# shellcheck disable=SC2086
awk '
function fail(text) { printf "%s:%d: %s\n", file, FNR, text; ++offences }
# The first word of a path: its top folder.
function top(path) { sub(/\/.*/, "", path); return path }

FNR == NR {
  if ($0 ~ /^[ \t]*(#|$)/) next
  kind = $1
  if (kind == "layer") ++layers
  for (i = 2; i <= NF; ++i) {
    if (kind == "layer") rank[$i] = layers
    else if (kind == "tests") testRoot[$i] = 1
    else if (kind == "outside") outside[$i] = 1
    else if (kind == "system") systemFolder[$i] = 1
    else { printf "layers.txt:%d: unknown line \"%s\"\n", FNR, kind; ++offences; next }
  }
  next
}

FNR == 1 {
  file = FILENAME; sub(/^\.\//, "", file)
  folder = top(file)
  name = file; sub(/.*\//, "", name)
  isTest = name ~ /test/
  if (!(folder in rank) && !(folder in outside)) fail("a folder layers.txt does not name")
}

/^[ \t]*#[ \t]*include[ \t]*"/ && (folder in rank) {
  included = $0; sub(/^[^"]*"/, "", included); sub(/".*/, "", included)
  target = included ~ /\// ? top(included) : folder
  if (target in rank) {
    if (target == folder) next
    if (rank[target] > rank[folder]) fail("includes \"" included "\": " folder "/ may not include " target "/, a higher layer")
    else if (rank[target] == rank[folder]) fail("includes \"" included "\": " folder "/ and " target "/ are one layer and may not include each other")
  } else if (target in testRoot) {
    if (!isTest) fail("includes \"" included "\": a test helper, in a file that is not a test")
  } else {
    fail("includes \"" included "\": " target "/ is not a folder layers.txt names")
  }
  next
}

/^[ \t]*#[ \t]*(if|ifdef|ifndef|elif)[^A-Za-z0-9_]/ && !(folder in systemFolder) {
  if ($0 ~ /(^|[^A-Za-z0-9_])(_WIN32|_WIN64|WIN32|__WIN32__|__linux__|__linux|linux|__gnu_linux__|__APPLE__|__MACH__|_MSC_VER|__MINGW32__|__MINGW64__|__CYGWIN__|__unix__|__unix|unix|_POSIX_VERSION|__FreeBSD__|__NetBSD__|__OpenBSD__|__DragonFly__|__sun|__ANDROID__|__HAIKU__|__EMSCRIPTEN__)([^A-Za-z0-9_]|$)/)
    fail("an operating-system conditional outside " "the folders layers.txt names for them")
}

END {
  if (offences > 0) {
    printf "check-layers: %d offence(s) against layers.txt\n", offences > "/dev/stderr"
    exit 1
  }
}
' layers.txt $files
