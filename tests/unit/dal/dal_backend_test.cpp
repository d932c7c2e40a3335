// The data access layer over its built-in targets, connected to the sandbox:
// Xero tables resolve to the backend, catalog results come from it, a scan
// hands its condition to Xero, and the backend's diagnostics reach the sink
// of the caller.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dal/dal.h"
#include "dal_fake.h"
#include "sandbox_fixture.h"
#include "support/connstr.h"

using namespace dal_fake;

namespace {

// One instance for all tests here, started on first use. The high minute limit keeps the calls of
// all the tests together from running into rate limiting.
SandboxProcess& sandbox() {
    static SandboxProcess sb({"--minute-limit", "10000"});
    return sb;
}

class DataAccessOverBackend : public ::testing::Test {
  protected:
    void SetUp() override {
        // The non-empty refresh argument below keeps connection_keys from requesting a token that
        // leave_out would only drop again.
        const SandboxProcess& sb = sandbox();
        // The refresh token is set at each connect.
        std::string text = sb.connection_text("-", ";", {"login_uri", "refresh_token"});
        attrs.parse(text.c_str());
        // The pool comes first because value is allocated from it.
        pool = cv_mem_alloc_handle(nullptr);
        value = NewValue(pool);
    }
    void TearDown() override {
        // The iterator goes before the connection it was opened on, and the pool last, since value
        // and the texts read through it use that pool.
        it.reset();
        dal.disconnect();
        cv_mem_release_handle(pool);
    }
    int connect() {
        // Replaces the token in attrs on every call, so a test that needs its own token calls
        // dal.connect directly.
        attrs.set("refresh_token", sandbox().new_refresh_token().c_str());
        return dal.connect(attrs.con_str(), dbc_sink, SQL_OV_ODBC3);
    }
    // Column col of every row of the current result.
    std::vector<std::string> column(int col) {
        std::vector<std::string> out;
        // Reads forward to the end of the result, so a second column needs the query started
        // again. Any return other than DAL_SUCCESS ends the loop.
        while (it->fetch() == DAL_SUCCESS) {
            EXPECT_EQ(it->get_data(col, *value), DAL_SUCCESS);
            // A null value is listed as "NULL", so it cannot be told from a row that holds that
            // text.
            const char* t = value->isnull != 0 ? nullptr : value_as_text(value, pool);
            out.push_back(t ? t : "NULL");
        }
        return out;
    }

    Attrs attrs;
    // Both sinks record into this one list, and Posted::sink tells which of them received an
    // entry. It is declared before the sinks, which refer to it, so it is destroyed after them.
    std::vector<Posted> posted;
    RecordingSink dbc_sink{posted};
    RecordingSink stmt_sink{posted};
    dal::DataAccess dal;
    // Declared after dal, so it is destroyed first even when TearDown has not reset it.
    std::unique_ptr<dal::DataAccessIterator> it;
    MemHandle pool = nullptr;
    Value* value = nullptr;
};

dal::TableName named(const char* name) {
    return dal::TableName{nullptr, false, nullptr, false, name, false};
}

TEST_F(DataAccessOverBackend, XeroTablesAndCatalogsComeFromTheBackend) {
    ASSERT_EQ(connect(), DAL_SUCCESS) << (posted.empty() ? "" : posted.back().text);
    // The rotated refresh token is recorded for the output connection string.
    const char* reported = attrs.get("BKETarget1");
    ASSERT_NE(reported, nullptr);
    // rfind with position 0 matches only at the start, so this tests for a prefix.
    EXPECT_EQ(std::string(reported).rfind("refresh_token=", 0), 0u) << reported;

    DALTABLEINFO dti{};
    ASSERT_EQ(dal.get_table_info(stmt_sink, nullptr, named("invoices"), dti), DAL_SUCCESS);
    EXPECT_EQ(dti.lower_mux, DAL_TARGET_BACKEND);
    // The lookup was made with "invoices"; the name comes back in the backend's own spelling.
    EXPECT_STREQ(dti.name, "Invoices");
    EXPECT_STREQ(dti.catalog, "XERO");
    // The same table asked for under a different catalog is not found, so the catalog takes part
    // in the lookup.
    EXPECT_EQ(dal.get_table_info(stmt_sink, "$$$VIEWS$$$", named("Invoices"), dti),
              DAL_TABLE_NOT_FOUND);

    it = dal.open_iterator(stmt_sink);
    ASSERT_NE(it, nullptr);
    ASSERT_EQ(it->tables({}, {}, {}, {}), DAL_SUCCESS);
    // Column 3 of an ODBC tables result is the table name, and column 1, read below, the catalog.
    EXPECT_EQ(column(3).size(), 93u);
    ASSERT_EQ(it->tables({}, {}, {"Invoices", SQL_NTS}, {}), DAL_SUCCESS);
    // Compares the whole list, so it also proves that the pattern matched exactly one table.
    EXPECT_EQ(column(1), std::vector<std::string>{"XERO"});
    EXPECT_TRUE(posted.empty());
}

TEST_F(DataAccessOverBackend, LinkNamePrefixesTheBackendsCatalog) {
    // Has to be set before connect(), which reads the connection string from attrs.
    attrs.set("LKNAME", "acct");
    ASSERT_EQ(connect(), DAL_SUCCESS);
    it = dal.open_iterator(stmt_sink);
    ASSERT_NE(it, nullptr);
    ASSERT_EQ(it->tables({"acct$", SQL_NTS}, {}, {"Contacts", SQL_NTS}, {}), DAL_SUCCESS);
    // The prefix works both ways: the pattern "acct$" finds the table, and the catalog reported
    // for it carries the prefix.
    EXPECT_EQ(column(1), std::vector<std::string>{"acct$XERO"});
}

TEST_F(DataAccessOverBackend, ConditionOnAColumnNarrowsTheScan) {
    ASSERT_EQ(connect(), DAL_SUCCESS);
    DALTABLEINFO dti{};
    ASSERT_EQ(dal.get_table_info(stmt_sink, nullptr, named("Invoices"), dti), DAL_SUCCESS);
    std::vector<DALCOLUMNINFO> dci(static_cast<size_t>(dti.column_count));
    ASSERT_EQ(dal.get_column_info(stmt_sink, named("Invoices"), dti.column_count, dci.data(), dti),
              DAL_SUCCESS);
    int status = 0;
    for (int i = 0; i < dti.column_count; ++i) {
        // Column ids count from 1 while dci counts from 0: a column found at index 4 gets id 5,
        // and its description is later read at status - 1. Zero is left to mean not found.
        if (strcmp(dci[size_t(i)].column, "Status") == 0) status = i + 1;
    }
    ASSERT_GT(status, 0);
    Value* voided = NewValue(pool);
    ASSERT_EQ(set_value_to_string(voided, "VOIDED", SQL_NTS), 0);
    QueryQualifier q{};
    q.column_info = &dci[size_t(status - 1)];
    q.column_id = status;
    q.operation = CompareOp::EQ;
    q.value = voided;
    QueryQualifier* qs[] = {&q};
    // Empties the log after the connect and the metadata calls, so the filter searched for below
    // can only come from this scan.
    sandbox().reset_requests();
    it = dal.open_iterator(stmt_sink);
    ASSERT_NE(it, nullptr);
    ASSERT_EQ(it->start_query(dti, dci.data(), nullptr, 1, qs), DAL_SUCCESS);
    // Reads all rows before the log is searched, so requests sent during fetching are in it too.
    std::vector<std::string> statuses = column(status);
    EXPECT_GT(statuses.size(), 0u);
    EXPECT_LT(statuses.size(), 100u);
    for (const auto& s : statuses) EXPECT_EQ(s, "VOIDED");
    // The condition went to Xero as its where filter.
    EXPECT_NE(sandbox().requests().find(R"((Status==\"VOIDED\"))"), std::string::npos);
}

TEST_F(DataAccessOverBackend, BackendRefusalIsPostedOnTheConnectionsSink) {
    // Goes around the fixture's connect(), which would overwrite this token with a valid one.
    attrs.set("refresh_token", "not-a-token");
    ASSERT_EQ(dal.connect(attrs.con_str(), dbc_sink, SQL_OV_ODBC3), DAL_ERROR);
    ASSERT_FALSE(posted.empty());
    for (const auto& p : posted) {
        // Both sinks share the list, so this shows that nothing was posted to the statement's
        // sink.
        EXPECT_EQ(p.sink, &dbc_sink);
        EXPECT_FALSE(p.component.empty());
    }
    // A refused connect leaves no target behind in dal.
    EXPECT_EQ(dal.target_count(), 0);
}

}  // namespace
