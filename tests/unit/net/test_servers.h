// Loopback servers for the transport tests: a TLS server that answers each
// request with canned bytes (so replies can misbehave on purpose), and an
// HTTP CONNECT proxy with optional Basic or Digest authentication that relays
// the tunnel to its target. Both run one thread and serve one connection at a
// time, which is all a sequential client needs.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsrv {

// A self-signed certificate for 127.0.0.1 and localhost, written as PEM files.
struct TestCert {
    std::string cert_file;
    std::string key_file;
};

inline TestCert make_cert(const std::string& dir, const char* name) {
    TestCert out{dir + "/" + name + ".pem", dir + "/" + name + ".key"};
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(time(nullptr) & 0xFFFFFF));
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, key);
    X509_NAME* n = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name),
                               -1, -1, 0);
    X509_set_issuer_name(x, n);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, x, x, nullptr, nullptr, 0);
    const char* exts[][2] = {{"basicConstraints", "critical,CA:TRUE"},
                             {"keyUsage", "digitalSignature,keyCertSign"},
                             {"subjectAltName", "IP:127.0.0.1,DNS:localhost"}};
    for (auto& e : exts) {
        X509_EXTENSION* ext = X509V3_EXT_conf(nullptr, &v3, e[0], e[1]);
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(x, key, EVP_sha256());
    FILE* f = fopen(out.cert_file.c_str(), "w");
    PEM_write_X509(f, x);
    fclose(f);
    f = fopen(out.key_file.c_str(), "w");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(f);
    X509_free(x);
    EVP_PKEY_free(key);
    return out;
}

inline int listen_loopback(int* port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 16);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// Waits for fd to become readable while the server runs; false on stop.
inline bool wait_readable(int fd, const std::atomic<bool>& stop, int ms_total = 10000) {
    for (int waited = 0; !stop && waited < ms_total; waited += 20) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) return true;
    }
    return false;
}

struct Reply {
    std::string bytes;
    bool close_after = true;  // close the connection after sending
};

class TlsServer {
  public:
    using Handler = std::function<Reply(const std::string& request, int index)>;

    TlsServer(const TestCert& cert, Handler handler) : handler_(std::move(handler)) {
        signal(SIGPIPE, SIG_IGN);  // a client may hang up before the reply is written
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(ctx_, cert.cert_file.c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(ctx_, cert.key_file.c_str(), SSL_FILETYPE_PEM);
        lfd_ = listen_loopback(&port_);
        thread_ = std::thread([this] { run(); });
    }
    ~TlsServer() {
        stop_ = true;
        thread_.join();
        close(lfd_);
        SSL_CTX_free(ctx_);
    }
    int port() const { return port_; }
    int connections() const { return connections_; }
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> l(mu_);
        return requests_;
    }

  private:
    void run() {
        int index = 0;
        while (!stop_) {
            if (!wait_readable(lfd_, stop_, 100)) continue;
            int fd = accept(lfd_, nullptr, nullptr);
            if (fd < 0) continue;
            connections_++;
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) == 1) {
                for (;;) {
                    std::string req;
                    if (!read_request(ssl, fd, req)) break;
                    {
                        std::lock_guard<std::mutex> l(mu_);
                        requests_.push_back(req);
                    }
                    Reply r = handler_(req, index++);
                    if (!r.bytes.empty())
                        SSL_write(ssl, r.bytes.data(), static_cast<int>(r.bytes.size()));
                    if (r.close_after) break;
                }
            }
            SSL_shutdown(ssl);
            SSL_free(ssl);
            close(fd);
            ERR_clear_error();
        }
    }
    bool read_request(SSL* ssl, int fd, std::string& req) {
        char buf[4096];
        size_t head_end;
        while ((head_end = req.find("\r\n\r\n")) == std::string::npos) {
            if (SSL_pending(ssl) == 0 && !wait_readable(fd, stop_)) return false;
            int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) return false;
            req.append(buf, static_cast<size_t>(n));
        }
        size_t want = 0;
        const char* cl = strcasestr(req.c_str(), "\r\nContent-Length:");
        if (cl && static_cast<size_t>(cl - req.c_str()) < head_end)
            want = strtoul(cl + 17, nullptr, 10);
        while (req.size() < head_end + 4 + want) {
            int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) return false;
            req.append(buf, static_cast<size_t>(n));
        }
        return true;
    }

    SSL_CTX* ctx_;
    Handler handler_;
    int lfd_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex mu_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

inline std::string md5_hex(const std::string& s) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(s.data(), s.size(), md, &n, EVP_md5(), nullptr);
    std::string out;
    char b[3];
    for (unsigned i = 0; i < n; i++) {
        snprintf(b, sizeof b, "%02x", md[i]);
        out += b;
    }
    return out;
}

// Value of name="..." or name=token in a Digest header.
inline std::string digest_param(const std::string& h, const std::string& name) {
    size_t at = 0;
    while ((at = h.find(name + "=", at)) != std::string::npos) {
        if (at == 0 || h[at - 1] == ' ' || h[at - 1] == ',') break;
        at++;
    }
    if (at == std::string::npos) return {};
    size_t v = at + name.size() + 1;
    if (h[v] == '"') return h.substr(v + 1, h.find('"', v + 1) - v - 1);
    size_t e = h.find_first_of(", \r\n", v);
    return h.substr(v, e - v);
}

// HTTP CONNECT proxy. mode: "none", "basic" or "digest".
class Proxy {
  public:
    Proxy(std::string mode, std::string user, std::string pass, bool close_after_407 = false,
          std::string qop = "auth")
        : mode_(std::move(mode)),
          user_(std::move(user)),
          pass_(std::move(pass)),
          qop_(std::move(qop)),
          close_after_407_(close_after_407) {
        lfd_ = listen_loopback(&port_);
        thread_ = std::thread([this] { run(); });
    }
    ~Proxy() {
        stop_ = true;
        thread_.join();
        close(lfd_);
    }
    int port() const { return port_; }
    std::vector<std::string> heads() {
        std::lock_guard<std::mutex> l(mu_);
        return heads_;
    }

  private:
    static bool read_head(int fd, std::string& head, const std::atomic<bool>& stop) {
        char c;
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (!wait_readable(fd, stop)) return false;
            if (recv(fd, &c, 1, 0) != 1) return false;
            head += c;
        }
        return true;
    }
    static void send_all(int fd, const std::string& s) {
        size_t off = 0;
        while (off < s.size()) {
            ssize_t n = send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return;
            off += static_cast<size_t>(n);
        }
    }
    bool authorised(const std::string& head) {
        if (mode_ == "none") return true;
        const char* a = strcasestr(head.c_str(), "\r\nProxy-Authorization: ");
        if (!a) return false;
        std::string value(a + 23, strstr(a + 2, "\r\n") - (a + 23));
        if (mode_ == "basic") {
            std::string creds = user_ + ":" + pass_;
            unsigned char out[512];
            int n = EVP_EncodeBlock(out, reinterpret_cast<const unsigned char*>(creds.data()),
                                    static_cast<int>(creds.size()));
            return value ==
                   "Basic " + std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
        }
        if (value.rfind("Digest ", 0) != 0) return false;
        std::string uri = digest_param(value, "uri");
        std::string ha1 = md5_hex(user_ + ":" + realm_ + ":" + pass_);
        std::string ha2 = md5_hex("CONNECT:" + uri);
        // auth-int: the hash of the request's body, which a CONNECT has not.
        if (qop_ == "auth-int") ha2 = md5_hex("CONNECT:" + uri + ":" + md5_hex(""));
        std::string expect;
        if (qop_.empty())
            expect = md5_hex(ha1 + ":" + nonce_ + ":" + ha2);
        else
            expect = md5_hex(ha1 + ":" + nonce_ + ":" + digest_param(value, "nc") + ":" +
                             digest_param(value, "cnonce") + ":" + digest_param(value, "qop") +
                             ":" + ha2);
        return digest_param(value, "username") == user_ && digest_param(value, "nonce") == nonce_ &&
               digest_param(value, "response") == expect;
    }
    std::string challenge() {
        if (mode_ == "basic") return "Basic realm=\"test\"";
        std::string c = "Digest realm=\"" + realm_ + "\", nonce=\"" + nonce_ + "\"";
        if (!qop_.empty()) c += ", qop=\"" + qop_ + "\"";
        return c + ", opaque=\"xyz\"";
    }
    void relay(int a, int b) {
        char buf[8192];
        while (!stop_) {
            pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            if (poll(p, 2, 50) <= 0) continue;
            for (int i = 0; i < 2; i++) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                ssize_t n = recv(p[i].fd, buf, sizeof buf, 0);
                if (n <= 0) return;
                send_all(i == 0 ? b : a, std::string(buf, static_cast<size_t>(n)));
            }
        }
    }
    void serve(int fd) {
        for (;;) {
            std::string head;
            if (!read_head(fd, head, stop_)) return;
            {
                std::lock_guard<std::mutex> l(mu_);
                heads_.push_back(head);
            }
            if (!authorised(head)) {
                send_all(fd, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: " +
                                 challenge() +
                                 "\r\nContent-Length: " + std::to_string(body_407_.size()) +
                                 (close_after_407_ ? "\r\nConnection: close" : "") + "\r\n\r\n" +
                                 body_407_);
                if (close_after_407_) return;
                continue;
            }
            int port = 0;
            const char* colon = strchr(head.c_str() + 8, ':');
            if (colon) port = atoi(colon + 1);
            int t = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(port));
            if (connect(t, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                send_all(fd, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
                close(t);
                return;
            }
            send_all(fd, "HTTP/1.1 200 Connection established\r\n\r\n");
            relay(fd, t);
            close(t);
            return;
        }
    }
    void run() {
        while (!stop_) {
            if (!wait_readable(lfd_, stop_, 100)) continue;
            int fd = accept(lfd_, nullptr, nullptr);
            if (fd < 0) continue;
            serve(fd);
            close(fd);
        }
    }

    std::string mode_, user_, pass_, qop_;
    bool close_after_407_;
    std::string realm_ = "testrealm", nonce_ = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
    std::string body_407_ = "<html>auth needed</html>";
    int lfd_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    std::vector<std::string> heads_;
    std::thread thread_;
};

}  // namespace testsrv
