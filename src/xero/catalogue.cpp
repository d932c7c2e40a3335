// Look-ups over the table descriptions (catalogue_tables.cpp).
//
// Tables are few (93) and looked up once per statement, so a linear scan with
// a case-blind compare is all that is needed.
#include "xero/catalogue.h"

#include <sqlext.h>
#include <strings.h>

#include <cstring>
#include <string_view>

namespace {

// Comparing lengths first stops a prefix from matching, such as a 7-letter name against an
// 8-letter one, and lets b lack a terminator.
bool same_name(const char* a, const char* b, size_t b_length) {
    return strlen(a) == b_length && strncasecmp(a, b, b_length) == 0;
}

}  // namespace

const table_info* find_table_info(const char* name, size_t length) {
    if (!name) return nullptr;
    // The entry with a null name ends the scan, so the array must keep it.
    for (const table_info* t = table_names; t->table_name; ++t)
        if (same_name(t->table_name, name, length)) return t;
    return nullptr;
}

const table_info* find_table_info(const char* name) {
    return name ? find_table_info(name, strlen(name)) : nullptr;
}

const column_info* find_column_info(const table_info* table, const char* name, int* index) {
    if (!table || !name) return nullptr;
    const size_t length = strlen(name);
    for (int i = 0; i < table->column_count; ++i) {
        const column_info* c = &table->column_info[i];
        if (same_name(c->column_name, name, length)) {
            // Written only on a match; otherwise the caller's index keeps its value.
            if (index) *index = i;
            return c;
        }
    }
    return nullptr;
}

int table_key_count(const table_info* table) {
    // The empty-table test comes first so that column_info[0] is read only when it exists.
    if (!table || table->column_count == 0 ||
        !(table->column_info[0].flags & ColumnFlag::FLG_INDEX))
        return 0;
    int n = 0;
    for (int i = 0; i < table->column_count; ++i)
        if (table->column_info[i].flags & ColumnFlag::FLG_INDEX) ++n;
    return n;
}

bool column_is_key(const table_info* table, int index) {
    // The count test matters: a flagged column is no key when the first column is unflagged.
    return table_key_count(table) > 0 && index >= 0 && index < table->column_count &&
           (table->column_info[index].flags & ColumnFlag::FLG_INDEX);
}

bool column_is_guid(const column_info& column) {
    if (column.type != SQL_VARCHAR || column.length != 36 || !column.column_xpath) return false;
    const std::string_view path = column.column_xpath;
    // Only the last path step counts: "Contact/ContactID" gives "ContactID", which passes. The
    // match is case-sensitive, and a bare "ID" is too short.
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.size() > 2 && name.substr(name.size() - 2) == "ID";
}

int table_key_column(const table_info* table, int n) {
    if (table_key_count(table) == 0) return -1;
    // n drops only at key columns. With keys at 0 and 2 and n = 1, column 0 lowers n to 0 and
    // column 2 is returned. A negative n ends in -1.
    for (int i = 0; i < table->column_count; ++i)
        if ((table->column_info[i].flags & ColumnFlag::FLG_INDEX) && n-- == 0) return i;
    return -1;
}

bool table_is_view(const table_info* table) {
    // Either flag is enough; a null table is not a view.
    return table && (table->flags & (TableFlag::FLG_LVL1 | TableFlag::FLG_REPORT));
}
