// The call layer's uses of the data access layer, in one place.
//
// Each function returns an ODBC code: SQL_SUCCESS, SQL_SUCCESS_WITH_INFO or
// SQL_ERROR (the layer has already posted its diagnostic on the handle's
// sink). A connection without a data access layer has nothing to commit: the
// transaction calls then succeed at once.
#pragma once

#include <sql.h>

#include "support/connstr.h"

struct Handle_Dbc;
struct Handle_Stmt;
struct ValidateResult;

// The connection's DataAccess: made at allocation, destroyed at release.
[[nodiscard]] int dal_open(Handle_Dbc* dbc);
void dal_close(Handle_Dbc* dbc);
// Connects the layer's targets with the connection's attribute list cs (the
// backend's output string is recorded there under "BKETarget1"). Returns
// the layer's DAL_* code.
[[nodiscard]] int dal_connect(Handle_Dbc* dbc, ConStr* cs);
void dal_disconnect(Handle_Dbc* dbc);
[[nodiscard]] int dal_start_transaction(Handle_Dbc* dbc);
[[nodiscard]] int dal_end_transaction(Handle_Dbc* dbc, int completion_type);

// Validates the statement's parse against its connection's data access
// layer, diagnostics posted on the statement. On success the statement's
// exec_header and result_count are set from the result; 0, or -1.
int sql92_validate_statement(Handle_Stmt* stmt, ValidateResult* result);
