"""Write side of the accounting API: PUT and POST bodies in Xero's XML (or
JSON) shapes, DELETE, and the consequences of each write.

write() parses the body into records, matches each to an existing record
(by the id in the path, else by the id element) or treats it as new, merges
the given elements over the stored record, and runs the collection's
preparer, which normalises values, checks them and collects validation
messages. With summarizeErrors (the default) one invalid record fails the
whole request with a 400 ValidationException; with summarizeErrors=false the
valid records are saved and each record carries StatusAttributeString OK or
ERROR. Saving happens in one SQLite transaction together with the side
effects (invoice amounts after payments and allocations, journals for posted
documents, contacts created by name, History entries), and the reply holds
the records as stored.
"""
import copy
import datetime
import json
import re
import uuid
from decimal import Decimal

from . import api
from .docs import (compute_lines, dec, money, qty_text, document_journal_lines, journal_record,
                   ZERO)
from .xmlio import parse_body, fmt_updated, now_utc, response_document

GUID = re.compile(r"^[0-9a-fA-F]{8}-([0-9a-fA-F]{4}-){3}[0-9a-fA-F]{12}$")
XML_NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_.-]*$")
EMAIL = re.compile(r"^[^@\s]+@[^@\s]+\.[^@\s]+$")
ACCOUNT_CLASSES = {
    "BANK": "ASSET", "CURRENT": "ASSET", "CURRLIAB": "LIABILITY", "DEPRECIATN": "EXPENSE",
    "DIRECTCOSTS": "EXPENSE", "EQUITY": "EQUITY", "EXPENSE": "EXPENSE", "FIXED": "ASSET",
    "INVENTORY": "ASSET", "LIABILITY": "LIABILITY", "NONCURRENT": "ASSET",
    "OTHERINCOME": "REVENUE", "OVERHEADS": "EXPENSE", "PREPAYMENT": "ASSET",
    "REVENUE": "REVENUE", "SALES": "REVENUE", "TERMLIAB": "LIABILITY", "PAYGLIABILITY": "LIABILITY",
    "SUPERANNUATIONEXPENSE": "EXPENSE", "SUPERANNUATIONLIABILITY": "LIABILITY", "WAGESEXPENSE": "EXPENSE",
}
LINE_AMOUNT_TYPES = {"exclusive": "Exclusive", "inclusive": "Inclusive", "notax": "NoTax"}
DOC_TYPES = {
    "Invoices": ("ACCREC", "ACCPAY"),
    "CreditNotes": ("ACCRECCREDIT", "ACCPAYCREDIT"),
    "BankTransactions": ("RECEIVE", "SPEND", "RECEIVE-OVERPAYMENT", "SPEND-OVERPAYMENT",
                         "RECEIVE-PREPAYMENT", "SPEND-PREPAYMENT"),
    "RepeatingInvoices": ("ACCREC", "ACCPAY"),
}
DOC_STATUSES = {
    "Invoices": ("DRAFT", "SUBMITTED", "AUTHORISED", "DELETED", "VOIDED"),
    "CreditNotes": ("DRAFT", "SUBMITTED", "AUTHORISED", "DELETED", "VOIDED"),
    "BankTransactions": ("AUTHORISED", "DELETED"),
    "Quotes": ("DRAFT", "SENT", "ACCEPTED", "DECLINED", "INVOICED", "DELETED"),
    "PurchaseOrders": ("DRAFT", "SUBMITTED", "AUTHORISED", "BILLED", "DELETED"),
    "Receipts": ("DRAFT", "SUBMITTED", "AUTHORISED", "DECLINED"),
    "RepeatingInvoices": ("DRAFT", "AUTHORISED", "DELETED"),
}
NUMBER_FIELDS = {"Invoices": "InvoiceNumber", "CreditNotes": "CreditNoteNumber",
                 "Quotes": "QuoteNumber", "PurchaseOrders": "PurchaseOrderNumber"}


class Invalid(Exception):
    pass


class Context:
    """One write request: the store view and the changes to commit."""

    def __init__(self, app, tenant):
        self.app, self.tenant, self.store = app, tenant, app.store
        self.changes = {}        # (collection, id) -> record
        self.history = []        # (collection, id, entry)
        self.now = now_utc()
        self.stamp = fmt_updated(self.now)

    def get(self, coll, rid):
        return self.changes.get((coll, rid)) or self.store.get(self.tenant, coll, rid)

    def records(self, coll):
        merged = dict(self.store.collection(self.tenant, coll))
        for (c, rid), rec in self.changes.items():
            if c == coll:
                merged[rid] = rec
        return merged

    def put(self, coll, rid, rec):
        self.changes[(coll, rid)] = rec

    def account(self, code=None, account_id=None):
        for a in self.records("Accounts").values():
            if (code and a.get("Code") == code) or (account_id and a.get("AccountID", "").lower() == account_id.lower()):
                return a
        return None

    def tax_rates(self):
        return {t["TaxType"]: dec(t.get("EffectiveRate") or t.get("DisplayTaxRate"))
                for t in self.records("TaxRates").values() if t.get("Status", "ACTIVE") == "ACTIVE"}

    def add_journal(self, kind, date, source_id, reference, lines):
        journals = self.records("Journals")
        number = max((int(j.get("JournalNumber", 0)) for j in journals.values()), default=0) + 1
        accounts = {a["Code"]: a for a in self.records("Accounts").values() if a.get("Code")}
        tax_names = {t["TaxType"]: t["Name"] for t in self.records("TaxRates").values()}
        jid = str(uuid.uuid4())
        self.put("Journals", jid, journal_record(jid, number, date, self.stamp, kind, source_id,
                                                 reference, lines, accounts, tax_names,
                                                 lambda: str(uuid.uuid4())))


def text(v):
    return v.strip() if isinstance(v, str) else None


def parse_date(value, field, errors):
    """Xero dates: 2024-05-01 or 2024-05-01T00:00:00 (any time part kept off)."""
    if value is None or value == "":
        return None
    m = re.match(r"^(\d{4})-(\d\d)-(\d\d)(T[\d:.]+Z?)?$", value.strip())
    if m:
        try:
            return datetime.date(int(m.group(1)), int(m.group(2)), int(m.group(3)))
        except ValueError:
            pass
    m = re.match(r"^/Date\((\d+)([+-]\d{4})?\)/$", value.strip())
    if m:
        return datetime.datetime.utcfromtimestamp(int(m.group(1)) / 1000).date()
    errors.append("The string '%s' is not a valid date for %s." % (value, field))
    return None


def fmt_day(d):
    return d.strftime("%Y-%m-%dT00:00:00")


def merge(base, given):
    """Given elements over the stored record: nested elements merge, lists
    and text replace."""
    out = copy.deepcopy(base)
    for k, v in given.items():
        if isinstance(v, dict) and isinstance(out.get(k), dict):
            out[k] = merge(out[k], v)
        else:
            out[k] = copy.deepcopy(v)
    return out


def from_json(value):
    """JSON values to the text form records use."""
    if isinstance(value, dict):    # keys become element names: keep XML names only
        return {k: from_json(v) for k, v in value.items() if XML_NAME.match(k)}
    if isinstance(value, list):
        return [from_json(v) for v in value]
    if isinstance(value, bool):
        return "true" if value else "false"
    if value is None:
        return None
    return str(value)


def parse_records(coll, body):
    raw = body.decode("utf-8-sig", "replace").strip()
    if raw.startswith("{") or raw.startswith("["):
        try:
            data = json.loads(raw)
        except ValueError as e:
            raise Invalid(str(e))
        if isinstance(data, dict) and isinstance(data.get(coll.wrapper), list):
            data = data[coll.wrapper]
        if isinstance(data, dict):
            data = [data]
        return [from_json(r) for r in data if isinstance(r, dict)]
    if not raw:
        raise Invalid("The request body is empty")
    try:
        return parse_body(raw.encode("utf-8"), coll.item, coll.wrapper)
    except ValueError as e:
        raise Invalid(str(e))


def post_data_invalid(message):
    return api.api_exception(14, "PostDataInvalidException", message)


def write(app, tenant, coll, method, key, params, body):
    try:
        given = parse_records(coll, body)
    except Invalid as e:
        return post_data_invalid(str(e))
    if not given:
        return post_data_invalid("No %s were found in the request" % coll.wrapper)
    summarize = (api.param(params, "summarizeErrors") or "true").lower() != "false"
    with app.store.lock:
        ctx = Context(app, tenant)
        results = []          # (record, errors, warnings)
        for item in given:
            if not isinstance(item, dict):
                item = {}
            rid, existing = None, None
            if key is not None:
                rid, existing = api.find_record(app, tenant, coll, key)
                if existing is None:
                    return api.not_found()
            else:
                given_id = text(item.get(coll.id_field))
                if given_id:
                    rid, existing = api.find_record(app, tenant, coll, given_id)
                    if existing is None and GUID.match(given_id) and coll.id_field.endswith("ID"):
                        results.append((item, ["%s %s could not be found" % (coll.item, given_id)], []))
                        continue
            errors = []
            rec = prepare(ctx, coll, item, existing, errors)
            results.append((rec, errors, []))
            if not errors:
                rid = rec.get(coll.id_field) if coll.id_field in rec else rid
                ctx.put(coll.name, rid, rec)
                ctx.history.append((coll.name, rid, "Created" if existing is None else "Updated"))
        failed = [r for r in results if r[1]]
        if failed and summarize:
            elements = []
            for rec, errors, _ in results:
                shown = dict(rec)
                shown = {"ValidationErrors": [{"Message": m} for m in errors], **shown}
                elements.append((coll.item, shown))
            return api.api_exception(10, "ValidationException", "A validation exception occurred",
                                     elements)
        commit(ctx)
    out = []
    for rec, errors, _ in results:
        shown = api.detail(app, tenant, coll, rec) if not errors else dict(rec)
        if not summarize:
            shown = dict(shown)
            shown["@attrs"] = {"status": "ERROR" if errors else "OK"}
            if errors:
                shown["ValidationErrors"] = [{"Message": m} for m in errors]
        out.append(shown)
    return api.xml_reply(200, response_document(coll.wrapper, out, coll.item, api.provider(app)))


def commit(ctx):
    items = [(c, rid, rec) for (c, rid), rec in ctx.changes.items()]
    ctx.store.put_many(ctx.tenant, items)
    for coll, rid, change in ctx.history:
        rec = ctx.get(coll, rid) or {}
        entry = api.history_entry(ctx.app, ctx.tenant, change, describe(coll, rec))
        ctx.store.add_history(ctx.tenant, coll, rid, entry)


def describe(coll_name, rec):
    c = api.COLLECTIONS.get(coll_name.lower())
    return api.describe(c, rec) if c else "%s changed" % coll_name


def delete(app, tenant, coll, key):
    with app.store.lock:
        rid, rec = api.find_record(app, tenant, coll, key)
        if rec is None:
            return api.not_found()
        if coll.name == "Accounts":
            used = any(line.get("AccountID") == rec.get("AccountID")
                       for j in app.store.collection(tenant, "Journals").values()
                       for line in j.get("JournalLines") or [])
            if used or rec.get("SystemAccount"):
                msg = ("Cannot delete a system account." if rec.get("SystemAccount") else
                       "Account has transactions and cannot be deleted. Archive it instead.")
                return api.api_exception(10, "ValidationException", "A validation exception occurred",
                                         [("Account", {"ValidationErrors": [{"Message": msg}], **rec})])
        app.store.delete(tenant, coll.name, rid)
        app.store.add_history(tenant, coll.name, rid,
                              api.history_entry(app, tenant, "Deleted", api.describe(coll, rec)))
        if coll.name in ("Items", "LinkedTransactions"):
            from .server import Reply
            return Reply(204, b"")
        shown = dict(rec, Status="DELETED")
        return api.xml_reply(200, response_document(coll.wrapper, [shown], coll.item, api.provider(app)))


# Preparers: (ctx, coll, given, existing, errors) -> record to store.

BOOLEAN_FIELDS = {
    "IsSupplier", "IsCustomer", "SentToContact", "IsReconciled", "HasAttachments",
    "EnablePaymentsToAccount", "ShowInExpenseClaims", "IsSold", "IsPurchased", "IsTrackedAsInventory",
    "ShowOnCashBasisReports", "IncludeInEmails", "IsCompound", "IsNonRecoverable", "CanApplyToAssets",
    "CanApplyToEquity", "CanApplyToExpenses", "CanApplyToLiabilities", "CanApplyToRevenue",
    "PaysTax", "AddToWatchlist", "IsDiscounted", "ApprovedForSending", "SendCopy", "MarkAsSent",
    "IncludePDF", "IsSubscriber", "FromIsReconciled", "ToIsReconciled",
}


def normalise_booleans(value, errors):
    """xs:boolean accepts true/false/1/0 in any case; Xero answers true/false."""
    if isinstance(value, list):
        for v in value:
            normalise_booleans(v, errors)
    elif isinstance(value, dict):
        for k, v in value.items():
            if k in BOOLEAN_FIELDS and isinstance(v, str) and v.strip():
                b = {"true": "true", "1": "true", "false": "false", "0": "false"}.get(v.strip().lower())
                if b is None:
                    errors.append("The value '%s' is not a valid boolean for %s." % (v, k))
                else:
                    value[k] = b
            else:
                normalise_booleans(v, errors)


def prepare(ctx, coll, given, existing, errors):
    known = ctx.store.known_fields(ctx.tenant, coll.name) | EXTRA_FIELDS.get(coll.name, set()) | {coll.id_field}
    given = {k: v for k, v in given.items() if k in known or not ctx.store.collection(ctx.tenant, coll.name)}
    normalise_booleans(given, errors)
    rec = merge(existing, given) if existing is not None else copy.deepcopy(given)
    rec.pop("ValidationErrors", None)
    rec.pop("Warnings", None)
    fn = PREPARERS.get(coll.name)
    if fn:
        rec = fn(ctx, coll, given, existing, rec, errors)
    if existing is None and coll.id_field.endswith("ID") and not rec.get(coll.id_field):
        rec = {coll.id_field: str(uuid.uuid4()), **rec}
    if coll.modified == "UpdatedDateUTC" or "UpdatedDateUTC" in rec:
        rec["UpdatedDateUTC"] = ctx.stamp
    return rec


EXTRA_FIELDS = {
    "Invoices": {"InvoiceNumber", "Reference", "DueDate", "Url", "ExpectedPaymentDate",
                 "PlannedPaymentDate", "SentToContact", "BrandingThemeID", "CurrencyCode",
                 "CurrencyRate", "LineAmountTypes", "Status", "Type", "Date", "LineItems", "Contact"},
    "Contacts": {"Name", "FirstName", "LastName", "EmailAddress", "ContactNumber", "AccountNumber",
                 "Addresses", "Phones", "ContactPersons", "ContactStatus", "IsSupplier", "IsCustomer",
                 "DefaultCurrency", "TaxNumber", "Website", "BankAccountDetails", "SkypeUserName",
                 "AccountsReceivableTaxType", "AccountsPayableTaxType", "PaymentTerms",
                 "SalesDefaultAccountCode", "PurchasesDefaultAccountCode", "XeroNetworkKey",
                 "BrandingTheme", "BatchPayments", "Discount", "TrackingCategoryName",
                 "TrackingCategoryOption"},
    "Accounts": {"Code", "Name", "Type", "Status", "Description", "TaxType", "BankAccountNumber",
                 "BankAccountType", "CurrencyCode", "EnablePaymentsToAccount", "ShowInExpenseClaims",
                 "AddToWatchlist"},
    "Items": {"Code", "Name", "Description", "PurchaseDescription", "PurchaseDetails", "SalesDetails",
              "IsSold", "IsPurchased", "IsTrackedAsInventory", "InventoryAssetAccountCode"},
    "Payments": {"Invoice", "CreditNote", "Prepayment", "Overpayment", "Account", "Date", "Amount",
                 "Reference", "CurrencyRate", "IsReconciled", "Status", "PaymentType"},
    "TrackingCategories": {"Name", "Status", "Options"},
    "TaxRates": {"Name", "TaxType", "TaxComponents", "Status", "ReportTaxType"},
    "Currencies": {"Code", "Description"},
}


def contact_ref(ctx, given_contact, errors, create=True):
    """Resolve a Contact element to {ContactID, Name}; a new name creates a
    contact, as Xero does."""
    if not isinstance(given_contact, dict) or not (given_contact.get("ContactID") or given_contact.get("Name")
                                                   or given_contact.get("ContactNumber")):
        errors.append("A Contact must be specified for this type of transaction")
        return None
    contacts = ctx.records("Contacts")
    cid = text(given_contact.get("ContactID"))
    if cid:
        c = contacts.get(cid) or next((v for k, v in contacts.items() if k.lower() == cid.lower()), None)
        if c is None:
            errors.append("The contact with ContactID %s could not be found" % cid)
            return None
        return {"ContactID": c["ContactID"], "Name": c["Name"]}
    number = text(given_contact.get("ContactNumber"))
    if number:
        c = next((v for v in contacts.values() if v.get("ContactNumber") == number), None)
        if c:
            return {"ContactID": c["ContactID"], "Name": c["Name"]}
    name = text(given_contact.get("Name")) or ""
    c = next((v for v in contacts.values() if v.get("Name", "").lower() == name.lower()
              and v.get("ContactStatus") != "ARCHIVED"), None)
    if c:
        return {"ContactID": c["ContactID"], "Name": c["Name"]}
    if not create:
        errors.append("The contact %s could not be found" % name)
        return None
    new = {"ContactID": str(uuid.uuid4()), "ContactStatus": "ACTIVE", "Name": name,
           "Addresses": [], "Phones": [], "UpdatedDateUTC": ctx.stamp, "ContactGroups": [],
           "IsSupplier": "false", "IsCustomer": "false", "ContactPersons": [],
           "HasAttachments": "false", "HasValidationErrors": "false"}
    ctx.put("Contacts", new["ContactID"], new)
    ctx.history.append(("Contacts", new["ContactID"], "Created"))
    return {"ContactID": new["ContactID"], "Name": name}


def check_lines(ctx, rec, errors, sales=True, line_key="LineItems", need_account=True):
    lines = rec.get(line_key)
    if lines in (None, ""):
        lines = rec[line_key] = []
    if not isinstance(lines, list):
        errors.append("%s must be a list of %s elements" % (line_key, line_key[:-1]))
        return
    rates = ctx.tax_rates()
    items = {i.get("Code"): i for i in ctx.records("Items").values()}
    for n, li in enumerate(lines, 1):
        if not isinstance(li, dict):
            errors.append("Line %d is empty" % n)
            continue
        code = text(li.get("ItemCode"))
        if code:
            item = items.get(code)
            if item is None:
                errors.append("Item code '%s' is not valid" % code)
            else:
                details = item.get("SalesDetails" if sales else "PurchaseDetails") or {}
                li.setdefault("Description", item.get("Description"))
                if li.get("UnitAmount") in (None, ""):
                    li["UnitAmount"] = details.get("UnitPrice")
                li.setdefault("AccountCode", details.get("AccountCode"))
                li.setdefault("TaxType", details.get("TaxType"))
        if not text(li.get("Description")) and not code:
            errors.append("Description cannot be empty on line %d" % n)
        for f in ("Quantity", "UnitAmount", "DiscountRate", "LineAmount"):
            try:
                dec(li.get(f))
            except ValueError:
                errors.append("The value '%s' of %s on line %d is not a number" % (li.get(f), f, n))
                li[f] = None
        acct = text(li.get("AccountCode"))
        if acct:
            if ctx.account(code=acct) is None:
                errors.append("Account code '%s' is not a valid code for this document." % acct)
        elif need_account and rec.get("Status") in ("AUTHORISED", "SUBMITTED"):
            errors.append("An account code must be specified on line %d" % n)
        ttype = text(li.get("TaxType"))
        if ttype and ttype not in rates:
            errors.append("The TaxType code '%s' does not exist or cannot be used for this type "
                          "of transaction." % ttype)
        elif not ttype and acct and ctx.account(code=acct):
            li["TaxType"] = ctx.account(code=acct).get("TaxType")
        if not li.get("LineItemID") and line_key == "LineItems":
            li["LineItemID"] = str(uuid.uuid4())
        if "Tracking" not in li:
            li["Tracking"] = []
    kind = LINE_AMOUNT_TYPES.get((rec.get("LineAmountTypes") or "Exclusive").lower())
    if kind is None:
        errors.append("LineAmountTypes must be Exclusive, Inclusive or NoTax")
        kind = "Exclusive"
    rec["LineAmountTypes"] = kind
    if not errors:
        compute_lines(rec, rates, line_key, keep_given_amount=True)


def prepare_document(ctx, coll, given, existing, rec, errors):
    name = coll.name
    types = DOC_TYPES.get(name)
    if types:
        if rec.get("Type") not in types:
            errors.append("A valid Type must be specified")
    if existing is not None:
        old = existing.get("Status")
        if name in ("Invoices", "CreditNotes") and old in ("PAID", "VOIDED", "DELETED"):
            # Clients post back the whole record they read; only real changes count.
            changed = {k for k, v in given.items() if v != existing.get(k)}
            contact = given.get("Contact")
            if isinstance(contact, dict) and contact.get("ContactID") == (existing.get("Contact") or {}).get("ContactID"):
                changed.discard("Contact")
            derived = {"UpdatedDateUTC", "SentToContact", "ExpectedPaymentDate", "PlannedPaymentDate",
                       "Reference", "Status", "HasAttachments", "HasErrors", "IsDiscounted", "Url"}
            if changed - derived:
                errors.append("This document cannot be edited as it has a status of %s." % old)
    status = (text(rec.get("Status")) or "DRAFT").upper()
    allowed = DOC_STATUSES.get(name)
    old = existing.get("Status") if existing else None
    if allowed and status not in allowed and not (existing and status == old):
        errors.append("Invalid status '%s' for %s" % (status, coll.item))
    if name in ("Invoices", "CreditNotes") and existing is not None:
        if status == "DELETED" and old not in ("DRAFT", "SUBMITTED", "DELETED"):
            errors.append("Document cannot be deleted as it has a status of %s. Void it instead." % old)
        if status == "VOIDED" and (old not in ("AUTHORISED", "VOIDED") or
                                   dec(existing.get("AmountPaid")) > 0 or dec(existing.get("AmountCredited")) > 0):
            errors.append("Document cannot be voided as it has a status of %s or has payments "
                          "allocated to it." % old)
        if old == "AUTHORISED" and status in ("DRAFT", "SUBMITTED"):
            errors.append("Document has been authorised and cannot be returned to %s." % status)
    rec["Status"] = status
    if "Contact" in given or existing is None:
        ref = contact_ref(ctx, given.get("Contact"), errors)
        if ref:
            if name == "BankTransactions":
                ref["ContactStatus"] = "ACTIVE"
            rec["Contact"] = ref
    if name == "RepeatingInvoices":
        schedule = rec.get("Schedule")
        if not isinstance(schedule, dict) or not text(schedule.get("Unit")) or not text(schedule.get("StartDate")):
            errors.append("A schedule with a Unit and a StartDate must be specified.")
        else:
            if schedule["Unit"].upper() not in ("WEEKLY", "MONTHLY"):
                errors.append("Schedule Unit must be WEEKLY or MONTHLY.")
            for f in ("StartDate", "NextScheduledDate", "EndDate"):
                if text(schedule.get(f)):
                    d = parse_date(schedule[f], f, errors)
                    if d:
                        schedule[f] = fmt_day(d)
            schedule.setdefault("Period", "1")
            schedule.setdefault("NextScheduledDate", schedule.get("StartDate"))
    else:
        date = parse_date(text(rec.get("Date")), "Date", errors)
        if date is None and existing is None:
            date = ctx.now.date()
        if date:
            rec["Date"] = fmt_day(date)
    if name == "Receipts":
        user = rec.get("User") if isinstance(rec.get("User"), dict) else {}
        if not ctx.get("Users", text(user.get("UserID")) or ""):
            errors.append("A valid User must be specified for a receipt.")
    for f in ("DueDate", "ExpectedPaymentDate", "PlannedPaymentDate", "DeliveryDate", "ExpiryDate"):
        if text(rec.get(f)):
            d = parse_date(text(rec.get(f)), f, errors)
            if d:
                rec[f] = fmt_day(d)
    if name == "Invoices" and status == "AUTHORISED" and not text(rec.get("DueDate")):
        errors.append("Due Date is required for an authorised invoice")
    currency = (text(rec.get("CurrencyCode")) or "NZD").upper()
    if currency not in ctx.records("Currencies"):
        errors.append("Organisation is not subscribed to currency %s" % currency)
    rec["CurrencyCode"] = currency
    if name in ("Invoices", "CreditNotes", "Quotes", "PurchaseOrders"):
        rate = text(rec.get("CurrencyRate"))
        try:
            rec["CurrencyRate"] = "%.6f" % (dec(rate, Decimal(1)) if currency != "NZD" else 1)
        except ValueError:
            errors.append("CurrencyRate '%s' is not a number" % rate)
    if name == "BankTransactions":
        bank = rec.get("BankAccount")
        acct = None
        if isinstance(bank, dict):
            acct = ctx.account(code=text(bank.get("Code")), account_id=text(bank.get("AccountID")))
        if acct is None or acct.get("Type") != "BANK":
            errors.append("A valid bank account must be specified")
        else:
            rec["BankAccount"] = {"AccountID": acct["AccountID"], "Code": acct["Code"], "Name": acct["Name"]}
    sales = rec.get("Type") in ("ACCREC", "ACCRECCREDIT", "RECEIVE") or name == "Quotes"
    check_lines(ctx, rec, errors, sales)
    number_field = NUMBER_FIELDS.get(name)
    if number_field and not errors:
        number = text(rec.get(number_field))
        siblings = [r for rid, r in ctx.records(name).items()
                    if r.get(coll.id_field) != rec.get(coll.id_field) and r.get("Type") == rec.get("Type")]
        if number:
            if rec.get("Type") in ("ACCREC", "ACCRECCREDIT", None) and any(
                    r.get(number_field) == number and r.get("Status") != "DELETED" for r in siblings):
                errors.append("%s must be unique." % {"InvoiceNumber": "Invoice #"}.get(number_field, number_field))
        elif rec.get("Type") in ("ACCREC", "ACCRECCREDIT", None) or name in ("Quotes", "PurchaseOrders"):
            prefix = {"Invoices": "INV-", "CreditNotes": "CN-", "Quotes": "QU-", "PurchaseOrders": "PO-"}[name]
            width = 5 if name == "Invoices" else 4
            nums = [int(m.group(1)) for r in ctx.records(name).values()
                    for m in [re.match(re.escape(prefix) + r"(\d+)$", r.get(number_field) or "")] if m]
            rec[number_field] = "%s%0*d" % (prefix, width, max(nums, default=0) + 1)
    if errors:
        return rec
    total = dec(rec.get("Total"))
    if total < 0:
        errors.append("The document total cannot be negative.")
    if name == "Invoices":
        for f in ("Payments", "CreditNotes", "Prepayments", "Overpayments"):
            rec.setdefault(f, [])
        paid, credited = dec(rec.get("AmountPaid")), dec(rec.get("AmountCredited"))
        rec["AmountPaid"], rec["AmountCredited"] = money(paid), money(credited)
        if existing is not None and status in ("AUTHORISED", "PAID") and total < paid + credited:
            errors.append("The invoice total cannot be less than the amounts already paid or credited.")
        rec["AmountDue"] = money(total - paid - credited) if status not in ("VOIDED", "DELETED") else "0.00"
        rec.setdefault("IsDiscounted", "false")
        rec.setdefault("HasAttachments", "false")
        rec.setdefault("HasErrors", "false")
    if name == "CreditNotes":
        allocated = sum(dec(a.get("Amount")) for a in rec.get("Allocations") or [] if isinstance(a, dict))
        rec["RemainingCredit"] = money(total - allocated) if status == "AUTHORISED" else "0.00"
        rec.setdefault("Allocations", [])
    posted_kinds = {"Invoices": ("AUTHORISED",), "CreditNotes": ("AUTHORISED",),
                    "BankTransactions": ("AUTHORISED",)}
    if status in posted_kinds.get(name, ()) and (existing is None or existing.get("Status") != status):
        kind = rec.get("Type")
        ctx.add_journal(kind, parse_date(rec["Date"], "Date", []), rec.get(coll.id_field) or "",
                        rec.get("Reference"), document_journal_lines(rec, kind))
        if name == "BankTransactions" and kind.endswith(("-PREPAYMENT", "-OVERPAYMENT")) and existing is None:
            credit_from_bank_transaction(ctx, rec, kind)
    return rec


def credit_from_bank_transaction(ctx, bt, kind):
    """A prepayment or overpayment bank transaction creates the credit
    document that is later allocated to invoices, as in Xero."""
    coll_name = "Prepayments" if kind.endswith("PREPAYMENT") else "Overpayments"
    key = coll_name[:-1]
    pid = bt.get("BankTransactionID") or str(uuid.uuid4())
    bt["BankTransactionID"] = pid
    bt[key + "ID"] = pid
    rec = {"Contact": dict(bt.get("Contact") or {}), "Date": bt.get("Date"), "Status": "AUTHORISED",
           "LineAmountTypes": bt.get("LineAmountTypes"), "LineItems": copy.deepcopy(bt.get("LineItems") or []),
           "SubTotal": bt.get("SubTotal"), "TotalTax": bt.get("TotalTax"), "Total": bt.get("Total"),
           "UpdatedDateUTC": ctx.stamp, "CurrencyCode": bt.get("CurrencyCode", "NZD"),
           key + "ID": pid, "CurrencyRate": "1.000000", "Type": kind,
           "RemainingCredit": bt.get("Total"), "Allocations": [], "Payments": [], "HasAttachments": "false"}
    if bt.get("Reference"):
        rec["Reference"] = bt["Reference"]
    ctx.put(coll_name, pid, rec)
    ctx.history.append((coll_name, pid, "Created"))


def prepare_document_with_id(ctx, coll, given, existing, rec, errors):
    if existing is None and not rec.get(coll.id_field):
        rec = {coll.id_field: str(uuid.uuid4()), **rec}
    rec = prepare_document(ctx, coll, given, existing, rec, errors)
    # Journals made above need the id; it exists now.
    for (c, rid), j in ctx.changes.items():
        if c == "Journals" and j.get("SourceID") == "":
            j["SourceID"] = rec[coll.id_field]
    return rec


def prepare_contact(ctx, coll, given, existing, rec, errors):
    name = text(rec.get("Name"))
    if not name:
        errors.append("The contact name must be specified.")
    elif len(name) > 255:
        errors.append("The contact name must not be longer than 255 characters.")
    else:
        rec["Name"] = name
        for c in ctx.records("Contacts").values():
            if (c.get("ContactID") != rec.get("ContactID") and c.get("Name", "").lower() == name.lower()
                    and c.get("ContactStatus") != "ARCHIVED"):
                errors.append("The contact name %s is already assigned to another contact. The contact "
                              "name must be unique across all active contacts." % name)
                break
    email = text(rec.get("EmailAddress"))
    if email and not EMAIL.match(email):
        errors.append("Email address must be valid.")
    status = (text(rec.get("ContactStatus")) or "ACTIVE").upper()
    if status not in ("ACTIVE", "ARCHIVED", "GDPRREQUEST"):
        errors.append("Contact status must be ACTIVE or ARCHIVED")
    rec["ContactStatus"] = status
    for f in ("Addresses", "Phones", "ContactPersons", "ContactGroups"):
        if not isinstance(rec.get(f), list):
            rec[f] = [] if rec.get(f) in (None, "") else [rec[f]] if isinstance(rec.get(f), dict) else []
    for f in ("IsSupplier", "IsCustomer", "HasAttachments", "HasValidationErrors"):
        rec.setdefault(f, "false")
    if existing is None:
        rec = {"ContactID": str(uuid.uuid4()), **rec}
    return rec


def prepare_account(ctx, coll, given, existing, rec, errors):
    code, name = text(rec.get("Code")), text(rec.get("Name"))
    typ = (text(rec.get("Type")) or "").upper()
    if not code:
        errors.append("Please enter a Code.")
    if not name:
        errors.append("Please enter a Name.")
    if typ not in ACCOUNT_CLASSES:
        errors.append("Please select a valid account Type.")
    for a in ctx.records("Accounts").values():
        if a.get("AccountID") == rec.get("AccountID"):
            continue
        if code and a.get("Code", "").lower() == code.lower():
            errors.append("Please enter a unique Code.")
        if name and a.get("Name", "").lower() == name.lower():
            errors.append("Please enter a unique Name.")
    if typ == "BANK" and not text(rec.get("BankAccountNumber")):
        errors.append("Bank account number is required for bank accounts.")
    status = (text(rec.get("Status")) or "ACTIVE").upper()
    if status not in ("ACTIVE", "ARCHIVED"):
        errors.append("Account status must be ACTIVE or ARCHIVED.")
    if existing is not None and existing.get("SystemAccount") and status == "ARCHIVED":
        errors.append("System accounts cannot be archived.")
    rates = ctx.tax_rates()
    if text(rec.get("TaxType")) and rec["TaxType"] not in rates:
        errors.append("The TaxType code '%s' does not exist." % rec["TaxType"])
    rec.update({"Type": typ, "Status": status, "Class": ACCOUNT_CLASSES.get(typ, "")})
    if typ == "BANK":
        rec.setdefault("BankAccountType", "BANK")
        rec.setdefault("CurrencyCode", "NZD")
    for f in ("EnablePaymentsToAccount", "ShowInExpenseClaims", "HasAttachments", "AddToWatchlist"):
        rec.setdefault(f, "false")
    rec.setdefault("TaxType", "NONE")
    if existing is None:
        rec = {"AccountID": str(uuid.uuid4()), **rec}
    return rec


def prepare_item(ctx, coll, given, existing, rec, errors):
    code = text(rec.get("Code"))
    if not code:
        errors.append("Item Code must be specified.")
    elif len(code) > 30:
        errors.append("Item Code must not be longer than 30 characters.")
    elif any(i.get("Code", "").lower() == code.lower() and i.get("ItemID") != rec.get("ItemID")
             for i in ctx.records("Items").values()):
        errors.append("Item code '%s' already exists." % code)
    if text(rec.get("Name")) and len(rec["Name"]) > 50:
        errors.append("Item Name must not be longer than 50 characters.")
    for part in ("PurchaseDetails", "SalesDetails"):
        d = rec.get(part)
        if isinstance(d, dict):
            try:
                if d.get("UnitPrice") not in (None, ""):
                    d["UnitPrice"] = qty_text(dec(d["UnitPrice"]))
            except ValueError:
                errors.append("%s UnitPrice '%s' is not a number." % (part, d.get("UnitPrice")))
            acct = text(d.get("AccountCode"))
            if acct and ctx.account(code=acct) is None:
                errors.append("Account code '%s' is not a valid code." % acct)
    for f in ("IsSold", "IsPurchased"):
        rec.setdefault(f, "true")
    rec.setdefault("IsTrackedAsInventory", "false")
    if existing is None:
        rec = {"ItemID": str(uuid.uuid4()), **rec}
    return rec


def prepare_payment(ctx, coll, given, existing, rec, errors):
    if existing is not None:
        if set(given) - {"Status", "PaymentID"} or text(given.get("Status")) != "DELETED":
            errors.append("Payments can only be deleted, not modified.")
            return rec
        if existing.get("Status") == "DELETED":
            return rec
        rec["Status"] = "DELETED"
        unapply_payment(ctx, existing, errors)
        return rec
    doc_key = next((k for k in ("Invoice", "CreditNote", "Prepayment", "Overpayment")
                    if isinstance(rec.get(k), dict)), None)
    if doc_key is None:
        errors.append("You must specify an Invoice, CreditNote, Prepayment or Overpayment to pay.")
        return rec
    coll_name = doc_key + "s"
    idf, numf = doc_key + "ID", doc_key + "Number"
    ref = rec[doc_key]
    docs = ctx.records(coll_name)
    doc = None
    if text(ref.get(idf)):
        doc = docs.get(ref[idf]) or next((d for k, d in docs.items() if k.lower() == ref[idf].lower()), None)
    elif text(ref.get(numf)):
        doc = next((d for d in docs.values() if d.get(numf) == ref[numf]), None)
    if doc is None:
        errors.append("%s could not be found." % doc_key)
        return rec
    bank = rec.get("Account") if isinstance(rec.get("Account"), dict) else {}
    acct = ctx.account(code=text(bank.get("Code")), account_id=text(bank.get("AccountID")))
    if acct is None:
        errors.append("Account could not be found.")
    elif acct.get("Type") != "BANK" and acct.get("EnablePaymentsToAccount") != "true":
        errors.append("Account type is invalid for making a payment to/from.")
    try:
        amount = dec(rec.get("Amount"))
    except ValueError:
        errors.append("Amount '%s' is not a number." % rec.get("Amount"))
        return rec
    due = dec(doc.get("AmountDue") if doc_key == "Invoice" else doc.get("RemainingCredit"))
    if doc.get("Status") != "AUTHORISED":
        errors.append("Payment can only be made against an authorised document; this one is %s."
                      % doc.get("Status"))
    elif amount <= 0:
        errors.append("Payment amount must be greater than zero.")
    elif amount > due:
        errors.append("Payment amount exceeds the amount outstanding on this document")
    date = parse_date(text(rec.get("Date")), "Date", errors) or ctx.now.date()
    if errors:
        return rec
    pid = str(uuid.uuid4())
    kind = doc.get("Type")
    ptype = {"ACCREC": "ACCRECPAYMENT", "ACCPAY": "ACCPAYPAYMENT", "ACCRECCREDIT": "ARCREDITPAYMENT",
             "ACCPAYCREDIT": "APCREDITPAYMENT"}.get(kind, "ACCRECPAYMENT")
    out = {"PaymentID": pid, "Date": fmt_day(date), "BankAmount": money(amount), "Amount": money(amount),
           "Reference": text(rec.get("Reference")) or "", "CurrencyRate": doc.get("CurrencyRate", "1.000000"),
           "PaymentType": ptype, "Status": "AUTHORISED", "UpdatedDateUTC": ctx.stamp, "HasAccount": "true",
           "IsReconciled": text(rec.get("IsReconciled")) or "false",
           "Account": {"AccountID": acct["AccountID"], "Code": acct["Code"]},
           doc_key: {idf: doc[idf], numf: doc.get(numf, ""), "Type": kind,
                     "CurrencyCode": doc.get("CurrencyCode", "NZD"), "Contact": dict(doc.get("Contact") or {})},
           "HasValidationErrors": "false"}
    doc = copy.deepcopy(doc)
    doc.setdefault("Payments", []).append({"PaymentID": pid, "Date": fmt_day(date), "Amount": money(amount),
                                           "Reference": out["Reference"], "CurrencyRate": out["CurrencyRate"],
                                           "HasAccount": "true", "HasValidationErrors": "false"})
    if doc_key == "Invoice":
        doc["AmountPaid"] = money(dec(doc.get("AmountPaid")) + amount)
        doc["AmountDue"] = money(due - amount)
    else:
        doc["RemainingCredit"] = money(due - amount)
    if due - amount == 0:
        doc["Status"] = "PAID"
        doc["FullyPaidOnDate"] = fmt_day(date)
    doc["UpdatedDateUTC"] = ctx.stamp
    ctx.put(coll_name, doc[idf], doc)
    ctx.history.append((coll_name, doc[idf], "Paid" if doc["Status"] == "PAID" else "Updated"))
    sales = kind in ("ACCREC", "ACCPAYCREDIT")
    base = amount / (dec(doc.get("CurrencyRate"), Decimal(1)) or Decimal(1))
    sign = 1 if sales else -1
    ctx.add_journal(ptype, date, pid, out["Reference"], [
        (acct["Code"], sign * base, ZERO, None, None),
        ("610" if kind in ("ACCREC", "ACCRECCREDIT") else "800", -sign * base, ZERO, None, None)])
    return out


def unapply_payment(ctx, payment, errors):
    for doc_key in ("Invoice", "CreditNote", "Prepayment", "Overpayment"):
        ref = payment.get(doc_key)
        if not isinstance(ref, dict):
            continue
        coll_name, idf = doc_key + "s", doc_key + "ID"
        doc = ctx.get(coll_name, ref.get(idf))
        if doc is None:
            return
        doc = copy.deepcopy(doc)
        amount = dec(payment.get("Amount"))
        doc["Payments"] = [p for p in doc.get("Payments") or [] if p.get("PaymentID") != payment["PaymentID"]]
        if doc_key == "Invoice":
            doc["AmountPaid"] = money(dec(doc.get("AmountPaid")) - amount)
            doc["AmountDue"] = money(dec(doc.get("AmountDue")) + amount)
        else:
            doc["RemainingCredit"] = money(dec(doc.get("RemainingCredit")) + amount)
        if doc.get("Status") == "PAID":
            doc["Status"] = "AUTHORISED"
            doc.pop("FullyPaidOnDate", None)
        doc["UpdatedDateUTC"] = ctx.stamp
        ctx.put(coll_name, doc[idf], doc)
        kind = payment.get("PaymentType", "")
        base = amount / (dec(payment.get("CurrencyRate"), Decimal(1)) or Decimal(1))
        sign = -1 if kind in ("ACCRECPAYMENT", "APCREDITPAYMENT") else 1
        code = (payment.get("Account") or {}).get("Code", "090")
        ctx.add_journal(kind, ctx.now.date(), payment["PaymentID"], "Payment deleted", [
            (code, sign * base, ZERO, None, None),
            ("610" if kind in ("ACCRECPAYMENT", "ARCREDITPAYMENT") else "800", -sign * base, ZERO, None, None)])


def prepare_manual_journal(ctx, coll, given, existing, rec, errors):
    if not text(rec.get("Narration")):
        errors.append("Narration must be specified.")
    lines = rec.get("JournalLines")
    if not isinstance(lines, list) or len(lines) < 2:
        errors.append("At least two journal lines must be specified.")
        lines = []
    total = ZERO
    for n, li in enumerate(lines, 1):
        try:
            amount = dec(li.get("LineAmount"))
        except ValueError:
            errors.append("LineAmount on line %d is not a number." % n)
            continue
        li["LineAmount"] = money(amount)
        total += amount
        if ctx.account(code=text(li.get("AccountCode"))) is None:
            errors.append("Account code '%s' is not a valid code for this document." % li.get("AccountCode"))
        li.setdefault("TaxType", "NONE")
        li.setdefault("TaxAmount", "0.00")
        li.setdefault("Tracking", [])
    if lines and total != 0:
        errors.append("The total debits (%s) must equal total credits (%s)." % (
            money(sum(dec(li.get("LineAmount")) for li in lines if dec(li.get("LineAmount")) > 0)),
            money(-sum(dec(li.get("LineAmount")) for li in lines if dec(li.get("LineAmount")) < 0))))
    status = (text(rec.get("Status")) or "DRAFT").upper()
    if status not in ("DRAFT", "POSTED", "DELETED", "VOIDED"):
        errors.append("Invalid status '%s'." % status)
    rec["Status"] = status
    rec["LineAmountTypes"] = LINE_AMOUNT_TYPES.get((text(rec.get("LineAmountTypes")) or "NoTax").lower(), "NoTax")
    date = parse_date(text(rec.get("Date")), "Date", errors) or ctx.now.date()
    rec["Date"] = fmt_day(date)
    if existing is None:
        rec = {"ManualJournalID": str(uuid.uuid4()), **rec}
    if not errors and status == "POSTED" and (existing is None or existing.get("Status") != "POSTED"):
        ctx.add_journal("MANJOURNAL", date, rec["ManualJournalID"], "", [
            (li.get("AccountCode"), dec(li.get("LineAmount")), ZERO, li.get("TaxType"), li) for li in lines])
    return rec


def prepare_tracking_category(ctx, coll, given, existing, rec, errors):
    name = text(rec.get("Name"))
    if not name:
        errors.append("Tracking category name must be specified.")
    elif any(t.get("Name", "").lower() == name.lower() and t.get("TrackingCategoryID") != rec.get("TrackingCategoryID")
             for t in ctx.records("TrackingCategories").values()):
        errors.append("A tracking category named %s already exists." % name)
    status = (text(rec.get("Status")) or "ACTIVE").upper()
    active = [t for t in ctx.records("TrackingCategories").values()
              if t.get("Status") == "ACTIVE" and t.get("TrackingCategoryID") != rec.get("TrackingCategoryID")]
    if status == "ACTIVE" and len(active) >= 2 and (existing is None or existing.get("Status") != "ACTIVE"):
        errors.append("You can have a maximum of 2 active tracking categories.")
    rec["Status"] = status
    opts = rec.get("Options")
    rec["Options"] = opts if isinstance(opts, list) else []
    for o in rec["Options"]:
        o.setdefault("TrackingOptionID", str(uuid.uuid4()))
        o.setdefault("Status", "ACTIVE")
    if existing is None:
        rec = {"TrackingCategoryID": str(uuid.uuid4()), **rec}
    return rec


def prepare_tax_rate(ctx, coll, given, existing, rec, errors):
    name = text(rec.get("Name"))
    if not name:
        errors.append("Tax rate name must be specified.")
    comps = rec.get("TaxComponents")
    if not isinstance(comps, list) or not comps:
        errors.append("At least one tax component must be specified.")
        comps = []
    rate = ZERO
    for c in comps:
        try:
            r = dec(c.get("Rate"))
        except ValueError:
            errors.append("Tax component rate '%s' is not a number." % c.get("Rate"))
            continue
        c["Rate"] = qty_text(r)
        c.setdefault("IsCompound", "false")
        c.setdefault("IsNonRecoverable", "false")
        rate += r
    if existing is None:
        taken = {t.get("TaxType") for t in ctx.records("TaxRates").values()}
        n = 1
        while "TAX%03d" % n in taken:
            n += 1
        rec["TaxType"] = "TAX%03d" % n
    rec.setdefault("Status", "ACTIVE")
    rec.setdefault("ReportTaxType", "OUTPUT")
    rec["DisplayTaxRate"] = rec["EffectiveRate"] = qty_text(rate)
    for f in ("CanApplyToAssets", "CanApplyToEquity", "CanApplyToExpenses", "CanApplyToLiabilities",
              "CanApplyToRevenue"):
        rec.setdefault(f, "true")
    return rec


def prepare_currency(ctx, coll, given, existing, rec, errors):
    code = (text(rec.get("Code")) or "").upper()
    if not re.fullmatch(r"[A-Z]{3}", code):
        errors.append("Currency code must be a three-letter ISO 4217 code.")
    rec["Code"] = code
    rec.setdefault("Description", code)
    return rec


def prepare_bank_transfer(ctx, coll, given, existing, rec, errors):
    accts = {}
    for side in ("FromBankAccount", "ToBankAccount"):
        ref = rec.get(side) if isinstance(rec.get(side), dict) else {}
        a = ctx.account(code=text(ref.get("Code")), account_id=text(ref.get("AccountID")))
        if a is None or a.get("Type") != "BANK":
            errors.append("%s must be a bank account." % side)
        accts[side] = a
    if accts.get("FromBankAccount") and accts.get("FromBankAccount") is accts.get("ToBankAccount"):
        errors.append("The from and to bank accounts must be different.")
    try:
        amount = dec(rec.get("Amount"))
        if amount <= 0:
            errors.append("Amount must be greater than zero.")
    except ValueError:
        errors.append("Amount '%s' is not a number." % rec.get("Amount"))
        amount = ZERO
    date = parse_date(text(rec.get("Date")), "Date", errors) or ctx.now.date()
    if errors:
        return rec
    tid, f_id, t_id = str(uuid.uuid4()), str(uuid.uuid4()), str(uuid.uuid4())
    fa, ta = accts["FromBankAccount"], accts["ToBankAccount"]
    for bt_id, a, typ in ((f_id, fa, "SPEND-TRANSFER"), (t_id, ta, "RECEIVE-TRANSFER")):
        ctx.put("BankTransactions", bt_id, {
            "Date": fmt_day(date), "Status": "AUTHORISED", "LineAmountTypes": "NoTax", "LineItems": [],
            "SubTotal": money(amount), "TotalTax": "0.00", "Total": money(amount),
            "UpdatedDateUTC": ctx.stamp, "CurrencyCode": fa.get("CurrencyCode", "NZD"),
            "BankTransactionID": bt_id,
            "BankAccount": {"AccountID": a["AccountID"], "Code": a["Code"], "Name": a["Name"]},
            "Type": typ, "IsReconciled": "false", "HasAttachments": "false"})
    ctx.add_journal("TRANSFER", date, tid, text(rec.get("Reference")) or "",
                    [(ta["Code"], amount, ZERO, None, None), (fa["Code"], -amount, ZERO, None, None)])
    return {"BankTransferID": tid, "CreatedDateUTC": ctx.stamp, "Date": fmt_day(date),
            "FromBankAccount": {"AccountID": fa["AccountID"], "Code": fa["Code"], "Name": fa["Name"]},
            "ToBankAccount": {"AccountID": ta["AccountID"], "Code": ta["Code"], "Name": ta["Name"]},
            "Amount": money(amount), "FromBankTransactionID": f_id, "ToBankTransactionID": t_id,
            "FromIsReconciled": "false", "ToIsReconciled": "false",
            "Reference": text(rec.get("Reference")) or "", "HasAttachments": "false",
            "CurrencyRate": "1.000000", "UpdatedDateUTC": ctx.stamp}


def prepare_contact_group(ctx, coll, given, existing, rec, errors):
    if not text(rec.get("Name")):
        errors.append("Contact group name must be specified.")
    rec.setdefault("Status", "ACTIVE")
    if not isinstance(rec.get("Contacts"), list):
        rec["Contacts"] = []
    return rec


def prepare_employee(ctx, coll, given, existing, rec, errors):
    for f in ("FirstName", "LastName"):
        if not text(rec.get(f)):
            errors.append("The %s field is required." % f)
    rec.setdefault("Status", "ACTIVE")
    return rec


def prepare_linked_transaction(ctx, coll, given, existing, rec, errors):
    source = text(rec.get("SourceTransactionID"))
    line = text(rec.get("SourceLineItemID"))
    doc = ctx.get("Invoices", source or "") or ctx.get("BankTransactions", source or "")
    if doc is None:
        errors.append("SourceTransactionID must name a bill or a spend money transaction.")
    elif doc.get("Type") not in ("ACCPAY", "SPEND"):
        errors.append("The source transaction must be a bill or a spend money transaction.")
    elif not any(li.get("LineItemID") == line for li in doc.get("LineItems") or []):
        errors.append("SourceLineItemID must name a line of the source transaction.")
    target = text(rec.get("TargetTransactionID"))
    if target and ctx.get("Invoices", target) is None:
        errors.append("TargetTransactionID must name a sales invoice.")
    if text(rec.get("ContactID")) and ctx.get("Contacts", rec["ContactID"]) is None:
        errors.append("ContactID must name a contact.")
    rec["Status"] = "BILLED" if target else ("ONDRAFT" if rec.get("ContactID") else "DRAFT")
    rec.setdefault("Type", "BILLABLEEXPENSE")
    rec["SourceTransactionTypeCode"] = (doc or {}).get("Type", "")
    return rec


def prepare_expense_claim(ctx, coll, given, existing, rec, errors):
    user = rec.get("User") if isinstance(rec.get("User"), dict) else {}
    if not ctx.get("Users", text(user.get("UserID")) or ""):
        errors.append("A valid User must be specified for an expense claim.")
    receipts = rec.get("Receipts") if isinstance(rec.get("Receipts"), list) else []
    total = ZERO
    for r in receipts:
        found = ctx.get("Receipts", text(r.get("ReceiptID")) or "")
        if found is None:
            errors.append("Receipt %s could not be found." % r.get("ReceiptID"))
            continue
        r.update({"ReceiptNumber": found.get("ReceiptNumber"), "Total": found.get("Total"),
                  "Status": found.get("Status")})
        total += dec(found.get("Total"))
    rec["Receipts"] = receipts
    rec.setdefault("Payments", [])
    rec["Total"] = money(total)
    rec.setdefault("Status", "SUBMITTED")
    rec["AmountDue"] = money(total - dec(rec.get("AmountPaid")))
    rec.setdefault("AmountPaid", "0.00")
    return rec


PREPARERS = {
    "Employees": prepare_employee, "ExpenseClaims": prepare_expense_claim, "LinkedTransactions": prepare_linked_transaction,
    "Invoices": prepare_document_with_id, "CreditNotes": prepare_document_with_id,
    "BankTransactions": prepare_document_with_id, "Quotes": prepare_document_with_id,
    "PurchaseOrders": prepare_document_with_id, "Receipts": prepare_document_with_id,
    "RepeatingInvoices": prepare_document_with_id,
    "Contacts": prepare_contact, "Accounts": prepare_account, "Items": prepare_item,
    "Payments": prepare_payment, "ManualJournals": prepare_manual_journal,
    "TrackingCategories": prepare_tracking_category, "TaxRates": prepare_tax_rate,
    "Currencies": prepare_currency, "BankTransfers": prepare_bank_transfer,
    "ContactGroups": prepare_contact_group,
}


# Sub-resources: allocations of credits, contact group members, tracking options.

def subresource(app, tenant, coll, key, name, rest, method, body):
    name = name.lower()
    with app.store.lock:
        rid, parent = api.find_record(app, tenant, coll, key)
        if parent is None:
            return api.not_found()
        ctx = Context(app, tenant)
        if name == "allocations" and coll.name in ("CreditNotes", "Prepayments", "Overpayments"):
            if method not in ("PUT", "POST") or rest:
                return api.text_reply(405, "Method not allowed")
            return allocate(ctx, coll, rid, parent, body)
        if name == "contacts" and coll.name == "ContactGroups":
            return group_contacts(ctx, coll, rid, parent, rest, method, body)
        if name == "options" and coll.name == "TrackingCategories":
            return tracking_options(ctx, coll, rid, parent, rest, method, body)
    return api.not_found()


def validation_reply(item_type, rec, errors):
    return api.api_exception(10, "ValidationException", "A validation exception occurred",
                             [(item_type, {"ValidationErrors": [{"Message": m} for m in errors], **rec})])


def allocate(ctx, coll, rid, doc, body):
    try:
        given = parse_body(body, "Allocation", "Allocations")
    except ValueError as e:
        return post_data_invalid(str(e))
    doc = copy.deepcopy(doc)
    key = coll.item                                   # CreditNote, Prepayment, Overpayment
    out = []
    for alloc in given:
        errors = []
        inv_ref = alloc.get("Invoice") if isinstance(alloc.get("Invoice"), dict) else {}
        inv = ctx.get("Invoices", text(inv_ref.get("InvoiceID")) or "")
        if inv is None:
            errors.append("Invoice could not be found.")
            return validation_reply("Allocation", alloc, errors)
        inv = copy.deepcopy(ctx.get("Invoices", inv["InvoiceID"]))
        # Xero's published form names the amount Amount; with the sandbox set to
        # the older AppliedAmount form that name is read as well.
        name = "Amount"
        if "Amount" not in alloc and ctx.app.sandbox.config["allocation_amount"] in alloc:
            name = ctx.app.sandbox.config["allocation_amount"]
        try:
            amount = dec(alloc.get(name))
        except ValueError:
            return validation_reply("Allocation", alloc, ["%s '%s' is not a number." % (name, alloc.get(name))])
        date = parse_date(text(alloc.get("Date")), "Date", errors) or ctx.now.date()
        remaining = dec(doc.get("RemainingCredit"))
        if doc.get("Status") != "AUTHORISED":
            errors.append("Only authorised documents can be allocated; this one is %s." % doc.get("Status"))
        elif inv.get("Status") != "AUTHORISED":
            errors.append("The invoice must be authorised to allocate to it.")
        elif (inv.get("Contact") or {}).get("ContactID") != (doc.get("Contact") or {}).get("ContactID"):
            errors.append("The document and the invoice must be for the same contact.")
        elif amount <= 0:
            errors.append("Allocation amount must be greater than zero.")
        elif amount > remaining:
            errors.append("Allocation amount exceeds the remaining credit.")
        elif amount > dec(inv.get("AmountDue")):
            errors.append("Allocation amount exceeds the amount due on the invoice.")
        if errors:
            return validation_reply("Allocation", alloc, errors)
        entry = {"AllocationID": str(uuid.uuid4()), "Amount": money(amount), "Date": fmt_day(date),
                 "Invoice": {"InvoiceID": inv["InvoiceID"], "InvoiceNumber": inv.get("InvoiceNumber", "")},
                 "IsDeleted": "false"}
        doc.setdefault("Allocations", []).append(entry)
        doc["RemainingCredit"] = money(remaining - amount)
        if remaining - amount == 0:
            doc["Status"] = "PAID"
            if key == "CreditNote":
                doc["FullyPaidOnDate"] = fmt_day(date)
        doc["UpdatedDateUTC"] = ctx.stamp
        inv.setdefault(coll.name, []).append({key + "ID": doc[key + "ID"],
                                              "AppliedAmount": money(amount), "Date": fmt_day(date),
                                              "Total": doc.get("Total")})
        if key == "CreditNote":
            inv["AmountCredited"] = money(dec(inv.get("AmountCredited")) + amount)
        inv["AmountDue"] = money(dec(inv.get("AmountDue")) - amount)
        if dec(inv["AmountDue"]) == 0:
            inv["Status"] = "PAID"
            inv["FullyPaidOnDate"] = fmt_day(date)
        inv["UpdatedDateUTC"] = ctx.stamp
        ctx.put("Invoices", inv["InvoiceID"], inv)
        ctx.put(coll.name, doc[key + "ID"], doc)
        ctx.history.append((coll.name, doc[key + "ID"], "Allocated"))
        out.append(dict(entry, **{key: {key + "ID": doc[key + "ID"]}}))
    commit(ctx)
    return api.xml_reply(200, response_document("Allocations", out, "Allocation", api.provider(ctx.app)))


def group_contacts(ctx, coll, rid, group, rest, method, body):
    from .server import Reply
    group = copy.deepcopy(group)
    members = group.get("Contacts") if isinstance(group.get("Contacts"), list) else []
    if method == "DELETE":
        if rest:
            before = len(members)
            members = [m for m in members if m.get("ContactID", "").lower() != rest[0].lower()]
            if len(members) == before:
                return api.not_found()
        else:
            members = []
        group["Contacts"] = members
        ctx.put(coll.name, rid, group)
        commit(ctx)
        return Reply(204, b"")
    if method not in ("PUT", "POST"):
        return api.text_reply(405, "Method not allowed")
    try:
        given = parse_body(body, "Contact", "Contacts")
    except ValueError as e:
        return post_data_invalid(str(e))
    added = []
    for c in given:
        cid = text(c.get("ContactID")) or ""
        contact = ctx.get("Contacts", cid)
        if contact is None:
            return validation_reply("Contact", c, ["Contact %s could not be found." % cid])
        if all(m.get("ContactID") != cid for m in members):
            members.append({"ContactID": cid, "Name": contact.get("Name", "")})
        added.append({"ContactID": cid, "Name": contact.get("Name", "")})
    group["Contacts"] = members
    ctx.put(coll.name, rid, group)
    commit(ctx)
    return api.xml_reply(200, response_document("Contacts", added, "Contact", api.provider(ctx.app)))


def tracking_options(ctx, coll, rid, cat, rest, method, body):
    cat = copy.deepcopy(cat)
    options = cat.get("Options") if isinstance(cat.get("Options"), list) else []
    target = None
    if rest:
        target = next((o for o in options if o.get("TrackingOptionID", "").lower() == rest[0].lower()), None)
        if target is None:
            return api.not_found()
    if method == "DELETE":
        if target is None:
            return api.text_reply(405, "Method not allowed")
        cat["Options"] = [o for o in options if o is not target]
        ctx.put(coll.name, rid, cat)
        commit(ctx)
        shown = dict(target, Status="DELETED")
        return api.xml_reply(200, response_document("Options", [shown], "Option", api.provider(ctx.app)))
    if method not in ("PUT", "POST"):
        return api.text_reply(405, "Method not allowed")
    try:
        given = parse_body(body, "Option", "Options")
    except ValueError as e:
        return post_data_invalid(str(e))
    out = []
    for o in given:
        name = text(o.get("Name"))
        if not name:
            return validation_reply("Option", o, ["Tracking option name must be specified."])
        if any(x.get("Name", "").lower() == name.lower() and x is not target for x in options):
            return validation_reply("Option", o, ["A tracking option named %s already exists." % name])
        if target is not None:
            target["Name"] = name
            if text(o.get("Status")):
                target["Status"] = o["Status"].upper()
            out.append(target)
        else:
            new = {"TrackingOptionID": str(uuid.uuid4()), "Name": name, "Status": "ACTIVE",
                   "HasValidationErrors": "false", "IsDeleted": "false", "IsArchived": "false",
                   "IsActive": "true"}
            options.append(new)
            out.append(new)
    cat["Options"] = options
    ctx.put(coll.name, rid, cat)
    commit(ctx)
    return api.xml_reply(200, response_document("Options", out, "Option", api.provider(ctx.app)))
