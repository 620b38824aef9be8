#!/usr/bin/env bash
# The program in a real terminal (tmux): the main menu in a UTF-8 terminal,
# highlight wrapping, a wrong key, ending with 終了 + Y, the terminal left in
# cooked mode with the cursor shown, after a normal end, after SIGHUP and
# SIGTERM, and a terminal smaller than 80x25.
#   usage: console_terminal.sh <pivex> <source-dir>
set -u
pivex=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$2

. "$(dirname "$0")/lib/preamble.sh" terminal

cp "$src"/examples/sample/*.IN "$work"/

# Runs the program in a fresh session; afterwards the pane records how it
# ended and what mode the terminal was left in.
start() {  # start <name> <columns> <rows>
  rm -f "$work/$1.status" "$work/$1.stty"
  tm new-session -d -s "$1" -x "$2" -y "$3" \
    "cd '$work' && env LANG=C.UTF-8 LC_ALL=C.UTF-8 '$pivex'; echo \$? > '$1.status'; stty -a > '$1.stty'; sleep 60"
}
screen() { tm capture-pane -t "$1" -p; }
screen_attr() { tm capture-pane -t "$1" -p -e; }
row() { screen "$1" | sed -n "${2}p"; }
wait_for() {  # wait_for <session> <text>
  for _ in $(seq 1 50); do
    screen "$1" | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  return 1
}
wait_file() {
  for _ in $(seq 1 50); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
highlighted() {  # the label shown in the selection attribute (SGR 46)
  screen_attr "$1" | sed -n '4,17p' | grep -F $'\e[46m' | sed 's/\x1b\[[0-9;]*m//g; s/^ *//; s/ *$//'
}
wait_highlight() {  # wait_highlight <session> <label>
  for _ in $(seq 1 50); do
    [ "$(highlighted "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}
check_sane_tty() {  # check_sane_tty <session> <what>
  wait_file "$work/$1.stty" || { fail "$2: the pane never got back to the shell"; return; }
  grep -qE '(^| )icanon( |$)' "$work/$1.stty" || fail "$2: terminal left without icanon"
  grep -qE '(^| )echo( |$)' "$work/$1.stty" || fail "$2: terminal left without echo"
  [ "$(tm display-message -p -t "$1" '#{cursor_flag}')" = 1 ] || fail "$2: cursor left hidden"
}
pid_of() {  # the program's process: the child of the pane's shell
  pgrep -P "$(tm display-message -p -t "$1" '#{pane_pid}')" -x "$(basename "$pivex")" | head -1
}

# ---- The main menu, a wrong key, leaving with 終了 + Y -----------------------
start menu 80 25
if ! wait_for menu "データ入力"; then
  fail "the main menu did not appear"
  screen menu
else
  [ "$(row menu 1)" = "   Ｐｉｖｅｘ" ] || fail "title line: '$(row menu 1)'"
  for entry in "4:データ入力" "13:クラスデータ入力" "14:参加者データ入力" "16:　終了　"; do
    r=${entry%%:*}
    label=${entry#*:}
    [ "$(row menu "$r" | sed 's/ *$//')" = "$(printf '%26s' '')$label" ] ||
      fail "row $r should show '$label' at column 27: '$(row menu "$r")'"
  done
  wait_highlight menu "データ入力" || fail "first item not highlighted: '$(highlighted menu)'"
  tm send-keys -t menu Up
  wait_highlight menu "　終了　" || fail "Up on the first item should wrap to 終了: '$(highlighted menu)'"
  tm send-keys -t menu Down
  wait_highlight menu "データ入力" || fail "Down on the last item should wrap to the first"
  tm send-keys -t menu Down
  wait_highlight menu "参加者データ出力" || fail "Down should move to the second item: '$(highlighted menu)'"
  tm send-keys -t menu x
  wait_for menu "そのキーは使えません" || fail "a wrong key should show そのキーは使えません"
  tm send-keys -t menu Up
  wait_highlight menu "データ入力" || fail "Up should move back to the first item"
  tm send-keys -t menu Up
  wait_highlight menu "　終了　" || fail "Up should wrap to 終了 again"
  tm send-keys -t menu Enter
  wait_for menu "終了しますか" || fail "終了 should ask 終了しますか"
  tm send-keys -t menu y
  wait_for menu "(Yes／No)　y" || fail "the typed answer is not shown"
  tm send-keys -t menu Enter
  if wait_file "$work/menu.status"; then
    [ "$(cat "$work/menu.status")" = 0 ] || fail "exit status $(cat "$work/menu.status") after 終了 + Y"
  else
    fail "the program did not end after 終了 + Y"
  fi
  check_sane_tty menu "normal end"
  screen menu | grep -qF "f10" && fail "the function-key line was left on the screen after the end"
fi

# ---- Signals: the terminal is restored ------------------------------------------
for sig in HUP TERM; do
  start "sig$sig" 80 25
  if wait_for "sig$sig" "データ入力"; then
    pid=$(pid_of "sig$sig")
    if [ -n "$pid" ]; then
      kill -"$sig" "$pid"
      check_sane_tty "sig$sig" "SIG$sig"
    else
      fail "SIG$sig: no program process found"
    fi
  else
    fail "SIG$sig: the main menu did not appear"
  fi
done

# ---- The pane itself killed: the program ends instead of lingering --------------
start killed 80 25
if wait_for killed "データ入力"; then
  pid=$(pid_of killed)
  tm kill-pane -t killed
  for _ in $(seq 1 30); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "the program is still running after its terminal was killed"
    kill -9 "$pid"
  fi
else
  fail "kill-pane: the main menu did not appear"
fi

# ---- Too small a terminal: told plainly, drawn once large enough ----------------
start small 70 20
if wait_for small "画面が小さすぎます"; then
  screen small | grep -qF "データ入力" && fail "the menu was drawn over a too small screen"
  tm resize-window -t small -x 80 -y 25
  wait_for small "データ入力" || fail "the menu did not appear after the terminal was made large enough"
  screen small | grep -qF "画面が小さすぎます" && fail "the size message stayed after the resize"
else
  fail "a 70x20 terminal was not told that it is too small"
  screen small
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "console terminal: all checks passed"
