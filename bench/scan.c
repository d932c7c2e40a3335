/* Reads every column of every row of one SELECT through the driver manager,
 * as text, and prints one JSON line of measurements:
 *   cv_bench_scan CONNECTION-STRING SQL [MAX-ROWS]
 * rows, columns, bytes read, wall and CPU seconds of execute plus fetch, the
 * peak resident set (VmHWM) and the resident set after connecting (kB). */
#include <sql.h>
#include <sqlext.h>
#include <stdlib.h>

#include "common.h"

static void fail(const char* what, SQLSMALLINT type, SQLHANDLE h) {
    SQLCHAR state[6] = "", text[512] = "";
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len);
    fprintf(stderr, "%s failed: [%s] %s\n", what, state, text);
    exit(1);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s CONNECTION-STRING SQL [MAX-ROWS]\n", argv[0]);
        return 2;
    }
    long max_rows = argc > 3 ? atol(argv[3]) : 0;
    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT stmt;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    SQLRETURN rc =
        SQLDriverConnect(dbc, NULL, (SQLCHAR*)argv[1], SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) fail("SQLDriverConnect", SQL_HANDLE_DBC, dbc);
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    long rss_connected = status_kb("VmRSS");

    double cpu0 = cpu_seconds(), wall0 = wall_seconds();
    rc = SQLExecDirect(stmt, (SQLCHAR*)argv[2], SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) fail("SQLExecDirect", SQL_HANDLE_STMT, stmt);
    SQLSMALLINT cols = 0;
    SQLNumResultCols(stmt, &cols);
    static char buf[65536];
    long rows = 0;
    long long bytes = 0;
    while ((max_rows <= 0 || rows < max_rows) && SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
        for (SQLUSMALLINT c = 1; c <= (SQLUSMALLINT)cols; ++c) {
            SQLLEN ind = 0;
            rc = SQLGetData(stmt, c, SQL_C_CHAR, buf, sizeof buf, &ind);
            if (!SQL_SUCCEEDED(rc)) fail("SQLGetData", SQL_HANDLE_STMT, stmt);
            if (ind > 0) bytes += ind;
        }
        ++rows;
    }
    if (rc == SQL_ERROR) fail("SQLFetch", SQL_HANDLE_STMT, stmt);
    double cpu = cpu_seconds() - cpu0, wall = wall_seconds() - wall0;
    long peak = status_kb("VmHWM");
    SQLCloseCursor(stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    printf(
        "{\"rows\": %ld, \"columns\": %d, \"bytes\": %lld, \"wall\": %.6f, \"cpu\": %.6f, "
        "\"peak_kb\": %ld, \"connected_kb\": %ld}\n",
        rows, (int)cols, bytes, wall, cpu, peak, rss_connected);
    return 0;
}
