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
//
// Subqueries (EXISTS, IN, quantified and scalar comparisons) run as queries
// of their own with this one as parent; a column of an enclosing query reads
// that query's current row, and a comparison with one is handed to the
// subquery's scan like a constant. A subquery's scans with the same
// conditions share one read of the source for the whole statement.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/exec_records.h"

class DiagSink;
class SubqueryRows;

namespace engine {

class Statement;
class Evaluator;

class Query {
  public:
    // parent: the query whose rows a subquery is evaluated for (null for a
    // statement's own query).
    Query(Statement& statement, Exec_Select* ex, Query* parent = nullptr);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    int setup();
    int fetch();

    int column_count() const { return ex_->select_list_count; }
    // Result column i (1-based) of the current row.
    Value* result(int i) const;

    // The current value of a column reference of this query or, for an outer
    // reference of a subquery, of the enclosing query it names (null when
    // the reference is to neither).
    Value* column_value(const ColumnName& column);

    // Rows of subquery q of this query for the current row. An uncorrelated
    // subquery runs once per execution; a correlated one runs again only
    // when an outer value it reads has changed (*rerun, when given, says
    // so). Rows are read from the source only as far as they are asked for
    // and kept for the next evaluation. Null after an error (posted).
    std::unique_ptr<SubqueryRows> subquery_rows(const QuerySpecification& q, bool* rerun);

    Exec_Select* exec() const { return ex_; }
    MemHandle pool() const { return pool_; }
    Statement& statement() { return statement_; }

  private:
    struct Scan;
    struct Subquery;
    class SubqueryCursor;
    struct ScanMemo;

    Value* own_value(const ColumnName& column);
    Query* ancestor(int levels);
    Query& root() { return parent_ ? parent_->root() : *this; }
    bool memo_allowed(const Scan& scan) const;
    int fetch_memo_row(Scan& scan);
    int memory_error();
    bool outer_values_changed(Subquery& sub);
    int run_subquery(Subquery& sub);
    int read_subquery_row(Subquery& sub);

    int start_table(size_t t);
    int start_source(Scan& scan, std::vector<QueryQualifier>& quals);
    bool like_condition_value(const LikePredicate& like, Value** out);
    int fetch_table_row(size_t t);
    int next_combination();
    int read_row(Scan& scan);
    int compute_result();
    void plan_conditions();
    bool qualifies(int* rc);
    void close_scans();

    Statement& statement_;
    Exec_Select* ex_;
    Query* parent_ = nullptr;
    MemHandle pool_ = nullptr;
    std::vector<std::unique_ptr<Scan>> scans_;
    std::vector<Value*> results_;
    std::unique_ptr<Evaluator> evaluator_;
    std::vector<std::unique_ptr<Subquery>> subqueries_;
    // The statement's query only: complete scans of subqueries' tables by
    // table and conditions, and how many rows they hold together.
    std::map<std::string, std::unique_ptr<ScanMemo>> memos_;
    size_t memo_rows_ = 0;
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
