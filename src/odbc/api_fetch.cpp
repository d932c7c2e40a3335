// Exported cursor movement and positioning: SQLFetchScroll,
// SQLExtendedFetch (ODBC 2), SQLSetPos and SQLBulkOperations. Each checks
// the handle, clears the diagnostics (or refuses a busy statement) and
// calls the internal form in fetch.cpp.
#include "odbc/fetch.h"
#include "odbc/frame.h"
#include "odbc/handles.h"
#include "support/trace.h"

namespace {

// Common frame of the calls that need no fetch completion. When begin_stmt_call returns true it
// has already settled the call: its rc is the answer and body does not run.
template <typename Body>
SQLRETURN on_stmt(SQLHSTMT handle, int function, Body&& body) {
    Handle_Stmt* stmt = as_stmt(handle);
    // This test stands outside guarded because the diagnostic header passed to guarded lives in
    // the statement itself.
    if (!stmt) return SQL_INVALID_HANDLE;
    return guarded(stmt->error_header, [&]() -> SQLRETURN {
        SQLRETURN rc;
        if (begin_stmt_call(stmt, function, &rc)) return rc;
        return body(stmt);
    });
}

// A fetch: collects a finished asynchronous one (applying its transition),
// or starts the call.
template <typename Body>
SQLRETURN on_fetch(SQLHSTMT handle, int function, Body&& body) {
    Handle_Stmt* stmt = as_stmt(handle);
    if (!stmt) return SQL_INVALID_HANDLE;
    return guarded(stmt->error_header, [&]() -> SQLRETURN {
        // Taken before begin_stmt_call, so it describes the statement as this call found it. It is
        // true only if the pending call was started by the same function.
        const bool collecting = is_stmt_async(stmt) && stmt->async_function == function;
        SQLRETURN rc;
        if (begin_stmt_call(stmt, function, &rc)) {
            // Settled, but not a fetch being collected: for example, SQLFetchScroll called while
            // an SQLFetch is pending passes rc on unchanged and leaves the fetch's completion to
            // SQLFetch.
            if (!collecting) return rc;
            return odbc::finish_fetch(stmt, function, rc);
        }
        return body(stmt);
    });
}

}  // namespace

extern "C" {

// The same as scrolling to the next rowset, but under its own function id, since an asynchronous
// fetch is matched by that id when it is collected.
SQLRETURN SQL_API SQLFetch(SQLHSTMT handle) {
    return on_fetch(handle, SQL_API_SQLFETCH, [&](Handle_Stmt* stmt) {
        return odbc::fetch_scroll(stmt, SQL_API_SQLFETCH, SQL_FETCH_NEXT, 0);
    });
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT handle, SQLSMALLINT orientation, SQLLEN offset) {
    return on_fetch(handle, SQL_API_SQLFETCHSCROLL, [&](Handle_Stmt* stmt) {
        return odbc::fetch_scroll(stmt, SQL_API_SQLFETCHSCROLL, orientation, offset);
    });
}

// Goes through on_stmt, so finish_fetch is not applied here. The row count and row status go to
// the caller's own arguments.
SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT handle, SQLUSMALLINT orientation, SQLLEN offset,
                                   SQLULEN* row_count, SQLUSMALLINT* row_status) {
    return on_stmt(handle, SQL_API_SQLEXTENDEDFETCH, [&](Handle_Stmt* stmt) {
        return odbc::extended_fetch(stmt, orientation, offset, row_count, row_status);
    });
}

SQLRETURN SQL_API SQLSetPos(SQLHSTMT handle, SQLSETPOSIROW row, SQLUSMALLINT operation,
                            SQLUSMALLINT lock_type) {
    return on_stmt(handle, SQL_API_SQLSETPOS, [&](Handle_Stmt* stmt) {
        return odbc::set_pos(stmt, row, operation, lock_type);
    });
}

// Bulk operations are not supported.
SQLRETURN SQL_API SQLBulkOperations(SQLHSTMT handle, SQLSMALLINT operation) {
    log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY, "SQLBulkOperations( %h, %i )", handle,
                static_cast<int>(operation));
    Handle_Stmt* stmt = as_stmt(handle);
    if (!stmt) return SQL_INVALID_HANDLE;
    // The code is kept rather than returned at once, so that the exit line below is logged with
    // it. A handle that fails the check above returns without that line.
    SQLRETURN rc = guarded(stmt->error_header, [&]() -> SQLRETURN {
        // Earlier diagnostics are cleared before the new one is posted, so the application does
        // not read a stale record first.
        begin_call(stmt->error_header);
        (void)PostStandard(stmt->error_header, SQL_ERROR_HY000,
                           "SQLBulkOperations not implemented");
        return SQL_ERROR;
    });
    log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY, "SQLBulkOperations() returns %e",
                static_cast<int>(rc));
    return rc;
}

}  // extern "C"
