#!/usr/bin/env bash
# Installs what building (`setup.sh build`), cross-compiling for Windows (`setup.sh windows`, which also
# cross-compiles libxlsxwriter, its minizip's unzip and expat from Debian's source packages into
# build-windows/libxlsxwriter and build-windows/expat), the Debian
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
  [ -f /usr/include/xlsxwriter.h ] || need+=(libxlsxwriter-dev)
  [ -f /usr/include/minizip/unzip.h ] || need+=(libminizip-dev)
  [ -f /usr/include/expat.h ] || need+=(libexpat1-dev)
fi
if [ "$mode" = windows ] || [ "$mode" = test ] || [ "$mode" = lint ]; then
  have x86_64-w64-mingw32-g++-posix || need+=(g++-mingw-w64-x86-64-posix)
  [ -f /usr/x86_64-w64-mingw32/lib/libz.a ] || need+=(libz-mingw-w64-dev)
fi
# dpkg-source unpacks libxlsxwriter's source for Windows, dpkg-shlibdeps finds the package's dependencies.
case $mode in windows | test | lint | deb) { have dpkg-source && have dpkg-shlibdeps; } || need+=(dpkg-dev) ;; esac
if [ "$mode" = test ]; then
  [ -x /usr/lib/wine/wine64 ] || need+=(wine64)
  have lintian || need+=(lintian)
  have stress-ng || need+=(stress-ng)  # the busy machine on which the tests must hold (see the README)
fi
if [ "$mode" = test ] || [ "$mode" = check ]; then
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  { have localedef && [ -f /usr/share/i18n/locales/zh_CN ] && [ -f /usr/share/i18n/charmaps/GBK.gz ]; } ||
    need+=(locales)
  have python3 || need+=(python3)  # the codec's test takes its reference from Python's codecs
  have groff || need+=(groff-base)
  have ssconvert || need+=(gnumeric)  # a spreadsheet program that reads the export
  # The media a register is kept on, as FUSE stand-ins (tests/support/media.h), and a second hand woken by
  # the program's reads.
  have fusefat || need+=(fusefat)
  have mkfs.vfat || [ -x /usr/sbin/mkfs.vfat ] || need+=(dosfstools)
  [ -x /usr/sbin/mount.exfat-fuse ] || need+=(exfat-fuse)
  [ -x /usr/sbin/mkfs.exfat ] || need+=(exfatprogs)
  { have ntfs-3g && { have mkntfs || [ -x /usr/sbin/mkntfs ]; }; } || need+=(ntfs-3g)
  have sshfs || need+=(sshfs)
  [ -x /usr/sbin/sshd ] || need+=(openssh-server)
  have inotifywait || need+=(inotify-tools)
  # A second user of a shared folder, made by the tests that need one (a read-only medium is a read-only
  # bind mount, which needs nothing more).
  [ -x /usr/sbin/useradd ] || need+=(passwd)
  have tmux || need+=(tmux)  # a terminal of its own, to hold what the program stores against what it showed
  /usr/bin/python3 -c 'import openpyxl' 2>/dev/null || need+=(python3-openpyxl)
  have soffice || need+=(libreoffice-calc-nogui)  # converts an .ods into the workbook that it imports
  have strace || need+=(strace)  # sends a signal at the very call of an import's save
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
if [ ${#need[@]} -gt 0 ]; then
  command="apt-get install -y --no-install-recommends ${need[*]}"
  if [ "$(id -u)" -ne 0 ] || [ "${2:-}" = --check ]; then
    echo "Missing: ${need[*]}. Install them with: sudo apt-get update && sudo $command" >&2
    exit 1
  fi
  echo "Installing ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  $command
fi

# The source entry for the mirror that this machine already uses, in the apt folder $1 of the build's own
# (the system's apt configuration is left as it is), made unless it is there; `options` then holds the
# options that make apt-get use it.
apt_sources() {
  local apt=$1 mirror keyring=/usr/share/keyrings/debian-archive-keyring.gpg signed=""
  options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=)
  [ -f "$apt/sources.list" ] && return 0
  mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(CODENAME)' 'Identifier: Packages' \
    'Label: Debian' | awk '$2 == $3 { print $1, $2; exit }')
  [ -n "$mirror" ] || { echo "setup.sh: no Debian mirror among apt's sources" >&2; return 1; }
  mkdir -p "$apt/lists/partial" "$apt/sources.list.d"
  [ -f "$keyring" ] && signed="[signed-by=$keyring] "
  echo "deb-src $signed$mirror main" >"$apt/sources.list"
}
# libxlsxwriter for the Windows program: Debian's own source package, fetched through the build's own
# source entry (apt_sources), and cross-compiled as a static library with its bundled minizip and the
# static zlib of libz-mingw-w64-dev, so that the program still imports only system DLLs.
windows_xlsxwriter() {
  local root apt prefix log options
  root=$(cd "$(dirname "$0")/.." && pwd)
  apt=$root/build-windows/apt prefix=$root/build-windows/libxlsxwriter
  [ -f "$prefix/lib/libunzip.a" ] && return 0  # made last
  rm -rf "$apt" && apt_sources "$apt" && mkdir -p "$apt/source" || return 1
  log=$apt/log
  echo "Cross-compiling libxlsxwriter from Debian's source package into $prefix" >&2
  { apt-get "${options[@]}" update &&
    (cd "$apt/source" && apt-get "${options[@]}" source --download-only libxlsxwriter) &&
    dpkg-source -x "$apt/source"/libxlsxwriter_*.dsc "$apt/source/libxlsxwriter" &&
    cmake -S "$apt/source/libxlsxwriter" -B "$apt/build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DBUILD_SHARED_LIBS=OFF \
      -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
      -DCMAKE_INSTALL_PREFIX="$prefix" &&
    cmake --build "$apt/build" -j "$(nproc)" && cmake --install "$apt/build" &&
    windows_unzip "$apt/source/libxlsxwriter/third_party/minizip" "$prefix"; } >"$log" 2>&1 ||
    { cat "$log" >&2; echo "setup.sh: libxlsxwriter could not be built for Windows (above)" >&2; return 1; }
}
# The workbook import's unzip, from the same minizip that libxlsxwriter bundles: its zip code and ioapi
# are in libxlsxwriter.a, so unzip.c alone goes into a library of its own (a whole second minizip would
# define ioapi's functions twice, the copy taken depending on the order of linking).
windows_unzip() {
  local minizip=$1 prefix=$2
  mkdir -p "$prefix/include/minizip" "$prefix/lib/unzip" &&
    cp "$minizip/unzip.h" "$minizip/ioapi.h" "$minizip/crypt.h" "$prefix/include/minizip/" &&
    x86_64-w64-mingw32-gcc-posix -O2 -DNOCRYPT -I/usr/x86_64-w64-mingw32/include -c "$minizip/unzip.c" \
      -o "$prefix/lib/unzip/unzip.o" &&
    x86_64-w64-mingw32-ar rcs "$prefix/lib/libunzip.a" "$prefix/lib/unzip/unzip.o"
}
# expat for the workbook import: Debian's source package, its patches applied, built with CMake as a
# static library. The generated expat_config.h defines XML_DTD without a value, and Debian's security
# patches test it with #if: it is given the value 1.
windows_expat() {
  local root apt prefix log options
  root=$(cd "$(dirname "$0")/.." && pwd)
  apt=$root/build-windows/apt prefix=$root/build-windows/expat
  [ -f "$prefix/lib/libexpat.a" ] && return 0
  apt_sources "$apt" || return 1
  log=$apt/expat-log
  echo "Cross-compiling expat from Debian's source package into $prefix" >&2
  { rm -rf "$apt/expat" && mkdir -p "$apt/expat" && apt-get "${options[@]}" update &&
    (cd "$apt/expat" && apt-get "${options[@]}" source --download-only expat) &&
    dpkg-source -x "$apt/expat"/expat_*.dsc "$apt/expat/source" &&
    cmake -S "$apt/expat/source/expat" -B "$apt/expat/build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DEXPAT_SHARED_LIBS=OFF \
      -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
      -DEXPAT_BUILD_PKGCONFIG=OFF -DCMAKE_INSTALL_PREFIX="$prefix" &&
    sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$apt/expat/build/expat_config.h" &&
    grep -qx '#define XML_DTD 1' "$apt/expat/build/expat_config.h" &&
    cmake --build "$apt/expat/build" -j "$(nproc)" && cmake --install "$apt/expat/build"; } >"$log" 2>&1 ||
    { cat "$log" >&2; echo "setup.sh: expat could not be built for Windows (above)" >&2; return 1; }
}
if { [ "$mode" = windows ] || [ "$mode" = test ] || [ "$mode" = lint ]; } && [ "${2:-}" != --check ]; then
  windows_xlsxwriter
  windows_expat
fi
