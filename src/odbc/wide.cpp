// UTF-16 <-> narrow conversions of the wide entry points (see wide.h).
#include "odbc/wide.h"

#include <cstring>
#include <vector>

#include "odbc/param.h"

namespace {

template <typename L>
std::optional<std::string> to_c_string(const SQLWCHAR* instr, L* len) {
    if (!instr) return std::nullopt;
    size_t units = 0;
    // Without a length the text must end in a zero unit, just as with SQL_NTS.
    if (!len || *len == SQL_NTS) {
        while (instr[units]) ++units;
    } else if (*len > 0) {
        units = static_cast<size_t>(*len);
    }
    std::string out = odbc::utf16_to_utf8(instr, units);
    // The length changes its unit here: one "é" goes in as 1 and comes back as 2, its UTF-8 byte
    // count.
    if (len) *len = static_cast<L>(out.size());
    return out;
}

template <typename L>
SQLRETURN from_c_string(SQLPOINTER outstr, SQLLEN buffer_length, L* lenptr, SQLRETURN ret,
                        int is_strfunc) {
    if (ret != SQL_SUCCESS && ret != SQL_SUCCESS_WITH_INFO) return ret;
    SQLLEN n;
    if (lenptr) {
        n = static_cast<SQLLEN>(*lenptr);
        // A negative length such as SQL_NULL_DATA is an indicator, not a size: it is passed back
        // unchanged, with an empty text if a terminator fits.
        if (n < 0) {
            if (outstr && buffer_length >= (is_strfunc ? 1 : 2))
                static_cast<SQLWCHAR*>(outstr)[0] = 0;
            return ret;
        }
    } else {
        n = outstr ? static_cast<SQLLEN>(std::strlen(static_cast<const char*>(outstr))) : 0;
    }
    // The narrow text in the buffer may be shorter than its reported length
    // (a worker that already cut it); the bytes it lacks count one unit each.
    std::string narrow;
    // The text is copied out first because the wide result overwrites the same buffer.
    if (outstr) {
        narrow.assign(static_cast<const char*>(outstr),
                      strnlen(static_cast<const char*>(outstr), static_cast<size_t>(n)));
    }
    std::vector<SQLWCHAR> units = odbc::utf8_to_utf16(narrow);
    // If 10 bytes are reported but the buffer holds only "abc", the total is 3 + 7 = 10 units, so
    // the caller still learns that text is missing.
    const SQLLEN total =
        static_cast<SQLLEN>(units.size()) + (n - static_cast<SQLLEN>(narrow.size()));
    // One unit is kept for the terminator: a buffer length of 10 leaves 4 units when it counts
    // bytes, 9 when it counts units.
    const SQLLEN room = is_strfunc ? buffer_length - 1 : buffer_length / 2 - 1;
    // Set before the null test, so a call without a buffer can still ask for the length.
    if (lenptr) *lenptr = static_cast<L>(is_strfunc ? total : 2 * total);
    if (!outstr) return ret;
    if (total > room) ret = SQL_SUCCESS_WITH_INFO;
    // Not even the terminator fits, so the buffer is left as it is.
    if (room < 0) return ret;
    SQLLEN count = static_cast<SQLLEN>(units.size());
    if (count > room) {
        count = room;
        // Never half a surrogate pair.
        if (count > 0 && units[count - 1] >= 0xD800 && units[count - 1] <= 0xDBFF) --count;
    }
    auto* wide = static_cast<SQLWCHAR*>(outstr);
    if (count) std::memcpy(wide, units.data(), static_cast<size_t>(count) * sizeof(SQLWCHAR));
    wide[count] = 0;
    return ret;
}

}  // namespace

std::optional<std::string> to_c_string_s(const SQLWCHAR* instr, SQLSMALLINT* len) {
    return to_c_string(instr, len);
}
std::optional<std::string> to_c_string_i(const SQLWCHAR* instr, SQLINTEGER* len) {
    return to_c_string(instr, len);
}
std::optional<std::string> to_c_string_l(const SQLWCHAR* instr, SQLLEN* len) {
    return to_c_string(instr, len);
}

SQLRETURN from_c_string_s(SQLPOINTER outstr, SQLLEN buffer_length, SQLSMALLINT* lenptr,
                          SQLRETURN ret, int is_strfunc) {
    return from_c_string(outstr, buffer_length, lenptr, ret, is_strfunc);
}
SQLRETURN from_c_string_i(SQLPOINTER outstr, SQLLEN buffer_length, SQLINTEGER* lenptr,
                          SQLRETURN ret, int is_strfunc) {
    return from_c_string(outstr, buffer_length, lenptr, ret, is_strfunc);
}
SQLRETURN from_c_string_l(SQLPOINTER outstr, SQLLEN buffer_length, SQLLEN* lenptr, SQLRETURN ret,
                          int is_strfunc) {
    return from_c_string(outstr, buffer_length, lenptr, ret, is_strfunc);
}
