// The typed value record: every column value, literal, parameter and
// intermediate result. Created with NewValue in a pool, released with
// release_value (which frees its long buffer and text).
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>

#include "support/mem.h"
#include "support/nodetag.h"

enum ValueType {
    VALUE_TYPE_INTEGER = 1,
    VALUE_TYPE_DOUBLE = 2,
    VALUE_TYPE_STRING = 3,
    VALUE_TYPE_BIT = 4,
    VALUE_TYPE_BINARY = 5,
    VALUE_TYPE_PARAMETER = 6,
    VALUE_TYPE_DATE = 7,
    VALUE_TYPE_TIME = 8,
    VALUE_TYPE_TIMESTAMP = 9,
    VALUE_TYPE_NUMERIC = 10,
    VALUE_TYPE_NULL = 11,
    VALUE_TYPE_BIGINT = 12,
    VALUE_TYPE_INTERVAL_YEAR = 13,
    VALUE_TYPE_INTERVAL_DAY = 14,
    VALUE_TYPE_CURRENT_DATE = 15,
    VALUE_TYPE_USER = 16,
    VALUE_TYPE_CURRENT_TIME = 17,
    VALUE_TYPE_CURRENT_TIMESTAMP = 18,
    VALUE_TYPE_PINT4 = 19,
    VALUE_TYPE_PINT2 = 20,
    VALUE_TYPE_PINT1 = 21,
    VALUE_TYPE_PDOUBLE = 22,
    VALUE_TYPE_PDATE = 23,
    VALUE_TYPE_PTIME = 24,
    VALUE_TYPE_PTIMESTAMP = 25,
    VALUE_TYPE_PINTERVAL = 26,
    VALUE_TYPE_PNUMERIC = 27,
    VALUE_TYPE_PBIGINT = 28,
    VALUE_TYPE_LONGSTRING = 29,
    VALUE_TYPE_LONGBINARY = 30,
    VALUE_TYPE_WSTRING = 31,
    VALUE_TYPE_IDENTITY = 32,
};

// data_type of a parameter value whose data is still to come (SQLPutData).
constexpr int VALUE_DATA_AT_EXEC = 33;

enum TriValue { VALUE_BOOL_FALSE = 0, VALUE_BOOL_TRUE = 1, VALUE_BOOL_UNKNOWN = 2 };

constexpr int DEFAULT_INTERVAL_LEADING_PRECISION = 2;
constexpr int DEFAULT_INTERVAL_SECONDS_PRECISION = 6;

struct LongBuffer;  // long-data buffer (support/longbuf.h)

struct Value {
    int type;  // T_Value
    int data_type;
    int length;
    int binary_length;
    int char_offset;
    int precision;
    int scale;
    int interval_leading_precision;
    int interval_seconds_precision;
    int isnull;
    LongBuffer* long_buffer;
    int usage;
    MemHandle owning_mh;
    int deferred_read;
    void* deferred_iterator;
    int deferred_column;
    void* deferred_table_arr;
    int sval_in_block;
    union {
        int ival;
        double dval;
        char* sval;
        int64_t bigint;
        SQL_DATE_STRUCT date;
        SQL_TIME_STRUCT time;
        SQL_TIMESTAMP_STRUCT timestamp;
        SQL_INTERVAL_STRUCT interval;
        SQL_NUMERIC_STRUCT numeric;
        int* pival;
        short* psval;
        signed char* ptval;
        double* pdval;
        SQL_DATE_STRUCT* pdate;
        SQL_TIME_STRUCT* ptime;
        SQL_TIMESTAMP_STRUCT* ptimestamp;
        SQL_INTERVAL_STRUCT* pinterval;
        SQL_NUMERIC_STRUCT* pnumeric;
        int64_t* pbigint;
    } x;
};

// ---------------------------------------------------------------------------
// Functions over values. A value's text (sval of strings and binaries) and
// long buffer live in the pool the value was allocated in. Functions that
// change a value's type release what the old type held first, so sval of a
// string, binary, user or wide-string value must be a pool block (any pool)
// or be marked with sval_in_block = 1 when it points elsewhere (then it is
// never freed here). Text whose length field was left 0 is read up to its NUL.

// A new value in pool, of type VALUE_TYPE_NULL, isnull -1 (SQL NULL).
Value* NewValue(MemHandle pool);
// Frees the value's text and long buffer, then the value itself.
void release_value(Value* v);
// Frees only what the value holds (text, long buffer) and makes it NULL.
void clear_value(Value* v);
// Deep copy into pool (a long value's data is copied into a new buffer).
Value* duplicate_value(const Value* v, MemHandle pool);
// Makes dst a deep copy of src, keeping dst's pool; 0, or -1 out of memory.
[[nodiscard]] int copy_value(Value* dst, const Value* src);

// Setters: each makes the value non-null of the named type.
void set_value_to_int(Value* v, int i);
void set_value_to_bigint(Value* v, int64_t i);
void set_value_to_double(Value* v, double d);
void set_value_to_numeric(Value* v, const SQL_NUMERIC_STRUCT* n);
void set_value_to_date(Value* v, const SQL_DATE_STRUCT* d);
void set_value_to_time(Value* v, const SQL_TIME_STRUCT* t);
void set_value_to_timestamp(Value* v, const SQL_TIMESTAMP_STRUCT* ts);
// An interval of the SQLINTERVAL type (1..13) from its base value: months for
// the year-month types, seconds (with fraction) for the day-time types,
// negative for a negative interval (seconds kept to the microsecond); fields
// carried as normalise_interval does.
// Keeps the value's precisions (defaults when 0). 0 or NUM_OVERFLOW.
[[nodiscard]] int set_value_to_interval(Value* v, int interval_type, double base);
void set_value_to_interval_struct(Value* v, const SQL_INTERVAL_STRUCT* iv);
// Copies text (length may be SQL_NTS) as VALUE_TYPE_STRING; -1 out of memory.
[[nodiscard]] int set_value_to_string(Value* v, const char* text, int length);
[[nodiscard]] int set_value_to_binary(Value* v, const void* data, int length);
void set_value_to_null(Value* v);
// VALUE_BOOL_TRUE / FALSE become a bit 1 / 0, VALUE_BOOL_UNKNOWN a NULL bit.
void set_trivalue_in_value(Value* v, int tri);

// Getters read any number-like value (integer, bit, double, bigint, numeric,
// the pointer forms; text is parsed) and convert: doubles and numerics are
// truncated towards zero for the integer getters. NULL reads as 0.
int get_int_from_value(const Value* v);
double get_double_from_value(const Value* v);
int64_t get_bigint_from_value(const Value* v);
// Exact numeric of a number-like value at the value's own scale; a NUM_* code.
[[nodiscard]] int get_numeric_from_value(const Value* v, SQL_NUMERIC_STRUCT* out);
// VALUE_BOOL_UNKNOWN for NULL, TRUE for any non-zero number, else FALSE.
int get_trivalue_from_value(const Value* v);
// An interval's base value (months or seconds); a number's value otherwise.
double get_base_value(const Value* v);
// The value type (VALUE_TYPE_*) behind a pointer form (PINT4 -> INTEGER ...).
int get_base_type(int value_type);

// The value as text in pool: numbers, dates, times ("%04d-%02d-%02d",
// "%02d:%02d:%02d", timestamps with a fraction only when non-zero), numerics
// (numeric_to_string), intervals (interval_as_text flag 0), binary as
// upper-case hexadecimal, long values read whole. Doubles use the shortest
// text that reads back to the same double. Null for a NULL value or when
// memory runs out.
char* value_as_text(const Value* v, MemHandle pool);

// Value type of an ODBC SQL type code; 0 for an unknown code.
int sql_to_value_type(int sql_type);

// Ordering of two values of comparable types: numbers by value, text and
// binary bytewise (a shorter prefix first), dates, times, timestamps and
// intervals chronologically. NULL sorts before everything and equals NULL.
int compare_values(const Value* a, const Value* b);

// Value images (sort and spill records): a header of three 4-byte fields,
// length, binary length, value type, then the data: 4 bytes for integers
// and bits, 8 for doubles and big integers, 6 for dates and times, 16 for
// timestamps, 19 for numerics, 28 for intervals, the text with its NUL, or
// the binary bytes. A NULL value has length -1. An all-zero image (room never
// written) also reads as NULL. Long values have no image (header only).
constexpr int DM_HEADER_SIZE = 12;
// Room for the data of a value of the SQL type (the header comes on top).
int get_dm_length(int sql_type, int octet_length);
// Writes v into image, which has room bytes including the header. 0, 1 when
// text or binary data had to be cut to the room, -1 when room < the header.
int value_to_dm(const Value* v, void* image, int room);
// Rebuilds v (text copied into v's pool) from an image; 0 or -1.
int dm_to_value(const void* image, Value* v);
// Orders two images like compare_values; value_type is used when an image's
// header does not carry one.
int compare_dm(int value_type, const void* a, const void* b);
