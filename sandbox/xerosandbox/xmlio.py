"""Records as nested Python values, and their XML form.

A record is a dict whose values are text (exactly as Xero writes it), None
(omitted), a nested dict (an element with children) or a list of dicts (a
repeated child list such as LineItems/LineItem; the item element's name comes
from LIST_ITEMS). Key order is element order.
"""
import datetime
import json
import re
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

from .element_order import ORDER

# Element name of the items of each repeated list, by list element name.
LIST_ITEMS = {
    "Accounts": "Account", "Addresses": "Address", "Allocations": "Allocation",
    "Attachments": "Attachment", "BankTransactions": "BankTransaction",
    "BankTransfers": "BankTransfer", "BrandingThemes": "BrandingTheme",
    "ContactGroups": "ContactGroup", "ContactPersons": "ContactPerson",
    "Contacts": "Contact", "CreditNotes": "CreditNote", "Currencies": "Currency",
    "Employees": "Employee", "ExpenseClaims": "ExpenseClaim",
    "ExternalLinks": "ExternalLink", "HistoryRecords": "HistoryRecord",
    "Invoices": "Invoice", "Items": "Item", "JournalLines": "JournalLine",
    "Journals": "Journal", "LineItems": "LineItem",
    "LinkedTransactions": "LinkedTransaction", "ManualJournals": "ManualJournal",
    "Options": "Option", "Organisations": "Organisation",
    "Overpayments": "Overpayment", "Payments": "Payment", "Phones": "Phone",
    "Prepayments": "Prepayment", "PurchaseOrders": "PurchaseOrder",
    "Quotes": "Quote", "Receipts": "Receipt", "RepeatingInvoices": "RepeatingInvoice",
    "Reports": "Report", "Rows": "Row", "Cells": "Cell", "Attributes": "Attribute",
    "ReportTitles": "ReportTitle", "ReportFields": "ReportField",
    "TaxComponents": "TaxComponent", "TaxRates": "TaxRate",
    "Tracking": "TrackingCategory", "TrackingCategories": "TrackingCategory",
    "Users": "User", "ValidationErrors": "ValidationError", "Warnings": "Warning",
    "SalesTrackingCategories": "SalesTrackingCategory",
    "PurchasesTrackingCategories": "PurchasesTrackingCategory",
    "Elements": "DataContractBase",
}

XML_NS = ('xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
          'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"')


def now_utc():
    return datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)


def fmt_response_time(dt):
    """DateTimeUTC of a reply: seven fractional digits and a Z."""
    return dt.strftime("%Y-%m-%dT%H:%M:%S.") + "%07d" % (dt.microsecond * 10) + "Z"


def fmt_updated(dt):
    """UpdatedDateUTC as .NET writes it: milliseconds, trailing zeros dropped."""
    text = dt.strftime("%Y-%m-%dT%H:%M:%S")
    frac = ("%03d" % (dt.microsecond // 1000)).rstrip("0")
    return text + ("." + frac if frac else "")


def fmt_date(d):
    return d.strftime("%Y-%m-%dT00:00:00")


def xero_order(name, keys):
    """Child element names in the order Xero writes them (element_order.py,
    derived from captured replies). Names Xero's captures do not show stay
    right after the element that preceded them here."""
    order = ORDER.get(name)
    if not order:
        return keys
    rank = {k: i for i, k in enumerate(order)}
    lead, groups = [], []
    for k in keys:
        if k in rank:
            groups.append((rank[k], [k]))
        elif groups:
            groups[-1][1].append(k)
        else:
            lead.append(k)
    groups.sort(key=lambda g: g[0])
    return lead + [k for _, g in groups for k in g]


def _write(out, name, value, indent):
    pad = "  " * indent
    if value is None:
        return
    if isinstance(value, list):
        if not value:
            out.append("%s<%s />\n" % (pad, name))
            return
        item = LIST_ITEMS.get(name, name[:-1] if name.endswith("s") else name + "Item")
        out.append("%s<%s>\n" % (pad, name))
        for v in value:
            _write(out, item, v, indent + 1)
        out.append("%s</%s>\n" % (pad, name))
    elif isinstance(value, dict):
        attrs = value.get("@attrs")
        head = name + "".join(' %s="%s"' % (k, escape(v, {'"': "&quot;"}))
                              for k, v in (attrs or {}).items())
        keys = xero_order(name, [k for k in value if k != "@attrs" and value[k] is not None])
        if not keys:
            out.append("%s<%s />\n" % (pad, head))
            return
        out.append("%s<%s>\n" % (pad, head))
        for k in keys:
            _write(out, k, value[k], indent + 1)
        out.append("%s</%s>\n" % (pad, name))
    else:
        text = str(value)
        if text == "":
            out.append("%s<%s />\n" % (pad, name))
        else:
            out.append("%s<%s>%s</%s>\n" % (pad, name, escape(text), name))


def element_text(name, value, indent=0):
    out = []
    _write(out, name, value, indent)
    return "".join(out)


def response_document(collection_elem, records, item_name=None, provider="Xero Sandbox",
                      extra_head=None):
    """A <Response> document: Id, Status, ProviderName, DateTimeUTC, then the
    collection element holding the records."""
    import uuid
    out = ['<Response %s>\n' % XML_NS,
           "  <Id>%s</Id>\n" % uuid.uuid4(),
           "  <Status>OK</Status>\n",
           "  <ProviderName>%s</ProviderName>\n" % escape(provider),
           "  <DateTimeUTC>%s</DateTimeUTC>\n" % fmt_response_time(now_utc())]
    if extra_head:
        out.append(extra_head)
    item = item_name or LIST_ITEMS.get(collection_elem, collection_elem[:-1])
    if records:
        out.append("  <%s>\n" % collection_elem)
        for r in records:
            _write(out, item, r, 2)
        out.append("  </%s>\n" % collection_elem)
    else:
        out.append("  <%s />\n" % collection_elem)
    out.append("</Response>")
    return "".join(out)


def parse_element(elem):
    """XML element -> record value (text, dict or list of dicts)."""
    children = list(elem)
    if not children:
        if elem.tag in LIST_ITEMS and not (elem.text or "").strip():
            return []
        return elem.text if elem.text is not None else ""
    if elem.tag in LIST_ITEMS and all(c.tag == LIST_ITEMS[elem.tag] for c in children):
        return [parse_element(c) if len(c) else {} for c in children]
    result = {}
    for c in children:
        if c.tag in result:     # a repeated element outside the known lists
            prev = result[c.tag]
            result[c.tag] = (prev if isinstance(prev, list) else [prev]) + [parse_element(c)]
        else:
            result[c.tag] = parse_element(c)
    return result


def parse_body(body, single_name, plural_name):
    """Parse a write body: either <Invoices><Invoice/>...</Invoices> or a bare
    <Invoice/>. Returns a list of record dicts; raises ValueError."""
    try:
        root = ET.fromstring(body)
    except ET.ParseError as e:
        raise ValueError(str(e))
    if root.tag == plural_name:
        items = [c for c in root if c.tag == single_name]
        return [parse_element(c) if len(c) else {} for c in items]
    if root.tag == single_name:
        return [parse_element(root) if len(root) else {}]
    raise ValueError("The root element '%s' is not expected here" % root.tag)


# JSON form of replies, for clients that send Accept: application/json. The
# XML reply is converted: lists by LIST_ITEMS, amounts as numbers, booleans
# as booleans and dates in .NET's /Date(milliseconds+0000)/ form, with
# DateString and DueDateString beside Date and DueDate, as Xero writes them.
NUMERIC = {
    "Total", "SubTotal", "TotalTax", "TotalDiscount", "AmountDue", "AmountPaid", "AmountCredited",
    "UnitAmount", "Quantity", "LineAmount", "TaxAmount", "DiscountRate", "Amount", "BankAmount",
    "CurrencyRate", "RemainingCredit", "NetAmount", "GrossAmount", "Rate", "DisplayTaxRate",
    "EffectiveRate", "UnitPrice", "QuantityOnHand", "TotalCostPool", "JournalNumber",
    "AppliedAmount", "Outstanding", "Overdue", "Discount", "ErrorNumber", "SortOrder",
    "FinancialYearEndDay", "FinancialYearEndMonth", "Period", "DueDate_Day", "Day",
}
DATE_TEXT = re.compile(r"^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(\.\d+)?Z?$")
JSON_DATE_NAMES = ("Date", "DueDate")


def json_date(text):
    m = DATE_TEXT.match(text)
    if not m:
        return None
    dt = datetime.datetime(*(int(m.group(i)) for i in range(1, 7)))
    frac = m.group(7) or ""
    ms = int((frac[1:] + "000")[:3]) if frac else 0
    epoch = int((dt - datetime.datetime(1970, 1, 1)).total_seconds()) * 1000 + ms
    return "/Date(%d+0000)/" % epoch


def _json_value(elem):
    children = list(elem)
    tag = elem.tag
    if not children:
        text = elem.text or ""
        if tag in LIST_ITEMS and not text.strip():
            return []
        if tag in NUMERIC:
            try:
                num = float(text)
                return int(num) if tag in ("JournalNumber", "ErrorNumber", "SortOrder") else num
            except ValueError:
                return text
        if text in ("true", "false"):
            return text == "true"
        d = json_date(text)
        return d if d is not None else text
    if tag in LIST_ITEMS and all(c.tag == LIST_ITEMS[tag] for c in children):
        return [_json_value(c) if len(c) else {} for c in children]
    out = {}
    for k, v in elem.attrib.items():
        if k == "status":
            out["StatusAttributeString"] = v
    for c in children:
        value = _json_value(c)
        if c.tag in out:
            prev = out[c.tag]
            out[c.tag] = (prev if isinstance(prev, list) else [prev]) + [value]
        else:
            out[c.tag] = value
            if c.tag in JSON_DATE_NAMES and c.text and DATE_TEXT.match(c.text):
                out[c.tag + "String"] = c.text[:19]
    return out


def xml_to_json(body, extra=None):
    root = ET.fromstring(body)
    value = _json_value(root)
    if isinstance(value, dict) and extra:
        value.update(extra)
    return json.dumps(value, ensure_ascii=False, indent=2)
