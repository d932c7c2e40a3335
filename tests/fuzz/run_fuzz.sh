#!/usr/bin/env bash
# Bounded libFuzzer session over one target, seeded with its corpus in
# tests/fuzz/corpus/<target>/ (left untouched: new inputs go to a working
# corpus in the build folder). Usage:
#   tests/fuzz/run_fuzz.sh <connstr|xml_reply|http_reply|token_json|token_file> [seconds]
# (default 60). A finding is written to $build/<target>-crash-... etc.
set -euo pipefail
cd "$(dirname "$0")/../.."
target=${1:?target}
seconds=${2:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}
# Other modules are only held to GCC's warning set; clang's extra format check is
# not made fatal here.
CC=clang CXX=clang++ CXXFLAGS="-Wno-error=format-security" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCV_SANITIZE=ON -DCV_FUZZ=ON -DCV_TESTS=OFF >/dev/null
cmake --build "$build" --target "${target}_fuzzer"
work="$build/${target}_fuzz_corpus"
mkdir -p "$work"
# FUZZ_RUNS=<n> runs n inputs instead of a time bound (the long runs: 10
# million per target). Allocation stacks and the 0xbe fill of new blocks are
# left out of ASan's work, and its quarantine is smaller: overflows, uses
# after free and leaks are still found, at 1.2 to 1.6 times the inputs a
# second. Inputs up to 2 KiB reached the same coverage as 8 KiB for the XML
# reply, HTTP reply and token file targets (the XML one ran 2.8 times as fast).
bound=("-max_total_time=$seconds")
[ -n "${FUZZ_RUNS:-}" ] && bound=("-runs=$FUZZ_RUNS")
# The token file target writes a file per input: memory-backed when possible.
tmp=${FUZZ_TMPDIR:-}
[ -z "$tmp" ] && { [ -d /dev/shm ] && [ -w /dev/shm ] && tmp=/dev/shm || tmp=${TMPDIR:-/tmp}; }
TMPDIR=$tmp \
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:malloc_context_size=0:max_malloc_fill_size=0:quarantine_size_mb=16} \
  "$build/tests/fuzz/${target}_fuzzer" "${bound[@]}" -print_final_stats=1 \
  -max_len="${FUZZ_MAX_LEN:-2048}" -timeout=10 -artifact_prefix="$build/${target}-" "$work" "tests/fuzz/corpus/$target"
