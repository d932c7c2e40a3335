"""Report endpoints (/Reports/{name}) computed from the organisation's
journals, invoices and bank transactions, in Xero's report XML: a Report
with ReportID, ReportName, ReportType, ReportTitles, ReportDate,
UpdatedDateUTC and a tree of Rows (a Header row of column headings, Section
rows holding Row and SummaryRow rows of Cells with a Value and optional
Attributes).

Balances come from the Journals collection (debits positive), so writes that
post documents show up in the reports at once. Parameter names are matched
without regard to case (date, fromDate, toDate, periods, timeframe,
paymentsOnly, contactID, bankAccountID).
"""
import datetime

from . import api
from .docs import dec, ZERO
from .xmlio import response_document, fmt_response_time, now_utc

PL_SECTIONS = [  # title, account types, sign (income shown positive)
    ("Income", ("REVENUE", "SALES"), -1),
    ("Less Cost of Sales", ("DIRECTCOSTS",), 1),
    ("Other Income", ("OTHERINCOME",), -1),
    ("Less Operating Expenses", ("EXPENSE", "OVERHEADS", "DEPRECIATN", "WAGESEXPENSE",
                                 "SUPERANNUATIONEXPENSE"), 1),
]
BS_SECTIONS = [
    ("Bank", ("BANK",), 1, "Assets"),
    ("Current Assets", ("CURRENT", "INVENTORY", "PREPAYMENT"), 1, "Assets"),
    ("Fixed Assets", ("FIXED",), 1, "Assets"),
    ("Non-current Assets", ("NONCURRENT",), 1, "Assets"),
    ("Current Liabilities", ("CURRLIAB", "PAYGLIABILITY", "SUPERANNUATIONLIABILITY"), -1, "Liabilities"),
    ("Non-current Liabilities", ("TERMLIAB", "LIABILITY"), -1, "Liabilities"),
    ("Equity", ("EQUITY",), -1, "Equity"),
]
PL_TYPES = {t for _, types, _ in PL_SECTIONS for t in types}
CLASS_ORDER = [("Revenue", "REVENUE"), ("Expenses", "EXPENSE"), ("Assets", "ASSET"),
               ("Liabilities", "LIABILITY"), ("Equity", "EQUITY")]


class BadParameter(Exception):
    pass


def amount(d):
    return "%.2f" % d


def long_date(d):
    return "%d %s %d" % (d.day, d.strftime("%B"), d.year)


def short_date(d):
    return "%d %s %s" % (d.day, d.strftime("%b"), d.strftime("%y"))


def cell(value, attrs=None):
    c = {"Value": value if value not in (None, "") else None}
    if attrs:
        c["Attributes"] = [{"Value": v, "Id": k} for k, v in attrs]
    return c


def row(cells, kind="Row"):
    if kind == "Header":        # headings are always present, if empty
        for c in cells:
            if c["Value"] is None:
                c["Value"] = ""
    return {"RowType": kind, "Cells": cells}


def section(title, rows):
    return {"RowType": "Section", "Title": title, "Rows": rows}


def parse_day(params, name, default):
    raw = api.param(params, name)
    if raw in (None, ""):
        return default
    try:
        return datetime.date.fromisoformat(raw.strip()[:10])
    except ValueError:
        raise BadParameter("'%s' is not a valid value for %s" % (raw, name))


def parse_int(params, name, default, lo, hi):
    raw = api.param(params, name)
    if raw in (None, ""):
        return default
    try:
        v = int(raw)
    except ValueError:
        raise BadParameter("'%s' is not a valid value for %s" % (raw, name))
    if not lo <= v <= hi:
        raise BadParameter("%s must be between %d and %d" % (name, lo, hi))
    return v


class Ledger:
    """Account balances from the journals."""

    def __init__(self, app, tenant):
        self.accounts = {a["AccountID"]: a for a in app.store.collection(tenant, "Accounts").values()}
        self.by_code = {a.get("Code"): a for a in self.accounts.values()}
        self.lines = []   # (date, account id, net, source type, {category: option})
        for j in app.store.collection(tenant, "Journals").values():
            d = datetime.date.fromisoformat(j["JournalDate"][:10])
            for line in j.get("JournalLines") or []:
                tracking = {t.get("Name"): t.get("Option") for t in line.get("TrackingCategories") or []
                            if isinstance(t, dict)}
                self.lines.append((d, line.get("AccountID"), dec(line.get("NetAmount")), j.get("SourceType"),
                                   tracking))

    def balances(self, start=None, end=None, cash_only=False, tracking=None):
        """Sums by account id; tracking = (category name, option name or None
        for lines without an option of that category) narrows the lines."""
        out = {}
        for d, aid, net, stype, tags in self.lines:
            if (start and d < start) or (end and d > end):
                continue
            if cash_only and stype in ("ACCREC", "ACCPAY", "ACCRECCREDIT", "ACCPAYCREDIT"):
                continue
            if tracking is not None and tags.get(tracking[0]) != tracking[1]:
                continue
            out[aid] = out.get(aid, ZERO) + net
        return out


def month_start(d):
    return d.replace(day=1)


def add_months(d, n):
    m = d.month - 1 + n
    y = d.year + m // 12
    m = m % 12 + 1
    import calendar
    return d.replace(year=y, month=m, day=min(d.day, calendar.monthrange(y, m)[1]))


def month_end(d):
    return add_months(d.replace(day=1), 1) - datetime.timedelta(days=1)


def periods_back(end, periods, timeframe, start=None):
    """[(start, end)] newest first: the given period and `periods` earlier ones."""
    step = {"MONTH": 1, "QUARTER": 3, "YEAR": 12}.get(timeframe, 1)
    if start is None:
        start = month_start(end)
    out = [(start, end)]
    for i in range(1, periods + 1):
        s = add_months(start, -step * i)
        e = add_months(end, -step * i) if end != month_end(end) else month_end(add_months(end, -step * i))
        out.append((s, e))
    return out


def base_report(app, tenant, report_id, name, titles, report_date, rows):
    org = next(iter(app.store.collection(tenant, "Organisation").values()), {})
    return {"ReportID": report_id, "ReportName": name, "ReportType": report_id,
            "ReportTitles": [titles[0], org.get("Name", "")] + titles[1:],
            "ReportDate": long_date(report_date),
            "UpdatedDateUTC": fmt_response_time(now_utc()), "Fields": [], "Rows": rows}


def account_label(a):
    return "%s (%s)" % (a["Name"], a["Code"]) if a.get("Code") else a["Name"]


def trial_balance(app, tenant, params):
    date = parse_day(params, "date", datetime.date.today())
    cash = (api.param(params, "paymentsOnly") or "").lower() == "true"
    ledger = Ledger(app, tenant)
    fy_start = datetime.date(date.year if date.month >= 4 else date.year - 1, 4, 1)
    closing = ledger.balances(end=date, cash_only=cash)
    ytd = ledger.balances(start=fy_start, end=date, cash_only=cash)
    rows = [row([cell("Account"), cell("Debit"), cell("Credit"), cell("YTD Debit"), cell("YTD Credit")],
                "Header")]
    tot = [ZERO] * 4
    for title, cls in CLASS_ORDER:
        body = []
        for a in sorted(ledger.accounts.values(), key=lambda a: a.get("Code", "")):
            if a.get("Class") != cls:
                continue
            bal = closing.get(a["AccountID"], ZERO)
            y = ytd.get(a["AccountID"], ZERO)
            if bal == 0 and y == 0:
                continue
            vals = [bal if bal > 0 else ZERO, -bal if bal < 0 else ZERO, y if y > 0 else ZERO, -y if y < 0 else ZERO]
            tot = [t + v for t, v in zip(tot, vals)]
            attrs = [("account", a["AccountID"])]
            body.append(row([cell(account_label(a), attrs)] +
                            [cell(amount(v) if v else None, attrs) for v in vals]))
        rows.append(section(title, body))
    rows.append(section("", [row([cell("Total")] + [cell(amount(v)) for v in tot], "SummaryRow")]))
    return base_report(app, tenant, "TrialBalance", "Trial Balance",
                       ["Trial Balance", "As at " + long_date(date)], date, rows)


def profit_and_loss(app, tenant, params):
    today = datetime.date.today()
    to_date = parse_day(params, "toDate", month_end(today))
    from_date = parse_day(params, "fromDate", month_start(to_date))
    if from_date > to_date:
        raise BadParameter("fromDate must not be after toDate")
    periods = parse_int(params, "periods", 0, 0, 11)
    timeframe = (api.param(params, "timeframe") or "MONTH").upper()
    if timeframe not in ("MONTH", "QUARTER", "YEAR"):
        raise BadParameter("timeframe must be MONTH, QUARTER or YEAR")
    cash = (api.param(params, "paymentsOnly") or "").lower() == "true"
    ledger = Ledger(app, tenant)
    spans = periods_back(to_date, periods, timeframe, from_date)
    sums = [ledger.balances(s, e, cash) for s, e in spans]
    header = [cell("")] + [cell(short_date(e)) for _, e in spans]
    category_id = (api.param(params, "trackingCategoryID") or "").lower()
    if category_id:
        # One column per option of the category (or the one option asked for)
        # over the whole range, as Xero lays out a tracked profit and loss.
        cat = next((c for cid, c in app.store.collection(tenant, "TrackingCategories").items()
                    if cid.lower() == category_id), None)
        if cat is None:
            raise BadParameter("Tracking category %s could not be found" % category_id)
        options = [o for o in cat.get("Options") or [] if o.get("Status") == "ACTIVE"]
        option_id = (api.param(params, "trackingOptionID") or "").lower()
        if option_id:
            options = [o for o in options if o.get("TrackingOptionID", "").lower() == option_id]
            if not options:
                raise BadParameter("Tracking option %s could not be found" % option_id)
        labels = [o["Name"] for o in options]
        sums = [ledger.balances(from_date, to_date, cash, (cat["Name"], o["Name"])) for o in options]
        if not option_id:
            labels.append("Unassigned")
            sums.append(ledger.balances(from_date, to_date, cash, (cat["Name"], None)))
            labels.append("Total")
            sums.append(ledger.balances(from_date, to_date, cash))
        spans = [(from_date, to_date)] * len(sums)
        header = [cell("")] + [cell(label) for label in labels]
    rows = [row(header, "Header")]
    section_totals = {}
    for title, types, sign in PL_SECTIONS:
        body, totals = [], [ZERO] * len(spans)
        for a in sorted(ledger.accounts.values(), key=lambda a: a.get("Code", "")):
            if a.get("Type") not in types:
                continue
            vals = [sign * s.get(a["AccountID"], ZERO) for s in sums]
            if not any(vals):
                continue
            totals = [t + v for t, v in zip(totals, vals)]
            attrs = [("account", a["AccountID"])]
            body.append(row([cell(a["Name"], attrs)] + [cell(amount(v), attrs) for v in vals]))
        if body:
            label = "Total " + title.replace("Less ", "")
            body.append(row([cell(label)] + [cell(amount(v)) for v in totals], "SummaryRow"))
            rows.append(section(title, body))
        section_totals[title] = totals
        if title == "Less Cost of Sales":
            gross = [i - c for i, c in zip(section_totals["Income"], totals)]
            rows.append(section("", [row([cell("Gross Profit")] + [cell(amount(v)) for v in gross])]))
    net = [section_totals["Income"][i] - section_totals["Less Cost of Sales"][i]
           + section_totals["Other Income"][i] - section_totals["Less Operating Expenses"][i]
           for i in range(len(spans))]
    rows.append(section("", [row([cell("Net Profit")] + [cell(amount(v)) for v in net])]))
    return base_report(app, tenant, "ProfitAndLoss", "Profit and Loss",
                       ["Profit & Loss", "%s to %s" % (long_date(from_date), long_date(to_date))],
                       to_date, rows)


def balance_sheet(app, tenant, params):
    date = parse_day(params, "date", month_end(datetime.date.today()))
    periods = parse_int(params, "periods", 0, 0, 11)
    timeframe = (api.param(params, "timeframe") or "MONTH").upper()
    if timeframe not in ("MONTH", "QUARTER", "YEAR"):
        raise BadParameter("timeframe must be MONTH, QUARTER or YEAR")
    cash = (api.param(params, "paymentsOnly") or "").lower() == "true"
    ledger = Ledger(app, tenant)
    ends = [e for _, e in periods_back(date, periods, timeframe)]
    sums = [ledger.balances(end=e, cash_only=cash) for e in ends]
    rows = [row([cell("")] + [cell(short_date(e)) for e in ends], "Header")]
    group_totals = {"Assets": [ZERO] * len(ends), "Liabilities": [ZERO] * len(ends),
                    "Equity": [ZERO] * len(ends)}
    for title, types, sign, group in BS_SECTIONS:
        body, totals = [], [ZERO] * len(ends)
        for a in sorted(ledger.accounts.values(), key=lambda a: a.get("Code", "")):
            if a.get("Type") not in types:
                continue
            vals = [sign * s.get(a["AccountID"], ZERO) for s in sums]
            if not any(vals):
                continue
            totals = [t + v for t, v in zip(totals, vals)]
            attrs = [("account", a["AccountID"])]
            body.append(row([cell(a["Name"], attrs)] + [cell(amount(v), attrs) for v in vals]))
        if title == "Equity":
            earnings = [-sum(v for aid, v in s.items()
                             if ledger.accounts.get(aid, {}).get("Type") in PL_TYPES) for s in sums]
            body.append(row([cell("Current Year Earnings")] + [cell(amount(v)) for v in earnings]))
            totals = [t + v for t, v in zip(totals, earnings)]
        if body:
            body.append(row([cell("Total " + title)] + [cell(amount(v)) for v in totals], "SummaryRow"))
            rows.append(section(title, body))
        group_totals[group] = [g + t for g, t in zip(group_totals[group], totals)]
    net = [a - li for a, li in zip(group_totals["Assets"], group_totals["Liabilities"])]
    rows.append(section("", [row([cell("Net Assets")] + [cell(amount(v)) for v in net], "SummaryRow")]))
    return base_report(app, tenant, "BalanceSheet", "Balance Sheet",
                       ["Balance Sheet", "As at " + long_date(date)], date, rows)


def bank_summary(app, tenant, params):
    today = datetime.date.today()
    to_date = parse_day(params, "toDate", today)
    from_date = parse_day(params, "fromDate", month_start(to_date))
    ledger = Ledger(app, tenant)
    opening = ledger.balances(end=from_date - datetime.timedelta(days=1))
    received, spent = {}, {}
    for d, aid, net, _, _ in ledger.lines:
        if from_date <= d <= to_date:
            if net > 0:
                received[aid] = received.get(aid, ZERO) + net
            else:
                spent[aid] = spent.get(aid, ZERO) - net
    rows = [row([cell("Bank Accounts"), cell("Opening Balance"), cell("Cash Received"),
                 cell("Cash Spent"), cell("FX Gain"), cell("Closing Balance")], "Header")]
    body, tot = [], [ZERO] * 5
    for a in sorted(ledger.accounts.values(), key=lambda a: a.get("Code", "")):
        if a.get("Type") != "BANK":
            continue
        aid = a["AccountID"]
        vals = [opening.get(aid, ZERO), received.get(aid, ZERO), spent.get(aid, ZERO), ZERO]
        vals.append(vals[0] + vals[1] - vals[2])
        tot = [t + v for t, v in zip(tot, vals)]
        attrs = [("accountID", aid)]
        body.append(row([cell(a["Name"], attrs)] + [cell(amount(v), attrs) for v in vals]))
    body.append(row([cell("Total")] + [cell(amount(v)) for v in tot], "SummaryRow"))
    rows.append(section("", body))
    return base_report(app, tenant, "BankSummary", "Bank Summary",
                       ["Bank Summary", "From %s to %s" % (long_date(from_date), long_date(to_date))],
                       to_date, rows)


def aged(app, tenant, params, kind):
    date = parse_day(params, "date", datetime.date.today())
    from_date = parse_day(params, "fromDate", None)
    to_date = parse_day(params, "toDate", None)
    contact_id = (api.param(params, "contactID") or "").lower()
    contacts = app.store.collection(tenant, "Contacts")
    if contact_id and not any(c.lower() == contact_id for c in contacts):
        raise BadParameter("Contact %s could not be found" % contact_id)
    invoices = [i for i in app.store.collection(tenant, "Invoices").values()
                if i.get("Type") == kind and i.get("Status") in ("AUTHORISED", "PAID")
                and (not contact_id or i["Contact"]["ContactID"].lower() == contact_id)]
    rows = [row([cell("Date"), cell("Reference"), cell("Due Date"), cell(""), cell("Total"),
                 cell("Paid"), cell("Credited"), cell("Due")], "Header")]
    by_contact = {}
    for inv in invoices:
        d = datetime.date.fromisoformat(inv["Date"][:10])
        if d > date or (from_date and d < from_date) or (to_date and d > to_date):
            continue
        paid = sum(dec(p.get("Amount")) for p in inv.get("Payments") or []
                   if datetime.date.fromisoformat(p["Date"][:10]) <= date)
        # Credit notes, and the prepayments and overpayments allocated to
        # the invoice by the date, reduce what is due, as in Xero.
        credited = dec(inv.get("AmountCredited")) + sum(
            dec(a.get("AppliedAmount")) for kind in ("Prepayments", "Overpayments")
            for a in inv.get(kind) or []
            if a.get("Date") and datetime.date.fromisoformat(a["Date"][:10]) <= date)
        due = dec(inv.get("Total")) - paid - credited
        if due <= 0:
            continue
        by_contact.setdefault(inv["Contact"]["ContactID"], []).append((d, inv, paid, credited, due))
    for cid, items in sorted(by_contact.items(), key=lambda kv: contacts.get(kv[0], {}).get("Name", "")):
        body, tot = [], [ZERO] * 4
        for d, inv, paid, credited, due in sorted(items, key=lambda x: x[0]):
            vals = [dec(inv.get("Total")), paid, credited, due]
            tot = [t + v for t, v in zip(tot, vals)]
            label = inv.get("InvoiceNumber") or inv.get("Reference") or ""
            attrs = [("invoiceID", inv["InvoiceID"])]
            body.append(row([cell(d.isoformat() + "T00:00:00", attrs), cell(label, attrs),
                             cell(inv.get("DueDate", "")[:10] + "T00:00:00" if inv.get("DueDate") else None),
                             cell(None)] + [cell(amount(v)) for v in vals]))
        body.append(row([cell("Total"), cell(None), cell(None), cell(None)] + [cell(amount(v)) for v in tot],
                        "SummaryRow"))
        rows.append(section(contacts.get(cid, {}).get("Name", cid), body))
    name = "Aged Receivables By Contact" if kind == "ACCREC" else "Aged Payables By Contact"
    rid = "AgedReceivablesByContact" if kind == "ACCREC" else "AgedPayablesByContact"
    return base_report(app, tenant, rid, name, [name.replace(" By Contact", ""), "As at " + long_date(date)],
                       date, rows)


def executive_summary(app, tenant, params):
    date = parse_day(params, "date", month_end(datetime.date.today()))
    ledger = Ledger(app, tenant)
    cur = ledger.balances(month_start(date), date)
    prev_end = month_start(date) - datetime.timedelta(days=1)
    prev = ledger.balances(month_start(prev_end), prev_end)

    def by_types(b, types, sign):
        return sign * sum(v for aid, v in b.items() if ledger.accounts.get(aid, {}).get("Type") in types)

    def variance(a, b):
        return "%.1f%%" % ((a - b) / abs(b) * 100) if b else ""

    income = ("REVENUE", "SALES", "OTHERINCOME")
    expense = ("EXPENSE", "OVERHEADS", "DEPRECIATN", "DIRECTCOSTS")
    cash_in = [by_types(b, ("BANK",), 1) for b in (cur, prev)]
    lines = [
        ("Cash", [("Cash received", [sum(v for aid, v in b.items() if v > 0 and ledger.accounts.get(aid, {}).get("Type") == "BANK") for b in (cur, prev)]),
                  ("Cash spent", [-sum(v for aid, v in b.items() if v < 0 and ledger.accounts.get(aid, {}).get("Type") == "BANK") for b in (cur, prev)]),
                  ("Cash surplus (deficit)", cash_in)]),
        ("Profitability", [("Income", [by_types(b, income, -1) for b in (cur, prev)]),
                           ("Expenses", [by_types(b, expense, 1) for b in (cur, prev)]),
                           ("Net Profit", [by_types(b, income, -1) - by_types(b, expense, 1) for b in (cur, prev)])]),
    ]
    rows = [row([cell(""), cell(short_date(date)), cell(short_date(prev_end)), cell("Variance")], "Header")]
    for title, items in lines:
        rows.append(section(title, [row([cell(label), cell(amount(a)), cell(amount(b)), cell(variance(a, b) or "0.0%")])
                                    for label, (a, b) in items]))
    return base_report(app, tenant, "ExecutiveSummary", "Executive Summary",
                       ["Executive Summary", "For the month of %s" % date.strftime("%B %Y")], date, rows)


def budget_summary(app, tenant, params):
    date = parse_day(params, "date", month_start(datetime.date.today()))
    periods = parse_int(params, "periods", 1, 1, 12)
    raw = (api.param(params, "timeframe") or "1").upper()
    named = {"MONTH": 1, "QUARTER": 3, "YEAR": 12}
    # The budget summary takes the period size in months: 1, 3 or 12.
    if raw in named:
        timeframe = named[raw]
    else:
        timeframe = parse_int(params, "timeframe", 1, 1, 12)
        if timeframe not in (1, 3, 12):
            raise BadParameter("timeframe must be 1 (month), 3 (quarter) or 12 (year)")
    ledger = Ledger(app, tenant)
    starts = [add_months(month_start(date), i * timeframe) for i in range(periods)]
    rows = [row([cell("Account")] + [cell(s.strftime("%b-%y")) for s in starts], "Header")]
    for title, types, _ in PL_SECTIONS:
        body = []
        for a in sorted(ledger.accounts.values(), key=lambda a: a.get("Code", "")):
            if a.get("Type") in types and a.get("Status") == "ACTIVE":
                attrs = [("account", a["AccountID"])]
                body.append(row([cell(a["Name"], attrs)] + [cell("0.00", attrs) for _ in starts]))
        if body:
            rows.append(section(title.replace("Less ", ""), body))
    return base_report(app, tenant, "BudgetSummary", "Budget Summary",
                       ["Overall Budget", "Budget Summary", "%s to %s" % (
                           starts[0].strftime("%B %Y"), starts[-1].strftime("%B %Y"))], date, rows)


def bank_statement(app, tenant, params):
    account_id = (api.param(params, "bankAccountID") or "").lower()
    ledger = Ledger(app, tenant)
    acct = next((a for aid, a in ledger.accounts.items() if aid.lower() == account_id), None)
    if acct is None or acct.get("Type") != "BANK":
        raise BadParameter("A valid BankAccountID must be specified")
    today = datetime.date.today()
    to_date = parse_day(params, "toDate", today)
    from_date = parse_day(params, "fromDate", add_months(to_date, -12))
    balance = ledger.balances(end=from_date - datetime.timedelta(days=1)).get(acct["AccountID"], ZERO)
    txns = []
    for j in app.store.collection(tenant, "Journals").values():
        d = datetime.date.fromisoformat(j["JournalDate"][:10])
        if not from_date <= d <= to_date:
            continue
        for line in j.get("JournalLines") or []:
            if line.get("AccountID") == acct["AccountID"]:
                txns.append((d, int(j["JournalNumber"]), j, dec(line.get("NetAmount"))))
    txns.sort(key=lambda t: (t[0], t[1]))
    rows = [row([cell("Date"), cell("Description"), cell("Reference"), cell("Reconciled"),
                 cell("Source"), cell("Amount"), cell("Balance")], "Header")]
    body = [row([cell(from_date.isoformat() + "T00:00:00"), cell("Opening Balance"), cell(None), cell(None),
                 cell(None), cell(None), cell(amount(balance))])]
    for d, _, j, net in txns:
        balance += net
        body.append(row([cell(d.isoformat() + "T00:00:00"),
                         cell(j.get("Reference") or j.get("SourceType", "").title()),
                         cell(j.get("Reference")), cell("Yes" if int(j["JournalNumber"]) % 3 else "No"),
                         cell(j.get("SourceType")), cell(amount(net)), cell(amount(balance))]))
    body.append(row([cell(to_date.isoformat() + "T00:00:00"), cell("Closing Balance"), cell(None), cell(None),
                     cell(None), cell(None), cell(amount(balance))], "SummaryRow"))
    rows.append(section(acct["Name"], body))
    return base_report(app, tenant, "BankStatement", "Bank Statement",
                       ["Bank Statement", acct["Name"], "From %s to %s" % (long_date(from_date), long_date(to_date))],
                       to_date, rows)


REPORTS = {
    "trialbalance": trial_balance, "profitandloss": profit_and_loss, "balancesheet": balance_sheet,
    "banksummary": bank_summary, "executivesummary": executive_summary, "budgetsummary": budget_summary,
    "agedreceivablesbycontact": lambda a, t, p: aged(a, t, p, "ACCREC"),
    "agedpayablesbycontact": lambda a, t, p: aged(a, t, p, "ACCPAY"),
    "bankstatement": bank_statement,
}


def handle(app, tenant, parts, params):
    if not parts:
        names = [{"ReportID": n, "ReportName": n, "ReportType": n} for n in
                 ("TrialBalance", "ProfitAndLoss", "BalanceSheet", "BankSummary", "ExecutiveSummary",
                  "BudgetSummary", "AgedReceivablesByContact", "AgedPayablesByContact", "BankStatement")]
        return api.xml_reply(200, response_document("Reports", names, "Report", api.provider(app)))
    fn = REPORTS.get(parts[0].lower())
    if fn is None or len(parts) > 1:
        return api.not_found()
    with app.store.lock:
        try:
            report = fn(app, tenant, params)
        except BadParameter as e:
            return api.api_exception(10, "ValidationException", str(e))
    return api.xml_reply(200, response_document("Reports", [report], "Report", api.provider(app)))
