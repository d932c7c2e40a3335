// Memory pools.
//
// Every handle, parse tree and execution owns a pool; releasing the pool frees
// everything allocated in it and in its child pools in one step. Allocations
// are zero-filled. Single blocks may also be freed early with cv_mem_free.
//
// Order of calls: cv_mem_alloc_handle(parent or nullptr) -> cv_mem_alloc /
// newNode ... -> cv_mem_release_handle. Functions return nullptr when memory
// is exhausted; they never throw.
#pragma once

#include <cstddef>

struct MemPool;
using MemHandle = MemPool*;

MemHandle cv_mem_alloc_handle(MemHandle parent);
void cv_mem_release_handle(MemHandle pool);
void* cv_mem_alloc(MemHandle pool, size_t size);
void* cv_mem_realloc(MemHandle pool, void* ptr, size_t size);
void cv_mem_free(void* ptr);
char* cv_mem_strdup(MemHandle pool, const char* text);
char* cv_mem_strndup(MemHandle pool, const char* text, size_t length);
// The pool a block was allocated in (null for null).
MemHandle cv_mem_pool_of(const void* ptr);

// A zeroed record whose first int is its tag.
void* newNode(size_t size, int tag, MemHandle pool);

// Generic view of any tagged record.
struct Node {
    int type;
};

inline int nodeTag(const void* node) {
    return node ? static_cast<const Node*>(node)->type : 0;
}
