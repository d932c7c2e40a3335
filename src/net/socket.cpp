// TCP connections, the proxy tunnel and the loopback redirect listener.
//
// Direct: resolve (IPv4), connect, optionally keep the connection for 360
// seconds. A kept connection is checked before reuse: if the server has
// closed it (or sent anything unasked, such as a TLS close alert) it is
// dropped and a new one opened, so an idle-timeout on the server side never
// fails the next request.
// Proxy: connect to the proxy, CONNECT host:port; on 407 answer the Basic or
// Digest (RFC 2617, MD5) challenge once, on a fresh connection when the proxy
// closed the first one.
#include "net/socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/tls.h"

namespace {

// Opens, reuses and closes the one socket a context holds, directly or through a proxy tunnel, and
// receives a single redirect request on a local port. connect_to_socket records the target in
// ctx->conn, then reuses a kept connection or opens one with open_tcp; connect_via_proxy adds the
// CONNECT exchange. While ctx->persisting is set, disconnect_from_socket leaves the connection
// open; drop_kept and disconnect_if_needed really close it. The listener uses the same socket
// field, first for the listening and then for the accepted descriptor.
void set_io_timeout(int fd, int ms) {
    if (ms <= 0) return;
    struct timeval tv;
    // Splits the milliseconds: 30500 becomes 30 seconds and 500000 microseconds. Values of 0 or
    // less have returned above and leave the socket without a time limit.
    tv.tv_sec = ms / 1000;
    tv.tv_usec = static_cast<suseconds_t>(ms % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Fills out with the first address found; the port is left for the caller to set. With post false
// the failure is reported by the result alone, as the listener wants it.
bool resolve_ipv4(XEROCONTEXT ctx, const char* host, struct sockaddr_in* out, bool post) {
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* res = nullptr;
    int rc = getaddrinfo(host, nullptr, &hints, &res);
    if (rc != 0) {
        if (post) {
            post_xero_error(ctx, ERROR_08001, 0, "Failed to find host address '%s' (%d)", host, rc);
            XLOG(ctx, LOG_ERROR, "Failed to find host address '%s' (%d)", host, rc);
        }
        return false;
    }
    if (!res) {
        if (post) {
            post_xero_error(ctx, ERROR_08001, 0, "Failed to find host address '%s'", host);
            XLOG(ctx, LOG_ERROR, "Failed to find host address '%s'", host);
        }
        return false;
    }
    // The AF_INET hint guarantees that the result is a sockaddr_in, so its size fits. The copy is
    // needed because the list is freed next.
    memcpy(out, res->ai_addr, sizeof *out);
    freeaddrinfo(res);
    return true;
}

// Opens a plain TCP connection into ctx->socket.
int open_tcp(XEROCONTEXT ctx, const char* host, unsigned short port) {
    struct sockaddr_in addr;
    if (!resolve_ipv4(ctx, host, &addr, true)) return XERO_ERR_SOCKET;
    addr.sin_port = htons(port);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        post_xero_error(ctx, ERROR_08001, 0, "Failed to create socket");
        XLOG(ctx, LOG_ERROR, "Failed to create socket");
        return XERO_ERR_SOCKET;
    }
    // Set before connecting, since on Linux the send timeout also limits connect.
    set_io_timeout(fd, ctx->io_timeout_ms);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        // Taken at once, because posting and logging may change errno.
        const char* why = strerror(errno);
        post_xero_error(ctx, ERROR_08001, 0, "OS Error: '%s'", why);
        XLOG(ctx, LOG_ERROR, "connect() returns OS Error '%s'", why);
        close(fd);
        ctx->socket = -1;
        return XERO_ERR_SOCKET;
    }
    int one = 1;
    // Sends small writes immediately instead of holding them back to be joined with later ones.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The descriptor enters the context only after the connection stands, so a failed attempt
    // never leaves a half-open one there.
    ctx->socket = fd;
    return XERO_OK;
}

// Closes whatever the persisting flag says and leaves that flag alone. Setting the field to -1
// turns a second call into a no-op.
void close_socket(XEROCONTEXT ctx) {
    if (ctx->socket < 0) return;
    XLOG(ctx, LOG_DETAIL, "Close connection");
    shutdown(ctx->socket, SHUT_RDWR);
    close(ctx->socket);
    ctx->socket = -1;
}

// A kept connection is usable when nothing is waiting to be read on it: an
// idle connection that is readable has been closed by the server (end of
// data, reset, or a TLS close alert before it).
bool kept_connection_alive(XEROCONTEXT ctx) {
    if (ctx->socket < 0) return false;
    struct pollfd p;
    p.fd = ctx->socket;
    p.events = POLLIN;
    p.revents = 0;
    // The zero timeout makes this a mere look. Hang-up and error are reported even though only
    // POLLIN was asked for, and a failing poll also counts as not alive.
    int rc = poll(&p, 1, 0);
    return rc == 0;
}

// The place a connection leads, for the reuse check of a kept connection.
std::string endpoint_of(const std::string& host, unsigned short port, const char* proxy_address,
                        unsigned short proxy_port) {
    // The proxy is part of the text, so "h:443" and "h:443 via p:8080" never match and a tunnel is
    // not taken for a direct connection.
    std::string e = host + ":" + std::to_string(port);
    if (proxy_address && *proxy_address)
        e += " via " + std::string(proxy_address) + ":" + std::to_string(proxy_port);
    return e;
}

void drop_kept(XEROCONTEXT ctx) {
    // Cleared first, because disconnect_from_socket would otherwise skip the close.
    ctx->persisting = 0;
    xero_ssl_disconnect(ctx);
    disconnect_from_socket(ctx);
}

// ---------------------------------------------------------------- proxy

int xero_connect_post(XEROCONTEXT ctx, const char* address, int port, const char* extra) {
    std::string req =
        "CONNECT " + std::string(address) + ":" + std::to_string(port) + " HTTP/1.1\r\n";
    req += "Host: " + std::string(address) + ":" + std::to_string(port) + "\r\n";
    req += "User-Agent: cvSOAP/1.0\r\n";
    if (extra) req += extra;
    req += "\r\n";
    size_t sent = 0;
    while (sent < req.size()) {
        // send may take only part of the data, so the loop goes on from the bytes already sent.
        // MSG_NOSIGNAL turns a connection closed by the proxy into an error instead of a SIGPIPE
        // that would end the process.
        ssize_t n = ::send(ctx->socket, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            post_xero_error(ctx, ERROR_08001, 0, "Send to proxy failed");
            return XERO_ERR_SOCKET;
        }
        sent += static_cast<size_t>(n);
    }
    if (xero_log_enabled(ctx, LOG_PKT))
        log_pkt(ctx, __FILE_NAME__, __LINE__, LOG_DETAIL, req.data(), req.size(), "Sent %d bytes",
                static_cast<int>(req.size()));
    return sent == req.size() ? 0 : XERO_ERR_SOCKET;
}

// One byte from the proxy: 1, 0 at close, -1 on error.
int recv_byte(XEROCONTEXT ctx, char* c) {
    // Reads single bytes so that nothing beyond the proxy's answer is taken from the socket; what
    // follows in the tunnel belongs to the next reader.
    for (;;) {
        ssize_t n = ::recv(ctx->socket, c, 1, 0);
        if (n == 1) return 1;
        if (n == 0) {
            post_xero_error(ctx, ERROR_08001, 0, "read failed (peer shutdown)");
            return 0;
        }
        if (errno == EINTR) {
            XLOG(ctx, LOG_DETAIL, "Recieved EINTR");
            continue;
        }
        post_xero_error(ctx, ERROR_08001, 0, "read failed");
        return -1;
    }
}

// What the CONNECT logic needs from one answer. A code of 0 means that no status was read, and
// close that the connection cannot carry a second request.
struct ProxyAnswer {
    int code = 0;
    std::string challenge;  // the Proxy-Authenticate value used
    std::string body;
    bool close = false;
};

ProxyAnswer xero_proxy_response_read(XEROCONTEXT ctx) {
    ProxyAnswer a;
    XLOG(ctx, LOG_DETAIL, "Reading Response");
    bool seen = false;
    long body_len = 0;
    std::vector<std::string> challenges;
    for (;;) {
        std::string line;
        int rc = 1;
        char c;
        // Lines are cut into pieces of at most 1023 characters; the rest of a longer one is read
        // as the next line.
        while (line.size() < 1023 && (rc = recv_byte(ctx, &c)) == 1) {
            if (c == '\r') continue;
            if (c == '\n') break;
            line += c;
        }
        if (line.size() >= 2) {
            seen = true;
            XLOG(ctx, LOG_ADDITIONAL, "%s", line.c_str());
            const char* l = line.c_str();
            if (line.size() > 4 && strncmp(l, "HTTP", 4) == 0) {
                const char* sp = strchr(l, ' ');
                // The number after the first blank: "HTTP/1.1 407 Proxy" gives 407.
                a.code = sp ? atoi(sp + 1) : 0;
            } else if (strncasecmp(l, "Proxy-Authenticate:", 19) == 0) {
                const char* v = l + 19;
                while (*v == ' ') v++;
                // All challenges are gathered, as a proxy may offer each scheme on a line of its
                // own.
                challenges.push_back(v);
            } else if (strncasecmp(l, "Content-Length:", 15) == 0) {
                body_len = strtol(l + 15, nullptr, 10);
            } else if (strncasecmp(l, "Connection:", 11) == 0 ||
                       strncasecmp(l, "Proxy-Connection:", 17) == 0) {
                if (strcasestr(l, "close")) a.close = true;
            }
        } else if (seen && rc == 1) {
            break;
        }
        // Tested after the line was evaluated, so a last line without a line end still counts.
        if (rc != 1) {
            a.close = true;
            break;
        }
    }
    // Prefer a challenge we can answer; Digest over Basic.
    for (const char* want : {"Digest", "Basic"}) {
        for (const auto& ch : challenges) {
            if (a.challenge.empty() && strncasecmp(ch.c_str(), want, strlen(want)) == 0 &&
                (ch.size() == strlen(want) || ch[strlen(want)] == ' '))
                a.challenge = ch;
        }
    }
    // With neither scheme on offer the first challenge is kept, so that the caller can name it in
    // its error.
    if (a.challenge.empty() && !challenges.empty()) a.challenge = challenges.front();
    // The body is taken off the socket because the second CONNECT may use the same connection;
    // left there, it would be read as the start of the next answer.
    if (body_len > 0 && body_len < 1000000) {
        char c;
        while (static_cast<long>(a.body.size()) < body_len && recv_byte(ctx, &c) == 1) a.body += c;
        if (xero_log_enabled(ctx, LOG_PKT))
            log_pkt(ctx, __FILE_NAME__, __LINE__, LOG_DETAIL, a.body.data(), a.body.size(),
                    "Respose Body");
    }
    return a;
}

// Gives 32 lower-case hex digits. Digest builds its outer hashes from this text form and not from
// the 16 raw bytes.
std::string md5_hex(const std::string& s) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(s.data(), s.size(), md, &n, EVP_md5(), nullptr);
    std::string hex;
    char b[3];
    for (unsigned i = 0; i < n; i++) {
        snprintf(b, sizeof b, "%02x", md[i]);
        hex += b;
    }
    return hex;
}

// Posts and logs a failure, closes the socket and returns the error, so callers can return its
// result directly. Both texts are format strings: with a code each needs one %d, without a code
// they must hold no conversion.
int proxy_fail(XEROCONTEXT ctx, const char* posted, const char* logged, int code = -1) {
    if (code >= 0) {
        post_xero_error(ctx, ERROR_08001, 0, posted, code);
        XLOG(ctx, LOG_ERROR, logged, code);
    } else {
        post_xero_error(ctx, ERROR_08001, 0, posted);
        XLOG(ctx, LOG_ERROR, logged);
    }
    close_socket(ctx);
    return XERO_ERR_SOCKET;
}

int connect_via_proxy(XEROCONTEXT ctx, const char* address, unsigned short port, int persist,
                      const char* proxy_address, unsigned short proxy_port, const char* proxy_user,
                      const char* proxy_pass) {
    XLOG(ctx, LOG_DETAIL, "Open proxy connection to '%s', %d, via '%s', %d", address,
         static_cast<int>(port), proxy_address, static_cast<int>(proxy_port));
    const std::string endpoint = endpoint_of(address, port, proxy_address, proxy_port);
    // The context has a single socket, so a kept connection that leads elsewhere or has ended must
    // be dropped before a new one is opened.
    if (ctx->persisting) {
        if (ctx->kept_endpoint == endpoint && kept_connection_alive(ctx)) {
            XLOG(ctx, LOG_DETAIL, "Connection persistent");
            // Tells the caller that no new connection was made.
            ctx->conn.reused = 1;
            return XERO_OK;
        }
        drop_kept(ctx);
    }
    // The request is sent only if the connection succeeded.
    if (open_tcp(ctx, proxy_address, proxy_port) != XERO_OK ||
        xero_connect_post(ctx, address, port, nullptr) != 0)
        return proxy_fail(ctx, "Conection to proxy failed", "connection to proxy failed");
    ProxyAnswer a = xero_proxy_response_read(ctx);
    // The proxy closed the connection or sent something without a status.
    if (a.code == 0)
        return proxy_fail(ctx, "Conection to proxy failed", "connection to proxy failed");
    if (a.code != 200) {
        if (a.code != 407)
            return proxy_fail(ctx, "Conection to proxy failed %d", "connection to proxy failed %d",
                              a.code);
        if (a.challenge.empty())
            return proxy_fail(ctx, "Proxy Auth requested, but no Scheme",
                              "Proxy Auth requested, but no Scheme");
        if (!proxy_user || !*proxy_user)
            return proxy_fail(ctx, "Proxy Auth requested, but no username",
                              "Proxy Auth requested, but no username");
        if (!proxy_pass || !*proxy_pass)
            return proxy_fail(ctx, "Proxy Auth requested, but no password",
                              "Proxy Auth requested, but no password");
        // The scheme is the text up to the first blank; a challenge without parameters is taken
        // whole.
        std::string scheme = a.challenge.substr(0, a.challenge.find(' '));
        if (scheme.size() > 127) scheme.resize(127);
        XLOG(ctx, LOG_DETAIL, "Auth Scheme: %s", scheme.c_str());
        std::string header;
        if (strcasecmp(scheme.c_str(), "Basic") == 0) {
            XLOG(ctx, LOG_DETAIL, "Basic Auth");
            std::string creds = std::string(proxy_user) + ":" + proxy_pass;
            if (creds.size() > 255) creds.resize(255);
            header = "Proxy-Authorization: Basic " + xero_base64_enc(creds.c_str()) + "\r\n";
        } else if (strcasecmp(scheme.c_str(), "Digest") == 0) {
            std::string err;
            // auth-int covers the body of our request, which a CONNECT has not.
            header = xero_digest_header(ctx, a.challenge, address, port, proxy_user, proxy_pass, "",
                                        static_cast<unsigned long>(time(nullptr)), err);
            // An empty header is the failure sign of xero_digest_header, with the reason in err.
            if (header.empty()) {
                // Swaps the first word for the log: "Conection to proxy failed - unknown qop" is
                // logged as "connection to proxy failed - unknown qop". This relies on each error
                // text of xero_digest_header beginning with that word.
                std::string logged = "connection" + err.substr(strlen("Conection"));
                return proxy_fail(ctx, err.c_str(), logged.c_str());
            }
        } else {
            post_xero_error(ctx, ERROR_08001, 0, "Proxy Auth: Unsupported Scheme >%s<",
                            scheme.c_str());
            XLOG(ctx, LOG_ERROR, "Proxy Auth: Unsupported Scheme >%s<", scheme.c_str());
            close_socket(ctx);
            return XERO_ERR_SOCKET;
        }
        // The proxy may close the connection with its 407: answer on a new one.
        if (a.close) {
            close_socket(ctx);
            if (open_tcp(ctx, proxy_address, proxy_port) != XERO_OK)
                return proxy_fail(ctx, "Conection to proxy failed", "connection to proxy failed");
        }
        if (xero_connect_post(ctx, address, port, header.c_str()) != 0)
            return proxy_fail(ctx, "Conection to proxy failed", "connection to proxy failed");
        ProxyAnswer b = xero_proxy_response_read(ctx);
        // A second 407 means the credentials were turned down. There is no further round, so wrong
        // ones cannot cause a loop.
        if (b.code == 407)
            return proxy_fail(ctx, "Conection to proxy failed %d (proxy credentials refused)",
                              "connection to proxy failed %d (proxy credentials refused)", b.code);
        if (b.code != 200)
            return proxy_fail(ctx, "Conection to proxy failed %d", "connection to proxy failed %d",
                              b.code);
    }
    // Marked as kept only once the tunnel stands, so a failed attempt is never offered for reuse.
    // ssl_setup returns to 0 because the new connection has had no TLS handshake.
    if (persist) {
        ctx->persisting = 1;
        ctx->ssl_setup = 0;
        ctx->kept_endpoint = endpoint;
    }
    return XERO_OK;
}

}  // namespace

// ---------------------------------------------------------------- digest

std::string xero_digest_header(XEROCONTEXT ctx, const std::string& challenge, const char* host,
                               int port, const char* user, const char* pass,
                               const std::string& body, unsigned long cnonce_time,
                               std::string& err) {
    // Filled from the name=value list that follows the scheme. The have_ flags tell a parameter
    // that was missing from one that was sent empty, which decides the form of the answer.
    std::string realm, nonce, qop, algorithm, opaque;
    bool have_qop = false, have_alg = false, have_opaque = false, stale = false;
    size_t p = challenge.find(' ');
    p = p == std::string::npos ? challenge.size() : p + 1;
    while (p < challenge.size()) {
        while (p < challenge.size() && isspace(static_cast<unsigned char>(challenge[p]))) p++;
        size_t eq = challenge.find('=', p);
        if (eq == std::string::npos) break;
        std::string name = challenge.substr(p, std::min<size_t>(eq - p, 127));
        while (!name.empty() && isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
        p = eq + 1;
        std::string value;
        bool quoted = false;
        if (p < challenge.size() && challenge[p] == '"') {
            quoted = true;
            // A quoted value runs to the next quote, so commas inside it do not split it:
            // qop="auth,auth-int" stays one value. Without a closing quote the rest of the
            // challenge is taken.
            size_t close = challenge.find('"', p + 1);
            if (close == std::string::npos) close = challenge.size();
            value = challenge.substr(p + 1, close - p - 1);
            p = close + 1;
            size_t comma = challenge.find(',', p);
            p = comma == std::string::npos ? challenge.size() : comma + 1;
        } else {
            // An unquoted value ends at the comma, and blanks before it are removed.
            size_t comma = challenge.find(',', p);
            size_t end = comma == std::string::npos ? challenge.size() : comma;
            value = challenge.substr(p, end - p);
            while (!value.empty() && isspace(static_cast<unsigned char>(value.back())))
                value.pop_back();
            p = comma == std::string::npos ? challenge.size() : comma + 1;
        }
        if (value.size() > 127) value.resize(127);
        if (name == "realm") {
            realm = value;
        } else if (name == "nonce") {
            nonce = value.substr(0, 63);
        } else if (name == "qop") {
            qop = value.substr(0, 63);
            have_qop = true;
        } else if (name == "algorithm") {
            algorithm = value.substr(0, 31);
            have_alg = true;
        } else if (name == "opaque" && quoted) {
            // Kept in order to be sent back unchanged, as the scheme requires.
            opaque = value;
            have_opaque = true;
        } else if (name == "stale") {
            stale = !quoted && value == "true";
        }
    }
    std::string uri = std::string(host) + ":" + std::to_string(port);
    char cnonce[32];
    // The client nonce comes from the time passed in, so the same arguments give the same header.
    snprintf(cnonce, sizeof cnonce, "%08lx", cnonce_time);
    // The count says how often the server's nonce has been used. Each challenge is answered once,
    // so it stays at 1.
    std::string nc = have_qop ? "00000001" : "";

    std::string ha1 = md5_hex(std::string(user) + ":" + realm + ":" + pass);
    if (have_alg && strcasecmp(algorithm.c_str(), "md5-sess") == 0) {
        // The session variant mixes both nonces into the first hash. A missing algorithm means
        // plain MD5 and keeps the hash from above.
        ha1 = md5_hex(ha1 + ":" + nonce + ":" + cnonce);
    } else if (have_alg && strcasecmp(algorithm.c_str(), "md5") != 0) {
        err = "Conection to proxy failed - unknown algorithm";
        return {};
    }
    std::string ha2;
    if (!have_qop || qop == "auth") {
        ha2 = md5_hex("CONNECT:" + uri);
    } else if (qop == "auth,auth-int") {
        ha2 = md5_hex("CONNECT:" + uri);
        // Of the two offers plain auth is chosen. The variable is rewritten because the response
        // hash and the header below must both name the one value in use.
        qop = "auth";
    } else if (qop == "auth-int") {
        // This form also covers the request body, which is the empty string for a CONNECT.
        ha2 = md5_hex("CONNECT:" + uri + ":" + md5_hex(body));
    } else {
        err = "Conection to proxy failed - unknown qop";
        return {};
    }
    std::string response =
        have_qop ? md5_hex(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2)
                 : md5_hex(ha1 + ":" + nonce + ":" + ha2);

    // The first hash is not among these lines: with it, responses for this user and realm can be
    // computed without the password.
    XLOG(ctx, LOG_ADDITIONAL, "Proxy Auth: Digest");
    XLOG(ctx, LOG_ADDITIONAL, "realm: \"%s\"", realm.c_str());
    XLOG(ctx, LOG_ADDITIONAL, "nonce: \"%s\"", nonce.c_str());
    XLOG(ctx, LOG_ADDITIONAL, "qop: \"%s\"", qop.c_str());
    XLOG(ctx, LOG_ADDITIONAL, "algorithm: \"%s\"", algorithm.c_str());
    XLOG(ctx, LOG_ADDITIONAL, "opaque: \"%s\"", opaque.c_str());
    XLOG(ctx, LOG_ADDITIONAL, "uri: \"%s\"", uri.c_str());
    XLOG(ctx, LOG_ADDITIONAL, "cnonce: \"%s\"", cnonce);
    XLOG(ctx, LOG_ADDITIONAL, "stale: %d", stale ? 1 : 0);
    XLOG(ctx, LOG_ADDITIONAL, "ncount: %s", nc.c_str());
    XLOG(ctx, LOG_ADDITIONAL, "HA2: %s", ha2.c_str());
    XLOG(ctx, LOG_ADDITIONAL, "response: %s", response.c_str());

    std::string h = "Proxy-Authorization: Digest ";
    h += "username=\"" + std::string(user) + "\", ";
    h += "realm=\"" + realm + "\", ";
    h += "nonce=\"" + nonce + "\", ";
    h += "uri=\"" + uri + "\", ";
    if (have_alg) h += "algorithm=" + algorithm + ", ";
    // Count and client nonce go out only together with qop, matching the form of the response
    // hash.
    if (have_qop) {
        h += "qop=" + qop + ", ";
        h += "nc=" + nc + ", ";
        h += "cnonce=\"" + std::string(cnonce) + "\", ";
    }
    h += "response=\"" + response + "\"";
    if (have_opaque) h += ", opaque=\"" + opaque + "\" ";
    h += "\r\n";
    return h;
}

// ---------------------------------------------------------------- public

int connect_to_socket(XEROCONTEXT ctx, const char* address, unsigned short port, int persist,
                      const char* proxy_address, unsigned short proxy_port, const char* proxy_user,
                      const char* proxy_pass) {
    XLOG(ctx, LOG_ENTRY, "connect_to_socket");
    auto& c = ctx->conn;
    // The target is recorded before any attempt, so ctx->conn describes the last one requested
    // even if it fails.
    c.host = address ? address : "";
    c.port = port;
    c.proxy_host = proxy_address ? proxy_address : "";
    c.proxy_port = proxy_port;
    c.proxy_user = proxy_user ? proxy_user : "";
    c.proxy_pass = proxy_pass ? proxy_pass : "";
    // Cleared here and set again only where a kept connection is taken over.
    c.reused = 0;
    if (proxy_address && *proxy_address)
        return connect_via_proxy(ctx, c.host.c_str(), port, persist, proxy_address, proxy_port,
                                 proxy_user, proxy_pass);
    XLOG(ctx, LOG_DETAIL, "Open connection to '%s', %d", c.host.c_str(), static_cast<int>(port));
    if (ctx->persisting) {
        // Reuse needs the same endpoint, an unexpired time limit and a quiet socket. The poll
        // comes last, so it is skipped when the cheaper tests already fail.
        if (ctx->kept_endpoint == endpoint_of(c.host, port, nullptr, 0) &&
            ctx->persisting_timeout >= time(nullptr) && kept_connection_alive(ctx)) {
            XLOG(ctx, LOG_DETAIL, "Connection persistent");
            c.reused = 1;
            return XERO_OK;
        }
        drop_kept(ctx);
    }
    // open_tcp overwrites the field, so a descriptor left by a connection that was not kept would
    // leak.
    if (ctx->socket >= 0) close_socket(ctx);
    int rc = open_tcp(ctx, c.host.c_str(), port);
    if (rc != XERO_OK) return rc;
    if (persist) {
        ctx->persisting = 1;
        ctx->ssl_setup = 0;
        // The limit runs from the opening; reusing the connection does not extend it.
        ctx->persisting_timeout = time(nullptr) + XERO_PERSIST_SECONDS;
        ctx->kept_endpoint = endpoint_of(c.host, port, nullptr, 0);
    }
    return XERO_OK;
}

// The normal end of a request. A kept connection stays open here for the next connect_to_socket to
// check.
void disconnect_from_socket(XEROCONTEXT ctx) {
    if (ctx->socket < 0) return;
    if (ctx->persisting) {
        XLOG(ctx, LOG_DETAIL, "Skip Close connection (Persisting)");
        return;
    }
    close_socket(ctx);
}

void disconnect_if_needed(XEROCONTEXT ctx) {
    if (ctx->ssl_info) {
        // The flag is lowered while TLS is taken down, so that step does not see a connection to
        // be kept. Afterwards the socket is closed in any case and the flag ends at 0.
        int keep = ctx->persisting;
        ctx->persisting = 0;
        xero_ssl_disconnect(ctx);
        ctx->persisting = keep;
    }
    close_socket(ctx);
    ctx->persisting = 0;
}

std::string xero_extract_host(const char* endpoint, unsigned short* port) {
    if (!endpoint) return {};
    const char* p;
    if (strncmp(endpoint, "https://", 8) == 0) {
        *port = HTTPS_DEFAULT_PORT;
        p = endpoint + 8;
    } else if (strncmp(endpoint, "http://", 7) == 0) {
        *port = HTTP_DEFAULT_PORT;
        p = endpoint + 7;
    } else {
        return {};
    }
    // The host ends at the first slash or colon, or at the end of the text.
    size_t n = strcspn(p, "/:");
    std::string host(p, n);
    if (p[n] == ':') *port = static_cast<unsigned short>(atoi(p + n + 1));
    return host;
}

// The result begins at the first slash after the scheme and includes a query; without a slash it
// is "/".
std::string xero_extract_path(const char* endpoint) {
    if (!endpoint) return "/";
    const char* p = endpoint;
    if (strncmp(p, "https://", 8) == 0)
        p += 8;
    else if (strncmp(p, "http://", 7) == 0)
        p += 7;
    const char* slash = strchr(p, '/');
    return slash ? slash : "/";
}

std::string xero_host_header(const char* url) {
    unsigned short port = 0;
    std::string host = xero_extract_host(url, &port);
    bool https = url && strncmp(url, "https://", 8) == 0;
    if ((https && port != HTTPS_DEFAULT_PORT) || (!https && port != HTTP_DEFAULT_PORT))
        host.append(":").append(std::to_string(port));
    return host;
}

// For text without zero bytes, since the length comes from strlen; null is encoded with length 0.
std::string xero_base64_enc(const char* in) {
    return base64_enc(in, in ? strlen(in) : 0);
}

bool xero_parse_proxy_url(const char* url, xero_proxy& out) {
    out = xero_proxy{};
    if (!url) return false;
    const char* p;
    if (strncmp(url, "http://", 7) == 0) {
        out.port = HTTP_DEFAULT_PORT;
        p = url + 7;
    } else if (strncmp(url, "https://", 8) == 0) {
        out.port = HTTPS_DEFAULT_PORT;
        p = url + 8;
    } else {
        return false;
    }
    std::string rest = p;
    // The path is removed first, so an at sign or a colon in it is not mistaken for a separator.
    rest = rest.substr(0, rest.find('/'));
    // The last at sign separates the credentials, so a password may contain one itself. Within
    // them the first colon counts, which allows colons in the password.
    size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        std::string cred = rest.substr(0, at);
        rest = rest.substr(at + 1);
        size_t colon = cred.find(':');
        // Decoded only after splitting; an encoded colon or at sign would otherwise act as a
        // separator.
        out.user = from_rfc3986(cred.substr(0, colon));
        if (colon != std::string::npos) out.pass = from_rfc3986(cred.substr(colon + 1));
    }
    size_t colon = rest.find(':');
    out.host = rest.substr(0, colon);
    if (colon != std::string::npos)
        out.port = static_cast<unsigned short>(atoi(rest.c_str() + colon + 1));
    return !out.host.empty();
}

// ---------------------------------------------------------------- listener

int xero_redirect_port() {
    const char* env = getenv("CV_XERO_REDIRECT_PORT");
    if (env && *env) {
        int p = atoi(env);
        if (p > 0 && p < 65536) return p;
    }
    return XERO_REDIRECT_PORT;
}

// Listens on the address of localhost only and returns 1 on failure without posting an error. Port
// 0 lets the system choose one, which xero_listen_port can then read.
int xero_listen_open(XEROCONTEXT ctx, int port) {
    struct sockaddr_in addr;
    if (!resolve_ipv4(ctx, "localhost", &addr, false)) return 1;
    addr.sin_port = htons(static_cast<unsigned short>(port));
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 1;
    int one = 1;
    // Allows binding again soon after an earlier run, while old connections on the port still
    // linger.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) < 0 ||
        listen(fd, 4096) < 0) {
        close(fd);
        return 1;
    }
    ctx->socket = fd;
    return 0;
}

// Asks the system for the port really bound; 0 means that there is no usable IPv4 socket.
int xero_listen_port(XEROCONTEXT ctx) {
    struct sockaddr_in addr;
    socklen_t len = sizeof addr;
    if (ctx->socket < 0 ||
        getsockname(ctx->socket, reinterpret_cast<struct sockaddr*>(&addr), &len) != 0 ||
        addr.sin_family != AF_INET)
        return 0;
    return ntohs(addr.sin_port);
}

static const char AUTH_PAGE[] =
    "<html><body><h2>Auth done, return to terminal window</h2></body></html>";

// Waits for one request and takes code and state from its query. Returns 0 once a request was
// read, even without a code, 2 on timeout and 1 on failure. A listener opened earlier is used if
// ctx->socket holds one, so no other connection may be there. After the wait has begun, every way
// out leaves the field at -1.
int listen_for_response(XEROCONTEXT ctx, std::string& code, std::string& state, int timeout_seconds,
                        int* has_code) {
    code.clear();
    state.clear();
    if (has_code) *has_code = 0;
    if (ctx->socket < 0 && xero_listen_open(ctx, xero_redirect_port()) != 0) return 1;
    int lfd = ctx->socket;
    struct pollfd p;
    p.fd = lfd;
    p.events = POLLIN;
    p.revents = 0;
    int rc;
    do {
        // A timeout of 0 or less waits without limit. A signal starts the full wait again.
        rc = poll(&p, 1, timeout_seconds > 0 ? timeout_seconds * 1000 : -1);
    } while (rc < 0 && errno == EINTR);
    if (rc <= 0) {
        close(lfd);
        ctx->socket = -1;
        return rc == 0 ? 2 : 1;
    }
    int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    // One connection is enough, so the listener is closed at once and the port is free again.
    close(lfd);
    ctx->socket = fd;
    if (fd < 0) {
        ctx->socket = -1;
        return 1;
    }
    // Keeps a client that connects but sends nothing from blocking the read for ever.
    set_io_timeout(fd, 30000);
    // Read until the request line is complete (or MAXMSG bytes).
    std::string data;
    char buf[MAXMSG + 1];
    while (data.size() < MAXMSG && data.find('\n') == std::string::npos) {
        // Asking only for what is left below MAXMSG keeps both the buffer and the total within
        // bounds.
        ssize_t n = ::recv(fd, buf, MAXMSG - data.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            perror("read");
            break;
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    if (data.empty()) {
        close(fd);
        ctx->socket = -1;
        return 1;
    }
    char page[512];
    snprintf(page, sizeof page,
             "HTTP/1.0 200 OK\nContent-Length: %d\nConnection: close\nContent-Type: "
             "text/html\n\n%s",
             static_cast<int>(strlen(AUTH_PAGE)), AUTH_PAGE);
    // The page is sent before the query is examined, so the browser shows it whatever the query
    // holds. A failed send does not affect the result.
    ssize_t ignored = ::send(fd, page, strlen(page), MSG_NOSIGNAL);
    (void)ignored;
    // Only the request line matters; headers that arrived with it are cut off.
    std::string line = data.substr(0, data.find_first_of("\r\n"));
    size_t q = line.find('?');
    if (q != std::string::npos) {
        std::string query = line.substr(q + 1);
        // Removes the protocol version: "GET /?code=ab&state=x HTTP/1.1" leaves "code=ab&state=x".
        query = query.substr(0, query.find(' '));
        bool got_code = false, got_state = false;
        size_t pos = 0;
        // Without a further ampersand amp is the end of the query, and pos then moves one past it,
        // which ends the loop.
        while (pos <= query.size()) {
            size_t amp = query.find('&', pos);
            if (amp == std::string::npos) amp = query.size();
            std::string pair = query.substr(pos, amp - pos);
            size_t eq = pair.find('=');
            std::string name = pair.substr(0, std::min<size_t>(eq, 127));
            std::string value = eq == std::string::npos ? "" : pair.substr(eq + 1, 1023);
            // The first code and the first state win; later ones of the same name are ignored.
            if (name == "code" && !got_code) {
                code = from_rfc3986(value);
                got_code = true;
            } else if (name == "state" && !got_state) {
                state = from_rfc3986(value);
                got_state = true;
            }
            pos = amp + 1;
        }
        // Tells a code that was sent empty from one that was not sent, which the string alone
        // cannot show.
        if (has_code) *has_code = got_code;
    }
    // Ends the sending side first, so the browser sees the end of the page.
    shutdown(fd, SHUT_WR);
    close(fd);
    ctx->socket = -1;
    return 0;
}
