"""The driver under pyodbc: wide calls through the unixODBC driver manager.

The driver is registered in a private odbcinst.ini; connecting reaches the
driver's SQLDriverConnectW, and the driver's own diagnostic comes back to
Python intact. Until the backend exists connecting fails with 08001.
"""
import os
import sys
import tempfile
import unittest

# A driver built with the sanitizers needs their runtime loaded first.
preload = os.environ.get("CV_PRELOAD", "")
if preload and os.environ.get("LD_PRELOAD") != preload:
    env = dict(os.environ, LD_PRELOAD=preload, ASAN_OPTIONS="detect_leaks=0")
    os.execve(sys.executable, [sys.executable] + sys.argv, env)

import pyodbc  # noqa: E402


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


if __name__ == "__main__":
    unittest.main()
