// Scans of Xero tables against the sandbox: the requests built from the
// conditions (read back from the sandbox's request log), paging, child rows,
// the query cache and the conversion of reply texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../support/sandbox_fixture.h"
#include "dal/dal_attrs.h"
#include "support/connstr.h"
#include "support/mem.h"
#include "support/numeric.h"
#include "support/value.h"
#include "xero/catalogue.h"
#include "xero/query.h"
#include "xero/query_cache.h"
#include "xero/session.h"

// The catalogue's tables listing (catalogue_bke.h, whose driver name clashes
// with the transport's header).
int BKETables(void* vdi, const char* catalog, int catalog_len, const char* schema, int schema_len,
              const char* name, int name_len, const char* type_list, int type_list_len);

namespace {

SandboxProcess& sandbox() {
    static SandboxProcess sb({"--minute-limit", "10000"});
    return sb;
}

std::vector<std::string> g_posted;

int fake_helper(int type, void* info) {
    if (type == HELPER_ERROR) g_posted.push_back(static_cast<HELPER_ERROR_STR*>(info)->txt);
    return 0;
}

int g_dbc;
int g_stmt;

// One logged API request: its path and decoded parameters of interest.
struct Logged {
    std::string path;
    std::string raw_path;
    std::string where;
    std::string page;
    std::string offset;
    std::string if_modified_since;
};

// The string value following key in a JSON text from at, with backslash
// escapes undone (enough for the log's parameter values).
std::string json_field(const std::string& log, size_t from, size_t to, const std::string& key) {
    size_t at = log.find("\"" + key + "\": \"", from);
    if (at == std::string::npos || at >= to) return {};
    at += key.size() + 5;
    std::string out;
    for (; at < log.size() && log[at] != '"'; ++at) {
        if (log[at] == '\\' && at + 1 < log.size()) ++at;
        out += log[at];
    }
    return out;
}

std::vector<Logged> api_requests() {
    std::string log = sandbox().requests();
    std::vector<Logged> out;
    const std::string key = "\"path\": \"/api.xro/2.0/";
    size_t at = 0;
    while ((at = log.find(key, at)) != std::string::npos) {
        size_t next = log.find(key, at + key.size());
        size_t end = next == std::string::npos ? log.size() : next;
        Logged l;
        l.path = json_field(log, at, end, "path").substr(strlen("/api.xro/2.0/"));
        l.raw_path = json_field(log, at, end, "raw_path");
        l.where = json_field(log, at, end, "where");
        l.page = json_field(log, at, end, "page");
        l.offset = json_field(log, at, end, "offset");
        l.if_modified_since = json_field(log, at, end, "If-Modified-Since");
        out.push_back(l);
        at = end;
    }
    return out;
}

class QueryScanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const SandboxProcess& sb = sandbox();
        ASSERT_EQ(BKEOpen(&g_dbc, &dh, fake_helper, nullptr), DAL_SUCCESS);
        DalAttrList attrs;
        attrs.append("uri", sb.base_url + "/api.xro/2.0");
        attrs.append("token_uri", sb.base_url + "/connect/token");
        attrs.append("connections_uri", sb.base_url + "/connections");
        attrs.append("cert", sb.ca_file);
        attrs.append("client_id", sb.client_id);
        attrs.append("client_secret", sb.client_secret);
        attrs.append("refresh_token", sb.new_refresh_token());
        attrs.append("query_timeout", "600");
        char buf[4096] = {};
        ASSERT_EQ(BKEConnect(dh, &attrs, nullptr, buf, 4095), DAL_SUCCESS)
            << (g_posted.empty() ? "" : g_posted.back());
    }
    static void TearDownTestSuite() {
        BKEDisconnect(dh);
        BKEClose(dh);
        dh = nullptr;
    }
    void SetUp() override {
        g_posted.clear();
        in_cache_query_update(session());  // every test starts with an empty cache
        sandbox().reset_requests();
        pool = cv_mem_alloc_handle(nullptr);
        it = BKEOpenIterator(&g_stmt, dh);
        ASSERT_NE(it, nullptr);
    }
    void TearDown() override {
        BKECloseIterator(it);
        cv_mem_release_handle(pool);
    }
    static bke_info* session() { return static_cast<bke_info*>(dh); }

    // A condition "column op value" on the table.
    struct Cond {
        std::string column;
        int op;
        Value* value;
    };
    Value* str(const char* s) {
        Value* v = NewValue(pool);
        EXPECT_EQ(set_value_to_string(v, s, SQL_NTS), 0);
        return v;
    }
    Value* num(int i) {
        Value* v = NewValue(pool);
        set_value_to_int(v, i);
        return v;
    }
    Value* ts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        Value* v = NewValue(pool);
        SQL_TIMESTAMP_STRUCT t{static_cast<SQLSMALLINT>(y), static_cast<SQLUSMALLINT>(mo),
                               static_cast<SQLUSMALLINT>(d), static_cast<SQLUSMALLINT>(h),
                               static_cast<SQLUSMALLINT>(mi), static_cast<SQLUSMALLINT>(s), 0};
        set_value_to_timestamp(v, &t);
        return v;
    }

    int start(const char* table, const std::vector<Cond>& conds, bool ored = false) {
        DALTABLEINFO ti{};
        snprintf(ti.name, sizeof ti.name, "%s", table);
        cis.assign(conds.size(), DALCOLUMNINFO{});
        qs.assign(conds.size(), QueryQualifier{});
        ptrs.clear();
        for (size_t i = 0; i < conds.size(); ++i) {
            snprintf(cis[i].column, sizeof cis[i].column, "%s", conds[i].column.c_str());
            cis[i].data_type_info.searchable = SQL_SEARCHABLE;
            qs[i].column_info = &cis[i];
            qs[i].operation = static_cast<CompareOp>(conds[i].op);
            qs[i].value = conds[i].value;
            ptrs.push_back(&qs[i]);
        }
        int n = static_cast<int>(conds.size());
        return BKEStartQuery(it, &ti, nullptr, nullptr, ored ? -n : n, ptrs.data());
    }
    std::string text(int col, SQLLEN* ind = nullptr) {
        char buf[8192];
        SQLLEN len = 0;
        EXPECT_EQ(BKEGetData(it, col, SQL_C_CHAR, buf, sizeof buf, &len), DAL_SUCCESS);
        if (ind) *ind = len;
        return len == SQL_NULL_DATA ? std::string("<null>") : std::string(buf);
    }
    int count_rows() {
        int n = 0;
        int rc;
        while ((rc = BKEFetch(it)) == DAL_SUCCESS) ++n;
        EXPECT_EQ(rc, DAL_NO_DATA);
        return n;
    }

    static void* dh;
    MemHandle pool = nullptr;
    void* it = nullptr;
    std::vector<DALCOLUMNINFO> cis;
    std::vector<QueryQualifier> qs;
    std::vector<QueryQualifier*> ptrs;
};

void* QueryScanTest::dh = nullptr;

// Column number (from 1) of a column in the catalogue.
int col(const char* table, const char* column) {
    int index = -1;
    EXPECT_NE(find_column_info(find_table_info(table), column, &index), nullptr);
    return index + 1;
}

// Column numbers (from 1) of the Invoices table.
constexpr int INV_ID = 1, INV_NUMBER = 2, INV_DATE = 6, INV_STATUS = 8, INV_LINES = 10,
              INV_TOTAL = 13, INV_UPDATED = 15, INV_SENT = 21;

TEST_F(QueryScanTest, FullScanOfInvoicesReadsThirteenPages) {
    ASSERT_EQ(start("Invoices", {}), DAL_SUCCESS) << (g_posted.empty() ? "" : g_posted.back());
    EXPECT_EQ(count_rows(), 1250);
    auto reqs = api_requests();
    ASSERT_EQ(reqs.size(), 13u);
    for (size_t i = 0; i < reqs.size(); ++i) {
        EXPECT_EQ(reqs[i].path, "Invoices");
        EXPECT_EQ(reqs[i].page, std::to_string(i + 1));
        EXPECT_EQ(reqs[i].where, "");
    }
}

TEST_F(QueryScanTest, PushableConditionsBecomeOneWhereFilterAndRowsMatch) {
    ASSERT_EQ(start("Invoices", {{"Status", 11, str("AUTHORISED")}, {"Total", 8, num(100)}}),
              DAL_SUCCESS);
    int rows = 0;
    while (BKEFetch(it) == DAL_SUCCESS) {
        ++rows;
        EXPECT_EQ(text(INV_STATUS), "AUTHORISED");
        double total = 0;
        SQLLEN len = 0;
        ASSERT_EQ(BKEGetData(it, INV_TOTAL, SQL_C_DOUBLE, &total, 0, &len), DAL_SUCCESS);
        EXPECT_GT(total, 100.0);
    }
    EXPECT_GT(rows, 0);
    auto reqs = api_requests();
    ASSERT_GE(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].where, "(Status==\"AUTHORISED\") AND (Total>100)");

    // Joined by OR; a condition on a nested column is left to the engine,
    // and with OR that means nothing can be pushed.
    sandbox().reset_requests();
    ASSERT_EQ(start("Invoices", {{"Status", 11, str("PAID")}, {"Status", 11, str("VOIDED")}}, true),
              DAL_SUCCESS);
    ASSERT_EQ(api_requests().at(0).where, "(Status==\"PAID\") OR (Status==\"VOIDED\")");
    sandbox().reset_requests();
    ASSERT_EQ(start("Invoices", {{"Status", 11, str("PAID")}, {"ContactName", 11, str("x")}}, true),
              DAL_SUCCESS);
    EXPECT_EQ(api_requests().at(0).where, "");
    sandbox().reset_requests();
    ASSERT_EQ(start("Invoices", {{"SentToContact", 11, num(1)}, {"HasAttachments", 11, num(0)}}),
              DAL_SUCCESS);
    EXPECT_EQ(api_requests().at(0).where, "(SentToContact==true) AND (HasAttachments==false)");
    sandbox().reset_requests();
    ASSERT_EQ(start("Invoices", {{"ContactName", 11, str("x")}, {"BrandingThemeID", 11, str("y")},
                                 {"UpdatedDateUTC", 9, ts(2020, 1, 1)},
                                 {"Date", 10, ts(2025, 6, 30, 10, 30, 0)}}),
              DAL_SUCCESS);
    EXPECT_EQ(api_requests().at(0).where,
              "(UpdatedDateUTC>=DateTime( 2020, 01, 01 )) AND "
              "(Date<=DateTime( 2025, 06, 30, 10, 30, 00 ))");
}

TEST_F(QueryScanTest, IdConditionBecomesThePathAndUnknownIdsAreEmpty) {
    ASSERT_EQ(start("Invoices", {}), DAL_SUCCESS);
    ASSERT_EQ(BKEFetch(it), DAL_SUCCESS);
    const std::string id = text(INV_ID);
    sandbox().reset_requests();
    ASSERT_EQ(start("Invoices", {{"InvoiceID", 11, str(id.c_str())}}), DAL_SUCCESS);
    ASSERT_EQ(count_rows(), 1);
    auto reqs = api_requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "Invoices/" + id);
    EXPECT_EQ(reqs[0].where, "");
    EXPECT_EQ(reqs[0].page, "1");

    // A 404 is an empty result; an id with a slash stays one path segment.
    sandbox().reset_requests();
    ASSERT_EQ(start("Invoices", {{"InvoiceID", 11, str("no/such")}}), DAL_SUCCESS);
    EXPECT_EQ(BKEFetch(it), DAL_NO_DATA);
    EXPECT_EQ(api_requests().at(0).raw_path, "/api.xro/2.0/Invoices/no%2Fsuch");
    EXPECT_TRUE(g_posted.empty());
}

TEST_F(QueryScanTest, QuotesAndBackslashesInValuesCannotChangeTheFilter) {
    const char* nasty = "a\"b\\c\") OR (Status!=\"x";
    ASSERT_EQ(start("Invoices", {{"Reference", 11, str(nasty)}}), DAL_SUCCESS)
        << (g_posted.empty() ? "" : g_posted.back());
    EXPECT_EQ(BKEFetch(it), DAL_NO_DATA);  // one literal that matches nothing
    auto reqs = api_requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].where, "(Reference==\"a\\\"b\\\\c\\\") OR (Status!=\\\"x\")");

    // Other conditions on the record id are left to the engine.
    sandbox().reset_requests();
    ASSERT_EQ(start("Invoices", {{"InvoiceID", 12, str("00000000-0000-0000-0000-000000000000")}}),
              DAL_SUCCESS);
    EXPECT_EQ(api_requests().at(0).where, "");
}

TEST(QueryValueText, FilterLiterals) {
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    auto v = [&] { return NewValue(pool); };
    struct Case {
        Value* value;
        const char* expected;
    };
    Value* s1 = v();
    ASSERT_EQ(set_value_to_string(s1, "O'Brien \\ \"x\"", SQL_NTS), 0);
    Value* g = v();
    ASSERT_EQ(set_value_to_string(g, "0F8FAD5B-D9CB-469F-A165-70867728950E", SQL_NTS), 0);
    Value* not_guid = v();
    ASSERT_EQ(set_value_to_string(not_guid, "0F8FAD5B-D9CB-469F-A165-70867728950\"", SQL_NTS), 0);
    Value* i = v();
    set_value_to_int(i, -42);
    Value* d = v();
    set_value_to_double(d, 12.5);
    Value* n = v();
    SQL_NUMERIC_STRUCT num{};
    ASSERT_EQ(string_to_numeric("1234.50", &num, 10, 2), 0);
    set_value_to_numeric(n, &num);
    Value* day = v();
    SQL_DATE_STRUCT dd{2024, 2, 29};
    set_value_to_date(day, &dd);
    Value* ts = v();
    SQL_TIMESTAMP_STRUCT t{2020, 1, 1, 10, 30, 0, 0};
    set_value_to_timestamp(ts, &t);
    Value* null = v();
    const Case cases[] = {
        {s1, "\"O'Brien \\\\ \\\"x\\\"\""},
        {g, "Guid(\"0F8FAD5B-D9CB-469F-A165-70867728950E\")"},
        {not_guid, "\"0F8FAD5B-D9CB-469F-A165-70867728950\\\"\""},
        {i, "-42"},
        {d, "12.5"},
        {n, "1234.50"},
        {day, "DateTime( 2024, 02, 29 )"},
        {ts, "DateTime( 2020, 01, 01, 10, 30, 00 )"},
        {null, "NULL"},
    };
    for (const Case& c : cases) EXPECT_EQ(xero_value_as_text_q(c.value), c.expected);
    EXPECT_EQ(xero_value_as_text_key(nullptr, s1), "O'Brien \\ \"x\"");
    EXPECT_EQ(xero_value_as_text(ts), "2020-01-01T10:30:00Z");
    cv_mem_release_handle(pool);
}

TEST_F(QueryScanTest, ChildRowsRepeatTheParentsColumns) {
    ASSERT_EQ(start("Invoices", {}), DAL_SUCCESS);
    ASSERT_EQ(BKEFetch(it), DAL_SUCCESS);
    const std::string id = text(INV_ID);
    SQLINTEGER lines = 0;
    SQLLEN len = 0;
    ASSERT_EQ(BKEGetData(it, INV_LINES, SQL_C_LONG, &lines, 0, &len), DAL_SUCCESS);
    ASSERT_GT(lines, 0);
    const std::string number = text(INV_NUMBER);

    ASSERT_EQ(start("InvoiceLineItemsAll", {{"InvoiceID", 11, str(id.c_str())}}), DAL_SUCCESS);
    int rows = 0;
    std::vector<std::string> line_ids;
    while (BKEFetch(it) == DAL_SUCCESS) {
        ++rows;
        EXPECT_EQ(text(1), id);
        EXPECT_EQ(text(2), number);
        line_ids.push_back(text(col("InvoiceLineItemsAll", "LineItemID")));
    }
    EXPECT_EQ(rows, lines);
    ASSERT_FALSE(line_ids.empty());
    EXPECT_NE(line_ids.front(), "<null>");
    if (line_ids.size() > 1) {
        EXPECT_NE(line_ids[0], line_ids[1]);
    }
}

TEST_F(QueryScanTest, JournalsReadByOffsetBatches) {
    ASSERT_EQ(start("Journals", {}), DAL_SUCCESS);
    int rows = 0, last = 0;
    bool ascending = true;
    while (BKEFetch(it) == DAL_SUCCESS) {
        ++rows;
        SQLINTEGER n = 0;
        SQLLEN len = 0;
        ASSERT_EQ(BKEGetData(it, 3, SQL_C_LONG, &n, 0, &len), DAL_SUCCESS);
        if (n <= last) ascending = false;
        last = n;
        EXPECT_EQ(text(4), "<null>");  // Offset without a condition
    }
    EXPECT_TRUE(ascending);
    EXPECT_GT(rows, 1000);
    auto reqs = api_requests();
    ASSERT_EQ(reqs.size(), static_cast<size_t>(rows / 100 + 1));
    EXPECT_EQ(reqs[0].offset, "");
    EXPECT_EQ(reqs[1].offset, "100");
    EXPECT_EQ(reqs[2].offset, "200");

    // With an Offset condition only one batch is read.
    in_cache_query_update(session());
    sandbox().reset_requests();
    ASSERT_EQ(start("Journals", {{"Offset", 11, num(500)}}), DAL_SUCCESS);
    EXPECT_EQ(count_rows(), 100);
    reqs = api_requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].offset, "500");
    ASSERT_EQ(start("Journals", {{"Offset", 11, num(500)}}), DAL_SUCCESS);
    ASSERT_EQ(BKEFetch(it), DAL_SUCCESS);
    EXPECT_EQ(text(4), "500");
    EXPECT_EQ(text(3), "501");
}

TEST_F(QueryScanTest, RepeatedQueryIsServedFromTheCacheUntilFlushed) {
    ASSERT_EQ(start("Invoices", {{"Status", 11, str("PAID")}}), DAL_SUCCESS);
    const int first = count_rows();
    const size_t sent = api_requests().size();
    ASSERT_GE(sent, 1u);
    ASSERT_EQ(start("Invoices", {{"Status", 11, str("PAID")}}), DAL_SUCCESS);
    EXPECT_EQ(count_rows(), first);
    EXPECT_EQ(api_requests().size(), sent);  // nothing new sent

    // Modified-after requests are kept apart, and carry the header.
    ASSERT_EQ(start("Invoices", {{"Status", 11, str("PAID")}, {"ModifiedAfter", 9, ts(2020, 1, 1)}}),
              DAL_SUCCESS);
    auto reqs = api_requests();
    ASSERT_EQ(reqs.size(), sent + 1);
    EXPECT_EQ(reqs.back().where, "(Status==\"PAID\")");
    EXPECT_EQ(reqs.back().if_modified_since, "2020-01-01T00:00:00");
    ASSERT_EQ(BKEFetch(it), DAL_SUCCESS);
    SQL_TIMESTAMP_STRUCT t{};
    SQLLEN len = 0;
    ASSERT_EQ(BKEGetData(it, col("Invoices", "ModifiedAfter"), SQL_C_TYPE_TIMESTAMP, &t, 0, &len),
              DAL_SUCCESS);
    EXPECT_EQ(t.year, 2020);

    in_cache_query_update(session());
    ASSERT_EQ(start("Invoices", {{"Status", 11, str("PAID")}}), DAL_SUCCESS);
    EXPECT_EQ(api_requests().size(), sent + 2);
}

time_t g_fake_now = 0;
time_t fake_now() {
    return g_fake_now;
}

TEST_F(QueryScanTest, CachedRepliesExpireAfterTheQueryTimeout) {
    g_fake_now = time(nullptr);
    query_cache_set_clock(fake_now);
    ASSERT_EQ(session()->query_timeout, 600);
    ASSERT_EQ(start("Contacts", {}), DAL_SUCCESS);
    const size_t sent = api_requests().size();
    g_fake_now += 599;
    ASSERT_EQ(start("Contacts", {}), DAL_SUCCESS);
    EXPECT_EQ(api_requests().size(), sent);
    g_fake_now += 1;
    ASSERT_EQ(start("Contacts", {}), DAL_SUCCESS);
    EXPECT_EQ(api_requests().size(), sent + 1);
    EXPECT_EQ(cache_entry_count(session()), 1);  // the expired entry went at insertion
    query_cache_set_clock(nullptr);

    // With filter_local nothing is pushed down.
    session()->filter_local = 1;
    sandbox().reset_requests();
    EXPECT_EQ(start("Invoices", {{"Status", 11, str("DRAFT")}}), DAL_SUCCESS);
    session()->filter_local = 0;
    EXPECT_EQ(api_requests().at(0).where, "");
}

TEST_F(QueryScanTest, TextsConvertToTheAskedTypes) {
    ASSERT_EQ(start("Invoices", {}), DAL_SUCCESS);
    ASSERT_EQ(BKEFetch(it), DAL_SUCCESS);
    SQLLEN len = 0;

    std::string total = text(INV_TOTAL);
    ASSERT_NE(total.find('.'), std::string::npos) << total;
    SQL_NUMERIC_STRUCT n{};
    ASSERT_EQ(BKEGetData(it, INV_TOTAL, SQL_C_NUMERIC, &n, 0, &len), DAL_SUCCESS);
    EXPECT_EQ(n.scale, 2);
    // The exact decimal digits of the text, as a scaled integer.
    unsigned long long mag = 0;
    for (int i = 15; i >= 0; --i) mag = mag * 256 + n.val[i];
    std::string digits;
    for (char c : total)
        if (c != '.') digits += c;
    size_t frac = total.size() - total.find('.') - 1;
    while (frac++ < 2) digits += '0';
    EXPECT_EQ(mag, std::stoull(digits)) << total;

    SQL_DATE_STRUCT d{};
    ASSERT_EQ(BKEGetData(it, INV_DATE, SQL_C_TYPE_DATE, &d, 0, &len), DAL_SUCCESS);
    const std::string date = text(INV_DATE);
    EXPECT_EQ(d.year, std::stoi(date.substr(0, 4)));
    EXPECT_EQ(d.month, std::stoi(date.substr(5, 2)));
    EXPECT_EQ(d.day, std::stoi(date.substr(8, 2)));

    SQL_TIMESTAMP_STRUCT t{};
    ASSERT_EQ(BKEGetData(it, INV_UPDATED, SQL_C_TYPE_TIMESTAMP, &t, 0, &len), DAL_SUCCESS);
    const std::string upd = text(INV_UPDATED);
    EXPECT_EQ(t.hour, std::stoi(upd.substr(11, 2)));
    if (upd.size() > 20) {
        // "...:05.12" is 120 milliseconds, whatever the number of digits
        std::string f = upd.substr(20);
        while (f.size() < 9) f += '0';
        EXPECT_EQ(t.fraction, std::stoul(f)) << upd;
    }

    const std::string id = text(INV_ID);
    EXPECT_EQ(id.size(), 36u);

    SQLINTEGER b = 7;
    ASSERT_EQ(BKEGetData(it, INV_SENT, SQL_C_LONG, &b, 0, &len), DAL_SUCCESS);
    const std::string sent = text(INV_SENT);
    EXPECT_EQ(b, sent == "true" ? 1 : sent == "false" ? 0 : -1) << sent;

    // Text read piecewise into a small buffer.
    char small[8];
    ASSERT_EQ(BKEGetData(it, INV_ID, SQL_C_CHAR, small, sizeof small, &len), DAL_SUCCESS_WITH_INFO);
    EXPECT_EQ(len, 36);
    std::string pieces = small;
    int rc;
    while ((rc = BKEGetData(it, INV_ID, SQL_C_CHAR, small, sizeof small, &len)) ==
           DAL_SUCCESS_WITH_INFO)
        pieces += small;
    ASSERT_EQ(rc, DAL_SUCCESS);
    pieces += small;
    EXPECT_EQ(pieces, id);

    // A missing element is NULL.
    ASSERT_EQ(BKEGetData(it, 100, SQL_C_CHAR, small, sizeof small, &len), DAL_ERROR);
}

TEST_F(QueryScanTest, KeyedLookUpPositionsOnTheRecordAndChild) {
    ASSERT_EQ(start("InvoiceLineItems", {}), DAL_SUCCESS);
    ASSERT_EQ(BKEFetch(it), DAL_SUCCESS);
    ASSERT_EQ(BKEFetch(it), DAL_SUCCESS);
    const std::string id = text(1);
    const int line_col = col("InvoiceLineItems", "LineItemID");
    const std::string line = text(line_col);
    const std::string description = text(col("InvoiceLineItems", "Description"));

    auto fetch_row = [&](const char* table, std::vector<std::pair<int, Value*>> keys) {
        DALTABLEINFO ti{};
        snprintf(ti.name, sizeof ti.name, "%s", table);
        std::vector<QueryQualifier> k(keys.size(), QueryQualifier{});
        for (size_t i = 0; i < keys.size(); ++i) {
            k[i].column_id = keys[i].first;
            k[i].operation = CompareOp::EQ;
            k[i].value = keys[i].second;
        }
        return BKEFetchRow(it, &ti, nullptr, static_cast<int>(k.size()), k.data(), DAL_LOCK_NONE,
                           nullptr);
    };
    sandbox().reset_requests();
    ASSERT_EQ(fetch_row("InvoiceLineItems", {{0, str(id.c_str())}, {line_col - 1, str(line.c_str())}}),
              DAL_SUCCESS);
    EXPECT_EQ(text(line_col), line);
    EXPECT_EQ(text(col("InvoiceLineItems", "Description")), description);
    auto reqs = api_requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "Invoices/" + id);
    EXPECT_EQ(reqs[0].where, "");

    EXPECT_EQ(fetch_row("InvoiceLineItems", {{0, str(id.c_str())}, {line_col - 1, str("nope")}}),
              DAL_NO_DATA);
    EXPECT_EQ(fetch_row("Invoices", {{0, str("00000000-0000-0000-0000-000000000000")}}), DAL_NO_DATA);
    ASSERT_EQ(fetch_row("Invoices", {{0, str(id.c_str())}}), DAL_SUCCESS);
    EXPECT_EQ(text(INV_ID), id);
    EXPECT_EQ(fetch_row("NoSuchTable", {{0, str(id.c_str())}}), DAL_TABLE_NOT_FOUND);
    EXPECT_TRUE(g_posted.empty());
}

TEST(QueryTimestamps, XeroDateTexts) {
    struct Case {
        const char* text;
        bool ok;
        SQL_TIMESTAMP_STRUCT ts;
    };
    const Case cases[] = {
        {"2011-02-16T00:00:00", true, {2011, 2, 16, 0, 0, 0, 0}},
        {"2024-05-01", true, {2024, 5, 1, 0, 0, 0, 0}},
        {"2024-05-01T10:20:30.5", true, {2024, 5, 1, 10, 20, 30, 500000000}},
        {"2024-05-01T10:20:30.123", true, {2024, 5, 1, 10, 20, 30, 123000000}},
        {"2026-12-14T15:21:21.1234567", true, {2026, 12, 14, 15, 21, 21, 123456700}},
        {"2024-05-01T10:20:30Z", true, {2024, 5, 1, 10, 20, 30, 0}},
        {"/Date(1518685950940+0000)/", true, {2018, 2, 15, 9, 12, 30, 940000000}},
        {"/Date(1518685950940+1300)/", true, {2018, 2, 15, 22, 12, 30, 940000000}},
        {"/Date(0)/", true, {1970, 1, 1, 0, 0, 0, 0}},
        {"", false, {}},
        {"yesterday", false, {}},
        {"2024-13-01", false, {}},
        {"2024-05-01Tab:cd:ef", false, {}},
    };
    for (const Case& c : cases) {
        SQL_TIMESTAMP_STRUCT ts{};
        ASSERT_EQ(parse_xero_timestamp(c.text, &ts), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(memcmp(&ts, &c.ts, sizeof ts), 0)
            << c.text << " -> " << ts.year << "-" << ts.month << "-" << ts.day << " " << ts.hour
            << ":" << ts.minute << ":" << ts.second << "." << ts.fraction;
    }
}

TEST_F(QueryScanTest, ListedRecordsWithoutDetailAreFetchedAgain) {
    ASSERT_EQ(start("ReceiptLineItems", {}), DAL_SUCCESS);
    ASSERT_EQ(BKEFetch(it), DAL_SUCCESS) << (g_posted.empty() ? "" : g_posted.back());
    const std::string id = text(1);
    EXPECT_NE(text(col("ReceiptLineItems", "LineAmount")), "<null>");
    auto reqs = api_requests();
    ASSERT_GE(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "Receipts");
    EXPECT_EQ(reqs[1].path, "Receipts/" + id);
}

TEST_F(QueryScanTest, HistoryOfOneRecord) {
    ASSERT_EQ(start("Invoices", {}), DAL_SUCCESS);
    ASSERT_EQ(BKEFetch(it), DAL_SUCCESS);
    const std::string id = text(INV_ID);
    sandbox().reset_requests();
    ASSERT_EQ(start("History", {{"Endpoint", 11, str("Invoices")}, {"Guid", 11, str(id.c_str())}}),
              DAL_SUCCESS)
        << (g_posted.empty() ? "" : g_posted.back());
    int rows = 0;
    while (BKEFetch(it) == DAL_SUCCESS) {
        ++rows;
        EXPECT_EQ(text(1), "Invoices");
        EXPECT_EQ(text(2), id);
    }
    EXPECT_GT(rows, 0);
    auto reqs = api_requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "Invoices/" + id + "/history");

    struct Case {
        std::vector<Cond> conds;
        const char* message;
    };
    const std::string long_text(64, 'a');
    const Case cases[] = {
        {{{"Endpoint", 11, str("Invoices")}}, "Endpoint and GUID must be specified"},
        {{{"Endpoint", 11, str("Invoices")}, {"Endpoint", 11, str("Invoices")}}, "GUID must be specified"},
        {{{"Guid", 11, str("x")}, {"Guid", 11, str("y")}}, "Endpoint must be specified"},
        {{{"Endpoint", 11, str(long_text.c_str())}, {"Guid", 11, str("x")}}, "Endpoint too long"},
        {{{"Endpoint", 11, str("Invoices")}, {"Guid", 11, str(long_text.c_str())}}, "GUID too long"},
        {{{"Endpoint", 11, str("..")}, {"Guid", 11, str("x")}}, "Endpoint must be a collection name"},
    };
    for (const Case& c : cases) {
        g_posted.clear();
        EXPECT_EQ(start("History", c.conds), DAL_ERROR);
        ASSERT_FALSE(g_posted.empty());
        EXPECT_EQ(g_posted.back(), c.message);
    }
}

TEST_F(QueryScanTest, CatalogResultAfterAQueryOnTheSameIterator) {
    ASSERT_EQ(start("Invoices", {}), DAL_SUCCESS);
    ASSERT_EQ(BKEFetch(it), DAL_SUCCESS);
    ASSERT_EQ(BKETables(it, nullptr, 0, nullptr, 0, "Invoices", SQL_NTS, nullptr, 0), DAL_SUCCESS);
    ASSERT_EQ(BKEFetch(it), DAL_SUCCESS);
    EXPECT_EQ(text(3), "Invoices");
    EXPECT_EQ(BKEFetch(it), DAL_NO_DATA);
}

TEST_F(QueryScanTest, FailedRequestIsAnErrorAndNotCached) {
    sandbox().fault("500", 1);
    EXPECT_EQ(start("Invoices", {{"Status", 11, str("PAID")}}), DAL_ERROR);
    ASSERT_FALSE(g_posted.empty());
    EXPECT_EQ(g_posted.back(), "server response 500 Internal Server Error");
    EXPECT_EQ(BKEFetch(it), DAL_NO_DATA);
    sandbox().clear_faults();

    // A failed query leaves nothing cached: the same query then succeeds.
    g_posted.clear();
    EXPECT_EQ(start("Invoices", {{"Status", 11, str("PAID")}}), DAL_SUCCESS);
    EXPECT_EQ(BKEFetch(it), DAL_SUCCESS);
}

// Through the data access layer: the engine's view of a scan.
TEST(QueryThroughLayer, ConditionOnAColumnDescriptionNarrowsTheScan) {
    const SandboxProcess& sb = sandbox();
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    ConStr cs{};
    init_con_str(&cs, pool);
    std::string text = "uri=" + sb.base_url + "/api.xro/2.0;token_uri=" + sb.base_url +
                       "/connect/token;connections_uri=" + sb.base_url + "/connections;cert=" +
                       sb.ca_file + ";client_id=" + sb.client_id + ";client_secret=" +
                       sb.client_secret + ";refresh_token=" + sb.new_refresh_token() + ";";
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
    q.column_info = &dci[INV_STATUS - 1];
    q.column_id = INV_STATUS;
    q.operation = CompareOp::EQ;
    q.value = v;
    QueryQualifier* qs[] = {&q};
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
        ++rows;
    }
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 100);
    auto reqs = api_requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].where, "(Status==\"VOIDED\")");
    DALCloseIterator(it);
    DALDisconnect(dh);
    DALClose(dh);
    cv_mem_release_handle(pool);
}

}  // namespace
