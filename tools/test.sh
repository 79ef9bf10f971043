#!/usr/bin/env bash
# Checks the layout (tools/format.sh), then builds and runs the whole test suite twice: a plain build, then one under
# AddressSanitizer and UndefinedBehaviorSanitizer. Each build also runs the
# suite once more, each test binary (one per floor, and the system tests) as a
# single process in a shuffled order, so that state one
# test leaves behind shows up in another (QGS_SHUFFLE_SEED=N repeats an order).
# Last, every fuzz target runs briefly over its seed corpus (tools/fuzz.sh,
# clang). The run ends with one summary of every step that ran.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh g++ cmake make libgtest-dev telnet
# The layout first: a file that strays from .clang-format fails the run.
bash tools/deps.sh clang-format
bash tools/format.sh --check
# clang only for the fuzz targets: without it they are skipped.
bash tools/deps.sh clang libclang-rt-dev || echo "clang could not be installed"
jobs="$(nproc)"
seed="${QGS_SHUFFLE_SEED:-$(( $(date +%s) % 100000 ))}"

# One summary at the end, of every step that ran (also when one failed).
logs="$(mktemp -d)"
summary=()
print_summary() {
  local status=$?
  echo
  echo "==== Summary ===="
  local line
  for line in "${summary[@]}"; do echo "$line"; done
  if [ "$status" -eq 0 ]; then
    echo "All tests passed."
  else
    echo "FAILED (exit status $status): see the output above the summary."
  fi
  rm -rf "$logs"
}
trap print_summary EXIT
# The sum of the first numbers on the GoogleTest summary lines ("[  PASSED  ]
# 396 tests.") of one or more runs' output.
first_numbers() {
  local tag="$1" file sum=0 n
  shift
  for file in "$@"; do
    n="$(grep -m1 -F "[$tag]" "$file" | grep -o '[0-9][0-9]*' | head -1 || true)"
    sum=$((sum + ${n:-0}))
  done
  echo "$sum"
}
# "N passed, M skipped of T tests (X ms)" from GoogleTest runs' output.
gtest_counts() {
  local passed skipped total took
  passed="$(first_numbers '  PASSED  ' "$@")"
  skipped="$(first_numbers '  SKIPPED ' "$@")"
  total="$(first_numbers '==========' "$@")"
  took="$(cat "$@" | grep -F '[==========]' | grep -o '[0-9]* ms' | grep -o '[0-9]*' \
    | awk '{ms += $1} END {print ms + 0}')"
  echo "$passed passed, $skipped skipped of $total tests ($took ms)"
}

for variant in plain sanitize; do
  dir="build/test-$variant"
  flag=OFF
  [ "$variant" = sanitize ] && flag=ON
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DQGS_SANITIZE=$flag >/dev/null
  cmake --build "$dir" -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$dir" --output-on-failure -j"$jobs" \
    | tee "$logs/ctest-$variant"
  skipped="$(grep -c '(Skipped)' "$logs/ctest-$variant" || true)"
  summary+=("$variant, ctest: $(grep -m1 'tests passed' "$logs/ctest-$variant"), $skipped skipped;\
 $(grep -m1 'Total Test time' "$logs/ctest-$variant" | sed 's/ *Total Test time (real) = */in /')")
  # Each floor's test binary (tests/test_binaries.txt) as one process.
  shuffled=()
  while IFS= read -r binary; do
    log="$logs/shuffled-$variant-$(basename "$binary")"
    echo "One process, shuffled: $binary --gtest_shuffle --gtest_random_seed=$seed"
    ASAN_OPTIONS=detect_leaks=1 "$binary" --gtest_shuffle --gtest_random_seed="$seed" \
      --gtest_brief=1 | tee "$log"
    shuffled+=("$log")
  done <"$dir/tests/test_binaries.txt"
  summary+=("$variant, one process a binary, shuffled (seed $seed): $(gtest_counts "${shuffled[@]}")")
done
bash tools/fuzz.sh | tee "$logs/fuzz"
passed_targets="$(grep -c '^fuzz: .* passed (' "$logs/fuzz" || true)"
if grep -q 'fuzz targets skipped' "$logs/fuzz"; then
  summary+=("fuzz: skipped (no clang++)")
else
  summary+=("fuzz: $passed_targets targets passed their seeds and 3 s of fuzzing each")
fi
