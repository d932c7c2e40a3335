// Connection strings: "KEY=value;KEY2={va;lue};..." as SQLDriverConnect takes
// them.
//
// Grammar: pairs separated by ';'; a key runs to '=' (spaces around it are
// dropped); a value is either plain text up to the next ';' or a braced text
// "{...}" in which "}}" stands for one '}'. Keys are matched without regard
// to case. When a key repeats, the first occurrence wins (as ODBC requires
// for DSN and DRIVER), unless CONSTR_LAST_WINS is given. Generation writes
// "KEY=value;" per pair, bracing values that contain ';', '{', '}', '=' or
// leading/trailing spaces (with '}' doubled).
//
// The record holds its pairs in a LIST in the pool given to init_con_str (or
// to the first parse); the connection handle keeps one as con_str.
#pragma once

#include <cstddef>

#include "support/list.h"
#include "support/mem.h"

struct ConnAttr {
    char* attribute;
    char* value;
};

struct ConStr {
    int count;
    LIST list;  // of ConnAttr*
    MemHandle pool;
};

constexpr int CONSTR_LAST_WINS = 1;

void init_con_str(ConStr* cs, MemHandle pool);
// Drops every pair.
void clear_con_str(ConStr* cs);
// Adds the pairs of text (length may be SQL_NTS; a NUL ends the text in any
// case) to cs; pool is used when cs has none yet. 0, or -1 for a malformed
// string (an unterminated brace, a pair without '=' or with an empty key,
// text after a closing brace) or when memory runs out; pairs before the fault
// stay.
[[nodiscard]] int parse_connection_string(ConStr* cs, MemHandle pool, const char* text, int length,
                                          int flags);
// Length of the braced value at the start of text (len bytes, text[0] is
// '{'): through its closing brace, "}}" standing for one '}'; 0 when the
// brace is never closed.
size_t connstr_braced_length(const char* text, size_t len);
// The value of key (no case), or null.
const char* get_attribute_value(const ConStr* cs, const char* key);
// Appends key=value even when key is present (first one wins on look-up).
[[nodiscard]] int append_pair(ConStr* cs, const char* key, const char* value);
// Sets key to value, replacing the first occurrence or appending. 0 or -1.
[[nodiscard]] int modify_connection_string(ConStr* cs, const char* key, const char* value);
// Renames every occurrence of old_key; returns how many were renamed, -1 out of memory.
int change_connection_string(ConStr* cs, const char* old_key, const char* new_key);
// Removes every occurrence of key; returns how many went.
int remove_attribute(ConStr* cs, const char* key);
// Writes the pairs as text into out (size bytes); returns the full length the
// text needs (so a result >= size means it was cut), -1 on bad arguments.
int generate_connection_string(const ConStr* cs, char* out, int size);
