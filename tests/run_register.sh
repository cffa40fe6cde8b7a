#!/bin/sh
# run_register.sh SOURCE PROGRAM FOLDER: the start of `make run` makes its register folder FOLDER with the
# sample register on the first run and keeps it on the next, and writes nothing into the source tree.
set -eu
source=$1 program=$2 folder=$3
rm -rf "$folder"
marker=$(mktemp)
trap 'rm -rf "$marker" "$folder" "$folder.first" "$folder.second"' EXIT
printf '2\n1\n2019040 王五 男 20 2002.4.4 深圳 13600000000 ww@a.cn\n2\n0\n' |
  LC_ALL=C "$source/scripts/run.sh" "$program" "$folder" >"$folder.first"
grep -q 'linxy@example.com' "$folder.first" || { echo "the first run has not the sample's students"; exit 1; }
printf '6\n0\n' | LC_ALL=C "$source/scripts/run.sh" "$program" "$folder" >"$folder.second"
grep -q 'ww@a.cn' "$folder.second" || { echo "the second run has lost the added student"; exit 1; }
[ "$(ls "$folder")" = "$(printf 'newstudk.txt\nxsxxk.txt')" ] || { echo "in $folder:"; ls -a "$folder"; exit 1; }
# Nothing new or changed in the tree, but in the build folders.
changed=$(find "$source" \( -name '.git' -o -path "$source/build*" \) -prune -o -newer "$marker" -print)
[ -z "$changed" ] || { echo "written into the source tree: $changed"; exit 1; }
