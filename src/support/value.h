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
