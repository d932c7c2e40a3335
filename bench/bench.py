#!/usr/bin/python3
"""Measures full scans of Invoices and InvoiceLineItems on the sandbox's large
data set (bench/run.sh builds what it needs and runs this).

For each table, in one run and side by side:
  - our driver through unixODBC, read by the C client (cv_bench_scan) and by
    pyodbc: rows per second, API calls (the sandbox's request log), CPU time
    per row of execute plus fetch, peak resident memory;
  - the libxml2 floor: the same XML replies (fetched again raw with the
    requests the driver made) parsed and walked by cv_bench_xmlfloor;
  - the same rows copied into SQLite and read through Debian's SQLite ODBC
    driver by the same two clients;
  - peak memory of the C client stopping after a fifth of the rows, to show
    that a forward-only scan runs in flat memory.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "sandbox"))
from fixture import Sandbox  # noqa: E402

API = "/api.xro/2.0/"
TABLES = [("Invoices", "Invoice"), ("InvoiceLineItems", "LineItem")]
# Debian's pyodbc belongs to the system's Python.
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
SQLITE_DRIVERS = ["/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                  "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so"]

PYODBC_SCAN = r"""
import json, resource, sys, time, pyodbc
def cpu():
    r = resource.getrusage(resource.RUSAGE_SELF)
    return r.ru_utime + r.ru_stime
def hwm():
    for line in open("/proc/self/status"):
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
conn = pyodbc.connect(sys.argv[1], autocommit=True)
cur = conn.cursor()
c0, w0 = cpu(), time.monotonic()
cur.execute(sys.argv[2])
rows = 0
while True:
    batch = cur.fetchmany(1000)
    if not batch:
        break
    rows += len(batch)
print(json.dumps({"rows": rows, "columns": len(cur.description),
                  "wall": time.monotonic() - w0, "cpu": cpu() - c0, "peak_kb": hwm()}))
"""

COPY_TO_SQLITE = r"""
import datetime, decimal, sqlite3, sys, pyodbc
src = pyodbc.connect(sys.argv[1], autocommit=True)
db = sqlite3.connect(sys.argv[2])
for table in sys.argv[3:]:
    cur = src.cursor().execute("SELECT * FROM " + table)
    cols = cur.description
    def decl(t):
        if t in (int, bool):
            return "INTEGER"
        if t is float:
            return "DOUBLE"
        if t is decimal.Decimal:
            return "NUMERIC"
        if t is datetime.datetime:
            return "TIMESTAMP"
        if t is datetime.date:
            return "DATE"
        return "TEXT"
    db.execute("DROP TABLE IF EXISTS %s" % table)
    db.execute("CREATE TABLE %s (%s)" % (table, ", ".join('"%s" %s' % (c[0], decl(c[1])) for c in cols)))
    def conv(v):
        if isinstance(v, decimal.Decimal):
            return str(v)
        if isinstance(v, (datetime.date, datetime.datetime)):
            return v.isoformat(sep=" ") if isinstance(v, datetime.datetime) else v.isoformat()
        return v
    ins = "INSERT INTO %s VALUES (%s)" % (table, ", ".join("?" * len(cols)))
    while True:
        batch = cur.fetchmany(1000)
        if not batch:
            break
        db.executemany(ins, [tuple(conv(v) for v in r) for r in batch])
db.commit()
"""


def run_json(cmd, env):
    out = subprocess.run(cmd, env=env, check=True, stdout=subprocess.PIPE, text=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build-release"),
                    help="build directory holding libcv0.so and bench/ programs")
    ap.add_argument("--size", default="large", choices=("small", "large"))
    ap.add_argument("--json", help="also write the measurements to this file")
    args = ap.parse_args()
    driver = os.path.join(args.build, "libcv0.so")
    scan_bin = os.path.join(args.build, "bench", "cv_bench_scan")
    floor_bin = os.path.join(args.build, "bench", "cv_bench_xmlfloor")
    sqlite_driver = next((p for p in SQLITE_DRIVERS if os.path.exists(p)), None)
    for p in (driver, scan_bin, floor_bin):
        if not os.path.exists(p):
            sys.exit("missing %s: run bench/run.sh" % p)
    if not sqlite_driver:
        sys.exit("missing the SQLite ODBC driver (Debian package libsqliteodbc)")

    work = tempfile.TemporaryDirectory(prefix="cv-bench-")
    with open(os.path.join(work.name, "odbcinst.ini"), "w") as f:
        f.write("[CV Bench]\nDriver=%s\n\n[SQLite3 Bench]\nDriver=%s\n" % (driver, sqlite_driver))
    open(os.path.join(work.name, "odbc.ini"), "w").close()
    env = dict(os.environ, ODBCSYSINI=work.name, ODBCINI=os.path.join(work.name, "odbc.ini"))
    os.environ.update(ODBCSYSINI=env["ODBCSYSINI"], ODBCINI=env["ODBCINI"])

    sb = Sandbox(size=args.size, minute_limit=1000000,
                 extra_args=["--day-limit", "10000000"]).start()
    try:
        def xero():
            keys = [("uri", sb.base_url + "/api.xro/2.0"),
                    ("token_uri", sb.base_url + "/connect/token"),
                    ("connections_uri", sb.base_url + "/connections"),
                    ("cert", sb.ca_file), ("client_id", sb.client_id),
                    ("client_secret", sb.client_secret),
                    ("refresh_token", sb.new_refresh_token())]
            return "DRIVER={CV Bench};" + "".join("%s=%s;" % kv for kv in keys)

        def api_calls():
            return [r for r in sb.requests() if r["path"].startswith(API)]

        def counted(cmd):
            sb.reset_requests()
            r = run_json(cmd, env)
            calls = api_calls()
            r["calls"] = len(calls)
            return r, calls

        sqlite_db = os.path.join(work.name, "copy.db")
        subprocess.run([PYTHON, "-c", COPY_TO_SQLITE, xero(), sqlite_db] +
                       [t for t, _ in TABLES], env=env, check=True)
        lite = "DRIVER={SQLite3 Bench};Database=%s;" % sqlite_db

        results = {}
        for table, record in TABLES:
            sql = "SELECT * FROM " + table
            res = {}
            res["c"], calls = counted([scan_bin, xero(), sql])
            res["pyodbc"], _ = counted([PYTHON, "-c", PYODBC_SCAN, xero(), sql])
            # The same replies, fetched raw with the driver's own requests.
            files = []
            for i, c in enumerate(calls):
                path = c["path"][len(API):]
                if c["params"]:
                    path += "?" + urllib.parse.urlencode(c["params"])
                status, _, body = sb.api("GET", path)
                if status != 200:
                    continue
                name = os.path.join(work.name, "%s-%03d.xml" % (table, i))
                with open(name, "wb") as f:
                    f.write(body)
                files.append(name)
            res["floor"] = run_json([floor_bin, record] + files, env)
            res["sqlite_c"] = run_json([scan_bin, lite, sql], env)
            res["sqlite_pyodbc"] = run_json([PYTHON, "-c", PYODBC_SCAN, lite, sql], env)
            fifth = max(1, res["c"]["rows"] // 5)
            res["c_fifth"], _ = counted([scan_bin, xero(), sql, str(fifth)])
            results[table] = res
    finally:
        sb.stop()
        work.cleanup()

    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)
    report(results)


def us_per_row(r):
    return 1e6 * r["cpu"] / r["rows"] if r["rows"] else float("nan")


def rate(r):
    return r["rows"] / r["wall"] if r["wall"] > 0 else float("nan")


def report(results):
    print("| table | reader | rows | API calls | rows/s | CPU us/row | peak MB |")
    print("|---|---|---:|---:|---:|---:|---:|")
    names = [("c", "driver, C client"), ("pyodbc", "driver, pyodbc"),
             ("floor", "libxml2 floor"), ("sqlite_c", "SQLite ODBC, C client"),
             ("sqlite_pyodbc", "SQLite ODBC, pyodbc"), ("c_fifth", "driver, C client, 1/5 rows")]
    for table, res in results.items():
        for key, label in names:
            r = res[key]
            print("| %s | %s | %d | %s | %.0f | %.1f | %.1f |" % (
                table, label, r["rows"], r.get("calls", "-"), rate(r), us_per_row(r),
                r["peak_kb"] / 1024.0))
    print()
    for table, res in results.items():
        print("%s: driver CPU per row / libxml2 floor = %.2f; SQLite ODBC rows/s / driver rows/s "
              "(C client) = %.1f; peak memory all rows / a fifth = %.2f (%.1f MB / %.1f MB)" % (
                  table, us_per_row(res["c"]) / us_per_row(res["floor"]),
                  rate(res["sqlite_c"]) / rate(res["c"]),
                  res["c"]["peak_kb"] / res["c_fifth"]["peak_kb"],
                  res["c"]["peak_kb"] / 1024.0, res["c_fifth"]["peak_kb"] / 1024.0))


if __name__ == "__main__":
    main()
