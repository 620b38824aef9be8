#!/usr/bin/env bash
# The race day stopped part-way and taken up again: the program is killed
# (kill -9, between two steps or just before the key that would store a
# step's work) or left with 終了, started again in the same folder, and the
# day finished from where it stopped. The final run data file and every
# report must equal the uninterrupted day's reviewed files. A few fixed stop
# points keep the test repeatable; one more is drawn at random and printed
# (rerun it with E2E_STOP=<step>:<how>).
#   usage: race_day_restart.sh <pivex> <source-dir>
set -u
E2E_PIVEX=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

. "$here/lib/preamble.sh" restart
. "$here/lib/terminal.sh"
. "$here/lib/race_day_steps.sh"
. "$here/lib/golden.sh"
# Each stop point runs in its own tmux server, a few at a time.
sockets=()
E2E_AT_EXIT+=('for s in "${sockets[@]}"; do tmux -L "$s" kill-server >/dev/null 2>&1; done')

# One day with one stop: <step>:<how>, how = kill (after the step before),
# midway (inside the step, before its storing key) or quit (終了 after the
# step before).
run_with_stop() {  # run_with_stop <step>:<how>
  local at=${1%:*} how=${1#*:} i
  E2E_SOCK="pivex-restart-$$-$at-$how"
  E2E_DIR=$work/$at-$how/event
  E2E_SHOTS=$work/$at-$how/screens
  mkdir -p "$E2E_DIR" "$E2E_SHOTS"
  cp "$src"/examples/sample/CLASS.IN "$src"/examples/sample/ENTRY.IN "$E2E_DIR"/
  E2E_AT=main
  start_pivex "$E2E_DIR"
  build_race_day
  for ((i = 0; i < at; i++)); do eval "${RACE_DAY[i]}"; done
  case $how in
    kill) kill_pivex ;;
    quit) quit ;;
    midway) (E2E_MIDWAY=1; eval "${RACE_DAY[at]}"; kill_pivex) || exit 1 ;;
  esac
  E2E_AT=main
  start_pivex "$E2E_DIR"
  for ((i = at; i < ${#RACE_DAY[@]}; i++)); do eval "${RACE_DAY[i]}"; done
  quit
  tm kill-server >/dev/null 2>&1
}

# Runs one stop point and compares its end; the verdict goes to <dir>/verdict.
check_stop() {  # check_stop <step>:<how>
  local dir=$work/${1%:*}-${1#*:} began=$SECONDS
  mkdir -p "$dir"
  if (run_with_stop "$1") > "$dir/log" 2>&1; then
    golden_failures=0
    check_against_golden "$dir/event" "$dir/screens" "$src/tests/fixtures/e2e" restarted >> "$dir/log" 2>&1
    if [ "$golden_failures" -ne 0 ]; then
      echo "FAIL: stop $1: the day did not end as the uninterrupted one" >> "$dir/log"
    else
      echo "stop $1: same end ($((SECONDS - began)) s)" > "$dir/verdict"
    fi
  else
    echo "FAIL: stop $1: the day could not be finished" >> "$dir/log"
  fi
}

failures=0
E2E_DIR=$work/steps
mkdir -p "$E2E_DIR"
cp "$src"/examples/sample/ENTRY.IN "$E2E_DIR"/
build_race_day
steps=${#RACE_DAY[@]}
if [ -n "${E2E_STOP:-}" ]; then
  stops=("$E2E_STOP")
else
  # In the absentee batch; just after a preliminary commit; 終了 after the
  # final start times; before a final result is confirmed; before a report
  # is written (it is then written over); then one at random.
  # Each stop point has its own folder and tmux server, named after it: the
  # random one is drawn again until it differs from the fixed ones.
  hows=(kill midway quit)
  stops=(1:midway 60:kill 149:quit 200:midway 250:midway)
  while random="$((RANDOM % (steps - 1) + 1)):${hows[RANDOM % 3]}"; [[ " ${stops[*]} " == *" $random "* ]]; do :; done
  stops+=("$random")
  echo "random stop point: $random (of $steps steps)"
fi
jobs=${E2E_JOBS:-3}
running=0
for stop in "${stops[@]}"; do
  sockets+=("pivex-restart-$$-${stop%:*}-${stop#*:}")
  check_stop "$stop" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait
for stop in "${stops[@]}"; do
  dir=$work/${stop%:*}-${stop#*:}
  if [ -s "$dir/verdict" ]; then
    cat "$dir/verdict"
  else
    cat "$dir/log"
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures stop point(s) failed"
  exit 1
fi
echo "race day restart: all stop points passed"
