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

  # The exchange above rotated the sandbox's refresh token; mint a fresh one
  # for the data source through the sandbox's control port.
  control=$(field control_port)
  token=$(curl -sS -X POST "http://127.0.0.1:$control/_sandbox/tokens" |
          /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["refresh_token"])')
  cat > "$demo/odbc.ini" <<INI
[XeroSandbox]
Driver = Xero
Description = Xero sandbox on 127.0.0.1:$port
uri = https://127.0.0.1:$port/api.xro/2.0
token_uri = https://127.0.0.1:$port/connect/token
login_uri = https://127.0.0.1:$port/identity/connect/authorize
connections_uri = https://127.0.0.1:$port/connections
cert = $ca
client_id = $(field client_id)
client_secret = $(field client_secret)
organisation = $(field tenant_name)
refresh_token = $token
INI
  echo
  echo "Data source XeroSandbox registered in $demo/odbc.ini"
  echo "\$ isql -v XeroSandbox"
  echo quit | isql -v XeroSandbox
  if grep -q "refresh_token = $token" "$demo/odbc.ini"; then
    echo "refresh token in odbc.ini unchanged (unexpected)"
  else
    echo "The driver rotated the refresh token and wrote the new one back to odbc.ini."
  fi
  echo
  echo "Driver information through pyodbc:"
  /usr/bin/python3 - <<PY
import pyodbc
c = pyodbc.connect("DSN=XeroSandbox", autocommit=True)
for name in ("SQL_DRIVER_NAME", "SQL_DRIVER_VER", "SQL_DBMS_NAME", "SQL_DATA_SOURCE_NAME"):
    print("  %-22s %s" % (name, c.getinfo(getattr(pyodbc, name))))
c.close()
PY
  echo
  # Each query runs in a new isql session (a fresh connection, so the
  # driver's query cache starts empty); after it, the number of calls it made
  # to the accounting API, read from the sandbox's request log.
  api_calls() {
    curl -sS "http://127.0.0.1:$control/_sandbox/requests" | /usr/bin/python3 -c '
import json, sys
print(sum(1 for r in json.load(sys.stdin) if r["path"].startswith("/api.xro/")))'
  }
  run_isql() {  # run_isql "title" "SQL" [lines to show]
    echo
    echo "== $1"
    echo "\$ echo \"$2\" | isql -b -c -d'|' XeroSandbox"
    local before after
    before=$(api_calls)
    echo "$2" | isql -b -c -d'|' XeroSandbox | sed -n "1,${3:-12}p"
    after=$(api_calls)
    echo "-- API calls: $((after - before))"
  }
  echo "Queries through isql (conditions Xero can take go into its request):"
  run_isql "A filtered invoice list" \
    "SELECT InvoiceNumber, Status, Total, AmountDue FROM Invoices WHERE Status = 'AUTHORISED' AND Total > 40000"
  invoice_id=$(echo "SELECT InvoiceID FROM Invoices WHERE InvoiceNumber = 'INV-00006'" |
               isql -b -x0x09 XeroSandbox | tr -d ' \r' | grep -E '^[0-9a-f-]{36}$' | head -1 || true)
  run_isql "The line items of invoice INV-00006" \
    "SELECT LineItemID, Description, Quantity, UnitAmount, LineAmount FROM InvoiceLineItems WHERE InvoiceID = '$invoice_id'"
  run_isql "Invoices joined to their contacts (one keyed look-up per distinct contact)" \
    "SELECT i.InvoiceNumber, c.Name, i.Total FROM Invoices i, Contacts c WHERE i.ContactID = c.ContactID AND i.Total > 45000"
  run_isql "The requests a query would make, shown without calling Xero (EXPLAIN)" \
    "EXPLAIN SELECT InvoiceNumber, Total FROM Invoices WHERE Status = 'PAID' ORDER BY Total DESC"
  run_isql "A catalog listing: the tables (SQLTables, answered from the driver's catalogue)" \
    "help" 14
  run_isql "The columns of Invoices (SQLColumns)" "help Invoices" 10
  run_isql "The information schema" \
    "SELECT TABLE_NAME, TABLE_TYPE FROM INFO_SCHEMA.TABLES WHERE TABLE_NAME = 'Invoices' OR TABLE_NAME = 'InvoiceLineItems'"
  run_isql "A view, stored with the data source by one session ..." \
    "CREATE VIEW BigInvoices AS SELECT InvoiceNumber, Status, Total FROM Invoices WHERE Total > 65000"
  run_isql "... and read by another" "SELECT * FROM BigInvoices"
  echo
  echo "The requests the queries sent to the sandbox:"
  curl -sS "http://127.0.0.1:$control/_sandbox/requests" | /usr/bin/python3 -c '
import json, sys
for r in json.load(sys.stdin):
    if r["path"].startswith("/api.xro/"):
        print("  GET", r["path"], " ".join("%s=%s" % kv for kv in sorted(r["params"].items())))
' | tail -16
fi
