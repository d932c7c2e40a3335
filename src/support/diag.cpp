// Diagnostic areas: a header per handle with its records in a child pool.
// Clearing the area releases the record pool and makes a fresh one, so a call
// never sees the records of the previous call.
#include "support/diag.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// ODBC-defined subclasses (class letters followed by 'S', and the HY and IM
// classes) report "ODBC 3.0" as subclass origin; the others their class origin.
bool odbc_defined_subclass(const char* state) {
    // Reads the third character without a length check, so callers pass a state already brought to
    // five characters. "42S22" and "01S02" match on the 'S', "HY010" on its class, while "42000"
    // and "S1107" do not match.
    return state[2] == 'S' || std::strncmp(state, "HY", 2) == 0 ||
           std::strncmp(state, "IM", 2) == 0;
}

// Builds a record in the header's record pool and links it at the tail only once every allocation
// has succeeded, so a failure returns null with the list and record_count unchanged. rec->next is
// not assigned here: the list ends correctly only because newNode is expected to hand out zeroed
// memory.
ErrorRecord* append_record(ErrorHeader* header, int error_class, int native_error,
                           const char* class_origin, const char* sqlstate,
                           const std::string& message) {
    if (!header) return nullptr;
    // The pool is made on the first post after a clear, so a call that posts nothing allocates
    // none.
    if (!header->record_pool) {
        header->record_pool = cv_mem_alloc_handle(header->parent_pool);
        if (!header->record_pool) return nullptr;
    }
    auto* rec = static_cast<ErrorRecord*>(
        newNode(sizeof(ErrorRecord), T_ERROR_RECORD, header->record_pool));
    if (!rec) return nullptr;
    rec->message = cv_mem_strndup(header->record_pool, message.data(), message.size());
    if (!rec->message) return nullptr;
    // A null state or one of the wrong length becomes HY000, which keeps the five-byte copy below
    // within both strings.
    const char* state = sqlstate && std::strlen(sqlstate) == 5 ? sqlstate : "HY000";
    std::memcpy(rec->sqlstate, state, 5);
    rec->sqlstate[5] = 0;
    rec->error_class = error_class;
    rec->native_error = native_error;
    // Origins are static texts of the catalogue; anything else is mapped to
    // the two standard values so no caller's string has to outlive the record.
    if (class_origin && std::strcmp(class_origin, "ISO 9075") == 0)
        rec->class_origin = "ISO 9075";
    else if (class_origin && std::strcmp(class_origin, "ODBC 2.0") == 0)
        rec->class_origin = "ODBC 2.0";
    else if (class_origin && std::strcmp(class_origin, "ODBC3.0") == 0)
        rec->class_origin = "ODBC3.0";
    else
        rec->class_origin = "ODBC 3.0";
    // Uses the stored state, after any replacement by HY000. "42S22" with class origin "ISO 9075"
    // gets subclass origin "ODBC 3.0"; "42000" repeats its class origin.
    rec->subclass_origin = odbc_defined_subclass(rec->sqlstate) ? "ODBC 3.0" : rec->class_origin;
    rec->row_number = SQL_ROW_NUMBER_UNKNOWN;
    rec->column_number = SQL_COLUMN_NUMBER_UNKNOWN;
    if (header->last)
        header->last->next = rec;
    else
        header->first = rec;
    header->last = rec;
    header->record_count++;
    return rec;
}

// Formats into a stack buffer first and goes to the heap only for long texts: 511 characters still
// fit in small, 512 need the second pass. A null format or a formatting error gives an empty
// string, so the record then carries the prefix alone.
std::string format_text(const char* fmt, va_list args) {
    if (!fmt) return {};
    va_list copy;
    // vsnprintf uses up the list it is given, so the first pass works on a copy and args stays
    // usable for the second.
    va_copy(copy, args);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    // One byte more than the text, for the terminating NUL that vsnprintf writes; the resize below
    // takes it off again.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Copy text into an application buffer of `buffer_length` bytes; returns true
// when it had to be cut.
bool copy_out(const char* text, SQLCHAR* buffer, SQLSMALLINT buffer_length) {
    size_t len = std::strlen(text);
    if (!buffer) return false;
    // With no room even for the NUL nothing is written, and any non-empty text counts as cut.
    if (buffer_length <= 0) return len > 0;
    // One byte is kept for the NUL: "HY000" fits a buffer of 6, while a buffer of 5 receives
    // "HY00" and the function returns true.
    size_t room = static_cast<size_t>(buffer_length) - 1;
    size_t n = len < room ? len : room;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return n < len;
}

// Lengths are reported in a 16-bit signed SQLSMALLINT; a longer text reports 32767 instead of
// wrapping to a negative number.
SQLSMALLINT clamp_len(size_t len) {
    return len > 32767 ? 32767 : static_cast<SQLSMALLINT>(len);
}

// Shared by the character fields. *string_length gets the full length even when the copy is cut,
// so an application can pass a null diag_info to learn the size and then call again.
SQLRETURN text_field(const char* text, SQLPOINTER diag_info, SQLSMALLINT buffer_length,
                     SQLSMALLINT* string_length) {
    if (buffer_length < 0) return SQL_ERROR;
    if (string_length) *string_length = clamp_len(std::strlen(text));
    bool cut = copy_out(text, static_cast<SQLCHAR*>(diag_info), buffer_length);
    return cut && diag_info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// Stores exactly sizeof(T) bytes, so the argument's type at the call decides how much of the
// application's variable is written. That is why callers cast int fields to SQLRETURN or
// SQLINTEGER first.
template <typename T>
SQLRETURN number_field(T value, SQLPOINTER diag_info) {
    if (diag_info) std::memcpy(diag_info, &value, sizeof value);
    return SQL_SUCCESS;
}

}  // namespace

// Sets only the fields whose start value is not zero; the null record_pool and the empty list that
// append_record tests for rely on newNode returning zeroed memory.
ErrorHeader* CreateErrorHeader(MemHandle pool, void* env) {
    auto* header = static_cast<ErrorHeader*>(newNode(sizeof(ErrorHeader), T_ERROR_HEADER, pool));
    if (!header) return nullptr;
    header->parent_pool = pool;
    header->env = env;
    header->sqlerror_position = -1;
    return header;
}

void FreeErrorHeader(ErrorHeader* header) {
    if (!header) return;
    // Records and their messages go with this pool. The handle is null if nothing was posted since
    // the last clear, so the release call has to accept that.
    cv_mem_release_handle(header->record_pool);
    cv_mem_free(header);
}

// Every ErrorRecord pointer taken from this header is invalid afterwards. parent_pool and env are
// kept, since the next post needs the parent to make a new record pool.
void SetupErrorHeader(ErrorHeader* header, int return_code) {
    if (!header) return;
    cv_mem_release_handle(header->record_pool);
    // Must be null before the next post: append_record would otherwise allocate from the released
    // pool.
    header->record_pool = nullptr;
    header->first = header->last = nullptr;
    header->record_count = 0;
    header->return_code = return_code;
    header->row_count = 0;
    header->cursor_row_count = 0;
    header->dynamic_function = nullptr;
    header->dynamic_function_code = 0;
    header->sqlerror_position = -1;
}

void SetReturnCode(ErrorHeader* header, int return_code) {
    if (header) header->return_code = return_code;
}

int GetReturnCode(const ErrorHeader* header) {
    return header ? header->return_code : SQL_ERROR;
}

// Sets the affected-row count, not the number of records; record_count changes only through
// posting and clearing.
void SetErrorCount(ErrorHeader* header, SQLLEN count) {
    if (header) header->row_count = count;
}

void SetCursorRowCount(ErrorHeader* header, SQLLEN count) {
    if (header) header->cursor_row_count = count;
}

void SetDynamicFunction(ErrorHeader* header, const char* text, int code) {
    if (!header) return;
    header->dynamic_function = text;
    header->dynamic_function_code = code;
}

// Leaves return_code alone, so the caller sets it separately. The va_list must not be read again
// after this call, only ended.
int PostErrorV(ErrorHeader* header, int error_class, int native_error, const char* class_origin,
               const char* sqlstate, const char* fmt, va_list args) {
    std::string message = CV_DIAG_PREFIX + format_text(fmt, args);
    return append_record(header, error_class, native_error, class_origin, sqlstate, message) ? 0
                                                                                             : -1;
}

// The unnamed parameters are ignored; they hold the positions callers fill with zeros.
int PostError(ErrorHeader* header, int error_class, int, int, int native_error, int,
              const char* class_origin, const char* sqlstate, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int rc = PostErrorV(header, error_class, native_error, class_origin, sqlstate, fmt, args);
    va_end(args);
    return rc;
}

// Sets the return code before storing the record, so the call still reports failure when memory
// for the record runs out. A null sqlstate counts as an error and is stored as HY000.
int PostStandard(ErrorHeader* header, const char* class_origin, const char* sqlstate,
                 const char* fmt, ...) {
    if (!header) return -1;
    bool warning = sqlstate && std::strncmp(sqlstate, "01", 2) == 0;
    if (!warning)
        header->return_code = SQL_ERROR;
    else if (header->return_code == SQL_SUCCESS)
        header->return_code = SQL_SUCCESS_WITH_INFO;
    bool iso = class_origin && std::strcmp(class_origin, "ISO 9075") == 0;
    va_list args;
    va_start(args, fmt);
    int rc = PostErrorV(header, iso ? SQL_ERROR_CLASS_XOPEN : SQL_ERROR_CLASS_ODBC, 0, class_origin,
                        sqlstate, fmt, args);
    va_end(args);
    return rc;
}

// Appends the text without formatting it, so percent signs in it stay as they are. The return code
// is left to the caller.
int PostDalError(ErrorHeader* header, const char* driver_name, int native_error,
                 const char* sqlstate, const char* text) {
    std::string message = CV_DIAG_PREFIX;
    if (driver_name && *driver_name) message.append("[").append(driver_name).append("]");
    if (text) message.append(text);
    // Settled before the origin is chosen, because the origin depends on the state finally stored.
    const char* state = sqlstate && std::strlen(sqlstate) == 5 ? sqlstate : "HY000";
    // "42S02" and "IM001" give "ODBC 3.0"; "HY000" and "08003" give "ISO 9075".
    const char* origin =
        odbc_defined_subclass(state) && std::strncmp(state, "HY", 2) != 0 ? "ODBC 3.0" : "ISO 9075";
    return append_record(header, SQL_ERROR_CLASS_XOPEN, native_error, origin, state, message) ? 0
                                                                                              : -1;
}

int ErrorRecordCount(const ErrorHeader* header) {
    return header ? header->record_count : 0;
}

const ErrorRecord* GetErrorRecord(const ErrorHeader* header, int rec_number) {
    if (!header || rec_number < 1) return nullptr;
    const ErrorRecord* rec = header->first;
    // Walks from the head, so the cost grows with rec_number; running past the tail ends with
    // null.
    for (int i = 1; rec && i < rec_number; ++i) rec = rec->next;
    return rec;
}

SQLRETURN GetDiagRec(ErrorHeader* header, SQLSMALLINT rec_number, SQLCHAR* sqlstate,
                     SQLINTEGER* native_error, SQLCHAR* message_text, SQLSMALLINT buffer_length,
                     SQLSMALLINT* text_length) {
    // Arguments are checked before the lookup, so record number 0 is SQL_ERROR even when the area
    // is empty, not SQL_NO_DATA. Reading does not remove the record.
    if (!header || rec_number < 1 || buffer_length < 0) return SQL_ERROR;
    const ErrorRecord* rec = GetErrorRecord(header, rec_number);
    if (!rec) return SQL_NO_DATA;
    // Copies the five characters and the NUL, so the application's buffer must hold at least 6
    // bytes.
    if (sqlstate) std::memcpy(sqlstate, rec->sqlstate, 6);
    if (native_error) *native_error = rec->native_error;
    if (text_length) *text_length = clamp_len(std::strlen(rec->message));
    bool cut = copy_out(rec->message, message_text, buffer_length);
    return cut && message_text ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// Works in two stages: header fields are answered at once, then record fields need a valid
// rec_number and an existing record.
SQLRETURN GetDiagField(SQLSMALLINT handle_type, ErrorHeader* header, SQLSMALLINT rec_number,
                       SQLSMALLINT diag_identifier, SQLPOINTER diag_info, SQLSMALLINT buffer_length,
                       SQLSMALLINT* string_length) {
    if (!header) return SQL_ERROR;
    bool is_stmt = handle_type == SQL_HANDLE_STMT;
    // Header fields: the record number is ignored.
    switch (diag_identifier) {
        case SQL_DIAG_RETURNCODE:
            return number_field(static_cast<SQLRETURN>(header->return_code), diag_info);
        case SQL_DIAG_NUMBER:
            return number_field(static_cast<SQLINTEGER>(header->record_count), diag_info);
        case SQL_DIAG_ROW_COUNT:
            if (!is_stmt) return SQL_ERROR;
            return number_field(header->row_count, diag_info);
        case SQL_DIAG_CURSOR_ROW_COUNT:
            if (!is_stmt) return SQL_ERROR;
            return number_field(header->cursor_row_count, diag_info);
        case SQL_DIAG_DYNAMIC_FUNCTION:
            if (!is_stmt) return SQL_ERROR;
            // text_field takes the length of its text, so an unset function name is passed as an
            // empty string rather than null.
            return text_field(header->dynamic_function ? header->dynamic_function : "", diag_info,
                              buffer_length, string_length);
        case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
            if (!is_stmt) return SQL_ERROR;
            return number_field(static_cast<SQLINTEGER>(header->dynamic_function_code), diag_info);
        default:
            break;
    }
    // Record fields.
    switch (diag_identifier) {
        // Identifiers are vetted before the record is looked up, so an unknown one gives SQL_ERROR
        // even where the record number is past the end.
        case SQL_DIAG_CLASS_ORIGIN:
        case SQL_DIAG_SUBCLASS_ORIGIN:
        case SQL_DIAG_CONNECTION_NAME:
        case SQL_DIAG_SERVER_NAME:
        case SQL_DIAG_MESSAGE_TEXT:
        case SQL_DIAG_SQLSTATE:
        case SQL_DIAG_NATIVE:
        case SQL_DIAG_ROW_NUMBER:
        case SQL_DIAG_COLUMN_NUMBER:
            break;
        default:
            return SQL_ERROR;
    }
    if (rec_number < 1) return SQL_ERROR;
    const ErrorRecord* rec = GetErrorRecord(header, rec_number);
    if (!rec) return SQL_NO_DATA;
    switch (diag_identifier) {
        case SQL_DIAG_CLASS_ORIGIN:
            return text_field(rec->class_origin, diag_info, buffer_length, string_length);
        case SQL_DIAG_SUBCLASS_ORIGIN:
            return text_field(rec->subclass_origin, diag_info, buffer_length, string_length);
        case SQL_DIAG_CONNECTION_NAME:
            return text_field("", diag_info, buffer_length, string_length);
        case SQL_DIAG_SERVER_NAME:
            // The name is a fixed text that does not depend on a connection being open; only
            // environment handles report it as empty.
            return text_field(handle_type == SQL_HANDLE_ENV ? "" : CV_SERVER_NAME, diag_info,
                              buffer_length, string_length);
        case SQL_DIAG_MESSAGE_TEXT:
            return text_field(rec->message, diag_info, buffer_length, string_length);
        case SQL_DIAG_SQLSTATE:
            return text_field(rec->sqlstate, diag_info, buffer_length, string_length);
        case SQL_DIAG_NATIVE:
            return number_field(static_cast<SQLINTEGER>(rec->native_error), diag_info);
        case SQL_DIAG_ROW_NUMBER:
            // Checked after the lookup, so on other handle types a missing record still gives
            // SQL_NO_DATA and an existing one SQL_ERROR.
            if (!is_stmt) return SQL_ERROR;
            return number_field(rec->row_number, diag_info);
        case SQL_DIAG_COLUMN_NUMBER:
            if (!is_stmt) return SQL_ERROR;
            // Written as an SQLINTEGER, whereas the row number above is an SQLLEN; the
            // application's variables must match those sizes.
            return number_field(rec->column_number, diag_info);
        default:
            return SQL_ERROR;
    }
}
