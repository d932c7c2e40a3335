// HTTP/1.1 requests and replies over the TLS connection of a context.
//
// Requests are serialised into one buffer and written with one TLS write so
// that they leave in as few records as possible. Replies are read line by
// line for the head (header names compared without regard to case, as proxies
// and front ends send them in lower case) and then by Content-Length, chunked
// coding or, for a closing reply without either, up to the close.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "net/oauth1.h"
#include "net/socket.h"
#include "net/tls.h"
#include "support/trace.h"

// Carries a request through its life on a context: a factory creates it, setters add body,
// parameters and headers, a sender turns it into message text, and xero_response_read turns the
// answer into a response object. xero_send_and_read joins the last two steps and replaces a kept
// connection that the server has dropped. The context is the shared state: it keeps the cookies
// replies set, the text of the latest failure, and persisting, which says whether the connection
// may serve another request. Requests and responses refer to the context without owning it, so it
// must outlive them.
const error_info _error_description[2] = {
    {"08001", "Client unable to establish connection"},
    {"HY001", "Memory allocation error"},
};

// ---------------------------------------------------------------- context

s_context::s_context() = default;

// persisting is cleared before the disconnect calls, the same order xero_send_and_read uses when
// it gives up a connection. TLS is taken down first because it runs over the socket.
s_context::~s_context() {
    persisting = 0;
    if (ssl_setup || ssl_info) xero_ssl_disconnect(this);
    disconnect_from_socket(this);
}

XeroContextPtr xero_new_context(TransportSink* sink) {
    auto ctx = std::make_unique<s_context>();
    ctx->sink = sink;
    return ctx;
}

// Returns the previous flags so that a caller can put them back later.
int xero_logging_state(XEROCONTEXT ctx, int state) {
    int old = ctx->log.flags;
    ctx->log.flags = state;
    return old;
}

void xero_logging_file(XEROCONTEXT ctx, const char* path) {
    ctx->log.file = path ? path : "";
    if (ctx->log.file.size() > 255) ctx->log.file.resize(255);
}

void xero_set_uri(XEROCONTEXT ctx, const char* uri) {
    ctx->uri = uri ? uri : "";
    while (!ctx->uri.empty() && ctx->uri.back() == '/') ctx->uri.pop_back();
}
void xero_release_cookies(XEROCONTEXT ctx) {
    ctx->cookies.clear();
}
void xero_release_context(XeroContextPtr& ctx) {
    ctx.reset();
}

// Formats the message, keeps it as the context's last error and then passes it to the sink, if
// there is one. ERROR_HY001 selects the second entry of the state table and any other info value
// the first. Without a context the message is dropped.
void post_xero_error(XEROCONTEXT ctx, int info, int native, const char* format, ...) {
    char text[1024] = "";
    if (format) {
        va_list ap;
        va_start(ap, format);
        xero_vsprintf(text, sizeof text, format, ap);
        va_end(ap);
    }
    if (!ctx) return;
    // The text goes through "%s" because it may itself hold percent signs, for instance from an
    // address. snprintf cuts it to the size of the field.
    snprintf(ctx->last_error, sizeof ctx->last_error, "%s", text);
    if (ctx->sink)
        ctx->sink->transport_error(native, _error_description[info == ERROR_HY001 ? 1 : 0].state,
                                   text);
}

const char* last_xero_error(const s_context* ctx) {
    return ctx ? ctx->last_error : "";
}

// ---------------------------------------------------------------- requests

RequestPtr xero_new_request(XEROCONTEXT ctx) {
    auto req = std::make_unique<s_request>();
    req->ctx = ctx;
    return req;
}

// Null strings become empty ones. The method stays at the request's default; the post and put
// variants call this and then change only the method.
RequestPtr xero_new_query(XEROCONTEXT ctx, const char* uri, const char* host) {
    auto req = xero_new_request(ctx);
    req->uri = uri ? uri : "";
    req->host = host ? host : "";
    return req;
}

RequestPtr xero_new_post(XEROCONTEXT ctx, const char* uri, const char* host) {
    auto req = xero_new_query(ctx, uri, host);
    req->method = HttpMethod::Post;
    return req;
}

RequestPtr xero_new_put(XEROCONTEXT ctx, const char* uri, const char* host) {
    auto req = xero_new_query(ctx, uri, host);
    req->method = HttpMethod::Put;
    return req;
}

// Builds the full address from the context's base address and the target, cut to 1023 bytes. The
// host is taken from the base address alone, so the target can't influence the Host header; the
// port is not used here.
RequestPtr xero_new_request_target(XEROCONTEXT ctx, const char* target) {
    std::string uri = ctx->uri + "/" + (target ? target : "");
    if (uri.size() > 1023) uri.resize(1023);
    unsigned short port = 0;
    std::string host = xero_extract_host(ctx->uri.c_str(), &port);
    return xero_new_query(ctx, uri.c_str(), host.c_str());
}

RequestPtr xero_new_post_target(XEROCONTEXT ctx, const char* target) {
    auto req = xero_new_request_target(ctx, target);
    req->method = HttpMethod::Post;
    return req;
}

RequestPtr xero_new_put_target(XEROCONTEXT ctx, const char* target) {
    auto req = xero_new_request_target(ctx, target);
    req->method = HttpMethod::Put;
    return req;
}

RequestPtr xero_new_delete_target(XEROCONTEXT ctx, const char* target) {
    auto req = xero_new_request_target(ctx, target);
    req->method = HttpMethod::Delete;
    return req;
}

void xero_request_set_uri(REQUEST req, const char* uri) {
    req->uri = uri ? uri : "";
}
void xero_request_set_host(REQUEST req, const char* host) {
    req->host = host ? host : "";
}

// Marks the body as text by clearing is_png, so a binary body set earlier is fully replaced.
// is_json is left as it was, which is why xero_request_set_body_json can set it after calling
// this.
void xero_request_set_body(REQUEST req, const char* text) {
    req->body = text ? text : "";
    req->is_png = 0;
    req->body_len = req->body.size();
}

void xero_request_set_body_json(REQUEST req, const char* text) {
    xero_request_set_body(req, text);
    req->is_json = 1;
}

// The length is passed in because the bytes may include zeros. is_png makes build_post_query judge
// the body by body_len and send it as application/octet-stream.
void xero_request_set_body_raw(REQUEST req, const char* bytes, size_t len) {
    req->body.assign(bytes, len);
    req->body_len = len;
    req->is_png = 1;
}

// Takes credentials that are already base64 encoded. Setting them affects more than the
// Authorization header: they win over a bearer token, and a request without a body then sends its
// parameters as a form body.
void xero_request_set_basic_auth(REQUEST req, const char* b64) {
    req->basic_auth = b64 ? b64 : "";
}

// Names are unique without regard to case: a second call with the same name replaces value and
// auth flag in place. New parameters go to the front, so the list runs from newest to oldest. A
// parameter with auth set is left out of the query string. name must not be null.
void xero_add_param(REQUEST req, const char* name, const char* value, int auth) {
    for (auto& p : req->first_param) {
        if (strcasecmp(p.param.c_str(), name) == 0) {
            p.value = value ? value : "";
            p.auth = auth;
            return;
        }
    }
    req->first_param.insert(req->first_param.begin(), s_param{name, value ? value : "", auth});
}

// Works like xero_add_param: the same name in any case replaces the value, so a header added here
// is sent once.
void xero_add_header(REQUEST req, const char* name, const char* value) {
    for (auto& h : req->first_header) {
        if (strcasecmp(h.header.c_str(), name) == 0) {
            h.value = value ? value : "";
            return;
        }
    }
    req->first_header.insert(req->first_header.begin(), s_header{name, value ? value : ""});
}

void xero_release_request(RequestPtr& req) {
    req.reset();
}

const char* http_method_name(HttpMethod method) {
    switch (method) {
        case HttpMethod::Post:
            return "POST";
        case HttpMethod::Put:
            return "PUT";
        case HttpMethod::Delete:
            return "DELETE";
        case HttpMethod::Get:
            break;
    }
    return "GET";
}

// Splits "a=1&b=2" into parameters, with the last pair first in the list. Pieces without '=' are
// skipped, only the first '=' divides a pair, and names and values are not percent-decoded.
PARAM extract_params(const std::string& text) {
    PARAM list;
    size_t pos = 0;
    // When no '&' is left, amp is the text size and pos becomes size + 1, which ends the loop. In
    // "a=1&b=2" pos runs 0, 4, 8 against a size of 7.
    while (pos <= text.size()) {
        size_t amp = text.find('&', pos);
        if (amp == std::string::npos) amp = text.size();
        std::string pair = text.substr(pos, amp - pos);
        size_t eq = pair.find('=');
        if (eq != std::string::npos)
            list.insert(list.begin(), s_param{pair.substr(0, eq), pair.substr(eq + 1), 0});
        pos = amp + 1;
    }
    return list;
}

// Returns a pointer into the caller's list, valid only while that entry exists. For a list made by
// extract_params, a name that occurs twice yields its last value in the text, since later pairs
// stand in front.
const s_param* find_param(const PARAM& list, const char* name) {
    for (const auto& p : list)
        if (strcasecmp(p.param.c_str(), name) == 0) return &p;
    return nullptr;
}

void release_param(PARAM& list) {
    list.clear();
}
void release_header(HEADER& list) {
    list.clear();
}

// ---------------------------------------------------------------- senders

static std::vector<const s_param*> sorted_params(const s_request* req) {
    std::vector<const s_param*> v;
    for (const auto& p : req->first_param) v.push_back(&p);
    std::stable_sort(v.begin(), v.end(), [](const s_param* a, const s_param* b) {
        return strcmp(a->param.c_str(), b->param.c_str()) < 0;
    });
    return v;
}

// Joins name=value pairs, both parts percent-encoded, without a leading '?'. Parameters marked
// auth are skipped, and the result is empty when nothing remains.
static std::string query_string(const std::vector<const s_param*>& params) {
    std::string q;
    for (const s_param* p : params) {
        if (p->auth) continue;
        if (!q.empty()) q += '&';
        q += to_rfc3986(p->param) + "=" + to_rfc3986(p->value);
    }
    return q;
}

static std::string uri_path(const std::string& uri) {
    size_t start = 0;
    if (uri.compare(0, 8, "https://") == 0)
        start = 8;
    else if (uri.compare(0, 7, "http://") == 0)
        start = 7;
    size_t slash = uri.find('/', start);
    return slash == std::string::npos ? uri : uri.substr(slash);
}

// Text that goes into a request line or header never carries a line break:
// CR and LF (and other control bytes) in a header value become spaces, and
// in a request target they and blanks are percent-encoded, so no value taken
// from a query or a reply can add a header or a request of its own.
static std::string header_safe(const std::string& v) {
    std::string out = v;
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would otherwise
    // be negative, count as less than 0x20 and be blanked.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

// Leaves '%' alone, so escapes already in the address are not encoded twice. "a b%20c" becomes
// "a%20b%20c".
static std::string target_safe(const std::string& t) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(t.size());
    for (unsigned char c : t) {
        if (c <= 0x20 || c == 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Writes all cookies on one line, such as "Cookie: a=1; b=2". Callers check that the context has
// cookies first, as the name alone would be sent otherwise.
static std::string cookie_line(const s_context* ctx) {
    std::string line = "Cookie:";
    bool first = true;
    for (const auto& c : ctx->cookies) {
        if (!first) line += ";";
        line.append(" ").append(header_safe(c.name)).append("=").append(header_safe(c.value));
        first = false;
    }
    return line + "\r\n";
}

// Builds the message of xero_request_post_query; sign adds the OAuth 1.0a
// parameters when neither a token nor Basic credentials authorise it.
static std::string build_post_query(REQUEST req, bool sign, int* query_len, std::string* line_out) {
    XEROCONTEXT ctx = req->ctx;
    const char* method = http_method_name(req->method);
    std::string oauth1_header;
    // Signing works on the request itself, so it comes before sorted_params, whose pointers must
    // refer to the final parameter list.
    if (sign && req->auth.bearer.empty() && req->basic_auth.empty())
        oauth1_header = xero_oauth1_sign_request(req, method);
    auto params = sorted_params(req);
    // One scheme is chosen, in the order Basic, bearer token, OAuth 1.0a. When sign is false and
    // neither of the first two is set, the Authorization value stays empty.
    std::string auth;
    if (!req->basic_auth.empty())
        auth = "Basic " + req->basic_auth;
    else if (!req->auth.bearer.empty())
        auth = "Bearer " + req->auth.bearer;
    else
        auth = oauth1_header;
    if (auth.size() > 4095) auth.resize(4095);
    std::string query = query_string(params);
    std::string body = req->body;
    bool has_body = req->is_png ? req->body_len > 0 : !req->body.empty();
    // With Basic credentials and no body the parameters move into the body as a form. The query is
    // cleared so that they aren't sent twice, and the length reported through query_len is then 0.
    if (!req->basic_auth.empty() && !has_body) {
        body = query;
        query.clear();
        has_body = !body.empty();
    }
    if (query_len) *query_len = static_cast<int>(query.size());
    // Only a GET is cut down to its path; the other methods send the stored address in full. The
    // query added below needs no target_safe, since query_string has already encoded it.
    std::string target =
        target_safe(req->method != HttpMethod::Get ? req->uri : uri_path(req->uri));
    std::string line = std::string(method) + " " + target;
    if (!query.empty()) line += "?" + query;
    line += " HTTP/1.1";
    // Callers get the request line without its line break, before any header is added.
    if (line_out) *line_out = line;

    std::string m;
    m.reserve(body.size() + 1024);
    m += line + "\r\n";
    m += "Host: " + header_safe(req->host) + "\r\n";
    m += "User-Agent: cvhttp/1.0\r\n";
    if (!ctx->cookies.empty()) m += cookie_line(ctx);
    for (const auto& h : req->first_header)
        m += header_safe(h.header) + ": " + header_safe(h.value) + "\r\n";
    // Counted from the local body, which may by now hold the form parameters, so it matches the
    // bytes appended at the end. A wrong count would make the server misjudge where the request
    // ends.
    m += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (!req->basic_auth.empty()) {
        m += "Content-Type: application/x-www-form-urlencoded\r\n";
    } else {
        m += "Accept: application/xml\r\n";
        // The binary mark is tested before is_json, so it wins if both are set. POST and DELETE
        // name the application/ types, the remaining methods the text/ ones.
        if (req->is_png)
            m += "Content-Type: application/octet-stream\r\n";
        else if (req->method == HttpMethod::Post || req->method == HttpMethod::Delete)
            m += req->is_json ? "Content-Type: application/json; charset=utf-8\r\n"
                              : "Content-Type: application/xml; charset=utf-8\r\n";
        else
            m += req->is_json ? "Content-Type: text/json; charset=utf-8\r\n"
                              : "Content-Type: text/xml; charset=utf-8\r\n";
    }
    m += "Authorization: " + header_safe(auth) + "\r\n";
    if (!req->auth.tenant_id.empty())
        m += "Xero-tenant-id: " + header_safe(req->auth.tenant_id) + "\r\n";
    // HTTP/1.1 keeps a connection open by default, so only a connection that is not to be reused
    // needs a header.
    if (!ctx->persisting) m += "Connection: close\r\n";
    m += "\r\n";
    m += body;
    return m;
}

// Hands over the whole message in one call. xero_send_and_read takes a result of zero or less as a
// failed send.
static int send_message(REQUEST req, const std::string& m) {
    return xero_ssl_send(req->ctx, m.data(), static_cast<int>(m.size()));
}

int xero_request_post_query(REQUEST req) {
    return send_message(req, build_post_query(req, true, nullptr, nullptr));
}

// Returns the message without sending it. It is built unsigned, so the request's parameters are
// not touched by signing.
std::string xero_build_request(REQUEST req) {
    return build_post_query(req, false, nullptr, nullptr);
}

// Fills buffer with the request line, method and HTTP version included, and returns the length of
// the query in it without the '?'. A single parameter a=1 gives 3.
int xero_extract_uri_from_post(REQUEST req, std::string& buffer) {
    int qlen = 0;
    build_post_query(req, false, &qlen, &buffer);
    return qlen;
}

// Sends a GET with an empty body, whatever method the request holds. Neither its parameters nor
// its body are written, so anything the server must see has to be in the address or the added
// headers.
int xero_request_post(REQUEST req) {
    XEROCONTEXT ctx = req->ctx;
    std::string line = "GET " + target_safe(uri_path(req->uri)) + " HTTP/1.1";
    if (line.size() > 4095) line.resize(4095);
    std::string auth;
    if (!req->basic_auth.empty())
        auth = "Basic " + req->basic_auth;
    else if (!req->auth.bearer.empty())
        auth = "Bearer " + req->auth.bearer;
    else
        auth = create_oauth_info(req->auth.oauth1, req->uri.c_str());
    std::string m = line + "\r\n";
    m += "Host: " + header_safe(req->host) + "\r\n";
    m += "User-Agent: cvhttp/1.0\r\n";
    if (!ctx->cookies.empty()) m += cookie_line(ctx);
    for (const auto& h : req->first_header)
        m += header_safe(h.header) + ": " + header_safe(h.value) + "\r\n";
    m += "Content-Length: 0\r\n";
    m += "Accept: application/xml\r\n";
    m += "Content-Type: text/xml; charset=utf-8\r\n";
    m += "Authorization: " + header_safe(auth) + "\r\n";
    if (!req->auth.tenant_id.empty())
        m += "Xero-tenant-id: " + header_safe(req->auth.tenant_id) + "\r\n";
    if (!ctx->persisting) m += "Connection: close\r\n";
    m += "\r\n";
    return send_message(req, m);
}

// Differs from the other senders: parameters keep the order they were added in instead of being
// sorted, and cookies and added headers are not written. Authorization appears only when both the
// token type and the token are set.
int xero_request_get_query(REQUEST req) {
    std::string query;
    // Parameters in the order they were added (the list is newest first).
    for (auto it = req->first_param.rbegin(); it != req->first_param.rend(); ++it) {
        if (it->auth) continue;
        if (!query.empty()) query += '&';
        query += to_rfc3986(it->param) + "=" + to_rfc3986(it->value);
    }
    std::string line = "GET " + target_safe(req->uri) + "?" + query + " HTTP/1.1";
    if (line.size() > 2047) line.resize(2047);
    std::string m = line + "\r\n";
    m += "Host: " + header_safe(req->host) + "\r\n";
    m += "Content-Length: " + std::to_string(req->body.size()) + "\r\n";
    m += "User-Agent: cvHttp/1.0\r\n";
    if (!req->token_type.empty() && !req->auth.bearer.empty())
        m += "Authorization: " + header_safe(req->token_type + " " + req->auth.bearer) + "\r\n";
    m += "\r\n";
    m += req->body;
    return send_message(req, m);
}

// Sends a token request, with Basic credentials as its only possible Authorization. Any method
// other than Post goes out as GET. Added headers are not written, and the server is always asked
// to close the connection.
int xero_auth_request_post_query_noa(REQUEST req) {
    XEROCONTEXT ctx = req->ctx;
    auto params = sorted_params(req);
    std::string query = query_string(params);
    std::string body = req->body;
    std::string line;
    if (req->method == HttpMethod::Post) {
        // Three forms of POST. With Basic credentials the parameters become the body, unless a
        // body was set, which then goes out alone. Otherwise they join the address, with '&' if it
        // already has a '?', or the address is sent by itself.
        if (!req->basic_auth.empty()) {
            if (body.empty()) body = query;
            line = "POST " + target_safe(uri_path(req->uri)) + " HTTP/1.1";
        } else if (query.empty()) {
            line = "POST " + target_safe(req->uri) + " HTTP/1.1";
        } else {
            line = "POST " + target_safe(req->uri) +
                   (req->uri.find('?') != std::string::npos ? "&" : "?") + query + " HTTP/1.1";
        }
    } else {
        line = "GET " + target_safe(uri_path(req->uri)) + (query.empty() ? "" : "?" + query) +
               " HTTP/1.1";
    }
    std::string m = line + "\r\n";
    m += "Host: " + header_safe(req->host) + "\r\n";
    m += "User-Agent: cvhttp/1.0\r\n";
    if (!ctx->cookies.empty()) m += cookie_line(ctx);
    m += req->method == HttpMethod::Post ? "Content-Type: application/x-www-form-urlencoded\r\n"
                                         : "Content-Type: text/xml; charset=utf-8\r\n";
    if (!req->basic_auth.empty())
        m += "Authorization: Basic " + header_safe(req->basic_auth) + "\r\n";
    m += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    m += "Accept: */*\r\n";
    m += "Connection: close\r\n";
    m += "\r\n";
    m += body;
    // The limit covers the whole message, head and body. Beyond it an error is posted and nothing
    // is sent.
    if (m.size() > 65535) {
        post_xero_error(ctx, ERROR_08001, 0, "Token request too long (%d bytes)",
                        static_cast<int>(m.size()));
        return XERO_ERR_WRITE;
    }
    return send_message(req, m);
}

// ---------------------------------------------------------------- replies

ResponsePtr xero_new_response(XEROCONTEXT ctx) {
    auto resp = std::make_unique<s_response>();
    resp->ctx = ctx;
    return resp;
}

// Gives 0 for a null response, the same value a reply without a status line has, so one test
// covers both.
int xero_response_code(const s_response* resp) {
    return resp ? resp->reply_code : 0;
}
void xero_release_response(ResponsePtr& resp) {
    resp.reset();
}

// Reads byte by byte so that nothing beyond the line break is consumed and the body reader starts
// at the right place. CR is dropped wherever it stands. Returns the length, 0 for an empty line,
// and -1 when the data ended before any character was kept.
int xero_read_line(XEROCONTEXT ctx, char* line, int max_len, int* len) {
    int n = 0;
    int rc = 0;
    // One place is kept for the closing zero. A longer line is handed out in pieces, the rest
    // staying for the next call.
    while (n < max_len - 1) {
        char c;
        rc = xero_ssl_read(ctx, &c, 1);
        if (rc <= 0) break;
        if (c == '\r') continue;
        if (c == '\n') break;
        line[n++] = c;
    }
    line[n] = '\0';
    if (len) *len = n;
    if (rc <= 0 && n == 0) return -1;
    return n;
}

// Header name match without regard to case; returns the value with leading
// blanks skipped, or null.
static const char* header_value(const char* line, const char* name) {
    // The names passed in include the colon, so a header whose name merely starts the same way
    // does not match.
    size_t n = strlen(name);
    if (strncasecmp(line, name, n) != 0) return nullptr;
    const char* v = line + n;
    while (*v == ' ' || *v == '\t') v++;
    return v;
}

// Stores the name and value of one cookie: "sid=abc; Path=/" keeps sid and abc, and the attributes
// after the first ';' are ignored. A known name gets the new value, and an empty value removes the
// cookie.
static void handle_cookie(XEROCONTEXT ctx, const char* value) {
    while (*value == ' ') value++;
    const char* eq = strchr(value, '=');
    if (!eq) return;
    std::string name(value, eq);
    const char* semi = strchr(eq + 1, ';');
    std::string val = semi ? std::string(eq + 1, semi) : std::string(eq + 1);
    for (auto it = ctx->cookies.begin(); it != ctx->cookies.end(); ++it) {
        if (it->name == name) {
            if (val.empty())
                ctx->cookies.erase(it);
            else
                it->value = val;
            // Returning here also matters after erase, which leaves the iterator unusable.
            return;
        }
    }
    if (!val.empty()) ctx->cookies.insert(ctx->cookies.begin(), s_cookie{name, val});
}

// Handles one line of the head. The two counters and http10 are written only when their line
// appears, so the caller's starting values mean "not sent".
static void parse_header(XEROCONTEXT ctx, s_response* resp, const char* line, int* min_left,
                         int* day_left, int* http10) {
    const char* v;
    if (strncmp(line, "HTTP", 4) == 0) {
        const char* sp = strchr(line, ' ');
        if (!sp) return;
        // "HTTP/1.1 200 OK" gives code 200 and text "OK". If no such line arrives the code stays
        // 0, which the callers take as no usable reply.
        resp->reply_code = atoi(sp + 1);
        const char* sp2 = strchr(sp + 1, ' ');
        resp->reply_text = sp2 ? sp2 + 1 : "";
        *http10 = strncmp(line, "HTTP/1.0", 8) == 0;
    } else if ((v = header_value(line, "Content-Type:"))) {
        // Only the start of the value is compared, so "text/xml; charset=utf-8" still counts as
        // XML.
        if (strncasecmp(v, "text/html", 9) == 0)
            resp->reply_type = TYPE_TEXT;
        else if (strncasecmp(v, "text/xml", 8) == 0)
            resp->reply_type = TYPE_XML;
        else if (strncasecmp(v, "image/png", 9) == 0)
            resp->reply_type = TYPE_PNG;
        else if (strncasecmp(v, "application/pdf", 15) == 0)
            resp->reply_type = TYPE_PDF;
        else if (strncasecmp(v, "image/jpg", 9) == 0)
            resp->reply_type = TYPE_JPG;
        else
            resp->reply_type = TYPE_UNKNOWN;
    } else if ((v = header_value(line, "Location:"))) {
        resp->location = v;
    } else if ((v = header_value(line, "Content-Length:"))) {
        long n = strtol(v, nullptr, 10);
        // A length that is negative, unreadable or too large for int counts as 0, which is treated
        // like a missing header.
        resp->body_len = n > 0 && n < 0x7FFFFFFF ? static_cast<int>(n) : 0;
    } else if ((v = header_value(line, "Transfer-Encoding:"))) {
        if (strncasecmp(v, "chunked", 7) == 0) resp->chunked = 1;
    } else if ((v = header_value(line, "Connection:"))) {
        if (strncasecmp(v, "close", 5) == 0) resp->close = 1;
    } else if ((v = header_value(line, "X-Rate-Limit-Problem:"))) {
        if (strncasecmp(v, "minute", 6) == 0) resp->rate_limit_type = 1;
        if (strncasecmp(v, "day", 3) == 0) resp->rate_limit_day = 1;
    } else if ((v = header_value(line, "X-MinLimit-Remaining:"))) {
        *min_left = atoi(v);
    } else if ((v = header_value(line, "X-DayLimit-Remaining:"))) {
        *day_left = atoi(v);
    } else if ((v = header_value(line, "WWW-Authenticate:"))) {
        resp->auth_scheme = v;  // the challenge, e.g. Bearer error="invalid_token"
    } else if ((v = header_value(line, "Retry-After:"))) {
        resp->retry_after = atoi(v);
    } else if ((v = header_value(line, "Set-Cookie:"))) {
        handle_cookie(ctx, v);
    }
}

// Fills the last part before starting a new one, so all parts but the last hold exactly PART_SIZE
// bytes. If the last part has room for 10 bytes and 25 arrive, 10 go there and the rest into new
// parts.
void BodyParts::append(const char* data, size_t len) {
    while (len > 0) {
        if (parts.empty() || parts.back().size() == PART_SIZE) {
            parts.emplace_back();
            // Reserving the full size at once keeps the part from being moved as it fills up.
            parts.back().reserve(PART_SIZE);
        }
        std::string& last = parts.back();
        const size_t n = std::min(len, PART_SIZE - last.size());
        last.append(data, n);
        data += n;
        len -= n;
        size += n;
    }
}

// Needs memory for a second copy of the body, as the parts stay in place.
std::string BodyParts::joined() const {
    std::string out;
    out.reserve(size);
    for (const auto& p : parts) out += p;
    return out;
}

namespace {

size_t body_size(const s_response* resp) {
    return resp->body_in_parts ? resp->parts.size : resp->body.size();
}

// The store is chosen by body_in_parts, which must therefore be settled before the first byte
// arrives. body_size reads the same flag.
void append_body(s_response* resp, const char* data, size_t len) {
    if (resp->body_in_parts) {
        resp->parts.append(data, len);
    } else {
        resp->body.append(data, len);
    }
}

// Parts are logged one by one, so a large body need not be joined just for the log.
void log_body(XEROCONTEXT ctx, const s_response* resp) {
    if (!xero_log_enabled(ctx, LOG_PKT) || body_size(resp) == 0) return;
    if (!resp->body_in_parts) {
        log_pkt(ctx, __FILE_NAME__, __LINE__, LOG_DETAIL, resp->body.data(), resp->body.size(),
                "Body %d", resp->body_len);
        return;
    }
    for (const auto& p : resp->parts.parts)
        log_pkt(ctx, __FILE_NAME__, __LINE__, LOG_DETAIL, p.data(), p.size(), "Body part %d",
                static_cast<int>(p.size()));
}

// Reads exactly want bytes (or to the end of data when want < 0) into the
// reply's body. Returns false when the data ended early.
bool read_body_bytes(XEROCONTEXT ctx, s_response* resp, long want) {
    char buf[16384];
    long got = 0;
    while (want < 0 || got < want) {
        int ask = static_cast<int>(sizeof buf);
        // Never asks for more than is still due, because further bytes may belong to the next
        // chunk or reply. For 20000 bytes the first request is for 16384, and after a full read
        // the next is for 3616.
        if (want >= 0 && want - got < ask) ask = static_cast<int>(want - got);
        int rc = xero_ssl_read(ctx, buf, ask);
        // The end of data is the expected finish when no length was given, and a failure when one
        // was.
        if (rc <= 0) return want < 0;
        append_body(resp, buf, static_cast<size_t>(rc));
        got += rc;
    }
    return true;
}

// Reads a size line, that many bytes and the line break after them until a chunk of size 0. "5",
// "hello", "0" and an empty line give a body of 5 bytes. Returns false if the data ends early or a
// size line has no number.
bool read_chunked(XEROCONTEXT ctx, s_response* resp) {
    char line[1024];
    int len;
    for (;;) {
        if (xero_read_line(ctx, line, sizeof line, &len) < 0) return false;
        char* end = nullptr;
        // Sizes are hexadecimal, and strtol stops at a chunk extension: "1A;x" means 26 bytes.
        long size = strtol(line, &end, 16);
        if (end == line) return false;
        if (size < 1) break;
        if (!read_body_bytes(ctx, resp, size)) return false;
        if (xero_log_enabled(ctx, LOG_PKT))
            XLOG(ctx, LOG_DETAIL, "Chunk %d", static_cast<int>(size));
        // Takes the line break that follows the chunk's data. Left unread, it would be taken for
        // the next size line and fail as one without digits.
        if (xero_read_line(ctx, line, sizeof line, &len) < 0) return false;
    }
    // Trailer lines up to the empty line, so a kept connection starts clean.
    while (xero_read_line(ctx, line, sizeof line, &len) > 0) {
    }
    return true;
}

}  // namespace

// Reads the head, then picks the way to read the body, and finally decides whether the connection
// may be used again. Returns null only when memory runs out. A reply that was cut off is still
// returned, with truncated set, so callers must look at that flag.
ResponsePtr xero_response_read(XEROCONTEXT ctx, bool in_parts) {
    auto resp = xero_new_response(ctx);
    XLOG(ctx, LOG_DETAIL, "Reading Response");
    char line[1024];
    int len = 0;
    bool seen = false;
    int min_left = -1, day_left = -1, http10 = 0;
    for (;;) {
        if (xero_read_line(ctx, line, sizeof line, &len) < 0) break;
        // A line of fewer than two characters ends the head, but only once a real line was seen;
        // empty lines ahead of the status line are skipped.
        if (len >= 2) {
            seen = true;
            // Head lines can carry cookies and tokens, so they go through mask_secrets before they
            // reach the log.
            XLOG(ctx, LOG_ADDITIONAL, "%s", mask_secrets(line).c_str());
            parse_header(ctx, resp.get(), line, &min_left, &day_left, &http10);
        } else if (seen) {
            break;
        }
    }
    // Reported if at least one of the two headers came; the other count is then passed as -1.
    if ((min_left >= 0 || day_left >= 0) && ctx->sink) ctx->sink->server_counts(min_left, day_left);

    bool complete = true;
    int code = resp->reply_code;
    // These status codes have no body by the HTTP standard. Without this test such a reply with
    // "Connection: close" would be read on until the connection ends.
    bool bodiless = code == 204 || code == 304 || (code >= 100 && code < 200);
    // Error replies are small and read whole by their decoders.
    resp->body_in_parts = in_parts && code == 200;
    try {
        if (resp->reply_code == 0) {
            // No status line: nothing of what was read can be trusted.
            complete = false;
            // Clears what stray header lines may have set, so nobody takes the reply for one with
            // a body.
            resp->body_len = 0;
            resp->chunked = 0;
            // Recorded, not posted: a kept connection may simply be retried.
            snprintf(ctx->last_error, sizeof ctx->last_error, "%s",
                     seen ? "The server's reply has no status line" : "No reply from the server");
        } else if (resp->body_len > 0 && !resp->chunked) {
            // body_len is the announced length up to here and the received length after the read.
            // The cut-off message needs both, so it is posted before body_len is overwritten.
            long want = resp->body_len;
            complete = read_body_bytes(ctx, resp.get(), want);
            if (!complete)
                post_xero_error(ctx, ERROR_08001, 0, "Reply cut off: %d of %d bytes received",
                                static_cast<int>(body_size(resp.get())), resp->body_len);
            resp->body_len = static_cast<int>(body_size(resp.get()));
            log_body(ctx, resp.get());
        } else if (resp->chunked) {
            complete = read_chunked(ctx, resp.get());
            // A chunked reply announces no total, so the length is known only now; it is set
            // before the error message that uses it.
            resp->body_len = static_cast<int>(body_size(resp.get()));
            if (!complete)
                post_xero_error(ctx, ERROR_08001, 0,
                                "Reply cut off: chunked body ended after %d bytes", resp->body_len);
            log_body(ctx, resp.get());
            XLOG(ctx, LOG_DETAIL, "Total Data (Chunked): %d", resp->body_len);
        } else if ((resp->close || http10) && !bodiless) {
            // No length given: the body runs to the close of the connection.
            read_body_bytes(ctx, resp.get(), -1);
            resp->body_len = static_cast<int>(body_size(resp.get()));
            log_body(ctx, resp.get());
        } else {
            // Neither a length nor a close marks an end, so the reply has no body. Reading on
            // could wait for data that never comes on an open connection.
            resp->body_len = 0;
        }
    } catch (const std::bad_alloc&) {
        post_xero_error(ctx, ERROR_HY001, 0, "");
        // Part of the reply may still be unread, so the connection can't carry another request.
        ctx->persisting = 0;
        return nullptr;
    }
    if (!complete) {
        resp->truncated = 1;
        XLOG(ctx, LOG_ERROR, "%s", ctx->last_error);
    }
    // A connection whose reply was not read to its end cannot carry another.
    if (ctx->persisting && (resp->close || http10 || !complete)) ctx->persisting = 0;
    return resp;
}

// Sends the request and reads the reply, with one second attempt if a kept connection turns out to
// be dead. Returns null when no reply with a status line was obtained. The sender can run twice,
// so it must be able to build the message again from the same request.
ResponsePtr xero_send_and_read(REQUEST req, xero_sender_fn sender) {
    XEROCONTEXT ctx = req->ctx;
    // Noted before sending, so the decision to retry rests on how the connection was when the
    // request started.
    bool reused = ctx->conn.reused;
    int rc = sender(req);
    ResponsePtr resp;
    if (rc > 0) resp = xero_response_read(ctx, req->body_in_parts);
    if (rc > 0 && resp && resp->reply_code != 0) return resp;
    // A failure on a fresh connection is final, as opening another would only repeat it. Without a
    // stored host there is nothing to connect to.
    if (!reused || ctx->conn.host.empty()) {
        // Only a failed send sets the text here; if the reply was at fault, xero_response_read has
        // already recorded the reason.
        if (rc <= 0)
            snprintf(ctx->last_error, sizeof ctx->last_error, "Sending the request failed");
        XLOG(ctx, LOG_ERROR, "%s", ctx->last_error);
        return nullptr;
    }
    // The server closed the kept-alive connection: open a new one, once.
    XLOG(ctx, LOG_DETAIL, "Kept connection closed by server, reconnecting");
    ctx->persisting = 0;
    xero_ssl_disconnect(ctx);
    disconnect_from_socket(ctx);
    // A copy, because connect_to_socket gets pointers to these strings and also the context they
    // come from, whose connection data it may rewrite.
    auto c = ctx->conn;
    if (connect_to_socket(ctx, c.host.c_str(), c.port, 1,
                          c.proxy_host.empty() ? nullptr : c.proxy_host.c_str(), c.proxy_port,
                          c.proxy_user.c_str(), c.proxy_pass.c_str()) != XERO_OK)
        return nullptr;
    // The socket is already open at this point, so a failed handshake has to close it before
    // returning.
    if (xero_ssl_handshake(ctx, c.ssl_env) != XERO_OK) {
        disconnect_from_socket(ctx);
        return nullptr;
    }
    rc = sender(req);
    if (rc <= 0) return nullptr;
    resp = xero_response_read(ctx, req->body_in_parts);
    // There is no third attempt: a second reply without a status line ends in null, just like a
    // failed send.
    if (resp && resp->reply_code == 0) return nullptr;
    return resp;
}
