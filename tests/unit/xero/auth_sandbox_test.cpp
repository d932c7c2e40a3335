// The backend's auth part and the transport against the local Xero sandbox
// over TLS: refresh-token exchange and rotation into odbc.ini and the token file, tenant choice,
// certificate checks, the proxy tunnel, misbehaving replies, the interactive
// sign-in and a full trace that must hold no secret.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "net/socket.h"
#include "net/tls.h"
#include "net/xml.h"
#include "support/sandbox_fixture.h"
#include "unit/net/test_servers.h"
#include "xero/auth.h"

namespace {

// Runs sign-in, token exchange and API requests against one sandbox process, which starts at the
// first call here and is shared by the tests after it. A Client joins TLS environment, context,
// OAuth state and session; exchange() trades its refresh token for an access token and a tenant,
// and api() then sends requests with them. Each exchange spends the refresh token and yields
// another, so tests ask the sandbox for a new one or read the stored one. Sandbox settings changed
// by one test would reach the next, so they are put back.
SandboxProcess& sandbox() {
    // The final 0 leaves a value that is already in the environment alone. Both variables are set
    // before the process object is built, so that it can see them.
    setenv("CV_SOURCE_DIR", CV_XERO_SOURCE_DIR, 0);
    setenv("PYTHON", "/usr/bin/python3", 0);
    static SandboxProcess sb;
    return sb;
}

struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp writes the final name into its argument, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/cv_net_sb_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// A file that cannot be opened gives an empty string and no error. A check that some text is
// absent therefore needs a second one proving that the file was filled.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The bytes of every packet dump in a trace, rebuilt from the hex columns,
// so that a secret split over dump lines is still found.
std::string dumped_bytes(const std::string& trace) {
    std::string out;
    size_t pos = 0;
    while (pos < trace.size()) {
        size_t end = trace.find('\n', pos);
        // The last line may lack its newline; without this its bytes would be missed and the
        // position would wrap round.
        if (end == std::string::npos) end = trace.size();
        std::string line = trace.substr(pos, end - pos);
        pos = end + 1;
        // Dump lines start with ten spaces, and rfind with position 0 tests just the start of the
        // line. At least 13 characters are needed for one hex pair and the blank after it.
        if (line.rfind("          ", 0) != 0 || line.size() < 13) continue;
        // Hex pairs sit three columns apart from column 10. A blank where a pair should begin ends
        // the hex part, so the readable column beside it is not taken for data.
        for (size_t i = 10; i + 2 < line.size() && line[i] != ' '; i += 3)
            out += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
    }
    return out;
}

// A context, OAuth state and session aimed at the sandbox.
struct Client : TransportSink {
    TlsEnvPtr env;
    XeroContextPtr ctx;
    OAuthState auth;
    s_oauth_session session;
    std::vector<std::string> posted;

    explicit Client(const std::string& refresh, const std::string& dsn = "") {
        auto& sb = sandbox();
        env = xero_ssl_init();
        ctx = xero_new_context(this);
        auth.consumer_key = sb.client_id;
        auth.consumer_secret = sb.client_secret;
        auth.refresh_token = refresh;
        // The sandbox signs with its own authority, so its certificate file is what makes
        // verification succeed. Tests that want a failure replace it before the first connection.
        ctx->cert = xero_create_string_from_cstr(sb.ca_file.c_str());
        ctx->io_timeout_ms = 20000;
        auth.token_uri = sb.base_url + "/connect/token";
        auth.connections_uri = sb.base_url + "/connections";
        auth.login_uri = sb.base_url + "/identity/connect/authorize";
        xero_set_uri(ctx.get(), (sb.base_url + "/api.xro/2.0").c_str());
        // With no data source name and no token file there is nowhere to store a rotated token,
        // and exchange() then returns 0 where it would otherwise return 1.
        session.dsn = dsn;
        session.ssl_handle = env.get();
    }
    // The messages are collected so that tests can check what an application would be told.
    void transport_error(int, const char*, const char* text) override { posted.push_back(text); }
    void server_counts(int, int) override {}

    // The token exchange (and tenant choice) into auth.
    int exchange(std::string& err, const char* org) {
        return get_oauth2(session, ctx.get(), auth, err, org);
    }

    // One API GET on the context's connection settings.
    ResponsePtr api(const char* target) {
        // Connects, shakes hands, sends and closes in that order. A null result means no
        // connection or no reply, and last_error on the context has the details. When the
        // connection is kept, the two disconnect calls leave the socket open for the next request.
        unsigned short port;
        std::string host = xero_extract_host(ctx->uri.c_str(), &port);
        // A null proxy name means a direct connection, so an empty string must not be passed in
        // its place.
        const char* proxy = session.proxy_host.empty() ? nullptr : session.proxy_host.c_str();
        if (connect_to_socket(ctx.get(), host.c_str(), port, 1, proxy, session.proxy_port,
                              session.proxy_user.c_str(), session.proxy_pass.c_str()) != XERO_OK)
            return nullptr;
        if (xero_ssl_handshake(ctx.get(), session.ssl_handle) != XERO_OK) {
            // The socket is already open when the handshake fails, so it has to be closed on this
            // path too.
            disconnect_from_socket(ctx.get());
            return nullptr;
        }
        auto req = xero_new_request_target(ctx.get(), target);
        oauth_authorise(req.get(), auth);
        ResponsePtr resp = xero_send_and_read(req.get(), xero_request_post_query);
        // TLS is ended before the socket below it, since it still needs the socket to do so.
        xero_ssl_disconnect(ctx.get());
        disconnect_from_socket(ctx.get());
        return resp;
    }
};

// odbc.ini of this test only.
struct PrivateOdbcIni {
    TempDir dir;
    std::string path;
    explicit PrivateOdbcIni(const std::string& content, const std::string& system = "") {
        path = dir.path + "/odbc.ini";
        // The directory has to exist before the streams below open their files, because an
        // ofstream that cannot open fails silently.
        std::filesystem::create_directories(dir.path + "/sys");
        // The temporary stream is closed at the end of the statement, so the content is on disk
        // before anything reads it.
        std::ofstream(path) << content;
        std::ofstream(dir.path + "/sys/odbc.ini") << system;
        std::ofstream(dir.path + "/sys/odbcinst.ini") << "";
        // Here existing values are overwritten, so the data sources of whoever runs the tests
        // cannot take part. ODBCINI names a file, while ODBCSYSINI names a directory.
        setenv("ODBCINI", path.c_str(), 1);
        setenv("ODBCSYSINI", (dir.path + "/sys").c_str(), 1);
        setenv("HOME", dir.path.c_str(), 1);
    }
};

}  // namespace

TEST(Sandbox, ExchangeRotatesIntoOdbcIni) {
    auto& sb = sandbox();
    std::string valid = sb.new_refresh_token();
    PrivateOdbcIni ini("[XeroA]\nDriver = x\nRefresh_Token = " + valid +
                       "\n\n[XeroB]\nDriver = x\nRefresh_Token = keep-me\n");
    // The context starts with a token that was rotated away meanwhile; the
    // stored one is read again before the exchange.
    Client c("stale-token", "XeroA");
    std::string err;
    ASSERT_EQ(c.exchange(err, nullptr), 1) << err;
    EXPECT_FALSE(c.auth.access_token.empty());
    EXPECT_EQ(c.auth.token_type, "Bearer");
    EXPECT_EQ(c.auth.tenant_id, sb.tenant_id);
    EXPECT_NE(c.auth.refresh_token, valid);
    // The timeout is a point in time and not a duration, hence the comparison with the present
    // time.
    EXPECT_GT(c.auth.oauth_token_timeout, time(nullptr) + 60);
    // The file read back: XeroA's key rewritten in place, XeroB untouched.
    EXPECT_EQ(slurp(ini.path), "[XeroA]\nDriver = x\nrefresh_token=" + c.auth.refresh_token +
                                   "\n\n[XeroB]\nDriver = x\nRefresh_Token = keep-me\n");
    // Later exchanges keep the tenant and rotate again.
    std::string first = c.auth.refresh_token;
    // The first token was spent by the exchange above, so this succeeds only if its successor was
    // kept correctly.
    ASSERT_EQ(c.exchange(err, nullptr), 1) << err;
    EXPECT_NE(c.auth.refresh_token, first);
    // Including the newline in the search makes sure the line ends with the token and has nothing
    // left over from an older one.
    EXPECT_NE(slurp(ini.path).find("refresh_token=" + c.auth.refresh_token + "\n"),
              std::string::npos);
    // The API answers with the token and tenant obtained.
    auto resp = c.api("Organisation");
    ASSERT_TRUE(resp) << c.ctx->last_error;
    EXPECT_EQ(resp->reply_code, 200) << resp->body;
}

TEST(Sandbox, SystemDataSourceKeepsItsTokenInTheSystemFile) {
    auto& sb = sandbox();
    std::string valid = sb.new_refresh_token();
    PrivateOdbcIni ini("[Other]\nDriver = x\n",
                       "[XeroSys]\nDriver = x\nRefresh_Token = " + valid + "\n");
    Client c("", "XeroSys");
    // This token is not valid. The exchange can succeed only by reading the stored one from the
    // system file.
    c.auth.refresh_token = "from-the-connection-string";
    std::string err;
    ASSERT_EQ(c.exchange(err, nullptr), 1) << err;
    EXPECT_EQ(xero_profile_get("XeroSys", "Refresh_Token"), c.auth.refresh_token);
    std::string user = slurp(ini.path), system = slurp(ini.dir.path + "/sys/odbc.ini");
    // The new token must go back to the file it came from; a copy in the user's file would hide
    // the system entry from then on.
    EXPECT_EQ(user.find("XeroSys"), std::string::npos) << user;
    EXPECT_NE(system.find(c.auth.refresh_token), std::string::npos) << system;
}

TEST(Sandbox, ExchangeRotatesIntoTokenFile) {
    auto& sb = sandbox();
    TempDir d;
    std::string file = d.path + "/tokens.xml";
    // The last argument selects the entry: 0 for the one named after the data source, 1 for the
    // shared one, which is used with an empty name.
    ASSERT_EQ(update_refresh_file("A", file.c_str(), sb.new_refresh_token().c_str(), 0), 1);
    ASSERT_EQ(update_refresh_file("B", file.c_str(), "token-of-b", 0), 1);
    ASSERT_EQ(update_refresh_file("", file.c_str(), sb.new_refresh_token().c_str(), 1), 1);
    std::string shared_before, a_after, b_after, shared_after;
    ASSERT_TRUE(update_refresh_from_reg_file(nullptr, "", file.c_str(), shared_before, 1));

    Client a("", "A");
    // The value in memory is useless on purpose, so success shows that the token file takes
    // precedence.
    a.auth.refresh_token = "whatever-the-key-said";
    a.auth.auth_file = file;
    std::string err;
    ASSERT_EQ(a.exchange(err, nullptr), 1) << err;
    ASSERT_TRUE(update_refresh_from_reg_file(nullptr, "A", file.c_str(), a_after, 0));
    ASSERT_TRUE(update_refresh_from_reg_file(nullptr, "B", file.c_str(), b_after, 0));
    ASSERT_TRUE(update_refresh_from_reg_file(nullptr, "", file.c_str(), shared_after, 1));
    // Only the entry of A may change. The other two were read back to show that rewriting the file
    // keeps its neighbours.
    EXPECT_EQ(a_after, a.auth.refresh_token);
    EXPECT_EQ(b_after, "token-of-b");
    EXPECT_EQ(shared_after, shared_before);

    // Two data sources sharing the shared entry take turns with it.
    Client s1("x", "S1"), s2("y", "S2");
    for (Client* c : {&s1, &s2}) {
        c->auth.auth_file = file;
        c->auth.share_auth = 1;
    }
    ASSERT_EQ(s1.exchange(err, nullptr), 1) << err;
    ASSERT_EQ(s2.exchange(err, nullptr), 1) << err;
    ASSERT_TRUE(update_refresh_from_reg_file(nullptr, "", file.c_str(), shared_after, 1));
    EXPECT_EQ(shared_after, s2.auth.refresh_token);
    ASSERT_TRUE(update_refresh_from_reg_file(nullptr, "A", file.c_str(), a_after, 0));
    EXPECT_EQ(a_after, a.auth.refresh_token);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // Only the owner may read or write the file, since it holds tokens in plain text.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Sandbox, OrganisationChoiceAndRefusals) {
    auto& sb = sandbox();
    std::string err;
    {
        Client c(sb.new_refresh_token());
        // The result is 0 because this client has neither a data source nor a token file. The
        // tenant must differ from the default one, which shows that the name was used for the
        // choice.
        ASSERT_EQ(c.exchange(err, "harbour view holdings"), 0) << err;
        EXPECT_FALSE(c.auth.tenant_id.empty());
        EXPECT_NE(c.auth.tenant_id, sb.tenant_id);
    }
    {
        Client c(sb.new_refresh_token());
        EXPECT_EQ(c.exchange(err, sb.tenant_name.c_str()), 0) << err;
        EXPECT_EQ(c.auth.tenant_id, sb.tenant_id);
    }
    {
        Client c(sb.new_refresh_token());
        // The token itself is good here, so the failure comes from the tenant choice and has its
        // own message.
        EXPECT_EQ(c.exchange(err, "No Such Company"), -1);
        EXPECT_EQ(err, "Failed to find matching Organisation");
    }
    {
        // A refused refresh token is one line saying what to do; the reply
        // itself goes to the log.
        TempDir d;
        Client c("never-issued");
        std::string log = d.path + "/refused.log";
        xero_logging_file(c.ctx.get(), log.c_str());
        xero_logging_state(c.ctx.get(), LOG_ERROR);
        EXPECT_EQ(c.exchange(err, nullptr), -1);
        EXPECT_EQ(err,
                  "Xero refused the refresh token (used already, revoked or expired); obtain a "
                  "new one with xero_oauth2");
        EXPECT_NE(slurp(log).find("fails to query <code:400 ["), std::string::npos) << slurp(log);
        EXPECT_NE(slurp(log).find("invalid_grant"), std::string::npos) << slurp(log);
        // A refused exchange must not leave its connection open on the context.
        EXPECT_EQ(c.ctx->socket, -1);
    }
    {
        // With no token and no data source to read one from, there is nothing to exchange.
        Client c("");
        EXPECT_EQ(c.exchange(err, nullptr), -1);
    }
}

TEST(Sandbox, UntrustedServerCertificate) {
    auto& sb = sandbox();
    TempDir d;
    // This certificate has no part in signing the sandbox's, so trusting it alone makes the
    // server's chain unverifiable.
    testsrv::TestCert other = testsrv::make_cert(d.path, "other");
    std::string err;
    {
        Client c(sb.new_refresh_token());
        c.ctx->cert = xero_create_string_from_cstr(other.cert_file.c_str());
        EXPECT_EQ(c.exchange(err, nullptr), -1);
        // The list must not be empty before its first element is read, so this check stops the
        // test.
        ASSERT_FALSE(c.posted.empty());
        EXPECT_EQ(c.posted[0], "SSL Provider: unable to get local issuer certificate");
        EXPECT_NE(err.find("SSL Provider: unable to get local issuer certificate"),
                  std::string::npos)
            << err;
    }
    {
        Client c(sb.new_refresh_token());
        c.ctx->cert = xero_create_string_from_cstr(other.cert_file.c_str());
        // Verification still runs but its failure no longer ends the connection. The exchange
        // succeeds and nothing reaches the sink, while the trace records the problem.
        c.ctx->dont_verify_ssl = 1;
        std::string log = d.path + "/trace.log";
        xero_logging_file(c.ctx.get(), log.c_str());
        xero_logging_state(c.ctx.get(), LOG_DETAIL | LOG_ERROR);
        EXPECT_EQ(c.exchange(err, nullptr), 0) << err;
        EXPECT_TRUE(c.posted.empty());
        EXPECT_NE(
            slurp(log).find("Connection was encrypted but unable to get local issuer certificate "
                            "(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY)"),
            std::string::npos);
    }
}

TEST(Sandbox, ExchangeThroughAuthenticatingProxy) {
    auto& sb = sandbox();
    // Each scheme gets its own proxy and client, so a login that worked for one cannot help the
    // other.
    for (const char* mode : {"basic", "digest"}) {
        SCOPED_TRACE(mode);
        testsrv::Proxy proxy(mode, "puser", "ppass");
        Client c(sb.new_refresh_token());
        c.session.proxy_host = "127.0.0.1";
        c.session.proxy_port = static_cast<unsigned short>(proxy.port());
        c.session.proxy_user = "puser";
        c.session.proxy_pass = "ppass";
        std::string err;
        ASSERT_EQ(c.exchange(err, nullptr), 0) << err;
        EXPECT_EQ(c.auth.tenant_id, sb.tenant_id);
        EXPECT_GE(proxy.heads().size(), 4u);  // two tunnels, each challenged once
        // The same client tries again with a bad password. Its refresh token was renewed by the
        // exchange above, so the proxy is the only thing left to refuse it.
        c.session.proxy_pass = "wrong";
        EXPECT_EQ(c.exchange(err, nullptr), -1);
        EXPECT_NE(err.find("Conection to proxy failed 407 (proxy credentials refused)"),
                  std::string::npos)
            << err;
    }
}

TEST(Sandbox, MisbehavingReplies) {
    auto& sb = sandbox();
    Client c(sb.new_refresh_token());
    std::string err;
    ASSERT_EQ(c.exchange(err, nullptr), 0) << err;
    auto ok = c.api("Accounts");
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->reply_code, 200);
    // Replies differ only in their Id and time stamp before the records.
    auto records = [](const std::string& body) { return body.substr(body.find("<Accounts>")); };
    const std::string full = records(ok->body);

    // A fault applies to the next reply only, so one is set before each request, and the last
    // request of the test needs no reset.
    sb.fault("chunked");
    auto chunked = c.api("Accounts");
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->chunked, 1);
    // The body must be joined without the chunk sizes, so that it matches the reply sent in one
    // piece.
    EXPECT_EQ(records(chunked->body), full);
    QueryReplyPtr q;
    EXPECT_EQ(xero_response_decode_query_reply(chunked.get(), q), 0);

    sb.fault("lowercase_headers");
    auto lower = c.api("Accounts");
    ASSERT_TRUE(lower);
    // Header names are not case-sensitive in HTTP; a parser that expected capitals would misjudge
    // the body.
    EXPECT_EQ(records(lower->body), full);

    sb.fault("close_mid_body");
    auto cut = c.api("Accounts");
    ASSERT_TRUE(cut);
    // A reply cut short is still returned, with a flag, and is not turned into null. Callers have
    // to look at the flag before they trust the body.
    EXPECT_EQ(cut->truncated, 1);
    EXPECT_LT(cut->body_len, ok->body_len);
    EXPECT_NE(std::string(c.ctx->last_error).find("Reply cut off"), std::string::npos);
    // After a broken reply it is unknown where the next one would begin, so the connection must
    // not be used again.
    EXPECT_EQ(c.ctx->persisting, 0);

    sb.fault("503");
    auto busy = c.api("Accounts");
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->reply_code, 503);
    FaultReplyPtr f;
    // An error status still has a body, which is decoded by the fault decoder and not by the one
    // for query replies.
    EXPECT_EQ(xero_response_decode_xml_reply(busy.get(), f), 0);
    EXPECT_FALSE(f->exceptionCode.empty());

    sb.fault("429");
    auto limited = c.api("Accounts");
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->reply_code, 429);
    EXPECT_EQ(limited->rate_limit_type, 1);
    // A waiting time above zero is what lets a caller pause for as long as the server asks.
    EXPECT_GT(limited->retry_after, 0);

    // After all that the kept connection still serves.
    auto again = c.api("Accounts");
    ASSERT_TRUE(again);
    EXPECT_EQ(records(again->body), full);
}

TEST(Sandbox, KeptConnectionClosedByServerIsReopened) {
    auto& sb = sandbox();
    Client c(sb.new_refresh_token());
    std::string err;
    ASSERT_EQ(c.exchange(err, nullptr), 0) << err;
    // Within the window the kept connection and its TLS session are reused.
    TempDir d;
    std::string log = d.path + "/keep.log";
    xero_logging_file(c.ctx.get(), log.c_str());
    xero_logging_state(c.ctx.get(), LOG_DETAIL);
    ASSERT_TRUE(c.api("Organisation"));
    ASSERT_TRUE(c.api("Organisation"));
    std::string text = slurp(log);
    EXPECT_NE(text.find("Connection persistent"), std::string::npos);
    EXPECT_NE(text.find("Skip SSL handshake (Persistent)"), std::string::npos);
    // Finding the same position from both ends means that the text does not occur twice, so the
    // second request made no handshake of its own.
    EXPECT_EQ(text.find("Starting SSL handshake"), text.rfind("Starting SSL handshake"));
    // The kept connection is closed first, so that the next one is opened under the short idle
    // limit.
    disconnect_if_needed(c.ctx.get());
    sb.config("{\"idle_timeout\": 0.3}");
    auto first = c.api("Organisation");
    // The limit is restored before the assertions, because a failed one leaves the test and the
    // sandbox is shared.
    sb.config("{\"idle_timeout\": 60}");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->reply_code, 200);
    // The client must still believe that the connection is usable, or the request below would open
    // a new one anyway and prove nothing.
    ASSERT_EQ(c.ctx->persisting, 1);
    ASSERT_GE(c.ctx->socket, 0);
    // Wait for the server to drop the idle connection.
    pollfd p{c.ctx->socket, POLLIN, 0};
    // A close by the peer makes the socket readable, so poll returns 1 as soon as it happens, and
    // the test needs no fixed sleep.
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    auto second = c.api("Organisation");
    ASSERT_TRUE(second) << c.ctx->last_error;
    EXPECT_EQ(second->reply_code, 200);
    EXPECT_EQ(c.ctx->persisting, 1);
}

TEST(Sandbox, InteractiveSignIn) {
    auto& sb = sandbox();
    TempDir d;
    int port;
    // Listening and closing at once yields a port number that is free, which the sign-in then
    // listens on itself.
    close(testsrv::listen_loopback(&port));
    dialog_ret dret;
    dret.client_id = sb.client_id;
    dret.client_secret = sb.client_secret;
    dret.cert = sb.ca_file;
    dret.login_uri = sb.base_url + "/identity/connect/authorize";
    dret.token_uri = sb.base_url + "/connect/token";
    dret.redirect_port = port;
    dret.listen_seconds = 20;
    dret.dsn = "Interactive";
    dret.auth_file = d.path + "/tokens.xml";
    std::thread browser;
    std::string shown;
    // The callback must return quickly: the redirect can be received only after it does. The
    // browser's part therefore runs on a thread of its own.
    dret.show_url = [&](const std::string& url) {
        shown = url;
        // The sign-in page carries the authorisation request in ReturnUrl.
        std::string ret = from_rfc3986(url.substr(url.find("ReturnUrl=") + 10));
        std::string query = ret.substr(ret.find('?'));
        std::string authorize = sb.base_url + "/identity/connect/authorize" + query;
        // The address is captured by value because it ends with the callback, while the sandbox
        // outlives the thread.
        browser = std::thread([&sb, authorize] { sb.browser(authorize); });
    };
    std::string out;
    ASSERT_EQ(driver_authenticate(dret, out), 0) << out;
    browser.join();
    EXPECT_EQ(shown.rfind(sb.base_url, 0), 0u);
    std::string stored;
    ASSERT_TRUE(
        update_refresh_from_reg_file(nullptr, "Interactive", dret.auth_file.c_str(), stored, 0));
    // The caller and the token file must get the same token, since it can be used only once.
    EXPECT_EQ(stored, out);
    // The new refresh token works.
    Client c(out);
    std::string err;
    EXPECT_EQ(c.exchange(err, nullptr), 0) << err;
}

TEST(Sandbox, InteractiveSignInRefusals) {
    auto& sb = sandbox();
    // A redirect with a foreign state or with an error instead of a code must end in the same
    // message. An unknown client is refused by the server with status 400.
    struct Case {
        std::string client_id;
        std::string redirect;  // what the "browser" sends back; empty: nothing
        const char* error;
    } cases[] = {
        {sb.client_id, "GET /?code=abc&state=forged HTTP/1.1\r\n\r\n",
         "Failed to get code from web browser"},
        {sb.client_id, "GET /?error=access_denied HTTP/1.1\r\n\r\n",
         "Failed to get code from web browser"},
        {"unknown-client", "", "Unexpected response 400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        int port;
        close(testsrv::listen_loopback(&port));
        dialog_ret dret;
        dret.client_id = c.client_id;
        dret.client_secret = sb.client_secret;
        dret.cert = sb.ca_file;
        dret.login_uri = sb.base_url + "/identity/connect/authorize";
        dret.token_uri = sb.base_url + "/connect/token";
        dret.redirect_port = port;
        dret.listen_seconds = 20;
        std::thread browser;
        dret.show_url = [&](const std::string&) {
            // Capturing by reference is sound here because the thread is joined before the loop
            // variables it uses go away.
            browser = std::thread([&] {
                int fd = socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(static_cast<uint16_t>(port));
                if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                    (void)!send(fd, c.redirect.data(), c.redirect.size(), 0);
                    char buf[256];
                    // Reading until the other side closes keeps the connection up while the answer
                    // is being sent.
                    while (recv(fd, buf, sizeof buf, 0) > 0) {
                    }
                }
                close(fd);
            });
        };
        std::string out;
        // On failure the output string has the message and not a token, so callers must check the
        // result first.
        EXPECT_EQ(driver_authenticate(dret, out), 1);
        EXPECT_EQ(out, c.error);
        // If the sign-in fails before an address is shown, the callback never ran and there is no
        // thread to join.
        if (browser.joinable()) browser.join();
    }
}

TEST(Sandbox, FullTraceHoldsNoSecret) {
    auto& sb = sandbox();
    TempDir d;
    testsrv::Proxy proxy("basic", "puser", "proxy-pass-123");
    std::string refresh = sb.new_refresh_token();
    PrivateOdbcIni ini("[Traced]\nDriver = x\nRefresh_Token = " + refresh + "\n");
    Client c(refresh, "Traced");
    c.session.proxy_host = "127.0.0.1";
    c.session.proxy_port = static_cast<unsigned short>(proxy.port());
    c.session.proxy_user = "puser";
    c.session.proxy_pass = "proxy-pass-123";
    std::string log = d.path + "/full.log";
    xero_logging_file(c.ctx.get(), log.c_str());
    // LOG_MEMTILLERR is masked out so that the trace reaches the file although this exchange
    // succeeds.
    xero_logging_state(c.ctx.get(), 0x107F & ~LOG_MEMTILLERR & ~LOG_PROCESS);
    std::string err;
    ASSERT_EQ(c.exchange(err, nullptr), 1) << err;
    auto resp = c.api("Organisation");
    ASSERT_TRUE(resp);
    std::string text = slurp(log);
    // Proves that packets were dumped at all; otherwise finding no secret would mean nothing.
    ASSERT_NE(text.find("PKTDUMP"), std::string::npos);
    // Basic authentication sends name and password as base64, which a search for the plain text
    // would miss, so the encoded pairs are searched for as well.
    std::string creds = sb.client_id + ":" + sb.client_secret;
    std::string proxy_creds = "puser:proxy-pass-123";
    // The access token is represented by its first and last 40 characters, so a mask that covers
    // just part of it is caught too.
    const std::string secrets[] = {
        refresh,
        c.auth.refresh_token,
        c.auth.access_token.substr(0, 40),
        c.auth.access_token.substr(c.auth.access_token.size() - 40),
        sb.client_secret,
        xero_base64_enc(creds.c_str()),
        "proxy-pass-123",
        xero_base64_enc(proxy_creds.c_str()),
    };
    // The same in memory mode: a failing exchange dumps the ring.
    std::string ring_log = d.path + "/ring.log";
    Client bad(refresh);  // already rotated away: the exchange fails
    xero_logging_file(bad.ctx.get(), ring_log.c_str());
    xero_logging_state(bad.ctx.get(), 95);
    dump_log();
    ASSERT_EQ(bad.exchange(err, nullptr), -1);
    std::string ring = slurp(ring_log);
    ASSERT_NE(ring.find("Start of log dump"), std::string::npos);
    ASSERT_NE(ring.find("CVSQLODBC:"), std::string::npos);
    // Joining both traces lets the checks below cover the direct and the memory mode alike.
    text += ring;

    std::string packets = dumped_bytes(text);
    // These three show that the rebuilt bytes include the token request, a masked header and the
    // token reply, which are the places where secrets would be.
    ASSERT_NE(packets.find("POST /connect/token HTTP/1.1"), std::string::npos);
    ASSERT_NE(packets.find("Authorization: Bearer ********\r\n"), std::string::npos);
    ASSERT_NE(packets.find("\"refresh_token\""), std::string::npos);  // the reply was dumped
    // Each secret is looked for twice: in the trace as written, and in the rebuilt bytes, where
    // line breaks in the dump cannot hide it.
    for (const auto& s : secrets) {
        EXPECT_EQ(text.find(s), std::string::npos) << s;
        EXPECT_EQ(packets.find(s), std::string::npos) << s;
    }
}
