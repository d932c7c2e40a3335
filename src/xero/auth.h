// The backend's auth part: OAuth 2 token exchange, tenant choice, the
// interactive sign-in (auth.cpp) and the refresh-token store, odbc.ini or an
// XML token file (token_store.cpp). Built as a library of its own
// (cv_xero_auth) over the transport, so xero_oauth2 links it without the
// rest of the backend.
//
// get_oauth2: lock the store -> re-read the stored refresh token -> POST
// grant_type=refresh_token to the token endpoint -> store the rotated refresh
// token -> unlock -> pick the tenant from the connections list the first
// time. Xero rotates the refresh token at every exchange and refuses a used
// one, so the store (the token file, or the odbc.ini that defines the data
// source) is rewritten atomically (temporary file beside it, then rename) and
// an advisory lock on "<file>.lock" beside it is held from the re-read to the
// write: processes sharing an entry take turns, each using the token the one
// before it stored. When the stored token is refused and the connection was
// given another one (an application keeping the token a failed write-back
// handed it), that one is tried before giving up.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "net/http.h"
#include "net/tls.h"
#include "xero/token_store.h"

// Built-in addresses of the Xero identity, login and API servers.
constexpr const char* XERO_DEFAULT_LOGIN_URI = "https://login.xero.com/identity/connect/authorize";
constexpr const char* XERO_DEFAULT_TOKEN_URI = "https://identity.xero.com/connect/token";
constexpr const char* XERO_DEFAULT_CONNECTIONS_URI = "https://api.xero.com/connections";
// The reason given when the identity server refuses the refresh token.
constexpr const char* XERO_REFUSED_REFRESH_TOKEN =
    "Xero refused the refresh token (used already, revoked or expired); obtain a new one with "
    "xero_oauth2";
constexpr const char* XERO_SCOPE =
    "openid accounting.transactions accounting.journals.read accounting.settings "
    "accounting.contacts accounting.attachments offline_access accounting.reports.read";

// The OAuth 2 and tenant state of one backend connection: client
// credentials, the tokens, the organisation chosen and where the refresh
// token is stored.
struct OAuthState {
    std::string consumer_key;     // client id
    std::string consumer_secret;  // client secret
    std::string refresh_token;
    std::string access_token;
    std::string token_type;
    time_t oauth_token_timeout = 0;  // when the access token is to be renewed
    std::string tenant_id;
    std::string auth_file;  // token file; empty: odbc.ini
    int share_auth = 0;     // the token file's shared entry rather than the DSN's
    // Set by each exchange: the odbc.ini that holds the data source's token
    // (empty with a token file or when no file defines the data source), and
    // why the rotated token could not be stored (empty when it was).
    std::string ini_file;
    std::string store_error;
    // Identity, login and tenant-list addresses (data-source keys login_uri,
    // token_uri, connections_uri override the built-in ones).
    std::string login_uri = XERO_DEFAULT_LOGIN_URI;
    std::string token_uri = XERO_DEFAULT_TOKEN_URI;
    std::string connections_uri = XERO_DEFAULT_CONNECTIONS_URI;
};

// Puts the access token and tenant of auth (and the client credentials for
// the OAuth 1.0a fallback) into the request.
void oauth_authorise(REQUEST req, const OAuthState& auth);

// What the token exchange needs from its backend session besides the state.
struct s_oauth_session {
    std::string dsn;  // data source name; empty: nothing is stored
    std::string proxy_host;
    unsigned short proxy_port = 0;
    std::string proxy_user;
    std::string proxy_pass;
    env_info* ssl_handle = nullptr;  // from xero_ssl_init, not owned
};

// Obtains an access token (and the tenant, the first time) into auth over
// the connection of ctx. -1 failure (err_str says why, in one line); 0
// tokens obtained, nothing stored (no data source name); 1 obtained and the
// new refresh token stored; 2 obtained but storing the new refresh token
// failed (auth.store_error says why).
[[nodiscard]] int get_oauth2(const s_oauth_session& session, XEROCONTEXT ctx, OAuthState& auth,
                             std::string& err_str, const char* org);

// Set-up record of the interactive flow.
struct dialog_ret {
    std::string dsn, uri, org, refresh, auth_file, client_id, client_secret, proxy, proxy_user,
        proxy_pass, log_name;
    int log_flag = 0;
    int filter_local = 0;
    int share_auth = 0;
    // Trust store and server addresses (empty: the defaults).
    std::string cert, login_uri, token_uri;
    int dont_verify_ssl = 0;
    int redirect_port = 0;    // 0: xero_redirect_port() (socket.h)
    int listen_seconds = 60;  // how long to wait for the browser
    // Shows the sign-in address to the user; prints it on standard output
    // when not set.
    std::function<void(const std::string&)> show_url;
};

// 0 success (errstr holds the new refresh token), 1 failure (errstr holds
// the message).
[[nodiscard]] int driver_authenticate(dialog_ret& dret, std::string& errstr);

// A fresh unpredictable value for the state parameter (32 hex digits).
std::string xero_make_state();
