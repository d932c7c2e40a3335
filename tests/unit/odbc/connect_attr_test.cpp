// Connection attributes and their ODBC 2 options on a connection that is not
// connected, the connection-level statement defaults, and the setup entry.
#include <gtest/gtest.h>
#include <odbcinstext.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "odbc/handles.h"
#include "support/trace.h"

namespace {

// Attributes are set and read here on a connection handle that never reaches a data source,
// through the ODBC 3, ODBC 2 and wide calls, and the record behind the handle is inspected to see
// what was stored. The fixture gives each test a fresh environment and connection, so no attribute
// carries over to the next one. Statement attributes set on the connection land in default_stmt.
// The setup entry test needs no handle, and the trace test lets two connects fail and then
// searches the log they left.
class ConnectAttr : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
        // The version has to be declared before a connection is allocated: ODBC refuses
        // SQL_HANDLE_DBC on an environment without one.
        ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
    }
    void TearDown() override {
        // The connection goes first, because an environment that still owns connections cannot be
        // freed.
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    std::string state() {
        // Five characters of SQLSTATE and the terminator. Call state() straight after the call
        // under test, since the next ODBC call on the handle replaces its diagnostics.
        SQLCHAR s[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        if (SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, s, &native, nullptr, 0, &len) == SQL_NO_DATA)
            return "none";
        return reinterpret_cast<char*>(s);
    }
    Handle_Dbc* d() { return as_dbc(dbc); }
    SQLHENV env = SQL_NULL_HANDLE;
    SQLHDBC dbc = SQL_NULL_HANDLE;
};

TEST_F(ConnectAttr, CursorTypeSetsTheStatementDefaultsItImplies) {
    struct Case {
        SQLULEN type;
        int concurrency, scrollable, sensitivity;
    } cases[] = {
        {SQL_CURSOR_FORWARD_ONLY, SQL_CONCUR_READ_ONLY, SQL_NONSCROLLABLE, SQL_INSENSITIVE},
        {SQL_CURSOR_STATIC, SQL_CONCUR_READ_ONLY, SQL_SCROLLABLE, SQL_INSENSITIVE},
        {SQL_CURSOR_DYNAMIC, SQL_CONCUR_READ_ONLY, SQL_NONSCROLLABLE, SQL_INSENSITIVE},
    };
    // The cases share one connection, so each must overwrite what the one before left: after the
    // static cursor, the dynamic one has to bring scrollable back to SQL_NONSCROLLABLE.
    for (const auto& c : cases) {
        ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(c.type), 0),
                  SQL_SUCCESS);
        const Handle_Stmt* def = d()->default_stmt;
        EXPECT_EQ(def->cursor_type, int(c.type));
        EXPECT_EQ(def->concurrency, c.concurrency) << c.type;
        EXPECT_EQ(def->scrollable, c.scrollable) << c.type;
        EXPECT_EQ(def->sensitivity, c.sensitivity) << c.type;
    }
    ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_CURSOR_TYPE,
                                reinterpret_cast<SQLPOINTER>(SQL_CURSOR_KEYSET_DRIVEN), 0),
              SQL_SUCCESS);
    EXPECT_EQ(d()->default_stmt->scrollable, SQL_SCROLLABLE);
    EXPECT_EQ(d()->default_stmt->sensitivity, SQL_SENSITIVE);
    // Statement attributes are kept as defaults for later statements.
    ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(30), 0),
              SQL_SUCCESS);
    EXPECT_EQ(d()->default_stmt->query_timeout, 30);
    EXPECT_EQ(SQLSetConnectAttr(dbc, 424242, nullptr, 0), SQL_ERROR);
    EXPECT_EQ(state(), "HY024");
}

TEST_F(ConnectAttr, TextAttributesAndOdbc2Options) {
    ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_ATTR_TRACEFILE, (SQLPOINTER) "/tmp/trace.log", SQL_NTS),
              SQL_SUCCESS);
    char buf[64] = {};
    SQLINTEGER len = 0;
    ASSERT_EQ(SQLGetConnectAttr(dbc, SQL_ATTR_TRACEFILE, buf, sizeof buf, &len), SQL_SUCCESS);
    EXPECT_STREQ(buf, "/tmp/trace.log");
    // The length counts characters without the terminator: 5 for "/tmp/" and 9 for "trace.log".
    EXPECT_EQ(len, 14);
    // The ODBC 2 form of the same option, read as a string of at most 256 bytes.
    char old[256] = {};
    ASSERT_EQ(SQLGetConnectOption(dbc, SQL_OPT_TRACEFILE, old), SQL_SUCCESS);
    EXPECT_STREQ(old, "/tmp/trace.log");
    // Set through the ODBC 2 call and read back through the ODBC 3 one; both names stand for the
    // same attribute number, so they must reach the same field.
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_ACCESS_MODE, SQL_MODE_READ_ONLY), SQL_SUCCESS);
    SQLUINTEGER mode = 0;
    ASSERT_EQ(SQLGetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, &mode, 0, &len), SQL_SUCCESS);
    EXPECT_EQ(mode, SQLUINTEGER(SQL_MODE_READ_ONLY));
    EXPECT_EQ(len, 4);
    // 1041 and 1042 are accepted and ignored.
    EXPECT_EQ(SQLSetConnectAttr(dbc, 1041, nullptr, 0), SQL_SUCCESS);
    EXPECT_EQ(SQLSetConnectAttr(dbc, SQL_ATTR_METADATA_ID, reinterpret_cast<SQLPOINTER>(1), 0),
              SQL_SUCCESS);
    EXPECT_EQ(d()->default_stmt->metadata_id, 1);
}

TEST_F(ConnectAttr, EndTranOnAConnectionThatIsNotConnected) {
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_ERROR);
    EXPECT_EQ(state(), "08003");
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, SQL_NULL_HDBC, SQL_COMMIT), SQL_ERROR);
    // An environment whose connections are not connected has nothing to commit, which counts as
    // success, while the null pair above gives the call nothing to work on.
    EXPECT_EQ(SQLTransact(env, SQL_NULL_HDBC, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_STMT, dbc, SQL_COMMIT), SQL_ERROR);
}

TEST(SetupEntry, AppendsTheUriProperty) {
    ODBCINSTPROPERTY head{};
    ASSERT_EQ(ODBCINSTGetProperties(&head), 1);
    HODBCINSTPROPERTY p = head.pNext;
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->szName, "URI");
    EXPECT_EQ(p->nPromptType, ODBCINST_PROMPTTYPE_TEXTEDIT);
    EXPECT_STREQ(p->szValue, "");
    ASSERT_NE(p->pszHelp, nullptr);
    EXPECT_STREQ(p->pszHelp, "URL of XERO .");
    EXPECT_EQ(p->pNext, nullptr);
    // The driver manager releases the property with free().
    free(p->pszHelp);
    // The help text goes before the property, because its pointer is read from the property
    // itself.
    free(p);
}

TEST_F(ConnectAttr, WideTextAttributes) {
    const SQLWCHAR path[] = {'/', 't', 'm', 'p', '/', 'w', 0};
    ASSERT_EQ(SQLSetConnectAttrW(dbc, SQL_ATTR_TRACEFILE, (SQLPOINTER)path, SQL_NTS), SQL_SUCCESS);
    // The record keeps the path as narrow text, so the wide call has to convert on the way in and
    // again on the way out.
    EXPECT_STREQ(d()->tracefile, "/tmp/w");
    SQLWCHAR buf[32] = {};
    SQLINTEGER len = 0;
    ASSERT_EQ(SQLGetConnectAttrW(dbc, SQL_ATTR_TRACEFILE, buf, sizeof buf, &len), SQL_SUCCESS);
    // Wide lengths are in bytes: 6 characters of 2 bytes make 12, terminator not counted.
    EXPECT_EQ(len, SQLINTEGER(6 * sizeof(SQLWCHAR)));
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buf)), u"/tmp/w");
    // Room for three characters and the terminator, so the six-character path is cut, reported as
    // 01004 and still terminated at small[3].
    SQLWCHAR small[4] = {};
    EXPECT_EQ(SQLGetConnectAttrW(dbc, SQL_ATTR_TRACEFILE, small, sizeof small, &len),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(state(), "01004");
    EXPECT_EQ(small[3], 0);
    SQLWCHAR old[128] = {};
    ASSERT_EQ(SQLGetConnectOptionW(dbc, SQL_OPT_TRACEFILE, old), SQL_SUCCESS);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(old)), u"/tmp/w");
}

TEST_F(ConnectAttr, ConnectTraceMasksSecrets) {
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the X
    // characters.
    char path[] = "/tmp/cv_trace_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(trace_open(path, LOG_LEVEL_ENTRY | LOG_LEVEL_ERROR), 0);
    const char* text = "DRIVER=x;uri=;PWD=hunter2;client_secret=sesame;refresh_token=opensesame";
    EXPECT_EQ(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)text, SQL_NTS, nullptr, 0, nullptr,
                               SQL_DRIVER_NOPROMPT),
              SQL_ERROR);
    EXPECT_EQ(SQLConnect(dbc, (SQLCHAR*)"NoSuch", SQL_NTS, (SQLCHAR*)"me", SQL_NTS,
                         (SQLCHAR*)"hunter2", SQL_NTS),
              SQL_ERROR);
    // Closing comes before reading, so that the log is complete in the file.
    trace_close();
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    unlink(path);
    const std::string log = content.str();
    EXPECT_NE(log.find("SQLDriverConnect( "), std::string::npos) << log;
    EXPECT_NE(log.find("SQLDriverConnect() returns SQL_ERROR"), std::string::npos) << log;
    EXPECT_NE(log.find("SQLConnect( "), std::string::npos) << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    // One search covers two secrets, since "sesame" is also the end of "opensesame"; likewise
    // "hunter2" above was passed both in the connection string and as an argument of SQLConnect.
    EXPECT_EQ(log.find("sesame"), std::string::npos) << log;
}

}  // namespace
