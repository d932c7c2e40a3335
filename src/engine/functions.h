// The scalar function library: evaluation of every built-in function of the
// function table (sql/functions.h) on its argument values, for the
// evaluator's execute_function.
#pragma once

#include <span>

#include "engine/eval.h"

namespace engine {

// Runs function f on args (one per argument; null where the function reads
// its argument unevaluated, as SQL_FUNC_ARG_TEXT and SQL_FUNC_ARG_VALUE
// arguments are). For TRIM args are the operand and the trim character.
// Returns a new value in ctx.memory(), or null after posting a diagnostic
// to ctx.diagnostics() (return code -1).
Value* run_scalar_function(EvalContext& ctx, const ScalarFunction& f, std::span<Value* const> args);

// Whether the function of that number (sql/functions.h) has an
// implementation. CONVERT has none: the parser turns it into a CAST.
bool scalar_function_implemented(int id);

}  // namespace engine
