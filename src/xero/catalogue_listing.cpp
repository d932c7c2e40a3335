// Catalog results of the Xero backend, built from the table catalogue.
//
// Patterns: table and column names in catalog calls are not LIKE patterns
// here. A table pattern that is absent or begins with "%" selects every
// table and any other pattern must equal a name exactly (case and length
// included); a column pattern must be absent or exactly "%" to select every
// column. Backslash escapes are removed first.
#include "xero/catalogue_listing.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace {

// The parser's reserved words (compared without regard to case).
const char* const RESERVED_WORDS[] = {
    "@@IDENTITY",
    "ADD",
    "ALL",
    "ALTER",
    "AND",
    "ANY",
    "AS",
    "ASC",
    "AUTHORIZATION",
    "AUTO_INCREMENT",
    "AUTOINCREMENT",
    "AUTONUMBER",
    "AVG",
    "BETWEEN",
    "BIGINT",
    "BINARY",
    "BIT",
    "BIT_LENGTH",
    "BOTH",
    "BY",
    "BYTE",
    "CASCADE",
    "CASE",
    "CAST",
    "CHAR",
    "CHAR_LENGTH",
    "CHARACTER",
    "CHARACTER_LENGTH",
    "CHECK",
    "COALESCE",
    "COLUMN",
    "COMMIT",
    "CONSTRAINT",
    "COUNT",
    "COUNTER",
    "CREATE",
    "CURRENT",
    "CURRENT_DATE",
    "CURRENT_TIME",
    "CURRENT_TIMESTAMP",
    "CURRENT_USER",
    "DATE",
    "DATETIME",
    "DAY",
    "DEC",
    "DECIMAL",
    "DEFAULT",
    "DELETE",
    "DESC",
    "DISTINCT",
    "DOUBLE",
    "DROP",
    "ELSE",
    "END",
    "ESCAPE",
    "EXISTS",
    "FALSE",
    "FIRST",
    "FLOAT",
    "FOR",
    "FOREIGN",
    "FROM",
    "FULL",
    "GRANT",
    "GROUP",
    "HAVING",
    "HOUR",
    "IDENTITY",
    "IIF",
    "IMAGE",
    "IN",
    "INDEX",
    "INNER",
    "INSERT",
    "INT",
    "INTEGER",
    "INTERVAL",
    "INTO",
    "IS",
    "JOIN",
    "KEY",
    "LAST",
    "LEADING",
    "LEFT",
    "LIKE",
    "LONG",
    "LONGBLOB",
    "LONGCHAR",
    "LOWER",
    "MAX",
    "MEDIUMBLOB",
    "MEMO",
    "MIDDLEINT",
    "MIN",
    "MINUTE",
    "MONTH",
    "NATURAL",
    "NO",
    "NOT",
    "NULL",
    "NULLIF",
    "NUMERIC",
    "OCTET_LENGTH",
    "OF",
    "ON",
    "OPTION",
    "OR",
    "ORDER",
    "OUTER",
    "OVERLAPS",
    "POSITION",
    "PRECISION",
    "PRIMARY",
    "PRIVILEGES",
    "PUBLIC",
    "REAL",
    "REFERENCES",
    "RESTRICT",
    "REVOKE",
    "RIGHT",
    "ROLLBACK",
    "SECOND",
    "SELECT",
    "SET",
    "SIGNED",
    "SMALLINT",
    "SOME",
    "SUBSTRING",
    "SUM",
    "TABLE",
    "TEXT",
    "THEN",
    "TIME",
    "TIMESTAMP",
    "TINYBLOB",
    "TINYINT",
    "TO",
    "TOP",
    "TRAILING",
    "TRIM",
    "TRUE",
    "UNION",
    "UNIQUE",
    "UNSIGNED",
    "UPDATE",
    "UPPER",
    "USER",
    "USING",
    "VALUE",
    "VALUES",
    "VARBINARY",
    "VARCHAR",
    "VARYING",
    "VIEW",
    "WHEN",
    "WHERE",
    "WITH",
    "WORK",
    "YEAR",
    "YES",
};

// An ODBC name argument as text; absent when the pointer is null.
struct NameArg {
    // Kept apart from the text because null and empty mean different things: in catalogue_tables
    // an absent name selects every table, while an empty one selects by an empty name.
    bool present = false;
    std::string text;
};

NameArg name_arg(const char* text, int length) {
    NameArg a;
    if (!text) return a;
    a.present = true;
    // Any negative length is treated like SQL_NTS. Otherwise the length is an upper limit and an
    // earlier NUL ends the text: the bytes "ITEM", NUL, "xx" with length 7 give "ITEM". Length 0
    // gives a present but empty argument.
    if (length == SQL_NTS || length < 0)
        a.text = text;
    else
        a.text.assign(text, strnlen(text, static_cast<size_t>(length)));
    return a;
}

// Merges absent and empty for the callers that need no distinction: the catalog and schema
// enumerations and the type list.
bool is_empty(const NameArg& a) {
    return !a.present || a.text.empty();
}

// Removes the search-pattern escape: a backslash keeps the next character
// literally.
std::string unescape(const std::string& pattern) {
    // For example A\_B becomes A_B and a doubled backslash becomes a single one.
    std::string out;
    out.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Skipping the backslash and then copying the next character unseen is what lets an
        // escaped backslash survive. A lone backslash at the very end has nothing to protect and
        // is dropped.
        if (pattern[i] == '\\' && i + 1 < pattern.size())
            ++i;
        else if (pattern[i] == '\\')
            continue;
        out += pattern[i];
    }
    return out;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    // Text that is all blanks or tabs must return early, because substr with a start of npos would
    // throw.
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// A type list names tables or views when one of its comma-separated items is
// TABLE, TABLES, SYSTEM TABLES, VIEW or VIEWS, bare or quoted.
bool type_list_names_tables(const std::string& list) {
    std::string upper = list;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    for (auto& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    size_t start = 0;
    // Takes one comma-separated item per pass. For "alias, 'view'" the first item ALIAS does not
    // match; the second is trimmed to 'VIEW', loses its quotes and matches, so the result is true.
    for (;;) {
        size_t comma = upper.find(',', start);
        std::string item = trim(
            upper.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        // The size test keeps a lone quote from counting as its own pair, which would make size()
        // - 2 wrap around. Blanks were trimmed before this step, so blanks inside the quotes stay
        // and prevent a match.
        if (item.size() >= 2 && (item.front() == '\'' || item.front() == '"') &&
            item.back() == item.front())
            item = item.substr(1, item.size() - 2);
        if (item == "TABLE" || item == "TABLES" || item == "SYSTEM TABLES" || item == "VIEW" ||
            item == "VIEWS")
            return true;
        // Tested only after the item has been compared, so that the last item, which has no comma
        // behind it, is still examined.
        if (comma == std::string::npos) return false;
        start = comma + 1;
    }
}

// The table a primary-key, special-column or statistics call names.
const table_info* named_table(const char* table_name, int table_len) {
    // The name is used literally, without the unescaping that the table and column listings apply.
    // A null name gives null without a lookup, and the callers report that as table not found.
    NameArg t = name_arg(table_name, table_len);
    if (!t.present) return nullptr;
    return find_table_info(t.text.c_str());
}

// Types as reported in column listings.
struct ListedType {
    int data_type;      // ODBC 3 DATA_TYPE
    const char* name;   // TYPE_NAME
    int column_size;    // COLUMN_SIZE (VARCHAR: the length)
    int buffer_length;  // BUFFER_LENGTH (VARCHAR: twice the length)
};

// Character types are reported as wide types with two bytes per character: a length of 50 gives
// column size 50 and buffer length 100. Date and timestamp carry their ODBC 3 codes here, and
// catalogue_columns replaces them for ODBC 2.
ListedType listed_type(const column_info& c) {
    switch (c.type) {
        case SQL_VARCHAR:
            return {SQL_WVARCHAR, "VARCHAR", c.length, 2 * c.length};
        case SQL_LONGVARCHAR:
            return {SQL_WLONGVARCHAR, "LONGNVARCHAR", 2147483647, 2147483647};
        case SQL_NUMERIC:
            return {SQL_NUMERIC, "NUMERIC", c.length > 0 ? 21 : 20, 19};
        case SQL_INTEGER:
            return {SQL_INTEGER, "INTEGER", 9, 4};
        case SQL_DOUBLE:
            return {SQL_DOUBLE, "DOUBLE", 19, 8};
        case SQL_TYPE_DATE:
            return {SQL_TYPE_DATE, "DATE", 10, 6};
        case SQL_TYPE_TIMESTAMP:
            return {SQL_TYPE_TIMESTAMP, "TIMESTAMP", 23, 16};
        case SQL_TINYINT:
            return {SQL_TINYINT, "TINYINT", 3, 1};
        case SQL_LONGVARBINARY:
            return {SQL_LONGVARBINARY, "LONGVARBINARY", 2147483647, 2147483647};
        // An unknown type is passed through with an empty name and zero sizes, so the listing
        // still shows the column; catalogue_describe_type refuses such a type instead.
        default:
            return {c.type, "", 0, 0};
    }
}

}  // namespace

// Folds null and empty into null, the one value that means no suffix. The result points into the
// caller's string, so it lives only as long as that string.
const char* catalogue_keyword_suffix(const char* value) {
    return value && *value ? value : nullptr;
}

// "yes" and "true" match in any case, and "1" exactly. Null and anything else, "on" included,
// count as false.
bool catalogue_disguise_long(const char* value) {
    return value && (strcasecmp(value, "yes") == 0 || strcasecmp(value, "true") == 0 ||
                     strcmp(value, "1") == 0);
}

// Compares whole words: "order" matches ORDER, while "ORDERS" does not.
bool is_sql_reserved_word(const std::string& word) {
    for (const char* w : RESERVED_WORDS)
        if (strcasecmp(w, word.c_str()) == 0) return true;
    return false;
}

// Strips the suffix only when a reserved word remains. With suffix "_x", "Order_x" becomes
// "Order", but "Item_x" stays as it is because Item is not reserved. The suffix itself must match
// in case.
std::string map_keyword(const std::string& pattern, const char* suffix) {
    if (!suffix || !*suffix) return pattern;
    const size_t n = strlen(suffix);
    // The size test comes first for two reasons: it keeps size() - n from wrapping around, and it
    // leaves a pattern that is nothing but the suffix unchanged.
    if (pattern.size() <= n || pattern.compare(pattern.size() - n, n, suffix) != 0) return pattern;
    std::string word = pattern.substr(0, pattern.size() - n);
    return is_sql_reserved_word(word) ? word : pattern;
}

// ---------------------------------------------------------------------------
// CatalogueListing

void CatalogueListing::reset(int kind, int column_count) {
    // Must run before add_row, which sizes new rows by column_count_. It also drops the rows of an
    // earlier result and puts the position before the first row, so a listing object can be
    // reused.
    kind_ = kind;
    column_count_ = column_count;
    rows_.clear();
    next_ = 0;
    positioned_ = false;
}

// Appends a row of column_count_ default cells; the setters then work on this last row, and cells
// they skip keep that default state.
void CatalogueListing::add_row() {
    rows_.emplace_back(static_cast<size_t>(column_count_));
}

// Columns count from 1 as in ODBC. A row must have been added first, since back() on an empty
// vector is undefined. A column outside the row makes at() throw std::out_of_range.
void CatalogueListing::set_text(int column, const std::string& text) {
    Cell& c = rows_.back().at(static_cast<size_t>(column - 1));
    c.kind = Cell::TEXT;
    c.text = text;
}

void CatalogueListing::set_int(int column, long long value) {
    Cell& c = rows_.back().at(static_cast<size_t>(column - 1));
    c.kind = Cell::INT;
    c.number = value;
}

// next_ is the index of the row to come, so the current row is next_ - 1. With two rows, two calls
// succeed and leave next_ at 2; the third returns no data and clears positioned_, after which no
// cell can be read.
int CatalogueListing::fetch() {
    if (next_ >= rows_.size()) {
        positioned_ = false;
        return CATALOGUE_NO_DATA;
    }
    ++next_;
    positioned_ = true;
    return CATALOGUE_SUCCESS;
}

// Gives null before the first fetch, after the end and for a column out of range. The other
// readers go through this check, which is what makes the unchecked indexing below valid.
const CatalogueListing::Cell* CatalogueListing::cell(int column) const {
    if (!positioned_ || column < 1 || column > column_count_) return nullptr;
    return &rows_[next_ - 1][static_cast<size_t>(column - 1)];
}

// A cell that cannot be reached counts as null too, so a true result does not prove that a row is
// current.
bool CatalogueListing::is_null(int column) const {
    const Cell* c = cell(column);
    return !c || c->kind == Cell::NUL;
}

// Integers are written in decimal. A null cell and an unreachable one both give an empty string;
// is_null tells a null from an empty text.
std::string CatalogueListing::text(int column) const {
    const Cell* c = cell(column);
    if (!c) return "";
    return c->kind == Cell::TEXT ? c->text : c->kind == Cell::INT ? std::to_string(c->number) : "";
}

// Text is read by atoll, which takes leading digits and gives 0 when there are none, so 0 may also
// stand for a null or unreadable cell.
long long CatalogueListing::number(int column) const {
    const Cell* c = cell(column);
    if (!c) return 0;
    return c->kind == Cell::INT ? c->number : c->kind == Cell::TEXT ? atoll(c->text.c_str()) : 0;
}

// Unlike text() and number(), this reports a missing row or bad column as an error instead of
// returning a default.
int CatalogueListing::get_data(int column, Value& out) const {
    const Cell* c = cell(column);
    if (!c) return CATALOGUE_ERROR;
    switch (c->kind) {
        case Cell::NUL:
            set_value_to_null(&out);
            return CATALOGUE_SUCCESS;
        case Cell::INT:
            // Uses the narrower type whenever the number fits: 2147483647 goes out as an int and
            // 2147483648 as a bigint.
            if (c->number >= INT32_MIN && c->number <= INT32_MAX) {
                set_value_to_int(&out, static_cast<int>(c->number));
            } else {
                set_value_to_bigint(&out, c->number);
            }
            return CATALOGUE_SUCCESS;
        case Cell::TEXT:
            // The length is passed explicitly from the string's size, and any non-zero result of
            // the setter becomes CATALOGUE_ERROR.
            return set_value_to_string(&out, c->text.data(), static_cast<int>(c->text.size())) == 0
                       ? CATALOGUE_SUCCESS
                       : CATALOGUE_ERROR;
    }
    return CATALOGUE_ERROR;
}

// ---------------------------------------------------------------------------
// Listings

int catalogue_tables(CatalogueListing& out, const CatalogueOptions& options, const char* catalog,
                     int catalog_len, const char* schema, int schema_len, const char* name,
                     int name_len, const char* type_list, int type_list_len) {
    const NameArg cat = name_arg(catalog, catalog_len);
    const NameArg sch = name_arg(schema, schema_len);
    const NameArg tab = name_arg(name, name_len);
    const NameArg types = name_arg(type_list, type_list_len);

    // Catalog and schema enumerations.
    if (cat.present && cat.text == "%" && is_empty(sch) && is_empty(tab)) {
        // A catalog of "%" with schema and table null or empty asks for the list of catalogs. The
        // answer is one row with only column 1 set, in the usual five-column table layout.
        out.reset(BKE_ITER_TYPE_CATALOGS, 5);
        out.add_row();
        out.set_text(1, XERO_CATALOG);
        return CATALOGUE_SUCCESS;
    }
    // The same for schemas: only column 2 is set. If a table name is given as well, neither
    // enumeration applies and the ordinary table listing follows.
    if (sch.present && sch.text == "%" && is_empty(cat) && is_empty(tab)) {
        out.reset(BKE_ITER_TYPE_SCHEMAS, 5);
        out.add_row();
        out.set_text(2, XERO_SCHEMA);
        return CATALOGUE_SUCCESS;
    }

    out.reset(BKE_ITER_TYPE_TABLES, 5);
    // The reset above comes first so that a list naming neither tables nor views still yields a
    // valid, empty five-column result. The type list decides only whether there are rows; it does
    // not filter them one by one.
    if (!is_empty(types) && !type_list_names_tables(types.text)) return CATALOGUE_SUCCESS;

    bool all = true;
    std::string pattern;
    if (tab.present) {
        // Escapes go first so that the suffix is compared with plain text: with suffix "_x",
        // Order\_x becomes Order_x and then Order.
        pattern = map_keyword(unescape(tab.text), options.map_keyword);
        // An empty pattern must not select everything, so it is compared with the names like any
        // other text. A leading "%" selects all tables, whatever follows it.
        all = pattern.empty() ? false : pattern[0] == '%';
    }
    // table_names ends with an entry whose table_name is null; the loop relies on that terminator
    // and not on a count.
    for (const table_info* t = table_names; t->table_name; ++t) {
        if (!all && pattern != t->table_name) continue;
        out.add_row();
        out.set_text(1, XERO_CATALOG);
        out.set_text(2, XERO_SCHEMA);
        out.set_text(3, t->table_name);
        out.set_text(4, table_is_view(t) ? "VIEW" : "TABLE");
    }
    return CATALOGUE_SUCCESS;
}

int catalogue_columns(CatalogueListing& out, const CatalogueOptions& options, const char*, int,
                      const char*, int, const char* table_name, int table_len,
                      const char* column_name, int column_len) {
    // Resetting before anything else means that a search without matches still leaves an empty
    // result of the 18 columns ODBC 3 defines.
    out.reset(BKE_ITER_TYPE_COLUMNS, 18);
    const NameArg tab = name_arg(table_name, table_len);
    const NameArg col = name_arg(column_name, column_len);
    // An absent argument becomes "%". Here only a bare "%" selects every table, whereas
    // catalogue_tables accepts any pattern that begins with it.
    const std::string table_pattern = tab.present ? unescape(tab.text) : "%";
    const std::string column_pattern = col.present ? unescape(col.text) : "%";
    const bool odbc3 = options.odbc_version == 3;

    for (const table_info* t = table_names; t->table_name; ++t) {
        if (table_pattern != "%" && table_pattern != t->table_name) continue;
        for (int i = 0; i < t->column_count; ++i) {
            const column_info& c = t->column_info[i];
            if (column_pattern != "%" && column_pattern != c.column_name) continue;
            const ListedType lt = listed_type(c);
            // This one result feeds both the nullable code in column 11 and the Yes/No text in
            // column 18, which keeps the two in agreement.
            const bool key = column_is_key(t, i);
            int data_type = lt.data_type;
            // Must precede the copy into sql_data_type below, so that types without a special case
            // there report the same code in columns 5 and 14.
            if (!odbc3 && c.type == SQL_TYPE_DATE) data_type = SQL_DATE;
            if (!odbc3 && c.type == SQL_TYPE_TIMESTAMP) data_type = SQL_TIMESTAMP;
            int sql_data_type = data_type;
            // Dates and timestamps share the general code SQL_DATETIME in column 14 and are told
            // apart by the subcode in column 15. An ODBC 3 date thus reports SQL_TYPE_DATE,
            // SQL_DATETIME and SQL_CODE_DATE in columns 5, 14 and 15.
            if (c.type == SQL_TYPE_DATE || c.type == SQL_TYPE_TIMESTAMP)
                sql_data_type = SQL_DATETIME;
            // disguise_long changes only column 14; column 5 goes on reporting the long type.
            if (c.type == SQL_LONGVARCHAR)
                sql_data_type = options.disguise_long ? SQL_WVARCHAR : SQL_WLONGVARCHAR;
            if (c.type == SQL_LONGVARBINARY)
                sql_data_type = options.disguise_long ? SQL_VARBINARY : SQL_LONGVARBINARY;
            const bool is_long = c.type == SQL_LONGVARCHAR || c.type == SQL_LONGVARBINARY;

            out.add_row();
            out.set_text(1, XERO_CATALOG);
            out.set_text(2, XERO_SCHEMA);
            out.set_text(3, t->table_name);
            out.set_text(4, c.column_name);
            out.set_int(5, data_type);
            out.set_text(6, lt.name);
            out.set_int(7, lt.column_size);
            out.set_int(8, lt.buffer_length);
            // c.length is a scale only for NUMERIC. For other types column 9 is left unset, so
            // that a text length is not taken for decimal digits.
            if (c.type == SQL_NUMERIC) out.set_int(9, c.length);
            out.set_int(10, c.type == SQL_NUMERIC || c.type == SQL_DOUBLE ? 10 : 0);
            out.set_int(11, key ? SQL_NO_NULLS : SQL_NULLABLE);
            out.set_int(14, sql_data_type);
            out.set_int(15, c.type == SQL_TYPE_DATE        ? SQL_CODE_DATE
                            : c.type == SQL_TYPE_TIMESTAMP ? SQL_CODE_TIMESTAMP
                                                           : 0);
            out.set_int(16, c.type == SQL_VARCHAR ? c.length : is_long ? 2147483647 : 0);
            // The ordinal is the position in the table, not in the result: a search that matches
            // only the third column still reports 3.
            out.set_int(17, i + 1);
            out.set_text(18, key ? "No" : "Yes");
        }
    }
    return CATALOGUE_SUCCESS;
}

int catalogue_primary_keys(CatalogueListing& out, const char*, int, const char*, int,
                           const char* table_name, int table_len) {
    // Done before the lookup, so that a table not found leaves an empty listing and not the rows
    // of an earlier call.
    out.reset(BKE_ITER_TYPE_PRIMARY_KEY, 6);
    const table_info* t = named_table(table_name, table_len);
    if (!t) return CATALOGUE_TABLE_NOT_FOUND;
    // Rows follow the order of the key, and column 5 numbers them from 1. A table without key
    // columns gives success with no rows.
    for (int k = 0; k < table_key_count(t); ++k) {
        out.add_row();
        out.set_text(1, XERO_CATALOG);
        out.set_text(2, XERO_SCHEMA);
        out.set_text(3, t->table_name);
        out.set_text(4, t->column_info[table_key_column(t, k)].column_name);
        out.set_int(5, k + 1);
    }
    return CATALOGUE_SUCCESS;
}

int catalogue_special_columns(CatalogueListing& out, int identifier_type, const char*, int,
                              const char*, int, const char* table_name, int table_len, int, int) {
    out.reset(BKE_ITER_TYPE_BEST_ROWID, 8);
    const table_info* t = named_table(table_name, table_len);
    if (!t) return CATALOGUE_TABLE_NOT_FOUND;
    // Comes after the table lookup, so a request for another identifier type gives an empty result
    // for a known table but still reports an unknown one.
    if (identifier_type != SQL_BEST_ROWID) return CATALOGUE_SUCCESS;
    for (int k = 0; k < table_key_count(t); ++k) {
        const column_info& c = t->column_info[table_key_column(t, k)];
        // The flag, not the declared type, decides what is reported: a FLG_OFFSET column is shown
        // as INTEGER with sizes 9 and 4, and any other key column as VARCHAR with its length for
        // both sizes.
        const bool position = c.flags.has(ColumnFlag::FLG_OFFSET);
        out.add_row();
        out.set_int(1, SQL_SCOPE_SESSION);
        out.set_text(2, c.column_name);
        out.set_int(3, position ? SQL_INTEGER : SQL_VARCHAR);
        out.set_text(4, position ? "INTEGER" : "VARCHAR");
        out.set_int(5, position ? 9 : c.length);
        out.set_int(6, position ? 4 : c.length);
        out.set_int(8, SQL_PC_NOT_PSEUDO);
    }
    return CATALOGUE_SUCCESS;
}

int catalogue_statistics(CatalogueListing& out, const char*, int, const char*, int,
                         const char* table_name, int table_len, int, int) {
    out.reset(BKE_ITER_TYPE_STATISTICS, 13);
    const table_info* t = named_table(table_name, table_len);
    if (!t) return CATALOGUE_TABLE_NOT_FOUND;
    // The table's own statistics row comes before the index rows and is present even when no
    // column is indexed. Its index columns are left unset.
    out.add_row();
    out.set_text(1, XERO_CATALOG);
    out.set_text(2, XERO_SCHEMA);
    out.set_text(3, t->table_name);
    out.set_int(7, SQL_TABLE_STAT);
    int position = 0;
    for (int i = 0; i < t->column_count; ++i) {
        // Index membership is read from the FLG_INDEX flag, and rows come in table order. The rows
        // share the index name "Primary", so they read as parts of a single index.
        if (!(t->column_info[i].flags & ColumnFlag::FLG_INDEX)) continue;
        out.add_row();
        out.set_text(1, XERO_CATALOG);
        out.set_text(2, XERO_SCHEMA);
        out.set_text(3, t->table_name);
        out.set_int(4, 0);
        out.set_text(6, "Primary");
        out.set_int(7, SQL_INDEX_OTHER);
        out.set_int(8, ++position == 1 ? 1 : 2);
        out.set_text(9, t->column_info[i].column_name);
    }
    return CATALOGUE_SUCCESS;
}
