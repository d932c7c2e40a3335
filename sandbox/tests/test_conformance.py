"""Conformance with replies captured from Xero.

tests/xero_samples/ holds XML replies captured from a live Xero demo
organisation (an open-source Ruby client's test fixtures; MIT, see its
LICENSE.txt). For every collection with a list or record reply there (and the
trial balance report), the same collection (or records of it) is fetched
from a running sandbox and the two are compared by shape, not values. Not
compared: contacts.xml (an empty file) and payment_service.xml
(PaymentServices, which the sandbox does not serve). The comparison:

- names: every element the captured replies have at a place (a path such as
  Response/Invoices/Invoice/LineItems/LineItem) the sandbox has there too;
  every element the sandbox writes at a place is either in the captured
  replies there or a property of that element's type in Xero's published
  description (xerosandbox/property_types.py), since a sample shows only the
  optional elements its organisation happened to use;
- order: two elements that both have at a place come in the same order;
- nesting: follows from comparing by place.

Known deviations are listed in ALLOWED with the reason each is kept. A
deviation not listed fails the test, and so does a listed one that no longer
occurs (the list must stay current).

    /usr/bin/python3 sandbox/tests/test_conformance.py --list   # prints the deviations
"""
import collections
import glob
import os
import sys
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from fixture import Sandbox  # noqa: E402
from xerosandbox.property_types import SCHEMAS  # noqa: E402

SAMPLES = os.path.join(HERE, "xero_samples")

# Collection -> (list samples, record samples, the record's id element).
GROUPS = {
    "Accounts": (["accounts.xml"], [], "AccountID"),
    "BrandingThemes": (["branding_themes.xml"], [], "BrandingThemeID"),
    "Contacts": ([], ["contact.xml", "contact_with_details.xml", "records/contact-*.xml"], "ContactID"),
    "CreditNotes": (["credit_notes.xml"], ["credit_note.xml", "records/credit_note-*.xml"], "CreditNoteID"),
    "Currencies": (["currencies.xml"], [], "Code"),
    "Employees": (["employees.xml"], [], "EmployeeID"),
    "Invoices": (["invoices.xml"], ["invoice.xml", "records/invoice-*.xml"], "InvoiceID"),
    "Items": (["items.xml"], [], "ItemID"),
    "ManualJournals": (["manual_journals.xml"], ["manual_journal.xml", "records/manual_journal-*.xml"],
                       "ManualJournalID"),
    "Organisation": (["organisations.xml", "organisation.xml"], [], "OrganisationID"),
    "Payments": (["payments.xml"], [], "PaymentID"),
    "Prepayments": (["prepayments.xml"], ["records/prepayment-*.xml"], "PrepaymentID"),
    "RepeatingInvoices": (["repeating_invoices.xml"], ["records/repeating_invoice-*.xml"],
                          "RepeatingInvoiceID"),
    "TaxRates": (["tax_rates.xml"], [], "Name"),
    "TrackingCategories": (["tracking_categories.xml"], [], "TrackingCategoryID"),
    "Users": (["users.xml"], [], "UserID"),
}
ITEM = {"Organisation": "Organisation", "Currencies": "Currency", "TaxRates": "TaxRate",
        "TrackingCategories": "TrackingCategory", "RepeatingInvoices": "RepeatingInvoice",
        "Prepayments": "Prepayment", "Employees": "Employee", "Payments": "Payment"}
WRAPPER = {"Organisation": "Organisations"}
# Reports (not collections, but list-shaped replies too): request -> samples.
REPORTS = {"Reports/TrialBalance": ["reports/trial_balance.xml"]}
# Element name -> its schema in Xero's description, where the two differ.
SCHEMA_OF = {"Report": "ReportWithRow"}
RECORDS_PER_KIND = 4        # sandbox records fetched one by one, per (Type, Status)

# "<collection> <list|record>: <kind> <place>[: detail]" -> why it is kept.
_OLD_SKYPE = ("older API form: the 2010-2011 captures carry SkypeUserName, which Xero's published "
              "description no longer has")
_ONE_FULL_CONTACT = ("the captured list is inconsistent: one of its 77 invoices carries its contact in "
                     "full, the other 76 only ContactID and Name, as the sandbox's lists do")
ALLOWED = {
    "Contacts record: missing Response/Contacts/Contact/SkypeUserName": _OLD_SKYPE,
    "Invoices record: missing Response/Invoices/Invoice/Contact/SkypeUserName": _OLD_SKYPE,
    "Invoices list: missing Response/Invoices/Invoice/Contact/ContactStatus": _ONE_FULL_CONTACT,
    "Invoices list: missing Response/Invoices/Invoice/Contact/Addresses": _ONE_FULL_CONTACT,
    "Invoices list: missing Response/Invoices/Invoice/Contact/Phones": _ONE_FULL_CONTACT,
    "Invoices list: missing Response/Invoices/Invoice/Contact/UpdatedDateUTC": _ONE_FULL_CONTACT,
    "Invoices list: missing Response/Invoices/Invoice/Contact/IsSupplier": _ONE_FULL_CONTACT,
    "Invoices list: missing Response/Invoices/Invoice/Contact/IsCustomer": _ONE_FULL_CONTACT,
    "Items list: extra Response/ProviderName": (
        "older capture: items.xml alone has no ProviderName; every other captured reply has it"),
}


class Shape:
    """For each place (path of element names): the child names seen there,
    and which of them was seen before which."""

    def __init__(self):
        self.children = collections.defaultdict(dict)     # place -> {name: None} (ordered)
        self.before = collections.defaultdict(set)        # place -> {(a, b)}

    def add(self, elem, place):
        names = []
        for c in elem:
            if c.tag not in names:
                names.append(c.tag)
        kids = self.children[place]
        for n in names:
            kids.setdefault(n, None)
        for i, a in enumerate(names):
            for b in names[i + 1:]:
                self.before[place].add((a, b))
        for c in elem:
            self.add(c, place + "/" + c.tag)


def shape_of(docs):
    s = Shape()
    for doc in docs:
        s.add(doc, doc.tag)
    return s


def schema_at(place):
    """The published schema of the element at a place, or None."""
    parts = place.split("/")
    if len(parts) < 3:
        return None
    kind = "@" + SCHEMA_OF.get(parts[2], parts[2])
    for name in parts[3:]:
        if kind.startswith("["):
            kind = "@" + kind[1:] if len(kind) > 1 else None
            continue                                 # the item element of a list
        if kind is None or not kind.startswith("@"):
            return None
        kind = SCHEMAS.get(kind[1:], {}).get(name)
        if kind is None:
            return None
    if kind and kind.startswith("@"):
        return kind[1:]
    return None


def deviations(sample, sandbox):
    """Deviations of the sandbox's shape from the sample's."""
    out = []
    for place, kids in sample.children.items():
        if place not in sandbox.children:
            continue                                 # reported at the parent
        for name in kids:
            if name not in sandbox.children[place]:
                out.append("missing %s/%s" % (place, name))
    for place, kids in sandbox.children.items():
        if place not in sample.children:
            continue
        schema = schema_at(place)
        described = SCHEMAS.get(schema, {}) if schema else {}
        for name in kids:
            if name not in sample.children[place] and name not in described:
                out.append("extra %s/%s" % (place, name))
        for a, b in sorted(sandbox.before[place]):
            if (b, a) in sample.before[place] and (a, b) not in sample.before[place]:
                out.append("order %s: %s before %s" % (place, a, b))
    return out


def load(patterns):
    docs = []
    for pattern in patterns:
        for path in sorted(glob.glob(os.path.join(SAMPLES, pattern))):
            with open(path, "rb") as f:
                data = f.read()
            if data.strip():
                docs.append(ET.fromstring(data))
    return docs


def fetch(sb, path):
    status, _, body = sb.api("GET", path)
    if status != 200:
        raise AssertionError("GET %s: %d %s" % (path, status, body[:300]))
    return ET.fromstring(body)


def places(elem, place, out):
    out.add(place)
    for c in elem:
        places(c, place + "/" + c.tag, out)
    return out


def pick_records(listing, coll, key):
    """Ids of records to fetch one by one: a few of each (Type, Status), and
    every record whose list entry has an element no earlier pick had."""
    item = ITEM.get(coll, coll[:-1])
    seen = collections.Counter()
    covered = set()
    ids = []
    for rec in listing.findall("%s/%s" % (WRAPPER.get(coll, coll), item)):
        kind = (rec.findtext("Type"), rec.findtext("Status"))
        shape = places(rec, item, set())
        if rec.findtext(key) and (seen[kind] < RECORDS_PER_KIND or not shape <= covered):
            seen[kind] += 1
            covered |= shape
            ids.append(rec.findtext(key))
    return ids


def all_deviations(sb):
    found = []
    for coll, (lists, records, key) in sorted(GROUPS.items()):
        listing = fetch(sb, coll)
        if lists:
            for d in deviations(shape_of(load(lists)), shape_of([listing])):
                found.append("%s list: %s" % (coll, d))
        if records:
            docs = [fetch(sb, "%s/%s" % (coll, rid)) for rid in pick_records(listing, coll, key)]
            for d in deviations(shape_of(load(records)), shape_of(docs)):
                found.append("%s record: %s" % (coll, d))
    for path, samples in sorted(REPORTS.items()):
        for d in deviations(shape_of(load(samples)), shape_of([fetch(sb, path)])):
            found.append("%s: %s" % (path, d))
    return found


class Conformance(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sb = Sandbox(minute_limit=100000).start()

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()

    def test_samples_are_there(self):
        for coll, (lists, records, _) in GROUPS.items():
            for pattern in lists + records:
                self.assertTrue(load([pattern]), "no sample %s for %s" % (pattern, coll))
        for path, samples in REPORTS.items():
            self.assertTrue(load(samples), "no sample for %s" % path)

    def test_shapes_match_captured_replies(self):
        found = all_deviations(self.sb)
        unexpected = [d for d in found if d not in ALLOWED]
        stale = [d for d in ALLOWED if d not in found]
        self.assertEqual(unexpected, [], "deviations from the captured replies")
        self.assertEqual(stale, [], "allow-list entries that no longer occur")

    def test_element_order_is_derived_from_the_samples(self):
        import gen_element_order
        with open(os.path.join(os.path.dirname(HERE), "xerosandbox", "element_order.py"),
                  encoding="utf-8") as f:
            self.assertEqual(f.read(), gen_element_order.generate(SAMPLES))

    def test_comparison_sees_names_order_and_nesting(self):
        """The comparison itself, on small documents worked out by hand."""
        sample = ET.fromstring("<Response><Invoices><Invoice><A/><B><X/></B><C/></Invoice>"
                               "</Invoices></Response>")
        cases = [
            ("<Response><Invoices><Invoice><A/><B><X/></B><C/></Invoice></Invoices></Response>", []),
            ("<Response><Invoices><Invoice><A/><B><X/></B></Invoice></Invoices></Response>",
             ["missing Response/Invoices/Invoice/C"]),
            ("<Response><Invoices><Invoice><A/><C/><B><X/></B></Invoice></Invoices></Response>",
             ["order Response/Invoices/Invoice: C before B"]),
            ("<Response><Invoices><Invoice><A/><B/><X/><C/></Invoice></Invoices></Response>",
             ["missing Response/Invoices/Invoice/B/X", "extra Response/Invoices/Invoice/X"]),
            # An element Xero's description has for Invoice is not an extra.
            ("<Response><Invoices><Invoice><A/><B><X/></B><C/><Total/></Invoice></Invoices></Response>", []),
        ]
        for text, want in cases:
            with self.subTest(doc=text):
                got = deviations(shape_of([sample]), shape_of([ET.fromstring(text)]))
                self.assertEqual(sorted(got), sorted(want))


if __name__ == "__main__":
    if "--list" in sys.argv:
        with Sandbox(minute_limit=100000) as sb:
            for d in all_deviations(sb):
                print(d)
    else:
        unittest.main()
