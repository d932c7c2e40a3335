// Row production of one query specification (see query.h).
#include "engine/query.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <new>
#include <string>

#include "dal/dal.h"
#include "engine/engine.h"
#include "engine/eval.h"
#include "engine/eval_internal.h"
#include "engine/evaluator.h"
#include "engine/sort_stage.h"
#include "sql/parsenodes.h"
#include "support/datetime.h"
#include "support/numeric.h"
#include "support/strbuf.h"
#include "support/threads.h"

namespace engine {

// One condition handed to a scan: the column compared, the comparison and
// the expression whose value (taken when the scan starts) it is compared
// with.
struct Condition {
    int column = 0;  // 0-based column of the table
    CompareOp op = CompareOp::EQ;
    const void* expr = nullptr;
};

// One scan of a subquery's table shared by every run of the subquery with
// the same conditions for the source during the statement. A correlated
// subquery runs again for every outer row; when the conditions it hands to
// the source are those of an earlier run (the correlation is not one the
// source takes), its rows are read from here: the rows read so far, then
// more from the one cursor, which goes on where the last run left it. So
// the source is read once, however many outer rows there are, and a run
// that stops early (EXISTS) leaves the rest for the next.
struct Query::ScanMemo {
    MemHandle pool = nullptr;
    std::vector<std::vector<Value*>> rows;  // per row, the values of the columns read
    std::unique_ptr<dal::DataAccessIterator> cursor;
    bool complete = false;

    ~ScanMemo() {
        cursor.reset();
        if (pool) cv_mem_release_handle(pool);
    }
};

namespace {
// Rows all kept scans of one statement may hold together.
constexpr size_t MEMO_ROW_LIMIT = 200000;
}  // namespace

// The rows a keyed scan returned for one set of condition values.
struct CachedRows {
    std::vector<std::vector<Value*>> rows;  // copies of the needed columns
    bool complete = false;                  // read to the end
};

// One table of the loop.
struct Query::Scan {
    Exec_TableRef* ref = nullptr;
    std::unique_ptr<dal::DataAccessIterator> cursor;
    std::vector<Condition> conditions;
    // One value per column (null when not read): the scan's own values, and
    // those of the current row, which for a shared scan are its kept values.
    std::vector<Value*> owned;
    std::vector<Value*> row;
    bool eod = false;
    bool started = false;
    // A subquery's scan: the shared scan it reads, and its place in it.
    ScanMemo* memo = nullptr;
    size_t memo_at = 0;
    int timeout = 0;       // seconds left to the deadline when started (0: none)
    bool ordered = false;  // the source returns the rows in source_order_
    // The NULL row of an outer join's inner side: given once, then the end.
    bool null_active = false;
    bool null_pending = false;
    // An inner scan keeps what each set of condition values returned for
    // the rest of the statement, so a key met again is not fetched again;
    // a scan by key always, any other until it has kept too many rows.
    bool keyed = false;
    bool cache_rows = false;
    size_t cached_count = 0;
    std::map<std::string, CachedRows> cache;
    CachedRows* filling = nullptr;       // the entry the current scan fills
    const CachedRows* replay = nullptr;  // the entry the current scan reads
    size_t replay_pos = 0;
};

// One subquery of the query: its running execution and the first result
// column of the rows read so far, kept for the next evaluation, and the
// outer values of its last run.
struct Query::Subquery {
    Exec_Select* ex = nullptr;
    std::unique_ptr<Query> query;       // until its last row is read
    std::unique_ptr<RowStream> sorted;  // instead, when it groups, sorts or unites
    MemHandle rows_pool = nullptr;
    std::vector<Value*> values;
    bool ran = false;
    bool done = false;
    MemHandle key_pool = nullptr;
    std::vector<Value*> key;

    ~Subquery() {
        sorted.reset();
        query.reset();
        if (rows_pool) cv_mem_release_handle(rows_pool);
        if (key_pool) cv_mem_release_handle(key_pool);
    }
};

// Reads a subquery's kept rows first, then goes on reading the subquery.
class Query::SubqueryCursor : public SubqueryRows {
  public:
    SubqueryCursor(Query& owner, Subquery& sub) : owner_(owner), sub_(sub) {}
    int next(const Value** value) override {
        if (at_ == sub_.values.size()) {
            const int rc = owner_.read_subquery_row(sub_);
            if (rc != 1) return rc;
        }
        *value = sub_.values[at_++];
        return 1;
    }

  private:
    Query& owner_;
    Subquery& sub_;
    size_t at_ = 0;
};

namespace {

// Index information is optional: a source that cannot give it leaves the
// defaults, and its diagnostics are not the statement's.
class QuietSink : public DiagSink {
  public:
    void post(const char*, int, const char*, const char*) override {}
    void post_origin(const char*, const char*, int, const char*) override {}
};

// Rows an inner scan that is not by key may keep in memory.
constexpr size_t CACHED_ROWS_LIMIT = 20000;

bool is_comparison(int oper_type) {
    return oper_type >= OPERATOR_LT && oper_type <= OPERATOR_NE;
}

// The AND terms of a condition, in text order.
// The OR alternatives of a condition.
void or_terms(const void* node, std::vector<const void*>& out) {
    if (nodeTag(node) == T_Expression) {
        const auto* e = static_cast<const Expression*>(node);
        if (e->oper == BOOL_OR) {
            or_terms(e->lexpr, out);
            or_terms(e->rexpr, out);
            return;
        }
    }
    if (node) out.push_back(node);
}

// Calls f for every column reference under node that names a table of this
// query; false from f stops the walk (and the walk then answers false).
// Nodes the walk does not know count as referring to everything.
template <typename F>
bool walk_columns(const void* node, F&& f) {
    if (!node) return true;
    switch (nodeTag(node)) {
        case T_Value:
        case T_Parameter:
            return true;
        case T_ColumnName:
            return f(*static_cast<const ColumnName*>(node));
        case T_Expression: {
            const auto* e = static_cast<const Expression*>(node);
            return walk_columns(e->lexpr, f) && walk_columns(e->rexpr, f);
        }
        default:
            return false;
    }
}

// A plain column of this query (not an outer reference, not of a derived
// table's result): its table and column, else false.
bool own_column(const void* node, int table_count, int* table, int* column) {
    if (nodeTag(node) != T_ColumnName) return false;
    const auto* c = static_cast<const ColumnName*>(node);
    if (c->correlation_ex || c->correlation_target || !c->dal_columninfo) return false;
    if (c->correlation_table != 0) return false;  // a column of an enclosing query
    if (c->table_id < 0 || c->table_id >= table_count || c->column_id < 0) return false;
    *table = c->table_id;
    *column = c->column_id;
    return true;
}

// Converts v to the type of the column it is compared with, so the source
// sees a value of the column's own type. False when it does not convert (the
// condition then stays with the engine).
bool convert_for_column(const Value* v, const ColumnDataType& t, Value* out) {
    if (v->isnull) return false;
    const int mapped = sql_to_value_type(t.concise_type);
    const int target = mapped ? mapped : VALUE_TYPE_STRING;
    const int source = get_base_type(v->data_type);
    const bool text = source == VALUE_TYPE_STRING;
    switch (target) {
        case VALUE_TYPE_STRING:
            return text && copy_value(out, v) == 0;
        case VALUE_TYPE_INTEGER:
        case VALUE_TYPE_BIT:
        case VALUE_TYPE_BIGINT:
        case VALUE_TYPE_DOUBLE:
        case VALUE_TYPE_NUMERIC: {
            if (text) {
                SQL_NUMERIC_STRUCT n{};
                if (string_to_numeric(v->x.sval, &n, 38, t.scale > 0 ? t.scale : 0) != 0)
                    return false;
                set_value_to_numeric(out, &n);
                out->precision = 38;
                out->scale = t.scale > 0 ? t.scale : 0;
                return true;
            }
            if (source == VALUE_TYPE_INTEGER || source == VALUE_TYPE_BIGINT ||
                source == VALUE_TYPE_DOUBLE || source == VALUE_TYPE_NUMERIC ||
                source == VALUE_TYPE_BIT) {
                return copy_value(out, v) == 0;
            }
            return false;
        }
        case VALUE_TYPE_DATE:
        case VALUE_TYPE_TIMESTAMP:
            if (source == VALUE_TYPE_DATE || source == VALUE_TYPE_TIMESTAMP)
                return copy_value(out, v) == 0;
            if (text) {
                SQL_TIMESTAMP_STRUCT ts{};
                int n = 0;
                const char* s = v->x.sval;
                unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
                n = sscanf(s, "%4u-%2u-%2u %2u:%2u:%2u", &y, &mo, &d, &h, &mi, &sec);
                if (n != 3 && n != 6) return false;
                ts.year = static_cast<SQLSMALLINT>(y);
                ts.month = static_cast<SQLUSMALLINT>(mo);
                ts.day = static_cast<SQLUSMALLINT>(d);
                ts.hour = static_cast<SQLUSMALLINT>(h);
                ts.minute = static_cast<SQLUSMALLINT>(mi);
                ts.second = static_cast<SQLUSMALLINT>(sec);
                if (!timestamp_is_valid(&ts)) return false;
                if (target == VALUE_TYPE_DATE && n == 3) {
                    SQL_DATE_STRUCT dd{ts.year, ts.month, ts.day};
                    set_value_to_date(out, &dd);
                } else {
                    set_value_to_timestamp(out, &ts);
                }
                return true;
            }
            return false;
        default:
            return false;
    }
}

// The text of a value (value_as_text's); false when it has none.
bool value_text_of(const Value* v, std::string* out) {
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    if (!pool) return false;
    const char* text = value_as_text(v, pool);
    if (text) *out = text;
    cv_mem_release_handle(pool);
    return text != nullptr;
}

// False only for text compared with a date, time or timestamp column that
// the engine's own comparison would refuse to read as one.
bool is_datetime_text(const Value* v, const ColumnDataType& t) {
    if (v->isnull || get_base_type(v->data_type) != VALUE_TYPE_STRING || !v->x.sval) return true;
    const std::string text = v->x.sval;
    switch (sql_to_value_type(t.concise_type)) {
        case VALUE_TYPE_DATE: {
            SQL_DATE_STRUCT d;
            return cv_eval::parse_date_text(text, &d);
        }
        case VALUE_TYPE_TIME: {
            SQL_TIME_STRUCT tm;
            return cv_eval::parse_time_text(text, &tm);
        }
        case VALUE_TYPE_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT ts;
            return cv_eval::parse_timestamp_text(text, &ts);
        }
        default:
            return true;
    }
}

}  // namespace

Query::Query(Statement& statement, Exec_Select* ex, Query* parent)
    : statement_(statement), ex_(ex), parent_(parent) {}

Query::~Query() {
    subqueries_.clear();
    close_scans();
    memos_.clear();
    if (aggregates_) {
        for (ListCell* c = ListFirst(ex_->set_value_list); c; c = ListNext(c))
            clear_set_value(*static_cast<SetValue*>(ListData(c)));
    }
    for (Value* v : results_)
        if (v) release_value(v);
    if (pool_) cv_mem_release_handle(pool_);
}

void Query::close_scans() {
    for (auto& s : scans_) {
        s->cursor.reset();
        s->row.clear();
        for (auto& [key, entry] : s->cache)
            for (auto& r : entry.rows)
                for (Value* v : r)
                    if (v) release_value(v);
        s->cache.clear();
        for (Value*& v : s->owned) {
            if (v) release_value(v);
            v = nullptr;
        }
    }
    scans_.clear();
}

Value* Query::result(int i) const {
    if (i < 1 || i > static_cast<int>(results_.size())) return nullptr;
    return results_[static_cast<size_t>(i - 1)];
}

Query* Query::ancestor(int levels) {
    Query* q = this;
    for (; q && levels > 0; --levels) q = q->parent_;
    return q;
}

Value* Query::column_value(const ColumnName& c) {
    Query* q = ancestor(c.correlation_table);
    return q ? q->own_value(c) : nullptr;
}

Value* Query::own_value(const ColumnName& c) {
    if (c.table_id < 0 || c.table_id >= static_cast<int>(scans_.size())) return nullptr;
    Scan& s = *scans_[static_cast<size_t>(c.table_id)];
    if (c.column_id < 0 || c.column_id >= static_cast<int>(s.row.size())) return nullptr;
    return s.row[static_cast<size_t>(c.column_id)];
}

void Query::plan_conditions() {
    const int n = ex_->table_count;
    const SelectProlog* prolog = ex_->query_spec;
    const void* where = prolog ? prolog->where : nullptr;
    if (n == 0) return;
    plan_order();
    if (!where) return;

    // A comparison of a column of table t with an expression that reads
    // only tables outside t in the loop (for the alternatives of an OR).
    auto as_condition = [&](const void* term, int* table, Condition* out) {
        if (nodeTag(term) != T_Expression) return false;
        const auto* e = static_cast<const Expression*>(term);
        if (e->oper != EXPR_OP || !is_comparison(e->oper_type)) return false;
        auto reads_outside = [&](const void* other, int t) {
            return walk_columns(other, [&](const ColumnName& c) {
                if (c.correlation_ex || c.correlation_target) return false;
                // A column of an enclosing query keeps its value while this
                // query runs.
                if (c.correlation_table > 0) return true;
                return c.table_id >= 0 && c.table_id < t;
            });
        };
        int t = 0, col = 0;
        const void* other = nullptr;
        CompareOp op = static_cast<CompareOp>(e->oper_type);
        int lt = 0, lc = 0, rt = 0, rc = 0;
        const bool left = own_column(e->lexpr, n, &lt, &lc);
        const bool right = own_column(e->rexpr, n, &rt, &rc);
        if (left && reads_outside(e->rexpr, lt) && (!right || lt >= rt)) {
            t = lt;
            col = lc;
            other = e->rexpr;
        } else if (right && reads_outside(e->lexpr, rt)) {
            t = rt;
            col = rc;
            other = e->lexpr;
            op = mirrored(op);
        } else {
            return false;
        }
        *table = t;
        *out = Condition{col, op, other};
        return true;
    };

    std::vector<const void*> terms;
    and_terms(where, terms);
    // A term that reads no column and is not TRUE makes the whole WHERE
    // clause never TRUE: nothing is read at all.
    for (const void* term : terms) {
        const bool constant = walk_columns(term, [](const ColumnName&) { return false; });
        if (!constant) continue;
        const int r = evaluator_->check(term);
        if (r == 0) dead_end_ = true;
        if (r < 0) dead_end_error_ = true;
    }
    // column LIKE pattern: the source may narrow its rows by the pattern; the
    // WHERE check still decides. Not on an outer join's inner side, which
    // only its ON terms restrict.
    for (const void* term : terms) {
        if (nodeTag(term) != T_LikePredicate) continue;
        const auto* like = static_cast<const LikePredicate*>(term);
        int t = 0, col = 0;
        if (like->isnot || !own_column(like->expr, n, &t, &col)) continue;
        if (static_cast<size_t>(t) < shape_.context.size() &&
            shape_.context[static_cast<size_t>(t)] >= 0)
            continue;
        Scan& s = *scans_[static_cast<size_t>(t)];
        dal::SourceInfo info;
        if (s.cursor && s.cursor->get_info(s.ref->dal_tableinfo, info) == DAL_SUCCESS &&
            (info.qual_mask & DAL_INFO_QUAL_LIKE))
            s.conditions.push_back({col, CompareOp::LIKE, term});
    }

    // A one-table query whose WHERE is an OR of conditions: alternatives,
    // when the source takes them.
    if (n == 1 && terms.size() == 1) {
        std::vector<const void*> alts;
        or_terms(where, alts);
        if (alts.size() > 1) {
            std::vector<Condition> conds;
            for (const void* a : alts) {
                int t = 0;
                Condition c;
                if (!as_condition(a, &t, &c)) return;
                conds.push_back(c);
            }
            Scan& s = *scans_[0];
            dal::SourceInfo info;
            if (s.cursor && s.cursor->get_info(s.ref->dal_tableinfo, info) == DAL_SUCCESS &&
                info.can_or) {
                s.conditions = conds;
                or_to_source_ = true;
            }
        }
    }
}

// Index information of every table, from the data source's statistics; a
// table whose statistics cannot be read keeps the defaults.
void Query::read_indexes() {
    const size_t n = scans_.size();
    indexes_.assign(n, TableIndexes{});
    dal::DataAccess* access = statement_.host().data_access();
    if (!access) return;
    for (size_t t = 0; t < n; ++t) {
        TableIndexes& idx = indexes_[t];
        const Exec_TableRef& ref = *scans_[t]->ref;
        const DALTABLEINFO& dti = ref.dal_tableinfo;
        idx.read = true;
        dal::SourceInfo info;
        if (scans_[t]->cursor && scans_[t]->cursor->get_info(dti, info) == DAL_SUCCESS) {
            idx.weight = info.weighting;
            idx.exclude_partial = info.exclude_partial_key;
        }
        QuietSink quiet;
        auto it = access->open_iterator(quiet);
        if (!it) continue;
        const int rc = it->statistics(dal::CatalogArg{dti.catalog, SQL_NTS},
                                      dal::CatalogArg{dti.schema, SQL_NTS},
                                      dal::CatalogArg{dti.name, SQL_NTS}, 99, 0, dti.lower_mux);
        if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) continue;
        std::vector<std::string> names;
        Value* v = NewValue(pool_);
        if (!v) continue;
        auto read_int = [&](int col, int* out) {
            if (it->get_data(col, *v) != DAL_SUCCESS || v->isnull) return false;
            *out = get_int_from_value(v);
            return true;
        };
        auto read_text = [&](int col, std::string* out) {
            if (it->get_data(col, *v) != DAL_SUCCESS || v->isnull) return false;
            char* text = value_as_text(v, pool_);
            if (!text) return false;
            *out = text;
            cv_mem_free(text);
            return true;
        };
        while (it->fetch() == DAL_SUCCESS) {
            int type = 0;
            if (!read_int(7, &type)) continue;
            int card = 0;
            const bool has_card = read_int(11, &card);
            if (type == SQL_TABLE_STAT) {
                idx.row_count = has_card && card > 0 ? card : 10000;
                continue;
            }
            std::string index_name, column_name;
            int non_unique = 1;
            read_int(4, &non_unique);
            read_text(6, &index_name);
            if (!read_text(9, &column_name)) continue;
            int column = -1;
            for (int c = 0; c < dti.column_count; ++c)
                if (string_compare(ref.dal_columninfo[c].column, column_name.c_str()) == 0)
                    column = c;
            if (column < 0) continue;
            auto pos = std::find(names.begin(), names.end(), index_name);
            if (pos == names.end()) {
                names.push_back(index_name);
                idx.indexes.emplace_back();
                pos = names.end() - 1;
            }
            IndexElement e;
            e.column = column;
            e.unique = non_unique == 0;
            e.cardinality = has_card ? card : idx.row_count / 10;
            idx.indexes[static_cast<size_t>(pos - names.begin())].push_back(e);
        }
        release_value(v);
    }
}

// The loop order, the conditions handed to each scan, where each ON
// condition is checked and the levels of the outer joins' inner sides.
void Query::plan_order() {
    const size_t n = scans_.size();
    if (n >= 2) read_indexes();
    if (indexes_.size() != n) indexes_.assign(n, TableIndexes{});
    order_ = choose_order(shape_, indexes_);
    std::vector<size_t> level_of(n, 0);
    for (size_t l = 0; l < order_.size(); ++l) level_of[static_cast<size_t>(order_[l])] = l;

    // Conditions for each scan: from its own context, reading only tables
    // outside it in the loop.
    std::vector<char> before(n, 0);
    for (size_t l = 0; l < order_.size(); ++l) {
        const int t = order_[l];
        Scan& s = *scans_[static_cast<size_t>(t)];
        const auto pushes = usable_pushes(shape_, t, before);
        for (const PushCandidate* p : pushes) s.conditions.push_back({p->column, p->op, p->other});
        s.keyed = l > 0 && keyed_lookup(indexes_[static_cast<size_t>(t)], pushes);
        s.cache_rows = l > 0;
        before[static_cast<size_t>(t)] = 1;
    }

    // Levels of the groups.
    const size_t g_count = shape_.groups.size();
    group_found_.assign(g_count, 0);
    group_null_.assign(g_count, 0);
    group_at_start_.assign(n, -1);
    groups_ending_.assign(n, {});
    for (size_t g = 0; g < g_count; ++g) {
        JoinGroup& grp = shape_.groups[g];
        size_t lo = n, hi = 0;
        for (int t : grp.tables) {
            lo = std::min(lo, level_of[static_cast<size_t>(t)]);
            hi = std::max(hi, level_of[static_cast<size_t>(t)]);
        }
        grp.start = static_cast<int>(lo);
        grp.end = static_cast<int>(hi);
        group_at_start_[lo] = static_cast<int>(g);
        groups_ending_[hi].push_back(static_cast<int>(g));
    }
    for (auto& ending : groups_ending_)
        std::sort(ending.begin(), ending.end(), [&](int a, int b) {
            return shape_.groups[static_cast<size_t>(a)].depth >
                   shape_.groups[static_cast<size_t>(b)].depth;
        });

    // ON conditions are checked at the level where the last table they read
    // is current (not before their own side starts), and after any inner
    // side of another outer join nested there is complete.
    level_filters_.assign(n, {});
    for (const JoinTerm& term : shape_.terms) {
        if (term.from_where) {
            // A WHERE term on tables outside every outer join's inner side
            // is also checked as soon as they are current, so that rows it
            // rejects start no inner scan. Only terms that cannot fail to
            // evaluate where the whole clause would not: comparisons of a
            // column with a plain expression, LIKE and NULL tests.
            if (n < 2 || term.reads.empty() || shape_.full_group >= 0) continue;
            const int tag = nodeTag(term.expr);
            if (term.pushes.empty() && tag != T_LikePredicate && tag != T_NullPredicate) continue;
            bool top = true;
            size_t level = 0;
            for (int t : term.reads) {
                if (shape_.context[static_cast<size_t>(t)] >= 0) top = false;
                level = std::max(level, level_of[static_cast<size_t>(t)]);
            }
            if (top && level + 1 < n) level_filters_[level].push_back(Filter{term.expr, -1, 0});
            continue;
        }
        size_t level =
            term.context >= 0
                ? static_cast<size_t>(shape_.groups[static_cast<size_t>(term.context)].start)
                : 0;
        for (int t : term.reads) level = std::max(level, level_of[static_cast<size_t>(t)]);
        int outermost = -1;
        for (int g = shape_.context[static_cast<size_t>(order_[level])]; g >= 0;
             g = shape_.groups[static_cast<size_t>(g)].parent)
            if (!group_within(shape_, term.context, g)) outermost = g;
        if (outermost >= 0)
            level = static_cast<size_t>(shape_.groups[static_cast<size_t>(outermost)].end);
        const int depth =
            term.context >= 0 ? shape_.groups[static_cast<size_t>(term.context)].depth : 0;
        level_filters_[level].push_back(Filter{term.expr, term.context, depth});
    }
    for (auto& filters : level_filters_)
        std::stable_sort(filters.begin(), filters.end(),
                         [](const Filter& a, const Filter& b) { return a.depth > b.depth; });
}

int Query::setup() {
    pool_ = cv_mem_alloc_handle(statement_.host().pool());
    if (!pool_) {
        statement_.host().diag().post_origin("ISO 9075", "HY001", 0, "Memory allocation error");
        return -1;
    }
    evaluator_ = std::make_unique<Evaluator>(*this);
    auto unsupported = [&](const char* what) {
        statement_.host().diag().post_origin("ODBC 3.0", "HYC00", 0, what);
        return -1;
    };
    if (!sorting_allowed_) {
        // Only the sorting stages (sort_stage.h) run these; a query set up
        // without them (a subquery) cannot.
        if (ex_->groupbycount > 0 || ex_->having)
            return unsupported("GROUP BY and HAVING are not supported yet");
        if (ex_->distinct) return unsupported("SELECT DISTINCT is not supported yet");
        if (ListCount(ex_->order_by_list) > 0 ||
            (ex_->select_stmt && ex_->select_stmt->order_by_list)) {
            return unsupported("ORDER BY is not supported yet");
        }
        if (ex_->next_union) return unsupported("UNION is not supported yet");
    }
    if (!build_from_shape(*ex_, shape_) && shape_.unsupported)
        return unsupported(shape_.unsupported);
    for (ListCell* c = ListFirst(ex_->set_value_list); c; c = ListNext(c)) {
        auto* sv = static_cast<SetValue*>(ListData(c));
        if (init_set_value(*sv, pool_) != 0) {
            statement_.host().diag().post_origin("ISO 9075", "HY001", 0, "Memory allocation error");
            return -1;
        }
        aggregates_ = true;
    }
    results_.assign(static_cast<size_t>(ex_->select_list_count), nullptr);

    // SQL_ATTR_MAX_ROWS limits the statement's result, not its subqueries.
    const int mr = parent_ ? 0 : statement_.host().max_rows();
    if (ex_->max_rows > 0 && mr > 0) {
        row_limit_ = ex_->max_rows < mr ? ex_->max_rows : mr;
    } else {
        row_limit_ = ex_->max_rows > 0 ? ex_->max_rows : (mr > 0 ? mr : 0);
    }

    for (int t = 0; t < ex_->table_count; ++t) {
        auto s = std::make_unique<Scan>();
        s->ref = &ex_->table_array[t];
        const int cols = s->ref->dal_tableinfo.column_count;
        s->row.assign(static_cast<size_t>(cols), nullptr);
        for (int c = 0; c < cols; ++c) {
            const bool needed =
                (s->ref->column_needed && s->ref->column_needed[c] != COLUMN_NOT_NEEDED) ||
                (s->ref->dal_columninfo && s->ref->dal_columninfo[c].col_used);
            if (!needed) continue;
            Value* v = NewValue(pool_);
            if (!v) {
                statement_.host().diag().post_origin("ISO 9075", "HY001", 0,
                                                     "Memory allocation error");
                return -1;
            }
            s->row[static_cast<size_t>(c)] = v;
        }
        s->owned = s->row;
        if (s->ref->sub_query_info || !s->ref->dal_columninfo) {
            statement_.host().diag().post_origin(
                "ISO 9075", "HY000", 0, "General error: derived tables are not supported yet");
            return -1;
        }
        dal::DataAccess* access = statement_.host().data_access();
        if (!access) {
            statement_.host().diag().post_origin("ISO 9075", "08003", 0, "Connection not open");
            return -1;
        }
        s->cursor = access->open_iterator(statement_.host().diag());
        if (!s->cursor) return -1;
        scans_.push_back(std::move(s));
    }
    plan_conditions();
    return 0;
}

// The conditions of s's scan with their values taken now, in the column's
// own types (values receives the values made, for the caller to release):
// DAL_SUCCESS, or -1 after an error (posted).
int Query::make_qualifiers(Scan& s, std::vector<QueryQualifier>& quals,
                           std::vector<Value*>& values) {
    quals.reserve(s.conditions.size());
    int rc = DAL_SUCCESS;
    for (const Condition& c : s.conditions) {
        if (c.op == CompareOp::LIKE) {
            Value* v = nullptr;
            if (!like_condition_value(*static_cast<const LikePredicate*>(c.expr), &v)) {
                rc = -1;
                break;
            }
            if (!v) continue;  // nothing to hand over: the engine alone filters
            values.push_back(v);
            QueryQualifier q;
            q.column_info = &s.ref->dal_columninfo[c.column];
            q.column_id = c.column + 1;
            q.operation = c.op;
            q.value = v;
            quals.push_back(q);
            continue;
        }
        Value* raw = evaluator_->evaluate(c.expr, EVAL_QUALIFIER);
        if (!raw) {
            rc = -1;
            break;
        }
        Value* v = NewValue(pool_);
        const ColumnDataType& type = s.ref->dal_columninfo[c.column].data_type_info;
        const bool ok = v && convert_for_column(raw, type, v);
        const bool bad_datetime = !ok && !is_datetime_text(raw, type);
        release_value(raw);
        if (bad_datetime) {
            // Text that reads as no date or time cannot be compared with a
            // date or time column: an error, whatever the rows.
            if (v) release_value(v);
            statement_.host().diag().post_origin("ISO 9075", "22007", 0, "Invalid datetime format");
            rc = -1;
            break;
        }
        if (!ok) {
            if (v) release_value(v);
            if (or_to_source_) {
                // One alternative the source cannot take: it gets none.
                for (Value* x : values) release_value(x);
                values.clear();
                quals.clear();
                break;
            }
            continue;
        }
        values.push_back(v);
        QueryQualifier q;
        q.column_info = &s.ref->dal_columninfo[c.column];
        q.column_id = c.column + 1;
        q.operation = c.op;
        q.value = v;
        quals.push_back(q);
    }
    return rc;
}

int Query::start_table(size_t t) {
    Scan& s = *scans_[t];
    s.eod = false;
    s.filling = nullptr;
    s.replay = nullptr;
    const time_t deadline = statement_.deadline();
    if (deadline) {
        const time_t left = deadline - time(nullptr);
        s.timeout = left > 0 ? static_cast<int>(left) : 1;
        (void)s.cursor->set_timeout(s.timeout);
    }
    std::vector<QueryQualifier> quals;
    std::vector<Value*> values;
    int rc = make_qualifiers(s, quals, values);
    if (rc == DAL_SUCCESS && s.cache_rows) {
        // The key: every condition's column, comparison and value.
        std::string key;
        for (const QueryQualifier& q : quals) {
            char* text = value_as_text(q.value, pool_);
            key += std::to_string(q.column_id) + ' ' +
                   std::to_string(static_cast<int>(q.operation)) + ' ' +
                   std::to_string(text ? strlen(text) : 0) + ':' + (text ? text : "") + ';';
            if (text) cv_mem_free(text);
        }
        CachedRows& entry = s.cache[key];
        if (entry.complete) {
            for (Value* v : values) release_value(v);
            s.memo = nullptr;
            s.row = s.owned;
            s.replay = &entry;
            s.replay_pos = 0;
            return DAL_SUCCESS;
        }
        for (auto& r : entry.rows)
            for (Value* v : r)
                if (v) release_value(v);
        entry.rows.clear();
        s.filling = &entry;
    }
    if (s.started) (void)s.cursor->reset();
    s.started = true;
    if (rc == DAL_SUCCESS) rc = start_source(s, quals);
    for (Value* v : values) release_value(v);
    return rc;
}

// The pattern of a LIKE as handed to the source (like_source_pattern): *out
// a new value in the query's pool, or null when there is none to hand (a
// NULL pattern, a bad escape: the WHERE check answers for those). False when
// the pattern or escape could not be evaluated (posted).
bool Query::like_condition_value(const LikePredicate& like, Value** out) {
    *out = nullptr;
    std::string program = like_program(like);
    if (program.empty()) {
        Value* pattern = evaluator_->evaluate(like.pattern_value);
        if (!pattern) return false;
        std::string text, escape;
        const bool usable = !pattern->isnull && value_text_of(pattern, &text);
        release_value(pattern);
        if (!usable) return true;
        if (like.escape_char) {
            Value* e = evaluator_->evaluate(like.escape_char);
            if (!e) return false;
            const bool ok = e->isnull || value_text_of(e, &escape);
            release_value(e);
            if (!ok) return true;
        }
        if (!compile_like_pattern(text.data(), static_cast<int>(text.size()), escape.c_str(),
                                  program))
            return true;
    }
    const std::string source = like_source_pattern(program);
    Value* v = NewValue(pool_);
    if (!v) return true;
    if (set_value_to_string(v, source.data(), static_cast<int>(source.size())) != 0) {
        release_value(v);
        return true;
    }
    *out = v;
    return true;
}

// Starts the scan of s with the conditions quals; a subquery's scan joins
// the shared scan with the same conditions, or starts one.
int Query::start_source(Scan& s, std::vector<QueryQualifier>& quals) {
    s.memo = nullptr;
    s.memo_at = 0;
    s.row = s.owned;
    std::vector<QueryQualifier*> ptrs;
    for (QueryQualifier& q : quals) ptrs.push_back(&q);
    const int count = static_cast<int>(ptrs.size());
    s.ordered = false;
    auto start = [&](dal::DataAccessIterator& cursor) {
        if (!source_order_.empty() && scans_.size() == 1 && !parent_) {
            return cursor.start_ordered_query(s.ref->dal_tableinfo, s.ref->dal_columninfo,
                                              s.ref->pk_columns, or_to_source_ ? -count : count,
                                              ptrs.empty() ? nullptr : ptrs.data(), source_order_,
                                              &s.ordered);
        }
        return cursor.start_query(s.ref->dal_tableinfo, s.ref->dal_columninfo, s.ref->pk_columns,
                                  or_to_source_ ? -count : count,
                                  ptrs.empty() ? nullptr : ptrs.data());
    };
    if (!parent_ || !memo_allowed(s)) return start(*s.cursor);

    const DALTABLEINFO& dti = s.ref->dal_tableinfo;
    std::string key = std::string(dti.catalog) + '\x1f' + dti.schema + '\x1f' + dti.name;
    key += or_to_source_ ? "|or" : "|and";
    for (const QueryQualifier& q : quals) {
        key += '|' + std::to_string(q.column_id) + ':' +
               std::to_string(static_cast<int>(q.operation)) + ':' + value_key(*q.value, false);
    }
    key += '|';
    for (const Value* v : s.owned) key += v ? '1' : '0';
    Query& top = root();
    auto found = top.memos_.find(key);
    if (found != top.memos_.end()) {
        s.memo = found->second.get();
        return DAL_SUCCESS;
    }
    if (top.memo_rows_ >= MEMO_ROW_LIMIT) return start(*s.cursor);
    dal::DataAccess* access = statement_.host().data_access();
    auto memo = std::make_unique<ScanMemo>();
    memo->pool = cv_mem_alloc_handle(top.pool_);
    memo->cursor = access ? access->open_iterator(statement_.host().diag()) : nullptr;
    if (!memo->pool || !memo->cursor) return start(*s.cursor);
    if (s.timeout > 0) (void)memo->cursor->set_timeout(s.timeout);
    const int rc = start(*memo->cursor);
    if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) return rc;
    s.memo = memo.get();
    top.memos_[key] = std::move(memo);
    return rc;
}

bool Query::source_ordered() const {
    return scans_.size() == 1 && scans_[0]->started && scans_[0]->ordered;
}

// Rows of a table whose values cannot be kept in memory (long values) are
// not shared.
bool Query::memo_allowed(const Scan& s) const {
    for (size_t c = 0; c < s.owned.size(); ++c) {
        if (!s.owned[c]) continue;
        switch (s.ref->dal_columninfo[c].data_type_info.concise_type) {
            case SQL_LONGVARCHAR:
            case SQL_WLONGVARCHAR:
            case SQL_LONGVARBINARY:
                return false;
            default:
                break;
        }
    }
    return true;
}

// The next row of a shared scan into s.row: DAL codes.
int Query::fetch_memo_row(Scan& s) {
    ScanMemo& m = *s.memo;
    if (s.memo_at == m.rows.size()) {
        if (m.complete) {
            s.eod = true;
            return DAL_NO_DATA;
        }
        int rc = m.cursor->fetch();
        if (rc == DAL_NO_DATA) {
            m.complete = true;
            m.cursor.reset();
            s.eod = true;
            return DAL_NO_DATA;
        }
        if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) return DAL_ERROR;
        std::vector<Value*> kept(s.owned.size(), nullptr);
        for (size_t c = 0; c < s.owned.size(); ++c) {
            if (!s.owned[c]) continue;
            Value* v = NewValue(m.pool);
            if (!v) return memory_error();
            rc = m.cursor->get_data(static_cast<int>(c) + 1, *v);
            if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) return DAL_ERROR;
            kept[c] = v;
        }
        m.rows.push_back(std::move(kept));
        ++root().memo_rows_;
    }
    // The kept values are the row: read, never changed, by the evaluator.
    const std::vector<Value*>& row = m.rows[s.memo_at++];
    for (size_t c = 0; c < s.owned.size(); ++c) {
        if (s.owned[c]) s.row[c] = row[c];
    }
    return DAL_SUCCESS;
}

int Query::memory_error() {
    statement_.host().diag().post_origin("ISO 9075", "HY001", 0, "Memory allocation error");
    return DAL_ERROR;
}

int Query::read_row(Scan& s) {
    int info = 0;
    for (size_t c = 0; c < s.row.size(); ++c) {
        Value* v = s.row[c];
        if (!v) continue;
        int rc = s.cursor->get_data(static_cast<int>(c) + 1, *v);
        if (rc == DAL_SUCCESS_WITH_INFO) info = 1;
        if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) return -1;
    }
    return info;
}

// DAL codes: DAL_SUCCESS / WITH_INFO with a row, DAL_NO_DATA, DAL_ERROR.
int Query::fetch_table_row(size_t t) {
    Scan& s = *scans_[t];
    if (s.eod) return DAL_NO_DATA;
    if (s.null_active) {
        if (!s.null_pending) {
            s.eod = true;
            return DAL_NO_DATA;
        }
        s.null_pending = false;
        s.row = s.owned;  // never the kept values of a shared scan
        for (Value* v : s.row)
            if (v) set_value_to_null(v);
        return DAL_SUCCESS;
    }
    if (s.memo) return fetch_memo_row(s);
    if (s.replay) {
        if (s.replay_pos >= s.replay->rows.size()) {
            s.eod = true;
            return DAL_NO_DATA;
        }
        const auto& cached = s.replay->rows[s.replay_pos++];
        for (size_t c = 0; c < s.row.size(); ++c)
            if (s.row[c] && cached[c] && copy_value(s.row[c], cached[c]) != 0) {
                statement_.host().diag().post_origin("ISO 9075", "HY001", 0,
                                                     "Memory allocation error");
                return DAL_ERROR;
            }
        return DAL_SUCCESS;
    }
    int rc = s.cursor->fetch();
    if (rc == DAL_NO_DATA) {
        s.eod = true;
        if (s.filling) s.filling->complete = true;
        s.filling = nullptr;
        return DAL_NO_DATA;
    }
    if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) return DAL_ERROR;
    int r = read_row(s);
    if (r < 0) return DAL_ERROR;
    if (s.filling) {
        std::vector<Value*> copy(s.row.size(), nullptr);
        for (size_t c = 0; c < s.row.size(); ++c) {
            if (!s.row[c]) continue;
            copy[c] = duplicate_value(s.row[c], pool_);
            if (!copy[c]) {
                for (Value* v : copy)
                    if (v) release_value(v);
                statement_.host().diag().post_origin("ISO 9075", "HY001", 0,
                                                     "Memory allocation error");
                return DAL_ERROR;
            }
        }
        s.filling->rows.push_back(std::move(copy));
        if (!s.keyed && ++s.cached_count > CACHED_ROWS_LIMIT) {
            // Too much to keep: this scan reads the source every time.
            for (auto& [key, entry] : s.cache)
                for (auto& r : entry.rows)
                    for (Value* v : r)
                        if (v) release_value(v);
            s.cache.clear();
            s.filling = nullptr;
            s.cache_rows = false;
        }
    }
    return r == 1 ? DAL_SUCCESS_WITH_INFO : rc;
}

bool Query::in_null(int group) const {
    for (int g = group; g >= 0; g = shape_.groups[static_cast<size_t>(g)].parent)
        if (group_null_[static_cast<size_t>(g)]) return true;
    return false;
}

// Starts the scan at a loop level: a new set of rows for the tables outside
// it. In an inner side being extended with NULLs it gives the NULL row.
int Query::start_level(size_t level) {
    const int t = order_[level];
    Scan& s = *scans_[static_cast<size_t>(t)];
    const int g = group_at_start_[level];
    if (g >= 0 && !group_null_[static_cast<size_t>(g)]) group_found_[static_cast<size_t>(g)] = 0;
    if (in_null(shape_.context[static_cast<size_t>(t)])) {
        s.eod = false;
        s.null_active = true;
        s.null_pending = true;
        return DAL_SUCCESS;
    }
    s.null_active = false;
    const int rc = start_table(static_cast<size_t>(t));
    if (rc == DAL_TABLE_NOT_FOUND) {
        statement_.host().diag().post_origin(
            "ISO 9075", "HY000", 10006,
            "Base table or view not found (may be part of nested view)");
        return DAL_ERROR;
    }
    if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) return DAL_ERROR;
    return rc;
}

// The values of a table's current row as one text, for telling its rows
// apart (rows with the same values match the same rows).
std::string Query::row_identity(size_t t) {
    std::string id;
    for (Value* v : scans_[t]->row) {
        if (!v) continue;
        if (v->isnull) {
            id += "N;";
            continue;
        }
        char* text = value_as_text(v, pool_);
        const std::string part = text ? text : "";
        if (text) cv_mem_free(text);
        id += std::to_string(part.size()) + ':' + part + ';';
    }
    return id;
}

// After the last combination of a FULL join: the right side's rows that
// matched no row of the left one, with NULLs for the left side. 0, 100, -1.
int Query::next_unmatched() {
    const size_t left = static_cast<size_t>(order_[0]);
    const size_t right = static_cast<size_t>(order_[1]);
    Scan& s = *scans_[right];
    if (!full_pass_) {
        full_pass_ = true;
        for (Value* v : scans_[left]->row)
            if (v) set_value_to_null(v);
        // Every row of the right side: its ON conditions do not apply here.
        std::vector<Condition> saved;
        saved.swap(s.conditions);
        s.null_active = false;
        const int rc = start_table(right);
        saved.swap(s.conditions);
        if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) return -1;
    }
    for (;;) {
        const int rc = fetch_table_row(right);
        if (rc == DAL_ERROR) return -1;
        if (rc == DAL_NO_DATA) return 100;
        if (!full_matched_.count(row_identity(right))) return rc == DAL_SUCCESS_WITH_INFO ? 1 : 0;
    }
}

// The ON conditions checked at a level, innermost side first; an inner side
// that ends here has found a row once its own conditions hold. 1 when all
// hold, 0 when one does not, -1 after an error.
int Query::pass_filters(size_t level) {
    const auto& ending = groups_ending_[level];
    size_t next_group = 0;
    auto mark_found_down_to = [&](int depth) {
        while (next_group < ending.size() &&
               shape_.groups[static_cast<size_t>(ending[next_group])].depth > depth) {
            const int g = ending[next_group];
            group_found_[static_cast<size_t>(g)] = 1;
            if (g == shape_.full_group && !group_null_[static_cast<size_t>(g)])
                full_matched_.insert(row_identity(static_cast<size_t>(order_[level])));
            ++next_group;
        }
    };
    for (const Filter& f : level_filters_[level]) {
        mark_found_down_to(f.depth);
        if (in_null(f.context)) continue;
        const int r = evaluator_->check(f.expr);
        if (r < 0) return -1;
        if (r != 1) return 0;
    }
    mark_found_down_to(-1);
    return 1;
}

// The next row at a level that passes the conditions checked there: DAL
// codes.
int Query::advance_level(size_t level) {
    const size_t t = static_cast<size_t>(order_[level]);
    int info = 0;
    for (;;) {
        const int rc = fetch_table_row(t);
        if (rc == DAL_ERROR || rc == DAL_NO_DATA) return rc;
        if (rc == DAL_SUCCESS_WITH_INFO) info = 1;
        const int pass = pass_filters(level);
        if (pass < 0) return DAL_ERROR;
        if (pass == 1) return info ? DAL_SUCCESS_WITH_INFO : DAL_SUCCESS;
    }
}

// The next combination of rows in the loop: 0 or 1, 100, -1. The outermost
// level is 0; each level's scan starts again for every new row of the
// levels outside it. When the first level of an outer join's inner side runs
// out without one row passing its ON condition, the side gives one row of
// NULLs instead.
int Query::next_combination() {
    const size_t n = order_.size();
    if (dead_end_error_) return -1;
    if (dead_end_) return 100;
    if (n == 0) {
        if (no_from_done_) return 100;
        no_from_done_ = true;
        return 0;
    }
    int info = 0;
    if (full_pass_) return next_unmatched();
    if (!positioned_) {
        positioned_ = true;
        level_ = 0;
        if (start_level(0) == DAL_ERROR) return -1;
    } else {
        level_ = n - 1;
    }
    for (;;) {
        const int rc = advance_level(level_);
        if (rc == DAL_ERROR) return -1;
        if (rc != DAL_NO_DATA) {
            if (rc == DAL_SUCCESS_WITH_INFO) info = 1;
            if (level_ + 1 == n) return info;
            ++level_;
            if (start_level(level_) == DAL_ERROR) return -1;
            continue;
        }
        const int g = group_at_start_[level_];
        if (g >= 0) {
            const auto gi = static_cast<size_t>(g);
            if (!group_null_[gi] && !group_found_[gi]) {
                group_null_[gi] = 1;
                if (start_level(level_) == DAL_ERROR) return -1;
                continue;
            }
            group_null_[gi] = 0;
        }
        if (level_ == 0) return shape_.full_group >= 0 ? next_unmatched() : 100;
        --level_;
    }
}

bool Query::qualifies(int* rc) {
    const SelectProlog* prolog = ex_->query_spec;
    const void* where = prolog ? prolog->where : nullptr;
    if (!where) return true;
    const int r = evaluator_->check(where);
    if (r < 0) {
        *rc = -1;
        return false;
    }
    return r == 1;
}

int Query::compute_result() {
    for (int i = 0; i < ex_->select_list_count; ++i) {
        const Exec_SelectRef& ref = ex_->select_array[i];
        Value*& slot = results_[static_cast<size_t>(i)];
        if (slot) release_value(slot);
        slot = nullptr;
        slot = evaluator_->evaluate(&ref);
        if (!slot) return -1;
    }
    return 0;
}

int Query::next_row() {
    if (exhausted_) return 100;
    if (statement_.host().diag().deadline_passed()) return -1;
    int info = 0;
    for (;;) {
        int rc = next_combination();
        if (rc == 100) {
            exhausted_ = true;
            return 100;
        }
        if (rc < 0) return -1;
        if (rc == 1) info = 1;
        int err = 0;
        if (qualifies(&err)) return info;
        if (err) return -1;
    }
}

Value* Query::evaluate(const void* expr) {
    return evaluator_->evaluate(expr);
}

int Query::check(const void* condition) {
    return evaluator_->check(condition);
}

void Query::set_feeding(bool feeding) {
    evaluator_->set_feeding(feeding);
}

std::vector<Value*>* Query::table_values(int t) {
    if (t < 0 || t >= static_cast<int>(scans_.size())) return nullptr;
    return &scans_[static_cast<size_t>(t)]->row;
}

int Query::fetch() {
    if (exhausted_) return 100;
    if (row_limit_ > 0 && rows_delivered_ >= row_limit_) return 100;
    if (statement_.host().diag().deadline_passed()) return -1;
    int info = 0;
    bool any = false;
    for (;;) {
        int rc = next_combination();
        if (rc == 100) {
            exhausted_ = true;
            if (!aggregates_) return 100;
            // The one row of the aggregates: counting suppressed when no row
            // qualified, so COUNT gives 0 and the others NULL.
            evaluator_->set_feeding(false);
            evaluator_->set_dont_count(!any);
            const int r = compute_result();
            evaluator_->set_dont_count(false);
            if (r != 0) return -1;
            ++rows_delivered_;
            return info;
        }
        if (rc < 0) return -1;
        if (rc == 1) info = 1;
        int err = 0;
        if (!qualifies(&err)) {
            if (err) return -1;
            continue;
        }
        if (aggregates_) {
            // Feed the row into the aggregates and go on.
            any = true;
            evaluator_->set_feeding(true);
            const int r = compute_result();
            evaluator_->set_feeding(false);
            if (r != 0) return -1;
            continue;
        }
        if (compute_result() != 0) return -1;
        ++rows_delivered_;
        return info;
    }
}

// ---- Subqueries ----

std::unique_ptr<SubqueryRows> Query::subquery_rows(const QuerySpecification& q, bool* rerun) {
    if (rerun) *rerun = false;
    Subquery* sub = nullptr;
    for (auto& s : subqueries_) {
        if (s->ex->q_spec == &q) sub = s.get();
    }
    if (!sub) {
        Exec_Select* found = nullptr;
        for (const LIST* list : {&ex_->sub_queries, &ex_->private_sub_queries}) {
            for (ListCell* c = ListFirst(*list); c && !found; c = ListNext(c)) {
                auto* e = static_cast<Exec_Select*>(ListData(c));
                if (e && e->q_spec == &q) found = e;
            }
        }
        if (!found) {
            statement_.host().diag().post_origin("ISO 9075", "HY000", 10002, "Internal Error");
            return nullptr;
        }
        subqueries_.push_back(std::make_unique<Subquery>());
        sub = subqueries_.back().get();
        sub->ex = found;
    }
    if (!sub->ran || (sub->ex->its_correlated && outer_values_changed(*sub))) {
        if (run_subquery(*sub) != 0) return nullptr;
        if (rerun) *rerun = true;
    }
    return std::make_unique<SubqueryCursor>(*this, *sub);
}

// Collects the outer values a subquery (and the subqueries inside it) read
// from this query and the queries around it, and compares them with those
// of its last run; the new values are kept. depth: how far below this query
// ex is.
bool Query::outer_values_changed(Subquery& sub) {
    std::vector<const Value*> now;
    bool unknown = false;
    auto collect = [&](auto& self, const Exec_Select* ex, int depth) -> void {
        for (ListCell* c = ListFirst(ex->correlating_columns); c; c = ListNext(c)) {
            const auto* cc = static_cast<const Correlating_Columns*>(ListData(c));
            const ColumnName* col = cc ? cc->column : nullptr;
            if (!col || col->correlation_table < depth) continue;  // inside the subquery
            Query* q = ancestor(col->correlation_table - depth);
            const Value* v = q ? q->own_value(*col) : nullptr;
            if (!v || v->deferred_read) {
                unknown = true;
                continue;
            }
            now.push_back(v);
        }
        for (ListCell* c = ListFirst(ex->sub_queries); c; c = ListNext(c))
            self(self, static_cast<const Exec_Select*>(ListData(c)), depth + 1);
    };
    collect(collect, sub.ex, 1);
    // Correlated without a value this query can compare: run it again.
    if (unknown || now.empty()) return true;
    bool changed = now.size() != sub.key.size();
    for (size_t i = 0; !changed && i < now.size(); ++i) {
        const Value* a = now[i];
        const Value* b = sub.key[i];
        if (a->isnull || b->isnull) {
            changed = (a->isnull != 0) != (b->isnull != 0);
        } else {
            changed = compare_values(a, b) != 0;
        }
    }
    if (!changed) return false;
    if (sub.key_pool) cv_mem_release_handle(sub.key_pool);
    sub.key.clear();
    sub.key_pool = cv_mem_alloc_handle(pool_);
    for (const Value* v : now) {
        Value* copy = sub.key_pool ? NewValue(sub.key_pool) : nullptr;
        if (!copy || copy_value(copy, v) != 0) {
            // Without the values kept, the next row runs it again.
            sub.key.clear();
            break;
        }
        sub.key.push_back(copy);
    }
    return true;
}

int Query::run_subquery(Subquery& sub) {
    sub.sorted.reset();
    sub.query.reset();
    sub.values.clear();
    sub.done = false;
    sub.ran = false;
    if (sub.rows_pool) cv_mem_release_handle(sub.rows_pool);
    sub.rows_pool = cv_mem_alloc_handle(pool_);
    if (!sub.rows_pool) {
        statement_.host().diag().post_origin("ISO 9075", "HY001", 0, "Memory allocation error");
        return -1;
    }
    if (needs_sort_stage(sub.ex)) {
        // GROUP BY, DISTINCT or UNION: the rows come from the sorting stages.
        if (open_sorted_query(statement_, sub.ex, &sub.sorted, this) < 0) return -1;
        sub.ran = true;
        return 0;
    }
    auto q = std::make_unique<Query>(statement_, sub.ex, this);
    if (q->setup() < 0) return -1;
    sub.query = std::move(q);
    sub.ran = true;
    return 0;
}

// 1 with one more value in sub.values, 0 after the last row, -1 after an
// error (posted).
int Query::read_subquery_row(Subquery& sub) {
    if (sub.done || (!sub.query && !sub.sorted)) return 0;
    const int rc = sub.sorted ? sub.sorted->fetch() : sub.query->fetch();
    if (rc == 100) {
        sub.done = true;
        sub.sorted.reset();
        sub.query.reset();
        return 0;
    }
    if (rc < 0) return -1;
    const Value* first = sub.sorted ? sub.sorted->result(1) : sub.query->result(1);
    Value* v = NewValue(sub.rows_pool);
    if (!first || !v || copy_value(v, first) != 0) {
        statement_.host().diag().post_origin("ISO 9075", "HY001", 0, "Memory allocation error");
        return -1;
    }
    sub.values.push_back(v);
    return 1;
}

// ---- EXPLAIN ----

namespace {

// The name a table is shown by: its correlation name, else its own.
std::string shown_name(const Exec_TableRef& ref) {
    const TableReference* node = ref.table_reference_node;
    if (node && node->correlation_name && node->correlation_name->value)
        return node->correlation_name->value;
    return ref.dal_tableinfo.name;
}

bool is_text_type(int sql_type) {
    return sql_type == SQL_CHAR || sql_type == SQL_VARCHAR || sql_type == SQL_LONGVARCHAR ||
           sql_type == SQL_WCHAR || sql_type == SQL_WVARCHAR || sql_type == SQL_WLONGVARCHAR;
}

bool is_integer_type(int sql_type) {
    return sql_type == SQL_INTEGER || sql_type == SQL_SMALLINT || sql_type == SQL_TINYINT ||
           sql_type == SQL_BIGINT;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

int Query::plan_table(size_t t, bool per_outer_row, std::vector<PlannedStep>& out) {
    Scan& s = *scans_[t];
    std::vector<QueryQualifier> quals;
    std::vector<Value*> values;
    int rc = make_qualifiers(s, quals, values);
    std::vector<dal::PlannedRequest> requests;
    if (rc == DAL_SUCCESS) {
        std::vector<QueryQualifier*> ptrs;
        for (QueryQualifier& q : quals) ptrs.push_back(&q);
        const int count = static_cast<int>(ptrs.size());
        // The order the scan would ask its source for, as start_table does.
        const bool ordered = !source_order_.empty() && scans_.size() == 1 && !parent_;
        rc = s.cursor->plan_query(s.ref->dal_tableinfo, s.ref->dal_columninfo, s.ref->pk_columns,
                                  or_to_source_ ? -count : count,
                                  ptrs.empty() ? nullptr : ptrs.data(),
                                  ordered ? &source_order_ : nullptr, requests);
    }
    for (Value* v : values) release_value(v);
    if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) return -1;
    for (dal::PlannedRequest& r : requests) {
        bool templated = false;
        for (const auto& [sentinel, name] : placeholders_) {
            const bool in = r.path.find(sentinel) != std::string::npos ||
                            r.parameters.find(sentinel) != std::string::npos;
            if (!in) continue;
            replace_all(r.path, sentinel, name);
            replace_all(r.parameters, sentinel, name);
            templated = true;
        }
        if (per_outer_row && templated) {
            r.kind = "per outer row";
            r.cached = -1;
        }
        out.push_back(PlannedStep{shown_name(*s.ref), std::move(r)});
    }
    return 0;
}

int Query::plan(std::vector<PlannedStep>& out) {
    if (dead_end_error_) return -1;
    if (dead_end_) return 0;  // nothing is read
    // Every column value a condition may read stands for a placeholder: a
    // value of the column's type that the request shows, replaced by the
    // column's name. Text columns (Xero's ids among them) take a GUID-shaped
    // text, integer columns a number; others stay NULL.
    if (parent_) placeholders_ = parent_->placeholders_;
    int k = static_cast<int>(placeholders_.size());
    for (auto& sp : scans_) {
        Scan& s = *sp;
        for (size_t c = 0; c < s.row.size(); ++c) {
            Value* v = s.row[c];
            if (!v) continue;
            const int type = s.ref->dal_columninfo[c].data_type_info.concise_type;
            const std::string name =
                "{" + shown_name(*s.ref) + "." + s.ref->dal_columninfo[c].column + "}";
            ++k;
            char text[64];
            if (is_text_type(type)) {
                snprintf(text, sizeof text, "fe0fe0fe-0fe0-4fe0-8fe0-%012d", k);
                if (set_value_to_string(v, text, static_cast<int>(strlen(text))) != 0)
                    return memory_error();
            } else if (is_integer_type(type)) {
                const int n = 1987650000 + k;
                snprintf(text, sizeof text, "%d", n);
                set_value_to_int(v, n);
            } else {
                continue;
            }
            placeholders_.emplace_back(text, name);
        }
    }
    for (size_t level = 0; level < order_.size(); ++level) {
        const size_t t = static_cast<size_t>(order_[level]);
        if (plan_table(t, level > 0, out) != 0) return -1;
    }
    // Subqueries, each as one query of its own; a correlated one runs once
    // per outer row.
    std::vector<Exec_Select*> subs;
    for (const LIST* list : {&ex_->sub_queries, &ex_->private_sub_queries}) {
        for (ListCell* c = ListFirst(*list); c; c = ListNext(c)) {
            auto* e = static_cast<Exec_Select*>(ListData(c));
            if (e && std::find(subs.begin(), subs.end(), e) == subs.end()) subs.push_back(e);
        }
    }
    for (Exec_Select* e : subs) {
        for (Exec_Select* member = e; member; member = member->next_union) {
            Query sub(statement_, member, this);
            sub.allow_sorting();
            if (sub.setup() < 0) return -1;
            const size_t first = out.size();
            if (sub.plan(out) != 0) return -1;
            if (!member->its_correlated) continue;
            for (size_t i = first; i < out.size(); ++i) {
                out[i].request.kind = "per outer row";
                out[i].request.cached = -1;
            }
        }
    }
    return 0;
}

}  // namespace engine
