// The views target (index 0, link "$$$VIEWS$$$"): views stored in the
// settings of the data source.
//
// Store: each view is one key of the data source's own odbc.ini section,
// "View_" followed by the view's name, whose value is the text of the
// view's query. Every connection to the data source (in any process) sees
// the same views; a connection without a data source name has none and
// cannot create any. A view's name is kept as the statement gave it
// (unquoted names are upper case) and looked up without regard to case.
//
// Reading a view runs its stored query through the engine's view service
// (dal/view_service.h): describing the view validates the query against the
// tables as they are now, and a scan of the view hands out the query's rows.
// Conditions handed to a scan are not used (the engine checks them).
//
// CREATE VIEW and DROP VIEW reach the target as table definitions routed by
// its link name: create_table with the query text in the table definition,
// drop_table with the view's description.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dal/dal.h"
#include "dal/targets.h"
#include "support/settings.h"

namespace dal {

namespace {

constexpr const char* COMPONENT = "Views";
constexpr const char* KEY_PREFIX = "View_";
// The installer library keeps values of at most this many characters.
constexpr size_t MAX_QUERY_TEXT = 990;

void copy_field(char* dst, size_t size, const char* src) {
    const size_t n = src ? strnlen(src, size - 1) : 0;
    if (n) std::memcpy(dst, src, n);
    dst[n] = '\0';
}

class ViewsSource;

class ViewCursor : public Cursor {
  public:
    ViewCursor(ViewsSource& source, DiagSink& diag) : source_(source), diag_(diag) {}

    int start_query(DALTABLEINFO& dti, DALCOLUMNINFO*, const int*, int, QueryQualifier**) override;
    int fetch() override;
    int get_data(int col, Value& out) override;
    int reset() override {
        rows_.reset();
        listing_.clear();
        listing_pos_ = 0;
        listing_mode_ = false;
        return DAL_SUCCESS;
    }

    int tables(CatalogArg, CatalogArg, CatalogArg, CatalogArg) override;
    int columns(CatalogArg, CatalogArg, CatalogArg table, CatalogArg) override;

    int create_table(DALTABLEINFO& dti, int, ColumnDefinitions*, int, ColumnDefinitions*,
                     int table_def_count, TableDefinitions* td) override;
    int drop_table(DALTABLEINFO& dti) override;

  private:
    ViewsSource& source_;
    DiagSink& diag_;
    std::unique_ptr<ViewRows> rows_;
    // A catalog listing: rows of cells (NULL, text or number).
    struct Cell {
        enum Kind { NUL, TEXT, NUMBER } kind = NUL;
        std::string text;
        int number = 0;
    };
    using ListingRow = std::vector<Cell>;
    static Cell text_cell(const std::string& t) { return {Cell::TEXT, t, 0}; }
    static Cell number_cell(int n) { return {Cell::NUMBER, {}, n}; }

    bool listing_mode_ = false;
    std::vector<ListingRow> listing_;
    size_t listing_pos_ = 0;
};

class ViewsSource : public DataSource {
  public:
    ViewsSource(DataAccess& dal, const char* dsn)
        : dal_(dal), dsn_(dsn ? dsn : ""), registry_(open_registry()) {
        if (!registry_) throw std::bad_alloc();
    }
    ~ViewsSource() override { close_registry(registry_); }
    ViewsSource(const ViewsSource&) = delete;
    ViewsSource& operator=(const ViewsSource&) = delete;

    int get_info(SourceInfo&) override { return DAL_NO_DATA; }

    int get_table_info(DiagSink& diag, const TableName& name, BKETABLEINFO& dti) override {
        std::string stored, query;
        if (!find(name.name, stored, query)) return DAL_TABLE_NOT_FOUND;
        std::vector<DALCOLUMNINFO> columns;
        if (describe(diag, stored, query, columns) != DAL_SUCCESS) return DAL_ERROR;
        copy_field(dti.catalog, sizeof dti.catalog, "");
        copy_field(dti.schema, sizeof dti.schema, "");
        copy_field(dti.name, sizeof dti.name, stored.c_str());
        dti.column_count = static_cast<int>(columns.size());
        dti.pk_column_count = 0;
        dti.concur_length = 0;
        return DAL_SUCCESS;
    }

    int get_column_info(DiagSink& diag, const TableName& name, int dci_size, DALCOLUMNINFO* dci,
                        BKETABLEINFO&) override {
        std::string stored, query;
        if (!find(name.name, stored, query) || dci_size <= 0) return DAL_TABLE_NOT_FOUND;
        std::vector<DALCOLUMNINFO> columns;
        if (describe(diag, stored, query, columns) != DAL_SUCCESS) return DAL_ERROR;
        for (int i = 0; i < dci_size && i < static_cast<int>(columns.size()); ++i)
            dci[i] = columns[size_t(i)];
        return DAL_SUCCESS;
    }

    std::unique_ptr<Cursor> open_cursor(DiagSink& diag) override {
        return std::make_unique<ViewCursor>(*this, diag);
    }

    // The stored name and query of the view called name (no case); false
    // when there is none.
    bool find(const char* name, std::string& stored, std::string& query) {
        if (!name || !*name || dsn_.empty()) return false;
        for (const std::string& key : get_profile_keys(registry_, REG_SECTION_DSN, dsn_.c_str())) {
            if (!is_view_key(key) || strcasecmp(key.c_str() + strlen(KEY_PREFIX), name) != 0)
                continue;
            std::vector<char> buf(MAX_QUERY_TEXT + 64, '\0');
            get_profile_string(registry_, REG_SECTION_DSN, dsn_.c_str(), key.c_str(), "",
                               buf.data(), static_cast<int>(buf.size()));
            if (!buf[0]) return false;
            stored = key.substr(strlen(KEY_PREFIX));
            query = buf.data();
            return true;
        }
        return false;
    }

    // The result columns of the view called name.
    int describe_view(DiagSink& diag, const std::string& name,
                      std::vector<DALCOLUMNINFO>& columns) {
        std::string stored, query;
        if (!find(name.c_str(), stored, query)) return DAL_TABLE_NOT_FOUND;
        return describe(diag, stored, query, columns);
    }

    std::vector<std::string> view_names() {
        std::vector<std::string> names;
        if (dsn_.empty()) return names;
        for (const std::string& key : get_profile_keys(registry_, REG_SECTION_DSN, dsn_.c_str()))
            if (is_view_key(key)) names.push_back(key.substr(strlen(KEY_PREFIX)));
        return names;
    }

    int store(DiagSink& diag, const char* name, const char* query) {
        if (dsn_.empty()) {
            diag.post(COMPONENT, 0, "HY000",
                      "Views are stored with a data source: connect with DSN= to create one");
            return DAL_ERROR;
        }
        if (!query || std::strlen(query) > MAX_QUERY_TEXT) {
            diag.post(COMPONENT, 0, "HY000", "The view's query is too long to be stored");
            return DAL_ERROR;
        }
        std::string key = std::string(KEY_PREFIX) + name;
        if (set_profile_string(registry_, REG_SECTION_DSN, dsn_.c_str(), key.c_str(), query) != 0) {
            diag.post(COMPONENT, 0, "HY000", "The view could not be written to the data source");
            return DAL_ERROR;
        }
        return DAL_SUCCESS;
    }

    int remove(DiagSink& diag, const char* name) {
        std::string stored, query;
        if (!find(name, stored, query)) {
            diag.post(COMPONENT, 0, "42S02", "View not found");
            return DAL_ERROR;
        }
        std::string key = std::string(KEY_PREFIX) + stored;
        if (set_profile_string(registry_, REG_SECTION_DSN, dsn_.c_str(), key.c_str(), nullptr) !=
            0) {
            diag.post(COMPONENT, 0, "HY000", "The view could not be removed from the data source");
            return DAL_ERROR;
        }
        return DAL_SUCCESS;
    }

    std::unique_ptr<ViewRows> run(DiagSink& diag, const std::string& query) {
        ViewService* service = dal_.view_service();
        if (!service) {
            diag.post(COMPONENT, 0, "HY000", "Views cannot be read on this connection");
            return nullptr;
        }
        return service->open(diag, query);
    }

  private:
    static bool is_view_key(const std::string& key) {
        return key.size() > strlen(KEY_PREFIX) &&
               strncasecmp(key.c_str(), KEY_PREFIX, strlen(KEY_PREFIX)) == 0;
    }

    int describe(DiagSink& diag, const std::string& stored, const std::string& query,
                 std::vector<DALCOLUMNINFO>& columns) {
        ViewService* service = dal_.view_service();
        if (!service) {
            diag.post(COMPONENT, 0, "HY000", "Views cannot be read on this connection");
            return DAL_ERROR;
        }
        if (service->describe(diag, query, columns) != DAL_SUCCESS) return DAL_ERROR;
        for (size_t i = 0; i < columns.size(); ++i) {
            DALCOLUMNINFO& c = columns[i];
            copy_field(c.catalog, sizeof c.catalog, "");
            copy_field(c.schema, sizeof c.schema, "");
            copy_field(c.name, sizeof c.name, stored.c_str());
            c.column_id = static_cast<int>(i) + 1;
            c.data_type_info.updateable = SQL_ATTR_READONLY;
        }
        return DAL_SUCCESS;
    }

    DataAccess& dal_;
    std::string dsn_;
    RegHandle registry_;
};

int ViewCursor::start_query(DALTABLEINFO& dti, DALCOLUMNINFO*, const int*, int, QueryQualifier**) {
    reset();
    std::string stored, query;
    if (!source_.find(dti.name, stored, query)) {
        diag_.post(COMPONENT, 0, "42S02", "View not found");
        return DAL_ERROR;
    }
    rows_ = source_.run(diag_, query);
    return rows_ ? DAL_SUCCESS : DAL_ERROR;
}

int ViewCursor::fetch() {
    if (listing_mode_) {
        if (listing_pos_ >= listing_.size()) {
            listing_pos_ = listing_.size() + 1;
            return DAL_NO_DATA;
        }
        ++listing_pos_;
        return DAL_SUCCESS;
    }
    if (!rows_) return DAL_NO_DATA;
    return rows_->fetch();
}

int ViewCursor::get_data(int col, Value& out) {
    set_value_to_null(&out);
    if (listing_mode_) {
        if (listing_pos_ == 0 || listing_pos_ > listing_.size()) return DAL_SUCCESS;
        const ListingRow& row = listing_[listing_pos_ - 1];
        if (col < 1 || col > static_cast<int>(row.size())) return DAL_SUCCESS;
        const Cell& c = row[size_t(col - 1)];
        if (c.kind == Cell::NUMBER) set_value_to_int(&out, c.number);
        if (c.kind == Cell::TEXT &&
            set_value_to_string(&out, c.text.c_str(), static_cast<int>(c.text.size())) != 0)
            throw std::bad_alloc();
        return DAL_SUCCESS;
    }
    if (!rows_) return DAL_ERROR;
    return rows_->get_data(col, out);
}

int ViewCursor::tables(CatalogArg, CatalogArg, CatalogArg, CatalogArg) {
    reset();
    listing_mode_ = true;
    for (const std::string& name : source_.view_names())
        listing_.push_back({Cell{}, Cell{}, text_cell(name), text_cell("VIEW"), Cell{}});
    return DAL_SUCCESS;
}

// SQLColumns rows of every view (or of the one named), from the description
// of its query; a view whose query no longer validates is left out.
int ViewCursor::columns(CatalogArg, CatalogArg, CatalogArg table, CatalogArg) {
    reset();
    listing_mode_ = true;
    std::string wanted;
    if (table.text)
        wanted = table.length == SQL_NTS ? std::string(table.text)
                                         : std::string(table.text, size_t(table.length));
    for (const std::string& name : source_.view_names()) {
        if (!wanted.empty() && strcasecmp(wanted.c_str(), name.c_str()) != 0) continue;
        NullDiagSink quiet;
        std::vector<DALCOLUMNINFO> columns;
        if (source_.describe_view(quiet, name, columns) != DAL_SUCCESS) continue;
        for (size_t i = 0; i < columns.size(); ++i) {
            const ColumnDataType& t = columns[i].data_type_info;
            const bool text = t.type == SQL_CHAR || t.type == SQL_VARCHAR ||
                              t.type == SQL_LONGVARCHAR || t.type == SQL_WCHAR ||
                              t.type == SQL_WVARCHAR || t.type == SQL_WLONGVARCHAR;
            const bool exact = t.type == SQL_NUMERIC || t.type == SQL_DECIMAL;
            ListingRow row(18);
            row[2] = text_cell(name);
            row[3] = text_cell(columns[i].column);
            row[4] = number_cell(t.concise_type);
            row[5] = text_cell(t.type_name);
            row[6] = number_cell(exact ? t.precision : t.column_size);
            row[7] = number_cell(t.octet_length);
            if (exact) row[8] = number_cell(t.scale);
            if (t.radix > 0) row[9] = number_cell(t.radix);
            row[10] = number_cell(t.nullable);
            row[13] = number_cell(t.type);
            if (t.type == SQL_DATETIME || t.type == SQL_INTERVAL)
                row[14] = number_cell(t.interval_code);
            if (text) row[15] = number_cell(t.octet_length);
            row[16] = number_cell(static_cast<int>(i) + 1);
            row[17] = text_cell(t.nullable == SQL_NO_NULLS ? "NO" : "YES");
            listing_.push_back(std::move(row));
        }
    }
    return DAL_SUCCESS;
}

int ViewCursor::create_table(DALTABLEINFO& dti, int, ColumnDefinitions*, int, ColumnDefinitions*,
                             int table_def_count, TableDefinitions* td) {
    if (table_def_count < 1 || !td || !td->sql) {
        diag_.post(COMPONENT, 0, "HY000", "Only views can be created here");
        return DAL_ERROR;
    }
    return source_.store(diag_, dti.name, td->sql);
}

int ViewCursor::drop_table(DALTABLEINFO& dti) {
    return source_.remove(diag_, dti.name);
}

}  // namespace

std::unique_ptr<DataSource> make_views_source(DataAccess& dal, const char* dsn) {
    return std::make_unique<ViewsSource>(dal, dsn);
}

}  // namespace dal
