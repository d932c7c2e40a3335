// Row production of one query specification: its tables scanned through the
// data access layer in a nested loop, the conditions the source can take
// handed to each scan, the WHERE clause checked on every combination, and
// the result columns computed for the rows that qualify.
//
// Order: Query(statement, ex) -> setup() -> fetch() ... -> (destroyed).
// setup() makes the row values of every table, plans each table's
// conditions and positions the loop before the first combination; fetch()
// returns the next result row (0 or 1), 100 at the end, -1 after an error.
//
// Loop order is FROM order: the first table is the outermost loop. An inner
// table's scan is started again for every new row of the tables outside it,
// with conditions that carry those rows' values, so a join on a key becomes
// one keyed request per outer row instead of a scan.
//
// Conditions handed to a scan (per table, from the WHERE clause's AND
// terms): a comparison (=, <>, <, <=, >, >=) of one of the table's columns
// with an expression that reads no column of that table or of a table
// inside it in the loop; the expression is evaluated when the scan starts
// and converted to the column's type (a value that does not convert is not
// handed over). When the whole WHERE clause is an OR of such comparisons on
// a one-table query and the source takes alternatives, they are handed over
// as alternatives. The WHERE clause is always evaluated in full on every
// combination, so a source may apply any subset of what it is given.
#pragma once

#include <memory>
#include <vector>

#include "engine/exec_records.h"

class DiagSink;

namespace engine {

class Statement;
class Evaluator;

class Query {
  public:
    Query(Statement& statement, Exec_Select* ex);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    int setup();
    int fetch();

    int column_count() const { return ex_->select_list_count; }
    // Result column i (1-based) of the current row.
    Value* result(int i) const;

    // The current value of a column reference of this query (null when the
    // reference is not to one of its tables).
    Value* column_value(const ColumnName& column);

    // For the sorting stages built on a query (sort_stage.h): the next
    // qualifying row with nothing computed (0 or 1, 100, -1); the result
    // columns of the current row (0 or -1); an expression or condition in
    // the query's context; the current values of table t's columns (null
    // for a column the query does not read); no row limit (the stage on top
    // applies it).
    int next_row();
    int compute_row() { return compute_result(); }
    Value* evaluate(const void* expr);
    int check(const void* condition);
    void set_feeding(bool feeding);
    std::vector<Value*>* table_values(int t);
    void drop_row_limit() { row_limit_ = 0; }

    Exec_Select* exec() const { return ex_; }
    MemHandle pool() const { return pool_; }
    Statement& statement() { return statement_; }

  private:
    struct Scan;

    int start_table(size_t t);
    int fetch_table_row(size_t t);
    int next_combination();
    int read_row(Scan& scan);
    int compute_result();
    void plan_conditions();
    bool qualifies(int* rc);
    void close_scans();

    Statement& statement_;
    Exec_Select* ex_;
    MemHandle pool_ = nullptr;
    std::vector<std::unique_ptr<Scan>> scans_;
    std::vector<Value*> results_;
    std::unique_ptr<Evaluator> evaluator_;
    bool positioned_ = false;
    bool exhausted_ = false;
    bool no_from_done_ = false;
    long rows_delivered_ = 0;
    long row_limit_ = 0;
    bool or_to_source_ = false;
    bool aggregates_ = false;
    bool dead_end_ = false;        // a constant AND term of WHERE is not TRUE
    bool dead_end_error_ = false;  // evaluating it failed (posted)  // select-list aggregates
                                   // without GROUP BY: one row
};

}  // namespace engine
