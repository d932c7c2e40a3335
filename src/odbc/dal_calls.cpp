// Bridges to the data access layer: its result codes (DAL_SUCCESS,
// DAL_SUCCESS_WITH_INFO, DAL_ERROR) become ODBC codes; the layer posts its own
// diagnostics.
#include "odbc/dal_calls.h"

#include "dal/dal.h"
#include "odbc/handles.h"

namespace {

int from_dal(int rc) {
    switch (rc) {
    case DAL_SUCCESS:
        return SQL_SUCCESS;
    case DAL_SUCCESS_WITH_INFO:
        return SQL_SUCCESS_WITH_INFO;
    default:
        return SQL_ERROR;
    }
}

DALHANDLE dal_of(Handle_Dbc* dbc) { return static_cast<DALHANDLE>(dbc->dalhandle); }

}  // namespace

int dal_open(Handle_Dbc* dbc) {
    DALHANDLE dh = nullptr;
    int rc = from_dal(DALOpen(dbc, &dh, nullptr, nullptr));
    dbc->dalhandle = dh;
    return rc;
}

void dal_close(Handle_Dbc* dbc) {
    if (dbc->dalhandle) (void)DALClose(dal_of(dbc));
    dbc->dalhandle = nullptr;
}

int dal_start_transaction(Handle_Dbc* dbc) {
    if (!dbc->dalhandle) return SQL_SUCCESS;
    return from_dal(DALStartTransaction(dbc, dal_of(dbc)));
}

int dal_end_transaction(Handle_Dbc* dbc, int completion_type) {
    if (!dbc->dalhandle) return SQL_SUCCESS;
    return from_dal(DALEndTransaction(dbc, dal_of(dbc), completion_type));
}
