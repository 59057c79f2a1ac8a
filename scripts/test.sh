#!/usr/bin/env bash
# Checks the layout, then builds and runs every test: release and sanitizer builds under CTest,
# then the fuzzers.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$ROOT/scripts/deps.sh" "${BUILD_PACKAGES[@]}" clang libclang-rt-14-dev dpf-plugins-vst amsynth ardour xvfb sox midicsv fluidsynth locales clang-format-14

echo "== Format check"
bash "$ROOT/scripts/check_format.sh"

FUZZ_SECONDS=${FUZZ_SECONDS:-30}
# The sanitizer stages build with -O1 and line tables only: reports keep their file and line, and
# the builds take a third less time than with -O2 and full debug information.
SANITIZER_BUILD=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")

echo "== Release build and tests"
# RV_TESTS is named: the demo's build of the same folder switches the suites off.
build_tree "$ROOT/build/release" -DRV_UNITY=ON -DCMAKE_BUILD_TYPE=Release -DRV_TESTS=ON -DRV_WERROR=ON
ctest --test-dir "$ROOT/build/release" --output-on-failure --no-tests=error -j "$JOBS"

echo "== Sanitizer build (address, undefined) and tests"
# clang builds this stage: it compiles the suites in little more than half GCC's time, and its
# checks and warnings add to those of the GCC builds around it.
build_tree "$ROOT/build/asan" -DRV_UNITY=ON "${SANITIZER_BUILD[@]}" -DRV_SANITIZE=ON -DRV_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$ROOT/build/asan" --output-on-failure --no-tests=error -j "$JOBS"

echo "== ThreadSanitizer build: every suite with a test that runs two threads"
# GCC builds this one: its runtime is a shared library, so the suites' counting allocator can stand
# in for the allocation operators, which clang's static runtime defines itself. Every suite but the
# panel's has a test that starts a thread (grep tests/ for std::thread, std::async and jthread);
# a suite that gains one belongs here.
tsan_suites=(platform core engine sound control vst effect render e2e)
build_tree "$ROOT/build/tsan" -DRV_UNITY=ON "${SANITIZER_BUILD[@]}" -DRV_TSAN=ON -DRV_TESTS=ON -DRV_WERROR=ON -- \
  "${tsan_suites[@]/#/test_}" ravelcord vsthost rvembed
# The suites' labels pick the programs this stage built; any report fails the test.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir "$ROOT/build/tsan" --output-on-failure --no-tests=error -j "$JOBS" \
  -L "^($(IFS='|'; echo "${tsan_suites[*]}"))\$"

echo "== Fuzzing the archive, document, chunk, panel, expression, RIFF, SoundFont, WAV, MIDI file, BMP and global.txt readers for ${FUZZ_SECONDS}s each"
build_tree "$ROOT/build/fuzz" -DRV_UNITY=ON "${SANITIZER_BUILD[@]}" -DRV_FUZZ=ON -DRV_SANITIZE=ON -DRV_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# Each fuzzer runs for the same time; as many run at once as there are cores.
fuzz_one() {
  local target=$1 corpus seeds log status=0
  corpus="$ROOT/build/fuzz/corpus-$(basename "$target")"
  seeds="$ROOT/tests/fuzz/seeds/$(basename "$target")"
  log="$ROOT/build/fuzz/$(basename "$target").log"
  mkdir -p "$corpus"
  "$target" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 "$corpus" \
    $( [ -d "$seeds" ] && echo "$seeds" ) > "$log" 2>&1 || status=$?
  { echo "-- $(basename "$target") (exit status $status)"; tail -n 15 "$log"; }
  return "$status"
}
fuzz_failed=0
for target in "$ROOT"/build/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || fuzz_failed=1; done
  fuzz_one "$target" &
done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || fuzz_failed=1; done
if [ "$fuzz_failed" -ne 0 ]; then
  echo "A fuzzer found a fault: its log above, and the input it wrote in the current folder."
  exit 1
fi
echo "All test stages passed."
