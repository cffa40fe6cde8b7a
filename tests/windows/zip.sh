#!/bin/sh
# zip.sh ARCHIVE SAMPLE VERSION GUIDE: the Windows release archive holds one folder with the program, which
# runs (under Wine, WINEPREFIX set), the sample register with CR LF line ends and, as README.txt, the user
# guide GUIDE in UTF-8 with a byte-order mark and CR LF line ends, as Notepad shows it right.
set -eu
archive=$1 sample=$2 version=$3 guide=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
cmake -E tar xf "$archive"
folder=qingtong-$version-windows-x86_64
[ "$(find . -type f | sort | tr '\n' ' ')" = "./$folder/README.txt ./$folder/qingtong.exe ./$folder/xsxxk.txt " ] ||
  { echo "unexpected content:"; find . -type f; exit 1; }
cr=$(printf '\r')
sed "s/\$/$cr/" "$sample" | cmp - "$folder/xsxxk.txt"
[ "$(head -c 3 "$folder/README.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] || { echo "README.txt: no BOM"; exit 1; }
[ "$(grep -c "$cr\$" "$folder/README.txt")" -eq "$(wc -l <"$folder/README.txt")" ] ||
  { echo "README.txt: a line ends in LF alone"; exit 1; }
{ printf '\357\273\277'; sed "s/\$/$cr/" "$guide"; } | cmp - "$folder/README.txt" ||
  { echo "README.txt: not the user guide"; exit 1; }
cd "$folder"
WINEDEBUG=-all /usr/lib/wine/wine64 ./qingtong.exe --version </dev/null | grep -qx "qingtong $version$cr"
