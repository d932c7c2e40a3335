#!/usr/bin/env bash
# Build with AddressSanitizer and UBSan and run every test.
# Installs what it needs with apt-get on a fresh Debian machine.
set -euo pipefail
cd "$(dirname "$0")"
. ./scripts/setup.sh
cv_install_packages
# The layout is part of the build: a file clang-format would change fails.
./scripts/check_format.sh
build=${BUILD_DIR:-build-asan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCV_SANITIZE=ON -DCV_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
