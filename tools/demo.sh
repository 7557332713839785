#!/bin/sh
# make run: builds a small demo collection (three images steered to
# public-domain entries of the table, one unknown image, one damaged file
# and a text file), runs "nuvo7800 list" in it and shows the Have and Miss
# lists it wrote. Everything lives in BUILD/demo and is made anew each time,
# the database included.
set -eu
exe=$1
build=$(dirname "$exe")
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo/program" "$demo/collection"
cp "$exe" "$demo/program/"
# A NuvoInfo.cfg beside the copy makes it a portable copy: its database stays
# in the demo folder instead of the user's own.
printf '# Demo settings: the defaults.\n[A7800]\n' >"$demo/program/NuvoInfo.cfg"
"$build/make_collection" demo "$demo/collection"
cd "$demo/collection"
echo "== nuvo7800 list   (in $demo/collection)"
../program/nuvo7800 list </dev/null
echo
echo "== 7800Have.txt"
cat 7800Have.txt
echo
echo "== 7800Miss.txt (first lines of $(wc -l <7800Miss.txt))"
head -n 8 7800Miss.txt
echo
echo "Try also:  cd $demo/collection && ../program/nuvo7800 rename"
echo "(The list above recorded the three images as owned, so the rename names"
echo "each of them a duplicate, previous + this session, while it renames them.)"
