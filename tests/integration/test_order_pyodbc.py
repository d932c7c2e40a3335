"""ORDER BY answered by Xero's "order" parameter, through pyodbc and the
unixODBC driver manager, with the requests read from the sandbox's log.

Xero sorts a collection before cutting it into pages, so an ORDER BY of one
table's numbers, dates or timestamps that Xero fills on every record is sent
as "order" and the rows stream back without a sort in the driver; anything
else (text, a join, grouping) is sorted by the driver as before. The
expected order is worked out here from the raw collection (one unpaged
GET), never from the driver.
"""
import datetime
import os
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
from decimal import Decimal

from driver_env import sandbox_keys  # first: may re-run under the sanitizers

import pyodbc  # noqa: E402

from fixture import Sandbox  # noqa: E402

API = "/api.xro/2.0/"
PAGE = 100  # Xero's own page: the collection spans many pages


def stamp(text):
    """UpdatedDateUTC ("2024-01-03T17:44:11.72") as the driver returns it."""
    day, _, frac = text.partition(".")
    t = datetime.datetime.strptime(day, "%Y-%m-%dT%H:%M:%S")
    return t.replace(microsecond=int((frac + "000000")[:6]) if frac else 0)


class Order(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.dir.name, "odbcinst.ini"), "w") as f:
            f.write("[CV Order Driver]\nDriver=%s\n" % os.environ["CV_DRIVER"])
        with open(os.path.join(cls.dir.name, "odbc.ini"), "w") as f:
            f.write("")
        os.environ["ODBCSYSINI"] = cls.dir.name
        os.environ["ODBCINI"] = os.path.join(cls.dir.name, "odbc.ini")
        cls.sb = Sandbox(minute_limit=100000).start()
        status, _, body = cls.sb.api("GET", "Invoices")
        assert status == 200
        cls.invoices = [{
            "id": i.findtext("InvoiceID"),
            "type": i.findtext("Type"),
            "status": i.findtext("Status"),
            "currency": i.findtext("CurrencyCode"),
            "reference": i.findtext("Reference"),
            "total": Decimal(i.findtext("Total")),
            "date": datetime.date.fromisoformat(i.findtext("Date")[:10]),
            "updated": stamp(i.findtext("UpdatedDateUTC")),
        } for i in ET.fromstring(body).find("Invoices").findall("Invoice")]

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()
        cls.dir.cleanup()

    def connect(self):
        sb = self.sb
        keys = sandbox_keys(sb) + [
            ("page_size", str(PAGE)),
        ]
        conn = pyodbc.connect("DRIVER={CV Order Driver};" +
                              "".join("%s=%s;" % kv for kv in keys), autocommit=True)
        self.addCleanup(conn.close)
        return conn

    def run_sql(self, sql):
        conn = self.connect()
        self.sb.reset_requests()
        rows = [tuple(r) for r in conn.cursor().execute(sql).fetchall()]
        return rows, self.calls()

    def calls(self):
        return [r for r in self.sb.requests() if r["path"].startswith(API)]

    def invoice_calls(self, calls):
        return [c for c in calls if c["path"] == API + "Invoices"]

    def test_the_collection_spans_pages(self):
        self.assertGreater(len(self.invoices), 5 * PAGE)

    def test_pushed_orders_match_the_raw_collection(self):
        accrec = [i for i in self.invoices if i["type"] == "ACCREC"]
        cases = [  # SQL, rows of the raw collection, sort key, order sent
            ("SELECT InvoiceID, Total FROM Invoices ORDER BY Total DESC",
             self.invoices, lambda i: -i["total"], lambda i: (i["id"], i["total"]),
             "Total DESC", None),
            ('SELECT InvoiceID, "Date", UpdatedDateUTC FROM Invoices WHERE Type = \'ACCREC\' '
             'ORDER BY "Date", UpdatedDateUTC',
             accrec, lambda i: (i["date"], i["updated"]),
             lambda i: (i["id"], i["date"], i["updated"]),
             "Date ASC,UpdatedDateUTC ASC", '(Type=="ACCREC")'),
            # By position and by alias, mixed directions.
            ("SELECT InvoiceID, AmountDue AS due, \"Date\" FROM Invoices "
             "ORDER BY 3 DESC, due",
             self.invoices, lambda i: (-i["date"].toordinal(), i["_due"]),
             lambda i: (i["id"], i["_due"], i["date"]), "Date DESC,AmountDue ASC", None),
        ]
        status, _, body = self.sb.api("GET", "Invoices")
        due = {i.findtext("InvoiceID"): Decimal(i.findtext("AmountDue"))
               for i in ET.fromstring(body).iter("Invoice")}
        for inv in self.invoices:
            inv["_due"] = due[inv["id"]]
        for sql, raw, key, row, order, where in cases:
            with self.subTest(sql=sql):
                rows, calls = self.run_sql(sql)
                # Equal keys may come in any order: the key sequence must be
                # the sorted one and every row one of the collection's.
                expected = sorted(raw, key=key)
                self.assertEqual(len(rows), len(expected))
                self.assertEqual(sorted(rows), sorted(row(i) for i in raw))
                by_id = {i["id"]: i for i in raw}
                self.assertEqual([key(by_id[r[0]]) for r in rows], [key(i) for i in expected])
                pages = self.invoice_calls(calls)
                self.assertGreater(len(pages), 1)
                for p in pages:
                    self.assertEqual(p["params"].get("order"), order)
                    self.assertEqual(p["params"].get("where"), where)

    def test_first_row_comes_after_the_first_page(self):
        conn = self.connect()
        self.sb.reset_requests()
        cur = conn.cursor().execute("SELECT Total FROM Invoices ORDER BY Total")
        first = cur.fetchone()
        self.assertEqual(first[0], min(i["total"] for i in self.invoices))
        pages = self.invoice_calls(self.calls())
        self.assertEqual([p["params"] for p in pages], [{"page": "1", "order": "Total ASC"}])
        rest = cur.fetchall()
        self.assertEqual([first[0]] + [r[0] for r in rest],
                         sorted(i["total"] for i in self.invoices))

    def test_orders_not_sent_are_sorted_by_the_driver(self):
        def nulls_first(v):
            return (v is not None, v)
        statuses = {}
        for i in self.invoices:
            statuses[i["status"]] = statuses.get(i["status"], Decimal(0)) + i["total"]
        cases = [  # SQL, expected values of the first column in order
            # Text: Xero would ignore case; the driver compares code points,
            # NULLs first.
            ("SELECT Reference FROM Invoices ORDER BY Reference",
             [i["reference"] or "" for i in
              sorted(self.invoices, key=lambda i: nulls_first(i["reference"]))]),
            # One key that may not be sent: none is.
            ("SELECT Total FROM Invoices ORDER BY Total, Reference",
             [i["total"] for i in sorted(self.invoices,
                                         key=lambda i: (i["total"], nulls_first(i["reference"])))]),
            # A computed key.
            ("SELECT Total FROM Invoices ORDER BY Total * -1",
             sorted((i["total"] for i in self.invoices), reverse=True)),
            # A join.
            ("SELECT i.Total FROM Invoices i JOIN Currencies c ON i.CurrencyCode = c.Code "
             "ORDER BY i.Total DESC",
             sorted((i["total"] for i in self.invoices), reverse=True)),
            # Grouping and DISTINCT.
            ("SELECT SUM(Total) FROM Invoices GROUP BY Status ORDER BY SUM(Total)",
             sorted(statuses.values())),
            ("SELECT Status FROM Invoices GROUP BY Status ORDER BY MAX(Total)",
             [s for s, _ in sorted(statuses.items(), key=lambda kv: max(
                 i["total"] for i in self.invoices if i["status"] == kv[0]))]),
            ("SELECT DISTINCT Total FROM Invoices ORDER BY Total",
             sorted({i["total"] for i in self.invoices})),
        ]
        for sql, expected in cases:
            with self.subTest(sql=sql):
                rows, calls = self.run_sql(sql)
                got = [r[0] for r in rows]
                if sql.startswith("SELECT Reference"):
                    # An absent reference is NULL, an empty one empty text:
                    # both come before every other.
                    got = [v or "" for v in got]
                self.assertEqual(got, expected)
                self.assertTrue(calls)
                self.assertTrue(all("order" not in c["params"] for c in calls), calls)


if __name__ == "__main__":
    unittest.main()
