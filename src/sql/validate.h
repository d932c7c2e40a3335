// Validation of parsed statements.
//
// Walks each statement of a parse, resolves every table through a catalogue
// (normally the data access layer: DALGetTableInfo / DALGetColumnInfo),
// binds every column reference to its table and column, checks the rules of
// each statement kind and the types of its expressions, and marks the columns
// each statement uses (col_used). Every failure posts one diagnostic with its
// SQLSTATE on the given diagnostic area and ends the validation (-1).
//
// Calls: sql92_validate_parse(parse handle, catalogue, diagnostics, pool,
// &result) after a successful sql92_parse; the result lists, per statement,
// the tables it reads with their column descriptions. Bound column
// references carry: dal_columninfo (the DALCOLUMNINFO), table_id (index of
// the table in its query's FROM order), column_id (0-based), and
// correlation_table (how many queries outwards the table lies; 0 = own).
// A reference bound to a select-list alias or to a column of a derived
// table has correlation_target set to that expression.
//
// The execution records the engine runs are built from this result by the
// statement execution layer.
#pragma once

#include <vector>

#include "dal/dal.h"
#include "sql/sql92.h"
#include "support/diag.h"

// Where table and column descriptions come from.
struct ValidateCatalog {
    // DAL_SUCCESS, DAL_TABLE_NOT_FOUND, or DAL_ERROR (the source has already
    // posted its own diagnostic).
    int (*get_table_info)(const ValidateCatalog* cat, const char* link, int link_q, const char* catalog, int catalog_q,
                          const char* schema, int schema_q, const char* name, int name_q, DALTABLEINFO* dti) = nullptr;
    // Fills the descriptions of the table's column_count columns.
    int (*get_column_info)(const ValidateCatalog* cat, DALTABLEINFO* dti, int count, DALCOLUMNINFO* dci) = nullptr;
    void* arg = nullptr;           // for the callbacks' own use
    void* stmt = nullptr;          // statement handle the data access layer posts on
    DALHANDLE dal = nullptr;
};

// The catalogue of a statement handle's connection: the data access layer.
ValidateCatalog dal_validate_catalog(void* stmt, DALHANDLE dh);

// One table read by a statement, in the order met.
struct ValidatedTable {
    DALTABLEINFO info;
    DALCOLUMNINFO* columns;  // info.column_count entries, in the parse pool
    const TableReference* reference;  // null for the target of INSERT/UPDATE/DELETE
};

struct ValidatedStatement {
    const void* statement;  // the parse-tree statement record
    int dynamic_function_code;
    bool returns_result;  // SELECT and SELECT ... FOR UPDATE
    bool changes_state;   // moves the connection through the statement-work transition
    const ValidatedTable* target = nullptr;  // table written by INSERT, UPDATE, DELETE
    // INSERT, UPDATE, DELETE: the target's source applies the whole change
    // itself (a relational source, and for INSERT ... SELECT a query of the
    // same source); otherwise the engine changes rows one by one.
    bool unified_data_layer = false;
    std::vector<ValidatedTable*> tables;
};

struct ValidateResult {
    std::vector<ValidatedStatement> statements;
    std::vector<ValidatedTable*> owned;
    ~ValidateResult();
};

// 0, or -1 after posting the diagnostic. On success *result (owned by the
// caller) describes the statements.
int sql92_validate_parse(PARSEHANDLE p, const ValidateCatalog& catalog, ErrorHeader* diag, int odbc_version,
                         ValidateResult* result);

// The parse of a statement handle against its connection's data access
// layer, diagnostics posted on the statement. The execution records are built
// from the result by the statement execution layer.
struct Handle_Stmt;
int sql92_validate_statement(Handle_Stmt* stmt, ValidateResult* result);
