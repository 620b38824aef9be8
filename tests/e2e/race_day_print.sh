#!/usr/bin/env bash
# The whole race day of race_day.sh, printed through pivex-print the way an
# organiser prints on an office printer: PIVEX_PRINTER is a print command
# that keeps each job's bytes and makes its PDF. Every job gives one PDF
# (a set-up alone is no job), pivex-print knows every byte, a ticket is one
# page and a card job one page per card, and the jobs laid end to end are the
# reviewed printer stream of the race day, byte for byte.
#   usage: race_day_print.sh <pivex> <source-dir>
set -u
E2E_PIVEX=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
print=$(dirname "$E2E_PIVEX")/pivex-print

. "$here/lib/preamble.sh" raceprint pdfinfo python3
[ -x "$print" ] || { echo "FAIL: no pivex-print beside $E2E_PIVEX"; exit 1; }
. "$here/lib/terminal.sh"
. "$here/lib/race_day_steps.sh"

E2E_DIR=$work/event
E2E_SHOTS=$work/screens
jobs=$work/jobs
mkdir -p "$E2E_DIR" "$E2E_SHOTS" "$jobs"
cp "$src"/examples/sample/CLASS.IN "$src"/examples/sample/ENTRY.IN "$E2E_DIR"/

# One folder per job: its bytes, its PDF, what pivex-print said, its status.
E2E_PRINTER="|d=\$(mktemp -d '$jobs/job.XXXXXX') && tee \"\$d/stream.prn\" | '$print' --out \"\$d/job.pdf\" 2>\"\$d/err\"; echo \$? >\"\$d/status\""

start_pivex "$E2E_DIR"
build_race_day
for step in "${RACE_DAY[@]}"; do eval "$step"; done
quit

# The last job's command may still be at work when the program has ended.
for _ in $(seq 1 300); do
  pending=0
  for d in "$jobs"/job.*; do [ -s "$d/status" ] || pending=1; done
  [ "$pending" = 0 ] && break
  sleep 0.1
done

python3 - "$jobs" "$src/tests/fixtures/e2e/printer.out" <<'CHECK'
import os, re, subprocess, sys

jobs_dir, golden_path = sys.argv[1], sys.argv[2]
golden = open(golden_path, "rb").read()
separator = b"----\t\t----\r\n\n"
ticket_setup = b"\x1b\x40\x1b\x50\x1c\x53\x01\x01\x1b\x20\x00\x1b\x44\x32\x4a\x00"
failures = []

jobs = []
for name in sorted(os.listdir(jobs_dir)):
    d = os.path.join(jobs_dir, name)
    read = lambda f, mode="rb": open(os.path.join(d, f), mode).read() if os.path.exists(os.path.join(d, f)) else None
    jobs.append({"name": name, "stream": read("stream.prn") or b"", "err": read("err", "r"),
                 "status": (read("status", "r") or "").strip(), "pdf": os.path.join(d, "job.pdf")})

pdfs = tickets = cards = 0
for j in jobs:
    s = j["stream"]
    if j["status"] != "0":
        failures.append("%s: pivex-print ended with %r" % (j["name"], j["status"]))
    if not os.path.exists(j["pdf"]):
        # Only a set-up prints nothing: the finish screen opened for the last time.
        if s.replace(ticket_setup, b"") != b"" or j["err"] != "pivex-print: nothing to print\n":
            failures.append("%s: no PDF for a job that prints (%r)" % (j["name"], j["err"]))
        continue
    pdfs += 1
    if j["err"] != "":
        failures.append("%s: pivex-print said %r" % (j["name"], j["err"]))
    info = subprocess.run(["pdfinfo", j["pdf"]], capture_output=True, text=True).stdout
    m = re.search(r"^Pages:\s+(\d+)$", info, re.M)
    pages = int(m.group(1)) if m else -1
    if separator in s:
        tickets += 1
        if s.count(separator) != 1 or pages != 1:
            failures.append("%s: a ticket job of %d tickets on %d pages" % (j["name"], s.count(separator), pages))
    else:
        cards += 1
        if pages != s.count(b"\x0c"):
            failures.append("%s: %d cards on %d pages" % (j["name"], s.count(b"\x0c"), pages))

# The jobs, in some order, are the race day's stream: lay them end to end.
# The stream ends with the ticket set-up of the finish screen's last
# drawing; no ticket followed it, so it is no print job (a print command
# gets no empty job).
if golden.endswith(ticket_setup):
    golden = golden[: -len(ticket_setup)]
if any(j["stream"].replace(ticket_setup, b"") == b"" for j in jobs):
    failures.append("a print job of a set-up alone")
def tile(pos, left):
    if pos == len(golden):
        return not left
    tried = set()
    for i, s in enumerate(left):
        if s in tried or not s or not golden.startswith(s, pos):
            continue
        tried.add(s)
        if tile(pos + len(s), left[:i] + left[i + 1:]):
            return True
    return False

sys.setrecursionlimit(10000)
if not tile(0, [j["stream"] for j in jobs]):
    failures.append("the jobs laid end to end are not the race day's printer stream")
if tickets != golden.count(separator):
    failures.append("%d ticket PDFs for %d tickets" % (tickets, golden.count(separator)))

print("race day through pivex-print: %d jobs, %d PDFs (%d tickets, %d card jobs)" % (len(jobs), pdfs, tickets, cards))
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
CHECK
