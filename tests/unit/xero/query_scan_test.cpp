// Scans of Xero tables against the sandbox: the requests built from the
// conditions (read back from the sandbox's request log), paging, child rows,
// the query cache and the values read from reply texts, all through the
// backend's source and cursor.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../support/sandbox_fixture.h"
#include "backend_test_util.h"
#include "net/socket.h"
#include "support/connstr.h"
#include "support/longbuf.h"
#include "support/mem.h"
#include "support/numeric.h"
#include "support/value.h"
#include "xero/backend_source.h"
#include "xero/catalogue.h"
#include "xero/query.h"
#include "xero/query_cache.h"
#include "xero/session.h"

namespace {

// The static is built on the first call and then shared by the whole program, so the requests of
// every test land in one log. A run that selects just the plain TEST cases never constructs it.
SandboxProcess& sandbox() {
    static SandboxProcess sb({"--minute-limit", "10000"});
    return sb;
}

// One logged API request: its path and decoded parameters of interest.
struct Logged {
    // The path with the "/api.xro/2.0/" prefix cut off and percent-encoding already undone, so an
    // encoded slash looks like a real one here; raw_path keeps the difference.
    std::string path;
    std::string raw_path;
    // Empty when the request carried no such parameter; json_field cannot tell an absent parameter
    // from an empty one. The same goes for the other text fields.
    std::string where;
    std::string page;
    std::string page_size;
    std::string offset;
    std::string if_modified_since;
    std::string order;
    int status = 0;
};

// The number following key in a JSON text from at (0 when absent).
int json_number(const std::string& log, size_t from, size_t to, const std::string& key) {
    // The quotes around the key make the match exact: "page" does not find "pageSize", nor "path"
    // find "raw_path". One space after the colon is required.
    size_t at = log.find("\"" + key + "\": ", from);
    // A match at or past the end belongs to a later log entry, so it counts as absent.
    if (at == std::string::npos || at >= to) return 0;
    // The 4 covers two quotes, the colon and the space: for "status" the number starts 6 + 4 = 10
    // characters after the match. atoi stops at the first character that is no digit.
    return atoi(log.c_str() + at + key.size() + 4);
}

// The string value following key in a JSON text from at, with backslash
// escapes undone (enough for the log's parameter values).
std::string json_field(const std::string& log, size_t from, size_t to, const std::string& key) {
    // The opening quote of the value is part of the pattern, so a key whose value is a number or
    // null is not matched.
    size_t at = log.find("\"" + key + "\": \"", from);
    if (at == std::string::npos || at >= to) return {};
    // Two quotes, colon, space and the value's opening quote make 5: for "page" the value starts 9
    // characters after the match.
    at += key.size() + 5;
    std::string out;
    // Stops at the first quote that is not escaped; escaped quotes are consumed inside the body,
    // so a filter such as Status=="PAID" is read whole.
    for (; at < log.size() && log[at] != '"'; ++at) {
        // An ordinary character is copied, and so is a backslash that is the last character of the
        // log, since nothing follows it to decode.
        if (log[at] != '\\' || at + 1 >= log.size()) {
            out += log[at];
            continue;
        }
        const char e = log[++at];
        if (e == 'n') {
            out += '\n';
        } else if (e == 'r') {
            out += '\r';
        } else if (e == 't') {
            // Here at stands on the 'u', so the four hex digits are at + 1 to at + 4; the bound
            // keeps them inside the log.
            out += '\t';
        } else if (e == 'u' && at + 4 < log.size()) {
            const unsigned cp =
                static_cast<unsigned>(std::stoul(log.substr(at + 1, 4), nullptr, 16));
            // Leaves at on the last hex digit; the loop's own increment then moves past it.
            at += 4;
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        } else {
            // For an escaped quote, backslash or slash, the character after the backslash is the
            // value itself.
            out += e;
        }
    }
    return out;
}

// Cuts the log into one entry per API path, in log order. The fields of an entry are looked up
// between its path key and the next one, so this relies on the log writing "path" before the
// others. Requests outside the API prefix start no entry.
std::vector<Logged> api_requests() {
    std::string log = sandbox().requests();
    std::vector<Logged> out;
    const std::string key = "\"path\": \"/api.xro/2.0/";
    size_t at = 0;
    while ((at = log.find(key, at)) != std::string::npos) {
        size_t next = log.find(key, at + key.size());
        // The last entry runs to the end of the log.
        size_t end = next == std::string::npos ? log.size() : next;
        Logged l;
        // The prefix is part of the key just matched, so the substr cannot start past the end of
        // the path.
        l.path = json_field(log, at, end, "path").substr(strlen("/api.xro/2.0/"));
        l.raw_path = json_field(log, at, end, "raw_path");
        l.where = json_field(log, at, end, "where");
        l.page = json_field(log, at, end, "page");
        l.page_size = json_field(log, at, end, "pageSize");
        l.offset = json_field(log, at, end, "offset");
        l.if_modified_since = json_field(log, at, end, "If-Modified-Since");
        l.order = json_field(log, at, end, "order");
        l.status = json_number(log, at, end, "status");
        out.push_back(l);
        // After the last entry this is the log's size, where find gives npos and the loop ends.
        at = end;
    }
    return out;
}

// The connection is made once for the suite, while cursor, memory pool, value and sink are new for
// each test. Since the session is shared, a test that changes a setting on it (page_size,
// filter_local, a timeout or port) has to put it back. A typical test calls start, reads rows with
// fetch and text or get, then compares api_requests with what should have been sent.
class QueryScanTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const SandboxProcess& sb = sandbox();
        source = std::make_unique<xero::BackendSource>(nullptr);
        ASSERT_TRUE(source->ready());
        Attrs attrs;
        // Everything the sandbox gives for connecting is passed on except login_uri.
        for (const auto& [key, value] : sb.connection_keys())
            if (key != "login_uri") attrs.append(key, value);
        // CachedRepliesExpireAfterTheQueryTimeout counts on these 600 seconds; change both
        // together.
        attrs.append("query_timeout", "600");
        RecordingSink diag;
        char buf[4096] = {};
        ASSERT_EQ(source->connect(attrs.con_str(), diag, buf, 4095), DAL_SUCCESS) << diag.last();
    }
    // Ends the connection while the sandbox still exists. Left to static destruction, the source
    // would go after the sandbox, which was constructed later and so is destroyed first.
    static void TearDownTestSuite() {
        source->disconnect();
        source.reset();
    }
    void SetUp() override {
        in_cache_query_update(session());  // every test starts with an empty cache
        // Drops the requests logged by earlier tests, so that a test can count from zero.
        sandbox().reset_requests();
        pool = cv_mem_alloc_handle(nullptr);
        value = NewValue(pool);
        // Errors of this cursor go to the test's own sink. GoogleTest builds a new fixture object
        // for each test, so that sink starts empty.
        it = source->open_cursor(diag);
        ASSERT_NE(it, nullptr);
    }
    // The order matters: the cursor goes while the conditions it was given still exist, and the
    // value goes before the pool it was allocated from.
    void TearDown() override {
        it.reset();
        release_value(value);
        cv_mem_release_handle(pool);
    }
    static bke_info* session() { return &source->session(); }

    // A condition "column op value" on the table.
    struct Cond {
        std::string column;
        // The number of a CompareOp, as the filters expected below show: 7 is <, 8 is >, 9 is >=,
        // 10 is <=, 11 is == and 12 is !=.
        int op;
        // Allocated from the test's pool by str, num or ts, so it lasts until TearDown and is not
        // released one by one.
        Value* value;
    };
    // SQL_NTS says the text ends at its NUL, so a text with a NUL inside cannot be passed this
    // way.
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
    // With the time left out it is midnight, which the driver writes as a DateTime of three parts
    // rather than six. The fraction is zero here; tests that need one use text values.
    Value* ts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        Value* v = NewValue(pool);
        SQL_TIMESTAMP_STRUCT t{static_cast<SQLSMALLINT>(y),
                               static_cast<SQLUSMALLINT>(mo),
                               static_cast<SQLUSMALLINT>(d),
                               static_cast<SQLUSMALLINT>(h),
                               static_cast<SQLUSMALLINT>(mi),
                               static_cast<SQLUSMALLINT>(s),
                               0};
        set_value_to_timestamp(v, &t);
        return v;
    }

    // Hands the conditions to the cursor the way the engine does: an array of pointers to
    // qualifiers, each pointing at a column description. The arrays are members because the cursor
    // may still look at them while rows are fetched; a second start replaces them. The first
    // request is sent in here, so tests can read the log before any fetch.
    int start(const char* table, const std::vector<Cond>& conds, bool ored = false) {
        DALTABLEINFO ti{};
        snprintf(ti.name, sizeof ti.name, "%s", table);
        // Both vectors get their full size before any address is taken; growing them inside the
        // loop would leave earlier pointers dangling.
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
        // The sign of the count carries the connective: 2 means both conditions joined by AND, -2
        // the same two joined by OR. With no conditions it is 0 either way.
        return it->start_query(ti, nullptr, nullptr, ored ? -n : n, ptrs.data());
    }
    // Column col of the current row, read as a value.
    const Value& get(int col) {
        EXPECT_EQ(it->get_data(col, *value), DAL_SUCCESS) << col;
        return *value;
    }
    // The value's text (support's value_as_text), "<null>" for NULL.
    std::string text(int col) {
        const Value& v = get(col);
        if (v.isnull) return "<null>";
        const char* t = value_as_text(&v, pool);
        return t ? t : "<no text>";
    }
    // Reads to the end of the scan, which also makes the cursor send its remaining page requests.
    // Rows fetched before the call are not counted, and a scan that ends in an error rather than
    // DAL_NO_DATA fails the test.
    int count_rows() {
        int n = 0;
        int rc;
        while ((rc = it->fetch()) == DAL_SUCCESS) ++n;
        EXPECT_EQ(rc, DAL_NO_DATA);
        return n;
    }

    // Made in SetUpTestSuite and dropped in TearDownTestSuite.
    static std::unique_ptr<xero::BackendSource> source;
    RecordingSink diag;  // the cursor's sink
    MemHandle pool = nullptr;
    // The buffer behind get and text, reused for every column.
    Value* value = nullptr;
    std::unique_ptr<dal::Cursor> it;
    // Column descriptions that the entries of qs point to; sized with qs, one for each condition.
    std::vector<DALCOLUMNINFO> cis;
    std::vector<QueryQualifier> qs;
    // What is actually passed to the cursor: pointers into qs, in the order of the conditions.
    std::vector<QueryQualifier*> ptrs;
};

std::unique_ptr<xero::BackendSource> QueryScanTest::source;

// Column number (from 1) of a column in the catalogue.
int col(const char* table, const char* column) {
    // The catalogue counts from 0 and get_data from 1, hence the addition. Starting at -1 makes an
    // index that was never set come out as 0, which is no column number.
    int index = -1;
    EXPECT_NE(find_column_info(find_table_info(table), column, &index), nullptr);
    return index + 1;
}

// Column numbers (from 1) of the Invoices table.
constexpr int INV_ID = 1, INV_NUMBER = 2, INV_DATE = 6, INV_STATUS = 8, INV_LINES = 10,
              INV_TOTAL = 13, INV_UPDATED = 15, INV_SENT = 21;

// A page with fewer rows than asked for ends the scan without a further request. With 1,250
// invoices that is 1,000 + 250 in 2 requests, 12 full pages and one of 50 in 13, or 500 + 500 +
// 250 in 3.
TEST_F(QueryScanTest, FullScanOfInvoicesReadsPagesUpToTheShortOne) {
    // 1,250 invoices: pages of 1,000 by default, of Xero's own 100 (no
    // pageSize sent) with the data source's page_size 100.
    struct Case {
        int page_size;
        size_t pages;
        const char* sent;
    } cases[] = {{1000, 2, "1000"}, {100, 13, ""}, {500, 3, "500"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page_size);
        session()->page_size = c.page_size;
        // Needed for each case: a reply still in the cache would be used without appearing in the
        // log.
        in_cache_query_update(session());
        sandbox().reset_requests();
        ASSERT_EQ(start("Invoices", {}), DAL_SUCCESS) << diag.last();
        EXPECT_EQ(count_rows(), 1250);
        auto reqs = api_requests();
        ASSERT_EQ(reqs.size(), c.pages);
        for (size_t i = 0; i < reqs.size(); ++i) {
            EXPECT_EQ(reqs[i].path, "Invoices");
            EXPECT_EQ(reqs[i].page, std::to_string(i + 1));
            EXPECT_EQ(reqs[i].page_size, c.sent);
            EXPECT_EQ(reqs[i].where, "");
        }
    }
    // Back to the value the other tests expect, as the session outlives this test.
    session()->page_size = 1000;
}

// Sends the default page_size of 1,000 at a collection that cannot use it, and checks that the
// parameter is left out while paging still starts at 1.
TEST_F(QueryScanTest, CollectionsWithoutPageSizeKeepPagesOf100) {
    // Quotes are paged but take no pageSize.
    in_cache_query_update(session());
    sandbox().reset_requests();
    ASSERT_EQ(start("Quotes", {}), DAL_SUCCESS) << diag.last();
    count_rows();
    auto reqs = api_requests();
    ASSERT_FALSE(reqs.empty());
    EXPECT_EQ(reqs[0].page, "1");
    EXPECT_EQ(reqs[0].page_size, "");
}

// Covers which conditions may be sent when they are joined by AND and when by OR. Values come from
// start's helpers, and the filter is compared as the sandbox decoded it.
TEST_F(QueryScanTest, PushableConditionsBecomeOneWhereFilterAndRowsMatch) {
    ASSERT_EQ(start("Invoices", {{"Status", 11, str("AUTHORISED")}, {"Total", 8, num(100)}}),
              DAL_SUCCESS);
    int rows = 0;
    // The rows are checked as well as the filter text, so a filter that is sent but selects
    // something else would show.
    while (it->fetch() == DAL_SUCCESS) {
        ++rows;
        EXPECT_EQ(text(INV_STATUS), "AUTHORISED");
        EXPECT_GT(get_double_from_value(&get(INV_TOTAL)), 100.0);
    }
    EXPECT_GT(rows, 0);
    auto reqs = api_requests();
    ASSERT_GE(reqs.size(), 1u);
    // Each comparison has its own brackets and they follow the order of the conditions.
    EXPECT_EQ(reqs[0].where, "(Status==\"AUTHORISED\") AND (Total>100)");

    // Joined by OR; a condition on a nested column is left to the engine,
    // and with OR that means nothing can be pushed.
    sandbox().reset_requests();
    ASSERT_EQ(start("Invoices", {{"Status", 11, str("PAID")}, {"Status", 11, str("VOIDED")}}, true),
              DAL_SUCCESS);
    // Taken straight after start: the first request is already logged, and at() throws if there is
    // none.
    ASSERT_EQ(api_requests().at(0).where, "(Status==\"PAID\") OR (Status==\"VOIDED\")");
    sandbox().reset_requests();
    // Sending only the Status half would lose rows: a voided invoice whose contact is "x"
    // satisfies the OR but would be filtered out at the source, and the engine cannot bring it
    // back.
    ASSERT_EQ(start("Invoices", {{"Status", 11, str("PAID")}, {"ContactName", 11, str("x")}}, true),
              DAL_SUCCESS);
    EXPECT_EQ(api_requests().at(0).where, "");
    sandbox().reset_requests();
    // The values are integers, yet the columns are booleans, so 1 and 0 must be written as true
    // and false.
    ASSERT_EQ(start("Invoices", {{"SentToContact", 11, num(1)}, {"HasAttachments", 11, num(0)}}),
              DAL_SUCCESS);
    EXPECT_EQ(api_requests().at(0).where, "(SentToContact==true) AND (HasAttachments==false)");
    sandbox().reset_requests();
    // With AND the two conditions that cannot be sent are simply dropped from the filter. The
    // reply may then hold too many rows but not too few, and the engine narrows them.
    ASSERT_EQ(start("Invoices", {{"ContactName", 11, str("x")},
                                 {"BrandingThemeID", 11, str("y")},
                                 {"UpdatedDateUTC", 9, ts(2020, 1, 1)},
                                 {"Date", 10, ts(2025, 6, 30, 10, 30, 0)}}),
              DAL_SUCCESS);
    // A timestamp at midnight is written as a date of three parts; one with a time of day gets all
    // six, with two digits each except the year.
    EXPECT_EQ(api_requests().at(0).where,
              "(UpdatedDateUTC>=DateTime( 2020, 01, 01 )) AND "
              "(Date<=DateTime( 2025, 06, 30, 10, 30, 00 ))");
}

// An equality on the record id is answered by reading that one record, so the id shows up in the
// path and not in the filter.
TEST_F(QueryScanTest, IdConditionBecomesThePathAndUnknownIdsAreEmpty) {
    ASSERT_EQ(start("Invoices", {}), DAL_SUCCESS);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    // Taken from a live row, so the test does not depend on fixed ids in the sandbox's data. It is
    // a copy, which start below cannot overwrite.
    const std::string id = text(INV_ID);
    sandbox().reset_requests();
    ASSERT_EQ(start("Invoices", {{"InvoiceID", 11, str(id.c_str())}}), DAL_SUCCESS);
    ASSERT_EQ(count_rows(), 1);
    auto reqs = api_requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "Invoices/" + id);
    EXPECT_EQ(reqs[0].where, "");
    // The page parameter is still sent although the path names one record.
    EXPECT_EQ(reqs[0].page, "1");

    // A 404 is an empty result; an id with a slash stays one path segment.
    sandbox().reset_requests();
    ASSERT_EQ(start("Invoices", {{"InvoiceID", 11, str("no/such")}}), DAL_SUCCESS);
    EXPECT_EQ(it->fetch(), DAL_NO_DATA);
    // Compared undecoded, because in the decoded path "no%2Fsuch" and "no/such" look the same.
    EXPECT_EQ(api_requests().at(0).raw_path, "/api.xro/2.0/Invoices/no%2Fsuch");
    // Neither the look-up that found a record nor the 404 may leave a message for the application.
    EXPECT_TRUE(diag.posted.empty());
}

TEST_F(QueryScanTest, QuotesAndBackslashesInValuesCannotChangeTheFilter) {
    // As characters: a"b\c") OR (Status!="x. Written without escapes, the quote after c would
    // close the literal and the rest would be read as a second comparison.
    const char* nasty = "a\"b\\c\") OR (Status!=\"x";
    ASSERT_EQ(start("Invoices", {{"Reference", 11, str(nasty)}}), DAL_SUCCESS) << diag.last();
    EXPECT_EQ(it->fetch(), DAL_NO_DATA);  // one literal that matches nothing
    auto reqs = api_requests();
    ASSERT_EQ(reqs.size(), 1u);
    // Each quote and backslash of the value gains a backslash, so the only bare quotes are the two
    // around the literal.
    EXPECT_EQ(reqs[0].where, "(Reference==\"a\\\"b\\\\c\\\") OR (Status!=\\\"x\")");

    // Other conditions on the record id are left to the engine.
    sandbox().reset_requests();
    // Operator 12 is "not equal". Such a condition names no single record, so it cannot become a
    // path, and it is not put in the filter either.
    ASSERT_EQ(start("Invoices", {{"InvoiceID", 12, str("00000000-0000-0000-0000-000000000000")}}),
              DAL_SUCCESS);
    EXPECT_EQ(api_requests().at(0).where, "");
}

// Xero's filter is typed: each literal is written in the type of the column
// it is compared with, whatever the value's shape, and a value that cannot
// be written for the column is left to the engine (no "where"). Every
// request the sandbox (as strict as Xero) took must have been answered 200.
TEST_F(QueryScanTest, ConditionValuesAreWrittenInTheColumnsType) {
    const char* local = "";  // nothing sent: the engine filters
    // One condition on Invoices and the filter it must produce, or local when none may be sent.
    struct Case {
        const char* column;
        int op;
        Value* value;
        const char* where;
    };
    // Why a cut fraction depends on the operator: Date <= 10:30:00.250 cut to <= 10:30:00 would
    // lose a row at 10:30:00.100, while >= 10:30:00 only lets in extra rows that the engine then
    // removes. Equality cannot be cut either, as no row at .250 equals the whole second. Hence the
    // same text is sent with 8 and 9 but kept local with 10 and 11.
    const Case cases[] = {
        // A GUID-shaped text on a text column is a text.
        {"Reference", 11, str("0F8FAD5B-D9CB-469F-A165-70867728950E"),
         "(Reference==\"0F8FAD5B-D9CB-469F-A165-70867728950E\")"},
        {"Reference", 12, str("abc"), "(Reference!=\"abc\")"},
        {"Reference", 11, num(123), local},  // the engine's conversions decide
        // Decimals: a number, or text that is one.
        {"Total", 8, str("100"), "(Total>100)"},
        {"Total", 7, str("-12.50"), "(Total<-12.50)"},
        {"Total", 8, str("abc"), local},
        {"Total", 8, str("1e3"), local},
        {"Total", 8, str("100\") OR (Total>\"0"), local},
        // Dates: DateTime(...), from text that is a real date.
        {"Date", 9, str("2024-01-31"), "(Date>=DateTime( 2024, 01, 31 ))"},
        {"Date", 10, str("2025-06-30 10:30:00"), "(Date<=DateTime( 2025, 06, 30, 10, 30, 00 ))"},
        // Xero's DateTime() has whole seconds: a fraction is cut, which
        // keeps every matching row only for ">" and ">=".
        {"Date", 9, str("2025-06-30T10:30:00.250"), "(Date>=DateTime( 2025, 06, 30, 10, 30, 00 ))"},
        {"Date", 8, str("2025-06-30 10:30:00.250"), "(Date>DateTime( 2025, 06, 30, 10, 30, 00 ))"},
        {"Date", 10, str("2025-06-30T10:30:00.250"), local},
        {"Date", 11, str("2025-06-30T10:30:00.250"), local},
        {"Date", 9, str("2024-02-30"), local},
        {"Date", 9, str("yesterday"), local},
        {"Date", 9, str("2024-01-31x"), local},
        {"UpdatedDateUTC", 8, ts(2024, 2, 29, 23, 59, 59),
         "(UpdatedDateUTC>DateTime( 2024, 02, 29, 23, 59, 59 ))"},
        {"Date", 9, num(20240131), local},
        // Booleans: true or false, equality only.
        {"SentToContact", 11, str("true"), "(SentToContact==true)"},
        {"SentToContact", 12, str("FALSE"), "(SentToContact!=false)"},
        {"SentToContact", 11, str("maybe"), local},
        {"SentToContact", 8, num(0), local},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " op " + std::to_string(c.op));
        in_cache_query_update(session());  // the same request twice is asked again
        sandbox().reset_requests();
        // Lets diag.last() in a failure message speak of this case and not an earlier one.
        diag.posted.clear();
        ASSERT_EQ(start("Invoices", {{c.column, c.op, c.value}}), DAL_SUCCESS) << diag.last();
        const auto reqs = api_requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].where, c.where);
        // Also holds for the cases kept local: their request has no filter and must be accepted
        // too.
        EXPECT_EQ(reqs[0].status, 200);
        EXPECT_EQ(reqs[0].path, "Invoices");
    }
}

// No text can change the filter's structure or the record path: quotes,
// backslashes, '&', '/', "..", CR and LF stay inside one literal or one path
// segment, as the sandbox decodes them.
TEST_F(QueryScanTest, NoValueChangesTheFiltersStructureOrThePath) {
    const char* texts[] = {
        "a\"b",  "a\\b",        "a\\\"b", "\") OR (Status!=\"x", "a&where=x", "a&page=9",
        "a/b",   "../Contacts", "..",     "a\r\nX-Injected: 1",  "a\nb",      "%2E%2E",
        "a?b=c", "a#b",         "x\"",
    };
    // Inside the loop this name hides the fixture's text(), so columns cannot be read with it
    // here.
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // As a filter literal: the sandbox reads back exactly one comparison.
        sandbox().reset_requests();
        ASSERT_EQ(start("Invoices", {{"Reference", 11, str(text)}}), DAL_SUCCESS) << diag.last();
        EXPECT_EQ(count_rows(), 0);
        auto reqs = api_requests();
        ASSERT_EQ(reqs.size(), 1u);
        // Rebuilds the expected literal independently of the driver. The text a\"b becomes a\\\"b;
        // characters such as '&', CR and LF are not escaped in the filter and must come back from
        // the URL decoding unchanged.
        std::string escaped;
        for (const char* p = text; *p; ++p) {
            if (*p == '"' || *p == '\\') escaped += '\\';
            escaped += *p;
        }
        EXPECT_EQ(reqs[0].where, "(Reference==\"" + escaped + "\")");
        // Would read 9 if the text "a&page=9" broke out of its parameter.
        EXPECT_EQ(reqs[0].page, "1");
        EXPECT_EQ(reqs[0].status, 200);
        EXPECT_EQ(reqs[0].path, "Invoices");

        // As a record id: one path segment under the collection, or no
        // request at all for a text that names no record.
        sandbox().reset_requests();
        ASSERT_EQ(start("Invoices", {{"InvoiceID", 11, str(text)}}), DAL_SUCCESS) << diag.last();
        EXPECT_EQ(count_rows(), 0);
        reqs = api_requests();
        // A segment of two dots means the parent directory to a URL reader, so it cannot stand for
        // a record; the scan is empty without a request.
        if (std::string(text) == "..") {
            EXPECT_TRUE(reqs.empty());
            continue;
        }
        ASSERT_EQ(reqs.size(), 1u);
        // The path is decoded once by the sandbox, so the text must match exactly. For "%2E%2E"
        // this shows that the percent signs themselves were encoded.
        EXPECT_EQ(reqs[0].path, std::string("Invoices/") + text);
        // The search starts just behind the collection's own slash, so any hit would be a second
        // segment made by the value.
        EXPECT_EQ(reqs[0].raw_path.find('/', strlen("/api.xro/2.0/Invoices/")), std::string::npos)
            << reqs[0].raw_path;
        EXPECT_EQ(reqs[0].where, "");
        // No record has such an id. The scan reports zero rows all the same, as the 404 counts as
        // an empty result.
        EXPECT_EQ(reqs[0].status, 404);
    }
    EXPECT_TRUE(diag.posted.empty()) << diag.last();

    // An empty id and "." name no record either.
    for (const char* text : {"", "."}) {
        sandbox().reset_requests();
        ASSERT_EQ(start("Invoices", {{"InvoiceID", 11, str(text)}}), DAL_SUCCESS);
        EXPECT_EQ(count_rows(), 0);
        EXPECT_TRUE(api_requests().empty()) << text;
    }
}

// Guid columns take Guid("...") literals; a text that is not a GUID equals
// no record's id, so the look-up answers no row without asking Xero.
TEST_F(QueryScanTest, GuidKeysAreGuidLiteralsAndOtherTextsMatchNothing) {
    // The organisation's id, from a raw GET of the collection.
    XeroCall call;
    RecordingSink raw_diag;
    call.diag = &raw_diag;
    call.target = "Organisation";
    ResponsePtr reply;
    // Calls the API directly, past the cursor, so the id to look for does not come from the code
    // being tested. The empty lambda adds no parameters.
    ASSERT_EQ(xero_api_call(
                  session(), call, [](REQUEST) {}, &reply),
              0)
        << raw_diag.last();
    ASSERT_TRUE(reply);
    const size_t at = reply->body.find("<OrganisationID>");
    ASSERT_NE(at, std::string::npos);
    // 36 is the length of a GUID's text: 32 hex digits and 4 hyphens.
    const std::string id = reply->body.substr(at + strlen("<OrganisationID>"), 36);

    // Looks up one row by its first column. column_id counts from 0, while text(1) below reads the
    // same column counted from 1.
    auto fetch_row = [&](Value* key) {
        DALTABLEINFO ti{};
        snprintf(ti.name, sizeof ti.name, "%s", "Organisation");
        QueryQualifier k{};
        k.column_id = 0;
        k.operation = CompareOp::EQ;
        k.value = key;
        return it->fetch_row(ti, nullptr, 1, &k, DAL_LOCK_NONE, nullptr);
    };
    // Removes the raw request above from the log, so that exactly one remains to be counted.
    sandbox().reset_requests();
    ASSERT_EQ(fetch_row(str(id.c_str())), DAL_SUCCESS) << diag.last();
    EXPECT_EQ(text(1), id);
    auto reqs = api_requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].where, "(OrganisationID==Guid(\"" + id + "\"))");
    EXPECT_EQ(reqs[0].status, 200);

    sandbox().reset_requests();
    // The second text has the full 36 characters and its hyphens in place but ends in a quote, so
    // checking the length alone would let it through.
    for (const char* other : {"abc", "0F8FAD5B-D9CB-469F-A165-70867728950\"", "\") OR (true"}) {
        EXPECT_EQ(fetch_row(str(other)), DAL_NO_DATA) << other;
    }
    // All three were answered with no row before anything was sent.
    EXPECT_TRUE(api_requests().empty());
    EXPECT_TRUE(diag.posted.empty()) << diag.last();
}

// The literal for each kind of column, from columns written out here.
TEST(QueryValueText, LiteralsFollowTheColumnsType) {
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    auto text = [&](const char* s) {
        Value* v = NewValue(pool);
        EXPECT_EQ(set_value_to_string(v, s, SQL_NTS), 0);
        return v;
    };
    auto integer = [&](int i) {
        Value* v = NewValue(pool);
        set_value_to_int(v, i);
        return v;
    };
    const column_info guid_col{"BrandingThemeID", SQL_VARCHAR, 36, {}, "BrandingThemeID", nullptr};
    // The element sits inside another one, yet the literal is the same as for a direct GUID
    // column.
    const column_info nested_guid{"ContactID", SQL_VARCHAR, 36, {}, "Contact/ContactID", nullptr};
    const column_info text_col{"Reference", SQL_VARCHAR, 255, {}, "Reference", nullptr};
    // Its name ends in ID like the GUID columns, but with a length of 50 it is plain text, and a
    // GUID-shaped value must come out quoted without Guid(...).
    const column_info id_text{"TaxID", SQL_VARCHAR, 50, {}, "TaxID", nullptr};
    const column_info amount{"Total", SQL_NUMERIC, 2, {}, "Total", nullptr};
    const column_info count{"Count", SQL_INTEGER, 0, {}, "Count", nullptr};
    const column_info day{"Date", SQL_TYPE_DATE, 0, {}, "Date", nullptr};
    const column_info flag{"IsX", SQL_TINYINT, 0, {}, "IsX", nullptr};
    const std::string g = "0f8fad5b-d9cb-469f-a165-70867728950e";
    struct Case {
        // A reference, so the column objects above have to outlive the table of cases; all are
        // locals of this test.
        const column_info& column;
        Value* value;
        // WRITTEN means text holds a literal to send, NO_MATCH that no row can be equal to the
        // value, and LOCAL that the comparison is left to the engine. The last two come with an
        // empty text.
        FilterLiteral::Kind kind;
        const char* literal;
    };
    // Some edges covered: a trailing space stops a text from being a GUID; 29 February is accepted
    // in 2024 but not in 2023; hour 24 is refused; any space before a number keeps it local; and
    // an integer of 2 counts as true, whereas the text "yes" is no boolean.
    const Case cases[] = {
        {guid_col, text(g.c_str()), FilterLiteral::WRITTEN,
         "Guid(\"0f8fad5b-d9cb-469f-a165-70867728950e\")"},
        {nested_guid, text(g.c_str()), FilterLiteral::WRITTEN,
         "Guid(\"0f8fad5b-d9cb-469f-a165-70867728950e\")"},
        {guid_col, text("abc"), FilterLiteral::NO_MATCH, ""},
        {guid_col, text(""), FilterLiteral::NO_MATCH, ""},
        {guid_col, text("0f8fad5b-d9cb-469f-a165-70867728950e "), FilterLiteral::NO_MATCH, ""},
        {guid_col, integer(7), FilterLiteral::NO_MATCH, ""},
        {text_col, text(g.c_str()), FilterLiteral::WRITTEN,
         "\"0f8fad5b-d9cb-469f-a165-70867728950e\""},
        {id_text, text(g.c_str()), FilterLiteral::WRITTEN,
         "\"0f8fad5b-d9cb-469f-a165-70867728950e\""},
        {text_col, text("a\"\\"), FilterLiteral::WRITTEN, "\"a\\\"\\\\\""},
        {text_col, integer(5), FilterLiteral::LOCAL, ""},
        {amount, text("12.5"), FilterLiteral::WRITTEN, "12.5"},
        {amount, integer(-3), FilterLiteral::WRITTEN, "-3"},
        {amount, text("12.5)"), FilterLiteral::LOCAL, ""},
        {amount, text("."), FilterLiteral::LOCAL, ""},
        {amount, text("-"), FilterLiteral::LOCAL, ""},
        {count, text("42"), FilterLiteral::WRITTEN, "42"},
        {count, text(" 42"), FilterLiteral::LOCAL, ""},
        {day, text("2024-02-29"), FilterLiteral::WRITTEN, "DateTime( 2024, 02, 29 )"},
        {day, text("2023-02-29"), FilterLiteral::LOCAL, ""},
        {day, text("2024-02-29 24:00:00"), FilterLiteral::LOCAL, ""},
        {flag, integer(2), FilterLiteral::WRITTEN, "true"},
        {flag, text("0"), FilterLiteral::WRITTEN, "false"},
        {flag, text("yes"), FilterLiteral::LOCAL, ""},
    };
    for (const Case& c : cases) {
        const FilterLiteral lit = xero_filter_literal(c.column, c.value);
        EXPECT_EQ(lit.kind, c.kind) << c.column.column_name << " " << c.literal;
        EXPECT_EQ(lit.text, c.literal) << c.column.column_name;
    }
    // A value that was never set is NULL, for which no literal is written.
    Value* null = NewValue(pool);
    EXPECT_EQ(xero_filter_literal(text_col, null).kind, FilterLiteral::LOCAL);
    // A fraction of a second is cut, and said so.
    const FilterLiteral cut = xero_filter_literal(day, text("2024-02-29 10:00:00.5"));
    EXPECT_EQ(cut.kind, FilterLiteral::WRITTEN);
    EXPECT_EQ(cut.text, "DateTime( 2024, 02, 29, 10, 00, 00 )");
    // Cutting moves the moment earlier, which suits only some operators, so whoever builds the
    // comparison has to know that it happened.
    EXPECT_TRUE(cut.truncated);
    EXPECT_FALSE(xero_filter_literal(day, text("2024-02-29 10:00:00")).truncated);
    // Frees the values made by both lambdas in one go; none of them holds a long-data buffer.
    cv_mem_release_handle(pool);
}

// The counterpart for a value without a column: xero_value_as_text_q picks the form from the
// value's own type, and xero_value_as_text_key gives the bare text.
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
    // GUID-shaped except for its last character, a quote, which must come out escaped like in any
    // other text.
    ASSERT_EQ(set_value_to_string(not_guid, "0F8FAD5B-D9CB-469F-A165-70867728950\"", SQL_NTS), 0);
    Value* i = v();
    set_value_to_int(i, -42);
    Value* d = v();
    set_value_to_double(d, 12.5);
    Value* n = v();
    SQL_NUMERIC_STRUCT num{};
    // Stored with a scale of 2, so the trailing zero is part of the number and has to survive as
    // "1234.50".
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
        // The value's own type says nothing of the column's: a GUID-shaped
        // text is a text here.
        {g, "\"0F8FAD5B-D9CB-469F-A165-70867728950E\""},
        {not_guid, "\"0F8FAD5B-D9CB-469F-A165-70867728950\\\"\""},
        {i, "-42"},
        {d, "12.5"},
        {n, "1234.50"},
        {day, "DateTime( 2024, 02, 29 )"},
        {ts, "DateTime( 2020, 01, 01, 10, 30, 00 )"},
        {null, "NULL"},
    };
    for (const Case& c : cases) EXPECT_EQ(xero_value_as_text_q(c.value), c.expected);
    // Neither quoted nor escaped, unlike the literal of the same value in the table above.
    EXPECT_EQ(xero_value_as_text_key(s1), "O'Brien \\ \"x\"");
    EXPECT_EQ(xero_value_as_text_key(i), "-42");
    // A long value is read whole from its long-data buffer.
    Value* long_text = v();
    LongBuffer* lb = allocate_long_buffer(pool, LONG_BUFFER_CHAR, nullptr);
    ASSERT_NE(lb, nullptr);
    // 3,000 characters, so a reader with a short fixed buffer would return less than the whole.
    const std::string id(3000, 'k');
    ASSERT_EQ(append_to_long_buffer(lb, id.data(), static_cast<int>(id.size())), 0);
    // Turned into a long value by hand: the type says that the text is in the buffer, isnull has
    // to be cleared because a new value is NULL, and the pointer gives the buffer.
    long_text->data_type = VALUE_TYPE_LONGSTRING;
    long_text->isnull = 0;
    long_text->long_buffer = lb;
    EXPECT_EQ(xero_value_as_text_key(long_text), id);
    // Released while the pool that holds the value and its buffer still exists.
    release_value(long_text);
    cv_mem_release_handle(pool);
}

// The first invoice of the first page as the sandbox sends it: the text of
// each child element of the record, and the number of its line items.
struct RawInvoice {
    // Keyed by element name. For an element with children the text is that of all its descendants
    // run together, which is why LineItems is also kept as XML.
    std::map<std::string, std::string> elements;
    int line_items = 0;
    std::string line_items_xml;  // the LineItems element as XML
};

// Gives the tests a reading of the reply made with libxml2 alone, to hold against the cursor's.
// Any failure is recorded as a test failure and returns an empty result, so callers check that
// elements is not empty before using at(). The request is logged like any other.
RawInvoice raw_first_invoice(bke_info* session) {
    RawInvoice out;
    RecordingSink diag;
    XeroCall call;
    call.diag = &diag;
    call.target = "Invoices";
    ResponsePtr reply;
    EXPECT_EQ(xero_api_call(
                  session, call, [](REQUEST r) { xero_add_param(r, "page", "1", 0); }, &reply),
              0)
        << diag.last();
    if (!reply) return out;
    // NOBLANKS drops whitespace-only text between elements, so indentation in the reply does not
    // end up in the dumped XML; NONET keeps the parser off the network.
    xmlDocPtr doc = xmlReadMemory(reply->body.data(), static_cast<int>(reply->body.size()), nullptr,
                                  nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    EXPECT_NE(doc, nullptr);
    if (!doc) return out;
    xmlXPathContextPtr xc = xmlXPathNewContext(doc);
    xmlXPathObjectPtr r =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>("//Invoices/Invoice[1]"), xc);
    if (r && r->nodesetval && r->nodesetval->nodeNr > 0) {
        for (xmlNodePtr n = r->nodesetval->nodeTab[0]->children; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            const std::string name = reinterpret_cast<const char*>(n->name);
            xmlChar* t = xmlNodeGetContent(n);
            // Copied before xmlFree, as the text belongs to libxml2. A null result is stored as an
            // empty text, so the element still counts as present.
            out.elements[name] = t ? reinterpret_cast<const char*>(t) : "";
            xmlFree(t);
            if (name == "LineItems") {
                for (xmlNodePtr li = n->children; li; li = li->next)
                    if (li->type == XML_ELEMENT_NODE) ++out.line_items;
                xmlBufferPtr buf = xmlBufferCreate();
                // Level 0 and format 0 write the element without indentation or line breaks, the
                // form that the LineItems column is compared with.
                xmlNodeDump(buf, doc, n, 0, 0);
                out.line_items_xml = reinterpret_cast<const char*>(xmlBufferContent(buf));
                xmlBufferFree(buf);
            }
        }
    }
    // The result set points at nodes owned by the document, so the document is freed last.
    xmlXPathFreeObject(r);
    xmlXPathFreeContext(xc);
    xmlFreeDoc(doc);
    return out;
}

// The child rows of one invoice against the invoice as the sandbox sends it:
// one row per line item, each repeating the parent's id and number and
// carrying its own line id.
TEST_F(QueryScanTest, ChildRowsRepeatTheParentsColumns) {
    const RawInvoice raw = raw_first_invoice(session());
    ASSERT_FALSE(raw.elements.empty());
    const std::string id = raw.elements.at("InvoiceID");
    const std::string number = raw.elements.at("InvoiceNumber");
    ASSERT_GT(raw.line_items, 0);
    std::vector<std::string> raw_line_ids;
    // Plain text search for the ids: at is first moved behind the tag, then the id runs to the
    // next '<'. Moving it also makes the next search find the following tag.
    for (size_t at = 0; (at = raw.line_items_xml.find("<LineItemID>", at)) != std::string::npos;) {
        at += strlen("<LineItemID>");
        raw_line_ids.push_back(
            raw.line_items_xml.substr(at, raw.line_items_xml.find('<', at) - at));
    }
    // Guards the text search above: it must find as many ids as libxml2 counted elements.
    ASSERT_EQ(raw_line_ids.size(), static_cast<size_t>(raw.line_items));

    ASSERT_EQ(start("InvoiceLineItemsAll", {{"InvoiceID", 11, str(id.c_str())}}), DAL_SUCCESS);
    std::vector<std::string> line_ids;
    while (it->fetch() == DAL_SUCCESS) {
        EXPECT_EQ(text(1), id);
        EXPECT_EQ(text(2), number);
        line_ids.push_back(text(col("InvoiceLineItemsAll", "LineItemID")));
    }
    // Compares the order too: child rows come in the order of the XML.
    EXPECT_EQ(line_ids, raw_line_ids);

    // The parent's count column counts the same children.
    ASSERT_EQ(start("Invoices", {{"InvoiceID", 11, str(id.c_str())}}), DAL_SUCCESS);
    // Reads the count on the parent's row, which must agree with the number of child elements and
    // not with the length of some list elsewhere in the reply.
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    ASSERT_EQ(get(INV_LINES).data_type, VALUE_TYPE_INTEGER);
    EXPECT_EQ(get(INV_LINES).x.ival, raw.line_items);
}

// Journals are paged by offset and not by page number: each request asks for what follows the last
// batch, 100 at a time.
TEST_F(QueryScanTest, JournalsReadByOffsetBatches) {
    ASSERT_EQ(start("Journals", {}), DAL_SUCCESS);
    int rows = 0, last = 0;
    bool ascending = true;
    while (it->fetch() == DAL_SUCCESS) {
        ++rows;
        ASSERT_EQ(get(3).data_type, VALUE_TYPE_INTEGER);
        const int n = get(3).x.ival;
        // Starting from 0, each number must be strictly greater than the one before, so a batch
        // read twice or out of order would be noticed.
        if (n <= last) ascending = false;
        last = n;
        EXPECT_EQ(text(4), "<null>");  // Offset without a condition
    }
    EXPECT_TRUE(ascending);
    EXPECT_GT(rows, 1000);
    auto reqs = api_requests();
    // One request for each full batch and one more that comes back short. With 1,234 rows that is
    // 12 + 1 = 13; with 1,200 it is also 13, the last being empty.
    ASSERT_EQ(reqs.size(), static_cast<size_t>(rows / 100 + 1));
    // The first batch is asked for without an offset.
    EXPECT_EQ(reqs[0].offset, "");
    EXPECT_EQ(reqs[1].offset, "100");
    EXPECT_EQ(reqs[2].offset, "200");

    // With an Offset condition only one batch is read.
    in_cache_query_update(session());
    sandbox().reset_requests();
    ASSERT_EQ(start("Journals", {{"Offset", 11, num(500)}}), DAL_SUCCESS);
    // More journals follow, as the full scan found over 1,000, but a given offset limits the scan
    // to its own batch.
    EXPECT_EQ(count_rows(), 100);
    reqs = api_requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].offset, "500");
    // count_rows has used up the rows, so the query is started again to look at the first one.
    ASSERT_EQ(start("Journals", {{"Offset", 11, num(500)}}), DAL_SUCCESS);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    // The column repeats the condition's value, so the engine finds its own condition true on each
    // row. The first journal after offset 500 is number 501.
    EXPECT_EQ(text(4), "500");
    EXPECT_EQ(text(3), "501");
}

// Whether a reply came from the cache is seen from the log alone: the rows are the same, but the
// number of requests does not grow.
TEST_F(QueryScanTest, RepeatedQueryIsServedFromTheCacheUntilFlushed) {
    ASSERT_EQ(start("Invoices", {{"Status", 11, str("PAID")}}), DAL_SUCCESS);
    const int first = count_rows();
    const size_t sent = api_requests().size();
    ASSERT_GE(sent, 1u);
    ASSERT_EQ(start("Invoices", {{"Status", 11, str("PAID")}}), DAL_SUCCESS);
    EXPECT_EQ(count_rows(), first);
    EXPECT_EQ(api_requests().size(), sent);  // nothing new sent

    // Modified-after requests are kept apart, and carry the header.
    ASSERT_EQ(
        start("Invoices", {{"Status", 11, str("PAID")}, {"ModifiedAfter", 9, ts(2020, 1, 1)}}),
        DAL_SUCCESS);
    auto reqs = api_requests();
    ASSERT_EQ(reqs.size(), sent + 1);
    EXPECT_EQ(reqs.back().where, "(Status==\"PAID\")");
    EXPECT_EQ(reqs.back().if_modified_since, "2020-01-01T00:00:00");
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    // Not part of the reply: the column gives back the time from the condition.
    const Value& mafter = get(col("Invoices", "ModifiedAfter"));
    ASSERT_EQ(mafter.data_type, VALUE_TYPE_TIMESTAMP);
    EXPECT_EQ(mafter.x.timestamp.year, 2020);
    EXPECT_EQ(mafter.x.timestamp.month, 1);
    EXPECT_EQ(mafter.x.timestamp.day, 1);

    in_cache_query_update(session());
    ASSERT_EQ(start("Invoices", {{"Status", 11, str("PAID")}}), DAL_SUCCESS);
    // One more for the modified-after query and one for this query after the flush.
    EXPECT_EQ(api_requests().size(), sent + 2);
}

// Seconds reported by fake_now. The cache takes a plain function as its clock, so the time has to
// be a global that the test can move.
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
    // One second short of the timeout: the reply is still used.
    g_fake_now += 599;
    ASSERT_EQ(start("Contacts", {}), DAL_SUCCESS);
    EXPECT_EQ(api_requests().size(), sent);
    // Now exactly 600 seconds old, which already counts as expired.
    g_fake_now += 1;
    ASSERT_EQ(start("Contacts", {}), DAL_SUCCESS);
    EXPECT_EQ(api_requests().size(), sent + 1);
    EXPECT_EQ(cache_entry_count(session()), 1);  // the expired entry went at insertion
    // Takes the fake clock away again, as its time stands still and the cache outlives this test.
    query_cache_set_clock(nullptr);

    // With filter_local nothing is pushed down.
    session()->filter_local = 1;
    sandbox().reset_requests();
    // EXPECT and not ASSERT, so that the next line resets filter_local even if the query fails.
    EXPECT_EQ(start("Invoices", {{"Status", 11, str("DRAFT")}}), DAL_SUCCESS);
    session()->filter_local = 0;
    EXPECT_EQ(api_requests().at(0).where, "");
}

// Checks the stored form of each type, not just its text. The references id, n, d, t, b and lines
// all name the same value, so each block finishes its checks before the next get.
TEST_F(QueryScanTest, ValuesComeInTheColumnsOwnTypes) {
    const RawInvoice raw = raw_first_invoice(session());
    ASSERT_FALSE(raw.elements.empty());
    ASSERT_EQ(start("Invoices", {}), DAL_SUCCESS);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);

    // Text: the record id as sent.
    const Value& id = get(INV_ID);
    ASSERT_EQ(id.data_type, VALUE_TYPE_STRING);
    EXPECT_EQ(std::string(id.x.sval), raw.elements.at("InvoiceID"));

    // Numeric at the column's scale: the exact decimal digits of the text.
    const std::string total = raw.elements.at("Total");
    ASSERT_NE(total.find('.'), std::string::npos) << total;
    const Value& n = get(INV_TOTAL);
    ASSERT_EQ(n.data_type, VALUE_TYPE_NUMERIC);
    EXPECT_EQ(n.x.numeric.scale, 2);
    EXPECT_EQ(n.scale, 2);
    EXPECT_EQ(n.precision, 21);
    unsigned long long mag = 0;
    // The magnitude is stored in 16 bytes, lowest first, so it is summed from the top. For 1234.50
    // the bytes are 3A E2 01: ((1 × 256) + 226) × 256 + 58 = 123450.
    for (int i = 15; i >= 0; --i) mag = mag * 256 + n.x.numeric.val[i];
    std::string digits;
    for (char c : total)
        if (c != '.' && c != '-') digits += c;
    // Brings the text to two decimals to match the column's scale: "1234.5" has one, so one zero
    // is added and the digits read 123450.
    size_t frac = total.size() - total.find('.') - 1;
    while (frac++ < 2) digits += '0';
    EXPECT_EQ(mag, std::stoull(digits)) << total;
    // ODBC marks a negative number with sign 0 and a positive one with 1.
    EXPECT_EQ(n.x.numeric.sign, total[0] == '-' ? 0 : 1);

    // Date.
    const std::string date = raw.elements.at("Date");
    const Value& d = get(INV_DATE);
    ASSERT_EQ(d.data_type, VALUE_TYPE_DATE);
    EXPECT_EQ(d.x.date.year, std::stoi(date.substr(0, 4)));
    EXPECT_EQ(d.x.date.month, std::stoi(date.substr(5, 2)));
    EXPECT_EQ(d.x.date.day, std::stoi(date.substr(8, 2)));

    // Timestamp, with the fraction whatever the number of digits.
    const std::string upd = raw.elements.at("UpdatedDateUTC");
    const Value& t = get(INV_UPDATED);
    ASSERT_EQ(t.data_type, VALUE_TYPE_TIMESTAMP);
    EXPECT_EQ(t.x.timestamp.year, std::stoi(upd.substr(0, 4)));
    EXPECT_EQ(t.x.timestamp.hour, std::stoi(upd.substr(11, 2)));
    EXPECT_EQ(t.x.timestamp.minute, std::stoi(upd.substr(14, 2)));
    EXPECT_EQ(t.x.timestamp.second, std::stoi(upd.substr(17, 2)));
    // "2024-05-01T10:20:30" has 19 characters, so a fraction starts at position 20, behind the
    // point. Padding it to nine digits gives nanoseconds: "5" becomes 500000000.
    if (upd.size() > 20) {
        std::string f = upd.substr(20);
        while (f.size() < 9) f += '0';
        EXPECT_EQ(t.x.timestamp.fraction, std::stoul(f)) << upd;
    }

    // Xero's booleans as bits.
    const std::string sent = raw.elements.at("SentToContact");
    ASSERT_TRUE(sent == "true" || sent == "false") << sent;
    const Value& b = get(INV_SENT);
    ASSERT_EQ(b.data_type, VALUE_TYPE_BIT);
    EXPECT_EQ(b.x.ival, sent == "true" ? 1 : 0);

    // A count column as an integer.
    const Value& lines = get(INV_LINES);
    ASSERT_EQ(lines.data_type, VALUE_TYPE_INTEGER);
    EXPECT_EQ(lines.x.ival, raw.line_items);

    // A long XML column: as text without a long-data buffer, into the buffer
    // when the caller gives one.
    const int items = col("Invoices", "LineItems");
    const Value& xml = get(items);
    ASSERT_EQ(xml.data_type, VALUE_TYPE_STRING);
    // Copied, because the same value is filled again below.
    const std::string as_text = xml.x.sval;
    EXPECT_EQ(as_text, raw.line_items_xml);
    LongBuffer* lb = allocate_long_buffer(pool, LONG_BUFFER_CHAR, nullptr);
    ASSERT_NE(lb, nullptr);
    // Cleared first, then given a buffer: finding one in the value is what makes get_data deliver
    // the long form.
    set_value_to_null(value);
    value->long_buffer = lb;
    ASSERT_EQ(it->get_data(items, *value), DAL_SUCCESS);
    ASSERT_EQ(value->data_type, VALUE_TYPE_LONGSTRING);
    EXPECT_FALSE(value->isnull);
    ASSERT_EQ(value->long_buffer, lb);
    int length = 0;
    char* held = long_buffer_contents(lb, pool, &length);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(std::string(held, static_cast<size_t>(length)), raw.line_items_xml);
    // The text was delivered whole, so the end-of-data mark is set.
    EXPECT_EQ(lb->eod, 1);
    set_value_to_null(value);  // releases the long buffer

    // No such column.
    EXPECT_EQ(it->get_data(100, *value), DAL_ERROR);
    EXPECT_TRUE(diag.posted.empty());
}

// An optional element that a record leaves out reads as NULL, and one it
// carries reads as a value (text columns: its text): the records of the
// first page, as the sandbox sends them, against the rows of the scan, for
// every column read from a direct child element of the record.
TEST_F(QueryScanTest, AbsentOptionalElementsReadAsNull) {
    XeroCall call;
    RecordingSink raw_diag;
    call.diag = &raw_diag;
    call.target = "Invoices";
    ResponsePtr reply;
    ASSERT_EQ(xero_api_call(
                  session(), call, [](REQUEST r) { xero_add_param(r, "page", "1", 0); }, &reply),
              0)
        << raw_diag.last();
    ASSERT_TRUE(reply);
    xmlDocPtr doc = xmlReadMemory(reply->body.data(), static_cast<int>(reply->body.size()), nullptr,
                                  nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    ASSERT_NE(doc, nullptr);
    // Per record of the page: the text of each child element it carries.
    std::vector<std::map<std::string, std::string>> records;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    // Walks the tree by hand down to the Invoices list, skipping its sibling elements, then takes
    // each record below it.
    for (xmlNodePtr list = root ? root->children : nullptr; list; list = list->next) {
        if (list->type != XML_ELEMENT_NODE ||
            strcmp(reinterpret_cast<const char*>(list->name), "Invoices"))
            continue;
        for (xmlNodePtr inv = list->children; inv; inv = inv->next) {
            if (inv->type != XML_ELEMENT_NODE) continue;
            std::map<std::string, std::string> elements;
            for (xmlNodePtr e = inv->children; e; e = e->next) {
                if (e->type != XML_ELEMENT_NODE) continue;
                xmlChar* t = xmlNodeGetContent(e);
                elements[reinterpret_cast<const char*>(e->name)] =
                    t ? reinterpret_cast<const char*>(t) : "";
                xmlFree(t);
            }
            records.push_back(elements);
        }
    }
    xmlFreeDoc(doc);
    // The raw request sent no pageSize, so the page has Xero's own 100 records.
    ASSERT_EQ(records.size(), 100u);

    const table_info* t = find_table_info("Invoices");
    std::set<std::string> left_out;  // columns some record leaves out
    ASSERT_EQ(start("Invoices", {}), DAL_SUCCESS);
    // The scan uses a larger page than the raw request, but both start at the same record, so row
    // n is compared with record n.
    for (size_t row = 0; row < records.size(); ++row) {
        ASSERT_EQ(it->fetch(), DAL_SUCCESS);
        for (int i = 0; i < t->column_count; ++i) {
            const column_info& c = t->column_info[i];
            // Leaves out columns with flags and those whose path leads into a nested element,
            // because the map holds direct children only.
            if (c.flags || strchr(c.column_xpath, '/')) continue;  // direct, plain elements
            const auto found = records[row].find(c.column_xpath);
            const Value& v = get(i + 1);
            if (found == records[row].end()) {
                left_out.insert(c.column_name);
                EXPECT_TRUE(v.isnull) << c.column_name << ", row " << row + 1;
            } else if (!found->second.empty()) {
                ASSERT_FALSE(v.isnull) << c.column_name << ", row " << row + 1;
                // For the other types it is enough here that the value is not NULL;
                // ValuesComeInTheColumnsOwnTypes looks at their contents.
                if (c.type == SQL_VARCHAR) {
                    EXPECT_EQ(std::string(v.x.sval), found->second);
                }
            }
        }
    }
    // The page leaves some optional elements out (Reference among them on
    // bills), or this test checks nothing.
    EXPECT_FALSE(left_out.empty());
}

// The path of an engine that returns to a row by its key: the parent id is sent to Xero, and the
// child id then picks the row within that record.
TEST_F(QueryScanTest, KeyedLookUpPositionsOnTheRecordAndChild) {
    ASSERT_EQ(start("InvoiceLineItems", {}), DAL_SUCCESS);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    // Key and description are copied now, since the look-up below moves the same cursor elsewhere.
    const std::string id = text(1);
    const int line_col = col("InvoiceLineItems", "LineItemID");
    const std::string line = text(line_col);
    const std::string description = text(col("InvoiceLineItems", "Description"));

    auto fetch_row = [&](const char* table, std::vector<std::pair<int, Value*>> keys) {
        DALTABLEINFO ti{};
        snprintf(ti.name, sizeof ti.name, "%s", table);
        std::vector<QueryQualifier> k(keys.size(), QueryQualifier{});
        for (size_t i = 0; i < keys.size(); ++i) {
            // Counts from 0, so a result of col() has to be reduced by one, as the calls below do.
            k[i].column_id = keys[i].first;
            k[i].operation = CompareOp::EQ;
            k[i].value = keys[i].second;
        }
        return it->fetch_row(ti, nullptr, static_cast<int>(k.size()), k.data(), DAL_LOCK_NONE,
                             nullptr);
    };
    sandbox().reset_requests();
    ASSERT_EQ(
        fetch_row("InvoiceLineItems", {{0, str(id.c_str())}, {line_col - 1, str(line.c_str())}}),
        DAL_SUCCESS);
    EXPECT_EQ(text(line_col), line);
    EXPECT_EQ(text(col("InvoiceLineItems", "Description")), description);
    auto reqs = api_requests();
    ASSERT_EQ(reqs.size(), 1u);
    // Only the parent's id went out; the line id appears neither in the path nor in a filter.
    EXPECT_EQ(reqs[0].path, "Invoices/" + id);
    EXPECT_EQ(reqs[0].where, "");

    // The invoice exists but has no such line, which is a missing row and not an error.
    EXPECT_EQ(fetch_row("InvoiceLineItems", {{0, str(id.c_str())}, {line_col - 1, str("nope")}}),
              DAL_NO_DATA);
    EXPECT_EQ(fetch_row("Invoices", {{0, str("00000000-0000-0000-0000-000000000000")}}),
              DAL_NO_DATA);
    ASSERT_EQ(fetch_row("Invoices", {{0, str(id.c_str())}}), DAL_SUCCESS);
    EXPECT_EQ(text(INV_ID), id);
    EXPECT_EQ(fetch_row("NoSuchTable", {{0, str(id.c_str())}}), DAL_TABLE_NOT_FOUND);
    EXPECT_TRUE(diag.posted.empty());
}

// Covers the ISO form, with or without time, and the /Date(...)/ form, which counts milliseconds
// since 1970. An offset there is added to the result: the same 1518685950940 reads 09:12:30 with
// +0000 and 22:12:30 with +1300. Fractions become nanoseconds, so .1234567 gives 123456700.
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
        // A bytewise comparison works because the struct has no gaps: six 2-byte fields and then a
        // 4-byte fraction. It covers the fraction and every other field at once.
        EXPECT_EQ(memcmp(&ts, &c.ts, sizeof ts), 0)
            << c.text << " -> " << ts.year << "-" << ts.month << "-" << ts.day << " " << ts.hour
            << ":" << ts.minute << ":" << ts.second << "." << ts.fraction;
    }
}

// The list of receipts comes without their line items, so the cursor has to read each record by
// its id before it has child rows to return.
TEST_F(QueryScanTest, ListedRecordsWithoutDetailAreFetchedAgain) {
    ASSERT_EQ(start("ReceiptLineItems", {}), DAL_SUCCESS);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS) << diag.last();
    const std::string id = text(1);
    // Shows that the row was filled from the second reply, the one with the detail.
    EXPECT_NE(text(col("ReceiptLineItems", "LineAmount")), "<null>");
    auto reqs = api_requests();
    ASSERT_GE(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "Receipts");
    EXPECT_EQ(reqs[1].path, "Receipts/" + id);
}

// Both conditions are needed to build the path, so none of the error cases below can be turned
// into a request address.
TEST_F(QueryScanTest, HistoryOfOneRecord) {
    ASSERT_EQ(start("Invoices", {}), DAL_SUCCESS);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    const std::string id = text(INV_ID);
    sandbox().reset_requests();
    ASSERT_EQ(start("History", {{"Endpoint", 11, str("Invoices")}, {"Guid", 11, str(id.c_str())}}),
              DAL_SUCCESS)
        << diag.last();
    int rows = 0;
    while (it->fetch() == DAL_SUCCESS) {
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
    // 64 characters are over the limit for the endpoint and for the GUID alike.
    const std::string long_text(64, 'a');
    // The second and third cases give one column twice: two conditions are present, yet the
    // missing column must still be noticed and named.
    const Case cases[] = {
        {{{"Endpoint", 11, str("Invoices")}}, "Endpoint and GUID must be specified"},
        {{{"Endpoint", 11, str("Invoices")}, {"Endpoint", 11, str("Invoices")}},
         "GUID must be specified"},
        {{{"Guid", 11, str("x")}, {"Guid", 11, str("y")}}, "Endpoint must be specified"},
        {{{"Endpoint", 11, str(long_text.c_str())}, {"Guid", 11, str("x")}}, "Endpoint too long"},
        {{{"Endpoint", 11, str("Invoices")}, {"Guid", 11, str(long_text.c_str())}},
         "GUID too long"},
        {{{"Endpoint", 11, str("..")}, {"Guid", 11, str("x")}},
         "Endpoint must be a collection name"},
    };
    for (const Case& c : cases) {
        diag.posted.clear();
        EXPECT_EQ(start("History", c.conds), DAL_ERROR);
        ASSERT_FALSE(diag.posted.empty());
        EXPECT_EQ(diag.posted.back().text, c.message);
        EXPECT_EQ(diag.posted.back().sqlstate, "HY000");
        EXPECT_EQ(diag.posted.back().component, "Corvane Ledgerlink Driver");
    }
}

// The scan is abandoned after one row, then the same cursor is used for a catalogue call. Its rows
// must replace those of the scan.
TEST_F(QueryScanTest, CatalogResultAfterAQueryOnTheSameIterator) {
    ASSERT_EQ(start("Invoices", {}), DAL_SUCCESS);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    ASSERT_EQ(it->tables({}, {}, {"Invoices", SQL_NTS}, {}), DAL_SUCCESS);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    EXPECT_EQ(text(3), "Invoices");
    // Exactly one table matches; a further row here would be left over from the invoices.
    EXPECT_EQ(it->fetch(), DAL_NO_DATA);
}

TEST_F(QueryScanTest, FailedRequestIsAnErrorAndNotCached) {
    sandbox().fault("500", 1);
    EXPECT_EQ(start("Invoices", {{"Status", 11, str("PAID")}}), DAL_ERROR);
    ASSERT_FALSE(diag.posted.empty());
    EXPECT_EQ(diag.posted.back().text, "server response 500 Internal Server Error");
    // After a failed start the cursor is empty and does not go on with earlier rows.
    EXPECT_EQ(it->fetch(), DAL_NO_DATA);
    sandbox().clear_faults();

    // A failed query leaves nothing cached: the same query then succeeds.
    diag.posted.clear();
    EXPECT_EQ(start("Invoices", {{"Status", 11, str("PAID")}}), DAL_SUCCESS);
    EXPECT_EQ(it->fetch(), DAL_SUCCESS);
}

// A 200 reply whose body is cut and garbled is an error, not an empty
// result, and is not kept: the same query then asks Xero again.
TEST_F(QueryScanTest, MalformedReplyIsAnErrorAndNotCached) {
    sandbox().fault("malformed_xml", 1);
    EXPECT_EQ(start("Invoices", {{"Status", 11, str("PAID")}}), DAL_ERROR);
    ASSERT_FALSE(diag.posted.empty());
    EXPECT_EQ(diag.posted.back().text, "fails to decode reply");
    EXPECT_EQ(diag.posted.back().sqlstate, "HY000");
    EXPECT_EQ(it->fetch(), DAL_NO_DATA);
    sandbox().clear_faults();

    diag.posted.clear();
    ASSERT_EQ(start("Invoices", {{"Status", 11, str("PAID")}}), DAL_SUCCESS) << diag.last();
    EXPECT_EQ(it->fetch(), DAL_SUCCESS);
    const auto reqs = api_requests();
    // One for the failed query, so it was not repeated by itself, and one for the second attempt.
    // The equal filters below show that both were the same request, which a kept reply would have
    // answered.
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].where, reqs[1].where);
    EXPECT_EQ(reqs[1].status, 200);
}

// A reply slower than the connection's I/O timeout fails the query with the
// transport's text on the cursor's sink; the connection is usable after.
TEST_F(QueryScanTest, ReplySlowerThanTheTimeoutFailsCleanly) {
    XEROCONTEXT ctx = session()->handle->ctx.get();
    const int timeout = ctx->io_timeout_ms;
    // 300 ms against a reply held back for 3 seconds, so the limit is passed by a wide margin.
    ctx->io_timeout_ms = 300;
    disconnect_if_needed(ctx);  // the timeout applies from the next connection
    sandbox().fault("slow", 1, "\"seconds\": 3");
    EXPECT_EQ(start("Contacts", {}), DAL_ERROR);
    // Put back before the first ASSERT, which would leave the test and pass the short timeout on
    // to the tests after it.
    ctx->io_timeout_ms = timeout;
    sandbox().clear_faults();
    ASSERT_FALSE(diag.posted.empty());
    bool timed_out = false;
    for (const Posted& p : diag.posted) {
        EXPECT_EQ(p.component, "Corvane Ledgerlink Driver") << p.text;
        // Several messages may be posted; it is enough that one of them names the timeout.
        timed_out = timed_out || p.text.find("Timed out") != std::string::npos;
    }
    EXPECT_TRUE(timed_out) << diag.last();
    EXPECT_EQ(it->fetch(), DAL_NO_DATA);

    diag.posted.clear();
    ASSERT_EQ(start("Contacts", {}), DAL_SUCCESS) << diag.last();
    EXPECT_EQ(it->fetch(), DAL_SUCCESS);
}

TEST_F(QueryScanTest, TransportFailureIsPostedOnTheCursorsSink) {
    // The API port closed: the transport's own text reaches the statement's
    // sink, not the connection's.
    XeroHandle* h = session()->handle.get();
    const unsigned short port = h->port;
    // Only the port is changed, so everything up to opening the connection works as usual.
    h->port = 1;
    disconnect_if_needed(h->ctx.get());  // no kept connection to the sandbox's port
    EXPECT_EQ(start("Contacts", {}), DAL_ERROR);
    // Restored before any ASSERT can end the test, as the handle belongs to the shared session.
    h->port = port;
    ASSERT_FALSE(diag.posted.empty());
    for (const Posted& p : diag.posted) {
        EXPECT_EQ(p.component, "Corvane Ledgerlink Driver") << p.text;
        EXPECT_FALSE(p.text.empty());
    }
    EXPECT_EQ(session()->diag, nullptr);  // no sink left behind after the call
    diag.posted.clear();
    // The same query works again on the restored port, so the failure left neither a broken
    // connection nor a cached result.
    EXPECT_EQ(start("Contacts", {}), DAL_SUCCESS) << diag.last();
}

// ORDER BY asked of Xero: the order the cursor takes is sent as "order" on
// every page; what it refuses is sent nowhere and reported as not ordered.
TEST_F(QueryScanTest, OrderedScanSendsXerosOrderOnlyForColumnsItOrdersAlike) {
    struct Key {
        const char* column;
        bool descending;
    };
    struct Case {
        const char* table;
        std::vector<Key> keys;
        const char* order;  // sent, or null: refused
    } cases[] = {
        {"Invoices", {{"Total", true}}, "Total DESC"},
        {"Invoices", {{"Date", false}, {"UpdatedDateUTC", true}}, "Date ASC,UpdatedDateUTC DESC"},
        {"Invoices", {{"DateDue", false}}, nullptr},        // may be absent
        {"Invoices", {{"CurrencyRate", false}}, nullptr},   // may be absent
        {"Invoices", {{"SentToContact", false}}, nullptr},  // may be absent
        {"Invoices", {{"Reference", false}}, nullptr},      // text: Xero ignores case
        {"Invoices", {{"InvoiceID", false}}, nullptr},      // Guid
        {"Invoices", {{"PaymentsCount", false}}, nullptr},  // worked out by the driver
        {"Invoices", {{"Total", false}, {"Reference", false}}, nullptr},
        {"InvoiceLineItemsAll", {{"Total", false}}, "Total ASC"},   // the parent's element
        {"InvoiceLineItemsAll", {{"LineAmount", false}}, nullptr},  // a child's element
        {"Contacts", {{"UpdatedDateUTC", false}}, "UpdatedDateUTC ASC"},
        {"Journals", {{"CreatedDateUTC", false}}, nullptr},  // no "order" there
    };
    // Makes the invoice scans run over three pages, so the order must hold from one page to the
    // next.
    session()->page_size = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.keys[0].column);
        in_cache_query_update(session());
        sandbox().reset_requests();
        const table_info* t = find_table_info(c.table);
        ASSERT_NE(t, nullptr);
        DALTABLEINFO ti{};
        snprintf(ti.name, sizeof ti.name, "%s", c.table);
        ti.column_count = t->column_count;
        // An order key is an index into the table's columns, so the full list of them is passed
        // and not just those with a condition.
        std::vector<DALCOLUMNINFO> dci(static_cast<size_t>(t->column_count));
        for (int i = 0; i < t->column_count; ++i)
            snprintf(dci[static_cast<size_t>(i)].column, sizeof dci[0].column, "%s",
                     t->column_info[i].column_name);
        std::vector<dal::OrderKey> keys;
        for (const Key& k : c.keys) keys.push_back({col(c.table, k.column) - 1, k.descending});
        // Starts as the opposite of the expected answer, so a cursor that leaves the flag alone
        // fails either way.
        bool ordered = !c.order;  // the cursor must say
        ASSERT_EQ(it->start_ordered_query(ti, dci.data(), nullptr, 0, nullptr, keys, &ordered),
                  DAL_SUCCESS)
            << diag.last();
        EXPECT_EQ(ordered, c.order != nullptr);
        const int first = col(c.table, c.keys[0].column);
        std::vector<std::string> firsts;
        int rc;
        while ((rc = it->fetch()) == DAL_SUCCESS) firsts.push_back(text(first));
        EXPECT_EQ(rc, DAL_NO_DATA);
        auto reqs = api_requests();
        ASSERT_FALSE(reqs.empty());
        // Checked on every request: a later page without the order would be cut from a differently
        // sorted list.
        for (const Logged& r : reqs) EXPECT_EQ(r.order, c.order ? c.order : "");
        if (std::string(c.table) == "Invoices" && c.order) {
            // Over 1,250 invoices in pages of 500: sorted across pages.
            EXPECT_EQ(reqs.size(), 3u);
            ASSERT_EQ(firsts.size(), 1250u);
            for (size_t i = 1; i < firsts.size(); ++i) {
                const bool descending = c.keys[0].descending;
                const std::string& a = firsts[i - 1];
                const std::string& b = firsts[i];
                // Compared as numbers, because as texts "90.00" would sort after "1000.00". With a
                // second key, only the first one is checked.
                if (c.keys[0].column == std::string("Total"))
                    EXPECT_TRUE(descending ? std::stod(a) >= std::stod(b)
                                           : std::stod(a) <= std::stod(b))
                        << a << " " << b;
                else
                    EXPECT_LE(a, b);  // ISO dates order as their texts
            }
        }
    }
    session()->page_size = 1000;
}

// A scan that reads one record by its id is in any order; an IN list of ids
// split over several requests is not ordered across them.
TEST_F(QueryScanTest, OrderedScanOfOneRecordOrOfIdLists) {
    const table_info* t = find_table_info("Invoices");
    DALTABLEINFO ti{};
    snprintf(ti.name, sizeof ti.name, "Invoices");
    ti.column_count = t->column_count;
    std::vector<DALCOLUMNINFO> dci(static_cast<size_t>(t->column_count));
    for (int i = 0; i < t->column_count; ++i)
        snprintf(dci[static_cast<size_t>(i)].column, sizeof dci[0].column, "%s",
                 t->column_info[i].column_name);
    // Real ids, read first, so that each id asked for below gives exactly one row.
    std::vector<std::string> ids;
    ASSERT_EQ(start("Invoices", {}), DAL_SUCCESS) << diag.last();
    while (it->fetch() == DAL_SUCCESS) ids.push_back(text(INV_ID));
    ASSERT_GE(ids.size(), 200u);
    const std::vector<dal::OrderKey> keys = {{INV_TOTAL - 1, false}};
    // Does what start does but with order keys, again filling the fixture's vectors so that the
    // pointers stay valid after the lambda returns.
    auto start_ordered = [&](const std::vector<std::string>& wanted, bool* ordered) {
        std::vector<Cond> conds;
        // The operator in Cond is not used on this path; CompareOp::EQ is set on each qualifier
        // below.
        for (const std::string& id : wanted) conds.push_back({"InvoiceID", 0, str(id.c_str())});
        cis.assign(conds.size(), DALCOLUMNINFO{});
        qs.assign(conds.size(), QueryQualifier{});
        ptrs.clear();
        for (size_t i = 0; i < conds.size(); ++i) {
            snprintf(cis[i].column, sizeof cis[i].column, "%s", conds[i].column.c_str());
            cis[i].data_type_info.searchable = SQL_SEARCHABLE;
            qs[i].column_info = &cis[i];
            qs[i].operation = CompareOp::EQ;
            qs[i].value = conds[i].value;
            ptrs.push_back(&qs[i]);
        }
        const int n = static_cast<int>(conds.size());
        // Several ids are alternatives and so need the negative count for OR; a single one is
        // passed as a plain condition.
        return it->start_ordered_query(ti, dci.data(), nullptr, n > 1 ? -n : n, ptrs.data(), keys,
                                       ordered);
    };
    // One id is read by its path, needs no order and is trivially sorted. Three ids fit in one
    // request, which carries the order. With 150 the ids are spread over 3 requests; each could
    // only be sorted within itself, so no order is sent and the engine is told to sort.
    struct Case {
        size_t ids;
        bool ordered;
        size_t requests;
        const char* order;
    } cases[] = {{1, true, 1, ""}, {3, true, 1, "Total ASC"}, {150, false, 3, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids);
        in_cache_query_update(session());
        sandbox().reset_requests();
        bool ordered = !c.ordered;
        ASSERT_EQ(start_ordered({ids.begin(), ids.begin() + static_cast<long>(c.ids)}, &ordered),
                  DAL_SUCCESS)
            << diag.last();
        EXPECT_EQ(ordered, c.ordered);
        EXPECT_EQ(count_rows(), static_cast<int>(c.ids));
        auto reqs = api_requests();
        EXPECT_EQ(reqs.size(), c.requests);
        for (const Logged& r : reqs) EXPECT_EQ(r.order, c.order);
    }
}

}  // namespace
