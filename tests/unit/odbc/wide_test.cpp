// UTF-16 arguments in, narrow results widened in place.
#include "odbc/wide.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(WideText, InputsBecomeUtf8UnitByUnit) {
    const SQLWCHAR text[] = {'S', 0xE9, 0x20AC, 0};
    SQLSMALLINT len = SQL_NTS;
    auto narrow = to_c_string_s(text, &len);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(*narrow, "S\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(len, 6);
    SQLINTEGER two = 2;
    EXPECT_EQ(*to_c_string_i(text, &two), "S\xC3\xA9");
    EXPECT_EQ(two, 3);
    SQLLEN negative = -5;
    EXPECT_EQ(*to_c_string_l(text, &negative), "");
    EXPECT_EQ(negative, 0);
    SQLSMALLINT untouched = 4;
    EXPECT_FALSE(to_c_string_s(nullptr, &untouched));
    EXPECT_EQ(untouched, 4);
}

// Writes `narrow` into a buffer as a narrow worker would, then widens it.
std::vector<SQLWCHAR> widen(const char* narrow, SQLLEN buffer_length, SQLSMALLINT* len,
                            SQLRETURN* rc, int is_strfunc) {
    std::vector<SQLWCHAR> buf(64, 0x7777);
    std::strcpy(reinterpret_cast<char*>(buf.data()), narrow);
    *rc = from_c_string_s(buf.data(), buffer_length, len, *rc, is_strfunc);
    return buf;
}

TEST(WideText, OutputsCountCharactersOrBytes) {
    SQLRETURN rc = SQL_SUCCESS;
    SQLSMALLINT len = 5;
    auto out = widen("ABCDE", 10, &len, &rc, 1);
    EXPECT_EQ(rc, SQL_SUCCESS);
    EXPECT_EQ(len, 5);
    EXPECT_EQ(out[0], 'A');
    EXPECT_EQ(out[4], 'E');
    EXPECT_EQ(out[5], 0);
    // Characters: a name of five in a buffer of three gives two and a terminator.
    rc = SQL_SUCCESS;
    len = 5;
    out = widen("AB", 3, &len, &rc, 1);
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(len, 5);
    EXPECT_EQ(out[1], 'B');
    EXPECT_EQ(out[2], 0);
    // Bytes: the length doubles and the cut is by half the buffer.
    rc = SQL_SUCCESS;
    len = 9;
    out = widen("libc", 10, &len, &rc, 0);
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(len, 18);
    EXPECT_EQ(out[3], 'c');
    EXPECT_EQ(out[4], 0);
    // Failures pass through untouched.
    rc = SQL_ERROR;
    len = 3;
    out = widen("xyz", 10, &len, &rc, 0);
    EXPECT_EQ(rc, SQL_ERROR);
    EXPECT_EQ(len, 3);
    // Bytes above 0x7F widen to the same value.
    rc = SQL_SUCCESS;
    len = 1;
    out = widen("\xE9", 8, &len, &rc, 0);
    EXPECT_EQ(out[0], 0xE9);
    EXPECT_EQ(len, 2);
}

}  // namespace
