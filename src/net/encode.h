// String and encoding helpers of the transport (encode.cpp): RFC 3986
// percent-encoding, base64, XML escaping, counted strings and the JSON field
// extraction used on token replies.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Counted string.
struct w_string {
    std::string buffer;
    int len = 0;
    int external_buffer = 0;
};
using WString = std::unique_ptr<w_string>;

WString xero_create_string(int len);
WString xero_create_string_from_cstr(const char* text);
std::string xero_string_to_cstr(const w_string* s);
char* xero_word_buffer(w_string* s);
void xero_release_string(WString& s);
inline bool xero_string_empty(const WString& s) {
    return !s || s->len == 0;
}

std::string to_rfc3986(const std::string& in);
std::string from_rfc3986(const std::string& in);
std::string base64_enc(const char* bytes, size_t len);
std::vector<unsigned char> base64_dec(const std::string& text, bool* ok = nullptr);
std::string process_xml_string(const std::string& text);
std::string extract_json_string(const std::string& json, const char* field);
long extract_json_number(const std::string& json, const char* field);
// JSON string escapes (\\n, \\", \\uXXXX with surrogate pairs) decoded to UTF-8.
std::string json_unescape(const std::string& s);
int xero_getpid();
