// Fetching and positioning (see fetch.h).
#include "odbc/fetch.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/write.h"
#include "odbc/call_info.h"
#include "odbc/convert.h"
#include "odbc/desc.h"
#include "odbc/frame.h"
#include "odbc/param.h"
#include "odbc/statement.h"
#include "support/connstr.h"
#include "support/longbuf.h"

namespace odbc {
namespace {

SQLRETURN set_pos_rows(Handle_Stmt* stmt, SQLSETPOSIROW row, SQLUSMALLINT operation,
                       SQLUSMALLINT lock_type);

// Bytes one element of a column-wise bound array takes: the buffer length
// for text and binary, the C structure's size for the fixed-length types
// (whose buffer length the application may leave 0).
SQLLEN element_size(int c_type, SQLLEN buffer_length, int sql_type) {
    // The default type has no width of its own, so it is first replaced by the C type that belongs
    // to the column's SQL type.
    if (c_type == SQL_C_DEFAULT) c_type = default_c_type(sql_type);
    if (c_type == SQL_C_GUID) return sizeof(SQLGUID);
    return fixed_element_size(c_type, buffer_length);
}

// A data-source setting of the statement's connection, or "".
std::string connection_setting(Handle_Stmt* stmt, const char* key) {
    const char* v = stmt->dbc ? get_attribute_value(&stmt->dbc->con_str, key) : nullptr;
    return v ? v : "";
}

// Points the IRD records (and the bookmark) at the rowset's current row;
// with no current row the records hold no value.
void attach_current_row(Handle_Stmt* stmt) {
    // The records only borrow the rowset's values. This has to be called again after each move of
    // the rowset, and the pointers have to be dropped before the rowset is destroyed.
    CursorState& cs = cursor_state(stmt);
    Handle_Desc* ird = stmt->cur_imp_row;
    if (!ird || !ird->fields) return;
    engine::Rowset* rs = cs.rowset.get();
    for (int i = 1; i <= ird->count; ++i) ird->fields[i].value = rs ? rs->value(i) : nullptr;
    // Without a current row the bookmark and row number keep their last values; only the value
    // pointers become null.
    if (rs && rs->current() > 0) {
        set_value_to_int(&stmt->bookmark, static_cast<int>(rs->current()));
        stmt->row_number = static_cast<int>(rs->current());
    }
}

void detach_current_row(Handle_Stmt* stmt) {
    // This clears just the value pointers. The bookmark and the row number are left alone.
    Handle_Desc* ird = stmt->cur_imp_row;
    if (!ird || !ird->fields) return;
    for (int i = 1; i <= ird->count; ++i) ird->fields[i].value = nullptr;
}

// Copies the current row into row `row` of the bound buffers: SQL_SUCCESS,
// SQL_SUCCESS_WITH_INFO or SQL_ERROR (a column failed to convert).
SQLRETURN copy_row_to_buffers(Handle_Stmt* stmt, int row) {
    Handle_Desc* ard = stmt->cur_app_row;
    Handle_Desc* ird = stmt->cur_imp_row;
    SQLRETURN row_rc = SQL_SUCCESS;
    // With nothing bound there is nothing to copy and the row succeeds; its columns can still be
    // read one by one from the attached values.
    if (!ard || !ard->fields || !ird) return row_rc;
    // Column 0 is the bookmark and takes part only when bookmarks are on. The loop stops at the
    // smaller of the two counts, so bindings beyond the last result column are ignored.
    const int first = stmt->use_bookmarks ? 0 : 1;
    for (int c = first; c <= ard->count && c <= ird->count; ++c) {
        Desc_Field& f = ard->fields[c];
        if (!f.data_ptr && !f.indicator_ptr && !f.octet_length_ptr) continue;
        // The bookmark is delivered as an integer, although its descriptor record gives a binary
        // type.
        const int sql_type = c == 0 ? SQL_INTEGER : ird->fields[c].concise_type;
        const SQLLEN step = element_size(f.concise_type, f.octet_length, sql_type);
        BoundTarget t = locate_bound_target(f.data_ptr, f.indicator_ptr, f.octet_length_ptr, step,
                                            ard->bind_type, row, ard->bind_offset_ptr);
        int x = extract_column(stmt, ird->fields, ird->count, c, f.concise_type,
                               f.datetime_interval_code, t.data, f.octet_length, t.indicator,
                               t.octet_length, 1);
        // SQLGetData on the same column starts again from the beginning.
        if (c > 0) {
            if (Value* v = ird->fields[c].value) {
                v->char_offset = 0;
                if (v->long_buffer) rewind_long_buffer(v->long_buffer);
            }
        }
        if (x == SQL_ERROR) {
            // An error sticks: a later warning cannot lower it, because a warning is taken over
            // only from plain success. The loop goes on after an error, so the remaining columns
            // are still delivered.
            row_rc = SQL_ERROR;
        } else if (x == SQL_SUCCESS_WITH_INFO && row_rc == SQL_SUCCESS) {
            row_rc = SQL_SUCCESS_WITH_INFO;
        }
    }
    return row_rc;
}

SQLUSMALLINT row_status_of(SQLRETURN rc) {
    // Any code other than plain success and error is reported as success with information.
    return rc == SQL_SUCCESS ? SQL_ROW_SUCCESS
           : rc == SQL_ERROR ? SQL_ROW_ERROR
                             : SQL_ROW_SUCCESS_WITH_INFO;
}

void post_before_start_warning(Handle_Stmt* stmt) {
    SetReturnCode(stmt->error_header, SQL_SUCCESS_WITH_INFO);
    PostError(stmt->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, "ODBC 3.0", "01S06",
              "Attempt to fetch before the result set returned the first rowset");
}

// Outcome of working out where a scrollable fetch starts.
enum class Start { ROWS, BEFORE_START, AFTER_END, FAILED };

// Records are numbered from 1, and first has a meaning only when what is ROWS. The warning flag
// says that the rowset asked for began before record 1 and was moved to start there.
struct StartChoice {
    Start what = Start::ROWS;
    int64_t first = 0;
    bool warn_before_start = false;  // "01S06"
};

// The first record of the rowset a scrollable fetch asks for.
StartChoice choose_start(Handle_Stmt* stmt, CursorState& cs, int orientation, SQLLEN offset,
                         int size) {
    engine::Rowset& rs = *cs.rowset;
    // The cursor has three positions: before the start (rowset_start 0, after_end false), after
    // the end (rowset_start 0, after_end true) and on a rowset (rowset_start 1 or more).
    const bool before = cs.rowset_start == 0 && !cs.after_end;
    const int64_t current = cs.rowset_start;
    auto last_row = [&](int64_t* last) {
        // This reads the rest of the result, which can be costly, so it is called only where the
        // start is counted from the end.
        if (rs.read_all() < 0) return false;
        *last = rs.record_count();
        return true;
    };
    auto rows_from = [](int64_t first) { return StartChoice{Start::ROWS, first, false}; };
    const StartChoice before_start{Start::BEFORE_START, 0, false};
    const StartChoice after_end{Start::AFTER_END, 0, false};
    const StartChoice failed{Start::FAILED, 0, false};
    // A negative number counts back from the last record: with 10 records, -3 starts at 10 - 3 + 1
    // = 8. A positive start beyond the end is not checked here; fetch_rows finds no row there and
    // places the cursor after the end.
    auto absolute = [&](int64_t n) -> StartChoice {
        if (n == 0) return before_start;
        if (n > 0) return rows_from(n);
        int64_t last = 0;
        if (!last_row(&last)) return failed;
        if (last + n + 1 >= 1) return rows_from(last + n + 1);
        // The start lies before record 1. With 10 records, -12 gives no rows for a rowset of 5,
        // but for a rowset of 20 it starts at record 1.
        if (-n > size) return before_start;
        return rows_from(1);
    };
    switch (orientation) {
        case SQL_FETCH_NEXT:
            if (cs.after_end) return after_end;
            // The step is the size of the previous fetch, not of this one. After a fetch of 10
            // rows from record 1 the next rowset starts at 11, even if the application has since
            // set the size to 5.
            return rows_from(before ? 1 : current + cs.last_size);
        case SQL_FETCH_FIRST:
            return rows_from(1);
        case SQL_FETCH_LAST: {
            int64_t last = 0;
            if (!last_row(&last)) return failed;
            if (last == 0) return after_end;
            // With 10 records and a size of 4 the last rowset starts at 7. With only 3 records it
            // starts at 1 and is partly filled.
            return rows_from(last - size + 1 >= 1 ? last - size + 1 : 1);
        }
        case SQL_FETCH_PRIOR: {
            if (before) return before_start;
            // From after the end, the prior rowset is the last one, so the start is worked out as
            // for SQL_FETCH_LAST.
            if (cs.after_end) {
                int64_t last = 0;
                if (!last_row(&last)) return failed;
                if (last == 0) return before_start;
                return rows_from(last - size + 1 >= 1 ? last - size + 1 : 1);
            }
            // This test has to come before the next one. Otherwise a cursor already at record 1
            // would get the same rowset again, with a warning, and never reach the position before
            // the start.
            if (current == 1) return before_start;
            // From record 3 with a size of 5 there are too few earlier rows, so the rowset starts
            // at 1 with the warning. From record 11 the same size gives 6.
            if (current <= size) return StartChoice{Start::ROWS, 1, true};
            return rows_from(current - size);
        }
        case SQL_FETCH_RELATIVE: {
            // Before the start a positive offset counts from the first record; after the end a
            // negative one counts from the last. Offsets leading further away leave the cursor
            // where it is.
            if (before) return offset > 0 ? rows_from(offset) : before_start;
            if (cs.after_end) return offset < 0 ? absolute(offset) : after_end;
            const int64_t target = current + offset;
            if (target < 1) {
                if (-static_cast<int64_t>(offset) > size) return before_start;
                return StartChoice{Start::ROWS, 1, true};
            }
            return rows_from(target);
        }
        case SQL_FETCH_ABSOLUTE:
            return absolute(offset);
        default:
            break;
    }
    (void)stmt;
    return failed;
}

// A bookmark fetch: the record the bookmark names plus the offset.
StartChoice bookmark_start(Handle_Stmt* stmt, CursorState& cs, int64_t bookmark, SQLLEN offset) {
    // A bookmark is simply a record number, as stored by attach_current_row. Bookmark 7 with
    // offset -2 therefore starts at record 5.
    const int64_t first = bookmark + offset;
    if (bookmark < 1 || first < 1) {
        (void)POST_ERROR(stmt->error_header, SQL_ERROR_HY111);
        return StartChoice{Start::FAILED, 0, false};
    }
    // Positioning here proves that the record exists, so a stale bookmark gives an error and not
    // an empty rowset. fetch_rows positions on the same record again when it copies.
    int rc = cs.rowset->position(first);
    if (rc < 0) return StartChoice{Start::FAILED, 0, false};
    if (rc == 100) {
        (void)POST_ERROR(stmt->error_header, SQL_ERROR_HY111);
        return StartChoice{Start::FAILED, 0, false};
    }
    return StartChoice{Start::ROWS, first, false};
}

// Ends a fetch that delivers no rows.
SQLRETURN no_rows(Handle_Stmt* stmt, bool before_start) {
    CursorState& cs = cursor_state(stmt);
    // A row count of zero makes later positioned operations fail their range check. The after_end
    // flag decides what the next fetch does: from before the start SQL_FETCH_NEXT begins at record
    // 1, and from after the end it finds no rows again.
    cs.rowset_rows = 0;
    cs.rowset_start = 0;
    cs.after_end = !before_start;
    detach_current_row(stmt);
    Handle_Desc* ird = stmt->cur_imp_row;
    if (ird && ird->rows_processed_ptr) *ird->rows_processed_ptr = 0;
    return SQL_NO_DATA;
}

}  // namespace

int open_cursor(Handle_Stmt* stmt) {
    engine::Statement& es = engine_statement(stmt);
    CursorState& cs = cursor_state(stmt);
    // The state is reset before the cursor test, so a statement without a result set does not keep
    // the rowset of an earlier execution.
    cs = CursorState{};
    if (!es.has_cursor()) return 0;
    bool changed = false;
    int type = engine::ROWSET_FWD;
    if (stmt->cursor_type != SQL_CURSOR_FORWARD_ONLY) {
        type = engine::ROWSET_STATIC;
        // Static is the only scrollable type offered. Any other scrollable request is changed to
        // it, and the application learns of this through the 01S02 warning at the end.
        if (stmt->cursor_type != SQL_CURSOR_STATIC) {
            stmt->cursor_type = SQL_CURSOR_STATIC;
            changed = true;
        }
        // A query over one keyed table that returns its key can have its
        // rows changed through them; any other cursor is read-only.
        if (stmt->concurrency != SQL_CONCUR_READ_ONLY &&
            !engine::cursor_updatable(es.current_query())) {
            stmt->concurrency = SQL_CONCUR_READ_ONLY;
            changed = true;
        }
        stmt->scrollable = SQL_SCROLLABLE;
        stmt->sensitivity = SQL_INSENSITIVE;
    }
    std::vector<engine::RowsetColumn> columns;
    const Handle_Desc* ird = stmt->cur_imp_row;
    // The IRD describes the result (catalog results have no select list).
    int count = es.result_column_count();
    // The larger count wins, so a described result is covered even when the engine reports fewer
    // columns.
    if (ird && ird->fields && ird->count > count) count = ird->count;
    for (int i = 1; i <= count; ++i) {
        engine::RowsetColumn c;
        if (ird && ird->fields && i <= ird->count) {
            c.sql_type = ird->fields[i].concise_type;
            c.octet_length = ird->fields[i].octet_length;
        } else {
            // A column without a descriptor record is treated as text of up to 255 bytes.
            c.sql_type = SQL_VARCHAR;
            c.octet_length = 255;
        }
        columns.push_back(c);
    }
    const int cache = std::atoi(connection_setting(stmt, "work_dir_size").c_str());
    cs.rowset = std::make_unique<engine::Rowset>(es, type, std::move(columns),
                                                 connection_setting(stmt, "work_dir_path"), cache);
    if (changed) {
        (void)POST_ERROR(stmt->error_header, SQL_ERROR_01S02);
        // A result of 1 means that the cursor is open but its options were changed. Callers must
        // treat only negative values as failure, as fetch_rows does.
        return 1;
    }
    return 0;
}

void close_cursor_rowset(Handle_Stmt* stmt) {
    // The records point into the rowset that the next assignment destroys, so they are detached
    // first.
    detach_current_row(stmt);
    CursorState& cs = cursor_state(stmt);
    cs = CursorState{};
}

namespace {

// The work of a fetch once the state machine allowed it: no transition.
SQLRETURN fetch_rows(Handle_Stmt* stmt, SQLSMALLINT orientation, SQLLEN offset) {
    stmt->row_offset = 0;
    CursorState& cs = cursor_state(stmt);
    // An execution started without open_cursor (an internal or catalog
    // statement) gets its cursor on the first fetch.
    if (!cs.rowset && engine_statement(stmt).has_cursor() && open_cursor(stmt) < 0)
        return SQL_ERROR;
    if (!cs.rowset) return POST_ERROR(stmt->error_header, SQL_ERROR_24000);
    engine::Rowset& rs = *cs.rowset;
    Handle_Desc* ard = stmt->cur_app_row;
    Handle_Desc* ird = stmt->cur_imp_row;
    // An unset or zero array size means one row.
    const int size = ard && ard->array_size > 1 ? ard->array_size : 1;
    // Every entry is marked as having no row beforehand, so when the result ends early the entries
    // behind the last row are already right.
    if (ird && ird->array_status_ptr)
        for (int r = 0; r < size; ++r) ird->array_status_ptr[r] = SQL_ROW_NOROW;

    const bool forward = rs.type() == engine::ROWSET_FWD;
    StartChoice start;
    if (orientation == SQL_FETCH_BOOKMARK && stmt->use_bookmarks != SQL_UB_OFF && !forward) {
        int64_t bookmark = 0;
        if (stmt->in_extended_fetch) {
            bookmark = offset;  // SQLExtendedFetch names the bookmark itself
            offset = 0;
        } else if (stmt->current_bookmark) {
            int32_t b = 0;
            // The bookmark is read as 32 bits, the size its descriptor record states. If no
            // bookmark pointer is set the value stays 0, which bookmark_start rejects with HY111.
            std::memcpy(&b, stmt->current_bookmark, sizeof b);
            bookmark = b;
        }
        start = bookmark_start(stmt, cs, bookmark, offset);
    } else if (forward || orientation == SQL_FETCH_BOOKMARK) {
        // Forward-only cursors can only go to the next rowset. A bookmark fetch on a scrollable
        // cursor with bookmarks off also comes here, and since it is not SQL_FETCH_NEXT it always
        // ends with HY106.
        if (orientation != SQL_FETCH_NEXT) return POST_ERROR(stmt->error_header, SQL_ERROR_HY106);
        // Forward-only rows are read in sequence, so this number does not steer the reading. It
        // only records where the rowset begins: after 10 records it is 11.
        start = StartChoice{Start::ROWS, rs.record_count() + 1, false};
    } else {
        if (orientation < SQL_FETCH_NEXT || orientation > SQL_FETCH_RELATIVE)
            return POST_ERROR(stmt->error_header, SQL_ERROR_HY106);
        start = choose_start(stmt, cs, orientation, offset, size);
    }
    // The cursor state is left unchanged, so the next fetch still counts from the previous rowset.
    if (start.what == Start::FAILED) {
        detach_current_row(stmt);
        return SQL_ERROR;
    }
    if (start.what != Start::ROWS) return no_rows(stmt, start.what == Start::BEFORE_START);

    int fetched = 0;
    bool any_info = start.warn_before_start;
    int errors = 0;
    SQLRETURN single = SQL_SUCCESS;
    for (int r = 0; r < size; ++r) {
        stmt->row_offset = r;
        // A result of 100 means that there is no such row. On the first row of the rowset it makes
        // the whole fetch return no data; later it just leaves the rowset shorter.
        int rc = forward ? rs.next() : rs.position(start.first + r);
        if (rc == 100) {
            // A forward-only query's requests are all sent once its rows
            // run out.
            if (forward) call_count_end(stmt);
            break;
        }
        SQLRETURN row_rc;
        if (rc < 0) {
            row_rc = SQL_ERROR;
        } else {
            attach_current_row(stmt);
            row_rc = copy_row_to_buffers(stmt, r);
            // A 1 from the rowset turns a row that copied without trouble into success with
            // information. It does not hide a conversion error.
            if (rc == 1 && row_rc == SQL_SUCCESS) row_rc = SQL_SUCCESS_WITH_INFO;
        }
        if (ird && ird->array_status_ptr) ird->array_status_ptr[r] = row_status_of(row_rc);
        if (row_rc == SQL_ERROR) ++errors;
        if (row_rc == SQL_SUCCESS_WITH_INFO) any_info = true;
        if (r == 0) single = row_rc;
        // Failed rows count as fetched too, so the row count given to the application includes
        // rows whose status is an error.
        ++fetched;
        // A forward-only cursor cannot go past a row that failed.
        if (rc < 0 && (forward || size == 1)) break;
    }
    stmt->row_offset = 0;
    if (ird && ird->rows_processed_ptr) *ird->rows_processed_ptr = static_cast<SQLULEN>(fetched);
    if (fetched == 0) return no_rows(stmt, false);
    // Every row failed: the fetch failed.
    if (errors == fetched) {
        detach_current_row(stmt);
        return SQL_ERROR;
    }
    cs.rowset_start = start.first;
    cs.rowset_rows = fetched;
    // The size asked for is kept, not the number of rows found. If 4 of 10 rows were found from
    // record 21, the next start is 31 and that fetch finds the end.
    cs.last_size = size;
    cs.after_end = false;
    // The current row is the first of the rowset.
    if (!forward && fetched > 1) {
        // The loop left the rowset on its last row. Moving back lets later reads of single columns
        // see the first one. A forward-only cursor cannot go back and stays on the last row it
        // read.
        if (rs.position(start.first) >= 0) attach_current_row(stmt);
    }
    if (start.warn_before_start) post_before_start_warning(stmt);
    // A one-row fetch returns that row's own result. With more rows, a mixture of failed and good
    // rows becomes success with information, and details are found in the status array.
    if (size == 1)
        return start.warn_before_start && single == SQL_SUCCESS ? SQL_SUCCESS_WITH_INFO : single;
    return any_info || errors > 0 ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

int fetch_worker(Handle_Stmt* stmt) {
    // The worker receives only the statement, so fetch_scroll leaves the arguments in the cursor
    // state.
    CursorState& cs = cursor_state(stmt);
    return fetch_rows(stmt, cs.async_orientation, cs.async_offset);
}

int set_pos_worker(Handle_Stmt* stmt) {
    CursorState& cs = cursor_state(stmt);
    return set_pos_rows(stmt, cs.async_row, cs.async_operation, cs.async_lock_type);
}

}  // namespace

SQLRETURN finish_fetch(Handle_Stmt* stmt, int function, SQLRETURN rc) {
    // While the operation is still running the state change has to wait until its result is
    // collected, and a failed fetch causes none. The end of data does go through the transition.
    if (rc == SQL_STILL_EXECUTING || rc == SQL_ERROR) return rc;
    if (stmt_state_transition(1, stmt, function) != 0) return SQL_ERROR;
    return rc;
}

SQLRETURN fetch_scroll(Handle_Stmt* stmt, int function, SQLSMALLINT orientation, SQLLEN offset) {
    if (stmt_state_transition(0, stmt, function) != 0) return SQL_ERROR;
    stmt->row_offset = 0;
    // SQLExtendedFetch always runs synchronously: extended_fetch puts the application's own
    // buffers back when it returns, and a worker could still be writing through the borrowed
    // pointers.
    if (stmt->async_enable && function != SQL_API_SQLEXTENDEDFETCH) {
        CursorState& cs = cursor_state(stmt);
        // The arguments have to be stored before the worker starts, because it reads them from
        // here.
        cs.async_orientation = orientation;
        cs.async_offset = offset;
        SQLRETURN rc = static_cast<SQLRETURN>(start_async_operation(stmt, function, fetch_worker));
        return finish_fetch(stmt, function, rc);
    }
    return finish_fetch(stmt, function, fetch_rows(stmt, orientation, offset));
}

SQLRETURN extended_fetch(Handle_Stmt* stmt, SQLUSMALLINT orientation, SQLLEN offset,
                         SQLULEN* row_count, SQLUSMALLINT* row_status) {
    Handle_Desc* ard = stmt->cur_app_row;
    Handle_Desc* ird = stmt->cur_imp_row;
    if (!ard || !ird) return POST_ERROR(stmt->error_header, SQL_ERROR_HY010);
    // The rowset size, status array and count are the call's own for its
    // duration.
    const int saved_size = ard->array_size;
    SQLULEN* saved_count = ird->rows_processed_ptr;
    SQLUSMALLINT* saved_status = ird->array_status_ptr;
    // This call has a rowset size attribute of its own, separate from the array size that other
    // fetches use.
    ard->array_size = ard->rowset_size > 0 ? ard->rowset_size : 1;
    ird->rows_processed_ptr = row_count;
    ird->array_status_ptr = row_status;
    stmt->in_extended_fetch = 1;
    // The destructor runs after the fetch has produced its return value, on every way out
    // including an exception, so the borrowed settings cannot leak into a later fetch.
    struct Restore {
        Handle_Stmt* stmt;
        Handle_Desc* ard;
        Handle_Desc* ird;
        int size;
        SQLULEN* count;
        SQLUSMALLINT* status;
        ~Restore() {
            ard->array_size = size;
            ird->rows_processed_ptr = count;
            ird->array_status_ptr = status;
            stmt->in_extended_fetch = 0;
        }
    } restore{stmt, ard, ird, saved_size, saved_count, saved_status};
    return fetch_scroll(stmt, SQL_API_SQLEXTENDEDFETCH, static_cast<SQLSMALLINT>(orientation),
                        offset);
}

SQLRETURN set_pos(Handle_Stmt* stmt, SQLSETPOSIROW row, SQLUSMALLINT operation,
                  SQLUSMALLINT lock_type) {
    if (stmt_state_transition(0, stmt, SQL_API_SQLSETPOS) != 0) return SQL_ERROR;
    if (stmt->async_enable) {
        CursorState& cs = cursor_state(stmt);
        // set_pos_worker reads these three values, so they must be in place before the operation
        // starts.
        cs.async_row = row;
        cs.async_operation = operation;
        cs.async_lock_type = lock_type;
        return static_cast<SQLRETURN>(
            start_async_operation(stmt, SQL_API_SQLSETPOS, set_pos_worker));
    }
    return set_pos_rows(stmt, row, operation, lock_type);
}

namespace {

// Memory for the application's values of one change, released after it.
class ChangePool {
  public:
    // The allocation can fail, so users have to test get() before they use the pool. Copying is
    // disabled because two owners would release the same pool twice.
    explicit ChangePool(MemHandle parent) : pool_(cv_mem_alloc_handle(parent)) {}
    ~ChangePool() {
        if (pool_) cv_mem_release_handle(pool_);
    }
    ChangePool(const ChangePool&) = delete;
    ChangePool& operator=(const ChangePool&) = delete;
    MemHandle get() const { return pool_; }

  private:
    MemHandle pool_;
};

// Updates the current row (rowset row `row`, 0-based) from the bound
// buffers, then puts the values sent into the rowset's copy of it.
SQLRETURN update_current_row(Handle_Stmt* stmt, engine::Rowset& rs, int row) {
    Handle_Desc* ard = stmt->cur_app_row;
    Handle_Desc* ird = stmt->cur_imp_row;
    if (!ard || !ird || !ird->fields) return POST_ERROR(stmt->error_header, SQL_ERROR_HY109);
    ChangePool pool(stmt->root_mem_handle);
    if (!pool.get()) return POST_ERROR(stmt->error_header, SQL_ERROR_HY001);
    std::vector<engine::RowChange> changes;
    // The loop starts at 1 because the bookmark cannot be updated.
    for (int c = 1; ard->fields && c <= ard->count && c <= ird->count; ++c) {
        const Desc_Field& f = ard->fields[c];
        // An indicator without data is enough to take part, since it can say that the column
        // becomes null.
        if (!f.data_ptr && !f.indicator_ptr) continue;
        const Desc_Field& d = ird->fields[c];
        const SQLLEN step = element_size(f.concise_type, f.octet_length, d.concise_type);
        BoundTarget t = locate_bound_target(f.data_ptr, f.indicator_ptr, f.octet_length_ptr, step,
                                            ard->bind_type, row, ard->bind_offset_ptr);
        // The application can leave out a column for this row only; it is then neither sent nor
        // changed in the rowset.
        if (t.indicator && *t.indicator == SQL_COLUMN_IGNORE) continue;
        const int c_type =
            f.concise_type == SQL_C_DEFAULT ? default_c_type(d.concise_type) : f.concise_type;
        int info = 0;
        // The length comes from the octet length pointer, or from the indicator when there is
        // none. Converted values live in the local pool and are gone when this function returns.
        Value* v = extract_value_from_param(
            stmt, t.data, t.octet_length ? t.octet_length : t.indicator, c_type, t.indicator,
            d.concise_type, static_cast<SQLULEN>(d.length > 0 ? d.length : 0), d.scale, pool.get(),
            nullptr, false, &info);
        // All columns are converted before anything is sent, so a bad value in a later column
        // leaves the row untouched.
        if (!v) return SQL_ERROR;
        changes.push_back(engine::RowChange{c, v});
    }
    std::vector<Value*> current;
    for (int i = 1; i <= ird->count; ++i) current.push_back(rs.value(i));
    // The data source is changed first and the rowset's copy second, so a rejected update leaves
    // the old values in the rowset. The full current row goes along with the changes.
    if (engine::update_cursor_row(engine_statement(stmt), current, changes) < 0) return SQL_ERROR;
    std::vector<std::pair<int, Value*>> kept;
    for (const engine::RowChange& ch : changes) kept.emplace_back(ch.result_column, ch.value);
    if (rs.replace_current(kept) < 0) return SQL_ERROR;
    return SQL_SUCCESS;
}

// SQL_UPDATE and SQL_DELETE of one row of the rowset (row 1 and up) or of
// every row not marked SQL_ROW_IGNORE in the row operation array (row 0).
SQLRETURN change_rows(Handle_Stmt* stmt, CursorState& cs, SQLSETPOSIROW row,
                      SQLUSMALLINT operation) {
    engine::Rowset& rs = *cs.rowset;
    Handle_Desc* ard = stmt->cur_app_row;
    Handle_Desc* ird = stmt->cur_imp_row;
    // Rows are numbered from 1 for the application and from 0 here. In a rowset of 5, row 3 gives
    // the range 2 to 2 and row 0 gives 0 to 4.
    const int from = row == 0 ? 0 : static_cast<int>(row) - 1;
    const int to = row == 0 ? cs.rowset_rows - 1 : static_cast<int>(row) - 1;
    const SQLUSMALLINT done = operation == SQL_UPDATE ? SQL_ROW_UPDATED : SQL_ROW_DELETED;
    SQLRETURN result = SQL_SUCCESS;
    int changed = 0, failed = 0;
    for (int r = from; r <= to; ++r) {
        // The ignore mark counts only when the whole rowset is addressed; a row named explicitly
        // is changed regardless. A skipped row keeps its old status entry.
        if (row == 0 && ard && ard->array_status_ptr && ard->array_status_ptr[r] == SQL_ROW_IGNORE)
            continue;
        stmt->row_offset = r;
        // Starting from error makes a row that cannot be positioned count as failed without a
        // separate branch.
        SQLRETURN row_rc = SQL_ERROR;
        const int rc = rs.position(cs.rowset_start + r);
        if (rc >= 0 && rc != 100) {
            attach_current_row(stmt);
            if (operation == SQL_UPDATE) {
                row_rc = update_current_row(stmt, rs, r);
            } else {
                std::vector<Value*> current;
                for (int i = 1; ird && i <= ird->count; ++i) current.push_back(rs.value(i));
                row_rc = engine::delete_cursor_row(engine_statement(stmt), current) < 0
                             ? SQL_ERROR
                             : SQL_SUCCESS;
            }
        }
        if (ird && ird->array_status_ptr)
            ird->array_status_ptr[r] = row_rc == SQL_ERROR ? SQL_ROW_ERROR : done;
        if (row_rc == SQL_ERROR) {
            ++failed;
        } else {
            ++changed;
        }
        if (row != 0) result = row_rc;
    }
    stmt->row_offset = 0;
    if (row == 0) {
        // After a change to the whole rowset the cursor returns to its first row, while a change
        // to a single row leaves the cursor on that row.
        if (rs.position(cs.rowset_start) >= 0) attach_current_row(stmt);
        // Some failures among successes give success with information, and failures alone give an
        // error. If every row was ignored, both counts are zero and the call succeeds.
        if (failed > 0) result = changed > 0 ? SQL_SUCCESS_WITH_INFO : SQL_ERROR;
    } else {
        // The values are attached again so that the descriptor points at the row as it stands
        // after the change.
        attach_current_row(stmt);
    }
    return result;
}

SQLRETURN set_pos_rows(Handle_Stmt* stmt, SQLSETPOSIROW row, SQLUSMALLINT operation,
                       SQLUSMALLINT lock_type) {
    CursorState& cs = cursor_state(stmt);
    engine::Rowset* rs = cs.rowset.get();
    // Positioned operations need a rowset that can move back, so forward-only cursors are refused
    // whatever the operation.
    if (!rs || rs->type() == engine::ROWSET_FWD || stmt->cursor_type == SQL_CURSOR_FORWARD_ONLY)
        return POST_ERROR(stmt->error_header, SQL_ERROR_HY109);
    // The limit is the number of rows actually fetched, not the array size. Row 0 passes here
    // because for most operations it means the whole rowset.
    if (cs.rowset_rows == 0 || row > static_cast<SQLSETPOSIROW>(cs.rowset_rows))
        return POST_ERROR(stmt->error_header, SQL_ERROR_HY109);
    // A static cursor holds no locks.
    if (lock_type != SQL_LOCK_NO_CHANGE) return POST_ERROR(stmt->error_header, SQL_ERROR_HY092);
    switch (operation) {
        case SQL_POSITION: {
            if (row < 1) return POST_ERROR(stmt->error_header, SQL_ERROR_HY109);
            // With a rowset starting at record 11, row 3 is record 11 + 3 - 1 = 13.
            int rc = rs->position(cs.rowset_start + static_cast<int64_t>(row) - 1);
            if (rc < 0) return SQL_ERROR;
            attach_current_row(stmt);
            return SQL_SUCCESS;
        }
        case SQL_REFRESH: {
            Handle_Desc* ird = stmt->cur_imp_row;
            const int from = row == 0 ? 0 : static_cast<int>(row) - 1;
            const int to = row == 0 ? cs.rowset_rows - 1 : static_cast<int>(row) - 1;
            SQLRETURN result = SQL_SUCCESS;
            for (int r = from; r <= to; ++r) {
                stmt->row_offset = r;
                int rc = rs->position(cs.rowset_start + r);
                SQLRETURN row_rc = SQL_ERROR;
                if (rc >= 0 && rc != 100) {
                    attach_current_row(stmt);
                    // The row is copied again into its own place in the bound arrays, using the
                    // bindings as they are now.
                    row_rc = copy_row_to_buffers(stmt, r);
                }
                if (ird && ird->array_status_ptr) ird->array_status_ptr[r] = row_status_of(row_rc);
                // For the whole rowset any row that is not a plain success gives success with
                // information, even if all fail. For a single row its own result is returned.
                if (row_rc != SQL_SUCCESS) result = row == 0 ? SQL_SUCCESS_WITH_INFO : row_rc;
            }
            stmt->row_offset = 0;
            if (row == 0 && cs.rowset_rows > 1) {
                if (rs->position(cs.rowset_start) >= 0) attach_current_row(stmt);
            }
            return result;
        }
        case SQL_UPDATE:
        case SQL_DELETE:
            if (stmt->concurrency == SQL_CONCUR_READ_ONLY)
                return POST_ERROR(stmt->error_header, SQL_ERROR_HY092);
            // The concurrency option alone is not enough: the query must also be one whose rows
            // can be changed through the cursor, otherwise the request is reported as not
            // supported.
            if (!engine::cursor_updatable(engine_statement(stmt).current_query()))
                return POST_ERROR(stmt->error_header, SQL_ERROR_HYC00);
            return change_rows(stmt, cs, row, operation);
        case SQL_ADD:
            // Adding rows is not offered. The read-only test comes first, so a read-only cursor
            // reports an invalid option and any other cursor reports an unsupported feature.
            if (stmt->concurrency == SQL_CONCUR_READ_ONLY)
                return POST_ERROR(stmt->error_header, SQL_ERROR_HY092);
            return POST_ERROR(stmt->error_header, SQL_ERROR_HYC00);
        default:
            return POST_ERROR(stmt->error_header, SQL_ERROR_HY092);
    }
}

}  // namespace

}  // namespace odbc
