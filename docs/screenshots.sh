#!/usr/bin/env bash
# Makes main-menu.png and listing.png in OUT (default build/screenshots; docs/ holds the README's): runs the built program (default build/qingtong) in a
# detached tmux session, in a fresh directory holding a copy of examples/xsxxk.txt, captures the main menu
# and the listing (choice 6) with their colours, and draws each capture with docs/render_ansi.py.
# Builds nothing; what it needs beyond the program, `scripts/setup.sh docs` installs.
# Usage: docs/screenshots.sh [BINARY [OUT]]
set -euo pipefail
docs=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$docs")
binary=$(realpath "${1:-$root/build/qingtong}")
out=${2:-$root/build/screenshots}
mkdir -p "$out"
[ -x "$binary" ] || { echo "No program at $binary: build it first (make)." >&2; exit 1; }
"$root/scripts/setup.sh" docs --check

# Wide enough that a row of the listing (88 columns, the first) does not wrap, high enough for the whole main menu.
columns=90
rows=26

work=$(mktemp -d)
socket="$work/tmux.socket"
# Killing the server ends the program too; the register copy goes with the directory.
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/register"
cp "$root/examples/xsxxk.txt" "$work/register/"

# A clean environment: a UTF-8 locale, so that the program shows UTF-8, and nothing that turns colours off.
env -i PATH=/usr/bin:/bin HOME="$work" LC_ALL=C.UTF-8 \
  tmux -S "$socket" -f /dev/null start-server \; set -g default-terminal xterm-256color \; \
  new-session -d -x "$columns" -y "$rows" -c "$work/register" "$binary"

# Waits until the screen shows `text`: the program has drawn the whole screen once it waits for a key. The
# guard, a minute, holds on a busy machine.
wait_for() {
  for _ in $(seq 600); do
    tmux -S "$socket" capture-pane -p | grep -qF "$1" && return
    sleep 0.1
  done
  echo "The screen never showed \"$1\"; it shows:" >&2
  tmux -S "$socket" capture-pane -p >&2
  exit 1
}

# Captures the screen with its colours and draws it as OUT/NAME.png.
shoot() {
  tmux -S "$socket" capture-pane -e -p -N >"$work/$1.ansi"
  /usr/bin/python3 "$docs/render_ansi.py" "$work/$1.ansi" "$out/$1.png" "$columns" "$rows"
  echo "Made $out/$1.png" >&2
}

wait_for "请输入您的选择"
shoot main-menu
tmux -S "$socket" send-keys 6 Enter
wait_for "按任意键继续"
shoot listing
