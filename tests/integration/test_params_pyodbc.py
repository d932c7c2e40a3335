"""Parameters through the unixODBC driver manager against the sandbox.

pyodbc's execute(sql, params) with every Python type it binds, executemany,
values that try to break out of Xero's filter or the record path, data sent
at execution in pieces, parameter arrays and an ODBC 2 application (the C
program params_app), and non-ASCII text read back through pyodbc, isql and
iusql. Expected rows come from the sandbox's collections fetched raw over
HTTPS and filtered here; the requests the driver sent come from the
sandbox's request log.
"""
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
import xml.etree.ElementTree as ET
from datetime import date, datetime
from decimal import Decimal

# A driver built with the sanitizers needs their runtime loaded first.
preload = os.environ.get("CV_PRELOAD", "")
if preload and os.environ.get("LD_PRELOAD") != preload:
    env = dict(os.environ, LD_PRELOAD=preload, ASAN_OPTIONS="detect_leaks=0")
    os.execve(sys.executable, [sys.executable] + sys.argv, env)

import pyodbc  # noqa: E402

sys.path.insert(0, os.path.join(os.environ["CV_SOURCE_DIR"], "sandbox"))
from fixture import Sandbox  # noqa: E402

API = "/api.xro/2.0/"
APP = os.path.join(os.environ["CV_BINARY_DIR"], "tests", "integration", "params_app")
EMOJI_NAME = "Emoji \U0001F600 Ltd"


def raw_records(sb, path, element):
    """The records of a raw GET, each a dict of its direct children's text."""
    status, _, body = sb.api("GET", path)
    if status != 200:
        raise AssertionError("raw GET %s: %d" % (path, status))
    return [{child.tag: (child.text or "") for child in rec if len(child) == 0}
            for rec in ET.fromstring(body).iter(element)]


def filter_literal(text):
    """A text as a double-quoted literal of Xero's filter, escaped by hand:
    backslash and double quote each get a backslash."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Parameters(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.sb = Sandbox(minute_limit=100000).start()
        # A contact whose name leaves the Basic Multilingual Plane, created
        # through the raw API.
        status, _, _ = cls.sb.api(
            "PUT", "Contacts",
            body=("<Contacts><Contact><Name>%s</Name></Contact></Contacts>"
                  % EMOJI_NAME).encode("utf-8"))
        assert status == 200, status
        cls.invoices = raw_records(cls.sb, "Invoices", "Invoice")
        cls.contacts = raw_records(cls.sb, "Contacts", "Contact")
        keys = cls.keys()
        with open(os.path.join(cls.dir.name, "odbcinst.ini"), "w") as f:
            f.write("[CV Params Driver]\nDriver=%s\n" % os.environ["CV_DRIVER"])
        with open(os.path.join(cls.dir.name, "odbc.ini"), "w") as f:
            f.write("[CVPARAMS]\nDriver=CV Params Driver\n")
            f.write("".join("%s=%s\n" % kv for kv in keys))
        os.environ["ODBCSYSINI"] = cls.dir.name
        os.environ["ODBCINI"] = os.path.join(cls.dir.name, "odbc.ini")

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()
        cls.dir.cleanup()

    @classmethod
    def keys(cls):
        sb = cls.sb
        return [("uri", sb.base_url + "/api.xro/2.0"),
                ("token_uri", sb.base_url + "/connect/token"),
                ("connections_uri", sb.base_url + "/connections"),
                ("cert", sb.ca_file),
                ("client_id", sb.client_id),
                ("client_secret", sb.client_secret),
                ("refresh_token", sb.new_refresh_token())]

    def connection_text(self):
        return "DRIVER={CV Params Driver};" + "".join("%s=%s;" % kv for kv in self.keys())

    def connect(self):
        conn = pyodbc.connect(self.connection_text(), autocommit=True)
        self.addCleanup(conn.close)
        self.sb.reset_requests()
        return conn

    def api_calls(self):
        return [r for r in self.sb.requests() if r["path"].startswith(API)]

    def contact_ids(self, keep):
        return sorted(c["ContactID"] for c in self.contacts if keep(c))

    def invoice_ids(self, keep):
        return sorted(i["InvoiceID"] for i in self.invoices if keep(i))

    # 1. Every Python type pyodbc binds.

    def test_each_python_type_returns_the_right_rows(self):
        conn = self.connect()
        some_total = Decimal(next(i["Total"] for i in self.invoices
                                  if "." in i["Total"] and i["Total"][-1] != "0"))
        macron = "M\u0101ori Arts Collective"
        # (SQL, parameter, expected ids from the raw collections)
        cases = [
            ("SELECT ContactID FROM Contacts WHERE Name = ?", macron,
             self.contact_ids(lambda c: c["Name"] == macron)),
            ("SELECT InvoiceID FROM Invoices WHERE Total > ?", 40000,
             self.invoice_ids(lambda i: Decimal(i["Total"]) > 40000)),
            ("SELECT InvoiceID FROM Invoices WHERE Total > ?", 40000.5,
             self.invoice_ids(lambda i: Decimal(i["Total"]) > Decimal("40000.5"))),
            ("SELECT InvoiceID FROM Invoices WHERE Total = ?", some_total,
             self.invoice_ids(lambda i: Decimal(i["Total"]) == some_total)),
            ("SELECT InvoiceID FROM Invoices WHERE \"Date\" >= ?", date(2025, 6, 1),
             self.invoice_ids(lambda i: date.fromisoformat(i["Date"][:10]) >= date(2025, 6, 1))),
            ("SELECT InvoiceID FROM Invoices WHERE UpdatedDateUTC >= ?",
             datetime(2025, 6, 1, 10, 30),
             self.invoice_ids(lambda i: datetime.fromisoformat(i["UpdatedDateUTC"][:19])
                              >= datetime(2025, 6, 1, 10, 30))),
            ("SELECT ContactID FROM Contacts WHERE Name = ?", macron.encode("utf-8"),
             self.contact_ids(lambda c: c["Name"] == macron)),
            ("SELECT ContactID FROM Contacts WHERE IsSupplier = ?", True,
             self.contact_ids(lambda c: c.get("IsSupplier") == "true")),
            ("SELECT ContactID FROM Contacts WHERE IsSupplier = ?", False,
             self.contact_ids(lambda c: c.get("IsSupplier") == "false")),
            # Comparing with NULL is never true.
            ("SELECT ContactID FROM Contacts WHERE Name = ?", None, []),
        ]
        for sql, value, expected in cases:
            with self.subTest(sql=sql, value=value):
                rows = conn.cursor().execute(sql, value).fetchall()
                self.assertEqual(sorted(r[0] for r in rows), expected)
                if value is not None:
                    self.assertGreater(len(expected), 0)

    def test_a_value_is_sent_as_its_literal_would_be(self):
        conn = self.connect()
        # (SQL with a marker, value, the same condition written as Xero reads it)
        cases = [
            ("SELECT InvoiceID FROM Invoices WHERE Status = ?", "VOIDED", '(Status=="VOIDED")'),
            ("SELECT InvoiceID FROM Invoices WHERE Total > ?", 40000, "(Total>40000)"),
            ("SELECT InvoiceID FROM Invoices WHERE Total > ?", Decimal("40000.555"),
             "(Total>40000.555)"),
            ("SELECT InvoiceID FROM Invoices WHERE \"Date\" >= ?", date(2025, 6, 1),
             "(Date>=DateTime( 2025, 06, 01 ))"),
        ]
        for sql, value, where in cases:
            with self.subTest(sql=sql, value=value):
                self.sb.reset_requests()
                conn.cursor().execute(sql, value).fetchall()
                calls = self.api_calls()
                self.assertGreater(len(calls), 0)
                self.assertEqual({c["params"].get("where") for c in calls}, {where})

    def test_executemany(self):
        conn = self.connect()
        ids = [i["InvoiceID"] for i in self.invoices[3:6]]
        cur = conn.cursor()
        cur.executemany("SELECT InvoiceID FROM Invoices WHERE InvoiceID = ?", [[i] for i in ids])
        # Every set is converted: one that cannot be read as a number fails.
        with self.assertRaises(pyodbc.Error) as caught:
            cur.executemany("SELECT InvoiceID FROM Invoices WHERE Total > ?",
                            [[40000], ["forty thousand"]])
        self.assertIn("22003", str(caught.exception))
        # The statement stays usable with a fresh value afterwards.
        rows = cur.execute("SELECT InvoiceID FROM Invoices WHERE InvoiceID = ?", ids[0]).fetchall()
        self.assertEqual([r[0] for r in rows], [ids[0]])

    # 2. Values that try to change the filter or the path.

    def test_values_stay_inside_one_literal(self):
        conn = self.connect()
        names = [c["Name"] for c in self.contacts]
        hostile = [n for n in names if any(ch in n for ch in "'\"\\&%")]
        self.assertGreater(len(hostile), 3)
        hostile += ['a" OR Name!="', 'x\\") OR (1==1', "line\r\nbreak", "a/b/../c", "..",
                    "' OR ''='"]
        for value in hostile:
            with self.subTest(value=value):
                self.sb.reset_requests()
                rows = conn.cursor().execute(
                    "SELECT ContactID FROM Contacts WHERE Name = ?", value).fetchall()
                self.assertEqual(sorted(r[0] for r in rows),
                                 self.contact_ids(lambda c: c["Name"] == value))
                calls = self.api_calls()
                self.assertGreater(len(calls), 0)
                for call in calls:
                    self.assertEqual(call["raw_path"].split("?")[0], API + "Contacts")
                    self.assertEqual(call["params"].get("where"),
                                     "(Name==%s)" % filter_literal(value))

    def test_ids_stay_one_path_segment(self):
        conn = self.connect()
        for value in ["../Contacts", "x/../../Contacts", "a?where=1", "%2e%2e", "a#b"]:
            with self.subTest(value=value):
                self.sb.reset_requests()
                rows = conn.cursor().execute(
                    "SELECT InvoiceID FROM Invoices WHERE InvoiceID = ?", value).fetchall()
                self.assertEqual(rows, [])
                for call in self.api_calls():
                    raw = call["raw_path"].split("?")[0]
                    self.assertTrue(raw.startswith(API + "Invoices/"), raw)
                    segment = raw[len(API + "Invoices/"):]
                    self.assertNotIn("/", segment)
                    self.assertEqual(urllib.parse.unquote(segment), value)
                    self.assertNotIn("where", call["params"])

    # 3. Data at execution, arrays of parameter sets, an ODBC 2 application.

    def run_app(self, *args):
        out = subprocess.run([APP, args[0], self.connection_text()] + list(args[1:]),
                             capture_output=True, text=True, timeout=120)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return [line.split("\t") for line in out.stdout.splitlines()]

    def test_data_at_execution_in_pieces(self):
        long_text = "Long text sent in pieces: " + "\u0101bc-" * 400
        for name in ["Ng\u0101 Hau e Wh\u0101 Trust", 'The "Quoted" Company', long_text]:
            with self.subTest(name=name[:30]):
                self.sb.reset_requests()
                lines = self.run_app("dae", name)
                size = len(name.encode("utf-8"))
                self.assertEqual(lines[0], ["need"])
                self.assertEqual(lines[1:1 + (size + 2) // 3], [["piece"]] * ((size + 2) // 3))
                rows = [tuple(l[1:]) for l in lines if l[0] == "row"]
                self.assertEqual(rows, [(c["ContactID"], c["Name"]) for c in self.contacts
                                        if c["Name"] == name])
                wheres = {c["params"].get("where") for c in self.api_calls()}
                self.assertEqual(wheres, {"(Name==%s)" % filter_literal(name)})
        self.assertGreater(len(long_text.encode("utf-8")), 1000)

    def test_parameter_arrays(self):
        ids = [i["InvoiceID"] for i in self.invoices[10:13]]
        self.sb.reset_requests()
        lines = self.run_app("arrays", *ids)
        rows = [l[1:] for l in lines if l[0] == "row"]
        self.assertEqual([r[1] for r in rows if r[0] == "column"], ids)
        self.assertEqual([r[1] for r in rows if r[0] == "row"], [ids[0], ids[2]])
        status = {l[1]: [int(x) for x in l[2:]] for l in lines if l[0] == "status"}
        processed = {l[1]: int(l[2]) for l in lines if l[0] == "processed"}
        # SQL_PARAM_SUCCESS 0, SQL_PARAM_UNUSED 7.
        self.assertEqual(status, {"column": [0, 0, 0], "row": [0, 7, 0]})
        self.assertEqual(processed, {"column": 3, "row": 3})
        # Each set of the first run read its record; the second run may be
        # answered from the connection's query cache, never with another id.
        paths = [c["path"] for c in self.api_calls()]
        self.assertEqual(paths[:3], [API + "Invoices/" + i for i in ids])
        self.assertTrue(set(paths) <= {API + "Invoices/" + i for i in ids}, paths)

    def test_odbc2_application(self):
        lines = self.run_app("odbc2", "VOIDED")
        rows = sorted((l[1], Decimal(l[2])) for l in lines if l[0] == "row")
        expected = sorted((i["InvoiceID"], Decimal(i["Total"])) for i in self.invoices
                          if i["Status"] == "VOIDED")
        self.assertGreater(len(expected), 0)
        self.assertEqual(rows, expected)
        # The syntax error in its ODBC 2 form.
        self.assertIn(["error", "37000"], lines)

    # 4. Non-ASCII text.

    def test_pyodbc_reads_and_sends_non_ascii_exactly(self):
        conn = self.connect()
        rows = conn.cursor().execute("SELECT ContactID, Name FROM Contacts").fetchall()
        got = {r[0]: r[1] for r in rows}
        for c in self.contacts:
            self.assertEqual(got.get(c["ContactID"]), c["Name"])
        wanted = ["M\u0101ori Arts Collective", "\u014ctautahi Motors", EMOJI_NAME,
                  "\u5317\u4eac Trading Co"]
        for name in wanted:
            with self.subTest(name=name):
                self.assertIn(name, got.values())
                self.sb.reset_requests()
                rows = conn.cursor().execute(
                    "SELECT ContactID, Name FROM Contacts WHERE Name = ?", name).fetchall()
                self.assertEqual([tuple(r) for r in rows],
                                 [(c["ContactID"], c["Name"]) for c in self.contacts
                                  if c["Name"] == name])
                self.assertEqual({c["params"].get("where") for c in self.api_calls()},
                                 {"(Name==%s)" % filter_literal(name)})

    def run_tool(self, tool, sql):
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        # iusql copies overlapping strings itself; the checks are for the driver.
        env["ASAN_OPTIONS"] = ("detect_leaks=0:replace_str=0:intercept_strlen=0:"
                               "intercept_strchr=0:intercept_strndup=0")
        out = subprocess.run([tool, "-b", "-d\t", "CVPARAMS"], input=(sql + "\n").encode(),
                             capture_output=True, timeout=120, env=env)
        self.assertEqual(out.returncode, 0, out.stderr)
        return out.stdout

    def test_isql_and_iusql_read_non_ascii(self):
        for name in ["M\u0101ori Arts Collective", EMOJI_NAME, "Caf\u00e9 Z\u00fcrich"]:
            contact = next(c for c in self.contacts if c["Name"] == name)
            sql = "SELECT Name FROM Contacts WHERE ContactID = '%s'" % contact["ContactID"]
            with self.subTest(name=name):
                # isql reads the narrow text: the UTF-8 bytes exactly.
                self.assertEqual(self.run_tool("isql", sql).splitlines(), [name.encode()])
                # iusql reads UTF-16 and prints the low byte of every unit
                # (its own narrowing, as a C string that ends at a 0 byte);
                # what it prints is exactly that of the name's UTF-16 units
                # (the emoji's surrogate pair included).
                units = name.encode("utf-16-le")
                low_bytes = bytes(units[k] for k in range(0, len(units), 2)).split(b"\0")[0]
                self.assertEqual(self.run_tool("iusql", sql).splitlines(), [low_bytes])


if __name__ == "__main__":
    unittest.main()
