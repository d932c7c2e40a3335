// The built-in host of the data access layer: the three targets linked into
// the library, and the layer's few services from the rest of the driver.
#include "dal/dal_host.h"

namespace {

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

void post_error(void*, const char*, int, const char*, const char*) {}
void post_general_error(void*, const char*) {}
int check_timeout(void*) { return 0; }
int odbc_version(void*) { return SQL_OV_ODBC3; }
int metadata_id(void*) { return 0; }
const char* attr_get(void*, const char*) { return nullptr; }
void* dbc_attrs(void*) { return nullptr; }
int attr_record_output(void*, const char*) { return 0; }

const DalHost g_builtin = {
    builtin_target_ops,
    post_error,
    post_general_error,
    check_timeout,
    odbc_version,
    metadata_id,
    nullptr,  // record_engine_entries
    nullptr,  // get_extended_type_info
    attr_get,
    dbc_attrs,
    attr_record_output,
    nullptr,  // lb_length
    nullptr,  // lb_extract
    nullptr,  // lb_rewind
    nullptr,  // lb_begin
    nullptr,  // lb_append
    nullptr,  // lb_finish
};

const DalHost* g_host = &g_builtin;

}  // namespace

const DalHost* dal_default_host() { return &g_builtin; }

const DalHost* dal_host() { return g_host; }

const DalHost* dal_set_host(const DalHost* host) {
    const DalHost* previous = g_host;
    g_host = host ? host : &g_builtin;
    return previous;
}
