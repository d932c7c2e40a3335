// Catalog results: the rows behind SQLTables, SQLColumns, SQLStatistics,
// SQLPrimaryKeys, SQLForeignKeys, SQLSpecialColumns, SQLProcedures,
// SQLProcedureColumns, SQLTablePrivileges, SQLColumnPrivileges and
// SQLGetTypeInfo.
//
// Each function has a fixed result (catalog_definition: its columns, their
// SQL types, and the key columns that order its rows). A catalog query asks
// every target of the data access layer for its listing, keeps the rows
// that match the search arguments, orders them on the key columns and holds
// them in memory; the statement then hands them out one at a time like the
// rows of a query. Type information comes from the driver's own type tables.
//
// Search arguments. With SQL_ATTR_METADATA_ID off, the arguments ODBC calls
// pattern values take "%" (any run of characters) and "_" (any one
// character), "\" escapes the next character; the other (ordinary)
// arguments name one object. With it on, every argument is an identifier: a
// name in double quotes loses its quotes, trailing blanks are dropped, and
// nothing is a wildcard. Table and column names of this driver ignore case,
// so matching does too. An absent or empty argument does not restrict the
// result.
//
// Order of calls: CatalogQuery(...).run(request) -> fetch() / value(i) ...
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/mem.h"
#include "support/value.h"

class DiagSink;

namespace dal {
class DataAccess;
}

namespace engine {

enum class CatalogFunction {
    TABLES,
    COLUMNS,
    STATISTICS,
    PRIMARY_KEYS,
    FOREIGN_KEYS,
    SPECIAL_COLUMNS,
    PROCEDURES,
    PROCEDURE_COLUMNS,
    TABLE_PRIVILEGES,
    COLUMN_PRIVILEGES,
    TYPE_INFO,
};

// One result column of a catalog function.
struct TableDef {
    const char* name;
    int type;    // SQL_CHAR, SQL_INTEGER, SQL_SMALLINT or SQL_VARCHAR
    int length;  // 254 for VARCHAR columns, else 0 unless noted
    int nullable;
};

struct CatalogDefinition {
    int identifier;  // SQL_API_SQLTABLES ...
    const TableDef* columns;
    int column_count;
    std::vector<int> keys;  // 1-based key columns, in order
    bool drop_duplicates;
};

const CatalogDefinition& catalog_definition(CatalogFunction function);

// The arguments of one catalog call. Names are the application's text
// (nullopt: the argument was a null pointer).
struct CatalogRequest {
    CatalogFunction function = CatalogFunction::TABLES;
    // By function:
    //   TABLES                catalog, schema, table, table type list
    //   COLUMNS               catalog, schema, table, column
    //   COLUMN_PRIVILEGES     catalog, schema, table, column
    //   STATISTICS, PRIMARY_KEYS, SPECIAL_COLUMNS, TABLE_PRIVILEGES
    //                         catalog, schema, table
    //   FOREIGN_KEYS          pk catalog, pk schema, pk table,
    //                         fk catalog, fk schema, fk table
    //   PROCEDURES            catalog, schema, procedure
    //   PROCEDURE_COLUMNS     catalog, schema, procedure, column
    std::optional<std::string> names[6];
    int identifier_type = 0;  // SQLSpecialColumns
    int scope = 0;
    int nullable = 0;
    int unique = 0;  // SQLStatistics
    int reserved = 0;
    int data_type = 0;  // SQLGetTypeInfo (SQL_ALL_TYPES: every type)
    int odbc_version = 3;
};

// The rows of one catalog call, in order.
class CatalogResult {
  public:
    CatalogResult(MemHandle parent, int column_count);
    ~CatalogResult();
    CatalogResult(const CatalogResult&) = delete;
    CatalogResult& operator=(const CatalogResult&) = delete;

    int column_count() const { return column_count_; }
    size_t row_count() const { return rows_.size(); }

    // Building: a new row of NULL values (throws std::bad_alloc).
    std::vector<Value*>& add_row();
    std::vector<std::vector<Value*>>& rows() { return rows_; }

    // Reading: 0 with the next row current, 100 after the last.
    int fetch();
    // Column i (1-based) of the current row; null before the first row.
    Value* value(int i) const;

  private:
    MemHandle pool_ = nullptr;
    int column_count_;
    std::vector<std::vector<Value*>> rows_;
    size_t next_ = 0;
};

// Runs one catalog call over the connection's data access: 0, 1 (a target
// posted a warning), or -1 with the diagnostic on diag. result receives the
// rows (built in a pool under parent).
int query_catalog(dal::DataAccess* data_access, DiagSink& diag, MemHandle parent,
                  const CatalogRequest& request, std::unique_ptr<CatalogResult>& result);

// The SQLGetTypeInfo rows of the driver (catalog_types.cpp): one per type of
// the application's ODBC version whose code is data_type (every type for
// SQL_ALL_TYPES), unordered.
void type_info_rows(CatalogResult& out, int data_type, int odbc_version);

// Whether text matches an ODBC search pattern ("%", "_", escape "\"),
// ignoring case.
bool catalog_pattern_match(const std::string& pattern, const std::string& text);

}  // namespace engine
