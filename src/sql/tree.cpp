// Keyed tree (red-black). See tree.h.
#include "sql/tree.h"

#include <cctype>
#include <cstring>

// Orders keys by length first, so "B" sorts before "AA", and compares bytes only between keys of
// equal length. Letter case is ignored: "ab" and "AB" give 0.
int DefaultCompare(int len_a, const void* a, int len_b, const void* b) {
    if (len_a != len_b) return len_a < len_b ? -1 : 1;
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    for (int i = 0; i < len_a; i++) {
        int ca = pa[i];
        int cb = pb[i];
        // Case is folded only when both bytes are printable; otherwise the raw unsigned values
        // decide.
        if (isprint(ca) && isprint(cb)) {
            ca = toupper(ca);
            cb = toupper(cb);
        }
        if (ca != cb) return ca - cb;
    }
    return 0;
}

namespace {

void* default_allocate(MemHandle pool, size_t size) {
    return cv_mem_alloc(pool, size);
}
// Does nothing, so without a caller's free function the data pointers outlive the tree.
void default_free(void*) {}

// The node's key is the first operand, so a negative result means it sorts before the searched
// key. Insert and lookup both go left then, which puts larger keys on the left; the two must keep
// the same direction.
int compare(TREEHANDLE t, const tree_node* node, const void* key, int len) {
    return t->pfnCompare(node->key_length, node->key, len, key);
}

// Needs a real right child, which takes x's place while x becomes its left child. Key order is
// unchanged.
void rotate_left(TREEHANDLE t, tree_node* x) {
    tree_node* y = x->right;
    x->right = y->left;
    // The sentinel is shared by the whole tree, so its parent link is left alone.
    if (y->left != &t->nil) y->left->parent = x;
    y->parent = x->parent;
    if (x->parent == &t->nil)
        t->root = y;
    else if (x == x->parent->left)
        x->parent->left = y;
    else
        x->parent->right = y;
    y->left = x;
    x->parent = y;
}

void rotate_right(TREEHANDLE t, tree_node* x) {
    tree_node* y = x->left;
    x->left = y->right;
    if (y->right != &t->nil) y->right->parent = x;
    y->parent = x->parent;
    if (x->parent == &t->nil)
        t->root = y;
    else if (x == x->parent->right)
        x->parent->right = y;
    else
        x->parent->left = y;
    y->right = x;
    x->parent = y;
}

// Restores the rule that a red node has no red parent. Inserting "A", "B", "C" first builds a left
// chain; at "C" the uncle is the black sentinel, so B turns black, A turns red and a right
// rotation makes B the root, with C on its left and A on its right.
void fix_after_insert(TREEHANDLE t, tree_node* z) {
    while (z->parent->colour == red) {
        // A red parent is never the root, which is kept black, so the grandparent is a real node.
        tree_node* gp = z->parent->parent;
        if (z->parent == gp->left) {
            tree_node* uncle = gp->right;
            if (uncle->colour == red) {
                z->parent->colour = black;
                uncle->colour = black;
                gp->colour = red;
                // Recolouring may leave the grandparent red under a red parent, so the check
                // resumes there.
                z = gp;
            } else {
                // An inner child is first rotated to the outside, because the single rotation
                // below only settles an outer one.
                if (z == z->parent->right) {
                    z = z->parent;
                    rotate_left(t, z);
                }
                z->parent->colour = black;
                z->parent->parent->colour = red;
                rotate_right(t, z->parent->parent);
            }
        } else {
            tree_node* uncle = gp->left;
            if (uncle->colour == red) {
                z->parent->colour = black;
                uncle->colour = black;
                gp->colour = red;
                z = gp;
            } else {
                if (z == z->parent->left) {
                    z = z->parent;
                    rotate_right(t, z);
                }
                z->parent->colour = black;
                z->parent->parent->colour = red;
                rotate_left(t, z->parent->parent);
            }
        }
    }
    // Recolouring can reach the root and turn it red.
    t->root->colour = black;
}

void free_nodes(TREEHANDLE t, tree_node* n) {
    // Iterative post-order walk so that deep trees cannot exhaust the stack.
    while (n != &t->nil) {
        if (n->left != &t->nil) {
            n = n->left;
        } else if (n->right != &t->nil) {
            n = n->right;
        } else {
            // Unlinking a freed leaf lets its parent become a leaf in turn; the root's parent is
            // the sentinel, which ends the loop.
            tree_node* parent = n->parent;
            if (parent != &t->nil) {
                if (parent->left == n)
                    parent->left = &t->nil;
                else
                    parent->right = &t->nil;
            }
            t->pfnFree(n->data);
            cv_mem_free(n->key);
            cv_mem_free(n);
            n = parent;
        }
    }
}

}  // namespace

int TREEnew(TREEHANDLE* Tree, int Flags, TreeCompareFn compare_fn, TreeAllocateFn allocate,
            TreeFreeFn free_fn, MemHandle mh) {
    if (!Tree) return TREE_NULL_HANDLE;
    auto* t = static_cast<tree*>(cv_mem_alloc(mh, sizeof(tree)));
    if (!t) return TREE_NO_MEMORY;
    t->flags = Flags;
    t->pfnCompare = compare_fn ? compare_fn : DefaultCompare;
    t->pfnAllocate = allocate ? allocate : default_allocate;
    t->pfnFree = free_fn ? free_fn : default_free;
    t->mem_handle = mh;
    t->nil.colour = black;
    // The sentinel lives inside the tree structure and nodes point to its address, so the
    // structure must not be copied or moved.
    t->nil.left = t->nil.right = t->nil.parent = &t->nil;
    t->root = &t->nil;
    *Tree = t;
    return TREE_OK;
}

// Copies the key but stores Data as a bare pointer, which TREEdelete later hands to the free
// function. Duplicate keys are accepted as separate nodes.
int TREEinsert(TREEHANDLE t, const void* Key, int KeyLen, void* Data) {
    if (!t) return TREE_NULL_HANDLE;
    if (KeyLen < 0) KeyLen = 0;
    auto* z = static_cast<tree_node*>(t->pfnAllocate(t->mem_handle, sizeof(tree_node)));
    if (!z) return TREE_NO_MEMORY;
    // The extra byte keeps the request above zero for an empty key.
    z->key = static_cast<char*>(t->pfnAllocate(t->mem_handle, static_cast<size_t>(KeyLen) + 1));
    if (!z->key) {
        cv_mem_free(z);
        return TREE_NO_MEMORY;
    }
    if (KeyLen) memcpy(z->key, Key, static_cast<size_t>(KeyLen));
    z->key_length = KeyLen;
    z->data = Data;

    tree_node* y = &t->nil;
    tree_node* x = t->root;
    bool go_left = false;
    while (x != &t->nil) {
        y = x;
        go_left = compare(t, x, Key, KeyLen) < 0;
        // Equal keys go right.
        x = go_left ? x->left : x->right;
    }
    z->parent = y;
    if (y == &t->nil)
        t->root = z;
    else if (go_left)
        y->left = z;
    else
        y->right = z;
    z->left = z->right = &t->nil;
    z->colour = red;
    fix_after_insert(t, z);
    return TREE_OK;
}

// Returns the match nearest the root, which among duplicates need not be the first inserted. On a
// miss *pData is left unchanged.
int TREElookup(TREEHANDLE t, const void* Key, int KeyLen, void** pData) {
    if (!t) return TREE_NOT_FOUND;
    tree_node* x = t->root;
    while (x != &t->nil) {
        int c = compare(t, x, Key, KeyLen);
        if (c == 0) {
            if (pData) *pData = x->data;
            return TREE_OK;
        }
        x = c < 0 ? x->left : x->right;
    }
    return TREE_NOT_FOUND;
}

void TREEdelete(TREEHANDLE t) {
    if (!t) return;
    free_nodes(t, t->root);
    cv_mem_free(t);
}
