#!/bin/sh
# The layer check on a small tree with one offence of every kind, and on a
# clean one: it must name exactly these lines, and pass the clean tree.
#
#   tools/check-layers-test.sh
set -eu
check=$(cd "$(dirname "$0")" && pwd)/check-layers.sh
tree=$(mktemp -d "${TMPDIR:-/tmp}/nuvo-layers-XXXXXX")
trap 'rm -rf "$tree"' EXIT
put() { mkdir -p "$(dirname "$tree/$1")"; printf '%s\n' "$2" >"$tree/$1"; }

put layers.txt '# bottom up
layer platform
layer core
layer archive romdb
layer scan
tests support
outside tests
system platform'
put platform/os.cpp '#include "os.h"
#ifdef _WIN32
#endif'
put core/log.cpp '#include "core/log.h"
#include "platform/os.h"
#include <zlib.h>'
put archive/zip.cpp '#include "zip.h"
#include "core/log.h"'
put scan/walk_test.cpp '#include "support/temp_folder.h"
#include "archive/zip.h"'
put tests/e2e/run.cpp '#include "scan/walk.h"
#include "support/tree.h"'
put build/ignored.cpp '#include "scan/walk.h"'
if ! sh "$check" "$tree" >"$tree/out" 2>&1; then
  echo "check-layers-test: a clean tree was refused:" >&2
  cat "$tree/out" >&2
  exit 1
fi

put core/text.cpp '#include "scan/walk.h"
#  if _MSC_VER > 1900
#endif
#include "support/temp_folder.h"
#include "misc/thing.h"'
put archive/rar.cpp '#include "romdb/table.h"
#ifndef WIN32_LEAN // not a conditional on the system
#endif'
put stray/x.cpp '#include "core/log.h"'
put tests/e2e/skip.cpp '#if defined(__linux__)
#endif'
expected='archive/rar.cpp:1: includes "romdb/table.h": archive/ and romdb/ are one layer and may not include each other
core/text.cpp:1: includes "scan/walk.h": core/ may not include scan/, a higher layer
core/text.cpp:2: an operating-system conditional outside the folders layers.txt names for them
core/text.cpp:4: includes "support/temp_folder.h": a test helper, in a file that is not a test
core/text.cpp:5: includes "misc/thing.h": misc/ is not a folder layers.txt names
stray/x.cpp:1: a folder layers.txt does not name
tests/e2e/skip.cpp:1: an operating-system conditional outside the folders layers.txt names for them'
status=0
sh "$check" "$tree" >"$tree/out" 2>"$tree/err" || status=$?
if [ "$status" -ne 1 ] || [ "$(cat "$tree/out")" != "$expected" ] ||
   [ "$(cat "$tree/err")" != "check-layers: 7 offence(s) against layers.txt" ]; then
  echo "check-layers-test: exit status $status and output:" >&2
  cat "$tree/out" "$tree/err" >&2
  echo "expected exit status 1 and:" >&2
  echo "$expected" >&2
  exit 1
fi
echo "check-layers-test: passed"
