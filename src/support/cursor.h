// Cursor names of a connection's statements.
//
// The registry is a LIST of entries plus a count, both kept in the connection
// record (cursor_list, cursor_count) and passed here by pointer. Names are
// compared without regard to case. Generated names are "SQL_CUR" followed by
// a process-wide number, a form applications may not set themselves.
#pragma once

#include "support/list.h"
#include "support/mem.h"

constexpr int MAX_CURSOR_NAME = 18;

struct CursorEntry {
    void* stmt;
    char name[MAX_CURSOR_NAME * 4 + 1];  // room for 18 UTF-8 characters
};

// Writes a new unique name into out (size >= 19); returns out.
char* generate_cursor_name(char* out, int size);
// Registers name for stmt (replacing stmt's previous name). 0; 1 when another
// statement has the name (nothing changed); -1 out of memory or name too long.
[[nodiscard]] int insert_cursor_name(LIST* list, int* count, MemHandle pool, void* stmt,
                                     const char* name);
// Drops stmt's entry; 0, or 1 when it had none.
int remove_cursor_name(LIST* list, int* count, void* stmt);
// stmt's registered name, or null.
const char* get_cursor_name(LIST list, const void* stmt);
// The statement registered under name, or null.
void* get_stmt_by_cursor(LIST list, const char* name);
