// The evaluation a query needs: conditions in three-valued logic and the
// values of result columns and of the conditions handed to a scan.
#pragma once

#include "engine/exec_records.h"

namespace engine {

class Query;

class Evaluator {
public:
    explicit Evaluator(Query& query) : query_(query) {}
    // 1 for TRUE, 0 for FALSE or UNKNOWN, -1 after an error (posted).
    int check(const void* condition);
    // A new value in the query's pool (the caller releases it), or null
    // after an error (posted).
    Value* evaluate(const void* expr);

private:
    Query& query_;
};

}  // namespace engine
