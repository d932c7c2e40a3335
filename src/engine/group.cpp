// GROUP BY and HAVING over one query member (sort_rows.h).
//
// Record: the image of each GROUP BY item in item order (the sort's keys,
// ascending, duplicates kept), then the image of every table column the
// query reads, table by table in FROM order. Reading: a group is the run of
// records whose item images compare equal; each record's column values are
// put back into the query's row and every aggregate of the select list,
// HAVING and ORDER BY is fed from it; the first record of the next group is
// pushed back into the sort. A complete group passes when HAVING is TRUE;
// its result columns are then computed from the values of its last record
// and the aggregates. An input without rows gives no group.
#include <cstring>

#include "engine/engine.h"
#include "engine/eval.h"
#include "engine/query.h"
#include "engine/sort_rows.h"

namespace engine {

namespace {

// The whole input is read, evaluated and sorted in open(); fetch() afterwards touches only sorted
// records, putting each one back into the query's row before evaluating anything. open() must
// therefore have succeeded before the first fetch().
class GroupedRows : public RowStream {
  public:
    GroupedRows(Statement& statement, std::unique_ptr<Query> query)
        : statement_(statement), query_(std::move(query)), ex_(query_->exec()) {}
    // query_ still exists while this body runs, because members are destroyed after it; the HAVING
    // list is reached through ex_, which came from query_.
    ~GroupedRows() override {
        for (ListCell* c = ListFirst(ex_->having_set_value_list); c; c = ListNext(c))
            clear_set_value(*static_cast<SetValue*>(ListData(c)));
    }

    int open();
    int fetch() override;
    Value* result(int i) const override { return query_->result(i); }

  private:
    // Ties one column of a table's row to its slot in the record, so that open() and restore()
    // copy the same set of columns in opposite directions.
    struct Stored {
        int table, column, slot;
    };

    int reset_aggregates();
    int feed();
    int restore(const char* record);
    bool same_group(const char* a, const char* b) const;

    Statement& statement_;
    std::unique_ptr<Query> query_;
    // Initialised from query_, so it must stay declared after it: members are initialised in
    // declaration order.
    Exec_Select* ex_;
    RecordLayout layout_;
    std::vector<int> group_slots_;
    std::vector<Stored> stored_;
    std::unique_ptr<Sort> sort_;
    std::unique_ptr<LongStore> longs_;
    // record_ is the single buffer for writing and reading records; first_ keeps a copy of the
    // current group's first record, since the next get() overwrites record_.
    std::vector<char> record_, first_;
    bool done_ = false;
};

// Returns -1 on error, 1 if some input row came with code 1, otherwise 0. The layout must be
// complete before the sort starts, because the sort is given the final record length.
int GroupedRows::open() {
    std::vector<SORTkey> keys;
    for (int k = 0; k < ex_->groupbycount; ++k) {
        const ColumnDataType d = describe_expression(ex_->groupby_info[k].expr);
        const int s = layout_.add(d.concise_type, d.octet_length);
        group_slots_.push_back(s);
    }
    for (int s : group_slots_) {
        const ImageSlot& slot = layout_[static_cast<size_t>(s)];
        keys.push_back({slot.value_type, slot.offset, slot.room, SORT_ASCENDING});
    }
    for (int t = 0; t < ex_->table_count; ++t) {
        const std::vector<Value*>* row = query_->table_values(t);
        if (!row) continue;
        for (size_t c = 0; c < row->size(); ++c) {
            // A column without a Value gets no slot, and restore() will not touch it.
            if (!(*row)[c]) continue;
            const ColumnDataType& d = ex_->table_array[t].dal_columninfo[c].data_type_info;
            stored_.push_back(
                {t, static_cast<int>(c), layout_.add(d.concise_type, d.octet_length)});
        }
    }
    longs_ = std::make_unique<LongStore>(work_settings(statement_), query_->pool());
    int rc = Sort::begin(layout_.length(), 0, keys, work_settings(statement_),
                         deadline_check(statement_), &sort_);
    if (rc != SORT_NOERROR) {
        post_general_error(statement_, "error in starting sort routine");
        return -1;
    }
    // Sized here and not earlier: each add() above may still lengthen the record.
    record_.assign(static_cast<size_t>(layout_.length()), 0);
    first_.assign(record_.size(), 0);
    int info = 0;
    for (;;) {
        int r = query_->next_row();
        if (r == 100) break;
        if (r < 0) return -1;
        // The informational code is remembered, not returned at once, because the remaining rows
        // must still reach the sort.
        if (r == 1) info = 1;
        // The buffer is reused, so bytes that a slot leaves unwritten must not carry over from the
        // previous row.
        std::memset(record_.data(), 0, record_.size());
        for (int k = 0; k < ex_->groupbycount; ++k) {
            Value* v = query_->evaluate(ex_->groupby_info[k].expr);
            if (!v) return -1;
            const bool ok = write_image(record_.data(),
                                        layout_[static_cast<size_t>(group_slots_[k])], v, *longs_);
            // Released before ok is tested, so the failure path does not leak the evaluated key.
            release_value(v);
            if (!ok) {
                post_image_error(statement_, *longs_);
                return -1;
            }
        }
        // These Values belong to the query's row and are not released here, unlike the evaluated
        // keys above.
        for (const Stored& s : stored_) {
            const Value* v = (*query_->table_values(s.table))[static_cast<size_t>(s.column)];
            if (!write_image(record_.data(), layout_[static_cast<size_t>(s.slot)], v, *longs_)) {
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
    // Ends the input phase; fetch() reads with get() after this.
    rc = sort_->execute();
    if (rc != SORT_NOERROR) {
        post_sort_error(statement_, sort_.get(), rc);
        return -1;
    }
    return info;
}

// Runs at the start of each fetch() and again after a group that HAVING rejects, so no total leaks
// from one group into the next.
int GroupedRows::reset_aggregates() {
    for (LIST list : {ex_->set_value_list, ex_->having_set_value_list}) {
        for (ListCell* c = ListFirst(list); c; c = ListNext(c)) {
            auto* sv = static_cast<SetValue*>(ListData(c));
            clear_set_value(*sv);
            if (init_set_value(*sv, query_->pool()) != 0) {
                statement_.host().diag().post_origin("ISO 9075", "HY001", 0,
                                                     "Memory allocation error");
                return -1;
            }
        }
    }
    return 0;
}

// Evaluating an aggregate's node while the feeding flag is set adds the current row to it; the
// value returned is of no interest and is released. Errors go into rc instead of returning, so the
// flag is switched off on failure too.
int GroupedRows::feed() {
    query_->set_feeding(true);
    int rc = 0;
    for (LIST list : {ex_->set_value_list, ex_->having_set_value_list}) {
        for (ListCell* c = ListFirst(list); c && rc == 0; c = ListNext(c)) {
            auto* sv = static_cast<SetValue*>(ListData(c));
            Value* v = query_->evaluate(sv->function_node);
            if (!v)
                rc = -1;
            else
                release_value(v);
        }
    }
    query_->set_feeding(false);
    return rc;
}

// Overwrites the query's own Value objects, so expressions evaluated afterwards see this record as
// the current row.
int GroupedRows::restore(const char* record) {
    for (const Stored& s : stored_) {
        Value* v = (*query_->table_values(s.table))[static_cast<size_t>(s.column)];
        if (!read_image(record, layout_[static_cast<size_t>(s.slot)], v, *longs_)) {
            post_image_error(statement_, *longs_);
            return -1;
        }
    }
    return 0;
}

// Compares just the item slots, with the value type the sort keys were given; the stored columns
// behind them may differ within a group.
bool GroupedRows::same_group(const char* a, const char* b) const {
    for (int s : group_slots_) {
        const ImageSlot& slot = layout_[static_cast<size_t>(s)];
        if (compare_dm(slot.value_type, a + slot.offset, b + slot.offset) != 0) return false;
    }
    return true;
}

// Returns 0 with a row ready, 100 at the end, -1 on error. With sorted keys 1, 1, 2 the first call
// feeds two records, meets 2, pushes it back and delivers group 1; the second call reads 2 again,
// hits the end and delivers group 2; the third returns 100.
int GroupedRows::fetch() {
    if (done_ || !sort_) return 100;
    if (reset_aggregates() != 0) return -1;
    bool have_first = false;
    for (;;) {
        int rc = sort_->get(record_.data());
        bool complete = false;
        if (rc == ERR_SORT_END) {
            // Set even when a group is still pending: that group is delivered now, and the next
            // call stops at the top.
            done_ = true;
            if (!have_first) return 100;
            complete = true;
        } else if (rc != SORT_NOERROR) {
            post_sort_error(statement_, sort_.get(), rc);
            return -1;
        } else if (have_first && !same_group(first_.data(), record_.data())) {
            (void)sort_->push(record_.data());
            complete = true;
        }
        if (!complete) {
            if (!have_first) {
                first_ = record_;
                have_first = true;
            }
            // restore() must come before feed(), which evaluates aggregate arguments from the
            // query's row. A record that opens the next group never gets here, so the row still
            // holds the finished group's last record when HAVING and the result columns are
            // computed.
            if (restore(record_.data()) != 0 || feed() != 0) return -1;
            continue;
        }
        if (ex_->having) {
            const int passed = query_->check(ex_->having);
            if (passed < 0) return -1;
            if (passed == 0) {
                // The rejected group was the last one, so there is nothing left to read.
                if (done_) return 100;
                if (reset_aggregates() != 0) return -1;
                // Makes the next record, the one just pushed back, replace first_ as the start of
                // a new group.
                have_first = false;
                continue;
            }
        }
        if (query_->compute_row() != 0) return -1;
        return 0;
    }
}

}  // namespace

// Takes over the query. On failure the result is null and *rc is negative; otherwise *rc is 0 or 1
// as open() reported it.
std::unique_ptr<RowStream> make_grouped_rows(Statement& statement, std::unique_ptr<Query> query,
                                             int* rc) {
    auto rows = std::make_unique<GroupedRows>(statement, std::move(query));
    *rc = rows->open();
    if (*rc < 0) return nullptr;
    return rows;
}

}  // namespace engine
