// Writes to Xero: the backend cursor's insert, update_row and delete_row.
//
// Xero takes no SQL: each row the engine changes becomes one exchange with
// the record's collection.
//   insert   a new record document built from the row's values, sent with
//            PUT to the collection;
//   update   the record read with GET (by its id in the path, or by Xero's
//            "where" filter on the key column), the changed columns written
//            into the returned record's elements, and the record element
//            sent back with POST (PUT for tables that take updates that way);
//   delete   DELETE of the record.
// Child tables (line items and the like) are read-only: their rows are
// written through the parent's XML column (Invoices.LineItems ...), whose
// value is a whole element.
//
// Every write first makes the session's query cache stale, so that later
// reads see the change, and records its outcome (bke_info::last_write, the
// LastId table).
//
// Exactly once: every PUT and POST carries an Idempotency-Key made for the
// row. When no complete reply comes back (connection lost, reply cut off,
// timeout) or Xero answers with a server error (5xx), the same request, key
// included, is sent again, up to WRITE_ATTEMPTS times in all; Xero answers a
// repeated key with the first request's reply and does not write twice.
// Reads and deletes are resent the same way (they change nothing twice); a
// delete answered 404 ("already gone") counts as the row deleted only when it
// was a resend.
//
// Diagnostics (SQLSTATE HY000, the driver's name) go to the sink of the
// calling cursor; a Xero validation failure gives one record per message.
#pragma once

#include <string>

#include "dal/records.h"
#include "support/diag_sink.h"

struct bke_info;

namespace xero {

// Sends of one write request in all (the first and the resends).
inline constexpr int WRITE_ATTEMPTS = 3;

// The DAL results of the cursor operations (dal/source.h): DAL_SUCCESS with
// *change_count raised by the rows written, DAL_ERROR after a diagnostic,
// DAL_TABLE_NOT_FOUND (nothing posted) for a name that is no Xero table.
int write_insert(bke_info& session, DiagSink& diag, const BKETABLEINFO& dti, int qualifier_count,
                 const QueryQualifier* qualifiers, int* change_count);
int write_update(bke_info& session, DiagSink& diag, const BKETABLEINFO& dti, int key_count,
                 const QueryQualifier* keys, int modifier_count, const QueryQualifier* modifiers,
                 int* change_count);
int write_delete(bke_info& session, DiagSink& diag, const BKETABLEINFO& dti, int key_count,
                 const QueryQualifier* keys, int* change_count);

// An INSERT into the API table: the bytes of RAWRequestBody sent with PUT
// or POST (Method) to URL, a path under the API's base address (checked as
// for API queries: report::safe_api_path). Neither the
// query cache nor the last write's outcome is touched.
int write_api_insert(bke_info& session, DiagSink& diag, int qualifier_count,
                     const QueryQualifier* qualifiers, int* change_count);

// The LastId table's one record, a reply document with the record at
// "/Response/Reports/Report": Code (the last write's reply status, 0 before
// any write), LastId (empty when none), and Status and LastMessage when
// known, texts escaped.
std::string last_write_document(const bke_info& session);

// A new Idempotency-Key: 32 random hexadecimal digits in the 8-4-4-4-12
// form of a GUID.
std::string new_idempotency_key();

}  // namespace xero
