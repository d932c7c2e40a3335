"""Document arithmetic shared by the generator and the write API: line
amounts, tax, totals and amounts due, computed the way Xero does (amounts to
two decimals, half away from zero)."""
from decimal import Decimal, InvalidOperation, ROUND_HALF_UP

CENT = Decimal("0.01")
ZERO = Decimal("0")


def dec(text, default=ZERO):
    if text is None or text == "":
        return default
    try:
        return Decimal(str(text))
    except InvalidOperation:
        raise ValueError(text)


def money(d):
    return str(Decimal(d).quantize(CENT, ROUND_HALF_UP))


def qty_text(d):
    return str(Decimal(d).quantize(Decimal("0.0001"), ROUND_HALF_UP))


def tax_rate_of(tax_rates, tax_type):
    """Percentage of a TaxType (Decimal), 0 for unknown or absent types."""
    rate = tax_rates.get(tax_type or "")
    return rate if rate is not None else ZERO


def compute_lines(record, tax_rates, line_key="LineItems", keep_given_amount=False):
    """Fill LineAmount and TaxAmount of each line and SubTotal, TotalTax and
    Total of the document. LineAmountTypes: Exclusive, Inclusive or NoTax."""
    kind = record.get("LineAmountTypes") or "Exclusive"
    lines = record.get(line_key) or []
    sub = tax_total = gross_total = ZERO
    for li in lines:
        if not isinstance(li, dict):
            continue
        q = dec(li.get("Quantity"), Decimal(1))
        unit = dec(li.get("UnitAmount"))
        disc = dec(li.get("DiscountRate"))
        if keep_given_amount and li.get("LineAmount") not in (None, "") and li.get("UnitAmount") in (None, ""):
            amount = dec(li.get("LineAmount")).quantize(CENT, ROUND_HALF_UP)
        else:
            amount = (q * unit * (Decimal(100) - disc) / Decimal(100)).quantize(CENT, ROUND_HALF_UP)
        rate = ZERO if kind == "NoTax" else tax_rate_of(tax_rates, li.get("TaxType"))
        if kind == "Inclusive":
            tax = (amount - amount / (1 + rate / 100)).quantize(CENT, ROUND_HALF_UP)
            sub += amount - tax
            gross_total += amount
        else:
            tax = (amount * rate / 100).quantize(CENT, ROUND_HALF_UP)
            sub += amount
            gross_total += amount + tax
        tax_total += tax
        if "Quantity" in li or "UnitAmount" in li:
            li["Quantity"] = qty_text(q)
        if li.get("UnitAmount") not in (None, ""):
            li["UnitAmount"] = money(unit)
        li["TaxAmount"] = money(tax)
        li["LineAmount"] = money(amount)
    record["SubTotal"] = money(sub)
    record["TotalTax"] = money(tax_total)
    record["Total"] = money(gross_total)
    return gross_total


SALES_KINDS = ("ACCREC", "ACCPAYCREDIT", "RECEIVE", "RECEIVE-PREPAYMENT", "RECEIVE-OVERPAYMENT")
CONTROL_ACCOUNTS = {"ACCREC": "610", "ACCPAY": "800", "ACCRECCREDIT": "610", "ACCPAYCREDIT": "800"}


def document_journal_lines(rec, kind, line_key="LineItems"):
    """Journal lines of a posted document as (account code, net, tax, tax
    type, source line) in base currency; debits positive. A control line
    (receivables, payables or the bank account) balances the journal and
    absorbs rounding."""
    sign = -1 if kind in SALES_KINDS else 1
    rate = dec(record_get(rec, "CurrencyRate"), Decimal(1)) or Decimal(1)
    inclusive = rec.get("LineAmountTypes") == "Inclusive"
    lines = []
    for li in rec.get(line_key) or []:
        amt = dec(li.get("LineAmount"))
        tax = dec(li.get("TaxAmount"))
        net = amt - tax if inclusive else amt
        lines.append((li.get("AccountCode") or "429", sign * net / rate, sign * tax / rate,
                      li.get("TaxType"), li))
    total_tax = sum(dec(li.get("TaxAmount")) for li in rec.get(line_key) or [])
    if total_tax:
        lines.append(("820", sign * total_tax / rate, ZERO, None, None))
    control = CONTROL_ACCOUNTS.get(kind)
    if control is None:
        control = (rec.get("BankAccount") or {}).get("Code", "090")
    lines.append((control, -sign * dec(rec.get("Total")) / rate, ZERO, None, None))
    diff = sum(Decimal(money(line[1])) for line in lines)
    last = lines[-1]
    lines[-1] = (last[0], Decimal(money(last[1])) - diff, last[2], last[3], last[4])
    return lines


def record_get(rec, key):
    v = rec.get(key)
    return v if isinstance(v, str) else None


def journal_record(jid, number, date, created, source_type, source_id, reference, lines,
                   accounts, tax_names, new_id):
    """A Journals record; accounts maps code -> account record."""
    jl = []
    for code, net, tax, ttype, src in lines:
        a = accounts.get(code) or accounts.get("429") or {}
        line = {"JournalLineID": new_id(), "AccountID": a.get("AccountID", ""),
                "AccountCode": a.get("Code", code), "AccountType": a.get("Type", ""),
                "AccountName": a.get("Name", ""), "Description": (src or {}).get("Description", ""),
                "NetAmount": money(net), "GrossAmount": money(net + tax), "TaxAmount": money(tax),
                "TrackingCategories": []}
        if ttype:
            line["TaxType"] = ttype
            line["TaxName"] = tax_names.get(ttype, ttype)
        if src and src.get("Tracking"):
            line["TrackingCategories"] = [
                {"Name": t.get("Name", ""), "Option": t.get("Option", ""),
                 "TrackingCategoryID": t.get("TrackingCategoryID", ""),
                 "TrackingOptionID": t.get("TrackingOptionID", "")}
                for t in src["Tracking"] if isinstance(t, dict)]
        jl.append(line)
    return {"JournalID": jid, "JournalDate": date.strftime("%Y-%m-%dT00:00:00"),
            "JournalNumber": str(number), "CreatedDateUTC": created, "Reference": reference or None,
            "SourceID": source_id, "SourceType": source_type, "JournalLines": jl}
