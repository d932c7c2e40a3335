// Helpers shared by the call layer's unit tests: handles made through the
// exported functions (linked statically here, no driver manager) and the
// first diagnostic of a handle.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "odbc/handles.h"

inline std::string first_state(SQLSMALLINT type, SQLHANDLE handle, std::string* message = nullptr) {
    SQLCHAR state[6] = {0};
    SQLCHAR text[512] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLRETURN rc = SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &len);
    if (rc == SQL_NO_DATA) return "none";
    if (message) *message = reinterpret_cast<char*>(text);
    return reinterpret_cast<char*>(state);
}

// An environment (ODBC 3), a connection and optionally a statement.
struct Handles {
    SQLHENV env = SQL_NULL_HANDLE;
    SQLHDBC dbc = SQL_NULL_HANDLE;
    SQLHSTMT stmt = SQL_NULL_HANDLE;

    explicit Handles(bool with_stmt = true) {
        EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
        EXPECT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  SQL_SUCCESS);
        EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
        if (with_stmt) {
            EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
        }
    }
    ~Handles() {
        if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    Handle_Env* e() const { return static_cast<Handle_Env*>(env); }
    Handle_Dbc* d() const { return static_cast<Handle_Dbc*>(dbc); }
    Handle_Stmt* s() const { return static_cast<Handle_Stmt*>(stmt); }
};
