// Evaluation of the expressions row production needs: column references,
// literals, parameters, comparisons and the boolean operators.
#include "engine/evaluator.h"

#include <stdexcept>

#include "engine/engine.h"
#include "engine/query.h"
#include "sql/parsenodes.h"

namespace engine {
namespace {

struct EvalError {
    const char* sqlstate;
    const char* text;
};

struct Ctx {
    Query& q;
    MemHandle pool;
};

Value* eval(Ctx& c, const void* node);

Value* copy_of(Ctx& c, const Value* v) {
    Value* out = duplicate_value(v, c.pool);
    if (!out) throw std::bad_alloc();
    return out;
}

struct Owned {
    Value* v = nullptr;
    ~Owned() {
        if (v) release_value(v);
    }
};

int truth(Ctx& c, const void* node);

int compare(Ctx& c, const Expression* e) {
    Owned l{eval(c, e->lexpr)}, r{eval(c, e->rexpr)};
    if (l.v->isnull || r.v->isnull) return VALUE_BOOL_UNKNOWN;
    const int cmp = compare_values(l.v, r.v);
    bool res = false;
    switch (e->oper_type) {
    case OPERATOR_LT: res = cmp < 0; break;
    case OPERATOR_GT: res = cmp > 0; break;
    case OPERATOR_GTE: res = cmp >= 0; break;
    case OPERATOR_LTE: res = cmp <= 0; break;
    case OPERATOR_EQ: res = cmp == 0; break;
    case OPERATOR_NE: res = cmp != 0; break;
    default: throw EvalError{"HY000", "Unexpected type in eval expr"};
    }
    return res ? VALUE_BOOL_TRUE : VALUE_BOOL_FALSE;
}

int truth(Ctx& c, const void* node) {
    if (nodeTag(node) == T_Expression) {
        const auto* e = static_cast<const Expression*>(node);
        switch (e->oper) {
        case BOOL_NOT: {
            int t = truth(c, e->lexpr);
            return t == VALUE_BOOL_UNKNOWN ? t : (t == VALUE_BOOL_TRUE ? VALUE_BOOL_FALSE : VALUE_BOOL_TRUE);
        }
        case BOOL_AND: {
            int a = truth(c, e->lexpr);
            if (a == VALUE_BOOL_FALSE) return a;
            int b = truth(c, e->rexpr);
            if (b == VALUE_BOOL_FALSE) return b;
            return a == VALUE_BOOL_TRUE && b == VALUE_BOOL_TRUE ? VALUE_BOOL_TRUE : VALUE_BOOL_UNKNOWN;
        }
        case BOOL_OR: {
            int a = truth(c, e->lexpr);
            if (a == VALUE_BOOL_TRUE) return a;
            int b = truth(c, e->rexpr);
            if (b == VALUE_BOOL_TRUE) return b;
            return a == VALUE_BOOL_FALSE && b == VALUE_BOOL_FALSE ? VALUE_BOOL_FALSE : VALUE_BOOL_UNKNOWN;
        }
        case EXPR_OP:
            if (e->oper_type >= OPERATOR_LT && e->oper_type <= OPERATOR_NE) return compare(c, e);
            break;
        default:
            break;
        }
    }
    if (nodeTag(node) == T_NullPredicate) {
        const auto* n = static_cast<const NullPredicate*>(node);
        Owned v{eval(c, n->expr)};
        const bool is_null = v.v->isnull != 0;
        return (is_null != (n->isnot != 0)) ? VALUE_BOOL_TRUE : VALUE_BOOL_FALSE;
    }
    Owned v{eval(c, node)};
    return get_trivalue_from_value(v.v);
}

Value* eval(Ctx& c, const void* node) {
    switch (nodeTag(node)) {
    case T_Value:
        return copy_of(c, static_cast<const Value*>(node));
    case T_SelectSublist:
        return eval(c, static_cast<const SelectSublist*>(node)->expr);
    case T_ColumnName: {
        Value* v = c.q.column_value(*static_cast<const ColumnName*>(node));
        if (!v) throw EvalError{"HY000", "Data Read Error"};
        return copy_of(c, v);
    }
    case T_Parameter: {
        const auto* p = static_cast<const Parameter*>(node);
        Value* v = c.q.statement().host().parameter(p->id + 1);
        if (!v) throw EvalError{"HY000", "Parameter not bound"};
        return copy_of(c, v);
    }
    case T_Expression:
    case T_NullPredicate: {
        Value* out = NewValue(c.pool);
        if (!out) throw std::bad_alloc();
        set_trivalue_in_value(out, truth(c, node));
        return out;
    }
    default:
        throw EvalError{"HY000", "Unexpected type in eval expr"};
    }
}

void post(Query& q, const char* sqlstate, const char* text) {
    q.statement().host().diag().post_origin("ODBC3.0", sqlstate, 0, text);
}

}  // namespace

int Evaluator::check(const void* condition) {
    Ctx c{query_, query_.statement().host().pool()};
    try {
        return truth(c, condition) == VALUE_BOOL_TRUE ? 1 : 0;
    } catch (const EvalError& e) {
        post(query_, e.sqlstate, e.text);
    } catch (const std::bad_alloc&) {
        post(query_, "HY001", "Memory allocation error");
    }
    return -1;
}

Value* Evaluator::evaluate(const void* expr) {
    Ctx c{query_, query_.statement().host().pool()};
    try {
        return eval(c, expr);
    } catch (const EvalError& e) {
        post(query_, e.sqlstate, e.text);
    } catch (const std::bad_alloc&) {
        post(query_, "HY001", "Memory allocation error");
    }
    return nullptr;
}

}  // namespace engine
