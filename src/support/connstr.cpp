// Connection-string parsing and generation. Pairs are ConnAttr records in
// the record's pool; deleting a pair frees its strings at once, so a long-
// lived connection that rewrites keys does not grow.
#include "support/connstr.h"

#include <sql.h>

#include <cstring>
#include <string>

#include "support/strbuf.h"

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Copies both strings into the pool, so the caller's buffers may go away. A null value is stored
// as an empty string, and a failed copy releases whatever was already allocated.
ConnAttr* new_pair(MemHandle pool, const char* key, size_t key_len, const char* value,
                   size_t value_len) {
    auto* a = static_cast<ConnAttr*>(cv_mem_alloc(pool, sizeof(ConnAttr)));
    if (!a) return nullptr;
    a->attribute = cv_mem_strndup(pool, key, key_len);
    a->value = cv_mem_strndup(pool, value ? value : "", value ? value_len : 0);
    if (!a->attribute || !a->value) {
        cv_mem_free(a->attribute);
        cv_mem_free(a->value);
        cv_mem_free(a);
        return nullptr;
    }
    return a;
}

void free_pair(ConnAttr* a) {
    if (!a) return;
    cv_mem_free(a->attribute);
    cv_mem_free(a->value);
    cv_mem_free(a);
}

// Returns the cell rather than the pair, and the first match when a key occurs more than once. A
// null list or key counts as not found.
ListCell* find_cell(const ConStr* cs, const char* key) {
    if (!cs || !key) return nullptr;
    for (ListCell* c = ListFirst(cs->list); c; c = ListNext(c)) {
        auto* a = static_cast<ConnAttr*>(ListData(c));
        if (string_compare(a->attribute, key) == 0) return c;
    }
    return nullptr;
}

// Takes over the pair in either outcome: on failure it is freed here, so callers must not free it
// again. An unchanged count is how a failed append is noticed.
int add_pair(ConStr* cs, ConnAttr* a) {
    int before = ListCount(cs->list);
    cs->list = ListAppend(a, cs->list, cs->pool);
    if (ListCount(cs->list) == before) {
        free_pair(a);
        return -1;
    }
    cs->count = ListCount(cs->list);
    return 0;
}

// A semicolon would end a bare value and a leading '{' would be read as a quote, so such values
// need braces. An empty value is written bare, as in "key=;".
bool needs_braces(const char* v) {
    if (!*v) return false;
    if (is_blank(v[0]) || is_blank(v[std::strlen(v) - 1])) return true;
    return std::strpbrk(v, ";{}=") != nullptr;
}

}  // namespace

void init_con_str(ConStr* cs, MemHandle pool) {
    cs->count = 0;
    cs->list = nullptr;
    cs->pool = pool;
}

// Removes the head until the list is empty. The pool stays set, so the record can be filled again
// without init_con_str.
void clear_con_str(ConStr* cs) {
    if (!cs) return;
    while (ListFirst(cs->list)) {
        ListCell* c = ListFirst(cs->list);
        free_pair(static_cast<ConnAttr*>(ListData(c)));
        cs->list = ListDelete(cs->list, c);
    }
    cs->count = 0;
}

// Adds to whatever the record already holds. Pairs read before a syntax error stay in it, so after
// -1 the caller has a partly filled record.
int parse_connection_string(ConStr* cs, MemHandle pool, const char* text, int length, int flags) {
    if (!cs) return -1;
    // A pool set earlier takes precedence over the argument, so all pairs of one record come from
    // the same pool.
    if (!cs->pool) cs->pool = pool;
    if (!cs->pool) return -1;
    if (!text) return 0;
    // A NUL ends the text even within an explicit length: keys and values
    // are kept as C strings, so a byte after it could not be kept.
    size_t len = length == SQL_NTS || length < 0 ? std::strlen(text)
                                                 : strnlen(text, static_cast<size_t>(length));
    size_t i = 0;
    while (i < len) {
        while (i < len && (is_blank(text[i]) || text[i] == ';')) ++i;
        if (i >= len) break;
        size_t key_start = i;
        while (i < len && text[i] != '=' && text[i] != ';') ++i;
        // For example "DSN=a;foo" fails here, after DSN has been stored.
        if (i >= len || text[i] != '=') return -1;  // a key without '='
        size_t key_end = i;
        while (key_end > key_start && is_blank(text[key_end - 1])) --key_end;
        if (key_end == key_start) return -1;
        ++i;  // past '='
        std::string value;
        // The brace must follow '=' directly; after a blank it is ordinary text of a bare value.
        if (i < len && text[i] == '{') {
            size_t n = connstr_braced_length(text + i, len - i);
            if (n == 0) return -1;
            // Stops before the closing brace. For "{a}}b}" n is 6: a is copied, the brace at 2 is
            // copied and its twin at 3 skipped, then b at 4, giving a}b.
            for (size_t j = i + 1; j + 1 < i + n; ++j) {
                value += text[j];
                if (text[j] == '}') ++j;  // "}}" is one '}'
            }
            i += n;
            while (i < len && is_blank(text[i])) ++i;
            if (i < len && text[i] != ';') return -1;  // text after the closing brace
        } else {
            size_t start = i;
            while (i < len && text[i] != ';') ++i;
            // A bare value runs to the semicolon with its blanks kept, and may contain '=':
            // "A=b=c" gives b=c.
            value.assign(text + start, i - start);
        }
        std::string key(text + key_start, key_end - key_start);
        ListCell* existing = find_cell(cs, key.c_str());
        // This also protects pairs that were in the record before the call, not just earlier ones
        // in this text.
        if (existing && !(flags & CONSTR_LAST_WINS)) continue;  // first occurrence wins
        if (existing) {
            if (modify_connection_string(cs, key.c_str(), value.c_str()) != 0) return -1;
            continue;
        }
        ConnAttr* a = new_pair(cs->pool, key.data(), key.size(), value.data(), value.size());
        if (!a || add_pair(cs, a) != 0) return -1;
    }
    return 0;
}

// The length includes both braces. It is 0 when the value never closes, as in "{a}}", where the
// last two characters are an escaped brace.
size_t connstr_braced_length(const char* text, size_t len) {
    if (!text || len == 0 || text[0] != '{') return 0;
    for (size_t i = 1; i < len; ++i) {
        if (text[i] != '}') continue;
        if (i + 1 < len && text[i + 1] == '}') {
            ++i;
            continue;
        }
        return i + 1;
    }
    return 0;
}

// The pointer belongs to the pair, so it is valid only until that key is modified or removed or
// the record is cleared.
const char* get_attribute_value(const ConStr* cs, const char* key) {
    ListCell* c = find_cell(cs, key);
    return c ? static_cast<ConnAttr*>(ListData(c))->value : nullptr;
}

// Does not look for an existing key. A duplicate goes to the end, where look-ups keep returning
// the earlier pair.
int append_pair(ConStr* cs, const char* key, const char* value) {
    if (!cs || !key || !*key || !cs->pool) return -1;
    ConnAttr* a = new_pair(cs->pool, key, std::strlen(key), value, value ? std::strlen(value) : 0);
    if (!a) return -1;
    return add_pair(cs, a);
}

int modify_connection_string(ConStr* cs, const char* key, const char* value) {
    ListCell* c = find_cell(cs, key);
    if (!c) return append_pair(cs, key, value);
    auto* a = static_cast<ConnAttr*>(ListData(c));
    // Copied before the old value is freed, so a failed allocation leaves the pair as it was and
    // value may even point into the old string.
    char* copy = cv_mem_strdup(cs->pool, value ? value : "");
    if (!copy) return -1;
    cv_mem_free(a->value);
    a->value = copy;
    return 0;
}

// Renames every match and returns how many. It doesn't check whether new_key is already present,
// and a failure partway leaves the earlier renames in place.
int change_connection_string(ConStr* cs, const char* old_key, const char* new_key) {
    if (!cs || !old_key || !new_key || !*new_key) return -1;
    int renamed = 0;
    for (ListCell* c = ListFirst(cs->list); c; c = ListNext(c)) {
        auto* a = static_cast<ConnAttr*>(ListData(c));
        if (string_compare(a->attribute, old_key) != 0) continue;
        char* copy = cv_mem_strdup(cs->pool, new_key);
        if (!copy) return -1;
        cv_mem_free(a->attribute);
        a->attribute = copy;
        ++renamed;
    }
    return renamed;
}

int remove_attribute(ConStr* cs, const char* key) {
    if (!cs || !key) return 0;
    int removed = 0;
    for (ListCell* c = ListFirst(cs->list); c;) {
        // Fetched first because the cell is gone once ListDelete has run.
        ListCell* next = ListNext(c);
        auto* a = static_cast<ConnAttr*>(ListData(c));
        if (string_compare(a->attribute, key) == 0) {
            free_pair(a);
            cs->list = ListDelete(cs->list, c);
            ++removed;
        }
        c = next;
    }
    cs->count = ListCount(cs->list);
    return removed;
}

// Returns the full length whatever the size, so a caller can pass size 0 to measure and compare
// the result with its buffer to detect truncation.
int generate_connection_string(const ConStr* cs, char* out, int size) {
    if (!cs || (size > 0 && !out)) return -1;
    std::string text;
    for (ListCell* c = ListFirst(cs->list); c; c = ListNext(c)) {
        auto* a = static_cast<ConnAttr*>(ListData(c));
        text += a->attribute;
        text += '=';
        const char* v = a->value ? a->value : "";
        if (needs_braces(v)) {
            text += '{';
            for (const char* p = v; *p; ++p) {
                text += *p;
                // Doubling undoes the parser's reading of "}}": the value a}b is written as {a}}b}
                // and parses back to the same text.
                if (*p == '}') text += '}';
            }
            text += '}';
        } else {
            text += v;
        }
        text += ';';
    }
    if (size > 0) (void)copy_str_buffern(out, size, nullptr, text.data(), text.size());
    return static_cast<int>(text.size());
}
