// Keys completed from the data source and the connection flags they set,
// read straight from the connection record after a connect to the sandbox.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../../support/sandbox_fixture.h"
#include "odbc/handles.h"
#include "support/connstr.h"

namespace {

TEST(ConnectFlags, CompletedKeysAndFlagsFollowTheDataSource) {
    SandboxProcess sb;
    const std::string dir = sb.state_dir() + "/odbc";
    std::filesystem::create_directories(dir);
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    std::ofstream(dir + "/odbc.ini")
        << "[Flags]\n"
        << sb.connection_text("", "\n", {"login_uri"})
        << "relational_opt=1\nin_expansion=0\ncatalog_schema_check=00\nwork_dir_path=/tmp\n";

    SQLHENV env;
    SQLHDBC dbc;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    ASSERT_EQ(
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
        SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
    SQLRETURN rc = SQLConnect(dbc, (SQLCHAR*)"Flags", SQL_NTS, (SQLCHAR*)"me", SQL_NTS, nullptr, 0);
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);  // the refresh token was rotated and stored
    Handle_Dbc* d = as_dbc(dbc);
    EXPECT_EQ(d->state, STATE_C4);
    EXPECT_EQ(d->relational_optimisation, 1);
    EXPECT_EQ(d->in_expansion_optimisation, 0);
    EXPECT_EQ(d->force_catalog_schema_check, 1);  // only exactly "0" is off
    EXPECT_STREQ(get_attribute_value(&d->con_str, "UID"), "me");
    EXPECT_STREQ(get_attribute_value(&d->con_str, "pwd"), "0");  // no password entry
    EXPECT_STREQ(get_attribute_value(&d->con_str, "Description"), "0");
    EXPECT_EQ(get_attribute_value(&d->con_str, "in_expansion"), nullptr);
    EXPECT_STREQ(get_attribute_value(&d->con_str, "work_dir_path"), "/tmp");
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

}  // namespace
