// Parameters of prepared statements: binding (SQLBindParameter and its
// ODBC 2 forms), description (SQLNumParams, SQLDescribeParam), conversion of
// the bound application buffers into values before each execution, data at
// execution (SQLParamData, SQLPutData) and arrays of parameter sets.
//
// A bound parameter n is record n of the current APD (C type, buffer,
// lengths) and record n of the current IPD (SQL type, column size, decimal
// digits and the converted `value`, which the engine reads through
// StatementHost::parameter).
//
// Order of calls around an execution (statement.cpp):
//   describe_parameters(stmt)          after a statement text was taken in
//   start_data_at_exec(stmt, fn)       before executing: 1 asks for data
//   begin_parameter_sets(stmt)         first set converted, status array reset
//   ... the engine runs; for a query it asks next_parameter_set() when the
//   rows of one set are exhausted ...
//   finish_parameter_sets(stmt)        rows-processed pointer
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "odbc/handles.h"

namespace odbc {

// --- Binding and description (param.cpp) -----------------------------------
SQLRETURN bind_parameter(Handle_Stmt* stmt, SQLUSMALLINT number, SQLSMALLINT io_type,
                         SQLSMALLINT c_type, SQLSMALLINT sql_type, SQLULEN column_size,
                         SQLSMALLINT decimal_digits, SQLPOINTER buffer, SQLLEN buffer_length,
                         SQLLEN* length_indicator);
SQLRETURN num_params(Handle_Stmt* stmt, SQLSMALLINT* count);
SQLRETURN describe_param(Handle_Stmt* stmt, SQLUSMALLINT number, SQLSMALLINT* sql_type,
                         SQLULEN* size, SQLSMALLINT* decimal_digits, SQLSMALLINT* nullable);
SQLRETURN param_data(Handle_Stmt* stmt, SQLPOINTER* value);
SQLRETURN put_data(Handle_Stmt* stmt, SQLPOINTER data, SQLLEN length);

// The number of parameter markers of the statement's parse (0 without one).
int marker_count(const Handle_Stmt* stmt);

// Describes the markers of the current exec node into the IPD (when
// automatic population is on). 0, or -1 with HY001 posted.
[[nodiscard]] int describe_parameters(Handle_Stmt* stmt);

// Before an execution by SQLExecDirect or SQLExecute (function): clears the
// values of data-at-execution parameters and, when one asks for data, enters
// S8 and gives 1 (the call returns SQL_NEED_DATA). 0 when no parameter asks
// for data, -1 with a diagnostic when a parameter is not bound.
[[nodiscard]] int start_data_at_exec(Handle_Stmt* stmt, int function);

// Converts the parameters of the first parameter set (param_offset 0) and
// resets the status array: 0, 1 (a conversion gave information), -1.
[[nodiscard]] int begin_parameter_sets(Handle_Stmt* stmt);
// Moves to the next parameter set to be processed and converts it: true when
// there is one (its status is set), false at the end of the array.
bool next_parameter_set(Handle_Stmt* stmt);
// After an execution: the rows-processed pointer and the status of the last
// set processed.
void finish_parameter_sets(Handle_Stmt* stmt, int result);

// --- Conversion (param_convert.cpp) -----------------------------------------

// Converts one application value (or one piece of it, appended to `current`)
// into a parameter value of the SQL type. length_ptr and indicator_ptr may be
// null; data may be null only for SQL NULL. Returns the value (current, or a
// new one in pool), or null with a diagnostic posted on the statement.
// *info is set to 1 when a diagnostic of class 01 was posted.
Value* extract_value_from_param(Handle_Stmt* stmt, const void* data, const SQLLEN* length_ptr,
                                int c_type, const SQLLEN* indicator_ptr, int sql_type,
                                SQLULEN column_size, int decimal_digits, MemHandle pool,
                                Value* current, bool piece, int* info);

// The literal text of dates, times, timestamps and intervals (with or
// without the ODBC escape braces): 0, or -1 with 22007 (22015 for intervals)
// posted on the statement.
[[nodiscard]] int parse_date_value(Handle_Stmt* stmt, const char* text, SQL_DATE_STRUCT* out);
[[nodiscard]] int parse_time_value(Handle_Stmt* stmt, const char* text, SQL_TIME_STRUCT* out);
[[nodiscard]] int parse_timestamp_value(Handle_Stmt* stmt, const char* text,
                                        SQL_TIMESTAMP_STRUCT* out);
[[nodiscard]] int parse_interval_value(Handle_Stmt* stmt, const char* text, Value* out,
                                       int interval_code);

// UTF-16 text (units, or up to a 0 unit with SQL_NTS) as UTF-8; a pair of
// surrogates becomes one four-byte sequence, a lone surrogate U+FFFD.
std::string utf16_to_utf8(const SQLWCHAR* text, size_t units);
// UTF-8 text as UTF-16 units (characters above U+FFFF as surrogate pairs;
// a byte that starts no valid sequence is read as Latin-1).
std::vector<SQLWCHAR> utf8_to_utf16(const std::string& text);
// The number of UTF-16 units that UTF-8 text takes.
size_t utf16_length(const std::string& text);

}  // namespace odbc
