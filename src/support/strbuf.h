// Copying text into caller buffers, ODBC style.
//
// copy_str_buffer(out, size, &len, text) copies at most size - 1 bytes and a
// terminating NUL (never splitting a UTF-8 sequence), stores the full length
// of text in *len (when len is given) and returns 1 when the copy was cut,
// else 0. A null out only reports the length (result 0); a size of 0 or less
// writes nothing and reports a cut for non-empty text. The i and l forms take
// 32-bit and SQLLEN lengths. Null text copies as "".
#pragma once

#include <sql.h>

#include <cstddef>

[[nodiscard]] int copy_str_buffer(char* out, int size, SQLSMALLINT* len, const char* text);
[[nodiscard]] int copy_str_bufferi(char* out, int size, SQLINTEGER* len, const char* text);
[[nodiscard]] int copy_str_bufferl(char* out, SQLLEN size, SQLLEN* len, const char* text);
// The same with an explicit text length (text need not be NUL-terminated).
[[nodiscard]] int copy_str_buffern(char* out, SQLLEN size, SQLLEN* len, const char* text,
                                   size_t text_length);
// Appends text to the NUL-terminated contents of out (size bytes in all);
// 1 when cut, else 0.
[[nodiscard]] int cat_str_buffer(char* out, int size, const char* text);
// Case-insensitive (ASCII) comparison: 0 when equal, <0, >0. Null sorts first.
int string_compare(const char* a, const char* b);
int string_ncompare(const char* a, const char* b, size_t n);
// Length of a possibly SQL_NTS-terminated text (negative lengths other than
// SQL_NTS give -1).
SQLLEN text_length(const char* text, SQLLEN length);
