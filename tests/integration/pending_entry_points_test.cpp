// Every entry point that is not finished yet fails cleanly and never reports
// success: each exported name on a PENDING_STMT or PENDING_DBC line of
// src/odbc/pending.cpp, read at test time (so a line removed when its
// function is done drops out here too), is looked up with dlsym in the built
// libcv0.so and called on a connected connection or a fresh statement of the
// driver itself, with empty arguments. A pending function answers SQL_ERROR
// with HYC00, or with the refusal the state machine gives a statement in its
// state before any work is done; on a null handle SQL_INVALID_HANDLE.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlext.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "sandbox_fixture.h"

namespace {

using Caller = SQLRETURN (*)(void* function, SQLHANDLE handle);

// Calls function(handle, A{}...): each argument null or zero.
template <class... A>
SQLRETURN call_with_empty_arguments(void* function, SQLHANDLE handle) {
    using Function = SQLRETURN(SQL_API*)(SQLHANDLE, A...);
    // The cast has to name the exported function's exact signature, because calling through a
    // mismatched pointer type is undefined behaviour. The pack expands to one value-initialized
    // argument per type: for <C, SQLINTEGER> the call is function(handle, nullptr, 0).
    return reinterpret_cast<Function>(function)(handle, A{}...);
}

// Turns a list of argument types into a Caller, so functions with different signatures can sit in
// one table behind one pointer type. with<> is for a function that takes nothing but the handle.
template <class... A>
constexpr Caller with = &call_with_empty_arguments<A...>;

using C = SQLCHAR*;
using W = SQLWCHAR*;
using S = SQLSMALLINT;
using US = SQLUSMALLINT;

// The ODBC signature of every function that may be pending (the handle
// first, then the rest), and the state a fresh statement answers when the
// state machine refuses the call before the work (HY010: no cursor or
// statement yet), else HYC00.
struct Entry {
    // Must be instantiated with the argument types of the function it is later given; neither the
    // compiler nor dlsym can check that the two agree.
    Caller call;
    // Compared with the first diagnostic record after a call on a real handle. Null-handle calls
    // do not use it, as there is no handle to read a record from.
    const char* state;
};
const std::map<std::string, Entry>& signatures() {
    // Built on the first call and shared by both tests. A name that pending.cpp lists but this
    // table lacks fails the second test, while a finished function may stay here, since the first
    // test still checks its export and its null-handle answer. SQLCloseCursor expects 24000,
    // invalid cursor state, because a fresh statement has no open cursor.
    static const std::map<std::string, Entry> table = {
        {"SQLPrepare", {with<C, SQLINTEGER>, "HYC00"}},
        {"SQLPrepareW", {with<W, SQLINTEGER>, "HYC00"}},
        {"SQLExecDirect", {with<C, SQLINTEGER>, "HYC00"}},
        {"SQLExecDirectW", {with<W, SQLINTEGER>, "HYC00"}},
        {"SQLExecute", {with<>, "HY010"}},
        {"SQLNumResultCols", {with<S*>, "HY010"}},
        {"SQLRowCount", {with<SQLLEN*>, "HY010"}},
        {"SQLMoreResults", {with<>, "HYC00"}},
        {"SQLCloseCursor", {with<>, "24000"}},
        {"SQLGetCursorName", {with<C, S, S*>, "HYC00"}},
        {"SQLGetCursorNameW", {with<W, S, S*>, "HYC00"}},
        {"SQLSetCursorName", {with<C, S>, "HYC00"}},
        {"SQLSetCursorNameW", {with<W, S>, "HYC00"}},
        {"SQLBindParameter", {with<US, S, S, S, SQLULEN, S, SQLPOINTER, SQLLEN, SQLLEN*>, "HYC00"}},
        {"SQLBindParam", {with<US, S, S, SQLULEN, S, SQLPOINTER, SQLLEN*>, "HYC00"}},
        {"SQLSetParam", {with<US, S, S, SQLULEN, S, SQLPOINTER, SQLLEN*>, "HYC00"}},
        {"SQLDescribeParam", {with<US, S*, SQLULEN*, S*, S*>, "HY010"}},
        {"SQLNumParams", {with<S*>, "HY010"}},
        {"SQLParamData", {with<SQLPOINTER*>, "HY010"}},
        {"SQLPutData", {with<SQLPOINTER, SQLLEN>, "HY010"}},
        {"SQLParamOptions", {with<SQLULEN, SQLULEN*>, "HYC00"}},
        {"SQLFetch", {with<>, "HY010"}},
        {"SQLFetchScroll", {with<S, SQLLEN>, "HY010"}},
        {"SQLExtendedFetch", {with<US, SQLLEN, SQLULEN*, US*>, "HY010"}},
        {"SQLGetData", {with<US, S, SQLPOINTER, SQLLEN, SQLLEN*>, "HY010"}},
        {"SQLSetPos", {with<SQLSETPOSIROW, US, US>, "HY010"}},
        {"SQLBulkOperations", {with<S>, "HYC00"}},  // not subject to the statement's state
        {"SQLTables", {with<C, S, C, S, C, S, C, S>, "HYC00"}},
        {"SQLTablesW", {with<W, S, W, S, W, S, W, S>, "HYC00"}},
        {"SQLColumns", {with<C, S, C, S, C, S, C, S>, "HYC00"}},
        {"SQLColumnsW", {with<W, S, W, S, W, S, W, S>, "HYC00"}},
        {"SQLColumnPrivileges", {with<C, S, C, S, C, S, C, S>, "HYC00"}},
        {"SQLColumnPrivilegesW", {with<W, S, W, S, W, S, W, S>, "HYC00"}},
        {"SQLTablePrivileges", {with<C, S, C, S, C, S>, "HYC00"}},
        {"SQLTablePrivilegesW", {with<W, S, W, S, W, S>, "HYC00"}},
        {"SQLPrimaryKeys", {with<C, S, C, S, C, S>, "HYC00"}},
        {"SQLPrimaryKeysW", {with<W, S, W, S, W, S>, "HYC00"}},
        {"SQLForeignKeys", {with<C, S, C, S, C, S, C, S, C, S, C, S>, "HYC00"}},
        {"SQLForeignKeysW", {with<W, S, W, S, W, S, W, S, W, S, W, S>, "HYC00"}},
        {"SQLSpecialColumns", {with<US, C, S, C, S, C, S, US, US>, "HYC00"}},
        {"SQLSpecialColumnsW", {with<US, W, S, W, S, W, S, US, US>, "HYC00"}},
        {"SQLStatistics", {with<C, S, C, S, C, S, US, US>, "HYC00"}},
        {"SQLStatisticsW", {with<W, S, W, S, W, S, US, US>, "HYC00"}},
        {"SQLProcedures", {with<C, S, C, S, C, S>, "HYC00"}},
        {"SQLProceduresW", {with<W, S, W, S, W, S>, "HYC00"}},
        {"SQLProcedureColumns", {with<C, S, C, S, C, S, C, S>, "HYC00"}},
        {"SQLProcedureColumnsW", {with<W, S, W, S, W, S, W, S>, "HYC00"}},
        {"SQLGetTypeInfo", {with<S>, "HYC00"}},
        {"SQLGetTypeInfoW", {with<S>, "HYC00"}},
        {"SQLNativeSql", {with<C, SQLINTEGER, C, SQLINTEGER, SQLINTEGER*>, "HYC00"}},
        {"SQLNativeSqlW", {with<W, SQLINTEGER, W, SQLINTEGER, SQLINTEGER*>, "HYC00"}},
    };
    return table;
}

struct Pending {
    std::string name;
    // Decides which handle the test passes: a newly allocated statement, or the shared connection.
    bool on_statement;  // PENDING_STMT, else PENDING_DBC
};

// The pending entry points, as pending.cpp lists them now.
std::vector<Pending> pending_functions() {
    // An unset variable gives an empty list, just as a list with nothing pending does, so the
    // caller checks the variable itself to tell the two apart.
    const char* src = std::getenv("CV_SOURCE_DIR");
    std::vector<Pending> out;
    if (!src) return out;
    std::ifstream in(std::string(src) + "/src/odbc/pending.cpp");
    // A line starting PENDING_STMT(SQLFetch, gives m[1] = "STMT" and m[2] = "SQLFetch". The anchor
    // leaves out indented lines, commented lines and the macros' own #define lines; the comma must
    // follow the name directly.
    static const std::regex line(R"(^PENDING_(STMT|DBC)\((\w+),)");
    std::string text;
    // The matches point into text, so the names are copied out with str() before the next getline
    // overwrites it.
    std::smatch m;
    while (std::getline(in, text))
        if (std::regex_search(text, m, line)) out.push_back({m[2].str(), m[1].str() == "STMT"});
    return out;
}

// The driver loaded by itself (no driver manager between).
class Driver {
  public:
    Driver() {
        const char* path = std::getenv("CV_DRIVER");
        // RTLD_NOW resolves the library's function references at load time, so a missing one fails
        // here and not in the middle of a test. RTLD_LOCAL keeps its exported ODBC names from
        // satisfying references in libraries loaded later.
        if (path) lib_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    }
    ~Driver() {
        // Function pointers taken from this object are valid only until here, so the Driver has to
        // outlive every call made through them.
        if (lib_) dlclose(lib_);
    }
    // A copy would hold the same library handle and close it a second time.
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    bool loaded() const { return lib_ != nullptr; }
    // Null both when the library did not load and when it does not export the name, so callers
    // test the result before calling it.
    void* symbol(const std::string& name) const {
        return lib_ ? dlsym(lib_, name.c_str()) : nullptr;
    }
    template <class F>
    F function(const char* name) const {
        // F is taken on trust: it must be a pointer type that matches the exported function.
        return reinterpret_cast<F>(symbol(name));
    }

  private:
    void* lib_ = nullptr;
};

// Reads record 1 of the handle's diagnostics. Call it straight after the function under test,
// because the next ordinary ODBC call on the same handle clears them. *text is set only when a
// record was read.
std::string first_state(const Driver& d, SQLSMALLINT type, SQLHANDLE handle, std::string* text) {
    auto get_diag =
        d.function<SQLRETURN(SQL_API*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*,
                                       SQLCHAR*, SQLSMALLINT, SQLSMALLINT*)>("SQLGetDiagRec");
    // Five characters of SQLSTATE and the terminating null.
    SQLCHAR state[6] = {};
    SQLCHAR message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Anything but SQL_SUCCESS counts as no record, which includes SQL_NO_DATA and the
    // SQL_SUCCESS_WITH_INFO given for a message longer than the buffer. "none" equals no expected
    // state, so the comparison in the test fails with a readable value.
    if (!get_diag ||
        get_diag(type, handle, 1, state, &native, message, sizeof message, &length) != SQL_SUCCESS)
        return "none";
    if (text) *text = reinterpret_cast<char*>(message);
    return reinterpret_cast<char*>(state);
}

// Goes through the whole table, finished functions included, and needs no sandbox because no
// handle is ever allocated.
TEST(PendingEntryPoints, EveryEntryPointIsExportedAndRefusesANullHandle) {
    Driver d;
    ASSERT_TRUE(d.loaded()) << dlerror();
    for (const auto& [name, signature] : signatures()) {
        void* function = d.symbol(name);
        // Stops the test at the first missing export, as calling a null pointer would crash it; a
        // wrong return code below lets the loop go on.
        ASSERT_NE(function, nullptr) << name << " not exported";
        EXPECT_EQ(signature.call(function, SQL_NULL_HANDLE), SQL_INVALID_HANDLE) << name;
    }
}

TEST(PendingEntryPoints, FailWithTheirStateAndNeverReportSuccess) {
    const std::vector<Pending> pending = pending_functions();
    // Comes before the skip below, so that an unset variable is a failure and does not pass for an
    // empty pending list.
    ASSERT_NE(std::getenv("CV_SOURCE_DIR"), nullptr);
    if (pending.empty()) GTEST_SKIP() << "no entry point is pending";
    Driver d;
    ASSERT_TRUE(d.loaded()) << dlerror();
    auto alloc =
        d.function<SQLRETURN(SQL_API*)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*)>("SQLAllocHandle");
    auto free_handle = d.function<SQLRETURN(SQL_API*)(SQLSMALLINT, SQLHANDLE)>("SQLFreeHandle");
    auto set_env = d.function<SQLRETURN(SQL_API*)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER)>(
        "SQLSetEnvAttr");
    auto connect = d.function<SQLRETURN(SQL_API*)(SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                                  SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT)>(
        "SQLDriverConnect");
    auto disconnect = d.function<SQLRETURN(SQL_API*)(SQLHDBC)>("SQLDisconnect");
    // Checked together before the sandbox starts, since each of these pointers is called without a
    // further test.
    ASSERT_TRUE(alloc && free_handle && set_env && connect && disconnect);

    SandboxProcess sb;
    SQLHANDLE env = SQL_NULL_HANDLE, dbc = SQL_NULL_HANDLE;
    ASSERT_EQ(alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    // ODBC requires the version to be set before a connection is allocated on the environment. The
    // attribute is an integer carried in the pointer argument.
    ASSERT_EQ(set_env(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
              SQL_SUCCESS);
    ASSERT_EQ(alloc(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
    // A local copy, because SQLDriverConnect takes a non-const SQLCHAR*. Building it also fetches
    // a new refresh token from the sandbox.
    std::string text = sb.connection_text();
    SQLCHAR out[4096];
    SQLSMALLINT out_len = 0;
    SQLRETURN rc = connect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, out,
                           sizeof out, &out_len, SQL_DRIVER_NOPROMPT);
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << first_state(d, SQL_HANDLE_DBC, dbc, nullptr);

    for (const Pending& p : pending) {
        SCOPED_TRACE(p.name);
        const auto entry = signatures().find(p.name);
        // Keeps the table complete: a new PENDING line without an entry fails here, before the end
        // iterator could be dereferenced.
        ASSERT_NE(entry, signatures().end()) << "a pending function without a signature here";
        void* function = d.symbol(p.name);
        ASSERT_NE(function, nullptr) << "not exported";

        EXPECT_EQ(entry->second.call(function, SQL_NULL_HANDLE), SQL_INVALID_HANDLE);

        // Each statement-level function gets its own statement, so the expected state never
        // depends on what an earlier call left behind. Connection-level functions share dbc, and
        // stmt then stays null.
        SQLHANDLE stmt = SQL_NULL_HANDLE;
        SQLSMALLINT type = SQL_HANDLE_DBC;
        SQLHANDLE handle = dbc;
        if (p.on_statement) {
            ASSERT_EQ(alloc(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
            type = SQL_HANDLE_STMT;
            handle = stmt;
        }
        EXPECT_EQ(entry->second.call(function, handle), SQL_ERROR);
        std::string message;
        // Read before any other call on this handle, while the record of the failed call is still
        // there; the message is shown if the states differ.
        EXPECT_EQ(first_state(d, type, handle, &message), entry->second.state) << message;
        if (std::string(entry->second.state) == "HYC00") {
            EXPECT_NE(message.find("]Optional feature not implemnted"), std::string::npos)
                << message;
        }
        // Frees the statement in the same round, so none is left on the connection when it is
        // disconnected below.
        if (stmt) {
            EXPECT_EQ(free_handle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS);
        }
    }
    // Handles are released from child to parent: the connection has to be disconnected before it
    // is freed, and freed before its environment.
    EXPECT_EQ(disconnect(dbc), SQL_SUCCESS);
    free_handle(SQL_HANDLE_DBC, dbc);
    free_handle(SQL_HANDLE_ENV, env);
}

}  // namespace
