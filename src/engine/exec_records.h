// Execution records: what validation hands the engine.
//
// Validation turns each statement of a parse into one execution record (an
// exec node) in the statement's parse memory and lists them, in text order,
// in the statement's Exec_Header. Every record starts with its tag
// (400..434). Records are zero-filled when made (newNode) and released with
// the parse memory; none is freed on its own.
//
// Validation fills what it knows: tables and their column descriptions, the
// select list with its types, WHERE/GROUP BY/HAVING/ORDER BY, aggregates,
// parameters, subquery and UNION links, the written table and its values.
// Fields marked "engine" stay zero until execution sets them up (iterators,
// sorts, row buffers, the optimiser's choices).
#pragma once

#include "dal/dal.h"
#include "sql/parsenodes.h"
#include "sql/sql92.h"
#include "support/list.h"
#include "support/value.h"

struct Handle_Stmt;

enum ExecNodeTag {
    T_Exec_Select = 400,
    T_Exec_TableRef = 401,
    T_Exec_SelectRef = 402,
    T_Exec_Header = 403,
    T_Exec_CatFunc = 404,
    T_ExecLet_Header = 405,
    T_SetValue = 406,
    T_Exec_CreateTable = 407,
    T_Exec_ColumnDefinition = 408,
    T_Exec_DropTable = 409,
    T_Exec_DropIndex = 410,
    T_Exec_CreateIndex = 411,
    T_Exec_ColumnIndex = 412,
    T_Exec_Insert = 413,
    T_Exec_ColumnDef = 414,
    T_Exec_DeleteSer = 415,
    T_Exec_UpdateSer = 416,
    T_Exec_DeletePos = 417,
    T_Exec_UpdatePos = 418,
    T_Exec_Joined = 419,
    T_Using_Joined = 420,
    T_Exec_Grant = 421,
    T_Exec_Revoke = 422,
    T_Exec_GrantRev = 423,
    T_Exec_AlterDrop = 424,
    T_Exec_AlterAdd = 425,
    T_Exec_CreateView = 426,
    T_Exec_DropView = 427,
    T_TableIndexInfo = 428,
    T_Correlating_Columns = 429,
    T_Exec_Commit = 430,
    T_Exec_Rollback = 431,
    T_Exec_Procedure = 432,
    T_Exec_CreateUser = 433,
    T_Exec_DropUser = 434,
};
static_assert(int(T_Exec_Select) == int(T_EXEC_FIRST) && int(T_Exec_DropUser) == int(T_EXEC_LAST),
              "execution tags 400..434");

// Per column of a table: must the engine fetch it?
enum { COLUMN_NOT_NEEDED = 0, COLUMN_NEEDED = 1, COLUMN_NEEDED_IN_KEYSET = 2 };

struct Exec_Select;

// The exec nodes of one statement text, one per SQL statement.
struct Exec_Header {
    int type;  // 403
    int exec_count;
    LIST exec_list;
    ListCell* list_iter;  // next exec node to load
};

// One table of a query.
struct Exec_TableRef {
    int type;  // 401
    const TableReference*
        table_reference_node;  // null for the internal query of UPDATE/DELETE's own table
    DALTABLEINFO dal_tableinfo;
    DALCOLUMNINFO* dal_columninfo;  // dal_tableinfo.column_count entries
    int* column_needed;             // per column: COLUMN_*
    int* column_updatable;          // per column
    int* pk_columns;  // a query over one base table: its pk_column_count key columns (column_id)
    Exec_Select* sub_query_info;  // the query of a derived table
    int numerics_checked, has_numerics;
    int qual_checked, qual_mask;
    int out_of_order_gd;
    int sub_setup_done;
};

// One result column of a query.
struct Exec_SelectRef {
    int type;                  // 402
    SelectSublist* select_sl;  // for columns of a * expansion, a sublist made for the column
    int data_type;             // concise SQL type
    ColumnDataType data_type_info;
    int data_type_set;
    Value* value_from_sort;  // engine
    int set_to_null;
};

// Running state of one aggregate function.
struct SetValue {
    int type;    // 406
    int length;  // result octet length
    SetFunction* function_node;
    tree* distinct_tree;  // engine: the DISTINCT argument values seen (sql/tree.h)
    Value* value;         // engine
    int count;            // engine
};

// One outer column a correlated subquery refers to.
struct Correlating_Columns {
    int type;  // 429
    ColumnName* column;
    Value* value;  // engine: the value the subquery last ran with
};

struct GroupByInfo {
    Expression* expr;
    int size;  // octet length of the term's type
};

// Per table, for the optimiser (engine).
struct TableIndexInfo {
    int type;  // 428
    int done;
    int row_count;
    double weight;
    int exclude_partial;
    LIST index_list;
};

// A joined table of FROM (JOIN ... ON / USING / NATURAL).
struct Exec_Joined {
    int type;  // 419
    QuerySpecification *left_query, *right_query;
    QuerySpecification* query;
    Exec_Select* exec_select;  // the enclosing query
    int inner_outer;           // SQL_JOIN_INNER, otherwise outer
    int left_right;  // SQL_JOIN_LEFT (also plain and INNER), SQL_JOIN_RIGHT, SQL_JOIN_FULL
    Expression* joining_expression;
    int exclude_count;
    int* blank_arr;
    // engine
    int current_second_count;
    int in_full_join;
    void* full_tree;
    int next_id, found_this_id;
};

using ExecFetchFunc = int (*)(Handle_Stmt* stmt, int orientation, long offset);

// One query specification: a SELECT, each member of a UNION, each subquery
// and derived table.
struct Exec_Select {
    int type;  // 400
    int table_count;
    int select_list_count;
    int union_all;  // the UNION joining this member to the next is UNION ALL
    int distinct;
    int max_rows;
    SelectProlog* query_spec;
    Exec_TableRef* table_array;    // table_count entries, FROM order
    Exec_SelectRef* select_array;  // select_list_count entries
    Expression* having;
    QuerySpecification* q_spec;
    SelectStmt* select_stmt;  // the statement (ORDER BY) for the members of a SELECT statement
    int updatable;
    LIST set_value_list, having_set_value_list;  // SetValue
    LIST having_list;                            // column references HAVING needs
    Exec_Select *next_union, *prev_union;
    Exec_Select* parent;
    LIST correlating_queries;  // outer queries this one refers to
    LIST correlating_columns;  // Correlating_Columns
    LIST sub_queries, private_sub_queries;
    LIST column_list;          // column references of the query
    LIST conditional_columns;  // references to columns of other queries
    int groupbycount;
    GroupByInfo* groupby_info;
    Value** row_arrays;           // engine
    Value* row_long;              // engine
    char (*row_long_binary)[33];  // engine
    LIST parameter_list;          // dynamic parameters, subqueries' included
    LIST where_or_list;           // engine (optimiser)
    void* distinct_sort_handle;   // engine
    int distinct_sortlen;
    ExecFetchFunc fetch_func;  // engine
    void* exec_header;         // engine: ExecLet_Header
    int keysettable;           // every table is a base table with key columns
    Handle_Stmt* sstmt;        // engine
    int its_correlated;
    LIST order_by_list;                // SortSpecification
    LIST like_list;                    // LIKE predicates with a parameter pattern
    TableIndexInfo* table_index_info;  // engine
    int unified_data_layer;            // engine (DALPrepare)
    int data_driver;
    dal::DataAccessIterator* query_iterator;
    MemHandle relational_mh;
    int select_has_join;
    ParseHandle* exec_parsehandle;
    int pass_or_to_dal;
};

// Executor of a catalog function (built by the engine, not by validation).
struct Exec_CatFunc {
    int type;  // 404
    dal::DataAccessIterator* iterator;
    ExecFetchFunc fetch_func;
    void* sort_handle;
    char* sort_buffer;
    int buffer_length;
};

// One value of INSERT or assignment of UPDATE.
struct Exec_ColumnDef {
    int type;        // 414
    Expression* ex;  // null for NULL and DEFAULT
    int def;         // DEFAULT
    DALCOLUMNINFO* column_info;
    int column_id;          // 0-based
    Exec_Select* query_ex;  // scalar subquery assigned by UPDATE
    Handle_Stmt* sstmt;     // engine
};

struct Exec_Insert {
    int type;  // 413
    DALTABLEINFO table_info;
    DALCOLUMNINFO* column_info;  // table_info.column_count entries
    LIST value_list;             // Exec_ColumnDef; empty for DEFAULT VALUES
    LIST parameter_list;
    Exec_Select* query_stmt;  // INSERT ... SELECT
    Handle_Stmt* sstmt;       // engine
    int unified_data_layer;
};

struct Exec_DeleteSer {
    int type;  // 415
    DALTABLEINFO table_info;
    Exec_Select* ex_select;  // every column of the table, with the statement's WHERE
    Handle_Stmt* stmt;       // engine
    LIST parameter_list;
    int unified_data_layer;
};

struct Exec_UpdateSer {
    int type;  // 416
    DALTABLEINFO table_info;
    DALCOLUMNINFO* column_info;
    Exec_Select* ex_select;
    LIST value_list;  // Exec_ColumnDef, one per SET item in text order
    LIST parameter_list;
    Handle_Stmt* stmt;  // engine
    int unified_data_layer;
};

struct Exec_UpdatePos {
    int type;  // 418
    Handle_Stmt* target_stmt;
    int table_id;
    LIST value_list;
    LIST parameter_list;
    char* cursor_name;  // found again when the statement runs
};

struct Exec_ColumnDefinition {
    int type;  // 408
    char* column_name;
    int base_type, length, fpart, precision, scale, currency;
    void* default_value;  // a Value, or a unary-minus Expression over one
    int non_null;
    DALTABLEINFO ref_dal_tableinfo;
    DALCOLUMNINFO* ref_dal_columninfo;
    int ref_column_id;
    int with_ref;
    int ai_start, ai_inc;
    char* column_string;
    int key_number;
};

struct Exec_CreateTable {
    int type;  // 407
    DALTABLEINFO table_info;
    LIST column_def;        // Exec_ColumnDefinition
    LIST table_constraint;  // TableConstraint
    LIST primary_keys;      // Exec_ColumnDefinition of the key columns
    char* file_name;
    int key_number;
};

// CREATE VIEW: the view's name (its link names the views target) and the
// text of its query, which the views target stores.
struct Exec_CreateView {
    int type;  // 426
    DALTABLEINFO table_info;
    char* query_text;
};

// DROP VIEW: the view as its look-up described it.
struct Exec_DropView {
    int type;  // 427
    DALTABLEINFO table_info;
};

struct Exec_DropTable {
    int type;  // 409
    DALTABLEINFO table_info;
    int cascade_restrict;
};

struct Exec_ColumnIndex {
    int type;  // 412
    DALCOLUMNINFO* column_info;
    int direction;
};

struct Exec_CreatIndex {
    int type;  // 411
    DALTABLEINFO table_info;
    DALTABLEINFO index_name;
    DALCOLUMNINFO* column_info;
    LIST column_def;  // Exec_ColumnIndex
    int unique;
    int key_number;
};
using Exec_CreateIndex = Exec_CreatIndex;

struct Exec_DropIndex {
    int type;  // 410
    DALTABLEINFO index_info;
    DALTABLEINFO table_info;
};

struct Exec_AlterAdd {
    int type;  // 425
    DALTABLEINFO table_info;
    DALCOLUMNINFO* column_info;
    LIST column_def;        // Exec_ColumnDefinition
    LIST table_constraint;  // TableConstraint
    LIST primary_keys;      // Identifier
};

struct Exec_AlterDrop {
    int type;  // 424
    DALTABLEINFO table_info;
    DALCOLUMNINFO* column_info;
    char* column_name;
    int column_id;
    int cascade_or_restrict;
};

struct Exec_CreateUser {
    int type;  // 433
    char* user_name;
    char* password;
    char* link;
};

struct Exec_DropUser {
    int type;  // 434
    char* user_name;
    char* link;
};

struct Exec_Commit {
    int type;  // 430
};

struct Exec_Rollback {
    int type;  // 431
};
