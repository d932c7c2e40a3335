// The Xero backend's data source and cursor (the classes behind
// xero::make_backend_source).
//
// BackendSource: one per ODBC connection. Order of calls:
//   construction (connection allocated) -> set_odbc_version -> connect ->
//   descriptions, open_cursor ... -> disconnect -> destruction.
// connect reads the connection keys (session_settings.h), settles the
// refresh token (setting, token file, or the interactive sign-in), creates
// the HTTP context, starts the rate limiter and obtains the first access
// token and the tenant (session.cpp).
//
// BackendCursor: one per statement. A catalog listing builds its whole
// result from the table catalogue (catalogue_bke.cpp); start_query and
// fetch_row run a scan of a Xero table (query.h). fetch / get_data then
// read whichever is current; reset forgets both.
//
// Every diagnostic goes to the sink of the call (or, for a cursor, the sink
// it was opened with) with the component xero::DRIVER_NAME.
#pragma once

#include <memory>

#include "xero/backend.h"
#include "xero/catalogue_listing.h"
#include "xero/query.h"

struct bke_info;

namespace xero {

class BackendSource final : public dal::DataSource {
  public:
    // Throws nothing; ready() is false when the TLS library could not be set up.
    explicit BackendSource(const char* dsn);
    ~BackendSource() override;
    BackendSource(const BackendSource&) = delete;
    BackendSource& operator=(const BackendSource&) = delete;

    bool ready() const;

    int connect(const ConStr& attrs, DiagSink& diag, char* out, int max_len) override;
    int disconnect() override;
    int get_info(dal::SourceInfo& info) override;
    bool call_counts(dal::CallCounts& out) override;
    void set_odbc_version(int version) override;

    int get_table_info(DiagSink& diag, const dal::TableName& name, BKETABLEINFO& dti) override;
    int get_column_info(DiagSink& diag, const dal::TableName& name, int dci_size,
                        DALCOLUMNINFO* dci, BKETABLEINFO& dti) override;
    int table_pk_info(DiagSink& diag, const dal::TableName& name, int num_cols,
                      IndexDefinitions* cols, DALTABLEINFO& ti, DALCOLUMNINFO* ci) override;

    std::unique_ptr<dal::Cursor> open_cursor(DiagSink& diag) override;

    // The session record (settings, HTTP context, rate limiter, cache).
    bke_info& session() { return *session_; }

  private:
    std::unique_ptr<bke_info> session_;
};

class BackendCursor final : public dal::Cursor {
  public:
    // diag receives the cursor's diagnostics and must outlive it.
    BackendCursor(bke_info& session, DiagSink& diag);
    ~BackendCursor() override;

    int start_query(DALTABLEINFO& dti, DALCOLUMNINFO* dci, const int* pk_info, int qualifier_count,
                    QueryQualifier** qualifiers) override;
    int start_ordered_query(DALTABLEINFO& dti, DALCOLUMNINFO* dci, const int* pk_info,
                            int qualifier_count, QueryQualifier** qualifiers,
                            const std::vector<dal::OrderKey>& keys, bool* ordered) override;
    int plan_query(DALTABLEINFO& dti, DALCOLUMNINFO* dci, const int* pk_info, int qualifier_count,
                   QueryQualifier** qualifiers, const std::vector<dal::OrderKey>* order,
                   std::vector<dal::PlannedRequest>& out) override;
    int fetch() override;
    int get_data(int col_num, Value& out) override;
    int reset() override;
    int fetch_row(DALTABLEINFO& dti, DALCOLUMNINFO* dci, int qualifier_count,
                  QueryQualifier* qualifiers, int lock_mode, void* concur_buffer) override;

    int tables(dal::CatalogArg catalog, dal::CatalogArg schema, dal::CatalogArg name,
               dal::CatalogArg type_list) override;
    int columns(dal::CatalogArg catalog, dal::CatalogArg schema, dal::CatalogArg table,
                dal::CatalogArg column) override;
    int column_privileges(dal::CatalogArg, dal::CatalogArg, dal::CatalogArg,
                          dal::CatalogArg) override;
    int primary_keys(dal::CatalogArg catalog, dal::CatalogArg schema,
                     dal::CatalogArg table) override;
    int special_columns(int identifier_type, dal::CatalogArg catalog, dal::CatalogArg schema,
                        dal::CatalogArg table, int scope, int nullable) override;
    int statistics(dal::CatalogArg catalog, dal::CatalogArg schema, dal::CatalogArg table,
                   int unique, int reserved) override;
    int foreign_keys(dal::CatalogArg, dal::CatalogArg, dal::CatalogArg, dal::CatalogArg,
                     dal::CatalogArg, dal::CatalogArg) override;
    int table_privileges(dal::CatalogArg, dal::CatalogArg, dal::CatalogArg) override;
    int get_type_info(int data_type) override;

    // Changing rows (write.cpp).
    int insert(DALTABLEINFO& dti, int qualifier_count, QueryQualifier* qualifiers,
               int* change_count, int* identity) override;
    int update_row(DALTABLEINFO& dti, int qualifier_count, QueryQualifier* qualifiers,
                   int modifier_count, QueryQualifier* modifiers, int* change_count,
                   int* identity) override;
    int delete_row(DALTABLEINFO& dti, int qualifier_count, QueryQualifier* qualifiers,
                   int* change_count) override;

    int create_table(DALTABLEINFO&, int, ColumnDefinitions*, int, ColumnDefinitions*, int,
                     TableDefinitions*) override;
    int create_index(DALTABLEINFO&, DALTABLEINFO&, int, int, IndexDefinitions*) override;
    int drop_table(DALTABLEINFO&) override;
    int drop_index(DALTABLEINFO&, DALTABLEINFO&) override;
    int grant(DALTABLEINFO&, PrivDefinition&) override;
    int revoke(DALTABLEINFO&, PrivDefinition&) override;
    int drop_column(DALTABLEINFO&, const char* column_name, int column_id) override;
    int add_column(DALTABLEINFO&, int, ColumnDefinitions*) override;

    // The listing a catalog operation built (tests read its cells raw).
    const CatalogueListing& listing() const { return listing_; }

  private:
    // Builds a catalog result into the listing; a query served before is
    // over then. Running out of memory leaves an empty listing and HY001.
    template <typename Build>
    int build_listing(Build build);
    int refuse(const char* text);

    bke_info& session_;
    DiagSink& diag_;
    CatalogueListing listing_;
    QueryScanPtr query_;  // the scan of a Xero table, while one is started
};

}  // namespace xero
