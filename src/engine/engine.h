// The execution engine's entry: runs the statements validation turned into
// exec nodes, one statement handle at a time.
//
// The call layer owns one engine::Statement per statement handle and hands
// it a StatementHost: what the engine needs from the handle (diagnostics,
// the connection's data access, attributes, parameter values). The engine
// never calls back into the call layer otherwise.
//
// Order of calls:
//   load_first_exec(header)            after validation (prepare, exec direct)
//   release_exec() -> initialise_exec() at each execution
//   fetch() ...                         one result row at a time
//   release_exec()                      close cursor, free, re-execute
//   load_next_exec() -> initialise_exec()   SQLMoreResults
//
// Results: 0 success, 1 success with a diagnostic, 100 no (more) data, -1
// error (the diagnostic is on the host's sink).
#pragma once

#include <ctime>
#include <memory>
#include <vector>

#include "engine/catalog.h"
#include "engine/exec_records.h"
#include "support/diag_sink.h"

namespace dal {
class DataAccess;
}

namespace engine {

// What the engine asks of the statement it runs on.
class StatementHost {
  public:
    virtual ~StatementHost() = default;

    // Diagnostics of the statement; its deadline check posts HYT00.
    virtual DiagSink& diag() = 0;
    // The same diagnostics as the list the evaluator posts in.
    virtual ErrorHeader* diagnostics() = 0;
    // The connection's data access (null when not connected).
    virtual dal::DataAccess* data_access() = 0;
    // Memory for the values of an execution (released with the statement).
    virtual MemHandle pool() = 0;
    // SQL_ATTR_QUERY_TIMEOUT in seconds (0: none).
    virtual int query_timeout() const = 0;
    // SQL_ATTR_MAX_ROWS (0: no limit).
    virtual int max_rows() const = 0;
    // The connection's "UID" attribute, or null.
    virtual const char* user() const = 0;
    // The connection's current catalog (SQL_ATTR_CURRENT_CATALOG as set by
    // the application), or null.
    virtual const char* current_catalog() const { return nullptr; }
    // The converted value of parameter marker n (1-based); null when the
    // marker has no bound value.
    virtual Value* parameter(int n) = 0;
    // A connection attribute (work_dir_path, work_mem_size, ...); null when
    // the connection has none.
    virtual const char* setting(const char* /*key*/) const { return nullptr; }
    // With an array of parameter sets: moves parameter() on to the next set
    // once the rows of the current one are exhausted; false at the end.
    virtual bool next_parameter_set() { return false; }
    // The row a connection's cursor stands on (UPDATE ... WHERE CURRENT OF):
    // CURSOR_ON_ROW with the cursor's query and the row's result values
    // (column 1 first); CURSOR_UNKNOWN when no statement of the connection
    // holds a fetched query under that name; CURSOR_OFF_ROW when it stands
    // before the first or after the last row.
    enum CursorRow { CURSOR_ON_ROW = 0, CURSOR_UNKNOWN = 1, CURSOR_OFF_ROW = 2 };
    virtual int cursor_row(const char* /*name*/, const Exec_Select** /*query*/,
                           std::vector<Value*>* /*row*/) {
        return CURSOR_UNKNOWN;
    }
};

class Query;      // the running execution of one query (query.h)
class RowStream;  // the sorting stages over a query's rows (sort_stage.h)

// The engine's side of one statement handle.
class Statement {
  public:
    explicit Statement(StatementHost& host);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Makes the first exec node of header current (after validation).
    // 0, or -1 with "null list in load_first_exec()".
    int load_first_exec(Exec_Header* header);
    // Makes the next exec node current: 0, or 100 when the list is done.
    int load_next_exec();
    // Drops the exec list (the parse memory that holds it is going away).
    void forget_exec();

    // The current exec node's tag (0 without one) and, for a query, its
    // record.
    int current_tag() const;
    Exec_Select* current_query() const;
    // True when exec nodes follow the current one.
    bool has_next_exec() const;

    // Executes the current node: 0, 1, 100, -1.
    int initialise_exec();
    // The next result row: 0 or 1 with the row in column_value(), 100 at
    // the end, -1 after an error.
    int fetch();
    // Result column i (1-based) of the current row; null before a row.
    Value* column_value(int i) const;
    int result_column_count() const;
    // True while an execution holds a cursor (a query was executed and not
    // released).
    bool has_cursor() const;
    // Rows changed by the last data-changing statement.
    long row_count() const { return row_count_; }
    // Adds rows changed by the running statement (write.h).
    void add_row_count(long rows) { row_count_ += rows; }
    // Releases what the last execution built.
    void release_exec();

    // Runs a catalog function (engine/catalog.h) in place of an exec node:
    // its rows are then read with fetch() and column_value() like a
    // query's. 0, 1 (with a warning), or -1 with the diagnostic posted.
    int query_catalog(const CatalogRequest& request);

    // EXPLAIN: executing the current node answers with the requests it
    // would send instead (explain.h).
    void set_explain(bool explain) { explain_ = explain; }
    bool explain() const { return explain_; }

    // Execution time stamp (CURRENT_DATE and kin) and deadline (0: none).
    time_t timestamp() const { return timestamp_; }
    time_t deadline() const { return deadline_; }
    StatementHost& host() { return host_; }

  private:
    int run_explain();

    StatementHost& host_;
    Exec_Header* header_ = nullptr;
    ListCell* current_ = nullptr;  // cell of the current exec node
    std::unique_ptr<Query> query_;
    std::unique_ptr<RowStream> sorted_;  // GROUP BY, DISTINCT, ORDER BY, UNION
    std::unique_ptr<CatalogResult> catalog_;
    long row_count_ = 0;
    bool explain_ = false;
    time_t timestamp_ = 0;
    time_t deadline_ = 0;
};

}  // namespace engine
