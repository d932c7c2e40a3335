// Backend session: the source's connect sequence, token check, request
// cycle, disconnect. See backend_source.h for the order of calls.
#include "xero/session.h"

#include <libxml/parser.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "net/socket.h"
#include "net/xml.h"
#include "support/connstr.h"
#include "support/settings.h"
#include "xero/backend_source.h"
#include "xero/query_cache.h"
#include "xero/session_settings.h"

namespace {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// A connection failure: posted on the connection's sink, DAL_ERROR.
int fail(DiagSink& diag, const std::string& text, const char* sqlstate = "HY000") {
    diag.post(xero::DRIVER_NAME, 0, sqlstate, text.c_str());
    return DAL_ERROR;
}

// The value of a key: the connection's attributes first, then the data
// source's section of odbc.ini.
std::optional<std::string> lookup_key(const ConStr& attrs, const std::string& dsn,
                                      const char* key) {
    if (const char* v = get_attribute_value(&attrs, key)) return std::string(v);
    if (dsn.empty()) return std::nullopt;
    // A marker default tells an absent key from an empty one.
    static const char* const ABSENT = "\x01";
    char buf[BKE_MAX_VALUE + 1];
    SQLGetPrivateProfileString(dsn.c_str(), key, ABSENT, buf, sizeof buf, "odbc.ini");
    if (strcmp(buf, ABSENT) == 0) return std::nullopt;
    return std::string(buf);
}

void log_line(bke_info* s, const std::string& text) {
    XeroHandle* h = s->handle.get();
    if (h && h->ctx) XLOG(h->ctx.get(), LOG_DETAIL, "%s", text.c_str());
}

// "refresh_token=...;" as an output connection string, or empty when it
// does not fit in max_len bytes.
std::string reported_token(const std::string& token, int max_len) {
    struct Pool {
        MemHandle h = cv_mem_alloc_handle(nullptr);
        ~Pool() { cv_mem_release_handle(h); }
    } pool;
    ConStr reported{};
    init_con_str(&reported, pool.h);
    if (!pool.h || append_pair(&reported, "refresh_token", token.c_str()) != 0) return {};
    std::string text(size_t(max_len) + 1, '\0');
    const int need = generate_connection_string(&reported, text.data(), max_len + 1);
    if (need < 0 || need > max_len) return {};
    text.resize(size_t(need));
    return text;
}

// The outcome of storing the rotated refresh token (exchange result 1 or
// 2): the warning of a connect and the log line of a renewal. A failure names
// the file and why, since the user has to mend it.
std::string store_outcome(const OAuthState& a, int rc) {
    if (rc == 1) {
        return a.auth_file.empty()
                   ? std::string("Updated Refresh_Token entry in odbc.ini")
                   : format("Updated Refresh Token entry in '%s'", a.auth_file.c_str());
    }
    std::string text =
        a.auth_file.empty()
            ? std::string("Failed to update Refresh_Token entry in odbc.ini") +
                  (a.ini_file.empty() ? std::string() : " '" + a.ini_file + "'")
            : format("Failed to update Refresh Token entry in '%s'", a.auth_file.c_str());
    if (!a.store_error.empty()) text += " (" + a.store_error + ")";
    return text;
}

void end_connection(bke_info& s) {
    s.org.clear();
    if (s.handle) {
        if (s.handle->ctx) {
            disconnect_if_needed(s.handle->ctx.get());
            xero_release_context(s.handle->ctx);
        }
        s.handle.reset();
    }
}

}  // namespace

namespace xero {

std::unique_ptr<dal::DataSource> make_backend_source(const char* dsn) {
    auto source = std::make_unique<BackendSource>(dsn);
    if (!source->ready()) return nullptr;
    return source;
}

// ---------------------------------------------------------------------------
// Construction, connect, disconnect.

BackendSource::BackendSource(const char* dsn) : session_(std::make_unique<bke_info>()) {
    if (dsn) session_->parent_dsn = dsn;
    session_->ssl_handle = xero_ssl_init();
    xmlInitParser();
}

BackendSource::~BackendSource() {
    end_connection(*session_);
    term_cache(session_.get());
    if (session_->ssl_handle) xero_ssl_term(session_->ssl_handle);
    session_->ssl_handle = nullptr;
}

bool BackendSource::ready() const {
    return session_->ssl_handle != nullptr;
}

int BackendSource::disconnect() {
    end_connection(*session_);
    return DAL_SUCCESS;
}

int BackendSource::connect(const ConStr& attrs, DiagSink& diag, char* out_str, int max_len) {
    bke_info* s = session_.get();
    if (out_str) out_str[0] = '\0';
    end_connection(*s);  // a connect over a previous one starts afresh
    SessionDiagScope scope(*s, &diag);

    // 1. Connection details.
    s->handle = std::make_unique<XeroHandle>();
    XeroHandle* h = s->handle.get();
    h->port = 443;

    // 2. Keys.
    if (const char* dsn_key = get_attribute_value(&attrs, "DSN");
        dsn_key && s->parent_dsn.empty()) {
        s->parent_dsn = dsn_key;
    }
    const std::string dsn = s->parent_dsn;
    BkeSettings set =
        bke_read_settings([&](const char* key) { return lookup_key(attrs, dsn, key); });
    if (set.uri.empty()) return fail(diag, "Unable to connect without a uri");
    if (!bke_split_url(set.uri, &h->host, &h->port)) {
        return fail(diag, "Unable to extract host from uri");
    }
    // 3. The refresh token.
    // A stored token replaces the key's in the exchange, which reads the
    // store again under its lock; the key's stays the connection's own, tried
    // when the stored one is refused (an application keeping the token that
    // a failed write-back handed it).
    std::string refresh = set.refresh_token;
    if (!set.token_location.empty() && refresh.empty()) {
        std::string stored;
        if (update_refresh_from_reg_file(nullptr, dsn.c_str(), set.token_location.c_str(), stored,
                                         set.share_token)) {
            refresh = stored;
        }
    }
    if (refresh.empty()) {
        if (set.client_id.empty() || set.client_secret.empty()) {
            return fail(diag, "Refresh Key Required");
        }
        dialog_ret dret;
        dret.dsn = dsn;
        dret.uri = set.uri;
        dret.org = set.organisation;
        dret.auth_file = set.token_location;
        dret.client_id = set.client_id;
        dret.client_secret = set.client_secret;
        dret.proxy = set.proxy;
        dret.proxy_user = set.proxy_user;
        dret.proxy_pass = set.proxy_pass;
        dret.share_auth = set.share_token;
        dret.cert = set.cert;
        dret.login_uri = set.login_uri;
        dret.token_uri = set.token_uri;
        std::string outcome;
        if (driver_authenticate(dret, outcome) != 0)
            return fail(diag, "Unable to request Refresh Token");
        if (outcome.empty()) return fail(diag, "Refresh Key Required");
        refresh = outcome;
    }

    // 4. Client credentials.
    if (set.client_id.empty() || set.client_secret.empty()) {
        return fail(diag, "Clent ID and Client Secret Required");
    }

    // 5. The HTTP context.
    h->sink.session = s;
    h->ctx = xero_new_context(&h->sink);
    if (!h->ctx) return fail(diag, "Unable to create Xero context");
    XEROCONTEXT ctx = h->ctx.get();
    h->auth.consumer_key = set.client_id;
    h->auth.consumer_secret = set.client_secret;
    h->auth.refresh_token = refresh;
    xero_set_uri(ctx, set.uri.c_str());
    h->auth.auth_file = set.token_location;
    h->auth.share_auth = set.share_token;
    if (!set.login_uri.empty()) h->auth.login_uri = set.login_uri;
    if (!set.token_uri.empty()) h->auth.token_uri = set.token_uri;
    if (!set.connections_uri.empty()) h->auth.connections_uri = set.connections_uri;
    if (!set.proxy.empty()) {
        xero_proxy proxy;
        if (xero_parse_proxy_url(set.proxy.c_str(), proxy)) {
            h->proxy_host = proxy.host;
            h->proxy_port = proxy.port;
        }
    }
    h->proxy_user = set.proxy_user;
    h->proxy_pass = set.proxy_pass;
    if (set.log_mask) xero_logging_state(ctx, set.log_mask);
    if (!set.logfile.empty()) xero_logging_file(ctx, set.logfile.c_str());
    s->org = set.organisation;
    if (!set.entropy.empty()) ctx->entropy = xero_create_string_from_cstr(set.entropy.c_str());
    if (!set.cert.empty()) ctx->cert = xero_create_string_from_cstr(set.cert.c_str());
    s->query_timeout = set.query_timeout;
    s->flush_on_update = set.flush_on_update;
    s->filter_local = set.filter_local;
    s->page_size = set.page_size;
    s->map_keyword = set.map_keyword;
    s->disguise_long = set.disguise_long;

    // 6. The query cache is set up by the query module when it exists.
    // 7. Start-up log lines.
    log_line(s, "Startup Connection");
    log_line(s, format("flush_on_update: %d", s->flush_on_update));
    log_line(s, format("query_timeout: %d", s->query_timeout));

    // 8. The rate limiter.
    rate_start(&s->rate);

    // 9. The first access token and the tenant.
    s_oauth_session os;
    os.dsn = dsn;
    os.proxy_host = h->proxy_host;
    os.proxy_port = h->proxy_port;
    os.proxy_user = h->proxy_user;
    os.proxy_pass = h->proxy_pass;
    os.ssl_handle = s->ssl_handle.get();
    std::string reason;
    int rc = get_oauth2(os, ctx, h->auth, reason, s->org.empty() ? nullptr : s->org.c_str());
    if (rc < 0) {
        std::string text = format("Failed to obtain Xero auth token: '%s'", reason.c_str());
        log_line(s, text);
        return fail(diag, text);
    }
    // Xero has rotated the refresh token and the old one no longer works.
    // When nothing holds the new one (no data source, or writing it back
    // failed) the output connection string carries it, so that the
    // application can keep it and connect again; a stored token stays in
    // its store alone.
    if (out_str && max_len > 0 && rc != 1 && !h->auth.refresh_token.empty()) {
        const std::string text = reported_token(h->auth.refresh_token, max_len);
        memcpy(out_str, text.c_str(), text.size() + 1);
    }
    if (rc == 0) return DAL_SUCCESS;
    const std::string warning = store_outcome(h->auth, rc);
    log_line(s, warning);
    diag.post(xero::DRIVER_NAME, 0, "01000", warning.c_str());
    return DAL_SUCCESS_WITH_INFO;
}

// ---------------------------------------------------------------------------
// Information.

int BackendSource::get_info(dal::SourceInfo& info) {
    // LIKE patterns narrow a request where Xero's filter can say the same
    // or less (the engine still checks every row).
    info.qual_mask = DAL_INFO_QUAL_LIKE;
    info.weighting = 1.0;
    info.has_numerics = false;
    info.out_of_order_get_data = true;
    info.txn_isolation = 1;
    info.can_or = true;
    return DAL_SUCCESS;
}

bool BackendSource::call_counts(dal::CallCounts& out) {
    out.calls = session_->rate.calls;
    // After a reply that carried them these are the server's counts.
    out.minute_remaining = session_->rate.minute_count;
    out.day_remaining = session_->rate.day_count;
    return true;
}

void BackendSource::set_odbc_version(int version) {
    session_->required_version = version;
}

std::unique_ptr<dal::Cursor> BackendSource::open_cursor(DiagSink& diag) {
    return std::make_unique<BackendCursor>(*session_, diag);
}

}  // namespace xero

// ---------------------------------------------------------------------------
// Token check, rate limiter and the request cycle.

int refresh_connection(bke_info* s) {
    if (!s || !s->handle || !s->handle->ctx) return -1;
    XEROCONTEXT ctx = s->handle->ctx.get();
    if (s->handle->auth.oauth_token_timeout > xero_rate_clock()->now()) return 0;
    ctx->persisting = 0;
    disconnect_if_needed(ctx);
    xero_release_cookies(ctx);
    XeroHandle* h = s->handle.get();
    s_oauth_session os;
    os.dsn = s->parent_dsn;
    os.proxy_host = h->proxy_host;
    os.proxy_port = h->proxy_port;
    os.proxy_user = h->proxy_user;
    os.proxy_pass = h->proxy_pass;
    os.ssl_handle = s->ssl_handle.get();
    std::string reason;
    int rc = get_oauth2(os, ctx, h->auth, reason, s->org.empty() ? nullptr : s->org.c_str());
    s->auth_error = rc < 0 ? reason : std::string();
    if (rc < 0) return -1;
    if (rc != 0) log_line(s, store_outcome(h->auth, rc));
    return 0;
}

int rate_limit(bke_info* s) {
    return rate_limit(&s->rate);
}
void hit_rate_limit(bke_info* s) {
    hit_rate_limit(&s->rate, -1);
}

namespace {

// The text of a string field of a JSON problem document ("Detail" or
// "detail"), empty when absent. Enough for Xero's flat problem replies.
std::string problem_detail(const std::string& body) {
    for (const char* key : {"\"Detail\"", "\"detail\""}) {
        size_t at = body.find(key);
        if (at == std::string::npos) continue;
        at = body.find(':', at + strlen(key));
        if (at == std::string::npos) return {};
        at = body.find_first_not_of(" \t\r\n", at + 1);
        if (at == std::string::npos || body[at] != '"') return {};
        std::string out;
        for (size_t i = at + 1; i < body.size() && body[i] != '"'; ++i) {
            if (body[i] == '\\' && i + 1 < body.size()) ++i;
            out += body[i];
        }
        return out;
    }
    return {};
}

// The request-time renewal failure, with the reason when there is one.
std::string auth_failure(const bke_info& s) {
    if (s.auth_error.empty()) return "Failed to obtain Xero auth token";
    return format("Failed to obtain Xero auth token: '%s'", s.auth_error.c_str());
}

}  // namespace

bool xero_reply_token_expired(const s_response& resp) {
    if (resp.reply_code != 401) return false;
    std::string detail = problem_detail(resp.body);
    if (detail.rfind("TokenExpired", 0) == 0) return true;
    // A bare challenge saying the token is no longer good counts too, unless
    // the body names another cause (AuthenticationUnsuccessful and the like).
    return detail.empty() && resp.auth_scheme.find("error=\"invalid_token\"") != std::string::npos;
}

int xero_api_call(bke_info* s, const XeroCall& call,
                  const std::function<void(REQUEST)>& add_to_request, ResponsePtr* reply) {
    if (reply) reply->reset();
    if (!s || !s->handle || !s->handle->ctx) return -1;
    XeroHandle* h = s->handle.get();
    XEROCONTEXT ctx = h->ctx.get();
    SessionDiagScope scope(*s, call.diag);
    auto post = [&](const std::string& text) {
        if (call.diag) call.diag->post(xero::DRIVER_NAME, 0, "HY000", text.c_str());
    };

    // 1. Token check.
    if (refresh_connection(s) != 0) {
        post(auth_failure(*s));
        return -1;
    }
    // 2. Build the request once; a resend sends the same one.
    RequestPtr req;
    const std::string& target = call.target;
    if (!target.empty() && target[0] == '/') {
        req = xero_new_query(ctx, target.c_str(), h->host.c_str());
    } else {
        req = xero_new_request_target(ctx, target.c_str());
    }
    oauth_authorise(req.get(), h->auth);
    if (strcmp(call.method, "POST") == 0) req->method = HttpMethod::Post;
    if (strcmp(call.method, "PUT") == 0) req->method = HttpMethod::Put;
    if (strcmp(call.method, "DELETE") == 0) req->method = HttpMethod::Delete;
    if (add_to_request) add_to_request(req.get());
    req->body_in_parts = call.body_in_parts;

    ResponsePtr resp;
    int rc = RATE_NO_REPLY;
    // An access token Xero calls expired before its time (revoked, or clocks
    // apart) is renewed once and the request sent once more.
    for (int attempt = 0;; ++attempt) {
        // 3. Connection.
        const char* proxy = h->proxy_host.empty() ? nullptr : h->proxy_host.c_str();
        if (connect_to_socket(ctx, h->host.c_str(), h->port, 1, proxy, h->proxy_port,
                              h->proxy_user.c_str(), h->proxy_pass.c_str()) != XERO_OK) {
            return -1;
        }
        if (xero_ssl_handshake(ctx, s->ssl_handle.get()) != XERO_OK) {
            disconnect_from_socket(ctx);
            return -1;
        }
        // 4. Rate-limit, send, read; resend after per-minute refusals.
        RateReply last;
        rc = rate_limited_send(
            &s->rate, call.resend_on_429,
            [&] {
                resp = xero_send_and_read(req.get(), xero_request_post_query);
                if (!resp) return RateReply{};
                return rate_reply_from(resp->reply_code, resp->rate_limit_type == 1,
                                       resp->rate_limit_day != 0, resp->retry_after);
            },
            &last);
        if (attempt > 0 || rc == RATE_NO_REPLY || rc == RATE_DAY_LIMIT || !resp ||
            !xero_reply_token_expired(*resp)) {
            break;
        }
        xero_ssl_disconnect(ctx);
        disconnect_from_socket(ctx);
        log_line(s, "Access token refused as expired; renewing it");
        h->auth.oauth_token_timeout = 0;  // makes the token check renew it now
        if (refresh_connection(s) != 0) {
            post(auth_failure(*s));
            if (reply) *reply = std::move(resp);
            return -1;
        }
        oauth_authorise(req.get(), h->auth);
    }

    int result = 0;
    if (rc == RATE_NO_REPLY) {
        if (!call.quiet_no_reply) post("XERO did not respond");
        result = -1;
    } else if (rc == RATE_DAY_LIMIT) {
        post(
            "Xero daily API call limit reached; no further calls can be made until the limit "
            "resets");
        result = -1;
    } else {
        // 5. Status and reason phrase.
        s->last_code = resp->reply_code;
        // 6. An unexpected status is an error.
        if (resp->reply_code != call.expected_status && !call.any_status) {
            bool xml =
                resp->reply_type != TYPE_TEXT &&
                (resp->reply_type == TYPE_XML || (!resp->body.empty() && resp->body[0] == '<'));
            FaultReplyPtr fault;
            std::string detail = resp->reply_code == 401 || resp->reply_code == 403
                                     ? problem_detail(resp->body)
                                     : std::string();
            if (xml && xero_response_decode_xml_reply(resp.get(), fault) == XERO_OK && fault) {
                post(format("%s: %s <%s>", fault->exceptionCode.c_str(),
                            fault->exceptionMessage.c_str(), fault->exceptionDetail.c_str()));
            } else if (xero_reply_token_expired(*resp)) {
                post(format("server response %d %s: Xero refused the renewed access token (%s)",
                            resp->reply_code, resp->reply_text.c_str(),
                            detail.empty() ? "invalid_token" : detail.c_str()));
            } else if (!detail.empty()) {
                post(format("server response %d %s: %s", resp->reply_code, resp->reply_text.c_str(),
                            detail.c_str()));
            } else {
                post(format("server response %d %s", resp->reply_code, resp->reply_text.c_str()));
            }
            result = -1;
        }
    }
    // 7. Close.
    xero_ssl_disconnect(ctx);
    disconnect_from_socket(ctx);
    if (reply) *reply = std::move(resp);
    return result;
}

// ---------------------------------------------------------------------------
// Connection test of the setup dialog.

int driver_test(dialog_ret* dret, char* errstr, int size) {
    auto put = [&](const std::string& text) {
        if (errstr && size > 0) snprintf(errstr, size_t(size), "%s", text.c_str());
    };
    if (!dret) {
        put("Unable to allocate memory");
        return 1;
    }
    bke_info s;
    s.ssl_handle = xero_ssl_init();
    if (!s.ssl_handle) {
        put("Unable to allocate memory");
        return 1;
    }
    s.handle = std::make_unique<XeroHandle>();
    XeroHandle* h = s.handle.get();
    std::string uri = dret->uri.empty() ? BKE_DEFAULT_URI : dret->uri;
    if (!bke_split_url(uri, &h->host, &h->port)) {
        put("unable to extract host from URI");
        return 1;
    }
    if (!dret->proxy.empty()) {
        xero_proxy proxy;
        if (xero_parse_proxy_url(dret->proxy.c_str(), proxy)) {
            h->proxy_host = proxy.host;
            h->proxy_port = proxy.port;
        }
    }
    h->proxy_user = dret->proxy_user;
    h->proxy_pass = dret->proxy_pass;
    s.org = dret->org;
    h->ctx = xero_new_context();
    if (!h->ctx) {
        put("unable to create XERO context");
        return 1;
    }
    XEROCONTEXT ctx = h->ctx.get();
    h->auth.consumer_key = dret->client_id;
    h->auth.consumer_secret = dret->client_secret;
    h->auth.refresh_token = dret->refresh;
    xero_set_uri(ctx, uri.c_str());
    h->auth.auth_file = dret->auth_file;
    h->auth.share_auth = dret->share_auth;
    if (!dret->cert.empty()) ctx->cert = xero_create_string_from_cstr(dret->cert.c_str());
    if (!dret->login_uri.empty()) h->auth.login_uri = dret->login_uri;
    if (!dret->token_uri.empty()) h->auth.token_uri = dret->token_uri;
    s_oauth_session os;
    os.dsn = dret->dsn;
    os.proxy_host = h->proxy_host;
    os.proxy_port = h->proxy_port;
    os.proxy_user = h->proxy_user;
    os.proxy_pass = h->proxy_pass;
    os.ssl_handle = s.ssl_handle.get();
    std::string reason;
    int rc = get_oauth2(os, ctx, h->auth, reason, s.org.empty() ? nullptr : s.org.c_str());
    disconnect_if_needed(ctx);
    if (rc < 0) {
        put(format("Failed to obtain Xero auth token: '%s'", reason.c_str()));
        return 1;
    }
    put("Connected and authenticated with XERO");
    return 0;
}

// Transport errors reach the session's sink of the call in progress; the
// server's remaining call counts reach its rate limiter.
void SessionTransportSink::transport_error(int native, const char* sqlstate, const char* text) {
    if (session && session->diag) session->diag->post(xero::DRIVER_NAME, native, sqlstate, text);
}

void SessionTransportSink::server_counts(int minute_remaining, int day_remaining) {
    if (session) rate_server_counts(&session->rate, minute_remaining, day_remaining);
}
