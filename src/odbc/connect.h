// Connecting and connection attributes: the internal forms shared by the
// narrow, wide and ODBC 2 entry points. Each expects a checked connection
// whose diagnostics were cleared, and applies the state machine itself.
#pragma once

#include <sql.h>
#include <sqlext.h>

struct Handle_Dbc;

SQLRETURN _SQLConnect(Handle_Dbc* dbc, const SQLCHAR* server, SQLSMALLINT server_len,
                      const SQLCHAR* user, SQLSMALLINT user_len, const SQLCHAR* auth,
                      SQLSMALLINT auth_len);
SQLRETURN _SQLDriverConnect(Handle_Dbc* dbc, SQLHWND hwnd, const SQLCHAR* in, SQLSMALLINT in_len,
                            SQLCHAR* out, SQLSMALLINT out_len, SQLSMALLINT* out_len_ptr,
                            SQLUSMALLINT completion);
SQLRETURN _SQLBrowseConnect(Handle_Dbc* dbc, const SQLCHAR* in, SQLSMALLINT in_len, SQLCHAR* out,
                            SQLSMALLINT out_len, SQLSMALLINT* out_len_ptr);
SQLRETURN _SQLDisconnect(Handle_Dbc* dbc);
// Checks the handle itself (an environment or a connection).
SQLRETURN _SQLEndTran(SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT completion);
SQLRETURN _SQLSetConnectAttr(Handle_Dbc* dbc, SQLINTEGER attribute, SQLPOINTER value,
                             SQLINTEGER length);
// is_string (may be null) is set to 1 when the value is a text.
SQLRETURN _SQLGetConnectAttr(Handle_Dbc* dbc, SQLINTEGER attribute, SQLPOINTER value,
                             SQLINTEGER buffer_length, SQLINTEGER* length, int* is_string);
SQLRETURN _SQLSetConnectOption(Handle_Dbc* dbc, SQLUSMALLINT option, SQLULEN value);
SQLRETURN _SQLGetConnectOption(Handle_Dbc* dbc, SQLUSMALLINT option, SQLPOINTER value);
