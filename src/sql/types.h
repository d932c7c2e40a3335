// Type rules of the SQL front end: the class of each SQL type, the result
// type of every operator for any pair of operand types, the default
// description of each type, and the type and description of expressions.
//
// Type codes are the ODBC SQL type codes. Two further codes are results,
// not types: TYPE_CONFLICT (no valid result) and TYPE_CONDITION (a valid
// comparison). Type checking uses TYPE_NONE for a parameter marker (it takes
// the other operand's type) and TYPE_NULL for the NULL literal.
#pragma once

#include "sql/parsenodes.h"
#include "support/coltype.h"

constexpr int TYPE_CONFLICT = -9999;
constexpr int TYPE_CONDITION = 100;
constexpr int TYPE_NONE = 0;
constexpr int TYPE_NULL = 99;

// Classes of type_base.
enum {
    TYPE_CLASS_NONE = -1,
    TYPE_CLASS_STRING = 0,
    TYPE_CLASS_NUMBER = 1,
    TYPE_CLASS_BINARY = 2,
    TYPE_CLASS_DATE = 3,
    TYPE_CLASS_TIME = 4,
    TYPE_CLASS_TIMESTAMP = 5,
    TYPE_CLASS_YEAR_MONTH = 6,
    TYPE_CLASS_DAY_TIME = 7,
};

int type_base(int type);
// As type_base, with dates and times in the timestamp class.
int type_base_viacast(int type);

// Result type of ltype op rtype: a type code, TYPE_CONDITION or TYPE_CONFLICT.
// For unary minus ltype is TYPE_CONFLICT (no left operand).
int promote_operation_type(int ltype, int rtype, int op);
// The same for two descriptions; when a type results, cdt is filled with its
// description (precision, scale and interval precisions from the operands).
int promote_operation(const ColumnDataType* lcdt, const ColumnDataType* rcdt, int op,
                      ColumnDataType* cdt);
// Copies the default description of a type; -1 (dt untouched) for a code
// without one.
int get_extended_type_info(ColumnDataType* dt, int type);

// What the type rules need from the statement being checked: the ODBC
// version of the environment and the description of column references (the
// validator supplies it from the data access layer).
struct TypeContext {
    int odbc_version = 3;
    // Describes a column reference; false when it cannot be described.
    bool (*describe_column)(void* arg, const ColumnName* column, ColumnDataType* out) = nullptr;
    void* arg = nullptr;
    // Set by expression_type when it fails: the message to report.
    const char* message = nullptr;
};

// Type code of an expression node (its validation type); TYPE_CONFLICT with
// ctx->message set when an operator has no result type or an argument is of
// the wrong kind. Stores the types of aggregates and CASE expressions in
// their records.
int expression_type(const void* node, TypeContext* ctx);
// Description of an expression that passed expression_type. Nodes that are
// not described leave ex_type untouched. Returns 0.
int extract_extended_type(const void* node, TypeContext* ctx, ColumnDataType* ex_type);
