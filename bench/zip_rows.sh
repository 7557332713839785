# The row of "rename zip" (sourced by bench/run.sh, which defines measured,
# peak_rss, $gen, $prog, $work and the other names used here).
#
# A flat folder of ZIP_RENAME_COUNT images (three in four known, most of
# them copies of the table's entries, a tenth gzipped) is packed, each known
# image into a TorrentZip archive of its own, starting from a fresh
# hard-linked copy each round. The floor is zlib alone deflating the very
# images those archives hold, at level 9, on one core (bench/deflate_floor):
# on two cores the goal is at most 0.65 times that, wall time, with peak
# memory flat and under 32 MB. Medians of ZIP_RENAME_ROUNDS interleaved
# rounds, with the load average: the machine may be shared.

ZIP_RENAME_COUNT=${ZIP_RENAME_COUNT:-1000}
ZIP_RENAME_ROUNDS=${ZIP_RENAME_ROUNDS:-10}

if wants renamezip; then
  if [ ! -x "$build/deflate_floor" ]; then
    echo "bench: rename zip needs $build/deflate_floor" >&2
  else
    say "rename zip of $ZIP_RENAME_COUNT images on $(nproc) cores against zlib -9 alone on one core"
    "$gen" plain "$work/zt" "$ZIP_RENAME_COUNT"
    "$gen" plain "$work/zt_small" "$((ZIP_RENAME_COUNT / 10))"
    mkdir "$work/zflat" "$work/zflat_small" "$work/zren"
    find "$work/zt" -type f -exec ln -t "$work/zflat" {} +
    find "$work/zt_small" -type f -exec ln -t "$work/zflat_small" {} +
    rm -rf "$work/zt" "$work/zt_small"
    cat > "$work/zfresh.sh" <<EOF2
cd "$work/zren" && find . -mindepth 1 -maxdepth 1 -exec rm -rf {} + && cp -al "$work/zflat/." . && rm -f "$work/prog/Nuvo7800.db" "$work/prog/Nuvo7800.db.zips" && sync
EOF2
    # Probes: peak memory at both sizes, and the images the archives hold,
    # unpacked for the floor to deflate.
    rm -f "$work/prog/Nuvo7800.db"
    cp -al "$work/zflat_small" "$work/zprobe_small"
    rss_zip_small=$(peak_rss "$work/zprobe_small" "$prog" rename zip)
    rm -rf "$work/zprobe_small"
    sh "$work/zfresh.sh"
    rss_zip=$(peak_rss "$work/zren" "$prog" rename zip)
    archives=$(find "$work/zren/7800Ren" "$work/zren/7800Dupes" -type f -name '*.z*' 2>/dev/null | wc -l)
    mkdir "$work/zimages"
    n=0
    find "$work/zren/7800Ren" "$work/zren/7800Dupes" -type f 2>/dev/null | while read -r archive; do
      n=$((n + 1))
      unzip -p "$archive" > "$work/zimages/$n"
    done
    find "$work/zimages" -type f > "$work/zimages.txt"
    echo "packed $archives archives; the floor deflates the $(wc -l < "$work/zimages.txt") images they hold"
    "$build/deflate_floor" "@$work/zimages.txt"
    measured "rename zip $ZIP_RENAME_COUNT vs zlib -9 floor" "0.65" "$work/zren" "$ZIP_RENAME_ROUNDS" \
      "sh $work/zfresh.sh" "$prog rename zip" "$build/deflate_floor @$work/zimages.txt"
    # The memory columns of the summary for this row, with its own budget.
    awk -F'|' -v s="$rss_zip_small" -v f="$rss_zip" -v sn="$((ZIP_RENAME_COUNT / 10))" -v fn="$ZIP_RENAME_COUNT" \
      'BEGIN { OFS = "|" } { if (NR == last) { $7 = s; $8 = f; $9 = sn; $10 = fn; $11 = 32768 } print }' \
      last="$(wc -l < "$results")" "$results" > "$results.new" && mv "$results.new" "$results"
    echo "rename zip peak RSS: $((rss_zip_small / 1024)) MB at $((ZIP_RENAME_COUNT / 10)) images, $((rss_zip / 1024)) MB at $ZIP_RENAME_COUNT (goal: under 32 MB, flat)"
    rm -rf "$work/zren" "$work/zflat" "$work/zflat_small" "$work/zimages" "$work/zimages.txt"
  fi
fi
