"""The driver under pyodbc: wide calls through the unixODBC driver manager.

The driver is registered in a private odbcinst.ini; connecting reaches the
driver's SQLDriverConnectW: without credentials the driver's own diagnostic
comes back to Python intact, and with the local sandbox's keys the
connection is made and answers getinfo.
"""
import os
import sys
import tempfile
import unittest

from driver_env import sandbox_keys  # first: may re-run under the sanitizers

import pyodbc  # noqa: E402

from fixture import Sandbox  # noqa: E402


class PyodbcThroughDriverManager(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.dir.name, "odbcinst.ini"), "w") as f:
            f.write("[CV Py Driver]\nDriver=%s\n" % os.environ["CV_DRIVER"])
        with open(os.path.join(cls.dir.name, "odbc.ini"), "w") as f:
            f.write("[cvpy]\nDriver=CV Py Driver\n")
        os.environ["ODBCSYSINI"] = cls.dir.name
        os.environ["ODBCINI"] = os.path.join(cls.dir.name, "odbc.ini")

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_connect_error_is_the_drivers(self):
        for text in ("DSN=cvpy;UID=clerk", "DRIVER={CV Py Driver};UID=clerk"):
            with self.assertRaises(pyodbc.Error) as caught:
                pyodbc.connect(text, autocommit=True)
            state, message = caught.exception.args[0], caught.exception.args[1]
            # No refresh token and no client credentials: the backend's own
            # diagnostic must come back through the driver manager intact.
            self.assertEqual(state, "HY000", message)
            self.assertIn("[Corvane][Ledgerlink]", message)
            self.assertIn("Refresh Key Required", message)

    def test_connects_to_the_sandbox_and_answers_getinfo(self):
        with Sandbox() as sb:
            keys = sandbox_keys(sb)
            text = "DRIVER={CV Py Driver};UID=clerk;" + "".join("%s=%s;" % kv for kv in keys)
            conn = pyodbc.connect(text, autocommit=True)
            try:
                # The driver's answers, as the driver's information table gives them.
                expected = [
                    (pyodbc.SQL_DBMS_NAME, "Corvane Ledgerlink Driver"),
                    (pyodbc.SQL_DRIVER_NAME, "libcv0.so"),
                    (pyodbc.SQL_SERVER_NAME, "Xero"),
                    (pyodbc.SQL_DRIVER_ODBC_VER, "03.51"),
                    (pyodbc.SQL_IDENTIFIER_QUOTE_CHAR, '"'),
                    (pyodbc.SQL_MAX_COLUMN_NAME_LEN, 64),
                    (pyodbc.SQL_USER_NAME, "clerk"),
                ]
                for info, value in expected:
                    self.assertEqual(conn.getinfo(info), value, info)
            finally:
                conn.close()
            # The connection signed in with the sandbox: the token endpoint
            # and the tenant list were asked.
            paths = [r["path"] for r in sb.requests()]
            self.assertIn("/connect/token", paths)
            self.assertIn("/connections", paths)


if __name__ == "__main__":
    unittest.main()
