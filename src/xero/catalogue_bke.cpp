// Backend-contract operations over the table catalogue: table and column
// descriptions for the validator, key descriptions, catalog results, and the
// refusal of definition statements.
//
// Catalog and schema arguments are not checked: every table lives in catalog
// "XERO", schema "DBO". Table names are found without regard to case.
#include "xero/catalogue_bke.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

CatalogueSession no_session(void*) {
    return {};
}
void* no_pointer(void*) {
    return nullptr;
}
CatalogueListing* no_listing(void*) {
    return nullptr;
}

const CatalogueSessionAccess BUILT_IN_ACCESS = {no_session, no_pointer, no_pointer, no_listing};
const CatalogueSessionAccess* access_table = &BUILT_IN_ACCESS;

// Copies text into a fixed name field, cut to fit with its NUL.
template <size_t N>
void copy_name(char (&field)[N], const char* text) {
    const size_t n = text ? strnlen(text, N - 1) : 0;
    if (n) memcpy(field, text, n);
    field[n] = '\0';
}

void post_error(HELPERFUNC helper, void* handle, int native, const char* text) {
    if (!helper) return;
    HELPER_ERROR_STR e{handle, XERO_DRIVER_NAME, native, "HY000", text};
    helper(HELPER_ERROR, &e);
}

const table_info* table_for(const char* name, const BKETABLEINFO* dti) {
    if (name) return find_table_info(name);
    return dti ? find_table_info(dti->name) : nullptr;
}

// Catalog results are offered only when the iterator has a listing.
CatalogueListing* listing_of(void* vdi) {
    return access_table->iterator_listing(vdi);
}

CatalogueOptions options_of(void* vdi) {
    return access_table->session(access_table->iterator_session(vdi)).options;
}

// Builds a catalog result into the iterator's listing. Running out of memory
// leaves an empty listing and an HY001 diagnostic on the statement.
template <typename Build>
int build_listing(void* vdi, Build build) {
    CatalogueListing* listing = listing_of(vdi);
    if (!listing) return DAL_ERROR;
    try {
        return build(*listing);
    } catch (const std::bad_alloc&) {
        listing->clear();
        void* dh = access_table->iterator_session(vdi);
        HELPERFUNC helper = access_table->session(dh).helper;
        if (helper) {
            HELPER_ERROR_STR e{access_table->iterator_statement(vdi), XERO_DRIVER_NAME, 0, "HY001",
                               "Memory allocation error"};
            helper(HELPER_ERROR, &e);
        }
        return DAL_ERROR;
    }
}

int empty_result(void* vdi, int column_count) {
    return build_listing(vdi, [&](CatalogueListing& l) {
        l.reset(0, column_count);
        return DAL_SUCCESS;
    });
}

int refuse(void* vdi, const char* text) {
    void* dh = access_table->iterator_session(vdi);
    post_error(access_table->session(dh).helper, access_table->iterator_statement(vdi), 0, text);
    return DAL_ERROR;
}

}  // namespace

void catalogue_set_session_access(const CatalogueSessionAccess* access) {
    access_table = access ? access : &BUILT_IN_ACCESS;
}

// ---------------------------------------------------------------------------
// Descriptions

int BKEGetTableInfo(void*, void*, const char*, int, const char*, int, const char* name, int,
                    BKETABLEINFO* dti) {
    const table_info* t = name ? find_table_info(name) : nullptr;
    if (!t) return DAL_TABLE_NOT_FOUND;
    if (!dti) return DAL_SUCCESS;
    copy_name(dti->catalog, XERO_CATALOG);
    copy_name(dti->schema, XERO_SCHEMA);
    copy_name(dti->name, t->table_name);
    dti->column_count = t->column_count;
    dti->pk_column_count = table_key_count(t);
    dti->concur_length = 0;
    return DAL_SUCCESS;
}

bool catalogue_describe_type(const column_info& c, bool key, int odbc_version,
                             ColumnDataType* out) {
    ColumnDataType d{};
    const bool odbc3 = odbc_version == 3;
    const int as_varchar = (c.flags & ColumnFlag::FLG_COUNT) ? 0 : 2;  // updatable
    auto text = [](char(&field)[64], const char* s) { copy_name(field, s); };
    switch (c.type) {
        case SQL_VARCHAR:
            d.concise_type = d.type = SQL_VARCHAR;
            text(d.type_name, "VARCHAR");
            text(d.local_type_name, "VARCHAR");
            d.display_size = d.column_size = d.octet_length = c.length;
            text(d.literal_prefix, "'");
            text(d.literal_suffix, "'");
            text(d.create_params, "length");
            d.searchable = 3;
            d.updateable = as_varchar;
            break;
        case SQL_LONGVARCHAR:
            d.concise_type = d.type = SQL_LONGVARCHAR;
            text(d.type_name, "LONGVARCHAR");
            text(d.local_type_name, "TEXT");
            d.display_size = d.column_size = d.octet_length = 2147483647;
            text(d.literal_prefix, "'");
            text(d.literal_suffix, "'");
            d.searchable = 1;
            d.updateable = 1;
            break;
        case SQL_NUMERIC:
            d.concise_type = d.type = SQL_NUMERIC;
            text(d.type_name, "NUMERIC");
            text(d.local_type_name, "NUMERIC");
            d.display_size = d.column_size = d.precision = c.length > 0 ? 21 : 20;
            d.octet_length = 19;
            d.scale = c.length;
            d.precision_scale = c.length;
            d.radix = 10;
            text(d.create_params, "precision,scale");
            d.searchable = 3;
            d.updateable = as_varchar;
            break;
        case SQL_INTEGER:
            d.concise_type = d.type = SQL_INTEGER;
            text(d.type_name, "INTEGER");
            text(d.local_type_name, "INTEGER");
            d.display_size = d.column_size = 9;
            d.octet_length = 4;
            d.searchable = 3;
            d.updateable = as_varchar;
            break;
        case SQL_DOUBLE:
            d.concise_type = d.type = SQL_DOUBLE;
            text(d.type_name, "DOUBLE");
            text(d.local_type_name, "DOUBLE");
            d.display_size = 22;
            d.column_size = d.octet_length = 8;
            d.precision = 52;
            d.radix = 2;
            d.searchable = 3;
            d.updateable = as_varchar;
            break;
        case SQL_TYPE_DATE:
            d.concise_type = odbc3 ? SQL_TYPE_DATE : SQL_DATE;
            d.type = SQL_TYPE_DATE;
            text(d.type_name, "DATE");
            text(d.local_type_name, "DATE");
            d.display_size = d.column_size = 10;
            d.octet_length = 6;
            d.interval_code = SQL_CODE_DATE;
            text(d.literal_prefix, "{d '");
            text(d.literal_suffix, "'}");
            d.searchable = 3;
            d.updateable = as_varchar;
            break;
        case SQL_TYPE_TIMESTAMP:
            d.concise_type = odbc3 ? SQL_TYPE_TIMESTAMP : SQL_TIMESTAMP;
            d.type = SQL_TYPE_TIMESTAMP;
            text(d.type_name, "TIMESTAMP");
            text(d.local_type_name, "TIMESTAMP");
            d.display_size = d.column_size = 23;
            d.octet_length = 16;
            d.scale = 2;
            d.minimum_scale = d.maximum_scale = 2;
            d.interval_code = SQL_CODE_TIMESTAMP;
            text(d.literal_prefix, "{ts '");
            text(d.literal_suffix, "'}");
            d.searchable = 3;
            d.updateable = as_varchar;
            break;
        case SQL_TINYINT:
            d.concise_type = d.type = SQL_TINYINT;
            text(d.type_name, "TINYINT");
            text(d.local_type_name, "BOOLEAN");
            d.display_size = d.column_size = 3;
            d.octet_length = 1;
            d.searchable = 3;
            d.updateable = as_varchar;
            break;
        case SQL_LONGVARBINARY:
            d.concise_type = d.type = SQL_LONGVARBINARY;
            text(d.type_name, "LONGVARBINARY");
            text(d.local_type_name, "BINARY");
            d.display_size = d.column_size = d.octet_length = 2147483647;
            text(d.literal_prefix, "'");
            text(d.literal_suffix, "'");
            d.searchable = 3;
            d.updateable = 1;
            break;
        default:
            return false;
    }
    d.gti_column_size = d.column_size;
    d.nullable = key ? SQL_NO_NULLS : SQL_NULLABLE;
    d.auto_unique = 0;
    d.case_sensitive = 0;
    d.unsig = 0;
    *out = d;
    return true;
}

int BKEGetColumnInfo(void* sh, void* dh, const char*, int, const char*, int, const char* name, int,
                     int dci_size, DALCOLUMNINFO* dci, BKETABLEINFO* dti) {
    const table_info* t = table_for(name, dti);
    if (!t) return DAL_TABLE_NOT_FOUND;
    const CatalogueSession session = access_table->session(dh);
    if (dci_size != t->column_count || (dci_size > 0 && !dci)) {
        post_error(session.helper, sh, 0, "dci_size != tptr -> coumn_count");
        return DAL_ERROR;
    }
    for (int i = 0; i < t->column_count; ++i) {
        const column_info& c = t->column_info[i];
        if (!c.column_name) {
            post_error(session.helper, sh, 0, "Unexpected end to column_info");
            return DAL_ERROR;
        }
        DALCOLUMNINFO& out = dci[i];
        copy_name(out.catalog, XERO_CATALOG);
        copy_name(out.schema, XERO_SCHEMA);
        copy_name(out.name, t->table_name);
        copy_name(out.column, c.column_name);
        if (!catalogue_describe_type(c, column_is_key(t, i), session.options.odbc_version,
                                     &out.data_type_info)) {
            post_error(session.helper, sh, c.type, "Unexpected type in GetColumnInfo");
            return DAL_ERROR;
        }
        out.column_id = i + 1;
    }
    if (t->column_info[t->column_count].column_name) {
        post_error(session.helper, sh, 0, "Unexpected extracolumn_info");
        return DAL_ERROR;
    }
    return DAL_SUCCESS;
}

int BKETablePKInfo(void*, void*, const char*, int, const char*, int, const char* name, int,
                   int num_cols, IndexDefinitions* cols, DALTABLEINFO* ti, DALCOLUMNINFO*) {
    const table_info* t = table_for(name, ti);
    if (!t || !cols) return DAL_SUCCESS;
    const int n = std::min(num_cols, table_key_count(t));
    for (int k = 0; k < n; ++k) {
        const int index = table_key_column(t, k);
        IndexDefinitions& d = cols[k];
        copy_name(d.column_name, t->column_info[index].column_name);
        d.column_id = index + 1;
        d.direction = DAL_INDEX_ASC;
        d.key_number = 0;
    }
    return DAL_SUCCESS;
}

// ---------------------------------------------------------------------------
// Catalog results

int BKETables(void* vdi, const char* catalog, int catalog_len, const char* schema, int schema_len,
              const char* name, int name_len, const char* type_list, int type_list_len) {
    return build_listing(vdi, [&](CatalogueListing& l) {
        return catalogue_tables(l, options_of(vdi), catalog, catalog_len, schema, schema_len, name,
                                name_len, type_list, type_list_len);
    });
}

int BKEColumns(void* vdi, const char* catalog, int catalog_len, const char* schema, int schema_len,
               const char* table_name, int table_len, const char* column_name, int column_len) {
    return build_listing(vdi, [&](CatalogueListing& l) {
        return catalogue_columns(l, options_of(vdi), catalog, catalog_len, schema, schema_len,
                                 table_name, table_len, column_name, column_len);
    });
}

int BKEPrimaryKeys(void* vdi, const char* catalog, int catalog_len, const char* schema,
                   int schema_len, const char* table_name, int table_len) {
    return build_listing(vdi, [&](CatalogueListing& l) {
        return catalogue_primary_keys(l, catalog, catalog_len, schema, schema_len, table_name,
                                      table_len);
    });
}

int BKESpecialColumns(void* vdi, int identifier_type, const char* catalog, int catalog_len,
                      const char* schema, int schema_len, const char* table_name, int table_len,
                      int scope, int nullable) {
    return build_listing(vdi, [&](CatalogueListing& l) {
        return catalogue_special_columns(l, identifier_type, catalog, catalog_len, schema,
                                         schema_len, table_name, table_len, scope, nullable);
    });
}

int BKEStatistics(void* vdi, const char* catalog, int catalog_len, const char* schema,
                  int schema_len, const char* table_name, int table_len, int unique, int reserved) {
    return build_listing(vdi, [&](CatalogueListing& l) {
        return catalogue_statistics(l, catalog, catalog_len, schema, schema_len, table_name,
                                    table_len, unique, reserved);
    });
}

// Xero has no foreign keys, privileges or types of its own: empty results.
int BKEColumnPrivileges(void* vdi, const char*, int, const char*, int, const char*, int,
                        const char*, int) {
    return empty_result(vdi, 8);
}

int BKEForeignKeys(void* vdi, const char*, int, const char*, int, const char*, int, const char*,
                   int, const char*, int, const char*, int) {
    return empty_result(vdi, 14);
}

int BKETablePrivileges(void* vdi, const char*, int, const char*, int, const char*, int) {
    return empty_result(vdi, 7);
}

int BKEGetTypeInfo(void* vdi, int) {
    return empty_result(vdi, 19);
}

// ---------------------------------------------------------------------------
// Definition statements

int BKECreateTable(void* vdi, DALTABLEINFO*, int, ColumnDefinitions*, int, ColumnDefinitions*, int,
                   TableDefinitions*) {
    return refuse(vdi, "Driver does not support DDL (CREATE TABLE)");
}

int BKECreateIndex(void* vdi, DALTABLEINFO*, DALTABLEINFO*, int, int, IndexDefinitions*) {
    return refuse(vdi, "Driver does not support DDL (CREATE INDEX)");
}

int BKEDropTable(void* vdi, DALTABLEINFO*) {
    return refuse(vdi, "Driver does not support DDL (DROP TABLE)");
}

int BKEDropIndex(void* vdi, DALTABLEINFO*, DALTABLEINFO*) {
    return refuse(vdi, "Driver does not support DDL (DROP INDEX)");
}

int BKEGrant(void* vdi, DALTABLEINFO*, PrivDefinition*) {
    return refuse(vdi, "Driver does not support DDL (GRANT)");
}

int BKERevoke(void* vdi, DALTABLEINFO*, PrivDefinition*) {
    return refuse(vdi, "Driver does not support DDL (REVOKE)");
}

int BKEDropColumn(void* vdi, DALTABLEINFO*, const char*, int) {
    return refuse(vdi, "Driver does not support DDL (DROP COLUMN)");
}

int BKEAddColumn(void* vdi, DALTABLEINFO*, int, ColumnDefinitions*) {
    return refuse(vdi, "Driver does not support DDL (ADD COLUMN)");
}

static_assert(CATALOGUE_SUCCESS == DAL_SUCCESS && CATALOGUE_NO_DATA == DAL_NO_DATA &&
              CATALOGUE_ERROR == DAL_ERROR && CATALOGUE_TABLE_NOT_FOUND == DAL_TABLE_NOT_FOUND);
