// SQL front end: parsing statement text into parse trees and printing them.
//
// Calls: sql92_alloc_handle(parent pool) -> sql92_parse(handle, text, ...)
// -> read handle->sql_tree (a List of statement records, one per statement
// separated by ';') or sql92_geterror(handle) -> sql92_free_handle(handle).
// A new parse on the same handle adds to its pool; free the handle and
// allocate a new one for each new statement text.
//
// The scanner and parser keep all their state in the parse itself, so
// different handles may be parsed on different threads at the same time.
#pragma once

#include "dal/records.h"
#include "sql/parsenodes.h"

constexpr int SQL92_MAX_STATEMENT_LENGTH = 1048576;
constexpr int SQL92_MAX_TREE_DEPTH = 5000;

enum { SQL92_OK = 0, SQL92_ERROR = 1, SQL92_STACK_EXHAUSTED = 2 };

struct ParseHandle {
    List* sql_tree;
    MemHandle mem_handle;
    MemHandle parent;
    char szerror[256];
    int param_count;
    int save_param;
    int qualifier_count;
    QueryQualifier** vqq;  // a view's conditions, added to every query
    int explain;           // the text began with EXPLAIN: its one statement is explained
};
using PARSEHANDLE = ParseHandle*;

PARSEHANDLE sql92_alloc_handle(MemHandle parent);
void sql92_free_handle(PARSEHANDLE p);
// Parses sql (modified in place: control characters become spaces, trailing
// blanks and ';' are cut). Returns SQL92_OK, SQL92_ERROR (message in
// szerror) or SQL92_STACK_EXHAUSTED.
int sql92_parse(PARSEHANDLE p, char* sql, int qualifier_count, QueryQualifier** vqq);
const char* sql92_geterror(PARSEHANDLE p);

// Printing trees back to SQL text, piece by piece through an output function.
using OPF = void (*)(const char* text, void* arg);
void sql92_dump(PARSEHANDLE p, OPF output_func, void* arg);
void sql92_print_parse_tree(List* root, OPF opf, void* arg);
void sql92_print_expression(const void* root, OPF opf, void* arg);
void sql92_print_expression_ex(const void* root, OPF opf, void* arg, int conditional);

// Literal constructors (values in the pool mh).
Value* MakeInteger(const char* text, MemHandle mh);
Value* MakeNumeric(const char* int_part, const char* frac_part, MemHandle mh);
Value* MakeFloat(const char* text, MemHandle mh);
Value* MakeNull(MemHandle mh);
Parameter* MakeDynamic(int id, MemHandle mh);
// Null for a date, time or timestamp text without its separators, or for an
// empty bit string.
Value* MakeLiteral(int kind, const char* text, MemHandle mh);
Value* MakeLiteralWithPrec(int kind, const char* text, int precision, MemHandle mh);
// Null when the text does not fit the qualifier.
Value* MakeInterval(int sign, IntervalValue* value, IntervalQualifier* qualifier, MemHandle mh);
int ConvertToInteger(const char* text);
