// Look-up in the connection's attribute list (key without regard to case;
// the first occurrence wins, as for DSN and DRIVER).
#include "odbc/connattr.h"

#include "odbc/handles.h"

const char* connection_attribute(Handle_Dbc* dbc, const char* key) {
    if (!dbc || !key) return nullptr;
    return get_attribute_value(&dbc->con_str, key);
}
