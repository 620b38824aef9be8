# The punching stations of the end-to-end scripts: simulators fed line by
# line, the program started with its environment, the journal counted.
# Sourced after terminal.sh; needs work (the scratch folder) and SIM (the
# pivex-station-sim program).

# start_sim <name> <kind>: a simulator reading its script from a FIFO the
# test holds open, its link in $work/lines/<name>, what it tells in
# $work/sims/<name>.out (a name beside the link ending in .log would make the
# link look like a run data file with its journal).
sim_fds=()
start_sim() {
  local name=$1 kind=$2 fd
  mkdir -p "$work/lines" "$work/sims"
  mkfifo "$work/sims/$name.fifo"
  # The simulator holds no other simulator's FIFO open, so each sees the end
  # of its own script when the test closes it.
  (
    for fd in "${sim_fds[@]}"; do eval "exec $fd>&-"; done
    exec "$SIM" --kind "$kind" --link "$work/lines/$name" --script - < "$work/sims/$name.fifo" > "$work/sims/$name.out" 2>&1
  ) &
  E2E_AT_EXIT+=("kill $! 2>/dev/null")
  exec {fd}> "$work/sims/$name.fifo"
  eval "sim_$name=$fd"
  sim_fds+=("$fd")
  poll "the simulator $name" grep -q '^ready' "$work/sims/$name.out"
}
sim_say() { local fd; eval "fd=\$sim_$1"; printf '%s\n' "$2" >&"$fd"; }
sim_end() { local fd; eval "fd=\$sim_$1"; exec {fd}>&-; poll "the simulator $1 to finish its script" grep -qx done "$work/sims/$1.out"; }

journal_count() {  # journal_count <dir> <action>
  [ -f "$1/RUN_DATA.log" ] || { echo 0; return; }
  tr -d '\r' < "$1/RUN_DATA.log" | awk -F'\t' -v a="$2" '$2 == a' | wc -l
}
results_reach() { [ "$(journal_count "$1" RESULT)" -ge "$2" ]; }
wait_results() { poll "$2 results in the journal" results_reach "$1" "$2"; }

start_with_env() {  # start_with_env <dir> <env assignments...>
  local dir=$1
  shift
  rm -f "$dir.status" "$dir.pid"
  printf '%s' "$dir/printer.out" > "$dir.printer"
  if tm has-session -t "$E2E_SESSION" 2>/dev/null; then tm kill-session -t "$E2E_SESSION"; fi
  tm new-session -d -s "$E2E_SESSION" -x 80 -y 25 \
    "cd '$dir' && sh -c 'echo \$\$ > \"\$0.pid\"; exec env LANG=C.UTF-8 LC_ALL=C.UTF-8 PIVEX_PRINTER=\"\$(cat \"\$0.printer\")\" $* \"\$1\"' '$dir' '$E2E_PIVEX'; echo \$? > '$dir.status'; sleep 600"
  wait_highlight "データ入力"
  E2E_DIR=$dir
  E2E_AT=main
}

