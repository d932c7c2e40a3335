// String and encoding helpers shared by the transport and the backend:
// RFC 3986 percent-encoding, base64, XML escaping, counted strings and the
// JSON field extraction used on token replies.
#include "net/encode.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>

// Converts bytes to the text forms a web request needs and back, and picks single values out of
// JSON replies. The conversions keep no state between calls and return new strings or vectors, so
// callers may use them in any order. Reading JSON text takes two steps: extract_json_string
// returns the raw characters between the quotes, and json_unescape then decodes the escapes,
// writing code points through put_utf8. Counted strings are owned through WString, while the
// helpers that take a bare w_string pointer only borrow it.
std::string to_rfc3986(const std::string& in) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(in.size() * 3);
    for (unsigned char c : in) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in one pass and never fails: a '%' without two hex digits after it is copied as it
// stands, and '+' stays '+', since only percent escapes are decoded.
std::string from_rfc3986(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); i++) {
        // Both digits must lie inside the string. In "%41" the test is 0 + 2 < 3, so the escape is
        // read as 4 * 16 + 1 = 65, 'A'.
        if (in[i] == '%' && i + 2 < in.size()) {
            int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += in[i];
    }
    return out;
}

static const char b64_alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Takes three bytes as one 24-bit number and writes it as four 6-bit letters. The length is passed
// in, so zero bytes in the data are encoded like the others.
std::string base64_enc(const char* bytes, size_t len) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::string out;
    out.reserve((len + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < len because len - 2 would wrap round for inputs shorter than two bytes,
    // size_t being unsigned.
    for (; i + 2 < len; i += 3) {
        unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += b64_alphabet[(v >> 18) & 63];
        out += b64_alphabet[(v >> 12) & 63];
        out += b64_alphabet[(v >> 6) & 63];
        out += b64_alphabet[v & 63];
    }
    // One or two bytes are left over. "Ma" gives 0x4D6100, whose first three groups 19, 22 and 4
    // become "TWE", and one '=' fills the place of the missing byte; "M" alone gives "TQ==".
    if (i < len) {
        unsigned v = p[i] << 16;
        if (i + 1 < len) v |= p[i + 1] << 8;
        out += b64_alphabet[(v >> 18) & 63];
        out += b64_alphabet[(v >> 12) & 63];
        out += (i + 1 < len) ? b64_alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Skips line breaks and blanks, and stops at the first other character outside the alphabet. The
// bytes decoded up to there are still returned, so a caller that cares must pass ok and test it.
std::vector<unsigned char> base64_dec(const std::string& text, bool* ok) {
    std::vector<unsigned char> out;
    unsigned v = 0;
    int bits = 0;
    bool good = true;
    size_t pad = 0;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
        if (c == '=') {
            pad++;
            continue;
        }
        // strchr also finds the terminating zero of the alphabet, so a zero byte in the text has
        // to be ruled out first. A letter after '=' is an error as well, since padding may only
        // end the text.
        const char* at = c ? strchr(b64_alphabet, c) : nullptr;
        if (!at || pad) {
            good = false;
            break;
        }
        // Old bits shifted out at the top of v do no harm, because only the lowest bits are still
        // needed. For "TW", v is 19 * 64 + 22 = 1238 with 12 bits; 1238 >> 4 = 77 is 'M', and 4
        // bits wait for the next letter.
        v = (v << 6) | static_cast<unsigned>(at - b64_alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>((v >> bits) & 0xFF));
        }
    }
    if (pad > 2) good = false;
    if (ok) *ok = good;
    return out;
}

// Escapes in a single pass over the input, so the '&' of an entity just written is not escaped
// again. Text that already holds entities does get escaped a second time: "&lt;" becomes
// "&amp;lt;".
std::string process_xml_string(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
            case '"':
                out += "&quot;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The first occurrence of the field name, then the next ':', then the text
// between the next two double quotes, not unescaped. Token replies are flat
// objects of plain strings, which is all this has to read.
std::string extract_json_string(const std::string& json, const char* field) {
    size_t at = json.find(field);
    if (at == std::string::npos) return {};
    size_t colon = json.find(':', at + strlen(field));
    if (colon == std::string::npos) return {};
    size_t q1 = json.find('"', colon + 1);
    if (q1 == std::string::npos) return {};
    // The scan steps over a backslash together with the character after it, so an escaped quote
    // does not end the value. A missing closing quote gives an empty result.
    size_t q2 = q1 + 1;
    while (q2 < json.size() && json[q2] != '"') q2 += json[q2] == '\\' ? 2 : 1;
    if (q2 >= json.size()) return {};
    return json.substr(q1 + 1, q2 - q1 - 1);
}

// Picks the shortest UTF-8 form by range. 0x20AC takes the three-byte branch and becomes E2 82 AC.
static void put_utf8(std::string& out, unsigned cp) {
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
}

// Expects the text between the quotes, as extract_json_string returns it. A lone backslash at the
// very end is kept.
std::string json_unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        char e = s[++i];
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                if (i + 4 >= s.size()) {
                    out += "\\u";
                    break;
                }
                unsigned cp =
                    static_cast<unsigned>(strtoul(s.substr(i + 1, 4).c_str(), nullptr, 16));
                i += 4;
                // i now stands on the last hex digit, so a second escape would fill s[i + 1] to
                // s[i + 6].
                if (cp >= 0xD800 && cp < 0xDC00 && i + 6 < s.size() && s[i + 1] == '\\' &&
                    s[i + 2] == 'u') {
                    unsigned lo =
                        static_cast<unsigned>(strtoul(s.substr(i + 3, 4).c_str(), nullptr, 16));
                    if (lo >= 0xDC00 && lo < 0xE000) {
                        // A high and a low surrogate each carry ten bits. D83D and DE00 give
                        // 0x10000 + 0xF400 + 0x200 = 0x1F600. Without a matching low half the
                        // second escape is not consumed and is decoded on its own.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        i += 6;
                    }
                }
                put_utf8(out, cp);
                break;
            }
            default:
                out += e;  // \" \\ \/
        }
    }
    return out;
}

// A missing field, a value that is no number and a real zero all give 0, so the caller can't tell
// them apart.
long extract_json_number(const std::string& json, const char* field) {
    size_t at = json.find(field);
    if (at == std::string::npos) return 0;
    size_t colon = json.find(':', at + strlen(field));
    if (colon == std::string::npos) return 0;
    size_t end = json.find(',', colon);
    if (end == std::string::npos) end = json.find('}', colon);
    std::string num =
        json.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
    // Skipping an opening quote lets a number sent as a string, such as "1800", be read too;
    // strtol then stops at the closing quote.
    size_t i = 0;
    while (i < num.size() && (num[i] == ' ' || num[i] == '"' || num[i] == '\t')) i++;
    return strtol(num.c_str() + i, nullptr, 10);
}

int xero_getpid() {
    return static_cast<int>(getpid());
}

// The buffer is filled with len zero bytes, ready to be written through xero_word_buffer. A length
// of zero or less gives an empty string object, not a null pointer.
WString xero_create_string(int len) {
    auto s = std::make_unique<w_string>();
    if (len > 0) {
        s->buffer.assign(static_cast<size_t>(len), '\0');
        s->len = len;
    }
    return s;
}

WString xero_create_string_from_cstr(const char* text) {
    auto s = std::make_unique<w_string>();
    if (text) {
        s->buffer = text;
        s->len = static_cast<int>(s->buffer.size());
    }
    return s;
}

// Only the first len bytes count, even if the buffer is longer.
std::string xero_string_to_cstr(const w_string* s) {
    if (!s) return {};
    return s->buffer.substr(0, static_cast<size_t>(s->len));
}

// The pointer belongs to the string and is good only until its buffer is changed or the string is
// released.
char* xero_word_buffer(w_string* s) {
    return s ? s->buffer.data() : nullptr;
}

void xero_release_string(WString& s) {
    s.reset();
}
