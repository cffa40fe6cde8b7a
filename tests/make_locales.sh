#!/bin/sh
# `make_locales.sh DIR` compiles the GBK and GB18030 locales that the terminal tests run in
# (DIR/zh_CN.GBK, DIR/zh_CN.GB18030) from the locales package's sources, once for a run of the tests: none
# is installed on these machines, and each takes seconds. Its warnings leave usable locales, so the files
# decide.
set -eu
rm -rf "$1"
mkdir -p "$1"
for charmap in GBK GB18030; do
  localedef -i zh_CN -f "$charmap" "$1/zh_CN.$charmap" >/dev/null 2>&1 &
done
wait || true
for charmap in GBK GB18030; do
  test -r "$1/zh_CN.$charmap/LC_CTYPE"
done
