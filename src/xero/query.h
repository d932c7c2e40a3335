// Scans of Xero tables: one per backend cursor while it serves a query.
//
// Order: query_start (the table and the conditions the engine hands over)
// -> query_fetch / query_get_data ... -> query_reset. The cursor's
// start_query, fetch and get_data (bke_iter.cpp) call these.
//
// Starting: conditions on the record id become the request path
// (Collection/{id}); conditions on plain columns and timestamps become Xero's
// "where" filter (every value written as a literal: strings quoted with
// their quotes and backslashes escaped, GUIDs as Guid("..."), dates as
// DateTime(...)); LIKE patterns on text columns become StartsWith, Contains
// and EndsWith of their fixed ASCII parts (Xero ignores letter case there
// as the engine's LIKE does, so every matching row is asked for). An OR of
// "=" on the record id of a collection that takes IDs becomes IDs lists, as
// many ids a request as one query string (2,048 characters) holds; other
// ORs are one filter of OR-ed terms when that fits in one query string, else
// a scan. The Offset pseudo-column becomes the "offset" parameter
// and ModifiedAfter the If-Modified-Since header. Columns Xero cannot filter
// on (nested, ignored, counts) are left to the engine, which re-checks every
// condition on the rows it receives. Replies are kept in the session's query
// cache (query_cache.h) under the request text.
//
// Fetching: one row per record at the table's record path, or per child
// element for child tables (the parent's columns repeat on every child row).
// Paged tables ask for the next page only after a full page: pages of the
// data source's page_size (pageSize, default 1000) on the collections that
// take it, of Xero's 100 elsewhere; offset tables (Journals) for the next
// batch after the last JournalNumber.
//
// Report tables (report.h): "=" conditions on parameter columns become the
// report's query parameters and the reply is flattened into plain records;
// BankStatement without an account reads every bank account's statement;
// the API table passes one request through and returns its outcome.
//
// Reading: a column's element is found by its path under the record (or the
// child element) and its text read as a value of the column's own type.
#pragma once

#include <sql.h>

#include <memory>
#include <string>
#include <vector>

#include "dal/records.h"
#include "dal/source.h"
#include "support/diag_sink.h"

struct bke_info;
struct QueryScan;

struct QueryScanDeleter {
    void operator()(QueryScan* scan) const;
};
using QueryScanPtr = std::unique_ptr<QueryScan, QueryScanDeleter>;

QueryScanPtr query_scan_new();

// One key of the order a scan's rows are asked for in: a column by its SQL
// name and its direction.
struct ScanOrderKey {
    std::string column;
    bool descending = false;
};

// DAL_SUCCESS or DAL_ERROR (a diagnostic posted on diag, which must outlive
// the scan's use). A negative qualifier_count means the conditions are joined
// by OR. order: the rows are wanted in that order (query_ordered then says
// whether they come so).
int query_start(QueryScan* scan, bke_info& session, DiagSink& diag, const BKETABLEINFO& dti,
                int qualifier_count, QueryQualifier** qualifiers,
                const std::vector<ScanOrderKey>* order = nullptr);
// The started scan returns its rows in the order query_start was asked for:
// every request carries Xero's "order" (Xero sorts the whole selection
// before cutting it into pages), or the scan reads at most one record. Xero
// orders text without regard to case and Guids otherwise than as text, and
// where it puts absent elements is not known: only columns of numbers,
// dates, timestamps and booleans are sent, each a top-level element of the
// record that Xero fills on every record (Invoices' and CreditNotes' dates
// and totals, the UpdatedDateUTC of the collections that take "order"),
// and only on requests of one collection read by pages or whole.
bool query_ordered(const QueryScan* scan);
// A dry run of query_start: the requests it would send, in order, appended
// to out (the first of each scan; an id list's further requests; a
// template for requests made once per row), with nothing sent. The scan is
// left reset. DAL_SUCCESS or DAL_ERROR (posted).
int query_plan(QueryScan* scan, bke_info& session, DiagSink& diag, const BKETABLEINFO& dti,
               int qualifier_count, QueryQualifier** qualifiers,
               const std::vector<ScanOrderKey>* order, std::vector<dal::PlannedRequest>& out);
// Positions on the row named by key values (0-based column ids): the record
// by its id (or a filter on the first key column), then the child by its
// position or id. DAL_SUCCESS, DAL_NO_DATA when there is no such row,
// DAL_TABLE_NOT_FOUND, DAL_ERROR.
int query_fetch_row(QueryScan* scan, bke_info& session, DiagSink& diag, const BKETABLEINFO& dti,
                    int key_count, const QueryQualifier* keys);
// DAL_SUCCESS, DAL_NO_DATA or DAL_ERROR.
int query_fetch(QueryScan* scan);
// Column col_num (from 1) of the current row into out, in the column's own
// value type: integer (the leading decimal number; a bigint beyond 32 bits),
// double, numeric at the column's precision and scale, date, timestamp, bit
// (Xero's true/false; other text in a boolean column is the integer -1),
// text, binary (decoded from base64). A missing element, or a text with no
// number or date in it, is NULL. Long text and binary columns go into
// out.long_buffer when out has one, else arrive as text or binary.
// DAL_SUCCESS; DAL_ERROR without a current row, for a column number out of
// range, or when the value cannot be stored (out of memory, a long buffer
// that cannot be written).
int query_get_data(QueryScan* scan, int col_num, Value& out);
// Forgets the query (requests, replies, read state).
void query_reset(QueryScan* scan);
// A query has been started and not reset.
bool query_active(const QueryScan* scan);

// Xero's date and time texts ("2011-02-16T00:00:00", fractions of any
// length, "/Date(ms+hhmm)/"); false when the text is none of them.
bool parse_xero_timestamp(const std::string& text, SQL_TIMESTAMP_STRUCT* ts);

// Value renderings used in requests (every other value text is support's
// value_as_text).
struct Value;
// A literal of Xero's filter language by the value's own type: strings
// escaped so that no value can change the filter's structure; dates and
// timestamps as DateTime(...); numbers as value_as_text writes them.
std::string xero_value_as_text_q(const Value* v);

// A condition's value written for the column it is compared with. Xero's
// filter is typed: a text literal compared with a Guid, Decimal, DateTime or
// Boolean element is refused, so the literal follows the column's type:
// Guid columns Guid("...") (WRITTEN) when the value is a well-formed GUID,
// NO_MATCH otherwise (no record's id equals it); text columns a quoted,
// escaped string of a text value; numeric columns a number (text that is
// one converts); date columns DateTime(...) (text that is a date converts);
// boolean columns true or false. LOCAL: the value cannot be written for the
// column and the condition is left to the engine.
struct column_info;
struct FilterLiteral {
    enum Kind { WRITTEN, NO_MATCH, LOCAL };
    Kind kind = LOCAL;
    std::string text;  // the literal, when WRITTEN
    // The literal is the value cut to whole seconds (Xero's DateTime() has
    // no fraction): only ">" and ">=" still ask for every row that matches.
    bool truncated = false;
};
FilterLiteral xero_filter_literal(const column_info& column, const Value* v);
// Unquoted text for ids and parameters (long values read whole from their
// long-data buffer).
std::string xero_value_as_text_key(const Value* v);
