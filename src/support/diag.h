// Diagnostic areas of the ODBC handles.
//
// Every handle owns one ErrorHeader: the return code of the call in progress,
// the header fields an application can read with SQLGetDiagField (row count,
// dynamic function) and the list of diagnostic records posted by that call.
//
// Order of calls:
//   CreateErrorHeader(pool, env)          when the handle is made
//   SetupErrorHeader(header, 0)           at the start of every ODBC call
//   SetReturnCode(header, -1 or 1)        before posting an error or warning
//   PostError(...) / PostDalError(...)    one record per failure
//   GetDiagRec / GetDiagField             read back by the application
//   FreeErrorHeader(header)               when the handle is released
//
// Records live in a pool of their own under the header, so clearing the area
// at the next call frees them in one step. Message texts are composed as
// "[Corvane][Ledgerlink]" followed by the poster's text; records posted by the
// data access layer and the backend (PostDalError) carry the component's name
// as a third bracket: "[Corvane][Ledgerlink][<driver name>]<text>".
//
// The standard diagnostics are the SQL_ERROR_xxxxx macros below; each expands
// to its class origin, SQLSTATE and message format, in the order PostError
// takes them:
//   SetReturnCode(h, SQL_ERROR);
//   PostError(h, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_HY010);
//   PostError(h, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_HY000, "what failed");
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdarg>

#include "support/mem.h"
#include "support/nodetag.h"

struct ErrorRecord;

// The diagnostic area of one handle (tag T_ERROR_HEADER).
struct ErrorHeader {
    int type;               // T_ERROR_HEADER
    MemHandle parent_pool;  // pool the header was allocated in
    MemHandle record_pool;  // pool of the records; recreated on clear
    void* env;              // owning environment (may be null)
    int return_code;        // SQL_DIAG_RETURNCODE
    int record_count;       // SQL_DIAG_NUMBER
    ErrorRecord* first;     // records in posting order
    ErrorRecord* last;
    SQLLEN row_count;              // SQL_DIAG_ROW_COUNT (SetErrorCount)
    SQLLEN cursor_row_count;       // SQL_DIAG_CURSOR_ROW_COUNT
    const char* dynamic_function;  // SQL_DIAG_DYNAMIC_FUNCTION (static text)
    int dynamic_function_code;     // SQL_DIAG_DYNAMIC_FUNCTION_CODE
    int sqlerror_position;         // position of the ODBC 2 SQLError walk; -1 unset
};

// One diagnostic record (tag T_ERROR_RECORD).
struct ErrorRecord {
    int type;  // T_ERROR_RECORD
    ErrorRecord* next;
    int error_class;              // SQL_ERROR_CLASS_XOPEN or SQL_ERROR_CLASS_ODBC
    int native_error;             // SQL_DIAG_NATIVE
    char sqlstate[6];             // SQL_DIAG_SQLSTATE
    const char* class_origin;     // SQL_DIAG_CLASS_ORIGIN
    const char* subclass_origin;  // SQL_DIAG_SUBCLASS_ORIGIN
    char* message;                // SQL_DIAG_MESSAGE_TEXT (composed)
    SQLLEN row_number;            // SQL_DIAG_ROW_NUMBER
    SQLINTEGER column_number;     // SQL_DIAG_COLUMN_NUMBER
};

// Error classes given to PostError.
constexpr int SQL_ERROR_CLASS_ODBC = 1;
constexpr int SQL_ERROR_CLASS_XOPEN = 2;

// Fixed parts of every composed message.
#define CV_DIAG_PREFIX "[Corvane][Ledgerlink]"
#define CV_SERVER_NAME "Xero"

// Make a header in `pool` (null when memory is exhausted).
ErrorHeader* CreateErrorHeader(MemHandle pool, void* env);
void FreeErrorHeader(ErrorHeader* header);
// Empty the records and reset the header fields; `return_code` becomes the
// header's return code (0 at the start of a call).
void SetupErrorHeader(ErrorHeader* header, int return_code);
void SetReturnCode(ErrorHeader* header, int return_code);
int GetReturnCode(const ErrorHeader* header);
// Row count reported by SQL_DIAG_ROW_COUNT.
void SetErrorCount(ErrorHeader* header, SQLLEN count);
void SetCursorRowCount(ErrorHeader* header, SQLLEN count);
// SQL_DIAG_DYNAMIC_FUNCTION(_CODE); `text` must be a static string.
void SetDynamicFunction(ErrorHeader* header, const char* text, int code);

// Post one record. `fmt` is a printf format filled with the arguments that
// follow. Returns 0, or -1 when the record could not be stored.
int PostError(ErrorHeader* header, int error_class, int reserved1, int reserved2, int native_error,
              int reserved3, const char* class_origin, const char* sqlstate, const char* fmt, ...)
    __attribute__((format(printf, 9, 10)));
// Same with the format's arguments already collected.
int PostErrorV(ErrorHeader* header, int error_class, int native_error, const char* class_origin,
               const char* sqlstate, const char* fmt, va_list args);
// A record from the data access layer or the backend: the text is taken as it
// is (no format), the class origin follows from the SQLSTATE.
int PostDalError(ErrorHeader* header, const char* driver_name, int native_error,
                 const char* sqlstate, const char* text);
// Post one of the standard catalogue entries (SQL_ERROR_xxxxx) after setting
// the return code: -1 for errors, 1 for warnings (class 01). Convenience for
// the common "SetReturnCode + PostError" pair.
int PostStandard(ErrorHeader* header, const char* class_origin, const char* sqlstate,
                 const char* fmt, ...) __attribute__((format(printf, 4, 5)));

int ErrorRecordCount(const ErrorHeader* header);
// The n-th record (1-based) or null.
const ErrorRecord* GetErrorRecord(const ErrorHeader* header, int rec_number);

// SQLGetDiagRec over a header: SQL_NO_DATA past the last record, SQL_ERROR for
// a record number below 1 or a negative buffer length, SQL_SUCCESS_WITH_INFO
// when the message had to be cut (no record is posted for that).
SQLRETURN GetDiagRec(ErrorHeader* header, SQLSMALLINT rec_number, SQLCHAR* sqlstate,
                     SQLINTEGER* native_error, SQLCHAR* message_text, SQLSMALLINT buffer_length,
                     SQLSMALLINT* text_length);
// SQLGetDiagField over a header; `handle_type` decides which header fields
// exist (row counts and dynamic function only on statements).
SQLRETURN GetDiagField(SQLSMALLINT handle_type, ErrorHeader* header, SQLSMALLINT rec_number,
                       SQLSMALLINT diag_identifier, SQLPOINTER diag_info, SQLSMALLINT buffer_length,
                       SQLSMALLINT* string_length);

// ---------------------------------------------------------------------------
// The catalogue of standard diagnostics: class origin, SQLSTATE, message.
#define SQL_ERROR_01004 "ISO 9075", "01004", "String data, right truncated"
#define SQL_ERROR_01S02 "ODBC 3.0", "01S02", "Option value changed"
#define SQL_ERROR_01S07 "ODBC 3.0", "01S07", "Fractional truncation"
#define SQL_ERROR_01S09 "ISO 9075", "01S09", "Invalid keyword"
#define SQL_ERROR_40001 "ISO 9075", "40001", "Serialization failure"
#define SQL_ERROR_42001 "ISO 9075", "42000", "Syntax error or access violation"
#define SQL_ERROR_07005 "ISO 9075", "07005", "Prepared statement not a cursor-specification"
#define SQL_ERROR_07006 "ISO 9075", "07006", "restricted data type attribute violation"
#define SQL_ERROR_07009 "ISO 9075", "07009", "Invalid descriptor index"
#define SQL_ERROR_08002 "ISO 9075", "08002", "Connection name in use"
#define SQL_ERROR_08003 "ISO 9075", "08003", "Connection does not exist"
#define SQL_ERROR_21S02 "ISO 9075", "21S02", "Degree of derived table does not match column list"
#define SQL_ERROR_22001 "ISO 9075", "22001", "String data, right truncated"
#define SQL_ERROR_22002 "ISO 9075", "22002", "Indicator variable required but not supplied"
#define SQL_ERROR_22003 "ISO 9075", "22003", "Numeric value out of range"
#define SQL_ERROR_22007 "ISO 9075", "22007", "Invalid datetime format"
#define SQL_ERROR_22008 "ISO 9075", "22008", "Data value is not a valid datetime"
#define SQL_ERROR_22012 "ISO 9075", "22012", "Division by zero"
#define SQL_ERROR_22015 "ISO 9075", "22015", "Interval field overflow"
#define SQL_ERROR_24000 "ISO 9075", "24000", "Invalid cursor state"
#define SQL_ERROR_25000 "ISO 9075", "25000", "Invalid transaction state"
#define SQL_ERROR_25S01 "ODBC 3.0", "25S01", "Transaction state unknown"
#define SQL_ERROR_34000 "ISO 9075", "34000", "Invalid cursor name"
#define SQL_ERROR_3C000 "ISO 9075", "3C000", "Duplicate cursor name"
#define SQL_ERROR_42000 "ISO 9075", "42000", "Syntax error or access violation \"%s\""
#define SQL_ERROR_42S02 "ISO 9075", "42S02", "Base table or view %s not found"
#define SQL_ERROR_42S02a "ISO 9075", "42S02", "Stored Procedure %s not found"
#define SQL_ERROR_42S22 "ISO 9075", "42S22", "Column %s not found in table %s"
#define SQL_ERROR_HY000 "ISO 9075", "HY000", "General error: %s"
#define SQL_ERROR_HY001 "ISO 9075", "HY001", "Memory allocation error"
#define SQL_ERROR_HY007 "ISO 9075", "HY007", "Associated statement is not prepared"
#define SQL_ERROR_HY008 "ISO 9075", "HY008", "Operation Canceled"
#define SQL_ERROR_HY009 "ISO 9075", "HY009", "Invalid use of null pointer"
#define SQL_ERROR_HY010 "ISO 9075", "HY010", "Function sequence error"
#define SQL_ERROR_HY011 "ISO 9075", "HY011", "Attribute cannot be set now"
#define SQL_ERROR_HY012 "ISO 9075", "HY012", "Invalid attribute/option identifier"
#define SQL_ERROR_HY017 \
    "ISO 9075", "HY017", "Invalid use of a automatically allocated descriptor handle"
#define SQL_ERROR_HY019 "ISO 9075", "HY019", "Non-character and non-binary data sent in pieces"
#define SQL_ERROR_HY020 "ISO 9075", "HY020", "Attempt to concatenate a null value"
#define SQL_ERROR_HY024 "ISO 9075", "HY024", "Invalid attribute value"
#define SQL_ERROR_HY090 "ISO 9075", "HY090", "Invalid string or buffer length"
#define SQL_ERROR_HY091 "ISO 9075", "HY091", "Invalid descriptor field identifier"
#define SQL_ERROR_HY092 "ISO 9075", "HY092", "Option type out of range"
#define SQL_ERROR_HY096 "ISO 9075", "HY096", "Information type out of range"
#define SQL_ERROR_HY106 "ISO 9075", "HY106", "Fetch type out of range"
#define SQL_ERROR_HY109 "ODBC 3.0", "HY109", "Invalid cursor position"
#define SQL_ERROR_HY111 "ODBC 3.0", "HY111", "Invalid bookmark value"
#define SQL_ERROR_HYC00 "ODBC 3.0", "HYC00", "Optional feature not implemnted"
#define SQL_ERROR_HYT00 "ODBC 3.0", "HYT00", "Timeout Expired"
#define SQL_ERROR_IM001 "ODBC 3.0", "IM001", "Driver does not support this function"
#define SQL_ERROR_IM002 \
    "ODBC 3.0", "IM002", "Data source name not found and no default driver specified"
#define SQL_ERROR_S1107 "ODBC 2.0", "S1107", "Row value out of range"
#define SQL_ERROR_S1108 "ODBC 2.0", "S1108", "Concurrency option out of range"
#define SQL_ERROR_S1C00 "ODBC 2.0", "S1C00", "Driver no capable"
