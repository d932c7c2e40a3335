// Column binding and result description: SQLBindCol, SQLDescribeCol(W),
// SQLColAttribute(W) and the ODBC 2 SQLColAttributes(W).
//
// SQLBindCol writes the statement's current application row descriptor;
// the description calls read its current implementation row descriptor,
// which the engine fills when the statement is prepared or executed. The
// state machine refuses the description calls before that (HY010, or 07005
// for a prepared statement that returns no result).

#include <cstring>

#include "odbc/desc.h"
#include "odbc/frame.h"
#include "odbc/wide.h"
#include "support/strbuf.h"
#include "support/trace.h"

namespace {

// A result column number that names no record of the IRD.
bool bad_column(const Handle_Stmt* stmt, const Handle_Desc* ird, int column) {
    return !ird->fields || column > ird->count || (column == 0 && !stmt->use_bookmarks);
}

template <typename Body>
SQLRETURN on_stmt(SQLHSTMT handle, int function, int arg, Body&& body) {
    Handle_Stmt* stmt = as_stmt(handle);
    if (!stmt) return SQL_INVALID_HANDLE;
    return guarded(stmt->error_header, [&]() -> SQLRETURN {
        SQLRETURN rc;
        if (begin_stmt_call(stmt, function, &rc)) return rc;
        if (stmt_state_transition(0, stmt, function, arg) != 0) return SQL_ERROR;
        rc = body(stmt);
        if (stmt_state_transition(1, stmt, function, arg) != 0) return SQL_ERROR;
        return rc;
    });
}

// The ODBC 2 column attributes that differ from their ODBC 3 numbers.
SQLUSMALLINT odbc3_field(SQLUSMALLINT field) {
    switch (field) {
        case SQL_COLUMN_NAME:
            return SQL_DESC_NAME;
        case SQL_COLUMN_NULLABLE:
            return SQL_DESC_NULLABLE;
        case SQL_COLUMN_COUNT:
            return SQL_DESC_COUNT;
        default:
            return field;
    }
}

// ODBC 2 reports the date/time types by their ODBC 2 numbers.
void odbc2_type(SQLUSMALLINT field, SQLRETURN rc, SQLLEN* number) {
    if (field != SQL_COLUMN_TYPE || !SQL_SUCCEEDED(rc) || !number) return;
    switch (*number) {
        case SQL_TYPE_DATE:
            *number = SQL_DATE;
            break;
        case SQL_TYPE_TIME:
            *number = SQL_TIME;
            break;
        case SQL_TYPE_TIMESTAMP:
            *number = SQL_TIMESTAMP;
            break;
        default:
            break;
    }
}

SQLRETURN col_attributes(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                         SQLSMALLINT buffer_length, SQLSMALLINT* string_length, SQLLEN* number,
                         bool wide) {
    const SQLUSMALLINT mapped = odbc3_field(field);
    return on_stmt(handle, SQL_API_SQLCOLATTRIBUTE, mapped, [&](Handle_Stmt* stmt) {
        int is_string = 0;
        SQLRETURN rc = odbc::SQLColAttribute_(stmt, column, mapped, text, buffer_length,
                                              string_length, number, &is_string);
        odbc2_type(field, rc, number);
        return wide && is_string ? from_c_string_s(text, buffer_length, string_length, rc, 0) : rc;
    });
}

}  // namespace

SQLRETURN odbc::SQLBindCol_(Handle_Stmt* stmt, SQLUSMALLINT column, SQLSMALLINT c_type,
                            SQLPOINTER buffer, SQLLEN buffer_length, SQLLEN* length_indicator) {
    Handle_Desc* ard = stmt->cur_app_row;
    if (column > DESC_MAX_RECORD - 1) return POST_ERROR(stmt->error_header, SQL_ERROR_07009);
    if (expand_desc(ard, column, stmt->use_bookmarks) < 0) {
        // The record pool is gone; the connection carries the HY001.
        return POST_ERROR(stmt->error_header, SQL_ERROR_HY001);
    }
    Desc_Field& f = ard->fields[column];
    setup_types(c_type, &f, stmt->env ? stmt->env->odbc_version : SQL_OV_ODBC3);
    f.octet_length = static_cast<int>(buffer_length);
    f.parameter_type = SQL_PARAM_OUTPUT;
    f.data_ptr = buffer;
    f.indicator_ptr = length_indicator;
    f.octet_length_ptr = length_indicator;
    trim_desc(ard);
    return SQL_SUCCESS;
}

SQLRETURN odbc::SQLDescribeCol_(Handle_Stmt* stmt, SQLUSMALLINT column, SQLCHAR* name,
                                SQLSMALLINT buffer_length, SQLSMALLINT* name_length,
                                SQLSMALLINT* data_type, SQLULEN* column_size,
                                SQLSMALLINT* decimal_digits, SQLSMALLINT* nullable) {
    Handle_Desc* ird = stmt->cur_imp_row;
    if (bad_column(stmt, ird, column)) return POST_ERROR(stmt->error_header, SQL_ERROR_07009);
    const Desc_Field& f = ird->fields[column];
    SQLRETURN rc = SQL_SUCCESS;
    if (copy_str_buffer(reinterpret_cast<char*>(name), buffer_length, name_length, f.label))
        rc = POST_ERROR(stmt->error_header, SQL_ERROR_01004);
    SQLULEN size = static_cast<SQLULEN>(f.display_size);
    SQLSMALLINT digits = f.scale;
    switch (f.concise_type) {
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            size = static_cast<SQLULEN>(f.precision);
            break;
        case SQL_DATE:
        case SQL_TIME:
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
            digits = f.precision;
            break;
        default:
            if (f.concise_type >= SQL_INTERVAL_YEAR &&
                f.concise_type <= SQL_INTERVAL_MINUTE_TO_SECOND)
                size = static_cast<SQLULEN>(f.datetime_interval_precision);
            break;
    }
    if (data_type) *data_type = static_cast<SQLSMALLINT>(reported_concise_type(f.concise_type));
    if (column_size) *column_size = size;
    if (decimal_digits) *decimal_digits = digits;
    if (nullable) *nullable = f.nullable;
    return rc;
}

SQLRETURN odbc::SQLColAttribute_(Handle_Stmt* stmt, SQLUSMALLINT column, SQLUSMALLINT field,
                                 SQLPOINTER text, SQLSMALLINT buffer_length,
                                 SQLSMALLINT* string_length, SQLLEN* number, int* is_string) {
    if (is_string) *is_string = 0;
    Handle_Desc* ird = stmt->cur_imp_row;
    auto put = [&](SQLLEN n) {
        if (number) *number = n;
        return static_cast<SQLRETURN>(SQL_SUCCESS);
    };
    if (field == SQL_COLUMN_COUNT || field == SQL_DESC_COUNT)
        return put(ird->count < 0 ? 0 : ird->count);
    if (bad_column(stmt, ird, column)) return POST_ERROR(stmt->error_header, SQL_ERROR_07009);
    const Desc_Field& f = ird->fields[column];
    auto put_text = [&](const char* t) {
        if (is_string) *is_string = 1;
        if (copy_str_buffer(static_cast<char*>(text), buffer_length, string_length, t))
            return POST_ERROR(stmt->error_header, SQL_ERROR_01004);
        return static_cast<SQLRETURN>(SQL_SUCCESS);
    };
    switch (field) {
        case SQL_COLUMN_NAME:
        case SQL_DESC_LABEL:
            return put_text(f.label);
        case SQL_DESC_NAME:
            return put_text(f.name);
        case SQL_DESC_CONCISE_TYPE:
            return put(reported_concise_type(f.concise_type));
        case SQL_DESC_TYPE:
            return put(f.desc_type);
        case SQL_COLUMN_LENGTH:
        case SQL_DESC_LENGTH:
            return put(f.length);
        case SQL_COLUMN_PRECISION:
        case SQL_DESC_PRECISION:
            return put(f.precision);
        case SQL_COLUMN_SCALE:
        case SQL_DESC_SCALE:
            return put(f.scale);
        case SQL_DESC_DISPLAY_SIZE:
            return put(f.display_size);
        case SQL_COLUMN_NULLABLE:
        case SQL_DESC_NULLABLE:
            return put(f.nullable);
        case SQL_DESC_UNSIGNED:
            return put(f.unsig ? 1 : 0);
        case SQL_DESC_FIXED_PREC_SCALE:
            return put(f.fixed_prec_scale);
        case SQL_DESC_UPDATABLE:
            return put(f.updateable);
        case SQL_DESC_AUTO_UNIQUE_VALUE:
            return put(f.auto_unique);
        case SQL_DESC_CASE_SENSITIVE:
            return put(f.case_sensitive);
        case SQL_DESC_SEARCHABLE:
            return put(f.searchable);
        case SQL_DESC_TYPE_NAME:
            return put_text(f.type_name);
        case SQL_DESC_TABLE_NAME:
            return put_text(f.table_name);
        case SQL_DESC_SCHEMA_NAME:
            return put_text(f.schema_name);
        case SQL_DESC_CATALOG_NAME:
            return put_text(f.catalog_name);
        case SQL_DESC_BASE_COLUMN_NAME:
            return put_text(f.base_column_name);
        case SQL_DESC_BASE_TABLE_NAME:
            return put_text(f.base_table_name);
        case SQL_DESC_LITERAL_PREFIX:
            return put_text(f.literal_prefix);
        case SQL_DESC_LITERAL_SUFFIX:
            return put_text(f.literal_suffix);
        case SQL_DESC_LOCAL_TYPE_NAME:
            return put_text(f.local_type_name);
        case SQL_DESC_NUM_PREC_RADIX:
            return put(f.num_prec_radix);
        case SQL_DESC_UNNAMED:
            return put(f.unnamed);
        case SQL_DESC_OCTET_LENGTH:
            return put(reported_octet_length(&f, f.octet_length));
        // Whether the column is a Xero record identifier.
        case 1212:
            return put(f.base_column_name && std::strcmp(f.base_column_name, "Id") == 0 ? 1 : 0);
        default:
            return POST_ERROR(stmt->error_header, SQL_ERROR_HY091);
    }
}

extern "C" {

SQLRETURN SQL_API SQLBindCol(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT c_type,
                             SQLPOINTER buffer, SQLLEN buffer_length, SQLLEN* length_indicator) {
    log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY, "SQLBindCol( %h, %u, %i, %p, %i, %p )", handle,
                unsigned(column), int(c_type), buffer, int(buffer_length),
                static_cast<void*>(length_indicator));
    SQLRETURN rc = on_stmt(handle, SQL_API_SQLBINDCOL, 0, [&](Handle_Stmt* stmt) {
        return odbc::SQLBindCol_(stmt, column, c_type, buffer, buffer_length, length_indicator);
    });
    log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY, "SQLBindCol() returns %e", int(rc));
    return rc;
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT handle, SQLUSMALLINT column, SQLCHAR* name,
                                 SQLSMALLINT buffer_length, SQLSMALLINT* name_length,
                                 SQLSMALLINT* data_type, SQLULEN* column_size,
                                 SQLSMALLINT* decimal_digits, SQLSMALLINT* nullable) {
    log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY,
                "SQLDescribeCol( %h, %i, %s, %i, %p, %p, %p, %p )", handle, int(column), "",
                int(buffer_length), static_cast<void*>(name_length), static_cast<void*>(data_type),
                static_cast<void*>(column_size), static_cast<void*>(decimal_digits));
    return on_stmt(handle, SQL_API_SQLDESCRIBECOL, 0, [&](Handle_Stmt* stmt) {
        return odbc::SQLDescribeCol_(stmt, column, name, buffer_length, name_length, data_type,
                                     column_size, decimal_digits, nullable);
    });
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT handle, SQLUSMALLINT column, SQLWCHAR* name,
                                  SQLSMALLINT buffer_length, SQLSMALLINT* name_length,
                                  SQLSMALLINT* data_type, SQLULEN* column_size,
                                  SQLSMALLINT* decimal_digits, SQLSMALLINT* nullable) {
    return on_stmt(handle, SQL_API_SQLDESCRIBECOL, 0, [&](Handle_Stmt* stmt) {
        SQLRETURN rc =
            odbc::SQLDescribeCol_(stmt, column, reinterpret_cast<SQLCHAR*>(name), buffer_length,
                                  name_length, data_type, column_size, decimal_digits, nullable);
        return from_c_string_s(name, buffer_length, name_length, rc, 1);
    });
}

SQLRETURN SQL_API SQLColAttribute(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field,
                                  SQLPOINTER text, SQLSMALLINT buffer_length,
                                  SQLSMALLINT* string_length, SQLLEN* number) {
    log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY,
                "SQLColAttribute( %h, %u, %u, %p, %i, %p, %p )", handle, unsigned(column),
                unsigned(field), text, int(buffer_length), static_cast<void*>(string_length),
                static_cast<void*>(number));
    SQLRETURN rc = on_stmt(handle, SQL_API_SQLCOLATTRIBUTE, field, [&](Handle_Stmt* stmt) {
        return odbc::SQLColAttribute_(stmt, column, field, text, buffer_length, string_length,
                                      number, nullptr);
    });
    log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY, "SQLColAttribute() returns %e", int(rc));
    return rc;
}

SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field,
                                   SQLPOINTER text, SQLSMALLINT buffer_length,
                                   SQLSMALLINT* string_length, SQLLEN* number) {
    return on_stmt(handle, SQL_API_SQLCOLATTRIBUTE, field, [&](Handle_Stmt* stmt) {
        int is_string = 0;
        SQLRETURN rc = odbc::SQLColAttribute_(stmt, column, field, text, buffer_length,
                                              string_length, number, &is_string);
        return is_string ? from_c_string_s(text, buffer_length, string_length, rc, 0) : rc;
    });
}

SQLRETURN SQL_API SQLColAttributes(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field,
                                   SQLPOINTER text, SQLSMALLINT buffer_length,
                                   SQLSMALLINT* string_length, SQLLEN* number) {
    return col_attributes(handle, column, field, text, buffer_length, string_length, number, false);
}

SQLRETURN SQL_API SQLColAttributesW(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field,
                                    SQLPOINTER text, SQLSMALLINT buffer_length,
                                    SQLSMALLINT* string_length, SQLLEN* number) {
    return col_attributes(handle, column, field, text, buffer_length, string_length, number, true);
}

}  // extern "C"
