#!/bin/sh
# package.sh DEB VERSION: the Debian package holds the program, its manual page, README, copyright and
# sample register where Debian keeps them, its program runs from a scratch root, and lintian finds no
# error in it.
set -eu
deb=$1 version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$deb" "$scratch/root"
for file in usr/bin/qingtong usr/share/man/man1/qingtong.1.gz usr/share/doc/qingtong/copyright \
  usr/share/doc/qingtong/README.md usr/share/doc/qingtong/examples/xsxxk.txt; do
  [ -f "$scratch/root/$file" ] || { echo "missing: /$file"; exit 1; }
done
zcat "$scratch/root/usr/share/man/man1/qingtong.1.gz" | grep -q '^\.TH'
"$scratch/root/usr/bin/qingtong" --version | grep -qx "qingtong $version"
mkdir "$scratch/run"
cp "$scratch/root/usr/share/doc/qingtong/examples/xsxxk.txt" "$scratch/run/"
(cd "$scratch/run" && printf '6\n0\n' | LC_ALL=C "$scratch/root/usr/bin/qingtong" >listing)
grep -q 'linxy@example.com' "$scratch/run/listing"
cmp "$scratch/run/xsxxk.txt" "$scratch/root/usr/share/doc/qingtong/examples/xsxxk.txt"
# Errors only: warnings (such as a missing hardening flag of the static C++ run-time) do not fail it.
lintian --fail-on error "$deb"
