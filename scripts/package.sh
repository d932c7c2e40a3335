#!/usr/bin/env bash
# Builds the Debian package odbc-xero_<version>-1_<arch>.deb: a release
# build (no sanitizers, no tests) with the /usr prefix in build-package/,
# packed by CPack. Prints the package's path.
#   scripts/package.sh            # then: sudo apt install ./build-package/odbc-xero_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
. ./scripts/setup.sh
CV_PACKAGES="$CV_PACKAGES dpkg-dev file"
cv_install_packages
build=${BUILD_DIR:-build-package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCV_TESTS=OFF -DCV_SANITIZE=OFF \
      -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j"$(nproc)" --target package >/dev/null
ls "$(pwd)/$build"/odbc-xero_*.deb
