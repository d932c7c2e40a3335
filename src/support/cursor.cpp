// Cursor-name registry: a LIST of CursorEntry records kept by the caller.
#include "support/cursor.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "support/strbuf.h"

namespace {

// Links statements to their cursor names in a list the caller owns, keeping at most one entry per
// statement and one statement per name. Lookups walk the list from its head, either by statement
// pointer or by name. Registration searches by name first and by statement second, and adds an
// entry only when both searches find nothing. The counter below is the only state held here, and
// nothing in these functions locks the list.
std::atomic<unsigned> cursor_counter{0};

ListCell* cell_of_stmt(LIST list, const void* stmt) {
    for (ListCell* c = ListFirst(list); c; c = ListNext(c))
        if (static_cast<CursorEntry*>(ListData(c))->stmt == stmt) return c;
    return nullptr;
}

ListCell* cell_of_name(LIST list, const char* name) {
    if (!name) return nullptr;
    for (ListCell* c = ListFirst(list); c; c = ListNext(c))
        if (string_compare(static_cast<CursorEntry*>(ListData(c))->name, name) == 0) return c;
    return nullptr;
}

}  // namespace

char* generate_cursor_name(char* out, int size) {
    if (!out || size <= 0) return out;
    // The atomic pre-increment gives concurrent calls different numbers, starting at SQL_CUR1.
    std::snprintf(out, static_cast<size_t>(size), "SQL_CUR%u", ++cursor_counter);
    return out;
}

int insert_cursor_name(LIST* list, int* count, MemHandle pool, void* stmt, const char* name) {
    // This length check is what keeps the three strcpy calls below in bounds: 72 bytes plus the
    // NUL fill the field.
    if (!list || !name || std::strlen(name) >= sizeof(CursorEntry::name)) return -1;
    ListCell* holder = cell_of_name(*list, name);
    if (holder) {
        auto* e = static_cast<CursorEntry*>(ListData(holder));
        if (e->stmt != stmt) return 1;
        std::strcpy(e->name, name);  // same statement: the new spelling
        return 0;
    }
    if (ListCell* own = cell_of_stmt(*list, stmt)) {
        std::strcpy(static_cast<CursorEntry*>(ListData(own))->name, name);
        return 0;
    }
    auto* e = static_cast<CursorEntry*>(cv_mem_alloc(pool, sizeof(CursorEntry)));
    if (!e) return -1;
    e->stmt = stmt;
    std::strcpy(e->name, name);
    int before = ListCount(*list);
    *list = ListAppend(e, *list, pool);
    // An unchanged count is taken to mean that the append failed, so the entry is released here
    // because no cell refers to it.
    if (ListCount(*list) == before) {
        cv_mem_free(e);
        return -1;
    }
    if (count) *count = ListCount(*list);
    return 0;
}

int remove_cursor_name(LIST* list, int* count, void* stmt) {
    if (!list) return 1;
    ListCell* c = cell_of_stmt(*list, stmt);
    if (!c) return 1;
    cv_mem_free(ListData(c));
    *list = ListDelete(*list, c);
    if (count) *count = ListCount(*list);
    return 0;
}

const char* get_cursor_name(LIST list, const void* stmt) {
    ListCell* c = cell_of_stmt(list, stmt);
    return c ? static_cast<CursorEntry*>(ListData(c))->name : nullptr;
}

void* get_stmt_by_cursor(LIST list, const char* name) {
    ListCell* c = cell_of_name(list, name);
    return c ? static_cast<CursorEntry*>(ListData(c))->stmt : nullptr;
}
