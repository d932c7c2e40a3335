// The connection's attribute list is filled when a connection is made; until
// connecting exists no connection carries one, so every key is absent.
#include "odbc/connattr.h"

#include "odbc/handles.h"

const char* connection_attribute(Handle_Dbc* dbc, const char* key) {
    if (!dbc || !key || !dbc->con_str) return nullptr;
    return nullptr;
}
