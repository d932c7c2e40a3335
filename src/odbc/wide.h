// Conversions between the wide (UTF-16) forms of the ODBC calls and the
// narrow (UTF-8) text used everywhere inside the driver.
//
// Inputs: to_c_string_s/_i/_l convert an application's UTF-16 text (16-, 32-
// or 64-bit length, SQL_NTS allowed) to UTF-8 (a surrogate pair becomes one
// four-byte sequence, a lone surrogate U+FFFD); a null input
// gives nullopt, a non-positive length (other than SQL_NTS) an empty text.
// The length is replaced by the byte length of the result.
//
// Outputs: from_c_string_s/_i/_l widen, in place, narrow text that a narrow
// worker has written into the caller's buffer: the UTF-8 text becomes UTF-16
// (characters above U+FFFF as surrogate pairs, never cut in half; a byte
// that is not UTF-8 is read as Latin-1). With is_strfunc the lengths and
// BufferLength count UTF-16 units; otherwise bytes (the returned length is
// twice the units). A result that had to be cut gives SQL_SUCCESS_WITH_INFO. Only
// applied to SQL_SUCCESS / SQL_SUCCESS_WITH_INFO results; others pass through.
#pragma once

#include <sql.h>
#include <sqlucode.h>

#include <optional>
#include <string>

std::optional<std::string> to_c_string_s(const SQLWCHAR* instr, SQLSMALLINT* len);
std::optional<std::string> to_c_string_i(const SQLWCHAR* instr, SQLINTEGER* len);
std::optional<std::string> to_c_string_l(const SQLWCHAR* instr, SQLLEN* len);

SQLRETURN from_c_string_s(SQLPOINTER outstr, SQLLEN buffer_length, SQLSMALLINT* lenptr,
                          SQLRETURN ret, int is_strfunc);
SQLRETURN from_c_string_i(SQLPOINTER outstr, SQLLEN buffer_length, SQLINTEGER* lenptr,
                          SQLRETURN ret, int is_strfunc);
SQLRETURN from_c_string_l(SQLPOINTER outstr, SQLLEN buffer_length, SQLLEN* lenptr, SQLRETURN ret,
                          int is_strfunc);
