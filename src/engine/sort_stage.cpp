// DISTINCT, UNION and ORDER BY over query members, and the helpers the
// sorting stages share (sort_stage.h, sort_rows.h).
#include "engine/sort_stage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "engine/query.h"
#include "engine/sort_rows.h"
#include "sql/types.h"
#include "support/longbuf.h"

namespace engine {

// ---------------------------------------------------------------------------
// Helpers.

int image_room(int sql_type, int octet_length) {
    const int vt = sql_to_value_type(sql_type);
    // Text of no stated length still gets the room of a default column.
    if ((vt == VALUE_TYPE_STRING || vt == VALUE_TYPE_BINARY) && octet_length <= 0)
        octet_length = 255;
    // A text column's length counts characters; in UTF-8 one takes up to
    // four bytes, and a text cut in a sort would group and order wrongly.
    if ((vt == VALUE_TYPE_STRING || vt == VALUE_TYPE_WSTRING) && octet_length <= (1 << 20))
        octet_length *= 4;
    return get_dm_length(sql_type, octet_length) + DM_HEADER_SIZE;
}

namespace {

bool is_long_type(int sql_type) {
    return sql_type == SQL_LONGVARCHAR || sql_type == SQL_LONGVARBINARY ||
           sql_type == SQL_WLONGVARCHAR;
}

// Image of a long value: a header (length 12, binary length 1 for binary
// data, the long value type), then its position and length in the store.
constexpr int LONG_REF = 12;

}  // namespace

int RecordLayout::add(int sql_type, int octet_length) {
    ImageSlot s;
    s.offset = length_;
    s.long_value = is_long_type(sql_type);
    s.room = s.long_value ? DM_HEADER_SIZE + LONG_REF : image_room(sql_type, octet_length);
    s.value_type = sql_to_value_type(sql_type);
    if (!s.value_type) s.value_type = VALUE_TYPE_STRING;
    length_ += s.room;
    slots_.push_back(s);
    return static_cast<int>(slots_.size() - 1);
}

void RecordLayout::widen(int i, int sql_type, int octet_length) {
    ImageSlot& s = slots_[static_cast<size_t>(i)];
    if (s.long_value) return;
    if (is_long_type(sql_type)) {
        // A long value in any member: every member's value goes to the store.
        s.long_value = true;
        sql_type = SQL_LONGVARCHAR;
    }
    const int room = s.long_value ? DM_HEADER_SIZE + LONG_REF : image_room(sql_type, octet_length);
    if (room <= s.room) return;
    const int grow = room - s.room;
    s.room = room;
    for (size_t k = static_cast<size_t>(i) + 1; k < slots_.size(); ++k) slots_[k].offset += grow;
    length_ += grow;
}

bool LongStore::write(char* image, const Value* v) {
    int32_t header[3] = {-1, 0, VALUE_TYPE_LONGSTRING};
    if (!v || v->isnull || v->data_type == VALUE_TYPE_NULL) {
        std::memcpy(image, header, sizeof header);
        return true;
    }
    const int type = get_base_type(v->data_type);
    const bool binary = type == VALUE_TYPE_BINARY || type == VALUE_TYPE_LONGBINARY;
    const char* data = nullptr;
    int length = 0;
    char* owned = nullptr;
    if (v->long_buffer) {
        owned = long_buffer_contents(v->long_buffer, pool_, &length);
        if (!owned) {
            error_.clear();
            return false;
        }
        data = owned;
    } else if (v->x.sval) {
        data = v->x.sval;
        length = binary ? v->binary_length
                        : (v->length > 0 ? v->length : static_cast<int>(std::strlen(v->x.sval)));
    }
    if (!file_.is_open() && !file_.create(settings_.dir, "rs", ".lng")) {
        error_ = "OSFile error (FILEWRITE) " + std::to_string(file_.last_errno());
        if (owned) cv_mem_free(owned);
        return false;
    }
    const uint64_t at = file_.size();
    const bool ok = length <= 0 || file_.append(data, static_cast<size_t>(length));
    if (owned) cv_mem_free(owned);
    if (!ok) {
        error_ = "OSFile error (FILEWRITE) " + std::to_string(file_.last_errno());
        return false;
    }
    header[0] = LONG_REF;
    header[1] = binary ? 1 : 0;
    header[2] = binary ? VALUE_TYPE_LONGBINARY : VALUE_TYPE_LONGSTRING;
    std::memcpy(image, header, sizeof header);
    const int32_t n = length > 0 ? length : 0;
    std::memcpy(image + DM_HEADER_SIZE, &at, 8);
    std::memcpy(image + DM_HEADER_SIZE + 8, &n, 4);
    return true;
}

bool LongStore::read(const char* image, Value* v) {
    int32_t header[3];
    std::memcpy(header, image, sizeof header);
    const bool binary = header[1] == 1;
    if (header[0] != LONG_REF) {  // NULL, or room never written
        clear_value(v);
        v->data_type = binary ? VALUE_TYPE_BINARY : VALUE_TYPE_STRING;
        v->isnull = -1;
        return true;
    }
    uint64_t at = 0;
    int32_t n = 0;
    std::memcpy(&at, image + DM_HEADER_SIZE, 8);
    std::memcpy(&n, image + DM_HEADER_SIZE + 8, 4);
    std::string data(static_cast<size_t>(n), '\0');
    if (n > 0 && !file_.read_at(at, data.data(), data.size())) {
        error_ = "OSFile error (RSFILEREAD) " + std::to_string(file_.last_errno());
        return false;
    }
    error_.clear();
    if (binary) return set_value_to_binary(v, data.data(), n) == 0;
    return set_value_to_string(v, data.data(), n) == 0;
}

bool write_image(char* record, const ImageSlot& slot, const Value* v, LongStore& longs) {
    if (slot.long_value) return longs.write(record + slot.offset, v);
    if (!v) return true;  // the room stays zero: NULL
    // A text longer than its room is cut: its column says it never is.
    (void)value_to_dm(v, record + slot.offset, slot.room);
    return true;
}

bool read_image(const char* record, const ImageSlot& slot, Value* v, LongStore& longs) {
    if (slot.long_value) return longs.read(record + slot.offset, v);
    if (dm_to_value(record + slot.offset, v) != 0) {
        longs.clear_error();
        return false;
    }
    return true;
}

WorkSettings work_settings(Statement& statement) {
    WorkSettings w;
    StatementHost& host = statement.host();
    if (const char* dir = host.setting("work_dir_path"); dir && *dir) w.dir = dir;
    if (const char* mem = host.setting("work_mem_size")) {
        const long long mb = std::strtoll(mem, nullptr, 10);
        if (mb > 0) w.memory_bytes = mb * 1024 * 1024;
    }
    if (const char* cache = host.setting("work_dir_size")) {
        const long n = std::strtol(cache, nullptr, 10);
        if (n > 0 && n < 1000000) w.cache_records = static_cast<int>(n);
    }
    return w;
}

Sort::DeadlineCheck deadline_check(Statement& statement) {
    return [&statement] { return statement.host().diag().deadline_passed(); };
}

void post_general_error(Statement& statement, const std::string& detail, int native) {
    const std::string text = "General error: " + detail;
    statement.host().diag().post_origin("ISO 9075", "HY000", native, text.c_str());
}

void post_image_error(Statement& statement, const LongStore& longs) {
    if (longs.error().empty())
        statement.host().diag().post_origin("ISO 9075", "HY001", 0, "Memory allocation error");
    else
        post_general_error(statement, longs.error());
}

void post_sort_error(Statement& statement, const Sort* sort, int rc) {
    if (rc == ERR_SORT_TIMEOUT) return;
    post_general_error(statement, sort ? sort->error() : std::string("error in sort routine"));
}

namespace {

bool describe_column(void*, const ColumnName* c, ColumnDataType* out) {
    if (c->dal_columninfo) {
        *out = static_cast<const DALCOLUMNINFO*>(c->dal_columninfo)->data_type_info;
        return true;
    }
    if (c->correlation_target) {
        *out = describe_expression(c->correlation_target);
        return true;
    }
    return false;
}

}  // namespace

ColumnDataType describe_expression(const void* expr) {
    TypeContext ctx;
    ctx.describe_column = describe_column;
    ColumnDataType d;
    std::memset(&d, 0, sizeof d);
    const int t = expression_type(expr, &ctx);
    extract_extended_type(expr, &ctx, &d);
    if (d.concise_type == 0 && t > 0 && t != TYPE_CONDITION && t != TYPE_NULL)
        get_extended_type_info(&d, t);
    return d;
}

// ---------------------------------------------------------------------------
// Streams.

namespace {

// The rows of a query as it produces them.
class PlainRows : public RowStream {
  public:
    explicit PlainRows(std::unique_ptr<Query> query) : query_(std::move(query)) {}
    int fetch() override { return query_->fetch(); }
    Value* result(int i) const override { return query_->result(i); }

  private:
    std::unique_ptr<Query> query_;
};

// Several streams one after another (UNION ALL).
class ConcatRows : public RowStream {
  public:
    explicit ConcatRows(std::vector<std::unique_ptr<RowStream>> parts) : parts_(std::move(parts)) {}
    int fetch() override {
        while (current_ < parts_.size()) {
            int rc = parts_[current_]->fetch();
            if (rc != 100) return rc;
            ++current_;
        }
        return 100;
    }
    Value* result(int i) const override {
        return current_ < parts_.size() ? parts_[current_]->result(i) : nullptr;
    }

  private:
    std::vector<std::unique_ptr<RowStream>> parts_;
    size_t current_ = 0;
};

// At most limit rows of a stream (SQL_ATTR_MAX_ROWS, TOP).
class LimitedRows : public RowStream {
  public:
    LimitedRows(std::unique_ptr<RowStream> rows, long limit)
        : rows_(std::move(rows)), limit_(limit) {}
    int fetch() override {
        if (delivered_ >= limit_) return 100;
        int rc = rows_->fetch();
        if (rc == 0 || rc == 1) ++delivered_;
        return rc;
    }
    Value* result(int i) const override { return rows_->result(i); }

  private:
    std::unique_ptr<RowStream> rows_;
    long limit_;
    long delivered_ = 0;
};

// A stream whose first row has been read ahead (at open), so that what the
// source said when its scan started is known before the rows are used.
class FirstRowAhead : public RowStream {
  public:
    explicit FirstRowAhead(std::unique_ptr<RowStream> rows) : rows_(std::move(rows)) {}
    // Reads the first row: 0 or 1 (a diagnostic was posted), or -1 (posted).
    int open() {
        first_ = rows_->fetch();
        if (first_ < 0) return -1;
        if (first_ == 1) {
            first_ = 0;  // its diagnostic belongs to the open
            return 1;
        }
        return 0;
    }
    int fetch() override {
        if (pending_) {
            pending_ = false;
            return first_;
        }
        return rows_->fetch();
    }
    Value* result(int i) const override { return rows_->result(i); }

  private:
    std::unique_ptr<RowStream> rows_;
    int first_ = 100;
    bool pending_ = true;
};

// What a sorted stream sorts on: the result columns' slots first, then one
// slot per extra expression (evaluated in the context query for each row).
struct SortPlan {
    RecordLayout layout;
    std::vector<SORTkey> keys;
    int options = 0;
    std::vector<const void*> extra;
    Query* context = nullptr;
    const char* begin_error = "error in sort routine";
};

// The rows of its sources, sorted (DISTINCT, UNION, ORDER BY): every row
// written as images into the sort at open(), read back and rebuilt at
// fetch().
class SortedRows : public RowStream {
  public:
    SortedRows(Statement& statement, int columns, std::vector<std::unique_ptr<RowStream>> sources,
               SortPlan plan)
        : statement_(statement),
          columns_(columns),
          sources_(std::move(sources)),
          plan_(std::move(plan)) {}
    ~SortedRows() override {
        sort_.reset();
        longs_.reset();
        if (pool_) cv_mem_release_handle(pool_);
    }

    int open();
    int fetch() override;
    Value* result(int i) const override {
        if (i < 1 || i > columns_) return nullptr;
        return values_[static_cast<size_t>(i - 1)];
    }

  private:
    Statement& statement_;
    int columns_;
    std::vector<std::unique_ptr<RowStream>> sources_;
    SortPlan plan_;
    std::unique_ptr<Sort> sort_;
    std::unique_ptr<LongStore> longs_;
    std::vector<char> record_;
    MemHandle pool_ = nullptr;
    std::vector<Value*> values_;
};

int SortedRows::open() {
    pool_ = cv_mem_alloc_handle(statement_.host().pool());
    if (!pool_) {
        statement_.host().diag().post_origin("ISO 9075", "HY001", 0, "Memory allocation error");
        return -1;
    }
    for (int i = 0; i < columns_; ++i) {
        Value* v = NewValue(pool_);
        if (!v) {
            statement_.host().diag().post_origin("ISO 9075", "HY001", 0, "Memory allocation error");
            return -1;
        }
        values_.push_back(v);
    }
    longs_ = std::make_unique<LongStore>(work_settings(statement_), pool_);
    int rc = Sort::begin(plan_.layout.length(), plan_.options, plan_.keys,
                         work_settings(statement_), deadline_check(statement_), &sort_);
    if (rc != SORT_NOERROR) {
        post_general_error(statement_, plan_.begin_error);
        return -1;
    }
    record_.assign(static_cast<size_t>(plan_.layout.length()), 0);
    int info = 0;
    for (auto& source : sources_) {
        for (;;) {
            int r = source->fetch();
            if (r == 100) break;
            if (r < 0) return -1;
            if (r == 1) info = 1;
            std::memset(record_.data(), 0, record_.size());
            for (int i = 0; i < columns_; ++i) {
                if (!write_image(record_.data(), plan_.layout[static_cast<size_t>(i)],
                                 source->result(i + 1), *longs_)) {
                    post_image_error(statement_, *longs_);
                    return -1;
                }
            }
            for (size_t e = 0; e < plan_.extra.size(); ++e) {
                Value* v = plan_.context->evaluate(plan_.extra[e]);
                if (!v) return -1;
                const bool ok = write_image(
                    record_.data(), plan_.layout[static_cast<size_t>(columns_) + e], v, *longs_);
                release_value(v);
                if (!ok) {
                    post_image_error(statement_, *longs_);
                    return -1;
                }
            }
            rc = sort_->put(record_.data());
            if (rc != SORT_NOERROR) {
                post_sort_error(statement_, sort_.get(), rc);
                sort_.reset();
                return -1;
            }
        }
    }
    rc = sort_->execute();
    if (rc != SORT_NOERROR) {
        post_sort_error(statement_, sort_.get(), rc);
        sort_.reset();
        return -1;
    }
    // Everything is in the sort: the sources (and their scans) can go.
    plan_.context = nullptr;
    sources_.clear();
    return info;
}

int SortedRows::fetch() {
    if (!sort_) return 100;
    if (statement_.host().diag().deadline_passed()) return -1;
    int rc = sort_->get(record_.data());
    if (rc == ERR_SORT_END) return 100;
    if (rc != SORT_NOERROR) {
        post_sort_error(statement_, sort_.get(), rc);
        return -1;
    }
    for (int i = 0; i < columns_; ++i) {
        if (!read_image(record_.data(), plan_.layout[static_cast<size_t>(i)],
                        values_[static_cast<size_t>(i)], *longs_)) {
            post_image_error(statement_, *longs_);
            return -1;
        }
    }
    return 0;
}

// The layout of a query's result columns, each slot wide enough for every
// member of the UNION.
RecordLayout result_layout(const Exec_Select* head) {
    RecordLayout layout;
    for (int i = 0; i < head->select_list_count; ++i) {
        const ColumnDataType& d = head->select_array[i].data_type_info;
        const int s = layout.add(d.concise_type, d.octet_length);
        for (const Exec_Select* m = head->next_union; m; m = m->next_union) {
            if (i >= m->select_list_count) continue;
            const ColumnDataType& md = m->select_array[i].data_type_info;
            layout.widen(s, md.concise_type, md.octet_length);
        }
    }
    return layout;
}

// Every result column ascending, repeated rows dropped.
SortPlan distinct_plan(const Exec_Select* head, const char* begin_error) {
    SortPlan plan;
    plan.layout = result_layout(head);
    // Long values are not compared (their images hold where the data is).
    for (size_t i = 0; i < plan.layout.size(); ++i) {
        const ImageSlot& s = plan.layout[i];
        if (!s.long_value) plan.keys.push_back({s.value_type, s.offset, s.room, SORT_ASCENDING});
    }
    plan.options = SORT_NO_DUPLICATES;
    plan.begin_error = begin_error;
    return plan;
}

// The result column (0-based) an ORDER BY expression names: a select-list
// alias or a plain column the select list returns; -1 for none.
int matching_result_column(const Exec_Select* head, const void* expr) {
    if (nodeTag(expr) != T_ColumnName) return -1;
    const auto* c = static_cast<const ColumnName*>(expr);
    for (int i = 0; i < head->select_list_count; ++i) {
        const SelectSublist* item = head->select_array[i].select_sl;
        const void* e = item ? item->expr : nullptr;
        if (!e) continue;
        if (c->correlation_target) {
            if (e == c->correlation_target) return i;
            continue;
        }
        if (nodeTag(e) != T_ColumnName) continue;
        const auto* r = static_cast<const ColumnName*>(e);
        if (!r->correlation_target && r->dal_columninfo && r->table_id == c->table_id &&
            r->column_id == c->column_id && r->correlation_table == c->correlation_table)
            return i;
    }
    return -1;
}

// The expression an ORDER BY item sorts on: the select-list item it names
// by number or alias, else its own.
const void* order_item_expression(const Exec_Select* head, const SortSpecification& spec) {
    const void* e = spec.expr;
    if (spec.explicit_column_number > 0) {
        if (spec.explicit_column_number > head->select_list_count) return nullptr;
        const SelectSublist* item = head->select_array[spec.explicit_column_number - 1].select_sl;
        e = item ? item->expr : nullptr;
    }
    for (int hops = 0; e && nodeTag(e) == T_ColumnName && hops < 8; ++hops) {
        const auto* c = static_cast<const ColumnName*>(e);
        if (!c->correlation_target) break;
        e = c->correlation_target;
    }
    return e;
}

// Whether the engine orders a column of this type as the source's order is
// defined (Cursor::start_ordered_query): numbers, dates, timestamps, bits.
// Text is not (sources may compare it otherwise), nor binary data or GUIDs.
bool orderable_by_source(int concise_type) {
    switch (concise_type) {
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIGINT:
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_BIT:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIMESTAMP:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The ORDER BY of a statement's query as keys its one table's source can be
// asked to order by: one base table, no grouping, DISTINCT, UNION or
// aggregate, and every item a plain column of that table of a type the
// source orders as the engine does. False when any item is not (then the
// engine sorts).
bool source_order_keys(const Exec_Select* head, std::vector<dal::OrderKey>* keys) {
    keys->clear();
    if (!head || head->next_union || head->distinct || head->groupbycount > 0 || head->having ||
        ListCount(head->set_value_list) > 0 || head->table_count != 1)
        return false;
    const Exec_TableRef& table = head->table_array[0];
    if (table.sub_query_info || !table.dal_columninfo) return false;
    for (ListCell* cell = ListFirst(head->order_by_list); cell; cell = ListNext(cell)) {
        const auto* spec = static_cast<const SortSpecification*>(ListData(cell));
        const void* e = order_item_expression(head, *spec);
        if (!e || nodeTag(e) != T_ColumnName) return false;
        const auto* c = static_cast<const ColumnName*>(e);
        if (c->correlation_ex || c->correlation_target || !c->dal_columninfo ||
            c->correlation_table != 0 || c->table_id != 0 || c->column_id < 0 ||
            c->column_id >= table.dal_tableinfo.column_count)
            return false;
        const auto* info = static_cast<const DALCOLUMNINFO*>(c->dal_columninfo);
        if (!orderable_by_source(info->data_type_info.concise_type)) return false;
        keys->push_back({c->column_id, spec->direction == SQL_DESCENDING});
    }
    return !keys->empty();
}

bool needs_sort_stage(const Exec_Select* head) {
    if (!head) return false;
    return head->groupbycount > 0 || head->having || head->distinct || head->next_union ||
           ListCount(head->order_by_list) > 0;
}

int open_sorted_query(Statement& statement, Exec_Select* head, std::unique_ptr<RowStream>* out,
                      Query* parent) {
    int info = 0;
    std::vector<std::unique_ptr<RowStream>> members;
    Query* head_query = nullptr;
    // The statement's ORDER BY, when the source may be asked to answer it.
    std::vector<dal::OrderKey> source_keys;
    const bool ask_source = !parent && source_order_keys(head, &source_keys);
    for (Exec_Select* m = head; m; m = m->next_union) {
        auto q = std::make_unique<Query>(statement, m, parent);
        q->allow_sorting();
        if (ask_source) q->request_source_order(source_keys);
        int rc = q->setup();
        if (rc < 0) return -1;
        if (rc == 1) info = 1;
        q->drop_row_limit();
        if (!head_query) head_query = q.get();
        std::unique_ptr<RowStream> rows;
        if (m->groupbycount > 0) {
            rows = make_grouped_rows(statement, std::move(q), &rc);
            if (!rows) return -1;
            if (rc == 1) info = 1;
        } else {
            rows = std::make_unique<PlainRows>(std::move(q));
        }
        if (m->distinct) {
            std::vector<std::unique_ptr<RowStream>> one;
            one.push_back(std::move(rows));
            auto d = std::make_unique<SortedRows>(statement, m->select_list_count, std::move(one),
                                                  distinct_plan(m, "error in sort routine"));
            rc = d->open();
            if (rc < 0) return -1;
            if (rc == 1) info = 1;
            rows = std::move(d);
        }
        members.push_back(std::move(rows));
    }
    const int columns = head->select_list_count;

    // UNION without ALL: the members up to the last such UNION, sorted with
    // repeats dropped; members joined after it by UNION ALL are appended.
    size_t last_distinct = 0;
    bool any_distinct = false;
    {
        size_t i = 0;
        for (const Exec_Select* m = head; m; m = m->next_union, ++i)
            if (m->next_union && !m->union_all) {
                last_distinct = i + 1;
                any_distinct = true;
            }
    }
    std::vector<std::unique_ptr<RowStream>> parts;
    if (any_distinct) {
        std::vector<std::unique_ptr<RowStream>> deduplicated;
        for (size_t i = 0; i <= last_distinct; ++i) deduplicated.push_back(std::move(members[i]));
        auto u =
            std::make_unique<SortedRows>(statement, columns, std::move(deduplicated),
                                         distinct_plan(head, "error in starting sort routine"));
        int rc = u->open();
        if (rc < 0) return -1;
        if (rc == 1) info = 1;
        parts.push_back(std::move(u));
        for (size_t i = last_distinct + 1; i < members.size(); ++i)
            parts.push_back(std::move(members[i]));
    } else {
        parts = std::move(members);
    }

    std::unique_ptr<RowStream> rows;
    if (ask_source && parts.size() == 1) {
        // The source has said whether it orders the rows once its scan has
        // started: with the first row. When it does they go to the
        // application as they come; otherwise they are sorted.
        auto ahead = std::make_unique<FirstRowAhead>(std::move(parts[0]));
        const int rc = ahead->open();
        if (rc < 0) return -1;
        if (rc == 1) info = 1;
        if (head_query->source_ordered())
            rows = std::move(ahead);
        else
            parts[0] = std::move(ahead);
    }
    if (!rows && ListCount(head->order_by_list) > 0) {
        const bool single = !head->next_union && !head->distinct;
        SortPlan plan;
        plan.layout = result_layout(head);
        plan.context = single ? head_query : nullptr;
        plan.begin_error = "error starting sort routine";
        std::vector<int> slots;
        for (ListCell* c = ListFirst(head->order_by_list); c; c = ListNext(c)) {
            const auto* spec = static_cast<const SortSpecification*>(ListData(c));
            int slot = spec->explicit_column_number > 0 ? spec->explicit_column_number - 1
                                                        : matching_result_column(head, spec->expr);
            if (slot < 0) {
                if (!single) {
                    post_general_error(statement,
                                       "ORDER BY item is not a result column of the query");
                    return -1;
                }
                const ColumnDataType d = describe_expression(spec->expr);
                slot = plan.layout.add(d.concise_type, d.octet_length);
                plan.extra.push_back(spec->expr);
            }
            const ImageSlot& s = plan.layout[static_cast<size_t>(slot)];
            plan.keys.push_back(
                {s.value_type, s.offset, s.room,
                 spec->direction == SQL_DESCENDING ? SORT_DESCENDING : SORT_ASCENDING});
        }
        auto o =
            std::make_unique<SortedRows>(statement, columns, std::move(parts), std::move(plan));
        int rc = o->open();
        if (rc < 0) return -1;
        if (rc == 1) info = 1;
        rows = std::move(o);
    } else if (!rows && parts.size() == 1) {
        rows = std::move(parts[0]);
    } else if (!rows) {
        rows = std::make_unique<ConcatRows>(std::move(parts));
    }

    const long mr = parent ? 0 : statement.host().max_rows();
    long limit = head->max_rows > 0 ? head->max_rows : 0;
    if (mr > 0 && (limit == 0 || mr < limit)) limit = mr;
    if (limit > 0) rows = std::make_unique<LimitedRows>(std::move(rows), limit);
    *out = std::move(rows);
    return info;
}

}  // namespace engine
