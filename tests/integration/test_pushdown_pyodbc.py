"""Conditions sent to Xero: IN lists of record ids and LIKE patterns,
through pyodbc and the unixODBC driver manager, counted in the sandbox's
request log.

The expected rows come from the sandbox's collections fetched raw (one
unpaged GET) and filtered here in Python.
"""
import os
import re
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

from driver_env import sandbox_keys  # first: may re-run under the sanitizers

import pyodbc  # noqa: E402

from fixture import Sandbox  # noqa: E402

API = "/api.xro/2.0/"


class Pushdown(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.dir.name, "odbcinst.ini"), "w") as f:
            f.write("[CV Pushdown Driver]\nDriver=%s\n" % os.environ["CV_DRIVER"])
        with open(os.path.join(cls.dir.name, "odbc.ini"), "w") as f:
            f.write("")
        os.environ["ODBCSYSINI"] = cls.dir.name
        os.environ["ODBCINI"] = os.path.join(cls.dir.name, "odbc.ini")
        cls.sb = Sandbox(minute_limit=100000).start()
        status, _, body = cls.sb.api("GET", "Invoices")
        assert status == 200
        cls.invoices = [(i.findtext("InvoiceID"), i.findtext("InvoiceNumber"))
                        for i in ET.fromstring(body).iter("Invoice")]
        # Names for the patterns below, in several cases.
        for name in ("Abbott Holdings", "ABACUS Ltd", "abseil Gear", "The Abbey Inn"):
            status, _, _ = cls.sb.api(
                "PUT", "Contacts", "<Contacts><Contact><Name>%s</Name></Contact></Contacts>" % name)
            assert status == 200
        status, _, body = cls.sb.api("GET", "Invoices")
        assert status == 200
        cls.invoice_dates = [(i.findtext("InvoiceID"), i.findtext("Date")[:10])
                             for i in ET.fromstring(body).iter("Invoice")]
        status, _, body = cls.sb.api("GET", "Contacts")
        assert status == 200
        cls.contacts = [(c.findtext("ContactID"), c.findtext("Name"))
                        for c in ET.fromstring(body).find("Contacts").findall("Contact")]

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()
        cls.dir.cleanup()

    def connect(self):
        sb = self.sb
        keys = sandbox_keys(sb)
        conn = pyodbc.connect("DRIVER={CV Pushdown Driver};" +
                              "".join("%s=%s;" % kv for kv in keys), autocommit=True)
        self.addCleanup(conn.close)
        return conn

    def run_sql(self, sql, *params):
        conn = self.connect()
        self.sb.reset_requests()
        rows = [tuple(r) for r in conn.cursor().execute(sql, *params).fetchall()]
        return rows, [r for r in self.sb.requests() if r["path"].startswith(API)]

    def test_in_list_of_fifty_ids_is_one_request(self):
        chosen = [i for i, _ in self.invoices[::23]][:50]
        self.assertEqual(len(chosen), 50)
        sql = "SELECT InvoiceID FROM Invoices WHERE InvoiceID IN (%s)" % ",".join(
            "'%s'" % i for i in chosen)
        rows, calls = self.run_sql(sql)
        self.assertEqual(sorted(r[0] for r in rows), sorted(chosen))
        self.assertEqual(len(calls), 1)
        self.assertEqual(calls[0]["path"], API + "Invoices")
        self.assertEqual(sorted(calls[0]["params"]["IDs"].split(",")),
                         sorted(i.lower() for i in chosen))
        self.assertNotIn("where", calls[0]["params"])

    def test_or_of_ids_and_ids_that_name_nothing(self):
        a, b = self.contacts[3][0], self.contacts[40][0]
        cases = [
            # An OR of ids: both records, one request.
            ("ContactID = '%s' OR ContactID = '%s'" % (a, b), [a, b], 1),
            # Xero finds ids in any case; the text comparison of "=" does
            # not, and decides.
            ("ContactID = '%s' OR ContactID = '%s'" % (a, b.upper()), [a], 1),
            # A repeated id is asked for once and read once.
            ("ContactID IN ('%s', '%s')" % (a, a), [a], 1),
            # An id of no record: nothing, one request.
            ("ContactID IN ('%s', '00000000-0000-0000-0000-000000000001')" % a, [a], 1),
        ]
        for where, want, ncalls in cases:
            with self.subTest(where=where):
                rows, calls = self.run_sql("SELECT ContactID FROM Contacts WHERE " + where)
                self.assertEqual(sorted(r[0] for r in rows), sorted(want))
                self.assertEqual(len(calls), ncalls)
                self.assertIn("IDs", calls[0]["params"])

    def test_long_id_list_is_split_in_requests_of_one_query_string(self):
        chosen = [i for i, _ in self.invoices[:120]]
        sql = "SELECT InvoiceID FROM Invoices WHERE InvoiceID IN (%s)" % ",".join(
            "'%s'" % i for i in chosen)
        rows, calls = self.run_sql(sql)
        self.assertEqual(sorted(r[0] for r in rows), sorted(chosen))
        # 36 characters an id and at most 3 for a comma: 51 to 55 ids fit
        # in a query string of 2,048 characters with "IDs=", "page=1" and
        # "pageSize=1000", so 120 ids take three requests.
        self.assertEqual(len(calls), 3)
        sent = [i for c in calls for i in c["params"]["IDs"].split(",")]
        self.assertEqual(sorted(sent), sorted(i.lower() for i in chosen))

    def test_like_is_sent_as_string_methods_and_rechecked(self):
        def like(pattern, name):
            # The SQL pattern as a regular expression: "%" any run, "_" any
            # one character, "\\" the next character itself; letter case
            # ignored.
            rx, i = "", 0
            while i < len(pattern):
                ch = pattern[i]
                if ch == "\\" and i + 1 < len(pattern):
                    i += 1
                    rx += re.escape(pattern[i])
                elif ch == "%":
                    rx += ".*"
                elif ch == "_":
                    rx += "."
                else:
                    rx += re.escape(ch)
                i += 1
            return re.fullmatch(rx, name, re.IGNORECASE | re.DOTALL) is not None

        cases = [
            ("Ab%", 'Name.StartsWith("Ab")'),
            ("%ardware%", 'Name.Contains("ardware")'),
            ("%Sons", 'Name.EndsWith("Sons")'),
            ("Patel _ngineering%", '(Name.StartsWith("Patel ") AND Name.Contains("ngineering"))'),
            ("Percent 100\\% %", 'Name.StartsWith("Percent 100% ")'),
            ('The "Quoted"%', 'Name.StartsWith("The \\"Quoted\\"")'),
            ("Back\\\\slash%", 'Name.StartsWith("Back\\\\slash")'),
            # Beyond ASCII only the ASCII part is sent.
            ("Ngā%", 'Name.StartsWith("Ng")'),
            ("Müller%Sons", '(Name.StartsWith("M") AND Name.EndsWith("Sons"))'),
            ("Smith Kitchens NZ", 'Name.StartsWith("Smith Kitchens NZ")'),
            ("%", None),
            ("_%", None),
        ]
        for pattern, sent in cases:
            with self.subTest(pattern=pattern):
                rows, calls = self.run_sql("SELECT Name FROM Contacts WHERE Name LIKE '%s'" %
                                           pattern.replace("'", "''"))
                want = sorted(n for _, n in self.contacts if like(pattern, n))
                self.assertEqual(sorted(r[0] for r in rows), want)
                self.assertEqual(len(calls), 1)
                self.assertEqual(calls[0]["params"].get("where"),
                                 None if sent is None else "(%s)" % sent)
        # The rows matching the pattern, whatever case Xero's match also
        # lets through.
        rows, calls = self.run_sql("SELECT Name FROM Contacts WHERE Name LIKE 'Ab%'")
        self.assertEqual(sorted(r[0] for r in rows),
                         sorted(["Abbott Holdings", "ABACUS Ltd", "abseil Gear"]))
        self.assertEqual(calls[0]["params"]["where"], '(Name.StartsWith("Ab"))')
        # NOT LIKE is never sent.
        rows, calls = self.run_sql("SELECT Name FROM Contacts WHERE Name NOT LIKE 'A%'")
        self.assertEqual(sorted(r[0] for r in rows),
                         sorted(n for _, n in self.contacts if not n.upper().startswith("A")))
        self.assertNotIn("where", calls[0]["params"])

    def test_date_range_is_sent_as_datetime_comparisons(self):
        rows, calls = self.run_sql(
            "SELECT InvoiceID FROM Invoices WHERE \"Date\" >= {d '2024-03-01'} "
            "AND \"Date\" < {d '2024-04-01'}")
        want = sorted(i for i, d in self.invoice_dates if "2024-03-01" <= d < "2024-04-01")
        self.assertTrue(want)
        self.assertEqual(sorted(r[0] for r in rows), want)
        self.assertEqual(len(calls), 1)
        # Spaces inside the filter are Xero's to ignore.
        self.assertEqual(calls[0]["params"]["where"].replace(" ", ""),
                         "(Date>=DateTime(2024,03,01))AND(Date<DateTime(2024,04,01))")


if __name__ == "__main__":
    unittest.main(verbosity=2)
