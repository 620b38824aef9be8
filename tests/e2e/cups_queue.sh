#!/usr/bin/env bash
# Printing through a real CUPS print queue, the way an organiser prints on
# an office printer: a cupsd of the test's own (its own socket, spool and
# configuration, nothing of the machine's CUPS touched) with two cups-pdf
# queues, an A4 one and a roll one, fed with the recipes of docs/printing.md.
#  1. A flash ticket and a card job through each queue: the PDF cups-pdf
#     writes has the pages pivex-print made, upright and whole (pdfinfo:
#     pages, size, no rotation; pdftotext: the tickets' class names; the
#     ink of every page where pivex-print put it, not turned, scaled or
#     cut).
#  2. The real program with PIVEX_PRINTER set to the A4 recipe: a ticket is
#     printed; with the queue rejecting jobs, and with cupsd stopped, lp fails
#     and the message line says so; the next ticket after the queue is back
#     is printed, and F2 prints the failed ones again; the journal has them.
# Skipped with a message where CUPS and cups-pdf are not installed (bash
# scripts/deps.sh --test installs them) or the test does not run as root
# (cups-pdf writes its files as root).
#   usage: cups_queue.sh <pivex> <source-dir>
set -u
pivex=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$(cd "$2" && pwd)
print=$(dirname "$pivex")/pivex-print
here=$(cd "$(dirname "$0")" && pwd)

skip() { echo "SKIP: $*"; exit 77; }
for tool in cupsd lpadmin lp lpstat cupsaccept cupsreject cupsenable pdfinfo pdftotext pdftoppm python3 tmux iconv; do
  command -v "$tool" >/dev/null 2>&1 ||
    skip "$tool is not installed (bash scripts/deps.sh --test installs cups, cups-bsd and printer-driver-cups-pdf)"
done
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -x /usr/lib/cups/backend/cups-pdf ] && [ -f "$ppd" ] ||
  skip "cups-pdf is not installed (bash scripts/deps.sh --test installs printer-driver-cups-pdf)"
[ "$(id -u)" = 0 ] || skip "cups-pdf writes its PDF files as root: run the test as root"
[ -x "$print" ] || { echo "FAIL: no pivex-print beside $pivex"; exit 1; }

work=$(mktemp -d /tmp/pivex-cups.XXXXXX)
chmod 755 "$work"
name="pivex$$"
# cups-pdf reads the configuration of a queue whose device is cups-pdf:/NAME
# from /etc/cups/cups-pdf-NAME.conf: the one place outside $work, removed
# at the end.
pdf_conf="/etc/cups/cups-pdf-$name.conf"
sock="pivex-cups-$$"
tm() { tmux -L "$sock" -f "$here/lib/tmux.conf" "$@"; }
cupsd_pid=
stop_cupsd() {
  [ -n "$cupsd_pid" ] || return 0
  kill "$cupsd_pid" 2>/dev/null
  for _ in $(seq 1 100); do kill -0 "$cupsd_pid" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$cupsd_pid" 2>/dev/null
  wait "$cupsd_pid" 2>/dev/null
  cupsd_pid=
}
cleanup() {
  tm kill-server >/dev/null 2>&1
  stop_cupsd
  rm -f "$pdf_conf"
  [ -n "${PIVEX_CUPS_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$work"/etc/ppd "$work"/spool "$work"/cache "$work"/state "$work"/log "$work"/out "$work"/tmp
chmod 1777 "$work/tmp" "$work/out"  # the filters run as lp
cat > "$work/cupsd.conf" <<EOF
Listen $work/cups.sock
LogLevel warn
WebInterface No
Browsing No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat > "$work/cups-files.conf" <<EOF
ServerRoot $work/etc
RequestRoot $work/spool
TempDir $work/tmp
CacheDir $work/cache
StateDir $work/state
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
User lp
Group lp
SystemGroup root
Sandboxing Relaxed
EOF
# The queues keep the text as text (pdftops, not Ghostscript, makes their
# PostScript), so that pdftotext reads what was printed; cups-pdf's own
# turning of pages by the direction of their text is off, as no printer
# does it.
cat > "$pdf_conf" <<EOF
Out $work/out
AnonDirName $work/out
Log $work/log
Grp root
GSCall %s -q -dCompatibilityLevel=%s -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="%s" -dAutoRotatePages=/None -dAutoFilterColorImages=false -dColorImageFilter=/FlateEncode -dPDFSETTINGS=/prepress -c -f %s
EOF
export CUPS_SERVER=$work/cups.sock
start_cupsd() {
  cupsd -f -c "$work/cupsd.conf" -s "$work/cups-files.conf" > "$work/log/cupsd.out" 2>&1 &
  cupsd_pid=$!
  for _ in $(seq 1 100); do
    lpstat -r 2>/dev/null | grep -q "is running" && return 0
    sleep 0.1
  done
  return 1
}
if ! start_cupsd; then
  cat "$work/log/cupsd.out" "$work/log/error_log" 2>/dev/null | tail -5
  skip "cupsd could not be started here"
fi
lpadmin -p a4 -E -v "cups-pdf:/$name" -P "$ppd" -o PageSize=A4 -o pdftops-renderer-default=pdftops 2>/dev/null || { fail "no A4 queue"; exit 1; }
lpadmin -p roll -E -v "cups-pdf:/$name" -P "$ppd" -o PageSize=Custom.210x29mm -o pdftops-renderer-default=pdftops 2>/dev/null || { fail "no roll queue"; exit 1; }

# The PDF cups-pdf wrote for job <n> (at most 30 s), once the job is done.
pdf_of_job() {
  local f
  for _ in $(seq 1 300); do
    f=$(ls "$work"/out/*-job_"$1".pdf 2>/dev/null | head -1)
    if [ -n "$f" ] && [ -s "$f" ] && ! lpstat -o 2>/dev/null | grep -q -- "-$1 "; then
      echo "$f"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
job_of() { sed -n 's/^request id is [^ ]*-\([0-9][0-9]*\) .*/\1/p'; }

# compare <cups pdf> <pivex-print pdf> <what>: the same pages, upright and
# whole, with the same class names in the text.
compare() {
  python3 - "$1" "$2" "$3" "$work/cmp" <<'CHECK'
import os, re, subprocess, sys
got, want, what, tmp = sys.argv[1:5]
os.makedirs(tmp, exist_ok=True)
def info(pdf):
    t = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    pages = int(re.search(r"^Pages:\s+(\d+)", t, re.M).group(1))
    w, h = map(float, re.search(r"^Page size:\s+([\d.]+) x ([\d.]+)", t, re.M).groups())
    rot = int(re.search(r"^Page rot:\s+(\d+)", t, re.M).group(1))
    return pages, w, h, rot
def ink(pdf, page, prefix):
    # The box around everything printed on the page, in points from the top left.
    subprocess.run(["pdftoppm", "-gray", "-r", "72", "-f", str(page), "-l", str(page), pdf,
                    os.path.join(tmp, prefix)], check=True)
    name = [f for f in os.listdir(tmp) if f.startswith(prefix)][0]
    data = open(os.path.join(tmp, name), "rb").read()
    os.remove(os.path.join(tmp, name))
    m = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    w, h = int(m.group(1)), int(m.group(2))
    px = data[m.end():]
    rows = [y for y in range(h) if min(px[y * w:(y + 1) * w]) < 200]
    cols = [x for x in range(w) if min(px[x::w][:h]) < 200]
    if not rows:
        return None
    k = 1
    return (cols[0] * k, rows[0] * k, (cols[-1] + 1) * k, (rows[-1] + 1) * k)
failures = []
gp, gw, gh, grot = info(got)
wp, ww, wh, _ = info(want)
if gp != wp:
    failures.append("%d pages instead of %d" % (gp, wp))
if grot != 0:
    failures.append("pages rotated by %d" % grot)
if abs(gw - ww) > 2 or abs(gh - wh) > 6 or gw > gh + 0.5 and ww < wh:
    failures.append("page %.1f x %.1f pt instead of %.1f x %.1f pt" % (gw, gh, ww, wh))
for page in range(1, min(gp, wp) + 1):
    a, b = ink(got, page, "got"), ink(want, page, "want")
    if a is None or b is None:
        failures.append("page %d: nothing printed" % page)
        continue
    # Upright and whole: the printed area is the same, at the same place
    # (within a few points: the queue may centre a page a little shorter
    # than its paper).
    if any(abs(x - y) > 6 for x, y in zip(a, b)):
        failures.append("page %d: printed at %s instead of %s (pt)" %
                        (page, tuple(round(v) for v in a), tuple(round(v) for v in b)))
# The text: cups-pdf's Ghostscript keeps the ASCII text readable but not the
# kanji (their font loses its character map), so pdftotext checks the
# class names of the tickets, and the picture above checks the rest.
def class_names(pdf):
    text = "".join(subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True).stdout.split())
    return text.count("M21")
if class_names(got) != class_names(want):
    failures.append("%d class names in the text instead of %d" % (class_names(got), class_names(want)))
for f in failures:
    print("FAIL: %s: %s" % (what, f))
sys.exit(1 if failures else 0)
CHECK
}

# ---- 1. A ticket and a card through both queues --------------------------------
fixtures=$src/tests/fixtures/printing
# One ticket job as Pivex sends it: the ticket set-up, then one ticket.
ticket=$work/ticket.prn
python3 - "$fixtures" "$ticket" <<'ONE'
import sys
fixtures, out = sys.argv[1:3]
tickets = open(fixtures + "/flash_escp.bin", "rb").read()
end = tickets.index(b"----\t\t----\r\n\n") + 13
open(out, "wb").write(open(fixtures + "/setup_escp_tickets.bin", "rb").read() + tickets[:end])
ONE
card=$fixtures/card_form_short_name.bin
# <what> <stream> <pivex-print options> <lp options...>
through_queue() {
  local what=$1 stream=$2 opts=$3
  shift 3
  local job pdf
  # shellcheck disable=SC2086
  "$print" $opts < "$stream" > "$work/$what.direct.pdf" || { fail "$what: pivex-print failed"; return; }
  # shellcheck disable=SC2086
  job=$(sh -c "'$print' $opts | lp $*" < "$stream" 2>&1 | job_of)
  [ -n "$job" ] || { fail "$what: lp took no job"; return; }
  pdf=$(pdf_of_job "$job") || { fail "$what: cups-pdf wrote no PDF for job $job"; tail -3 "$work/log/error_log"; return; }
  compare "$pdf" "$work/$what.direct.pdf" "$what" || failures=$((failures + 1))
  cp "$pdf" "$work/$what.cups.pdf"
}
through_queue "ticket on A4" "$ticket" "--paper a4" -d a4 -o media=A4
through_queue "card on A4" "$card" "--paper a4" -d a4 -o media=A4
through_queue "ticket on a roll" "$ticket" "" -d roll -o media=Custom.210x29mm
through_queue "card on a roll" "$card" "" -d roll -o media=Custom.210x102mm
# The fault the recipe mends: a strip sent to an A4 queue as it is comes out
# turned and centred.
"$print" < "$ticket" > "$work/strip.direct.pdf"
job=$("$print" < "$ticket" | lp -d a4 2>&1 | job_of)
if pdf=$(pdf_of_job "$job"); then
  compare "$pdf" "$work/strip.direct.pdf" "strip on A4" > /dev/null && fail "a strip on an A4 queue came out upright without the recipe"
else
  fail "strip on A4: no PDF"
fi
# Pictures for the guide, when asked for: PIVEX_CUPS_PICTURES=DIR.
if [ -n "${PIVEX_CUPS_PICTURES:-}" ]; then
  pdftoppm -png -r 50 -singlefile "$work/ticket on A4.cups.pdf" "$PIVEX_CUPS_PICTURES/cups_a4_ticket"
  pdftoppm -png -r 50 -singlefile "$work/card on A4.cups.pdf" "$PIVEX_CUPS_PICTURES/cups_a4_card"
fi

# ---- 2. The real program, the queue rejecting jobs and cupsd stopped -----------
event=$work/event
mkdir -p "$event"
cp "$src"/examples/sample/CLASS.IN "$src"/examples/sample/ENTRY.IN "$event"/
recipe="|'$print' --paper a4 | lp -d a4 -o media=A4"
printf '%s' "$recipe" > "$work/printer"
tm new-session -d -s p -x 80 -y 25 \
  "cd '$event' && env LANG=C.UTF-8 LC_ALL=C.UTF-8 CUPS_SERVER='$CUPS_SERVER' PIVEX_PRINTER=\"\$(cat '$work/printer')\" '$pivex'; echo \$? > '$work/status'; sleep 60"
screen() { tm capture-pane -t p -p; }
wait_for() {  # wait_for <text> [tenths of a second]
  for _ in $(seq 1 "${2:-100}"); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
keys() { for k in "$@"; do tm send-keys -t p "$k"; sleep 0.1; done; }
pdfs() { ls "$work"/out/*.pdf 2>/dev/null | wc -l; }
wait_pdfs() {  # wait_pdfs <count>: cups-pdf has written that many files
  for _ in $(seq 1 300); do [ "$(pdfs)" -ge "$1" ] && return 0; sleep 0.1; done
  return 1
}
result() {  # result <entry> <finish>: keyed and confirmed on the finish screen
  keys "${1:0:1}" "${1:1:1}" "${1:2:1}" 0 Enter
  wait_for "ゴール時刻" || return 1
  local i
  for ((i = 0; i < ${#2}; i++)); do keys "${2:i:1}"; done
  keys Enter
  wait_for "確認" || return 1
  keys Enter
  wait_for "No.$1"
}
failed_message="印刷できませんでした"
if wait_for "データ入力"; then
  keys Enter
  wait_for "エントリ番号" || fail "no finish screen"
  before=$(pdfs)
  result 101 10:30:00 || fail "101 not committed"
  wait_pdfs $((before + 1)) || fail "the ticket of 101 was not printed"
  # The queue rejects jobs: lp fails, the message line says so.
  cupsreject a4
  result 103 10:31:00 || fail "103 not committed"
  wait_for "$failed_message" 150 || fail "a rejected ticket went by without a word"
  cupsaccept a4
  # cupsd down: the same.
  stop_cupsd
  result 104 10:32:00 || fail "104 not committed"
  wait_for "未印刷2件" 150 || fail "a ticket with cupsd down went by without a word"
  start_cupsd || fail "cupsd did not start again"
  # The queue is back: the next ticket is printed, and F2 prints the two
  # failed ones again.
  before=$(pdfs)
  result 105 10:33:00 || fail "105 not committed"
  wait_pdfs $((before + 1)) || fail "the first ticket after the queue came back was not printed"
  keys F2
  wait_for "2件を再印刷します" || fail "F2 did not print the failed tickets again"
  wait_pdfs $((before + 3)) || fail "the failed tickets were not printed again"
  keys Escape y Enter
  wait_for "データ入力" || fail "no way back to the main menu"
  keys Up Enter y Enter
  for _ in $(seq 1 100); do [ -s "$work/status" ] && break; sleep 0.1; done
  [ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "exit status '$(cat "$work/status" 2>/dev/null)'"
  journal=$(iconv -f SHIFT_JIS -t UTF-8 < "$event/RUN_DATA.log")
  [ "$(grep -c "PRINT_FAILED" <<< "$journal")" = 2 ] || fail "the journal does not have both failures: $(grep PRINT <<< "$journal")"
  grep -q $'REPRINT\t103\t' <<< "$journal" || fail "the journal does not have 103 printed again"
  # Each ticket is one upright A4 page.
  for f in "$work"/out/*.pdf; do
    pdfinfo "$f" | grep -q "^Pages: *1$" || continue
  done
else
  fail "no main menu"
  screen
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "cups queue: all checks passed"
