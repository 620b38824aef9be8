# Comparing what a race day left behind with the reviewed files in
# tests/fixtures/e2e: the decoded run data file, every report file, the
# printer stream and the screens kept on the way. With PIVEX_UPDATE_GOLDEN=1
# the files are written there instead (to be reviewed before committing).

# The report files of the day, as named at the output prompt.
REPORT_FILES=(P_CLASS.TXT P_STAGES.TXT P_FLASH.TXT P_ROMAJI.TXT P_AWARD.TXT P_AWARD2.TXT
  P_OUT.TXT P_GOALPRE.TXT P_GOALFIN.TXT R_CLASS.TXT R_ENTRY.TXT R_FULL.TXT R_STARTPRE.TXT
  R_STARTFIN.TXT)
SCREEN_FILES=(rank_pre.txt final_calc.txt rank_final.txt)

golden_failures=0
golden_fail() { echo "FAIL: $*"; golden_failures=$((golden_failures + 1)); }

# compare_file <what> <golden> <actual> <readable-converter>
compare_file() {
  if [ ! -e "$3" ]; then golden_fail "$1: not written"; return; fi
  if [ ! -e "$2" ]; then golden_fail "$1: no golden file $2"; return; fi
  cmp -s "$2" "$3" && return
  golden_fail "$1 differs from $(basename "$2"):"
  diff <($4 < "$2") <($4 < "$3") | head -20
}
sjis_text() { iconv -f SHIFT_JIS -t UTF-8 | tr -d '\r'; }
# Printer bytes made readable: control codes and the JIS bytes shown as they are.
printer_text() { od -An -c | head -c 1000000; }
as_is() { cat; }
# A class's ranked count is the count of the last ranking while the program
# runs, and the count of entries with a result right after a start, until the
# class is ranked again; a class area written after a restart may hold either.
without_ranked_count() { sed -E '/^class /s/ ranked=[0-9]+//'; }
# The journal with its wall-clock stamps replaced, so that a day typed at
# another hour compares equal.
masked_journal() { sed -E $'s/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\t/TIME\t/' "$1"; }

# The stage counts the status panel of <screen file> showed (starters,
# still out, absent; preliminaries then finals) against those recounted from
# the run data file, as the next start would recount them.
check_counts() {  # check_counts <screen file> <decoded run data>
  local shown recounted
  shown=$(sed -n 24p "$1" |
    sed -E 's/.*残 *([0-9]+) *\/ *([0-9]+)\(([0-9]+)\) *残 *([0-9]+) *\/ *([0-9]+)\(([0-9]+)\).*/\2 \1 \3 \5 \4 \6/')
  recounted=$(sed -n 's/^recount pre starters=\([0-9]*\) remaining=\([0-9]*\) absent=\([0-9]*\) final starters=\([0-9]*\) remaining=\([0-9]*\) absent=\([0-9]*\)$/\1 \2 \3 \4 \5 \6/p' "$2")
  [ -n "$recounted" ] && [ "$shown" = "$recounted" ] ||
    golden_fail "counts on screen ($shown) differ from the run data file's ($recounted)"
}

# check_against_golden <event dir> <screens dir> <golden dir> [uninterrupted|restarted]
# A restarted day is compared on its run data and reports only.
check_against_golden() {
  local event=$1 shots=$2 golden=$3 day=${4:-uninterrupted} f
  bash "$(dirname "${BASH_SOURCE[0]}")/run_data_dump.sh" "$event/RUN_DATA" > "$shots/run_data.txt"
  if [ "${PIVEX_UPDATE_GOLDEN:-}" = 1 ]; then
    mkdir -p "$golden"
    cp "$shots/run_data.txt" "$golden/run_data.txt"
    for f in "${REPORT_FILES[@]}"; do cp "$event/$f" "$golden/$f"; done
    cp "$event/printer.out" "$golden/printer.out"
    masked_journal "$event/RUN_DATA.log" > "$golden/journal.log"
    for f in "${SCREEN_FILES[@]}"; do cp "$shots/$f" "$golden/screen_$f"; done
    echo "golden files rewritten in $golden: run_data.txt ${REPORT_FILES[*]} printer.out journal.log ${SCREEN_FILES[*]/#/screen_}"
    return
  fi
  check_counts "$shots/rank_final.txt" "$shots/run_data.txt"
  if [ "$day" = restarted ]; then
    without_ranked_count < "$golden/run_data.txt" > "$shots/run_data.golden"
    without_ranked_count < "$shots/run_data.txt" > "$shots/run_data.masked"
    compare_file "RUN_DATA" "$shots/run_data.golden" "$shots/run_data.masked" as_is
  else
    compare_file "RUN_DATA" "$golden/run_data.txt" "$shots/run_data.txt" as_is
  fi
  for f in "${REPORT_FILES[@]}"; do compare_file "report $f" "$golden/$f" "$event/$f" sjis_text; done
  if [ "$day" = uninterrupted ]; then
    compare_file "printer stream" "$golden/printer.out" "$event/printer.out" printer_text
    masked_journal "$event/RUN_DATA.log" > "$shots/journal.log"
    compare_file "journal" "$golden/journal.log" "$shots/journal.log" sjis_text
    for f in "${SCREEN_FILES[@]}"; do compare_file "screen $f" "$golden/screen_$f" "$shots/$f" as_is; done
  fi
}
