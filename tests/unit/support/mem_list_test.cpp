/*
 * Checks nested memory pools and the pointer list whose nodes are allocated from such a pool. List
 * calls that may change the head return it, so the tests store each result back. The pool outlives
 * the list and is released last.
 */
#include <gtest/gtest.h>

#include "support/list.h"
#include "support/mem.h"

TEST(MemPool, NestedPoolsReleaseTogetherAndNodesAreZeroedAndTagged) {
    MemHandle root = cv_mem_alloc_handle(nullptr);
    MemHandle child = cv_mem_alloc_handle(root);
    MemHandle grandchild = cv_mem_alloc_handle(child);
    struct Rec {
        int type;
        int a;
        void* p;
    };
    auto* rec = static_cast<Rec*>(newNode(sizeof(Rec), 201, grandchild));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->type, 201);
    EXPECT_EQ(rec->a, 0);
    EXPECT_EQ(rec->p, nullptr);
    void* early = cv_mem_alloc(child, 64);
    cv_mem_free(early);  // single free, then the rest with the pool
    char* s = cv_mem_strdup(child, "abc");
    EXPECT_STREQ(s, "abc");
    cv_mem_release_handle(child);  // frees grandchild too; leak checker confirms
    // A null pool yields null instead of untracked memory.
    EXPECT_EQ(cv_mem_alloc(nullptr, 8), nullptr);
    cv_mem_release_handle(root);
}

TEST(List, AppendWalkDeleteMerge) {
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    int v[5] = {0, 1, 2, 3, 4};
    LIST l = nullptr;
    EXPECT_EQ(ListCount(l), 0);
    EXPECT_EQ(ListFirst(l), nullptr);
    for (int i = 0; i < 3; i++) l = ListAppend(&v[i], l, pool);
    ASSERT_EQ(ListCount(l), 3);
    EXPECT_EQ(ListData(ListFirst(l)), &v[0]);
    EXPECT_EQ(ListData(ListLast(l)), &v[2]);
    EXPECT_EQ(ListPrior(ListFirst(l)), nullptr);
    // Positions count from 0, so 1 is the second node and 3, one past the end of three, gives
    // null.
    EXPECT_EQ(ListEnumerate(l, 1), &v[1]);
    EXPECT_EQ(ListEnumerate(l, 3), nullptr);
    // Removing the middle of 0, 1, 2 must relink its neighbours, so the node after the first then
    // holds &v[2].
    l = ListDelete(l, ListNext(ListFirst(l)));
    EXPECT_EQ(ListCount(l), 2);
    EXPECT_EQ(ListData(ListNext(ListFirst(l))), &v[2]);
    LIST m = ListAppend(&v[3], nullptr, pool);
    m = ListAppend(&v[4], m, pool);
    l = ListMerge(l, m);
    EXPECT_EQ(ListCount(l), 4);
    EXPECT_EQ(ListData(ListLast(l)), &v[4]);
    ListRewrite(ListFirst(l), &v[1]);
    EXPECT_EQ(ListData(ListFirst(l)), &v[1]);
    while (l) l = ListDelete(l, ListFirst(l));
    cv_mem_release_handle(pool);
}
