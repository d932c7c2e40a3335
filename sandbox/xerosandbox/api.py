"""Accounting API under /api.xro/2.0/: routing and the read side.

handle(app, tenant, method, path, query, headers, body) -> server.Reply.
Paths: Collection, Collection/{id}, Collection/{id}/History,
Collection/{id}/Attachments[/{name}], Reports/{name}. Collection names are
matched without regard to case, as Xero does. Writes go to module writes,
reports to module reports.

Listing: the collection's records in creation order, narrowed by the id
parameters, If-Modified-Since, where, includeArchived, then ordered by
`order`, then cut into pages (`page`, 100 a page, `pageSize` up to 1000 where
Xero accepts it) or, for Journals, into batches of 100 after `offset`.
"""
import datetime
import email.utils
import urllib.parse
import uuid

from . import filter as xfilter
from .xmlio import response_document, element_text, XML_NS, fmt_updated, now_utc, LIST_ITEMS


class Coll:
    def __init__(self, name, id_field, wrapper=None, item=None, paged=False, page_size=False,
                 alt=(), summary=(), modified="UpdatedDateUTC", methods=("GET",), delete=False,
                 archived=None):
        self.name, self.id_field = name, id_field
        self.wrapper = wrapper or name
        self.item = item or LIST_ITEMS.get(self.wrapper, name[:-1])
        self.paged, self.page_size, self.alt = paged, page_size, alt
        self.summary = summary          # elements left out of lists requested without a page
        self.modified = modified
        self.methods = methods
        self.delete = delete
        self.archived = archived        # (field, value) hidden unless includeArchived=true


RW = ("GET", "PUT", "POST")
COLLECTIONS = {c.name.lower(): c for c in [
    Coll("Accounts", "AccountID", methods=RW, delete=True),
    Coll("BankTransactions", "BankTransactionID", paged=True, page_size=True, methods=RW),
    Coll("BankTransfers", "BankTransferID", modified="CreatedDateUTC", methods=("GET", "PUT")),
    Coll("BrandingThemes", "BrandingThemeID", modified=None),
    Coll("Contacts", "ContactID", paged=True, page_size=True, alt=("ContactNumber",), methods=RW,
         archived=("ContactStatus", "ARCHIVED")),
    Coll("ContactGroups", "ContactGroupID", modified=None, methods=RW),
    Coll("CreditNotes", "CreditNoteID", paged=True, page_size=True, alt=("CreditNoteNumber",),
         summary=("LineItems",), methods=RW),
    Coll("Currencies", "Code", modified=None, methods=("GET", "PUT", "POST")),
    Coll("Employees", "EmployeeID", methods=RW),
    Coll("ExpenseClaims", "ExpenseClaimID", methods=RW),
    Coll("Invoices", "InvoiceID", paged=True, page_size=True, alt=("InvoiceNumber",),
         summary=("LineItems",), methods=RW),
    Coll("Items", "ItemID", alt=("Code",), methods=RW, delete=True),
    Coll("Journals", "JournalID", alt=("JournalNumber",), modified="CreatedDateUTC"),
    Coll("LinkedTransactions", "LinkedTransactionID", paged=True, methods=RW, delete=True),
    Coll("ManualJournals", "ManualJournalID", paged=True, page_size=True, methods=RW),
    Coll("Organisation", "OrganisationID", wrapper="Organisations", item="Organisation",
         modified=None),
    Coll("Overpayments", "OverpaymentID", paged=True, page_size=True),
    Coll("Payments", "PaymentID", paged=True, page_size=True, methods=RW),
    Coll("Prepayments", "PrepaymentID", paged=True, page_size=True),
    Coll("PurchaseOrders", "PurchaseOrderID", paged=True, page_size=True,
         alt=("PurchaseOrderNumber",), methods=RW),
    Coll("Quotes", "QuoteID", paged=True, alt=("QuoteNumber",), methods=RW),
    Coll("Receipts", "ReceiptID", summary=("LineItems",), methods=RW),
    Coll("RepeatingInvoices", "RepeatingInvoiceID", modified=None, methods=RW),
    Coll("TaxRates", "Name", modified=None, alt=("TaxType",), methods=RW),
    Coll("TrackingCategories", "TrackingCategoryID", modified=None, methods=RW, delete=True,
         archived=("Status", "ARCHIVED")),
    Coll("Users", "UserID"),
]}
# Receipts list entries never carry their lines (clients fetch each receipt).
ALWAYS_SUMMARY = {"Receipts"}
ID_PARAMS = {"ids": None, "invoicenumbers": "InvoiceNumber", "contactids": "Contact.ContactID",
             "statuses": "Status", "invoiceids": "InvoiceID", "creditnotenumbers": "CreditNoteNumber",
             "taxtype": "TaxType"}
# The collections whose list requests take IDs (elsewhere Xero ignores it).
ID_LIST_COLLECTIONS = {"invoices", "contacts", "budgets"}
MAX_PAGE_SIZE = 1000


def text_reply(status, text, ctype="text/html; charset=utf-8"):
    from .server import Reply
    return Reply(status, text, ctype)


def xml_reply(status, doc):
    from .server import Reply
    return Reply(status, doc, "text/xml; charset=utf-8")


def not_found():
    return text_reply(404, "The resource you're looking for cannot be found")


def api_exception(number, type_, message, elements=None, status=400):
    """Xero's error document (ValidationException, QueryParseException ...)."""
    body = ['<ApiException %s>\n' % XML_NS,
            "  <ErrorNumber>%d</ErrorNumber>\n" % number,
            "  <Type>%s</Type>\n" % type_,
            element_text("Message", message, 1)]
    if elements is not None:
        body.append("  <Elements>\n")
        for item_type, rec in elements:
            rec = dict(rec)
            inner = element_text("DataContractBase", rec, 2)
            inner = inner.replace("<DataContractBase>", '<DataContractBase xsi:type="%s">' % item_type, 1)
            body.append(inner)
        body.append("  </Elements>\n")
    body.append("</ApiException>")
    return xml_reply(status, "".join(body))


def query_parse_error(message):
    return api_exception(16, "QueryParseException", message)


def provider(app):
    return "Xero Sandbox"


def parse_if_modified_since(value):
    if not value:
        return None
    value = value.strip()
    try:
        dt = email.utils.parsedate_to_datetime(value)
        if dt is not None:
            return dt.astimezone(datetime.timezone.utc).replace(tzinfo=None)
    except (TypeError, ValueError, IndexError):
        pass
    try:
        return datetime.datetime.fromisoformat(value.rstrip("Z").replace(" ", "T")[:26])
    except ValueError:
        return None


def find_record(app, tenant, coll, key):
    """By id, or by an alternative key (InvoiceNumber, Code ...)."""
    records = app.store.collection(tenant, coll.name)
    rec = records.get(key)
    if rec is None:
        low = key.lower()
        for rid, r in records.items():
            if rid.lower() == low:
                return rid, r
        for alt in coll.alt:
            for rid, r in records.items():
                if str(r.get(alt, "")).lower() == low and r.get(alt):
                    return rid, r
        return None, None
    return key, rec


def sort_key_for(path, kind):
    """Records ordered as Xero orders them: each value read as its property's
    type (numbers as numbers, dates as dates, false before true, text without
    regard to case); absent values before every other."""
    def key(rec):
        v = xfilter.read_value(rec, path, kind)
        return (0,) if v is None else (1, v)
    return key


def apply_order(records, order, type_name):
    """Sorts by each "Field [ASC|DESC]" of the order text, the first the
    most significant. Fields are properties of the record type (dotted paths
    reach into nested records); an unknown one, or one that holds a record or
    a list, is refused as Xero refuses it."""
    steps = []
    for term in [t.strip() for t in order.split(",") if t.strip()]:
        parts = term.split()
        if len(parts) > 2 or (len(parts) == 2 and parts[1].upper() not in ("ASC", "DESC")):
            raise xfilter.FilterError("Syntax error in order '%s'" % term)
        path = parts[0].split(".")
        kind = xfilter.Checker(type_name).resolve(path)
        if kind.startswith("@") or kind.startswith("["):
            raise xfilter.FilterError("No property or field '%s' exists in type '%s'"
                                      % (parts[0], type_name))
        steps.append((path, kind, len(parts) == 2 and parts[1].upper() == "DESC"))
    for path, kind, desc in reversed(steps):
        records.sort(key=sort_key_for(path, kind), reverse=desc)
    return records


def param(params, name):
    for k, v in params.items():
        if k.lower() == name.lower():
            return v
    return None


def list_records(app, tenant, coll, params, headers):
    """The records a list request selects, or an error reply."""
    records = list(app.store.collection(tenant, coll.name).values())
    # Id-list parameters (IDs=..., InvoiceNumbers=..., Statuses=...).
    for pname, field in ID_PARAMS.items():
        value = param(params, pname)
        if not value or (pname == "ids" and coll.name.lower() not in ID_LIST_COLLECTIONS):
            continue
        wanted = {v.strip().lower() for v in value.split(",") if v.strip()}
        path = (field or coll.id_field).split(".")

        def get(r, path=path):
            for p in path:
                r = r.get(p) if isinstance(r, dict) else None
            return (r or "").lower() if isinstance(r, str) else ""
        records = [r for r in records if get(r) in wanted]
    if coll.archived and (param(params, "includeArchived") or "").lower() != "true":
        field, value = coll.archived
        records = [r for r in records if r.get(field) != value]
    search = param(params, "searchTerm")
    if search and coll.name == "Contacts":
        s = search.lower()
        records = [r for r in records if any(s in (r.get(f) or "").lower() for f in
                                             ("Name", "FirstName", "LastName", "ContactNumber",
                                              "CompanyNumber", "EmailAddress"))]
    since = parse_if_modified_since(headers.get("If-Modified-Since"))
    if since and coll.modified:
        since = since.replace(microsecond=0)
        records = [r for r in records
                   if (xfilter.parse_datetime(r.get(coll.modified) or "") or datetime.datetime.min) >= since]
    where = param(params, "where")
    if where and where.strip():
        node = xfilter.compile_filter(where, coll.item)
        records = [r for r in records if xfilter.matches(node, r)]
    order = param(params, "order")
    if order:
        records = apply_order(records, order, coll.item)
    return records


def handle(app, tenant, method, path, query, headers, body):
    params = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
    parts = [urllib.parse.unquote(p) for p in path.strip("/").split("/") if p]
    if not parts:
        return not_found()
    if parts[0].lower() == "reports":
        from . import reports
        if method != "GET":
            return text_reply(405, "Method not allowed")
        return reports.handle(app, tenant, parts[1:], params)
    coll = COLLECTIONS.get(parts[0].lower())
    if coll is None:
        return not_found()
    if len(parts) >= 3 and parts[2].lower() == "history":
        return history(app, tenant, coll, parts[1], method, body)
    if len(parts) >= 3 and parts[2].lower() == "attachments":
        return attachments(app, tenant, coll, parts[1], parts[3:], method, headers, body)
    if len(parts) >= 3 and parts[2].lower() in ("allocations", "contacts", "options"):
        from . import writes
        return writes.subresource(app, tenant, coll, parts[1], parts[2], parts[3:], method, body)
    if len(parts) > 2:
        return not_found()
    if method == "DELETE":
        if not coll.delete or len(parts) != 2:
            return text_reply(405, "The requested resource does not support http method 'DELETE'.")
        from . import writes
        return writes.delete(app, tenant, coll, parts[1])
    if method in ("PUT", "POST"):
        if method not in coll.methods:
            return text_reply(405, "The requested resource does not support http method '%s'." % method)
        from . import writes
        return writes.write(app, tenant, coll, method, parts[1] if len(parts) == 2 else None,
                            params, body)
    if method not in ("GET", "HEAD"):
        return text_reply(405, "The requested resource does not support http method '%s'." % method)
    with app.store.lock:
        if len(parts) == 2:
            rid, rec = find_record(app, tenant, coll, parts[1])
            if rec is None:
                return not_found()
            if "application/pdf" in (headers.get("Accept") or "").lower() and coll.name in PDF_COLLECTIONS:
                return pdf_reply(coll, rec)
            return xml_reply(200, response_document(coll.wrapper, [detail(app, tenant, coll, rec)],
                                                    coll.item, provider(app)))
        try:
            records = list_records(app, tenant, coll, params, headers)
        except xfilter.FilterError as e:
            return query_parse_error(str(e))
        page = param(params, "page")
        if coll.name == "Journals":
            records = journals_batch(records, params)
        elif page is not None and coll.paged:
            try:
                page_no = max(1, int(page))
            except ValueError:
                page_no = 1
            size = 100
            if coll.page_size and param(params, "pageSize"):
                try:
                    size = min(MAX_PAGE_SIZE, max(1, int(param(params, "pageSize"))))
                except ValueError:
                    size = 100
            total = len(records)
            records = records[(page_no - 1) * size: page_no * size]
            pagination = {"pagination": {"page": page_no, "pageSize": size,
                                         "pageCount": (total + size - 1) // size, "itemCount": total}}
        if coll.name == "Contacts":
            balances = contact_balances(app, tenant)
            records = [with_balances(r, balances) for r in records]
        omit = coll.summary if (coll.name in ALWAYS_SUMMARY or page is None) else ()
        summary_only = (param(params, "summaryOnly") or "").lower() == "true"
        if omit or summary_only:
            drop = set(omit) | ({"LineItems", "Addresses", "Phones", "ContactPersons", "Payments",
                                 "CreditNotes", "Prepayments", "Overpayments"} if summary_only else set())
            records = [{k: v for k, v in r.items() if k not in drop} for r in records]
        paged = page is not None and coll.paged and coll.name != "Journals"
        head = None
        if paged and app.sandbox.config.get("xml_pagination", 1):
            head = "  <pagination>\n%s  </pagination>\n" % "".join(
                "    <%s>%d</%s>\n" % (k, v, k) for k, v in pagination["pagination"].items())
        reply = xml_reply(200, response_document(coll.wrapper, records, coll.item, provider(app),
                                                 extra_head=head))
        if paged:
            reply.extra_json = pagination
        return reply


PDF_COLLECTIONS = {"Invoices", "CreditNotes", "Quotes", "PurchaseOrders"}


def pdf_reply(coll, rec):
    """A one-page PDF of a document (Accept: application/pdf), as Xero offers."""
    from .server import Reply
    number = rec.get(coll.alt[0]) if coll.alt else ""
    text = "%s %s %s" % (coll.item, number or rec.get(coll.id_field), rec.get("Total", ""))
    safe = "".join(c for c in text if 32 <= ord(c) < 127 and c not in "()\\")
    stream = "BT /F1 18 Tf 72 720 Td (%s) Tj ET" % safe
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               "/Resources << /Font << /F1 5 0 R >> >> >>",
               "<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream),
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    out, offsets = "%PDF-1.4\n", []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += "%d 0 obj\n%s\nendobj\n" % (i, body)
    xref = len(out)
    out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += "".join("%010d 00000 n \n" % o for o in offsets)
    out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return Reply(200, out.encode("latin-1"), "application/pdf")


def journals_batch(records, params):
    offset = param(params, "offset")
    try:
        after = int(offset) if offset not in (None, "") else 0
    except ValueError:
        after = 0
    records = [r for r in records if int(r.get("JournalNumber", 0)) > after]
    records.sort(key=lambda r: int(r["JournalNumber"]))
    return records[:100]


def contact_balances(app, tenant):
    """Outstanding and overdue amounts of authorised invoices by contact, as
    of today, so that payments and allocations show at once."""
    from .docs import dec, money
    today = datetime.date.today().isoformat()
    sums = {}
    for inv in app.store.collection(tenant, "Invoices").values():
        if inv.get("Status") != "AUTHORISED":
            continue
        due = dec(inv.get("AmountDue"))
        if not due:
            continue
        side = "AccountsReceivable" if inv.get("Type") == "ACCREC" else "AccountsPayable"
        cid = (inv.get("Contact") or {}).get("ContactID")
        b = sums.setdefault(cid, {"AccountsReceivable": [0, 0], "AccountsPayable": [0, 0]})
        b[side][0] += due
        if (inv.get("DueDate") or "9999")[:10] < today:
            b[side][1] += due
    return {cid: {side: {"Outstanding": money(v[0]), "Overdue": money(v[1])} for side, v in b.items()}
            for cid, b in sums.items()}


def with_balances(rec, balances):
    rec = dict(rec)
    b = balances.get(rec.get("ContactID"))
    if b:
        rec["Balances"] = b
    else:
        rec.pop("Balances", None)
    return rec


def detail(app, tenant, coll, rec):
    """A record as a single GET returns it: the contact in full (contacts
    with their current balances)."""
    if coll.name == "Contacts":
        return with_balances(rec, contact_balances(app, tenant))
    contact = rec.get("Contact")
    if isinstance(contact, dict) and contact.get("ContactID") and coll.name != "Contacts":
        full = app.store.get(tenant, "Contacts", contact["ContactID"])
        if full:
            rec = dict(rec)
            rec["Contact"] = dict(full)
    return rec


def history(app, tenant, coll, key, method, body):
    rid, rec = find_record(app, tenant, coll, key)
    if rec is None:
        return not_found()
    if method == "PUT":
        from .xmlio import parse_body
        try:
            items = parse_body(body, "HistoryRecord", "HistoryRecords")
        except ValueError as e:
            return api_exception(10, "ValidationException", "A validation exception occurred")
        out = []
        for item in items:
            details = item.get("Details") if isinstance(item, dict) else None
            if not details:
                return api_exception(10, "ValidationException", "A validation exception occurred",
                                     [("HistoryRecord", {"ValidationErrors": [
                                         {"Message": "The Details field is required."}]})])
            entry = history_entry(app, tenant, "Note", details)
            app.store.add_history(tenant, coll.name, rid, entry)
            out.append(entry)
        return xml_reply(200, response_document("HistoryRecords", out, "HistoryRecord", provider(app)))
    if method != "GET":
        return text_reply(405, "Method not allowed")
    created = rec.get("UpdatedDateUTC") or rec.get("CreatedDateUTC") or rec.get("Date") or "2024-01-01T00:00:00"
    first = {"Changes": "Created", "DateUTCString": created[:19], "DateUTC": created,
             "User": "Aroha Ng\u0101ta", "Details": describe(coll, rec)}
    records = [first] + app.store.history(tenant, coll.name, rid)
    return xml_reply(200, response_document("HistoryRecords", records, "HistoryRecord", provider(app)))


def history_entry(app, tenant, changes, details):
    now = now_utc()
    return {"Changes": changes, "DateUTCString": now.strftime("%Y-%m-%dT%H:%M:%S"),
            "DateUTC": fmt_updated(now), "User": "Xero Sandbox API", "Details": details}


def describe(coll, rec):
    number = rec.get(coll.alt[0]) if coll.alt else None
    who = (rec.get("Contact") or {}).get("Name") if isinstance(rec.get("Contact"), dict) else None
    total = rec.get("Total")
    parts = [p for p in (number, "to " + who if who else None, "for " + total if total else None) if p]
    return " ".join(parts) or "%s created." % coll.item


def attachments(app, tenant, coll, key, rest, method, headers, body):
    rid, rec = find_record(app, tenant, coll, key)
    if rec is None:
        return not_found()
    bucket_name = "Attachments:" + coll.name
    store_key = rid
    existing = app.store.get(tenant, bucket_name, store_key) or {"Attachments": []}
    if method in ("PUT", "POST") and rest:
        import base64
        name = rest[0]
        att = {"AttachmentID": str(uuid.uuid4()), "FileName": name,
               "Url": "https://127.0.0.1:%d/api.xro/2.0/%s/%s/Attachments/%s" % (
                   app.port, coll.name, rid, urllib.parse.quote(name)),
               "MimeType": headers.get("Content-Type") or "application/octet-stream",
               "ContentLength": str(len(body)), "@data": base64.b64encode(body).decode()}
        atts = [a for a in existing["Attachments"] if a["FileName"] != name] + [att]
        changes = [(bucket_name, store_key, {"Attachments": atts})]
        if rec.get("HasAttachments") == "false":
            changes.append((coll.name, rid, dict(rec, HasAttachments="true")))
        app.store.put_many(tenant, changes)
        shown = {k: v for k, v in att.items() if not k.startswith("@")}
        return xml_reply(200, response_document("Attachments", [shown], "Attachment", provider(app)))
    if method != "GET":
        return text_reply(405, "Method not allowed")
    if rest:
        import base64
        from .server import Reply
        for a in existing["Attachments"]:
            if a["FileName"] == rest[0] or a["AttachmentID"] == rest[0]:
                return Reply(200, base64.b64decode(a["@data"]), a["MimeType"])
        return not_found()
    shown = [{k: v for k, v in a.items() if not k.startswith("@")} for a in existing["Attachments"]]
    return xml_reply(200, response_document("Attachments", shown, "Attachment", provider(app)))
