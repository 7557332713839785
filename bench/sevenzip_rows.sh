# The rows of 7z reading (sourced by bench/run.sh, which defines wants,
# interleaved, peak_rss, say, $gen, $prog, $work and the other names used
# here).
#
# - listd over the bench collection (SEVENZIP_COUNT images in 20 sub-folders)
#   packed as one 7z archive per image, against `7zz t` testing the same
#   archives in one process (decode every member and check its CRC-32);
# - list of one solid 7z archive of 130 images, against `7zz t` of it.
#
# 7zz packs with its defaults (LZMA2, level 5); the gzipped tenth of the
# collection is unpacked first, so that every archive holds an image. Goal:
# at most 1.2 times `7zz t` on both, and our peak memory under 64 MB. The
# memory columns are at a tenth of the collection and the whole, and for the
# solid row at 13 and 130 images (a solid block is decoded as a stream, so
# its size should not show).

SEVENZIP_COUNT=${SEVENZIP_COUNT:-$SCAN_COUNT}
SEVENZIP_ROUNDS=${SEVENZIP_ROUNDS:-$RUNS}
SEVENZIP_SOLID=130
sevenzip_budget=$((64 * 1024))

# pack_each FOLDER: every image below FOLDER replaced by a 7z archive of its
# own beside it, packed on every core.
pack_each() {
  cat > "$work/pack7z.sh" <<'EOF2'
for f; do
  case $f in
    *.gz) gzip -dc "$f" > "${f%.gz}" && rm "$f"; f=${f%.gz} ;;
  esac
  (cd "$(dirname "$f")" && 7zz a -bso0 -bsp0 "$(basename "${f%.a78}").7z" "$(basename "$f")" >/dev/null) && rm "$f"
done
EOF2
  find "$1" -type f -print0 | xargs -0 -n 64 -P "$(nproc)" sh "$work/pack7z.sh"
}

# pack_solid FOLDER COUNT: COUNT images (the gzipped ones unpacked) in one
# solid archive FOLDER/solid.7z.
pack_solid() {
  "$gen" plain "$work/7z_solid_src" "$2"
  find "$work/7z_solid_src" -type f -name '*.gz' -exec gzip -d {} +
  mkdir -p "$1"
  (cd "$work/7z_solid_src" && 7zz a -bso0 -bsp0 -ms=on "$1/solid.7z" . >/dev/null)
  rm -rf "$work/7z_solid_src"
}

# set_memory SMALL FULL SMALL_N FULL_N: the memory columns of the last row of
# the summary, with the 7z budget.
set_memory() {
  awk -F'|' -v s="$1" -v f="$2" -v sn="$3" -v fn="$4" -v budget="$sevenzip_budget" -v last="$(wc -l < "$results")" \
    'BEGIN { OFS = "|" } { if (NR == last) { $7 = s; $8 = f; $9 = sn; $10 = fn; $11 = budget } print }' \
    "$results" > "$results.new" && mv "$results.new" "$results"
}

# their_rss DIR COMMAND...: 7zz's own peak memory, for scale.
their_rss() { kb=$(peak_rss "$@"); echo "$((kb / 1024)) MB"; }

if wants sevenzip; then
  if ! command -v 7zz >/dev/null 2>&1; then
    echo "bench: the 7z rows need 7zz (package 7zip)" >&2
  else
    sevenzip_small=$((SEVENZIP_COUNT / 10))
    say "Packing $SEVENZIP_COUNT and $sevenzip_small images as one 7z archive each ($(7zz | sed -n 2p | cut -d' ' -f1-3))"
    "$gen" plain "$work/7z" "$SEVENZIP_COUNT"
    "$gen" plain "$work/7z_small" "$sevenzip_small"
    pack_each "$work/7z"
    pack_each "$work/7z_small"
    du -sh "$work/7z" | cut -f1 | sed 's/^/size of the 7z collection: /'
    cat > "$work/clean_7z.sh" <<EOF2
rm -f "$work/prog/Nuvo7800.db" 7800*.txt Nuvo_7Z.txt
EOF2
    # Every archive read: scand logs one line per image.
    (cd "$work/7z" && "$prog" scand >/dev/null 2>&1)
    lines=$(wc -l < "$work/7z/7800Scan.txt")
    [ "$lines" -eq "$SEVENZIP_COUNT" ] || echo "warning: scand logged $lines images of $SEVENZIP_COUNT archives"
    (cd "$work/7z" && sh "$work/clean_7z.sh")
    rss_7z_small=$(peak_rss "$work/7z_small" "$prog" listd)
    rss_7z=$(peak_rss "$work/7z" "$prog" listd)
    (cd "$work/7z" && sh "$work/clean_7z.sh")
    rm -rf "$work/7z_small"

    say "listd of $SEVENZIP_COUNT one-image 7z archives against 7zz t of them, interleaved: $SEVENZIP_ROUNDS rounds"
    interleaved "listd 7z $SEVENZIP_COUNT vs 7zz t" "1.2" "$work/7z" "$SEVENZIP_ROUNDS" "sh $work/clean_7z.sh" \
      "$prog listd" "7zz t -bso0 -bsp0 -an -air!*.7z"
    set_memory "$rss_7z_small" "$rss_7z" "$sevenzip_small" "$SEVENZIP_COUNT"
    echo "7zz t peak RSS: $(their_rss "$work/7z" 7zz t -bso0 -bsp0 -an '-air!*.7z')"
    (cd "$work/7z" && sh "$work/clean_7z.sh")
    rm -rf "$work/7z"

    say "Packing solid 7z archives of $SEVENZIP_SOLID and $((SEVENZIP_SOLID / 10)) images"
    pack_solid "$work/7z_solid" "$SEVENZIP_SOLID"
    pack_solid "$work/7z_solid_small" "$((SEVENZIP_SOLID / 10))"
    7zz l "$work/7z_solid/solid.7z" | grep -E '^(Method|Solid|Blocks|Physical Size) ' | sed 's/^/  /'
    (cd "$work/7z_solid" && "$prog" scan >/dev/null 2>&1)
    lines=$(wc -l < "$work/7z_solid/7800Scan.txt")
    [ "$lines" -eq "$SEVENZIP_SOLID" ] || echo "warning: scan logged $lines images of $SEVENZIP_SOLID in the solid archive"
    (cd "$work/7z_solid" && sh "$work/clean_7z.sh")
    rss_solid_small=$(peak_rss "$work/7z_solid_small" "$prog" list)
    rss_solid=$(peak_rss "$work/7z_solid" "$prog" list)
    (cd "$work/7z_solid" && sh "$work/clean_7z.sh")
    rm -rf "$work/7z_solid_small"

    say "list of one solid 7z archive of $SEVENZIP_SOLID images against 7zz t of it, interleaved: $SEVENZIP_ROUNDS rounds"
    interleaved "list solid 7z $SEVENZIP_SOLID vs 7zz t" "1.2" "$work/7z_solid" "$SEVENZIP_ROUNDS" \
      "sh $work/clean_7z.sh" "$prog list" "7zz t -bso0 -bsp0 solid.7z"
    set_memory "$rss_solid_small" "$rss_solid" "$((SEVENZIP_SOLID / 10))" "$SEVENZIP_SOLID"
    echo "7zz t peak RSS: $(their_rss "$work/7z_solid" 7zz t -bso0 -bsp0 solid.7z)"
    # What every list run costs besides reading (the table, the Have and
    # Miss lists and the database written durably), which weighs heavily
    # beside a test of one archive of a few MB.
    mkdir "$work/7z_empty"
    (cd "$work/7z_empty" && hyperfine -N --style none -w 2 -r "$SEVENZIP_ROUNDS" --prepare "sh $work/clean_7z.sh" \
      --export-csv "$work/7z_empty.csv" "$prog list" >/dev/null)
    awk -F, 'NR == 2 { print $(NF - 6), $(NF - 5) }' "$work/7z_empty.csv" > "$work/7z_empty.txt"
    read -r empty_mean empty_sd < "$work/7z_empty.txt"
    context "  list in an empty folder" "$empty_mean" "$empty_sd"
    rm -rf "$work/7z_solid" "$work/7z_empty"
  fi
fi

# - listd over SEVENZIP_PACKABLE one-image 7z archives of images that LZMA
#   packs to about 0.4 (real cartridge images are code and tables, not
#   noise), against `7zz t` of them, in CPU time (user + system): there the
#   decoder's own speed shows. Goal: at most 1.1 times.
SEVENZIP_PACKABLE=${SEVENZIP_PACKABLE:-2000}

# interleaved_cpu NAME GOAL DIR ROUNDS PREPARE OURS THEIRS: as interleaved,
# with the CPU time of each run in place of its wall time.
interleaved_cpu() {
  name=$1 goal=$2 dir=$3 rounds=$4 prepare=$5
  shift 5
  : > "$work/interleaved.txt"
  round=0
  while [ "$round" -lt "$rounds" ]; do
    if [ $((round % 2)) -eq 0 ]; then first=ours second=theirs a=$1 b=$2; else first=theirs second=ours a=$2 b=$1; fi
    (cd "$dir" && hyperfine -N --style none -w 1 -r 2 --prepare "$prepare" --export-csv "$work/round.csv" "$a" "$b" >/dev/null)
    awk -F, -v first="$first" -v second="$second" \
      'NR == 2 { print first, $(NF - 3) + $(NF - 2) } NR == 3 { print second, $(NF - 3) + $(NF - 2) }' \
      "$work/round.csv" >> "$work/interleaved.txt"
    round=$((round + 1))
  done
  awk -v name="$name" -v goal="$goal" '
    { n[$1]++; sum[$1] += $2; squares[$1] += $2 * $2 }
    function sd(side,  m) { m = sum[side] / n[side]; return sqrt(squares[side] / n[side] - m * m) }
    END {
      printf "%s|%.6f|%.6f|%.6f|%.6f|%s|-|-|-|-\n", name, sum["ours"] / n["ours"], sd("ours"),
        sum["theirs"] / n["theirs"], sd("theirs"), goal
    }' "$work/interleaved.txt" >> "$results"
  tail -n 1 "$results" | awk -F'|' '{ printf "%s: ours %.3f s CPU, theirs %.3f s CPU, ratio %.2f\n", $1, $2, $4, $2 / $4 }'
}

if wants sevenzippack; then
  if ! command -v 7zz >/dev/null 2>&1; then
    echo "bench: the 7z rows need 7zz (package 7zip)" >&2
  else
    say "Packing $SEVENZIP_PACKABLE packable images as one 7z archive each"
    "$gen" packable "$work/7z_pack" "$SEVENZIP_PACKABLE"
    before=$(du -sk "$work/7z_pack" | cut -f1)
    pack_each "$work/7z_pack"
    after=$(du -sk "$work/7z_pack" | cut -f1)
    echo "packed to $after KB of $before KB"
    cat > "$work/clean_7z.sh" <<EOF2
rm -f "$work/prog/Nuvo7800.db" 7800*.txt Nuvo_7Z.txt
EOF2
    say "listd of $SEVENZIP_PACKABLE packable one-image 7z archives against 7zz t, CPU time, interleaved: $SEVENZIP_ROUNDS rounds"
    interleaved_cpu "listd 7z packable $SEVENZIP_PACKABLE CPU vs 7zz t" "1.1" "$work/7z_pack" "$SEVENZIP_ROUNDS" \
      "sh $work/clean_7z.sh" "$prog listd" "7zz t -bso0 -bsp0 -an -air!*.7z"
    rm -rf "$work/7z_pack"
  fi
fi
