// The data-source contract: what every target behind the data access layer
// implements (the views target, the information schema and the Xero
// backend), as two abstract classes.
//
//   DataSource  one per target per connection: connect, disconnect,
//               information, table/column/key descriptions, transactions,
//               and cursors.
//   Cursor      one per scan or catalog listing: start a query with its
//               conditions (or a catalog listing), fetch, read column
//               values, re-read a row by key, reset, and change rows.
//
// Order on a source: connect -> (describe, open_cursor ...) -> disconnect;
// the source is destroyed when the connection is released.
// Order on a cursor: [set_timeout] -> start_query or a catalog listing ->
// fetch / get_data ... -> reset -> (again) -> destroyed (closing it).
//
// Every operation returns a DAL_* code (dal/records.h). A failure posts its
// diagnostic on the DiagSink of the caller: the sink passed to the call, or
// for a cursor the sink it was opened with. Operations a target does not
// have keep the default below, which answers as an empty slot of the
// operation table did: DAL_ERROR with nothing posted for changes and
// definitions (the layer posts the refusal where one is due), DAL_SUCCESS
// with no rows for catalog listings.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dal/records.h"
#include "support/diag_sink.h"

struct ConStr;  // the connection's attributes (support/connstr.h)

namespace dal {

// One name of a catalog call's arguments: text and its ODBC length
// (SQL_NTS for NUL-terminated); text null for an absent argument.
struct CatalogArg {
    const char* text = nullptr;
    int length = SQL_NTS;
};

// One name of a description call: text and whether it was quoted (quoted
// names keep their case).
struct TableName {
    const char* catalog = nullptr;
    bool catalog_quoted = false;
    const char* schema = nullptr;
    bool schema_quoted = false;
    const char* name = nullptr;
    bool name_quoted = false;
};

// Answers of DataSource::get_info.
struct SourceInfo {
    int qual_mask = 0;       // DAL_INFO_QUAL_* the source filters itself
    double weighting = 1.0;  // cost weight of a scan of this source
    bool has_numerics = false;
    bool out_of_order_get_data = true;
    int txn_isolation = 0;
    bool exclude_partial_key = false;
    bool can_or = false;  // start_query takes OR-ed conditions
};

// One key of the order a scan is asked to return its rows in: a column of
// the table (0-based, as in its column descriptions) and its direction.
struct OrderKey {
    int column = 0;
    bool descending = false;
};

// One request a scan would send to the service behind a source, as a dry
// run of start_query finds it (Cursor::plan_query): nothing is sent.
struct PlannedRequest {
    std::string method = "GET";
    std::string path;        // relative to the API base
    std::string parameters;  // the query string as sent (after "?"), encoded
    int pages = -1;          // requests its pages take (-1: not known ahead)
    std::string kind;        // "scan", "keyed look-up", "ids", "report", "per row"
    int cached = -1;         // 1: the query cache holds the reply now, 0: not, -1: unknown
};

// What the service's call budget stands at (DataSource::call_counts).
struct CallCounts {
    long calls = 0;             // requests sent on the connection so far
    int minute_remaining = -1;  // calls left this minute (-1: not known)
    int day_remaining = -1;     // calls left today (-1: not known)
};

class Cursor {
  public:
    virtual ~Cursor() = default;

    // Seconds left before the statement's deadline (0: none).
    virtual int set_timeout(int /*seconds*/) { return DAL_SUCCESS; }

    // Starts a scan of the table with the conditions the engine hands over.
    // dci holds dti.column_count column descriptions; pk_info the 0-based
    // columns of the key or null. A negative qualifier_count: the conditions
    // are alternatives (OR-ed). The engine re-checks every condition.
    virtual int start_query(DALTABLEINFO& dti, DALCOLUMNINFO* dci, const int* pk_info,
                            int qualifier_count, QueryQualifier** qualifiers) = 0;

    // Starts the scan as start_query does and asks for its rows in the
    // order of keys, compared as the engine compares values: numbers by
    // value, dates and times chronologically, false before true, NULLs
    // before every value (after them when descending); rows with equal keys
    // in any order. *ordered: the rows will come in that order; when false
    // they come in any order and the engine sorts them. A source that cannot
    // vouch for the order of every row keeps the default (never ordered).
    virtual int start_ordered_query(DALTABLEINFO& dti, DALCOLUMNINFO* dci, const int* pk_info,
                                    int qualifier_count, QueryQualifier** qualifiers,
                                    const std::vector<OrderKey>& /*keys*/, bool* ordered) {
        *ordered = false;
        return start_query(dti, dci, pk_info, qualifier_count, qualifiers);
    }
    // A dry run of start_query (of start_ordered_query with order): the
    // requests it would send, in order, appended to out; nothing is sent and
    // no rows follow. A source that calls no service appends nothing.
    virtual int plan_query(DALTABLEINFO& /*dti*/, DALCOLUMNINFO* /*dci*/, const int* /*pk_info*/,
                           int /*qualifier_count*/, QueryQualifier** /*qualifiers*/,
                           const std::vector<OrderKey>* /*order*/,
                           std::vector<PlannedRequest>& /*out*/) {
        return DAL_SUCCESS;
    }

    // Next row of the query or listing: DAL_SUCCESS, DAL_NO_DATA, DAL_ERROR.
    virtual int fetch() = 0;

    // Column col_num (from 1) of the current row into out, in the column's
    // own value type (a NULL column as a NULL value). Long columns arrive in
    // out's long-data buffer when it has one (the caller allocates it), else
    // as text or binary.
    virtual int get_data(int col_num, Value& out) = 0;

    // Forgets the current query; the cursor may start another.
    virtual int reset() = 0;

    // Positions on the row named by key values (0-based column ids) and
    // re-reads it: DAL_SUCCESS, DAL_NO_DATA when there is no such row.
    virtual int fetch_row(DALTABLEINFO& /*dti*/, DALCOLUMNINFO* /*dci*/, int /*qualifier_count*/,
                          QueryQualifier* /*qualifiers*/, int /*lock_mode*/,
                          void* /*concur_buffer*/) {
        return DAL_NO_DATA;
    }

    // Catalog listings; their rows are then read with fetch / get_data.
    virtual int tables(CatalogArg, CatalogArg, CatalogArg, CatalogArg /*type_list*/) {
        return DAL_SUCCESS;
    }
    virtual int columns(CatalogArg, CatalogArg, CatalogArg, CatalogArg /*column*/) {
        return DAL_SUCCESS;
    }
    virtual int column_privileges(CatalogArg, CatalogArg, CatalogArg, CatalogArg) {
        return DAL_SUCCESS;
    }
    virtual int primary_keys(CatalogArg, CatalogArg, CatalogArg) { return DAL_SUCCESS; }
    virtual int special_columns(int /*identifier_type*/, CatalogArg, CatalogArg, CatalogArg,
                                int /*scope*/, int /*nullable*/) {
        return DAL_SUCCESS;
    }
    virtual int statistics(CatalogArg, CatalogArg, CatalogArg, int /*unique*/, int /*reserved*/) {
        return DAL_SUCCESS;
    }
    virtual int foreign_keys(CatalogArg, CatalogArg, CatalogArg, CatalogArg, CatalogArg,
                             CatalogArg) {
        return DAL_SUCCESS;
    }
    virtual int table_privileges(CatalogArg, CatalogArg, CatalogArg) { return DAL_SUCCESS; }
    virtual int get_type_info(int /*data_type*/) { return DAL_SUCCESS; }

    // Changing rows. change_count receives the rows changed; identity the
    // identity value of a new row where the source has one.
    virtual int insert(DALTABLEINFO&, int /*qualifier_count*/, QueryQualifier*,
                       int* /*change_count*/, int* /*identity*/) {
        return DAL_ERROR;
    }
    virtual int delete_row(DALTABLEINFO&, int, QueryQualifier*, int*) { return DAL_ERROR; }
    virtual int update_row(DALTABLEINFO&, int, QueryQualifier*, int /*modifier_count*/,
                           QueryQualifier* /*modifiers*/, int*, int*) {
        return DAL_ERROR;
    }

    // Definitions (refused by every source of this system, each with its
    // own text).
    virtual int create_table(DALTABLEINFO&, int, ColumnDefinitions*, int, ColumnDefinitions*, int,
                             TableDefinitions*) {
        return DAL_ERROR;
    }
    virtual int create_index(DALTABLEINFO&, DALTABLEINFO&, int, int, IndexDefinitions*) {
        return DAL_ERROR;
    }
    virtual int drop_table(DALTABLEINFO&) { return DAL_ERROR; }
    virtual int drop_index(DALTABLEINFO&, DALTABLEINFO&) { return DAL_ERROR; }
    virtual int grant(DALTABLEINFO&, PrivDefinition&) { return DAL_ERROR; }
    virtual int revoke(DALTABLEINFO&, PrivDefinition&) { return DAL_ERROR; }
    virtual int drop_column(DALTABLEINFO&, const char* /*column_name*/, int /*column_id*/) {
        return DAL_ERROR;
    }
    virtual int add_column(DALTABLEINFO&, int, ColumnDefinitions*) { return DAL_ERROR; }
};

class DataSource {
  public:
    virtual ~DataSource() = default;

    // attrs: the connection's attributes; out receives the source's output
    // connection string (at most max_len bytes and a NUL).
    virtual int connect(const ConStr& /*attrs*/, DiagSink& /*diag*/, char* out, int /*max_len*/) {
        if (out) out[0] = '\0';
        return DAL_SUCCESS;
    }
    virtual int disconnect() { return DAL_SUCCESS; }

    // DAL_SUCCESS with the source's answers.
    virtual int get_info(SourceInfo& /*info*/) { return DAL_SUCCESS; }
    // The call budget of the service behind the source; false for a source
    // that calls none.
    virtual bool call_counts(CallCounts& /*out*/) { return false; }
    // The ODBC version the application asked for (2 or 3).
    virtual void set_odbc_version(int /*version*/) {}

    // DAL_SUCCESS, DAL_TABLE_NOT_FOUND, or DAL_ERROR (posted on diag).
    virtual int get_table_info(DiagSink& /*diag*/, const TableName& /*name*/,
                               BKETABLEINFO& /*dti*/) {
        return DAL_TABLE_NOT_FOUND;
    }
    // Fills dci_size column descriptions of the table.
    virtual int get_column_info(DiagSink& /*diag*/, const TableName& /*name*/, int /*dci_size*/,
                                DALCOLUMNINFO* /*dci*/, BKETABLEINFO& /*dti*/) {
        return DAL_ERROR;
    }
    // The key of the table: num_cols key parts into cols.
    virtual int table_pk_info(DiagSink& /*diag*/, const TableName& /*name*/, int /*num_cols*/,
                              IndexDefinitions* /*cols*/, DALTABLEINFO& /*ti*/,
                              DALCOLUMNINFO* /*ci*/) {
        return DAL_ERROR;
    }

    // A cursor whose diagnostics go to diag (which must outlive it); null
    // after a failure posted there.
    virtual std::unique_ptr<Cursor> open_cursor(DiagSink& diag) = 0;

    virtual int start_transaction(DiagSink& /*diag*/) { return DAL_SUCCESS; }
    virtual int end_transaction(DiagSink& /*diag*/, int /*mode*/) { return DAL_SUCCESS; }
};

}  // namespace dal
