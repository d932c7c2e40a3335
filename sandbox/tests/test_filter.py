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
    ('Contact.ContactID=="c0000000-0000-4000-8000-00000000000b"', [2]),
    ('Contact.Name=="Caf\u00e9 Z\u00fcrich"', [1, 3]),
    ('Contact.Name.Contains("reilly")', [2]),
    ('Contact.Name.StartsWith("Caf\u00e9")', [1, 3]),
    ('Contact.Name.EndsWith("Builders")', [2]),
    ('InvoiceNumber.StartsWith("INV") AND NOT InvoiceNumber.EndsWith("2")', [1, 3]),
    ('Reference.Contains("&")', [1]),
    ('Contact.Name.ToLower()=="o\'reilly builders"', [2]),
    ('status=="PAID" or STATUS=="DRAFT"', []),       # property names are case-sensitive
]

BAD = ["Total>>1", 'Status=="PAID', "(Total>1", "Total>1)", "Total>", "Total>1 AND",
       "DateTime(2024,13,1)==Date", 'Guid("nope")==InvoiceID', "Date>DateTime(2024)",
       "Name.Explode()", "Total > 1 @ 2", "(" * 5000 + "Total>1" + ")" * 5000, '"a" > 5']


class FilterGrammar(unittest.TestCase):
    def test_table(self):
        for text, want in CASES:
            with self.subTest(filter=text):
                node = xf.compile_filter(text)
                got = [i + 1 for i, r in enumerate(RECORDS) if xf.matches(node, r)]
                self.assertEqual(got, want)

    def test_bad_filters_raise(self):
        for text in BAD:
            with self.subTest(filter=text):
                with self.assertRaises(xf.FilterError):
                    node = xf.compile_filter(text)
                    for r in RECORDS:
                        xf.matches(node, r)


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
