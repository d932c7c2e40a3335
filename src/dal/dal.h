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

#include <sql.h>
#include <sqlext.h>

#include <cstdint>

#include "support/mem.h"
#include "support/value.h"

// ---------------------------------------------------------------------------
// Result codes.
enum DalResult {
    DAL_SUCCESS = 0,
    DAL_SUCCESS_WITH_INFO = 1,
    DAL_NO_DATA = 2,           // no (more) rows; for GetInfo: not answered
    DAL_ERROR = 3,             // a diagnostic was posted
    DAL_TABLE_NOT_FOUND = 4,   // the target does not hold the table
    DAL_LOCKED = 5,            // the row could not be locked for a change
};

// Name limits: each name field holds at most 127 characters and a NUL.
constexpr int DAL_CATALOG_LENGTH = 128;
constexpr int DAL_SCHEMA_LENGTH = 128;
constexpr int DAL_NAME_LENGTH = 128;
constexpr int DAL_COLUMN_LENGTH = 128;
constexpr int DAL_LINK_LENGTH = 128;
constexpr int DAL_DSN_LENGTH = 128;

// Special column numbers for key parts that are row identifiers.
constexpr int DAL_ROWLONG = -1;      // numeric row id, read as a 32-bit integer
constexpr int DAL_ROWVARBOOK = -2;   // character row id of DAL_VARBOOKLENGTH
constexpr int DAL_INVALID = -3;      // in a key description: no usable key
constexpr int DAL_VARBOOKLENGTH = 32;

constexpr int DAL_INDEX_ASC = 1;
constexpr int DAL_INDEX_DESC = 0;

// Target indexes and link names.
constexpr int DAL_TARGET_VIEWS = 0;
constexpr int DAL_TARGET_INFO_SCHEMA = 1;
constexpr int DAL_TARGET_BACKEND = 2;
constexpr int DAL_TARGET_COUNT = 3;
constexpr const char* DAL_VIEWS_LINK = "$$$VIEWS$$$";
constexpr const char* DAL_INFO_SCHEMA_LINK = "$$$INFO_SCHEMA$$$";
// Separates a link name from a catalog name in catalog arguments and results.
constexpr char DAL_METADATA_SEPARATOR = '$';

// Output connection string buffer handed to a target's Connect.
constexpr int DAL_CONNECT_OUT_LENGTH = 4095;

// Transfer block of long-value capture (restart_long_buffer).
constexpr int DAL_BLOCK_SIZE = 1024;

// Which catalog query an iterator serves.
enum DalMetadataType {
    METADATA_TYPE_NONE = 0,
    METADATA_TYPE_TABLES = 1,
    METADATA_TYPE_COLUMNS = 2,
    METADATA_TYPE_STATISTICS = 3,
    METADATA_TYPE_SPCOLUMNS = 4,
    METADATA_TYPE_PKEYS = 5,
    METADATA_TYPE_CPRIV = 6,
    METADATA_TYPE_TPRIV = 6,
    METADATA_TYPE_FKEYS = 7,
};

// Information types for DALGetInfo / a target's GetInfo.
enum DalInfoType {
    DAL_INFO_GET_QUAL_MASK = 1,        // int mask of DAL_INFO_QUAL_*
    DAL_INFO_GET_WEIGHTING = 2,        // double: cost weight of a scan
    DAL_INFO_HAS_NUMERICS = 3,         // int: GetData delivers SQL_C_NUMERIC
    DAL_INFO_OOO_GD = 4,               // int: GetData in any column order
    DAL_INFO_TXN_ISOLATION = 5,        // int
    DAL_INFO_EXCLUDE_PARTIAL_KEY = 6,  // int
    DAL_INFO_CAN_OR = 7,               // int: StartQuery takes OR-ed conditions
};
constexpr int DAL_INFO_QUAL_TWO_COL = 1;
constexpr int DAL_INFO_QUAL_LIKE = 2;
constexpr int DAL_INFO_QUAL_NULL = 4;

// Set-info types for a target's SetInfo.
constexpr int BKE_INFO_ODBC_VERSION = 0;  // the value itself in the pointer argument

// Lock modes of FetchRow.
constexpr int DAL_LOCK_NONE = 0;     // plain re-read (positioning)
constexpr int DAL_LOCK_BEFORE = 1;   // before a change: fill the concurrency token
constexpr int DAL_LOCK_AFTER = 2;    // after the change

// ---------------------------------------------------------------------------
// Records passed across the layer.

// Type description of a column or result column. Mirrors the columns of the
// ODBC type-information and column-description results.
struct ColumnDataType {
    int consise_type;  // ODBC concise SQL type
    int interval_code;
    int interval_leading_precision;
    int display_size;
    int precision_scale;
    char literal_prefix[64];
    char literal_suffix[64];
    char local_type_name[64];
    char type_name[64];
    int nullable;
    int radix;
    int octet_length;
    int precision;
    int scale;
    int auto_unique;
    int type;  // descriptor type: concise, 9 datetime, 10 interval, 6 REAL
    int searchable;
    int case_sensitive;
    int unsig;
    int updateable;
    int column_size;
    int gti_column_size;
    char create_params[64];
    char local_name[128];
    int minimum_scale;
    int maximum_scale;
    void* reserved1;
    void* reserved2;
};

// Table description as a target fills and receives it.
struct BKETABLEINFO {
    char catalog[DAL_CATALOG_LENGTH];
    char schema[DAL_SCHEMA_LENGTH];
    char name[DAL_NAME_LENGTH];
    int column_count;
    int pk_column_count;  // 0 = no key
    int lower_mux;        // index of the target holding the table (set by the DAL)
    int concur_length;    // bytes of the row's concurrency token, 0 if none
    void* reserved1;      // for the target's own use
    void* reserved2;
    int is_relational;    // set by the DAL: the target takes whole queries
};

// Table description as the engine keeps it: the target's record plus the
// target's link name (set by the DAL).
struct DALTABLEINFO : BKETABLEINFO {
    char link[DAL_LINK_LENGTH];
};

// Description of one column; targets fill an array, one per column in order.
struct DALCOLUMNINFO {
    char catalog[DAL_CATALOG_LENGTH];
    char schema[DAL_SCHEMA_LENGTH];
    char name[DAL_NAME_LENGTH];
    char column[DAL_COLUMN_LENGTH];
    ColumnDataType data_type_info;
    int column_id;
    int lower_mux;  // set by the DAL
    int col_used;   // cleared by the DAL, set by the validator for used columns
    void* reserved2;
};

// One condition, key part or column value handed to a target.
//   conditions: 1-based column_id, operation OPERATOR_LT..OPERATOR_IN;
//   key parts: 0-based column_id (or DAL_ROWLONG/DAL_ROWVARBOOK with a null
//   column_info), OPERATOR_EQ, non-null expr;
//   insert values and update modifiers: 1-based column_id, null expr,
//   modified = 1 for a column being set.
// The comparison codes are the parser's OPERATOR_* codes: LT 7, GT 8, GTE 9,
// LTE 10, EQ 11, NE 12, LIKE 14, ISNULL 15, IN 16.
struct QueryQualifier {
    DALCOLUMNINFO* column_info;
    int column_id;
    DALCOLUMNINFO* column_info2;  // column-to-column comparison, else null
    int column_id2;
    int operation;
    void* expr;    // targets only test it for null
    Value* value;  // owned by the engine; may be null
    void* column;  // parse-tree column reference, may be null
    int success_count;
    int modified;
    void* reserved1;
    void* reserved2;
};

// Definition records of the DDL operations.
struct ColumnDefinitions {
    char column_name[DAL_COLUMN_LENGTH];
    int base_type;
    int length;
    int precision;
    int scale;
    Value* default_value;
    int unique;
    int currency;
    int non_null;
    int auto_start;
    int auto_inc;
    char ref_table_name[DAL_NAME_LENGTH];
    char ref_column_name[DAL_COLUMN_LENGTH];
    char* column_string;
    int key_number;
};
using DALColumnDefinitions = ColumnDefinitions;

struct TableDefinitions {
    int definition_type;
    int column_list_1_count;
    ColumnDefinitions* column_list_1;
    int column_list_2_count;
    ColumnDefinitions* column_list_2;
    char* sql;
    char* file_name;
    int key_number;
};
using DALTableDefinitions = TableDefinitions;

struct IndexDefinitions {
    char column_name[DAL_COLUMN_LENGTH];
    int column_id;  // also DAL_ROWLONG, DAL_ROWVARBOOK or DAL_INVALID
    int direction;  // DAL_INDEX_ASC or DAL_INDEX_DESC
    int key_number;
    void* reserved2;
};
using DALIndexDefinition = IndexDefinitions;

struct PrivDefinition {
    int priv;
    char* user;
    char* column_name;
    int column_id;
    int with_grant_option;
    int cascade_or_restrict;
    void* reserved1;
    void* reserved2;
};
using DALPrivDefinition = PrivDefinition;

// Procedure records (procedures are not supported; the records keep the
// unused slots typed).
struct DALPROCINFO {
    char catalog[DAL_CATALOG_LENGTH];
    char schema[DAL_SCHEMA_LENGTH];
    char proc[DAL_NAME_LENGTH];
    int param_count;
    int lower_mux;
};

struct DALARGINFO {
    char catalog[DAL_CATALOG_LENGTH];
    char schema[DAL_SCHEMA_LENGTH];
    char proc[DAL_NAME_LENGTH];
    char arg[DAL_COLUMN_LENGTH];
    int column_id;
    int column_type;
    int data_type;
    int column_size;
    int buffer_length;
    int decimal_digits;
    int datetime_sub;
    int odbc3_data_type;
    int octet_length;
    char type_name[128];
    int nullable;
    int radix;
    int lower_mux;
    int strlen_or_ind;
};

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
