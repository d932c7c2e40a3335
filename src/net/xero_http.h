// HTTP/1.1 client of the Xero backend and the records it works on.
//
// Records: the connection context `s_context` (XEROCONTEXT), one per backend
// connection; requests `s_request` with their parameters `s_param` and extra
// headers `s_header`; replies `s_response`; decoded XML replies `queryReply`
// and error replies `faultReply`. The three handle records share the header
// `s_gen`, so any of them can be handed to logging and error posting.
//
// Order of calls for one API request:
//   connect_to_socket -> xero_ssl_handshake (xero_socket.h)
//   xero_new_*_target / xero_add_param / xero_add_header -> a sender
//   xero_response_read -> decode -> xero_release_response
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

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstdarg>
#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// Handle types of the generic header.
constexpr int XERO_CONTEXT_HANDLE = 0x6A50;
constexpr int XERO_REQUEST_HANDLE = 0x6A51;
constexpr int XERO_RESPONSE_HANDLE = 0x6A52;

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

// Log mask bits and message modes.
constexpr int LOG_ENTRY = 0x0001;
constexpr int LOG_EXIT = 0x0002;
constexpr int LOG_DETAIL = 0x0004;
constexpr int LOG_ERROR = 0x0008;
constexpr int LOG_PKT = 0x0010;
constexpr int LOG_PROCESS = 0x0020;
constexpr int LOG_MEMTILLERR = 0x0040;
constexpr int LOG_ADDITIONAL = 0x1000;

// Reply content kinds.
constexpr int TYPE_UNKNOWN = 0;
constexpr int TYPE_TEXT = 1;
constexpr int TYPE_XML = 2;
constexpr int TYPE_PNG = 3;
constexpr int TYPE_PDF = 4;
constexpr int TYPE_JPG = 5;

// Built-in addresses of the Xero identity, login and API servers.
constexpr const char* XERO_DEFAULT_LOGIN_URI = "https://login.xero.com/identity/connect/authorize";
constexpr const char* XERO_DEFAULT_TOKEN_URI = "https://identity.xero.com/connect/token";
constexpr const char* XERO_DEFAULT_CONNECTIONS_URI = "https://api.xero.com/connections";
constexpr const char* XERO_DEFAULT_API_URI = "https://api.xero.com/api.xro/2.0";
constexpr int XERO_REDIRECT_PORT = 9998;
constexpr const char* XERO_SCOPE =
    "openid accounting.transactions accounting.journals.read accounting.settings "
    "accounting.contacts accounting.attachments offline_access accounting.reports.read";
constexpr const char* XERO_DRIVER_NAME = "Corvane Ledgerlink Driver";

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

// Declared for the error list, never filled.
struct e_message;

struct s_gen {
    int handle_type = 0;
    e_message* error_list = nullptr;
    int log_flag = 0;
    s_gen* next = nullptr;
};
using hGen = s_gen*;

struct s_cookie {
    std::string name;
    std::string value;
};

// What the owning backend session receives from the transport: error texts
// and the server's remaining call counts. Both may be null.
using xero_post_error_fn = void (*)(void* parent_data, const char* driver_name, int native,
                                    const char* sqlstate, const char* text);
using xero_rate_count_fn = void (*)(void* parent_data, int minute_remaining, int day_remaining);

struct ctx_info;

struct s_context {
    s_gen _generic;
    void* parent_data = nullptr;
    xero_post_error_fn post_error = nullptr;
    xero_rate_count_fn rate_counts = nullptr;
    int socket = -1;
    int log_mutex = 0;
    char log_name[256] = {};
    char last_error[1024] = {};
    ctx_info* ssl_info = nullptr;
    int persisting = 0;
    time_t persisting_timeout = 0;
    int ssl_setup = 0;
    WString cert;
    WString entropy;
    WString cypher;
    WString pkey;
    int dont_verify_ssl = 0;
    // Milliseconds a read or write may block before the connection is given
    // up; 0 waits for ever.
    int io_timeout_ms = 120000;
    std::string uri;
    std::string oauth_token_secret;
    std::string oauth_token;
    std::string oauth_verifier;
    time_t oauth_token_timeout = 0;
    std::string realm;
    std::string app_address;
    std::string consumer_key;
    std::string consumer_secret;
    std::string refresh_token;
    std::string access_token;
    std::string token_type;
    std::string tenant_id;
    std::string auth_file;
    int share_auth = 0;
    std::vector<s_cookie> cookies;  // newest first
    // Identity, login and tenant-list addresses (data-source keys login_uri,
    // token_uri, connections_uri override the built-in ones).
    std::string login_uri = XERO_DEFAULT_LOGIN_URI;
    std::string token_uri = XERO_DEFAULT_TOKEN_URI;
    std::string connections_uri = XERO_DEFAULT_CONNECTIONS_URI;
    // The last connection asked for, so that a kept-alive connection that the
    // server has closed can be opened again (xero_send_and_read).
    struct {
        std::string host;
        unsigned short port = 0;
        std::string proxy_host;
        unsigned short proxy_port = 0;
        std::string proxy_user;
        std::string proxy_pass;
        void* ssl_env = nullptr;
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

struct s_request {
    s_gen _generic;
    XEROCONTEXT ctx = nullptr;
    std::string uri;
    std::string host;
    std::string body;
    std::string basic_auth;
    std::string token_type;
    int validate = 0;
    int is_query = 0;
    int is_post = 0;
    int is_put = 0;
    int is_delete = 0;
    int is_json = 0;
    int is_png = 0;
    size_t body_len = 0;
    PARAM first_param;
    HEADER first_header;
};
using REQUEST = s_request*;
using RequestPtr = std::unique_ptr<s_request>;

struct s_response {
    s_gen _generic;
    XEROCONTEXT ctx = nullptr;
    std::string body;  // body_len bytes; body.c_str() is NUL-terminated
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

struct s_query_reply {
    xmlDocPtr doc = nullptr;
    char reply[72] = {};
    ~s_query_reply();
};
using queryReply = s_query_reply*;
using QueryReplyPtr = std::unique_ptr<s_query_reply>;

struct s_fault_reply {
    std::string exceptionCode;
    std::string exceptionMessage;
    std::string exceptionDetail;
    bool has_detail = false;
};
using faultReply = s_fault_reply*;
using FaultReplyPtr = std::unique_ptr<s_fault_reply>;

struct error_info {
    const char* state;
    const char* msg_prefix;
};
enum { ERROR_08001 = 0, ERROR_HY001 = 1 };
extern const error_info _error_description[2];

// Context.
XeroContextPtr xero_new_context2(void* parent_data, const char* consumer_key,
                                 const char* consumer_secret, const char* refresh_token);
int xero_logging_state(XEROCONTEXT ctx, int state);
void xero_logging_file(XEROCONTEXT ctx, const char* path);
void xero_set_uri(XEROCONTEXT ctx, const char* uri);
void xero_set_token(XEROCONTEXT ctx, const char* token);
void xero_set_token_secret(XEROCONTEXT ctx, const char* secret);
void xero_release_cookies(XEROCONTEXT ctx);
void xero_release_context(XeroContextPtr& ctx);
XEROCONTEXT xero_extract_context(const void* handle);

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
void xero_request_set_body_raw(REQUEST req, const void* bytes, size_t len);
void xero_request_set_basic_auth(REQUEST req, const char* b64);
void xero_add_param(REQUEST req, const char* name, const char* value, int auth);
void xero_add_header(REQUEST req, const char* name, const char* value);
void xero_release_request(RequestPtr& req);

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
std::unique_ptr<struct s_response> xero_send_and_read(REQUEST req, xero_sender_fn sender);

// Responses.
ResponsePtr xero_new_response(XEROCONTEXT ctx);
ResponsePtr xero_response_read(XEROCONTEXT ctx);
int xero_response_code(const s_response* resp);
void xero_release_response(ResponsePtr& resp);
// One header line without CR/LF; returns the line length or a negative
// value on a read error or end of data before any byte.
int xero_read_line(XEROCONTEXT ctx, char* line, int max_len, int* len);

// XML layer.
[[nodiscard]] int xero_response_decode_query_reply(const s_response* resp, QueryReplyPtr& reply);
[[nodiscard]] int xero_response_decode_text_reply(const char* text, QueryReplyPtr& reply);
void release_query_reply(QueryReplyPtr& reply);
[[nodiscard]] int xero_response_decode_xml_reply(const s_response* resp, FaultReplyPtr& fault);
[[nodiscard]] int xero_response_decode_fault_reply(const s_response* resp, FaultReplyPtr& fault);
void release_fault_reply(FaultReplyPtr& fault);
xmlXPathObjectPtr getnodeset(xmlDocPtr doc, const char* xpath);

// Helpers.
std::string to_rfc3986(const std::string& in);
std::string from_rfc3986(const std::string& in);
std::string base64_enc(const void* bytes, size_t len);
std::vector<unsigned char> base64_dec(const std::string& text, bool* ok = nullptr);
std::string process_xml_string(const std::string& text);
PARAM extract_params(const std::string& text);
const s_param* find_param(const PARAM& list, const char* name);
void release_param(PARAM& list);
void release_header(HEADER& list);
std::string extract_json_string(const std::string& json, const char* field);
long extract_json_number(const std::string& json, const char* field);
// JSON string escapes (\\n, \\", \\uXXXX with surrogate pairs) decoded to UTF-8.
std::string json_unescape(const std::string& s);
int xero_getpid();

// Error posting: formats with xero_vsprintf, keeps the text in last_error and
// hands it to the owning session.
void post_xero_error(const void* handle, int info, int native, const char* format, ...);
const char* last_xero_error(const void* handle);

// Logging (xero_log.cpp).
int xero_vsprintf(char* buffer, size_t size, const char* format, va_list list);
int xero_sprintf(char* buffer, size_t size, const char* format, ...);
void log_msg(const void* handle, const char* unit, int line, int mode, const char* format, ...);
void log_pkt(const void* handle, const char* unit, int line, int mode, const void* packet,
             size_t len, const char* format, ...);
void write_log_buf(XEROCONTEXT ctx, const char* line);
void dump_log();
// Masks secret values (authorisation headers, tokens, client secrets, codes,
// passwords) in a packet or message before it is logged.
std::string xero_mask_secrets(const std::string& text);
bool xero_log_enabled(const void* handle, int mode);
// Lines currently held in the memory ring (tests).
size_t xero_log_ring_size();

#define XLOG(h, mode, ...)                                              \
    do {                                                                \
        if (xero_log_enabled((h), (mode)))                              \
            log_msg((h), __FILE_NAME__, __LINE__, (mode), __VA_ARGS__); \
    } while (0)
