// Validation of parsed statements.
//
// Walks each statement of a parse, resolves every table through a catalogue
// (normally the data access layer: DalValidateCatalog),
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
// On success validation has also built the execution records the engine
// runs (engine/exec_records.h) in the parse memory: one exec node per
// statement (ValidatedStatement::exec), listed in text order in the
// result's Exec_Header.
#pragma once

#include <vector>

#include "dal/dal.h"
#include "engine/exec_records.h"
#include "sql/sql92.h"
#include "support/diag.h"

// Where table and column descriptions come from. Each look-up returns
// DAL_SUCCESS, DAL_TABLE_NOT_FOUND, or DAL_ERROR (the source has already
// posted its own diagnostic).
class ValidateCatalog {
  public:
    virtual ~ValidateCatalog() = default;
    virtual int get_table_info(const char* link, int link_q, const char* catalog, int catalog_q,
                               const char* schema, int schema_q, const char* name, int name_q,
                               DALTABLEINFO* dti) = 0;
    // Fills the descriptions of the table's column_count columns.
    virtual int get_column_info(DALTABLEINFO* dti, int count, DALCOLUMNINFO* dci) = 0;
    // Whether get_pk_info is offered; without it queries get no key columns.
    virtual bool has_pk_info() const { return false; }
    // The table's pk_column_count key columns (column_id as in DALCOLUMNINFO).
    virtual int get_pk_info(DALTABLEINFO* /*dti*/, DALCOLUMNINFO* /*dci*/, int /*count*/,
                            IndexDefinitions* /*keys*/) {
        return DAL_ERROR;
    }
    // The query of the connection's statement whose cursor has this name
    // and has fetched (UPDATE ... WHERE CURRENT OF); null when there is none.
    virtual const Exec_Select* cursor_query(const char* /*name*/) { return nullptr; }
};

// The catalogue of a connection's data access layer; the layer posts its
// diagnostics on diag (the statement's).
class DalValidateCatalog : public ValidateCatalog {
  public:
    DalValidateCatalog(dal::DataAccess& dal, DiagSink& diag) : dal_(dal), diag_(diag) {}
    int get_table_info(const char* link, int link_q, const char* catalog, int catalog_q,
                       const char* schema, int schema_q, const char* name, int name_q,
                       DALTABLEINFO* dti) override;
    int get_column_info(DALTABLEINFO* dti, int count, DALCOLUMNINFO* dci) override;
    bool has_pk_info() const override { return true; }
    int get_pk_info(DALTABLEINFO* dti, DALCOLUMNINFO* dci, int count,
                    IndexDefinitions* keys) override;

  private:
    dal::DataAccess& dal_;
    DiagSink& diag_;
};

// One table read by a statement, in the order met.
struct ValidatedTable {
    DALTABLEINFO info;
    DALCOLUMNINFO* columns;           // info.column_count entries, in the parse pool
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
    void* exec = nullptr;  // the statement's exec node (Exec_Select, Exec_Insert, ...)
};

struct ValidateResult {
    std::vector<ValidatedStatement> statements;
    std::vector<ValidatedTable*> owned;
    // Set only when every statement validated: the exec nodes in text order,
    // in the parse memory.
    Exec_Header* exec_header = nullptr;
    int result_count = 0;  // statements that return a result set
    ~ValidateResult();
};

// 0, or -1 after posting the diagnostic. On success *result (owned by the
// caller) describes the statements.
int sql92_validate_parse(PARSEHANDLE p, ValidateCatalog& catalog, ErrorHeader* diag,
                         int odbc_version, ValidateResult* result);

// Whether a cursor's query can have its current row changed through its key
// (one base table with key columns, no DISTINCT, grouping, aggregates or
// UNION, every key column returned as a plain column); if so
// result_columns receives the 0-based result column of each key column, in
// key order.
bool positioned_key_columns(const Exec_Select* query, std::vector<int>* result_columns);
