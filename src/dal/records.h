// Records passed between the data access layer, its callers and its
// targets: result codes, name limits, table and column descriptions, query
// conditions and the definition records of the DDL operations.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>

#include "support/coltype.h"
#include "support/mem.h"
#include "support/value.h"

// ---------------------------------------------------------------------------
// Result codes.
enum DalResult {
    DAL_SUCCESS = 0,
    DAL_SUCCESS_WITH_INFO = 1,
    DAL_NO_DATA = 2,          // no (more) rows; for GetInfo: not answered
    DAL_ERROR = 3,            // a diagnostic was posted
    DAL_TABLE_NOT_FOUND = 4,  // the target does not hold the table
    DAL_LOCKED = 5,           // the row could not be locked for a change
};

// Name limits: each name field holds at most 127 characters and a NUL.
constexpr int DAL_CATALOG_LENGTH = 128;
constexpr int DAL_SCHEMA_LENGTH = 128;
constexpr int DAL_NAME_LENGTH = 128;
constexpr int DAL_COLUMN_LENGTH = 128;
constexpr int DAL_LINK_LENGTH = 128;
constexpr int DAL_DSN_LENGTH = 128;

// Special column numbers for key parts that are row identifiers.
constexpr int DAL_ROWLONG = -1;     // numeric row id, read as a 32-bit integer
constexpr int DAL_ROWVARBOOK = -2;  // character row id of DAL_VARBOOKLENGTH
constexpr int DAL_INVALID = -3;     // in a key description: no usable key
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
constexpr int DAL_LOCK_NONE = 0;    // plain re-read (positioning)
constexpr int DAL_LOCK_BEFORE = 1;  // before a change: fill the concurrency token
constexpr int DAL_LOCK_AFTER = 2;   // after the change

// ---------------------------------------------------------------------------
// Records passed across the layer.

// Table description as a target fills and receives it.
struct BKETABLEINFO {
    char catalog[DAL_CATALOG_LENGTH];
    char schema[DAL_SCHEMA_LENGTH];
    char name[DAL_NAME_LENGTH];
    int column_count;
    int pk_column_count;  // 0 = no key
    int lower_mux;        // index of the target holding the table (set by the DAL)
    int concur_length;    // bytes of the row's concurrency token, 0 if none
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
};

// Comparison of a condition handed to a target. The values are the parser's
// operator codes (OPERATOR_LT .. OPERATOR_IN), so the engine converts with a
// plain cast.
enum class CompareOp : int {
    LT = 7,
    GT = 8,
    GE = 9,
    LE = 10,
    EQ = 11,
    NE = 12,
    LIKE = 14,
    IS_NULL = 15,
    IN = 16,
};

// One condition, key part or column value handed to a target.
//   conditions: 1-based column_id, a comparison with a value (value set) or
//   with another column (column_info2 set, value null);
//   key parts: 0-based column_id (or DAL_ROWLONG/DAL_ROWVARBOOK with a null
//   column_info), CompareOp::EQ, value set;
//   insert values and update modifiers: 1-based column_id, value set,
//   modified = 1 for a column being set.
struct QueryQualifier {
    DALCOLUMNINFO* column_info = nullptr;
    int column_id = 0;
    DALCOLUMNINFO* column_info2 = nullptr;  // column-to-column comparison, else null
    int column_id2 = 0;
    CompareOp operation = CompareOp::EQ;
    Value* value = nullptr;  // owned by the engine; null when compared with a column
    int success_count = 0;
    int modified = 0;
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
};
using DALIndexDefinition = IndexDefinitions;

struct PrivDefinition {
    int priv;
    char* user;
    char* column_name;
    int column_id;
    int with_grant_option;
    int cascade_or_restrict;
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
