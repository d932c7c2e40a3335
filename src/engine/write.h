// Execution of the statements that return no rows: INSERT (VALUES, DEFAULT
// VALUES, or a query), searched UPDATE and DELETE, COMMIT and ROLLBACK,
// CREATE/DROP USER and the definition statements (CREATE/DROP TABLE,
// CREATE/DROP INDEX, ALTER TABLE ADD/DROP).
//
// Interface: run_write_statement(statement, exec node), called by
// Statement::initialise_exec for every exec node that is not a query.
//
// Rows go to the data source one at a time through the data access layer
// (insert, update_row, delete_row). UPDATE and DELETE, and INSERT with a
// query, first read every row their query selects (an internal statement
// over the statement's own host, without its row limit), so rows changed by
// the statement never feed its own query; then each row is changed by its
// key. A row the data source refuses ends the statement with an error: rows
// changed before it stay changed and are counted in the row count, the data
// source's diagnostics carry the refused row's number (SQL_DIAG_ROW_NUMBER,
// counted from 1 in the order the rows were read), and a last record says
// how many rows were written and that no later row was sent. A query
// timeout that passes between rows stops the statement the same way (HYT00).
//
// Definition statements are handed to the data source, which refuses them
// in this system; the engine posts nothing of its own for a refusal.
#pragma once

#include <vector>

#include "engine/exec_records.h"
#include "support/value.h"

namespace engine {

class Statement;

// run_write_statement's answer for an exec node it does not run.
inline constexpr int WRITE_NOT_HANDLED = -2;

// Runs the exec node: 0, 1 (success with a diagnostic), 100 (INSERT from a
// query without rows; DELETE that selected no row), -1 (diagnostic posted),
// or WRITE_NOT_HANDLED. Row counts are added with Statement::add_row_count.
int run_write_statement(Statement& statement, void* node);

// Changes of the row a cursor stands on (SQLSetPos). The cursor's query must
// read one table with key columns and return every key column as a plain
// column; the record changed is the one whose key the row holds.
bool cursor_updatable(const Exec_Select* query);

// One new value of a cursor's row: its 1-based result column.
struct RowChange {
    int result_column;
    Value* value;
};

// Writes the new values (columns of the table that are not key columns; any
// other column must keep its value, else "Column not updatable") or deletes
// the record. row: the cursor's current result values, column 1 first. 0, or
// -1 with the diagnostic on the cursor statement's host.
int update_cursor_row(Statement& cursor, const std::vector<Value*>& row,
                      const std::vector<RowChange>& changes);
int delete_cursor_row(Statement& cursor, const std::vector<Value*>& row);

}  // namespace engine
