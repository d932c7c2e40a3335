// Casts: CAST(expression AS type) for the evaluator, and the assignment
// compatibility test of validation.
#pragma once

#include "engine/eval.h"

// The operand cast to the cast's target type: a new value in ctx.memory(),
// or null after an error (diagnostic posted). A NULL operand gives a NULL of
// the target's value type.
Value* eval_cast(EvalContext& ctx, const CastExpression& ce, const Value& operand);
// 1 when a value of SQL type ltype may be assigned to a column of SQL type
// rtype.
int can_cast_types(int ltype, int rtype);
