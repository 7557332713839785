#!/bin/sh
# make bench: times the program's runs against ready-made tools doing the
# same reading, checksumming and moving, each pair in one hyperfine run
# (warm-up first, so both commands see the same warm page cache), and
# measures the program's peak memory at two collection sizes.
#
#   sh bench/run.sh [PROGRAM]        (default build/nuvo7800)
#
# Sizes and repetitions are environment variables (defaults in brackets):
#   SCAN_COUNT [10000]   images of the scan, list and rename collections
#   SMALL_COUNT [SCAN_COUNT/10]  the smaller size for the memory figures
#   ZIP_COUNT [3000]  ZIP_MULTI [300]   one-image and three-image archives
#   RUNS [10]  SLOW_RUNS [5]   timed runs of the quick and the slow pairs
#   ZIP_LOOP_RUNS [1]   runs of the per-member bsdtar|rhash loop (0: skip)
#   RAR_BENCH [1]   0 skips bench/rar_bench.sh
#   ZIP_RENAME_COUNT [1000]  ZIP_RENAME_ROUNDS [10]   the rename zip row
#   DUPES_COUNT [SCAN_COUNT]   files of the rename-among-duplicates folder
#   DAT_EXTRA [100000]   generated roms beside the table's in the listd DAT
#   SEVENZIP_COUNT [SCAN_COUNT]  SEVENZIP_ROUNDS [RUNS]   the 7z rows
#   FLOOR_COUNT [10000]  FLOOR_ROUNDS [10]   list against the bare-bones job
#   COLD_COUNT [1000]  COLD_ROUNDS [3]   list against cat on a throttled disk
#   HASH_EXTRA [100000]  HASH_ROUNDS [10]   the sha1 row (bench/hash_rows.sh)
#   FIXED_ROUNDS [20]   list over FLOOR_COUNT/10 files and in an empty folder
#   SEVENZIP_PACKABLE [2000]   archives of the packable 7z row (sevenzippack)
#   ROWS ["scand list listd sha1 rename dupes zip rar renamezip sevenzip sevenzippack floor fixed syscalls cold"]
#     the rows to run, for example
#     ROWS=dupes sh bench/run.sh   for the rename-among-duplicates row alone
#     ROWS="floor syscalls" sh bench/run.sh   for list against its floor
# Everything lives in one folder under ${TMPDIR:-/tmp}, removed at the end.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-"$here/build/nuvo7800"}
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
build=$(dirname "$exe")
gen="$build/make_collection"

SCAN_COUNT=${SCAN_COUNT:-10000}
SMALL_COUNT=${SMALL_COUNT:-$((SCAN_COUNT / 10))}
ZIP_COUNT=${ZIP_COUNT:-3000}
ZIP_MULTI=${ZIP_MULTI:-300}
RUNS=${RUNS:-10}
SLOW_RUNS=${SLOW_RUNS:-5}
ZIP_LOOP_RUNS=${ZIP_LOOP_RUNS:-1}
RAR_BENCH=${RAR_BENCH:-1}
DUPES_COUNT=${DUPES_COUNT:-$SCAN_COUNT}
DAT_EXTRA=${DAT_EXTRA:-100000}
ROWS=${ROWS:-scand list listd sha1 rename dupes zip rar renamezip sevenzip sevenzippack floor fixed syscalls cold}

# wants ROW: true when ROW is among the rows to run.
wants() {
  case " $ROWS " in
    *" $1 "*) return 0 ;;
  esac
  return 1
}

for tool in hyperfine rhash unzip bsdtar python3 /usr/bin/time; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "bench: $tool is needed" >&2
    exit 1
  fi
done
if [ ! -x "$exe" ] || [ ! -x "$gen" ]; then
  echo "bench: need $exe and $gen (a build with the test programs)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/nuvo7800-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# The program writes its database beside itself: a private copy keeps
# build/ clean and lets the runs start without one.
mkdir "$work/prog"
cp "$exe" "$work/prog/nuvo7800"
# The database beside the copy, where the runs below remove it, never in the
# user's own folders.
export NUVO7800_HOME="$work/prog"
prog="$work/prog/nuvo7800"
results="$work/results"
: > "$results"

say() { printf '\n== %s\n' "$*"; }

# peak_rss DIR COMMAND...: runs the command once in DIR, prints its peak
# resident set size in KB.
peak_rss() {
  dir=$1
  shift
  (cd "$dir" && /usr/bin/time -v "$@" </dev/null >/dev/null 2>"$work/time.txt") || true
  awk -F: '/Maximum resident set size/ { print $2 + 0 }' "$work/time.txt"
}

# pair NAME GOAL SMALL_N RSS_SMALL FULL_N RSS_FULL DIR WARMUP RUNS PREPARE OURS THEIRS...
# One hyperfine run of our command and the others in DIR; the first other
# command is the one the goal is about, the rest are shown for context.
pair() {
  name=$1 goal=$2 small_n=$3 rss_small=$4 full_n=$5 rss_full=$6 dir=$7 warmup=$8 runs=$9
  prepare=${10}
  shift 10
  csv="$work/hyperfine.csv"
  (cd "$dir" && hyperfine -N --style basic -w "$warmup" -r "$runs" \
    --prepare "$prepare" --export-csv "$csv" "$@")
  # Fields counted from the end, so that a command with a comma still parses.
  awk -F, -v name="$name" -v goal="$goal" -v small="$rss_small" -v full="$rss_full" \
    -v small_n="$small_n" -v full_n="$full_n" '
    NR == 2 { ours = $(NF - 6); ours_sd = $(NF - 5) }
    NR == 3 { theirs = $(NF - 6); theirs_sd = $(NF - 5) }
    END {
      printf "%s|%s|%s|%s|%s|%s|%s|%s|%s|%s\n", name, ours, ours_sd, theirs, theirs_sd, goal,
        small, full, small_n, full_n
    }' "$csv" >> "$results"
}

# interleaved NAME GOAL DIR ROUNDS PREPARE OURS THEIRS: the same comparison
# as pair, in ROUNDS short hyperfine runs of both commands one after the
# other, so that a machine whose speed drifts during the run (shared
# machines do) weighs on both sides alike. Means and spreads over all runs.
interleaved() {
  name=$1 goal=$2 dir=$3 rounds=$4 prepare=$5
  shift 5
  : > "$work/interleaved.txt"
  round=0
  # Every other round runs the second command first, so that neither side
  # always follows the other.
  while [ "$round" -lt "$rounds" ]; do
    if [ $((round % 2)) -eq 0 ]; then first=ours second=theirs; else first=theirs second=ours; fi
    if [ "$first" = ours ]; then
      (cd "$dir" && hyperfine -N --style none -w 1 -r 2 --prepare "$prepare" \
        --export-csv "$work/round.csv" "$1" "$2" >/dev/null)
    else
      (cd "$dir" && hyperfine -N --style none -w 1 -r 2 --prepare "$prepare" \
        --export-csv "$work/round.csv" "$2" "$1" >/dev/null)
    fi
    awk -F, -v first="$first" -v second="$second" \
      'NR == 2 { print first, $(NF - 6) } NR == 3 { print second, $(NF - 6) }' \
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
  tail -n 1 "$results" | awk -F'|' '{ printf "%s: ours %.3f s, theirs %.3f s, ratio %.2f\n", $1, $2, $4, $2 / $4 }'
}

# measured NAME GOAL DIR ROUNDS PREPARE OURS THEIRS: OURS against THEIRS in
# ROUNDS interleaved rounds (bench/rounds.py), each run measured on its own:
# the medians of wall and CPU time, the peak memory and the ratio of the
# wall medians, with the load average at the runs' starts. Adds a row to the
# summary (medians in place of means, min-max spread) and prints the
# figures, which the summary repeats under its table.
measured() {
  name=$1 goal=$2 dir=$3 rounds=$4 prepare=$5 ours=$6 theirs=$7
  python3 "$here/bench/rounds.py" "$dir" "$rounds" "$prepare" "ours=$ours" "theirs=$theirs" > "$work/measured.txt"
  awk -v name="$name" -v goal="$goal" -v rounds="$rounds" -v results="$results" -v figures="$figures" '
    $1 == "ours" { ow = $2; oc = $3; op = $4; olo = $5; ohi = $6 }
    $1 == "theirs" { tw = $2; tc = $3; tp = $4; tlo = $5; thi = $6 }
    $1 == "load" { lmin = $2; lmed = $3; lmax = $4 }
    END {
      printf "%s|%.6f|%.6f|%.6f|%.6f|%s|-|-|-|-\n", name, ow, (ohi - olo) / 2, tw, (thi - tlo) / 2, goal >> results
      line = sprintf("%s (medians of %d interleaved rounds): ours wall %.3f s, CPU %.3f s, peak %.1f MB; " \
        "theirs wall %.3f s, CPU %.3f s, peak %.1f MB; ratio wall %.2f (goal <= %s), CPU %.2f; " \
        "load average %.2f to %.2f (median %.2f)", name, rounds, ow, oc, op / 1024, tw, tc, tp / 1024,
        ow / tw, goal, oc / tc, lmin, lmax, lmed)
      print line
      print line >> figures
    }' "$work/measured.txt"
}

# context NAME SECONDS_MEAN SECONDS_SD: a figure shown without a goal.
context() { printf '%s|%s|%s|-|-|-|-|-|-|-\n' "$1" "$2" "$3" >> "$results"; }

echo "Nuvo7800 benchmarks: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$(hyperfine --version), $(rhash --version), $(unzip -v | head -n 1 | cut -d' ' -f1-2), $(bsdtar --version | cut -d' ' -f1-2)"
echo "program: $exe"
echo "data: $work"

# ---------------------------------------------------------------- scand
if wants scand || wants list || wants listd || wants sha1 || wants rename; then
  say "Generating $SCAN_COUNT and $SMALL_COUNT images in 20 sub-folders (90% plain, 10% gzip)"
  "$gen" plain "$work/tree" "$SCAN_COUNT"
  "$gen" plain "$work/tree_small" "$SMALL_COUNT"
  du -sh "$work/tree" | cut -f1 | sed 's/^/size of the large tree: /'
fi
if wants scand; then
  rss_scan_small=$(peak_rss "$work/tree_small" "$prog" scand)
  rss_scan=$(peak_rss "$work/tree" "$prog" scand)
  lines=$(wc -l < "$work/tree/7800Scan.txt")
  [ "$lines" -eq "$SCAN_COUNT" ] || echo "warning: scand logged $lines images of $SCAN_COUNT"
  rm -f "$work/tree/7800Scan.txt" "$work/tree_small/7800Scan.txt"

  say "scand against rhash --crc32 -r over the same tree"
  pair "scand $SCAN_COUNT vs rhash" "1.2" "$SMALL_COUNT" "$rss_scan_small" "$SCAN_COUNT" "$rss_scan" "$work/tree" 2 "$RUNS" \
    "rm -f 7800Scan.txt" "$prog scand" "rhash --crc32 -r ."
  rm -f "$work/tree/7800Scan.txt"
fi

# ---------------------------------------------------------------- listd with a DAT
# The same walk with a large DAT in place of the built-in table: what loading,
# indexing and the long Miss list cost.
if wants listd; then
  dat="$work/bench.dat"
  "$gen" dat "$dat" "$DAT_EXTRA"
  du -h "$dat" | cut -f1 | sed 's/^/size of the DAT: /'
  cat > "$work/clean_listd.sh" <<EOF
rm -f "$work"/prog/*.db 7800*.txt
EOF
  rss_listd_small=$(peak_rss "$work/tree_small" "$prog" listd "dat=$dat")
  rss_listd=$(peak_rss "$work/tree" "$prog" listd "dat=$dat")
  (cd "$work/tree_small" && sh "$work/clean_listd.sh")
  (cd "$work/tree" && sh "$work/clean_listd.sh")

  say "listd with a DAT of 130 + $DAT_EXTRA entries against listd with the built-in table"
  pair "listd dat 130+$DAT_EXTRA vs built-in" "1.1" "$SMALL_COUNT" "$rss_listd_small" "$SCAN_COUNT" "$rss_listd" \
    "$work/tree" 2 "$RUNS" "sh $work/clean_listd.sh" "$prog listd dat=$dat" "$prog listd"
  (cd "$work/tree" && sh "$work/clean_listd.sh")
  say "The same, interleaved: $RUNS rounds of two runs each"
  interleaved "listd dat vs built-in, interleaved" "1.1" "$work/tree" "$RUNS" "sh $work/clean_listd.sh" \
    "$prog listd dat=$dat" "$prog listd"
  (cd "$work/tree" && sh "$work/clean_listd.sh")

  # Loading alone: the same DAT over an empty folder (read, index, write the
  # Miss list), against the built-in table there.
  mkdir "$work/empty"
  say "list in an empty folder with the DAT against the built-in table"
  (cd "$work/empty" && hyperfine -N --style basic -w 2 -r "$RUNS" --prepare "sh $work/clean_listd.sh" \
    --export-csv "$work/load.csv" "$prog list dat=$dat" "$prog list")
  awk -F, 'NR == 2 { print $(NF - 6), $(NF - 5) } NR == 3 { print $(NF - 6), $(NF - 5) }' "$work/load.csv" > "$work/load.txt"
  { read -r load_mean load_sd; read -r plain_mean plain_sd; } < "$work/load.txt"
  context "  list, empty folder, DAT 130+$DAT_EXTRA" "$load_mean" "$load_sd"
  context "  list, empty folder, built-in table" "$plain_mean" "$plain_sd"
  rm -rf "$work/empty"
fi

# ---------------------------------------------------------------- sha1
# Figures that are not times, printed under the summary (floor_rows.sh adds
# its own).
figures="$work/figures"
: > "$figures"
. "$here/bench/hash_rows.sh"

# ---------------------------------------------------------------- list
if wants list || wants rename; then
  # list and rename look at the start folder only: the same images, hard
  # linked into one folder.
  mkdir "$work/flat" "$work/flat_small"
  find "$work/tree" -type f -exec ln -t "$work/flat" {} +
  find "$work/tree_small" -type f -exec ln -t "$work/flat_small" {} +
fi
if wants list; then
  cat > "$work/clean_list.sh" <<EOF
rm -f "$work/prog/Nuvo7800.db" 7800*.txt
EOF
  (cd "$work/flat_small" && sh "$work/clean_list.sh")
  rss_list_small=$(peak_rss "$work/flat_small" "$prog" list)
  (cd "$work/flat_small" && sh "$work/clean_list.sh")
  rss_list=$(peak_rss "$work/flat" "$prog" list)
  (cd "$work/flat" && sh "$work/clean_list.sh")

  say "list against rhash --crc32 -r over the same folder ($SCAN_COUNT images in one folder)"
  pair "list $SCAN_COUNT vs rhash" "1.2" "$SMALL_COUNT" "$rss_list_small" "$SCAN_COUNT" "$rss_list" "$work/flat" 2 "$RUNS" \
    "sh $work/clean_list.sh" "$prog list" "rhash --crc32 -r ."
  (cd "$work/flat" && sh "$work/clean_list.sh")
fi

# ---------------------------------------------------------------- rename
# rename_probe FOLDER COPY: a first rename in a hard-linked copy of FOLDER,
# without a database; prints its peak RSS. The copy keeps the moves made:
# a moved file keeps its inode, so old and new names pair up by inode.
rename_probe() {
  rm -f "$work/prog/Nuvo7800.db"
  cp -al "$1" "$2"
  peak_rss "$2" "$prog" rename
}

if wants rename; then
  rss_ren_small=$(rename_probe "$work/flat_small" "$work/probe_small")
  rss_ren=$(rename_probe "$work/flat" "$work/probe")
  rm -rf "$work/probe_small"

  (cd "$work/flat" && find . -maxdepth 1 -type f -printf '%i\t%f\n') > "$work/before.tsv"
  (cd "$work/probe" && find . -mindepth 2 -type f -printf '%i\t%P\n') > "$work/after.tsv"
  awk -F'\t' 'NR == FNR { old[$1] = $2; next } ($1 in old) { print old[$1] "\t" $2 }' \
    "$work/before.tsv" "$work/after.tsv" > "$work/moves.tsv"
  {
    echo "mkdir -p $(cd "$work/probe" && find . -mindepth 1 -type d -printf "'%P' " )"
    awk -F'\t' -v q="'" '
      function quoted(s,   n, parts, out, i) {
        n = split(s, parts, q)
        out = parts[1]
        for (i = 2; i <= n; i++) out = out q "\\" q q parts[i]
        return q out q
      }
      { print "mv -n " quoted($1) " " quoted($2) }' "$work/moves.tsv"
  } > "$work/moves.sh"
  moves=$(wc -l < "$work/moves.tsv")

  # The copy for each timed rename; made by --prepare, outside the timing.
  mkdir "$work/ren"
  cat > "$work/fresh.sh" <<EOF
cd "$work/ren" && find . -mindepth 1 -maxdepth 1 -exec rm -rf {} + && cp -al "$work/flat/." . && rm -f "$work/prog/Nuvo7800.db"
EOF
  sh "$work/fresh.sh"
  (cd "$work/ren" && sh "$work/moves.sh")
  (cd "$work/probe" && find . -type f ! -name '7800*.txt' | sort) > "$work/tree_program.txt"
  (cd "$work/ren" && find . -type f | sort) > "$work/tree_moves.txt"
  if cmp -s "$work/tree_program.txt" "$work/tree_moves.txt"; then
    same="the same tree as the program's"
  else
    same="NOT the program's tree"
  fi
  rm -rf "$work/probe"

  say "rename against a script of $moves 'mv -n' lines ($same)"
  commands="sh $work/moves.sh"
  if command -v perl >/dev/null 2>&1; then
    # The same moves from one process, for scale: the cost of the moves
    # themselves without a process per move.
    cat > "$work/moves.pl" <<'EOF'
open my $list, '<', $ARGV[0] or die;
mkdir $_ for qw(7800Ren 7800Dupes);
while (<$list>) { chomp; my ($from, $to) = split /\t/; next if -e $to; rename $from, $to or die "$from: $!"; }
EOF
    pair "rename $SCAN_COUNT vs mv -n loop" "1.5" "$SMALL_COUNT" "$rss_ren_small" "$SCAN_COUNT" "$rss_ren" "$work/ren" 1 "$SLOW_RUNS" \
      "sh $work/fresh.sh" "$prog rename" "$commands" "perl $work/moves.pl $work/moves.tsv"
    awk -F, 'NR == 4 { print $(NF - 6), $(NF - 5) }' "$work/hyperfine.csv" > "$work/perl.txt"
    read -r perl_mean perl_sd < "$work/perl.txt"
    context "  same moves in one perl process" "$perl_mean" "$perl_sd"
  else
    pair "rename $SCAN_COUNT vs mv -n loop" "1.5" "$SMALL_COUNT" "$rss_ren_small" "$SCAN_COUNT" "$rss_ren" "$work/ren" 1 "$SLOW_RUNS" \
      "sh $work/fresh.sh" "$prog rename" "$commands"
  fi
fi
rm -rf "$work/ren" "$work/flat" "$work/flat_small" "$work/tree" "$work/tree_small"

# ---------------------------------------------------------------- rename among duplicates
# A flat folder where most files are copies of known images, each file its
# own bytes: a rename moves one of each into the rename folder and the rest
# into the duplicates folder, numbered until the numbers run out. It is
# timed against list on the same folder: the same reading and checksums,
# without the moves.
if wants dupes; then
  dupes_small=$((DUPES_COUNT / 10))
  say "Generating $DUPES_COUNT and $dupes_small images in one folder (4 in 5 copies of known images)"
  "$gen" dupes "$work/dupes" "$DUPES_COUNT"
  "$gen" dupes "$work/dupes_small" "$dupes_small"
  rss_dupes_small=$(rename_probe "$work/dupes_small" "$work/dupes_probe_small")
  rss_dupes=$(rename_probe "$work/dupes" "$work/dupes_probe")
  placed=$(find "$work/dupes_probe" -mindepth 2 -type f | wc -l)
  echo "rename moved $placed of $DUPES_COUNT files; the others are unknown or past the last number"
  rm -rf "$work/dupes_probe" "$work/dupes_probe_small" "$work/dupes_small"

  # The fresh copy is written out before each timed run, so that its
  # write-back does not fall into the rename, which writes to the folder.
  mkdir "$work/dupes_run"
  cat > "$work/fresh_dupes.sh" <<EOF
cd "$work/dupes_run" && find . -mindepth 1 -maxdepth 1 -exec rm -rf {} + && cp -al "$work/dupes/." . && rm -f "$work/prog/Nuvo7800.db" && sync
EOF
  say "rename among duplicates against list on the same folder ($DUPES_COUNT files)"
  pair "rename dupes $DUPES_COUNT vs list" "1.3" "$dupes_small" "$rss_dupes_small" "$DUPES_COUNT" "$rss_dupes" \
    "$work/dupes_run" 1 "$RUNS" "sh $work/fresh_dupes.sh" "$prog rename" "$prog list"
  rm -rf "$work/dupes_run" "$work/dupes"
fi

# ---------------------------------------------------------------- zip
if wants zip; then
  zip_small=$((ZIP_COUNT / 10))
  zip_multi_small=$((ZIP_MULTI / 10))
  say "Generating $ZIP_COUNT + $ZIP_MULTI ZIP archives (and $zip_small + $zip_multi_small)"
  mkdir "$work/zip" "$work/zip_small"
  "$gen" zip "$work/zip" "$ZIP_COUNT" "$ZIP_MULTI"
  "$gen" zip "$work/zip_small" "$zip_small" "$zip_multi_small"
  members=$(cd "$work/zip" && unzip -Z1 "*.zip" 2>/dev/null | grep -c .)
  rss_zip_small=$(peak_rss "$work/zip_small" "$prog" scan)
  rss_zip=$(peak_rss "$work/zip" "$prog" scan)
  lines=$(wc -l < "$work/zip/7800Scan.txt")
  [ "$lines" -eq "$members" ] || echo "warning: scan logged $lines images of $members members"
  rm -f "$work/zip/7800Scan.txt"
  rm -rf "$work/zip_small"

  # unzip -t inflates every member and checks its CRC-32, all archives in one
  # process: the ready-made pipeline at its fastest.
  say "scan of ZIP archives against unzip -tqq (inflate and CRC-32 every member, $members members)"
  pair "scan zip $ZIP_COUNT+$ZIP_MULTI vs unzip -t" "1.0" "$((zip_small + zip_multi_small))" "$rss_zip_small" \
    "$((ZIP_COUNT + ZIP_MULTI))" "$rss_zip" "$work/zip" 1 "$SLOW_RUNS" \
    "rm -f 7800Scan.txt" "$prog scan" "unzip -tqq '*.zip'"
  rm -f "$work/zip/7800Scan.txt"

  if [ "$ZIP_LOOP_RUNS" -gt 0 ]; then
    # The pipeline as one would type it: a bsdtar and an rhash per member.
    (cd "$work/zip" && for f in *.zip; do
       unzip -Z1 "$f" 2>/dev/null | while IFS= read -r m; do
         printf "bsdtar -xOf '%s' '%s' | rhash --crc32 -\n" "$f" "$m"
       done
     done) > "$work/zip_loop.sh"
    say "the same archives through a bsdtar -xOf | rhash --crc32 - pipeline per member ($ZIP_LOOP_RUNS run)"
    (cd "$work/zip" && hyperfine -N --style basic -w 0 -r "$ZIP_LOOP_RUNS" \
      --export-csv "$work/loop.csv" "sh $work/zip_loop.sh")
    awk -F, 'NR == 2 { print $(NF - 6), $(NF - 5) }' "$work/loop.csv" > "$work/loop.txt"
    read -r loop_mean loop_sd < "$work/loop.txt"
    context "  bsdtar-rhash pipeline per member" "$loop_mean" "$loop_sd"
  fi
  rm -rf "$work/zip"
fi

# ---------------------------------------------------------------- rar
if wants rar && [ "$RAR_BENCH" -ne 0 ]; then
  say "RAR decoding (bench/rar_bench.sh)"
  rar_build=
  [ -x "$build/rar_decode_bench" ] && rar_build=$build
  # shellcheck disable=SC2086
  if ! sh "$here/bench/rar_bench.sh" $rar_build | tee "$work/rar.txt"; then
    echo "rar_bench.sh failed" | tee -a "$work/rar.txt"
  fi
fi

# Figures that are not in the table's form, printed under the summary.
figures="$work/figures"
: > "$figures"

# ---------------------------------------------------------------- rename zip
. "$here/bench/zip_rows.sh"

# ---------------------------------------------------------------- 7z
. "$here/bench/sevenzip_rows.sh"

# ---------------------------------------------------------------- floor
. "$here/bench/floor_rows.sh"

# ---------------------------------------------------------------- dat
if [ -x "$build/dat_parse_bench" ]; then
  say "DAT reading (100,000 roms, from memory, best of 5)"
  "$build/dat_parse_bench" 100000 | tee "$work/dat.txt"
fi

# ---------------------------------------------------------------- summary
say "Summary (times are hyperfine means in seconds; ratio = ours / theirs)"
awk -F'|' '
  function kb(x) { return x == "-" ? "-" : sprintf("%.1f MB", x / 1024) }
  BEGIN {
    printf "%-34s %15s %15s %6s %6s %-4s %s\n", "comparison", "ours", "theirs", "ratio", "goal", "met", "our peak RSS at files (growth)"
  }
  $4 == "-" {
    printf "%-34s %15s\n", $1, sprintf("%.3f ± %.3f", $2, $3)
    next
  }
  {
    ratio = $2 / $4
    met = $6 == "-" ? "-" : ratio <= $6 ? "yes" : "NO"
    memory = sprintf("%s @%d -> %s @%d", kb($7), $9, kb($8), $10)
    # A few hundred KB come and go between identical runs.
    growth = $8 - $7
    if (growth > 256) { memory = memory sprintf(" (+%d KB, %.0f B/file)", growth, growth * 1024 / ($10 - $9)) }
    else { memory = memory " (flat)" }
    # A row may carry its own memory budget in KB (field 11); 8 MB otherwise.
    budget = $11 == "" ? 8192 : $11
    if ($8 >= budget) { memory = memory sprintf(" OVER %d MB", budget / 1024) }
    if ($7 == "-") { memory = "" }
    printf "%-34s %15s %15s %6.2f %6s %-4s %s\n", $1, sprintf("%.3f ± %.3f", $2, $3),
      sprintf("%.3f ± %.3f", $4, $5), ratio, $6 == "-" ? "-" : "<=" $6, met, memory
  }' "$results"
if [ -s "$figures" ]; then
  echo
  cat "$figures"
fi
if [ -f "$work/dat.txt" ]; then
  echo
  echo "DAT reading:"
  sed 's/^/  /' "$work/dat.txt"
fi
if [ -f "$work/rar.txt" ]; then
  echo
  echo "RAR decoding throughput (from bench/rar_bench.sh; ratio = ours / unar MB/s, higher is better):"
  sed -n '/^Throughput/,$p' "$work/rar.txt" | sed 1d
  awk '/ (OK|BAD)$/ { n++; if ($NF == "BAD") bad++; if ($0 ~ / failed +- +(OK|BAD)$/) failed++ }
       END { printf "  %d members: ours wrong on %d, unar failed on %d\n", n, bad, failed }' "$work/rar.txt"
fi
exit 0
