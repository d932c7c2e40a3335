// Exported entry points for handles, environment attributes, diagnostics and
// driver information, with their ODBC 2 and wide forms.
//
// Each is a thin shim: check the handle's tag, clear its diagnostics (not for
// the diagnostic calls, which read them), run the internal `odbc::SQLXxx_` form
// inside the exception firewall, return its code.
#include <cstring>

#include "odbc/desc_results.h"
#include "odbc/frame.h"
#include "odbc/handles.h"
#include "odbc/statement.h"
#include "odbc/wide.h"
#include "support/trace.h"

namespace {

// Diagnostic header for the firewall of an allocation/free call.
ErrorHeader* header_of_input(SQLSMALLINT handle_type, SQLHANDLE input) {
    // When a handle is being allocated it has no header yet, so errors go to its parent: the
    // environment for a connection, the connection for a statement or descriptor. An environment
    // has no parent and gets null.
    switch (handle_type) {
        case SQL_HANDLE_DBC:
            return handle_error_header(SQL_HANDLE_ENV, input);
        case SQL_HANDLE_STMT:
        case SQL_HANDLE_DESC:
            return handle_error_header(SQL_HANDLE_DBC, input);
        default:
            return nullptr;
    }
}

// Lists the diagnostic fields that SQLGetDiagFieldW must widen. A field not listed is passed
// through untouched, so a text field added to the driver has to be added here too, or wide callers
// would receive narrow text.
bool is_text_diag_field(SQLSMALLINT id) {
    switch (id) {
        case SQL_DIAG_CLASS_ORIGIN:
        case SQL_DIAG_SUBCLASS_ORIGIN:
        case SQL_DIAG_CONNECTION_NAME:
        case SQL_DIAG_SERVER_NAME:
        case SQL_DIAG_MESSAGE_TEXT:
        case SQL_DIAG_SQLSTATE:
        case SQL_DIAG_DYNAMIC_FUNCTION:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Shared by SQLAllocHandle, SQLAllocConnect and SQLAllocStmt, which must not call one another by
// exported name.
SQLRETURN alloc_handle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    return guarded(header_of_input(type, input),
                   [&] { return odbc::SQLAllocHandle_(type, input, output); });
}

// Unlike allocation, the header here is that of the handle being freed, not of its parent.
SQLRETURN free_handle(SQLSMALLINT type, SQLHANDLE handle) {
    return guarded(handle_error_header(type, handle),
                   [&] { return odbc::SQLFreeHandle_(type, handle); });
}

// The exported functions never call each other: inside a process that loaded
// the driver manager, a call to an exported name would bind to the driver
// manager's function of the same name.
extern "C" {

// --- Allocation and release ----------------------------------------------------

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT HandleType, SQLHANDLE InputHandle,
                                 SQLHANDLE* OutputHandlePtr) {
    log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY, "SQLAllocHandle( %i, %h, %p )",
                static_cast<int>(HandleType), InputHandle, static_cast<void*>(OutputHandlePtr));
    SQLRETURN rc = alloc_handle(HandleType, InputHandle, OutputHandlePtr);
    // The output handle is logged only on success; after a failure just the code is logged, as
    // there is no new handle to show.
    if (SQL_SUCCEEDED(rc))
        log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY,
                    "SQLAllocHandle() returns %e, OutputHandlePtr = %*h", static_cast<int>(rc),
                    static_cast<void*>(OutputHandlePtr));
    else
        log_message(__FILE__, __LINE__, LOG_LEVEL_ERROR, "SQLAllocHandle() returns %e",
                    static_cast<int>(rc));
    return rc;
}

// Differs from SQLAllocHandle in that a new environment is marked as ODBC 3 at once, so the
// application need not set the version itself.
SQLRETURN SQL_API SQLAllocHandleStd(SQLSMALLINT HandleType, SQLHANDLE InputHandle,
                                    SQLHANDLE* OutputHandlePtr) {
    return guarded(header_of_input(HandleType, InputHandle), [&] {
        SQLRETURN rc = odbc::SQLAllocHandle_(HandleType, InputHandle, OutputHandlePtr);
        // The output is read only for a successful environment allocation, because otherwise it
        // does not point to a Handle_Env.
        if (HandleType == SQL_HANDLE_ENV && SQL_SUCCEEDED(rc))
            static_cast<Handle_Env*>(*OutputHandlePtr)->odbc_version = SQL_OV_ODBC3;
        return rc;
    });
}

// The ODBC 2 way to get an environment: allocate it, then declare version 2 for it. No header is
// given to guarded, as no environment exists when the call starts.
SQLRETURN SQL_API SQLAllocEnv(SQLHENV* EnvironmentHandle) {
    return guarded(nullptr, [&] {
        SQLRETURN rc = odbc::SQLAllocHandle_(SQL_HANDLE_ENV, SQL_NULL_HANDLE, EnvironmentHandle);
        if (!SQL_SUCCEEDED(rc)) return rc;
        auto* env = static_cast<Handle_Env*>(*EnvironmentHandle);
        // The version is set through the internal form, which skips the exported shim, so the
        // clearing that SQLSetEnvAttr would do is done here.
        begin_call(env->error_header);
        // The version number travels in the pointer argument itself, not behind it, so the length
        // is 0. The code of this step becomes the result of the whole call.
        return odbc::SQLSetEnvAttr_(env, SQL_ATTR_ODBC_VERSION,
                                    reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC2), 0);
    });
}

SQLRETURN SQL_API SQLAllocConnect(SQLHENV EnvironmentHandle, SQLHDBC* ConnectionHandle) {
    return alloc_handle(SQL_HANDLE_DBC, EnvironmentHandle, ConnectionHandle);
}

SQLRETURN SQL_API SQLAllocStmt(SQLHDBC ConnectionHandle, SQLHSTMT* StatementHandle) {
    return alloc_handle(SQL_HANDLE_STMT, ConnectionHandle, StatementHandle);
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT HandleType, SQLHANDLE Handle) {
    return free_handle(HandleType, Handle);
}

SQLRETURN SQL_API SQLFreeEnv(SQLHENV EnvironmentHandle) {
    return free_handle(SQL_HANDLE_ENV, EnvironmentHandle);
}

SQLRETURN SQL_API SQLFreeConnect(SQLHDBC ConnectionHandle) {
    return free_handle(SQL_HANDLE_DBC, ConnectionHandle);
}

// --- Environment attributes ------------------------------------------------------

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute,
                                SQLPOINTER ValuePtr, SQLINTEGER StringLength) {
    // The handle must be checked first, since the header used by guarded and begin_call is a
    // member of the environment.
    Handle_Env* env = as_env(EnvironmentHandle);
    if (!env) return SQL_INVALID_HANDLE;
    return guarded(env->error_header, [&] {
        begin_call(env->error_header);
        return odbc::SQLSetEnvAttr_(env, Attribute, ValuePtr, StringLength);
    });
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute,
                                SQLPOINTER ValuePtr, SQLINTEGER BufferLength,
                                SQLINTEGER* StringLengthPtr) {
    Handle_Env* env = as_env(EnvironmentHandle);
    if (!env) return SQL_INVALID_HANDLE;
    return guarded(env->error_header, [&] {
        begin_call(env->error_header);
        return odbc::SQLGetEnvAttr_(env, Attribute, ValuePtr, BufferLength, StringLengthPtr);
    });
}

// --- Diagnostics -----------------------------------------------------------------

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
                                SQLCHAR* SqlState, SQLINTEGER* NativeErrorPtr, SQLCHAR* MessageText,
                                SQLSMALLINT BufferLength, SQLSMALLINT* TextLengthPtr) {
    // There is no begin_call here, and guarded gets no header: clearing or posting would alter the
    // very records the application is asking for.
    return guarded(nullptr, [&] {
        return odbc::SQLGetDiagRec_(HandleType, Handle, RecNumber, SqlState, NativeErrorPtr,
                                    MessageText, BufferLength, TextLengthPtr);
    });
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
                                  SQLSMALLINT DiagIdentifier, SQLPOINTER DiagInfoPtr,
                                  SQLSMALLINT BufferLength, SQLSMALLINT* StringLengthPtr) {
    return guarded(nullptr, [&] {
        return odbc::SQLGetDiagField_(HandleType, Handle, RecNumber, DiagIdentifier, DiagInfoPtr,
                                      BufferLength, StringLengthPtr);
    });
}

// The narrow form writes into the caller's wide buffers, and the text is then widened in place.
// The caller's buffers are thus used twice, and the narrow call must come first.
SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
                                 SQLWCHAR* SqlState, SQLINTEGER* NativeErrorPtr,
                                 SQLWCHAR* MessageText, SQLSMALLINT BufferLength,
                                 SQLSMALLINT* TextLengthPtr) {
    return guarded(nullptr, [&] {
        SQLSMALLINT length = 0;
        SQLRETURN rc = odbc::SQLGetDiagRec_(
            HandleType, Handle, RecNumber, reinterpret_cast<SQLCHAR*>(SqlState), NativeErrorPtr,
            reinterpret_cast<SQLCHAR*>(MessageText), BufferLength, &length);
        // Six is the five characters of an SQLSTATE plus the terminator. The result is dropped so
        // that only the message text decides the return code.
        if (SqlState) (void)from_c_string_s(SqlState, 6, nullptr, rc, 1);
        // The final argument is 1 where the length counts characters, as in this function, and 0
        // where it counts bytes, as in SQLGetDiagFieldW and SQLGetInfoW.
        rc = from_c_string_s(MessageText, BufferLength, &length, rc, 1);
        // The length goes through a local, so the caller's variable changes only on success, and a
        // null pointer is accepted.
        if (TextLengthPtr && SQL_SUCCEEDED(rc)) *TextLengthPtr = length;
        return rc;
    });
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
                                   SQLSMALLINT DiagIdentifier, SQLPOINTER DiagInfoPtr,
                                   SQLSMALLINT BufferLength, SQLSMALLINT* StringLengthPtr) {
    return guarded(nullptr, [&] {
        // Other fields are not strings, so they need neither widening nor a halved buffer length.
        if (!is_text_diag_field(DiagIdentifier))
            return odbc::SQLGetDiagField_(HandleType, Handle, RecNumber, DiagIdentifier,
                                          DiagInfoPtr, BufferLength, StringLengthPtr);
        SQLSMALLINT length = 0;
        // The buffer length is in bytes and each wide character takes two, so the narrow form may
        // fill only half. With 512 bytes it gets room for 256 characters, which fit once widened.
        SQLRETURN rc =
            odbc::SQLGetDiagField_(HandleType, Handle, RecNumber, DiagIdentifier, DiagInfoPtr,
                                   static_cast<SQLSMALLINT>(BufferLength / 2), &length);
        rc = from_c_string_s(DiagInfoPtr, BufferLength, &length, rc, 0);
        if (StringLengthPtr && SQL_SUCCEEDED(rc)) *StringLengthPtr = length;
        return rc;
    });
}

// Takes all three handles at once and leaves the choice among them to sql_error_walk. Like the
// other diagnostic calls, it clears nothing beforehand.
SQLRETURN SQL_API SQLError(SQLHENV EnvironmentHandle, SQLHDBC ConnectionHandle,
                           SQLHSTMT StatementHandle, SQLCHAR* Sqlstate, SQLINTEGER* NativeError,
                           SQLCHAR* MessageText, SQLSMALLINT BufferLength,
                           SQLSMALLINT* TextLength) {
    return guarded(nullptr, [&] {
        return sql_error_walk(EnvironmentHandle, ConnectionHandle, StatementHandle, Sqlstate,
                              NativeError, MessageText, BufferLength, TextLength);
    });
}

// --- Driver information ----------------------------------------------------------

SQLRETURN SQL_API SQLGetInfo(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType,
                             SQLPOINTER InfoValuePtr, SQLSMALLINT BufferLength,
                             SQLSMALLINT* StringLengthPtr) {
    Handle_Dbc* dbc = as_dbc(ConnectionHandle);
    if (!dbc) return SQL_INVALID_HANDLE;
    return guarded(dbc->error_header, [&] {
        begin_call(dbc->error_header);
        // The last argument would receive whether the value is a string; the narrow form has no
        // use for that, so it passes null.
        return odbc::SQLGetInfo_(dbc, InfoType, InfoValuePtr, BufferLength, StringLengthPtr,
                                 nullptr);
    });
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType,
                              SQLPOINTER InfoValuePtr, SQLSMALLINT BufferLength,
                              SQLSMALLINT* StringLengthPtr) {
    Handle_Dbc* dbc = as_dbc(ConnectionHandle);
    if (!dbc) return SQL_INVALID_HANDLE;
    return guarded(dbc->error_header, [&] {
        begin_call(dbc->error_header);
        // Whether the answer is text depends on InfoType, so SQLGetInfo_ reports it here and only
        // a string is widened. It starts at 0, so a call that never sets it leaves the value
        // alone.
        int is_string = 0;
        SQLSMALLINT length = 0;
        // As in SQLGetDiagFieldW, the byte length is halved to leave room for widening: a 64-byte
        // buffer is offered as 32 characters.
        SQLRETURN rc =
            odbc::SQLGetInfo_(dbc, InfoType, InfoValuePtr,
                              static_cast<SQLSMALLINT>(BufferLength / 2), &length, &is_string);
        if (is_string) rc = from_c_string_s(InfoValuePtr, BufferLength, &length, rc, 0);
        if (StringLengthPtr && SQL_SUCCEEDED(rc)) *StringLengthPtr = length;
        return rc;
    });
}

SQLRETURN SQL_API SQLGetFunctions(SQLHDBC ConnectionHandle, SQLUSMALLINT FunctionId,
                                  SQLUSMALLINT* SupportedPtr) {
    Handle_Dbc* dbc = as_dbc(ConnectionHandle);
    if (!dbc) return SQL_INVALID_HANDLE;
    return guarded(dbc->error_header, [&] {
        begin_call(dbc->error_header);
        return odbc::SQLGetFunctions_(dbc, FunctionId, SupportedPtr);
    });
}

// --- Statement release and cancel --------------------------------------------------

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option) {
    Handle_Stmt* stmt = as_stmt(StatementHandle);
    if (!stmt) return SQL_INVALID_HANDLE;
    // Dropping destroys the statement, so it takes the path of SQLFreeHandle and must return
    // before any of the work below touches stmt.
    if (Option == SQL_DROP) return free_handle(SQL_HANDLE_STMT, StatementHandle);
    return guarded(stmt->error_header, [&]() -> SQLRETURN {
        SQLRETURN rc;
        if (begin_stmt_call(stmt, SQL_API_SQLFREESTMT, &rc)) return rc;
        // Called with 0 before the work and with 1 after it. Asking first means that a refused
        // call leaves cursor and bindings as they were.
        if (stmt_state_transition(0, stmt, SQL_API_SQLFREESTMT, Option) != 0) return SQL_ERROR;
        switch (Option) {
            case SQL_CLOSE:
                // The execution is released before the state moves on, so the statement is not
                // marked closed while it still holds results.
                odbc::release_exec(stmt);
                if (stmt_state_transition(1, stmt, SQL_API_SQLFREESTMT, Option) != 0)
                    return SQL_ERROR;
                return SQL_SUCCESS;
            case SQL_UNBIND:
            case SQL_RESET_PARAMS: {
                // Column bindings live in the application row descriptor and parameter bindings in
                // the application parameter descriptor, so the two options differ only in which
                // one is reset.
                Handle_Desc* d = Option == SQL_UNBIND ? stmt->cur_app_row : stmt->cur_app_param;
                // With no descriptor there is nothing to reset and the call still succeeds. A
                // failed reset returns before the state changes.
                if (d && create_pd(d) < 0) return static_cast<SQLRETURN>(SQL_ERROR);
                if (stmt_state_transition(1, stmt, SQL_API_SQLFREESTMT, Option) != 0)
                    return SQL_ERROR;
                return SQL_SUCCESS;
            }
            // An unknown option reaches this point only if the transition check above let it
            // through; nothing has been released by then.
            default:
                return POST_ERROR(stmt->error_header, SQL_ERROR_HY092);
        }
    });
}

// Does not use begin_stmt_call, which refuses a busy statement, because a busy statement is just
// what a cancel is meant for.
SQLRETURN SQL_API SQLCancel(SQLHSTMT StatementHandle) {
    Handle_Stmt* stmt = as_stmt(StatementHandle);
    if (!stmt) return SQL_INVALID_HANDLE;
    return guarded(stmt->error_header, [&]() -> SQLRETURN {
        // A running worker owns the diagnostics; only the state changes.
        if (!is_stmt_async(stmt)) begin_call(stmt->error_header);
        // Only the transition with 1 is made; there is no prior check with 0 as in SQLFreeStmt,
        // since no work comes between the two.
        if (stmt_state_transition(1, stmt, SQL_API_SQLCANCEL) != 0) return SQL_ERROR;
        return SQL_SUCCESS;
    });
}

}  // extern "C"
