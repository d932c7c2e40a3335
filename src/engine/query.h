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
#include <set>
#include <string>
#include <vector>

#include "dal/source.h"
#include "engine/exec_records.h"
#include "engine/join_plan.h"

class DiagSink;
class SubqueryRows;

namespace engine {

class Statement;
class Evaluator;

// One request a query would send (EXPLAIN): the table whose scan sends it
// and the request. A request sent once per row of the tables outside it in
// the loop shows those rows' values as placeholders ("{Table.Column}").
struct PlannedStep {
    std::string table;
    dal::PlannedRequest request;
};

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
    // After setup(), instead of fetch(): the requests the query's scans
    // would send, in loop order, then those of its subqueries, appended to
    // out; nothing is read. 0, or -1 after an error (posted).
    int plan(std::vector<PlannedStep>& out);

    int column_count() const { return ex_->select_list_count; }
    // Result column i (1-based) of the current row.
    Value* result(int i) const;

    // The current value of a column reference of this query or, for an outer
    // reference of a subquery, of the enclosing query it names (null when
    // the reference is to neither).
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
    // Before setup(): GROUP BY, HAVING, DISTINCT, ORDER BY and UNION are
    // taken care of above this query.
    void allow_sorting() { sorting_allowed_ = true; }
    // Before setup(), for a query of one table: ask its source for the rows
    // in the order of keys (columns of that table). source_ordered(): once
    // the scan has started (after the first fetch), the source said it
    // returns every row in that order.
    void request_source_order(std::vector<dal::OrderKey> keys) { source_order_ = std::move(keys); }
    bool source_ordered() const;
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
    struct Filter {
        const void* expr;
        int context;  // group whose condition it is, -1 at the top
        int depth;    // that group's depth, 0 at the top
    };

    int start_table(size_t t);
    int make_qualifiers(Scan& scan, std::vector<QueryQualifier>& quals,
                        std::vector<Value*>& values);
    int plan_table(size_t t, bool per_outer_row, std::vector<PlannedStep>& out);
    int start_source(Scan& scan, std::vector<QueryQualifier>& quals);
    bool like_condition_value(const LikePredicate& like, Value** out);
    int fetch_table_row(size_t t);
    int next_combination();
    int read_row(Scan& scan);
    // Joins: the loop's levels (see join_plan.h).
    void plan_order();
    void read_indexes();
    int start_level(size_t level);
    int advance_level(size_t level);
    bool in_null(int group) const;
    int pass_filters(size_t level);
    std::string row_identity(size_t table);
    int next_unmatched();
    int compute_result();
    void plan_conditions();
    bool qualifies(int* rc);
    void close_scans();

    Statement& statement_;
    Exec_Select* ex_;
    Query* parent_ = nullptr;
    MemHandle pool_ = nullptr;
    std::vector<std::unique_ptr<Scan>> scans_;  // one per table, in FROM order
    FromShape shape_;
    std::vector<TableIndexes> indexes_;  // per table
    std::vector<int> order_;             // table per loop level, outermost first
    std::vector<std::vector<Filter>> level_filters_;
    std::vector<int> group_at_start_;              // per level: the group starting there, or -1
    std::vector<std::vector<int>> groups_ending_;  // per level, innermost first
    std::vector<char> group_found_, group_null_;
    size_t level_ = 0;
    std::set<std::string> full_matched_;  // FULL join: right-side rows that matched
    bool full_pass_ = false;
    std::vector<Value*> results_;
    std::unique_ptr<Evaluator> evaluator_;
    std::vector<std::unique_ptr<Subquery>> subqueries_;
    // EXPLAIN: the placeholder values of this query's and its enclosing
    // queries' columns, each with the name it stands for.
    std::vector<std::pair<std::string, std::string>> placeholders_;
    // The statement's query only: complete scans of subqueries' tables by
    // table and conditions, and how many rows they hold together.
    std::map<std::string, std::unique_ptr<ScanMemo>> memos_;
    size_t memo_rows_ = 0;
    bool sorting_allowed_ = false;
    std::vector<dal::OrderKey> source_order_;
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
