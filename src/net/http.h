// HTTP/1.1 client and the records it works on.
//
// Records: the HTTP context `s_context` (XEROCONTEXT), one per connection
// owner: the connection and TLS state, the log settings (LogSettings, log.h)
// and the sink that receives transport errors and the server's call counts;
// requests `s_request` with their parameters `s_param`, extra headers
// `s_header` and the credentials they carry (RequestAuth); replies
// `s_response`. OAuth 2 tokens and the tenant are not transport state: their
// owner (the backend's auth part) puts the access token and tenant into each
// request's RequestAuth.
//
// Order of calls for one API request:
//   connect_to_socket (socket.h) -> xero_ssl_handshake (tls.h)
//   xero_new_*_target / xero_add_param / xero_add_header -> a sender
//   xero_response_read -> decode (xml.h) -> xero_release_response
//   xero_ssl_disconnect -> disconnect_from_socket
// A persisting context keeps its connection between requests; a persisting
// connection that the server has closed meanwhile is noticed by
// connect_to_socket and replaced by a new one.
//
// Ownership: records are created by their constructors as std::unique_ptr and
// release everything they own when destroyed; the xero_release_* functions
// simply reset the pointer. Transport functions return XERO_OK or a negative
// XERO_ERR_* code and post their error text through post_xero_error.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "net/encode.h"
#include "net/log.h"

// Transport results.
constexpr int XERO_OK = 0;
constexpr int XERO_ERR_MEMORY_FAIL = -1;
constexpr int XERO_ERR_UNKNOWN_HOST = -2;
constexpr int XERO_ERR_SOCKET = -3;
constexpr int XERO_ERR_WRITE = -4;
constexpr int XERO_ERR_READ = -5;
constexpr int XERO_ERR_PROTOCOL = -6;
constexpr int XERO_ERR_TIMEOUT = -7;

constexpr int HTTPS_DEFAULT_PORT = 443;
constexpr int HTTP_DEFAULT_PORT = 80;

// Reply content kinds.
constexpr int TYPE_UNKNOWN = 0;
constexpr int TYPE_TEXT = 1;
constexpr int TYPE_XML = 2;
constexpr int TYPE_PNG = 3;
constexpr int TYPE_PDF = 4;
constexpr int TYPE_JPG = 5;

enum class HttpMethod { Get, Post, Put, Delete };

// What the owner of a context receives from the transport: the text of each
// transport error (SQLSTATE 08001, or HY001 when memory ran out; native
// error 0) and the server's remaining call counts (-1 when not reported).
class TransportSink {
  public:
    virtual void transport_error(int native, const char* sqlstate, const char* text) = 0;
    virtual void server_counts(int minute_remaining, int day_remaining) = 0;

  protected:
    ~TransportSink() = default;
};

struct s_cookie {
    std::string name;
    std::string value;
};

struct ctx_info;
struct env_info;

// The connection and TLS state of one owner, with its log settings.
struct s_context {
    LogSettings log;
    TransportSink* sink = nullptr;  // not owned; may be null
    int socket = -1;
    char last_error[1024] = {};
    ctx_info* ssl_info = nullptr;
    int persisting = 0;
    time_t persisting_timeout = 0;
    // Where the kept connection leads ("host:port", and " via proxy:port"):
    // it serves only requests to that same place.
    std::string kept_endpoint;
    int ssl_setup = 0;
    WString cert;
    WString entropy;
    WString cypher;
    WString pkey;
    int dont_verify_ssl = 0;
    // Milliseconds a read or write may block before the connection is given
    // up; 0 waits for ever.
    int io_timeout_ms = 120000;
    std::string uri;                // base URL of request targets (xero_new_request_target)
    std::vector<s_cookie> cookies;  // newest first
    // The last connection asked for, so that a kept-alive connection that the
    // server has closed can be opened again (xero_send_and_read).
    struct {
        std::string host;
        unsigned short port = 0;
        std::string proxy_host;
        unsigned short proxy_port = 0;
        std::string proxy_user;
        std::string proxy_pass;
        env_info* ssl_env = nullptr;
        int reused = 0;  // the last connect_to_socket kept the open connection
    } conn;

    s_context();
    ~s_context();
    s_context(const s_context&) = delete;
    s_context& operator=(const s_context&) = delete;
};
using XEROCONTEXT = s_context*;
using XeroContextPtr = std::unique_ptr<s_context>;

struct s_param {
    std::string param;
    std::string value;
    int auth = 0;
};
using PARAM = std::vector<s_param>;  // newest first

struct s_header {
    std::string header;
    std::string value;
};
using HEADER = std::vector<s_header>;  // newest first

// OAuth 1.0a credentials, the senders' fallback when a request has neither
// an access token nor Basic credentials.
struct Oauth1Credentials {
    std::string consumer_key;
    std::string consumer_secret;
    std::string token;
    std::string token_secret;
    std::string verifier;
    std::string callback;
};

// The credentials a request is sent with.
struct RequestAuth {
    std::string bearer;     // OAuth 2 access token; empty: none
    std::string tenant_id;  // Xero-tenant-id header; empty: none
    Oauth1Credentials oauth1;
};

struct s_request {
    XEROCONTEXT ctx = nullptr;
    HttpMethod method = HttpMethod::Get;
    RequestAuth auth;
    std::string uri;
    std::string host;
    std::string body;
    std::string basic_auth;
    std::string token_type;
    int is_json = 0;
    int is_png = 0;
    // The reply's body, when its status is 200, is wanted in parts.
    bool body_in_parts = false;
    size_t body_len = 0;
    PARAM first_param;
    HEADER first_header;
};
using REQUEST = s_request*;
using RequestPtr = std::unique_ptr<s_request>;

// A reply body kept in pieces of at most PART_SIZE bytes. A large reply then
// never needs one large block of memory (whose release and reallocation
// would fragment the host's heap page after page), and an XML parser can be
// fed piece by piece.
struct BodyParts {
    static constexpr size_t PART_SIZE = 32 * 1024;
    std::vector<std::string> parts;
    size_t size = 0;
    void append(const char* data, size_t len);
    std::string joined() const;
};

struct s_response {
    XEROCONTEXT ctx = nullptr;
    std::string body;  // body_len bytes; body.c_str() is NUL-terminated
    // A 200 reply to a request that asked for its body in parts has it here
    // and body stays empty; every other reply has it in body.
    BodyParts parts;
    bool body_in_parts = false;
    int reply_code = 0;
    int reply_type = TYPE_UNKNOWN;
    std::string reply_text;
    std::string auth_scheme;  // WWW-Authenticate challenge, empty when absent
    std::string location;
    int rate_limit_type = 0;  // 1: the server reported a per-minute limit problem
    int rate_limit_day = 0;   // the server reported the daily limit
    int retry_after = -1;     // seconds from Retry-After, -1 when absent
    int body_len = 0;
    int chunked = 0;
    int close = 0;
    // The body stopped before its announced end (connection closed or timed
    // out); the text of the failure is in the context's last_error.
    int truncated = 0;
};
using RESPONSE = s_response*;
using ResponsePtr = std::unique_ptr<s_response>;

struct error_info {
    const char* state;
    const char* msg_prefix;
};
enum { ERROR_08001 = 0, ERROR_HY001 = 1 };
extern const error_info _error_description[2];

// Context.
XeroContextPtr xero_new_context(TransportSink* sink = nullptr);
int xero_logging_state(XEROCONTEXT ctx, int state);
void xero_logging_file(XEROCONTEXT ctx, const char* path);
void xero_set_uri(XEROCONTEXT ctx, const char* uri);
void xero_release_cookies(XEROCONTEXT ctx);
void xero_release_context(XeroContextPtr& ctx);

// Requests.
RequestPtr xero_new_request(XEROCONTEXT ctx);
RequestPtr xero_new_query(XEROCONTEXT ctx, const char* uri, const char* host);
RequestPtr xero_new_post(XEROCONTEXT ctx, const char* uri, const char* host);
RequestPtr xero_new_put(XEROCONTEXT ctx, const char* uri, const char* host);
RequestPtr xero_new_request_target(XEROCONTEXT ctx, const char* target);
RequestPtr xero_new_post_target(XEROCONTEXT ctx, const char* target);
RequestPtr xero_new_put_target(XEROCONTEXT ctx, const char* target);
RequestPtr xero_new_delete_target(XEROCONTEXT ctx, const char* target);
void xero_request_set_uri(REQUEST req, const char* uri);
void xero_request_set_host(REQUEST req, const char* host);
void xero_request_set_body(REQUEST req, const char* text);
void xero_request_set_body_json(REQUEST req, const char* text);
void xero_request_set_body_raw(REQUEST req, const char* bytes, size_t len);
void xero_request_set_basic_auth(REQUEST req, const char* b64);
void xero_add_param(REQUEST req, const char* name, const char* value, int auth);
void xero_add_header(REQUEST req, const char* name, const char* value);
void xero_release_request(RequestPtr& req);
// The request word of a method ("GET", "POST", "PUT", "DELETE").
const char* http_method_name(HttpMethod method);

// Senders: the result of xero_ssl_send, negative on failure.
[[nodiscard]] int xero_request_post_query(REQUEST req);
[[nodiscard]] int xero_request_post(REQUEST req);
[[nodiscard]] int xero_request_get_query(REQUEST req);
[[nodiscard]] int xero_auth_request_post_query_noa(REQUEST req);
// The request line xero_request_post_query would send; returns the length of
// the query string.
int xero_extract_uri_from_post(REQUEST req, std::string& buffer);
// The whole message xero_request_post_query would send (for tests and the
// query cache); no OAuth 1.0a signing is done.
std::string xero_build_request(REQUEST req);

// Sends the request with the sender and reads the reply. When the connection
// was a kept-alive one that the server closed meanwhile (nothing could be
// sent or no status line came back), it is opened again and the request sent
// once more. Null when no reply (no status line) could be had; last_error
// says why.
using xero_sender_fn = int (*)(REQUEST);
ResponsePtr xero_send_and_read(REQUEST req, xero_sender_fn sender);

// Responses.
ResponsePtr xero_new_response(XEROCONTEXT ctx);
// With in_parts a 200 reply's body is kept in resp->parts (see BodyParts).
ResponsePtr xero_response_read(XEROCONTEXT ctx, bool in_parts = false);
int xero_response_code(const s_response* resp);
void xero_release_response(ResponsePtr& resp);
// One header line without CR/LF; returns the line length or a negative
// value on a read error or end of data before any byte.
int xero_read_line(XEROCONTEXT ctx, char* line, int max_len, int* len);

// Name=value lists.
PARAM extract_params(const std::string& text);
const s_param* find_param(const PARAM& list, const char* name);
void release_param(PARAM& list);
void release_header(HEADER& list);

// Error posting: formats with xero_vsprintf, keeps the text in last_error and
// hands it to the context's sink.
void post_xero_error(XEROCONTEXT ctx, int info, int native, const char* format, ...);
const char* last_xero_error(const s_context* ctx);
