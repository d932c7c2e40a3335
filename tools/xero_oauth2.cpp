// xero_oauth2: runs the OAuth 2 authorisation-code flow once and prints the
// refresh token to put into the data source.
//
//   xero_oauth2 [-k client_key] [-s client_secret] [-a app_address] [-p app_port]
//
// 1. GET the authorisation endpoint (redirect_uri, response_type, client_id,
//    scope, state) and print the sign-in address from its 302 answer.
// 2. Wait on the loopback port for the browser's redirect; take its code and
//    check its state against the one sent.
// 3. POST the code to the token endpoint (HTTP Basic client authentication)
//    and print "Refresh_Token=...".
// The client id and secret come from the options or from XERO_CLIENT_ID and
// XERO_CLIENT_SECRET; XERO_LOGIN_URI and XERO_TOKEN_URI override the two
// server addresses, SSL_CERT_FILE the trust store, HTTP_PROXY (else
// http_proxy) names a proxy as http://[user[:password]@]host[:port].
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/http.h"
#include "net/socket.h"
#include "net/tls.h"
#include "xero/auth.h"

namespace {

const char* env_or(const char* name, const char* fallback) {
    const char* v = getenv(name);
    return v && *v ? v : fallback;
}

struct Run {
    std::string client_id, client_secret, app_address, login_uri, token_uri;
    int app_port = XERO_REDIRECT_PORT;
    xero_proxy proxy;
    TlsEnvPtr env;
};

bool open_connection(Run& run, XEROCONTEXT ctx, const std::string& url) {
    unsigned short port = 0;
    std::string host = xero_extract_host(url.c_str(), &port);
    const char* proxy_host = run.proxy.host.empty() ? nullptr : run.proxy.host.c_str();
    if (host.empty() ||
        connect_to_socket(ctx, host.c_str(), port, 0, proxy_host, run.proxy.port,
                          run.proxy.user.c_str(), run.proxy.pass.c_str()) != XERO_OK) {
        printf("failed to connect to %s\n", host.c_str());
        if (ctx->last_error[0]) fprintf(stderr, "%s\n", ctx->last_error);
        return false;
    }
    if (xero_ssl_handshake(ctx, run.env.get()) != XERO_OK) {
        fprintf(stderr, "%s\n", ctx->last_error);
        disconnect_from_socket(ctx);
        return false;
    }
    return true;
}

void close_connection(XEROCONTEXT ctx) {
    xero_ssl_disconnect(ctx);
    disconnect_from_socket(ctx);
}

void unexpected(const s_response* resp) {
    printf("\nUnexpected Response %d\n", resp ? resp->reply_code : 0);
    if (resp && resp->body_len > 0) printf("Body: %s\n", resp->body.c_str());
}

int flow(Run& run) {
    auto ctx = xero_new_context();
    auto listener = xero_new_context();
    std::string state = xero_make_state();
    if (state.empty()) {
        fprintf(stderr, "no source of random numbers for the state value\n");
        return -1;
    }
    puts("\nRequesting authorisation for Corvane ODBC Driver for Xero\n");
    // Listen before the address is shown, so the browser always finds us;
    // and before the request, so that port 0 (any free port) is known when
    // the app address is made from it.
    if (xero_listen_open(listener.get(), run.app_port) != 0) {
        fprintf(stderr, "cannot listen on port %d\n", run.app_port);
        return -1;
    }
    if (run.app_port == 0) {
        run.app_port = xero_listen_port(listener.get());
        printf("Listening on port %d\n", run.app_port);
    }
    if (run.app_address.empty())
        run.app_address = "http://localhost:" + std::to_string(run.app_port) + "/";

    // First stage: the authorisation request.
    if (!open_connection(run, ctx.get(), run.login_uri)) return -1;
    auto req = xero_new_query(ctx.get(), run.login_uri.c_str(),
                              xero_host_header(run.login_uri.c_str()).c_str());
    xero_add_param(req.get(), "redirect_uri", run.app_address.c_str(), 0);
    xero_add_param(req.get(), "response_type", "code", 0);
    xero_add_param(req.get(), "client_id", run.client_id.c_str(), 0);
    xero_add_param(req.get(), "scope", XERO_SCOPE, 0);
    xero_add_param(req.get(), "state", state.c_str(), 0);
    ResponsePtr resp;
    if (xero_request_get_query(req.get()) > 0) resp = xero_response_read(ctx.get());
    close_connection(ctx.get());
    if (!resp || resp->reply_code != 302 || resp->location.empty()) {
        unexpected(resp.get());
        puts("no redirect");
        return -1;
    }
    printf("Use a browser to go to: %s\n\n", resp->location.c_str());
    fflush(stdout);

    std::string code, got_state;
    int has_code = 0;
    int rc = listen_for_response(listener.get(), code, got_state, 0, &has_code);
    if (rc != 0 || code.empty() || got_state != state) {
        puts("failed to recieve the first stage token");
        return -1;
    }

    // Second stage: the token request.
    if (!open_connection(run, ctx.get(), run.token_uri)) return -1;
    auto treq = xero_new_post(ctx.get(), run.token_uri.c_str(),
                              xero_host_header(run.token_uri.c_str()).c_str());
    xero_add_param(treq.get(), "grant_type", "authorization_code", 0);
    xero_add_param(treq.get(), "code", code.c_str(), 0);
    xero_add_param(treq.get(), "redirect_uri", run.app_address.c_str(), 0);
    std::string creds = run.client_id + ":" + run.client_secret;
    xero_request_set_basic_auth(treq.get(), xero_base64_enc(creds.c_str()).c_str());
    ResponsePtr tresp;
    if (xero_auth_request_post_query_noa(treq.get()) > 0) tresp = xero_response_read(ctx.get());
    close_connection(ctx.get());
    if (!tresp || tresp->reply_code != 200) {
        unexpected(tresp.get());
        return -1;
    }
    std::string refresh = extract_json_string(tresp->body, "\"refresh_token\"");
    if (refresh.empty()) {
        puts("the token reply holds no refresh token");
        return -1;
    }
    printf("Add the following to your Xero DSN\n");
    printf("Refresh_Token=%s\n", refresh.c_str());
    printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Run run;
    run.client_id = env_or("XERO_CLIENT_ID", "");
    run.client_secret = env_or("XERO_CLIENT_SECRET", "");
    run.login_uri = env_or("XERO_LOGIN_URI", XERO_DEFAULT_LOGIN_URI);
    run.token_uri = env_or("XERO_TOKEN_URI", XERO_DEFAULT_TOKEN_URI);
    const char* proxy = getenv("HTTP_PROXY");
    if (!proxy || !*proxy) proxy = getenv("http_proxy");
    if (proxy && strlen(proxy) <= 1023) xero_parse_proxy_url(proxy, run.proxy);

    int opt;
    while ((opt = getopt(argc, argv, "k:s:a:p:")) != -1) {
        switch (opt) {
            case 'k':
                run.client_id = optarg;
                break;
            case 's':
                run.client_secret = optarg;
                break;
            case 'a':
                run.app_address = optarg;
                break;
            case 'p': {
                char* end = nullptr;
                errno = 0;
                const long port = strtol(optarg, &end, 10);
                if (!*optarg || *end || errno || port < 0 || port > 65535) {
                    fprintf(stderr, "%s: -p takes a port number from 0 to 65535\n", argv[0]);
                    return -1;
                }
                run.app_port = static_cast<int>(port);
                break;
            }
            default:
                fprintf(
                    stderr,
                    "Usage: %s [-k client_key] [-s client_secret] [-a app_address] [-p app_port]\n",
                    argv[0]);
                return -1;
        }
    }
    if (run.client_id.empty() || run.client_secret.empty()) {
        fprintf(stderr,
                "%s: the client id and secret are required (-k and -s, or XERO_CLIENT_ID and "
                "XERO_CLIENT_SECRET)\n",
                argv[0]);
        return -1;
    }
    run.env = xero_ssl_init();
    return flow(run);
}
