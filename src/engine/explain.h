// EXPLAIN <statement>: the requests a SELECT would send to the data source,
// found by a dry run of its scans, as a result set built in memory; nothing
// is read.
//
// One row per request, in the order the query would send them: the loop's
// tables outermost first (the join plan's order), then its subqueries'.
// Columns:
//   STEP        1, 2, ...
//   TABLE_NAME  the table whose scan sends it (its correlation name if any)
//   METHOD      "GET" (the API table: its own method)
//   PATH        relative to the API base ("Invoices", "Contacts/{id}")
//   PARAMETERS  the query string as sent, encoded; NULL without one
//   PAGES       requests its pages take where known (1 for a keyed look-up,
//               an id list, a report, an unpaged collection); NULL for a
//               paged scan, which reads until a page is not full
//   KIND        "scan", "keyed look-up", "ids", "report", "api", "per row"
//               (once per row the table returns), "per outer row" (once per
//               row of the tables outside it: a template whose "{Table.Column}"
//               placeholders stand for those rows' values)
//   CACHED      1 when the query cache would answer it now, 0 when not,
//               NULL when that depends on rows not yet read
#pragma once

#include "engine/catalog.h"

namespace engine {

// The result columns of EXPLAIN, described like a catalog function's.
const CatalogDefinition& explain_definition();

}  // namespace engine
