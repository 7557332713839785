# The rows of `list` against the floor under it (sourced by bench/run.sh,
# which defines wants, say, peak_rss, interleaved, context, $gen, $prog,
# $build, $work and $results).
#
#   floor     list over a flat folder of FLOOR_COUNT bench files, warm
#             cache, against the bare-bones job (bench/list_floor: walk,
#             read, inflate, CRC-32, nothing else) built with libdeflate
#             (goal: at most 1.10 times) and with zlib, all three in each of
#             FLOOR_ROUNDS short hyperfine runs, their order turned every
#             round; with list's peak memory (goal: under 8 MB)
#   syscalls  system calls per file of the same list (strace -f -c; goal:
#             at most 7), and of both floors
#   cold      list against cat of the same COLD_COUNT files on a throttled
#             disk: an ext4 image on a loop device, reads limited to 20 MB/s
#             and 300 I/O per second through a block I/O cgroup, remounted
#             before each run (goal: at most 1.2 times); skipped with the
#             reason where the machine does not allow it

FLOOR_COUNT=${FLOOR_COUNT:-10000}
FLOOR_ROUNDS=${FLOOR_ROUNDS:-10}
COLD_COUNT=${COLD_COUNT:-1000}
COLD_ROUNDS=${COLD_ROUNDS:-3}

# Figures that are not times, printed under the summary (made by run.sh).

# rounds DIR ROUNDS PREPARE COMMAND...: ROUNDS hyperfine runs of all the
# commands in DIR, the first command of one round the last of the next, so
# that none always follows another; then per command (in the order given)
# its mean and spread over all runs, one "mean sd" line each.
rounds() {
  dir=$1 count=$2 prepare=$3
  shift 3
  printf '%s\n' "$@" > "$work/commands.txt"
  n=$#
  : > "$work/rounds.txt"
  round=0
  while [ "$round" -lt "$count" ]; do
    k=$((round % n))
    set --
    while IFS= read -r command; do set -- "$@" "$command"; done <<EOF2
$(tail -n +$((k + 1)) "$work/commands.txt"; head -n "$k" "$work/commands.txt")
EOF2
    (cd "$dir" && hyperfine -N --style none -w 1 -r 2 --prepare "$prepare" \
      --export-csv "$work/round.csv" "$@" >/dev/null)
    # The CSV names each command: its means are filed under its text.
    awk -F, 'NR > 1 { print $1 "\t" $(NF - 6) }' "$work/round.csv" >> "$work/rounds.txt"
    round=$((round + 1))
  done
  while IFS= read -r command; do
    awk -F'\t' -v c="$command" '
      $1 == c { n++; s += $2; q += $2 * $2 }
      END { m = s / n; d = q / n - m * m; printf "%.6f %.6f\n", m, (d > 0 ? sqrt(d) : 0) }' "$work/rounds.txt"
  done < "$work/commands.txt"
}

# syscalls_per_file DIR FILES COMMAND...: the system calls of one run in DIR,
# counted by strace over every thread, per file.
syscalls_per_file() {
  dir=$1 files=$2
  shift 2
  (cd "$dir" && strace -f -c -o "$work/strace.txt" "$@" >/dev/null 2>&1) || true
  awk -v files="$files" '$NF == "total" { printf "%.2f\n", $4 / files }' "$work/strace.txt"
}

if wants floor || wants syscalls || wants cold; then
  if [ ! -x "$build/list_floor" ]; then
    echo "bench: the floor rows need $build/list_floor" >&2
  else
    say "Generating $FLOOR_COUNT and $((FLOOR_COUNT / 10)) bench images in one folder each (90% plain, 10% gzip)"
    "$gen" plain "$work/ftree" "$FLOOR_COUNT"
    "$gen" plain "$work/ftree_small" "$((FLOOR_COUNT / 10))"
    mkdir "$work/fflat" "$work/fflat_small"
    find "$work/ftree" -type f -exec ln -t "$work/fflat" {} +
    find "$work/ftree_small" -type f -exec ln -t "$work/fflat_small" {} +
    rm -rf "$work/ftree" "$work/ftree_small"
    cat > "$work/clean_floor.sh" <<EOF2
rm -f "$work/prog/Nuvo7800.db" 7800*.txt
EOF2
    for form in libdeflate zlib; do
      echo "list_floor $form: $("$build/list_floor" "$form" "$work/fflat")"
    done
  fi
fi

if [ -x "$build/list_floor" ] && wants floor; then
  (cd "$work/fflat_small" && sh "$work/clean_floor.sh")
  rss_floor_small=$(peak_rss "$work/fflat_small" "$prog" list)
  rss_floor=$(peak_rss "$work/fflat" "$prog" list)
  (cd "$work/fflat" && sh "$work/clean_floor.sh")
  say "list against the bare-bones job with libdeflate and with zlib ($FLOOR_COUNT files, $FLOOR_ROUNDS rounds)"
  rounds "$work/fflat" "$FLOOR_ROUNDS" "sh $work/clean_floor.sh" \
    "$prog list" "$build/list_floor libdeflate" "$build/list_floor zlib" > "$work/floor.txt"
  { read -r ours ours_sd; read -r fast fast_sd; read -r slow slow_sd; } < "$work/floor.txt"
  printf '%s|%s|%s|%s|%s|%s|%s|%s|%s|%s\n' "list $FLOOR_COUNT vs libdeflate floor" "$ours" "$ours_sd" \
    "$fast" "$fast_sd" "1.10" "$rss_floor_small" "$rss_floor" "$((FLOOR_COUNT / 10))" "$FLOOR_COUNT" >> "$results"
  printf '%s|%s|%s|%s|%s|-|-|-|-|-\n' "list $FLOOR_COUNT vs zlib floor" "$ours" "$ours_sd" "$slow" "$slow_sd" \
    >> "$results"
  awk -v o="$ours" -v f="$fast" -v s="$slow" \
    'BEGIN { printf "list %.3f s, libdeflate floor %.3f s (ratio %.2f), zlib floor %.3f s (ratio %.2f)\n", o, f, o / f, s, o / s }'
  echo "list peak RSS: $rss_floor_small KB at $((FLOOR_COUNT / 10)) files, $rss_floor KB at $FLOOR_COUNT"
  (cd "$work/fflat" && sh "$work/clean_floor.sh")
fi

if [ -x "$build/list_floor" ] && wants syscalls; then
  if ! command -v strace >/dev/null 2>&1; then
    echo "syscalls: skipped, strace is not installed" | tee -a "$figures"
  else
    say "System calls per file (strace -f -c, $FLOOR_COUNT files)"
    (cd "$work/fflat" && sh "$work/clean_floor.sh")
    ours=$(syscalls_per_file "$work/fflat" "$FLOOR_COUNT" "$prog" list)
    (cd "$work/fflat" && sh "$work/clean_floor.sh")
    fast=$(syscalls_per_file "$work/fflat" "$FLOOR_COUNT" "$build/list_floor" libdeflate)
    awk -v o="$ours" -v f="$fast" 'BEGIN {
      printf "system calls per file: list %.2f, floor %.2f (goal: at most 7) %s\n", o, f, o <= 7 ? "met" : "NOT MET" }' |
      tee -a "$figures"
  fi
fi

# ---------------------------------------------------------------- cold
# cold_reason: empty when a throttled loop disk can be had, else why not.
cold_reason() {
  [ "$(id -u)" -eq 0 ] || { echo "needs root (loop device, mount, cgroup)"; return; }
  for tool in losetup mkfs.ext4 mount umount; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; return; }
  done
  if [ -f /sys/fs/cgroup/cgroup.controllers ]; then
    grep -qw io /sys/fs/cgroup/cgroup.controllers || { echo "the cgroup v2 io controller is not available"; return; }
  elif [ ! -f /sys/fs/cgroup/blkio/blkio.throttle.read_bps_device ]; then
    echo "no block I/O cgroup (neither v2 io nor v1 blkio throttling)"
    return
  fi
}

cold_cleanup() {
  [ -n "${cold_mnt:-}" ] && mountpoint -q "$cold_mnt" && umount "$cold_mnt"
  [ -n "${cold_dev:-}" ] && losetup -d "$cold_dev" 2>/dev/null
  [ -n "${cold_cg:-}" ] && [ -d "$cold_cg" ] && rmdir "$cold_cg" 2>/dev/null
  cold_mnt= cold_dev= cold_cg=
}

# cold_throttle MAJOR:MINOR: a cgroup whose reads of that device are held
# to 20 MB/s and 300 per second; its folder in $cold_cg.
cold_throttle() {
  if [ -f /sys/fs/cgroup/cgroup.controllers ]; then
    cold_cg=/sys/fs/cgroup/nuvo7800-bench-$$
    echo +io > /sys/fs/cgroup/cgroup.subtree_control 2>/dev/null || true
    mkdir "$cold_cg" && echo "$1 rbps=20971520 riops=300" > "$cold_cg/io.max"
  else
    cold_cg=/sys/fs/cgroup/blkio/nuvo7800-bench-$$
    mkdir "$cold_cg" && echo "$1 20971520" > "$cold_cg/blkio.throttle.read_bps_device" &&
      echo "$1 300" > "$cold_cg/blkio.throttle.read_iops_device"
  fi
}

if [ -x "$build/list_floor" ] && wants cold; then
  reason=$(cold_reason)
  cold_mnt= cold_dev= cold_cg=
  trap 'cold_cleanup; rm -rf "$work"' EXIT
  if [ -z "$reason" ]; then
    say "list against cat on a throttled disk ($COLD_COUNT files, 20 MB/s, 300 I/O per second, remounted before each run)"
    ls "$work/fflat" | head -n "$COLD_COUNT" > "$work/cold_files.txt"
    kb=$(cd "$work/fflat" && xargs du -ck < "$work/cold_files.txt" | tail -n 1 | cut -f1)
    truncate -s "$((kb * 3 / 2 / 1024 + 64))M" "$work/cold.img"
    cold_mnt="$work/cold"
    mkdir "$cold_mnt"
    if ! cold_dev=$(losetup --find --show "$work/cold.img" 2>&1); then
      reason="no loop device: $cold_dev"
      cold_dev=
    elif ! mkfs.ext4 -q "$cold_dev" || ! mount "$cold_dev" "$cold_mnt"; then
      reason="the ext4 image on $cold_dev cannot be made or mounted"
    else
      # Only the files: cat takes every name of the folder.
      rmdir "$cold_mnt/lost+found"
      (cd "$work/fflat" && xargs cp -t "$cold_mnt" < "$work/cold_files.txt")
      sync
      number=$(cat "/sys/block/$(basename "$cold_dev")/dev")
      cold_throttle "$number" || reason="the read limits cannot be set on $number"
    fi
  fi
  if [ -n "$reason" ]; then
    echo "cold: skipped, $reason" | tee -a "$figures"
  else
    # The runs stand in the mounted folder; hyperfine itself stays outside,
    # so that the folder can be unmounted between them.
    cat > "$work/throttled.sh" <<EOF2
echo \$\$ > "$cold_cg/cgroup.procs" && cd "$cold_mnt" && exec "\$@"
EOF2
    cat > "$work/cat_all.sh" <<'EOF2'
cat ./* > /dev/null
EOF2
    cat > "$work/remount.sh" <<EOF2
cd / && umount "$cold_mnt" && mount "$cold_dev" "$cold_mnt" && rm -f "$work/prog/Nuvo7800.db" "$cold_mnt"/7800*.txt && sync
EOF2
    interleaved "list $COLD_COUNT cold vs cat" "1.2" "$work" "$COLD_ROUNDS" "sh $work/remount.sh" \
      "sh $work/throttled.sh $prog list" "sh $work/throttled.sh sh $work/cat_all.sh"
  fi
  cold_cleanup
fi
rm -rf "$work/fflat" "$work/fflat_small" "$work/cold.img" "$work/cold"
