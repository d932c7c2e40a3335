// Values of the connection's attribute list (the connection string completed
// from the data source), by key without regard to case.
#pragma once

struct Handle_Dbc;

// The value of `key`, or null when the connection has no such attribute.
const char* connection_attribute(Handle_Dbc* dbc, const char* key);
