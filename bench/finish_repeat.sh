#!/usr/bin/env bash
# Runs finish_bench several times and prints, per case, the median and the
# spread (lowest..highest) over the runs of ready/bare ("ratio"), of the
# commit's ready time and of the bare durable write.
#   usage: bash bench/finish_repeat.sh BUILD_DIR [RUNS] [FILTER]
# PIVEX_BENCH_DIR as for finish_bench (the disk the event would use).
set -euo pipefail
build="$1"
runs="${2:-5}"
filter="${3:-.}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for i in $(seq "$runs"); do
  "$build/finish_bench" --benchmark_filter="$filter" --benchmark_format=json >"$out/run$i.json" 2>/dev/null
done
python3 - "$out" "$runs" <<'PY'
import json, sys, statistics
out, runs = sys.argv[1], int(sys.argv[2])
cases = {}
for i in range(1, runs + 1):
    for b in json.load(open(f"{out}/run{i}.json"))["benchmarks"]:
        name = b["name"].split("/iterations")[0].replace("BM_CommitAgainstBareDurableWrite/", "")
        cases.setdefault(name, []).append(b)
def fig(v):
    return f"{statistics.median(v):7.2f} ({min(v):.2f}..{max(v):.2f})"
print(f"{'case':46} {'ratio median (range)':24} {'ready_us':26} {'bare_us':26}")
for name, bs in cases.items():
    r = [b["ratio"] for b in bs]
    ready = [b["ready_us"] for b in bs]
    bare = [b["bare_us"] for b in bs]
    print(f"{name:46} {fig(r):24} {fig(ready):26} {fig(bare):26}")
PY
