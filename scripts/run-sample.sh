#!/usr/bin/env bash
# Builds every program of Pivex (pivex, pivex-iof and the others, into build/)
# and starts pivex on the bundled sample event in a scratch folder, so the
# sample in examples/ stays clean. Extra arguments go to pivex. Needs only
# the build packages; the tests are not built here (scripts/test.sh does).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# PIVEX_JOBS limits the parallel build jobs (default: every processor).
cmake --build "$root/build" -j"${PIVEX_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target programs >/dev/null
scratch="${PIVEX_SCRATCH:-$root/build/sample-event}"
mkdir -p "$scratch"
for f in CLASS.IN ENTRY.IN; do
  [ -e "$scratch/$f" ] || cp "$root/examples/sample/$f" "$scratch/$f"
done
cd "$scratch"
# Flash tickets and control cards of the sample event go to a file beside it
# unless a printer is named; with no printer at all every ticket would wait
# for one (ESC skips it).
export PIVEX_PRINTER="${PIVEX_PRINTER:-$scratch/printer.out}"
exec "$root/build/pivex" "$@"
