// The API calls of a statement: how many requests its execution (and, for
// a forward-only query, the fetching to its end) sent to the service, and
// the service's remaining call budget after it (the server's counts when
// its replies carried them, else the rate limiter's own).
//
// Read with SQLGetStmtAttr (driver-specific attributes, SQLLEN values like
// the driver's other integer attributes):
//   SQL_ATTR_CV_API_CALLS             16384  calls of the last execution
//   SQL_ATTR_CV_API_MINUTE_REMAINING  16385  calls left this minute (-1: unknown)
//   SQL_ATTR_CV_API_DAY_REMAINING     16386  calls left today (-1: unknown)
// With the connection key "call_info" set to 1, SQLExecute and SQLExecDirect
// also report them as an informational diagnostic (01000, with
// SQL_SUCCESS_WITH_INFO).
#pragma once

#include <sql.h>

struct Handle_Stmt;

constexpr SQLINTEGER SQL_ATTR_CV_API_CALLS = 16384;  // SQL_DRIVER_STMT_ATTR_BASE + 0
constexpr SQLINTEGER SQL_ATTR_CV_API_MINUTE_REMAINING = 16385;
constexpr SQLINTEGER SQL_ATTR_CV_API_DAY_REMAINING = 16386;

namespace odbc {

// Before an execution: the connection's call count so far.
void call_count_begin(Handle_Stmt* stmt);
// After the execution, and again when a forward-only query's rows run out:
// the calls since call_count_begin and the remaining budget.
void call_count_end(Handle_Stmt* stmt);
// With "call_info" set: posts the counts as 01000; true when posted.
bool call_count_report(Handle_Stmt* stmt);
// The value of one of the attributes above; false for another attribute.
bool call_count_attribute(const Handle_Stmt* stmt, SQLINTEGER attribute, SQLLEN* value);

}  // namespace odbc
