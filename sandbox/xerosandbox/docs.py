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
