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
ASAN_OPTIONS=detect_leaks=1 "$build/tests/fuzz/${target}_fuzzer" -max_total_time="$seconds" \
  -max_len=8192 -timeout=10 -artifact_prefix="$build/${target}-" "$work" "tests/fuzz/corpus/$target"
