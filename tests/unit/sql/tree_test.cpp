// Keyed tree: ordering, duplicates and look-ups.
#include "sql/tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Checks the tree's default key order first, then takes whole trees from TREEnew through
// TREEinsert and TREElookup to TREEdelete. A tree is built on a memory handle, which is released
// only after the tree is deleted. Data pointers lead back to the caller's values, so a look-up can
// be traced to the key it was stored with. Deletion is observed through a counter that the free
// function raises.
TEST(KeyedTree, DefaultOrderIsLengthThenCaseInsensitiveBytes) {
    EXPECT_LT(DefaultCompare(2, "zz", 3, "aaa"), 0);
    EXPECT_EQ(DefaultCompare(3, "AbC", 3, "aBc"), 0);
    EXPECT_LT(DefaultCompare(3, "abc", 3, "abd"), 0);
    // The bytes 0x01 and 0x21 differ only in bit 0x20, the bit that separates "A" from "a", so
    // folding case by setting that bit on every byte would wrongly make them equal.
    EXPECT_NE(DefaultCompare(1, "\x01", 1, "\x21"), 0);
}

TEST(KeyedTree, InsertLookupAndDuplicates) {
    MemHandle mh = cv_mem_alloc_handle(nullptr);
    TREEHANDLE t = nullptr;
    ASSERT_EQ(TREEnew(&t, 0, nullptr, nullptr, nullptr, mh), TREE_OK);
    EXPECT_EQ(TREElookup(t, "x", 1, nullptr), TREE_NOT_FOUND);

    std::vector<std::string> keys;
    // 7919 shares no factor with 2000, so this gives each number from 0 to 1999 once, in scattered
    // order.
    for (int i = 0; i < 2000; i++) keys.push_back("key" + std::to_string((i * 7919) % 2000));
    int values[2000];
    for (int i = 0; i < 2000; i++) {
        values[i] = i;
        ASSERT_EQ(TREEinsert(t, keys[i].data(), static_cast<int>(keys[i].size()), &values[i]),
                  TREE_OK);
    }
    for (int i = 0; i < 2000; i++) {
        void* data = nullptr;
        ASSERT_EQ(TREElookup(t, keys[i].data(), static_cast<int>(keys[i].size()), &data), TREE_OK);
        EXPECT_EQ(keys[*static_cast<int*>(data)], keys[i]);
    }
    // Case does not matter; a missing key is not found.
    EXPECT_EQ(TREElookup(t, "KEY17", 5, nullptr), TREE_OK);
    EXPECT_EQ(TREElookup(t, "key2000", 7, nullptr), TREE_NOT_FOUND);

    // A duplicate is kept; a look-up finds one of the two.
    int other = -1;
    ASSERT_EQ(TREEinsert(t, "key5", 4, &other), TREE_OK);
    void* data = nullptr;
    ASSERT_EQ(TREElookup(t, "key5", 4, &data), TREE_OK);
    int found = *static_cast<int*>(data);
    // The test for -1 comes first because found is otherwise used as an index into keys.
    EXPECT_TRUE(found == -1 || keys[found] == "key5");

    // The tree stays balanced: no path is more than twice the black height.
    std::function<int(tree_node*)> height = [&](tree_node* n) -> int {
        if (n == &t->nil) return 0;
        return 1 + std::max(height(n->left), height(n->right));
    };
    EXPECT_LE(height(t->root), 2 * 12);
    TREEdelete(t);
    cv_mem_release_handle(mh);
}

int freed = 0;
void count_free(void*) {
    freed++;
}

TEST(KeyedTree, DeleteCallsTheFreeFunctionForEachNode) {
    MemHandle mh = cv_mem_alloc_handle(nullptr);
    TREEHANDLE t = nullptr;
    ASSERT_EQ(TREEnew(&t, 0, nullptr, nullptr, count_free, mh), TREE_OK);
    for (int i = 0; i < 100; i++) {
        std::string k = std::to_string(i);
        ASSERT_EQ(TREEinsert(t, k.data(), static_cast<int>(k.size()), nullptr), TREE_OK);
    }
    // The inserted data pointers are null, so a count of 100 shows that the free function runs for
    // null data too.
    freed = 0;
    TREEdelete(t);
    EXPECT_EQ(freed, 100);
    EXPECT_EQ(TREEnew(nullptr, 0, nullptr, nullptr, nullptr, mh), TREE_NULL_HANDLE);
    cv_mem_release_handle(mh);
}

}  // namespace
