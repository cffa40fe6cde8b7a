#!/bin/sh
# run.sh PROGRAM FOLDER: starts PROGRAM in its register folder FOLDER, made on the first run with a copy of
# the sample register, so that trying the program (`make run`) writes nothing into the source tree.
# Removing FOLDER starts afresh.
set -eu
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
folder=$2
if [ ! -d "$folder" ]; then
  mkdir -p "$folder"
  cp "$(dirname "$0")/../examples/xsxxk.txt" "$folder/xsxxk.txt"
fi
cd "$folder"
exec "$program"
