// The 93 table descriptions of the Xero backend, composed from shared column
// groups.
//
// Each table lists its columns in SQL order. A column row reads: SQL name,
// type, length (VARCHAR characters or NUMERIC scale), flags ({} for none), XML
// path relative to the record (or to the child element for FLG_LVL1 columns;
// the query parameter name for FLG_PARAM columns), report heading.
//
// Conventions kept throughout: a collection table starts with its record id
// (VARCHAR(36), FLG_FILTER | FLG_INDEX); ModifiedAfter is a pseudo-column that
// never appears in replies; each repeated child list has a FLG_COUNT column
// counting the child elements and, in the collection table, a FLG_XML column
// carrying the whole list. Child tables start with the parent id, then the
// child's own id or position; the "All" variants repeat the parent's scalar
// columns before the child's.
//
// Rows that several tables share are written once, as a group (a plain array
// of rows, or a join of groups), and each table's column list splices the
// groups it is made of: columns(A, B, rows({...})) lays the rows of A, then of
// B, then the literal rows, end to end and adds the ending entry. All of it is
// evaluated at compile time into static storage; nothing runs at start-up.
//
// Paths, types and lengths follow what the accounting API sends today: ids are
// 36-character GUIDs, amounts are decimals, and the child lists that Xero
// fills only on paged list requests belong to paged tables. A row that
// departs from the schema as first published says why in a comment; the
// schema test lists every such departure.
#include <sqlext.h>

#include <cstddef>
#include <type_traits>

#include "xero/catalogue.h"

namespace {

// Short names for the ODBC type codes, so that a column row fits on one line. The field after the
// type depends on it: characters for VARCHAR, decimals for NUMERIC, and 0 for the other types.
// {"Quantity", NUMERIC, 4, ...} is a number with four decimals, {"PostalCode", VARCHAR, 50, ...} a
// text of up to 50 characters.
constexpr int VARCHAR = SQL_VARCHAR;
constexpr int LONGVARCHAR = SQL_LONGVARCHAR;
constexpr int NUMERIC = SQL_NUMERIC;
constexpr int INTEGER = SQL_INTEGER;
constexpr int DOUBLE = SQL_DOUBLE;
// Dates and timestamps use the ODBC 3 codes, SQL_TYPE_DATE and SQL_TYPE_TIMESTAMP, which differ in
// value from the ODBC 2 codes SQL_DATE and SQL_TIMESTAMP. Code that compares a column's type must
// compare with the same pair.
constexpr int DATE = SQL_TYPE_DATE;
constexpr int TIMESTAMP = SQL_TYPE_TIMESTAMP;
// The type of the yes/no columns, such as IsReconciled and HasAttachments.
constexpr int TINYINT = SQL_TINYINT;
constexpr int LONGVARBINARY = SQL_LONGVARBINARY;

// N records in static storage, built at compile time.
template <class T, size_t N>
struct Rows {
    // Public, with no constructor declared, so that Rows stays an aggregate: children() fills it
    // with nested braces and table() takes the address of its first record. N is part of the type,
    // which is how the length of a list reaches table() without being written by hand.
    T items[N];
    // begin() and end() let the range-for in join() walk a Rows exactly as it walks a plain array,
    // so a join can itself be a part of a later join.
    constexpr const T* begin() const { return items; }
    constexpr const T* end() const { return items + N; }
};

// How many records a part of a join contributes: one record, a plain array
// or a join.
template <class T, class Part>
struct PartSize;
// A single record counts as one. The ending entry that columns() appends and the table(...)
// entries of TABLES take this case. The primary template is declared without a definition, so a
// part that is neither a record, an array of records nor a Rows of them stops the build here
// instead of being miscounted.
template <class T>
struct PartSize<T, T> {
    static constexpr size_t value = 1;
};
// A plain array of records, such as TOTALS, which counts as 3. join() takes its parts by const
// reference, so Part is deduced as T[N] without the const and matches this form although the
// arrays are constexpr.
template <class T, size_t N>
struct PartSize<T, T[N]> {
    static constexpr size_t value = N;
};
// An earlier join, or literal rows from rows(). LINE_ITEM_DETAILS is one: 8 amounts, 1 discount
// rate and 4 tracking columns make it count as 13.
template <class T, size_t N>
struct PartSize<T, Rows<T, N>> {
    static constexpr size_t value = N;
};

// The parts' records end to end.
template <class T, class... Parts>
constexpr Rows<T, (PartSize<T, Parts>::value + ...)> join(const Parts&... parts) {
    // The size is the sum over the parts, fixed by their types. columns(ORGANISATION_ID_IGNORED,
    // ADDRESS_DETAILS) gives 1 + 10 + 1 = 12 records, the last being the ending entry. The braces
    // give each record a value before the copy starts, so T has to be default-constructible as
    // well as assignable.
    Rows<T, (PartSize<T, Parts>::value + ...)> out{};
    // Next free position in out, shared by the calls of append through the reference capture. It
    // ends equal to the array size because append tells the same three kinds of part apart as
    // PartSize does; a new kind of part has to be added to both.
    size_t n = 0;
    // Copies one part to the end of out. The fold below calls it once per part, and the comma
    // operator fixes the order from left to right, so the order of the arguments is the order of
    // the records. For columns that is the SQL column order, and for TABLES the listing order.
    auto append = [&](const auto& part) {
        // The choice has to be made at compile time: a single record has no begin() and end(), so
        // the loop of the other branch would not compile for it. The parameter is a const
        // reference, hence remove_cvref before its type is compared with T.
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(part)>, T>) {
            out.items[n++] = part;
        } else {
            // Serves plain arrays and Rows alike, copying records in their own order.
            for (const T& record : part) out.items[n++] = record;
        }
    };
    (append(parts), ...);
    // Returned by value. The groups and lists below store the result in constexpr variables, so
    // the copying is done while compiling and an index past the end of out would be a compile
    // error.
    return out;
}

// Literal column rows, to splice between groups.
template <size_t N>
constexpr Rows<column_info, N> rows(const column_info (&list)[N]) {
    // A braced list has no type of its own, so join() could not deduce a part from it. Here the
    // element type is spelled out and only N is deduced, which turns the literal rows into a Rows
    // that join() accepts. A single row still needs both pairs of brackets: rows({ {...}, }).
    return join<column_info>(list);
}

// A table's column list: the groups' rows end to end, then the ending entry.
template <class... Groups>
constexpr auto columns(const Groups&... groups) {
    // The value-initialised record at the end marks where the list stops, and table() leaves it
    // out of the column count. Groups must therefore be built with join(), not columns(): a group
    // with its own ending entry would put an empty record in the middle of a table's list.
    return join<column_info>(groups..., column_info{});
}

// The API collection a table reads: its path below the API base URL and the
// absolute path of one record in a reply.
struct Collection {
    // Path below the API base URL, for instance BankTransactions or Reports/TrialBalance. It need
    // not match the element names of the reply: Organisation is requested in the singular and
    // answered inside Organisations.
    const char* xml;
    // Selects the records themselves, not the children of a child table. BankTransactionLineItems
    // keeps /Response/BankTransactions/BankTransaction here and gives LineItems/LineItem
    // separately as its level 1 path, so columns of the parent and of the child can be read for
    // the same row.
    const char* row_xpath;
};

// One table over a column list made by columns().
template <size_t N>
constexpr table_info table(const char* name, Collection collection, TableFlags flags,
                           const Rows<column_info, N>& list, const char* level_1_xpath = nullptr) {
    // Designated initialisers must follow the order in which table_info declares its members.
    // column_count is N - 1 because N includes the ending entry: BANK_TRANSFERS_COLUMNS has 15
    // records and the table reports 14 columns. column_info points into the list that was passed
    // in, so that list needs static storage, as the constexpr lists at namespace scope have; a
    // temporary made inside the call could not be used in TABLES.
    return {.table_name = name,
            .xml = collection.xml,
            .column_count = static_cast<int>(N - 1),
            .flags = flags,
            .column_info = list.items,
            .row_xpath = collection.row_xpath,
            .level_1_xpath = level_1_xpath};
}

// A child list's two tables: the child's own columns, and the "All" variant
// with the record's columns in front. Both are child tables (FLG_LVL1) with
// the other flags given.
template <size_t N, size_t M>
constexpr Rows<table_info, 2> children(const char* name, const char* all_name,
                                       Collection collection, TableFlags flags,
                                       const char* level_1_xpath, const Rows<column_info, N>& list,
                                       const Rows<column_info, M>& all_list) {
    // The outer braces build the Rows, the inner ones its array. The pair stays together in the
    // listing, plain table first. FLG_LVL1 is added here, so callers pass only the remaining
    // flags, {} for none. Both tables share the collection and the child path and differ in name
    // and column list alone.
    return {{table(name, collection, TableFlag::FLG_LVL1 | flags, list, level_1_xpath),
             table(all_name, collection, TableFlag::FLG_LVL1 | flags, all_list, level_1_xpath)}};
}

// Column groups and column lists. One row per column, kept on one line each
// so the groups read as tables.
namespace column_lists {

using enum ColumnFlag;

// clang-format off

// The ModifiedAfter pseudo-column: never in a reply; a condition on it becomes
// If-Modified-Since.
constexpr column_info MODIFIED_AFTER[] = {
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
};

// A document's contact, as Invoices, CreditNotes, Quotes, Overpayments and
// Prepayments carry it.
constexpr column_info CONTACT_REF[] = {
    {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"ContactName", VARCHAR, 255, FLG_NESTED, "Contact/Name", nullptr},  // Xero allows 255 characters
};

// Amounts of the document as a whole, read from the record, so they carry no level flag. In the
// "All" tables they repeat on each child row of the same document; adding them up there counts a
// document with three line items three times.
constexpr column_info TOTALS[] = {
    {"SubTotal", NUMERIC, 2, {}, "SubTotal", nullptr},
    {"TotalTax", NUMERIC, 2, {}, "TotalTax", nullptr},
    {"Total", NUMERIC, 2, {}, "Total", nullptr},
};

// The line-item list of a document: its count, and the whole list as XML.
constexpr column_info LINE_ITEMS_COUNT[] = {
    {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},  // count the line items, not their container
};

// Reads the container element, where LINE_ITEMS_COUNT reads the items inside it. Used in the
// collection tables; the line-item tables return the same items as rows instead.
constexpr column_info LINE_ITEMS_XML[] = {
    {"LineItems", LONGVARCHAR, 0, FLG_XML, "LineItems", nullptr},
};

// A line item's key: its id, or its position where Xero gives it none.
constexpr column_info LINE_ITEM_ID[] = {
    {"LineItemID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "LineItemID", nullptr},
};

// Used for quotes and receipts. FLG_OFFSET marks the value as a position, in contrast to
// LINE_ITEM_ID, which reads an element. A position identifies a line only together with the parent
// id and can change when lines are added or removed.
constexpr column_info LINE_ITEM_INDEX[] = {
    {"LineItemIndex", INTEGER, 0, FLG_LVL1 | FLG_INDEX | FLG_OFFSET, "LineItemIndex", nullptr},
};

// The columns of one line item, read from the child element.
constexpr column_info LINE_ITEM_AMOUNTS[] = {
    {"Description", VARCHAR, 4000, FLG_LVL1, "Description", nullptr},  // line descriptions run to 4000 characters
    {"Quantity", NUMERIC, 4, FLG_LVL1, "Quantity", nullptr},  // quantities have four decimals
    {"UnitAmount", NUMERIC, 2, FLG_LVL1, "UnitAmount", nullptr},
    {"ItemCode", VARCHAR, 32, FLG_LVL1, "ItemCode", nullptr},
    {"AccountCode", VARCHAR, 32, FLG_LVL1, "AccountCode", nullptr},
    {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
    {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
};

// The first two tracking categories of a line (line items and manual journal
// lines).
constexpr column_info LINE_TRACKING[] = {
    {"TrackingCategory1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"TrackingOption1", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[1]/Option", nullptr},
    {"TrackingCategory2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Name", nullptr},
    {"TrackingOption2", VARCHAR, 36, FLG_LVL1, "Tracking/TrackingCategory[2]/Option", nullptr},
};

// The full line item of 13 columns, for documents whose lines have a discount rate. Overpayment
// lines leave the rate out and join LINE_ITEM_AMOUNTS and LINE_TRACKING directly, giving 12
// columns. That is why the two halves exist as groups of their own; a column added to this join
// does not reach the overpayment tables.
constexpr auto LINE_ITEM_DETAILS = join<column_info>(
    LINE_ITEM_AMOUNTS,
    rows({
        {"DiscountRate", NUMERIC, 2, FLG_LVL1, "DiscountRate", nullptr},
    }),
    LINE_TRACKING);

// An allocation of a credit (credit note, overpayment, prepayment) to an
// invoice.
constexpr column_info ALLOCATION_INVOICE_ID[] = {
    {"InvoiceID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "Invoice/InvoiceID", nullptr},  // a child's id, not the record's: never sent as the record id
};

// Kept apart from the invoice id and the date so that lists can put ModifiedAfter between the id
// and the amount, and can choose between the two names of the date column.
constexpr column_info ALLOCATION_AMOUNT[] = {
    {"InvoiceNumber", VARCHAR, 255, FLG_LVL1, "Invoice/InvoiceNumber", nullptr},  // Xero allows 255 characters
    {"AppliedAmount", NUMERIC, 2, FLG_LVL1, "Amount", nullptr},  // an allocation's amount is Amount
};

// For the plain allocation tables, where the parent contributes just its id and the name Date is
// free.
constexpr column_info ALLOCATION_DATE[] = {
    {"Date", DATE, 0, FLG_LVL1, "Date", nullptr},
};

// The same element under another SQL name, for the "All" variants: the parent columns in front
// already include a Date, the document's own. The suffix L1 marks a child column whose plain name
// the parent has taken. Both rows read a path called Date, one relative to the child element and
// one relative to the record.
constexpr column_info ALLOCATION_DATE_L1[] = {
    {"DateL1", DATE, 0, FLG_LVL1, "Date", nullptr},
};

// The whole allocation list as XML, for the CreditNotes, Overpayments and Prepayments tables. The
// matching AllocationsCount sits in the details group of each document, so it also appears in the
// "All" tables, which leave this column out.
constexpr column_info ALLOCATIONS_XML[] = {
    {"Allocations", LONGVARCHAR, 0, FLG_XML, "Allocations", nullptr},
};

// A payment of a document, by its id.
constexpr column_info PAYMENT_ID[] = {
    {"PaymentID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "PaymentID", nullptr},
};

// The whole payment list as XML, shared by ExpenseClaims, Invoices and Overpayments, the tables
// that also have a PaymentsCount column.
constexpr column_info PAYMENTS_XML[] = {
    {"Payments", LONGVARCHAR, 0, FLG_XML, "Payments", nullptr},
};

// One address of a contact or of the organisation.
constexpr column_info ADDRESS_DETAILS[] = {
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
};

// One phone of a contact or of the organisation (after its type).
constexpr column_info PHONE_NUMBER[] = {
    {"PhoneNumber", VARCHAR, 50, FLG_LVL1, "PhoneNumber", nullptr},
    {"PhoneAreaCode", VARCHAR, 10, FLG_LVL1, "PhoneAreaCode", nullptr},
    {"PhoneCountryCode", VARCHAR, 20, FLG_LVL1, "PhoneCountryCode", nullptr},
};

// 18 columns plus the ending entry. There is no ModifiedAfter row, so a query on Accounts has no
// column that turns into If-Modified-Since; UpdatedDateUTC is the element of the record itself.
// Status is the one row in the catalogue that carries FLG_NI_UPDATE.
constexpr auto ACCOUNTS_COLUMNS = columns(
    rows({
        {"AccountID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "AccountID", nullptr},
        {"Code", VARCHAR, 32, {}, "Code", nullptr},
        {"Name", VARCHAR, 255, {}, "Name", nullptr},
        {"Type", VARCHAR, 32, {}, "Type", nullptr},
        {"BankAccountNumber", VARCHAR, 50, {}, "BankAccountNumber", nullptr},
        {"Status", VARCHAR, 16, FLG_NI_UPDATE, "Status", nullptr},
        {"Description", LONGVARCHAR, 0, {}, "Description", nullptr},
        {"BankAccountType", VARCHAR, 12, {}, "BankAccountType", nullptr},
        {"CurrencyCode", VARCHAR, 12, {}, "CurrencyCode", nullptr},
        {"TaxType", VARCHAR, 16, {}, "TaxType", nullptr},
        {"EnablePaymentsToAccount", TINYINT, 0, {}, "EnablePaymentsToAccount", nullptr},
        {"ShowInExpenseClaims", TINYINT, 0, {}, "ShowInExpenseClaims", nullptr},
        {"Class", VARCHAR, 16, {}, "Class", nullptr},
        {"SystemAccount", VARCHAR, 32, {}, "SystemAccount", nullptr},
        {"ReportingCode", VARCHAR, 32, {}, "ReportingCode", nullptr},
        {"ReportingCodeName", VARCHAR, 255, {}, "ReportingCodeName", nullptr},
        {"HasAttachments", TINYINT, 0, {}, "HasAttachments", nullptr},
        {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    }));

// The id is a group of its own because the line-item list puts the line's id straight after it,
// while the collection table and the "All" variant go on with the other bank transaction columns.
constexpr column_info BANK_TRANSACTION_ID[] = {
    {"BankTransactionID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "BankTransactionID", nullptr},
};

// Bank transaction columns that its line-item rows repeat; those leave out the
// contact status.
constexpr column_info BANK_TRANSACTION_PARTIES[] = {
    {"Type", VARCHAR, 32, {}, "Type", nullptr},
    {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    {"BankAccount_AccountID", VARCHAR, 36, FLG_NESTED, "BankAccount/AccountID", nullptr},
    {"BankAccount_Code", VARCHAR, 36, FLG_NESTED, "BankAccount/Code", nullptr},
    {"BankAccount_Name", VARCHAR, 256, FLG_NESTED, "BankAccount/Name", nullptr},
    {"Contact_ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
    {"Contact_Name", VARCHAR, 256, FLG_NESTED, "Contact/Name", nullptr},
};

// Split from the parties because the collection table inserts Contact_Status between the two
// groups. Merging them would move that column, and with it the position of the columns after it.
constexpr column_info BANK_TRANSACTION_STATUS[] = {
    {"Date", DATE, 0, {}, "Date", nullptr},
    {"Status", VARCHAR, 16, {}, "Status", nullptr},
    {"LineAmountTypes", VARCHAR, 12, {}, "LineAmountTypes", nullptr},
};

// Follows the totals in both lists that use it. FLG_TSTAMP marks UpdatedDateUTC as the record's
// own time of change.
constexpr column_info BANK_TRANSACTION_STATE[] = {
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"CurrencyCode", VARCHAR, 12, {}, "CurrencyCode", nullptr},
    {"IsReconciled", TINYINT, 0, {}, "IsReconciled", nullptr},
    {"HasAttachments", TINYINT, 0, {}, "HasAttachments", nullptr},
};

// 21 columns: 1 id, 7 parties, 1 contact status, 3 status, 1 count, 3 totals, 4 state and 1 XML
// list. The count is called LineItemCount in this table, whereas the "All" variant takes
// LINE_ITEMS_COUNT and calls it LineItemsCount. Both count LineItems/LineItem, but a query has to
// use the name of the table it reads.
constexpr auto BANK_TRANSACTIONS_COLUMNS = columns(
    BANK_TRANSACTION_ID, BANK_TRANSACTION_PARTIES,
    rows({
        {"Contact_Status", VARCHAR, 30, FLG_NESTED, "Contact/ContactStatus", nullptr},
    }),
    BANK_TRANSACTION_STATUS,
    rows({
        {"LineItemCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
    }),
    TOTALS, BANK_TRANSACTION_STATE, LINE_ITEMS_XML);
// 16 columns: the two ids, ModifiedAfter and the 13 line columns. MODIFIED_AFTER is spliced in by
// hand because BANK_TRANSACTION_PARTIES, which would bring it, is not part of this list.
constexpr auto BANK_TRANSACTION_LINE_ITEMS_COLUMNS = columns(BANK_TRANSACTION_ID, LINE_ITEM_ID, MODIFIED_AFTER, LINE_ITEM_DETAILS);
// 33 columns, 19 of the transaction, the line's id, then 13 of the line. MODIFIED_AFTER must not
// be added here: BANK_TRANSACTION_PARTIES already holds that row, and the column would appear
// twice.
constexpr auto BANK_TRANSACTION_LINE_ITEMS_ALL_COLUMNS = columns(BANK_TRANSACTION_ID, BANK_TRANSACTION_PARTIES, BANK_TRANSACTION_STATUS, LINE_ITEMS_COUNT, TOTALS, BANK_TRANSACTION_STATE, LINE_ITEM_ID, LINE_ITEM_DETAILS);

// 14 columns. The accounts on both sides are nested elements and are flagged FLG_NESTED. The two
// bank transaction ids are direct children of the record and would look filterable, hence
// FLG_IGNORE. UpdatedDateUTC keeps the name used by other tables although it reads CreatedDateUTC,
// so a client sees the time of creation under it.
constexpr auto BANK_TRANSFERS_COLUMNS = columns(
    rows({
        {"BankTransferID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "BankTransferID", nullptr},
        {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
        {"FromBankAccountID", VARCHAR, 36, FLG_NESTED, "FromBankAccount/AccountID", nullptr},  // a nested element: never sent in the filter
        {"FromBankAccountCode", VARCHAR, 36, FLG_NESTED, "FromBankAccount/Code", nullptr},  // a nested element: never sent in the filter
        {"ToBankAccountID", VARCHAR, 36, FLG_NESTED, "ToBankAccount/AccountID", nullptr},  // a nested element: never sent in the filter
        {"ToBankAccountCode", VARCHAR, 36, FLG_NESTED, "ToBankAccount/Code", nullptr},  // a nested element: never sent in the filter
        {"Amount", NUMERIC, 2, {}, "Amount", nullptr},
        {"Date", DATE, 0, {}, "Date", nullptr},
        {"CurrencyRate", NUMERIC, 6, {}, "CurrencyRate", nullptr},
        {"FromBankTransactionID", VARCHAR, 36, FLG_IGNORE, "FromBankTransactionID", nullptr},  // a GUID: never sent in the filter as text
        {"ToBankTransactionID", VARCHAR, 36, FLG_IGNORE, "ToBankTransactionID", nullptr},  // a GUID: never sent in the filter as text
        {"LineItemsCount", INTEGER, 0, FLG_COUNT, "LineItems/LineItem", nullptr},
        {"HasAttachments", TINYINT, 0, {}, "HasAttachments", nullptr},
        {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "CreatedDateUTC", nullptr},  // bank transfers carry CreatedDateUTC only
    }));

// A short list with no ModifiedAfter. CreatedDateUTC has no FLG_TSTAMP, unlike the UpdatedDateUTC
// columns of other collections, so it is an ordinary timestamp column.
constexpr auto BRANDING_THEMES_COLUMNS = columns(
    rows({
        {"BrandingThemeID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "BrandingThemeID", nullptr},
        {"Name", VARCHAR, 256, {}, "Name", nullptr},
        {"SortOrder", INTEGER, 0, {}, "SortOrder", nullptr},
        {"CreatedDateUTC", TIMESTAMP, 0, {}, "CreatedDateUTC", nullptr},
    }));

// The contact id as the key of the record, for Contacts and the contact person tables. The address
// and phone tables take CONTACT_ID_IGNORED instead, which reads the same element under the same
// SQL name with different flags.
constexpr column_info CONTACT_ID[] = {
    {"ContactID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ContactID", nullptr},
};

// The contact id on address and phone rows: no key, never sent as the record
// id.
constexpr column_info CONTACT_ID_IGNORED[] = {
    {"ContactID", VARCHAR, 36, FLG_IGNORE, "ContactID", nullptr},
};

// Contact columns that the "All" child tables repeat.
constexpr column_info CONTACT_DETAILS[] = {
    {"AccountNumber", VARCHAR, 50, {}, "AccountNumber", nullptr},
    {"ContactStatus", VARCHAR, 32, {}, "ContactStatus", nullptr},
    {"Name", VARCHAR, 256, {}, "Name", nullptr},
    {"FirstName", VARCHAR, 256, {}, "FirstName", nullptr},
    {"LastName", VARCHAR, 256, {}, "LastName", nullptr},
    {"EmailAddress", VARCHAR, 255, {}, "EmailAddress", nullptr},
    {"SkypeUserName", VARCHAR, 256, FLG_IGNORE, "SkypeUserName", nullptr},  // no longer a contact element: never pushed to Xero
    {"BankAccountDetails", VARCHAR, 256, {}, "BankAccountDetails", nullptr},
    {"TaxNumber", VARCHAR, 50, {}, "TaxNumber", nullptr},
    {"AccountsReceivableTaxType", VARCHAR, 32, {}, "AccountsReceivableTaxType", nullptr},
    {"AccountsPayableTaxType", VARCHAR, 32, {}, "AccountsPayableTaxType", nullptr},
    {"IsSupplier", TINYINT, 0, {}, "IsSupplier", nullptr},
    {"IsCustomer", TINYINT, 0, {}, "IsCustomer", nullptr},
    {"DefaultCurrency", VARCHAR, 3, {}, "DefaultCurrency", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    {"XeroNetworkKey", VARCHAR, 32, {}, "XeroNetworkKey", nullptr},
    {"SalesDefaultAccountCode", VARCHAR, 32, {}, "SalesDefaultAccountCode", nullptr},
    {"PurchasesDefaultAccountCode", VARCHAR, 32, {}, "PurchasesDefaultAccountCode", nullptr},
    {"TrackingCategoryName", VARCHAR, 32, {}, "TrackingCategoryName", nullptr},
    {"TrackingCategoryOption", VARCHAR, 32, {}, "TrackingCategoryOption", nullptr},
    {"PaymentTerms", VARCHAR, 32, FLG_IGNORE, "PaymentTerms", nullptr},  // an element with children (Bills, Sales): never sent in the filter
    {"Website", VARCHAR, 32, {}, "Website", nullptr},
    {"BrandingThemeID", VARCHAR, 36, FLG_NESTED, "BrandingTheme/BrandingThemeID", nullptr},  // a nested element: never sent in the filter
    {"BrandingThemeName", VARCHAR, 32, FLG_NESTED, "BrandingTheme/Name", nullptr},  // a nested element: never sent in the filter
    {"BatchPaymentsBankAccountNumber", VARCHAR, 50, FLG_NESTED, "BatchPayments/BankAccountNumber", nullptr},  // a nested element: never sent in the filter
    {"BatchPaymentsBankAccountName", VARCHAR, 64, FLG_NESTED, "BatchPayments/BankAccountName", nullptr},  // a nested element: never sent in the filter
    {"BatchPaymentsDetails", VARCHAR, 64, FLG_NESTED, "BatchPayments/Details", nullptr},  // a nested element: never sent in the filter
    {"Discount", NUMERIC, 2, {}, "Discount", nullptr},  // a decimal rate
    {"AccountsReceivableOutstanding", NUMERIC, 2, FLG_NESTED, "Balances/AccountsReceivable/Outstanding", nullptr},
    {"AccountsReceivableOverdue", NUMERIC, 2, FLG_NESTED, "Balances/AccountsReceivable/Overdue", nullptr},
    {"AccountsPayableOutstanding", NUMERIC, 2, FLG_NESTED, "Balances/AccountsPayable/Outstanding", nullptr},
    {"AccountsPayableOverdue", NUMERIC, 2, FLG_NESTED, "Balances/AccountsPayable/Overdue", nullptr},
    {"AddressesCount", INTEGER, 0, FLG_COUNT, "Addresses/Address", nullptr},
    {"PhonesCount", INTEGER, 0, FLG_COUNT, "Phones/Phone", nullptr},
    {"PersonsCount", INTEGER, 0, FLG_COUNT, "ContactPersons/ContactPerson", nullptr},
};

// PhoneType stands apart from PHONE_NUMBER because its length differs between owners: 16
// characters here, 32 in the organisation's phone table. The three number columns behind it are
// shared.
constexpr auto CONTACT_PHONE_DETAILS = join<column_info>(
    rows({
        {"PhoneType", VARCHAR, 16, FLG_LVL1, "PhoneType", nullptr},
    }),
    PHONE_NUMBER);

// Columns of one contact person, for the plain table. The "All" variant cannot reuse them, since
// CONTACT_DETAILS has a FirstName, LastName and EmailAddress of its own; it writes the rows again
// with an L1 suffix. A change of type or length belongs in both places.
constexpr column_info CONTACT_PERSON_DETAILS[] = {
    {"FirstName", VARCHAR, 255, FLG_LVL1, "FirstName", nullptr},
    {"LastName", VARCHAR, 255, FLG_LVL1, "LastName", nullptr},
    {"EmailAddress", VARCHAR, 255, FLG_LVL1, "EmailAddress", nullptr},
    {"IncludeInEmails", TINYINT, 0, FLG_LVL1, "IncludeInEmails", nullptr},
};

// 40 columns: the id, 35 details, ModifiedAfter and three XML lists. CONTACT_DETAILS does not
// include ModifiedAfter, so each list built from it adds MODIFIED_AFTER itself. The Persons column
// reads the element ContactPersons, the container of the elements that PersonsCount counts.
constexpr auto CONTACTS_COLUMNS = columns(
    CONTACT_ID, CONTACT_DETAILS, MODIFIED_AFTER,
    rows({
        {"Addresses", LONGVARCHAR, 0, FLG_XML, "Addresses", nullptr},
        {"Phones", LONGVARCHAR, 0, FLG_XML, "Phones", nullptr},
        {"Persons", LONGVARCHAR, 0, FLG_XML, "ContactPersons", nullptr},
    }));
// 12 columns: the contact id, ModifiedAfter and 10 address columns. The list has no id or position
// for the address; AddressType is what tells the addresses of one contact apart.
constexpr auto CONTACT_ADDRESSES_COLUMNS = columns(CONTACT_ID_IGNORED, MODIFIED_AFTER, ADDRESS_DETAILS);
// The 35 contact columns come between the id and ModifiedAfter, which makes 47. They are the same
// on each address row of a contact.
constexpr auto CONTACT_ADDRESSES_ALL_COLUMNS = columns(CONTACT_ID_IGNORED, CONTACT_DETAILS, MODIFIED_AFTER, ADDRESS_DETAILS);
// Six columns. As with addresses, the rows of one contact are told apart by their type column and
// not by a key of their own.
constexpr auto CONTACT_PHONES_COLUMNS = columns(CONTACT_ID_IGNORED, MODIFIED_AFTER, CONTACT_PHONE_DETAILS);
// 41 columns: 1 id, 35 contact details, ModifiedAfter and the 4 phone columns. None of the phone
// names occurs among the contact details, so no L1 suffix is needed.
constexpr auto CONTACT_PHONES_ALL_COLUMNS = columns(CONTACT_ID_IGNORED, CONTACT_DETAILS, MODIFIED_AFTER, CONTACT_PHONE_DETAILS);

// ContactOffset takes the place of a child id. FLG_OFFSET marks it as a position, and with
// FLG_INDEX on both rows the contact id and the offset together form the key. The offset holds as
// long as the order of the persons in the contact does.
constexpr auto CONTACT_PERSONS_COLUMNS = columns(
    CONTACT_ID,
    rows({
        {"ContactOffset", INTEGER, 0, FLG_INDEX | FLG_OFFSET, "ContactOffset", nullptr},
    }),
    MODIFIED_AFTER, CONTACT_PERSON_DETAILS);

// The L1 names avoid a clash with the contact's own FirstName, LastName and EmailAddress. The
// paths stay the plain element names: FLG_LVL1 makes them relative to the ContactPerson element,
// while the contact's columns are read from the record. IncludeInEmailsL1 follows the same naming
// although the contact has no such column.
constexpr auto CONTACT_PERSONS_ALL_COLUMNS = columns(
    CONTACT_ID, CONTACT_DETAILS, MODIFIED_AFTER,
    rows({
        {"FirstNameL1", VARCHAR, 255, FLG_LVL1, "FirstName", nullptr},
        {"LastNameL1", VARCHAR, 255, FLG_LVL1, "LastName", nullptr},
        {"EmailAddressL1", VARCHAR, 255, FLG_LVL1, "EmailAddress", nullptr},
        {"IncludeInEmailsL1", TINYINT, 0, FLG_LVL1, "IncludeInEmails", nullptr},
    }));

// Contacts holds the members of the group as XML. There is no count column beside it and no child
// table for the members. The list comes only when a single group is fetched by id, which is what
// FLG_REFETCH on the table entry is for.
constexpr auto CONTACT_GROUPS_COLUMNS = columns(
    rows({
        {"ContactGroupID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ContactGroupID", nullptr},
        {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
        {"Name", VARCHAR, 256, {}, "Name", nullptr},
        {"Status", VARCHAR, 32, {}, "Status", nullptr},
        {"Contacts", LONGVARCHAR, 0, FLG_XML, "Contacts", nullptr},
    }));

// The key of the credit note tables. Other tables that mention a credit note, such as
// InvoiceCreditNotes and Payments, define their own CreditNoteID row, because there the id belongs
// to a child or a nested element and must not carry FLG_FILTER.
constexpr column_info CREDIT_NOTE_ID[] = {
    {"CreditNoteID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "CreditNoteID", nullptr},
};

// Credit note, overpayment and prepayment columns from the date to the last
// update.
constexpr auto CREDIT_TOTALS = join<column_info>(
    rows({
        {"Date", DATE, 0, {}, "Date", nullptr},
        {"Status", VARCHAR, 16, {}, "Status", nullptr},
        {"LineAmountTypes", VARCHAR, 16, {}, "LineAmountTypes", nullptr},
    }),
    LINE_ITEMS_COUNT, TOTALS,
    rows({
        {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    }));

// Credit note columns that the "All" child tables repeat.
constexpr auto CREDIT_NOTE_DETAILS = join<column_info>(
    CONTACT_REF,
    rows({
        {"Type", VARCHAR, 16, {}, "Type", nullptr},
    }),
    CREDIT_TOTALS,
    rows({
        {"CurrencyCode", VARCHAR, 16, {}, "CurrencyCode", nullptr},
        {"FullyPaidOnDate", DATE, 0, {}, "FullyPaidOnDate", nullptr},
        {"CreditNoteNumber", VARCHAR, 64, {}, "CreditNoteNumber", nullptr},
        {"Reference", VARCHAR, 64, {}, "Reference", nullptr},
        {"SentToContact", TINYINT, 0, {}, "SentToContact", nullptr},
        {"CurrencyRate", NUMERIC, 6, {}, "CurrencyRate", nullptr},
        {"RemainingCredit", NUMERIC, 2, {}, "RemainingCredit", nullptr},
        {"HasAttachments", TINYINT, 0, {}, "HasAttachments", nullptr},
        {"AllocationsCount", INTEGER, 0, FLG_COUNT, "Allocations/Allocation", nullptr},  // count the allocations, not their container
        {"BrandingThemeID", VARCHAR, 64, FLG_IGNORE, "BrandingThemeID", nullptr},  // a GUID: never sent in the filter as text
    }));
// 25 columns: the id, 21 details, ModifiedAfter and the two XML lists. The details do not include
// ModifiedAfter, so it is added in each credit note list.
constexpr auto CREDIT_NOTES_COLUMNS = columns(CREDIT_NOTE_ID, CREDIT_NOTE_DETAILS, MODIFIED_AFTER, LINE_ITEMS_XML, ALLOCATIONS_XML);
// The usual shape of a line-item list, shared with invoices, prepayments and purchase orders:
// parent id, line id, ModifiedAfter, then the 13 line columns, 16 in total.
constexpr auto CREDIT_NOTE_LINE_ITEMS_COLUMNS = columns(CREDIT_NOTE_ID, LINE_ITEM_ID, MODIFIED_AFTER, LINE_ITEM_DETAILS);
// 37 columns: the id, 21 of the credit note, ModifiedAfter, the line's id and 13 of the line.
constexpr auto CREDIT_NOTE_LINE_ITEMS_ALL_COLUMNS = columns(CREDIT_NOTE_ID, CREDIT_NOTE_DETAILS, MODIFIED_AFTER, LINE_ITEM_ID, LINE_ITEM_DETAILS);
// Six columns. The key is the pair of credit note and invoice: CreditNoteID is read from the
// record, InvoiceID from the Invoice element inside the allocation. Date is the date of the
// allocation, not that of the credit note.
constexpr auto CREDIT_NOTE_ALLOCATIONS_COLUMNS = columns(CREDIT_NOTE_ID, ALLOCATION_INVOICE_ID, MODIFIED_AFTER, ALLOCATION_AMOUNT, ALLOCATION_DATE);
constexpr auto CREDIT_NOTE_ALLOCATIONS_ALL_COLUMNS = columns(CREDIT_NOTE_ID, CREDIT_NOTE_DETAILS, MODIFIED_AFTER, ALLOCATION_AMOUNT, ALLOCATION_DATE_L1);

// Departs from the usual start of a collection table: a currency is known by its three-letter code
// and has no GUID, and neither row carries FLG_FILTER or FLG_INDEX.
constexpr auto CURRENCIES_COLUMNS = columns(
    rows({
        {"Code", VARCHAR, 3, {}, "Code", nullptr},
        {"Description", VARCHAR, 64, {}, "Description", nullptr},
    }));

// The external link is a nested element, so its two columns carry FLG_NESTED. ModifiedAfter stands
// last in this table; its place in a list affects the SQL column order and nothing else about the
// row.
constexpr auto EMPLOYEES_COLUMNS = columns(
    rows({
        {"EmployeeID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "EmployeeID", nullptr},
        {"Status", VARCHAR, 16, {}, "Status", nullptr},
        {"FirstName", VARCHAR, 255, {}, "FirstName", nullptr},  // Xero allows 255 characters
        {"LastName", VARCHAR, 255, {}, "LastName", nullptr},  // Xero allows 255 characters
        {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
        {"ExternalLinkUrl", LONGVARCHAR, 0, FLG_NESTED, "ExternalLink/Url", nullptr},
        {"ExternalLinkDescription", LONGVARCHAR, 0, FLG_NESTED, "ExternalLink/Description", nullptr},
        {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    }));

// The key of the expense claim tables, split off so that the child lists can put the receipt or
// payment id directly behind it.
constexpr column_info EXPENSE_CLAIM_ID[] = {
    {"ExpenseClaimID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ExpenseClaimID", nullptr},
};

// 11 columns, the last being ModifiedAfter. A list that splices this group must not add
// MODIFIED_AFTER again. The two plain child lists do not use the group and therefore add it
// themselves.
constexpr auto EXPENSE_CLAIM_DETAILS = join<column_info>(
    rows({
        {"UserID", VARCHAR, 36, FLG_NESTED, "User/UserID", nullptr},
        {"Status", VARCHAR, 16, {}, "Status", nullptr},
        {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
        {"Total", NUMERIC, 2, {}, "Total", nullptr},
        {"AmountDue", NUMERIC, 2, {}, "AmountDue", nullptr},
        {"AmountPaid", NUMERIC, 2, {}, "AmountPaid", nullptr},
        {"PaymentDueDate", DATE, 0, {}, "PaymentDueDate", nullptr},
        {"ReportingDate", DATE, 0, {}, "ReportingDate", nullptr},
        {"ReceiptsCount", INTEGER, 0, FLG_COUNT, "Receipts/Receipt", nullptr},
        {"PaymentsCount", INTEGER, 0, FLG_COUNT, "Payments/Payment", nullptr},
    }),
    MODIFIED_AFTER);

constexpr column_info EXPENSE_RECEIPT_ID[] = {
    {"ReceiptID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "ReceiptID", nullptr},  // a child's id, not the record's: never sent as the record id
};

// 14 columns: the id, 11 details and the two lists as XML. The details count receipts and
// payments, and the XML columns carry the same elements in full.
constexpr auto EXPENSE_CLAIMS_COLUMNS = columns(
    EXPENSE_CLAIM_ID, EXPENSE_CLAIM_DETAILS,
    rows({
        {"Receipts", LONGVARCHAR, 0, FLG_XML, "Receipts", nullptr},
    }),
    PAYMENTS_XML);
// Three columns, which link a claim to its receipts. The details of a receipt are in the Receipts
// table, reached through ReceiptID.
constexpr auto EXPENSE_CLAIMS_RECEIPTS_COLUMNS = columns(EXPENSE_CLAIM_ID, EXPENSE_RECEIPT_ID, MODIFIED_AFTER);
// 13 columns. The receipt id comes last, after the claim's own columns, and ModifiedAfter arrives
// with EXPENSE_CLAIM_DETAILS.
constexpr auto EXPENSE_CLAIMS_RECEIPTS_ALL_COLUMNS = columns(EXPENSE_CLAIM_ID, EXPENSE_CLAIM_DETAILS, EXPENSE_RECEIPT_ID);
// Links a claim to its payments by id, in the same three-column shape as the receipts. PAYMENT_ID
// is shared with InvoicePayments.
constexpr auto EXPENSE_CLAIMS_PAYMENTS_COLUMNS = columns(EXPENSE_CLAIM_ID, PAYMENT_ID, MODIFIED_AFTER);
constexpr auto EXPENSE_CLAIMS_PAYMENTS_ALL_COLUMNS = columns(EXPENSE_CLAIM_ID, EXPENSE_CLAIM_DETAILS, PAYMENT_ID);

// The invoice as the record itself, with FLG_FILTER. Allocation tables use ALLOCATION_INVOICE_ID
// for the same SQL name, because there the invoice is nested in a child element and its id must
// not be sent as the record id.
constexpr column_info INVOICE_ID[] = {
    {"InvoiceID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "InvoiceID", nullptr},
};

// Invoice and quote columns from the status to the currency rate.
constexpr auto INVOICE_STATUS = join<column_info>(
    rows({
        {"Status", VARCHAR, 16, {}, "Status", nullptr},
        {"LineAmountTypes", VARCHAR, 12, {}, "LineAmountTypes", nullptr},
    }),
    LINE_ITEMS_COUNT, TOTALS,
    rows({
        {"TotalDiscount", NUMERIC, 2, {}, "TotalDiscount", nullptr},
        {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
        {"CurrencyCode", VARCHAR, 3, {}, "CurrencyCode", nullptr},
        {"CurrencyRate", NUMERIC, 6, {}, "CurrencyRate", nullptr},
    }));

// Invoice columns that the "All" child tables repeat; InvoicePaymentsAll has
// the reporting and fully-paid dates the other way round.
constexpr auto INVOICE_HEAD = join<column_info>(
    rows({
        {"InvoiceNumber", VARCHAR, 255, {}, "InvoiceNumber", nullptr},  // Xero allows 255 characters
        {"Type", VARCHAR, 16, {}, "Type", nullptr},
    }),
    CONTACT_REF,
    rows({
        {"Date", DATE, 0, {}, "Date", nullptr},
        {"DateDue", DATE, 0, {}, "DueDate", nullptr},  // the element is DueDate
    }),
    INVOICE_STATUS,
    rows({
        {"Reference", VARCHAR, 32, {}, "Reference", nullptr},
        {"BrandingThemeID", VARCHAR, 36, FLG_IGNORE, "BrandingThemeID", nullptr},
        {"Url", LONGVARCHAR, 0, {}, "Url", nullptr},
        {"SentToContact", TINYINT, 0, {}, "SentToContact", nullptr},
        {"ExpectedPaymentDate", DATE, 0, {}, "ExpectedPaymentDate", nullptr},
        {"PlannedPaymentDate", DATE, 0, {}, "PlannedPaymentDate", nullptr},
        {"HasAttachments", TINYINT, 0, {}, "HasAttachments", nullptr},
        {"PaymentsCount", INTEGER, 0, FLG_COUNT, "Payments/Payment", nullptr},
        {"CreditNotesCount", INTEGER, 0, FLG_COUNT, "CreditNotes/CreditNote", nullptr},
        {"PrepaymentsCount", INTEGER, 0, FLG_COUNT, "Prepayments/Prepayment", nullptr},
        {"OverpaymentsCount", INTEGER, 0, FLG_COUNT, "Overpayments/Overpayment", nullptr},
        {"AmountDue", NUMERIC, 2, {}, "AmountDue", nullptr},
        {"AmountPaid", NUMERIC, 2, {}, "AmountPaid", nullptr},
        {"PaymentDueDate", DATE, 0, FLG_IGNORE, "PaymentDueDate", nullptr},  // no such invoice element: never pushed to Xero
    }));

// One row each for the reporting date and the fully-paid date, so that INVOICE_DETAILS and the
// InvoicePaymentsAll list can place them in opposite orders while sharing INVOICE_HEAD.
constexpr column_info INVOICE_REPORTING_DATE[] = {
    {"ReportingDate", DATE, 0, FLG_IGNORE, "ReportingDate", nullptr},  // no such invoice element: never pushed to Xero
};

constexpr column_info INVOICE_FULLY_PAID_ON_DATE[] = {
    {"FullyPaidOnDate", DATE, 0, {}, "FullyPaidOnDate", nullptr},
};
// 33 columns: 30 of the head, the two dates and ModifiedAfter. This is the invoice part of
// Invoices and of the "All" variants, apart from InvoicePaymentsAll. A new invoice column added to
// INVOICE_HEAD reaches them all, InvoicePaymentsAll included, and moves the columns behind it.
constexpr auto INVOICE_DETAILS = join<column_info>(INVOICE_HEAD, INVOICE_REPORTING_DATE, INVOICE_FULLY_PAID_ON_DATE, MODIFIED_AFTER);

// 39 columns. The five XML lists at the end match the five counts of the details: line items,
// payments, credit notes, prepayments and overpayments. Each of these lists also has a pair of
// child tables that return its elements as rows.
constexpr auto INVOICES_COLUMNS = columns(
    INVOICE_ID, INVOICE_DETAILS, LINE_ITEMS_XML, PAYMENTS_XML,
    rows({
        {"CreditNotes", LONGVARCHAR, 0, FLG_XML, "CreditNotes", nullptr},
        {"Prepayments", LONGVARCHAR, 0, FLG_XML, "Prepayments", nullptr},
        {"Overpayments", LONGVARCHAR, 0, FLG_XML, "Overpayments", nullptr},
    }));
// Same 16-column shape as the credit note line items. The line id comes from the child element,
// the invoice id from the record.
constexpr auto INVOICE_LINE_ITEMS_COLUMNS = columns(INVOICE_ID, LINE_ITEM_ID, MODIFIED_AFTER, LINE_ITEM_DETAILS);
// 48 columns: the id, 33 of the invoice, the line's id and 13 of the line. ModifiedAfter is
// already in INVOICE_DETAILS.
constexpr auto INVOICE_LINE_ITEMS_ALL_COLUMNS = columns(INVOICE_ID, INVOICE_DETAILS, LINE_ITEM_ID, LINE_ITEM_DETAILS);
// Three columns: a link from an invoice to its payments. Amount, date and account of a payment are
// columns of the Payments table, which has the same PaymentID as its key.
constexpr auto INVOICE_PAYMENTS_COLUMNS = columns(INVOICE_ID, PAYMENT_ID, MODIFIED_AFTER);
// Built from INVOICE_HEAD instead of INVOICE_DETAILS because FullyPaidOnDate precedes
// ReportingDate here. ModifiedAfter is therefore spliced in separately. The count is 1 + 30 + 1 +
// 1 + 1 + 1 = 35. Replacing the pieces by INVOICE_DETAILS would keep the count but swap two
// columns for clients that read by position.
constexpr auto INVOICE_PAYMENTS_ALL_COLUMNS = columns(INVOICE_ID, INVOICE_HEAD, INVOICE_FULLY_PAID_ON_DATE, INVOICE_REPORTING_DATE, MODIFIED_AFTER, PAYMENT_ID);

constexpr column_info INVOICE_CREDIT_NOTE_ID[] = {
    {"CreditNoteID", VARCHAR, 36, FLG_LVL1, "CreditNoteID", nullptr},  // a child's id, not the record's: never sent as the record id
};
// Links an invoice to the credit notes applied to it. CreditNoteID is read from the CreditNote
// element below the invoice.
constexpr auto INVOICE_CREDIT_NOTES_COLUMNS = columns(INVOICE_ID, INVOICE_CREDIT_NOTE_ID, MODIFIED_AFTER);
constexpr auto INVOICE_CREDIT_NOTES_ALL_COLUMNS = columns(INVOICE_ID, INVOICE_DETAILS, INVOICE_CREDIT_NOTE_ID);

// The prepayment as a child of an invoice, with FLG_LVL1. PREPAYMENT_ID, the key of the
// Prepayments tables, has the same SQL name and path but carries FLG_FILTER; swapping the two
// would send a child's id as the record id.
constexpr column_info INVOICE_PREPAYMENT_ID[] = {
    {"PrepaymentID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "PrepaymentID", nullptr},
};
// Links an invoice to its prepayments: parent id, child id, ModifiedAfter. The prepayment's own
// columns are in the Prepayments table.
constexpr auto INVOICE_PREPAYMENTS_COLUMNS = columns(INVOICE_ID, INVOICE_PREPAYMENT_ID, MODIFIED_AFTER);
constexpr auto INVOICE_PREPAYMENTS_ALL_COLUMNS = columns(INVOICE_ID, INVOICE_DETAILS, INVOICE_PREPAYMENT_ID);

// The overpayment as a child of an invoice, the counterpart of INVOICE_PREPAYMENT_ID.
// OVERPAYMENT_ID is the one to use where the overpayment is the record.
constexpr column_info INVOICE_OVERPAYMENT_ID[] = {
    {"OverpaymentID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "OverpaymentID", nullptr},
};
constexpr auto INVOICE_OVERPAYMENTS_COLUMNS = columns(INVOICE_ID, INVOICE_OVERPAYMENT_ID, MODIFIED_AFTER);
// 35 columns: the invoice id, 33 details and the child's id. The prepayment and credit note
// variants are built the same way.
constexpr auto INVOICE_OVERPAYMENTS_ALL_COLUMNS = columns(INVOICE_ID, INVOICE_DETAILS, INVOICE_OVERPAYMENT_ID);

// Purchase and sales settings are nested elements whose children have the same names, UnitPrice,
// COGSAccountCode, TaxType and AccountCode, so the SQL names carry a Purchase or Sales prefix.
// Unit prices have four decimals here, while UnitAmount on a line item has two, so a price such as
// 0.1255 fits the item but not the line column.
constexpr auto ITEMS_COLUMNS = columns(
    rows({
        {"ItemID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ItemID", nullptr},
        {"Code", VARCHAR, 32, {}, "Code", nullptr},
        {"Name", VARCHAR, 255, {}, "Name", nullptr},
        {"IsSold", TINYINT, 0, {}, "IsSold", nullptr},
        {"IsPurchased", TINYINT, 0, {}, "IsPurchased", nullptr},
        {"Description", LONGVARCHAR, 0, {}, "Description", nullptr},
        {"PurchaseDescription", LONGVARCHAR, 0, {}, "PurchaseDescription", nullptr},
        {"PurchaseUnitPrice", NUMERIC, 4, FLG_NESTED, "PurchaseDetails/UnitPrice", nullptr},
        {"PurchaseCOGSAccountCode", VARCHAR, 16, FLG_NESTED, "PurchaseDetails/COGSAccountCode", nullptr},
        {"PurchaseTaxType", VARCHAR, 16, FLG_NESTED, "PurchaseDetails/TaxType", nullptr},
        {"PurchaseAccountCode", VARCHAR, 32, FLG_NESTED, "PurchaseDetails/AccountCode", nullptr},
        {"SalesUnitPrice", NUMERIC, 4, FLG_NESTED, "SalesDetails/UnitPrice", nullptr},
        {"SalesCOGSAccountCode", VARCHAR, 16, FLG_NESTED, "SalesDetails/COGSAccountCode", nullptr},
        {"SalesTaxType", VARCHAR, 16, FLG_NESTED, "SalesDetails/TaxType", nullptr},
        {"SalesAccountCode", VARCHAR, 32, FLG_NESTED, "SalesDetails/AccountCode", nullptr},
        {"IsTrackedAsInventory", TINYINT, 0, {}, "IsTrackedAsInventory", nullptr},
        {"InventoryAssetAccountCode", VARCHAR, 16, {}, "InventoryAssetAccountCode", nullptr},
        {"TotalCostPool", NUMERIC, 2, {}, "TotalCostPool", nullptr},
        {"QuantityOnHand", NUMERIC, 4, {}, "QuantityOnHand", nullptr},
        {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
        {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    }));

// Split off so that the journal line list can put the line's id behind it. JOURNAL_RECORD includes
// this row, so a list made from that group must not add it again.
constexpr column_info JOURNAL_ID[] = {
    {"JournalID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "JournalID", nullptr},
};

// JournalNumber and Offset carry the paging flags for journals, whose tables have the table flag
// FLG_POFFSET instead of FLG_PAGE. FLG_POFFSET here is the column flag of that name; the table
// flag is a separate enumerator. Both rows belong in each journal list, the plain line list
// included.
constexpr column_info JOURNAL_POSITION[] = {
    {"JournalNumber", INTEGER, 0, FLG_POFFSET, "JournalNumber", nullptr},
    {"Offset", INTEGER, 0, FLG_JOFFSET, "Offset", nullptr},
};

// 10 columns, with the id and ModifiedAfter included. The journal's lines are present as a count
// only; JournalLines returns them as rows.
constexpr auto JOURNAL_RECORD = join<column_info>(
    JOURNAL_ID,
    rows({
        {"JournalDate", DATE, 0, {}, "JournalDate", nullptr},
    }),
    JOURNAL_POSITION,
    rows({
        {"CreatedDateUTC", TIMESTAMP, 0, {}, "CreatedDateUTC", nullptr},
    }),
    MODIFIED_AFTER,
    rows({
        {"Reference", VARCHAR, 32, {}, "Reference", nullptr},
        {"SourceID", VARCHAR, 36, FLG_IGNORE, "SourceID", nullptr},
        {"SourceType", VARCHAR, 32, {}, "SourceType", nullptr},
        {"JournalLinesCount", INTEGER, 0, FLG_COUNT, "JournalLines/JournalLine", nullptr},
    }));

constexpr column_info JOURNAL_LINE_ID[] = {
    {"JournalLineID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "JournalLineID", nullptr},
};

// The tracking paths differ from LINE_TRACKING: a journal line keeps its categories under
// TrackingCategories, a line item under Tracking. The SQL names are the same, so only the path
// shows which of the two a list needs. XPath positions start at 1, so [1] is the first category; a
// line with one category has no element for [2].
constexpr column_info JOURNAL_LINE_DETAILS[] = {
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
};
// The record group and the ending entry, nothing more. Unlike the other collections with child
// tables, Journals has no XML column for its child list.
constexpr auto JOURNALS_COLUMNS = columns(JOURNAL_RECORD);
// 19 columns. Journal id and line id come first, then number and offset, so that a query on the
// lines can use the journal position without going to the "All" variant.
constexpr auto JOURNAL_LINES_COLUMNS = columns(JOURNAL_ID, JOURNAL_LINE_ID, JOURNAL_POSITION, MODIFIED_AFTER, JOURNAL_LINE_DETAILS);
// 25 columns: 10 of the journal, the line's id and 14 of the line. The journal id, its position
// and ModifiedAfter all come from JOURNAL_RECORD.
constexpr auto JOURNAL_LINES_ALL_COLUMNS = columns(JOURNAL_RECORD, JOURNAL_LINE_ID, JOURNAL_LINE_DETAILS);

// The ids refer to records of other collections and are direct children of this record, so they
// are marked FLG_IGNORE instead of FLG_NESTED. A condition on them is not sent in the filter.
// LinkedTransactionID alone has FLG_FILTER.
constexpr auto LINKED_TRANSACTIONS_COLUMNS = columns(
    rows({
        {"LinkedTransactionID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "LinkedTransactionID", nullptr},
        {"Status", VARCHAR, 16, {}, "Status", nullptr},
        {"Type", VARCHAR, 16, {}, "Type", nullptr},
        {"SourceTransactionID", VARCHAR, 36, FLG_IGNORE, "SourceTransactionID", nullptr},  // a GUID: never sent in the filter as text
        {"SourceLineItemID", VARCHAR, 36, FLG_IGNORE, "SourceLineItemID", nullptr},  // a GUID: never sent in the filter as text
        {"SourceTransactionTypeCode", VARCHAR, 16, {}, "SourceTransactionTypeCode", nullptr},
        {"ContactID", VARCHAR, 36, FLG_IGNORE, "ContactID", nullptr},  // a GUID: never sent in the filter as text
        {"TargetTransactionID", VARCHAR, 36, FLG_IGNORE, "TargetTransactionID", nullptr},  // a GUID: never sent in the filter as text
        {"TargetLineItemID", VARCHAR, 36, FLG_IGNORE, "TargetLineItemID", nullptr},  // a GUID: never sent in the filter as text
        {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    }));

// The key with both FLG_FILTER and FLG_INDEX, for ManualJournals and ManualJournalLinesAll. The
// plain line list writes its own row, with different flags.
constexpr column_info MANUAL_JOURNAL_ID[] = {
    {"ManualJournalID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ManualJournalID", nullptr},
};

// 10 columns, ModifiedAfter last. Url and Narration have no fixed length and are LONGVARCHAR.
constexpr auto MANUAL_JOURNAL_DETAILS = join<column_info>(
    rows({
        {"Date", DATE, 0, {}, "Date", nullptr},
        {"LineAmountTypes", VARCHAR, 16, {}, "LineAmountTypes", nullptr},
        {"Status", VARCHAR, 16, {}, "Status", nullptr},
        {"Narration", LONGVARCHAR, 0, {}, "Narration", nullptr},
        {"JournalLinesCount", INTEGER, 0, FLG_COUNT, "JournalLines/JournalLine", nullptr},
        {"Url", LONGVARCHAR, 0, {}, "Url", nullptr},
        {"ShowOnCashBasisReports", TINYINT, 0, {}, "ShowOnCashBasisReports", nullptr},
        {"HasAttachments", TINYINT, 0, {}, "HasAttachments", nullptr},
        {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    }),
    MODIFIED_AFTER);

// Nine columns. Tracking is taken from LINE_TRACKING, with the path Tracking/TrackingCategory, and
// not from the rows of JOURNAL_LINE_DETAILS, which read TrackingCategories. Manual journal lines
// have a single LineAmount where journal lines have a net and a gross amount.
constexpr auto MANUAL_JOURNAL_LINE_DETAILS = join<column_info>(
    rows({
        {"LineAmount", NUMERIC, 2, FLG_LVL1, "LineAmount", nullptr},
        {"AccountCode", VARCHAR, 16, FLG_LVL1, "AccountCode", nullptr},
        {"Description", LONGVARCHAR, 0, FLG_LVL1, "Description", nullptr},
        {"TaxType", VARCHAR, 32, FLG_LVL1, "TaxType", nullptr},
        {"TaxAmount", NUMERIC, 2, FLG_LVL1, "TaxAmount", nullptr},
    }),
    LINE_TRACKING);

constexpr auto MANUAL_JOURNALS_COLUMNS = columns(
    MANUAL_JOURNAL_ID, MANUAL_JOURNAL_DETAILS,
    rows({
        {"JournalLines", LONGVARCHAR, 0, FLG_XML, "JournalLines", nullptr},
    }));

// 11 columns. The parent id is written out because it has FLG_FILTER without FLG_INDEX here. The
// list holds neither an id nor a position for the line, so two equal lines of one journal give two
// equal rows.
constexpr auto MANUAL_JOURNAL_LINES_COLUMNS = columns(
    rows({
        {"ManualJournalID", VARCHAR, 36, FLG_FILTER, "ManualJournalID", nullptr},
    }),
    MODIFIED_AFTER, MANUAL_JOURNAL_LINE_DETAILS);
// 20 columns: the id, 10 of the journal and 9 of the line. ModifiedAfter comes with the journal
// details.
constexpr auto MANUAL_JOURNAL_LINES_ALL_COLUMNS = columns(MANUAL_JOURNAL_ID, MANUAL_JOURNAL_DETAILS, MANUAL_JOURNAL_LINE_DETAILS);

// The parent id of the three organisation child tables. FLG_IGNORE makes it a plain output column
// there, while the Organisation table has its own row for it, marked FLG_INDEX.
constexpr column_info ORGANISATION_ID_IGNORED[] = {
    {"OrganisationID", VARCHAR, 36, FLG_IGNORE, "OrganisationID", nullptr},
};

// OrganisationID has FLG_INDEX but no FLG_FILTER, unlike the ids of most collections, and there is
// no ModifiedAfter. The payment terms are two levels deep, such as PaymentTerms/Bills/Day, and
// therefore FLG_NESTED. Three counts and three XML columns describe the lists that the
// organisation's child tables return as rows.
constexpr auto ORGANISATION_COLUMNS = columns(
    rows({
        {"OrganisationID", VARCHAR, 36, FLG_INDEX, "OrganisationID", nullptr},
        {"APIKey", VARCHAR, 32, {}, "APIKey", nullptr},
        {"Name", VARCHAR, 32, {}, "Name", nullptr},
        {"LegalName", VARCHAR, 32, {}, "LegalName", nullptr},
        {"PaysTax", TINYINT, 0, {}, "PaysTax", nullptr},
        {"Version", VARCHAR, 32, {}, "Version", nullptr},
        {"OrganisationType", VARCHAR, 32, {}, "OrganisationType", nullptr},
        {"BaseCurrency", VARCHAR, 8, {}, "BaseCurrency", nullptr},
        {"CountryCode", VARCHAR, 8, {}, "CountryCode", nullptr},
        {"IsDemoCompany", TINYINT, 0, {}, "IsDemoCompany", nullptr},
        {"OrganisationStatus", VARCHAR, 8, {}, "OrganisationStatus", nullptr},
        {"RegistrationNumber", VARCHAR, 16, {}, "RegistrationNumber", nullptr},
        {"TaxNumber", VARCHAR, 50, {}, "TaxNumber", nullptr},
        {"FinancialYearEndDay", INTEGER, 0, {}, "FinancialYearEndDay", nullptr},
        {"FinancialYearEndMonth", INTEGER, 0, {}, "FinancialYearEndMonth", nullptr},
        {"SalesTaxBasis", VARCHAR, 32, {}, "SalesTaxBasis", nullptr},
        {"SalesTaxPeriod", VARCHAR, 32, {}, "SalesTaxPeriod", nullptr},
        {"DefaultSalesTax", VARCHAR, 32, {}, "DefaultSalesTax", nullptr},
        {"DefaultPurchasesTax", VARCHAR, 32, {}, "DefaultPurchasesTax", nullptr},
        {"PeriodLockDate", DATE, 0, {}, "PeriodLockDate", nullptr},
        {"EndOfYearLockDate", DATE, 0, {}, "EndOfYearLockDate", nullptr},
        {"CreatedDateUTC", TIMESTAMP, 0, {}, "CreatedDateUTC", nullptr},
        {"Timezone", VARCHAR, 32, {}, "Timezone", nullptr},
        {"OrganisationEntityType", VARCHAR, 32, {}, "OrganisationEntityType", nullptr},
        {"ShortCode", VARCHAR, 32, {}, "ShortCode", nullptr},
        {"LineOfBusiness", VARCHAR, 255, {}, "LineOfBusiness", nullptr},  // free text of the organisation's settings, longer than 32 characters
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
    }));
// 11 columns. Organisation and contact addresses share ADDRESS_DETAILS, so a change of length
// there affects three tables. There is no "All" variant for the organisation's children.
constexpr auto ORGANISATION_ADDRESSES_COLUMNS = columns(ORGANISATION_ID_IGNORED, ADDRESS_DETAILS);

// Writes PhoneType itself, with 32 characters, instead of using CONTACT_PHONE_DETAILS, where it
// has 16.
constexpr auto ORGANISATION_PHONES_COLUMNS = columns(
    ORGANISATION_ID_IGNORED,
    rows({
        {"PhoneType", VARCHAR, 32, FLG_LVL1, "PhoneType", nullptr},
    }),
    PHONE_NUMBER);

// Three columns; LinkType and Url are read from the ExternalLink element.
constexpr auto ORGANISATION_EXTERNAL_LINKS_COLUMNS = columns(
    ORGANISATION_ID_IGNORED,
    rows({
        {"LinkType", VARCHAR, 32, FLG_LVL1, "LinkType", nullptr},
        {"Url", LONGVARCHAR, 0, FLG_LVL1, "Url", nullptr},
    }));

// Overpayment and prepayment columns up to the currency rate.
constexpr auto CREDIT_HEAD = join<column_info>(
    rows({
        {"Type", VARCHAR, 32, {}, "Type", nullptr},  // RECEIVE-OVERPAYMENT and RECEIVE-PREPAYMENT exceed 16 characters
    }),
    CONTACT_REF, CREDIT_TOTALS,
    rows({
        {"CurrencyCode", VARCHAR, 3, {}, "CurrencyCode", nullptr},
        {"CurrencyRate", NUMERIC, 6, {}, "CurrencyRate", nullptr},
    }));

// The overpayment as the record, the key of its collection table, with FLG_FILTER.
// INVOICE_OVERPAYMENT_ID is its counterpart for an overpayment found below an invoice.
constexpr column_info OVERPAYMENT_ID[] = {
    {"OverpaymentID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "OverpaymentID", nullptr},
};

// 18 columns: 13 of the shared credit head, four of its own and ModifiedAfter. Prepayments have a
// similar group with a different set of own columns, which is why only CREDIT_HEAD is shared.
constexpr auto OVERPAYMENT_DETAILS = join<column_info>(
    CREDIT_HEAD,
    rows({
        {"RemainingCredit", NUMERIC, 2, {}, "RemainingCredit", nullptr},
        {"AllocationsCount", INTEGER, 0, FLG_COUNT, "Allocations/Allocation", nullptr},
        {"PaymentsCount", INTEGER, 0, FLG_COUNT, "Payments/Payment", nullptr},
        {"HasAttachments", TINYINT, 0, {}, "HasAttachments", nullptr},
    }),
    MODIFIED_AFTER);

// Columns of a payment of an overpayment (after its date and rate).
constexpr column_info PAYMENT_DETAILS[] = {
    {"Amount", NUMERIC, 2, FLG_LVL1, "Amount", nullptr},
    {"Reference", VARCHAR, 32, FLG_LVL1, "Reference", nullptr},
    {"IsReconciled", TINYINT, 0, FLG_LVL1, "IsReconciled", nullptr},
};

// What the payment refers to: its account, and a credit note or a prepayment. These elements are
// nested inside the payment, so the paths have two steps, but the rows carry FLG_LVL1 because the
// path starts at the child element and not at the record.
constexpr column_info PAYMENT_TARGETS[] = {
    {"AccountID", VARCHAR, 36, FLG_LVL1, "Account/AccountID", nullptr},
    {"CreditNoteID", VARCHAR, 36, FLG_LVL1, "CreditNote/CreditNoteID", nullptr},
    {"PrepaymentID", VARCHAR, 36, FLG_LVL1, "Prepayment/PrepaymentID", nullptr},
};

constexpr auto OVERPAYMENTS_COLUMNS = columns(
    OVERPAYMENT_ID, OVERPAYMENT_DETAILS,
    rows({
        {"AddressesCount", INTEGER, 0, FLG_COUNT, "Addresses/Address", nullptr},
    }),
    LINE_ITEMS_XML, ALLOCATIONS_XML, PAYMENTS_XML,
    rows({
        {"Addresses", LONGVARCHAR, 0, FLG_XML, "Addresses", nullptr},
    }));
// 15 columns. LINE_ITEM_AMOUNTS and LINE_TRACKING are spliced directly because an overpayment line
// has no DiscountRate here.
constexpr auto OVERPAYMENT_LINE_ITEMS_COLUMNS = columns(OVERPAYMENT_ID, LINE_ITEM_ID, MODIFIED_AFTER, LINE_ITEM_AMOUNTS, LINE_TRACKING);
// 32 columns: the id, 18 details, the line's id and the 12 line columns without a discount rate.
constexpr auto OVERPAYMENT_LINE_ITEMS_ALL_COLUMNS = columns(OVERPAYMENT_ID, OVERPAYMENT_DETAILS, LINE_ITEM_ID, LINE_ITEM_AMOUNTS, LINE_TRACKING);
// Same six columns as the credit note allocations, with the overpayment id in front.
constexpr auto OVERPAYMENT_ALLOCATIONS_COLUMNS = columns(OVERPAYMENT_ID, ALLOCATION_INVOICE_ID, MODIFIED_AFTER, ALLOCATION_AMOUNT, ALLOCATION_DATE);
// 23 columns: 1 id, 18 details, the invoice id, 2 amounts and the date. DateL1 is needed because
// CREDIT_TOTALS, inside the details, already has a Date.
constexpr auto OVERPAYMENT_ALLOCATIONS_ALL_COLUMNS = columns(OVERPAYMENT_ID, OVERPAYMENT_DETAILS, ALLOCATION_INVOICE_ID, ALLOCATION_AMOUNT, ALLOCATION_DATE_L1);

// 13 columns. The overpayment contributes just its id and ModifiedAfter, so the payment's columns
// keep their plain names: Date, CurrencyRate, Status and UpdatedDateUTC are those of the payment.
// The "All" variant uses the same four names for the overpayment.
constexpr auto OVERPAYMENT_PAYMENTS_COLUMNS = columns(
    rows({
        {"OverpaymentID", VARCHAR, 36, FLG_INDEX, "OverpaymentID", nullptr},
    }),
    MODIFIED_AFTER,
    rows({
        {"Date", DATE, 0, FLG_LVL1, "Date", nullptr},
        {"CurrencyRate", NUMERIC, 6, FLG_LVL1, "CurrencyRate", nullptr},
    }),
    PAYMENT_DETAILS,
    rows({
        {"Status", VARCHAR, 16, FLG_LVL1, "Status", nullptr},
        {"PaymentType", VARCHAR, 32, FLG_LVL1, "PaymentType", nullptr},
        {"UpdatedDateUTC", TIMESTAMP, 0, FLG_LVL1, "UpdatedDateUTC", nullptr},  // the payment's timestamp, not the overpayment's: never sent as a filter
    }),
    PAYMENT_TARGETS);

// 30 columns. The four payment columns whose names the overpayment already uses get the suffix L1:
// DateL1, CurrencyRateL1, StatusL1 and UpdatedDateUTCL1. Amount, Reference, IsReconciled and
// PaymentType do not occur among the parent columns and keep their names, which allows
// PAYMENT_DETAILS to serve both lists. A parent column added under one of those names would clash.
constexpr auto OVERPAYMENT_PAYMENTS_ALL_COLUMNS = columns(
    OVERPAYMENT_ID, OVERPAYMENT_DETAILS,
    rows({
        {"DateL1", DATE, 0, FLG_LVL1, "Date", nullptr},
        {"CurrencyRateL1", NUMERIC, 6, FLG_LVL1, "CurrencyRate", nullptr},
    }),
    PAYMENT_DETAILS,
    rows({
        {"StatusL1", VARCHAR, 16, FLG_LVL1, "Status", nullptr},
        {"PaymentType", VARCHAR, 32, FLG_LVL1, "PaymentType", nullptr},
        {"UpdatedDateUTCL1", TIMESTAMP, 0, FLG_LVL1, "UpdatedDateUTC", nullptr},  // the payment's timestamp, not the overpayment's: never sent as a filter
    }),
    PAYMENT_TARGETS);

// Here the payment is the record, so its fields carry no level flag and the references to other
// documents are FLG_NESTED. The child rows of PAYMENT_DETAILS and PAYMENT_TARGETS cannot be
// reused: with FLG_LVL1 their paths would start at a child element that this table does not have.
constexpr auto PAYMENTS_COLUMNS = columns(
    rows({
        {"PaymentID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "PaymentID", nullptr},
        {"Date", DATE, 0, {}, "Date", nullptr},
        {"CurrencyRate", NUMERIC, 6, {}, "CurrencyRate", nullptr},
        {"Amount", NUMERIC, 2, {}, "Amount", nullptr},
        {"Reference", VARCHAR, 32, {}, "Reference", nullptr},
        {"IsReconciled", TINYINT, 0, {}, "IsReconciled", nullptr},
        {"Status", VARCHAR, 16, {}, "Status", nullptr},
        {"PaymentType", VARCHAR, 32, {}, "PaymentType", nullptr},
        {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
        {"AccountID", VARCHAR, 36, FLG_NESTED, "Account/AccountID", nullptr},
        {"InvoiceID", VARCHAR, 36, FLG_NESTED, "Invoice/InvoiceID", nullptr},
        {"CreditNoteID", VARCHAR, 36, FLG_NESTED, "CreditNote/CreditNoteID", nullptr},
        {"PrepaymentID", VARCHAR, 36, FLG_NESTED, "Prepayment/PrepaymentID", nullptr},
        {"OverpaymentID", VARCHAR, 36, FLG_NESTED, "Overpayment/OverpaymentID", nullptr},
        {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    }));

// The prepayment as the record; see INVOICE_PREPAYMENT_ID for the one found below an invoice.
constexpr column_info PREPAYMENT_ID[] = {
    {"PrepaymentID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "PrepaymentID", nullptr},
};

constexpr auto PREPAYMENT_DETAILS = join<column_info>(
    CREDIT_HEAD,
    rows({
        {"Reference", VARCHAR, 255, FLG_TSTAMP, "Reference", nullptr},  // free text, up to 255 characters
        {"RemainingCredit", NUMERIC, 2, {}, "RemainingCredit", nullptr},
        {"AllocationsCount", INTEGER, 0, FLG_COUNT, "Allocations/Allocation", nullptr},
        {"HasAttachments", TINYINT, 0, {}, "HasAttachments", nullptr},
    }),
    MODIFIED_AFTER);
// 21 columns: the id, 18 details and the XML of line items and allocations.
constexpr auto PREPAYMENTS_COLUMNS = columns(PREPAYMENT_ID, PREPAYMENT_DETAILS, LINE_ITEMS_XML, ALLOCATIONS_XML);
// Prepayment lines do have a DiscountRate, so this list takes the complete LINE_ITEM_DETAILS, 16
// columns in all, where overpayments have 15.
constexpr auto PREPAYMENT_LINE_ITEMS_COLUMNS = columns(PREPAYMENT_ID, LINE_ITEM_ID, MODIFIED_AFTER, LINE_ITEM_DETAILS);
// 33 columns: the id, 18 details, the line's id and 13 line columns.
constexpr auto PREPAYMENT_LINE_ITEMS_ALL_COLUMNS = columns(PREPAYMENT_ID, PREPAYMENT_DETAILS, LINE_ITEM_ID, LINE_ITEM_DETAILS);
constexpr auto PREPAYMENT_ALLOCATIONS_COLUMNS = columns(PREPAYMENT_ID, ALLOCATION_INVOICE_ID, MODIFIED_AFTER, ALLOCATION_AMOUNT, ALLOCATION_DATE);
// Built like the overpayment counterpart, and DateL1 is used for the same reason: Date is the
// prepayment's.
constexpr auto PREPAYMENT_ALLOCATIONS_ALL_COLUMNS = columns(PREPAYMENT_ID, PREPAYMENT_DETAILS, ALLOCATION_INVOICE_ID, ALLOCATION_AMOUNT, ALLOCATION_DATE_L1);

constexpr column_info PURCHASE_ORDER_ID[] = {
    {"PurchaseOrderID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "PurchaseOrderID", nullptr},
};

// 24 columns, ModifiedAfter included. The purchase order carries only the ContactID of its
// contact, so CONTACT_REF, which would add ContactName, is not used. Status comes after the
// currency columns, which is why INVOICE_STATUS does not fit either.
constexpr auto PURCHASE_ORDER_DETAILS = join<column_info>(
    rows({
        {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
        {"Date", DATE, 0, {}, "Date", nullptr},
        {"DeliveryDate", DATE, 0, {}, "DeliveryDate", nullptr},
        {"LineAmountTypes", VARCHAR, 16, {}, "LineAmountTypes", nullptr},
    }),
    LINE_ITEMS_COUNT,
    rows({
        {"PurchaseOrderNumber", VARCHAR, 32, {}, "PurchaseOrderNumber", nullptr},
        {"Reference", VARCHAR, 255, FLG_TSTAMP, "Reference", nullptr},  // free text, up to 255 characters
        {"BrandingThemeID", VARCHAR, 36, FLG_IGNORE, "BrandingThemeID", nullptr},
        {"CurrencyCode", VARCHAR, 3, {}, "CurrencyCode", nullptr},
        {"CurrencyRate", NUMERIC, 6, {}, "CurrencyRate", nullptr},
        {"Status", VARCHAR, 16, {}, "Status", nullptr},
        {"SentToContact", TINYINT, 0, {}, "SentToContact", nullptr},
        {"DeliveryAddress", LONGVARCHAR, 0, {}, "DeliveryAddress", nullptr},
        {"AttentionTo", VARCHAR, 64, {}, "AttentionTo", nullptr},
        {"Telephone", VARCHAR, 32, {}, "Telephone", nullptr},
        {"DeliveryInstructions", LONGVARCHAR, 0, {}, "DeliveryInstructions", nullptr},
        {"ExpectedArrivalDate", DATE, 0, {}, "ExpectedArrivalDate", nullptr},
    }),
    TOTALS,
    rows({
        {"TotalDiscount", NUMERIC, 2, {}, "TotalDiscount", nullptr},
        {"HasAttachments", TINYINT, 0, {}, "HasAttachments", nullptr},
        {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
    }),
    MODIFIED_AFTER);
// 26 columns: the id, 24 details and the line items as XML.
constexpr auto PURCHASE_ORDERS_COLUMNS = columns(PURCHASE_ORDER_ID, PURCHASE_ORDER_DETAILS, LINE_ITEMS_XML);
constexpr auto PURCHASE_ORDER_LINE_ITEMS_COLUMNS = columns(PURCHASE_ORDER_ID, LINE_ITEM_ID, MODIFIED_AFTER, LINE_ITEM_DETAILS);
// 39 columns: the id, 24 details, the line's id and 13 line columns.
constexpr auto PURCHASE_ORDER_LINE_ITEMS_ALL_COLUMNS = columns(PURCHASE_ORDER_ID, PURCHASE_ORDER_DETAILS, LINE_ITEM_ID, LINE_ITEM_DETAILS);

// The key of the quote tables. In the line lists it forms the key together with LineItemIndex, as
// a quote line has no id of its own.
constexpr column_info QUOTE_ID[] = {
    {"QuoteID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "QuoteID", nullptr},
};

// 21 columns. INVOICE_STATUS is shared with invoices, so a change to that group alters the quote
// tables as well. ExpiryDue is the SQL name for the element ExpiryDate; a client has to ask for
// the former.
constexpr auto QUOTE_DETAILS = join<column_info>(
    rows({
        {"QuoteNumber", VARCHAR, 255, {}, "QuoteNumber", nullptr},  // Xero allows 255 characters
    }),
    CONTACT_REF,
    rows({
        {"Title", VARCHAR, 100, {}, "Title", nullptr},  // Xero allows 100 characters
        {"Summary", VARCHAR, 3000, {}, "Summary", nullptr},  // Xero allows 3000 characters
        {"Terms", VARCHAR, 4000, {}, "Terms", nullptr},  // Xero allows 4000 characters
        {"Date", DATE, 0, {}, "Date", nullptr},
        {"ExpiryDue", DATE, 0, {}, "ExpiryDate", nullptr},  // the element is ExpiryDate
    }),
    INVOICE_STATUS,
    rows({
        {"Reference", VARCHAR, 4000, {}, "Reference", nullptr},  // Xero allows 4000 characters
        {"BrandingThemeID", VARCHAR, 36, FLG_IGNORE, "BrandingThemeID", nullptr},
    }),
    MODIFIED_AFTER);
constexpr auto QUOTES_COLUMNS = columns(QUOTE_ID, QUOTE_DETAILS, LINE_ITEMS_XML);
// 16 columns. ModifiedAfter precedes the line position here, whereas in the receipt lines it
// follows it.
constexpr auto QUOTE_LINE_ITEMS_COLUMNS = columns(QUOTE_ID, MODIFIED_AFTER, LINE_ITEM_INDEX, LINE_ITEM_DETAILS);
// 36 columns: the id, 21 details, the position and 13 line columns.
constexpr auto QUOTE_LINE_ITEMS_ALL_COLUMNS = columns(QUOTE_ID, QUOTE_DETAILS, LINE_ITEM_INDEX, LINE_ITEM_DETAILS);

// The receipt as the record. EXPENSE_RECEIPT_ID has the same name and path, but is read from a
// Receipt element below an expense claim and has no FLG_FILTER.
constexpr column_info RECEIPT_ID[] = {
    {"ReceiptID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "ReceiptID", nullptr},
};

// 15 columns, ModifiedAfter last. Contact and user are nested elements of which only the ids are
// exposed.
constexpr auto RECEIPT_DETAILS = join<column_info>(
    rows({
        {"Date", DATE, 0, {}, "Date", nullptr},
        {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
        {"LineAmountTypes", VARCHAR, 16, {}, "LineAmountTypes", nullptr},
    }),
    LINE_ITEMS_COUNT,
    rows({
        {"UserID", VARCHAR, 36, FLG_NESTED, "User/UserID", nullptr},
        {"Reference", VARCHAR, 255, FLG_TSTAMP, "Reference", nullptr},  // free text, up to 255 characters
    }),
    TOTALS,
    rows({
        {"Status", VARCHAR, 16, {}, "Status", nullptr},
        {"ReceiptNumber", VARCHAR, 32, {}, "ReceiptNumber", nullptr},
        {"HasAttachments", TINYINT, 0, {}, "HasAttachments", nullptr},
        {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
        {"Url", LONGVARCHAR, 0, {}, "Url", nullptr},
    }),
    MODIFIED_AFTER);
constexpr auto RECEIPTS_COLUMNS = columns(RECEIPT_ID, RECEIPT_DETAILS, LINE_ITEMS_XML);
// Lines are keyed by position, as for quotes. The table entry carries FLG_REFETCH where the other
// line-item tables have FLG_PAGE or no extra flag, matching the Receipts table itself.
constexpr auto RECEIPT_LINE_ITEMS_COLUMNS = columns(RECEIPT_ID, LINE_ITEM_INDEX, MODIFIED_AFTER, LINE_ITEM_DETAILS);
constexpr auto RECEIPT_LINE_ITEMS_ALL_COLUMNS = columns(RECEIPT_ID, RECEIPT_DETAILS, LINE_ITEM_INDEX, LINE_ITEM_DETAILS);

constexpr column_info REPEATING_INVOICE_ID[] = {
    {"RepeatingInvoiceID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "RepeatingInvoiceID", nullptr},
};

// 18 columns and no ModifiedAfter, so the lists below have none either. The schedule is a nested
// element whose parts get the prefix Schedule. ScheduleDueDate is an INTEGER, not a date: it is a
// number that ScheduleDueDateType qualifies, while the start, next and end dates are real dates.
constexpr auto REPEATING_INVOICE_DETAILS = join<column_info>(
    rows({
        {"ContactID", VARCHAR, 36, FLG_NESTED, "Contact/ContactID", nullptr},
        {"SchedulePeriod", INTEGER, 0, FLG_NESTED, "Schedule/Period", nullptr},
        {"ScheduleUnit", VARCHAR, 16, FLG_NESTED, "Schedule/Unit", nullptr},
        {"ScheduleDueDate", INTEGER, 0, FLG_NESTED, "Schedule/DueDate", nullptr},
        {"ScheduleDueDateType", VARCHAR, 32, FLG_NESTED, "Schedule/DueDateType", nullptr},  // DAYSAFTERINVOICEMONTH exceeds 16 characters
        {"ScheduleStartDate", DATE, 0, FLG_NESTED, "Schedule/StartDate", nullptr},
        {"ScheduleNextScheduledDate", DATE, 0, FLG_NESTED, "Schedule/NextScheduledDate", nullptr},
        {"ScheduleEndDate", DATE, 0, FLG_NESTED, "Schedule/EndDate", nullptr},  // the element is Schedule/EndDate
        {"LineAmountTypes", VARCHAR, 16, {}, "LineAmountTypes", nullptr},
    }),
    LINE_ITEMS_COUNT,
    rows({
        {"Reference", VARCHAR, 255, FLG_TSTAMP, "Reference", nullptr},  // free text, up to 255 characters
        {"BrandingThemeID", VARCHAR, 36, FLG_IGNORE, "BrandingThemeID", nullptr},  // a GUID: never sent in the filter as text
        {"CurrencyCode", VARCHAR, 3, {}, "CurrencyCode", nullptr},
        {"Status", VARCHAR, 16, {}, "Status", nullptr},
    }),
    TOTALS,
    rows({
        {"HasAttachments", TINYINT, 0, {}, "HasAttachments", nullptr},
    }));
constexpr auto REPEATING_INVOICES_COLUMNS = columns(REPEATING_INVOICE_ID, REPEATING_INVOICE_DETAILS, LINE_ITEMS_XML);
// 15 columns, one fewer than the other lists with a line id and a discount rate, because
// ModifiedAfter is absent.
constexpr auto REPEATING_INVOICE_LINE_ITEMS_COLUMNS = columns(REPEATING_INVOICE_ID, LINE_ITEM_ID, LINE_ITEM_DETAILS);
constexpr auto REPEATING_INVOICE_LINE_ITEMS_ALL_COLUMNS = columns(REPEATING_INVOICE_ID, REPEATING_INVOICE_DETAILS, LINE_ITEM_ID, LINE_ITEM_DETAILS);

// Tax rates are keyed by name: FLG_INDEX without FLG_FILTER, and no GUID column. The row is shared
// by the three tax rate tables, so the name is what joins a component to its rate.
constexpr column_info TAX_RATE_NAME[] = {
    {"Name", VARCHAR, 48, FLG_INDEX, "Name", nullptr},
};

// Rates have four decimals, so 12.3456 keeps its digits, where amounts elsewhere have two.
// DisplayTaxRate and EffectiveRate are separate elements of the tax rate.
constexpr column_info TAX_RATE_DETAILS[] = {
    {"TaxType", VARCHAR, 32, {}, "TaxType", nullptr},
    {"TaxComponentsCount", INTEGER, 0, FLG_COUNT, "TaxComponents/TaxComponent", nullptr},
    {"Status", VARCHAR, 16, {}, "Status", nullptr},
    {"ReportTaxType", VARCHAR, 32, {}, "ReportTaxType", nullptr},
    {"CanApplyToAssets", TINYINT, 0, {}, "CanApplyToAssets", nullptr},
    {"CanApplyToEquity", TINYINT, 0, {}, "CanApplyToEquity", nullptr},
    {"CanApplyToExpenses", TINYINT, 0, {}, "CanApplyToExpenses", nullptr},
    {"CanApplyToLiabilities", TINYINT, 0, {}, "CanApplyToLiabilities", nullptr},
    {"CanApplyToRevenue", TINYINT, 0, {}, "CanApplyToRevenue", nullptr},
    {"DisplayTaxRate", NUMERIC, 4, {}, "DisplayTaxRate", nullptr},
    {"EffectiveRate", NUMERIC, 4, {}, "EffectiveRate", nullptr},
};

// The prefix TaxComponent keeps the component's name apart from the Name of the tax rate, which
// comes first in both lists that use this group. The path is still the plain Name, relative to the
// component.
constexpr column_info TAX_COMPONENT_DETAILS[] = {
    {"TaxComponentName", VARCHAR, 32, FLG_LVL1, "Name", nullptr},
    {"TaxComponentRate", NUMERIC, 4, FLG_LVL1, "Rate", nullptr},
    {"TaxComponentIsCompound", TINYINT, 0, FLG_LVL1, "IsCompound", nullptr},
};

constexpr auto TAX_RATES_COLUMNS = columns(
    TAX_RATE_NAME, TAX_RATE_DETAILS,
    rows({
        {"TaxComponents", LONGVARCHAR, 0, FLG_XML, "TaxComponents", nullptr},
    }));
constexpr auto TAX_RATE_TAX_COMPONENTS_COLUMNS = columns(TAX_RATE_NAME, TAX_COMPONENT_DETAILS);
// 15 columns: the name, 11 details and 3 of the component. TAX_RATES_COLUMNS has 13, with the XML
// list in place of the component columns.
constexpr auto TAX_RATE_TAX_COMPONENTS_ALL_COLUMNS = columns(TAX_RATE_NAME, TAX_RATE_DETAILS, TAX_COMPONENT_DETAILS);

constexpr column_info TRACKING_CATEGORY_ID[] = {
    {"TrackingCategoryID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "TrackingCategoryID", nullptr},
};

// OptionsCount counts the Option elements; the options themselves are in the XML column of the
// collection table and in the rows of the child tables.
constexpr column_info TRACKING_CATEGORY_DETAILS[] = {
    {"Name", VARCHAR, 100, {}, "Name", nullptr},  // Xero allows 100 characters
    {"Status", VARCHAR, 16, {}, "Status", nullptr},
    {"OptionsCount", INTEGER, 0, FLG_COUNT, "Options/Option", nullptr},
};

// The prefix TrackingOption separates the option's name and status from the Name and Status of its
// category, so the group serves the plain list and the "All" list without L1 names.
constexpr column_info TRACKING_OPTION_DETAILS[] = {
    {"TrackingOptionID", VARCHAR, 36, FLG_LVL1 | FLG_INDEX, "TrackingOptionID", nullptr},
    {"TrackingOptionName", VARCHAR, 100, FLG_LVL1, "Name", nullptr},  // Xero allows 100 characters
    {"TrackingOptionStatus", VARCHAR, 16, FLG_LVL1, "Status", nullptr},
};

constexpr auto TRACKING_CATEGORIES_COLUMNS = columns(
    TRACKING_CATEGORY_ID, TRACKING_CATEGORY_DETAILS,
    rows({
        {"Options", LONGVARCHAR, 0, FLG_XML, "Options", nullptr},
    }));
constexpr auto TRACKING_CATEGORY_OPTIONS_COLUMNS = columns(TRACKING_CATEGORY_ID, TRACKING_OPTION_DETAILS);
// Seven columns: category id, three category details and three option columns.
constexpr auto TRACKING_CATEGORY_OPTIONS_ALL_COLUMNS = columns(TRACKING_CATEGORY_ID, TRACKING_CATEGORY_DETAILS, TRACKING_OPTION_DETAILS);

// A user is read as a record of its own here. Expense claims and receipts refer to it by a nested
// UserID.
constexpr auto USERS_COLUMNS = columns(
    rows({
        {"UserID", VARCHAR, 36, FLG_FILTER | FLG_INDEX, "UserID", nullptr},
        {"EmailAddress", VARCHAR, 256, {}, "EmailAddress", nullptr},
        {"FirstName", VARCHAR, 256, {}, "FirstName", nullptr},
        {"LastName", VARCHAR, 256, {}, "LastName", nullptr},
        {"UpdatedDateUTC", TIMESTAMP, 0, FLG_TSTAMP, "UpdatedDateUTC", nullptr},
        {"IsSubscriber", TINYINT, 0, {}, "IsSubscriber", nullptr},
        {"OrganisationRole", VARCHAR, 32, {}, "OrganisationRole", nullptr},
        {"ModifiedAfter", TIMESTAMP, 0, FLG_MAFTER, "ModifiedAfter", nullptr},
    }));

// Endpoint and Guid carry flags that no other row in the catalogue has, FLG_HIST_EP and
// FLG_HIST_GUID, and are not ordinary elements such as Changes or User. The time of a change is
// given twice: DateUTCString as text and DateUTC as a timestamp.
constexpr auto HISTORY_COLUMNS = columns(
    rows({
        {"Endpoint", VARCHAR, 36, FLG_HIST_EP, "Endpoint", nullptr},
        {"Guid", VARCHAR, 36, FLG_HIST_GUID, "Guid", nullptr},
        {"Changes", VARCHAR, 32, {}, "Changes", nullptr},
        {"DateUTCString", VARCHAR, 64, {}, "DateUTCString", nullptr},
        {"DateUTC", TIMESTAMP, 0, FLG_TSTAMP, "DateUTC", nullptr},
        {"User", VARCHAR, 64, {}, "User", nullptr},
        {"Details", LONGVARCHAR, 0, {}, "Details", nullptr},
    }));

// Report header and row roles shared by the reports.
constexpr column_info REPORT_HEADER[] = {
    {"ReportDate", VARCHAR, 32, FLG_REPORT_HDR, "ReportDate", nullptr},
    {"UpdatedDateUTC", TIMESTAMP, 0, FLG_REPORT_HDR, "UpdatedDateUTC", nullptr},
    {"ReportTitle", VARCHAR, 128, FLG_REPORT_HDR | FLG_TITLE, "ReportTitle", nullptr},
};

// Read at the first report level, FLG_RPT_LVL1, between the header columns of the whole report and
// the cells of a row at level 2. Its value repeats on the rows of one section.
constexpr column_info REPORT_TITLE[] = {
    {"Title", VARCHAR, 32, FLG_RPT_LVL1, "Title", nullptr},
};

constexpr column_info REPORT_ACCOUNT[] = {
    {"Account", VARCHAR, 255, FLG_RPT_LVL2 | FLG_REQUIRED, "Value1", nullptr},  // an account name and code run past the column
};

// The numbers are shifted by one: cell 1 of a report row holds the label, such as the account, so
// the column Value1 reads cell Value2 and Value4 reads Value5. Keep the shift when adding columns.
constexpr column_info REPORT_VALUES_4[] = {
    {"Value1", VARCHAR, 32, FLG_RPT_LVL2, "Value2", nullptr},
    {"Value2", VARCHAR, 32, FLG_RPT_LVL2, "Value3", nullptr},
    {"Value3", VARCHAR, 32, FLG_RPT_LVL2, "Value4", nullptr},
    {"Value4", VARCHAR, 32, FLG_RPT_LVL2, "Value5", nullptr},
};

// Continues the shift: the column Value13 reads cell Value14. A row with fewer cells has nothing
// behind the later columns. Unlike the amounts of the accounting tables these are VARCHAR, so
// comparing or sorting them compares text.
constexpr auto REPORT_VALUES_13 = join<column_info>(
    REPORT_VALUES_4,
    rows({
        {"Value5", VARCHAR, 32, FLG_RPT_LVL2, "Value6", nullptr},
        {"Value6", VARCHAR, 32, FLG_RPT_LVL2, "Value7", nullptr},
        {"Value7", VARCHAR, 32, FLG_RPT_LVL2, "Value8", nullptr},
        {"Value8", VARCHAR, 32, FLG_RPT_LVL2, "Value9", nullptr},
        {"Value9", VARCHAR, 32, FLG_RPT_LVL2, "Value10", nullptr},
        {"Value10", VARCHAR, 32, FLG_RPT_LVL2, "Value11", nullptr},
        {"Value11", VARCHAR, 32, FLG_RPT_LVL2, "Value12", nullptr},
        {"Value12", VARCHAR, 32, FLG_RPT_LVL2, "Value13", nullptr},
        {"Value13", VARCHAR, 32, FLG_RPT_LVL2, "Value14", nullptr},
    }));

// At the third report level, below the cells; the other level 2 columns of a row belong to the
// same account.
constexpr column_info REPORT_ACCOUNT_ID[] = {
    {"AccountId", VARCHAR, 36, FLG_RPT_LVL3, "AccountId", nullptr},
};

// For FLG_PARAM rows the path field is the name of a query parameter, not an element. The
// lower-case spelling is what goes into the request, while SQL sees Date.
constexpr column_info REPORT_DATE_PARAM[] = {
    {"Date", TIMESTAMP, 0, FLG_PARAM, "date", nullptr},
};

// Shared by the reports that can compare several periods: profit and loss, budget summary and
// balance sheet.
constexpr column_info REPORT_PERIOD_PARAMS[] = {
    {"Periods", INTEGER, 0, FLG_PARAM, "periods", nullptr},
    {"Timeframe", VARCHAR, 16, FLG_PARAM, "timeframe", nullptr},
};

// Used by the profit and loss report and the balance sheet. The trial balance has PaymentsOnly
// without a standard layout, and so writes that row itself.
constexpr column_info REPORT_LAYOUT_PARAMS[] = {
    {"StandardLayout", TINYINT, 0, FLG_PARAM, "standardLayout", nullptr},
    {"PaymentsOnly", TINYINT, 0, FLG_PARAM, "paymentsOnly", nullptr},
};

// The reported range for profit and loss and the aged reports. Bank summary and bank statement
// write the same two rows inside their own lists.
constexpr column_info REPORT_RANGE_PARAMS[] = {
    {"FromDate", DATE, 0, FLG_PARAM, "fromDate", nullptr},
    {"ToDate", DATE, 0, FLG_PARAM, "toDate", nullptr},
};

// 12 columns in the order common to the reports: parameters, header, section title, then the cells
// of a row and the account id. Four value columns are enough for this report, where the others
// built on cell numbers take 13.
constexpr auto TRIAL_BALANCE_COLUMNS = columns(
    rows({
        {"Date", TIMESTAMP, 0, FLG_PARAM, "Date", nullptr},
        {"PaymentsOnly", TINYINT, 0, FLG_PARAM, "paymentsOnly", nullptr},
    }),
    REPORT_HEADER,
    rows({
        {"Title", VARCHAR, 16, FLG_RPT_LVL1, "Title", nullptr},
    }),
    REPORT_ACCOUNT, REPORT_VALUES_4, REPORT_ACCOUNT_ID);

// 29 columns. Tracking is chosen by category and option, with a second pair carrying the suffix 2.
// The label column is called Category here, so REPORT_ACCOUNT is replaced by a row of its own that
// reads the same cell, Value1.
constexpr auto PROFIT_AND_LOSS_COLUMNS = columns(
    REPORT_RANGE_PARAMS, REPORT_PERIOD_PARAMS,
    rows({
        {"TrackingCategoryID", VARCHAR, 36, FLG_PARAM, "trackingCategoryID", nullptr},
        {"TrackingOptionID", VARCHAR, 36, FLG_PARAM, "trackingOptionID", nullptr},  // a GUID is 36 characters
        {"TrackingCategoryID2", VARCHAR, 36, FLG_PARAM, "trackingCategoryID2", nullptr},
        {"TrackingOptionID2", VARCHAR, 36, FLG_PARAM, "trackingOptionID2", nullptr},  // a GUID is 36 characters
    }),
    REPORT_LAYOUT_PARAMS, REPORT_HEADER, REPORT_TITLE,
    rows({
        {"Category", VARCHAR, 255, FLG_RPT_LVL2 | FLG_REQUIRED, "Value1", nullptr},  // an account name and code run past the column
    }),
    REPORT_VALUES_13, REPORT_ACCOUNT_ID);

// Eight columns. REPORT_HEADER is not used because this list has no ReportDate. The cells are read
// by name instead of by number, and the two periods are DOUBLE, the one place in the catalogue
// with that type. Variance stays text and is the column marked FLG_REQUIRED.
constexpr auto EXECUTIVE_SUMMARY_COLUMNS = columns(
    REPORT_DATE_PARAM,
    rows({
        {"UpdatedDateUTC", TIMESTAMP, 0, FLG_REPORT_HDR, "UpdatedDateUTC", nullptr},
        {"ReportTitle", VARCHAR, 128, FLG_REPORT_HDR | FLG_TITLE, "ReportTitle", nullptr},
    }),
    REPORT_TITLE,
    rows({
        {"Category", VARCHAR, 32, FLG_RPT_LVL2, "Category", nullptr},
        {"Period1", DOUBLE, 0, FLG_RPT_LVL2, "Period1", nullptr},
        {"Period2", DOUBLE, 0, FLG_RPT_LVL2, "Period2", nullptr},
        {"Variance", VARCHAR, 16, FLG_RPT_LVL2 | FLG_REQUIRED, "Variance", nullptr},
    }));

// 21 columns. Writes the header rows itself, as the executive summary does, since it leaves out
// ReportDate. Each of the 13 value columns holds text.
constexpr auto BUDGET_SUMMARY_COLUMNS = columns(
    REPORT_DATE_PARAM, REPORT_PERIOD_PARAMS,
    rows({
        {"UpdatedDateUTC", TIMESTAMP, 0, FLG_REPORT_HDR, "UpdatedDateUTC", nullptr},
        {"ReportTitle", VARCHAR, 128, FLG_REPORT_HDR | FLG_TITLE, "ReportTitle", nullptr},
    }),
    REPORT_TITLE, REPORT_ACCOUNT, REPORT_VALUES_13, REPORT_ACCOUNT_ID);

// The one list that fills the last field, the report heading. It gives the caption as the report
// shows it, with spaces, while the path has none: OpeningBalance and Opening Balance. BankAccounts
// and AccountId name the same heading and differ in level, 2 for the text and 3 for the id. The
// amounts are NUMERIC with two decimals, unlike the text values of other reports.
constexpr auto BANK_SUMMARY_COLUMNS = columns(
    rows({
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
    }));

// 26 columns. The SQL names of the two tracking columns say category, but the request parameters
// are trackingOptionID1 and trackingOptionID2, so a query has to give the GUID of an option. The
// profit and loss report has separate columns for category and option.
constexpr auto BALANCE_SHEET_COLUMNS = columns(
    REPORT_DATE_PARAM, REPORT_PERIOD_PARAMS,
    rows({
        {"TrackingCategoryID1", VARCHAR, 36, FLG_PARAM, "trackingOptionID1", nullptr},  // the balance sheet is filtered by tracking option: parameter trackingOptionID1
        {"TrackingCategoryID2", VARCHAR, 36, FLG_PARAM, "trackingOptionID2", nullptr},  // the balance sheet is filtered by tracking option: parameter trackingOptionID2
    }),
    REPORT_LAYOUT_PARAMS, REPORT_HEADER, REPORT_TITLE, REPORT_ACCOUNT, REPORT_VALUES_13, REPORT_ACCOUNT_ID);

// The aged payables and receivables reports have the same columns.
constexpr auto AGED_BY_CONTACT = join<column_info>(
    rows({
        {"ContactID", VARCHAR, 36, FLG_PARAM, "contactID", nullptr},
    }),
    REPORT_DATE_PARAM, REPORT_RANGE_PARAMS, REPORT_HEADER, REPORT_TITLE,
    rows({
        {"RowDate", VARCHAR, 32, FLG_RPT_LVL2 | FLG_REQUIRED, "Date", nullptr},
    }),
    REPORT_VALUES_13);
// Two lists from one group, each with its own static array of 22 columns and an ending entry. A
// change in AGED_BY_CONTACT applies to both; a column for just one of the reports goes into that
// report's columns() call.
constexpr auto AGED_PAYABLES_BY_CONTACT_COLUMNS = columns(AGED_BY_CONTACT);
constexpr auto AGED_RECEIVABLES_BY_CONTACT_COLUMNS = columns(AGED_BY_CONTACT);

// Columns get meaningful names here although the cells are numbered: Date reads Value2,
// Description Value3, and so on to Balance with Value8. Description is marked FLG_REQUIRED. Amount
// and Balance are VARCHAR, so a client has to convert them before calculating.
constexpr auto BANK_STATEMENT_COLUMNS = columns(
    rows({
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
    }));

// SQL names and paths differ in three of the four rows: LastID reads LastId, LastHTTPCode reads
// Code and LastHTTPMessage reads LastMessage. The spelling of the path matters, as XML names are
// case-sensitive.
constexpr auto LAST_ID_COLUMNS = columns(
    rows({
        {"LastID", VARCHAR, 36, {}, "LastId", nullptr},
        {"Status", VARCHAR, 16, {}, "Status", nullptr},
        {"LastHTTPCode", INTEGER, 0, {}, "Code", nullptr},
        {"LastHTTPMessage", VARCHAR, 64, {}, "LastMessage", nullptr},
    }));

// The bodies appear in several forms. The XML ones combine FLG_XML with FLG_STRIP_WRAP, a flag
// used in this list alone, and the RAW ones are LONGVARBINARY, so they can hold bytes that are not
// text. The table entry also has FLG_INSERT, unlike the other tables made with report().
constexpr auto API_COLUMNS = columns(
    rows({
        {"URL", VARCHAR, 256, {}, "URL", nullptr},
        {"Method", VARCHAR, 20, {}, "Method", nullptr},
        {"Code", INTEGER, 0, {}, "Code", nullptr},
        {"XMLRequestBody", LONGVARCHAR, 0, FLG_XML | FLG_STRIP_WRAP, "XMLRequestBody", nullptr},
        {"JSONRequestBody", LONGVARCHAR, 0, {}, "JSONRequestBody", nullptr},
        {"RAWRequestBody", LONGVARBINARY, 0, {}, "RAWRequestBody", nullptr},
        {"Response", VARCHAR, 100, {}, "Response", nullptr},
        {"XMLResponseBody", LONGVARCHAR, 0, FLG_XML | FLG_STRIP_WRAP, "XMLResponseBody", nullptr},
        {"RAWResponseBody", LONGVARBINARY, 0, {}, "RAWResponseBody", nullptr},
    }));

// clang-format on

}  // namespace column_lists

namespace table_list {

using namespace column_lists;
// Table flags; they hide the column flags of the same name (FLG_LVL1, FLG_POFFSET).
using enum TableFlag;

// Every report and special table reads one report element.
constexpr Collection report(const char* xml) {
    // Supplies the record path that these tables have in common, so that an entry in TABLES gives
    // just the request path. With report("Reports/BankSummary") the collection is
    // {"Reports/BankSummary", "/Response/Reports/Report"}. History does not go through here, as
    // its records are HistoryRecord elements.
    return {xml, "/Response/Reports/Report"};
}

// Collections read by more than one table.
constexpr Collection BANK_TRANSACTIONS{"BankTransactions",
                                       "/Response/BankTransactions/BankTransaction"};
// Read by seven tables: Contacts and the plain and "All" tables of addresses, phones and persons.
// A collection read by a single table is written inside its entry in TABLES instead.
constexpr Collection CONTACTS{"Contacts", "/Response/Contacts/Contact"};
constexpr Collection CREDIT_NOTES{"CreditNotes", "/Response/CreditNotes/CreditNote"};
constexpr Collection EXPENSE_CLAIMS{"ExpenseClaims", "/Response/ExpenseClaims/ExpenseClaim"};
// Read by eleven tables, Invoices and five pairs of child tables. They all issue requests to the
// same path and differ in the child element they step down to.
constexpr Collection INVOICES{"Invoices", "/Response/Invoices/Invoice"};
constexpr Collection JOURNALS{"Journals", "/Response/Journals/Journal"};
constexpr Collection MANUAL_JOURNALS{"ManualJournals", "/Response/ManualJournals/ManualJournal"};
// The request path is singular, while the reply wraps its records in Organisations. Deriving one
// from the other would select no records.
constexpr Collection ORGANISATION{"Organisation", "/Response/Organisations/Organisation"};
constexpr Collection OVERPAYMENTS{"Overpayments", "/Response/Overpayments/Overpayment"};
constexpr Collection PREPAYMENTS{"Prepayments", "/Response/Prepayments/Prepayment"};
constexpr Collection PURCHASE_ORDERS{"PurchaseOrders", "/Response/PurchaseOrders/PurchaseOrder"};
constexpr Collection QUOTES{"Quotes", "/Response/Quotes/Quote"};
constexpr Collection RECEIPTS{"Receipts", "/Response/Receipts/Receipt"};
constexpr Collection REPEATING_INVOICES{"RepeatingInvoices",
                                        "/Response/RepeatingInvoices/RepeatingInvoice"};
constexpr Collection TAX_RATES{"TaxRates", "/Response/TaxRates/TaxRate"};
// The irregular singular, Category for Categories, is one reason why the record path is written
// out and not formed from the collection name.
constexpr Collection TRACKING_CATEGORIES{"TrackingCategories",
                                         "/Response/TrackingCategories/TrackingCategory"};

// The order of this list is the order of every listing.
// clang-format off
constexpr auto TABLES = join<table_info>(
    table("Accounts", {"Accounts", "/Response/Accounts/Account"}, FLG_INSERT | FLG_UPDATE | FLG_DELETE, ACCOUNTS_COLUMNS),
    table("BankTransactions", BANK_TRANSACTIONS, FLG_PAGE | FLG_INSERT | FLG_UPDATE, BANK_TRANSACTIONS_COLUMNS),
    children("BankTransactionLineItems", "BankTransactionLineItemsAll", BANK_TRANSACTIONS, FLG_PAGE, "LineItems/LineItem", BANK_TRANSACTION_LINE_ITEMS_COLUMNS, BANK_TRANSACTION_LINE_ITEMS_ALL_COLUMNS),
    table("BankTransfers", {"BankTransfers", "/Response/BankTransfers/BankTransfer"}, FLG_PUT | FLG_INSERT, BANK_TRANSFERS_COLUMNS),
    table("BrandingThemes", {"BrandingThemes", "/Response/BrandingThemes/BrandingTheme"}, {}, BRANDING_THEMES_COLUMNS),
    table("Contacts", CONTACTS, FLG_PAGE | FLG_INSERT | FLG_UPDATE, CONTACTS_COLUMNS),
    children("ContactAddresses", "ContactAddressesAll", CONTACTS, FLG_PAGE, "Addresses/Address", CONTACT_ADDRESSES_COLUMNS, CONTACT_ADDRESSES_ALL_COLUMNS),
    children("ContactPhones", "ContactPhonesAll", CONTACTS, FLG_PAGE, "Phones/Phone", CONTACT_PHONES_COLUMNS, CONTACT_PHONES_ALL_COLUMNS),
    children("ContactPersons", "ContactPersonsAll", CONTACTS, FLG_PAGE, "ContactPersons/ContactPerson", CONTACT_PERSONS_COLUMNS, CONTACT_PERSONS_ALL_COLUMNS),
    // a group's contacts come only with the group fetched by id
    table("ContactGroups", {"ContactGroups", "/Response/ContactGroups/ContactGroup"}, FLG_REFETCH | FLG_INSERT | FLG_UPDATE, CONTACT_GROUPS_COLUMNS),
    table("CreditNotes", CREDIT_NOTES, FLG_PAGE | FLG_INSERT | FLG_UPDATE, CREDIT_NOTES_COLUMNS),
    // child list only filled on paged list requests
    children("CreditNoteLineItems", "CreditNoteLineItemsAll", CREDIT_NOTES, FLG_PAGE, "LineItems/LineItem", CREDIT_NOTE_LINE_ITEMS_COLUMNS, CREDIT_NOTE_LINE_ITEMS_ALL_COLUMNS),
    // child list only filled on paged list requests
    children("CreditNoteAllocations", "CreditNoteAllocationsAll", CREDIT_NOTES, FLG_PAGE, "Allocations/Allocation", CREDIT_NOTE_ALLOCATIONS_COLUMNS, CREDIT_NOTE_ALLOCATIONS_ALL_COLUMNS),
    table("Currencies", {"Currencies", "/Response/Currencies/Currency"}, FLG_INSERT, CURRENCIES_COLUMNS),
    table("Employees", {"Employees", "/Response/Employees/Employee"}, FLG_INSERT, EMPLOYEES_COLUMNS),
    table("ExpenseClaims", EXPENSE_CLAIMS, FLG_INSERT, EXPENSE_CLAIMS_COLUMNS),
    children("ExpenseClaimsReceipts", "ExpenseClaimsReceiptsAll", EXPENSE_CLAIMS, {}, "Receipts/Receipt", EXPENSE_CLAIMS_RECEIPTS_COLUMNS, EXPENSE_CLAIMS_RECEIPTS_ALL_COLUMNS),
    children("ExpenseClaimsPayments", "ExpenseClaimsPaymentsAll", EXPENSE_CLAIMS, {}, "Payments/Payment", EXPENSE_CLAIMS_PAYMENTS_COLUMNS, EXPENSE_CLAIMS_PAYMENTS_ALL_COLUMNS),
    table("Invoices", INVOICES, FLG_PAGE | FLG_INSERT | FLG_UPDATE, INVOICES_COLUMNS),
    children("InvoiceLineItems", "InvoiceLineItemsAll", INVOICES, FLG_PAGE, "LineItems/LineItem", INVOICE_LINE_ITEMS_COLUMNS, INVOICE_LINE_ITEMS_ALL_COLUMNS),
    children("InvoicePayments", "InvoicePaymentsAll", INVOICES, FLG_PAGE, "Payments/Payment", INVOICE_PAYMENTS_COLUMNS, INVOICE_PAYMENTS_ALL_COLUMNS),
    children("InvoiceCreditNotes", "InvoiceCreditNotesAll", INVOICES, FLG_PAGE, "CreditNotes/CreditNote", INVOICE_CREDIT_NOTES_COLUMNS, INVOICE_CREDIT_NOTES_ALL_COLUMNS),
    children("InvoicePrepayments", "InvoicePrepaymentsAll", INVOICES, FLG_PAGE, "Prepayments/Prepayment", INVOICE_PREPAYMENTS_COLUMNS, INVOICE_PREPAYMENTS_ALL_COLUMNS),
    children("InvoiceOverpayments", "InvoiceOverpaymentsAll", INVOICES, FLG_PAGE, "Overpayments/Overpayment", INVOICE_OVERPAYMENTS_COLUMNS, INVOICE_OVERPAYMENTS_ALL_COLUMNS),
    table("Items", {"Items", "/Response/Items/Item"}, FLG_INSERT | FLG_UPDATE | FLG_DELETE, ITEMS_COLUMNS),
    table("Journals", JOURNALS, FLG_POFFSET, JOURNALS_COLUMNS),
    children("JournalLines", "JournalLinesAll", JOURNALS, FLG_POFFSET, "JournalLines/JournalLine", JOURNAL_LINES_COLUMNS, JOURNAL_LINES_ALL_COLUMNS),
    table("LinkedTransactions", {"LinkedTransactions", "/Response/LinkedTransactions/LinkedTransaction"}, FLG_PAGE | FLG_INSERT | FLG_UPDATE | FLG_DELETE, LINKED_TRANSACTIONS_COLUMNS),
    table("ManualJournals", MANUAL_JOURNALS, FLG_PAGE | FLG_INSERT | FLG_UPDATE, MANUAL_JOURNALS_COLUMNS),
    children("ManualJournalLines", "ManualJournalLinesAll", MANUAL_JOURNALS, FLG_PAGE, "JournalLines/JournalLine", MANUAL_JOURNAL_LINES_COLUMNS, MANUAL_JOURNAL_LINES_ALL_COLUMNS),
    table("Organisation", ORGANISATION, {}, ORGANISATION_COLUMNS),
    table("OrganisationAddresses", ORGANISATION, FLG_LVL1, ORGANISATION_ADDRESSES_COLUMNS, "Addresses/Address"),
    table("OrganisationPhones", ORGANISATION, FLG_LVL1, ORGANISATION_PHONES_COLUMNS, "Phones/Phone"),
    table("OrganisationExternalLinks", ORGANISATION, FLG_LVL1, ORGANISATION_EXTERNAL_LINKS_COLUMNS, "ExternalLinks/ExternalLink"),
    table("Overpayments", OVERPAYMENTS, FLG_PAGE, OVERPAYMENTS_COLUMNS),
    children("OverpaymentLineItems", "OverpaymentLineItemsAll", OVERPAYMENTS, FLG_PAGE, "LineItems/LineItem", OVERPAYMENT_LINE_ITEMS_COLUMNS, OVERPAYMENT_LINE_ITEMS_ALL_COLUMNS),
    children("OverpaymentAllocations", "OverpaymentAllocationsAll", OVERPAYMENTS, FLG_PAGE, "Allocations/Allocation", OVERPAYMENT_ALLOCATIONS_COLUMNS, OVERPAYMENT_ALLOCATIONS_ALL_COLUMNS),
    children("OverpaymentPayments", "OverpaymentPaymentsAll", OVERPAYMENTS, FLG_PAGE, "Payments/Payment", OVERPAYMENT_PAYMENTS_COLUMNS, OVERPAYMENT_PAYMENTS_ALL_COLUMNS),
    table("Payments", {"Payments", "/Response/Payments/Payment"}, FLG_INSERT | FLG_UPDATE, PAYMENTS_COLUMNS),
    table("Prepayments", PREPAYMENTS, FLG_PAGE, PREPAYMENTS_COLUMNS),
    children("PrepaymentLineItems", "PrepaymentLineItemsAll", PREPAYMENTS, FLG_PAGE, "LineItems/LineItem", PREPAYMENT_LINE_ITEMS_COLUMNS, PREPAYMENT_LINE_ITEMS_ALL_COLUMNS),
    children("PrepaymentAllocations", "PrepaymentAllocationsAll", PREPAYMENTS, FLG_PAGE, "Allocations/Allocation", PREPAYMENT_ALLOCATIONS_COLUMNS, PREPAYMENT_ALLOCATIONS_ALL_COLUMNS),
    table("PurchaseOrders", PURCHASE_ORDERS, FLG_PAGE | FLG_INSERT | FLG_UPDATE, PURCHASE_ORDERS_COLUMNS),
    children("PurchaseOrderLineItems", "PurchaseOrderLineItemsAll", PURCHASE_ORDERS, FLG_PAGE, "LineItems/LineItem", PURCHASE_ORDER_LINE_ITEMS_COLUMNS, PURCHASE_ORDER_LINE_ITEMS_ALL_COLUMNS),
    table("Quotes", QUOTES, FLG_PAGE | FLG_INSERT | FLG_UPDATE, QUOTES_COLUMNS),
    // child list only filled on paged list requests
    children("QuoteLineItems", "QuoteLineItemsAll", QUOTES, FLG_PAGE, "LineItems/LineItem", QUOTE_LINE_ITEMS_COLUMNS, QUOTE_LINE_ITEMS_ALL_COLUMNS),
    table("Receipts", RECEIPTS, FLG_REFETCH | FLG_INSERT | FLG_UPDATE, RECEIPTS_COLUMNS),
    children("ReceiptLineItems", "ReceiptLineItemsAll", RECEIPTS, FLG_REFETCH, "LineItems/LineItem", RECEIPT_LINE_ITEMS_COLUMNS, RECEIPT_LINE_ITEMS_ALL_COLUMNS),
    table("RepeatingInvoices", REPEATING_INVOICES, FLG_INSERT | FLG_UPDATE, REPEATING_INVOICES_COLUMNS),
    children("RepeatingInvoiceLineItems", "RepeatingInvoiceLineItemsAll", REPEATING_INVOICES, {}, "LineItems/LineItem", REPEATING_INVOICE_LINE_ITEMS_COLUMNS, REPEATING_INVOICE_LINE_ITEMS_ALL_COLUMNS),
    table("TaxRates", TAX_RATES, FLG_INSERT | FLG_UPDATE, TAX_RATES_COLUMNS),
    children("TaxRateTaxComponents", "TaxRateTaxComponentsAll", TAX_RATES, {}, "TaxComponents/TaxComponent", TAX_RATE_TAX_COMPONENTS_COLUMNS, TAX_RATE_TAX_COMPONENTS_ALL_COLUMNS),
    table("TrackingCategories", TRACKING_CATEGORIES, FLG_INSERT | FLG_UPDATE | FLG_DELETE, TRACKING_CATEGORIES_COLUMNS),
    children("TrackingCategoryOptions", "TrackingCategoryOptionsAll", TRACKING_CATEGORIES, {}, "Options/Option", TRACKING_CATEGORY_OPTIONS_COLUMNS, TRACKING_CATEGORY_OPTIONS_ALL_COLUMNS),
    table("Users", {"Users", "/Response/Users/User"}, {}, USERS_COLUMNS),
    table("History", {"History", "/Response/HistoryRecords/HistoryRecord"}, {}, HISTORY_COLUMNS),
    table("TrialBalance", report("Reports/TrialBalance"), FLG_REPORT, TRIAL_BALANCE_COLUMNS),
    table("ProfitAndLoss", report("Reports/ProfitAndLoss"), FLG_REPORT, PROFIT_AND_LOSS_COLUMNS),
    table("ExecutiveSummary", report("Reports/ExecutiveSummary"), FLG_REPORT, EXECUTIVE_SUMMARY_COLUMNS),
    table("BudgetSummary", report("Reports/BudgetSummary"), FLG_REPORT, BUDGET_SUMMARY_COLUMNS),
    table("BankSummary", report("Reports/BankSummary"), FLG_REPORT | FLG_NOHEADER, BANK_SUMMARY_COLUMNS),
    table("BalanceSheet", report("Reports/BalanceSheet"), FLG_REPORT, BALANCE_SHEET_COLUMNS),
    table("AgedPayablesByContact", report("Reports/AgedPayablesByContact"), FLG_REPORT, AGED_PAYABLES_BY_CONTACT_COLUMNS),
    table("AgedReceivablesByContact", report("Reports/AgedReceivablesByContact"), FLG_REPORT, AGED_RECEIVABLES_BY_CONTACT_COLUMNS),
    table("BankStatement", report("Reports/BankStatement"), FLG_REPORT | FLG_NOHEADER, BANK_STATEMENT_COLUMNS),
    table("LastId", report("Reports/LastId"), FLG_REPORT | FLG_NOHEADER, LAST_ID_COLUMNS),
    table("API", report("Reports/Api"), FLG_REPORT | FLG_NOHEADER | FLG_INSERT, API_COLUMNS),
    table_info{});
// clang-format on

}  // namespace table_list

}  // namespace

// The list and its ending entry: the bound is checked against XERO_TABLE_COUNT.
constexpr const table_info (&table_names)[XERO_TABLE_COUNT + 1] = table_list::TABLES.items;
