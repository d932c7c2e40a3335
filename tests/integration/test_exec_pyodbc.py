"""SELECT through pyodbc and the unixODBC driver manager against the sandbox.

Every case checks two things: the request the driver actually sent (read
from the sandbox's request log) and the rows it returned, which are compared
with the sandbox's own collection fetched raw over HTTPS and filtered by hand
here. One sandbox serves the whole file; each case that counts calls opens
its own connection, so the per-connection query cache starts empty.
"""
import os
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
from datetime import date, datetime
from decimal import Decimal

from driver_env import sandbox_keys  # first: may re-run under the sanitizers

import pyodbc  # noqa: E402

from fixture import Sandbox  # noqa: E402

API = "/api.xro/2.0/"
UNKNOWN_ID = "00000000-0000-0000-0000-000000000000"


def raw_records(sb, path, element, headers=None):
    """The records of a raw GET, each a dict of its direct children's text
    plus "Contact.ContactID" and "Contact.Name" for the nested contact."""
    status, _, body = sb.api("GET", path, headers=headers)
    if status != 200:
        raise AssertionError("raw GET %s: %d" % (path, status))
    out = []
    for rec in ET.fromstring(body).iter(element):
        row = {child.tag: (child.text or "") for child in rec if len(child) == 0}
        for path in ("Contact/ContactID", "Contact/Name"):
            nested = rec.find(path)
            if nested is not None:
                row[path.replace("/", ".")] = nested.text
        out.append(row)
    return out


def day(text):
    return date.fromisoformat(text[:10])


def stamp(text):
    return datetime.fromisoformat(text.rstrip("Z")[:19])


class ExecThroughPyodbc(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.dir.name, "odbcinst.ini"), "w") as f:
            f.write("[CV Exec Driver]\nDriver=%s\n" % os.environ["CV_DRIVER"])
        with open(os.path.join(cls.dir.name, "odbc.ini"), "w") as f:
            f.write("")
        os.environ["ODBCSYSINI"] = cls.dir.name
        os.environ["ODBCINI"] = os.path.join(cls.dir.name, "odbc.ini")
        cls.sb = Sandbox(minute_limit=100000).start()
        # The independent answers: whole collections, fetched raw.
        cls.invoices = raw_records(cls.sb, "Invoices", "Invoice")
        cls.contacts = raw_records(cls.sb, "Contacts?includeArchived=true", "Contact")
        cls.contact_names = {c["ContactID"]: c["Name"] for c in cls.contacts}
        cls.listed_contacts = raw_records(cls.sb, "Contacts", "Contact")

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()
        cls.dir.cleanup()

    def connect(self, page_size=None):
        sb = self.sb
        keys = sandbox_keys(sb)
        if page_size is not None:
            keys.append(("page_size", str(page_size)))
        text = "DRIVER={CV Exec Driver};" + "".join("%s=%s;" % kv for kv in keys)
        conn = pyodbc.connect(text, autocommit=True)
        self.addCleanup(conn.close)
        self.sb.reset_requests()
        return conn

    def api_calls(self):
        return [r for r in self.sb.requests() if r["path"].startswith(API)]

    def run_sql(self, sql):
        """(rows, API calls made) of one query on a fresh connection."""
        conn = self.connect()
        rows = conn.cursor().execute(sql).fetchall()
        return rows, self.api_calls()

    def invoice_ids(self, keep):
        return sorted(i["InvoiceID"] for i in self.invoices if keep(i))

    # 1. Request translation.

    def test_request_translation(self):
        some = self.invoices[7]
        # A total with a last digit other than 0, written the same either way.
        cents = next(i for i in self.invoices if "." in i["Total"] and i["Total"][-1] != "0")
        paid_over_100 = lambda i: i["Status"] == "PAID" and Decimal(i["Total"]) > 100  # noqa: E731
        # (SQL, path after /api.xro/2.0/, expected "where" (None: none sent), filter by hand)
        cases = [
            ("SELECT InvoiceID FROM Invoices WHERE InvoiceID = '%s'" % some["InvoiceID"],
             "Invoices/" + some["InvoiceID"], None, lambda i: i["InvoiceID"] == some["InvoiceID"]),
            ("SELECT InvoiceID FROM Invoices WHERE Status = 'PAID' AND Total > 100",
             "Invoices", '(Status=="PAID") AND (Total>100)', paid_over_100),
            ("SELECT InvoiceID FROM Invoices WHERE Status = 'VOIDED' OR Status = 'DRAFT'",
             "Invoices", '(Status=="VOIDED") OR (Status=="DRAFT")',
             lambda i: i["Status"] in ("VOIDED", "DRAFT")),
            ("SELECT InvoiceID FROM Invoices WHERE Status IN ('VOIDED', 'DRAFT')",
             "Invoices", '(Status=="VOIDED") OR (Status=="DRAFT")',
             lambda i: i["Status"] in ("VOIDED", "DRAFT")),
            ("SELECT InvoiceID FROM Invoices WHERE NOT (Status = 'PAID')",
             "Invoices", '(Status!="PAID")', lambda i: i["Status"] != "PAID"),
            ("SELECT InvoiceID FROM Invoices WHERE Status <> 'PAID' AND Status <> 'AUTHORISED'",
             "Invoices", '(Status!="PAID") AND (Status!="AUTHORISED")',
             lambda i: i["Status"] not in ("PAID", "AUTHORISED")),
            ("SELECT InvoiceID FROM Invoices WHERE Total BETWEEN 100 AND 200",
             "Invoices", "(Total>=100) AND (Total<=200)",
             lambda i: 100 <= Decimal(i["Total"]) <= 200),
            ("SELECT InvoiceID FROM Invoices WHERE 20000 < Total",
             "Invoices", "(Total>20000)", lambda i: Decimal(i["Total"]) > 20000),
            ("SELECT InvoiceID FROM Invoices WHERE Total = %s" % cents["Total"],
             "Invoices", "(Total==%s)" % cents["Total"],
             lambda i: Decimal(i["Total"]) == Decimal(cents["Total"])),
            ("SELECT InvoiceID FROM Invoices WHERE Reference = 'Job \"Freight\" & more'",
             "Invoices", '(Reference=="Job \\"Freight\\" & more")',
             lambda i: i.get("Reference") == 'Job "Freight" & more'),
            ("SELECT InvoiceID FROM Invoices WHERE \"Date\" >= {d '2025-01-01'}",
             "Invoices", "(Date>=DateTime( 2025, 01, 01 ))",
             lambda i: day(i["Date"]) >= date(2025, 1, 1)),
            ("SELECT InvoiceID FROM Invoices WHERE \"Date\" < DATE '2024-02-01'",
             "Invoices", "(Date<DateTime( 2024, 02, 01 ))",
             lambda i: day(i["Date"]) < date(2024, 2, 1)),
            ("SELECT InvoiceID FROM Invoices WHERE UpdatedDateUTC >= {ts '2025-06-01 10:30:00'}",
             "Invoices", "(UpdatedDateUTC>=DateTime( 2025, 06, 01, 10, 30, 00 ))",
             lambda i: stamp(i["UpdatedDateUTC"]) >= datetime(2025, 6, 1, 10, 30)),
        ]
        for sql, path, where, keep in cases:
            with self.subTest(sql=sql):
                rows, calls = self.run_sql(sql)
                self.assertEqual(sorted(r[0] for r in rows), self.invoice_ids(keep))
                self.assertGreater(len(rows), 0)
                self.assertEqual(calls[0]["path"], API + path)
                self.assertEqual(calls[0]["params"].get("where"), where)
                self.assertEqual(calls[0]["params"].get("page"), "1")
                self.assertTrue(all(c["path"] == API + path for c in calls))

    def test_escaped_single_quote(self):
        name = next(c["Name"] for c in self.listed_contacts if "'" in c["Name"])
        sql = "SELECT ContactID, Name FROM Contacts WHERE Name = '%s'" % name.replace("'", "''")
        rows, calls = self.run_sql(sql)
        self.assertEqual([tuple(r) for r in rows],
                         [(c["ContactID"], c["Name"]) for c in self.listed_contacts
                          if c["Name"] == name])
        self.assertEqual(len(calls), 1)
        self.assertEqual(calls[0]["params"]["where"], '(Name=="%s")' % name)

    def test_modified_after_becomes_if_modified_since(self):
        # "=" and ">=" alike: the records changed at or after the moment, and
        # the column reads back the moment on every row.
        for op in (">=", "="):
            with self.subTest(op=op):
                sql = ("SELECT InvoiceID, ModifiedAfter FROM Invoices "
                       "WHERE ModifiedAfter %s {ts '2025-06-01 10:30:00'}" % op)
                rows, calls = self.run_sql(sql)
                expected = self.invoice_ids(
                    lambda i: stamp(i["UpdatedDateUTC"]) >= datetime(2025, 6, 1, 10, 30))
                self.assertGreater(len(expected), 0)
                self.assertEqual(sorted(r[0] for r in rows), expected)
                self.assertEqual({r[1] for r in rows}, {datetime(2025, 6, 1, 10, 30)})
                self.assertGreater(len(calls), 0)
                for call in calls:
                    self.assertEqual(call["headers"].get("If-Modified-Since"),
                                     "2025-06-01T10:30:00")
                    self.assertNotIn("where", call["params"])

    def test_pages_read_only_as_far_as_fetched(self):
        # Pages of 1,000 by default; page_size=100 asks for Xero's own pages.
        for page_size, sent in ((None, "1000"), (100, None)):
            with self.subTest(page_size=page_size):
                size = page_size or 1000
                conn = self.connect(page_size)
                cur = conn.cursor().execute("SELECT InvoiceID FROM Invoices")
                first = cur.fetchone()
                self.assertIsNotNone(first)
                self.assertEqual([c["params"].get("page") for c in self.api_calls()], ["1"])
                # The whole first page read: still no second request ...
                first_page = [first] + cur.fetchmany(size - 1)
                self.assertEqual(len(first_page), size)
                self.assertEqual([c["params"].get("page") for c in self.api_calls()], ["1"])
                # ... until the row after it is fetched.
                first_page.append(cur.fetchone())
                self.assertEqual([c["params"].get("page") for c in self.api_calls()], ["1", "2"])
                rest = cur.fetchall()
                self.assertEqual(sorted([r[0] for r in first_page + rest]),
                                 sorted(i["InvoiceID"] for i in self.invoices))
                calls = self.api_calls()
                pages = [c["params"].get("page") for c in calls]
                full_pages = len(self.invoices) // size
                # Every page up to the first short one, in order, each once, never beyond.
                self.assertNotEqual(len(self.invoices) % size, 0)
                self.assertEqual(pages, [str(p) for p in range(1, full_pages + 2)])
                self.assertEqual({c["params"].get("pageSize") for c in calls}, {sent})

    def test_journals_by_offset(self):
        rows, calls = self.run_sql(
            "SELECT JournalID, JournalNumber, Offset FROM Journals WHERE Offset = 500")
        expected = raw_records(self.sb, "Journals?offset=500", "Journal")
        self.assertEqual([(r[0], r[1]) for r in rows],
                         [(j["JournalID"], int(j["JournalNumber"])) for j in expected])
        self.assertEqual({r[2] for r in rows}, {500})
        self.assertEqual([(c["path"], c["params"]) for c in calls],
                         [(API + "Journals", {"offset": "500"})])

    def test_journals_in_batches_by_the_last_number(self):
        # The independent answer: batches read raw, each after the last
        # JournalNumber of the one before, until a short batch.
        batches = [raw_records(self.sb, "Journals", "Journal")]
        while len(batches[-1]) == 100:
            last = batches[-1][-1]["JournalNumber"]
            batches.append(raw_records(self.sb, "Journals?offset=" + last, "Journal"))
        expected = [int(j["JournalNumber"]) for b in batches for j in b]
        rows, calls = self.run_sql("SELECT JournalNumber FROM Journals")
        self.assertEqual([r[0] for r in rows], expected)
        self.assertEqual([c["params"].get("offset") for c in calls],
                         [None] + [b[-1]["JournalNumber"] for b in batches[:-1]])

    def test_unknown_id_is_an_empty_result(self):
        rows, calls = self.run_sql(
            "SELECT InvoiceID FROM Invoices WHERE InvoiceID = '%s'" % UNKNOWN_ID)
        self.assertEqual(rows, [])
        self.assertEqual([(c["path"], c["status"]) for c in calls],
                         [(API + "Invoices/" + UNKNOWN_ID, 404)])

    def test_identical_queries_call_once(self):
        conn = self.connect()
        sql = "SELECT InvoiceID, Total FROM Invoices WHERE Status = 'VOIDED'"
        first = conn.cursor().execute(sql).fetchall()
        second = conn.cursor().execute(sql).fetchall()
        self.assertEqual([tuple(r) for r in first], [tuple(r) for r in second])
        self.assertEqual(len(self.api_calls()), 1)

    # 2. Conditions Xero cannot take: filtered by the engine.

    def test_conditions_filtered_by_the_engine(self):
        # (SQL, expected where, filter by hand of Invoices or Contacts)
        cases = [
            # LIKE matches letters without regard to case; Xero's Contains
            # too, so the pattern narrows the request and the engine keeps
            # the rows that match.
            ("SELECT ContactID FROM Contacts WHERE Name LIKE '%O%'", '(Name.Contains("O"))',
             self.listed_contacts, "ContactID", lambda c: "O" in c["Name"].upper()),
            ("SELECT InvoiceID FROM Invoices WHERE Total * 2 > 30000", None,
             self.invoices, "InvoiceID", lambda i: Decimal(i["Total"]) * 2 > 30000),
            ("SELECT InvoiceID FROM Invoices WHERE AmountDue < Total", None,
             self.invoices, "InvoiceID",
             lambda i: Decimal(i["AmountDue"]) < Decimal(i["Total"])),
            # An OR with a term Xero cannot take is not sent at all.
            ("SELECT InvoiceID FROM Invoices WHERE Status = 'PAID' OR Total * 2 > 30000", None,
             self.invoices, "InvoiceID",
             lambda i: i["Status"] == "PAID" or Decimal(i["Total"]) * 2 > 30000),
            # The contact's name is nested in the record: filtered here.
            ("SELECT InvoiceID FROM Invoices WHERE ContactName = '%s'"
             % self.invoices[0]["Contact.Name"].replace("'", "''"), None,
             self.invoices, "InvoiceID",
             lambda i: i["Contact.Name"] == self.invoices[0]["Contact.Name"]),
            ("SELECT InvoiceID FROM Invoices WHERE Status = 'PAID' AND Reference LIKE '%Freight%'",
             '(Status=="PAID") AND (Reference.Contains("Freight"))', self.invoices, "InvoiceID",
             lambda i: i["Status"] == "PAID" and "FREIGHT" in i.get("Reference", "").upper()),
            ("SELECT InvoiceID FROM Invoices WHERE Total * 2 > 30000 AND Status = 'AUTHORISED'",
             '(Status=="AUTHORISED")', self.invoices, "InvoiceID",
             lambda i: Decimal(i["Total"]) * 2 > 30000 and i["Status"] == "AUTHORISED"),
        ]
        for sql, where, records, key, keep in cases:
            with self.subTest(sql=sql):
                rows, calls = self.run_sql(sql)
                expected = sorted(r[key] for r in records if keep(r))
                self.assertGreater(len(expected), 0)
                self.assertEqual(sorted(r[0] for r in rows), expected)
                for call in calls:
                    self.assertEqual(call["params"].get("where"), where)

    # 3. A join: one outer scan, keyed look-ups for the inner table.

    def test_join_uses_keyed_lookups(self):
        sql = ("SELECT i.InvoiceID, i.Total, c.ContactID, c.Name FROM Invoices i, Contacts c "
               "WHERE i.ContactID = c.ContactID AND i.Total > 40000")
        rows, calls = self.run_sql(sql)
        outer = [i for i in self.invoices if Decimal(i["Total"]) > 40000]
        expected = sorted((i["InvoiceID"], Decimal(i["Total"]), i["Contact.ContactID"],
                           self.contact_names[i["Contact.ContactID"]]) for i in outer)
        self.assertGreater(len(expected), 1)
        self.assertLess(len(expected), 100)  # one page of the outer table
        # Some contact appears on more than one of these invoices.
        keys = [i["Contact.ContactID"] for i in outer]
        self.assertLess(len(set(keys)), len(keys))
        self.assertEqual(sorted(tuple(r) for r in rows), expected)
        invoice_calls = [c for c in calls if c["path"] == API + "Invoices"]
        contact_calls = [c for c in calls if c["path"].startswith(API + "Contacts")]
        self.assertEqual(len(invoice_calls) + len(contact_calls), len(calls))
        # The outer table read once, with its own condition.
        self.assertEqual([(c["params"].get("where"), c["params"].get("page"))
                          for c in invoice_calls], [("(Total>40000)", "1")])
        # Each contact looked up by its id, once: never a scan of the whole
        # collection, never a repeated look-up.
        looked_up = [c["path"][len(API + "Contacts/"):] for c in contact_calls]
        self.assertNotIn("", looked_up)
        self.assertEqual(sorted(looked_up), sorted(set(keys)))

    # 5. Values through pyodbc: exact decimals, dates, text.

    def test_fetchall_matches_the_raw_collection(self):
        rows, _ = self.run_sql(
            "SELECT InvoiceID, InvoiceNumber, Total, AmountDue, \"Date\", Status FROM Invoices "
            "WHERE Status = 'AUTHORISED'")
        expected = sorted(
            (i["InvoiceID"], i["InvoiceNumber"], Decimal(i["Total"]), Decimal(i["AmountDue"]),
             day(i["Date"]), i["Status"]) for i in self.invoices if i["Status"] == "AUTHORISED")
        self.assertGreater(len(expected), 0)
        self.assertEqual(sorted(tuple(r) for r in rows), expected)
        for r in rows:
            self.assertIsInstance(r[2], Decimal)

    def test_aggregate_sum_is_exact(self):
        rows, _ = self.run_sql(
            "SELECT COUNT(*), SUM(Total) FROM Invoices WHERE Status = 'PAID'")
        paid = [Decimal(i["Total"]) for i in self.invoices if i["Status"] == "PAID"]
        self.assertEqual(len(rows), 1)
        self.assertEqual(rows[0][0], len(paid))
        self.assertEqual(Decimal(rows[0][1]), sum(paid))


if __name__ == "__main__":
    unittest.main()
