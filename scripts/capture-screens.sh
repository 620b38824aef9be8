#!/usr/bin/env bash
# Captures the screens shown in docs/guide.md from the real program: starts
# pivex in tmux (80x25, UTF-8) on a copy of the sample event, types like an
# operator and writes each 80x25 picture as a text file.
#   usage: capture-screens.sh [pivex] [output-dir]
# Defaults: build/pivex and docs/screens. The clock on the screens is shown as
# a late-morning race-day time (a time zone offset for the program only).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
pivex="$(realpath "${1:-$root/build/pivex}")"
out="$(mkdir -p "${2:-$root/docs/screens}" && cd "${2:-$root/docs/screens}" && pwd)"
[ -x "$pivex" ] || { echo "no program at $pivex (build it first)" >&2; exit 1; }

work="$(mktemp -d)"
sock="guide-$$"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() { tm kill-server >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT
cp "$root"/examples/sample/*.IN "$work"/

# The screen clock reads about 14:10 (the final stage under way) whatever
# the real time is.
utc_minutes=$((10#$(date -u +%H) * 60 + 10#$(date -u +%M)))
offset=$(( ((14 * 60 + 10 - utc_minutes) % 1440 + 1440) % 1440 ))
zone="PVX-$((offset / 60)):$(printf '%02d' $((offset % 60)))"

screen() { tm capture-pane -t g -p; }
wait_for() {  # wait_for <text>: until the screen shows it (5 s at most)
  for _ in $(seq 1 50); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "capture: the screen never showed '$1'" >&2
  screen >&2
  exit 1
}
# A key press, then a pause: screens that read a fresh key drop type-ahead.
key() { for k in "$@"; do tm send-keys -t g "$k"; sleep 0.3; done; }
text() { tm send-keys -t g -l "$1"; sleep 0.15; }
# Text over an old value: the editor overwrites, Ctrl-K removes the rest.
field() { text "$1"; key C-k Enter; }
answer() { text "$1"; key Enter; }
save() { sleep 0.4; screen > "$out/$1.txt"; echo "captured $1"; }

# The main menu keeps its highlight between items: it is moved from where it
# is to the wanted item (0 データ入力 ... 8 終了).
menu_at=0
menu_to() {  # menu_to <item>
  for _ in $(seq 1 $(( ($1 - menu_at + 9) % 9 ))); do key Down; done
  menu_at=$1
  key Enter
}
to_main_menu() { wait_for "参加者データ入力"; }

tm new-session -d -s g -x 80 -y 25 \
  "cd '$work' && env LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ='$zone' PIVEX_PRINTER='$work/printer.out' '$pivex'; sleep 600"
tm set-option -t g history-limit 5000 >/dev/null

# ---- First start: the import listing, then the main menu --------------------
wait_for "参加者データ入力"
tm capture-pane -t g -p -S -400 | sed -n '1,22p' > "$out/import-listing.txt"
echo "captured import-listing"
save main-menu

# ---- データ入力: results for M21 and M20 ----------------------------------
menu_to 0
wait_for "エントリ番号"
commit() {  # commit <entry code> <finish time>
  field "$1"; wait_for "右項目はHELP Key"
  field "$2"; wait_for "確認"
  key Enter; wait_for "No.${1%?} "
}
commit 1010 10:58:41
commit 1040 11:01:12
commit 1070 11:09:30
commit 1080 11:12:05
commit 2010 11:02:44
commit 2020 11:05:19
commit 2040 11:07:58
# A runner on the screen, finish time typed, waiting for the confirmation.
field 1050; wait_for "右項目はHELP Key"
field 11:14:26; wait_for "確認"
save finish-entry
key Enter
# The result-status panel: DNF for 109, the highlight on the DNF row.
field 1090; wait_for "右項目はHELP Key"
key Tab Down
save status-panel
key Enter Enter; wait_for "確認"
key Enter; wait_for "No.109 "
key Escape; answer y
to_main_menu

# ---- 欠席者一括入力 -----------------------------------------------------------
menu_to 3
wait_for "Pre/Final"
field 1110; field 2050; field 3020; field 0
wait_for "以上を欠席にします"
save absentee
answer y
key Escape; answer y
to_main_menu

# ---- 参加者データ出力: confirmed ranks, a list on the screen -------------------
menu_to 1
wait_for "クラス別確定順位一覧"
save participant-output-menu
key Enter; wait_for "出力クラス"
field PRE
wait_for "任意のキーで戻ります"
save confirmed-ranks
key Space
wait_for "ゴール時刻の出力"
key Down Enter
wait_for "出力クラス"
field M21
wait_for "出力先"
field CRT
wait_for "よろしいですか"
key Enter
wait_for "Hit any key"
save report-on-screen
key Space
wait_for "ゴール時刻の出力"
key Up Up Enter; answer y
to_main_menu

# ---- 登録データ出力, Ｃ．Ｃ．等印刷: the two other sub-menus ---------------------
menu_to 2
wait_for "スタートリスト出力（決勝）"
save registration-output-menu
key Up Enter; answer y
to_main_menu
menu_to 5
wait_for "速報用紙出力"
save card-print-menu
key Up Enter; answer y
to_main_menu

# ---- データ入力 again: the rest of M21 and M20, so that their finals can be
# calculated. Every elapsed time is above 56 minutes: 104 stays first in M21.
menu_to 0
wait_for "エントリ番号"
done=" 101 104 105 107 108 109 111 201 202 204 205 "
LC_ALL=C grep -a -E '^#?[0-9]+,' "$work/ENTRY.IN" |
  LC_ALL=C awk -F, '($4 == "M21" || $4 == "M20") && $5 != "" { sub(/^#/, "", $1); print $1, $5 }' >"$work/fill"
while read -r n start; do
  case "$done" in *" $n "*) continue ;; esac
  IFS=: read -r h m s <<<"$start"
  t=$((10#$h * 3600 + 10#$m * 60 + 10#$s + 3360 + (n * 37) % 1500))
  tm send-keys -t g -l "$((n * 10))"$'\r'"$((t / 3600)):$((t / 60 % 60)):$((t % 60))"$'\r'
  wait_for "確認"
  tm send-keys -t g Enter
  wait_for "No.$n "
done <"$work/fill"
key Escape; answer y
to_main_menu

# ---- 決勝時刻計算 ------------------------------------------------------------
menu_to 4
wait_for "以上の決勝時刻計算をします"
save final-time
answer y
to_main_menu

# ---- The final start list of MA on the screen, a final-stage result --------
menu_to 2
wait_for "スタートリスト出力（決勝）"
key Down Down Down Down Enter
wait_for "出力クラス"
field MA
wait_for "出力先"
field CRT
wait_for "よろしいですか"
key Enter
wait_for "Hit any key"
save final-start-list
# Further pages, until the menu is back.
for _ in $(seq 1 10); do
  key Space
  screen | grep -qF "Hit any key" || break
done
wait_for "スタートリスト出力（決勝）"
key Down Enter; answer y
to_main_menu
menu_to 0
wait_for "エントリ番号"
field 1041; wait_for "右項目はHELP Key"
field 14:05:33; wait_for "確認"
save finish-entry-final
key Enter; wait_for "No.104 "
key Escape; answer y
to_main_menu

# ---- クラスデータ入力: the final class MA -------------------------------------
menu_to 6
wait_for "クラスデータ編集"
field MA
wait_for "先頭ゼッケン"
save class-editor
key Escape Escape; answer y
to_main_menu

# ---- 参加者データ入力: entry 101 ---------------------------------------------
menu_to 7
wait_for "参加者データ編集"
field 101
wait_for "ふりがな"
sleep 0.3
save participant-editor
key Escape Escape; answer y
to_main_menu

# ---- 終了 ---------------------------------------------------------------------
menu_to 8
wait_for "終了しますか"
save quit
answer y
echo "screens written to $out"
