// Entry points whose work is not in this build yet.
//
// Each line below is one exported function. A pending function behaves as a
// real one up to the point of doing its work: it checks the handle's tag
// (SQL_INVALID_HANDLE), clears the diagnostics, collects a running
// asynchronous operation or refuses a busy statement, asks the state machine
// (so sequence errors come out exactly as they will later) and then fails
// with "ODBC 3.0" HYC00 "Optional feature not implemnted" and SQL_ERROR. None
// reports success. Implementing a function means deleting its line here and
// defining it in its own module.

#include <odbcinstext.h>

#include <cstring>
#include <string>

#include "odbc/frame.h"
#include "odbc/handles.h"
#include "odbc/wide.h"

namespace {

SQLRETURN not_implemented(ErrorHeader* header) {
    return POST_ERROR(header, SQL_ERROR_HYC00);
}

SQLRETURN pending_stmt(SQLHSTMT handle, int function) {
    Handle_Stmt* stmt = as_stmt(handle);
    if (!stmt) return SQL_INVALID_HANDLE;
    return guarded(stmt->error_header, [&] {
        SQLRETURN rc;
        if (begin_stmt_call(stmt, function, &rc)) return rc;
        if (stmt_state_transition(0, stmt, function) != 0) return static_cast<SQLRETURN>(SQL_ERROR);
        return not_implemented(stmt->error_header);
    });
}

[[maybe_unused]] SQLRETURN pending_dbc(SQLHDBC handle, int function) {
    Handle_Dbc* dbc = as_dbc(handle);
    if (!dbc) return SQL_INVALID_HANDLE;
    return guarded(dbc->error_header, [&] {
        begin_call(dbc->error_header);
        if (dbc_state_transition(0, dbc, function) != 0) return static_cast<SQLRETURN>(SQL_ERROR);
        return not_implemented(dbc->error_header);
    });
}

}  // namespace

#define PENDING_STMT(name, function, ...)                                           \
    extern "C" SQLRETURN SQL_API name(SQLHSTMT handle __VA_OPT__(, ) __VA_ARGS__) { \
        return pending_stmt(handle, function);                                      \
    }
#define PENDING_DBC(name, function, ...)                                           \
    extern "C" SQLRETURN SQL_API name(SQLHDBC handle __VA_OPT__(, ) __VA_ARGS__) { \
        return pending_dbc(handle, function);                                      \
    }

// Statements (prepare, execute, cursors, attributes).
// Fetching and positioned operations.
PENDING_STMT(SQLFetchScroll, SQL_API_SQLFETCHSCROLL, SQLSMALLINT, SQLLEN)
PENDING_STMT(SQLExtendedFetch, SQL_API_SQLEXTENDEDFETCH, SQLUSMALLINT, SQLLEN, SQLULEN*,
             SQLUSMALLINT*)
PENDING_STMT(SQLSetPos, SQL_API_SQLSETPOS, SQLSETPOSIROW, SQLUSMALLINT, SQLUSMALLINT)
PENDING_STMT(SQLBulkOperations, SQL_API_SQLBULKOPERATIONS, SQLSMALLINT)
