// Keyed tree: a red-black tree of byte-string keys, each with a data pointer.
//
// Used by the engine for IN lists and subqueries, DISTINCT aggregates and join
// look-ups. Keys are copied into the tree's pool. Duplicates are kept (equal
// keys go right); a look-up finds the first equal key on its way down.
//
// Calls: TREEnew -> TREEinsert / TREElookup ... -> TREEdelete.
// Note the ordering: a node's left subtree holds the keys that compare
// greater than it. Leaves point to the tree's black sentinel, never to null.
#pragma once

#include "support/mem.h"

using TreeCompareFn = int (*)(int len_a, const void* a, int len_b, const void* b);
using TreeAllocateFn = void* (*)(MemHandle pool, size_t size);
using TreeFreeFn = void (*)(void* data);

enum colour { red = 0, black = 1 };

struct tree_node {
    tree_node* left;
    tree_node* right;
    tree_node* parent;
    enum colour colour;
    char* key;
    int key_length;
    void* data;
};

struct tree {
    int flags;
    tree_node* root;
    TreeCompareFn pfnCompare;
    TreeAllocateFn pfnAllocate;
    TreeFreeFn pfnFree;
    MemHandle mem_handle;
    tree_node nil;  // the shared black sentinel of this tree
};

using TREEHANDLE = tree*;

enum { TREE_OK = 0, TREE_NULL_HANDLE = 1, TREE_NO_MEMORY = 2, TREE_NOT_FOUND = 3 };

// The default ordering: shorter keys first; equal lengths compare byte by
// byte, letters without regard to case.
int DefaultCompare(int len_a, const void* a, int len_b, const void* b);

int TREEnew(TREEHANDLE* Tree, int Flags, TreeCompareFn compare, TreeAllocateFn allocate,
            TreeFreeFn free_fn, MemHandle mh);
int TREEinsert(TREEHANDLE Tree, const void* Key, int KeyLen, void* Data);
int TREElookup(TREEHANDLE Tree, const void* Key, int KeyLen, void** pData);
void TREEdelete(TREEHANDLE Tree);
