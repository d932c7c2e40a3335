// The call layer's side of statement execution: each statement handle owns
// a StatementRuntime (created on its first statement text) that joins the
// handle to the engine's Statement, and the internal forms of the statement
// calls (prepare, execute, fetch, close) shared by the narrow, wide and
// ODBC 2 entry points.
#pragma once

#include <sql.h>

#include "odbc/handles.h"

namespace engine {
class Statement;
}

namespace odbc {

// The engine statement of a handle, created on first use (throws
// std::bad_alloc when memory runs out).
engine::Statement& engine_statement(Handle_Stmt* stmt);
// The statement of the connection whose cursor has this name, when it has
// fetched from a query (states S6 and S7); else null.
Handle_Stmt* fetched_cursor(Handle_Dbc* dbc, const char* name);
// Releases the runtime (statement release).
void destroy_statement_runtime(Handle_Stmt* stmt);

// Releases the statement's current execution and its cursor; the IRD
// records keep their description but lose their values.
void release_exec(Handle_Stmt* stmt);
// Frees the statement's parse and its exec list.
void discard_parse(Handle_Stmt* stmt);

// The internal forms. They expect a checked handle whose diagnostics the
// entry point has cleared.
SQLRETURN prepare(Handle_Stmt* stmt, const char* text, SQLINTEGER length);
SQLRETURN exec_direct(Handle_Stmt* stmt, const char* text, SQLINTEGER length);
// Takes in the text of an execute direct without executing it (the
// asynchronous path executes on a worker).
SQLRETURN prepare_for_direct(Handle_Stmt* stmt, const char* text, SQLINTEGER length);
SQLRETURN execute(Handle_Stmt* stmt);
// Executes the current exec node and opens its cursor (the work of execute
// and execute direct after the text is taken in): 0, 1, 100, -1.
int run_current(Handle_Stmt* stmt);
SQLRETURN num_result_cols(Handle_Stmt* stmt, SQLSMALLINT* count);
SQLRETURN row_count(Handle_Stmt* stmt, SQLLEN* count);
SQLRETURN more_results(Handle_Stmt* stmt);
SQLRETURN close_cursor(Handle_Stmt* stmt);
SQLRETURN fetch(Handle_Stmt* stmt);
SQLRETURN get_data(Handle_Stmt* stmt, SQLUSMALLINT column, SQLSMALLINT c_type, SQLPOINTER target,
                   SQLLEN buffer_length, SQLLEN* indicator);
SQLRETURN set_cursor_name(Handle_Stmt* stmt, const char* name, SQLSMALLINT length);
SQLRETURN get_cursor_name(Handle_Stmt* stmt, char* buffer, SQLSMALLINT buffer_length,
                          SQLSMALLINT* length);

}  // namespace odbc
