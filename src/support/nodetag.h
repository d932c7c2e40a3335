// The one numbering of record tags. Every tagged record starts with its tag.
#pragma once

enum NodeTagRange {
    // Parse-tree records 100..169 (the full list lives with the parse trees).
    T_PARSE_FIRST = 100,
    T_Value = 154,
    T_PARSE_LAST = 169,
    // Handles.
    T_HANDLE_ENV = 200,
    T_HANDLE_DBC = 201,
    T_HANDLE_STMT = 202,
    T_HANDLE_DESC = 203,
    T_HANDLE_204 = 204,
    // Diagnostics.
    T_ERROR_HEADER = 300,
    T_ERROR_RECORD = 301,
    // Execution records 400..434.
    T_EXEC_FIRST = 400,
    T_EXEC_LAST = 434,
};
