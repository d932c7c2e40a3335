// Connection keys of the backend session: defaults and parsing rules.
#include "xero/session_settings.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Feeds connection keys to the settings code from a plain map and checks what comes out, with no
// session or network involved. The lookup passed to bke_read_settings returns nullopt for an
// absent key and the string itself for a present one, even when empty, and the defaults depend on
// that difference. The word and number parsers and the URL splitter are also called directly,
// through tables of inputs and results.
BkeSettings read(const std::map<std::string, std::string>& keys) {
    return bke_read_settings([&](const char* key) -> std::optional<std::string> {
        auto it = keys.find(key);
        if (it == keys.end()) return std::nullopt;
        return it->second;
    });
}

TEST(SessionSettings, DefaultsApplyToAbsentKeys) {
    BkeSettings s = read({});
    EXPECT_EQ(s.uri, "https://api.xero.com/api.xro/2.0");
    EXPECT_EQ(s.log_mask, 0);
    EXPECT_EQ(s.query_timeout, 0);
    EXPECT_EQ(s.flush_on_update, 1);
    EXPECT_EQ(s.filter_local, 0);
    EXPECT_EQ(s.page_size, 1000);
    EXPECT_EQ(s.share_token, 0);
    EXPECT_EQ(s.disguise_long, 0);
    EXPECT_TRUE(s.map_keyword.empty());
    // An empty uri is kept empty (the connect refuses it).
    EXPECT_EQ(read({{"uri", ""}}).uri, "");
}

// The parsers disagree on purpose-like edge words, so they cannot be swapped: "on" gives 31 for
// logging but 0 for bke_parse_yes, and an empty value means 1 for flush_on_update but 0 for
// filter_local.
TEST(SessionSettings, WordAndNumberRules) {
    struct Case {
        // Numbers for logging follow C notation: 0x10 is 16, 010 is octal 8, 12 is 12. The words
        // are bit masks that include those of yes: 31 + 64 = 95 for onerror, 31 + 32 = 63 for
        // process.
        int (*parse)(const std::string&);
        const char* value;
        // Flush is off just for the listed no-words and a literal 0, so "00" still gives 1. A page
        // size outside 1 to 1000, or with trailing text as in "12x", becomes 1000.
        int expected;
    } cases[] = {
        {bke_parse_logging, "yes", 31},
        {bke_parse_logging, "ON", 31},
        {bke_parse_logging, "True", 31},
        {bke_parse_logging, "onerror", 95},
        {bke_parse_logging, "error", 95},
        {bke_parse_logging, "process", 63},
        {bke_parse_logging, "off", 0},
        {bke_parse_logging, "0x10", 16},
        {bke_parse_logging, "010", 8},
        {bke_parse_logging, "12", 12},
        {bke_parse_logging, "junk", 0},
        {bke_parse_logging, "", 0},
        {bke_parse_flush_on_update, "", 1},
        {bke_parse_flush_on_update, "yes", 1},
        {bke_parse_flush_on_update, "False", 0},
        {bke_parse_flush_on_update, "NO", 0},
        {bke_parse_flush_on_update, "0", 0},
        {bke_parse_flush_on_update, "00", 1},
        {bke_parse_filter_local, "yes", 1},
        {bke_parse_filter_local, "TRUE", 1},
        {bke_parse_filter_local, "off", 0},
        {bke_parse_filter_local, "0x2", 2},
        {bke_parse_filter_local, "", 0},
        {bke_parse_yes, "YES", 1},
        {bke_parse_yes, "1", 1},
        {bke_parse_yes, "on", 0},
        {bke_parse_page_size, "100", 100},
        {bke_parse_page_size, "250", 250},
        {bke_parse_page_size, "1000", 1000},
        {bke_parse_page_size, "5000", 1000},
        {bke_parse_page_size, "0", 1000},
        {bke_parse_page_size, "-5", 1000},
        {bke_parse_page_size, "12x", 1000},
        {bke_parse_page_size, "", 1000},
    };
    for (const auto& c : cases) EXPECT_EQ(c.parse(c.value), c.expected) << '"' << c.value << '"';
}

TEST(SessionSettings, KeysAreReadAndCut) {
    // The map compares names exactly, so these spellings, mixed case included, are the ones the
    // settings code asks for.
    BkeSettings s = read({{"logging", "onerror"},
                          {"query_timeout", "30"},
                          {"ShareOAuthToken", "true"},
                          {"disguiselong", "Yes"},
                          {"client_id", std::string(2000, 'c')},
                          {"token_uri", "https://127.0.0.1:5/connect/token"}});
    EXPECT_EQ(s.log_mask, 95);
    EXPECT_EQ(s.query_timeout, 30);
    EXPECT_EQ(s.share_token, 1);
    EXPECT_EQ(s.disguise_long, 1);
    // An overlong value is cut silently, here from 2000 characters to 1023, and is not refused.
    EXPECT_EQ(s.client_id.size(), 1023u);
    EXPECT_EQ(s.token_uri, "https://127.0.0.1:5/connect/token");
}

TEST(SessionSettings, UrlHostAndPort) {
    // Without a port the scheme decides: 443 for https, 80 for http, in either letter case. An
    // IPv6 host loses its brackets. Port 99999 is refused, as it does not fit the 16 bits of the
    // result.
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"https://api.xero.com/api.xro/2.0", true, "api.xero.com", 443},
        {"http://example.org", true, "example.org", 80},
        {"HTTPS://127.0.0.1:8443/api.xro/2.0", true, "127.0.0.1", 8443},
        {"https://[::1]:9/x", true, "::1", 9},
        {"ftp://host/", false, "", 0},
        {"api.xero.com/api.xro/2.0", false, "", 0},
        {"https:///path", false, "", 0},
        {"https://host:99999/", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host;
        unsigned short port = 0;
        EXPECT_EQ(bke_split_url(c.url, &host, &port), c.ok) << c.url;
        // Host and port are compared only on success; the empty host and 0 in the failing rows are
        // not checked.
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.url;
            EXPECT_EQ(port, c.port) << c.url;
        }
    }
}

}  // namespace
