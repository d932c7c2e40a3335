#!/usr/bin/env bash
# Build the driver, start the local Xero sandbox, register driver and data
# source in a private odbcinst.ini/odbc.ini and run sample queries.
set -euo pipefail
cd "$(dirname "$0")"
. ./scripts/setup.sh
cv_install_packages
build=${BUILD_DIR:-build-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCV_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

demo=$(mktemp -d /tmp/cv-demo.XXXXXX)
export ODBCSYSINI=$demo ODBCINI=$demo/odbc.ini
driver=$(pwd)/$build/libcv0.so
cat > "$demo/odbcinst.ini" <<INI
[Xero]
Description = Xero ODBC driver
Driver = $driver
INI
echo "Driver registered in $demo/odbcinst.ini"
odbcinst -q -d

sandbox_pid=""
cleanup() { [ -n "$sandbox_pid" ] && kill "$sandbox_pid" 2>/dev/null; rm -rf "$demo"; }
trap cleanup EXIT

if [ -x sandbox/run ]; then
  /usr/bin/python3 sandbox/run --port 0 --state-dir "$demo/sandbox" > "$demo/sandbox.json" &
  sandbox_pid=$!
  for _ in $(seq 100); do [ -s "$demo/sandbox.json" ] && break; sleep 0.1; done
  port=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["port"])' "$demo/sandbox.json")
  ca=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["ca_file"])' "$demo/sandbox.json")
  echo "Sandbox listening on 127.0.0.1:$port"
  field() { /usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$demo/sandbox.json" "$1"; }
  echo "\$ curl --cacert ca.pem -u CLIENT_ID:SECRET -d grant_type=refresh_token -d refresh_token=... https://127.0.0.1:$port/connect/token"
  access=$(curl -sS --cacert "$ca" -u "$(field client_id):$(field client_secret)" \
             --data-urlencode grant_type=refresh_token --data-urlencode "refresh_token=$(field refresh_token)" \
             "https://127.0.0.1:$port/connect/token" |
           /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["access_token"])') || access=none
  echo "\$ curl --cacert ca.pem -H 'Authorization: Bearer ...' https://127.0.0.1:$port/connections"
  curl -sS --cacert "$ca" -H "Authorization: Bearer $access" "https://127.0.0.1:$port/connections" || true
  echo
fi
