// The information-schema target (index 1, link "$$$INFO_SCHEMA$$$"):
// read-only tables in the schema "INFO_SCHEMA" whose rows are the catalog
// listings of the connection's targets.
//
// A scan of one of its tables opens an iterator of the connection's data
// access layer and runs the matching catalog listing on it (tables, columns,
// table privileges, stored views), then maps each listing row onto the
// table's columns. COLUMN_PRIVILEGES and INDEXES are listed table by table:
// a first iterator walks the tables and a second one lists each table's
// column privileges or index columns. SERVER_INFO is a fixed list. The other
// tables (character sets, collations, schemata, languages, translations,
// usage privileges, system columns) have no rows.
//
// Names: the schema must be exactly "INFO_SCHEMA"; table names ignore case.
// The target's own catalog listings are empty, so its tables do not appear
// in SQLTables, and every change is refused.
#include <strings.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dal/dal.h"
#include "dal/targets.h"

namespace dal {

namespace {

constexpr const char* INFO_SCHEMA = "INFO_SCHEMA";

// start_query stores one of these in query_type_, and fetch and get_data branch on it; -1 there
// means no query is open. Kinds without a case of their own in start_query end up in its default
// branch and give an empty result.
enum QueryType {
    QUERY_TYPE_CHARACTER_SETS = 0,
    QUERY_TYPE_COLLATIONS = 1,
    QUERY_TYPE_COLUMN_PRIVILEGES = 2,
    QUERY_TYPE_COLUMNS = 3,
    QUERY_TYPE_INDEXES = 4,
    QUERY_TYPE_SCHEMATA = 5,
    QUERY_TYPE_SQL_LANGUAGES = 6,
    QUERY_TYPE_SERVER_INFO = 7,
    QUERY_TYPE_TABLE_PRIVILEGES = 8,
    QUERY_TYPE_TABLES = 9,
    QUERY_TYPE_TRANSLATIONS = 10,
    QUERY_TYPE_USAGE_PRIVILEGES = 11,
    QUERY_TYPE_VIEWS = 12,
    QUERY_TYPE_SYSTEM_TABLES = 13,
    QUERY_TYPE_SYSTEM_COLUMNS = 14,
};

// One column: name, SQL type (VARCHAR, INTEGER or CHAR), length, nullable.
struct InfoColumn {
    const char* name;
    int type;
    int length;
    int nullable;
};

constexpr int V = SQL_VARCHAR;
constexpr int I = SQL_INTEGER;

// In these column arrays the position is the column number: entry 0 is column 1 in get_column_info
// and in get_data. Inserting or moving an entry in a table that has rows also means changing its
// number mapping in InfoSchemaCursor.
const InfoColumn CHARACTER_SETS[] = {
    {"CHARSET_CAT", V, 128, 0},       {"CHARSET_SCHEM", V, 128, 0},
    {"CHARSET_NAME", V, 128, 0},      {"FORM_OF_USE", V, 128, 0},
    {"NUM_CHARS", I, 4, 0},           {"DEF_COLLATE_CAT", V, 254, 0},
    {"DEF_COLLATE_SCHEM", V, 254, 0}, {"DEF_COLATE_NAME", V, 254, 0},
    {"REMARKS", V, 254, 1},
};
const InfoColumn COLLATIONS[] = {
    {"COLLATION_CAT", V, 128, 0}, {"COLLATION_SCHEM", V, 128, 0}, {"COLLATION_NAME", V, 128, 0},
    {"CHARSET_CAT", V, 128, 0},   {"CHARSET_SCHEM", V, 128, 0},   {"CHARSET_NAME", V, 128, 0},
    {"PAD_ATTRIBUTE", V, 254, 0}, {"REMARKS", V, 254, 1},
};
const InfoColumn COLUMN_PRIVILEGES[] = {
    {"GRANTOR", V, 128, 0},        {"GRANTEE", V, 128, 0},      {"TABLE_CAT", V, 128, 0},
    {"TABLE_SCHEM", V, 128, 0},    {"TABLE_NAME", V, 128, 0},   {"COLUMN_NAME", V, 128, 0},
    {"PRIVILEGE_TYPE", V, 256, 0}, {"IS_GRANTABLE", V, 256, 0}, {"REMARKS", V, 256, 1},
};
// Also serves SYSTEM_COLUMNS. columns_data fills columns 1 to 13 and, for intervals, 15; the
// others stay NULL and are declared nullable.
const InfoColumn COLUMNS[] = {
    {"TABLE_CAT", V, 128, 0},       {"TABLE_SCHEM", V, 128, 0},    {"TABLE_NAME", V, 128, 0},
    {"COLUMN_NAME", V, 128, 0},     {"ORDINAL_POSITION", I, 4, 0}, {"COLUMN_DEF", V, 254, 1},
    {"IS_NULLABLE", V, 254, 0},     {"DATA_TYPE", V, 254, 0},      {"CHAR_MAX_LENGTH", I, 4, 1},
    {"CHAR_OCTET_LENGTH", I, 4, 1}, {"NUM_PREC", I, 4, 1},         {"NUM_PREC_RADIX", I, 4, 1},
    {"NUM_SCALE", I, 4, 1},         {"DATETIME_PREC", I, 4, 1},    {"INTERVAL_TYPE", V, 128, 1},
    {"INTERVAL_PREC", I, 4, 1},     {"CHAR_SET_CAT", V, 128, 1},   {"CHAR_SET_SCHEM", V, 128, 1},
    {"CHAR_SET_NAME", V, 128, 1},   {"COLLATION_CAT", V, 128, 1},  {"COLLATION_SCHEM", V, 128, 1},
    {"COLLATION_NAME", V, 128, 1},  {"REMARKS", V, 256, 1},
};
const InfoColumn INDEXES[] = {
    {"TABLE_CAT", V, 128, 0},   {"TABLE_SCHEM", V, 128, 0},      {"TABLE_NAME", V, 128, 0},
    {"COLUMN_NAME", V, 128, 0}, {"INDEX_NAME", V, 128, 0},       {"ORDINAL_POSITION", I, 4, 0},
    {"NON_UNIQUE", V, 128, 0},  {"ASC_OR_DESC", SQL_CHAR, 1, 0}, {"REMARKS", V, 256, 1},
};
const InfoColumn SCHEMATA[] = {
    {"CAT_NAME", V, 128, 0},
    {"SCHEM_NAME", V, 128, 0},
    {"SCHEM_OWNER", V, 128, 0},
    {"DEF_CHAR_SET_CAT", V, 128, 1},
    {"DEF_CHAR_SET_SCHEM", V, 128, 1},
    {"DEF_CHAR_SET_NAME", V, 128, 1},
    {"REMARKS", V, 254, 1},
};
const InfoColumn SQL_LANGUAGES[] = {
    {"SOURCE", V, 254, 0},           {"SOURCE_YEAR", V, 254, 0},    {"CONFORMANCE", V, 254, 0},
    {"INTEGRITY", V, 254, 0},        {"IMPLEMENTATION", V, 254, 0}, {"BINDING_STYLE", V, 254, 0},
    {"PROGRAMMING_LANG", V, 254, 0},
};
const InfoColumn SERVER_INFO[] = {
    {"SERVER_ATTRIBUTE", V, 254, 0},
    {"ATTRIBUTE_VALUE", V, 254, 0},
};
const InfoColumn TABLE_PRIVILEGES[] = {
    {"GRANTOR", V, 128, 0},      {"GRANTEE", V, 128, 0},    {"TABLE_CAT", V, 128, 0},
    {"TABLE_SCHEM", V, 128, 0},  {"TABLE_NAME", V, 128, 0}, {"PRIVILEGE_TYPE", V, 254, 0},
    {"IS_GRANTABLE", V, 254, 0}, {"REMARKS", V, 254, 1},
};
const InfoColumn TABLES[] = {
    {"TABLE_CAT", V, 128, 0},  {"TABLE_SCHEM", V, 128, 0}, {"TABLE_NAME", V, 128, 0},
    {"TABLE_TYPE", V, 254, 0}, {"REMARKS", V, 254, 1},
};
const InfoColumn TRANSLATIONS[] = {
    {"TRANSLATION_CAT", V, 128, 0},   {"TRANSLATION_SCHEM", V, 128, 0},
    {"TRANSLATION_NAME", V, 128, 0},  {"SRC_CHARSET_CAT", V, 128, 0},
    {"SRC_CHARSET_SCHEM", V, 128, 0}, {"SRC_CHARSET_NAME", V, 128, 0},
    {"TGT_CHARSET_CAT", V, 128, 0},   {"TGT_CHARSET_SCHEM", V, 128, 0},
    {"TGT_CHARSET_NAME", V, 128, 0},
};
const InfoColumn USAGE_PRIVILEGES[] = {
    {"GRANTOR", V, 128, 0},        {"GRANTEE", V, 128, 0},      {"OBJECT_CAT", V, 128, 0},
    {"OBJECT_SCHEM", V, 128, 0},   {"OBJECT_NAME", V, 128, 0},  {"OBJECT_TYPE", V, 254, 0},
    {"PRIVILEGE_TYPE", V, 254, 0}, {"IS_GRANTABLE", V, 254, 0}, {"REMARKS", V, 254, 1},
};
const InfoColumn VIEWS[] = {
    {"TABLE_CAT", V, 128, 0},         {"TABLE_SCHEM", V, 128, 0},  {"TABLE_NAME", V, 128, 0},
    {"VIEW_DEFINITION", V, 16384, 1}, {"CHECK_OPTION", V, 128, 1}, {"IS_UPDATABLE", V, 128, 1},
    {"REMARKS", V, 128, 1},
};

struct InfoTable {
    const char* name;
    int query_type;
    const InfoColumn* columns;
    int column_count;
};

template <size_t N>
constexpr int count_of(const InfoColumn (&)[N]) {
    return static_cast<int>(N);
}

#define INFO_TABLE(name, type, columns) \
    { name, type, columns, count_of(columns) }
// find_table hands out pointers into this array, which is constant and lives as long as the
// program. Each count comes from count_of, so adding a column to an array needs no second edit
// here.
const InfoTable INFO_TABLES[] = {
    INFO_TABLE("CHARACTER_SETS", QUERY_TYPE_CHARACTER_SETS, CHARACTER_SETS),
    INFO_TABLE("COLLATIONS", QUERY_TYPE_COLLATIONS, COLLATIONS),
    INFO_TABLE("COLUMN_PRIVILEGES", QUERY_TYPE_COLUMN_PRIVILEGES, COLUMN_PRIVILEGES),
    INFO_TABLE("COLUMNS", QUERY_TYPE_COLUMNS, COLUMNS),
    INFO_TABLE("INDEXES", QUERY_TYPE_INDEXES, INDEXES),
    INFO_TABLE("SCHEMATA", QUERY_TYPE_SCHEMATA, SCHEMATA),
    INFO_TABLE("SQL_LANGUAGES", QUERY_TYPE_SQL_LANGUAGES, SQL_LANGUAGES),
    INFO_TABLE("SERVER_INFO", QUERY_TYPE_SERVER_INFO, SERVER_INFO),
    INFO_TABLE("TABLE_PRIVILEGES", QUERY_TYPE_TABLE_PRIVILEGES, TABLE_PRIVILEGES),
    INFO_TABLE("TABLES", QUERY_TYPE_TABLES, TABLES),
    INFO_TABLE("TRANSLATIONS", QUERY_TYPE_TRANSLATIONS, TRANSLATIONS),
    INFO_TABLE("USAGE_PRIVILEGES", QUERY_TYPE_USAGE_PRIVILEGES, USAGE_PRIVILEGES),
    INFO_TABLE("VIEWS", QUERY_TYPE_VIEWS, VIEWS),
    INFO_TABLE("SYSTEM_TABLES", QUERY_TYPE_SYSTEM_TABLES, TABLES),
    INFO_TABLE("SYSTEM_COLUMNS", QUERY_TYPE_SYSTEM_COLUMNS, COLUMNS),
};
#undef INFO_TABLE

// The server information list: attribute and value.
const char* const SERVER_ATTRIBUTES[][2] = {
    {"CATALOG_NAME", "YES"},
    {"COLLATION_SEQ", "ISO 8859-1"},
    {"IDENTIFIER_LENGTH", "64"},
    {"INTERVAL_FRACTION_PRECISION", "6"},
    {"INTERVAL_LEADING_PRECISION", "2"},
    {"ROW_LENGTH", "0"},
    {"SERVER_VERSION", "01.01.0000"},
    {"TIME_PRECISION", "2"},
    {"TIMESTAMP_PRECISION", "2"},
    {"TXN_ISOLATION", "REPEATABLE READ"},
    {"USER_LENGTH", "64"},
};

const InfoTable* find_table(const TableName& name) {
    // The catalog part of the name is not examined. A missing schema matches nothing, so an
    // unqualified name is never taken for a table of this target. INFO_SCHEMA.tables finds TABLES,
    // info_schema.tables does not.
    if (!name.schema || std::strcmp(name.schema, INFO_SCHEMA) != 0 || !name.name) return nullptr;
    for (const InfoTable& t : INFO_TABLES)
        if (strcasecmp(t.name, name.name) == 0) return &t;
    return nullptr;
}

void copy_field(char* dst, size_t size, const char* src) {
    // Cuts at size - 1 characters and always terminates: VARCHAR into a field of 5 becomes VARC. A
    // null source gives an empty text. size must be at least 1, because 0 would wrap around in
    // size - 1.
    const size_t n = src ? strnlen(src, size - 1) : 0;
    if (n) std::memcpy(dst, src, n);
    dst[n] = '\0';
}

void describe(const InfoColumn& c, ColumnDataType& t) {
    t = ColumnDataType{};
    t.concise_type = c.type;
    t.type = c.type;
    t.nullable = c.nullable;
    t.searchable = SQL_SEARCHABLE;
    t.updateable = SQL_ATTR_READONLY;
    if (c.type == SQL_INTEGER) {
        // Ten digits plus a sign, as in -2147483648, held in four bytes.
        t.display_size = 11;
        t.octet_length = 4;
        t.precision = 10;
        t.column_size = 10;
        t.radix = 10;
        copy_field(t.type_name, sizeof t.type_name, "INTEGER");
    } else {
        t.display_size = c.length;
        t.octet_length = c.length;
        t.column_size = c.length;
        t.case_sensitive = 1;
        copy_field(t.type_name, sizeof t.type_name, c.type == SQL_CHAR ? "CHAR" : "VARCHAR");
        copy_field(t.literal_prefix, sizeof t.literal_prefix, "'");
        copy_field(t.literal_suffix, sizeof t.literal_suffix, "'");
        copy_field(t.create_params, sizeof t.create_params, "length");
    }
    // Has to follow both branches, since it copies the type name they choose.
    copy_field(t.local_type_name, sizeof t.local_type_name, t.type_name);
    t.gti_column_size = t.column_size;
}

std::string text_of(const Value& v) {
    // NULL, a non-text value and a missing pointer all read as empty text, so a caller that must
    // tell NULL apart has to test isnull itself.
    if (v.isnull != 0 || v.data_type != VALUE_TYPE_STRING || !v.x.sval) return {};
    return std::string(v.x.sval, static_cast<size_t>(v.length));
}

void set_text(Value& out, const std::string& text) {
    if (set_value_to_string(&out, text.c_str(), static_cast<int>(text.size())) != 0)
        throw std::bad_alloc();
}

// The interval names of the SQLINTERVAL codes 1 to 13.
const char* interval_name(int code) {
    static const char* const names[] = {
        "YEAR",
        "MONTH",
        "DAY",
        "HOUR",
        "MINUTE",
        "SECOND",
        "YEAR TO MONTH",
        "DAY TO HOUR",
        "DAY TO MINUTE",
        "DAY TO SECOND",
        "HOUR TO MINUTE",
        "HOUR TO SECOND",
        "MINUTE TO SECOND",
    };
    // Code 1 is names[0], YEAR, and code 13 is names[12], MINUTE TO SECOND; anything outside gives
    // an empty text instead of reading past the array.
    return code >= 1 && code <= 13 ? names[code - 1] : "";
}

// Runs one scan at a time. start_query picks the table and opens first_ where a listing is needed,
// fetch moves to the next row, and get_data reads columns from first_, second_ or the fixed list,
// whichever stands on the row. Rows are not buffered, so get_data is meaningful only after a fetch
// that returned one.
class InfoSchemaCursor : public Cursor {
  public:
    InfoSchemaCursor(DataAccess& dal, DiagSink& diag) : dal_(dal), diag_(diag) {}

    int start_query(DALTABLEINFO& dti, DALCOLUMNINFO*, const int*, int qualifier_count,
                    QueryQualifier** qualifiers) override {
        reset();
        TableName name;
        name.schema = dti.schema;
        name.name = dti.name;
        const InfoTable* t = find_table(name);
        if (!t) return DAL_ERROR;
        query_type_ = t->query_type;
        switch (query_type_) {
            case QUERY_TYPE_COLUMNS: {
                std::string table;
                bool named = false;
                // An equality condition on TABLE_NAME (AND-ed) lists that
                // table alone.
                for (int i = 0; qualifier_count > 0 && i < qualifier_count; ++i) {
                    const QueryQualifier* q = qualifiers[i];
                    // Column 3 is TABLE_NAME. If several conditions qualify, the last one is used.
                    // Other operators and NULL or non-text values are ignored, which leaves the
                    // listing wider.
                    if (q && q->column_id == 3 && q->operation == CompareOp::EQ && q->value &&
                        q->value->isnull == 0 && q->value->data_type == VALUE_TYPE_STRING) {
                        table = text_of(*q->value);
                        named = true;
                    }
                }
                first_ = dal_.open_iterator(diag_);
                if (!first_) return DAL_ERROR;
                CatalogArg arg{};
                // arg borrows the characters of table, so table has to live until columns()
                // returns. named keeps a comparison with an empty text apart from no condition at
                // all.
                if (named) arg = CatalogArg{table.c_str(), static_cast<int>(table.size())};
                return listing_result(first_->columns({}, {}, arg, {}));
            }
            case QUERY_TYPE_TABLES:
            case QUERY_TYPE_SYSTEM_TABLES:
            case QUERY_TYPE_VIEWS:
            case QUERY_TYPE_COLUMN_PRIVILEGES:
            case QUERY_TYPE_INDEXES:
                // All five kinds start from the complete table listing; the choice of rows, or the
                // inner listing for each table, happens in fetch.
                first_ = dal_.open_iterator(diag_);
                if (!first_) return DAL_ERROR;
                return listing_result(first_->tables({}, {}, {}, {}));
            case QUERY_TYPE_TABLE_PRIVILEGES:
                first_ = dal_.open_iterator(diag_);
                if (!first_) return DAL_ERROR;
                return listing_result(first_->table_privileges({}, {}, {}));
            case QUERY_TYPE_SERVER_INFO:
                server_entry_ = -1;
                return DAL_SUCCESS;
            default:
                // A known table without rows: success here and DAL_NO_DATA from fetch, so the scan
                // is empty rather than failed.
                eof_ = true;
                return DAL_SUCCESS;
        }
    }

    int fetch() override {
        // query_type_ is negative before start_query and after reset; both read as the end of
        // data, so first_, null at that point, is not used.
        if (eof_ || query_type_ < 0) return DAL_NO_DATA;
        switch (query_type_) {
            case QUERY_TYPE_COLUMNS:
            case QUERY_TYPE_TABLE_PRIVILEGES:
                return first_->fetch();
            case QUERY_TYPE_TABLES:
            case QUERY_TYPE_SYSTEM_TABLES:
            case QUERY_TYPE_VIEWS:
                return next_table_of_kind();
            case QUERY_TYPE_COLUMN_PRIVILEGES:
            case QUERY_TYPE_INDEXES:
                return next_nested();
            case QUERY_TYPE_SERVER_INFO:
                if (server_entry_ + 1 >= static_cast<int>(std::size(SERVER_ATTRIBUTES)))
                    return DAL_NO_DATA;
                ++server_entry_;
                return DAL_SUCCESS;
            default:
                return DAL_NO_DATA;
        }
    }

    int get_data(int col, Value& out) override {
        // NULL is the answer for any column the branches below leave alone, which is why they can
        // return DAL_SUCCESS without writing to out.
        set_value_to_null(&out);
        switch (query_type_) {
            case QUERY_TYPE_TABLES:
            case QUERY_TYPE_SYSTEM_TABLES:
                if (col == 4) {
                    // The type was read by next_table_of_kind for this row. Whatever is not VIEW
                    // is shown as BASE TABLE, system tables included.
                    set_text(out, current_type_ == "VIEW" ? "VIEW" : "BASE TABLE");
                    return DAL_SUCCESS;
                }
                // Catalog, schema and name are declared not nullable, so a NULL from the listing
                // turns into an empty text; REMARKS, column 5, may stay NULL.
                return copy_column(*first_, col, out, col != 5);
            case QUERY_TYPE_VIEWS:
                if (col <= 3) return copy_column(*first_, col, out, true);
                if (col == 5) set_text(out, "NONE");
                if (col == 6) set_text(out, "NO");
                return DAL_SUCCESS;
            case QUERY_TYPE_COLUMNS:
                return columns_data(col, out);
            case QUERY_TYPE_TABLE_PRIVILEGES: {
                // Indexed by this table's column, holding the listing's column number: column 1,
                // GRANTOR, is from[0] = 4. The 0 marks REMARKS, which has no source and stays
                // NULL.
                static const int from[] = {4, 5, 1, 2, 3, 6, 7, 0};
                if (col < 1 || col > 8 || from[col - 1] == 0) return DAL_SUCCESS;
                return copy_column(*first_, from[col - 1], out, false);
            }
            case QUERY_TYPE_COLUMN_PRIVILEGES: {
                // Same scheme, but read from second_, which stands on the privilege row while
                // first_ only stands on its table. Column 6, COLUMN_NAME, comes from listing
                // column 4.
                static const int from[] = {5, 6, 1, 2, 3, 4, 7, 8, 0};
                if (col < 1 || col > 9 || from[col - 1] == 0) return DAL_SUCCESS;
                return copy_column(*second_, from[col - 1], out, false);
            }
            case QUERY_TYPE_INDEXES:
                return indexes_data(col, out);
            case QUERY_TYPE_SERVER_INFO:
                if (server_entry_ < 0) return DAL_SUCCESS;
                set_text(out, SERVER_ATTRIBUTES[server_entry_][col == 1 ? 0 : 1]);
                return DAL_SUCCESS;
            default:
                return DAL_SUCCESS;
        }
    }

    int reset() override {
        // Closes both iterators; query_type_ -1 then makes fetch report the end until start_query
        // runs again.
        second_.reset();
        first_.reset();
        query_type_ = -1;
        eof_ = false;
        server_entry_ = -1;
        current_type_.clear();
        return DAL_SUCCESS;
    }

    // The target's own tables are left out of catalog listings.
    int tables(CatalogArg, CatalogArg, CatalogArg, CatalogArg) override { return listed_none(); }
    int columns(CatalogArg, CatalogArg, CatalogArg, CatalogArg) override { return listed_none(); }
    int column_privileges(CatalogArg, CatalogArg, CatalogArg, CatalogArg) override {
        return listed_none();
    }
    int primary_keys(CatalogArg, CatalogArg, CatalogArg) override { return listed_none(); }
    int special_columns(int, CatalogArg, CatalogArg, CatalogArg, int, int) override {
        return listed_none();
    }
    int statistics(CatalogArg, CatalogArg, CatalogArg, int, int) override { return listed_none(); }
    int foreign_keys(CatalogArg, CatalogArg, CatalogArg, CatalogArg, CatalogArg,
                     CatalogArg) override {
        return listed_none();
    }
    int table_privileges(CatalogArg, CatalogArg, CatalogArg) override { return listed_none(); }

  private:
    int listed_none() {
        // reset clears eof_, so the flag has to be set after it.
        reset();
        eof_ = true;
        return DAL_SUCCESS;
    }

    int listing_result(int rc) {
        // Only a failure counts: a listing that starts with DAL_NO_DATA is still a successful
        // start, and the end is left for fetch to report.
        if (rc == DAL_ERROR) return DAL_ERROR;
        return DAL_SUCCESS;
    }

    // Column col of the inner iterator's row; with empty_for_null a NULL
    // comes back as an empty text.
    int copy_column(DataAccessIterator& it, int col, Value& out, bool empty_for_null) {
        int rc = it.get_data(col, out);
        if (rc == DAL_ERROR) return rc;
        if (empty_for_null && out.isnull != 0) set_text(out, "");
        return DAL_SUCCESS;
    }

    // TABLES: ordinary tables and views; SYSTEM_TABLES: system tables;
    // VIEWS: stored views (the views target's own rows).
    int next_table_of_kind() {
        for (;;) {
            int rc = first_->fetch();
            if (rc == DAL_NO_DATA || rc == DAL_ERROR) return rc;
            ScopedValue type;
            if (first_->get_data(4, *type.v) == DAL_ERROR) return DAL_ERROR;
            // Kept beyond this loop because get_data needs it for TABLE_TYPE; it belongs to the
            // row last fetched.
            current_type_ = text_of(*type.v);
            bool keep;
            if (query_type_ == QUERY_TYPE_SYSTEM_TABLES) {
                keep = current_type_ == "SYSTEM TABLE";
            } else if (query_type_ == QUERY_TYPE_VIEWS) {
                // The text VIEW alone is not enough here: the row must also carry the index of the
                // views target, so views listed by the backend are left out.
                keep = first_->next_fetch() == DAL_TARGET_VIEWS && current_type_ == "VIEW";
            } else {
                keep = current_type_ != "SYSTEM TABLE";
            }
            if (keep) return rc;
        }
    }

    // COLUMN_PRIVILEGES and INDEXES: the next row of the current table's
    // listing, moving on table by table.
    int next_nested() {
        for (;;) {
            if (second_) {
                int rc = second_->fetch();
                if (rc == DAL_ERROR) return rc;
                if (rc != DAL_NO_DATA) {
                    if (query_type_ == QUERY_TYPE_INDEXES) {
                        ScopedValue index;
                        if (second_->get_data(6, *index.v) == DAL_ERROR) return DAL_ERROR;
                        // Rows without an index name, such as the ODBC table statistics row,
                        // describe no index column; continue fetches the next row of the same
                        // table.
                        if (index.v->isnull != 0) continue;
                    }
                    return rc;
                }
            }
            // Reached when no inner listing is open or the current one has run out. The scan ends
            // only when first_ has no more tables, so tables without privileges or indexes are
            // passed over.
            int rc = first_->fetch();
            if (rc == DAL_NO_DATA || rc == DAL_ERROR) return rc;
            std::string names[3];
            for (int c = 0; c < 3; ++c) {
                ScopedValue v;
                if (first_->get_data(c + 1, *v.v) == DAL_ERROR) return DAL_ERROR;
                names[c] = text_of(*v.v).substr(0, DAL_NAME_LENGTH);
            }
            // The new iterator is opened before the assignment closes the old one, so for a moment
            // three can be open.
            second_ = dal_.open_iterator(diag_);
            if (!second_) return DAL_ERROR;
            auto arg = [](const std::string& s) {
                // An empty name turns into an unset argument rather than a zero-length text, for
                // instance the catalog of a table that has none. The argument borrows from names,
                // which lives through the call below.
                return s.empty() ? CatalogArg{} : CatalogArg{s.c_str(), int(s.size())};
            };
            int started =
                query_type_ == QUERY_TYPE_INDEXES
                    ? second_->statistics(arg(names[0]), arg(names[1]), arg(names[2]),
                                          SQL_INDEX_ALL, SQL_QUICK, -1)
                    : second_->column_privileges(arg(names[0]), arg(names[1]), arg(names[2]), {});
            if (started == DAL_ERROR) return DAL_ERROR;
        }
    }

    int columns_data(int col, Value& out) {
        // For example column 5, ORDINAL_POSITION, reads listing column 17, and column 7,
        // IS_NULLABLE, reads 18. The 0 for column 8 leaves DATA_TYPE to a separate line below,
        // which reports the type's name instead of its code.
        static const int from[] = {1, 2, 3, 4, 17, 13, 18, 0, 7, 16, 9, 10, 9};
        if (col >= 1 && col <= 13 && from[col - 1] != 0)
            return copy_column(*first_, from[col - 1], out, col <= 2);
        if (col == 8) return copy_column(*first_, 6, out, false);  // TYPE_NAME
        if (col == 15) {
            // Listing column 14 holds the general SQL type and 15 the subcode. For an interval
            // type subcode 3 gives DAY and 10 DAY TO SECOND; for other types INTERVAL_TYPE stays
            // NULL.
            ScopedValue sql_type, sub;
            if (first_->get_data(14, *sql_type.v) == DAL_ERROR ||
                first_->get_data(15, *sub.v) == DAL_ERROR)
                return DAL_ERROR;
            if (sql_type.v->isnull == 0 && get_int_from_value(sql_type.v) == SQL_INTERVAL)
                set_text(out, interval_name(get_int_from_value(sub.v)));
        }
        return DAL_SUCCESS;
    }

    int indexes_data(int col, Value& out) {
        // Column 4, COLUMN_NAME, reads listing column 9 and column 5, INDEX_NAME, reads 6. Column
        // 7 has a 0 because it is converted from a number to text first; column 9, REMARKS, stays
        // NULL.
        static const int from[] = {1, 2, 3, 9, 6, 8, 0, 10, 0};
        if (col == 7) {
            ScopedValue non_unique;
            if (second_->get_data(4, *non_unique.v) == DAL_ERROR) return DAL_ERROR;
            // Only a non-NULL 1 gives YES; 0 and NULL both give NO.
            set_text(out, non_unique.v->isnull == 0 && get_int_from_value(non_unique.v) == 1
                              ? "YES"
                              : "NO");
            return DAL_SUCCESS;
        }
        if (col < 1 || col > 9 || from[col - 1] == 0) return DAL_SUCCESS;
        return copy_column(*second_, from[col - 1], out, false);
    }

    // A value of its own pool for reading a column the mapping needs.
    struct ScopedValue {
        // pool has to stay declared before v, since members are initialised in this order and v is
        // allocated from the pool.
        MemHandle pool = cv_mem_alloc_handle(nullptr);
        Value* v = pool ? NewValue(pool) : nullptr;
        ScopedValue() {
            if (!v) {
                // A constructor that throws does not run the destructor, so the pool is released
                // here.
                cv_mem_release_handle(pool);
                throw std::bad_alloc();
            }
        }
        ~ScopedValue() {
            release_value(v);
            cv_mem_release_handle(pool);
        }
        ScopedValue(const ScopedValue&) = delete;
        ScopedValue& operator=(const ScopedValue&) = delete;
    };

    // Borrowed references: the access layer and the diagnostics sink must outlive the cursor.
    DataAccess& dal_;
    DiagSink& diag_;
    std::unique_ptr<DataAccessIterator> first_;
    std::unique_ptr<DataAccessIterator> second_;
    int query_type_ = -1;
    bool eof_ = false;
    int server_entry_ = -1;
    std::string current_type_;
};

// Answers descriptions straight from INFO_TABLES and hands out cursors for the rows. It holds no
// per-table state, only the reference that lets each cursor open iterators on the same access
// layer.
class InfoSchemaSource : public DataSource {
  public:
    explicit InfoSchemaSource(DataAccess& dal) : dal_(dal) {}

    int get_info(SourceInfo&) override { return DAL_NO_DATA; }

    int get_table_info(DiagSink&, const TableName& name, BKETABLEINFO& dti) override {
        const InfoTable* t = find_table(name);
        if (!t) return DAL_TABLE_NOT_FOUND;
        copy_field(dti.catalog, sizeof dti.catalog, "");
        copy_field(dti.schema, sizeof dti.schema, INFO_SCHEMA);
        copy_field(dti.name, sizeof dti.name, t->name);
        dti.column_count = t->column_count;
        dti.pk_column_count = 0;
        dti.concur_length = 0;
        return DAL_SUCCESS;
    }

    int get_column_info(DiagSink&, const TableName& name, int dci_size, DALCOLUMNINFO* dci,
                        BKETABLEINFO&) override {
        const InfoTable* t = find_table(name);
        if (!t || dci_size <= 0) return DAL_TABLE_NOT_FOUND;
        // Writes no more than the caller's array holds: with room for 4, VIEWS describes 4 of its
        // 7 columns.
        const int n = dci_size < t->column_count ? dci_size : t->column_count;
        for (int i = 0; i < n; ++i) {
            DALCOLUMNINFO& c = dci[i];
            copy_field(c.catalog, sizeof c.catalog, "");
            copy_field(c.schema, sizeof c.schema, INFO_SCHEMA);
            copy_field(c.name, sizeof c.name, t->name);
            copy_field(c.column, sizeof c.column, t->columns[i].name);
            describe(t->columns[i], c.data_type_info);
            // Numbers start at 1, matching the column numbers in get_data and the column_id 3 test
            // in start_query.
            c.column_id = i + 1;
        }
        return DAL_SUCCESS;
    }

    std::unique_ptr<Cursor> open_cursor(DiagSink& diag) override {
        return std::make_unique<InfoSchemaCursor>(dal_, diag);
    }

  private:
    DataAccess& dal_;
};

}  // namespace

// The source keeps a reference to dal, so dal must outlive it and its cursors.
std::unique_ptr<DataSource> make_info_schema_source(DataAccess& dal) {
    return std::make_unique<InfoSchemaSource>(dal);
}

}  // namespace dal
