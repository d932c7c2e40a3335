// The operation table is the backend contract: its slot order must not move.
#include <gtest/gtest.h>

#include <cstddef>

#include "dal/dal.h"

namespace {

constexpr size_t slot(size_t offset) { return offset / sizeof(void (*)()); }

TEST(DalLayout, OperationTableSlotsKeepTheirOrder) {
    EXPECT_EQ(slot(offsetof(DalOps, open)), DAL_SLOT_OPEN);
    EXPECT_EQ(slot(offsetof(DalOps, get_info)), 4u);
    EXPECT_EQ(slot(offsetof(DalOps, get_table_info)), 6u);
    EXPECT_EQ(slot(offsetof(DalOps, fetch)), 11u);
    EXPECT_EQ(slot(offsetof(DalOps, tables)), 12u);
    EXPECT_EQ(slot(offsetof(DalOps, statistics)), 17u);
    EXPECT_EQ(slot(offsetof(DalOps, table_privileges)), 19u);
    EXPECT_EQ(slot(offsetof(DalOps, get_data)), 20u);
    EXPECT_EQ(slot(offsetof(DalOps, table_pk_info)), 27u);
    EXPECT_EQ(slot(offsetof(DalOps, delete_row)), 30u);
    EXPECT_EQ(slot(offsetof(DalOps, end_transaction)), 33u);
    EXPECT_EQ(slot(offsetof(DalOps, add_column)), 37u);
    EXPECT_EQ(slot(offsetof(DalOps, add_constraint)), 38u);
    EXPECT_EQ(slot(offsetof(DalOps, prepare)), 44u);
    EXPECT_EQ(slot(offsetof(DalOps, set_timeout)), 48u);
    EXPECT_EQ(sizeof(DalOps) / sizeof(void (*)()), static_cast<size_t>(MAX_FUNCS));
}

}  // namespace
