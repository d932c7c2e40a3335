// The data access layer over three fake sources: connecting, routing by
// table, the catalog fan-out with link names, lazy cursors, transactions,
// definition statements and long-value capture. Each test builds its own
// DataAccess; nothing process-wide is touched.
#include <gtest/gtest.h>

#include <string>

#include "dal/targets.h"
#include "dal_fake.h"
#include "support/longbuf.h"

using namespace dal_fake;

namespace {

// Each test gets its own fakes, attribute list, sinks and layer. Nothing is connected at the
// start, so a test can set the targets' answers and extra attributes before it calls connect.
class DalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        attrs.parse("DSN=mydsn;uri=https://h/api.xro/2.0;client_id=abc;UID=u;PWD=p");
        pool = cv_mem_alloc_handle(nullptr);
        value = NewValue(pool);
    }
    void TearDown() override {
        // The iterator goes first because its cursors came from the layer's sources. The pool goes
        // last because value lives in it.
        it.reset();
        dal.reset();
        cv_mem_release_handle(pool);
    }
    void connect() {
        // A failed ASSERT leaves only this helper, so the calling test would carry on without a
        // connection.
        ASSERT_EQ(dal->connect(attrs.con_str(), dbc_sink, SQL_OV_ODBC2), DAL_SUCCESS);
    }
    dal::DataAccessIterator* open_iterator() {
        it = dal->open_iterator(stmt_sink);
        return it.get();
    }
    // Column col of the current row as text ("NULL" for a NULL value).
    std::string text_of(int col, int expected_rc = DAL_SUCCESS) {
        // A wrong result code is reported but does not stop the read, so the text below comes from
        // whatever value holds then.
        EXPECT_EQ(it->get_data(col, *value), expected_rc);
        if (value->isnull != 0) return "NULL";
        const char* t = value_as_text(value, pool);
        return t ? t : "?";
    }
    // Every row of the current catalog result: the target index and column col.
    std::vector<std::string> catalog_column(int col) {
        std::vector<std::string> out;
        int rc;
        // A row that comes with a warning is still a row, so both codes keep the loop going.
        while ((rc = it->fetch()) == DAL_SUCCESS || rc == DAL_SUCCESS_WITH_INFO) {
            std::string v = text_of(col);
            // next_fetch gives the index of the target that supplied the current row, so "2:B1"
            // means B1 came from the backend.
            out.push_back(std::to_string(it->next_fetch()) + ":" + v);
        }
        EXPECT_EQ(rc, DAL_NO_DATA);
        return out;
    }

    // Members are destroyed in reverse order, so the records outlive the layer whose factory
    // points at them. For the same reason posted stands before the two sinks that hold a reference
    // to it.
    FakeTargets fake;
    Attrs attrs;
    std::vector<Posted> posted;
    RecordingSink dbc_sink{posted};
    RecordingSink stmt_sink{posted};
    std::unique_ptr<dal::DataAccess> dal = std::make_unique<dal::DataAccess>(fake.factory());
    std::unique_ptr<dal::DataAccessIterator> it;
    MemHandle pool = nullptr;
    Value* value = nullptr;
};

// Fills in the table name alone and leaves the other name parts null. It keeps the caller's
// pointer, so the text must outlive the result.
dal::TableName named(const char* name) {
    return dal::TableName{nullptr, false, nullptr, false, name, false};
}

TEST_F(DalTest, ConnectOpensThreeTargetsAndHandsTheBackendItsKeys) {
    // These keys join the ones parsed in SetUp, so uri and client_id are still there to be handed
    // on.
    attrs.parse("TARGETDSN=inner;LKNAME=acct;organisation=Demo Co;unrelated=x");
    connect();
    ASSERT_EQ(dal->target_count(), 3);
    EXPECT_EQ(dal->target(0)->link, "$$$VIEWS$$$");
    EXPECT_EQ(dal->target(1)->link, "$$$INFO_SCHEMA$$$");
    EXPECT_EQ(dal->target(2)->link, "acct");
    EXPECT_EQ(fake.target(2).odbc_version, 2);  // the environment's ODBC version

    const FakeTarget& got = fake.target(2);
    // Neither connection string contains this key; the layer adds it by itself.
    EXPECT_STREQ(got.received_value("BKETarget1"), "Dummy");
    EXPECT_STREQ(got.received_value("uri"), "https://h/api.xro/2.0");
    EXPECT_STREQ(got.received_value("client_id"), "abc");
    EXPECT_STREQ(got.received_value("organisation"), "Demo Co");
    // TARGETDSN reaches the backend under the name DSN, in place of the driver's own "mydsn".
    EXPECT_STREQ(got.received_value("DSN"), "inner");
    // Keys the backend does not take are dropped, and LKNAME is used up by the layer as the
    // target's link.
    EXPECT_EQ(got.received_value("unrelated"), nullptr);
    EXPECT_EQ(got.received_value("LKNAME"), nullptr);
    EXPECT_TRUE(fake.target(0).received.empty());

    ASSERT_EQ(dal->disconnect(), DAL_SUCCESS);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fake.target(i).disconnects, 1) << i;
        EXPECT_EQ(fake.target(i).closes, 1) << i;
    }
    EXPECT_EQ(dal->target_count(), 0);
}

// Just the backend's string is kept: the views target's "ignored=1" does not appear. The leading
// DSN becomes TARGETDSN, and the stored text ends with a semicolon that the backend did not send.
TEST_F(DalTest, BackendOutputStringIsRecordedWithItsDsnRenamed) {
    fake.target(2).connect_output = "DSN=x;refresh_token=abc";
    fake.target(0).connect_output = "ignored=1";
    connect();
    EXPECT_STREQ(attrs.get("BKETarget1"), "TARGETDSN=x;refresh_token=abc;");
}

TEST_F(DalTest, DisablePtIsOnForAnyValueButZero) {
    const struct {
        const char* value;
        bool expected;
    } cases[] = {{"0", false}, {"1", true}, {"yes", true}, {"00", true}, {"", true}};
    // Only the exact text "0" turns the switch off; "00" and the empty string count as on.
    for (const auto& c : cases) {
        attrs.set("DISABLEPT", c.value);
        connect();
        EXPECT_EQ(dal->target(2)->disable_pt, c.expected) << '"' << c.value << '"';
        EXPECT_EQ(fake.target(2).received_value("DISABLEPT"), nullptr);
        // The same layer is connected again with the next value, so the session has to end first.
        dal->disconnect();
    }
}

// Targets open in index order and each is connected before the next one opens. When target 1
// fails, target 0 already has a session to end, and target 2 is never tried.
TEST_F(DalTest, FailingOpenClosesTheOpenedTargetsAndPostsGeneralError) {
    fake.target(1).open_fails = true;
    EXPECT_EQ(dal->connect(attrs.con_str(), dbc_sink, SQL_OV_ODBC3), DAL_ERROR);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].sink, &dbc_sink);
    EXPECT_EQ(posted[0].sqlstate, "HY000");
    EXPECT_EQ(posted[0].text, "General error: DALOpen failed");
    EXPECT_EQ(fake.target(0).disconnects, 1);  // it was connected
    EXPECT_EQ(fake.target(0).closes, 1);
    EXPECT_EQ(fake.target(1).closes, 0);  // never opened
    EXPECT_EQ(fake.target(2).opens, 0);
    EXPECT_EQ(dal->target_count(), 0);
}

TEST_F(DalTest, FailingConnectReturnsTheTargetsCodeAndReleasesEveryTarget) {
    fake.target(2).connect_result = DAL_ERROR;
    EXPECT_EQ(dal->connect(attrs.con_str(), dbc_sink, SQL_OV_ODBC3), DAL_ERROR);
    // Targets 0 and 1 had connected without trouble, yet they are closed as well: a connection has
    // all three targets or none.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fake.target(i).closes, 1) << i;
    EXPECT_EQ(fake.target(2).disconnects, 1);  // the session is ended before it is closed
    EXPECT_EQ(dal->target_count(), 0);
}

TEST_F(DalTest, ConnectWarningOfAnyTargetMakesTheResultAWarning) {
    fake.target(2).connect_result = DAL_SUCCESS_WITH_INFO;
    EXPECT_EQ(dal->connect(attrs.con_str(), dbc_sink, SQL_OV_ODBC3), DAL_SUCCESS_WITH_INFO);
}

TEST_F(DalTest, TableResolutionPrefersTheBackendAndHonoursLinks) {
    // Invoices is held by targets 0 and 2, and TABLES by 1 and 2, so each lookup shows which
    // target wins. Without a link, "invoices" resolves to 2; MyView is held by target 0 alone and
    // resolves there.
    fake.target(0).tables = {"Invoices", "MyView"};
    fake.target(1).tables = {"TABLES"};
    fake.target(2).tables = {"Invoices", "TABLES"};
    connect();
    struct Case {
        // A null link and an empty one both mean a search of the targets. A named link is matched
        // without case and limits the search to that target, so Invoices is not found under the
        // information schema's link.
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
        // Preset to a value that no target has, so a failed lookup can be seen to leave the field
        // alone.
        dti.lower_mux = -1;
        EXPECT_EQ(dal->get_table_info(stmt_sink, c.link, named(c.name), dti), c.result) << c.name;
        EXPECT_EQ(dti.lower_mux, c.mux) << c.name;
        if (c.mux >= 0) {
            EXPECT_EQ(dti.link, dal->target(c.mux)->link);
            EXPECT_EQ(dti.is_relational, 0);
        }
    }

    DALTABLEINFO dti{};
    ASSERT_EQ(dal->get_table_info(stmt_sink, nullptr, named("Invoices"), dti), DAL_SUCCESS);
    // The fake fills lower_mux and col_used with other numbers, so the values checked below can
    // only come from the layer.
    DALCOLUMNINFO cols[2];
    ASSERT_EQ(dal->get_column_info(stmt_sink, named("Invoices"), 2, cols, dti), DAL_SUCCESS);
    EXPECT_EQ(cols[1].lower_mux, 2);
    EXPECT_EQ(cols[1].col_used, 0);
}

// A target that does not order rows itself starts the scan as usual and
// says so, leaving the sort to the engine.
TEST_F(DalTest, OrderedScanOfATargetThatDoesNotOrderIsAPlainScan) {
    fake.target(2).tables = {"Invoices"};
    // The rows are stored in descending order, so a sort on the first column would put INV-1
    // first.
    fake.target(2).query_rows = {{"INV-2", "20"}, {"INV-1", "10"}};
    connect();
    DALTABLEINFO dti{};
    ASSERT_EQ(dal->get_table_info(stmt_sink, nullptr, named("Invoices"), dti), DAL_SUCCESS);
    ASSERT_NE(open_iterator(), nullptr);
    // Starts as true so that the check proves the call wrote false.
    bool ordered = true;
    ASSERT_EQ(it->start_ordered_query(dti, nullptr, nullptr, 0, nullptr, {{1, false}}, &ordered),
              DAL_SUCCESS);
    EXPECT_FALSE(ordered);
    EXPECT_EQ(fake.target(2).start_queries, 1);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    EXPECT_EQ(text_of(1), "INV-2");  // as the target gives them
}

TEST_F(DalTest, ScansOpenOnlyTheTablesTargetAndEndWithEof) {
    fake.target(2).tables = {"Invoices"};
    fake.target(2).query_rows = {{"INV-1", "10"}, {"INV-2", std::nullopt}};
    connect();
    DALTABLEINFO dti{};
    ASSERT_EQ(dal->get_table_info(stmt_sink, nullptr, named("Invoices"), dti), DAL_SUCCESS);
    ASSERT_NE(open_iterator(), nullptr);
    dal::SourceInfo info;
    // The fake source sets this to true, which shows that the answer came from the table's target.
    // The question goes to the source and needs no cursor.
    info.out_of_order_get_data = false;
    EXPECT_EQ(it->get_info(dti, info), DAL_SUCCESS);
    EXPECT_TRUE(info.out_of_order_get_data);
    EXPECT_EQ(fake.target(2).iterators_opened, 0);  // lazily
    ASSERT_EQ(it->start_query(dti, nullptr, nullptr, 0, nullptr), DAL_SUCCESS);
    EXPECT_EQ(fake.target(0).iterators_opened + fake.target(1).iterators_opened, 0);
    EXPECT_EQ(fake.target(2).iterators_opened, 1);

    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    EXPECT_EQ(text_of(1), "INV-2");
    EXPECT_EQ(text_of(2), "NULL");
    EXPECT_EQ(it->fetch(), DAL_NO_DATA);
    int calls = fake.target(2).get_datas;
    // The old text must not survive a read after the end. The fake's cursor still stands on INV-2
    // and would return it, so NULL with an unchanged call count proves that the layer answers by
    // itself.
    ASSERT_EQ(set_value_to_string(value, "stale", SQL_NTS), 0);
    EXPECT_EQ(text_of(1), "NULL");
    EXPECT_EQ(fake.target(2).get_datas, calls);  // the target is not asked after the end

    // A rescan: reset, then a new start.
    ASSERT_EQ(it->reset(), DAL_SUCCESS);
    EXPECT_EQ(fake.target(2).resets, 1);
    ASSERT_EQ(it->start_query(dti, nullptr, nullptr, 0, nullptr), DAL_SUCCESS);
    EXPECT_EQ(it->fetch(), DAL_SUCCESS);
    // The rescan uses the cursor that is already open, so the count stays at 1.
    EXPECT_EQ(fake.target(2).iterators_opened, 1);

    // The sink now reports that its deadline has passed. The layer checks this before it asks the
    // target, so fetch fails and the target's count does not move.
    stmt_sink.timed_out = true;
    int fetches = fake.target(2).fetches;
    EXPECT_EQ(it->fetch(), DAL_ERROR);
    EXPECT_EQ(fake.target(2).fetches, fetches);

    // Destroying the iterator closes the one cursor it opened; the targets it never used have
    // nothing to close.
    it.reset();
    EXPECT_EQ(fake.target(2).iterators_closed, 1);
    EXPECT_EQ(fake.target(0).iterators_closed, 0);
}

TEST_F(DalTest, CatalogRowsComeFromEveryTargetInOrderAndFailingTargetsAreLeftOut) {
    fake.target(0).catalog_rows = {{"V1"}};
    fake.target(1).catalog_rows = {{"I1"}, {"I2"}};
    // The fake still holds I1 and I2 behind this error, so their absence below shows that the
    // layer skips the target. The call as a whole succeeds because the others answered.
    fake.target(1).catalog_result = DAL_ERROR;
    fake.target(2).catalog_rows = {{"B1"}, {"B2"}};
    connect();
    ASSERT_NE(open_iterator(), nullptr);
    EXPECT_EQ(it->tables({}, {}, {}, {}), DAL_SUCCESS);
    EXPECT_EQ(it->metadata_type(), METADATA_TYPE_TABLES);
    EXPECT_EQ(catalog_column(1), (std::vector<std::string>{"0:V1", "2:B1", "2:B2"}));

    // The next catalog call starts afresh: the target that refused takes part again.
    fake.target(1).catalog_result = DAL_SUCCESS_WITH_INFO;
    EXPECT_EQ(it->columns({}, {}, {}, {}), DAL_SUCCESS_WITH_INFO);
    // One row from the views, two from the information schema and two from the backend make 5.
    EXPECT_EQ(catalog_column(1).size(), 5u);

    // No target lists procedures: an empty result, whatever rows they hold.
    EXPECT_EQ(it->procedures({}, {}, {}), DAL_SUCCESS);
    EXPECT_EQ(it->fetch(), DAL_NO_DATA);
    EXPECT_EQ(it->procedure_columns({}, {}, {}, {}), DAL_SUCCESS);
    EXPECT_EQ(it->fetch(), DAL_NO_DATA);
}

TEST_F(DalTest, LinkNamePrefixesBackendCatalogValuesAndRestrictsCatalogCalls) {
    // The link must be set before connect, which is when the layer names its targets.
    attrs.set("LKNAME", "acct");
    fake.target(0).catalog_rows = {{"V", std::nullopt}};
    // The three rows cover a value, a NULL and an empty string. In the first column they become
    // "acct$XERO", "acct$" and "acct$", while the NULL of the unlinked views target stays NULL in
    // the second column.
    fake.target(2).catalog_rows = {{"XERO", std::nullopt}, {std::nullopt, "DBO"}, {"", "DBO"}};
    connect();
    ASSERT_NE(open_iterator(), nullptr);

    ASSERT_EQ(it->tables({}, {}, {}, {}), DAL_SUCCESS);
    EXPECT_EQ(catalog_column(1),
              (std::vector<std::string>{"0:V", "2:acct$XERO", "2:acct$", "2:acct$"}));
    // Reading a column uses up the result, so the catalog call is made again for the second
    // column.
    ASSERT_EQ(it->tables({}, {}, {}, {}), DAL_SUCCESS);
    // Schema column: empty string instead of NULL for the linked target only.
    EXPECT_EQ(catalog_column(2), (std::vector<std::string>{"0:NULL", "2:", "2:DBO", "2:DBO"}));

    // "acct$" passes no catalog to the backend, which alone answers.
    ASSERT_EQ(it->tables({"acct$", SQL_NTS}, {}, {}, {}), DAL_SUCCESS);
    EXPECT_TRUE(fake.target(2).last_catalog_null);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    EXPECT_EQ(it->next_fetch(), 2);
    EXPECT_EQ(text_of(1), "acct$XERO");
    // The length must include the prefix: 4 for "acct", 1 for the separator and 4 for "XERO".
    EXPECT_EQ(value->length, 9);

    // "acct$INV" passes the catalog after the separator to the backend alone.
    ASSERT_EQ(it->columns({"acct$INV", SQL_NTS}, {}, {}, {}), DAL_SUCCESS);
    EXPECT_EQ(fake.target(2).last_catalog, "INV");
    // All three backend rows and no views row, which would have made it 4.
    EXPECT_EQ(catalog_column(1).size(), 3u);

    // An unknown link is passed on unchanged, "$" included, to every target.
    ASSERT_EQ(it->tables({"zz$cat", 6}, {}, {}, {}), DAL_SUCCESS);
    EXPECT_EQ(fake.target(0).last_catalog, "zz$cat");
    EXPECT_EQ(fake.target(2).last_catalog, "zz$cat");
}

TEST_F(DalTest, StatisticsOfOneTargetAndForeignKeysAcrossLinks) {
    attrs.set("LKNAME", "acct");
    fake.target(0).catalog_rows = {{"V"}};
    fake.target(2).catalog_rows = {{"B"}};
    connect();
    ASSERT_NE(open_iterator(), nullptr);
    // The last argument picks the target by index, so the views row "V" is missing from the
    // result.
    ASSERT_EQ(it->statistics({"XERO", SQL_NTS}, {}, {"T", SQL_NTS}, 99, 0, 2), DAL_SUCCESS);
    EXPECT_EQ(catalog_column(1), (std::vector<std::string>{"2:acct$B"}));

    // The built-in link names begin with "$", so give the views target a name
    // that a catalog prefix can carry.
    dal->target(0)->link = "views";
    // The primary-key catalog leads to target 2 and the foreign-key catalog to target 0. One call
    // cannot be answered by two targets, so it is refused with a diagnostic.
    EXPECT_EQ(it->foreign_keys({"acct$", SQL_NTS}, {}, {}, {"views$x", SQL_NTS}, {}, {}),
              DAL_ERROR);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].sqlstate, "IM001");
    EXPECT_EQ(posted[0].text, "SQLForeignKeys not currently supported across LINKS");
    EXPECT_EQ(posted[0].sink, &stmt_sink);

    // A foreign-key row carries two catalogs, in columns 1 and 5, and both get the prefix: "PKC"
    // becomes "acct$PKC" and the NULL becomes "acct$".
    fake.target(2).catalog_rows = {{"PKC", "S", "T", "C", std::nullopt}};
    // A link on one side is enough to choose the target when the other side names none.
    ASSERT_EQ(it->foreign_keys({}, {}, {}, {"acct$X", SQL_NTS}, {}, {}), DAL_SUCCESS);
    EXPECT_EQ(fake.target(2).last_catalog, "X");  // the foreign-key catalog, prefix removed
    EXPECT_EQ(catalog_column(5), (std::vector<std::string>{"2:acct$"}));
    ASSERT_EQ(it->foreign_keys({}, {}, {}, {"acct$X", SQL_NTS}, {}, {}), DAL_SUCCESS);
    EXPECT_EQ(catalog_column(1), (std::vector<std::string>{"2:acct$PKC"}));
}

TEST_F(DalTest, TransactionsBracketOnceAndOnlyWhenStarted) {
    connect();
    // Ending without a start succeeds and reaches no target.
    EXPECT_EQ(dal->end_transaction(dbc_sink, SQL_COMMIT), DAL_SUCCESS);
    EXPECT_EQ(fake.target(2).transactions, 0);
    fake.target(1).transaction_result = DAL_SUCCESS_WITH_INFO;
    // A warning from one target becomes the overall result, but the targets after it are still
    // started.
    EXPECT_EQ(dal->start_transaction(dbc_sink), DAL_SUCCESS_WITH_INFO);
    EXPECT_EQ(dal->start_transaction(dbc_sink), DAL_SUCCESS);  // already started
    EXPECT_EQ(fake.target(2).transactions, 1);
    fake.target(0).transaction_result = DAL_ERROR;
    // Target 0 fails first, so the later targets are not asked to end and the backend's count
    // stays at 1, from the start.
    EXPECT_EQ(dal->end_transaction(dbc_sink, SQL_ROLLBACK), DAL_ERROR);
    EXPECT_EQ(fake.target(2).transactions, 1);  // stopped at the first error
    // The layer counts the transaction as over even though ending it failed, so a later start
    // would reach the targets again.
    EXPECT_FALSE(dal->transaction_started());
}

TEST_F(DalTest, DefinitionStatementsPickTheirTargetByLink) {
    connect();
    ASSERT_NE(open_iterator(), nullptr);
    DALTABLEINFO dti{};
    EXPECT_EQ(it->drop_table(dti), DAL_SUCCESS);  // no link: the backend
    EXPECT_EQ(fake.target(2).iterators_opened, 1);

    snprintf(dti.link, sizeof dti.link, "nowhere");
    EXPECT_EQ(it->drop_table(dti), DAL_ERROR);
    EXPECT_EQ(it->create_user("u", "p", nullptr), DAL_ERROR);
    // The link is still "nowhere", yet the diagnostic is about the operation and not the link,
    // unlike the drop_table call above.
    EXPECT_EQ(it->add_constraint(dti, 0, nullptr, 0, nullptr), DAL_ERROR);
    // A source that lacks the operation: the layer says so.
    dti.link[0] = '\0';
    dti.lower_mux = DAL_TARGET_BACKEND;
    // The fake cursor does not override insert, so the answer comes from the layer's default. With
    // the link cleared, the target is the one named by lower_mux.
    EXPECT_EQ(it->insert(dti, 0, nullptr, nullptr, nullptr), DAL_ERROR);
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[0].text, "Unable to match LINK specification");
    EXPECT_EQ(posted[1].text, "BKECreateUser not supported in BKE Driver");
    EXPECT_EQ(posted[2].text, "DDL operation not supported");
    EXPECT_EQ(posted[3].text, "DDL operation not supported");
    for (const auto& p : posted) {
        EXPECT_EQ(p.component, "ODBC Gateway");
        EXPECT_EQ(p.sqlstate, "IM001");
        EXPECT_EQ(p.sink, &stmt_sink);
    }
    int count = 0;
    EXPECT_EQ(it->prepare(dti, 2, &count), DAL_ERROR);
    EXPECT_EQ(posted.size(), 4u);  // refused without a diagnostic
}

TEST_F(DalTest, LongValuesAreCapturedIntoTheBuffer) {
    fake.target(2).tables = {"Notes"};
    // A 1024-byte piece holds 1023 characters and a NUL, so this value is one character too long
    // for it.
    const std::string exact(1024, 'a');
    std::string longer(2000, 'b');
    // The two marks lie on either side of the first piece's end: X at index 1022 is its last
    // character and Y at 1023 starts the next piece. A lost or repeated character there would show
    // in the comparison.
    longer[1022] = 'X';
    longer[1023] = 'Y';
    fake.target(2).query_rows = {{exact}, {longer}, {std::nullopt}};
    connect();
    DALTABLEINFO dti{};
    ASSERT_EQ(dal->get_table_info(stmt_sink, nullptr, named("Notes"), dti), DAL_SUCCESS);
    ASSERT_NE(open_iterator(), nullptr);
    ASSERT_EQ(it->start_query(dti, nullptr, nullptr, 0, nullptr), DAL_SUCCESS);
    Value* v = NewValue(pool);
    v->long_buffer = allocate_long_buffer(pool, LONG_BUFFER_CHAR, nullptr);
    ASSERT_NE(v->long_buffer, nullptr);
    // Counts from 0, while get_data counts from 1. The rows have a single column, so the capture
    // has to turn 0 into 1.
    v->long_buffer->column_number = 0;
    auto contents = [&] {
        int n = 0;
        char* text = long_buffer_contents(v->long_buffer, pool, &n);
        return text ? std::string(text, size_t(n)) : std::string("?");
    };

    const struct {
        const std::string* data;  // null: a NULL column
    } rows[] = {{&exact}, {&longer}, {nullptr}};
    // One buffer serves all the rows. The NULL comes after 2000 characters, so its length of 0
    // shows that each restart discards the old content.
    for (const auto& row : rows) {
        ASSERT_EQ(it->fetch(), DAL_SUCCESS);
        ASSERT_EQ(dal::restart_long_buffer(*v, *it), 0);
        EXPECT_EQ(v->long_buffer->eod, 1);
        EXPECT_EQ(v->long_buffer->isnull, row.data ? 0 : 1);
        EXPECT_EQ(contents(), row.data ? *row.data : std::string());
        EXPECT_EQ(get_buffer_length(v->long_buffer), row.data ? int(row.data->size()) : 0);
    }

    // Read back in pieces as SQLGetData hands them out.
    ASSERT_EQ(it->reset(), DAL_SUCCESS);
    ASSERT_EQ(it->start_query(dti, nullptr, nullptr, 0, nullptr), DAL_SUCCESS);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    ASSERT_EQ(dal::restart_long_buffer(*v, *it), 0);
    char piece[1024];
    int actual = 0;
    // The result 1 says that more data remains. actual receives the full length of 2000, not the
    // 1023 characters copied into piece.
    ASSERT_EQ(extract_from_long_buffer(v->long_buffer, piece, sizeof piece, &actual), 1);
    EXPECT_EQ(actual, 2000);
    EXPECT_EQ(std::string(piece), longer.substr(0, 1023));

    // Makes the buffer NULL without an iterator, and drops the 2000 characters it held.
    ASSERT_EQ(dal::restart_long_buffer_null(*v), 0);
    EXPECT_EQ(v->long_buffer->isnull, 1);
    EXPECT_EQ(get_buffer_length(v->long_buffer), 0);

    // A failed read: no current row.
    ASSERT_EQ(it->reset(), DAL_SUCCESS);
    ASSERT_EQ(it->start_query(dti, nullptr, nullptr, 0, nullptr), DAL_SUCCESS);
    // The scan has started but nothing was fetched, so the fake refuses the read and the capture
    // reports -1.
    EXPECT_EQ(dal::restart_long_buffer(*v, *it), -1);
}

TEST_F(DalTest, DeferredValuesAreReadFromTheirIterator) {
    fake.target(2).tables = {"Invoices"};
    fake.target(2).query_rows = {{"INV-1", "10"}};
    connect();
    DALTABLEINFO dti{};
    ASSERT_EQ(dal->get_table_info(stmt_sink, nullptr, named("Invoices"), dti), DAL_SUCCESS);
    ASSERT_NE(open_iterator(), nullptr);
    ASSERT_EQ(it->start_query(dti, nullptr, nullptr, 0, nullptr), DAL_SUCCESS);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    Value* v = NewValue(pool);
    // Marks the value as still to be read; the iterator and the column set below tell where from.
    v->deferred_read = 1;
    EXPECT_EQ(dal::read_deferred(*v), -1);  // no iterator to read from
    v->deferred_iterator = it.get();
    // Counts from 1 as get_data does, so 2 selects "10" and not "INV-1".
    v->deferred_column = 2;
    ASSERT_EQ(dal::read_deferred(*v), 0);
    // The flag is cleared once the text is in the value, so it no longer counts as waiting to be
    // read.
    EXPECT_EQ(v->deferred_read, 0);
    EXPECT_STREQ(value_as_text(v, pool), "10");
}

TEST_F(DalTest, BuiltInTargetsListNoTablesOfTheirOwn) {
    // The factory captures the layer it is being passed to. That works because it runs at connect,
    // after builtin has been constructed.
    dal::DataAccess builtin([&builtin](int i, const char* dsn) -> std::unique_ptr<dal::DataSource> {
        // Views and information schema as the driver has them; no backend.
        if (i == DAL_TARGET_BACKEND) return std::make_unique<dal::EmptySource>();
        (void)dsn;
        return i == DAL_TARGET_VIEWS ? dal::make_views_source(builtin, nullptr)
                                     : dal::make_info_schema_source(builtin);
    });
    ASSERT_EQ(builtin.connect(attrs.con_str(), dbc_sink, SQL_OV_ODBC3), DAL_SUCCESS);
    DALTABLEINFO dti{};
    // TABLES is a name the information schema might be expected to hold, but the built-in sources
    // report no tables, so the search ends without a match.
    EXPECT_EQ(builtin.get_table_info(stmt_sink, nullptr, named("TABLES"), dti),
              DAL_TABLE_NOT_FOUND);
    auto cursor = builtin.open_iterator(stmt_sink);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->tables({}, {}, {}, {}), DAL_SUCCESS);
    EXPECT_EQ(cursor->fetch(), DAL_NO_DATA);
    // Type information behaves like the catalog calls: the call succeeds and the result is empty.
    EXPECT_EQ(cursor->get_type_info(SQL_ALL_TYPES), DAL_SUCCESS);
    EXPECT_EQ(cursor->fetch(), DAL_NO_DATA);
    dti.lower_mux = DAL_TARGET_VIEWS;
    dal::SourceInfo info;
    EXPECT_EQ(cursor->get_info(dti, info), DAL_NO_DATA);  // the views answer nothing
    // Not finding a table and having no rows are ordinary answers, so none of these calls posts a
    // diagnostic.
    EXPECT_TRUE(posted.empty());
}

}  // namespace
