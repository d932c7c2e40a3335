"""Xero's where-filter grammar, from a table of cases."""
import os
import sys
import unittest
import urllib.parse
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from xerosandbox import filter as xf  # noqa: E402
from fixture import Sandbox  # noqa: E402

RECORDS = [
    {"InvoiceID": "0a1b2c3d-0000-4000-8000-000000000001", "InvoiceNumber": "INV-001",
     "Type": "ACCREC", "Status": "PAID", "Total": "150.00", "AmountDue": "0.00",
     "Date": "2024-03-01T00:00:00", "UpdatedDateUTC": "2024-03-02T10:30:00.5",
     "Reference": 'Job "A" & B', "SentToContact": "true",
     "Contact": {"ContactID": "c0000000-0000-4000-8000-00000000000a", "Name": "Caf\u00e9 Z\u00fcrich"}},
    {"InvoiceID": "0a1b2c3d-0000-4000-8000-000000000002", "InvoiceNumber": "INV-002",
     "Type": "ACCPAY", "Status": "AUTHORISED", "Total": "99.50", "AmountDue": "99.50",
     "Date": "2024-06-15T00:00:00", "UpdatedDateUTC": "2024-06-15T08:00:00",
     "Reference": "back\\slash", "SentToContact": "false",
     "Contact": {"ContactID": "c0000000-0000-4000-8000-00000000000b", "Name": "O'Reilly Builders"}},
    {"InvoiceID": "0a1b2c3d-0000-4000-8000-000000000003", "InvoiceNumber": "INV-003",
     "Type": "ACCREC", "Status": "DRAFT", "Total": "1000", "AmountDue": "1000.00",
     "Date": "2025-01-01T00:00:00", "UpdatedDateUTC": "2025-01-01T00:00:00",
     "SentToContact": "false",
     "Contact": {"ContactID": "c0000000-0000-4000-8000-00000000000a", "Name": "Caf\u00e9 Z\u00fcrich"}},
]

# (filter, numbers of the matching invoices)
CASES = [
    ('Status=="PAID"', [1]),
    ('Status == "paid"', [1]),                       # text comparisons ignore case
    ('Status!="PAID"', [2, 3]),
    ('Status<>"PAID"', [2, 3]),
    ('Status="DRAFT"', [3]),
    ("Total>100", [1, 3]),
    ("Total>=150", [1, 3]),
    ("Total<150", [2]),
    ("Total<=99.5", [2]),
    ("Total==1000.00", [3]),
    ("AmountDue>0 AND Type==\"ACCREC\"", [3]),
    ('Type=="ACCPAY" OR Status=="DRAFT"', [2, 3]),
    ('Type=="ACCPAY" || Status=="DRAFT"', [2, 3]),
    ('Type=="ACCREC" && Total>200', [3]),
    ('(Type=="ACCPAY" OR Status=="DRAFT") AND Total<500', [2]),
    ('Type=="ACCREC" AND (Status=="PAID" OR Status=="DRAFT")', [1, 3]),
    ('NOT (Status=="PAID")', [2, 3]),
    ('!(Status=="PAID")', [2, 3]),
    ('Reference=="Job \\"A\\" & B"', [1]),
    ('Reference=="back\\\\slash"', [2]),
    ("Reference==null", [3]),
    ("Reference!=null", [1, 2]),
    ("SentToContact==true", [1]),
    ("SentToContact==false", [2, 3]),
    ("SentToContact", [1]),
    ("Date>=DateTime(2024,06,01)", [2, 3]),
    ("Date >= DateTime( 2024, 06, 15 ) AND Date < DateTime(2025, 01, 01)", [2]),
    ("UpdatedDateUTC>=DateTime(2024,03,02,10,30,00)", [1, 2, 3]),
    ("UpdatedDateUTC>DateTime(2024,03,02,10,30,01)", [2, 3]),
    ("Date==DateTime(2025,1,1)", [3]),
    ('Contact.ContactID==Guid("c0000000-0000-4000-8000-00000000000A")', [1, 3]),
    ('Contact.ContactID==Guid("c0000000-0000-4000-8000-00000000000b")', [2]),
    ('InvoiceID!=Guid("0A1B2C3D-0000-4000-8000-000000000002")', [1, 3]),
    ("Total>=AmountDue", [1, 2, 3]),
    ("Total>AmountDue", [1]),
    ("AmountDue==0", [1]),
    ("Date!=null AND Contact!=null", [1, 2, 3]),
    ("Date.HasValue", [1, 2, 3]),
    ("Date.Value<DateTime(2024,06,15)", [1]),
    ('Reference.ToUpper().Contains("SLASH")', [2]),
    ("SentToContact==true || Total==1000", [1, 3]),
    ("SentToContact!=true", [2, 3]),
    ('Contact.Name=="Caf\u00e9 Z\u00fcrich"', [1, 3]),
    ('Contact.Name.Contains("reilly")', [2]),
    ('Contact.Name.StartsWith("Caf\u00e9")', [1, 3]),
    ('Contact.Name.EndsWith("Builders")', [2]),
    ('InvoiceNumber.StartsWith("INV") AND NOT InvoiceNumber.EndsWith("2")', [1, 3]),
    ('Reference.Contains("&")', [1]),
    ('Contact.Name.ToLower()=="o\'reilly builders"', [2]),
    ("UpdatedDateUTC>=DateTime(2024,06,15,08,00,00) && UpdatedDateUTC<DateTime(2025,01,01)", [2]),
]

# Typed refusals, as Xero answers them: (filter, message).
REFUSED = [
    ('Contact.ContactID=="c0000000-0000-4000-8000-00000000000b"',
     "Operator '==' incompatible with operand types 'Guid' and 'String'"),
    ('InvoiceID=="0a1b2c3d-0000-4000-8000-000000000001"',
     "Operator '==' incompatible with operand types 'Guid' and 'String'"),
    ('Total>"100"', "Operator '>' incompatible with operand types 'Decimal' and 'String'"),
    ('"100"<Total', "Operator '<' incompatible with operand types 'String' and 'Decimal'"),
    ('Date>="2024-06-01"', "Operator '>=' incompatible with operand types 'DateTime' and 'String'"),
    ('SentToContact=="true"', "Operator '==' incompatible with operand types 'Boolean' and 'String'"),
    ("Status==5", "Operator '==' incompatible with operand types 'String' and 'Int32'"),
    ("Reference==1.5", "Operator '==' incompatible with operand types 'String' and 'Double'"),
    ("Total==true", "Operator '==' incompatible with operand types 'Decimal' and 'Boolean'"),
    ("Date==1", "Operator '==' incompatible with operand types 'DateTime' and 'Int32'"),
    ('Total==Guid("0a1b2c3d-0000-4000-8000-000000000001")',
     "Operator '==' incompatible with operand types 'Decimal' and 'Guid'"),
    ("Status==DateTime(2024,1,1)", "Operator '==' incompatible with operand types 'String' and 'DateTime'"),
    ("SentToContact>false", "Operator '>' incompatible with operand types 'Boolean' and 'Boolean'"),
    ("Total==Date", "Operator '==' incompatible with operand types 'Decimal' and 'DateTime'"),
    ('Contact=="x"', "Operator '==' incompatible with operand types 'Contact' and 'String'"),
    ('Contact.Nosuch=="x"', "No property or field 'Nosuch' exists in type 'Contact'"),
    ('Nosuch=="x"', "No property or field 'Nosuch' exists in type 'Invoice'"),
    ('LineItems.Description=="x"', "No property or field 'Description' exists in type 'List`1'"),
    ('Status.Nosuch=="x"', "No property or field 'Nosuch' exists in type 'String'"),
    ('status=="PAID" or STATUS=="DRAFT"', "No property or field 'status' exists in type 'Invoice'"),
    ('Total.Contains("1")', "No applicable method 'Contains' exists in type 'Decimal'"),
    ('Date.StartsWith("2024")', "No applicable method 'StartsWith' exists in type 'DateTime'"),
    ("Reference.Contains(5)", "No applicable method 'Contains' exists in type 'String'"),
    ("Reference.HasValue", "No property or field 'HasValue' exists in type 'String'"),
    ("Reference", "Expression of type 'Boolean' expected"),
    ("Total", "Expression of type 'Boolean' expected"),
    ("!Total", "Expression of type 'Boolean' expected"),
]

BAD = ["Total>>1", 'Status=="PAID', "(Total>1", "Total>1)", "Total>", "Total>1 AND",
       "DateTime(2024,13,1)==Date", 'Guid("nope")==InvoiceID', "Date>DateTime(2024)",
       "Name.Explode()", "Total > 1 @ 2", "(" * 5000 + "Total>1" + ")" * 5000, '"a" > 5']


class FilterGrammar(unittest.TestCase):
    def test_table(self):
        for text, want in CASES:
            with self.subTest(filter=text):
                node = xf.compile_filter(text, "Invoice")
                got = [i + 1 for i, r in enumerate(RECORDS) if xf.matches(node, r)]
                self.assertEqual(got, want)

    def test_bad_filters_raise(self):
        for text in BAD:
            with self.subTest(filter=text):
                with self.assertRaises(xf.FilterError):
                    node = xf.compile_filter(text, "Invoice")
                    for r in RECORDS:
                        xf.matches(node, r)

    def test_type_mismatches_and_unknown_properties_are_refused(self):
        for text, message in REFUSED:
            with self.subTest(filter=text):
                with self.assertRaises(xf.FilterError) as cm:
                    xf.compile_filter(text, "Invoice")
                self.assertEqual(str(cm.exception), message)

    def test_property_types_come_from_xeros_description(self):
        """The table is the generator's output for Xero's published description."""
        here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        # Xero's description sits in shared/ beside the repository.
        beside = os.path.join(os.path.dirname(here), "..", "shared", "xero", "xero_accounting.yaml")
        yaml = os.environ.get("CV_XERO_OPENAPI", os.path.normpath(beside))
        if not os.path.exists(yaml):
            self.skipTest("Xero's xero_accounting.yaml is not at %s (set CV_XERO_OPENAPI)" % yaml)
        sys.path.insert(0, here)
        import gen_property_types
        with open(yaml, encoding="utf-8") as f:
            generated = gen_property_types.generate(f.read())
        with open(os.path.join(here, "xerosandbox", "property_types.py"), encoding="utf-8") as f:
            self.assertEqual(f.read(), generated)
        from xerosandbox.property_types import SCHEMAS
        # Spot checks against the description, read by hand.
        self.assertEqual(SCHEMAS["Invoice"]["Total"], "decimal")
        self.assertEqual(SCHEMAS["Invoice"]["InvoiceID"], "guid")
        self.assertEqual(SCHEMAS["Invoice"]["Date"], "date")
        self.assertEqual(SCHEMAS["Invoice"]["Status"], "text")
        self.assertEqual(SCHEMAS["Invoice"]["LineAmountTypes"], "text")      # an enumeration
        self.assertEqual(SCHEMAS["Invoice"]["Contact"], "@Contact")
        self.assertEqual(SCHEMAS["Contact"]["IsSupplier"], "bool")
        self.assertEqual(SCHEMAS["Journal"]["JournalNumber"], "integer")
        self.assertEqual(SCHEMAS["Journal"]["CreatedDateUTC"], "date")


class FilterOverHttp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sb = Sandbox(minute_limit=100000).start()

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()

    def get(self, where, coll="Invoices"):
        status, _, body = self.sb.api("GET", "%s?where=%s" % (coll, urllib.parse.quote(where)))
        return status, ET.fromstring(body)

    def test_filter_narrows_invoices(self):
        status, doc = self.get('Status=="AUTHORISED" AND Type=="ACCREC" AND AmountDue>0')
        self.assertEqual(status, 200)
        invoices = doc.findall("Invoices/Invoice")
        self.assertGreater(len(invoices), 10)
        for inv in invoices:
            self.assertEqual(inv.findtext("Status"), "AUTHORISED")
            self.assertEqual(inv.findtext("Type"), "ACCREC")
            self.assertGreater(float(inv.findtext("AmountDue")), 0)

    def test_nested_path_and_guid(self):
        _, doc = self.get('Status=="PAID"')
        cid = doc.find("Invoices/Invoice/Contact/ContactID").text
        _, doc = self.get('Contact.ContactID==Guid("%s")' % cid)
        ids = {e.text for e in doc.findall("Invoices/Invoice/Contact/ContactID")}
        self.assertEqual(ids, {cid})

    def all_records(self, coll, item):
        status, _, body = self.sb.api("GET", coll)
        self.assertEqual(status, 200)
        return ET.fromstring(body).findall("%s/%s" % (coll, item))

    def test_documented_filter_forms(self):
        """Xero's documented forms, each checked against a selection made here
        from the unfiltered list."""
        from decimal import Decimal
        invoices = self.all_records("Invoices", "Invoice")
        contacts = self.all_records("Contacts", "Contact")
        cid = next(i.findtext("Contact/ContactID") for i in invoices if i.findtext("Status") == "PAID")

        def t(e, name):
            return e.findtext(name)
        # (collection, id element, filter, selection)
        cases = [
            ("Invoices", "InvoiceID", 'Status=="PAID"', lambda e: t(e, "Status") == "PAID"),
            ("Invoices", "InvoiceID", "Total>100", lambda e: Decimal(t(e, "Total")) > 100),
            ("Invoices", "InvoiceID", "Date>=DateTime(2020,01,01)", lambda e: True),
            ("Invoices", "InvoiceID", "Date>=DateTime(2025,01,01)", lambda e: t(e, "Date") >= "2025-01-01"),
            ("Invoices", "InvoiceID", "Date >= DateTime( 2025, 03, 01 ) AND Date < DateTime( 2025, 04, 01 )",
             lambda e: "2025-03-01" <= t(e, "Date") < "2025-04-01"),
            ("Invoices", "InvoiceID", 'Contact.ContactID==Guid("%s")' % cid.upper(),
             lambda e: t(e, "Contact/ContactID") == cid),
            ("Invoices", "InvoiceID", 'Status!="PAID" && Type=="ACCPAY"',
             lambda e: t(e, "Status") != "PAID" and t(e, "Type") == "ACCPAY"),
            ("Invoices", "InvoiceID", 'Status=="VOIDED" || Status=="DELETED" OR Total<10',
             lambda e: t(e, "Status") in ("VOIDED", "DELETED") or Decimal(t(e, "Total")) < 10),
            ("Invoices", "InvoiceID", "AmountDue!=0 AND SentToContact==false",
             lambda e: Decimal(t(e, "AmountDue")) != 0 and t(e, "SentToContact") == "false"),
            ("Invoices", "InvoiceID", "FullyPaidOnDate==null", lambda e: not t(e, "FullyPaidOnDate")),
            ("Invoices", "InvoiceID", "FullyPaidOnDate!=null", lambda e: bool(t(e, "FullyPaidOnDate"))),
            ("Contacts", "ContactID", "IsSupplier==true", lambda e: t(e, "IsSupplier") == "true"),
            ("Contacts", "ContactID", 'Name.StartsWith("A")', lambda e: t(e, "Name").lower().startswith("a")),
            ("Contacts", "ContactID", 'Name.Contains("ltd")', lambda e: "ltd" in t(e, "Name").lower()),
            ("Contacts", "ContactID", 'Name.EndsWith("Limited")', lambda e: t(e, "Name").lower().endswith("limited")),
            ("Contacts", "ContactID", "EmailAddress!=null", lambda e: bool(t(e, "EmailAddress"))),
            ("Contacts", "ContactID", 'ContactID==Guid("%s")' % cid, lambda e: t(e, "ContactID") == cid),
        ]
        for coll, key, where, select in cases:
            with self.subTest(where=where):
                records = invoices if coll == "Invoices" else contacts
                want = {t(e, key) for e in records if select(e)}
                status, doc = self.get(where, coll)
                self.assertEqual(status, 200)
                got = {e.text for e in doc.findall("%s/%s/%s" % (coll, coll[:-1], key))}
                self.assertEqual(got, want)
                self.assertTrue(want, "vacuous case")

    def test_typed_refusals_over_http(self):
        _, doc = self.get('Status=="PAID"')
        cid = doc.find("Invoices/Invoice/Contact/ContactID").text
        for coll, where, message in [
                ("Contacts", 'ContactID=="%s"' % cid,
                 "Operator '==' incompatible with operand types 'Guid' and 'String'"),
                ("Invoices", 'Contact.ContactID=="%s"' % cid,
                 "Operator '==' incompatible with operand types 'Guid' and 'String'"),
                ("Invoices", 'Total>"100"', "Operator '>' incompatible with operand types 'Decimal' and 'String'"),
                ("Invoices", 'Date>="2025-01-01"',
                 "Operator '>=' incompatible with operand types 'DateTime' and 'String'"),
                ("Contacts", 'IsSupplier=="true"',
                 "Operator '==' incompatible with operand types 'Boolean' and 'String'"),
                ("Invoices", 'Contact.Nosuch=="x"', "No property or field 'Nosuch' exists in type 'Contact'")]:
            with self.subTest(where=where):
                status, doc = self.get(where, coll)
                self.assertEqual(status, 400)
                self.assertEqual([c.tag for c in doc], ["ErrorNumber", "Type", "Message"])
                self.assertEqual((doc.findtext("ErrorNumber"), doc.findtext("Type"), doc.findtext("Message")),
                                 ("16", "QueryParseException", message))
        status, doc = self.get('ContactID==Guid("%s")' % cid, "Contacts")
        self.assertEqual(status, 200)
        self.assertEqual([e.text for e in doc.findall("Contacts/Contact/ContactID")], [cid])

    def test_special_characters_in_names(self):
        for name in ("Caf\u00e9 Z\u00fcrich", 'The "Quoted" Company', "Smith & Jones Ltd",
                     "Back\\slash Brewing"):
            quoted = '"%s"' % name.replace("\\", "\\\\").replace('"', '\\"')
            status, doc = self.get("Name==" + quoted, "Contacts")
            self.assertEqual(status, 200)
            self.assertEqual([e.text for e in doc.findall("Contacts/Contact/Name")], [name])

    def test_bad_filter_is_a_400_api_exception(self):
        for where in ("Total>>1", "NoSuchField==1", 'Status=="PAID'):
            status, doc = self.get(where)
            self.assertEqual(status, 400, where)
            self.assertEqual(doc.tag, "ApiException")
            self.assertEqual(doc.findtext("Type"), "QueryParseException")
            self.assertEqual(doc.findtext("ErrorNumber"), "16")


if __name__ == "__main__":
    unittest.main()
