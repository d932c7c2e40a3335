#!/usr/bin/env bash
# Builds the sort benchmark (optimised, no sanitizers) and runs it:
#   bench/sort.sh [rows] [work_mem_mb]     (defaults: 1000000 rows, 4 MB)
set -euo pipefail
cd "$(dirname "$0")/.."
. ./scripts/setup.sh
CV_PACKAGES="$CV_PACKAGES $CV_BENCH_PACKAGES"
cv_install_packages
build=${BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCV_BENCH=ON -DCV_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target sort_bench | grep -v "^\[" || true
work=$(mktemp -d /tmp/cv_sort_bench.XXXXXX)
trap 'rmdir "$work" 2>/dev/null || true' EXIT
"$build/bench/sort_bench" "$work" "${1:-1000000}" "${2:-4}"
