// Backend session of the Xero target: one per ODBC connection, owned by its
// BackendSource (backend_source.h, which gives the order of calls). Every
// API call follows the request cycle (xero_api_call): token check, TLS
// connection, rate limiter, send, reply, resend after a per-minute refusal,
// close.
//
// Diagnostics carry the driver name xero::DRIVER_NAME and native error 0.
// The transport's own error texts reach the session through the HTTP
// context's hook and go to the sink of the call in progress (bke_info::diag).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/http.h"
#include "net/tls.h"
#include "support/diag_sink.h"
#include "xero/auth.h"
#include "xero/backend.h"
#include "xero/query_cache.h"
#include "xero/ratelimit.h"

struct bke_info;

// Transport errors and the server's remaining call counts reach the session.
struct SessionTransportSink final : TransportSink {
    bke_info* session = nullptr;
    void transport_error(int native, const char* sqlstate, const char* text) override;
    void server_counts(int minute_remaining, int day_remaining) override;
};

// Connection details, the HTTP context and the OAuth state.
struct XeroHandle {
    std::string host;  // API host, from the uri key
    unsigned short port = 443;
    std::string proxy_host;  // empty without a proxy
    unsigned short proxy_port = 0;
    std::string proxy_user;
    std::string proxy_pass;
    SessionTransportSink sink;
    OAuthState auth;
    XeroContextPtr ctx;
};

// The session record.
struct bke_info {
    std::unique_ptr<XeroHandle> handle;  // null until connected
    int required_version = SQL_OV_ODBC3;
    int query_timeout = 0;
    int flush_on_update = 1;
    std::string map_keyword;  // empty: none
    std::string parent_dsn;   // empty: no data source
    std::string org;          // empty: not given
    int disguise_long = 0;
    TlsEnvPtr ssl_handle;  // from xero_ssl_init (the transport's TLS state)
    QueryCachePtr cache;   // the query cache, made on first use (query_cache.h)
    RateLimiter rate;
    int filter_local = 0;
    int page_size = 1000;  // records a page where Xero takes pageSize
    int last_code = 0;     // status of the last reply
    // Outcome of the last insert, update or delete (the LastId table): the
    // status of its last reply (0 before any write), the record's id and
    // status from that reply, and the reply's reason phrase; absent texts
    // are empty optionals.
    struct WriteOutcome {
        int code = 0;
        std::optional<std::string> id;
        std::optional<std::string> status;
        std::optional<std::string> message;
    } last_write;
    std::string auth_error;  // why the last token renewal failed
    // The sink of the call in progress: the transport's error texts go
    // there. Null between calls (texts are then dropped).
    DiagSink* diag = nullptr;
};

// Sets the session's sink for the lifetime of the scope, restoring the
// previous one after (calls nest: a token renewal inside a request).
class SessionDiagScope {
  public:
    SessionDiagScope(bke_info& session, DiagSink* diag)
        : session_(session), previous_(session.diag) {
        if (diag) session_.diag = diag;
    }
    ~SessionDiagScope() { session_.diag = previous_; }
    SessionDiagScope(const SessionDiagScope&) = delete;
    SessionDiagScope& operator=(const SessionDiagScope&) = delete;

  private:
    bke_info& session_;
    DiagSink* previous_;
};

// Token check before a request: 0 ready, -1 failure.
int refresh_connection(bke_info* session);
// The rate limiter of the session (ratelimit.h).
int rate_limit(bke_info* session);
void hit_rate_limit(bke_info* session);

// One API call through the request cycle. target is the path relative to the
// API base URL ("Invoices", "Organisation"), or an absolute path when it
// begins with "/". The request is built by make_request (which adds its
// parameters, headers and body) and sent with the sender; 503 minute-limit
// replies (and 429 with resend_on_429) are resent after the pause. Errors,
// the transport's included, are posted on diag (the statement's or the
// connection's sink; null posts nothing). Returns 0 with the reply in *reply
// when its status is expected_status; -1 otherwise (*reply still holds any
// reply, so callers can read the status).
struct XeroCall {
    DiagSink* diag = nullptr;
    const char* method = "GET";  // GET, POST, PUT, DELETE
    std::string target;
    int expected_status = 200;
    bool resend_on_429 = true;
    bool quiet_no_reply = false;  // fail without "XERO did not respond"
    bool any_status = false;      // every status is the caller's to judge: none is posted
    bool body_in_parts = false;   // a 200 reply's body in resp->parts (BodyParts)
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
