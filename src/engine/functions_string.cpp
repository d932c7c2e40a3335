// String functions. Lengths and positions count characters of the UTF-8
// text, not bytes (OCTET_LENGTH and BIT_LENGTH excepted); a byte that does
// not start a well-formed sequence counts as one character. Letter case
// maps the ASCII letters only.
#include <algorithm>
#include <cctype>
#include <climits>
#include <new>

#include "engine/functions_internal.h"
#include "sql/parsenodes.h"

namespace cv_fn {

// The extra last entry makes the character count one less than the number of entries and lets
// character k always end at starts[k + 1]. "aé" is the bytes 61 C3 A9 and gives {0, 1, 3}; empty
// text gives {0}.
std::vector<size_t> char_starts(std::string_view s) {
    std::vector<size_t> starts;
    starts.reserve(s.size() + 1);
    size_t i = 0;
    while (i < s.size()) {
        starts.push_back(i);
        const auto b = static_cast<unsigned char>(s[i]);
        size_t len = 1;
        // The lead byte sets the expected length. Bytes 80 to C1 and F5 to FF cannot begin a
        // well-formed sequence, so they keep length 1.
        if (b >= 0xC2 && b <= 0xDF)
            len = 2;
        else if (b >= 0xE0 && b <= 0xEF)
            len = 3;
        else if (b >= 0xF0 && b <= 0xF4)
            len = 4;
        if (len > 1) {
            // A sequence cut off by the end of the text, or with a following byte not of the form
            // 10xxxxxx, falls back to a single one-byte character. Testing the length first keeps
            // the loop from reading past the end.
            bool ok = i + len <= s.size();
            for (size_t k = 1; ok && k < len; ++k)
                ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
            if (!ok) len = 1;
        }
        i += len;
    }
    starts.push_back(s.size());
    return starts;
}

// Only the space character is removed; tabs and line ends stay. The result is a view into the
// caller's text, which must outlive it, so callers keep the string in a local variable first.
std::string_view rtrim_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

namespace {

// Text split into characters.
struct Chars {
    // Only a view of the text is kept, so the string behind it must live as long as this object
    // and must not change, or the offsets in starts no longer match.
    explicit Chars(std::string_view text) : s(text), starts(char_starts(text)) {}
    // The closing entry of starts is not a character.
    size_t size() const { return starts.size() - 1; }
    // Characters [from, to) (clamped to the text).
    std::string_view sub(size_t from, size_t to) const {
        // from is limited first because it is the lower bound for to: a range that starts past the
        // end or runs backward becomes empty instead of giving std::clamp crossed bounds.
        from = std::min(from, size());
        to = std::clamp(to, from, size());
        return s.substr(starts[from], starts[to] - starts[from]);
    }
    // The character index of byte offset off, or npos when off is inside a
    // character.
    size_t index_of(size_t off) const {
        // starts is in ascending order, so a binary search works. For "aé", offset 1 gives 1,
        // offset 2 lies inside the é and gives npos, and offset 3, the end of the text, gives 2.
        auto it = std::lower_bound(starts.begin(), starts.end(), off);
        return it != starts.end() && *it == off ? static_cast<size_t>(it - starts.begin())
                                                : std::string_view::npos;
    }
    // The index of the first occurrence of needle starting at character
    // from or later, or npos.
    size_t find(std::string_view needle, size_t from) const {
        // from may equal size(), where starts still has its closing entry; anything larger would
        // index past it.
        if (from > size()) return std::string_view::npos;
        size_t off = starts[from];
        while (true) {
            size_t hit = s.find(needle, off);
            if (hit == std::string_view::npos) return hit;
            size_t idx = index_of(hit);
            if (idx != std::string_view::npos) return idx;
            // The byte search hit the middle of a character, which is no match in characters, so
            // the search resumes one byte further on.
            off = hit + 1;
        }
    }
    std::string_view s;
    std::vector<size_t> starts;
};

// Room checks for functions whose result grows with a count.
void check_room(size_t count, size_t unit) {
    // Dividing the limit instead of multiplying count by unit avoids an overflow in the check
    // itself. The total may reach INT_MAX / 2 bytes; beyond that it fails like an allocation. A
    // zero unit adds nothing and passes.
    if (unit && count > static_cast<size_t>(INT_MAX / 2) / unit) throw std::bad_alloc();
}

// Each further byte carries six bits of the code point, and the lead byte carries the rest with a
// length marker. U+00E9 becomes C3 A9: E9 >> 6 is 3, giving C3, and its low six bits are 29,
// giving A9. The caller must pass a valid code point, as fn_char does after its range test.
std::string utf8_of(uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The code point of the first character (a stray byte gives its own value).
uint32_t first_code_point(std::string_view s) {
    Chars c(s);
    std::string_view ch = c.sub(0, 1);
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(ch[i])); };
    // The masks strip the length marker from the lead byte and the 10 prefix from the others, so
    // C3 A9 becomes (3 << 6) | 29 hex, which is E9. One-byte characters take the default branch,
    // which reads b(0), so s must not be empty.
    switch (ch.size()) {
        case 2:
            return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3:
            return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        case 4:
            return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) |
                   (b(3) & 0x3F);
        default:
            return b(0);
    }
}

ValuePtr fn_ascii(Call& c) {
    std::string s = c.text(0);
    // The empty test comes first because first_code_point needs at least one byte; empty text
    // gives 0.
    return c.int_result(s.empty() ? 0 : first_code_point(s));
}

ValuePtr fn_bit_length(Call& c) {
    // Widened to 64 bits before the multiplication, so a count too large for the result reaches
    // int_result's range check instead of wrapping.
    return c.int_result(static_cast<int64_t>(c.text(0).size()) * 8);
}

// CHAR(n): the character with code point n; NULL for a number that is no
// character (below 1, a surrogate, above U+10FFFF).
ValuePtr fn_char(Call& c) {
    // Read as 64 bits so that a large number is still out of range when tested, not narrowed first
    // to one that looks valid.
    int64_t n = c.bigint(0);
    if (n < 1 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return c.null_of(VALUE_TYPE_STRING);
    return c.string(utf8_of(static_cast<uint32_t>(n)));
}

// Trailing blanks count here, unlike in fn_length.
ValuePtr fn_char_length(Call& c) {
    return c.int_result(static_cast<int64_t>(Chars(c.text(0)).size()));
}

ValuePtr fn_octet_length(Call& c) {
    return c.int_result(static_cast<int64_t>(c.text(0).size()));
}

// Trailing blanks are left out: "ab" followed by two blanks has length 2, where CHAR_LENGTH gives
// 4.
ValuePtr fn_length(Call& c) {
    std::string s = c.text(0);
    return c.int_result(static_cast<int64_t>(Chars(rtrim_blanks(s)).size()));
}

// Both arguments lose their trailing blanks before they are joined, so "ab " and "cd " give
// "abcd".
ValuePtr fn_concat(Call& c) {
    std::string a = c.text(0), b = c.text(1);
    std::string out(rtrim_blanks(a));
    out += rtrim_blanks(b);
    return c.string(out);
}

// SOUNDEX code of s, or "" when its first character is not a letter.
std::string soundex(std::string_view s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return "";
    static const char codes[] = "01230120022455012623010202";  // A..Z
    // Starting from four zeros pads short codes without further work: "Lee" stays L000.
    std::string code = "0000";
    code[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    size_t written = 1;
    char last = code[0];
    for (size_t i = 1; i < s.size() && written < 4; ++i) {
        const auto ch = static_cast<unsigned char>(s[i]);
        if (ch >= 0x80 || !std::isalpha(ch)) continue;
        // The table is indexed by letter, and '0' marks the letters that add no digit. "Robert"
        // keeps R, skips o and e, and takes 1 for b, 6 for r and 3 for t: R163.
        char digit = codes[std::toupper(ch) - 'A'];
        if (digit != '0' && digit != last) {
            code[written++] = digit;
            last = digit;
        }
    }
    return code;
}

ValuePtr fn_soundex(Call& c) {
    std::string code = soundex(c.text(0));
    if (code.empty()) return c.null_of(VALUE_TYPE_STRING);
    return c.string(code);
}

ValuePtr fn_difference(Call& c) {
    std::string a = soundex(c.text(0)), b = soundex(c.text(1));
    // Text without a code gives 27000, which two codes cannot reach: initials A to Z differ by at
    // most 25 and the digits by at most 666, so the largest result is 25666.
    if (a.empty() || b.empty()) return c.int_result(27000);
    int letters = std::abs(a[0] - b[0]);
    int numbers = std::abs(std::stoi(a.substr(1)) - std::stoi(b.substr(1)));
    // The difference in initials outweighs any difference in digits. "Robert" (R163) and "Smith"
    // (S530) give 1000 * 1 + 367 = 1367; equal codes give 0.
    return c.int_result(1000 * letters + numbers);
}

// INSERT(s, start, n, t): n characters of s from start replaced by t.
ValuePtr fn_insert(Call& c) {
    std::string s_text = c.text(0), t_text = c.text(3);
    Chars s(rtrim_blanks(s_text));
    std::string_view t = rtrim_blanks(t_text);
    const auto size = static_cast<int64_t>(s.size());
    // Clamping start and n to the text lets them be added below without overflow. A start past the
    // end becomes size + 1, so t is appended; a negative n replaces nothing.
    const int64_t start = std::clamp<int64_t>(c.bigint(1), 1, size + 1);
    const int64_t n = std::clamp<int64_t>(c.bigint(2), 0, size);
    const auto before = static_cast<size_t>(start - 1);
    // INSERT('abcdef', 3, 2, 'XY') has before = 2 and after = 4, so it joins "ab", "XY" and "ef".
    const auto after = static_cast<size_t>(std::min(start - 1 + n, size));
    std::string out(s.sub(0, before));
    out += t;
    out += s.sub(std::max(after, before), s.size());
    return c.string(out);
}

// Working byte by byte cannot damage a multi-byte character, since all its bytes are 80 hex or
// above and the letters tested lie below. The upper flag in both tests keeps the second from
// undoing the first.
ValuePtr map_case(Call& c, bool upper) {
    std::string s = c.text(0);
    for (char& ch : s) {
        if (ch >= 'a' && ch <= 'z' && upper) ch = static_cast<char>(ch - 'a' + 'A');
        if (ch >= 'A' && ch <= 'Z' && !upper) ch = static_cast<char>(ch - 'A' + 'a');
    }
    return c.string(s);
}
ValuePtr fn_lower(Call& c) {
    return map_case(c, false);
}
ValuePtr fn_upper(Call& c) {
    return map_case(c, true);
}

// Characters are counted on the text as given, trailing blanks included, while fn_right drops
// those first.
ValuePtr fn_left(Call& c) {
    std::string s = c.text(0);
    int64_t n = c.bigint(1);
    if (n <= 0) return c.string("");
    Chars ch(s);
    return c.string(ch.sub(0, static_cast<size_t>(std::min<int64_t>(n, ch.size()))));
}

// Trailing blanks are dropped before counting from the end, so RIGHT('abc  ', 2) is "bc".
ValuePtr fn_right(Call& c) {
    std::string text = c.text(0);
    Chars ch(rtrim_blanks(text));
    int64_t n = c.bigint(1);
    if (n <= 0) return c.string("");
    // Limiting n to the length keeps the subtraction below from going under zero.
    size_t take = static_cast<size_t>(std::min<int64_t>(n, ch.size()));
    return c.string(ch.sub(ch.size() - take, ch.size()));
}

ValuePtr fn_locate(Call& c) {
    std::string a = c.text(0), b = c.text(1);
    int64_t start = 1;
    // A null start counts as absent, and a start below 1 is raised to 1.
    if (c.has(2) && !c.arg(2).isnull) start = std::max<int64_t>(c.bigint(2), 1);
    Chars hay(b);
    // A start beyond the last character finds nothing. This also makes empty text give 0, even
    // when the searched string is empty.
    if (start > static_cast<int64_t>(hay.size())) return c.int_result(0);
    size_t at = hay.find(a, static_cast<size_t>(start - 1));
    // The index is zero-based and the result one-based, with 0 for not found. LOCATE('b', 'abcb',
    // 3) searches from index 2, finds index 3 and returns 4.
    return c.int_result(at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1);
}

ValuePtr fn_ltrim(Call& c) {
    std::string s = c.text(0);
    size_t i = s.find_first_not_of(' ');
    // Text of blanks alone has no first other character, and becomes empty.
    return c.string(i == std::string::npos ? std::string_view() : std::string_view(s).substr(i));
}

ValuePtr fn_rtrim(Call& c) {
    std::string s = c.text(0);
    return c.string(rtrim_blanks(s));
}

ValuePtr fn_position(Call& c) {
    std::string a = c.text(0), b = c.text(1);
    Chars hay(b);
    // Trailing blanks of the searched string are ignored, unlike in fn_locate. One made up of
    // blanks alone becomes empty and matches at once, giving 1.
    size_t at = hay.find(rtrim_blanks(a), 0);
    return c.int_result(at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1);
}

ValuePtr fn_repeat(Call& c) {
    std::string text = c.text(0);
    std::string_view s = rtrim_blanks(text);
    int64_t n = c.bigint(1);
    // Leaving early for empty text matters as well: check_room passes a zero unit, and a huge n
    // would then loop without adding anything.
    if (n <= 0 || s.empty()) return c.string("");
    // Must come before reserve, whose product could otherwise overflow.
    check_room(static_cast<size_t>(n), s.size());
    std::string out;
    out.reserve(static_cast<size_t>(n) * s.size());
    for (int64_t i = 0; i < n; ++i) out += s;
    return c.string(out);
}

ValuePtr fn_replace(Call& c) {
    std::string s_text = c.text(0), a_text = c.text(1), b_text = c.text(2);
    Chars s(rtrim_blanks(s_text));
    std::string_view a = rtrim_blanks(a_text), b = rtrim_blanks(b_text);
    // An empty search string would match at the same place forever, because from would not
    // advance.
    if (a.empty()) return c.string(s.s);
    std::string out;
    size_t from = 0;  // characters
    while (true) {
        size_t at = s.find(a, from);
        if (at == std::string_view::npos) break;
        out += s.sub(from, at);
        out += b;
        check_room(out.size(), 1);
        // The search goes on after the match in the source text, so replacements are not searched
        // again: REPLACE('aa', 'a', 'aa') gives "aaaa" and ends.
        from = s.index_of(s.starts[at] + a.size());
        if (from == std::string_view::npos) from = at + 1;  // not reached with whole characters
    }
    // The rest after the last match, or the whole text when there was none.
    out += s.sub(from, s.size());
    return c.string(out);
}

ValuePtr fn_space(Call& c) {
    int64_t n = c.bigint(0);
    if (n <= 0) return c.string("");
    check_room(static_cast<size_t>(n), 1);
    return c.string(std::string(static_cast<size_t>(n), ' '));
}

// SUBSTRING(s, start [, n]): n characters from start (the rest when n is
// absent or 0); empty when start lies outside the text.
ValuePtr fn_substring(Call& c) {
    std::string text = c.text(0);
    Chars s(rtrim_blanks(text));
    int64_t start = c.bigint(1);
    if (start < 1 || start > static_cast<int64_t>(s.size())) return c.string("");
    const auto size = static_cast<int64_t>(s.size());
    // Limiting n to the length keeps start - 1 + n from overflowing. An absent length becomes 0,
    // which takes the rest of the text.
    const int64_t n = c.has(2) ? std::min(c.bigint(2), size) : 0;
    if (n < 0) return c.string("");
    const auto from = static_cast<size_t>(start - 1);
    // SUBSTRING('abcdef', 3, 2) takes characters 2 up to but not including 4, which is "cd".
    const auto to = n == 0 ? s.size() : static_cast<size_t>(std::min(start - 1 + n, size));
    return c.string(s.sub(from, to));
}

// TRIM([LEADING|TRAILING|BOTH] [c] FROM s): the first character of the trim
// value is removed from the chosen ends.
ValuePtr fn_trim(Call& c) {
    int side = SQL_TRIM_TYPE_BOTH;
    auto* trim = reinterpret_cast<const TrimExpression*>(c.fn.expr1);
    // The node's tag is tested before trim_type is read, since the cast alone does not prove the
    // node's type. Without a stated side, both ends are trimmed.
    if (nodeTag(trim) == T_TrimExpression && trim->trim_type != SQL_TRIM_TYPE_NONE)
        side = trim->trim_type;
    std::string text = c.text(0);
    std::string pad_text = c.count() > 1 ? c.text(1) : std::string(" ");
    // The view points into pad_text, not into the temporary Chars, so it remains valid after this
    // statement. Without a trim value the pad is one blank.
    std::string_view pad = Chars(pad_text).sub(0, 1);
    std::string_view s = text;
    // An empty pad would compare equal forever in the loops below, so nothing is removed then.
    if (!pad.empty()) {
        if (side != SQL_TRIM_TYPE_TRAILING)
            while (s.substr(0, pad.size()) == pad) s.remove_prefix(pad.size());
        // The size test keeps the subtraction from wrapping once s is shorter than the pad.
        if (side != SQL_TRIM_TYPE_LEADING)
            while (s.size() >= pad.size() && s.substr(s.size() - pad.size()) == pad)
                s.remove_suffix(pad.size());
    }
    return c.string(s);
}

// Functions that also have an SQL-92 keyword form appear twice, under their table number and under
// the SQL_SCALAR_ constant, so a new implementation has to be set in both rows.
const Implementation string_functions_table[] = {
    {2, fn_ascii},       // ASCII
    {6, fn_bit_length},  // BIT_LENGTH
    {SQL_SCALAR_BIT_LENGTH, fn_bit_length},
    {8, fn_char},         // CHAR
    {9, fn_char_length},  // CHARACTER_LENGTH, CHAR_LENGTH
    {SQL_SCALAR_CHAR_LENGTH, fn_char_length},
    {10, fn_concat},      // CONCAT
    {23, fn_difference},  // DIFFERENCE
    {29, fn_insert},      // INSERT
    {30, fn_lower},       // LCASE, LOWER
    {SQL_SCALAR_LOWER, fn_lower},
    {31, fn_left},          // LEFT
    {32, fn_length},        // LEN, LENGTH
    {33, fn_locate},        // LOCATE
    {36, fn_ltrim},         // LTRIM
    {42, fn_octet_length},  // OCTET_LENGTH
    {SQL_SCALAR_OCTET_LENGTH, fn_octet_length},
    {44, fn_position},  // POSITION
    {SQL_SCALAR_POSITION, fn_position},
    {49, fn_repeat},     // REPEAT
    {50, fn_replace},    // REPLACE
    {51, fn_right},      // RIGHT
    {53, fn_rtrim},      // RTRIM
    {57, fn_soundex},    // SOUNDEX
    {58, fn_space},      // SPACE
    {60, fn_substring},  // SUBSTRING, SUBSTR, MID
    {SQL_SCALAR_SUBSTRING, fn_substring},
    {65, fn_upper},  // UCASE, UPPER
    {SQL_SCALAR_UPPER, fn_upper},
    {SQL_SCALAR_TRIM, fn_trim},
};

}  // namespace

std::span<const Implementation> string_functions() {
    return string_functions_table;
}

}  // namespace cv_fn
