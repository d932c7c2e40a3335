"""EXPLAIN and the API call count through pyodbc and the unixODBC driver
manager against the sandbox.

EXPLAIN must send nothing (the sandbox's request log stays empty), and the
requests it lists must be those the statement then sends: each compared
with the log's entry by method, path and parsed query string. The expected
filters are written here by hand; the number of per-row look-ups of the
join is worked out from the sandbox's raw collection. The call-count
diagnostic is checked against the log and against the remaining counts the
sandbox's rate-limit headers carry (its limits set here, so that they differ
from the driver's own defaults), and the statement attributes are read
through the driver manager with ctypes.
"""
import ctypes
import os
import re
import sys
import tempfile
import unittest
import urllib.parse
import xml.etree.ElementTree as ET

from driver_env import sandbox_keys  # first: may re-run under the sanitizers

import pyodbc  # noqa: E402

from fixture import Sandbox  # noqa: E402

API = "/api.xro/2.0/"
MINUTE_LIMIT = 700
DAY_LIMIT = 3000
COLUMNS = ["STEP", "TABLE_NAME", "METHOD", "PATH", "PARAMETERS", "PAGES", "KIND", "CACHED"]
CALLS = re.compile(r"Xero API calls: (\d+) \(remaining this minute: (-?\d+), today: (-?\d+)\)")

# Driver-specific statement attributes (README).
SQL_ATTR_CV_API_CALLS = 16384
SQL_ATTR_CV_API_MINUTE_REMAINING = 16385
SQL_ATTR_CV_API_DAY_REMAINING = 16386


def raw(sb, path):
    status, _, body = sb.api("GET", path)
    if status != 200:
        raise AssertionError("raw GET %s: %d" % (path, status))
    return ET.fromstring(body)


def params_of(query):
    return dict(urllib.parse.parse_qsl(query or "", keep_blank_values=True))


class ExplainThroughPyodbc(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.dir.name, "odbcinst.ini"), "w") as f:
            f.write("[CV Explain Driver]\nDriver=%s\n" % os.environ["CV_DRIVER"])
        with open(os.path.join(cls.dir.name, "odbc.ini"), "w") as f:
            f.write("[CV Explain Info]\nDriver=CV Explain Driver\ncall_info=1\n")
        os.environ["ODBCSYSINI"] = cls.dir.name
        os.environ["ODBCINI"] = os.path.join(cls.dir.name, "odbc.ini")
        cls.sb = Sandbox(minute_limit=MINUTE_LIMIT).start()
        invoices = raw(cls.sb, "Invoices").iter("Invoice")
        cls.invoices = [(i.findtext("InvoiceID"), i.findtext("Status"),
                         i.findtext("Contact/ContactID")) for i in invoices]
        cls.contacts = [c.findtext("ContactID") for c in raw(cls.sb, "Contacts").iter("Contact")]

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()
        cls.dir.cleanup()

    def connection_string(self, extra="", dsn=None):
        sb = self.sb
        keys = sandbox_keys(sb)
        start = "DSN=%s;" % dsn if dsn else "DRIVER={CV Explain Driver};"
        return start + "".join("%s=%s;" % kv for kv in keys) + extra

    def connect(self, extra="", dsn=None):
        conn = pyodbc.connect(self.connection_string(extra, dsn), autocommit=True)
        self.addCleanup(conn.close)
        return conn

    def api_log(self):
        return [r for r in self.sb.requests() if r["path"].startswith(API)]

    def explain(self, conn, sql):
        """EXPLAIN's rows as dicts; the sandbox must see no request at all."""
        self.sb.reset_requests()
        cur = conn.cursor()
        cur.execute("EXPLAIN " + sql)
        self.assertEqual([d[0] for d in cur.description], COLUMNS)
        rows = [dict(zip(COLUMNS, r)) for r in cur.fetchall()]
        self.assertEqual(self.sb.requests(), [], "EXPLAIN sent a request")
        self.assertEqual([r["STEP"] for r in rows], list(range(1, len(rows) + 1)))
        return rows

    def run_logged(self, conn, sql):
        self.sb.reset_requests()
        conn.cursor().execute(sql).fetchall()
        return self.api_log()

    def assert_same_request(self, step, entry):
        self.assertEqual(entry["method"], step["METHOD"])
        self.assertEqual(entry["path"], API + step["PATH"])
        self.assertEqual(entry["params"], params_of(step["PARAMETERS"]))

    def test_single_table_requests_match_what_is_sent(self):
        paid_contact = next(c for _, s, c in self.invoices if s == "PAID")
        ids = [i for i, _, _ in self.invoices[:3]]
        in_list = ", ".join("'%s'" % i for i in ids)
        # (statement, expected path, expected parameters, PAGES, KIND)
        cases = [
            ("SELECT * FROM Invoices WHERE Status = 'PAID' AND Total > 100", "Invoices",
             {"page": "1", "pageSize": "1000", "where": '(Status=="PAID") AND (Total>100)'},
             None, "scan"),
            ("SELECT * FROM Contacts WHERE ContactID = '%s'" % paid_contact,
             "Contacts/" + paid_contact, {"page": "1", "pageSize": "1000"}, 1, "keyed look-up"),
            ("SELECT * FROM Invoices WHERE InvoiceID IN (%s)" % in_list, "Invoices",
             {"IDs": ",".join(ids), "page": "1", "pageSize": "1000"}, 1, "ids"),
            ("SELECT InvoiceID, Total FROM Invoices WHERE Status = 'PAID' ORDER BY Total DESC",
             "Invoices", {"page": "1", "pageSize": "1000", "where": '(Status=="PAID")',
                          "order": "Total DESC"}, None, "scan"),
            ("SELECT * FROM Accounts", "Accounts", {}, 1, "scan"),
            ("SELECT * FROM TrialBalance WHERE \"Date\" = {d '2025-06-30'}",
             "Reports/TrialBalance", {"Date": "2025-06-30"}, 1, "report"),
        ]
        conn = self.connect()
        for sql, path, params, pages, kind in cases:
            with self.subTest(sql=sql):
                steps = self.explain(conn, sql)
                self.assertEqual(len(steps), 1)
                step = steps[0]
                self.assertEqual((step["PATH"], params_of(step["PARAMETERS"])), (path, params))
                self.assertEqual((step["METHOD"], step["PAGES"], step["KIND"], step["CACHED"]),
                                 ("GET", pages, kind, 0))
                log = self.run_logged(conn, sql)
                self.assertEqual(len(log), 1)
                self.assert_same_request(step, log[0])
                # The reply is in the query cache now, and EXPLAIN says so.
                self.assertEqual(self.explain(conn, sql)[0]["CACHED"], 1)

    def test_an_id_list_longer_than_one_query_string_shows_each_request(self):
        ids = [i for i, _, _ in self.invoices[:80]]
        sql = "SELECT InvoiceID FROM Invoices WHERE InvoiceID IN (%s)" % ", ".join(
            "'%s'" % i for i in ids)
        conn = self.connect()
        steps = self.explain(conn, sql)
        self.assertGreater(len(steps), 1)
        self.assertEqual({s["KIND"] for s in steps}, {"ids"})
        # Every id once, in the order written, across the lists.
        sent = [i for s in steps for i in params_of(s["PARAMETERS"])["IDs"].split(",")]
        self.assertEqual(sent, ids)
        log = self.run_logged(conn, sql)
        self.assertEqual(len(log), len(steps))
        for step, entry in zip(steps, log):
            self.assert_same_request(step, entry)

    def test_join_shows_the_driving_scan_then_one_look_up_per_outer_row(self):
        sql = ("SELECT i.InvoiceNumber, c.Name FROM Invoices i JOIN Contacts c "
               "ON i.ContactID = c.ContactID WHERE i.Status = 'AUTHORISED'")
        conn = self.connect()
        steps = self.explain(conn, sql)
        self.assertEqual([(s["TABLE_NAME"], s["KIND"]) for s in steps],
                         [("I", "scan"), ("C", "per outer row")])
        self.assertEqual(params_of(steps[0]["PARAMETERS"]),
                         {"page": "1", "pageSize": "1000", "where": '(Status=="AUTHORISED")'})
        self.assertEqual(steps[1]["PATH"], "Contacts/{I.ContactID}")
        self.assertEqual(steps[1]["PAGES"], 1)
        self.assertIsNone(steps[1]["CACHED"])

        log = self.run_logged(conn, sql)
        self.assert_same_request(steps[0], log[0])
        # One look-up for every distinct contact of the outer rows, each the
        # template with the contact's id in the placeholder.
        contacts = {c for _, s, c in self.invoices if s == "AUTHORISED" and c}
        self.assertGreater(len(contacts), 1)
        template = re.escape(API + steps[1]["PATH"]).replace(re.escape("{I.ContactID}"),
                                                              "([0-9a-f-]{36})")
        looked_up = []
        for entry in log[1:]:
            m = re.fullmatch(template, entry["path"])
            self.assertIsNotNone(m, entry["path"])
            self.assertEqual(entry["params"], params_of(steps[1]["PARAMETERS"]))
            looked_up.append(m.group(1))
        self.assertEqual(sorted(looked_up), sorted(contacts))

    def test_statements_of_every_bank_account_show_one_request_per_account(self):
        sql = "SELECT BankAccountId, Amount FROM BankStatement"
        conn = self.connect()
        steps = self.explain(conn, sql)
        self.assertEqual([(s["PATH"], params_of(s["PARAMETERS"]), s["KIND"]) for s in steps],
                         [("Accounts", {"where": '(Type=="BANK")'}, "scan"),
                          ("Reports/BankStatement", {"BankAccountId": "{Accounts.AccountID}"},
                           "per row")])
        log = self.run_logged(conn, sql)
        self.assert_same_request(steps[0], log[0])
        banks = [a.findtext("AccountID") for a in raw(self.sb, "Accounts").iter("Account")
                 if a.findtext("Type") == "BANK"]
        self.assertGreater(len(banks), 1)
        self.assertEqual([(e["path"], e["params"]) for e in log[1:]],
                         [(API + steps[1]["PATH"], {"BankAccountId": b}) for b in banks])

    def test_subquery_requests_follow_the_outer_query(self):
        sql = ("SELECT InvoiceNumber FROM Invoices WHERE ContactID IN "
               "(SELECT ContactID FROM Contacts WHERE Name LIKE 'A%')")
        conn = self.connect()
        steps = self.explain(conn, sql)
        self.assertEqual([(s["TABLE_NAME"], s["PATH"]) for s in steps],
                         [("Invoices", "Invoices"), ("Contacts", "Contacts")])
        self.assertEqual(params_of(steps[1]["PARAMETERS"])["where"], '(Name.StartsWith("A"))')
        self.assertIsNone(steps[0]["PAGES"])
        log = self.run_logged(conn, sql)
        # The outer scan's first page, the subquery's request when the first
        # outer row is checked, then the outer scan's further pages (the
        # small data set fills the first page exactly).
        self.assert_same_request(steps[0], log[0])
        self.assert_same_request(steps[1], log[1])
        for n, entry in enumerate(log[2:], start=2):
            self.assertEqual(entry["path"], API + steps[0]["PATH"])
            self.assertEqual(entry["params"], dict(params_of(steps[0]["PARAMETERS"]), page=str(n)))

    def test_explain_of_a_change_is_refused(self):
        conn = self.connect()
        self.sb.reset_requests()
        with self.assertRaises(pyodbc.Error) as caught:
            conn.cursor().execute("EXPLAIN DELETE FROM Contacts WHERE ContactID = 'x'")
        self.assertIn("HYC00", str(caught.exception))
        self.assertEqual(self.sb.requests(), [])

    def test_call_info_reports_the_calls_and_the_servers_remaining_counts(self):
        self.sb.config(minute_limit=MINUTE_LIMIT, day_limit=DAY_LIMIT)  # restarts both counts
        self.sb.reset_requests()
        conn = self.connect("call_info=1;")
        total = 0
        # Sorted queries read every row before the execute returns.
        for sql in ["SELECT InvoiceID FROM Invoices WHERE Status = 'PAID' ORDER BY InvoiceID",
                    "SELECT InvoiceID FROM Invoices WHERE Status = ? AND Total > 50 ORDER BY 1",
                    "SELECT i.InvoiceNumber, c.Name FROM Invoices i JOIN Contacts c "
                    "ON i.ContactID = c.ContactID WHERE i.Status = 'AUTHORISED' ORDER BY 1"]:
            with self.subTest(sql=sql):
                before = len(self.api_log())
                cur = conn.cursor()
                if "?" in sql:
                    cur.execute(sql, "PAID")  # SQLPrepare and SQLExecute
                else:
                    cur.execute(sql)
                calls = len(self.api_log()) - before
                total += calls
                found = [CALLS.search(text) for _, text in cur.messages]
                found = [m for m in found if m]
                self.assertEqual(len(found), 1, cur.messages)
                self.assertIn("[01000]", cur.messages[0][0])
                made, minute, day = (int(g) for g in found[0].groups())
                self.assertEqual(made, calls)
                self.assertGreater(made, 0)
                self.assertEqual(day, DAY_LIMIT - total)
                # The minute window only forgets calls older than a minute.
                self.assertGreaterEqual(minute, MINUTE_LIMIT - total)
                self.assertLessEqual(minute, MINUTE_LIMIT - calls)
                cur.fetchall()
        # EXPLAIN spends nothing.
        cur = conn.cursor()
        cur.execute("EXPLAIN SELECT * FROM Invoices")
        self.assertEqual(int(CALLS.search(cur.messages[0][1]).group(1)), 0)
        # Without call_info nothing is reported; the data source's key
        # counts like the connection string's.
        for dsn, reported in [(None, False), ("CV Explain Info", True)]:
            cur = self.connect(dsn=dsn).cursor()
            cur.execute("SELECT InvoiceID FROM Invoices ORDER BY InvoiceID")
            self.assertEqual(any(CALLS.search(text) for _, text in cur.messages), reported)

    def test_statement_attributes_count_a_forward_only_query_to_its_end(self):
        odbc = ctypes.CDLL("libodbc.so.2")
        h = ctypes.c_void_p
        odbc.SQLAllocHandle.argtypes = [ctypes.c_short, h, ctypes.POINTER(h)]
        odbc.SQLSetEnvAttr.argtypes = [h, ctypes.c_int, h, ctypes.c_int]
        odbc.SQLDriverConnect.argtypes = [h, h, ctypes.c_char_p, ctypes.c_short, h,
                                          ctypes.c_short, h, ctypes.c_ushort]
        odbc.SQLExecDirect.argtypes = [h, ctypes.c_char_p, ctypes.c_int]
        odbc.SQLFetch.argtypes = [h]
        odbc.SQLGetStmtAttr.argtypes = [h, ctypes.c_int, h, ctypes.c_int, h]
        odbc.SQLFreeHandle.argtypes = [ctypes.c_short, h]
        env, dbc, stmt = h(), h(), h()
        self.assertEqual(odbc.SQLAllocHandle(1, None, ctypes.byref(env)), 0)
        self.addCleanup(odbc.SQLFreeHandle, 1, env)
        self.assertEqual(odbc.SQLSetEnvAttr(env, 200, h(3), 0), 0)  # ODBC 3
        self.assertEqual(odbc.SQLAllocHandle(2, env, ctypes.byref(dbc)), 0)
        self.addCleanup(odbc.SQLFreeHandle, 2, dbc)
        text = self.connection_string().encode()
        self.assertIn(odbc.SQLDriverConnect(dbc, None, text, len(text), None, 0, None, 0), (0, 1))
        self.addCleanup(odbc.SQLDisconnect, dbc)
        self.assertEqual(odbc.SQLAllocHandle(3, dbc, ctypes.byref(stmt)), 0)

        def attribute(attr):
            v = ctypes.c_long(-99)
            self.assertEqual(odbc.SQLGetStmtAttr(stmt, attr, ctypes.byref(v), 0, None), 0)
            return v.value

        # Before any execution: no calls, the budget not known.
        self.assertEqual([attribute(a) for a in (SQL_ATTR_CV_API_CALLS,
                                                 SQL_ATTR_CV_API_MINUTE_REMAINING,
                                                 SQL_ATTR_CV_API_DAY_REMAINING)], [0, -1, -1])
        self.sb.reset_requests()
        # The join's look-ups are made while the rows are fetched, after the
        # execute has returned.
        sql = (b"SELECT i.InvoiceNumber, c.Name FROM Invoices i JOIN Contacts c "
               b"ON i.ContactID = c.ContactID WHERE i.Status = 'AUTHORISED'")
        self.assertIn(odbc.SQLExecDirect(stmt, sql, len(sql)), (0, 1))
        rows = 0
        while odbc.SQLFetch(stmt) in (0, 1):
            rows += 1
        self.assertGreater(rows, 0)
        log = self.api_log()
        self.assertGreater(len(log), 1)
        self.assertEqual(attribute(SQL_ATTR_CV_API_CALLS), len(log))
        self.assertGreaterEqual(attribute(SQL_ATTR_CV_API_MINUTE_REMAINING), 0)
        self.assertLessEqual(attribute(SQL_ATTR_CV_API_MINUTE_REMAINING),
                             MINUTE_LIMIT - len(log))
        self.assertGreater(attribute(SQL_ATTR_CV_API_DAY_REMAINING), 0)
        odbc.SQLFreeHandle(3, stmt)


if __name__ == "__main__":
    unittest.main(verbosity=2)
