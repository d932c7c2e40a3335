// Row production of one query specification (see query.h).
#include "engine/query.h"

#include <cstring>
#include <ctime>
#include <new>

#include "dal/dal.h"
#include "engine/engine.h"
#include "engine/eval.h"
#include "engine/eval_internal.h"
#include "engine/evaluator.h"
#include "sql/parsenodes.h"
#include "support/datetime.h"
#include "support/numeric.h"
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
    int timeout = 0;  // seconds left to the deadline when started (0: none)
};

// One subquery of the query: its running execution and the first result
// column of the rows read so far, kept for the next evaluation, and the
// outer values of its last run.
struct Query::Subquery {
    Exec_Select* ex = nullptr;
    std::unique_ptr<Query> query;  // until its last row is read
    MemHandle rows_pool = nullptr;
    std::vector<Value*> values;
    bool ran = false;
    bool done = false;
    MemHandle key_pool = nullptr;
    std::vector<Value*> key;

    ~Subquery() {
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

bool is_comparison(int oper_type) {
    return oper_type >= OPERATOR_LT && oper_type <= OPERATOR_NE;
}

// The AND terms of a condition, in text order.
void and_terms(const void* node, std::vector<const void*>& out) {
    if (nodeTag(node) == T_Expression) {
        const auto* e = static_cast<const Expression*>(node);
        if (e->oper == BOOL_AND) {
            and_terms(e->lexpr, out);
            and_terms(e->rexpr, out);
            return;
        }
    }
    if (node) out.push_back(node);
}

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
    if (!where || n == 0) return;

    // A comparison of a column of table t with an expression that reads
    // only tables outside t in the loop (they come first in FROM order).
    auto as_condition = [&](const void* term, int* table, Condition* out) {
        if (nodeTag(term) != T_Expression) return false;
        const auto* e = static_cast<const Expression*>(term);
        if (e->oper != EXPR_OP || !is_comparison(e->oper_type)) return false;
        // The column side is the table inner in the loop; the other side
        // reads only tables outside it (they come first in FROM order).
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
    for (const void* term : terms) {
        int t = 0;
        Condition c;
        if (as_condition(term, &t, &c)) scans_[static_cast<size_t>(t)]->conditions.push_back(c);
        // column LIKE pattern: the source may narrow its rows by the
        // pattern; the WHERE check still decides.
        if (nodeTag(term) == T_LikePredicate) {
            const auto* like = static_cast<const LikePredicate*>(term);
            int col = 0;
            if (!like->isnot && own_column(like->expr, n, &t, &col)) {
                Scan& s = *scans_[static_cast<size_t>(t)];
                dal::SourceInfo info;
                if (s.cursor && s.cursor->get_info(s.ref->dal_tableinfo, info) == DAL_SUCCESS &&
                    (info.qual_mask & DAL_INFO_QUAL_LIKE))
                    s.conditions.push_back({col, CompareOp::LIKE, term});
            }
        }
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
    if (ex_->groupbycount > 0 || ex_->having)
        return unsupported("GROUP BY and HAVING are not supported yet");
    if (ex_->distinct) return unsupported("SELECT DISTINCT is not supported yet");
    if (ListCount(ex_->order_by_list) > 0 ||
        (ex_->select_stmt && ex_->select_stmt->order_by_list)) {
        return unsupported("ORDER BY is not supported yet");
    }
    if (ex_->next_union) return unsupported("UNION is not supported yet");
    if (ex_->select_has_join)
        return unsupported("JOIN ... ON is not supported yet; list the tables in FROM");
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

int Query::start_table(size_t t) {
    Scan& s = *scans_[t];
    s.eod = false;
    if (s.started) (void)s.cursor->reset();
    s.started = true;
    const time_t deadline = statement_.deadline();
    if (deadline) {
        const time_t left = deadline - time(nullptr);
        s.timeout = left > 0 ? static_cast<int>(left) : 1;
        (void)s.cursor->set_timeout(s.timeout);
    }
    std::vector<QueryQualifier> quals;
    if (s.conditions.empty()) return start_source(s, quals);
    std::vector<Value*> values;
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
    auto start = [&](dal::DataAccessIterator& cursor) {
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
    if (s.memo) return fetch_memo_row(s);
    int rc = s.cursor->fetch();
    if (rc == DAL_NO_DATA) {
        s.eod = true;
        return DAL_NO_DATA;
    }
    if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) return DAL_ERROR;
    int r = read_row(s);
    if (r < 0) return DAL_ERROR;
    return r == 1 ? DAL_SUCCESS_WITH_INFO : rc;
}

// The next combination of rows in the loop: 0 or 1, 100, -1.
int Query::next_combination() {
    const size_t n = scans_.size();
    if (dead_end_error_) return -1;
    if (dead_end_) return 100;
    if (n == 0) {
        if (no_from_done_) return 100;
        no_from_done_ = true;
        return 0;
    }
    int info = 0;
    if (!positioned_) {
        positioned_ = true;
        // From the outermost table inwards: start each scan and read its
        // first row; the innermost is read below.
        for (size_t t = 0; t < n; ++t) {
            int rc = start_table(t);
            if (rc == DAL_TABLE_NOT_FOUND) {
                statement_.host().diag().post_origin(
                    "ISO 9075", "HY000", 10006,
                    "Base table or view not found (may be part of nested view)");
                return -1;
            }
            if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) return -1;
            if (t + 1 == n) break;
            rc = fetch_table_row(t);
            if (rc == DAL_ERROR) return -1;
            if (rc == DAL_NO_DATA) return 100;  // an empty outer table: nothing inside is read
        }
    }
    // Advance the innermost table; when it is exhausted move the next outer
    // table on and start the inner scans again with the new outer values.
    size_t t = n - 1;
    for (;;) {
        int rc = fetch_table_row(t);
        if (rc == DAL_ERROR) return -1;
        if (rc == DAL_SUCCESS_WITH_INFO) info = 1;
        if (rc != DAL_NO_DATA) {
            if (t + 1 == n) return info;
            // An outer table moved: restart every table inside it.
            ++t;
            int st = start_table(t);
            if (st != DAL_SUCCESS && st != DAL_SUCCESS_WITH_INFO) return -1;
            continue;
        }
        if (t == 0) return 100;
        --t;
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
    auto q = std::make_unique<Query>(statement_, sub.ex, this);
    if (q->setup() < 0) return -1;
    sub.query = std::move(q);
    sub.ran = true;
    return 0;
}

// 1 with one more value in sub.values, 0 after the last row, -1 after an
// error (posted).
int Query::read_subquery_row(Subquery& sub) {
    if (sub.done || !sub.query) return 0;
    const int rc = sub.query->fetch();
    if (rc == 100) {
        sub.done = true;
        sub.query.reset();
        return 0;
    }
    if (rc < 0) return -1;
    const Value* first = sub.query->result(1);
    Value* v = NewValue(sub.rows_pool);
    if (!first || !v || copy_value(v, first) != 0) {
        statement_.host().diag().post_origin("ISO 9075", "HY001", 0, "Memory allocation error");
        return -1;
    }
    sub.values.push_back(v);
    return 1;
}

}  // namespace engine
