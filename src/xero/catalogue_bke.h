// The backend-contract operations of the Xero catalogue: how the data access
// layer learns the fixed schema, reads the catalog listings, and is refused
// definition statements.
//
// These functions fill the layer's records (BKETABLEINFO, DALCOLUMNINFO,
// IndexDefinitions) from the table descriptions and build catalog results
// into the CatalogueListing that each backend iterator carries. What they need
// from the backend session and its iterators (the session's settings and
// helper callback, an iterator's statement and listing) they reach through
// CatalogueSessionAccess, which the session installs once
// (catalogue_set_session_access) so that the catalogue does not depend on the
// session's records.
//
// Order: catalogue_set_session_access at start-up; then any operation, in
// the order the layer calls them (GetTableInfo before GetColumnInfo and
// TablePKInfo; a catalog operation before the iterator's Fetch/GetData, which
// the session serves from the listing).
#pragma once

#include "dal/dal.h"
#include "xero/catalogue_listing.h"

// Driver name of every backend diagnostic.
inline constexpr const char* XERO_DRIVER_NAME = "Corvane Ledgerlink Driver";

// What the catalogue reads from a backend session.
struct CatalogueSession {
    CatalogueOptions options;     // ODBC version, keyword suffix, disguised long columns
    HELPERFUNC helper = nullptr;  // the layer's helper callback; null posts nothing
};

struct CatalogueSessionAccess {
    // The session behind a backend connection handle (dh).
    CatalogueSession (*session)(void* dh);
    // The connection handle and the statement of a backend iterator (vdi).
    void* (*iterator_session)(void* vdi);
    void* (*iterator_statement)(void* vdi);
    // The listing from which the iterator serves catalog results.
    CatalogueListing* (*iterator_listing)(void* vdi);
};

// Installs the session's accessors; null restores the built-in ones (ODBC 3,
// no helper, iterators without a listing).
void catalogue_set_session_access(const CatalogueSessionAccess* access);

// Descriptions (slots 6, 7, 27).
int BKEGetTableInfo(void* sh, void* dh, const char* catalog, int c_quoted, const char* schema,
                    int s_quoted, const char* name, int n_quoted, BKETABLEINFO* dti);
int BKEGetColumnInfo(void* sh, void* dh, const char* catalog, int c_quoted, const char* schema,
                     int s_quoted, const char* name, int n_quoted, int dci_size, DALCOLUMNINFO* dci,
                     BKETABLEINFO* dti);
int BKETablePKInfo(void* sh, void* dh, const char* catalog, int c_quoted, const char* schema,
                   int s_quoted, const char* name, int n_quoted, int num_cols,
                   IndexDefinitions* cols, DALTABLEINFO* ti, DALCOLUMNINFO* ci);

// The type description of one column for an application of the given ODBC
// version (the fields BKEGetColumnInfo fills); false for an unknown SQL type.
bool catalogue_describe_type(const column_info& column, bool key, int odbc_version,
                             ColumnDataType* out);

// Catalog results (slots 12 to 19 and 22).
int BKETables(void* vdi, const char* catalog, int catalog_len, const char* schema, int schema_len,
              const char* name, int name_len, const char* type_list, int type_list_len);
int BKEColumns(void* vdi, const char* catalog, int catalog_len, const char* schema, int schema_len,
               const char* table_name, int table_len, const char* column_name, int column_len);
int BKEColumnPrivileges(void* vdi, const char* catalog, int catalog_len, const char* schema,
                        int schema_len, const char* table_name, int table_len,
                        const char* column_name, int column_len);
int BKEPrimaryKeys(void* vdi, const char* catalog, int catalog_len, const char* schema,
                   int schema_len, const char* table_name, int table_len);
int BKESpecialColumns(void* vdi, int identifier_type, const char* catalog, int catalog_len,
                      const char* schema, int schema_len, const char* table_name, int table_len,
                      int scope, int nullable);
int BKEStatistics(void* vdi, const char* catalog, int catalog_len, const char* schema,
                  int schema_len, const char* table_name, int table_len, int unique, int reserved);
int BKEForeignKeys(void* vdi, const char* pk_catalog, int pk_catalog_len, const char* pk_schema,
                   int pk_schema_len, const char* pk_table, int pk_table_len,
                   const char* fk_catalog, int fk_catalog_len, const char* fk_schema,
                   int fk_schema_len, const char* fk_table, int fk_table_len);
int BKETablePrivileges(void* vdi, const char* catalog, int catalog_len, const char* schema,
                       int schema_len, const char* table_name, int table_len);
int BKEGetTypeInfo(void* vdi, int data_type);

// Definition statements: all refused (slots 23 to 26 and 34 to 37).
int BKECreateTable(void* vdi, DALTABLEINFO* dti, int col_def_count, ColumnDefinitions* dcd,
                   int pk_def_count, ColumnDefinitions* pc, int table_def_count,
                   TableDefinitions* td);
int BKECreateIndex(void* vdi, DALTABLEINFO* dti, DALTABLEINFO* index, int unique, int num_cols,
                   IndexDefinitions* did);
int BKEDropTable(void* vdi, DALTABLEINFO* dti);
int BKEDropIndex(void* vdi, DALTABLEINFO* dti, DALTABLEINFO* dti1);
int BKEGrant(void* vdi, DALTABLEINFO* dti, PrivDefinition* pdef);
int BKERevoke(void* vdi, DALTABLEINFO* dti, PrivDefinition* pdef);
int BKEDropColumn(void* vdi, DALTABLEINFO* dti, const char* column_name, int column_id);
int BKEAddColumn(void* vdi, DALTABLEINFO* dti, int col_count, ColumnDefinitions* cdef);
