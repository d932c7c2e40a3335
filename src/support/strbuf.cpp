// ODBC-style text copies: cut to the buffer, NUL-terminated, full length
// reported, never splitting a UTF-8 sequence.
#include "support/strbuf.h"

#include <cstring>

namespace {

// UTF-8 continuation bytes have the bit form 10xxxxxx, which the mask 0xC0 reduces to 0x80. A cut
// is allowed only in front of a byte that is not one.
bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Copies into out (room bytes including the NUL); true when cut.
bool copy_cut(char* out, SQLLEN room, const char* text, size_t length) {
    if (!out) return false;
    if (room <= 0) return length > 0;
    size_t n = length;
    bool cut = false;
    if (n > static_cast<size_t>(room - 1)) {
        // One byte is kept for the NUL. When the first byte left out, text[n], is a continuation
        // byte, n steps back to the lead byte, which is dropped as well: "é" (C3 A9) in a room of
        // 2 starts at n = 1 and ends as an empty string.
        n = static_cast<size_t>(room - 1);
        cut = true;
        while (n > 0 && is_continuation(static_cast<unsigned char>(text[n]))) --n;
    }
    // memmove, so text may overlap the output buffer.
    std::memmove(out, text, n);
    out[n] = '\0';
    return cut;
}

// Folds ASCII letters only and ignores the locale; bytes from 0x80 up compare by their unsigned
// value.
int lower(int c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

}  // namespace

int copy_str_buffern(char* out, SQLLEN size, SQLLEN* len, const char* text, size_t text_length) {
    if (!text) text = "", text_length = 0;
    if (len) *len = static_cast<SQLLEN>(text_length);
    return copy_cut(out, size, text, text_length) ? 1 : 0;
}

int copy_str_buffer(char* out, int size, SQLSMALLINT* len, const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    // The reported length stops at 32767, the largest SQLSMALLINT, though the copy itself works
    // with the full length.
    if (len) *len = static_cast<SQLSMALLINT>(n > 32767 ? 32767 : n);
    return copy_str_buffern(out, size, nullptr, text, n);
}

int copy_str_bufferi(char* out, int size, SQLINTEGER* len, const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    if (len) *len = static_cast<SQLINTEGER>(n);
    return copy_str_buffern(out, size, nullptr, text, n);
}

int copy_str_bufferl(char* out, SQLLEN size, SQLLEN* len, const char* text) {
    return copy_str_buffern(out, size, len, text, text ? std::strlen(text) : 0);
}

int cat_str_buffer(char* out, int size, const char* text) {
    if (!out || size <= 0) return text && *text ? 1 : 0;
    // strnlen stops at size, so a buffer without a NUL is not read past its end.
    size_t used = strnlen(out, static_cast<size_t>(size));
    if (used >= static_cast<size_t>(size)) {  // not terminated: terminate and report
        out[size - 1] = '\0';
        return 1;
    }
    return copy_str_buffern(out + used, size - static_cast<SQLLEN>(used), nullptr, text,
                            text ? std::strlen(text) : 0);
}

int string_compare(const char* a, const char* b) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b) {
        int ca = lower(static_cast<unsigned char>(*a)), cb = lower(static_cast<unsigned char>(*b));
        // Equal bytes that are both NUL end the loop here with 0; a shorter text ends with NUL
        // against a letter and sorts first.
        if (ca != cb || !ca) return ca - cb;
    }
}

int string_ncompare(const char* a, const char* b, size_t n) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    for (; n > 0; --n, ++a, ++b) {
        int ca = lower(static_cast<unsigned char>(*a)), cb = lower(static_cast<unsigned char>(*b));
        if (ca != cb || !ca) return ca - cb;
    }
    return 0;
}

SQLLEN text_length(const char* text, SQLLEN length) {
    if (length == SQL_NTS) return text ? static_cast<SQLLEN>(std::strlen(text)) : 0;
    return length < 0 ? -1 : length;
}
