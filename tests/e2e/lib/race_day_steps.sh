# The race day as a list of steps, each typed through the screens of the
# program. A step starts from wherever the last one left the program and
# first walks to its own screen, so that the list can be taken up again at
# any step after a restart. Sourced after terminal.sh; needs E2E_DIR (the
# event folder) and E2E_SHOTS (where screen captures are kept).

# A step run with E2E_MIDWAY set stops just before the key that would store
# its work: the program is killed there and the step's subshell ends.
midway() {
  if [ -n "${E2E_MIDWAY:-}" ]; then
    kill_pivex
    exit 0
  fi
}

# ---- Where the program is, and how to get from one screen to another -------
E2E_AT=main

# The entry-code field of the finish-time screen waits for a code.
entry_ready() { at 6 24 && off_screen "確認　（確認=[CR]"; }

enter_screen() {
  case $1 in
    main) ;;
    entry) menu_pick "データ入力"; poll "the entry-code field" entry_ready ;;
    absentee) menu_pick "欠席者一括入力"; wait_text "欠席者一括入力"; wait_at 7 7 ;;
    final_calc) menu_pick "決勝時刻計算"; wait_text "以上の決勝時刻計算をします" ;;
    participants_out) menu_pick "参加者データ出力"; wait_highlight "クラス別確定順位一覧" ;;
    registration_out) menu_pick "登録データ出力"; wait_highlight "クラスデータ出力（登録形式）" ;;
    cards) menu_pick "Ｃ．Ｃ．等印刷"; wait_highlight "決勝ＣＣ印刷（ソリンカード書式）" ;;
    class_editor) menu_pick "クラスデータ入力"; wait_text "クラスデータ編集"; wait_at 5 18 ;;
    participant_editor) menu_pick "参加者データ入力"; wait_text "参加者データ編集"; wait_at 5 24 ;;
    *) abort "unknown screen $1" ;;
  esac
  E2E_AT=$1
}

leave_screen() {
  case $E2E_AT in
    main) return ;;
    entry | absentee | class_editor | participant_editor)
      press Escape
      answer "戻りますか" y ;;
    participants_out | registration_out | cards)
      menu_pick "　終了　"
      answer "戻りますか" y ;;
  esac
  E2E_AT=main
  wait_text "クラスデータ入力"
  poll "the main menu" is_menu
}
is_menu() { [ -n "$(highlighted)" ] && on_screen "参加者データ入力"; }

goto() { [ "$E2E_AT" = "$1" ] || { leave_screen; enter_screen "$1"; }; }

# ---- Finish-time entry ---------------------------------------------------------
# Keys an entry code and waits for the runner and the finish-time field; the
# class is shown with the stage of the code's last digit.
lookup() {  # lookup <code>
  goto entry
  fill "$1"
  press Enter
  wait_at 11 26
  local stage="(予選)"
  [ "${1: -1}" = 1 ] && stage="(決勝)"
  row_has 6 "$stage" || abort "entry $1 is not shown with $stage: $(row 6)"
  [ -n "$(row 8 | sed 's/名前//; s/所属//; s/ //g')" ] || abort "entry $1 is shown without a name"
}
# The full-width form of a duration as the finish screen shows it.
full_width_duration() {  # full_width_duration <seconds>
  printf '%2d:%2d:%2d' $(($1 / 3600)) $(($1 / 60 % 60)) $(($1 % 60)) |
    sed 's/ /　/g; s/:/：/g; y/0123456789/０１２３４５６７８９/'
}
confirm_result() {
  wait_text "確認　（確認=[CR]  取消=[ESC]）"
  midway
  press Enter
  poll "the next runner's entry-code field" entry_ready
}
finish() {  # finish <code> <clock time> [elapsed seconds shown]
  lookup "$1"
  fill "$2"
  press Enter
  [ -z "${3:-}" ] || wait_row 16 "所要時間    $(full_width_duration "$3")"
  confirm_result
}
# A result confirmed with the flash ticket switched off (HOME/CLR).
finish_unprinted() {  # finish_unprinted <code> <clock time>
  lookup "$1"
  fill "$2"
  press Enter
  wait_text "確認　（確認=[CR]  取消=[ESC]）"
  press Home
  wait_row 24 "P-off"
  midway
  press Enter
  poll "the next runner's entry-code field" entry_ready
  off_screen "P-off" || abort "P-off stayed after the commit"
}
# The stage counts of the status panel (予選, then 決勝).
counts() {  # counts <text of row 24 from 残>
  goto entry
  wait_row 24 "$1"
}
# A finish time the screen refuses; the runner is dropped with the up arrow.
finish_refused() {  # finish_refused <code> <clock time> <message>
  lookup "$1"
  fill "$2"
  press Enter
  wait_text "$3"
  press Up
  poll "the entry-code field" entry_ready
}
# A runner without a start time is refused at lookup: the message says why,
# the runner stays shown without a start and the entry code is asked again.
no_start_refused() {  # no_start_refused <code>
  goto entry
  fill "$1"
  press Enter
  wait_row 22 "スタート時刻の指定がありません"
  poll "the entry-code field" entry_ready
  [ -n "$(row 8 | sed 's/名前//; s/所属//; s/ //g')" ] || abort "entry $1 is not shown"
  row 13 | cut -c1-40 | grep -qE '^ +スタート時刻 *$' || abort "a start time is shown for $1: $(row 13)"
}
# The result-status panel: TAB opens it on the penalty row.
open_panel() { press Tab; wait_at 10 60; }
panel_down() {  # panel_down <rows>: to a status row, each shown highlighted
  local i
  for ((i = 1; i <= $1; i++)); do
    press Down
    poll "status row $i" panel_row_lit $((10 + i))
  done
}
panel_row_lit() { tm capture-pane -t "$E2E_SESSION" -p -e | sed -n "${1}p" | grep -qE $'\e\\[[0-9;]*4[56]m '; }
penalty() {  # penalty <code> <count>
  lookup "$1"
  open_panel
  fill "$2"
  press Enter
  wait_at 11 26
  row_has 10 "ペナルティ $(printf '%s' "$2" | sed 'y/0123456789/０１２３４５６７８９/')" ||
    abort "the penalty is not shown: $(row 10)"
  press Enter
  confirm_result
}
status_row() {  # status_row <code> <rows down>: DNF 1, DNS 2, DNQ 3
  lookup "$1"
  open_panel
  panel_down "$2"
  press Enter
  wait_at 11 26
  press Enter
  confirm_result
}
dnf() { status_row "$1" 1; }
dns() { status_row "$1" 2; }
dnq() { status_row "$1" 3; }
reference() {  # reference <code> <clock time>
  lookup "$1"
  open_panel
  panel_down 4
  press Enter
  wait_at 11 26
  fill "$2"
  press Enter
  confirm_result
}
cancel() {  # cancel <code>: the stage's result is taken back
  lookup "$1"
  open_panel
  press Up
  poll "the cancel row" panel_row_lit 16
  press Enter
  wait_text "取消しますか"
  midway
  answer "取消しますか" y
  poll "the entry-code field" entry_ready
}

# ---- Absentee batch -----------------------------------------------------------------
absent() {  # absent <code>...
  goto absentee
  local code line=7
  for code in "$@"; do
    fill "$code"
    press Enter
    line=$((line + 1))
    wait_at "$line" 7
  done
  fill 0
  press Enter
  wait_text "以上を欠席にします"
  midway
  answer "以上を欠席にします" y
  wait_at 7 7
}

# ---- Reports ----------------------------------------------------------------------------
# Runs a report of a sub-menu into <file> of the event folder.
report() {  # report <menu screen> <item> <class selector> <file>
  goto "$1"
  menu_pick "$2"
  wait_text "出力クラス"
  fill "$3"
  press Enter
  wait_text "出力先(File名)"
  fill "$4"
  press Enter
  if [ -e "$E2E_DIR/$4" ]; then answer "重ね書きしますか" y; fi
  wait_text "よろしいですか"
  midway
  answer "よろしいですか" Y
  wait_gone "ファイルへ出力します"
  wait_highlight "$2"
}
# A report without a class prompt.
single_report() {  # single_report <menu screen> <item> <file>
  goto "$1"
  menu_pick "$2"
  wait_text "出力先(File名)"
  fill "$3"
  press Enter
  if [ -e "$E2E_DIR/$3" ]; then answer "重ね書きしますか" y; fi
  wait_text "よろしいですか"
  midway
  answer "よろしいですか" Y
  wait_gone "ファイルへ出力します"
  wait_highlight "$2"
}
# A control-card job of the card menu, to the printer.
cards() {  # cards <item> <class selector>
  goto cards
  menu_pick "$1"
  wait_text "出力クラス"
  fill "$2"
  press Enter
  answer "よろしいですか" Y
  wait_gone "印刷を行ないます"
  wait_highlight "$1"
}
# The confirmed-rank screen of one stage, kept as <name>.txt.
ranks() {  # ranks PRE|FINAL <name>
  goto participants_out
  menu_pick "クラス別確定順位一覧"
  wait_text "出力クラス"
  fill "$1"
  press Enter
  wait_text "任意のキーで戻ります"
  screen_masked > "$E2E_SHOTS/$2.txt"
  press Enter
  wait_gone "任意のキーで戻ります"
  wait_highlight "クラス別確定順位一覧"
}

# ---- Final start times -------------------------------------------------------------
final_times() {
  goto final_calc
  screen_masked > "$E2E_SHOTS/final_calc.txt"
  midway
  answer "以上の決勝時刻計算をします" Y
  E2E_AT=main
  poll "the main menu" is_menu
}

# ---- Class and participant editors ---------------------------------------------------
# Changes the award and prize places of a final class; every other field is
# passed with Enter.
class_places() {  # class_places <class> <award> <prize>
  goto class_editor
  fill "$1"
  press Enter
  wait_at 9 25
  press Enter
  wait_at 10 25
  press Enter
  wait_at 11 25
  fill "$2"
  press Enter
  wait_at 12 25
  fill "$3"
  press Enter
  local field
  for field in 13,25 14,25 15,28 16,25; do
    wait_at "${field%,*}" "${field#*,}"
    press Enter
  done
  wait_text "確認　（確認=[CR]  取消=[ESC]）"
  midway
  press Enter
  wait_at 5 18
}
# A new entry keyed in full: number, class, name, reading, club, prefecture,
# age, start time.
late_entry() {  # late_entry <number> <class> <name> <reading> <club> <prefecture> <age> <start>
  goto participant_editor
  fill "$1"
  press Enter
  local value field=0
  local -a fields=(7,24 9,17 9,54 11,17 11,54 13,24 15,24)
  shift
  for value in "$@"; do
    wait_at "${fields[field]%,*}" "${fields[field]#*,}"
    fill "$value"
    press Enter
    field=$((field + 1))
  done
  wait_text "確認　（確認=[CR]  取消=[ESC]）"
  midway
  press Enter
  wait_at 5 24
}

quit() {
  leave_screen
  menu_pick "　終了　"
  answer "終了しますか" y
  wait_exit "$E2E_DIR"
  E2E_AT=stopped
}

# ---- The day, step by step ----------------------------------------------------------
# Every preliminary starter of the entry file: "<entry number> <h:mm:ss>".
preliminary_starters() {
  iconv -f SHIFT_JIS -t UTF-8 "$E2E_DIR/ENTRY.IN" | tr -d '\r' | sed 's/!.*//; s/^#//' |
    awk -F, 'NF >= 5 && $5 ~ /^[0-9]+:[0-9][0-9]:[0-9][0-9]$/ { print $1, $5 }'
}
# A finish time <elapsed seconds> after <h:mm:ss>.
clock_after() {  # clock_after <h:mm:ss> <seconds>
  local h m s
  IFS=: read -r h m s <<< "$1"
  local t=$((10#$h * 3600 + 10#$m * 60 + 10#$s + $2))
  printf '%d:%02d:%02d' $((t / 3600)) $((t / 60 % 60)) $((t % 60))
}

# Fills RACE_DAY with the steps of the day, in order.
build_race_day() {
  RACE_DAY=(
    "cards 予選ＣＣ印刷（ソリンカード書式） ALL"
    "absent 1040 2050 5130"
    "counts '残 142 /145(3)   残   0/0(0)'"
    "finish 1010 10:45:12 2712"
    "penalty 1030 2"
    "dnf 1060"
    "dns 1070"
    "dnq 2080"
    "reference 3050 11:01:02"
    "finish 1120 11:02:03"
    "cancel 1120"
    "counts '残 136 /145(4)   残   0/0(0)'"
    "finish_unprinted 1140 11:25:06"
    "finish_refused 1130 10:20:00 スタート前の時間です"
    "no_start_refused 1100"
  )
  # The others of the preliminaries, in entry order: 40 minutes and a spread
  # of up to half an hour each; 105 and 108 tie; 210 runs past the M20 time
  # limit; 112 (cancelled), 617, 618 and 420 are still out at the end.
  local number start elapsed
  local -A done=([101]=1 [103]=1 [104]=1 [106]=1 [107]=1 [112]=1 [114]=1 [205]=1 [208]=1 [305]=1 [513]=1
    [617]=1 [618]=1 [420]=1)
  while read -r number start; do
    [ -n "${done[$number]:-}" ] && continue
    elapsed=$((2400 + number * 389 % 1800))
    case $number in
      105 | 108) elapsed=2520 ;;
      210) elapsed=5700 ;;
    esac
    RACE_DAY+=("finish ${number}0 $(clock_after "$start" "$elapsed") $elapsed")
  done < <(preliminary_starters)
  RACE_DAY+=(
    "finish 1010 10:44:50"
    "ranks PRE rank_pre"
    "final_times"
    "counts '残   4 /145(4)   残  95/95(0)'"
    "cards 決勝ＣＣ印刷（Ａ４用紙） ALL"
    "class_places MA 5 8"
    'late_entry 619 OPEN 森　遅人 "もり おそと" 当日ＯＬ会 東京 44 11:10:00'

    "finish 6190 12:01:30"
    "absent 3011 4021"
    "penalty 1161 1"
    "dnf 2191"
    "dnq 5061"
  )
  # The finals as the final start-time calculation drew them up for this
  # event ("<entry number>@<start>"; WA is a mass start at 13:10): about an
  # hour each, spread by up to 25 minutes. 204, 201, 523 and 328 are still
  # out at the end; 116, 219, 506, 301 and 402 have their results above.
  local entry
  for entry in 101@13:00 102@13:12 105@13:09 108@13:10 121@13:02 125@13:14 130@13:04 \
    209@13:08 213@13:15 214@13:05 218@13:11 223@13:07 224@13:01 \
    109@13:20 113@13:26 117@13:32 118@13:22 122@13:28 126@13:34 127@13:24 131@13:30 \
    202@13:25 206@13:31 207@13:21 211@13:27 215@13:33 216@13:23 220@13:29 501@13:29 \
    502@13:23 505@13:33 507@13:21 510@13:31 511@13:25 514@13:34 515@13:28 516@13:22 \
    519@13:32 520@13:26 521@13:20 524@13:30 525@13:24 \
    $(printf '%s@13:10 ' {302..327} {401..419} | sed 's/402@13:10 //'); do
    number=${entry%@*}
    elapsed=$((3000 + number * 211 % 1500))
    RACE_DAY+=("finish ${number}1 $(clock_after "${entry#*@}:00" "$elapsed") $elapsed")
  done
  RACE_DAY+=(
    "ranks FINAL rank_final"
    "report participants_out 参加者データ出力（クラス別） ALL P_CLASS.TXT"
    "report participants_out 参加者データ出力（クラス別予選／決勝） ALL P_STAGES.TXT"
    "report participants_out 参加者データ出力（クラス別速報） ALL P_FLASH.TXT"
    "report participants_out 参加者データ出力（ローマ字付き） ALL P_ROMAJI.TXT"
    "report participants_out 表彰対象の出力（クラス別） ALL P_AWARD.TXT"
    "report participants_out 表彰対象の出力２（クラス別） ALL P_AWARD2.TXT"
    "single_report participants_out 未帰還者のデータ出力（登録順） P_OUT.TXT"
    "report participants_out ゴール時刻の出力（クラス別） PRE P_GOALPRE.TXT"
    "report participants_out ゴール時刻の出力（クラス別） FINAL P_GOALFIN.TXT"
    "single_report registration_out クラスデータ出力（登録形式） R_CLASS.TXT"
    "report registration_out 参加者データ出力（登録形式） ALL R_ENTRY.TXT"
    "report registration_out 参加者データ出力（全データ） ALL R_FULL.TXT"
    "report registration_out スタートリスト出力（予選） ALL R_STARTPRE.TXT"
    "report registration_out スタートリスト出力（決勝） ALL R_STARTFIN.TXT"
  )
}
