// Byte transport under the HTTP client: TCP connections, directly or through
// an HTTP proxy's CONNECT tunnel (Basic or Digest proxy authentication),
// keep-alive, URL host/port splitting and the one-shot
// loopback listener that receives the browser's OAuth 2 redirect.
//
// Order of calls: connect_to_socket -> xero_ssl_handshake (tls.h) -> ... ->
// disconnect_from_socket. Failures post their text through post_xero_error
// (SQLSTATE 08001) and return XERO_ERR_SOCKET.
#pragma once

#include <string>

#include "net/http.h"

constexpr int XERO_PERSIST_SECONDS = 360;
constexpr int XERO_LISTEN_SECONDS = 60;
constexpr int MAXMSG = 4095;
// Default port of the loopback redirect listener.
constexpr int XERO_REDIRECT_PORT = 9998;

[[nodiscard]] int connect_to_socket(XEROCONTEXT ctx, const char* address, unsigned short port,
                                    int persist, const char* proxy_address,
                                    unsigned short proxy_port, const char* proxy_user,
                                    const char* proxy_pass);
void disconnect_from_socket(XEROCONTEXT ctx);
void disconnect_if_needed(XEROCONTEXT ctx);

// Host of an http(s) URL (empty result: not such a URL) and its port.
std::string xero_extract_host(const char* endpoint, unsigned short* port);
// Path part of an http(s) URL ("/" when none).
std::string xero_extract_path(const char* endpoint);
// Host header value for a URL: the host, with ":port" when not the default.
std::string xero_host_header(const char* url);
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
// The port the open listener is bound to (the one the system chose when
// opened on port 0); 0 when none is open.
int xero_listen_port(XEROCONTEXT ctx);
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
