#!/usr/bin/env bash
# Bounded libFuzzer session over the SQL parser, seeded with the statements of
# the golden corpus. Usage: tests/fuzz/run_sql_fuzz.sh [seconds] (default 60).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}
# Other modules are only held to GCC's warning set; clang's extra format check is
# not made fatal here.
CC=clang CXX=clang++ CXXFLAGS="-Wno-error=format-security" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCV_SANITIZE=ON -DCV_FUZZ=ON -DCV_TESTS=OFF >/dev/null
cmake --build "$build" --target sql_parse_fuzzer
corpus="$build/sql_fuzz_corpus"
mkdir -p "$corpus"
n=0
grep -hv -e '^#' -e '^= ' -e '^! ' -e '^$' tests/unit/sql/golden/*.txt | while IFS= read -r line; do
  n=$((n + 1))
  printf '%s' "$line" > "$corpus/seed$n"
done
ASAN_OPTIONS=detect_leaks=1 "$build/tests/fuzz/sql_parse_fuzzer" -max_total_time="$seconds" \
  -max_len=4096 -timeout=10 -dict=tests/fuzz/sql.dict -artifact_prefix="$build/" "$corpus"
