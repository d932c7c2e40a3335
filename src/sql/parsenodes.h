// Parse-tree records of the SQL front end.
//
// The parser builds one tree of these small tagged records per statement;
// validation annotates it in place and the engine walks it. Every record
// starts with its tag (NodeTag range 100..169), comes zero-filled from the
// parse handle's pool via newNode, and is released with that pool; no record
// is freed on its own. Subtrees may be shared (the BETWEEN and IN rewrites
// reuse the left operand), so walkers must never free or move a record.
#pragma once

#include "support/list.h"
#include "support/mem.h"
#include "support/nodetag.h"
#include "support/value.h"

// Parse-tree tags. T_Value (154) comes from support/nodetag.h.
enum ParseNodeTag {
    // Zero equals the pool's zero fill, so a record whose tag was never written reads as invalid
    // and not as a real kind.
    T_Invalid = 0,
    T_AlterTableAdd = 100,
    T_AlterTableDrop = 101,
    T_CreateIndex = 102,
    T_CreateTable = 103,
    T_CreateView = 104,
    T_DeletePositioned = 105,
    T_DeleteSearched = 106,
    T_DropIndex = 107,
    T_DropTable = 108,
    T_DropView = 109,
    T_Grant = 110,
    T_Insert = 111,
    T_Revoke = 112,
    T_SelectStmt = 113,
    T_SelectForUpdate = 114,
    T_SelectProlog = 115,
    T_UpdatePositioned = 116,
    T_UpdateSearched = 117,
    T_Procedure = 118,
    T_TableName = 119,
    T_ColumnDefinition = 120,
    T_Identifier = 121,
    T_QuerySpecification = 122,
    T_QueryEx = 123,
    T_InsertSource = 124,
    T_TableReference = 125,
    T_SetColumnIdentifier = 126,
    T_IndexColDef = 127,
    T_ColumnElement = 128,
    T_Privilege = 129,
    T_SelectSublist = 130,
    T_JoinedTable = 131,  // no record; never produced
    T_ColumnName = 132,
    T_SortSpecification = 133,
    T_DataType = 134,
    T_ColConstDef = 135,
    T_TableConstraint = 136,
    T_ColumnSpec = 137,
    T_QualifiedJoin = 138,
    T_PrecisionScale = 139,
    T_IntervalQualifier = 140,
    T_IntervalField = 141,
    T_CastExpression = 142,
    T_ScalarFunction = 143,
    T_SetFunction = 144,
    T_TrimExpression = 145,
    T_ExistsPredicate = 146,
    T_LikePredicate = 147,
    T_NullPredicate = 148,
    T_OverlapsPredicate = 149,  // no record; never produced
    T_InPredicate = 150,
    T_QuantifiedPredicate = 151,
    T_Expression = 152,
    T_List = 153,
    // 154 is skipped because Value records carry it. C++ accepts two enumerators with the same
    // number, so a new tag placed there would compile and then be mistaken for a literal.
    T_Parameter = 155,
    T_IntervalValue = 156,
    T_CaseExpression = 157,
    T_NullIfExpression = 158,
    T_CoalesceExpression = 159,
    T_WhenClause = 160,
    T_Commit = 161,
    T_Rollback = 162,
    T_DataDefinition = 163,
    T_CreateUser = 164,
    T_DropUser = 165,
    T_BigValue = 166,  // no record; never produced
    T_JoinType = 167,
    T_JoinSpecification = 168,
    T_SelectFrom = 169,
};
static_assert(T_Value == 154, "T_Value sits between T_List and T_Parameter");

// Literal kinds (MakeLiteral).
enum {
    SQL_LITERAL_USER = 2,
    SQL_LITERAL_CHARACTER = 3,
    SQL_LITERAL_BIT = 4,
    SQL_LITERAL_BINARY = 5,
    SQL_LITERAL_DATE = 6,
    SQL_LITERAL_TIME = 7,
    SQL_LITERAL_TIMESTAMP = 8,
    SQL_LITERAL_RAWCHARACTER = 9,
    SQL_LITERAL_CURRENT_TIMESTAMP = 10,
    SQL_LITERAL_CURRENT_TIME = 11,
    SQL_LITERAL_CURRENT_DATE = 12,
    SQL_LITERAL_HASHTIMESTAMP = 13,
    SQL_LITERAL_BOOL = 14,
    SQL_LITERAL_IDENTITY = 15,
};

// Set functions.
enum {
    SQL_SET_FUNC_COUNT = 1,
    SQL_SET_FUNC_MAX = 2,
    SQL_SET_FUNC_MIN = 3,
    SQL_SET_FUNC_SUM = 4,
    SQL_SET_FUNC_AVG = 5,
    // Separate from COUNT because COUNT(*) counts rows, while COUNT(x) leaves out rows where x is
    // null.
    SQL_SET_COUNT_ASTER = 6,
    SQL_SET_FUNC_FIRST = 7,
    SQL_SET_FUNC_LAST = 8,
};

// Interval fields.
enum {
    // The first six run from the coarsest unit to the finest, so of two of them the smaller number
    // is the larger unit.
    SQL_DURATION_YEAR = 1,
    SQL_DURATION_MONTH = 2,
    SQL_DURATION_DAY = 3,
    SQL_DURATION_HOUR = 4,
    SQL_DURATION_MINUTE = 5,
    SQL_DURATION_SECOND = 6,
    SQL_DURATION_SECOND_PS = 7,
};

// Keyword scalar functions (negative function numbers).
enum {
    SQL_SCALAR_CHAR_LENGTH = -1,
    SQL_SCALAR_OCTET_LENGTH = -2,
    SQL_SCALAR_POSITION = -3,
    SQL_SCALAR_SUBSTRING = -4,
    SQL_SCALAR_TRIM = -5,
    SQL_SCALAR_BIT_LENGTH = -6,
    SQL_SCALAR_LOWER = -7,
    SQL_SCALAR_UPPER = -8,
    SQL_INVALID_FUNCTION = -99,
};

// A zero-filled TrimExpression starts at NONE, which keeps an omitted keyword distinct from a
// written BOTH.
enum {
    SQL_TRIM_TYPE_NONE = 0,
    SQL_TRIM_TYPE_LEADING = 1,
    SQL_TRIM_TYPE_TRAILING = 2,
    SQL_TRIM_TYPE_BOTH = 3,
};

// LEFT and LEFT OUTER mean the same in SQL but have separate codes, as do RIGHT and RIGHT OUTER. A
// test for a left join must therefore consider both 4 and 5, and one for a right join both 6 and
// 7.
enum {
    SQL_JOIN_DEFAULT = 0,
    SQL_JOIN_NATURAL = 1,
    SQL_JOIN_INNER = 2,
    SQL_JOIN_OUTER = 3,
    SQL_JOIN_LEFT = 4,
    SQL_JOIN_LEFT_OUTER = 5,
    SQL_JOIN_RIGHT = 6,
    SQL_JOIN_RIGHT_OUTER = 7,
    SQL_JOIN_FULL = 8,
};

// These numbers overlap the OPERATOR_ codes: 1 is BOOL_NOT here and OPERATOR_PLUS below. A bare
// number is meaningless until it is known which of the two sets it belongs to.
enum { BOOL_NOT = 1, BOOL_AND = 2, BOOL_OR = 3, EXPR_OP = 4 };

// Comparisons occupy 7 to 12, but opposites are not evenly spaced: LT (7) negates to GTE (9), GT
// (8) to LTE (10), and EQ (11) to NE (12). Negation needs a mapping, not one fixed offset.
enum {
    OPERATOR_NULL = 0,
    OPERATOR_PLUS = 1,
    OPERATOR_MINUS = 2,
    OPERATOR_CONCAT = 3,
    OPERATOR_MULT = 4,
    OPERATOR_DIV = 5,
    OPERATOR_UMINUS = 6,
    OPERATOR_LT = 7,
    OPERATOR_GT = 8,
    OPERATOR_GTE = 9,
    OPERATOR_LTE = 10,
    OPERATOR_EQ = 11,
    OPERATOR_NE = 12,
    OPERATOR_BETWEEN = 13,
    OPERATOR_LIKE = 14,
    OPERATOR_ISNULL = 15,
    OPERATOR_IN = 16,
};

// NO ACTION is zero, so a zero-filled TableConstraint already holds the SQL default for a foreign
// key without an ON DELETE clause.
enum {
    SQL_ON_DELETE_NO_ACTION = 0,
    SQL_ON_DELETE_CASCADE = 1,
    SQL_ON_DELETE_SET_NULL = 2,
    SQL_ON_DELETE_SET_DEFAULT = 3,
};

enum {
    SQL_CONSTRAINT_UNIQUE = 1,
    SQL_CONSTRAINT_PRIMARY = 2,
    SQL_CONSTRAINT_CHECK = 3,
    SQL_CONSTRAINT_FOREIGN = 4,
    SQL_CONSTRAINT_NOT_NULL = 5,
    SQL_CONSTRAINT_REFERENCES = 6,
    SQL_CONSTRAINT_DEFAULT = 7,
    SQL_CONSTRAINT_AUTOINC = 8,
    SQL_CONSTRAINT_NULLABLE = 9,
    SQL_CONSTRAINT_AS = 10,
    SQL_CONSTRAINT_ON = 11,
    SQL_CONSTRAINT_KEY = 12,
};

enum { SQL_CS_NULL = 1, SQL_CS_DEFAULT = 2 };

// Zero is a real choice here, not "not given": a fresh zero-filled Privilege already reads as ALL,
// so priv must be written for anything narrower.
enum {
    SQL_PRIVILEGE_ALL = 0,
    SQL_PRIVILEGE_DELETE = 1,
    SQL_PRIVILEGE_INSERT = 2,
    SQL_PRIVILEGE_SELECT = 3,
    SQL_PRIVILEGE_UPDATE = 4,
    SQL_PRIVILEGE_REFERENCES = 5,
};

// SQL_ASCENDING / SQL_DESCENDING are not in the ODBC headers under these
// values, so they are defined here (0 means not given).
enum { SQL_ASCENDING = 1, SQL_DESCENDING = 2 };
enum { SQL_ACTION_CASCADE = 1, SQL_ACTION_RESTRICT = 2 };
// SQL_ALL (1) and SQL_DISTINCT (2) are the set quantifiers; the ODBC headers
// do not define them.
enum { SQL_ALL = 1, SQL_DISTINCT = 2 };
// ANY and SOME are synonyms in SQL, yet they keep different codes, so evaluation has to treat 2
// and 3 alike.
enum { SQL_QUANTIFIED_ALL = 1, SQL_QUANTIFIED_ANY = 2, SQL_QUANTIFIED_SOME = 3 };
// Standard SQL's precisions for an interval that states none: INTERVAL DAY allows two digits, up
// to 99 days, and SECOND keeps six fractional digits.
enum { DEFAULT_LEADING_PRECISION = 2, DEFAULT_SECONDS_PRECISION = 6 };

// The records point at one another in both directions. Pointers need only a declared name, so
// these lines free the definitions below from a strict order.
struct Identifier;
struct Expression;
struct QuerySpecification;
struct QueryEx;
struct TableName;
struct DataType;
struct PrecisionScale;

// A list of records in source order.
struct List {
    int type;  // T_List
    // Wrapped in a tagged record so that code holding an untyped pointer can recognise a list in
    // the same way as any other node.
    LIST list;
};

// The text alone cannot show whether a name was quoted, and SQL matches quoted names by exact
// case, so the flag must travel with the value.
struct Identifier {
    int type;
    char* value;
    int quoted;
};

// Schema precedes catalog here and in ColumnName, whereas make_column_ref takes catalog first.
// Fill the fields by name, since both are Identifier pointers and a swap would compile silently.
struct TableName {
    int type;
    Identifier* link;
    Identifier* schema;
    Identifier* catalog;
    Identifier* name;
};

struct ColumnName {
    int type;
    Identifier* link;
    Identifier* schema;
    Identifier* catalog;
    Identifier* table_name;
    Identifier* column_name;
    // Set by validation and execution.
    void* dal_columninfo;
    void* correlation_target;
    void* correlation_ex;
    int correlation_table;
    int column_id;
    int table_id;
    void* joined_query;
    int first_in_join;
    Value* value_from_sort;
    int its_conditional;
    ColumnName* conditional_source;
    void* conditional_stmt;
    int its_active;
};

// Statements.
struct SelectStmt {
    int type;
    QueryEx* query_expression;
    // Ordering sits outside the query expression, so it applies to the combined result of a union
    // and not to one branch.
    List* order_by_list;
};

// Either a union of two subtrees or a single query in qspec. Nesting carries meaning: (A UNION B)
// UNION ALL C keeps duplicates coming from C, while A UNION (B UNION ALL C) removes them, so the
// tree cannot be flattened without regard to union_all.
struct QueryEx {
    int type;
    QueryEx* left_union;
    QueryEx* right_union;
    int union_all;
    QuerySpecification* qspec;
};

// The part common to a plain query and SELECT FOR UPDATE; grouping and HAVING stay in
// QuerySpecification because only the plain query has them.
struct SelectProlog {
    int type;
    int all_distinct;
    int max_rows;
    List* select_list;
    List* table_list;
    Expression* where;
};

struct QuerySpecification {
    int type;
    SelectProlog* prolog;
    List* group;
    Expression* having;
    void* ex_node;
    Identifier* alias;
};

// An entry such as t.* has no expression to compute; wildcard then names the table whose columns
// are wanted, so expr cannot be assumed to be set.
struct SelectSublist {
    int type;
    Expression* expr;
    Identifier* correlation;
    TableName* wildcard;
};

struct SelectForUpdate {
    int type;
    SelectProlog* select_prolog;
    List* column_list;
};

// Carries the table list and condition as one value; SelectProlog has fields of the same names and
// types for them.
struct SelectFrom {
    int type;
    List* table_list;
    Expression* where;
};

// The rows come from one of three places: the defaults, a query, or the listed rows. In SQL an
// omitted column list means the table's columns in their declared order.
struct InsertSource {
    int type;
    int default_values;
    List* column_list;
    QuerySpecification* qspec;
    List* row_list;
};

struct Insert {
    int type;
    TableName* table_name;
    InsertSource* insert_source;
};

// The new value takes one of four forms. NULL and DEFAULT are flags with no expression behind
// them, so look at the flags before following either pointer.
struct SetColumnIdentifier {
    int type;
    Identifier* name;
    int setnull;
    int setdefault;
    Expression* expression;
    QuerySpecification* sub_query;
};

struct UpdateSearched {
    int type;
    TableName* table_name;
    List* set_column_list;
    // SQL updates every row when there is no condition, so a null here must not be taken as "no
    // rows"; DeleteSearched follows the same rule.
    Expression* where;
};

// Has a cursor name in place of a condition: the target is the row on which that cursor currently
// stands.
struct UpdatePositioned {
    int type;
    TableName* table_name;
    List* set_column_list;
    Identifier* cursor_name;
};

struct DeleteSearched {
    int type;
    TableName* table_name;
    Expression* where;
};

struct DeletePositioned {
    int type;
    TableName* table_name;
    Identifier* cursor_name;
};

struct CreateTable {
    int type;
    TableName* table_name;
    List* column_list;
    Identifier* as;
    Identifier* on;
    Value* file_name;
};

struct ColumnDefinition;
struct TableConstraint;

// CREATE TABLE mixes columns and table constraints in one list. Each entry wraps one or the other,
// which preserves their source order.
struct ColumnElement {
    int type;
    ColumnDefinition* column_definition;
    TableConstraint* table_constraint;
};

struct ColumnDefinition {
    int type;
    Identifier* column_name;
    DataType* data_type;
    List* column_constraint_list;
};

struct ColConstDef {
    int type;
    int constraint_type;
    TableName* table_name;
    Identifier* column_name;
    Expression* search_condition;
    // For DEFAULT -5 this pointer really addresses a record tagged T_Expression (152), not T_Value
    // (154), so check the tag before reading any Value field.
    Value* default_value;  // a literal, or a unary-minus Expression over one
    Identifier* as_definition;
    List* as_definition_list;
    int auto_start;
    int auto_inc;
    Value* column_string;
    int key_number;
};

struct DataDefinition {
    int type;
    Identifier* value;
    Expression* expr;
};

// For a foreign key, column_list holds the local columns and refered_column_list those of
// table_name, paired by position; reordering one list alone changes the constraint.
struct TableConstraint {
    int type;
    int constraint_type;
    List* column_list;
    Expression* search_condition;
    TableName* table_name;
    List* refered_column_list;
    int on_delete;
    int key_number;
};

struct AlterTableAdd {
    int type;
    TableName* table_name;
    List* column_definition;
};

struct AlterTableDrop {
    int type;
    TableName* table_name;
    Identifier* column_name;
    int cascade_or_restrict;
};

struct CreateIndex {
    int type;
    int unique;
    TableName* index_name;
    TableName* table_name;
    List* column_list;
    int key_number;
};

struct IndexColDef {
    int type;
    Identifier* column_name;
    int direction;
};

struct DropIndex {
    int type;
    TableName* index_name;
    TableName* table_name;
};

struct DropTable {
    int type;
    TableName* table_name;
    int cascade_or_restrict;
};

struct CreateView {
    int type;
    TableName* table_name;
    List* column_list;
    QueryEx* query;
    int check_option;
};

struct DropView {
    int type;
    TableName* view_name;
    int cascade_or_restrict;
};

struct Grant {
    int type;
    List* privileges;
    TableName* table_name;
    List* user_list;
    int grant_option;
};

// The fields are ordered differently from those in Grant, so the two records cannot be read
// through one another's type.
struct Revoke {
    int type;
    TableName* table_name;
    List* user_list;
    int cascade_or_restrict;
    List* privileges;
};

struct Privilege {
    int type;
    int priv;
    List* column_name_list;
};

struct CreateUser {
    int type;
    Identifier* user_name;
    Identifier* password;
    Identifier* link;
};

struct DropUser {
    int type;
    Identifier* user_name;
    Identifier* link;
};

struct Parameter;

struct Procedure {
    int type;
    TableName* name;
    List* param;
    int isvoid;
    Parameter* return_val;
};

struct Commit {
    int type;
};

struct Rollback {
    int type;
};

// Table expressions.
struct TableReference {
    int type;
    TableName* name;
    Identifier* correlation_name;
    void* joined_table;  // QualifiedJoin*
    QuerySpecification* sub_query;
};

struct QualifiedJoin {
    int type;
    TableReference* table_reference;
    int natural;
    int join_type;
    int inner;
    TableReference* joined_table_reference;
    // Holds an ON condition, while column_list serves USING; a natural join has neither, as its
    // columns follow from the names both sides share.
    Expression* search_condition;
    List* column_list;
    void* exec_joined;
};

struct JoinType {
    int type;
    int join_type;
    int inner_outer;
};

struct JoinSpecification {
    int type;
    Expression* search_condition;
    List* column_list;
};

struct SortSpecification {
    int type;
    Expression* expr;
    // ORDER BY 2 sorts by the second select-list column. SQL counts these from 1, which leaves 0
    // free to mean that expr is used.
    int explicit_column_number;
    int direction;
};

struct ColumnSpec {
    int type;
    int spec_type;
};

// Expressions. Any expression-like record may stand behind an Expression*;
// the tag tells them apart.
struct Expression {
    int type;
    int oper;
    int oper_type;
    // An operand may have two parents: a BETWEEN 1 AND 5 needs a for both bounds and shares one
    // record. An annotation made through one parent is seen through the other, and a walker meets
    // the record twice.
    Expression* lexpr;
    Expression* rexpr;
    int its_conditional;
};

struct Parameter {
    int type;
    int id;
    Expression* partner;
    void* column_info;
    int proc_arg;
};

struct CastExpression {
    int type;
    Expression* expr;
    DataType* data_type;
};

// Operands arrive in two ways: make_function_call receives a List, make_keyword_function up to
// three separate expressions. Code visiting the operands must cover expr_list as well as expr1 to
// expr3.
struct ScalarFunction {
    int type;
    int function_type;
    List* expr_list;
    Expression* expr1;
    Expression* expr2;
    Expression* expr3;
    void* function_info;
};

struct SetFunction {
    int type;
    int function;
    int distinct;
    ColumnName* column_name;
    Expression* expr;
    void* set_value;
    int concise_type;
};

struct TrimExpression {
    int type;
    int trim_type;
    Value* trim_char;  // a literal or a Parameter
    Expression* expression;
};

// A null operand marks the searched form, where each WHEN is a condition of its own. IIF(c, a, b)
// becomes one WHEN c with result a, and b as else_clause. Without an ELSE, SQL yields null if
// nothing matches.
struct CaseExpression {
    int type;
    Expression* operand;
    List* when_list;
    Expression* else_clause;
    int target_sql_type;
};

struct WhenClause {
    int type;
    Expression* operand;
    Expression* result;
};

struct NullIfExpression {
    int type;
    Expression* v1;
    Expression* v2;
};

// The result is the first non-null entry, so the list order must be kept.
struct CoalesceExpression {
    int type;
    List* expression_list;
};

// For '3 4:05:06' read as day to second, i1 is 3, i2 is 4, i3 is 5 and seconds holds 6. Seconds
// are a Value and not an int because they can have a fraction.
struct IntervalValue {
    int type;
    int prespace;
    int i1;
    int i2;
    Value* seconds;
    int val_count;
    int hasspace;
    int hasdash;
    int i3;  // the minutes of a day-to-second string (d h:m:s)
};

// DECIMAL(10,2) gives precision 10 and scale 2. Precision counts all digits, so eight remain
// before the point.
struct PrecisionScale {
    int type;
    int precision;
    int scale;
};

struct DataType {
    int type;
    int base_type;
    int length;
    int fpart;
    int sign;
    int currency;
    int autonumber;
    PrecisionScale* precision_scale;
};

struct IntervalField {
    int type;
    int duration_type;
    int precision;
    PrecisionScale* precision_scale;
};

// DAY alone uses single_field; DAY TO SECOND uses start_field and end_field. Test which form is
// present before following a pointer.
struct IntervalQualifier {
    int type;
    IntervalField* start_field;
    IntervalField* end_field;
    IntervalField* single_field;
};

// Predicates.
struct ExistsPredicate {
    int type;
    QuerySpecification* sub_query;
    int isnot;
};

// With a null operand LIKE is unknown, and NOT LIKE is unknown too, so isnot may only flip a true
// or false result.
struct LikePredicate {
    int type;
    Expression* expr;
    int isnot;
    Value* pattern_value;  // a literal, a Parameter or USER
    Value* escape_char;
    Value* regexp;
};

struct NullPredicate {
    int type;
    Expression* expr;
    int isnot;
};

struct tree;

// Nulls matter for notin: 1 NOT IN (2, NULL) is unknown, not true, because the null might equal 1.
struct InPredicate {
    int type;
    Expression* expr;
    int notin;
    QuerySpecification* sub_query;
    tree* in_tree;
    int tree_full;
    List* in_list;
};

// Over an empty subquery ALL is true and ANY is false, whatever the comparison. Negation swaps
// both parts: NOT (x > ALL ...) equals x <= ANY ...
struct QuantifiedPredicate {
    int type;
    Expression* expr;
    int oper;  // OPERATOR_* comparison ("operator" is a C++ keyword)
    int all_any_some;
    int isnot;
    QuerySpecification* sub_query;
};
