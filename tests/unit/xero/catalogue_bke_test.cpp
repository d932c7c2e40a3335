// The catalogue's backend-contract operations, driven as the data access
// layer drives them, with a stand-in session that records diagnostics.
#include "xero/catalogue_bke.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Posted {
    void* handle;
    std::string driver, sqlstate, text;
    int native;
};
std::vector<Posted> posted;

int record_helper(int type, void* info) {
    if (type == HELPER_ERROR) {
        auto* e = static_cast<HELPER_ERROR_STR*>(info);
        posted.push_back({e->handle, e->driver_name, e->sqlstate, e->txt, e->native});
    }
    return 0;
}

// Stand-ins for the backend session and its iterator.
struct FakeSession {
    int odbc_version = 3;
    bool disguise_long = false;
};
struct FakeIterator {
    FakeSession* session;
    int statement;  // its address stands for the statement handle
    CatalogueListing listing;
};

CatalogueSessionAccess fake_access() {
    CatalogueSessionAccess a{};
    a.session = [](void* dh) {
        CatalogueSession s;
        s.helper = record_helper;
        if (auto* f = static_cast<FakeSession*>(dh)) {
            s.options.odbc_version = f->odbc_version;
            s.options.disguise_long = f->disguise_long;
        }
        return s;
    };
    a.iterator_session = [](void* vdi) -> void* {
        return static_cast<FakeIterator*>(vdi)->session;
    };
    a.iterator_statement = [](void* vdi) -> void* {
        return &static_cast<FakeIterator*>(vdi)->statement;
    };
    a.iterator_listing = [](void* vdi) { return &static_cast<FakeIterator*>(vdi)->listing; };
    return a;
}

class CatalogueBke : public ::testing::Test {
  protected:
    void SetUp() override {
        access_ = fake_access();
        catalogue_set_session_access(&access_);
        posted.clear();
    }
    void TearDown() override { catalogue_set_session_access(nullptr); }

    int get_table(const char* name, BKETABLEINFO* dti) {
        return BKEGetTableInfo(&statement_, &session_, "XERO", 0, "DBO", 0, name, 0, dti);
    }
    int get_columns(const char* name, int count, DALCOLUMNINFO* dci, BKETABLEINFO* dti) {
        return BKEGetColumnInfo(&statement_, &session_, nullptr, 0, nullptr, 0, name, 0, count, dci,
                                dti);
    }

    CatalogueSessionAccess access_{};
    FakeSession session_;
    int statement_ = 0;
};

TEST_F(CatalogueBke, TableInfoGivesNamesCountsAndKeys) {
    BKETABLEINFO dti{};
    dti.lower_mux = 2;
    ASSERT_EQ(get_table("invoicelineitems", &dti), DAL_SUCCESS);
    EXPECT_STREQ(dti.catalog, "XERO");
    EXPECT_STREQ(dti.schema, "DBO");
    EXPECT_STREQ(dti.name, "InvoiceLineItems");
    EXPECT_EQ(dti.column_count, 16);
    EXPECT_EQ(dti.pk_column_count, 2);
    EXPECT_EQ(dti.concur_length, 0);
    EXPECT_EQ(dti.lower_mux, 2);  // the layer's field is left alone

    ASSERT_EQ(get_table("ContactAddresses", &dti), DAL_SUCCESS);
    EXPECT_EQ(dti.pk_column_count, 0);
    EXPECT_EQ(get_table("Invoice", &dti), DAL_TABLE_NOT_FOUND);
    EXPECT_EQ(get_table(nullptr, &dti), DAL_TABLE_NOT_FOUND);
    EXPECT_TRUE(posted.empty());
}

TEST_F(CatalogueBke, ColumnInfoDescribesEveryColumn) {
    BKETABLEINFO dti{};
    ASSERT_EQ(get_table("Invoices", &dti), DAL_SUCCESS);
    std::vector<DALCOLUMNINFO> dci(static_cast<size_t>(dti.column_count));
    ASSERT_EQ(get_columns("Invoices", dti.column_count, dci.data(), &dti), DAL_SUCCESS);
    for (int i = 0; i < dti.column_count; ++i) {
        EXPECT_STREQ(dci[i].catalog, "XERO");
        EXPECT_STREQ(dci[i].name, "Invoices");
        EXPECT_EQ(dci[i].column_id, i + 1);
    }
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

TEST_F(CatalogueBke, ColumnInfoForOdbcTwoApplications) {
    session_.odbc_version = 2;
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
    std::vector<DALCOLUMNINFO> dci(20);
    EXPECT_EQ(get_columns("Users", 7, dci.data(), &dti), DAL_ERROR);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].handle, &statement_);
    EXPECT_EQ(posted[0].sqlstate, "HY000");
    EXPECT_EQ(posted[0].driver, "Corvane Ledgerlink Driver");
    EXPECT_EQ(posted[0].text, "dci_size != tptr -> coumn_count");
    EXPECT_EQ(get_columns("NoSuchTable", 8, dci.data(), &dti), DAL_TABLE_NOT_FOUND);
    // Without a name the table of the description is used.
    EXPECT_EQ(get_columns(nullptr, 8, dci.data(), &dti), DAL_SUCCESS);
    EXPECT_STREQ(dci[7].column, "ModifiedAfter");
}

TEST_F(CatalogueBke, EveryColumnOfEveryTableIsDescribable) {
    for (const table_info* t = table_names; t->table_name; ++t) {
        BKETABLEINFO dti{};
        ASSERT_EQ(get_table(t->table_name, &dti), DAL_SUCCESS) << t->table_name;
        std::vector<DALCOLUMNINFO> dci(static_cast<size_t>(dti.column_count));
        EXPECT_EQ(get_columns(t->table_name, dti.column_count, dci.data(), &dti), DAL_SUCCESS)
            << t->table_name;
        int keys = 0;
        for (const auto& c : dci) keys += c.data_type_info.nullable == SQL_NO_NULLS;
        EXPECT_EQ(keys, dti.pk_column_count) << t->table_name;
    }
    EXPECT_TRUE(posted.empty());
}

TEST_F(CatalogueBke, KeyDescriptionNamesKeyColumns) {
    IndexDefinitions cols[2] = {};
    DALTABLEINFO ti{};
    ASSERT_EQ(BKETablePKInfo(&statement_, &session_, nullptr, 0, nullptr, 0, "QuoteLineItems", 0, 2,
                             cols, &ti, nullptr),
              DAL_SUCCESS);
    EXPECT_STREQ(cols[0].column_name, "QuoteID");
    EXPECT_EQ(cols[0].column_id, 1);
    EXPECT_STREQ(cols[1].column_name, "LineItemIndex");
    EXPECT_EQ(cols[1].column_id, 3);
    EXPECT_EQ(cols[1].direction, DAL_INDEX_ASC);

    IndexDefinitions one[2] = {};
    ASSERT_EQ(BKETablePKInfo(&statement_, &session_, nullptr, 0, nullptr, 0, "QuoteLineItems", 0, 1,
                             one, &ti, nullptr),
              DAL_SUCCESS);
    EXPECT_STREQ(one[0].column_name, "QuoteID");
    EXPECT_STREQ(one[1].column_name, "");  // not touched past the maximum
    EXPECT_EQ(BKETablePKInfo(&statement_, &session_, nullptr, 0, nullptr, 0, "Nope", 0, 2, one, &ti,
                             nullptr),
              DAL_SUCCESS);
}

TEST_F(CatalogueBke, CatalogResultsGoToTheIteratorsListing) {
    FakeIterator it{&session_, 0, {}};
    ASSERT_EQ(BKETables(&it, nullptr, 0, nullptr, 0, "%", SQL_NTS, nullptr, 0), DAL_SUCCESS);
    EXPECT_EQ(it.listing.kind(), BKE_ITER_TYPE_TABLES);
    EXPECT_EQ(it.listing.row_count(), 93u);

    session_.disguise_long = true;
    ASSERT_EQ(BKEColumns(&it, nullptr, 0, nullptr, 0, "Invoices", SQL_NTS, "Url", SQL_NTS),
              DAL_SUCCESS);
    ASSERT_EQ(it.listing.fetch(), DAL_SUCCESS);
    EXPECT_EQ(it.listing.number(14), SQL_WVARCHAR);

    ASSERT_EQ(BKEPrimaryKeys(&it, nullptr, 0, nullptr, 0, "Invoices", SQL_NTS), DAL_SUCCESS);
    EXPECT_EQ(it.listing.row_count(), 1u);
    EXPECT_EQ(BKEPrimaryKeys(&it, nullptr, 0, nullptr, 0, "Nope", SQL_NTS), DAL_TABLE_NOT_FOUND);
    ASSERT_EQ(BKESpecialColumns(&it, SQL_BEST_ROWID, nullptr, 0, nullptr, 0, "Invoices", SQL_NTS,
                                SQL_SCOPE_SESSION, SQL_NULLABLE),
              DAL_SUCCESS);
    EXPECT_EQ(it.listing.kind(), BKE_ITER_TYPE_BEST_ROWID);
    ASSERT_EQ(BKEStatistics(&it, nullptr, 0, nullptr, 0, "Invoices", SQL_NTS, 0, 0), DAL_SUCCESS);
    EXPECT_EQ(it.listing.row_count(), 2u);

    // No foreign keys, privileges or types: empty results.
    ASSERT_EQ(BKEForeignKeys(&it, nullptr, 0, nullptr, 0, "Invoices", SQL_NTS, nullptr, 0, nullptr,
                             0, nullptr, 0),
              DAL_SUCCESS);
    EXPECT_EQ(it.listing.fetch(), DAL_NO_DATA);
    ASSERT_EQ(BKETablePrivileges(&it, nullptr, 0, nullptr, 0, "%", SQL_NTS), DAL_SUCCESS);
    EXPECT_EQ(it.listing.fetch(), DAL_NO_DATA);
    ASSERT_EQ(BKEColumnPrivileges(&it, nullptr, 0, nullptr, 0, "Invoices", SQL_NTS, "%", SQL_NTS),
              DAL_SUCCESS);
    EXPECT_EQ(it.listing.fetch(), DAL_NO_DATA);
    ASSERT_EQ(BKEGetTypeInfo(&it, SQL_ALL_TYPES), DAL_SUCCESS);
    EXPECT_EQ(it.listing.fetch(), DAL_NO_DATA);

    // Without an installed session there is no listing to offer.
    catalogue_set_session_access(nullptr);
    EXPECT_EQ(BKETables(&it, nullptr, 0, nullptr, 0, "%", SQL_NTS, nullptr, 0), DAL_ERROR);
}

TEST_F(CatalogueBke, DefinitionStatementsAreRefused) {
    FakeIterator it{&session_, 0, {}};
    DALTABLEINFO dti{};
    const std::vector<std::pair<std::function<int()>, std::string>> cases = {
        {[&] { return BKECreateTable(&it, &dti, 0, nullptr, 0, nullptr, 0, nullptr); },
         "Driver does not support DDL (CREATE TABLE)"},
        {[&] { return BKEDropTable(&it, &dti); }, "Driver does not support DDL (DROP TABLE)"},
        {[&] { return BKECreateIndex(&it, &dti, &dti, 0, 0, nullptr); },
         "Driver does not support DDL (CREATE INDEX)"},
        {[&] { return BKEDropIndex(&it, &dti, &dti); }, "Driver does not support DDL (DROP INDEX)"},
        {[&] { return BKEGrant(&it, &dti, nullptr); }, "Driver does not support DDL (GRANT)"},
        {[&] { return BKERevoke(&it, &dti, nullptr); }, "Driver does not support DDL (REVOKE)"},
        {[&] { return BKEAddColumn(&it, &dti, 0, nullptr); },
         "Driver does not support DDL (ADD COLUMN)"},
        {[&] { return BKEDropColumn(&it, &dti, "X", 1); },
         "Driver does not support DDL (DROP COLUMN)"},
    };
    for (const auto& [call, text] : cases) {
        posted.clear();
        EXPECT_EQ(call(), DAL_ERROR) << text;
        ASSERT_EQ(posted.size(), 1u) << text;
        EXPECT_EQ(posted[0].text, text);
        EXPECT_EQ(posted[0].sqlstate, "HY000");
        EXPECT_EQ(posted[0].handle, &it.statement);
    }
}

}  // namespace
