#!/bin/sh
# imports.sh PROGRAM.exe: fails unless every DLL that the program imports is one that Windows ships.
set -eu
dlls=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "$dlls"
[ -n "$dlls" ] || { echo "no imports found in $1" >&2; exit 1; }
if echo "$dlls" | grep -vixE 'advapi32\.dll|bcrypt\.dll|kernel32\.dll|msvcrt\.dll|shell32\.dll|user32\.dll'; then
  echo "imports a DLL that Windows does not ship (above)" >&2
  exit 1
fi
