// The driver as applications see it: loaded by the unixODBC driver manager
// from a private odbcinst.ini, and the exact set of symbols it exports.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "../support/sandbox_fixture.h"

namespace {

// Tests look for this tag anywhere in a message instead of at its start, because the driver
// manager may put tags of its own in front of the driver's.
constexpr const char* DIAG_PREFIX = "[Corvane][Ledgerlink]";

// Path of the shared library under test. An unset CV_DRIVER becomes an empty string, since
// building a std::string from a null pointer is undefined; callers can then simply test empty().
std::string driver_path() {
    const char* p = std::getenv("CV_DRIVER");
    return p ? p : "";
}

// Registers the driver as "CV Test Driver" and a data source "cvtest" in a
// private configuration directory used by every test of this program.
class DriverManager : public ::testing::Test {
  protected:
    // Runs once, before the first test of the suite. The configuration must be in place before a
    // handle is allocated, so both files are written first and the environment is pointed at them
    // afterwards.
    static void SetUpTestSuite() {
        ASSERT_FALSE(driver_path().empty()) << "CV_DRIVER is not set";
        // mkdtemp replaces the six X's in place, so the template has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/cv_odbcini_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // Each stream is a temporary that is flushed and closed at the end of its statement, so
        // the driver manager finds complete files. The section name in brackets here is what the
        // Driver= line of odbc.ini and the DRIVER= keyword of a connection string refer to.
        std::ofstream(dir_ + "/odbcinst.ini")
            << "[CV Test Driver]\nDriver=" << driver_path() << "\n";
        std::ofstream(dir_ + "/odbc.ini") << "[cvtest]\nDriver=CV Test Driver\nDescription=test\n";
        // ODBCSYSINI names the directory holding odbcinst.ini, while ODBCINI names the data source
        // file itself. The last argument, 1, replaces values inherited from the shell, so drivers
        // and sources registered on the machine do not take the place of these.
        setenv("ODBCSYSINI", dir_.c_str(), 1);
        setenv("ODBCINI", (dir_ + "/odbc.ini").c_str(), 1);
    }
    // If setup stopped before dir_ was assigned, the path is empty, matches no file, and nothing
    // is removed.
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

    void SetUp() override {
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
        // The version must be declared before a connection handle can be allocated from this
        // environment. The attribute is an integer, so its value travels in the pointer argument
        // itself and is not an address.
        ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
    }
    // The connection goes before its environment, because an environment with live connections
    // cannot be freed. A connected handle cannot be freed either, so a test that connects has to
    // disconnect before it ends.
    void TearDown() override {
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }

    // Connects the fixture's own handle. SQL_DRIVER_NOPROMPT makes the call fail instead of
    // opening a dialog when the text is incomplete, which an unattended test needs. The const_cast
    // only satisfies the ODBC signature; the connection string is an input.
    SQLRETURN driver_connect(const std::string& text) {
        return SQLDriverConnect(dbc, nullptr,
                                reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                                SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    }

    // Returns the SQLSTATE of the first diagnostic record and puts its text in message. Call it
    // straight after the failing call, since the next ODBC call on the same handle discards the
    // records. With no record, or a text too long for the buffer, it returns "none" and leaves
    // message untouched.
    std::string diag(SQLSMALLINT type, SQLHANDLE h, std::string* message) {
        // Five characters of state and the terminating null.
        SQLCHAR state[6] = {0};
        SQLCHAR text[1024] = {0};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        if (SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len) != SQL_SUCCESS)
            return "none";
        *message = reinterpret_cast<char*>(text);
        return reinterpret_cast<char*>(state);
    }

    // Connects with CV_TEST_CONNECTION_STRING (a connection string for a
    // reachable data source, given by a harness that runs one), else to a
    // local sandbox started for this test.
    void connect_or_fail() {
        const char* given = std::getenv("CV_TEST_CONNECTION_STRING");
        // A variable that is set but empty counts as unset. Only the chosen branch is evaluated,
        // so no sandbox is started when a connection string was given.
        std::string text = given && *given ? given : sandbox_connection_string();
        // SQL_SUCCEEDED also accepts SQL_SUCCESS_WITH_INFO, so a connection that comes with a
        // warning is still a connection.
        if (SQL_SUCCEEDED(driver_connect(text))) return;
        std::string message;
        std::string state = diag(SQL_HANDLE_DBC, dbc, &message);
        // FAIL returns from this helper only, not from the test that called it. Callers must check
        // HasFatalFailure() before they use the connection.
        FAIL() << state << " " << message;
    }

    static std::string sandbox_connection_string() {
        // Started on the first call and kept until the program exits, so later calls reuse the
        // same process.
        static SandboxProcess sb;
        // Names the driver directly, so no data source entry is needed. The braces keep the name
        // with its spaces together as one value.
        return "DRIVER={CV Test Driver};" + sb.connection_text("", ";", {"login_uri"});
    }

    // Static because SetUpTestSuite and TearDownTestSuite run without a fixture object.
    static std::string dir_;
    SQLHENV env = SQL_NULL_HANDLE;
    SQLHDBC dbc = SQL_NULL_HANDLE;
};

std::string DriverManager::dir_;

// Without a refresh token or OAuth client the backend refuses before any
// network traffic, whichever entry point connects; the driver's own state
// and text come back through the driver manager.
TEST_F(DriverManager, ConnectingWithoutATokenFailsAtEveryEntryPoint) {
    auto text = [](const char* s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s)); };
    // Widens byte by byte, which is right for ASCII text only. An L"" literal would not do, as
    // wchar_t is 32 bits on Linux while unixODBC's SQLWCHAR is normally 16.
    auto wide = [](const char* s) {
        std::basic_string<SQLWCHAR> w;
        for (const char* p = s; *p; ++p) w += static_cast<SQLWCHAR>(*p);
        return w;
    };
    // One way of connecting: the name shown in failure traces, the call to make on a fresh handle,
    // and the SQLSTATE it must leave there.
    struct Case {
        const char* entry_point;
        std::function<SQLRETURN(SQLHDBC)> call;
        const char* state;
    };
    const Case cases[] = {
        {"SQLDriverConnect",
         [&](SQLHDBC h) {
             return SQLDriverConnect(h, nullptr,
                                     text("DRIVER={CV Test Driver};UID=someone;PWD=secret"),
                                     SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
         },
         "HY000"},
        {"SQLDriverConnectW",
         [&](SQLHDBC h) {
             // The string needs a name so that its buffer lives through the call. basic_string
             // keeps a terminating null after its data, which SQL_NTS relies on.
             auto w = wide("DSN=cvtest;UID=someone");
             return SQLDriverConnectW(h, nullptr, w.data(), SQL_NTS, nullptr, 0, nullptr,
                                      SQL_DRIVER_NOPROMPT);
         },
         "HY000"},
        {"SQLConnect",
         [&](SQLHDBC h) { return SQLConnect(h, text("cvtest"), SQL_NTS, nullptr, 0, nullptr, 0); },
         "HY000"},
        {"SQLConnectW",
         [&](SQLHDBC h) {
             auto w = wide("cvtest");
             return SQLConnectW(h, w.data(), SQL_NTS, nullptr, 0, nullptr, 0);
         },
         "HY000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry_point);
        // A new handle for each case keeps the diagnostics of one entry point from being mistaken
        // for those of the next.
        SQLHDBC h = SQL_NULL_HDBC;
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &h), SQL_SUCCESS);
        EXPECT_EQ(c.call(h), SQL_ERROR);
        std::string message;
        // The diagnostic is read before SQLDisconnect below, because that call fails too and would
        // replace the record with its own.
        EXPECT_EQ(diag(SQL_HANDLE_DBC, h, &message), c.state);
        EXPECT_NE(message.find(DIAG_PREFIX), std::string::npos) << message;
        EXPECT_NE(message.find("Refresh Key Required"), std::string::npos) << message;
        // Not connected: a disconnect is refused.
        EXPECT_EQ(SQLDisconnect(h), SQL_ERROR);
        SQLFreeHandle(SQL_HANDLE_DBC, h);
    }
}

// Uses its own handles instead of the fixture's, which are declared as ODBC 3. An environment from
// SQLAllocEnv with no version set belongs to an ODBC 2 application, and the driver manager
// translates states for it.
TEST_F(DriverManager, Odbc2ApplicationReadsTheDiagnosticWithSQLError) {
    SQLHENV env2;
    SQLHDBC dbc2;
    ASSERT_EQ(SQLAllocEnv(&env2), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(env2, &dbc2), SQL_SUCCESS);
    EXPECT_EQ(SQLConnect(dbc2, reinterpret_cast<SQLCHAR*>(const_cast<char*>("cvtest")), SQL_NTS,
                         nullptr, 0, nullptr, 0),
              SQL_ERROR);
    SQLCHAR state[6];
    SQLCHAR text[512];
    SQLINTEGER native;
    SQLSMALLINT len;
    // SQLError reports on the most specific handle that is not null; with a null statement that is
    // the connection.
    ASSERT_EQ(SQLError(env2, dbc2, SQL_NULL_HSTMT, state, &native, text, sizeof text, &len),
              SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(state), "S1000");  // HY000 for an ODBC 2 application
    EXPECT_NE(std::string(reinterpret_cast<char*>(text)).find(DIAG_PREFIX), std::string::npos);
    SQLFreeConnect(dbc2);
    SQLFreeEnv(env2);
}

TEST_F(DriverManager, InformationAnswersThroughTheDriverManager) {
    connect_or_fail();
    // Without this the calls below would run on an unconnected handle and bury the real cause
    // under further failures.
    if (HasFatalFailure()) return;
    char text[64];
    SQLSMALLINT len = 0;
    ASSERT_EQ(SQLGetInfo(dbc, SQL_DBMS_NAME, text, sizeof text, &len), SQL_SUCCESS);
    EXPECT_STREQ(text, "Corvane Ledgerlink Driver");
    // Ten bytes hold nine characters and the null, so the 25-character name is cut after its
    // ninth. The call still succeeds, with SQL_SUCCESS_WITH_INFO, and len reports the full 25,
    // from which an application can size a second attempt.
    char small[10];
    EXPECT_EQ(SQLGetInfo(dbc, SQL_DBMS_NAME, small, sizeof small, &len), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(small, "Corvane L");
    EXPECT_EQ(len, 25);
    std::string message;
    // State 01004 means truncated string data. It has to be read before the next SQLGetInfo clears
    // it.
    EXPECT_EQ(diag(SQL_HANDLE_DBC, dbc, &message), "01004");
    // The variable's width must match the information type: this limit is a 16-bit value, the
    // conversion mask below a 32-bit one.
    SQLUSMALLINT n16 = 0;
    ASSERT_EQ(SQLGetInfo(dbc, SQL_MAX_IDENTIFIER_LEN, &n16, sizeof n16, &len), SQL_SUCCESS);
    EXPECT_EQ(n16, 64);
    SQLUINTEGER n32 = 0;
    ASSERT_EQ(SQLGetInfo(dbc, SQL_CONVERT_DATE, &n32, sizeof n32, &len), SQL_SUCCESS);
    // The answer is a bit mask of the types a date converts to. Comparing the whole mask makes the
    // test fail when a conversion is added as well as when one is lost.
    EXPECT_EQ(n32, 0xE68F01u);
    SQLUSMALLINT supported = 0;
    // Asked about a single function, SQLGetFunctions writes one value; the all-functions codes
    // would write an array and overrun this variable.
    ASSERT_EQ(SQLGetFunctions(dbc, SQL_API_SQLFETCHSCROLL, &supported), SQL_SUCCESS);
    EXPECT_EQ(supported, SQL_TRUE);
    SQLDisconnect(dbc);
}

// The shared library itself, without a driver manager: the entry points a
// driver manager resolves, and what an unconnected connection answers.
TEST(DriverLibrary, AnswersThroughItsExportedSymbols) {
    // RTLD_NOW resolves every function reference at load time, so an unresolved one fails here and
    // not in a later call. RTLD_LOCAL keeps the driver's SQL names out of the global scope, where
    // the driver manager's functions have the same names.
    void* lib = dlopen(driver_path().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using AllocHandle = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*);
    using FreeHandle = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE);
    using SetEnvAttr = SQLRETURN (*)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
    using GetInfo = SQLRETURN (*)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*);
    using GetDiagRec = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*,
                                     SQLCHAR*, SQLSMALLINT, SQLSMALLINT*);
    // A plain call to SQLAllocHandle would reach the driver manager. Looking the functions up in
    // this library's handle is what makes the test talk to the driver alone.
    auto alloc = reinterpret_cast<AllocHandle>(dlsym(lib, "SQLAllocHandle"));
    auto free_handle = reinterpret_cast<FreeHandle>(dlsym(lib, "SQLFreeHandle"));
    auto set_env = reinterpret_cast<SetEnvAttr>(dlsym(lib, "SQLSetEnvAttr"));
    auto get_info = reinterpret_cast<GetInfo>(dlsym(lib, "SQLGetInfo"));
    auto diag_rec = reinterpret_cast<GetDiagRec>(dlsym(lib, "SQLGetDiagRec"));
    ASSERT_TRUE(alloc && free_handle && set_env && get_info && diag_rec);
    SQLHANDLE env, dbc;
    ASSERT_EQ(alloc(SQL_HANDLE_ENV, nullptr, &env), SQL_SUCCESS);
    ASSERT_EQ(set_env(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
              SQL_SUCCESS);
    ASSERT_EQ(alloc(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
    char text[16];
    SQLSMALLINT len = 0;
    // The supported ODBC version is answered without a connection, while the DBMS name asked for
    // next is refused until there is one.
    EXPECT_EQ(get_info(dbc, SQL_DRIVER_ODBC_VER, text, sizeof text, &len), SQL_SUCCESS);
    EXPECT_STREQ(text, "03.51");
    EXPECT_EQ(get_info(dbc, SQL_DBMS_NAME, text, sizeof text, &len), SQL_ERROR);
    SQLCHAR state[6];
    SQLINTEGER native;
    // With a null text buffer only the state and native code come back, which is enough to tell
    // 08003, connection not open, from other errors.
    EXPECT_EQ(diag_rec(SQL_HANDLE_DBC, dbc, 1, state, &native, nullptr, 0, &len), SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(state), "08003");
    // Handles are released child first, and before dlclose, after which these function pointers
    // may no longer be called.
    EXPECT_EQ(free_handle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
    EXPECT_EQ(free_handle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
    dlclose(lib);
}

// Exactly the ODBC API and the setup entry leave the library.
TEST(DriverLibrary, ExportsExactlyTheOdbcApi) {
    // An entry point added to or removed from the driver must be added or removed here too, as the
    // comparison below runs in both directions.
    const std::set<std::string> expected = {"SQLAllocConnect",
                                            "SQLAllocEnv",
                                            "SQLAllocHandle",
                                            "SQLAllocHandleStd",
                                            "SQLAllocStmt",
                                            "SQLBindCol",
                                            "SQLBindParam",
                                            "SQLBindParameter",
                                            "SQLBrowseConnect",
                                            "SQLBulkOperations",
                                            "SQLCancel",
                                            "SQLCloseCursor",
                                            "SQLColAttribute",
                                            "SQLColAttributeW",
                                            "SQLColAttributes",
                                            "SQLColAttributesW",
                                            "SQLColumnPrivileges",
                                            "SQLColumnPrivilegesW",
                                            "SQLColumns",
                                            "SQLColumnsW",
                                            "SQLConnect",
                                            "SQLConnectW",
                                            "SQLCopyDesc",
                                            "SQLDescribeCol",
                                            "SQLDescribeColW",
                                            "SQLDescribeParam",
                                            "SQLDisconnect",
                                            "SQLDriverConnect",
                                            "SQLDriverConnectW",
                                            "SQLEndTran",
                                            "SQLError",
                                            "SQLExecDirect",
                                            "SQLExecDirectW",
                                            "SQLExecute",
                                            "SQLExtendedFetch",
                                            "SQLFetch",
                                            "SQLFetchScroll",
                                            "SQLForeignKeys",
                                            "SQLForeignKeysW",
                                            "SQLFreeConnect",
                                            "SQLFreeEnv",
                                            "SQLFreeHandle",
                                            "SQLFreeStmt",
                                            "SQLGetConnectAttr",
                                            "SQLGetConnectAttrW",
                                            "SQLGetConnectOption",
                                            "SQLGetConnectOptionW",
                                            "SQLGetCursorName",
                                            "SQLGetCursorNameW",
                                            "SQLGetData",
                                            "SQLGetDescField",
                                            "SQLGetDescFieldW",
                                            "SQLGetDescRec",
                                            "SQLGetDescRecW",
                                            "SQLGetDiagField",
                                            "SQLGetDiagFieldW",
                                            "SQLGetDiagRec",
                                            "SQLGetDiagRecW",
                                            "SQLGetEnvAttr",
                                            "SQLGetFunctions",
                                            "SQLGetInfo",
                                            "SQLGetInfoW",
                                            "SQLGetStmtAttr",
                                            "SQLGetStmtAttrW",
                                            "SQLGetStmtOption",
                                            "SQLGetTypeInfo",
                                            "SQLGetTypeInfoW",
                                            "SQLMoreResults",
                                            "SQLNativeSql",
                                            "SQLNativeSqlW",
                                            "SQLNumParams",
                                            "SQLNumResultCols",
                                            "SQLParamData",
                                            "SQLParamOptions",
                                            "SQLPrepare",
                                            "SQLPrepareW",
                                            "SQLPrimaryKeys",
                                            "SQLPrimaryKeysW",
                                            "SQLProcedureColumns",
                                            "SQLProcedureColumnsW",
                                            "SQLProcedures",
                                            "SQLProceduresW",
                                            "SQLPutData",
                                            "SQLRowCount",
                                            "SQLSetConnectAttr",
                                            "SQLSetConnectAttrW",
                                            "SQLSetConnectOption",
                                            "SQLSetConnectOptionW",
                                            "SQLSetCursorName",
                                            "SQLSetCursorNameW",
                                            "SQLSetDescField",
                                            "SQLSetDescFieldW",
                                            "SQLSetDescRec",
                                            "SQLSetEnvAttr",
                                            "SQLSetParam",
                                            "SQLSetPos",
                                            "SQLSetScrollOptions",
                                            "SQLSetStmtAttr",
                                            "SQLSetStmtAttrW",
                                            "SQLSetStmtOption",
                                            "SQLSpecialColumns",
                                            "SQLSpecialColumnsW",
                                            "SQLStatistics",
                                            "SQLStatisticsW",
                                            "SQLTablePrivileges",
                                            "SQLTablePrivilegesW",
                                            "SQLTables",
                                            "SQLTablesW",
                                            "SQLTransact",
                                            "ODBCINSTGetProperties"};
    // A set drops a repeated name silently, so the count catches a duplicate or a lost line in the
    // list above.
    ASSERT_EQ(expected.size(), 110u);
    // Lists the dynamic symbols that the library defines, leaving out those it imports. The quotes
    // keep a path with spaces together as one shell argument.
    std::string command = "nm -D --defined-only '" + driver_path() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        // A line such as "0000000000012340 T SQLFetch" yields address, kind and name. Lines with
        // fewer than three fields are skipped.
        if (!(fields >> address >> kind >> name)) continue;
        // Upper-case letters mark global symbols: code, weak, initialised data, zeroed data and
        // read-only data. The lower-case i is an indirect function, which is exported as well.
        if (kind == "T" || kind == "W" || kind == "D" || kind == "B" || kind == "R" || kind == "i")
            exported.insert(name);
    }
    // A missing or failing nm gives a non-zero status and is reported as such, not as a long list
    // of missing names.
    ASSERT_EQ(pclose(pipe), 0);
    // Two loops instead of one comparison of the sets, so that each missing or unexpected name is
    // reported by itself.
    for (const std::string& name : expected)
        EXPECT_TRUE(exported.count(name)) << "missing " << name;
    for (const std::string& name : exported)
        EXPECT_TRUE(expected.count(name)) << "unexpected export " << name;

    // No dynamic relocation may refer to one of these names: a call from
    // inside the driver to its own exported function would be bound to the
    // driver manager's function of the same name.
    command = "readelf -rW '" + driver_path() + "'";
    pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    while (fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string offset, info, type, value, name;
        // A relocation against a symbol has at least five fields, the fifth being the name.
        // Relative relocations carry no symbol and have only four, so they are skipped; heading
        // lines that get through do not match an expected name.
        if (!(fields >> offset >> info >> type >> value >> name)) continue;
        EXPECT_FALSE(expected.count(name))
            << "the driver calls its exported " << name << " through the dynamic linker";
    }
    // The loop above passes when it reads nothing, so without this check a missing or failing
    // readelf would look like a success.
    ASSERT_EQ(pclose(pipe), 0);
}

}  // namespace
