"""Reading collections: paging, offsets, single records, order,
If-Modified-Since, archived records, History and the response shape."""
import os
import re
import sys
import unittest
import urllib.parse
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from fixture import Sandbox  # noqa: E402
from xerosandbox import api  # noqa: E402

COLLECTIONS = [  # path, wrapper, item
    ("Accounts", "Accounts", "Account"), ("BankTransactions", "BankTransactions", "BankTransaction"),
    ("BankTransfers", "BankTransfers", "BankTransfer"), ("BrandingThemes", "BrandingThemes", "BrandingTheme"),
    ("Contacts", "Contacts", "Contact"), ("ContactGroups", "ContactGroups", "ContactGroup"),
    ("CreditNotes", "CreditNotes", "CreditNote"), ("Currencies", "Currencies", "Currency"),
    ("Employees", "Employees", "Employee"), ("ExpenseClaims", "ExpenseClaims", "ExpenseClaim"),
    ("Invoices", "Invoices", "Invoice"), ("Items", "Items", "Item"), ("Journals", "Journals", "Journal"),
    ("LinkedTransactions", "LinkedTransactions", "LinkedTransaction"),
    ("ManualJournals", "ManualJournals", "ManualJournal"), ("Organisation", "Organisations", "Organisation"),
    ("Overpayments", "Overpayments", "Overpayment"), ("Payments", "Payments", "Payment"),
    ("Prepayments", "Prepayments", "Prepayment"), ("PurchaseOrders", "PurchaseOrders", "PurchaseOrder"),
    ("Quotes", "Quotes", "Quote"), ("Receipts", "Receipts", "Receipt"),
    ("RepeatingInvoices", "RepeatingInvoices", "RepeatingInvoice"), ("TaxRates", "TaxRates", "TaxRate"),
    ("TrackingCategories", "TrackingCategories", "TrackingCategory"), ("Users", "Users", "User"),
]


class Reads(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sb = Sandbox(minute_limit=100000).start()

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()

    def get(self, path, headers=None, want=200):
        status, h, body = self.sb.api("GET", path, headers=headers)
        self.assertEqual(status, want, path)
        return ET.fromstring(body) if body.startswith(b"<") else body

    def test_every_collection_answers_in_xero_shape(self):
        for path, wrapper, item in COLLECTIONS:
            with self.subTest(collection=path):
                status, h, body = self.sb.api("GET", path)
                self.assertEqual(status, 200)
                self.assertTrue(h["content-type"].startswith("text/xml"))
                doc = ET.fromstring(body)
                self.assertEqual([c.tag for c in doc][:5],
                                 ["Id", "Status", "ProviderName", "DateTimeUTC", wrapper])
                self.assertRegex(doc.findtext("DateTimeUTC"), r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{7}Z$")
                self.assertGreater(len(doc.findall("%s/%s" % (wrapper, item))), 0)

    def test_invoice_pages(self):
        seen = []
        page = 1
        while True:
            doc = self.get("Invoices?page=%d" % page)
            invoices = doc.findall("Invoices/Invoice")
            seen += [i.findtext("InvoiceID") for i in invoices]
            self.assertTrue(all(i.find("LineItems") is not None for i in invoices))
            if len(invoices) < 100:
                break
            self.assertEqual(len(invoices), 100)
            page += 1
        self.assertEqual(page, 13)
        self.assertEqual(len(seen), 1250)
        self.assertEqual(len(set(seen)), 1250)
        self.assertEqual(self.get("Invoices?page=14").findall("Invoices/Invoice"), [])

    def test_page_size(self):
        cases = [("Invoices?page=1&pageSize=250", 250), ("Invoices?page=2&pageSize=1000", 250),
                 ("Invoices?page=1&pageSize=5000", 1000), ("Contacts?page=1&pageSize=10", 10),
                 ("Quotes?page=1&pageSize=10", 60)]    # Quotes take no pageSize
        for path, count in cases:
            with self.subTest(path=path):
                doc = self.get(path)
                records = [e for c in doc if c.tag != "pagination" for e in c]
                self.assertEqual(len(records), count)
        # The paging figures, in XML as in JSON: 1,250 invoices in the small set.
        for path, figures in (("Invoices?page=2&pageSize=1000", (2, 1000, 2, 1250)),
                              ("Invoices?page=1&pageSize=5000", (1, 1000, 2, 1250)),
                              ("Quotes?page=1&pageSize=10", (1, 100, 1, 60))):
            with self.subTest(path=path):
                p = self.get(path).find("pagination")
                self.assertEqual(tuple(int(p.findtext(k)) for k in
                                       ("page", "pageSize", "pageCount", "itemCount")), figures)
        self.assertIsNone(self.get("Invoices").find("pagination"))

    def test_list_without_page_is_whole_and_summary(self):
        doc = self.get("Invoices")
        invoices = doc.findall("Invoices/Invoice")
        self.assertEqual(len(invoices), 1250)
        self.assertTrue(all(i.find("LineItems") is None for i in invoices))
        receipts = self.get("Receipts?page=1").findall("Receipts/Receipt")
        self.assertTrue(all(r.find("LineItems") is None for r in receipts))
        one = self.get("Receipts/" + receipts[0].findtext("ReceiptID"))
        self.assertIsNotNone(one.find("Receipts/Receipt/LineItems/LineItem"))

    def test_journal_offsets(self):
        numbers = []
        offset = 0
        while True:
            batch = self.get("Journals?offset=%d" % offset).findall("Journals/Journal")
            nums = [int(j.findtext("JournalNumber")) for j in batch]
            self.assertEqual(nums, sorted(nums))
            self.assertTrue(all(n > offset for n in nums))
            numbers += nums
            if len(batch) < 100:
                break
            offset = nums[-1]
        self.assertGreater(len(numbers), 1000)
        self.assertEqual(numbers, list(range(1, len(numbers) + 1)))
        for j in self.get("Journals?offset=500").findall("Journals/Journal"):
            net = sum(float(x.text) for x in j.findall("JournalLines/JournalLine/NetAmount"))
            self.assertAlmostEqual(net, 0.0, places=2)

    def test_single_records_and_404(self):
        inv = [i for i in self.get("Invoices?page=1").findall("Invoices/Invoice")
               if i.findtext("InvoiceNumber")][0]
        iid, number = inv.findtext("InvoiceID"), inv.findtext("InvoiceNumber")
        for key in (iid, iid.upper(), number):
            doc = self.get("Invoices/" + urllib.parse.quote(key))
            self.assertEqual([i.findtext("InvoiceID") for i in doc.findall("Invoices/Invoice")], [iid])
        # A key holding a slash travels percent-encoded as one path segment.
        bill = [i for i in self.get("Invoices").findall("Invoices/Invoice") if "/" in i.findtext("InvoiceNumber")][0]
        doc = self.get("Invoices/" + urllib.parse.quote(bill.findtext("InvoiceNumber"), safe=""))
        self.assertEqual(doc.findtext("Invoices/Invoice/InvoiceID"), bill.findtext("InvoiceID"))
        doc = self.get("Invoices/" + urllib.parse.quote(key))
        # Documents come as PDF when asked for.
        status, h, pdf = self.sb.api("GET", "Invoices/" + iid, headers={"Accept": "application/pdf"})
        self.assertEqual((status, h["content-type"]), (200, "application/pdf"))
        self.assertTrue(pdf.startswith(b"%PDF-") and pdf.rstrip().endswith(b"%%EOF"))
        # The single record carries the whole contact.
        self.assertIsNotNone(doc.find("Invoices/Invoice/Contact/Addresses"))
        for path in ("Invoices/00000000-0000-0000-0000-000000000000", "Contacts/nobody",
                     "NoSuchCollection", "Invoices/%s/NoSuchThing" % iid):
            body = self.get(path, want=404)
            self.assertIn(b"cannot be found", body)

    def test_order(self):
        doc = self.get("Invoices?page=1&order=Total%20DESC")
        totals = [float(t.text) for t in doc.findall("Invoices/Invoice/Total")]
        self.assertEqual(totals, sorted(totals, reverse=True))
        doc = self.get("Contacts?order=Name")
        names = [n.text.lower() for n in doc.findall("Contacts/Contact/Name")]
        self.assertEqual(names, sorted(names))
        doc = self.get("Invoices?page=1&order=Date%20ASC,Total%20DESC&where=" +
                       urllib.parse.quote('Type=="ACCREC"'))
        keys = [(i.findtext("Date"), -float(i.findtext("Total"))) for i in doc.findall("Invoices/Invoice")]
        self.assertEqual(keys, sorted(keys))
        self.assertEqual(self.get("Invoices?order=Nope", want=400).findtext("Type"), "QueryParseException")
        # Fields are checked along the whole path, and must hold a value.
        for bad in ("Contact.Nope", "Contact", "LineItems", "Total%20UP", "Total%20ASC%20DESC"):
            with self.subTest(order=bad):
                self.get("Invoices?order=" + bad, want=400)
        doc = self.get("Invoices?page=1&order=Contact.Name,Total")
        keys = [(i.findtext("Contact/Name").lower(), float(i.findtext("Total")))
                for i in doc.findall("Invoices/Invoice")]
        self.assertEqual(keys, sorted(keys))

    def test_order_compares_typed_values(self):
        # Values are text in the store; each is read as its property's type.
        rec = lambda **f: dict(f)  # noqa: E731
        records = [rec(Reference="9", Total="10.00", Date="2024-02-01T00:00:00",
                       UpdatedDateUTC="2024-01-01T10:00:00.5", SentToContact="true"),
                   rec(Reference="10", Total="9.50", Date="2024-01-15T00:00:00",
                       UpdatedDateUTC="2024-01-01T10:00:00.25", SentToContact="false"),
                   rec(Reference="abc", Total="-2", Date="", UpdatedDateUTC="2024-01-01T09:59:59",
                       SentToContact=None),
                   rec(Reference="ABD", Total="100", Date="2023-12-31T00:00:00",
                       UpdatedDateUTC="2024-01-01T10:00:00", SentToContact="true")]
        cases = [  # order, expected Reference sequence (absent values first ascending)
            ("Total", ["abc", "10", "9", "ABD"]),
            ("Total DESC", ["ABD", "9", "10", "abc"]),
            ("Reference", ["10", "9", "abc", "ABD"]),
            ("Date", ["abc", "ABD", "10", "9"]),
            ("Date DESC", ["9", "10", "ABD", "abc"]),
            ("UpdatedDateUTC", ["abc", "ABD", "10", "9"]),
            ("SentToContact,Reference DESC", ["abc", "10", "ABD", "9"]),
        ]
        for order, want in cases:
            with self.subTest(order=order):
                got = api.apply_order(list(records), order, "Invoice")
                self.assertEqual([r["Reference"] for r in got], want)

    def test_if_modified_since(self):
        all_inv = self.get("Invoices").findall("Invoices/Invoice")
        stamps = sorted(i.findtext("UpdatedDateUTC") for i in all_inv)
        cut = stamps[1000][:19]
        want = sum(1 for s in stamps if s[:19] >= cut)
        for header in (cut, cut + "Z"):
            doc = self.get("Invoices", headers={"If-Modified-Since": header})
            got = doc.findall("Invoices/Invoice")
            self.assertEqual(len(got), want)
            self.assertTrue(all(i.findtext("UpdatedDateUTC")[:19] >= cut for i in got))
        doc = self.get("Invoices", headers={"If-Modified-Since": "Wed, 01 Jan 2031 00:00:00 GMT"})
        self.assertEqual(doc.findall("Invoices/Invoice"), [])

    def test_archived_contacts_need_include_archived(self):
        active = self.get("Contacts").findall("Contacts/Contact")
        every = self.get("Contacts?includeArchived=true").findall("Contacts/Contact")
        self.assertGreater(len(every), len(active))
        self.assertNotIn("ARCHIVED", [c.findtext("ContactStatus") for c in active])

    def test_id_list_parameters(self):
        invs = self.get("Invoices?page=1").findall("Invoices/Invoice")[:3]
        ids = ",".join(i.findtext("InvoiceID") for i in invs)
        doc = self.get("Invoices?IDs=" + ids)
        self.assertEqual(len(doc.findall("Invoices/Invoice")), 3)
        # Collections without the parameter ignore it, as Xero does.
        items = self.get("Items").findall("Items/Item")
        doc = self.get("Items?IDs=" + items[0].findtext("ItemID"))
        self.assertEqual(len(doc.findall("Items/Item")), len(items))
        doc = self.get("Invoices?Statuses=DRAFT,VOIDED")
        self.assertEqual({s.text for s in doc.findall("Invoices/Invoice/Status")}, {"DRAFT", "VOIDED"})

    def test_history(self):
        iid = self.get("Invoices?page=1").findtext("Invoices/Invoice/InvoiceID")
        doc = self.get("Invoices/%s/History" % iid)
        recs = doc.findall("HistoryRecords/HistoryRecord")
        self.assertEqual(recs[0].findtext("Changes"), "Created")
        body = "<HistoryRecords><HistoryRecord><Details>Called &amp; emailed</Details></HistoryRecord></HistoryRecords>"
        status, _, _ = self.sb.api("PUT", "Invoices/%s/History" % iid, body)
        self.assertEqual(status, 200)
        recs = self.get("Invoices/%s/History" % iid).findall("HistoryRecords/HistoryRecord")
        self.assertEqual(recs[-1].findtext("Details"), "Called & emailed")
        self.assertEqual(recs[-1].findtext("Changes"), "Note")

    def test_data_set_content(self):
        doc = self.get("Invoices")
        statuses = {s.text for s in doc.findall("Invoices/Invoice/Status")}
        self.assertEqual(statuses, {"DRAFT", "SUBMITTED", "AUTHORISED", "PAID", "VOIDED", "DELETED"})
        dates = sorted(d.text for d in doc.findall("Invoices/Invoice/Date"))
        self.assertTrue(dates[0].startswith("2024-01") and dates[-1].startswith("2025-12"))
        names = [n.text for n in self.get("Contacts?includeArchived=true").findall("Contacts/Contact/Name")]
        self.assertTrue(any("&" in n for n in names))
        self.assertTrue(any('"' in n for n in names))
        self.assertTrue(any(re.search(r"[^\x00-\x7f]", n) for n in names))
        # Totals are consistent with the lines.
        for inv in self.get("Invoices?page=3").findall("Invoices/Invoice"):
            sub = sum(float(x.text) for x in inv.findall("LineItems/LineItem/LineAmount"))
            tax = sum(float(x.text) for x in inv.findall("LineItems/LineItem/TaxAmount"))
            total = float(inv.findtext("Total"))
            if inv.findtext("LineAmountTypes") == "Inclusive":
                self.assertAlmostEqual(sub, total, places=2)
            else:
                self.assertAlmostEqual(sub + tax, total, places=2)
            self.assertAlmostEqual(float(inv.findtext("SubTotal")) + float(inv.findtext("TotalTax")),
                                   total, places=2)


class JsonReplies(unittest.TestCase):
    def test_accept_json(self):
        import json
        with Sandbox(minute_limit=100000) as sb:
            status, h, body = sb.api("GET", "Invoices?page=3&pageSize=200",
                                     headers={"Accept": "application/json"})
            self.assertEqual(status, 200)
            self.assertTrue(h["content-type"].startswith("application/json"))
            doc = json.loads(body)
            self.assertEqual(doc["pagination"], {"page": 3, "pageSize": 200, "pageCount": 7, "itemCount": 1250})
            inv = doc["Invoices"][0]
            self.assertIsInstance(inv["Total"], float)
            self.assertIsInstance(inv["LineItems"], list)
            self.assertIn(inv["SentToContact"] if "SentToContact" in inv else True, (True, False))
            self.assertRegex(inv["Date"], r"^/Date\(\d+\+0000\)/$")
            self.assertEqual(len(inv["DateString"]), 19)
            status, _, body = sb.api("GET", "Invoices?where=Total%3E%3E1", headers={"Accept": "application/json"})
            self.assertEqual((status, json.loads(body)["Type"]), (400, "QueryParseException"))


class Determinism(unittest.TestCase):
    def test_same_seed_same_data(self):
        bodies = []
        for seed in (5, 5, 6):
            with Sandbox(seed=seed) as sb:
                _, _, body = sb.api("GET", "Invoices?page=2")
                bodies.append(re.sub(rb"<(Id|DateTimeUTC)>[^<]*<", b"", body))
        self.assertEqual(bodies[0], bodies[1])
        self.assertNotEqual(bodies[0], bodies[2])


if __name__ == "__main__":
    unittest.main()
