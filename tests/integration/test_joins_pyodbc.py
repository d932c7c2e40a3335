"""Joins through pyodbc and the unixODBC driver manager against the sandbox.

The expected rows come from SQLite: the sandbox's collections are fetched
raw over HTTPS, loaded into SQLite tables, and each case of
golden/joins.txt asks SQLite the same question. The plan test also counts
the API calls the driver made in the sandbox's request log.
"""
import os
import sqlite3
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
from datetime import date, datetime, time  # noqa: F401 (golden values)
from decimal import Decimal

from driver_env import sandbox_keys  # first: may re-run under the sanitizers

import pyodbc  # noqa: E402

from fixture import Sandbox  # noqa: E402

API = "/api.xro/2.0/"
HERE = os.path.dirname(os.path.abspath(__file__))


def raw(sb, path):
    status, _, body = sb.api("GET", path)
    if status != 200:
        raise AssertionError("raw GET %s: %d" % (path, status))
    return ET.fromstring(body)


def text(node, path):
    found = node.find(path)
    return None if found is None or found.text is None else found.text


def load_golden(path):
    """[(title, driver SQL, SQLite SQL)] from a golden file."""
    cases = []
    title, part, parts = None, None, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#"):
                continue
            if line.startswith("== "):
                if title:
                    cases.append((title, " ".join(parts[0]), " ".join(parts[1])))
                title, part, parts = line[3:], 0, ([], [])
            elif line.strip() == "-- sqlite":
                part = 1
            elif line.strip() and title:
                parts[part].append(line.strip())
    if title:
        cases.append((title, " ".join(parts[0]), " ".join(parts[1])))
    return cases


def norm(v):
    """Values compared across the driver and SQLite: numbers by value."""
    if isinstance(v, (Decimal, float, int)) and not isinstance(v, bool):
        return Decimal(str(v)).quantize(Decimal("0.0001"))
    return v


def rows_of(rows):
    return sorted((tuple(norm(v) for v in r) for r in rows),
                  key=lambda t: tuple((x is None, str(x)) for x in t))


class JoinsThroughPyodbc(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.dir.name, "odbcinst.ini"), "w") as f:
            f.write("[CV Joins Driver]\nDriver=%s\n" % os.environ["CV_DRIVER"])
        with open(os.path.join(cls.dir.name, "odbc.ini"), "w") as f:
            f.write("")
        os.environ["ODBCSYSINI"] = cls.dir.name
        os.environ["ODBCINI"] = os.path.join(cls.dir.name, "odbc.ini")
        cls.sb = Sandbox(minute_limit=100000).start()
        cls.db = sqlite3.connect(":memory:")
        cls.load(cls.sb, cls.db)

    @classmethod
    def tearDownClass(cls):
        cls.db.close()
        cls.sb.stop()
        cls.dir.cleanup()

    @staticmethod
    def load(sb, db):
        db.execute("CREATE TABLE invoices (InvoiceID TEXT, InvoiceNumber TEXT, ContactID TEXT,"
                   " Total NUMERIC, Status TEXT)")
        db.execute("CREATE TABLE lines (InvoiceID TEXT, LineItemID TEXT, LineAmount NUMERIC)")
        db.execute("CREATE TABLE contacts (ContactID TEXT, Name TEXT)")
        db.execute("CREATE TABLE contacts_all (ContactID TEXT, Name TEXT)")
        # Paged reads carry the line items; read pages until a short one.
        page = 1
        while True:
            invoices = list(raw(sb, "Invoices?page=%d" % page).iter("Invoice"))
            for i in invoices:
                iid = text(i, "InvoiceID")
                db.execute("INSERT INTO invoices VALUES (?, ?, ?, ?, ?)",
                           (iid, text(i, "InvoiceNumber"), text(i, "Contact/ContactID"),
                            Decimal(text(i, "Total")).__float__(), text(i, "Status")))
                for li in i.findall("LineItems/LineItem"):
                    amount = text(li, "LineAmount")
                    db.execute("INSERT INTO lines VALUES (?, ?, ?)",
                               (iid, text(li, "LineItemID"),
                                None if amount is None else float(Decimal(amount))))
            if len(invoices) < 100:
                break
            page += 1
        for table, path in (("contacts", "Contacts"),
                            ("contacts_all", "Contacts?includeArchived=true")):
            for c in raw(sb, path).iter("Contact"):
                db.execute("INSERT INTO %s VALUES (?, ?)" % table,
                           (text(c, "ContactID"), text(c, "Name")))
        # The data has what the cases need: archived contacts, lines.
        assert db.execute("SELECT COUNT(*) FROM contacts").fetchone()[0] < \
            db.execute("SELECT COUNT(*) FROM contacts_all").fetchone()[0]
        assert db.execute("SELECT COUNT(*) FROM lines").fetchone()[0] > 0

    def connect(self):
        sb = self.sb
        keys = sandbox_keys(sb)
        conn_text = "DRIVER={CV Joins Driver};" + "".join("%s=%s;" % kv for kv in keys)
        conn = pyodbc.connect(conn_text, autocommit=True)
        self.addCleanup(conn.close)
        self.sb.reset_requests()
        return conn

    def api_calls(self):
        return [r for r in self.sb.requests() if r["path"].startswith(API)]

    def test_golden_joins(self):
        cases = load_golden(os.path.join(HERE, "golden", "joins.txt"))
        self.assertGreater(len(cases), 10)
        conn = self.connect()
        for title, sql, lite in cases:
            with self.subTest(case=title):
                expected = rows_of(self.db.execute(lite).fetchall())
                got = rows_of(conn.cursor().execute(sql).fetchall())
                self.assertEqual(got, expected)

    def test_golden_casts(self):
        cases = []
        with open(os.path.join(HERE, "golden", "casts.txt"), encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line and not line.startswith("#"):
                    expr, expected = line.split(" => ")
                    cases.append((expr, expected))
        self.assertGreater(len(cases), 50)
        conn = self.connect()
        for expr, expected in cases:
            with self.subTest(expr=expr):
                cur = conn.cursor()
                if expected.startswith("ERROR "):
                    with self.assertRaises(pyodbc.Error) as ctx:
                        cur.execute("SELECT " + expr).fetchall()
                    self.assertEqual(ctx.exception.args[0], expected[6:])
                    continue
                rows = cur.execute("SELECT " + expr).fetchall()
                self.assertEqual(len(rows), 1)
                want = eval(expected)
                got = rows[0][0]
                self.assertEqual(type(got), type(want))
                self.assertEqual(got, want)
                if isinstance(want, Decimal):
                    self.assertEqual(str(got), str(want))
        self.assertEqual(self.api_calls(), [])

    def test_join_validation_errors(self):
        # (SQL, SQLSTATE, message text)
        cases = [
            ("SELECT * FROM Invoices i JOIN Contacts c ON c.ContactID = x.ContactID", "HY000",
             "column 'X.CONTACTID' not found in either join sources"),
            # An ON condition sees its own join's tables only.
            ("SELECT i.InvoiceID FROM Items t, Invoices i JOIN Contacts c "
             "ON c.ContactID = t.ItemID", "HY000",
             "column 'T.ITEMID' not found in either join sources"),
            ("SELECT i.InvoiceID FROM Invoices i JOIN Contacts c ON ContactID = i.ContactID",
             "HY000", "column 'CONTACTID' not unique in either join sources"),
            ("SELECT i.InvoiceID FROM Invoices i JOIN Contacts c "
             "ON EXISTS (SELECT ItemID FROM Items)", "HY000",
             "EXISTS predicate not allowed in joining expr"),
            ("SELECT i.InvoiceID FROM Invoices i JOIN Contacts c ON COUNT(*) > 1", "HY000",
             "SET predicate not allowed in joining expr"),
            ("SELECT i.InvoiceID FROM Invoices i FULL OUTER JOIN Contacts c "
             "ON c.ContactID = i.ContactID JOIN Items t ON t.Code = c.Name", "HYC00",
             "FULL OUTER JOIN is supported only between two tables"),
        ]
        conn = self.connect()
        for sql, state, message in cases:
            with self.subTest(sql=sql):
                with self.assertRaises(pyodbc.Error) as ctx:
                    conn.cursor().execute(sql).fetchall()
                self.assertEqual(ctx.exception.args[0], state)
                self.assertIn(message, ctx.exception.args[1])
        self.assertEqual(self.api_calls(), [])

    def test_three_table_join_plan(self):
        # Invoices over 40000 read once; each contact and each invoice's
        # lines fetched by key, once per key however often it recurs.
        sql = ("SELECT i.InvoiceID, c.Name, l.LineItemID FROM InvoiceLineItems l "
               "JOIN Invoices i ON l.InvoiceID = i.InvoiceID "
               "JOIN Contacts c ON c.ContactID = i.ContactID WHERE i.Total > 40000")
        expected = rows_of(self.db.execute(
            "SELECT i.InvoiceID, c.Name, l.LineItemID FROM lines l "
            "JOIN invoices i ON l.InvoiceID = i.InvoiceID "
            "JOIN contacts_all c ON c.ContactID = i.ContactID WHERE i.Total > 40000").fetchall())
        outer = self.db.execute(
            "SELECT InvoiceID, ContactID FROM invoices WHERE Total > 40000").fetchall()
        contacts = [c for _, c in outer]
        self.assertLess(len(set(contacts)), len(contacts))  # some contact recurs
        self.assertGreater(len(expected), len(outer))      # invoices with several lines
        conn = self.connect()
        got = rows_of(conn.cursor().execute(sql).fetchall())
        self.assertEqual(got, expected)
        calls = self.api_calls()
        scans = [c for c in calls if c["path"] == API + "Invoices"]
        self.assertEqual([(c["params"].get("where"), c["params"].get("page")) for c in scans],
                         [("(Total>40000)", "1")])
        by_key = sorted(c["path"] for c in calls if c not in scans)
        self.assertEqual(by_key, sorted(
            [API + "Contacts/" + c for c in set(contacts)] +
            [API + "Invoices/" + i for i, _ in outer]))

    def test_missing_key_in_outer_join_is_null(self):
        sql = ("SELECT i.InvoiceID, x.InvoiceID FROM Invoices i LEFT JOIN Invoices x "
               "ON x.InvoiceID = i.ContactID WHERE i.Total > 45000")
        outer = self.db.execute(
            "SELECT InvoiceID, ContactID FROM invoices WHERE Total > 45000").fetchall()
        conn = self.connect()
        got = rows_of(conn.cursor().execute(sql).fetchall())
        self.assertEqual(got, rows_of([(i, None) for i, _ in outer]))
        looked_up = [(c["path"], c["status"]) for c in self.api_calls()
                     if c["path"].startswith(API + "Invoices/")]
        self.assertEqual(sorted(looked_up),
                         sorted((API + "Invoices/" + c, 404) for c in {c for _, c in outer}))


if __name__ == "__main__":
    unittest.main()
