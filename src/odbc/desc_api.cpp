// Descriptor entry points: SQLGetDescField(W), SQLSetDescField(W),
// SQLGetDescRec(W), SQLSetDescRec and SQLCopyDesc.
//
// Each exported form checks the tag, clears the descriptor's diagnostics,
// asks the state machine (an implicit descriptor is checked against its
// statement's state; an explicit one never is) and calls the internal form.
// Numbers are written at the width the field has in the ODBC 3.51 64-bit
// interface (SQLSMALLINT, SQLINTEGER, SQLLEN/SQLULEN or a pointer); texts are
// copied narrow and widened by the W forms afterwards.

#include <cstdint>
#include <cstring>

#include "odbc/desc.h"
#include "odbc/frame.h"
#include "odbc/wide.h"
#include "support/strbuf.h"
#include "support/trace.h"

namespace {

enum class Width { Small, Integer, Len, ULen, Pointer, Text };

// Writes one number or pointer answer and its length.
void put_number(SQLPOINTER value, SQLINTEGER* string_length, Width width, SQLLEN number,
                void* pointer) {
    SQLINTEGER size = 0;
    switch (width) {
        case Width::Small:
            size = sizeof(SQLSMALLINT);
            if (value) *static_cast<SQLSMALLINT*>(value) = static_cast<SQLSMALLINT>(number);
            break;
        case Width::Integer:
            size = sizeof(SQLINTEGER);
            if (value) *static_cast<SQLINTEGER*>(value) = static_cast<SQLINTEGER>(number);
            break;
        case Width::Len:
            size = sizeof(SQLLEN);
            if (value) *static_cast<SQLLEN*>(value) = number;
            break;
        case Width::ULen:
            size = sizeof(SQLULEN);
            if (value) *static_cast<SQLULEN*>(value) = static_cast<SQLULEN>(number);
            break;
        case Width::Pointer:
            size = sizeof(SQLPOINTER);
            if (value) *static_cast<SQLPOINTER*>(value) = pointer;
            break;
        case Width::Text:
            break;
    }
    if (string_length) *string_length = size;
}

SQLRETURN put_text(Handle_Desc* desc, SQLPOINTER value, SQLINTEGER buffer_length,
                   SQLINTEGER* string_length, const char* text, int* is_string) {
    if (is_string) *is_string = 1;
    if (copy_str_bufferi(static_cast<char*>(value), buffer_length, string_length, text))
        return POST_ERROR(desc->error_header, SQL_ERROR_01004);
    return SQL_SUCCESS;
}

bool is_header_field(int field) {
    switch (field) {
        case SQL_DESC_ARRAY_SIZE:
        case SQL_DESC_ARRAY_STATUS_PTR:
        case SQL_DESC_BIND_OFFSET_PTR:
        case SQL_DESC_BIND_TYPE:
        case SQL_DESC_ROWS_PROCESSED_PTR:
        case SQL_DESC_COUNT:
        case SQL_DESC_ALLOC_TYPE:
            return true;
        default:
            return false;
    }
}

SQLRETURN get_header_field(Handle_Desc* desc, int field, SQLPOINTER value,
                           SQLINTEGER* string_length) {
    switch (field) {
        case SQL_DESC_ARRAY_SIZE:
            put_number(value, string_length, Width::ULen, desc->array_size, nullptr);
            break;
        case SQL_DESC_ARRAY_STATUS_PTR:
            put_number(value, string_length, Width::Pointer, 0, desc->array_status_ptr);
            break;
        case SQL_DESC_BIND_OFFSET_PTR:
            put_number(value, string_length, Width::Pointer, 0, desc->bind_offset_ptr);
            break;
        case SQL_DESC_BIND_TYPE:
            put_number(value, string_length, Width::Integer, desc->bind_type, nullptr);
            break;
        case SQL_DESC_ROWS_PROCESSED_PTR:
            put_number(value, string_length, Width::Pointer, 0, desc->rows_processed_ptr);
            break;
        case SQL_DESC_COUNT:
            put_number(value, string_length, Width::Small, desc->count, nullptr);
            break;
        case SQL_DESC_ALLOC_TYPE:
            put_number(value, string_length, Width::Small, desc->alloc_type, nullptr);
            break;
        default:
            return POST_ERROR(desc->error_header, SQL_ERROR_HY091);
    }
    return SQL_SUCCESS;
}

SQLRETURN get_record_field(Handle_Desc* desc, const Desc_Field& f, int field, SQLPOINTER value,
                           SQLINTEGER buffer_length, SQLINTEGER* string_length, int* is_string) {
    auto number = [&](Width w, SQLLEN n) {
        put_number(value, string_length, w, n, nullptr);
        return static_cast<SQLRETURN>(SQL_SUCCESS);
    };
    auto pointer = [&](void* p) {
        put_number(value, string_length, Width::Pointer, 0, p);
        return static_cast<SQLRETURN>(SQL_SUCCESS);
    };
    auto text = [&](const char* t) {
        return put_text(desc, value, buffer_length, string_length, t, is_string);
    };
    switch (field) {
        case SQL_DESC_CONCISE_TYPE:
            return number(Width::Small, reported_concise_type(f.concise_type));
        case SQL_DESC_DISPLAY_SIZE:
            return number(Width::Len, f.display_size);
        case SQL_DESC_UNSIGNED:
            return number(Width::Small, f.unsig);
        case SQL_DESC_FIXED_PREC_SCALE:
            return number(Width::Small, f.fixed_prec_scale);
        case SQL_DESC_UPDATABLE:
            return number(Width::Small, f.updateable);
        case SQL_DESC_AUTO_UNIQUE_VALUE:
            return number(Width::Integer, f.auto_unique);
        case SQL_DESC_CASE_SENSITIVE:
            return number(Width::Integer, f.case_sensitive);
        case SQL_DESC_SEARCHABLE:
            return number(Width::Small, f.searchable);
        case SQL_DESC_TYPE_NAME:
            return text(f.type_name);
        case SQL_DESC_TABLE_NAME:
            return text(f.table_name);
        case SQL_DESC_SCHEMA_NAME:
            return text(f.schema_name);
        case SQL_DESC_CATALOG_NAME:
            return text(f.catalog_name);
        case SQL_DESC_LABEL:
            return text(f.label);
        case SQL_DESC_BASE_COLUMN_NAME:
            return text(f.base_column_name);
        case SQL_DESC_BASE_TABLE_NAME:
            return text(f.base_table_name);
        case SQL_DESC_DATETIME_INTERVAL_PRECISION:
            return number(Width::Integer, f.datetime_interval_precision);
        case SQL_DESC_LITERAL_PREFIX:
            return text(f.literal_prefix);
        case SQL_DESC_LITERAL_SUFFIX:
            return text(f.literal_suffix);
        case SQL_DESC_LOCAL_TYPE_NAME:
            return text(f.local_type_name);
        case SQL_DESC_NUM_PREC_RADIX:
            return number(Width::Integer, f.num_prec_radix);
        case SQL_DESC_PARAMETER_TYPE:
            return number(Width::Small, f.parameter_type);
        case SQL_DESC_TYPE:
            return number(Width::Small, f.desc_type);
        case SQL_DESC_LENGTH:
            return number(Width::ULen, f.length);
        case SQL_DESC_OCTET_LENGTH_PTR:
            return pointer(f.octet_length_ptr);
        case SQL_DESC_INDICATOR_PTR:
            return pointer(f.indicator_ptr);
        case SQL_DESC_DATA_PTR:
            return pointer(f.data_ptr);
        case SQL_DESC_PRECISION:
            return number(Width::Small, f.precision);
        case SQL_DESC_SCALE:
            return number(Width::Small, f.scale);
        case SQL_DESC_DATETIME_INTERVAL_CODE:
            return number(Width::Small, f.datetime_interval_code);
        case SQL_DESC_NULLABLE:
            return number(Width::Small, f.nullable);
        case SQL_DESC_UNNAMED:
            return number(Width::Small, f.unnamed);
        case SQL_DESC_NAME:
            return text(f.name);
        case SQL_DESC_OCTET_LENGTH:
            return number(Width::Len, reported_octet_length(&f, f.octet_length));
        default:
            return POST_ERROR(desc->error_header, SQL_ERROR_HY091);
    }
}

// The numeric value of SQLSetDescField: the pointer argument itself.
SQLLEN as_number(SQLPOINTER value) {
    return static_cast<SQLLEN>(reinterpret_cast<intptr_t>(value));
}

int odbc_version_of(const Handle_Desc* desc) {
    return desc->env ? desc->env->odbc_version : SQL_OV_ODBC3;
}

template <typename Body>
SQLRETURN on_desc(SQLHDESC handle, int function, int arg, Body&& body) {
    Handle_Desc* desc = as_desc(handle);
    if (!desc) return SQL_INVALID_HANDLE;
    return guarded(desc->error_header, [&]() -> SQLRETURN {
        begin_call(desc->error_header);
        if (desc->implicit && desc_state_transition(0, desc, function, arg) != 0) return SQL_ERROR;
        return body(desc);
    });
}

}  // namespace

SQLRETURN odbc::SQLGetDescField_(Handle_Desc* desc, SQLSMALLINT rec_number, SQLSMALLINT field,
                                 SQLPOINTER value, SQLINTEGER buffer_length,
                                 SQLINTEGER* string_length, int* is_string) {
    if (is_string) *is_string = 0;
    if (rec_number < 0) return POST_ERROR(desc->error_header, SQL_ERROR_07009);
    if (is_header_field(field)) {
        if (create_bookmark_field(desc) < 0) return SQL_ERROR;
        return get_header_field(desc, field, value, string_length);
    }
    // An implementation row descriptor has no records until its statement
    // is described.
    if (!desc->populated) return POST_ERROR(desc->error_header, SQL_ERROR_HY007);
    if (rec_number > desc->count) return SQL_NO_DATA;
    if (field == 0 || field == 1) return POST_ERROR(desc->error_header, SQL_ERROR_HY091);
    if (create_bookmark_field(desc) < 0) return SQL_ERROR;
    if (rec_number > desc->count) return SQL_NO_DATA;
    return get_record_field(desc, desc->fields[rec_number], field, value, buffer_length,
                            string_length, is_string);
}

SQLRETURN odbc::SQLSetDescField_(Handle_Desc* desc, SQLSMALLINT rec_number, SQLSMALLINT field,
                                 SQLPOINTER value, SQLINTEGER buffer_length) {
    (void)buffer_length;
    if (rec_number < 0) return POST_ERROR(desc->error_header, SQL_ERROR_07009);
    if (create_bookmark_field(desc) < 0) return SQL_ERROR;
    const SQLLEN number = as_number(value);
    switch (field) {
        case SQL_DESC_ARRAY_SIZE:
            desc->array_size = static_cast<int>(number);
            return SQL_SUCCESS;
        case SQL_DESC_ARRAY_STATUS_PTR:
            desc->array_status_ptr = static_cast<SQLUSMALLINT*>(value);
            return SQL_SUCCESS;
        case SQL_DESC_BIND_OFFSET_PTR:
            desc->bind_offset_ptr = static_cast<SQLLEN*>(value);
            return SQL_SUCCESS;
        case SQL_DESC_BIND_TYPE:
            desc->bind_type = static_cast<int>(number);
            return SQL_SUCCESS;
        case SQL_DESC_ROWS_PROCESSED_PTR:
            desc->rows_processed_ptr = static_cast<SQLULEN*>(value);
            return SQL_SUCCESS;
        case SQL_DESC_COUNT: {
            if (desc->desc_type == DESC_TYPE_IRD) return SQL_SUCCESS;
            const int count = static_cast<SQLSMALLINT>(number);
            if (count < 0 || count > DESC_MAX_RECORD)
                return POST_ERROR(desc->error_header, SQL_ERROR_07009);
            if (count > desc->count)
                return expand_desc(desc, count, 0) < 0 ? SQL_ERROR : SQL_SUCCESS;
            (void)contract_desc(desc, count, 0);
            return SQL_SUCCESS;
        }
        case SQL_DESC_ALLOC_TYPE:
            return POST_ERROR(desc->error_header, SQL_ERROR_HY091);
        default:
            break;
    }
    if (rec_number > DESC_MAX_RECORD) return POST_ERROR(desc->error_header, SQL_ERROR_07009);
    if (expand_desc(desc, rec_number, 0) < 0) return SQL_ERROR;
    Desc_Field& f = desc->fields[rec_number];
    // Changing anything but the pointers or the name flag unbinds the
    // record, so a half-described binding is never used by a fetch.
    if (field != SQL_DESC_OCTET_LENGTH_PTR && field != SQL_DESC_INDICATOR_PTR &&
        field != SQL_DESC_DATA_PTR && field != SQL_DESC_UNNAMED)
        f.data_ptr = nullptr;
    const bool ird = desc->desc_type == DESC_TYPE_IRD;
    switch (field) {
        case SQL_DESC_CONCISE_TYPE:
            if (!ird) setup_types(static_cast<SQLSMALLINT>(number), &f, odbc_version_of(desc));
            return SQL_SUCCESS;
        case SQL_DESC_TYPE:
            if (!ird) set_verbose_type(static_cast<SQLSMALLINT>(number), &f, odbc_version_of(desc));
            return SQL_SUCCESS;
        case SQL_DESC_LENGTH:
            if (!ird) f.length = static_cast<int>(number);
            return SQL_SUCCESS;
        case SQL_DESC_PRECISION:
            if (!ird) f.precision = static_cast<short>(number);
            return SQL_SUCCESS;
        case SQL_DESC_SCALE:
            if (!ird) f.scale = static_cast<short>(number);
            return SQL_SUCCESS;
        case SQL_DESC_DATETIME_INTERVAL_CODE:
            if (!ird) set_datetime_interval_code(&f, static_cast<short>(number));
            return SQL_SUCCESS;
        case SQL_DESC_UNNAMED:
            if (!ird) f.unnamed = static_cast<short>(number);
            return SQL_SUCCESS;
        case SQL_DESC_OCTET_LENGTH:
            if (!ird) f.octet_length = static_cast<int>(number);
            return SQL_SUCCESS;
        case SQL_DESC_DATETIME_INTERVAL_PRECISION:
            if (!ird) f.datetime_interval_precision = static_cast<int>(number);
            return SQL_SUCCESS;
        case SQL_DESC_NUM_PREC_RADIX:
            if (!ird) f.num_prec_radix = static_cast<int>(number);
            return SQL_SUCCESS;
        case SQL_DESC_OCTET_LENGTH_PTR:
            f.octet_length_ptr = static_cast<SQLLEN*>(value);
            return SQL_SUCCESS;
        case SQL_DESC_INDICATOR_PTR:
            f.indicator_ptr = static_cast<SQLLEN*>(value);
            return SQL_SUCCESS;
        case SQL_DESC_DATA_PTR:
            f.data_ptr = value;
            return SQL_SUCCESS;
        case SQL_DESC_PARAMETER_TYPE:
            f.parameter_type = static_cast<short>(number);
            return SQL_SUCCESS;
        default:
            return POST_ERROR(desc->error_header, SQL_ERROR_HY091);
    }
}

SQLRETURN odbc::SQLGetDescRec_(Handle_Desc* desc, SQLSMALLINT rec_number, SQLCHAR* name,
                               SQLSMALLINT buffer_length, SQLSMALLINT* string_length,
                               SQLSMALLINT* type, SQLSMALLINT* sub_type, SQLLEN* length,
                               SQLSMALLINT* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable) {
    if (rec_number < 0) return POST_ERROR(desc->error_header, SQL_ERROR_07009);
    if (!desc->populated) return POST_ERROR(desc->error_header, SQL_ERROR_HY007);
    if (rec_number > desc->count) return SQL_NO_DATA;
    if (create_bookmark_field(desc) < 0) return SQL_ERROR;
    if (rec_number > desc->count) return SQL_NO_DATA;
    const Desc_Field& f = desc->fields[rec_number];
    SQLRETURN rc = SQL_SUCCESS;
    if (copy_str_buffer(reinterpret_cast<char*>(name), buffer_length, string_length, f.name))
        rc = POST_ERROR(desc->error_header, SQL_ERROR_01004);
    if (type) *type = static_cast<SQLSMALLINT>(reported_concise_type(f.concise_type));
    if (sub_type) *sub_type = f.datetime_interval_code;
    if (length) *length = reported_octet_length(&f, f.octet_length);
    if (precision) *precision = f.precision;
    if (scale) *scale = f.scale;
    if (nullable) *nullable = f.nullable;
    return rc;
}

SQLRETURN odbc::SQLSetDescRec_(Handle_Desc* desc, SQLSMALLINT rec_number, SQLSMALLINT type,
                               SQLSMALLINT sub_type, SQLLEN length, SQLSMALLINT precision,
                               SQLSMALLINT scale, SQLPOINTER data, SQLLEN* string_length,
                               SQLLEN* indicator) {
    if (rec_number < 0 || rec_number > DESC_MAX_RECORD)
        return POST_ERROR(desc->error_header, SQL_ERROR_07009);
    if (create_bookmark_field(desc) < 0) return SQL_ERROR;
    if (expand_desc(desc, rec_number, 0) < 0) return SQL_ERROR;
    Desc_Field& f = desc->fields[rec_number];
    set_verbose_type(type, &f, odbc_version_of(desc));
    set_datetime_interval_code(&f, sub_type);
    f.octet_length = static_cast<int>(length);
    f.precision = precision;
    f.scale = scale;
    f.data_ptr = data;
    f.octet_length_ptr = string_length;
    f.indicator_ptr = indicator;
    return SQL_SUCCESS;
}

extern "C" {

SQLRETURN SQL_API SQLGetDescField(SQLHDESC handle, SQLSMALLINT rec_number, SQLSMALLINT field,
                                  SQLPOINTER value, SQLINTEGER buffer_length,
                                  SQLINTEGER* string_length) {
    return on_desc(handle, SQL_API_SQLGETDESCFIELD, field, [&](Handle_Desc* desc) {
        return odbc::SQLGetDescField_(desc, rec_number, field, value, buffer_length, string_length,
                                      nullptr);
    });
}

SQLRETURN SQL_API SQLGetDescFieldW(SQLHDESC handle, SQLSMALLINT rec_number, SQLSMALLINT field,
                                   SQLPOINTER value, SQLINTEGER buffer_length,
                                   SQLINTEGER* string_length) {
    return on_desc(handle, SQL_API_SQLGETDESCFIELD, field, [&](Handle_Desc* desc) {
        int is_string = 0;
        SQLRETURN rc = odbc::SQLGetDescField_(desc, rec_number, field, value, buffer_length,
                                              string_length, &is_string);
        return is_string ? from_c_string_i(value, buffer_length, string_length, rc, 0) : rc;
    });
}

SQLRETURN SQL_API SQLSetDescField(SQLHDESC handle, SQLSMALLINT rec_number, SQLSMALLINT field,
                                  SQLPOINTER value, SQLINTEGER buffer_length) {
    return on_desc(handle, SQL_API_SQLSETDESCFIELD, field, [&](Handle_Desc* desc) {
        return odbc::SQLSetDescField_(desc, rec_number, field, value, buffer_length);
    });
}

SQLRETURN SQL_API SQLSetDescFieldW(SQLHDESC handle, SQLSMALLINT rec_number, SQLSMALLINT field,
                                   SQLPOINTER value, SQLINTEGER buffer_length) {
    return on_desc(handle, SQL_API_SQLSETDESCFIELD, field, [&](Handle_Desc* desc) {
        return odbc::SQLSetDescField_(desc, rec_number, field, value, buffer_length);
    });
}

SQLRETURN SQL_API SQLGetDescRec(SQLHDESC handle, SQLSMALLINT rec_number, SQLCHAR* name,
                                SQLSMALLINT buffer_length, SQLSMALLINT* string_length,
                                SQLSMALLINT* type, SQLSMALLINT* sub_type, SQLLEN* length,
                                SQLSMALLINT* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable) {
    return on_desc(handle, SQL_API_SQLGETDESCREC, 0, [&](Handle_Desc* desc) {
        return odbc::SQLGetDescRec_(desc, rec_number, name, buffer_length, string_length, type,
                                    sub_type, length, precision, scale, nullable);
    });
}

SQLRETURN SQL_API SQLGetDescRecW(SQLHDESC handle, SQLSMALLINT rec_number, SQLWCHAR* name,
                                 SQLSMALLINT buffer_length, SQLSMALLINT* string_length,
                                 SQLSMALLINT* type, SQLSMALLINT* sub_type, SQLLEN* length,
                                 SQLSMALLINT* precision, SQLSMALLINT* scale,
                                 SQLSMALLINT* nullable) {
    return on_desc(handle, SQL_API_SQLGETDESCREC, 0, [&](Handle_Desc* desc) {
        SQLRETURN rc =
            odbc::SQLGetDescRec_(desc, rec_number, reinterpret_cast<SQLCHAR*>(name), buffer_length,
                                 string_length, type, sub_type, length, precision, scale, nullable);
        return from_c_string_s(name, buffer_length, string_length, rc, 1);
    });
}

SQLRETURN SQL_API SQLSetDescRec(SQLHDESC handle, SQLSMALLINT rec_number, SQLSMALLINT type,
                                SQLSMALLINT sub_type, SQLLEN length, SQLSMALLINT precision,
                                SQLSMALLINT scale, SQLPOINTER data, SQLLEN* string_length,
                                SQLLEN* indicator) {
    return on_desc(handle, SQL_API_SQLSETDESCREC, 0, [&](Handle_Desc* desc) {
        return odbc::SQLSetDescRec_(desc, rec_number, type, sub_type, length, precision, scale,
                                    data, string_length, indicator);
    });
}

// Copying descriptors is not supported: both descriptors are told so.
SQLRETURN SQL_API SQLCopyDesc(SQLHDESC source_handle, SQLHDESC target_handle) {
    log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY, "SQLCopyDesc( %h, %h )", source_handle,
                target_handle);
    Handle_Desc* source = as_desc(source_handle);
    Handle_Desc* target = as_desc(target_handle);
    if (!source || !target) return SQL_INVALID_HANDLE;
    return guarded(target->error_header, [&]() -> SQLRETURN {
        begin_call(source->error_header);
        begin_call(target->error_header);
        for (Handle_Desc* d : {source, target})
            (void)PostStandard(d->error_header, SQL_ERROR_HY000, "SQLCopyDesc not implemented");
        return SQL_ERROR;
    });
}

}  // extern "C"
