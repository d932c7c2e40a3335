// Expression evaluation: the value of a parse-tree expression for the current
// row, SQL's three-valued logic, LIKE patterns and the running state of the
// aggregate functions.
//
// The evaluator walks the Expression records of the parse tree (operators,
// predicates, CASE, NULLIF, COALESCE, casts, scalar functions, aggregates)
// and computes Value records. Everything outside the expression itself (the
// current row, parameters, the connection's user and identity, the
// statement's time stamp, subqueries, the scalar function library, where
// diagnostics go and which memory results live in) is reached through the
// EvalContext the caller hands in; the evaluator keeps no state of its own
// between calls except the look-up trees of IN subqueries, which live in the
// context.
//
// Calls: the executor derives an EvalContext for one execution, then calls
// eval_expression / check_expression per row. Aggregates: init_set_value for
// each SetValue at the start of a group, eval_expression with
// update_set_values() true for every row of the group, then with it false to
// read the results, clear_set_value at the end.
//
// Truth values are bit values (set_trivalue_in_value): 1 TRUE, 0 FALSE,
// NULL UNKNOWN. Every value returned is new, in ctx.memory(), owned by the
// caller (release_value). An error inside an evaluation abandons it: the
// diagnostic (class origin "ODBC3.0", native 0) is posted to
// ctx.diagnostics() with return code -1, and the entry point returns null or
// -1.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "engine/exec_records.h"
#include "sql/parsenodes.h"
#include "sql/tree.h"
#include "support/diag.h"
#include "support/value.h"

// Evaluation flags.
enum {
    EVAL_STOPONAND = 1,   // an AND whose left side is FALSE does not evaluate its right side
    EVAL_NOCONSTANT = 2,  // a condition is checked rather than a value computed
    EVAL_QUALIFIER = 4,   // a condition handed to the data access layer: LIKE and IS NULL give NULL
};

// Class origin of the evaluator's diagnostics.
inline constexpr const char* EVAL_CLASS_ORIGIN = "ODBC3.0";

// Rows of a subquery, read from its first row on.
class SubqueryRows {
  public:
    virtual ~SubqueryRows() = default;
    // The next row's first result column: 1 with *value set (owned by this
    // object, valid until the next call), 0 after the last row, -1 when the
    // rowset fails.
    virtual int next(const Value** value) = 0;
};

// Look-up state of one IN subquery during one execution: the subquery's
// values as keys, and whether every value is in the tree. The tree lives in
// a pool of its own, released with this record.
class InLookup {
  public:
    InLookup() = default;
    ~InLookup();
    InLookup(const InLookup&) = delete;
    InLookup& operator=(const InLookup&) = delete;

    // Drops the keys and starts an empty tree; false out of memory.
    [[nodiscard]] bool reset();

    TREEHANDLE tree = nullptr;
    bool complete = false;

  private:
    MemHandle pool_ = nullptr;
};

// What the evaluator needs from the statement being executed. One context
// serves one execution.
class EvalContext {
  public:
    virtual ~EvalContext() = default;

    // Where errors are posted (the statement's diagnostic area).
    virtual ErrorHeader* diagnostics() = 0;
    // The pool results are allocated in.
    virtual MemHandle memory() = 0;
    // The statement's time stamp in local time: one instant per execution.
    virtual SQL_TIMESTAMP_STRUCT statement_time() = 0;
    // The connection's "UID" attribute; null when it has none.
    virtual const char* user_name() { return nullptr; }
    // The connection's current catalog; null when none is set.
    virtual const char* current_catalog() { return nullptr; }
    // The identity last reported by an insert on the connection.
    virtual int identity() { return 0; }
    // The converted value of dynamic parameter `id` (Parameter::id: 0 for the
    // first marker of the statement text); null when the
    // parameter is not bound.
    virtual const Value* parameter_value(int id) = 0;
    // The current value of a column reference (a table column of the row
    // being produced, a result column of an outer query, ...). The evaluator
    // completes a deferred value with read_deferred and copies it. Null when
    // the reference cannot be resolved.
    virtual Value* column_value(const ColumnName& column) = 0;
    // Reads a lazily fetched column value now and clears its deferred mark;
    // 0, or -1 on a read error.
    virtual int read_deferred(Value& value) = 0;
    // Runs a subquery from its first row, re-running a correlated one whose
    // outer values changed. *rerun (may be null) tells whether it was run anew
    // since it was last asked for. Null when it cannot be run.
    virtual std::unique_ptr<SubqueryRows> run_subquery(const QuerySpecification& query,
                                                       bool* rerun) = 0;
    // Runs a scalar function of the function library. args holds one value
    // per argument, evaluated, except a null for each argument the function
    // declares SQL_FUNC_ARG_TEXT or SQL_FUNC_ARG_VALUE (it reads the
    // expression from the node). For TRIM the arguments are the operand and
    // the trim character. Returns a new value in memory(), or null after
    // posting a diagnostic.
    virtual Value* execute_function(const ScalarFunction& function,
                                    std::span<Value* const> args) = 0;
    // Aggregates: true while rows are fed into the running values, false
    // when their results are read.
    virtual bool update_set_values() { return false; }
    // COUNT and COUNT(*) do not count the rows fed in while this is true.
    virtual bool dont_increment_counts() { return false; }

    // IN-subquery look-up trees of this execution, per predicate.
    InLookup& in_lookup(const InPredicate* predicate) { return in_lookups_[predicate]; }

  private:
    std::unordered_map<const InPredicate*, InLookup> in_lookups_;
};

// The value of an expression node (any expression-like parse record, a
// SelectSublist or an Exec_SelectRef) for the current row; null after an
// error (diagnostic posted).
Value* eval_expression(EvalContext& ctx, const void* node, int flags = 0);
// Evaluates a condition (flags EVAL_NOCONSTANT). *result = 1 only for TRUE.
// Returns 0, or -1 after an error (diagnostic posted).
[[nodiscard]] int check_expression(EvalContext& ctx, const void* expr, int* result);
// Walks an expression in the order of evaluation without computing anything;
// the visitor sees every column reference (not those inside subqueries).
void walk_expression(const void* node, const std::function<void(ColumnName&)>& visitor);

// ---------------------------------------------------------------------------
// LIKE patterns.
//
// A compiled pattern is a character value of codes: LIKE_CCHR followed by one
// literal character (its whole UTF-8 sequence), LIKE_CDOT (any one
// character), LIKE_STAR (any sequence), LIKE_CCEOF (end). "%" and "*" are
// STAR, "_" and "?" are CDOT; the escape character (the first character of
// the ESCAPE value, "\" without one) makes the next character literal.
// Matching counts characters, not bytes, and ignores letter case.
enum { LIKE_CCHR = 1, LIKE_CDOT = 2, LIKE_CCEOF = 3, LIKE_STAR = 4 };

// Compiles like.pattern_value into like.regexp (a new value in mh). A
// pattern given by a parameter or USER is read through ctx (null at
// validation, when only literal patterns are compiled). A NULL pattern
// compiles to a null regexp. 0, or -1 for a bad pattern (an escape character
// at the end) or no memory.
[[nodiscard]] int compile_like(LikePredicate& like, MemHandle mh, EvalContext* ctx);
// Compiles pattern text with an escape character (null or empty: "\") into
// program; false for a bad pattern.
[[nodiscard]] bool compile_like_pattern(const char* pattern, int length, const char* escape,
                                        std::string& program);
// 1 when the value matches the compiled pattern, else 0 (a null program or a
// NULL value match nothing).
int check_like(const LikePredicate& like, const Value& value);
// The same for a program and text.
bool like_matches(const std::string& program, const char* text, int length);
// The pattern's fixed leading part (its literal characters up to the first
// wildcard, whole characters within len - 1 bytes, NUL-terminated), and the
// same with its last character increased by one. The number of characters.
int get_like_start_string(const LikePredicate& like, char* str, int len);
// The compiled program of a LIKE (empty when it has none).
std::string like_program(const LikePredicate& like);
// A compiled program as the pattern handed to a data source with a LIKE
// condition: "%" any run of characters, "_" any one character, and "\"
// making the next character (one of "%", "_", "\") literal.
std::string like_source_pattern(const std::string& program);
int get_like_end_string(const LikePredicate& like, char* str, int len);

// ---------------------------------------------------------------------------
// Aggregates. A SetFunction's set_value points to its SetValue.

// A new running value (and a new tree for DISTINCT) in mh; 0, or -1 out of
// memory. What the record held before is not freed (it belongs to the pool
// of an earlier execution): call clear_set_value first to release it early.
[[nodiscard]] int init_set_value(SetValue& set_value, MemHandle mh);
// Releases the running value and the tree.
void clear_set_value(SetValue& set_value);

// ---------------------------------------------------------------------------
// Keys of values for the look-up trees (IN subqueries, DISTINCT aggregates):
// values that compare equal have equal keys. Numbers of every type share one
// decimal form; with for_equality, doubles are keyed by their value to six
// decimals, as "=" compares them.
std::string value_key(const Value& value, bool for_equality);
// Exact byte order of keys (the tree's comparison).
int value_key_compare(int len_a, const void* a, int len_b, const void* b);
