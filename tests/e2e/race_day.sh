#!/usr/bin/env bash
# A whole race day through the real program in a terminal (tmux, 80x25,
# UTF-8), typed key by key from an empty folder holding the sample event:
# import, preliminary control cards, absentees, preliminary finishes with
# every result status, a cancel and a correction, the confirmed ranks, the
# final start times, a class edit and a late entry, final finishes, every
# report to a file, quit. The run data file (decoded), the reports, the
# printer stream and the screens passed through are compared with the
# reviewed files in tests/fixtures/e2e.
#   usage: race_day.sh <pivex> <source-dir>
# After a deliberate change of the program's output, PIVEX_UPDATE_GOLDEN=1
# writes the new files there instead; review them (iconv -f SHIFT_JIS) before
# committing them.
set -u
E2E_PIVEX=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

. "$here/lib/preamble.sh" raceday
. "$here/lib/terminal.sh"
. "$here/lib/race_day_steps.sh"
. "$here/lib/golden.sh"

E2E_DIR=$work/event
E2E_SHOTS=$work/screens
mkdir -p "$E2E_DIR" "$E2E_SHOTS"
cp "$src"/examples/sample/CLASS.IN "$src"/examples/sample/ENTRY.IN "$E2E_DIR"/

began=$SECONDS
start_pivex "$E2E_DIR"
build_race_day
for step in "${RACE_DAY[@]}"; do eval "$step"; done
quit
echo "race day typed in $((SECONDS - began)) s (${#RACE_DAY[@]} steps)"

check_against_golden "$E2E_DIR" "$E2E_SHOTS" "$src/tests/fixtures/e2e"
if [ "$golden_failures" -ne 0 ]; then
  echo "$golden_failures check(s) failed"
  exit 1
fi
echo "race day: all checks passed"
