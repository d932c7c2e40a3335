// OAuth 2 token exchange, tenant choice and the interactive sign-in. See
// auth.h for the order of the steps.
#include "xero/auth.h"

#include <openssl/rand.h>
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>

#include "net/encode.h"
#include "net/socket.h"
#include "support/config_file.h"
#include "support/trace.h"

// ---------------------------------------------------------------- helpers

void oauth_authorise(REQUEST req, const OAuthState& a) {
    // While choose_tenant runs, tenant_id is still empty, because that request is the one that
    // finds it; the access token must already be set.
    req->auth.bearer = a.access_token;
    req->auth.tenant_id = a.tenant_id;
    req->auth.oauth1.consumer_key = a.consumer_key;
    req->auth.oauth1.consumer_secret = a.consumer_secret;
}

// Turns sixteen random bytes into hexadecimal text. An empty result means no random bytes were to
// be had, and driver_authenticate stops the sign-in on it.
std::string xero_make_state() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        // No random source: the sign-in must not go ahead with a guessable value.
        return {};
    }
    std::string s;
    // Two digits and the NUL. "%02x" keeps a leading zero, so byte 0x0a becomes "0a" and the text
    // has the same length whatever the bytes are.
    char b[3];
    for (unsigned char c : bytes) {
        snprintf(b, sizeof b, "%02x", c);
        s += b;
    }
    return s;
}

// ---------------------------------------------------------------- exchange

namespace {

// TLS runs over the socket, so its layer is taken down first and the socket after it. The context
// itself stays usable: get_oauth2_tokens and driver_authenticate open their next connection on the
// same one.
void close_connection(XEROCONTEXT ctx) {
    ctx->persisting = 0;
    xero_ssl_disconnect(ctx);
    disconnect_from_socket(ctx);
}

// Opens a TLS connection to the server of url; err_str gets the reason.
bool open_tls(const s_oauth_session& s, XEROCONTEXT ctx, const std::string& url,
              std::string& err_str, const char* connect_msg) {
    unsigned short port = 0;
    std::string host = xero_extract_host(url.c_str(), &port);
    if (host.empty()) {
        err_str = "invalid server address '" + url + "'";
        return false;
    }
    // A null proxy host stands for a direct connection; the other proxy settings are passed along
    // in either case.
    if (connect_to_socket(ctx, host.c_str(), port, 0,
                          s.proxy_host.empty() ? nullptr : s.proxy_host.c_str(), s.proxy_port,
                          s.proxy_user.c_str(), s.proxy_pass.c_str()) != XERO_OK) {
        err_str = std::string(connect_msg) + host;
        if (ctx->last_error[0]) err_str += std::string(" (") + ctx->last_error + ")";
        return false;
    }
    // The socket is open from here on, so a failed handshake has to close it before returning.
    // Callers run close_connection only after a true result.
    if (xero_ssl_handshake(ctx, s.ssl_handle) != XERO_OK) {
        // driver_authenticate recognises this failure by the leading words "SSL handshake"; a
        // change of wording here must be made there too.
        err_str = std::string("SSL handshake with ") + host + " failed";
        if (ctx->last_error[0]) err_str += std::string(": ") + ctx->last_error;
        close_connection(ctx);
        return false;
    }
    return true;
}

// Builds the value for HTTP Basic authentication that both kinds of token request send: client id,
// colon, client secret, in base64. An id "ab" with the secret "cd" gives "ab:cd" and so
// "YWI6Y2Q=".
std::string basic_credentials(const OAuthState& a) {
    std::string creds = a.consumer_key + ":" + a.consumer_secret;
    if (creds.size() > 255) creds.resize(255);
    return base64_enc(creds.data(), creds.size());
}

// Words a reply other than 200 for err_str and the log. Codes 300 to 499 are shown with the reply
// text, and with the body if there is one: 404 without a body gives "fails to query <code:404 [Not
// Found]>". Other codes give the number only, such as "unexpected code 503".
std::string status_error(const s_response* resp) {
    char buf[1400];
    int code = resp->reply_code;
    if (code >= 300 && code <= 499) {
        // The body goes through mask_secrets first because this text ends up in messages and in
        // the log. At most 1000 characters of it are used, which leaves room in buf for the words
        // around it.
        if (resp->body_len > 0)
            snprintf(buf, sizeof buf, "fails to query <code:%03d [%s], '%.1000s'>", code,
                     resp->reply_text.c_str(), mask_secrets(resp->body).c_str());
        else
            snprintf(buf, sizeof buf, "fails to query <code:%03d [%s]>", code,
                     resp->reply_text.c_str());
    } else {
        snprintf(buf, sizeof buf, "unexpected code %d", code);
    }
    // A diagnostic is one line, whatever the reply's body looked like.
    std::string text = buf;
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    return text;
}

// Where the data source's token is kept in odbc.ini: the file that defines
// it, or empty when none does (the settings functions are then used).
bool ini_store(const s_oauth_session& s, const OAuthState& a) {
    // Depends on a.ini_file, which get_oauth2_tokens sets before it calls reread_stored_token and
    // store_token; both must see the same value, or the token would be read from one place and
    // written to another.
    return !s.dsn.empty() && a.auth_file.empty() && !a.ini_file.empty();
}

// Step 2: the stored token may have been rotated by another connection.
void reread_stored_token(const s_oauth_session& s, XEROCONTEXT ctx, OAuthState& a) {
    // Looks in one store only: the token file if one is set, else the odbc.ini that defines the
    // data source, else the settings functions. If that store yields no token, a.refresh_token
    // stays as the connection supplied it.
    std::string stored;
    if (!a.auth_file.empty()) {
        if (!update_refresh_from_reg_file(ctx, s.dsn.c_str(), a.auth_file.c_str(), stored,
                                          a.share_auth)) {
            XLOG(ctx, LOG_DETAIL, "failed to get existing refresh from file");
            return;
        }
    } else if (ini_store(s, a)) {
        // From the file itself: the installer library's cache may be older.
        stored = ini_file_value(a.ini_file, s.dsn.c_str(), "Refresh_Token").value_or("");
        if (stored.empty()) return;
    } else {
        stored = xero_profile_get(s.dsn.c_str(), "Refresh_Token");
        if (stored.empty()) return;
    }
    if (stored != a.refresh_token) {
        // The connection's own token is overwritten here; get_oauth2_tokens has kept a copy to
        // fall back on.
        a.refresh_token = stored;
        XLOG(ctx, LOG_DETAIL, "refresh token changed from the stored copy (DSN='%s')",
             s.dsn.c_str());
    } else {
        XLOG(ctx, LOG_DETAIL, "refresh token read from the stored copy (DSN='%s')", s.dsn.c_str());
    }
}

// Writes a.refresh_token to the store that reread_stored_token read. The result is passed on by
// get_oauth2: 0 no data source name, 1 stored, 2 not stored with the reason in a.store_error. A
// failure is no error of the exchange, since the new tokens remain in a.
int store_token(const s_oauth_session& s, XEROCONTEXT ctx, OAuthState& a) {
    a.store_error.clear();
    if (s.dsn.empty()) return 0;
    if (!a.auth_file.empty()) {
        int error = 0;
        // The result is three-way: 1 written, 0 no document to write, anything else a failure
        // whose error number is in error.
        int rc = update_refresh_file(s.dsn.c_str(), a.auth_file.c_str(), a.refresh_token.c_str(),
                                     a.share_auth, &error);
        if (rc == 1) {
            XLOG(ctx, LOG_DETAIL, "Write xml back to '%s'", a.auth_file.c_str());
            return 1;
        }
        if (rc == 0) {
            XLOG(ctx, LOG_ERROR, "we have no doc");
            a.store_error = "no document could be made";
        } else {
            XLOG(ctx, LOG_ERROR, "Failed to open '%s' to write xml back", a.auth_file.c_str());
            // Without an error number EIO is used, because the text for 0 would read like a
            // success.
            a.store_error = strerror(error ? error : EIO);
        }
        return 2;
    }
    if (ini_store(s, a)) {
        // Gives an error number rather than a flag, with 0 for success, so it can go straight to
        // strerror.
        int error =
            set_ini_file_value(a.ini_file, s.dsn.c_str(), "refresh_token", a.refresh_token.c_str());
        if (error == 0) return 1;
        a.store_error = strerror(error);
        XLOG(ctx, LOG_ERROR, "Failed to write the refresh token back to '%s': %s",
             a.ini_file.c_str(), a.store_error.c_str());
        return 2;
    }
    if (xero_profile_set(s.dsn.c_str(), "refresh_token", a.refresh_token.c_str()) == 0) return 1;
    a.store_error = "the data source's settings could not be written";
    return 2;
}

// Steps 3 to 6: one token request with the context's refresh token. -1 with
// err_str on failure; *refused tells a refused refresh token from the rest.
int request_tokens(const s_oauth_session& s, XEROCONTEXT ctx, OAuthState& a, std::string& err_str,
                   bool* refused, long* expires_in) {
    *refused = false;
    // Each request opens its own connection and closes it again, so a second attempt by
    // get_oauth2_tokens starts afresh.
    if (!open_tls(s, ctx, a.token_uri, err_str, "failed to connect to ")) return -1;
    std::string host = xero_host_header(a.token_uri.c_str());
    auto req = xero_new_post(ctx, a.token_uri.c_str(), host.c_str());
    xero_add_param(req.get(), "grant_type", "refresh_token", 0);
    xero_add_param(req.get(), "refresh_token", a.refresh_token.c_str(), 0);
    std::string basic = basic_credentials(a);
    xero_request_set_basic_auth(req.get(), basic.c_str());
    XLOG(ctx, LOG_DETAIL, "Requesting access token from '%s'", host.c_str());
    ResponsePtr resp;
    if (xero_auth_request_post_query_noa(req.get()) > 0) resp = xero_response_read(ctx);
    // Closed before the reply is examined, so that none of the returns below has to do it; resp is
    // a separate object and is still readable.
    close_connection(ctx);
    // A reply code of 0 counts as no reply, the same as a null response.
    if (!resp || resp->reply_code == 0) {
        err_str = "no reply to the token request from " + host;
        if (ctx->last_error[0]) err_str += std::string(" (") + ctx->last_error + ")";
        return -1;
    }
    if (resp->reply_code != 200) {
        err_str = status_error(resp.get());
        // A refused refresh token is the one failure users meet in normal
        // use: say so and what to do; the reply itself goes to the log.
        if (resp->reply_code == 400 &&
            extract_json_string(resp->body, "\"error\"") == "invalid_grant") {
            // The full reply is logged before err_str is replaced by the fixed text; in the other
            // order its details would be lost.
            XLOG(ctx, LOG_ERROR, "token request refused: %s", err_str.c_str());
            err_str = XERO_REFUSED_REFRESH_TOKEN;
            *refused = true;
        }
        return -1;
    }
    // Checked before the tokens are taken out, because a body that was cut short could end in the
    // middle of one.
    if (resp->truncated) {
        err_str = ctx->last_error;
        return -1;
    }
    std::string access = extract_json_string(resp->body, "\"access_token\"");
    std::string refresh = extract_json_string(resp->body, "\"refresh_token\"");
    if (access.empty() || refresh.empty()) {
        err_str = "token reply lacks an access or refresh token";
        return -1;
    }
    // The tokens are assigned only once both have been found, so a failed request leaves the
    // previous ones in a and the caller can still compare a.refresh_token with its copy.
    a.access_token = access;
    a.refresh_token = refresh;
    a.token_type = extract_json_string(resp->body, "\"token_type\"");
    *expires_in = extract_json_number(resp->body, "\"expires_in\"");
    return 0;
}

// Takes the first connection of type ORGANISATION that has an id and whose name equals org without
// regard to case. With org null or empty the first organisation in the list is taken. Needs the
// access token that request_tokens obtained.
int choose_tenant(const s_oauth_session& s, XEROCONTEXT ctx, OAuthState& a, std::string& err_str,
                  const char* org) {
    if (!open_tls(s, ctx, a.connections_uri, err_str, "failed to connect to ")) return -1;
    std::string host = xero_host_header(a.connections_uri.c_str());
    auto req = xero_new_query(ctx, a.connections_uri.c_str(), host.c_str());
    oauth_authorise(req.get(), a);
    ResponsePtr resp = xero_send_and_read(req.get(), xero_request_post);
    close_connection(ctx);
    if (!resp || resp->reply_code == 0) {
        err_str = std::string("no reply from ") + host;
        if (ctx->last_error[0]) err_str += std::string(" (") + ctx->last_error + ")";
        return -1;
    }
    if (resp->reply_code != 200) {
        err_str = "unexpected code " + std::to_string(resp->reply_code);
        return -1;
    }
    if (resp->truncated) {
        err_str = ctx->last_error;
        return -1;
    }
    const std::string& body = resp->body;
    size_t pos = 0;
    // Cuts the list into objects, each from a '{' to the next '}'. This relies on flat entries: a
    // nested object, or a brace inside a name, would end the piece early. An entry without its
    // closing brace ends the search.
    while ((pos = body.find('{', pos)) != std::string::npos) {
        size_t end = body.find('}', pos);
        if (end == std::string::npos) break;
        std::string obj = body.substr(pos, end - pos + 1);
        // Moved on before the tests below, since their continue would otherwise find the same
        // entry again without end.
        pos = end + 1;
        std::string type = extract_json_string(obj, "\"tenantType\"");
        std::string id = extract_json_string(obj, "\"tenantId\"");
        // Escapes are resolved first so that the name can be compared with org, which is plain
        // text.
        std::string name = json_unescape(extract_json_string(obj, "\"tenantName\""));
        if (type != "ORGANISATION" || id.empty()) continue;
        if (org && *org && strcasecmp(org, name.c_str()) != 0) continue;
        a.tenant_id = id;
        XLOG(ctx, LOG_DETAIL, "Using organisation '%s' (%s)", name.c_str(), id.c_str());
        return 0;
    }
    err_str = "Failed to find matching Organisation";
    return -1;
}

int get_oauth2_tokens(const s_oauth_session& s, XEROCONTEXT ctx, OAuthState& a,
                      std::string& err_str, const char* org);

}  // namespace

// Wraps get_oauth2_tokens so that its many early returns share one place where the failure and the
// result are logged.
int get_oauth2(const s_oauth_session& s, XEROCONTEXT ctx, OAuthState& a, std::string& err_str,
               const char* org) {
    XLOG(ctx, LOG_ENTRY, "get_oauth2 (DSN='%s', org='%s')", s.dsn.c_str(), org ? org : "");
    int rc = get_oauth2_tokens(s, ctx, a, err_str, org);
    if (rc < 0) XLOG(ctx, LOG_ERROR, "get_oauth2 failed: %s", err_str.c_str());
    XLOG(ctx, LOG_EXIT, "get_oauth2 returns %d", rc);
    return rc;
}

namespace {

int get_oauth2_tokens(const s_oauth_session& s, XEROCONTEXT ctx, OAuthState& a,
                      std::string& err_str, const char* org) {
    err_str.clear();
    a.store_error.clear();
    if (a.refresh_token.empty()) {
        err_str = "No refresh token";
        return -1;
    }
    // A kept API connection cannot carry the token request to another host.
    if (ctx->socket >= 0) close_connection(ctx);

    // Declared outside the block because they are needed after the lock has been released at its
    // end.
    int stored;
    time_t noted;
    long expires_in = 0;
    {
        // The store and its lock: from the re-read to the write no other
        // connection (of this process or another) exchanges the same token.
        a.ini_file.clear();
        // Held through a pointer because a lock is taken only when there is a file to lock;
        // leaving the block, by return as well, destroys it.
        std::unique_ptr<TokenFileLock> lock;
        if (!s.dsn.empty()) {
            std::string store = a.auth_file;
            // The token file takes precedence. Otherwise a.ini_file is set in the same step, which
            // is what makes ini_store true; if no file defines the data source, both stay empty
            // and nothing is locked.
            if (store.empty()) store = a.ini_file = file_defining_dsn(s.dsn.c_str());
            if (!store.empty()) {
                lock = std::make_unique<TokenFileLock>(store);
                if (!lock->locked())
                    XLOG(ctx, LOG_ERROR, "Unable to lock '%s.lock'; exchanging unlocked",
                         store.c_str());
            }
            // Copied before the re-read, which may replace it. Given "A" and stored "B", "B" is
            // tried first and "A" only if "B" is refused; if the store holds "A" as well, there is
            // no second request.
            const std::string given = a.refresh_token;
            reread_stored_token(s, ctx, a);
            bool refused = false;
            int rc = request_tokens(s, ctx, a, err_str, &refused, &expires_in);
            if (rc != 0 && refused && a.refresh_token != given) {
                XLOG(ctx, LOG_DETAIL, "stored refresh token refused; trying the connection's own");
                a.refresh_token = given;
                rc = request_tokens(s, ctx, a, err_str, &refused, &expires_in);
            }
            if (rc != 0) return -1;
        } else if (bool refused; request_tokens(s, ctx, a, err_str, &refused, &expires_in) != 0) {
            return -1;
        }
        // Taken right after the reply, so that time spent on storing the token and choosing the
        // tenant does not lengthen the assumed life of the access token.
        noted = time(nullptr);
        // Has to stay inside the block: once the lock is gone, another connection may read the
        // store and must find the new token there.
        stored = store_token(s, ctx, a);
        XLOG(ctx, LOG_DETAIL, "Access token obtained, expires in %d seconds, stored=%d",
             static_cast<int>(expires_in), stored);
    }
    // Done without the lock, as it touches neither the store nor the refresh token. A tenant
    // already known is kept and org is not looked at again.
    if (a.tenant_id.empty() && choose_tenant(s, ctx, a, err_str, org) != 0) return -1;
    // Renewal falls due 30 seconds early, so a request does not set out with a token about to
    // lapse. Noted at 1000 with a life of 1800 seconds, the limit is 2770.
    a.oauth_token_timeout = noted + expires_in - 30;
    return stored;
}

}  // namespace

// ---------------------------------------------------------------- sign-in

int driver_authenticate(dialog_ret& d, std::string& errstr) {
    // Lets each failure below set the message and return 1 in a single statement.
    auto fail = [&](const std::string& msg) {
        errstr = msg;
        return 1;
    };
    XeroContextPtr ctx = xero_new_context();
    // A context of its own, because the listener stays open while ctx connects to the login server
    // and later to the token server.
    XeroContextPtr listener = xero_new_context();
    if (!ctx || !listener) return fail("Unable to create Xero context");
    OAuthState a;
    a.consumer_key = d.client_id;
    a.consumer_secret = d.client_secret;
    if (!d.cert.empty()) ctx->cert = xero_create_string_from_cstr(d.cert.c_str());
    ctx->dont_verify_ssl = d.dont_verify_ssl;
    if (!d.login_uri.empty()) a.login_uri = d.login_uri;
    if (!d.token_uri.empty()) a.token_uri = d.token_uri;

    s_oauth_session s;
    if (!d.proxy.empty()) {
        s.proxy_host = xero_extract_host(d.proxy.c_str(), &s.proxy_port);
        s.proxy_user = d.proxy_user;
        s.proxy_pass = d.proxy_pass;
    }
    // env owns the TLS set-up and s merely borrows it, so env has to live as long as connections
    // are made with s.
    TlsEnvPtr env = xero_ssl_init();
    s.ssl_handle = env.get();

    std::string state = xero_make_state();
    if (state.empty()) return fail("Unable to make a state value (no random source)");
    int port = d.redirect_port > 0 ? d.redirect_port : xero_redirect_port();
    // Sent twice, with the sign-in request and with the code exchange. OAuth 2 requires the two to
    // be identical, so both use this string.
    std::string redirect = "http://localhost:" + std::to_string(port) + "/";
    // Listen before the address is shown, so the browser always finds us.
    if (xero_listen_open(listener.get(), port) != 0)
        return fail("Failed to listen for the web browser on port " + std::to_string(port));

    std::string err;
    unsigned short login_port;
    std::string login_host = xero_extract_host(a.login_uri.c_str(), &login_port);
    if (!open_tls(s, ctx.get(), a.login_uri, err, "Failed to connect to ")) {
        // Tells the two failures of open_tls apart by the start of its message and reports a
        // shorter text in its place.
        return fail(err.rfind("SSL handshake", 0) == 0 ? "SSL handshake failed"
                                                       : "Failed to connect to " + login_host);
    }
    auto req = xero_new_query(ctx.get(), a.login_uri.c_str(),
                              xero_host_header(a.login_uri.c_str()).c_str());
    xero_add_param(req.get(), "redirect_uri", redirect.c_str(), 0);
    xero_add_param(req.get(), "response_type", "code", 0);
    xero_add_param(req.get(), "client_id", d.client_id.c_str(), 0);
    // The scope includes offline_access, which asks for a refresh token; without one in the reply
    // this function fails at its end.
    xero_add_param(req.get(), "scope", XERO_SCOPE, 0);
    xero_add_param(req.get(), "state", state.c_str(), 0);
    ResponsePtr resp;
    if (xero_request_get_query(req.get()) > 0) resp = xero_response_read(ctx.get());
    close_connection(ctx.get());
    // The expected answer is a redirect, which is not followed here: its location is the page the
    // user has to open in the browser. A missing reply is reported as code 0.
    if (!resp || resp->reply_code != 302) {
        char buf[64];
        snprintf(buf, sizeof buf, "Unexpected response %d", resp ? resp->reply_code : 0);
        return fail(buf);
    }
    if (resp->location.empty()) return fail("Redirect not returned");
    if (d.show_url)
        d.show_url(resp->location);
    else
        std::cout << "\nConnect a web browser to: " << resp->location << "\n\n" << std::flush;

    std::string code, got_state;
    int has_code = 0;
    int lr = listen_for_response(listener.get(), code, got_state, d.listen_seconds, &has_code);
    if (lr == 1) return fail("Failed to get respose from web browser");
    if (lr == 2) return fail("Timeout waiting on web browser");
    // The browser must bring back the state sent above; a code that comes with a different one
    // does not belong to this sign-in and is not exchanged.
    if (!has_code || code.empty() || got_state != state)
        return fail("Failed to get code from web browser");

    unsigned short token_port;
    std::string token_host = xero_extract_host(a.token_uri.c_str(), &token_port);
    // A new connection, since the first was closed before the wait for the browser and the token
    // address may name another host.
    if (!open_tls(s, ctx.get(), a.token_uri, err, "Failed to connect to "))
        return fail(err.rfind("SSL handshake", 0) == 0 ? "SSL handshake failed"
                                                       : "Failed to connect to " + token_host);
    auto treq = xero_new_post(ctx.get(), a.token_uri.c_str(),
                              xero_host_header(a.token_uri.c_str()).c_str());
    xero_add_param(treq.get(), "grant_type", "authorization_code", 0);
    xero_add_param(treq.get(), "code", code.c_str(), 0);
    xero_add_param(treq.get(), "redirect_uri", redirect.c_str(), 0);
    std::string basic = basic_credentials(a);
    xero_request_set_basic_auth(treq.get(), basic.c_str());
    ResponsePtr tresp;
    if (xero_request_post_query(treq.get()) > 0) tresp = xero_response_read(ctx.get());
    close_connection(ctx.get());
    if (!tresp || tresp->reply_code != 200) {
        char buf[64];
        snprintf(buf, sizeof buf, "Unexpected response %d", tresp ? tresp->reply_code : 0);
        return fail(buf);
    }
    std::string refresh = extract_json_string(tresp->body, "\"refresh_token\"");
    if (refresh.empty()) return fail("Token reply holds no refresh token");
    // On success errstr carries the token instead of a message, so callers must look at the return
    // value before they use it.
    errstr = refresh;
    if (!d.auth_file.empty()) {
        // The same lock that get_oauth2_tokens takes for this token file, so the write does not
        // fall between another connection's re-read and its write.
        TokenFileLock lock(d.auth_file);
        update_refresh_file(d.dsn.c_str(), d.auth_file.c_str(), refresh.c_str(), d.share_auth);
    }
    return 0;
}
