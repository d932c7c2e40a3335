// Catalog results (engine/catalog.h): the fixed result of each catalog
// function, the run of one call over the data access layer, and the
// matching, de-duplication and ordering of its rows.
//
// The targets are asked for their whole listings where an argument is a
// pattern (the backend matches names only exactly), then every row is held
// against the arguments here, so all targets answer patterns the same way.
// Ordinary arguments (a single table) are also passed down, which lets a
// target answer for that table alone.
#include "engine/catalog.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "dal/dal.h"

namespace engine {

namespace {

// Short aliases that keep the column tables below to one line per few columns.
constexpr int V = SQL_VARCHAR;
constexpr int I = SQL_INTEGER;
constexpr int S = SQL_SMALLINT;
constexpr int C = SQL_CHAR;

// Order matters in these arrays: an entry's place is its 1-based result column number, which
// plan_of, the sort keys and get_data rely on. Here TABLE_TYPE is column 4, which query_catalog
// and table_type_rows reach as row[3].
const TableDef TABLES_COLUMNS[] = {
    {"TABLE_CAT", V, 254, 1},  {"TABLE_SCHEM", V, 254, 1}, {"TABLE_NAME", V, 254, 0},
    {"TABLE_TYPE", V, 254, 0}, {"REMARKS", V, 254, 1},
};

const TableDef COLUMNS_COLUMNS[] = {
    {"TABLE_CAT", V, 254, 1},       {"TABLE_SCHEM", V, 254, 1},    {"TABLE_NAME", V, 254, 0},
    {"COLUMN_NAME", V, 254, 0},     {"DATA_TYPE", S, 0, 0},        {"TYPE_NAME", V, 254, 0},
    {"COLUMN_SIZE", I, 0, 1},       {"BUFFER_LENGTH", I, 0, 1},    {"DECIMAL_DIGITS", S, 0, 1},
    {"NUM_PREC_RADIX", S, 0, 1},    {"NULLABLE", S, 0, 0},         {"REMARKS", V, 254, 1},
    {"COLUMN_DEF", V, 254, 1},      {"SQL_DATA_TYPE", S, 0, 0},    {"SQL_DATETIME_SUB", S, 0, 1},
    {"CHAR_OCTET_LENGTH", I, 0, 1}, {"ORDINAL_POSITION", I, 0, 0}, {"IS_NULLABLE", V, 254, 1},
};

const TableDef STATISTICS_COLUMNS[] = {
    {"TABLE_CAT", V, 254, 1},
    {"TABLE_SCHEM", V, 254, 1},
    {"TABLE_NAME", V, 254, 0},
    {"NON_UNIQUE", S, 0, 1},
    {"INDEX_QUALIFIER", V, 254, 1},
    {"INDEX_NAME", V, 254, 1},
    {"TYPE", S, 0, 0},
    {"ORDINAL_POSITION", S, 0, 1},
    {"COLUMN_NAME", V, 254, 1},
    {"ASC_OR_DESC", C, 1, 1},
    {"CARDINALITY", I, 0, 1},
    {"PAGES", I, 0, 1},
    {"FILTER_CONDITION", V, 254, 1},
};

const TableDef PRIMARY_KEYS_COLUMNS[] = {
    {"TABLE_CAT", V, 254, 1},   {"TABLE_SCHEM", V, 254, 1}, {"TABLE_NAME", V, 254, 0},
    {"COLUMN_NAME", V, 254, 0}, {"KEY_SEQ", S, 0, 0},       {"PK_NAME", V, 254, 0},
};

// Columns 1 to 3 name the primary-key table and 5 to 7 the foreign-key table. Both plan_of and the
// alternative sort keys in query_catalog depend on these positions.
const TableDef FOREIGN_KEYS_COLUMNS[] = {
    {"PKTABLE_CAT", V, 254, 1},   {"PKTABLE_SCHEM", V, 254, 1}, {"PKTABLE_NAME", V, 254, 0},
    {"PKCOLUMN_NAME", V, 254, 0}, {"FKTABLE_CAT", V, 254, 1},   {"FKTABLE_SCHEM", V, 254, 1},
    {"FKTABLE_NAME", V, 254, 0},  {"FKCOLUMN_NAME", V, 254, 0}, {"KEY_SEQ", S, 254, 0},
    {"UPDATE_RULE", S, 254, 1},   {"DELETE_RULE", S, 254, 1},   {"FK_NAME", V, 254, 1},
    {"PK_NAME", V, 254, 1},       {"DEFERRABILITY", S, 254, 1},
};

const TableDef SPECIAL_COLUMNS_COLUMNS[] = {
    {"SCOPE", S, 0, 1},          {"COLUMN_NAME", V, 254, 0}, {"DATA_TYPE", S, 0, 0},
    {"TYPE_NAME", V, 254, 0},    {"COLUMN_SIZE", I, 0, 1},   {"BUFFER_LENGTH", I, 0, 1},
    {"DECIMAL_DIGITS", S, 0, 1}, {"PSEUDO_COLUMN", S, 0, 1},
};

const TableDef PROCEDURES_COLUMNS[] = {
    {"PROCEDURE_CAT", V, 254, 1},  {"PROCEDURE_SCHEMA", V, 254, 1}, {"PROCEDURE_NAME", V, 254, 0},
    {"NUM_INPUT_PARAMS", I, 0, 0}, {"NUM_OUTPUT_PARAMS", I, 0, 0},  {"NUM_RESULT_PARAMS", I, 0, 0},
    {"REMARKS", V, 254, 1},        {"PROCEDURE_TYPE", S, 0, 0},
};

const TableDef PROCEDURE_COLUMNS_COLUMNS[] = {
    {"PROCEDURE_CAT", V, 254, 1},  {"PROCEDURE_SCHEMA", V, 254, 1}, {"PROCEDURE_NAME", V, 254, 0},
    {"COLUMN_NAME", V, 254, 0},    {"COLUMN_TYPE", S, 254, 0},      {"DATA_TYPE", S, 0, 0},
    {"TYPE_NAME", V, 254, 0},      {"COLUMN_SIZE", I, 0, 1},        {"BUFFER_LENGTH", I, 0, 1},
    {"DECIMAL_DIGITS", S, 0, 1},   {"NUM_PREC_RADIX", S, 0, 1},     {"NULLABLE", S, 0, 0},
    {"REMARKS", V, 254, 1},        {"COLUMN_DEF", V, 254, 1},       {"SQL_DATA_TYPE", S, 0, 0},
    {"SQL_DATETIME_SUB", S, 0, 1}, {"CHAR_OCTET_LENGTH", I, 0, 1},  {"ORDINAL_POSITION", I, 0, 0},
    {"IS_NULLABLE", V, 254, 1},
};

const TableDef TABLE_PRIVILEGES_COLUMNS[] = {
    {"TABLE_CAT", V, 254, 1},    {"TABLE_SCHEM", V, 254, 1}, {"TABLE_NAME", V, 254, 0},
    {"GRANTOR", V, 254, 1},      {"GRANTEE", V, 254, 0},     {"PRIVILEGE", V, 254, 0},
    {"IS_GRANTABLE", V, 254, 1},
};

const TableDef COLUMN_PRIVILEGES_COLUMNS[] = {
    {"TABLE_CAT", V, 254, 1},   {"TABLE_SCHEM", V, 254, 1},  {"TABLE_NAME", V, 254, 0},
    {"COLUMN_NAME", V, 254, 0}, {"GRANTOR", V, 254, 1},      {"GRANTEE", V, 254, 0},
    {"PRIVILEGE", V, 254, 0},   {"IS_GRANTABLE", V, 254, 1},
};

const TableDef TYPE_INFO_COLUMNS[] = {
    {"TYPE_NAME", V, 254, 0},        {"DATA_TYPE", S, 0, 0},        {"COLUMN_SIZE", I, 0, 1},
    {"LITERAL_PREFIX", V, 254, 1},   {"LITERAL_SUFFIX", V, 254, 1}, {"CREATE_PARAMS", V, 254, 1},
    {"NULLABLE", S, 0, 0},           {"CASE_SENSITIVE", S, 0, 0},   {"SEARCHABLE", S, 0, 0},
    {"UNSIGNED_ATTRIBUTE", S, 0, 1}, {"FIXED_PREC_SCALE", S, 0, 0}, {"AUTO_UNIQUE_VALUE", S, 0, 1},
    {"LOCAL_TYPE_NAME", V, 254, 1},  {"MINIMUM_SCALE", S, 0, 1},    {"MAXIMUM_SCALE", S, 0, 1},
    {"SQL_DATA_TYPE", S, 0, 0},      {"SQL_DATETIME_SUB", S, 0, 1}, {"NUM_PREC_RADIX", I, 0, 1},
    {"INTERVAL_PRECISION", S, 0, 1},
};

// Taking the array by reference lets the compiler deduce N, so a pointer passed by mistake does
// not compile.
template <size_t N>
constexpr int count_of(const TableDef (&)[N]) {
    return static_cast<int>(N);
}

// Upper-cased copy (ASCII letters).
std::string upper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 have where char is signed.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool same_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() && upper(a) == upper(b);
}

// Matches the pattern from pi against the text from ti, ignoring case: % stands for any run, _ for
// one character, and a backslash makes the next character literal. With "A%C" and "abbc", A takes
// a, then the rest "C" is tried at positions 1, 2 and 3 and succeeds on the last c.
bool match_from(const std::string& p, size_t pi, const std::string& t, size_t ti) {
    while (pi < p.size()) {
        char c = p[pi];
        if (c == '%') {
            while (pi < p.size() && p[pi] == '%') ++pi;
            // A trailing % accepts whatever text is left, even none.
            if (pi == p.size()) return true;
            // Each call decides the whole remainder of pattern and text, so when no starting point
            // works there is nothing further to try here.
            for (size_t k = ti; k <= t.size(); ++k)
                if (match_from(p, pi, t, k)) return true;
            return false;
        }
        // Pattern characters remain but the text is used up; this test also guards the read of
        // t[ti] below.
        if (ti >= t.size()) return false;
        if (c == '_') {
            ++pi;
            ++ti;
            continue;
        }
        // Steps onto the escaped character, which is then compared as plain text, so "A\_B"
        // matches "A_B" but not "AXB". A backslash at the very end of the pattern stands for
        // itself.
        if (c == '\\' && pi + 1 < p.size()) c = p[++pi];
        if (std::toupper(static_cast<unsigned char>(c)) !=
            std::toupper(static_cast<unsigned char>(t[ti])))
            return false;
        ++pi;
        ++ti;
    }
    // The text must end together with the pattern, otherwise "AB" would match "ABC".
    return ti == t.size();
}

// An argument as the rows are held against it.
struct Filter {
    // NONE, the default, accepts every row, even one whose cell is NULL. EXACT compares the whole
    // name ignoring case, and PATTERN goes through match_from.
    enum Kind { NONE, EXACT, PATTERN } kind = NONE;
    std::string text;

    bool matches(const Value* v) const {
        if (kind == NONE) return true;
        // A restricting argument rejects NULL and non-string cells, so a given catalog name drops
        // rows whose catalog is NULL.
        if (!v || v->isnull != 0 || v->data_type != VALUE_TYPE_STRING) return false;
        // The cell's own length sets the size of the copy, not a terminator.
        std::string value(v->x.sval ? v->x.sval : "", static_cast<size_t>(v->length));
        if (kind == EXACT) return same_name(text, value);
        return match_from(text, 0, value, 0);
    }
};

// Identifier argument (metadata_id on): quotes stripped, trailing blanks
// dropped.
std::string as_identifier(const std::string& text) {
    // Trailing blanks go first so that a quoted name followed by blanks is still seen as quoted;
    // blanks inside the quotes are kept.
    std::string s = text;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
        std::string inner;
        // Copies what lies between the outer quotes and turns a doubled quote into one, so "a""b"
        // gives a"b. The test i + 2 < s.size() keeps the closing quote from being taken as the
        // second of a pair.
        for (size_t i = 1; i + 1 < s.size(); ++i) {
            inner += s[i];
            if (s[i] == '"' && i + 2 < s.size() && s[i + 1] == '"') ++i;
        }
        return inner;
    }
    return s;
}

// Text with its pattern escapes removed.
std::string unescaped(const std::string& text) {
    // "MY\_T" becomes "MY_T"; a lone backslash at the end is kept.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// Escaped characters do not count, so "MY\_T" has no wildcard and make_filter can treat it as an
// exact name.
bool has_wildcard(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
            continue;
        }
        if (text[i] == '%' || text[i] == '_') return true;
    }
    return false;
}

// Chooses how one argument restricts the rows. An absent or empty argument restricts nothing, and
// metadata_id takes precedence over pattern, so % and _ are then ordinary characters. Without it,
// "MY%" stays a pattern while "MY\_T" becomes the exact name "MY_T".
Filter make_filter(const std::optional<std::string>& arg, bool pattern, bool metadata_id) {
    Filter f;
    if (!arg || arg->empty()) return f;
    if (metadata_id) {
        f.kind = Filter::EXACT;
        f.text = as_identifier(*arg);
    } else if (pattern && has_wildcard(*arg)) {
        f.kind = Filter::PATTERN;
        f.text = *arg;
    } else {
        f.kind = Filter::EXACT;
        f.text = pattern ? unescaped(*arg) : *arg;
    }
    // An identifier of blanks only, or just a pair of quotes, is empty after stripping; it is
    // treated like an empty argument rather than matching only empty names.
    if (f.kind == Filter::EXACT && f.text.empty()) f.kind = Filter::NONE;
    return f;
}

// A catalog argument for the data access layer: the text of an exact name,
// or absent.
struct DalArg {
    // The text is owned here so that the buffer arg() passes on lasts as long as this object.
    // start_listing therefore holds each DalArg in a local variable through the call.
    std::string text;
    bool present = false;
    dal::CatalogArg arg() const {
        return present ? dal::CatalogArg{text.c_str(), static_cast<int>(text.size())}
                       : dal::CatalogArg{};
    }
};

// A pattern or an unrestricted argument gives an absent one, so the target lists more and the row
// filters do the narrowing.
DalArg exact_arg(const Filter& f) {
    DalArg a;
    if (f.kind == Filter::EXACT) {
        a.text = f.text;
        a.present = true;
    }
    return a;
}

// Keeps the difference between an absent argument and a present but empty one, which the
// enumerations depend on.
DalArg raw_arg(const std::optional<std::string>& arg) {
    DalArg a;
    if (arg) {
        a.text = *arg;
        a.present = true;
    }
    return a;
}

// The items of a table type list, upper-cased, quotes removed.
std::vector<std::string> type_list(const std::string& text) {
    // The text "'TABLE', view" gives TABLE and VIEW.
    std::vector<std::string> out;
    size_t start = 0;
    // Equality is allowed so that an empty item after a last comma is still visited; the final
    // step sets start past the size and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        while (!item.empty() && item.front() == ' ') item.erase(item.begin());
        while (!item.empty() && item.back() == ' ') item.pop_back();
        // Quotes are removed only when the same quote character stands at both ends.
        if (item.size() >= 2 && (item.front() == '\'' || item.front() == '"') &&
            item.back() == item.front())
            item = item.substr(1, item.size() - 2);
        // Empty items are dropped, so a list of nothing but commas yields no types and
        // query_catalog then applies no type restriction.
        if (!item.empty()) out.push_back(upper(item));
        start = end + 1;
    }
    return out;
}

// Orders two values of one key column: NULL first, numbers by value, text
// ignoring case then by bytes.
int compare_cells(const Value* a, const Value* b) {
    // A missing cell counts as NULL, and two NULLs are equal, which the sort and the duplicate
    // search both need.
    const bool an = !a || a->isnull != 0, bn = !b || b->isnull != 0;
    if (an || bn) return an == bn ? 0 : an ? -1 : 1;
    if (a->data_type == VALUE_TYPE_STRING && b->data_type == VALUE_TYPE_STRING) {
        std::string x(a->x.sval ? a->x.sval : "", size_t(a->length));
        std::string y(b->x.sval ? b->x.sval : "", size_t(b->length));
        std::string ux = upper(x), uy = upper(y);
        if (ux != uy) return ux < uy ? -1 : 1;
        // The byte comparison breaks ties between names that differ only in case: "ABC" sorts
        // before "abc", and the two count as different keys.
        return x == y ? 0 : x < y ? -1 : 1;
    }
    const int64_t x = get_bigint_from_value(a), y = get_bigint_from_value(b);
    // Compares instead of subtracting, since a difference of two 64-bit numbers could overflow.
    return x == y ? 0 : x < y ? -1 : 1;
}

// Equality for duplicate removal. It is stricter than the filters, as text must agree byte for
// byte, and unlike SQL comparison it takes two NULLs as the same.
bool same_values(const Value* a, const Value* b) {
    const bool an = !a || a->isnull != 0, bn = !b || b->isnull != 0;
    if (an || bn) return an == bn;
    if (a->data_type == VALUE_TYPE_STRING || b->data_type == VALUE_TYPE_STRING) {
        // The lengths are compared first so that memcmp stays within both strings.
        return a->data_type == b->data_type && a->length == b->length &&
               std::memcmp(a->x.sval, b->x.sval, size_t(a->length)) == 0;
    }
    return get_bigint_from_value(a) == get_bigint_from_value(b);
}

// Per function: which result columns the arguments restrict, and whether
// each is a pattern.
struct ArgumentUse {
    int column;  // 1-based result column; 0: not held against the rows
    bool pattern;
};

// Entry i describes names[i] of the request, so the order of entries follows the order of the
// arguments, not of the result columns.
struct Plan {
    ArgumentUse uses[6];
};

Plan plan_of(CatalogFunction f) {
    switch (f) {
        case CatalogFunction::TABLES:
            // The fourth argument is the table type list, which is no single name; it has column 0
            // here and query_catalog checks it separately.
            return {{{1, false}, {2, true}, {3, true}, {0, false}, {0, false}, {0, false}}};
        case CatalogFunction::COLUMNS:
            return {{{1, false}, {2, true}, {3, true}, {4, true}, {0, false}, {0, false}}};
        case CatalogFunction::COLUMN_PRIVILEGES:
            return {{{1, false}, {2, false}, {3, false}, {4, true}, {0, false}, {0, false}}};
        case CatalogFunction::TABLE_PRIVILEGES:
            return {{{1, false}, {2, true}, {3, true}, {0, false}, {0, false}, {0, false}}};
        case CatalogFunction::STATISTICS:
        case CatalogFunction::PRIMARY_KEYS:
            return {{{1, false}, {2, false}, {3, false}, {0, false}, {0, false}, {0, false}}};
        case CatalogFunction::FOREIGN_KEYS:
            // Arguments 4 to 6 name the foreign-key table and are held against columns 5 to 7,
            // skipping column 4, the primary-key column name.
            return {{{1, false}, {2, false}, {3, false}, {5, false}, {6, false}, {7, false}}};
        case CatalogFunction::PROCEDURES:
        case CatalogFunction::PROCEDURE_COLUMNS:
            return {{{1, false}, {2, true}, {3, true}, {4, true}, {0, false}, {0, false}}};
        default:
            // All zeros means that no row is filtered here. For special columns the result has no
            // table name columns, so the names only take effect by being passed to the target.
            return {};
    }
}

// True only for an argument that is present and empty; an absent one does not count, so leaving
// out a name never selects an enumeration.
bool is_empty_arg(const std::optional<std::string>& a) {
    return a && a->empty();
}

// SQLTables' enumerations: catalogs, schemas or table types alone.
enum class Enumeration { NONE, CATALOGS, SCHEMAS, TYPES };

// Only a lone "%" with the other names given as empty strings asks for an enumeration. For "%",
// "", "" the result is CATALOGS whatever the type argument holds, because that test comes first.
Enumeration enumeration_of(const CatalogRequest& r) {
    if (r.function != CatalogFunction::TABLES) return Enumeration::NONE;
    const auto& n = r.names;
    if (n[0] && *n[0] == "%" && is_empty_arg(n[1]) && is_empty_arg(n[2]))
        return Enumeration::CATALOGS;
    if (n[1] && *n[1] == "%" && is_empty_arg(n[0]) && is_empty_arg(n[2]))
        return Enumeration::SCHEMAS;
    if (n[3] && *n[3] == "%" && is_empty_arg(n[0]) && is_empty_arg(n[1]) && is_empty_arg(n[2]))
        return Enumeration::TYPES;
    return Enumeration::NONE;
}

// Turns a failed copy into an exception, so code that fills rows needs no check of its own.
void set_text(Value* v, const char* text) {
    if (set_value_to_string(v, text, SQL_NTS) != 0) throw std::bad_alloc();
}

}  // namespace

const CatalogDefinition& catalog_definition(CatalogFunction function) {
    // Indexed by the numeric value of the function, so the entries must stay in the order of the
    // CatalogFunction enumerators. The braced lists are 1-based sort columns, most significant
    // first: {4, 1, 2, 3} for tables sorts by type, catalog, schema and name. The last field turns
    // on duplicate removal in query_catalog.
    static const CatalogDefinition defs[] = {
        {SQL_API_SQLTABLES, TABLES_COLUMNS, count_of(TABLES_COLUMNS), {4, 1, 2, 3}, true},
        {SQL_API_SQLCOLUMNS, COLUMNS_COLUMNS, count_of(COLUMNS_COLUMNS), {1, 2, 3, 17}, false},
        {SQL_API_SQLSTATISTICS,
         STATISTICS_COLUMNS,
         count_of(STATISTICS_COLUMNS),
         {4, 7, 5, 6, 8},
         false},
        {SQL_API_SQLPRIMARYKEYS,
         PRIMARY_KEYS_COLUMNS,
         count_of(PRIMARY_KEYS_COLUMNS),
         {1, 2, 3, 5},
         false},
        {SQL_API_SQLFOREIGNKEYS,
         FOREIGN_KEYS_COLUMNS,
         count_of(FOREIGN_KEYS_COLUMNS),
         {1, 2, 3, 9},
         false},
        {SQL_API_SQLSPECIALCOLUMNS,
         SPECIAL_COLUMNS_COLUMNS,
         count_of(SPECIAL_COLUMNS_COLUMNS),
         {1},
         false},
        {SQL_API_SQLPROCEDURES, PROCEDURES_COLUMNS, count_of(PROCEDURES_COLUMNS), {1, 2, 3}, false},
        {SQL_API_SQLPROCEDURECOLUMNS,
         PROCEDURE_COLUMNS_COLUMNS,
         count_of(PROCEDURE_COLUMNS_COLUMNS),
         {1, 2, 3, 5},
         false},
        {SQL_API_SQLTABLEPRIVILEGES,
         TABLE_PRIVILEGES_COLUMNS,
         count_of(TABLE_PRIVILEGES_COLUMNS),
         {1, 2, 3, 6},
         false},
        {SQL_API_SQLCOLUMNPRIVILEGES,
         COLUMN_PRIVILEGES_COLUMNS,
         count_of(COLUMN_PRIVILEGES_COLUMNS),
         {1, 2, 3, 4, 7},
         false},
        {SQL_API_SQLGETTYPEINFO, TYPE_INFO_COLUMNS, count_of(TYPE_INFO_COLUMNS), {2, 12, 1}, true},
    };
    return defs[static_cast<int>(function)];
}

bool catalog_pattern_match(const std::string& pattern, const std::string& text) {
    return match_from(pattern, 0, text, 0);
}

// ---------------------------------------------------------------------------
// CatalogResult

CatalogResult::CatalogResult(MemHandle parent, int column_count)
    : pool_(cv_mem_alloc_handle(parent)), column_count_(column_count) {
    // The destructor does not run when a constructor throws, which is fine here as there is no
    // pool to release yet.
    if (!pool_) throw std::bad_alloc();
}

CatalogResult::~CatalogResult() {
    // The cells were made from the pool, so they are released before it.
    for (auto& row : rows_)
        for (Value* v : row)
            if (v) release_value(v);
    cv_mem_release_handle(pool_);
}

// Appends a row with a value already made for each column. The reference is good only until the
// next change to the row list, as growth may move the rows.
std::vector<Value*>& CatalogResult::add_row() {
    // Starting with null pointers lets the cleanup below tell the cells already made from those
    // still missing.
    std::vector<Value*> row(static_cast<size_t>(column_count_), nullptr);
    for (Value*& v : row) {
        v = NewValue(pool_);
        if (!v) {
            for (Value* w : row)
                if (w) release_value(w);
            throw std::bad_alloc();
        }
    }
    rows_.push_back(std::move(row));
    return rows_.back();
}

// next_ is 0 before the first call and then the 1-based number of the current row. With two rows
// the calls return 0, 0 and 100, leaving next_ at 1, 2 and 3.
int CatalogResult::fetch() {
    if (next_ >= rows_.size()) {
        // Parks the position just past the last row, so repeated calls keep returning 100 and
        // value() gives null instead of the last row.
        next_ = rows_.size() + 1;
        return 100;
    }
    ++next_;
    return 0;
}

// Null before the first fetch, after the end, or for a column outside 1 to column_count_. The
// value stays owned by this result.
Value* CatalogResult::value(int i) const {
    if (next_ == 0 || next_ > rows_.size() || i < 1 || i > column_count_) return nullptr;
    return rows_[next_ - 1][static_cast<size_t>(i - 1)];
}

// ---------------------------------------------------------------------------
// One catalog call.

namespace {

// Starts the listing of the request on the iterator.
int start_listing(dal::DataAccessIterator& it, const CatalogRequest& r, const Plan& plan,
                  const Filter* filters, Enumeration e) {
    const auto& n = r.names;
    // An enumeration is recognised by its exact mix of "%" and empty strings, so all four
    // arguments go down unchanged.
    if (e != Enumeration::NONE) {
        DalArg a0 = raw_arg(n[0]), a1 = raw_arg(n[1]), a2 = raw_arg(n[2]), a3 = raw_arg(n[3]);
        return it.tables(a0.arg(), a1.arg(), a2.arg(), a3.arg());
    }
    // The catalog goes down as given (it may name a link); ordinary names
    // go down too, patterns do not (a target matches names only exactly).
    DalArg cat = raw_arg(n[0]);
    // Indexed like the request's names; slot 0 stays unused because the catalog goes down in raw
    // form. A slot the plan marks as a pattern is left absent even when its text holds no
    // wildcard, and the row filter does that work instead.
    DalArg d[6];
    for (int i = 1; i < 6; ++i)
        if (!plan.uses[i].pattern) d[i] = exact_arg(filters[i]);
    switch (r.function) {
        case CatalogFunction::TABLES: {
            // The type list is passed down as given, and query_catalog still checks each row's
            // type against it.
            DalArg types = raw_arg(n[3]);
            return it.tables(cat.arg(), d[1].arg(), d[2].arg(), types.arg());
        }
        case CatalogFunction::COLUMNS:
            return it.columns(cat.arg(), d[1].arg(), d[2].arg(), d[3].arg());
        case CatalogFunction::STATISTICS:
            return it.statistics(cat.arg(), d[1].arg(), d[2].arg(), r.unique, r.reserved, -1);
        case CatalogFunction::PRIMARY_KEYS:
            return it.primary_keys(cat.arg(), d[1].arg(), d[2].arg());
        case CatalogFunction::FOREIGN_KEYS: {
            // The foreign-key catalog goes down as given, just like the primary-key one.
            DalArg fkcat = raw_arg(n[3]);
            return it.foreign_keys(cat.arg(), d[1].arg(), d[2].arg(), fkcat.arg(), d[4].arg(),
                                   d[5].arg());
        }
        case CatalogFunction::SPECIAL_COLUMNS:
            return it.special_columns(r.identifier_type, cat.arg(), d[1].arg(), d[2].arg(), r.scope,
                                      r.nullable);
        case CatalogFunction::PROCEDURES:
            return it.procedures(cat.arg(), d[1].arg(), d[2].arg());
        case CatalogFunction::PROCEDURE_COLUMNS:
            return it.procedure_columns(cat.arg(), d[1].arg(), d[2].arg(), d[3].arg());
        case CatalogFunction::TABLE_PRIVILEGES:
            return it.table_privileges(cat.arg(), d[1].arg(), d[2].arg());
        case CatalogFunction::COLUMN_PRIVILEGES:
            return it.column_privileges(cat.arg(), d[1].arg(), d[2].arg(), d[3].arg());
        // query_catalog builds type information itself and never gets here with it.
        case CatalogFunction::TYPE_INFO:
            break;
    }
    return DAL_SUCCESS;
}

// The types are a fixed list, so no target is asked; only the type column is filled.
void table_type_rows(CatalogResult& out) {
    for (const char* type : {"TABLE", "VIEW"}) set_text(out.add_row()[3], type);
}

}  // namespace

// Returns 0, or 1 when a step of the data access layer reported success with info, or -1 on error;
// running out of memory throws std::bad_alloc. Rows are fetched, filtered, sorted and, where the
// definition says so, freed of duplicates before the result is handed over.
int query_catalog(dal::DataAccess* data_access, DiagSink& diag, MemHandle parent,
                  const CatalogRequest& request, std::unique_ptr<CatalogResult>& result) {
    const CatalogDefinition& def = catalog_definition(request.function);
    auto out = std::make_unique<CatalogResult>(parent, def.column_count);
    int rc = 0;
    // Needs neither filters nor a data access object.
    if (request.function == CatalogFunction::TYPE_INFO) {
        type_info_rows(*out, request.data_type, request.odbc_version);
    } else {
        const bool metadata_id = diag.metadata_id();
        const Plan plan = plan_of(request.function);
        Filter filters[6];
        for (int i = 0; i < 6; ++i)
            filters[i] = make_filter(request.names[i], plan.uses[i].pattern, metadata_id);
        const Enumeration e = enumeration_of(request);
        if (e == Enumeration::TYPES) {
            table_type_rows(*out);
        } else {
            // Tested only here because type information and the list of table types can be
            // answered without a connection.
            if (!data_access) {
                diag.post_origin("ISO 9075", "08003", 0, "Connection does not exist");
                return -1;
            }
            std::unique_ptr<dal::DataAccessIterator> it = data_access->open_iterator(diag);
            if (!it) return -1;
            int lrc = start_listing(*it, request, plan, filters, e);
            if (lrc == DAL_ERROR) return -1;
            // Once set to 1, rc keeps that value to the end, so a notice from any step reaches the
            // caller.
            if (lrc == DAL_SUCCESS_WITH_INFO) rc = 1;
            // Stays empty, meaning any type passes, unless an ordinary table listing came with a
            // type list.
            std::vector<std::string> types;
            if (request.function == CatalogFunction::TABLES && e == Enumeration::NONE &&
                request.names[3] && !request.names[3]->empty())
                types = type_list(*request.names[3]);
            for (;;) {
                int f = it->fetch();
                if (f == DAL_NO_DATA) break;
                if (f == DAL_ERROR) return -1;
                if (f == DAL_SUCCESS_WITH_INFO) rc = 1;
                // The row is added before it is judged, because get_data writes straight into its
                // cells; a rejected row is taken off again below.
                std::vector<Value*>& row = out->add_row();
                for (int c = 1; c <= def.column_count; ++c) {
                    int g = it->get_data(c, *row[size_t(c - 1)]);
                    if (g == DAL_ERROR) return -1;
                    if (g == DAL_SUCCESS_WITH_INFO) rc = 1;
                }
                bool keep = true;
                // Enumerations skip the filters: the catalog argument is never a pattern, so "%"
                // would be compared as a literal name and drop the rows asked for.
                if (e == Enumeration::NONE) {
                    for (int i = 0; i < 6 && keep; ++i) {
                        const int col = plan.uses[i].column;
                        if (col > 0) keep = filters[i].matches(row[size_t(col - 1)]);
                    }
                }
                if (keep && !types.empty()) {
                    // A NULL type becomes an empty string, which type_list never yields, so such a
                    // row is dropped when types were given.
                    const Value* t = row[3];
                    std::string type = t && t->isnull == 0 && t->data_type == VALUE_TYPE_STRING
                                           ? upper(std::string(t->x.sval, size_t(t->length)))
                                           : std::string();
                    keep = std::find(types.begin(), types.end(), type) != types.end();
                }
                if (!keep) {
                    // The row holds plain pointers, so its values must be released before the row
                    // is removed.
                    for (Value* v : out->rows().back()) release_value(v);
                    out->rows().pop_back();
                }
            }
        }
    }

    // Order on the key columns; SQLForeignKeys with a primary-key table
    // orders on the foreign-key side.
    std::vector<int> keys = def.keys;
    // With a primary-key table given, rows are ordered by the foreign-key table's catalog, schema
    // and name, then KEY_SEQ, instead of columns 1, 2, 3 and 9.
    if (request.function == CatalogFunction::FOREIGN_KEYS && request.names[2] &&
        !request.names[2]->empty())
        keys = {5, 6, 7, 9};
    auto& rows = out->rows();
    // A stable sort leaves rows with equal keys in the order the target delivered them.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const std::vector<Value*>& a, const std::vector<Value*>& b) {
                         for (int k : keys) {
                             int c = compare_cells(a[size_t(k - 1)], b[size_t(k - 1)]);
                             if (c != 0) return c < 0;
                         }
                         return false;
                     });
    // Relies on the sort above, which brings rows with equal keys together.
    if (def.drop_duplicates && rows.size() > 1) {
        std::vector<std::vector<Value*>> kept;
        kept.reserve(rows.size());
        for (auto& row : rows) {
            bool dup = false;
            // Identical rows are neighbours only when they agree on the keys;
            // look back over the run of rows with the same keys.
            for (auto k = kept.rbegin(); k != kept.rend(); ++k) {
                // The first kept row with different keys ends the search, since no earlier one can
                // share this row's keys.
                bool same_keys = true;
                for (int key : keys)
                    if (compare_cells((*k)[size_t(key - 1)], row[size_t(key - 1)]) != 0) {
                        same_keys = false;
                        break;
                    }
                if (!same_keys) break;
                bool same = true;
                // All columns must agree: two tables with the same keys but different remarks are
                // both kept.
                for (size_t c = 0; c < row.size() && same; ++c) same = same_values((*k)[c], row[c]);
                if (same) {
                    dup = true;
                    break;
                }
            }
            if (dup) {
                // Rows do not free their values, so a duplicate is released here; a kept row moves
                // its pointers into the new list.
                for (Value* v : row) release_value(v);
            } else {
                kept.push_back(std::move(row));
            }
        }
        // Replaces the old list, which still holds the pointers of released duplicates, so the
        // result's destructor cannot release them again.
        rows = std::move(kept);
    }
    // The caller's pointer is set only on success; on an earlier return the partial result is
    // freed and the caller's old one is left as it was.
    result = std::move(out);
    return rc;
}

}  // namespace engine
