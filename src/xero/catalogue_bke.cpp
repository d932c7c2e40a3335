// Data-source operations over the table catalogue: table and column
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

#include "xero/backend_source.h"
#include "xero/session.h"

namespace {

// Copies text into a fixed name field, cut to fit with its NUL.
template <size_t N>
void copy_name(char (&field)[N], const char* text) {
    // The bound N - 1 keeps one byte for the NUL, so a 64-byte field takes at most 63 characters
    // and a longer name is cut without an error. A null text gives an empty field.
    const size_t n = text ? strnlen(text, N - 1) : 0;
    if (n) memcpy(field, text, n);
    field[n] = '\0';
}

// Errors raised through here carry the general SQLSTATE HY000. The native code is 0 except for an
// unknown column type, where get_column_info passes the type itself.
void post_error(DiagSink& diag, int native, const char* text) {
    diag.post(xero::DRIVER_NAME, native, "HY000", text);
}

// An explicit name wins; a null one falls back to the name that get_table_info stored in dti,
// which is why that call has to come first. An empty but non-null name is looked up as it is,
// without the fallback.
const table_info* table_for(const char* name, const BKETABLEINFO& dti) {
    return find_table_info(name ? name : dti.name);
}

// Anything other than ODBC 2 counts as 3, so odbc_version is either 2 or 3 and the "== 3" tests in
// the describing and listing code cover both cases.
CatalogueOptions options_of(const bke_info& s) {
    CatalogueOptions o;
    o.odbc_version = s.required_version == SQL_OV_ODBC2 ? 2 : 3;
    // The pointer borrows the session string's buffer, so the options are meant for one call and
    // must not outlive a change to that string. An empty suffix becomes null, which turns keyword
    // mapping off.
    o.map_keyword = s.map_keyword.empty() ? nullptr : s.map_keyword.c_str();
    o.disguise_long = s.disguise_long != 0;
    return o;
}

}  // namespace

// ---------------------------------------------------------------------------
// Descriptions

namespace xero {

// An unknown or null name returns before dti is touched, and no diagnostic is posted: the return
// code alone reports it.
int BackendSource::get_table_info(DiagSink&, const dal::TableName& name, BKETABLEINFO& dti) {
    const table_info* t = name.name ? find_table_info(name.name) : nullptr;
    if (!t) return DAL_TABLE_NOT_FOUND;
    copy_name(dti.catalog, XERO_CATALOG);
    copy_name(dti.schema, XERO_SCHEMA);
    // Stores the catalogue's own spelling rather than the caller's, so later lookups through
    // dti.name start from the canonical name.
    copy_name(dti.name, t->table_name);
    dti.column_count = t->column_count;
    dti.pk_column_count = table_key_count(t);
    dti.concur_length = 0;
    return DAL_SUCCESS;
}

// Fills one entry per catalogue column and checks on the way that column_count and the column_info
// array agree. An error part way through leaves the entries before it already filled.
int BackendSource::get_column_info(DiagSink& diag, const dal::TableName& name, int dci_size,
                                   DALCOLUMNINFO* dci, BKETABLEINFO& dti) {
    const table_info* t = table_for(name.name, dti);
    if (!t) return DAL_TABLE_NOT_FOUND;
    const int odbc_version = options_of(*session_).odbc_version;
    // The sizes must match exactly; an array that is too large is refused as well as one that is
    // too small. A null dci is accepted only when the table has no columns.
    if (dci_size != t->column_count || (dci_size > 0 && !dci)) {
        post_error(diag, 0, "dci_size != tptr -> coumn_count");
        return DAL_ERROR;
    }
    for (int i = 0; i < t->column_count; ++i) {
        const column_info& c = t->column_info[i];
        // A null column_name marks the end of column_info. Meeting it before column_count is
        // reached means the count is larger than the array, so the loop stops before reading
        // further.
        if (!c.column_name) {
            post_error(diag, 0, "Unexpected end to column_info");
            return DAL_ERROR;
        }
        DALCOLUMNINFO& out = dci[i];
        copy_name(out.catalog, XERO_CATALOG);
        copy_name(out.schema, XERO_SCHEMA);
        copy_name(out.name, t->table_name);
        copy_name(out.column, c.column_name);
        if (!catalogue_describe_type(c, column_is_key(t, i), odbc_version, &out.data_type_info)) {
            post_error(diag, c.type, "Unexpected type in GetColumnInfo");
            return DAL_ERROR;
        }
        // Column ids start at 1 while catalogue indexes start at 0: the column at index 0 gets id
        // 1.
        out.column_id = i + 1;
    }
    // Reads the entry just past the last column, so a table's column_info must end with a
    // null-named entry. With column_count 3, entry 3 must be that terminator; a real name there
    // means the count is too small.
    if (t->column_info[t->column_count].column_name) {
        post_error(diag, 0, "Unexpected extracolumn_info");
        return DAL_ERROR;
    }
    return DAL_SUCCESS;
}

// An unknown table or a null cols leaves the output untouched and still returns success, so the
// return code does not tell the caller whether a key was written.
int BackendSource::table_pk_info(DiagSink&, const dal::TableName& name, int num_cols,
                                 IndexDefinitions* cols, DALTABLEINFO& ti, DALCOLUMNINFO*) {
    const table_info* t = table_for(name.name, ti);
    if (!t || !cols) return DAL_SUCCESS;
    // The caller's array bounds the loop: with num_cols 1 and a two-column key only the first key
    // column is written. A num_cols of zero or less writes nothing.
    const int n = std::min(num_cols, table_key_count(t));
    for (int k = 0; k < n; ++k) {
        // The position within the key (k) and the position within the table (index) are different
        // things; column_id reports the latter, counted from 1.
        const int index = table_key_column(t, k);
        IndexDefinitions& d = cols[k];
        copy_name(d.column_name, t->column_info[index].column_name);
        d.column_id = index + 1;
        d.direction = DAL_INDEX_ASC;
        d.key_number = 0;
    }
    return DAL_SUCCESS;
}

}  // namespace xero

// Builds the description in a zeroed local and copies it out only for a known type. Fields a case
// does not set are therefore 0 or empty, and a false return leaves *out unchanged.
bool catalogue_describe_type(const column_info& c, bool key, int odbc_version,
                             ColumnDataType* out) {
    ColumnDataType d{};
    const bool odbc3 = odbc_version == 3;
    // Columns flagged FLG_COUNT get 0 and others 2. The two long types do not use this value and
    // set 1 themselves.
    const int as_varchar = (c.flags & ColumnFlag::FLG_COUNT) ? 0 : 2;  // updatable
    // The parameter type accepts only char[64] fields, so changing the size of one of these fields
    // in ColumnDataType stops the build here instead of cutting text differently.
    auto text = [](char(&field)[64], const char* s) { copy_name(field, s); };
    switch (c.type) {
        // The declared length serves as all three sizes: a length of 50 gives 50 for display,
        // column and octet size. The column listing reports the same column as a wide type with a
        // buffer of 100, see listed_type.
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
        // A long column has no declared length to report, so the largest signed 32-bit value
        // stands in for its sizes.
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
        // For this type c.length holds the scale, not a width. A value of 4 gives precision 21 and
        // scale 4; a value of 0 gives precision 20 and scale 0. listed_type repeats the 21/20
        // choice, so change both together.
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
        // With radix 2 the precision is a count of bits, not of decimal digits.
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
        // Only concise_type depends on the application: ODBC 2 knows dates as SQL_DATE, while type
        // keeps the ODBC 3 code for both. The size 10 is the length of yyyy-mm-dd and 6 is the
        // size of the ODBC date structure.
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
        // Follows the date case in giving ODBC 2 its older concise code. The size 23 is the length
        // of yyyy-mm-dd hh:mm:ss.fff, and 16 is the size of the ODBC timestamp structure.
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
    // Comes after the switch because it copies the column_size the chosen case has just set.
    d.gti_column_size = d.column_size;
    // Nullability follows from key membership alone; the column's flags are not consulted for it.
    d.nullable = key ? SQL_NO_NULLS : SQL_NULLABLE;
    d.auto_unique = 0;
    d.case_sensitive = 0;
    d.unsig = 0;
    *out = d;
    return true;
}

// ---------------------------------------------------------------------------
// Catalog results

namespace xero {

// Shared path of the catalog calls: resets the cursor's query, then lets build fill listing_. Only
// std::bad_alloc is caught, so another exception, such as the std::out_of_range a wrong column
// number raises in set_text, goes on to the caller.
template <typename Build>
int BackendCursor::build_listing(Build build) {
    query_reset(query_.get());
    try {
        // The builder's CATALOGUE_ code is returned as a DAL_ code without translation, which is
        // sound only while the static_assert at the end of the file holds.
        return build(listing_);
    } catch (const std::bad_alloc&) {
        // Drops the rows built before memory ran out, so that a partial result cannot be fetched
        // as if it were complete.
        listing_.clear();
        diag_.post(DRIVER_NAME, 0, "HY001", "Memory allocation error");
        return DAL_ERROR;
    }
}

// Only posts the text and returns the error code; the cursor's query and listing stay as they
// were.
int BackendCursor::refuse(const char* text) {
    post_error(diag_, 0, text);
    return DAL_ERROR;
}

int BackendCursor::tables(dal::CatalogArg catalog, dal::CatalogArg schema, dal::CatalogArg name,
                          dal::CatalogArg type_list) {
    return build_listing([&](CatalogueListing& l) {
        // The options are read from the session on each call, so the ODBC version and keyword
        // suffix in force at that moment apply.
        return catalogue_tables(l, options_of(session_), catalog.text, catalog.length, schema.text,
                                schema.length, name.text, name.length, type_list.text,
                                type_list.length);
    });
}

int BackendCursor::columns(dal::CatalogArg catalog, dal::CatalogArg schema, dal::CatalogArg table,
                           dal::CatalogArg column) {
    return build_listing([&](CatalogueListing& l) {
        // Of the options, catalogue_columns uses the ODBC version and disguise_long; the keyword
        // suffix plays no part in this listing.
        return catalogue_columns(l, options_of(session_), catalog.text, catalog.length, schema.text,
                                 schema.length, table.text, table.length, column.text,
                                 column.length);
    });
}

int BackendCursor::primary_keys(dal::CatalogArg catalog, dal::CatalogArg schema,
                                dal::CatalogArg table) {
    return build_listing([&](CatalogueListing& l) {
        // Takes no options because the key listing has no version-dependent values. An unknown
        // table comes back as DAL_TABLE_NOT_FOUND with no diagnostic posted here.
        return catalogue_primary_keys(l, catalog.text, catalog.length, schema.text, schema.length,
                                      table.text, table.length);
    });
}

int BackendCursor::special_columns(int identifier_type, dal::CatalogArg catalog,
                                   dal::CatalogArg schema, dal::CatalogArg table, int scope,
                                   int nullable) {
    return build_listing([&](CatalogueListing& l) {
        // scope and nullable are handed on, but the builder ignores them: the same key columns are
        // listed whatever the caller asks for.
        return catalogue_special_columns(l, identifier_type, catalog.text, catalog.length,
                                         schema.text, schema.length, table.text, table.length,
                                         scope, nullable);
    });
}

int BackendCursor::statistics(dal::CatalogArg catalog, dal::CatalogArg schema,
                              dal::CatalogArg table, int unique, int reserved) {
    return build_listing([&](CatalogueListing& l) {
        return catalogue_statistics(l, catalog.text, catalog.length, schema.text, schema.length,
                                    table.text, table.length, unique, reserved);
    });
}

// Xero has no foreign keys, privileges or types of its own: empty results.
int BackendCursor::column_privileges(dal::CatalogArg, dal::CatalogArg, dal::CatalogArg,
                                     dal::CatalogArg) {
    return build_listing([](CatalogueListing& l) {
        // 8 is the column count ODBC defines for this result, so the empty listing still has the
        // standard width. The first fetch returns CATALOGUE_NO_DATA.
        l.reset(0, 8);
        return DAL_SUCCESS;
    });
}

int BackendCursor::foreign_keys(dal::CatalogArg, dal::CatalogArg, dal::CatalogArg, dal::CatalogArg,
                                dal::CatalogArg, dal::CatalogArg) {
    return build_listing([](CatalogueListing& l) {
        l.reset(0, 14);
        return DAL_SUCCESS;
    });
}

int BackendCursor::table_privileges(dal::CatalogArg, dal::CatalogArg, dal::CatalogArg) {
    return build_listing([](CatalogueListing& l) {
        l.reset(0, 7);
        return DAL_SUCCESS;
    });
}

int BackendCursor::get_type_info(int) {
    return build_listing([](CatalogueListing& l) {
        // The requested type is ignored, since there are no rows to select from; 19 is the ODBC 3
        // width of the type information result.
        l.reset(0, 19);
        return DAL_SUCCESS;
    });
}

// ---------------------------------------------------------------------------
// Definition statements

int BackendCursor::create_table(DALTABLEINFO&, int, ColumnDefinitions*, int, ColumnDefinitions*,
                                int, TableDefinitions*) {
    return refuse("Driver does not support DDL (CREATE TABLE)");
}

int BackendCursor::create_index(DALTABLEINFO&, DALTABLEINFO&, int, int, IndexDefinitions*) {
    return refuse("Driver does not support DDL (CREATE INDEX)");
}

int BackendCursor::drop_table(DALTABLEINFO&) {
    return refuse("Driver does not support DDL (DROP TABLE)");
}

int BackendCursor::drop_index(DALTABLEINFO&, DALTABLEINFO&) {
    return refuse("Driver does not support DDL (DROP INDEX)");
}

int BackendCursor::grant(DALTABLEINFO&, PrivDefinition&) {
    return refuse("Driver does not support DDL (GRANT)");
}

int BackendCursor::revoke(DALTABLEINFO&, PrivDefinition&) {
    return refuse("Driver does not support DDL (REVOKE)");
}

int BackendCursor::drop_column(DALTABLEINFO&, const char*, int) {
    return refuse("Driver does not support DDL (DROP COLUMN)");
}

int BackendCursor::add_column(DALTABLEINFO&, int, ColumnDefinitions*) {
    return refuse("Driver does not support DDL (ADD COLUMN)");
}

}  // namespace xero

// build_listing passes catalogue codes straight to the data access layer. A change to one of these
// values on one side only must fail here at compile time, or callers would misread results.
static_assert(CATALOGUE_SUCCESS == DAL_SUCCESS && CATALOGUE_NO_DATA == DAL_NO_DATA &&
              CATALOGUE_ERROR == DAL_ERROR && CATALOGUE_TABLE_NOT_FOUND == DAL_TABLE_NOT_FOUND);
