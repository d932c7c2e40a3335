// The expression evaluator over trees from the real parser, with a fake
// execution context serving columns, parameters, subqueries and functions.
// Every expected value below is worked out by hand (the arithmetic of dates
// and decimals is spelt out next to the less obvious cases).
#include "engine/eval.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/cast.h"
#include "sql/sql92.h"
#include "support/longbuf.h"
#include "support/numeric.h"

namespace {

// Unquoted identifiers come from the parser in upper case.
std::string lower(std::string s) {
    // The cast to unsigned char matters because std::tolower is undefined for negative values,
    // which bytes above 127 become where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The pool outlives everything the context holds.
struct PoolOwner {
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    ~PoolOwner() { cv_mem_release_handle(pool); }
};

// Serves a subquery's rows: next gives 1 with a value, then 0 at the end. The pointers are
// borrowed from the context's pool, and destroying the cursor does not free them.
class VectorRows : public SubqueryRows {
  public:
    explicit VectorRows(std::vector<Value*> rows) : rows_(std::move(rows)) {}
    int next(const Value** value) override {
        if (pos_ >= rows_.size()) return 0;
        *value = rows_[pos_++];
        return 1;
    }

  private:
    std::vector<Value*> rows_;
    size_t pos_ = 0;
};

// PoolOwner is the first base, so the pool exists before header_ is created from it and is
// released after the other members are gone. Swapping the bases or making the pool an ordinary
// later member would break that order.
class FakeContext : private PoolOwner, public EvalContext {
  public:
    FakeContext() : header_(CreateErrorHeader(pool, nullptr)) {}

    ErrorHeader* diagnostics() override { return header_; }
    MemHandle memory() override { return pool; }
    SQL_TIMESTAMP_STRUCT statement_time() override {
        ++time_calls;
        // The fraction is nonzero on purpose: the expected CURRENT_TIMESTAMP of 10:11:12 shows
        // that the evaluator drops it.
        return SQL_TIMESTAMP_STRUCT{2024, 5, 6, 10, 11, 12, 123000000};
    }
    const char* user_name() override { return user; }
    int identity() override { return 77; }
    const Value* parameter_value(int id) override {
        // Parameter ids count from 0. An id outside the vector gives a null pointer, which the
        // evaluator reports as "Parameter not bound"; a bound NULL is a Value with isnull set
        // instead.
        return id >= 0 && id < static_cast<int>(params.size()) ? params[id] : nullptr;
    }
    Value* column_value(const ColumnName& column) override {
        // Looks up by column name alone, ignoring any qualifier, and hands out the stored Value
        // itself rather than a copy. A deferred read therefore changes what later evaluations see.
        // An unknown name gives a null pointer, which ends as "Data Read Error".
        auto it = columns.find(lower(column.column_name->value));
        return it == columns.end() ? nullptr : it->second;
    }
    int read_deferred(Value& value) override {
        ++deferred_reads;
        // On failure the deferred flag stays set and the value is untouched. On success the flag
        // is cleared, so the 99 stored here is used from then on without another read.
        if (fail_deferred) return -1;
        value.deferred_read = 0;
        set_value_to_int(&value, 99);
        return 0;
    }
    // A subquery counts as re-run when its rows changed since it last ran.
    std::unique_ptr<SubqueryRows> run_subquery(const QuerySpecification& q, bool* rerun) override {
        ++subquery_runs;
        // The map starts each query at version 0. With rows_version at 1, the first run finds 0
        // and reports a re-run; the second finds 1 and does not. A test that changes rows must
        // raise rows_version too, or the evaluator is told that nothing changed.
        int& seen = seen_version_[&q];
        if (rerun) *rerun = seen != rows_version;
        seen = rows_version;
        if (subquery_fails) return nullptr;
        // The cursor gets its own copy of the pointer list, so each run starts at the first row
        // and a later change to rows does not disturb an open cursor.
        return std::make_unique<VectorRows>(rows);
    }
    Value* execute_function(const ScalarFunction& f, std::span<Value* const> args) override {
        // Instead of computing anything, writes the call out as text, for example fn-8('abcx').
        // Tests can then see which function number was asked for and what each argument evaluated
        // to. A null argument pointer means the evaluator passed that argument unevaluated and is
        // shown as <expr>.
        std::string text = "fn" + std::to_string(f.function_type) + "(";
        for (size_t i = 0; i < args.size(); ++i) {
            if (i) text += ",";
            if (!args[i]) {
                text += "<expr>";
            } else if (args[i]->isnull) {
                text += "NULL";
            } else {
                char* t = value_as_text(args[i], pool);
                text += std::string("'") + t + "'";
                cv_mem_free(t);
            }
        }
        text += ")";
        Value* v = NewValue(pool);
        EXPECT_EQ(set_value_to_string(v, text.c_str(), SQL_NTS), 0);
        return v;
    }
    // While this is true, evaluating an aggregate adds the current row to it; while false, the
    // same call returns the aggregate's result.
    bool update_set_values() override { return updating; }

    // Values in the context's pool.
    Value* integer(int i) {
        Value* v = NewValue(pool);
        set_value_to_int(v, i);
        return v;
    }
    Value* bigint(int64_t i) {
        Value* v = NewValue(pool);
        set_value_to_bigint(v, i);
        return v;
    }
    Value* dbl(double d) {
        Value* v = NewValue(pool);
        set_value_to_double(v, d);
        return v;
    }
    // The text is stored at the given scale, so "0.1000" with scale 4 keeps its trailing zeros and
    // prints as 0.1000 again.
    Value* numeric(const char* text, int precision, int scale) {
        SQL_NUMERIC_STRUCT n;
        EXPECT_EQ(string_to_numeric(text, &n, precision, scale), NUM_SUCCESS);
        Value* v = NewValue(pool);
        set_value_to_numeric(v, &n);
        return v;
    }
    Value* text(const char* s) {
        Value* v = NewValue(pool);
        EXPECT_EQ(set_value_to_string(v, s, SQL_NTS), 0);
        return v;
    }
    Value* date(int y, int m, int d) {
        SQL_DATE_STRUCT ds{static_cast<SQLSMALLINT>(y), static_cast<SQLUSMALLINT>(m),
                           static_cast<SQLUSMALLINT>(d)};
        Value* v = NewValue(pool);
        set_value_to_date(v, &ds);
        return v;
    }
    // A new Value is NULL until one of the setters fills it.
    Value* null() { return NewValue(pool); }

    // The last diagnostic as "SQLSTATE text".
    std::string error() {
        // Records count from 1, so the record count is also the number of the latest one. The
        // driver's message prefix is cut off to keep the expected strings short.
        int n = ErrorRecordCount(header_);
        if (n == 0) return "";
        const ErrorRecord* r = GetErrorRecord(header_, n);
        std::string msg = r->message;
        std::string prefix = CV_DIAG_PREFIX;
        if (msg.rfind(prefix, 0) == 0) msg = msg.substr(prefix.size());
        return std::string(r->sqlstate) + " " + msg;
    }
    void clear_errors() { SetupErrorHeader(header_, 0); }

    std::map<std::string, Value*> columns;
    std::vector<Value*> params;
    std::vector<Value*> rows;
    // Raise this whenever rows changes; run_subquery compares it with the version each query last
    // saw.
    int rows_version = 0;
    bool subquery_fails = false;
    bool fail_deferred = false;
    bool updating = false;
    const char* user = "alice";
    int subquery_runs = 0, deferred_reads = 0, time_calls = 0;

  private:
    ErrorHeader* header_;
    std::map<const QuerySpecification*, int> seen_version_;
};

// One parse of SELECT <expr> FROM t [WHERE <cond>].
class Parsed {
  public:
    // Parses on construction and reports failure through rc. Callers that can meet a bad statement
    // must look at rc before item() or where(), because those follow the tree without checks. The
    // text is kept as a member so that the buffer given to the parser lives as long as the tree.
    explicit Parsed(std::string sql) : text_(std::move(sql)) {
        root_ = cv_mem_alloc_handle(nullptr);
        handle_ = sql92_alloc_handle(root_);
        rc = sql92_parse(handle_, text_.data(), 0, nullptr);
    }
    ~Parsed() {
        // The parse handle was allocated from root_, so it is freed before root_ is released.
        sql92_free_handle(handle_);
        cv_mem_release_handle(root_);
    }
    // A copy would hold the same two handles and free them a second time.
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    // The unchecked casts rely on the statement being a single SELECT, which is the form the tests
    // here pass in.
    SelectProlog* prolog() const {
        return static_cast<SelectStmt*>(ListEnumerate(handle_->sql_tree->list, 0))
            ->query_expression->qspec->prolog;
    }
    // Counts from 0. The node comes back untyped because a select item can be a literal, a CASE,
    // an aggregate and so on; the evaluator tells them apart by the tag at the start of the node.
    void* item(int i = 0) const {
        return static_cast<SelectSublist*>(ListEnumerate(prolog()->select_list->list, i))->expr;
    }
    void* where() const { return prolog()->where; }
    std::string error() const { return sql92_geterror(handle_); }
    // Nodes and compiled patterns that a test attaches to the tree should come from this pool, so
    // that they live exactly as long as the tree does.
    MemHandle pool() const { return handle_->mem_handle; }

    int rc;

  private:
    std::string text_;
    MemHandle root_;
    PARSEHANDLE handle_;
};

const char* type_name(int t) {
    switch (t) {
        case VALUE_TYPE_INTEGER:
            return "INTEGER";
        case VALUE_TYPE_DOUBLE:
            return "DOUBLE";
        case VALUE_TYPE_STRING:
            return "STRING";
        case VALUE_TYPE_BIT:
            return "BIT";
        case VALUE_TYPE_BINARY:
            return "BINARY";
        case VALUE_TYPE_DATE:
            return "DATE";
        case VALUE_TYPE_TIME:
            return "TIME";
        case VALUE_TYPE_TIMESTAMP:
            return "TIMESTAMP";
        case VALUE_TYPE_NUMERIC:
            return "NUMERIC";
        case VALUE_TYPE_BIGINT:
            return "BIGINT";
        case VALUE_TYPE_INTERVAL_YEAR:
            return "INTERVAL_YEAR";
        case VALUE_TYPE_INTERVAL_DAY:
            return "INTERVAL_DAY";
        default:
            return "OTHER";
    }
}

// "TYPE text", "NULL", or "ERROR <sqlstate> <message>".
std::string render(FakeContext& ctx, Value* v) {
    // A null pointer is the evaluator's sign of failure and is different from a Value that is
    // NULL. The message is then taken from the context's last diagnostic.
    if (!v) return "ERROR " + ctx.error();
    std::string out;
    if (v->isnull) {
        out = "NULL";
    } else {
        char* t = value_as_text(v, ctx.memory());
        out = std::string(type_name(v->data_type)) + " " + (t ? t : "?");
        cv_mem_free(t);
    }
    // Takes over the value: it is released here, and the caller must not use the pointer after
    // this call.
    release_value(v);
    return out;
}

std::string truth_name(FakeContext& ctx, Value* v) {
    if (!v) return "ERROR " + ctx.error();
    // Reads the value as a three-valued truth, where a NULL shows up as UNKNOWN. Like render, this
    // function releases the value it is given.
    int t = get_trivalue_from_value(v);
    release_value(v);
    return t == VALUE_BOOL_TRUE ? "TRUE" : t == VALUE_BOOL_FALSE ? "FALSE" : "UNKNOWN";
}

// Columns every case can use: i = 1, z = 0, n = NULL (integer), s = 'abc',
// big = 9000000000, imax = 2147483647, d = 2024-02-29, p1 = 0.1000 and
// p2 = 0.2000 (NUMERIC(18,4)).
void standard_columns(FakeContext& ctx) {
    // The keys must be lower case, because column_value lowers the parser's upper-case names
    // before it looks them up.
    ctx.columns["i"] = ctx.integer(1);
    ctx.columns["z"] = ctx.integer(0);
    ctx.columns["n"] = ctx.null();
    ctx.columns["s"] = ctx.text("abc");
    ctx.columns["big"] = ctx.bigint(9000000000LL);
    ctx.columns["imax"] = ctx.integer(2147483647);
    ctx.columns["d"] = ctx.date(2024, 2, 29);
    ctx.columns["p1"] = ctx.numeric("0.1000", 18, 4);
    ctx.columns["p2"] = ctx.numeric("0.2000", 18, 4);
}

std::string value_of(FakeContext& ctx, const std::string& expr) {
    // The statement is parsed anew on each call, so nothing the evaluator caches in the tree
    // carries over to the next call. Tests that need such state keep their own Parsed. The result
    // is turned into a string before the tree is destroyed.
    Parsed p("SELECT " + expr + " FROM t");
    if (p.rc != SQL92_OK) return "PARSE " + p.error();
    // Old diagnostics go first, so that error() can show just what this evaluation posted.
    ctx.clear_errors();
    return render(ctx, eval_expression(ctx, p.item()));
}

// The flags go straight to eval_expression, so a test can ask for the AND short cut or for
// qualifier mode.
std::string truth_of(FakeContext& ctx, const std::string& cond, int flags = 0) {
    Parsed p("SELECT x FROM t WHERE " + cond);
    if (p.rc != SQL92_OK) return "PARSE " + p.error();
    ctx.clear_errors();
    return truth_name(ctx, eval_expression(ctx, p.where(), flags));
}

struct Case {
    const char* expr;
    const char* expected;
};

void run_values(const std::vector<Case>& cases) {
    // One context serves the whole table of cases, so a case that changed a column would affect
    // those after it.
    FakeContext ctx;
    standard_columns(ctx);
    for (const Case& c : cases) EXPECT_EQ(value_of(ctx, c.expr), c.expected) << c.expr;
}

void run_truths(const std::vector<Case>& cases) {
    FakeContext ctx;
    standard_columns(ctx);
    for (const Case& c : cases) EXPECT_EQ(truth_of(ctx, c.expr), c.expected) << c.expr;
}

// ---------------------------------------------------------------------------

TEST(EvalLogic, ThreeValuedAndOrNot) {
    // T: i = 1, F: i = 0, U: n = 1.
    const char* atoms[] = {"i = 1", "i = 0", "n = 1"};
    // Uses the same index as atoms: 0 is TRUE, 1 is FALSE, 2 is UNKNOWN.
    const char* names[] = {"TRUE", "FALSE", "UNKNOWN"};
    // Rows: left operand T, F, U; columns: right operand T, F, U.
    const char* and_table[3][3] = {
        {"TRUE", "FALSE", "UNKNOWN"}, {"FALSE", "FALSE", "FALSE"}, {"UNKNOWN", "FALSE", "UNKNOWN"}};
    const char* or_table[3][3] = {
        {"TRUE", "TRUE", "TRUE"}, {"TRUE", "FALSE", "UNKNOWN"}, {"TRUE", "UNKNOWN", "UNKNOWN"}};
    const char* not_table[3] = {"FALSE", "TRUE", "UNKNOWN"};
    FakeContext ctx;
    standard_columns(ctx);
    // Covers the nine operand pairs. For a = 2 and b = 1 the condition is "n = 1 AND i = 0": the
    // FALSE right side settles the AND in spite of the NULL, while the OR of the same two stays
    // UNKNOWN.
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(truth_of(ctx, atoms[a]), names[a]);
        EXPECT_EQ(truth_of(ctx, std::string("NOT (") + atoms[a] + ")"), not_table[a]) << atoms[a];
        for (int b = 0; b < 3; ++b) {
            std::string l = atoms[a], r = atoms[b];
            EXPECT_EQ(truth_of(ctx, l + " AND " + r), and_table[a][b]) << l << " AND " << r;
            EXPECT_EQ(truth_of(ctx, l + " OR " + r), or_table[a][b]) << l << " OR " << r;
            // NOT over the compound (the parser pushes it inwards).
            EXPECT_EQ(truth_of(ctx, "NOT (" + l + " AND " + r + ")"),
                      not_table[std::string(and_table[a][b]) == "TRUE"    ? 0
                                : std::string(and_table[a][b]) == "FALSE" ? 1
                                                                          : 2]);
            // The short cut for AND (a left side that is not TRUE ends it) is
            // TRUE exactly when the full AND is.
            EXPECT_EQ(truth_of(ctx, l + " AND " + r, EVAL_STOPONAND) == "TRUE",
                      std::string(and_table[a][b]) == "TRUE")
                << l << " AND " << r;
        }
    }
}

// Since the parser pushes NOT inwards, a BOOL_NOT node is built by hand here to reach the
// evaluator's own branch for it. The node sits on the stack and borrows its operand from the
// parsed tree, so p must outlive the evaluation.
TEST(EvalLogic, BoolNotNodeAndBadOperator) {
    FakeContext ctx;
    standard_columns(ctx);
    const char* atoms[] = {"i = 1", "i = 0", "n = 1"};
    const char* expected[] = {"FALSE", "TRUE", "UNKNOWN"};
    for (int a = 0; a < 3; ++a) {
        Parsed p(std::string("SELECT x FROM t WHERE ") + atoms[a]);
        Expression not_node{T_Expression, BOOL_NOT, 0, static_cast<Expression*>(p.where()),
                            nullptr,      0};
        EXPECT_EQ(truth_name(ctx, eval_expression(ctx, &not_node)), expected[a]);
    }
    Parsed p("SELECT x FROM t WHERE i = 1");
    // An operator code that the evaluator does not handle has to give a diagnostic rather than
    // some truth value.
    Expression bad{T_Expression, 9, 0, static_cast<Expression*>(p.where()), nullptr, 0};
    EXPECT_EQ(truth_name(ctx, eval_expression(ctx, &bad)),
              "ERROR HY000 Unexpected bool expression");
    // A node whose tag is not an expression type. Both entry points must refuse it:
    // eval_expression with a null pointer, check_expression with -1.
    Node unknown{T_Privilege};
    EXPECT_EQ(render(ctx, eval_expression(ctx, &unknown)),
              "ERROR HY000 Unexpected type in eval expr");
    // Starts at 1 so that the test can tell that a failing check also resets the result to 0.
    int result = 1;
    EXPECT_EQ(check_expression(ctx, &unknown, &result), -1);
    EXPECT_EQ(result, 0);
}

// Even "n = n" is UNKNOWN, because a NULL is not equal to itself, and negating UNKNOWN leaves it
// UNKNOWN. IS NULL and IS NOT NULL always settle on TRUE or FALSE here.
TEST(EvalLogic, NullComparisonsSelectNothing) {
    run_truths({
        {"n = n", "UNKNOWN"},
        {"n = 1", "UNKNOWN"},
        {"NOT (n = 1)", "UNKNOWN"},
        {"n <> 1", "UNKNOWN"},
        {"n IS NULL", "TRUE"},
        {"i IS NULL", "FALSE"},
        {"n IS NOT NULL", "FALSE"},
        {"NOT (n IS NULL)", "FALSE"},
    });
    FakeContext ctx;
    standard_columns(ctx);
    // check_expression folds FALSE and UNKNOWN into 0, since a row is selected just when its
    // condition is TRUE. The starting value -5 shows that the result is really written.
    for (const char* cond : {"n = 1", "NOT (n = 1)", "i = 0"}) {
        Parsed p(std::string("SELECT x FROM t WHERE ") + cond);
        int result = -5;
        EXPECT_EQ(check_expression(ctx, p.where(), &result), 0);
        EXPECT_EQ(result, 0) << cond;
    }
    Parsed p("SELECT x FROM t WHERE i = 1");
    int result = 0;
    EXPECT_EQ(check_expression(ctx, p.where(), &result), 0);
    EXPECT_EQ(result, 1);
}

TEST(EvalLogic, WhereCheckStopsAtAnAndThatCannotBeTrue) {
    // The right side would fail (division by zero): a WHERE check does not
    // reach it once the left side is FALSE or UNKNOWN, and does when TRUE.
    FakeContext ctx;
    standard_columns(ctx);
    // rc is the success of the check and result is whether the row qualifies. In the third case
    // the left side is TRUE, so the division runs, rc is -1 and the result is still set to 0.
    struct Case {
        const char* cond;
        int rc, result;
    } cases[] = {{"i = 0 AND 1 / 0 = 1", 0, 0},
                 {"n = 1 AND 1 / 0 = 1", 0, 0},
                 {"i = 1 AND 1 / 0 = 1", -1, 0},
                 {"i = 1 AND i = 1 AND n IS NULL", 0, 1}};
    for (const Case& c : cases) {
        Parsed p(std::string("SELECT x FROM t WHERE ") + c.cond);
        int result = -5;
        EXPECT_EQ(check_expression(ctx, p.where(), &result), c.rc) << c.cond;
        EXPECT_EQ(result, c.result) << c.cond;
    }
}

// Integer division cuts towards zero, so -7 / 2 is -3. A NULL operand wins over a zero divisor, so
// "n / 0" is NULL and not an error. An integer overflow is an error and does not widen to BIGINT.
// For p2 / 3, 0.2000 / 3 is 0.06666..., which is rounded at six decimals to 0.066667.
TEST(EvalArithmetic, IntegersDoublesAndExactNumerics) {
    run_values({
        {"7 / 2", "INTEGER 3"},
        {"-7 / 2", "INTEGER -3"},
        {"7 / -2", "INTEGER -3"},
        {"7.0 / 2", "DOUBLE 3.5"},  // a short decimal literal is a double
        {"1 + 2.5", "DOUBLE 3.5"},
        {"i * 3 - 4", "INTEGER -1"},
        {"-i", "INTEGER -1"},
        {"-n", "NULL"},
        {"i + n", "NULL"},
        {"n / 0", "NULL"},
        {"1 / 0", "ERROR 22012 Division by zero"},
        {"1.5 / 0", "ERROR 22012 Division by zero"},
        {"1 / 0.0", "ERROR 22012 Division by zero"},
        {"1.0000000 / 0", "ERROR 22012 Division by zero"},  // seven decimals: an exact numeric
        {"i / z", "ERROR 22012 Division by zero"},
        {"imax + 1", "ERROR 22003 Numeric value out of range"},
        {"imax - 1", "INTEGER 2147483646"},
        // Exact numerics: 0.1 + 0.2 with no binary rounding.
        {"0.1000000 + 0.2000000", "NUMERIC 0.3000000"},
        {"p1 + p2", "NUMERIC 0.3000"},
        {"p1 * 3", "NUMERIC 0.3000"},
        {"p1 - p2", "NUMERIC -0.1000"},
        {"-p1", "NUMERIC -0.1000"},
        // 1 / 3 at the minimum quotient scale of six, rounded half away.
        {"1.0000000 / 3", "NUMERIC 0.3333333"},
        {"p2 / 3", "NUMERIC 0.066667"},
        {"big + 1", "BIGINT 9000000001"},
        {"big / 7", "BIGINT 1285714285"},
        {"big * 0.5", "DOUBLE 4500000000"},
    });
}

// In binary doubles 0.1 + 0.2 comes out slightly above 0.3, so the first case holds only because
// double equality allows a small tolerance. The tolerance has to be the same for "<>", or both
// comparisons could be TRUE for one pair.
TEST(EvalArithmetic, DoubleEqualityAndItsNegation) {
    run_truths({
        {"0.1 + 0.2 = 0.3", "TRUE"},
        // "<>" is the negation of "=": never both TRUE.
        {"0.1 + 0.2 <> 0.3", "FALSE"},
        {"NOT (0.1 + 0.2 = 0.3)", "FALSE"},
        {"1 = 1.0", "TRUE"},
        {"1 <> 1.0", "FALSE"},
        {"1.0000001 = 1.0", "TRUE"},  // exact numeric against a double: six decimals
        {"1.000001 = 1.0", "FALSE"},  // two doubles differing in the sixth decimal
        {"1.000001 <> 1.0", "TRUE"},
        {"p1 = 0.1", "TRUE"},
        {"p1 < p2", "TRUE"},
        {"p1 + p2 = 0.3000000", "TRUE"},
        {"big > i", "TRUE"},
        {"big = 9000000000", "TRUE"},  // a ten-digit literal is an exact numeric
        {"2 > 1.5", "TRUE"},
        {"i >= 1", "TRUE"},
        {"i <= 0", "FALSE"},
    });
}

// A number added to a date counts days, and added to a time counts seconds: 23:00:00 plus 7200
// seconds is 01:00:00 on the next day. A date plus a number becomes a TIMESTAMP, but a date plus
// an interval stays a DATE. From 2024-02-29, 366 days lead to 2025-03-01.
TEST(EvalArithmetic, DatesTimesAndIntervals) {
    run_values({
        // DATE + n days gives a TIMESTAMP; 2024 is a leap year, 2023 is not.
        {"{d '2024-02-28'} + 1", "TIMESTAMP 2024-02-29 00:00:00"},
        {"{d '2023-02-28'} + 1", "TIMESTAMP 2023-03-01 00:00:00"},
        {"{d '2024-03-01'} - 1", "TIMESTAMP 2024-02-29 00:00:00"},
        {"1 + {d '2024-12-31'}", "TIMESTAMP 2025-01-01 00:00:00"},
        {"d + 366", "TIMESTAMP 2025-03-01 00:00:00"},
        // Half a day is 43200 seconds.
        {"{ts '2024-01-31 12:00:00'} + 0.5", "TIMESTAMP 2024-02-01 00:00:00"},
        // A time moves by seconds, on the statement's date (2024-05-06).
        {"{t '23:00:00'} + 7200", "TIMESTAMP 2024-05-07 01:00:00"},
        // Month arithmetic cuts to the end of a shorter month.
        {"{d '2024-01-31'} + INTERVAL '1' MONTH", "DATE 2024-02-29"},
        {"{d '2023-01-31'} + INTERVAL '1' MONTH", "DATE 2023-02-28"},
        {"{d '2024-02-29'} + INTERVAL '1' YEAR", "DATE 2025-02-28"},
        {"{d '2024-03-31'} - INTERVAL '1' MONTH", "DATE 2024-02-29"},
        {"INTERVAL '2' DAY * 3", "INTERVAL_DAY 6"},
        {"INTERVAL '1' DAY / 0", "ERROR 22012 Division by zero"},
        {"d + n", "NULL"},
    });
}

// Text on either side turns the other operand into text, as in "i || s" giving 1abc, and "+" joins
// text just as "||" does. A NULL on either side makes the whole result NULL. An exact numeric
// keeps its scale, so 0.1000 is not shortened to 0.1.
TEST(EvalArithmetic, Concatenation) {
    run_values({
        {"'ab' || 'cd'", "STRING abcd"},
        {"'ab' + 'cd'", "STRING abcd"},
        {"s || '-' || s", "STRING abc-abc"},
        {"'ab' || n", "NULL"},
        {"n || 'ab'", "NULL"},
        {"'n' || 5", "STRING n5"},
        {"'x' + 1.5", "STRING x1.5"},
        {"'d' || d", "STRING d2024-02-29"},
        {"i || s", "STRING 1abc"},
        {"p1 || ''", "STRING 0.1000"},
        {"'é' || 'ü'", "STRING éü"},
    });
}

// Text compared with a date, time or timestamp is converted to that type first, and text that does
// not convert is an error, not UNKNOWN. 2023-02-29 fails because 2023 has no such day. A date
// against a timestamp counts as midnight, so it is less than 00:00:01 on the same day. Each
// operator has its own message for unsupported types.
TEST(EvalCompare, TextDatesAndUnsupportedTypes) {
    run_truths({
        {"'abc' < 'abd'", "TRUE"},
        {"'abc' = 'ABC'", "FALSE"},
        {"'ab' < 'abc'", "TRUE"},
        {"s = 'abc'", "TRUE"},
        {"{d '2024-01-02'} = '2024-01-02'", "TRUE"},
        {"'2024-01-02' < {d '2024-01-03'}", "TRUE"},
        {"d > '2024-02-28'", "TRUE"},
        {"{ts '2024-01-02 10:00:00'} > '2024-01-02'", "TRUE"},
        {"{ts '2024-01-02 10:00:00'} = '2024-01-02 10:00:00'", "TRUE"},
        {"{t '10:00:00'} < '10:00:01'", "TRUE"},
        {"{d '2024-01-02'} < {ts '2024-01-02 00:00:01'}", "TRUE"},
        {"{d '2024-01-02'} = 'junk'", "ERROR 22012 Invalid date value"},
        {"{d '2024-01-02'} = '2023-02-29'", "ERROR 22012 Invalid date value"},
        {"{t '10:00:00'} = 'x'", "ERROR 22012 Invalid time value"},
        {"{ts '2024-01-02 10:00:00'} > '2024-13-01'", "ERROR 22012 Invalid timestamp value"},
        {"INTERVAL '1' DAY < INTERVAL '25' HOUR", "TRUE"},
        {"i = INTERVAL '1' DAY", "ERROR HY000 Unsupported type in equal compare"},
        {"i <> INTERVAL '1' DAY", "ERROR HY000 Unsupported type in notequal compare"},
        {"d < INTERVAL '1' DAY", "ERROR HY000 Unsupported type in lessthan compare"},
        {"d <= INTERVAL '1' DAY", "ERROR HY000 Unsupported type in lessthaneq compare"},
        {"d > INTERVAL '1' DAY", "ERROR HY000 Unsupported type in greaterthan compare"},
        {"d >= INTERVAL '1' DAY", "ERROR HY000 Unsupported type in greaterthaneq compare"},
    });
}

// LIKE ignores case, although "=" on text does not, and "?" and "*" work like "_" and "%". In
// 'abcbcd' LIKE 'a%bcd' the first "bc" is followed by "b", so the matcher must go back and let "%"
// take more. "mississippi" holds "is" twice, so the pattern asking for three fails. An escape with
// nothing after it is an error.
TEST(EvalLike, PatternsEscapesAndCharacters) {
    run_truths({
        {"'Abc' LIKE 'aB%'", "TRUE"},
        {"'xabc' LIKE 'a%'", "FALSE"},
        {"'aab' LIKE 'ab%'", "FALSE"},
        {"'a_c' LIKE 'a\\_c'", "TRUE"},
        {"'abc' LIKE 'a\\_c'", "FALSE"},
        {"'abc' LIKE 'a?c'", "TRUE"},
        {"'abc' LIKE 'a_c'", "TRUE"},
        {"'abc' LIKE 'a*'", "TRUE"},
        {"'abc' LIKE 'abc_'", "FALSE"},
        {"'' LIKE ''", "TRUE"},
        {"'a' LIKE ''", "FALSE"},
        {"'' LIKE '%'", "TRUE"},
        {"'a%c' LIKE 'a!%c' ESCAPE '!'", "TRUE"},
        {"'abc' LIKE 'a!%c' ESCAPE '!'", "FALSE"},
        {"'a!c' LIKE 'a!!c' ESCAPE '!'", "TRUE"},
        {"'abcbcd' LIKE 'a%bcd'", "TRUE"},
        {"'mississippi' LIKE '%issip%'", "TRUE"},
        {"'mississippi' LIKE '%is%is%is%'", "FALSE"},
        {"'aXbXc' LIKE '%X%X%'", "TRUE"},
        // One multi-byte character matches one "_"; letters fold beyond ASCII.
        {"'é' LIKE '_'", "TRUE"},
        {"'éa' LIKE '_'", "FALSE"},
        {"'Ünïcode' LIKE 'ü_Ï%'", "TRUE"},
        {"'ΣΟΦΙΑ' LIKE 'σοφια'", "TRUE"},
        {"'Привет' LIKE 'пр%ЕТ'", "TRUE"},
        {"'Straße' LIKE 'STRA_E'", "TRUE"},
        {"n LIKE 'a%'", "UNKNOWN"},
        {"'abc' NOT LIKE 'a%'", "FALSE"},
        {"'abc' NOT LIKE 'b%'", "TRUE"},
        {"NOT ('abc' LIKE 'b%')", "TRUE"},
        {"'abc' LIKE 'ab\\'", "ERROR 22025 Invalid escape sequence"},
    });
}

TEST(EvalLike, CompiledPatternsAndFixedParts) {
    // start is the literal text before the first wildcard, with escapes resolved, and end is the
    // same text with its last character moved to the next code: "abc" gives "abd", and "xyz" gives
    // "xy{". chars counts characters and not bytes, so "é" is 1. A leading wildcard leaves both
    // strings empty.
    struct Fixed {
        const char* pattern;
        const char* start;
        const char* end;
        int chars;
    };
    for (const Fixed& f : std::vector<Fixed>{{"abc%", "abc", "abd", 3},
                                             {"a\\%b%", "a%b", "a%c", 3},
                                             {"%x", "", "", 0},
                                             {"ab_c", "ab", "ac", 2},
                                             {"é_", "é", "ê", 1},
                                             {"xyz", "xyz", "xy{", 3}}) {
        Parsed p(std::string("SELECT x FROM t WHERE c LIKE '") + f.pattern + "'");
        ASSERT_EQ(p.rc, SQL92_OK) << p.error();
        auto* like = static_cast<LikePredicate*>(p.where());
        // No context is needed here, because the pattern is a literal and can be compiled before
        // execution.
        ASSERT_EQ(compile_like(*like, p.pool(), nullptr), 0);
        ASSERT_NE(like->regexp, nullptr);
        char start[64], end[64];
        EXPECT_EQ(get_like_start_string(*like, start, sizeof start), f.chars) << f.pattern;
        EXPECT_EQ(get_like_end_string(*like, end, sizeof end), f.chars) << f.pattern;
        EXPECT_STREQ(start, f.start);
        EXPECT_STREQ(end, f.end);
    }
    // The start string never splits a character: "é" needs two bytes.
    {
        Parsed p("SELECT x FROM t WHERE c LIKE 'aé%'");
        auto* like = static_cast<LikePredicate*>(p.where());
        ASSERT_EQ(compile_like(*like, p.pool(), nullptr), 0);
        // Room for two bytes and the terminator. "a" plus the two bytes of "é" would need four, so
        // the result has to stop after "a" rather than keep half a character.
        char small[3];
        EXPECT_EQ(get_like_start_string(*like, small, sizeof small), 1);
        EXPECT_STREQ(small, "a");
    }
    // Codes of a compiled program.
    {
        std::string program;
        ASSERT_TRUE(compile_like_pattern("a%_\\*", 5, nullptr, program));
        // The pattern a%_\* becomes 01 a, 04, 02, 01 * and 03: a literal character follows a 01,
        // and the escaped star is stored as such a literal. The string is written in two pieces
        // because \x01 directly followed by "a" would be read as one longer hex escape.
        EXPECT_EQ(program, std::string("\x01"
                                       "a\x04\x02\x01*\x03"));
        // An escape character at the very end has nothing to protect, so compiling fails, with the
        // default backslash as well as with an escape character given by the caller.
        EXPECT_FALSE(compile_like_pattern("ab\\", 3, nullptr, program));
        EXPECT_FALSE(compile_like_pattern("ab!", 3, "!", program));
    }
    // Compiled once, matched per row; a bad pattern does not compile.
    FakeContext ctx;
    {
        Parsed p("SELECT x FROM t WHERE c LIKE 'a%'");
        auto* like = static_cast<LikePredicate*>(p.where());
        ASSERT_EQ(compile_like(*like, p.pool(), nullptr), 0);
        EXPECT_EQ(check_like(*like, *ctx.text("ABC")), 1);
        EXPECT_EQ(check_like(*like, *ctx.text("bac")), 0);
        // check_like answers just 1 or 0, and a NULL subject gives 0. The UNKNOWN that a NULL
        // needs in SQL has to come from the code that calls it.
        EXPECT_EQ(check_like(*like, *ctx.null()), 0);
        ctx.columns["c"] = ctx.text("alpha");
        EXPECT_EQ(truth_name(ctx, eval_expression(ctx, like)), "TRUE");
        // A condition handed to the data access layer: LIKE gives NULL.
        Value* q = eval_expression(ctx, like, EVAL_QUALIFIER);
        // A non-null pointer means that the evaluation succeeded; the value it points to is NULL,
        // which leaves the condition undecided instead of failed.
        ASSERT_NE(q, nullptr);
        EXPECT_NE(q->isnull, 0);
        release_value(q);
    }
    {
        Parsed p("SELECT x FROM t WHERE c LIKE 'a\\'");
        auto* like = static_cast<LikePredicate*>(p.where());
        EXPECT_EQ(compile_like(*like, p.pool(), nullptr), -1);
    }
    // A parameter pattern: compiled at execution, through the context.
    {
        Parsed p("SELECT x FROM t WHERE c LIKE ?");
        ASSERT_EQ(p.rc, SQL92_OK) << p.error();
        auto* like = static_cast<LikePredicate*>(p.where());
        // Without a context a parameter has no value yet, so compiling succeeds but leaves regexp
        // null, and the pattern is worked out during evaluation.
        EXPECT_EQ(compile_like(*like, p.pool(), nullptr), 0);
        EXPECT_EQ(like->regexp, nullptr);
        // Against "alpha" the "%" takes "al", "ph" matches itself and "_" takes the last "a".
        ctx.params = {ctx.text("%ph_")};
        ctx.columns["c"] = ctx.text("alpha");
        EXPECT_EQ(truth_name(ctx, eval_expression(ctx, like)), "TRUE");
        // The same tree now sees a NULL pattern and gives UNKNOWN, so the evaluation before it did
        // not fix the earlier pattern in the predicate.
        ctx.params = {ctx.null()};
        EXPECT_EQ(truth_name(ctx, eval_expression(ctx, like)), "UNKNOWN");
        ctx.params = {ctx.text("b%")};
        // With a context, compile_like can read the parameter and prepare the pattern ahead of the
        // evaluation.
        ASSERT_EQ(compile_like(*like, p.pool(), &ctx), 0);
        EXPECT_EQ(truth_name(ctx, eval_expression(ctx, like)), "FALSE");
    }
}

// 3 IN (1, n) is UNKNOWN because the NULL might be 3, but in 1 IN (n, 1) the real match settles
// the question despite the NULL. NOT IN turns TRUE and FALSE round and leaves UNKNOWN as it is.
TEST(EvalIn, ValueListsWithNulls) {
    run_truths({
        {"1 IN (1, 2)", "TRUE"},
        {"3 IN (1, 2)", "FALSE"},
        {"3 IN (1, n)", "UNKNOWN"},
        {"1 IN (n, 1)", "TRUE"},
        {"n IN (1, 2)", "UNKNOWN"},
        {"3 NOT IN (1, 2)", "TRUE"},
        {"1 NOT IN (1, 2)", "FALSE"},
        {"3 NOT IN (1, n)", "UNKNOWN"},
        {"s IN ('x', 'abc')", "TRUE"},
        {"d IN ({d '2024-02-29'})", "TRUE"},
        {"i BETWEEN 0 AND 2", "TRUE"},
        {"i NOT BETWEEN 0 AND 2", "FALSE"},
        {"n BETWEEN 0 AND 2", "UNKNOWN"},
    });
    // The same through an IN record that carries its list.
    FakeContext ctx;
    standard_columns(ctx);
    struct ListCase {
        const char* operand;
        const char* list;
        int notin;
        const char* expected;
    };
    for (const ListCase& c : std::vector<ListCase>{{"1", "1, 2", 0, "TRUE"},
                                                   {"3", "1, 2", 0, "FALSE"},
                                                   {"3", "1, n", 0, "UNKNOWN"},
                                                   {"n", "1", 0, "UNKNOWN"},
                                                   {"3", "1, 2", 1, "TRUE"},
                                                   {"3", "1, n", 1, "UNKNOWN"},
                                                   {"1", "n, 1", 1, "FALSE"}}) {
        // A select list is a handy way to have the operand and the list members parsed: "SELECT 3,
        // 1, n FROM t" gives the operand as item 0 and the members as items 1 and 2.
        Parsed p(std::string("SELECT ") + c.operand + ", " + c.list + " FROM t");
        ASSERT_EQ(p.rc, SQL92_OK) << p.error();
        auto* list = static_cast<List*>(newNode(sizeof(List), T_List, p.pool()));
        int count = ListCount(p.prolog()->select_list->list);
        // Starts at 1 to skip the operand. ListAppend returns the list to use from then on, so its
        // result must be stored back. The list and its members belong to the parse and go away
        // with it.
        for (int k = 1; k < count; ++k) list->list = ListAppend(p.item(k), list->list, p.pool());
        // Value-initialised so that the fields not set below are zero; the predicate then has a
        // list and no subquery.
        InPredicate in{};
        in.type = T_InPredicate;
        in.expr = static_cast<Expression*>(p.item(0));
        in.notin = c.notin;
        in.in_list = list;
        EXPECT_EQ(truth_name(ctx, eval_expression(ctx, &in)), c.expected)
            << c.operand << " " << c.list;
    }
}

TEST(EvalSubquery, InWithLookupTree) {
    FakeContext ctx;
    standard_columns(ctx);
    // Both predicates are parsed once and evaluated many times, because the lookup tree is kept
    // between evaluations. truth_of would parse again on each call and never meet an old tree.
    Parsed in("SELECT x FROM t WHERE i IN (SELECT y FROM u)");
    Parsed not_in("SELECT x FROM t WHERE i NOT IN (SELECT y FROM u)");
    ASSERT_EQ(in.rc, SQL92_OK) << in.error();
    auto check = [&](Parsed& p, const char* expected, const char* what) {
        EXPECT_EQ(truth_name(ctx, eval_expression(ctx, p.where())), expected) << what;
    };
    ctx.rows = {};
    ++ctx.rows_version;
    check(in, "UNKNOWN", "IN over an empty subquery");
    check(not_in, "TRUE", "NOT IN over an empty subquery");

    // The match for 1 is in the second row, so the first row alone is not enough for the answer.
    ctx.rows = {ctx.integer(5), ctx.integer(1)};
    ++ctx.rows_version;
    check(in, "TRUE", "1 IN (5, 1)");
    check(not_in, "FALSE", "1 NOT IN (5, 1)");
    ctx.columns["i"] = ctx.integer(3);
    // No row equals 3, so the evaluator has to read to the end before it can say FALSE. The repeat
    // below must reach the same answer from the tree.
    check(in, "FALSE", "3 IN (5, 1): rows read to the end, tree complete");
    check(in, "FALSE", "3 IN (5, 1) from the tree");
    ctx.columns["i"] = ctx.integer(5);
    check(in, "TRUE", "5 IN (5, 1) from the tree");
    // The tree was built from INTEGER values, so finding the DOUBLE 5.0 in it needs keys that do
    // not depend on the number's type.
    ctx.columns["i"] = ctx.dbl(5.0);
    check(in, "TRUE", "5.0 IN (5, 1): numbers of every type share keys");
    // A re-run correlated subquery builds a new tree.
    ctx.rows = {ctx.integer(7)};
    // The new version makes the fake report a re-run, and the old keys 5 and 1 have to be dropped.
    // If they were kept, the next check would still find 5.
    ++ctx.rows_version;
    check(in, "FALSE", "5 IN (7) after a re-run");
    ctx.columns["i"] = ctx.integer(7);
    check(in, "TRUE", "7 IN (7)");

    // NULLs: a NULL row keeps NOT IN from being TRUE, on every evaluation.
    ctx.rows = {ctx.integer(1), ctx.null()};
    ++ctx.rows_version;
    ctx.columns["i"] = ctx.integer(3);
    check(not_in, "FALSE", "3 NOT IN (1, NULL)");
    // The second evaluation can work from the tree, so the presence of a NULL row has to be
    // remembered together with the keys.
    check(not_in, "FALSE", "3 NOT IN (1, NULL) again");
    ctx.columns["i"] = ctx.integer(1);
    check(in, "TRUE", "1 IN (1, NULL)");
    ctx.columns["i"] = ctx.null();
    check(in, "FALSE", "NULL IN (1, NULL)");
    // A NULL operand reads no value into the tree.
    ctx.rows = {ctx.integer(4)};
    ++ctx.rows_version;
    // The first evaluation after the re-run has a NULL operand. It must not mark the tree as
    // complete, or the 4 looked up next would be missed.
    check(in, "FALSE", "NULL IN (4)");
    ctx.columns["i"] = ctx.integer(4);
    check(in, "TRUE", "4 IN (4) after a NULL operand");

    // The subquery is started on every evaluation, so a failing run is reported even though a tree
    // with the key 4 already exists.
    ctx.subquery_fails = true;
    check(in, "ERROR HY000 Rowset error in sub query", "rowset failure");
}

// A scalar subquery with rows 1 and 2 is an error although its first row equals i. EXISTS counts
// rows and not values, so a single NULL row makes it TRUE. For 2 > ANY over 3 and 1 the first row
// fails and the second decides, and for 2 = ANY a leading NULL does not end the search.
TEST(EvalSubquery, ScalarExistsAndQuantified) {
    FakeContext ctx;
    standard_columns(ctx);
    struct SubCase {
        const char* cond;
        std::vector<int> rows;  // -1 stands for NULL
        const char* expected;
    };
    for (const SubCase& c : std::vector<SubCase>{
             {"i = (SELECT y FROM u)", {1}, "TRUE"},
             {"i = (SELECT y FROM u)", {2}, "FALSE"},
             {"i = (SELECT y FROM u)", {}, "FALSE"},
             {"i = (SELECT y FROM u)", {-1}, "UNKNOWN"},
             {"i = (SELECT y FROM u)", {1, 2}, "ERROR HY000 Sub query has more than one row"},
             {"EXISTS (SELECT y FROM u)", {}, "FALSE"},
             {"EXISTS (SELECT y FROM u)", {-1}, "TRUE"},
             {"NOT EXISTS (SELECT y FROM u)", {}, "TRUE"},
             {"NOT EXISTS (SELECT y FROM u)", {3}, "FALSE"},
             {"2 > ALL (SELECT y FROM u)", {1, 0}, "TRUE"},
             {"2 > ALL (SELECT y FROM u)", {1, 3}, "FALSE"},
             {"2 > ALL (SELECT y FROM u)", {}, "UNKNOWN"},
             {"2 > ALL (SELECT y FROM u)", {1, -1}, "FALSE"},
             {"2 > ANY (SELECT y FROM u)", {3, 1}, "TRUE"},
             {"2 > ANY (SELECT y FROM u)", {3}, "FALSE"},
             {"2 > SOME (SELECT y FROM u)", {}, "FALSE"},
             {"2 = ANY (SELECT y FROM u)", {-1, 2}, "TRUE"},
             {"NOT (2 > ALL (SELECT y FROM u))", {1, 3}, "TRUE"},
             {"NOT (2 > ANY (SELECT y FROM u))", {3}, "TRUE"},
         }) {
        // Rows and version change together for each case, so no case can be answered from the rows
        // of the one before.
        ctx.rows.clear();
        ++ctx.rows_version;
        for (int r : c.rows) ctx.rows.push_back(r < 0 ? ctx.null() : ctx.integer(r));
        ctx.clear_errors();
        EXPECT_EQ(truth_of(ctx, c.cond), c.expected)
            << c.cond << " over " << c.rows.size() << " rows";
    }
    ctx.subquery_fails = true;
    EXPECT_EQ(truth_of(ctx, "EXISTS (SELECT y FROM u)"), "ERROR HY000 Rowset error in sub query");
    EXPECT_EQ(truth_of(ctx, "i = (SELECT y FROM u)"), "ERROR HY000 Rowset error in sub query");
}

// A NULL matches no WHEN: in "CASE i WHEN n ... WHEN 1" the comparison with n is UNKNOWN, so the
// second branch is taken. With no matching branch and no ELSE the result is NULL. The chosen value
// keeps its own type, so 1 stays an INTEGER although the ELSE is 2.5.
TEST(EvalConditional, CaseNullIfCoalesce) {
    run_values({
        {"CASE i WHEN 1 THEN 'one' ELSE 'other' END", "STRING one"},
        {"CASE n WHEN 1 THEN 'one' ELSE 'other' END", "STRING other"},
        {"CASE i WHEN n THEN 'null' WHEN 1 THEN 'one' END", "STRING one"},
        {"CASE WHEN n = 1 THEN 'a' WHEN i = 1 THEN 'b' END", "STRING b"},
        {"CASE WHEN i = 0 THEN 'a' END", "NULL"},
        {"CASE WHEN i = 1 THEN 1 ELSE 2.5 END", "INTEGER 1"},
        {"NULLIF(i, 1)", "NULL"},
        {"NULLIF(i, 2)", "INTEGER 1"},
        {"NULLIF(n, 1)", "NULL"},
        {"NULLIF(s, 'abd')", "STRING abc"},
        {"COALESCE(n, 2, 3)", "INTEGER 2"},
        {"COALESCE(n, n)", "NULL"},
        {"COALESCE(s, 'x')", "STRING abc"},
    });
    // The CASE's result type converts the chosen value.
    FakeContext ctx;
    standard_columns(ctx);
    Parsed p("SELECT CASE WHEN i = 1 THEN 1 ELSE 2.5 END FROM t");
    auto* c = static_cast<CaseExpression*>(p.item());
    // Set by hand on the parsed node. The same CASE that gave INTEGER 1 in the table above now
    // gives DOUBLE 1.
    c->target_sql_type = SQL_DOUBLE;
    EXPECT_EQ(render(ctx, eval_expression(ctx, c)), "DOUBLE 1");
}

TEST(EvalLeaves, LiteralsParametersColumnsAndFunctions) {
    FakeContext ctx;
    standard_columns(ctx);
    // One instant per execution, fraction 0.
    EXPECT_EQ(value_of(ctx, "CURRENT_TIMESTAMP"), "TIMESTAMP 2024-05-06 10:11:12");
    EXPECT_EQ(value_of(ctx, "CURRENT_DATE"), "DATE 2024-05-06");
    EXPECT_EQ(value_of(ctx, "CURRENT_TIME"), "TIME 10:11:12");
    EXPECT_EQ(truth_of(ctx, "CURRENT_TIMESTAMP = CURRENT_TIMESTAMP"), "TRUE");
    EXPECT_EQ(value_of(ctx, "USER"), "STRING alice");
    // A null user name is a valid state and gives SQL NULL, not an error.
    ctx.user = nullptr;
    EXPECT_EQ(value_of(ctx, "USER"), "NULL");

    // Two values are bound, so ids 0 and 1 exist. In "? + ? + ?" the third mark has id 2 and
    // fails, and the NULL already reached by 41 + NULL does not hide that error.
    ctx.params = {ctx.integer(41), ctx.null()};
    EXPECT_EQ(value_of(ctx, "? + 1"), "INTEGER 42");
    EXPECT_EQ(value_of(ctx, "? + ?"), "NULL");
    EXPECT_EQ(value_of(ctx, "? + ? + ?"), "ERROR HY000 Parameter not bound");

    // Pointer literals give the value they designate.
    int32_t target = 12;
    Value pointer{};
    // The evaluator chooses its branch by this tag, so a hand-made Value needs it set before use.
    pointer.type = T_Value;
    pointer.data_type = VALUE_TYPE_PINT4;
    // The value holds an address, so target has to be alive when the expression is evaluated.
    pointer.x.pival = &target;
    EXPECT_EQ(render(ctx, eval_expression(ctx, &pointer)), "INTEGER 12");
    Value identity{};
    identity.type = T_Value;
    identity.data_type = VALUE_TYPE_IDENTITY;
    EXPECT_EQ(render(ctx, eval_expression(ctx, &identity)), "INTEGER 77");

    // A deferred column is read once, when first used.
    Value* lazy = ctx.integer(0);
    // The stored 0 is a placeholder. The read replaces it with 99, so "lazy + 1" gives 100, where
    // using the placeholder would give 1.
    lazy->deferred_read = 1;
    ctx.columns["lazy"] = lazy;
    EXPECT_EQ(value_of(ctx, "lazy + 1"), "INTEGER 100");
    // The flag was cleared in the stored Value, so the second evaluation finds 99 there and the
    // read count stays at 1.
    EXPECT_EQ(value_of(ctx, "lazy + 1"), "INTEGER 100");
    EXPECT_EQ(ctx.deferred_reads, 1);
    Value* broken = ctx.integer(0);
    broken->deferred_read = 1;
    ctx.columns["broken"] = broken;
    // From here on deferred reads fail. A failed read and a column that does not exist end in the
    // same message.
    ctx.fail_deferred = true;
    EXPECT_EQ(value_of(ctx, "broken"), "ERROR HY000 Data Read Error");
    EXPECT_EQ(value_of(ctx, "nosuchcolumn"), "ERROR HY000 Data Read Error");

    // Scalar functions run through the context with their evaluated arguments.
    EXPECT_EQ(value_of(ctx, "UPPER(s || 'x')"), "STRING fn-8('abcx')");
    // The evaluator supplies the blank when TRIM names no character, and the text to be trimmed
    // comes first in the arguments whichever way the SQL was written.
    EXPECT_EQ(value_of(ctx, "TRIM(s)"), "STRING fn-5('abc',' ')");
    EXPECT_EQ(value_of(ctx, "TRIM('x' FROM s)"), "STRING fn-5('abc','x')");
    // A plain NULL here shows that the function was not run: the fake would have returned a string
    // starting with fn-5.
    EXPECT_EQ(value_of(ctx, "TRIM(n)"), "NULL");
    EXPECT_EQ(value_of(ctx, "SUBSTRING(s FROM 2 FOR 1)"), "STRING fn-4('abc','2','1')");
    EXPECT_EQ(value_of(ctx, "{fn ABS(-3)}"), "STRING fn0('-3')");
    // An argument the function reads as text is passed unevaluated.
    EXPECT_EQ(value_of(ctx, "{fn DATEPART(day, d)}"), "STRING fn73(<expr>,'2024-02-29')");
    // An argument that fails stops the call, and its own error is what the caller sees.
    EXPECT_EQ(value_of(ctx, "{fn ABS(1 / 0)}"), "ERROR 22012 Division by zero");

    // Errors carry the evaluator's class origin.
    ctx.clear_errors();
    Parsed p("SELECT 1 / 0 FROM t");
    EXPECT_EQ(eval_expression(ctx, p.item()), nullptr);
    // Records count from 1 and the diagnostics were cleared just before, so this is the one from
    // the division.
    const ErrorRecord* r = GetErrorRecord(ctx.diagnostics(), 1);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->class_origin, "ODBC3.0");
    EXPECT_EQ(r->native_error, 0);
    EXPECT_EQ(GetReturnCode(ctx.diagnostics()), -1);
}

// The order follows evaluation: the left operand, then the CASE condition before its results, then
// the arguments of COALESCE and UPPER.
TEST(EvalWalk, VisitorSeesColumnsInEvaluationOrder) {
    Parsed p("SELECT a + CASE WHEN b = 1 THEN c ELSE COALESCE(d, e) END || UPPER(f) FROM t");
    ASSERT_EQ(p.rc, SQL92_OK) << p.error();
    std::vector<std::string> seen;
    walk_expression(p.item(), [&](ColumnName& c) { seen.push_back(lower(c.column_name->value)); });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));

    Parsed q(
        "SELECT x FROM t WHERE g LIKE 'a%' AND h IS NULL AND k IN (SELECT m FROM u) AND NULLIF(l, "
        "o) = 1");
    ASSERT_EQ(q.rc, SQL92_OK) << q.error();
    seen.clear();
    walk_expression(q.where(), [&](ColumnName& c) { seen.push_back(lower(c.column_name->value)); });
    // m is missing because it belongs to the subquery's own select list; the walk visits the
    // operand k and does not go into the subquery.
    EXPECT_EQ(seen, (std::vector<std::string>{"g", "h", "k", "l", "o"}));
}

// ---------------------------------------------------------------------------
// Aggregates: rows fed in with update_set_values() true, then read.

struct AggCase {
    const char* expr;
    // Copied onto the SetFunction node by run_aggregate, so that the aggregate knows the SQL type
    // it works with.
    int concise_type;
    std::vector<const char*>
        rows;  // column c per row: integer text, "NULL", 'text', date d:..., numeric n:...
    const char* expected;
};

// Turns a row's short notation into a Value in the context's pool. For "d:2024-03-01" the year is
// at position 2, the month at 7 and the day at 10. An "f:" prefix gives a double. The prefixes
// must be tested before the final std::stoi, which throws on text that is not a number.
Value* row_value(FakeContext& ctx, const std::string& r) {
    if (r == "NULL") return ctx.null();
    if (r[0] == '\'') return ctx.text(r.substr(1, r.size() - 2).c_str());
    if (r.rfind("d:", 0) == 0)
        return ctx.date(std::stoi(r.substr(2, 4)), std::stoi(r.substr(7, 2)),
                        std::stoi(r.substr(10, 2)));
    if (r.rfind("n:", 0) == 0) return ctx.numeric(r.substr(2).c_str(), 18, 4);
    if (r.rfind("f:", 0) == 0) return ctx.dbl(std::stod(r.substr(2)));
    return ctx.integer(std::stoi(r));
}

// Takes an aggregate through its whole life: link the state, initialise it, feed the rows with
// updating on, read the result with updating off, then clear the state.
std::string run_aggregate(const AggCase& c) {
    FakeContext ctx;
    Parsed p(std::string("SELECT ") + c.expr + " FROM t");
    if (p.rc != SQL92_OK) return "PARSE " + p.error();
    auto* f = static_cast<SetFunction*>(p.item());
    if (nodeTag(f) != T_SetFunction) return "not an aggregate";
    f->concise_type = c.concise_type;
    SetValue sv{};
    sv.type = T_SetValue;
    // The link goes both ways. The evaluator finds the running state through the function node,
    // and init_set_value, which gets just the state and a pool, can reach the function through
    // this pointer, so it is set before the call.
    sv.function_node = f;
    f->set_value = &sv;
    if (init_set_value(sv, ctx.memory()) != 0) return "init failed";
    ctx.updating = true;
    for (const char* r : c.rows) {
        ctx.columns["c"] = row_value(ctx, r);
        // Each evaluation in update mode takes in one row through column c. A null pointer means
        // that the row could not be added, as when 2147483647 + 1 overflows on the second row of a
        // SUM.
        Value* v = eval_expression(ctx, f);
        if (!v) {
            // The early return has to clear the state as well, because sv is a local struct whose
            // contents are not released when it goes out of scope.
            clear_set_value(sv);
            return "ERROR " + ctx.error();
        }
        release_value(v);
    }
    // Updating must be off before the final evaluation, or the last row would be added again
    // instead of the result being read.
    ctx.updating = false;
    std::string out = render(ctx, eval_expression(ctx, f));
    clear_set_value(sv);
    return out;
}

// COUNT of no rows is 0, but SUM, AVG and MAX give NULL when they saw no value. AVG divides by the
// values that are not NULL, so 1, NULL, 4 gives 5 / 2 = 2.5, and integers average to a DOUBLE.
// DISTINCT compares text with regard to case, so 'a' and 'A' count as two. 12345678901234.0001 has
// 18 digits, more than a double can hold.
TEST(EvalAggregate, CountSumAvgMinMaxDistinct) {
    for (const AggCase& c : std::vector<AggCase>{
             {"COUNT(c)", SQL_INTEGER, {"1", "NULL", "2", "NULL", "3"}, "INTEGER 3"},
             {"COUNT(*)", SQL_INTEGER, {"1", "NULL", "2", "NULL", "3"}, "INTEGER 5"},
             {"COUNT(c)", SQL_INTEGER, {}, "INTEGER 0"},
             {"COUNT(*)", SQL_INTEGER, {}, "INTEGER 0"},
             {"SUM(c)", SQL_INTEGER, {}, "NULL"},
             {"SUM(c)", SQL_INTEGER, {"NULL", "NULL"}, "NULL"},
             {"SUM(c)", SQL_INTEGER, {"1", "NULL", "2"}, "INTEGER 3"},
             {"SUM(c)", SQL_INTEGER, {"2147483647", "1"}, "ERROR 22003 Numeric value out of range"},
             {"AVG(c)", SQL_INTEGER, {"1", "2"}, "DOUBLE 1.5"},
             {"AVG(c)", SQL_INTEGER, {"1", "NULL", "4"}, "DOUBLE 2.5"},
             {"AVG(c)", SQL_INTEGER, {"NULL"}, "NULL"},
             {"AVG(c)", SQL_INTEGER, {}, "NULL"},
             {"MIN(c)", SQL_VARCHAR, {"'pear'", "'apple'", "NULL", "'zoo'"}, "STRING apple"},
             {"MAX(c)", SQL_VARCHAR, {"'pear'", "'apple'", "NULL", "'zoo'"}, "STRING zoo"},
             {"MIN(c)",
              SQL_TYPE_DATE,
              {"d:2024-03-01", "d:2023-12-31", "d:2024-02-29"},
              "DATE 2023-12-31"},
             {"MAX(c)",
              SQL_TYPE_DATE,
              {"d:2024-03-01", "d:2023-12-31", "d:2024-02-29"},
              "DATE 2024-03-01"},
             {"MAX(c)", SQL_INTEGER, {}, "NULL"},
             {"MAX(c)", SQL_INTEGER, {"-5", "3", "-7"}, "INTEGER 3"},
             {"SUM(DISTINCT c)", SQL_INTEGER, {"1", "1", "2", "NULL"}, "INTEGER 3"},
             {"COUNT(DISTINCT c)", SQL_INTEGER, {"1", "1", "2", "NULL", "2"}, "INTEGER 2"},
             {"COUNT(DISTINCT c)", SQL_VARCHAR, {"'a'", "'A'", "'a'"}, "INTEGER 2"},
             {"AVG(DISTINCT c)", SQL_INTEGER, {"1", "1", "4"}, "DOUBLE 2.5"},
             // NUMERIC(18,4) stays exact: ten times 0.1000 is 1.0000, and
             // 0.0001 added to a large value is kept.
             {"SUM(c)",
              SQL_NUMERIC,
              {"n:0.1000", "n:0.1000", "n:0.1000", "n:0.1000", "n:0.1000", "n:0.1000", "n:0.1000",
               "n:0.1000", "n:0.1000", "n:0.1000"},
              "NUMERIC 1.0000"},
             {"SUM(c)",
              SQL_NUMERIC,
              {"n:12345678901234.0000", "n:0.0001", "NULL"},
              "NUMERIC 12345678901234.0001"},
             {"SUM(c)", SQL_NUMERIC, {}, "NULL"},
             {"SUM(c)", SQL_DOUBLE, {"f:0.5", "f:0.25"}, "DOUBLE 0.75"},
             {"MAX(c)", SQL_NUMERIC, {"n:0.1000", "n:2.5000", "n:-3.0000"}, "NUMERIC 2.5000"},
         }) {
        EXPECT_EQ(run_aggregate(c), c.expected) << c.expr << " over " << c.rows.size() << " rows";
    }
}

TEST(EvalAggregate, ClearAndReinitialise) {
    FakeContext ctx;
    Parsed p("SELECT COUNT(DISTINCT c) FROM t");
    auto* f = static_cast<SetFunction*>(p.item());
    SetValue sv{};
    sv.function_node = f;
    f->set_value = &sv;
    // The first round feeds 0 and expects 1; the second feeds 0 and 1 and expects 2. If the first
    // round's distinct values were still there, 0 would look like a repeat and the count would be
    // wrong.
    for (int group = 0; group < 2; ++group) {
        ASSERT_EQ(init_set_value(sv, ctx.memory()), 0);
        EXPECT_NE(sv.distinct_tree, nullptr);
        ctx.updating = true;
        for (int k = 0; k <= group; ++k) {
            ctx.columns["c"] = ctx.integer(k);
            release_value(eval_expression(ctx, f));
        }
        ctx.updating = false;
        EXPECT_EQ(render(ctx, eval_expression(ctx, f)), group == 0 ? "INTEGER 1" : "INTEGER 2");
        clear_set_value(sv);
        // Clearing resets both pointers, so the same SetValue can be initialised again for the
        // next group.
        EXPECT_EQ(sv.value, nullptr);
        EXPECT_EQ(sv.distinct_tree, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Casts.

TEST(EvalCast, TargetsAndFailures) {
    // Casts to NUMERIC round half away from zero, 1.25 to 1.3 and 12.345 to 12.35, while casts to
    // INTEGER cut, 7.9 to 7. '1-12' fails because the months after a year run to 11, and '123'
    // fails for MINUTE, which takes two leading digits unless more are declared. 26 hours become 1
    // day and 2 hours. Text too long for BINARY(2) is an error and is not shortened.
    run_values({
        {"CAST(n AS INTEGER)", "NULL"},
        {"CAST('2024-02-29' AS DATE)", "DATE 2024-02-29"},
        {"CAST('{d ''2024-02-29''}' AS DATE)", "DATE 2024-02-29"},
        {"CAST('2023-02-29' AS DATE)", "ERROR 22007 Invalid datetime format"},
        {"CAST('2024-02-29 10:30:00' AS TIMESTAMP)", "TIMESTAMP 2024-02-29 10:30:00"},
        {"CAST({ts '2024-02-29 10:30:00'} AS DATE)", "DATE 2024-02-29"},
        {"CAST({ts '2024-02-29 10:30:00'} AS TIME)", "TIME 10:30:00"},
        {"CAST(INTERVAL '3' DAY AS INTEGER)", "INTEGER 3"},
        {"CAST(INTERVAL '1 02' DAY TO HOUR AS INTEGER)", "INTEGER 0"},
        {"CAST(1.5 AS NUMERIC)", "NUMERIC 2"},
        {"CAST(1.25 AS NUMERIC(10,1))", "NUMERIC 1.3"},
        {"CAST('12.345' AS DECIMAL(10,2))", "NUMERIC 12.35"},
        {"CAST(7.9 AS INTEGER)", "INTEGER 7"},
        {"CAST(-7.9 AS INTEGER)", "INTEGER -7"},
        {"CAST('12' AS INTEGER) + 1", "INTEGER 13"},
        {"CAST('x' AS INTEGER)", "ERROR 22018 Invalid character value for cast specification"},
        {"CAST(5 AS VARCHAR(10))", "STRING 5"},
        {"CAST(p1 AS VARCHAR(10))", "STRING 0.1000"},
        {"CAST('abc' AS CHAR(10))", "STRING abc       "},
        {"CAST(i AS DOUBLE)", "DOUBLE 1"},
        {"CAST(2 AS BIT)", "BIT 1"},
        {"CAST(big AS BIGINT)", "BIGINT 9000000000"},
        {"CAST('abc' AS BINARY(2))", "ERROR HY000 General error: Overflow in CAST"},
        {"CAST('ab' AS VARBINARY(10))", "BINARY 6162"},
        {"CAST(5 AS INTERVAL DAY)", "INTERVAL_DAY 5"},
        {"CAST('-1-02' AS INTERVAL YEAR TO MONTH)", "INTERVAL_YEAR -1-02"},
        {"CAST('1-12' AS INTERVAL YEAR TO MONTH)", "ERROR 22007 Invalid datetime format"},
        {"CAST('3 04:05:06.5' AS INTERVAL DAY TO SECOND)", "INTERVAL_DAY 3 04:05:06.500000"},
        {"CAST('90' AS INTERVAL MINUTE(3))", "INTERVAL_DAY 90"},
        {"CAST('123' AS INTERVAL MINUTE)", "ERROR 22007 Invalid datetime format"},
        {"CAST('12:30' AS INTERVAL HOUR TO MINUTE)", "INTERVAL_DAY 12:30"},
        {"CAST('x' AS INTERVAL DAY)", "ERROR 22007 Invalid datetime format"},
        {"CAST(INTERVAL '26' HOUR AS INTERVAL DAY TO HOUR)", "INTERVAL_DAY 1 02"},
    });
    FakeContext ctx;
    standard_columns(ctx);
    Parsed p("SELECT CAST('abc' AS CHAR(10)) FROM t");
    Value* v = eval_expression(ctx, p.item());
    ASSERT_NE(v, nullptr);
    // CHAR pads to its declared size, so the length is 3 characters plus 7 blanks, not the 3 of
    // the source.
    EXPECT_EQ(v->length, 10);
    release_value(v);
    Parsed q("SELECT CAST(1.5 AS NUMERIC) FROM t");
    v = eval_expression(ctx, q.item());
    ASSERT_NE(v, nullptr);
    // NUMERIC without a precision gets precision 15 and scale 0, which is why 1.5 is rounded to 2
    // in the table above.
    EXPECT_EQ(v->precision, 15);
    EXPECT_EQ(v->scale, 0);
    release_value(v);
}

// Assignment is stricter than CAST and depends on the direction: a DATE may go into a TIMESTAMP
// but not the reverse, although CAST from TIMESTAMP to DATE works in the test above.
TEST(EvalCast, AssignmentCompatibility) {
    struct Pair {
        int from, to, ok;
    };
    for (const Pair& c : std::vector<Pair>{{SQL_VARCHAR, SQL_TYPE_DATE, 1},
                                           {SQL_INTEGER, SQL_VARCHAR, 1},
                                           {SQL_INTEGER, SQL_INTERVAL_DAY, 1},
                                           {SQL_BIT, SQL_INTERVAL_DAY, 0},
                                           {SQL_INTEGER, SQL_TYPE_DATE, 0},
                                           {SQL_TYPE_DATE, SQL_TYPE_TIMESTAMP, 1},
                                           {SQL_TYPE_DATE, SQL_TYPE_TIME, 0},
                                           {SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP, 1},
                                           {SQL_TYPE_TIMESTAMP, SQL_TYPE_DATE, 0},
                                           {SQL_INTERVAL_DAY, SQL_VARCHAR, 0}}) {
        EXPECT_EQ(can_cast_types(c.from, c.to), c.ok) << c.from << " -> " << c.to;
    }
}

}  // namespace

namespace {

// Trees as deep as the parser accepts evaluate and walk without running out
// of stack.
TEST(EvalLimits, DeepTrees) {
    FakeContext ctx;
    standard_columns(ctx);
    std::string sum = "i";
    // Each "+ 1" adds one level to the tree, and with i = 1 the sum is 1 + 4900 = 4901.
    for (int k = 0; k < 4900; ++k) sum += " + 1";
    Parsed p("SELECT " + sum + " FROM t");
    ASSERT_EQ(p.rc, SQL92_OK) << p.error();
    EXPECT_EQ(render(ctx, eval_expression(ctx, p.item())), "INTEGER 4901");

    std::string list = "0";
    // The list runs from 0 to 4899, and 1 + 4898 = 4899 is its last member, so the match comes at
    // the very end of the list.
    for (int k = 1; k < 4900; ++k) list += ", " + std::to_string(k);
    Parsed q("SELECT x FROM t WHERE i + 4898 IN (" + list + ")");
    ASSERT_EQ(q.rc, SQL92_OK) << q.error();
    EXPECT_EQ(truth_name(ctx, eval_expression(ctx, q.where())), "TRUE");
    int columns = 0;
    walk_expression(q.where(), [&](ColumnName&) { ++columns; });
    // Each of the 4900 list members has its own comparison with the operand, and i is the
    // operand's one column.
    EXPECT_EQ(columns, 4900);  // the operand is shared by every comparison
}

}  // namespace

namespace {

// Long character values are read from their long-data buffers.
TEST(EvalLong, LongTextComparesMatchesAndConcatenates) {
    FakeContext ctx;
    standard_columns(ctx);
    // Well over 3000 characters with distinct ends, so a comparison or pattern that reads just
    // part of the text gives a wrong answer.
    std::string text = "Long " + std::string(3000, 'x') + " tail";
    LongBuffer* lb = allocate_long_buffer(ctx.memory(), LONG_BUFFER_CHAR, nullptr);
    ASSERT_NE(lb, nullptr);
    ASSERT_EQ(append_to_long_buffer(lb, text.data(), static_cast<int>(text.size())), 0);
    // Marks the buffer as complete, with no more data to fetch. The rewind after it moves reading
    // back to the first byte, since the append was a write at the end.
    lb->eod = 1;
    rewind_long_buffer(lb);
    Value* v = NewValue(ctx.memory());
    // The value is assembled field by field: the type, the cleared NULL flag, which a new Value
    // has set, and the buffer that holds the text.
    v->data_type = VALUE_TYPE_LONGSTRING;
    v->isnull = 0;
    v->long_buffer = lb;
    ctx.columns["notes"] = v;
    ctx.columns["same"] = ctx.text(text.c_str());
    // These cases read the same buffer one after another, so an evaluation must not leave it at
    // its end for the next one. "same" holds the identical text as an ordinary string, which
    // checks a long value against a short one.
    for (const Case& c : std::vector<Case>{{"notes LIKE 'long%TAIL'", "TRUE"},
                                           {"notes LIKE 'long%x'", "FALSE"},
                                           {"notes = same", "TRUE"},
                                           {"notes > 'Long'", "TRUE"},
                                           {"notes || '!' LIKE '%tail!'", "TRUE"},
                                           {"notes IS NULL", "FALSE"}}) {
        EXPECT_EQ(truth_of(ctx, c.expr), c.expected) << c.expr;
    }
    // In qualifier mode IS NULL, like LIKE, gives NULL.
    EXPECT_EQ(truth_of(ctx, "notes IS NULL", EVAL_QUALIFIER), "UNKNOWN");
    EXPECT_EQ(truth_of(ctx, "notes LIKE 'x%'", EVAL_QUALIFIER), "UNKNOWN");
}

}  // namespace
