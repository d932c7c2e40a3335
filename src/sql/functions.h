// The scalar function table: names, numbers, argument counts and kinds, and
// result kinds of the built-in functions, with the look-ups the parser, the
// type checker and the printer use. Evaluation lives with the evaluator; the
// table's implementation pointers are filled by it.
#pragma once

enum {
    SQL_FUNC_ARG_STRING = 0x0001,
    SQL_FUNC_ARG_INTEGER = 0x0002,
    SQL_FUNC_ARG_CHARACTER = 0x0004,
    SQL_FUNC_ARG_NUMERIC = 0x0008,
    SQL_FUNC_ARG_DATE = 0x0010,
    SQL_FUNC_ARG_TIME = 0x0020,
    SQL_FUNC_ARG_TIMESTAMP = 0x0040,
    SQL_FUNC_ARG_INTERVAL = 0x0080,
    SQL_FUNC_ARG_TEXT = 0x0100,
    SQL_FUNC_ARG_VALUE = 0x0200,
    SQL_FUNC_ARG_MATCHFIRST = 0x0200,
    SQL_FUNC_ARG_OPTIONAL = 0x0800,
};

// Function numbers the front end refers to by name.
enum {
    SQL_FUNC_CONVERT = 11,
    SQL_FUNC_EXTRACT = 25,
    SQL_FUNC_IFNULL = 28,
    SQL_FUNC_POSITION = 44,
    SQL_FUNC_SUBSTRING = 60,
    SQL_FUNC_TIMESTAMPADD = 62,
};

struct FUNCTION {
    const char* name;
    int id;
    int argcount;
    void* func;  // implementation, supplied by the evaluator
    int return_type;
    int arglist[10];
    int tsa_return_type;
};

// The number of a function by name (upper-cased comparison); scalar selects
// the SQL-92 keyword forms. SQL_INVALID_FUNCTION when absent.
int sql92_get_function_id(const char* name, int scalar);
// The entry of that name (main table), or null.
const FUNCTION* sql92_get_function_by_name(const char* name);
const char* sql92_get_function_name(int id);
const FUNCTION* sql92_get_function_info(int id);
void sql92_get_function_arg_range(int id, int* low, int* high);
// Argument range of one entry.
void sql92_function_entry_arg_range(const FUNCTION* f, int* low, int* high);
