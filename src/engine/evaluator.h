// The evaluation context of a running query: what the expression evaluator
// reads from the statement (time stamp, parameters, the user) and from the
// query (the current row of its tables, its aggregates' mode).
#pragma once

#include "engine/eval.h"

namespace engine {

class Query;

class Evaluator : public EvalContext {
  public:
    explicit Evaluator(Query& query);

    // 1 for TRUE, 0 for FALSE or UNKNOWN, -1 after an error (posted).
    int check(const void* condition);
    // A new value in the query's pool (the caller releases it), or null
    // after an error (posted).
    Value* evaluate(const void* expr, int flags = 0);

    // Aggregates: rows are being fed in (true) or results read (false).
    void set_feeding(bool feeding) { feeding_ = feeding; }
    void set_dont_count(bool dont) { dont_count_ = dont; }

    ErrorHeader* diagnostics() override;
    MemHandle memory() override;
    SQL_TIMESTAMP_STRUCT statement_time() override;
    const char* user_name() override;
    const char* current_catalog() override;
    const Value* parameter_value(int id) override;
    Value* column_value(const ColumnName& column) override;
    int read_deferred(Value& value) override;
    std::unique_ptr<SubqueryRows> run_subquery(const QuerySpecification& query,
                                               bool* rerun) override;
    Value* execute_function(const ScalarFunction& function, std::span<Value* const> args) override;
    bool update_set_values() override { return feeding_; }
    bool dont_increment_counts() override { return dont_count_; }

  private:
    Query& query_;
    bool feeding_ = false;
    bool dont_count_ = false;
};

}  // namespace engine
