// The stages between a query's row production and the statement's fetch
// that need its rows sorted: GROUP BY with HAVING, SELECT DISTINCT, UNION
// (with or without ALL) and ORDER BY.
//
// Each member of a UNION is one engine::Query. Above it, per member:
// grouping (its qualifying rows sorted on the GROUP BY items with the
// columns they read, each group's aggregates fed from its records, HAVING
// tested on the complete group), then DISTINCT (the result rows sorted on
// every column, repeated rows dropped). Above the members, for the
// statement: the members read one after another; when a UNION without ALL
// joins them, the rows of every member up to the last such UNION are sorted
// on every column with repeats dropped (UNION ALL after it only appends);
// then ORDER BY sorts the rows on its items. All sorts are filled when the
// statement executes; fetching only reads. Sorted rows are kept as value
// images (support/value.h) in the sort's work files, never as a whole in
// memory.
//
// An ORDER BY of the statement's own query over one base table, without
// grouping, DISTINCT, UNION or aggregates, whose items are all plain columns
// of numbers, dates, timestamps or bits of that table, is first asked of the
// table's source (dal::Cursor::start_ordered_query). When the source takes
// it (known once the first row is read, at execution) the rows stream to
// the application as the source returns them, with no sort; otherwise they
// are sorted as below.
//
// NULLs come first in ascending order and last in descending order (they
// sort before every value); text sorts by its bytes (UTF-8: by code point),
// dates, times and timestamps chronologically, numbers by value, booleans
// false before true.
#pragma once

#include <memory>
#include <vector>

#include "dal/source.h"
#include "engine/exec_records.h"

namespace engine {

class Statement;
class Query;

// A stream of result rows.
class RowStream {
  public:
    virtual ~RowStream() = default;
    // The next row: 0 or 1 (a diagnostic was posted), 100 at the end, -1
    // after an error (posted).
    virtual int fetch() = 0;
    // Result column i (1-based) of the current row.
    virtual Value* result(int i) const = 0;
};

// Whether the statement's query (its first member) needs the stages.
bool needs_sort_stage(const Exec_Select* head);

// The ORDER BY of the statement's query as keys its one table's source can
// be asked to order by (see above); false when the engine must sort.
bool source_order_keys(const Exec_Select* head, std::vector<dal::OrderKey>* keys);

// Sets up every member of the query, fills the sorts and returns the rows
// in *out: 0 or 1, or -1 after an error (posted; nothing is kept). parent:
// the query a subquery is run for (its rows are not limited by
// SQL_ATTR_MAX_ROWS), or null for the statement's own query.
int open_sorted_query(Statement& statement, Exec_Select* head, std::unique_ptr<RowStream>* out,
                      Query* parent = nullptr);

}  // namespace engine
