// Feeds arbitrary bytes, as what a server sends, to the HTTP reply reader
// (status line, headers, fixed-length, chunked and to-close bodies). The
// reader only reads through TLS, so each input goes over a TLS session held
// in memory: a server end (self-signed key made once) writes the bytes and
// closes, and the reader's context owns the client end. No socket, no
// network. Nothing may crash or leak, whatever the input.
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "net/http.h"
#include "net/tls.h"

namespace {

// The two ends' TLS settings, made once.
struct Endpoints {
    SSL_CTX* server = nullptr;
    SSL_CTX* client = nullptr;

    Endpoints() {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = X509_new();
        if (!key || !cert) abort();
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 365);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        if (!X509_sign(cert, key, EVP_sha256())) abort();
        server = SSL_CTX_new(TLS_server_method());
        client = SSL_CTX_new(TLS_client_method());
        if (!server || !client || SSL_CTX_use_certificate(server, cert) != 1 ||
            SSL_CTX_use_PrivateKey(server, key) != 1)
            abort();
        // No tickets: nothing follows the handshake but the reply itself.
        SSL_CTX_set_num_tickets(server, 0);
        SSL_CTX_set_verify(client, SSL_VERIFY_NONE, nullptr);
        X509_free(cert);
        EVP_PKEY_free(key);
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
