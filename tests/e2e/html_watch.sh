#!/usr/bin/env bash
# The live result pages of a running program: pivex on the sample event in
# tmux, pivex-iof --watch --html beside it on the same (locked) RUN_DATA.
# Within a second of each of three commits the class page shows the new
# result in its place; every read of a page finds a whole page; the folder
# holds the pages and nothing else; a browser shows the last page with the
# three results in order.
#   usage: html_watch.sh <pivex> <source-dir>
set -u
E2E_PIVEX=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
iof=$(dirname "$E2E_PIVEX")/pivex-iof
src=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

. "$here/lib/preamble.sh" html
[ -x "$iof" ] || { echo "FAIL: $iof not built"; exit 1; }
. "$here/lib/terminal.sh"
. "$here/lib/race_day_steps.sh"
watcher=
E2E_AT_EXIT+=('[ -n "$watcher" ] && kill "$watcher" 2>/dev/null')

E2E_DIR=$work/event
E2E_SHOTS=$work/screens
mkdir -p "$E2E_DIR" "$E2E_SHOTS"
cp "$src"/examples/sample/CLASS.IN "$src"/examples/sample/ENTRY.IN "$E2E_DIR"/
start_pivex "$E2E_DIR"

# Without --watch: the pages once, and the program ends.
(cd "$E2E_DIR" && "$iof" --utc-offset +09:00 --html "$work/once") || fail "pivex-iof --html ended with status $?"
[ -s "$work/once/index.html" ] && [ -s "$work/once/M21.html" ] && [ -s "$work/once/style.css" ] ||
  fail "no pages written once: $(ls "$work/once" 2>&1)"

(cd "$E2E_DIR" && exec "$iof" --watch --utc-offset +09:00 --event "みどり山大会" --html "$work/live") &
watcher=$!

page=$work/live/M21.html
now_ms() { date +%s%3N; }
# page_shows <row text>: the page is whole and holds the row.
page_shows() {
  [ -s "$page" ] || return 1
  local text
  text=$(cat "$page")
  [ "${text: -7}" = "</html>" ] || { fail "a part of a page was read"; return 1; }
  grep -qF -- "$1" <<<"$text"
}
# within_a_second <row text>: polls the page for one second from now.
within_a_second() {
  local start
  start=$(now_ms)
  while (($(now_ms) - start < 1000)); do
    page_shows "$1" && { echo "shown after $(($(now_ms) - start)) ms"; return 0; }
    sleep 0.01
  done
  return 1
}
within_a_second '<tr id="e101"><td class="nm">藤田　翔<span class="cl">' || fail "no first page with 101 still out"

goto entry
n=0
for code_time_row in \
  '1010 10:41:10 <tr id="e101" data-fin="38470"><td class="pl">?1</td><td class="nm">藤田　翔<span class="cl">横浜ＯＬクラブ</span></td><td class="tm">0:41:10</td><td class="df">+0:00</td></tr>' \
  '1030 10:45:31 <tr id="e103" data-fin="38731"><td class="pl">?2</td><td class="nm">中村　太郎<span class="cl">みどり山走友会</span></td><td class="tm">0:41:31</td><td class="df">+0:21</td></tr>' \
  '1040 10:52:07 <tr id="e104" data-fin="39127"><td class="pl">?3</td><td class="nm">鈴木　修<span class="cl">みどり山走友会</span></td><td class="tm">0:46:07</td><td class="df">+4:57</td></tr>'; do
  read -r code time row <<<"$code_time_row"
  lookup "$code"
  fill "$time"
  press Enter
  wait_text "確認　（確認=[CR]  取消=[ESC]）"
  press Enter  # the commit: the page must show it within a second
  within_a_second "$row" || { fail "result $code not on the page within a second"; grep -F 'id="e10' "$page" | head -5; }
  n=$((n + 1))
  poll "the next runner's entry-code field" entry_ready
done

# The index counts the three results of M21 (and the one earlier status).
grep -qF '<b>M21</b><span class="counts">結果 5 / 未着 29</span>' "$work/live/index.html" ||
  fail "index counts: $(grep -F '<b>M21</b>' "$work/live/index.html")"
# The latest result heads the index's list of the latest results, and the TV
# and the speaker views show it too.
grep -qF '<tbody>
<tr data-fin="39127"><td class="fin">10:52:07</td><td class="cn"><a href="M21.html">M21</a></td><td class="pl">?3</td><td class="nm">鈴木　修</td>' "$work/live/index.html" ||
  fail "latest results: $(grep -F 'class="fin"' "$work/live/index.html" | head -3)"
# The two views are made in the browser of the class pages and the index.
for view in tv speaker; do
  grep -qF 'data-from="M21.html" data-class="M21"' "$work/live/$view.html" || fail "$view.html is not made of M21.html"
done
# Nothing but the pages stays in the folder (a temporary file lives only while
# its page is written).
extra_files() { ls -A "$work/live" | grep -vE '^(index\.html|style\.css|tv\.html|speaker\.html|[A-Z0-9]+\.html)$'; }
for _ in $(seq 1 200); do [ -z "$(extra_files)" ] && break; sleep 0.01; done
[ -z "$(extra_files)" ] || fail "the folder holds more than the pages: $(extra_files)"

if command -v chromium >/dev/null 2>&1; then
  sandbox=
  [ "$(id -u)" = 0 ] && sandbox=--no-sandbox
  timeout 90 chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$work/profile" $sandbox \
    --dump-dom "file://$page" >"$work/dom.html" 2>"$work/chromium.log" || fail "chromium: $(tail -3 "$work/chromium.log")"
  order=$(grep -o 'id="e[0-9]*"[^>]*><td class="pl">[^<]*</td>' "$work/dom.html" | sed 's/\(id="e[0-9]*"\)[^>]*>/\1>/' | head -3 | tr -d '\n')
  [ "$order" = 'id="e101"><td class="pl">?1</td>id="e103"><td class="pl">?2</td>id="e104"><td class="pl">?3</td>' ] ||
    fail "the browser shows: $order"
  # The speaker's view shows the three of them, the latest first.
  timeout 90 chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --disable-features=IsolateSandboxedIframes \
    --user-data-dir="$work/profile-speaker" $sandbox --virtual-time-budget=5000 \
    --dump-dom "file://$work/live/speaker.html" >"$work/speaker.html" 2>"$work/chromium.log" ||
    fail "chromium: $(tail -3 "$work/chromium.log")"
  latest=$(grep -o 'id="e10[134]"' "$work/speaker.html" | tr -d '\n')
  [ "$latest" = 'id="e104"id="e103"id="e101"' ] || fail "the speaker's view shows: $latest"
else
  echo "SKIP browser check: chromium is not installed"
fi

[ "$failures" = 0 ] && echo "PASS: $n commits, each on the page within a second" || exit 1
