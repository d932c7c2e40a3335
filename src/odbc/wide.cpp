// UTF-16 <-> narrow conversions of the wide entry points (see wide.h).
#include "odbc/wide.h"

#include <cstring>

namespace {

template <typename L>
std::optional<std::string> to_c_string(const SQLWCHAR* instr, L* len) {
    if (!instr) return std::nullopt;
    size_t units = 0;
    if (!len || *len == SQL_NTS) {
        while (instr[units]) ++units;
    } else if (*len > 0) {
        units = static_cast<size_t>(*len);
    }
    std::string out;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        unsigned u = instr[i];
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    if (len) *len = static_cast<L>(out.size());
    return out;
}

void widen_in_place(void* buffer, SQLLEN units) {
    if (units < 0) return;
    auto* narrow = static_cast<unsigned char*>(buffer);
    auto* wide = static_cast<SQLWCHAR*>(buffer);
    wide[units] = 0;  // written first: it lies beyond every byte still to be read
    for (SQLLEN i = units - 1; i >= 0; --i) wide[i] = narrow[i];
}

template <typename L>
SQLRETURN from_c_string(SQLPOINTER outstr, SQLLEN buffer_length, L* lenptr, SQLRETURN ret,
                        int is_strfunc) {
    if (ret != SQL_SUCCESS && ret != SQL_SUCCESS_WITH_INFO) return ret;
    SQLLEN n;
    if (lenptr) {
        n = static_cast<SQLLEN>(*lenptr);
        if (n < 0) {
            if (outstr && buffer_length >= (is_strfunc ? 1 : 2))
                static_cast<SQLWCHAR*>(outstr)[0] = 0;
            return ret;
        }
    } else {
        n = outstr ? static_cast<SQLLEN>(std::strlen(static_cast<const char*>(outstr))) : 0;
    }
    SQLLEN units = n;
    if (is_strfunc) {
        if (n >= buffer_length && outstr) {
            units = buffer_length - 1;
            ret = SQL_SUCCESS_WITH_INFO;
        }
    } else {
        if (lenptr) *lenptr = static_cast<L>(2 * n);
        if (2 * n >= buffer_length && outstr) {
            units = buffer_length / 2 - 1;
            ret = SQL_SUCCESS_WITH_INFO;
        }
    }
    if (outstr && units >= 0) {
        // The narrow text may be shorter than the reported length (a worker
        // that already cut it); never widen beyond its terminator.
        SQLLEN have = static_cast<SQLLEN>(
            strnlen(static_cast<const char*>(outstr), static_cast<size_t>(units)));
        widen_in_place(outstr, have < units ? have : units);
    }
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
