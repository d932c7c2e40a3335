"""Writes: creation and update in Xero's shapes, validation errors,
deletes, consistent amounts and durability in the SQLite file."""
import os
import sqlite3
import sys
import unittest
import urllib.parse
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from fixture import Sandbox  # noqa: E402

INVOICE = """<Invoices><Invoice>
  <Type>ACCREC</Type>
  <Contact><Name>{contact}</Name></Contact>
  <Date>2025-05-01</Date><DueDate>2025-05-31</DueDate>
  <Status>{status}</Status>
  <LineAmountTypes>Exclusive</LineAmountTypes>
  <Reference>Caf&#233; &amp; "friends"</Reference>
  <LineItems>
    <LineItem><Description>Widgets &amp; gadgets</Description><Quantity>3</Quantity>
      <UnitAmount>19.99</UnitAmount><AccountCode>200</AccountCode><TaxType>OUTPUT2</TaxType></LineItem>
    <LineItem><Description>Discounted</Description><Quantity>2</Quantity><UnitAmount>50</UnitAmount>
      <DiscountRate>10</DiscountRate><AccountCode>260</AccountCode><TaxType>OUTPUT2</TaxType></LineItem>
  </LineItems>
</Invoice></Invoices>"""


class Writes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sb = Sandbox(minute_limit=100000).start()

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()

    def call(self, method, path, body=None, want=200):
        status, _, data = self.sb.api(method, path, body)
        self.assertEqual(status, want, data[:2000])
        return ET.fromstring(data) if data.startswith(b"<") else data

    def create_invoice(self, status="AUTHORISED", contact="New Customer \u014c"):
        doc = self.call("PUT", "Invoices", INVOICE.format(status=status, contact=contact))
        return doc.find("Invoices/Invoice")

    def test_create_invoice_computes_totals_and_number(self):
        inv = self.create_invoice()
        self.assertEqual(inv.findtext("SubTotal"), "149.97")      # 59.97 + 90.00
        self.assertEqual(inv.findtext("TotalTax"), "22.50")       # 9.00 + 13.50
        self.assertEqual(inv.findtext("Total"), "172.47")
        self.assertEqual(inv.findtext("AmountDue"), "172.47")
        self.assertEqual(inv.findtext("AmountPaid"), "0.00")
        self.assertRegex(inv.findtext("InvoiceNumber"), r"^INV-\d{5}$")
        self.assertEqual(inv.findtext("Reference"), 'Caf\u00e9 & "friends"')
        self.assertEqual(inv.findtext("Date"), "2025-05-01T00:00:00")
        self.assertEqual(len(inv.findall("LineItems/LineItem/LineItemID")), 2)
        self.assertTrue(inv.findtext("UpdatedDateUTC").startswith("20"))
        # The new contact was created by name and the invoice can be read back.
        cid = inv.findtext("Contact/ContactID")
        self.assertEqual(self.call("GET", "Contacts/" + cid).findtext("Contacts/Contact/Name"),
                         "New Customer \u014c")
        back = self.call("GET", "Invoices/" + inv.findtext("InvoiceID")).find("Invoices/Invoice")
        self.assertEqual(back.findtext("Total"), "172.47")

    def test_payment_updates_invoice_and_can_be_deleted(self):
        inv = self.create_invoice(contact="Payment Test Ltd")
        iid = inv.findtext("InvoiceID")
        body = ("<Payments><Payment><Invoice><InvoiceID>%s</InvoiceID></Invoice><Account><Code>090</Code>"
                "</Account><Date>2025-05-10</Date><Amount>%s</Amount></Payment></Payments>")
        p1 = self.call("PUT", "Payments", body % (iid, "72.47")).find("Payments/Payment")
        inv = self.call("GET", "Invoices/" + iid).find("Invoices/Invoice")
        self.assertEqual((inv.findtext("AmountPaid"), inv.findtext("AmountDue"), inv.findtext("Status")),
                         ("72.47", "100.00", "AUTHORISED"))
        err = self.call("PUT", "Payments", body % (iid, "100.01"), want=400)
        self.assertEqual(err.findtext(".//ValidationError/Message"),
                         "Payment amount exceeds the amount outstanding on this document")
        self.call("PUT", "Payments", body % (iid, "100.00"))
        inv = self.call("GET", "Invoices/" + iid).find("Invoices/Invoice")
        self.assertEqual((inv.findtext("AmountDue"), inv.findtext("Status")), ("0.00", "PAID"))
        self.assertEqual(inv.findtext("FullyPaidOnDate"), "2025-05-10T00:00:00")
        self.assertEqual(len(inv.findall("Payments/Payment")), 2)
        # The contact's balance follows the invoice.
        cid = inv.findtext("Contact/ContactID")
        self.assertIsNone(self.call("GET", "Contacts/" + cid).find("Contacts/Contact/Balances"))
        # Deleting a payment reopens the invoice.
        pid = p1.findtext("PaymentID")
        self.call("POST", "Payments/" + pid, "<Payment><Status>DELETED</Status></Payment>")
        inv = self.call("GET", "Invoices/" + iid).find("Invoices/Invoice")
        self.assertEqual((inv.findtext("AmountDue"), inv.findtext("Status")), ("72.47", "AUTHORISED"))
        self.assertEqual(self.call("GET", "Payments/" + pid).findtext("Payments/Payment/Status"), "DELETED")
        self.assertEqual(self.call("GET", "Contacts/" + cid).findtext(
            "Contacts/Contact/Balances/AccountsReceivable/Outstanding"), "72.47")

    def test_update_by_post_keeps_other_elements(self):
        inv = self.create_invoice(status="DRAFT", contact="Update Test Ltd")
        iid = inv.findtext("InvoiceID")
        before = inv.findtext("UpdatedDateUTC")
        doc = self.call("POST", "Invoices/" + iid,
                        "<Invoice><Reference>Changed &lt;ref&gt;</Reference></Invoice>")
        after = doc.find("Invoices/Invoice")
        self.assertEqual(after.findtext("Reference"), "Changed <ref>")
        self.assertEqual(after.findtext("Total"), "172.47")
        self.assertGreaterEqual(after.findtext("UpdatedDateUTC"), before)
        # The driver's update form: the record element with its id, POSTed to the collection.
        self.call("POST", "Invoices", "<Invoice><InvoiceID>%s</InvoiceID><Status>AUTHORISED</Status></Invoice>" % iid)
        self.assertEqual(self.call("GET", "Invoices/" + iid).findtext("Invoices/Invoice/Status"), "AUTHORISED")
        self.call("POST", "Invoices/00000000-0000-0000-0000-000000000000", "<Invoice/>", want=404)

    def test_read_modify_write_of_a_paid_invoice(self):
        # The driver's update: read the record, change an element, post the whole element back.
        status, _, body = self.sb.api("GET", "Invoices?where=Status%3D%3D%22PAID%22&page=1")
        iid = ET.fromstring(body).findtext("Invoices/Invoice/InvoiceID")
        _, _, body = self.sb.api("GET", "Invoices/" + iid)
        inv = ET.fromstring(body).find("Invoices/Invoice")
        inv.find("Reference").text = "Paid & re-referenced"
        self.call("POST", "Invoices/" + iid, ET.tostring(inv, encoding="unicode"))
        back = self.call("GET", "Invoices/" + iid).find("Invoices/Invoice")
        self.assertEqual(back.findtext("Reference"), "Paid & re-referenced")
        self.assertEqual(back.findtext("Status"), "PAID")
        self.assertEqual(back.findtext("Total"), inv.findtext("Total"))
        inv.find("LineItems/LineItem/UnitAmount").text = "1.00"
        doc = self.call("POST", "Invoices/" + iid, ET.tostring(inv, encoding="unicode"), want=400)
        self.assertIn("cannot be edited", doc.findtext(".//ValidationError/Message"))

    def test_validation_errors(self):
        cases = [
            ("Invoices", "<Invoice><Type>BOGUS</Type><Contact><Name>X</Name></Contact>"
                         "<LineItems><LineItem><Description>a</Description></LineItem></LineItems></Invoice>",
             "A valid Type must be specified"),
            ("Invoices", INVOICE.format(status="AUTHORISED", contact="X").replace(
                "<AccountCode>200</AccountCode>", "<AccountCode>999</AccountCode>"),
             "Account code '999' is not a valid code for this document."),
            ("Invoices", INVOICE.format(status="AUTHORISED", contact="X").replace(
                "<Date>2025-05-01</Date>", "<Date>2025-05-01</Date><CurrencyCode>JPY</CurrencyCode>"),
             "Organisation is not subscribed to currency JPY"),
            ("Invoices", "<Invoice><Type>ACCREC</Type><LineItems><LineItem><Description>a</Description>"
                         "</LineItem></LineItems></Invoice>",
             "A Contact must be specified for this type of transaction"),
            ("Contacts", "<Contact><Name>Smith &amp; Jones Ltd</Name></Contact>",
             "The contact name Smith & Jones Ltd is already assigned to another contact. "
             "The contact name must be unique across all active contacts."),
            ("Contacts", "<Contact><EmailAddress>x</EmailAddress></Contact>", "The contact name must be specified."),
            ("Accounts", "<Account><Code>200</Code><Name>Another</Name><Type>REVENUE</Type></Account>",
             "Please enter a unique Code."),
            ("Accounts", "<Account><Code>201</Code><Name>X</Name><Type>NOPE</Type></Account>",
             "Please select a valid account Type."),
            ("Items", "<Item><Code>ITM-001</Code></Item>", "Item code 'ITM-001' already exists."),
            ("ManualJournals", "<ManualJournal><Narration>n</Narration><JournalLines>"
                               "<JournalLine><LineAmount>10</LineAmount><AccountCode>477</AccountCode></JournalLine>"
                               "<JournalLine><LineAmount>-9</LineAmount><AccountCode>825</AccountCode></JournalLine>"
                               "</JournalLines></ManualJournal>",
             "The total debits (10.00) must equal total credits (9.00)."),
            ("Employees", "<Employee><FirstName>A</FirstName></Employee>", "The LastName field is required."),
            ("Receipts", "<Receipt><Contact><Name>Q</Name></Contact><LineItems><LineItem><Description>x"
                         "</Description><UnitAmount>1</UnitAmount></LineItem></LineItems></Receipt>",
             "A valid User must be specified for a receipt."),
            ("LinkedTransactions", "<LinkedTransaction><SourceTransactionID>x</SourceTransactionID>"
                                   "</LinkedTransaction>",
             "SourceTransactionID must name a bill or a spend money transaction."),
            ("RepeatingInvoices", "<RepeatingInvoice><Type>ACCREC</Type><Contact><Name>Q</Name></Contact>"
                                  "</RepeatingInvoice>",
             "A schedule with a Unit and a StartDate must be specified."),
            ("TrackingCategories", "<TrackingCategory><Name>Third</Name></TrackingCategory>",
             "You can have a maximum of 2 active tracking categories."),
            ("BankTransfers", "<BankTransfer><FromBankAccount><Code>090</Code></FromBankAccount><ToBankAccount>"
                              "<Code>090</Code></ToBankAccount><Amount>10</Amount></BankTransfer>",
             "The from and to bank accounts must be different."),
            ("Payments", "<Payment><Invoice><InvoiceNumber>INV-00001</InvoiceNumber></Invoice><Account><Code>200"
                         "</Code></Account><Amount>1</Amount></Payment>",
             "Account type is invalid for making a payment to/from."),
        ]
        for coll, body, message in cases:
            with self.subTest(coll=coll, message=message):
                doc = self.call("PUT", coll, body, want=400)
                self.assertEqual(doc.tag, "ApiException")
                self.assertEqual(doc.findtext("ErrorNumber"), "10")
                self.assertEqual(doc.findtext("Type"), "ValidationException")
                self.assertIn(message, [m.text for m in doc.findall(".//ValidationError/Message")])

    def test_batch_fails_whole_unless_summarize_errors_false(self):
        good = "<Contact><Name>Batch Good Ltd</Name></Contact>"
        bad = "<Contact><Name></Name></Contact>"
        body = "<Contacts>%s%s</Contacts>" % (good, bad)
        self.call("PUT", "Contacts", body, want=400)
        self.assertEqual(self.call("GET", "Contacts?where=Name%3D%3D%22Batch%20Good%20Ltd%22")
                         .findall("Contacts/Contact"), [])
        doc = self.call("PUT", "Contacts?summarizeErrors=false", body)
        contacts = doc.findall("Contacts/Contact")
        self.assertEqual([c.get("status") for c in contacts], ["OK", "ERROR"])
        self.assertEqual(len(self.call("GET", "Contacts?where=Name%3D%3D%22Batch%20Good%20Ltd%22")
                             .findall("Contacts/Contact")), 1)

    def test_bad_bodies(self):
        for body in ("<Invoice><Type>", "", "not xml at all", "<Wrong/>"):
            doc = self.call("PUT", "Invoices", body, want=400)
            self.assertEqual(doc.findtext("Type"), "PostDataInvalidException")

    def test_status_rules(self):
        inv = self.create_invoice(contact="Status Rules Ltd")
        iid = inv.findtext("InvoiceID")
        doc = self.call("POST", "Invoices/" + iid, "<Invoice><Status>DELETED</Status></Invoice>", want=400)
        self.assertIn("cannot be deleted", doc.findtext(".//ValidationError/Message"))
        self.call("POST", "Invoices/" + iid, "<Invoice><Status>VOIDED</Status></Invoice>")
        inv = self.call("GET", "Invoices/" + iid).find("Invoices/Invoice")
        self.assertEqual((inv.findtext("Status"), inv.findtext("AmountDue")), ("VOIDED", "0.00"))
        draft = self.create_invoice(status="DRAFT", contact="Status Rules Ltd")
        self.call("POST", "Invoices/" + draft.findtext("InvoiceID"), "<Invoice><Status>DELETED</Status></Invoice>")

    def test_authorised_invoice_posts_a_journal(self):
        last = self.call("GET", "Journals?offset=100000")
        before = self.call("GET", "Journals").findall("Journals/Journal")
        self.assertEqual(last.findall("Journals/Journal"), [])
        inv = self.create_invoice(contact="Journal Test Ltd")
        count = int(self.call("GET", "Journals?offset=0").findall("Journals/Journal")[-1].findtext("JournalNumber"))
        offset = count
        newest = None
        while True:
            batch = self.call("GET", "Journals?offset=%d" % offset).findall("Journals/Journal")
            if not batch:
                break
            newest = batch[-1]
            offset = int(newest.findtext("JournalNumber"))
        self.assertIsNotNone(before)
        self.assertEqual(newest.findtext("SourceID"), inv.findtext("InvoiceID"))
        self.assertEqual(newest.findtext("SourceType"), "ACCREC")
        nets = [float(x.text) for x in newest.findall("JournalLines/JournalLine/NetAmount")]
        self.assertAlmostEqual(sum(nets), 0.0, places=2)
        self.assertIn(172.47, nets)

    def test_deletes(self):
        item = self.call("PUT", "Items", "<Item><Code>DEL-1</Code><Name>To delete</Name></Item>")
        iid = item.findtext("Items/Item/ItemID")
        status, _, body = self.sb.api("DELETE", "Items/" + iid)
        self.assertEqual((status, body), (204, b""))
        self.call("GET", "Items/" + iid, want=404)
        self.assertEqual(self.sb.api("DELETE", "Items/" + iid)[0], 404)
        acct = self.call("PUT", "Accounts", "<Account><Code>555</Code><Name>Temp &amp; spare</Name>"
                                            "<Type>EXPENSE</Type></Account>")
        aid = acct.findtext("Accounts/Account/AccountID")
        self.assertEqual(self.call("DELETE", "Accounts/" + aid).findtext("Accounts/Account/Status"), "DELETED")
        used = self.call("GET", "Accounts?where=Code%3D%3D%22200%22").findtext("Accounts/Account/AccountID")
        self.call("DELETE", "Accounts/" + used, want=400)
        inv = self.call("GET", "Invoices?page=1").findtext("Invoices/Invoice/InvoiceID")
        self.assertEqual(self.sb.api("DELETE", "Invoices/" + inv)[0], 405)

    def test_credit_note_allocation(self):
        inv = self.create_invoice(contact="Allocation Test Ltd")
        iid = inv.findtext("InvoiceID")
        cn = self.call("PUT", "CreditNotes", (
            "<CreditNote><Type>ACCRECCREDIT</Type><Contact><Name>Allocation Test Ltd</Name></Contact>"
            "<Date>2025-05-05</Date><Status>AUTHORISED</Status><LineItems><LineItem><Description>Refund"
            "</Description><Quantity>1</Quantity><UnitAmount>50</UnitAmount><AccountCode>200</AccountCode>"
            "<TaxType>OUTPUT2</TaxType></LineItem></LineItems></CreditNote>")).find("CreditNotes/CreditNote")
        self.assertEqual((cn.findtext("Total"), cn.findtext("RemainingCredit")), ("57.50", "57.50"))
        cnid = cn.findtext("CreditNoteID")
        alloc = "<Allocations><Allocation><Invoice><InvoiceID>%s</InvoiceID></Invoice><Amount>%s</Amount>" \
                "<Date>2025-05-06</Date></Allocation></Allocations>"
        err = self.call("PUT", "CreditNotes/%s/Allocations" % cnid, alloc % (iid, "60.00"), want=400)
        self.assertEqual(err.findtext(".//ValidationError/Message"), "Allocation amount exceeds the remaining credit.")
        self.call("PUT", "CreditNotes/%s/Allocations" % cnid, alloc % (iid, "57.50"))
        inv = self.call("GET", "Invoices/" + iid).find("Invoices/Invoice")
        self.assertEqual((inv.findtext("AmountCredited"), inv.findtext("AmountDue")), ("57.50", "114.97"))
        self.assertEqual(inv.findtext("CreditNotes/CreditNote/CreditNoteID"), cnid)
        cn = self.call("GET", "CreditNotes/" + cnid).find("CreditNotes/CreditNote")
        self.assertEqual((cn.findtext("Status"), cn.findtext("RemainingCredit")), ("PAID", "0.00"))
        self.assertEqual(cn.findtext("Allocations/Allocation/Invoice/InvoiceID"), iid)

    def test_allocation_amount_element_name_is_switchable(self):
        """Allocations carry Amount (Xero's published form) unless the sandbox
        is set to the AppliedAmount form of older XML replies."""
        sb = self.sb
        inv = self.create_invoice(contact="Allocation Form Ltd")
        iid = inv.findtext("InvoiceID")
        cn = self.call("PUT", "CreditNotes", (
            "<CreditNote><Type>ACCRECCREDIT</Type><Contact><Name>Allocation Form Ltd</Name></Contact>"
            "<Date>2025-05-05</Date><Status>AUTHORISED</Status><LineItems><LineItem><Description>Refund"
            "</Description><Quantity>1</Quantity><UnitAmount>10</UnitAmount><AccountCode>200</AccountCode>"
            "<TaxType>OUTPUT2</TaxType></LineItem></LineItems></CreditNote>")).find("CreditNotes/CreditNote")
        cnid = cn.findtext("CreditNoteID")
        alloc = "<Allocations><Allocation><Invoice><InvoiceID>%s</InvoiceID></Invoice><{0}>%s</{0}>" \
                "<Date>2025-05-06</Date></Allocation></Allocations>"
        # The published form does not know AppliedAmount on input: no amount given.
        err = self.call("PUT", "CreditNotes/%s/Allocations" % cnid,
                        alloc.format("AppliedAmount") % (iid, "1.00"), want=400)
        self.assertEqual(err.findtext(".//ValidationError/Message"),
                         "Allocation amount must be greater than zero.")
        self.call("PUT", "CreditNotes/%s/Allocations" % cnid, alloc.format("Amount") % (iid, "1.00"))

        def names():
            doc = self.call("GET", "CreditNotes/" + cnid)
            allocs = doc.findall("CreditNotes/CreditNote/Allocations/Allocation")
            self.assertTrue(allocs)
            return [[c.tag for c in a] for a in allocs]
        published = names()
        self.assertIn("Amount", published[0])
        self.assertNotIn("AppliedAmount", published[0])
        sb.config(allocation_amount="AppliedAmount")
        try:
            older = names()
            self.assertEqual(older, [[("AppliedAmount" if t == "Amount" else t) for t in a]
                                     for a in published])
            # The invoice's own CreditNotes list is unchanged (AppliedAmount in both forms).
            inv = self.call("GET", "Invoices/" + iid).find("Invoices/Invoice")
            self.assertEqual(inv.findtext("CreditNotes/CreditNote/AppliedAmount"), "1.00")
            # In that form AppliedAmount is read on input, and the reply uses it too.
            reply = self.call("PUT", "CreditNotes/%s/Allocations" % cnid,
                              alloc.format("AppliedAmount") % (iid, "2.00"))
            self.assertEqual(reply.findtext("Allocations/Allocation/AppliedAmount"), "2.00")
            self.assertIsNone(reply.find("Allocations/Allocation/Amount"))
            # JSON replies follow the same switch.
            status, _, body = sb.api("GET", "CreditNotes/" + cnid, headers={"Accept": "application/json"})
            import json
            allocs = json.loads(body)["CreditNotes"][0]["Allocations"]
            self.assertEqual(sorted(a["AppliedAmount"] for a in allocs), [1.0, 2.0])
            with self.assertRaises(Exception):
                sb.config(allocation_amount="Nonsense")
        finally:
            sb.config(allocation_amount="Amount")
        self.assertEqual(len(names()), 2)
        self.assertEqual(self.call("GET", "CreditNotes/" + cnid).findtext(
            "CreditNotes/CreditNote/RemainingCredit"), "8.50")

    def test_contact_group_members_and_tracking_options(self):
        gid = self.call("PUT", "ContactGroups", "<ContactGroup><Name>VIP &amp; friends</Name></ContactGroup>"
                        ).findtext("ContactGroups/ContactGroup/ContactGroupID")
        cid = self.call("GET", "Contacts?page=1").findtext("Contacts/Contact/ContactID")
        self.call("PUT", "ContactGroups/%s/Contacts" % gid,
                  "<Contacts><Contact><ContactID>%s</ContactID></Contact></Contacts>" % cid)
        group = self.call("GET", "ContactGroups/" + gid)
        self.assertEqual(group.findtext("ContactGroups/ContactGroup/Contacts/Contact/ContactID"), cid)
        self.assertEqual(self.sb.api("DELETE", "ContactGroups/%s/Contacts/%s" % (gid, cid))[0], 204)
        self.assertIsNone(self.call("GET", "ContactGroups/" + gid).find(
            "ContactGroups/ContactGroup/Contacts/Contact"))
        tid = self.call("GET", "TrackingCategories").findtext("TrackingCategories/TrackingCategory/TrackingCategoryID")
        opt = self.call("PUT", "TrackingCategories/%s/Options" % tid, "<Option><Name>East Cape</Name></Option>")
        oid = opt.findtext("Options/Option/TrackingOptionID")
        self.call("PUT", "TrackingCategories/%s/Options" % tid, "<Option><Name>east cape</Name></Option>", want=400)
        names = [o.text for o in self.call("GET", "TrackingCategories/" + tid).findall(
            "TrackingCategories/TrackingCategory/Options/Option/Name")]
        self.assertIn("East Cape", names)
        self.assertEqual(self.call("DELETE", "TrackingCategories/%s/Options/%s" % (tid, oid))
                         .findtext("Options/Option/Status"), "DELETED")

    def test_prepayment_from_bank_transaction_and_attachments(self):
        doc = self.call("PUT", "BankTransactions", (
            "<BankTransaction><Type>RECEIVE-PREPAYMENT</Type><Contact><Name>Smith &amp; Jones Ltd</Name>"
            "</Contact><BankAccount><Code>090</Code></BankAccount><Status>AUTHORISED</Status>"
            "<LineAmountTypes>Inclusive</LineAmountTypes><LineItems><LineItem><Description>Deposit"
            "</Description><Quantity>1</Quantity><UnitAmount>115</UnitAmount><AccountCode>200</AccountCode>"
            "<TaxType>OUTPUT2</TaxType></LineItem></LineItems></BankTransaction>"))
        pid = doc.findtext("BankTransactions/BankTransaction/BankTransactionID")
        pre = self.call("GET", "Prepayments/" + pid).find("Prepayments/Prepayment")
        self.assertEqual((pre.findtext("Total"), pre.findtext("RemainingCredit")), ("115.00", "115.00"))
        iid = self.call("GET", "Invoices?page=1").findtext("Invoices/Invoice/InvoiceID")
        status, _, _ = self.sb.api("PUT", "Invoices/%s/Attachments/n%%C3%%B8te.txt" % iid, b"\x00bytes\xff",
                                   headers={"Content-Type": "application/octet-stream"})
        self.assertEqual(status, 200)
        self.assertEqual(self.call("GET", "Invoices/" + iid).findtext("Invoices/Invoice/HasAttachments"), "true")
        listing = self.call("GET", "Invoices/%s/Attachments" % iid)
        self.assertEqual(listing.findtext("Attachments/Attachment/FileName"), "n\u00f8te.txt")
        status, _, data = self.sb.api("GET", "Invoices/%s/Attachments/n%%C3%%B8te.txt" % iid)
        self.assertEqual((status, data), (200, b"\x00bytes\xff"))

    def test_booleans_as_numbers(self):
        doc = self.call("PUT", "Contacts", "<Contact><Name>Bool Test</Name><IsSupplier>1</IsSupplier>"
                                           "<IsCustomer>False</IsCustomer></Contact>")
        c = doc.find("Contacts/Contact")
        self.assertEqual((c.findtext("IsSupplier"), c.findtext("IsCustomer")), ("true", "false"))
        doc = self.call("PUT", "Contacts", "<Contact><Name>Bool Test 2</Name><IsSupplier>yes</IsSupplier></Contact>",
                        want=400)
        self.assertIn("not a valid boolean", doc.findtext(".//ValidationError/Message"))

    def test_json_body(self):
        body = '{"Contacts": [{"Name": "Json \\u00e9 Ltd", "IsCustomer": true, "EmailAddress": "j@example.com"}]}'
        doc = self.call("PUT", "Contacts", body)
        self.assertEqual(doc.findtext("Contacts/Contact/Name"), "Json \u00e9 Ltd")
        self.assertEqual(doc.findtext("Contacts/Contact/IsCustomer"), "true")

    def test_idempotency_key_replays_the_first_reply(self):
        body = "<Contact><Name>Once Only Ltd</Name></Contact>"
        key = {"Idempotency-Key": "contact-once-only-1"}
        s1, _, r1 = self.sb.api("PUT", "Contacts", body, headers=key)
        s2, _, r2 = self.sb.api("PUT", "Contacts", body, headers=key)
        self.assertEqual((s1, s2), (200, 200))
        id1 = ET.fromstring(r1).findtext("Contacts/Contact/ContactID")
        id2 = ET.fromstring(r2).findtext("Contacts/Contact/ContactID")
        self.assertEqual(id1, id2)
        listed = self.call("GET", "Contacts?where=" + urllib.parse.quote('Name=="Once Only Ltd"'))
        self.assertEqual(len(listed.findall("Contacts/Contact")), 1)
        # Another key is another request (Xero refuses a second contact of
        # the same name, so this one names another).
        s3, _, r3 = self.sb.api("PUT", "Contacts", "<Contact><Name>Twice Ltd</Name></Contact>",
                                headers={"Idempotency-Key": "other"})
        self.assertEqual(s3, 200)
        self.assertNotEqual(ET.fromstring(r3).findtext("Contacts/Contact/ContactID"), id1)

    def test_idempotent_resend_after_a_cut_reply_writes_once(self):
        body = "<Contact><Name>Cut Reply Ltd</Name></Contact>"
        key = {"Idempotency-Key": "cut-reply-1"}
        self.sb.fault("close_mid_body")
        try:
            self.sb.api("PUT", "Contacts", body, headers=key)
        except Exception:
            pass   # the reply was cut off: the client cannot know what happened
        status, _, data = self.sb.api("PUT", "Contacts", body, headers=key)
        self.assertEqual(status, 200)
        listed = self.call("GET", "Contacts?where=" + urllib.parse.quote('Name=="Cut Reply Ltd"'))
        self.assertEqual([c.findtext("ContactID") for c in listed.findall("Contacts/Contact")],
                         [ET.fromstring(data).findtext("Contacts/Contact/ContactID")])

    def test_failed_request_is_run_again_with_its_key(self):
        body = "<Contact><Name>After Outage Ltd</Name></Contact>"
        key = {"Idempotency-Key": "after-outage-1"}
        self.sb.fault("500")
        self.assertEqual(self.sb.api("PUT", "Contacts", body, headers=key)[0], 500)
        self.assertEqual(self.sb.api("PUT", "Contacts", body, headers=key)[0], 200)
        listed = self.call("GET", "Contacts?where=" + urllib.parse.quote('Name=="After Outage Ltd"'))
        self.assertEqual(len(listed.findall("Contacts/Contact")), 1)


class Durability(unittest.TestCase):
    def test_writes_survive_restart_and_are_in_sqlite(self):
        import tempfile
        import shutil
        d = tempfile.mkdtemp()
        try:
            with Sandbox(state_dir=d) as sb:
                _, _, body = sb.api("PUT", "Contacts", "<Contact><Name>Durable \u00c5 Ltd</Name></Contact>")
                cid = ET.fromstring(body).findtext("Contacts/Contact/ContactID")
                with sqlite3.connect(os.path.join(d, "xero.sqlite")) as db:
                    row = db.execute("SELECT doc FROM records WHERE collection='Contacts' AND id=?",
                                     (cid,)).fetchone()
                self.assertIn("Durable", row[0])
            with Sandbox(state_dir=d) as sb:
                status, _, body = sb.api("GET", "Contacts/" + cid)
                self.assertEqual(status, 200)
                self.assertIn("Durable \u00c5 Ltd", body.decode())
        finally:
            shutil.rmtree(d)


if __name__ == "__main__":
    unittest.main()
