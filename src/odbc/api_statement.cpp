// Exported statement calls: prepare, execute, results, cursors, fetching.
// Each entry point checks the handle, clears the diagnostics (or collects a
// running asynchronous operation), converts wide text, and calls the
// internal form in statement.cpp.
#include <cstring>

#include "engine/engine.h"
#include "odbc/frame.h"
#include "odbc/handles.h"
#include "odbc/param.h"
#include "odbc/statement.h"
#include "odbc/wide.h"

namespace {

// Runs body on a checked statement. A handle that as_stmt rejects returns before any diagnostics
// are touched, since there is no error header to write to. begin_stmt_call sets rc only when it
// returns true, which means that the statement is busy and rc is the whole answer. Otherwise the
// diagnostics have been reset and body may post its own.
template <typename Body>
SQLRETURN on_stmt(SQLHSTMT handle, int function, Body&& body) {
    Handle_Stmt* stmt = as_stmt(handle);
    if (!stmt) return SQL_INVALID_HANDLE;
    return guarded(stmt->error_header, [&]() -> SQLRETURN {
        SQLRETURN rc;
        if (begin_stmt_call(stmt, function, &rc)) return rc;
        return body(stmt);
    });
}

// The worker of an asynchronous execution.
int run_on_worker(Handle_Stmt* stmt) {
    // Folds each negative code into SQL_ERROR (-1), because finish_async recognises a failure by
    // comparing with that one value. Zero and positive codes such as SQL_SUCCESS_WITH_INFO pass
    // through.
    int rc = odbc::run_current(stmt);
    return rc < 0 ? SQL_ERROR : rc;
}

// The result of an asynchronous execution once collected: the outcome is
// applied as for a synchronous call.
SQLRETURN finish_async(Handle_Stmt* stmt, int function, SQLRETURN rc) {
    if (rc == SQL_ERROR) {
        (void)stmt_state_transition(1, stmt, function, 0, 0);
        // The parse of a direct execution belongs to that one call and goes with its failure.
        // After SQLExecute the parse is kept, because it came from a separate SQLPrepare.
        if (function == SQL_API_SQLEXECDIRECT) odbc::discard_parse(stmt);
        return SQL_ERROR;
    }
    // The work succeeded, but the statement must still accept the move to its next state. If it
    // refuses, the call reports SQL_ERROR in spite of the worker's result.
    if (stmt_state_transition(1, stmt, function, 1, 0) != 0) {
        if (function == SQL_API_SQLEXECDIRECT) odbc::discard_parse(stmt);
        return SQL_ERROR;
    }
    return rc;
}

// Execute and execute direct: collect a running operation, or start one.
template <typename Body>
SQLRETURN on_exec(SQLHSTMT handle, int function, Body&& body) {
    Handle_Stmt* stmt = as_stmt(handle);
    if (!stmt) return SQL_INVALID_HANDLE;
    return guarded(stmt->error_header, [&]() -> SQLRETURN {
        // Must be read before begin_stmt_call: collecting a finished operation restores the saved
        // state, and is_stmt_async would then be false. The function must match too, so that
        // SQLExecute cannot collect what SQLExecDirect started.
        const bool collecting = is_stmt_async(stmt) && stmt->async_function == function;
        SQLRETURN rc;
        if (begin_stmt_call(stmt, function, &rc)) {
            // Without collecting, rc is a refusal and no transition is due. With it,
            // SQL_STILL_EXECUTING means that the application has to call again, and any other code
            // is the final result. A polling call never reaches body, so its text argument is
            // ignored.
            if (!collecting || rc == SQL_STILL_EXECUTING) return rc;
            return finish_async(stmt, function, rc);
        }
        return body(stmt);
    });
}

// With asynchronous execution off, the whole call runs here. With it on, the worker receives only
// the statement, since the text may not outlive this call: SQLExecDirectW passes a local string
// that is destroyed on return.
SQLRETURN exec_direct_entry(Handle_Stmt* stmt, const char* text, SQLINTEGER length) {
    if (!stmt->async_enable) return odbc::exec_direct(stmt, text, length);
    // Text is taken in on the caller's thread; the execution runs on a worker.
    SQLRETURN rc = odbc::prepare_for_direct(stmt, text, length);
    if (rc == SQL_ERROR) return rc;
    // A return of 1 means that parameter values are still to be supplied by the application, so no
    // worker is started yet.
    if (odbc::start_data_at_exec(stmt, SQL_API_SQLEXECDIRECT) == 1) return SQL_NEED_DATA;
    return static_cast<SQLRETURN>(
        start_async_operation(stmt, SQL_API_SQLEXECDIRECT, run_on_worker));
}

SQLRETURN execute_entry(Handle_Stmt* stmt) {
    if (!stmt->async_enable) return odbc::execute(stmt);
    // The state is checked before release_exec, so a refused call leaves the previous execution as
    // it was.
    if (stmt_state_transition(0, stmt, SQL_API_SQLEXECUTE) != 0) return SQL_ERROR;
    odbc::release_exec(stmt);
    if (odbc::start_data_at_exec(stmt, SQL_API_SQLEXECUTE) == 1) return SQL_NEED_DATA;
    return static_cast<SQLRETURN>(start_async_operation(stmt, SQL_API_SQLEXECUTE, run_on_worker));
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLPrepare(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
    return on_stmt(handle, SQL_API_SQLPREPARE, [&](Handle_Stmt* stmt) {
        return odbc::prepare(stmt, reinterpret_cast<const char*>(text), length);
    });
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) {
    return on_stmt(handle, SQL_API_SQLPREPARE, [&](Handle_Stmt* stmt) {
        // The converted string has to live until prepare returns, because only its c_str is passed
        // on. It goes with SQL_NTS, as the wide length need not match the narrow text. Without a
        // converted string, a null pointer and the length are passed instead.
        auto narrow = to_c_string_i(text, &length);
        return odbc::prepare(stmt, narrow ? narrow->c_str() : nullptr, narrow ? SQL_NTS : length);
    });
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
    // Goes through on_exec rather than on_stmt, because the same call made again is how an
    // application polls and collects its asynchronous execution.
    return on_exec(handle, SQL_API_SQLEXECDIRECT, [&](Handle_Stmt* stmt) {
        return exec_direct_entry(stmt, reinterpret_cast<const char*>(text), length);
    });
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) {
    return on_exec(handle, SQL_API_SQLEXECDIRECT, [&](Handle_Stmt* stmt) {
        // Runs only when a new execution starts; a poll returns from on_exec before the text is
        // converted.
        auto narrow = to_c_string_i(text, &length);
        return exec_direct_entry(stmt, narrow ? narrow->c_str() : nullptr,
                                 narrow ? SQL_NTS : length);
    });
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT handle) {
    return on_exec(handle, SQL_API_SQLEXECUTE,
                   [&](Handle_Stmt* stmt) { return execute_entry(stmt); });
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
    return on_stmt(handle, SQL_API_SQLNUMRESULTCOLS,
                   [&](Handle_Stmt* stmt) { return odbc::num_result_cols(stmt, count); });
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT handle, SQLLEN* count) {
    return on_stmt(handle, SQL_API_SQLROWCOUNT,
                   [&](Handle_Stmt* stmt) { return odbc::row_count(stmt, count); });
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT handle) {
    return on_stmt(handle, SQL_API_SQLMORERESULTS,
                   [&](Handle_Stmt* stmt) { return odbc::more_results(stmt); });
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT handle) {
    // The function code is not one that runs_asynchronously accepts, so on a busy statement this
    // returns SQL_ERROR without posting a diagnostic.
    return on_stmt(handle, SQL_API_SQLCLOSECURSOR,
                   [&](Handle_Stmt* stmt) { return odbc::close_cursor(stmt); });
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT handle) {
    // While an execution is still running, a fetch is refused with a bare SQL_ERROR. Once the
    // worker has finished but its result is uncollected, the refusal also posts HY010.
    return on_stmt(handle, SQL_API_SQLFETCH, [&](Handle_Stmt* stmt) { return odbc::fetch(stmt); });
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT c_type,
                             SQLPOINTER target, SQLLEN buffer_length, SQLLEN* indicator) {
    // A busy statement is refused before target or indicator is passed on.
    return on_stmt(handle, SQL_API_SQLGETDATA, [&](Handle_Stmt* stmt) {
        return odbc::get_data(stmt, column, c_type, target, buffer_length, indicator);
    });
}

SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT handle, SQLCHAR* name, SQLSMALLINT length) {
    return on_stmt(handle, SQL_API_SQLSETCURSORNAME, [&](Handle_Stmt* stmt) {
        return odbc::set_cursor_name(stmt, reinterpret_cast<const char*>(name), length);
    });
}

SQLRETURN SQL_API SQLSetCursorNameW(SQLHSTMT handle, SQLWCHAR* name, SQLSMALLINT length) {
    return on_stmt(handle, SQL_API_SQLSETCURSORNAME, [&](Handle_Stmt* stmt) {
        // length is this function's own copy, so a change made through the pointer does not reach
        // the caller.
        auto narrow = to_c_string_s(name, &length);
        return odbc::set_cursor_name(stmt, narrow ? narrow->c_str() : nullptr,
                                     narrow ? SQL_NTS : length);
    });
}

SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT handle, SQLCHAR* name, SQLSMALLINT buffer_length,
                                   SQLSMALLINT* length) {
    return on_stmt(handle, SQL_API_SQLGETCURSORNAME, [&](Handle_Stmt* stmt) {
        return odbc::get_cursor_name(stmt, reinterpret_cast<char*>(name), buffer_length, length);
    });
}

SQLRETURN SQL_API SQLGetCursorNameW(SQLHSTMT handle, SQLWCHAR* name, SQLSMALLINT buffer_length,
                                    SQLSMALLINT* length) {
    return on_stmt(handle, SQL_API_SQLGETCURSORNAME, [&](Handle_Stmt* stmt) {
        // The narrow worker writes into the caller's buffer, then the text is
        // widened in place (buffer length in characters).
        SQLRETURN rc =
            odbc::get_cursor_name(stmt, reinterpret_cast<char*>(name), buffer_length, length);
        // Widening has to follow the narrow call, as both use the same memory. With a two-byte
        // SQLWCHAR, a buffer_length of 20 means 40 bytes, while the narrow call is told of 20.
        return from_c_string_s(name, buffer_length, length, rc, 1);
    });
}

}  // extern "C"
