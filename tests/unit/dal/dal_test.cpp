// The data access layer over three fake targets: connecting, routing by
// table, the catalog fan-out with link names, lazy iterators, transactions,
// definition statements, long-value capture and the helper callback.
#include <gtest/gtest.h>

#include <string>

#include "dal_fake.h"

using namespace dal_fake;

namespace {

int g_dbc_marker;
int g_stmt_marker;
void* const DBC = &g_dbc_marker;
void* const STMT = &g_stmt_marker;

class DalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DALOpen(DBC, &dh, nullptr, "mydsn"), DAL_SUCCESS);
        fake.attrs().parse("DSN=mydsn;uri=https://h/api.xro/2.0;client_id=abc;UID=u;PWD=p");
    }
    void TearDown() override {
        if (it) DALCloseIterator(it);
        DALClose(dh);
    }
    void connect() { ASSERT_EQ(DALConnect(dh, &fake.attrs(), nullptr), DAL_SUCCESS); }
    DALITERATOR open_iterator() {
        it = DALOpenIterator(STMT, dh);
        return it;
    }
    // Every row of the current catalog result: the target index and column 1.
    std::vector<std::string> catalog_column(int col) {
        std::vector<std::string> out;
        int rc;
        while ((rc = DALFetch(it)) == DAL_SUCCESS || rc == DAL_SUCCESS_WITH_INFO) {
            char buf[256];
            SQLLEN len = 0;
            EXPECT_LE(DALGetData(it, col, SQL_C_CHAR, buf, sizeof buf, &len), DAL_SUCCESS_WITH_INFO);
            out.push_back(std::to_string(it->next_fetch) + ":" +
                          (len == SQL_NULL_DATA ? "NULL" : std::string(buf)));
        }
        EXPECT_EQ(rc, DAL_NO_DATA);
        return out;
    }

    FakeDal fake;
    DALHANDLE dh = nullptr;
    DALITERATOR it = nullptr;
};

TEST_F(DalTest, ConnectOpensThreeTargetsAndHandsTheBackendItsKeys) {
    fake.target(2).has_set_info = true;
    fake.attrs().parse("TARGETDSN=inner;LKNAME=acct;organisation=Demo Co;unrelated=x");
    connect();
    ASSERT_EQ(dh->total_drivers, 3);
    EXPECT_STREQ(dh->driver_array[0]->link, "$$$VIEWS$$$");
    EXPECT_STREQ(dh->driver_array[1]->link, "$$$INFO_SCHEMA$$$");
    EXPECT_STREQ(dh->driver_array[2]->link, "acct");
    EXPECT_EQ(fake.target(2).set_info_value, 2);  // the environment's ODBC version

    const DalAttrList& got = fake.target(2).received;
    EXPECT_STREQ(got.get("BKETarget1"), "Dummy");
    EXPECT_STREQ(got.get("uri"), "https://h/api.xro/2.0");
    EXPECT_STREQ(got.get("client_id"), "abc");
    EXPECT_STREQ(got.get("organisation"), "Demo Co");
    EXPECT_STREQ(got.get("DSN"), "inner");
    EXPECT_EQ(got.get("unrelated"), nullptr);
    EXPECT_EQ(got.get("LKNAME"), nullptr);
    EXPECT_TRUE(fake.target(0).received.pairs().empty());

    ASSERT_EQ(DALDisconnect(dh), DAL_SUCCESS);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fake.target(i).disconnects, 1) << i;
        EXPECT_EQ(fake.target(i).closes, 1) << i;
    }
    EXPECT_EQ(dh->total_drivers, 0);
}

TEST_F(DalTest, BackendOutputStringIsRecordedWithItsDsnRenamed) {
    fake.target(2).connect_output = "DSN=x;refresh_token=abc";
    fake.target(0).connect_output = "ignored=1";
    connect();
    EXPECT_STREQ(fake.attrs().get("BKETarget1"), "TARGETDSN=x;refresh_token=abc;");
}

TEST_F(DalTest, DisablePtIsOnForAnyValueButZero) {
    const struct {
        const char* value;
        int expected;
    } cases[] = {{"0", 0}, {"1", 1}, {"yes", 1}, {"00", 1}, {"", 1}};
    for (const auto& c : cases) {
        fake.attrs().set("DISABLEPT", c.value);
        connect();
        EXPECT_EQ(dh->driver_array[2]->disable_pt, c.expected) << '"' << c.value << '"';
        EXPECT_EQ(fake.target(2).received.get("DISABLEPT"), nullptr);
        DALDisconnect(dh);
    }
}

TEST_F(DalTest, FailingOpenClosesTheOpenedTargetsAndPostsGeneralError) {
    fake.target(1).open_result = DAL_ERROR;
    EXPECT_EQ(DALConnect(dh, &fake.attrs(), nullptr), DAL_ERROR);
    ASSERT_EQ(fake.posted().size(), 1u);
    EXPECT_EQ(fake.posted()[0].handle, DBC);
    EXPECT_EQ(fake.posted()[0].sqlstate, "HY000");
    EXPECT_EQ(fake.posted()[0].text, "General error: DALOpen failed");
    EXPECT_EQ(fake.target(0).disconnects, 1);  // it was connected
    EXPECT_EQ(fake.target(0).closes, 1);
    EXPECT_EQ(fake.target(1).closes, 0);  // never opened
    EXPECT_EQ(fake.target(2).opens, 0);
    EXPECT_EQ(dh->driver_array, nullptr);
}

TEST_F(DalTest, FailingConnectReturnsTheTargetsCodeAndReleasesEveryTarget) {
    fake.target(2).connect_result = DAL_ERROR;
    EXPECT_EQ(DALConnect(dh, &fake.attrs(), nullptr), DAL_ERROR);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fake.target(i).closes, 1) << i;
    EXPECT_EQ(fake.target(2).disconnects, 1);  // the session is ended before it is closed
    EXPECT_EQ(dh->total_drivers, 0);
}

TEST_F(DalTest, ConnectWarningOfAnyTargetMakesTheResultAWarning) {
    fake.target(2).connect_result = DAL_SUCCESS_WITH_INFO;
    EXPECT_EQ(DALConnect(dh, &fake.attrs(), nullptr), DAL_SUCCESS_WITH_INFO);
}

TEST_F(DalTest, TableResolutionPrefersTheBackendAndHonoursLinks) {
    fake.target(0).tables = {"Invoices", "MyView"};
    fake.target(1).tables = {"TABLES"};
    fake.target(2).tables = {"Invoices", "TABLES"};
    connect();
    struct Case {
        const char* link;
        const char* name;
        int result;
        int mux;
    } cases[] = {
        {nullptr, "invoices", DAL_SUCCESS, 2},
        {"", "MyView", DAL_SUCCESS, 0},
        {"$$$INFO_SCHEMA$$$", "tables", DAL_SUCCESS, 1},
        {"$$$info_schema$$$", "Invoices", DAL_TABLE_NOT_FOUND, -1},
        {"nolink", "Invoices", DAL_TABLE_NOT_FOUND, -1},
        {nullptr, "Missing", DAL_TABLE_NOT_FOUND, -1},
    };
    for (const auto& c : cases) {
        DALTABLEINFO dti{};
        dti.lower_mux = -1;
        EXPECT_EQ(DALGetTableInfo(STMT, dh, c.link, 0, nullptr, 0, nullptr, 0, c.name, 0, &dti),
                  c.result)
            << c.name;
        EXPECT_EQ(dti.lower_mux, c.mux) << c.name;
        if (c.mux >= 0) {
            EXPECT_STREQ(dti.link, dh->driver_array[c.mux]->link);
            EXPECT_EQ(dti.is_relational, 0);
        }
    }

    DALTABLEINFO dti{};
    ASSERT_EQ(DALGetTableInfo(STMT, dh, nullptr, 0, nullptr, 0, nullptr, 0, "Invoices", 0, &dti),
              DAL_SUCCESS);
    DALCOLUMNINFO cols[2];
    ASSERT_EQ(DALGetColumnInfo(STMT, dh, nullptr, 0, nullptr, 0, "Invoices", 0, 2, cols, &dti),
              DAL_SUCCESS);
    EXPECT_EQ(cols[1].lower_mux, 2);
    EXPECT_EQ(cols[1].col_used, 0);
}

TEST_F(DalTest, ScansOpenOnlyTheTablesTargetAndEndWithEof) {
    fake.target(2).tables = {"Invoices"};
    fake.target(2).query_rows = {{"INV-1", "10"}, {"INV-2", std::nullopt}};
    connect();
    DALTABLEINFO dti{};
    ASSERT_EQ(DALGetTableInfo(STMT, dh, nullptr, 0, nullptr, 0, nullptr, 0, "Invoices", 0, &dti),
              DAL_SUCCESS);
    ASSERT_NE(open_iterator(), nullptr);
    int ooo = 0;
    EXPECT_EQ(DALGetInfo(it, &dti, DAL_INFO_OOO_GD, &ooo), DAL_SUCCESS);
    EXPECT_EQ(ooo, 1);
    EXPECT_EQ(fake.target(2).iterators_opened, 0);  // lazily
    ASSERT_EQ(DALStartQuery(it, &dti, nullptr, nullptr, 0, nullptr), DAL_SUCCESS);
    EXPECT_EQ(fake.target(0).iterators_opened + fake.target(1).iterators_opened, 0);
    EXPECT_EQ(fake.target(2).iterators_opened, 1);

    char buf[32];
    SQLLEN len = 0;
    ASSERT_EQ(DALFetch(it), DAL_SUCCESS);
    ASSERT_EQ(DALFetch(it), DAL_SUCCESS);
    ASSERT_EQ(DALGetData(it, 2, SQL_C_CHAR, buf, sizeof buf, &len), DAL_SUCCESS);
    EXPECT_EQ(len, SQL_NULL_DATA);
    EXPECT_EQ(DALFetch(it), DAL_NO_DATA);
    int calls = fake.target(2).get_datas;
    len = 5;
    EXPECT_EQ(DALGetData(it, 1, SQL_C_CHAR, buf, sizeof buf, &len), DAL_SUCCESS);
    EXPECT_EQ(len, SQL_NULL_DATA);
    EXPECT_EQ(fake.target(2).get_datas, calls);  // the target is not asked after the end

    // A rescan: reset, then a new start.
    ASSERT_EQ(DALResetIterator(it), DAL_SUCCESS);
    EXPECT_EQ(fake.target(2).resets, 1);
    ASSERT_EQ(DALStartQuery(it, &dti, nullptr, nullptr, 0, nullptr), DAL_SUCCESS);
    EXPECT_EQ(DALFetch(it), DAL_SUCCESS);
    EXPECT_EQ(fake.target(2).iterators_opened, 1);

    fake.timed_out = 1;
    int fetches = fake.target(2).fetches;
    EXPECT_EQ(DALFetch(it), DAL_ERROR);
    EXPECT_EQ(fake.target(2).fetches, fetches);

    DALCloseIterator(it);
    it = nullptr;
    EXPECT_EQ(fake.target(2).iterators_closed, 1);
    EXPECT_EQ(fake.target(0).iterators_closed, 0);
}

TEST_F(DalTest, CatalogRowsComeFromEveryTargetInOrderAndFailingTargetsAreLeftOut) {
    fake.target(0).catalog_rows = {{"V1"}};
    fake.target(1).catalog_rows = {{"I1"}, {"I2"}};
    fake.target(1).catalog_result = DAL_ERROR;
    fake.target(2).catalog_rows = {{"B1"}, {"B2"}};
    connect();
    ASSERT_NE(open_iterator(), nullptr);
    EXPECT_EQ(DALTables(it, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), DAL_SUCCESS);
    EXPECT_EQ(it->metadata_type, METADATA_TYPE_TABLES);
    EXPECT_EQ(catalog_column(1), (std::vector<std::string>{"0:V1", "2:B1", "2:B2"}));

    // The next catalog call starts afresh: the target that refused takes part again.
    fake.target(1).catalog_result = DAL_SUCCESS_WITH_INFO;
    EXPECT_EQ(DALColumns(it, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0),
              DAL_SUCCESS_WITH_INFO);
    EXPECT_EQ(catalog_column(1).size(), 5u);
}

TEST_F(DalTest, LinkNamePrefixesBackendCatalogValuesAndRestrictsCatalogCalls) {
    fake.attrs().set("LKNAME", "acct");
    fake.target(0).catalog_rows = {{"V", std::nullopt}};
    fake.target(2).catalog_rows = {{"XERO", std::nullopt}, {std::nullopt, "DBO"}, {"", "DBO"}};
    connect();
    ASSERT_NE(open_iterator(), nullptr);

    ASSERT_EQ(DALTables(it, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), DAL_SUCCESS);
    EXPECT_EQ(catalog_column(1),
              (std::vector<std::string>{"0:V", "2:acct$XERO", "2:acct$", "2:acct$"}));
    ASSERT_EQ(DALTables(it, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), DAL_SUCCESS);
    // Schema column: empty string instead of NULL for the linked target only.
    EXPECT_EQ(catalog_column(2), (std::vector<std::string>{"0:NULL", "2:", "2:DBO", "2:DBO"}));

    // The length reports the whole rewritten value; a short buffer cuts it.
    ASSERT_EQ(DALTables(it, "acct$", SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0), DAL_SUCCESS);
    EXPECT_TRUE(fake.target(2).last_catalog_null);
    ASSERT_EQ(DALFetch(it), DAL_SUCCESS);
    EXPECT_EQ(it->next_fetch, 2);
    char small[5];
    SQLLEN len = 0;
    EXPECT_EQ(DALGetData(it, 1, SQL_C_CHAR, small, sizeof small, &len), DAL_SUCCESS_WITH_INFO);
    EXPECT_EQ(len, 9);
    EXPECT_STREQ(small, "acct");

    // "acct$INV" passes the catalog after the separator to the backend alone.
    ASSERT_EQ(DALColumns(it, "acct$INV", SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0), DAL_SUCCESS);
    EXPECT_EQ(fake.target(2).last_catalog, "INV");
    EXPECT_EQ(catalog_column(1).size(), 3u);

    // An unknown link is passed on unchanged, "$" included, to every target.
    ASSERT_EQ(DALTables(it, "zz$cat", 6, nullptr, 0, nullptr, 0, nullptr, 0), DAL_SUCCESS);
    EXPECT_EQ(fake.target(0).last_catalog, "zz$cat");
    EXPECT_EQ(fake.target(2).last_catalog, "zz$cat");
}

TEST_F(DalTest, StatisticsOfOneTargetAndForeignKeysAcrossLinks) {
    fake.attrs().set("LKNAME", "acct");
    fake.target(0).catalog_rows = {{"V"}};
    fake.target(2).catalog_rows = {{"B"}};
    connect();
    ASSERT_NE(open_iterator(), nullptr);
    ASSERT_EQ(DALStatistics(it, "XERO", SQL_NTS, nullptr, 0, "T", SQL_NTS, 99, 0, 2), DAL_SUCCESS);
    EXPECT_EQ(catalog_column(1), (std::vector<std::string>{"2:acct$B"}));

    // The built-in link names begin with "$", so give the views target a name
    // that a catalog prefix can carry.
    snprintf(dh->driver_array[0]->link, DAL_LINK_LENGTH, "views");
    EXPECT_EQ(DALForeignKeys(it, "acct$", SQL_NTS, nullptr, 0, nullptr, 0, "views$x", SQL_NTS,
                             nullptr, 0, nullptr, 0),
              DAL_ERROR);
    ASSERT_EQ(fake.posted().size(), 1u);
    EXPECT_EQ(fake.posted()[0].sqlstate, "IM001");
    EXPECT_EQ(fake.posted()[0].text, "SQLForeignKeys not currently supported across LINKS");
    EXPECT_EQ(fake.posted()[0].handle, STMT);

    fake.target(2).catalog_rows = {{"PKC", "S", "T", "C", std::nullopt}};
    ASSERT_EQ(DALForeignKeys(it, nullptr, 0, nullptr, 0, nullptr, 0, "acct$X", SQL_NTS, nullptr, 0,
                             nullptr, 0),
              DAL_SUCCESS);
    EXPECT_EQ(fake.target(2).last_catalog, "X");  // the foreign-key catalog, prefix removed
    EXPECT_EQ(catalog_column(5), (std::vector<std::string>{"2:acct$"}));
    ASSERT_EQ(DALForeignKeys(it, nullptr, 0, nullptr, 0, nullptr, 0, "acct$X", SQL_NTS, nullptr, 0,
                             nullptr, 0),
              DAL_SUCCESS);
    EXPECT_EQ(catalog_column(1), (std::vector<std::string>{"2:acct$PKC"}));
}

TEST_F(DalTest, TransactionsBracketOnceAndOnlyWhenStarted) {
    connect();
    EXPECT_EQ(DALEndTransaction(DBC, dh, SQL_COMMIT), DAL_SUCCESS);
    EXPECT_EQ(fake.target(2).transactions, 0);
    fake.target(1).transaction_result = DAL_SUCCESS_WITH_INFO;
    EXPECT_EQ(DALStartTransaction(DBC, dh), DAL_SUCCESS_WITH_INFO);
    EXPECT_EQ(DALStartTransaction(DBC, dh), DAL_SUCCESS);  // already started
    EXPECT_EQ(fake.target(2).transactions, 1);
    fake.target(0).transaction_result = DAL_ERROR;
    EXPECT_EQ(DALEndTransaction(DBC, dh, SQL_ROLLBACK), DAL_ERROR);
    EXPECT_EQ(fake.target(2).transactions, 1);  // stopped at the first error
    EXPECT_EQ(dh->transaction_started, 0);
}

TEST_F(DalTest, DefinitionStatementsPickTheirTargetByLink) {
    connect();
    ASSERT_NE(open_iterator(), nullptr);
    DALTABLEINFO dti{};
    EXPECT_EQ(DALDropTable(it, &dti), DAL_SUCCESS);  // no link: the backend
    EXPECT_EQ(fake.target(2).iterators_opened, 1);

    snprintf(dti.link, sizeof dti.link, "nowhere");
    EXPECT_EQ(DALDropTable(it, &dti), DAL_ERROR);
    EXPECT_EQ(DALCreateUser(it, "u", "p", nullptr), DAL_ERROR);
    EXPECT_EQ(DALAddConstraint(it, &dti, 0, nullptr, 0, nullptr), DAL_ERROR);
    ASSERT_EQ(fake.posted().size(), 3u);
    EXPECT_EQ(fake.posted()[0].text, "Unable to match LINK specification");
    EXPECT_EQ(fake.posted()[1].text, "BKECreateUser not supported in BKE Driver");
    EXPECT_EQ(fake.posted()[2].text, "DDL operation not supported");
    for (const auto& p : fake.posted()) {
        EXPECT_EQ(p.component, "ODBC Gateway");
        EXPECT_EQ(p.sqlstate, "IM001");
    }
    int count = 0;
    EXPECT_EQ(DALPrepare(it, &dti, nullptr, 2, &count, nullptr, 1), DAL_ERROR);
    EXPECT_EQ(fake.posted().size(), 3u);  // refused without a diagnostic
}

TEST_F(DalTest, LongValuesAreCapturedInBlocks) {
    fake.target(2).tables = {"Notes"};
    const std::string exact(1023, 'a');
    std::string longer(2000, 'b');
    longer[1022] = 'X';
    longer[1023] = 'Y';
    fake.target(2).query_rows = {{exact}, {longer}, {std::nullopt}};
    connect();
    DALTABLEINFO dti{};
    ASSERT_EQ(DALGetTableInfo(STMT, dh, nullptr, 0, nullptr, 0, nullptr, 0, "Notes", 0, &dti),
              DAL_SUCCESS);
    ASSERT_NE(open_iterator(), nullptr);
    ASSERT_EQ(DALStartQuery(it, &dti, nullptr, nullptr, 0, nullptr), DAL_SUCCESS);
    Value v{};
    fake.long_column = 0;
    fake.long_mode = -1;

    ASSERT_EQ(DALFetch(it), DAL_SUCCESS);
    int before = fake.target(2).get_datas;
    ASSERT_EQ(restart_long_buffer(&v, it), 0);
    EXPECT_EQ(fake.target(2).get_datas - before, 1);  // one DAL_SUCCESS piece
    EXPECT_EQ(fake.long_data, exact);
    EXPECT_EQ(fake.long_isnull, 0);

    ASSERT_EQ(DALFetch(it), DAL_SUCCESS);
    before = fake.target(2).get_datas;
    ASSERT_EQ(restart_long_buffer(&v, it), 0);
    EXPECT_EQ(fake.target(2).get_datas - before, 2);  // 1023 kept, then 977
    EXPECT_EQ(fake.long_data, longer);
    EXPECT_EQ(long_buffer_length(&v), 2000);

    ASSERT_EQ(DALFetch(it), DAL_SUCCESS);
    ASSERT_EQ(restart_long_buffer(&v, it), 0);
    EXPECT_EQ(fake.long_isnull, 1);
    EXPECT_EQ(fake.long_data, "");

    // Binary data travels in full blocks of 1024.
    std::string bin(1500, '\x01');
    fake.target(2).query_rows = {{bin}};
    ASSERT_EQ(DALResetIterator(it), DAL_SUCCESS);
    ASSERT_EQ(DALStartQuery(it, &dti, nullptr, nullptr, 0, nullptr), DAL_SUCCESS);
    ASSERT_EQ(DALFetch(it), DAL_SUCCESS);
    fake.long_mode = 0;
    ASSERT_EQ(restart_long_buffer(&v, it), 0);
    EXPECT_EQ(fake.long_data, bin);
}

TEST_F(DalTest, HelperCallbackServesTargets) {
    HELPER_ERROR_STR err{STMT, "Corvane Ledgerlink Driver", 0, "HY000", "boom"};
    helper_function(HELPER_ERROR, &err);
    ASSERT_EQ(fake.posted().size(), 1u);
    EXPECT_EQ(fake.posted()[0].component, "Corvane Ledgerlink Driver");
    EXPECT_EQ(fake.posted()[0].text, "boom");

    HELPER_GET_UID_PASS_STR up{};
    up.dbc = DBC;
    helper_function(HELPER_GET_UID_PASS, &up);
    EXPECT_STREQ(up.uid, "u");
    EXPECT_STREQ(up.pwd, "p");

    HELPER_GET_METADATA_ID_STR md{STMT, 0};
    helper_function(HELPER_GET_METADATA_ID, &md);
    EXPECT_EQ(md.ret, 1);

    MemHandle pool = cv_mem_alloc_handle(nullptr);
    HELPER_MALLOC_STR m{pool, 64, nullptr};
    helper_function(HELPER_MALLOC, &m);
    EXPECT_NE(m.ptr, nullptr);
    cv_mem_release_handle(pool);

    EXPECT_EQ(helper_function(999, &md), 0);  // unknown types do nothing
}

}  // namespace
