// The scalar function library over trees from the real parser, with a
// context that serves what the driver manager cannot reach yet: parameters
// in calls, long text values, TIME and binary column values, a missing user
// or catalog, and calls that skipped validation. Expected values are worked
// out by hand.
#include "engine/functions.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/eval.h"
#include "sql/functions.h"
#include "sql/sql92.h"
#include "support/longbuf.h"
#include "support/numeric.h"

namespace {

// A separate base rather than a member of Context: bases are constructed before members and
// destroyed after them, so the pool already exists when the error header is allocated from it and
// outlives it.
struct PoolOwner {
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    ~PoolOwner() { cv_mem_release_handle(pool); }
};

// Stands in for a statement during evaluation. Tests fill the public fields and may change them
// between checks. Values built by the helpers come from this context's pool, so they must not be
// used after the context is gone.
class Context : private PoolOwner, public EvalContext {
  public:
    Context() : header_(CreateErrorHeader(pool, nullptr)) {}

    ErrorHeader* diagnostics() override { return header_; }
    MemHandle memory() override { return pool; }
    // Monday 6 May 2024, 10:11:12 local time.
    SQL_TIMESTAMP_STRUCT statement_time() override {
        return SQL_TIMESTAMP_STRUCT{2024, 5, 6, 10, 11, 12, 0};
    }
    const char* user_name() override { return user; }
    const char* current_catalog() override { return catalog; }
    const Value* parameter_value(int id) override {
        // An id outside the vector gives null. The stored value itself is handed out, as const,
        // whereas column_value returns a copy.
        return id >= 0 && id < static_cast<int>(params.size()) ? params[id] : nullptr;
    }
    Value* column_value(const ColumnName& column) override {
        std::string name = column.column_name->value;
        // Names are folded to lower case before the lookup, so keys put into columns must be lower
        // case. The cast to unsigned char is needed because std::tolower is undefined for negative
        // char values, which UTF-8 bytes can be.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto it = columns.find(name);
        // The caller gets its own duplicate, so the stored value survives for the next case that
        // reads the same column. An unknown name gives null.
        return it == columns.end() ? nullptr : duplicate_value(it->second, pool);
    }
    int read_deferred(Value&) override { return -1; }
    std::unique_ptr<SubqueryRows> run_subquery(const QuerySpecification&, bool*) override {
        return nullptr;
    }
    // Closes the loop: eval_expression walks the tree and comes back here for a scalar function,
    // which passes the evaluated arguments to the library under test.
    Value* execute_function(const ScalarFunction& f, std::span<Value* const> args) override {
        return engine::run_scalar_function(*this, f, args);
    }

    Value* text(const std::string& s) {
        Value* v = NewValue(pool);
        // EXPECT and not ASSERT, because ASSERT macros need a function returning void. The size is
        // in bytes, so an accented letter in UTF-8 counts more than once.
        EXPECT_EQ(set_value_to_string(v, s.data(), static_cast<int>(s.size())), 0);
        return v;
    }
    Value* integer(int i) {
        Value* v = NewValue(pool);
        set_value_to_int(v, i);
        return v;
    }
    // Builds a finished long value in memory. For a null one nothing is appended, and both the
    // buffer and the value are flagged, since either may be consulted.
    Value* long_text(const std::string& s, bool null = false) {
        LongBuffer* lb = allocate_long_buffer(pool, LONG_BUFFER_CHAR, nullptr);
        EXPECT_NE(lb, nullptr);
        if (!null) {
            EXPECT_EQ(append_to_long_buffer(lb, s.data(), static_cast<int>(s.size())), 0);
        }
        lb->eod = 1;
        lb->isnull = null ? 1 : 0;
        // Must come after the append, so that reading starts at the first byte and not behind the
        // last one.
        rewind_long_buffer(lb);
        Value* v = NewValue(pool);
        v->data_type = VALUE_TYPE_LONGSTRING;
        v->isnull = null ? -1 : 0;
        v->long_buffer = lb;
        return v;
    }

    // Gives the newest diagnostic as "sqlstate message". Nothing here clears the header between
    // cases, so the record numbered with the current count is read; record 1 would keep repeating
    // the first failure of a test.
    std::string error() {
        int n = ErrorRecordCount(header_);
        if (n == 0) return "";
        const ErrorRecord* r = GetErrorRecord(header_, n);
        std::string msg = r->message;
        std::string prefix = CV_DIAG_PREFIX;
        // rfind with position 0 matches at the start and nowhere else, so a message without the
        // prefix stays whole.
        if (msg.rfind(prefix, 0) == 0) msg = msg.substr(prefix.size());
        return std::string(r->sqlstate) + " " + msg;
    }

    std::map<std::string, Value*> columns;
    std::vector<Value*> params;
    // While these two stay null, USER() and DATABASE() are expected to yield NULL.
    const char* user = nullptr;
    const char* catalog = nullptr;

  private:
    ErrorHeader* header_;
};

// The name becomes part of the compared text, so a right value of the wrong type still fails. A
// type without a case, such as a long string, shows as OTHER.
const char* type_name(int t) {
    switch (t) {
        case VALUE_TYPE_INTEGER:
            return "INTEGER";
        case VALUE_TYPE_DOUBLE:
            return "DOUBLE";
        case VALUE_TYPE_STRING:
            return "STRING";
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
        default:
            return "OTHER";
    }
}

// "TYPE text", "NULL", or "ERROR <sqlstate> <message>" of SELECT <expr>.
std::string run(Context& ctx, const std::string& expr) {
    // The FROM clause just completes the statement; table t is never opened, because the select
    // item alone is evaluated.
    std::string sql = "SELECT " + expr + " FROM t";
    MemHandle root = cv_mem_alloc_handle(nullptr);
    PARSEHANDLE h = sql92_alloc_handle(root);
    std::string out;
    // A syntax error is reported as "PARSE" and the parser's text, which keeps it apart from an
    // evaluation error.
    if (sql92_parse(h, sql.data(), 0, nullptr) != 0) {
        out = "PARSE " + std::string(sql92_geterror(h));
    } else {
        // Takes the first statement and its first select item straight from the parse tree, with
        // no validation step in between. The nodes belong to the handle, so it must stay allocated
        // until evaluation is over.
        auto* stmt = static_cast<SelectStmt*>(ListEnumerate(h->sql_tree->list, 0));
        auto* item = static_cast<SelectSublist*>(
            ListEnumerate(stmt->query_expression->qspec->prolog->select_list->list, 0));
        Value* v = eval_expression(ctx, item->expr);
        // A null pointer means evaluation failed, while a value flagged isnull is an SQL NULL. The
        // pointer has to be tested first, as the flag is read through it.
        if (!v) {
            out = "ERROR " + ctx.error();
        } else if (v->isnull) {
            out = "NULL";
            release_value(v);
        } else {
            char* t = value_as_text(v, ctx.memory());
            out = std::string(type_name(v->data_type)) + " " + (t ? t : "?");
            cv_mem_free(t);
            release_value(v);
        }
    }
    // The handle was allocated under root, so it goes first. By now the result has been copied
    // into out.
    sql92_free_handle(h);
    cv_mem_release_handle(root);
    return out;
}

struct Case {
    std::string expr;
    std::string expected;
};

// The cases share one context and run in order. A mismatch does not stop the rest, and the
// expression is printed to tell which case failed.
void check(Context& ctx, const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(run(ctx, c.expr), c.expected) << c.expr;
}

// Every number of the function table runs (CONVERT becomes a CAST when
// parsed), and so does TRIM, which has no table entry.
TEST(Functions, EveryTableEntryHasAnImplementation) {
    int numbered = 0, keyword = 0;
    // The range is wider than the table; ids without an entry are skipped. Negative ids count as
    // keywords, the others as numbered functions.
    for (int id = -99; id < 100; ++id) {
        const FUNCTION* f = sql92_get_function_info(id);
        if (!f) continue;
        (id < 0 ? keyword : numbered)++;
        EXPECT_EQ(engine::scalar_function_implemented(id), id != SQL_FUNC_CONVERT) << f->name;
    }
    // Fixed totals catch an entry that vanishes or slips in unnoticed. Adding a function to the
    // table means raising one of them.
    EXPECT_EQ(numbered, 78);
    EXPECT_EQ(keyword, 7);
    EXPECT_TRUE(engine::scalar_function_implemented(SQL_SCALAR_TRIM));
}

TEST(Functions, ParametersAsArguments) {
    // Positions count characters, not bytes: ö is the 8th character of the text but starts at byte
    // 9, because é before it takes two bytes.
    Context ctx;
    // Markers are numbered from 0 in each statement.
    ctx.params = {ctx.text("héllo wörld"), ctx.integer(2)};
    check(ctx, {
                   {"{fn LEFT(?, ?)}", "STRING hé"},
                   {"{fn LOCATE('ö', ?)}", "INTEGER 8"},
                   {"{fn IFNULL(?, 'x')}", "STRING héllo wörld"},
               });
    ctx.params = {ctx.text("2019-05-01")};
    check(ctx, {
                   {"{fn YEAR(?)}", "INTEGER 2019"},
                   // Text where a date is needed is read as a timestamp.
                   {"{fn DAYOFYEAR(?)}", "INTEGER 121"},  // 31+28+31+30+1
                   {"{fn HOUR(?)}", "INTEGER 0"},
               });
    ctx.params = {ctx.text("2024-02-29 23:59:58")};
    // 23:59:58 plus 2 seconds crosses midnight, and from the leap day 29 February that leads to 1
    // March.
    check(ctx, {{"{fn MINUTE(?)}", "INTEGER 59"},
                {"{fn TIMESTAMPADD(SQL_TSI_SECOND, 2, ?)}", "TIMESTAMP 2024-03-01 00:00:00"}});
    ctx.params = {ctx.text("no date")};
    // The same unreadable text is an error for MONTH but 0 for YEAR.
    check(ctx, {{"{fn MONTH(?)}", "ERROR 22007 Invalid timestamp value"},
                {"{fn YEAR(?)}", "INTEGER 0"}});
    // A value fresh from NewValue, with nothing set, serves as the null parameter.
    ctx.params = {NewValue(ctx.memory())};
    check(ctx, {{"{fn UCASE(?)}", "NULL"}, {"{fn ISNULL(?)}", "INTEGER 1"}});
}

TEST(Functions, LongTextIsReadWhole) {
    Context ctx;
    // The two trailing blanks separate the functions: CHAR_LENGTH counts them and gives 5012,
    // while LENGTH and RIGHT ignore them, giving 5010 and "fin". The f of "fin" follows 6 + 5000
    // characters and one blank, hence position 5008.
    std::string text = "Début " + std::string(5000, 'x') + " fin  ";
    ctx.columns["notes"] = ctx.long_text(text);
    ctx.columns["gone"] = ctx.long_text("", true);
    check(ctx, {
                   {"{fn CHAR_LENGTH(notes)}", "INTEGER 5012"},   // 6 + 5000 + 6 characters
                   {"{fn OCTET_LENGTH(notes)}", "INTEGER 5013"},  // é is two bytes
                   {"{fn LENGTH(notes)}", "INTEGER 5010"},
                   {"{fn LEFT(notes, 5)}", "STRING Début"},
                   {"{fn RIGHT(notes, 3)}", "STRING fin"},
                   {"{fn LOCATE('fin', notes)}", "INTEGER 5008"},
                   {"{fn SUBSTRING(notes, 5, 3)}", "STRING t x"},
                   {"{fn CHAR_LENGTH(gone)}", "NULL"},
                   {"{fn UCASE(gone)}", "NULL"},
                   {"TRIM(gone)", "NULL"},
               });
}

TEST(Functions, TimesStandOnTheStatementDate) {
    Context ctx;
    // A time has no date, so date parts come from the context's 6 May 2024. From 29 February that
    // is 1 + 31 + 30 + 5 = 67 days. Adding 3 hours wraps past midnight and stays a TIME, but
    // adding a day needs a date and gives a TIMESTAMP.
    SQL_TIME_STRUCT t{21, 5, 9};
    ctx.columns["tm"] = NewValue(ctx.memory());
    set_value_to_time(ctx.columns["tm"], &t);
    SQL_DATE_STRUCT d{2024, 2, 29};
    ctx.columns["d"] = NewValue(ctx.memory());
    set_value_to_date(ctx.columns["d"], &d);
    check(ctx, {
                   {"{fn YEAR(tm)}", "INTEGER 2024"},
                   {"{fn DAYOFMONTH(tm)}", "INTEGER 6"},
                   {"{fn DAYNAME(tm)}", "STRING Monday"},
                   {"{fn DATEPART('d', tm)}", "INTEGER 6"},
                   {"{fn DATEPART('h', tm)}", "INTEGER 21"},
                   {"{fn CDATE(tm)}", "TIMESTAMP 2024-05-06 21:05:09"},
                   {"{fn TIMESTAMPDIFF(SQL_TSI_DAY, d, tm)}", "INTEGER 67"},  // 2024-02-29 .. 05-06
                   {"{fn NOW()}", "TIMESTAMP 2024-05-06 10:11:12"},
                   {"{fn CURDATE()}", "DATE 2024-05-06"},
                   {"{fn CURTIME()}", "TIME 10:11:12"},
                   // Without validation's choice the unit and operand decide the type.
                   {"{fn TIMESTAMPADD(SQL_TSI_DAY, 1, d)}", "DATE 2024-03-01"},
                   {"{fn TIMESTAMPADD(SQL_TSI_HOUR, 1, d)}", "TIMESTAMP 2024-02-29 01:00:00"},
                   {"{fn TIMESTAMPADD(SQL_TSI_HOUR, 3, tm)}", "TIME 00:05:09"},
                   {"{fn TIMESTAMPADD(SQL_TSI_DAY, 1, tm)}", "TIMESTAMP 2024-05-07 21:05:09"},
                   {"{fn TIMESTAMPADD(SQL_TSI_MONTH, 1, {d '2024-01-31'})}", "DATE 2024-02-29"},
               });
}

TEST(Functions, BinaryTimestampRecordsAndSystemValues) {
    Context ctx;
    SQL_TIMESTAMP_STRUCT ts{2024, 2, 29, 1, 2, 3, 0};
    ctx.columns["raw"] = NewValue(ctx.memory());
    // The bytes of the struct are stored as they lie in memory, and CDATE is expected to read them
    // back as a timestamp.
    ASSERT_EQ(set_value_to_binary(ctx.columns["raw"], &ts, sizeof ts), 0);
    ctx.columns["short"] = NewValue(ctx.memory());
    // Eight bytes are fewer than a timestamp struct holds, so the cast must refuse them instead of
    // reading past the end.
    ASSERT_EQ(set_value_to_binary(ctx.columns["short"], "12345678", 8), 0);
    check(ctx, {
                   {"{fn CDATE(raw)}", "TIMESTAMP 2024-02-29 01:02:03"},
                   {"{fn CDATE(short)}", "ERROR HY000 Underflow in CAST"},
                   {"{fn USER()}", "NULL"},
                   {"{fn DATABASE()}", "NULL"},
               });
    ctx.user = "Zoë";
    ctx.catalog = "Books";
    check(ctx, {{"{fn USER()}", "STRING Zoë"}, {"{fn DATABASE()}", "STRING Books"}});
}

TEST(Functions, ResultTypesFollowTheTable) {
    Context ctx;
    ctx.columns["big"] = NewValue(ctx.memory());
    // Too large for 32 bits, so ABS has to keep the BIGINT type.
    set_value_to_bigint(ctx.columns["big"], -9000000000LL);
    SQL_NUMERIC_STRUCT n;
    // Scale 2 is why the trailing zero survives in "12.50".
    ASSERT_EQ(string_to_numeric("-12.50", &n, 10, 2), NUM_SUCCESS);
    ctx.columns["num"] = NewValue(ctx.memory());
    set_value_to_numeric(ctx.columns["num"], &n);
    // -2147483647 - 1 is the smallest 32-bit integer. Its absolute value does not fit an INTEGER,
    // so NUMERIC is expected, and its remainder by -1 would overflow if computed directly in
    // 32-bit C++.
    check(ctx, {
                   {"{fn ABS(big)}", "BIGINT 9000000000"},
                   {"{fn ABS(num)}", "NUMERIC 12.50"},
                   {"{fn CCUR(num)}", "NUMERIC -12.50"},
                   {"{fn ABS(-5)}", "INTEGER 5"},
                   {"{fn ABS(-2147483647 - 1)}", "NUMERIC 2147483648"},
                   {"{fn CEILING(-12.5)}", "INTEGER -12"},
                   {"{fn SIGN(big)}", "INTEGER -1"},
                   {"{fn SQRT(6.25)}", "DOUBLE 2.5"},
                   {"{fn CHAR(9731)}", "STRING \xE2\x98\x83"},  // U+2603 in UTF-8
                   {"{fn MOD(-2147483647 - 1, -1)}", "INTEGER 0"},
               });
}

// Counts far beyond the text or the calendar give a clear answer or error.
TEST(Functions, ExtremeCountsNeitherWrapNorCrash) {
    Context ctx;
    // 9223372036854775807 is the largest signed 64-bit number, so adding a start position to it
    // would wrap, and 1e300 fits no integer type. Year 2024 + 7975 is 9999, the last one accepted.
    // The widest span is 3652058 days, which fits an INTEGER, but times 86400 it is about 315
    // billion seconds, which does not.
    check(ctx,
          {
              {"{fn INSERT('abc', 9223372036854775807, 9223372036854775807, 'x')}", "STRING abcx"},
              {"{fn INSERT('abc', -9223372036854775807, 2, 'x')}", "STRING xc"},
              {"{fn SUBSTRING('abc', 2, 9223372036854775807)}", "STRING bc"},
              {"{fn LEFT('abc', 9223372036854775807)}", "STRING abc"},
              {"{fn RIGHT('abc', 1e300)}", "STRING abc"},
              {"{fn LOCATE('a', 'abc', 9223372036854775807)}", "INTEGER 0"},
              {"{fn REPEAT('ab', 9223372036854775807)}", "ERROR HY001 Memory allocation error"},
              {"{fn TIMESTAMPADD(SQL_TSI_WEEK, 9223372036854775807, {d '2024-01-01'})}",
               "ERROR 22008 Datetime field overflow"},
              {"{fn TIMESTAMPADD(SQL_TSI_SECOND, -9223372036854775807, {ts '2024-01-01 "
               "00:00:00'})}",
               "ERROR 22008 Datetime field overflow"},
              {"{fn TIMESTAMPADD(SQL_TSI_DAY, 1e300, {d '2024-01-01'})}",
               "ERROR 22008 Datetime field overflow"},
              {"{fn TIMESTAMPADD(SQL_TSI_YEAR, 7975, {d '2024-01-01'})}", "DATE 9999-01-01"},
              {"{fn TIMESTAMPADD(SQL_TSI_YEAR, 7976, {d '2024-01-01'})}",
               "ERROR 22008 Datetime field overflow"},
              {"{fn TIMESTAMPDIFF(SQL_TSI_SECOND, {d '0001-01-01'}, {d '9999-12-31'})}",
               "ERROR 22003 Numeric value out of range"},
              {"{fn TIMESTAMPDIFF(SQL_TSI_DAY, {d '0001-01-01'}, {d '9999-12-31'})}",
               "INTEGER 3652058"},
              {"{fn CHAR(9223372036854775807)}", "NULL"},
              {"{fn SPACE(-9223372036854775807)}", "STRING "},
              {"{fn VAL('&H7FFFFFFFFFFFFFFFFFFFFF')}", "DOUBLE 9.223372036854776e+18"},
          });
}

}  // namespace
