"""Subqueries through pyodbc and the unixODBC driver manager against the sandbox.

The answers are worked out here from the sandbox's raw collections; the
request log shows that a subquery's own conditions reach Xero and that no
page is read twice, however many outer rows a subquery is evaluated for.
"""
import os
import sys
import unittest
from collections import Counter
from decimal import Decimal

import test_exec_pyodbc as base  # the sandbox set-up and raw readers  # noqa: E402
import pyodbc  # noqa: E402

API = base.API


class Subqueries(unittest.TestCase):
    # The set-up of the main SELECT tests (not their cases).
    setUpClass = classmethod(base.ExecThroughPyodbc.setUpClass.__func__)
    tearDownClass = classmethod(base.ExecThroughPyodbc.tearDownClass.__func__)
    connect = base.ExecThroughPyodbc.connect
    api_calls = base.ExecThroughPyodbc.api_calls
    run_sql = base.ExecThroughPyodbc.run_sql

    def assert_no_page_twice(self, calls):
        seen = Counter((c["path"], tuple(sorted(c["params"].items()))) for c in calls)
        self.assertEqual([k for k, n in seen.items() if n > 1], [])

    def invoice_contacts(self, keep=lambda i: True):
        return {i["Contact.ContactID"] for i in self.invoices if keep(i)}

    def test_exists_and_not_exists_correlated(self):
        # A correlated subquery runs again for each outer row: a few contacts
        # keep the test short.
        listed = [c for c in self.listed_contacts if c["Name"] < "D"]
        any_invoice = self.invoice_contacts()
        big_invoice = self.invoice_contacts(lambda i: Decimal(i["Total"]) > 20000)
        cases = [
            ("EXISTS", "", sorted(c["Name"] for c in listed if c["ContactID"] in any_invoice)),
            ("NOT EXISTS", " AND i.Total > 20000",
             sorted(c["Name"] for c in listed if c["ContactID"] not in big_invoice)),
        ]
        for predicate, more, expected in cases:
            with self.subTest(predicate):
                self.assertTrue(expected)
                rows, calls = self.run_sql(
                    "SELECT c.Name FROM Contacts c WHERE c.Name < 'D' AND %s "
                    "(SELECT * FROM Invoices i WHERE i.ContactID = c.ContactID%s)"
                    % (predicate, more))
                self.assertEqual(sorted(r[0] for r in rows), expected)
                # Evaluated for every contact, but each page of each
                # collection is asked for once.
                self.assert_no_page_twice(calls)

    def test_in_and_not_in_with_the_subquery_filter_sent(self):
        def big_paid(i):
            return Decimal(i["Total"]) > 5000 and i["Status"] == "PAID"
        wanted = self.invoice_contacts(big_paid)
        sub = "(SELECT ContactID FROM Invoices WHERE Total > 5000 AND Status = 'PAID')"
        for predicate, keep in (("IN", lambda c: c["ContactID"] in wanted),
                                ("NOT IN", lambda c: c["ContactID"] not in wanted)):
            with self.subTest(predicate):
                rows, calls = self.run_sql(
                    "SELECT Name FROM Contacts WHERE ContactID %s %s" % (predicate, sub))
                expected = sorted(c["Name"] for c in self.listed_contacts if keep(c))
                self.assertTrue(expected)
                self.assertEqual(sorted(r[0] for r in rows), expected)
                wheres = {c["params"].get("where") for c in calls
                          if c["path"] == API + "Invoices"}
                self.assertEqual(wheres, {'(Total>5000) AND (Status=="PAID")'})
                self.assert_no_page_twice(calls)

    def test_scalar_and_quantified_comparisons(self):
        totals = [Decimal(i["Total"]) for i in self.invoices]
        average = sum(totals) / len(totals)
        top = max(totals)
        paid = [Decimal(i["Total"]) for i in self.invoices if i["Status"] == "PAID"]
        cases = [
            ("Total > (SELECT AVG(Total) FROM Invoices)", lambda t: t > average),
            ("Total >= ALL (SELECT Total FROM Invoices)", lambda t: t == top),
            ("Total < ANY (SELECT Total FROM Invoices WHERE Status = 'PAID')",
             lambda t: t < max(paid)),
            # No row: the comparison is not true.
            ("Total = (SELECT Total FROM Invoices WHERE InvoiceNumber = 'no such')",
             lambda t: False),
        ]
        for condition, keep in cases:
            with self.subTest(condition):
                rows, calls = self.run_sql("SELECT InvoiceID FROM Invoices WHERE " + condition)
                self.assertEqual(sorted(r[0] for r in rows),
                                 sorted(i["InvoiceID"] for i in self.invoices
                                        if keep(Decimal(i["Total"]))))
                self.assert_no_page_twice(calls)

    def test_subqueries_that_group_or_remove_repeats(self):
        count = Counter(i["Contact.ContactID"] for i in self.invoices)
        by_status = {}
        for i in self.invoices:
            by_status.setdefault(i["Status"], []).append(Decimal(i["Total"]))
        average = {k: sum(v) / len(v) for k, v in by_status.items()}
        paid = self.invoice_contacts(lambda i: i["Status"] == "PAID")
        cases = [
            ("SELECT ContactID FROM Contacts WHERE ContactID IN (SELECT ContactID FROM Invoices "
             "GROUP BY ContactID HAVING COUNT(*) > 12)",
             sorted(c["ContactID"] for c in self.listed_contacts if count[c["ContactID"]] > 12)),
            ("SELECT ContactID FROM Contacts WHERE ContactID IN "
             "(SELECT DISTINCT ContactID FROM Invoices WHERE Status = 'PAID')",
             sorted(c["ContactID"] for c in self.listed_contacts if c["ContactID"] in paid)),
            # Correlated, and grouped: each invoice against its own status.
            ("SELECT i.InvoiceID FROM Invoices i WHERE i.Total > (SELECT AVG(j.Total) "
             "FROM Invoices j WHERE j.Status = i.Status GROUP BY j.Status)",
             sorted(i["InvoiceID"] for i in self.invoices
                    if Decimal(i["Total"]) > average[i["Status"]])),
        ]
        for sql, expected in cases:
            with self.subTest(sql):
                self.assertTrue(expected)
                rows, calls = self.run_sql(sql)
                self.assertEqual(sorted(r[0] for r in rows), expected)
                self.assert_no_page_twice(calls)

    def test_scalar_subquery_of_more_than_one_row_is_an_error(self):
        conn = self.connect()
        cur = conn.cursor()
        with self.assertRaises(pyodbc.Error) as caught:
            cur.execute("SELECT InvoiceID FROM Invoices WHERE Total = (SELECT Total FROM Invoices)")
            cur.fetchall()
        self.assertIn("Sub query has more than one row", str(caught.exception))
        # The connection goes on working.
        self.assertEqual(cur.execute("SELECT COUNT(*) FROM Invoices").fetchone()[0],
                         len(self.invoices))

    def test_nested_correlated_subqueries(self):
        # Contacts with an invoice whose total is above that contact's own
        # average: the inner subquery reads the middle one's row.
        by_contact = {}
        for i in self.invoices:
            by_contact.setdefault(i["Contact.ContactID"], []).append(Decimal(i["Total"]))
        wanted = {k for k, ts in by_contact.items() if any(t > sum(ts) / len(ts) for t in ts)}
        rows, calls = self.run_sql(
            "SELECT c.Name FROM Contacts c WHERE c.Name < 'D' AND EXISTS (SELECT * FROM Invoices i "
            "WHERE i.ContactID = c.ContactID AND i.Total > "
            "(SELECT AVG(j.Total) FROM Invoices j WHERE j.ContactID = i.ContactID))")
        expected = sorted(c["Name"] for c in self.listed_contacts
                          if c["ContactID"] in wanted and c["Name"] < "D")
        self.assertTrue(expected)
        self.assertEqual(sorted(r[0] for r in rows), expected)
        self.assert_no_page_twice(calls)


if __name__ == "__main__":
    unittest.main()
