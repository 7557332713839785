# The row of what checking a DAT's SHA-1s costs (sourced by bench/run.sh,
# which defines wants, say, $gen, $prog, $work, $results and $figures, and
# has made $work/tree, the bench collection):
#
#   sha1  listd over the bench collection with a DAT of one rom per known
#         image (CRC-32 and size) and HASH_EXTRA other roms, against the
#         same DAT with every rom's SHA-1 (goal: at most 1.15 times, wall
#         and CPU). HASH_ROUNDS rounds of one run of each, their order turned
#         every round, after one warm-up run of each; medians of the wall
#         and of the CPU time (user + system), with the load average before
#         and after, since the machine may be shared.

HASH_EXTRA=${HASH_EXTRA:-100000}
HASH_ROUNDS=${HASH_ROUNDS:-10}

# timed DIR OUT COMMAND...: one run in DIR, its wall and CPU seconds
# appended to OUT as "wall cpu".
timed() {
  dir=$1 out=$2
  shift 2
  (cd "$dir" && rm -f 7800*.txt &&
    /usr/bin/time -f '%e %U %S' -o "$work/one.txt" "$@" </dev/null >/dev/null 2>&1) || true
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/one.txt" >> "$out"
}

# median FILE COLUMN: the median of a column of numbers.
median() {
  sort -n -k "$2" "$1" |
    awk -v c="$2" '{ v[NR] = $c } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

if wants sha1; then
  say "listd with a DAT of SHA-1s against the same DAT of CRC-32s alone ($HASH_ROUNDS rounds)"
  "$gen" imagedat "$work/crc.xml" "$SCAN_COUNT" "$HASH_EXTRA"
  "$gen" imagedat "$work/sha1.xml" "$SCAN_COUNT" "$HASH_EXTRA" sha1
  du -h "$work/crc.xml" "$work/sha1.xml" | awk '{ printf "size of %s: %s\n", $2, $1 }'
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  : > "$work/crc.times"
  : > "$work/sha1.times"
  timed "$work/tree" "$work/warm.times" "$prog" listd NODB "dat=$work/crc.xml"
  timed "$work/tree" "$work/warm.times" "$prog" listd NODB "dat=$work/sha1.xml"
  round=0
  while [ "$round" -lt "$HASH_ROUNDS" ]; do
    if [ $((round % 2)) -eq 0 ]; then order="crc sha1"; else order="sha1 crc"; fi
    for side in $order; do timed "$work/tree" "$work/$side.times" "$prog" listd NODB "dat=$work/$side.xml"; done
    round=$((round + 1))
  done
  load_after=$(cut -d' ' -f1-3 /proc/loadavg)
  crc_wall=$(median "$work/crc.times" 1) crc_cpu=$(median "$work/crc.times" 2)
  sha_wall=$(median "$work/sha1.times" 1) sha_cpu=$(median "$work/sha1.times" 2)
  awk -v cw="$crc_wall" -v cc="$crc_cpu" -v sw="$sha_wall" -v sc="$sha_cpu" -v lb="$load_before" -v la="$load_after" \
    -v n="$HASH_ROUNDS" 'BEGIN {
      printf "sha1: listd, DAT of SHA-1s against CRC-32s alone, medians of %d rounds: ", n
      printf "wall %.2f s vs %.2f s (ratio %.2f), CPU %.2f s vs %.2f s (ratio %.2f); ", sw, cw, sw / cw, sc, cc,
        (cc > 0 ? sc / cc : 0)
      printf "load average %s before, %s after\n", lb, la
    }' | tee -a "$figures"
  printf 'listd dat sha1 vs crc (median)|%s|0|%s|0|1.15|-|-|-|-\n' "$sha_wall" "$crc_wall" >> "$results"
  printf 'listd dat sha1 vs crc (CPU, median)|%s|0|%s|0|1.15|-|-|-|-\n' "$sha_cpu" "$crc_cpu" >> "$results"
  (cd "$work/tree" && rm -f 7800*.txt)
fi
