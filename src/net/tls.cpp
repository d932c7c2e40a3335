// TLS sessions over the context's socket (OpenSSL 3).
//
// The server certificate is always verified against the trust store (the
// context's `cert` file or directory, else the platform default) and its name
// or address against the host connected to. A failed verification fails the
// handshake with the message of its code; with dont_verify_ssl it is only
// logged. Writes block SIGPIPE for their duration so that a connection closed
// by the server gives an error result instead of killing the application.
#include "net/tls.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include "net/socket.h"

// Drops this object's reference to the SSL_CTX. OpenSSL counts references and every session made
// by SSL_new holds one of its own, so a live session keeps working after its env_info is gone.
// ssl_mth points to static data and is not freed.
env_info::~env_info() {
    if (ssl_ctx) SSL_CTX_free(ssl_ctx);
}

// Frees the session together with the certificate store handed to it. The socket stays open,
// because SSL_set_fd attaches it without taking over closing it. ssl is null when the handshake
// failed before SSL_new.
ctx_info::~ctx_info() {
    if (ssl) SSL_free(ssl);
}

namespace {

// Blocks SIGPIPE in this thread while alive and discards one raised meanwhile.
class SigpipeGuard {
  public:
    // Notes whether a SIGPIPE was pending before blocking it. Standard signals do not queue, so an
    // earlier one and one raised under the guard could not be told apart later; the destructor
    // leaves the signal alone in that case.
    SigpipeGuard() {
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE);
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &block, &old_);
    }
    ~SigpipeGuard() {
        if (!was_pending_) {
            sigset_t pending;
            sigemptyset(&pending);
            sigpending(&pending);
            // A SIGPIPE raised under the guard must be consumed before the old mask returns;
            // otherwise unblocking would deliver it and, by default, end the process.
            if (sigismember(&pending, SIGPIPE)) {
                sigset_t pipe;
                sigemptyset(&pipe);
                sigaddset(&pipe, SIGPIPE);
                // With a zero timeout sigtimedwait takes the pending signal and returns at once
                // instead of waiting.
                struct timespec zero = {0, 0};
                sigtimedwait(&pipe, nullptr, &zero);
            }
        }
        // Puts back the saved mask instead of unblocking SIGPIPE, so a caller that had it blocked
        // already keeps it blocked.
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

  private:
    sigset_t old_;
    bool was_pending_ = false;
};

// One verification result of OpenSSL: failure is posted when it ends the handshake, logged is
// written instead when dont_verify_ssl lets the connection go on.
struct VerifyText {
    long code;
    const char* failure;
    const char* logged;
};

// Searched by code after the handshake. A code without a row fails the connection even with
// dont_verify_ssl, so adding a row also makes that code one the option can pass over. Two codes
// share the text about the local issuer certificate; only their logged texts tell them apart.
const VerifyText verify_texts[] = {
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT, "SSL Provider: unable to get issuer certificate",
     "Connection was encrypted but unable to get issuer certificate "
     "(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT)"},
    {X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE,
     "SSL Provider: unable to decrypt certificate's signature",
     "Connection was encrypted but unable to decrypt certificate's signature "
     "(X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE)"},
    {X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY,
     "SSL Provider: unable to decode issuer public key",
     "Connection was encrypted but unable to decode issuer public key "
     "(X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY)"},
    {X509_V_ERR_CERT_SIGNATURE_FAILURE, "SSL Provider: certificate signature failure",
     "Connection was encrypted but certificate signature failure "
     "(X509_V_ERR_CERT_SIGNATURE_FAILURE)"},
    {X509_V_ERR_CERT_NOT_YET_VALID, "SSL Provider: certificate is not yet valid",
     "Connection was encrypted but certificate is not yet valid (X509_V_ERR_CERT_NOT_YET_VALID)"},
    {X509_V_ERR_CERT_HAS_EXPIRED, "SSL Provider: certificate has expired",
     "Connection was encrypted but certificate has expired (X509_V_ERR_CERT_HAS_EXPIRED)"},
    {X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD,
     "SSL Provider: format error in certificate's notBefore field",
     "Connection was encrypted but format error in certificate's notBefore field"},
    {X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD,
     "SSL Provider: format error in certificate's notAfter field",
     "Connection was encrypted but format error in certificate's notAfter field"},
    {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, "SSL Provider: self signed certificate",
     "Connection was encrypted but self signed certificate"},
    {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, "SSL Provider: unable to get local issuer certificate",
     "Connection was encrypted but unable to get local issuer certificate "
     "(X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN)"},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY,
     "SSL Provider: unable to get local issuer certificate",
     "Connection was encrypted but unable to get local issuer certificate "
     "(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY)"},
    {X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE,
     "SSL Provider: unable to verify the first certificate",
     "Connection was encrypted but unable to verify the first certificate"},
    {X509_V_ERR_INVALID_CA, "SSL Provider: invalid CA certificate",
     "Connection was encrypted but invalid CA certificate"},
    {X509_V_ERR_PATH_LENGTH_EXCEEDED, "SSL Provider: path length constraint exceeded",
     "Connection was encrypted but path length constraint exceeded"},
    {X509_V_ERR_INVALID_PURPOSE, "SSL Provider: unsupported certificate purpose",
     "Connection was encrypted but unsupported certificate purpose"},
    {X509_V_ERR_CERT_UNTRUSTED, "SSL Provider: certificate not trusted",
     "Connection was encrypted but certificate not trusted"},
    {X509_V_ERR_CERT_REJECTED, "SSL Provider: certificate rejected",
     "Connection was encrypted but certificate rejected"},
    {X509_V_ERR_KEYUSAGE_NO_CERTSIGN,
     "SSL Provider: key usage does not include certificate signing",
     "Connection was encrypted but key usage does not include certificate signing"},
    // The certificate is checked against the host connected to as well.
    {X509_V_ERR_HOSTNAME_MISMATCH, "SSL Provider: certificate does not match the host name",
     "Connection was encrypted but certificate does not match the host name"},
    {X509_V_ERR_IP_ADDRESS_MISMATCH, "SSL Provider: certificate does not match the host address",
     "Connection was encrypted but certificate does not match the host address"},
};

// Empties this thread's OpenSSL error queue, oldest entry first, posting and logging each one.
// Callers post their own summary beforehand, so the details follow it.
void drain_errors(XEROCONTEXT ctx) {
    unsigned long e;
    while ((e = ERR_get_error()) != 0) {
        char text[256];
        ERR_error_string_n(e, text, sizeof text);
        // The mask keeps the native code non-negative as an int. OpenSSL 3 marks system errors
        // with the top bit: 0x8000006F becomes 0x6F, which is errno 111.
        post_xero_error(ctx, ERROR_08001, static_cast<int>(e & 0x7FFFFFFF), "SSL error '%s'", text);
        XLOG(ctx, LOG_ERROR, "SSL error '%s'", text);
    }
}

// Common exit for a handshake that fails after the session object exists. ctx->ssl_info points to
// the same object as holder, so it is cleared along with it; left set, it would be freed again by
// the next handshake or disconnect. The caller posts the error text first.
int fail(XEROCONTEXT ctx, std::unique_ptr<ctx_info>& holder) {
    holder.reset();
    ctx->ssl_info = nullptr;
    return XERO_ERR_PROTOCOL;
}

bool is_ip_address(const std::string& host) {
    unsigned char buf[16];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace

// Builds the settings shared by later sessions. Returns null when OpenSSL gives no method or
// context, and the handshake turns a null environment into a posted error.
TlsEnvPtr xero_ssl_init() {
    static std::once_flag once;
    std::call_once(once, [] {
        OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    });
    auto env = std::make_unique<env_info>();
    env->ssl_mth = TLS_client_method();
    if (!env->ssl_mth) return nullptr;
    env->ssl_ctx = SSL_CTX_new(env->ssl_mth);
    if (!env->ssl_ctx) return nullptr;
    SSL_CTX_set_options(env->ssl_ctx, SSL_OP_NO_SSLv2 | SSL_OP_NO_SSLv3 | SSL_OP_NO_COMPRESSION |
                                          SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS);
    // SSL_new copies the context's settings, so this floor and the options around it must be in
    // place before the first session is made. Servers that offer nothing above TLS 1.1 fail the
    // handshake.
    SSL_CTX_set_min_proto_version(env->ssl_ctx, TLS1_2_VERSION);
    // Makes SSL_shutdown mark the session closed without sending a close_notify or waiting for the
    // server's.
    SSL_CTX_set_quiet_shutdown(env->ssl_ctx, 1);
    // Platform trust store, used by sessions for which ctx->cert is empty.
    SSL_CTX_set_default_verify_paths(env->ssl_ctx);
    return env;
}

// Safe to repeat: resetting an empty pointer does nothing. The result is 0 in every case.
int xero_ssl_term(TlsEnvPtr& env) {
    env.reset();
    return 0;
}

// Runs after the socket is connected. On success ctx->ssl_info owns the new session; on failure it
// is null and the error is posted, except that a missing environment returns before an older
// session is touched.
int xero_ssl_handshake(XEROCONTEXT ctx, env_info* env) {
    XLOG(ctx, LOG_ENTRY, "xero_ssl_handshake");
    // ssl_setup is set only by a successful handshake on a persisting context, so the session in
    // ctx->ssl_info is reused and env is not looked at.
    if (ctx->persisting && ctx->ssl_setup) {
        XLOG(ctx, LOG_DETAIL, "Skip SSL handshake (Persistent)");
        return XERO_OK;
    }
    XLOG(ctx, LOG_DETAIL, "Starting SSL handshake");
    // Borrowed, not owned: the caller keeps env alive while the context refers to it.
    ctx->conn.ssl_env = env;
    if (!env || !env->ssl_ctx) {
        post_xero_error(ctx, ERROR_08001, 0, "Required SSL (no ssl_info)");
        XLOG(ctx, LOG_ERROR, "Required SSL (no ssl_info)");
        return XERO_ERR_PROTOCOL;
    }
    if (ctx->ssl_info) {
        // A session left over from an earlier connection.
        std::unique_ptr<ctx_info> old(ctx->ssl_info);
        ctx->ssl_info = nullptr;
    }
    std::unique_ptr<ctx_info> holder;
    try {
        holder = std::make_unique<ctx_info>();
    } catch (const std::bad_alloc&) {
        post_xero_error(ctx, ERROR_HY001, 0, "");
        XLOG(ctx, LOG_ERROR, "failed to allocate ssl_info");
        return XERO_ERR_PROTOCOL;
    }
    // The context sees the session while it is being set up, but holder still owns it. Each exit
    // below goes through fail(), which clears both, or through release(), which leaves the context
    // as sole owner.
    ctx->ssl_info = holder.get();

    // Stays null without a configured certificate path; the session then verifies against the
    // environment's default store. A configured store replaces that default for this session and
    // does not add to it.
    X509_STORE* store = nullptr;
    if (!xero_string_empty(ctx->cert)) {
        std::string path = xero_string_to_cstr(ctx->cert.get());
        XLOG(ctx, LOG_DETAIL, "Loading Certificate file '%S'", ctx->cert.get());
        struct stat st;
        bool dir = false;
        // A path that cannot be examined is still tried as a file, so the loader reports the
        // failure and its OpenSSL details are drained below.
        if (stat(path.c_str(), &st) != 0)
            XLOG(ctx, LOG_DETAIL, "file not found, treating as file");
        else if (S_ISDIR(st.st_mode)) {
            XLOG(ctx, LOG_DETAIL, "file found, treating as directory");
            dir = true;
        } else {
            XLOG(ctx, LOG_DETAIL, "file found, treating as file");
        }
        store = X509_STORE_new();
        // A directory is only registered here; its certificates are looked up by hashed file name
        // during verification. A file is read at once, so a bad one fails on this line.
        bool ok = store && (dir ? X509_STORE_load_path(store, path.c_str())
                                : X509_STORE_load_file(store, path.c_str()));
        if (!ok) {
            if (store) X509_STORE_free(store);
            post_xero_error(ctx, ERROR_08001, 0, "Loading Certificate file '%S' failed",
                            ctx->cert.get());
            XLOG(ctx, LOG_ERROR, "Loading Certificate file '%S' failed", ctx->cert.get());
            drain_errors(ctx);
            return fail(ctx, holder);
        }
    }
    holder->ssl = SSL_new(env->ssl_ctx);
    if (!holder->ssl) {
        // No session exists to take over the store yet, so it is freed by hand. Once it is handed
        // over below, freeing the session is enough.
        if (store) X509_STORE_free(store);
        post_xero_error(ctx, ERROR_08001, 0, "Required SSL (failed to allocate SSL)");
        XLOG(ctx, LOG_ERROR, "Required SSL (failed to allocate SSL)");
        return fail(ctx, holder);
    }
    SSL* ssl = holder->ssl;
    if (store) SSL_set0_verify_cert_store(ssl, store);  // the session owns it now
    XLOG(ctx, LOG_DETAIL, "SSLEAY_VERSION: '%s'", OpenSSL_version(OPENSSL_VERSION));
    XLOG(ctx, LOG_DETAIL, "SSLEAY_CFLAGS: '%s'", OpenSSL_version(OPENSSL_CFLAGS));
    XLOG(ctx, LOG_DETAIL, "SSLEAY_BUILT_ON: '%s'", OpenSSL_version(OPENSSL_BUILT_ON));
    XLOG(ctx, LOG_DETAIL, "SSLEAY_PLATFORM: '%s'", OpenSSL_version(OPENSSL_PLATFORM));
    if (!SSL_set_ssl_method(ssl, env->ssl_mth)) {
        post_xero_error(ctx, ERROR_08001, 0, "Setting SSLv23 failed");
        XLOG(ctx, LOG_ERROR, "Setting SSLv23 failed");
        drain_errors(ctx);
        return fail(ctx, holder);
    }
    if (!xero_string_empty(ctx->entropy)) {
        std::string path = xero_string_to_cstr(ctx->entropy.get());
        XLOG(ctx, LOG_DETAIL, "Loading entropy from '%S'", ctx->entropy.get());
        // Reads at most 1024 bytes into the random generator. An empty file gives 0 and is treated
        // as a failure, like an unreadable one.
        int n = RAND_load_file(path.c_str(), 1024);
        if (n <= 0) {
            post_xero_error(ctx, ERROR_08001, 0, "Loading entropy from '%S' failed",
                            ctx->entropy.get());
            XLOG(ctx, LOG_ERROR, "Loading entropy from '%S' failed", ctx->entropy.get());
            return fail(ctx, holder);
        }
        XLOG(ctx, LOG_DETAIL, "Entropy seeded with %d bytes", n);
    }
    if (!xero_string_empty(ctx->cypher)) {
        std::string list = xero_string_to_cstr(ctx->cypher.get());
        XLOG(ctx, LOG_DETAIL, "Setting cypher list to '%s'", list.c_str());
        // Governs TLS 1.2 and older suites; OpenSSL configures the TLS 1.3 suites separately, so
        // they stay at their defaults.
        if (!SSL_set_cipher_list(ssl, list.c_str())) {
            post_xero_error(ctx, ERROR_08001, 0, "Setting cypher list to '%S' failed",
                            ctx->cypher.get());
            XLOG(ctx, LOG_ERROR, "Setting cypher list to '%S' failed", ctx->cypher.get());
            ERR_clear_error();
            return fail(ctx, holder);
        }
    }
    if (!xero_string_empty(ctx->pkey)) {
        std::string path = xero_string_to_cstr(ctx->pkey.get());
        XLOG(ctx, LOG_DETAIL, "Loading Private Key file '%S'", ctx->pkey.get());
        if (SSL_use_PrivateKey_file(ssl, path.c_str(), SSL_FILETYPE_PEM) != 1) {
            post_xero_error(ctx, ERROR_08001, 0, "Loading Private Key file '%S' failed",
                            ctx->pkey.get());
            XLOG(ctx, LOG_ERROR, "Loading Private Key file '%S' failed", ctx->pkey.get());
            drain_errors(ctx);
            return fail(ctx, holder);
        }
    }
    // Name the server (SNI) and check its certificate against that name.
    const std::string& host = ctx->conn.host;
    if (!host.empty()) {
        // SNI carries DNS names only, so an address is registered for the certificate check alone.
        // Both branches must run before SSL_connect, and a mismatch then shows up as one of the
        // two mismatch codes in verify_texts.
        if (is_ip_address(host)) {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
        } else {
            SSL_set_tlsext_host_name(ssl, host.c_str());
            SSL_set1_host(ssl, host.c_str());
        }
    }
    SSL_set_fd(ssl, ctx->socket);
    // SSL_get_error consults this thread's error queue, so an entry left by earlier work could
    // make it misreport the outcome of SSL_connect.
    ERR_clear_error();
    int rc;
    {
        SigpipeGuard guard;
        rc = SSL_connect(ssl);
    }
    if (rc == 1) {
        XLOG(ctx, LOG_DETAIL, "Connected!!!");
        // No verify mode is set, and OpenSSL's client default completes the handshake even when
        // the certificate fails verification. A return of 1 therefore proves only encryption; this
        // result is what decides whether the server is accepted.
        long v = SSL_get_verify_result(ssl);
        if (v != X509_V_OK) {
            const VerifyText* t = nullptr;
            for (const auto& row : verify_texts)
                if (row.code == v) t = &row;
            if (!t) {
                post_xero_error(ctx, ERROR_08001, 0,
                                "SSL connection failed, verify cert returned %d",
                                static_cast<int>(v));
                XLOG(ctx, LOG_ERROR, "SSL connection failed, verify cert returned %d",
                     static_cast<int>(v));
                return fail(ctx, holder);
            }
            if (!ctx->dont_verify_ssl) {
                post_xero_error(ctx, ERROR_08001, 0, "%s", t->failure);
                XLOG(ctx, LOG_ERROR, "%s", t->failure);
                return fail(ctx, holder);
            }
            XLOG(ctx, LOG_DETAIL, "%s", t->logged);
        }
        char desc[256] = "";
        SSL_CIPHER_description(SSL_get_current_cipher(ssl), desc, sizeof desc);
        std::string printable;
        // OpenSSL ends the description with a newline; keeping printable characters only makes it
        // a single log line.
        for (char* c = desc; *c; c++)
            if (isprint(static_cast<unsigned char>(*c))) printable += *c;
        XLOG(ctx, LOG_DETAIL, "SSL using cypher '%s'", printable.c_str());
        // Lets the next handshake on this persisting context return early.
        if (ctx->persisting) ctx->ssl_setup = 1;
        ctx->ssl_info = holder.release();  // the context owns the session now
        return XERO_OK;
    }
    int kind = SSL_get_error(ssl, rc);
    // The server ended the TLS session in an orderly way, with a close_notify, before the
    // handshake was complete.
    if (kind == SSL_ERROR_ZERO_RETURN) {
        XLOG(ctx, LOG_ERROR, "SSL Shutdown, reason %d", kind);
        post_xero_error(ctx, ERROR_08001, 0, "SSL connection closed by the server");
        drain_errors(ctx);
        return fail(ctx, holder);
    }
    XLOG(ctx, LOG_ERROR, "SSL connect status %d", kind);
    if (kind == SSL_ERROR_SYSCALL) {
        int e = errno;
        if (e == ENOENT)
            post_xero_error(ctx, ERROR_08001, 0,
                            "SSL connection failed in syscall (errno=%d, there may be no source of "
                            "entropy on this system, consult OpenSSL documentation)",
                            e);
        else
            post_xero_error(ctx, ERROR_08001, 0, "SSL connection failed in syscall (errno=%d)", e);
        XLOG(ctx, LOG_ERROR, "Required SSL (unexpected status, syscall %d)", e);
    } else {
        post_xero_error(ctx, ERROR_08001, 0, "SSL connection failed");
        XLOG(ctx, LOG_ERROR, "Required SSL (unexpected status)");
    }
    drain_errors(ctx);
    return fail(ctx, holder);
}

// Returns the number of bytes read, which may be less than len, or zero or less at the end of the
// stream or on failure. Without a session it returns -1 and posts nothing.
int xero_ssl_read(XEROCONTEXT ctx, char* buf, int len) {
    if (!ctx->ssl_info || !ctx->ssl_info->ssl) return -1;
    for (;;) {
        // Cleared on each pass so that an EAGAIN left by an earlier call is not taken for a
        // timeout below.
        errno = 0;
        int rc = SSL_read(ctx->ssl_info->ssl, buf, len);
        if (rc > 0) return rc;
        int kind = SSL_get_error(ctx->ssl_info->ssl, rc);
        // An interrupted system call is the one case that tries again; every other result leaves
        // the loop.
        if (kind == SSL_ERROR_SYSCALL && errno == EINTR) continue;
        // EAGAIN here means the socket gave up waiting for data. It is the only read failure that
        // posts a text; for others the caller has just the return value.
        if ((kind == SSL_ERROR_WANT_READ || kind == SSL_ERROR_SYSCALL) &&
            (errno == EAGAIN || errno == EWOULDBLOCK)) {
            post_xero_error(ctx, ERROR_08001, 0, "Timed out after %d ms waiting for the server",
                            ctx->io_timeout_ms);
            XLOG(ctx, LOG_ERROR, "%s", ctx->last_error);
        }
        // Leaves the queue empty so that the next TLS call on this thread is judged by its own
        // errors.
        ERR_clear_error();
        return rc;
    }
}

// Returns SSL_write's result, or -1 without a session. It posts no error text, so the caller
// reports a failure. The packet is logged before the session check and can appear in the log
// without having been sent.
int xero_ssl_send(XEROCONTEXT ctx, const char* buf, int len) {
    if (xero_log_enabled(ctx, LOG_PKT))
        log_pkt(ctx, __FILE_NAME__, __LINE__, LOG_DETAIL, buf, static_cast<size_t>(len),
                "Send Request");
    if (!ctx->ssl_info || !ctx->ssl_info->ssl) return -1;
    SigpipeGuard guard;
    int rc = SSL_write(ctx->ssl_info->ssl, buf, len);
    if (rc <= 0) ERR_clear_error();
    return rc;
}

// Does nothing while the context is persisting: the session and ssl_setup survive for the next
// request. To really end such a session, persisting must be cleared first.
int xero_ssl_disconnect(XEROCONTEXT ctx) {
    if (ctx->persisting) return 0;
    if (ctx->ssl_info) {
        // Takes ownership back from the context, so the session is freed when this block ends,
        // after the shutdown below.
        std::unique_ptr<ctx_info> holder(ctx->ssl_info);
        ctx->ssl_info = nullptr;
        if (holder->ssl) {
            SigpipeGuard guard;
            SSL_shutdown(holder->ssl);
        }
    }
    // Reset even when there was no session, so the next handshake cannot be skipped.
    ctx->ssl_setup = 0;
    ERR_clear_error();
    return 0;
}
