"""Long values through pyodbc and the unixODBC driver manager against the
sandbox: pyodbc reads long text with SQLGetData in pieces (as UTF-16), and
every item's description comes back whole, equal to the sandbox's raw reply.
"""
import os
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

from driver_env import sandbox_keys  # first: may re-run under the sanitizers

import pyodbc  # noqa: E402

from fixture import Sandbox  # noqa: E402


class LongValuesThroughPyodbc(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.dir.name, "odbcinst.ini"), "w") as f:
            f.write("[CV Fetch Driver]\nDriver=%s\n" % os.environ["CV_DRIVER"])
        with open(os.path.join(cls.dir.name, "odbc.ini"), "w") as f:
            f.write("")
        os.environ["ODBCSYSINI"] = cls.dir.name
        os.environ["ODBCINI"] = os.path.join(cls.dir.name, "odbc.ini")
        cls.sb = Sandbox(minute_limit=100000).start()

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()
        cls.dir.cleanup()

    def connect(self):
        sb = self.sb
        keys = sandbox_keys(sb)
        text = "DRIVER={CV Fetch Driver};" + "".join("%s=%s;" % kv for kv in keys)
        conn = pyodbc.connect(text, autocommit=True)
        self.addCleanup(conn.close)
        return conn

    def test_every_description_whole(self):
        status, _, body = self.sb.api("GET", "Items")
        self.assertEqual(status, 200)
        expected = {}
        for item in ET.fromstring(body).iter("Item"):
            code = item.findtext("Code")
            expected[code] = item.findtext("Description")
        self.assertTrue(any(d and len(d) > 500 for d in expected.values()))
        rows = self.connect().cursor().execute("SELECT Code, Description FROM Items").fetchall()
        got = {r.Code: r.Description for r in rows}
        self.assertEqual(set(got), set(expected))
        for code, text in expected.items():
            self.assertEqual(got[code] or "", text or "", code)


if __name__ == "__main__":
    unittest.main()
