// Catalog results of the Xero backend: the rows behind SQLTables, SQLColumns,
// SQLPrimaryKeys, SQLSpecialColumns and SQLStatistics, built from the table
// catalogue.
//
// A catalog operation builds its whole result into a CatalogueListing (the
// catalogue is small and static, so there is nothing to stream); the backend
// cursor then walks it with fetch() and reads columns with get_data(), the
// same way it walks query rows. Order of calls:
//   catalogue_tables(...) / catalogue_columns(...) / ... -> fetch() ->
//   get_data(...) ... -> fetch() ... -> DAL no-data; clear() or another
//   builder reuses the listing.
//
// Name arguments come as the data access layer passes them: text plus an
// ODBC length (SQL_NTS for NUL-terminated); a null pointer is an absent
// argument. Results are the data access codes (0 success, 2 no more rows,
// 3 error, 4 table not found).
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "support/value.h"
#include "xero/catalogue.h"

// Results, numerically the data access layer's codes.
inline constexpr int CATALOGUE_SUCCESS = 0;
inline constexpr int CATALOGUE_NO_DATA = 2;
inline constexpr int CATALOGUE_ERROR = 3;
inline constexpr int CATALOGUE_TABLE_NOT_FOUND = 4;

// Kinds of backend cursor results (a cursor that runs a query is kind 3).
inline constexpr int BKE_ITER_TYPE_TABLES = 1;
inline constexpr int BKE_ITER_TYPE_COLUMNS = 2;
inline constexpr int BKE_ITER_TYPE_QUERY = 3;
inline constexpr int BKE_ITER_TYPE_BEST_ROWID = 4;
inline constexpr int BKE_ITER_TYPE_PRIMARY_KEY = 6;
inline constexpr int BKE_ITER_TYPE_STATISTICS = 7;
inline constexpr int BKE_ITER_TYPE_CATALOGS = 8;
inline constexpr int BKE_ITER_TYPE_SCHEMAS = 9;

// The session settings the listings depend on.
struct CatalogueOptions {
    int odbc_version = 3;               // the application's ODBC version (2 or 3)
    const char* map_keyword = nullptr;  // keyword suffix (key map_keyword), null for none
    bool disguise_long = false;         // key disguiselong
};

// Setting values: the keyword suffix of the key map_keyword (null when the
// value is empty or absent), and whether disguiselong is on ("yes", "true" or
// "1" in any case).
const char* catalogue_keyword_suffix(const char* value);
bool catalogue_disguise_long(const char* value);

// When suffix is set and pattern is an SQL reserved word followed by the
// suffix, the reserved word (in the pattern's own spelling); else the pattern.
std::string map_keyword(const std::string& pattern, const char* suffix);

// Whether word is one of the SQL reserved words of the driver's parser.
bool is_sql_reserved_word(const std::string& word);

// One catalog result in memory.
class CatalogueListing {
  public:
    // Starts an empty result of the given kind and column count.
    void reset(int kind, int column_count);
    void clear() { reset(0, 0); }

    int kind() const { return kind_; }
    int column_count() const { return column_count_; }
    size_t row_count() const { return rows_.size(); }

    // Building: a new row of nulls, then its cells (1-based column numbers).
    void add_row();
    void set_text(int column, const std::string& text);
    void set_int(int column, long long value);

    // Reading: fetch() moves to the next row (CATALOGUE_SUCCESS or
    // CATALOGUE_NO_DATA); get_data() sets out to a column of the current row:
    // text cells as text, number cells as integers, empty cells as NULL.
    // CATALOGUE_ERROR without a current row, for a column out of range, or
    // out of memory.
    int fetch();
    int get_data(int column, Value& out) const;

    // The current row's cell, for tests and callers that want it raw.
    bool is_null(int column) const;
    std::string text(int column) const;
    long long number(int column) const;

  private:
    struct Cell {
        enum Kind { NUL, TEXT, INT } kind = NUL;
        std::string text;
        long long number = 0;
    };
    const Cell* cell(int column) const;

    int kind_ = 0;
    int column_count_ = 0;
    std::vector<std::vector<Cell>> rows_;
    size_t next_ = 0;  // rows handed out so far
    bool positioned_ = false;
};

// The listings. Each resets the listing to its kind first.

// SQLTables: catalogs, schemas or tables (TABLE_CAT, TABLE_SCHEM, TABLE_NAME,
// TABLE_TYPE, REMARKS).
int catalogue_tables(CatalogueListing& out, const CatalogueOptions& options, const char* catalog,
                     int catalog_len, const char* schema, int schema_len, const char* name,
                     int name_len, const char* type_list, int type_list_len);
// SQLColumns: the 18 columns of the ODBC result.
int catalogue_columns(CatalogueListing& out, const CatalogueOptions& options, const char* catalog,
                      int catalog_len, const char* schema, int schema_len, const char* table_name,
                      int table_len, const char* column_name, int column_len);
// SQLPrimaryKeys; CATALOGUE_TABLE_NOT_FOUND (and no rows) for an unknown table.
int catalogue_primary_keys(CatalogueListing& out, const char* catalog, int catalog_len,
                           const char* schema, int schema_len, const char* table_name,
                           int table_len);
// SQLSpecialColumns: rows only for SQL_BEST_ROWID.
int catalogue_special_columns(CatalogueListing& out, int identifier_type, const char* catalog,
                              int catalog_len, const char* schema, int schema_len,
                              const char* table_name, int table_len, int scope, int nullable);
// SQLStatistics: a table row, then one row per key column.
int catalogue_statistics(CatalogueListing& out, const char* catalog, int catalog_len,
                         const char* schema, int schema_len, const char* table_name, int table_len,
                         int unique, int reserved);
