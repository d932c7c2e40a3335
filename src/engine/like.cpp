// LIKE patterns: compiling a pattern into codes, matching text against it,
// and the fixed leading part of a pattern.
//
// Text is UTF-8 and is matched character by character: the value and the
// program are decoded into code points (a byte that is not part of a valid
// sequence counts as one character of its own), letters are folded to upper
// case on both sides, and the program is matched with the usual wildcard walk
// that remembers the last STAR and lets it take one more character whenever
// the rest fails to match (the same outcome as trying the longest run first
// and backing off, without the exponential cost on patterns with many STARs).
#include <cstring>
#include <string>
#include <vector>

#include "engine/eval.h"

namespace {

constexpr char32_t INVALID_BYTE_BASE = 0x110000;  // outside Unicode: raw bytes

// Length of the UTF-8 sequence starting at p (1 for an invalid byte).
int utf8_length(const unsigned char* p, int left) {
    int n = p[0] < 0x80             ? 1
            : (p[0] & 0xE0) == 0xC0 ? 2
            : (p[0] & 0xF0) == 0xE0 ? 3
            : (p[0] & 0xF8) == 0xF0 ? 4
                                    : 0;
    if (n == 0 || n > left) return 1;
    for (int i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) return 1;
    return n;
}

char32_t decode(const unsigned char* p, int n) {
    if (n == 1) return p[0] < 0x80 ? p[0] : INVALID_BYTE_BASE + p[0];
    char32_t c = p[0] & (0x7F >> n);
    for (int i = 1; i < n; ++i) c = (c << 6) | (p[i] & 0x3F);
    return c;
}

void encode(char32_t c, std::string& out) {
    if (c >= INVALID_BYTE_BASE) {
        out += static_cast<char>(c - INVALID_BYTE_BASE);
    } else if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Upper case of the letters of the Latin, Greek and Cyrillic alphabets that
// have a one-to-one case pair.
char32_t fold(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Pairs: upper even, lower odd, except 0x139..0x148 and 0x179..0x17E
        // where the upper case is odd.
        bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (odd_upper) return (c % 2 == 0) ? c - 1 : c;
        return (c % 2 == 1) ? c - 1 : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

std::vector<char32_t> decode_all(const char* text, int length) {
    std::vector<char32_t> out;
    auto* p = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < length;) {
        int n = utf8_length(p + i, length - i);
        out.push_back(decode(p + i, n));
        i += n;
    }
    return out;
}

struct Op {
    int code;
    char32_t ch;
};

std::vector<Op> decode_program(const std::string& program) {
    std::vector<Op> ops;
    auto* p = reinterpret_cast<const unsigned char*>(program.data());
    int len = static_cast<int>(program.size());
    for (int i = 0; i < len;) {
        int code = p[i++];
        if (code == LIKE_CCHR && i < len) {
            int n = utf8_length(p + i, len - i);
            ops.push_back({code, decode(p + i, n)});
            i += n;
        } else {
            ops.push_back({code, 0});
            if (code == LIKE_CCEOF) break;
        }
    }
    return ops;
}

std::string program_of(const LikePredicate& like) {
    const Value* re = like.regexp;
    if (!re || re->isnull || !re->x.sval) return {};
    int n = re->length > 0 ? re->length : static_cast<int>(std::strlen(re->x.sval));
    return std::string(re->x.sval, static_cast<size_t>(n));
}

// The leading literal characters of a compiled program.
std::vector<char32_t> leading_literals(const LikePredicate& like) {
    std::vector<char32_t> out;
    for (const Op& op : decode_program(program_of(like))) {
        if (op.code != LIKE_CCHR) break;
        out.push_back(op.ch);
    }
    return out;
}

int copy_literals(const std::vector<char32_t>& chars, char* str, int len) {
    if (!str || len <= 0) return 0;
    std::string out;
    int count = 0;
    for (char32_t c : chars) {
        std::string one;
        encode(c, one);
        if (static_cast<int>(out.size() + one.size()) > len - 1) break;
        out += one;
        ++count;
    }
    std::memcpy(str, out.data(), out.size());
    str[out.size()] = '\0';
    return count;
}

}  // namespace

bool compile_like_pattern(const char* pattern, int length, const char* escape,
                          std::string& program) {
    program.clear();
    char32_t esc = '\\';
    if (escape && *escape) {
        auto* e = reinterpret_cast<const unsigned char*>(escape);
        int el = static_cast<int>(std::strlen(escape));
        esc = decode(e, utf8_length(e, el));
    }
    auto* p = reinterpret_cast<const unsigned char*>(pattern);
    for (int i = 0; i < length;) {
        int n = utf8_length(p + i, length - i);
        char32_t c = decode(p + i, n);
        if (c == esc) {
            i += n;
            if (i >= length) return false;  // nothing left to escape
            n = utf8_length(p + i, length - i);
            program += static_cast<char>(LIKE_CCHR);
            program.append(pattern + i, static_cast<size_t>(n));
        } else if (c == '%' || c == '*') {
            program += static_cast<char>(LIKE_STAR);
        } else if (c == '_' || c == '?') {
            program += static_cast<char>(LIKE_CDOT);
        } else {
            program += static_cast<char>(LIKE_CCHR);
            program.append(pattern + i, static_cast<size_t>(n));
        }
        i += n;
    }
    program += static_cast<char>(LIKE_CCEOF);
    return true;
}

bool like_matches(const std::string& program, const char* text, int length) {
    std::vector<Op> ops = decode_program(program);
    if (ops.empty()) return false;
    std::vector<char32_t> s = decode_all(text, length);
    for (char32_t& c : s) c = fold(c);
    for (Op& op : ops) op.ch = fold(op.ch);

    size_t si = 0, pi = 0;
    size_t star_pi = SIZE_MAX, star_si = 0;
    for (;;) {
        const Op& op = ops[pi < ops.size() ? pi : ops.size() - 1];
        if (pi < ops.size() && op.code == LIKE_STAR) {
            star_pi = pi++;
            star_si = si;
            continue;
        }
        if (pi >= ops.size() || op.code == LIKE_CCEOF) {
            if (si == s.size()) return true;
        } else if (si < s.size() && (op.code == LIKE_CDOT || op.ch == s[si])) {
            ++pi;
            ++si;
            continue;
        }
        // Mismatch: let the last STAR take one more character.
        if (star_pi == SIZE_MAX || star_si >= s.size()) return false;
        pi = star_pi + 1;
        si = ++star_si;
    }
}

int compile_like(LikePredicate& like, MemHandle mh, EvalContext* ctx) {
    like.regexp = nullptr;
    const void* pattern_node = like.pattern_value;
    if (!pattern_node) return 0;
    Value* pattern = nullptr;
    bool owned = false;
    if (nodeTag(pattern_node) == T_Value &&
        static_cast<const Value*>(pattern_node)->data_type != VALUE_TYPE_USER) {
        pattern = like.pattern_value;
    } else {
        if (!ctx) return 0;  // compiled at execution
        pattern = eval_expression(*ctx, pattern_node);
        if (!pattern) return -1;
        owned = true;
    }
    int rc = 0;
    if (!pattern->isnull) {
        char* text = value_as_text(pattern, mh);
        std::string escape_text;
        if (like.escape_char && !like.escape_char->isnull) {
            if (char* e = value_as_text(like.escape_char, mh)) {
                escape_text = e;
                cv_mem_free(e);
            }
        }
        std::string program;
        if (!text) {
            rc = -1;
        } else {
            // A long pattern is read up to 4095 characters.
            std::vector<char32_t> chars = decode_all(text, static_cast<int>(std::strlen(text)));
            std::string cut;
            for (size_t i = 0; i < chars.size() && i < 4095; ++i) encode(chars[i], cut);
            cv_mem_free(text);
            if (!compile_like_pattern(cut.data(), static_cast<int>(cut.size()), escape_text.c_str(),
                                      program)) {
                rc = -1;
            } else {
                Value* re = NewValue(mh);
                if (!re || set_value_to_string(re, program.data(),
                                               static_cast<int>(program.size())) != 0) {
                    if (re) release_value(re);
                    rc = -1;
                } else {
                    like.regexp = re;
                }
            }
        }
    }
    if (owned) release_value(pattern);
    return rc;
}

int check_like(const LikePredicate& like, const Value& value) {
    if (!like.regexp || like.regexp->isnull || value.isnull) return 0;
    int t = value.data_type;
    if ((t == VALUE_TYPE_STRING || t == VALUE_TYPE_USER || t == VALUE_TYPE_WSTRING) &&
        value.x.sval) {
        int n = value.length > 0 ? value.length : static_cast<int>(std::strlen(value.x.sval));
        return like_matches(program_of(like), value.x.sval, n) ? 1 : 0;
    }
    // Other types (long text read whole, numbers, dates) match their text.
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    if (!pool) return 0;
    char* text = value_as_text(&value, pool);
    bool m = text && like_matches(program_of(like), text, static_cast<int>(std::strlen(text)));
    cv_mem_release_handle(pool);
    return m ? 1 : 0;
}

int get_like_start_string(const LikePredicate& like, char* str, int len) {
    return copy_literals(leading_literals(like), str, len);
}

int get_like_end_string(const LikePredicate& like, char* str, int len) {
    std::vector<char32_t> chars = leading_literals(like);
    // Only the characters that fit are increased, so both strings agree.
    std::string probe(static_cast<size_t>(len > 0 ? len : 0), '\0');
    int n = copy_literals(chars, probe.data(), len);
    chars.resize(static_cast<size_t>(n));
    if (!chars.empty()) chars.back() += 1;
    return copy_literals(chars, str, len);
}

std::string like_program(const LikePredicate& like) {
    return program_of(like);
}

std::string like_source_pattern(const std::string& program) {
    std::string out;
    for (const Op& op : decode_program(program)) {
        if (op.code == LIKE_CCEOF) break;
        if (op.code == LIKE_STAR) {
            out += '%';
        } else if (op.code == LIKE_CDOT) {
            out += '_';
        } else {
            if (op.ch == '%' || op.ch == '_' || op.ch == '\\') out += '\\';
            encode(op.ch, out);
        }
    }
    return out;
}
