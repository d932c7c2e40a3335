// Result and parameter descriptors of prepared statements, and the record
// pools of descriptors (desc_results.cpp).
#pragma once

#include "dal/records.h"
#include "engine/exec_records.h"
#include "odbc/handles.h"

struct Desc_Field;

// Gives a record the type fields of a column type; the updatable flag is
// copied only for a row descriptor.
void describe_from_type(Desc_Field& f, const ColumnDataType& t, bool row_descriptor);

// Empties a descriptor: a fresh record pool, count 0. 0, or -1 with HY001
// posted on the connection.
[[nodiscard]] int create_pd(Handle_Desc* desc);
// Releases the values attached to the records, then the record pool.
int release_pd(Handle_Desc* desc);

// Describes the query's result columns into the statement's IRD. 0, or -1
// with HY001 posted on the statement.
[[nodiscard]] int populate_ird(Handle_Stmt* stmt, const Exec_Select* ex);
// Describes a fixed result (a catalog function's, EXPLAIN's) into the
// statement's IRD (catalog.cpp). 0, or -1 with the diagnostic posted.
namespace engine {
struct CatalogDefinition;
}
[[nodiscard]] int describe_fixed_result(Handle_Stmt* stmt, const engine::CatalogDefinition& def);
// Drops the IRD's records (a statement without a result set).
void empty_ird(Handle_Stmt* stmt);
