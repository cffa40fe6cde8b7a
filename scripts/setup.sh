#!/usr/bin/env bash
# Installs what building (`setup.sh build`), testing (`setup.sh test`) or the benchmark (`setup.sh bench`)
# needs on a Debian machine, with apt-get when run as root; otherwise prints the one command that installs it.
set -euo pipefail
need=()
have() { command -v "$1" >/dev/null 2>&1; }
have cmake || need+=(cmake)
have g++ || need+=(g++)
have make || need+=(make)
if [ "${1:-build}" = test ]; then
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  { have localedef && [ -f /usr/share/i18n/locales/zh_CN ] && [ -f /usr/share/i18n/charmaps/GBK.gz ]; } ||
    need+=(locales)
  have clang++ || need+=(clang)
  compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null ||
    need+=(libclang-rt-dev)
fi
if [ "${1:-build}" = bench ]; then
  have strace || need+=(strace)
fi
[ ${#need[@]} -eq 0 ] && exit 0
command="apt-get install -y --no-install-recommends ${need[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing: ${need[*]}. Install them with: sudo apt-get update && sudo $command" >&2
  exit 1
fi
echo "Installing ${need[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
$command
