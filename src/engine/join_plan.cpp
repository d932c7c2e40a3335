// The shape of a FROM clause and the choice of loop order (see join_plan.h).
#include "engine/join_plan.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "sql/parsenodes.h"
#include "sql/walk.h"

namespace engine {

// Gives the operator that keeps a comparison's meaning when its sides are swapped: 5 < c becomes c
// > 5. Equality and inequality read the same both ways and fall through to the default.
CompareOp mirrored(CompareOp op) {
    switch (op) {
        case CompareOp::LT:
            return CompareOp::GT;
        case CompareOp::GT:
            return CompareOp::LT;
        case CompareOp::LE:
            return CompareOp::GE;
        case CompareOp::GE:
            return CompareOp::LE;
        default:
            return op;
    }
}

// Flattens nested ANDs from left to right: (a AND b) AND (c OR d) yields a, b and the whole OR. A
// null condition adds nothing, so callers may pass an absent one.
void and_terms(const void* node, std::vector<const void*>& out) {
    if (!node) return;
    if (nodeTag(node) == T_Expression) {
        const auto* e = static_cast<const Expression*>(node);
        if (e->oper == BOOL_AND) {
            and_terms(e->lexpr, out);
            and_terms(e->rexpr, out);
            return;
        }
    }
    out.push_back(node);
}

namespace {

// Cost model: rows assumed for a table without statistics, cost of starting
// one scan (in rows), and the factor each condition beyond the first applies.
constexpr double START_WEIGHT = 250.0;
constexpr double EXTRA_CRY_MULT = 0.90;
// Kept in the same int as CompareOp values by combine() and estimate(), so this and OP_NONE must
// stay outside that enum's values.
constexpr int OP_RANGE = 13;  // an upper and a lower bound on one column
constexpr int OP_NONE = 0;

// The numeric order is a ranking: cost_position() keeps the highest class, and choose_order()
// compares classes with > to settle near ties. Reordering the values changes the plans.
enum IndexClass {
    INDEX_NONE = 0,
    INDEX_PARTIAL = 1,
    INDEX_PARTIAL_FIRST = 2,
    INDEX_DUP = 3,
    INDEX_UNIQUE = 5
};

// The range checks matter because callers use table_id as an index into per-table vectors.
bool plain_column(const ColumnName& c, int table_count) {
    return !c.correlation_ex && !c.correlation_target && c.dal_columninfo && c.table_id >= 0 &&
           c.table_id < table_count && c.column_id >= 0;
}

// Every table of this query that node reads, at any depth.
void tables_read(const void* node, int table_count, std::vector<int>& out) {
    if (!node) return;
    if (nodeTag(node) == T_ColumnName) {
        const auto& c = *static_cast<const ColumnName*>(node);
        // Unlike simple_reads(), a column that is not plain is passed over here without any
        // signal, and a table already listed is not added twice.
        if (plain_column(c, table_count) &&
            std::find(out.begin(), out.end(), c.table_id) == out.end())
            out.push_back(c.table_id);
        return;
    }
    for_each_child(node, [&](const void* child) { tables_read(child, table_count, out); });
}

// The tables an expression that may be handed to a scan reads: only
// literals, parameters, columns of this query and operators. False for
// anything else (outer references included).
bool simple_reads(const void* node, int table_count, std::vector<int>& out) {
    // An absent operand reads nothing, so an expression with one operand is judged by that operand
    // alone.
    if (!node) return true;
    switch (nodeTag(node)) {
        case T_Value:
        case T_Parameter:
            return true;
        case T_ColumnName: {
            const auto& c = *static_cast<const ColumnName*>(node);
            if (!plain_column(c, table_count)) return false;
            if (std::find(out.begin(), out.end(), c.table_id) == out.end())
                out.push_back(c.table_id);
            return true;
        }
        case T_Expression: {
            const auto* e = static_cast<const Expression*>(node);
            return simple_reads(e->lexpr, table_count, out) &&
                   simple_reads(e->rexpr, table_count, out);
        }
        default:
            return false;
    }
}

// Tries both sides as the restricted column. For t0.a < t1.b this yields two candidates: column a
// of table 0 with LT, reading table 1, and column b of table 1 with GT, reading table 0. Which one
// can be used depends on the loop order.
void add_candidates(JoinTerm& term, int table_count) {
    if (nodeTag(term.expr) != T_Expression) return;
    const auto* e = static_cast<const Expression*>(term.expr);
    // The cast to CompareOp below relies on OPERATOR_LT through OPERATOR_NE having the same
    // numbers as that enum.
    if (e->oper != EXPR_OP || e->oper_type < OPERATOR_LT || e->oper_type > OPERATOR_NE) return;
    auto side = [&](const void* col, const void* other, CompareOp op) {
        if (nodeTag(col) != T_ColumnName) return;
        const auto& c = *static_cast<const ColumnName*>(col);
        if (!plain_column(c, table_count)) return;
        PushCandidate p;
        p.table = c.table_id;
        p.column = c.column_id;
        p.op = op;
        p.other = other;
        if (!simple_reads(other, table_count, p.reads)) return;
        // With t.a = t.b + 1 the comparison value comes from the very row being scanned, so it is
        // not known when the scan starts.
        if (std::find(p.reads.begin(), p.reads.end(), p.table) != p.reads.end()) return;
        term.pushes.push_back(std::move(p));
    };
    const auto op = static_cast<CompareOp>(e->oper_type);
    side(e->lexpr, e->rexpr, op);
    side(e->rexpr, e->lexpr, mirrored(op));
}

// Walks the join trees of one FROM clause and fills shape as it goes. Failure is recorded in ok,
// not returned, and further reference() calls then yield empty orders; the caller has to check ok
// at the end.
struct Builder {
    FromShape& shape;
    int table_count;
    int next_table = 0;
    bool ok = true;

    // A context of -1 stands for the top level; such terms are kept in shape.terms alone, while
    // those of a group are listed in the group as well.
    void add_terms(const void* condition, int context) {
        std::vector<const void*> parts;
        and_terms(condition, parts);
        for (const void* p : parts) {
            JoinTerm t;
            t.expr = p;
            t.context = context;
            tables_read(p, table_count, t.reads);
            add_candidates(t, table_count);
            shape.terms.push_back(std::move(t));
            if (context >= 0) shape.groups[static_cast<size_t>(context)].terms.push_back(p);
        }
    }

    // Hands out an index and not a reference, because later groups may make the vector reallocate.
    // An outermost group has depth 1, one nested directly in it depth 2.
    int new_group(int parent) {
        JoinGroup g;
        g.parent = parent;
        g.depth = parent < 0 ? 1 : shape.groups[static_cast<size_t>(parent)].depth + 1;
        shape.groups.push_back(g);
        return static_cast<int>(shape.groups.size()) - 1;
    }

    // The tables of a table reference in loop order. Tables are numbered in
    // text order, as validation lists them.
    std::vector<int> reference(const TableReference* r, int context) {
        std::vector<int> order;
        if (!r || !ok) return order;
        if (!r->joined_table) {
            // The number is taken at the moment of the visit, so every join has to visit its left
            // side before its right side, whatever the loop order.
            const int t = next_table++;
            if (t >= table_count) {
                ok = false;
                return order;
            }
            shape.context[static_cast<size_t>(t)] = context;
            // The table is entered in its own group and in each enclosing one, so a group's list
            // includes the tables of groups nested in it.
            for (int g = context; g >= 0; g = shape.groups[static_cast<size_t>(g)].parent)
                shape.groups[static_cast<size_t>(g)].tables.push_back(t);
            order.push_back(t);
            return order;
        }
        const auto* j = static_cast<const QualifiedJoin*>(r->joined_table);
        const bool outer = j->inner != SQL_JOIN_INNER;
        if (outer && j->join_type == SQL_JOIN_FULL) {
            // Run as a LEFT join followed by the right side's rows that
            // matched nothing: only between two tables that are the whole
            // FROM clause.
            if (context >= 0 || j->table_reference->joined_table ||
                j->joined_table_reference->joined_table || shape.full_group >= 0) {
                shape.unsupported = "FULL OUTER JOIN is supported only between two tables";
                ok = false;
                return order;
            }
        }
        // An inner join opens no group: its tables and its ON terms join the enclosing context, so
        // at the top level they stand beside the WHERE terms.
        if (!outer) {
            order = reference(j->table_reference, context);
            std::vector<int> right = reference(j->joined_table_reference, context);
            order.insert(order.end(), right.begin(), right.end());
            add_terms(j->search_condition, context);
            return order;
        }
        // The new group holds the side that is extended with NULLs; the preserved side stays in
        // the enclosing context. For t0 LEFT JOIN t1 the order is 0, 1 and table 1 is in the
        // group.
        const int g = new_group(context);
        if (j->join_type == SQL_JOIN_FULL) shape.full_group = g;
        if (j->join_type == SQL_JOIN_RIGHT) {
            // The left side is visited first to keep the numbering, but placed last because it is
            // the side extended with NULLs: t0 RIGHT JOIN t1 gives the order 1, 0 with table 0 in
            // the group.
            std::vector<int> inner = reference(j->table_reference, g);
            order = reference(j->joined_table_reference, context);
            order.insert(order.end(), inner.begin(), inner.end());
        } else {
            order = reference(j->table_reference, context);
            std::vector<int> inner = reference(j->joined_table_reference, g);
            order.insert(order.end(), inner.begin(), inner.end());
        }
        // ON terms belong to the group even when they read the preserved side, since they decide
        // what matches and must not drop preserved rows.
        add_terms(j->search_condition, g);
        return order;
    }
};

// Climbs to the outermost group around g; -1 comes back unchanged.
int top_group(const FromShape& shape, int g) {
    while (g >= 0 && shape.groups[static_cast<size_t>(g)].parent >= 0)
        g = shape.groups[static_cast<size_t>(g)].parent;
    return g;
}

// Merges two conditions on the same index column. c >= 3 with c < 9 becomes OP_RANGE, an equality
// wins over any other operator, and in the remaining cases the later operator replaces the earlier
// one.
int combine(int old_op, int op) {
    if (old_op == OP_NONE) return op;
    const auto is_upper = [](int o) {
        return o == static_cast<int>(CompareOp::LT) || o == static_cast<int>(CompareOp::LE);
    };
    const auto is_lower = [](int o) {
        return o == static_cast<int>(CompareOp::GT) || o == static_cast<int>(CompareOp::GE);
    };
    if ((is_upper(old_op) && is_lower(op)) || (is_lower(old_op) && is_upper(op))) return OP_RANGE;
    if (old_op == static_cast<int>(CompareOp::EQ) || op == static_cast<int>(CompareOp::EQ))
        return static_cast<int>(CompareOp::EQ);
    return op;
}

// Rows estimated for the first element of an index used with op.
double estimate(const IndexElement& e, int op, double n) {
    if (op == static_cast<int>(CompareOp::EQ)) {
        if (e.unique) return 1;
        // With 1000 rows and a cardinality of 50, equality is taken to leave 20 rows and
        // inequality 980. Without a cardinality no reduction is assumed.
        return e.cardinality > 0 ? n / e.cardinality : n;
    }
    if (op == static_cast<int>(CompareOp::NE)) {
        if (e.unique) return n - 1;
        return e.cardinality > 0 ? n - n / e.cardinality : n;
    }
    // A range counts as two one-sided bounds, each halving the rows: 1000 rows become 250.
    if (op == OP_RANGE) return n / 4;
    if (op >= static_cast<int>(CompareOp::LT) && op <= static_cast<int>(CompareOp::LE))
        return n / 2;
    return n;
}

// What one table costs at one place in the loop order: its best index class, the rows expected per
// scan, and the number of conditions handed to it.
struct Position {
    int index_class = INDEX_NONE;
    double metric = 0;
    int cry_count = 0;
};

// Rates a table by the conditions usable at its position. Without conditions the metric is the
// full row count and the class stays INDEX_NONE, even if the table has indexes.
Position cost_position(const TableIndexes& idx, const std::vector<const PushCandidate*>& quals) {
    Position p;
    const double n = idx.row_count;
    p.cry_count = static_cast<int>(quals.size());
    if (quals.empty()) {
        p.metric = n;
        return p;
    }
    double best_estimate = n;
    for (const auto& index : idx.indexes) {
        if (index.empty()) continue;
        std::vector<int> ops(index.size(), OP_NONE);
        for (const PushCandidate* q : quals)
            for (size_t i = 0; i < index.size(); ++i)
                if (index[i].column == q->column) ops[i] = combine(ops[i], static_cast<int>(q->op));
        const bool all_used =
            std::all_of(ops.begin(), ops.end(), [](int o) { return o != OP_NONE; });
        // An index ranks as unique here only if each of its elements is marked unique.
        const bool all_unique =
            std::all_of(index.begin(), index.end(), [](const IndexElement& e) { return e.unique; });
        const bool any_used =
            std::any_of(ops.begin(), ops.end(), [](int o) { return o != OP_NONE; });
        int cls = INDEX_NONE;
        if (all_used && all_unique)
            cls = INDEX_UNIQUE;
        else if (all_used)
            cls = INDEX_DUP;
        else if (ops[0] != OP_NONE)
            cls = INDEX_PARTIAL_FIRST;
        else if (any_used && !idx.exclude_partial)
            cls = INDEX_PARTIAL;
        // Just the leading element shrinks the estimate; conditions on later elements raise the
        // class but not the selectivity.
        const double est = ops[0] != OP_NONE ? estimate(index[0], ops[0], n) : n;
        // A better class replaces the estimate even if the new one is larger; between indexes of
        // equal class the smaller estimate is kept.
        if (cls > p.index_class) {
            p.index_class = cls;
            best_estimate = est;
        } else if (cls == p.index_class && cls != INDEX_NONE) {
            best_estimate = std::min(best_estimate, est);
        }
    }
    // No index helps, so the conditions themselves are assumed to filter: 900 rows with two
    // conditions count as 300.
    if (p.index_class == INDEX_NONE)
        p.metric = static_cast<double>(idx.row_count / (p.cry_count + 1));
    else
        p.metric = std::clamp(best_estimate, 0.0, n);
    return p;
}

}  // namespace

// True when g is outer itself or nested in it at any depth. Top-level terms have g = -1 and so are
// within no group.
bool group_within(const FromShape& shape, int g, int outer) {
    for (; g >= 0; g = shape.groups[static_cast<size_t>(g)].parent)
        if (g == outer) return true;
    return false;
}

// Returns false with out.unsupported set when the clause cannot be run. Tables must be numbered
// and placed in contexts before units are formed, and the terms must exist before unit_after is
// derived from them.
bool build_from_shape(const Exec_Select& ex, FromShape& out) {
    out = FromShape{};
    const int n = ex.table_count;
    out.context.assign(static_cast<size_t>(n), -1);
    Builder b{out, n};
    std::vector<int> linear;
    const SelectProlog* prolog = ex.query_spec;
    if (ex.select_has_join && prolog && prolog->table_list) {
        for (ListCell* l = ListFirst(prolog->table_list->list); l; l = ListNext(l)) {
            auto part = b.reference(static_cast<const TableReference*>(ListData(l)), -1);
            linear.insert(linear.end(), part.begin(), part.end());
        }
        if (out.unsupported) return false;
        // reference() sees one join tree at a time, so a FULL join next to a further
        // comma-separated table is caught only here, by the table count.
        if (out.full_group >= 0 && n != 2) {
            out.unsupported = "FULL OUTER JOIN is supported only between two tables";
            return false;
        }
        if (!b.ok || b.next_table != n) {
            // The parse tree and the query's tables disagree.
            out.unsupported = "Internal Error";
            return false;
        }
    } else {
        // Without a join tree there are no groups, and the tables run in number order.
        linear.resize(static_cast<size_t>(n));
        std::iota(linear.begin(), linear.end(), 0);
    }
    // WHERE terms belong to the top level.
    if (prolog && prolog->where) {
        // Inner-join ON terms may share context -1 with the WHERE terms, so the flag is set only
        // on those added from here on; usable_pushes() needs the distinction for FULL joins.
        const size_t before = out.terms.size();
        b.add_terms(prolog->where, -1);
        for (size_t i = before; i < out.terms.size(); ++i) out.terms[i].from_where = true;
    }
    // Units: a top-level table alone, or the tables of one top-level group.
    int current = -2;
    for (int t : linear) {
        const int g = top_group(out, out.context[static_cast<size_t>(t)]);
        // Tables of one top-level group are adjacent in the linear order and share a unit, which
        // keeps them together when units are permuted. t0 LEFT JOIN (t1 JOIN t2), t3 gives the
        // units {0}, {1, 2}, {3}.
        if (g < 0 || g != current) out.units.emplace_back();
        out.units.back().push_back(t);
        current = g;
    }
    for (const auto& unit : out.units) {
        std::vector<int> after;
        const int g = top_group(out, out.context[static_cast<size_t>(unit[0])]);
        // A group can start only after the outside tables its conditions read. If t1 is
        // left-joined to t0 on t1.x = t0.y, the unit {1} gets the list {0}. Ungrouped tables get
        // an empty list.
        if (g >= 0) {
            for (const JoinTerm& term : out.terms) {
                if (!group_within(out, term.context, g)) continue;
                for (int t : term.reads)
                    if (std::find(unit.begin(), unit.end(), t) == unit.end() &&
                        std::find(after.begin(), after.end(), t) == after.end())
                        after.push_back(t);
            }
        }
        // A FULL join's sides keep their order: the matches are counted
        // per row of the right side while the left one drives.
        if (g >= 0 && g == out.full_group)
            for (int t = 0; t < n; ++t)
                if (out.context[static_cast<size_t>(t)] < 0 &&
                    std::find(after.begin(), after.end(), t) == after.end())
                    after.push_back(t);
        // Pushed for each unit, even when empty, so that unit_after has the same indexes as units.
        out.unit_after.push_back(std::move(after));
    }
    return true;
}

// Collects the conditions a scan of table can take when the tables flagged in before are already
// positioned. The pointers lead into shape.terms, which must not change while they are in use.
std::vector<const PushCandidate*> usable_pushes(const FromShape& shape, int table,
                                                const std::vector<char>& before) {
    std::vector<const PushCandidate*> out;
    const int context = shape.context[static_cast<size_t>(table)];
    for (const JoinTerm& term : shape.terms) {
        // Contexts must match exactly. A WHERE condition pushed into the NULL-extended side of an
        // outer join would hide matches and produce NULL rows in their place, and an ON condition
        // pushed to the preserved side would lose rows.
        if (term.context != context) continue;
        // Both sides of a FULL join are extended with NULLs: WHERE restricts
        // neither scan.
        if (term.from_where && shape.full_group >= 0) continue;
        for (const PushCandidate& p : term.pushes) {
            if (p.table != table) continue;
            // A comparison with literals or parameters reads no table, so it is usable even at the
            // first position.
            const bool usable = std::all_of(p.reads.begin(), p.reads.end(),
                                            [&](int t) { return before[static_cast<size_t>(t)]; });
            if (usable) out.push_back(&p);
        }
    }
    return out;
}

// Tells whether an equality hits the leading element of some index; equality on a later element
// alone does not count.
bool keyed_lookup(const TableIndexes& idx, const std::vector<const PushCandidate*>& pushes) {
    for (const auto& index : idx.indexes) {
        if (index.empty()) continue;
        for (const PushCandidate* p : pushes)
            if (p->op == CompareOp::EQ && p->column == index[0].column) return true;
    }
    return false;
}

// Permutes whole units, not tables, and returns table numbers in loop order. indexes is looked up
// by table number.
std::vector<int> choose_order(const FromShape& shape, std::vector<TableIndexes>& indexes) {
    const size_t k = shape.units.size();
    std::vector<size_t> perm(k);
    std::iota(perm.begin(), perm.end(), 0);
    auto flatten = [&](const std::vector<size_t>& p) {
        std::vector<int> order;
        for (size_t u : p) order.insert(order.end(), shape.units[u].begin(), shape.units[u].end());
        return order;
    };
    // Beyond eight units the search would take too long: FROM order.
    if (k < 2 || k > 8) return flatten(perm);

    const size_t n = shape.context.size();
    // An order is acceptable when each unit comes after all tables in its unit_after list; tables
    // become available after their whole unit is placed.
    auto valid = [&](const std::vector<size_t>& p) {
        std::vector<char> placed(n, 0);
        for (size_t u : p) {
            for (int t : shape.unit_after[u])
                if (!placed[static_cast<size_t>(t)]) return false;
            for (int t : shape.units[u]) placed[static_cast<size_t>(t)] = 1;
        }
        return true;
    };
    // r is the number of row combinations reached so far, and each one starts a scan of the next
    // table. For metrics of 10 and then 5, with at most one condition each, r goes 10, 50, starts
    // is 11 and total_rows 60, giving 250 * 11 + 60 = 2810.
    auto cost = [&](const std::vector<int>& order, std::vector<int>& classes) {
        std::vector<char> before(n, 0);
        double r = 1, total_rows = 0, starts = 1;
        classes.clear();
        for (size_t j = 0; j < order.size(); ++j) {
            const int t = order[j];
            const Position p =
                cost_position(indexes[static_cast<size_t>(t)], usable_pushes(shape, t, before));
            // A metric of zero would wipe out the product and make everything after it look free,
            // so a large table is assumed instead.
            double m = p.metric == 0 ? 10000.0 : p.metric;
            // Starts at 1 because the first condition is already reflected in the metric: three
            // conditions multiply it by 0.90 twice, that is by 0.81.
            for (int c = 1; c < p.cry_count; ++c) m *= EXTRA_CRY_MULT;
            r *= m;
            total_rows += r;
            // The last table starts no further scan, so its rows add nothing here.
            if (j + 1 < order.size()) starts += r;
            classes.push_back(p.index_class);
            before[static_cast<size_t>(t)] = 1;
        }
        return START_WEIGHT * starts + total_rows;
    };

    std::vector<int> best_order = flatten(perm);
    std::vector<int> best_classes;
    double best_cost = cost(best_order, best_classes);
    bool best_is_from_order = true;
    // next_permutation() reaches all orders only because perm starts sorted; that first
    // arrangement is FROM order, costed just above.
    while (std::next_permutation(perm.begin(), perm.end())) {
        if (!valid(perm)) continue;
        std::vector<int> order = flatten(perm);
        std::vector<int> classes;
        const double c = cost(order, classes);
        // Relative difference of the two costs, between 0 and 1. Against a best of 1000, a cost of
        // 900 gives about 0.05 and 800 gives about 0.11.
        const double v = (c + best_cost) > 0 ? std::fabs(c - best_cost) / (c + best_cost) : 0;
        bool replace = false;
        // FROM order is given up only for a clear gain: in the example above 900 is not enough,
        // while 800 is.
        if (best_is_from_order && v < 0.1) {
            replace = false;
        } else if (v < 0.07) {
            // Costs this close are treated as equal, and the candidate wins if it has a better
            // index class at some loop position, even if it costs slightly more.
            for (size_t j = 0; j < classes.size() && j < best_classes.size(); ++j)
                if (classes[j] > best_classes[j]) replace = true;
        } else {
            replace = c < best_cost;
        }
        if (replace) {
            best_order = std::move(order);
            best_classes = std::move(classes);
            best_cost = c;
            // From here on the wider margin protecting FROM order no longer applies, and
            // candidates compete with the new best order.
            best_is_from_order = false;
        }
    }
    return best_order;
}

}  // namespace engine
