/*
 * Turns the text values of connection keys into a filled BkeSettings and splits URLs into host and
 * port. bke_read_settings asks the caller's lookup for one key after another, copies text keys as
 * they are and sends most of the others through the parser for their kind. The parsers keep no
 * state and report no errors: text they don't recognise becomes a fallback number. Only
 * bke_split_url can refuse its input.
 */
#include "xero/session_settings.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>

namespace {

bool word(const std::string& value, const char* w) {
    return strcasecmp(value.c_str(), w) == 0;
}

}  // namespace

// Base 0 lets the prefix choose the notation: "31" gives 31, "0x1F" gives 31 and "037" gives 31.
int bke_parse_c_number(const std::string& value) {
    if (value.empty()) return 0;
    errno = 0;
    char* end = nullptr;
    long n = strtol(value.c_str(), &end, 0);
    if (errno != 0 || end == value.c_str()) return 0;
    // Checked while still a long, since the cast to int could otherwise change the value where
    // long is wider.
    if (n > 0x7FFFFFFFL || n < -0x7FFFFFFFL) return 0;
    return static_cast<int>(n);
}

// Words are tried before numbers, so "95" and "onerror" both give 95, while an unknown word falls
// through to the number parser and gives 0.
int bke_parse_logging(const std::string& value) {
    if (value.empty()) return 0;
    if (word(value, "yes") || word(value, "true") || word(value, "on")) return 31;
    if (word(value, "onerror") || word(value, "error")) return 95;
    if (word(value, "process")) return 63;
    if (word(value, "no") || word(value, "off")) return 0;
    return bke_parse_c_number(value);
}

// An empty value counts as 1, matching the default in BkeSettings.
int bke_parse_flush_on_update(const std::string& value) {
    if (word(value, "no") || word(value, "false") || value == "0") return 0;
    return 1;
}

int bke_parse_filter_local(const std::string& value) {
    if (value.empty()) return 0;
    if (word(value, "yes") || word(value, "true")) return 1;
    if (word(value, "no") || word(value, "off")) return 0;
    return bke_parse_c_number(value);
}

int bke_parse_yes(const std::string& value) {
    return word(value, "yes") || word(value, "true") || value == "1" ? 1 : 0;
}

int bke_parse_page_size(const std::string& value) {
    char* end = nullptr;
    errno = 0;
    const long n = strtol(value.c_str(), &end, 10);
    // Unlike bke_parse_c_number, trailing text disqualifies the value: "250" gives 250, but "250x"
    // gives the default.
    if (errno != 0 || end == value.c_str() || *end != '\0' || n < 1) return BKE_DEFAULT_PAGE_SIZE;
    return n > BKE_DEFAULT_PAGE_SIZE ? BKE_DEFAULT_PAGE_SIZE : static_cast<int>(n);
}

// The outputs are written only on success, and either pointer may be null.
bool bke_split_url(const std::string& url, std::string* host, unsigned short* port) {
    size_t start;
    unsigned short default_port;
    if (strncasecmp(url.c_str(), "https://", 8) == 0) {
        start = 8;
        default_port = 443;
    } else if (strncasecmp(url.c_str(), "http://", 7) == 0) {
        start = 7;
        default_port = 80;
    } else {
        return false;
    }
    size_t end = url.find_first_of("/?#", start);
    std::string authority =
        url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // User information ends at the last '@', and must go before the port search because it may
    // hold a colon itself.
    size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    std::string h = authority;
    unsigned short p = default_port;
    size_t colon = authority.rfind(':');
    size_t bracket = authority.rfind(']');
    // A colon inside brackets belongs to an IPv6 address: "[::1]:8080" has port 8080, "[::1]"
    // keeps the default.
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        h = authority.substr(0, colon);
        std::string digits = authority.substr(colon + 1);
        if (!digits.empty()) {
            char* e = nullptr;
            long n = strtol(digits.c_str(), &e, 10);
            if (*e != '\0' || n <= 0 || n > 65535) return false;
            p = static_cast<unsigned short>(n);
        }
    }
    if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    if (h.empty()) return false;
    if (host) *host = h;
    if (port) *port = p;
    return true;
}

BkeSettings bke_read_settings(const BkeLookup& lookup) {
    BkeSettings s;
    // An absent key leaves the target untouched, which preserves its default; a key present but
    // empty overwrites it.
    auto get = [&](const char* key, std::string* out) {
        std::optional<std::string> v = lookup(key);
        if (!v) return false;
        *out = v->substr(0, BKE_MAX_VALUE);
        return true;
    };
    std::string v;
    get("uri", &s.uri);
    if (get("logging", &v)) s.log_mask = bke_parse_logging(v);
    get("logfile", &s.logfile);
    get("entropy", &s.entropy);
    get("cert", &s.cert);
    if (get("query_timeout", &v)) s.query_timeout = atoi(v.c_str());
    if (get("flush_on_update", &v)) s.flush_on_update = bke_parse_flush_on_update(v);
    get("proxy", &s.proxy);
    get("proxy_user", &s.proxy_user);
    get("proxy_pass", &s.proxy_pass);
    get("organisation", &s.organisation);
    if (get("filter_local", &v)) s.filter_local = bke_parse_filter_local(v);
    if (get("page_size", &v)) s.page_size = bke_parse_page_size(v);
    get("refresh_token", &s.refresh_token);
    get("client_id", &s.client_id);
    get("client_secret", &s.client_secret);
    get("OAuthTokenLocation", &s.token_location);
    if (get("ShareOAuthToken", &v)) s.share_token = bke_parse_yes(v);
    get("map_keyword", &s.map_keyword);
    if (get("disguiselong", &v)) s.disguise_long = bke_parse_yes(v);
    get("login_uri", &s.login_uri);
    get("token_uri", &s.token_uri);
    get("connections_uri", &s.connections_uri);
    return s;
}
