// Validation of a statement handle's parse: the catalogue is the connection's
// data access layer, diagnostics go to the statement.
#include "odbc/handles.h"
#include "sql/validate.h"

int sql92_validate_statement(Handle_Stmt* stmt, ValidateResult* result) {
    if (!stmt || !stmt->parsehandle || !stmt->dbc) return -1;
    auto* dal = static_cast<DALHANDLE>(stmt->dbc->dalhandle);
    ValidateCatalog catalog = dal_validate_catalog(stmt, dal);
    int version = stmt->env && stmt->env->odbc_version == SQL_OV_ODBC2 ? 2 : 3;
    stmt->result_count = 0;
    stmt->exec_header = nullptr;  // a failed validation leaves none
    int rc = sql92_validate_parse(static_cast<PARSEHANDLE>(stmt->parsehandle), catalog, stmt->error_header, version,
                                  result);
    if (rc == 0) {
        stmt->exec_header = result->exec_header;
        stmt->result_count = result->result_count;
    }
    return rc;
}
