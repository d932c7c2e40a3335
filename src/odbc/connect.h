// Connecting and connection attributes: the internal forms shared by the
// narrow, wide and ODBC 2 entry points. Each expects a checked connection
// whose diagnostics were cleared, and applies the state machine itself.
#pragma once

#include <sql.h>
#include <sqlext.h>

struct Handle_Dbc;

namespace odbc {

SQLRETURN SQLConnect_(Handle_Dbc* dbc, const SQLCHAR* server, SQLSMALLINT server_len,
                      const SQLCHAR* user, SQLSMALLINT user_len, const SQLCHAR* auth,
                      SQLSMALLINT auth_len);
SQLRETURN SQLDriverConnect_(Handle_Dbc* dbc, SQLHWND hwnd, const SQLCHAR* in, SQLSMALLINT in_len,
                            SQLCHAR* out, SQLSMALLINT out_len, SQLSMALLINT* out_len_ptr,
                            SQLUSMALLINT completion);
SQLRETURN SQLBrowseConnect_(Handle_Dbc* dbc, const SQLCHAR* in, SQLSMALLINT in_len, SQLCHAR* out,
                            SQLSMALLINT out_len, SQLSMALLINT* out_len_ptr);
SQLRETURN SQLDisconnect_(Handle_Dbc* dbc);
// Checks the handle itself (an environment or a connection).
SQLRETURN SQLEndTran_(SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT completion);
SQLRETURN SQLSetConnectAttr_(Handle_Dbc* dbc, SQLINTEGER attribute, SQLPOINTER value,
                             SQLINTEGER length);
// is_string (may be null) is set to 1 when the value is a text.
SQLRETURN SQLGetConnectAttr_(Handle_Dbc* dbc, SQLINTEGER attribute, SQLPOINTER value,
                             SQLINTEGER buffer_length, SQLINTEGER* length, int* is_string);
SQLRETURN SQLSetConnectOption_(Handle_Dbc* dbc, SQLUSMALLINT option, SQLULEN value);
SQLRETURN SQLGetConnectOption_(Handle_Dbc* dbc, SQLUSMALLINT option, SQLPOINTER value);

}  // namespace odbc
