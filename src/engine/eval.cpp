// The evaluator: one Evaluator per entry call walks the expression
// recursively and builds new values in the context's memory. Errors are
// thrown as EvalError and caught at the entry point, which posts the
// diagnostic and returns its failure; intermediate values are held in
// ValuePtr so an abandoned evaluation releases them on the way out.
//
// Arithmetic picks its method from the operand types in this order: a
// character operand of + (concatenation), an interval (interval_operation),
// a date, time or timestamp moved by a number of days or seconds, an exact
// numeric (numeric_operation, exact to 38 digits), a big integer
// (bigint_operation), two integers (32-bit, division truncates), otherwise
// doubles.
#include "engine/eval.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "engine/eval_internal.h"
#include "sql/functions.h"
#include "sql/types.h"
#include "support/datetime.h"
#include "support/longbuf.h"
#include "support/numeric.h"

namespace cv_eval {

// The five group tests in this run take the data_type of a materialised value. The pointer types
// that materialise unpacks (VALUE_TYPE_PINT4 and the like) belong to no group, so a record read
// straight from a row buffer has to go through materialise first.
bool is_text_type(int t) {
    return t == VALUE_TYPE_STRING || t == VALUE_TYPE_USER || t == VALUE_TYPE_WSTRING ||
           t == VALUE_TYPE_LONGSTRING;
}
bool is_binary_type(int t) {
    return t == VALUE_TYPE_BINARY || t == VALUE_TYPE_LONGBINARY;
}
bool is_number_type(int t) {
    return t == VALUE_TYPE_INTEGER || t == VALUE_TYPE_BIT || t == VALUE_TYPE_DOUBLE ||
           t == VALUE_TYPE_NUMERIC || t == VALUE_TYPE_BIGINT;
}
bool is_datetime_type(int t) {
    return t == VALUE_TYPE_DATE || t == VALUE_TYPE_TIME || t == VALUE_TYPE_TIMESTAMP;
}
bool is_interval_type(int t) {
    return t == VALUE_TYPE_INTERVAL_YEAR || t == VALUE_TYPE_INTERVAL_DAY;
}

// Coarse class used to decide whether two values may be matched by key in an IN subquery. DATE and
// TIMESTAMP share a class, while TIME has its own; a type outside the groups gives
// TYPE_CLASS_NONE.
int value_class(const Value& v) {
    int t = v.data_type;
    if (is_number_type(t)) return TYPE_CLASS_NUMBER;
    if (is_text_type(t)) return TYPE_CLASS_STRING;
    if (is_binary_type(t)) return TYPE_CLASS_BINARY;
    if (t == VALUE_TYPE_DATE || t == VALUE_TYPE_TIMESTAMP) return TYPE_CLASS_TIMESTAMP;
    if (t == VALUE_TYPE_TIME) return TYPE_CLASS_TIME;
    if (t == VALUE_TYPE_INTERVAL_YEAR) return TYPE_CLASS_YEAR_MONTH;
    if (t == VALUE_TYPE_INTERVAL_DAY) return TYPE_CLASS_DAY_TIME;
    return TYPE_CLASS_NONE;
}

// Source of the records the other methods fill. The ValuePtr takes ownership at once, so a throw
// in any later step releases the record, and a failed allocation leaves as bad_alloc, which
// eval_expression reports as HY001.
ValuePtr Evaluator::new_value() {
    Value* v = NewValue(mh_);
    if (!v) throw std::bad_alloc();
    return ValuePtr(v);
}

ValuePtr Evaluator::copy(const Value& v) {
    ValuePtr out = new_value();
    if (copy_value(out.get(), &v) != 0) throw std::bad_alloc();
    return out;
}

// A record from NewValue counts as NULL until a set_value_to_ call fills it. The USER literal
// relies on the same rule when the connection has no user name.
ValuePtr Evaluator::null_value() {
    return new_value();
}

ValuePtr Evaluator::truth(int tri) {
    ValuePtr v = new_value();
    set_trivalue_in_value(v.get(), tri);
    return v;
}

// Text form of a value as an owned string. For the two long types a null result is reported as a
// failed extraction, for other types as lack of memory. The temporary buffer comes from
// value_as_text and has to be freed here; the string ends at its first NUL.
std::string Evaluator::text_of(const Value& v) {
    char* t = value_as_text(&v, mh_);
    if (!t && (v.data_type == VALUE_TYPE_LONGSTRING || v.data_type == VALUE_TYPE_LONGBINARY))
        raise("HY000", "Extract from LONG VARCHAR error");
    if (!t) throw std::bad_alloc();
    std::string s(t);
    cv_mem_free(t);
    return s;
}

// ---------------------------------------------------------------------------
// Nodes.

ValuePtr Evaluator::eval(const void* node) {
    // Dispatch on the node's tag. Each branch returns a new value that the caller owns, so a value
    // held by a sort, a row or a parameter is copied and never handed out itself.
    switch (nodeTag(node)) {
        case T_SelectSublist:
            return eval(static_cast<const SelectSublist*>(node)->expr);
        case T_Exec_SelectRef: {
            auto* ref = static_cast<const Exec_SelectRef*>(node);
            // A value saved by the sort takes precedence over both set_to_null and the expression:
            // once it is there, the select expression is not computed again.
            if (ref->value_from_sort) return copy(*ref->value_from_sort);
            if (ref->set_to_null || !ref->select_sl) return null_value();
            return eval(ref->select_sl->expr);
        }
        case T_ColumnName:
            return column(*static_cast<const ColumnName*>(node));
        case T_Value:
            return literal(*static_cast<const Value*>(node));
        case T_Parameter: {
            const Value* v = ctx_.parameter_value(static_cast<const Parameter*>(node)->id);
            if (!v) raise("HY000", "Parameter not bound");
            return materialise(*v);
        }
        case T_Expression:
            return expression(*static_cast<const Expression*>(node));
        case T_CastExpression: {
            auto* ce = static_cast<const CastExpression*>(node);
            ValuePtr operand = ce->expr ? eval(ce->expr) : null_value();
            return cast(*ce, *operand);
        }
        case T_ScalarFunction:
            return function(*static_cast<const ScalarFunction*>(node));
        case T_SetFunction:
            return aggregate(*static_cast<const SetFunction*>(node));
        case T_ExistsPredicate: {
            auto* p = static_cast<const ExistsPredicate*>(node);
            std::unique_ptr<SubqueryRows> rows = run(p->sub_query, nullptr);
            const Value* first = nullptr;
            int rc = rows->next(&first);
            if (rc < 0) raise("HY000", "Rowset error in sub query");
            // One fetch settles EXISTS, and the row's value is not looked at, so a row holding
            // NULL counts as a row. The != applies the NOT: one row with isnot set gives true !=
            // true, hence FALSE.
            bool any = rc > 0;
            return truth((any != (p->isnot != 0)) ? VALUE_BOOL_TRUE : VALUE_BOOL_FALSE);
        }
        case T_LikePredicate:
            return like(*static_cast<const LikePredicate*>(node));
        case T_NullPredicate: {
            auto* p = static_cast<const NullPredicate*>(node);
            // Returns before the operand is evaluated, so nothing is read from the row or from a
            // subquery while a qualifier is being built.
            if (flags_ & EVAL_QUALIFIER) return null_value();
            ValuePtr v = eval(p->expr);
            bool isnull = v->isnull != 0;
            return truth(isnull != (p->isnot != 0) ? VALUE_BOOL_TRUE : VALUE_BOOL_FALSE);
        }
        case T_InPredicate:
            return in(*static_cast<const InPredicate*>(node));
        case T_QuantifiedPredicate:
            return quantified(*static_cast<const QuantifiedPredicate*>(node));
        case T_CaseExpression:
            return case_expression(*static_cast<const CaseExpression*>(node));
        case T_NullIfExpression: {
            auto* n = static_cast<const NullIfExpression*>(node);
            ValuePtr a = eval(n->v1);
            ValuePtr b = eval(n->v2);
            // NULLs are ruled out before the comparison, so NULLIF(NULL, x) returns the first
            // value, which is NULL already. The first value is also what a failed match returns,
            // with its own type.
            if (!a->isnull && !b->isnull && compare(OPERATOR_EQ, *a, *b) == VALUE_BOOL_TRUE)
                return null_value();
            return a;
        }
        case T_CoalesceExpression: {
            auto* c = static_cast<const CoalesceExpression*>(node);
            // Keeps the latest value so that when all of them are NULL the last one is returned
            // with its data type. Elements after the first non-NULL one are not evaluated. An
            // empty list leaves the pointer null and falls back to null_value.
            ValuePtr last;
            for (ListCell* cell =
                     ListFirst(c->expression_list ? c->expression_list->list : nullptr);
                 cell; cell = ListNext(cell)) {
                last = eval(ListData(cell));
                if (!last->isnull) return last;
            }
            return last ? std::move(last) : null_value();
        }
        default:
            raise("HY000", "Unexpected type in eval expr");
    }
}

ValuePtr Evaluator::column(const ColumnName& col) {
    if (col.value_from_sort) return copy(*col.value_from_sort);
    Value* v = ctx_.column_value(col);
    if (!v) raise("HY000", "Data Read Error");
    // A deferred value has no data yet, so the read must come before materialise copies it.
    if (v->deferred_read && ctx_.read_deferred(*v) != 0) raise("HY000", "Data Read Error");
    return materialise(*v);
}

// Turns a record that may only point at its data (a bound buffer, say) into one holding the data
// itself. The rest of the evaluator then needs to know the plain types only, and the result stays
// valid when the row moves on.
ValuePtr Evaluator::materialise(const Value& v) {
    // NULL is tested first so that the pointer members below are followed only for a value that is
    // present.
    if (v.isnull) {
        ValuePtr out = copy(v);
        return out;
    }
    ValuePtr out = new_value();
    switch (v.data_type) {
        case VALUE_TYPE_PINT4:
            set_value_to_int(out.get(), *v.x.pival);
            return out;
        case VALUE_TYPE_PINT2:
            set_value_to_int(out.get(), *v.x.psval);
            return out;
        case VALUE_TYPE_PINT1:
            set_value_to_int(out.get(), *v.x.ptval);
            return out;
        case VALUE_TYPE_PDOUBLE:
            set_value_to_double(out.get(), *v.x.pdval);
            return out;
        case VALUE_TYPE_PDATE:
            set_value_to_date(out.get(), v.x.pdate);
            return out;
        case VALUE_TYPE_PTIME:
            set_value_to_time(out.get(), v.x.ptime);
            return out;
        case VALUE_TYPE_PTIMESTAMP:
            set_value_to_timestamp(out.get(), v.x.ptimestamp);
            return out;
        case VALUE_TYPE_PINTERVAL:
            set_value_to_interval_struct(out.get(), v.x.pinterval);
            // The precisions are kept in the value record and not in the interval structure, so
            // they have to be carried over separately.
            out->interval_leading_precision = v.interval_leading_precision;
            out->interval_seconds_precision = v.interval_seconds_precision;
            return out;
        case VALUE_TYPE_PNUMERIC:
            set_value_to_numeric(out.get(), v.x.pnumeric);
            return out;
        case VALUE_TYPE_PBIGINT:
            set_value_to_bigint(out.get(), *v.x.pbigint);
            return out;
        default:
            return copy(v);
    }
}

// Literals whose value depends on the execution are resolved here; ordinary constants go on to
// materialise.
ValuePtr Evaluator::literal(const Value& v) {
    switch (v.data_type) {
        case VALUE_TYPE_CURRENT_DATE:
        case VALUE_TYPE_CURRENT_TIME:
        case VALUE_TYPE_CURRENT_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT ts = ctx_.statement_time();
            // CURRENT_TIMESTAMP is given in whole seconds: 10:15:30.75 becomes 10:15:30. As all
            // three forms start from the same statement time, they agree with each other within
            // one execution.
            ts.fraction = 0;
            ValuePtr out = new_value();
            if (v.data_type == VALUE_TYPE_CURRENT_DATE) {
                SQL_DATE_STRUCT d{ts.year, ts.month, ts.day};
                set_value_to_date(out.get(), &d);
            } else if (v.data_type == VALUE_TYPE_CURRENT_TIME) {
                SQL_TIME_STRUCT t{ts.hour, ts.minute, ts.second};
                set_value_to_time(out.get(), &t);
            } else {
                set_value_to_timestamp(out.get(), &ts);
            }
            return out;
        }
        case VALUE_TYPE_USER: {
            ValuePtr out = new_value();
            if (const char* uid = ctx_.user_name())
                if (set_value_to_string(out.get(), uid, SQL_NTS) != 0) throw std::bad_alloc();
            return out;
        }
        case VALUE_TYPE_IDENTITY: {
            ValuePtr out = new_value();
            set_value_to_int(out.get(), ctx_.identity());
            return out;
        }
        default:
            return materialise(v);
    }
}

// ---------------------------------------------------------------------------
// Operator expressions and booleans.

ValuePtr Evaluator::expression(const Expression& e) {
    switch (e.oper) {
        case BOOL_NOT: {
            // The single operand of NOT may hang on either side of the node. UNKNOWN passes
            // through unchanged, as NOT UNKNOWN is UNKNOWN.
            ValuePtr v = eval(e.lexpr ? e.lexpr : e.rexpr);
            int t = get_trivalue_from_value(v.get());
            return truth(t == VALUE_BOOL_UNKNOWN ? t
                         : t == VALUE_BOOL_TRUE  ? VALUE_BOOL_FALSE
                                                 : VALUE_BOOL_TRUE);
        }
        case BOOL_AND:
        case BOOL_OR:
            return connective(e);
        case EXPR_OP:
            break;
        default:
            raise("HY000", "Unexpected bool expression");
    }

    int op = e.oper_type;
    if (op == OPERATOR_UMINUS) return negate(*eval(e.rexpr ? e.rexpr : e.lexpr));

    ValuePtr left = eval(e.lexpr);
    // The range test needs the comparison operators to be numbered without a gap from OPERATOR_LT
    // to OPERATOR_NE; an operator added between them would be treated as a comparison.
    bool comparison = op >= OPERATOR_LT && op <= OPERATOR_NE;
    ValuePtr right;
    // Only the right operand is checked for being a subquery. The left one goes through eval,
    // which has no case for a T_QuerySpecification node and would raise an error.
    if (nodeTag(e.rexpr) == T_QuerySpecification) {
        right = scalar_subquery(*reinterpret_cast<const QuerySpecification*>(e.rexpr));
        // A null pointer means that the subquery gave no row. A row holding NULL arrives as a real
        // value with isnull set and goes on to compare or arithmetic.
        if (!right) {
            // No row: a comparison is FALSE, arithmetic NULL.
            return comparison ? truth(VALUE_BOOL_FALSE) : null_value();
        }
    } else {
        right = eval(e.rexpr);
    }
    if (comparison) return truth(compare(op, *left, *right));
    return arithmetic(op, *left, *right);
}

// A chain of ANDs (or of ORs), as long WHERE clauses and IN lists give,
// evaluated left to right in one loop rather than one nested call per link.
ValuePtr Evaluator::connective(const Expression& e) {
    std::vector<const void*> operands;  // right to left
    const Expression* link = &e;
    // Follows the left links while they carry the same operator. For ((a AND b) AND c) it stores
    // c, b, a, and the reverse iteration below evaluates a, b, c. A group of the same operator on
    // the right is stored as one operand and evaluated through eval.
    for (;;) {
        operands.push_back(link->rexpr);
        const auto* left = link->lexpr;
        if (nodeTag(left) == T_Expression && left->oper == e.oper) {
            link = left;
        } else {
            operands.push_back(left);
            break;
        }
    }
    const bool is_and = e.oper == BOOL_AND;
    bool any_unknown = false;
    bool decided = false;  // a FALSE for AND, a TRUE for OR
    for (auto it = operands.rbegin(); it != operands.rend(); ++it) {
        int t = get_trivalue_from_value(eval(*it).get());
        if (t == VALUE_BOOL_UNKNOWN) {
            any_unknown = true;
        } else if ((t == VALUE_BOOL_FALSE) == is_and) {
            // Does not end the loop: apart from the EVAL_STOPONAND case below, the remaining
            // operands are still evaluated, so an error in one of them is still raised.
            decided = true;
        }
        // When only TRUE counts (a WHERE clause being checked), an AND
        // whose left side is not TRUE is not TRUE whatever follows: the
        // rest (a subquery, say) need not be computed.
        if (is_and && (flags_ & EVAL_STOPONAND) && t != VALUE_BOOL_TRUE) break;
    }
    // Must be tested before any_unknown, because a deciding operand outweighs an unknown one. With
    // every operand evaluated, NULL AND FALSE is FALSE and NULL OR TRUE is TRUE.
    if (decided) return truth(is_and ? VALUE_BOOL_FALSE : VALUE_BOOL_TRUE);
    if (any_unknown) return truth(VALUE_BOOL_UNKNOWN);
    return truth(is_and ? VALUE_BOOL_TRUE : VALUE_BOOL_FALSE);
}

// Value of a subquery used as an operand, or a null pointer when it has no row. More than one row
// is an error, which is why a second fetch is made even after a good first row.
ValuePtr Evaluator::scalar_subquery(const QuerySpecification& q) {
    std::unique_ptr<SubqueryRows> rows = run(&q, nullptr);
    const Value* v = nullptr;
    int rc = rows->next(&v);
    if (rc < 0) raise("HY000", "Rowset error in sub query");
    if (rc == 0) return nullptr;
    // The row's value is valid only until the next call of next, so it has to be copied before the
    // second fetch.
    ValuePtr out = materialise(*v);
    const Value* second = nullptr;
    rc = rows->next(&second);
    if (rc < 0) raise("HY000", "Rowset error in sub query");
    if (rc > 0) raise("HY000", "Sub query has more than one row");
    return out;
}

// Common start of all subqueries. It never returns null, so callers can read rows at once. The
// rerun argument is passed through and may be null for callers that keep nothing between runs.
std::unique_ptr<SubqueryRows> Evaluator::run(const QuerySpecification* q, bool* rerun) {
    if (!q) raise("HY000", "Rowset error in sub query");
    std::unique_ptr<SubqueryRows> rows = ctx_.run_subquery(*q, rerun);
    if (!rows) raise("HY000", "Rowset error in sub query");
    return rows;
}

// ---------------------------------------------------------------------------
// Predicates.

ValuePtr Evaluator::like(const LikePredicate& p) {
    if (flags_ & EVAL_QUALIFIER) return null_value();
    ValuePtr v = eval(p.expr);
    if (v->isnull) return truth(VALUE_BOOL_UNKNOWN);
    bool m;
    // A pattern compiled beforehand is used as it stands, and neither the pattern nor the escape
    // expression is evaluated for the row.
    if (p.regexp) {
        m = check_like(p, *v) != 0;
    } else {
        // A pattern not compiled beforehand (a parameter): compile it for
        // this evaluation only. A NULL pattern leaves the outcome unknown.
        ValuePtr pattern = eval(p.pattern_value);
        if (pattern->isnull) return truth(VALUE_BOOL_UNKNOWN);
        std::string escape;
        if (p.escape_char) {
            ValuePtr e = eval(p.escape_char);
            // A NULL escape value leaves the string empty, which compile_like_pattern takes as the
            // default escape character.
            if (!e->isnull) escape = text_of(*e);
        }
        std::string text = text_of(*pattern), program;
        if (!compile_like_pattern(text.data(), static_cast<int>(text.size()), escape.c_str(),
                                  program))
            raise("22025", "Invalid escape sequence");
        std::string subject = text_of(*v);
        m = like_matches(program, subject.data(), static_cast<int>(subject.size()));
    }
    // The != negates the match for NOT LIKE: a match with isnot set is true != true, hence FALSE.
    // UNKNOWN has already returned above and so is never negated.
    return truth(m != (p.isnot != 0) ? VALUE_BOOL_TRUE : VALUE_BOOL_FALSE);
}

// Handles both forms of IN. A value list is compared element by element for every row; a subquery
// collects its values in a look-up tree that later calls can search without reading the rows
// again.
ValuePtr Evaluator::in(const InPredicate& p) {
    const int found = p.notin ? VALUE_BOOL_FALSE : VALUE_BOOL_TRUE;
    const int not_found = p.notin ? VALUE_BOOL_TRUE : VALUE_BOOL_FALSE;
    ValuePtr operand = eval(p.expr);

    if (!p.sub_query) {
        // A value list: equal to some element, or else unknown when some
        // comparison was unknown (as the chain of = ... OR = ... gives).
        bool unknown = operand->isnull != 0;
        for (ListCell* c = ListFirst(p.in_list ? p.in_list->list : nullptr); c; c = ListNext(c)) {
            ValuePtr element = eval(ListData(c));
            int t = compare(OPERATOR_EQ, *operand, *element);
            if (t == VALUE_BOOL_TRUE) return truth(found);
            // The scan goes on after an unknown comparison, since a later element may still be
            // equal. In 3 IN (1, x, 3) with x unknown the result is TRUE; without the last 3 it is
            // UNKNOWN, and the same holds for NOT IN.
            if (t == VALUE_BOOL_UNKNOWN) unknown = true;
        }
        return truth(unknown ? VALUE_BOOL_UNKNOWN : not_found);
    }

    bool rerun = false;
    std::unique_ptr<SubqueryRows> rows = run(p.sub_query, &rerun);
    // The record is kept per predicate in the context and so outlives this call. The reference
    // stays valid if other predicates add their records meanwhile, as unordered_map does not move
    // its elements.
    InLookup& lookup = ctx_.in_lookup(&p);
    // The subquery has to be run first, because only then is it known whether its values changed.
    // Keys from an earlier run would answer for the wrong outer row, so the tree is emptied on a
    // rerun as well as on first use.
    if ((rerun || !lookup.tree) && !lookup.reset()) throw std::bad_alloc();
    // With a complete tree the rows are not read at all: the key alone decides. A NULL operand has
    // no place in the tree and takes the loop below.
    if (lookup.complete && !operand->isnull) {
        std::string key = value_key(*operand, true);
        int rc = TREElookup(lookup.tree, key.data(), static_cast<int>(key.size()), nullptr);
        if (rc == TREE_OK) return truth(found);
        if (rc != TREE_NOT_FOUND) raise("HY000", "Unexpected error in TREElookup");
        return truth(not_found);
    }

    int result = not_found;
    bool any_row = false, all_matched = true, decided = false;
    int operand_class = value_class(*operand);
    for (;;) {
        const Value* row = nullptr;
        int rc = rows->next(&row);
        if (rc < 0) raise("HY000", "Rowset error in sub query");
        if (rc == 0) break;
        any_row = true;
        if (operand->isnull || row->isnull) {
            // Never equal. Rows passed over unseen (a NULL operand) or a NULL
            // row keep the tree from standing for the whole subquery.
            result = VALUE_BOOL_FALSE;
            all_matched = false;
            continue;
        }
        ValuePtr value = materialise(*row);
        // A value of another class is passed over without being compared or stored. The tree then
        // lacks a row of the subquery and must not be marked complete.
        if (value_class(*value) != operand_class) {
            all_matched = false;
            continue;
        }
        // The key is stored before the comparison so that each row read and not passed over is in
        // the tree, whichever way the comparison goes. It is made with for_equality set, as in the
        // look-up above; the two must agree or stored values would not be found.
        std::string key = value_key(*value, true);
        if (TREEinsert(lookup.tree, key.data(), static_cast<int>(key.size()), nullptr) != TREE_OK)
            raise("HY000", "Unexpected error in TREEinsert");
        if (compare(OPERATOR_EQ, *operand, *value) == VALUE_BOOL_TRUE) {
            result = found;
            decided = true;
            break;
        }
    }
    // Complete only if the loop reached the last row and stored every one. With rows 1, 2, 5,
    // operand 3 reads all of them and the next operand 5 is answered from the tree. Operand 2
    // stops at the second row, 5 stays unseen, and the next call reads rows again.
    if (!decided && all_matched) lookup.complete = true;
    if (!any_row) return truth(p.notin ? VALUE_BOOL_TRUE : VALUE_BOOL_UNKNOWN);
    return truth(result);
}

ValuePtr Evaluator::quantified(const QuantifiedPredicate& p) {
    ValuePtr operand = eval(p.expr);
    std::unique_ptr<SubqueryRows> rows = run(p.sub_query, nullptr);
    bool all = p.all_any_some == SQL_QUANTIFIED_ALL;
    bool any_row = false, any_true = false, all_true = true;
    for (;;) {
        const Value* row = nullptr;
        int rc = rows->next(&row);
        if (rc < 0) raise("HY000", "Rowset error in sub query");
        if (rc == 0) break;
        any_row = true;
        ValuePtr value = materialise(*row);
        int t = compare(p.oper, *operand, *value);
        if (t == VALUE_BOOL_TRUE)
            any_true = true;
        else
            all_true = false;
        // Stops at the first row that settles the matter. 5 > ANY (7, 3, 1) ends at 3, which makes
        // it true; 5 > ALL (3, 7, 1) ends at 7, which makes it false.
        if (all ? !all_true : any_true) break;
    }
    int result;
    if (all)
        result = !any_row ? VALUE_BOOL_UNKNOWN : all_true ? VALUE_BOOL_TRUE : VALUE_BOOL_FALSE;
    else
        result = any_true ? VALUE_BOOL_TRUE : VALUE_BOOL_FALSE;
    if (p.isnot && result != VALUE_BOOL_UNKNOWN)
        result = result == VALUE_BOOL_TRUE ? VALUE_BOOL_FALSE : VALUE_BOOL_TRUE;
    return truth(result);
}

// Evaluates both forms of CASE. With an operand, each WHEN value is compared with it, and the
// operand is evaluated just once; without one, each WHEN is a condition that has to be TRUE.
ValuePtr Evaluator::case_expression(const CaseExpression& c) {
    ValuePtr operand;
    if (c.operand) operand = eval(c.operand);
    ValuePtr result;
    // The loop ends when result holds a record, even one that is NULL, so a THEN NULL branch is
    // final and does not fall through to ELSE.
    for (ListCell* cell = ListFirst(c.when_list ? c.when_list->list : nullptr); cell && !result;
         cell = ListNext(cell)) {
        auto* w = static_cast<const WhenClause*>(ListData(cell));
        ValuePtr cond = eval(w->operand);
        bool hit;
        if (operand)
            hit = !operand->isnull && !cond->isnull &&
                  compare(OPERATOR_EQ, *operand, *cond) == VALUE_BOOL_TRUE;
        else
            hit = get_trivalue_from_value(cond.get()) == VALUE_BOOL_TRUE;
        // Only the chosen branch is evaluated, so an error in a THEN that is not taken does not
        // arise.
        if (hit) result = eval(w->result);
    }
    if (!result) result = c.else_clause ? eval(c.else_clause) : null_value();
    if (c.target_sql_type) promote_to(*result, c.target_sql_type);
    return result;
}

// Converts a number to the value type of an SQL result type (CASE results).
void Evaluator::promote_to(Value& v, int sql_type) {
    int target = sql_to_value_type(sql_type);
    if (v.isnull) {
        // A NULL takes the result type too, provided the SQL type maps to a value type; its
        // nullness is unchanged.
        if (target) v.data_type = target;
        return;
    }
    // Values that are not numbers are left as they are, whatever the target type.
    if (target == v.data_type || !is_number_type(v.data_type)) return;
    switch (target) {
        case VALUE_TYPE_DOUBLE:
            set_value_to_double(&v, get_double_from_value(&v));
            break;
        case VALUE_TYPE_BIGINT:
            // Only the narrower whole-number types are widened. A DOUBLE or NUMERIC result keeps
            // its type here, so its fraction is not lost.
            if (v.data_type == VALUE_TYPE_INTEGER || v.data_type == VALUE_TYPE_BIT)
                set_value_to_bigint(&v, get_bigint_from_value(&v));
            break;
        case VALUE_TYPE_NUMERIC: {
            SQL_NUMERIC_STRUCT n;
            // If the number cannot be expressed as a NUMERIC, the value stays in its present type
            // and no error is raised.
            if (get_numeric_from_value(&v, &n) >= 0) set_value_to_numeric(&v, &n);
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Scalar functions.

ValuePtr Evaluator::function(const ScalarFunction& f) {
    // The values are owned by held, while args has plain pointers to the same records for the
    // call. The records do not move when the vectors grow, and they are released when this method
    // returns or throws.
    std::vector<ValuePtr> held;
    std::vector<Value*> args;
    auto add = [&](const void* node) {
        held.push_back(eval(node));
        args.push_back(held.back().get());
    };
    if (f.function_type == SQL_SCALAR_TRIM) {
        auto* trim = reinterpret_cast<const TrimExpression*>(f.expr1);
        if (nodeTag(trim) == T_TrimExpression) {
            add(trim->expression);
            // A NULL operand settles TRIM at once: the trim character is not evaluated and the
            // library is not called.
            if (args.back()->isnull) return null_value();
            if (trim->trim_char) {
                add(trim->trim_char);
            } else {
                // Without a trim character a single blank is supplied, so the library receives two
                // arguments in either case.
                ValuePtr blank = new_value();
                if (set_value_to_string(blank.get(), " ", 1) != 0) throw std::bad_alloc();
                held.push_back(std::move(blank));
                args.push_back(held.back().get());
            }
        } else if (f.expr1) {
            add(f.expr1);
        }
    } else if (f.function_type < 0) {
        // Missing expressions are skipped and leave no gap: with only the first and third present,
        // the function receives two arguments.
        for (const Expression* e : {f.expr1, f.expr2, f.expr3})
            if (e) add(e);
    } else {
        const auto* info = static_cast<const FUNCTION*>(f.function_info);
        int i = 0;
        for (ListCell* c = ListFirst(f.expr_list ? f.expr_list->list : nullptr); c;
             c = ListNext(c), ++i) {
            // The argument descriptions are consulted for the first ten positions only; an
            // argument beyond them, or a function without a description, is evaluated normally.
            int kind = info && i < 10 ? info->arglist[i] : 0;
            if (kind & (SQL_FUNC_ARG_TEXT | SQL_FUNC_ARG_VALUE)) {
                // The null entry keeps later arguments at their own positions while leaving this
                // expression unevaluated.
                args.push_back(nullptr);
            } else {
                add(ListData(c));
            }
        }
    }
    Value* result = ctx_.execute_function(f, std::span<Value* const>(args.data(), args.size()));
    if (!result) throw EvalError{nullptr, nullptr};  // the function posted its diagnostic
    return ValuePtr(result);
}

// ---------------------------------------------------------------------------
// Errors and entry points.

void Evaluator::raise(const char* sqlstate, const char* text) {
    throw EvalError{sqlstate, text};
}

// Without a diagnostic area nothing is recorded, and the caller learns of the failure from the
// return value alone. The text is passed as an argument of "%s", so a percent sign in it is not
// read as a format.
void post_eval_error(EvalContext& ctx, const char* sqlstate, const char* text) {
    ErrorHeader* h = ctx.diagnostics();
    if (!h) return;
    SetReturnCode(h, -1);
    PostError(h, SQL_ERROR_CLASS_ODBC, 0, 0, 0, 0, EVAL_CLASS_ORIGIN, sqlstate, "%s", text);
}

}  // namespace cv_eval

using cv_eval::EvalError;
using cv_eval::Evaluator;

InLookup::~InLookup() {
    if (pool_) cv_mem_release_handle(pool_);
}

// Releasing the pool drops the old tree as a whole. pool_ is overwritten at once, so a failed
// allocation leaves it null and the destructor does not release the old pool again. If only
// TREEnew fails, the new pool stays here for the next reset or the destructor.
bool InLookup::reset() {
    if (pool_) cv_mem_release_handle(pool_);
    tree = nullptr;
    complete = false;
    pool_ = cv_mem_alloc_handle(nullptr);
    return pool_ && TREEnew(&tree, 0, value_key_compare, cv_mem_alloc, nullptr, pool_) == TREE_OK;
}

Value* eval_expression(EvalContext& ctx, const void* node, int flags) {
    try {
        Evaluator ev(ctx, flags);
        // Ownership passes from the ValuePtr to the caller here. Should anything throw before this
        // point, the partial values are released during unwinding.
        return ev.eval(node).release();
    } catch (const EvalError& e) {
        // A null sqlstate marks an error whose diagnostic is already posted, as by a scalar
        // function; posting here again would report it twice.
        if (e.sqlstate) cv_eval::post_eval_error(ctx, e.sqlstate, e.text);
    } catch (const std::bad_alloc&) {
        cv_eval::post_eval_error(ctx, "HY001", "Memory allocation error");
    }
    return nullptr;
}

int check_expression(EvalContext& ctx, const void* expr, int* result) {
    // Set before evaluation so that a failure leaves 0 behind as well. FALSE and UNKNOWN also give
    // 0; only the return value tells an error from a condition that does not hold.
    if (result) *result = 0;
    Value* v = eval_expression(ctx, expr, EVAL_NOCONSTANT | EVAL_STOPONAND);
    if (!v) return -1;
    if (result) *result = get_trivalue_from_value(v) == VALUE_BOOL_TRUE ? 1 : 0;
    release_value(v);
    return 0;
}

void walk_expression(const void* node, const std::function<void(ColumnName&)>& visitor) {
    auto walk_list = [&](const List* list) {
        for (ListCell* c = ListFirst(list ? list->list : nullptr); c; c = ListNext(c))
            walk_expression(ListData(c), visitor);
    };
    // Optional children are passed on without a test, so the walk relies on nodeTag accepting a
    // null node and on such a node reaching the default case.
    switch (nodeTag(node)) {
        case T_SelectSublist:
            walk_expression(static_cast<const SelectSublist*>(node)->expr, visitor);
            break;
        case T_Exec_SelectRef: {
            auto* ref = static_cast<const Exec_SelectRef*>(node);
            if (ref->select_sl) walk_expression(ref->select_sl->expr, visitor);
            break;
        }
        case T_ColumnName:
            // The const is cast away because the visitor may change the reference it is given; the
            // tree must therefore not be a truly constant object.
            visitor(*static_cast<ColumnName*>(const_cast<void*>(node)));
            break;
        case T_Expression: {
            // Down the left spine in a loop (long AND/OR chains, IN lists),
            // then the right operands from the innermost link out.
            std::vector<const Expression*> spine;
            for (auto* e = static_cast<const Expression*>(node); nodeTag(e) == T_Expression;
                 e = e->lexpr)
                spine.push_back(e);
            // The last link on the spine has the leftmost operand. For ((a AND b) AND c) this
            // visits a, and the loop below then visits b and c, the order in which connective
            // evaluates them.
            walk_expression(spine.back()->lexpr, visitor);
            for (auto it = spine.rbegin(); it != spine.rend(); ++it)
                if (nodeTag((*it)->rexpr) != T_QuerySpecification)
                    walk_expression((*it)->rexpr, visitor);
            break;
        }
        case T_CastExpression:
            walk_expression(static_cast<const CastExpression*>(node)->expr, visitor);
            break;
        case T_ScalarFunction: {
            auto* f = static_cast<const ScalarFunction*>(node);
            walk_expression(f->expr1, visitor);
            walk_expression(f->expr2, visitor);
            walk_expression(f->expr3, visitor);
            walk_list(f->expr_list);
            break;
        }
        // Reached through the first expression of a TRIM function. eval has no case for this node,
        // as function takes it apart itself.
        case T_TrimExpression: {
            auto* t = static_cast<const TrimExpression*>(node);
            walk_expression(t->expression, visitor);
            walk_expression(t->trim_char, visitor);
            break;
        }
        case T_SetFunction: {
            auto* f = static_cast<const SetFunction*>(node);
            // An aggregate without an argument expression is walked through its column name
            // instead.
            walk_expression(f->expr ? static_cast<const void*>(f->expr) : f->column_name, visitor);
            break;
        }
        case T_LikePredicate:
            walk_expression(static_cast<const LikePredicate*>(node)->expr, visitor);
            break;
        case T_NullPredicate:
            walk_expression(static_cast<const NullPredicate*>(node)->expr, visitor);
            break;
        case T_InPredicate: {
            auto* p = static_cast<const InPredicate*>(node);
            walk_expression(p->expr, visitor);
            walk_list(p->in_list);
            break;
        }
        case T_QuantifiedPredicate:
            walk_expression(static_cast<const QuantifiedPredicate*>(node)->expr, visitor);
            break;
        case T_CaseExpression: {
            auto* c = static_cast<const CaseExpression*>(node);
            walk_expression(c->operand, visitor);
            walk_list(c->when_list);
            walk_expression(c->else_clause, visitor);
            break;
        }
        // Reached from the when_list of a CASE. Like the TRIM node it is only walked, as
        // case_expression reads its two parts directly.
        case T_WhenClause: {
            auto* w = static_cast<const WhenClause*>(node);
            walk_expression(w->operand, visitor);
            walk_expression(w->result, visitor);
            break;
        }
        case T_NullIfExpression: {
            auto* n = static_cast<const NullIfExpression*>(node);
            walk_expression(n->v1, visitor);
            walk_expression(n->v2, visitor);
            break;
        }
        case T_CoalesceExpression:
            walk_list(static_cast<const CoalesceExpression*>(node)->expression_list);
            break;
        default:
            break;  // literals, parameters, EXISTS (its own query)
    }
}
