// The call layer's uses of the data access layer, in one place.
//
// Each function returns an ODBC code: SQL_SUCCESS, SQL_SUCCESS_WITH_INFO or
// SQL_ERROR (the layer has already posted its diagnostic). A connection
// without a data access handle has nothing to commit: the transaction calls
// then succeed at once.
#pragma once

#include <sql.h>

struct Handle_Dbc;

[[nodiscard]] int dal_open(Handle_Dbc* dbc);
void dal_close(Handle_Dbc* dbc);
[[nodiscard]] int dal_start_transaction(Handle_Dbc* dbc);
[[nodiscard]] int dal_end_transaction(Handle_Dbc* dbc, int completion_type);
