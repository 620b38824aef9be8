#!/usr/bin/env bash
# Printer output of the real program (tmux): blank flash tickets from the
# card menu reach a file and a print command named by PIVEX_PRINTER, and a
# missing printer is waited for until ESC, class by class, without ending
# the program.
#   usage: printing_printer.sh <pivex> <source-dir>
set -u
pivex=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

. "$(dirname "$0")/lib/preamble.sh" print

sjis() { iconv -f UTF-8 -t SHIFT_JIS | sed 's/$/\r/'; }
sjis > "$work/CLASS.IN" <<'LINES'
&BASE_TIME=9
@M21,*,1,2:00
@W21,*,1,2:00
LINES
sjis > "$work/ENTRY.IN" <<'LINES'
101,山田 太郎,やまだ たろう,M21,10:00,25,東京ＯＬＣ,東京
102,鈴木一郎,すずき いちろう,M21,10:01,30,,大阪
201,佐藤花子,さとう はなこ,W21,10:02,22,京都ＯＬ,京都
LINES

start() {  # start <name> <PIVEX_PRINTER value>
  mkdir -p "$work/$1"
  cp "$work"/*.IN "$work/$1/"
  tm new-session -d -s "$1" -x 80 -y 25 \
    "cd '$work/$1' && env LANG=C.UTF-8 LC_ALL=C.UTF-8 PIVEX_PRINTER='$2' '$pivex'; echo \$? > status; sleep 60"
}
screen() { tm capture-pane -t "$1" -p; }
wait_for() {  # wait_for <session> <text>
  for _ in $(seq 1 50); do
    screen "$1" | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  return 1
}
keys() {  # keys <session> <key>...: one key at a time, as an operator types
  local s=$1
  shift
  for k in "$@"; do
    tm send-keys -t "$s" "$k"
    sleep 0.15
  done
}
# From the main menu to the blank tickets of every class, confirmed.
print_blank_tickets() {
  wait_for "$1" "データ入力" || { fail "$1: no main menu"; screen "$1"; return 1; }
  keys "$1" Down Down Down Down Down Enter
  wait_for "$1" "速報用紙出力" || { fail "$1: no card menu"; screen "$1"; return 1; }
  keys "$1" Up Up Enter
  wait_for "$1" "出力クラス" || { fail "$1: no class prompt"; screen "$1"; return 1; }
  keys "$1" Enter
  wait_for "$1" "よろしいですか" || { fail "$1: no confirmation"; screen "$1"; return 1; }
  keys "$1" Enter
}
quit_from_card_menu() {  # the highlight is on 速報用紙出力, then on Ｃ．Ｃ．等印刷
  keys "$1" Down Enter y Enter
  wait_for "$1" "データ入力" || fail "$1: no way back to the main menu"
  keys "$1" Down Down Down Enter y Enter
  for _ in $(seq 1 50); do [ -s "$work/$1/status" ] && return 0; sleep 0.1; done
  fail "$1: the program did not end"
}
# The ticket set-up, then one ticket per entry, each ending in its separator.
check_tickets() {  # check_tickets <what> <file>
  local setup
  setup=$(head -c 16 "$2" | od -An -tx1 | tr -d ' \n')
  [ "$setup" = 1b401b501c5301011b20001b44324a00 ] || fail "$1: does not start with the ticket set-up: $setup"
  local n
  n=$(grep -c -- '----'$'\t\t''----' "$2")
  [ "$n" = 3 ] || fail "$1: $n ticket separators instead of 3"
  grep -qF "$(printf 'M21   \x1c\x26\x1c\x57\x31\x1c\x4a')" "$2" || fail "$1: no M21 ticket head"
}
wait_size() {  # a print command finishes on its own time
  for _ in $(seq 1 50); do [ -s "$1" ] && [ "$(grep -c -- '----' "$1")" -ge 3 ] && return 0; sleep 0.1; done
  return 1
}

# ---- A file -------------------------------------------------------------------
start file "$work/file/tickets.prn"
if print_blank_tickets file; then
  wait_for file "ＣＣ等印字出力" || fail "file: the card menu did not come back"
  [ -f "$work/file/tickets.prn" ] && check_tickets "file" "$work/file/tickets.prn" || fail "file: nothing printed"
  quit_from_card_menu file
fi

# ---- A print command --------------------------------------------------------------
start pipe "|cat >> '$work/pipe/queue.prn'"
if print_blank_tickets pipe; then
  wait_for pipe "ＣＣ等印字出力" || fail "pipe: the card menu did not come back"
  if wait_size "$work/pipe/queue.prn"; then
    check_tickets "pipe" "$work/pipe/queue.prn"
    cmp -s "$work/pipe/queue.prn" "$work/file/tickets.prn" || fail "pipe: bytes differ from the file's"
  else
    fail "pipe: the command did not receive the tickets"
  fi
  quit_from_card_menu pipe
fi

# ---- No printer: every wait ends with ESC ------------------------------------------
start none "/dev/pivex-no-such-printer"
if print_blank_tickets none; then
  # The set-up, then the first ticket of each of the two classes: each waits
  # (the printing notice stays) until its own ESC.
  # The message line says why nothing is printed.
  for n in 1 2 3; do
    wait_for none "プリンタが印字可能でありません　ESCで中止" || fail "none: no printer message before ESC $n"
    screen none | grep -qF "印刷を行ないます" || fail "none: not waiting for the printer before ESC $n"
    keys none Escape
  done
  wait_for none "ＣＣ等印字出力" || fail "none: the card menu did not come back after ESC"
  [ -e /dev/pivex-no-such-printer ] && fail "none: the missing device was created"
  quit_from_card_menu none
  [ "$(cat "$work/none/status" 2>/dev/null)" = 0 ] || fail "none: exit status '$(cat "$work/none/status" 2>/dev/null)'"
fi

# ---- No printer at all at start-up: flash tickets start off -----------------------
if [ -e /dev/usb/lp0 ] || [ -e /dev/lp0 ]; then
  echo "SKIP: no-printer start: this machine has /dev/usb/lp0 or /dev/lp0"
else
  mkdir -p "$work/unset"
  cp "$work"/*.IN "$work/unset/"
  tm new-session -d -s unset -x 80 -y 25 \
    "cd '$work/unset' && env -u PIVEX_PRINTER LANG=C.UTF-8 LC_ALL=C.UTF-8 '$pivex'; echo \$? > status; sleep 60"
  if wait_for unset "データ入力"; then
    keys unset Enter
    wait_for unset "プリンタがありません(/dev/usb/lp0・/dev/lp0)　速報はP-offで始めます" ||
      fail "unset: the reason for P-off was not said"
    screen unset | sed -n 24p | grep -q '^P-off' || fail "unset: P-off not shown"
    # A result goes through without any wait: the next runner's screen comes.
    keys unset 1 0 1 0 Enter
    wait_for unset "山田 太郎" || fail "unset: runner 101 not shown"
    keys unset 1 0 : 3 0 : 0 0 Enter
    wait_for unset "確認" || fail "unset: no confirmation"
    keys unset Enter
    wait_for unset "No.101" || fail "unset: the result did not go through"
    screen unset | sed -n 24p | grep -q '^P-off' || fail "unset: the next runner is not P-off"
    screen unset | grep -qF "プリンタがありません" && fail "unset: the reason was said twice"
    keys unset Escape y Enter
    wait_for unset "データ入力" || fail "unset: no way back to the main menu"
    keys unset Up Enter y Enter
    for _ in $(seq 1 50); do [ -s "$work/unset/status" ] && break; sleep 0.1; done
    [ "$(cat "$work/unset/status" 2>/dev/null)" = 0 ] || fail "unset: exit status '$(cat "$work/unset/status" 2>/dev/null)'"
  else
    fail "unset: no main menu"
    screen unset
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "printing: all checks passed"
