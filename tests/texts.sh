#!/bin/sh
# texts.sh PROGRAM SOURCE: the texts that explain the program (the user guide in Simplified Chinese, the
# manual pages, the README) are UTF-8 with LF line ends and no byte-order mark, and each names every
# command and option that the program's --help lists, so that an option added later is caught, and every
# column name of a head row that --help lists; the README's set-up starts from a machine without make, and
# the guide makes each folder that it changes to.
set -eu
program=$1 source=$2
texts="docs/guide.zh_CN.md docs/qingtong.zh_CN.1 docs/qingtong.1 README.md"
failed=0
fail() { echo "$1"; failed=1; }
# The options as --help lists them, each with the word that names its format (--export csv), if any.
options=$(LC_ALL=C "$program" --help | sed -nE 's/^ +(--[a-z-]+)( [a-z]+)?( .*)?$/\1\2/p')
[ "$(echo "$options" | wc -l)" -ge 6 ] || fail "--help lists too few options: $options"
# The column names of a head row as --help lists them, one a line ("学号：学号、编号、…").
names=$(LC_ALL=C "$program" --help | LC_ALL=C.UTF-8 sed -n '/列名：$/,/^ *--encoding/p' |
  LC_ALL=C.UTF-8 sed -e '1d;$d' -e 's/[^ 、：]*：/、/g' | LC_ALL=C.UTF-8 sed 's/、/\n/g' |
  sed -e 's/^ *//' -e 's/ *$//' | grep -v '^$')
[ "$(echo "$names" | wc -l)" -ge 40 ] || fail "--help lists too few column names: $names"
cr=$(printf '\r')
for text in $texts; do
  file=$source/$text
  iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1 || fail "$text: not UTF-8"
  ! grep -q "$cr" "$file" || fail "$text: a line ends in CR LF"
  [ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" != efbbbf ] || fail "$text: starts with a byte-order mark"
  # A manual page writes a hyphen as \- and fonts as \fB ... \fR.
  plain=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$file")
  missing=$(echo "$options" | while IFS= read -r option; do
    printf '%s\n' "$plain" | grep -qF -e "$option" || printf '%s, ' "$option"
  done)
  [ -z "$missing" ] || fail "$text: does not name ${missing%, }"
  missing=$(echo "$names" | while IFS= read -r name; do
    printf '%s\n' "$plain" | grep -qF -e "$name" || printf '%s, ' "$name"
  done)
  [ -z "$missing" ] || fail "$text: does not list the column names ${missing%, }"
done
# A fresh minimal Debian has no make: the README's set-up begins with the one line that installs it.
first=$(sed -n '/^## Set-up$/,/^## [^S]/{/^```sh$/{n;p;q;}}' "$source/README.md")
[ "$first" = "apt-get install -y make" ] || fail "README.md: the set-up begins with $first, not apt-get install -y make"
# Each folder that the guide's examples change to is made first, in the same example (md, mkdir -p).
unmade=$(awk '
  /^    / { line = substr($0, 5)
            if (line ~ /^(md|mkdir -p) /) { sub(/^(md|mkdir -p) /, "", line); made[line] = 1; next }
            if (line ~ /^cd /) { sub(/^cd (\/d )?/, "", line); if (!(line in made)) print line }
            next }
  { delete made }' "$source/docs/guide.zh_CN.md")
[ -z "$unmade" ] || fail "docs/guide.zh_CN.md: changes to folders it never makes: $unmade"
exit $failed
