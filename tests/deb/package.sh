#!/bin/sh
# package.sh DEB VERSION SOURCE: the Debian package holds the program, its manual pages (English, and
# Simplified Chinese for `man -L zh_CN`), README, the user guide, copyright and sample register where
# Debian keeps them, it recommends the libraries that the program loads for workbooks, its program runs
# from a scratch root, man reads the Chinese page without a warning, and lintian finds no error in it.
set -eu
deb=$1 version=$2 source=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$deb" "$scratch/root"
for file in usr/bin/qingtong usr/share/man/man1/qingtong.1.gz usr/share/man/zh_CN/man1/qingtong.1.gz \
  usr/share/doc/qingtong/copyright usr/share/doc/qingtong/README.md usr/share/doc/qingtong/guide.zh_CN.md \
  usr/share/doc/qingtong/examples/xsxxk.txt; do
  [ -f "$scratch/root/$file" ] || { echo "missing: /$file"; exit 1; }
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for library in libxlsxwriter4 libminizip1 libexpat1; do
  echo "$recommends" | grep -qw "$library" || { echo "Recommends lacks $library: $recommends"; exit 1; }
done
zcat "$scratch/root/usr/share/man/man1/qingtong.1.gz" | grep -q '^\.TH'
# Every file that the manual pages and the guide copy from an installed path is where the package puts it.
for text in docs/qingtong.1 docs/qingtong.zh_CN.1 docs/guide.zh_CN.md; do
  copied=$(sed -n 's/^ *cp \(\/[^ ]*\) .*/\1/p' "$source/$text")
  [ -n "$copied" ] || { echo "$text: copies no file of the package"; exit 1; }
  for file in $copied; do
    [ -f "$scratch/root$file" ] || { echo "$text copies $file, which the package does not have"; exit 1; }
  done
done
zcat "$scratch/root/usr/share/man/zh_CN/man1/qingtong.1.gz" | cmp - "$source/docs/qingtong.zh_CN.1"
cmp "$scratch/root/usr/share/doc/qingtong/guide.zh_CN.md" "$source/docs/guide.zh_CN.md"
# As `man -L zh_CN qingtong` finds and reads it, at the width of a common terminal.
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANPATH="$scratch/root/usr/share/man" MANWIDTH=80 man --warnings -L zh_CN qingtong 2>&1 \
    >"$scratch/page")
  [ -z "$warnings" ] || { echo "man warns: $warnings"; exit 1; }
  grep -q '名称' "$scratch/page" || { echo "man -L zh_CN does not find the Chinese page"; exit 1; }
fi
"$scratch/root/usr/bin/qingtong" --version | grep -qx "qingtong $version"
mkdir "$scratch/run"
cp "$scratch/root/usr/share/doc/qingtong/examples/xsxxk.txt" "$scratch/run/"
(cd "$scratch/run" && printf '6\n0\n' | LC_ALL=C "$scratch/root/usr/bin/qingtong" >listing)
grep -q 'linxy@example.com' "$scratch/run/listing"
cmp "$scratch/run/xsxxk.txt" "$scratch/root/usr/share/doc/qingtong/examples/xsxxk.txt"
# Errors only: warnings (such as a missing hardening flag of the static C++ run-time) do not fail it.
lintian --fail-on error "$deb"
