// SQLNativeSql and SQLNativeSqlW through the unixODBC driver manager on a
// connection to the sandbox, and SQLNumParams / SQLDescribeParam of a
// prepared statement: the printed form of a statement (escapes in the
// printer's syntax), truncation, wide text beyond the Basic Multilingual
// Plane, and the description of parameter markers from the columns they
// meet.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sandbox_fixture.h"

namespace {

SandboxProcess& sandbox() {
    static SandboxProcess sb;
    return sb;
}

std::string state_of(SQLSMALLINT type, SQLHANDLE h) {
    SQLCHAR state[6] = {};
    SQLCHAR text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len)))
        return "none";
    return reinterpret_cast<char*>(state);
}

SQLCHAR* text_of(const std::string& s) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

class NativeSql : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
        ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
        const std::string text =
            std::string("DRIVER={") + std::getenv("CV_DRIVER") + "};" + sandbox().connection_text();
        SQLRETURN rc = SQLDriverConnect(dbc, nullptr, text_of(text), SQL_NTS, nullptr, 0, nullptr,
                                        SQL_DRIVER_NOPROMPT);
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << state_of(SQL_HANDLE_DBC, dbc);
    }
    void TearDown() override {
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    SQLHENV env = SQL_NULL_HANDLE;
    SQLHDBC dbc = SQL_NULL_HANDLE;
};

TEST_F(NativeSql, PrintsTheStatementBack) {
    // (statement, printed form worked out from the printer's rules: every
    // comparison in "( " and " )", literals followed by a blank, escapes in
    // the printer's own syntax, unquoted names folded to upper case, quoted
    // names kept in their quotes)
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"SELECT a, b FROM t WHERE a = 1", " SELECT A, B FROM T WHERE ( A = 1  )"},
        {"SELECT a FROM t WHERE d = {d '2024-02-29'}",
         " SELECT A FROM T WHERE ( D = {d'2024-02-29'} )"},
        {"SELECT \"a\" FROM t WHERE x = 'it''s'", " SELECT \"a\" FROM T WHERE ( X = 'it''s'  )"},
    };
    for (const Case& c : cases) {
        SQLCHAR out[512] = {};
        SQLINTEGER len = -1;
        ASSERT_EQ(SQLNativeSql(dbc, text_of(c.in), SQL_NTS, out, sizeof out, &len), SQL_SUCCESS)
            << state_of(SQL_HANDLE_DBC, dbc);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), c.out) << c.in;
        EXPECT_EQ(len, static_cast<SQLINTEGER>(std::string(c.out).size()));
    }
}

TEST_F(NativeSql, TruncatesAndRefuses) {
    const std::string in = "SELECT a, b FROM t WHERE a = 1";
    const std::string full = " SELECT A, B FROM T WHERE ( A = 1  )";
    SQLCHAR out[10];
    SQLINTEGER len = 0;
    EXPECT_EQ(SQLNativeSql(dbc, text_of(in), SQL_NTS, out, sizeof out, &len),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(state_of(SQL_HANDLE_DBC, dbc), "01004");
    EXPECT_EQ(len, static_cast<SQLINTEGER>(full.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), full.substr(0, 9));
    // No buffer: the length alone.
    len = 0;
    EXPECT_EQ(SQLNativeSql(dbc, text_of(in), SQL_NTS, nullptr, 0, &len), SQL_SUCCESS);
    EXPECT_EQ(len, static_cast<SQLINTEGER>(full.size()));
    EXPECT_EQ(SQLNativeSql(dbc, text_of("SELECT FROM WHERE"), SQL_NTS, out, sizeof out, &len),
              SQL_ERROR);
    EXPECT_EQ(state_of(SQL_HANDLE_DBC, dbc), "42000");
    EXPECT_EQ(SQLNativeSql(dbc, text_of(in), -7, out, sizeof out, &len), SQL_ERROR);
    EXPECT_EQ(state_of(SQL_HANDLE_DBC, dbc), "HY090");
}

TEST_F(NativeSql, WideTextKeepsEveryCharacter) {
    // SELECT 'Mā😀' with the emoji as a surrogate pair.
    const std::u16string in = u"SELECT 'M\u0101\U0001F600' FROM t";
    const std::u16string full = u" SELECT 'M\u0101\U0001F600'  FROM T";
    std::vector<SQLWCHAR> wide(in.begin(), in.end());
    wide.push_back(0);
    SQLWCHAR out[64] = {};
    SQLINTEGER len = 0;
    ASSERT_EQ(SQLNativeSqlW(dbc, wide.data(), SQL_NTS, out, 64, &len), SQL_SUCCESS)
        << state_of(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(out)), full);
    EXPECT_EQ(len, static_cast<SQLINTEGER>(full.size()));
}

TEST_F(NativeSql, MarkersAreDescribedFromTheirColumns) {
    SQLHSTMT stmt;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    ASSERT_EQ(SQLPrepare(stmt,
                         text_of("SELECT InvoiceID FROM Invoices WHERE Total > ? AND \"Date\" = ? "
                                 "AND Reference = ?"),
                         SQL_NTS),
              SQL_SUCCESS)
        << state_of(SQL_HANDLE_STMT, stmt);
    SQLSMALLINT count = 0;
    ASSERT_EQ(SQLNumParams(stmt, &count), SQL_SUCCESS);
    EXPECT_EQ(count, 3);
    SQLSMALLINT type = 0, digits = -1, nullable = -1;
    SQLULEN size = 0;
    ASSERT_EQ(SQLDescribeParam(stmt, 1, &type, &size, &digits, &nullable), SQL_SUCCESS);
    EXPECT_TRUE(type == SQL_DECIMAL || type == SQL_NUMERIC) << type;
    ASSERT_EQ(SQLDescribeParam(stmt, 2, &type, &size, &digits, &nullable), SQL_SUCCESS);
    EXPECT_EQ(type, SQL_TYPE_DATE);
    ASSERT_EQ(SQLDescribeParam(stmt, 3, &type, &size, &digits, &nullable), SQL_SUCCESS);
    // Character markers are described as their wide forms.
    EXPECT_EQ(type, SQL_WVARCHAR);
    EXPECT_EQ(SQLDescribeParam(stmt, 4, &type, &size, &digits, &nullable), SQL_ERROR);
    EXPECT_EQ(state_of(SQL_HANDLE_STMT, stmt), "07009");
    // A statement with a marker but nothing bound.
    EXPECT_EQ(SQLExecute(stmt), SQL_ERROR);
    EXPECT_EQ(state_of(SQL_HANDLE_STMT, stmt), "HY000");
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

}  // namespace
