/*
 * Keeps a doubly linked list whose header and cells are blocks of one memory pool, so releasing
 * that pool drops the list without a walk. Append and prepend build the header on demand, and
 * deleting the last cell frees it, so a caller must store the pointer these calls return. The data
 * pointers are stored and handed back but not freed here. Merging is built from append and delete,
 * one element at a time.
 */
#include "support/list.h"

struct ListCell {
    ListCell* prev;
    ListCell* next;
    void* data;
};

struct CvList {
    ListCell* first;
    ListCell* last;
    int count;
    MemHandle pool;
};

namespace {

ListCell* new_cell(LIST list, void* data) {
    auto* cell = static_cast<ListCell*>(cv_mem_alloc(list->pool, sizeof(ListCell)));
    if (cell) cell->data = data;
    return cell;
}

// The pool argument counts only while the header is created; an existing list goes on using the
// pool it remembers.
LIST ensure_list(LIST list, MemHandle pool) {
    if (list) return list;
    auto* l = static_cast<LIST>(cv_mem_alloc(pool, sizeof(CvList)));
    if (l) l->pool = pool;
    return l;
}

}  // namespace

LIST ListAppend(void* data, LIST list, MemHandle pool) {
    LIST l = ensure_list(list, pool);
    if (!l) return list;
    ListCell* cell = new_cell(l, data);
    // The only sign of this failure is a count that did not grow, which ListMerge checks for.
    if (!cell) return l;
    cell->prev = l->last;
    if (l->last)
        l->last->next = cell;
    else
        l->first = cell;
    l->last = cell;
    l->count++;
    return l;
}

LIST ListPrepend(void* data, LIST list, MemHandle pool) {
    LIST l = ensure_list(list, pool);
    if (!l) return list;
    ListCell* cell = new_cell(l, data);
    if (!cell) return l;
    cell->next = l->first;
    if (l->first)
        l->first->prev = cell;
    else
        l->last = cell;
    l->first = cell;
    l->count++;
    return l;
}

ListCell* ListFirst(LIST list) {
    return list ? list->first : nullptr;
}
ListCell* ListLast(LIST list) {
    return list ? list->last : nullptr;
}
ListCell* ListNext(ListCell* cell) {
    return cell ? cell->next : nullptr;
}
ListCell* ListPrior(ListCell* cell) {
    return cell ? cell->prev : nullptr;
}
void* ListData(ListCell* cell) {
    return cell ? cell->data : nullptr;
}
int ListCount(LIST list) {
    return list ? list->count : 0;
}

LIST ListDelete(LIST list, ListCell* cell) {
    if (!list || !cell) return list;
    if (cell->prev)
        cell->prev->next = cell->next;
    else
        list->first = cell->next;
    if (cell->next)
        cell->next->prev = cell->prev;
    else
        list->last = cell->prev;
    list->count--;
    cv_mem_free(cell);
    // The caller's old pointer dangles from here on and must be replaced by the returned null.
    if (list->count == 0) {
        cv_mem_free(list);
        return nullptr;
    }
    return list;
}

void* ListEnumerate(LIST list, int n) {
    if (n < 0) return nullptr;
    for (ListCell* c = ListFirst(list); c; c = c->next)
        if (n-- == 0) return c->data;
    return nullptr;
}

LIST ListMerge(LIST a, LIST b) {
    if (!b) return a;
    if (!a) return b;
    // Merging a list with itself would free the cells it is still appending.
    if (a == b) return a;
    // b's elements move into cells of a's pool (b may live in a shorter-lived
    // pool); b's own cells and header are freed. On memory failure the
    // elements not moved stay in b's cells, which are then kept.
    ListCell* c = b->first;
    while (c) {
        int before = a->count;
        a = ListAppend(c->data, a, a->pool);
        if (a->count == before) return a;
        // Fetch the successor first, since ListDelete frees c.
        ListCell* next = c->next;
        b = ListDelete(b, c);
        c = next;
    }
    return a;
}

void ListRewrite(ListCell* cell, void* data) {
    if (cell) cell->data = data;
}
