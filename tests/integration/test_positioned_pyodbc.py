"""UPDATE ... WHERE CURRENT OF through the unixODBC driver manager against
the sandbox.

Cursor names need SQLSetCursorName, which pyodbc does not offer, so the
statements are driven through the driver manager's C interface (ctypes).
Expected values come from the sandbox's raw records, read over HTTPS after
the change, and from its request log.
"""
import ctypes
import os
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

from driver_env import sandbox_keys  # first: may re-run under the sanitizers

from fixture import Sandbox  # noqa: E402

API = "/api.xro/2.0/"
SQL_NTS = -3
SQL_NO_DATA = 100
SQL_C_CHAR = 1
SQL_HANDLE_STMT = 3
SQL_ATTR_CURSOR_TYPE = 6
SQL_CURSOR_STATIC = 3
SQL_ATTR_CONCURRENCY = 7
SQL_CONCUR_READ_ONLY = 1
SQL_CONCUR_VALUES = 4
SQL_ATTR_ROW_STATUS_PTR = 25
SQL_ATTR_ROW_ARRAY_SIZE = 27
SQL_POSITION, SQL_REFRESH, SQL_UPDATE, SQL_DELETE = 0, 1, 2, 3
SQL_LOCK_NO_CHANGE = 0
SQL_ROW_DELETED, SQL_ROW_UPDATED = 1, 2

dm = ctypes.CDLL("libodbc.so.2")
H = ctypes.c_void_p
dm.SQLAllocHandle.argtypes = [ctypes.c_short, H, ctypes.POINTER(H)]
dm.SQLSetEnvAttr.argtypes = [H, ctypes.c_int, H, ctypes.c_int]
dm.SQLDriverConnect.argtypes = [H, H, ctypes.c_char_p, ctypes.c_short, H, ctypes.c_short, H,
                                ctypes.c_ushort]
dm.SQLExecDirect.argtypes = [H, ctypes.c_char_p, ctypes.c_int]
dm.SQLPrepare.argtypes = [H, ctypes.c_char_p, ctypes.c_int]
dm.SQLExecute.argtypes = [H]
dm.SQLFetch.argtypes = [H]
dm.SQLFetchScroll.argtypes = [H, ctypes.c_short, ctypes.c_long]
dm.SQLSetCursorName.argtypes = [H, ctypes.c_char_p, ctypes.c_short]
dm.SQLSetStmtAttr.argtypes = [H, ctypes.c_int, H, ctypes.c_int]
dm.SQLGetData.argtypes = [H, ctypes.c_ushort, ctypes.c_short, H, ctypes.c_long,
                          ctypes.POINTER(ctypes.c_long)]
dm.SQLRowCount.argtypes = [H, ctypes.POINTER(ctypes.c_long)]
dm.SQLGetDiagRec.argtypes = [ctypes.c_short, H, ctypes.c_short, ctypes.c_char_p,
                             ctypes.POINTER(ctypes.c_int), ctypes.c_char_p, ctypes.c_short,
                             ctypes.POINTER(ctypes.c_short)]
dm.SQLBindCol.argtypes = [H, ctypes.c_ushort, ctypes.c_short, H, ctypes.c_long, H]
dm.SQLSetPos.argtypes = [H, ctypes.c_ulong, ctypes.c_ushort, ctypes.c_ushort]
dm.SQLGetStmtAttr.argtypes = [H, ctypes.c_int, H, ctypes.c_int, H]
dm.SQLFreeHandle.argtypes = [ctypes.c_short, H]
dm.SQLDisconnect.argtypes = [H]


class Connection:
    def __init__(self, text):
        self.env, self.dbc = H(), H()
        assert dm.SQLAllocHandle(1, None, ctypes.byref(self.env)) == 0
        dm.SQLSetEnvAttr(self.env, 200, H(3), 0)
        assert dm.SQLAllocHandle(2, self.env, ctypes.byref(self.dbc)) == 0
        rc = dm.SQLDriverConnect(self.dbc, None, text.encode(), SQL_NTS, None, 0, None, 0)
        assert rc in (0, 1), rc
        self.stmts = []

    def statement(self):
        s = H()
        assert dm.SQLAllocHandle(3, self.dbc, ctypes.byref(s)) == 0
        self.stmts.append(s)
        return s

    def close(self):
        for s in self.stmts:
            dm.SQLFreeHandle(SQL_HANDLE_STMT, s)
        dm.SQLDisconnect(self.dbc)
        dm.SQLFreeHandle(2, self.dbc)
        dm.SQLFreeHandle(1, self.env)


def diagnostics(stmt):
    out = []
    for i in range(1, 20):
        state = ctypes.create_string_buffer(6)
        native = ctypes.c_int()
        text = ctypes.create_string_buffer(1024)
        length = ctypes.c_short()
        if dm.SQLGetDiagRec(SQL_HANDLE_STMT, stmt, i, state, ctypes.byref(native), text, 1024,
                            ctypes.byref(length)) != 0:
            break
        out.append((state.value.decode(), text.value.decode()))
    return out


def text_of(stmt, column):
    buf = ctypes.create_string_buffer(512)
    ind = ctypes.c_long()
    rc = dm.SQLGetData(stmt, column, SQL_C_CHAR, buf, 512, ctypes.byref(ind))
    assert rc in (0, 1), (rc, diagnostics(stmt))
    return None if ind.value == -1 else buf.value.decode()


class SandboxCase(unittest.TestCase):
    """One sandbox per class, holding items POS-A to POS-C."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.dir.name, "odbcinst.ini"), "w") as f:
            f.write("[CV Positioned Driver]\nDriver=%s\n" % os.environ["CV_DRIVER"])
        with open(os.path.join(cls.dir.name, "odbc.ini"), "w") as f:
            f.write("")
        os.environ["ODBCSYSINI"] = cls.dir.name
        os.environ["ODBCINI"] = os.path.join(cls.dir.name, "odbc.ini")
        cls.sb = Sandbox(minute_limit=100000).start()
        body = "<Items>%s</Items>" % "".join(
            "<Item><Code>POS-%s</Code><Name>Positioned %s</Name></Item>" % (c, c)
            for c in "ABC")
        status, _, reply = cls.sb.api("PUT", "Items", body)
        assert status == 200, reply[:300]

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()
        cls.dir.cleanup()

    def connect(self):
        sb = self.sb
        keys = sandbox_keys(sb)
        conn = Connection("DRIVER={CV Positioned Driver};" +
                          "".join("%s=%s;" % kv for kv in keys))
        self.addCleanup(conn.close)
        return conn

    def raw_items(self):
        status, _, body = self.sb.api("GET", "Items")
        self.assertEqual(status, 200, body[:300])
        return {i.findtext("Code"): i for i in ET.fromstring(body).iter("Item")}

    def api_calls(self):
        return [r for r in self.sb.requests() if r["path"].startswith(API)]

    def open_cursor(self, conn, name, sql, static=False):
        cur = conn.statement()
        if static:
            self.assertEqual(dm.SQLSetStmtAttr(cur, SQL_ATTR_CURSOR_TYPE,
                                               H(SQL_CURSOR_STATIC), 0), 0)
        self.assertEqual(dm.SQLSetCursorName(cur, name.encode(), SQL_NTS), 0)
        rc = dm.SQLExecDirect(cur, sql.encode(), SQL_NTS)
        self.assertIn(rc, (0, 1), diagnostics(cur))
        return cur

    def fetch_to(self, cur, code_column, code):
        while True:
            rc = dm.SQLFetch(cur)
            self.assertIn(rc, (0, 1), "row %s not found: %r" % (code, diagnostics(cur)))
            if text_of(cur, code_column) == code:
                return

    def run_sql(self, conn, sql):
        st = conn.statement()
        rc = dm.SQLExecDirect(st, sql.encode(), SQL_NTS)
        return rc, st



class PositionedUpdate(SandboxCase):
    """UPDATE ... WHERE CURRENT OF on a second statement of the connection."""

    def test_update_changes_the_record_the_cursor_stands_on(self):
        before = self.raw_items()
        conn = self.connect()
        for static in (False, True):
            with self.subTest(static=static):
                name = "pos_items_static" if static else "pos_items"
                new_name = "Changed %s" % name
                cur = self.open_cursor(conn, name,
                                       "SELECT Code, Name, ItemID FROM Items "
                                       "WHERE Code IN ('POS-A', 'POS-B', 'POS-C')", static)
                self.fetch_to(cur, 1, "POS-B")
                self.sb.reset_requests()
                rc, st = self.run_sql(conn, "UPDATE Items SET Name = '%s' "
                                            "WHERE CURRENT OF %s" % (new_name, name))
                self.assertEqual(rc, 0, diagnostics(st))
                count = ctypes.c_long(-7)
                self.assertEqual(dm.SQLRowCount(st, ctypes.byref(count)), 0)
                self.assertEqual(count.value, 1)
                item_id = before["POS-B"].findtext("ItemID")
                calls = [(r["method"], r["path"]) for r in self.api_calls()]
                self.assertEqual(calls, [("GET", API + "Items/" + item_id),
                                         ("POST", API + "Items/" + item_id)])
                post = [r for r in self.api_calls() if r["method"] == "POST"][0]
                self.assertTrue(post["headers"].get("Idempotency-Key"))
                after = self.raw_items()
                self.assertEqual(after["POS-B"].findtext("Name"), new_name)
                for code in ("POS-A", "POS-C"):
                    self.assertEqual(after[code].findtext("Name"),
                                     before[code].findtext("Name"))
                # The cursor goes on from where it stood.
                self.assertIn(dm.SQLFetch(cur), (0, 1, SQL_NO_DATA))
                dm.SQLFreeHandle(SQL_HANDLE_STMT, cur)
                conn.stmts.remove(cur)

    def test_refusals_send_no_write(self):
        conn = self.connect()
        keyed = "SELECT ItemID, Code FROM Items WHERE Code IN ('POS-A', 'POS-C')"
        # (name, cursor query or None, fetches before, statement, SQLSTATE, text)
        cases = [
            ("nobody", None, 0, "UPDATE Items SET Name = 'x' WHERE CURRENT OF nobody",
             "34000", "Invalid cursor name"),
            ("unfetched", keyed, 0, "UPDATE Items SET Name = 'x' WHERE CURRENT OF unfetched",
             "34000", "Invalid cursor name"),
            ("past_end", keyed, 3, "UPDATE Items SET Name = 'x' WHERE CURRENT OF past_end",
             "24000", "Invalid cursor state"),
            ("no_key", "SELECT Code, Name FROM Items WHERE Code = 'POS-A'", 1,
             "UPDATE Items SET Name = 'x' WHERE CURRENT OF no_key",
             "HY000", "Cursor not updatable"),
            ("other_table", keyed, 1,
             "UPDATE Contacts SET Name = 'x' WHERE CURRENT OF other_table",
             "HY000", "Table name not in cursor"),
            ("bad_column", keyed, 1,
             "UPDATE Items SET NoSuchColumn = 'x' WHERE CURRENT OF bad_column",
             "42S22", "Column not found"),
            ("deleting", keyed, 1, "DELETE FROM Items WHERE CURRENT OF deleting",
             "HY000", "DELETE WHERE CURRENT not supported"),
        ]
        for name, query, fetches, sql, state, text in cases:
            with self.subTest(name=name):
                cur = None
                if query:
                    cur = self.open_cursor(conn, name, query)
                    for _ in range(fetches):
                        dm.SQLFetch(cur)
                self.sb.reset_requests()
                rc, st = self.run_sql(conn, sql)
                self.assertEqual(rc, -1)
                records = diagnostics(st)
                self.assertTrue(records, "a diagnostic is posted")
                self.assertEqual(records[0][0], state, records)
                self.assertIn(text, records[0][1])
                writes = [r for r in self.api_calls() if r["method"] != "GET"]
                self.assertEqual(writes, [])
                if cur is not None:
                    dm.SQLFreeHandle(SQL_HANDLE_STMT, cur)
                    conn.stmts.remove(cur)
        names = {c: i.findtext("Name") for c, i in self.raw_items().items()}
        self.assertEqual(names["POS-A"], "Positioned A")
        self.assertEqual(names["POS-C"], "Positioned C")


class SetPosChanges(SandboxCase):
    """SQLSetPos SQL_UPDATE and SQL_DELETE on a static cursor."""

    WIDTH = 64

    def bound_cursor(self, conn, sql, concurrency, rows=3, name=None):
        cur = conn.statement()
        if name:
            self.assertEqual(dm.SQLSetCursorName(cur, name.encode(), SQL_NTS), 0)
        self.assertEqual(dm.SQLSetStmtAttr(cur, SQL_ATTR_CURSOR_TYPE, H(SQL_CURSOR_STATIC), 0), 0)
        self.assertEqual(dm.SQLSetStmtAttr(cur, SQL_ATTR_CONCURRENCY, H(concurrency), 0), 0)
        self.assertEqual(dm.SQLSetStmtAttr(cur, SQL_ATTR_ROW_ARRAY_SIZE, H(rows), 0), 0)
        status = (ctypes.c_ushort * rows)()
        self.assertEqual(dm.SQLSetStmtAttr(cur, SQL_ATTR_ROW_STATUS_PTR,
                                           ctypes.cast(status, H), 0), 0)
        buffers = []
        for col in (1, 2, 3):
            data = ctypes.create_string_buffer(self.WIDTH * rows)
            ind = (ctypes.c_long * rows)()
            self.assertEqual(dm.SQLBindCol(cur, col, SQL_C_CHAR, ctypes.cast(data, H),
                                           self.WIDTH, ctypes.cast(ind, H)), 0)
            buffers.append((data, ind))
        rc = dm.SQLExecDirect(cur, sql.encode(), SQL_NTS)
        return cur, rc, status, buffers

    def cell(self, buffers, col, row):
        data, ind = buffers[col - 1]
        raw = data.raw[row * self.WIDTH:(row + 1) * self.WIDTH]
        return None if ind[row] == -1 else raw.split(b"\0")[0].decode()

    def put(self, buffers, col, row, text):
        data, ind = buffers[col - 1]
        encoded = text.encode() + b"\0"
        ctypes.memmove(ctypes.addressof(data) + row * self.WIDTH, encoded, len(encoded))
        ind[row] = SQL_NTS

    def concurrency(self, cur):
        value = ctypes.c_ulong()
        self.assertEqual(dm.SQLGetStmtAttr(cur, SQL_ATTR_CONCURRENCY, ctypes.byref(value), 0,
                                           None), 0)
        return value.value

    def test_update_and_delete_of_a_row_of_the_rowset(self):
        body = "<Items>%s</Items>" % "".join(
            "<Item><Code>SP-%s</Code><Name>Set pos %s</Name></Item>" % (c, c) for c in "DEF")
        status, _, reply = self.sb.api("PUT", "Items", body)
        self.assertEqual(status, 200, reply[:300])
        before = self.raw_items()
        conn = self.connect()
        cur, rc, row_status, buffers = self.bound_cursor(
            conn, "SELECT ItemID, Code, Name FROM Items WHERE Code IN ('SP-D', 'SP-E', 'SP-F')",
            SQL_CONCUR_VALUES)
        self.assertEqual(rc, 0, diagnostics(cur))
        self.assertEqual(self.concurrency(cur), SQL_CONCUR_VALUES)
        self.assertEqual(dm.SQLFetchScroll(cur, 1, 0), 0, diagnostics(cur))
        codes = [self.cell(buffers, 2, r) for r in range(3)]
        self.assertEqual(sorted(codes), ["SP-D", "SP-E", "SP-F"])
        e, f = codes.index("SP-E"), codes.index("SP-F")

        # Update: the bound values of the row are sent.
        self.put(buffers, 3, e, "Set pos E changed")
        self.sb.reset_requests()
        rc = dm.SQLSetPos(cur, e + 1, SQL_UPDATE, SQL_LOCK_NO_CHANGE)
        self.assertEqual(rc, 0, diagnostics(cur))
        self.assertEqual(row_status[e], SQL_ROW_UPDATED)
        e_id = before["SP-E"].findtext("ItemID")
        self.assertEqual([(r["method"], r["path"]) for r in self.api_calls()],
                         [("GET", API + "Items/" + e_id), ("POST", API + "Items/" + e_id)])
        post = [r for r in self.api_calls() if r["method"] == "POST"][0]
        self.assertTrue(post["headers"].get("Idempotency-Key"))
        after = self.raw_items()
        self.assertEqual(after["SP-E"].findtext("Name"), "Set pos E changed")
        self.assertEqual(after["SP-D"].findtext("Name"), "Set pos D")
        # The cursor's copy of the row has the new value.
        self.put(buffers, 3, e, "overwritten")
        self.assertEqual(dm.SQLSetPos(cur, e + 1, SQL_REFRESH, SQL_LOCK_NO_CHANGE), 0)
        self.assertEqual(self.cell(buffers, 3, e), "Set pos E changed")

        # Delete.
        self.sb.reset_requests()
        rc = dm.SQLSetPos(cur, f + 1, SQL_DELETE, SQL_LOCK_NO_CHANGE)
        self.assertEqual(rc, 0, diagnostics(cur))
        self.assertEqual(row_status[f], SQL_ROW_DELETED)
        f_id = before["SP-F"].findtext("ItemID")
        self.assertEqual([(r["method"], r["path"]) for r in self.api_calls()
                          if r["method"] != "GET"], [("DELETE", API + "Items/" + f_id)])
        after = self.raw_items()
        self.assertNotIn("SP-F", after)
        self.assertIn("SP-D", after)

    def test_where_current_of_follows_set_pos_position(self):
        before = self.raw_items()
        conn = self.connect()
        cur, rc, _, buffers = self.bound_cursor(
            conn, "SELECT ItemID, Code, Name FROM Items WHERE Code IN ('POS-A', 'POS-B', 'POS-C')",
            SQL_CONCUR_READ_ONLY, name="rowset_cursor")
        self.assertEqual(rc, 0, diagnostics(cur))
        self.assertEqual(dm.SQLFetchScroll(cur, 1, 0), 0, diagnostics(cur))
        codes = [self.cell(buffers, 2, r) for r in range(3)]
        self.assertEqual(sorted(codes), ["POS-A", "POS-B", "POS-C"])
        target = 2  # the third row of the rowset
        self.assertEqual(dm.SQLSetPos(cur, target + 1, SQL_POSITION, SQL_LOCK_NO_CHANGE), 0)
        code = codes[target]
        self.sb.reset_requests()
        rc, st = self.run_sql(conn, "UPDATE Items SET Name = 'Third row' "
                                    "WHERE CURRENT OF rowset_cursor")
        self.assertEqual(rc, 0, diagnostics(st))
        item_id = before[code].findtext("ItemID")
        self.assertEqual([(r["method"], r["path"]) for r in self.api_calls()],
                         [("GET", API + "Items/" + item_id), ("POST", API + "Items/" + item_id)])
        after = self.raw_items()
        self.assertEqual(after[code].findtext("Name"), "Third row")
        for other in codes[:target]:
            self.assertEqual(after[other].findtext("Name"), before[other].findtext("Name"))

    def test_read_only_cursors_refuse_changes(self):
        conn = self.connect()
        # (query, concurrency asked, concurrency kept)
        cases = [
            ("SELECT ItemID, Code, Name FROM Items WHERE Code IN ('POS-A')",
             SQL_CONCUR_READ_ONLY, SQL_CONCUR_READ_ONLY),
            ("SELECT Code, Name, Description FROM Items WHERE Code IN ('POS-A')",
             SQL_CONCUR_VALUES, SQL_CONCUR_READ_ONLY),
        ]
        for sql, asked, kept in cases:
            with self.subTest(sql=sql, asked=asked):
                cur, rc, _, _ = self.bound_cursor(conn, sql, asked, rows=1)
                self.assertEqual(rc, 0 if asked == kept else 1, diagnostics(cur))
                self.assertEqual(self.concurrency(cur), kept)
                self.assertEqual(dm.SQLFetchScroll(cur, 1, 0), 0, diagnostics(cur))
                self.sb.reset_requests()
                for op in (SQL_UPDATE, SQL_DELETE):
                    self.assertEqual(dm.SQLSetPos(cur, 1, op, SQL_LOCK_NO_CHANGE), -1)
                    self.assertEqual(diagnostics(cur)[0][0], "HY092")
                self.assertEqual([r for r in self.api_calls() if r["method"] != "GET"], [])
                dm.SQLFreeHandle(SQL_HANDLE_STMT, cur)
                conn.stmts.remove(cur)


if __name__ == "__main__":
    unittest.main()
