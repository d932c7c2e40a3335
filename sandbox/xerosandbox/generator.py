"""Deterministic data set for the sandbox organisations.

generate(seed, size) -> (data, tenants). data maps tenant id -> collection ->
list of records (each with an "@id" key naming its id). Everything derives
from random.Random(seed), so a seed always gives the same organisation: ids,
names, amounts and dates (two calendar years, 2024 and 2025). The main
organisation has every collection; the second organisation has a small
chart of accounts only, so that tenant selection is observable.

Order of generation: settings (currencies, tax rates, tracking, accounts,
users, branding), contacts, items, invoices with payments, credit notes with
allocations, prepayments and overpayments, bank transactions and transfers,
manual journals, quotes, purchase orders, receipts, expense claims,
repeating invoices, linked transactions; journals last, from every posted
document, numbered in date order.
"""
import datetime
import random
import uuid
from decimal import Decimal

from .docs import compute_lines, money, qty_text, dec, document_journal_lines, journal_record
from .xmlio import fmt_date, fmt_updated

VERSION = "5"
SIZES = {"small": {"invoices": 1250, "contacts": 160, "bank": 240, "credit_notes": 90},
         "large": {"invoices": 20000, "contacts": 2000, "bank": 3000, "credit_notes": 1200}}
START = datetime.date(2024, 1, 1)
DAYS = 731

TAX_RATES = [  # Name, TaxType, ReportTaxType, rate, applies to assets/equity/expenses/liabilities/revenue
    ("15% GST on Expenses", "INPUT2", "INPUT", "15", (1, 1, 1, 1, 0)),
    ("15% GST on Income", "OUTPUT2", "OUTPUT", "15", (1, 1, 0, 1, 1)),
    ("GST on Imports", "GSTONIMPORTS", "GSTONIMPORTS", "0", (0, 0, 1, 1, 0)),
    ("No GST", "NONE", "NONE", "0", (1, 1, 1, 1, 1)),
    ("Zero Rated", "ZERORATED", "OUTPUT", "0", (0, 0, 0, 0, 1)),
]
ACCOUNTS = [  # Code, Name, Type, Class, TaxType, extra
    ("090", "Business Bank Account", "BANK", "ASSET", "NONE", {"BankAccountNumber": "0212340012345000", "CurrencyCode": "NZD"}),
    ("091", "Business Savings Account", "BANK", "ASSET", "NONE", {"BankAccountNumber": "0212340012345001", "CurrencyCode": "NZD"}),
    ("092", "USD Account", "BANK", "ASSET", "NONE", {"BankAccountNumber": "0212340012345002", "CurrencyCode": "USD"}),
    ("200", "Sales", "REVENUE", "REVENUE", "OUTPUT2", {}),
    ("260", "Other Revenue", "REVENUE", "REVENUE", "OUTPUT2", {}),
    ("270", "Interest Income", "OTHERINCOME", "REVENUE", "NONE", {}),
    ("310", "Cost of Goods Sold", "DIRECTCOSTS", "EXPENSE", "INPUT2", {}),
    ("400", "Advertising", "EXPENSE", "EXPENSE", "INPUT2", {}),
    ("404", "Bank Fees", "EXPENSE", "EXPENSE", "NONE", {}),
    ("408", "Cleaning", "EXPENSE", "EXPENSE", "INPUT2", {}),
    ("412", "Consulting & Accounting", "EXPENSE", "EXPENSE", "INPUT2", {}),
    ("420", "Entertainment", "EXPENSE", "EXPENSE", "NONE", {}),
    ("429", "General Expenses", "EXPENSE", "EXPENSE", "INPUT2", {"ShowInExpenseClaims": "true"}),
    ("433", "Insurance", "EXPENSE", "EXPENSE", "INPUT2", {}),
    ("445", "Light, Power, Heating", "EXPENSE", "EXPENSE", "INPUT2", {}),
    ("449", "Motor Vehicle Expenses", "EXPENSE", "EXPENSE", "INPUT2", {"ShowInExpenseClaims": "true"}),
    ("469", "Rent", "OVERHEADS", "EXPENSE", "INPUT2", {}),
    ("477", "Wages and Salaries", "EXPENSE", "EXPENSE", "NONE", {}),
    ("489", "Telephone & Internet", "EXPENSE", "EXPENSE", "INPUT2", {}),
    ("493", "Travel - National", "EXPENSE", "EXPENSE", "INPUT2", {"ShowInExpenseClaims": "true"}),
    ("499", "Old Expenses \u2013 archived", "EXPENSE", "EXPENSE", "INPUT2", {"Status": "ARCHIVED"}),
    ("610", "Accounts Receivable", "CURRENT", "ASSET", "NONE", {"SystemAccount": "DEBTORS"}),
    ("620", "Prepayments", "PREPAYMENT", "ASSET", "NONE", {}),
    ("630", "Inventory", "INVENTORY", "ASSET", "NONE", {}),
    ("710", "Office Equipment", "FIXED", "ASSET", "INPUT2", {}),
    ("720", "Computer Equipment", "FIXED", "ASSET", "INPUT2", {}),
    ("800", "Accounts Payable", "CURRLIAB", "LIABILITY", "NONE", {"SystemAccount": "CREDITORS"}),
    ("820", "GST", "CURRLIAB", "LIABILITY", "NONE", {"SystemAccount": "GST"}),
    ("825", "Employee Tax Payable", "CURRLIAB", "LIABILITY", "NONE", {}),
    ("900", "Loan", "TERMLIAB", "LIABILITY", "NONE", {}),
    ("960", "Retained Earnings", "EQUITY", "EQUITY", "NONE", {"SystemAccount": "RETAINEDEARNINGS"}),
    ("970", "Owner A Funds Introduced", "EQUITY", "EQUITY", "NONE", {}),
]
SALES_CODES = ["200", "200", "200", "260"]
COST_CODES = ["310", "400", "408", "412", "429", "433", "445", "449", "469", "489", "493"]
SPECIAL_NAMES = ["Caf\u00e9 Z\u00fcrich", "M\u0101ori Arts Collective", "Smith & Jones Ltd",
                 "O'Reilly Builders", 'The "Quoted" Company', "Zo\u00eb & Chlo\u00e9 Design",
                 "S\u00f8ren's Sm\u00f8rrebr\u00f8d", "\u014ctautahi Motors", "Ng\u0101 Hau e Wh\u0101 Trust",
                 "\u00c5ngstr\u00f6m Optics <NZ>", "Ba\u00f1os & Co", "\u5317\u4eac Trading Co",
                 "Back\\slash Brewing", "Percent 100% Ltd"]
FIRST = ["Aroha", "Ben", "Chlo\u00e9", "Dmitri", "Emma", "Finn", "Grace", "Hemi", "Isla", "Jack",
         "Kiri", "Liam", "M\u0101ia", "Noah", "Olivia", "Pita", "Quinn", "Ruby", "Sam", "T\u016b"]
LAST = ["Anderson", "Brown", "Ng\u0101ta", "O'Connor", "Patel", "Smith", "Taylor", "Wilson",
        "Williams", "Zhang", "M\u00fcller", "Garc\u00eda"]
WORDS = ["Consulting", "Design", "Freight", "Garden", "Hardware", "Imports", "Joinery",
         "Kitchens", "Logistics", "Marine", "Nursery", "Outdoor", "Plumbing", "Roofing",
         "Supplies", "Textiles", "Upholstery", "Ventures", "Wholesale", "Engineering"]
CITIES = [("Auckland", "Auckland", "1010"), ("Wellington", "Wellington", "6011"),
          ("Christchurch", "Canterbury", "8011"), ("\u014ctautahi", "Waitaha", "8013"),
          ("Dunedin", "Otago", "9016"), ("Hamilton", "Waikato", "3204")]
LONG_TEXT = ("Annual maintenance agreement covering on-site visits, remote support, "
             "replacement parts & labour, \"priority\" call-outs and the yearly safety "
             "inspection of every unit listed in schedule A. ") * 4


class Gen:
    def __init__(self, seed, size):
        self.r = random.Random(seed)
        self.n = SIZES[size]
        self.data = {}
        self.journal_src = []      # (date, created, SourceType, SourceID, Reference, lines)

    def uid(self):
        return str(uuid.UUID(int=self.r.getrandbits(128), version=4))

    def day(self, lo=0, hi=DAYS - 1):
        return START + datetime.timedelta(days=self.r.randint(lo, hi))

    def stamp(self, d, later_days=0):
        base = datetime.datetime.combine(d, datetime.time()) + datetime.timedelta(
            days=self.r.randint(0, later_days), seconds=self.r.randint(28800, 64800),
            microseconds=self.r.randint(0, 999) * 1000)
        return fmt_updated(base)

    def add(self, coll, rid, rec):
        rec["@id"] = rid
        self.data.setdefault(coll, []).append(rec)
        return rec

    def run(self):
        self.settings()
        self.contacts()
        self.items()
        self.invoices()
        self.credit_notes()
        self.pre_over_payments()
        self.bank()
        self.manual_journals()
        self.quotes_orders()
        self.receipts_claims()
        self.repeating_and_links()
        self.contact_balances()
        self.journals()
        return self.data

    # Settings.
    def settings(self):
        self.org_id = self.uid()
        self.tax = {}
        for name, ttype, rtt, rate, ap in TAX_RATES:
            self.tax[ttype] = Decimal(rate)
            self.add("TaxRates", name, {
                "Name": name, "TaxType": ttype,
                "TaxComponents": [{"Name": "GST", "Rate": rate + ".0000", "IsCompound": "false",
                                   "IsNonRecoverable": "false"}],
                "Status": "ACTIVE", "ReportTaxType": rtt,
                "CanApplyToAssets": "true" if ap[0] else "false",
                "CanApplyToEquity": "true" if ap[1] else "false",
                "CanApplyToExpenses": "true" if ap[2] else "false",
                "CanApplyToLiabilities": "true" if ap[3] else "false",
                "CanApplyToRevenue": "true" if ap[4] else "false",
                "DisplayTaxRate": rate + ".0000", "EffectiveRate": rate + ".0000"})
        for code, desc in (("NZD", "New Zealand Dollar"), ("AUD", "Australian Dollar"),
                           ("USD", "United States Dollar"), ("EUR", "Euro"),
                           ("GBP", "British Pound")):
            self.add("Currencies", code, {"Code": code, "Description": desc})
        self.tracking = []
        for name, opts in (("Region", ["North", "South", "\u014ctautahi East", "West & Coast"]),
                           ("Department", ["Sales", "Operations", "R&D"])):
            tid = self.uid()
            options = [{"TrackingOptionID": self.uid(), "Name": o, "Status": "ACTIVE"} for o in opts]
            if name == "Region":
                options.append({"TrackingOptionID": self.uid(), "Name": "Old Region",
                                "Status": "ARCHIVED"})
            self.tracking.append((name, [(o["Name"], o["TrackingOptionID"]) for o in options
                                         if o["Status"] == "ACTIVE"], tid))
            self.add("TrackingCategories", tid, {"Name": name, "Status": "ACTIVE",
                                                 "TrackingCategoryID": tid, "Options": options})
        self.accounts = {}
        for code, name, typ, cls, ttype, extra in ACCOUNTS:
            aid = self.uid()
            rec = {"AccountID": aid, "Code": code, "Name": name, "Status": "ACTIVE", "Type": typ,
                   "TaxType": ttype, "Class": cls,
                   "EnablePaymentsToAccount": "false", "ShowInExpenseClaims": "false",
                   "BankAccountType": "", "ReportingCode": cls[:3], "ReportingCodeName": cls.title(),
                   "HasAttachments": "false", "UpdatedDateUTC": self.stamp(START - datetime.timedelta(days=30)),
                   "AddToWatchlist": "false"}
            if typ == "BANK":
                rec["BankAccountType"] = "BANK"
                rec["EnablePaymentsToAccount"] = "false"
            if code in ("429", "493"):
                rec["Description"] = "Expenses & sundries \u2013 see policy \"EXP-1\"."
            rec.update(extra)
            self.accounts[code] = rec
            self.add("Accounts", aid, rec)
        self.users = []
        for fn, ln, role in (("Aroha", "Ng\u0101ta", "ADMIN"), ("Ben", "O'Connor", "STANDARD"),
                             ("Chlo\u00e9", "M\u00fcller", "READONLY")):
            uid = self.uid()
            self.users.append(uid)
            self.add("Users", uid, {"UserID": uid, "EmailAddress": "%s@example.com" % fn.lower()[:3],
                                    "FirstName": fn, "LastName": ln,
                                    "UpdatedDateUTC": self.stamp(START), "IsSubscriber": "true" if role == "ADMIN" else "false",
                                    "OrganisationRole": role})
        for i in range(5):
            eid = self.uid()
            self.add("Employees", eid, {"EmployeeID": eid, "Status": "ACTIVE",
                                        "FirstName": FIRST[i * 3 % len(FIRST)], "LastName": LAST[i],
                                        "ExternalLink": {"Url": "https://example.com/staff/%d" % i,
                                                         "Description": "Profile"},
                                        "UpdatedDateUTC": self.stamp(START)})
        self.themes = []
        for i, name in enumerate(("Standard", "Special Projects & \"Premium\"")):
            bid = self.uid()
            self.themes.append(bid)
            self.add("BrandingThemes", bid, {"BrandingThemeID": bid, "Name": name,
                                             "LogoUrl": "https://example.com/logo%d.png" % i,
                                             "Type": "INVOICE", "SortOrder": str(i),
                                             "CreatedDateUTC": "2023-06-01T00:00:00"})
        self.add("Organisation", self.org_id, {
            "APIKey": "SANDBOXKEY0000000000000000000001", "Name": "K\u014dwhai Trading Ltd",
            "LegalName": "K\u014dwhai Trading Limited", "PaysTax": "true", "Version": "NZ",
            "OrganisationType": "COMPANY", "BaseCurrency": "NZD", "CountryCode": "NZ",
            "IsDemoCompany": "false", "OrganisationStatus": "ACTIVE",
            "RegistrationNumber": "1234567", "EmployerIdentificationNumber": "",
            "TaxNumber": "123-456-789", "FinancialYearEndDay": "31", "FinancialYearEndMonth": "3",
            "SalesTaxBasis": "INVOICE", "SalesTaxPeriod": "TWOMONTHS",
            "DefaultSalesTax": "Tax Exclusive", "DefaultPurchasesTax": "Tax Inclusive",
            "PeriodLockDate": "2023-12-31T00:00:00", "EndOfYearLockDate": "2023-03-31T00:00:00",
            "CreatedDateUTC": "2023-06-01T02:03:04", "OrganisationEntityType": "COMPANY",
            "Timezone": "NEWZEALANDSTANDARDTIME", "ShortCode": "!kW7tQ",
            "OrganisationID": self.org_id, "Edition": "BUSINESS", "Class": "PREMIUM",
            "LineOfBusiness": "Wholesale & retail of outdoor goods",
            "Addresses": [{"AddressType": "POBOX", "AddressLine1": "PO Box 1234",
                           "City": "Wellington", "Region": "", "PostalCode": "6140",
                           "Country": "New Zealand", "AttentionTo": "Accounts"},
                          {"AddressType": "STREET", "AddressLine1": "12 K\u014dwhai Street",
                           "AddressLine2": "Level 3", "City": "Wellington",
                           "PostalCode": "6011", "Country": "New Zealand"}],
            "Phones": [{"PhoneType": "OFFICE", "PhoneNumber": "4721234", "PhoneAreaCode": "04",
                        "PhoneCountryCode": "64"}],
            "ExternalLinks": [{"LinkType": "Website", "Url": "https://kowhai.example.com"}],
            "PaymentTerms": {"Bills": {"Day": "20", "Type": "OFFOLLOWINGMONTH"},
                             "Sales": {"Day": "20", "Type": "DAYSAFTERBILLDATE"}}})
        self.groups = []
        for name in ("Preferred Customers", "Suppliers \u2013 Overseas", "Trade & Retail"):
            gid = self.uid()
            self.groups.append({"ContactGroupID": gid, "Name": name, "Status": "ACTIVE",
                                "Contacts": []})
            self.add("ContactGroups", gid, self.groups[-1])

    def contacts(self):
        self.contact_list = []
        names = set()
        for i in range(self.n["contacts"]):
            if i < len(SPECIAL_NAMES):
                name = SPECIAL_NAMES[i]
            else:
                name = "%s %s %s" % (self.r.choice(LAST), self.r.choice(WORDS),
                                     self.r.choice(["Ltd", "Limited", "& Sons", "Co", "NZ", "Group"]))
                if name in names:
                    name = "%s %d" % (name, i)
            names.add(name)
            cid = self.uid()
            fn, ln = self.r.choice(FIRST), self.r.choice(LAST)
            city, region, pc = self.r.choice(CITIES)
            customer = i % 3 != 2
            supplier = i % 3 != 0
            status = "ARCHIVED" if i % 37 == 36 else "ACTIVE"
            rec = {"ContactID": cid, "ContactNumber": "C%05d" % (i + 1),
                   "AccountNumber": "ACC-%04d" % (i + 1), "ContactStatus": status,
                   "Name": name, "FirstName": fn, "LastName": ln,
                   "EmailAddress": "%s.%s@example.com" % (fn.lower(), ln.lower().replace("'", "")),
                   "BankAccountDetails": "01-0123-%07d-00" % i, "TaxNumber": "%09d" % (i * 7919),
                   "AccountsReceivableTaxType": "OUTPUT2", "AccountsPayableTaxType": "INPUT2",
                   "Addresses": [{"AddressType": "POBOX", "AddressLine1": "PO Box %d" % (100 + i),
                                  "City": city, "Region": region, "PostalCode": pc,
                                  "Country": "New Zealand", "AttentionTo": fn},
                                 {"AddressType": "STREET",
                                  "AddressLine1": "%d %s Road" % (i + 1, self.r.choice(LAST)),
                                  "AddressLine2": "Unit %d" % (i % 9 + 1) if i % 4 == 0 else "",
                                  "AddressLine3": "Gate %d" % (i % 5 + 1) if i % 8 == 0 else None,
                                  "City": city, "Region": region, "PostalCode": pc,
                                  "Country": "New Zealand"}],
                   "Phones": [{"PhoneType": t, "PhoneNumber": "%07d" % self.r.randint(2000000, 9999999) if t != "FAX" or i % 5 == 0 else "",
                               "PhoneAreaCode": "09" if t != "MOBILE" else "021",
                               "PhoneCountryCode": "64"} for t in ("DEFAULT", "DDI", "FAX", "MOBILE")],
                   "UpdatedDateUTC": self.stamp(self.day(0, 600), 30),
                   "ContactGroups": [],
                   "IsSupplier": "true" if supplier else "false",
                   "IsCustomer": "true" if customer else "false",
                   "DefaultCurrency": "USD" if i % 20 == 7 else "NZD",
                   "ContactPersons": [], "HasAttachments": "false", "HasValidationErrors": "false"}
            if i % 4 == 1:
                rec["ContactPersons"] = [{"FirstName": self.r.choice(FIRST), "LastName": self.r.choice(LAST),
                                          "EmailAddress": "person%d.%d@example.com" % (i, k),
                                          "IncludeInEmails": "true" if k == 0 else "false"}
                                         for k in range(1 + i % 3)]
            if i % 6 == 0:
                rec["Website"] = "https://c%d.example.com" % i
                rec["PaymentTerms"] = {"Sales": {"Day": "20", "Type": "OFFOLLOWINGMONTH"}}
            if i % 6 == 1:
                rec["PaymentTerms"] = {"Bills": {"Day": "15", "Type": "OFFOLLOWINGMONTH"}}
            if i % 10 == 3:
                rec["SalesDefaultAccountCode"] = "200"
                rec["PurchasesDefaultAccountCode"] = "429"
                rec["BrandingTheme"] = {"BrandingThemeID": self.themes[1],
                                        "Name": "Special Projects & \"Premium\""}
                rec["BatchPayments"] = {"BankAccountNumber": "0102030405060700",
                                        "BankAccountName": name[:30], "Details": "Inv & ref"}
                rec["Discount"] = "5.00"
            if i % 15 == 0:
                g = self.groups[i % 3]
                g["Contacts"].append({"ContactID": cid, "Name": name})
                rec["ContactGroups"] = [{"ContactGroupID": g["ContactGroupID"], "Name": g["Name"],
                                         "Status": "ACTIVE", "Contacts": []}]
            self.contact_list.append(rec)
            self.add("Contacts", cid, rec)
        self.customers = [c for c in self.contact_list if c["IsCustomer"] == "true"]
        self.suppliers = [c for c in self.contact_list if c["IsSupplier"] == "true"]

    def items(self):
        self.item_list = []
        for i in range(30):
            iid = self.uid()
            tracked = i % 5 == 0
            price = Decimal(self.r.randint(500, 90000)) / 100
            rec = {"ItemID": iid, "Code": "ITM-%03d" % (i + 1),
                   "Description": "Item %d \u2013 %s" % (i + 1, self.r.choice(WORDS)) if i != 3 else LONG_TEXT,
                   "PurchaseDescription": "Bought: item %d" % (i + 1),
                   "UpdatedDateUTC": self.stamp(self.day(0, 300)),
                   "PurchaseDetails": {"UnitPrice": qty_text(price * Decimal("0.6")),
                                       "AccountCode": "310" if tracked else "429",
                                       "COGSAccountCode": "310" if tracked else None,
                                       "TaxType": "INPUT2"},
                   "SalesDetails": {"UnitPrice": qty_text(price), "AccountCode": "200",
                                    "TaxType": "OUTPUT2"},
                   "Name": "Item %d & \"variant\" %s" % (i + 1, "\u00e9" * (i % 2)),
                   "IsTrackedAsInventory": "true" if tracked else "false",
                   "IsSold": "true", "IsPurchased": "true" if i % 7 else "false"}
            if tracked:
                rec["InventoryAssetAccountCode"] = "630"
                rec["TotalCostPool"] = money(price * 6)
                rec["QuantityOnHand"] = "10.0000"
            self.item_list.append(rec)
            self.add("Items", iid, rec)

    # Documents.
    def line_items(self, sales, count=None, with_ids=True):
        lines = []
        for k in range(count or self.r.randint(1, 4)):
            li = {}
            if with_ids:
                li["LineItemID"] = self.uid()
            if self.r.random() < 0.3:
                item = self.r.choice(self.item_list)
                li["ItemCode"] = item["Code"]
                li["Description"] = item["Description"]
                unit = dec(item["SalesDetails" if sales else "PurchaseDetails"]["UnitPrice"])
            else:
                li["Description"] = LONG_TEXT if self.r.random() < 0.01 else "%s %s service #%d" % (
                    self.r.choice(WORDS), "fee" if sales else "charge", self.r.randint(1, 999))
                unit = Decimal(self.r.randint(1000, 250000)) / 100
            li["UnitAmount"] = money(unit)
            li["TaxType"] = "OUTPUT2" if sales else self.r.choice(["INPUT2", "INPUT2", "NONE"])
            li["AccountCode"] = self.r.choice(SALES_CODES if sales else COST_CODES)
            li["Quantity"] = qty_text(self.r.randint(1, 12))
            if self.r.random() < 0.1 and sales:
                li["DiscountRate"] = "10.00"
            tracking = []
            if self.r.random() < 0.35:
                for name, opts, tid in self.tracking[: self.r.randint(1, 2)]:
                    option, option_id = self.r.choice(opts)
                    tracking.append({"Name": name, "Option": option, "TrackingCategoryID": tid,
                                     "TrackingOptionID": option_id})
            li["Tracking"] = tracking
            lines.append(li)
        return lines

    def pay(self, inv, amount, date, bank_code, kind, doc_key="Invoice"):
        pid = self.uid()
        acct = self.accounts[bank_code]
        is_rec = kind in ("ACCREC", "ACCRECCREDIT", "RECEIVE-PREPAYMENT", "RECEIVE-OVERPAYMENT")
        ptype = {"ACCREC": "ACCRECPAYMENT", "ACCPAY": "ACCPAYPAYMENT",
                 "ACCRECCREDIT": "ARCREDITPAYMENT", "ACCPAYCREDIT": "APCREDITPAYMENT"}.get(kind, "ACCRECPAYMENT")
        ref = self.r.choice(["", "Chq %d" % self.r.randint(100, 999), "DD & ref \"%d\"" % self.r.randint(1, 99)])
        upd = self.stamp(date, 2)
        idkey = doc_key + "ID"
        rate = inv.get("CurrencyRate", "1.000000")
        pay = {"PaymentID": pid, "Date": fmt_date(date), "BankAmount": money(amount),
               "Amount": money(amount), "Reference": ref, "CurrencyRate": rate,
               "PaymentType": ptype, "Status": "AUTHORISED", "UpdatedDateUTC": upd,
               "HasAccount": "true", "IsReconciled": "true" if self.r.random() < 0.7 else "false",
               "Account": {"AccountID": acct["AccountID"], "Code": bank_code},
               doc_key: {idkey: inv[idkey], doc_key + "Number": inv.get(doc_key + "Number", ""),
                         "Type": inv["Type"], "CurrencyCode": inv.get("CurrencyCode", "NZD"),
                         "Contact": dict(inv["Contact"])},
               "HasValidationErrors": "false"}
        self.add("Payments", pid, pay)
        inv.setdefault("Payments", []).append({"PaymentID": pid, "Date": fmt_date(date),
                                               "Amount": money(amount), "Reference": ref,
                                               "CurrencyRate": rate, "HasAccount": "true",
                                               "HasValidationErrors": "false"})
        base = amount / dec(rate, Decimal(1))
        sign = 1 if is_rec else -1
        self.journal_src.append((date, upd, ptype, pid, ref, [
            (bank_code, sign * base, 0, None, None),
            ("610" if is_rec else "800", -sign * base, 0, None, None)]))
        return pay

    def doc_journal(self, rec, kind, date, upd, doc_id, ref, line_key="LineItems"):
        self.journal_src.append((date, upd, kind, doc_id, ref, document_journal_lines(rec, kind, line_key)))

    def invoices(self):
        self.invoice_list = []
        statuses = ["PAID"] * 45 + ["AUTHORISED"] * 30 + ["DRAFT"] * 10 + ["SUBMITTED"] * 6 + \
                   ["VOIDED"] * 5 + ["DELETED"] * 4
        numbers = {"ACCREC": 0, "ACCPAY": 0}
        for i in range(self.n["invoices"]):
            kind = "ACCREC" if self.r.random() < 0.62 else "ACCPAY"
            contact = self.r.choice(self.customers if kind == "ACCREC" else self.suppliers)
            date = self.day()
            due = date + datetime.timedelta(days=self.r.choice([7, 14, 20, 30]))
            status = self.r.choice(statuses)
            iid = self.uid()
            numbers[kind] += 1
            currency = "USD" if contact["DefaultCurrency"] == "USD" else "NZD"
            rec = {"Type": kind, "InvoiceID": iid,
                   "InvoiceNumber": ("INV-%05d" % numbers[kind]) if kind == "ACCREC" else
                   ("" if i % 9 == 0 else "BILL %d/%s" % (numbers[kind], "A" if i % 2 else "B")),
                   "Reference": self.r.choice(["", "PO %d" % self.r.randint(1000, 9999),
                                               "Job \"%s\" & more" % self.r.choice(WORDS),
                                               "R\u00e9f\u00e9rence %d" % i]),
                   "Payments": [], "CreditNotes": [], "Prepayments": [], "Overpayments": [],
                   "AmountDue": "0.00", "AmountPaid": "0.00", "AmountCredited": "0.00",
                   "CurrencyRate": "1.000000" if currency == "NZD" else "%.6f" % (0.55 + self.r.random() * 0.1),
                   "IsDiscounted": "false", "HasAttachments": "true" if i % 50 == 0 else "false",
                   "HasErrors": "false",
                   "Contact": {"ContactID": contact["ContactID"], "Name": contact["Name"]},
                   "Date": fmt_date(date), "DueDate": fmt_date(due),
                   "BrandingThemeID": self.themes[i % 7 == 0],
                   "Status": status,
                   "LineAmountTypes": self.r.choice(["Exclusive"] * 6 + ["Inclusive"] * 3 + ["NoTax"]),
                   "LineItems": self.line_items(kind == "ACCREC"),
                   "SubTotal": "0.00", "TotalTax": "0.00", "Total": "0.00", "TotalDiscount": None,
                   "UpdatedDateUTC": None, "CurrencyCode": currency}
            total = compute_lines(rec, self.tax)
            if any(li.get("DiscountRate") for li in rec["LineItems"]):
                disc = sum(dec(li["Quantity"]) * dec(li["UnitAmount"]) * dec(li.get("DiscountRate")) / 100
                           for li in rec["LineItems"])
                rec["TotalDiscount"] = money(disc)
            rec["UpdatedDateUTC"] = self.stamp(date, 40)
            if kind == "ACCREC":
                rec["SentToContact"] = "true" if status in ("AUTHORISED", "PAID") and i % 3 else "false"
            if status == "AUTHORISED" and self.r.random() < 0.2:
                rec["ExpectedPaymentDate"] = fmt_date(due + datetime.timedelta(days=5))
            if status == "AUTHORISED" and kind == "ACCPAY" and self.r.random() < 0.2:
                rec["PlannedPaymentDate"] = fmt_date(due)
            rec["Url"] = "https://example.com/invoices/%d?a=1&b=2" % i if i % 40 == 0 else None
            paid = Decimal(0)
            bank = "092" if currency == "USD" else self.r.choice(["090", "090", "091"])
            if status in ("AUTHORISED", "PAID", "VOIDED"):
                self.doc_journal(rec, kind, date, rec["UpdatedDateUTC"], iid, rec["Reference"])
            if status == "PAID":
                parts = 1 if self.r.random() < 0.85 else 2
                first = (total / 2).quantize(Decimal("0.01")) if parts == 2 else total
                pdate = min(due + datetime.timedelta(days=self.r.randint(-5, 20)),
                            START + datetime.timedelta(days=DAYS - 1))
                pdate = max(pdate, date)
                self.pay(rec, first, pdate, bank, kind)
                if parts == 2:
                    self.pay(rec, total - first, pdate, bank, kind)
                paid = total
                rec["FullyPaidOnDate"] = fmt_date(pdate)
            elif status == "AUTHORISED" and self.r.random() < 0.2 and total > 1:
                part = (total / 3).quantize(Decimal("0.01"))
                self.pay(rec, part, date + datetime.timedelta(days=3), bank, kind)
                paid = part
            rec["AmountPaid"] = money(paid)
            rec["AmountDue"] = money(total - paid) if status in ("AUTHORISED", "PAID", "SUBMITTED", "DRAFT") else "0.00"
            self.invoice_list.append(rec)
            self.add("Invoices", iid, rec)

    def credit_notes(self):
        open_inv = {"ACCREC": [], "ACCPAY": []}
        for inv in self.invoice_list:
            if inv["Status"] == "AUTHORISED" and dec(inv["AmountDue"]) > 20:
                open_inv[inv["Type"]].append(inv)
        by_id = {c["ContactID"]: c for c in self.contact_list}
        for i in range(self.n["credit_notes"]):
            kind = "ACCRECCREDIT" if i % 3 else "ACCPAYCREDIT"
            inv_kind = "ACCREC" if kind == "ACCRECCREDIT" else "ACCPAY"
            status = self.r.choice(["PAID", "PAID", "AUTHORISED", "DRAFT", "VOIDED"])
            target = None
            pool = open_inv[inv_kind]
            while status == "PAID" and pool and target is None:
                v = pool[self.r.randrange(len(pool))]
                if v["Status"] == "AUTHORISED" and dec(v["AmountDue"]) > 20:
                    target = v
                else:   # settled by an earlier credit: no longer a candidate
                    pool.remove(v)
            contact = (by_id[target["Contact"]["ContactID"]] if target else
                       self.r.choice(self.customers if inv_kind == "ACCREC" else self.suppliers))
            date = self.day()
            if target:
                date = max(date, datetime.date.fromisoformat(target["Date"][:10]))
            cid = self.uid()
            rec = {"CreditNoteID": cid, "CreditNoteNumber": "CN-%04d" % (i + 1), "Payments": [],
                   "Type": kind, "Reference": self.r.choice(["", "Returned goods", "Refund & credit"]),
                   "RemainingCredit": "0.00", "Allocations": [], "HasAttachments": "false",
                   "Contact": {"ContactID": contact["ContactID"], "Name": contact["Name"]},
                   "Date": fmt_date(date), "DueDate": fmt_date(date), "Status": status,
                   "LineAmountTypes": "Exclusive",
                   "LineItems": self.line_items(inv_kind == "ACCREC", 1),
                   "SubTotal": "0", "TotalTax": "0", "Total": "0",
                   "UpdatedDateUTC": self.stamp(date, 10), "CurrencyCode": "NZD",
                   "CurrencyRate": "1.000000", "SentToContact": "false",
                   "BrandingThemeID": self.themes[0]}
            if target:   # keep the credit below the invoice's amount due
                li = rec["LineItems"][0]
                li["Quantity"] = "1.0000"
                li["UnitAmount"] = money(dec(target["AmountDue"]) / 4)
                li["DiscountRate"] = None
            total = compute_lines(rec, self.tax)
            remaining = total
            if target and total <= dec(target["AmountDue"]):
                rec["Allocations"] = [{"AllocationID": self.uid(), "Amount": money(total),
                                       "Date": fmt_date(date),
                                       "Invoice": {"InvoiceID": target["InvoiceID"],
                                                   "InvoiceNumber": target["InvoiceNumber"],
                                                   "Payments": [], "CreditNotes": [],
                                                   "Prepayments": [], "Overpayments": [],
                                                   "HasErrors": "false", "IsDiscounted": "false",
                                                   "LineItems": []}, "IsDeleted": "false"}]
                target["CreditNotes"].append({"CreditNoteID": cid, "CreditNoteNumber": rec["CreditNoteNumber"],
                                              "AppliedAmount": money(total),
                                              "Date": fmt_date(date), "Total": money(total)})
                target["AmountCredited"] = money(dec(target["AmountCredited"]) + total)
                target["AmountDue"] = money(dec(target["AmountDue"]) - total)
                if dec(target["AmountDue"]) == 0:
                    target["Status"] = "PAID"
                    target["FullyPaidOnDate"] = fmt_date(date)
                remaining = Decimal(0)
            elif status == "PAID":
                status = rec["Status"] = "AUTHORISED"
            rec["RemainingCredit"] = money(remaining if status == "AUTHORISED" else 0)
            if status in ("AUTHORISED", "PAID"):
                self.doc_journal(rec, kind, date, rec["UpdatedDateUTC"], cid, rec["Reference"])
            if status == "PAID":
                rec["FullyPaidOnDate"] = fmt_date(date)
            self.add("CreditNotes", cid, rec)

    def pre_over_payments(self):
        for coll, key, count in (("Prepayments", "Prepayment", 12), ("Overpayments", "Overpayment", 10)):
            for i in range(count):
                sales = i % 2 == 0
                contact = self.r.choice(self.customers if sales else self.suppliers)
                date = self.day()
                pid = self.uid()
                kind = ("RECEIVE-" if sales else "SPEND-") + key.upper()
                rec = {"Contact": {"ContactID": contact["ContactID"], "Name": contact["Name"]},
                       "Date": fmt_date(date), "Status": "AUTHORISED",
                       "LineAmountTypes": "Inclusive" if coll == "Prepayments" else "NoTax",
                       "LineItems": self.line_items(sales, 1),
                       "SubTotal": "0", "TotalTax": "0", "Total": "0",
                       "UpdatedDateUTC": self.stamp(date, 5), "CurrencyCode": "NZD",
                       key + "ID": pid, "CurrencyRate": "1.000000", "Type": kind,
                       "RemainingCredit": "0", "Allocations": [], "Payments": [],
                       "HasAttachments": "false"}
                if coll == "Prepayments":
                    rec["Reference"] = "Deposit %d" % i
                for li in rec["LineItems"]:
                    li["AccountCode"] = "610" if sales else "800"
                    if coll == "Overpayments":
                        li["TaxType"] = "NONE"
                total = compute_lines(rec, self.tax)
                rec["RemainingCredit"] = money(total)
                if i % 3 == 0:   # allocate part to an open invoice of the contact
                    target = next((v for v in self.invoice_list
                                   if v["Contact"]["ContactID"] == contact["ContactID"]
                                   and v["Status"] == "AUTHORISED" and dec(v["AmountDue"]) > total), None)
                    if target:
                        amt = (total / 2).quantize(Decimal("0.01"))
                        rec["Allocations"] = [{"AllocationID": self.uid(), "Amount": money(amt),
                                               "Date": fmt_date(date),
                                               "Invoice": {"InvoiceID": target["InvoiceID"],
                                                           "InvoiceNumber": target["InvoiceNumber"]}}]
                        rec["RemainingCredit"] = money(total - amt)
                        target[coll].append({key + "ID": pid, "Date": fmt_date(date),
                                             "AppliedAmount": money(amt), "Total": money(total)})
                        target["AmountDue"] = money(dec(target["AmountDue"]) - amt)
                self.add(coll, pid, rec)

    def bank(self):
        for i in range(self.n["bank"]):
            receive = self.r.random() < 0.4
            contact = self.r.choice(self.customers if receive else self.suppliers)
            date = self.day()
            bid = self.uid()
            code = self.r.choice(["090", "090", "091"])
            acct = self.accounts[code]
            status = "DELETED" if i % 29 == 0 else "AUTHORISED"
            rec = {"Contact": {"ContactID": contact["ContactID"], "ContactStatus": contact["ContactStatus"],
                               "Name": contact["Name"], "HasValidationErrors": "false"},
                   "Date": fmt_date(date), "Status": status,
                   "LineAmountTypes": self.r.choice(["Inclusive", "Exclusive"]),
                   "LineItems": self.line_items(receive, self.r.randint(1, 2)),
                   "SubTotal": "0", "TotalTax": "0", "Total": "0",
                   "UpdatedDateUTC": self.stamp(date, 3), "CurrencyCode": "NZD",
                   "BankTransactionID": bid,
                   "BankAccount": {"AccountID": acct["AccountID"], "Code": code, "Name": acct["Name"]},
                   "Type": "RECEIVE" if receive else "SPEND",
                   "Reference": self.r.choice(["", "EFTPOS & card", "Transfer \"%d\"" % i]),
                   "IsReconciled": "true" if self.r.random() < 0.6 else "false",
                   "HasAttachments": "false"}
            compute_lines(rec, self.tax)
            if status == "AUTHORISED":
                self.doc_journal(rec, rec["Type"], date, rec["UpdatedDateUTC"], bid, rec["Reference"])
            self.add("BankTransactions", bid, rec)
        for i in range(12):
            date = self.day()
            amount = Decimal(self.r.randint(10000, 500000)) / 100
            frm, to = ("090", "091") if i % 2 == 0 else ("091", "090")
            tid, from_bt, to_bt = self.uid(), self.uid(), self.uid()
            upd = self.stamp(date)
            for bt_id, code, typ, other in ((from_bt, frm, "SPEND-TRANSFER", to), (to_bt, to, "RECEIVE-TRANSFER", frm)):
                acct = self.accounts[code]
                self.add("BankTransactions", bt_id, {
                    "Date": fmt_date(date), "Status": "AUTHORISED", "LineAmountTypes": "NoTax",
                    "LineItems": [], "SubTotal": money(amount), "TotalTax": "0.00",
                    "Total": money(amount), "UpdatedDateUTC": upd, "CurrencyCode": "NZD",
                    "BankTransactionID": bt_id,
                    "BankAccount": {"AccountID": acct["AccountID"], "Code": code, "Name": acct["Name"]},
                    "Type": typ, "IsReconciled": "true", "HasAttachments": "false"})
            self.add("BankTransfers", tid, {
                "BankTransferID": tid, "CreatedDateUTC": upd, "Date": fmt_date(date),
                "FromBankAccount": {"AccountID": self.accounts[frm]["AccountID"], "Code": frm,
                                    "Name": self.accounts[frm]["Name"]},
                "ToBankAccount": {"AccountID": self.accounts[to]["AccountID"], "Code": to,
                                  "Name": self.accounts[to]["Name"]},
                "Amount": money(amount), "FromBankTransactionID": from_bt,
                "ToBankTransactionID": to_bt, "FromIsReconciled": "true", "ToIsReconciled": "false",
                "Reference": "Sweep %d" % i, "HasAttachments": "false", "CurrencyRate": "1.000000"})
            self.journal_src.append((date, upd, "TRANSFER", tid, "Sweep %d" % i,
                                     [(to, amount, 0, None, None), (frm, -amount, 0, None, None)]))

    def manual_journals(self):
        for i in range(25):
            date = self.day()
            mid = self.uid()
            amount = Decimal(self.r.randint(5000, 900000)) / 100
            debit = self.r.choice(["477", "433", "720", "469"])
            credit = self.r.choice(["825", "900", "970"])
            status = self.r.choice(["POSTED"] * 5 + ["DRAFT", "VOIDED"])
            lines = [{"LineAmount": money(amount), "AccountCode": debit,
                      "Description": "Accrual & adjustment \u2013 %d" % i, "TaxType": "NONE",
                      "TaxAmount": "0.00", "IsBlank": "false", "Tracking": []},
                     {"LineAmount": money(-amount), "AccountCode": credit,
                      "Description": "Contra \"%d\"" % i, "TaxType": "NONE", "TaxAmount": "0.00",
                      "IsBlank": "false", "Tracking": []}]
            if i % 3 == 0:     # some lines tracked (chosen without drawing from the generator)
                name, opts, tid = self.tracking[0]
                option, option_id = opts[i % len(opts)]
                lines[0]["Tracking"] = [{"Name": name, "Option": option, "TrackingCategoryID": tid,
                                         "TrackingOptionID": option_id}]
            upd = self.stamp(date)
            self.add("ManualJournals", mid, {
                "Date": fmt_date(date), "Status": status, "LineAmountTypes": "NoTax",
                "UpdatedDateUTC": upd, "ManualJournalID": mid,
                "Narration": "Month-end journal %d: wages, insurance & \"other\" items" % i,
                "JournalLines": lines, "ShowOnCashBasisReports": "true", "HasAttachments": "false",
                "Url": "https://example.com/mj/%d" % i if i % 5 == 0 else None})
            if status == "POSTED":
                self.journal_src.append((date, upd, "MANJOURNAL", mid, "", [
                    (debit, amount, 0, "NONE", lines[0]), (credit, -amount, 0, "NONE", lines[1])]))

    def quotes_orders(self):
        for i in range(60):
            contact = self.r.choice(self.customers)
            date = self.day()
            qid = self.uid()
            rec = {"QuoteID": qid, "QuoteNumber": "QU-%04d" % (i + 1),
                   "Reference": "Quote ref %d" % i, "Terms": "Valid 30 days; E&OE",
                   "Contact": {"ContactID": contact["ContactID"], "Name": contact["Name"]},
                   "LineItems": self.line_items(True), "Date": fmt_date(date),
                   "DateString": fmt_date(date), "ExpiryDate": fmt_date(date + datetime.timedelta(days=30)),
                   "ExpiryDateString": fmt_date(date + datetime.timedelta(days=30)),
                   "Status": ["DRAFT", "SENT", "ACCEPTED", "DECLINED", "INVOICED"][i % 5],
                   "CurrencyRate": "1.000000", "CurrencyCode": "NZD",
                   "SubTotal": "0", "TotalTax": "0", "Total": "0", "TotalDiscount": "0.00",
                   "Title": "Quote for %s" % contact["Name"], "Summary": "Supply & install",
                   "BrandingThemeID": self.themes[0], "UpdatedDateUTC": self.stamp(date, 5),
                   "LineAmountTypes": "EXCLUSIVE"}
            rec["LineAmountTypes"] = "Exclusive"
            compute_lines(rec, self.tax)
            rec["LineAmountTypes"] = "EXCLUSIVE"
            self.add("Quotes", qid, rec)
        for i in range(60):
            contact = self.r.choice(self.suppliers)
            date = self.day()
            pid = self.uid()
            rec = {"PurchaseOrderID": pid, "PurchaseOrderNumber": "PO-%04d" % (i + 1),
                   "DateString": fmt_date(date), "Date": fmt_date(date),
                   "DeliveryDateString": fmt_date(date + datetime.timedelta(days=14)),
                   "DeliveryDate": fmt_date(date + datetime.timedelta(days=14)),
                   "DeliveryAddress": "12 K\u014dwhai Street\nWellington 6011",
                   "AttentionTo": "Receiving & stores", "Telephone": "04 472 1234",
                   "DeliveryInstructions": "Leave at the \"back\" door",
                   "ExpectedArrivalDate": fmt_date(date + datetime.timedelta(days=12)),
                   "HasErrors": "false", "IsDiscounted": "false", "Reference": "Ref %d" % i,
                   "Type": "PURCHASEORDER", "CurrencyRate": "1.000000", "CurrencyCode": "NZD",
                   "Contact": {"ContactID": contact["ContactID"], "Name": contact["Name"]},
                   "BrandingThemeID": self.themes[0],
                   "Status": ["DRAFT", "SUBMITTED", "AUTHORISED", "BILLED", "DELETED"][i % 5],
                   "LineAmountTypes": "Exclusive", "LineItems": self.line_items(False),
                   "SubTotal": "0", "TotalTax": "0", "Total": "0", "TotalDiscount": "0.00",
                   "UpdatedDateUTC": self.stamp(date, 5), "HasAttachments": "false",
                   "SentToContact": "false"}
            compute_lines(rec, self.tax)
            self.add("PurchaseOrders", pid, rec)

    def receipts_claims(self):
        receipts = []
        for i in range(20):
            contact = self.r.choice(self.suppliers)
            date = self.day()
            rid = self.uid()
            rec = {"ReceiptID": rid, "ReceiptNumber": str(i + 1), "Status": ["DRAFT", "SUBMITTED", "AUTHORISED", "DECLINED"][i % 4],
                   "User": {"UserID": self.users[i % 3]},
                   "Contact": {"ContactID": contact["ContactID"], "Name": contact["Name"]},
                   "Date": fmt_date(date), "UpdatedDateUTC": self.stamp(date, 2),
                   "Reference": "Taxi & parking %d" % i, "LineAmountTypes": "Inclusive",
                   "LineItems": self.line_items(False, self.r.randint(1, 3), with_ids=False),
                   "SubTotal": "0", "TotalTax": "0", "Total": "0",
                   "HasAttachments": "false", "Url": "https://example.com/receipts/%d" % i}
            for li in rec["LineItems"]:
                li["AccountCode"] = self.r.choice(["429", "449", "493"])
            compute_lines(rec, self.tax)
            receipts.append(rec)
            self.add("Receipts", rid, rec)
        for i in range(6):
            cid = self.uid()
            mine = [r for r in receipts if r["User"]["UserID"] == self.users[i % 3]][: 2]
            total = sum(dec(r["Total"]) for r in mine)
            status = ["SUBMITTED", "AUTHORISED", "PAID"][i % 3]
            upd = self.stamp(self.day())
            self.add("ExpenseClaims", cid, {
                "ExpenseClaimID": cid, "Status": status, "UpdatedDateUTC": upd,
                "User": {"UserID": self.users[i % 3]},
                "Receipts": [{"ReceiptID": r["ReceiptID"], "ReceiptNumber": r["ReceiptNumber"],
                              "Total": r["Total"], "Status": r["Status"]} for r in mine],
                "Payments": [{"PaymentID": self.uid(), "Date": fmt_date(self.day()),
                              "Amount": money(total), "Reference": "Reimbursed"}] if status == "PAID" else [],
                "Total": money(total), "AmountDue": "0.00" if status == "PAID" else money(total),
                "AmountPaid": money(total) if status == "PAID" else "0.00",
                "PaymentDueDate": fmt_date(self.day()), "ReportingDate": fmt_date(self.day())})

    def repeating_and_links(self):
        for i in range(10):
            contact = self.r.choice(self.customers)
            rid = self.uid()
            start = self.day(0, 300)
            rec = {"Schedule": {"Period": str(1 + i % 3), "Unit": ["WEEKLY", "MONTHLY"][i % 2],
                                "DueDate": "20", "DueDateType": "OFFOLLOWINGMONTH",
                                "StartDate": fmt_date(start),
                                "NextScheduledDate": fmt_date(start + datetime.timedelta(days=30)),
                                "EndDate": fmt_date(start + datetime.timedelta(days=365)) if i % 2 else None},
                   "RepeatingInvoiceID": rid, "ID": rid, "Type": "ACCREC" if i % 4 else "ACCPAY",
                   "Reference": "Monthly retainer & support %d" % i,
                   "HasAttachments": "false", "ApprovedForSending": "false", "SendCopy": "false",
                   "MarkAsSent": "false", "IncludePDF": "false",
                   "Contact": {"ContactID": contact["ContactID"], "Name": contact["Name"]},
                   "Status": ["AUTHORISED", "DRAFT"][i % 2 == 1 and i % 3 == 0],
                   "LineAmountTypes": "Exclusive", "LineItems": self.line_items(True),
                   "SubTotal": "0", "TotalTax": "0", "Total": "0", "CurrencyCode": "NZD",
                   "BrandingThemeID": self.themes[0]}
            compute_lines(rec, self.tax)
            self.add("RepeatingInvoices", rid, rec)
        bills = [v for v in self.invoice_list if v["Type"] == "ACCPAY" and v["LineItems"]][:6]
        sales = [v for v in self.invoice_list if v["Type"] == "ACCREC" and v["LineItems"]][:6]
        for i, (b, s) in enumerate(zip(bills, sales)):
            lid = self.uid()
            self.add("LinkedTransactions", lid, {
                "LinkedTransactionID": lid, "SourceTransactionID": b["InvoiceID"],
                "SourceLineItemID": b["LineItems"][0]["LineItemID"],
                "ContactID": s["Contact"]["ContactID"],
                "TargetTransactionID": s["InvoiceID"] if i % 2 == 0 else None,
                "TargetLineItemID": s["LineItems"][0]["LineItemID"] if i % 2 == 0 else None,
                "Status": "BILLED" if i % 2 == 0 else "APPROVED", "Type": "BILLABLEEXPENSE",
                "UpdatedDateUTC": b["UpdatedDateUTC"], "SourceTransactionTypeCode": "ACCPAY"})

    def contact_balances(self):
        today = START + datetime.timedelta(days=DAYS - 1)
        bal = {}
        for inv in self.invoice_list:
            if inv["Status"] != "AUTHORISED":
                continue
            side = "AccountsReceivable" if inv["Type"] == "ACCREC" else "AccountsPayable"
            b = bal.setdefault(inv["Contact"]["ContactID"], {
                "AccountsReceivable": [Decimal(0), Decimal(0)], "AccountsPayable": [Decimal(0), Decimal(0)]})
            due = dec(inv["AmountDue"])
            b[side][0] += due
            if inv["DueDate"][:10] < today.isoformat():
                b[side][1] += due
        for c in self.contact_list:
            b = bal.get(c["ContactID"])
            if b:
                c["Balances"] = {k: {"Outstanding": money(v[0]), "Overdue": money(v[1])}
                                 for k, v in b.items()}

    def journals(self):
        tax_names = {t[1]: t[0] for t in TAX_RATES}
        self.journal_src.sort(key=lambda j: (j[0], j[1]))
        for n, (date, upd, stype, sid, ref, lines) in enumerate(self.journal_src, 1):
            jid = self.uid()
            rec = journal_record(jid, n, date, upd, stype, sid, ref, lines, self.accounts,
                                 tax_names, self.uid)
            self.add("Journals", jid, rec)


def second_org(rng_seed):
    """A small second organisation (chart of accounts and settings only)."""
    g = Gen(rng_seed + 7919, "small")
    g.settings()
    org = g.data["Organisation"][0]
    org["Name"] = org["LegalName"] = "Harbour View Holdings"
    org["ShortCode"] = "!hV2pX"
    return g.data


def dataset_key(size, seed):
    """Names a generated data set: the generator's own source takes part, so
    a changed generator never reuses an old cached set."""
    import hashlib
    import os
    h = hashlib.sha256()
    here = os.path.dirname(os.path.abspath(__file__))
    for name in ("generator.py", "docs.py", "xmlio.py"):
        with open(os.path.join(here, name), "rb") as f:
            h.update(f.read())
    return "%s-%s-%s-%s" % (VERSION, size, seed, h.hexdigest()[:16])


def generate(seed, size):
    g = Gen(seed, size)
    main = g.run()
    r = random.Random(seed * 31 + 1)
    ids = [str(uuid.UUID(int=r.getrandbits(128), version=4)) for _ in range(6)]
    org_name = main["Organisation"][0]["Name"]
    tenants = [
        {"id": ids[0], "authEventId": ids[3], "tenantId": ids[4],
         "tenantType": "PRACTICE", "tenantName": "Sandbox Practice & Partners",
         "createdDateUtc": "2024-01-03T20:15:43.3063640", "updatedDateUtc": "2024-01-03T20:15:43.3084790"},
        {"id": ids[1], "authEventId": ids[3], "tenantId": main["Organisation"][0]["OrganisationID"],
         "tenantType": "ORGANISATION", "tenantName": org_name,
         "createdDateUtc": "2024-01-03T20:16:01.1063640", "updatedDateUtc": "2024-01-03T20:16:01.1084790"},
        {"id": ids[2], "authEventId": ids[3], "tenantId": None,
         "tenantType": "ORGANISATION", "tenantName": "Harbour View Holdings",
         "createdDateUtc": "2024-01-03T20:16:31.5600280", "updatedDateUtc": "2024-01-03T20:16:38.2095570"},
    ]
    other = second_org(seed)
    tenants[2]["tenantId"] = other["Organisation"][0]["OrganisationID"]
    data = {tenants[1]["tenantId"]: main, tenants[2]["tenantId"]: other}
    return data, tenants
