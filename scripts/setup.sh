# Shared set-up for test.sh and demo.sh: the Debian packages the build and
# tests need, installed only when missing.
CV_PACKAGES="build-essential cmake ninja-build pkg-config libssl-dev libxml2-dev unixodbc unixodbc-dev
odbcinst bison flex python3 python3-pyodbc libgtest-dev libgmock-dev openssl curl sqlite3 clang-format"
# Only the benchmarks need these: the SQLite ODBC driver bench/run.sh compares
# with, and SQLite's headers for bench/sort.sh.
CV_BENCH_PACKAGES="libsqliteodbc libsqlite3-dev"

cv_install_packages() {
  local missing=()
  for p in $CV_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -q >/dev/null
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}" >/dev/null
  fi
}
