// Inside the evaluator: the Evaluator of one entry call and the helpers its
// source files share. Not for use outside src/engine/eval*.cpp,
// aggregate.cpp, cast.cpp and the function library (functions*.cpp).
#pragma once

#include <memory>
#include <string>

#include "engine/eval.h"

namespace cv_eval {

// An error raised inside an evaluation; a null sqlstate means the diagnostic
// was already posted (by a scalar function).
struct EvalError {
    const char* sqlstate;
    const char* text;
};

struct ValueRelease {
    void operator()(Value* v) const {
        if (v) release_value(v);
    }
};
using ValuePtr = std::unique_ptr<Value, ValueRelease>;

bool is_text_type(int t);
bool is_binary_type(int t);
bool is_number_type(int t);
bool is_datetime_type(int t);
bool is_interval_type(int t);
// The TYPE_CLASS_* of a value (dates and timestamps in one class).
int value_class(const Value& v);

// Parses date, time or timestamp text ("2024-02-29", "{d '2024-02-29'}",
// "12:30:00", "2024-02-29 12:30:00.5"); false when it is not one.
bool parse_date_text(const std::string& text, SQL_DATE_STRUCT* out);
bool parse_time_text(const std::string& text, SQL_TIME_STRUCT* out);
bool parse_timestamp_text(const std::string& text, SQL_TIMESTAMP_STRUCT* out);

void post_eval_error(EvalContext& ctx, const char* sqlstate, const char* text);

class Evaluator {
  public:
    Evaluator(EvalContext& ctx, int flags) : ctx_(ctx), mh_(ctx.memory()), flags_(flags) {}

    ValuePtr eval(const void* node);

    // Pieces shared by the source files.
    [[noreturn]] static void raise(const char* sqlstate, const char* text);
    ValuePtr new_value();
    ValuePtr copy(const Value& v);
    ValuePtr null_value();
    ValuePtr truth(int tri);
    std::string text_of(const Value& v);
    // Truth of l op r (OPERATOR_LT .. OPERATOR_NE).
    int compare(int op, const Value& l, const Value& r);
    ValuePtr arithmetic(int op, const Value& l, const Value& r);
    ValuePtr negate(const Value& v);
    ValuePtr cast(const CastExpression& ce, const Value& operand);
    ValuePtr aggregate(const SetFunction& f);

  private:
    ValuePtr column(const ColumnName& col);
    ValuePtr literal(const Value& v);
    ValuePtr materialise(const Value& v);
    ValuePtr expression(const Expression& e);
    ValuePtr connective(const Expression& e);
    ValuePtr scalar_subquery(const QuerySpecification& q);
    std::unique_ptr<SubqueryRows> run(const QuerySpecification* q, bool* rerun);
    ValuePtr like(const LikePredicate& p);
    ValuePtr in(const InPredicate& p);
    ValuePtr quantified(const QuantifiedPredicate& p);
    ValuePtr case_expression(const CaseExpression& c);
    ValuePtr function(const ScalarFunction& f);
    void promote_to(Value& v, int sql_type);

    ValuePtr concatenate(const Value& l, const Value& r);
    ValuePtr move_datetime(int op, const Value& l, const Value& r);
    void accumulate(SetValue& sv, const SetFunction& f);
    ValuePtr read_aggregate(const SetValue& sv, const SetFunction& f);

    EvalContext& ctx_;
    MemHandle mh_;
    int flags_;
};

}  // namespace cv_eval
