// The evaluation context of a running query (evaluator.h).
#include "engine/evaluator.h"

#include <ctime>

#include "engine/engine.h"
#include "engine/functions.h"
#include "engine/query.h"

namespace engine {

// Answers the expression evaluator's requests for context by passing them on to the running query,
// its statement and that statement's host. Expressions enter through check() and evaluate(), which
// hand this object over as the context; the evaluation then calls back into the other methods for
// columns, parameters, memory and subqueries. The query is held by reference and must outlive this
// object.
Evaluator::Evaluator(Query& query) : query_(query) {}

int Evaluator::check(const void* condition) {
    int result = 0;
    // An error is told apart from a condition that does not hold, so callers must test for -1 and
    // not treat the result as a plain boolean.
    if (check_expression(*this, condition, &result) != 0) return -1;
    return result == 1 ? 1 : 0;
}

Value* Evaluator::evaluate(const void* expr, int flags) {
    return eval_expression(*this, expr, flags);
}

ErrorHeader* Evaluator::diagnostics() {
    return query_.statement().host().diagnostics();
}

MemHandle Evaluator::memory() {
    return query_.pool();
}

SQL_TIMESTAMP_STRUCT Evaluator::statement_time() {
    const time_t t = query_.statement().timestamp();
    struct tm local {};
    localtime_r(&t, &local);
    SQL_TIMESTAMP_STRUCT ts{};
    // struct tm counts years from 1900 and months from 0, so 124 and 1 become 2024 and February.
    // The fraction stays zero, as time_t holds whole seconds.
    ts.year = static_cast<SQLSMALLINT>(local.tm_year + 1900);
    ts.month = static_cast<SQLUSMALLINT>(local.tm_mon + 1);
    ts.day = static_cast<SQLUSMALLINT>(local.tm_mday);
    ts.hour = static_cast<SQLUSMALLINT>(local.tm_hour);
    ts.minute = static_cast<SQLUSMALLINT>(local.tm_min);
    ts.second = static_cast<SQLUSMALLINT>(local.tm_sec);
    return ts;
}

const char* Evaluator::user_name() {
    return query_.statement().host().user();
}

const char* Evaluator::current_catalog() {
    return query_.statement().host().current_catalog();
}

const Value* Evaluator::parameter_value(int id) {
    // The evaluator's ids are one lower than the host's parameter numbers: id 0 asks for parameter
    // 1.
    return query_.statement().host().parameter(id + 1);
}

Value* Evaluator::column_value(const ColumnName& column) {
    return query_.column_value(column);
}

int Evaluator::read_deferred(Value&) {
    // Row values are read when their row is fetched; none is deferred.
    return -1;
}

std::unique_ptr<SubqueryRows> Evaluator::run_subquery(const QuerySpecification& query,
                                                      bool* rerun) {
    return query_.subquery_rows(query, rerun);
}

Value* Evaluator::execute_function(const ScalarFunction& function, std::span<Value* const> args) {
    return run_scalar_function(*this, function, args);
}

}  // namespace engine
