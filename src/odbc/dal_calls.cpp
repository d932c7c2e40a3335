// Bridges to the data access layer. The layer lives in its own module, which
// is linked after this one; its entry points are referenced weakly so that the
// call layer can be built and tested on its own. Results are the layer's
// codes: DAL_SUCCESS 0, DAL_SUCCESS_WITH_INFO 1, DAL_ERROR 3.
#include "odbc/dal_calls.h"

#include "odbc/handles.h"

int DALOpen(void* hdbc, void** dh, int hf, const char* dsn) __attribute__((weak));
int DALClose(void* dh) __attribute__((weak));
int DALStartTransaction(void* hdbc, void* dh) __attribute__((weak));
int DALEndTransaction(void* hdbc, void* dh, int mode) __attribute__((weak));

namespace {

int from_dal(int rc) {
    switch (rc) {
    case 0:
        return SQL_SUCCESS;
    case 1:
        return SQL_SUCCESS_WITH_INFO;
    default:
        return SQL_ERROR;
    }
}

}  // namespace

bool dal_available() { return DALOpen != nullptr; }

int dal_open(Handle_Dbc* dbc) {
    if (!DALOpen) return SQL_SUCCESS;
    return from_dal(DALOpen(dbc, &dbc->dalhandle, 0, nullptr));
}

void dal_close(Handle_Dbc* dbc) {
    if (DALClose && dbc->dalhandle) DALClose(dbc->dalhandle);
    dbc->dalhandle = nullptr;
}

int dal_start_transaction(Handle_Dbc* dbc) {
    if (!DALStartTransaction || !dbc->dalhandle) return SQL_SUCCESS;
    return from_dal(DALStartTransaction(dbc, dbc->dalhandle));
}

int dal_end_transaction(Handle_Dbc* dbc, int completion_type) {
    if (!DALEndTransaction || !dbc->dalhandle) return SQL_SUCCESS;
    return from_dal(DALEndTransaction(dbc, dbc->dalhandle, completion_type));
}
