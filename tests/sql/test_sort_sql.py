"""Grouping, HAVING, DISTINCT, ORDER BY and UNION through pyodbc and the
unixODBC driver manager against the sandbox.

The golden files under sort/ hold the queries. Each query's expected answer
is computed independently: the sandbox's collections are fetched raw over
HTTPS, loaded into an in-memory SQLite database with the driver's column
names (texts as UTF-8, numbers as numbers, dates and timestamps as ISO text,
booleans as 0 and 1) and the same SQL is run there.

Golden file records, separated by blank lines ("#" starts a comment line):

    query ordered | rowsort | ordered N
    <SQL>
    [----
    <SQL for SQLite, when its dialect needs other words>]

    statement error
    <SQL>
    ----
    <text the error message contains>

"ordered" compares the rows in order; "rowsort" compares them as sorted
lists; "ordered N" compares the rows as sorted lists and the first N columns
in order (rows that tie on the ORDER BY keys come in no particular order).
Numbers compare with a relative tolerance of 1e-9 (SQLite sums in doubles);
the exactness of SUM over NUMERIC columns is checked separately against
Python's Decimal.

The work-file cases run a spilling sort with a work directory that cannot
be written (a read-only file system, a full one) and check the error text
and that nothing is left behind.
"""
import errno
import glob
import math
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
from datetime import date, datetime
from decimal import Decimal

# A driver built with the sanitizers needs their runtime loaded first.
sys.path.insert(0, os.path.join(os.environ["CV_SOURCE_DIR"], "tests", "integration"))
from driver_env import sandbox_keys  # noqa: E402  (may re-run under the sanitizers)

import pyodbc  # noqa: E402
from fixture import Sandbox  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

# The SQLite copy: table -> (raw path, record element, [(column, XML path, kind)]).
TEXT, NUMBER, DATE, STAMP, BOOL = "text", "number", "date", "stamp", "bool"
TABLES = {
    "Invoices": ("Invoices", "Invoice", [
        ("InvoiceID", "InvoiceID", TEXT), ("InvoiceNumber", "InvoiceNumber", TEXT),
        ("Type", "Type", TEXT), ("ContactID", "Contact/ContactID", TEXT),
        ("ContactName", "Contact/Name", TEXT), ("Date", "Date", DATE),
        ("DateDue", "DueDate", DATE), ("Status", "Status", TEXT),
        ("SubTotal", "SubTotal", NUMBER), ("TotalTax", "TotalTax", NUMBER),
        ("Total", "Total", NUMBER), ("AmountDue", "AmountDue", NUMBER),
        ("AmountPaid", "AmountPaid", NUMBER), ("CurrencyCode", "CurrencyCode", TEXT),
        ("Reference", "Reference", TEXT), ("SentToContact", "SentToContact", BOOL),
        ("HasAttachments", "HasAttachments", BOOL), ("UpdatedDateUTC", "UpdatedDateUTC", STAMP),
        ("FullyPaidOnDate", "FullyPaidOnDate", DATE),
        ("ExpectedPaymentDate", "ExpectedPaymentDate", DATE),
    ]),
    "Contacts": ("Contacts", "Contact", [
        ("ContactID", "ContactID", TEXT), ("Name", "Name", TEXT),
        ("FirstName", "FirstName", TEXT), ("LastName", "LastName", TEXT),
        ("EmailAddress", "EmailAddress", TEXT), ("ContactStatus", "ContactStatus", TEXT),
        ("AccountNumber", "AccountNumber", TEXT), ("IsSupplier", "IsSupplier", BOOL),
        ("IsCustomer", "IsCustomer", BOOL), ("DefaultCurrency", "DefaultCurrency", TEXT),
        ("UpdatedDateUTC", "UpdatedDateUTC", STAMP),
    ]),
    "Accounts": ("Accounts", "Account", [
        ("AccountID", "AccountID", TEXT), ("Code", "Code", TEXT), ("Name", "Name", TEXT),
        ("Type", "Type", TEXT), ("Status", "Status", TEXT), ("Class", "Class", TEXT),
        ("TaxType", "TaxType", TEXT), ("CurrencyCode", "CurrencyCode", TEXT),
        ("EnablePaymentsToAccount", "EnablePaymentsToAccount", BOOL),
        ("ShowInExpenseClaims", "ShowInExpenseClaims", BOOL),
        ("UpdatedDateUTC", "UpdatedDateUTC", STAMP),
    ]),
}


def convert(text, kind):
    if text is None:
        return None
    if kind == TEXT:
        return text
    if text == "":
        return None
    if kind == NUMBER:
        return float(Decimal(text))
    if kind == DATE:
        return date.fromisoformat(text[:10]).isoformat()
    if kind == STAMP:
        return datetime.fromisoformat(text.rstrip("Z")).isoformat(" ")
    if kind == BOOL:
        return 1 if text == "true" else 0
    raise ValueError(kind)


def load_sqlite(sb):
    """The sandbox's collections in SQLite, and the raw records by table."""
    db = sqlite3.connect(":memory:")
    raw = {}
    for table, (path, element, columns) in TABLES.items():
        status, _, body = sb.api("GET", path)
        if status != 200:
            raise AssertionError("raw GET %s: %d" % (path, status))
        records = list(ET.fromstring(body).iter(element))
        raw[table] = records
        db.execute("CREATE TABLE %s (%s)" % (table, ", ".join('"%s"' % c[0] for c in columns)))
        rows = []
        for rec in records:
            row = []
            for _, xpath, kind in columns:
                node = rec.find(xpath)
                row.append(convert(None if node is None else (node.text or ""), kind))
            rows.append(row)
        db.executemany("INSERT INTO %s VALUES (%s)" % (table, ", ".join("?" * len(columns))), rows)
    return db, raw


def connection_text(sb, **extra):
    keys = sandbox_keys(sb) + sorted(extra.items())
    return "DRIVER={CV Sort Driver};" + "".join("%s=%s;" % kv for kv in keys)


def norm(v):
    """One form for a value from either side."""
    if isinstance(v, bool):
        return int(v)
    if isinstance(v, Decimal):
        return float(v)
    if isinstance(v, datetime):
        return v.isoformat(" ")
    if isinstance(v, date):
        return v.isoformat()
    return v


def sort_key(row):
    return tuple((0, "") if v is None else
                 (1, round(v, 4)) if isinstance(v, (int, float)) else (2, str(v)) for v in row)


def same_value(a, b):
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-6)
    return a == b


def same_rows(got, want):
    return len(got) == len(want) and all(
        len(g) == len(w) and all(same_value(x, y) for x, y in zip(g, w))
        for g, w in zip(got, want))


def read_golden(path):
    """(line number, kind, mode, driver SQL, SQLite SQL or expected error)."""
    records = []
    with open(path, encoding="utf-8") as f:
        blocks, block, start = [], [], 0
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("#"):
                continue
            if not line.strip():
                if block:
                    blocks.append((start, block))
                block = [] if not line.strip() else block
                continue
            if not block:
                start = n
            block.append(line)
        if block:
            blocks.append((start, block))
    for start, block in blocks:
        head = block[0].split()
        body = block[1:]
        if "----" in body:
            i = body.index("----")
            sql, other = " ".join(body[:i]), " ".join(body[i + 1:])
        else:
            sql, other = " ".join(body), None
        if head[0] == "query":
            records.append((start, "query", " ".join(head[1:]), sql, other or sql))
        elif head[:2] == ["statement", "error"]:
            records.append((start, "error", None, sql, other))
        else:
            raise AssertionError("%s:%d: unknown record %r" % (path, start, block[0]))
    return records


class SortThroughPyodbc(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.dir.name, "odbcinst.ini"), "w") as f:
            f.write("[CV Sort Driver]\nDriver=%s\n" % os.environ["CV_DRIVER"])
        with open(os.path.join(cls.dir.name, "odbc.ini"), "w") as f:
            f.write("")
        os.environ["ODBCSYSINI"] = cls.dir.name
        os.environ["ODBCINI"] = os.path.join(cls.dir.name, "odbc.ini")
        cls.sb = Sandbox(minute_limit=100000).start()
        cls.db, cls.raw = load_sqlite(cls.sb)
        cls.work = os.path.join(cls.dir.name, "work")
        os.mkdir(cls.work)
        cls.conn = pyodbc.connect(connection_text(cls.sb, work_dir_path=cls.work), autocommit=True)

    @classmethod
    def tearDownClass(cls):
        cls.conn.close()
        cls.sb.stop()
        cls.dir.cleanup()

    def test_golden_files(self):
        files = sorted(glob.glob(os.path.join(HERE, "sort", "*.test")))
        self.assertGreater(len(files), 0)
        count = 0
        for path in files:
            for line, kind, mode, sql, other in read_golden(path):
                count += 1
                where = "%s:%d" % (os.path.basename(path), line)
                with self.subTest(where=where, sql=sql):
                    if kind == "error":
                        with self.assertRaises(pyodbc.Error) as cm:
                            self.conn.cursor().execute(sql).fetchall()
                        self.assertIn(other, str(cm.exception))
                        continue
                    got = [tuple(norm(v) for v in r)
                           for r in self.conn.cursor().execute(sql).fetchall()]
                    want = [tuple(norm(v) for v in r) for r in self.db.execute(other).fetchall()]
                    self.check(mode, got, want)
        self.assertGreater(count, 40)
        # Every work file is unlinked when made.
        self.assertEqual(os.listdir(self.work), [])

    def check(self, mode, got, want):
        words = mode.split()
        if words[0] == "rowsort":
            self.assertTrue(same_rows(sorted(got, key=sort_key), sorted(want, key=sort_key)),
                            "\n got %r\nwant %r" % (got[:20], want[:20]))
            return
        self.assertEqual(words[0], "ordered")
        if len(words) == 1:
            self.assertTrue(same_rows(got, want), "\n got %r\nwant %r" % (got[:20], want[:20]))
            return
        n = int(words[1])
        self.assertTrue(same_rows([r[:n] for r in got], [r[:n] for r in want]),
                        "\n got %r\nwant %r" % (got[:20], want[:20]))
        self.assertTrue(same_rows(sorted(got, key=sort_key), sorted(want, key=sort_key)))

    def test_sum_of_numeric_is_exact(self):
        # Python's Decimal over the raw texts, by status.
        sums = {}
        for rec in self.raw["Invoices"]:
            s = sums.setdefault(rec.find("Status").text, [Decimal(0), Decimal(0), 0])
            s[0] += Decimal(rec.find("Total").text)
            s[1] += Decimal(rec.find("AmountDue").text)
            s[2] += 1
        rows = self.conn.cursor().execute(
            "SELECT Status, SUM(Total), AVG(Total), SUM(AmountDue), COUNT(*) "
            "FROM Invoices GROUP BY Status").fetchall()
        self.assertEqual([r[0] for r in rows], sorted(sums))
        for status, total, avg, due, count in rows:
            self.assertIsInstance(total, Decimal)
            self.assertEqual(total, sums[status][0])
            self.assertEqual(due, sums[status][1])
            self.assertEqual(count, sums[status][2])
            # AVG is a DOUBLE: the exact sum divided once, to the last bits.
            self.assertIsInstance(avg, float)
            self.assertTrue(math.isclose(avg, float(sums[status][0] / count), rel_tol=1e-15),
                            (status, avg, sums[status][0] / count))

    def test_long_values_in_sorted_rows(self):
        # A LONGVARCHAR column rides along in ORDER BY, DISTINCT and GROUP BY
        # results: each row's line items are the raw record's.
        # The paged collection carries the line items (the whole list does not).
        items = {}
        page = 1
        while True:
            status, _, body = self.sb.api("GET", "Invoices?page=%d" % page)
            self.assertEqual(status, 200)
            records = list(ET.fromstring(body).iter("Invoice"))
            for rec in records:
                items[rec.find("InvoiceNumber").text] = [
                    e.text for e in rec.findall("LineItems/LineItem/LineItemID")]
            if len(records) < 100:
                break
            page += 1
        numbers = sorted(n for n in items if n is not None and n < "BILL 2")
        self.assertGreater(len(numbers), 5)
        for sql in (
                "SELECT InvoiceNumber, LineItems FROM Invoices WHERE InvoiceNumber < 'BILL 2' "
                "ORDER BY InvoiceNumber",
                "SELECT DISTINCT InvoiceNumber, LineItems FROM Invoices "
                "WHERE InvoiceNumber < 'BILL 2'",
                "SELECT InvoiceNumber, LineItems FROM Invoices WHERE InvoiceNumber < 'BILL 2' "
                "GROUP BY InvoiceNumber, LineItems"):
            with self.subTest(sql=sql):
                rows = self.conn.cursor().execute(sql).fetchall()
                self.assertEqual([r[0] for r in rows], numbers)
                for number, text in rows:
                    ids = [e.text for e in ET.fromstring(text).iter("LineItemID")]
                    self.assertEqual(ids, items[number])

    def test_spilled_sort_through_the_driver(self):
        # 1,250 invoices x 32 accounts = 40,000 rows grouped with 1 MB of
        # work memory and a record cache of one record: runs are spilled,
        # merged and the work directory stays empty.
        work = os.path.join(self.dir.name, "spill")
        os.mkdir(work)
        conn = pyodbc.connect(connection_text(self.sb, work_dir_path=work, work_mem_size="1",
                                              work_dir_size="1"), autocommit=True)
        self.addCleanup(conn.close)
        sql = ("SELECT a.Code, i.Status, COUNT(*), SUM(i.Total) FROM Invoices i, Accounts a "
               "GROUP BY a.Code, i.Status")
        cur = conn.cursor().execute(sql)
        first = cur.fetchone()
        self.assertEqual(os.listdir(work), [])
        got = [tuple(norm(v) for v in first)] + [tuple(norm(v) for v in r) for r in cur.fetchall()]
        want = [tuple(norm(v) for v in r) for r in self.db.execute(
            sql.replace("FROM Invoices i, Accounts a", "FROM Invoices i CROSS JOIN Accounts a")
            + " ORDER BY 1, 2").fetchall()]
        self.assertTrue(same_rows(got, want), "\n got %r\nwant %r" % (got[:5], want[:5]))
        self.assertEqual(os.listdir(work), [])


# The work-file failures run in a child process that mounts the work
# directory as a read-only or a tiny file system of its own (a mount
# namespace: the machine's mounts are untouched), so that even a test
# running as root cannot write there.
CHILD = r"""
import os, sys, pyodbc
conn = pyodbc.connect(sys.argv[1], autocommit=True)
try:
    conn.cursor().execute(sys.argv[2]).fetchall()
    print("NO ERROR")
except pyodbc.Error as e:
    print(e.args[1] if len(e.args) > 1 else e)
print("LEFT", sorted(os.listdir(sys.argv[3])))
"""


def can_mount():
    if not shutil.which("unshare"):
        return False
    d = tempfile.mkdtemp()
    try:
        r = subprocess.run(["unshare", "-m", "sh", "-c", "mount -t tmpfs -o ro tmpfs " + d],
                           capture_output=True)
        return r.returncode == 0
    finally:
        os.rmdir(d)


class WorkFileFailures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.dir.name, "odbcinst.ini"), "w") as f:
            f.write("[CV Sort Driver]\nDriver=%s\n" % os.environ["CV_DRIVER"])
        with open(os.path.join(cls.dir.name, "odbc.ini"), "w") as f:
            f.write("")
        os.environ["ODBCSYSINI"] = cls.dir.name
        os.environ["ODBCINI"] = os.path.join(cls.dir.name, "odbc.ini")
        cls.sb = Sandbox(minute_limit=100000).start()

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()
        cls.dir.cleanup()

    def run_child(self, mount_options, work_mem="30"):
        work = tempfile.mkdtemp(dir=self.dir.name)
        text = connection_text(self.sb, work_dir_path=work, work_dir_size="1",
                               work_mem_size=work_mem)
        sql = "SELECT InvoiceNumber, Reference FROM Invoices ORDER BY Reference, InvoiceNumber"
        script = os.path.join(self.dir.name, "child.py")
        with open(script, "w") as f:
            f.write(CHILD)
        if os.geteuid() == 0 or mount_options != "ro":
            shell = 'mount -t tmpfs -o %s tmpfs "$4" && exec "$0" "$@"' % mount_options
            cmd = ["unshare", "-m", "sh", "-c", shell, sys.executable, script, text, sql, work]
        else:
            os.chmod(work, 0o555)
            cmd = [sys.executable, script, text, sql, work]
        out = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
        self.assertEqual(out.returncode, 0, out.stderr)
        lines = out.stdout.strip().splitlines()
        return lines[0], lines[-1], work

    @unittest.skipUnless(os.geteuid() != 0 or can_mount(), "needs a mount namespace as root")
    def test_read_only_work_directory(self):
        message, left, work = self.run_child("ro")
        err = errno.EROFS if os.geteuid() == 0 else errno.EACCES
        self.assertIn("General error: RSFile error '%s' %d [454]" % (os.strerror(err), err),
                      message)
        self.assertEqual(left, "LEFT []")
        self.assertEqual(os.listdir(work), [])

    @unittest.skipUnless(can_mount(), "needs a mount namespace")
    def test_full_work_directory(self):
        # 16 KB of room: the record file fills it.
        message, left, work = self.run_child("size=16k")
        self.assertIn("General error: RSFile error '%s' %d [454]"
                      % (os.strerror(errno.ENOSPC), errno.ENOSPC), message)
        self.assertEqual(left, "LEFT []")
        self.assertEqual(os.listdir(work), [])


if __name__ == "__main__":
    unittest.main()
