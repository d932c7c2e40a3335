// Conversion of engine values into application buffers.
//
// Every column value that reaches the application goes through extract_data:
// SQLGetData calls it for one column, the rowset calls it for every bound
// column of a fetched row, and the information schema reads internal
// statements through it. extract_string is the text
// formatter shared with CAST to character.
//
// Interface:
//   extract_data(stmt, col, c_type, interval_code, buf, buflen, ind, len, reset)
//       looks the column up in the statement's IRD (0 = bookmark) and
//       converts its value;
//   extract_value(stmt, column, ...)  the same for a column already looked up;
//   extract_string / extract_nstring / extract_interval  single targets.
// Results: 0 SQL_SUCCESS, 1 SQL_SUCCESS_WITH_INFO (01004, 01S07 posted),
// 100 SQL_NO_DATA (a text or binary value already read to its end), -1 with
// one diagnostic posted on the statement.
//
// Algorithm: the value's type is reduced to a value class (pointer forms are
// read through, wide text is text); the C type selects a row of the
// conversion matrix (convert.cpp), and the row's entry for the value class is
// the converter; a missing entry is 07006. Text and binary values are read
// in pieces: `char_offset` is the read position (bytes of the value) and
// becomes CONVERT_OFFSET_DONE once the last piece has been handed out, so the
// following call answers SQL_NO_DATA; reset_offset (or a new value, whose
// setters clear char_offset) starts again. Long values read through their
// long-data buffer the same way.
// A caller that wants a value whole every time (the rowset copying bound
// columns, the information schema reading catalog rows) passes reset_offset 1,
// so that a second read of the same value does not answer SQL_NO_DATA.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstring>

#include "dal/dal.h"
#include "odbc/handles.h"
#include "support/value.h"

struct ColumnDataType;

// char_offset of a text or binary value whose last piece has been read.
constexpr int CONVERT_OFFSET_DONE = -1;

// What the conversion needs to know of a result column.
struct ConvertColumn {
    Value* value;   // the column's current value (null: could not be read)
    int sql_type;   // the column's concise SQL type (decides SQL_C_DEFAULT)
    int precision;  // precision and scale for SQL_C_NUMERIC targets
    int scale;
};

// Converts one column value; the frame of extract_data after the look-up.
// indicator_ptr receives SQL_NULL_DATA for NULL (22002 when it is missing)
// and 0 otherwise when it is a pointer of its own; octet_length_ptr receives
// the length of the data (bytes; for text the length still to come before
// this piece, without the terminator).
[[nodiscard]] int extract_value(Handle_Stmt* stmt, const ConvertColumn& column, int target_type,
                                int datetime_interval_code, void* target_ptr, SQLLEN buffer_length,
                                SQLLEN* indicator_ptr, SQLLEN* octet_length_ptr, int reset_offset);

// The single-target formatters (CAST to character uses extract_string)
// always convert the whole value from its start and leave its read position
// as it was, so the same value converts the same way every time; a text cut
// to the buffer gives 01004.
// Writes the value as narrow (UTF-8) text with a terminating NUL.
[[nodiscard]] int extract_string(Handle_Stmt* stmt, void* target_ptr, SQLLEN buffer_length,
                                 SQLLEN* len_ptr, Value* value);
// Writes the value as UTF-16 text with a terminating 0 unit; lengths in bytes.
[[nodiscard]] int extract_nstring(Handle_Stmt* stmt, void* target_ptr, SQLLEN buffer_length,
                                  SQLLEN* len_ptr, Value* value);
// Writes an SQL_INTERVAL_STRUCT of the interval C type (101 to 113).
[[nodiscard]] int extract_interval(Handle_Stmt* stmt, int target_type, void* target_ptr,
                                   SQLLEN buffer_length, SQLLEN* len_ptr, Value* value);

// Where row `row_offset` of a bound column's buffers lies. Row-wise binding
// (bind_type > 0, the size of one row's structure) steps every pointer by
// bind_type bytes per row; column-wise binding (bind_type 0) steps the data
// by buffer_length bytes and the length and indicator arrays by one SQLLEN.
// A bind offset (SQL_ATTR_ROW_BIND_OFFSET_PTR, may be null) is added to every
// pointer. A null pointer stays null (nothing bound there).
// A length or indicator the application keeps at any byte of its buffer
// (row-wise arrays are not always aligned), read without assuming alignment.
inline SQLLEN load_length(const SQLLEN* p) {
    SQLLEN n;
    std::memcpy(&n, p, sizeof n);
    return n;
}
inline void store_length(SQLLEN* p, SQLLEN n) {
    std::memcpy(p, &n, sizeof n);
}

struct BoundTarget {
    void* data;
    SQLLEN* indicator;
    SQLLEN* octet_length;
};
// Bytes one element of a bound array of C type c_type takes: the size of a
// fixed-length type, else buffer_length (what the application gave).
SQLLEN fixed_element_size(int c_type, SQLLEN buffer_length);

BoundTarget locate_bound_target(void* data_ptr, SQLLEN* indicator_ptr, SQLLEN* octet_length_ptr,
                                SQLLEN buffer_length, int bind_type, int row_offset,
                                const SQLLEN* bind_offset_ptr);

// The C type SQL_C_DEFAULT stands for with a column of the SQL type.
int default_c_type(int sql_type);

// Bytes a sort or rowset reserves for a value of the SQL type: character and
// binary types their octet length + 1, fixed types their structure's size,
// long types 0 (they live in long-data buffers).
int get_length_of_type(int sql_type, int octet_length);
int get_length(const ColumnDataType* type);
template <typename Field>
int get_length_from_field(const Field* field) {
    return get_length_of_type(field->concise_type, field->octet_length);
}

// The frame of extract_data over the IRD records `fields` (count + 1 of
// them, record 0 the bookmark): the column look-up (07009 above count), the
// bookmark value for column 0, the deferred read of a value from the data
// access layer (dal::read_deferred), then extract_value. Field is the
// descriptor record type (value, concise_type, precision, scale).
template <typename Field>
[[nodiscard]] int extract_column(Handle_Stmt* stmt, const Field* fields, int count, int col_num,
                                 int target_type, int datetime_interval_code, void* target_ptr,
                                 SQLLEN buffer_length, SQLLEN* indicator_ptr,
                                 SQLLEN* octet_length_ptr, int reset_offset);

// Column col_num of the statement's current row, read from its
// implementation row descriptor (convert.cpp): what the information schema
// and the fetch code read rows with.
[[nodiscard]] int extract_data(Handle_Stmt* stmt, int col_num, int target_type,
                               int datetime_interval_code, void* target_ptr, SQLLEN buffer_length,
                               SQLLEN* indicator_ptr, SQLLEN* octet_length_ptr, int reset_offset);

// Failure helpers of the frame (convert.cpp).
[[nodiscard]] int convert_bad_column(Handle_Stmt* stmt);
[[nodiscard]] int convert_unreadable_value(Handle_Stmt* stmt);

template <typename Field>
int extract_column(Handle_Stmt* stmt, const Field* fields, int count, int col_num, int target_type,
                   int datetime_interval_code, void* target_ptr, SQLLEN buffer_length,
                   SQLLEN* indicator_ptr, SQLLEN* octet_length_ptr, int reset_offset) {
    if (col_num < 0 || col_num > count || (col_num > 0 && !fields)) return convert_bad_column(stmt);
    ConvertColumn column{};
    if (col_num == 0) {
        column.value = &stmt->bookmark;
        column.sql_type = SQL_INTEGER;
    } else {
        const Field& f = fields[col_num];
        column.value = f.value;
        column.sql_type = f.concise_type;
        column.precision = f.precision;
        column.scale = f.scale;
    }
    if (column.value && column.value->deferred_read) {
        if (dal::read_deferred(*column.value) < 0) column.value = nullptr;
    }
    if (!column.value) return convert_unreadable_value(stmt);
    return extract_value(stmt, column, target_type, datetime_interval_code, target_ptr,
                         buffer_length, indicator_ptr, octet_length_ptr, reset_offset);
}
