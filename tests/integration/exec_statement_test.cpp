// Statement calls an application makes around a SELECT, through the unixODBC
// driver manager against the sandbox: prepare and describe, execute, fetch
// (one row at a time and in row arrays), SQLGetData whole and in pieces,
// row counts, more results, closing and re-executing, cursor names, queries
// without a table, and the query timeout. Where a call reaches Xero, the
// request is read back from the sandbox's log.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "sandbox_fixture.h"

namespace {

// One sandbox serves all tests here: the function-local static is built on the first call and
// destroyed at normal program exit. Its request log and its injected faults are therefore state
// shared between tests, which is why the fixture resets the log at the end of SetUp and clears the
// faults at the start of TearDown.
SandboxProcess& sandbox() {
    static SandboxProcess sb;
    return sb;
}

struct Diag {
    std::string state;
    // Starts at -1 because 0 is a value one test expects from SQLExecDirect, so a record that was
    // not filled in cannot pass for it.
    SQLINTEGER native = -1;
    std::string text;
};

// Reads record 1 and copies it out, because the next ordinary ODBC call on the same handle
// replaces the diagnostics. It has to be called straight after the call being examined. With no
// record to read, state and text come back empty. The six bytes hold a five-character SQLSTATE and
// its terminator.
Diag first_diag(SQLSMALLINT type, SQLHANDLE h) {
    SQLCHAR state[6] = {};
    SQLCHAR text[1024] = {};
    Diag d;
    SQLSMALLINT len = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &d.native, text, sizeof text, &len))) {
        d.state = reinterpret_cast<char*>(state);
        d.text = reinterpret_cast<char*>(text);
    }
    return d;
}

// ODBC's narrow calls take a non-const pointer even for text they just read, hence the const_cast.
// The pointer leads into s: a temporary, as in text_of("SELECT 1"), lives until the end of the
// full expression, which covers the call it is passed to, but the result must not be kept.
SQLCHAR* text_of(const std::string& s) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

// Integer attributes travel in the pointer argument itself, so the number is cast and no address
// is taken. Attributes that hold an address, such as SQL_ATTR_ROW_STATUS_PTR, are given a real
// pointer instead.
SQLPOINTER as_value(SQLLEN n) {
    return reinterpret_cast<SQLPOINTER>(n);
}

// The paths of the API calls in the sandbox's request log, in order, with
// their query strings.
std::vector<std::string> api_calls() {
    // Held in a local because the regex iterator keeps positions in this string; walking a
    // temporary would leave them dangling.
    const std::string log = sandbox().requests();
    // Group 1 is a path under /api.xro/ and group 2 the nearest query value after it. The lazy gap
    // may cross line breaks, so an entry has to give its path before its query. Requests with
    // other paths do not match and are not counted.
    static const std::regex entry(
        R"re("path":\s*"(/api\.xro/[^"]*)"[\s\S]*?"query":\s*"([^"]*)")re");
    std::vector<std::string> out;
    for (std::sregex_iterator it(log.begin(), log.end(), entry), end; it != end; ++it)
        out.push_back((*it)[1].str() + "?" + (*it)[2].str());
    return out;
}

// Each test gets its own environment, connection and statement on the shared sandbox. A fatal
// failure in SetUp skips the test body, but googletest still runs TearDown.
class Statement : public ::testing::Test {
  protected:
    void SetUp() override {
        const SandboxProcess& sb = sandbox();
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
        // The version has to be declared before a connection handle can be allocated. It also
        // selects the ODBC 3 SQLSTATEs the tests compare with, such as HY010 where ODBC 2 says
        // S1010.
        ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, as_value(SQL_OV_ODBC3), 0),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
        // CV_DRIVER must be set in the environment before the tests run. Naming the driver in the
        // connection string does without a configured data source.
        const std::string text =
            std::string("DRIVER={") + std::getenv("CV_DRIVER") + "};" + sb.connection_text();
        SQLCHAR out[4096];
        SQLSMALLINT len = 0;
        SQLRETURN rc = SQLDriverConnect(dbc, nullptr, text_of(text), SQL_NTS, out, sizeof out, &len,
                                        SQL_DRIVER_NOPROMPT);
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << first_diag(SQL_HANDLE_DBC, dbc).text;
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
        // Has to come last: whatever connecting wrote to the log is dropped, so tests that expect
        // no request, or exactly one, see just what their own statement caused.
        sb.reset_requests();
    }
    void TearDown() override {
        // A fault that a test left pending would otherwise hit the next test on the same sandbox.
        sandbox().clear_faults();
        // Handles go child before parent: the statement, then the connection once it is
        // disconnected, then the environment. stmt is still null when SetUp stopped before
        // allocating it.
        if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    Diag diag() const { return first_diag(SQL_HANDLE_STMT, stmt); }
    void fetch_journal_blocks(SQLLEN number_buffer_length);
    // Returns a value, so its body can use EXPECT_ checks but not ASSERT_ ones, which expand to a
    // plain return and need a void function.
    Diag time_out_a_slow_query();

    // Column n of the current row as text (null: "<null>").
    std::string get_text(SQLUSMALLINT n) {
        char buf[4096];
        SQLLEN ind = 0;
        // SQL_SUCCESS exactly is expected, so a value that does not fit in 4095 characters and its
        // terminator fails here instead of being compared cut. Reading a column also uses it up: a
        // second call on the same row goes on after the first, so each column is read once per
        // row.
        SQLRETURN rc = SQLGetData(stmt, n, SQL_C_CHAR, buf, sizeof buf, &ind);
        EXPECT_EQ(rc, SQL_SUCCESS) << diag().state << " " << diag().text;
        if (!SQL_SUCCEEDED(rc)) return "<error>";
        // The indicator is looked at before buf, because a null value leaves the buffer unfilled.
        return ind == SQL_NULL_DATA ? "<null>" : std::string(buf);
    }
    // Every remaining row's column 1 as text.
    std::vector<std::string> fetch_column1() {
        std::vector<std::string> out;
        // The loop stops at the first code other than SQL_SUCCESS, and the check after it accepts
        // just SQL_NO_DATA, so an error or a warning half-way is not taken for the end of the
        // rows. The cursor stays open afterwards.
        SQLRETURN rc;
        while ((rc = SQLFetch(stmt)) == SQL_SUCCESS) out.push_back(get_text(1));
        EXPECT_EQ(rc, SQL_NO_DATA) << diag().state << " " << diag().text;
        return out;
    }

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

// Both routes report 42000 for the same text but differ in the native code: 182 from SQLPrepare, 0
// from SQLExecDirect. Neither may cost an API call, as the text is refused before anything is
// sent.
TEST_F(Statement, SyntaxErrorAtPrepareHasNative182AndAtExecDirect0) {
    const std::string bad = "SELEC InvoiceID FROM Invoices";
    // A prepared statement prepared again with bad text is no longer prepared.
    ASSERT_EQ(SQLPrepare(stmt, text_of("SELECT 1"), SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(SQLPrepare(stmt, text_of(bad), SQL_NTS), SQL_ERROR);
    Diag d = diag();
    EXPECT_EQ(d.state, "42000") << d.text;
    EXPECT_EQ(d.native, 182);
    EXPECT_NE(d.text.find("Syntax error or access violation"), std::string::npos) << d.text;
    // Nothing is prepared: executing is a sequence error.
    EXPECT_EQ(SQLExecute(stmt), SQL_ERROR);
    EXPECT_EQ(diag().state, "HY010");

    EXPECT_EQ(SQLExecDirect(stmt, text_of(bad), SQL_NTS), SQL_ERROR);
    d = diag();
    EXPECT_EQ(d.state, "42000") << d.text;
    EXPECT_EQ(d.native, 0);
    EXPECT_TRUE(api_calls().empty());
}

// The counterpart of the refused SQLPrepare above: with no text ever given, SQLExecute has just as
// little to run and answers the same way.
TEST_F(Statement, ExecuteOfAnUnpreparedStatementIsASequenceError) {
    EXPECT_EQ(SQLExecute(stmt), SQL_ERROR);
    EXPECT_EQ(diag().state, "HY010");
}

// One prepared SELECT goes through its whole life: described, run to the end, left through
// SQLMoreResults, run and closed after one row, then run once more. The prepared text has to
// survive each of these endings.
TEST_F(Statement, PreparedSelectDescribesRunsClosesAndRunsAgain) {
    const std::string sql = "SELECT InvoiceID, Total FROM Invoices WHERE Status = 'PAID'";
    ASSERT_EQ(SQLPrepare(stmt, text_of(sql), SQL_NTS), SQL_SUCCESS) << diag().text;
    SQLSMALLINT columns = 0;
    ASSERT_EQ(SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
    EXPECT_EQ(columns, 2);
    // The catalogue's types (text reported wide): an identifier of 36 characters, an amount
    // with two decimals.
    struct Column {
        const char* name;
        SQLSMALLINT type;
        SQLULEN size;
        SQLSMALLINT digits;
    };
    // A size of 0 switches off the size check in the loop, so for Total just the type and the two
    // decimals are compared.
    const Column expected[] = {{"InvoiceID", SQL_WVARCHAR, 36, 0}, {"Total", SQL_NUMERIC, 0, 2}};
    for (SQLUSMALLINT i = 1; i <= 2; ++i) {
        SQLCHAR name[64] = {};
        SQLSMALLINT name_len = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        ASSERT_EQ(
            SQLDescribeCol(stmt, i, name, sizeof name, &name_len, &type, &size, &digits, &nullable),
            SQL_SUCCESS);
        const Column& want = expected[i - 1];
        EXPECT_STREQ(reinterpret_cast<char*>(name), want.name);
        EXPECT_EQ(type, want.type) << want.name;
        if (want.size) {
            EXPECT_EQ(size, want.size) << want.name;
        }
        EXPECT_EQ(digits, want.digits) << want.name;
    }
    EXPECT_TRUE(api_calls().empty());  // describing asks Xero nothing

    ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << diag().text;
    SQLLEN count = 0;
    EXPECT_EQ(SQLRowCount(stmt, &count), SQL_SUCCESS);
    // -1 is ODBC's value for a count that is not known; a SELECT does not learn its number of rows
    // by being executed.
    EXPECT_EQ(count, -1);
    std::vector<std::string> first = fetch_column1();
    EXPECT_GT(first.size(), 100u);
    for (const std::string& id : first) EXPECT_EQ(id.size(), 36u) << id;
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);  // still at the end
    EXPECT_EQ(SQLMoreResults(stmt), SQL_NO_DATA);

    std::vector<std::string> calls = api_calls();
    ASSERT_FALSE(calls.empty());
    for (const std::string& call : calls) {
        // rfind with position 0 is a starts-with test. The result may take several requests, and
        // each of them has to carry the filter.
        EXPECT_EQ(call.rfind("/api.xro/2.0/Invoices?", 0), 0u) << call;
        // Decoded, the parameter is (Status=="PAID"): the SQL equals sign became == and the single
        // quotes double ones. Finding it in the request shows that Xero does the filtering.
        EXPECT_NE(call.find("where=%28Status%3D%3D%22PAID%22%29"), std::string::npos) << call;
    }

    // SQLMoreResults closed the cursor: executing again needs no close.
    // Then closed mid-way (a second close is 24000) and run again: the
    // same rows.
    ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << diag().text;
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(SQLCloseCursor(stmt), SQL_SUCCESS);
    EXPECT_EQ(SQLCloseCursor(stmt), SQL_ERROR);
    EXPECT_EQ(diag().state, "24000");
    ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << diag().text;
    // The new run starts again at the first row, not after the one fetched before the close, and
    // keeps the same order, since whole vectors are compared.
    EXPECT_EQ(fetch_column1(), first);
}

TEST_F(Statement, GetDataWholeAndInPieces) {
    // The item whose description is the sandbox's long text: the same
    // 215-character paragraph four times.
    const std::string paragraph =
        "Annual maintenance agreement covering on-site visits, remote support, "
        "replacement parts & labour, \"priority\" call-outs and the yearly safety "
        "inspection of every unit listed in schedule A. ";
    const std::string expected = paragraph + paragraph + paragraph + paragraph;
    ASSERT_EQ(
        SQLExecDirect(stmt, text_of("SELECT Code, Description FROM Items WHERE Code = 'ITM-004'"),
                      SQL_NTS),
        SQL_SUCCESS)
        << diag().text;
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(get_text(1), "ITM-004");

    std::string joined;
    char piece[100];
    SQLLEN ind = 0;
    SQLRETURN rc;
    int pieces = 0;
    // The paragraph as written has 188 characters, so the four copies make 752. A 100-byte buffer
    // takes 99 of them and a terminator, which gives seven full pieces and a last one of 59. The
    // call after that returns SQL_NO_DATA and ends the loop.
    while ((rc = SQLGetData(stmt, 2, SQL_C_CHAR, piece, sizeof piece, &ind)) != SQL_NO_DATA) {
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << diag().state;
        const size_t left = expected.size() - joined.size();
        // The first call has to report the full length, 752, although just 99 characters fit.
        if (pieces == 0) {
            EXPECT_EQ(ind, static_cast<SQLLEN>(expected.size()));
        }
        // 99 characters left still fit beside the terminator, so the value is cut from 100 on. A
        // cut piece warns with 01004; the last one succeeds and its indicator holds what was left.
        if (left >= sizeof piece) {
            EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
            EXPECT_EQ(diag().state, "01004");
            EXPECT_EQ(std::strlen(piece), sizeof piece - 1);
        } else {
            EXPECT_EQ(rc, SQL_SUCCESS);
            EXPECT_EQ(ind, static_cast<SQLLEN>(left));
        }
        joined += piece;
        // The cap ends the test if the driver keeps returning pieces without ever answering
        // SQL_NO_DATA.
        ASSERT_LT(++pieces, 20);
    }
    EXPECT_EQ(joined, expected);
    // Division rounded up: (752 + 98) / 99 is 8.
    EXPECT_EQ(pieces, static_cast<int>((expected.size() + 98) / 99));
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
}

TEST_F(Statement, QueriesWithoutRowsFromXero) {
    struct Case {
        const char* sql;
        const char* value;
    };
    // An aggregate without GROUP BY returns one row even when no row qualifies, so the impossible
    // condition gives 0 and not an empty result. The doubled quote stands for a single one inside
    // the literal.
    const Case cases[] = {
        {"SELECT COUNT(*) FROM Invoices WHERE 1 = 0", "0"},
        {"SELECT 1 + 1", "2"},
        {"SELECT 'O''Brien'", "O'Brien"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        ASSERT_EQ(SQLExecDirect(stmt, text_of(c.sql), SQL_NTS), SQL_SUCCESS) << diag().text;
        SQLSMALLINT columns = 0;
        EXPECT_EQ(SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
        EXPECT_EQ(columns, 1);
        EXPECT_EQ(fetch_column1(), std::vector<std::string>{c.value});
        // Reading to SQL_NO_DATA does not close the cursor; without this the next case's
        // SQLExecDirect would be refused with 24000.
        EXPECT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    }
}

TEST_F(Statement, OpenCursorAndColumnNumberChecks) {
    ASSERT_EQ(SQLExecDirect(stmt, text_of("SELECT Code, Name FROM Items WHERE Code = 'ITM-001'"),
                            SQL_NTS),
              SQL_SUCCESS)
        << diag().text;
    // A cursor is open: another execution is refused until it is closed.
    EXPECT_EQ(SQLExecDirect(stmt, text_of("SELECT 1"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(diag().state, "24000");
    // The refused execution must leave the open result as it was, so the first query's row can
    // still be fetched. The refused read of column 0 below must not disturb column 1 either.
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    // No bookmarks: column 0 is no column.
    char buf[64];
    SQLLEN ind = 0;
    EXPECT_EQ(SQLGetData(stmt, 0, SQL_C_CHAR, buf, sizeof buf, &ind), SQL_ERROR);
    EXPECT_EQ(diag().state, "07009");
    EXPECT_EQ(get_text(1), "ITM-001");
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(SQLExecDirect(stmt, text_of("SELECT 1"), SQL_NTS), SQL_SUCCESS) << diag().text;
}

// The result has two columns, so 3 is the first number past the end; the state is the same as for
// column 0 in the test above.
TEST_F(Statement, GetDataBeyondTheLastColumnIsAnInvalidDescriptorIndex) {
    ASSERT_EQ(SQLExecDirect(stmt, text_of("SELECT Code, Name FROM Items WHERE Code = 'ITM-001'"),
                            SQL_NTS),
              SQL_SUCCESS)
        << diag().text;
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    char buf[64];
    SQLLEN ind = 0;
    EXPECT_EQ(SQLGetData(stmt, 3, SQL_C_CHAR, buf, sizeof buf, &ind), SQL_ERROR);
    EXPECT_EQ(diag().state, "07009");
}

// UTF-8 text (characters of the basic plane) as UTF-16.
std::u16string utf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char16_t cp;
        // The lead byte gives the length: one byte below 0x80, two below 0xE0, otherwise three.
        // The input must be whole sequences of at most three bytes.
        if (c < 0x80) {
            cp = c;
            i += 1;
        } else if (c < 0xE0) {
            // Five bits of the lead byte and six of the next: C4 81 gives 4 << 6 | 1, which is
            // 0x101.
            cp = static_cast<char16_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
        } else {
            cp = static_cast<char16_t>(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) |
                                       (s[i + 2] & 0x3F));
            i += 3;
        }
        out += cp;
    }
    return out;
}

TEST_F(Statement, WideCallsCarryTextBeyondAscii) {
    // The two escapes are one character, U+0101, in UTF-8. A \x escape swallows the hex digits
    // that follow it, and the letter o is not one, so the second escape ends where it should.
    const std::string name = "M\xC4\x81ori Arts Collective";
    std::u16string sql = utf16("SELECT Name FROM Contacts WHERE Name = '" + name + "'");
    ASSERT_EQ(SQLPrepareW(stmt, reinterpret_cast<SQLWCHAR*>(sql.data()),
                          static_cast<SQLINTEGER>(sql.size())),
              SQL_SUCCESS)
        << diag().text;
    ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << diag().text;
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    char16_t buf[64] = {};
    SQLLEN ind = 0;
    ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_WCHAR, buf, sizeof buf, &ind), SQL_SUCCESS);
    const std::u16string want = utf16(name);
    // SQLGetData counts bytes without the terminator, while SQLPrepareW above takes its length in
    // UTF-16 units. The name has 21 units, so the indicator is 42.
    EXPECT_EQ(ind, static_cast<SQLLEN>(want.size() * sizeof(char16_t)));
    EXPECT_EQ(std::u16string(buf), want);
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
    const std::vector<std::string> calls = api_calls();
    ASSERT_EQ(calls.size(), 1u);
    // On its way to Xero the name goes back to UTF-8 and each byte outside ASCII is
    // percent-encoded.
    EXPECT_NE(calls[0].find("M%C4%81ori"), std::string::npos) << calls[0];
}

TEST_F(Statement, CursorNames) {
    SQLCHAR name[64] = {};
    SQLSMALLINT len = 0;
    ASSERT_EQ(SQLGetCursorName(stmt, name, sizeof name, &len), SQL_SUCCESS);
    const std::string generated = reinterpret_cast<char*>(name);
    EXPECT_FALSE(generated.empty());
    EXPECT_EQ(len, static_cast<SQLSMALLINT>(generated.size()));
    ASSERT_EQ(SQLGetCursorName(stmt, name, sizeof name, &len), SQL_SUCCESS);
    EXPECT_EQ(generated, reinterpret_cast<char*>(name));  // stable

    SQLHSTMT other = SQL_NULL_HSTMT;
    // Cursor names are unique within a connection, so the second statement has to be on the same
    // one for its name to clash.
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &other), SQL_SUCCESS);
    ASSERT_EQ(SQLGetCursorName(other, name, sizeof name, &len), SQL_SUCCESS);
    EXPECT_NE(generated, reinterpret_cast<char*>(name));  // each statement its own
    ASSERT_EQ(SQLSetCursorName(other, text_of("ledger_cursor"), SQL_NTS), SQL_SUCCESS);

    struct Case {
        const char* name;
        const char* state;  // "" = accepted
    };
    // The order matters, as each accepted name replaces the one before and a refused name changes
    // nothing. ODBC keeps the prefixes SQL_CUR and SQLCUR for generated names.
    const Case cases[] = {
        {"SQL_CUR1", "34000"},
        {"SQLCUR12", "34000"},
        {"abcdefghijklmnopqrs", "34000"},  // 19 characters
        {"abcdefghijklmnopqr", ""},        // 18 characters
        {"ledger_cursor", "3C000"},        // the other statement's name
        {"my_cursor", ""},
        {"my_cursor", ""},  // its own name again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SQLRETURN rc = SQLSetCursorName(stmt, text_of(c.name), SQL_NTS);
        if (*c.state) {
            EXPECT_EQ(rc, SQL_ERROR);
            EXPECT_EQ(diag().state, c.state);
        } else {
            EXPECT_EQ(rc, SQL_SUCCESS) << diag().state;
        }
    }
    ASSERT_EQ(SQLGetCursorName(stmt, name, sizeof name, &len), SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(name), "my_cursor");
    ASSERT_EQ(SQLGetCursorName(other, name, sizeof name, &len), SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(name), "ledger_cursor");
    // TearDown frees just stmt, so the test has to free this handle itself.
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, other), SQL_SUCCESS);
    // Freed with its statement: the name can be taken.
    EXPECT_EQ(SQLSetCursorName(stmt, text_of("ledger_cursor"), SQL_NTS), SQL_SUCCESS);
}

// Journals 501 to 525 (one batch read from offset 500, cut by the engine) in
// blocks of ten, column-wise; the integer column bound with the given
// buffer length, which a fixed-length C type ignores.
void Statement::fetch_journal_blocks(SQLLEN number_buffer_length) {
    constexpr SQLULEN kRows = 10;
    SQLINTEGER numbers[kRows];
    SQLLEN number_ind[kRows];
    char ids[kRows][40];
    SQLLEN id_ind[kRows];
    SQLUSMALLINT status[kRows];
    SQLULEN fetched = 0;
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, as_value(SQL_BIND_BY_COLUMN), 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, as_value(kRows), 0), SQL_SUCCESS);
    // The statement keeps the addresses of these local arrays after the function returns, so a
    // test must not fetch on stmt again after calling it.
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status, 0), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_SLONG, numbers, number_buffer_length, number_ind),
              SQL_SUCCESS);
    // 40 is both the room for a value, 36 characters and a terminator, and the step from one row's
    // buffer to the next.
    ASSERT_EQ(SQLBindCol(stmt, 2, SQL_C_CHAR, ids, sizeof ids[0], id_ind), SQL_SUCCESS);
    ASSERT_EQ(SQLExecDirect(stmt,
                            text_of("SELECT JournalNumber, JournalID FROM Journals "
                                    "WHERE Offset = 500 AND JournalNumber <= 525"),
                            SQL_NTS),
              SQL_SUCCESS)
        << diag().text;
    // 10 + 10 + 5 makes the 25 journals from 501 to 525, so the last block leaves five places
    // unused.
    const SQLULEN blocks[] = {10, 10, 5};
    SQLINTEGER next = 501;
    for (SQLULEN expected : blocks) {
        SCOPED_TRACE(next);
        // 0xFFFF is no row status, so an element the driver failed to write cannot pass the checks
        // below. SQL_ROW_SUCCESS is 0 and could match by chance.
        std::memset(status, 0xFF, sizeof status);
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << diag().state << " " << diag().text;
        EXPECT_EQ(fetched, expected);
        for (SQLULEN r = 0; r < kRows; ++r) {
            if (r < expected) {
                EXPECT_EQ(status[r], SQL_ROW_SUCCESS);
                // next runs on across the blocks: 501 to 510, 511 to 520, 521 to 525.
                EXPECT_EQ(numbers[r], next++);
                EXPECT_EQ(number_ind[r], static_cast<SQLLEN>(sizeof(SQLINTEGER)));
                EXPECT_EQ(id_ind[r], 36);
                EXPECT_EQ(std::strlen(ids[r]), 36u);
            } else {
                EXPECT_EQ(status[r], SQL_ROW_NOROW);
            }
        }
    }
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
    std::vector<std::string> calls = api_calls();
    // Offset became a request parameter while the upper limit is not sent. One call means that
    // reaching 525 did not set off another batch.
    EXPECT_EQ(calls, std::vector<std::string>{"/api.xro/2.0/Journals?offset=500"});
}

TEST_F(Statement, RowArraysWithColumnWiseBinding) {
    fetch_journal_blocks(sizeof(SQLINTEGER));
}

// Taking the 0 as the step between rows would put all ten numbers in the first element.
TEST_F(Statement, RowArraysOfAFixedLengthTypeBoundWithBufferLengthZero) {
    fetch_journal_blocks(0);
}

// A query timeout of one second against a reply that takes three: the
// deadline is checked at fetch. Returns the first diagnostic.
Diag Statement::time_out_a_slow_query() {
    EXPECT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, as_value(1), 0), SQL_SUCCESS);
    sandbox().fault("slow", 1, "\"seconds\": 3");
    SQLRETURN rc = SQLExecDirect(stmt, text_of("SELECT InvoiceID FROM Invoices"), SQL_NTS);
    // The timeout may show at execution or at the first fetch, and both are accepted. After a
    // failed execution no fetch is made, since it would replace the diagnostic that diag()
    // returns.
    if (SQL_SUCCEEDED(rc)) rc = SQLFetch(stmt);
    EXPECT_EQ(rc, SQL_ERROR);
    return diag();
}

TEST_F(Statement, QueryTimeoutEndsASlowQueryCleanly) {
    Diag d = time_out_a_slow_query();
    EXPECT_EQ(d.state, "HYT00") << d.text;
    // The statement is usable afterwards.
    SQLFreeStmt(stmt, SQL_CLOSE);
    // The one-second timeout is still set on the statement, so this also shows that the expired
    // deadline does not carry over to the next query.
    ASSERT_EQ(SQLExecDirect(stmt, text_of("SELECT 1"), SQL_NTS), SQL_SUCCESS) << diag().text;
    EXPECT_EQ(fetch_column1(), std::vector<std::string>{"1"});
}

TEST_F(Statement, QueryTimeoutMessageIsTheCataloguedText) {
    Diag d = time_out_a_slow_query();
    EXPECT_EQ(d.state, "HYT00");
    // ODBC messages begin with bracketed names of the components that raised them. Searching with
    // the closing bracket pins the text to the place right after them.
    EXPECT_NE(d.text.find("]Timeout Expired"), std::string::npos) << d.text;
}

}  // namespace
