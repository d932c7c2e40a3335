// The scalar function library's entry point, the call record, and the
// system and value functions (DATABASE, USER, IFNULL, ISNULL, STR, FORMAT).
//
// Every function receives a Call. Arguments the function reads whole are
// already evaluated; a NULL among them makes the result NULL of the
// function's result type before the implementation runs (LOCATE's start
// alone reads NULL as 1). Functions that take an argument unevaluated
// (IFNULL, ISNULL, STR, INT, CDATE, FORMAT) evaluate it themselves through
// the evaluator. Errors are thrown as FnError and posted here.
//
// Choices worth knowing: lengths and positions count characters, not
// bytes; ASCII and CHAR work with Unicode code points (CHAR of a number that
// is no character is NULL); PI() is the double nearest pi; EXTRACT of an
// interval gives the field (MONTH of 1-02 is 2); whole months between two
// timestamps are calendar months; SQL_TSI_FRAC_SECOND counts nanoseconds
// and refuses a difference that does not fit the integer result.
#include "engine/functions.h"

#include <cstring>
#include <new>

#include "engine/functions_internal.h"
#include "sql/parsenodes.h"
#include "support/datetime.h"

namespace cv_fn {

void raise(const char* sqlstate, std::string text) {
    throw FnError{sqlstate, std::move(text)};
}

void domain_error() {
    raise("HY000", "DOMAIN error");
}

Call::Call(EvalContext& c, const ScalarFunction& f, std::span<Value* const> a)
    : ctx(c), fn(f), info(static_cast<const FUNCTION*>(f.function_info)), args(a) {}

std::string Call::text(size_t i) {
    const Value& v = arg(i);
    if (v.data_type == VALUE_TYPE_STRING && v.x.sval)
        return std::string(v.x.sval,
                           v.length > 0 ? static_cast<size_t>(v.length) : std::strlen(v.x.sval));
    char* t = value_as_text(&v, ctx.memory());
    if (!t) {
        if (v.data_type == VALUE_TYPE_LONGSTRING || v.data_type == VALUE_TYPE_LONGBINARY)
            raise("HY000", "Extract from LONG VARCHAR error");
        throw std::bad_alloc();
    }
    std::string s(t);
    cv_mem_free(t);
    return s;
}

const void* Call::node(size_t i) const {
    if (!fn.expr_list) return nullptr;
    return ListEnumerate(fn.expr_list->list, static_cast<int>(i));
}

std::string Call::word(size_t i) const {
    const void* n = node(i);
    if (nodeTag(n) == T_ColumnName) {
        auto* col = static_cast<const ColumnName*>(n);
        if (col->column_name && col->column_name->value) return col->column_name->value;
        return "";
    }
    if (nodeTag(n) == T_Value) {
        auto* v = static_cast<const Value*>(n);
        if (v->isnull) return "";
        char* t = value_as_text(v, ctx.memory());
        if (!t) throw std::bad_alloc();
        std::string s(t);
        cv_mem_free(t);
        return s;
    }
    return "";
}

ValuePtr Call::evaluate(size_t i) {
    Value* v = eval_expression(ctx, node(i));
    if (!v) throw FnError{nullptr, ""};  // the evaluator posted its diagnostic
    return ValuePtr(v);
}

ValuePtr Call::make() {
    Value* v = NewValue(ctx.memory());
    if (!v) throw std::bad_alloc();
    return ValuePtr(v);
}

ValuePtr Call::null_of(int value_type) {
    ValuePtr v = make();
    if (value_type) v->data_type = value_type;
    return v;
}

ValuePtr Call::string(std::string_view s) {
    if (s.size() > static_cast<size_t>(INT32_MAX / 2)) throw std::bad_alloc();
    ValuePtr v = make();
    if (set_value_to_string(v.get(), s.data(), static_cast<int>(s.size())) != 0)
        throw std::bad_alloc();
    return v;
}

ValuePtr Call::int_result(int64_t i) {
    if (i < INT32_MIN || i > INT32_MAX) raise("22003", "Numeric value out of range");
    ValuePtr v = make();
    set_value_to_int(v.get(), static_cast<int>(i));
    return v;
}

ValuePtr Call::double_result(double d) {
    ValuePtr v = make();
    set_value_to_double(v.get(), d);
    return v;
}

ValuePtr Call::date_result(const SQL_DATE_STRUCT& d) {
    ValuePtr v = make();
    set_value_to_date(v.get(), &d);
    return v;
}

ValuePtr Call::time_result(const SQL_TIME_STRUCT& t) {
    ValuePtr v = make();
    set_value_to_time(v.get(), &t);
    return v;
}

ValuePtr Call::timestamp_result(const SQL_TIMESTAMP_STRUCT& ts) {
    ValuePtr v = make();
    set_value_to_timestamp(v.get(), &ts);
    return v;
}

SQL_TIMESTAMP_STRUCT Call::now() {
    SQL_TIMESTAMP_STRUCT ts = ctx.statement_time();
    ts.fraction = 0;
    return ts;
}

namespace {

// ---------------------------------------------------------------------------
// System and value functions.

ValuePtr fn_database(Call& c) {
    const char* catalog = c.ctx.current_catalog();
    if (!catalog || !*catalog) return c.null_of(VALUE_TYPE_STRING);
    return c.string(catalog);
}

ValuePtr fn_user(Call& c) {
    const char* user = c.ctx.user_name();
    if (!user) return c.null_of(VALUE_TYPE_STRING);
    return c.string(user);
}

ValuePtr fn_ifnull(Call& c) {
    ValuePtr a = c.evaluate(0);
    if (!a->isnull) return a;
    return c.evaluate(1);
}

ValuePtr fn_isnull(Call& c) {
    ValuePtr a = c.evaluate(0);
    return c.int_result(a->isnull ? 1 : 0);
}

ValuePtr fn_str(Call& c) {
    ValuePtr a = c.evaluate(0);
    if (a->isnull) return c.null_of(VALUE_TYPE_STRING);
    char* t = value_as_text(a.get(), c.ctx.memory());
    if (!t) {
        if (a->data_type == VALUE_TYPE_LONGSTRING || a->data_type == VALUE_TYPE_LONGBINARY)
            raise("HY000", "Extract from LONG VARCHAR error");
        throw std::bad_alloc();
    }
    ValuePtr out = c.make();
    int rc = set_value_to_string(out.get(), t, SQL_NTS);
    cv_mem_free(t);
    if (rc != 0) throw std::bad_alloc();
    return out;
}

struct FormatName {
    const char* format;
    const char* message;
};

const FormatName datetime_formats[] = {
    {"General Date", "FORMAT General Date not supported"},
    {"G", "FORMAT General Date not supported"},
    {"g", "FORMAT General Date not supported"},
    {"Long Date", "FORMAT Long Date not supported"},
    {"Medium Date", "FORMAT Long Date not supported"},
    {"D", "FORMAT Long Date not supported"},
    {"Short Date", "FORMAT Short Date not supported"},
    {"d", "FORMAT Short Date not supported"},
    {"Long Time", "FORMAT Long Time not supported"},
    {"Medium Time", "FORMAT Long Time not supported"},
    {"T", "FORMAT Long Time not supported"},
    {"Short Time", "FORMAT Short Time not supported"},
    {"t", "FORMAT Short Time not supported"},
    {"f", "FORMAT f not supported"},
    {"F", "FORMAT F not supported"},
    {"M", "FORMAT M, m not supported"},
    {"m", "FORMAT M, m not supported"},
    {"R", "FORMAT R, r not supported"},
    {"r", "FORMAT R, r not supported"},
    {"s", "FORMAT s not supported"},
};

const FormatName number_formats[] = {
    {"General Number", "FORMAT Genarl Number not supported"},
    {"G", "FORMAT Genarl Number not supported"},
    {"g", "FORMAT Genarl Number not supported"},
    {"Currency", "FORMAT Currency not supported"},
    {"C", "FORMAT Currency not supported"},
    {"c", "FORMAT Currency not supported"},
    {"Fixed", "FORMAT Fixed not supported"},
    {"F", "FORMAT Fixed not supported"},
    {"f", "FORMAT Fixed not supported"},
    {"P", "FORMAT P not supported"},
    {"p", "FORMAT P not supported"},
    {"Scientific", "FORMAT Scientific not supported"},
    {"E", "FORMAT E not supported"},
    {"e", "FORMAT E not supported"},
    {"D", "FORMAT D not supported"},
    {"d", "FORMAT D not supported"},
    {"X", "FORMAT X not supported"},
    {"x", "FORMAT X not supported"},
    {"Yes/No", "FORMAT Yes/No not supported"},
    {"True/False", "FORMAT True/False not supported"},
    {"On/Off", "FORMAT On/Off not supported"},
};

// No format is supported: every non-NULL value raises the message of its
// format.
ValuePtr fn_format(Call& c) {
    ValuePtr v = c.evaluate(0);
    if (v->isnull) return c.null_of(VALUE_TYPE_STRING);
    const std::string format = c.word(1);
    auto pick = [&](auto& table, const char* otherwise) {
        for (const FormatName& f : table)
            if (format == f.format) raise("HY000", f.message);
        raise("HY000", otherwise);
    };
    const int t = get_base_type(v->data_type);
    if (cv_eval::is_datetime_type(t))
        pick(datetime_formats, "FORMAT unknown argument for datetime source");
    if (cv_eval::is_number_type(t))
        pick(number_formats, "FORMAT unknown argument for numeric source");
    raise("HY000", "FORMAT invalid source type");
}

const Implementation system_functions_table[] = {
    {17, fn_database},  // DATABASE
    {28, fn_ifnull},    // IFNULL
    {66, fn_user},      // USER
    {74, fn_format},    // FORMAT
    {75, fn_isnull},    // ISNULL
    {77, fn_str},       // STR
};

// The value type of the function's result, for a NULL result.
int result_value_type(const Call& c) {
    if (c.id() == SQL_SCALAR_TRIM) return VALUE_TYPE_STRING;
    if (!c.info) return 0;
    int kind = c.info->return_type;
    if (kind & SQL_FUNC_ARG_MATCHFIRST) return c.has(0) ? get_base_type(c.arg(0).data_type) : 0;
    if (kind & (SQL_FUNC_ARG_STRING | SQL_FUNC_ARG_CHARACTER)) return VALUE_TYPE_STRING;
    if (kind & SQL_FUNC_ARG_INTEGER) return VALUE_TYPE_INTEGER;
    if (kind & SQL_FUNC_ARG_NUMERIC) return VALUE_TYPE_DOUBLE;
    if (kind & SQL_FUNC_ARG_DATE) return VALUE_TYPE_DATE;
    if (kind & SQL_FUNC_ARG_TIME) return VALUE_TYPE_TIME;
    if (kind & SQL_FUNC_ARG_TIMESTAMP) {
        switch (c.info->tsa_return_type) {
            case SQL_TYPE_DATE:
                return VALUE_TYPE_DATE;
            case SQL_TYPE_TIME:
                return VALUE_TYPE_TIME;
            default:
                return VALUE_TYPE_TIMESTAMP;
        }
    }
    return 0;
}

Impl find_implementation(int id) {
    for (auto family : {string_functions(), numeric_functions(), datetime_functions(),
                        std::span<const Implementation>(system_functions_table)})
        for (const Implementation& i : family)
            if (i.id == id) return i.impl;
    return nullptr;
}

ValuePtr run(Call& c) {
    Impl impl = find_implementation(c.id());
    if (!impl) raise("HYC00", "Scalar function not supported");
    // A NULL argument gives a NULL result; LOCATE reads a NULL start as 1.
    for (size_t i = 0; i < c.count(); ++i) {
        if (c.id() == 33 && i == 2) continue;
        if (c.has(i) && c.arg(i).isnull) return c.null_of(result_value_type(c));
    }
    return impl(c);
}

}  // namespace
}  // namespace cv_fn

namespace engine {

bool scalar_function_implemented(int id) {
    return cv_fn::find_implementation(id) != nullptr;
}

Value* run_scalar_function(EvalContext& ctx, const ScalarFunction& f,
                           std::span<Value* const> args) {
    try {
        cv_fn::Call call(ctx, f, args);
        return cv_fn::run(call).release();
    } catch (const cv_fn::FnError& e) {
        if (e.sqlstate) cv_eval::post_eval_error(ctx, e.sqlstate, e.text.c_str());
    } catch (const std::bad_alloc&) {
        cv_eval::post_eval_error(ctx, "HY001", "Memory allocation error");
    }
    return nullptr;
}

}  // namespace engine
