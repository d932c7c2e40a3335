// The catalogue's data-source operations, driven as the data access layer
// drives them: descriptions from a backend source (not connected: the
// catalogue needs no connection), catalog listings and definition refusals
// from its cursor, diagnostics read back from recording sinks.
#include "xero/catalogue_bke.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend_test_util.h"
#include "xero/backend_source.h"
#include "xero/session.h"

namespace {

// Runs a backend source, and cursors opened on its session, against known facts of the table
// catalogue. A description takes two steps: the table call yields a column count, which sizes the
// array the column call then fills. Cursor tests request a listing first, then fetch and read it,
// and the next request on the same cursor replaces it. Descriptions and cursors report to separate
// sinks, so a test can tell which side posted a message. Each test gets a fresh fixture, so a
// session setting or a recorded message does not reach the next test.
class CatalogueBke : public ::testing::Test {
  protected:
    // Sends a full XERO and DBO qualified name, while the two helpers below leave catalog and
    // schema null, so both ways of naming a table are exercised. A null name is passed on and
    // comes back as DAL_TABLE_NOT_FOUND.
    int get_table(const char* name, BKETABLEINFO* dti) {
        dal::TableName n{"XERO", false, "DBO", false, name, false};
        return source_.get_table_info(statement_, n, *dti);
    }
    // The count is separate from the array, so a test can pass a wrong one on purpose; dci must
    // have room for at least that many entries. Fill dti with get_table first, because a null name
    // falls back on the table it describes.
    int get_columns(const char* name, int count, DALCOLUMNINFO* dci, BKETABLEINFO* dti) {
        dal::TableName n{nullptr, false, nullptr, false, name, false};
        return source_.get_column_info(statement_, n, count, dci, *dti);
    }
    // Here count is the most key columns to write, not an exact number as in get_columns, so cols
    // needs at least that many entries.
    int pk_info(const char* name, int count, IndexDefinitions* cols) {
        DALTABLEINFO ti{};
        dal::TableName n{nullptr, false, nullptr, false, name, false};
        return source_.table_pk_info(statement_, n, count, cols, ti, nullptr);
    }
    // The cursor is handed this fixture's session and sink, so it must be gone before the fixture
    // is; the tests keep it in a local variable. Session settings changed after opening still
    // affect its later listings.
    std::unique_ptr<xero::BackendCursor> open_cursor() {
        return std::make_unique<xero::BackendCursor>(source_.session(), cursor_sink_);
    }

    xero::BackendSource source_{nullptr};
    RecordingSink statement_;    // the describing statement's sink
    RecordingSink cursor_sink_;  // the sink a cursor is opened with
};

// The lookup ignores case and gives back the catalogue's own spelling: "invoicelineitems" is
// described as "InvoiceLineItems".
TEST_F(CatalogueBke, TableInfoGivesNamesCountsAndKeys) {
    BKETABLEINFO dti{};
    // A non-zero value is needed here: with 0, a call that cleared the field would look the same
    // as one that left it alone.
    dti.lower_mux = 2;
    ASSERT_EQ(get_table("invoicelineitems", &dti), DAL_SUCCESS);
    EXPECT_STREQ(dti.catalog, "XERO");
    EXPECT_STREQ(dti.schema, "DBO");
    EXPECT_STREQ(dti.name, "InvoiceLineItems");
    EXPECT_EQ(dti.column_count, 16);
    EXPECT_EQ(dti.pk_column_count, 2);
    EXPECT_EQ(dti.concur_length, 0);
    EXPECT_EQ(dti.lower_mux, 2);  // the layer's field is left alone

    // The same dti is reused, so the key count of 2 from the previous call must be overwritten
    // with 0 for a table without a key.
    ASSERT_EQ(get_table("ContactAddresses", &dti), DAL_SUCCESS);
    EXPECT_EQ(dti.pk_column_count, 0);
    EXPECT_EQ(get_table("Invoice", &dti), DAL_TABLE_NOT_FOUND);
    EXPECT_EQ(get_table(nullptr, &dti), DAL_TABLE_NOT_FOUND);
    // An unknown table is reported through the return code alone, with no diagnostic posted.
    EXPECT_TRUE(statement_.posted.empty());
}

TEST_F(CatalogueBke, ColumnInfoDescribesEveryColumn) {
    BKETABLEINFO dti{};
    ASSERT_EQ(get_table("Invoices", &dti), DAL_SUCCESS);
    // The size must be the count get_table has just reported, since get_column_info refuses a
    // different one.
    std::vector<DALCOLUMNINFO> dci(static_cast<size_t>(dti.column_count));
    ASSERT_EQ(get_columns("Invoices", dti.column_count, dci.data(), &dti), DAL_SUCCESS);
    // Column ids start at 1 while the array starts at 0, so dci[10] below is the column with id
    // 11.
    for (int i = 0; i < dti.column_count; ++i) {
        EXPECT_STREQ(dci[i].catalog, "XERO");
        EXPECT_STREQ(dci[i].name, "Invoices");
        EXPECT_EQ(dci[i].column_id, i + 1);
    }
    // The description calls this column SQL_VARCHAR, whereas the SQLColumns listing gives the same
    // column as -9 (SQL_WVARCHAR). The two paths are expected to differ.
    const ColumnDataType& id = dci[0].data_type_info;
    EXPECT_STREQ(dci[0].column, "InvoiceID");
    EXPECT_EQ(id.concise_type, SQL_VARCHAR);
    EXPECT_EQ(id.column_size, 36);
    EXPECT_EQ(id.display_size, 36);
    EXPECT_EQ(id.nullable, SQL_NO_NULLS);
    EXPECT_STREQ(id.literal_prefix, "'");
    EXPECT_STREQ(id.create_params, "length");
    EXPECT_EQ(id.searchable, 3);
    EXPECT_EQ(id.updateable, 2);

    // For a NUMERIC column the scale of 2 appears in both scale and precision_scale, and column
    // and display widths follow the precision of 21.
    const ColumnDataType& sub = dci[10].data_type_info;  // SubTotal
    EXPECT_STREQ(dci[10].column, "SubTotal");
    EXPECT_EQ(sub.concise_type, SQL_NUMERIC);
    EXPECT_EQ(sub.display_size, 21);
    EXPECT_EQ(sub.precision, 21);
    EXPECT_EQ(sub.scale, 2);
    EXPECT_EQ(sub.precision_scale, 2);
    EXPECT_EQ(sub.octet_length, 19);
    EXPECT_EQ(sub.radix, 10);
    EXPECT_EQ(sub.nullable, SQL_NULLABLE);

    const ColumnDataType& count = dci[9].data_type_info;  // LineItemsCount
    EXPECT_EQ(count.concise_type, SQL_INTEGER);
    EXPECT_EQ(count.updateable, 0);

    // With no ODBC version set, concise_type and type hold the same code; the next test shows them
    // part for version 2.
    const ColumnDataType& ts = dci[14].data_type_info;  // UpdatedDateUTC
    EXPECT_EQ(ts.concise_type, SQL_TYPE_TIMESTAMP);
    EXPECT_EQ(ts.type, SQL_TYPE_TIMESTAMP);
    EXPECT_EQ(ts.scale, 2);
    EXPECT_EQ(ts.minimum_scale, 2);
    EXPECT_EQ(ts.interval_code, SQL_CODE_TIMESTAMP);
    EXPECT_STREQ(ts.literal_prefix, "{ts '");

    const ColumnDataType& xml = dci[34].data_type_info;  // LineItems
    EXPECT_EQ(xml.concise_type, SQL_LONGVARCHAR);
    EXPECT_STREQ(xml.local_type_name, "TEXT");
    EXPECT_EQ(xml.searchable, 1);
    EXPECT_EQ(xml.column_size, 2147483647);
}

// Version 2 changes just the concise type, to the old codes 9 (SQL_DATE) and 11 (SQL_TIMESTAMP).
// The type field keeps SQL_TYPE_TIMESTAMP, 93. The version is set before the descriptions are
// requested.
TEST_F(CatalogueBke, ColumnInfoForOdbcTwoApplications) {
    source_.set_odbc_version(2);
    BKETABLEINFO dti{};
    ASSERT_EQ(get_table("Invoices", &dti), DAL_SUCCESS);
    std::vector<DALCOLUMNINFO> dci(static_cast<size_t>(dti.column_count));
    ASSERT_EQ(get_columns("Invoices", dti.column_count, dci.data(), &dti), DAL_SUCCESS);
    EXPECT_EQ(dci[5].data_type_info.concise_type, SQL_DATE);        // Date
    EXPECT_EQ(dci[14].data_type_info.concise_type, SQL_TIMESTAMP);  // UpdatedDateUTC
    EXPECT_EQ(dci[14].data_type_info.type, SQL_TYPE_TIMESTAMP);
}

TEST_F(CatalogueBke, ColumnInfoRefusesAnotherColumnCount) {
    BKETABLEINFO dti{};
    ASSERT_EQ(get_table("Users", &dti), DAL_SUCCESS);
    // Larger than the 8 columns of Users, so the counts of 7 and 8 used below both stay inside the
    // array.
    std::vector<DALCOLUMNINFO> dci(20);
    EXPECT_EQ(get_columns("Users", 7, dci.data(), &dti), DAL_ERROR);
    // An ASSERT, because the lines below index posted[0] and must not run on an empty vector.
    ASSERT_EQ(statement_.posted.size(), 1u);
    EXPECT_EQ(statement_.posted[0].sqlstate, "HY000");
    EXPECT_EQ(statement_.posted[0].component, "Corvane Ledgerlink Driver");
    EXPECT_EQ(statement_.posted[0].native, 0);
    // The whole text is compared, so a change to the driver's message has to be made here too.
    EXPECT_EQ(statement_.posted[0].text, "dci_size != tptr -> coumn_count");
    EXPECT_EQ(get_columns("NoSuchTable", 8, dci.data(), &dti), DAL_TABLE_NOT_FOUND);
    // Without a name the table of the description is used.
    EXPECT_EQ(get_columns(nullptr, 8, dci.data(), &dti), DAL_SUCCESS);
    EXPECT_STREQ(dci[7].column, "ModifiedAfter");
}

TEST_F(CatalogueBke, EveryColumnOfEveryTableIsDescribable) {
    // The table array ends with an entry whose table_name is null, and the loop relies on that
    // terminator.
    for (const table_info* t = table_names; t->table_name; ++t) {
        BKETABLEINFO dti{};
        ASSERT_EQ(get_table(t->table_name, &dti), DAL_SUCCESS) << t->table_name;
        std::vector<DALCOLUMNINFO> dci(static_cast<size_t>(dti.column_count));
        EXPECT_EQ(get_columns(t->table_name, dti.column_count, dci.data(), &dti), DAL_SUCCESS)
            << t->table_name;
        // Key columns are the ones described as not nullable, so their number must equal the
        // table's key count: 2 for InvoiceLineItems, 0 for ContactAddresses. A new table whose
        // nullability and key count disagree fails here under its own name.
        int keys = 0;
        for (const auto& c : dci) keys += c.data_type_info.nullable == SQL_NO_NULLS;
        EXPECT_EQ(keys, dti.pk_column_count) << t->table_name;
    }
    EXPECT_TRUE(statement_.posted.empty());
}

// column_id is the column's position in the table, not in the key: LineItemIndex is the second key
// column but has id 3.
TEST_F(CatalogueBke, KeyDescriptionNamesKeyColumns) {
    IndexDefinitions cols[2] = {};
    ASSERT_EQ(pk_info("QuoteLineItems", 2, cols), DAL_SUCCESS);
    EXPECT_STREQ(cols[0].column_name, "QuoteID");
    EXPECT_EQ(cols[0].column_id, 1);
    EXPECT_STREQ(cols[1].column_name, "LineItemIndex");
    EXPECT_EQ(cols[1].column_id, 3);
    EXPECT_EQ(cols[1].direction, DAL_INDEX_ASC);

    // Two zeroed entries with a maximum of 1, so a write past the limit would show in one[1].
    IndexDefinitions one[2] = {};
    ASSERT_EQ(pk_info("QuoteLineItems", 1, one), DAL_SUCCESS);
    EXPECT_STREQ(one[0].column_name, "QuoteID");
    EXPECT_STREQ(one[1].column_name, "");  // not touched past the maximum
    // Unlike get_table_info, an unknown table is no error for the key description.
    EXPECT_EQ(pk_info("Nope", 2, one), DAL_SUCCESS);
}

TEST_F(CatalogueBke, CatalogResultsGoToTheCursorsListing) {
    auto it = open_cursor();
    const dal::CatalogArg none{};
    auto name = [](const char* text) { return dal::CatalogArg{text, SQL_NTS}; };
    ASSERT_EQ(it->tables(none, none, name("%"), none), DAL_SUCCESS);
    EXPECT_EQ(it->listing().kind(), BKE_ITER_TYPE_TABLES);
    EXPECT_EQ(it->listing().row_count(), 93u);

    // Set after the cursor was opened, to show that it reads the live session. The long Url column
    // then has SQL_WVARCHAR in column 14, its SQL_DATA_TYPE.
    source_.session().disguise_long = 1;
    ASSERT_EQ(it->columns(none, none, name("Invoices"), name("Url")), DAL_SUCCESS);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    EXPECT_EQ(it->listing().number(14), SQL_WVARCHAR);

    ASSERT_EQ(it->primary_keys(none, none, name("Invoices")), DAL_SUCCESS);
    EXPECT_EQ(it->listing().row_count(), 1u);
    EXPECT_EQ(it->primary_keys(none, none, name("Nope")), DAL_TABLE_NOT_FOUND);
    ASSERT_EQ(it->special_columns(SQL_BEST_ROWID, none, none, name("Invoices"), SQL_SCOPE_SESSION,
                                  SQL_NULLABLE),
              DAL_SUCCESS);
    EXPECT_EQ(it->listing().kind(), BKE_ITER_TYPE_BEST_ROWID);
    // Two rows: one for the table itself and one for its single key column.
    ASSERT_EQ(it->statistics(none, none, name("Invoices"), 0, 0), DAL_SUCCESS);
    EXPECT_EQ(it->listing().row_count(), 2u);

    // No foreign keys, privileges or types: empty results.
    ASSERT_EQ(it->foreign_keys(none, none, name("Invoices"), none, none, none), DAL_SUCCESS);
    // The call succeeds and the first fetch ends at once, so an application sees an empty result
    // set rather than an error.
    EXPECT_EQ(it->fetch(), DAL_NO_DATA);
    ASSERT_EQ(it->table_privileges(none, none, name("%")), DAL_SUCCESS);
    EXPECT_EQ(it->fetch(), DAL_NO_DATA);
    ASSERT_EQ(it->column_privileges(none, none, name("Invoices"), name("%")), DAL_SUCCESS);
    EXPECT_EQ(it->fetch(), DAL_NO_DATA);
    ASSERT_EQ(it->get_type_info(SQL_ALL_TYPES), DAL_SUCCESS);
    EXPECT_EQ(it->fetch(), DAL_NO_DATA);
    // Covers the DAL_TABLE_NOT_FOUND above as well: it posts nothing to the cursor's sink.
    EXPECT_TRUE(cursor_sink_.posted.empty());
}

TEST_F(CatalogueBke, ListingRowsReadAsValues) {
    auto it = open_cursor();
    const dal::CatalogArg none{};
    ASSERT_EQ(it->columns(none, none, {"Invoices", SQL_NTS}, {"SubTotal", SQL_NTS}), DAL_SUCCESS);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    // The value is allocated from this pool, so at the end of the test it is released before the
    // pool is.
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    Value* v = NewValue(pool);
    // TABLE_NAME text, DATA_TYPE 2 (NUMERIC), DECIMAL_DIGITS 2, REMARKS NULL.
    ASSERT_EQ(it->get_data(3, *v), DAL_SUCCESS);
    // The type is checked before x is read, because it tells which member of x holds the data.
    ASSERT_EQ(v->data_type, VALUE_TYPE_STRING);
    EXPECT_STREQ(v->x.sval, "Invoices");
    ASSERT_EQ(it->get_data(5, *v), DAL_SUCCESS);
    ASSERT_EQ(v->data_type, VALUE_TYPE_INTEGER);
    EXPECT_EQ(v->x.ival, 2);
    ASSERT_EQ(it->get_data(9, *v), DAL_SUCCESS);
    EXPECT_EQ(v->x.ival, 2);
    ASSERT_EQ(it->get_data(12, *v), DAL_SUCCESS);
    EXPECT_TRUE(v->isnull);
    // An SQLColumns result has 18 columns, so 19 is out of range.
    EXPECT_EQ(it->get_data(19, *v), DAL_ERROR);
    EXPECT_EQ(it->fetch(), DAL_NO_DATA);
    // reset forgets the listing.
    ASSERT_EQ(it->tables(none, none, {"Invoices", SQL_NTS}, none), DAL_SUCCESS);
    ASSERT_EQ(it->reset(), DAL_SUCCESS);
    EXPECT_EQ(it->fetch(), DAL_NO_DATA);
    release_value(v);
    cv_mem_release_handle(pool);
}

TEST_F(CatalogueBke, DefinitionStatementsAreRefused) {
    auto it = open_cursor();
    DALTABLEINFO dti{};
    PrivDefinition priv{};
    // The lambdas capture the cursor and the zeroed definitions by reference; these are declared
    // earlier and so outlive the vector. Each call is paired with its exact message.
    const std::vector<std::pair<std::function<int()>, std::string>> cases = {
        {[&] { return it->create_table(dti, 0, nullptr, 0, nullptr, 0, nullptr); },
         "Driver does not support DDL (CREATE TABLE)"},
        {[&] { return it->drop_table(dti); }, "Driver does not support DDL (DROP TABLE)"},
        {[&] { return it->create_index(dti, dti, 0, 0, nullptr); },
         "Driver does not support DDL (CREATE INDEX)"},
        {[&] { return it->drop_index(dti, dti); }, "Driver does not support DDL (DROP INDEX)"},
        {[&] { return it->grant(dti, priv); }, "Driver does not support DDL (GRANT)"},
        {[&] { return it->revoke(dti, priv); }, "Driver does not support DDL (REVOKE)"},
        {[&] { return it->add_column(dti, 0, nullptr); },
         "Driver does not support DDL (ADD COLUMN)"},
        {[&] { return it->drop_column(dti, "X", 1); }, "Driver does not support DDL (DROP COLUMN)"},
    };
    for (const auto& [call, text] : cases) {
        // Without this, messages of earlier cases would add up and the size check of 1 would fail
        // from the second case on.
        cursor_sink_.posted.clear();
        EXPECT_EQ(call(), DAL_ERROR) << text;
        ASSERT_EQ(cursor_sink_.posted.size(), 1u) << text;
        EXPECT_EQ(cursor_sink_.posted[0].text, text);
        EXPECT_EQ(cursor_sink_.posted[0].sqlstate, "HY000");
        EXPECT_EQ(cursor_sink_.posted[0].component, "Corvane Ledgerlink Driver");
    }
    // Refusals belong to the cursor that was asked, so the describing statement's sink stays
    // empty.
    EXPECT_TRUE(statement_.posted.empty());
}

}  // namespace
