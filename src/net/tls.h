// TLS sessions over a context's socket (tls.cpp, OpenSSL 3).
//
// Order of calls: xero_ssl_init (once per owner) -> connect_to_socket
// (socket.h) -> xero_ssl_handshake -> xero_ssl_send / xero_ssl_read ... ->
// xero_ssl_disconnect -> disconnect_from_socket; the environment goes with
// its owner. Failures post their text through post_xero_error (SQLSTATE
// 08001) and return XERO_ERR_PROTOCOL.
#pragma once

#include <memory>

#include "net/http.h"

struct ssl_st;
struct ssl_ctx_st;
struct ssl_method_st;

// TLS environment: method and library context, one per owner.
struct env_info {
    const ssl_method_st* ssl_mth = nullptr;
    ssl_ctx_st* ssl_ctx = nullptr;
    ~env_info();
};
using TlsEnvPtr = std::unique_ptr<env_info>;

// TLS session of an open connection.
struct ctx_info {
    ssl_st* ssl = nullptr;
    ~ctx_info();
};

// Null when the TLS library cannot be set up.
TlsEnvPtr xero_ssl_init();
// Releases the environment (the pointer becomes null); 0.
int xero_ssl_term(TlsEnvPtr& env);
[[nodiscard]] int xero_ssl_handshake(XEROCONTEXT ctx, env_info* env);
int xero_ssl_read(XEROCONTEXT ctx, char* buf, int len);
int xero_ssl_send(XEROCONTEXT ctx, const char* buf, int len);
int xero_ssl_disconnect(XEROCONTEXT ctx);
