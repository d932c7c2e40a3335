// Inside the scalar function library: the call record every implementation
// receives and the helpers the library's source files share. Not for use
// outside src/engine/functions*.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/eval.h"
#include "engine/eval_internal.h"
#include "sql/functions.h"

namespace cv_fn {

using cv_eval::ValuePtr;

// An error raised by a function: posted with its SQLSTATE and text where the
// library was entered.
struct FnError {
    const char* sqlstate;
    std::string text;
};

[[noreturn]] void raise(const char* sqlstate, std::string text);
// HY000 "DOMAIN error": an argument outside the function's domain (ACOS(2),
// LOG(0), SQRT(-1), ...).
[[noreturn]] void domain_error();

// One call of one function.
class Call {
  public:
    Call(EvalContext& ctx, const ScalarFunction& f, std::span<Value* const> args);

    EvalContext& ctx;
    const ScalarFunction& fn;
    const FUNCTION* info;  // this call's copy of the table entry; null for TRIM
    std::span<Value* const> args;

    int id() const { return fn.function_type; }
    size_t count() const { return args.size(); }
    // An evaluated argument given (present and not left unevaluated).
    bool has(size_t i) const { return i < args.size() && args[i]; }
    const Value& arg(size_t i) const { return *args[i]; }

    // The argument read as text (long values read whole), as a double, as
    // 32- and 64-bit integers.
    std::string text(size_t i);
    double dbl(size_t i) const { return get_double_from_value(args[i]); }
    int integer(size_t i) const { return get_int_from_value(args[i]); }
    int64_t bigint(size_t i) const { return get_bigint_from_value(args[i]); }

    // The unevaluated expression of argument i.
    const void* node(size_t i) const;
    // A TEXT argument: the text of a literal or the name of a bare column.
    std::string word(size_t i) const;
    // A VALUE argument, evaluated now; throws after a posted error.
    ValuePtr evaluate(size_t i);

    // New values in the statement's execution memory.
    ValuePtr make();
    ValuePtr null_of(int value_type);
    ValuePtr string(std::string_view s);
    ValuePtr int_result(int64_t i);  // 22003 outside the 32-bit range
    ValuePtr double_result(double d);
    ValuePtr date_result(const SQL_DATE_STRUCT& d);
    ValuePtr time_result(const SQL_TIME_STRUCT& t);
    ValuePtr timestamp_result(const SQL_TIMESTAMP_STRUCT& ts);

    // The statement's time stamp (local time), fraction 0.
    SQL_TIMESTAMP_STRUCT now();
};

using Impl = ValuePtr (*)(Call&);

// One implementation, by the function's number in the function table
// (several names share a number, and the SQL-92 keyword forms have their
// own negative numbers).
struct Implementation {
    int id;
    Impl impl;
};

// Each family's implementations.
std::span<const Implementation> string_functions();
std::span<const Implementation> numeric_functions();
std::span<const Implementation> datetime_functions();

// UTF-8: the byte offset of every character's start, then the length. A
// byte that does not begin a well-formed sequence is one character.
std::vector<size_t> char_starts(std::string_view s);
// s without trailing blanks.
std::string_view rtrim_blanks(std::string_view s);

// A date, time or timestamp argument as a timestamp: a DATE at 00:00:00, a
// TIME on the statement's date, text parsed as a timestamp, date or time.
SQL_TIMESTAMP_STRUCT as_timestamp(Call& c, const Value& v);

}  // namespace cv_fn
