#!/usr/bin/env bash
# The benchmark in one command: builds the driver and the benchmark programs
# in release mode (build-release/), then runs bench/bench.py, which starts the
# sandbox with the large data set and prints the table and the ratios.
# Extra arguments go to bench.py (--json FILE, --size small).
set -euo pipefail
cd "$(dirname "$0")/.."
. ./scripts/setup.sh
CV_PACKAGES="$CV_PACKAGES $CV_BENCH_PACKAGES"
cv_install_packages
build=${BUILD_DIR:-build-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCV_BENCH=ON -DCV_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target cv0 cv_bench_scan cv_bench_xmlfloor
exec /usr/bin/python3 bench/bench.py --build "$build" "$@"
