// The four ODBC handle records and the call layer's internal interface.
//
// Every record begins with its tag (T_HANDLE_ENV .. T_HANDLE_DESC) and owns a
// memory pool (`root_mem_handle`) from which everything that lives as long as
// the handle is allocated. Ownership: environment -> connections ->
// statements and descriptors; releasing a handle releases its pool and with
// it everything below.
//
// Every exported function follows the call frame: check the tag, clear the
// diagnostics, ask the state machine (do_change 0), check the arguments, do
// the work, apply the state machine with the real outcome (do_change 1),
// return. The transition functions (states.cpp) are the only place where the
// `state` fields change, besides the asynchronous-execution helpers.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <ctime>

#include "support/connstr.h"
#include "support/diag.h"
#include "support/diag_sink.h"
#include "support/list.h"
#include "support/mem.h"
#include "support/nodetag.h"
#include "support/settings.h"
#include "support/value.h"

struct Handle_Env;
struct Handle_Dbc;
struct Handle_Stmt;
struct Handle_Desc;
struct Desc_Field;   // one descriptor record (descriptor module)
struct ParseHandle;  // a statement's parse (sql/sql92.h)
struct Exec_Header;  // validated statements (engine/exec_records.h)
namespace dal {
class DataAccess;  // the connection's data access layer (dal/dal.h)
}

// Where the data access layer and the backend post a statement's
// diagnostics: the statement's list. Its deadline is the statement's query
// timeout; once passed it posts HYT00 "Timeout Expired" itself.
class StmtDiagSink final : public ErrorHeaderSink {
  public:
    explicit StmtDiagSink(Handle_Stmt* stmt);
    bool deadline_passed() override;
    bool metadata_id() const override;

  private:
    Handle_Stmt* stmt_;
};

// ODBC function identifiers that are not SQL_API_ numbers: events sent to the
// state machine by other modules.
constexpr int STATE_EVENT_STATEMENT_WORK =
    19;  // validator: a statement that changes data (connection table)
constexpr int STATE_EVENT_CURSOR_CLOSED = 1003;  // SQLCloseCursor (connection table)
// Statement table: data-at-execution ended by a failed execution; back to origin.
constexpr int STATE_EVENT_DATA_AT_EXEC_FAILED = 2001;

enum EnvState { STATE_E0 = 0, STATE_E1 = 1, STATE_E2 = 2 };
enum DbcState { STATE_C0 = 0, STATE_C1, STATE_C2, STATE_C3, STATE_C4, STATE_C5, STATE_C6 };
enum StmtState {
    STATE_S0 = 0,
    STATE_S1,
    STATE_S2,
    STATE_S3,
    STATE_S4,
    STATE_S5,
    STATE_S6,
    STATE_S7,
    STATE_S8,
    STATE_S9,
    STATE_S10,
    STATE_S11,
    STATE_S12
};
enum DescState { STATE_D0 = 0, STATE_D1i = 1, STATE_D1e = 2 };

// Descriptor types (the values of the SQL_ATTR_*_DESC attributes).
constexpr int DESC_TYPE_ARD = SQL_ATTR_APP_ROW_DESC;    // 10010
constexpr int DESC_TYPE_APD = SQL_ATTR_APP_PARAM_DESC;  // 10011
constexpr int DESC_TYPE_IRD = SQL_ATTR_IMP_ROW_DESC;    // 10012
constexpr int DESC_TYPE_IPD = SQL_ATTR_IMP_PARAM_DESC;  // 10013

struct Handle_Env {
    int type;                   // T_HANDLE_ENV (200)
    MemHandle root_mem_handle;  // the environment's root pool
    int odbc_version;           // SQL_ATTR_ODBC_VERSION; -1 until set
    int output_nts;             // SQL_ATTR_OUTPUT_NTS; always 1
    ErrorHeader* error_header;
    int state;  // EnvState
    int connection_count;
    RegHandle reghandle;  // settings store of the support library
};

struct Handle_Dbc {
    int type;  // T_HANDLE_DBC (201)
    MemHandle root_mem_handle;
    Handle_Env* env;
    ErrorHeader* error_header;
    int state;  // DbcState
    int statement_count;
    Handle_Stmt* stmt_list;  // user statements, newest first, through next_stmt
    int async_enable;
    int enable_auto_ipd;
    int access_mode;
    int autocommit;
    int connection_timeout;
    char* current_catalog;
    int login_timeout;
    int metadata_id;
    int odbc_cursors;
    int packet_size;
    void* quiet_mode;
    int trace;
    char* tracefile;
    char* translate_lib;
    int translate_option;
    int txn_isolation;
    int isolation_options;
    dal::DataAccess* data_access;  // owned: made by dal_open, destroyed by dal_close
    ErrorHeaderSink* diag;         // in the handle's pool: the layers below post here
    LIST cursor_list;
    int cursor_count;
    ConStr con_str;  // attribute list: the connection string completed from the data source
    GetIniFunction get_ini_str;      // the installer library's SQLGetPrivateProfileString
    WriteIniFunction write_ini_str;  // the installer library's SQLWritePrivateProfileString
    Handle_Stmt* default_stmt;       // connection-level statement-attribute defaults
    int relational_optimisation;
    int in_expansion_optimisation;
    int case_sensitive;
    int force_catalog_schema_check;
    int without_catalog;
    int without_schema;
    int wchar_default_c;
    int source_has_utf;
    int double_precision;
};

namespace odbc {
struct StatementRuntime;
}

struct Handle_Stmt {
    int type;  // T_HANDLE_STMT (202)
    MemHandle root_mem_handle;
    Handle_Env* env;
    Handle_Dbc* dbc;
    ErrorHeader* error_header;
    StmtDiagSink* diag;  // in the handle's pool: the layers below post here
    int state;           // StmtState
    int prepared;
    Handle_Desc* app_row;
    Handle_Desc* app_param;
    Handle_Desc* imp_row;
    Handle_Desc* imp_param;
    Handle_Desc* cur_app_row;
    Handle_Desc* cur_app_param;
    Handle_Desc* cur_imp_row;
    Handle_Desc* cur_imp_param;
    int concurrency;
    int scrollable;
    int sensitivity;
    int cursor_type;
    int enable_auto_ipd;
    void* current_bookmark;
    int keyset_size;
    int max_length;
    int exec_max_rows;
    int set_max_rows;
    int metadata_id;
    int noscan;
    int query_timeout;
    int retrieve_data;
    int simulate_cursor;
    int row_number;
    int use_bookmarks;
    ParseHandle* parsehandle;
    MemHandle parse_memhandle;
    int results_pending;
    int result_count;
    Exec_Header* exec_header;  // the validated statements (engine/exec_records.h)
    LIST order_by_list;
    int param_offset;
    int row_offset;
    int row_count;
    char cursor_name[19];
    int cursor_name_set;
    time_t statement_timestamp;
    time_t parent_timestamp;
    Handle_Stmt* next_stmt;
    Handle_Stmt* parent_stmt;
    int need_data_entered_from_op;
    int need_data_entered_from_state;
    Value bookmark;
    int in_extended_fetch;
    int dont_refresh;
    int one_time_only;
    int dont_increment_counts;
    int async_enable;
    int async_return_code;  // 2 (SQL_STILL_EXECUTING) while running
    int saved_state;
    int async_function;
    void* thread;  // worker of the asynchronous operation
    void* semaphore_in;
    void* semaphore_out;  // signalled when the operation ends
    void* async_job;      // the worker's job record (async.cpp)
    int cancel_has_been_set;
    time_t timeout_has_been_set;
    int update_set_values;
    int put_field;
    int repopulate;
    int very_first_row;
    // The engine side of the statement (statement.cpp); created on the first
    // statement text, destroyed with the handle.
    odbc::StatementRuntime* runtime;
    // API calls of the last execution (call_info.h).
    long api_calls_start;
    long api_calls;
    int api_minute_remaining;
    int api_day_remaining;
};

struct Handle_Desc {
    int type;  // T_HANDLE_DESC (203)
    MemHandle root_mem_handle;
    MemHandle memhandle;  // pool of the field records (create_pd)
    Handle_Env* env;
    Handle_Dbc* dbc;
    Handle_Stmt* stmt;  // owner of an implicit descriptor; null if explicit
    ErrorHeader* error_header;
    int state;  // DescState
    int populated;
    int implicit;
    int desc_type;     // DESC_TYPE_*
    short alloc_type;  // SQL_DESC_ALLOC_AUTO / SQL_DESC_ALLOC_USER
    int array_size;
    int rowset_size;
    SQLUSMALLINT* array_status_ptr;
    SQLLEN* bind_offset_ptr;
    int bind_type;
    short count;
    SQLULEN* rows_processed_ptr;
    Desc_Field* fields;  // count + 1 records; record 0 is the bookmark
};

// --- Handle checks ----------------------------------------------------------

template <typename H, int TAG>
inline H* checked_handle(void* handle) {
    return handle && static_cast<Node*>(handle)->type == TAG ? static_cast<H*>(handle) : nullptr;
}
inline Handle_Env* as_env(void* h) {
    return checked_handle<Handle_Env, T_HANDLE_ENV>(h);
}
inline Handle_Dbc* as_dbc(void* h) {
    return checked_handle<Handle_Dbc, T_HANDLE_DBC>(h);
}
inline Handle_Stmt* as_stmt(void* h) {
    return checked_handle<Handle_Stmt, T_HANDLE_STMT>(h);
}
inline Handle_Desc* as_desc(void* h) {
    return checked_handle<Handle_Desc, T_HANDLE_DESC>(h);
}

// --- State machine (states.cpp) ---------------------------------------------
// 0 when the call is allowed (and with do_change 1 applied), -1 when refused;
// a refusal has set SQL_ERROR on the handle and posted one diagnostic. The
// outcome arguments are those named for each function in states.cpp.
[[nodiscard]] int env_state_transition(int do_change, Handle_Env* env, int function, int arg1 = 0);
[[nodiscard]] int dbc_state_transition(int do_change, Handle_Dbc* dbc, int function, int arg1 = 0);
[[nodiscard]] int stmt_state_transition(int do_change, Handle_Stmt* stmt, int function,
                                        int arg1 = 0, int arg2 = 0, int arg3 = 0, int arg4 = 0);
[[nodiscard]] int desc_state_transition(int do_change, Handle_Desc* desc, int function,
                                        int arg1 = 0, int arg2 = 0);

// --- Asynchronous execution (async.cpp) -------------------------------------
void enter_async_operation(Handle_Stmt* stmt, int fcn_code);
void exit_async_operation(Handle_Stmt* stmt, int ret_code);
bool is_stmt_async(const Handle_Stmt* stmt);
// Collects the result of the running operation: SQL_STILL_EXECUTING while it
// runs, HY010 (-1) for another function, else the operation's return code.
[[nodiscard]] int async_status_code(Handle_Stmt* stmt, int fcn_code);
// Starts `work` on a worker thread after enter_async_operation; the worker
// ends with exit_async_operation. Returns the immediate status
// (async_status_code) so the caller can return it.
[[nodiscard]] int start_async_operation(Handle_Stmt* stmt, int fcn_code, int (*work)(Handle_Stmt*));
// True for the functions that run on a worker when asynchronous execution
// is on (SQLExecDirect, SQLExecute, the fetches, SQLSetPos, catalog functions).
bool runs_asynchronously(int fcn_code);
// Steps 2 and 3 of the call frame for a statement call `fcn_code`: on an idle
// statement clears the diagnostics and gives false (go on with the call); on
// a statement in S11/S12 gives true with the code to return: the running
// operation's status for the same function, SQL_ERROR for any other.
// SQLCancel, SQLFreeHandle and the diagnostic calls do not use it.
[[nodiscard]] bool begin_stmt_call(Handle_Stmt* stmt, int fcn_code, SQLRETURN* rc);
// Waits for a running worker and discards its result (used when a statement
// is released while a worker runs).
void join_async_operation(Handle_Stmt* stmt);

// --- Records (handles.cpp) --------------------------------------------------
int init_env(Handle_Env* env);
int init_dbc(Handle_Dbc* dbc);
int init_stmt(Handle_Stmt* stmt, Handle_Dbc* dbc);
int init_desc(Handle_Desc* desc);
void term_env(Handle_Env* env);
void term_dbc(Handle_Dbc* dbc);
void term_stmt(Handle_Stmt* stmt);
void term_desc(Handle_Desc* desc);
int LocalSQLAllocDesc(Handle_Dbc* dbc, Handle_Stmt* stmt, Handle_Desc** out, int implicit);
int LocalFreeDesc(Handle_Desc* desc);
int setup_descriptor_defaults(Handle_Desc* desc, int desc_type);

// The ODBC 2 SQLError walk (diagnostics.cpp).
SQLRETURN sql_error_walk(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* state,
                         SQLINTEGER* native_error, SQLCHAR* message_text, SQLSMALLINT buffer_length,
                         SQLSMALLINT* text_length);

// ODBC 2 state for an ODBC 3 state, or null.
const char* map32_sql_state(const char* odbc3_state);

// --- Internal forms shared by the narrow, wide and ODBC 2 entry points ------
namespace odbc {

SQLRETURN SQLAllocHandle_(SQLSMALLINT handle_type, SQLHANDLE input, SQLHANDLE* output);
SQLRETURN SQLFreeHandle_(SQLSMALLINT handle_type, SQLHANDLE handle);
SQLRETURN SQLSetEnvAttr_(Handle_Env* env, SQLINTEGER attribute, SQLPOINTER value,
                         SQLINTEGER length);
SQLRETURN SQLGetEnvAttr_(Handle_Env* env, SQLINTEGER attribute, SQLPOINTER value,
                         SQLINTEGER buffer_length, SQLINTEGER* string_length);
SQLRETURN SQLGetDiagRec_(SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT rec_number,
                         SQLCHAR* sqlstate, SQLINTEGER* native_error, SQLCHAR* message_text,
                         SQLSMALLINT buffer_length, SQLSMALLINT* text_length);
SQLRETURN SQLGetDiagField_(SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT rec_number,
                           SQLSMALLINT diag_identifier, SQLPOINTER diag_info,
                           SQLSMALLINT buffer_length, SQLSMALLINT* string_length);
SQLRETURN SQLGetInfo_(Handle_Dbc* dbc, SQLUSMALLINT info_type, SQLPOINTER value,
                      SQLSMALLINT buffer_length, SQLSMALLINT* string_length, int* is_string);
SQLRETURN SQLGetFunctions_(Handle_Dbc* dbc, SQLUSMALLINT function_id, SQLUSMALLINT* supported);

}  // namespace odbc

// The diagnostic header of any handle, or null for an invalid one.
ErrorHeader* handle_error_header(SQLSMALLINT handle_type, SQLHANDLE handle);

// The diagnostic header of a handle of any kind, told by its tag (for
// modules that receive handles as void*); null when it is no handle.
inline ErrorHeader* error_header_of(void* handle) {
    switch (nodeTag(handle)) {
        case T_HANDLE_ENV:
            return static_cast<Handle_Env*>(handle)->error_header;
        case T_HANDLE_DBC:
            return static_cast<Handle_Dbc*>(handle)->error_header;
        case T_HANDLE_STMT:
            return static_cast<Handle_Stmt*>(handle)->error_header;
        case T_HANDLE_DESC:
            return static_cast<Handle_Desc*>(handle)->error_header;
        default:
            return nullptr;
    }
}
