// Exported parameter calls (SQLBindParameter and its ODBC 2 forms
// SQLBindParam and SQLSetParam, SQLNumParams, SQLDescribeParam,
// SQLParamData, SQLPutData, SQLParamOptions) and SQLNativeSql(W), which
// prints a statement back in the form the driver reads it.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "odbc/frame.h"
#include "odbc/handles.h"
#include "odbc/param.h"
#include "odbc/wide.h"
#include "sql/sql92.h"

namespace {

// Shared frame for the statement calls that hand their work to the odbc functions. The handle is
// checked before its error header is touched, then begin_stmt_call gets the ODBC function code and
// can end the call with its own return code. body runs only when it returns false, so a body can
// count on a non-null stmt.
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

// The printed form of a statement text: SQL_SUCCESS with the text, or
// SQL_ERROR with the diagnostic posted on the connection.
SQLRETURN native_text(Handle_Dbc* dbc, const char* text, SQLINTEGER length, std::string* out) {
    // native_sql has already turned away a null text and every negative length but SQL_NTS, so the
    // cast cannot wrap. A length of 0 gives an empty statement text.
    const size_t n = length == SQL_NTS ? strlen(text) : static_cast<size_t>(length);
    // The pool serves this one call. Both allocation failures share the exit below, which is why
    // pool is tested again there before it is released.
    MemHandle pool = cv_mem_alloc_handle(dbc->root_mem_handle);
    PARSEHANDLE parse = pool ? sql92_alloc_handle(pool) : nullptr;
    if (!parse) {
        if (pool) cv_mem_release_handle(pool);
        return POST_ERROR(dbc->error_header, SQL_ERROR_HY001);
    }
    std::string copy(text, n);  // the parser changes its input
    SQLRETURN rc = SQL_SUCCESS;
    if (sql92_parse(parse, copy.data(), 0, nullptr) != 0) {
        // The message comes from the parse handle, so it is fetched and posted before that handle
        // is freed below. A null message is printed as an empty string.
        const char* why = sql92_geterror(parse);
        SetReturnCode(dbc->error_header, SQL_ERROR);
        PostError(dbc->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, "ISO 9075", "42000",
                  "Syntax error or access violation \"%s\"", why ? why : "");
        rc = SQL_ERROR;
    } else {
        // The text is handed over in pieces. The lambda captures nothing so that it can pass as a
        // plain function pointer, and out travels through the void pointer instead. Pieces are
        // appended, so out has to be empty on entry, as it is in both callers.
        sql92_dump(
            parse,
            [](const char* piece, void* arg) { static_cast<std::string*>(arg)->append(piece); },
            out);
    }
    // The parse handle was allocated from pool, so it goes first and the pool after it.
    sql92_free_handle(parse);
    cv_mem_release_handle(pool);
    return rc;
}

// The frame of SQLNativeSql: argument checks, state check, the printed text.
SQLRETURN native_sql(SQLHDBC handle, const char* text, SQLINTEGER length, bool has_buffer,
                     SQLINTEGER buffer_length, std::string* out) {
    Handle_Dbc* dbc = as_dbc(handle);
    if (!dbc) return SQL_INVALID_HANDLE;
    // Runs before the argument checks because each of them posts to this error header.
    begin_call(dbc->error_header);
    if (!text) return POST_ERROR(dbc->error_header, SQL_ERROR_HY009);
    // buffer_length matters only when there is an output buffer. Demanding at least 1 leaves room
    // for the terminator and keeps the callers' buffer_length - 1 from going below zero.
    if ((length < 0 && length != SQL_NTS) || (has_buffer && buffer_length < 1))
        return POST_ERROR(dbc->error_header, SQL_ERROR_HY090);
    // The state is checked only after the arguments, so a call with a bad argument gets the
    // argument's diagnostic.
    if (dbc_state_transition(0, dbc, SQL_API_SQLNATIVESQL) != 0) return SQL_ERROR;
    return native_text(dbc, text, length, out);
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT io_type,
                                   SQLSMALLINT c_type, SQLSMALLINT sql_type, SQLULEN column_size,
                                   SQLSMALLINT decimal_digits, SQLPOINTER buffer,
                                   SQLLEN buffer_length, SQLLEN* length_indicator) {
    return on_stmt(handle, SQL_API_SQLBINDPARAMETER, [&](Handle_Stmt* stmt) {
        return odbc::bind_parameter(stmt, number, io_type, c_type, sql_type, column_size,
                                    decimal_digits, buffer, buffer_length, length_indicator);
    });
}

SQLRETURN SQL_API SQLBindParam(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT c_type,
                               SQLSMALLINT sql_type, SQLULEN column_size,
                               SQLSMALLINT decimal_digits, SQLPOINTER buffer,
                               SQLLEN* length_indicator) {
    // Uses the function code of SQLBindParameter, so begin_stmt_call sees the two calls as the
    // same one. This form has no direction or buffer length argument: the parameter is bound as
    // input with a length of 0.
    return on_stmt(handle, SQL_API_SQLBINDPARAMETER, [&](Handle_Stmt* stmt) {
        return odbc::bind_parameter(stmt, number, SQL_PARAM_INPUT, c_type, sql_type, column_size,
                                    decimal_digits, buffer, 0, length_indicator);
    });
}

SQLRETURN SQL_API SQLSetParam(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT c_type,
                              SQLSMALLINT sql_type, SQLULEN column_size, SQLSMALLINT decimal_digits,
                              SQLPOINTER buffer, SQLLEN* length_indicator) {
    // Like SQLBindParam, but the buffer length passed on is SQL_SETPARAM_VALUE_MAX, the ODBC
    // constant for callers that give no maximum.
    return on_stmt(handle, SQL_API_SQLBINDPARAMETER, [&](Handle_Stmt* stmt) {
        return odbc::bind_parameter(stmt, number, SQL_PARAM_INPUT, c_type, sql_type, column_size,
                                    decimal_digits, buffer, SQL_SETPARAM_VALUE_MAX,
                                    length_indicator);
    });
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT handle, SQLSMALLINT* count) {
    return on_stmt(handle, SQL_API_SQLNUMPARAMS,
                   [&](Handle_Stmt* stmt) { return odbc::num_params(stmt, count); });
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT* sql_type,
                                   SQLULEN* size, SQLSMALLINT* decimal_digits,
                                   SQLSMALLINT* nullable) {
    return on_stmt(handle, SQL_API_SQLDESCRIBEPARAM, [&](Handle_Stmt* stmt) {
        return odbc::describe_param(stmt, number, sql_type, size, decimal_digits, nullable);
    });
}

SQLRETURN SQL_API SQLParamData(SQLHSTMT handle, SQLPOINTER* value) {
    return on_stmt(handle, SQL_API_SQLPARAMDATA,
                   [&](Handle_Stmt* stmt) { return odbc::param_data(stmt, value); });
}

SQLRETURN SQL_API SQLPutData(SQLHSTMT handle, SQLPOINTER data, SQLLEN length) {
    return on_stmt(handle, SQL_API_SQLPUTDATA,
                   [&](Handle_Stmt* stmt) { return odbc::put_data(stmt, data, length); });
}

SQLRETURN SQL_API SQLParamOptions(SQLHSTMT handle, SQLULEN rows, SQLULEN* rows_processed) {
    // Works through two statement attributes rather than on_stmt, so the handle is the only thing
    // checked here.
    if (!as_stmt(handle)) return SQL_INVALID_HANDLE;
    // The row count travels by value inside the pointer argument, not as the address of rows.
    SQLRETURN first = SQLSetStmtAttr(handle, SQL_ATTR_PARAMSET_SIZE,
                                     reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(rows)), 0);
    if (!SQL_SUCCEEDED(first)) return first;
    // Reached only when the array size was accepted. If this second call fails, its code is
    // returned and the size set above stays in force.
    SQLRETURN second = SQLSetStmtAttr(handle, SQL_ATTR_PARAMS_PROCESSED_PTR, rows_processed, 0);
    if (!SQL_SUCCEEDED(second)) return second;
    // Both calls succeeded here, so a warning from either one must show in the result; otherwise
    // first is SQL_SUCCESS.
    return first == SQL_SUCCESS_WITH_INFO || second == SQL_SUCCESS_WITH_INFO ? SQL_SUCCESS_WITH_INFO
                                                                             : first;
}

SQLRETURN SQL_API SQLNativeSql(SQLHDBC handle, SQLCHAR* in_text, SQLINTEGER in_length,
                               SQLCHAR* out_text, SQLINTEGER buffer_length,
                               SQLINTEGER* out_length) {
    // The handle is resolved here as well as in native_sql because guarded needs the error header.
    Handle_Dbc* dbc = as_dbc(handle);
    if (!dbc) return SQL_INVALID_HANDLE;
    return guarded(dbc->error_header, [&]() -> SQLRETURN {
        std::string text;
        SQLRETURN rc = native_sql(handle, reinterpret_cast<const char*>(in_text), in_length,
                                  out_text != nullptr, buffer_length, &text);
        if (rc != SQL_SUCCESS) return rc;
        // The full length in bytes, without the terminator, is stored before any cut, so the
        // caller can learn the size needed even with no output buffer.
        if (out_length) *out_length = static_cast<SQLINTEGER>(text.size());
        if (!out_text) return SQL_SUCCESS;
        // Whole UTF-8 characters only.
        size_t n = text.size();
        // text[n] is the first byte left out; while it is a continuation byte the cut would split
        // a character, so it moves back. With a 5-byte buffer and "abc" followed by C3 A9, n
        // starts at 4, text[4] is A9, and n becomes 3: "abc" is returned.
        if (n > static_cast<size_t>(buffer_length - 1)) {
            n = static_cast<size_t>(buffer_length - 1);
            while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        }
        memcpy(out_text, text.data(), n);
        out_text[n] = 0;
        if (n < text.size()) return POST_ERROR(dbc->error_header, SQL_ERROR_01004);
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLNativeSqlW(SQLHDBC handle, SQLWCHAR* in_text, SQLINTEGER in_length,
                                SQLWCHAR* out_text, SQLINTEGER buffer_length,
                                SQLINTEGER* out_length) {
    Handle_Dbc* dbc = as_dbc(handle);
    if (!dbc) return SQL_INVALID_HANDLE;
    return guarded(dbc->error_header, [&]() -> SQLRETURN {
        // Checked before the conversion, which takes in_length by address; native_sql is given
        // SQL_NTS and could not catch a bad length. begin_call is needed here because native_sql
        // is not reached on this path.
        if (in_length < 0 && in_length != SQL_NTS) {
            begin_call(dbc->error_header);
            return POST_ERROR(dbc->error_header, SQL_ERROR_HY090);
        }
        auto narrow = to_c_string_i(in_text, &in_length);
        std::string text;
        // A null narrow becomes a null text, which native_sql reports as HY009.
        SQLRETURN rc = native_sql(handle, narrow ? narrow->c_str() : nullptr, SQL_NTS,
                                  out_text != nullptr, buffer_length, &text);
        if (rc != SQL_SUCCESS) return rc;
        std::vector<SQLWCHAR> units = odbc::utf8_to_utf16(text);
        // Lengths in this form are counted in UTF-16 units, for out_length and buffer_length
        // alike, and only memcpy needs bytes.
        if (out_length) *out_length = static_cast<SQLINTEGER>(units.size());
        if (!out_text) return SQL_SUCCESS;
        size_t n = units.size();
        if (n > static_cast<size_t>(buffer_length - 1)) {
            // With buffer_length 3 and the units 0061 D83D DE00, n starts at 2, the last kept unit
            // is the high half D83D, and n drops to 1.
            n = static_cast<size_t>(buffer_length - 1);
            // Never half a surrogate pair.
            if (n > 0 && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF) --n;
        }
        // An empty vector may have a null data pointer, so the copy is skipped and only the
        // terminator is written.
        if (n) memcpy(out_text, units.data(), n * sizeof(SQLWCHAR));
        out_text[n] = 0;
        if (n < units.size()) return POST_ERROR(dbc->error_header, SQL_ERROR_01004);
        return SQL_SUCCESS;
    });
}

}  // extern "C"
