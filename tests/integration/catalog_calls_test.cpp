// Catalog calls an application makes through the unixODBC driver manager
// against the sandbox, where pyodbc cannot reach: the result description,
// the ODBC 2 type table, cursor-state and argument errors.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "sandbox_fixture.h"

namespace {

SandboxProcess& sandbox() {
    static SandboxProcess sb;
    return sb;
}

std::string first_state(SQLSMALLINT type, SQLHANDLE h) {
    SQLCHAR state[6] = {};
    SQLCHAR text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len)))
        return "";
    return reinterpret_cast<char*>(state);
}

SQLCHAR* text_of(const char* s) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s));
}

class CatalogCalls : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
        ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                                reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(GetParam())), 0),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
        const std::string text =
            std::string("DRIVER={") + std::getenv("CV_DRIVER") + "};" + sandbox().connection_text();
        SQLCHAR out[4096];
        SQLSMALLINT len = 0;
        SQLRETURN rc = SQLDriverConnect(dbc, nullptr, text_of(text.c_str()), SQL_NTS, out,
                                        sizeof out, &len, SQL_DRIVER_NOPROMPT);
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << first_state(SQL_HANDLE_DBC, dbc);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    }
    void TearDown() override {
        if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (dbc) {
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
    }

    // Column col of every row as an integer (SQL_C_SLONG; NULL as -999).
    std::vector<long> column_values(int col) {
        std::vector<long> out;
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            SQLINTEGER v = 0;
            SQLLEN ind = 0;
            EXPECT_TRUE(SQL_SUCCEEDED(
                SQLGetData(stmt, static_cast<SQLUSMALLINT>(col), SQL_C_SLONG, &v, 0, &ind)));
            out.push_back(ind == SQL_NULL_DATA ? -999 : v);
        }
        return out;
    }

    SQLHENV env = SQL_NULL_HANDLE;
    SQLHDBC dbc = SQL_NULL_HANDLE;
    SQLHSTMT stmt = SQL_NULL_HANDLE;
};

TEST_P(CatalogCalls, TypeInformationFollowsTheApplicationsVersion) {
    ASSERT_EQ(SQLGetTypeInfo(stmt, SQL_ALL_TYPES), SQL_SUCCESS);
    SQLSMALLINT cols = 0;
    ASSERT_EQ(SQLNumResultCols(stmt, &cols), SQL_SUCCESS);
    EXPECT_EQ(cols, 19);
    std::vector<long> types = column_values(2);
    std::multiset<long> got(types.begin(), types.end());
    // By hand: text and national text (6), DECIMAL, NUMERIC, SMALLINT,
    // INTEGER twice, REAL, FLOAT, DOUBLE, BIT, TINYINT, BIGINT and the three
    // binaries (14), then the dates and times of the version, then (ODBC 3)
    // the twelve interval types.
    std::multiset<long> want = {1, -8, 12, -9, -1, -10, 3,  2,  5,  4,
                                4, 7,  6,  8,  -7, -6,  -5, -2, -3, -4};
    if (GetParam() == SQL_OV_ODBC2) {
        want.insert({9, 10, 11});
    } else {
        want.insert({91, 92, 93, 101, 102, 103, 104, 105, 106, 108, 109, 110, 111, 112, 113});
    }
    EXPECT_EQ(got, want);
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
    ASSERT_EQ(SQLCloseCursor(stmt), SQL_SUCCESS);

    // A date request in the other version's code answers in the
    // application's own.
    ASSERT_EQ(SQLGetTypeInfo(stmt, GetParam() == SQL_OV_ODBC2 ? SQL_TYPE_TIME : SQL_TIME),
              SQL_SUCCESS);
    EXPECT_EQ(column_values(2), (std::vector<long>{GetParam() == SQL_OV_ODBC2 ? 10 : 92}));
}

TEST_P(CatalogCalls, ResultDescriptionAndCursorState) {
    ASSERT_EQ(SQLColumns(stmt, nullptr, 0, nullptr, 0, text_of("Accounts"), SQL_NTS, nullptr, 0),
              SQL_SUCCESS);
    SQLSMALLINT cols = 0;
    ASSERT_EQ(SQLNumResultCols(stmt, &cols), SQL_SUCCESS);
    EXPECT_EQ(cols, 18);
    struct Expect {
        SQLUSMALLINT col;
        const char* name;
        SQLSMALLINT type;
        SQLSMALLINT nullable;
    };
    for (const Expect& e : {Expect{3, "TABLE_NAME", SQL_VARCHAR, SQL_NO_NULLS},
                            Expect{5, "DATA_TYPE", SQL_SMALLINT, SQL_NO_NULLS},
                            Expect{7, "COLUMN_SIZE", SQL_INTEGER, SQL_NULLABLE},
                            Expect{18, "IS_NULLABLE", SQL_VARCHAR, SQL_NULLABLE}}) {
        SQLCHAR name[64] = {};
        SQLSMALLINT len = 0, type = 0, digits = 0, nullable = -1;
        SQLULEN size = 0;
        ASSERT_EQ(
            SQLDescribeCol(stmt, e.col, name, sizeof name, &len, &type, &size, &digits, &nullable),
            SQL_SUCCESS);
        EXPECT_STREQ(reinterpret_cast<char*>(name), e.name);
        // Text columns come as VARCHAR or, to a Unicode application, its
        // national form.
        if (e.type == SQL_VARCHAR) {
            EXPECT_TRUE(type == SQL_VARCHAR || type == SQL_WVARCHAR) << e.name << " " << type;
        } else {
            EXPECT_EQ(type, e.type) << e.name;
        }
        EXPECT_EQ(nullable, e.nullable) << e.name;
        if (e.type == SQL_VARCHAR) {
            EXPECT_EQ(size, 254u) << e.name;
        }
    }
    // A bound column reads every row.
    SQLCHAR column[129] = {};
    SQLLEN ind = 0;
    ASSERT_EQ(SQLBindCol(stmt, 4, SQL_C_CHAR, column, sizeof column, &ind), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(column), "AccountID");

    // Another catalog call while the cursor is open: 24000; after closing
    // it, the call works.
    EXPECT_EQ(SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, stmt), "24000");
    ASSERT_EQ(SQLCloseCursor(stmt), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_UNBIND), SQL_SUCCESS);
    EXPECT_EQ(SQLTables(stmt, nullptr, 0, nullptr, 0, text_of("Invoices"), SQL_NTS, nullptr, 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
    ASSERT_EQ(SQLCloseCursor(stmt), SQL_SUCCESS);

    // A name length that is neither SQL_NTS nor a count.
    EXPECT_EQ(SQLTables(stmt, nullptr, 0, nullptr, 0, text_of("Invoices"), -5, nullptr, 0),
              SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, stmt), GetParam() == SQL_OV_ODBC2 ? "S1090" : "HY090");
    // A counted name: only its first eight bytes count.
    EXPECT_EQ(SQLPrimaryKeys(stmt, nullptr, 0, nullptr, 0, text_of("InvoicesXYZ"), 8), SQL_SUCCESS);
    SQLCHAR key[129] = {};
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    ASSERT_EQ(SQLGetData(stmt, 4, SQL_C_CHAR, key, sizeof key, &ind), SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(key), "InvoiceID");
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
}

INSTANTIATE_TEST_SUITE_P(OdbcVersions, CatalogCalls,
                         ::testing::Values(static_cast<int>(SQL_OV_ODBC2),
                                           static_cast<int>(SQL_OV_ODBC3)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == static_cast<int>(SQL_OV_ODBC2) ? "Odbc2"
                                                                                 : "Odbc3";
                         });

}  // namespace
