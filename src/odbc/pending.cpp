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

#include <odbcinstext.h>

#include <cstring>
#include <string>

#include "odbc/frame.h"
#include "odbc/handles.h"
#include "odbc/wide.h"

namespace {

SQLRETURN not_implemented(ErrorHeader* header) {
    return POST_ERROR(header, SQL_ERROR_HYC00);
}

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

}  // namespace

#define PENDING_STMT(name, function, ...)                                           \
    extern "C" SQLRETURN SQL_API name(SQLHSTMT handle __VA_OPT__(, ) __VA_ARGS__) { \
        return pending_stmt(handle, function);                                      \
    }
#define PENDING_DBC(name, function, ...)                                           \
    extern "C" SQLRETURN SQL_API name(SQLHDBC handle __VA_OPT__(, ) __VA_ARGS__) { \
        return pending_dbc(handle, function);                                      \
    }

// Statements (prepare, execute, cursors, attributes).
// Parameters.
PENDING_STMT(SQLBindParameter, SQL_API_SQLBINDPARAMETER, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT,
             SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)
PENDING_STMT(SQLBindParam, SQL_API_SQLBINDPARAMETER, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT,
             SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN*)
PENDING_STMT(SQLSetParam, SQL_API_SQLBINDPARAMETER, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN,
             SQLSMALLINT, SQLPOINTER, SQLLEN*)
PENDING_STMT(SQLDescribeParam, SQL_API_SQLDESCRIBEPARAM, SQLUSMALLINT, SQLSMALLINT*, SQLULEN*,
             SQLSMALLINT*, SQLSMALLINT*)
PENDING_STMT(SQLNumParams, SQL_API_SQLNUMPARAMS, SQLSMALLINT*)
PENDING_STMT(SQLParamData, SQL_API_SQLPARAMDATA, SQLPOINTER*)
PENDING_STMT(SQLPutData, SQL_API_SQLPUTDATA, SQLPOINTER, SQLLEN)
PENDING_STMT(SQLParamOptions, SQL_API_SQLSETSTMTATTR, SQLULEN, SQLULEN*)
// Catalog functions.
PENDING_STMT(SQLTables, SQL_API_SQLTABLES, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
             SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
PENDING_STMT(SQLTablesW, SQL_API_SQLTABLES, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
             SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
PENDING_STMT(SQLColumns, SQL_API_SQLCOLUMNS, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
             SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
PENDING_STMT(SQLColumnsW, SQL_API_SQLCOLUMNS, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
             SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
PENDING_STMT(SQLColumnPrivileges, SQL_API_SQLCOLUMNPRIVILEGES, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
             SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
PENDING_STMT(SQLColumnPrivilegesW, SQL_API_SQLCOLUMNPRIVILEGES, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*,
             SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
PENDING_STMT(SQLTablePrivileges, SQL_API_SQLTABLEPRIVILEGES, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
             SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
PENDING_STMT(SQLTablePrivilegesW, SQL_API_SQLTABLEPRIVILEGES, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*,
             SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
PENDING_STMT(SQLPrimaryKeys, SQL_API_SQLPRIMARYKEYS, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
             SQLCHAR*, SQLSMALLINT)
PENDING_STMT(SQLPrimaryKeysW, SQL_API_SQLPRIMARYKEYS, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*,
             SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
PENDING_STMT(SQLForeignKeys, SQL_API_SQLFOREIGNKEYS, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
             SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
             SQLSMALLINT)
PENDING_STMT(SQLForeignKeysW, SQL_API_SQLFOREIGNKEYS, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*,
             SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
             SQLWCHAR*, SQLSMALLINT)
PENDING_STMT(SQLSpecialColumns, SQL_API_SQLSPECIALCOLUMNS, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT,
             SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT)
PENDING_STMT(SQLSpecialColumnsW, SQL_API_SQLSPECIALCOLUMNS, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT,
             SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT)
PENDING_STMT(SQLStatistics, SQL_API_SQLSTATISTICS, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
             SQLCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT)
PENDING_STMT(SQLStatisticsW, SQL_API_SQLSTATISTICS, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
             SQLWCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT)
PENDING_STMT(SQLProcedures, SQL_API_SQLPROCEDURES, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
             SQLCHAR*, SQLSMALLINT)
PENDING_STMT(SQLProceduresW, SQL_API_SQLPROCEDURES, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
             SQLWCHAR*, SQLSMALLINT)
PENDING_STMT(SQLProcedureColumns, SQL_API_SQLPROCEDURECOLUMNS, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
             SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
PENDING_STMT(SQLProcedureColumnsW, SQL_API_SQLPROCEDURECOLUMNS, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*,
             SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
PENDING_STMT(SQLGetTypeInfo, SQL_API_SQLGETTYPEINFO, SQLSMALLINT)
PENDING_STMT(SQLGetTypeInfoW, SQL_API_SQLGETTYPEINFO, SQLSMALLINT)
// Connections.
PENDING_DBC(SQLNativeSql, SQL_API_SQLNATIVESQL, SQLCHAR*, SQLINTEGER, SQLCHAR*, SQLINTEGER,
            SQLINTEGER*)
PENDING_DBC(SQLNativeSqlW, SQL_API_SQLNATIVESQL, SQLWCHAR*, SQLINTEGER, SQLWCHAR*, SQLINTEGER,
            SQLINTEGER*)
