// extract_data reads the current row's values from
// the implementation row descriptor: conversion, piecewise reads and column
// checks as the fetch and information-schema code will see them.
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <string>

#include "odbc/convert.h"
#include "odbc/desc.h"
#include "odbc_test_util.h"
#include "support/value.h"

namespace {

TEST(ExtractService, ReadsTheImplementationRowDescriptor) {
    Handles h;
    Handle_Stmt* stmt = h.s();
    Handle_Desc* ird = stmt->cur_imp_row;
    ASSERT_NE(ird, nullptr);
    ASSERT_EQ(expand_desc(ird, 1, 0), 0);
    Desc_Field& f = ird->fields[1];
    setup_types(SQL_VARCHAR, &f, SQL_OV_ODBC3);
    f.value = NewValue(stmt->root_mem_handle);
    ASSERT_NE(f.value, nullptr);
    ASSERT_EQ(set_value_to_string(f.value, "Kōwhai & Co", -1), 0);
    ird->populated = 1;

    auto extract = extract_data;
    char part[6];
    char rest[32];
    SQLLEN ind = 0;
    // A column past the count is refused.
    EXPECT_EQ(extract(stmt, 2, SQL_C_CHAR, 0, rest, sizeof rest, &ind, &ind, 1), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "07009");
    // Piecewise: the first read is cut with the full length reported, the
    // second returns the rest, the third has nothing left.
    EXPECT_EQ(extract(stmt, 1, SQL_C_CHAR, 0, part, sizeof part, &ind, &ind, 0),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(part, "K\xC5\x8Dwh");
    EXPECT_EQ(ind, static_cast<SQLLEN>(std::strlen("Kōwhai & Co")));
    EXPECT_EQ(extract(stmt, 1, SQL_C_CHAR, 0, rest, sizeof rest, &ind, &ind, 0), SQL_SUCCESS);
    EXPECT_STREQ(rest, "ai & Co");
    EXPECT_EQ(extract(stmt, 1, SQL_C_CHAR, 0, rest, sizeof rest, &ind, &ind, 0), SQL_NO_DATA);
    // A reset read starts again.
    EXPECT_EQ(extract(stmt, 1, SQL_C_CHAR, 0, rest, sizeof rest, &ind, &ind, 1), SQL_SUCCESS);
    EXPECT_STREQ(rest, "Kōwhai & Co");
    release_value(f.value);
    f.value = nullptr;
}

}  // namespace
