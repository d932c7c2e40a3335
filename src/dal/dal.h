// Data access layer ("Data Access Multiplexor"): the single road from the
// engine to tables and table descriptions.
//
// Every connection holds one DataAccess, which owns three targets, each a
// dal::DataSource (dal/source.h), in one fixed order:
//   0 views target            link "$$$VIEWS$$$"
//   1 information schema      link "$$$INFO_SCHEMA$$$"
//   2 backend (Xero)          link = connection key "LKNAME" (empty default)
// A table name resolves to one target (get_table_info, searched from the
// highest index down, so a backend table hides a view of the same name) and
// every later operation on that table goes to that target alone, by the
// stored lower_mux index. Catalog listings (tables, columns, ...) ask every
// target in turn and concatenate their rows.
//
// Order of calls on a connection:
//   DataAccess (connection allocation) -> connect -> ... -> disconnect ->
//   destroyed (connection release).
// On an iterator:
//   open_iterator -> [get_info, set_timeout] -> start_query or a catalog
//   listing -> fetch / get_data ... -> reset -> (again) -> destroyed.
// The targets' cursors are opened lazily, on the first operation that needs
// them.
//
// Result codes are the DAL_* values of dal/records.h. Diagnostics go to the
// DiagSink of the caller: the connection's for connection operations, the
// statement's (given to open_iterator) for everything an iterator does.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dal/records.h"
#include "dal/source.h"
#include "dal/view_service.h"
#include "support/diag_sink.h"

struct ConStr;

namespace dal {

class DataAccessIterator;

class DataAccess {
  public:
    // Makes the source of target index (DAL_TARGET_*) for the data source
    // dsn; null when it cannot be opened.
    using SourceFactory = std::function<std::unique_ptr<DataSource>(int index, const char* dsn)>;

    // One target of a connected DataAccess.
    struct Target {
        std::unique_ptr<DataSource> source;  // null: absent
        std::string link;
        bool disable_pt = false;  // "DISABLEPT": whole queries may not be handed over
    };

    // Over the built-in targets: views, information schema, Xero backend.
    DataAccess();
    // Over the sources factory makes (tests).
    explicit DataAccess(SourceFactory factory);
    ~DataAccess();
    DataAccess(const DataAccess&) = delete;
    DataAccess& operator=(const DataAccess&) = delete;

    // Opens and connects the three targets. con_str is the connection's
    // attribute list; the backend's output connection string is recorded in
    // it under "BKETarget1" for the connection layer. odbc_version is the
    // environment's (2 or 3). A failure releases every target.
    int connect(ConStr& con_str, DiagSink& diag, int odbc_version);
    int disconnect();

    int get_table_info(DiagSink& diag, const char* link, const TableName& name, DALTABLEINFO& dti);
    int get_column_info(DiagSink& diag, const TableName& name, int dci_size, DALCOLUMNINFO* dci,
                        DALTABLEINFO& dti);
    int table_pk_info(DiagSink& diag, const TableName& name, int num_cols, IndexDefinitions* cols,
                      DALTABLEINFO& dti, DALCOLUMNINFO* dci);
    int start_transaction(DiagSink& diag);
    int end_transaction(DiagSink& diag, int mode);
    int get_read_only() const { return 0; }
    const char* catalog() const { return ""; }
    // Procedures are not supported: DAL_ERROR without a diagnostic.
    int get_proc_info(DiagSink& diag, DALPROCINFO& pi);
    int get_arg_info(DiagSink& diag, DALPROCINFO& pi, int arg_count, DALARGINFO* ai);

    // An iterator whose diagnostics go to diag (the statement's, which must
    // outlive it); null after posting HY001.
    std::unique_ptr<DataAccessIterator> open_iterator(DiagSink& diag);

    // The targets while connected (DAL_TARGET_COUNT), none otherwise.
    int target_count() const { return static_cast<int>(targets_.size()); }
    Target* target(int index);
    const Target* target(int index) const;
    // The first present target with this link name (no case), or -1.
    int find_link(const char* link) const;
    bool transaction_started() const { return transaction_started_; }
    // The call budget of the targets that call a service, added up (the
    // remaining counts of the first that knows them); false when none does.
    bool call_counts(CallCounts& out);

    // The engine's service for running stored views (null: views cannot be
    // read).
    void set_view_service(std::unique_ptr<ViewService> service) {
        view_service_ = std::move(service);
    }
    ViewService* view_service() const { return view_service_.get(); }

  private:
    void release_targets(int connected_below);

    SourceFactory factory_;
    std::unique_ptr<ViewService> view_service_;
    std::vector<Target> targets_;
    bool transaction_started_ = false;
};

// A cursor of the layer: one per statement scan or catalog listing, holding
// one cursor per target.
class DataAccessIterator {
  public:
    DataAccessIterator(DataAccess& dal, DiagSink& diag);
    ~DataAccessIterator();
    DataAccessIterator(const DataAccessIterator&) = delete;
    DataAccessIterator& operator=(const DataAccessIterator&) = delete;

    // Seconds left before the statement's deadline (0: none), handed to every
    // target cursor when it is next used.
    int set_timeout(int timeout);
    int reset();

    // A negative qualifier_count: the conditions are alternatives (OR-ed).
    int start_query(DALTABLEINFO& dti, DALCOLUMNINFO* dci, const int* pk_info, int qualifier_count,
                    QueryQualifier** qualifiers);
    // The same, with the rows asked for in the order of keys (Cursor::
    // start_ordered_query); *ordered: the table's target will return them so.
    int start_ordered_query(DALTABLEINFO& dti, DALCOLUMNINFO* dci, const int* pk_info,
                            int qualifier_count, QueryQualifier** qualifiers,
                            const std::vector<OrderKey>& keys, bool* ordered);
    // The requests start_query would send (Cursor::plan_query), sending none.
    int plan_query(DALTABLEINFO& dti, DALCOLUMNINFO* dci, const int* pk_info, int qualifier_count,
                   QueryQualifier** qualifiers, const std::vector<OrderKey>* order,
                   std::vector<PlannedRequest>& out);
    int fetch();
    // Column col_num (from 1) of the current row into out; a catalog column
    // of a linked backend comes back as "link$catalog".
    int get_data(int col_num, Value& out);
    int fetch_row(DALTABLEINFO& dti, DALCOLUMNINFO* dci, int qualifier_count,
                  QueryQualifier* qualifiers, int lock_mode, void* concur_buffer);
    int insert(DALTABLEINFO& dti, int qualifier_count, QueryQualifier* qualifiers,
               int* change_count, int* identity);
    int update_row(DALTABLEINFO& dti, int qualifier_count, QueryQualifier* qualifiers,
                   int modifier_count, QueryQualifier* modifiers, int* change_count, int* identity);
    int delete_row(DALTABLEINFO& dti, int qualifier_count, QueryQualifier* qualifiers,
                   int* change_count);
    // The answers of the table's target.
    int get_info(const DALTABLEINFO& dti, SourceInfo& info);
    // No target takes whole queries: DAL_ERROR without a diagnostic.
    int prepare(const DALTABLEINFO& dti, int lower_mux, int* row_count);
    int execute() { return DAL_ERROR; }
    int call_procedure(DALPROCINFO& pi, int arg_count, DALARGINFO* ai);

    // Catalog listings: rows are then read with fetch / get_data. A catalog
    // argument "link$catalog" restricts the call to the target of that link.
    int tables(CatalogArg catalog, CatalogArg schema, CatalogArg name, CatalogArg type_list);
    int columns(CatalogArg catalog, CatalogArg schema, CatalogArg table, CatalogArg column);
    // target_mux >= 0 asks that target alone (index statistics of one table).
    int statistics(CatalogArg catalog, CatalogArg schema, CatalogArg table, int unique,
                   int reserved, int target_mux);
    int special_columns(int identifier_type, CatalogArg catalog, CatalogArg schema,
                        CatalogArg table, int scope, int nullable);
    int primary_keys(CatalogArg catalog, CatalogArg schema, CatalogArg table);
    int column_privileges(CatalogArg catalog, CatalogArg schema, CatalogArg table,
                          CatalogArg column);
    int table_privileges(CatalogArg catalog, CatalogArg schema, CatalogArg table);
    int foreign_keys(CatalogArg pk_catalog, CatalogArg pk_schema, CatalogArg pk_table,
                     CatalogArg fk_catalog, CatalogArg fk_schema, CatalogArg fk_table);
    // No target lists procedures: an empty result.
    int procedures(CatalogArg catalog, CatalogArg schema, CatalogArg name);
    int procedure_columns(CatalogArg catalog, CatalogArg schema, CatalogArg name,
                          CatalogArg column);
    // Type information of the whole driver comes from the views target.
    int get_type_info(int data_type);

    // Definition operations.
    int create_table(DALTABLEINFO& dti, int col_def_count, ColumnDefinitions* dcd, int pk_def_count,
                     ColumnDefinitions* pc, int table_def_count, TableDefinitions* td);
    int drop_table(DALTABLEINFO& dti);
    int create_index(DALTABLEINFO& dti, DALTABLEINFO& index, int unique, int num_cols,
                     IndexDefinitions* did);
    int drop_index(DALTABLEINFO& dti, DALTABLEINFO& dti1);
    int add_constraint(DALTABLEINFO& dti, int pk_def_count, ColumnDefinitions* pc,
                       int table_def_count, TableDefinitions* td);
    int create_user(const char* user, const char* password, const char* link);
    int drop_user(const char* user, const char* link);
    int add_column(DALTABLEINFO& dti, int col_count, ColumnDefinitions* cdef);
    int drop_column(DALTABLEINFO& dti, const char* column_name, int column_id);
    int grant(DALTABLEINFO& dti, PrivDefinition& pdef);
    int revoke(DALTABLEINFO& dti, PrivDefinition& pdef);

    // The target whose rows fetch and get_data serve next, and which catalog
    // query the iterator serves (DalMetadataType).
    int next_fetch() const { return next_fetch_; }
    int metadata_type() const { return metadata_type_; }

  private:
    Cursor* activate(int i);
    bool activate_all();
    Cursor* routed(const BKETABLEINFO& dti);
    Cursor* open_cursor(int i) const;
    void start_catalog(int metadata_type);
    void skip_all();
    template <typename Op>
    int catalog_fan_out(int metadata_type, CatalogArg catalog, Op op);
    template <typename Op>
    int one_target(int i, int metadata_type, Op op);
    int ddl_target(const char* link);
    int not_supported();
    int refused(int rc, int posted_before);
    int get_linked_catalog(Cursor& cursor, const DataAccess::Target& t, int col_num, Value& out);

    // Forwards to the statement's sink and counts what was posted, so a
    // source's silent refusal can be told from one it explained.
    class CountingSink : public DiagSink {
      public:
        explicit CountingSink(DiagSink& inner) : inner_(inner) {}
        void post(const char* component, int native, const char* sqlstate,
                  const char* text) override {
            ++posted_;
            inner_.post(component, native, sqlstate, text);
        }
        bool deadline_passed() override { return inner_.deadline_passed(); }
        bool metadata_id() const override { return inner_.metadata_id(); }
        int posted() const { return posted_; }

      private:
        DiagSink& inner_;
        int posted_ = 0;
    };

    DataAccess& dal_;
    DiagSink& diag_;
    CountingSink sink_;  // what the target cursors post on
    std::array<std::unique_ptr<Cursor>, DAL_TARGET_COUNT> cursors_;
    // Catalog fan-out mark per target: false takes part, true skipped.
    std::array<bool, DAL_TARGET_COUNT> skipped_{};
    int next_fetch_ = 0;         // target of the next fetch / get_data
    bool single_fetch_ = false;  // one table; otherwise a catalog fan-out
    bool type_info_ = false;     // serving a type-information query
    int metadata_type_ = METADATA_TYPE_NONE;
    int timeout_ = 0;   // seconds left, 0 = no limit
    bool eof_ = false;  // a single-table fetch returned DAL_NO_DATA
};

// Long values: reloads the long value of the iterator's current row into
// the value's long-data buffer (the buffer's column_number, 0-based, names
// the column; its mode tells text from binary). 0, or -1 when the column
// could not be read or the buffer written.
int restart_long_buffer(Value& value, DataAccessIterator& iterator);
// Makes the buffer an empty NULL value; 0.
int restart_long_buffer_null(Value& value);

// Reads a value marked deferred (deferred_read) from the iterator it was
// fetched with: 0, or -1 when it cannot be read.
int read_deferred(Value& value);

}  // namespace dal
