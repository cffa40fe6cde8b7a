#!/bin/sh
# setup_check.sh SOURCE: on a machine that has none of the tools, scripts/setup.sh --check names each
# package that the tests need once, in the one command it prints.
set -eu
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ln -s "$(command -v bash)" "$scratch/bash"
ln -s "$(command -v id)" "$scratch/id"
for mode in test windows deb; do
  line=$(PATH=$scratch "$scratch/bash" "$source/scripts/setup.sh" "$mode" --check 2>&1 || true)
  packages=$(printf '%s\n' "$line" | sed -n 's/^Missing: \([^.]*\)\..*/\1/p' | tr ' ' '\n')
  [ -n "$packages" ] || { echo "$mode: no missing package named: $line"; exit 1; }
  twice=$(printf '%s\n' "$packages" | sort | uniq -d)
  [ -z "$twice" ] || { echo "$mode: named more than once: $twice"; exit 1; }
done
