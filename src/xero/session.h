// Backend session of the Xero target: one per ODBC connection.
//
// Order of calls (by the data access layer):
//   BKEOpen (connection allocated) -> BKESetInfo (ODBC version) ->
//   BKEConnect -> data operations ... -> BKEDisconnect -> BKEClose.
// BKEConnect reads the connection keys (session_settings.h), settles the
// refresh token (setting, token file, or the interactive sign-in), creates
// the HTTP context, starts the rate limiter and obtains the first access
// token and the tenant. Every API call then follows the request cycle
// (xero_api_call): token check, TLS connection, rate limiter, send, reply,
// resend after a per-minute refusal, close.
//
// Diagnostics go through the layer's helper callback with the driver name
// "Corvane Ledgerlink Driver" and native error 0.
#pragma once

#include <memory>
#include <string>

#include "dal/dal.h"
#include "xero/bke.h"
#include "net/http.h"
#include "net/tls.h"
#include "xero/auth.h"
#include "xero/ratelimit.h"

constexpr const char* BKE_DRIVER_NAME = "Corvane Ledgerlink Driver";

struct bke_info;

// Transport errors and the server's remaining call counts reach the session.
struct SessionTransportSink final : TransportSink {
    bke_info* session = nullptr;
    void transport_error(int native, const char* sqlstate, const char* text) override;
    void server_counts(int minute_remaining, int day_remaining) override;
};

// Connection details, the HTTP context and the OAuth state (XeroHandle).
struct __xero_handle {
    std::string host;  // API host, from the uri key
    unsigned short port = 443;
    std::string proxy_host;  // empty without a proxy
    unsigned short proxy_port = 0;
    std::string proxy_user;
    std::string proxy_pass;
    std::string client_id;
    std::string client_sec;
    SessionTransportSink sink;
    OAuthState auth;
    XeroContextPtr ctx;
};
using XeroHandle = __xero_handle;

// The session record (BKEINFO).
struct bke_info {
    std::unique_ptr<XeroHandle> handle;  // null until BKEConnect
    int required_version = SQL_OV_ODBC3;
    HELPERFUNC helper = nullptr;
    int connected = 0;
    int query_timeout = 0;
    int flush_on_update = 1;
    std::string map_keyword;  // empty: none
    std::string parent_dsn;   // empty: no data source
    std::string org;          // empty: not given
    int disguise_long = 0;
    void* parent_dbc = nullptr;
    TlsEnvPtr ssl_handle;   // from xero_ssl_init
    void* cache = nullptr;       // the query cache, owned by the query module
    RateLimiter rate;
    int filter_local = 0;
    std::string last_id;
    std::string last_status;
    int last_code = 0;
    std::string last_message;
    std::string base_path;  // path of the uri key ("/api.xro/2.0")
};
using BKEINFO = bke_info;

// Token check before a request: 0 ready, -1 failure.
int refresh_connection(bke_info* session);
// The rate limiter of the session (ratelimit.h).
int rate_limit(bke_info* session);
void hit_rate_limit(bke_info* session);

// Callbacks into the layer; each does nothing without a helper.
void CBPostDalError(bke_info* session, void* handle, const char* driver_name, int native,
                    const char* sqlstate, const char* text);
void CBPostDalErrorEx(bke_info* session, const char* driver_name, int native, const char* sqlstate,
                      const char* text);
int CBGetBufferLength(bke_info* session, Value* value);
void CBResetBuffer(bke_info* session, Value* value);
int CBGetBuffer(bke_info* session, Value* value, char* buffer, int max, int* actual);

// One API call through the request cycle. target is the path relative to the
// API base URL ("Invoices", "Organisation"), or an absolute path when it
// begins with "/". The request is built by make_request (which adds its
// parameters, headers and body) and sent with the sender; 503 minute-limit
// replies (and 429 with resend_on_429) are resent after the pause. Errors are
// posted on handle (statement or connection). Returns 0 with the reply in
// *reply when its status is expected_status; -1 otherwise (*reply still holds
// any reply, so callers can read the status).
struct XeroCall {
    void* handle = nullptr;
    const char* method = "GET";  // GET, POST, PUT, DELETE
    std::string target;
    int expected_status = 200;
    bool resend_on_429 = true;
    bool quiet_no_reply = false;  // fail without "XERO did not respond"
    bool any_status = false;      // every status is the caller's to judge: none is posted
};
int xero_api_call(bke_info* session, const XeroCall& call,
                  const std::function<void(REQUEST)>& add_to_request, ResponsePtr* reply);

// True when a reply is Xero's 401 for an access token it no longer accepts
// as expired: "TokenExpired" in the problem document's Detail, or a
// WWW-Authenticate challenge with error="invalid_token" and no other cause in
// the body. xero_api_call then renews the token once (through the token check,
// so the rotated refresh token is stored as usual) and resends the request
// once; a second such reply, or any other 401/403, is an error.
bool xero_reply_token_expired(const s_response& reply);

// Connection test for the setup dialog: 0 success, 1 failure; errstr gets
// the outcome text (size bytes).
int driver_test(dialog_ret* dret, char* errstr, int size);
