"""Catalog functions and type information through pyodbc and the unixODBC
driver manager against the sandbox.

The expected catalogue is listed here by hand from the documented Xero table
set: every table with its kind (collections are TABLE; child lists and
reports are VIEW), its number of columns and its key, and the Accounts
columns with their types. Search patterns are checked against a small
matcher of this file's own.
"""
import os
import re
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
from decimal import Decimal

from driver_env import sandbox_keys  # first: may re-run under the sanitizers

import pyodbc  # noqa: E402
from fixture import Sandbox  # noqa: E402

SQL_ATTR_METADATA_ID = 10014

# (table, TABLE_TYPE, column count, key columns in order)
CATALOGUE = [
    ('Accounts', 'TABLE', 18, ['AccountID']),
    ('BankTransactions', 'TABLE', 21, ['BankTransactionID']),
    ('BankTransactionLineItems', 'VIEW', 16, ['BankTransactionID', 'LineItemID']),
    ('BankTransactionLineItemsAll', 'VIEW', 33, ['BankTransactionID', 'LineItemID']),
    ('BankTransfers', 'TABLE', 14, ['BankTransferID']),
    ('BrandingThemes', 'TABLE', 4, ['BrandingThemeID']),
    ('Contacts', 'TABLE', 40, ['ContactID']),
    ('ContactAddresses', 'VIEW', 12, []),
    ('ContactAddressesAll', 'VIEW', 47, []),
    ('ContactPhones', 'VIEW', 6, []),
    ('ContactPhonesAll', 'VIEW', 41, []),
    ('ContactPersons', 'VIEW', 7, ['ContactID', 'ContactOffset']),
    ('ContactPersonsAll', 'VIEW', 41, ['ContactID']),
    ('ContactGroups', 'TABLE', 5, ['ContactGroupID']),
    ('CreditNotes', 'TABLE', 25, ['CreditNoteID']),
    ('CreditNoteLineItems', 'VIEW', 16, ['CreditNoteID', 'LineItemID']),
    ('CreditNoteLineItemsAll', 'VIEW', 37, ['CreditNoteID', 'LineItemID']),
    ('CreditNoteAllocations', 'VIEW', 6, ['CreditNoteID', 'InvoiceID']),
    ('CreditNoteAllocationsAll', 'VIEW', 26, ['CreditNoteID']),
    ('Currencies', 'TABLE', 2, []),
    ('Employees', 'TABLE', 8, ['EmployeeID']),
    ('ExpenseClaims', 'TABLE', 14, ['ExpenseClaimID']),
    ('ExpenseClaimsReceipts', 'VIEW', 3, ['ExpenseClaimID', 'ReceiptID']),
    ('ExpenseClaimsReceiptsAll', 'VIEW', 13, ['ExpenseClaimID', 'ReceiptID']),
    ('ExpenseClaimsPayments', 'VIEW', 3, ['ExpenseClaimID', 'PaymentID']),
    ('ExpenseClaimsPaymentsAll', 'VIEW', 13, ['ExpenseClaimID', 'PaymentID']),
    ('Invoices', 'TABLE', 39, ['InvoiceID']),
    ('InvoiceLineItems', 'VIEW', 16, ['InvoiceID', 'LineItemID']),
    ('InvoiceLineItemsAll', 'VIEW', 48, ['InvoiceID', 'LineItemID']),
    ('InvoicePayments', 'VIEW', 3, ['InvoiceID', 'PaymentID']),
    ('InvoicePaymentsAll', 'VIEW', 35, ['InvoiceID', 'PaymentID']),
    ('InvoiceCreditNotes', 'VIEW', 3, ['InvoiceID']),
    ('InvoiceCreditNotesAll', 'VIEW', 35, ['InvoiceID']),
    ('InvoicePrepayments', 'VIEW', 3, ['InvoiceID', 'PrepaymentID']),
    ('InvoicePrepaymentsAll', 'VIEW', 35, ['InvoiceID', 'PrepaymentID']),
    ('InvoiceOverpayments', 'VIEW', 3, ['InvoiceID', 'OverpaymentID']),
    ('InvoiceOverpaymentsAll', 'VIEW', 35, ['InvoiceID', 'OverpaymentID']),
    ('Items', 'TABLE', 21, ['ItemID']),
    ('Journals', 'TABLE', 10, ['JournalID']),
    ('JournalLines', 'VIEW', 19, ['JournalID', 'JournalLineID']),
    ('JournalLinesAll', 'VIEW', 25, ['JournalID', 'JournalLineID']),
    ('LinkedTransactions', 'TABLE', 10, ['LinkedTransactionID']),
    ('ManualJournals', 'TABLE', 12, ['ManualJournalID']),
    ('ManualJournalLines', 'VIEW', 11, []),
    ('ManualJournalLinesAll', 'VIEW', 20, ['ManualJournalID']),
    ('Organisation', 'TABLE', 36, ['OrganisationID']),
    ('OrganisationAddresses', 'VIEW', 11, []),
    ('OrganisationPhones', 'VIEW', 5, []),
    ('OrganisationExternalLinks', 'VIEW', 3, []),
    ('Overpayments', 'TABLE', 24, ['OverpaymentID']),
    ('OverpaymentLineItems', 'VIEW', 15, ['OverpaymentID', 'LineItemID']),
    ('OverpaymentLineItemsAll', 'VIEW', 32, ['OverpaymentID', 'LineItemID']),
    ('OverpaymentAllocations', 'VIEW', 6, ['OverpaymentID', 'InvoiceID']),
    ('OverpaymentAllocationsAll', 'VIEW', 23, ['OverpaymentID', 'InvoiceID']),
    ('OverpaymentPayments', 'VIEW', 13, ['OverpaymentID']),
    ('OverpaymentPaymentsAll', 'VIEW', 30, ['OverpaymentID']),
    ('Payments', 'TABLE', 15, ['PaymentID']),
    ('Prepayments', 'TABLE', 21, ['PrepaymentID']),
    ('PrepaymentLineItems', 'VIEW', 16, ['PrepaymentID', 'LineItemID']),
    ('PrepaymentLineItemsAll', 'VIEW', 33, ['PrepaymentID', 'LineItemID']),
    ('PrepaymentAllocations', 'VIEW', 6, ['PrepaymentID', 'InvoiceID']),
    ('PrepaymentAllocationsAll', 'VIEW', 23, ['PrepaymentID', 'InvoiceID']),
    ('PurchaseOrders', 'TABLE', 26, ['PurchaseOrderID']),
    ('PurchaseOrderLineItems', 'VIEW', 16, ['PurchaseOrderID', 'LineItemID']),
    ('PurchaseOrderLineItemsAll', 'VIEW', 39, ['PurchaseOrderID', 'LineItemID']),
    ('Quotes', 'TABLE', 23, ['QuoteID']),
    ('QuoteLineItems', 'VIEW', 16, ['QuoteID', 'LineItemIndex']),
    ('QuoteLineItemsAll', 'VIEW', 36, ['QuoteID', 'LineItemIndex']),
    ('Receipts', 'TABLE', 17, ['ReceiptID']),
    ('ReceiptLineItems', 'VIEW', 16, ['ReceiptID', 'LineItemIndex']),
    ('ReceiptLineItemsAll', 'VIEW', 30, ['ReceiptID', 'LineItemIndex']),
    ('RepeatingInvoices', 'TABLE', 20, ['RepeatingInvoiceID']),
    ('RepeatingInvoiceLineItems', 'VIEW', 15, ['RepeatingInvoiceID', 'LineItemID']),
    ('RepeatingInvoiceLineItemsAll', 'VIEW', 33, ['RepeatingInvoiceID', 'LineItemID']),
    ('TaxRates', 'TABLE', 13, ['Name']),
    ('TaxRateTaxComponents', 'VIEW', 4, ['Name']),
    ('TaxRateTaxComponentsAll', 'VIEW', 15, ['Name']),
    ('TrackingCategories', 'TABLE', 5, ['TrackingCategoryID']),
    ('TrackingCategoryOptions', 'VIEW', 4, ['TrackingCategoryID', 'TrackingOptionID']),
    ('TrackingCategoryOptionsAll', 'VIEW', 7, ['TrackingCategoryID', 'TrackingOptionID']),
    ('Users', 'TABLE', 8, ['UserID']),
    ('History', 'TABLE', 7, []),
    ('TrialBalance', 'VIEW', 12, []),
    ('ProfitAndLoss', 'VIEW', 29, []),
    ('ExecutiveSummary', 'VIEW', 8, []),
    ('BudgetSummary', 'VIEW', 21, []),
    ('BankSummary', 'VIEW', 12, []),
    ('BalanceSheet', 'VIEW', 26, []),
    ('AgedPayablesByContact', 'VIEW', 22, []),
    ('AgedReceivablesByContact', 'VIEW', 22, []),
    ('BankStatement', 'VIEW', 12, []),
    ('LastId', 'VIEW', 4, []),
    ('API', 'VIEW', 9, []),
]

# Accounts: (column, DATA_TYPE as SQLColumns reports it, COLUMN_SIZE)
# VARCHAR is reported as SQL_WVARCHAR (-9), long text as SQL_WLONGVARCHAR
# (-10), booleans as TINYINT (-6), timestamps as SQL_TYPE_TIMESTAMP (93).
ACCOUNTS = [
    ("AccountID", -9, 36), ("Code", -9, 32), ("Name", -9, 255), ("Type", -9, 32),
    ("BankAccountNumber", -9, 50), ("Status", -9, 16), ("Description", -10, 2147483647),
    ("BankAccountType", -9, 12), ("CurrencyCode", -9, 12), ("TaxType", -9, 16),
    ("EnablePaymentsToAccount", -6, 3), ("ShowInExpenseClaims", -6, 3), ("Class", -9, 16),
    ("SystemAccount", -9, 32), ("ReportingCode", -9, 32), ("ReportingCodeName", -9, 255),
    ("HasAttachments", -6, 3), ("UpdatedDateUTC", 93, 23),
]

# The ODBC 3 SQL type codes the driver describes in SQLGetTypeInfo: text,
# national text, exact and approximate numbers, bits and binaries, INTEGER
# twice (plain and auto-numbered), the ODBC 3 date and time types and the
# intervals other than YEAR TO MONTH.
ODBC3_TYPES = sorted(
    [1, -8, 12, -9, -1, -10, 3, 2, 5, 4, 4, 7, 6, 8, -7, -6, -5, -2, -3, -4, 91, 92, 93]
    + [101, 102, 103, 104, 105, 106, 108, 109, 110, 111, 112, 113])


def like(pattern, name):
    """ODBC search pattern: % any run, _ one character, backslash escapes;
    names of this driver ignore case."""
    rx, i = "", 0
    while i < len(pattern):
        c = pattern[i]
        if c == "\\" and i + 1 < len(pattern):
            i += 1
            rx += re.escape(pattern[i])
        elif c == "%":
            rx += ".*"
        elif c == "_":
            rx += "."
        else:
            rx += re.escape(c)
        i += 1
    return re.fullmatch(rx, name, re.IGNORECASE | re.DOTALL) is not None


def listing_order(rows):
    """TABLE before VIEW, then by name ignoring case."""
    return sorted(rows, key=lambda r: (r[1], r[0].upper(), r[0]))


class CatalogThroughPyodbc(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.dir.name, "odbcinst.ini"), "w") as f:
            f.write("[CV Catalog Driver]\nDriver=%s\n" % os.environ["CV_DRIVER"])
        os.environ["ODBCSYSINI"] = cls.dir.name
        os.environ["ODBCINI"] = os.path.join(cls.dir.name, "odbc.ini")
        cls.sb = Sandbox(minute_limit=100000).start()
        cls.shared = None
        # A data source (the driver writes each renewed refresh token back).
        with open(os.environ["ODBCINI"], "w") as f:
            f.write("[CatalogViews]\nDriver=CV Catalog Driver\n")
            for key, value in cls.keys():
                f.write("%s=%s\n" % (key, value))

    @classmethod
    def tearDownClass(cls):
        if cls.shared is not None:
            cls.shared.close()
        cls.sb.stop()
        cls.dir.cleanup()

    @classmethod
    def keys(cls):
        return sandbox_keys(cls.sb)

    @classmethod
    def open_connection(cls):
        text = "DRIVER={CV Catalog Driver};" + "".join("%s=%s;" % kv for kv in cls.keys())
        return pyodbc.connect(text, autocommit=True)

    def setUp(self):
        cls = type(self)
        if cls.shared is None:
            cls.shared = cls.open_connection()
        self.cur = cls.shared.cursor()

    def test_tables_list_the_catalogue(self):
        rows = self.cur.tables().fetchall()
        self.assertEqual([d[0] for d in self.cur.description],
                         ["table_cat", "table_schem", "table_name", "table_type", "remarks"])
        got = [(r.table_name, r.table_type) for r in rows]
        want = listing_order([(t, kind) for t, kind, _, _ in CATALOGUE])
        self.assertEqual(got, want)
        self.assertEqual({(r.table_cat, r.table_schem, r.remarks) for r in rows},
                         {("XERO", "DBO", None)})
        # The enumerations of catalogs, schemas and table types.
        cases = [(dict(catalog="%", schema="", table=""), [("XERO", None, None, None)]),
                 (dict(catalog="", schema="%", table=""), [(None, "DBO", None, None)]),
                 (dict(catalog="", schema="", table="", tableType="%"),
                  [(None, None, None, "TABLE"), (None, None, None, "VIEW")])]
        for kwargs, expected in cases:
            with self.subTest(**kwargs):
                got = [tuple(r)[:4] for r in self.cur.tables(**kwargs).fetchall()]
                self.assertEqual(got, expected)
        # Catalog and schema arguments.
        self.assertEqual(len(self.cur.tables(catalog="XERO").fetchall()), len(CATALOGUE))
        self.assertEqual(len(self.cur.tables(schema="d%").fetchall()), len(CATALOGUE))
        self.assertEqual(self.cur.tables(catalog="NOPE").fetchall(), [])
        # Type lists keep only the named types.
        for types, kinds in [("TABLE", {"TABLE"}), ("'VIEW'", {"VIEW"}),
                             ("TABLE,VIEW", {"TABLE", "VIEW"}), ("SYSTEM TABLE", set())]:
            with self.subTest(types=types):
                got = [(r.table_name, r.table_type)
                       for r in self.cur.tables(tableType=types).fetchall()]
                self.assertEqual(got, [w for w in want if w[1] in kinds])

    def test_table_patterns_and_escape(self):
        kind = {t: k for t, k, _, _ in CATALOGUE}
        cases = ["Inv%", "invoice%", "%LineItems", "Contact%All", "Invoice_",
                 "%Line%Items%", "%\\_%", "%_%", "Invoices", "INVOICES", "Invoice\\%",
                 "Tax%Components", "_sers", "Nothing%"]
        for pattern in cases:
            with self.subTest(pattern=pattern):
                got = [r.table_name for r in self.cur.tables(table=pattern).fetchall()]
                want = [t for t, _ in listing_order([(n, k) for n, k in kind.items()
                                                     if like(pattern, n)])]
                self.assertEqual(got, want)
        # By hand: no table name holds an underscore; every name has a character.
        self.assertEqual(len(self.cur.tables(table="%_%").fetchall()), len(CATALOGUE))
        self.assertEqual(self.cur.tables(table="%\\_%").fetchall(), [])
        self.assertEqual([r.table_name for r in self.cur.tables(table="Contact%All").fetchall()],
                         ["ContactAddressesAll", "ContactPersonsAll", "ContactPhonesAll"])

    def test_metadata_id_makes_arguments_identifiers(self):
        conn = self.open_connection()
        self.addCleanup(conn.close)
        conn.set_attr(SQL_ATTR_METADATA_ID, 1)
        cur = conn.cursor()
        cases = [("Inv%", []), ('"Invoices"', ["Invoices"]), ("invoices", ["Invoices"]),
                 ("Invoices  ", ["Invoices"])]
        for arg, want in cases:
            with self.subTest(arg=arg):
                self.assertEqual([r.table_name for r in cur.tables(table=arg).fetchall()], want)

    def test_columns_of_accounts(self):
        rows = self.cur.columns(table="Accounts").fetchall()
        self.assertEqual(len(self.cur.description), 18)
        self.assertEqual([(r.column_name, r.data_type, r.column_size) for r in rows], ACCOUNTS)
        self.assertEqual([r.ordinal_position for r in rows], list(range(1, 19)))
        self.assertEqual([r.nullable for r in rows], [0] + [1] * 17)
        self.assertEqual({(r.table_cat, r.table_schem, r.table_name) for r in rows},
                         {("XERO", "DBO", "Accounts")})
        for pattern in ["%Code%", "bank%", "Name", "_ype", "%Date%"]:
            with self.subTest(pattern=pattern):
                got = [r.column_name
                       for r in self.cur.columns(table="accounts", column=pattern).fetchall()]
                self.assertEqual(got, [c for c, _, _ in ACCOUNTS if like(pattern, c)])

    def test_columns_of_every_table(self):
        rows = self.cur.columns().fetchall()
        counts = {}
        for r in rows:
            counts[r.table_name] = counts.get(r.table_name, 0) + 1
        self.assertEqual(counts, {t: n for t, _, n, _ in CATALOGUE})
        # Ordered by table name, then ordinal position.
        order = [(r.table_name.upper(), r.table_name, r.ordinal_position) for r in rows]
        self.assertEqual(order, sorted(order))

    def test_primary_keys(self):
        for table, _, _, key in CATALOGUE:
            with self.subTest(table=table):
                rows = self.cur.primaryKeys(table).fetchall()
                self.assertEqual([(r.column_name, r.key_seq) for r in rows],
                                 [(k, i + 1) for i, k in enumerate(key)])
                self.assertTrue(all(r.table_name == table for r in rows))
        self.assertEqual(len(self.cur.description), 6)
        self.assertEqual(self.cur.primaryKeys("NoSuchTable").fetchall(), [])

    def test_statistics_special_columns_and_empty_listings(self):
        rows = self.cur.statistics("Invoices").fetchall()
        self.assertEqual([(r.type, r.index_name, r.column_name) for r in rows],
                         [(0, None, None), (3, "Primary", "InvoiceID")])
        rows = self.cur.rowIdColumns("InvoiceLineItems").fetchall()
        self.assertEqual([r.column_name for r in rows], ["InvoiceID", "LineItemID"])
        self.assertEqual(self.cur.foreignKeys(table="Invoices").fetchall(), [])
        self.assertEqual(len(self.cur.description), 14)
        self.assertEqual(self.cur.procedures().fetchall(), [])
        self.assertEqual(len(self.cur.description), 8)
        self.assertEqual(self.cur.procedureColumns().fetchall(), [])
        self.assertEqual(len(self.cur.description), 19)

    def test_information_schema_tables(self):
        cur = self.cur
        rows = cur.execute("SELECT TABLE_CAT, TABLE_SCHEM, TABLE_NAME, TABLE_TYPE, REMARKS"
                           " FROM INFO_SCHEMA.TABLES").fetchall()
        self.assertEqual(sorted((r[2], r[3]) for r in rows),
                         sorted((t, "VIEW" if k == "VIEW" else "BASE TABLE")
                                for t, k, _, _ in CATALOGUE))
        self.assertEqual({(r[0], r[1], r[4]) for r in rows}, {("XERO", "DBO", None)})
        rows = cur.execute("SELECT COLUMN_NAME, ORDINAL_POSITION, IS_NULLABLE, CHAR_MAX_LENGTH"
                           " FROM INFO_SCHEMA.COLUMNS WHERE TABLE_NAME = 'Accounts'").fetchall()
        self.assertEqual([(r[0], r[1], r[2]) for r in rows],
                         [(c, i + 1, "No" if i == 0 else "Yes")
                          for i, (c, _, _) in enumerate(ACCOUNTS)])
        self.assertEqual([r[3] for r in rows], [size for _, _, size in ACCOUNTS])
        self.assertEqual(cur.execute("SELECT COUNT(*) FROM INFO_SCHEMA.COLUMNS").fetchone()[0],
                         sum(n for _, _, n, _ in CATALOGUE))
        rows = cur.execute("SELECT TABLE_NAME, COLUMN_NAME, INDEX_NAME, ORDINAL_POSITION,"
                           " NON_UNIQUE FROM INFO_SCHEMA.INDEXES").fetchall()
        self.assertEqual(sorted((r[0], r[1], r[3]) for r in rows),
                         sorted((t, k, i + 1) for t, _, _, key in CATALOGUE
                                for i, k in enumerate(key)))
        self.assertEqual({(r[2], r[4]) for r in rows}, {("Primary", "NO")})
        rows = cur.execute("SELECT * FROM INFO_SCHEMA.SERVER_INFO").fetchall()
        self.assertEqual([r[0] for r in rows],
                         ["CATALOG_NAME", "COLLATION_SEQ", "IDENTIFIER_LENGTH",
                          "INTERVAL_FRACTION_PRECISION", "INTERVAL_LEADING_PRECISION",
                          "ROW_LENGTH", "SERVER_VERSION", "TIME_PRECISION",
                          "TIMESTAMP_PRECISION", "TXN_ISOLATION", "USER_LENGTH"])
        self.assertEqual(rows[0][1], "YES")
        self.assertEqual(rows[9][1], "REPEATABLE READ")
        # Tables without rows still describe their columns.
        for table, columns in [("SCHEMATA", 7), ("CHARACTER_SETS", 9), ("COLLATIONS", 8),
                               ("SQL_LANGUAGES", 7), ("TRANSLATIONS", 9),
                               ("USAGE_PRIVILEGES", 9), ("SYSTEM_TABLES", 5),
                               ("SYSTEM_COLUMNS", 23), ("TABLE_PRIVILEGES", 8),
                               ("COLUMN_PRIVILEGES", 9)]:
            with self.subTest(table=table):
                self.assertEqual(cur.execute("SELECT * FROM INFO_SCHEMA." + table).fetchall(),
                                 [])
                self.assertEqual(len(cur.description), columns)
        # The schema name is a quoted identifier's own spelling only.
        with self.assertRaises(pyodbc.Error) as e:
            cur.execute('SELECT * FROM "info_schema".TABLES')
        self.assertIn("42S02", str(e.exception))
        # Its tables are not listed by SQLTables.
        self.assertEqual(cur.tables(table="SERVER_INFO").fetchall(), [])
        with self.assertRaises(pyodbc.Error):
            cur.execute("INSERT INTO INFO_SCHEMA.TABLES (TABLE_NAME) VALUES ('x')")

    def dsn_connection(self):
        """A connection through the data source CatalogViews (views are kept
        in its odbc.ini section)."""
        conn = pyodbc.connect("DSN=CatalogViews", autocommit=True)
        self.addCleanup(conn.close)
        return conn

    def test_views_across_connections(self):
        # The answer by hand: invoice numbers of the raw collection with a
        # total above 45000.
        status, _, body = self.sb.api("GET", "Invoices")
        self.assertEqual(status, 200)
        want = sorted((i.findtext("InvoiceNumber"), i.findtext("Status"))
                      for i in ET.fromstring(body).iter("Invoice")
                      if Decimal(i.findtext("Total")) > 45000)
        self.assertTrue(want)
        first, second = self.dsn_connection(), self.dsn_connection()
        first.cursor().execute("CREATE VIEW BigInvoices AS SELECT InvoiceNumber, Status, Total"
                               " FROM Invoices WHERE Total > 45000")
        cur = second.cursor()
        rows = cur.execute("SELECT InvoiceNumber, Status FROM BigInvoices").fetchall()
        self.assertEqual(sorted(tuple(r) for r in rows), want)
        self.assertEqual([d[0] for d in cur.execute("SELECT * FROM bigINVOICES").description],
                         ["InvoiceNumber", "Status", "Total"])
        rows = cur.execute("SELECT InvoiceNumber FROM BigInvoices WHERE Status = 'PAID'").fetchall()
        self.assertEqual(sorted(r[0] for r in rows), [n for n, s in want if s == "PAID"])
        # Listed as a view, in the catalog and the information schema.
        views = [(r.table_name, r.table_type) for r in cur.tables(tableType="VIEW").fetchall()
                 if r.table_cat is None]
        self.assertEqual(views, [("BIGINVOICES", "VIEW")])
        cols = cur.columns(table="BigInvoices").fetchall()
        self.assertEqual([(r.table_name, r.column_name, r.ordinal_position) for r in cols],
                         [("BIGINVOICES", "InvoiceNumber", 1), ("BIGINVOICES", "Status", 2),
                          ("BIGINVOICES", "Total", 3)])
        # Total is an amount: NUMERIC with two decimals.
        self.assertEqual((cols[2].data_type, cols[2].decimal_digits), (2, 2))
        self.assertEqual([tuple(r) for r in cur.execute(
            "SELECT TABLE_NAME, CHECK_OPTION, IS_UPDATABLE FROM INFO_SCHEMA.VIEWS").fetchall()],
            [("BIGINVOICES", "NONE", "NO")])
        # A second view of the same name, or one over a missing column, is refused.
        for sql, state in [("CREATE VIEW BigInvoices AS SELECT Total FROM Invoices", "42S01"),
                           ("CREATE VIEW Other AS SELECT Nosuch FROM Invoices", "HY000"),
                           ("CREATE VIEW Invoices AS SELECT Total FROM Invoices", "42S01")]:
            with self.subTest(sql=sql):
                with self.assertRaises(pyodbc.Error) as e:
                    first.cursor().execute(sql)
                self.assertIn(state, str(e.exception))
        # Dropped in one connection, gone in the other and in the settings.
        second.cursor().execute("DROP VIEW BigInvoices")
        with self.assertRaises(pyodbc.Error) as e:
            first.cursor().execute("SELECT * FROM BigInvoices")
        self.assertIn("42S02", str(e.exception))
        with open(os.environ["ODBCINI"]) as f:
            self.assertNotIn("BIGINVOICES", f.read().upper())
        with self.assertRaises(pyodbc.Error) as e:
            first.cursor().execute("DROP VIEW Invoices")
        self.assertIn("42S02", str(e.exception))

    def test_views_need_a_data_source(self):
        with self.assertRaises(pyodbc.Error) as e:
            self.cur.execute("CREATE VIEW Nowhere AS SELECT Total FROM Invoices")
        self.assertIn("HY000", str(e.exception))
        self.assertIn("data source", str(e.exception))

    def test_type_info(self):
        rows = self.cur.getTypeInfo().fetchall()
        self.assertEqual(len(self.cur.description), 19)
        self.assertEqual([r.data_type for r in rows], ODBC3_TYPES)
        ints = [(r.type_name, r.auto_unique_value, r.nullable) for r in rows if r.data_type == 4]
        self.assertEqual(ints, [("INTEGER", 0, 1), ("INTEGER AUTONUMBER", 1, 0)])
        for code in [pyodbc.SQL_TYPE_TIME, pyodbc.SQL_TYPE_TIMESTAMP, pyodbc.SQL_VARCHAR]:
            with self.subTest(code=code):
                rows = self.cur.getTypeInfo(code).fetchall()
                self.assertEqual([r.data_type for r in rows], [code])
        # The ODBC 2 date code asks for the ODBC 3 type.
        self.assertEqual([r.data_type for r in self.cur.getTypeInfo(9).fetchall()], [91])


if __name__ == "__main__":
    unittest.main()
