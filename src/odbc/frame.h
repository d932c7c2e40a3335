// The exception firewall of the exported entry points.
//
// Every exported function runs its body through `guarded`, so nothing ever
// unwinds into the driver manager: std::bad_alloc becomes HY001 "Memory
// allocation error", any other exception an HY000 diagnostic with its text.
// Posting itself may fail under memory pressure; that failure is swallowed
// and SQL_ERROR still returned.
//
// The shape of an exported statement function:
//
//   extern "C" SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT h, SQLSMALLINT* count) {
//       Handle_Stmt* stmt = as_stmt(h);                       // 1. tag check
//       if (!stmt) return SQL_INVALID_HANDLE;
//       return guarded(stmt->error_header, [&]() -> SQLRETURN {
//           SQLRETURN rc;
//           if (begin_stmt_call(stmt, SQL_API_SQLNUMRESULTCOLS, &rc)) return rc;  // 2, 3
//           if (stmt_state_transition(0, stmt, SQL_API_SQLNUMRESULTCOLS) != 0)   // 4
//               return SQL_ERROR;
//           if (!count) return POST_ERROR(stmt->error_header, SQL_ERROR_HY009); // 5
//           rc = odbc::SQLNumResultCols_(stmt, count);                                 // 6
//           if (stmt_state_transition(1, stmt, SQL_API_SQLNUMRESULTCOLS) != 0)   // 7
//               return SQL_ERROR;
//           return rc;                                                           // 8
//       });
//   }
//
// Connection, environment and descriptor functions use begin_call instead
// of begin_stmt_call. Inside the driver, call the internal `odbc::SQLXxx_` forms,
// never an exported SQLXxx: in a process that loaded the driver manager the
// exported name binds to the driver manager's function.
#pragma once

#include <exception>
#include <new>

#include "odbc/handles.h"

namespace frame_detail {

inline void post_quietly(ErrorHeader* header, const char* state, const char* message) noexcept {
    try {
        SetReturnCode(header, SQL_ERROR);
        PostError(header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, "ISO 9075", state, "%s", message);
    } catch (...) {
    }
}

}  // namespace frame_detail

template <typename Body>
SQLRETURN guarded(ErrorHeader* header, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        frame_detail::post_quietly(header, "HY001", "Memory allocation error");
    } catch (const std::exception& e) {
        try {
            SetReturnCode(header, SQL_ERROR);
            PostError(header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_HY000, e.what());
        } catch (...) {
        }
    } catch (...) {
        frame_detail::post_quietly(header, "HY000", "General error: unexpected failure");
    }
    return SQL_ERROR;
}

// The first steps of the call frame for a handle: tag check (done by the
// caller through as_env/as_dbc/as_stmt/as_desc) and clearing the diagnostics.
inline void begin_call(ErrorHeader* header) {
    SetupErrorHeader(header, SQL_SUCCESS);
}

// Post a standard diagnostic (SQL_ERROR_xxxxx) and give the matching return
// code: SQL_ERROR, or SQL_SUCCESS_WITH_INFO for a warning.
#define POST_ERROR(header, ...) \
    (PostStandard((header), __VA_ARGS__), static_cast<SQLRETURN>(GetReturnCode(header)))
