#!/bin/sh
# Writes the 7z fuzz target's seeds into FOLDER: small archives made by the
# outside 7z writers (7zz, 7za, bsdtar), so they are made here rather than by
# fuzz_seeds and are not kept in git. A writer that is not installed is
# passed over with a line saying so.
#   fuzz/sevenzip_seeds.sh FOLDER
set -eu
out=$(mkdir -p "$1" && cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data/sub"
cd "$work/data"
# An image-like member, a text, an empty file and one in a sub-folder.
head -c 600 /dev/zero | tr '\0' 'A' > game.a78
awk 'BEGIN { for (i = 0; i < 400; i++) printf "%c", (i * 7919 + 13) % 251 }' >> game.a78
printf 'a few words\nand a few more\n' > notes.txt
: > empty.a78
awk 'BEGIN { for (i = 0; i < 200; i++) printf "%c", (i * 31 + 7) % 256 }' > sub/inner.a78
seven() {
  tool=$1 name=$2
  shift 2
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "sevenzip_seeds: $tool is not installed; no $name" >&2
    return 0
  fi
  rm -f "$work/out.7z"
  "$tool" a -bso0 -bsp0 "$@" "$work/out.7z" * >/dev/null && cp "$work/out.7z" "$out/$name"
}
seven 7zz lzma2-solid.7z -m0=LZMA2
seven 7zz lzma-plain-header.7z -m0=LZMA -ms=off -mhc=off
seven 7zz ppmd.7z -m0=PPMd -mhc=off
seven 7zz bzip2.7z -m0=BZip2
seven 7zz deflate.7z -m0=Deflate -ms=off
seven 7zz copy-plain-header.7z -m0=Copy -mhc=off
seven 7zz bcj2.7z -mf=BCJ2
seven 7zz bcj2-two-coders.7z -m0=BCJ2 -m1=LZMA
seven 7zz delta.7z -m0=Delta:4 -m1=LZMA2 -mhc=off
seven 7zz arm.7z -m0=ARM -m1=LZMA
seven 7zz encrypted.7z -psecret
seven 7zz encrypted-headers.7z -psecret -mhe=on
seven 7za p7zip-lzma2.7z -m0=LZMA2
if command -v bsdtar >/dev/null 2>&1; then
  for c in lzma1 lzma2 ppmd bzip2 deflate store; do
    bsdtar --format 7zip --options "7zip:compression=$c" -cf "$out/bsdtar-$c.7z" *
  done
else
  echo "sevenzip_seeds: bsdtar is not installed; no bsdtar archives" >&2
fi
