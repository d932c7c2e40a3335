// What the data access layer needs from the rest of the driver, gathered in
// one table so the layer can be run on its own (unit tests install a fake
// host with fake targets) and so its few dependencies on the handle records,
// the diagnostics and the long-data buffers sit in one place (dal_host.cpp).
//
// Handles are passed as the opaque connection and statement handles the
// layer itself receives.
#pragma once

#include "dal/dal.h"

struct DalHost {
    // The operation table of target index (0 views, 1 information schema,
    // 2 backend); null leaves that target absent.
    const DalOps* (*target_ops)(int index);

    // A diagnostic from a component of the layer or from a target, on a
    // connection or statement handle (PostDalError); sets the handle's return
    // code to error (or warning for class 01).
    void (*post_error)(void* handle, const char* component, int native, const char* sqlstate,
                       const char* text);
    // "General error: <text>" (ISO 9075, HY000) on a connection, return code -1.
    void (*post_general_error)(void* dbc, const char* text);
    // Non-zero once the statement's deadline has passed (a diagnostic has been
    // posted on it).
    int (*check_timeout)(void* stmt);
    // The ODBC version of the connection's environment (2 or 3).
    int (*odbc_version)(void* dbc);
    // The statement's SQL_ATTR_METADATA_ID.
    int (*metadata_id)(void* stmt);
    // Records the engine entries of the connection's function table for
    // helper_function (dal_set_engine_entries).
    void (*record_engine_entries)(void* dbc);
    // get_extended_type_info of the type promotion module; null when absent.
    int (*get_extended_type_info)(ColumnDataType* dt, int type);

    // The connection's attribute list (the connection-string record handed to
    // DALConnect, also reachable from the connection handle).
    // Value of key (no case) or null.
    const char* (*attr_get)(void* con_str, const char* key);
    // The connection's attribute list, from its handle.
    void* (*dbc_attrs)(void* dbc);
    // Records the backend's output connection string in the caller's list for
    // the connection layer (entry "BKETarget1"); 0, or -1 without memory.
    int (*attr_record_output)(void* con_str, const char* text);

    // Long-data buffers of values (the support library's LongBuffer).
    int (*lb_length)(Value* value);                          // bytes held
    int (*lb_extract)(Value* value, char* buffer, int max, int* actual);
    void (*lb_rewind)(Value* value);
    // Capture: begin (records di, clears the buffer, rewinds its file); the
    // column number (0-based) and mode (-1 character, else binary).
    void (*lb_begin)(Value* value, DALITERATOR di, int* column_number, int* mode);
    // Appends bytes to the buffer's file; 0, or -1 when the write failed.
    int (*lb_append)(Value* value, const char* data, int length);
    // The capture ended: null value (isnull 1, length 0) or complete;
    // sets eod, rewinds the file and the read offset.
    void (*lb_finish)(Value* value, int isnull);
};

// The host in use; dal_set_host returns the previous one (null restores the
// built-in host).
const DalHost* dal_host();
const DalHost* dal_set_host(const DalHost* host);

// The built-in host (dal_host.cpp).
const DalHost* dal_default_host();
