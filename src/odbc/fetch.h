// Fetching: the cursor of an executed query, its rowsets, the copying of
// rows into the application's bound buffers, positioning within a rowset
// and the internal forms of SQLFetch, SQLFetchScroll, SQLExtendedFetch and
// SQLSetPos.
//
// Every query execution gets a rowset (engine/rowset.h) right after the
// engine set it up (open_cursor): forward-only when the statement's cursor
// type is forward-only, static otherwise. The driver builds no keyset-driven
// or dynamic cursor: asking for one gives a static cursor, read-only, and
// the execution reports "01S02" Option value changed, as it does when a
// static cursor is asked for with a concurrency other than read-only.
//
// A fetch computes the first record of the new rowset from the orientation
// by the ODBC cursor positioning rules, then reads up to the rowset size
// records (ARD array size; SQL_ROWSET_SIZE for SQLExtendedFetch) and copies
// each into row i of the bound buffers (row-wise or column-wise, with the
// bind offset), setting the row status array and the rows-fetched count.
// The current row for SQLGetData is the first row of the rowset until
// SQLSetPos positions on another.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>

#include "engine/rowset.h"
#include "odbc/handles.h"

namespace odbc {

// Where the statement's cursor stands.
struct CursorState {
    std::unique_ptr<engine::Rowset> rowset;
    int64_t rowset_start = 0;  // first record of the current rowset; 0 = before the start
    int rowset_rows = 0;       // records in the current rowset
    int last_size = 1;         // rowset size of the last fetch
    bool after_end = false;
    // The arguments of the call running on the asynchronous worker.
    SQLSMALLINT async_orientation = SQL_FETCH_NEXT;
    SQLLEN async_offset = 0;
    SQLSETPOSIROW async_row = 0;
    SQLUSMALLINT async_operation = 0;
    SQLUSMALLINT async_lock_type = 0;
};

// The cursor state of a statement (statement.cpp).
CursorState& cursor_state(Handle_Stmt* stmt);

// Opens the cursor of the execution the engine just set up: 0, 1 with
// "01S02" posted when the cursor attributes were changed, -1.
[[nodiscard]] int open_cursor(Handle_Stmt* stmt);
// Closes it (before the execution is released).
void close_cursor_rowset(Handle_Stmt* stmt);

// Applies the transition of a fetch whose result is rc (a finished
// asynchronous fetch collected, or a synchronous one): rc, or SQL_ERROR.
SQLRETURN finish_fetch(Handle_Stmt* stmt, int function, SQLRETURN rc);
// With SQL_ATTR_ASYNC_ENABLE on, SQLFetch, SQLFetchScroll and SQLSetPos run
// on a worker and the first call answers SQL_STILL_EXECUTING.
// function: SQL_API_SQLFETCH, SQL_API_SQLFETCHSCROLL or
// SQL_API_SQLEXTENDEDFETCH (its state rows and transition).
SQLRETURN fetch_scroll(Handle_Stmt* stmt, int function, SQLSMALLINT orientation, SQLLEN offset);
SQLRETURN extended_fetch(Handle_Stmt* stmt, SQLUSMALLINT orientation, SQLLEN offset,
                         SQLULEN* row_count, SQLUSMALLINT* row_status);
SQLRETURN set_pos(Handle_Stmt* stmt, SQLSETPOSIROW row, SQLUSMALLINT operation,
                  SQLUSMALLINT lock_type);

}  // namespace odbc
