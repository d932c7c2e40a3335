// Checks the table catalogue row by row against the published Xero schema:
// every table's name, collection path, record path, child path, kind and
// write flags, column count and key, and every column's name, type, length,
// flags, path and report heading, in order.
//
// The expected rows below are the published schema in its compact notation.
// Where the published schema no longer matches what the accounting API sends,
// the catalogue departs from it on purpose; each such departure is one row of
// SCHEMA_MENDS, applied to the expected rows before comparing, so every
// difference between the catalogue and the published schema is listed here
// and nowhere else.
//
// Column notation: name, type code (V<n> VARCHAR(n), L LONGVARCHAR, N<s>
// NUMERIC scale s, I INTEGER, D DOUBLE, Dt DATE, Ts TIMESTAMP, B TINYINT,
// LB LONGVARBINARY), flag letters, "=path" when the path differs from the
// name, and a quoted report heading.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "xero/catalogue.h"

namespace {

// One table as the published schema states it, kept as text so that a row can be compared with the
// schema by eye. expected_tables() parses the column list, parse_table_flags() the kind and
// writes, and the schema test compares the remaining strings directly. All pointers refer to
// literals.
struct PublishedTable {
    // Compared exactly, including case, with the catalogue's table name at the same position.
    // Mends also find their table by this name, so a spelling change here has to be carried into
    // SCHEMA_MENDS.
    const char* name;
    // Checked against the xml member of the catalogue table. It is not always the element name in
    // the record path: Organisation is read from /Response/Organisations/Organisation and History
    // from /Response/HistoryRecords/HistoryRecord, so neither can be derived from the other.
    const char* collection;
    // Absolute path of one record from the root of the reply. Tables over the same collection
    // repeat it, and what sets them apart is the child path and the columns.
    const char* record_path;
    // Relative to the record, e.g. LineItems/LineItem under an invoice. Null for a table that
    // makes its rows from the records themselves. The word "child" in kind has to agree with it,
    // which DescriptionsAreConsistent checks on the catalogue side.
    const char* child_path;
    // Words are separated by a comma and one space, exactly as split() is told to cut them;
    // "child,paged" would be looked up as a single unknown word. An empty string means no kind
    // flag. A mend replaces this whole text, not one word of it.
    const char* kind;    // child, paged, offset, refetch, put, report, no header
    // Uses the same separator as kind and ends up in the same set of table flags. Empty for a
    // table that takes no writes, which then has none of the three write flags.
    const char* writes;  // insert, update, delete
    // Stated apart from the column list as a cross-check. The catalogue's count must equal this
    // number and also the number of parsed columns, so a column dropped from both the list and the
    // catalogue is still noticed. ContactGroups states 5 and lists five columns.
    int column_count;
    // Order matters, since it is compared as a list with the key columns the lookup functions
    // report. An empty string stands for a table without a key and becomes an empty list, not a
    // list holding one empty name.
    const char* key;      // key columns, comma separated
    // Entries are separated by a semicolon and one space and stand in catalogue order, because
    // columns are compared by position. The spacing inside an entry matters too: parse_column()
    // looks for " =" and for a space before a quote.
    const char* columns;  // compact column list
};

// clang-format off
const PublishedTable PUBLISHED_TABLES[] = {
    {"Accounts", "Accounts", "/Response/Accounts/Account", nullptr,
     "", "insert, update, delete", 18, "AccountID",
     "AccountID V36 fk; Code V32; Name V255; Type V32; BankAccountNumber V50; Status V16 s; Description L; BankAccountType V12; CurrencyCode V12; TaxType V16; EnablePaymentsToAccount B; ShowInExpenseClaims B; Class V16; SystemAccount V32; ReportingCode V32; ReportingCodeName V255; HasAttachments B; UpdatedDateUTC Ts t"},
    {"BankTransactions", "BankTransactions", "/Response/BankTransactions/BankTransaction", nullptr,
     "paged", "insert, update", 21, "BankTransactionID",
     "BankTransactionID V36 fk; Type V32; ModifiedAfter Ts m; BankAccount_AccountID V36 n =BankAccount/AccountID; BankAccount_Code V36 n =BankAccount/Code; BankAccount_Name V256 n =BankAccount/Name; Contact_ContactID V36 n =Contact/ContactID; Contact_Name V256 n =Contact/Name; Contact_Status V30 n =Contact/ContactStatus; Date Dt; Status V16; LineAmountTypes V12; LineItemCount I c =LineItems/LineItem; SubTotal N2; TotalTax N2; Total N2; UpdatedDateUTC Ts t; CurrencyCode V12; IsReconciled B; HasAttachments B; LineItems L x"},
    {"BankTransactionLineItems", "BankTransactions", "/Response/BankTransactions/BankTransaction", "LineItems/LineItem",
     "child, paged", "", 16, "BankTransactionID, LineItemID",
     "BankTransactionID V36 fk; LineItemID V36 1k; ModifiedAfter Ts m; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; DiscountRate N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"BankTransactionLineItemsAll", "BankTransactions", "/Response/BankTransactions/BankTransaction", "LineItems/LineItem",
     "child, paged", "", 33, "BankTransactionID, LineItemID",
     "BankTransactionID V36 fk; Type V32; ModifiedAfter Ts m; BankAccount_AccountID V36 n =BankAccount/AccountID; BankAccount_Code V36 n =BankAccount/Code; BankAccount_Name V256 n =BankAccount/Name; Contact_ContactID V36 n =Contact/ContactID; Contact_Name V256 n =Contact/Name; Date Dt; Status V16; LineAmountTypes V12; LineItemsCount I c =LineItems/LineItem; SubTotal N2; TotalTax N2; Total N2; UpdatedDateUTC Ts t; CurrencyCode V12; IsReconciled B; HasAttachments B; LineItemID V36 1k; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; DiscountRate N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"BankTransfers", "BankTransfers", "/Response/BankTransfers/BankTransfer", nullptr,
     "put", "insert", 14, "BankTransferID",
     "BankTransferID V36 fk; ModifiedAfter Ts m; FromBankAccountID V36 =FromBankAccount/AccountID; FromBankAccountCode V36 =FromBankAccount/Code; ToBankAccountID V36 =ToBankAccount/AccountID; ToBankAccountCode V36 =ToBankAccount/Code; Amount N2; Date Dt; CurrencyRate N6; FromBankTransactionID V36; ToBankTransactionID V36; LineItemsCount I c =LineItems/LineItem; HasAttachments B; UpdatedDateUTC Ts t"},
    {"BrandingThemes", "BrandingThemes", "/Response/BrandingThemes/BrandingTheme", nullptr,
     "", "", 4, "BrandingThemeID",
     "BrandingThemeID V36 fk; Name V256; SortOrder I; CreatedDateUTC Ts"},
    {"Contacts", "Contacts", "/Response/Contacts/Contact", nullptr,
     "paged", "insert, update", 40, "ContactID",
     "ContactID V36 fk; AccountNumber V50; ContactStatus V32; Name V256; FirstName V256; LastName V256; EmailAddress V255; SkypeUserName V256; BankAccountDetails V256; TaxNumber V50; AccountsReceivableTaxType V32; AccountsPayableTaxType V32; IsSupplier B; IsCustomer B; DefaultCurrency V3; UpdatedDateUTC Ts t; XeroNetworkKey V32; SalesDefaultAccountCode V32; PurchasesDefaultAccountCode V32; TrackingCategoryName V32; TrackingCategoryOption V32; PaymentTerms V32; Website V32; BrandingThemeID V36 =BrandingTheme/BrandingThemeID; BrandingThemeName V32 =BrandingTheme/Name; BatchPaymentsBankAccountNumber V50 =BatchPayments/BankAccountNumber; BatchPaymentsBankAccountName V64 =BatchPayments/BankAccountName; BatchPaymentsDetails V64 =BatchPayments/Details; Discount V32; AccountsReceivableOutstanding N2 n =Balances/AccountsReceivable/Outstanding; AccountsReceivableOverdue N2 n =Balances/AccountsReceivable/Overdue; AccountsPayableOutstanding N2 n =Balances/AccountsPayable/Outstanding; AccountsPayableOverdue N2 n =Balances/AccountsPayable/Overdue; AddressesCount I c =Addresses/Address; PhonesCount I c =Phones/Phone; PersonsCount I c =ContactPersons/ContactPerson; ModifiedAfter Ts m; Addresses L x; Phones L x; Persons L x =ContactPersons"},
    {"ContactAddresses", "Contacts", "/Response/Contacts/Contact", "Addresses/Address",
     "child, paged", "", 12, "",
     "ContactID V36 g; ModifiedAfter Ts m; AddressType V32 1; AddressLine1 L 1; AddressLine2 L 1; AddressLine3 L 1; AddressLine4 L 1; City V255 1; Region V255 1; PostalCode V50 1; Country V50 1; AttentionTo V255 1"},
    {"ContactAddressesAll", "Contacts", "/Response/Contacts/Contact", "Addresses/Address",
     "child, paged", "", 47, "",
     "ContactID V36 g; AccountNumber V50; ContactStatus V32; Name V256; FirstName V256; LastName V256; EmailAddress V255; SkypeUserName V256; BankAccountDetails V256; TaxNumber V50; AccountsReceivableTaxType V32; AccountsPayableTaxType V32; IsSupplier B; IsCustomer B; DefaultCurrency V3; UpdatedDateUTC Ts t; XeroNetworkKey V32; SalesDefaultAccountCode V32; PurchasesDefaultAccountCode V32; TrackingCategoryName V32; TrackingCategoryOption V32; PaymentTerms V32; Website V32; BrandingThemeID V36 =BrandingTheme/BrandingThemeID; BrandingThemeName V32 =BrandingTheme/Name; BatchPaymentsBankAccountNumber V50 =BatchPayments/BankAccountNumber; BatchPaymentsBankAccountName V64 =BatchPayments/BankAccountName; BatchPaymentsDetails V64 =BatchPayments/Details; Discount V32; AccountsReceivableOutstanding N2 n =Balances/AccountsReceivable/Outstanding; AccountsReceivableOverdue N2 n =Balances/AccountsReceivable/Overdue; AccountsPayableOutstanding N2 n =Balances/AccountsPayable/Outstanding; AccountsPayableOverdue N2 n =Balances/AccountsPayable/Overdue; AddressesCount I c =Addresses/Address; PhonesCount I c =Phones/Phone; PersonsCount I c =ContactPersons/ContactPerson; ModifiedAfter Ts m; AddressType V32 1; AddressLine1 L 1; AddressLine2 L 1; AddressLine3 L 1; AddressLine4 L 1; City V255 1; Region V255 1; PostalCode V50 1; Country V50 1; AttentionTo V255 1"},
    {"ContactPhones", "Contacts", "/Response/Contacts/Contact", "Phones/Phone",
     "child, paged", "", 6, "",
     "ContactID V36 g; ModifiedAfter Ts m; PhoneType V16 1; PhoneNumber V50 1; PhoneAreaCode V10 1; PhoneCountryCode V20 1"},
    {"ContactPhonesAll", "Contacts", "/Response/Contacts/Contact", "Phones/Phone",
     "child, paged", "", 41, "",
     "ContactID V36 g; AccountNumber V50; ContactStatus V32; Name V256; FirstName V256; LastName V256; EmailAddress V255; SkypeUserName V256; BankAccountDetails V256; TaxNumber V50; AccountsReceivableTaxType V32; AccountsPayableTaxType V32; IsSupplier B; IsCustomer B; DefaultCurrency V3; UpdatedDateUTC Ts t; XeroNetworkKey V32; SalesDefaultAccountCode V32; PurchasesDefaultAccountCode V32; TrackingCategoryName V32; TrackingCategoryOption V32; PaymentTerms V32; Website V32; BrandingThemeID V36 =BrandingTheme/BrandingThemeID; BrandingThemeName V32 =BrandingTheme/Name; BatchPaymentsBankAccountNumber V50 =BatchPayments/BankAccountNumber; BatchPaymentsBankAccountName V64 =BatchPayments/BankAccountName; BatchPaymentsDetails V64 =BatchPayments/Details; Discount V32; AccountsReceivableOutstanding N2 n =Balances/AccountsReceivable/Outstanding; AccountsReceivableOverdue N2 n =Balances/AccountsReceivable/Overdue; AccountsPayableOutstanding N2 n =Balances/AccountsPayable/Outstanding; AccountsPayableOverdue N2 n =Balances/AccountsPayable/Overdue; AddressesCount I c =Addresses/Address; PhonesCount I c =Phones/Phone; PersonsCount I c =ContactPersons/ContactPerson; ModifiedAfter Ts m; PhoneType V16 1; PhoneNumber V50 1; PhoneAreaCode V10 1; PhoneCountryCode V20 1"},
    {"ContactPersons", "Contacts", "/Response/Contacts/Contact", "ContactPersons/ContactPerson",
     "child, paged", "", 7, "ContactID, ContactOffset",
     "ContactID V36 fk; ContactOffset I ko; ModifiedAfter Ts m; FirstName V255 1; LastName V255 1; EmailAddress V255 1; IncludeInEmails B 1"},
    {"ContactPersonsAll", "Contacts", "/Response/Contacts/Contact", "ContactPersons/ContactPerson",
     "child, paged", "", 41, "ContactID",
     "ContactID V36 fk; AccountNumber V50; ContactStatus V32; Name V256; FirstName V256; LastName V256; EmailAddress V255; SkypeUserName V256; BankAccountDetails V256; TaxNumber V50; AccountsReceivableTaxType V32; AccountsPayableTaxType V32; IsSupplier B; IsCustomer B; DefaultCurrency V3; UpdatedDateUTC Ts t; XeroNetworkKey V32; SalesDefaultAccountCode V32; PurchasesDefaultAccountCode V32; TrackingCategoryName V32; TrackingCategoryOption V32; PaymentTerms V32; Website V32; BrandingThemeID V36 =BrandingTheme/BrandingThemeID; BrandingThemeName V32 =BrandingTheme/Name; BatchPaymentsBankAccountNumber V50 =BatchPayments/BankAccountNumber; BatchPaymentsBankAccountName V64 =BatchPayments/BankAccountName; BatchPaymentsDetails V64 =BatchPayments/Details; Discount V32; AccountsReceivableOutstanding N2 n =Balances/AccountsReceivable/Outstanding; AccountsReceivableOverdue N2 n =Balances/AccountsReceivable/Overdue; AccountsPayableOutstanding N2 n =Balances/AccountsPayable/Outstanding; AccountsPayableOverdue N2 n =Balances/AccountsPayable/Overdue; AddressesCount I c =Addresses/Address; PhonesCount I c =Phones/Phone; PersonsCount I c =ContactPersons/ContactPerson; ModifiedAfter Ts m; FirstNameL1 V255 1 =FirstName; LastNameL1 V255 1 =LastName; EmailAddressL1 V255 1 =EmailAddress; IncludeInEmailsL1 B 1 =IncludeInEmails"},
    {"ContactGroups", "ContactGroups", "/Response/ContactGroups/ContactGroup", nullptr,
     "", "insert, update", 5, "ContactGroupID",
     "ContactGroupID V36 fk; ModifiedAfter Ts m; Name V256; Status V32; Contacts L x"},
    {"CreditNotes", "CreditNotes", "/Response/CreditNotes/CreditNote", nullptr,
     "paged", "insert, update", 25, "CreditNoteID",
     "CreditNoteID V36 fk; ContactID V36 n =Contact/ContactID; ContactName V64 n =Contact/Name; Type V16; Date Dt; Status V16; LineAmountTypes V16; LineItemsCount I c =LineItems; SubTotal N2; TotalTax N2; Total N2; UpdatedDateUTC Ts t; CurrencyCode V16; FullyPaidOnDate Dt; CreditNoteNumber V64; Reference V64; SentToContact B; CurrencyRate N6; RemainingCredit N2; HasAttachments B; AllocationsCount I c =Allocations; BrandingThemeID V64; ModifiedAfter Ts m; LineItems L x; Allocations L x"},
    {"CreditNoteLineItems", "CreditNotes", "/Response/CreditNotes/CreditNote", "LineItems/LineItem",
     "child", "", 16, "CreditNoteID, LineItemID",
     "CreditNoteID V36 fk; LineItemID V36 1k; ModifiedAfter Ts m; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; DiscountRate N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"CreditNoteLineItemsAll", "CreditNotes", "/Response/CreditNotes/CreditNote", "LineItems/LineItem",
     "child", "", 37, "CreditNoteID, LineItemID",
     "CreditNoteID V36 fk; ContactID V36 n =Contact/ContactID; ContactName V64 n =Contact/Name; Type V16; Date Dt; Status V16; LineAmountTypes V16; LineItemsCount I c =LineItems; SubTotal N2; TotalTax N2; Total N2; UpdatedDateUTC Ts t; CurrencyCode V16; FullyPaidOnDate Dt; CreditNoteNumber V64; Reference V64; SentToContact B; CurrencyRate N6; RemainingCredit N2; HasAttachments B; AllocationsCount I c =Allocations; BrandingThemeID V64; ModifiedAfter Ts m; LineItemID V36 1k; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; DiscountRate N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"CreditNoteAllocations", "CreditNotes", "/Response/CreditNotes/CreditNote", "Allocations/Allocation",
     "child", "", 6, "CreditNoteID, InvoiceID",
     "CreditNoteID V36 fk; InvoiceID V36 1fk =Invoice/InvoiceID; ModifiedAfter Ts m; InvoiceNumber V64 1 =Invoice/InvoiceNumber; AppliedAmount N2 1; Date Dt 1"},
    {"CreditNoteAllocationsAll", "CreditNotes", "/Response/CreditNotes/CreditNote", "Allocations/Allocation",
     "child", "", 26, "CreditNoteID",
     "CreditNoteID V36 fk; ContactID V36 n =Contact/ContactID; ContactName V64 n =Contact/Name; Type V16; Date Dt; Status V16; LineAmountTypes V16; LineItemsCount I c =LineItems; SubTotal N2; TotalTax N2; Total N2; UpdatedDateUTC Ts t; CurrencyCode V16; FullyPaidOnDate Dt; CreditNoteNumber V64; Reference V64; SentToContact B; CurrencyRate N6; RemainingCredit N2; HasAttachments B; AllocationsCount I c =Allocations; BrandingThemeID V64; ModifiedAfter Ts m; InvoiceNumber V64 1 =Invoice/InvoiceNumber; AppliedAmount N2 1; DateL1 Dt 1 =Date"},
    {"Currencies", "Currencies", "/Response/Currencies/Currency", nullptr,
     "", "insert", 2, "",
     "Code V3; Description V64"},
    {"Employees", "Employees", "/Response/Employees/Employee", nullptr,
     "", "insert", 8, "EmployeeID",
     "EmployeeID V36 fk; Status V16; FirstName V64; LastName V64; UpdatedDateUTC Ts t; ExternalLinkUrl L n =ExternalLink/Url; ExternalLinkDescription L n =ExternalLink/Description; ModifiedAfter Ts m"},
    {"ExpenseClaims", "ExpenseClaims", "/Response/ExpenseClaims/ExpenseClaim", nullptr,
     "", "insert", 14, "ExpenseClaimID",
     "ExpenseClaimID V36 fk; UserID V36 n =User/UserID; Status V16; UpdatedDateUTC Ts t; Total N2; AmountDue N2; AmountPaid N2; PaymentDueDate Dt; ReportingDate Dt; ReceiptsCount I c =Receipts/Receipt; PaymentsCount I c =Payments/Payment; ModifiedAfter Ts m; Receipts L x; Payments L x"},
    {"ExpenseClaimsReceipts", "ExpenseClaims", "/Response/ExpenseClaims/ExpenseClaim", "Receipts/Receipt",
     "child", "", 3, "ExpenseClaimID, ReceiptID",
     "ExpenseClaimID V36 fk; ReceiptID V36 1fk; ModifiedAfter Ts m"},
    {"ExpenseClaimsReceiptsAll", "ExpenseClaims", "/Response/ExpenseClaims/ExpenseClaim", "Receipts/Receipt",
     "child", "", 13, "ExpenseClaimID, ReceiptID",
     "ExpenseClaimID V36 fk; UserID V36 n =User/UserID; Status V16; UpdatedDateUTC Ts t; Total N2; AmountDue N2; AmountPaid N2; PaymentDueDate Dt; ReportingDate Dt; ReceiptsCount I c =Receipts/Receipt; PaymentsCount I c =Payments/Payment; ModifiedAfter Ts m; ReceiptID V36 1fk"},
    {"ExpenseClaimsPayments", "ExpenseClaims", "/Response/ExpenseClaims/ExpenseClaim", "Payments/Payment",
     "child", "", 3, "ExpenseClaimID, PaymentID",
     "ExpenseClaimID V36 fk; PaymentID V36 1fk; ModifiedAfter Ts m"},
    {"ExpenseClaimsPaymentsAll", "ExpenseClaims", "/Response/ExpenseClaims/ExpenseClaim", "Payments/Payment",
     "child", "", 13, "ExpenseClaimID, PaymentID",
     "ExpenseClaimID V36 fk; UserID V36 n =User/UserID; Status V16; UpdatedDateUTC Ts t; Total N2; AmountDue N2; AmountPaid N2; PaymentDueDate Dt; ReportingDate Dt; ReceiptsCount I c =Receipts/Receipt; PaymentsCount I c =Payments/Payment; ModifiedAfter Ts m; PaymentID V36 1fk"},
    {"Invoices", "Invoices", "/Response/Invoices/Invoice", nullptr,
     "paged", "insert, update", 39, "InvoiceID",
     "InvoiceID V36 fk; InvoiceNumber V32; Type V16; ContactID V36 n =Contact/ContactID; ContactName V64 n =Contact/Name; Date Dt; DateDue Dt; Status V16; LineAmountTypes V12; LineItemsCount I c =LineItems/LineItem; SubTotal N2; TotalTax N2; Total N2; TotalDiscount N2; UpdatedDateUTC Ts t; CurrencyCode V3; CurrencyRate N6; Reference V32; BrandingThemeID V36 g; Url L; SentToContact B; ExpectedPaymentDate Dt; PlannedPaymentDate Dt; HasAttachments B; PaymentsCount I c =Payments/Payment; CreditNotesCount I c =CreditNotes/CreditNote; PrepaymentsCount I c =Prepayments/Prepayment; OverpaymentsCount I c =Overpayments/Overpayment; AmountDue N2; AmountPaid N2; PaymentDueDate Dt; ReportingDate Dt; FullyPaidOnDate Dt; ModifiedAfter Ts m; LineItems L x; Payments L x; CreditNotes L x; Prepayments L x; Overpayments L x"},
    {"InvoiceLineItems", "Invoices", "/Response/Invoices/Invoice", "LineItems/LineItem",
     "child, paged", "", 16, "InvoiceID, LineItemID",
     "InvoiceID V36 fk; LineItemID V36 1k; ModifiedAfter Ts m; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; DiscountRate N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"InvoiceLineItemsAll", "Invoices", "/Response/Invoices/Invoice", "LineItems/LineItem",
     "child, paged", "", 48, "InvoiceID, LineItemID",
     "InvoiceID V36 fk; InvoiceNumber V32; Type V16; ContactID V36 n =Contact/ContactID; ContactName V64 n =Contact/Name; Date Dt; DateDue Dt; Status V16; LineAmountTypes V12; LineItemsCount I c =LineItems/LineItem; SubTotal N2; TotalTax N2; Total N2; TotalDiscount N2; UpdatedDateUTC Ts t; CurrencyCode V3; CurrencyRate N6; Reference V32; BrandingThemeID V36 g; Url L; SentToContact B; ExpectedPaymentDate Dt; PlannedPaymentDate Dt; HasAttachments B; PaymentsCount I c =Payments/Payment; CreditNotesCount I c =CreditNotes/CreditNote; PrepaymentsCount I c =Prepayments/Prepayment; OverpaymentsCount I c =Overpayments/Overpayment; AmountDue N2; AmountPaid N2; PaymentDueDate Dt; ReportingDate Dt; FullyPaidOnDate Dt; ModifiedAfter Ts m; LineItemID V36 1k; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; DiscountRate N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"InvoicePayments", "Invoices", "/Response/Invoices/Invoice", "Payments/Payment",
     "child, paged", "", 3, "InvoiceID, PaymentID",
     "InvoiceID V36 fk; PaymentID V36 1k; ModifiedAfter Ts m"},
    {"InvoicePaymentsAll", "Invoices", "/Response/Invoices/Invoice", "Payments/Payment",
     "child, paged", "", 35, "InvoiceID, PaymentID",
     "InvoiceID V36 fk; InvoiceNumber V32; Type V16; ContactID V36 n =Contact/ContactID; ContactName V64 n =Contact/Name; Date Dt; DateDue Dt; Status V16; LineAmountTypes V12; LineItemsCount I c =LineItems/LineItem; SubTotal N2; TotalTax N2; Total N2; TotalDiscount N2; UpdatedDateUTC Ts t; CurrencyCode V3; CurrencyRate N6; Reference V32; BrandingThemeID V36 g; Url L; SentToContact B; ExpectedPaymentDate Dt; PlannedPaymentDate Dt; HasAttachments B; PaymentsCount I c =Payments/Payment; CreditNotesCount I c =CreditNotes/CreditNote; PrepaymentsCount I c =Prepayments/Prepayment; OverpaymentsCount I c =Overpayments/Overpayment; AmountDue N2; AmountPaid N2; PaymentDueDate Dt; FullyPaidOnDate Dt; ReportingDate Dt; ModifiedAfter Ts m; PaymentID V36 1k"},
    {"InvoiceCreditNotes", "Invoices", "/Response/Invoices/Invoice", "CreditNotes/CreditNote",
     "child, paged", "", 3, "InvoiceID",
     "InvoiceID V36 fk; CreditNoteID V36 1f; ModifiedAfter Ts m"},
    {"InvoiceCreditNotesAll", "Invoices", "/Response/Invoices/Invoice", "CreditNotes/CreditNote",
     "child, paged", "", 35, "InvoiceID",
     "InvoiceID V36 fk; InvoiceNumber V32; Type V16; ContactID V36 n =Contact/ContactID; ContactName V64 n =Contact/Name; Date Dt; DateDue Dt; Status V16; LineAmountTypes V12; LineItemsCount I c =LineItems/LineItem; SubTotal N2; TotalTax N2; Total N2; TotalDiscount N2; UpdatedDateUTC Ts t; CurrencyCode V3; CurrencyRate N6; Reference V32; BrandingThemeID V36 g; Url L; SentToContact B; ExpectedPaymentDate Dt; PlannedPaymentDate Dt; HasAttachments B; PaymentsCount I c =Payments/Payment; CreditNotesCount I c =CreditNotes/CreditNote; PrepaymentsCount I c =Prepayments/Prepayment; OverpaymentsCount I c =Overpayments/Overpayment; AmountDue N2; AmountPaid N2; PaymentDueDate Dt; ReportingDate Dt; FullyPaidOnDate Dt; ModifiedAfter Ts m; CreditNoteID V36 1f"},
    {"InvoicePrepayments", "Invoices", "/Response/Invoices/Invoice", "Prepayments/Prepayment",
     "child, paged", "", 3, "InvoiceID, PrepaymentID",
     "InvoiceID V36 fk; PrepaymentID V36 1k; ModifiedAfter Ts m"},
    {"InvoicePrepaymentsAll", "Invoices", "/Response/Invoices/Invoice", "Prepayments/Prepayment",
     "child, paged", "", 35, "InvoiceID, PrepaymentID",
     "InvoiceID V36 fk; InvoiceNumber V32; Type V16; ContactID V36 n =Contact/ContactID; ContactName V64 n =Contact/Name; Date Dt; DateDue Dt; Status V16; LineAmountTypes V12; LineItemsCount I c =LineItems/LineItem; SubTotal N2; TotalTax N2; Total N2; TotalDiscount N2; UpdatedDateUTC Ts t; CurrencyCode V3; CurrencyRate N6; Reference V32; BrandingThemeID V36 g; Url L; SentToContact B; ExpectedPaymentDate Dt; PlannedPaymentDate Dt; HasAttachments B; PaymentsCount I c =Payments/Payment; CreditNotesCount I c =CreditNotes/CreditNote; PrepaymentsCount I c =Prepayments/Prepayment; OverpaymentsCount I c =Overpayments/Overpayment; AmountDue N2; AmountPaid N2; PaymentDueDate Dt; ReportingDate Dt; FullyPaidOnDate Dt; ModifiedAfter Ts m; PrepaymentID V36 1k"},
    {"InvoiceOverpayments", "Invoices", "/Response/Invoices/Invoice", "Overpayments/Overpayment",
     "child, paged", "", 3, "InvoiceID, OverpaymentID",
     "InvoiceID V36 fk; OverpaymentID V36 1k; ModifiedAfter Ts m"},
    {"InvoiceOverpaymentsAll", "Invoices", "/Response/Invoices/Invoice", "Overpayments/Overpayment",
     "child, paged", "", 35, "InvoiceID, OverpaymentID",
     "InvoiceID V36 fk; InvoiceNumber V32; Type V16; ContactID V36 n =Contact/ContactID; ContactName V64 n =Contact/Name; Date Dt; DateDue Dt; Status V16; LineAmountTypes V12; LineItemsCount I c =LineItems/LineItem; SubTotal N2; TotalTax N2; Total N2; TotalDiscount N2; UpdatedDateUTC Ts t; CurrencyCode V3; CurrencyRate N6; Reference V32; BrandingThemeID V36 g; Url L; SentToContact B; ExpectedPaymentDate Dt; PlannedPaymentDate Dt; HasAttachments B; PaymentsCount I c =Payments/Payment; CreditNotesCount I c =CreditNotes/CreditNote; PrepaymentsCount I c =Prepayments/Prepayment; OverpaymentsCount I c =Overpayments/Overpayment; AmountDue N2; AmountPaid N2; PaymentDueDate Dt; ReportingDate Dt; FullyPaidOnDate Dt; ModifiedAfter Ts m; OverpaymentID V36 1k"},
    {"Items", "Items", "/Response/Items/Item", nullptr,
     "", "insert, update, delete", 21, "ItemID",
     "ItemID V36 fk; Code V32; Name V255; IsSold B; IsPurchased B; Description L; PurchaseDescription L; PurchaseUnitPrice N4 n =PurchaseDetails/UnitPrice; PurchaseCOGSAccountCode V16 n =PurchaseDetails/COGSAccountCode; PurchaseTaxType V16 n =PurchaseDetails/TaxType; PurchaseAccountCode V32 n =PurchaseDetails/AccountCode; SalesUnitPrice N4 n =SalesDetails/UnitPrice; SalesCOGSAccountCode V16 n =SalesDetails/COGSAccountCode; SalesTaxType V16 n =SalesDetails/TaxType; SalesAccountCode V32 n =SalesDetails/AccountCode; IsTrackedAsInventory B; InventoryAssetAccountCode V16; TotalCostPool N2; QuantityOnHand N4; UpdatedDateUTC Ts t; ModifiedAfter Ts m"},
    {"Journals", "Journals", "/Response/Journals/Journal", nullptr,
     "offset", "", 10, "JournalID",
     "JournalID V36 fk; JournalDate Dt; JournalNumber I p; Offset I j; CreatedDateUTC Ts; ModifiedAfter Ts m; Reference V32; SourceID V36 g; SourceType V32; JournalLinesCount I c =JournalLines/JournalLine"},
    {"JournalLines", "Journals", "/Response/Journals/Journal", "JournalLines/JournalLine",
     "child, offset", "", 19, "JournalID, JournalLineID",
     "JournalID V36 fk; JournalLineID V36 1k; JournalNumber I p; Offset I j; ModifiedAfter Ts m; AccountID V36 1; AccountCode V16 1; AccountType V16 1; AccountName V32 1; Description L 1; NetAmount N2 1; GrossAmount N2 1; TaxAmount N2 1; TaxType V32 1; TaxName V32 1; TrackingCategory1 V36 1 =TrackingCategories/TrackingCategory[1]/Name; TrackingOption1 V36 1 =TrackingCategories/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =TrackingCategories/TrackingCategory[2]/Name; TrackingOption2 V36 1 =TrackingCategories/TrackingCategory[2]/Option"},
    {"JournalLinesAll", "Journals", "/Response/Journals/Journal", "JournalLines/JournalLine",
     "child, offset", "", 25, "JournalID, JournalLineID",
     "JournalID V36 fk; JournalDate Dt; JournalNumber I p; Offset I j; CreatedDateUTC Ts; ModifiedAfter Ts m; Reference V32; SourceID V36 g; SourceType V32; JournalLinesCount I c =JournalLines/JournalLine; JournalLineID V36 1k; AccountID V36 1; AccountCode V16 1; AccountType V16 1; AccountName V32 1; Description L 1; NetAmount N2 1; GrossAmount N2 1; TaxAmount N2 1; TaxType V32 1; TaxName V32 1; TrackingCategory1 V36 1 =TrackingCategories/TrackingCategory[1]/Name; TrackingOption1 V36 1 =TrackingCategories/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =TrackingCategories/TrackingCategory[2]/Name; TrackingOption2 V36 1 =TrackingCategories/TrackingCategory[2]/Option"},
    {"LinkedTransactions", "LinkedTransactions", "/Response/LinkedTransactions/LinkedTransaction", nullptr,
     "paged", "insert, update, delete", 10, "LinkedTransactionID",
     "LinkedTransactionID V36 fk; Status V16; Type V16; SourceTransactionID V36; SourceLineItemID V36; SourceTransactionTypeCode V16; ContactID V36; TargetTransactionID V36; TargetLineItemID V36; UpdatedDateUTC Ts t"},
    {"ManualJournals", "ManualJournals", "/Response/ManualJournals/ManualJournal", nullptr,
     "paged", "insert, update", 12, "ManualJournalID",
     "ManualJournalID V36 fk; Date Dt; LineAmountTypes V16; Status V16; Narration L; JournalLinesCount I c =JournalLines/JournalLine; Url L; ShowOnCashBasisReports B; HasAttachments B; UpdatedDateUTC Ts t; ModifiedAfter Ts m; JournalLines L x"},
    {"ManualJournalLines", "ManualJournals", "/Response/ManualJournals/ManualJournal", "JournalLines/JournalLine",
     "child, paged", "", 11, "",
     "ManualJournalID V36 f; ModifiedAfter Ts m; LineAmount N2 1; AccountCode V16 1; Description L 1; TaxType V32 1; TaxAmount N2 1; TrackingCategory1 V36 1 =TrackingCategories/TrackingCategory[1]/Name; TrackingOption1 V36 1 =TrackingCategories/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =TrackingCategories/TrackingCategory[2]/Name; TrackingOption2 V36 1 =TrackingCategories/TrackingCategory[2]/Option"},
    {"ManualJournalLinesAll", "ManualJournals", "/Response/ManualJournals/ManualJournal", "JournalLines/JournalLine",
     "child, paged", "", 20, "ManualJournalID",
     "ManualJournalID V36 fk; Date Dt; LineAmountTypes V16; Status V16; Narration L; JournalLinesCount I c =JournalLines/JournalLine; Url L; ShowOnCashBasisReports B; HasAttachments B; UpdatedDateUTC Ts t; ModifiedAfter Ts m; LineAmount N2 1; AccountCode V16 1; Description L 1; TaxType V32 1; TaxAmount N2 1; TrackingCategory1 V36 1 =TrackingCategories/TrackingCategory[1]/Name; TrackingOption1 V36 1 =TrackingCategories/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =TrackingCategories/TrackingCategory[2]/Name; TrackingOption2 V36 1 =TrackingCategories/TrackingCategory[2]/Option"},
    {"Organisation", "Organisation", "/Response/Organisations/Organisation", nullptr,
     "", "", 36, "OrganisationID",
     "OrganisationID V36 k; APIKey V32; Name V32; LegalName V32; PaysTax B; Version V32; OrganisationType V32; BaseCurrency V8; CountryCode V8; IsDemoCompany B; OrganisationStatus V8; RegistrationNumber V16; TaxNumber V50; FinancialYearEndDay I; FinancialYearEndMonth I; SalesTaxBasis V32; SalesTaxPeriod V32; DefaultSalesTax V32; DefaultPurchasesTax V32; PeriodLockDate Dt; EndOfYearLockDate Dt; CreatedDateUTC Ts; Timezone V32; OrganisationEntityType V32; ShortCode V32; LineOfBusiness V32; PaymmentTermsBillsDay I n =PaymentTerms/Bills/Day; PaymmentTermsBillsType V32 n =PaymentTerms/Bills/Type; PaymmentTermsSalesDay I n =PaymentTerms/Sales/Day; PaymmentTermsSalesType V32 n =PaymentTerms/Sales/Type; AddressesCount I c =Addresses/Address; PhonesCount I c =Phones/Phone; ExternalLinksCount I c =ExternalLinks/ExternalLink; Addresses L x; Phones L x; ExternalLinks L x"},
    {"OrganisationAddresses", "Organisation", "/Response/Organisations/Organisation", "Addresses/Address",
     "child", "", 11, "",
     "OrganisationID V36 g; AddressType V32 1; AddressLine1 L 1; AddressLine2 L 1; AddressLine3 L 1; AddressLine4 L 1; City V255 1; Region V255 1; PostalCode V50 1; Country V50 1; AttentionTo V255 1"},
    {"OrganisationPhones", "Organisation", "/Response/Organisations/Organisation", "Phones/Phone",
     "child", "", 5, "",
     "OrganisationID V36 g; PhoneType V32 1; PhoneNumber V50 1; PhoneAreaCode V10 1; PhoneCountryCode V10 1"},
    {"OrganisationExternalLinks", "Organisation", "/Response/Organisations/Organisation", "ExternalLinks/ExternalLink",
     "child", "", 3, "",
     "OrganisationID V36 g; LinkType V32 1; Url L 1"},
    {"Overpayments", "Overpayments", "/Response/Overpayments/Overpayment", nullptr,
     "paged", "", 24, "OverpaymentID",
     "OverpaymentID V36 fk; Type V16; ContactID V16 n =Contact/ContactID; ContactName V16 n =Contact/Name; Date Dt; Status V16; LineAmountTypes V16; LineItemsCount I c =LineItems/LineItem; SubTotal N2; TotalTax N2; Total N2; UpdatedDateUTC Ts t; CurrencyCode V3; CurrencyRate N6; RemainingCredit N2; AllocationsCount I c =Allocations/Allocation; PaymentsCount I c =Payments/Payment; HasAttachments B; ModifiedAfter Ts m; AddressesCount I c =Addresses/Address; LineItems L x; Allocations L x; Payments L x; Addresses L x"},
    {"OverpaymentLineItems", "Overpayments", "/Response/Overpayments/Overpayment", "LineItems/LineItem",
     "child, paged", "", 15, "OverpaymentID, LineItemID",
     "OverpaymentID V36 fk; LineItemID V36 1k; ModifiedAfter Ts m; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"OverpaymentLineItemsAll", "Overpayments", "/Response/Overpayments/Overpayment", "LineItems/LineItem",
     "child, paged", "", 32, "OverpaymentID, LineItemID",
     "OverpaymentID V36 fk; Type V16; ContactID V16 n =Contact/ContactID; ContactName V16 n =Contact/Name; Date Dt; Status V16; LineAmountTypes V16; LineItemsCount I c =LineItems/LineItem; SubTotal N2; TotalTax N2; Total N2; UpdatedDateUTC Ts t; CurrencyCode V3; CurrencyRate N6; RemainingCredit N2; AllocationsCount I c =Allocations/Allocation; PaymentsCount I c =Payments/Payment; HasAttachments B; ModifiedAfter Ts m; LineItemID V36 1k; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"OverpaymentAllocations", "Overpayments", "/Response/Overpayments/Overpayment", "Allocations/Allocation",
     "child, paged", "", 6, "OverpaymentID, InvoiceID",
     "OverpaymentID V36 fk; InvoiceID V36 1k =Invoice/InvoiceID; ModifiedAfter Ts m; InvoiceNumber V64 1 =Invoice/InvoiceNumber; AppliedAmount N2 1; Date Dt 1"},
    {"OverpaymentAllocationsAll", "Overpayments", "/Response/Overpayments/Overpayment", "Allocations/Allocation",
     "child, paged", "", 23, "OverpaymentID, InvoiceID",
     "OverpaymentID V36 fk; Type V16; ContactID V16 n =Contact/ContactID; ContactName V16 n =Contact/Name; Date Dt; Status V16; LineAmountTypes V16; LineItemsCount I c =LineItems/LineItem; SubTotal N2; TotalTax N2; Total N2; UpdatedDateUTC Ts t; CurrencyCode V3; CurrencyRate N6; RemainingCredit N2; AllocationsCount I c =Allocations/Allocation; PaymentsCount I c =Payments/Payment; HasAttachments B; ModifiedAfter Ts m; InvoiceID V36 1k =Invoice/InvoiceID; InvoiceNumber V64 1 =Invoice/InvoiceNumber; AppliedAmount N2 1; DateL1 Dt 1 =Date"},
    {"OverpaymentPayments", "Overpayments", "/Response/Overpayments/Overpayment", "Payments/Payment",
     "child, paged", "", 13, "OverpaymentID",
     "OverpaymentID V36 k; ModifiedAfter Ts m; Date Dt 1; CurrencyRate N6 1; Amount N2 1; Reference V32 1; IsReconciled B 1; Status V16 1; PaymentType V32 1; UpdatedDateUTC Ts 1t; AccountID V36 1 =Account/AccountID; CreditNoteID V36 1 =CreditNote/CreditNoteID; PrepaymentID V36 1 =Prepayment/PrepaymentID"},
    {"OverpaymentPaymentsAll", "Overpayments", "/Response/Overpayments/Overpayment", "Payments/Payment",
     "child, paged", "", 30, "OverpaymentID",
     "OverpaymentID V36 fk; Type V16; ContactID V16 n =Contact/ContactID; ContactName V16 n =Contact/Name; Date Dt; Status V16; LineAmountTypes V16; LineItemsCount I c =LineItems/LineItem; SubTotal N2; TotalTax N2; Total N2; UpdatedDateUTC Ts t; CurrencyCode V3; CurrencyRate N6; RemainingCredit N2; AllocationsCount I c =Allocations/Allocation; PaymentsCount I c =Payments/Payment; HasAttachments B; ModifiedAfter Ts m; DateL1 Dt 1 =Date; CurrencyRateL1 N6 1 =CurrencyRate; Amount N2 1; Reference V32 1; IsReconciled B 1; StatusL1 V16 1 =Status; PaymentType V32 1; UpdatedDateUTCL1 Ts 1t =UpdatedDateUTC; AccountID V36 1 =Account/AccountID; CreditNoteID V36 1 =CreditNote/CreditNoteID; PrepaymentID V36 1 =Prepayment/PrepaymentID"},
    {"Payments", "Payments", "/Response/Payments/Payment", nullptr,
     "", "insert, update", 15, "PaymentID",
     "PaymentID V36 fk; Date Dt; CurrencyRate N6; Amount N2; Reference V32; IsReconciled B; Status V16; PaymentType V32; UpdatedDateUTC Ts t; AccountID V36 n =Account/AccountID; InvoiceID V36 n =Invoice/InvoiceID; CreditNoteID V36 n =CreditNote/CreditNoteID; PrepaymentID V36 n =Prepayment/PrepaymentID; OverpaymentID V36 n =Overpayment/OverpaymentID; ModifiedAfter Ts m"},
    {"Prepayments", "Prepayments", "/Response/Prepayments/Prepayment", nullptr,
     "paged", "", 21, "PrepaymentID",
     "PrepaymentID V36 fk; Type V16; ContactID V16 n =Contact/ContactID; ContactName V16 n =Contact/Name; Date Dt; Status V16; LineAmountTypes V16; LineItemsCount I c =LineItems/LineItem; SubTotal N2; TotalTax N2; Total N2; UpdatedDateUTC Ts t; CurrencyCode V3; CurrencyRate N6; Reference V3 t; RemainingCredit N2; AllocationsCount I c =Allocations/Allocation; HasAttachments B; ModifiedAfter Ts m; LineItems L x; Allocations L x"},
    {"PrepaymentLineItems", "Prepayments", "/Response/Prepayments/Prepayment", "LineItems/LineItem",
     "child, paged", "", 16, "PrepaymentID, LineItemID",
     "PrepaymentID V36 fk; LineItemID V36 1k; ModifiedAfter Ts m; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; DiscountRate N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"PrepaymentLineItemsAll", "Prepayments", "/Response/Prepayments/Prepayment", "LineItems/LineItem",
     "child, paged", "", 33, "PrepaymentID, LineItemID",
     "PrepaymentID V36 fk; Type V16; ContactID V16 n =Contact/ContactID; ContactName V16 n =Contact/Name; Date Dt; Status V16; LineAmountTypes V16; LineItemsCount I c =LineItems/LineItem; SubTotal N2; TotalTax N2; Total N2; UpdatedDateUTC Ts t; CurrencyCode V3; CurrencyRate N6; Reference V3 t; RemainingCredit N2; AllocationsCount I c =Allocations/Allocation; HasAttachments B; ModifiedAfter Ts m; LineItemID V36 1k; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; DiscountRate N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"PrepaymentAllocations", "Prepayments", "/Response/Prepayments/Prepayment", "Allocations/Allocation",
     "child, paged", "", 6, "PrepaymentID, InvoiceID",
     "PrepaymentID V36 fk; InvoiceID V36 1k =Invoice/InvoiceID; ModifiedAfter Ts m; InvoiceNumber V64 1 =Invoice/InvoiceNumber; AppliedAmount N2 1; Date Dt 1"},
    {"PrepaymentAllocationsAll", "Prepayments", "/Response/Prepayments/Prepayment", "Allocations/Allocation",
     "child, paged", "", 23, "PrepaymentID, InvoiceID",
     "PrepaymentID V36 fk; Type V16; ContactID V16 n =Contact/ContactID; ContactName V16 n =Contact/Name; Date Dt; Status V16; LineAmountTypes V16; LineItemsCount I c =LineItems/LineItem; SubTotal N2; TotalTax N2; Total N2; UpdatedDateUTC Ts t; CurrencyCode V3; CurrencyRate N6; Reference V3 t; RemainingCredit N2; AllocationsCount I c =Allocations/Allocation; HasAttachments B; ModifiedAfter Ts m; InvoiceID V36 1k =Invoice/InvoiceID; InvoiceNumber V64 1 =Invoice/InvoiceNumber; AppliedAmount N2 1; DateL1 Dt 1 =Date"},
    {"PurchaseOrders", "PurchaseOrders", "/Response/PurchaseOrders/PurchaseOrder", nullptr,
     "paged", "insert, update", 26, "PurchaseOrderID",
     "PurchaseOrderID V36 fk; ContactID V36 n =Contact/ContactID; Date Dt; DeliveryDate Dt; LineAmountTypes V16; LineItemsCount I c =LineItems/LineItem; PurchaseOrderNumber V32; Reference V3 t; BrandingThemeID V36 g; CurrencyCode V3; CurrencyRate N6; Status V16; SentToContact B; DeliveryAddress L; AttentionTo V64; Telephone V32; DeliveryInstructions L; ExpectedArrivalDate Dt; SubTotal N2; TotalTax N2; Total N2; TotalDiscount N2; HasAttachments B; UpdatedDateUTC Ts t; ModifiedAfter Ts m; LineItems L x"},
    {"PurchaseOrderLineItems", "PurchaseOrders", "/Response/PurchaseOrders/PurchaseOrder", "LineItems/LineItem",
     "child, paged", "", 16, "PurchaseOrderID, LineItemID",
     "PurchaseOrderID V36 fk; LineItemID V36 1k; ModifiedAfter Ts m; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; DiscountRate N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"PurchaseOrderLineItemsAll", "PurchaseOrders", "/Response/PurchaseOrders/PurchaseOrder", "LineItems/LineItem",
     "child, paged", "", 39, "PurchaseOrderID, LineItemID",
     "PurchaseOrderID V36 fk; ContactID V36 n =Contact/ContactID; Date Dt; DeliveryDate Dt; LineAmountTypes V16; LineItemsCount I c =LineItems/LineItem; PurchaseOrderNumber V32; Reference V3 t; BrandingThemeID V36 g; CurrencyCode V3; CurrencyRate N6; Status V16; SentToContact B; DeliveryAddress L; AttentionTo V64; Telephone V32; DeliveryInstructions L; ExpectedArrivalDate Dt; SubTotal N2; TotalTax N2; Total N2; TotalDiscount N2; HasAttachments B; UpdatedDateUTC Ts t; ModifiedAfter Ts m; LineItemID V36 1k; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; DiscountRate N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"Quotes", "Quotes", "/Response/Quotes/Quote", nullptr,
     "paged", "insert, update", 23, "QuoteID",
     "QuoteID V36 fk; QuoteNumber V32; ContactID V36 n =Contact/ContactID; ContactName V64 n =Contact/Name; Title V64; Summary V64; Terms V64; Date Dt; ExpiryDue Dt; Status V16; LineAmountTypes V12; LineItemsCount I c =LineItems/LineItem; SubTotal N2; TotalTax N2; Total N2; TotalDiscount N2; UpdatedDateUTC Ts t; CurrencyCode V3; CurrencyRate N6; Reference V32; BrandingThemeID V36 g; ModifiedAfter Ts m; LineItems L x"},
    {"QuoteLineItems", "Quotes", "/Response/Quotes/Quote", "LineItems/LineItem",
     "child", "", 16, "QuoteID, LineItemIndex",
     "QuoteID V36 fk; ModifiedAfter Ts m; LineItemIndex I 1ko; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; DiscountRate N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"QuoteLineItemsAll", "Quotes", "/Response/Quotes/Quote", "LineItems/LineItem",
     "child", "", 36, "QuoteID, LineItemIndex",
     "QuoteID V36 fk; QuoteNumber V32; ContactID V36 n =Contact/ContactID; ContactName V64 n =Contact/Name; Title V64; Summary V64; Terms V64; Date Dt; ExpiryDue Dt; Status V16; LineAmountTypes V12; LineItemsCount I c =LineItems/LineItem; SubTotal N2; TotalTax N2; Total N2; TotalDiscount N2; UpdatedDateUTC Ts t; CurrencyCode V3; CurrencyRate N6; Reference V32; BrandingThemeID V36 g; ModifiedAfter Ts m; LineItemIndex I 1ko; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; DiscountRate N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"Receipts", "Receipts", "/Response/Receipts/Receipt", nullptr,
     "refetch", "insert, update", 17, "ReceiptID",
     "ReceiptID V36 fk; Date Dt; ContactID V36 n =Contact/ContactID; LineAmountTypes V16; LineItemsCount I c =LineItems/LineItem; UserID V36 n =User/UserID; Reference V3 t; SubTotal N2; TotalTax N2; Total N2; Status V16; ReceiptNumber V32; HasAttachments B; UpdatedDateUTC Ts t; Url L; ModifiedAfter Ts m; LineItems L x"},
    {"ReceiptLineItems", "Receipts", "/Response/Receipts/Receipt", "LineItems/LineItem",
     "child, refetch", "", 16, "ReceiptID, LineItemIndex",
     "ReceiptID V36 fk; LineItemIndex I 1ko; ModifiedAfter Ts m; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; DiscountRate N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"ReceiptLineItemsAll", "Receipts", "/Response/Receipts/Receipt", "LineItems/LineItem",
     "child, refetch", "", 30, "ReceiptID, LineItemIndex",
     "ReceiptID V36 fk; Date Dt; ContactID V36 n =Contact/ContactID; LineAmountTypes V16; LineItemsCount I c =LineItems/LineItem; UserID V36 n =User/UserID; Reference V3 t; SubTotal N2; TotalTax N2; Total N2; Status V16; ReceiptNumber V32; HasAttachments B; UpdatedDateUTC Ts t; Url L; ModifiedAfter Ts m; LineItemIndex I 1ko; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; DiscountRate N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"RepeatingInvoices", "RepeatingInvoices", "/Response/RepeatingInvoices/RepeatingInvoice", nullptr,
     "", "insert, update", 20, "RepeatingInvoiceID",
     "RepeatingInvoiceID V36 fk; ContactID V36 n =Contact/ContactID; SchedulePeriod I n =Schedule/Period; ScheduleUnit V16 n =Schedule/Unit; ScheduleDueDate I n =Schedule/DueDate; ScheduleDueDateType V16 n =Schedule/DueDateType; ScheduleStartDate Dt n =Schedule/StartDate; ScheduleNextScheduledDate Dt n =Schedule/NextScheduledDate; ScheduleEndDate Dt n =Schedule/NextScheduledEndDate; LineAmountTypes V16; LineItemsCount I c =LineItems/LineItem; Reference V3 t; BrandingThemeID V36; CurrencyCode V3; Status V16; SubTotal N2; TotalTax N2; Total N2; HasAttachments B; LineItems L x"},
    {"RepeatingInvoiceLineItems", "RepeatingInvoices", "/Response/RepeatingInvoices/RepeatingInvoice", "LineItems/LineItem",
     "child", "", 15, "RepeatingInvoiceID, LineItemID",
     "RepeatingInvoiceID V36 fk; LineItemID V36 1k; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; DiscountRate N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"RepeatingInvoiceLineItemsAll", "RepeatingInvoices", "/Response/RepeatingInvoices/RepeatingInvoice", "LineItems/LineItem",
     "child", "", 33, "RepeatingInvoiceID, LineItemID",
     "RepeatingInvoiceID V36 fk; ContactID V36 n =Contact/ContactID; SchedulePeriod I n =Schedule/Period; ScheduleUnit V16 n =Schedule/Unit; ScheduleDueDate I n =Schedule/DueDate; ScheduleDueDateType V16 n =Schedule/DueDateType; ScheduleStartDate Dt n =Schedule/StartDate; ScheduleNextScheduledDate Dt n =Schedule/NextScheduledDate; ScheduleEndDate Dt n =Schedule/NextScheduledEndDate; LineAmountTypes V16; LineItemsCount I c =LineItems/LineItem; Reference V3 t; BrandingThemeID V36; CurrencyCode V3; Status V16; SubTotal N2; TotalTax N2; Total N2; HasAttachments B; LineItemID V36 1k; Description V256 1; Quantity I 1; UnitAmount N2 1; ItemCode V32 1; AccountCode V32 1; TaxType V32 1; TaxAmount N2 1; LineAmount N2 1; DiscountRate N2 1; TrackingCategory1 V36 1 =Tracking/TrackingCategory[1]/Name; TrackingOption1 V36 1 =Tracking/TrackingCategory[1]/Option; TrackingCategory2 V36 1 =Tracking/TrackingCategory[2]/Name; TrackingOption2 V36 1 =Tracking/TrackingCategory[2]/Option"},
    {"TaxRates", "TaxRates", "/Response/TaxRates/TaxRate", nullptr,
     "", "insert, update", 13, "Name",
     "Name V48 k; TaxType V32; TaxComponentsCount I c =TaxComponents/TaxComponent; Status V16; ReportTaxType V32; CanApplyToAssets B; CanApplyToEquity B; CanApplyToExpenses B; CanApplyToLiabilities B; CanApplyToRevenue B; DisplayTaxRate N4; EffectiveRate N4; TaxComponents L x"},
    {"TaxRateTaxComponents", "TaxRates", "/Response/TaxRates/TaxRate", "TaxComponents/TaxComponent",
     "child", "", 4, "Name",
     "Name V48 k; TaxComponentName V32 1 =Name; TaxComponentRate N4 1 =Rate; TaxComponentIsCompound B 1 =IsCompound"},
    {"TaxRateTaxComponentsAll", "TaxRates", "/Response/TaxRates/TaxRate", "TaxComponents/TaxComponent",
     "child", "", 15, "Name",
     "Name V48 k; TaxType V32; TaxComponentsCount I c =TaxComponents/TaxComponent; Status V16; ReportTaxType V32; CanApplyToAssets B; CanApplyToEquity B; CanApplyToExpenses B; CanApplyToLiabilities B; CanApplyToRevenue B; DisplayTaxRate N4; EffectiveRate N4; TaxComponentName V32 1 =Name; TaxComponentRate N4 1 =Rate; TaxComponentIsCompound B 1 =IsCompound"},
    {"TrackingCategories", "TrackingCategories", "/Response/TrackingCategories/TrackingCategory", nullptr,
     "", "insert, update, delete", 5, "TrackingCategoryID",
     "TrackingCategoryID V36 fk; Name V48; Status V16; OptionsCount I c =Options/Option; Options L x"},
    {"TrackingCategoryOptions", "TrackingCategories", "/Response/TrackingCategories/TrackingCategory", "Options/Option",
     "child", "", 4, "TrackingCategoryID, TrackingOptionID",
     "TrackingCategoryID V36 fk; TrackingOptionID V36 1k; TrackingOptionName V48 1 =Name; TrackingOptionStatus V16 1 =Status"},
    {"TrackingCategoryOptionsAll", "TrackingCategories", "/Response/TrackingCategories/TrackingCategory", "Options/Option",
     "child", "", 7, "TrackingCategoryID, TrackingOptionID",
     "TrackingCategoryID V36 fk; Name V48; Status V16; OptionsCount I c =Options/Option; TrackingOptionID V36 1k; TrackingOptionName V48 1 =Name; TrackingOptionStatus V16 1 =Status"},
    {"Users", "Users", "/Response/Users/User", nullptr,
     "", "", 8, "UserID",
     "UserID V36 fk; EmailAddress V256; FirstName V256; LastName V256; UpdatedDateUTC Ts t; IsSubscriber B; OrganisationRole V32; ModifiedAfter Ts m"},
    {"History", "History", "/Response/HistoryRecords/HistoryRecord", nullptr,
     "", "", 7, "",
     "Endpoint V36 e; Guid V36 h; Changes V32; DateUTCString V64; DateUTC Ts t; User V64; Details L"},
    {"TrialBalance", "Reports/TrialBalance", "/Response/Reports/Report", nullptr,
     "report", "", 12, "",
     "Date Ts P; PaymentsOnly B P =paymentsOnly; ReportDate V32 H; UpdatedDateUTC Ts H; ReportTitle V128 HT; Title V16 r1; Account V64 r2q =Value1; Value1 V32 r2 =Value2; Value2 V32 r2 =Value3; Value3 V32 r2 =Value4; Value4 V32 r2 =Value5; AccountId V36 r3"},
    {"ProfitAndLoss", "Reports/ProfitAndLoss", "/Response/Reports/Report", nullptr,
     "report", "", 29, "",
     "FromDate Dt P =fromDate; ToDate Dt P =toDate; Periods I P =periods; Timeframe V16 P =timeframe; TrackingCategoryID V36 P =trackingCategoryID; TrackingOptionID V16 P =trackingOptionID; TrackingCategoryID2 V36 P =trackingCategoryID2; TrackingOptionID2 V16 P =trackingOptionID2; StandardLayout B P =standardLayout; PaymentsOnly B P =paymentsOnly; ReportDate V32 H; UpdatedDateUTC Ts H; ReportTitle V128 HT; Title V32 r1; Category V32 r2q =Value1; Value1 V32 r2 =Value2; Value2 V32 r2 =Value3; Value3 V32 r2 =Value4; Value4 V32 r2 =Value5; Value5 V32 r2 =Value6; Value6 V32 r2 =Value7; Value7 V32 r2 =Value8; Value8 V32 r2 =Value9; Value9 V32 r2 =Value10; Value10 V32 r2 =Value11; Value11 V32 r2 =Value12; Value12 V32 r2 =Value13; Value13 V32 r2 =Value14; AccountId V36 r3"},
    {"ExecutiveSummary", "Reports/ExecutiveSummary", "/Response/Reports/Report", nullptr,
     "report", "", 8, "",
     "Date Ts P =date; UpdatedDateUTC Ts H; ReportTitle V128 HT; Title V32 r1; Category V32 r2; Period1 D r2; Period2 D r2; Variance V16 r2q"},
    {"BudgetSummary", "Reports/BudgetSummary", "/Response/Reports/Report", nullptr,
     "report", "", 21, "",
     "Date Ts P =date; Periods I P =periods; Timeframe V16 P =timeframe; UpdatedDateUTC Ts H; ReportTitle V128 HT; Title V32 r1; Account V32 r2q =Value1; Value1 V32 r2 =Value2; Value2 V32 r2 =Value3; Value3 V32 r2 =Value4; Value4 V32 r2 =Value5; Value5 V32 r2 =Value6; Value6 V32 r2 =Value7; Value7 V32 r2 =Value8; Value8 V32 r2 =Value9; Value9 V32 r2 =Value10; Value10 V32 r2 =Value11; Value11 V32 r2 =Value12; Value12 V32 r2 =Value13; Value13 V32 r2 =Value14; AccountId V36 r3"},
    {"BankSummary", "Reports/BankSummary", "/Response/Reports/Report", nullptr,
     "report, no header", "", 12, "",
     "FromDate Dt P =fromDate; ToDate Dt P =toDate; ReportTitle V128 HT; ReportDate V32 H; UpdatedDateUTC Ts H; BankAccounts V32 r2q \"Bank Accounts\"; OpeningBalance N2 r2 \"Opening Balance\"; CashSpent N2 r2 \"Cash Spent\"; CashReceived N2 r2 \"Cash Received\"; FXGain N2 r2 \"FX Gain\"; ClosingBalance N2 r2 \"Closing Balance\"; AccountId V36 r3 \"Bank Accounts\""},
    {"BalanceSheet", "Reports/BalanceSheet", "/Response/Reports/Report", nullptr,
     "report", "", 26, "",
     "Date Ts P =date; Periods I P =periods; Timeframe V16 P =timeframe; TrackingCategoryID1 V36 P =trackingCategoryID1; TrackingCategoryID2 V36 P =trackingCategoryID2; StandardLayout B P =standardLayout; PaymentsOnly B P =paymentsOnly; ReportDate V32 H; UpdatedDateUTC Ts H; ReportTitle V128 HT; Title V32 r1; Account V32 r2q =Value1; Value1 V32 r2 =Value2; Value2 V32 r2 =Value3; Value3 V32 r2 =Value4; Value4 V32 r2 =Value5; Value5 V32 r2 =Value6; Value6 V32 r2 =Value7; Value7 V32 r2 =Value8; Value8 V32 r2 =Value9; Value9 V32 r2 =Value10; Value10 V32 r2 =Value11; Value11 V32 r2 =Value12; Value12 V32 r2 =Value13; Value13 V32 r2 =Value14; AccountId V36 r3"},
    {"AgedPayablesByContact", "Reports/AgedPayablesByContact", "/Response/Reports/Report", nullptr,
     "report", "", 22, "",
     "ContactID V36 P =contactID; Date Ts P =date; FromDate Dt P =fromDate; ToDate Dt P =toDate; ReportDate V32 H; UpdatedDateUTC Ts H; ReportTitle V128 HT; Title V32 r1; RowDate V32 r2q =Date; Value1 V32 r2 =Value2; Value2 V32 r2 =Value3; Value3 V32 r2 =Value4; Value4 V32 r2 =Value5; Value5 V32 r2 =Value6; Value6 V32 r2 =Value7; Value7 V32 r2 =Value8; Value8 V32 r2 =Value9; Value9 V32 r2 =Value10; Value10 V32 r2 =Value11; Value11 V32 r2 =Value12; Value12 V32 r2 =Value13; Value13 V32 r2 =Value14"},
    {"AgedReceivablesByContact", "Reports/AgedReceivablesByContact", "/Response/Reports/Report", nullptr,
     "report", "", 22, "",
     "ContactID V36 P =contactID; Date Ts P =date; FromDate Dt P =fromDate; ToDate Dt P =toDate; ReportDate V32 H; UpdatedDateUTC Ts H; ReportTitle V128 HT; Title V32 r1; RowDate V32 r2q =Date; Value1 V32 r2 =Value2; Value2 V32 r2 =Value3; Value3 V32 r2 =Value4; Value4 V32 r2 =Value5; Value5 V32 r2 =Value6; Value6 V32 r2 =Value7; Value7 V32 r2 =Value8; Value8 V32 r2 =Value9; Value9 V32 r2 =Value10; Value10 V32 r2 =Value11; Value11 V32 r2 =Value12; Value12 V32 r2 =Value13; Value13 V32 r2 =Value14"},
    {"BankStatement", "Reports/BankStatement", "/Response/Reports/Report", nullptr,
     "report, no header", "", 12, "",
     "FromDate Dt P =fromDate; ToDate Dt P =toDate; BankAccountId V36 P; ReportDate V32 H; ReportTitle V128 HT; Date Ts r2 =Value2; Description V32 r2q =Value3; Reference V32 r2 =Value4; Reconciled V32 r2 =Value5; Source V32 r2 =Value6; Amount V32 r2 =Value7; Balance V32 r2 =Value8"},
    {"LastId", "Reports/LastId", "/Response/Reports/Report", nullptr,
     "report, no header", "", 4, "",
     "LastID V36 =LastId; Status V16; LastHTTPCode I =Code; LastHTTPMessage V64 =LastMessage"},
    {"API", "Reports/Api", "/Response/Reports/Report", nullptr,
     "report, no header", "insert", 9, "",
     "URL V256; Method V20; Code I; XMLRequestBody L xw; JSONRequestBody L; RAWRequestBody LB; Response V100; XMLResponseBody L xw; RAWResponseBody LB"},
};
// clang-format on

// A departure from the published schema. With a column: field "type" (a type
// code), "flags" (flag letters) or "path". Without one: field "kind".
struct SchemaMend {
    // Must name a table in PUBLISHED_TABLES exactly; an unknown name is reported as a failure, so
    // a mend cannot silently stop applying after a rename.
    const char* table;
    // Null makes the mend apply to the table itself, and then the field has to be "kind".
    // Otherwise it is the column's name, not its path, so Invoices is mended through DateDue
    // although the element is DueDate.
    const char* column;
    // Selects which part of the expected column is overwritten. Type and length change together,
    // because a type code such as V255 carries both.
    const char* field;
    // A full replacement, never an addition. Flags "1k" in place of "1fk" drops f and has to
    // repeat 1 and k to keep them; kind "child, paged" likewise repeats "child". A value equal to
    // the published one is reported, since such a mend would document no difference.
    const char* value;
};

// clang-format off
const std::vector<SchemaMend> SCHEMA_MENDS = {
    {"CreditNoteLineItems", nullptr, "kind", "child, paged"},  // child list only filled on paged list requests
    {"CreditNoteLineItemsAll", nullptr, "kind", "child, paged"},  // child list only filled on paged list requests
    {"CreditNoteAllocations", nullptr, "kind", "child, paged"},  // child list only filled on paged list requests
    {"CreditNoteAllocationsAll", nullptr, "kind", "child, paged"},  // child list only filled on paged list requests
    {"QuoteLineItems", nullptr, "kind", "child, paged"},  // child list only filled on paged list requests
    {"QuoteLineItemsAll", nullptr, "kind", "child, paged"},  // child list only filled on paged list requests
    {"Invoices", "DateDue", "path", "DueDate"},  // the element is DueDate
    {"InvoiceLineItemsAll", "DateDue", "path", "DueDate"},  // the element is DueDate
    {"InvoicePaymentsAll", "DateDue", "path", "DueDate"},  // the element is DueDate
    {"InvoiceCreditNotesAll", "DateDue", "path", "DueDate"},  // the element is DueDate
    {"InvoicePrepaymentsAll", "DateDue", "path", "DueDate"},  // the element is DueDate
    {"InvoiceOverpaymentsAll", "DateDue", "path", "DueDate"},  // the element is DueDate
    {"Invoices", "PaymentDueDate", "flags", "g"},  // no such invoice element: never pushed to Xero
    {"InvoiceLineItemsAll", "PaymentDueDate", "flags", "g"},  // no such invoice element: never pushed to Xero
    {"InvoicePaymentsAll", "PaymentDueDate", "flags", "g"},  // no such invoice element: never pushed to Xero
    {"InvoiceCreditNotesAll", "PaymentDueDate", "flags", "g"},  // no such invoice element: never pushed to Xero
    {"InvoicePrepaymentsAll", "PaymentDueDate", "flags", "g"},  // no such invoice element: never pushed to Xero
    {"InvoiceOverpaymentsAll", "PaymentDueDate", "flags", "g"},  // no such invoice element: never pushed to Xero
    {"Invoices", "ReportingDate", "flags", "g"},  // no such invoice element: never pushed to Xero
    {"InvoiceLineItemsAll", "ReportingDate", "flags", "g"},  // no such invoice element: never pushed to Xero
    {"InvoicePaymentsAll", "ReportingDate", "flags", "g"},  // no such invoice element: never pushed to Xero
    {"InvoiceCreditNotesAll", "ReportingDate", "flags", "g"},  // no such invoice element: never pushed to Xero
    {"InvoicePrepaymentsAll", "ReportingDate", "flags", "g"},  // no such invoice element: never pushed to Xero
    {"InvoiceOverpaymentsAll", "ReportingDate", "flags", "g"},  // no such invoice element: never pushed to Xero
    {"Contacts", "SkypeUserName", "flags", "g"},  // no longer a contact element: never pushed to Xero
    {"ContactAddressesAll", "SkypeUserName", "flags", "g"},  // no longer a contact element: never pushed to Xero
    {"ContactPhonesAll", "SkypeUserName", "flags", "g"},  // no longer a contact element: never pushed to Xero
    {"ContactPersonsAll", "SkypeUserName", "flags", "g"},  // no longer a contact element: never pushed to Xero
    {"Contacts", "PaymentTerms", "flags", "g"},  // an element with children (Bills, Sales): never sent in the filter
    {"ContactAddressesAll", "PaymentTerms", "flags", "g"},  // an element with children (Bills, Sales): never sent in the filter
    {"ContactPhonesAll", "PaymentTerms", "flags", "g"},  // an element with children (Bills, Sales): never sent in the filter
    {"ContactPersonsAll", "PaymentTerms", "flags", "g"},  // an element with children (Bills, Sales): never sent in the filter
    {"BankTransfers", "UpdatedDateUTC", "path", "CreatedDateUTC"},  // bank transfers carry CreatedDateUTC only
    {"Quotes", "ExpiryDue", "path", "ExpiryDate"},  // the element is ExpiryDate
    {"QuoteLineItemsAll", "ExpiryDue", "path", "ExpiryDate"},  // the element is ExpiryDate
    {"RepeatingInvoices", "ScheduleEndDate", "path", "Schedule/EndDate"},  // the element is Schedule/EndDate
    {"RepeatingInvoiceLineItemsAll", "ScheduleEndDate", "path", "Schedule/EndDate"},  // the element is Schedule/EndDate
    {"CreditNoteAllocations", "AppliedAmount", "path", "Amount"},  // an allocation's amount is Amount
    {"CreditNoteAllocationsAll", "AppliedAmount", "path", "Amount"},  // an allocation's amount is Amount
    {"OverpaymentAllocations", "AppliedAmount", "path", "Amount"},  // an allocation's amount is Amount
    {"OverpaymentAllocationsAll", "AppliedAmount", "path", "Amount"},  // an allocation's amount is Amount
    {"PrepaymentAllocations", "AppliedAmount", "path", "Amount"},  // an allocation's amount is Amount
    {"PrepaymentAllocationsAll", "AppliedAmount", "path", "Amount"},  // an allocation's amount is Amount
    {"ManualJournalLines", "TrackingCategory1", "path", "Tracking/TrackingCategory[1]/Name"},  // manual journal lines carry Tracking
    {"ManualJournalLinesAll", "TrackingCategory1", "path", "Tracking/TrackingCategory[1]/Name"},  // manual journal lines carry Tracking
    {"ManualJournalLines", "TrackingOption1", "path", "Tracking/TrackingCategory[1]/Option"},  // manual journal lines carry Tracking
    {"ManualJournalLinesAll", "TrackingOption1", "path", "Tracking/TrackingCategory[1]/Option"},  // manual journal lines carry Tracking
    {"ManualJournalLines", "TrackingCategory2", "path", "Tracking/TrackingCategory[2]/Name"},  // manual journal lines carry Tracking
    {"ManualJournalLinesAll", "TrackingCategory2", "path", "Tracking/TrackingCategory[2]/Name"},  // manual journal lines carry Tracking
    {"ManualJournalLines", "TrackingOption2", "path", "Tracking/TrackingCategory[2]/Option"},  // manual journal lines carry Tracking
    {"ManualJournalLinesAll", "TrackingOption2", "path", "Tracking/TrackingCategory[2]/Option"},  // manual journal lines carry Tracking
    {"CreditNotes", "LineItemsCount", "path", "LineItems/LineItem"},  // count the line items, not their container
    {"CreditNotes", "AllocationsCount", "path", "Allocations/Allocation"},  // count the allocations, not their container
    {"CreditNoteLineItemsAll", "LineItemsCount", "path", "LineItems/LineItem"},  // count the line items, not their container
    {"CreditNoteLineItemsAll", "AllocationsCount", "path", "Allocations/Allocation"},  // count the allocations, not their container
    {"CreditNoteAllocationsAll", "LineItemsCount", "path", "LineItems/LineItem"},  // count the line items, not their container
    {"CreditNoteAllocationsAll", "AllocationsCount", "path", "Allocations/Allocation"},  // count the allocations, not their container
    {"Overpayments", "ContactID", "type", "V36"},  // a GUID is 36 characters
    {"OverpaymentLineItemsAll", "ContactID", "type", "V36"},  // a GUID is 36 characters
    {"OverpaymentAllocationsAll", "ContactID", "type", "V36"},  // a GUID is 36 characters
    {"OverpaymentPaymentsAll", "ContactID", "type", "V36"},  // a GUID is 36 characters
    {"Prepayments", "ContactID", "type", "V36"},  // a GUID is 36 characters
    {"PrepaymentLineItemsAll", "ContactID", "type", "V36"},  // a GUID is 36 characters
    {"PrepaymentAllocationsAll", "ContactID", "type", "V36"},  // a GUID is 36 characters
    {"Overpayments", "ContactName", "type", "V255"},  // contact names run to 255 characters
    {"OverpaymentLineItemsAll", "ContactName", "type", "V255"},  // contact names run to 255 characters
    {"OverpaymentAllocationsAll", "ContactName", "type", "V255"},  // contact names run to 255 characters
    {"OverpaymentPaymentsAll", "ContactName", "type", "V255"},  // contact names run to 255 characters
    {"Prepayments", "ContactName", "type", "V255"},  // contact names run to 255 characters
    {"PrepaymentLineItemsAll", "ContactName", "type", "V255"},  // contact names run to 255 characters
    {"PrepaymentAllocationsAll", "ContactName", "type", "V255"},  // contact names run to 255 characters
    {"Overpayments", "Type", "type", "V32"},  // RECEIVE-OVERPAYMENT and RECEIVE-PREPAYMENT exceed 16 characters
    {"OverpaymentLineItemsAll", "Type", "type", "V32"},  // RECEIVE-OVERPAYMENT and RECEIVE-PREPAYMENT exceed 16 characters
    {"OverpaymentAllocationsAll", "Type", "type", "V32"},  // RECEIVE-OVERPAYMENT and RECEIVE-PREPAYMENT exceed 16 characters
    {"OverpaymentPaymentsAll", "Type", "type", "V32"},  // RECEIVE-OVERPAYMENT and RECEIVE-PREPAYMENT exceed 16 characters
    {"Prepayments", "Type", "type", "V32"},  // RECEIVE-OVERPAYMENT and RECEIVE-PREPAYMENT exceed 16 characters
    {"PrepaymentLineItemsAll", "Type", "type", "V32"},  // RECEIVE-OVERPAYMENT and RECEIVE-PREPAYMENT exceed 16 characters
    {"PrepaymentAllocationsAll", "Type", "type", "V32"},  // RECEIVE-OVERPAYMENT and RECEIVE-PREPAYMENT exceed 16 characters
    {"Prepayments", "Reference", "type", "V255"},  // free text, up to 255 characters
    {"PrepaymentLineItemsAll", "Reference", "type", "V255"},  // free text, up to 255 characters
    {"PrepaymentAllocationsAll", "Reference", "type", "V255"},  // free text, up to 255 characters
    {"PurchaseOrders", "Reference", "type", "V255"},  // free text, up to 255 characters
    {"PurchaseOrderLineItemsAll", "Reference", "type", "V255"},  // free text, up to 255 characters
    {"Receipts", "Reference", "type", "V255"},  // free text, up to 255 characters
    {"ReceiptLineItemsAll", "Reference", "type", "V255"},  // free text, up to 255 characters
    {"RepeatingInvoices", "Reference", "type", "V255"},  // free text, up to 255 characters
    {"RepeatingInvoiceLineItemsAll", "Reference", "type", "V255"},  // free text, up to 255 characters
    {"RepeatingInvoices", "ScheduleDueDateType", "type", "V32"},  // DAYSAFTERINVOICEMONTH exceeds 16 characters
    {"RepeatingInvoiceLineItemsAll", "ScheduleDueDateType", "type", "V32"},  // DAYSAFTERINVOICEMONTH exceeds 16 characters
    {"Contacts", "Discount", "type", "N2"},  // a decimal rate
    {"ContactAddressesAll", "Discount", "type", "N2"},  // a decimal rate
    {"ContactPhonesAll", "Discount", "type", "N2"},  // a decimal rate
    {"ContactPersonsAll", "Discount", "type", "N2"},  // a decimal rate
    {"BankTransactionLineItems", "Quantity", "type", "N4"},  // quantities have four decimals
    {"BankTransactionLineItemsAll", "Quantity", "type", "N4"},  // quantities have four decimals
    {"CreditNoteLineItems", "Quantity", "type", "N4"},  // quantities have four decimals
    {"CreditNoteLineItemsAll", "Quantity", "type", "N4"},  // quantities have four decimals
    {"InvoiceLineItems", "Quantity", "type", "N4"},  // quantities have four decimals
    {"InvoiceLineItemsAll", "Quantity", "type", "N4"},  // quantities have four decimals
    {"OverpaymentLineItems", "Quantity", "type", "N4"},  // quantities have four decimals
    {"OverpaymentLineItemsAll", "Quantity", "type", "N4"},  // quantities have four decimals
    {"PrepaymentLineItems", "Quantity", "type", "N4"},  // quantities have four decimals
    {"PrepaymentLineItemsAll", "Quantity", "type", "N4"},  // quantities have four decimals
    {"PurchaseOrderLineItems", "Quantity", "type", "N4"},  // quantities have four decimals
    {"PurchaseOrderLineItemsAll", "Quantity", "type", "N4"},  // quantities have four decimals
    {"QuoteLineItems", "Quantity", "type", "N4"},  // quantities have four decimals
    {"QuoteLineItemsAll", "Quantity", "type", "N4"},  // quantities have four decimals
    {"ReceiptLineItems", "Quantity", "type", "N4"},  // quantities have four decimals
    {"ReceiptLineItemsAll", "Quantity", "type", "N4"},  // quantities have four decimals
    {"RepeatingInvoiceLineItems", "Quantity", "type", "N4"},  // quantities have four decimals
    {"RepeatingInvoiceLineItemsAll", "Quantity", "type", "N4"},  // quantities have four decimals
    {"BankTransactionLineItems", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"BankTransactionLineItemsAll", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"CreditNoteLineItems", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"CreditNoteLineItemsAll", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"InvoiceLineItems", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"InvoiceLineItemsAll", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"OverpaymentLineItems", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"OverpaymentLineItemsAll", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"PrepaymentLineItems", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"PrepaymentLineItemsAll", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"PurchaseOrderLineItems", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"PurchaseOrderLineItemsAll", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"QuoteLineItems", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"QuoteLineItemsAll", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"ReceiptLineItems", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"ReceiptLineItemsAll", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"RepeatingInvoiceLineItems", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"RepeatingInvoiceLineItemsAll", "Description", "type", "V4000"},  // line descriptions run to 4000 characters
    {"CreditNoteAllocations", "InvoiceID", "flags", "1k"},  // a child's id, not the record's: never sent as the record id
    {"ExpenseClaimsReceipts", "ReceiptID", "flags", "1k"},  // a child's id, not the record's: never sent as the record id
    {"ExpenseClaimsReceiptsAll", "ReceiptID", "flags", "1k"},  // a child's id, not the record's: never sent as the record id
    {"ExpenseClaimsPayments", "PaymentID", "flags", "1k"},  // a child's id, not the record's: never sent as the record id
    {"ExpenseClaimsPaymentsAll", "PaymentID", "flags", "1k"},  // a child's id, not the record's: never sent as the record id
    {"InvoiceCreditNotes", "CreditNoteID", "flags", "1"},  // a child's id, not the record's: never sent as the record id
    {"InvoiceCreditNotesAll", "CreditNoteID", "flags", "1"},  // a child's id, not the record's: never sent as the record id
    {"OverpaymentPayments", "UpdatedDateUTC", "flags", "1"},  // the payment's timestamp, not the overpayment's: never sent as a filter
    {"OverpaymentPaymentsAll", "UpdatedDateUTCL1", "flags", "1"},  // the payment's timestamp, not the overpayment's: never sent as a filter
    {"Contacts", "BrandingThemeID", "flags", "n"},  // a nested element: never sent in the filter
    {"ContactAddressesAll", "BrandingThemeID", "flags", "n"},  // a nested element: never sent in the filter
    {"ContactPhonesAll", "BrandingThemeID", "flags", "n"},  // a nested element: never sent in the filter
    {"ContactPersonsAll", "BrandingThemeID", "flags", "n"},  // a nested element: never sent in the filter
    {"Contacts", "BrandingThemeName", "flags", "n"},  // a nested element: never sent in the filter
    {"ContactAddressesAll", "BrandingThemeName", "flags", "n"},  // a nested element: never sent in the filter
    {"ContactPhonesAll", "BrandingThemeName", "flags", "n"},  // a nested element: never sent in the filter
    {"ContactPersonsAll", "BrandingThemeName", "flags", "n"},  // a nested element: never sent in the filter
    {"Contacts", "BatchPaymentsBankAccountNumber", "flags", "n"},  // a nested element: never sent in the filter
    {"ContactAddressesAll", "BatchPaymentsBankAccountNumber", "flags", "n"},  // a nested element: never sent in the filter
    {"ContactPhonesAll", "BatchPaymentsBankAccountNumber", "flags", "n"},  // a nested element: never sent in the filter
    {"ContactPersonsAll", "BatchPaymentsBankAccountNumber", "flags", "n"},  // a nested element: never sent in the filter
    {"Contacts", "BatchPaymentsBankAccountName", "flags", "n"},  // a nested element: never sent in the filter
    {"ContactAddressesAll", "BatchPaymentsBankAccountName", "flags", "n"},  // a nested element: never sent in the filter
    {"ContactPhonesAll", "BatchPaymentsBankAccountName", "flags", "n"},  // a nested element: never sent in the filter
    {"ContactPersonsAll", "BatchPaymentsBankAccountName", "flags", "n"},  // a nested element: never sent in the filter
    {"Contacts", "BatchPaymentsDetails", "flags", "n"},  // a nested element: never sent in the filter
    {"ContactAddressesAll", "BatchPaymentsDetails", "flags", "n"},  // a nested element: never sent in the filter
    {"ContactPhonesAll", "BatchPaymentsDetails", "flags", "n"},  // a nested element: never sent in the filter
    {"ContactPersonsAll", "BatchPaymentsDetails", "flags", "n"},  // a nested element: never sent in the filter
    {"BankTransfers", "FromBankAccountID", "flags", "n"},  // a nested element: never sent in the filter
    {"BankTransfers", "FromBankAccountCode", "flags", "n"},  // a nested element: never sent in the filter
    {"BankTransfers", "ToBankAccountID", "flags", "n"},  // a nested element: never sent in the filter
    {"BankTransfers", "ToBankAccountCode", "flags", "n"},  // a nested element: never sent in the filter
    {"BankTransfers", "FromBankTransactionID", "flags", "g"},  // a GUID: never sent in the filter as text
    {"BankTransfers", "ToBankTransactionID", "flags", "g"},  // a GUID: never sent in the filter as text
    {"CreditNotes", "BrandingThemeID", "flags", "g"},  // a GUID: never sent in the filter as text
    {"CreditNoteLineItemsAll", "BrandingThemeID", "flags", "g"},  // a GUID: never sent in the filter as text
    {"CreditNoteAllocationsAll", "BrandingThemeID", "flags", "g"},  // a GUID: never sent in the filter as text
    {"RepeatingInvoices", "BrandingThemeID", "flags", "g"},  // a GUID: never sent in the filter as text
    {"RepeatingInvoiceLineItemsAll", "BrandingThemeID", "flags", "g"},  // a GUID: never sent in the filter as text
    {"LinkedTransactions", "SourceTransactionID", "flags", "g"},  // a GUID: never sent in the filter as text
    {"LinkedTransactions", "SourceLineItemID", "flags", "g"},  // a GUID: never sent in the filter as text
    {"LinkedTransactions", "ContactID", "flags", "g"},  // a GUID: never sent in the filter as text
    {"LinkedTransactions", "TargetTransactionID", "flags", "g"},  // a GUID: never sent in the filter as text
    {"LinkedTransactions", "TargetLineItemID", "flags", "g"},  // a GUID: never sent in the filter as text
    {"CreditNotes", "ContactName", "type", "V255"},  // Xero allows 255 characters
    {"CreditNoteLineItemsAll", "ContactName", "type", "V255"},  // Xero allows 255 characters
    {"CreditNoteAllocations", "InvoiceNumber", "type", "V255"},  // Xero allows 255 characters
    {"CreditNoteAllocationsAll", "ContactName", "type", "V255"},  // Xero allows 255 characters
    {"CreditNoteAllocationsAll", "InvoiceNumber", "type", "V255"},  // Xero allows 255 characters
    {"Employees", "FirstName", "type", "V255"},  // Xero allows 255 characters
    {"Employees", "LastName", "type", "V255"},  // Xero allows 255 characters
    {"Invoices", "InvoiceNumber", "type", "V255"},  // Xero allows 255 characters
    {"Invoices", "ContactName", "type", "V255"},  // Xero allows 255 characters
    {"InvoiceLineItemsAll", "InvoiceNumber", "type", "V255"},  // Xero allows 255 characters
    {"InvoiceLineItemsAll", "ContactName", "type", "V255"},  // Xero allows 255 characters
    {"InvoicePaymentsAll", "InvoiceNumber", "type", "V255"},  // Xero allows 255 characters
    {"InvoicePaymentsAll", "ContactName", "type", "V255"},  // Xero allows 255 characters
    {"InvoiceCreditNotesAll", "InvoiceNumber", "type", "V255"},  // Xero allows 255 characters
    {"InvoiceCreditNotesAll", "ContactName", "type", "V255"},  // Xero allows 255 characters
    {"InvoicePrepaymentsAll", "InvoiceNumber", "type", "V255"},  // Xero allows 255 characters
    {"InvoicePrepaymentsAll", "ContactName", "type", "V255"},  // Xero allows 255 characters
    {"InvoiceOverpaymentsAll", "InvoiceNumber", "type", "V255"},  // Xero allows 255 characters
    {"InvoiceOverpaymentsAll", "ContactName", "type", "V255"},  // Xero allows 255 characters
    {"OrganisationPhones", "PhoneCountryCode", "type", "V20"},  // Xero allows 20 characters
    {"OverpaymentAllocations", "InvoiceNumber", "type", "V255"},  // Xero allows 255 characters
    {"OverpaymentAllocationsAll", "InvoiceNumber", "type", "V255"},  // Xero allows 255 characters
    {"PrepaymentAllocations", "InvoiceNumber", "type", "V255"},  // Xero allows 255 characters
    {"PrepaymentAllocationsAll", "InvoiceNumber", "type", "V255"},  // Xero allows 255 characters
    {"Quotes", "QuoteNumber", "type", "V255"},  // Xero allows 255 characters
    {"Quotes", "ContactName", "type", "V255"},  // Xero allows 255 characters
    {"Quotes", "Title", "type", "V100"},  // Xero allows 100 characters
    {"Quotes", "Summary", "type", "V3000"},  // Xero allows 3000 characters
    {"Quotes", "Terms", "type", "V4000"},  // Xero allows 4000 characters
    {"Quotes", "Reference", "type", "V4000"},  // Xero allows 4000 characters
    {"QuoteLineItemsAll", "QuoteNumber", "type", "V255"},  // Xero allows 255 characters
    {"QuoteLineItemsAll", "ContactName", "type", "V255"},  // Xero allows 255 characters
    {"QuoteLineItemsAll", "Title", "type", "V100"},  // Xero allows 100 characters
    {"QuoteLineItemsAll", "Summary", "type", "V3000"},  // Xero allows 3000 characters
    {"QuoteLineItemsAll", "Terms", "type", "V4000"},  // Xero allows 4000 characters
    {"QuoteLineItemsAll", "Reference", "type", "V4000"},  // Xero allows 4000 characters
    {"TrackingCategories", "Name", "type", "V100"},  // Xero allows 100 characters
    {"TrackingCategoryOptions", "TrackingOptionName", "type", "V100"},  // Xero allows 100 characters
    {"TrackingCategoryOptionsAll", "Name", "type", "V100"},  // Xero allows 100 characters
    {"TrackingCategoryOptionsAll", "TrackingOptionName", "type", "V100"},  // Xero allows 100 characters
    {"ContactGroups", nullptr, "kind", "refetch"},  // a group's contacts come only with the group fetched by id
    {"ProfitAndLoss", "TrackingOptionID", "type", "V36"},  // a GUID is 36 characters
    {"ProfitAndLoss", "TrackingOptionID2", "type", "V36"},  // a GUID is 36 characters
    {"BalanceSheet", "TrackingCategoryID1", "path", "trackingOptionID1"},  // the balance sheet is filtered by tracking option: parameter trackingOptionID1
    {"BalanceSheet", "TrackingCategoryID2", "path", "trackingOptionID2"},  // the balance sheet is filtered by tracking option: parameter trackingOptionID2
    {"TrialBalance", "Account", "type", "V255"},  // an account name and code run past the column
    {"BudgetSummary", "Account", "type", "V255"},  // an account name and code run past the column
    {"BalanceSheet", "Account", "type", "V255"},  // an account name and code run past the column
    {"ProfitAndLoss", "Category", "type", "V255"},  // an account name and code run past the column
    {"Organisation", "LineOfBusiness", "type", "V255"},  // free text of the organisation's settings, longer than 32 characters
};
// clang-format on

struct ExpectedColumn {
    // Also the default for the path when the entry gives none, and the name by which a mend finds
    // the column.
    std::string name;
    // An ODBC type constant such as SQL_VARCHAR. The 0 stays in place when the type code could not
    // be read, and the failure has then been recorded already.
    int type = 0;
    // Means different things by type: characters for VARCHAR, scale for NUMERIC, and 0 for every
    // type whose code has no number. V36 gives 36 and N6 gives 6.
    int length = 0;
    // Compared as a whole set, so a surplus flag in the catalogue fails just as a lacking one
    // does.
    ColumnFlags flags;
    // Filled in after parsing even when the notation leaves it out, so the comparison never has to
    // know whether it was implied. In a child table it is relative to the child for columns
    // flagged 1 and to the record for the others.
    std::string path;
    std::string heading;  // empty: none
};

// Cuts text at each separator and returns the pieces in order, keeping empty pieces between two
// adjacent separators. It serves three notations: "; " between columns, ", " between key names and
// ", " between kind words. The separator must not be empty, because find() would then match at the
// same place for ever.
std::vector<std::string> split(const std::string& text, const std::string& sep) {
    std::vector<std::string> out;
    // An empty text has no pieces. Without this the loop would return one empty string, which
    // would turn a table without a key into one with a nameless key column and make
    // parse_table_flags() report an empty word.
    if (text.empty()) return out;
    size_t start = 0;
    // For "InvoiceID, LineItemID" the first pass finds the separator at 9, stores "InvoiceID" and
    // moves start to 11. The second finds none, stores "LineItemID" and leaves.
    for (;;) {
        size_t at = text.find(sep, start);
        // With no further separator the piece runs to the end of the text. The distance is worked
        // out only when one was found, as npos minus start would be no meaningful length.
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        // Tested after the piece is stored, so the last piece is kept as well, even an empty one
        // behind a trailing separator.
        if (at == std::string::npos) break;
        // Skips the full separator, not one character; otherwise each later piece would begin with
        // a space, and names would no longer compare equal.
        start = at + sep.size();
    }
    return out;
}

// Turns a type code into the ODBC type and length that the catalogue stores. It is used for the
// published columns and again for "type" mends, so both follow one notation. The outputs are
// written in place: N4 gives SQL_NUMERIC with 4, Dt gives SQL_TYPE_DATE with 0.
void parse_type(const std::string& code, int* type, int* length) {
    // Codes that stand for a type without a number. The whole code is looked up, so L and LB, or D
    // and Dt, cannot be taken for one another. Static, because the function runs for every column
    // of every table.
    static const std::map<std::string, int> fixed = {
        {"L", SQL_LONGVARCHAR},   {"I", SQL_INTEGER},         {"D", SQL_DOUBLE},
        {"Dt", SQL_TYPE_DATE},    {"Ts", SQL_TYPE_TIMESTAMP}, {"B", SQL_TINYINT},
        {"LB", SQL_LONGVARBINARY}};
    *length = 0;
    // A fixed code keeps the length of 0 set above, which also clears the old length when a mend
    // turns a VARCHAR into a type without one. V and N need at least one character after the
    // letter, and stoi throws if that is not a number, which ends the calling test.
    if (auto it = fixed.find(code); it != fixed.end()) {
        *type = it->second;
    } else if (code.size() > 1 && (code[0] == 'V' || code[0] == 'N')) {
        *type = code[0] == 'V' ? SQL_VARCHAR : SQL_NUMERIC;
        *length = std::stoi(code.substr(1));
    } else {
        // Records a failure without stopping, so one run lists every bad code. The type keeps its
        // former value and the length is 0, and the column usually shows up again as a mismatch in
        // the comparison.
        ADD_FAILURE() << "bad type code " << code;
    }
}

// Reads a run of flag letters from left to right and joins the flags they stand for. Letters may
// come in any order, since the result is a set. An empty string is normal, as many columns are
// plain ones, and yields no flag.
ColumnFlags parse_flags(const std::string& letters) {
    using enum ColumnFlag;
    // Case is significant: p is a paging offset but P a parameter, t a timestamp but T a title, h
    // the history GUID but H a report header value. The digit 1 alone marks the child level, while
    // r1, r2 and r3 are report levels and are looked up as two characters.
    static const std::map<std::string, ColumnFlag> bits = {
        {"f", FLG_FILTER},     {"k", FLG_INDEX},    {"1", FLG_LVL1},      {"n", FLG_NESTED},
        {"c", FLG_COUNT},      {"g", FLG_IGNORE},   {"t", FLG_TSTAMP},    {"o", FLG_OFFSET},
        {"j", FLG_JOFFSET},    {"m", FLG_MAFTER},   {"p", FLG_POFFSET},   {"x", FLG_XML},
        {"s", FLG_NI_UPDATE},  {"e", FLG_HIST_EP},  {"h", FLG_HIST_GUID}, {"P", FLG_PARAM},
        {"H", FLG_REPORT_HDR}, {"T", FLG_TITLE},    {"r1", FLG_RPT_LVL1}, {"r2", FLG_RPT_LVL2},
        {"r3", FLG_RPT_LVL3},  {"q", FLG_REQUIRED}, {"w", FLG_STRIP_WRAP}};
    ColumnFlags flags;
    // The step is at the end of the body because it varies with the flag just read. For "r2q" the
    // first pass takes "r2" and moves to index 2, the second takes "q". For "1fk" each pass takes
    // one character.
    for (size_t i = 0; i < letters.size();) {
        // Only r starts a two-character flag. Reading it as one would leave the digit behind, and
        // in "r1" that digit would then pass for the child level flag.
        size_t n = letters[i] == 'r' ? 2 : 1;
        // substr() stops at the end of the text, so an r with no digit after it is looked up as
        // "r", is not in the map and is reported below.
        auto it = bits.find(letters.substr(i, n));
        if (it == bits.end()) {
            ADD_FAILURE() << "bad flag letters " << letters;
            // Gives up at the first unknown letter and returns what was gathered so far. Going on
            // would need a step width for a letter that is not known; the recorded failure already
            // marks the row as badly written.
            return flags;
        }
        // Joining is by bits, so a letter given twice does no harm and changes nothing.
        flags |= it->second;
        i += n;
    }
    return flags;
}

// Builds the one set of flags a catalogue table carries from the two word lists of a published
// row. Kind is passed separately from the row because a mend may have changed it, while writes
// always comes from the published text. "child, paged" with no writes gives FLG_LVL1 and FLG_PAGE.
TableFlags parse_table_flags(const std::string& kind, const std::string& writes) {
    using enum TableFlag;
    // Table and column flags share enumerator names such as FLG_LVL1 and FLG_POFFSET, which is why
    // each parser brings its enum into scope inside its own body. "no header" contains a space and
    // stays one word, because the lists are cut at the comma and space together.
    static const std::map<std::string, TableFlag> bits = {
        {"child", FLG_LVL1},         {"paged", FLG_PAGE},    {"offset", FLG_POFFSET},
        {"refetch", FLG_REFETCH},    {"put", FLG_PUT},       {"report", FLG_REPORT},
        {"no header", FLG_NOHEADER}, {"insert", FLG_INSERT}, {"update", FLG_UPDATE},
        {"delete", FLG_DELETE}};
    TableFlags flags;
    // Which list a word came from is not checked, so "insert" would be accepted under kind too. An
    // empty list gives no words and adds nothing.
    for (const auto& list : {kind, writes})
        for (const auto& word : split(list, ", ")) {
            // An unknown word is reported and passed over, and the words after it are still read.
            // In parse_flags() the reading stops instead, since there the length of an unknown
            // flag is not known.
            auto it = bits.find(word);
            if (it == bits.end())
                ADD_FAILURE() << "bad table kind " << word;
            else
                flags |= it->second;
        }
    // The test compares this for equality with the catalogue's flags, so the words have to
    // describe the table completely.
    return flags;
}

// name TYPE [flags] [=path] ["heading"]
ExpectedColumn parse_column(const std::string& text) {
    // The entry is taken apart from its end: first the quoted heading, then the path, and last the
    // words in front. Each step shortens rest, so the word reader at the end sees only name, type
    // and flags.
    ExpectedColumn c;
    std::string rest = text;
    // The heading has to go first because it may contain spaces, as in "Bank Accounts", and would
    // otherwise be broken up by the word reader or end up at the tail of the path.
    if (size_t q = rest.find(" \""); q != std::string::npos) {
        // Skips the space and opening quote and drops the closing quote, which has to be the last
        // character of the entry. CashSpent N2 r2 "Cash Spent" is 28 characters with q at 15, so
        // 10 characters are taken from position 17: Cash Spent.
        c.heading = rest.substr(q + 2, rest.size() - q - 3);
        rest = rest.substr(0, q);
    }
    // Looks for a space followed by the equals sign, so the path begins right after it and reaches
    // to the end of what is left. Brackets and slashes, as in Tracking/TrackingCategory[1]/Name,
    // are taken over unchanged.
    if (size_t eq = rest.find(" ="); eq != std::string::npos) {
        c.path = rest.substr(eq + 2);
        rest = rest.substr(0, eq);
    }
    std::istringstream words(rest);
    std::string type, flags;
    // The flags are optional. "Code V3" has two words, the third read fails and flags stays empty,
    // which parse_flags() takes as no flags. A fourth word would be ignored here, so flag letters
    // must be written without spaces between them.
    words >> c.name >> type >> flags;
    // Type and flags are parsed even when one of them is bad, so a wrongly written entry still
    // gives a column and the positions of the columns after it do not shift.
    parse_type(type, &c.type, &c.length);
    c.flags = parse_flags(flags);
    // Most elements bear the name of their column, so the notation gives a path only when it
    // differs. Setting it here, before the mends run, lets a "path" mend compare its value with a
    // real path, as when DateDue is replaced by DueDate.
    if (c.path.empty()) c.path = c.name;
    return c;
}

// A published table in parsed form and open to change. The mends alter kind and columns, while
// everything else is read through the pointer to the untouched row.
struct ExpectedTable {
    // Points into PUBLISHED_TABLES, which lives as long as the program, so copies of this struct
    // can be passed around without care for its lifetime.
    const PublishedTable* published;
    // A copy of the published text, since a mend replaces it. The test takes the kind from here
    // and not from the published row, which would undo the mends.
    std::string kind;
    // In published order, which is also the order the catalogue has to keep. Mends change entries
    // but never add, remove or move one, so the published column count still holds.
    std::vector<ExpectedColumn> columns;
};

// The published rows with the mends applied.
std::vector<ExpectedTable> expected_tables() {
    // Works in two passes, first parsing every table and then applying the mends. The passes must
    // not be merged: the second keeps pointers into this vector and into its columns, and a
    // push_back could move the elements they point to.
    std::vector<ExpectedTable> out;
    // Bound by reference, because the address of the row is stored below. With a copy the stored
    // pointer would refer to a loop variable that is gone after the pass.
    for (const auto& t : PUBLISHED_TABLES) {
        ExpectedTable e{&t, t.kind, {}};
        // A bad entry is reported by the parsers and still added, so the size of the list reflects
        // how many entries were written and can be held against the catalogue's count.
        for (const auto& text : split(t.columns, "; ")) e.columns.push_back(parse_column(text));
        out.push_back(e);
    }
    // Mends run in list order. If two concern the same column, the second is compared with the
    // result of the first and not with the published value.
    for (const auto& m : SCHEMA_MENDS) {
        ExpectedTable* table = nullptr;
        // A plain search through all tables; the lists are short enough for a test. The name is
        // wrapped in std::string so that the text is compared and not the two pointers.
        for (auto& e : out)
            if (std::string(e.published->name) == m.table) table = &e;
        if (!table) {
            // A stale mend is a failure and not something to ignore, because the list is meant to
            // be the full record of the differences. The loop goes on so that all stale entries
            // show in one run.
            ADD_FAILURE() << "mend names unknown table " << m.table;
            continue;
        }
        // Has to be decided before the search for a column, which compares names with m.column and
        // cannot take a null.
        if (!m.column) {
            // Catches a row that gives null for the column but a column field such as "path". The
            // value would still be stored as the kind, and parse_table_flags() would then most
            // likely report it as an unknown word.
            EXPECT_STREQ(m.field, "kind");
            // Compares the text and not the flags it stands for. For CreditNoteLineItems "child"
            // becomes "child, paged", which differs. Once the published row says the same as the
            // mend, this fails and the mend can be taken out.
            EXPECT_NE(table->kind, m.value) << m.table << ": mend changes nothing";
            table->kind = m.value;
            continue;
        }
        // Points into the column vector of the table, which keeps its size during this pass, so
        // the pointer stays valid while the column is changed.
        ExpectedColumn* column = nullptr;
        for (auto& c : table->columns)
            if (c.name == m.column) column = &c;
        if (!column) {
            // Reported with table and column, since the same column name, such as Quantity, is
            // mended in many tables.
            ADD_FAILURE() << "mend names unknown column " << m.table << "." << m.column;
            continue;
        }
        // A copy taken before the change, needed to prove afterwards that the mend did something.
        const ExpectedColumn before = *column;
        const std::string field = m.field;
        // Type codes go through the same parser as the published ones, so Description becomes
        // SQL_VARCHAR with 4000 from "V4000". Flags are replaced as a set, and a path is taken as
        // it is. An unknown field is reported and changes nothing, which makes the check below
        // fail as well.
        if (field == "type")
            parse_type(m.value, &column->type, &column->length);
        else if (field == "flags")
            column->flags = parse_flags(m.value);
        else if (field == "path")
            column->path = m.value;
        else
            ADD_FAILURE() << "bad mend field " << field;
        // One difference is enough, in whichever part the mend names. Length is compared apart
        // from type because many mends only widen a column: V16 to V36 leaves the type at
        // SQL_VARCHAR and changes 16 to 36. The heading is left out, as no mend can alter it.
        EXPECT_TRUE(before.type != column->type || before.length != column->length ||
                    before.flags != column->flags || before.path != column->path)
            << m.table << "." << m.column << ": mend changes nothing";
    }
    return out;
}

// Makes optional strings comparable by value and printable in a failure message. Building a
// std::string from a null pointer is undefined, and the catalogue leaves some of its pointers
// null. Null and an empty string become equal here, so a test that has to tell them apart must
// look at the pointer, as DescriptionsAreConsistent does for the child path.
std::string or_empty(const char* s) {
    return s ? s : "";
}

// Compares the catalogue with the mended published schema by position, tables and columns alike.
// Order is therefore part of what is checked: a table or column inserted in the middle of the
// catalogue makes every later entry of that list differ, and the first failure reported is the one
// to look at.
TEST(CatalogueSchema, EveryTableAndColumnMatchesRowByRow) {
    // Built once for the test. Failures from the parsers and the mends are recorded while this
    // runs, so they appear ahead of any mismatch in the comparison.
    const auto expected = expected_tables();
    // Ties the declared table count to the number of published rows. A table added to the
    // catalogue needs a row here and a new count, otherwise the test stops before comparing
    // anything.
    ASSERT_EQ(expected.size(), static_cast<size_t>(XERO_TABLE_COUNT));
    // Declared outside the loop because the number of tables actually visited is checked after it.
    size_t i = 0;
    // The catalogue ends with an entry whose table name is null, and the walk depends on that
    // entry and not on the declared count. The two can disagree, so both are checked.
    for (; table_names[i].table_name; ++i) {
        // Fatal, since the next lines index the expected rows with i. It names the surplus table,
        // which makes the cause plain.
        ASSERT_LT(i, expected.size()) << "extra table " << table_names[i].table_name;
        const table_info& t = table_names[i];
        const ExpectedTable& e = expected[i];
        const PublishedTable& p = *e.published;
        // Adds the table name to every failure in this pass. The checks are mostly of bare numbers
        // and flags, which would say little without it.
        SCOPED_TRACE(p.name);
        // If this fails, the two lists are out of step, and the failures that follow for this
        // table come from comparing different tables.
        EXPECT_STREQ(t.table_name, p.name);
        EXPECT_STREQ(t.xml, p.collection);
        EXPECT_STREQ(t.row_xpath, p.record_path);
        // The child path is null for a table of records on both sides, and a direct string
        // comparison would need that case handled apart.
        EXPECT_EQ(or_empty(t.level_1_xpath), or_empty(p.child_path));
        // Uses the mended kind. A flag that only the catalogue has fails here too, so a table
        // cannot become writable or change its way of paging without a change to this file.
        EXPECT_EQ(t.flags, parse_table_flags(e.kind, p.writes));
        EXPECT_EQ(t.column_count, p.column_count);
        // Fatal, unlike the check before it, because the column loop indexes the expected columns
        // up to the catalogue's count. The earlier check holds the catalogue against the stated
        // number, this one against the entries actually parsed.
        ASSERT_EQ(static_cast<size_t>(t.column_count), e.columns.size());

        // The key is not read from the flags but asked from table_key_count() and
        // table_key_column(), so this also tests those two functions on every table. The second
        // gives a column index, which is turned into a name for comparison.
        std::vector<std::string> key;
        for (int k = 0; k < table_key_count(&t); ++k)
            key.push_back(t.column_info[table_key_column(&t, k)].column_name);
        // Both sides are lists, so names, number and order must all agree: InvoiceLineItems has to
        // give InvoiceID and then LineItemID. A table without a key gives an empty list on both
        // sides.
        EXPECT_EQ(key, split(p.key, ", "));

        // All column checks are non-fatal, so one run shows every difference in a table. Indexing
        // stays within both lists because their sizes were found equal above.
        for (int c = 0; c < t.column_count; ++c) {
            const column_info& col = t.column_info[c];
            const ExpectedColumn& ec = e.columns[c];
            // Uses the expected name, which is known to be present even where the catalogue's
            // entry is wrong or has none.
            SCOPED_TRACE(ec.name);
            EXPECT_EQ(or_empty(col.column_name), ec.name);
            EXPECT_EQ(col.type, ec.type);
            // A scale for NUMERIC columns and a number of characters for VARCHAR, so a catalogue
            // entry with the right type but length 2 for a quantity of N4 fails here and not at
            // the type.
            EXPECT_EQ(col.length, ec.length);
            // Exact equality matters for the flags that decide what is sent to the service. An f
            // or t left on a child column would pass a looser test that only asked for the
            // expected flags to be present.
            EXPECT_EQ(col.flags, ec.flags);
            // The catalogue has to store the path even when it equals the name, because the
            // expected side always has one.
            EXPECT_EQ(or_empty(col.column_xpath), ec.path);
            // Among the published rows only BankSummary gives headings. Everywhere else the
            // expected heading is empty, so the catalogue must have a null or an empty one.
            EXPECT_EQ(or_empty(col.report_heading), ec.heading);
        }
        // Reads one entry past the last column, which has to exist as the end mark of the list.
        // Code that walks the columns until a null name would otherwise run on into other memory.
        EXPECT_EQ(t.column_info[t.column_count].column_name, nullptr) << "column list not ended";
    }
    // The assertion inside the loop catches a catalogue that is too long, this one a catalogue
    // whose end mark comes too early.
    EXPECT_EQ(i, expected.size());
}

// Checks rules that hold for the catalogue on its own, without the published rows. A new table or
// column that was copied with the same mistake into both places passes the row comparison but can
// still fail here.
TEST(CatalogueSchema, DescriptionsAreConsistent) {
    std::set<std::string> names;
    for (const table_info* t = table_names; t->table_name; ++t) {
        SCOPED_TRACE(t->table_name);
        // insert() reports through its second value whether the name was new. Lookup by name can
        // reach only one of two tables with the same name.
        EXPECT_TRUE(names.insert(t->table_name).second) << "duplicate table";
        // Child tables have a child path and only they do.
        EXPECT_EQ(t->flags.has(TableFlag::FLG_LVL1), t->level_1_xpath != nullptr);
        // Bounds the key size for every table, so that code which sets aside XERO_MAX_KEY_COLUMNS
        // entries has room for any key.
        EXPECT_LE(table_key_count(t), XERO_MAX_KEY_COLUMNS);
        // A fresh set for each table, because column names such as Status have to be unique within
        // a table but recur across tables. Child tables that repeat the parent's columns depend on
        // this and rename a clash, as with Date and DateL1.
        std::set<std::string> columns;
        for (int c = 0; c < t->column_count; ++c) {
            const column_info& col = t->column_info[c];
            // Names are compared in upper case because find_column_info() ignores case: two
            // columns that differ only in case could not be told apart by a query.
            std::string upper = col.column_name;
            // The cast is needed since toupper() is undefined for negative values, which a plain
            // char may have.
            for (auto& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
            EXPECT_TRUE(columns.insert(upper).second) << "duplicate column " << col.column_name;
            if (col.type == SQL_VARCHAR) {
                // A VARCHAR without a length could hold no text, and 0 is also the value a type
                // without a length has, so this catches a length that was left out.
                EXPECT_GT(col.length, 0) << col.column_name;
            }
            if (col.flags & ColumnFlag::FLG_COUNT) {
                // A count is the number of child elements found, a whole number, so no other type
                // is expected for it.
                EXPECT_EQ(col.type, SQL_INTEGER) << col.column_name;
            }
            // Only the record's own id selects a record by path, and only the
            // record's own columns go into Xero's filter.
            if (col.flags & ColumnFlag::FLG_FILTER) {
                // The record's id is always the first column. An id of a child in the place of the
                // record's would ask for the wrong object, which is why the mends turn InvoiceID
                // of CreditNoteAllocations from "1fk" into "1k".
                EXPECT_EQ(c, 0) << col.column_name;
            }
            if (col.flags & ColumnFlag::FLG_LVL1) {
                // The timestamp flag refers to when the record was changed. A payment inside an
                // overpayment has its own time, and filtering overpayments by it would select the
                // wrong ones, so the mends drop t from those two columns.
                EXPECT_FALSE(col.flags & ColumnFlag::FLG_TSTAMP) << col.column_name;
            }
            // Xero's filter names no nested element by its path.
            if (strchr(col.column_xpath, '/') && !(t->flags & TableFlag::FLG_REPORT)) {
                // A path with a slash and no flag at all would be treated like a plain element of
                // the record. Any flag satisfies the check: n for a nested value, c for a count, 1
                // for a child column. Report tables are left out because their columns are not
                // filtered this way.
                EXPECT_TRUE(col.flags) << col.column_name;
            }
            if (col.flags & ColumnFlag::FLG_XML) {
                // Such a column returns a whole subtree, whose size has no useful upper bound, so
                // a VARCHAR with a fixed length would not do.
                EXPECT_EQ(col.type, SQL_LONGVARCHAR) << col.column_name;
            }
            // A GUID never fits in fewer than 36 characters.
            const std::string name = col.column_name;
            // Goes by the spelling of the name: it has to end in upper case ID with something
            // before it. AccountId and TrackingOptionID2 are therefore not covered, and their
            // lengths are held by the row comparison alone. The size test comes first so that the
            // position given to compare() cannot wrap below zero.
            if (name.size() > 2 && name.compare(name.size() - 2, 2, "ID") == 0 &&
                col.type == SQL_VARCHAR) {
                // At least 36, and not exactly 36, so a wider column is accepted. The published
                // V16 for ContactID in the prepayment tables would fail here, which is the reason
                // for its mend.
                EXPECT_GE(col.length, 36) << col.column_name;
            }
        }
    }
}

// Covers how names from a query are found: letter case is ignored, but the name has to match over
// its full length. Near misses on both sides are tried, since a comparison that stops at the
// shorter text would accept them.
TEST(CatalogueLookup, TablesAndColumnsIgnoreCase) {
    // Mixed case on purpose, so that neither an upper-case nor a lower-case copy of the name would
    // match by chance.
    const table_info* inv = find_table_info("iNvOiCeS");
    // Fatal, because the table is dereferenced in the next check and used for the column lookups
    // below.
    ASSERT_NE(inv, nullptr);
    // The lookup returns the catalogue's own entry, so the name has the catalogue's spelling and
    // not that of the request.
    EXPECT_STREQ(inv->table_name, "Invoices");
    // One letter short of a real name. A comparison limited to the length of the request would
    // accept it.
    EXPECT_EQ(find_table_info("Invoice"), nullptr);
    // One letter more than a real name, the opposite case: a comparison limited to the length of
    // the catalogue name would accept it.
    EXPECT_EQ(find_table_info("InvoicesX"), nullptr);
    // An empty name is a prefix of every table name, so it must be turned down and not return the
    // first table.
    EXPECT_EQ(find_table_info(""), nullptr);
    // Null is a valid argument that finds nothing, so callers may pass on a name they did not get.
    EXPECT_EQ(find_table_info(nullptr), nullptr);
    // With a length given, only that many characters count: the first 8 of "InvoicesXYZ" are
    // "Invoices". This lets a caller look up a name inside a longer text without copying it.
    // Comparing the pointers shows that both calls reach the same entry.
    EXPECT_EQ(find_table_info("InvoicesXYZ", 8), find_table_info("Invoices"));

    // Starts at a value that is no valid index, so the check below fails if the function leaves it
    // unset.
    int index = -1;
    const column_info* total = find_column_info(inv, "TOTAL", &index);
    ASSERT_NE(total, nullptr);
    EXPECT_STREQ(total->column_name, "Total");
    // Positions count from 0: InvoiceID is 0, LineItemsCount 9, SubTotal 10, TotalTax 11 and Total
    // 12. A column added before Total in Invoices moves this number. TotalTax stands ahead of it,
    // so a match by prefix would have given 11.
    EXPECT_EQ(index, 12);
    // The index is optional and may be null. "Tota" begins three of the column names and equals
    // none, so nothing is found.
    EXPECT_EQ(find_column_info(inv, "Tota", nullptr), nullptr);
}

// Shows how the key functions agree with each other on a table with a key of two columns and on
// one with none, and which tables count as views.
TEST(CatalogueLookup, KeysNeedTheFirstColumn) {
    const table_info* lines = find_table_info("InvoiceLineItems");
    // Fatal, because the positions asked for below make sense only with two key columns.
    ASSERT_EQ(table_key_count(lines), 2);
    // The first argument after the table is the place within the key, the result the place within
    // the columns. Here they happen to agree, as InvoiceID and LineItemID are the first two
    // columns. In InvoiceLineItemsAll LineItemID comes far behind the parent's columns, so the two
    // numbers differ there.
    EXPECT_EQ(table_key_column(lines, 0), 0);
    EXPECT_EQ(table_key_column(lines, 1), 1);
    // Asking past the end of the key gives -1, so a caller can also walk the key until that value.
    // It must be tested before it is used as an index.
    EXPECT_EQ(table_key_column(lines, 2), -1);
    // Takes a column index, not a place within the key. Column 1 is LineItemID, which carries the
    // k flag.
    EXPECT_TRUE(column_is_key(lines, 1));
    // Column 2 is ModifiedAfter, a value used in the request and no part of what identifies a row.
    EXPECT_FALSE(column_is_key(lines, 2));

    // ContactID is the first column here but is not marked as a key: one contact can have several
    // addresses, and the table has no column that tells them apart. Without a key the count is 0
    // and every question about it gets the negative answer.
    const table_info* addresses = find_table_info("ContactAddresses");
    EXPECT_EQ(table_key_count(addresses), 0);
    EXPECT_FALSE(column_is_key(addresses, 0));
    // Place 0 is already past the end of an empty key, so the result is the same -1 as above and
    // not the first column.
    EXPECT_EQ(table_key_column(addresses, 0), -1);

    // A table of records that can be written is a table proper. The two checks after it cover both
    // other cases: rows taken from a child list, and rows taken from a report.
    EXPECT_FALSE(table_is_view(find_table_info("Invoices")));
    EXPECT_TRUE(table_is_view(lines));
    EXPECT_TRUE(table_is_view(find_table_info("TrialBalance")));
}

}  // namespace
