#!/bin/sh
# `wine_prefix.sh start PREFIX` makes a fresh Wine prefix for one run of the tests and starts its server,
# kept running so that each start of the program is quick and no helper of Wine outlives a run holding its
# pipes; `wine_prefix.sh stop PREFIX` stops that server and removes the prefix.
set -eu
export WINEPREFIX="$2" WINEDEBUG=-all
case "$1" in
  start)
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    /usr/lib/wine/wineserver -p >/dev/null 2>&1 </dev/null
    # Without the 32-bit Wine, wineboot fails on its 32-bit part; the 64-bit prefix is there all the same.
    /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 </dev/null || true
    test -d "$WINEPREFIX/drive_c/windows/system32"
    # R: is a CD drive, which a test points at a read-only folder of its own; the server takes the kind of
    # each drive that it finds when it starts.
    mkdir -p "$WINEPREFIX/cd"
    ln -sfn "$WINEPREFIX/cd" "$WINEPREFIX/dosdevices/r:"
    /usr/lib/wine/wine64 reg add 'HKLM\Software\Wine\Drives' /v r: /d cdrom /f >/dev/null 2>&1 </dev/null
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    /usr/lib/wine/wineserver -w 2>/dev/null || true
    /usr/lib/wine/wineserver -p >/dev/null 2>&1 </dev/null
    # Wine's services start with the first program after the server, which then lives on: here, not in a
    # test whose pipes they would hold.
    /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 </dev/null
    ;;
  stop)
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    /usr/lib/wine/wineserver -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    ;;
esac
