// Look-up in the connection's attribute list (key without regard to case;
// the first occurrence wins, as for DSN and DRIVER).
#include "odbc/connattr.h"

#include <strings.h>

#include "odbc/handles.h"

const char* connection_attribute(Handle_Dbc* dbc, const char* key) {
    if (!dbc || !key) return nullptr;
    for (ListCell* cell = ListFirst(dbc->con_str.list); cell; cell = ListNext(cell)) {
        const auto* pair = static_cast<const ConnAttr*>(ListData(cell));
        if (pair && pair->attribute && strcasecmp(pair->attribute, key) == 0) return pair->value;
    }
    return nullptr;
}
