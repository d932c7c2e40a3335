// Parse entry points, tree builders and literal constructors.
//
// sql92_parse prepares the text (control characters to spaces, trailing
// blanks and ';' cut, length limit), runs the reentrant scanner and the pure
// parser over it with a ParseState of its own, and finally checks that the
// tree is not too deep or too large for the recursive walkers that follow
// (printer, validator, evaluator).
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "dal/records.h"
#include "gram.hpp"
#include "sql/functions.h"
#include "sql/parse_internal.h"
#include "sql/walk.h"

// sql92_parse stores the result in ParseState::scanner and takes null to mean that memory ran out.
// A scanner that was opened must be handed to sql92_scanner_close once the parser has returned or
// thrown.
void* sql92_scanner_open(ParseState* ps, const char* text, size_t len);
void sql92_scanner_close(void* scanner);

namespace {

struct Keyword {
    const char* name;
    int token;
};

// Sorted for the binary search in sql92_keyword, which compares in lower case. There '_' sorts
// before the letters, so CHAR_LENGTH stands before CHARACTER, and AUTO_INCREMENT before
// AUTOINCREMENT. This is the reverse of the function table, which is ordered in upper case, so
// rows can't be moved between the two without checking their place. Two spellings may share a
// token, as INT and INTEGER do.
const Keyword keywords[] = {
    {"@@IDENTITY", K_AA_IDENTITY},
    {"ADD", K_ADD},
    {"ALL", K_ALL},
    {"ALTER", K_ALTER},
    {"AND", K_AND},
    {"ANY", K_ANY},
    {"AS", K_AS},
    {"ASC", K_ASC},
    {"AUTHORIZATION", K_AUTHORIZATION},
    {"AUTO_INCREMENT", K_AUTO_INCREMENT},
    {"AUTOINCREMENT", K_AUTOINCREMENT},
    {"AUTONUMBER", K_AUTONUMBER},
    {"AVG", K_AVG},
    {"BETWEEN", K_BETWEEN},
    {"BIGINT", K_BIGINT},
    {"BINARY", K_BINARY},
    {"BIT", K_BIT},
    {"BIT_LENGTH", K_BIT_LENGTH},
    {"BOTH", K_BOTH},
    {"BY", K_BY},
    {"BYTE", K_BYTE},
    {"CASCADE", K_CASCADE},
    {"CASE", K_CASE},
    {"CAST", K_CAST},
    {"CHAR", K_CHAR},
    {"CHAR_LENGTH", K_CHAR_LENGTH},
    {"CHARACTER", K_CHARACTER},
    {"CHARACTER_LENGTH", K_CHARACTER_LENGTH},
    {"CHECK", K_CHECK},
    {"COALESCE", K_COALESCE},
    {"COLUMN", K_COLUMN},
    {"COMMIT", K_COMMIT},
    {"CONSTRAINT", K_CONSTRAINT},
    {"COUNT", K_COUNT},
    {"COUNTER", K_COUNTER},
    {"CREATE", K_CREATE},
    {"CURRENT", K_CURRENT},
    {"CURRENT_DATE", K_CURRENT_DATE},
    {"CURRENT_TIME", K_CURRENT_TIME},
    {"CURRENT_TIMESTAMP", K_CURRENT_TIMESTAMP},
    {"CURRENT_USER", K_CURRENT_USER},
    {"DATE", K_DATE},
    {"DATETIME", K_DATETIME},
    {"DAY", K_DAY},
    {"DEC", K_DEC},
    {"DECIMAL", K_DECIMAL},
    {"DEFAULT", K_DEFAULT},
    {"DELETE", K_DELETE},
    {"DESC", K_DESC},
    {"DISTINCT", K_DISTINCT},
    {"DOUBLE", K_DOUBLE},
    {"DROP", K_DROP},
    {"ELSE", K_ELSE},
    {"END", K_END},
    {"ESCAPE", K_ESCAPE},
    {"EXISTS", K_EXISTS},
    {"EXPLAIN", K_EXPLAIN},
    {"FALSE", K_FALSE},
    {"FIRST", K_FIRST},
    {"FLOAT", K_FLOAT},
    {"FOR", K_FOR},
    {"FOREIGN", K_FOREIGN},
    {"FROM", K_FROM},
    {"FULL", K_FULL},
    {"GRANT", K_GRANT},
    {"GROUP", K_GROUP},
    {"HAVING", K_HAVING},
    {"HOUR", K_HOUR},
    {"IDENTITY", K_IDENTITY},
    {"IIF", K_IIF},
    {"IMAGE", K_IMAGE},
    {"IN", K_IN},
    {"INDEX", K_INDEX},
    {"INNER", K_INNER},
    {"INSERT", K_INSERT},
    {"INT", K_INTEGER},
    {"INTEGER", K_INTEGER},
    {"INTERVAL", K_INTERVAL},
    {"INTO", K_INTO},
    {"IS", K_IS},
    {"JOIN", K_JOIN},
    {"KEY", K_KEY},
    {"LAST", K_LAST},
    {"LEADING", K_LEADING},
    {"LEFT", K_LEFT},
    {"LIKE", K_LIKE},
    {"LONG", K_LONG},
    {"LONGBLOB", K_LONGBLOB},
    {"LONGCHAR", K_LONGCHAR},
    {"LOWER", K_LOWER},
    {"MAX", K_MAX},
    {"MEDIUMBLOB", K_MEDIUMBLOB},
    {"MEMO", K_MEMO},
    {"MIDDLEINT", K_MIDDLEINT},
    {"MIN", K_MIN},
    {"MINUTE", K_MINUTE},
    {"MONTH", K_MONTH},
    {"NATURAL", K_NATURAL},
    {"NO", K_NO},
    {"NOT", K_NOT},
    {"NULL", K_NULL},
    {"NULLIF", K_NULLIF},
    {"NUMERIC", K_NUMERIC},
    {"OCTET_LENGTH", K_OCTET_LENGTH},
    {"OF", K_OF},
    {"ON", K_ON},
    {"OPTION", K_OPTION},
    {"OR", K_OR},
    {"ORDER", K_ORDER},
    {"OUTER", K_OUTER},
    {"OVERLAPS", K_OVERLAPS},
    {"POSITION", K_POSITION},
    {"PRECISION", K_PRECISION},
    {"PRIMARY", K_PRIMARY},
    {"PRIVILEGES", K_PRIVILEGES},
    {"PUBLIC", K_PUBLIC},
    {"REAL", K_REAL},
    {"REFERENCES", K_REFERENCES},
    {"RESTRICT", K_RESTRICT},
    {"REVOKE", K_REVOKE},
    {"RIGHT", K_RIGHT},
    {"ROLLBACK", K_ROLLBACK},
    {"SECOND", K_SECOND},
    {"SELECT", K_SELECT},
    {"SET", K_SET},
    {"SIGNED", K_SIGNED},
    {"SMALLINT", K_SMALLINT},
    {"SOME", K_SOME},
    {"SUBSTRING", K_SUBSTRING},
    {"SUM", K_SUM},
    {"TABLE", K_TABLE},
    {"TEXT", K_TEXT},
    {"THEN", K_THEN},
    {"TIME", K_TIME},
    {"TIMESTAMP", K_TIMESTAMP},
    {"TINYBLOB", K_TINYBLOB},
    {"TINYINT", K_TINYINT},
    {"TO", K_TO},
    {"TOP", K_TOP},
    {"TRAILING", K_TRAILING},
    {"TRIM", K_TRIM},
    {"TRUE", K_TRUE},
    {"UNION", K_UNION},
    {"UNIQUE", K_UNIQUE},
    {"UNSIGNED", K_UNSIGNED},
    {"UPDATE", K_UPDATE},
    {"UPPER", K_UPPER},
    {"USER", K_USER},
    {"USING", K_USING},
    {"VALUE", K_VALUE},
    {"VALUES", K_VALUES},
    {"VARBINARY", K_VARBINARY},
    {"VARCHAR", K_VARCHAR},
    {"VARYING", K_VARYING},
    {"VIEW", K_VIEW},
    {"WHEN", K_WHEN},
    {"WHERE", K_WHERE},
    {"WITH", K_WITH},
    {"WORK", K_WORK},
    {"YEAR", K_YEAR},
    {"YES", K_YES},
};

// Compares a word given by pointer and length with a terminated one, ignoring case. The word may
// be a slice of a longer text, so its end is treated as a 0 character; a prefix therefore sorts
// before the longer word.
int lower_compare(const char* a, size_t alen, const char* b) {
    for (size_t i = 0;; i++) {
        int ca = i < alen ? tolower(static_cast<unsigned char>(a[i])) : 0;
        int cb = tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb || !ca) return ca - cb;
    }
}

// Expanded size of a tree: a record shared by several parents counts once per
// parent, as the walkers that print or evaluate it will visit it that often.
constexpr long SQL92_MAX_TREE_SIZE = 4000000;

// Depth and expanded size of the tree below root, without recursion.
void measure_tree(const void* root, int* depth_out, long* size_out) {
    // What is known about a finished node: the number of levels from it down to its deepest leaf,
    // itself included, and its expanded size.
    struct Info {
        int depth;
        long size;
    };
    // Results are kept per node, so a shared subtree is walked once but added in for each parent.
    // Without this the walk itself would take as long as the expanded size it is meant to limit.
    std::unordered_map<const void*, Info> done;
    struct Frame {
        const void* node;
        // A node is stacked twice: first to queue its children, then, with this flag set, to add
        // up their results.
        bool expanded;
    };
    std::vector<Frame> stack;
    stack.push_back({root, false});
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        // A node may be stacked by several parents before it is first measured; the later entries
        // are dropped here.
        if (done.count(f.node)) continue;
        if (!f.expanded) {
            // Pushed before the children so that it comes off the stack after them, when their
            // results are in the map. This relies on the tree having no cycles.
            stack.push_back({f.node, true});
            for_each_child(f.node, [&](const void* c) {
                if (!done.count(c)) stack.push_back({c, false});
            });
            continue;
        }
        // A leaf has depth 1 and size 1. A node that refers to the same leaf twice has depth 2 and
        // size 3.
        Info info{1, 1};
        for_each_child(f.node, [&](const void* c) {
            auto it = done.find(c);
            if (it == done.end()) return;
            info.depth = std::max(info.depth, it->second.depth + 1);
            // Capping at one above the limit keeps the sum from overflowing while still showing
            // that the limit was passed. If every level refers to the level below twice, n levels
            // expand to 2^n - 1 nodes, so 22 levels (4194303) are already too many although only
            // 22 records exist.
            info.size = std::min(info.size + it->second.size, SQL92_MAX_TREE_SIZE + 1);
        });
        done[f.node] = info;
    }
    *depth_out = done[root].depth;
    *size_out = done[root].size;
}

// Allocates a Value in the given pool and sets its type; the caller fills in the member of x that
// belongs to that type. A failed allocation throws, so the literal constructors need no check, and
// sql92_parse turns the exception into a return code.
Value* new_value(MemHandle mh, int data_type) {
    auto* v = static_cast<Value*>(newNode(sizeof(Value), T_Value, mh));
    if (!v) throw std::bad_alloc();
    v->data_type = data_type;
    return v;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of decimal digits (saturating); false when there is none.
bool read_number(const char*& p, int* out) {
    if (!is_digit(*p)) return false;
    long long n = 0;
    while (is_digit(*p)) {
        // Once n has reached INT_MAX no more digits are added, so the long long can't overflow
        // however long the run is: the largest value before the last step is just under ten times
        // INT_MAX. The remaining digits are still consumed, which leaves p behind the whole
        // number.
        if (n < INT_MAX) n = n * 10 + (*p - '0');
        p++;
    }
    *out = n > INT_MAX ? INT_MAX : static_cast<int>(n);
    return true;
}

void skip_spaces(const char*& p) {
    while (*p == ' ') p++;
}

// The text between the quotes of a quoted literal (the quotes may be absent).
std::string unquote(const char* text) {
    size_t len = strlen(text);
    // The length test keeps a lone quote from being taken as both the opening and the closing one.
    // Text without a pair of outer quotes is returned unchanged.
    if (len >= 2 && text[0] == '\'' && text[len - 1] == '\'') return std::string(text + 1, len - 2);
    return text;
}

// Reads year, month and day in that order, moving p to just behind the day so that the caller can
// go on with a time. d is written only when all three numbers were found; p may have moved even on
// failure.
bool parse_date(const char*& p, SQL_DATE_STRUCT* d, bool hash) {
    int y, m, day;
    // '-' is accepted in either form; '/' and '\' only in a #...# literal. Each separator is
    // tested on its own, so the two in one date need not be the same.
    auto sep = [&](char c) { return c == '-' || (hash && (c == '/' || c == '\\')); };
    skip_spaces(p);
    if (!read_number(p, &y) || !sep(*p)) return false;
    p++;
    if (!read_number(p, &m) || !sep(*p)) return false;
    p++;
    if (!read_number(p, &day)) return false;
    d->year = static_cast<SQLSMALLINT>(y);
    d->month = static_cast<SQLUSMALLINT>(m);
    d->day = static_cast<SQLUSMALLINT>(day);
    return true;
}

// All three fields are required, so 10:30 is refused. p stops right behind the seconds, where
// MakeLiteral looks for the '.' of a fraction.
bool parse_time(const char*& p, SQL_TIME_STRUCT* t) {
    int h, m, s;
    skip_spaces(p);
    if (!read_number(p, &h) || *p != ':') return false;
    p++;
    if (!read_number(p, &m) || *p != ':') return false;
    p++;
    if (!read_number(p, &s)) return false;
    t->hour = static_cast<SQLUSMALLINT>(h);
    t->minute = static_cast<SQLUSMALLINT>(m);
    t->second = static_cast<SQLUSMALLINT>(s);
    return true;
}

// Returns -1 for a character that isn't a hex digit. The closing quote and the string's terminator
// are such characters, which is how the binary literal finds its end.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Digits (at most 38 significant) to an exact numeric's little-endian magnitude.
void digits_to_numeric(const std::string& digits, SQL_NUMERIC_STRUCT* n) {
    memset(n->val, 0, sizeof n->val);
    // Each digit multiplies the whole number by ten and adds itself, with the carry running from
    // the lowest byte up. For "300" the first byte goes 3, 30, and then 30 * 10 = 300 leaves 44
    // with a carry of 1 into the second byte: 44 + 1 * 256 = 300. The caller's limit of 38 digits
    // keeps the result below 2^128, so nothing is carried out of the top byte.
    for (char c : digits) {
        unsigned carry = static_cast<unsigned>(c - '0');
        for (unsigned char& byte : n->val) {
            unsigned v = byte * 10u + carry;
            byte = static_cast<unsigned char>(v & 0xff);
            carry = v >> 8;
        }
    }
}

// A reference to the view column a qualifier names: the select-list entry at
// its position gives the name (its alias, or its own qualified name), else
// the column information does.
ColumnName* view_column(ParseState* ps, const SelectProlog* prolog, const DALCOLUMNINFO* info,
                        int column_id) {
    auto* c = make_node<ColumnName>(ps, T_ColumnName);
    // column_id counts from 1 and ListEnumerate from 0. An id below 1, or a prolog without a
    // select list, leaves item null and the name to the column information.
    auto* item =
        prolog->select_list && column_id >= 1
            ? static_cast<SelectSublist*>(ListEnumerate(prolog->select_list->list, column_id - 1))
            : nullptr;
    // The cast is provisional: the expression may be a node of another type, so the tag is tested
    // before a field of ColumnName is read.
    auto* expr = item ? static_cast<ColumnName*>(static_cast<void*>(item->expr)) : nullptr;
    if (item && item->correlation) {
        // With an alias, only the name is set and the qualifying parts are left alone, as an alias
        // doesn't belong to a table.
        c->column_name = item->correlation;
    } else if (nodeTag(expr) == T_ColumnName && expr->column_name) {
        // The identifiers are shared with the select list, not copied, so a later change to one of
        // them would show in both places.
        c->link = expr->link;
        c->catalog = expr->catalog;
        c->schema = expr->schema;
        c->table_name = expr->table_name;
        c->column_name = expr->column_name;
    } else if (info) {
        auto* id = make_node<Identifier>(ps, T_Identifier);
        // The name is copied into the parse pool, so the tree doesn't depend on how long the
        // caller's column information lives.
        id->value = pstrndup(ps, info->column, strlen(info->column));
        id->quoted = 1;
        c->column_name = id;
    }
    return c;
}

// Adds the view's conditions to every SELECT prolog of the tree.
void add_view_qualifiers(ParseState* ps, int count, QueryQualifier** vqq) {
    // The prologs are collected first and changed afterwards. Changing them during the walk would
    // send it into the conditions just added.
    std::vector<SelectProlog*> prologs;
    std::vector<const void*> stack{ps->ph->sql_tree};
    std::unordered_map<const void*, bool> seen;
    while (!stack.empty()) {
        const void* n = stack.back();
        stack.pop_back();
        // Nodes can have several parents. Without this test a shared prolog would be listed twice
        // and get the conditions twice.
        if (!n || seen[n]) continue;
        seen[n] = true;
        if (nodeTag(n) == T_SelectProlog)
            prologs.push_back(static_cast<SelectProlog*>(const_cast<void*>(n)));
        for_each_child(n, [&](const void* c) { stack.push_back(c); });
    }
    // Subqueries and the branches of a UNION have prologs of their own, so the conditions are
    // built anew for each one: the same column position can have a different name in each select
    // list.
    for (SelectProlog* prolog : prologs) {
        Expression* all = nullptr;
        for (int i = 0; i < count; i++) {
            QueryQualifier* q = vqq[i];
            // Null entries in the array are skipped; if nothing is left, the WHERE clause stays as
            // it was.
            if (!q) continue;
            // A qualifier compares its column either with a value or, when there is none, with a
            // second column. The value node is linked into the tree as it is, once for each
            // prolog, so it has to live as long as the tree does.
            void* right = q->value ? static_cast<void*>(q->value)
                                   : view_column(ps, prolog, q->column_info2, q->column_id2);
            Expression* cond =
                make_op(ps, EXPR_OP, static_cast<int>(q->operation),
                        view_column(ps, prolog, q->column_info, q->column_id), right);
            all = all ? make_op(ps, BOOL_AND, 0, all, cond) : cond;
        }
        // The old condition becomes one operand of the new AND. WHERE a = 1 OR b = 2 therefore
        // turns into (a = 1 OR b = 2) AND the qualifiers, and the OR can't let rows past them.
        if (all) prolog->where = prolog->where ? make_op(ps, BOOL_AND, 0, prolog->where, all) : all;
    }
}

}  // namespace

// Returns the token of a keyword in whatever case it is written, or 0 when the word isn't one. The
// word needs no terminator, as its length is passed. The search relies on the lower-case order of
// the keywords table.
int sql92_keyword(const char* word, size_t len) {
    size_t lo = 0, hi = sizeof keywords / sizeof keywords[0];
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int c = lower_compare(word, len, keywords[mid].name);
        if (c == 0) return keywords[mid].token;
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return 0;
}

// ---- Messages ----

void sql92_error(ParseState* ps, const char* msg) {
    // The handle has room for one message, so a later error replaces an earlier one. Text that
    // doesn't fit is cut off by snprintf.
    snprintf(ps->ph->szerror, sizeof ps->ph->szerror, "%s near '%s'", msg, ps->last_token.c_str());
}

void sql92_errorf(ParseState* ps, const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // The finished text is passed on as an argument of "%s", not as a format, so a '%' that came
    // from the statement is printed as it stands.
    sql92_error(ps, buf);
}

// ---- Handles ----

PARSEHANDLE sql92_alloc_handle(MemHandle parent) {
    // The two forms differ in where the handle itself is stored, and sql92_free_handle must undo
    // the right one. With no parent, the handle is allocated inside the pool it owns; with a
    // parent, it lies in the parent's pool and only the trees go into a pool of their own.
    if (!parent) {
        // No parent pool: the handle lives in its own tree pool.
        MemHandle mem = cv_mem_alloc_handle(nullptr);
        auto* p = static_cast<ParseHandle*>(cv_mem_alloc(mem, sizeof(ParseHandle)));
        if (!p) {
            // The pool was created just above and nobody else knows of it yet, so it has to be
            // released before giving up.
            cv_mem_release_handle(mem);
            return nullptr;
        }
        p->mem_handle = mem;
        return p;
    }
    auto* p = static_cast<ParseHandle*>(cv_mem_alloc(parent, sizeof(ParseHandle)));
    if (!p) return nullptr;
    p->parent = parent;
    p->mem_handle = cv_mem_alloc_handle(parent);
    if (!p->mem_handle) {
        // The handle is already allocated from the parent's pool at this point, so it is returned
        // there rather than staying until the parent goes.
        cv_mem_free(p);
        return nullptr;
    }
    return p;
}

// Releases everything allocated in the handle's pool, so the tree and its strings end here as
// well. A null handle is ignored.
void sql92_free_handle(PARSEHANDLE p) {
    if (!p) return;
    if (!p->parent) {
        cv_mem_release_handle(p->mem_handle);  // holds the handle too
        return;
    }
    // The pool is released first because its address is read from the handle, which is freed next.
    cv_mem_release_handle(p->mem_handle);
    cv_mem_free(p);
}

// The text lies in the handle's own buffer. It holds until the next parse, which clears it, or
// until the handle is freed.
const char* sql92_geterror(PARSEHANDLE p) {
    return p ? p->szerror : "";
}

// Returns SQL92_OK with the tree in p->sql_tree, SQL92_ERROR for a refused text, or
// SQL92_STACK_EXHAUSTED when memory runs out. The sql buffer must be writable, as the preparation
// changes it in place.
int sql92_parse(PARSEHANDLE p, char* sql, int qualifier_count, QueryQualifier** vqq) {
    if (!p || !sql) return SQL92_ERROR;
    // What an earlier parse left in the handle is reset before anything can fail, so an early
    // return doesn't show an old message or tree. The marker count has to restart too, since
    // make_marker numbers from it.
    p->szerror[0] = 0;
    p->sql_tree = nullptr;  // a new text replaces the previous tree
    p->explain = 0;
    p->param_count = 0;
    p->save_param = 0;
    p->qualifier_count = qualifier_count;
    p->vqq = vqq;

    // Find the end within the limit, turning control characters into spaces.
    size_t len = 0;
    // The loop may count one past the limit, which is how an overlong text is told from one of
    // exactly the permitted length: the latter meets its terminator first. It also bounds how far
    // a text is read in search of its end.
    while (len <= static_cast<size_t>(SQL92_MAX_STATEMENT_LENGTH) && sql[len]) {
        unsigned char c = static_cast<unsigned char>(sql[len]);
        if (c < 0x20 || c == 0x7f) sql[len] = ' ';
        len++;
    }
    if (len > static_cast<size_t>(SQL92_MAX_STATEMENT_LENGTH)) {
        snprintf(p->szerror, sizeof p->szerror, "Parser limit exceeded (length)");
        return SQL92_ERROR;
    }
    char* text = sql;
    while (*text == ' ') text++;
    // len was counted from sql, so the skipped blanks are taken off first. The cut then removes
    // blanks and semicolons in any mixture: "SELECT 1 ; ;" becomes "SELECT 1". It stops at one
    // character, so a text of just ";" still reaches the parser.
    len -= static_cast<size_t>(text - sql);
    while (len > 1 && (text[len - 1] == ' ' || text[len - 1] == ';')) text[--len] = 0;

    // Scanner and parser state live in this local object, so parses on different handles share
    // nothing through it.
    ParseState ps;
    ps.ph = p;
    ps.mem = p->mem_handle;
    int rc;
    try {
        ps.scanner = sql92_scanner_open(&ps, text, len);
        if (!ps.scanner) throw std::bad_alloc();
        // Built only after the scanner is known to exist. Its destructor closes the scanner on the
        // normal path and also when a tree builder throws out of the parser.
        struct Closer {
            void* s;
            ~Closer() { sql92_scanner_close(s); }
        } closer{ps.scanner};
        rc = sql92parse(&ps);
    } catch (const std::bad_alloc&) {
        // The tree builders report lack of memory by throwing, so it arrives here from any depth
        // of the grammar's actions.
        sql92_error(&ps, "memory exhausted");
        return SQL92_STACK_EXHAUSTED;
    }
    // A Bison parser returns 1 for a syntax error or an abort and 2 when its own stack can't grow.
    // The second gets the same code as any other lack of memory.
    if (rc != 0) return rc == 2 ? SQL92_STACK_EXHAUSTED : SQL92_ERROR;
    // Done before the measuring below, so that the added conditions count towards the depth and
    // size limits.
    if (qualifier_count > 0 && vqq) {
        try {
            add_view_qualifiers(&ps, qualifier_count, vqq);
        } catch (const std::bad_alloc&) {
            snprintf(p->szerror, sizeof p->szerror, "memory exhausted");
            return SQL92_STACK_EXHAUSTED;
        }
    }

    // The walkers that follow recurse over the tree; refuse trees that would
    // exhaust their stack or their time.
    int depth = 0;
    long size = 0;
    try {
        // measure_tree itself uses no recursion, so it can be run on a tree of any depth. Its
        // stack and map do need memory, hence the handler.
        measure_tree(p->sql_tree, &depth, &size);
    } catch (const std::bad_alloc&) {
        snprintf(p->szerror, sizeof p->szerror, "memory exhausted");
        return SQL92_STACK_EXHAUSTED;
    }
    // Depth and size guard different things. A long chain is deep with few nodes, while shared
    // nodes can make a shallow tree huge to walk, so passing one test says nothing about the
    // other.
    if (depth > SQL92_MAX_TREE_DEPTH) {
        snprintf(p->szerror, sizeof p->szerror, "Parser limit exceeded (depth)");
        return SQL92_ERROR;
    }
    if (size > SQL92_MAX_TREE_SIZE) {
        snprintf(p->szerror, sizeof p->szerror, "Parser limit exceeded (size)");
        return SQL92_ERROR;
    }
    return SQL92_OK;
}

// ---- Tree builders ----

char* pstrndup(ParseState* ps, const char* text, size_t len) {
    char* s = cv_mem_strndup(ps->mem, text, len);
    if (!s) throw std::bad_alloc();
    return s;
}

// Copies the text into the parse pool, so the caller's buffer may be reused afterwards.
Identifier* make_ident(ParseState* ps, const char* text, int quoted) {
    auto* id = make_node<Identifier>(ps, T_Identifier);
    id->value = pstrndup(ps, text, strlen(text));
    id->quoted = quoted;
    return id;
}

// Turns a qualifier token into an identifier. A DIDENT such as "main." is stored as main, which
// needs at least one character in the text. For other tokens the text is taken whole and only
// DQIDENT is marked as quoted.
Identifier* make_qualifier(ParseState* ps, int token, const char* text) {
    // The scanner leaves the separator on an unquoted qualifier.
    if (token == DIDENT) return make_ident(ps, pstrndup(ps, text, strlen(text) - 1), 0);
    return make_ident(ps, text, token == DQIDENT ? 1 : 0);
}

List* list_make(ParseState* ps, void* first) {
    auto* l = make_node<List>(ps, T_List);
    return list_add(ps, l, first);
}

// Appends an item and returns the list; a null list is created first, so a grammar rule can start
// from nothing.
List* list_add(ParseState* ps, List* list, void* item) {
    if (!list) list = make_node<List>(ps, T_List);
    // The append may give back a different head, which has to be stored again. It goes through a
    // local variable so that a failure doesn't overwrite the existing chain with null.
    LIST cells = ListAppend(item, list->list, ps->mem);
    if (!cells) throw std::bad_alloc();
    list->list = cells;
    return list;
}

namespace {

// A catalog holding '$' names a link: "link$catalog".
void split_link(ParseState* ps, Identifier** link, Identifier** catalog) {
    // An explicit link wins, and a catalog that already follows one is not split. Otherwise
    // crm$main gives link crm and catalog main, while crm$ gives link crm and no catalog. Only the
    // first '$' counts, so a$b$c has the catalog b$c.
    if (*link || !*catalog) return;
    const char* text = (*catalog)->value;
    const char* dollar = strchr(text, '$');
    if (!dollar) return;
    int quoted = (*catalog)->quoted;
    *link = make_ident(ps, pstrndup(ps, text, static_cast<size_t>(dollar - text)), quoted);
    *catalog = dollar[1] ? make_ident(ps, dollar + 1, quoted) : nullptr;
}

}  // namespace

// Parts that were not written are passed as null. The catalog is stored whole, with any link still
// in it; split_column_link takes it apart once the name is known to be a column.
ColumnName* make_column_ref(ParseState* ps, Identifier* link, Identifier* catalog,
                            Identifier* schema, Identifier* table, Identifier* column) {
    auto* c = make_node<ColumnName>(ps, T_ColumnName);
    c->link = link;
    c->catalog = catalog;
    c->schema = schema;
    c->table_name = table;
    c->column_name = column;
    return c;
}

void split_column_link(ParseState* ps, ColumnName* c) {
    split_link(ps, &c->link, &c->catalog);
}

// A dotted name is first read as a column reference. When it turns out to be a table, each part
// moves down by one: what was read as the column is the table, the table is the schema, the schema
// is the catalog and the catalog is the link. So s.t, read as table s and column t, becomes table
// t in schema s.
TableName* column_ref_to_table(ParseState* ps, ColumnName* c) {
    auto* t = make_node<TableName>(ps, T_TableName);
    t->name = c->column_name;
    t->schema = c->table_name;
    t->catalog = c->schema;
    t->link = c->link ? c->link : c->catalog;
    // The split must follow the shift, as only then is the catalog in its final place.
    split_link(ps, &t->link, &t->catalog);
    return t;
}

// oper gives the kind of node and oper_type the comparison; AND and OR nodes pass 0 for the
// latter. The operands may be nodes of any type: the casts only fit the field, so readers must
// look at the tag before using them.
Expression* make_op(ParseState* ps, int oper, int oper_type, void* l, void* r) {
    auto* e = make_node<Expression>(ps, T_Expression);
    e->oper = oper;
    e->oper_type = oper_type;
    e->lexpr = static_cast<Expression*>(l);
    e->rexpr = static_cast<Expression*>(r);
    return e;
}

// Negates a condition by changing its nodes in place and returns the same node. NOT (a < 1 AND b =
// 2) becomes a >= 1 OR b <> 2. Because nothing is copied, a condition that is also used elsewhere
// would change there too.
void* negate_condition(ParseState*, void* node) {
    // Iterative, as IN-list chains may be long.
    std::vector<void*> stack{node};
    while (!stack.empty()) {
        void* n = stack.back();
        stack.pop_back();
        switch (nodeTag(n)) {
            case T_Expression: {
                auto* e = static_cast<Expression*>(n);
                if (e->oper == BOOL_AND || e->oper == BOOL_OR) {
                    // By De Morgan's rule the connective is swapped and both sides are negated as
                    // well, so they go on the stack. The order in which they are handled makes no
                    // difference.
                    e->oper = e->oper == BOOL_AND ? BOOL_OR : BOOL_AND;
                    stack.push_back(e->lexpr);
                    stack.push_back(e->rexpr);
                } else if (e->oper == EXPR_OP) {
                    // The comparison is replaced by its opposite and its operands are left alone,
                    // since they are values and not conditions. Operand nodes can therefore be
                    // shared between comparisons, as make_between does.
                    switch (e->oper_type) {
                        case OPERATOR_LT:
                            e->oper_type = OPERATOR_GTE;
                            break;
                        case OPERATOR_GTE:
                            e->oper_type = OPERATOR_LT;
                            break;
                        case OPERATOR_GT:
                            e->oper_type = OPERATOR_LTE;
                            break;
                        case OPERATOR_LTE:
                            e->oper_type = OPERATOR_GT;
                            break;
                        case OPERATOR_EQ:
                            e->oper_type = OPERATOR_NE;
                            break;
                        case OPERATOR_NE:
                            e->oper_type = OPERATOR_EQ;
                            break;
                        default:
                            break;
                    }
                }
                break;
            }
            case T_ExistsPredicate:
                // Toggling rather than setting the flag means that a second NOT restores the
                // original meaning.
                static_cast<ExistsPredicate*>(n)->isnot ^= 1;
                break;
            case T_LikePredicate:
                static_cast<LikePredicate*>(n)->isnot ^= 1;
                break;
            case T_NullPredicate:
                static_cast<NullPredicate*>(n)->isnot ^= 1;
                break;
            case T_QuantifiedPredicate:
                static_cast<QuantifiedPredicate*>(n)->isnot ^= 1;
                break;
            case T_InPredicate:
                static_cast<InPredicate*>(n)->notin ^= 1;
                break;
            default:
                break;
        }
    }
    return node;
}

// BETWEEN has no node of its own. a BETWEEN 5 AND 10 becomes a >= 5 AND a <= 10, and the negated
// form a < 5 OR a > 10, so both bounds belong to the range. The node a is used in both comparisons
// without being copied and is visited twice by a walker.
Expression* make_between(ParseState* ps, void* a, void* lo, void* hi, int isnot) {
    if (isnot)
        return make_op(ps, BOOL_OR, 0, make_op(ps, EXPR_OP, OPERATOR_LT, a, lo),
                       make_op(ps, EXPR_OP, OPERATOR_GT, a, hi));
    return make_op(ps, BOOL_AND, 0, make_op(ps, EXPR_OP, OPERATOR_GTE, a, lo),
                   make_op(ps, EXPR_OP, OPERATOR_LTE, a, hi));
}

// a IN (1, 2, 3) becomes (a = 1 OR a = 2) OR a = 3, and NOT IN the same with <> and AND. The chain
// leans to the left and gets one level deeper with each value, so a very long list can reach the
// depth limit in sql92_parse. The node a is shared by the comparisons. A list without items gives
// null.
Expression* make_in_list(ParseState* ps, void* a, List* values, int isnot) {
    Expression* chain = nullptr;
    for (ListCell* c = ListFirst(values->list); c; c = ListNext(c)) {
        Expression* cmp = make_op(ps, EXPR_OP, isnot ? OPERATOR_NE : OPERATOR_EQ, a, ListData(c));
        chain = chain ? make_op(ps, isnot ? BOOL_AND : BOOL_OR, 0, chain, cmp) : cmp;
    }
    return chain;
}

Expression* make_overlaps(ParseState* ps, List* l, List* r) {
    // The loop below stops at the end of the shorter list, so unequal lists are refused here
    // rather than having their surplus values ignored. The caller gets null, with the message
    // already set.
    if (ListCount(l->list) != ListCount(r->list)) {
        sql92_error(ps, "unmatched value count with OVERLAPS predicate");
        return nullptr;
    }
    Expression* chain = nullptr;
    for (ListCell *a = ListFirst(l->list), *b = ListFirst(r->list); a && b;
         a = ListNext(a), b = ListNext(b)) {
        Expression* both =
            make_op(ps, BOOL_AND, 0, make_op(ps, EXPR_OP, OPERATOR_GTE, ListData(a), ListData(b)),
                    make_op(ps, EXPR_OP, OPERATOR_LTE, ListData(a), ListData(b)));
        chain = chain ? make_op(ps, BOOL_AND, 0, chain, both) : both;
    }
    return chain;
}

DataType* make_datatype(ParseState* ps, int base_type, int length) {
    auto* d = make_node<DataType>(ps, T_DataType);
    d->base_type = base_type;
    d->length = length;
    d->sign = 1;
    return d;
}

namespace {

// A type name accepted as the second argument of CONVERT, with the type code and length for the
// cast it produces.
struct ConvertType {
    const char* name;
    int base_type;
    int length;
};

// Searched from the top, so the order is free. Old and new names lead to the same code, as
// SQL_DATE and SQL_TYPE_DATE both give 91. The interval rows use the numbering of
// interval_datatype, which adds 100 to the interval code, so the two must stay in step.
const ConvertType convert_types[] = {
    {"SQL_BIGINT", -5, 0},
    {"SQL_BINARY", -2, 254},
    {"SQL_BIT", -7, 1},
    {"SQL_CHAR", 1, 254},
    {"SQL_DECIMAL", 3, 0},
    {"SQL_DOUBLE", 8, 0},
    {"SQL_FLOAT", 6, 0},
    {"SQL_INTEGER", 4, 0},
    {"SQL_INTERVAL_MONTH", 102, 0},
    {"SQL_INTERVAL_YEAR", 101, 0},
    {"SQL_INTERVAL_YEAR_TO_MONTH", 107, 0},
    {"SQL_INTERVAL_DAY", 103, 0},
    {"SQL_INTERVAL_HOUR", 104, 0},
    {"SQL_INTERVAL_MINUTE", 105, 0},
    {"SQL_INTERVAL_SECOND", 106, 0},
    {"SQL_INTERVAL_DAY_TO_HOUR", 108, 0},
    {"SQL_INTERVAL_DAY_TO_MINUTE", 109, 0},
    {"SQL_INTERVAL_DAY_TO_SECOND", 110, 0},
    {"SQL_INTERVAL_HOUR_TO_MINUTE", 111, 0},
    {"SQL_INTERVAL_HOUR_TO_SECOND", 112, 0},
    {"SQL_INTERVAL_MINUTE_TO_SECOND", 113, 0},
    {"SQL_LONGVARBINARY", -4, 0},
    {"SQL_LONGVARCHAR", -1, 0},
    {"SQL_NUMERIC", 2, 0},
    {"SQL_REAL", 7, 0},
    {"SQL_SMALLINT", 5, 0},
    {"SQL_TYPE_DATE", 91, 0},
    {"SQL_TYPE_TIME", 92, 0},
    {"SQL_TYPE_TIMESTAMP", 93, 0},
    {"SQL_DATE", 91, 0},
    {"SQL_TIME", 92, 0},
    {"SQL_TIMESTAMP", 93, 0},
    {"SQL_TINYINT", -6, 0},
    {"SQL_VARBINARY", -3, 254},
    {"SQL_VARCHAR", 12, 254},
};

// Each call gets its own copy of its table entry, so that what type checking
// records there (the TIMESTAMPADD result) never reaches another statement.
FUNCTION* copy_entry(ParseState* ps, const FUNCTION* f) {
    // Null is passed through, so a keyword function whose number has no entry gets a null
    // function_info instead of failing here.
    if (!f) return nullptr;
    auto* copy = static_cast<FUNCTION*>(cv_mem_alloc(ps->mem, sizeof(FUNCTION)));
    if (!copy) throw std::bad_alloc();
    *copy = *f;
    return copy;
}

}  // namespace

// Builds the node for a call written as name(args), where args is null for an empty list. Null
// means refusal, with the message already set. Argument kinds are not tested here, only their
// number.
void* make_function_call(ParseState* ps, const char* name, List* args) {
    const FUNCTION* f = sql92_get_function_by_name(name);
    if (!f) {
        sql92_errorf(ps, "unknown function name %.99s", name);
        return nullptr;
    }
    int count = args ? ListCount(args->list) : 0;
    int low, high;
    // The range is taken from the entry found by name, not by number. SUBSTRING and MID share
    // number 60, but by name SUBSTRING needs exactly 3 arguments while MID takes 2 or 3.
    sql92_function_entry_arg_range(f, &low, &high);
    if (count < low || count > high) {
        sql92_errorf(ps, "incorrect number of arguments to %.99s(), %d expected, %d found", name,
                     low, count);
        return nullptr;
    }
    // CONVERT becomes a cast node. The count check above must come first: both bounds are 2 for
    // this entry, so args is known to exist and to hold two items.
    if (f->id == SQL_FUNC_CONVERT) {
        auto* target = static_cast<ColumnName*>(ListEnumerate(args->list, 1));
        // The target type is written like a column name, so it arrives as a column reference. It
        // must be a single bare word; a qualified name or any other expression is refused.
        if (nodeTag(target) != T_ColumnName || !target->column_name || target->table_name ||
            target->schema || target->catalog || target->link) {
            sql92_error(ps, "Second arg to CONVERT must be a SQL Date type, ie 'SQL_DATE'");
            return nullptr;
        }
        for (const ConvertType& t : convert_types) {
            // The comparison is exact, including case, unlike the look-up of function names.
            if (strcmp(t.name, target->column_name->value) == 0) {
                auto* cast = make_node<CastExpression>(ps, T_CastExpression);
                cast->expr = static_cast<Expression*>(ListEnumerate(args->list, 0));
                cast->data_type = make_datatype(ps, t.base_type, t.length);
                return cast;
            }
        }
        sql92_errorf(ps, "unexpected target type %.99s in CONVERT", target->column_name->value);
        return nullptr;
    }
    auto* fn = make_node<ScalarFunction>(ps, T_ScalarFunction);
    fn->function_type = f->id;
    fn->expr_list = args;
    // The copy comes from the entry the name led to, so an alias keeps its own name and argument
    // list here although its number is shared.
    fn->function_info = copy_entry(ps, f);
    return fn;
}

// For functions with a syntax of their own: the arguments arrive as separate expressions and go
// into expr1 to expr3, leaving expr_list unused. No count is checked. The entry is the first one
// with this number, so it may carry the name of an alias.
void* make_keyword_function(ParseState* ps, int function_type, void* e1, void* e2, void* e3) {
    auto* fn = make_node<ScalarFunction>(ps, T_ScalarFunction);
    fn->function_type = function_type;
    fn->expr1 = static_cast<Expression*>(e1);
    fn->expr2 = static_cast<Expression*>(e2);
    fn->expr3 = static_cast<Expression*>(e3);
    fn->function_info = copy_entry(ps, sql92_get_function_info(function_type));
    return fn;
}

// IIF(c, a, b) becomes CASE WHEN c THEN a ELSE b END, so later stages need no case for it.
void* make_iif(ParseState* ps, void* cond, void* a, void* b, int cond_is_value) {
    // A WHEN needs a condition, so a plain value is compared with zero: IIF(x, 1, 2) tests x <> 0.
    if (cond_is_value) cond = make_op(ps, EXPR_OP, OPERATOR_NE, cond, MakeInteger("0", ps->mem));
    auto* w = make_node<WhenClause>(ps, T_WhenClause);
    w->operand = static_cast<Expression*>(cond);
    w->result = static_cast<Expression*>(a);
    auto* c = make_node<CaseExpression>(ps, T_CaseExpression);
    c->when_list = list_make(ps, w);
    c->else_clause = static_cast<Expression*>(b);
    return c;
}

Parameter* make_marker(ParseState* ps) {
    // Markers are numbered from 0 in the order the parser builds them, and after the parse
    // param_count is their total. sql92_parse resets it for each statement.
    return MakeDynamic(ps->ph->param_count++, ps->mem);
}

// Accepts a '*' only while the state permits one, then withdraws the permission, so a second one
// in the same item is refused. The reference is remembered because its surroundings are not known
// yet; finish_select_sublist judges them.
bool check_wildcard(ParseState* ps, ColumnName* c) {
    if (!ps->allow_wildcard) {
        sql92_error(ps, "Wildcard not allowed here");
        return false;
    }
    ps->allow_wildcard = 0;
    ps->pending_wildcard = c;
    return true;
}

bool finish_select_sublist(ParseState* ps, SelectSublist* s) {
    // The remembered wildcard is taken out and the state cleared before anything is tested, so the
    // next item starts afresh whatever happens to this one.
    ColumnName* w = ps->pending_wildcard;
    ps->pending_wildcard = nullptr;
    ps->allow_wildcard = 0;
    if (!w) return true;
    // The wildcard must be the entire item. In an expression that merely contains it, s->expr is
    // some other node, and the pointers differ.
    if (static_cast<void*>(s->expr) != static_cast<void*>(w)) {
        sql92_error(ps, "Wildcard not allowed here");
        return false;
    }
    // t.* is stored as the table t. A bare * gives a table name whose parts are all null, which is
    // not the same as a null wildcard field. After this the item has a wildcard and no expression.
    auto* t = make_node<TableName>(ps, T_TableName);
    t->link = w->link;
    t->catalog = w->catalog;
    t->schema = w->schema;
    t->name = w->table_name;
    s->wildcard = t;
    s->expr = nullptr;
    return true;
}

namespace {

// Interval type code (SQL_IS_*) of a qualifier; 0 when the fields do not
// form an interval type.
int interval_code(const IntervalQualifier* q) {
    if (q->single_field) {
        int d = q->single_field->duration_type;
        // A single field's duration number is returned unchanged, so the SQL_DURATION_* values
        // have to agree with the SQL_IS_* codes. Only the seconds form with a precision pair has a
        // number of its own and is mapped.
        return d == SQL_DURATION_SECOND_PS ? SQL_IS_SECOND : d;
    }
    int s = q->start_field->duration_type;
    int e = q->end_field->duration_type;
    if (s == SQL_DURATION_YEAR && e == SQL_DURATION_MONTH) return SQL_IS_YEAR_TO_MONTH;
    if (s == SQL_DURATION_DAY && e == SQL_DURATION_HOUR) return SQL_IS_DAY_TO_HOUR;
    if (s == SQL_DURATION_DAY && e == SQL_DURATION_MINUTE) return SQL_IS_DAY_TO_MINUTE;
    if (s == SQL_DURATION_DAY && e == SQL_DURATION_SECOND) return SQL_IS_DAY_TO_SECOND;
    if (s == SQL_DURATION_HOUR && e == SQL_DURATION_MINUTE) return SQL_IS_HOUR_TO_MINUTE;
    if (s == SQL_DURATION_HOUR && e == SQL_DURATION_SECOND) return SQL_IS_HOUR_TO_SECOND;
    if (s == SQL_DURATION_MINUTE && e == SQL_DURATION_SECOND) return SQL_IS_MINUTE_TO_SECOND;
    // Reached for pairs in the wrong order or out of the same family, such as MONTH TO YEAR or
    // MONTH TO DAY. Callers treat 0 as an error.
    return 0;
}

// Leading precision written in the qualifier (0 when none). The forms that
// end in a field other than SECOND may carry it after the end field.
int leading_precision(const IntervalQualifier* q) {
    if (q->single_field) {
        // When the field has a precision pair, its first number is the leading precision and takes
        // the place of the plain one.
        if (q->single_field->precision_scale) return q->single_field->precision_scale->precision;
        return q->single_field->precision;
    }
    if (q->start_field->precision) return q->start_field->precision;
    // After SECOND the number means digits of the fraction, so it must not be read as the leading
    // precision. DAY TO HOUR(3) gives 3 here, DAY TO SECOND(3) gives 0.
    if (q->end_field->duration_type != SQL_DURATION_SECOND) return q->end_field->precision;
    return 0;
}

// Seconds precision written in the qualifier (-1 when none).
int seconds_precision(const IntervalQualifier* q) {
    if (q->single_field) {
        const PrecisionScale* p = q->single_field->precision_scale;
        return p && p->scale ? p->scale : -1;
    }
    // The counterpart of the test in leading_precision: only a SECOND end field has a fraction.
    // DAY TO SECOND(3) gives 3, DAY TO HOUR(3) gives -1.
    if (q->end_field->duration_type == SQL_DURATION_SECOND && q->end_field->precision)
        return q->end_field->precision;
    return -1;
}

int digit_count(long n) {
    // Small numbers are handled apart because the logarithm of 0 is not finite. Otherwise 999 has
    // a logarithm just under 3 and gives 3 digits, and 1000 gives 4.
    return n < 10 ? 1 : static_cast<int>(std::floor(std::log10(static_cast<double>(n)))) + 1;
}

}  // namespace

// Builds the data type of an interval from its qualifier, as opposed to MakeInterval, which builds
// a value. Null means that the fields form no interval type, with the message set.
DataType* interval_datatype(ParseState* ps, IntervalQualifier* q) {
    int code = interval_code(q);
    if (!code) {
        sql92_error(ps, "syntax error");
        return nullptr;
    }
    // ODBC numbers its interval types from 101 in the order of the interval codes, so DAY TO
    // SECOND, code 10, becomes 110.
    DataType* d = make_datatype(ps, 100 + code, leading_precision(q));
    // A plain SECOND keeps both of its numbers in the precision pair, so the length is cleared
    // rather than holding the leading one a second time.
    if (code == SQL_IS_SECOND) {
        d->length = 0;
        d->precision_scale = q->single_field->precision_scale;
    }
    int sp = seconds_precision(q);
    if (sp > 0 && code != SQL_IS_SECOND) d->fpart = sp;
    return d;
}

// ---- Literal constructors ----

int ConvertToInteger(const char* text) {
    const char* p = text;
    int n = 0;
    return read_number(p, &n) ? n : 0;
}

Value* MakeInteger(const char* text, MemHandle mh) {
    // The limit goes by the length of the text, not by the value: 123456 is stored as an integer,
    // 1234567 as an exact numeric, and so is 0000001.
    if (strlen(text) > 6) return MakeNumeric(text, nullptr, mh);
    Value* v = new_value(mh, VALUE_TYPE_INTEGER);
    v->x.ival = ConvertToInteger(text);
    return v;
}

Value* MakeNumeric(const char* int_part, const char* frac_part, MemHandle mh) {
    size_t il = strlen(int_part);
    size_t fl = frac_part ? strlen(frac_part) : 0;
    // Up to six digits on each side of the point are kept as an integer or a double; a longer part
    // on either side calls for an exact numeric. So 1.5 becomes a double and 1.2345678 a numeric.
    // A null fraction means that there was no point at all.
    bool exact = frac_part ? (il > 6 || fl > 6) : il > 6;
    std::string text =
        std::string(int_part) + (frac_part ? std::string(".") + frac_part : std::string());
    if (!exact) {
        if (!frac_part) {
            Value* v = new_value(mh, VALUE_TYPE_INTEGER);
            v->x.ival = ConvertToInteger(int_part);
            return v;
        }
        Value* v = new_value(mh, VALUE_TYPE_DOUBLE);
        v->x.dval = strtod(text.c_str(), nullptr);
        return v;
    }
    std::string digits = std::string(int_part) + (frac_part ? frac_part : "");
    // Leading zeros take no room in the magnitude, so they don't count towards the 38 digits.
    size_t significant = digits.find_first_not_of('0');
    // Beyond the 38 digits an exact numeric holds, keep the nearest double
    // rather than a wrapped-around value.
    if (significant != std::string::npos && digits.size() - significant > 38) {
        Value* v = new_value(mh, VALUE_TYPE_DOUBLE);
        v->x.dval = strtod(text.c_str(), nullptr);
        return v;
    }
    // With nothing but zeros there is no significant digit. The start is moved to the end of the
    // text, so that substr gives an empty string and the magnitude stays zero.
    if (significant == std::string::npos) significant = digits.size();
    Value* v = new_value(mh, VALUE_TYPE_NUMERIC);
    v->precision = static_cast<int>(frac_part ? il + fl + 2 : il);
    v->scale = static_cast<int>(fl);
    digits_to_numeric(digits.substr(significant), &v->x.numeric);
    // The SQL structure holds 38 digits at most, while v->precision keeps the larger figure
    // computed above: 20 digits before the point and 18 after give 40 there and 38 here.
    v->x.numeric.precision = static_cast<SQLCHAR>(v->precision > 38 ? 38 : v->precision);
    v->x.numeric.scale = static_cast<SQLSCHAR>(v->scale > 38 ? 38 : v->scale);
    // In ODBC 1 stands for a positive number. The text has no sign of its own at this point.
    v->x.numeric.sign = 1;
    return v;
}

Value* MakeFloat(const char* text, MemHandle mh) {
    Value* v = new_value(mh, VALUE_TYPE_DOUBLE);
    v->x.dval = strtod(text, nullptr);
    return v;
}

// isnull is set as well as the type, so a reader that tests either of them sees a null.
Value* MakeNull(MemHandle mh) {
    Value* v = new_value(mh, VALUE_TYPE_NULL);
    v->isnull = -1;
    return v;
}

Parameter* MakeDynamic(int id, MemHandle mh) {
    auto* p = static_cast<Parameter*>(newNode(sizeof(Parameter), T_Parameter, mh));
    if (!p) throw std::bad_alloc();
    p->id = id;
    return p;
}

// Builds the value for one kind of literal from its text. Null means that the text doesn't fit the
// kind or that the kind is unknown; lack of memory throws instead, so a caller has both outcomes
// to handle.
Value* MakeLiteral(int kind, const char* text, MemHandle mh) {
    switch (kind) {
        case SQL_LITERAL_CHARACTER:
        case SQL_LITERAL_RAWCHARACTER: {
            // A raw string is taken exactly as given, so quotes at its ends remain part of the
            // value.
            std::string s = kind == SQL_LITERAL_CHARACTER ? unquote(text) : std::string(text);
            Value* v = new_value(mh, VALUE_TYPE_STRING);
            v->x.sval = cv_mem_strndup(mh, s.data(), s.size());
            if (!v->x.sval) throw std::bad_alloc();
            v->length = static_cast<int>(s.size());
            return v;
        }
        case SQL_LITERAL_USER:
            return new_value(mh, VALUE_TYPE_USER);
        case SQL_LITERAL_BIT: {
            // B'...': the first digit decides; B'' has no value.
            const char* q = strchr(text, '\'');
            // The search for the quote skips the B prefix. The character behind it can be read
            // even at the end of the text, where it is the terminator and fails the test.
            if (!q || (q[1] != '0' && q[1] != '1')) return nullptr;
            Value* v = new_value(mh, VALUE_TYPE_BIT);
            v->x.ival = q[1] == '1';
            return v;
        }
        case SQL_LITERAL_BINARY: {
            const char* p = text;
            if (*p == '0' && (p[1] == 'x' || p[1] == 'X'))
                p += 2;
            else if ((*p == 'x' || *p == 'X') && p[1] == '\'')
                p += 2;
            // The digits run up to the first character that isn't one, which is the closing quote
            // or the terminator. Prefixes 0x and x' are both optional.
            size_t n = 0;
            while (hex_value(p[n]) >= 0) n++;
            size_t bytes = (n + 1) / 2;
            // The spare byte keeps the request above zero for an empty literal. The data has no
            // terminator of its own, so readers must go by the length.
            auto* out = static_cast<unsigned char*>(cv_mem_alloc(mh, bytes + 1));
            if (!out) throw std::bad_alloc();
            size_t i = 0, o = 0;
            // With an odd count the first digit gets a byte to itself, as if a 0 stood before it:
            // 0xABC gives the two bytes 0A and BC. The rest can then be taken in pairs.
            if (n % 2) out[o++] = static_cast<unsigned char>(hex_value(p[i++]));
            for (; i < n; i += 2)
                out[o++] = static_cast<unsigned char>(hex_value(p[i]) * 16 + hex_value(p[i + 1]));
            Value* v = new_value(mh, VALUE_TYPE_BINARY);
            v->x.sval = reinterpret_cast<char*>(out);
            v->length = static_cast<int>(bytes);
            v->binary_length = static_cast<int>(bytes);
            return v;
        }
        case SQL_LITERAL_DATE: {
            std::string s = unquote(text);
            // p points into s, so s must stay in scope until the parsing is done.
            const char* p = s.c_str();
            SQL_DATE_STRUCT d{};
            if (!parse_date(p, &d, false)) return nullptr;
            Value* v = new_value(mh, VALUE_TYPE_DATE);
            v->x.date = d;
            return v;
        }
        case SQL_LITERAL_TIME: {
            std::string s = unquote(text);
            const char* p = s.c_str();
            SQL_TIME_STRUCT t{};
            if (!parse_time(p, &t)) return nullptr;
            Value* v = new_value(mh, VALUE_TYPE_TIME);
            v->x.time = t;
            return v;
        }
        case SQL_LITERAL_TIMESTAMP:
        case SQL_LITERAL_HASHTIMESTAMP: {
            bool hash = kind == SQL_LITERAL_HASHTIMESTAMP;
            std::string s;
            if (hash) {
                size_t len = strlen(text);
                // A hash literal loses its first and last character, the two '#' signs, so there
                // must be at least two.
                if (len < 2) return nullptr;
                s.assign(text + 1, len - 2);
            } else {
                s = unquote(text);
            }
            const char* p = s.c_str();
            SQL_DATE_STRUCT d{};
            SQL_TIME_STRUCT t{};
            if (!parse_date(p, &d, hash)) return nullptr;
            skip_spaces(p);
            // The time may be missing only in a hash literal that ends after its date. t was set
            // to zeros, so #2024/1/5# means midnight. A time stamp in quotes needs its time.
            if (!(hash && *p == 0) && !parse_time(p, &t)) return nullptr;
            // The fraction of a second, up to nanoseconds: a time stamp
            // compared with Xero's (which carry milliseconds) must keep it.
            SQLUINTEGER fraction = 0;
            if (*p == '.') {
                ++p;
                int digits = 0;
                for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
                    // A tenth digit is refused rather than dropped, which also keeps the number
                    // within 32 bits: the largest is 999999999.
                    if (digits >= 9) return nullptr;
                    fraction = fraction * 10 + static_cast<SQLUINTEGER>(*p - '0');
                }
                if (digits == 0) return nullptr;
                // The digits are a fraction, so zeros are added on the right up to nine places:
                // .25 was read as 25 and becomes 250000000 nanoseconds.
                for (; digits < 9; ++digits) fraction *= 10;
            }
            Value* v = new_value(mh, VALUE_TYPE_TIMESTAMP);
            v->x.timestamp.fraction = fraction;
            v->x.timestamp.year = d.year;
            v->x.timestamp.month = d.month;
            v->x.timestamp.day = d.day;
            v->x.timestamp.hour = t.hour;
            v->x.timestamp.minute = t.minute;
            v->x.timestamp.second = t.second;
            return v;
        }
        case SQL_LITERAL_CURRENT_DATE:
            return new_value(mh, VALUE_TYPE_CURRENT_DATE);
        case SQL_LITERAL_CURRENT_TIME:
        case SQL_LITERAL_CURRENT_TIMESTAMP:
            return MakeLiteralWithPrec(kind, text, 0, mh);
        case SQL_LITERAL_BOOL: {
            Value* v = new_value(mh, VALUE_TYPE_BIT);
            // The comparison is exact, so the text must be TRUE or YES in capitals to give 1. All
            // other text gives 0.
            v->x.ival = (strcmp(text, "TRUE") == 0 || strcmp(text, "YES") == 0) ? 1 : 0;
            return v;
        }
        case SQL_LITERAL_IDENTITY:
            return new_value(mh, VALUE_TYPE_IDENTITY);
        default:
            return nullptr;
    }
}

// Makes a placeholder for the current time or time stamp; the clock is not read here. A kind other
// than SQL_LITERAL_CURRENT_TIME gives a time stamp, and the text is not used.
Value* MakeLiteralWithPrec(int kind, const char*, int precision, MemHandle mh) {
    Value* v = new_value(mh, kind == SQL_LITERAL_CURRENT_TIME ? VALUE_TYPE_CURRENT_TIME
                                                              : VALUE_TYPE_CURRENT_TIMESTAMP);
    v->precision = precision;
    return v;
}

// Builds an interval value from the numbers that were read (iv) and the fields that were written
// (q). The last number comes as a string in iv->seconds, whatever field it belongs to, and those
// before it in i1 to i3. The result is null when the two don't match or a number is out of range,
// and nothing is allocated before the last of these checks.
Value* MakeInterval(int sign, IntervalValue* iv, IntervalQualifier* q, MemHandle mh) {
    int code = interval_code(q);
    if (!code || !iv || !iv->seconds || iv->seconds->data_type != VALUE_TYPE_STRING) return nullptr;

    // The trailing number is kept as its text: whole part and fraction digits.
    const char* text = iv->seconds->x.sval;
    const char* dot = strchr(text, '.');
    std::string whole =
        dot ? std::string(text, static_cast<size_t>(dot - text)) : std::string(text);
    std::string frac = dot ? std::string(dot + 1) : std::string();
    int last = ConvertToInteger(whole.c_str());

    // The shape of the text each interval type takes.
    struct Shape {
        // The count includes the last number. For DAY TO SECOND, '1 02:03:04.5' has four numbers
        // and a space: i1 to i3 are 1, 2 and 3, and the string is 04.5.
        int count;
        int space;
        int dash;
        bool fraction;
    };
    // Indexed by the interval code, so the rows must stay in the order of the SQL_IS_* numbers.
    // Row 0 is filler, as code 0 was refused above.
    static const Shape shapes[14] = {
        {0, 0, 0, false}, {1, 0, 0, false},  // YEAR
        {1, 0, 0, false},                    // MONTH
        {1, 0, 0, false},                    // DAY
        {1, 0, 0, false},                    // HOUR
        {1, 0, 0, false},                    // MINUTE
        {1, 0, 0, true},                     // SECOND
        {2, 0, 1, false},                    // YEAR TO MONTH
        {2, 1, 0, false},                    // DAY TO HOUR
        {3, 1, 0, false},                    // DAY TO MINUTE
        {4, 1, 0, true},                     // DAY TO SECOND
        {2, 0, 0, false},                    // HOUR TO MINUTE
        {3, 0, 0, true},                     // HOUR TO SECOND
        {2, 0, 0, true},                     // MINUTE TO SECOND
    };
    const Shape& s = shapes[code];
    // The separators must match as well as the count, since YEAR TO MONTH and DAY TO HOUR both
    // take two numbers: 1-6 fits only the first and '1 06' only the second.
    if (iv->val_count != s.count || iv->hasspace != s.space || iv->hasdash != s.dash)
        return nullptr;
    if (dot && !s.fraction) return nullptr;
    // Nine digits are nanoseconds, the finest unit of the structure. The subtraction in the
    // padding below also depends on this, as it would wrap around for a longer text.
    if (frac.size() > 9) return nullptr;

    int lp = leading_precision(q);
    // Leading precision uses 0 for absent and seconds precision -1, hence the two different tests.
    if (lp <= 0) lp = DEFAULT_LEADING_PRECISION;
    int fp = seconds_precision(q);
    if (fp < 0) fp = DEFAULT_SECONDS_PRECISION;

    std::string trimmed = frac;
    while (!trimmed.empty() && trimmed.back() == '0') trimmed.pop_back();
    // Zeros at the end add nothing to the value, so they don't count against the precision: with a
    // precision of 1, 4.500 is accepted and 4.55 is refused.
    if (static_cast<int>(trimmed.size()) > fp) return nullptr;
    // The same scaling as for a time stamp, done on the text: "5" is padded to "500000000". Nine
    // digits stay below INT_MAX, so the conversion doesn't saturate.
    std::string padded = frac + std::string(9 - frac.size(), '0');
    auto fraction = static_cast<SQLUINTEGER>(ConvertToInteger(padded.c_str()));

    // Starting from zeros matters: fields that the type doesn't have stay 0, and the range checks
    // below read them.
    SQL_INTERVAL_STRUCT in{};
    in.interval_type = static_cast<SQLINTERVAL>(code);
    // The sign is kept apart from the fields, which hold magnitudes only.
    in.interval_sign = sign == '-' ? SQL_TRUE : SQL_FALSE;
    auto& ym = in.intval.year_month;
    auto& ds = in.intval.day_second;
    auto u = [](int n) { return static_cast<SQLUINTEGER>(n); };
    // With a single number that number is the leading one and sits in the string; otherwise the
    // leading one is i1.
    long leading = iv->val_count == 1 ? last : iv->i1;
    switch (code) {
        case SQL_IS_YEAR:
            ym.year = u(last);
            break;
        case SQL_IS_MONTH:
            ym.month = u(last);
            break;
        case SQL_IS_DAY:
            ds.day = u(last);
            break;
        case SQL_IS_HOUR:
            ds.hour = u(last);
            break;
        case SQL_IS_MINUTE:
            ds.minute = u(last);
            break;
        case SQL_IS_SECOND:
            ds.second = u(last);
            ds.fraction = fraction;
            break;
        case SQL_IS_YEAR_TO_MONTH:
            // Months follow years here, so twelve or more would have to be written as another
            // year: 1-11 is accepted and 1-12 is not. A MONTH interval by itself has no such
            // limit.
            if (last > 11) return nullptr;
            ym.year = u(iv->i1);
            ym.month = u(last);
            break;
        case SQL_IS_DAY_TO_HOUR:
            ds.day = u(iv->i1);
            ds.hour = u(last);
            break;
        case SQL_IS_DAY_TO_MINUTE:
            ds.day = u(iv->i1);
            ds.hour = u(iv->i2);
            ds.minute = u(last);
            break;
        case SQL_IS_DAY_TO_SECOND:
            ds.day = u(iv->i1);
            ds.hour = u(iv->i2);
            ds.minute = u(iv->i3);
            ds.second = u(last);
            ds.fraction = fraction;
            break;
        case SQL_IS_HOUR_TO_MINUTE:
            ds.hour = u(iv->i1);
            ds.minute = u(last);
            break;
        case SQL_IS_HOUR_TO_SECOND:
            ds.hour = u(iv->i1);
            ds.minute = u(iv->i2);
            ds.second = u(last);
            ds.fraction = fraction;
            break;
        case SQL_IS_MINUTE_TO_SECOND:
            ds.minute = u(iv->i1);
            ds.second = u(last);
            ds.fraction = fraction;
            break;
        default:
            return nullptr;
    }
    // In the ODBC structure year_month and day_second are members of one union. The checks on
    // days, hours and minutes would read years and months as such, so they are left out for these
    // types.
    bool year_month = code == SQL_IS_YEAR || code == SQL_IS_MONTH || code == SQL_IS_YEAR_TO_MONTH;
    if (!year_month) {
        // Only the leading field may exceed its natural range.
        if (ds.day != 0 && ds.hour > 23) return nullptr;
        if ((ds.day != 0 || ds.hour != 0) && ds.minute > 59) return nullptr;
        if ((ds.day != 0 || ds.hour != 0 || ds.minute != 0) && ds.second > 59) return nullptr;
    }
    // The leading number must fit the declared or default precision: with a precision of 2, 99 is
    // accepted and 100 is refused. The test is on the value, so zeros written in front don't
    // count.
    if (digit_count(leading) > lp) return nullptr;

    // The value type tells only the two families apart; the exact interval type is in
    // x.interval.interval_type.
    Value* v = new_value(mh, year_month ? VALUE_TYPE_INTERVAL_YEAR : VALUE_TYPE_INTERVAL_DAY);
    v->x.interval = in;
    v->interval_leading_precision = lp;
    v->interval_seconds_precision = fp;
    return v;
}
