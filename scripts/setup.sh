#!/usr/bin/env bash
# Installs what building (`setup.sh build`), cross-compiling for Windows (`setup.sh windows`), the Debian
# package (`setup.sh deb`), testing (`setup.sh test`, which needs all of these and Wine; `setup.sh check`,
# the Linux tests alone), linting
# (`setup.sh lint`), the benchmark (`setup.sh bench`) or making the README's screenshots (`setup.sh docs`) needs on a Debian
# machine, with apt-get when run as root; otherwise, or with --check, prints the one command that installs it.
set -euo pipefail
mode=${1:-build}
need=()
have() { command -v "$1" >/dev/null 2>&1; }
if [ "$mode" = docs ]; then
  have tmux || need+=(tmux)
  /usr/bin/python3 -c 'import PIL' 2>/dev/null || need+=(python3-pil)
  [ -f /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc ] || need+=(fonts-wqy-zenhei)
else
  have cmake || need+=(cmake)
  have g++ || need+=(g++)
  have make || need+=(make)
fi
if [ "$mode" = windows ] || [ "$mode" = test ] || [ "$mode" = lint ]; then
  have x86_64-w64-mingw32-g++-posix || need+=(g++-mingw-w64-x86-64-posix)
fi
if [ "$mode" = deb ] || [ "$mode" = test ]; then
  have dpkg-shlibdeps || need+=(dpkg-dev)
fi
if [ "$mode" = test ]; then
  [ -x /usr/lib/wine/wine64 ] || need+=(wine64)
  have lintian || need+=(lintian)
fi
if [ "$mode" = test ] || [ "$mode" = check ]; then
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  { have localedef && [ -f /usr/share/i18n/locales/zh_CN ] && [ -f /usr/share/i18n/charmaps/GBK.gz ]; } ||
    need+=(locales)
  have python3 || need+=(python3)  # the codec's test takes its reference from Python's codecs
  have groff || need+=(groff-base)
fi
if [ "$mode" = test ]; then
  have clang++ || need+=(clang)
  compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null ||
    need+=(libclang-rt-dev)
fi
if [ "$mode" = lint ]; then
  have clang-tidy || need+=(clang-tidy)
fi
if [ "$mode" = bench ]; then
  have strace || need+=(strace)
fi
[ ${#need[@]} -eq 0 ] && exit 0
command="apt-get install -y --no-install-recommends ${need[*]}"
if [ "$(id -u)" -ne 0 ] || [ "${2:-}" = --check ]; then
  echo "Missing: ${need[*]}. Install them with: sudo apt-get update && sudo $command" >&2
  exit 1
fi
echo "Installing ${need[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
$command
