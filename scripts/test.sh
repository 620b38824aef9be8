#!/usr/bin/env bash
# Builds everything and runs every test: a normal build, then the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --test
bash scripts/check-layers.sh
# PIVEX_JOBS limits the parallel build and test jobs (default: every processor).
jobs=${PIVEX_JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIVEX_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPIVEX_SANITIZE=ON -DPIVEX_BENCH=OFF -DPIVEX_TESTS=ON >/dev/null
cmake --build build-asan -j"$jobs"

if [ -d tests/fuzz ] && ls tests/fuzz/*_fuzz.cc >/dev/null 2>&1; then
  CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DPIVEX_FUZZ=ON -DPIVEX_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j"$jobs" --target $(cd tests/fuzz && ls *_fuzz.cc | sed 's/\.cc$//')
  for f in tests/fuzz/*_fuzz.cc; do
    name=$(basename "$f" .cc)
    corpus=tests/fuzz/corpus/${name%_fuzz}
    mkdir -p build-fuzz/corpus/"$name"
    echo "fuzz: $name (20 s)"
    ./build-fuzz/"$name" -max_total_time=20 -print_final_stats=0 build-fuzz/corpus/"$name" $( [ -d "$corpus" ] && echo "$corpus" ) >build-fuzz/"$name".log 2>&1 \
      || { tail -40 build-fuzz/"$name".log; exit 1; }
  done
fi

echo "== sanitizer build =="
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs" -E '^e2e_')
echo "== normal build =="
(cd build && ctest --output-on-failure -j"$jobs")
