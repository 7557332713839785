#!/bin/sh
# Runs every libFuzzer target of a fuzz build for a bounded time.
#   fuzz/run.sh BUILD_DIR SECONDS_PER_TARGET
# Each target NAME_fuzz starts from the seeds in fuzz/seeds/NAME (written by
# fuzz_seeds and, for the 7z target, fuzz/sevenzip_seeds.sh, which make fuzz
# runs first) plus, for the RAR targets, the
# real archives in ../shared/fixtures/rar (rar-newer for the libarchive RAR
# target) when that folder is present, and a
# libFuzzer dictionary fuzz/NAME.dict where there is one. Findings land in
# fuzz/artifacts/; keep each as a regression test.
set -eu
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$here/artifacts"
status=0
for target in "$build"/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target" _fuzz)
  corpus="$here/corpus-$name"
  mkdir -p "$corpus"
  extra=""
  [ -d "$here/seeds/$name" ] && extra="$here/seeds/$name"
  case $name in
    rar_libarchive) [ -d "$here/../../shared/fixtures/rar-newer" ] && extra="$extra $here/../../shared/fixtures/rar-newer" ;;
    rar*) [ -d "$here/../../shared/fixtures/rar" ] && extra="$extra $here/../../shared/fixtures/rar" ;;
  esac
  # libarchive's RAR 2.9 decoder can spend seconds on a hostile member
  # (far more under the fuzzer's allocator); that is slow, not a hang.
  # It also asks malloc for absurd sizes on some hostile headers (RAR and
  # 7z alike: a 7z header's file count sizes a table), and goes on when it
  # gets null, as the program does: so may the fuzzer's allocator. A 7z
  # header may also name a dictionary of up to 4 GiB, which liblzma takes
  # and never touches beyond what it decodes (natively such an archive
  # takes 4 MB and milliseconds); under ASan an allocation of gigabytes
  # costs up to a minute, so above 256 MB the fuzzer's allocator says no,
  # as a system without overcommit would.
  timeout=20
  options=${ASAN_OPTIONS:-}
  case $name in
    rar_libarchive) timeout=120; options="${options:+$options:}allocator_may_return_null=1" ;;
    sevenzip) options="${options:+$options:}allocator_may_return_null=1:max_allocation_size_mb=256" ;;
  esac
  dict=""
  [ -f "$here/$name.dict" ] && dict="-dict=$here/$name.dict"
  echo "== $name: ${seconds}s"
  ASAN_OPTIONS=$options "$target" -max_total_time="$seconds" -max_len=300000 -rss_limit_mb=2048 -timeout=$timeout $dict \
    -artifact_prefix="$here/artifacts/$name-" "$corpus" $extra || status=1
done
exit $status
