// Data access layer: the single road from the engine to tables and table
// descriptions, and the backend contract every table source implements.
//
// Every connection holds three targets, each reached through its own table of
// 49 operations (DalOps) in one fixed slot order:
//   0 views target            link "$$$VIEWS$$$"
//   1 information schema      link "$$$INFO_SCHEMA$$$"
//   2 backend (Xero)          link = connection key "LKNAME" (empty default)
// A table name resolves to one target (DALGetTableInfo, searched from the
// highest index down, so a backend table hides a view of the same name) and
// every later operation on that table goes to that target alone, by the
// stored lower_mux index. Catalog queries (DALTables, DALColumns, ...) ask
// every target in turn and concatenate their rows.
//
// Order of calls on a connection:
//   DALOpen (connection allocation) -> DALConnect -> ... -> DALDisconnect ->
//   DALClose (connection release).
// On an iterator:
//   DALOpenIterator -> [DALGetInfo, DALSetTimeout] -> DALStartQuery or a
//   catalog operation -> DALFetch / DALGetData ... -> DALResetIterator ->
//   (again) -> DALCloseIterator.
// Target iterators are opened lazily, on the first operation that needs them.
//
// Result codes are the DAL_* values below; DALOpenIterator returns the
// iterator or null, DALGetCatalog a text.
#pragma once

#include "dal/records.h"

// ---------------------------------------------------------------------------
// The helper callback: how a target asks the engine for services. Every
// target receives it at Open; info points to the record of the type.
enum HelperType {
    HELPER_ERROR = 1,
    HELPER_MALLOC = 2,
    HELPER_BUFLEN = 3,
    HELPER_BUFFER = 4,
    HELPER_COMPILE_LIKE = 5,
    HELPER_CHECK_EXPR = 6,
    HELPER_GET_EXTEND_INFO = 7,
    HELPER_BUFREW = 8,
    HELPER_GET_METADATA_ID = 9,
    HELPER_GET_UID_PASS = 10,
    HELPER_EVAL_EXPR = 11,
};

// HELPER_ERROR: records a diagnostic on handle (a statement or connection).
struct HELPER_ERROR_STR {
    void* handle;
    const char* driver_name;
    int native;
    const char* sqlstate;
    const char* txt;
};

// HELPER_MALLOC: ptr = memory from the pool handle.
struct HELPER_MALLOC_STR {
    MemHandle handle;
    size_t length;
    void* ptr;  // out
};

// HELPER_BUFLEN: length of the long-data buffer of value.
struct HELPER_BUFLEN_STR {
    Value* value;
    int length;  // out
};

// HELPER_BUFFER: copies the next piece of a long value.
struct HELPER_BUFFER_STR {
    Value* value;
    char* buffer;
    int max;
    int length;  // out: bytes copied when ret is 0 or 1, else 0
    int ret;     // out: extract_from_long_buffer's result
};

// HELPER_COMPILE_LIKE.
struct HELPER_COMPILE_LIKE_STR {
    void* like;
    MemHandle memhandle;
    int ret;  // out
};

// HELPER_CHECK_EXPR: evaluates a condition.
struct HELPER_CHECK_EXPR_STR {
    int result;  // out: 1 only for TRUE
    int ret;     // out: 0, or -1 after an error
    void* expr;
    MemHandle memhandle;
};

// HELPER_GET_EXTEND_INFO.
struct HELPER_GET_EXTEND_INFO_STR {
    ColumnDataType* dt;
    int type;
    int ret;  // out
};

// HELPER_BUFREW: rewinds the long value.
struct HELPER_BUFREW_STR {
    Value* value;
};

// HELPER_GET_METADATA_ID: the statement's SQL_ATTR_METADATA_ID.
struct HELPER_GET_METADATA_ID_STR {
    void* handle;
    int ret;  // out
};

// HELPER_GET_UID_PASS: "UID" and "PWD" of the connection's attribute list.
struct HELPER_GET_UID_PASS_STR {
    void* dbc;
    char uid[128];  // out
    char pwd[128];  // out
};

// HELPER_EVAL_EXPR: evaluates an expression to a value.
struct HELPER_EVAL_EXPR_STR {
    Value* result;  // out; null after an error
    void* expr;
    MemHandle memhandle;
    void* stmt;
};

using HELPERFUNC = int (*)(int type, void* info);

// The engine entries helper_function offers to targets. Recorded by DALOpen
// from the connection's function table; process-wide (every connection
// records the same functions).
using DalCompileLikeFn = int (*)(void* like, MemHandle mh, void* ea);
using DalCheckExpressionFn = int (*)(int* result, void* expr, MemHandle mh, void* stmt);
using DalEvalExpressionFn = Value* (*)(void* expr, MemHandle mh, void* stmt);

// ---------------------------------------------------------------------------
// The operation table of a target: 49 slots in this fixed order. A slot may
// be null; slots 38 to 48 stay empty in this system. dh is the target's own
// connection handle (from Open), vdi its own iterator (from OpenIterator).
// Name arguments of catalog operations come with an ODBC length (SQL_NTS
// for null-terminated); those of GetTableInfo and kin with a quoted flag.

enum DalSlot {
    DAL_SLOT_OPEN = 0,
    DAL_SLOT_CLOSE,
    DAL_SLOT_CONNECT,
    DAL_SLOT_DISCONNECT,
    DAL_SLOT_GET_INFO,
    DAL_SLOT_SET_INFO,
    DAL_SLOT_GET_TABLE_INFO,
    DAL_SLOT_GET_COLUMN_INFO,
    DAL_SLOT_OPEN_ITERATOR,
    DAL_SLOT_CLOSE_ITERATOR,
    DAL_SLOT_RESET_ITERATOR,  // 10
    DAL_SLOT_FETCH,
    DAL_SLOT_TABLES,
    DAL_SLOT_COLUMNS,
    DAL_SLOT_COLUMN_PRIVILEGES,
    DAL_SLOT_PRIMARY_KEYS,
    DAL_SLOT_SPECIAL_COLUMNS,
    DAL_SLOT_STATISTICS,
    DAL_SLOT_FOREIGN_KEYS,
    DAL_SLOT_TABLE_PRIVILEGES,
    DAL_SLOT_GET_DATA,  // 20
    DAL_SLOT_START_QUERY,
    DAL_SLOT_GET_TYPE_INFO,
    DAL_SLOT_CREATE_TABLE,
    DAL_SLOT_CREATE_INDEX,
    DAL_SLOT_DROP_TABLE,
    DAL_SLOT_DROP_INDEX,
    DAL_SLOT_TABLE_PK_INFO,
    DAL_SLOT_FETCH_ROW,
    DAL_SLOT_INSERT,
    DAL_SLOT_DELETE_ROW,  // 30
    DAL_SLOT_UPDATE_ROW,
    DAL_SLOT_START_TRANSACTION,
    DAL_SLOT_END_TRANSACTION,
    DAL_SLOT_GRANT,
    DAL_SLOT_REVOKE,
    DAL_SLOT_DROP_COLUMN,
    DAL_SLOT_ADD_COLUMN,
    DAL_SLOT_ADD_CONSTRAINT,
    DAL_SLOT_PROCEDURES,
    DAL_SLOT_PROCEDURE_COLUMNS,  // 40
    DAL_SLOT_GET_PROC_INFO,
    DAL_SLOT_GET_ARG_INFO,
    DAL_SLOT_CALL_PROCEDURE,
    DAL_SLOT_PREPARE,
    DAL_SLOT_EXECUTE,
    DAL_SLOT_CREATE_USER,
    DAL_SLOT_DROP_USER,
    DAL_SLOT_SET_TIMEOUT,
    MAX_FUNCS,  // 49
};
static_assert(MAX_FUNCS == 49);

struct DalOps {
    // 0-5: connection
    int (*open)(void* dbc, void** dh, HELPERFUNC hf, const char* dsn);
    int (*close)(void* dh);
    // cs is the target's attribute list (the support library's parsed
    // connection string, built by DALConnect).
    int (*connect)(void* dh, void* cs, void* win_handle, char* out_str, int max_len);
    int (*disconnect)(void* dh);
    int (*get_info)(void* dh, int info_type, void* info);
    int (*set_info)(void* dh, int info_type, void* info);
    // 6-7: descriptions
    int (*get_table_info)(void* sh, void* dh, const char* catalog, int c_quoted, const char* schema,
                          int s_quoted, const char* name, int n_quoted, BKETABLEINFO* dti);
    int (*get_column_info)(void* sh, void* dh, const char* catalog, int c_quoted, const char* schema,
                           int s_quoted, const char* name, int n_quoted, int dci_size,
                           DALCOLUMNINFO* dci, BKETABLEINFO* dti);
    // 8-11: iterators
    void* (*open_iterator)(void* sh, void* dh);
    int (*close_iterator)(void* vdi);
    int (*reset_iterator)(void* vdi);
    int (*fetch)(void* vdi);
    // 12-19: catalog results
    int (*tables)(void* vdi, const char* catalog, int catalog_len, const char* schema, int schema_len,
                  const char* name, int name_len, const char* type_list, int type_list_len);
    int (*columns)(void* vdi, const char* catalog, int catalog_len, const char* schema,
                   int schema_len, const char* table_name, int table_len, const char* column_name,
                   int column_len);
    int (*column_privileges)(void* vdi, const char* catalog, int catalog_len, const char* schema,
                             int schema_len, const char* table_name, int table_len,
                             const char* column_name, int column_len);
    int (*primary_keys)(void* vdi, const char* catalog, int catalog_len, const char* schema,
                        int schema_len, const char* table_name, int table_len);
    int (*special_columns)(void* vdi, int identifier_type, const char* catalog, int catalog_len,
                           const char* schema, int schema_len, const char* table_name,
                           int table_len, int scope, int nullable);
    int (*statistics)(void* vdi, const char* catalog, int catalog_len, const char* schema,
                      int schema_len, const char* table_name, int table_len, int unique,
                      int reserved);
    int (*foreign_keys)(void* vdi, const char* pk_catalog, int pk_catalog_len,
                        const char* pk_schema, int pk_schema_len, const char* pk_table,
                        int pk_table_len, const char* fk_catalog, int fk_catalog_len,
                        const char* fk_schema, int fk_schema_len, const char* fk_table,
                        int fk_table_len);
    int (*table_privileges)(void* vdi, const char* catalog, int catalog_len, const char* schema,
                            int schema_len, const char* table_name, int table_len);
    // 20-22: rows
    int (*get_data)(void* vdi, int col_num, int target_type, void* target_value_ptr,
                    SQLLEN buffer_length, SQLLEN* len_ptr);
    int (*start_query)(void* vdi, DALTABLEINFO* dti, DALCOLUMNINFO* dci, int* pk_info,
                       int qualifier_count, QueryQualifier** qualifiers);
    int (*get_type_info)(void* vdi, int data_type);
    // 23-26: definitions
    int (*create_table)(void* vdi, DALTABLEINFO* dti, int col_def_count, ColumnDefinitions* dcd,
                        int pk_def_count, ColumnDefinitions* pc, int table_def_count,
                        TableDefinitions* td);
    int (*create_index)(void* vdi, DALTABLEINFO* dti, DALTABLEINFO* index, int unique, int num_cols,
                        IndexDefinitions* did);
    int (*drop_table)(void* vdi, DALTABLEINFO* dti);
    int (*drop_index)(void* vdi, DALTABLEINFO* dti, DALTABLEINFO* dti1);
    // 27: key description
    int (*table_pk_info)(void* sh, void* dh, const char* catalog, int c_quoted, const char* schema,
                         int s_quoted, const char* name, int n_quoted, int num_cols,
                         IndexDefinitions* cols, DALTABLEINFO* ti, DALCOLUMNINFO* ci);
    // 28-31: re-reading and changing rows
    int (*fetch_row)(void* vdi, DALTABLEINFO* dti, DALCOLUMNINFO* dci, int qualifier_count,
                     QueryQualifier* qualifiers, int lock_mode, void* concur_buffer);
    int (*insert)(void* vdi, DALTABLEINFO* dti, int qualifier_count, QueryQualifier* qualifiers,
                  int* change_count, int* identity);
    int (*delete_row)(void* vdi, DALTABLEINFO* dti, int qualifier_count,
                      QueryQualifier* qualifiers, int* change_count);
    int (*update_row)(void* vdi, DALTABLEINFO* dti, int qualifier_count,
                      QueryQualifier* qualifiers, int modifier_count, QueryQualifier* modifiers,
                      int* change_count, int* identity);
    // 32-33: transactions
    int (*start_transaction)(void* hdbc, void* dh);
    int (*end_transaction)(void* hdbc, void* dh, int mode);
    // 34-37: privileges and columns
    int (*grant)(void* vdi, DALTABLEINFO* dti, PrivDefinition* pdef);
    int (*revoke)(void* vdi, DALTABLEINFO* dti, PrivDefinition* pdef);
    int (*drop_column)(void* vdi, DALTABLEINFO* dti, const char* column_name, int column_id);
    int (*add_column)(void* vdi, DALTABLEINFO* dti, int col_count, ColumnDefinitions* cdef);
    // 38-48: empty for every target of this system.
    int (*add_constraint)(void* vdi, DALTABLEINFO* dti, int pk_def_count, ColumnDefinitions* pc,
                          int table_def_count, TableDefinitions* td);
    int (*procedures)(void* vdi, const char* catalog, int catalog_len, const char* schema,
                      int schema_len, const char* name, int name_len);
    int (*procedure_columns)(void* vdi, const char* catalog, int catalog_len, const char* schema,
                             int schema_len, const char* name, int name_len, const char* column,
                             int column_len);
    int (*get_proc_info)(void* sh, void* dh, DALPROCINFO* pi);
    int (*get_arg_info)(void* sh, void* dh, DALPROCINFO* pi, int arg_count, DALARGINFO* ai);
    int (*call_procedure)(void* vdi, DALPROCINFO* pi, int arg_count, DALARGINFO* ai);
    int (*prepare)(void* vdi, DALTABLEINFO* dti, void* vph, int* row_count, void* ex_select,
                   int count);
    int (*execute)(void* vdi);
    int (*create_user)(void* vdi, const char* user, const char* password);
    int (*drop_user)(void* vdi, const char* user);
    int (*set_timeout)(void* vdi, int timeout);
};
static_assert(sizeof(DalOps) == MAX_FUNCS * sizeof(void (*)()),
              "the operation table has exactly 49 slots");

// ---------------------------------------------------------------------------
// Layer records.

// One target of a connection.
struct driver_handle_struct {
    int error_status;  // catalog fan-out mark: 0 takes part, DAL_ERROR skipped
    int disable_pt;    // non-zero forbids handing whole queries ("DISABLEPT")
    char link[DAL_LINK_LENGTH];
    DalOps funcs;
    void* dal_handle;  // the target's own connection handle
};
using DRIVER_HANDLE = driver_handle_struct*;

// One per connection; the connection record keeps it as dalhandle.
struct dal_info {
    void* parent_dbc;  // the owning connection handle
    int total_drivers;
    DRIVER_HANDLE* driver_array;  // by target index; an entry may be null
    char dsn[DAL_DSN_LENGTH];
    int transaction_started;
    MemHandle own_pool;  // holds this record
    MemHandle pool;      // the targets and their array, while connected
};
using DALMXINFO = dal_info;
using DALHANDLE = dal_info*;

// A cursor over one table or over a catalog result.
struct dal_iter {
    dal_info* parent_dal;
    void* parent_stmt;  // receives diagnostics; subject of the timeout check
    void** driver_mux_array;  // per target: its iterator once opened
    int* iterator_pending;    // per target: 1 = not opened yet
    int next_fetch;           // target of the next Fetch / GetData
    int single_fetch;         // non-zero: one table; zero: catalog fan-out
    int type_info;            // serving a type-information query
    int metadata_type;        // DalMetadataType
    int timeout;              // seconds left, 0 = no limit
    int eof;                  // a single-table Fetch returned DAL_NO_DATA
    int target_count;         // size of the per-target arrays
    MemHandle pool;           // holds the iterator and its arrays
};
using DALMXITER = dal_iter;
using DALITERATOR = dal_iter*;

// The operation tables of the three targets, filled from the functions
// linked into the library (no run-time loading).
const DalOps* dal_views_ops();
const DalOps* dal_info_schema_ops();
const DalOps* dal_backend_ops();

// ---------------------------------------------------------------------------
// Connection operations. hdbc and sh are the connection and statement handles.

int DALOpen(void* dbc, DALHANDLE* dh, void* hf, const char* dsn);
// con_str is the connection's attribute list (the support library's parsed
// connection string);
// the backend's output connection string is recorded in it under the entry
// "BKETarget1" for the connection layer.
int DALConnect(DALHANDLE vdh, void* con_str, void* win_handle);
int DALDisconnect(DALHANDLE vdh);
int DALClose(DALHANDLE dh);
int DALGetTableInfo(void* sh, DALHANDLE dh, const char* link, int link_q, const char* catalog,
                    int catalog_q, const char* schema, int schema_q, const char* name, int name_q,
                    DALTABLEINFO* dti);
int DALGetColumnInfo(void* sh, DALHANDLE dh, const char* catalog, int c_quoted, const char* schema,
                     int s_quoted, const char* name, int n_quoted, int dci_size,
                     DALCOLUMNINFO* dci, DALTABLEINFO* dti);
int DALTablePKInfo(void* sh, DALHANDLE vdh, const char* catalog, int c_quoted, const char* schema,
                   int s_quoted, const char* name, int n_quoted, int num_cols,
                   IndexDefinitions* cols, DALTABLEINFO* dti, DALCOLUMNINFO* dci);
int DALStartTransaction(void* hdbc, DALHANDLE dh);
int DALEndTransaction(void* hdbc, DALHANDLE dh, int mode);
int DALGetReadOnly(DALHANDLE vdh);
const char* DALGetCatalog(DALHANDLE vdh);
// Procedures are not supported: these return DAL_ERROR without a diagnostic.
int DALExecute(DALITERATOR vdi);
int DALGetProcInfo(void* sh, DALHANDLE dh, DALPROCINFO* pi);
int DALGetArgInfo(void* sh, DALHANDLE dh, DALPROCINFO* pi, int arg_count, DALARGINFO* ai);
int DALCallProcedure(DALITERATOR vdi, DALPROCINFO* pi, int arg_count, DALARGINFO* ai);

// Iterator operations.
DALITERATOR DALOpenIterator(void* sh, DALHANDLE dh);
int DALSetTimeout(DALITERATOR vdi, int timeout);
int DALResetIterator(DALITERATOR vdi);
int DALCloseIterator(DALITERATOR vdi);
// A negative qualifier_count: the conditions are alternatives (OR-ed).
int DALStartQuery(DALITERATOR vdi, DALTABLEINFO* dti, DALCOLUMNINFO* dci, int* pk_info,
                  int qualifier_count, QueryQualifier** qualifiers);
int DALFetch(DALITERATOR vdi);
int DALGetData(DALITERATOR vdi, int col_num, int target_type, void* target_value_ptr,
               SQLLEN buffer_length, SQLLEN* len_ptr);
int DALFetchRow(DALITERATOR vdi, DALTABLEINFO* dti, DALCOLUMNINFO* dci, int qualifier_count,
                QueryQualifier* qualifiers, int lock_mode, void* concur_buffer);
int DALInsert(DALITERATOR vdi, DALTABLEINFO* dti, int qualifier_count, QueryQualifier* qualifiers,
              int* change_count, int* identifier);
int DALUpdateRow(DALITERATOR vdi, DALTABLEINFO* dti, int qualifier_count,
                 QueryQualifier* qualifiers, int modifier_count, QueryQualifier* modifiers,
                 int* change_count, int* identifier);
int DALDeleteRow(DALITERATOR vdi, DALTABLEINFO* dti, int qualifier_count,
                 QueryQualifier* qualifiers, int* change_count);
int DALGetInfo(DALITERATOR vdi, DALTABLEINFO* dti, int info_type, void* info);
int DALPrepare(DALITERATOR vdi, DALTABLEINFO* dti, void* vph, int lower_mux, int* row_count,
               void* ex_select, int count);

// Catalog operations: rows are then read with DALFetch / DALGetData. A
// catalog argument "link$catalog" restricts the call to the target of that
// link.
int DALTables(DALITERATOR vdi, const char* catalog, int catalog_len, const char* schema,
              int schema_len, const char* name, int name_len, const char* type_list,
              int type_list_len);
int DALColumns(DALITERATOR vdi, const char* catalog, int catalog_len, const char* schema,
               int schema_len, const char* table_name, int table_len, const char* column_name,
               int column_len);
// target_mux >= 0 asks that target alone (index statistics of one table).
int DALStatistics(DALITERATOR vdi, const char* catalog, int catalog_len, const char* schema,
                  int schema_len, const char* table_name, int table_len, int unique, int reserved,
                  int target_mux);
int DALSpecialColumns(DALITERATOR vdi, int identifier_type, const char* catalog, int catalog_len,
                      const char* schema, int schema_len, const char* table_name, int table_len,
                      int scope, int nullable);
int DALPrimaryKeys(DALITERATOR vdi, const char* catalog, int catalog_len, const char* schema,
                   int schema_len, const char* table_name, int table_len);
int DALColumnPrivileges(DALITERATOR vdi, const char* catalog, int catalog_len, const char* schema,
                        int schema_len, const char* table_name, int table_len,
                        const char* column_name, int column_len);
int DALTablePrivileges(DALITERATOR vdi, const char* catalog, int catalog_len, const char* schema,
                       int schema_len, const char* table_name, int table_len);
int DALForeignKeys(DALITERATOR vdi, const char* pk_catalog, int pk_catalog_len,
                   const char* pk_schema, int pk_schema_len, const char* pk_table,
                   int pk_table_len, const char* fk_catalog, int fk_catalog_len,
                   const char* fk_schema, int fk_schema_len, const char* fk_table,
                   int fk_table_len);
int DALProcedures(DALITERATOR vdi, const char* catalog, int catalog_len, const char* schema,
                  int schema_len, const char* name, int name_len);
int DALProcedureColumns(DALITERATOR vdi, const char* catalog, int catalog_len, const char* schema,
                        int schema_len, const char* name, int name_len, const char* column,
                        int column_len);
// Type information of the whole driver comes from the views target.
int DALGetTypeInfo(DALITERATOR vdi, int data_type);

// Definition operations.
int DALCreateTable(DALITERATOR vdi, DALTABLEINFO* dti, int col_def_count, ColumnDefinitions* dcd,
                   int pk_def_count, ColumnDefinitions* pc, int table_def_count,
                   TableDefinitions* td);
int DALDropTable(DALITERATOR vdi, DALTABLEINFO* dti);
int DALCreateIndex(DALITERATOR vdi, DALTABLEINFO* dti, DALTABLEINFO* index, int unique,
                   int num_cols, IndexDefinitions* did);
int DALDropIndex(DALITERATOR vdi, DALTABLEINFO* dti, DALTABLEINFO* dti1);
int DALAddConstraint(DALITERATOR vdi, DALTABLEINFO* dti, int pk_def_count, ColumnDefinitions* pc,
                     int table_def_count, TableDefinitions* td);
int DALCreateUser(DALITERATOR vdi, const char* user, const char* password, const char* link);
int DALDropUser(DALITERATOR vdi, const char* user, const char* link);
int DALAddColumn(DALITERATOR vdi, DALTABLEINFO* dti, int col_count, ColumnDefinitions* cdef);
int DALDropColumn(DALITERATOR vdi, DALTABLEINFO* dti, const char* column_name, int column_id);
int DALGrant(DALITERATOR vdi, DALTABLEINFO* dti, PrivDefinition* pdef);
int DALRevoke(DALITERATOR vdi, DALTABLEINFO* dti, PrivDefinition* pdef);

// ---------------------------------------------------------------------------
// Long values and the helper callback.

// Bytes held by the value's long-data buffer.
int long_buffer_length(Value* vh);
// Reloads the long value of the current row of di into the value's long-data
// buffer; 0, or -1 when GetData failed.
int restart_long_buffer(Value* vh, DALITERATOR di);
// Makes the buffer an empty NULL value read from di; 0.
int restart_long_buffer_null(Value* vh, DALITERATOR di);

int helper_function(int type, void* info);

// Records the engine entries that helper_function offers (done by DALOpen
// from the connection's function table).
void dal_set_engine_entries(DalCompileLikeFn compile_like, DalCheckExpressionFn check_expression,
                            DalEvalExpressionFn eval_expression);
