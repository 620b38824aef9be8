#!/usr/bin/env bash
# The interchange exporter watching a running program: pivex on the sample
# event in tmux, pivex-iof --watch beside it on the same (locked) RUN_DATA.
# After each result the operator commits, a new whole result list appears
# within a second, it validates against the IOF 3.0 schema, and no read of
# the file ever sees a part of a document.
#   usage: iof_watch.sh <pivex> <source-dir>
set -u
pivex=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
iof=$(dirname "$pivex")/pivex-iof
src=$2

. "$(dirname "$0")/lib/preamble.sh" iof
[ -x "$iof" ] || { echo "FAIL: $iof not built"; exit 1; }
xsd=$E2E_IOF_XSD
watcher=
E2E_AT_EXIT+=('[ -n "$watcher" ] && kill "$watcher" 2>/dev/null')

cp "$src"/examples/sample/*.IN "$work"/
wait_for() {  # wait_for <text>
  for _ in $(seq 1 100); do
    tm capture-pane -t p -p | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "--- screen:"; tm capture-pane -t p -p
  return 1
}

wait_cursor() {  # wait_cursor <row,column>, both 0-based
  for _ in $(seq 1 100); do
    [ "$(tm display-message -p -t p '#{cursor_y},#{cursor_x}')" = "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

tm new-session -d -s p -x 80 -y 25 \
  "cd '$work' && env LANG=C.UTF-8 LC_ALL=C.UTF-8 PIVEX_PRINTER='$work/printer.out' '$pivex' -S; sleep 60"
wait_for "データ入力" || { fail "main menu not shown"; exit 1; }

(cd "$work" && exec "$iof" --watch --date 2026-05-03 --event "みどり山大会") &
watcher=$!

ok_count() { local c; c=$(grep -c '<Status>OK</Status>' "$work/ResultList.xml" 2>/dev/null); echo "${c:-0}"; }
wait_ok() {  # wait_ok <count>: within one second, checking every read is whole
  for _ in $(seq 1 100); do
    if [ -s "$work/ResultList.xml" ]; then
      tail -c 14 "$work/ResultList.xml" | grep -q '</ResultList>' || fail "a part of a document was read"
      [ "$(ok_count)" = "$1" ] && return 0
    fi
    sleep 0.01
  done
  return 1
}
wait_ok 0 || fail "no first document"

tm send-keys -t p Enter
wait_for "エントリ番号" || fail "finish-time screen not shown"
n=0
for code_time in "1010 10:41:10" "1030 10:45:31" "1040 10:52:07"; do
  set -- $code_time
  tm send-keys -t p "$1" Enter
  # The runner is shown when the cursor stands in the finish-time field.
  wait_cursor 10,25 || fail "no finish-time field for $1"
  tm send-keys -t p "$2" Enter
  wait_for "確認" || fail "no confirmation prompt for $1"
  tm send-keys -t p Enter
  n=$((n + 1))
  wait_ok "$n" || fail "result $n not in the document within a second"
  if [ -f "$xsd" ] && command -v xmllint >/dev/null 2>&1; then
    cp "$work/ResultList.xml" "$work/snapshot.xml"
    xmllint --nonet --noout --schema "$xsd" "$work/snapshot.xml" 2>"$work/lint.txt" \
      || { fail "document after result $n does not validate"; cat "$work/lint.txt"; }
  else
    echo "SKIP validation: schema ($xsd) or xmllint missing"
  fi
done
grep -q '<Name>みどり山大会</Name>' "$work/ResultList.xml" || fail "event name missing"
xmllint --nonet --noout --schema "$xsd" "$work/StartList.xml" 2>/dev/null || [ ! -f "$xsd" ] || fail "start list does not validate"

[ "$failures" = 0 ] && echo "PASS: $n commits, each in a new whole document" || exit 1
