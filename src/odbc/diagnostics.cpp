// Reading diagnostics: SQLGetDiagRec, SQLGetDiagField and the ODBC 2 SQLError
// walk with its ODBC 3 -> ODBC 2 SQLSTATE map.
//
// These calls never clear the handle's diagnostics. A statement that runs
// asynchronously (S11, S12) shows an empty area: its records belong to the
// worker until the operation's result has been collected.
#include <cstring>

#include "odbc/handles.h"

namespace {

// ODBC 2 state from ODBC 3 state, searched in this order.
struct StateMapping {
    const char* odbc2;
    const char* odbc3;
};

// The first matching row wins, and some ODBC 3 states occur twice: 01001 gives 01S03, 07009 gives
// S1002 and HY092 gives S1009. Reordering the rows therefore changes the states that ODBC 2
// applications receive.
const StateMapping sql_state_map[] = {
    {"01S03", "01001"}, {"01S04", "01001"}, {"22005", "22018"}, {"37000", "42000"},
    {"70100", "HY018"}, {"S0001", "42S01"}, {"S0002", "42S02"}, {"S0011", "42S11"},
    {"S0012", "42S12"}, {"S0021", "42S21"}, {"S0022", "42S22"}, {"S0023", "42S23"},
    {"S1000", "HY000"}, {"S1001", "HY001"}, {"S1002", "07009"}, {"S1003", "HY003"},
    {"S1004", "HY004"}, {"S1008", "HY008"}, {"S1009", "HY009"}, {"S1009", "HY024"},
    {"S1009", "HY092"}, {"S1010", "HY007"}, {"S1010", "HY010"}, {"S1011", "HY011"},
    {"S1012", "HY012"}, {"S1090", "HY090"}, {"S1091", "HY091"}, {"S1092", "HY092"},
    {"S1093", "07009"}, {"S1096", "HY096"}, {"S1097", "HY097"}, {"S1098", "HY098"},
    {"S1099", "HY099"}, {"S1100", "HY100"}, {"S1101", "HY101"}, {"S1103", "HY103"},
    {"S1104", "HY104"}, {"S1105", "HY105"}, {"S1106", "HY106"}, {"S1107", "HY107"},
    {"S1108", "HY108"}, {"S1109", "HY109"}, {"S1110", "HY110"}, {"S1111", "HY111"},
    {"S1C00", "HYC00"}, {"S1T00", "HYT00"}, {"S1000", "07008"},
};

bool async_running(SQLSMALLINT handle_type, SQLHANDLE handle) {
    // Other handle types are never reported as running here, even a connection whose statement is
    // busy.
    if (handle_type != SQL_HANDLE_STMT) return false;
    Handle_Stmt* stmt = as_stmt(handle);
    return stmt && is_stmt_async(stmt);
}

}  // namespace

// Null means that no row matches, and the caller then keeps the ODBC 3 state. A result points to a
// static literal of five characters and a terminator, the six bytes that sql_error_walk copies.
const char* map32_sql_state(const char* odbc3_state) {
    if (!odbc3_state) return nullptr;
    for (const StateMapping& m : sql_state_map)
        if (std::strcmp(m.odbc3, odbc3_state) == 0) return m.odbc2;
    return nullptr;
}

SQLRETURN odbc::SQLGetDiagRec_(SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT rec_number,
                               SQLCHAR* sqlstate, SQLINTEGER* native_error, SQLCHAR* message_text,
                               SQLSMALLINT buffer_length, SQLSMALLINT* text_length) {
    // The comparison works as a range because the ODBC handle types are consecutive, from
    // environment to descriptor.
    if (handle_type < SQL_HANDLE_ENV || handle_type > SQL_HANDLE_DESC) return SQL_ERROR;
    ErrorHeader* header = handle_error_header(handle_type, handle);
    // The handle is validated before the running check, so a bad handle is reported as invalid and
    // not as having no records.
    if (!header) return SQL_INVALID_HANDLE;
    if (async_running(handle_type, handle)) return SQL_NO_DATA;
    return GetDiagRec(header, rec_number, sqlstate, native_error, message_text, buffer_length,
                      text_length);
}

SQLRETURN odbc::SQLGetDiagField_(SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT rec_number,
                                 SQLSMALLINT diag_identifier, SQLPOINTER diag_info,
                                 SQLSMALLINT buffer_length, SQLSMALLINT* string_length) {
    if (handle_type < SQL_HANDLE_ENV || handle_type > SQL_HANDLE_DESC) return SQL_ERROR;
    ErrorHeader* header = handle_error_header(handle_type, handle);
    if (!header) return SQL_INVALID_HANDLE;
    if (async_running(handle_type, handle)) {
        // The still-executing code is the return value of the call itself; diag_info is not
        // written. The record count reads as zero, and other fields succeed without touching the
        // caller's buffer.
        if (diag_identifier == SQL_DIAG_RETURNCODE) return SQL_STILL_EXECUTING;
        if (diag_identifier == SQL_DIAG_NUMBER && diag_info) {
            SQLINTEGER zero = 0;
            std::memcpy(diag_info, &zero, sizeof zero);
        }
        return SQL_SUCCESS;
    }
    return GetDiagField(handle_type, header, rec_number, diag_identifier, diag_info, buffer_length,
                        string_length);
}

// The ODBC 2 walk: one record per call, last first, then "00000" with
// SQL_NO_DATA, after which the walk starts again.
SQLRETURN sql_error_walk(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* state,
                         SQLINTEGER* native_error, SQLCHAR* message_text, SQLSMALLINT buffer_length,
                         SQLSMALLINT* text_length) {
    // The most specific handle given decides whose records are walked: statement, then connection,
    // then environment. The position is kept in that handle's header, so walks on different
    // handles do not disturb each other.
    SQLSMALLINT type;
    SQLHANDLE handle;
    if (hstmt) {
        type = SQL_HANDLE_STMT;
        handle = hstmt;
    } else if (hdbc) {
        type = SQL_HANDLE_DBC;
        handle = hdbc;
    } else if (henv) {
        type = SQL_HANDLE_ENV;
        handle = henv;
    } else {
        return SQL_ERROR;
    }
    ErrorHeader* header = handle_error_header(type, handle);
    if (!header) return SQL_INVALID_HANDLE;

    // Setting the position to -1 marks the walk as not started, so the next call counts the
    // records afresh. The state buffer must hold six bytes.
    auto no_data = [&]() -> SQLRETURN {
        header->sqlerror_position = -1;
        if (state) std::memcpy(state, "00000", 6);
        if (message_text && buffer_length > 0) message_text[0] = 0;
        return SQL_NO_DATA;
    };

    // A negative position means not started, a positive one is the next record to return and 0
    // means that all were returned. With three records the calls return 3, 2 and 1, and the fourth
    // call ends the walk. A running statement counts as zero records, so its walk ends at once.
    if (header->sqlerror_position < 0) {
        SQLINTEGER count = 0;
        SQLRETURN rc = odbc::SQLGetDiagField_(type, handle, 0, SQL_DIAG_NUMBER, &count, 0, nullptr);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return rc;
        header->sqlerror_position = count;
    }
    if (header->sqlerror_position == 0) return no_data();
    SQLRETURN rc =
        odbc::SQLGetDiagRec_(type, handle, static_cast<SQLSMALLINT>(header->sqlerror_position),
                             state, native_error, message_text, buffer_length, text_length);
    // The position moves down whatever the result, so a record that cannot be read does not hold
    // up the walk.
    header->sqlerror_position--;
    // The records can have been cleared since they were counted; the walk then ends early and
    // starts over.
    if (rc == SQL_NO_DATA) return no_data();
    if ((rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) && state) {
        // A state without a mapping is returned unchanged in its ODBC 3 form.
        if (const char* odbc2 = map32_sql_state(reinterpret_cast<const char*>(state)))
            std::memcpy(state, odbc2, 6);
    }
    return rc;
}
