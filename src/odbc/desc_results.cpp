// Describing a prepared statement: the implementation row descriptor gets one
// record per result column of the current query, from the types validation
// worked out; descriptors' record pools are created and released here.
//
// A record's type fields come from the column's ColumnDataType; names follow
// the select-list item: its alias, else the table column it reads (with the
// table's catalog, schema and name as base names), else the text of a column
// reference. The record's value is attached by the engine's rows at fetch.
#include "odbc/desc_results.h"

#include <cstring>

#include "odbc/desc.h"
#include "odbc/frame.h"
#include "sql/parsenodes.h"

namespace {

// Null text stays null, so a missing name is not turned into an empty one. The copy includes the
// terminator and lives in the given pool, so it goes when the pool is released and is not freed on
// its own. Running out of memory throws instead of returning null, since null already means that
// there was no text.
char* copy_text(MemHandle pool, const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text);
    auto* out = static_cast<char*>(cv_mem_alloc(pool, n + 1));
    if (!out) throw std::bad_alloc();
    memcpy(out, text, n + 1);
    return out;
}

// The array reference accepts nothing but 64-byte fields and lets sizeof see the real size. Longer
// text is cut to 63 characters, a null source gives an empty string, and strnlen does not read
// beyond the first 63 bytes of the source.
void copy_name(char (&dst)[64], const char* src) {
    size_t n = src ? strnlen(src, sizeof dst - 1) : 0;
    if (n) memcpy(dst, src, n);
    dst[n] = '\0';
}

// Clearing the whole record also wipes the tag that populate_ird has just set, which is why the
// tag is written again here. The lengths of 4 match the 32-bit integer that the fetch code reads
// and writes as a bookmark.
void set_bookmark_record(Desc_Field& f) {
    std::memset(&f, 0, sizeof f);
    f.type = T_HANDLE_204;
    copy_name(f.type_name, "SQL_BOOKMARK");
    copy_name(f.local_type_name, "BOOKMARK");
    f.concise_type = SQL_BINARY;
    f.desc_type = -27;
    f.length = 4;
    f.octet_length = 4;
    f.display_size = 11;
    f.precision = 4;
    f.num_prec_radix = 10;
    f.nullable = SQL_NO_NULLS;
    f.unnamed = SQL_UNNAMED;
    f.searchable = SQL_PRED_NONE;
    f.column_needed = 1;
}

const char* identifier(const Identifier* id) {
    return id ? id->value : nullptr;
}

}  // namespace

// Only type information is written here. The names, label, value, unnamed and column_needed fields
// are left to the caller, which can therefore set them before or after this call.
void describe_from_type(Desc_Field& f, const ColumnDataType& t, bool row_descriptor) {
    f.concise_type = static_cast<short>(t.concise_type);
    f.desc_type = t.type;
    f.datetime_interval_code = static_cast<short>(t.interval_code);
    f.datetime_interval_precision = t.interval_leading_precision;
    f.display_size = t.display_size;
    f.fixed_prec_scale = static_cast<short>(t.precision_scale);
    // Both lengths take the octet length, so for text this field counts bytes and not characters.
    f.length = t.octet_length;
    f.octet_length = t.octet_length;
    copy_name(f.literal_prefix, t.literal_prefix);
    copy_name(f.local_type_name, t.local_type_name);
    copy_name(f.type_name, t.type_name);
    f.literal_suffix[0] = '\0';
    f.nullable = static_cast<short>(t.nullable);
    f.num_prec_radix = t.radix;
    f.precision = static_cast<short>(t.precision);
    f.scale = static_cast<short>(t.scale);
    f.auto_unique = t.auto_unique;
    f.searchable = static_cast<short>(t.searchable);
    f.case_sensitive = t.case_sensitive;
    f.unsig = static_cast<short>(t.unsig);
    f.updateable = row_descriptor ? static_cast<short>(t.updateable) : 0;
}

int create_pd(Handle_Desc* desc) {
    if (!desc) return -1;
    if (desc->memhandle) cv_mem_release_handle(desc->memhandle);
    // The descriptor is made empty before the new pool is requested, so a failed allocation leaves
    // no pointer into the released one. Values attached to old records are not released here, as
    // release_pd does.
    desc->memhandle = nullptr;
    desc->fields = nullptr;
    desc->count = 0;
    desc->memhandle = cv_mem_alloc_handle(desc->root_mem_handle);
    if (!desc->memhandle) {
        if (desc->dbc) (void)PostStandard(desc->dbc->error_header, SQL_ERROR_HY001);
        return -1;
    }
    return 0;
}

int release_pd(Handle_Desc* desc) {
    if (!desc) return 0;
    // This loop has to run before the pool is released, because the records themselves live in it.
    // It includes record 0, and count is the highest index, not the number of records. After a
    // first call fields is null, so a second call does nothing.
    for (int i = 0; desc->fields && i <= desc->count; ++i) {
        if (desc->fields[i].value) release_value(desc->fields[i].value);
        desc->fields[i].value = nullptr;
    }
    if (desc->memhandle) cv_mem_release_handle(desc->memhandle);
    desc->memhandle = nullptr;
    desc->fields = nullptr;
    desc->count = 0;
    return 0;
}

int populate_ird(Handle_Stmt* stmt, const Exec_Select* ex) {
    Handle_Desc* ird = stmt->cur_imp_row;
    if (!ird) return -1;
    // A null query gives count 0 and an array holding nothing but record 0. With three result
    // columns four records are allocated: 0 for the bookmark and 1 to 3 for the columns.
    const int count = ex ? ex->select_list_count : 0;
    // Values attached to the old records are the engine's; only the records go.
    if (ird->memhandle) cv_mem_release_handle(ird->memhandle);
    ird->memhandle = cv_mem_alloc_handle(ird->root_mem_handle);
    ird->fields = nullptr;
    ird->count = 0;
    Desc_Field* fields = nullptr;
    if (ird->memhandle) {
        fields = static_cast<Desc_Field*>(
            cv_mem_alloc(ird->memhandle, sizeof(Desc_Field) * size_t(count + 1)));
    }
    if (!fields) {
        if (ird->memhandle) cv_mem_release_handle(ird->memhandle);
        ird->memhandle = nullptr;
        // The comma makes the result -1 whatever the posting macro yields.
        return POST_ERROR(stmt->error_header, SQL_ERROR_HY001), -1;
    }
    for (int i = 0; i <= count; ++i) fields[i].type = T_HANDLE_204;
    if (stmt->use_bookmarks) set_bookmark_record(fields[0]);
    MemHandle pool = ird->memhandle;
    for (int i = 1; i <= count; ++i) {
        const Exec_SelectRef& ref = ex->select_array[i - 1];
        Desc_Field& f = fields[i];
        describe_from_type(f, ref.data_type_info, true);
        f.column_needed = 1;
        const SelectSublist* sl = ref.select_sl;
        const char* alias = sl ? identifier(sl->correlation) : nullptr;
        // An alias wins over any column name. Name and label then share one string in the pool, so
        // neither may be freed or changed separately.
        if (alias) {
            f.name = copy_text(pool, alias);
            f.label = f.name;
        } else {
            // This is provisional: the record becomes named again below if a column name is found.
            f.unnamed = SQL_UNNAMED;
        }
        const void* expr = sl ? sl->expr : nullptr;
        // Only a plain column reference can supply base names or a name of its own. For an item
        // such as a + 1 without an alias, name and label stay null, the record stays unnamed and
        // the column is marked read-only.
        if (expr && nodeTag(expr) == T_ColumnName) {
            const auto* c = static_cast<const ColumnName*>(expr);
            const auto* info = static_cast<const DALCOLUMNINFO*>(c->dal_columninfo);
            if (info) {
                f.catalog_name = copy_text(pool, info->catalog);
                f.schema_name = copy_text(pool, info->schema);
                f.table_name = copy_text(pool, info->name);
                f.base_table_name = copy_text(pool, info->name);
                f.base_column_name = copy_text(pool, info->column);
                if (!f.name) {
                    f.name = copy_text(pool, info->column);
                    f.unnamed = SQL_NAMED;
                }
            } else if (!f.name && c->column_name) {
                f.name = copy_text(pool, identifier(c->column_name));
                f.unnamed = SQL_NAMED;
            }
        } else {
            f.updateable = SQL_ATTR_READONLY;
        }
        if (!f.label) f.label = f.name;
    }
    // The array is published only when every record is complete. If copy_text throws earlier, the
    // IRD still has null fields and count 0, and its pool is released by the next call that
    // empties or refills it.
    ird->fields = fields;
    ird->count = static_cast<short>(count);
    ird->populated = 1;
    return 0;
}

void empty_ird(Handle_Stmt* stmt) {
    Handle_Desc* ird = stmt->cur_imp_row;
    if (!ird) return;
    // As in populate_ird, the attached values are not released, because they belong to the
    // engine's rows.
    if (ird->memhandle) cv_mem_release_handle(ird->memhandle);
    ird->memhandle = nullptr;
    ird->fields = nullptr;
    ird->count = 0;
    ird->populated = 0;
}
