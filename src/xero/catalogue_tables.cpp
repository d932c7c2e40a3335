// The 93 table descriptions of the Xero backend, one declarative array.
//
// Each table lists its columns in SQL order. A column row reads: SQL name,
// type, length (VARCHAR characters or NUMERIC scale), flags, XML path relative
// to the record (or to the child element for FLG_LVL1 columns; the query
// parameter name for FLG_PARAM columns), report heading.
//
// Conventions kept throughout: a collection table starts with its record id
// (VARCHAR(36), FLG_FILTER | FLG_INDEX); ModifiedAfter is a pseudo-column that
// never appears in replies; each repeated child list has a FLG_COUNT column
// counting the child elements and, in the collection table, a FLG_XML column
// carrying the whole list. Child tables start with the parent id, then the
// child's own id or position; the "All" variants repeat the parent's scalar
// columns before the child's.
//
// Paths, types and lengths follow what the accounting API sends today: ids are
// 36-character GUIDs, amounts are decimals, and the child lists that Xero
// fills only on paged list requests belong to paged tables. A row that
// departs from the schema as first published says why in a comment; the
// schema test lists every such departure.
#include <sqlext.h>

#include <cstddef>

#include "xero/catalogue.h"

namespace {

constexpr int VARCHAR = SQL_VARCHAR;
constexpr int LONGVARCHAR = SQL_LONGVARCHAR;
constexpr int NUMERIC = SQL_NUMERIC;
constexpr int INTEGER = SQL_INTEGER;
constexpr int DOUBLE = SQL_DOUBLE;
constexpr int DATE = SQL_TYPE_DATE;
constexpr int TIMESTAMP = SQL_TYPE_TIMESTAMP;
constexpr int TINYINT = SQL_TINYINT;
constexpr int LONGVARBINARY = SQL_LONGVARBINARY;

// Columns of a list, without its terminating entry.
template <size_t N>
constexpr int columns_in(const column_info (&)[N]) {
    return static_cast<int>(N) - 1;
}

// One row per column, kept on one line each so the table reads as a table.
// clang-format off
constexpr column_info ACCOUNTS_COLUMNS[] = {
    {"AccountID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "AccountID", nullptr},
    {"Code", VARCHAR, 32, 0, "Code", nullptr},
    {"Name", VARCHAR, 255, 0, "Name", nullptr},
    {"Type", VARCHAR, 32, 0, "Type", nullptr},
    {"BankAccountNumber", VARCHAR, 50, 0, "BankAccountNumber", nullptr},
    {"Status", VARCHAR, 16, FLG_NI_UPDATE, "Status", nullptr},
    {"Description", LONGVARCHAR, 0, 0, "Description", nullptr},
    {"BankAccountType", VARCHAR, 12, 0, "BankAccountType", nullptr},
    {"CurrencyCode", VARCHAR, 12, 0, "CurrencyCode", nullptr},
    {"TaxType", VARCHAR, 16, 0, "TaxType", nullptr},
    {"EnablePaymentsToAccount", TINYINT, 0, 0, "EnablePaymentsToAccount", nullptr},
    {"ShowInExpenseClaims", TINYINT, 0, 0, "ShowInExpenseClaims", nullptr},
    {"Class", VARCHAR, 16, 0, "Class", nullptr},
    {"SystemAccount", VARCHAR, 32, 0, "SystemAccount", nullptr},
    {"ReportingCode", VARCHAR, 32, 0, "ReportingCode", nullptr},
    {"ReportingCodeName", VARCHAR, 255, 0, "ReportingCodeName", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {},
};

constexpr column_info BANK_TRANSACTIONS_COLUMNS[] = {
    {"BankTransactionID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "BankTransactionID", nullptr},
    {"Type", VARCHAR, 32, 0, "Type", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"BankAccount_AccountID", VARCHAR, 36, FLG_NESTED, "BankAccount/AccountID", nullptr},
    {"BankAccount_Code", VARCHAR, 36, FLG_NESTED, "BankAccount/Code", nullptr},
    {"BankAccount_Name", VARCHAR, 256, FLG_NESTED, "BankAccount/Name", nullptr},
    {"Contact_ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"Contact_Name", VARCHAR, 256, FLG_NESTED, "Contact/Name", nullptr},
    {"Contact_Status", VARCHAR, 30, FLG_NESTED, "Contact/ContactStatus", nullptr},
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 12, 0, "LineAmountTypes", nullptr},
    {"LineItemCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 12, 0, "CurrencyCode", nullptr},
    {"IsReconciled", TINYINT, 0, 0, "IsReconciled", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"LineItems", LONGVARCHAR, 0, FLG_XML, "LineItems", nullptr},
    {},
};

constexpr column_info BANK_TRANSACTION_LINE_ITEMS_COLUMNS[] = {
    {"BankTransactionID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "BankTransactionID", nullptr},
    {"LineItemID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "LineItemID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"DiscountRate", NUMERIC, 2, FLG_LVL1, "DiscountRate", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info BANK_TRANSACTION_LINE_ITEMS_ALL_COLUMNS[] = {
    {"BankTransactionID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "BankTransactionID", nullptr},
    {"Type", VARCHAR, 32, 0, "Type", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"BankAccount_AccountID", VARCHAR, 36, FLG_NESTED, "BankAccount/AccountID", nullptr},
    {"BankAccount_Code", VARCHAR, 36, FLG_NESTED, "BankAccount/Code", nullptr},
    {"BankAccount_Name", VARCHAR, 256, FLG_NESTED, "BankAccount/Name", nullptr},
    {"Contact_ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"Contact_Name", VARCHAR, 256, FLG_NESTED, "Contact/Name", nullptr},
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 12, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 12, 0, "CurrencyCode", nullptr},
    {"IsReconciled", TINYINT, 0, 0, "IsReconciled", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"LineItemID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "LineItemID", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"DiscountRate", NUMERIC, 2, FLG_LVL1, "DiscountRate", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info BANK_TRANSFERS_COLUMNS[] = {
    {"BankTransferID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "BankTransferID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"FromBankAccountID", VARCHAR, 36, FLG_NESTED, "FromBankAccount/AccountID", nullptr},  // a nested element: never sent in the filter
    {"FromBankAccountCode", VARCHAR, 36, FLG_NESTED, "FromBankAccount/Code", nullptr},  // a nested element: never sent in the filter
    {"ToBankAccountID", VARCHAR, 36, FLG_NESTED, "ToBankAccount/AccountID", nullptr},  // a nested element: never sent in the filter
    {"ToBankAccountCode", VARCHAR, 36, FLG_NESTED, "ToBankAccount/Code", nullptr},  // a nested element: never sent in the filter
    {"Amount", NUMERIC, 2, 0, "Amount", nullptr},
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"FromBankTransactionID", VARCHAR, 36, FLG_IGNORE, "FromBankTransactionID", nullptr},  // a GUID: never sent in the filter as text
    {"ToBankTransactionID", VARCHAR, 36, FLG_IGNORE, "ToBankTransactionID", nullptr},  // a GUID: never sent in the filter as text
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "CreatedDateUTC", nullptr},  // bank transfers carry CreatedDateUTC only
    {},
};

constexpr column_info BRANDING_THEMES_COLUMNS[] = {
    {"BrandingThemeID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "BrandingThemeID", nullptr},
    {"Name", VARCHAR, 256, 0, "Name", nullptr},
    {"SortOrder", INTEGER, 0, 0, "SortOrder", nullptr},
    {"CreatedDateUTC", TIMESTAMP, 0, 0, "CreatedDateUTC", nullptr},
    {},
};

constexpr column_info CONTACTS_COLUMNS[] = {
    {"ContactID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ContactID", nullptr},
    {"AccountNumber", VARCHAR, 50, 0, "AccountNumber", nullptr},
    {"ContactStatus", VARCHAR, 32, 0, "ContactStatus", nullptr},
    {"Name", VARCHAR, 256, 0, "Name", nullptr},
    {"FirstName", VARCHAR, 256, 0, "FirstName", nullptr},
    {"LastName", VARCHAR, 256, 0, "LastName", nullptr},
    {"EmailAddress", VARCHAR, 255, 0, "EmailAddress", nullptr},
    {"SkypeUserName", VARCHAR, 256, FLG_IGNORE, "SkypeUserName", nullptr},  // no longer a contact element: never pushed to Xero
    {"BankAccountDetails", VARCHAR, 256, 0, "BankAccountDetails", nullptr},
    {"TaxNumber", VARCHAR, 50, 0, "TaxNumber", nullptr},
    {"AccountsReceivableTaxType", VARCHAR, 32, 0, "AccountsReceivableTaxType", nullptr},
    {"AccountsPayableTaxType", VARCHAR, 32, 0, "AccountsPayableTaxType", nullptr},
    {"IsSupplier", TINYINT, 0, 0, "IsSupplier", nullptr},
    {"IsCustomer", TINYINT, 0, 0, "IsCustomer", nullptr},
    {"DefaultCurrency", VARCHAR, 3, 0, "DefaultCurrency", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"XeroNetworkKey", VARCHAR, 32, 0, "XeroNetworkKey", nullptr},
    {"SalesDefaultAccountCode", VARCHAR, 32, 0, "SalesDefaultAccountCode", nullptr},
    {"PurchasesDefaultAccountCode", VARCHAR, 32, 0, "PurchasesDefaultAccountCode", nullptr},
    {"TrackingCategoryName", VARCHAR, 32, 0, "TrackingCategoryName", nullptr},
    {"TrackingCategoryOption", VARCHAR, 32, 0, "TrackingCategoryOption", nullptr},
    {"PaymentTerms", VARCHAR, 32, 0, "PaymentTerms", nullptr},
    {"Website", VARCHAR, 32, 0, "Website", nullptr},
    {"BrandingThemeID", VARCHAR, 36, FLG_NESTED, "BrandingTheme/BrandingThemeID", nullptr},  // a nested element: never sent in the filter
    {"BrandingThemeName", VARCHAR, 32, FLG_NESTED, "BrandingTheme/Name", nullptr},  // a nested element: never sent in the filter
    {"BatchPaymentsBankAccountNumber", VARCHAR, 50, FLG_NESTED, "BatchPayments/BankAccountNumber", nullptr},  // a nested element: never sent in the filter
    {"BatchPaymentsBankAccountName", VARCHAR, 64, FLG_NESTED, "BatchPayments/BankAccountName", nullptr},  // a nested element: never sent in the filter
    {"BatchPaymentsDetails", VARCHAR, 64, FLG_NESTED, "BatchPayments/Details", nullptr},  // a nested element: never sent in the filter
    {"Discount", NUMERIC, 2, 0, "Discount", nullptr},  // a decimal rate
    {"AccountsReceivableOutstanding", NUMERIC, 2, FLG_NESTED, "Balances/AccountsReceivable/Outstanding", nullptr},
    {"AccountsReceivableOverdue", NUMERIC, 2, FLG_NESTED, "Balances/AccountsReceivable/Overdue", nullptr},
    {"AccountsPayableOutstanding", NUMERIC, 2, FLG_NESTED, "Balances/AccountsPayable/Outstanding", nullptr},
    {"AccountsPayableOverdue", NUMERIC, 2, FLG_NESTED, "Balances/AccountsPayable/Overdue", nullptr},
    {"AddressesCount", INTEGER, 0, FLG_COUNT, "Addresses/Address", nullptr},
    {"PhonesCount", INTEGER, 0, FLG_COUNT, "Phones/Phone", nullptr},
    {"PersonsCount", INTEGER, 0, FLG_COUNT, "ContactPersons/ContactPerson", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"Addresses", LONGVARCHAR, 0, FLG_XML, "Addresses", nullptr},
    {"Phones", LONGVARCHAR, 0, FLG_XML, "Phones", nullptr},
    {"Persons", LONGVARCHAR, 0, FLG_XML, "ContactPersons", nullptr},
    {},
};

constexpr column_info CONTACT_ADDRESSES_COLUMNS[] = {
    {"ContactID", VARCHAR, 36, FLG_IGNORE, "ContactID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"AddressType", VARCHAR, 32, FLG_LVL1, "AddressType", nullptr},
    {"AddressLine1", LONGVARCHAR, 0, FLG_LVL1, "AddressLine1", nullptr},
    {"AddressLine2", LONGVARCHAR, 0, FLG_LVL1, "AddressLine2", nullptr},
    {"AddressLine3", LONGVARCHAR, 0, FLG_LVL1, "AddressLine3", nullptr},
    {"AddressLine4", LONGVARCHAR, 0, FLG_LVL1, "AddressLine4", nullptr},
    {"City", VARCHAR, 255, FLG_LVL1, "City", nullptr},
    {"Region", VARCHAR, 255, FLG_LVL1, "Region", nullptr},
    {"PostalCode", VARCHAR, 50, FLG_LVL1, "PostalCode", nullptr},
    {"Country", VARCHAR, 50, FLG_LVL1, "Country", nullptr},
    {"AttentionTo", VARCHAR, 255, FLG_LVL1, "AttentionTo", nullptr},
    {},
};

constexpr column_info CONTACT_ADDRESSES_ALL_COLUMNS[] = {
    {"ContactID", VARCHAR, 36, FLG_IGNORE, "ContactID", nullptr},
    {"AccountNumber", VARCHAR, 50, 0, "AccountNumber", nullptr},
    {"ContactStatus", VARCHAR, 32, 0, "ContactStatus", nullptr},
    {"Name", VARCHAR, 256, 0, "Name", nullptr},
    {"FirstName", VARCHAR, 256, 0, "FirstName", nullptr},
    {"LastName", VARCHAR, 256, 0, "LastName", nullptr},
    {"EmailAddress", VARCHAR, 255, 0, "EmailAddress", nullptr},
    {"SkypeUserName", VARCHAR, 256, FLG_IGNORE, "SkypeUserName", nullptr},  // no longer a contact element: never pushed to Xero
    {"BankAccountDetails", VARCHAR, 256, 0, "BankAccountDetails", nullptr},
    {"TaxNumber", VARCHAR, 50, 0, "TaxNumber", nullptr},
    {"AccountsReceivableTaxType", VARCHAR, 32, 0, "AccountsReceivableTaxType", nullptr},
    {"AccountsPayableTaxType", VARCHAR, 32, 0, "AccountsPayableTaxType", nullptr},
    {"IsSupplier", TINYINT, 0, 0, "IsSupplier", nullptr},
    {"IsCustomer", TINYINT, 0, 0, "IsCustomer", nullptr},
    {"DefaultCurrency", VARCHAR, 3, 0, "DefaultCurrency", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"XeroNetworkKey", VARCHAR, 32, 0, "XeroNetworkKey", nullptr},
    {"SalesDefaultAccountCode", VARCHAR, 32, 0, "SalesDefaultAccountCode", nullptr},
    {"PurchasesDefaultAccountCode", VARCHAR, 32, 0, "PurchasesDefaultAccountCode", nullptr},
    {"TrackingCategoryName", VARCHAR, 32, 0, "TrackingCategoryName", nullptr},
    {"TrackingCategoryOption", VARCHAR, 32, 0, "TrackingCategoryOption", nullptr},
    {"PaymentTerms", VARCHAR, 32, 0, "PaymentTerms", nullptr},
    {"Website", VARCHAR, 32, 0, "Website", nullptr},
    {"BrandingThemeID", VARCHAR, 36, FLG_NESTED, "BrandingTheme/BrandingThemeID", nullptr},  // a nested element: never sent in the filter
    {"BrandingThemeName", VARCHAR, 32, FLG_NESTED, "BrandingTheme/Name", nullptr},  // a nested element: never sent in the filter
    {"BatchPaymentsBankAccountNumber", VARCHAR, 50, FLG_NESTED, "BatchPayments/BankAccountNumber", nullptr},  // a nested element: never sent in the filter
    {"BatchPaymentsBankAccountName", VARCHAR, 64, FLG_NESTED, "BatchPayments/BankAccountName", nullptr},  // a nested element: never sent in the filter
    {"BatchPaymentsDetails", VARCHAR, 64, FLG_NESTED, "BatchPayments/Details", nullptr},  // a nested element: never sent in the filter
    {"Discount", NUMERIC, 2, 0, "Discount", nullptr},  // a decimal rate
    {"AccountsReceivableOutstanding", NUMERIC, 2, FLG_NESTED, "Balances/AccountsReceivable/Outstanding", nullptr},
    {"AccountsReceivableOverdue", NUMERIC, 2, FLG_NESTED, "Balances/AccountsReceivable/Overdue", nullptr},
    {"AccountsPayableOutstanding", NUMERIC, 2, FLG_NESTED, "Balances/AccountsPayable/Outstanding", nullptr},
    {"AccountsPayableOverdue", NUMERIC, 2, FLG_NESTED, "Balances/AccountsPayable/Overdue", nullptr},
    {"AddressesCount", INTEGER, 0, FLG_COUNT, "Addresses/Address", nullptr},
    {"PhonesCount", INTEGER, 0, FLG_COUNT, "Phones/Phone", nullptr},
    {"PersonsCount", INTEGER, 0, FLG_COUNT, "ContactPersons/ContactPerson", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"AddressType", VARCHAR, 32, FLG_LVL1, "AddressType", nullptr},
    {"AddressLine1", LONGVARCHAR, 0, FLG_LVL1, "AddressLine1", nullptr},
    {"AddressLine2", LONGVARCHAR, 0, FLG_LVL1, "AddressLine2", nullptr},
    {"AddressLine3", LONGVARCHAR, 0, FLG_LVL1, "AddressLine3", nullptr},
    {"AddressLine4", LONGVARCHAR, 0, FLG_LVL1, "AddressLine4", nullptr},
    {"City", VARCHAR, 255, FLG_LVL1, "City", nullptr},
    {"Region", VARCHAR, 255, FLG_LVL1, "Region", nullptr},
    {"PostalCode", VARCHAR, 50, FLG_LVL1, "PostalCode", nullptr},
    {"Country", VARCHAR, 50, FLG_LVL1, "Country", nullptr},
    {"AttentionTo", VARCHAR, 255, FLG_LVL1, "AttentionTo", nullptr},
    {},
};

constexpr column_info CONTACT_PHONES_COLUMNS[] = {
    {"ContactID", VARCHAR, 36, FLG_IGNORE, "ContactID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"PhoneType", VARCHAR, 16, FLG_LVL1, "PhoneType", nullptr},
    {"PhoneNumber", VARCHAR, 50, FLG_LVL1, "PhoneNumber", nullptr},
    {"PhoneAreaCode", VARCHAR, 10, FLG_LVL1, "PhoneAreaCode", nullptr},
    {"PhoneCountryCode", VARCHAR, 20, FLG_LVL1, "PhoneCountryCode", nullptr},
    {},
};

constexpr column_info CONTACT_PHONES_ALL_COLUMNS[] = {
    {"ContactID", VARCHAR, 36, FLG_IGNORE, "ContactID", nullptr},
    {"AccountNumber", VARCHAR, 50, 0, "AccountNumber", nullptr},
    {"ContactStatus", VARCHAR, 32, 0, "ContactStatus", nullptr},
    {"Name", VARCHAR, 256, 0, "Name", nullptr},
    {"FirstName", VARCHAR, 256, 0, "FirstName", nullptr},
    {"LastName", VARCHAR, 256, 0, "LastName", nullptr},
    {"EmailAddress", VARCHAR, 255, 0, "EmailAddress", nullptr},
    {"SkypeUserName", VARCHAR, 256, FLG_IGNORE, "SkypeUserName", nullptr},  // no longer a contact element: never pushed to Xero
    {"BankAccountDetails", VARCHAR, 256, 0, "BankAccountDetails", nullptr},
    {"TaxNumber", VARCHAR, 50, 0, "TaxNumber", nullptr},
    {"AccountsReceivableTaxType", VARCHAR, 32, 0, "AccountsReceivableTaxType", nullptr},
    {"AccountsPayableTaxType", VARCHAR, 32, 0, "AccountsPayableTaxType", nullptr},
    {"IsSupplier", TINYINT, 0, 0, "IsSupplier", nullptr},
    {"IsCustomer", TINYINT, 0, 0, "IsCustomer", nullptr},
    {"DefaultCurrency", VARCHAR, 3, 0, "DefaultCurrency", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"XeroNetworkKey", VARCHAR, 32, 0, "XeroNetworkKey", nullptr},
    {"SalesDefaultAccountCode", VARCHAR, 32, 0, "SalesDefaultAccountCode", nullptr},
    {"PurchasesDefaultAccountCode", VARCHAR, 32, 0, "PurchasesDefaultAccountCode", nullptr},
    {"TrackingCategoryName", VARCHAR, 32, 0, "TrackingCategoryName", nullptr},
    {"TrackingCategoryOption", VARCHAR, 32, 0, "TrackingCategoryOption", nullptr},
    {"PaymentTerms", VARCHAR, 32, 0, "PaymentTerms", nullptr},
    {"Website", VARCHAR, 32, 0, "Website", nullptr},
    {"BrandingThemeID", VARCHAR, 36, FLG_NESTED, "BrandingTheme/BrandingThemeID", nullptr},  // a nested element: never sent in the filter
    {"BrandingThemeName", VARCHAR, 32, FLG_NESTED, "BrandingTheme/Name", nullptr},  // a nested element: never sent in the filter
    {"BatchPaymentsBankAccountNumber", VARCHAR, 50, FLG_NESTED, "BatchPayments/BankAccountNumber", nullptr},  // a nested element: never sent in the filter
    {"BatchPaymentsBankAccountName", VARCHAR, 64, FLG_NESTED, "BatchPayments/BankAccountName", nullptr},  // a nested element: never sent in the filter
    {"BatchPaymentsDetails", VARCHAR, 64, FLG_NESTED, "BatchPayments/Details", nullptr},  // a nested element: never sent in the filter
    {"Discount", NUMERIC, 2, 0, "Discount", nullptr},  // a decimal rate
    {"AccountsReceivableOutstanding", NUMERIC, 2, FLG_NESTED, "Balances/AccountsReceivable/Outstanding", nullptr},
    {"AccountsReceivableOverdue", NUMERIC, 2, FLG_NESTED, "Balances/AccountsReceivable/Overdue", nullptr},
    {"AccountsPayableOutstanding", NUMERIC, 2, FLG_NESTED, "Balances/AccountsPayable/Outstanding", nullptr},
    {"AccountsPayableOverdue", NUMERIC, 2, FLG_NESTED, "Balances/AccountsPayable/Overdue", nullptr},
    {"AddressesCount", INTEGER, 0, FLG_COUNT, "Addresses/Address", nullptr},
    {"PhonesCount", INTEGER, 0, FLG_COUNT, "Phones/Phone", nullptr},
    {"PersonsCount", INTEGER, 0, FLG_COUNT, "ContactPersons/ContactPerson", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"PhoneType", VARCHAR, 16, FLG_LVL1, "PhoneType", nullptr},
    {"PhoneNumber", VARCHAR, 50, FLG_LVL1, "PhoneNumber", nullptr},
    {"PhoneAreaCode", VARCHAR, 10, FLG_LVL1, "PhoneAreaCode", nullptr},
    {"PhoneCountryCode", VARCHAR, 20, FLG_LVL1, "PhoneCountryCode", nullptr},
    {},
};

constexpr column_info CONTACT_PERSONS_COLUMNS[] = {
    {"ContactID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ContactID", nullptr},
    {"ContactOffset", INTEGER, 0, FLG_INDEX | FLG_OFFSET, "ContactOffset", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"FirstName", VARCHAR, 255, FLG_LVL1, "FirstName", nullptr},
    {"LastName", VARCHAR, 255, FLG_LVL1, "LastName", nullptr},
    {"EmailAddress", VARCHAR, 255, FLG_LVL1, "EmailAddress", nullptr},
    {"IncludeInEmails", TINYINT, 0, FLG_LVL1, "IncludeInEmails", nullptr},
    {},
};

constexpr column_info CONTACT_PERSONS_ALL_COLUMNS[] = {
    {"ContactID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ContactID", nullptr},
    {"AccountNumber", VARCHAR, 50, 0, "AccountNumber", nullptr},
    {"ContactStatus", VARCHAR, 32, 0, "ContactStatus", nullptr},
    {"Name", VARCHAR, 256, 0, "Name", nullptr},
    {"FirstName", VARCHAR, 256, 0, "FirstName", nullptr},
    {"LastName", VARCHAR, 256, 0, "LastName", nullptr},
    {"EmailAddress", VARCHAR, 255, 0, "EmailAddress", nullptr},
    {"SkypeUserName", VARCHAR, 256, FLG_IGNORE, "SkypeUserName", nullptr},  // no longer a contact element: never pushed to Xero
    {"BankAccountDetails", VARCHAR, 256, 0, "BankAccountDetails", nullptr},
    {"TaxNumber", VARCHAR, 50, 0, "TaxNumber", nullptr},
    {"AccountsReceivableTaxType", VARCHAR, 32, 0, "AccountsReceivableTaxType", nullptr},
    {"AccountsPayableTaxType", VARCHAR, 32, 0, "AccountsPayableTaxType", nullptr},
    {"IsSupplier", TINYINT, 0, 0, "IsSupplier", nullptr},
    {"IsCustomer", TINYINT, 0, 0, "IsCustomer", nullptr},
    {"DefaultCurrency", VARCHAR, 3, 0, "DefaultCurrency", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"XeroNetworkKey", VARCHAR, 32, 0, "XeroNetworkKey", nullptr},
    {"SalesDefaultAccountCode", VARCHAR, 32, 0, "SalesDefaultAccountCode", nullptr},
    {"PurchasesDefaultAccountCode", VARCHAR, 32, 0, "PurchasesDefaultAccountCode", nullptr},
    {"TrackingCategoryName", VARCHAR, 32, 0, "TrackingCategoryName", nullptr},
    {"TrackingCategoryOption", VARCHAR, 32, 0, "TrackingCategoryOption", nullptr},
    {"PaymentTerms", VARCHAR, 32, 0, "PaymentTerms", nullptr},
    {"Website", VARCHAR, 32, 0, "Website", nullptr},
    {"BrandingThemeID", VARCHAR, 36, FLG_NESTED, "BrandingTheme/BrandingThemeID", nullptr},  // a nested element: never sent in the filter
    {"BrandingThemeName", VARCHAR, 32, FLG_NESTED, "BrandingTheme/Name", nullptr},  // a nested element: never sent in the filter
    {"BatchPaymentsBankAccountNumber", VARCHAR, 50, FLG_NESTED, "BatchPayments/BankAccountNumber", nullptr},  // a nested element: never sent in the filter
    {"BatchPaymentsBankAccountName", VARCHAR, 64, FLG_NESTED, "BatchPayments/BankAccountName", nullptr},  // a nested element: never sent in the filter
    {"BatchPaymentsDetails", VARCHAR, 64, FLG_NESTED, "BatchPayments/Details", nullptr},  // a nested element: never sent in the filter
    {"Discount", NUMERIC, 2, 0, "Discount", nullptr},  // a decimal rate
    {"AccountsReceivableOutstanding", NUMERIC, 2, FLG_NESTED, "Balances/AccountsReceivable/Outstanding", nullptr},
    {"AccountsReceivableOverdue", NUMERIC, 2, FLG_NESTED, "Balances/AccountsReceivable/Overdue", nullptr},
    {"AccountsPayableOutstanding", NUMERIC, 2, FLG_NESTED, "Balances/AccountsPayable/Outstanding", nullptr},
    {"AccountsPayableOverdue", NUMERIC, 2, FLG_NESTED, "Balances/AccountsPayable/Overdue", nullptr},
    {"AddressesCount", INTEGER, 0, FLG_COUNT, "Addresses/Address", nullptr},
    {"PhonesCount", INTEGER, 0, FLG_COUNT, "Phones/Phone", nullptr},
    {"PersonsCount", INTEGER, 0, FLG_COUNT, "ContactPersons/ContactPerson", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"FirstNameL1", VARCHAR, 255, FLG_LVL1, "FirstName", nullptr},
    {"LastNameL1", VARCHAR, 255, FLG_LVL1, "LastName", nullptr},
    {"EmailAddressL1", VARCHAR, 255, FLG_LVL1, "EmailAddress", nullptr},
    {"IncludeInEmailsL1", TINYINT, 0, FLG_LVL1, "IncludeInEmails", nullptr},
    {},
};

constexpr column_info CONTACT_GROUPS_COLUMNS[] = {
    {"ContactGroupID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ContactGroupID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"Name", VARCHAR, 256, 0, "Name", nullptr},
    {"Status", VARCHAR, 32, 0, "Status", nullptr},
    {"Contacts", LONGVARCHAR, 0, FLG_XML, "Contacts", nullptr},
    {},
};

constexpr column_info CREDIT_NOTES_COLUMNS[] = {
    {"CreditNoteID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "CreditNoteID", nullptr},
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // Xero allows 255 characters
    {"Type", VARCHAR, 16, 0, "Type", nullptr},
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},  // count the line items, not their container
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 16, 0, "CurrencyCode", nullptr},
    {"FullyPaidOnDate", DATE, 0, 0, "FullyPaidOnDate", nullptr},
    {"CreditNoteNumber", VARCHAR, 64, 0, "CreditNoteNumber", nullptr},
    {"Reference", VARCHAR, 64, 0, "Reference", nullptr},
    {"SentToContact", TINYINT, 0, 0, "SentToContact", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"RemainingCredit", NUMERIC, 2, 0, "RemainingCredit", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"AllocationsCount", INTEGER, 0, FLG_COUNT, "Allocations/Allocation", nullptr},  // count the allocations, not their container
    {"BrandingThemeID", VARCHAR, 64, FLG_IGNORE, "BrandingThemeID", nullptr},  // a GUID: never sent in the filter as text
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"LineItems", LONGVARCHAR, 0, FLG_XML, "LineItems", nullptr},
    {"Allocations", LONGVARCHAR, 0, FLG_XML, "Allocations", nullptr},
    {},
};

constexpr column_info CREDIT_NOTE_LINE_ITEMS_COLUMNS[] = {
    {"CreditNoteID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "CreditNoteID", nullptr},
    {"LineItemID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "LineItemID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"DiscountRate", NUMERIC, 2, FLG_LVL1, "DiscountRate", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info CREDIT_NOTE_LINE_ITEMS_ALL_COLUMNS[] = {
    {"CreditNoteID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "CreditNoteID", nullptr},
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // Xero allows 255 characters
    {"Type", VARCHAR, 16, 0, "Type", nullptr},
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},  // count the line items, not their container
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 16, 0, "CurrencyCode", nullptr},
    {"FullyPaidOnDate", DATE, 0, 0, "FullyPaidOnDate", nullptr},
    {"CreditNoteNumber", VARCHAR, 64, 0, "CreditNoteNumber", nullptr},
    {"Reference", VARCHAR, 64, 0, "Reference", nullptr},
    {"SentToContact", TINYINT, 0, 0, "SentToContact", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"RemainingCredit", NUMERIC, 2, 0, "RemainingCredit", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"AllocationsCount", INTEGER, 0, FLG_COUNT, "Allocations/Allocation", nullptr},  // count the allocations, not their container
    {"BrandingThemeID", VARCHAR, 64, FLG_IGNORE, "BrandingThemeID", nullptr},  // a GUID: never sent in the filter as text
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"LineItemID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "LineItemID", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"DiscountRate", NUMERIC, 2, FLG_LVL1, "DiscountRate", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info CREDIT_NOTE_ALLOCATIONS_COLUMNS[] = {
    {"CreditNoteID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "CreditNoteID", nullptr},
    {"InvoiceID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "Invoice/InvoiceID", nullptr},  // a child's id, not the record's: never sent as the record id
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"InvoiceNumber", VARCHAR, 255, FLG_LVL1, "Invoice/InvoiceNumber", nullptr},  // Xero allows 255 characters
    {"AppliedAmount", NUMERIC, 2, FLG_LVL1, "Amount", nullptr},  // an allocation's amount is Amount
    {"Date", DATE, 0, FLG_LVL1, "Date", nullptr},
    {},
};

constexpr column_info CREDIT_NOTE_ALLOCATIONS_ALL_COLUMNS[] = {
    {"CreditNoteID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "CreditNoteID", nullptr},
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // Xero allows 255 characters
    {"Type", VARCHAR, 16, 0, "Type", nullptr},
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},  // count the line items, not their container
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 16, 0, "CurrencyCode", nullptr},
    {"FullyPaidOnDate", DATE, 0, 0, "FullyPaidOnDate", nullptr},
    {"CreditNoteNumber", VARCHAR, 64, 0, "CreditNoteNumber", nullptr},
    {"Reference", VARCHAR, 64, 0, "Reference", nullptr},
    {"SentToContact", TINYINT, 0, 0, "SentToContact", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"RemainingCredit", NUMERIC, 2, 0, "RemainingCredit", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"AllocationsCount", INTEGER, 0, FLG_COUNT, "Allocations/Allocation", nullptr},  // count the allocations, not their container
    {"BrandingThemeID", VARCHAR, 64, FLG_IGNORE, "BrandingThemeID", nullptr},  // a GUID: never sent in the filter as text
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"InvoiceNumber", VARCHAR, 255, FLG_LVL1, "Invoice/InvoiceNumber", nullptr},  // Xero allows 255 characters
    {"AppliedAmount", NUMERIC, 2, FLG_LVL1, "Amount", nullptr},  // an allocation's amount is Amount
    {"DateL1", DATE, 0, FLG_LVL1, "Date", nullptr},
    {},
};

constexpr column_info CURRENCIES_COLUMNS[] = {
    {"Code", VARCHAR, 3, 0, "Code", nullptr},
    {"Description", VARCHAR, 64, 0, "Description", nullptr},
    {},
};

constexpr column_info EMPLOYEES_COLUMNS[] = {
    {"EmployeeID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "EmployeeID", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"FirstName", VARCHAR, 255, 0, "FirstName", nullptr},  // Xero allows 255 characters
    {"LastName", VARCHAR, 255, 0, "LastName", nullptr},  // Xero allows 255 characters
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"ExternalLinkUrl", LONGVARCHAR, 0, FLG_NESTED, "ExternalLink/Url", nullptr},
    {"ExternalLinkDescription", LONGVARCHAR, 0, FLG_NESTED, "ExternalLink/Description", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {},
};

constexpr column_info EXPENSE_CLAIMS_COLUMNS[] = {
    {"ExpenseClaimID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ExpenseClaimID", nullptr},
    {"UserID", VARCHAR, 36, FLG_NESTED, "User/UserID", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"AmountDue", NUMERIC, 2, 0, "AmountDue", nullptr},
    {"AmountPaid", NUMERIC, 2, 0, "AmountPaid", nullptr},
    {"PaymentDueDate", DATE, 0, 0, "PaymentDueDate", nullptr},
    {"ReportingDate", DATE, 0, 0, "ReportingDate", nullptr},
    {"ReceiptsCount", INTEGER, 0, FLG_COUNT, "Receipts/Receipt", nullptr},
    {"PaymentsCount", INTEGER, 0, FLG_COUNT, "Payments/Payment", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"Receipts", LONGVARCHAR, 0, FLG_XML, "Receipts", nullptr},
    {"Payments", LONGVARCHAR, 0, FLG_XML, "Payments", nullptr},
    {},
};

constexpr column_info EXPENSE_CLAIMS_RECEIPTS_COLUMNS[] = {
    {"ExpenseClaimID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ExpenseClaimID", nullptr},
    {"ReceiptID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "ReceiptID", nullptr},  // a child's id, not the record's: never sent as the record id
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {},
};

constexpr column_info EXPENSE_CLAIMS_RECEIPTS_ALL_COLUMNS[] = {
    {"ExpenseClaimID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ExpenseClaimID", nullptr},
    {"UserID", VARCHAR, 36, FLG_NESTED, "User/UserID", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"AmountDue", NUMERIC, 2, 0, "AmountDue", nullptr},
    {"AmountPaid", NUMERIC, 2, 0, "AmountPaid", nullptr},
    {"PaymentDueDate", DATE, 0, 0, "PaymentDueDate", nullptr},
    {"ReportingDate", DATE, 0, 0, "ReportingDate", nullptr},
    {"ReceiptsCount", INTEGER, 0, FLG_COUNT, "Receipts/Receipt", nullptr},
    {"PaymentsCount", INTEGER, 0, FLG_COUNT, "Payments/Payment", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"ReceiptID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "ReceiptID", nullptr},  // a child's id, not the record's: never sent as the record id
    {},
};

constexpr column_info EXPENSE_CLAIMS_PAYMENTS_COLUMNS[] = {
    {"ExpenseClaimID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ExpenseClaimID", nullptr},
    {"PaymentID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "PaymentID", nullptr},  // a child's id, not the record's: never sent as the record id
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {},
};

constexpr column_info EXPENSE_CLAIMS_PAYMENTS_ALL_COLUMNS[] = {
    {"ExpenseClaimID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ExpenseClaimID", nullptr},
    {"UserID", VARCHAR, 36, FLG_NESTED, "User/UserID", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"AmountDue", NUMERIC, 2, 0, "AmountDue", nullptr},
    {"AmountPaid", NUMERIC, 2, 0, "AmountPaid", nullptr},
    {"PaymentDueDate", DATE, 0, 0, "PaymentDueDate", nullptr},
    {"ReportingDate", DATE, 0, 0, "ReportingDate", nullptr},
    {"ReceiptsCount", INTEGER, 0, FLG_COUNT, "Receipts/Receipt", nullptr},
    {"PaymentsCount", INTEGER, 0, FLG_COUNT, "Payments/Payment", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"PaymentID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "PaymentID", nullptr},  // a child's id, not the record's: never sent as the record id
    {},
};

constexpr column_info INVOICES_COLUMNS[] = {
    {"InvoiceID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "InvoiceID", nullptr},
    {"InvoiceNumber", VARCHAR, 255, 0, "InvoiceNumber", nullptr},  // Xero allows 255 characters
    {"Type", VARCHAR, 16, 0, "Type", nullptr},
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // Xero allows 255 characters
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"DateDue", DATE, 0, 0, "DueDate", nullptr},  // the element is DueDate
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 12, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"TotalDiscount", NUMERIC, 2, 0, "TotalDiscount", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"Reference", VARCHAR, 32, 0, "Reference", nullptr},
    {"BrandingThemeID", VARCHAR, 36, FLG_IGNORE, "BrandingThemeID", nullptr},
    {"Url", LONGVARCHAR, 0, 0, "Url", nullptr},
    {"SentToContact", TINYINT, 0, 0, "SentToContact", nullptr},
    {"ExpectedPaymentDate", DATE, 0, 0, "ExpectedPaymentDate", nullptr},
    {"PlannedPaymentDate", DATE, 0, 0, "PlannedPaymentDate", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"PaymentsCount", INTEGER, 0, FLG_COUNT, "Payments/Payment", nullptr},
    {"CreditNotesCount", INTEGER, 0, FLG_COUNT, "CreditNotes/CreditNote", nullptr},
    {"PrepaymentsCount", INTEGER, 0, FLG_COUNT, "Prepayments/Prepayment", nullptr},
    {"OverpaymentsCount", INTEGER, 0, FLG_COUNT, "Overpayments/Overpayment", nullptr},
    {"AmountDue", NUMERIC, 2, 0, "AmountDue", nullptr},
    {"AmountPaid", NUMERIC, 2, 0, "AmountPaid", nullptr},
    {"PaymentDueDate", DATE, 0, FLG_IGNORE, "PaymentDueDate", nullptr},  // no such invoice element: never pushed to Xero
    {"ReportingDate", DATE, 0, FLG_IGNORE, "ReportingDate", nullptr},  // no such invoice element: never pushed to Xero
    {"FullyPaidOnDate", DATE, 0, 0, "FullyPaidOnDate", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"LineItems", LONGVARCHAR, 0, FLG_XML, "LineItems", nullptr},
    {"Payments", LONGVARCHAR, 0, FLG_XML, "Payments", nullptr},
    {"CreditNotes", LONGVARCHAR, 0, FLG_XML, "CreditNotes", nullptr},
    {"Prepayments", LONGVARCHAR, 0, FLG_XML, "Prepayments", nullptr},
    {"Overpayments", LONGVARCHAR, 0, FLG_XML, "Overpayments", nullptr},
    {},
};

constexpr column_info INVOICE_LINE_ITEMS_COLUMNS[] = {
    {"InvoiceID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "InvoiceID", nullptr},
    {"LineItemID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "LineItemID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"DiscountRate", NUMERIC, 2, FLG_LVL1, "DiscountRate", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info INVOICE_LINE_ITEMS_ALL_COLUMNS[] = {
    {"InvoiceID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "InvoiceID", nullptr},
    {"InvoiceNumber", VARCHAR, 255, 0, "InvoiceNumber", nullptr},  // Xero allows 255 characters
    {"Type", VARCHAR, 16, 0, "Type", nullptr},
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // Xero allows 255 characters
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"DateDue", DATE, 0, 0, "DueDate", nullptr},  // the element is DueDate
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 12, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"TotalDiscount", NUMERIC, 2, 0, "TotalDiscount", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"Reference", VARCHAR, 32, 0, "Reference", nullptr},
    {"BrandingThemeID", VARCHAR, 36, FLG_IGNORE, "BrandingThemeID", nullptr},
    {"Url", LONGVARCHAR, 0, 0, "Url", nullptr},
    {"SentToContact", TINYINT, 0, 0, "SentToContact", nullptr},
    {"ExpectedPaymentDate", DATE, 0, 0, "ExpectedPaymentDate", nullptr},
    {"PlannedPaymentDate", DATE, 0, 0, "PlannedPaymentDate", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"PaymentsCount", INTEGER, 0, FLG_COUNT, "Payments/Payment", nullptr},
    {"CreditNotesCount", INTEGER, 0, FLG_COUNT, "CreditNotes/CreditNote", nullptr},
    {"PrepaymentsCount", INTEGER, 0, FLG_COUNT, "Prepayments/Prepayment", nullptr},
    {"OverpaymentsCount", INTEGER, 0, FLG_COUNT, "Overpayments/Overpayment", nullptr},
    {"AmountDue", NUMERIC, 2, 0, "AmountDue", nullptr},
    {"AmountPaid", NUMERIC, 2, 0, "AmountPaid", nullptr},
    {"PaymentDueDate", DATE, 0, FLG_IGNORE, "PaymentDueDate", nullptr},  // no such invoice element: never pushed to Xero
    {"ReportingDate", DATE, 0, FLG_IGNORE, "ReportingDate", nullptr},  // no such invoice element: never pushed to Xero
    {"FullyPaidOnDate", DATE, 0, 0, "FullyPaidOnDate", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"LineItemID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "LineItemID", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"DiscountRate", NUMERIC, 2, FLG_LVL1, "DiscountRate", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info INVOICE_PAYMENTS_COLUMNS[] = {
    {"InvoiceID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "InvoiceID", nullptr},
    {"PaymentID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "PaymentID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {},
};

constexpr column_info INVOICE_PAYMENTS_ALL_COLUMNS[] = {
    {"InvoiceID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "InvoiceID", nullptr},
    {"InvoiceNumber", VARCHAR, 255, 0, "InvoiceNumber", nullptr},  // Xero allows 255 characters
    {"Type", VARCHAR, 16, 0, "Type", nullptr},
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // Xero allows 255 characters
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"DateDue", DATE, 0, 0, "DueDate", nullptr},  // the element is DueDate
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 12, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"TotalDiscount", NUMERIC, 2, 0, "TotalDiscount", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"Reference", VARCHAR, 32, 0, "Reference", nullptr},
    {"BrandingThemeID", VARCHAR, 36, FLG_IGNORE, "BrandingThemeID", nullptr},
    {"Url", LONGVARCHAR, 0, 0, "Url", nullptr},
    {"SentToContact", TINYINT, 0, 0, "SentToContact", nullptr},
    {"ExpectedPaymentDate", DATE, 0, 0, "ExpectedPaymentDate", nullptr},
    {"PlannedPaymentDate", DATE, 0, 0, "PlannedPaymentDate", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"PaymentsCount", INTEGER, 0, FLG_COUNT, "Payments/Payment", nullptr},
    {"CreditNotesCount", INTEGER, 0, FLG_COUNT, "CreditNotes/CreditNote", nullptr},
    {"PrepaymentsCount", INTEGER, 0, FLG_COUNT, "Prepayments/Prepayment", nullptr},
    {"OverpaymentsCount", INTEGER, 0, FLG_COUNT, "Overpayments/Overpayment", nullptr},
    {"AmountDue", NUMERIC, 2, 0, "AmountDue", nullptr},
    {"AmountPaid", NUMERIC, 2, 0, "AmountPaid", nullptr},
    {"PaymentDueDate", DATE, 0, FLG_IGNORE, "PaymentDueDate", nullptr},  // no such invoice element: never pushed to Xero
    {"FullyPaidOnDate", DATE, 0, 0, "FullyPaidOnDate", nullptr},
    {"ReportingDate", DATE, 0, FLG_IGNORE, "ReportingDate", nullptr},  // no such invoice element: never pushed to Xero
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"PaymentID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "PaymentID", nullptr},
    {},
};

constexpr column_info INVOICE_CREDIT_NOTES_COLUMNS[] = {
    {"InvoiceID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "InvoiceID", nullptr},
    {"CreditNoteID", VARCHAR, 36, FLG_LVL1, "CreditNoteID", nullptr},  // a child's id, not the record's: never sent as the record id
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {},
};

constexpr column_info INVOICE_CREDIT_NOTES_ALL_COLUMNS[] = {
    {"InvoiceID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "InvoiceID", nullptr},
    {"InvoiceNumber", VARCHAR, 255, 0, "InvoiceNumber", nullptr},  // Xero allows 255 characters
    {"Type", VARCHAR, 16, 0, "Type", nullptr},
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // Xero allows 255 characters
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"DateDue", DATE, 0, 0, "DueDate", nullptr},  // the element is DueDate
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 12, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"TotalDiscount", NUMERIC, 2, 0, "TotalDiscount", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"Reference", VARCHAR, 32, 0, "Reference", nullptr},
    {"BrandingThemeID", VARCHAR, 36, FLG_IGNORE, "BrandingThemeID", nullptr},
    {"Url", LONGVARCHAR, 0, 0, "Url", nullptr},
    {"SentToContact", TINYINT, 0, 0, "SentToContact", nullptr},
    {"ExpectedPaymentDate", DATE, 0, 0, "ExpectedPaymentDate", nullptr},
    {"PlannedPaymentDate", DATE, 0, 0, "PlannedPaymentDate", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"PaymentsCount", INTEGER, 0, FLG_COUNT, "Payments/Payment", nullptr},
    {"CreditNotesCount", INTEGER, 0, FLG_COUNT, "CreditNotes/CreditNote", nullptr},
    {"PrepaymentsCount", INTEGER, 0, FLG_COUNT, "Prepayments/Prepayment", nullptr},
    {"OverpaymentsCount", INTEGER, 0, FLG_COUNT, "Overpayments/Overpayment", nullptr},
    {"AmountDue", NUMERIC, 2, 0, "AmountDue", nullptr},
    {"AmountPaid", NUMERIC, 2, 0, "AmountPaid", nullptr},
    {"PaymentDueDate", DATE, 0, FLG_IGNORE, "PaymentDueDate", nullptr},  // no such invoice element: never pushed to Xero
    {"ReportingDate", DATE, 0, FLG_IGNORE, "ReportingDate", nullptr},  // no such invoice element: never pushed to Xero
    {"FullyPaidOnDate", DATE, 0, 0, "FullyPaidOnDate", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"CreditNoteID", VARCHAR, 36, FLG_LVL1, "CreditNoteID", nullptr},  // a child's id, not the record's: never sent as the record id
    {},
};

constexpr column_info INVOICE_PREPAYMENTS_COLUMNS[] = {
    {"InvoiceID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "InvoiceID", nullptr},
    {"PrepaymentID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "PrepaymentID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {},
};

constexpr column_info INVOICE_PREPAYMENTS_ALL_COLUMNS[] = {
    {"InvoiceID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "InvoiceID", nullptr},
    {"InvoiceNumber", VARCHAR, 255, 0, "InvoiceNumber", nullptr},  // Xero allows 255 characters
    {"Type", VARCHAR, 16, 0, "Type", nullptr},
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // Xero allows 255 characters
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"DateDue", DATE, 0, 0, "DueDate", nullptr},  // the element is DueDate
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 12, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"TotalDiscount", NUMERIC, 2, 0, "TotalDiscount", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"Reference", VARCHAR, 32, 0, "Reference", nullptr},
    {"BrandingThemeID", VARCHAR, 36, FLG_IGNORE, "BrandingThemeID", nullptr},
    {"Url", LONGVARCHAR, 0, 0, "Url", nullptr},
    {"SentToContact", TINYINT, 0, 0, "SentToContact", nullptr},
    {"ExpectedPaymentDate", DATE, 0, 0, "ExpectedPaymentDate", nullptr},
    {"PlannedPaymentDate", DATE, 0, 0, "PlannedPaymentDate", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"PaymentsCount", INTEGER, 0, FLG_COUNT, "Payments/Payment", nullptr},
    {"CreditNotesCount", INTEGER, 0, FLG_COUNT, "CreditNotes/CreditNote", nullptr},
    {"PrepaymentsCount", INTEGER, 0, FLG_COUNT, "Prepayments/Prepayment", nullptr},
    {"OverpaymentsCount", INTEGER, 0, FLG_COUNT, "Overpayments/Overpayment", nullptr},
    {"AmountDue", NUMERIC, 2, 0, "AmountDue", nullptr},
    {"AmountPaid", NUMERIC, 2, 0, "AmountPaid", nullptr},
    {"PaymentDueDate", DATE, 0, FLG_IGNORE, "PaymentDueDate", nullptr},  // no such invoice element: never pushed to Xero
    {"ReportingDate", DATE, 0, FLG_IGNORE, "ReportingDate", nullptr},  // no such invoice element: never pushed to Xero
    {"FullyPaidOnDate", DATE, 0, 0, "FullyPaidOnDate", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"PrepaymentID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "PrepaymentID", nullptr},
    {},
};

constexpr column_info INVOICE_OVERPAYMENTS_COLUMNS[] = {
    {"InvoiceID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "InvoiceID", nullptr},
    {"OverpaymentID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "OverpaymentID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {},
};

constexpr column_info INVOICE_OVERPAYMENTS_ALL_COLUMNS[] = {
    {"InvoiceID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "InvoiceID", nullptr},
    {"InvoiceNumber", VARCHAR, 255, 0, "InvoiceNumber", nullptr},  // Xero allows 255 characters
    {"Type", VARCHAR, 16, 0, "Type", nullptr},
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // Xero allows 255 characters
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"DateDue", DATE, 0, 0, "DueDate", nullptr},  // the element is DueDate
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 12, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"TotalDiscount", NUMERIC, 2, 0, "TotalDiscount", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"Reference", VARCHAR, 32, 0, "Reference", nullptr},
    {"BrandingThemeID", VARCHAR, 36, FLG_IGNORE, "BrandingThemeID", nullptr},
    {"Url", LONGVARCHAR, 0, 0, "Url", nullptr},
    {"SentToContact", TINYINT, 0, 0, "SentToContact", nullptr},
    {"ExpectedPaymentDate", DATE, 0, 0, "ExpectedPaymentDate", nullptr},
    {"PlannedPaymentDate", DATE, 0, 0, "PlannedPaymentDate", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"PaymentsCount", INTEGER, 0, FLG_COUNT, "Payments/Payment", nullptr},
    {"CreditNotesCount", INTEGER, 0, FLG_COUNT, "CreditNotes/CreditNote", nullptr},
    {"PrepaymentsCount", INTEGER, 0, FLG_COUNT, "Prepayments/Prepayment", nullptr},
    {"OverpaymentsCount", INTEGER, 0, FLG_COUNT, "Overpayments/Overpayment", nullptr},
    {"AmountDue", NUMERIC, 2, 0, "AmountDue", nullptr},
    {"AmountPaid", NUMERIC, 2, 0, "AmountPaid", nullptr},
    {"PaymentDueDate", DATE, 0, FLG_IGNORE, "PaymentDueDate", nullptr},  // no such invoice element: never pushed to Xero
    {"ReportingDate", DATE, 0, FLG_IGNORE, "ReportingDate", nullptr},  // no such invoice element: never pushed to Xero
    {"FullyPaidOnDate", DATE, 0, 0, "FullyPaidOnDate", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"OverpaymentID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "OverpaymentID", nullptr},
    {},
};

constexpr column_info ITEMS_COLUMNS[] = {
    {"ItemID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ItemID", nullptr},
    {"Code", VARCHAR, 32, 0, "Code", nullptr},
    {"Name", VARCHAR, 255, 0, "Name", nullptr},
    {"IsSold", TINYINT, 0, 0, "IsSold", nullptr},
    {"IsPurchased", TINYINT, 0, 0, "IsPurchased", nullptr},
    {"Description", LONGVARCHAR, 0, 0, "Description", nullptr},
    {"PurchaseDescription", LONGVARCHAR, 0, 0, "PurchaseDescription", nullptr},
    {"PurchaseUnitPrice", NUMERIC, 4, FLG_NESTED, "PurchaseDetails/UnitPrice", nullptr},
    {"PurchaseCOGSAccountCode", VARCHAR, 16, FLG_NESTED, "PurchaseDetails/COGSAccountCode", nullptr},
    {"PurchaseTaxType", VARCHAR, 16, FLG_NESTED, "PurchaseDetails/TaxType", nullptr},
    {"PurchaseAccountCode", VARCHAR, 32, FLG_NESTED, "PurchaseDetails/AccountCode", nullptr},
    {"SalesUnitPrice", NUMERIC, 4, FLG_NESTED, "SalesDetails/UnitPrice", nullptr},
    {"SalesCOGSAccountCode", VARCHAR, 16, FLG_NESTED, "SalesDetails/COGSAccountCode", nullptr},
    {"SalesTaxType", VARCHAR, 16, FLG_NESTED, "SalesDetails/TaxType", nullptr},
    {"SalesAccountCode", VARCHAR, 32, FLG_NESTED, "SalesDetails/AccountCode", nullptr},
    {"IsTrackedAsInventory", TINYINT, 0, 0, "IsTrackedAsInventory", nullptr},
    {"InventoryAssetAccountCode", VARCHAR, 16, 0, "InventoryAssetAccountCode", nullptr},
    {"TotalCostPool", NUMERIC, 2, 0, "TotalCostPool", nullptr},
    {"QuantityOnHand", NUMERIC, 4, 0, "QuantityOnHand", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {},
};

constexpr column_info JOURNALS_COLUMNS[] = {
    {"JournalID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "JournalID", nullptr},
    {"JournalDate", DATE, 0, 0, "JournalDate", nullptr},
    {"JournalNumber", INTEGER, 0, FLG_POFFSET, "JournalNumber", nullptr},
    {"Offset", INTEGER, 0, FLG_JOFFSET, "Offset", nullptr},
    {"CreatedDateUTC", TIMESTAMP, 0, 0, "CreatedDateUTC", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"Reference", VARCHAR, 32, 0, "Reference", nullptr},
    {"SourceID", VARCHAR, 36, FLG_IGNORE, "SourceID", nullptr},
    {"SourceType", VARCHAR, 32, 0, "SourceType", nullptr},
    {"JournalLinesCount", INTEGER, 0, FLG_COUNT, "JournalLines/JournalLine", nullptr},
    {},
};

constexpr column_info JOURNAL_LINES_COLUMNS[] = {
    {"JournalID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "JournalID", nullptr},
    {"JournalLineID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "JournalLineID", nullptr},
    {"JournalNumber", INTEGER, 0, FLG_POFFSET, "JournalNumber", nullptr},
    {"Offset", INTEGER, 0, FLG_JOFFSET, "Offset", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"AccountID", VARCHAR, 36, FLG_LVL1, "AccountID", nullptr},
    {"AccountCode", VARCHAR, 16, FLG_LVL1, "AccountCode", nullptr},
    {"AccountType", VARCHAR, 16, FLG_LVL1, "AccountType", nullptr},
    {"AccountName", VARCHAR, 32, FLG_LVL1, "AccountName", nullptr},
    {"Description", LONGVARCHAR, 0, FLG_LVL1, "Description", nullptr},
    {"NetAmount", NUMERIC, 2, FLG_LVL1, "NetAmount", nullptr},
    {"GrossAmount", NUMERIC, 2, FLG_LVL1, "GrossAmount", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxName", VARCHAR, 32, FLG_LVL1, "TaxName", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "TrackingCategories/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "TrackingCategories/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "TrackingCategories/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "TrackingCategories/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info JOURNAL_LINES_ALL_COLUMNS[] = {
    {"JournalID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "JournalID", nullptr},
    {"JournalDate", DATE, 0, 0, "JournalDate", nullptr},
    {"JournalNumber", INTEGER, 0, FLG_POFFSET, "JournalNumber", nullptr},
    {"Offset", INTEGER, 0, FLG_JOFFSET, "Offset", nullptr},
    {"CreatedDateUTC", TIMESTAMP, 0, 0, "CreatedDateUTC", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"Reference", VARCHAR, 32, 0, "Reference", nullptr},
    {"SourceID", VARCHAR, 36, FLG_IGNORE, "SourceID", nullptr},
    {"SourceType", VARCHAR, 32, 0, "SourceType", nullptr},
    {"JournalLinesCount", INTEGER, 0, FLG_COUNT, "JournalLines/JournalLine", nullptr},
    {"JournalLineID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "JournalLineID", nullptr},
    {"AccountID", VARCHAR, 36, FLG_LVL1, "AccountID", nullptr},
    {"AccountCode", VARCHAR, 16, FLG_LVL1, "AccountCode", nullptr},
    {"AccountType", VARCHAR, 16, FLG_LVL1, "AccountType", nullptr},
    {"AccountName", VARCHAR, 32, FLG_LVL1, "AccountName", nullptr},
    {"Description", LONGVARCHAR, 0, FLG_LVL1, "Description", nullptr},
    {"NetAmount", NUMERIC, 2, FLG_LVL1, "NetAmount", nullptr},
    {"GrossAmount", NUMERIC, 2, FLG_LVL1, "GrossAmount", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxName", VARCHAR, 32, FLG_LVL1, "TaxName", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "TrackingCategories/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "TrackingCategories/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "TrackingCategories/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "TrackingCategories/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info LINKED_TRANSACTIONS_COLUMNS[] = {
    {"LinkedTransactionID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "LinkedTransactionID", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"Type", VARCHAR, 16, 0, "Type", nullptr},
    {"SourceTransactionID", VARCHAR, 36, FLG_IGNORE, "SourceTransactionID", nullptr},  // a GUID: never sent in the filter as text
    {"SourceLineItemID", VARCHAR, 36, FLG_IGNORE, "SourceLineItemID", nullptr},  // a GUID: never sent in the filter as text
    {"SourceTransactionTypeCode", VARCHAR, 16, 0, "SourceTransactionTypeCode", nullptr},
    {"ContactID", VARCHAR, 36, FLG_IGNORE, "ContactID", nullptr},  // a GUID: never sent in the filter as text
    {"TargetTransactionID", VARCHAR, 36, FLG_IGNORE, "TargetTransactionID", nullptr},  // a GUID: never sent in the filter as text
    {"TargetLineItemID", VARCHAR, 36, FLG_IGNORE, "TargetLineItemID", nullptr},  // a GUID: never sent in the filter as text
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {},
};

constexpr column_info MANUAL_JOURNALS_COLUMNS[] = {
    {"ManualJournalID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ManualJournalID", nullptr},
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"Narration", LONGVARCHAR, 0, 0, "Narration", nullptr},
    {"JournalLinesCount", INTEGER, 0, FLG_COUNT, "JournalLines/JournalLine", nullptr},
    {"Url", LONGVARCHAR, 0, 0, "Url", nullptr},
    {"ShowOnCashBasisReports", TINYINT, 0, 0, "ShowOnCashBasisReports", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"JournalLines", LONGVARCHAR, 0, FLG_XML, "JournalLines", nullptr},
    {},
};

constexpr column_info MANUAL_JOURNAL_LINES_COLUMNS[] = {
    {"ManualJournalID", VARCHAR, 36, FLG_FILTER, "ManualJournalID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"AccountCode", VARCHAR, 16, FLG_LVL1, "AccountCode", nullptr},
    {"Description", LONGVARCHAR, 0, FLG_LVL1, "Description", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},  // manual journal lines carry Tracking
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},  // manual journal lines carry Tracking
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},  // manual journal lines carry Tracking
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},  // manual journal lines carry Tracking
    {},
};

constexpr column_info MANUAL_JOURNAL_LINES_ALL_COLUMNS[] = {
    {"ManualJournalID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ManualJournalID", nullptr},
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"Narration", LONGVARCHAR, 0, 0, "Narration", nullptr},
    {"JournalLinesCount", INTEGER, 0, FLG_COUNT, "JournalLines/JournalLine", nullptr},
    {"Url", LONGVARCHAR, 0, 0, "Url", nullptr},
    {"ShowOnCashBasisReports", TINYINT, 0, 0, "ShowOnCashBasisReports", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"AccountCode", VARCHAR, 16, FLG_LVL1, "AccountCode", nullptr},
    {"Description", LONGVARCHAR, 0, FLG_LVL1, "Description", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},  // manual journal lines carry Tracking
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},  // manual journal lines carry Tracking
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},  // manual journal lines carry Tracking
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},  // manual journal lines carry Tracking
    {},
};

constexpr column_info ORGANISATION_COLUMNS[] = {
    {"OrganisationID", VARCHAR, 36, FLG_INDEX, "OrganisationID", nullptr},
    {"APIKey", VARCHAR, 32, 0, "APIKey", nullptr},
    {"Name", VARCHAR, 32, 0, "Name", nullptr},
    {"LegalName", VARCHAR, 32, 0, "LegalName", nullptr},
    {"PaysTax", TINYINT, 0, 0, "PaysTax", nullptr},
    {"Version", VARCHAR, 32, 0, "Version", nullptr},
    {"OrganisationType", VARCHAR, 32, 0, "OrganisationType", nullptr},
    {"BaseCurrency", VARCHAR, 8, 0, "BaseCurrency", nullptr},
    {"CountryCode", VARCHAR, 8, 0, "CountryCode", nullptr},
    {"IsDemoCompany", TINYINT, 0, 0, "IsDemoCompany", nullptr},
    {"OrganisationStatus", VARCHAR, 8, 0, "OrganisationStatus", nullptr},
    {"RegistrationNumber", VARCHAR, 16, 0, "RegistrationNumber", nullptr},
    {"TaxNumber", VARCHAR, 50, 0, "TaxNumber", nullptr},
    {"FinancialYearEndDay", INTEGER, 0, 0, "FinancialYearEndDay", nullptr},
    {"FinancialYearEndMonth", INTEGER, 0, 0, "FinancialYearEndMonth", nullptr},
    {"SalesTaxBasis", VARCHAR, 32, 0, "SalesTaxBasis", nullptr},
    {"SalesTaxPeriod", VARCHAR, 32, 0, "SalesTaxPeriod", nullptr},
    {"DefaultSalesTax", VARCHAR, 32, 0, "DefaultSalesTax", nullptr},
    {"DefaultPurchasesTax", VARCHAR, 32, 0, "DefaultPurchasesTax", nullptr},
    {"PeriodLockDate", DATE, 0, 0, "PeriodLockDate", nullptr},
    {"EndOfYearLockDate", DATE, 0, 0, "EndOfYearLockDate", nullptr},
    {"CreatedDateUTC", TIMESTAMP, 0, 0, "CreatedDateUTC", nullptr},
    {"Timezone", VARCHAR, 32, 0, "Timezone", nullptr},
    {"OrganisationEntityType", VARCHAR, 32, 0, "OrganisationEntityType", nullptr},
    {"ShortCode", VARCHAR, 32, 0, "ShortCode", nullptr},
    {"LineOfBusiness", VARCHAR, 255, 0, "LineOfBusiness", nullptr},  // free text of the organisation's settings, longer than 32 characters
    {"PaymmentTermsBillsDay", INTEGER, 0, FLG_NESTED, "PaymentTerms/Bills/Day", nullptr},
    {"PaymmentTermsBillsType", VARCHAR, 32, FLG_NESTED, "PaymentTerms/Bills/Type", nullptr},
    {"PaymmentTermsSalesDay", INTEGER, 0, FLG_NESTED, "PaymentTerms/Sales/Day", nullptr},
    {"PaymmentTermsSalesType", VARCHAR, 32, FLG_NESTED, "PaymentTerms/Sales/Type", nullptr},
    {"AddressesCount", INTEGER, 0, FLG_COUNT, "Addresses/Address", nullptr},
    {"PhonesCount", INTEGER, 0, FLG_COUNT, "Phones/Phone", nullptr},
    {"ExternalLinksCount", INTEGER, 0, FLG_COUNT, "ExternalLinks/ExternalLink", nullptr},
    {"Addresses", LONGVARCHAR, 0, FLG_XML, "Addresses", nullptr},
    {"Phones", LONGVARCHAR, 0, FLG_XML, "Phones", nullptr},
    {"ExternalLinks", LONGVARCHAR, 0, FLG_XML, "ExternalLinks", nullptr},
    {},
};

constexpr column_info ORGANISATION_ADDRESSES_COLUMNS[] = {
    {"OrganisationID", VARCHAR, 36, FLG_IGNORE, "OrganisationID", nullptr},
    {"AddressType", VARCHAR, 32, FLG_LVL1, "AddressType", nullptr},
    {"AddressLine1", LONGVARCHAR, 0, FLG_LVL1, "AddressLine1", nullptr},
    {"AddressLine2", LONGVARCHAR, 0, FLG_LVL1, "AddressLine2", nullptr},
    {"AddressLine3", LONGVARCHAR, 0, FLG_LVL1, "AddressLine3", nullptr},
    {"AddressLine4", LONGVARCHAR, 0, FLG_LVL1, "AddressLine4", nullptr},
    {"City", VARCHAR, 255, FLG_LVL1, "City", nullptr},
    {"Region", VARCHAR, 255, FLG_LVL1, "Region", nullptr},
    {"PostalCode", VARCHAR, 50, FLG_LVL1, "PostalCode", nullptr},
    {"Country", VARCHAR, 50, FLG_LVL1, "Country", nullptr},
    {"AttentionTo", VARCHAR, 255, FLG_LVL1, "AttentionTo", nullptr},
    {},
};

constexpr column_info ORGANISATION_PHONES_COLUMNS[] = {
    {"OrganisationID", VARCHAR, 36, FLG_IGNORE, "OrganisationID", nullptr},
    {"PhoneType", VARCHAR, 32, FLG_LVL1, "PhoneType", nullptr},
    {"PhoneNumber", VARCHAR, 50, FLG_LVL1, "PhoneNumber", nullptr},
    {"PhoneAreaCode", VARCHAR, 10, FLG_LVL1, "PhoneAreaCode", nullptr},
    {"PhoneCountryCode", VARCHAR, 20, FLG_LVL1, "PhoneCountryCode", nullptr},  // Xero allows 20 characters
    {},
};

constexpr column_info ORGANISATION_EXTERNAL_LINKS_COLUMNS[] = {
    {"OrganisationID", VARCHAR, 36, FLG_IGNORE, "OrganisationID", nullptr},
    {"LinkType", VARCHAR, 32, FLG_LVL1, "LinkType", nullptr},
    {"Url", LONGVARCHAR, 0, FLG_LVL1, "Url", nullptr},
    {},
};

constexpr column_info OVERPAYMENTS_COLUMNS[] = {
    {"OverpaymentID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "OverpaymentID", nullptr},
    {"Type", VARCHAR, 32, 0, "Type", nullptr},  // RECEIVE-OVERPAYMENT and RECEIVE-PREPAYMENT exceed 16 characters
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},  // a GUID is 36 characters
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // contact names run to 255 characters
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"RemainingCredit", NUMERIC, 2, 0, "RemainingCredit", nullptr},
    {"AllocationsCount", INTEGER, 0, FLG_COUNT, "Allocations/Allocation", nullptr},
    {"PaymentsCount", INTEGER, 0, FLG_COUNT, "Payments/Payment", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"AddressesCount", INTEGER, 0, FLG_COUNT, "Addresses/Address", nullptr},
    {"LineItems", LONGVARCHAR, 0, FLG_XML, "LineItems", nullptr},
    {"Allocations", LONGVARCHAR, 0, FLG_XML, "Allocations", nullptr},
    {"Payments", LONGVARCHAR, 0, FLG_XML, "Payments", nullptr},
    {"Addresses", LONGVARCHAR, 0, FLG_XML, "Addresses", nullptr},
    {},
};

constexpr column_info OVERPAYMENT_LINE_ITEMS_COLUMNS[] = {
    {"OverpaymentID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "OverpaymentID", nullptr},
    {"LineItemID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "LineItemID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info OVERPAYMENT_LINE_ITEMS_ALL_COLUMNS[] = {
    {"OverpaymentID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "OverpaymentID", nullptr},
    {"Type", VARCHAR, 32, 0, "Type", nullptr},  // RECEIVE-OVERPAYMENT and RECEIVE-PREPAYMENT exceed 16 characters
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},  // a GUID is 36 characters
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // contact names run to 255 characters
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"RemainingCredit", NUMERIC, 2, 0, "RemainingCredit", nullptr},
    {"AllocationsCount", INTEGER, 0, FLG_COUNT, "Allocations/Allocation", nullptr},
    {"PaymentsCount", INTEGER, 0, FLG_COUNT, "Payments/Payment", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"LineItemID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "LineItemID", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info OVERPAYMENT_ALLOCATIONS_COLUMNS[] = {
    {"OverpaymentID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "OverpaymentID", nullptr},
    {"InvoiceID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "Invoice/InvoiceID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"InvoiceNumber", VARCHAR, 255, FLG_LVL1, "Invoice/InvoiceNumber", nullptr},  // Xero allows 255 characters
    {"AppliedAmount", NUMERIC, 2, FLG_LVL1, "Amount", nullptr},  // an allocation's amount is Amount
    {"Date", DATE, 0, FLG_LVL1, "Date", nullptr},
    {},
};

constexpr column_info OVERPAYMENT_ALLOCATIONS_ALL_COLUMNS[] = {
    {"OverpaymentID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "OverpaymentID", nullptr},
    {"Type", VARCHAR, 32, 0, "Type", nullptr},  // RECEIVE-OVERPAYMENT and RECEIVE-PREPAYMENT exceed 16 characters
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},  // a GUID is 36 characters
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // contact names run to 255 characters
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"RemainingCredit", NUMERIC, 2, 0, "RemainingCredit", nullptr},
    {"AllocationsCount", INTEGER, 0, FLG_COUNT, "Allocations/Allocation", nullptr},
    {"PaymentsCount", INTEGER, 0, FLG_COUNT, "Payments/Payment", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"InvoiceID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "Invoice/InvoiceID", nullptr},
    {"InvoiceNumber", VARCHAR, 255, FLG_LVL1, "Invoice/InvoiceNumber", nullptr},  // Xero allows 255 characters
    {"AppliedAmount", NUMERIC, 2, FLG_LVL1, "Amount", nullptr},  // an allocation's amount is Amount
    {"DateL1", DATE, 0, FLG_LVL1, "Date", nullptr},
    {},
};

constexpr column_info OVERPAYMENT_PAYMENTS_COLUMNS[] = {
    {"OverpaymentID", VARCHAR, 36, FLG_INDEX, "OverpaymentID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"Date", DATE, 0, FLG_LVL1, "Date", nullptr},
    {"CurrencyRate", NUMERIC, 6, FLG_LVL1, "CurrencyRate", nullptr},
    {"Amount", NUMERIC, 2, FLG_LVL1, "Amount", nullptr},
    {"Reference", VARCHAR, 32, FLG_LVL1, "Reference", nullptr},
    {"IsReconciled", TINYINT, 0, FLG_LVL1, "IsReconciled", nullptr},
    {"Status", VARCHAR, 16, FLG_LVL1, "Status", nullptr},
    {"PaymentType", VARCHAR, 32, FLG_LVL1, "PaymentType", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_LVL1, "UpdatedDateUTC", nullptr},  // the payment's timestamp, not the overpayment's: never sent as a filter
    {"AccountID", VARCHAR, 36, FLG_LVL1, "Account/AccountID", nullptr},
    {"CreditNoteID", VARCHAR, 36, FLG_LVL1, "CreditNote/CreditNoteID", nullptr},
    {"PrepaymentID", VARCHAR, 36, FLG_LVL1, "Prepayment/PrepaymentID", nullptr},
    {},
};

constexpr column_info OVERPAYMENT_PAYMENTS_ALL_COLUMNS[] = {
    {"OverpaymentID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "OverpaymentID", nullptr},
    {"Type", VARCHAR, 32, 0, "Type", nullptr},  // RECEIVE-OVERPAYMENT and RECEIVE-PREPAYMENT exceed 16 characters
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},  // a GUID is 36 characters
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // contact names run to 255 characters
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"RemainingCredit", NUMERIC, 2, 0, "RemainingCredit", nullptr},
    {"AllocationsCount", INTEGER, 0, FLG_COUNT, "Allocations/Allocation", nullptr},
    {"PaymentsCount", INTEGER, 0, FLG_COUNT, "Payments/Payment", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"DateL1", DATE, 0, FLG_LVL1, "Date", nullptr},
    {"CurrencyRateL1", NUMERIC, 6, FLG_LVL1, "CurrencyRate", nullptr},
    {"Amount", NUMERIC, 2, FLG_LVL1, "Amount", nullptr},
    {"Reference", VARCHAR, 32, FLG_LVL1, "Reference", nullptr},
    {"IsReconciled", TINYINT, 0, FLG_LVL1, "IsReconciled", nullptr},
    {"StatusL1", VARCHAR, 16, FLG_LVL1, "Status", nullptr},
    {"PaymentType", VARCHAR, 32, FLG_LVL1, "PaymentType", nullptr},
    {"UpdatedDateUTCL1", TIMESTAMP, 0, FLG_LVL1, "UpdatedDateUTC", nullptr},  // the payment's timestamp, not the overpayment's: never sent as a filter
    {"AccountID", VARCHAR, 36, FLG_LVL1, "Account/AccountID", nullptr},
    {"CreditNoteID", VARCHAR, 36, FLG_LVL1, "CreditNote/CreditNoteID", nullptr},
    {"PrepaymentID", VARCHAR, 36, FLG_LVL1, "Prepayment/PrepaymentID", nullptr},
    {},
};

constexpr column_info PAYMENTS_COLUMNS[] = {
    {"PaymentID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "PaymentID", nullptr},
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"Amount", NUMERIC, 2, 0, "Amount", nullptr},
    {"Reference", VARCHAR, 32, 0, "Reference", nullptr},
    {"IsReconciled", TINYINT, 0, 0, "IsReconciled", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"PaymentType", VARCHAR, 32, 0, "PaymentType", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"AccountID", VARCHAR, 36, FLG_NESTED, "Account/AccountID", nullptr},
    {"InvoiceID", VARCHAR, 36, FLG_NESTED, "Invoice/InvoiceID", nullptr},
    {"CreditNoteID", VARCHAR, 36, FLG_NESTED, "CreditNote/CreditNoteID", nullptr},
    {"PrepaymentID", VARCHAR, 36, FLG_NESTED, "Prepayment/PrepaymentID", nullptr},
    {"OverpaymentID", VARCHAR, 36, FLG_NESTED, "Overpayment/OverpaymentID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {},
};

constexpr column_info PREPAYMENTS_COLUMNS[] = {
    {"PrepaymentID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "PrepaymentID", nullptr},
    {"Type", VARCHAR, 32, 0, "Type", nullptr},  // RECEIVE-OVERPAYMENT and RECEIVE-PREPAYMENT exceed 16 characters
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},  // a GUID is 36 characters
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // contact names run to 255 characters
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"Reference", VARCHAR, 255, FLG_TSTAMP, "Reference", nullptr},  // free text, up to 255 characters
    {"RemainingCredit", NUMERIC, 2, 0, "RemainingCredit", nullptr},
    {"AllocationsCount", INTEGER, 0, FLG_COUNT, "Allocations/Allocation", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"LineItems", LONGVARCHAR, 0, FLG_XML, "LineItems", nullptr},
    {"Allocations", LONGVARCHAR, 0, FLG_XML, "Allocations", nullptr},
    {},
};

constexpr column_info PREPAYMENT_LINE_ITEMS_COLUMNS[] = {
    {"PrepaymentID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "PrepaymentID", nullptr},
    {"LineItemID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "LineItemID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"DiscountRate", NUMERIC, 2, FLG_LVL1, "DiscountRate", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info PREPAYMENT_LINE_ITEMS_ALL_COLUMNS[] = {
    {"PrepaymentID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "PrepaymentID", nullptr},
    {"Type", VARCHAR, 32, 0, "Type", nullptr},  // RECEIVE-OVERPAYMENT and RECEIVE-PREPAYMENT exceed 16 characters
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},  // a GUID is 36 characters
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // contact names run to 255 characters
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"Reference", VARCHAR, 255, FLG_TSTAMP, "Reference", nullptr},  // free text, up to 255 characters
    {"RemainingCredit", NUMERIC, 2, 0, "RemainingCredit", nullptr},
    {"AllocationsCount", INTEGER, 0, FLG_COUNT, "Allocations/Allocation", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"LineItemID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "LineItemID", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"DiscountRate", NUMERIC, 2, FLG_LVL1, "DiscountRate", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info PREPAYMENT_ALLOCATIONS_COLUMNS[] = {
    {"PrepaymentID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "PrepaymentID", nullptr},
    {"InvoiceID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "Invoice/InvoiceID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"InvoiceNumber", VARCHAR, 255, FLG_LVL1, "Invoice/InvoiceNumber", nullptr},  // Xero allows 255 characters
    {"AppliedAmount", NUMERIC, 2, FLG_LVL1, "Amount", nullptr},  // an allocation's amount is Amount
    {"Date", DATE, 0, FLG_LVL1, "Date", nullptr},
    {},
};

constexpr column_info PREPAYMENT_ALLOCATIONS_ALL_COLUMNS[] = {
    {"PrepaymentID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "PrepaymentID", nullptr},
    {"Type", VARCHAR, 32, 0, "Type", nullptr},  // RECEIVE-OVERPAYMENT and RECEIVE-PREPAYMENT exceed 16 characters
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},  // a GUID is 36 characters
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // contact names run to 255 characters
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"Reference", VARCHAR, 255, FLG_TSTAMP, "Reference", nullptr},  // free text, up to 255 characters
    {"RemainingCredit", NUMERIC, 2, 0, "RemainingCredit", nullptr},
    {"AllocationsCount", INTEGER, 0, FLG_COUNT, "Allocations/Allocation", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"InvoiceID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "Invoice/InvoiceID", nullptr},
    {"InvoiceNumber", VARCHAR, 255, FLG_LVL1, "Invoice/InvoiceNumber", nullptr},  // Xero allows 255 characters
    {"AppliedAmount", NUMERIC, 2, FLG_LVL1, "Amount", nullptr},  // an allocation's amount is Amount
    {"DateL1", DATE, 0, FLG_LVL1, "Date", nullptr},
    {},
};

constexpr column_info PURCHASE_ORDERS_COLUMNS[] = {
    {"PurchaseOrderID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "PurchaseOrderID", nullptr},
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"DeliveryDate", DATE, 0, 0, "DeliveryDate", nullptr},
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"PurchaseOrderNumber", VARCHAR, 32, 0, "PurchaseOrderNumber", nullptr},
    {"Reference", VARCHAR, 255, FLG_TSTAMP, "Reference", nullptr},  // free text, up to 255 characters
    {"BrandingThemeID", VARCHAR, 36, FLG_IGNORE, "BrandingThemeID", nullptr},
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"SentToContact", TINYINT, 0, 0, "SentToContact", nullptr},
    {"DeliveryAddress", LONGVARCHAR, 0, 0, "DeliveryAddress", nullptr},
    {"AttentionTo", VARCHAR, 64, 0, "AttentionTo", nullptr},
    {"Telephone", VARCHAR, 32, 0, "Telephone", nullptr},
    {"DeliveryInstructions", LONGVARCHAR, 0, 0, "DeliveryInstructions", nullptr},
    {"ExpectedArrivalDate", DATE, 0, 0, "ExpectedArrivalDate", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"TotalDiscount", NUMERIC, 2, 0, "TotalDiscount", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"LineItems", LONGVARCHAR, 0, FLG_XML, "LineItems", nullptr},
    {},
};

constexpr column_info PURCHASE_ORDER_LINE_ITEMS_COLUMNS[] = {
    {"PurchaseOrderID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "PurchaseOrderID", nullptr},
    {"LineItemID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "LineItemID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"DiscountRate", NUMERIC, 2, FLG_LVL1, "DiscountRate", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info PURCHASE_ORDER_LINE_ITEMS_ALL_COLUMNS[] = {
    {"PurchaseOrderID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "PurchaseOrderID", nullptr},
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"DeliveryDate", DATE, 0, 0, "DeliveryDate", nullptr},
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"PurchaseOrderNumber", VARCHAR, 32, 0, "PurchaseOrderNumber", nullptr},
    {"Reference", VARCHAR, 255, FLG_TSTAMP, "Reference", nullptr},  // free text, up to 255 characters
    {"BrandingThemeID", VARCHAR, 36, FLG_IGNORE, "BrandingThemeID", nullptr},
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"SentToContact", TINYINT, 0, 0, "SentToContact", nullptr},
    {"DeliveryAddress", LONGVARCHAR, 0, 0, "DeliveryAddress", nullptr},
    {"AttentionTo", VARCHAR, 64, 0, "AttentionTo", nullptr},
    {"Telephone", VARCHAR, 32, 0, "Telephone", nullptr},
    {"DeliveryInstructions", LONGVARCHAR, 0, 0, "DeliveryInstructions", nullptr},
    {"ExpectedArrivalDate", DATE, 0, 0, "ExpectedArrivalDate", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"TotalDiscount", NUMERIC, 2, 0, "TotalDiscount", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"LineItemID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "LineItemID", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"DiscountRate", NUMERIC, 2, FLG_LVL1, "DiscountRate", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info QUOTES_COLUMNS[] = {
    {"QuoteID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "QuoteID", nullptr},
    {"QuoteNumber", VARCHAR, 255, 0, "QuoteNumber", nullptr},  // Xero allows 255 characters
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // Xero allows 255 characters
    {"Title", VARCHAR, 100, 0, "Title", nullptr},  // Xero allows 100 characters
    {"Summary", VARCHAR, 3000, 0, "Summary", nullptr},  // Xero allows 3000 characters
    {"Terms", VARCHAR, 4000, 0, "Terms", nullptr},  // Xero allows 4000 characters
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"ExpiryDue", DATE, 0, 0, "ExpiryDate", nullptr},  // the element is ExpiryDate
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 12, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"TotalDiscount", NUMERIC, 2, 0, "TotalDiscount", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"Reference", VARCHAR, 4000, 0, "Reference", nullptr},  // Xero allows 4000 characters
    {"BrandingThemeID", VARCHAR, 36, FLG_IGNORE, "BrandingThemeID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"LineItems", LONGVARCHAR, 0, FLG_XML, "LineItems", nullptr},
    {},
};

constexpr column_info QUOTE_LINE_ITEMS_COLUMNS[] = {
    {"QuoteID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "QuoteID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"LineItemIndex", INTEGER, 0, FLG_LVL1 | FLG_INDEX | FLG_OFFSET, "LineItemIndex", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"DiscountRate", NUMERIC, 2, FLG_LVL1, "DiscountRate", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info QUOTE_LINE_ITEMS_ALL_COLUMNS[] = {
    {"QuoteID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "QuoteID", nullptr},
    {"QuoteNumber", VARCHAR, 255, 0, "QuoteNumber", nullptr},  // Xero allows 255 characters
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // Xero allows 255 characters
    {"Title", VARCHAR, 100, 0, "Title", nullptr},  // Xero allows 100 characters
    {"Summary", VARCHAR, 3000, 0, "Summary", nullptr},  // Xero allows 3000 characters
    {"Terms", VARCHAR, 4000, 0, "Terms", nullptr},  // Xero allows 4000 characters
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"ExpiryDue", DATE, 0, 0, "ExpiryDate", nullptr},  // the element is ExpiryDate
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 12, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"TotalDiscount", NUMERIC, 2, 0, "TotalDiscount", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"CurrencyRate", NUMERIC, 6, 0, "CurrencyRate", nullptr},
    {"Reference", VARCHAR, 4000, 0, "Reference", nullptr},  // Xero allows 4000 characters
    {"BrandingThemeID", VARCHAR, 36, FLG_IGNORE, "BrandingThemeID", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"LineItemIndex", INTEGER, 0, FLG_LVL1 | FLG_INDEX | FLG_OFFSET, "LineItemIndex", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"DiscountRate", NUMERIC, 2, FLG_LVL1, "DiscountRate", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info RECEIPTS_COLUMNS[] = {
    {"ReceiptID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ReceiptID", nullptr},
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"UserID", VARCHAR, 36, FLG_NESTED, "User/UserID", nullptr},
    {"Reference", VARCHAR, 255, FLG_TSTAMP, "Reference", nullptr},  // free text, up to 255 characters
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"ReceiptNumber", VARCHAR, 32, 0, "ReceiptNumber", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"Url", LONGVARCHAR, 0, 0, "Url", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"LineItems", LONGVARCHAR, 0, FLG_XML, "LineItems", nullptr},
    {},
};

constexpr column_info RECEIPT_LINE_ITEMS_COLUMNS[] = {
    {"ReceiptID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ReceiptID", nullptr},
    {"LineItemIndex", INTEGER, 0, FLG_LVL1 | FLG_INDEX | FLG_OFFSET, "LineItemIndex", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"DiscountRate", NUMERIC, 2, FLG_LVL1, "DiscountRate", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info RECEIPT_LINE_ITEMS_ALL_COLUMNS[] = {
    {"ReceiptID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ReceiptID", nullptr},
    {"Date", DATE, 0, 0, "Date", nullptr},
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"UserID", VARCHAR, 36, FLG_NESTED, "User/UserID", nullptr},
    {"Reference", VARCHAR, 255, FLG_TSTAMP, "Reference", nullptr},  // free text, up to 255 characters
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"ReceiptNumber", VARCHAR, 32, 0, "ReceiptNumber", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"Url", LONGVARCHAR, 0, 0, "Url", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"LineItemIndex", INTEGER, 0, FLG_LVL1 | FLG_INDEX | FLG_OFFSET, "LineItemIndex", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"DiscountRate", NUMERIC, 2, FLG_LVL1, "DiscountRate", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info REPEATING_INVOICES_COLUMNS[] = {
    {"RepeatingInvoiceID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "RepeatingInvoiceID", nullptr},
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"SchedulePeriod", INTEGER, 0, FLG_NESTED, "Schedule/Period", nullptr},
    {"ScheduleUnit", VARCHAR, 16, FLG_NESTED, "Schedule/Unit", nullptr},
    {"ScheduleDueDate", INTEGER, 0, FLG_NESTED, "Schedule/DueDate", nullptr},
    {"ScheduleDueDateType", VARCHAR, 32, FLG_NESTED, "Schedule/DueDateType", nullptr},  // DAYSAFTERINVOICEMONTH exceeds 16 characters
    {"ScheduleStartDate", DATE, 0, FLG_NESTED, "Schedule/StartDate", nullptr},
    {"ScheduleNextScheduledDate", DATE, 0, FLG_NESTED, "Schedule/NextScheduledDate", nullptr},
    {"ScheduleEndDate", DATE, 0, FLG_NESTED, "Schedule/EndDate", nullptr},  // the element is Schedule/EndDate
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"Reference", VARCHAR, 255, FLG_TSTAMP, "Reference", nullptr},  // free text, up to 255 characters
    {"BrandingThemeID", VARCHAR, 36, FLG_IGNORE, "BrandingThemeID", nullptr},  // a GUID: never sent in the filter as text
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"LineItems", LONGVARCHAR, 0, FLG_XML, "LineItems", nullptr},
    {},
};

constexpr column_info REPEATING_INVOICE_LINE_ITEMS_COLUMNS[] = {
    {"RepeatingInvoiceID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "RepeatingInvoiceID", nullptr},
    {"LineItemID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "LineItemID", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"DiscountRate", NUMERIC, 2, FLG_LVL1, "DiscountRate", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info REPEATING_INVOICE_LINE_ITEMS_ALL_COLUMNS[] = {
    {"RepeatingInvoiceID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "RepeatingInvoiceID", nullptr},
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"SchedulePeriod", INTEGER, 0, FLG_NESTED, "Schedule/Period", nullptr},
    {"ScheduleUnit", VARCHAR, 16, FLG_NESTED, "Schedule/Unit", nullptr},
    {"ScheduleDueDate", INTEGER, 0, FLG_NESTED, "Schedule/DueDate", nullptr},
    {"ScheduleDueDateType", VARCHAR, 32, FLG_NESTED, "Schedule/DueDateType", nullptr},  // DAYSAFTERINVOICEMONTH exceeds 16 characters
    {"ScheduleStartDate", DATE, 0, FLG_NESTED, "Schedule/StartDate", nullptr},
    {"ScheduleNextScheduledDate", DATE, 0, FLG_NESTED, "Schedule/NextScheduledDate", nullptr},
    {"ScheduleEndDate", DATE, 0, FLG_NESTED, "Schedule/EndDate", nullptr},  // the element is Schedule/EndDate
    {"LineAmountTypes", VARCHAR, 16, 0, "LineAmountTypes", nullptr},
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    {"Reference", VARCHAR, 255, FLG_TSTAMP, "Reference", nullptr},  // free text, up to 255 characters
    {"BrandingThemeID", VARCHAR, 36, FLG_IGNORE, "BrandingThemeID", nullptr},  // a GUID: never sent in the filter as text
    {"CurrencyCode", VARCHAR, 3, 0, "CurrencyCode", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"SubTotal", NUMERIC, 2, 0, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, 0, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, 0, "Total", nullptr},
    {"HasAttachments", TINYINT, 0, 0, "HasAttachments", nullptr},
    {"LineItemID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "LineItemID", nullptr},
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
    {"DiscountRate", NUMERIC, 2, FLG_LVL1, "DiscountRate", nullptr},
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
    {},
};

constexpr column_info TAX_RATES_COLUMNS[] = {
    {"Name", VARCHAR, 48, FLG_INDEX, "Name", nullptr},
    {"TaxType", VARCHAR, 32, 0, "TaxType", nullptr},
    {"TaxComponentsCount", INTEGER, 0, FLG_COUNT, "TaxComponents/TaxComponent", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"ReportTaxType", VARCHAR, 32, 0, "ReportTaxType", nullptr},
    {"CanApplyToAssets", TINYINT, 0, 0, "CanApplyToAssets", nullptr},
    {"CanApplyToEquity", TINYINT, 0, 0, "CanApplyToEquity", nullptr},
    {"CanApplyToExpenses", TINYINT, 0, 0, "CanApplyToExpenses", nullptr},
    {"CanApplyToLiabilities", TINYINT, 0, 0, "CanApplyToLiabilities", nullptr},
    {"CanApplyToRevenue", TINYINT, 0, 0, "CanApplyToRevenue", nullptr},
    {"DisplayTaxRate", NUMERIC, 4, 0, "DisplayTaxRate", nullptr},
    {"EffectiveRate", NUMERIC, 4, 0, "EffectiveRate", nullptr},
    {"TaxComponents", LONGVARCHAR, 0, FLG_XML, "TaxComponents", nullptr},
    {},
};

constexpr column_info TAX_RATE_TAX_COMPONENTS_COLUMNS[] = {
    {"Name", VARCHAR, 48, FLG_INDEX, "Name", nullptr},
    {"TaxComponentName", VARCHAR, 32, FLG_LVL1, "Name", nullptr},
    {"TaxComponentRate", NUMERIC, 4, FLG_LVL1, "Rate", nullptr},
    {"TaxComponentIsCompound", TINYINT, 0, FLG_LVL1, "IsCompound", nullptr},
    {},
};

constexpr column_info TAX_RATE_TAX_COMPONENTS_ALL_COLUMNS[] = {
    {"Name", VARCHAR, 48, FLG_INDEX, "Name", nullptr},
    {"TaxType", VARCHAR, 32, 0, "TaxType", nullptr},
    {"TaxComponentsCount", INTEGER, 0, FLG_COUNT, "TaxComponents/TaxComponent", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"ReportTaxType", VARCHAR, 32, 0, "ReportTaxType", nullptr},
    {"CanApplyToAssets", TINYINT, 0, 0, "CanApplyToAssets", nullptr},
    {"CanApplyToEquity", TINYINT, 0, 0, "CanApplyToEquity", nullptr},
    {"CanApplyToExpenses", TINYINT, 0, 0, "CanApplyToExpenses", nullptr},
    {"CanApplyToLiabilities", TINYINT, 0, 0, "CanApplyToLiabilities", nullptr},
    {"CanApplyToRevenue", TINYINT, 0, 0, "CanApplyToRevenue", nullptr},
    {"DisplayTaxRate", NUMERIC, 4, 0, "DisplayTaxRate", nullptr},
    {"EffectiveRate", NUMERIC, 4, 0, "EffectiveRate", nullptr},
    {"TaxComponentName", VARCHAR, 32, FLG_LVL1, "Name", nullptr},
    {"TaxComponentRate", NUMERIC, 4, FLG_LVL1, "Rate", nullptr},
    {"TaxComponentIsCompound", TINYINT, 0, FLG_LVL1, "IsCompound", nullptr},
    {},
};

constexpr column_info TRACKING_CATEGORIES_COLUMNS[] = {
    {"TrackingCategoryID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "TrackingCategoryID", nullptr},
    {"Name", VARCHAR, 100, 0, "Name", nullptr},  // Xero allows 100 characters
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"OptionsCount", INTEGER, 0, FLG_COUNT, "Options/Option", nullptr},
    {"Options", LONGVARCHAR, 0, FLG_XML, "Options", nullptr},
    {},
};

constexpr column_info TRACKING_CATEGORY_OPTIONS_COLUMNS[] = {
    {"TrackingCategoryID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "TrackingCategoryID", nullptr},
    {"TrackingOptionID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "TrackingOptionID", nullptr},
    {"TrackingOptionName", VARCHAR, 100, FLG_LVL1, "Name", nullptr},  // Xero allows 100 characters
    {"TrackingOptionStatus", VARCHAR, 16, FLG_LVL1, "Status", nullptr},
    {},
};

constexpr column_info TRACKING_CATEGORY_OPTIONS_ALL_COLUMNS[] = {
    {"TrackingCategoryID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "TrackingCategoryID", nullptr},
    {"Name", VARCHAR, 100, 0, "Name", nullptr},  // Xero allows 100 characters
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"OptionsCount", INTEGER, 0, FLG_COUNT, "Options/Option", nullptr},
    {"TrackingOptionID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "TrackingOptionID", nullptr},
    {"TrackingOptionName", VARCHAR, 100, FLG_LVL1, "Name", nullptr},  // Xero allows 100 characters
    {"TrackingOptionStatus", VARCHAR, 16, FLG_LVL1, "Status", nullptr},
    {},
};

constexpr column_info USERS_COLUMNS[] = {
    {"UserID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "UserID", nullptr},
    {"EmailAddress", VARCHAR, 256, 0, "EmailAddress", nullptr},
    {"FirstName", VARCHAR, 256, 0, "FirstName", nullptr},
    {"LastName", VARCHAR, 256, 0, "LastName", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"IsSubscriber", TINYINT, 0, 0, "IsSubscriber", nullptr},
    {"OrganisationRole", VARCHAR, 32, 0, "OrganisationRole", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {},
};

constexpr column_info HISTORY_COLUMNS[] = {
    {"Endpoint", VARCHAR, 36, FLG_HIST_EP, "Endpoint", nullptr},
    {"Guid", VARCHAR, 36, FLG_HIST_GUID, "Guid", nullptr},
    {"Changes", VARCHAR, 32, 0, "Changes", nullptr},
    {"DateUTCString", VARCHAR, 64, 0, "DateUTCString", nullptr},
    {"DateUTC", TIMESTAMP, 0, FLG_TSTAMP, "DateUTC", nullptr},
    {"User", VARCHAR, 64, 0, "User", nullptr},
    {"Details", LONGVARCHAR, 0, 0, "Details", nullptr},
    {},
};

constexpr column_info TRIAL_BALANCE_COLUMNS[] = {
    {"Date", TIMESTAMP, 0, FLG_PARAM, "Date", nullptr},
    {"PaymentsOnly", TINYINT, 0, FLG_PARAM, "paymentsOnly", nullptr},
    {"ReportDate", VARCHAR, 32, FLG_REPORT_HDR, "ReportDate", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_REPORT_HDR, "UpdatedDateUTC", nullptr},
    {"ReportTitle", VARCHAR, 128, FLG_REPORT_HDR | FLG_TITLE, "ReportTitle", nullptr},
    {"Title", VARCHAR, 16, FLG_RPT_LVL1, "Title", nullptr},
    {"Account", VARCHAR, 255, FLG_RPT_LVL2 | FLG_REQUIRED, "Value1", nullptr},  // an account name and code run past the column
    {"Value1", VARCHAR, 32, FLG_RPT_LVL2, "Value2", nullptr},
    {"Value2", VARCHAR, 32, FLG_RPT_LVL2, "Value3", nullptr},
    {"Value3", VARCHAR, 32, FLG_RPT_LVL2, "Value4", nullptr},
    {"Value4", VARCHAR, 32, FLG_RPT_LVL2, "Value5", nullptr},
    {"AccountId", VARCHAR, 36, FLG_RPT_LVL3, "AccountId", nullptr},
    {},
};

constexpr column_info PROFIT_AND_LOSS_COLUMNS[] = {
    {"FromDate", DATE, 0, FLG_PARAM, "fromDate", nullptr},
    {"ToDate", DATE, 0, FLG_PARAM, "toDate", nullptr},
    {"Periods", INTEGER, 0, FLG_PARAM, "periods", nullptr},
    {"Timeframe", VARCHAR, 16, FLG_PARAM, "timeframe", nullptr},
    {"TrackingCategoryID", VARCHAR, 36, FLG_PARAM, "trackingCategoryID", nullptr},
    {"TrackingOptionID", VARCHAR, 36, FLG_PARAM, "trackingOptionID", nullptr},  // a GUID is 36 characters
    {"TrackingCategoryID2", VARCHAR, 36, FLG_PARAM, "trackingCategoryID2", nullptr},
    {"TrackingOptionID2", VARCHAR, 36, FLG_PARAM, "trackingOptionID2", nullptr},  // a GUID is 36 characters
    {"StandardLayout", TINYINT, 0, FLG_PARAM, "standardLayout", nullptr},
    {"PaymentsOnly", TINYINT, 0, FLG_PARAM, "paymentsOnly", nullptr},
    {"ReportDate", VARCHAR, 32, FLG_REPORT_HDR, "ReportDate", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_REPORT_HDR, "UpdatedDateUTC", nullptr},
    {"ReportTitle", VARCHAR, 128, FLG_REPORT_HDR | FLG_TITLE, "ReportTitle", nullptr},
    {"Title", VARCHAR, 32, FLG_RPT_LVL1, "Title", nullptr},
    {"Category", VARCHAR, 255, FLG_RPT_LVL2 | FLG_REQUIRED, "Value1", nullptr},  // an account name and code run past the column
    {"Value1", VARCHAR, 32, FLG_RPT_LVL2, "Value2", nullptr},
    {"Value2", VARCHAR, 32, FLG_RPT_LVL2, "Value3", nullptr},
    {"Value3", VARCHAR, 32, FLG_RPT_LVL2, "Value4", nullptr},
    {"Value4", VARCHAR, 32, FLG_RPT_LVL2, "Value5", nullptr},
    {"Value5", VARCHAR, 32, FLG_RPT_LVL2, "Value6", nullptr},
    {"Value6", VARCHAR, 32, FLG_RPT_LVL2, "Value7", nullptr},
    {"Value7", VARCHAR, 32, FLG_RPT_LVL2, "Value8", nullptr},
    {"Value8", VARCHAR, 32, FLG_RPT_LVL2, "Value9", nullptr},
    {"Value9", VARCHAR, 32, FLG_RPT_LVL2, "Value10", nullptr},
    {"Value10", VARCHAR, 32, FLG_RPT_LVL2, "Value11", nullptr},
    {"Value11", VARCHAR, 32, FLG_RPT_LVL2, "Value12", nullptr},
    {"Value12", VARCHAR, 32, FLG_RPT_LVL2, "Value13", nullptr},
    {"Value13", VARCHAR, 32, FLG_RPT_LVL2, "Value14", nullptr},
    {"AccountId", VARCHAR, 36, FLG_RPT_LVL3, "AccountId", nullptr},
    {},
};

constexpr column_info EXECUTIVE_SUMMARY_COLUMNS[] = {
    {"Date", TIMESTAMP, 0, FLG_PARAM, "date", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_REPORT_HDR, "UpdatedDateUTC", nullptr},
    {"ReportTitle", VARCHAR, 128, FLG_REPORT_HDR | FLG_TITLE, "ReportTitle", nullptr},
    {"Title", VARCHAR, 32, FLG_RPT_LVL1, "Title", nullptr},
    {"Category", VARCHAR, 32, FLG_RPT_LVL2, "Category", nullptr},
    {"Period1", DOUBLE, 0, FLG_RPT_LVL2, "Period1", nullptr},
    {"Period2", DOUBLE, 0, FLG_RPT_LVL2, "Period2", nullptr},
    {"Variance", VARCHAR, 16, FLG_RPT_LVL2 | FLG_REQUIRED, "Variance", nullptr},
    {},
};

constexpr column_info BUDGET_SUMMARY_COLUMNS[] = {
    {"Date", TIMESTAMP, 0, FLG_PARAM, "date", nullptr},
    {"Periods", INTEGER, 0, FLG_PARAM, "periods", nullptr},
    {"Timeframe", VARCHAR, 16, FLG_PARAM, "timeframe", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_REPORT_HDR, "UpdatedDateUTC", nullptr},
    {"ReportTitle", VARCHAR, 128, FLG_REPORT_HDR | FLG_TITLE, "ReportTitle", nullptr},
    {"Title", VARCHAR, 32, FLG_RPT_LVL1, "Title", nullptr},
    {"Account", VARCHAR, 255, FLG_RPT_LVL2 | FLG_REQUIRED, "Value1", nullptr},  // an account name and code run past the column
    {"Value1", VARCHAR, 32, FLG_RPT_LVL2, "Value2", nullptr},
    {"Value2", VARCHAR, 32, FLG_RPT_LVL2, "Value3", nullptr},
    {"Value3", VARCHAR, 32, FLG_RPT_LVL2, "Value4", nullptr},
    {"Value4", VARCHAR, 32, FLG_RPT_LVL2, "Value5", nullptr},
    {"Value5", VARCHAR, 32, FLG_RPT_LVL2, "Value6", nullptr},
    {"Value6", VARCHAR, 32, FLG_RPT_LVL2, "Value7", nullptr},
    {"Value7", VARCHAR, 32, FLG_RPT_LVL2, "Value8", nullptr},
    {"Value8", VARCHAR, 32, FLG_RPT_LVL2, "Value9", nullptr},
    {"Value9", VARCHAR, 32, FLG_RPT_LVL2, "Value10", nullptr},
    {"Value10", VARCHAR, 32, FLG_RPT_LVL2, "Value11", nullptr},
    {"Value11", VARCHAR, 32, FLG_RPT_LVL2, "Value12", nullptr},
    {"Value12", VARCHAR, 32, FLG_RPT_LVL2, "Value13", nullptr},
    {"Value13", VARCHAR, 32, FLG_RPT_LVL2, "Value14", nullptr},
    {"AccountId", VARCHAR, 36, FLG_RPT_LVL3, "AccountId", nullptr},
    {},
};

constexpr column_info BANK_SUMMARY_COLUMNS[] = {
    {"FromDate", DATE, 0, FLG_PARAM, "fromDate", nullptr},
    {"ToDate", DATE, 0, FLG_PARAM, "toDate", nullptr},
    {"ReportTitle", VARCHAR, 128, FLG_REPORT_HDR | FLG_TITLE, "ReportTitle", nullptr},
    {"ReportDate", VARCHAR, 32, FLG_REPORT_HDR, "ReportDate", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_REPORT_HDR, "UpdatedDateUTC", nullptr},
    {"BankAccounts", VARCHAR, 32, FLG_RPT_LVL2 | FLG_REQUIRED, "BankAccounts", "Bank Accounts"},
    {"OpeningBalance", NUMERIC, 2, FLG_RPT_LVL2, "OpeningBalance", "Opening Balance"},
    {"CashSpent", NUMERIC, 2, FLG_RPT_LVL2, "CashSpent", "Cash Spent"},
    {"CashReceived", NUMERIC, 2, FLG_RPT_LVL2, "CashReceived", "Cash Received"},
    {"FXGain", NUMERIC, 2, FLG_RPT_LVL2, "FXGain", "FX Gain"},
    {"ClosingBalance", NUMERIC, 2, FLG_RPT_LVL2, "ClosingBalance", "Closing Balance"},
    {"AccountId", VARCHAR, 36, FLG_RPT_LVL3, "AccountId", "Bank Accounts"},
    {},
};

constexpr column_info BALANCE_SHEET_COLUMNS[] = {
    {"Date", TIMESTAMP, 0, FLG_PARAM, "date", nullptr},
    {"Periods", INTEGER, 0, FLG_PARAM, "periods", nullptr},
    {"Timeframe", VARCHAR, 16, FLG_PARAM, "timeframe", nullptr},
    {"TrackingCategoryID1", VARCHAR, 36, FLG_PARAM, "trackingOptionID1", nullptr},  // the balance sheet is filtered by tracking option: parameter trackingOptionID1
    {"TrackingCategoryID2", VARCHAR, 36, FLG_PARAM, "trackingOptionID2", nullptr},  // the balance sheet is filtered by tracking option: parameter trackingOptionID2
    {"StandardLayout", TINYINT, 0, FLG_PARAM, "standardLayout", nullptr},
    {"PaymentsOnly", TINYINT, 0, FLG_PARAM, "paymentsOnly", nullptr},
    {"ReportDate", VARCHAR, 32, FLG_REPORT_HDR, "ReportDate", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_REPORT_HDR, "UpdatedDateUTC", nullptr},
    {"ReportTitle", VARCHAR, 128, FLG_REPORT_HDR | FLG_TITLE, "ReportTitle", nullptr},
    {"Title", VARCHAR, 32, FLG_RPT_LVL1, "Title", nullptr},
    {"Account", VARCHAR, 255, FLG_RPT_LVL2 | FLG_REQUIRED, "Value1", nullptr},  // an account name and code run past the column
    {"Value1", VARCHAR, 32, FLG_RPT_LVL2, "Value2", nullptr},
    {"Value2", VARCHAR, 32, FLG_RPT_LVL2, "Value3", nullptr},
    {"Value3", VARCHAR, 32, FLG_RPT_LVL2, "Value4", nullptr},
    {"Value4", VARCHAR, 32, FLG_RPT_LVL2, "Value5", nullptr},
    {"Value5", VARCHAR, 32, FLG_RPT_LVL2, "Value6", nullptr},
    {"Value6", VARCHAR, 32, FLG_RPT_LVL2, "Value7", nullptr},
    {"Value7", VARCHAR, 32, FLG_RPT_LVL2, "Value8", nullptr},
    {"Value8", VARCHAR, 32, FLG_RPT_LVL2, "Value9", nullptr},
    {"Value9", VARCHAR, 32, FLG_RPT_LVL2, "Value10", nullptr},
    {"Value10", VARCHAR, 32, FLG_RPT_LVL2, "Value11", nullptr},
    {"Value11", VARCHAR, 32, FLG_RPT_LVL2, "Value12", nullptr},
    {"Value12", VARCHAR, 32, FLG_RPT_LVL2, "Value13", nullptr},
    {"Value13", VARCHAR, 32, FLG_RPT_LVL2, "Value14", nullptr},
    {"AccountId", VARCHAR, 36, FLG_RPT_LVL3, "AccountId", nullptr},
    {},
};

constexpr column_info AGED_PAYABLES_BY_CONTACT_COLUMNS[] = {
    {"ContactID", VARCHAR, 36, FLG_PARAM, "contactID", nullptr},
    {"Date", TIMESTAMP, 0, FLG_PARAM, "date", nullptr},
    {"FromDate", DATE, 0, FLG_PARAM, "fromDate", nullptr},
    {"ToDate", DATE, 0, FLG_PARAM, "toDate", nullptr},
    {"ReportDate", VARCHAR, 32, FLG_REPORT_HDR, "ReportDate", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_REPORT_HDR, "UpdatedDateUTC", nullptr},
    {"ReportTitle", VARCHAR, 128, FLG_REPORT_HDR | FLG_TITLE, "ReportTitle", nullptr},
    {"Title", VARCHAR, 32, FLG_RPT_LVL1, "Title", nullptr},
    {"RowDate", VARCHAR, 32, FLG_RPT_LVL2 | FLG_REQUIRED, "Date", nullptr},
    {"Value1", VARCHAR, 32, FLG_RPT_LVL2, "Value2", nullptr},
    {"Value2", VARCHAR, 32, FLG_RPT_LVL2, "Value3", nullptr},
    {"Value3", VARCHAR, 32, FLG_RPT_LVL2, "Value4", nullptr},
    {"Value4", VARCHAR, 32, FLG_RPT_LVL2, "Value5", nullptr},
    {"Value5", VARCHAR, 32, FLG_RPT_LVL2, "Value6", nullptr},
    {"Value6", VARCHAR, 32, FLG_RPT_LVL2, "Value7", nullptr},
    {"Value7", VARCHAR, 32, FLG_RPT_LVL2, "Value8", nullptr},
    {"Value8", VARCHAR, 32, FLG_RPT_LVL2, "Value9", nullptr},
    {"Value9", VARCHAR, 32, FLG_RPT_LVL2, "Value10", nullptr},
    {"Value10", VARCHAR, 32, FLG_RPT_LVL2, "Value11", nullptr},
    {"Value11", VARCHAR, 32, FLG_RPT_LVL2, "Value12", nullptr},
    {"Value12", VARCHAR, 32, FLG_RPT_LVL2, "Value13", nullptr},
    {"Value13", VARCHAR, 32, FLG_RPT_LVL2, "Value14", nullptr},
    {},
};

constexpr column_info AGED_RECEIVABLES_BY_CONTACT_COLUMNS[] = {
    {"ContactID", VARCHAR, 36, FLG_PARAM, "contactID", nullptr},
    {"Date", TIMESTAMP, 0, FLG_PARAM, "date", nullptr},
    {"FromDate", DATE, 0, FLG_PARAM, "fromDate", nullptr},
    {"ToDate", DATE, 0, FLG_PARAM, "toDate", nullptr},
    {"ReportDate", VARCHAR, 32, FLG_REPORT_HDR, "ReportDate", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_REPORT_HDR, "UpdatedDateUTC", nullptr},
    {"ReportTitle", VARCHAR, 128, FLG_REPORT_HDR | FLG_TITLE, "ReportTitle", nullptr},
    {"Title", VARCHAR, 32, FLG_RPT_LVL1, "Title", nullptr},
    {"RowDate", VARCHAR, 32, FLG_RPT_LVL2 | FLG_REQUIRED, "Date", nullptr},
    {"Value1", VARCHAR, 32, FLG_RPT_LVL2, "Value2", nullptr},
    {"Value2", VARCHAR, 32, FLG_RPT_LVL2, "Value3", nullptr},
    {"Value3", VARCHAR, 32, FLG_RPT_LVL2, "Value4", nullptr},
    {"Value4", VARCHAR, 32, FLG_RPT_LVL2, "Value5", nullptr},
    {"Value5", VARCHAR, 32, FLG_RPT_LVL2, "Value6", nullptr},
    {"Value6", VARCHAR, 32, FLG_RPT_LVL2, "Value7", nullptr},
    {"Value7", VARCHAR, 32, FLG_RPT_LVL2, "Value8", nullptr},
    {"Value8", VARCHAR, 32, FLG_RPT_LVL2, "Value9", nullptr},
    {"Value9", VARCHAR, 32, FLG_RPT_LVL2, "Value10", nullptr},
    {"Value10", VARCHAR, 32, FLG_RPT_LVL2, "Value11", nullptr},
    {"Value11", VARCHAR, 32, FLG_RPT_LVL2, "Value12", nullptr},
    {"Value12", VARCHAR, 32, FLG_RPT_LVL2, "Value13", nullptr},
    {"Value13", VARCHAR, 32, FLG_RPT_LVL2, "Value14", nullptr},
    {},
};

constexpr column_info BANK_STATEMENT_COLUMNS[] = {
    {"FromDate", DATE, 0, FLG_PARAM, "fromDate", nullptr},
    {"ToDate", DATE, 0, FLG_PARAM, "toDate", nullptr},
    {"BankAccountId", VARCHAR, 36, FLG_PARAM, "BankAccountId", nullptr},
    {"ReportDate", VARCHAR, 32, FLG_REPORT_HDR, "ReportDate", nullptr},
    {"ReportTitle", VARCHAR, 128, FLG_REPORT_HDR | FLG_TITLE, "ReportTitle", nullptr},
    {"Date", TIMESTAMP, 0, FLG_RPT_LVL2, "Value2", nullptr},
    {"Description", VARCHAR, 32, FLG_RPT_LVL2 | FLG_REQUIRED, "Value3", nullptr},
    {"Reference", VARCHAR, 32, FLG_RPT_LVL2, "Value4", nullptr},
    {"Reconciled", VARCHAR, 32, FLG_RPT_LVL2, "Value5", nullptr},
    {"Source", VARCHAR, 32, FLG_RPT_LVL2, "Value6", nullptr},
    {"Amount", VARCHAR, 32, FLG_RPT_LVL2, "Value7", nullptr},
    {"Balance", VARCHAR, 32, FLG_RPT_LVL2, "Value8", nullptr},
    {},
};

constexpr column_info LAST_ID_COLUMNS[] = {
    {"LastID", VARCHAR, 36, 0, "LastId", nullptr},
    {"Status", VARCHAR, 16, 0, "Status", nullptr},
    {"LastHTTPCode", INTEGER, 0, 0, "Code", nullptr},
    {"LastHTTPMessage", VARCHAR, 64, 0, "LastMessage", nullptr},
    {},
};

constexpr column_info API_COLUMNS[] = {
    {"URL", VARCHAR, 256, 0, "URL", nullptr},
    {"Method", VARCHAR, 20, 0, "Method", nullptr},
    {"Code", INTEGER, 0, 0, "Code", nullptr},
    {"XMLRequestBody", LONGVARCHAR, 0, FLG_XML | FLG_STRIP_WRAP, "XMLRequestBody", nullptr},
    {"JSONRequestBody", LONGVARCHAR, 0, 0, "JSONRequestBody", nullptr},
    {"RAWRequestBody", LONGVARBINARY, 0, 0, "RAWRequestBody", nullptr},
    {"Response", VARCHAR, 100, 0, "Response", nullptr},
    {"XMLResponseBody", LONGVARCHAR, 0, FLG_XML | FLG_STRIP_WRAP, "XMLResponseBody", nullptr},
    {"RAWResponseBody", LONGVARBINARY, 0, 0, "RAWResponseBody", nullptr},
    {},
};

}  // namespace

// The order of this array is the order of every listing.
extern constexpr table_info table_names[] = {
    {"Accounts", "Accounts", columns_in(ACCOUNTS_COLUMNS), FLG_INSERT | FLG_UPDATE | FLG_DELETE, ACCOUNTS_COLUMNS,
     "/Response/Accounts/Account", nullptr},
    {"BankTransactions", "BankTransactions", columns_in(BANK_TRANSACTIONS_COLUMNS), FLG_PAGE | FLG_INSERT | FLG_UPDATE, BANK_TRANSACTIONS_COLUMNS,
     "/Response/BankTransactions/BankTransaction", nullptr},
    {"BankTransactionLineItems", "BankTransactions", columns_in(BANK_TRANSACTION_LINE_ITEMS_COLUMNS), FLG_LVL1 | FLG_PAGE, BANK_TRANSACTION_LINE_ITEMS_COLUMNS,
     "/Response/BankTransactions/BankTransaction", "LineItems/LineItem"},
    {"BankTransactionLineItemsAll", "BankTransactions", columns_in(BANK_TRANSACTION_LINE_ITEMS_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, BANK_TRANSACTION_LINE_ITEMS_ALL_COLUMNS,
     "/Response/BankTransactions/BankTransaction", "LineItems/LineItem"},
    {"BankTransfers", "BankTransfers", columns_in(BANK_TRANSFERS_COLUMNS), FLG_PUT | FLG_INSERT, BANK_TRANSFERS_COLUMNS,
     "/Response/BankTransfers/BankTransfer", nullptr},
    {"BrandingThemes", "BrandingThemes", columns_in(BRANDING_THEMES_COLUMNS), 0, BRANDING_THEMES_COLUMNS,
     "/Response/BrandingThemes/BrandingTheme", nullptr},
    {"Contacts", "Contacts", columns_in(CONTACTS_COLUMNS), FLG_PAGE | FLG_INSERT | FLG_UPDATE, CONTACTS_COLUMNS,
     "/Response/Contacts/Contact", nullptr},
    {"ContactAddresses", "Contacts", columns_in(CONTACT_ADDRESSES_COLUMNS), FLG_LVL1 | FLG_PAGE, CONTACT_ADDRESSES_COLUMNS,
     "/Response/Contacts/Contact", "Addresses/Address"},
    {"ContactAddressesAll", "Contacts", columns_in(CONTACT_ADDRESSES_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, CONTACT_ADDRESSES_ALL_COLUMNS,
     "/Response/Contacts/Contact", "Addresses/Address"},
    {"ContactPhones", "Contacts", columns_in(CONTACT_PHONES_COLUMNS), FLG_LVL1 | FLG_PAGE, CONTACT_PHONES_COLUMNS,
     "/Response/Contacts/Contact", "Phones/Phone"},
    {"ContactPhonesAll", "Contacts", columns_in(CONTACT_PHONES_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, CONTACT_PHONES_ALL_COLUMNS,
     "/Response/Contacts/Contact", "Phones/Phone"},
    {"ContactPersons", "Contacts", columns_in(CONTACT_PERSONS_COLUMNS), FLG_LVL1 | FLG_PAGE, CONTACT_PERSONS_COLUMNS,
     "/Response/Contacts/Contact", "ContactPersons/ContactPerson"},
    {"ContactPersonsAll", "Contacts", columns_in(CONTACT_PERSONS_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, CONTACT_PERSONS_ALL_COLUMNS,
     "/Response/Contacts/Contact", "ContactPersons/ContactPerson"},
    // a group's contacts come only with the group fetched by id
    {"ContactGroups", "ContactGroups", columns_in(CONTACT_GROUPS_COLUMNS), FLG_REFETCH | FLG_INSERT | FLG_UPDATE, CONTACT_GROUPS_COLUMNS,
     "/Response/ContactGroups/ContactGroup", nullptr},
    {"CreditNotes", "CreditNotes", columns_in(CREDIT_NOTES_COLUMNS), FLG_PAGE | FLG_INSERT | FLG_UPDATE, CREDIT_NOTES_COLUMNS,
     "/Response/CreditNotes/CreditNote", nullptr},
    // child list only filled on paged list requests
    {"CreditNoteLineItems", "CreditNotes", columns_in(CREDIT_NOTE_LINE_ITEMS_COLUMNS), FLG_LVL1 | FLG_PAGE, CREDIT_NOTE_LINE_ITEMS_COLUMNS,
     "/Response/CreditNotes/CreditNote", "LineItems/LineItem"},
    // child list only filled on paged list requests
    {"CreditNoteLineItemsAll", "CreditNotes", columns_in(CREDIT_NOTE_LINE_ITEMS_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, CREDIT_NOTE_LINE_ITEMS_ALL_COLUMNS,
     "/Response/CreditNotes/CreditNote", "LineItems/LineItem"},
    // child list only filled on paged list requests
    {"CreditNoteAllocations", "CreditNotes", columns_in(CREDIT_NOTE_ALLOCATIONS_COLUMNS), FLG_LVL1 | FLG_PAGE, CREDIT_NOTE_ALLOCATIONS_COLUMNS,
     "/Response/CreditNotes/CreditNote", "Allocations/Allocation"},
    // child list only filled on paged list requests
    {"CreditNoteAllocationsAll", "CreditNotes", columns_in(CREDIT_NOTE_ALLOCATIONS_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, CREDIT_NOTE_ALLOCATIONS_ALL_COLUMNS,
     "/Response/CreditNotes/CreditNote", "Allocations/Allocation"},
    {"Currencies", "Currencies", columns_in(CURRENCIES_COLUMNS), FLG_INSERT, CURRENCIES_COLUMNS,
     "/Response/Currencies/Currency", nullptr},
    {"Employees", "Employees", columns_in(EMPLOYEES_COLUMNS), FLG_INSERT, EMPLOYEES_COLUMNS,
     "/Response/Employees/Employee", nullptr},
    {"ExpenseClaims", "ExpenseClaims", columns_in(EXPENSE_CLAIMS_COLUMNS), FLG_INSERT, EXPENSE_CLAIMS_COLUMNS,
     "/Response/ExpenseClaims/ExpenseClaim", nullptr},
    {"ExpenseClaimsReceipts", "ExpenseClaims", columns_in(EXPENSE_CLAIMS_RECEIPTS_COLUMNS), FLG_LVL1, EXPENSE_CLAIMS_RECEIPTS_COLUMNS,
     "/Response/ExpenseClaims/ExpenseClaim", "Receipts/Receipt"},
    {"ExpenseClaimsReceiptsAll", "ExpenseClaims", columns_in(EXPENSE_CLAIMS_RECEIPTS_ALL_COLUMNS), FLG_LVL1, EXPENSE_CLAIMS_RECEIPTS_ALL_COLUMNS,
     "/Response/ExpenseClaims/ExpenseClaim", "Receipts/Receipt"},
    {"ExpenseClaimsPayments", "ExpenseClaims", columns_in(EXPENSE_CLAIMS_PAYMENTS_COLUMNS), FLG_LVL1, EXPENSE_CLAIMS_PAYMENTS_COLUMNS,
     "/Response/ExpenseClaims/ExpenseClaim", "Payments/Payment"},
    {"ExpenseClaimsPaymentsAll", "ExpenseClaims", columns_in(EXPENSE_CLAIMS_PAYMENTS_ALL_COLUMNS), FLG_LVL1, EXPENSE_CLAIMS_PAYMENTS_ALL_COLUMNS,
     "/Response/ExpenseClaims/ExpenseClaim", "Payments/Payment"},
    {"Invoices", "Invoices", columns_in(INVOICES_COLUMNS), FLG_PAGE | FLG_INSERT | FLG_UPDATE, INVOICES_COLUMNS,
     "/Response/Invoices/Invoice", nullptr},
    {"InvoiceLineItems", "Invoices", columns_in(INVOICE_LINE_ITEMS_COLUMNS), FLG_LVL1 | FLG_PAGE, INVOICE_LINE_ITEMS_COLUMNS,
     "/Response/Invoices/Invoice", "LineItems/LineItem"},
    {"InvoiceLineItemsAll", "Invoices", columns_in(INVOICE_LINE_ITEMS_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, INVOICE_LINE_ITEMS_ALL_COLUMNS,
     "/Response/Invoices/Invoice", "LineItems/LineItem"},
    {"InvoicePayments", "Invoices", columns_in(INVOICE_PAYMENTS_COLUMNS), FLG_LVL1 | FLG_PAGE, INVOICE_PAYMENTS_COLUMNS,
     "/Response/Invoices/Invoice", "Payments/Payment"},
    {"InvoicePaymentsAll", "Invoices", columns_in(INVOICE_PAYMENTS_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, INVOICE_PAYMENTS_ALL_COLUMNS,
     "/Response/Invoices/Invoice", "Payments/Payment"},
    {"InvoiceCreditNotes", "Invoices", columns_in(INVOICE_CREDIT_NOTES_COLUMNS), FLG_LVL1 | FLG_PAGE, INVOICE_CREDIT_NOTES_COLUMNS,
     "/Response/Invoices/Invoice", "CreditNotes/CreditNote"},
    {"InvoiceCreditNotesAll", "Invoices", columns_in(INVOICE_CREDIT_NOTES_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, INVOICE_CREDIT_NOTES_ALL_COLUMNS,
     "/Response/Invoices/Invoice", "CreditNotes/CreditNote"},
    {"InvoicePrepayments", "Invoices", columns_in(INVOICE_PREPAYMENTS_COLUMNS), FLG_LVL1 | FLG_PAGE, INVOICE_PREPAYMENTS_COLUMNS,
     "/Response/Invoices/Invoice", "Prepayments/Prepayment"},
    {"InvoicePrepaymentsAll", "Invoices", columns_in(INVOICE_PREPAYMENTS_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, INVOICE_PREPAYMENTS_ALL_COLUMNS,
     "/Response/Invoices/Invoice", "Prepayments/Prepayment"},
    {"InvoiceOverpayments", "Invoices", columns_in(INVOICE_OVERPAYMENTS_COLUMNS), FLG_LVL1 | FLG_PAGE, INVOICE_OVERPAYMENTS_COLUMNS,
     "/Response/Invoices/Invoice", "Overpayments/Overpayment"},
    {"InvoiceOverpaymentsAll", "Invoices", columns_in(INVOICE_OVERPAYMENTS_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, INVOICE_OVERPAYMENTS_ALL_COLUMNS,
     "/Response/Invoices/Invoice", "Overpayments/Overpayment"},
    {"Items", "Items", columns_in(ITEMS_COLUMNS), FLG_INSERT | FLG_UPDATE | FLG_DELETE, ITEMS_COLUMNS,
     "/Response/Items/Item", nullptr},
    {"Journals", "Journals", columns_in(JOURNALS_COLUMNS), FLG_POFFSET, JOURNALS_COLUMNS,
     "/Response/Journals/Journal", nullptr},
    {"JournalLines", "Journals", columns_in(JOURNAL_LINES_COLUMNS), FLG_LVL1 | FLG_POFFSET, JOURNAL_LINES_COLUMNS,
     "/Response/Journals/Journal", "JournalLines/JournalLine"},
    {"JournalLinesAll", "Journals", columns_in(JOURNAL_LINES_ALL_COLUMNS), FLG_LVL1 | FLG_POFFSET, JOURNAL_LINES_ALL_COLUMNS,
     "/Response/Journals/Journal", "JournalLines/JournalLine"},
    {"LinkedTransactions", "LinkedTransactions", columns_in(LINKED_TRANSACTIONS_COLUMNS), FLG_PAGE | FLG_INSERT | FLG_UPDATE | FLG_DELETE, LINKED_TRANSACTIONS_COLUMNS,
     "/Response/LinkedTransactions/LinkedTransaction", nullptr},
    {"ManualJournals", "ManualJournals", columns_in(MANUAL_JOURNALS_COLUMNS), FLG_PAGE | FLG_INSERT | FLG_UPDATE, MANUAL_JOURNALS_COLUMNS,
     "/Response/ManualJournals/ManualJournal", nullptr},
    {"ManualJournalLines", "ManualJournals", columns_in(MANUAL_JOURNAL_LINES_COLUMNS), FLG_LVL1 | FLG_PAGE, MANUAL_JOURNAL_LINES_COLUMNS,
     "/Response/ManualJournals/ManualJournal", "JournalLines/JournalLine"},
    {"ManualJournalLinesAll", "ManualJournals", columns_in(MANUAL_JOURNAL_LINES_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, MANUAL_JOURNAL_LINES_ALL_COLUMNS,
     "/Response/ManualJournals/ManualJournal", "JournalLines/JournalLine"},
    {"Organisation", "Organisation", columns_in(ORGANISATION_COLUMNS), 0, ORGANISATION_COLUMNS,
     "/Response/Organisations/Organisation", nullptr},
    {"OrganisationAddresses", "Organisation", columns_in(ORGANISATION_ADDRESSES_COLUMNS), FLG_LVL1, ORGANISATION_ADDRESSES_COLUMNS,
     "/Response/Organisations/Organisation", "Addresses/Address"},
    {"OrganisationPhones", "Organisation", columns_in(ORGANISATION_PHONES_COLUMNS), FLG_LVL1, ORGANISATION_PHONES_COLUMNS,
     "/Response/Organisations/Organisation", "Phones/Phone"},
    {"OrganisationExternalLinks", "Organisation", columns_in(ORGANISATION_EXTERNAL_LINKS_COLUMNS), FLG_LVL1, ORGANISATION_EXTERNAL_LINKS_COLUMNS,
     "/Response/Organisations/Organisation", "ExternalLinks/ExternalLink"},
    {"Overpayments", "Overpayments", columns_in(OVERPAYMENTS_COLUMNS), FLG_PAGE, OVERPAYMENTS_COLUMNS,
     "/Response/Overpayments/Overpayment", nullptr},
    {"OverpaymentLineItems", "Overpayments", columns_in(OVERPAYMENT_LINE_ITEMS_COLUMNS), FLG_LVL1 | FLG_PAGE, OVERPAYMENT_LINE_ITEMS_COLUMNS,
     "/Response/Overpayments/Overpayment", "LineItems/LineItem"},
    {"OverpaymentLineItemsAll", "Overpayments", columns_in(OVERPAYMENT_LINE_ITEMS_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, OVERPAYMENT_LINE_ITEMS_ALL_COLUMNS,
     "/Response/Overpayments/Overpayment", "LineItems/LineItem"},
    {"OverpaymentAllocations", "Overpayments", columns_in(OVERPAYMENT_ALLOCATIONS_COLUMNS), FLG_LVL1 | FLG_PAGE, OVERPAYMENT_ALLOCATIONS_COLUMNS,
     "/Response/Overpayments/Overpayment", "Allocations/Allocation"},
    {"OverpaymentAllocationsAll", "Overpayments", columns_in(OVERPAYMENT_ALLOCATIONS_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, OVERPAYMENT_ALLOCATIONS_ALL_COLUMNS,
     "/Response/Overpayments/Overpayment", "Allocations/Allocation"},
    {"OverpaymentPayments", "Overpayments", columns_in(OVERPAYMENT_PAYMENTS_COLUMNS), FLG_LVL1 | FLG_PAGE, OVERPAYMENT_PAYMENTS_COLUMNS,
     "/Response/Overpayments/Overpayment", "Payments/Payment"},
    {"OverpaymentPaymentsAll", "Overpayments", columns_in(OVERPAYMENT_PAYMENTS_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, OVERPAYMENT_PAYMENTS_ALL_COLUMNS,
     "/Response/Overpayments/Overpayment", "Payments/Payment"},
    {"Payments", "Payments", columns_in(PAYMENTS_COLUMNS), FLG_INSERT | FLG_UPDATE, PAYMENTS_COLUMNS,
     "/Response/Payments/Payment", nullptr},
    {"Prepayments", "Prepayments", columns_in(PREPAYMENTS_COLUMNS), FLG_PAGE, PREPAYMENTS_COLUMNS,
     "/Response/Prepayments/Prepayment", nullptr},
    {"PrepaymentLineItems", "Prepayments", columns_in(PREPAYMENT_LINE_ITEMS_COLUMNS), FLG_LVL1 | FLG_PAGE, PREPAYMENT_LINE_ITEMS_COLUMNS,
     "/Response/Prepayments/Prepayment", "LineItems/LineItem"},
    {"PrepaymentLineItemsAll", "Prepayments", columns_in(PREPAYMENT_LINE_ITEMS_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, PREPAYMENT_LINE_ITEMS_ALL_COLUMNS,
     "/Response/Prepayments/Prepayment", "LineItems/LineItem"},
    {"PrepaymentAllocations", "Prepayments", columns_in(PREPAYMENT_ALLOCATIONS_COLUMNS), FLG_LVL1 | FLG_PAGE, PREPAYMENT_ALLOCATIONS_COLUMNS,
     "/Response/Prepayments/Prepayment", "Allocations/Allocation"},
    {"PrepaymentAllocationsAll", "Prepayments", columns_in(PREPAYMENT_ALLOCATIONS_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, PREPAYMENT_ALLOCATIONS_ALL_COLUMNS,
     "/Response/Prepayments/Prepayment", "Allocations/Allocation"},
    {"PurchaseOrders", "PurchaseOrders", columns_in(PURCHASE_ORDERS_COLUMNS), FLG_PAGE | FLG_INSERT | FLG_UPDATE, PURCHASE_ORDERS_COLUMNS,
     "/Response/PurchaseOrders/PurchaseOrder", nullptr},
    {"PurchaseOrderLineItems", "PurchaseOrders", columns_in(PURCHASE_ORDER_LINE_ITEMS_COLUMNS), FLG_LVL1 | FLG_PAGE, PURCHASE_ORDER_LINE_ITEMS_COLUMNS,
     "/Response/PurchaseOrders/PurchaseOrder", "LineItems/LineItem"},
    {"PurchaseOrderLineItemsAll", "PurchaseOrders", columns_in(PURCHASE_ORDER_LINE_ITEMS_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, PURCHASE_ORDER_LINE_ITEMS_ALL_COLUMNS,
     "/Response/PurchaseOrders/PurchaseOrder", "LineItems/LineItem"},
    {"Quotes", "Quotes", columns_in(QUOTES_COLUMNS), FLG_PAGE | FLG_INSERT | FLG_UPDATE, QUOTES_COLUMNS,
     "/Response/Quotes/Quote", nullptr},
    // child list only filled on paged list requests
    {"QuoteLineItems", "Quotes", columns_in(QUOTE_LINE_ITEMS_COLUMNS), FLG_LVL1 | FLG_PAGE, QUOTE_LINE_ITEMS_COLUMNS,
     "/Response/Quotes/Quote", "LineItems/LineItem"},
    // child list only filled on paged list requests
    {"QuoteLineItemsAll", "Quotes", columns_in(QUOTE_LINE_ITEMS_ALL_COLUMNS), FLG_LVL1 | FLG_PAGE, QUOTE_LINE_ITEMS_ALL_COLUMNS,
     "/Response/Quotes/Quote", "LineItems/LineItem"},
    {"Receipts", "Receipts", columns_in(RECEIPTS_COLUMNS), FLG_REFETCH | FLG_INSERT | FLG_UPDATE, RECEIPTS_COLUMNS,
     "/Response/Receipts/Receipt", nullptr},
    {"ReceiptLineItems", "Receipts", columns_in(RECEIPT_LINE_ITEMS_COLUMNS), FLG_LVL1 | FLG_REFETCH, RECEIPT_LINE_ITEMS_COLUMNS,
     "/Response/Receipts/Receipt", "LineItems/LineItem"},
    {"ReceiptLineItemsAll", "Receipts", columns_in(RECEIPT_LINE_ITEMS_ALL_COLUMNS), FLG_LVL1 | FLG_REFETCH, RECEIPT_LINE_ITEMS_ALL_COLUMNS,
     "/Response/Receipts/Receipt", "LineItems/LineItem"},
    {"RepeatingInvoices", "RepeatingInvoices", columns_in(REPEATING_INVOICES_COLUMNS), FLG_INSERT | FLG_UPDATE, REPEATING_INVOICES_COLUMNS,
     "/Response/RepeatingInvoices/RepeatingInvoice", nullptr},
    {"RepeatingInvoiceLineItems", "RepeatingInvoices", columns_in(REPEATING_INVOICE_LINE_ITEMS_COLUMNS), FLG_LVL1, REPEATING_INVOICE_LINE_ITEMS_COLUMNS,
     "/Response/RepeatingInvoices/RepeatingInvoice", "LineItems/LineItem"},
    {"RepeatingInvoiceLineItemsAll", "RepeatingInvoices", columns_in(REPEATING_INVOICE_LINE_ITEMS_ALL_COLUMNS), FLG_LVL1, REPEATING_INVOICE_LINE_ITEMS_ALL_COLUMNS,
     "/Response/RepeatingInvoices/RepeatingInvoice", "LineItems/LineItem"},
    {"TaxRates", "TaxRates", columns_in(TAX_RATES_COLUMNS), FLG_INSERT | FLG_UPDATE, TAX_RATES_COLUMNS,
     "/Response/TaxRates/TaxRate", nullptr},
    {"TaxRateTaxComponents", "TaxRates", columns_in(TAX_RATE_TAX_COMPONENTS_COLUMNS), FLG_LVL1, TAX_RATE_TAX_COMPONENTS_COLUMNS,
     "/Response/TaxRates/TaxRate", "TaxComponents/TaxComponent"},
    {"TaxRateTaxComponentsAll", "TaxRates", columns_in(TAX_RATE_TAX_COMPONENTS_ALL_COLUMNS), FLG_LVL1, TAX_RATE_TAX_COMPONENTS_ALL_COLUMNS,
     "/Response/TaxRates/TaxRate", "TaxComponents/TaxComponent"},
    {"TrackingCategories", "TrackingCategories", columns_in(TRACKING_CATEGORIES_COLUMNS), FLG_INSERT | FLG_UPDATE | FLG_DELETE, TRACKING_CATEGORIES_COLUMNS,
     "/Response/TrackingCategories/TrackingCategory", nullptr},
    {"TrackingCategoryOptions", "TrackingCategories", columns_in(TRACKING_CATEGORY_OPTIONS_COLUMNS), FLG_LVL1, TRACKING_CATEGORY_OPTIONS_COLUMNS,
     "/Response/TrackingCategories/TrackingCategory", "Options/Option"},
    {"TrackingCategoryOptionsAll", "TrackingCategories", columns_in(TRACKING_CATEGORY_OPTIONS_ALL_COLUMNS), FLG_LVL1, TRACKING_CATEGORY_OPTIONS_ALL_COLUMNS,
     "/Response/TrackingCategories/TrackingCategory", "Options/Option"},
    {"Users", "Users", columns_in(USERS_COLUMNS), 0, USERS_COLUMNS,
     "/Response/Users/User", nullptr},
    {"History", "History", columns_in(HISTORY_COLUMNS), 0, HISTORY_COLUMNS,
     "/Response/HistoryRecords/HistoryRecord", nullptr},
    {"TrialBalance", "Reports/TrialBalance", columns_in(TRIAL_BALANCE_COLUMNS), FLG_REPORT, TRIAL_BALANCE_COLUMNS,
     "/Response/Reports/Report", nullptr},
    {"ProfitAndLoss", "Reports/ProfitAndLoss", columns_in(PROFIT_AND_LOSS_COLUMNS), FLG_REPORT, PROFIT_AND_LOSS_COLUMNS,
     "/Response/Reports/Report", nullptr},
    {"ExecutiveSummary", "Reports/ExecutiveSummary", columns_in(EXECUTIVE_SUMMARY_COLUMNS), FLG_REPORT, EXECUTIVE_SUMMARY_COLUMNS,
     "/Response/Reports/Report", nullptr},
    {"BudgetSummary", "Reports/BudgetSummary", columns_in(BUDGET_SUMMARY_COLUMNS), FLG_REPORT, BUDGET_SUMMARY_COLUMNS,
     "/Response/Reports/Report", nullptr},
    {"BankSummary", "Reports/BankSummary", columns_in(BANK_SUMMARY_COLUMNS), FLG_REPORT | FLG_NOHEADER, BANK_SUMMARY_COLUMNS,
     "/Response/Reports/Report", nullptr},
    {"BalanceSheet", "Reports/BalanceSheet", columns_in(BALANCE_SHEET_COLUMNS), FLG_REPORT, BALANCE_SHEET_COLUMNS,
     "/Response/Reports/Report", nullptr},
    {"AgedPayablesByContact", "Reports/AgedPayablesByContact", columns_in(AGED_PAYABLES_BY_CONTACT_COLUMNS), FLG_REPORT, AGED_PAYABLES_BY_CONTACT_COLUMNS,
     "/Response/Reports/Report", nullptr},
    {"AgedReceivablesByContact", "Reports/AgedReceivablesByContact", columns_in(AGED_RECEIVABLES_BY_CONTACT_COLUMNS), FLG_REPORT, AGED_RECEIVABLES_BY_CONTACT_COLUMNS,
     "/Response/Reports/Report", nullptr},
    {"BankStatement", "Reports/BankStatement", columns_in(BANK_STATEMENT_COLUMNS), FLG_REPORT | FLG_NOHEADER, BANK_STATEMENT_COLUMNS,
     "/Response/Reports/Report", nullptr},
    {"LastId", "Reports/LastId", columns_in(LAST_ID_COLUMNS), FLG_REPORT | FLG_NOHEADER, LAST_ID_COLUMNS,
     "/Response/Reports/Report", nullptr},
    {"API", "Reports/Api", columns_in(API_COLUMNS), FLG_REPORT | FLG_NOHEADER | FLG_INSERT, API_COLUMNS,
     "/Response/Reports/Report", nullptr},
    {},
};
// clang-format on

static_assert(sizeof(table_names) / sizeof(table_names[0]) == XERO_TABLE_COUNT + 1);
