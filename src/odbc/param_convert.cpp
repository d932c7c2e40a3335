// Conversion of application parameter buffers into parameter values, and the
// literal text of dates, times, timestamps and intervals.
//
// A parameter is read in two steps: the application's buffer (by its C
// type) becomes a Source (text, bytes, an integer, a double, an exact
// numeric, a date/time structure or an interval); the Source then becomes a
// value of the kind the parameter's SQL type asks for. Character and binary
// parameters may arrive in pieces (SQLPutData); each piece extends the value.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "odbc/convert.h"
#include "odbc/param.h"
#include "support/datetime.h"
#include "support/longbuf.h"
#include "support/numeric.h"

namespace odbc {

// --- UTF-16 -----------------------------------------------------------------

namespace {

// Picks one to four bytes by the size of the code point, with six payload bits in each byte after
// the first. U+20AC takes the three-byte branch: E0|2, 80|02, 80|2C, giving E2 82 AC. It checks
// nothing itself; utf16_to_utf8 has already replaced lone surrogates and cannot produce a value
// above 10FFFF.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

// The length is in units and zero units do not end the text. A null pointer gives an empty string
// whatever units says.
std::string utf16_to_utf8(const SQLWCHAR* text, size_t units) {
    std::string out;
    if (!text) return out;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = text[i];
        // A high half counts as a pair only when a low half follows within the text. D83D DE00
        // gives 10000 + (3D << 10) + 200 = 1F600, and the extra ++i steps over the second unit.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A surrogate without its partner becomes the replacement character. Only that one
            // unit is used up, so the unit after it is still read on its own.
            u = 0xFFFD;
        }
        append_utf8(out, u);
    }
    return out;
}

// Decodes one sequence per turn: the lead byte sets the length and the first payload bits, and the
// following bytes add six bits each. No sequence yields more units than it has bytes, so the
// reserved size is enough.
std::vector<SQLWCHAR> utf8_to_utf16(const std::string& text) {
    std::vector<SQLWCHAR> out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned c = p[i];
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            // A stray continuation byte or F8 to FF cannot start a sequence; length 0 sends it to
            // the Latin-1 fallback.
            len = 0;
        }
        // The length test comes first, so the loop below cannot read past the end when a sequence
        // is cut short.
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (!ok) {
            // Not UTF-8: the byte is taken as a Latin-1 character.
            out.push_back(static_cast<SQLWCHAR>(c));
            // Only the lead byte is used up; the bytes after it are tried again as starts of their
            // own. E9 61 therefore gives 00E9 and 0061, and the "a" is not lost.
            ++i;
            continue;
        }
        i += len;
        if (cp >= 0x10000) {
            // The reverse of the pairing in utf16_to_utf8: 1F600 - 10000 = F600, whose top ten
            // bits are 3D and low ten bits 200, giving D83D DE00.
            cp -= 0x10000;
            out.push_back(static_cast<SQLWCHAR>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<SQLWCHAR>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<SQLWCHAR>(cp));
        }
    }
    return out;
}

// Counts units without building the UTF-16 text. C3 A9 counts 1; F0 9F 98 80 counts 2, because its
// first byte passes both tests. Nothing is validated, so the result holds for well-formed UTF-8.
size_t utf16_length(const std::string& text) {
    size_t units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++units;  // the first byte of a character
        if ((c & 0xF8) == 0xF0) ++units;  // a four-byte sequence: a surrogate pair
    }
    return units;
}

namespace {

// --- Posting ----------------------------------------------------------------

void post(Handle_Stmt* stmt, const char* state, const char* message) {
    // The message goes through "%s", so it may hold percent signs. The caller picks the SQLSTATE;
    // general is the counterpart for HY000.
    SetReturnCode(stmt->error_header, SQL_ERROR);
    PostError(stmt->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, "ISO 9075", state, "%s",
              message);
}

// Here the text itself is the format argument, so callers must pass fixed text with no percent
// sign in it.
void general(Handle_Stmt* stmt, const char* what) {
    SetReturnCode(stmt->error_header, SQL_ERROR);
    PostError(stmt->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_HY000, what);
}

// --- Literal text -----------------------------------------------------------

// A small scanner over literal text: numbers, single characters and words,
// each followed by any number of spaces.
struct Scanner {
    // Points into a zero-terminated text that must outlive the scanner. Each test fails on the
    // terminator, so p never moves past it. A match also swallows the spaces after it, which is
    // why callers look at p[-1] when a space was required.
    const char* p;
    void spaces() {
        while (*p == ' ') ++p;
    }
    // On a mismatch nothing is consumed, so callers can try one character after another.
    bool character(char c) {
        if (*p != c) return false;
        ++p;
        spaces();
        return true;
    }
    // An unsigned integer (digits; at most 9 kept in range).
    bool number(long* out, int* digits = nullptr) {
        const char* start = p;
        long v = 0;
        while (*p >= '0' && *p <= '9') {
            // Once v reaches 10^11 further digits are skipped but not added, which keeps v under
            // 10^12. Such a value is still far too large for the range checks that follow, so an
            // endless run of digits is refused instead of wrapping round.
            if (v < 100000000000L) v = v * 10 + (*p - '0');
            ++p;
        }
        if (p == start) return false;
        // Counts the digits as written, leading zeros included: "007" gives 3.
        if (digits) *digits = static_cast<int>(p - start);
        *out = v;
        spaces();
        return true;
    }
    // A fraction after '.', as billionths of a second.
    bool fraction(unsigned long* out) {
        const char* start = p;
        unsigned long v = 0;
        int n = 0;
        while (*p >= '0' && *p <= '9') {
            // Digits after the ninth are read and dropped, so the fraction is cut, not rounded.
            if (n < 9) v = v * 10 + static_cast<unsigned long>(*p - '0');
            ++n;
            ++p;
        }
        if (p == start) return false;
        // Scales short fractions up to nine digits: "5" is v = 5 with n = 1, and eight more steps
        // make it 500000000.
        for (; n < 9; ++n) v *= 10;
        *out = v;
        spaces();
        return true;
    }
    bool word(const char* w) {
        size_t n = strlen(w);
        if (strncasecmp(p, w, n) != 0) return false;
        // The word must end here, so "DAY" does not match the start of "DAYS". strncasecmp has
        // matched n characters, so p[n] is at worst the terminator.
        if (std::isalpha(static_cast<unsigned char>(p[n]))) return false;
        p += n;
        spaces();
        return true;
    }
    bool at_end() const { return *p == '\0'; }
};

// Fields as read, before any range check; the long members can hold values the ODBC structures
// could not. A field the text does not give stays 0, so a date read as a timestamp means midnight.
// A failed parse can leave some fields filled, so a second attempt needs a fresh Parts.
struct Parts {
    long year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    unsigned long fraction = 0;
};

// Either separator is accepted in each place, even mixed, and digit counts are not checked:
// "2024-1/5" passes. Ranges are left to check_parts.
bool date_part(Scanner& s, Parts* out) {
    if (!s.number(&out->year)) return false;
    if (!s.character('-') && !s.character('/')) return false;
    if (!s.number(&out->month)) return false;
    if (!s.character('-') && !s.character('/')) return false;
    return s.number(&out->day);
}

// Without with_fraction a '.' is left unread, and parse_literal then fails on it: "10:20:30.5" is
// no plain time literal. With it, at least one digit must follow the point.
bool time_part(Scanner& s, Parts* out, bool with_fraction) {
    if (!s.number(&out->hour) || !s.character(':') || !s.number(&out->minute) ||
        !s.character(':') || !s.number(&out->second))
        return false;
    if (with_fraction && s.character('.')) return s.fraction(&out->fraction);
    return true;
}

enum class Kind { Date, Time, Timestamp };

// Parses one literal of a kind, braced ("{d '...'}") or bare. A bare
// timestamp needs at least one space between its date and its time.
bool parse_literal(const std::string& text, Kind kind, Parts* out) {
    // Works on a copy because tabs, line breaks and other control characters are turned into the
    // spaces the scanner knows how to skip.
    std::string t = text;
    for (char& c : t)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    Scanner s{t.c_str()};
    s.spaces();
    bool braced = *s.p == '{';
    if (braced) {
        ++s.p;
        const char* tag = kind == Kind::Date ? "d" : kind == Kind::Time ? "t" : "ts";
        if (strncasecmp(s.p, tag, strlen(tag)) != 0) return false;
        s.p += strlen(tag);
        // A letter straight after the tag means a different tag. Without this test "{ts" would
        // pass as "t" when a time is wanted.
        if (std::isalpha(static_cast<unsigned char>(*s.p))) return false;
        s.spaces();
        if (!s.character('\'')) return false;
    }
    bool ok;
    switch (kind) {
        case Kind::Date:
            ok = date_part(s, out);
            break;
        case Kind::Time:
            ok = time_part(s, out, false);
            break;
        default: {
            ok = date_part(s, out);
            // The date's spaces were eaten by its last number: there must
            // have been at least one.
            if (ok && s.p[-1] != ' ') ok = false;
            if (ok) ok = time_part(s, out, true);
            break;
        }
    }
    if (!ok) return false;
    // A bare literal must not have quotes, and a braced one must close both the quote and the
    // brace.
    if (braced && (!s.character('\'') || !s.character('}'))) return false;
    // Trailing spaces have been swallowed by now, so anything left is foreign text and fails the
    // whole literal.
    return s.at_end();
}

// Checks only the halves asked for, so callers can leave out a part that was not in the text or is
// not used.
bool check_parts(const Parts& p, bool date, bool time) {
    if (date) {
        // The month is tested before days_in_month is called with it. The limit on the year also
        // makes the later narrowing to SQLSMALLINT lossless; the scanner reads no minus sign, so
        // negative years cannot occur.
        if (p.month < 1 || p.month > 12 || p.day < 1 || p.year > 9999) return false;
        if (p.day > days_in_month(static_cast<int>(p.year), static_cast<int>(p.month)))
            return false;
    }
    if (time) {
        // Accepts hours up to 24 and seconds up to 62, so 24:00:00 and leap seconds pass.
        if (p.hour > 24 || p.minute > 59 || p.second > 62) return false;
    }
    return true;
}

// Limits literals to 127 bytes before any parsing is tried. The text must not be null, which the
// callers test first.
bool too_long(const char* text) {
    return strlen(text) > 127;
}

// --- Intervals --------------------------------------------------------------

const char* const qualifier_names[] = {"",
                                       "YEAR",
                                       "MONTH",
                                       "DAY",
                                       "HOUR",
                                       "MINUTE",
                                       "SECOND",
                                       "YEAR TO MONTH",
                                       "DAY TO HOUR",
                                       "DAY TO MINUTE",
                                       "DAY TO SECOND",
                                       "HOUR TO MINUTE",
                                       "HOUR TO SECOND",
                                       "MINUTE TO SECOND"};

// Parses the quoted part of an interval literal for the qualifier code.
bool interval_string(Scanner& s, int code, SQL_INTERVAL_STRUCT* iv) {
    // a is the leading field and b, c and d the fields after it, in order. The leading field is
    // limited by its digit count, the later ones by their natural range (11 months, 23 hours, 59
    // minutes or seconds).
    long a = 0, b = 0, c = 0, d = 0;
    unsigned long f = 0;
    int lead_digits = 0;
    // Reads a last field that may carry a fraction: "6.5" stores 6 and sets f to 500000000 / 1000
    // = 500000. Without a point f stays 0.
    auto seconds = [&](long* sec) {
        if (!s.number(sec)) return false;
        if (s.character('.')) {
            if (!s.fraction(&f)) return false;
            f /= 1000;  // the default seconds precision: microseconds
        }
        return true;
    };
    if (!s.number(&a, &lead_digits)) return false;
    // Counts written digits, not the value, so "99" passes while "100" and "007" do not.
    if (lead_digits > 2) return false;  // the default leading precision
    // Both names refer to members of the same union in iv, so each case writes through just one of
    // them.
    auto& ym = iv->intval.year_month;
    auto& ds = iv->intval.day_second;
    switch (code) {
        case SQL_IS_YEAR:
            ym.year = static_cast<SQLUINTEGER>(a);
            return true;
        case SQL_IS_MONTH:
            ym.month = static_cast<SQLUINTEGER>(a);
            return true;
        case SQL_IS_DAY:
            ds.day = static_cast<SQLUINTEGER>(a);
            return true;
        case SQL_IS_HOUR:
            ds.hour = static_cast<SQLUINTEGER>(a);
            return true;
        case SQL_IS_MINUTE:
            ds.minute = static_cast<SQLUINTEGER>(a);
            return true;
        case SQL_IS_SECOND:
            ds.second = static_cast<SQLUINTEGER>(a);
            // The leading number is already in a, so the fraction is read here instead of through
            // seconds, which would want another number.
            if (s.character('.')) {
                if (!s.fraction(&f)) return false;
                f /= 1000;
            }
            ds.fraction = static_cast<SQLUINTEGER>(f);
            return true;
        case SQL_IS_YEAR_TO_MONTH:
            // "5-11" gives 5 years and 11 months; "5-12" fails, since twelve months would be
            // another year.
            if (!s.character('-') || !s.number(&b) || b > 11) return false;
            ym.year = static_cast<SQLUINTEGER>(a);
            ym.month = static_cast<SQLUINTEGER>(b);
            return true;
        case SQL_IS_DAY_TO_HOUR:
        case SQL_IS_DAY_TO_MINUTE:
        case SQL_IS_DAY_TO_SECOND:
            // The day and the hours are separated by the spaces the day's
            // number ate.
            if (s.p[-1] != ' ' || !s.number(&b) || b > 23) return false;
            ds.day = static_cast<SQLUINTEGER>(a);
            ds.hour = static_cast<SQLUINTEGER>(b);
            // The three day forms share one path and stop where their qualifier ends. "3
            // 4:05:06.5" as DAY TO SECOND gives a = 3, b = 4, c = 5, d = 6 and f = 500000; as DAY
            // TO HOUR it returns after the 4, and parse_interval then refuses the rest.
            if (code == SQL_IS_DAY_TO_HOUR) return true;
            if (!s.character(':') || !s.number(&c) || c > 59) return false;
            ds.minute = static_cast<SQLUINTEGER>(c);
            if (code == SQL_IS_DAY_TO_MINUTE) return true;
            if (!s.character(':') || !seconds(&d) || d > 59) return false;
            ds.second = static_cast<SQLUINTEGER>(d);
            ds.fraction = static_cast<SQLUINTEGER>(f);
            return true;
        case SQL_IS_HOUR_TO_MINUTE:
        case SQL_IS_HOUR_TO_SECOND:
            if (!s.character(':') || !s.number(&b) || b > 59) return false;
            // The hour leads here and so may go up to 99; the 23-hour limit applies only when days
            // come before it.
            ds.hour = static_cast<SQLUINTEGER>(a);
            ds.minute = static_cast<SQLUINTEGER>(b);
            if (code == SQL_IS_HOUR_TO_MINUTE) return true;
            if (!s.character(':') || !seconds(&c) || c > 59) return false;
            ds.second = static_cast<SQLUINTEGER>(c);
            ds.fraction = static_cast<SQLUINTEGER>(f);
            return true;
        case SQL_IS_MINUTE_TO_SECOND:
            if (!s.character(':') || !seconds(&b) || b > 59) return false;
            ds.minute = static_cast<SQLUINTEGER>(a);
            ds.second = static_cast<SQLUINTEGER>(b);
            ds.fraction = static_cast<SQLUINTEGER>(f);
            return true;
        default:
            return false;
    }
}

// Accepts a braced literal such as {INTERVAL '3 4' DAY TO HOUR} or just the bare fields 3 4. code
// must lie between 1 and 13, because it indexes qualifier_names; parse_interval_value makes sure
// of that.
bool parse_interval(const std::string& text, int code, SQL_INTERVAL_STRUCT* iv) {
    std::string t = text;
    for (char& c : t)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    Scanner s{t.c_str()};
    s.spaces();
    bool braced = *s.p == '{';
    bool negative = false;
    if (braced) {
        ++s.p;
        // The keyword must follow the brace directly and is matched in capitals only, unlike the
        // qualifier words further down.
        if (strncmp(s.p, "INTERVAL", 8) != 0) return false;
        s.p += 8;
        s.spaces();
        // The sign stands before the opening quote, or at the very start of a bare literal. A
        // minus inside the quotes fails, because the first field must begin with a digit.
        if (s.character('-')) negative = true;
        if (!s.character('\'')) return false;
    } else if (s.character('-')) {
        negative = true;
    }
    *iv = SQL_INTERVAL_STRUCT{};
    // Set after iv has been cleared, and before the fields are read into it.
    iv->interval_type = static_cast<SQLINTERVAL>(code);
    if (!interval_string(s, code, iv)) return false;
    if (braced) {
        if (!s.character('\'')) return false;
        // The qualifier must name the parameter's own interval type.
        std::string q = qualifier_names[code];
        // Walks the name word by word, so the literal may have any number of spaces between words.
        // For "DAY TO HOUR" the words are DAY, TO and HOUR; after the last one no space is found
        // and at jumps to the end of q.
        size_t at = 0;
        while (at < q.size()) {
            size_t sp = q.find(' ', at);
            std::string w = q.substr(at, sp == std::string::npos ? std::string::npos : sp - at);
            if (!s.word(w.c_str())) return false;
            at = sp == std::string::npos ? q.size() : sp + 1;
        }
        if (!s.character('}')) return false;
    }
    if (!s.at_end()) return false;
    // Stored only once the whole text has been accepted. The fields themselves are never negative;
    // the direction lives in this flag alone.
    iv->interval_sign = negative ? SQL_TRUE : SQL_FALSE;
    return true;
}

}  // namespace

// Returns 0 with out filled, or -1 with 22007 posted and out untouched.
int parse_date_value(Handle_Stmt* stmt, const char* text, SQL_DATE_STRUCT* out) {
    Parts p;
    if (!text || too_long(text) || !parse_literal(text, Kind::Date, &p)) {
        // A timestamp literal is also accepted for a date. It is read into a fresh Parts, since
        // the first try may have filled some fields, and its time of day is then dropped.
        Parts q;
        if (!text || too_long(text) || !parse_literal(text, Kind::Timestamp, &q)) {
            post(stmt, "22007", "Invalid datetime format");
            return -1;
        }
        p = q;
    }
    if (!check_parts(p, true, false)) {
        post(stmt, "22007", "Invalid datetime format");
        return -1;
    }
    out->year = static_cast<SQLSMALLINT>(p.year);
    out->month = static_cast<SQLUSMALLINT>(p.month);
    out->day = static_cast<SQLUSMALLINT>(p.day);
    return 0;
}

// Same results as parse_date_value. Plain time literals take no fraction; a timestamp literal may
// have one, but SQL_TIME_STRUCT has no field for it and it is dropped.
int parse_time_value(Handle_Stmt* stmt, const char* text, SQL_TIME_STRUCT* out) {
    Parts p;
    bool ok = text && !too_long(text) && parse_literal(text, Kind::Time, &p);
    if (!ok && text && !too_long(text)) ok = parse_literal(text, Kind::Timestamp, &p);
    // Only the time fields are checked, since the date of a timestamp literal is not used.
    if (!ok || !check_parts(p, false, true)) {
        post(stmt, "22007", "Invalid datetime format");
        return -1;
    }
    out->hour = static_cast<SQLUSMALLINT>(p.hour);
    out->minute = static_cast<SQLUSMALLINT>(p.minute);
    out->second = static_cast<SQLUSMALLINT>(p.second);
    return 0;
}

// Tries the fullest form first, then a date alone, then a time alone. "2024-01-05" becomes
// midnight of that day; "10:20:30" is given today's date.
int parse_timestamp_value(Handle_Stmt* stmt, const char* text, SQL_TIMESTAMP_STRUCT* out) {
    Parts p;
    bool date = true, time = true;
    bool ok = text && !too_long(text);
    if (ok && !parse_literal(text, Kind::Timestamp, &p)) {
        // The failed attempt may have left numbers behind: reading "10:20:30" as a timestamp has
        // already put 10 into year. Each new attempt therefore starts from zeros.
        p = Parts{};
        if (parse_literal(text, Kind::Date, &p)) {
            time = false;
        } else {
            p = Parts{};
            if (parse_literal(text, Kind::Time, &p)) {
                date = false;
                p.year = current_year();
                p.month = current_month();
                p.day = current_day();
            } else {
                ok = false;
            }
        }
    }
    // date and time tell which halves came from the text; today's date and the zero time are not
    // checked again.
    if (!ok || !check_parts(p, date, time)) {
        post(stmt, "22007", "Invalid datetime format");
        return -1;
    }
    out->year = static_cast<SQLSMALLINT>(p.year);
    out->month = static_cast<SQLUSMALLINT>(p.month);
    out->day = static_cast<SQLUSMALLINT>(p.day);
    out->hour = static_cast<SQLUSMALLINT>(p.hour);
    out->minute = static_cast<SQLUSMALLINT>(p.minute);
    out->second = static_cast<SQLUSMALLINT>(p.second);
    out->fraction = static_cast<SQLUINTEGER>(p.fraction);
    return 0;
}

// interval_code is the 1 to 13 form of the interval type, as interval_code_of computes it, and is
// tested before it is used as an index. Every kind of failure gives 22015 and -1 and leaves out
// unchanged.
int parse_interval_value(Handle_Stmt* stmt, const char* text, Value* out, int interval_code) {
    SQL_INTERVAL_STRUCT iv{};
    if (!text || interval_code < 1 || interval_code > 13 || too_long(text) ||
        !parse_interval(text, interval_code, &iv)) {
        post(stmt, "22015", "Interval field overflow");
        return -1;
    }
    set_value_to_interval_struct(out, &iv);
    return 0;
}

// --- Parameter values -------------------------------------------------------

namespace {

// What the application's buffer holds, read by its C type.
struct Source {
    enum Kind {
        Null,
        Text,
        Bytes,
        Integer,
        Unsigned,
        Double,
        Numeric,
        Date,
        Time,
        Stamp,
        Interval
    };
    // Selects the member that counts; the others keep their defaults. read_source sets it on each
    // successful path.
    Kind kind = Null;
    std::string text;     // Text (UTF-8) and Bytes
    // Bytes for SQL_C_CHAR and UTF-16 units for SQL_C_WCHAR. Kept apart from text.size() because
    // the UTF-8 form of wide text can be longer than what the column size is compared with.
    size_t units = 0;     // Text: length as the application counts it
    int64_t integer = 0;  // Integer
    // Used only for values above INT64_MAX; smaller unsigned values are stored as Integer.
    uint64_t unsig = 0;   // Unsigned
    double dbl = 0;       // Double
    SQL_NUMERIC_STRUCT numeric{};
    SQL_DATE_STRUCT date{};
    SQL_TIME_STRUCT time{};
    SQL_TIMESTAMP_STRUCT stamp{};
    SQL_INTERVAL_STRUCT interval{};
};

// Relies on the interval C types having consecutive codes.
bool is_interval_c(int c) {
    return c >= SQL_C_INTERVAL_YEAR && c <= SQL_C_INTERVAL_MINUTE_TO_SECOND;
}

// Reads the buffer; false with a diagnostic for a C type it cannot read.
bool read_source(Handle_Stmt* stmt, const void* data, SQLLEN length, int c_type, Source* s) {
    // data must not be null, and length matters only to the character and binary types. The caller
    // has already treated every negative length other than SQL_NTS as SQL NULL, so the casts below
    // see no negative value.
    switch (c_type) {
        case SQL_C_CHAR: {
            const char* p = static_cast<const char*>(data);
            size_t n = length == SQL_NTS ? strlen(p) : static_cast<size_t>(length);
            s->kind = Source::Text;
            s->text.assign(p, n);
            s->units = n;
            return true;
        }
        case SQL_C_WCHAR: {
            const auto* p = static_cast<const SQLWCHAR*>(data);
            size_t n = 0;
            if (length == SQL_NTS) {
                while (p[n]) ++n;
            } else {
                // ODBC gives the length in bytes even for wide text, so 6 bytes are 3 units. An
                // odd last byte is dropped.
                n = static_cast<size_t>(length) / sizeof(SQLWCHAR);
            }
            s->kind = Source::Text;
            s->text = utf16_to_utf8(p, n);
            s->units = n;
            return true;
        }
        case SQL_C_BINARY:
            s->kind = Source::Bytes;
            // The bytes are kept as they are, zeros included; only SQL_NTS makes a zero byte end
            // the data.
            s->text.assign(static_cast<const char*>(data),
                           length == SQL_NTS ? strlen(static_cast<const char*>(data))
                                             : static_cast<size_t>(length));
            return true;
        case SQL_C_LONG:
        case SQL_C_SLONG: {
            int32_t v;
            // Copied rather than read through a cast pointer because the application's buffer need
            // not be aligned. The same holds for the other multi-byte types.
            memcpy(&v, data, sizeof v);
            s->kind = Source::Integer;
            s->integer = v;
            return true;
        }
        case SQL_C_ULONG: {
            uint32_t v;
            memcpy(&v, data, sizeof v);
            s->kind = Source::Integer;
            // Every 32-bit unsigned value fits in the signed 64-bit member, so no Unsigned source
            // is needed here.
            s->integer = v;
            return true;
        }
        case SQL_C_SHORT:
        case SQL_C_SSHORT: {
            int16_t v;
            memcpy(&v, data, sizeof v);
            s->kind = Source::Integer;
            s->integer = v;
            return true;
        }
        case SQL_C_USHORT: {
            uint16_t v;
            memcpy(&v, data, sizeof v);
            s->kind = Source::Integer;
            s->integer = v;
            return true;
        }
        case SQL_C_TINYINT:
        case SQL_C_STINYINT:
            s->kind = Source::Integer;
            s->integer = *static_cast<const signed char*>(data);
            return true;
        case SQL_C_UTINYINT:
        case SQL_C_BIT:
            s->kind = Source::Integer;
            // A bit is read as an ordinary unsigned byte. Values above 1 are not refused here but
            // by the range check in to_number when the parameter is SQL_BIT.
            s->integer = *static_cast<const unsigned char*>(data);
            return true;
        case SQL_C_SBIGINT: {
            int64_t v;
            memcpy(&v, data, sizeof v);
            s->kind = Source::Integer;
            s->integer = v;
            return true;
        }
        case SQL_C_UBIGINT: {
            uint64_t v;
            memcpy(&v, data, sizeof v);
            // Splitting at INT64_MAX means an Unsigned source is known to be too big for any
            // signed type, which lets to_number refuse it for whole-number types without
            // comparing.
            if (v <= static_cast<uint64_t>(INT64_MAX)) {
                s->kind = Source::Integer;
                s->integer = static_cast<int64_t>(v);
            } else {
                s->kind = Source::Unsigned;
                s->unsig = v;
            }
            return true;
        }
        case SQL_C_FLOAT: {
            float v;
            memcpy(&v, data, sizeof v);
            s->kind = Source::Double;
            s->dbl = v;
            return true;
        }
        case SQL_C_DOUBLE:
            memcpy(&s->dbl, data, sizeof s->dbl);
            s->kind = Source::Double;
            return true;
        case SQL_C_NUMERIC:
            memcpy(&s->numeric, data, sizeof s->numeric);
            s->kind = Source::Numeric;
            return true;
        case SQL_C_TYPE_DATE:
        case SQL_C_DATE:
            memcpy(&s->date, data, sizeof s->date);
            s->kind = Source::Date;
            return true;
        case SQL_C_TYPE_TIME:
        case SQL_C_TIME:
            memcpy(&s->time, data, sizeof s->time);
            s->kind = Source::Time;
            return true;
        case SQL_C_TYPE_TIMESTAMP:
        case SQL_C_TIMESTAMP:
            memcpy(&s->stamp, data, sizeof s->stamp);
            s->kind = Source::Stamp;
            return true;
        default:
            // The interval types are tested as a range instead of as thirteen separate cases.
            if (is_interval_c(c_type)) {
                memcpy(&s->interval, data, sizeof s->interval);
                s->kind = Source::Interval;
                return true;
            }
            general(stmt, "Unsupported parameter type");
            return false;
    }
}

bool is_number(Source::Kind k) {
    return k == Source::Integer || k == Source::Unsigned || k == Source::Double ||
           k == Source::Numeric;
}
bool is_datetime(Source::Kind k) {
    return k == Source::Date || k == Source::Time || k == Source::Stamp;
}

// A number source as text.
std::string number_text(const Source& s) {
    // Large enough for the 20 characters of the longest 64-bit integer and for a %.17g double.
    char buf[64];
    switch (s.kind) {
        case Source::Integer:
            snprintf(buf, sizeof buf, "%lld", static_cast<long long>(s.integer));
            return buf;
        case Source::Unsigned:
            snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(s.unsig));
            return buf;
        case Source::Double:
            // Seventeen significant digits are enough to read the same double back, at the price
            // of text such as 0.10000000000000001 for 0.1.
            snprintf(buf, sizeof buf, "%.17g", s.dbl);
            return buf;
        case Source::Numeric:
            if (numeric_to_string(&s.numeric, buf, sizeof buf) != NUM_SUCCESS) return "";
            return buf;
        default:
            return "";
    }
}

// The kinds of value that a parameter can turn into. The long kinds live in a LongBuffer, and only
// Text, LongText, LongBytes and Bytes can be extended piece by piece.
enum class Dest { Text, LongText, LongBytes, Number, Date, Time, Stamp, Interval, Bytes, Other };

// Wide and narrow character types share a destination because text is held as UTF-8 either way.
// The ODBC 2 and ODBC 3 codes for dates and times are likewise treated alike.
Dest destination(int sql_type) {
    switch (sql_type) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
            return Dest::Text;
        case SQL_LONGVARCHAR:
        case SQL_WLONGVARCHAR:
            return Dest::LongText;
        case SQL_LONGVARBINARY:
            return Dest::LongBytes;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
        case SQL_BIGINT:
        case SQL_TINYINT:
        case SQL_BIT:
            return Dest::Number;
        case SQL_DATE:
        case SQL_TYPE_DATE:
            return Dest::Date;
        case SQL_TIME:
        case SQL_TYPE_TIME:
            return Dest::Time;
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP:
            return Dest::Stamp;
        case SQL_BINARY:
        case SQL_VARBINARY:
            return Dest::Bytes;
        default:
            if (sql_type >= SQL_INTERVAL_YEAR && sql_type <= SQL_INTERVAL_MINUTE_TO_SECOND)
                return Dest::Interval;
            return Dest::Other;
    }
}

// The whole-number range of a number SQL type; false for the others.
bool integer_range(int sql_type, int64_t* lo, int64_t* hi) {
    // lo and hi are set only when the result is true.
    switch (sql_type) {
        case SQL_INTEGER:
            *lo = INT32_MIN;
            *hi = INT32_MAX;
            return true;
        case SQL_SMALLINT:
            *lo = INT16_MIN;
            *hi = INT16_MAX;
            return true;
        // Spans both the signed and the unsigned reading of a byte, -128 to 127 and 0 to 255.
        case SQL_TINYINT:
            *lo = -128;
            *hi = 255;
            return true;
        case SQL_BIT:
            *lo = 0;
            *hi = 1;
            return true;
        case SQL_BIGINT:
            *lo = INT64_MIN;
            *hi = INT64_MAX;
            return true;
        default:
            return false;
    }
}

// A number value of the SQL type; false with a diagnostic.
bool to_number(Handle_Stmt* stmt, const Source& src, int sql_type, SQLULEN column_size,
               int decimal_digits, Value* v) {
    (void)column_size;  // exact numbers keep their own precision and scale
    (void)decimal_digits;
    // A copy, because a text source is rewritten below into one of the number kinds; after that
    // the rest of the function deals with numbers alone.
    Source s = src;
    if (s.kind == Source::Text) {
        // Text is read as a number: whole numbers exactly, others as
        // decimal text (exact) for numeric destinations, else as a double.
        std::string t = s.text;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        size_t start = t.find_first_not_of(' ');
        t = start == std::string::npos ? "" : t.substr(start);
        char* end = nullptr;
        errno = 0;
        // Accepted only if the entire text was used and nothing overflowed. "12.7" stops at the
        // point and a 20-digit number sets errno, so both go on to the branches below.
        long long i = t.empty() ? 0 : strtoll(t.c_str(), &end, 10);
        if (!t.empty() && end && *end == '\0' && errno == 0) {
            s.kind = Source::Integer;
            s.integer = i;
        } else if ((sql_type == SQL_NUMERIC || sql_type == SQL_DECIMAL) &&
                   t.find_first_of("eE") == std::string::npos) {
            // The scale is the number of characters after the point: "12.50" has size 5 and its
            // point at 2, so 5 - 2 - 1 = 2, and the trailing zero survives. A whole number too
            // long for 64 bits has no point and gets scale 0.
            const size_t point = t.find('.');
            const int scale =
                point == std::string::npos ? 0 : static_cast<int>(t.size() - point - 1);
            SQL_NUMERIC_STRUCT n{};
            int rc = scale > 38 ? NUM_OVERFLOW : string_to_numeric(t.c_str(), &n, 38, scale);
            if (rc != NUM_SUCCESS) {
                post(stmt, "22003", "Numeric value out of range");
                return false;
            }
            s.kind = Source::Numeric;
            s.numeric = n;
            s.numeric.precision = 38;
            s.numeric.scale = static_cast<SQLSCHAR>(scale);
        } else {
            errno = 0;
            double d = t.empty() ? 0 : strtod(t.c_str(), &end);
            // strtod also reads words such as "inf" and "nan", which isfinite turns away. Empty
            // text, leftover characters and results outside the range of a double end here too.
            if (t.empty() || !end || *end != '\0' || errno == ERANGE || !std::isfinite(d)) {
                post(stmt, "22003", "Numeric value out of range");
                return false;
            }
            s.kind = Source::Double;
            s.dbl = d;
        }
    }
    if (!is_number(s.kind)) {
        general(stmt, "Unsupported parameter type");
        return false;
    }
    int64_t lo, hi;
    // Whole-number types bring every source to int64_t first and then share a single range test.
    if (integer_range(sql_type, &lo, &hi)) {
        int64_t i = 0;
        switch (s.kind) {
            case Source::Integer:
                i = s.integer;
                break;
            case Source::Unsigned:
                post(stmt, "22003", "Numeric value out of range");
                return false;
            case Source::Double:
                // Must come before the cast, which is undefined for a double that does not fit.
                // The upper bound is exclusive because 2^63 is one more than INT64_MAX, and the
                // negated form also catches NaN, for which both comparisons are false.
                if (!(s.dbl >= -9.2233720368547758e18 && s.dbl < 9.2233720368547758e18)) {
                    post(stmt, "22003", "Numeric value out of range");
                    return false;
                }
                // Cuts toward zero: 12.7 becomes 12 and -2.9 becomes -2.
                i = static_cast<int64_t>(s.dbl);
                break;
            default:
                if (numeric_to_bigint(&s.numeric, &i) == NUM_OVERFLOW) {
                    post(stmt, "22003", "Numeric value out of range");
                    return false;
                }
                break;
        }
        if (i < lo || i > hi) {
            post(stmt, "22003", "Numeric value out of range");
            return false;
        }
        if (sql_type == SQL_BIGINT) {
            set_value_to_bigint(v, i);
        } else {
            // Every range other than that of SQL_BIGINT lies within int, so after the test above
            // this cast loses nothing. A bit is stored as an int of 0 or 1 and then tagged.
            set_value_to_int(v, static_cast<int>(i));
            if (sql_type == SQL_BIT) v->data_type = VALUE_TYPE_BIT;
        }
        return true;
    }
    if (sql_type == SQL_NUMERIC || sql_type == SQL_DECIMAL) {
        // Exact numbers keep their own digits, as a literal of the same text
        // would: whole numbers stay whole, decimals keep their scale, so a
        // value is never rounded to the scale of the column it meets.
        switch (s.kind) {
            case Source::Integer:
                set_value_to_bigint(v, s.integer);
                return true;
            case Source::Double:
                set_value_to_double(v, s.dbl);
                return true;
            case Source::Numeric:
                set_value_to_numeric(v, &s.numeric);
                // Keeps the digits as they came: for the text "12.50" these are 38 and the scale 2
                // worked out above.
                v->precision = s.numeric.precision;
                v->scale = s.numeric.scale;
                return true;
            default:
                break;  // an unsigned 64-bit number: exact below
        }
        // Only values above INT64_MAX get here. They have at most 20 digits, so they go through
        // text into a numeric of precision 38 and scale 0 without loss.
        std::string t = number_text(s);
        SQL_NUMERIC_STRUCT n{};
        if (string_to_numeric(t.c_str(), &n, 38, 0) != NUM_SUCCESS) {
            post(stmt, "22003", "Numeric value out of range");
            return false;
        }
        set_value_to_numeric(v, &n);
        v->precision = 38;
        v->scale = 0;
        return true;
    }
    // Approximate numbers.
    double d = 0;
    switch (s.kind) {
        case Source::Integer:
            // Integers beyond 2^53 may be rounded to the nearest double.
            d = static_cast<double>(s.integer);
            break;
        case Source::Unsigned:
            d = static_cast<double>(s.unsig);
            break;
        case Source::Double:
            d = s.dbl;
            break;
        default:
            if (numeric_to_double(&s.numeric, &d) == NUM_OVERFLOW) {
                post(stmt, "22003", "Numeric value out of range");
                return false;
            }
            break;
    }
    // The limit is the largest finite float, tested on both signs. Infinities and NaN from a bound
    // double are let through, and the value stays a double.
    if (sql_type == SQL_REAL && std::isfinite(d) && std::fabs(d) > 3.4028234663852886e38) {
        post(stmt, "22003", "Numeric value out of range");
        return false;
    }
    set_value_to_double(v, d);
    return true;
}

bool to_datetime(Handle_Stmt* stmt, const Source& s, Dest dest, Value* v) {
    // Zeroed so that a date turned into a timestamp means midnight with no fraction.
    SQL_TIMESTAMP_STRUCT ts{};
    SQL_DATE_STRUCT date{};
    SQL_TIME_STRUCT time{};
    switch (s.kind) {
        case Source::Text:
            // The parsers post their own diagnostics, so a failure is just passed on.
            if (dest == Dest::Date) {
                if (parse_date_value(stmt, s.text.c_str(), &date) != 0) return false;
                set_value_to_date(v, &date);
            } else if (dest == Dest::Time) {
                if (parse_time_value(stmt, s.text.c_str(), &time) != 0) return false;
                set_value_to_time(v, &time);
            } else {
                if (parse_timestamp_value(stmt, s.text.c_str(), &ts) != 0) return false;
                set_value_to_timestamp(v, &ts);
            }
            return true;
        case Source::Bytes: {
            const size_t want = dest == Dest::Date   ? sizeof date
                                : dest == Dest::Time ? sizeof time
                                                     : sizeof ts;
            // Binary data is taken as the memory image of the destination's own ODBC structure, so
            // its size has to match exactly.
            if (s.text.size() != want) {
                post(stmt, "22003", "Numeric value out of range");
                return false;
            }
            if (dest == Dest::Date) {
                memcpy(&date, s.text.data(), want);
                set_value_to_date(v, &date);
            } else if (dest == Dest::Time) {
                memcpy(&time, s.text.data(), want);
                set_value_to_time(v, &time);
            } else {
                memcpy(&ts, s.text.data(), want);
                set_value_to_timestamp(v, &ts);
            }
            return true;
        }
        case Source::Date:
        case Source::Time:
        case Source::Stamp:
            // Structures leave the switch and go through ts: the source fills it first, then the
            // destination takes the part it needs and validates it.
            break;
        default:
            general(stmt, "Unsupported parameter type");
            return false;
    }
    // One structure into another.
    if (s.kind == Source::Date) {
        ts.year = s.date.year;
        ts.month = s.date.month;
        ts.day = s.date.day;
    } else if (s.kind == Source::Time) {
        // A time without a date belongs to today, the same rule parse_timestamp_value follows for
        // text.
        ts.year = static_cast<SQLSMALLINT>(current_year());
        ts.month = static_cast<SQLUSMALLINT>(current_month());
        ts.day = static_cast<SQLUSMALLINT>(current_day());
        ts.hour = s.time.hour;
        ts.minute = s.time.minute;
        ts.second = s.time.second;
    } else {
        ts = s.stamp;
    }
    if (dest == Dest::Date) {
        // A date cannot be made from a time of day. Without this test today's date, filled in
        // above, would be stored as if the application had sent it.
        if (s.kind == Source::Time) {
            general(stmt, "Unsupported parameter type");
            return false;
        }
        date = {ts.year, ts.month, ts.day};
        // Only the part that is kept gets checked, so a timestamp's time of day plays no role
        // here.
        if (!date_is_valid(&date)) {
            post(stmt, "22007", "Invalid datetime format");
            return false;
        }
        set_value_to_date(v, &date);
    } else if (dest == Dest::Time) {
        // A date has no time of day; the zeros in ts would otherwise pass as midnight.
        if (s.kind == Source::Date) {
            general(stmt, "Unsupported parameter type");
            return false;
        }
        time = {ts.hour, ts.minute, ts.second};
        if (!time_is_valid(&time)) {
            post(stmt, "22007", "Invalid datetime format");
            return false;
        }
        set_value_to_time(v, &time);
    } else {
        if (!timestamp_is_valid(&ts)) {
            post(stmt, "22007", "Invalid datetime format");
            return false;
        }
        set_value_to_timestamp(v, &ts);
    }
    return true;
}

// Maps the consecutive SQL interval types to 1 to 13, the numbering of the SQL_IS_ codes and of
// qualifier_names. SQL_INTERVAL_YEAR gives 1 and SQL_INTERVAL_DAY_TO_HOUR gives 8.
int interval_code_of(int sql_type) {
    return sql_type - SQL_INTERVAL_YEAR + 1;
}

}  // namespace

// Turns one buffer, or one piece of it, into a value. With current null a new value is taken from
// pool, otherwise current itself is changed and returned. A null result means a diagnostic has
// been posted. column_size 0 means no limit on the length.
Value* extract_value_from_param(Handle_Stmt* stmt, const void* data, const SQLLEN* length_ptr,
                                int c_type, const SQLLEN* indicator_ptr, int sql_type,
                                SQLULEN column_size, int decimal_digits, MemHandle pool,
                                Value* current, bool piece, int* info) {
    (void)info;
    const Dest dest = destination(sql_type);
    // A value still marked VALUE_DATA_AT_EXEC holds no data yet, so the first piece replaces it
    // and only later pieces append.
    const bool waiting = current && current->data_type == VALUE_DATA_AT_EXEC;
    const bool appending = piece && current && !waiting;
    Value* v = current;
    if (!v) {
        v = NewValue(pool);
        if (!v) {
            post(stmt, "HY001", "Memory allocation error");
            return nullptr;
        }
    }
    // Releases only a value created here; one passed in as current remains the caller's.
    auto fail = [&]() -> Value* {
        if (!current) release_value(v);
        return nullptr;
    };
    // Resolved before anything looks at c_type, since the length rule and read_source both need a
    // concrete type.
    if (c_type == SQL_C_DEFAULT) c_type = default_c_type(sql_type);
    // The length and the indicator come through separate pointers. With neither given, the data is
    // non-null and zero-terminated.
    const SQLLEN indicator = indicator_ptr ? *indicator_ptr : 0;
    SQLLEN length = length_ptr ? *length_ptr : SQL_NTS;
    // SQL NULL: a null indicator, or a negative length other than SQL_NTS
    // (the data-at-execution lengths only reach here through SQLPutData,
    // which passes the piece's own length).
    const bool null = indicator == SQL_NULL_DATA || (length < 0 && length != SQL_NTS);
    // A value already set to NULL cannot be extended; the test after it refuses the opposite mix,
    // a NULL piece for a value that already has data.
    if (appending && (current->isnull || current->data_type == VALUE_TYPE_NULL)) {
        post(stmt, "HY020", "Attempt to concatenate a null value");
        return fail();
    }
    if (null) {
        if (appending) {
            post(stmt, "HY020", "Attempt to concatenate a null value");
            return fail();
        }
        set_value_to_null(v);
        return v;
    }
    // Tested after the NULL case because an SQL NULL needs no buffer. From here on data can be
    // read.
    if (!data) {
        if (dest == Dest::LongText || dest == Dest::LongBytes) {
            general(stmt,
                    "internal error, src_data_ptr == NULL and ( ind_ptr == NULL or *ind_ptr != "
                    "SQL_NULL_DATA )");
            return fail();
        }
        post(stmt, "HY009", "Invalid use of null pointer");
        return fail();
    }
    if (appending && dest != Dest::Text && dest != Dest::LongText && dest != Dest::LongBytes &&
        dest != Dest::Bytes) {
        post(stmt, "HY019", "Non-character and non-binary data sent in pieces");
        return fail();
    }
    // Fixed-size C types ignore the length.
    if (c_type != SQL_C_CHAR && c_type != SQL_C_WCHAR && c_type != SQL_C_BINARY) length = 0;
    Source s;
    if (!read_source(stmt, data, length, c_type, &s)) return fail();

    switch (dest) {
        case Dest::Text: {
            std::string text;
            size_t units;
            if (s.kind == Source::Text || s.kind == Source::Bytes) {
                text = s.text;
                units = s.kind == Source::Text ? s.units : s.text.size();
            } else if (is_number(s.kind)) {
                text = number_text(s);
                units = text.size();
            } else {
                general(stmt, "Unsupported parameter type");
                return fail();
            }
            // When appending, v and current are the same value, so the joined text is built in a
            // string of its own before the setter replaces the old one.
            std::string whole = appending ? std::string(current->x.sval ? current->x.sval : "",
                                                        static_cast<size_t>(current->length)) +
                                                text
                                          : text;
            // The value keeps only UTF-8 bytes, so the length of the joined text is counted
            // afresh, in UTF-16 units for wide pieces and in bytes otherwise. With "abc" stored, a
            // narrow piece "def" and column_size 5, the count is 6 and the piece is refused with
            // 22001, leaving "abc" in place.
            size_t whole_units =
                appending ? (c_type == SQL_C_WCHAR ? utf16_length(whole) : whole.size()) : units;
            if (column_size > 0 && whole_units > column_size) {
                post(stmt, "22001", "String data, right truncated");
                return fail();
            }
            if (whole.size() > INT_MAX ||
                set_value_to_string(v, whole.data(), static_cast<int>(whole.size())) != 0) {
                post(stmt, "HY001", "Memory allocation error");
                return fail();
            }
            return v;
        }
        case Dest::LongText:
        case Dest::LongBytes: {
            std::string bytes;
            if (s.kind == Source::Text || s.kind == Source::Bytes) {
                // Text is appended as UTF-8 bytes. Numbers are printed only for the character
                // form, and column_size is not applied to long data.
                bytes = s.text;
            } else if (is_number(s.kind) && dest == Dest::LongText) {
                bytes = number_text(s);
            } else {
                general(stmt, "Unsupported parameter type");
                return fail();
            }
            if (!appending) {
                // The first piece clears what the value held, including the waiting mark, and
                // gives it an empty buffer; later pieces go straight to the append below.
                clear_value(v);
                LongBuffer* lb = allocate_long_buffer(
                    pool, dest == Dest::LongText ? LONG_BUFFER_CHAR : LONG_BUFFER_BINARY, nullptr);
                if (!lb) {
                    general(stmt, "internal error, allocate_long_buffer fails");
                    return fail();
                }
                v->data_type =
                    dest == Dest::LongText ? VALUE_TYPE_LONGSTRING : VALUE_TYPE_LONGBINARY;
                v->isnull = 0;
                v->long_buffer = lb;
                lb->eod = 1;
            }
            // An empty piece appends nothing but still leaves a value with its buffer, so an empty
            // string stays distinct from NULL.
            if (!bytes.empty() && (bytes.size() > INT_MAX ||
                                   append_to_long_buffer(v->long_buffer, bytes.data(),
                                                         static_cast<int>(bytes.size())) != 0)) {
                general(stmt, "internal error, append_to_long_buffer fails");
                return fail();
            }
            // Taken from the buffer after the append, so it is the total over all pieces so far.
            // The buffer is then rewound so that reading starts at its beginning.
            v->length = get_buffer_length(v->long_buffer);
            (void)rewind_long_buffer(v->long_buffer);
            return v;
        }
        case Dest::Bytes: {
            if (s.kind != Source::Bytes && s.kind != Source::Text) {
                general(stmt, "Unsupported parameter type");
                return fail();
            }
            // Follows the pattern of Dest::Text, but the stored size is in binary_length and
            // column_size is compared with bytes.
            std::string whole = appending
                                    ? std::string(current->x.sval ? current->x.sval : "",
                                                  static_cast<size_t>(current->binary_length)) +
                                          s.text
                                    : s.text;
            if (column_size > 0 && whole.size() > column_size) {
                post(stmt, "22001", "String data, right truncated");
                return fail();
            }
            if (whole.size() > INT_MAX ||
                set_value_to_binary(v, whole.data(), static_cast<int>(whole.size())) != 0) {
                post(stmt, "HY001", "Memory allocation error");
                return fail();
            }
            return v;
        }
        case Dest::Number:
            // Text passes this test and is parsed in to_number; raw bytes are not read as numbers.
            if (is_datetime(s.kind) || s.kind == Source::Bytes || s.kind == Source::Interval) {
                general(stmt, "Unsupported parameter type");
                return fail();
            }
            if (!to_number(stmt, s, sql_type, column_size, decimal_digits, v)) return fail();
            return v;
        case Dest::Date:
        case Dest::Time:
        case Dest::Stamp:
            if (!to_datetime(stmt, s, dest, v)) return fail();
            return v;
        case Dest::Interval: {
            const int code = interval_code_of(sql_type);
            if (s.kind == Source::Interval) {
                set_value_to_interval_struct(v, &s.interval);
                return v;
            }
            if (s.kind == Source::Text) {
                // The code comes from the parameter's SQL type, so a braced literal that names
                // another qualifier is refused.
                if (parse_interval_value(stmt, s.text.c_str(), v, code) != 0) return fail();
                return v;
            }
            general(stmt, "Unsupported parameter type");
            return fail();
        }
        default:
            general(stmt, "Unsupported parameter type");
            return fail();
    }
}

}  // namespace odbc
