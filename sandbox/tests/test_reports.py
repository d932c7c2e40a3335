"""Reports computed from the data, in Xero's report shape."""
import os
import sys
import unittest
import urllib.parse
import xml.etree.ElementTree as ET
from decimal import Decimal

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from fixture import Sandbox  # noqa: E402


def cells(r):
    return [c.findtext("Value") for c in r.findall("Cells/Cell")]


class Reports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sb = Sandbox(minute_limit=100000).start()

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()

    def report(self, path, want=200):
        status, h, body = self.sb.api("GET", "Reports/" + path)
        self.assertEqual(status, want, body[:500])
        doc = ET.fromstring(body) if body.startswith(b"<") else None
        return doc.find("Reports/Report") if doc is not None and want == 200 else doc

    def summary(self, rep, label):
        for r in rep.iter("Row"):
            if r.findtext("RowType") in ("SummaryRow", "Row") and cells(r) and cells(r)[0] == label:
                return cells(r)
        self.fail("no row %r" % label)

    def test_trial_balance_shape_and_balance(self):
        rep = self.report("TrialBalance?date=2025-06-30")
        self.assertEqual(rep.findtext("ReportID"), "TrialBalance")
        self.assertEqual([t.text for t in rep.findall("ReportTitles/ReportTitle")],
                         ["Trial Balance", self.sb.tenant_name, "As at 30 June 2025"])
        self.assertEqual(rep.findtext("ReportDate"), "30 June 2025")
        rows = rep.findall("Rows/Row")
        self.assertEqual(rows[0].findtext("RowType"), "Header")
        self.assertEqual(cells(rows[0]), ["Account", "Debit", "Credit", "YTD Debit", "YTD Credit"])
        self.assertEqual([r.findtext("Title") for r in rows[1:6]],
                         ["Revenue", "Expenses", "Assets", "Liabilities", "Equity"])
        first = rows[1].find("Rows/Row")
        self.assertRegex(first.findtext("Cells/Cell/Attributes/Attribute/Value"), r"^[0-9a-f-]{36}$")
        total = self.summary(rep, "Total")
        self.assertEqual(total[1], total[2])
        self.assertEqual(total[3], total[4])

    def test_posted_invoice_moves_the_trial_balance(self):
        def sales_credit():
            rep = self.report("TrialBalance?date=2025-12-31")
            for r in rep.iter("Row"):
                c = cells(r)
                if c and c[0] == "Sales (200)":
                    return Decimal(c[2] or "0")
        before = sales_credit()
        body = ("<Invoice><Type>ACCREC</Type><Contact><Name>Report Test</Name></Contact><Date>2025-06-01</Date>"
                "<DueDate>2025-06-30</DueDate><Status>AUTHORISED</Status><LineItems><LineItem>"
                "<Description>x</Description><Quantity>1</Quantity><UnitAmount>123.45</UnitAmount>"
                "<AccountCode>200</AccountCode><TaxType>OUTPUT2</TaxType></LineItem></LineItems></Invoice>")
        self.assertEqual(self.sb.api("PUT", "Invoices", body)[0], 200)
        self.assertEqual(sales_credit() - before, Decimal("123.45"))

    def test_balance_sheet_balances(self):
        rep = self.report("BalanceSheet?date=2025-12-31&periods=2&timeframe=QUARTER")
        header = cells(rep.find("Rows/Row"))
        self.assertEqual(header, ["", "31 Dec 25", "30 Sep 25", "30 Jun 25"])
        net = self.summary(rep, "Net Assets")
        equity = self.summary(rep, "Total Equity")
        self.assertEqual(net[1:], equity[1:])

    def test_profit_and_loss_periods(self):
        rep = self.report("ProfitAndLoss?fromDate=2025-03-01&toDate=2025-03-31&periods=3&timeframe=MONTH")
        self.assertEqual(cells(rep.find("Rows/Row")), ["", "31 Mar 25", "28 Feb 25", "31 Jan 25", "31 Dec 24"])
        sections = [r.findtext("Title") for r in rep.findall("Rows/Row[RowType='Section']")]
        self.assertIn("Income", sections)
        net = self.summary(rep, "Net Profit")
        self.assertEqual(len(net), 5)

    def test_profit_and_loss_by_tracking_option(self):
        cats = ET.fromstring(self.sb.api("GET", "TrackingCategories")[2])
        region = [c for c in cats.findall("TrackingCategories/TrackingCategory") if c.findtext("Name") == "Region"][0]
        cid = region.findtext("TrackingCategoryID")
        rep = self.report("ProfitAndLoss?fromDate=2025-01-01&toDate=2025-12-31&trackingCategoryID=" + cid)
        heads = cells(rep.find("Rows/Row"))
        self.assertEqual(heads[1:], ["North", "South", "\u014ctautahi East", "West & Coast", "Unassigned", "Total"])
        net = [Decimal(v) for v in self.summary(rep, "Net Profit")[1:]]
        self.assertEqual(sum(net[:-1]), net[-1])      # the options and the rest add up to the total
        oid = region.findtext("Options/Option/TrackingOptionID")
        one = self.report("ProfitAndLoss?fromDate=2025-01-01&toDate=2025-12-31&trackingCategoryID=%s"
                          "&trackingOptionID=%s" % (cid, oid))
        self.assertEqual(cells(one.find("Rows/Row"))[1:], ["North"])
        self.assertEqual(Decimal(self.summary(one, "Net Profit")[1]), net[0])

    def test_bank_summary_by_heading(self):
        rep = self.report("BankSummary?fromDate=2025-01-01&toDate=2025-01-31")
        heads = cells(rep.find("Rows/Row"))
        self.assertEqual(heads[0], "Bank Accounts")
        col = {h: i for i, h in enumerate(heads)}
        for r in rep.findall("Rows/Row/Rows/Row[RowType='Row']"):
            c = [Decimal(v) if i else v for i, v in enumerate(cells(r))]
            self.assertEqual(c[col["Opening Balance"]] + c[col["Cash Received"]] - c[col["Cash Spent"]],
                             c[col["Closing Balance"]])

    def test_aged_receivables_for_a_contact(self):
        status, _, body = self.sb.api("GET", "Invoices?where=" + urllib.parse.quote(
            'Status=="AUTHORISED" AND Type=="ACCREC" AND AmountDue>0'))
        inv = ET.fromstring(body).find("Invoices/Invoice")
        cid = inv.findtext("Contact/ContactID")
        rep = self.report("AgedReceivablesByContact?contactID=%s&date=2026-12-31" % cid)
        self.assertEqual(cells(rep.find("Rows/Row"))[0], "Date")
        refs = [cells(r)[1] for r in rep.findall("Rows/Row/Rows/Row[RowType='Row']")]
        self.assertIn(inv.findtext("InvoiceNumber"), refs)
        self.report("AgedReceivablesByContact?contactID=00000000-0000-0000-0000-000000000000", want=400)

    def test_bank_statement(self):
        status, _, body = self.sb.api("GET", "Accounts?where=" + urllib.parse.quote('Type=="BANK"'))
        aid = ET.fromstring(body).findtext("Accounts/Account/AccountID")
        rep = self.report("BankStatement?bankAccountID=%s&fromDate=2025-01-01&toDate=2025-03-31" % aid)
        self.assertEqual(cells(rep.find("Rows/Row")),
                         ["Date", "Description", "Reference", "Reconciled", "Source", "Amount", "Balance"])
        lines = rep.findall("Rows/Row/Rows/Row")
        self.assertGreater(len(lines), 3)
        self.assertEqual(cells(lines[-1])[1], "Closing Balance")
        self.report("BankStatement", want=400)

    def test_other_reports_and_errors(self):
        for path in ("ExecutiveSummary?date=2025-06-30", "BudgetSummary?periods=3", "AgedPayablesByContact"):
            with self.subTest(path=path):
                rep = self.report(path)
                self.assertEqual(rep.find("Rows/Row").findtext("RowType"), "Header")
        self.report("TrialBalance?date=not-a-date", want=400)
        self.report("ProfitAndLoss?timeframe=WEEK", want=400)
        self.report("NoSuchReport", want=404)

    def test_budget_summary_period_sizes_are_months(self):
        # 1, 3 and 12 months, as Xero documents; the header steps by that size.
        for timeframe, second in (("1", "Feb-25"), ("3", "Apr-25"), ("12", "Jan-26")):
            with self.subTest(timeframe=timeframe):
                rep = self.report("BudgetSummary?date=2025-01-01&periods=2&timeframe=" + timeframe)
                self.assertEqual(cells(rep.find("Rows/Row"))[1:], ["Jan-25", second])
        self.report("BudgetSummary?timeframe=2", want=400)


if __name__ == "__main__":
    unittest.main()
