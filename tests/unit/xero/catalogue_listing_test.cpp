// Catalog listings of the Xero backend: what SQLTables, SQLColumns,
// SQLPrimaryKeys, SQLSpecialColumns and SQLStatistics see from the backend.
#include "xero/catalogue_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// All rows of a listing, each as the texts of the given columns ("NULL" for null).
std::vector<std::string> rows(CatalogueListing& l, std::vector<int> columns) {
    // Reading uses the listing up: a second pass over it finds no rows until another catalogue
    // call fills it. A null cell still takes its place in the text, so a schema row reads
    // NULL|DBO|NULL.
    std::vector<std::string> out;
    while (l.fetch() == CATALOGUE_SUCCESS) {
        std::string row;
        for (int c : columns) {
            if (!row.empty()) row += "|";
            row += l.is_null(c) ? "NULL" : l.text(c);
        }
        out.push_back(row);
    }
    return out;
}

// Uses the listing up just as rows does, so a test calls one or the other after each catalogue
// call, not both.
size_t count_rows(CatalogueListing& l) {
    size_t n = 0;
    while (l.fetch() == CATALOGUE_SUCCESS) ++n;
    return n;
}

// Strings are passed as null-terminated (SQL_NTS); a null pointer stands for an argument not
// given, and a null types means no restriction by type.
int tables(CatalogueListing& l, const char* catalog, const char* schema, const char* name,
           const char* types, const CatalogueOptions& options = {}) {
    return catalogue_tables(l, options, catalog, SQL_NTS, schema, SQL_NTS, name, SQL_NTS, types,
                            SQL_NTS);
}

// A pattern that starts with % selects all 93 tables whatever follows it. Others are compared as
// exact, case-sensitive names, so "Invoice%" finds nothing although several tables begin with
// Invoice.
TEST(CatalogueTables, PatternsSelectAllOrOneExactName) {
    CatalogueListing l;
    struct Case {
        const char* pattern;
        size_t expected;
    } cases[] =
        {
            {nullptr, 93},   {"%", 93},       {"%anything", 93},
            {"Invoice%", 0}, {"Invoices", 1}, {"invoices", 0},
            {"Invoice", 0},  {"", 0},         {"Bank\\Transfers", 1},  // escapes are removed
        };
    // One listing serves all cases, which works because each catalogue call replaces the previous
    // rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern ? c.pattern : "(null)");
        ASSERT_EQ(tables(l, nullptr, nullptr, c.pattern, nullptr), CATALOGUE_SUCCESS);
        EXPECT_EQ(l.kind(), BKE_ITER_TYPE_TABLES);
        EXPECT_EQ(count_rows(l), c.expected);
    }
    // A counted name is cut at its length.
    ASSERT_EQ(catalogue_tables(l, {}, nullptr, 0, nullptr, 0, "InvoicesXYZ", 8, nullptr, 0),
              CATALOGUE_SUCCESS);
    EXPECT_EQ(rows(l, {3}), std::vector<std::string>{"Invoices"});
}

// Rows come in the order of the catalogue, not alphabetically: Accounts is first and API last.
// Reordering the tables therefore breaks this test.
TEST(CatalogueTables, RowsInCatalogueOrderWithTheirTypes) {
    CatalogueListing l;
    ASSERT_EQ(tables(l, nullptr, nullptr, "%", nullptr), CATALOGUE_SUCCESS);
    auto all = rows(l, {1, 2, 3, 4, 5});
    // An ASSERT, since front, back and the index below need the rows to be there.
    ASSERT_EQ(all.size(), 93u);
    EXPECT_EQ(all.front(), "XERO|DBO|Accounts|TABLE|NULL");
    EXPECT_EQ(all[2], "XERO|DBO|BankTransactionLineItems|VIEW|NULL");
    EXPECT_EQ(all.back(), "XERO|DBO|API|VIEW|NULL");
}

// The type list decides between everything and nothing; it does not pick out rows. One acceptable
// entry is enough, so 'SYNONYM', 'VIEW' gives all 93 while SYNONYM alone gives 0. Quotes are
// optional, but an opening quote without its closing one matches nothing.
TEST(CatalogueTables, TypeListsNameTablesOrNothing) {
    CatalogueListing l;
    struct Case {
        const char* types;
        size_t expected;
    } cases[] = {
        {"'TABLE'", 93}, {"TABLE", 93},         {"\"VIEW\"", 93},
        {"views", 93},   {"SYSTEM TABLES", 93}, {"'SYNONYM', 'VIEW'", 93},
        {"SYNONYM", 0},  {"'TABLE", 0},         {"", 93},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.types);
        ASSERT_EQ(tables(l, nullptr, nullptr, "%", c.types), CATALOGUE_SUCCESS);
        EXPECT_EQ(count_rows(l), c.expected);
    }
    // Line-item tables are listed under 'TABLE' too, typed VIEW.
    ASSERT_EQ(tables(l, nullptr, nullptr, "InvoiceLineItems", "'TABLE'"), CATALOGUE_SUCCESS);
    EXPECT_EQ(rows(l, {4}), std::vector<std::string>{"VIEW"});
}

// A % as catalog or as schema, with no table named, asks which catalogs or schemas exist. The
// single row then fills just the column asked for and leaves the others null.
TEST(CatalogueTables, CatalogAndSchemaEnumerations) {
    CatalogueListing l;
    ASSERT_EQ(tables(l, "%", "", "", nullptr), CATALOGUE_SUCCESS);
    EXPECT_EQ(l.kind(), BKE_ITER_TYPE_CATALOGS);
    EXPECT_EQ(rows(l, {1, 2, 3}), std::vector<std::string>{"XERO|NULL|NULL"});

    ASSERT_EQ(tables(l, "", "%", nullptr, nullptr), CATALOGUE_SUCCESS);
    EXPECT_EQ(l.kind(), BKE_ITER_TYPE_SCHEMAS);
    EXPECT_EQ(rows(l, {1, 2, 3}), std::vector<std::string>{"NULL|DBO|NULL"});

    // With a table name it is an ordinary table listing.
    ASSERT_EQ(tables(l, "%", "", "Users", nullptr), CATALOGUE_SUCCESS);
    EXPECT_EQ(rows(l, {3}), std::vector<std::string>{"Users"});
}

// The suffix is taken off when what remains is a reserved word, compared without regard to case
// and returned as written: select_X becomes select. ORDER_X becomes ORDER, but Invoices_X stays
// whole. A null suffix turns the mapping off, and a name that is nothing but the suffix is kept.
TEST(CatalogueTables, KeywordSuffixMapsReservedWords) {
    EXPECT_EQ(map_keyword("ORDER_X", "_X"), "ORDER");
    EXPECT_EQ(map_keyword("select_X", "_X"), "select");
    EXPECT_EQ(map_keyword("Invoices_X", "_X"), "Invoices_X");  // not a reserved word
    EXPECT_EQ(map_keyword("ORDER_X", nullptr), "ORDER_X");
    EXPECT_EQ(map_keyword("_X", "_X"), "_X");
    EXPECT_TRUE(is_sql_reserved_word("@@identity"));
    EXPECT_FALSE(is_sql_reserved_word("Invoices"));

    EXPECT_EQ(catalogue_keyword_suffix(""), nullptr);
    EXPECT_EQ(catalogue_keyword_suffix(nullptr), nullptr);
    EXPECT_STREQ(catalogue_keyword_suffix("_kw"), "_kw");

    // The setting is matched as a whole word without regard to case, so "y" and "11" do not count
    // as "yes" and "1".
    for (const char* on : {"yes", "YES", "True", "1"})
        EXPECT_TRUE(catalogue_disguise_long(on)) << on;
    for (const char* off : {"", "no", "0", "11", "y"})
        EXPECT_FALSE(catalogue_disguise_long(off)) << off;
    EXPECT_FALSE(catalogue_disguise_long(nullptr));

    // A mapped pattern that names no table lists nothing.
    CatalogueListing l;
    // ORDER_X is looked up as ORDER, which is no table; the call still succeeds and gives no rows.
    CatalogueOptions options;
    options.map_keyword = "_X";
    ASSERT_EQ(tables(l, nullptr, nullptr, "ORDER_X", nullptr, options), CATALOGUE_SUCCESS);
    EXPECT_EQ(count_rows(l), 0u);
}

// Catalog and schema are left out; a null table or column means all of them.
int columns(CatalogueListing& l, const char* table, const char* column,
            const CatalogueOptions& options = {}) {
    return catalogue_columns(l, options, nullptr, 0, nullptr, 0, table, SQL_NTS, column, SQL_NTS);
}

TEST(CatalogueColumns, DescribesEachTypeAsListed) {
    CatalogueListing l;
    // SQLColumns positions: table, column, data type, type name, size, buffer length, decimal
    // digits, radix, nullable, then SQL data type, datetime subcode, octet length, ordinal and
    // is-nullable. Remarks and default (12 and 13) are skipped. InvoiceID thus reads: type -9,
    // size 36, buffer 72, ordinal 1, not nullable.
    const std::vector<int> cols = {3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18};
    struct Case {
        const char* table;
        const char* column;
        std::string expected;
    } cases[] = {
        {"Invoices", "InvoiceID", "Invoices|InvoiceID|-9|VARCHAR|36|72|NULL|0|0|-9|0|36|1|No"},
        {"Invoices", "SubTotal", "Invoices|SubTotal|2|NUMERIC|21|19|2|10|1|2|0|0|11|Yes"},
        {"Invoices", "Date", "Invoices|Date|91|DATE|10|6|NULL|0|1|9|1|0|6|Yes"},
        {"Invoices", "UpdatedDateUTC",
         "Invoices|UpdatedDateUTC|93|TIMESTAMP|23|16|NULL|0|1|9|3|0|15|Yes"},
        {"Invoices", "LineItemsCount",
         "Invoices|LineItemsCount|4|INTEGER|9|4|NULL|0|1|4|0|0|10|Yes"},
        {"Invoices", "SentToContact",
         "Invoices|SentToContact|-6|TINYINT|3|1|NULL|0|1|-6|0|0|21|Yes"},
        {"Invoices", "LineItems",
         "Invoices|LineItems|-10|LONGNVARCHAR|2147483647|2147483647|NULL|0|1|-10|0|2147483647|35|"
         "Yes"},
        {"ExecutiveSummary", "Period1",
         "ExecutiveSummary|Period1|8|DOUBLE|19|8|NULL|10|1|8|0|0|6|Yes"},
        {"API", "RAWRequestBody",
         "API|RAWRequestBody|-4|LONGVARBINARY|2147483647|2147483647|NULL|0|1|-4|0|2147483647|6|"
         "Yes"},
        {"Currencies", "Code", "Currencies|Code|-9|VARCHAR|3|6|NULL|0|1|-9|0|3|1|Yes"},
        {"TaxRates", "DisplayTaxRate",
         "TaxRates|DisplayTaxRate|2|NUMERIC|21|19|4|10|1|2|0|0|11|Yes"},
        {"InvoiceLineItems", "LineItemID",
         "InvoiceLineItems|LineItemID|-9|VARCHAR|36|72|NULL|0|0|-9|0|36|2|No"},
    };
    // The expected rows hold several rules. Character buffers are twice the size (36 gives 72, 3
    // gives 6), while the octet length stays at the size. NUMERIC keeps a buffer length of 19
    // whether the scale is 2 or 4. Dates and timestamps share SQL data type 9 and differ in the
    // subcode, 1 or 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        ASSERT_EQ(columns(l, c.table, c.column), CATALOGUE_SUCCESS);
        EXPECT_EQ(rows(l, cols), std::vector<std::string>{c.expected});
    }
}

// For ODBC 2 the data type in column 5 changes from 93 to 11 and from 91 to 9, while columns 14
// and 15 stay as they are for version 3.
TEST(CatalogueColumns, OdbcTwoDatesAndDisguisedLongs) {
    CatalogueListing l;
    CatalogueOptions odbc2;
    odbc2.odbc_version = 2;
    ASSERT_EQ(columns(l, "Invoices", "UpdatedDateUTC", odbc2), CATALOGUE_SUCCESS);
    EXPECT_EQ(rows(l, {5, 14, 15}), std::vector<std::string>{"11|9|3"});
    ASSERT_EQ(columns(l, "Invoices", "Date", odbc2), CATALOGUE_SUCCESS);
    EXPECT_EQ(rows(l, {5, 14, 15}), std::vector<std::string>{"9|9|1"});

    CatalogueOptions disguise;
    // Disguising affects column 14 and leaves column 5 long: Url gives -10 with -9, and the binary
    // RAWResponseBody gives -4 with -3.
    disguise.disguise_long = true;
    ASSERT_EQ(columns(l, "Invoices", "Url", disguise), CATALOGUE_SUCCESS);
    EXPECT_EQ(rows(l, {5, 14}), std::vector<std::string>{"-10|-9"});
    ASSERT_EQ(columns(l, "API", "RAWResponseBody", disguise), CATALOGUE_SUCCESS);
    EXPECT_EQ(rows(l, {5, 14}), std::vector<std::string>{"-4|-3"});
}

TEST(CatalogueColumns, PatternsAreAllOrExact) {
    CatalogueListing l;
    size_t total = 0;
    // The expected total is summed from the table array itself, so adding a column or table needs
    // no change here. A null pattern and % must both reach it.
    for (const table_info* t = table_names; t->table_name; ++t) total += t->column_count;
    ASSERT_EQ(columns(l, nullptr, nullptr), CATALOGUE_SUCCESS);
    EXPECT_EQ(count_rows(l), total);
    ASSERT_EQ(columns(l, "%", "%"), CATALOGUE_SUCCESS);
    EXPECT_EQ(count_rows(l), total);

    // Ordinals count from 1 within the table, so the 18 columns of Accounts end at 18.
    ASSERT_EQ(columns(l, "Accounts", "%"), CATALOGUE_SUCCESS);
    auto ordinals = rows(l, {17});
    ASSERT_EQ(ordinals.size(), 18u);
    EXPECT_EQ(ordinals.front(), "1");
    EXPECT_EQ(ordinals.back(), "18");

    ASSERT_EQ(columns(l, "%", "InvoiceID"), CATALOGUE_SUCCESS);
    EXPECT_GT(count_rows(l), 10u);  // every invoice table and the allocations
    // The table and column patterns follow the same rule as in the table listing: an inner or
    // trailing % is no wildcard, and case counts.
    ASSERT_EQ(columns(l, "Invoice%", nullptr), CATALOGUE_SUCCESS);
    EXPECT_EQ(count_rows(l), 0u);
    ASSERT_EQ(columns(l, "Accounts", "accountid"), CATALOGUE_SUCCESS);
    EXPECT_EQ(count_rows(l), 0u);
}

// Takes a table name rather than a pattern, and the lookup ignores case, unlike the table and
// column listings.
int primary_keys(CatalogueListing& l, const char* table) {
    return catalogue_primary_keys(l, nullptr, 0, nullptr, 0, table, SQL_NTS);
}

// One row per key column, with column 5 giving its place in the key from 1. The key name in column
// 6 is null.
TEST(CatalogueKeys, PrimaryKeysFollowTheKeyColumns) {
    CatalogueListing l;
    ASSERT_EQ(primary_keys(l, "InvoiceLineItems"), CATALOGUE_SUCCESS);
    EXPECT_EQ(l.kind(), BKE_ITER_TYPE_PRIMARY_KEY);
    EXPECT_EQ(rows(l, {1, 2, 3, 4, 5, 6}),
              (std::vector<std::string>{"XERO|DBO|InvoiceLineItems|InvoiceID|1|NULL",
                                        "XERO|DBO|InvoiceLineItems|LineItemID|2|NULL"}));
    // The table's own spelling, whatever the caller's case.
    ASSERT_EQ(primary_keys(l, "INVOICES"), CATALOGUE_SUCCESS);
    EXPECT_EQ(rows(l, {3, 4, 5}), std::vector<std::string>{"Invoices|InvoiceID|1"});
    // A table without a key is a success with no rows; an unknown or null name is
    // CATALOGUE_TABLE_NOT_FOUND. Callers have to tell the two apart by the return code.
    ASSERT_EQ(primary_keys(l, "ContactAddresses"), CATALOGUE_SUCCESS);
    EXPECT_EQ(count_rows(l), 0u);
    EXPECT_EQ(primary_keys(l, "NoSuchTable"), CATALOGUE_TABLE_NOT_FOUND);
    EXPECT_EQ(count_rows(l), 0u);
    EXPECT_EQ(primary_keys(l, nullptr), CATALOGUE_TABLE_NOT_FOUND);
}

TEST(CatalogueKeys, BestRowIdentifier) {
    CatalogueListing l;
    // Scope and nullability are fixed here; the cases differ in identifier type and table.
    auto special = [&](int type, const char* table) {
        return catalogue_special_columns(l, type, nullptr, 0, nullptr, 0, table, SQL_NTS,
                                         SQL_SCOPE_SESSION, SQL_NULLABLE);
    };
    // The best row identifier is the primary key, one row per key column. Column 1 is the scope, 2
    // for SQL_SCOPE_SESSION, and column 8 is 1, SQL_PC_NOT_PSEUDO. QuoteID appears here as type 12
    // with length 36, not as the -9 and 72 that the column listing uses for such keys.
    ASSERT_EQ(special(SQL_BEST_ROWID, "QuoteLineItems"), CATALOGUE_SUCCESS);
    EXPECT_EQ(rows(l, {1, 2, 3, 4, 5, 6, 7, 8}),
              (std::vector<std::string>{"2|QuoteID|12|VARCHAR|36|36|NULL|1",
                                        "2|LineItemIndex|4|INTEGER|9|4|NULL|1"}));
    // There is no row version column to offer, so SQL_ROWVER succeeds with an empty result for a
    // table that does have a key.
    ASSERT_EQ(special(SQL_ROWVER, "QuoteLineItems"), CATALOGUE_SUCCESS);
    EXPECT_EQ(count_rows(l), 0u);
    ASSERT_EQ(special(SQL_BEST_ROWID, "ContactPhones"), CATALOGUE_SUCCESS);
    EXPECT_EQ(count_rows(l), 0u);
    EXPECT_EQ(special(SQL_BEST_ROWID, "Nope"), CATALOGUE_TABLE_NOT_FOUND);
}

TEST(CatalogueKeys, StatisticsGiveTableRowThenKeyRows) {
    CatalogueListing l;
    auto stats = [&](const char* table) {
        return catalogue_statistics(l, nullptr, 0, nullptr, 0, table, SQL_NTS, SQL_INDEX_ALL,
                                    SQL_QUICK);
    };
    const std::vector<int> cols = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    ASSERT_EQ(stats("Invoices"), CATALOGUE_SUCCESS);
    // Column 7 tells the rows apart: 0 is the statistics row of the table, 3 (SQL_INDEX_OTHER) an
    // index row. The 0 in column 4 of the index row, NON_UNIQUE, marks the key as unique. Counts
    // such as cardinality stay null.
    EXPECT_EQ(rows(l, cols),
              (std::vector<std::string>{
                  "XERO|DBO|Invoices|NULL|NULL|NULL|0|NULL|NULL|NULL|NULL|NULL|NULL",
                  "XERO|DBO|Invoices|0|NULL|Primary|3|1|InvoiceID|NULL|NULL|NULL|NULL"}));
    ASSERT_EQ(stats("ContactPersons"), CATALOGUE_SUCCESS);
    // A key of two columns gives two rows under the same index name, Primary, numbered 1 and 2 in
    // column 8.
    EXPECT_EQ(rows(l, {6, 8, 9}), (std::vector<std::string>{"NULL|NULL|NULL", "Primary|1|ContactID",
                                                            "Primary|2|ContactOffset"}));
    ASSERT_EQ(stats("ContactAddresses"), CATALOGUE_SUCCESS);
    // Without a key, just the table row is left.
    EXPECT_EQ(count_rows(l), 1u);
    EXPECT_EQ(stats("Nope"), CATALOGUE_TABLE_NOT_FOUND);
}

TEST(CatalogueListingData, CellsReadAsValues) {
    CatalogueListing l;
    // Builds a listing by hand: reset fixes the kind and the four columns, add_row opens a row,
    // and the setters fill it. Column 3 is left unset on purpose, to be read as null later.
    l.reset(BKE_ITER_TYPE_TABLES, 4);
    l.add_row();
    l.set_text(1, "Invoices");
    l.set_int(2, -9);
    // One more than 2147483647, the largest 32-bit integer, so it has to come back as
    // VALUE_TYPE_BIGINT, whereas -9 comes back as VALUE_TYPE_INTEGER.
    l.set_int(4, 2147483648LL);  // beyond 32 bits
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    Value* v = NewValue(pool);
    // The row exists already, but reading needs a current row and only fetch makes one.
    EXPECT_EQ(l.get_data(1, *v), CATALOGUE_ERROR);  // not fetched

    ASSERT_EQ(l.fetch(), CATALOGUE_SUCCESS);
    ASSERT_EQ(l.get_data(1, *v), CATALOGUE_SUCCESS);
    ASSERT_EQ(v->data_type, VALUE_TYPE_STRING);
    EXPECT_FALSE(v->isnull);
    EXPECT_STREQ(v->x.sval, "Invoices");

    ASSERT_EQ(l.get_data(2, *v), CATALOGUE_SUCCESS);
    ASSERT_EQ(v->data_type, VALUE_TYPE_INTEGER);
    EXPECT_EQ(v->x.ival, -9);
    ASSERT_EQ(l.get_data(4, *v), CATALOGUE_SUCCESS);
    ASSERT_EQ(v->data_type, VALUE_TYPE_BIGINT);
    EXPECT_EQ(v->x.bigint, 2147483648LL);

    // v still holds the big integer from the previous read, so the null flag has to be set anew by
    // this call.
    ASSERT_EQ(l.get_data(3, *v), CATALOGUE_SUCCESS);
    EXPECT_TRUE(v->isnull);
    // Columns run from 1 to the 4 given to reset, so both 5 and 0 are refused.
    EXPECT_EQ(l.get_data(5, *v), CATALOGUE_ERROR);
    EXPECT_EQ(l.get_data(0, *v), CATALOGUE_ERROR);

    // Passing the last row leaves no current row, so reading fails again, and a further fetch
    // keeps answering no data rather than starting over.
    EXPECT_EQ(l.fetch(), CATALOGUE_NO_DATA);
    EXPECT_EQ(l.get_data(1, *v), CATALOGUE_ERROR);
    EXPECT_EQ(l.fetch(), CATALOGUE_NO_DATA);
    // The value lives in the pool, so it is released first.
    release_value(v);
    cv_mem_release_handle(pool);
}

}  // namespace
