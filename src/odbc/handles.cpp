// Handle records: allocation, defaults and release, and the environment
// attributes.
//
// Allocation order (SQLAllocHandle): environment (root pool) -> connection
// (node and pool in the environment's pool, with its hidden default statement
// and the data access handle) -> statement (in the connection's pool, with its
// four implicit descriptors) or explicit descriptor. Each handle's own pool
// holds everything that lives as long as the handle; releasing the handle
// releases that pool. A refused or failed allocation releases whatever was
// made and leaves the output handle null.
#include "odbc/handles.h"

#include <odbcinst.h>

#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

#include "odbc/convert.h"
#include "odbc/dal_calls.h"
#include "odbc/desc.h"
#include "odbc/desc_results.h"
#include "odbc/frame.h"
#include "odbc/statement.h"
#include "sql/sql92.h"
#include "support/cursor.h"
#include "support/settings.h"
#include "support/trace.h"

namespace {

// Creates the handle's own pool first, then its record. With a node_pool the record lives in the
// parent's pool and outlasts its own pool; with a null node_pool, as for an environment, it sits
// inside its own pool and dies with it. The release code for each kind depends on this difference.
// Gives null, with nothing left allocated, when either step fails.
template <typename T>
T* new_handle(MemHandle node_pool, MemHandle parent_of_own_pool, int tag) {
    MemHandle own = cv_mem_alloc_handle(parent_of_own_pool);
    if (!own) return nullptr;
    auto* h = static_cast<T*>(newNode(sizeof(T), tag, node_pool ? node_pool : own));
    if (!h) {
        cv_mem_release_handle(own);
        return nullptr;
    }
    h->root_mem_handle = own;
    return h;
}

// An object of type T in pool: lives as long as the pool, never destroyed
// on its own (T holds nothing that needs it).
template <typename T, typename... Args>
T* pool_object(MemHandle pool, Args&&... args) {
    // Built in place in pool memory, so the pool's release frees the bytes without running a
    // destructor. A type that owns a resource outside the pool would leak it here.
    void* at = cv_mem_alloc(pool, sizeof(T));
    return at ? ::new (at) T(std::forward<Args>(args)...) : nullptr;
}

// Used both for a half-built connection and as the last step of free_dbc. The record was allocated
// in the environment's pool, so it can still be written and freed after the connection's own pool
// is gone. The default statement lives in that pool and disappears with it.
void release_dbc_record(Handle_Dbc* dbc) {
    term_dbc(dbc);
    cv_mem_release_handle(dbc->root_mem_handle);
    dbc->type = 0;  // a stale copy of the handle no longer passes the tag check
    cv_mem_free(dbc);
}

// Ends the statement's runtime before its pool goes, since term_stmt works on objects held there.
// Must not be called on a connection's hidden default statement: that one borrows the connection's
// pool, which this would release.
void release_stmt_record(Handle_Stmt* stmt) {
    term_stmt(stmt);
    cv_mem_release_handle(stmt->root_mem_handle);
    stmt->type = 0;
    cv_mem_free(stmt);
}

// A failure before the environment is complete gives a bare SQL_ERROR, because there is no handle
// yet to hold a diagnostic.
SQLRETURN alloc_env(SQLHANDLE* output) {
    if (!output) return SQL_ERROR;
    *output = SQL_NULL_HANDLE;
    auto* env = new_handle<Handle_Env>(nullptr, nullptr, T_HANDLE_ENV);
    if (!env) return SQL_ERROR;
    // init_env can stop halfway, with a header but no registry handle; term_env tests for that
    // before closing the registry. The record needs no separate free, as it lies in the pool
    // released here.
    if (!init_env(env)) {
        term_env(env);
        cv_mem_release_handle(env->root_mem_handle);
        return SQL_ERROR;
    }
    *output = env;
    SetupErrorHeader(env->error_header, SQL_SUCCESS);
    return env_state_transition(1, env, SQL_API_SQLALLOCHANDLE, SQL_HANDLE_ENV) == 0 ? SQL_SUCCESS
                                                                                     : SQL_ERROR;
}

// Diagnostics go to the environment's header, since the caller never receives a connection that
// failed and could not read a message from it.
SQLRETURN alloc_dbc(Handle_Env* env, SQLHANDLE* output) {
    begin_call(env->error_header);
    if (!output) return POST_ERROR(env->error_header, SQL_ERROR_HY009);
    *output = SQL_NULL_HANDLE;
    auto* dbc = new_handle<Handle_Dbc>(env->root_mem_handle, env->root_mem_handle, T_HANDLE_DBC);
    if (!dbc) return POST_ERROR(env->error_header, SQL_ERROR_HY001);
    dbc->env = env;
    // The default statement holds the statement attributes that later statements copy in
    // init_stmt. Its node comes from the connection's pool, so it needs no free of its own.
    auto* def = static_cast<Handle_Stmt*>(
        newNode(sizeof(Handle_Stmt), T_HANDLE_STMT, dbc->root_mem_handle));
    if (def) {
        def->root_mem_handle = dbc->root_mem_handle;  // never released on its own
        def->dbc = dbc;
        def->env = env;
    }
    dbc->default_stmt = def;
    // The order matters: init_stmt gets a null dbc and falls back on def->dbc for metadata_id,
    // enable_auto_ipd and async_enable, which init_dbc must have set by then. The short circuit
    // also keeps init_stmt away from a null def.
    if (!def || !init_dbc(dbc) || !init_stmt(def, nullptr)) {
        release_dbc_record(dbc);
        return POST_ERROR(env->error_header, SQL_ERROR_HY001);
    }
    // Only SQL_ERROR counts as failure; a return such as SQL_SUCCESS_WITH_INFO lets the allocation
    // go on.
    if (dal_open(dbc) == SQL_ERROR) {
        release_dbc_record(dbc);
        return POST_ERROR(env->error_header, SQL_ERROR_HY001);
    }
    *output = dbc;
    // The data access handle is open from here on, so this failure path has to close it before
    // releasing the record, which the earlier ones do not.
    if (dbc_state_transition(1, dbc, SQL_API_SQLALLOCHANDLE, SQL_HANDLE_DBC) != 0) {
        dal_close(dbc);
        release_dbc_record(dbc);
        *output = SQL_NULL_HANDLE;
        return SQL_ERROR;
    }
    return SQL_SUCCESS;
}

// Builds the statement in stages: record, defaults, bookkeeping transition, four implicit
// descriptors, then the link into the connection's list. Each stage undoes the earlier ones if it
// fails.
SQLRETURN alloc_stmt(Handle_Dbc* dbc, SQLHANDLE* output) {
    begin_call(dbc->error_header);
    if (!output) return POST_ERROR(dbc->error_header, SQL_ERROR_HY009);
    *output = SQL_NULL_HANDLE;
    auto* stmt = new_handle<Handle_Stmt>(dbc->root_mem_handle, dbc->root_mem_handle, T_HANDLE_STMT);
    if (!stmt) return POST_ERROR(dbc->error_header, SQL_ERROR_HY001);
    // Both links must be set before init_stmt, which passes stmt->env to the error header and lets
    // the diagnostic sink refer to the statement.
    stmt->dbc = dbc;
    stmt->env = dbc->env;
    if (!init_stmt(stmt, dbc)) {
        release_stmt_record(stmt);
        return POST_ERROR(dbc->error_header, SQL_ERROR_HY001);
    }
    *output = stmt;
    if (stmt_state_transition(1, stmt, SQL_API_SQLALLOCHANDLE, SQL_HANDLE_STMT) != 0) {
        release_stmt_record(stmt);
        *output = SQL_NULL_HANDLE;
        return SQL_ERROR;
    }
    // Pairs each descriptor field with its type, so that one loop allocates them and the failure
    // path can walk the same table.
    struct Implicit {
        Handle_Desc** field;
        int desc_type;
    } descriptors[] = {{&stmt->app_row, DESC_TYPE_ARD},
                       {&stmt->app_param, DESC_TYPE_APD},
                       {&stmt->imp_row, DESC_TYPE_IRD},
                       {&stmt->imp_param, DESC_TYPE_IPD}};
    bool ok = true;
    for (const Implicit& d : descriptors) {
        if (LocalSQLAllocDesc(dbc, stmt, d.field, 1) != SQL_SUCCESS) {
            ok = false;
            break;
        }
        (void)setup_descriptor_defaults(*d.field, d.desc_type);
        // The IRD is the one descriptor that gets no create_pd here; free_stmt mirrors this by
        // calling release_pd on the other three only.
        if (d.desc_type != DESC_TYPE_IRD && create_pd(*d.field) < 0) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        // Undo the statement's bookkeeping on the connection, then drop it.
        (void)stmt_state_transition(1, stmt, SQL_API_SQLFREEHANDLE, SQL_HANDLE_STMT);
        for (const Implicit& d : descriptors)
            if (*d.field) (void)LocalFreeDesc(*d.field);
        release_stmt_record(stmt);
        *output = SQL_NULL_HANDLE;
        // LocalSQLAllocDesc may already have posted HY001 on this header. Clearing it first leaves
        // the application with a single record, whichever step failed.
        SetupErrorHeader(dbc->error_header, SQL_SUCCESS);
        return POST_ERROR(dbc->error_header, SQL_ERROR_HY001);
    }
    // The cur_ fields are the descriptors in effect, while the plain ones keep the implicit
    // originals. free_desc relies on the pair to put a statement back on its own descriptors.
    stmt->cur_app_row = stmt->app_row;
    stmt->cur_app_param = stmt->app_param;
    stmt->cur_imp_row = stmt->imp_row;
    stmt->cur_imp_param = stmt->imp_param;
    // Linked at the front and only once nothing can fail any more, so the list never holds a
    // half-built statement. After allocating A and then B the list reads B, A.
    stmt->next_stmt = dbc->stmt_list;
    dbc->stmt_list = stmt;
    return SQL_SUCCESS;
}

// An explicit descriptor belongs to the connection: it has no statement and its implicit flag is
// 0, which is what lets free_desc accept it later.
SQLRETURN alloc_desc(Handle_Dbc* dbc, SQLHANDLE* output) {
    begin_call(dbc->error_header);
    if (!output) return POST_ERROR(dbc->error_header, SQL_ERROR_HY009);
    *output = SQL_NULL_HANDLE;
    Handle_Desc* desc = nullptr;
    // Nothing is posted here because LocalSQLAllocDesc has already put HY001 on the connection's
    // header.
    if (LocalSQLAllocDesc(dbc, nullptr, &desc, 0) != SQL_SUCCESS) return SQL_ERROR;
    (void)setup_descriptor_defaults(desc, DESC_TYPE_APD);
    if (create_pd(desc) < 0) {
        (void)LocalFreeDesc(desc);
        return POST_ERROR(dbc->error_header, SQL_ERROR_HY001);
    }
    *output = desc;
    return SQL_SUCCESS;
}

// The tag is cleared before the pool is released, the reverse of the other handle kinds, because
// the environment's record lies inside that pool and must not be touched afterwards.
SQLRETURN free_env(Handle_Env* env) {
    (void)env_state_transition(1, env, SQL_API_SQLFREEHANDLE, SQL_HANDLE_ENV);
    term_env(env);
    env->type = 0;
    cv_mem_release_handle(env->root_mem_handle);
    return SQL_SUCCESS;
}

// Tears down in the reverse sense of alloc_stmt: worker, execution, bookkeeping, descriptors, list
// link, record. Only the four implicit descriptors are freed; an explicit one in use through
// cur_app_row or cur_app_param stays with the application.
SQLRETURN free_stmt(Handle_Stmt* stmt) {
    // Has to come first: a worker still running would otherwise use the execution and descriptors
    // while they are being released.
    join_async_operation(stmt);
    Handle_Dbc* dbc = stmt->dbc;
    odbc::release_exec(stmt);
    SetupErrorHeader(stmt->error_header, SQL_SUCCESS);
    (void)stmt_state_transition(1, stmt, SQL_API_SQLFREEHANDLE, SQL_HANDLE_STMT);
    for (Handle_Desc* d : {stmt->app_param, stmt->imp_param, stmt->app_row})
        if (d) (void)release_pd(d);
    for (Handle_Desc* d : {stmt->app_row, stmt->app_param, stmt->imp_row, stmt->imp_param})
        if (d) (void)LocalFreeDesc(d);
    // The statement's release below must not reach the freed descriptors.
    stmt->app_row = stmt->app_param = stmt->imp_row = stmt->imp_param = nullptr;
    stmt->cur_app_row = stmt->cur_app_param = stmt->cur_imp_row = stmt->cur_imp_param = nullptr;
    // Walks the links rather than the records, so removing the head needs no special case. It must
    // run before the record is freed, and free_dbc's loop ends only because each call takes its
    // statement off this list.
    for (Handle_Stmt** p = &dbc->stmt_list; *p; p = &(*p)->next_stmt) {
        if (*p == stmt) {
            *p = stmt->next_stmt;
            break;
        }
    }
    release_stmt_record(stmt);
    return SQL_SUCCESS;
}

SQLRETURN free_dbc(Handle_Dbc* dbc) {
    // Statements still open are released first so that no worker outlives
    // its connection and every statement's bookkeeping runs.
    while (dbc->stmt_list) (void)free_stmt(dbc->stmt_list);
    SetupErrorHeader(dbc->error_header, SQL_SUCCESS);
    (void)dbc_state_transition(1, dbc, SQL_API_SQLFREEHANDLE, SQL_HANDLE_DBC);
    dal_close(dbc);
    // Only terminated, not released as a record: its node and pool both belong to the connection,
    // and release_dbc_record frees them next. Doing it after that call would read freed memory.
    if (dbc->default_stmt) term_stmt(dbc->default_stmt);
    release_dbc_record(dbc);
    return SQL_SUCCESS;
}

// Implicit descriptors live and die with their statement, so an application asking to free one
// gets HY017 and the descriptor stays as it is.
SQLRETURN free_desc(Handle_Desc* desc) {
    if (desc->implicit) {
        begin_call(desc->error_header);
        return POST_ERROR(desc->error_header, SQL_ERROR_HY017);
    }
    // Any statement on the connection may have this descriptor in effect, even several at once or
    // one statement for both rows and parameters. Each goes back to its implicit descriptor, so
    // none keeps a pointer to freed memory.
    for (Handle_Stmt* s = desc->dbc->stmt_list; s; s = s->next_stmt) {
        if (s->cur_app_row == desc) s->cur_app_row = s->app_row;
        if (s->cur_app_param == desc) s->cur_app_param = s->app_param;
    }
    (void)desc_state_transition(1, desc, SQL_API_SQLFREEHANDLE, SQL_HANDLE_DESC);
    (void)LocalFreeDesc(desc);
    return SQL_SUCCESS;
}

}  // namespace

// --- Record defaults -----------------------------------------------------------

int init_env(Handle_Env* env) {
    env->error_header = CreateErrorHeader(env->root_mem_handle, env);
    if (!env->error_header) return 0;
    // Stays -1 until SQLSetEnvAttr_ stores a version, and SQLGetEnvAttr_ reports that -1 if asked
    // earlier.
    env->odbc_version = -1;
    env->output_nts = 1;
    env->connection_count = 0;
    env->reghandle = open_registry();
    return env->reghandle ? 1 : 0;
}

// Needs root_mem_handle and env set beforehand. Returns 0 if the header or the sink cannot be made
// and leaves the cleanup to alloc_dbc.
int init_dbc(Handle_Dbc* dbc) {
    dbc->error_header = CreateErrorHeader(dbc->root_mem_handle, dbc->env);
    if (!dbc->error_header) return 0;
    dbc->diag = pool_object<ErrorHeaderSink>(dbc->root_mem_handle, dbc->error_header);
    if (!dbc->diag) return 0;
    dbc->statement_count = 0;
    dbc->stmt_list = nullptr;
    dbc->async_enable = SQL_ASYNC_ENABLE_OFF;
    dbc->enable_auto_ipd = 1;
    dbc->access_mode = SQL_MODE_READ_WRITE;
    dbc->autocommit = SQL_AUTOCOMMIT_ON;
    dbc->connection_timeout = 0;
    dbc->current_catalog = nullptr;
    dbc->login_timeout = 0;
    dbc->metadata_id = SQL_FALSE;
    dbc->odbc_cursors = SQL_CUR_USE_DRIVER;
    dbc->packet_size = 0;
    dbc->quiet_mode = nullptr;
    dbc->trace = 0;
    dbc->tracefile = nullptr;
    dbc->translate_lib = nullptr;
    dbc->translate_option = 0;
    dbc->txn_isolation = SQL_TXN_READ_UNCOMMITTED;
    dbc->isolation_options = SQL_TXN_READ_UNCOMMITTED;
    init_con_str(&dbc->con_str, dbc->root_mem_handle);
    dbc->get_ini_str = SQLGetPrivateProfileString;
    dbc->write_ini_str = SQLWritePrivateProfileString;
    // The registry handle belongs to the environment, so every new connection sets these functions
    // again on the same shared handle.
    if (dbc->env) set_ini_function2(dbc->env->reghandle, dbc->get_ini_str, dbc->write_ini_str);
    dbc->relational_optimisation = 0;
    dbc->in_expansion_optimisation = 0;
    dbc->force_catalog_schema_check = 0;
    return 1;
}

// Called with the connection for an ordinary statement, and with a null dbc for the hidden default
// one. The null selects the built-in defaults below, since the default statement has nothing to
// copy from.
int init_stmt(Handle_Stmt* stmt, Handle_Dbc* dbc) {
    stmt->error_header = CreateErrorHeader(stmt->root_mem_handle, stmt->env);
    if (!stmt->error_header) return 0;
    stmt->diag = pool_object<StmtDiagSink>(stmt->root_mem_handle, stmt);
    if (!stmt->diag) return 0;
    // No execution yet: no calls, the budget not known.
    stmt->api_minute_remaining = -1;
    stmt->api_day_remaining = -1;
    Handle_Dbc* owner = dbc ? dbc : stmt->dbc;
    // Values are copied once, at allocation: a later change to the default statement reaches new
    // statements but not those already open.
    if (dbc && dbc->default_stmt) {
        const Handle_Stmt* d = dbc->default_stmt;
        stmt->concurrency = d->concurrency;
        stmt->scrollable = d->scrollable;
        stmt->sensitivity = d->sensitivity;
        stmt->cursor_type = d->cursor_type;
        stmt->current_bookmark = d->current_bookmark;
        stmt->keyset_size = d->keyset_size;
        stmt->max_length = d->max_length;
        stmt->set_max_rows = d->set_max_rows;
        stmt->metadata_id = d->metadata_id;
        stmt->noscan = d->noscan;
        stmt->query_timeout = d->query_timeout;
        stmt->retrieve_data = d->retrieve_data;
        stmt->simulate_cursor = d->simulate_cursor;
        stmt->use_bookmarks = d->use_bookmarks;
    } else {
        stmt->concurrency = SQL_CONCUR_READ_ONLY;
        stmt->scrollable = SQL_NONSCROLLABLE;
        stmt->sensitivity = SQL_INSENSITIVE;
        stmt->cursor_type = SQL_CURSOR_FORWARD_ONLY;
        stmt->keyset_size = 0;
        stmt->max_length = 0;
        stmt->current_bookmark = nullptr;
        stmt->set_max_rows = 0;
        stmt->noscan = SQL_NOSCAN_OFF;
        stmt->query_timeout = 0;
        stmt->retrieve_data = SQL_RD_ON;
        stmt->simulate_cursor = 0;
        stmt->use_bookmarks = SQL_UB_OFF;
        stmt->metadata_id = owner ? owner->metadata_id : 0;
    }
    // Taken from the connection record in both cases, not from the default statement, unlike the
    // attributes above.
    stmt->enable_auto_ipd = owner ? owner->enable_auto_ipd : 1;
    stmt->async_enable = owner ? owner->async_enable : 0;
    stmt->row_number = 0;
    stmt->in_extended_fetch = 0;
    stmt->thread = nullptr;
    stmt->semaphore_in = nullptr;
    stmt->semaphore_out = nullptr;
    stmt->parsehandle = nullptr;
    stmt->parse_memhandle = nullptr;
    return 1;
}

// Reads desc->env and the descriptor's pool, so LocalSQLAllocDesc fills in the record before
// calling it.
int init_desc(Handle_Desc* desc) {
    desc->error_header = CreateErrorHeader(desc->root_mem_handle, desc->env);
    return desc->error_header ? 1 : 0;
}

void term_env(Handle_Env* env) {
    FreeErrorHeader(env->error_header);
    env->error_header = nullptr;
    if (env->reghandle) close_registry(env->reghandle);
    env->reghandle = nullptr;
}

void term_dbc(Handle_Dbc* dbc) {
    FreeErrorHeader(dbc->error_header);
    dbc->error_header = nullptr;
}

// Leaves the pool and the record alone, so that it also serves the default statement, whose pool
// is the connection's.
void term_stmt(Handle_Stmt* stmt) {
    Handle_Dbc* dbc = stmt->dbc;
    // The name is registered in a list on the connection, which outlives the statement; an entry
    // left behind would refer to a released statement.
    if (stmt->cursor_name_set && dbc) {
        (void)remove_cursor_name(&dbc->cursor_list, &dbc->cursor_count, stmt);
        stmt->cursor_name_set = 0;
    }
    // The execution first: it reads the parse's exec records.
    odbc::release_exec(stmt);
    odbc::discard_parse(stmt);
    odbc::destroy_statement_runtime(stmt);
    FreeErrorHeader(stmt->error_header);
    stmt->error_header = nullptr;
}

void term_desc(Handle_Desc* desc) {
    FreeErrorHeader(desc->error_header);
    desc->error_header = nullptr;
}

// Shared by implicit and explicit descriptors. On failure it sets the output to null and posts
// HY001 on the connection, so callers must not assume a clean header afterwards.
int LocalSQLAllocDesc(Handle_Dbc* dbc, Handle_Stmt* stmt, Handle_Desc** out, int implicit) {
    auto* desc = new_handle<Handle_Desc>(dbc->root_mem_handle, dbc->root_mem_handle, T_HANDLE_DESC);
    if (desc) {
        desc->env = dbc->env;
        desc->dbc = dbc;
        desc->stmt = stmt;
        desc->implicit = implicit;
        if (!init_desc(desc)) {
            cv_mem_release_handle(desc->root_mem_handle);
            cv_mem_free(desc);
            desc = nullptr;
        }
    }
    if (!desc) {
        *out = nullptr;
        return POST_ERROR(dbc->error_header, SQL_ERROR_HY001);
    }
    (void)desc_state_transition(1, desc, SQL_API_SQLALLOCHANDLE, implicit);
    *out = desc;
    return SQL_SUCCESS;
}

// Accepts null and always answers 0. The record is in the connection's pool, so clearing the tag
// after the descriptor's own pool is gone is still valid.
int LocalFreeDesc(Handle_Desc* desc) {
    if (!desc) return 0;
    term_desc(desc);
    cv_mem_release_handle(desc->root_mem_handle);
    desc->type = 0;
    cv_mem_free(desc);
    return 0;
}

// Reads desc->implicit to choose the allocation type, so the flag must be set first. An array size
// of 1 with column binding means single-row fetches until the application changes it. Only an IRD
// starts as not populated.
int setup_descriptor_defaults(Handle_Desc* desc, int desc_type) {
    desc->desc_type = desc_type;
    desc->alloc_type = desc->implicit ? SQL_DESC_ALLOC_AUTO : SQL_DESC_ALLOC_USER;
    desc->array_size = 1;
    desc->rowset_size = 1;
    desc->array_status_ptr = nullptr;
    desc->bind_offset_ptr = nullptr;
    desc->bind_type = SQL_BIND_BY_COLUMN;
    desc->count = 0;
    desc->rows_processed_ptr = nullptr;
    desc->populated = desc_type == DESC_TYPE_IRD ? 0 : 1;
    return 0;
}

// The handle must pass the tag check for the type given: a statement handle passed as
// SQL_HANDLE_DBC yields null, as does an unknown type, so callers have to test the result.
ErrorHeader* handle_error_header(SQLSMALLINT handle_type, SQLHANDLE handle) {
    switch (handle_type) {
        case SQL_HANDLE_ENV:
            if (Handle_Env* e = as_env(handle)) return e->error_header;
            return nullptr;
        case SQL_HANDLE_DBC:
            if (Handle_Dbc* d = as_dbc(handle)) return d->error_header;
            return nullptr;
        case SQL_HANDLE_STMT:
            if (Handle_Stmt* s = as_stmt(handle)) return s->error_header;
            return nullptr;
        case SQL_HANDLE_DESC:
            if (Handle_Desc* d = as_desc(handle)) return d->error_header;
            return nullptr;
        default:
            return nullptr;
    }
}

// --- Internal forms ------------------------------------------------------------

SQLRETURN odbc::SQLAllocHandle_(SQLSMALLINT handle_type, SQLHANDLE input, SQLHANDLE* output) {
    // For an environment the input handle is ignored. For the other kinds it must be a live parent
    // of the right type, otherwise SQL_INVALID_HANDLE comes back and the output is left untouched.
    switch (handle_type) {
        case SQL_HANDLE_ENV:
            return alloc_env(output);
        case SQL_HANDLE_DBC:
            if (Handle_Env* env = as_env(input)) return alloc_dbc(env, output);
            return SQL_INVALID_HANDLE;
        case SQL_HANDLE_STMT:
            if (Handle_Dbc* dbc = as_dbc(input)) return alloc_stmt(dbc, output);
            return SQL_INVALID_HANDLE;
        case SQL_HANDLE_DESC:
            if (Handle_Dbc* dbc = as_dbc(input)) return alloc_desc(dbc, output);
            return SQL_INVALID_HANDLE;
        default:
            // No handle of a known kind to post on: post on the input when it is
            // one of ours.
            if (Handle_Env* env = as_env(input)) {
                begin_call(env->error_header);
                return POST_ERROR(env->error_header, SQL_ERROR_HY092);
            }
            if (Handle_Dbc* dbc = as_dbc(input)) {
                begin_call(dbc->error_header);
                return POST_ERROR(dbc->error_header, SQL_ERROR_HY092);
            }
            return SQL_INVALID_HANDLE;
    }
}

SQLRETURN odbc::SQLFreeHandle_(SQLSMALLINT handle_type, SQLHANDLE handle) {
    switch (handle_type) {
        case SQL_HANDLE_ENV:
            if (Handle_Env* env = as_env(handle)) return free_env(env);
            return SQL_INVALID_HANDLE;
        case SQL_HANDLE_DBC:
            if (Handle_Dbc* dbc = as_dbc(handle)) return free_dbc(dbc);
            return SQL_INVALID_HANDLE;
        case SQL_HANDLE_STMT:
            if (Handle_Stmt* stmt = as_stmt(handle)) return free_stmt(stmt);
            return SQL_INVALID_HANDLE;
        case SQL_HANDLE_DESC:
            if (Handle_Desc* desc = as_desc(handle)) return free_desc(desc);
            return SQL_INVALID_HANDLE;
        default:
            return SQL_ERROR;
    }
}

SQLRETURN odbc::SQLSetEnvAttr_(Handle_Env* env, SQLINTEGER attribute, SQLPOINTER value,
                               SQLINTEGER) {
    if (env_state_transition(1, env, SQL_API_SQLSETENVATTR, attribute) != 0) return SQL_ERROR;
    // Integer attributes travel in the pointer argument itself and are not read through it:
    // SQL_OV_ODBC3 arrives as the pointer value 3 and becomes number 3.
    auto number = static_cast<SQLINTEGER>(reinterpret_cast<SQLLEN>(value));
    switch (attribute) {
        case SQL_ATTR_ODBC_VERSION:
            env->odbc_version = number;
            return SQL_SUCCESS;
        // Accepted but not stored, so these attributes change nothing in the driver and
        // SQLGetEnvAttr_ answers HY024 for them.
        case SQL_ATTR_CONNECTION_POOLING:
        case SQL_ATTR_CP_MATCH:
            return SQL_SUCCESS;
        // Output strings are always null-terminated, so any nonzero value agrees with the fixed
        // setting of 1 made in init_env, while zero is refused with HYC00.
        case SQL_ATTR_OUTPUT_NTS:
            if (number != 0) return SQL_SUCCESS;
            return POST_ERROR(env->error_header, SQL_ERROR_HYC00);
        default:
            return POST_ERROR(env->error_header, SQL_ERROR_HY024);
    }
}

SQLRETURN odbc::SQLGetEnvAttr_(Handle_Env* env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                               SQLINTEGER*) {
    if (env_state_transition(1, env, SQL_API_SQLGETENVATTR, attribute) != 0) return SQL_ERROR;
    SQLINTEGER answer;
    switch (attribute) {
        case SQL_ATTR_ODBC_VERSION:
            answer = env->odbc_version;
            break;
        case SQL_ATTR_OUTPUT_NTS:
            answer = env->output_nts;
            break;
        default:
            return POST_ERROR(env->error_header, SQL_ERROR_HY024);
    }
    // Writes a full SQLINTEGER whatever buffer length was passed, as both length arguments are
    // ignored. A null value pointer still succeeds, with nothing written.
    if (value) std::memcpy(value, &answer, sizeof answer);
    return SQL_SUCCESS;
}
