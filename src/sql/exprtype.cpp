// Typing and description of expression trees.
//
// expression_type gives every node its validation type code and runs the
// type checks with their messages; extract_extended_type describes an
// expression that passed them (result columns, sort keys, CASE results).
#include <cstdio>
#include <cstring>

#include "sql/functions.h"
#include "sql/types.h"

namespace {

// Holds the last formatted message of the thread. ctx->message points straight into it, so the
// text must be used before the next failf on the same thread.
thread_local char message_buffer[256];

// Returns the conflict code so that a check can report and leave in one statement. The pointer is
// stored as it is, so `msg` has to outlive the context; the callers pass literals.
int fail(TypeContext* ctx, const char* msg) {
    ctx->message = msg;
    return TYPE_CONFLICT;
}

// `n` decides the argument order: a nonzero number is printed before the name, so the format needs
// %d and then %s. With 0 only the name is passed and the format may hold no %d.
int failf(TypeContext* ctx, const char* fmt, const char* name, int n) {
    if (n)
        snprintf(message_buffer, sizeof message_buffer, fmt, n, name);
    else
        snprintf(message_buffer, sizeof message_buffer, fmt, name);
    ctx->message = message_buffer;
    return TYPE_CONFLICT;
}

// A type that adapts to its surroundings: a marker or the NULL literal.
bool is_open(int t) {
    return t == TYPE_NONE || t == TYPE_NULL;
}

// Literals are typed here for checking only. A string counts as VARCHAR in comparisons and joins,
// although describe_value reports the same literal as CHAR with its exact length.
int value_type(const Value* v) {
    switch (v->data_type) {
        case VALUE_TYPE_INTEGER:
        case VALUE_TYPE_IDENTITY:
            return SQL_INTEGER;
        case VALUE_TYPE_DOUBLE:
            return SQL_DOUBLE;
        case VALUE_TYPE_STRING:
        case VALUE_TYPE_USER:
            return SQL_VARCHAR;
        case VALUE_TYPE_BIT:
            return SQL_BIT;
        case VALUE_TYPE_BINARY:
            return SQL_BINARY;
        case VALUE_TYPE_DATE:
        case VALUE_TYPE_CURRENT_DATE:
            return SQL_TYPE_DATE;
        case VALUE_TYPE_TIME:
        case VALUE_TYPE_CURRENT_TIME:
            return SQL_TYPE_TIME;
        case VALUE_TYPE_TIMESTAMP:
        case VALUE_TYPE_CURRENT_TIMESTAMP:
            return SQL_TYPE_TIMESTAMP;
        case VALUE_TYPE_NUMERIC:
            return SQL_NUMERIC;
        case VALUE_TYPE_NULL:
            return TYPE_NULL;
        case VALUE_TYPE_INTERVAL_YEAR:
        case VALUE_TYPE_INTERVAL_DAY: {
            int code = v->x.interval.interval_type;
            // Interval codes 1 to 13 map to the type codes 101 to 113, for example 7 to 107. Other
            // codes give 0.
            return code >= 1 && code <= 13 ? 100 + code : 0;
        }
        default:
            return TYPE_CONFLICT;
    }
}

// The result kind of a function as a type code.
int kind_to_type(int kind) {
    // `kind` is a bit mask and the first match wins, so a kind with several bits takes the
    // earliest type in this order. A kind with none of these bits gives TYPE_NONE, which lets the
    // surroundings decide the type.
    if (kind & (SQL_FUNC_ARG_STRING | SQL_FUNC_ARG_CHARACTER)) return SQL_VARCHAR;
    if (kind & SQL_FUNC_ARG_INTEGER) return SQL_INTEGER;
    if (kind & SQL_FUNC_ARG_NUMERIC) return SQL_DOUBLE;
    if (kind & SQL_FUNC_ARG_DATE) return SQL_TYPE_DATE;
    if (kind & SQL_FUNC_ARG_TIME) return SQL_TYPE_TIME;
    if (kind & SQL_FUNC_ARG_TIMESTAMP) return SQL_TYPE_TIMESTAMP;
    return TYPE_NONE;
}

// The argument kinds a value of each class satisfies.
int class_flags(int type) {
    // The mask returned is tested against the kind declared for the argument, and one common bit
    // is enough. A class may therefore satisfy several kinds.
    switch (type_base_viacast(type)) {
        case TYPE_CLASS_STRING:
            return 0x0005;
        case TYPE_CLASS_NUMBER:
            return 0x000A;
        case TYPE_CLASS_BINARY:
            return 0x0005;
        case TYPE_CLASS_TIMESTAMP:
            return 0x0040;
        case TYPE_CLASS_YEAR_MONTH:
        case TYPE_CLASS_DAY_TIME:
            return 0x0080;
        default:
            return -1;  // no class: accepted
    }
}

// Recognises a plain unqualified identifier. The interval unit of TIMESTAMPADD is parsed as a
// column name, and any table, schema, catalog or link qualifier shows that it is not a unit. The
// result is null for everything else.
const ColumnName* bare_column(const void* node) {
    auto* c = static_cast<const ColumnName*>(node);
    if (nodeTag(c) != T_ColumnName || !c->column_name || c->table_name || c->schema || c->catalog ||
        c->link)
        return nullptr;
    return c;
}

// Types the functions that have their own grammar and keep their arguments in expr1 to expr3. Each
// branch checks the argument classes and then gives a fixed result type, whatever the length or
// exact type of the argument.
int keyword_function_type(const ScalarFunction* f, TypeContext* ctx) {
    auto need = [&](const void* arg, int cls, const char* msg) -> bool {
        // A missing argument passes, which is what allows SUBSTRING without a length.
        if (!arg) return true;
        int t = expression_type(arg, ctx);
        // The nested expression has already set its message, which must not be replaced by the one
        // for this function.
        if (t == TYPE_CONFLICT) return false;
        // Markers and NULL are accepted for any class, since they have no type of their own to
        // contradict it.
        if (is_open(t) || type_base_viacast(t) == cls) return true;
        ctx->message = msg;
        return false;
    };
    switch (f->function_type) {
        case SQL_SCALAR_BIT_LENGTH:
            return need(f->expr1, TYPE_CLASS_STRING,
                        "argument to BIT_LENGTH must be of type 'string'")
                       ? SQL_INTEGER
                       : TYPE_CONFLICT;
        case SQL_SCALAR_CHAR_LENGTH:
            return need(f->expr1, TYPE_CLASS_STRING,
                        "argument to CHARACTER_LENGTH must be of type 'string'")
                       ? SQL_INTEGER
                       : TYPE_CONFLICT;
        case SQL_SCALAR_OCTET_LENGTH:
            return need(f->expr1, TYPE_CLASS_STRING,
                        "argument to OCTET_LENGTH must be of type 'string'")
                       ? SQL_INTEGER
                       : TYPE_CONFLICT;
        case SQL_SCALAR_LOWER:
            return need(f->expr1, TYPE_CLASS_STRING, "argument to LOWER must be of type 'string'")
                       ? SQL_VARCHAR
                       : TYPE_CONFLICT;
        case SQL_SCALAR_UPPER:
            return need(f->expr1, TYPE_CLASS_STRING, "argument to UPPER must be of type 'string'")
                       ? SQL_VARCHAR
                       : TYPE_CONFLICT;
        case SQL_SCALAR_TRIM: {
            auto* t = static_cast<const TrimExpression*>(static_cast<const void*>(f->expr1));
            // The operand is wrapped in a TrimExpression only in some forms, so the node's tag
            // decides whether there is an inner expression to unwrap. Only the operand is checked
            // here.
            const void* operand =
                nodeTag(t) == T_TrimExpression ? static_cast<const void*>(t->expression) : t;
            return need(operand, TYPE_CLASS_STRING, "argument to TRIM must be of type 'string'")
                       ? SQL_VARCHAR
                       : TYPE_CONFLICT;
        }
        case SQL_SCALAR_POSITION:
            // The tests stop at the first failure, so the message names the leftmost wrong
            // argument.
            if (!need(f->expr1, TYPE_CLASS_STRING,
                      "first argument to POSITION must be of type 'string'") ||
                !need(f->expr2, TYPE_CLASS_STRING,
                      "second argument to POSITION must be of type 'string'"))
                return TYPE_CONFLICT;
            return SQL_INTEGER;
        case SQL_SCALAR_SUBSTRING:
            if (!need(f->expr1, TYPE_CLASS_STRING,
                      "first argument to SUBSTR must be of type 'string'") ||
                !need(f->expr2, TYPE_CLASS_NUMBER,
                      "second argument to SUBSTR must be of type 'number'") ||
                !need(f->expr3, TYPE_CLASS_NUMBER,
                      "third argument to SUBSTR must be of type 'number'"))
                return TYPE_CONFLICT;
            return SQL_VARCHAR;
        default:
            return TYPE_NONE;
    }
}

// Types the functions that have a FUNCTION entry, by comparing each argument with the kinds
// declared in arglist. TIMESTAMPADD is handled apart, because its first argument is a unit name
// and its result depends on its third argument.
int numbered_function_type(const ScalarFunction* f, TypeContext* ctx) {
    auto* info = static_cast<FUNCTION*>(f->function_info);
    if (!info) return TYPE_NONE;
    int count = f->expr_list ? ListCount(f->expr_list->list) : 0;
    if (f->function_type == SQL_FUNC_TIMESTAMPADD) {
        // The order matters: indexes 0 to 3 are units smaller than a day, 4 to 8 are a day or
        // longer, and the result type below is chosen by that border.
        static const char* const units[] = {
            "SQL_TSI_FRAC_SECOND", "SQL_TSI_SECOND",  "SQL_TSI_MINUTE",
            "SQL_TSI_HOUR",        "SQL_TSI_DAY",     "SQL_TSI_WEEK",
            "SQL_TSI_MONTH",       "SQL_TSI_QUARTER", "SQL_TSI_YEAR"};
        // The unit is never passed to expression_type, which would look it up as a column and
        // report a conflict.
        const ColumnName* unit = bare_column(ListEnumerate(f->expr_list->list, 0));
        if (!unit) return fail(ctx, "First argument to TIMESTAPADD must be a interval specifier");
        int which = -1;
        for (int i = 0; i < 9; i++)
            if (strcmp(unit->column_name->value, units[i]) == 0) which = i;
        if (which < 0)
            return failf(ctx,
                         "First argument to TIMESTAPADD must be a interval specifier not '%.99s'",
                         unit->column_name->value, 0);
        for (int i = 1; i < count; i++)
            if (expression_type(ListEnumerate(f->expr_list->list, i), ctx) == TYPE_CONFLICT)
                return TYPE_CONFLICT;
        int third = expression_type(ListEnumerate(f->expr_list->list, 2), ctx);
        int result = SQL_TYPE_TIMESTAMP;
        // A value keeps its type when the unit fits it: SQL_TSI_DAY (4) on a DATE stays DATE and
        // SQL_TSI_HOUR (3) on a TIME stays TIME. SQL_TSI_HOUR on a DATE needs a time part, so the
        // result is a TIMESTAMP.
        if (which < 4 && type_base(third) == TYPE_CLASS_TIME) result = SQL_TYPE_TIME;
        if (which >= 4 && type_base(third) == TYPE_CLASS_DATE) result = SQL_TYPE_DATE;
        // describe_function reads this later, so the expression has to be typed before it is
        // described.
        info->tsa_return_type = result;  // this call's own copy of the entry
        return result;
    }
    // At most ten arguments are examined; describe_function keeps the same limit for its own
    // array.
    for (int i = 0; i < count && i < 10; i++) {
        // The optional bit must go first, because the next line compares the whole kind and not
        // single bits.
        int kind = info->arglist[i] & ~SQL_FUNC_ARG_OPTIONAL;
        if (kind == SQL_FUNC_ARG_TEXT || kind == SQL_FUNC_ARG_VALUE) continue;
        int t = expression_type(ListEnumerate(f->expr_list->list, i), ctx);
        if (t == TYPE_CONFLICT) return TYPE_CONFLICT;
        int flags = class_flags(t);
        // Argument positions in messages count from 1, which also keeps `n` nonzero so that failf
        // picks the form with the number.
        if (flags != -1 && !(flags & kind))
            return failf(ctx, "argument %d to %.99s() invalid type", info->name, i + 1);
    }
    int kind = info->return_type;
    // The result follows the kind declared for the first argument, not the type actually passed
    // in.
    if (kind & SQL_FUNC_ARG_MATCHFIRST) kind = info->arglist[0];
    return kind_to_type(kind);
}

// Types an aggregate and stores the result in the node's concise_type, so typing changes the tree.
int set_function_type(SetFunction* f, TypeContext* ctx) {
    // COUNT(*) has no argument to type, so it must return before the lines below.
    if (f->function == SQL_SET_COUNT_ASTER) return f->concise_type = SQL_INTEGER;
    // With DISTINCT the argument is held as a column name, otherwise as a general expression.
    const void* arg = f->distinct ? static_cast<const void*>(f->column_name) : f->expr;
    int t = expression_type(arg, ctx);
    if (t == TYPE_CONFLICT) return t;
    int cls = type_base(t);
    switch (f->function) {
        case SQL_SET_FUNC_COUNT:
            // The argument was still typed above, so an error inside it is reported even though
            // the count does not depend on its type.
            t = SQL_INTEGER;
            break;
        case SQL_SET_FUNC_SUM:
            // Joining with INTEGER through PLUS gives the sum a type at least that wide, because a
            // total outgrows its inputs. Intervals can be added too and keep their type.
            if (cls == TYPE_CLASS_NUMBER)
                t = promote_operation_type(SQL_INTEGER, t, OPERATOR_PLUS);
            else if (cls != TYPE_CLASS_YEAR_MONTH && cls != TYPE_CLASS_DAY_TIME)
                return fail(ctx, "SUM() requires numeric argument");
            break;
        case SQL_SET_FUNC_AVG:
            // A numeric average is DOUBLE, so the average of the integers 1 and 2 can be 1.5.
            // Intervals keep their own type.
            if (cls == TYPE_CLASS_NUMBER)
                t = SQL_DOUBLE;
            else if (cls != TYPE_CLASS_YEAR_MONTH && cls != TYPE_CLASS_DAY_TIME)
                return fail(ctx, "AVG() requires numeric argument");
            break;
        // The remaining functions return one of their input values and so keep the argument's
        // type.
        default:
            break;
    }
    return f->concise_type = t;
}

// Checks the WHEN parts against the operand, or as conditions when there is none, and joins the
// THEN and ELSE results into one type. That type is kept in target_sql_type, where
// extract_extended_type picks it up.
int case_type(CaseExpression* c, TypeContext* ctx) {
    int operand = TYPE_NONE;
    if (c->operand) {
        operand = expression_type(c->operand, ctx);
        if (operand == TYPE_CONFLICT) return operand;
        // A marker as operand would have nothing to take its type from. A NULL operand is let
        // through.
        if (operand == TYPE_NONE) return fail(ctx, "can't have dynamic parameters in CASE operand");
    }
    // `running` means something only once `have` is set, that is after the first branch with a
    // type of its own.
    int running = TYPE_NONE;
    bool have = false;
    auto join = [&](const void* branch, const char* mismatch) -> bool {
        int t = expression_type(branch, ctx);
        if (t == TYPE_CONFLICT) return false;
        // NULL and marker branches neither fix the type nor conflict with it: THEN NULL followed
        // by THEN 5 is typed by the 5 alone.
        if (is_open(t)) return true;
        if (!have) {
            // The first branch joined with itself; a class without PLUS keeps
            // its own type.
            int joined = promote_operation_type(t, t, OPERATOR_PLUS);
            running = joined == TYPE_CONFLICT ? t : joined;
            have = true;
            return true;
        }
        // Branches need only share a class. Within it the join may widen the running type, as when
        // INTEGER meets DOUBLE.
        if (type_base_viacast(t) != type_base_viacast(running)) {
            ctx->message = mismatch;
            return false;
        }
        int joined = promote_operation_type(running, t, OPERATOR_PLUS);
        // Two types of one class may still have no PLUS result, as text has none; the type found
        // so far then stays.
        if (joined != TYPE_CONFLICT) running = joined;
        return true;
    };
    bool first = true;
    for (ListCell* w = ListFirst(c->when_list ? c->when_list->list : nullptr); w; w = ListNext(w)) {
        auto* when = static_cast<WhenClause*>(ListData(w));
        int wt = expression_type(when->operand, ctx);
        if (wt == TYPE_CONFLICT) return wt;
        // The form with an operand compares values, so a condition in WHEN is an error; without an
        // operand, only a condition will do.
        if (c->operand) {
            if (wt == TYPE_CONDITION)
                return fail(ctx, "can't have search_condition in CASE with operand");
            if (!is_open(wt) && !is_open(operand) &&
                type_base_viacast(wt) != type_base_viacast(operand))
                return fail(ctx, "type mismatch between operand and when clause in CASE");
        } else if (wt != TYPE_CONDITION) {
            return fail(ctx, "can't have non search_condition in CASE without operand");
        }
        // The empty text is never reported: at the first branch `have` is still false, so there is
        // nothing to mismatch with.
        if (!join(when->result, first ? "" : "type mismatch between then clauses in CASE"))
            return TYPE_CONFLICT;
        first = false;
    }
    if (c->else_clause &&
        !join(c->else_clause, "type mismatch between then and else clauses in CASE"))
        return TYPE_CONFLICT;
    // If every branch is a marker or NULL, the whole CASE counts as NULL and adapts to its
    // surroundings like a NULL literal.
    return c->target_sql_type = have ? running : TYPE_NULL;
}

// Types logical, comparison and arithmetic nodes. It also writes to the tree: a marker next to a
// typed operand gets that operand as its partner.
int operator_type(const Expression* e, TypeContext* ctx) {
    if (e->oper == BOOL_AND || e->oper == BOOL_OR || e->oper == BOOL_NOT) {
        // Either side may be absent, as with NOT, so both are tested before they are typed.
        if (e->lexpr && expression_type(e->lexpr, ctx) == TYPE_CONFLICT) return TYPE_CONFLICT;
        if (e->rexpr && expression_type(e->rexpr, ctx) == TYPE_CONFLICT) return TYPE_CONFLICT;
        return TYPE_CONDITION;
    }
    // TYPE_CONFLICT doubles as "no left operand" here. The next line separates the two meanings by
    // looking at the pointer again.
    int lt = e->lexpr ? expression_type(e->lexpr, ctx) : TYPE_CONFLICT;
    if (e->lexpr && lt == TYPE_CONFLICT) return lt;
    // This must come before the right side is typed. A subquery node has no case in
    // expression_type and would come back as TYPE_NONE, making it look like a marker.
    if (nodeTag(e->rexpr) == T_QuerySpecification)
        return TYPE_CONDITION;  // the subquery is checked on its own
    int rt = expression_type(e->rexpr, ctx);
    if (rt == TYPE_CONFLICT) return rt;
    // For a unary minus the left type is set to the "no operand" value, whatever was found there.
    if (e->oper_type == OPERATOR_UMINUS) lt = TYPE_CONFLICT;
    // With both sides open nothing can supply a type. Two markers are an error, while a function
    // with an open result on either side is let through.
    if (lt == TYPE_NONE && rt == TYPE_NONE) {
        if (nodeTag(e->lexpr) == T_Parameter && nodeTag(e->rexpr) == T_Parameter)
            return fail(ctx, "can't have dynamic parameters on both sides");
        // This relies on the order of the operator codes: those above OPERATOR_UMINUS give a
        // condition, the others a value whose type stays open.
        return e->oper_type > OPERATOR_UMINUS ? TYPE_CONDITION : TYPE_NONE;
    }
    // A marker (or a function whose result follows its surroundings, such
    // as IFNULL) takes the type of the other side; a marker remembers that
    // side as its partner.
    if (lt == TYPE_NONE) {
        if (nodeTag(e->lexpr) == T_Parameter)
            static_cast<Parameter*>(static_cast<void*>(e->lexpr))->partner = e->rexpr;
        lt = rt;
    } else if (rt == TYPE_NONE) {
        if (nodeTag(e->rexpr) == T_Parameter)
            static_cast<Parameter*>(static_cast<void*>(e->rexpr))->partner = e->lexpr;
        rt = lt;
    }
    // By now an open side has taken the other's type, so `? + 5` is promoted as INTEGER with
    // INTEGER.
    int t = promote_operation_type(lt, rt, e->oper_type);
    if (t == TYPE_CONFLICT) return fail(ctx, "expression type conflict");
    return t;
}

}  // namespace

// Dispatches on the node's tag and recurses through the helpers above. TYPE_CONFLICT means failure
// and is handed up unchanged, so the innermost message survives. TYPE_NONE means the type is still
// open. Nodes are passed as const, yet typing stores results in aggregates, CASE nodes, markers
// and TIMESTAMPADD entries.
int expression_type(const void* node, TypeContext* ctx) {
    switch (nodeTag(node)) {
        case T_ColumnName: {
            ColumnDataType d;
            // `d` is read only when the callback returns true, since nothing initialises it
            // before. A context without a callback cannot resolve any column and reports a
            // conflict.
            if (ctx->describe_column &&
                ctx->describe_column(ctx->arg, static_cast<const ColumnName*>(node), &d))
                return d.concise_type;
            return fail(ctx, "expression type conflict");
        }
        case T_Value:
            return value_type(static_cast<const Value*>(node));
        case T_Parameter:
            return TYPE_NONE;
        case T_CastExpression: {
            auto* c = static_cast<const CastExpression*>(node);
            // The operand is typed only to find errors inside it; the result is the type named in
            // the CAST, so CAST(? AS INTEGER) gives the marker a definite type.
            if (c->expr && expression_type(c->expr, ctx) == TYPE_CONFLICT) return TYPE_CONFLICT;
            return c->data_type->base_type;
        }
        case T_ScalarFunction: {
            auto* f = static_cast<const ScalarFunction*>(node);
            // The sign of function_type tells the two families apart: negative codes are the
            // keyword functions, the rest use a FUNCTION entry.
            return f->function_type < 0 ? keyword_function_type(f, ctx)
                                        : numbered_function_type(f, ctx);
        }
        case T_SetFunction:
            return set_function_type(static_cast<SetFunction*>(const_cast<void*>(node)), ctx);
        case T_Expression:
            return operator_type(static_cast<const Expression*>(node), ctx);
        case T_LikePredicate: {
            auto* l = static_cast<const LikePredicate*>(node);
            int t = expression_type(l->expr, ctx);
            if (t == TYPE_CONFLICT) return t;
            // A marker or NULL before LIKE is accepted, as it can still become a string.
            if (!is_open(t) && type_base(t) != TYPE_CLASS_STRING)
                return fail(ctx, "LIKE only applies to 'string' expressions");
            return TYPE_CONDITION;
        }
        case T_NullPredicate: {
            // The operand may have any type, since every type can be tested for null; only an
            // error inside it matters.
            int t = expression_type(static_cast<const NullPredicate*>(node)->expr, ctx);
            return t == TYPE_CONFLICT ? t : TYPE_CONDITION;
        }
        case T_InPredicate: {
            int t = expression_type(static_cast<const InPredicate*>(node)->expr, ctx);
            return t == TYPE_CONFLICT ? t : TYPE_CONDITION;
        }
        case T_QuantifiedPredicate: {
            int t = expression_type(static_cast<const QuantifiedPredicate*>(node)->expr, ctx);
            return t == TYPE_CONFLICT ? t : TYPE_CONDITION;
        }
        case T_ExistsPredicate:
            return TYPE_CONDITION;
        case T_CaseExpression:
            return case_type(static_cast<CaseExpression*>(const_cast<void*>(node)), ctx);
        case T_NullIfExpression: {
            auto* n = static_cast<const NullIfExpression*>(node);
            int a = expression_type(n->v1, ctx);
            if (a == TYPE_CONFLICT) return a;
            int b = expression_type(n->v2, ctx);
            if (b == TYPE_CONFLICT) return b;
            if (!is_open(a) && !is_open(b) && type_base_viacast(a) != type_base_viacast(b))
                return fail(ctx, "Unmatched types in NULLIF");
            // NULLIF returns its first operand or NULL, so the first type counts. Only a marker
            // there yields to the second: NULLIF(?, 5) is INTEGER.
            return a == TYPE_NONE ? b : a;
        }
        case T_CoalesceExpression: {
            auto* c = static_cast<const CoalesceExpression*>(node);
            int result = TYPE_NONE;
            bool all_markers = true;
            for (ListCell* l = ListFirst(c->expression_list->list); l; l = ListNext(l)) {
                int t = expression_type(ListData(l), ctx);
                if (t == TYPE_CONFLICT) return t;
                // NULL literals count as something other than a marker, so COALESCE(?, NULL)
                // passes and is typed as NULL, while COALESCE(?, ?) is refused.
                if (t != TYPE_NONE) all_markers = false;
                if (is_open(t)) continue;
                // The first operand with a type of its own decides; later ones need only belong to
                // the same class and do not widen it.
                if (result == TYPE_NONE)
                    result = t;
                else if (type_base_viacast(t) != type_base_viacast(result))
                    return fail(ctx, "Unmatched types in COALESCE");
            }
            if (all_markers)
                return fail(ctx, "can't have dynamic parameters in all parts of a COALESCE");
            return result == TYPE_NONE ? TYPE_NULL : result;
        }
        // Nodes without a case have no type of their own and are treated as open, not as errors.
        default:
            return TYPE_NONE;
    }
}

// ---- Descriptions ----

namespace {

// Describes a literal with its actual size. A NULL literal leaves `d` untouched, and callers that
// zeroed it take a concise_type of 0 to mean "no type".
void describe_value(const Value* v, const TypeContext* ctx, ColumnDataType* d) {
    // Applications of ODBC 3 expect the date and time codes 91 to 93, older ones 9 to 11.
    bool v3 = ctx->odbc_version >= 3;
    switch (v->data_type) {
        case VALUE_TYPE_INTEGER:
        case VALUE_TYPE_IDENTITY:
            get_extended_type_info(d, SQL_INTEGER);
            break;
        case VALUE_TYPE_DOUBLE:
            get_extended_type_info(d, SQL_DOUBLE);
            break;
        case VALUE_TYPE_STRING:
            get_extended_type_info(d, SQL_CHAR);
            d->octet_length = d->display_size = v->length;
            break;
        case VALUE_TYPE_USER:
            get_extended_type_info(d, SQL_CHAR);
            break;
        case VALUE_TYPE_BIT:
            get_extended_type_info(d, SQL_BIT);
            break;
        case VALUE_TYPE_BINARY:
            get_extended_type_info(d, SQL_BINARY);
            d->octet_length = v->length;
            // Binary data is shown as two hexadecimal digits per byte, so 3 bytes need a display
            // size of 6.
            d->display_size = 2 * v->length;
            break;
        case VALUE_TYPE_DATE:
        case VALUE_TYPE_CURRENT_DATE:
            get_extended_type_info(d, v3 ? 91 : 9);
            break;
        case VALUE_TYPE_TIME:
        case VALUE_TYPE_CURRENT_TIME:
            get_extended_type_info(d, v3 ? 92 : 10);
            break;
        case VALUE_TYPE_TIMESTAMP:
        case VALUE_TYPE_CURRENT_TIMESTAMP:
            get_extended_type_info(d, v3 ? 93 : 11);
            break;
        case VALUE_TYPE_NUMERIC:
            get_extended_type_info(d, SQL_NUMERIC);
            d->precision = v->precision;
            d->scale = v->scale;
            // Two more characters than digits, for the sign and the decimal point: a precision of
            // 4 gives 6.
            d->octet_length = d->display_size = v->precision + 2;
            break;
        case VALUE_TYPE_INTERVAL_YEAR:
        case VALUE_TYPE_INTERVAL_DAY: {
            int code = v->x.interval.interval_type;
            // An interval code without type information ends the description here, before any size
            // is worked out.
            if (get_extended_type_info(d, 100 + code) != 0) return;
            int lp = v->interval_leading_precision, fp = v->interval_seconds_precision;
            // The display size is the leading field plus the fixed characters after it; a fraction
            // adds its digits and a point. DAY TO SECOND with a leading precision of 2 and 6
            // fraction digits gives 2 + 6 + 10 = 18, the length of "DD HH:MM:SS.ffffff"; without a
            // fraction it is 2 + 9 = 11.
            switch (code) {
                case SQL_IS_SECOND:
                    d->display_size = fp ? lp + fp + 1 : lp;
                    break;
                case SQL_IS_YEAR_TO_MONTH:
                case SQL_IS_DAY_TO_HOUR:
                case SQL_IS_HOUR_TO_MINUTE:
                    d->display_size = lp + 3;
                    break;
                case SQL_IS_DAY_TO_MINUTE:
                    d->display_size = lp + 6;
                    break;
                case SQL_IS_DAY_TO_SECOND:
                    d->display_size = fp ? lp + fp + 10 : lp + 9;
                    break;
                case SQL_IS_HOUR_TO_SECOND:
                    d->display_size = fp ? lp + fp + 7 : lp + 6;
                    break;
                case SQL_IS_MINUTE_TO_SECOND:
                    d->display_size = fp ? lp + fp + 4 : lp + 3;
                    break;
                default:
                    d->display_size = lp;
                    break;
            }
            break;
        }
        default:
            break;
    }
}

// Starts from the standard description of the target type and then applies the length, precision
// or scale written in the CAST. For most types a length of 0 means none was given and leaves the
// standard value.
void describe_cast(const DataType* t, ColumnDataType* d) {
    int base = t->base_type;
    // Without type information there is nothing to refine, so `d` is left to the caller as it is.
    if (get_extended_type_info(d, base) != 0) return;
    int n = t->length;
    const PrecisionScale* ps = t->precision_scale;
    switch (base) {
        case SQL_CHAR:
        case -8:
            if (n) d->octet_length = d->display_size = n;
            break;
        case SQL_VARCHAR:
        case -9:
            d->octet_length = d->display_size = n;
            break;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            if (ps) {
                d->octet_length = d->display_size = d->precision = ps->precision;
                d->scale = ps->scale;
            }
            break;
        case SQL_FLOAT:
            if (n) d->precision = n;
            break;
        case 10:
        case 92:
            // The 9 characters are "HH:MM:SS" and the point before the fraction: a precision of 3
            // gives a display size of 12.
            if (n) {
                d->precision = n;
                d->display_size = n + 9;
            }
            break;
        case 11:
        case 93:
            // Here the fixed part is 20 characters, date, space, time and point, so a precision of
            // 6 gives 26.
            if (n) {
                d->precision = n;
                d->display_size = n + 20;
            }
            break;
        case SQL_BINARY:
            if (n) {
                d->octet_length = n;
                d->display_size = 2 * n;
            }
            break;
        case SQL_VARBINARY:
            d->octet_length = n;
            d->display_size = 2 * n;
            break;
        case 106:
            // This interval type takes its two numbers from the precision and scale pair: the
            // first is the leading precision, the second the digits of the fraction. A part that
            // is 0 keeps its default.
            if (ps) {
                d->octet_length = d->display_size = ps->precision;
                if (ps->precision) d->interval_leading_precision = ps->precision;
                if (ps->scale) d->scale = ps->scale;
            }
            break;
        case 110:
        case 112:
        case 113:
            // For these types the two numbers come from separate fields, the leading precision
            // from the length and the fraction digits from fpart.
            if (n) d->interval_leading_precision = n;
            if (t->fpart) d->scale = t->fpart;
            break;
        default:
            // The remaining interval types have no fraction here, so only the leading precision
            // can be given.
            if ((base >= 101 && base <= 105) || base == 107 || base == 108 || base == 109 ||
                base == 111)
                if (n) d->interval_leading_precision = n;
            break;
    }
}

// Returns the value of an integer literal and -1 for any other node, which the callers read as
// "not known in advance". The tag is tested before any field of the value is read.
int literal_int(const void* node) {
    auto* v = static_cast<const Value*>(node);
    return nodeTag(v) == T_Value && v->data_type == VALUE_TYPE_INTEGER ? v->x.ival : -1;
}

// Octet length of a string argument, 255 for long text.
int string_length(const ColumnDataType& d) {
    return d.concise_type == SQL_LONGVARCHAR ? 255 : d.octet_length;
}

// Describes the result of a function, mainly how long its text can get. Keyword functions are
// settled in the first switch; the others go by the return kind and name of their FUNCTION entry.
// `d` must arrive zeroed, because some paths leave it unfilled.
void describe_function(const ScalarFunction* f, TypeContext* ctx, ColumnDataType* d) {
    switch (f->function_type) {
        case SQL_FUNC_IFNULL:
            // A bare NULL first argument has no type: the second one gives it.
            extract_extended_type(ListEnumerate(f->expr_list->list, 0), ctx, d);
            // A concise_type of 0 shows that the first argument described nothing, which works
            // only if the caller zeroed `d`.
            if (d->concise_type == 0)
                extract_extended_type(ListEnumerate(f->expr_list->list, 1), ctx, d);
            return;
        case SQL_SCALAR_UPPER:
        case SQL_SCALAR_LOWER:
        case SQL_SCALAR_TRIM: {
            const void* operand = f->expr1;
            if (nodeTag(operand) == T_TrimExpression)
                operand = static_cast<const TrimExpression*>(operand)->expression;
            extract_extended_type(operand, ctx, d);
            // Long text is turned into VARCHAR of 255, the same limit string_length applies to the
            // functions below.
            if (d->concise_type == SQL_LONGVARCHAR) {
                get_extended_type_info(d, SQL_VARCHAR);
                d->octet_length = d->display_size = 255;
            }
            return;
        }
        case SQL_SCALAR_SUBSTRING:
            // A part of a string is never longer than the string, so the source's description
            // serves as the upper bound.
            extract_extended_type(f->expr1, ctx, d);
            return;
        case SQL_SCALAR_BIT_LENGTH:
        case SQL_SCALAR_POSITION:
        case SQL_SCALAR_OCTET_LENGTH:
        case SQL_SCALAR_CHAR_LENGTH:
            get_extended_type_info(d, SQL_INTEGER);
            return;
        default:
            break;
    }
    auto* info = static_cast<const FUNCTION*>(f->function_info);
    if (!info) return;
    ColumnDataType args[10];
    // Arguments that are skipped or have no type keep a length of 0 and so add nothing to the sums
    // below.
    memset(args, 0, sizeof args);
    int count = f->expr_list ? ListCount(f->expr_list->list) : 0;
    for (int i = 0; i < count && i < 10; i++) {
        int kind = info->arglist[i] & ~SQL_FUNC_ARG_OPTIONAL;
        if (kind == SQL_FUNC_ARG_TEXT || kind == SQL_FUNC_ARG_VALUE) continue;
        extract_extended_type(ListEnumerate(f->expr_list->list, i), ctx, &args[i]);
    }
    // The flag is split off first, because the kind is compared as a whole from here on.
    int kind = info->return_type & ~SQL_FUNC_ARG_MATCHFIRST;
    bool matchfirst = (info->return_type & SQL_FUNC_ARG_MATCHFIRST) != 0;
    const char* name = info->name;
    auto is = [&](const char* n) { return strcmp(name, n) == 0; };
    if (kind == SQL_FUNC_ARG_STRING) {
        get_extended_type_info(d, SQL_VARCHAR);
        // 255 is the fallback for functions without a rule below and for lengths that depend on a
        // run-time value.
        int len = 255;
        // The longest result is both texts in full: lengths of 10 and 20 give 30.
        if (is("CONCAT")) {
            len = args[0].concise_type == SQL_LONGVARCHAR || args[1].concise_type == SQL_LONGVARCHAR
                      ? 255
                      : args[0].octet_length + args[1].octet_length;
        } else if (is("INSERT")) {
            // The bound assumes that nothing is removed: the whole first argument plus the whole
            // inserted text, which is the fourth.
            len = args[0].concise_type == SQL_LONGVARCHAR || args[3].concise_type == SQL_LONGVARCHAR
                      ? 255
                      : args[0].octet_length + args[3].octet_length;
        } else if (is("DATABASE") || is("DAYNAME") || is("MONTHNAME") || is("USER")) {
            len = 64;
        } else if (is("LCASE") || is("LOWER") || is("LEFT") || is("LTRIM") || is("RTRIM") ||
                   is("SUBSTRING") || is("SUBSTR") || is("MID") || is("UCASE") || is("UPPER")) {
            // These functions never make the text longer, so the length of their argument is
            // enough.
            len = string_length(args[0]);
        } else if (is("REPEAT")) {
            // Only a literal count can be used at this point: REPEAT('ab', 3) is described with 3
            // * 2 = 6, while a count from a column leaves 255.
            int n = count > 1 ? literal_int(ListEnumerate(f->expr_list->list, 1)) : -1;
            if (n >= 0) len = n * args[0].octet_length;
        } else if (is("SOUNDEX")) {
            len = 4;
        } else if (is("SPACE")) {
            // The same reasoning applies to SPACE: a literal 5 gives a length of 5, anything else
            // keeps 255.
            int n = count > 0 ? literal_int(ListEnumerate(f->expr_list->list, 0)) : -1;
            if (n >= 0) len = n;
        }
        d->octet_length = d->display_size = len;
        return;
    }
    switch (kind) {
        case SQL_FUNC_ARG_INTEGER:
            get_extended_type_info(d, SQL_INTEGER);
            break;
        case SQL_FUNC_ARG_CHARACTER:
            get_extended_type_info(d, SQL_CHAR);
            break;
        case SQL_FUNC_ARG_NUMERIC:
            // A function that follows its first argument stays exact for NUMERIC and DECIMAL
            // input; other input is described as DOUBLE.
            if (matchfirst &&
                (args[0].concise_type == SQL_NUMERIC || args[0].concise_type == SQL_DECIMAL))
                get_extended_type_info(d, SQL_NUMERIC);
            else
                get_extended_type_info(d, SQL_DOUBLE);
            break;
        case SQL_FUNC_ARG_DATE:
            get_extended_type_info(d, SQL_TYPE_DATE);
            break;
        case SQL_FUNC_ARG_TIME:
            get_extended_type_info(d, SQL_TYPE_TIME);
            break;
        case SQL_FUNC_ARG_TIMESTAMP:
            // TIMESTAMPADD keeps the type chosen for this call.
            get_extended_type_info(
                d, info->tsa_return_type ? info->tsa_return_type : SQL_TYPE_TIMESTAMP);
            break;
        default:
            break;
    }
}

// Picks out the operands that cannot describe themselves. The value's data_type is read only after
// the tag has confirmed a Value node.
bool is_marker_or_null(const void* node) {
    auto* v = static_cast<const Value*>(node);
    return nodeTag(node) == T_Parameter ||
           (nodeTag(node) == T_Value && v->data_type == VALUE_TYPE_NULL);
}

}  // namespace

// Fills `ex_type` for an expression that expression_type has already accepted; it relies on
// results stored there, such as a CASE node's target_sql_type. Nodes that have no description
// leave `ex_type` alone, so the caller should pass it zeroed. The result is always 0 and does not
// tell whether anything was filled in.
int extract_extended_type(const void* node, TypeContext* ctx, ColumnDataType* ex_type) {
    switch (nodeTag(node)) {
        case T_ColumnName:
            if (ctx->describe_column)
                ctx->describe_column(ctx->arg, static_cast<const ColumnName*>(node), ex_type);
            break;
        case T_Value:
            describe_value(static_cast<const Value*>(node), ctx, ex_type);
            break;
        case T_CastExpression:
            describe_cast(static_cast<const CastExpression*>(node)->data_type, ex_type);
            break;
        case T_ScalarFunction:
            describe_function(static_cast<const ScalarFunction*>(node), ctx, ex_type);
            break;
        case T_SetFunction: {
            auto* f = static_cast<const SetFunction*>(node);
            // A count is an INTEGER whatever it counts, so the argument is not described.
            if (f->function == SQL_SET_COUNT_ASTER || f->function == SQL_SET_FUNC_COUNT) {
                get_extended_type_info(ex_type, SQL_INTEGER);
                break;
            }
            const void* arg = f->column_name ? static_cast<const void*>(f->column_name) : f->expr;
            extract_extended_type(arg, ctx, ex_type);
            // Only numeric averages become DOUBLE; an interval keeps the description of its
            // argument, in line with set_function_type.
            if (f->function == SQL_SET_FUNC_AVG &&
                type_base(ex_type->concise_type) == TYPE_CLASS_NUMBER)
                get_extended_type_info(ex_type, SQL_DOUBLE);
            // A sum is described by its own (widened) type, so that the result
            // column can hold it; exact numerics keep their scale.
            if (f->function == SQL_SET_FUNC_SUM &&
                type_base(ex_type->concise_type) == TYPE_CLASS_NUMBER) {
                int t = promote_operation_type(SQL_INTEGER, ex_type->concise_type, OPERATOR_PLUS);
                if (t != ex_type->concise_type && t != TYPE_CONFLICT)
                    get_extended_type_info(ex_type, t);
            }
            break;
        }
        case T_Expression: {
            auto* e = static_cast<const Expression*>(node);
            // Logical operators produce a condition, not a value, and are left undescribed.
            if (e->oper != EXPR_OP) break;
            if (e->oper_type == OPERATOR_UMINUS) {
                // A change of sign keeps type, precision and scale, so the operand's description
                // is used as it is.
                extract_extended_type(e->rexpr, ctx, ex_type);
                break;
            }
            // The right description is taken if its type is VARCHAR or LONGVARCHAR, otherwise the
            // left. The lengths are then added: CHAR(3) with VARCHAR(10) gives VARCHAR of 13.
            if (e->oper_type == OPERATOR_CONCAT) {
                ColumnDataType l, r;
                memset(&l, 0, sizeof l);
                memset(&r, 0, sizeof r);
                extract_extended_type(e->lexpr, ctx, &l);
                extract_extended_type(e->rexpr, ctx, &r);
                *ex_type =
                    r.concise_type == SQL_VARCHAR || r.concise_type == SQL_LONGVARCHAR ? r : l;
                ex_type->octet_length = l.octet_length + r.octet_length;
                ex_type->display_size = l.display_size + r.display_size;
                break;
            }
            // The range test relies on the arithmetic operators having consecutive codes from PLUS
            // to DIV. Comparisons fall outside it and stay undescribed.
            if (e->oper_type >= OPERATOR_PLUS && e->oper_type <= OPERATOR_DIV) {
                ColumnDataType l, r;
                memset(&l, 0, sizeof l);
                memset(&r, 0, sizeof r);
                extract_extended_type(e->lexpr, ctx, &l);
                extract_extended_type(e->rexpr, ctx, &r);
                // A marker is described as the operand it stands against.
                if (l.concise_type == 0) l = r;
                // Both copies are harmless when neither side has a type: the two descriptions are
                // then equally empty.
                if (r.concise_type == 0) r = l;
                // The right operand's description is passed first.
                promote_operation(&r, &l, e->oper_type, ex_type);
            }
            break;
        }
        case T_CaseExpression: {
            auto* c = static_cast<const CaseExpression*>(node);
            ListCell* first = ListFirst(c->when_list->list);
            if (!first) break;
            // The first THEN result supplies the starting description, which the steps below may
            // replace or lengthen.
            extract_extended_type(static_cast<WhenClause*>(ListData(first))->result, ctx, ex_type);
            // When the branches joined to another type than the first one's
            // (INTEGER and DOUBLE, or a NULL first branch), describe that type
            // so that no branch loses its value; text keeps the first branch.
            int target = c->target_sql_type;
            if (target > 0 && target != TYPE_NULL && target != TYPE_CONDITION &&
                target != ex_type->concise_type &&
                !(type_base(target) == TYPE_CLASS_STRING &&
                  type_base(ex_type->concise_type) == TYPE_CLASS_STRING))
                get_extended_type_info(ex_type, target);
            int t = ex_type->concise_type;
            if (t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_BINARY || t == SQL_VARBINARY) {
                // The result must hold the longest branch: with 'ab' and 'abcde' the length
                // becomes 5, not the 2 of the first branch. A NULL branch describes nothing and
                // counts as 0.
                int longest = 0;
                auto consider = [&](const void* branch) {
                    ColumnDataType b;
                    memset(&b, 0, sizeof b);
                    extract_extended_type(branch, ctx, &b);
                    if (b.octet_length > longest) longest = b.octet_length;
                };
                for (ListCell* w = first; w; w = ListNext(w))
                    consider(static_cast<WhenClause*>(ListData(w))->result);
                // Without an ELSE the missing result is NULL and needs no room.
                if (c->else_clause) consider(c->else_clause);
                ex_type->octet_length = ex_type->display_size = longest;
            }
            break;
        }
        case T_NullIfExpression: {
            // The first operand, or the second when the first is a marker.
            auto* n = static_cast<const NullIfExpression*>(node);
            extract_extended_type(is_marker_or_null(n->v1) ? n->v2 : n->v1, ctx, ex_type);
            break;
        }
        case T_CoalesceExpression: {
            // The first operand that is not a marker or NULL.
            auto* c = static_cast<const CoalesceExpression*>(node);
            for (ListCell* l = ListFirst(c->expression_list->list); l; l = ListNext(l)) {
                // Skipping these matches the choice made in expression_type, where the first
                // operand with a type decides. If none is left, `ex_type` stays as the caller
                // passed it.
                if (is_marker_or_null(ListData(l))) continue;
                extract_extended_type(ListData(l), ctx, ex_type);
                break;
            }
            break;
        }
        default:
            break;
    }
    return 0;
}
