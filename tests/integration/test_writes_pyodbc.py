"""INSERT, UPDATE and DELETE through pyodbc and the unixODBC driver manager
against the sandbox.

Expected values come from the sandbox itself, read raw over HTTPS: the
records a write created are found by listing the collection before and
after it, and every value read back through the driver is compared with the
element the sandbox returns for that record. The request log shows what the
driver sent. One sandbox serves the whole file.
"""
import ctypes
import os
import sys
import tempfile
import unittest
import urllib.parse
import xml.etree.ElementTree as ET
from datetime import date, datetime
from decimal import Decimal

from driver_env import sandbox_keys  # first: may re-run under the sanitizers

import pyodbc  # noqa: E402

from fixture import Sandbox  # noqa: E402

API = "/api.xro/2.0/"


def same(value, raw):
    """A value read through the driver equals the raw element text."""
    if raw is None:
        return value is None
    if isinstance(value, bool) or (isinstance(value, int) and raw in ("true", "false")):
        return bool(value) == (raw == "true")
    if isinstance(value, (Decimal, int, float)):
        return Decimal(str(value)) == Decimal(raw)
    if isinstance(value, datetime):
        return value == datetime.fromisoformat(raw.rstrip("Z")[:19])
    if isinstance(value, date):
        return value == date.fromisoformat(raw[:10])
    return value == raw


def prepared_run(conn_text, sql):
    """Prepares and executes sql through the driver manager's C interface:
    (return code of SQLExecute, its diagnostic records as (SQLSTATE, text,
    SQL_DIAG_ROW_NUMBER), SQL_DIAG_ROW_COUNT). pyodbc shows only the first record."""
    dm = ctypes.CDLL("libodbc.so.2")
    h = ctypes.c_void_p
    env, dbc, stmt = h(), h(), h()
    assert dm.SQLAllocHandle(1, None, ctypes.byref(env)) == 0
    dm.SQLSetEnvAttr(env, 200, ctypes.c_void_p(3), 0)
    assert dm.SQLAllocHandle(2, env, ctypes.byref(dbc)) == 0
    rc = dm.SQLDriverConnect(dbc, None, conn_text.encode(), -3, None, 0, None, 0)
    assert rc in (0, 1), rc
    try:
        assert dm.SQLAllocHandle(3, dbc, ctypes.byref(stmt)) == 0
        assert dm.SQLPrepare(stmt, sql.encode(), -3) == 0
        rc = dm.SQLExecute(stmt)
        records = []
        for i in range(1, 100):
            state = ctypes.create_string_buffer(6)
            native = ctypes.c_int()
            text = ctypes.create_string_buffer(2048)
            length = ctypes.c_short()
            if dm.SQLGetDiagRec(3, stmt, i, state, ctypes.byref(native), text, 2048,
                                ctypes.byref(length)) != 0:
                break
            row = ctypes.c_int64()
            dm.SQLGetDiagField(3, stmt, i, -1248, ctypes.byref(row), 0, None)
            records.append((state.value.decode(), text.value.decode(), row.value))
        # SQL_DIAG_ROW_COUNT: SQLRowCount is refused after a failed execution.
        count = ctypes.c_int64(-7)
        dm.SQLGetDiagField(3, stmt, 0, 3, ctypes.byref(count), 0, None)
        return rc, records, count.value
    finally:
        if stmt:
            dm.SQLFreeHandle(3, stmt)
        dm.SQLDisconnect(dbc)
        dm.SQLFreeHandle(2, dbc)
        dm.SQLFreeHandle(1, env)


LINE = ("<LineItems><LineItem><Description>Writes test line &amp; more</Description>"
        "<Quantity>2</Quantity><UnitAmount>10.00</UnitAmount><AccountCode>{code}</AccountCode>"
        "<TaxType>{tax}</TaxType></LineItem></LineItems>")
SALES_LINE = LINE.format(code="200", tax="OUTPUT2")
PURCHASE_LINE = LINE.format(code="400", tax="INPUT2")


class WritesThroughPyodbc(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.dir.name, "odbcinst.ini"), "w") as f:
            f.write("[CV Writes Driver]\nDriver=%s\n" % os.environ["CV_DRIVER"])
        with open(os.path.join(cls.dir.name, "odbc.ini"), "w") as f:
            f.write("")
        os.environ["ODBCSYSINI"] = cls.dir.name
        os.environ["ODBCINI"] = os.path.join(cls.dir.name, "odbc.ini")
        cls.sb = Sandbox(minute_limit=100000).start()

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()
        cls.dir.cleanup()

    # Helpers.

    def connection_text(self):
        sb = self.sb
        keys = sandbox_keys(sb)
        return "DRIVER={CV Writes Driver};" + "".join("%s=%s;" % kv for kv in keys)

    def connect(self):
        conn = pyodbc.connect(self.connection_text(), autocommit=True)
        self.addCleanup(conn.close)
        self.sb.reset_requests()
        return conn

    def api_calls(self):
        return [r for r in self.sb.requests() if r["path"].startswith(API)]

    def raw(self, path):
        status, _, body = self.sb.api("GET", path)
        self.assertEqual(status, 200, body[:500])
        return ET.fromstring(body)

    def raw_records(self, collection, element):
        query = "?includeArchived=true" if collection in ("Contacts", "TrackingCategories") else ""
        return self.raw(collection + query).iter(element)

    def raw_ids(self, collection, element, id_element):
        return {r.findtext(id_element) for r in self.raw_records(collection, element)}

    def execute(self, conn, sql):
        cur = conn.cursor()
        cur.execute(sql)
        return cur.rowcount

    def check_read_back(self, conn, case, key_value):
        """Every checked column read through the driver equals the element
        of the record the sandbox returns."""
        cols = list(case["check"])
        row = conn.cursor().execute(
            "SELECT %s FROM %s WHERE %s = '%s'" % (", ".join('"%s"' % c for c in cols),
                                                  case["table"], case["key"], key_value)
        ).fetchall()
        self.assertEqual(len(row), 1, case["table"])
        record = next(r for r in self.raw_records(case["collection"], case["element"])
                      if r.findtext(case["key_element"]) == key_value)
        # The single record in full where the collection serves one by id.
        status, _, body = self.sb.api("GET", case["collection"] + "/" + urllib.parse.quote(
            record.findtext(case["id_element"])))
        if status == 200:
            record = ET.fromstring(body).find(case["collection_element"] + "/" + case["element"])
        for col, value in zip(cols, row[0]):
            raw = record.findtext(case["check"][col])
            self.assertTrue(same(value, raw), "%s.%s: %r read, %r in the sandbox"
                            % (case["table"], col, value, raw))

    # 1. Each writable table round-trips.

    def cases(self):
        contact = next(self.raw_records("Contacts", "Contact")).findtext("ContactID")
        banks = [a.findtext("Code") for a in self.raw_records("Accounts", "Account")
                 if a.findtext("Type") == "BANK" and a.findtext("Status") == "ACTIVE"]
        invoice = next(i for i in self.raw_records("Invoices", "Invoice")
                       if i.findtext("Status") == "AUTHORISED" and i.findtext("Type") == "ACCREC"
                       and Decimal(i.findtext("AmountDue")) > 20)
        bank_id = next(a.findtext("AccountID") for a in self.raw_records("Accounts", "Account")
                       if a.findtext("Code") == banks[0])
        user = next(self.raw_records("Users", "User")).findtext("UserID")
        contacts = [c.findtext("ContactID") for c in self.raw_records("Contacts", "Contact")]
        bill = next(i for i in self.raw_records("Invoices", "Invoice")
                    if i.findtext("Type") == "ACCPAY" and i.findtext("Status") == "AUTHORISED")
        bill_id = bill.findtext("InvoiceID")
        bill_line = self.raw("Invoices/" + bill_id).findtext(
            "Invoices/Invoice/LineItems/LineItem/LineItemID")
        receipt = next(self.raw_records("Receipts", "Receipt")).findtext("ReceiptID")
        # Xero keeps two active tracking categories at most: one makes room.
        department = next(t for t in self.raw_records("TrackingCategories", "TrackingCategory")
                          if t.findtext("Status") == "ACTIVE").findtext("TrackingCategoryID")
        d = "{d '2025-06-02'}"
        return [
            dict(table="Accounts", element="Account", id_element="AccountID",
                 insert="INSERT INTO Accounts (Code, Name, Type, Description) VALUES "
                        "('9921', 'Writes test account', 'EXPENSE', 'Made <here> & now')",
                 check={"Code": "Code", "Name": "Name", "Type": "Type",
                        "Description": "Description", "Status": "Status"},
                 update="Name = 'Writes account renamed', Description = 'Changed'",
                 delete=True),
            dict(table="Contacts", element="Contact", id_element="ContactID",
                 insert="INSERT INTO Contacts (Name, FirstName, EmailAddress, IsSupplier) VALUES "
                        "('Writes Test Contact \u014c', 'Wren', 'wren@example.com', 1)",
                 check={"Name": "Name", "FirstName": "FirstName", "EmailAddress": "EmailAddress",
                        "IsSupplier": "IsSupplier"},
                 update="EmailAddress = 'wren.writer@example.com'"),
            dict(table="ContactGroups", element="ContactGroup", id_element="ContactGroupID",
                 insert="INSERT INTO ContactGroups (Name) VALUES ('Writes test group')",
                 check={"Name": "Name", "Status": "Status"},
                 update="Name = 'Writes group renamed'"),
            dict(table="Currencies", element="Currency", id_element="Code",
                 insert="INSERT INTO Currencies (Code, Description) VALUES ('JPY', 'Japanese Yen')",
                 check={"Code": "Code", "Description": "Description"}),
            dict(table="Employees", element="Employee", id_element="EmployeeID",
                 insert="INSERT INTO Employees (FirstName, LastName) VALUES ('Wendell', 'Writer')",
                 check={"FirstName": "FirstName", "LastName": "LastName", "Status": "Status"}),
            dict(table="Invoices", element="Invoice", id_element="InvoiceID",
                 insert="INSERT INTO Invoices (Type, ContactID, \"Date\", DateDue, Reference, "
                        "LineItems) VALUES ('ACCREC', '%s', %s, {d '2025-06-30'}, 'writes-inv', "
                        "'%s')" % (contact, d, SALES_LINE),
                 check={"Type": "Type", "ContactID": "Contact/ContactID", "Date": "Date",
                        "DateDue": "DueDate", "Reference": "Reference", "Total": "Total",
                        "Status": "Status"},
                 update="Reference = 'writes-inv-2', DateDue = {d '2025-07-15'}"),
            dict(table="CreditNotes", element="CreditNote", id_element="CreditNoteID",
                 insert="INSERT INTO CreditNotes (Type, ContactID, \"Date\", Reference, LineItems) "
                        "VALUES ('ACCRECCREDIT', '%s', %s, 'writes-cn', '%s')"
                        % (contact, d, SALES_LINE),
                 check={"Type": "Type", "ContactID": "Contact/ContactID", "Date": "Date",
                        "Reference": "Reference", "Total": "Total"},
                 update="Reference = 'writes-cn-2'"),
            dict(table="BankTransactions", element="BankTransaction",
                 id_element="BankTransactionID",
                 insert="INSERT INTO BankTransactions (Type, BankAccount_Code, Contact_ContactID, "
                        "\"Date\", Status, LineItems) VALUES ('SPEND', '%s', '%s', %s, "
                        "'AUTHORISED', '%s')" % (banks[0], contact, d, PURCHASE_LINE),
                 check={"Type": "Type", "BankAccount_Code": "BankAccount/Code",
                        "Contact_ContactID": "Contact/ContactID", "Date": "Date",
                        "Total": "Total"},
                 update="\"Date\" = {d '2025-06-03'}"),
            dict(table="BankTransfers", element="BankTransfer", id_element="BankTransferID",
                 insert="INSERT INTO BankTransfers (FromBankAccountCode, ToBankAccountCode, "
                        "Amount, \"Date\") VALUES ('%s', '%s', 25.5, %s)" % (banks[0], banks[1], d),
                 check={"FromBankAccountCode": "FromBankAccount/Code",
                        "ToBankAccountCode": "ToBankAccount/Code", "Amount": "Amount",
                        "Date": "Date"}),
            dict(table="ManualJournals", element="ManualJournal", id_element="ManualJournalID",
                 insert="INSERT INTO ManualJournals (Narration, \"Date\", JournalLines) VALUES "
                        "('writes-mj', %s, '<JournalLines><JournalLine><LineAmount>10.00"
                        "</LineAmount><AccountCode>400</AccountCode></JournalLine><JournalLine>"
                        "<LineAmount>-10.00</LineAmount><AccountCode>200</AccountCode>"
                        "</JournalLine></JournalLines>')" % d,
                 check={"Narration": "Narration", "Date": "Date", "Status": "Status"},
                 update="Narration = 'writes-mj-2'"),
            dict(table="Payments", element="Payment", id_element="PaymentID",
                 insert="INSERT INTO Payments (InvoiceID, AccountID, Amount, \"Date\", Reference) "
                        "VALUES ('%s', '%s', 12.34, %s, 'writes-pay')"
                        % (invoice.findtext("InvoiceID"), bank_id, d),
                 check={"InvoiceID": "Invoice/InvoiceID", "AccountID": "Account/AccountID",
                        "Amount": "Amount", "Date": "Date", "Reference": "Reference",
                        "Status": "Status"}),
            dict(table="PurchaseOrders", element="PurchaseOrder", id_element="PurchaseOrderID",
                 insert="INSERT INTO PurchaseOrders (ContactID, \"Date\", Reference, LineItems) "
                        "VALUES ('%s', %s, 'writes-po', '%s')" % (contact, d, PURCHASE_LINE),
                 check={"ContactID": "Contact/ContactID", "Date": "Date",
                        "Reference": "Reference", "Total": "Total"},
                 update="Reference = 'writes-po-2'"),
            dict(table="Quotes", element="Quote", id_element="QuoteID",
                 insert="INSERT INTO Quotes (ContactID, \"Date\", Title, Reference, LineItems) "
                        "VALUES ('%s', %s, 'Writes quote', 'writes-q', '%s')"
                        % (contact, d, SALES_LINE),
                 check={"ContactID": "Contact/ContactID", "Date": "Date", "Title": "Title",
                        "Reference": "Reference", "Total": "Total"},
                 update="Title = 'Writes quote, revised'"),
            dict(table="Receipts", element="Receipt", id_element="ReceiptID",
                 insert="INSERT INTO Receipts (\"Date\", ContactID, UserID, Reference, LineItems) "
                        "VALUES (%s, '%s', '%s', 'writes-rc', '%s')"
                        % (d, contact, user, PURCHASE_LINE),
                 check={"Date": "Date", "ContactID": "Contact/ContactID", "UserID": "User/UserID",
                        "Reference": "Reference", "Total": "Total"},
                 update="Reference = 'writes-rc-2'"),
            # No column carries a repeating invoice's Type, which Xero
            # requires of a new one: an existing one is changed.
            dict(table="RepeatingInvoices", element="RepeatingInvoice",
                 id_element="RepeatingInvoiceID",
                 check={"ContactID": "Contact/ContactID", "SchedulePeriod": "Schedule/Period",
                        "ScheduleUnit": "Schedule/Unit", "Reference": "Reference",
                        "Total": "Total"},
                 update="Reference = 'writes-ri-2'"),
            dict(table="TaxRates", element="TaxRate", id_element="TaxType", key="Name",
                 key_element="Name",
                 insert="INSERT INTO TaxRates (Name, TaxComponents) VALUES ('Writes tax', "
                        "'<TaxComponents><TaxComponent><Name>Writes</Name><Rate>5.0</Rate>"
                        "<IsCompound>false</IsCompound></TaxComponent></TaxComponents>')",
                 check={"Name": "Name", "TaxType": "TaxType", "EffectiveRate": "EffectiveRate",
                        "Status": "Status"},
                 update="ReportTaxType = 'INPUT'"),
            dict(table="TrackingCategories", element="TrackingCategory",
                 id_element="TrackingCategoryID",
                 prepare="DELETE FROM TrackingCategories WHERE TrackingCategoryID = '%s'"
                         % department,
                 insert="INSERT INTO TrackingCategories (Name) VALUES ('Writes region')",
                 check={"Name": "Name", "Status": "Status"},
                 update="Name = 'Writes area'", delete=True),
            dict(table="LinkedTransactions", element="LinkedTransaction",
                 id_element="LinkedTransactionID",
                 insert="INSERT INTO LinkedTransactions (SourceTransactionID, SourceLineItemID, "
                        "ContactID) VALUES ('%s', '%s', '%s')" % (bill_id, bill_line, contacts[0]),
                 check={"SourceTransactionID": "SourceTransactionID",
                        "SourceLineItemID": "SourceLineItemID", "ContactID": "ContactID",
                        "Status": "Status"},
                 update="ContactID = '%s'" % contacts[1], delete=True),
            dict(table="ExpenseClaims", element="ExpenseClaim", id_element="ExpenseClaimID",
                 insert="INSERT INTO ExpenseClaims (UserID, Receipts) VALUES ('%s', "
                        "'<Receipts><Receipt><ReceiptID>%s</ReceiptID></Receipt></Receipts>')"
                        % (user, receipt),
                 check={"UserID": "User/UserID", "Status": "Status", "Total": "Total"}),
            dict(table="Items", element="Item", id_element="ItemID",
                 insert="INSERT INTO Items (Code, Name, IsSold, SalesUnitPrice, Description) "
                        "VALUES ('WR-ITEM', 'Writes item', 1, 12.5, 'Sold by \"writes\"')",
                 check={"Code": "Code", "Name": "Name", "IsSold": "IsSold",
                        "SalesUnitPrice": "SalesDetails/UnitPrice", "Description": "Description"},
                 update="Name = 'Writes item renamed', SalesUnitPrice = 13.75",
                 delete=True),
        ]

    def test_each_writable_table_round_trips(self):
        conn = self.connect()
        collections = {"Currencies": "Currencies", "TaxRates": "TaxRates"}
        for case in self.cases():
            table = case["table"]
            case.setdefault("collection", collections.get(table, table))
            case.setdefault("collection_element", case["collection"])
            case.setdefault("key", case["id_element"])
            case.setdefault("key_element", case["id_element"])
            with self.subTest(table=table):
                if "prepare" in case:
                    self.assertEqual(self.execute(conn, case["prepare"]), 1)
                before = self.raw_ids(case["collection"], case["element"], case["id_element"])
                if "insert" in case:
                    self.sb.reset_requests()
                    self.assertEqual(self.execute(conn, case["insert"]), 1)
                    puts = [r for r in self.api_calls() if r["method"] == "PUT"]
                    self.assertEqual([r["path"] for r in puts], [API + case["collection"]])
                    self.assertTrue(puts[0]["headers"].get("Idempotency-Key"))
                    after = self.raw_ids(case["collection"], case["element"], case["id_element"])
                    new = after - before
                    self.assertEqual(len(new), 1, "exactly one new %s record" % table)
                    new_id = new.pop()
                else:
                    new_id = sorted(before)[0]
                record = next(r for r in self.raw_records(case["collection"], case["element"])
                              if r.findtext(case["id_element"]) == new_id)
                key_value = record.findtext(case["key_element"])
                self.check_read_back(conn, case, key_value)
                if "update" not in case:
                    continue
                self.sb.reset_requests()
                sql = "UPDATE %s SET %s WHERE %s = '%s'" % (table, case["update"], case["key"],
                                                           key_value)
                self.assertEqual(self.execute(conn, sql), 1)
                calls = [(r["method"], r["path"]) for r in self.api_calls()
                         if r["method"] != "GET" or r["path"] != API + case["collection"]]
                self.assertEqual(calls[-1][0], "POST")
                if case["key"] == case["id_element"]:
                    path = API + case["collection"] + "/" + key_value
                    self.assertEqual(calls, [("GET", path), ("POST", path)])
                else:  # found by Xero's filter on the key column, posted to the collection
                    where = '%s=="%s"' % (case["key_element"], key_value)
                    self.assertIn(where, [r["params"].get("where") for r in self.api_calls()])
                    self.assertEqual(calls, [("POST", API + case["collection"])])
                self.check_read_back(conn, case, key_value)
                if not case.get("delete"):
                    continue
                self.sb.reset_requests()
                sql = "DELETE FROM %s WHERE %s = '%s'" % (table, case["key"], key_value)
                self.assertEqual(self.execute(conn, sql), 1)
                deletes = [r["path"] for r in self.api_calls() if r["method"] == "DELETE"]
                self.assertEqual(deletes, [API + case["collection"] + "/" + key_value])
                status, _, body = self.sb.api("GET", case["collection"] + "/" + key_value)
                self.assertTrue(status == 404 or b"<Status>DELETED</Status>" in body, body[:300])

    # 2. Xero's refusals.

    def writes_sent(self):
        return [(r["method"], r["path"]) for r in self.api_calls() if r["method"] != "GET"]

    def test_rejected_insert_returns_each_validation_message_and_leaves_nothing(self):
        conn = self.connect()
        before = self.raw_ids("Invoices", "Invoice", "InvoiceID")
        bad_lines = ("<LineItems><LineItem><Description>No account</Description><Quantity>1"
                     "</Quantity><UnitAmount>5</UnitAmount><AccountCode>9999</AccountCode>"
                     "</LineItem></LineItems>")
        sql = ("INSERT INTO Invoices (Type, \"Date\", Reference, LineItems) VALUES "
               "('ACCREC', {d '2025-06-02'}, 'writes-rejected', '%s')" % bad_lines)
        self.sb.reset_requests()
        rc, records, _ = prepared_run(self.connection_text(), sql)
        self.assertEqual(rc, -1)
        puts = [r for r in self.api_calls() if r["method"] == "PUT"]
        self.assertEqual(len(puts), 1, "a refused write is not sent again")
        # The independent answer: the sandbox's own reply to the same document.
        status, _, body = self.sb.api("PUT", "Invoices", puts[0]["body"])
        self.assertEqual(status, 400)
        messages = [m.text for m in ET.fromstring(body).iter("Message")
                    if m.text and m.text != "A validation exception occurred"]
        self.assertGreaterEqual(len(messages), 2, body[:500])
        # One diagnostic record per message, in Xero's order.
        self.assertEqual([(state, text.rsplit("]", 1)[-1]) for state, text, _ in records],
                         [("HY000", "ValidationException: A validation exception occurred <%s>" % m)
                          for m in messages])
        self.assertEqual(self.raw_ids("Invoices", "Invoice", "InvoiceID"), before)

    def test_refusals_send_nothing(self):
        conn = self.connect()
        some = next(self.raw_records("Invoices", "Invoice")).findtext("InvoiceID")
        cases = [
            ("INSERT INTO InvoiceLineItems (InvoiceID) VALUES ('%s')" % some,
             "Driver only has read only access on VIEWS, insert via parent table"),
            ("DELETE FROM Invoices WHERE InvoiceID = '%s'" % some,
             "Delete not available with this table"),
            ("INSERT INTO TrialBalance (Title) VALUES ('x')",
             "Insert not available with this table"),
            ("INSERT INTO Invoices (Type, LineItems) VALUES ('ACCREC', '<LineItems><Oops')",
             "Invalid XML detected"),
            ("UPDATE Invoices SET LineItems = '<LineItems' WHERE InvoiceID = '%s'" % some,
             "Invalid XML detected"),
            ("CREATE TABLE WritesTable (a INTEGER)", "Driver does not support DDL (CREATE TABLE)"),
            ("DROP TABLE Invoices", "Driver does not support DDL (DROP TABLE)"),
            ("CREATE INDEX WritesIndex ON Invoices (Reference)",
             "Driver does not support DDL (CREATE INDEX)"),
            ("INSERT INTO API (URL, Method, RAWRequestBody) VALUES ('Invoices/%s/Attachments/a.txt',"
             " 'GET', X'4869')" % some, "Invalid Method, can be either PUT or POST"),
            ("INSERT INTO API (URL, Method, RAWRequestBody) VALUES ('Invoices/%s/Attachments/a.txt',"
             " 'PUT', 'Hi')" % some, "Only BINARY/LONGVARBINARY Attachment may be inserted"),
        ]
        for sql, message in cases:
            with self.subTest(sql=sql):
                self.sb.reset_requests()
                with self.assertRaises(pyodbc.Error) as caught:
                    conn.cursor().execute(sql)
                self.assertIn(message, str(caught.exception))
                self.assertEqual(self.writes_sent(), [])

    # 3. Exactly once.

    def resend_case(self, fault, name):
        conn = self.connect()
        self.sb.fault(fault)
        cur = conn.cursor()
        cur.execute("INSERT INTO Contacts (Name) VALUES ('%s')" % name)
        self.assertEqual(cur.rowcount, 1)
        puts = [r for r in self.api_calls() if r["method"] == "PUT"]
        self.assertEqual(len(puts), 2, "the write was sent again")
        keys = {r["headers"].get("Idempotency-Key") for r in puts}
        self.assertEqual(len(keys), 1, "both sends carry one Idempotency-Key")
        self.assertTrue(keys.pop())
        found = self.raw("Contacts?where=" + urllib.parse.quote('Name=="%s"' % name))
        self.assertEqual(len(found.findall("Contacts/Contact")), 1)

    def test_resend_after_a_cut_reply_creates_one_record(self):
        self.resend_case("close_mid_body", "Writes Cut Reply Ltd")

    def test_resend_after_a_server_error_creates_one_record(self):
        self.resend_case("500", "Writes Server Error Ltd")

    def test_delete_is_sent_again_after_a_server_error(self):
        self.assertEqual(self.sb.api("PUT", "Items",
                                     "<Item><Code>WR-DEL</Code><Name>Writes delete</Name></Item>")[0],
                         200)
        conn = self.connect()
        cur = conn.cursor()
        # The same query read first is answered from the cache, so the fault
        # meets the DELETE itself.
        self.assertEqual(len(cur.execute("SELECT * FROM Items WHERE Code = 'WR-DEL'").fetchall()), 1)
        self.sb.reset_requests()
        self.sb.fault("500")
        cur.execute("DELETE FROM Items WHERE Code = 'WR-DEL'")
        self.assertEqual(cur.rowcount, 1)
        self.assertEqual([(r["method"], r["status"]) for r in self.api_calls()],
                         [("DELETE", 500), ("DELETE", 204)])
        self.assertEqual(len(self.raw("Items?where=" + urllib.parse.quote('Code=="WR-DEL"'))
                             .findall("Items/Item")), 0)

    # 4. Many rows.

    def test_update_of_150_rows_reads_each_and_posts_each(self):
        body = "<Contacts>%s</Contacts>" % "".join(
            "<Contact><Name>Writes Bulk %03d</Name><TaxNumber>WR-150</TaxNumber></Contact>" % i
            for i in range(150))
        status, _, reply = self.sb.api("PUT", "Contacts", body)
        self.assertEqual(status, 200, reply[:300])
        ids = {c.findtext("ContactID") for c in ET.fromstring(reply).iter("Contact")}
        self.assertEqual(len(ids), 150)
        conn = self.connect()
        cur = conn.cursor()
        cur.execute("UPDATE Contacts SET TaxNumber = 'WR-150-DONE' WHERE TaxNumber = 'WR-150'")
        self.assertEqual(cur.rowcount, 150)
        calls = self.api_calls()
        lists = [r for r in calls if r["path"] == API + "Contacts"]
        # The query's pages: 150 records, a page after every full one.
        size = int(lists[0]["params"].get("pageSize", "100"))
        pages = 150 // size + 1
        self.assertEqual([(r["method"], r["params"].get("where"), r["params"].get("page"))
                          for r in lists],
                         [("GET", '(TaxNumber=="WR-150")', str(p)) for p in range(1, pages + 1)])
        reads = [r["path"][len(API + "Contacts/"):] for r in calls
                 if r["method"] == "GET" and r["path"] != API + "Contacts"]
        posts = [r for r in calls if r["method"] == "POST"]
        self.assertEqual(sorted(reads), sorted(ids))
        self.assertEqual(sorted(r["path"][len(API + "Contacts/"):] for r in posts), sorted(ids))
        self.assertEqual(len({r["headers"]["Idempotency-Key"] for r in posts}), 150)
        self.assertEqual(len(calls), pages + 300)
        done = self.raw("Contacts?where=" + urllib.parse.quote('TaxNumber=="WR-150-DONE"'))
        self.assertEqual({c.findtext("ContactID") for c in done.iter("Contact")}, ids)

    def test_refused_row_stops_the_statement_and_says_which(self):
        invoices = list(self.raw_records("Invoices", "Invoice"))
        drafts = [i for i in invoices if i.findtext("Status") == "DRAFT"]
        first = drafts[0]
        order = [i.findtext("InvoiceID") for i in invoices]
        paid = next(i for i in invoices[order.index(first.findtext("InvoiceID")) + 1:]
                    if i.findtext("Status") == "PAID")
        last = next(i for i in invoices[order.index(paid.findtext("InvoiceID")) + 1:]
                    if i.findtext("Status") == "DRAFT")
        chosen = [first, paid, last]
        sql = "UPDATE Invoices SET DateDue = {d '2025-09-30'} WHERE InvoiceID IN (%s)" % ", ".join(
            "'%s'" % i.findtext("InvoiceID") for i in chosen)
        self.sb.reset_requests()
        rc, records, count = prepared_run(self.connection_text(), sql)
        self.assertEqual(rc, -1, "a refused row is never reported as success")
        self.assertEqual(count, 1, "the row count is the rows written")
        refused = [r for r in records if "has a status of PAID" in r[1]]
        self.assertEqual(len(refused), 1, records)
        self.assertEqual(refused[0][2], 2, "the refused row's number")
        self.assertIn("Row 2 of 3 was not written; 1 row(s) before it were written and no later "
                      "row was sent", records[-1][1])
        posts = [r["path"] for r in self.api_calls() if r["method"] == "POST"]
        self.assertEqual(posts, [API + "Invoices/" + i.findtext("InvoiceID") for i in chosen[:2]])
        due = {i.findtext("InvoiceID"): i.findtext("DueDate")
               for i in self.raw_records("Invoices", "Invoice")}
        self.assertEqual(due[first.findtext("InvoiceID")][:10], "2025-09-30")
        self.assertEqual(due[paid.findtext("InvoiceID")], paid.findtext("DueDate"))
        self.assertEqual(due[last.findtext("InvoiceID")], last.findtext("DueDate"))

    def test_changes_of_no_row(self):
        conn = self.connect()
        cur = conn.cursor()
        cur.execute("UPDATE Items SET Name = 'x' WHERE Code = 'writes-no-such-item'")
        self.assertEqual(cur.rowcount, 0)
        cur.execute("DELETE FROM Items WHERE Code = 'writes-no-such-item'")
        self.assertIn(cur.rowcount, (0, -1))
        self.assertEqual(self.writes_sent(), [])

    def test_a_write_empties_the_query_cache(self):
        # A repeated read is answered from the cache; after a change on the
        # same connection the next read goes to Xero and sees the change.
        conn = self.connect()
        cur = conn.cursor()
        cur.execute("INSERT INTO Items (Code, Name) VALUES ('wr-cache', 'Before')")
        read = "SELECT Name FROM Items WHERE Code = 'wr-cache'"

        def item_gets():
            return [c for c in self.api_calls()
                    if c["method"] == "GET" and c["path"] == API + "Items"]

        self.sb.reset_requests()
        self.assertEqual(cur.execute(read).fetchall()[0][0], "Before")
        self.assertEqual(cur.execute(read).fetchall()[0][0], "Before")
        self.assertEqual(len(item_gets()), 1)
        cur.execute("UPDATE Items SET Name = 'After' WHERE Code = 'wr-cache'")
        self.sb.reset_requests()
        self.assertEqual(cur.execute(read).fetchall()[0][0], "After")
        self.assertEqual(len(item_gets()), 1)
        item = self.raw("Items?where=" + urllib.parse.quote('Code=="wr-cache"')).find("Items/Item")
        self.assertEqual(item.findtext("Name"), "After")

    def test_parameter_arrays_write_every_set_and_stop_at_a_refused_one(self):
        # pyodbc's fast_executemany binds one array of parameter sets (its
        # buffers are not aligned, which the driver must read as they are).
        conn = self.connect()
        cur = conn.cursor()
        cur.fast_executemany = True
        sql = "INSERT INTO Items (Code, Name) VALUES (?, ?)"
        cur.executemany(sql, [("wr-arr-1", "One"), ("wr-arr-2", "Two ā😀"),
                              ("wr-arr-3", "Three")])
        codes = {i.findtext("Code"): i.findtext("Name") for i in self.raw_records("Items", "Item")}
        self.assertEqual([codes.get("wr-arr-%d" % n) for n in (1, 2, 3)],
                         ["One", "Two ā😀", "Three"])
        # The second set is refused (the code exists): the first is written,
        # the third never sent, and the statement fails.
        self.sb.reset_requests()
        with self.assertRaises(pyodbc.Error) as caught:
            cur.executemany(sql, [("wr-arr-4", "Four"), ("wr-arr-1", "again"),
                                  ("wr-arr-5", "Five")])
        self.assertIn("already exists", str(caught.exception))
        codes = {i.findtext("Code") for i in self.raw_records("Items", "Item")}
        self.assertIn("wr-arr-4", codes)
        self.assertNotIn("wr-arr-5", codes)
        puts = [c for c in self.api_calls() if c["method"] in ("PUT", "POST")]
        self.assertEqual(len(puts), 2)

    def test_values_are_expressions_over_the_row(self):
        conn = self.connect()
        cur = conn.cursor()
        cur.execute("INSERT INTO Items (Code, Name, SalesUnitPrice) VALUES "
                    "(UCASE('wr-expr'), 'Writes expr', 2.5 * 4)")
        cur.execute("UPDATE Items SET Name = UCASE(Name) || '!', SalesUnitPrice = "
                    "SalesUnitPrice + 0.25 WHERE Code = 'WR-EXPR'")
        self.assertEqual(cur.rowcount, 1)
        item = self.raw("Items?where=" + urllib.parse.quote('Code=="WR-EXPR"')).find("Items/Item")
        self.assertEqual(item.findtext("Name"), "Writes expr".upper() + "!")
        self.assertEqual(Decimal(item.findtext("SalesDetails/UnitPrice")),
                         Decimal("2.5") * 4 + Decimal("0.25"))

    # 5. Columns changed apart from the rest.

    def test_account_status_is_posted_alone(self):
        conn = self.connect()
        cur = conn.cursor()
        cur.execute("INSERT INTO Accounts (Code, Name, Type) VALUES ('9931', 'Writes status', "
                    "'EXPENSE')")
        account = next(a for a in self.raw_records("Accounts", "Account")
                       if a.findtext("Code") == "9931")
        aid = account.findtext("AccountID")
        cases = [
            ("Status = 'ARCHIVED'", ["Status"], ["Name", "Code"], "ARCHIVED"),
            ("Name = 'Writes status renamed'", ["Name", "Code"], ["Status"], "ARCHIVED"),
            ("Name = 'Writes status both', Status = 'ACTIVE'", ["Name", "Status"], [], "ACTIVE"),
        ]
        for assignment, present, absent, status in cases:
            with self.subTest(assignment=assignment):
                self.sb.reset_requests()
                cur.execute("UPDATE Accounts SET %s WHERE AccountID = '%s'" % (assignment, aid))
                self.assertEqual(cur.rowcount, 1)
                post = [r for r in self.api_calls() if r["method"] == "POST"]
                self.assertEqual([r["path"] for r in post], [API + "Accounts/" + aid])
                sent = ET.fromstring(post[0]["body"])
                for name in present:
                    self.assertIsNotNone(sent.find(name), name)
                for name in absent:
                    self.assertIsNone(sent.find(name), name)
                self.assertEqual(self.raw("Accounts/" + aid).findtext("Accounts/Account/Status"),
                                 status)

    def test_insert_from_a_query_inserts_each_row_once(self):
        conn = self.connect()
        cur = conn.cursor()
        # Three items to copy, made raw.
        body = "<Items>%s</Items>" % "".join(
            "<Item><Code>WR-SRC-%d</Code><Name>Writes source %d</Name>"
            "<PurchaseDescription>writes-src</PurchaseDescription></Item>" % (i, i)
            for i in range(3))
        self.assertEqual(self.sb.api("PUT", "Items", body)[0], 200)
        before = self.raw_ids("ContactGroups", "ContactGroup", "ContactGroupID")
        self.sb.reset_requests()
        cur.execute("INSERT INTO ContactGroups (Name) SELECT Name FROM Items "
                    "WHERE Code IN ('WR-SRC-0', 'WR-SRC-1', 'WR-SRC-2')")
        self.assertEqual(cur.rowcount, 3)
        puts = [r for r in self.api_calls() if r["method"] == "PUT"]
        self.assertEqual(len(puts), 3)
        self.assertEqual(len({r["headers"]["Idempotency-Key"] for r in puts}), 3)
        groups = {g.findtext("ContactGroupID"): g.findtext("Name")
                  for g in self.raw_records("ContactGroups", "ContactGroup")}
        self.assertEqual(sorted(groups[i] for i in set(groups) - before),
                         ["Writes source 0", "Writes source 1", "Writes source 2"])
        # A query without rows inserts nothing.
        self.sb.reset_requests()
        cur.execute("INSERT INTO ContactGroups (Name) SELECT Name FROM Items "
                    "WHERE Code = 'writes-no-such-item'")
        self.assertIn(cur.rowcount, (0, -1))
        self.assertEqual(self.writes_sent(), [])

    def test_insert_document_shares_parent_elements_and_leaves_out_nulls(self):
        conn = self.connect()
        contact = next(self.raw_records("Contacts", "Contact"))
        cur = conn.cursor()
        cur.execute("INSERT INTO Invoices (Type, ContactID, ContactName, \"Date\", Reference, "
                    "LineItems) VALUES ('ACCPAY', '%s', '%s', {d '2025-06-04'}, NULL, '%s')"
                    % (contact.findtext("ContactID"), contact.findtext("Name").replace("'", "''"),
                       PURCHASE_LINE))
        put = [r for r in self.api_calls() if r["method"] == "PUT"][0]
        self.assertEqual(put["path"], API + "Invoices")
        self.assertTrue(put["body"].startswith("<?xml"))
        sent = ET.fromstring(put["body"])
        self.assertEqual(sent.tag, "Invoice")
        self.assertEqual(len(sent.findall("Contact")), 1)
        self.assertEqual(sent.findtext("Contact/ContactID"), contact.findtext("ContactID"))
        self.assertEqual(sent.findtext("Contact/Name"), contact.findtext("Name"))
        self.assertEqual(sent.findtext("Type"), "ACCPAY")
        self.assertEqual(sent.findtext("Date"), "2025-06-04")
        self.assertIsNone(sent.find("Reference"))
        self.assertEqual(sent.findtext("LineItems/LineItem/Description"),
                         "Writes test line & more")

    def test_last_id_shows_the_outcome_of_the_last_write(self):
        conn = self.connect()
        cur = conn.cursor()
        last = "SELECT LastID, Status, LastHTTPCode, LastHTTPMessage FROM LastId"
        row = cur.execute(last).fetchall()
        self.assertEqual(len(row), 1)
        self.assertIn(row[0][0], (None, ""))
        self.assertEqual((row[0][1], row[0][2], row[0][3]), (None, 0, None))
        self.assertEqual(self.api_calls(), [], "LastId is answered without calling Xero")
        before = self.raw_ids("Invoices", "Invoice", "InvoiceID")
        cur.execute("INSERT INTO Invoices (Type, ContactID, LineItems) VALUES ('ACCREC', '%s', "
                    "'%s')" % (next(self.raw_records("Contacts", "Contact")).findtext("ContactID"),
                               SALES_LINE))
        (new_id,) = self.raw_ids("Invoices", "Invoice", "InvoiceID") - before
        status = self.raw("Invoices/" + new_id).findtext("Invoices/Invoice/Status")
        self.assertEqual(tuple(cur.execute(last).fetchone()), (new_id, status, 200, "OK"))
        # An update that assigns only NULL reads the record and sends nothing.
        self.sb.reset_requests()
        cur.execute("UPDATE Invoices SET Reference = NULL WHERE InvoiceID = '%s'" % new_id)
        self.assertEqual(self.writes_sent(), [])
        row = cur.execute(last).fetchone()
        self.assertIn(row[0], (None, ""))
        self.assertEqual(row[2], 0)

    # 6. Raw inserts through the API table.

    def test_api_insert_sends_the_bytes(self):
        conn = self.connect()
        some = next(self.raw_records("Invoices", "Invoice")).findtext("InvoiceID")
        cur = conn.cursor()
        cur.execute("INSERT INTO API (URL, Method, RAWRequestBody) VALUES "
                    "('Invoices/%s/Attachments/writes.txt', 'PUT', X'48656C6C6F0A')" % some)
        self.assertEqual(cur.rowcount, 1)
        puts = [r for r in self.api_calls() if r["method"] == "PUT"]
        self.assertEqual([r["path"] for r in puts],
                         [API + "Invoices/%s/Attachments/writes.txt" % some])
        status, _, body = self.sb.api("GET", "Invoices/%s/Attachments/writes.txt" % some)
        self.assertEqual((status, body), (200, b"Hello\n"))


if __name__ == "__main__":
    unittest.main()
