// Feeds arbitrary bytes, as what a server sends, to the HTTP reply reader
// (status line, headers, fixed-length, chunked and to-close bodies). The
// reader only reads through TLS, so each input goes over a TLS session held
// in memory: a server end (pre-shared key, no certificate) writes the bytes and
// closes, and the reader's context owns the client end. No socket, no
// network. Nothing may crash or leak, whatever the input.
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "net/http.h"
#include "net/tls.h"

namespace {

// A pre-shared key both ends know: a TLS 1.2 PSK suite has no public-key
// step, so the handshake costs a few hashes and the fuzzer spends its time
// in the reply reader rather than in key exchange.
const unsigned char kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

unsigned int client_key(SSL*, const char*, char* identity, unsigned int max_identity,
                        unsigned char* psk, unsigned int max_psk) {
    if (max_identity < 5 || max_psk < sizeof kKey) return 0;
    memcpy(identity, "fuzz", 5);
    memcpy(psk, kKey, sizeof kKey);
    return sizeof kKey;
}

unsigned int server_key(SSL*, const char*, unsigned char* psk, unsigned int max_psk) {
    if (max_psk < sizeof kKey) return 0;
    memcpy(psk, kKey, sizeof kKey);
    return sizeof kKey;
}

// The two ends' TLS settings, made once.
struct Endpoints {
    SSL_CTX* server = nullptr;
    SSL_CTX* client = nullptr;

    Endpoints() {
        server = SSL_CTX_new(TLS_server_method());
        client = SSL_CTX_new(TLS_client_method());
        if (!server || !client) abort();
        for (SSL_CTX* end : {server, client}) {
            if (SSL_CTX_set_max_proto_version(end, TLS1_2_VERSION) != 1 ||
                SSL_CTX_set_cipher_list(end, "PSK-AES128-GCM-SHA256") != 1)
                abort();
        }
        SSL_CTX_set_psk_client_callback(client, client_key);
        SSL_CTX_set_psk_server_callback(server, server_key);
        SSL_CTX_set_verify(client, SSL_VERIFY_NONE, nullptr);
    }
    ~Endpoints() {
        SSL_CTX_free(server);
        SSL_CTX_free(client);
    }
};

// Moves everything written to from into to.
void pump(BIO* from, BIO* to) {
    char buf[16384];
    int n;
    while ((n = BIO_read(from, buf, sizeof buf)) > 0)
        if (BIO_write(to, buf, n) != n) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 18) return 0;
    static Endpoints ends;

    // Memory pipes; each SSL owns its two BIOs.
    BIO* client_in = BIO_new(BIO_s_mem());
    BIO* client_out = BIO_new(BIO_s_mem());
    BIO* server_in = BIO_new(BIO_s_mem());
    BIO* server_out = BIO_new(BIO_s_mem());
    SSL* client = SSL_new(ends.client);
    SSL* server = SSL_new(ends.server);
    if (!client || !server || !client_in || !client_out || !server_in || !server_out) abort();
    SSL_set_bio(client, client_in, client_out);
    SSL_set_bio(server, server_in, server_out);
    SSL_set_connect_state(client);
    SSL_set_accept_state(server);

    bool client_done = false, server_done = false;
    for (int round = 0; round < 16 && !(client_done && server_done); round++) {
        if (!client_done) client_done = SSL_do_handshake(client) == 1;
        pump(client_out, server_in);
        if (!server_done) server_done = SSL_do_handshake(server) == 1;
        pump(server_out, client_in);
    }
    if (!client_done || !server_done) abort();

    size_t sent = 0;
    while (sent < size) {
        int n = SSL_write(server, data + sent, static_cast<int>(size - sent));
        if (n <= 0) abort();
        sent += static_cast<size_t>(n);
    }
    SSL_shutdown(server);
    pump(server_out, client_in);
    // From here an empty pipe reads as the end of the connection, not "try
    // again".
    BIO_set_mem_eof_return(client_in, 0);
    SSL_free(server);

    XeroContextPtr ctx = xero_new_context();
    auto session = std::make_unique<ctx_info>();
    session->ssl = client;
    ctx->ssl_info = session.release();  // the context's from here on
    ResponsePtr resp = xero_response_read(ctx.get());
    (void)xero_response_code(resp.get());
    xero_release_response(resp);
    xero_release_context(ctx);
    return 0;
}
