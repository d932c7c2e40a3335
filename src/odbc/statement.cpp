// Statement calls: taking in SQL text, executing it through the engine,
// handing out result rows, closing cursors, cursor names.
//
// Taking in text (prepare, execute direct): the text is copied and parsed
// into a new parse pool, the previous execution and parse are released,
// the parse is validated into exec nodes and the engine loads the first
// one; a query's result columns are then described in the IRD. Any failure
// discards the new parse.
//
// Executing: the engine executes the current exec node; rows are then read
// one at a time by fetch, whose values the IRD records point at until the
// next fetch or the release of the execution.
#include "odbc/statement.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/explain.h"
#include "odbc/call_info.h"
#include "odbc/convert.h"
#include "odbc/dal_calls.h"
#include "odbc/desc.h"
#include "odbc/desc_results.h"
#include "odbc/fetch.h"
#include "odbc/frame.h"
#include "odbc/param.h"
#include "sql/sql92.h"
#include "sql/validate.h"
#include "support/connstr.h"
#include "support/cursor.h"
#include "support/strbuf.h"
#include "support/threads.h"

namespace odbc {
namespace {

// What the engine asks of a statement handle.
class Host : public engine::StatementHost {
  public:
    explicit Host(Handle_Stmt* stmt) : stmt_(stmt) {}
    DiagSink& diag() override { return *stmt_->diag; }
    ErrorHeader* diagnostics() override { return stmt_->error_header; }
    // The connection pointer is tested here and in the getters below, so a statement with no
    // connection yields null instead of a crash.
    dal::DataAccess* data_access() override {
        return stmt_->dbc ? stmt_->dbc->data_access : nullptr;
    }
    MemHandle pool() override { return stmt_->root_mem_handle; }
    int query_timeout() const override { return stmt_->query_timeout; }
    // Zero and negative limits both reach the engine as 0: a set_max_rows of 50 stays 50, while -1
    // becomes 0.
    int max_rows() const override { return stmt_->set_max_rows > 0 ? stmt_->set_max_rows : 0; }
    const char* user() const override {
        return stmt_->dbc ? get_attribute_value(&stmt_->dbc->con_str, "UID") : nullptr;
    }
    const char* current_catalog() const override {
        return stmt_->dbc ? stmt_->dbc->current_catalog : nullptr;
    }
    // Parameters count from 1. With an IPD count of 2, an n of 1 or 2 returns the record's value
    // pointer, while 0 and 3 return null. The value stays owned by the descriptor side.
    Value* parameter(int n) override {
        const Handle_Desc* ipd = stmt_->cur_imp_param;
        if (!ipd || !ipd->fields || n < 1 || n > ipd->count) return nullptr;
        return ipd->fields[n].value;
    }
    const char* setting(const char* key) const override {
        return stmt_->dbc ? get_attribute_value(&stmt_->dbc->con_str, key) : nullptr;
    }
    bool next_parameter_set() override { return odbc::next_parameter_set(stmt_); }
    // Lets a statement refer to the row another statement's cursor stands on. A statement is
    // refused as its own target. The row vector receives borrowed pointers from the target's IRD,
    // so they must not outlive that cursor's next fetch or release.
    int cursor_row(const char* name, const Exec_Select** query, std::vector<Value*>* row) override {
        Handle_Stmt* target = fetched_cursor(stmt_->dbc, name);
        if (!target || target == stmt_) return CURSOR_UNKNOWN;
        *query = engine_statement(target).current_query();
        const CursorState& cs = cursor_state(target);
        const Handle_Desc* ird = target->cur_imp_row;
        // The query has already been handed back at this point, so a caller told CURSOR_OFF_ROW
        // still knows which query the cursor runs. The row vector is untouched in that case.
        if (cs.rowset_rows == 0 || !ird || !ird->fields) return CURSOR_OFF_ROW;
        row->clear();
        for (int i = 1; i <= ird->count; ++i) row->push_back(ird->fields[i].value);
        return CURSOR_ON_ROW;
    }

  private:
    Handle_Stmt* stmt_;
};

}  // namespace

// Holds what a statement needs to run. Members are constructed in declaration order, and the
// engine is built on a reference to host, so host must stay declared first.
struct StatementRuntime {
    explicit StatementRuntime(Handle_Stmt* stmt) : host(stmt), engine(host) {}
    Host host;
    engine::Statement engine;
    // Declared after the engine: the cursor goes first.
    CursorState cursor;
};

engine::Statement& engine_statement(Handle_Stmt* stmt) {
    // Created on first use. The handle keeps a raw owning pointer, which destroy_statement_runtime
    // later takes back.
    if (!stmt->runtime) stmt->runtime = std::make_unique<StatementRuntime>(stmt).release();
    return stmt->runtime->engine;
}

CursorState& cursor_state(Handle_Stmt* stmt) {
    // Called for its side effect: it creates the runtime if there is none, so the next line can
    // dereference it.
    engine_statement(stmt);
    return stmt->runtime->cursor;
}

// Finds the statement behind a cursor name, provided it is in state S6 or S7 and its engine has a
// current query. Otherwise the result is null.
Handle_Stmt* fetched_cursor(Handle_Dbc* dbc, const char* name) {
    if (!dbc || !name) return nullptr;
    auto* target = static_cast<Handle_Stmt*>(get_stmt_by_cursor(dbc->cursor_list, name));
    if (!target || (target->state != STATE_S6 && target->state != STATE_S7) || !target->runtime)
        return nullptr;
    // Reads the engine through the existing runtime, not through engine_statement, so a lookup
    // never creates a runtime on another statement.
    return target->runtime->engine.current_query() ? target : nullptr;
}

void destroy_statement_runtime(Handle_Stmt* stmt) {
    std::unique_ptr<StatementRuntime> owned(stmt->runtime);
    // The field is cleared before owned goes out of scope, so while the runtime is being destroyed
    // the handle no longer points at it.
    stmt->runtime = nullptr;
}

namespace {

// Detaches the engine's values from the IRD records (they go with the
// execution).
void detach_row(Handle_Stmt* stmt) {
    Handle_Desc* ird = stmt->cur_imp_row;
    if (!ird || !ird->fields) return;
    // Only the pointers are reset; nothing is freed here. get_data later reads a null value in
    // record 1 as "no current row".
    for (int i = 1; i <= ird->count; ++i) ird->fields[i].value = nullptr;
}

// For diagnostics whose text takes an argument. It sets the return code as well as posting, and
// always returns SQL_ERROR.
SQLRETURN post(Handle_Stmt* stmt, const char* origin, const char* state, const char* fmt,
               const char* arg, int native = 0) {
    SetReturnCode(stmt->error_header, SQL_ERROR);
    PostError(stmt->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, native, 0, origin, state, fmt, arg);
    return SQL_ERROR;
}

// Steps 1 to 7 of taking in text; function is SQL_API_SQLPREPARE or
// SQL_API_SQLEXECDIRECT. SQL_SUCCESS or SQL_SUCCESS_WITH_INFO with the first
// exec node loaded, else SQL_ERROR with the failure outcome applied.
SQLRETURN take_in_text(Handle_Stmt* stmt, const char* text, SQLINTEGER length, int function) {
    // Runs the after-call phase of the state machine with success 0, then passes rc through, so
    // that each failure ends in the state a failed call requires.
    auto fail = [&](SQLRETURN rc) {
        (void)stmt_state_transition(1, stmt, function, 0, 0);
        return rc;
    };
    if (!text) {
        (void)POST_ERROR(stmt->error_header, SQL_ERROR_HY009);
        return fail(SQL_ERROR);
    }
    if (length < 0 && length != SQL_NTS) {
        (void)POST_ERROR(stmt->error_header, SQL_ERROR_HY090);
        return fail(SQL_ERROR);
    }
    // Here the state machine itself refuses the call, so fail is not used: there is no outcome to
    // record and the earlier parse stays.
    if (stmt_state_transition(0, stmt, function) != 0) return SQL_ERROR;
    const size_t n = length == SQL_NTS ? strlen(text) : static_cast<size_t>(length);
    // The new pool and parse are obtained before the old ones are released, so running out of
    // memory here leaves the previous parse allocated.
    MemHandle pool = cv_mem_alloc_handle(stmt->root_mem_handle);
    PARSEHANDLE parse = pool ? sql92_alloc_handle(pool) : nullptr;
    // A text passed with an explicit length need not be terminated; the string copy adds the
    // terminator and gives the parser a writable buffer.
    std::string copy(text, n);
    if (!parse) {
        if (pool) cv_mem_release_handle(pool);
        (void)POST_ERROR(stmt->error_header, SQL_ERROR_HY001);
        return fail(SQL_ERROR);
    }
    // The execution is released before the parse it was built from. Once the new handles are
    // stored in the statement, discard_parse is enough to undo each later failure.
    release_exec(stmt);
    discard_parse(stmt);
    stmt->parsehandle = parse;
    stmt->parse_memhandle = pool;

    if (sql92_parse(parse, copy.data(), 0, nullptr) != 0) {
        const char* why = sql92_geterror(parse);
        // The message is copied because the next line frees the parse handle it was obtained from.
        std::string message = why ? why : "";
        discard_parse(stmt);
        (void)post(stmt, "ISO 9075", "42000", "Syntax error or access violation \"%s\"",
                   message.c_str(), function == SQL_API_SQLPREPARE ? 182 : 0);
        return fail(SQL_ERROR);
    }
    ValidateResult result;
    if (sql92_validate_statement(stmt, &result) != 0) {
        discard_parse(stmt);
        return fail(SQL_ERROR);
    }
    engine::Statement& es = engine_statement(stmt);
    // Must come before the columns are described, since current_query below looks at the node
    // loaded here.
    if (es.load_first_exec(stmt->exec_header) < 0) {
        discard_parse(stmt);
        return fail(SQL_ERROR);
    }
    stmt->row_count = 0;
    stmt->results_pending = stmt->result_count;
    // An explained statement returns the plan, so its columns come from a fixed definition, and
    // this test takes precedence over the query's own columns.
    es.set_explain(parse->explain != 0);
    if (es.explain()) {
        if (describe_fixed_result(stmt, engine::explain_definition()) != 0) {
            discard_parse(stmt);
            return fail(SQL_ERROR);
        }
    } else if (Exec_Select* ex = es.current_query()) {
        if (populate_ird(stmt, ex) != 0) {
            discard_parse(stmt);
            return fail(SQL_ERROR);
        }
    } else {
        // Without this, the columns of the previously prepared query would still be described for
        // a statement that returns none.
        empty_ird(stmt);
    }
    if (describe_parameters(stmt) != 0) {
        discard_parse(stmt);
        return fail(SQL_ERROR);
    }
    return SQL_SUCCESS;
}

}  // namespace

// Runs the loaded exec node for prepare-and-run and repeated calls alike. The result is negative
// for failure, 0 for success, 1 for success with info and 100 for no data. The caller makes the
// state transition.
int run_current(Handle_Stmt* stmt) {
    engine::Statement& es = engine_statement(stmt);
    stmt->param_offset = 0;
    stmt->row_count = 0;
    const int converted = begin_parameter_sets(stmt);
    // A failed conversion or a 100 ends the call before the engine runs; row_count was already
    // reset, so it reads 0.
    if (converted < 0 || converted == 100) return converted;
    call_count_begin(stmt);
    int rc = es.initialise_exec();
    call_count_end(stmt);
    stmt->timeout_has_been_set = es.deadline();
    // Rows changed before a failure stay changed: they are counted too.
    stmt->row_count = static_cast<int>(es.row_count());
    SetErrorCount(stmt->error_header, stmt->row_count);
    // A result of 100 also gets here, but the cursor's warning turns only a 0 into 1: rc 0 with
    // opened 1 gives 1, while rc 100 stays 100.
    if (rc >= 0) {
        int opened = open_cursor(stmt);
        if (opened < 0) {
            release_exec(stmt);
            return -1;
        }
        if (opened == 1 && rc == 0) rc = 1;
    }
    finish_parameter_sets(stmt, rc);
    // The report is not asked for after a failure or no data, because the earlier tests cut the
    // condition short.
    if (rc >= 0 && rc != 100 && call_count_report(stmt)) rc = 1;
    // A clean run still passes on a conversion warning: converted 1 with rc 0 returns 1.
    return rc == 0 ? converted : rc;
}

// Ends the execution but keeps the parse, so a prepared statement can run again. The IRD is
// detached first because its pointers refer to values that go with the execution; the rowset is
// closed before the engine lets go.
void release_exec(Handle_Stmt* stmt) {
    detach_row(stmt);
    if (stmt->runtime) {
        close_cursor_rowset(stmt);
        stmt->runtime->engine.release_exec();
    }
    stmt->row_number = 0;
}

// Drops the parse and all that hangs on it. The engine must forget its nodes before their memory
// goes, and the parse handle is freed before the pool it was allocated from. Pointers are nulled,
// so a repeated call frees nothing twice.
void discard_parse(Handle_Stmt* stmt) {
    if (stmt->runtime) stmt->runtime->engine.forget_exec();
    detach_row(stmt);
    if (stmt->parsehandle) sql92_free_handle(stmt->parsehandle);
    stmt->parsehandle = nullptr;
    if (stmt->parse_memhandle) cv_mem_release_handle(stmt->parse_memhandle);
    stmt->parse_memhandle = nullptr;
    stmt->exec_header = nullptr;
}

SQLRETURN prepare(Handle_Stmt* stmt, const char* text, SQLINTEGER length) {
    SQLRETURN rc = take_in_text(stmt, text, length, SQL_API_SQLPREPARE);
    if (rc == SQL_ERROR) return rc;
    // The success transition comes last. If it is refused, the new parse is dropped so that no
    // text remains that the state does not account for.
    if (stmt_state_transition(1, stmt, SQL_API_SQLPREPARE, 1) != 0) {
        discard_parse(stmt);
        return SQL_ERROR;
    }
    return rc;
}

// Takes in the text under the rules of a direct execution without running it; running and the
// closing state transition are left to the caller.
SQLRETURN prepare_for_direct(Handle_Stmt* stmt, const char* text, SQLINTEGER length) {
    return take_in_text(stmt, text, length, SQL_API_SQLEXECDIRECT);
}

SQLRETURN exec_direct(Handle_Stmt* stmt, const char* text, SQLINTEGER length) {
    SQLRETURN rc = take_in_text(stmt, text, length, SQL_API_SQLEXECDIRECT);
    if (rc == SQL_ERROR) return rc;
    // The parse is kept here, since execution continues once the data has been supplied.
    if (start_data_at_exec(stmt, SQL_API_SQLEXECDIRECT) == 1) return SQL_NEED_DATA;
    int r = run_current(stmt);
    // Only negative results fail. A 100 goes through the success transition and is returned as
    // SQL_NO_DATA, unlike in execute. On failure the parse goes too, as direct text is not kept
    // for another run.
    if (r < 0) {
        discard_parse(stmt);
        (void)stmt_state_transition(1, stmt, SQL_API_SQLEXECDIRECT, 0, 0);
        return SQL_ERROR;
    }
    if (stmt_state_transition(1, stmt, SQL_API_SQLEXECDIRECT, 1, 0) != 0) {
        discard_parse(stmt);
        return SQL_ERROR;
    }
    return static_cast<SQLRETURN>(r);
}

SQLRETURN execute(Handle_Stmt* stmt) {
    if (stmt_state_transition(0, stmt, SQL_API_SQLEXECUTE) != 0) return SQL_ERROR;
    // A prepared statement may have been run before; its old rows and rowset must go before the
    // engine starts again on the same parse.
    release_exec(stmt);
    if (start_data_at_exec(stmt, SQL_API_SQLEXECUTE) == 1) return SQL_NEED_DATA;
    int r = run_current(stmt);
    // Success needs exactly 0 or 1. A 100 takes the failure transition below, yet returns
    // SQL_NO_DATA; negative results return SQL_ERROR. The parse survives in each case.
    if (r == 0 || r == 1) {
        if (stmt_state_transition(1, stmt, SQL_API_SQLEXECUTE, 1, 0) != 0) return SQL_ERROR;
        return static_cast<SQLRETURN>(r);
    }
    (void)stmt_state_transition(1, stmt, SQL_API_SQLEXECUTE, 0, 0);
    return r == 100 ? SQL_NO_DATA : SQL_ERROR;
}

SQLRETURN num_result_cols(Handle_Stmt* stmt, SQLSMALLINT* count) {
    if (stmt_state_transition(0, stmt, SQL_API_SQLNUMRESULTCOLS) != 0) return SQL_ERROR;
    const Handle_Desc* ird = stmt->cur_imp_row;
    // A missing or empty IRD reports 0 columns, which is how a caller tells a statement without a
    // result.
    if (count) *count = static_cast<SQLSMALLINT>(ird && ird->count > 0 ? ird->count : 0);
    return SQL_SUCCESS;
}

SQLRETURN row_count(Handle_Stmt* stmt, SQLLEN* count) {
    if (stmt_state_transition(0, stmt, SQL_API_SQLROWCOUNT) != 0) return SQL_ERROR;
    const int tag = stmt->runtime ? stmt->runtime->engine.current_tag() : 0;
    // The count is -1 when nothing is loaded or the node is a query. An update that changed 3 rows
    // gives 3. No runtime is created just to answer this.
    if (count) *count = (tag == 0 || tag == T_Exec_Select) ? -1 : stmt->row_count;
    return SQL_SUCCESS;
}

// Moves to the next statement of the text: release the current execution, load the next node,
// describe its columns, then run it.
SQLRETURN more_results(Handle_Stmt* stmt) {
    if (stmt_state_transition(0, stmt, SQL_API_SQLMORERESULTS) != 0) return SQL_ERROR;
    engine::Statement* es = stmt->runtime ? &stmt->runtime->engine : nullptr;
    // At the end of the batch the last result is still released, and the state machine is told
    // with its final argument set to 1.
    if (!es || !es->has_next_exec()) {
        release_exec(stmt);
        (void)stmt_state_transition(1, stmt, SQL_API_SQLMORERESULTS, 1, 1, 0, 1);
        return SQL_NO_DATA;
    }
    release_exec(stmt);
    int loaded = es->load_next_exec();
    if (loaded < 0) {
        (void)stmt_state_transition(1, stmt, SQL_API_SQLMORERESULTS, 0, 0, 0, 0);
        return SQL_ERROR;
    }
    // Each result has its own columns, so the IRD is rebuilt before the node runs and its cursor
    // opens.
    if (Exec_Select* ex = es->current_query()) {
        if (populate_ird(stmt, ex) != 0) return SQL_ERROR;
    } else {
        empty_ird(stmt);
    }
    if (run_current(stmt) < 0) {
        (void)stmt_state_transition(1, stmt, SQL_API_SQLMORERESULTS, 0, 0, 0, 0);
        return SQL_ERROR;
    }
    // Worked out after loading: with two statements in the text, moving to the second leaves no
    // next node, so last is 1.
    const int last = es->has_next_exec() ? 0 : 1;
    const int has_result = es->has_cursor() ? 1 : 0;
    if (stmt_state_transition(1, stmt, SQL_API_SQLMORERESULTS, 1, last, has_result, 0) != 0)
        return SQL_ERROR;
    return static_cast<SQLRETURN>(loaded);
}

SQLRETURN close_cursor(Handle_Stmt* stmt) {
    if (stmt_state_transition(0, stmt, SQL_API_SQLCLOSECURSOR) != 0) return SQL_ERROR;
    // Released between the check and the transition, so a refused call leaves the cursor open. The
    // parse remains for another execute.
    release_exec(stmt);
    if (stmt_state_transition(1, stmt, SQL_API_SQLCLOSECURSOR) != 0) return SQL_ERROR;
    return SQL_SUCCESS;
}

SQLRETURN fetch(Handle_Stmt* stmt) {
    // A plain fetch is a scroll to the next rowset with offset 0, but carries its own function
    // code for the state machine.
    return fetch_scroll(stmt, SQL_API_SQLFETCH, SQL_FETCH_NEXT, 0);
}

SQLRETURN get_data(Handle_Stmt* stmt, SQLUSMALLINT column, SQLSMALLINT c_type, SQLPOINTER target,
                   SQLLEN buffer_length, SQLLEN* indicator) {
    if (stmt_state_transition(0, stmt, SQL_API_SQLGETDATA) != 0) return SQL_ERROR;
    if (buffer_length < 0) return POST_ERROR(stmt->error_header, SQL_ERROR_HY090);
    const Handle_Desc* ird = stmt->cur_imp_row;
    // Column 0 is the bookmark column and is valid only while bookmarks are switched on. Data
    // columns start at 1, so with 3 columns a request for 4 fails with 07009.
    if (column == 0 && stmt->use_bookmarks == SQL_UB_OFF)
        return POST_ERROR(stmt->error_header, SQL_ERROR_07009);
    if (ird && column > ird->count) return POST_ERROR(stmt->error_header, SQL_ERROR_07009);
    int interval_code = 0;
    // The caller leaves the type to the application row descriptor, so that descriptor must have a
    // record for the column; its interval code is taken along with the type.
    if (c_type == SQL_ARD_TYPE) {
        const Handle_Desc* ard = stmt->cur_app_row;
        if (!ard || !ard->fields || column > ard->count)
            return POST_ERROR(stmt->error_header, SQL_ERROR_07009);
        c_type = ard->fields[column].concise_type;
        interval_code = ard->fields[column].datetime_interval_code;
    }
    // A current row: the IRD records point at its values.
    const bool on_row = ird && ird->fields && ird->count >= 1 && ird->fields[1].value;
    if (!on_row) return POST_ERROR(stmt->error_header, SQL_ERROR_24000);
    int rc = extract_column(stmt, ird->fields, ird->count, column, c_type, interval_code, target,
                            buffer_length, indicator, indicator, 0);
    return static_cast<SQLRETURN>(rc);
}

SQLRETURN set_cursor_name(Handle_Stmt* stmt, const char* name, SQLSMALLINT length) {
    if (!name) return POST_ERROR(stmt->error_header, SQL_ERROR_HY009);
    if (stmt_state_transition(0, stmt, SQL_API_SQLSETCURSORNAME) != 0) return SQL_ERROR;
    if (length < 0 && length != SQL_NTS) return POST_ERROR(stmt->error_header, SQL_ERROR_HY090);
    std::string text =
        length == SQL_NTS ? std::string(name) : std::string(name, static_cast<size_t>(length));
    // The prefix tests look at the start only and are case-sensitive: "SQLCUR7" is refused,
    // "MYSQLCUR" is not. A name of exactly MAX_CURSOR_NAME characters is accepted.
    if (text.size() > MAX_CURSOR_NAME || text.rfind("SQLCUR", 0) == 0 ||
        text.rfind("SQL_CUR", 0) == 0) {
        return POST_ERROR(stmt->error_header, SQL_ERROR_34000);
    }
    Handle_Dbc* dbc = stmt->dbc;
    void* owner = get_stmt_by_cursor(dbc->cursor_list, text.c_str());
    // Names are unique within a connection. Setting a name this statement already holds is
    // allowed.
    if (owner && owner != stmt) return POST_ERROR(stmt->error_header, SQL_ERROR_3C000);
    int rc = insert_cursor_name(&dbc->cursor_list, &dbc->cursor_count, dbc->root_mem_handle, stmt,
                                text.c_str());
    if (rc == 1) return POST_ERROR(stmt->error_header, SQL_ERROR_3C000);
    if (rc < 0) return POST_ERROR(stmt->error_header, SQL_ERROR_HY001);
    // The handle's own copy is written only after the connection's list accepted the name, so a
    // failed call leaves the old one in place.
    snprintf(stmt->cursor_name, sizeof stmt->cursor_name, "%s", text.c_str());
    stmt->cursor_name_set = 1;
    return SQL_SUCCESS;
}

SQLRETURN get_cursor_name(Handle_Stmt* stmt, char* buffer, SQLSMALLINT buffer_length,
                          SQLSMALLINT* length) {
    if (buffer_length < 0 && !buffer) return POST_ERROR(stmt->error_header, SQL_ERROR_HY090);
    if (stmt_state_transition(0, stmt, SQL_API_SQLGETCURSORNAME) != 0) return SQL_ERROR;
    Handle_Dbc* dbc = stmt->dbc;
    const char* name = get_cursor_name(dbc->cursor_list, stmt);
    // A name is generated on the first request and registered with the connection, so later calls
    // return the same one.
    if (!name) {
        char generated[MAX_CURSOR_NAME + 1];
        generate_cursor_name(generated, sizeof generated);
        if (insert_cursor_name(&dbc->cursor_list, &dbc->cursor_count, dbc->root_mem_handle, stmt,
                               generated) != 0) {
            return POST_ERROR(stmt->error_header, SQL_ERROR_HY001);
        }
        snprintf(stmt->cursor_name, sizeof stmt->cursor_name, "%s", generated);
        stmt->cursor_name_set = 1;
        // Looked up again because generated goes out of scope at the end of this block; the
        // pointer must refer to the list's own entry.
        name = get_cursor_name(dbc->cursor_list, stmt);
    }
    // A return of 1 means the name did not fit the buffer and is reported as truncation.
    if (copy_str_buffer(buffer, buffer_length, length, name) == 1) {
        return POST_ERROR(stmt->error_header, SQL_ERROR_01004);
    }
    return SQL_SUCCESS;
}

}  // namespace odbc
