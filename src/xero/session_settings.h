// Connection keys of the backend session: their defaults and parsing rules.
//
// Each key is looked up by the caller's lookup function (the attribute list
// the data access layer hands over, then the data source's section of
// odbc.ini); an absent key takes its default. Values are cut to 1023
// characters. Boolean words are compared without regard to case.
#pragma once

#include <functional>
#include <optional>
#include <string>

// The Xero API's base URL when the data source gives none.
constexpr const char* BKE_DEFAULT_URI = "https://api.xero.com/api.xro/2.0";
constexpr int BKE_MAX_VALUE = 1023;
// Records a page: Xero's largest page where it takes pageSize, and the page
// it sends without one.
constexpr int BKE_DEFAULT_PAGE_SIZE = 1000;
constexpr int BKE_XERO_PAGE_SIZE = 100;

struct BkeSettings {
    std::string uri = BKE_DEFAULT_URI;
    int log_mask = 0;
    std::string logfile;
    std::string entropy;
    std::string cert;
    int query_timeout = 0;
    int flush_on_update = 1;
    std::string proxy;
    std::string proxy_user;
    std::string proxy_pass;
    std::string organisation;
    int filter_local = 0;
    // Records asked for a page where Xero takes pageSize (1 to 1000).
    int page_size = BKE_DEFAULT_PAGE_SIZE;
    std::string refresh_token;
    std::string client_id;
    std::string client_secret;
    std::string token_location;  // OAuthTokenLocation
    int share_token = 0;         // ShareOAuthToken
    std::string map_keyword;     // empty: none
    int disguise_long = 0;
    // Identity, login and tenant-list addresses; empty: the built-in ones.
    std::string login_uri;
    std::string token_uri;
    std::string connections_uri;
};

using BkeLookup = std::function<std::optional<std::string>(const char* key)>;

BkeSettings bke_read_settings(const BkeLookup& lookup);

// Parsing rules, one per kind of key.
int bke_parse_logging(const std::string& value);          // yes/on/true 31, onerror 95, ...
int bke_parse_flush_on_update(const std::string& value);  // no/false/0 give 0, else 1
int bke_parse_filter_local(const std::string& value);     // yes/true 1, no/off 0, else a number
int bke_parse_yes(const std::string& value);              // yes/true/1 give 1, else 0
// A decimal number of records: below 1 or not a number gives the default,
// above 1000 gives 1000.
int bke_parse_page_size(const std::string& value);
// A number in C notation (decimal, 0x hexadecimal, leading-0 octal); 0 when
// it is not one.
int bke_parse_c_number(const std::string& value);

// Host and port of an http or https URL; false when it is not one.
bool bke_split_url(const std::string& url, std::string* host, unsigned short* port);
