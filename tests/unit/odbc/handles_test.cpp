// Handles, environment attributes, diagnostics and asynchronous operations
// through the exported entry points.
#include <odbcinstext.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "odbc_test_util.h"
#include "support/trace.h"

namespace {

TEST(Allocation, NullOutputPointersAndWrongHandles) {
    // A new environment has no parent handle to post on, so the return code alone reports the null
    // pointer.
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, nullptr), SQL_ERROR);
    // Passing false is for tests that need just the environment and the connection; those that use
    // h.stmt or h.s() take the default.
    Handles h(false);
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, h.env, nullptr), SQL_ERROR);
    // The record goes on the input handle, since no new handle came to exist: the environment for
    // a connection, the connection for a statement or descriptor.
    EXPECT_EQ(first_state(SQL_HANDLE_ENV, h.env), "HY009");
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, nullptr), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc), "HY009");
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DESC, h.dbc, nullptr), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc), "HY009");
    // The wrong kind of input handle, or none, is an invalid handle.
    SQLHANDLE out = SQL_NULL_HANDLE;
    // No state is read after these calls, because an invalid handle offers no place to post one.
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, h.env, &out), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, h.dbc, &out), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, SQL_NULL_HANDLE, &out), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, h.dbc), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLGetInfo(h.env, SQL_DRIVER_ODBC_VER, nullptr, 0, nullptr), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLGetEnvAttr(nullptr, SQL_ATTR_ODBC_VERSION, nullptr, 0, nullptr),
              SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLExecute(h.dbc), SQL_INVALID_HANDLE);
}

TEST(Allocation, StatementGetsDefaultsAndFourImplicitDescriptors) {
    Handles h;
    Handle_Stmt* s = h.s();
    EXPECT_EQ(s->state, STATE_S1);
    EXPECT_EQ(s->dbc, h.d());
    EXPECT_EQ(s->concurrency, SQL_CONCUR_READ_ONLY);
    EXPECT_EQ(s->cursor_type, SQL_CURSOR_FORWARD_ONLY);
    EXPECT_EQ(s->retrieve_data, SQL_RD_ON);
    // Paired by index with the types below, so both arrays must keep the same order.
    const Handle_Desc* descs[] = {s->app_row, s->app_param, s->imp_row, s->imp_param};
    const int types[] = {DESC_TYPE_ARD, DESC_TYPE_APD, DESC_TYPE_IRD, DESC_TYPE_IPD};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(descs[i], nullptr);
        EXPECT_EQ(descs[i]->desc_type, types[i]);
        EXPECT_EQ(descs[i]->implicit, 1);
        EXPECT_EQ(descs[i]->alloc_type, SQL_DESC_ALLOC_AUTO);
        EXPECT_EQ(descs[i]->array_size, 1);
        // Each implicit descriptor points back to the statement that owns it.
        EXPECT_EQ(descs[i]->stmt, s);
    }
    // The cur_ pointers name the descriptors in use and can be moved to one the application
    // allocated; app_row and app_param keep the implicit ones to fall back on.
    EXPECT_EQ(s->cur_app_row, s->app_row);
    EXPECT_EQ(s->imp_row->populated, 0);
    // A statement inherits the connection's statement defaults.
    h.d()->default_stmt->query_timeout = 30;
    h.d()->async_enable = SQL_ASYNC_ENABLE_ON;
    SQLHSTMT second;
    ASSERT_EQ(SQLAllocStmt(h.dbc, &second), SQL_SUCCESS);
    EXPECT_EQ(static_cast<Handle_Stmt*>(second)->query_timeout, 30);
    EXPECT_EQ(static_cast<Handle_Stmt*>(second)->async_enable, SQL_ASYNC_ENABLE_ON);
    EXPECT_EQ(SQLFreeStmt(second, SQL_DROP), SQL_SUCCESS);
}

// An implicit descriptor lives and dies with its statement, so freeing it is refused with HY017.
// The record is posted on the descriptor itself, which stays usable in state D1i.
TEST(Allocation, ImplicitDescriptorCannotBeFreedExplicitOneDetaches) {
    Handles h;
    Handle_Stmt* s = h.s();
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DESC, s->app_row), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DESC, s->app_row), "HY017");
    EXPECT_EQ(s->app_row->state, STATE_D1i);
    SQLHDESC desc;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DESC, h.dbc, &desc), SQL_SUCCESS);
    EXPECT_EQ(static_cast<Handle_Desc*>(desc)->alloc_type, SQL_DESC_ALLOC_USER);
    // One explicit descriptor takes both application roles, so freeing it has to look at both
    // pointers and not stop at the first match. A pointer that was not put back to its implicit
    // descriptor would be left dangling.
    s->cur_app_row = static_cast<Handle_Desc*>(desc);
    s->cur_app_param = static_cast<Handle_Desc*>(desc);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DESC, desc), SQL_SUCCESS);
    EXPECT_EQ(s->cur_app_row, s->app_row);
    EXPECT_EQ(s->cur_app_param, s->app_param);
}

// The version an environment starts with depends on the entry point that made it: SQLAllocEnv
// gives 2 and SQLAllocHandleStd gives 3, with no SQLSetEnvAttr call in between.
TEST(Allocation, Odbc2FormsSetVersionTwoAndStdSetsThree) {
    SQLHENV env;
    ASSERT_EQ(SQLAllocEnv(&env), SQL_SUCCESS);
    SQLINTEGER version = 0;
    ASSERT_EQ(SQLGetEnvAttr(env, SQL_ATTR_ODBC_VERSION, &version, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(version, SQL_OV_ODBC2);
    SQLHDBC dbc;
    ASSERT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeConnect(dbc), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeEnv(env), SQL_SUCCESS);

    ASSERT_EQ(SQLAllocHandleStd(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    ASSERT_EQ(SQLGetEnvAttr(env, SQL_ATTR_ODBC_VERSION, &version, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(version, SQL_OV_ODBC3);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

TEST(Allocation, ReleasingAConnectionReleasesItsStatements) {
    Handles h(false);
    SQLHSTMT a, b;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &a), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &b), SQL_SUCCESS);
    // The destructor frees the connection with both statements still open;
    // the sanitizer build reports any leak.
}

TEST(EnvironmentAttributes, OutputNtsAndUnknownAttributes) {
    Handles h(false);
    SQLINTEGER value = 0;
    ASSERT_EQ(SQLGetEnvAttr(h.env, SQL_ATTR_OUTPUT_NTS, &value, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(value, SQL_TRUE);
    SQLFreeHandle(SQL_HANDLE_DBC, h.dbc);  // back to E1 so attributes may be set
    // The connection is already gone, so the fixture must not keep a handle it would free a second
    // time.
    h.dbc = SQL_NULL_HANDLE;
    EXPECT_EQ(SQLSetEnvAttr(h.env, SQL_ATTR_OUTPUT_NTS, reinterpret_cast<SQLPOINTER>(SQL_TRUE), 0),
              SQL_SUCCESS);
    // SQL_FALSE is a legal value that the driver does not support, hence HYC00. The unknown
    // attribute 12345 below gets HY024 instead.
    EXPECT_EQ(SQLSetEnvAttr(h.env, SQL_ATTR_OUTPUT_NTS, reinterpret_cast<SQLPOINTER>(SQL_FALSE), 0),
              SQL_ERROR);
    SQLCHAR origin[32];
    SQLSMALLINT len;
    // The origin is read before the state, which works because the diagnostic calls leave the
    // records where they are.
    ASSERT_EQ(SQLGetDiagField(SQL_HANDLE_ENV, h.env, 1, SQL_DIAG_CLASS_ORIGIN, origin,
                              sizeof origin, &len),
              SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(origin), "ODBC 3.0");
    EXPECT_EQ(first_state(SQL_HANDLE_ENV, h.env), "HYC00");
    EXPECT_EQ(SQLSetEnvAttr(h.env, SQL_ATTR_CONNECTION_POOLING,
                            reinterpret_cast<SQLPOINTER>(SQL_CP_OFF), 0),
              SQL_SUCCESS);
    EXPECT_EQ(SQLSetEnvAttr(h.env, 12345, nullptr, 0), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_ENV, h.env), "HY024");
    // Setting this attribute to SQL_CP_OFF was accepted above, yet reading it is refused in the
    // same way as an unknown attribute.
    EXPECT_EQ(SQLGetEnvAttr(h.env, SQL_ATTR_CONNECTION_POOLING, &value, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_ENV, h.env), "HY024");
    // Each call starts with a clean area.
    EXPECT_EQ(SQLGetEnvAttr(h.env, SQL_ATTR_OUTPUT_NTS, &value, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(first_state(SQL_HANDLE_ENV, h.env), "none");
    h.dbc = nullptr;
}

TEST(Diagnostics, ReadingRulesAndFields) {
    Handles h;
    ErrorHeader* eh = h.s()->error_header;
    SetReturnCode(eh, SQL_ERROR);
    // Records are numbered in posting order, so 42S02 is record 1 and 42000 is record 2 in the
    // reads below.
    PostError(eh, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_42S02, "Invoices");
    // The 182 comes back as the native error, and the last argument is worked into the message:
    // FROM appears in quotes at the end, while Invoices above lands in the middle of its sentence.
    PostError(eh, SQL_ERROR_CLASS_XOPEN, 0, 0, 182, 0, SQL_ERROR_42000, "FROM");
    SQLCHAR state[6];
    SQLINTEGER native = -1;
    SQLCHAR text[16];
    SQLSMALLINT len = 0;
    // Handle type out of range, wrong kind of handle.
    EXPECT_EQ(SQLGetDiagRec(7, h.stmt, 1, state, &native, text, sizeof text, &len), SQL_ERROR);
    EXPECT_EQ(SQLGetDiagRec(SQL_HANDLE_DBC, h.stmt, 1, state, &native, text, sizeof text, &len),
              SQL_INVALID_HANDLE);
    // A short buffer cuts the message and says so; the length is the whole.
    EXPECT_EQ(SQLGetDiagRec(SQL_HANDLE_STMT, h.stmt, 2, state, &native, text, sizeof text, &len),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(reinterpret_cast<char*>(state), "42000");
    EXPECT_EQ(native, 182);
    std::string full = CV_DIAG_PREFIX "Syntax error or access violation \"FROM\"";
    EXPECT_EQ(len, static_cast<SQLSMALLINT>(full.size()));
    // With 16 bytes, 15 characters and the terminator fit. The reported length ignores the cut, so
    // a caller can use it to size a second buffer.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text)), full.substr(0, sizeof text - 1));
    // Running past the last record is the normal end of a reading loop and gives SQL_NO_DATA.
    // Record 0 stands for the header, which SQLGetDiagRec cannot return, so asking for it is an
    // error.
    EXPECT_EQ(SQLGetDiagRec(SQL_HANDLE_STMT, h.stmt, 3, state, &native, text, sizeof text, &len),
              SQL_NO_DATA);
    EXPECT_EQ(SQLGetDiagRec(SQL_HANDLE_STMT, h.stmt, 0, state, &native, text, sizeof text, &len),
              SQL_ERROR);
    // Header and record fields.
    SQLINTEGER number = 0;
    SQLRETURN rc_field = 0;
    // Record number 0 selects the header fields. These are numbers of fixed size, so a buffer
    // length of 0 does no harm.
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, h.stmt, 0, SQL_DIAG_NUMBER, &number, 0, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(
        SQLGetDiagField(SQL_HANDLE_STMT, h.stmt, 0, SQL_DIAG_RETURNCODE, &rc_field, 0, nullptr),
        SQL_SUCCESS);
    EXPECT_EQ(rc_field, SQL_ERROR);
    // The row count is read from the error header's count and written as an SQLLEN, so a caller
    // needs a variable of that width. The field exists for statements only, which is why the
    // connection refuses it below.
    SetErrorCount(eh, 7);
    SQLLEN rows = 0;
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, h.stmt, 0, SQL_DIAG_ROW_COUNT, &rows, 0, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(rows, 7);
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_DBC, h.dbc, 0, SQL_DIAG_ROW_COUNT, &rows, 0, nullptr),
              SQL_ERROR);
    SQLCHAR field[64];
    EXPECT_EQ(
        SQLGetDiagField(SQL_HANDLE_STMT, h.stmt, 1, SQL_DIAG_SQLSTATE, field, sizeof field, &len),
        SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(field), "42S02");
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, h.stmt, 1, SQL_DIAG_MESSAGE_TEXT, field,
                              sizeof field, &len),
              SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(field),
                 CV_DIAG_PREFIX "Base table or view Invoices not found");
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, h.stmt, 1, SQL_DIAG_SUBCLASS_ORIGIN, field,
                              sizeof field, &len),
              SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(field), "ODBC 3.0");  // 42S02 is an ODBC subclass
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, h.stmt, 2, SQL_DIAG_SUBCLASS_ORIGIN, field,
                              sizeof field, &len),
              SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(field), "ISO 9075");
    // Four bytes hold three characters and the terminator, so the origin is cut to "ISO" and the
    // call warns about it, as it does for message text.
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, h.stmt, 1, SQL_DIAG_CLASS_ORIGIN, field, 4, &len),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(reinterpret_cast<char*>(field), "ISO");
    // A record that does not exist gives SQL_NO_DATA, whereas an unknown field identifier on an
    // existing record gives SQL_ERROR.
    EXPECT_EQ(
        SQLGetDiagField(SQL_HANDLE_STMT, h.stmt, 9, SQL_DIAG_SQLSTATE, field, sizeof field, &len),
        SQL_NO_DATA);
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, h.stmt, 1, 4242, field, sizeof field, &len),
              SQL_ERROR);
    // Reading does not clear; the next call does.
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "42S02");
    // Closing is accepted with no cursor open, so on this fresh statement the call's one visible
    // effect is to empty the diagnostic area.
    EXPECT_EQ(SQLFreeStmt(h.stmt, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "none");
}

TEST(Diagnostics, DataAccessErrorsCarryTheComponentName) {
    Handles h(false);
    ErrorHeader* eh = h.d()->error_header;
    SetReturnCode(eh, SQL_ERROR);
    // The component name goes in brackets between the driver's prefix and the text. The number 401
    // stays out of the message and is read through SQL_DIAG_NATIVE.
    PostDalError(eh, "Corvane Ledgerlink Driver", 401, "08001", "token refused");
    std::string message;
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc, &message), "08001");
    EXPECT_EQ(message, CV_DIAG_PREFIX "[Corvane Ledgerlink Driver]token refused");
    SQLINTEGER native = 0;
    SQLGetDiagField(SQL_HANDLE_DBC, h.dbc, 1, SQL_DIAG_NATIVE, &native, 0, nullptr);
    EXPECT_EQ(native, 401);
}

// SQLError takes no record number, so the driver remembers how far the walk has come on each
// handle. It hands out the newest record first, the reverse of SQLGetDiagRec's numbering.
TEST(Diagnostics, SqlErrorWalksBackwardsWithOdbc2States) {
    Handles h;
    ErrorHeader* eh = h.s()->error_header;
    SetReturnCode(eh, SQL_ERROR);
    PostError(eh, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_42S02, "A");
    PostError(eh, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_07009);
    PostError(eh, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_HY092);
    PostError(eh, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_22001);
    SQLCHAR state[6];
    SQLCHAR text[256];
    SQLINTEGER native;
    SQLSMALLINT len;
    // Reverse posting order, in ODBC 2 form: HY092 becomes S1009, 07009 becomes S1002 and 42S02
    // becomes S0002. 22001 has no older form and is returned as it is.
    const char* expected[] = {"22001", "S1009", "S1002", "S0002"};
    // The second round gets the same four states again: SQL_NO_DATA puts the walk back at the
    // newest record, and reading removes nothing.
    for (int round = 0; round < 2; ++round) {
        for (const char* want : expected) {
            ASSERT_EQ(SQLError(nullptr, nullptr, h.stmt, state, &native, text, sizeof text, &len),
                      SQL_SUCCESS);
            EXPECT_STREQ(reinterpret_cast<char*>(state), want);
        }
        // Filling the buffer first proves that SQL_NO_DATA overwrites it with an empty string;
        // otherwise a caller could print the previous message again.
        std::strcpy(reinterpret_cast<char*>(text), "junk");
        EXPECT_EQ(SQLError(nullptr, nullptr, h.stmt, state, &native, text, sizeof text, &len),
                  SQL_NO_DATA);
        EXPECT_STREQ(reinterpret_cast<char*>(state), "00000");
        EXPECT_STREQ(reinterpret_cast<char*>(text), "");
    }
    // With no handle at all the result is SQL_ERROR, not SQL_INVALID_HANDLE.
    EXPECT_EQ(SQLError(nullptr, nullptr, nullptr, state, &native, text, sizeof text, &len),
              SQL_ERROR);
    // The connection's walk is independent and empty.
    EXPECT_EQ(SQLError(h.env, h.dbc, nullptr, state, &native, text, sizeof text, &len),
              SQL_NO_DATA);
}

TEST(Diagnostics, Odbc2StateMap) {
    struct Case {
        const char* odbc3;
        const char* odbc2;
    } cases[] = {{"07009", "S1002"}, {"HY092", "S1009"}, {"01001", "01S03"}, {"42S02", "S0002"},
                 {"HYC00", "S1C00"}, {"07008", "S1000"}, {"HY010", "S1010"}, {"22001", nullptr}};
    for (const Case& c : cases) {
        // A null result means that the state has no separate ODBC 2 form. A caller must then keep
        // the ODBC 3 state, as the walk above does for 22001, and must not use the result as a
        // string unchecked.
        const char* got = map32_sql_state(c.odbc3);
        if (c.odbc2)
            EXPECT_STREQ(got, c.odbc2) << c.odbc3;
        else
            EXPECT_EQ(got, nullptr) << c.odbc3;
    }
}

TEST(PendingFunctions, FailCleanlyAfterTheStateMachine) {
    Handles h;
    // Allowed by the state machine on a fresh statement: the call does its
    // work (functions still pending are checked through the driver manager).
    SQLINTEGER value = 0;
    EXPECT_EQ(SQLBindParameter(h.stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &value, 0,
                               nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "none");
    // Refused by the state machine first.
    EXPECT_EQ(SQLFetch(h.stmt), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "HY010");
    // The fixture's connection was never connected, so disconnecting it and ending a transaction
    // on it both give 08003.
    EXPECT_EQ(SQLDisconnect(h.dbc), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc), "08003");
    // The implementation row descriptor describes a result, and nothing has been prepared on this
    // statement yet, so reading it is a sequence error. The record is posted on the descriptor,
    // not on the statement.
    EXPECT_EQ(SQLGetDescField(h.s()->imp_row, 0, SQL_DESC_COUNT, nullptr, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DESC, h.s()->imp_row), "HY010");
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, h.dbc, SQL_COMMIT), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc), "08003");
    // Ending a transaction on an environment does nothing and succeeds.
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_ENV, h.env, SQL_COMMIT), SQL_SUCCESS);
}

TEST(Connecting, FailuresAreDiagnosedAndLeaveTheConnectionUnconnected) {
    Handles h(false);
    std::string message;
    // The ODBC prototypes take non-const pointers even for input, so the cast drops const from
    // string literals. Use it for input arguments only, because writing to a literal is undefined.
    auto text = [](const char* s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s)); };
    // No refresh token and no OAuth client anywhere: the backend refuses
    // before any network traffic.
    EXPECT_EQ(SQLDriverConnect(h.dbc, nullptr, text("DSN=Books;UID=me"), SQL_NTS, nullptr, 0,
                               nullptr, SQL_DRIVER_NOPROMPT),
              SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc, &message), "HY000");
    EXPECT_NE(message.find("Refresh Key Required"), std::string::npos) << message;
    // A failed attempt must put the state back to C2, allocated but not connected, or the further
    // attempts on the same handle would not reach the checks they are meant for.
    EXPECT_EQ(h.d()->state, STATE_C2);
    // An empty data source name is reported as a name that cannot be found, IM002, and not as a
    // bad argument.
    EXPECT_EQ(SQLConnect(h.dbc, text(""), SQL_NTS, nullptr, 0, nullptr, 0), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc, &message), "IM002");
    EXPECT_EQ(SQLDriverConnect(h.dbc, nullptr, nullptr, SQL_NTS, nullptr, 0, nullptr,
                               SQL_DRIVER_NOPROMPT),
              SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc), "HY009");
    // The one negative length with a meaning here is SQL_NTS, which is -3. Any reading of -7 as a
    // size would run outside the string, so it is refused with HY090.
    EXPECT_EQ(SQLDriverConnect(h.dbc, nullptr, text("DSN=x"), -7, nullptr, 0, nullptr,
                               SQL_DRIVER_NOPROMPT),
              SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc), "HY090");
    EXPECT_EQ(SQLDriverConnect(h.dbc, nullptr, text("SAVEFILE=f"), SQL_NTS, nullptr, 0, nullptr,
                               SQL_DRIVER_NOPROMPT),
              SQL_ERROR);
    // The state belongs to the warning class 01, yet the call fails with SQL_ERROR, so callers
    // cannot judge the outcome by the state's class.
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc), "01S09");
    // The value 2 is neither SQL_COMMIT (0) nor SQL_ROLLBACK (1). The operation is checked before
    // the connection state: this handle is not connected either, and the other order would give
    // 08003.
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, h.dbc, 2), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc), "HY012");
    EXPECT_EQ(ODBCINSTGetProperties(nullptr), 0);
}

// --- Asynchronous execution ------------------------------------------------------

std::atomic<bool> release_worker{false};

// Plays a long call whose end the test decides: it sleeps in steps of 1 ms until release_worker is
// set. It runs on the worker's thread, which is why the flag is atomic. The warning and the return
// code go into the statement's own header, where the final poll must find them.
int slow_work(Handle_Stmt* stmt) {
    while (!release_worker.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SetReturnCode(stmt->error_header, SQL_SUCCESS_WITH_INFO);
    PostError(stmt->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_01004);
    return SQL_SUCCESS_WITH_INFO;
}

TEST(Asynchronous, PollingCollectsTheWorkersResult) {
    Handles h;
    Handle_Stmt* s = h.s();
    // Set by hand so that SQLExecute is allowed without a connection or a real prepare. S2 is also
    // the state that has to be saved while the statement is busy.
    s->state = STATE_S2;
    s->prepared = 1;
    // The tests share this flag, so it is cleared before the worker starts. A true left by an
    // earlier test would let the worker finish before the busy checks run.
    release_worker = false;
    // The function identifier ties the operation to SQLExecute, so that is the call that must be
    // repeated to poll it.
    EXPECT_EQ(start_async_operation(s, SQL_API_SQLEXECUTE, slow_work), SQL_STILL_EXECUTING);
    EXPECT_EQ(s->state, STATE_S11);
    SQLCHAR state[6];
    SQLINTEGER native;
    SQLSMALLINT len;
    // While the worker runs, the statement reads as having no records: SQL_NO_DATA here, and below
    // a count of 0 written over the 9 put there beforehand.
    EXPECT_EQ(SQLGetDiagRec(SQL_HANDLE_STMT, h.stmt, 1, state, &native, nullptr, 0, &len),
              SQL_NO_DATA);
    SQLINTEGER count = 9;
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, h.stmt, 0, SQL_DIAG_NUMBER, &count, 0, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(count, 0);
    // The outcome is not known yet, so the call itself answers SQL_STILL_EXECUTING and needs no
    // output buffer.
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, h.stmt, 0, SQL_DIAG_RETURNCODE, nullptr, 0, nullptr),
              SQL_STILL_EXECUTING);
    // Both other calls are refused at once, neither queued nor made to wait, and they leave the
    // running operation alone: the SQLExecute after them still finds it.
    EXPECT_EQ(SQLFetch(h.stmt), SQL_ERROR);  // another asynchronous function
    EXPECT_EQ(SQLNumResultCols(h.stmt, nullptr),
              SQL_ERROR);  // any other call on the busy statement
    EXPECT_EQ(SQLExecute(h.stmt), SQL_STILL_EXECUTING);
    // Cancelling only asks. It moves the state from S11 to S12 and sets a flag, which slow_work
    // does not look at, so the worker still runs to its own result once released.
    EXPECT_EQ(SQLCancel(h.stmt), SQL_SUCCESS);
    EXPECT_EQ(s->state, STATE_S12);
    EXPECT_EQ(s->cancel_has_been_set, 1);
    release_worker = true;
    SQLRETURN rc;
    // One poll is not enough, since the worker may sleep for another millisecond before it sees
    // the flag.
    do {
        rc = SQLExecute(h.stmt);
    } while (rc == SQL_STILL_EXECUTING);
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    // The saved state came back and the execution's success outcome was
    // applied to it (S2 -> S4: no result set pending).
    EXPECT_EQ(s->state, STATE_S4);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "01004");  // the worker's diagnostic survives
}

// The worker uses the statement's memory until it ends, so freeing has to wait for it. This thread
// is then blocked inside SQLFreeHandle, and a second thread must let the worker go after 20 ms or
// the call would never return.
TEST(Asynchronous, ReleasingABusyStatementWaitsForItsWorker) {
    Handles h;
    release_worker = false;
    EXPECT_EQ(start_async_operation(h.s(), SQL_API_SQLEXECDIRECT, slow_work), SQL_STILL_EXECUTING);
    std::thread releaser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release_worker = true;
    });
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, h.stmt), SQL_SUCCESS);
    // Keeps the fixture from freeing the same statement again.
    h.stmt = SQL_NULL_HANDLE;
    // A std::thread must be joined before it is destroyed, or the program is terminated.
    releaser.join();
}

}  // namespace

namespace {

TEST(Tracing, AllocationWritesEntryAndReturnLines) {
    char path[] = "/tmp/cv_trace_XXXXXX";
    // mkstemp creates the file under a unique name. Its descriptor is closed at once because
    // trace_open works from the path.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(trace_open(path, LOG_LEVEL_ENTRY | LOG_LEVEL_ERROR), 0);
    SQLHENV env = SQL_NULL_HANDLE;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, nullptr), SQL_ERROR);
    // Tracing ends before the file is read, so that the lines are complete, and before the
    // environment is freed, so that the text covers the two allocations alone.
    trace_close();
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Deleted as soon as the text is in memory, so a failing check below leaves no file behind.
    std::remove(path);
    // The 1 is SQL_HANDLE_ENV. The search text stops before the pointer values, which differ from
    // run to run.
    EXPECT_NE(text.find("SQLAllocHandle( 1, "), std::string::npos) << text;
    EXPECT_NE(text.find("SQLAllocHandle() returns SQL_SUCCESS, OutputHandlePtr = "),
              std::string::npos)
        << text;
    // This line comes from the second allocation, the one with a null output pointer.
    EXPECT_NE(text.find("SQLAllocHandle() returns SQL_ERROR"), std::string::npos) << text;
}

}  // namespace
