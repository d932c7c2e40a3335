// Entry points whose work is not in this build yet.
//
// Each line below is one exported function. A pending function behaves as a
// real one up to the point of doing its work: it checks the handle's tag
// (SQL_INVALID_HANDLE), clears the diagnostics, collects a running
// asynchronous operation or refuses a busy statement, asks the state machine
// (so sequence errors come out exactly as they will later) and then fails
// with "ODBC 3.0" HYC00 "Optional feature not implemnted" and SQL_ERROR. None
// reports success. Implementing a function means deleting its line here and
// defining it in its own module.
//
// Connecting is pending too: the connect calls check their arguments and the
// connection's state, then fail with 08001 naming the data source, because
// the Xero backend is not part of this build.
#include <odbcinstext.h>

#include <cstring>
#include <string>

#include "odbc/frame.h"
#include "odbc/handles.h"
#include "odbc/wide.h"

namespace {

SQLRETURN not_implemented(ErrorHeader* header) { return POST_ERROR(header, SQL_ERROR_HYC00); }

SQLRETURN pending_stmt(SQLHSTMT handle, int function) {
    Handle_Stmt* stmt = as_stmt(handle);
    if (!stmt) return SQL_INVALID_HANDLE;
    return guarded(stmt->error_header, [&] {
        SQLRETURN rc;
        if (begin_stmt_call(stmt, function, &rc)) return rc;
        if (stmt_state_transition(0, stmt, function) != 0) return static_cast<SQLRETURN>(SQL_ERROR);
        return not_implemented(stmt->error_header);
    });
}

SQLRETURN pending_dbc(SQLHDBC handle, int function) {
    Handle_Dbc* dbc = as_dbc(handle);
    if (!dbc) return SQL_INVALID_HANDLE;
    return guarded(dbc->error_header, [&] {
        begin_call(dbc->error_header);
        if (dbc_state_transition(0, dbc, function) != 0) return static_cast<SQLRETURN>(SQL_ERROR);
        return not_implemented(dbc->error_header);
    });
}

SQLRETURN pending_desc(SQLHDESC handle, int function) {
    Handle_Desc* desc = as_desc(handle);
    if (!desc) return SQL_INVALID_HANDLE;
    return guarded(desc->error_header, [&] {
        begin_call(desc->error_header);
        if (desc_state_transition(0, desc, function, desc->desc_type) != 0) return static_cast<SQLRETURN>(SQL_ERROR);
        return not_implemented(desc->error_header);
    });
}

SQLRETURN pending_end_tran(SQLSMALLINT handle_type, SQLHANDLE handle) {
    if (handle_type == SQL_HANDLE_DBC) return pending_dbc(handle, SQL_API_SQLENDTRAN);
    if (handle_type != SQL_HANDLE_ENV) return SQL_ERROR;
    Handle_Env* env = as_env(handle);
    if (!env) return SQL_INVALID_HANDLE;
    return guarded(env->error_header, [&] {
        begin_call(env->error_header);
        return not_implemented(env->error_header);
    });
}

// The value of `key` in a connection string ("KEY=value;..."), without regard
// to case; braces around a value are removed.
std::string connection_string_value(const std::string& text, const char* key) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(';', pos);
        if (end == std::string::npos) end = text.size();
        std::string pair = text.substr(pos, end - pos);
        size_t eq = pair.find('=');
        if (eq != std::string::npos && strcasecmp(pair.substr(0, eq).c_str(), key) == 0) {
            std::string value = pair.substr(eq + 1);
            if (value.size() >= 2 && value.front() == '{' && value.back() == '}') value = value.substr(1, value.size() - 2);
            return value;
        }
        pos = end + 1;
    }
    return {};
}

bool bad_length(const void* text, SQLINTEGER length) { return text && length < 0 && length != SQL_NTS; }

std::string narrow_text(const SQLCHAR* text, SQLINTEGER length) {
    if (!text) return {};
    if (length == SQL_NTS) return reinterpret_cast<const char*>(text);
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
}

// SQLConnect / SQLDriverConnect / SQLBrowseConnect until the backend exists.
SQLRETURN pending_connect(SQLHDBC handle, int function, bool null_text, bool bad_len, const std::string& dsn) {
    Handle_Dbc* dbc = as_dbc(handle);
    if (!dbc) return SQL_INVALID_HANDLE;
    return guarded(dbc->error_header, [&] {
        begin_call(dbc->error_header);
        if (dbc_state_transition(0, dbc, function) != 0) return static_cast<SQLRETURN>(SQL_ERROR);
        if (null_text) return POST_ERROR(dbc->error_header, SQL_ERROR_HY009);
        if (bad_len) return POST_ERROR(dbc->error_header, SQL_ERROR_HY090);
        SetReturnCode(dbc->error_header, SQL_ERROR);
        PostError(dbc->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, "ISO 9075", "08001",
                  "Unable to connect to data source \"%s\": the Xero backend is not available in this build",
                  dsn.c_str());
        return static_cast<SQLRETURN>(SQL_ERROR);
    });
}

std::string dsn_of_connection_string(const std::string& text) {
    std::string dsn = connection_string_value(text, "DSN");
    if (dsn.empty()) dsn = connection_string_value(text, "DRIVER");
    return dsn;
}

}  // namespace

#define PENDING_STMT(name, function, ...) \
    extern "C" SQLRETURN SQL_API name(SQLHSTMT handle __VA_OPT__(, ) __VA_ARGS__) { return pending_stmt(handle, function); }
#define PENDING_DBC(name, function, ...) \
    extern "C" SQLRETURN SQL_API name(SQLHDBC handle __VA_OPT__(, ) __VA_ARGS__) { return pending_dbc(handle, function); }
#define PENDING_DESC(name, function, ...) \
    extern "C" SQLRETURN SQL_API name(SQLHDESC handle __VA_OPT__(, ) __VA_ARGS__) { return pending_desc(handle, function); }

// Statements (prepare, execute, cursors, attributes).
PENDING_STMT(SQLPrepare, SQL_API_SQLPREPARE, SQLCHAR*, SQLINTEGER)
PENDING_STMT(SQLPrepareW, SQL_API_SQLPREPARE, SQLWCHAR*, SQLINTEGER)
PENDING_STMT(SQLExecDirect, SQL_API_SQLEXECDIRECT, SQLCHAR*, SQLINTEGER)
PENDING_STMT(SQLExecDirectW, SQL_API_SQLEXECDIRECT, SQLWCHAR*, SQLINTEGER)
PENDING_STMT(SQLExecute, SQL_API_SQLEXECUTE)
PENDING_STMT(SQLNumResultCols, SQL_API_SQLNUMRESULTCOLS, SQLSMALLINT*)
PENDING_STMT(SQLRowCount, SQL_API_SQLROWCOUNT, SQLLEN*)
PENDING_STMT(SQLMoreResults, SQL_API_SQLMORERESULTS)
PENDING_STMT(SQLCloseCursor, SQL_API_SQLCLOSECURSOR)
PENDING_STMT(SQLGetCursorName, SQL_API_SQLGETCURSORNAME, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*)
PENDING_STMT(SQLGetCursorNameW, SQL_API_SQLGETCURSORNAME, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*)
PENDING_STMT(SQLSetCursorName, SQL_API_SQLSETCURSORNAME, SQLCHAR*, SQLSMALLINT)
PENDING_STMT(SQLSetCursorNameW, SQL_API_SQLSETCURSORNAME, SQLWCHAR*, SQLSMALLINT)
PENDING_STMT(SQLGetStmtAttr, SQL_API_SQLGETSTMTATTR, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*)
PENDING_STMT(SQLGetStmtAttrW, SQL_API_SQLGETSTMTATTR, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*)
PENDING_STMT(SQLSetStmtAttr, SQL_API_SQLSETSTMTATTR, SQLINTEGER, SQLPOINTER, SQLINTEGER)
PENDING_STMT(SQLSetStmtAttrW, SQL_API_SQLSETSTMTATTR, SQLINTEGER, SQLPOINTER, SQLINTEGER)
PENDING_STMT(SQLGetStmtOption, SQL_API_SQLGETSTMTATTR, SQLUSMALLINT, SQLPOINTER)
PENDING_STMT(SQLSetStmtOption, SQL_API_SQLSETSTMTATTR, SQLUSMALLINT, SQLULEN)
PENDING_STMT(SQLSetScrollOptions, SQL_API_SQLSETSTMTATTR, SQLUSMALLINT, SQLLEN, SQLUSMALLINT)
// Descriptors and result description.
PENDING_STMT(SQLBindCol, SQL_API_SQLBINDCOL, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)
PENDING_STMT(SQLDescribeCol, SQL_API_SQLDESCRIBECOL, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*)
PENDING_STMT(SQLDescribeColW, SQL_API_SQLDESCRIBECOL, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*)
PENDING_STMT(SQLColAttribute, SQL_API_SQLCOLATTRIBUTE, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*, SQLLEN*)
PENDING_STMT(SQLColAttributeW, SQL_API_SQLCOLATTRIBUTE, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*, SQLLEN*)
PENDING_STMT(SQLColAttributes, SQL_API_SQLCOLATTRIBUTE, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*, SQLLEN*)
PENDING_STMT(SQLColAttributesW, SQL_API_SQLCOLATTRIBUTE, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*, SQLLEN*)
PENDING_DESC(SQLGetDescField, SQL_API_SQLGETDESCFIELD, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER, SQLINTEGER*)
PENDING_DESC(SQLGetDescFieldW, SQL_API_SQLGETDESCFIELD, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER, SQLINTEGER*)
PENDING_DESC(SQLGetDescRec, SQL_API_SQLGETDESCREC, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*, SQLSMALLINT*, SQLLEN*, SQLSMALLINT*, SQLSMALLINT*, SQLSMALLINT*)
PENDING_DESC(SQLGetDescRecW, SQL_API_SQLGETDESCREC, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*, SQLSMALLINT*, SQLLEN*, SQLSMALLINT*, SQLSMALLINT*, SQLSMALLINT*)
PENDING_DESC(SQLSetDescField, SQL_API_SQLSETDESCFIELD, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER)
PENDING_DESC(SQLSetDescFieldW, SQL_API_SQLSETDESCFIELD, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER)
PENDING_DESC(SQLSetDescRec, SQL_API_SQLSETDESCREC, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLLEN, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN*, SQLLEN*)
PENDING_DESC(SQLCopyDesc, SQL_API_SQLCOPYDESC, SQLHDESC)
// Parameters.
PENDING_STMT(SQLBindParameter, SQL_API_SQLBINDPARAMETER, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)
PENDING_STMT(SQLBindParam, SQL_API_SQLBINDPARAMETER, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN*)
PENDING_STMT(SQLSetParam, SQL_API_SQLBINDPARAMETER, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN*)
PENDING_STMT(SQLDescribeParam, SQL_API_SQLDESCRIBEPARAM, SQLUSMALLINT, SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*)
PENDING_STMT(SQLNumParams, SQL_API_SQLNUMPARAMS, SQLSMALLINT*)
PENDING_STMT(SQLParamData, SQL_API_SQLPARAMDATA, SQLPOINTER*)
PENDING_STMT(SQLPutData, SQL_API_SQLPUTDATA, SQLPOINTER, SQLLEN)
PENDING_STMT(SQLParamOptions, SQL_API_SQLSETSTMTATTR, SQLULEN, SQLULEN*)
// Fetching and positioned operations.
PENDING_STMT(SQLFetch, SQL_API_SQLFETCH)
PENDING_STMT(SQLFetchScroll, SQL_API_SQLFETCHSCROLL, SQLSMALLINT, SQLLEN)
PENDING_STMT(SQLExtendedFetch, SQL_API_SQLEXTENDEDFETCH, SQLUSMALLINT, SQLLEN, SQLULEN*, SQLUSMALLINT*)
PENDING_STMT(SQLGetData, SQL_API_SQLGETDATA, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)
PENDING_STMT(SQLSetPos, SQL_API_SQLSETPOS, SQLSETPOSIROW, SQLUSMALLINT, SQLUSMALLINT)
PENDING_STMT(SQLBulkOperations, SQL_API_SQLBULKOPERATIONS, SQLSMALLINT)
// Catalog functions.
PENDING_STMT(SQLTables, SQL_API_SQLTABLES, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
PENDING_STMT(SQLTablesW, SQL_API_SQLTABLES, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
PENDING_STMT(SQLColumns, SQL_API_SQLCOLUMNS, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
PENDING_STMT(SQLColumnsW, SQL_API_SQLCOLUMNS, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
PENDING_STMT(SQLColumnPrivileges, SQL_API_SQLCOLUMNPRIVILEGES, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
PENDING_STMT(SQLColumnPrivilegesW, SQL_API_SQLCOLUMNPRIVILEGES, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
PENDING_STMT(SQLTablePrivileges, SQL_API_SQLTABLEPRIVILEGES, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
PENDING_STMT(SQLTablePrivilegesW, SQL_API_SQLTABLEPRIVILEGES, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
PENDING_STMT(SQLPrimaryKeys, SQL_API_SQLPRIMARYKEYS, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
PENDING_STMT(SQLPrimaryKeysW, SQL_API_SQLPRIMARYKEYS, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
PENDING_STMT(SQLForeignKeys, SQL_API_SQLFOREIGNKEYS, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
PENDING_STMT(SQLForeignKeysW, SQL_API_SQLFOREIGNKEYS, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
PENDING_STMT(SQLSpecialColumns, SQL_API_SQLSPECIALCOLUMNS, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT)
PENDING_STMT(SQLSpecialColumnsW, SQL_API_SQLSPECIALCOLUMNS, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT)
PENDING_STMT(SQLStatistics, SQL_API_SQLSTATISTICS, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT)
PENDING_STMT(SQLStatisticsW, SQL_API_SQLSTATISTICS, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT)
PENDING_STMT(SQLProcedures, SQL_API_SQLPROCEDURES, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
PENDING_STMT(SQLProceduresW, SQL_API_SQLPROCEDURES, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
PENDING_STMT(SQLProcedureColumns, SQL_API_SQLPROCEDURECOLUMNS, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
PENDING_STMT(SQLProcedureColumnsW, SQL_API_SQLPROCEDURECOLUMNS, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
PENDING_STMT(SQLGetTypeInfo, SQL_API_SQLGETTYPEINFO, SQLSMALLINT)
PENDING_STMT(SQLGetTypeInfoW, SQL_API_SQLGETTYPEINFO, SQLSMALLINT)
// Connections: attributes, disconnect, transactions.
PENDING_DBC(SQLDisconnect, SQL_API_SQLDISCONNECT)
PENDING_DBC(SQLGetConnectAttr, SQL_API_SQLGETCONNECTATTR, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*)
PENDING_DBC(SQLGetConnectAttrW, SQL_API_SQLGETCONNECTATTR, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*)
PENDING_DBC(SQLSetConnectAttr, SQL_API_SQLSETCONNECTATTR, SQLINTEGER, SQLPOINTER, SQLINTEGER)
PENDING_DBC(SQLSetConnectAttrW, SQL_API_SQLSETCONNECTATTR, SQLINTEGER, SQLPOINTER, SQLINTEGER)
PENDING_DBC(SQLGetConnectOption, SQL_API_SQLGETCONNECTATTR, SQLUSMALLINT, SQLPOINTER)
PENDING_DBC(SQLGetConnectOptionW, SQL_API_SQLGETCONNECTATTR, SQLUSMALLINT, SQLPOINTER)
PENDING_DBC(SQLSetConnectOption, SQL_API_SQLSETCONNECTATTR, SQLUSMALLINT, SQLULEN)
PENDING_DBC(SQLSetConnectOptionW, SQL_API_SQLSETCONNECTATTR, SQLUSMALLINT, SQLULEN)
PENDING_DBC(SQLNativeSql, SQL_API_SQLNATIVESQL, SQLCHAR*, SQLINTEGER, SQLCHAR*, SQLINTEGER, SQLINTEGER*)
PENDING_DBC(SQLNativeSqlW, SQL_API_SQLNATIVESQL, SQLWCHAR*, SQLINTEGER, SQLWCHAR*, SQLINTEGER, SQLINTEGER*)

extern "C" SQLRETURN SQL_API SQLEndTran(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT) {
    return pending_end_tran(HandleType, Handle);
}

extern "C" SQLRETURN SQL_API SQLTransact(SQLHENV EnvironmentHandle, SQLHDBC ConnectionHandle, SQLUSMALLINT) {
    if (ConnectionHandle) return pending_end_tran(SQL_HANDLE_DBC, ConnectionHandle);
    return pending_end_tran(SQL_HANDLE_ENV, EnvironmentHandle);
}

// Connecting.
extern "C" SQLRETURN SQL_API SQLConnect(SQLHDBC hdbc, SQLCHAR* ServerName, SQLSMALLINT NameLength1, SQLCHAR*,
                                       SQLSMALLINT NameLength2, SQLCHAR*, SQLSMALLINT NameLength3) {
    bool bad = bad_length(ServerName, NameLength1) || NameLength2 < SQL_NTS || NameLength3 < SQL_NTS;
    return pending_connect(hdbc, SQL_API_SQLCONNECT, false, bad, bad ? "" : narrow_text(ServerName, NameLength1));
}

extern "C" SQLRETURN SQL_API SQLConnectW(SQLHDBC hdbc, SQLWCHAR* szDSN, SQLSMALLINT cbDSN, SQLWCHAR*, SQLSMALLINT cbUID,
                                        SQLWCHAR*, SQLSMALLINT cbAuthStr) {
    bool bad = bad_length(szDSN, cbDSN) || cbUID < SQL_NTS || cbAuthStr < SQL_NTS;
    std::string dsn = bad ? "" : to_c_string_s(szDSN, &cbDSN).value_or("");
    return pending_connect(hdbc, SQL_API_SQLCONNECT, false, bad, dsn);
}

extern "C" SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                                             SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT) {
    bool bad = bad_length(szConnStrIn, cbConnStrIn);
    std::string text = bad ? "" : narrow_text(szConnStrIn, cbConnStrIn);
    return pending_connect(hdbc, SQL_API_SQLDRIVERCONNECT, !szConnStrIn, bad, dsn_of_connection_string(text));
}

extern "C" SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC hdbc, SQLHWND, SQLWCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                                              SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT) {
    bool bad = bad_length(szConnStrIn, cbConnStrIn);
    std::string text = bad ? "" : to_c_string_s(szConnStrIn, &cbConnStrIn).value_or("");
    return pending_connect(hdbc, SQL_API_SQLDRIVERCONNECT, !szConnStrIn, bad, dsn_of_connection_string(text));
}

extern "C" SQLRETURN SQL_API SQLBrowseConnect(SQLHDBC hdbc, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLCHAR*,
                                             SQLSMALLINT, SQLSMALLINT*) {
    bool bad = bad_length(szConnStrIn, cbConnStrIn);
    std::string text = bad ? "" : narrow_text(szConnStrIn, cbConnStrIn);
    return pending_connect(hdbc, SQL_API_SQLBROWSECONNECT, !szConnStrIn, bad, dsn_of_connection_string(text));
}

// Setup entry of the data-source editor: no property list yet.
extern "C" int INSTAPI ODBCINSTGetProperties(HODBCINSTPROPERTY) { return 0; }
