// The data access layer over its built-in targets with the Xero backend
// behind its operation table (bke_ops.cpp), connected to the sandbox: Xero
// tables resolve to the backend, catalog results come from it, and a scan
// narrowed by a condition reaches Xero as its filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/sandbox_fixture.h"
#include "dal/dal.h"
#include "support/connstr.h"
#include "support/mem.h"
#include "support/value.h"

namespace {

// The process starts on first use and is then shared by the tests in this file, so its request log
// carries over from one test to the next. A test that checks the log has to call reset_requests
// first.
SandboxProcess& sandbox() {
    static SandboxProcess sb({"--minute-limit", "10000"});
    return sb;
}

// The "where" parameters of the logged API requests, in order.
std::vector<std::string> api_wheres() {
    std::string log = sandbox().requests();
    std::vector<std::string> out;
    // Each match starts one API request. Calls to /connect/token and /connections have other
    // paths, so they add no entry to the result.
    const std::string key = "\"path\": \"/api.xro/2.0/";
    size_t at = 0;
    while ((at = log.find(key, at)) != std::string::npos) {
        size_t next = log.find(key, at + key.size());
        // A request's text runs up to the next match, or to the end of the log for the last one.
        // The bound keeps a request without a filter from picking up the filter of the one after
        // it; it yields an empty string instead.
        size_t end = next == std::string::npos ? log.size() : next;
        std::string where;
        size_t w = log.find("\"where\": \"", at);
        if (w != std::string::npos && w < end) {
            // The 10 skips the opening "where": " itself, so copying starts at the first character
            // of the value and stops at the first unescaped quote.
            for (w += 10; w < log.size() && log[w] != '"'; ++w) {
                // Drops the backslash and keeps the character after it, so the logged
                // (Status==\"VOIDED\") comes back as (Status=="VOIDED").
                if (log[w] == '\\' && w + 1 < log.size()) ++w;
                where += log[w];
            }
        }
        out.push_back(where);
        at = end;
    }
    return out;
}

// Column numbers (from 1) of the Invoices table.
constexpr int INV_STATUS = 8;

}  // namespace

// The data access layer over its built-in targets, connected to the sandbox:
// Xero tables resolve to the backend and catalog results come from it.
class LayerOverBackend : public ::testing::Test {
  protected:
    // Stops before DALConnect so that a test can still add pairs to cs, as the link name test
    // does.
    void SetUp() override {
        pool = cv_mem_alloc_handle(nullptr);
        init_con_str(&cs, pool);
        const SandboxProcess& sb = sandbox();
        // Connecting rotates the refresh token, so each test asks the sandbox for a new one.
        std::string text = "uri=" + sb.base_url + "/api.xro/2.0;token_uri=" + sb.base_url +
                           "/connect/token;connections_uri=" + sb.base_url +
                           "/connections;cert=" + sb.ca_file + ";client_id=" + sb.client_id +
                           ";client_secret=" + sb.client_secret +
                           ";refresh_token=" + sb.new_refresh_token() + ";";
        ASSERT_EQ(parse_connection_string(&cs, pool, text.c_str(), SQL_NTS, 0), 0);
        ASSERT_EQ(DALOpen(nullptr, &dh, nullptr, nullptr), DAL_SUCCESS);
    }
    void TearDown() override {
        // The iterator goes before the connection it was opened on, and the pool goes last because
        // the connection string was set up in it. it is still null when a test ends before opening
        // one.
        if (it) DALCloseIterator(it);
        DALDisconnect(dh);
        DALClose(dh);
        cv_mem_release_handle(pool);
    }
    // Column col of every row of the current catalog result.
    std::vector<std::string> column(int col) {
        // Reads the result to its end, so DALTables has to be called again before another column
        // can be collected.
        std::vector<std::string> out;
        while (DALFetch(it) == DAL_SUCCESS) {
            char buf[256] = {};
            SQLLEN len = 0;
            EXPECT_EQ(DALGetData(it, col, SQL_C_CHAR, buf, sizeof buf, &len), DAL_SUCCESS);
            out.push_back(len == SQL_NULL_DATA ? "NULL" : buf);
        }
        return out;
    }
    MemHandle pool = nullptr;
    ConStr cs{};
    DALHANDLE dh = nullptr;
    DALITERATOR it = nullptr;
};

TEST_F(LayerOverBackend, XeroTablesAndCatalogsComeFromTheBackend) {
    ASSERT_EQ(DALConnect(dh, &cs, nullptr), DAL_SUCCESS);
    // The rotated refresh token is recorded for the output connection string.
    const char* reported = get_attribute_value(&cs, "BKETarget1");
    ASSERT_NE(reported, nullptr);
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // token's value open.
    EXPECT_EQ(std::string(reported).rfind("refresh_token=", 0), 0u) << reported;

    DALTABLEINFO dti{};
    // The lookup ignores case: "invoices" is found and reported under the backend's own spelling,
    // "Invoices".
    ASSERT_EQ(DALGetTableInfo(nullptr, dh, nullptr, 0, nullptr, 0, nullptr, 0, "invoices", 0, &dti),
              DAL_SUCCESS);
    EXPECT_EQ(dti.lower_mux, DAL_TARGET_BACKEND);
    EXPECT_STREQ(dti.name, "Invoices");
    EXPECT_STREQ(dti.catalog, "XERO");
    // The same table name under the views catalog must not fall through to the backend.
    EXPECT_EQ(
        DALGetTableInfo(nullptr, dh, "$$$VIEWS$$$", 0, nullptr, 0, nullptr, 0, "Invoices", 0, &dti),
        DAL_TABLE_NOT_FOUND);

    it = DALOpenIterator(nullptr, dh);
    ASSERT_NE(it, nullptr);
    ASSERT_EQ(DALTables(it, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), DAL_SUCCESS);
    std::vector<std::string> names = column(3);
    EXPECT_EQ(names.size(), 93u);
    // The same iterator is used for a second catalog call, now narrowed to one table name. The
    // comparison below also requires exactly one row.
    ASSERT_EQ(DALTables(it, nullptr, 0, nullptr, 0, "Invoices", SQL_NTS, nullptr, 0), DAL_SUCCESS);
    EXPECT_EQ(column(1), std::vector<std::string>{"XERO"});
}

TEST_F(LayerOverBackend, LinkNamePrefixesTheBackendsCatalog) {
    // The link name has to be in cs before DALConnect reads it.
    ASSERT_EQ(append_pair(&cs, "LKNAME", "acct"), 0);
    ASSERT_EQ(DALConnect(dh, &cs, nullptr), DAL_SUCCESS);
    it = DALOpenIterator(nullptr, dh);
    ASSERT_NE(it, nullptr);
    ASSERT_EQ(DALTables(it, "acct$", SQL_NTS, nullptr, 0, "Contacts", SQL_NTS, nullptr, 0),
              DAL_SUCCESS);
    EXPECT_EQ(column(1), std::vector<std::string>{"acct$XERO"});
}

// Through the data access layer: the engine's view of a scan.
TEST(QueryThroughLayer, ConditionOnAColumnDescriptionNarrowsTheScan) {
    const SandboxProcess& sb = sandbox();
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    ConStr cs{};
    init_con_str(&cs, pool);
    std::string text = "uri=" + sb.base_url + "/api.xro/2.0;token_uri=" + sb.base_url +
                       "/connect/token;connections_uri=" + sb.base_url +
                       "/connections;cert=" + sb.ca_file + ";client_id=" + sb.client_id +
                       ";client_secret=" + sb.client_secret +
                       ";refresh_token=" + sb.new_refresh_token() + ";";
    ASSERT_EQ(parse_connection_string(&cs, pool, text.c_str(), SQL_NTS, 0), 0);
    DALHANDLE dh = nullptr;
    ASSERT_EQ(DALOpen(nullptr, &dh, nullptr, nullptr), DAL_SUCCESS);
    ASSERT_EQ(DALConnect(dh, &cs, nullptr), DAL_SUCCESS);
    DALTABLEINFO dti{};
    ASSERT_EQ(DALGetTableInfo(nullptr, dh, nullptr, 0, nullptr, 0, nullptr, 0, "Invoices", 0, &dti),
              DAL_SUCCESS);
    std::vector<DALCOLUMNINFO> dci(static_cast<size_t>(dti.column_count));
    ASSERT_EQ(DALGetColumnInfo(nullptr, dh, nullptr, 0, nullptr, 0, "Invoices", 0, dti.column_count,
                               dci.data(), &dti),
              DAL_SUCCESS);
    Value* v = NewValue(pool);
    ASSERT_EQ(set_value_to_string(v, "VOIDED", SQL_NTS), 0);
    QueryQualifier q{};
    // The description array counts from 0 and column numbers from 1, so Status is dci[7] with
    // column_id 8.
    q.column_info = &dci[INV_STATUS - 1];
    q.column_id = INV_STATUS;
    q.operation = CompareOp::EQ;
    q.value = v;
    QueryQualifier* qs[] = {&q};
    // Cleared after connecting and reading the table's description, so the log checked at the end
    // holds only what the scan sends.
    sandbox().reset_requests();
    DALITERATOR it = DALOpenIterator(nullptr, dh);
    ASSERT_NE(it, nullptr);
    ASSERT_EQ(DALStartQuery(it, &dti, dci.data(), nullptr, 1, qs), DAL_SUCCESS);
    int rows = 0;
    while (DALFetch(it) == DAL_SUCCESS) {
        char buf[64] = {};
        SQLLEN len = 0;
        ASSERT_EQ(DALGetData(it, INV_STATUS, SQL_C_CHAR, buf, sizeof buf, &len), DAL_SUCCESS);
        EXPECT_STREQ(buf, "VOIDED");
        // Text read again in pieces into a small buffer.
        char small[4] = {};
        // After the full read above, reading the column again starts from its beginning. Four
        // bytes hold three characters and the terminator, so this call returns "VOI" with len 6,
        // the whole length, and reports that more remains.
        ASSERT_EQ(DALGetData(it, INV_STATUS, SQL_C_CHAR, small, sizeof small, &len),
                  DAL_SUCCESS_WITH_INFO);
        EXPECT_EQ(len, 6);
        std::string pieces = small;
        // The next call continues with "DED"; len is now 3, what was left before the call, and
        // plain success marks the end of the value.
        ASSERT_EQ(DALGetData(it, INV_STATUS, SQL_C_CHAR, small, sizeof small, &len), DAL_SUCCESS);
        EXPECT_EQ(len, 3);
        pieces += small;
        EXPECT_EQ(pieces, "VOIDED");
        ++rows;
    }
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 100);
    // Comparing with a one-element list checks both the filter text and that the whole scan took a
    // single API request.
    EXPECT_EQ(api_wheres(), std::vector<std::string>{"(Status==\"VOIDED\")"});
    DALCloseIterator(it);
    DALDisconnect(dh);
    DALClose(dh);
    cv_mem_release_handle(pool);
}
