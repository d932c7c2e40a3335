// Byte transport under the HTTP client: TCP connections, directly or through
// an HTTP proxy's CONNECT tunnel (Basic or Digest proxy authentication), the
// TLS session over them, keep-alive, URL host/port splitting and the one-shot
// loopback listener that receives the browser's OAuth 2 redirect.
//
// Order of calls: xero_ssl_init (once per owner) -> connect_to_socket ->
// xero_ssl_handshake -> xero_ssl_send / xero_ssl_read ... ->
// xero_ssl_disconnect -> disconnect_from_socket; xero_ssl_term at the end.
// Failures post their text through post_xero_error (SQLSTATE 08001) and
// return XERO_ERR_SOCKET (connection, proxy) or XERO_ERR_PROTOCOL (TLS).
#pragma once

#include <string>

#include "net/xero_http.h"

struct ssl_st;
struct ssl_ctx_st;
struct ssl_method_st;

// TLS environment: method and library context, one per owner.
struct env_info {
    const ssl_method_st* ssl_mth = nullptr;
    ssl_ctx_st* ssl_ctx = nullptr;
    ~env_info();
};
// TLS session of an open connection.
struct ctx_info {
    ssl_st* ssl = nullptr;
    ~ctx_info();
};

constexpr int XERO_PERSIST_SECONDS = 360;
constexpr int XERO_LISTEN_SECONDS = 60;
constexpr int MAXMSG = 4095;

[[nodiscard]] int connect_to_socket(XEROCONTEXT ctx, const char* address, unsigned short port,
                                    int persist, const char* proxy_address,
                                    unsigned short proxy_port, const char* proxy_user,
                                    const char* proxy_pass);
void disconnect_from_socket(XEROCONTEXT ctx);
void disconnect_if_needed(XEROCONTEXT ctx);

void* xero_ssl_init();
int xero_ssl_term(void* handle);
[[nodiscard]] int xero_ssl_handshake(XEROCONTEXT ctx, void* env);
int xero_ssl_read(XEROCONTEXT ctx, void* buf, int len);
int xero_ssl_send(XEROCONTEXT ctx, const void* buf, int len);
int xero_ssl_disconnect(XEROCONTEXT ctx);

// Host of an http(s) URL (empty result: not such a URL) and its port.
std::string xero_extract_host(const char* endpoint, unsigned short* port);
// Path part of an http(s) URL ("/" when none).
std::string xero_extract_path(const char* endpoint);
std::string xero_base64_enc(const char* in);

// Proxy settings as a URL "http://[user[:pass]@]host[:port][/...]".
struct xero_proxy {
    std::string host;
    unsigned short port = 0;
    std::string user;
    std::string pass;
};
// False when the text begins with neither http:// nor https:// (direct).
bool xero_parse_proxy_url(const char* url, xero_proxy& out);

// The loopback redirect listener. Opened first (so the address can be shown
// to the user only once it can be reached), then waited on.
//   xero_listen_open: 0 or 1 (failure); the listening socket is in ctx->socket.
//   listen_for_response: 0 request received, 1 failure, 2 no browser within
//   timeout_seconds (0 waits for ever). code and state are empty when absent.
int xero_listen_open(XEROCONTEXT ctx, int port);
int listen_for_response(XEROCONTEXT ctx, std::string& code, std::string& state,
                        int timeout_seconds = XERO_LISTEN_SECONDS, int* has_code = nullptr);
// Port of the redirect listener: 9998, or the test override in the
// environment variable CV_XERO_REDIRECT_PORT.
int xero_redirect_port();

// Digest proxy authentication (exposed for tests): the Proxy-Authorization
// header line for a challenge, or an empty text with the error in err. body
// is the request's body, which qop auth-int hashes (RFC 2617).
std::string xero_digest_header(XEROCONTEXT ctx, const std::string& challenge, const char* host,
                               int port, const char* user, const char* pass,
                               const std::string& body, unsigned long cnonce_time,
                               std::string& err);
