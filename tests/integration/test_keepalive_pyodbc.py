"""Kept-alive connections: the API calls of a statement and of an ODBC
connection travel on one TCP connection, told apart by the connection number
the sandbox writes into its request log; a connection the server has closed
is replaced. Expected row counts come from the sandbox's raw replies."""
import os
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

from driver_env import sandbox_keys  # first: may re-run under the sanitizers

import pyodbc  # noqa: E402

from fixture import Sandbox  # noqa: E402

API = "/api.xro/2.0/"


class KeptAliveConnections(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.dir.name, "odbcinst.ini"), "w") as f:
            f.write("[CV Keep Driver]\nDriver=%s\n" % os.environ["CV_DRIVER"])
        with open(os.path.join(cls.dir.name, "odbc.ini"), "w") as f:
            f.write("")
        os.environ["ODBCSYSINI"] = cls.dir.name
        os.environ["ODBCINI"] = os.path.join(cls.dir.name, "odbc.ini")
        cls.sb = Sandbox(minute_limit=100000).start()
        cls.counts = {}
        for table, record in (("Invoices", "Invoice"), ("Contacts", "Contact")):
            status, _, body = cls.sb.api("GET", table)
            assert status == 200
            cls.counts[table] = len(list(ET.fromstring(body).iter(record)))

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()
        cls.dir.cleanup()

    def connect(self):
        sb = self.sb
        keys = sandbox_keys(sb) + [
            ("page_size", "100"),
        ]
        conn = pyodbc.connect("DRIVER={CV Keep Driver};" + "".join("%s=%s;" % kv for kv in keys),
                              autocommit=True)
        self.addCleanup(conn.close)
        return conn

    def run_counted(self, conn, sql):
        self.sb.reset_requests()
        rows = conn.cursor().execute(sql).fetchall()
        return rows, [r for r in self.sb.requests() if r["path"].startswith(API)]

    def test_pages_of_a_scan_share_one_connection(self):
        conn = self.connect()
        rows, calls = self.run_counted(conn, "SELECT InvoiceID FROM Invoices")
        self.assertEqual(len(rows), self.counts["Invoices"])
        # Pages of 100: every full page is followed by one more request.
        self.assertEqual(len(calls), self.counts["Invoices"] // 100 + 1)
        self.assertEqual(len({c["connection"] for c in calls}), 1)

    def test_statements_of_a_connection_share_one_connection(self):
        conn = self.connect()
        first, calls_1 = self.run_counted(conn, "SELECT ContactID FROM Contacts")
        second, calls_2 = self.run_counted(conn, "SELECT InvoiceID, Total FROM Invoices")
        self.assertEqual(len(first), self.counts["Contacts"])
        self.assertEqual(len(second), self.counts["Invoices"])
        self.assertGreater(len(calls_1), 1)
        self.assertEqual(len({c["connection"] for c in calls_1 + calls_2}), 1)

    def test_a_connection_the_server_closed_is_replaced(self):
        conn = self.connect()
        self.sb.config(idle_timeout=0.5)
        self.addCleanup(self.sb.config, idle_timeout=60.0)
        _, calls_1 = self.run_counted(conn, "SELECT ContactID FROM Contacts")
        # The server drops the idle connection after half a second.
        time.sleep(3)
        rows, calls_2 = self.run_counted(conn, "SELECT InvoiceID FROM Invoices")
        self.assertEqual(len(rows), self.counts["Invoices"])
        self.assertTrue(all(c["status"] == 200 for c in calls_2))
        before = {c["connection"] for c in calls_1}
        after = {c["connection"] for c in calls_2}
        self.assertEqual(len(before), 1)
        self.assertEqual(len(after), 1)
        self.assertNotEqual(before, after)


if __name__ == "__main__":
    unittest.main(verbosity=2)
