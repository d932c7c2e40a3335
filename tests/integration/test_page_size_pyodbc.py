"""Page size: scans of the large data set through pyodbc and the unixODBC
driver manager, counted in the sandbox's request log.

The expected rows come from the sandbox's collection fetched raw (one
unpaged GET); the expected requests are worked out here from the count.
"""
import os
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

from driver_env import sandbox_keys  # first: may re-run under the sanitizers

import pyodbc  # noqa: E402

from fixture import Sandbox  # noqa: E402

API = "/api.xro/2.0/"


class PageSizeOnTheLargeSet(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.dir.name, "odbcinst.ini"), "w") as f:
            f.write("[CV Page Driver]\nDriver=%s\n" % os.environ["CV_DRIVER"])
        with open(os.path.join(cls.dir.name, "odbc.ini"), "w") as f:
            f.write("")
        os.environ["ODBCSYSINI"] = cls.dir.name
        os.environ["ODBCINI"] = os.path.join(cls.dir.name, "odbc.ini")
        cls.sb = Sandbox(size="large", minute_limit=100000).start()
        status, _, body = cls.sb.api("GET", "Invoices")
        assert status == 200
        cls.invoices = [(i.findtext("InvoiceID"), i.findtext("Status"))
                        for i in ET.fromstring(body).iter("Invoice")]

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()
        cls.dir.cleanup()

    def scan(self, sql):
        sb = self.sb
        keys = sandbox_keys(sb)
        conn = pyodbc.connect("DRIVER={CV Page Driver};" + "".join("%s=%s;" % kv for kv in keys),
                              autocommit=True)
        self.addCleanup(conn.close)
        sb.reset_requests()
        rows = [r[0] for r in conn.cursor().execute(sql).fetchall()]
        return rows, [r for r in sb.requests() if r["path"].startswith(API)]

    def test_full_scan_reads_pages_of_1000(self):
        self.assertEqual(len(self.invoices), 20000)
        # A reply that carries its paging figures ends the scan on the last
        # of the twenty full pages; one that does not leaves the driver to
        # ask for the page after a full one, which comes back empty.
        for figures, pages in ((1, 20), (0, 21)):
            with self.subTest(xml_pagination=figures):
                self.sb.config(xml_pagination=figures)
                self.addCleanup(self.sb.config, xml_pagination=1)
                rows, calls = self.scan("SELECT InvoiceID FROM Invoices")
                self.assertEqual(sorted(rows), sorted(i for i, _ in self.invoices))
                self.assertEqual([(c["path"], c["params"]) for c in calls],
                                 [(API + "Invoices", {"page": str(p), "pageSize": "1000"})
                                  for p in range(1, pages + 1)])

    def test_short_page_ends_the_scan(self):
        paid = sorted(i for i, s in self.invoices if s == "PAID")
        self.assertNotEqual(len(paid) % 1000, 0)
        rows, calls = self.scan("SELECT InvoiceID FROM Invoices WHERE Status = 'PAID'")
        self.assertEqual(sorted(rows), paid)
        self.assertEqual([c["params"]["page"] for c in calls],
                         [str(p) for p in range(1, len(paid) // 1000 + 2)])
        self.assertTrue(all(c["params"]["pageSize"] == "1000" for c in calls))


if __name__ == "__main__":
    unittest.main(verbosity=2)
