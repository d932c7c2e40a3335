// Descriptor records and the record-array housekeeping.
//
// A descriptor (Handle_Desc) carries `count` + 1 Desc_Field records in
// `fields`, allocated from its record pool `memhandle`; record 0 is the
// bookmark record. A descriptor without records has `fields` null; `count`
// may be -1 after trim_desc found nothing bound at all.
//
// Housekeeping, in the order the callers use it:
//   create_bookmark_field(desc)        make sure record 0 exists
//   expand_desc(desc, n, bookmarks)    grow to hold record n
//   setup_types(type, rec, version)    give a record its type fields
//   contract_desc / trim_desc          shrink (application descriptors)
// The record pool is taken from the descriptor's root pool the first time a
// record array is needed, so a descriptor whose pool was never created (or
// was released) still grows.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include "odbc/handles.h"

// One descriptor record (record 0 is the bookmark record).
struct Desc_Field {
    int type;                      // record tag (T_HANDLE_204)
    int desc_type;                 // SQL_DESC_TYPE (9 for date/time, 10 for interval types)
    int auto_unique;               // SQL_DESC_AUTO_UNIQUE_VALUE
    char* base_column_name;        // SQL_DESC_BASE_COLUMN_NAME
    char* base_table_name;         // SQL_DESC_BASE_TABLE_NAME
    int case_sensitive;            // SQL_DESC_CASE_SENSITIVE
    char* catalog_name;            // SQL_DESC_CATALOG_NAME
    short concise_type;            // SQL_DESC_CONCISE_TYPE: SQL type (IRD/IPD) or C type (ARD/APD)
    void* data_ptr;                // SQL_DESC_DATA_PTR; null when unbound
    short datetime_interval_code;  // SQL_DESC_DATETIME_INTERVAL_CODE
    int datetime_interval_precision;  // SQL_DESC_DATETIME_INTERVAL_PRECISION
    int display_size;                 // SQL_DESC_DISPLAY_SIZE
    short fixed_prec_scale;           // SQL_DESC_FIXED_PREC_SCALE
    SQLLEN* indicator_ptr;            // SQL_DESC_INDICATOR_PTR
    char* label;                      // SQL_DESC_LABEL (the column heading)
    int length;                       // SQL_DESC_LENGTH
    char literal_prefix[64];          // SQL_DESC_LITERAL_PREFIX
    char literal_suffix[64];          // SQL_DESC_LITERAL_SUFFIX
    char local_type_name[64];         // SQL_DESC_LOCAL_TYPE_NAME
    char* name;                       // SQL_DESC_NAME
    short nullable;                   // SQL_DESC_NULLABLE
    int num_prec_radix;               // SQL_DESC_NUM_PREC_RADIX
    int octet_length;                 // SQL_DESC_OCTET_LENGTH (ARD/APD: the buffer length)
    SQLLEN* octet_length_ptr;         // SQL_DESC_OCTET_LENGTH_PTR
    short parameter_type;             // SQL_DESC_PARAMETER_TYPE
    short precision;                  // SQL_DESC_PRECISION
    short scale;                      // SQL_DESC_SCALE
    char* schema_name;                // SQL_DESC_SCHEMA_NAME
    short searchable;                 // SQL_DESC_SEARCHABLE
    char* table_name;                 // SQL_DESC_TABLE_NAME
    char type_name[64];               // SQL_DESC_TYPE_NAME
    short unnamed;                    // SQL_DESC_UNNAMED
    short unsig;                      // SQL_DESC_UNSIGNED
    short updateable;                 // SQL_DESC_UPDATABLE
    Value* value;                     // current column value (IRD) or converted parameter (IPD)
    int value_planted_from_sort;      // the value was placed by a sort
    int column_needed;                // the query needs the column
    int deferred_value;               // the value is read from the data access layer when asked for
    void* deferred_sr;
    void* deferred_stmt;
    int deferred_mh;
    int deferred_null;
    int deferred_null_set;
};

// Largest record number a descriptor can hold (`count` is a short).
constexpr int DESC_MAX_RECORD = 32766;

// Grows the record array to hold record n (n + 1 with bookmarks). 0, or -1
// with HY001 posted on the connection (count 0, record pool released).
[[nodiscard]] int expand_desc(Handle_Desc* desc, int n, int use_bookmarks);
// Application descriptors only: zeroes the records above n (n + 1 with
// bookmarks) and makes that the count. Other descriptors are left alone.
int contract_desc(Handle_Desc* desc, int n, int use_bookmarks);
// Lowers count while the highest record has no data, indicator or
// octet-length pointer; goes through record 0 (count -1 when nothing is bound).
void trim_desc(Handle_Desc* desc);
// A descriptor without records gets record 0 (count 0). 0 or -1 (HY001 on
// the connection).
[[nodiscard]] int create_bookmark_field(Handle_Desc* desc);
// Gives a record the type fields of a concise type (SQL or C type).
void setup_types(int type, Desc_Field* record, int odbc_version);

// Sets SQL_DESC_TYPE: as setup_types, except that SQL_INTERVAL (10, the
// number of the ODBC 2 SQL_TIME) makes an interval record awaiting its
// subcode.
void set_verbose_type(int type, Desc_Field* record, int odbc_version);
// Sets the subcode; on a date/time or interval record (SQL_DESC_TYPE
// SQL_DATETIME or SQL_INTERVAL) the concise type follows it, so the three
// type fields never disagree (SQL_DATETIME + SQL_CODE_TIMESTAMP is
// SQL_TYPE_TIMESTAMP, SQL_INTERVAL + SQL_CODE_DAY is SQL_INTERVAL_DAY).
void set_datetime_interval_code(Desc_Field* record, int code);

// The reported concise type of a record: the character types as their wide
// forms (SQL_CHAR -> SQL_WCHAR, SQL_VARCHAR -> SQL_WVARCHAR,
// SQL_LONGVARCHAR -> SQL_WLONGVARCHAR).
int reported_concise_type(int concise_type);
// The reported octet length: doubled for SQL_CHAR and SQL_VARCHAR records.
int reported_octet_length(const Desc_Field* record, int value);

// Internal forms shared by the narrow, wide and ODBC 2 entry points. They
// expect a checked handle with its diagnostics cleared.
namespace odbc {

SQLRETURN SQLGetDescField_(Handle_Desc* desc, SQLSMALLINT rec_number, SQLSMALLINT field,
                           SQLPOINTER value, SQLINTEGER buffer_length, SQLINTEGER* string_length,
                           int* is_string);
SQLRETURN SQLSetDescField_(Handle_Desc* desc, SQLSMALLINT rec_number, SQLSMALLINT field,
                           SQLPOINTER value, SQLINTEGER buffer_length);
SQLRETURN SQLGetDescRec_(Handle_Desc* desc, SQLSMALLINT rec_number, SQLCHAR* name,
                         SQLSMALLINT buffer_length, SQLSMALLINT* string_length, SQLSMALLINT* type,
                         SQLSMALLINT* sub_type, SQLLEN* length, SQLSMALLINT* precision,
                         SQLSMALLINT* scale, SQLSMALLINT* nullable);
SQLRETURN SQLSetDescRec_(Handle_Desc* desc, SQLSMALLINT rec_number, SQLSMALLINT type,
                         SQLSMALLINT sub_type, SQLLEN length, SQLSMALLINT precision,
                         SQLSMALLINT scale, SQLPOINTER data, SQLLEN* string_length,
                         SQLLEN* indicator);
SQLRETURN SQLBindCol_(Handle_Stmt* stmt, SQLUSMALLINT column, SQLSMALLINT c_type, SQLPOINTER buffer,
                      SQLLEN buffer_length, SQLLEN* length_indicator);
SQLRETURN SQLDescribeCol_(Handle_Stmt* stmt, SQLUSMALLINT column, SQLCHAR* name,
                          SQLSMALLINT buffer_length, SQLSMALLINT* name_length,
                          SQLSMALLINT* data_type, SQLULEN* column_size, SQLSMALLINT* decimal_digits,
                          SQLSMALLINT* nullable);
SQLRETURN SQLColAttribute_(Handle_Stmt* stmt, SQLUSMALLINT column, SQLUSMALLINT field,
                           SQLPOINTER text, SQLSMALLINT buffer_length, SQLSMALLINT* string_length,
                           SQLLEN* number, int* is_string);

}  // namespace odbc
