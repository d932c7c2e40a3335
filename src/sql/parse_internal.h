// Private state of one parse, shared by the scanner, the grammar actions and
// the tree builders. Everything the scanner and parser need lives here (never
// in globals), so any number of statements may be parsed on different threads
// at the same time.
#pragma once

#include <string>

#include "sql/parsenodes.h"
#include "sql/sql92.h"

struct ParseState {
    ParseHandle* ph = nullptr;
    MemHandle mem = nullptr;
    void* scanner = nullptr;  // the reentrant scanner (yyscan_t)

    // Scanner flags.
    int name_next = 0;       // the next word is a name even if it is a keyword
    int in_interval = 0;     // DAY is a keyword while an interval qualifier is read
    int interval_depth = 0;  // parentheses open inside the interval qualifier
    int string_start = 0;    // start condition to return to after a quoted part

    // Select-list wildcards (qualifier followed by '*').
    int allow_wildcard = 0;
    ColumnName* pending_wildcard = nullptr;

    std::string last_token;            // text of the token being read, for messages
    const char* scan_error = nullptr;  // message of a scanner failure
};

// Formats "<msg> near '<token>'" into the handle's message.
void sql92_error(ParseState* ps, const char* msg);
// Formats the message and reports it as above.
void sql92_errorf(ParseState* ps, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Keyword look-up: the token code, or 0 when the word is not a keyword.
int sql92_keyword(const char* word, size_t len);

// Tree builders used by the grammar actions. Each allocates in ps->mem and
// throws std::bad_alloc when the pool is exhausted.
template <typename T>
T* make_node(ParseState* ps, int tag) {
    void* p = newNode(sizeof(T), tag, ps->mem);
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
}
char* pstrndup(ParseState* ps, const char* text, size_t len);
Identifier* make_ident(ParseState* ps, const char* text, int quoted);
Identifier* make_qualifier(ParseState* ps, int token, const char* text);
List* list_make(ParseState* ps, void* first);
List* list_add(ParseState* ps, List* list, void* item);
// Column reference from parts given right to left (column first). A null
// column with star set marks a qualifier followed by '*'.
ColumnName* make_column_ref(ParseState* ps, Identifier* link, Identifier* catalog,
                            Identifier* schema, Identifier* table, Identifier* column);
TableName* column_ref_to_table(ParseState* ps, ColumnName* c);
// Applies the link prefix ('$' in the catalog) to a column reference.
void split_column_link(ParseState* ps, ColumnName* c);
Expression* make_op(ParseState* ps, int oper, int oper_type, void* l, void* r);
void* negate_condition(ParseState* ps, void* node);
Expression* make_between(ParseState* ps, void* a, void* lo, void* hi, int isnot);
Expression* make_in_list(ParseState* ps, void* a, List* values, int isnot);
// Null (with the message posted) when the two lists differ in length.
Expression* make_overlaps(ParseState* ps, List* l, List* r);
DataType* make_datatype(ParseState* ps, int base_type, int length);
// Resolves a named function call; null with the message posted on failure.
void* make_function_call(ParseState* ps, const char* name, List* args);
void* make_keyword_function(ParseState* ps, int function_type, void* e1, void* e2, void* e3);
// IIF(cond, a, b) as a searched CASE.
void* make_iif(ParseState* ps, void* cond, void* a, void* b, int cond_is_value);
// Data type of an interval qualifier.
DataType* interval_datatype(ParseState* ps, IntervalQualifier* q);
// Checks a select-list entry for a wildcard; false with the message posted.
bool finish_select_sublist(ParseState* ps, SelectSublist* s);
// A '*' column reference; false with the message posted when not allowed.
bool check_wildcard(ParseState* ps, ColumnName* c);
Value* make_param_or_null(ParseState* ps);
Parameter* make_marker(ParseState* ps);
