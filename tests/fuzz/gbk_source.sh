#!/bin/sh
# Writes a GBK copy of a UTF-8 source file ($1 to $2): clang keeps the bytes of its literals as they are,
# which gives them the bytes that g++ -fexec-charset=GBK gives the original. A character whose second
# byte is a backslash is refused, since clang would read it as the start of an escape.
set -eu
mkdir -p "$(dirname "$2")"
iconv -f UTF-8 -t GBK "$1" >"$2.part"
found=0
LC_ALL=C grep -nP '^(?:[\x00-\x80\xff]|[\x81-\xfe][^\x5c])*[\x81-\xfe]\x5c' "$2.part" >&2 || found=$?
if [ "$found" -ne 1 ]; then
  [ "$found" -eq 0 ] && echo "$1: a character on the line above has a backslash for its second byte in GBK" >&2
  rm -f "$2.part"
  exit 1
fi
mv "$2.part" "$2"
