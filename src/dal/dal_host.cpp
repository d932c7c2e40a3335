// The built-in host of the data access layer: the three targets linked into
// the library, and the layer's few services from the handle records, the
// diagnostics, the connection strings and the long-data buffers.
#include "dal/dal_host.h"

#include <cstring>

#include "odbc/handles.h"
#include "support/connstr.h"
#include "support/longbuf.h"
#include "support/threads.h"

namespace {

// An index outside the three targets yields null, which DalHost defines as an absent target.
const DalOps* builtin_target_ops(int index) {
    switch (index) {
    case DAL_TARGET_VIEWS:
        return dal_views_ops();
    case DAL_TARGET_INFO_SCHEMA:
        return dal_info_schema_ops();
    case DAL_TARGET_BACKEND:
        return dal_backend_ops();
    default:
        return nullptr;
    }
}

// Tries each handle kind in turn; when none fits the result is null and the posting functions
// below drop the diagnostic.
ErrorHeader* header_of(void* handle) {
    if (Handle_Stmt* s = as_stmt(handle)) return s->error_header;
    if (Handle_Dbc* d = as_dbc(handle)) return d->error_header;
    if (Handle_Desc* d = as_desc(handle)) return d->error_header;
    if (Handle_Env* e = as_env(handle)) return e->error_header;
    return nullptr;
}

// A warning never hides an error posted earlier in the same call.
void mark(ErrorHeader* h, const char* sqlstate) {
    // SQLSTATE class 01 marks a warning. A null state counts as an error, in line with the HY000
    // that post_error substitutes for it.
    const bool warning = sqlstate && strncmp(sqlstate, "01", 2) == 0;
    if (!warning) {
        SetReturnCode(h, SQL_ERROR);
    } else if (GetReturnCode(h) != SQL_ERROR) {
        SetReturnCode(h, SQL_SUCCESS_WITH_INFO);
    }
}

void post_error(void* handle, const char* component, int native, const char* sqlstate,
                const char* text) {
    ErrorHeader* h = header_of(handle);
    if (!h) return;
    mark(h, sqlstate);
    PostDalError(h, component, native, sqlstate ? sqlstate : "HY000", text ? text : "");
}

void post_general_error(void* dbc, const char* text) {
    ErrorHeader* h = header_of(dbc);
    if (!h) return;
    SetReturnCode(h, SQL_ERROR);
    PostError(h, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, "ISO 9075", "HY000", "General error: %s", text);
}

int stmt_timed_out(void* stmt) {
    Handle_Stmt* s = as_stmt(stmt);
    // timeout_has_been_set is also the value handed to check_timeout, so zero means no timeout and
    // skips the check.
    if (!s || !s->timeout_has_been_set || !check_timeout(s->timeout_has_been_set)) return 0;
    SetReturnCode(s->error_header, SQL_ERROR);
    PostError(s->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, "ODBC 3.0", "HYT00",
              "Timeout expired");
    return 1;
}

int odbc_version(void* dbc) {
    Handle_Dbc* d = as_dbc(dbc);
    // Anything but an explicit ODBC 2 environment, a null handle or missing environment included,
    // is reported as version 3.
    return d && d->env && d->env->odbc_version == SQL_OV_ODBC2 ? SQL_OV_ODBC2 : SQL_OV_ODBC3;
}

int metadata_id(void* stmt) {
    Handle_Stmt* s = as_stmt(stmt);
    return s ? s->metadata_id : 0;
}

const char* attr_get(void* con_str, const char* key) {
    return get_attribute_value(static_cast<const ConStr*>(con_str), key);
}

void* dbc_attrs(void* dbc) {
    Handle_Dbc* d = as_dbc(dbc);
    // Points into the connection handle itself, so it must not be freed and ends with the handle.
    return d ? &d->con_str : nullptr;
}

int attr_record_output(void* con_str, const char* text) {
    return modify_connection_string(static_cast<ConStr*>(con_str), "BKETarget1", text);
}

// The long-data functions below all go through here, so a null value and a value without a long
// buffer are treated alike.
LongBuffer* lb(Value* v) { return v ? v->long_buffer : nullptr; }

int lb_length(Value* v) { return lb(v) ? get_buffer_length(lb(v)) : 0; }

int lb_extract(Value* v, char* buffer, int max, int* actual) {
    if (!lb(v)) return -1;
    return extract_from_long_buffer(lb(v), buffer, max, actual);
}

void lb_rewind(Value* v) {
    if (lb(v)) rewind_long_buffer(lb(v));
}

void lb_begin(Value* v, DALITERATOR di, int* column_number, int* mode) {
    LongBuffer* b = lb(v);
    // column_number and mode are left unwritten here, so the caller has to give them starting
    // values.
    if (!b) return;
    b->di = di;
    // If truncation fails, the length is zeroed by hand so that bytes of an earlier capture no
    // longer count.
    if (truncate_long_buffer(b) != 0) b->length = 0;
    b->eod = 0;
    b->isnull = 0;
    b->offset = 0;
    rewind_long_buffer(b);
    *column_number = b->column_number;
    *mode = b->mode == LONG_BUFFER_CHAR ? -1 : 0;
}

int lb_append(Value* v, const char* data, int length) {
    return lb(v) ? append_to_long_buffer(lb(v), data, length) : -1;
}

void lb_finish(Value* v, int isnull) {
    LongBuffer* b = lb(v);
    if (!b) return;
    if (isnull) {
        // Discards whatever was captured, so that a NULL holds no bytes.
        if (truncate_long_buffer(b) != 0) b->length = 0;
        b->isnull = 1;
    }
    b->eod = 1;
    rewind_long_buffer(b);
    b->offset = 0;
}

// The entries are matched by position, so their order must follow the members of DalHost exactly.
const DalHost g_builtin = {
    builtin_target_ops,
    post_error,
    post_general_error,
    stmt_timed_out,
    odbc_version,
    metadata_id,
    nullptr,  // record_engine_entries: the engine registers with dal_set_engine_entries
    nullptr,  // get_extended_type_info: not offered yet
    attr_get,
    dbc_attrs,
    attr_record_output,
    lb_length,
    lb_extract,
    lb_rewind,
    lb_begin,
    lb_append,
    lb_finish,
};

// Never null: dal_set_host puts the built-in table in place of a null argument.
const DalHost* g_host = &g_builtin;

}  // namespace

const DalHost* dal_default_host() { return &g_builtin; }

const DalHost* dal_host() { return g_host; }

const DalHost* dal_set_host(const DalHost* host) {
    const DalHost* previous = g_host;
    // The pointer is kept, not a copy, so the caller's table must stay alive while it is
    // installed.
    g_host = host ? host : &g_builtin;
    return previous;
}
