// Replies, keep-alive, certificate checks and the proxy tunnel, against the
// loopback TLS server and proxy of test_servers.h.
#include <gtest/gtest.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "net/http.h"
#include "net/socket.h"
#include "net/tls.h"
#include "test_servers.h"

namespace {

struct Shared {
    std::string dir;
    testsrv::TestCert server, other;
    TlsEnvPtr env;
    Shared() {
        char tmpl[] = "/tmp/cv_net_testXXXXXX";
        dir = mkdtemp(tmpl);
        server = testsrv::make_cert(dir, "server");
        other = testsrv::make_cert(dir, "other");
        env = xero_ssl_init();
    }
    ~Shared() {
        env.reset();
        std::filesystem::remove_all(dir);
    }
};

Shared& shared() {
    static Shared s;
    return s;
}

// What the transport hands to the owner of the context.
struct Posted final : TransportSink {
    std::vector<std::string> texts;
    std::vector<std::string> states;
    int minute = -2, day = -2;

    void transport_error(int, const char* state, const char* text) override {
        texts.push_back(text);
        states.push_back(state);
    }
    void server_counts(int m, int d) override {
        minute = m;
        day = d;
    }
};

XeroContextPtr make_ctx(Posted* posted, const std::string& cert) {
    auto ctx = xero_new_context(posted);
    ctx->cert = xero_create_string_from_cstr(cert.c_str());
    ctx->io_timeout_ms = 5000;
    return ctx;
}

// One GET through a fresh or kept connection.
ResponsePtr get(XEROCONTEXT ctx, int port, int persist = 0, const char* path = "/api.xro/2.0/X") {
    if (connect_to_socket(ctx, "127.0.0.1", static_cast<unsigned short>(port), persist, nullptr, 0,
                          nullptr, nullptr) != XERO_OK)
        return nullptr;
    if (xero_ssl_handshake(ctx, shared().env.get()) != XERO_OK) {
        disconnect_from_socket(ctx);
        return nullptr;
    }
    std::string url = "https://127.0.0.1:" + std::to_string(port) + path;
    auto req = xero_new_query(ctx, url.c_str(), "127.0.0.1");
    req->auth.bearer = "AT";
    ResponsePtr resp = xero_send_and_read(req.get(), xero_request_post_query);
    xero_ssl_disconnect(ctx);
    disconnect_from_socket(ctx);
    return resp;
}

testsrv::Reply canned(std::string bytes, bool close_after = true) {
    return {std::move(bytes), close_after};
}

}  // namespace

TEST(Transport, ReplyShapes) {
    struct Case {
        const char* name;
        std::string reply;
        int code;
        std::string body;
        int truncated;
        int type;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 5\r\n\r\nhello",
         200, "hello", 0, TYPE_XML},
        {"chunked 5+3",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3\r\nabc\r\n0\r\n\r\n",
         200, "helloabc", 0, TYPE_UNKNOWN},
        {"lower-case names",
         "HTTP/1.1 200 OK\r\ncontent-type: application/pdf\r\ntransfer-encoding: chunked\r\n\r\n"
         "2\r\nok\r\n0\r\n\r\n",
         200, "ok", 0, TYPE_PDF},
        {"no length kept open", "HTTP/1.1 204 No Content\r\nX-Other: 1\r\n\r\n", 204, "", 0,
         TYPE_UNKNOWN},
        {"body to close",
         "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/html\r\n\r\nuntil close", 200,
         "until close", 0, TYPE_TEXT},
        {"cut mid body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this", 200,
         "only this", 1, TYPE_UNKNOWN},
        {"cut mid chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nshort", 200,
         "short", 1, TYPE_UNKNOWN},
        {"json type",
         "HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\nContent-Length: "
         "2\r\n\r\n{}",
         400, "{}", 0, TYPE_UNKNOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsrv::TlsServer srv(shared().server,
                               [&](const std::string&, int) { return canned(c.reply); });
        Posted posted;
        auto ctx = make_ctx(&posted, shared().server.cert_file);
        auto resp = get(ctx.get(), srv.port());
        ASSERT_TRUE(resp);
        EXPECT_EQ(resp->reply_code, c.code);
        EXPECT_EQ(resp->body, c.body);
        EXPECT_EQ(resp->body_len, static_cast<int>(c.body.size()));
        EXPECT_EQ(resp->body.c_str()[resp->body_len], '\0');
        EXPECT_EQ(resp->truncated, c.truncated);
        EXPECT_EQ(resp->reply_type, c.type);
        if (c.truncated) {
            EXPECT_NE(std::string(ctx->last_error).find("Reply cut off"), std::string::npos);
        }
    }
}

TEST(Transport, StalledReplyTimesOut) {
    // Headers, part of the body, then silence with the connection kept open.
    testsrv::TlsServer srv(shared().server, [](const std::string&, int) {
        return canned("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\npartial", false);
    });
    Posted posted;
    auto ctx = make_ctx(&posted, shared().server.cert_file);
    ctx->io_timeout_ms = 200;
    auto resp = get(ctx.get(), srv.port(), 1);
    ASSERT_TRUE(resp);
    EXPECT_EQ(resp->truncated, 1);
    EXPECT_EQ(resp->body, "partial");
    ASSERT_GE(posted.texts.size(), 2u);
    EXPECT_EQ(posted.texts[0], "Timed out after 200 ms waiting for the server");
    EXPECT_EQ(posted.texts[1], "Reply cut off: 7 of 50 bytes received");
    EXPECT_EQ(ctx->persisting, 0);
    EXPECT_EQ(ctx->socket, -1);
}

TEST(Transport, GarbledRepliesNeverCrashOrHang) {
    // Replies assembled at random from good and bad pieces; each must give a
    // response whose body and length agree, or no response, in bounded time.
    std::mt19937 rng(4711);
    auto pick = [&](std::initializer_list<const char*> xs) {
        auto it = xs.begin();
        std::advance(it, rng() % xs.size());
        return std::string(*it);
    };
    std::vector<std::string> replies;
    for (int i = 0; i < 60; i++) {
        std::string r = pick({"HTTP/1.1 200 OK\r\n", "HTTP/1.1 503\r\n", "HTTP/1.0 404 Not Found\n",
                              "HTTTP/9 x\r\n", "\r\n\r\nHTTP/1.1 200 OK\r\n", ""});
        int headers = static_cast<int>(rng() % 6);
        for (int h = 0; h < headers; h++)
            r += pick({"Content-Length: 10\r\n", "content-length: -5\r\n",
                       "Content-Length: 99999999999\r\n", "Transfer-Encoding: chunked\r\n",
                       "Connection: close\r\n", "Set-Cookie: =\r\n", "Set-Cookie: x\r\n",
                       "X-MinLimit-Remaining: abc\r\n", "NoColonHere\r\n"});
        if (rng() % 5 == 0) r += std::string(3000, 'h') + "\r\n";
        r += "\r\n";
        int pieces = static_cast<int>(rng() % 4);
        for (int p = 0; p < pieces; p++)
            r += pick({"5\r\nhello\r\n", "zz\r\n", "ffffffff\r\nab", "0\r\n\r\n", "0123456789",
                       "3\r\nab"});
        replies.push_back(r);
    }
    testsrv::TlsServer srv(shared().server, [&](const std::string&, int i) {
        return canned(replies[static_cast<size_t>(i) % replies.size()]);
    });
    Posted posted;
    auto ctx = make_ctx(&posted, shared().server.cert_file);
    ctx->io_timeout_ms = 300;
    // Both kinds must occur, or the loop checks less than it seems to.
    int accepted = 0, refused = 0;
    for (size_t i = 0; i < replies.size(); i++) {
        SCOPED_TRACE(replies[i].substr(0, 200));
        auto resp = get(ctx.get(), srv.port());
        if (!resp) {
            ++refused;
            EXPECT_EQ(ctx->socket, -1);
            continue;
        }
        ++accepted;
        EXPECT_EQ(resp->body_len, static_cast<int>(resp->body.size()));
        EXPECT_EQ(resp->body.c_str()[resp->body.size()], '\0');
        EXPECT_EQ(ctx->socket, -1);
    }
    EXPECT_EQ(accepted + refused, static_cast<int>(replies.size()));
    EXPECT_GE(accepted, 10);
    EXPECT_GE(refused, 10);
}

TEST(Transport, RateLimitHeadersAndCookies) {
    testsrv::TlsServer srv(shared().server, [](const std::string&, int i) {
        if (i == 0)
            return canned(
                "HTTP/1.1 503 Service Unavailable\r\nx-rate-limit-problem: minute\r\nRetry-After: "
                "7\r\n"
                "X-MinLimit-Remaining: 0\r\nX-DayLimit-Remaining: 4000\r\nSet-Cookie: a=1; "
                "Path=/\r\n"
                "Set-Cookie: b=; Path=/\r\nContent-Length: 0\r\n\r\n");
        if (i == 1)
            return canned(
                "HTTP/1.1 429 Too Many Requests\r\nX-Rate-Limit-Problem: Day\r\n"
                "Set-Cookie: a=\r\nContent-Length: 0\r\n\r\n");
        return canned("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    Posted posted;
    auto ctx = make_ctx(&posted, shared().server.cert_file);
    auto r1 = get(ctx.get(), srv.port());
    ASSERT_TRUE(r1);
    EXPECT_EQ(r1->reply_code, 503);
    EXPECT_EQ(r1->reply_text, "Service Unavailable");
    EXPECT_EQ(r1->rate_limit_type, 1);
    EXPECT_EQ(r1->retry_after, 7);
    EXPECT_EQ(posted.minute, 0);
    EXPECT_EQ(posted.day, 4000);
    ASSERT_EQ(ctx->cookies.size(), 1u);
    EXPECT_EQ(ctx->cookies[0].name, "a");
    EXPECT_EQ(ctx->cookies[0].value, "1");

    auto r2 = get(ctx.get(), srv.port());
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->reply_code, 429);
    EXPECT_EQ(r2->rate_limit_type, 0);
    EXPECT_EQ(r2->rate_limit_day, 1);
    EXPECT_TRUE(ctx->cookies.empty());
    // The cookie went out with the second request.
    EXPECT_NE(srv.requests()[1].find("\r\nCookie: a=1\r\n"), std::string::npos);
}

TEST(Transport, KeepAliveReusedAndReopenedAfterServerClose) {
    // Requests 0 and 1 share a kept connection; after reply 1 the server
    // silently closes it; request 2 must open a new one and succeed; reply 2
    // says "Connection: close", which ends the persistence.
    testsrv::TlsServer srv(shared().server, [](const std::string&, int i) {
        if (i == 0) return canned("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\na", false);
        if (i == 1) return canned("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nb", true);
        return canned("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nc", false);
    });
    Posted posted;
    auto ctx = make_ctx(&posted, shared().server.cert_file);
    auto r0 = get(ctx.get(), srv.port(), 1);
    ASSERT_TRUE(r0);
    EXPECT_EQ(ctx->persisting, 1);
    EXPECT_GE(ctx->socket, 0);
    EXPECT_EQ(srv.requests()[0].find("Connection: close"), std::string::npos);
    auto r1 = get(ctx.get(), srv.port(), 1);
    ASSERT_TRUE(r1);
    EXPECT_EQ(r1->body, "b");
    EXPECT_EQ(srv.connections(), 1);
    // Give the server's close a moment to arrive.
    for (int i = 0; i < 100 && srv.connections() == 1; i++) {
        pollfd p{ctx->socket, POLLIN, 0};
        if (poll(&p, 1, 10) > 0) break;
    }
    auto r2 = get(ctx.get(), srv.port(), 1);
    ASSERT_TRUE(r2) << ctx->last_error;
    EXPECT_EQ(r2->body, "c");
    EXPECT_EQ(srv.connections(), 2);
    EXPECT_EQ(ctx->persisting, 0);
    EXPECT_EQ(ctx->socket, -1);
}

TEST(Transport, KeptConnectionServesOnlyItsOwnServer) {
    // Two servers that both keep connections open: a request to the second
    // must reach the second, not travel on the connection kept to the first;
    // going back to the first opens a new connection again.
    auto keep = [](const char* body) {
        return [body](const std::string&, int) {
            return canned(std::string("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n") + body,
                          false);
        };
    };
    testsrv::TlsServer first(shared().server, keep("1"));
    testsrv::TlsServer second(shared().server, keep("2"));
    Posted posted;
    auto ctx = make_ctx(&posted, shared().server.cert_file);
    const int ports[] = {first.port(), first.port(), second.port(), second.port(), first.port()};
    const char* bodies[] = {"1", "1", "2", "2", "1"};
    for (size_t i = 0; i < 5; ++i) {
        auto r = get(ctx.get(), ports[i], 1);
        ASSERT_TRUE(r) << i << ": " << ctx->last_error;
        EXPECT_EQ(r->body, bodies[i]) << i;
    }
    EXPECT_EQ(first.requests().size(), 3u);
    EXPECT_EQ(second.requests().size(), 2u);
    EXPECT_EQ(first.connections(), 2);
    EXPECT_EQ(second.connections(), 1);
    disconnect_if_needed(ctx.get());
}

TEST(Transport, DisconnectKeepsPersistingSocketUntilForced) {
    testsrv::TlsServer srv(shared().server, [](const std::string&, int) {
        return canned("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false);
    });
    Posted posted;
    auto ctx = make_ctx(&posted, shared().server.cert_file);
    ASSERT_TRUE(get(ctx.get(), srv.port(), 1));
    disconnect_from_socket(ctx.get());
    EXPECT_GE(ctx->socket, 0);
    disconnect_if_needed(ctx.get());
    EXPECT_EQ(ctx->socket, -1);
    EXPECT_EQ(ctx->ssl_info, nullptr);
}

TEST(Transport, CertificateVerification) {
    testsrv::TlsServer srv(shared().server, [](const std::string&, int) {
        return canned("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    const std::string dir_store = shared().dir + "/store";
    mkdir(dir_store.c_str(), 0700);
    {
        // A hashed certificate directory holding the server's certificate.
        FILE* f = fopen(shared().server.cert_file.c_str(), "r");
        X509* x = PEM_read_X509(f, nullptr, nullptr, nullptr);
        fclose(f);
        char name[32];
        snprintf(name, sizeof name, "/%08lx.0", X509_subject_name_hash(x));
        X509_free(x);
        std::filesystem::copy_file(shared().server.cert_file, dir_store + name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    struct Case {
        std::string cert;
        int dont_verify;
        bool ok;
        const char* posted;
    } cases[] = {
        {shared().server.cert_file, 0, true, ""},
        {dir_store, 0, true, ""},
        {shared().other.cert_file, 0, false, "SSL Provider: self signed certificate"},
        {shared().other.cert_file, 1, true, ""},
        {shared().dir + "/missing.pem", 0, false, "Loading Certificate file '"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cert + " dont_verify=" + std::to_string(c.dont_verify));
        Posted posted;
        auto ctx = make_ctx(&posted, c.cert);
        ctx->dont_verify_ssl = c.dont_verify;
        std::string log = shared().dir + "/verify.log";
        unlink(log.c_str());
        xero_logging_file(ctx.get(), log.c_str());
        xero_logging_state(ctx.get(), LOG_DETAIL | LOG_ERROR);
        auto resp = get(ctx.get(), srv.port());
        EXPECT_EQ(resp != nullptr, c.ok);
        if (!c.ok) {
            ASSERT_FALSE(posted.texts.empty());
            EXPECT_EQ(posted.texts[0].rfind(c.posted, 0), 0u) << posted.texts[0];
            EXPECT_EQ(posted.states[0], "08001");
            EXPECT_EQ(ctx->socket, -1);
        }
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (c.dont_verify) {
            EXPECT_NE(text.find("Connection was encrypted but self signed certificate"),
                      std::string::npos);
        }
    }
}

TEST(Transport, ConnectFailuresPostClearErrors) {
    Posted posted;
    auto ctx = make_ctx(&posted, shared().server.cert_file);
    int port;
    int fd = testsrv::listen_loopback(&port);
    close(fd);  // nothing listens there now
    EXPECT_EQ(connect_to_socket(ctx.get(), "127.0.0.1", static_cast<unsigned short>(port), 0,
                                nullptr, 0, nullptr, nullptr),
              XERO_ERR_SOCKET);
    EXPECT_EQ(std::string(ctx->last_error), "OS Error: 'Connection refused'");
    EXPECT_EQ(
        connect_to_socket(ctx.get(), "no-such-host.invalid", 443, 0, nullptr, 0, nullptr, nullptr),
        XERO_ERR_SOCKET);
    EXPECT_EQ(
        std::string(ctx->last_error).rfind("Failed to find host address 'no-such-host.invalid'", 0),
        0u);
    EXPECT_EQ(xero_ssl_handshake(ctx.get(), nullptr), XERO_ERR_PROTOCOL);
    EXPECT_EQ(std::string(ctx->last_error), "Required SSL (no ssl_info)");
}

TEST(Transport, ProxyTunnel) {
    testsrv::TlsServer srv(shared().server, [](const std::string&, int) {
        return canned("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    struct Case {
        const char* mode;
        const char* qop;
        bool close_after_407;
        const char* user;
        const char* pass;
        const char* error;  // null: the request goes through
        const char* auth_prefix;
    } cases[] = {
        {"none", "", false, "", "", nullptr, nullptr},
        {"basic", "", false, "u", "p w", nullptr, "Proxy-Authorization: Basic dTpwIHc="},
        {"basic", "", true, "u", "p w", nullptr, "Proxy-Authorization: Basic dTpwIHc="},
        {"digest", "auth", false, "u", "pw", nullptr, "Proxy-Authorization: Digest username=\"u\""},
        {"digest", "auth-int", false, "u", "pw", nullptr, "Proxy-Authorization: Digest"},
        {"digest", "", false, "u", "pw", nullptr, "Proxy-Authorization: Digest"},
        {"basic", "", false, "u", "wrong",
         "Conection to proxy failed 407 (proxy credentials refused)", nullptr},
        {"digest", "auth", false, "u", "wrong",
         "Conection to proxy failed 407 (proxy credentials refused)", nullptr},
        {"basic", "", false, "", "", "Proxy Auth requested, but no username", nullptr},
        {"basic", "", false, "u", "", "Proxy Auth requested, but no password", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " qop=" + c.qop + " pass=" + c.pass);
        testsrv::Proxy proxy(c.mode, "u", c.mode[0] == 'd' ? "pw" : "p w", c.close_after_407,
                             c.qop);
        Posted posted;
        auto ctx = make_ctx(&posted, shared().server.cert_file);
        int rc = connect_to_socket(ctx.get(), "127.0.0.1", static_cast<unsigned short>(srv.port()),
                                   0, "127.0.0.1", static_cast<unsigned short>(proxy.port()),
                                   c.user, c.pass);
        if (c.error) {
            EXPECT_EQ(rc, XERO_ERR_SOCKET);
            EXPECT_EQ(std::string(ctx->last_error), c.error);
            EXPECT_EQ(ctx->socket, -1);
            continue;
        }
        ASSERT_EQ(rc, XERO_OK) << ctx->last_error;
        ASSERT_EQ(xero_ssl_handshake(ctx.get(), shared().env.get()), XERO_OK) << ctx->last_error;
        std::string url = "https://127.0.0.1:" + std::to_string(srv.port()) + "/x";
        auto req = xero_new_query(ctx.get(), url.c_str(), "127.0.0.1");
        ASSERT_GT(xero_request_post_query(req.get()), 0);
        auto resp = xero_response_read(ctx.get());
        ASSERT_TRUE(resp);
        EXPECT_EQ(resp->body, "ok");
        xero_ssl_disconnect(ctx.get());
        disconnect_from_socket(ctx.get());
        auto heads = proxy.heads();
        ASSERT_FALSE(heads.empty());
        EXPECT_EQ(
            heads[0].rfind("CONNECT 127.0.0.1:" + std::to_string(srv.port()) + " HTTP/1.1\r\n", 0),
            0u);
        if (c.auth_prefix) {
            ASSERT_EQ(heads.size(), 2u);
            EXPECT_EQ(heads[0].find("Proxy-Authorization"), std::string::npos);
            EXPECT_NE(heads[1].find(c.auth_prefix), std::string::npos) << heads[1];
        } else {
            EXPECT_EQ(heads.size(), 1u);
        }
    }
}

TEST(Transport, DigestChallengeVariants) {
    auto ctx = xero_new_context();
    std::string err;
    std::string h = xero_digest_header(ctx.get(),
                                       "Digest realm=\"r\", nonce=\"n\", qop=\"auth,auth-int\", "
                                       "algorithm=MD5, opaque=\"o\"",
                                       "h", 443, "u", "p", "", 0x10, err);
    EXPECT_NE(h.find("qop=auth, nc=00000001, cnonce=\"00000010\""), std::string::npos) << h;
    EXPECT_NE(h.find("algorithm=MD5, "), std::string::npos);
    EXPECT_NE(h.find(", opaque=\"o\" \r\n"), std::string::npos);
    std::string ha1 = testsrv::md5_hex("u:r:p");
    std::string ha2 = testsrv::md5_hex("CONNECT:h:443");
    EXPECT_NE(
        h.find("response=\"" + testsrv::md5_hex(ha1 + ":n:00000001:00000010:auth:" + ha2) + "\""),
        std::string::npos);

    h = xero_digest_header(ctx.get(), "Digest realm=\"r\", nonce=\"n\"", "h", 443, "u", "p", "", 1,
                           err);
    EXPECT_EQ(h.find("nc="), std::string::npos);
    EXPECT_NE(h.find("response=\"" + testsrv::md5_hex(ha1 + ":n:" + ha2) + "\"\r\n"),
              std::string::npos);

    std::string sess = testsrv::md5_hex(ha1 + ":n:00000001");
    h = xero_digest_header(ctx.get(), "Digest realm=\"r\", nonce=\"n\", algorithm=md5-sess", "h",
                           443, "u", "p", "", 1, err);
    EXPECT_NE(h.find("response=\"" + testsrv::md5_hex(sess + ":n:" + ha2) + "\""),
              std::string::npos);

    EXPECT_EQ(xero_digest_header(ctx.get(), "Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256",
                                 "h", 1, "u", "p", "", 1, err),
              "");
    EXPECT_EQ(err, "Conection to proxy failed - unknown algorithm");
    EXPECT_EQ(xero_digest_header(ctx.get(), "Digest realm=\"r\", nonce=\"n\", qop=\"bogus\"", "h",
                                 1, "u", "p", "", 1, err),
              "");
    EXPECT_EQ(err, "Conection to proxy failed - unknown qop");
}

TEST(Transport, LoopbackListener) {
    struct Case {
        std::string request;
        int result;
        std::string code, state;
        int has_code;
    } cases[] = {
        {"GET /?code=a%2Fb&state=s1 HTTP/1.1\r\nHost: x\r\n\r\n", 0, "a/b", "s1", 1},
        {"GET /?code=only HTTP/1.1\r\n\r\n", 0, "only", "", 1},
        {"GET /?state=x&code=c+d&code=second HTTP/1.1\r\n\r\n", 0, "c+d", "x", 1},
        {"GET / HTTP/1.1\r\n\r\n", 0, "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        auto ctx = xero_new_context();
        int port;
        close(testsrv::listen_loopback(&port));
        ASSERT_EQ(xero_listen_open(ctx.get(), port), 0);
        std::string page;
        std::thread browser([&] {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(port));
            if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                send(fd, c.request.data(), c.request.size(), 0);
                char buf[512];
                ssize_t n;
                while ((n = recv(fd, buf, sizeof buf, 0)) > 0)
                    page.append(buf, static_cast<size_t>(n));
            }
            close(fd);
        });
        std::string code, state;
        int has_code = -1;
        EXPECT_EQ(listen_for_response(ctx.get(), code, state, 10, &has_code), c.result);
        browser.join();
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(has_code, c.has_code);
        EXPECT_EQ(ctx->socket, -1);
        EXPECT_EQ(
            page,
            "HTTP/1.0 200 OK\nContent-Length: 71\nConnection: close\nContent-Type: text/html\n\n"
            "<html><body><h2>Auth done, return to terminal window</h2></body></html>");
    }
}

TEST(Transport, ListenerTimesOutWithoutBrowser) {
    auto ctx = xero_new_context();
    int port;
    close(testsrv::listen_loopback(&port));
    ASSERT_EQ(xero_listen_open(ctx.get(), port), 0);
    std::string code, state;
    EXPECT_EQ(listen_for_response(ctx.get(), code, state, 1), 2);
    EXPECT_EQ(ctx->socket, -1);
}
