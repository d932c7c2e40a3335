/* A small application of the kinds that send parameters, run through the
 * unixODBC driver manager by test_params_pyodbc.py, which starts the sandbox
 * and checks what this prints against the sandbox's raw replies and request
 * log. Output: one line per row or event, fields separated by tabs.
 *
 *   params_app odbc2 CONNSTR STATUS
 *       Written as an ODBC 2 application: SQLAllocEnv, SQLAllocConnect,
 *       SQLAllocStmt, SQLSetParam, SQLExtendedFetch (SQLFetch when the
 *       driver does not offer it yet: prints "fallback"), SQLError.
 *       Prints "row ID TOTAL" for each invoice of the status, then "error
 *       STATE" for a statement with a syntax error.
 *   params_app arrays CONNSTR ID1 ID2 ID3
 *       A parameter array of three invoice ids on one SELECT, bound column
 *       by column and then row by row, the second set ignored in the
 *       row-wise run. Prints "row MODE ID", then "status MODE S1 S2 S3" and
 *       "processed MODE N".
 *   params_app dae CONNSTR NAME
 *       The name sent at execution in pieces of three bytes through
 *       SQLParamData / SQLPutData. Prints "need", "piece" per SQLPutData and
 *       "row ID NAME" for each contact of that name.
 */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void fail(const char* what, SQLSMALLINT type, SQLHANDLE h) {
    SQLCHAR state[6] = "", text[512] = "";
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len);
    printf("fail\t%s\t%s\t%s\n", what, state, text);
    exit(1);
}

#define CHECK(call, type, h)                               \
    do {                                                   \
        SQLRETURN rc_ = (call);                            \
        if (!SQL_SUCCEEDED(rc_)) fail(#call, (type), (h)); \
    } while (0)

static SQLHDBC connect3(SQLHENV* env, const char* text) {
    SQLHDBC dbc;
    CHECK(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, env), SQL_HANDLE_ENV, *env);
    CHECK(SQLSetEnvAttr(*env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0), SQL_HANDLE_ENV,
          *env);
    CHECK(SQLAllocHandle(SQL_HANDLE_DBC, *env, &dbc), SQL_HANDLE_ENV, *env);
    CHECK(SQLDriverConnect(dbc, NULL, (SQLCHAR*)text, SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, dbc);
    return dbc;
}

static int odbc2(const char* text, const char* status) {
    HENV env;
    HDBC dbc;
    HSTMT stmt;
    SQLCHAR id[64], total[64], param[32];
    SQLLEN id_len = 0, total_len = 0, param_len = SQL_NTS;
    SQLUSMALLINT row_status[1];
    SQLULEN fetched = 0;
    SQLRETURN rc;
    int fallback = 0;
    if (SQLAllocEnv(&env) != SQL_SUCCESS) return 2;
    if (SQLAllocConnect(env, &dbc) != SQL_SUCCESS) return 2;
    rc = SQLDriverConnect(dbc, NULL, (SQLCHAR*)text, SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) fail("connect", SQL_HANDLE_DBC, dbc);
    if (SQLAllocStmt(dbc, &stmt) != SQL_SUCCESS) fail("alloc stmt", SQL_HANDLE_DBC, dbc);
    CHECK(SQLPrepare(stmt, (SQLCHAR*)"SELECT InvoiceID, Total FROM Invoices WHERE Status = ?",
                     SQL_NTS),
          SQL_HANDLE_STMT, stmt);
    snprintf((char*)param, sizeof param, "%s", status);
    CHECK(SQLSetParam(stmt, 1, SQL_C_CHAR, SQL_VARCHAR, 20, 0, param, &param_len), SQL_HANDLE_STMT,
          stmt);
    CHECK(SQLExecute(stmt), SQL_HANDLE_STMT, stmt);
    CHECK(SQLBindCol(stmt, 1, SQL_C_CHAR, id, sizeof id, &id_len), SQL_HANDLE_STMT, stmt);
    CHECK(SQLBindCol(stmt, 2, SQL_C_CHAR, total, sizeof total, &total_len), SQL_HANDLE_STMT, stmt);
    for (;;) {
        if (!fallback) {
            rc = SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &fetched, row_status);
            if (rc == SQL_ERROR) {
                /* A driver without SQLExtendedFetch: the ODBC 2 state says so. */
                SQLCHAR state[6] = "", msg[256] = "";
                SQLINTEGER native = 0;
                SQLSMALLINT len = 0;
                SQLError(env, dbc, stmt, state, &native, msg, sizeof msg, &len);
                if (strcmp((char*)state, "S1C00") != 0 && strcmp((char*)state, "IM001") != 0) {
                    printf("fail\tSQLExtendedFetch\t%s\t%s\n", state, msg);
                    return 1;
                }
                printf("fallback\t%s\n", state);
                fallback = 1;
                continue;
            }
        } else {
            rc = SQLFetch(stmt);
        }
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) fail("fetch", SQL_HANDLE_STMT, stmt);
        printf("row\t%s\t%s\n", id, total);
    }
    SQLFreeStmt(stmt, SQL_CLOSE);
    /* A syntax error, read back with SQLError in its ODBC 2 form. */
    rc = SQLExecDirect(stmt, (SQLCHAR*)"SELECT FROM WHERE", SQL_NTS);
    if (rc == SQL_ERROR) {
        SQLCHAR state[6] = "", msg[256] = "";
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        if (SQLError(env, dbc, stmt, state, &native, msg, sizeof msg, &len) == SQL_SUCCESS)
            printf("error\t%s\n", state);
    }
    SQLFreeStmt(stmt, SQL_DROP);
    SQLDisconnect(dbc);
    SQLFreeConnect(dbc);
    SQLFreeEnv(env);
    return 0;
}

static void print_rows(SQLHSTMT stmt, const char* mode) {
    SQLCHAR id[64];
    SQLLEN len = 0;
    SQLRETURN rc;
    while ((rc = SQLFetch(stmt)) != SQL_NO_DATA) {
        if (!SQL_SUCCEEDED(rc)) fail("fetch", SQL_HANDLE_STMT, stmt);
        CHECK(SQLGetData(stmt, 1, SQL_C_CHAR, id, sizeof id, &len), SQL_HANDLE_STMT, stmt);
        printf("row\t%s\t%s\n", mode, id);
    }
    CHECK(SQLCloseCursor(stmt), SQL_HANDLE_STMT, stmt);
}

static int arrays(const char* text, char** ids) {
    SQLHENV env;
    SQLHDBC dbc = connect3(&env, text);
    SQLHSTMT stmt;
    SQLUSMALLINT status[3];
    SQLUSMALLINT operation[3] = {SQL_PARAM_PROCEED, SQL_PARAM_IGNORE, SQL_PARAM_PROCEED};
    SQLULEN processed = 0;
    char column[3][40];
    SQLLEN column_len[3];
    struct {
        char id[40];
        SQLLEN len;
    } rows[3];
    int i;
    CHECK(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_HANDLE_DBC, dbc);
    CHECK(SQLPrepare(stmt, (SQLCHAR*)"SELECT InvoiceID FROM Invoices WHERE InvoiceID = ?", SQL_NTS),
          SQL_HANDLE_STMT, stmt);
    CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)3, 0), SQL_HANDLE_STMT, stmt);
    CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, status, 0), SQL_HANDLE_STMT, stmt);
    CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0), SQL_HANDLE_STMT,
          stmt);

    /* Column-wise: an array of texts and an array of lengths. */
    for (i = 0; i < 3; ++i) {
        snprintf(column[i], sizeof column[i], "%s", ids[i]);
        column_len[i] = SQL_NTS;
    }
    CHECK(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 36, 0, column,
                           sizeof column[0], column_len),
          SQL_HANDLE_STMT, stmt);
    CHECK(SQLExecute(stmt), SQL_HANDLE_STMT, stmt);
    print_rows(stmt, "column");
    printf("status\tcolumn\t%d\t%d\t%d\n", status[0], status[1], status[2]);
    printf("processed\tcolumn\t%lu\n", (unsigned long)processed);

    /* Row-wise: one structure per set; the second set is skipped. */
    for (i = 0; i < 3; ++i) {
        snprintf(rows[i].id, sizeof rows[i].id, "%s", ids[i]);
        rows[i].len = SQL_NTS;
    }
    CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_BIND_TYPE, (SQLPOINTER)sizeof rows[0], 0),
          SQL_HANDLE_STMT, stmt);
    CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_OPERATION_PTR, operation, 0), SQL_HANDLE_STMT, stmt);
    CHECK(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 36, 0, rows[0].id,
                           sizeof rows[0].id, &rows[0].len),
          SQL_HANDLE_STMT, stmt);
    CHECK(SQLExecute(stmt), SQL_HANDLE_STMT, stmt);
    print_rows(stmt, "row");
    printf("status\trow\t%d\t%d\t%d\n", status[0], status[1], status[2]);
    printf("processed\trow\t%lu\n", (unsigned long)processed);

    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return 0;
}

static int dae(const char* text, const char* name) {
    SQLHENV env;
    SQLHDBC dbc = connect3(&env, text);
    SQLHSTMT stmt;
    SQLLEN n = (SQLLEN)strlen(name);
    SQLLEN ind = SQL_LEN_DATA_AT_EXEC(n);
    SQLPOINTER token = NULL;
    char marker[] = "name";
    SQLCHAR id[64], got[256];
    SQLLEN id_len = 0, got_len = 0;
    SQLRETURN rc;
    SQLLEN at;
    CHECK(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_HANDLE_DBC, dbc);
    CHECK(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, (SQLULEN)n, 0,
                           marker, 0, &ind),
          SQL_HANDLE_STMT, stmt);
    rc = SQLExecDirect(stmt, (SQLCHAR*)"SELECT ContactID, Name FROM Contacts WHERE Name = ?",
                       SQL_NTS);
    if (rc != SQL_NEED_DATA) fail("SQLExecDirect asks for data", SQL_HANDLE_STMT, stmt);
    rc = SQLParamData(stmt, &token);
    if (rc != SQL_NEED_DATA || token != marker) fail("SQLParamData token", SQL_HANDLE_STMT, stmt);
    printf("need\n");
    for (at = 0; at < n; at += 3) {
        SQLLEN piece = n - at < 3 ? n - at : 3;
        CHECK(SQLPutData(stmt, (SQLPOINTER)(name + at), piece), SQL_HANDLE_STMT, stmt);
        printf("piece\n");
    }
    rc = SQLParamData(stmt, &token);
    if (!SQL_SUCCEEDED(rc)) fail("SQLParamData executes", SQL_HANDLE_STMT, stmt);
    while ((rc = SQLFetch(stmt)) != SQL_NO_DATA) {
        if (!SQL_SUCCEEDED(rc)) fail("fetch", SQL_HANDLE_STMT, stmt);
        CHECK(SQLGetData(stmt, 1, SQL_C_CHAR, id, sizeof id, &id_len), SQL_HANDLE_STMT, stmt);
        CHECK(SQLGetData(stmt, 2, SQL_C_CHAR, got, sizeof got, &got_len), SQL_HANDLE_STMT, stmt);
        printf("row\t%s\t%s\n", id, got);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return 0;
}

int main(int argc, char** argv) {
    setvbuf(stdout, NULL, _IOLBF, 0);
    if (argc == 4 && strcmp(argv[1], "odbc2") == 0) return odbc2(argv[2], argv[3]);
    if (argc == 6 && strcmp(argv[1], "arrays") == 0) return arrays(argv[2], argv + 3);
    if (argc == 4 && strcmp(argv[1], "dae") == 0) return dae(argv[2], argv[3]);
    fprintf(stderr, "usage: params_app odbc2|arrays|dae CONNSTR ...\n");
    return 2;
}
