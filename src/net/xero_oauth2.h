// OAuth 2 token exchange, tenant choice, the interactive sign-in and the
// refresh-token store (odbc.ini or an XML token file).
//
// get_oauth2: (lock the token file) -> re-read the stored refresh token ->
// POST grant_type=refresh_token to the token endpoint -> store the rotated
// refresh token -> (unlock) -> pick the tenant from the connections list the
// first time. Xero rotates the refresh token at every exchange, so the token
// file is rewritten atomically (temporary file beside it, then rename) and an
// advisory lock on "<file>.lock" is held from the re-read to the write: two
// processes sharing an entry take turns and each uses the other's new token.
#pragma once

#include <functional>
#include <string>

#include "net/xero_http.h"

// What the token exchange needs from its backend session.
struct s_oauth_session {
    std::string dsn;  // data source name; empty: nothing is stored
    std::string proxy_host;
    unsigned short proxy_port = 0;
    std::string proxy_user;
    std::string proxy_pass;
    void* ssl_handle = nullptr;  // from xero_ssl_init
};

// -1 failure (err_str says why); 0 tokens obtained, nothing stored (no data
// source name); 1 obtained and the new refresh token stored; 2 obtained but
// storing the new refresh token failed.
[[nodiscard]] int get_oauth2(s_oauth_session* session, XEROCONTEXT ctx, std::string& err_str,
                             const char* org);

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
    int redirect_port = 0;    // 0: xero_redirect_port()
    int listen_seconds = 60;  // how long to wait for the browser
    // Shows the sign-in address to the user; prints it on standard output
    // when not set.
    std::function<void(const std::string&)> show_url;
};

// 0 success (errstr holds the new refresh token), 1 failure (errstr holds
// the message).
[[nodiscard]] int driver_authenticate(dialog_ret& dret, std::string& errstr);

// Token file. update_refresh_from_reg_file: true and the stored token, or
// false when there is none. update_refresh_file: 1 written, 2 the file could
// not be written, 0 no document could be made.
bool update_refresh_from_reg_file(XEROCONTEXT log_ctx, const char* dsn, const char* path,
                                  std::string& token, int shared);
int update_refresh_file(const char* dsn, const char* path, const char* token, int shared);

// "yes", "true" and "1" in any case mean shared.
int xero_shared_flag(const char* text);

// Advisory lock on "<path>.lock" while alive (blocks until it is had).
class TokenFileLock {
  public:
    explicit TokenFileLock(const std::string& path);
    ~TokenFileLock();
    TokenFileLock(const TokenFileLock&) = delete;
    TokenFileLock& operator=(const TokenFileLock&) = delete;
    bool locked() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Data-source keys in odbc.ini. xero_profile_set returns 0 on success.
std::string xero_profile_get(const char* dsn, const char* key);
int xero_profile_set(const char* dsn, const char* key, const char* value);

// A fresh unpredictable value for the state parameter (32 hex digits).
std::string xero_make_state();
// Host header value for a URL: the host, with ":port" when not the default.
std::string xero_host_header(const char* url);
