// Execution of data-changing and definition statements (see write.h).
#include "engine/write.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "dal/dal.h"
#include "engine/cast.h"
#include "engine/engine.h"
#include "engine/evaluator.h"
#include "engine/query.h"
#include "sql/validate.h"

namespace engine {

namespace {

// A pool of the statement's, released at the end of the run.
class RunPool {
  public:
    // A failed allocation does not throw but leaves a null handle, so get() must be tested before
    // the pool is used.
    explicit RunPool(MemHandle parent) : pool_(cv_mem_alloc_handle(parent)) {}
    ~RunPool() {
        if (pool_) cv_mem_release_handle(pool_);
    }
    RunPool(const RunPool&) = delete;
    RunPool& operator=(const RunPool&) = delete;
    MemHandle get() const { return pool_; }

  private:
    MemHandle pool_;
};

// The host of an internal statement: the statement's own, except that
// SQL_ATTR_MAX_ROWS limits only what an application fetches, never the rows
// a change applies to.
class InternalHost final : public StatementHost {
  public:
    explicit InternalHost(StatementHost& outer) : outer_(outer) {}
    DiagSink& diag() override { return outer_.diag(); }
    ErrorHeader* diagnostics() override { return outer_.diagnostics(); }
    dal::DataAccess* data_access() override { return outer_.data_access(); }
    MemHandle pool() override { return outer_.pool(); }
    int query_timeout() const override { return outer_.query_timeout(); }
    // With SQL_ATTR_MAX_ROWS at 10, an UPDATE that matches 500 rows must still read and change all
    // 500. The query timeout is passed through unchanged, so it does apply to the internal query.
    int max_rows() const override { return 0; }
    const char* user() const override { return outer_.user(); }
    Value* parameter(int n) override { return outer_.parameter(n); }

  private:
    StatementHost& outer_;
};

using Row = std::vector<Value*>;  // values in the run's pool

// Evaluates the values of a change: parameters, the statement's time and
// the functions as any query does; column references read the row being
// changed (the only table in scope).
class WriteEvaluator final : public Evaluator {
  public:
    WriteEvaluator(Query& anchor, MemHandle pool) : Evaluator(anchor), pool_(pool) {}
    MemHandle memory() override { return pool_; }
    // The row is indexed by column_id, so it must hold the table's columns in table order from
    // position 0. Without a row, or for a reference to an outer query or another table, the result
    // is null. The value returned belongs to the row and is not a copy.
    Value* column_value(const ColumnName& column) override {
        if (!row_ || column.correlation_ex || column.correlation_target) return nullptr;
        if (column.table_id != 0 || column.column_id < 0) return nullptr;
        const auto i = static_cast<size_t>(column.column_id);
        return i < row_->size() ? (*row_)[i] : nullptr;
    }
    void set_row(const Row* row) { row_ = row; }

  private:
    MemHandle pool_;
    // Borrowed from the caller and set while update evaluates one row; INSERT leaves it null, as
    // it has no current row to read.
    const Row* row_ = nullptr;
};

// One execution of one statement, with the methods for its kinds of change. Values it makes live
// in the pool given to it, so the pool must outlive the Run, and nothing taken from it may be kept
// after the run. The written rows are counted on the statement st_, also when the run fails
// halfway.
class Run {
  public:
    Run(Statement& st, MemHandle pool)
        : st_(st), host_(st.host()), pool_(pool), anchor_(st, nullptr), ev_(anchor_, pool) {}

    int insert(Exec_Insert& ei);
    int update(Exec_UpdateSer& eu);
    int remove(Exec_DeleteSer& ed);
    int update_positioned(Exec_UpdatePos& ep);
    int update_cursor_row(const Exec_Select* query, const Row& current,
                          const std::vector<RowChange>& changes);
    int delete_cursor_row(const Exec_Select* query, const Row& current);

    StatementHost& host() { return host_; }
    std::unique_ptr<dal::DataAccessIterator> open_iterator() {
        dal::DataAccess* dal = host_.data_access();
        if (!dal) {
            host_.diag().post_origin("ISO 9075", "08003", 0, "Connection not open");
            return nullptr;
        }
        return dal->open_iterator(host_.diag());
    }

  private:
    int read_rows(Exec_Select* ex, std::vector<Row>& rows);
    Value* to_column_type(Value* v, const DALCOLUMNINFO& column);
    std::vector<int> key_columns(const Exec_TableRef& table);
    int not_updatable();
    int row_failed(long row, long rows_total, int records_before);
    int keyed_change(const Exec_Select* query, const Row& current,
                     std::vector<QueryQualifier>* mods);
    void no_memory() {
        host_.diag().post_origin("ISO 9075", "HY001", 0, "Memory allocation error");
    }

    Statement& st_;
    StatementHost& host_;
    MemHandle pool_;
    Query anchor_;  // the evaluator's link to the statement; never run
    // Constructed from anchor_, which must therefore stay declared before it.
    WriteEvaluator ev_;
};

// The test for inserts and updates: any other code, DAL_NO_DATA included, counts as a failure.
// Deletes use a narrower list of failing codes.
bool ok(int dal_rc) {
    return dal_rc == DAL_SUCCESS || dal_rc == DAL_SUCCESS_WITH_INFO;
}

// Reads every row of the query into copies in the run's pool: 0, or -1
// (posted).
int Run::read_rows(Exec_Select* ex, std::vector<Row>& rows) {
    InternalHost inner_host(host_);
    Statement inner(inner_host);
    // The statement runs exec nodes from a header, so the bare query is wrapped in a header whose
    // list holds just this one node.
    auto* header = static_cast<Exec_Header*>(newNode(sizeof(Exec_Header), T_Exec_Header, pool_));
    if (!header) {
        no_memory();
        return -1;
    }
    header->exec_list = ListAppend(ex, nullptr, pool_);
    header->exec_count = 1;
    if (!header->exec_list) {
        no_memory();
        return -1;
    }
    if (inner.load_first_exec(header) < 0) return -1;
    int rc = inner.initialise_exec();
    if (rc < 0) return -1;
    const int n = inner.result_column_count();
    // The whole result is read before the caller sends its first change, so a change cannot feed
    // its own scan: INSERT INTO t SELECT * FROM t on three rows adds three. The price is that all
    // the rows stay in the run's pool until the run ends.
    for (;;) {
        rc = inner.fetch();
        if (rc == 100) break;
        if (rc < 0) return -1;
        Row row(static_cast<size_t>(n), nullptr);
        for (int i = 0; i < n; ++i) {
            const Value* v = inner.column_value(i + 1);
            // Copies are needed because the rows outlive the inner statement, which ends with this
            // method. A column without a value gets a new Value, so no cell of a finished row is a
            // null pointer; callers take a null pointer for an error.
            row[static_cast<size_t>(i)] = v ? duplicate_value(v, pool_) : NewValue(pool_);
            if (!row[static_cast<size_t>(i)]) {
                no_memory();
                return -1;
            }
        }
        rows.push_back(std::move(row));
    }
    inner.forget_exec();
    return 0;
}

// The value in the column's own type (the value itself when it has it); null
// after an error (posted).
Value* Run::to_column_type(Value* v, const DALCOLUMNINFO& column) {
    // A null pointer is the mark of an earlier failure and is handed on as it is.
    if (!v) return v;
    const ColumnDataType& t = column.data_type_info;
    const int target = sql_to_value_type(t.concise_type);
    // Three cases need no cast: a column type the engine has no value type for, a NULL, and a
    // value whose base type already matches.
    if (!target || v->isnull || get_base_type(v->data_type) == target) return v;
    // Short strings and binaries go into long columns as they are, without first being turned into
    // long values.
    if ((target == VALUE_TYPE_LONGSTRING && v->data_type == VALUE_TYPE_STRING) ||
        (target == VALUE_TYPE_LONGBINARY && v->data_type == VALUE_TYPE_BINARY))
        return v;
    // Builds on the stack the cast that CAST(v AS column type) would have parsed to. The integer 5
    // for a VARCHAR(10) column is converted as CAST(5 AS VARCHAR(10)). The nodes are gone after
    // this call, while the result is made through ev_, whose memory is the run's pool.
    PrecisionScale ps{T_PrecisionScale, t.precision, t.scale};
    DataType dt{};
    dt.type = T_DataType;
    dt.base_type = t.concise_type;
    dt.length = t.column_size;
    dt.precision_scale = &ps;
    CastExpression ce{T_CastExpression, nullptr, &dt};
    return eval_cast(ev_, ce, *v);
}

// 0-based positions of the table's key columns.
std::vector<int> Run::key_columns(const Exec_TableRef& table) {
    std::vector<int> keys;
    const int count = table.dal_tableinfo.column_count;
    // A table without pk_columns gives an empty list, which update and remove refuse as not
    // updatable.
    for (int k = 0; table.pk_columns && k < table.dal_tableinfo.pk_column_count; ++k) {
        const int id = table.pk_columns[k];
        int at = -1;
        for (int c = 0; c < count && at < 0; ++c)
            if (table.dal_columninfo[c].column_id == id) at = c;
        // The id is matched against the columns' own column_id first and taken as a 1-based
        // position when none has it. Key id 3 among the ids 3, 1, 2 gives position 0; among 10,
        // 20, 30 it gives position 2.
        if (at < 0 && id >= 1 && id <= count) at = id - 1;
        if (at >= 0) keys.push_back(at);
    }
    return keys;
}

// A searched change of a table without key columns: refused. Returns -1.
int Run::not_updatable() {
    host_.diag().post_origin("ODBC3.0", "HY000", 0,
                             "Base table has no distinct key information, so is not updatable");
    return -1;
}

// A row the data source refused: its records get the row's number, and a
// last record says what was written. Returns -1.
int Run::row_failed(long row, long rows_total, int records_before) {
    ErrorHeader* h = host_.diagnostics();
    if (h) {
        // The caller counted the records before it began on this row, so those from that index on
        // belong to the row. With records_before 2 and four records in the list, the ones at index
        // 2 and 3 get the number. This relies on new records being added at the end of the list.
        int i = 0;
        for (ErrorRecord* r = h->first; r; r = r->next, ++i)
            if (i >= records_before) r->row_number = row;
    }
    // For a single row the source's own record says enough. If row 3 of 5 fails after two rows
    // that counted one each, the text says that 2 rows were written. It is posted after the loop
    // above, so the loop does not number it.
    if (rows_total > 1) {
        const std::string text = "Row " + std::to_string(row) + " of " +
                                 std::to_string(rows_total) + " was not written; " +
                                 std::to_string(st_.row_count()) +
                                 " row(s) before it were written and no later row was sent";
        host_.diag().post_origin("ISO 9075", "HY000", 0, text.c_str());
    }
    return -1;
}

// Taken before the work on a row starts, to let row_failed tell that row's records from older
// ones. A host without an error header gives 0, and row_failed then numbers nothing.
int record_count(StatementHost& host) {
    ErrorHeader* h = host.diagnostics();
    return h ? h->record_count : 0;
}

// ---------------------------------------------------------------------------
// INSERT.

int Run::insert(Exec_Insert& ei) {
    auto it = open_iterator();
    if (!it) return -1;
    const int columns = ei.table_info.column_count;
    // One qualifier for each column of the table, in table order, with column ids counted from 1.
    // They are built anew for each source row, so a column that gets no value cannot inherit the
    // one of the row before.
    auto fresh_qualifiers = [&] {
        std::vector<QueryQualifier> q(static_cast<size_t>(columns));
        for (int i = 0; i < columns; ++i) {
            q[static_cast<size_t>(i)].column_info = &ei.column_info[i];
            q[static_cast<size_t>(i)].column_id = i + 1;
        }
        return q;
    };
    // Set by insert_row and kept from then on: one row with information makes the whole statement
    // return 1.
    int info = 0;
    // A count of 0 sends no qualifiers at all, which is how DEFAULT VALUES reaches the source. The
    // statement's row count grows with each row written, so row_failed can report the rows that
    // went in before a failure.
    auto insert_row = [&](std::vector<QueryQualifier>& q, int count) {
        int change = 0, identity = 0;
        int rc = it->insert(ei.table_info, count, count ? q.data() : nullptr, &change, &identity);
        if (!ok(rc)) return -1;
        if (rc == DAL_SUCCESS_WITH_INFO) info = 1;
        st_.add_row_count(change);
        return 0;
    };

    if (ei.query_stmt) {
        std::vector<Row> rows;
        if (read_rows(ei.query_stmt, rows) < 0) return -1;
        // No source rows means no data, reported with the same code 100 that ends a fetch.
        if (rows.empty()) return 100;
        long n = 0;
        for (Row& row : rows) {
            ++n;
            const int before = record_count(host_);
            // The count was taken just before, so the timeout record gets this row's number as
            // well. The first row is sent without the test; from the second on, an expired
            // deadline stops the insert with the earlier rows still written.
            if (n > 1 && host_.diag().deadline_passed())  // posts HYT00
                return row_failed(n, static_cast<long>(rows.size()), before);
            auto q = fresh_qualifiers();
            size_t k = 0;
            // Column k of the query goes to the k-th column of the insert list, wherever that lies
            // in the table. For INSERT INTO t (c, a) SELECT x, y on a table a, b, c, x lands in
            // q[2] and y in q[0], while q[1] stays without a value.
            for (ListCell* l = ListFirst(ei.value_list); l; l = ListNext(l), ++k) {
                auto* d = static_cast<Exec_ColumnDef*>(ListData(l));
                if (k >= row.size() || d->column_id < 0 || d->column_id >= columns) continue;
                Value* v = to_column_type(row[k], *d->column_info);
                if (!v) return row_failed(n, static_cast<long>(rows.size()), before);
                q[static_cast<size_t>(d->column_id)].value = v;
            }
            if (insert_row(q, columns) < 0)
                return row_failed(n, static_cast<long>(rows.size()), before);
        }
        return info;
    }

    if (!ListFirst(ei.value_list)) {  // DEFAULT VALUES
        std::vector<QueryQualifier> none;
        return insert_row(none, 0) < 0 ? -1 : info;
    }
    auto q = fresh_qualifiers();
    for (ListCell* l = ListFirst(ei.value_list); l; l = ListNext(l)) {
        auto* d = static_cast<Exec_ColumnDef*>(ListData(l));
        // DEFAULT is left out here, so its qualifier goes to the source without a value, just like
        // a column the statement does not name.
        if (d->def || d->column_id < 0 || d->column_id >= columns) continue;
        Value* v = d->ex ? ev_.evaluate(d->ex) : NewValue(pool_);
        if (!v) {
            // A failed evaluate returns without a further record; only a failed allocation of the
            // new Value has to be posted here.
            if (!d->ex) no_memory();
            return -1;
        }
        v = to_column_type(v, *d->column_info);
        if (!v) return -1;
        q[static_cast<size_t>(d->column_id)].value = v;
    }
    return insert_row(q, columns) < 0 ? -1 : info;
}

// ---------------------------------------------------------------------------
// UPDATE.

int Run::update(Exec_UpdateSer& eu) {
    // Reads the matching rows through ex_select, works out the new values row by row and sends
    // each changed row under its key. The query must deliver the table's columns first and in
    // table order, because result column i is used as the current value of column i.
    Exec_Select* ex = eu.ex_select;
    if (!ex || ex->table_count < 1) return -1;
    const Exec_TableRef& table = ex->table_array[0];
    const std::vector<int> keys = key_columns(table);
    // Each row is found again by its key after the read, so a table without one is refused before
    // any row is read.
    if (keys.empty()) return not_updatable();
    std::vector<Row> rows;
    if (read_rows(ex, rows) < 0) return -1;
    if (rows.empty()) return 0;
    auto it = open_iterator();
    if (!it) return -1;
    const int columns = eu.table_info.column_count;
    int info = 0;
    long n = 0;
    for (Row& row : rows) {
        ++n;
        const int before = record_count(host_);
        if (n > 1 && host_.diag().deadline_passed())  // posts HYT00
            return row_failed(n, static_cast<long>(rows.size()), before);
        if (static_cast<int>(row.size()) < columns) return -1;
        // The SET expressions read the row as it was fetched, since new values go into mods and
        // not into row. With a = 1 and b = 2, SET a = b, b = a sends a = 2 and b = 1.
        ev_.set_row(&row);
        // All columns are handed over with their current values; modified marks the ones that SET
        // really changes.
        std::vector<QueryQualifier> mods(static_cast<size_t>(columns));
        for (int i = 0; i < columns; ++i) {
            QueryQualifier& m = mods[static_cast<size_t>(i)];
            m.column_info = &eu.column_info[i];
            m.column_id = i + 1;
            m.value = row[static_cast<size_t>(i)];
        }
        bool changed = false;
        for (ListCell* l = ListFirst(eu.value_list); l; l = ListNext(l)) {
            auto* d = static_cast<Exec_ColumnDef*>(ListData(l));
            if (d->column_id < 0 || d->column_id >= columns) continue;
            QueryQualifier& m = mods[static_cast<size_t>(d->column_id)];
            // The refusal comes while a row is being worked on, so an update that matches no row
            // returns before reaching it.
            if (d->query_ex) {
                host_.diag().post_origin("ODBC 3.0", "HYC00", 0,
                                         "Subqueries are not supported yet");
                return row_failed(n, static_cast<long>(rows.size()), before);
            }
            if (!d->ex) {  // NULL or DEFAULT: no value for the source to write
                m.value = nullptr;
                m.modified = 1;
                changed = true;
                continue;
            }
            Value* v = ev_.evaluate(d->ex);
            if (v) v = to_column_type(v, *d->column_info);
            if (!v) return row_failed(n, static_cast<long>(rows.size()), before);
            const Value* current = row[static_cast<size_t>(d->column_id)];
            // Long values are not compared: if either the new or the current one is long, the
            // column is marked as modified without a look at the content.
            const bool is_long =
                [](const Value* x) {
                    return x && (x->data_type == VALUE_TYPE_LONGSTRING ||
                                 x->data_type == VALUE_TYPE_LONGBINARY);
                }(v) ||
                (current && (current->data_type == VALUE_TYPE_LONGSTRING ||
                             current->data_type == VALUE_TYPE_LONGBINARY));
            // SET a = 5 on a row that already has 5 leaves the column unmarked. The NULL flags
            // must agree as well, so a change to or from NULL is not taken for the same value.
            if (!is_long && current && compare_values(v, current) == 0 &&
                (v->isnull != 0) == (current->isnull != 0))
                continue;  // the same value: no change
            m.value = v;
            m.modified = 1;
            changed = true;
        }
        ev_.set_row(nullptr);
        if (!changed) {  // every value already as asked: nothing to send
            // The row matched, so it counts as updated although nothing is sent. If three rows
            // match and one already has the new values, it still adds 1 to the count.
            st_.add_row_count(1);
            continue;
        }
        // The key takes the values as read, not the new ones, so changing a key column still finds
        // its record: SET id = 7 on the row with id 3 sends key 3 and new value 7. Key qualifiers
        // carry the 0-based column position, whereas the modifiers above carry position plus one.
        std::vector<QueryQualifier> key(keys.size());
        for (size_t k = 0; k < keys.size(); ++k) {
            key[k].column_info = &eu.column_info[keys[k]];
            key[k].column_id = keys[k];
            key[k].operation = CompareOp::EQ;
            key[k].value = row[static_cast<size_t>(keys[k])];
        }
        int change = 0, identity = 0;
        int rc = it->update_row(eu.table_info, static_cast<int>(key.size()), key.data(), columns,
                                mods.data(), &change, &identity);
        if (!ok(rc)) return row_failed(n, static_cast<long>(rows.size()), before);
        if (rc == DAL_SUCCESS_WITH_INFO) info = 1;
        st_.add_row_count(change);
    }
    return info;
}

// ---------------------------------------------------------------------------
// DELETE.

int Run::remove(Exec_DeleteSer& ed) {
    // Works like update, but the rows are needed only for their key values. They are collected in
    // full first, so the scan has ended before the first row is deleted.
    Exec_Select* ex = ed.ex_select;
    if (!ex || ex->table_count < 1) return -1;
    const Exec_TableRef& table = ex->table_array[0];
    const std::vector<int> keys = key_columns(table);
    if (keys.empty()) return not_updatable();
    std::vector<Row> rows;
    if (read_rows(ex, rows) < 0) return -1;
    // A delete that matches nothing reports no data.
    if (rows.empty()) return 100;
    auto it = open_iterator();
    if (!it) return -1;
    long n = 0;
    for (Row& row : rows) {
        ++n;
        const int before = record_count(host_);
        if (n > 1 && host_.diag().deadline_passed())  // posts HYT00
            return row_failed(n, static_cast<long>(rows.size()), before);
        std::vector<QueryQualifier> key(keys.size());
        for (size_t k = 0; k < keys.size(); ++k) {
            if (static_cast<size_t>(keys[k]) >= row.size()) return -1;
            // The column descriptions come from the query's table, as the delete node is used here
            // only for its table information.
            key[k].column_info = &table.dal_columninfo[keys[k]];
            key[k].column_id = keys[k];
            key[k].operation = CompareOp::EQ;
            key[k].value = row[static_cast<size_t>(keys[k])];
        }
        int change = 0;
        int rc = it->delete_row(ed.table_info, static_cast<int>(key.size()), key.data(), &change);
        // Only these three codes stop the delete. Any other, DAL_NO_DATA for instance, moves on to
        // the next row and adds whatever change count the layer set, 0 if it set none.
        if (rc == DAL_ERROR || rc == DAL_TABLE_NOT_FOUND || rc == DAL_LOCKED)
            return row_failed(n, static_cast<long>(rows.size()), before);
        st_.add_row_count(change);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Changes of a cursor's row (UPDATE ... WHERE CURRENT OF, SQLSetPos).

// Updates (mods given) or deletes (mods null) the record whose key the
// cursor's row holds; only the modifiers go to the data source. 0, or -1
// (posted).
int Run::keyed_change(const Exec_Select* query, const Row& current,
                      std::vector<QueryQualifier>* mods) {
    // Receives the 0-based positions of the key columns in the cursor's result, which need not be
    // their positions in the table.
    std::vector<int> key_results;
    if (!positioned_key_columns(query, &key_results)) {
        host_.diag().post_origin("ODBC 3.0", "HY000", 0, "Cursor not updatable");
        return -1;
    }
    const Exec_TableRef& table = query->table_array[0];
    const std::vector<int> keys = key_columns(table);
    // The two lists are read in parallel, keys[k] for the table and key_results[k] for the
    // cursor's row, so they must be equally long. For SELECT name, id on a table (id, name) with
    // key id, keys is {0} and key_results is {1}: column 0 is compared with current[1].
    if (keys.size() != key_results.size()) return -1;
    std::vector<QueryQualifier> key(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        const auto at = static_cast<size_t>(key_results[k]);
        // Without a key value the record cannot be found by equality, so a row with a missing or
        // NULL key is treated as no valid position.
        if (at >= current.size() || !current[at] || current[at]->isnull) {
            host_.diag().post_origin("ISO 9075", "24000", 0, "Invalid cursor state");
            return -1;
        }
        key[k].column_info = &table.dal_columninfo[keys[k]];
        key[k].column_id = keys[k];
        key[k].operation = CompareOp::EQ;
        key[k].value = current[at];
    }
    auto it = open_iterator();
    if (!it) return -1;
    int change = 0, identity = 0;
    // A copy, so that whatever the layer writes into it does not reach the cursor's query.
    DALTABLEINFO info = table.dal_tableinfo;
    int rc;
    if (mods) {
        rc = it->update_row(info, static_cast<int>(key.size()), key.data(),
                            static_cast<int>(mods->size()), mods->data(), &change, &identity);
        // An update must report success, while a delete fails only on the listed codes, the same
        // split as between update and remove.
        if (!ok(rc)) return -1;
    } else {
        rc = it->delete_row(info, static_cast<int>(key.size()), key.data(), &change);
        if (rc == DAL_ERROR || rc == DAL_TABLE_NOT_FOUND || rc == DAL_LOCKED) return -1;
    }
    st_.add_row_count(change);
    return 0;
}

// The cursor is looked up again when the statement runs: between prepare and
// execute it may have moved, closed or been given to another query. The
// record changed is the one whose key the cursor's current row holds; only
// the SET columns go to the data source.
int Run::update_positioned(Exec_UpdatePos& ep) {
    const Exec_Select* query = nullptr;
    Row current;
    // Fills query and current together, so the checks below and the key taken later belong to the
    // same state of the cursor.
    const int where = host_.cursor_row(ep.cursor_name, &query, &current);
    if (where == StatementHost::CURSOR_UNKNOWN || !query) {
        host_.diag().post_origin("ISO 9075", "34000", 0, "Invalid cursor name");
        return -1;
    }
    if (where == StatementHost::CURSOR_OFF_ROW) {
        host_.diag().post_origin("ISO 9075", "24000", 0, "Invalid cursor state");
        return -1;
    }
    // With a join there would be no single record behind the cursor's row, so only a query over
    // one table can be changed.
    if (query->table_count != 1 || !query->table_array) {
        host_.diag().post_origin("ODBC 3.0", "HY000", 0, "Cursor not updatable");
        return -1;
    }
    const Exec_TableRef& table = query->table_array[ep.table_id];
    // The table the statement was validated against must still be the
    // cursor's.
    for (ListCell* l = ListFirst(ep.value_list); l; l = ListNext(l)) {
        auto* d = static_cast<Exec_ColumnDef*>(ListData(l));
        // Names are compared without regard to case. A cursor that has since been given a query on
        // another table is caught here, before any value is evaluated.
        if (!d->column_info || strcasecmp(d->column_info->name, table.dal_tableinfo.name) != 0) {
            host_.diag().post_origin("ODBC 3.0", "HY000", 0, "Table name not in cursor");
            return -1;
        }
    }
    const int columns = table.dal_tableinfo.column_count;
    // Holds the SET columns alone, each marked as modified, unlike update, which passes the full
    // row. All of them are evaluated before keyed_change runs, so an error in a later column
    // leaves the record untouched.
    std::vector<QueryQualifier> mods;
    for (ListCell* l = ListFirst(ep.value_list); l; l = ListNext(l)) {
        auto* d = static_cast<Exec_ColumnDef*>(ListData(l));
        if (d->column_id < 0 || d->column_id >= columns) continue;
        QueryQualifier m{};
        m.column_info = d->column_info;
        m.column_id = d->column_id + 1;
        m.modified = 1;
        if (d->query_ex) {
            host_.diag().post_origin("ODBC 3.0", "HYC00", 0, "Subqueries are not supported yet");
            return -1;
        }
        if (d->ex) {  // NULL and DEFAULT leave no value for the source to write
            Value* v = ev_.evaluate(d->ex);
            if (v) v = to_column_type(v, *d->column_info);
            if (!v) return -1;
            m.value = v;
        }
        mods.push_back(m);
    }
    return keyed_change(query, current, &mods);
}

// New values of a cursor's row: a column of the table that is not part of
// the key is written; any other column must keep its value.
int Run::update_cursor_row(const Exec_Select* query, const Row& current,
                           const std::vector<RowChange>& changes) {
    // Needed here to recognise key columns among the changes; keyed_change works the positions out
    // again to build the key.
    std::vector<int> key_results;
    if (!positioned_key_columns(query, &key_results)) {
        host_.diag().post_origin("ODBC 3.0", "HY000", 0, "Cursor not updatable");
        return -1;
    }
    const Exec_TableRef& table = query->table_array[0];
    std::vector<QueryQualifier> mods;
    for (const RowChange& c : changes) {
        // result_column counts from 1 and must fit both the select list and the row. A missing
        // value pointer is refused, while setting a column to NULL takes a Value with isnull set.
        if (c.result_column < 1 || c.result_column > query->select_list_count ||
            static_cast<size_t>(c.result_column) > current.size() || !c.value)
            return -1;
        const int j = c.result_column - 1;
        const Value* old = current[static_cast<size_t>(j)];
        const SelectSublist* sl = query->select_array[j].select_sl;
        const void* ex = sl ? sl->expr : nullptr;
        const ColumnName* col =
            ex && nodeTag(ex) == T_ColumnName ? static_cast<const ColumnName*>(ex) : nullptr;
        const bool is_key =
            std::find(key_results.begin(), key_results.end(), j) != key_results.end();
        // Writable means a plain column of the cursor's only table, outside the key. In SELECT id,
        // name, a + 1 with key id, column 2 can be written, but 1 and 3 cannot.
        const bool writable = col && !col->correlation_target && !col->correlation_ex &&
                              col->correlation_table == 0 && col->table_id == 0 &&
                              col->column_id >= 0 &&
                              col->column_id < table.dal_tableinfo.column_count && !is_key;
        if (!writable) {
            // Two NULLs count as equal without comparing them. Accepting an unchanged value lets a
            // caller hand back the whole row, key and computed columns included, and have just the
            // writable ones sent.
            const bool same_value = old && (old->isnull != 0) == (c.value->isnull != 0) &&
                                    (old->isnull || compare_values(c.value, old) == 0);
            if (same_value) continue;
            host_.diag().post_origin("ODBC 3.0", "HY000", 0, "Column not updatable");
            return -1;
        }
        DALCOLUMNINFO& info = table.dal_columninfo[col->column_id];
        // A NULL needs no conversion and goes to the source as it is.
        Value* v = c.value->isnull ? c.value : to_column_type(c.value, info);
        if (!v) return -1;
        QueryQualifier m{};
        m.column_info = &info;
        m.column_id = col->column_id + 1;
        m.modified = 1;
        m.value = v;
        mods.push_back(m);
    }
    return keyed_change(query, current, &mods);
}

int Run::delete_cursor_row(const Exec_Select* query, const Row& current) {
    return keyed_change(query, current, nullptr);
}

// ---------------------------------------------------------------------------
// Definition statements.

// Create and drop of tables and indexes, users: 0 and 1 as they are,
// anything else an error (the layer or the source posted it).
int mapped(int dal_rc) {
    return dal_rc == DAL_SUCCESS ? 0 : dal_rc == DAL_SUCCESS_WITH_INFO ? 1 : -1;
}
// ALTER TABLE: only DAL_ERROR fails.
int mapped_alter(int dal_rc) {
    return dal_rc == DAL_ERROR ? -1 : dal_rc == DAL_SUCCESS_WITH_INFO ? 1 : 0;
}

// Taking the array by reference keeps its size known to sizeof. Longer names are cut to
// DAL_COLUMN_LENGTH - 1 characters plus the terminator, and a null name becomes an empty string.
void copy_name(char (&to)[DAL_COLUMN_LENGTH], const char* from) {
    snprintf(to, sizeof to, "%s", from ? from : "");
}

// Only the name is copied; column_string and default_value still point into the exec node, so the
// result must not outlive it.
ColumnDefinitions column_definition(const Exec_ColumnDefinition& d) {
    ColumnDefinitions c{};
    copy_name(c.column_name, d.column_name);
    c.base_type = d.base_type;
    c.length = d.length;
    c.precision = d.precision;
    c.scale = d.scale;
    c.currency = d.currency;
    c.non_null = d.non_null;
    c.auto_start = d.ai_start;
    c.auto_inc = d.ai_inc;
    c.column_string = d.column_string;
    c.key_number = d.key_number;
    // A default that is a plain value is passed as it is; the sources of
    // this system refuse every definition before looking at defaults.
    if (d.default_value && nodeTag(d.default_value) == T_Value)
        c.default_value = static_cast<Value*>(d.default_value);
    return c;
}

// An empty list gives an empty vector, for which the CREATE TABLE case passes a null pointer to
// the layer. The cells must be Exec_ColumnDefinition nodes, as the cast is unchecked.
std::vector<ColumnDefinitions> column_definitions(LIST list) {
    std::vector<ColumnDefinitions> out;
    for (ListCell* l = ListFirst(list); l; l = ListNext(l))
        out.push_back(column_definition(*static_cast<Exec_ColumnDefinition*>(ListData(l))));
    return out;
}

// Turns a definition node into one call on a new iterator, or up to two for ALTER TABLE ADD. The
// lists of the node become vectors of the layer's structures that live as long as the case that
// built them. Returns 0, 1 for success with information, or -1.
int run_definition(Run& run, void* node) {
    auto it = run.open_iterator();
    if (!it) return -1;
    switch (nodeTag(node)) {
        case T_Exec_CreateTable: {
            auto& e = *static_cast<Exec_CreateTable*>(node);
            auto cols = column_definitions(e.column_def);
            auto keys = column_definitions(e.primary_keys);
            // Table options travel as entries of their own, told apart by definition_type. A table
            // with both a file name and a key number sends two entries, type 11 and then type 12;
            // one with neither sends none and a null pointer.
            std::vector<TableDefinitions> defs;
            if (e.file_name) {
                TableDefinitions t{};
                t.definition_type = 11;  // SQL_CONSTRAINT_ON
                t.file_name = e.file_name;
                defs.push_back(t);
            }
            if (e.key_number > 0) {
                TableDefinitions t{};
                t.definition_type = 12;  // SQL_CONSTRAINT_KEY
                t.key_number = e.key_number;
                defs.push_back(t);
            }
            return mapped(it->create_table(
                e.table_info, static_cast<int>(cols.size()), cols.empty() ? nullptr : cols.data(),
                static_cast<int>(keys.size()), keys.empty() ? nullptr : keys.data(),
                static_cast<int>(defs.size()), defs.empty() ? nullptr : defs.data()));
        }
        case T_Exec_DropTable:
            return mapped(it->drop_table(static_cast<Exec_DropTable*>(node)->table_info));
        case T_Exec_CreateIndex: {
            auto& e = *static_cast<Exec_CreateIndex*>(node);
            std::vector<IndexDefinitions> defs;
            for (ListCell* l = ListFirst(e.column_def); l; l = ListNext(l)) {
                auto* c = static_cast<Exec_ColumnIndex*>(ListData(l));
                IndexDefinitions d{};
                copy_name(d.column_name, c->column_info ? c->column_info->column : "");
                d.column_id = c->column_info ? c->column_info->column_id : 0;
                // Anything other than an explicit SQL_DESCENDING, an unstated direction included,
                // becomes ascending.
                d.direction = c->direction == SQL_DESCENDING ? DAL_INDEX_DESC : DAL_INDEX_ASC;
                d.key_number = e.key_number;
                defs.push_back(d);
            }
            // The third argument says non-unique, the reverse of the node's flag: CREATE UNIQUE
            // INDEX passes 0, a plain CREATE INDEX passes 1.
            return mapped(it->create_index(e.table_info, e.index_name, e.unique ? 0 : 1,
                                           static_cast<int>(defs.size()),
                                           defs.empty() ? nullptr : defs.data()));
        }
        case T_Exec_DropIndex: {
            auto& e = *static_cast<Exec_DropIndex*>(node);
            return mapped(it->drop_index(e.index_info, e.table_info));
        }
        case T_Exec_AlterAdd: {
            auto& e = *static_cast<Exec_AlterAdd*>(node);
            int rc = DAL_SUCCESS;
            // New columns go to the source before the keys, so a key in the same statement can
            // name a column it adds.
            if (ListFirst(e.column_def)) {
                auto cols = column_definitions(e.column_def);
                const int unique = ListFirst(e.table_constraint) ? 1 : 0;
                for (auto& c : cols) {
                    c.unique = unique;
                    c.column_string = nullptr;
                }
                rc = it->add_column(e.table_info, static_cast<int>(cols.size()), cols.data());
            }
            if (ListFirst(e.primary_keys)) {
                std::vector<ColumnDefinitions> keys;
                for (ListCell* l = ListFirst(e.primary_keys); l; l = ListNext(l)) {
                    ColumnDefinitions c{};
                    // The key list holds bare Identifier nodes here, not the column definitions it
                    // holds for CREATE TABLE, so column_definitions cannot be used. Everything but
                    // the name stays zero.
                    copy_name(c.column_name, static_cast<Identifier*>(ListData(l))->value);
                    keys.push_back(c);
                }
                rc = it->add_constraint(e.table_info, static_cast<int>(keys.size()), keys.data(), 0,
                                        nullptr);
            }
            return mapped_alter(rc);
        }
        case T_Exec_AlterDrop: {
            auto& e = *static_cast<Exec_AlterDrop*>(node);
            return mapped_alter(it->drop_column(e.table_info, e.column_name, e.column_id));
        }
        case T_Exec_CreateUser: {
            auto& e = *static_cast<Exec_CreateUser*>(node);
            return mapped(it->create_user(e.user_name, e.password, e.link));
        }
        case T_Exec_DropUser: {
            auto& e = *static_cast<Exec_DropUser*>(node);
            return mapped(it->drop_user(e.user_name, e.link));
        }
        default:
            // run_write_statement lets through only tags with a case above, so a new kind of
            // definition has to be added in both places.
            return WRITE_NOT_HANDLED;
    }
}

}  // namespace

// Works in two steps. The first switch settles commits and rollbacks and sends back foreign tags
// before any memory is taken; the second runs the remaining kinds inside a pool of their own.
// Returns a code from the run, or WRITE_NOT_HANDLED for nodes that belong elsewhere.
int run_write_statement(Statement& st, void* node) {
    StatementHost& host = st.host();
    const int tag = nodeTag(node);
    switch (tag) {
        case T_Exec_Commit:
        case T_Exec_Rollback: {
            dal::DataAccess* dal = host.data_access();
            // Without a connection there is no transaction to end, so this counts as success,
            // unlike the changes, which post 08003.
            if (!dal) return 0;
            // 0 and 1 are ODBC's SQL_COMMIT and SQL_ROLLBACK.
            if (dal->end_transaction(host.diag(), tag == T_Exec_Commit ? 0 : 1) != DAL_SUCCESS) {
                host.diag().post_origin("ISO 9075", "HY001", 0, "Memory allocation error");
                return -1;
            }
            return 0;
        }
        case T_Exec_Insert:
        case T_Exec_UpdateSer:
        case T_Exec_DeleteSer:
        case T_Exec_UpdatePos:
        case T_Exec_CreateTable:
        case T_Exec_DropTable:
        case T_Exec_CreateIndex:
        case T_Exec_DropIndex:
        case T_Exec_AlterAdd:
        case T_Exec_AlterDrop:
        case T_Exec_CreateUser:
        case T_Exec_DropUser:
            break;
        default:
            return WRITE_NOT_HANDLED;
    }
    // Declared outside the try block, so the Run and its vectors are gone before the pool is
    // released, also when an exception ends the run.
    RunPool pool(host.pool());
    if (!pool.get()) {
        host.diag().post_origin("ISO 9075", "HY001", 0, "Memory allocation error");
        return -1;
    }
    try {
        Run run(st, pool.get());
        switch (tag) {
            case T_Exec_Insert:
                return run.insert(*static_cast<Exec_Insert*>(node));
            case T_Exec_UpdateSer:
                return run.update(*static_cast<Exec_UpdateSer*>(node));
            case T_Exec_DeleteSer:
                return run.remove(*static_cast<Exec_DeleteSer*>(node));
            case T_Exec_UpdatePos:
                return run.update_positioned(*static_cast<Exec_UpdatePos*>(node));
            default:
                return run_definition(run, node);
        }
    } catch (const std::bad_alloc&) {
        host.diag().post_origin("ISO 9075", "HY001", 0, "Memory allocation error");
        return -1;
    }
}

namespace {

// Gives the cursor entry points the same frame as run_write_statement: pool, Run and the handling
// of exhausted memory. work gets the Run by reference and must not keep it or its values, as both
// end with this call.
template <typename F>
int with_run(Statement& st, F work) {
    StatementHost& host = st.host();
    RunPool pool(host.pool());
    if (!pool.get()) {
        host.diag().post_origin("ISO 9075", "HY001", 0, "Memory allocation error");
        return -1;
    }
    try {
        Run run(st, pool.get());
        return work(run);
    } catch (const std::bad_alloc&) {
        host.diag().post_origin("ISO 9075", "HY001", 0, "Memory allocation error");
        return -1;
    }
}

}  // namespace

// Makes the test that keyed_change starts with and drops the positions, so a caller can ask before
// trying a change.
bool cursor_updatable(const Exec_Select* query) {
    std::vector<int> keys;
    return positioned_key_columns(query, &keys);
}

// row must hold the values of the cursor's current row in result order, because the key is taken
// from it. The cursor itself is the statement of the run, so the written record is added to the
// cursor's own row count.
int update_cursor_row(Statement& cursor, const std::vector<Value*>& row,
                      const std::vector<RowChange>& changes) {
    const Exec_Select* query = cursor.current_query();
    return with_run(cursor, [&](Run& run) { return run.update_cursor_row(query, row, changes); });
}

int delete_cursor_row(Statement& cursor, const std::vector<Value*>& row) {
    // The query is fetched before the run starts and only borrowed, so it must stay loaded in the
    // cursor until the delete is done.
    const Exec_Select* query = cursor.current_query();
    return with_run(cursor, [&](Run& run) { return run.delete_cursor_row(query, row); });
}

}  // namespace engine
