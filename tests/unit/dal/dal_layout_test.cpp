// The layer's records are a contract with the engine and the backend: their
// codes and limits must not move.
#include <gtest/gtest.h>

#include <type_traits>

#include "dal/records.h"

namespace {

TEST(DalLayout, ResultCodesAndLimitsKeepTheirValues) {
    const struct {
        int code, value;
    } codes[] = {{DAL_SUCCESS, 0},      {DAL_SUCCESS_WITH_INFO, 1},  {DAL_NO_DATA, 2},
                 {DAL_ERROR, 3},        {DAL_TABLE_NOT_FOUND, 4},    {DAL_LOCKED, 5},
                 {DAL_ROWLONG, -1},     {DAL_ROWVARBOOK, -2},        {DAL_INVALID, -3},
                 {DAL_TARGET_VIEWS, 0}, {DAL_TARGET_INFO_SCHEMA, 1}, {DAL_TARGET_BACKEND, 2}};
    for (const auto& c : codes) EXPECT_EQ(c.code, c.value);
    // Each name holds 127 characters and a NUL.
    EXPECT_EQ(sizeof(BKETABLEINFO::name), 128u);
    EXPECT_EQ(sizeof(DALCOLUMNINFO::column), 128u);
    EXPECT_EQ(sizeof(DALTABLEINFO::link), 128u);
}

TEST(DalLayout, TableDescriptionExtendsTheTargetsRecordWithTheLink) {
    EXPECT_TRUE((std::is_base_of_v<BKETABLEINFO, DALTABLEINFO>));
    EXPECT_EQ(sizeof(DALTABLEINFO), sizeof(BKETABLEINFO) + DAL_LINK_LENGTH);
}

TEST(DalLayout, ComparisonsAreTheParsersOperatorCodes) {
    // The parser's operator codes: < 7, > 8, >= 9, <= 10, = 11, <> 12,
    // LIKE 14, IS NULL 15, IN 16.
    const struct {
        CompareOp op;
        int code;
    } ops[] = {{CompareOp::LT, 7},    {CompareOp::GT, 8},       {CompareOp::GE, 9},
               {CompareOp::LE, 10},   {CompareOp::EQ, 11},      {CompareOp::NE, 12},
               {CompareOp::LIKE, 14}, {CompareOp::IS_NULL, 15}, {CompareOp::IN, 16}};
    for (const auto& o : ops) EXPECT_EQ(static_cast<int>(o.op), o.code);
    QueryQualifier q;
    EXPECT_EQ(q.operation, CompareOp::EQ);
    EXPECT_EQ(q.value, nullptr);
    EXPECT_EQ(q.column_info2, nullptr);
}

}  // namespace
