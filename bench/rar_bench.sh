#!/bin/sh
# RAR 2.0 decoding throughput: ours (rarExtractMember) against unar on the
# same members, in one run: every compressed version-20 member of the real
# fixtures and a 16 MB archive made by the test-side encoder (an LZ member
# and an audio member of 8 MB each).
#   bench/rar_bench.sh [BUILD_DIR]   (default build-bench-rar, Release)
# Each figure is the best of 3 runs of one member. unar runs as a process
# per member, so its figures include its start-up; the fixture members are
# small, and the 8 MB members are the fair comparison.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build-bench-rar"}
fixtures="$here/../shared/fixtures/rar"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ ! -x "$build/rar_decode_bench" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target rar_decode_bench -j2 >/dev/null
fi
"$build/rar_decode_bench" make "$work/bench16.rar"

archives="$work/bench16.rar"
if [ -d "$fixtures" ]; then
  for f in "$fixtures"/*.rar; do archives="$archives $f"; done
fi
# shellcheck disable=SC2086
"$build/rar_decode_bench" time $archives > "$work/ours.tsv"

have_unar=yes
command -v unar >/dev/null 2>&1 || have_unar=no
now() { date +%s.%N; }

printf '%-34s %-24s %9s %10s %10s %7s\n' archive member bytes "ours MB/s" "unar MB/s" ratio
while IFS="$(printf '\t')" read -r who archive member bytes seconds status; do
  ours=$(echo "$bytes $seconds" | awk '{ printf "%.1f", $1 / $2 / 1e6 }')
  theirs="-"
  ratio="-"
  if [ "$have_unar" = yes ]; then
    best=""
    for round in 1 2 3; do
      start=$(now)
      unar -q -o - "$archive" "$(printf '%s' "$member" | tr '\\' /)" > "$work/unar.out" 2>/dev/null || true
      end=$(now)
      size=$(wc -c < "$work/unar.out")
      took=$(echo "$start $end" | awk '{ print $2 - $1 }')
      if [ "$size" -eq "$bytes" ]; then
        best=$(echo "${best:-1e9} $took" | awk '{ print ($2 < $1) ? $2 : $1 }')
      fi
    done
    if [ -n "$best" ]; then
      group=fixtures
      [ "$(basename "$archive")" = bench16.rar ] && group=$member
      echo "$group $bytes $seconds $best" >> "$work/sums"
      theirs=$(echo "$bytes $best" | awk '{ printf "%.1f", $1 / $2 / 1e6 }')
      ratio=$(echo "$ours $theirs" | awk '{ printf "%.2f", $1 / $2 }')
    else
      theirs="failed"
    fi
  fi
  printf '%-34s %-24s %9s %10s %10s %7s %s\n' "$(basename "$archive")" "$member" "$bytes" \
    "$ours" "$theirs" "$ratio" "$status"
done < "$work/ours.tsv"

if [ -f "$work/sums" ]; then
  echo
  echo "Throughput over the members both decoders got right (MB/s):"
  awk '{ b[$1] += $2; o[$1] += $3; u[$1] += $4 }
       END { for (g in b) printf "  %-10s ours %8.1f   unar %8.1f   ratio %6.2f\n", g,
             b[g] / o[g] / 1e6, b[g] / u[g] / 1e6, u[g] / o[g] }' "$work/sums" | sort
fi
if [ "$have_unar" = yes ] && [ -d "$fixtures" ]; then
  # unar's figures include its start-up; this is that cost on a 4-byte member.
  best=1e9
  for round in 1 2 3; do
    start=$(now)
    unar -q -o - "$fixtures/rarfile_rar2-unix-owner.rar" file.txt > /dev/null 2>&1 || true
    end=$(now)
    best=$(echo "$best $start $end" | awk '{ t = $3 - $2; print (t < $1) ? t : $1 }')
  done
  echo "unar start-up (a 4-byte member): $(echo "$best" | awk '{ printf "%.1f ms", $1 * 1000 }')"
fi
