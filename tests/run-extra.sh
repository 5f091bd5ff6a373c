#!/usr/bin/env bash
# Runs with the test suite (build.sh passes its build folder as $1): builds the libFuzzer programs
# of tests/fuzz with clang in a folder of their own and runs each for a bounded time, about a minute
# in all. Seeds come from the shared fixtures when they are there. Exits non-zero when a fuzzer finds
# a crash, a hang or a leak. The seed is fixed, so a run on the same machine takes the same path.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
fuzz_dir="${build_dir%/}-fuzz"
total_seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}
fixtures=../shared/fixtures

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "run-extra: clang is not installed; fuzzers skipped"
  exit 0
fi

shopt -s nullglob
sources=(tests/fuzz/*_fuzz.cpp)
if [ ${#sources[@]} -eq 0 ]; then
  echo "run-extra: no fuzzers"
  exit 0
fi
targets=()
for s in "${sources[@]}"; do targets+=("$(basename "$s" .cpp)"); done

CC=clang CXX=clang++ cmake -S . -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVC_BUILD_FUZZERS=ON -DVC_BUILD_GUI=OFF -DVC_BUILD_TESTS=OFF -DVC_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$fuzz_dir" -j "$jobs" --target "${targets[@]}"

per_fuzzer=$(( total_seconds / ${#targets[@]} ))
[ "$per_fuzzer" -lt 5 ] && per_fuzzer=5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  corpus="$work/$name"
  mkdir -p "$corpus" "$work/artifacts-$name"
  # "// seeds: ext ext" in the first lines of a fuzzer names the fixture extensions it is fed;
  # without it, the name before "_fuzz" is taken as the extension.
  exts=$(sed -n '1,5s#^// seeds:##p' "${sources[$i]}")
  [ -z "$exts" ] && exts=${name%_fuzz}
  if [ -d "$fixtures" ] && [ -n "$exts" ]; then
    for ext in $exts; do
      find "$fixtures" -type f -iname "*.$ext" -exec cp {} "$corpus/" \; 2>/dev/null || true
    done
  fi
  # A fuzzer may bring a script that makes more seeds with the peer tools: NAME.seeds.sh CORPUS.
  if [ -f "tests/fuzz/$name.seeds.sh" ]; then bash "tests/fuzz/$name.seeds.sh" "$corpus" || true; fi
  echo "run-extra: $name for ${per_fuzzer}s ($(ls "$corpus" | wc -l) seeds)"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
       "$fuzz_dir/tests/fuzz/$name" "$corpus" -seed=1 -max_total_time="$per_fuzzer" -timeout=10 \
       -rss_limit_mb=2048 -max_len=65536 -print_final_stats=0 \
       -artifact_prefix="$work/artifacts-$name/" >"$work/$name.log" 2>&1; then
    tail -n 60 "$work/$name.log"
    for a in "$work/artifacts-$name"/*; do
      echo "run-extra: $name input: $(od -An -tx1 -v "$a" | head -c 2000)"
    done
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "run-extra: fuzzers that failed: ${failed[*]}"
  exit 1
fi
echo "run-extra: all fuzzers ran clean"
