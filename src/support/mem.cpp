// Pools keep their blocks on an intrusive doubly linked list so that a single
// block can be freed in O(1) and the whole pool in one pass. Child pools are
// linked the same way under their parent.
#include "support/mem.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Sits directly in front of the bytes the caller gets. The alignment of data makes those bytes fit
// for any ordinary type.
struct BlockHeader {
    BlockHeader* prev;
    BlockHeader* next;
    MemPool* pool;
    size_t size;
    alignas(std::max_align_t) unsigned char data[];
};

}  // namespace

struct MemPool {
    MemPool* parent = nullptr;
    MemPool* first_child = nullptr;
    MemPool* prev_sibling = nullptr;
    MemPool* next_sibling = nullptr;
    BlockHeader* blocks = nullptr;
};

namespace {

// Undoes the step from header to data, so ptr must be exactly what cv_mem_alloc returned; a
// pointer into the middle of a block would yield a false header.
BlockHeader* header_of(void* ptr) {
    return reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(ptr) -
                                          offsetof(BlockHeader, data));
}

// A block without a predecessor is the head of its pool's list, which is why each header stores
// its pool.
void unlink_block(BlockHeader* b) {
    if (b->prev)
        b->prev->next = b->next;
    else
        b->pool->blocks = b->next;
    if (b->next) b->next->prev = b->prev;
}

}  // namespace

MemHandle cv_mem_alloc_handle(MemHandle parent) {
    auto* pool = new (std::nothrow) MemPool;
    if (!pool) return nullptr;
    pool->parent = parent;
    if (parent) {
        pool->next_sibling = parent->first_child;
        if (parent->first_child) parent->first_child->prev_sibling = pool;
        parent->first_child = pool;
    }
    return pool;
}

// Children go first: each recursive call unlinks its child, so first_child advances until none is
// left. Then the blocks go, and last the pool leaves its parent's list.
void cv_mem_release_handle(MemHandle pool) {
    if (!pool) return;
    while (pool->first_child) cv_mem_release_handle(pool->first_child);
    for (BlockHeader* b = pool->blocks; b;) {
        // Read the link before free destroys it.
        BlockHeader* next = b->next;
        std::free(b);
        b = next;
    }
    if (pool->parent) {
        if (pool->prev_sibling)
            pool->prev_sibling->next_sibling = pool->next_sibling;
        else
            pool->parent->first_child = pool->next_sibling;
        if (pool->next_sibling) pool->next_sibling->prev_sibling = pool->prev_sibling;
    }
    delete pool;
}

void* cv_mem_alloc(MemHandle pool, size_t size) {
    if (!pool) return nullptr;
    // calloc provides the zero fill that callers such as cv_mem_strndup and newNode build on.
    auto* b = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + size));
    if (!b) return nullptr;
    b->pool = pool;
    b->size = size;
    b->next = pool->blocks;
    if (pool->blocks) pool->blocks->prev = b;
    pool->blocks = b;
    return b->data;
}

// For an existing block the pool argument is ignored and the new block comes from the old one's
// pool. When memory runs out, the old block stays valid; when the block grows, the added bytes are
// zero.
void* cv_mem_realloc(MemHandle pool, void* ptr, size_t size) {
    if (!ptr) return cv_mem_alloc(pool, size);
    BlockHeader* old = header_of(ptr);
    void* fresh = cv_mem_alloc(old->pool, size);
    if (!fresh) return nullptr;
    std::memcpy(fresh, ptr, old->size < size ? old->size : size);
    cv_mem_free(ptr);
    return fresh;
}

MemHandle cv_mem_pool_of(const void* ptr) {
    return ptr ? header_of(const_cast<void*>(ptr))->pool : nullptr;
}

void cv_mem_free(void* ptr) {
    if (!ptr) return;
    BlockHeader* b = header_of(ptr);
    unlink_block(b);
    std::free(b);
}

char* cv_mem_strndup(MemHandle pool, const char* text, size_t length) {
    if (!text) return nullptr;
    auto* copy = static_cast<char*>(cv_mem_alloc(pool, length + 1));
    // Copies exactly length bytes, so text must have that many readable; the NUL is the zeroed
    // byte after them.
    if (copy) std::memcpy(copy, text, length);
    return copy;
}

char* cv_mem_strdup(MemHandle pool, const char* text) {
    return text ? cv_mem_strndup(pool, text, std::strlen(text)) : nullptr;
}

void* newNode(size_t size, int tag, MemHandle pool) {
    // Leaves room for the tag even if a smaller record is asked for.
    if (size < sizeof(int)) size = sizeof(int);
    void* node = cv_mem_alloc(pool, size);
    if (node) static_cast<Node*>(node)->type = tag;
    return node;
}
