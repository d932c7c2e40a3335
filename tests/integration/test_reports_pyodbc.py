"""Report tables, bank statements and the API table through pyodbc and the
unixODBC driver manager against the sandbox.

Every report is checked against the sandbox's own figures: the raw report
fetched over HTTPS and parsed here, and totals worked out here from the
rows (a trial balance balances; profit and loss and balance sheet totals
are the sums of their sections; aged receivables are the unpaid invoices'
amounts due). The parameters each query sent are read from the request log.
"""
import os
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
from datetime import date, datetime
from decimal import Decimal

from driver_env import sandbox_keys  # first: may re-run under the sanitizers

import pyodbc  # noqa: E402

from fixture import Sandbox  # noqa: E402

API = "/api.xro/2.0/"


def money(text):
    return Decimal(text) if text not in (None, "") else Decimal(0)


def raw_report(sb, path):
    """(report element, [(section title, [cell values...], [attribute values...], row type)])
    of a raw report, the Header row's cells under the title None."""
    status, _, body = sb.api("GET", path)
    if status != 200:
        raise AssertionError("raw GET %s: %d" % (path, status))
    report = ET.fromstring(body).find("Reports/Report")
    rows = []
    for top in report.find("Rows"):
        if top.findtext("RowType") == "Header":
            rows.append((None, [c.findtext("Value") for c in top.find("Cells")], [], "Header"))
            continue
        for sub in top.find("Rows") if top.find("Rows") is not None else []:
            cells = sub.find("Cells")
            rows.append((top.findtext("Title"), [c.findtext("Value") for c in cells],
                         [c.findtext("Attributes/Attribute/Value") for c in cells],
                         sub.findtext("RowType")))
    return report, rows


class ReportsThroughPyodbc(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.dir.name, "odbcinst.ini"), "w") as f:
            f.write("[CV Reports Driver]\nDriver=%s\n" % os.environ["CV_DRIVER"])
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
        text = "DRIVER={CV Reports Driver};" + "".join("%s=%s;" % kv for kv in keys)
        conn = pyodbc.connect(text, autocommit=True)
        self.addCleanup(conn.close)
        self.sb.reset_requests()
        return conn

    def api_calls(self):
        return [r for r in self.sb.requests() if r["path"].startswith(API)]

    def run_sql(self, sql):
        conn = self.connect()
        cur = conn.cursor().execute(sql)
        names = [d[0] for d in cur.description]
        rows = [dict(zip(names, r)) for r in cur.fetchall()]
        return rows, self.api_calls()

    def assert_fails(self, sql, text):
        conn = self.connect()
        with self.assertRaises(pyodbc.Error) as ctx:
            conn.cursor().execute(sql).fetchall()
        self.assertIn(text, str(ctx.exception))
        return self.api_calls()

    # Report figures.

    def test_trial_balance_balances_and_matches_the_raw_report(self):
        rows, calls = self.run_sql(
            "SELECT * FROM TrialBalance WHERE \"Date\" = {d '2025-06-30'}")
        self.assertEqual([(c["path"], c["params"]) for c in calls],
                         [(API + "Reports/TrialBalance", {"Date": "2025-06-30"})])
        report, raw = raw_report(self.sb, "Reports/TrialBalance?date=2025-06-30")
        titles = " ".join(t.text for t in report.find("ReportTitles"))
        # The Header row is one record of headings; then one record per row.
        self.assertEqual([r["Account"] for r in rows[:1]], [raw[0][1][0]])
        self.assertEqual(rows[0]["Value1"], "Debit")
        body = rows[1:]
        expected = [(t, cells[0], cells[1], cells[2], cells[3], cells[4], attrs[0])
                    for t, cells, attrs, kind in raw[1:]]
        self.assertEqual([(r["Title"], r["Account"], r["Value1"], r["Value2"], r["Value3"],
                           r["Value4"], r["AccountId"]) for r in body], expected)
        for r in body:
            self.assertEqual(r["Date"], datetime(2025, 6, 30))
            self.assertEqual(r["ReportTitle"], titles)
            self.assertEqual(r["ReportDate"], report.findtext("ReportDate"))
        accounts = [r for r in body if r["AccountId"]]
        debit = sum(money(r["Value1"]) for r in accounts)
        credit = sum(money(r["Value2"]) for r in accounts)
        self.assertGreater(debit, 0)
        self.assertEqual(debit, credit)
        total = next(r for r in body if r["Account"] == "Total")
        self.assertEqual((money(total["Value1"]), money(total["Value2"])), (debit, credit))

    def test_date_parameters_are_sent_as_days(self):
        # (condition, parameter sent, value every row reads back)
        cases = [
            ("\"Date\" = {ts '2025-06-30 10:30:00'}", "2025-06-30", datetime(2025, 6, 30, 10, 30)),
            ("\"Date\" = '2025-03-31'", "2025-03-31", datetime(2025, 3, 31)),
            ("{d '2024-12-31'} = \"Date\"", "2024-12-31", datetime(2024, 12, 31)),
        ]
        for condition, sent, echoed in cases:
            with self.subTest(condition=condition):
                rows, calls = self.run_sql(
                    "SELECT \"Date\", Account FROM TrialBalance WHERE " + condition)
                self.assertEqual([c["params"] for c in calls], [{"Date": sent}])
                _, raw = raw_report(self.sb, "Reports/TrialBalance?date=" + sent)
                self.assertEqual([r["Account"] for r in rows],
                                 [cells[0] for _, cells, _, _ in raw if cells[0]])
                self.assertEqual({r["Date"] for r in rows}, {echoed})

    def test_profit_and_loss_totals_are_the_sums_of_their_sections(self):
        rows, calls = self.run_sql(
            "SELECT Title, Category, Value1, AccountId FROM ProfitAndLoss "
            "WHERE FromDate = {d '2025-01-01'} AND ToDate = {d '2025-06-30'}")
        self.assertEqual([(c["path"], c["params"]) for c in calls],
                         [(API + "Reports/ProfitAndLoss",
                           {"fromDate": "2025-01-01", "toDate": "2025-06-30"})])
        sections = {}
        for r in rows[1:]:
            if r["AccountId"]:
                sections.setdefault(r["Title"], Decimal(0))
                sections[r["Title"]] += money(r["Value1"])
        self.assertIn("Income", sections)
        for title, total in sections.items():
            label = "Total " + title.replace("Less ", "")
            summary = [r for r in rows if r["Title"] == title and r["Category"] == label]
            self.assertEqual(len(summary), 1, title)
            self.assertEqual(money(summary[0]["Value1"]), total, title)
        net = next(r for r in rows if r["Category"] == "Net Profit")
        expected = (sections.get("Income", 0) - sections.get("Less Cost of Sales", 0)
                    + sections.get("Other Income", 0) - sections.get("Less Operating Expenses", 0))
        self.assertEqual(money(net["Value1"]), expected)

    def test_balance_sheet_totals_are_the_sums_of_their_sections(self):
        rows, calls = self.run_sql(
            "SELECT Title, Account, Value1, AccountId FROM BalanceSheet "
            "WHERE \"Date\" = {d '2025-06-30'} AND Periods = 1 AND Timeframe = 'QUARTER'")
        self.assertEqual(calls[0]["params"],
                         {"date": "2025-06-30", "periods": "1", "timeframe": "QUARTER"})
        self.assertEqual(len(calls), 1)
        # Headings: one column per period asked for.
        self.assertEqual(rows[0]["Value1"], "30 Jun 25")
        totals = {}
        for r in rows[1:]:
            if r["Account"] and r["Account"].startswith("Total "):
                totals[r["Title"]] = money(r["Value1"])
        self.assertIn("Bank", totals)
        for title, total in totals.items():
            lines = [r for r in rows[1:] if r["Title"] == title
                     and not r["Account"].startswith("Total ")]
            self.assertEqual(sum(money(r["Value1"]) for r in lines), total, title)
        assets = sum(v for t, v in totals.items() if "Assets" in t or t == "Bank")
        liabilities = sum(v for t, v in totals.items() if "Liabilities" in t)
        net = next(r for r in rows if r["Account"] == "Net Assets")
        self.assertEqual(money(net["Value1"]), assets - liabilities)
        self.assertEqual(money(net["Value1"]), totals["Equity"])

    def test_aged_receivables_are_the_unpaid_invoices_amounts_due(self):
        today = date.today().isoformat()
        rows, calls = self.run_sql(
            "SELECT Title, RowDate, Value1, Value7 FROM AgedReceivablesByContact "
            "WHERE \"Date\" = {d '%s'}" % today)
        self.assertEqual(calls[0]["params"], {"date": today})
        status, _, body = self.sb.api("GET", "Invoices?where=Type%3D%3D%22ACCREC%22")
        self.assertEqual(status, 200)
        due = {}
        for inv in ET.fromstring(body).iter("Invoice"):
            amount = money(inv.findtext("AmountDue"))
            if inv.findtext("Status") == "AUTHORISED" and amount > 0 \
                    and inv.findtext("Date")[:10] <= today:
                due[inv.findtext("InvoiceNumber")] = amount
        self.assertGreater(len(due), 0)
        lines = {r["Value1"]: money(r["Value7"]) for r in rows[1:] if r["RowDate"] != "Total"}
        self.assertEqual(lines, due)
        for title in {r["Title"] for r in rows[1:]}:
            section = [r for r in rows if r["Title"] == title]
            total = [r for r in section if r["RowDate"] == "Total"]
            self.assertEqual(len(total), 1)
            self.assertEqual(money(total[0]["Value7"]),
                             sum(money(r["Value7"]) for r in section if r["RowDate"] != "Total"))

    def test_bank_summary_reads_cells_by_heading(self):
        rows, calls = self.run_sql(
            "SELECT * FROM BankSummary WHERE FromDate = {d '2025-01-01'} "
            "AND ToDate = {d '2025-03-31'}")
        self.assertEqual(calls[0]["params"], {"fromDate": "2025-01-01", "toDate": "2025-03-31"})
        _, raw = raw_report(self.sb, "Reports/BankSummary?fromDate=2025-01-01&toDate=2025-03-31")
        headings = raw[0][1]
        # The sandbox's headings are not in the table's column order.
        self.assertLess(headings.index("Cash Received"), headings.index("Cash Spent"))
        column = {"BankAccounts": "Bank Accounts", "OpeningBalance": "Opening Balance",
                  "CashSpent": "Cash Spent", "CashReceived": "Cash Received",
                  "ClosingBalance": "Closing Balance"}
        # No record of headings: every record is a bank account or the total.
        self.assertEqual(len(rows), len(raw) - 1)
        for r, (_, cells, attrs, _) in zip(rows, raw[1:]):
            for name, heading in column.items():
                value = cells[headings.index(heading)]
                self.assertEqual(r[name], value if name == "BankAccounts" else money(value))
            self.assertEqual(r["AccountId"], attrs[0])
            self.assertEqual(r["ClosingBalance"],
                             r["OpeningBalance"] + r["CashReceived"] - r["CashSpent"])
            self.assertEqual((r["FromDate"], r["ToDate"]), (date(2025, 1, 1), date(2025, 3, 31)))

    def test_every_report_table_reads(self):
        # (table, raw path) with the defaults: the driver's records with a
        # required cell are the raw rows that have it.
        for table, path, column in (("ExecutiveSummary", "Reports/ExecutiveSummary", "Variance"),
                                    ("BudgetSummary", "Reports/BudgetSummary", "Account"),
                                    ("AgedPayablesByContact", "Reports/AgedPayablesByContact",
                                     "RowDate")):
            with self.subTest(table=table):
                rows, calls = self.run_sql("SELECT %s FROM %s" % (column, table))
                self.assertEqual([(c["path"], c["params"]) for c in calls], [(API + path, {})])
                _, raw = raw_report(self.sb, path)
                position = {"Variance": 3, "Account": 0, "RowDate": 0}[column]
                self.assertEqual([r[column] for r in rows],
                                 [cells[position] for _, cells, _, _ in raw
                                  if len(cells) > position and cells[position] is not None])
                self.assertGreater(len(rows), 1)

    def test_bank_statement_of_every_bank_account(self):
        rows, calls = self.run_sql(
            "SELECT BankAccountId, \"Date\", Description, Amount, Balance FROM BankStatement")
        status, _, body = self.sb.api("GET", "Accounts?where=Type%3D%3D%22BANK%22")
        banks = [a.findtext("AccountID") for a in ET.fromstring(body).iter("Account")]
        self.assertGreater(len(banks), 1)
        self.assertEqual([(c["path"], c["params"]) for c in calls],
                         [(API + "Accounts", {"where": '(Type=="BANK")'})] +
                         [(API + "Reports/BankStatement", {"BankAccountId": b}) for b in banks])
        expected = []
        for b in banks:
            _, raw = raw_report(self.sb, "Reports/BankStatement?bankAccountID=" + b)
            expected += [(b, cells[1], cells[5], cells[6]) for _, cells, _, _ in raw[1:]]
        self.assertEqual([(r["BankAccountId"], r["Description"], r["Amount"], r["Balance"])
                          for r in rows], expected)
        # One account only: a statement of that account alone.
        rows, calls = self.run_sql(
            "SELECT BankAccountId, Description FROM BankStatement WHERE BankAccountId = '%s'"
            % banks[1])
        self.assertEqual([(c["path"], c["params"]) for c in calls],
                         [(API + "Reports/BankStatement", {"BankAccountId": banks[1]})])
        self.assertEqual([(r["BankAccountId"], r["Description"]) for r in rows],
                         [e[:2] for e in expected if e[0] == banks[1]])

    # Parameters.

    def test_invalid_parameters_are_errors(self):
        # (SQL, text of the error, whether the request reaches Xero)
        cases = [
            ("SELECT * FROM TrialBalance WHERE \"Date\" = 'not a date'",
             "Invalid datetime format", False),
            ("SELECT * FROM ProfitAndLoss WHERE FromDate = '2025-02-30'",
             "Invalid datetime format", False),
            ("SELECT * FROM ProfitAndLoss WHERE TrackingCategoryID = "
             "'00000000-0000-0000-0000-0000000000ab'",
             "Tracking category 00000000-0000-0000-0000-0000000000ab could not be found", True),
            ("SELECT * FROM AgedReceivablesByContact WHERE ContactID = 'x&<y'",
             "Contact x&<y could not be found", True),
        ]
        for sql, text, sent in cases:
            with self.subTest(sql=sql):
                calls = self.assert_fails(sql, text)
                self.assertEqual(len(calls), 1 if sent else 0)

    # The API table.

    def test_api_table_returns_the_reply_as_xml_text(self):
        rows, calls = self.run_sql(
            "SELECT URL, Method, Code, Response, XMLResponseBody, RAWResponseBody FROM API "
            "WHERE URL = 'Organisation' AND Method = 'GET'")
        self.assertEqual([(c["method"], c["path"]) for c in calls], [("GET", API + "Organisation")])
        self.assertEqual(len(rows), 1)
        r = rows[0]
        self.assertEqual((r["URL"], r["Method"], r["Code"], r["Response"]),
                         ("Organisation", "GET", 200, "OK"))
        self.assertIsNone(r["RAWResponseBody"])
        status, _, body = self.sb.api("GET", "Organisation")
        got, raw = ET.fromstring(r["XMLResponseBody"]), ET.fromstring(body)
        self.assertEqual(ET.tostring(got.find("Organisations")), ET.tostring(raw.find("Organisations")))
        # An error status is a record, not a failure.
        rows, _ = self.run_sql("SELECT Code, XMLResponseBody FROM API "
                               "WHERE URL = 'Invoices?where=Total%3D%3D' AND Method = 'get'")
        self.assertEqual(rows[0]["Code"], 400)
        self.assertIn("QueryParseException", rows[0]["XMLResponseBody"])

    def test_api_table_refusals(self):
        cases = [
            ("SELECT * FROM API WHERE Method = 'GET'", "URL Must be specified for API Query"),
            ("SELECT * FROM API WHERE URL = 'Organisation'",
             "Method Must be specified for API Query"),
            ("SELECT * FROM API WHERE URL = 'Organisation' AND Method = 'PATCH'",
             "Invalid Method, can be one of GET, PUT, POST or DELETE"),
            ("SELECT * FROM API WHERE URL = '../../connections' AND Method = 'GET'",
             "URL must not leave the API base"),
            ("SELECT * FROM API WHERE URL = 'Invoices/%2E%2E/%2e%2e/connections' AND Method = 'GET'",
             "URL must not leave the API base"),
            ("SELECT * FROM API WHERE URL = '/connections' AND Method = 'GET'",
             "URL must be a path relative to the API base"),
            ("SELECT * FROM API WHERE URL = 'https://example.com/x' AND Method = 'GET'",
             "URL must be a path relative to the API base"),
            ("SELECT * FROM API WHERE URL = 'Organisation\r\nX: y' AND Method = 'GET'",
             "without spaces or control characters"),
            ("SELECT * FROM API WHERE URL = 'Organisation HTTP/1.1' AND Method = 'GET'",
             "without spaces or control characters"),
        ]
        for sql, text in cases:
            with self.subTest(sql=sql):
                self.assertEqual(self.assert_fails(sql, text), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
