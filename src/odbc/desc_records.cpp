// Record-array housekeeping of descriptors and the typing of records.
//
// The record array is one block in the descriptor's record pool; growing it
// allocates a new zeroed block, copies the old records over and frees the
// old block, so record pointers are only valid until the next growth.
// Shrinking never frees: contract_desc zeroes the records it drops and
// trim_desc only lowers the count.

#include <cstring>

#include "odbc/desc.h"
#include "odbc/frame.h"

namespace {

int post_memory_error(Handle_Desc* desc) {
    if (desc->dbc) (void)PostStandard(desc->dbc->error_header, SQL_ERROR_HY001);
    return -1;
}

// Allocates a zeroed, tagged array of `records` records in the record pool,
// creating the pool when the descriptor has none.
Desc_Field* allocate_records(Handle_Desc* desc, int records) {
    if (!desc->memhandle) {
        desc->memhandle = cv_mem_alloc_handle(desc->root_mem_handle);
        if (!desc->memhandle) return nullptr;
    }
    auto* fields = static_cast<Desc_Field*>(
        cv_mem_alloc(desc->memhandle, sizeof(Desc_Field) * size_t(records)));
    if (!fields) return nullptr;
    for (int i = 0; i < records; ++i) fields[i].type = T_HANDLE_204;
    return fields;
}

bool is_bound(const Desc_Field& f) {
    return f.data_ptr || f.indicator_ptr || f.octet_length_ptr;
}

}  // namespace

int expand_desc(Handle_Desc* desc, int n, int use_bookmarks) {
    if (use_bookmarks) ++n;
    if (desc->fields && desc->count >= n) return 0;
    Desc_Field* fields = n <= DESC_MAX_RECORD + 1 ? allocate_records(desc, n + 1) : nullptr;
    if (!fields) {
        desc->count = 0;
        desc->fields = nullptr;
        if (desc->memhandle) cv_mem_release_handle(desc->memhandle);
        desc->memhandle = nullptr;
        return post_memory_error(desc);
    }
    if (desc->fields) {
        // Records 0 to count survive, the bookmark record included.
        int keep = desc->count + 1;
        if (keep > 0)
            std::memcpy(static_cast<void*>(fields), desc->fields,
                        sizeof(Desc_Field) * size_t(keep));
        cv_mem_free(desc->fields);
    }
    desc->fields = fields;
    desc->count = static_cast<short>(n);
    return 0;
}

int contract_desc(Handle_Desc* desc, int n, int use_bookmarks) {
    if (desc->desc_type != DESC_TYPE_ARD && desc->desc_type != DESC_TYPE_APD) return 0;
    if (use_bookmarks) ++n;
    if (!desc->fields || n >= desc->count) return 0;
    for (int i = n + 1; i <= desc->count; ++i) {
        std::memset(static_cast<void*>(&desc->fields[i]), 0, sizeof(Desc_Field));
        desc->fields[i].type = T_HANDLE_204;
    }
    desc->count = static_cast<short>(n);
    return 0;
}

void trim_desc(Handle_Desc* desc) {
    if (!desc->fields) return;
    while (desc->count >= 0 && !is_bound(desc->fields[desc->count])) --desc->count;
}

int create_bookmark_field(Handle_Desc* desc) {
    if (desc->fields) return 0;
    Desc_Field* fields = allocate_records(desc, 1);
    if (!fields) return post_memory_error(desc);
    desc->fields = fields;
    desc->count = 0;
    return 0;
}

void setup_types(int type, Desc_Field* record, int odbc_version) {
    (void)odbc_version;  // ODBC 2 and 3 date/time codes are typed alike
    if (type == record->concise_type) return;
    record->concise_type = static_cast<short>(type);
    record->desc_type = type;
    switch (type) {
        case SQL_CHAR:
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_DOUBLE:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
        case SQL_BIGINT:
        case SQL_TINYINT:
        case SQL_BIT:
        case SQL_C_SSHORT:
        case SQL_C_SLONG:
        case SQL_C_USHORT:
        case SQL_C_ULONG:
        case SQL_C_SBIGINT:
        case SQL_C_STINYINT:
        case SQL_C_UBIGINT:
        case SQL_C_UTINYINT:
            record->datetime_interval_code = 0;
            record->length = 1;
            record->precision = 0;
            break;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            record->datetime_interval_code = 0;
            record->precision = 15;
            record->scale = 0;
            break;
        case SQL_FLOAT:
        case SQL_REAL:
            record->datetime_interval_code = 0;
            record->precision = 9;
            break;
        // The verbose type of every date/time type is SQL_DATETIME; the subcode
        // tells date, time and timestamp apart.
        case SQL_DATE:
        case SQL_TYPE_DATE:
            record->desc_type = SQL_DATETIME;
            record->datetime_interval_code = SQL_CODE_DATE;
            break;
        case SQL_TIME:
        case SQL_TYPE_TIME:
            record->desc_type = SQL_DATETIME;
            record->datetime_interval_code = SQL_CODE_TIME;
            break;
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP:
            record->desc_type = SQL_DATETIME;
            record->datetime_interval_code = SQL_CODE_TIMESTAMP;
            break;
        case SQL_C_DEFAULT:
            break;
        default:
            if (type >= SQL_INTERVAL_YEAR && type <= SQL_INTERVAL_MINUTE_TO_SECOND) {
                record->desc_type = SQL_INTERVAL;
                record->datetime_interval_code = static_cast<short>(type - 100);
            } else {
                record->datetime_interval_code = 0;
            }
            break;
    }
}

void set_verbose_type(int type, Desc_Field* record, int odbc_version) {
    // SQL_INTERVAL shares its number with the ODBC 2 SQL_TIME; as a verbose
    // type it names the interval family, whose member the subcode picks.
    if (type == SQL_INTERVAL) {
        record->concise_type = static_cast<short>(type);
        record->desc_type = SQL_INTERVAL;
        record->datetime_interval_code = 0;
        return;
    }
    setup_types(type, record, odbc_version);
}

void set_datetime_interval_code(Desc_Field* record, int code) {
    record->datetime_interval_code = static_cast<short>(code);
    if (record->desc_type == SQL_DATETIME && code >= SQL_CODE_DATE && code <= SQL_CODE_TIMESTAMP)
        record->concise_type = static_cast<short>(SQL_TYPE_DATE - SQL_CODE_DATE + code);
    else if (record->desc_type == SQL_INTERVAL && code >= SQL_CODE_YEAR &&
             code <= SQL_CODE_MINUTE_TO_SECOND)
        record->concise_type = static_cast<short>(SQL_INTERVAL_YEAR - SQL_CODE_YEAR + code);
}

int reported_concise_type(int concise_type) {
    switch (concise_type) {
        case SQL_CHAR:
            return SQL_WCHAR;
        case SQL_VARCHAR:
            return SQL_WVARCHAR;
        case SQL_LONGVARCHAR:
            return SQL_WLONGVARCHAR;
        default:
            return concise_type;
    }
}

int reported_octet_length(const Desc_Field* record, int value) {
    return record->concise_type == SQL_CHAR || record->concise_type == SQL_VARCHAR ? value * 2
                                                                                   : value;
}
