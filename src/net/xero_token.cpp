// OAuth 2 token exchange, tenant choice, interactive sign-in and the
// refresh-token store. See xero_oauth2.h for the order of the steps.
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/rand.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "net/xero_oauth2.h"
#include "net/xero_socket.h"

// ---------------------------------------------------------------- helpers

int xero_shared_flag(const char* text) {
    // Null is turned away before strcasecmp, which needs real strings. Text outside the three
    // accepted words, such as "on" or "yes " with a trailing blank, gives 0 as well.
    if (!text) return 0;
    return strcasecmp(text, "yes") == 0 || strcasecmp(text, "true") == 0 ||
           strcasecmp(text, "1") == 0;
}

// driver_authenticate sends this value with the login request and compares it with the one the
// browser brings back. An empty result means failure, and the sign-in stops there.
std::string xero_make_state() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        // No random source: the sign-in must not go ahead with a guessable value.
        return {};
    }
    std::string s;
    // Room for two digits and the terminating zero. The "%02x" format keeps a leading zero, so
    // byte 10 becomes "0a" and sixteen bytes give exactly 32 characters.
    char b[3];
    for (unsigned char c : bytes) {
        snprintf(b, sizeof b, "%02x", c);
        s += b;
    }
    return s;
}

std::string xero_host_header(const char* url) {
    unsigned short port = 0;
    std::string host = xero_extract_host(url, &port);
    bool https = url && strncmp(url, "https://", 8) == 0;
    if ((https && port != HTTPS_DEFAULT_PORT) || (!https && port != HTTP_DEFAULT_PORT))
        host.append(":").append(std::to_string(port));
    return host;
}

// The lock sits on a separate file because write_atomically replaces the token file by rename: a
// lock on the token file itself would stay with the old, replaced file. A failure throws nothing
// here but leaves fd_ at -1. flock treats each open as its own holder, so a second lock on the
// same path in one thread would wait for ever.
TokenFileLock::TokenFileLock(const std::string& path_in) {
    // Every name of the same file shares one lock.
    std::error_code ec;
    std::string path = path_in;
    // The suffix is added after the link is resolved: with a link to /x/tok, both names lead to
    // /x/tok.lock. If resolving fails, the name is used as given.
    if (std::filesystem::is_symlink(path_in, ec)) {
        auto target = std::filesystem::weakly_canonical(path_in, ec);
        if (!ec) path = target.string();
    }
    std::string lock = path + ".lock";
    // O_CLOEXEC keeps the descriptor, and the lock that goes with it, out of programs this process
    // starts.
    fd_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    // A signal can interrupt the wait with EINTR, and then the wait simply resumes. Any other
    // error gives the descriptor up, so that fd_ >= 0 means the lock is really held.
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(fd_);
            fd_ = -1;
            return;
        }
    }
}

// The explicit unlock frees the lock even if a forked child still holds a copy of the descriptor.
// The ".lock" file stays on disk: if it were removed, a waiting process and a newcomer could each
// lock a different file of that name.
TokenFileLock::~TokenFileLock() {
    if (fd_ >= 0) {
        flock(fd_, LOCK_UN);
        close(fd_);
    }
}

// ---------------------------------------------------------------- token file

namespace {

// Frees the document on every way out of the functions below. Don't copy one, as both copies would
// free the same document.
struct XmlDoc {
    xmlDocPtr doc = nullptr;
    ~XmlDoc() {
        if (doc) xmlFreeDoc(doc);
    }
};

// Changes the pointer type only, not the text; libxml2 expects UTF-8 behind it.
const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

// Gives null both for a missing file and for one that is not well-formed XML, so callers can't
// tell these apart. The options silence the parser's messages and forbid network access while
// parsing.
xmlDocPtr read_token_file(const char* path) {
    return xmlReadFile(path, nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET);
}

// The refresh_token elements of the entry (shared, or the dsn element whose
// name attribute equals dsn exactly; compared here rather than in an XPath
// expression so that no name can change the look-up).
std::vector<xmlNodePtr> entry_tokens(xmlDocPtr doc, const char* dsn, int shared) {
    // The pointers lead into doc and are valid only while it lives. More than one element may
    // match: the reader takes the first and the writer sets them all, so duplicates end up equal.
    std::vector<xmlNodePtr> out;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root || xmlStrcmp(root->name, X("refresh_tokens")) != 0) return out;
    for (xmlNodePtr e = root->children; e; e = e->next) {
        if (e->type != XML_ELEMENT_NODE) continue;
        if (shared) {
            if (xmlStrcmp(e->name, X("shared_auth")) != 0) continue;
        } else {
            if (xmlStrcmp(e->name, X("dsn")) != 0) continue;
            // xmlGetProp hands back a copy that must be freed here, before the loop moves on, or
            // null when the attribute is absent. A null dsn matches no entry.
            xmlChar* name = xmlGetProp(e, X("name"));
            bool match = name && dsn && xmlStrcmp(name, X(dsn)) == 0;
            xmlFree(name);
            if (!match) continue;
        }
        // Only direct children of the entry count; a refresh_token nested deeper is not found.
        for (xmlNodePtr t = e->children; t; t = t->next)
            if (t->type == XML_ELEMENT_NODE && xmlStrcmp(t->name, X("refresh_token")) == 0)
                out.push_back(t);
    }
    return out;
}

// Builds the smallest document that entry_tokens can find a match in: one entry with an empty
// refresh_token, which update_refresh_file then fills. The name passes through process_xml_string
// because it is pasted into markup. The result is null if the text can't be parsed.
xmlDocPtr new_token_doc(const char* dsn, int shared) {
    std::string text = "<?xml version=\"1.0\"?><refresh_tokens>";
    if (shared)
        text += "<shared_auth><refresh_token></refresh_token></shared_auth>";
    else
        text += "<dsn name=\"" + process_xml_string(dsn ? dsn : "") +
                "\"><refresh_token></refresh_token></dsn>";
    text += "</refresh_tokens>";
    return xmlReadMemory(text.data(), static_cast<int>(text.size()), "noname.xml", nullptr,
                         XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET);
}

// Writes data to path through a private temporary file beside it and a
// rename, so the file is either the old one or the whole new one.
bool write_atomically(const char* path, const char* data, size_t len) {
    // The temporary file must be in the same directory, since rename can't cross file systems.
    // mkstemp overwrites the six X characters in place, hence the writable copy with its own
    // terminating zero.
    std::string tmp = std::string(path) + ".tmpXXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());  // created 0600
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    // write may take only part of the data: with 500 bytes and a first write of 300, the next call
    // starts at offset 300 with 200 left. An interrupted call is repeated from the same offset,
    // and a result of 0 counts as failure so the loop can't spin.
    while (done < len) {
        ssize_t n = write(fd, data + done, len - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file. close is checked too, because some file systems report write errors only
    // then. After a failure the old file is untouched and the temporary one is removed. After
    // success the file has the temporary file's 0600 mode, whatever it had before.
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(name.data(), path) != 0) ok = false;
    if (!ok) unlink(name.data());
    return ok;
}

}  // namespace

// token is cleared first, so false always comes with an empty token. An empty refresh_token
// element counts as no token. With a null log_ctx nothing is logged. No lock is taken here;
// get_oauth2_tokens holds it around the call.
bool update_refresh_from_reg_file(XEROCONTEXT log_ctx, const char* dsn, const char* path,
                                  std::string& token, int shared) {
    token.clear();
    XmlDoc d;
    d.doc = read_token_file(path);
    if (!d.doc) {
        if (log_ctx)
            XLOG(log_ctx, LOG_ERROR, "Failed to read XML from '%s', DSN='%s', shared=%d", path,
                 dsn ? dsn : "", shared);
        return false;
    }
    auto nodes = entry_tokens(d.doc, dsn, shared);
    if (nodes.empty()) {
        if (log_ctx)
            XLOG(log_ctx, LOG_DETAIL, "Failed to extract XML from '%s', DSN='%s', shared=%d", path,
                 dsn ? dsn : "", shared);
        return false;
    }
    // The content comes as an allocated copy with entities already decoded, so it matches what
    // update_refresh_file was given.
    xmlChar* t = xmlNodeGetContent(nodes.front());
    token = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    if (token.empty()) {
        if (log_ctx)
            XLOG(log_ctx, LOG_DETAIL, "Failed to extract XML from '%s', DSN='%s', shared=%d", path,
                 dsn ? dsn : "", shared);
        return false;
    }
    if (log_ctx)
        XLOG(log_ctx, LOG_DETAIL, "Extracted refresh token from '%s', DSN='%s', shared=%d", path,
             dsn ? dsn : "", shared);
    return true;
}

// Reads the whole document, changes just the wanted entry and writes everything back, which keeps
// the tokens of other data sources in the same file. It takes no lock itself: callers hold a
// TokenFileLock, since otherwise two writers could each save a copy without the other's change.
int update_refresh_file(const char* dsn, const char* path_in, const char* token, int shared) {
    // A token file kept elsewhere behind a symbolic link is rewritten where
    // it lives; the link stays.
    std::error_code ec;
    std::string resolved;
    if (std::filesystem::is_symlink(path_in, ec)) {
        auto target = std::filesystem::weakly_canonical(path_in, ec);
        if (!ec) resolved = target.string();
    }
    // path may point into resolved, so that string must stay unchanged until the write is done.
    const char* path = resolved.empty() ? path_in : resolved.c_str();
    XmlDoc d;
    d.doc = read_token_file(path);
    if (!d.doc) d.doc = new_token_doc(dsn, shared);
    if (!d.doc) return 0;
    xmlNodePtr root = xmlDocGetRootElement(d.doc);
    if (!root || xmlStrcmp(root->name, X("refresh_tokens")) != 0) {
        // Not a token file of ours: start a new one rather than lose the token.
        xmlFreeDoc(d.doc);
        // The old document is already freed, so d.doc has to be replaced at once; a null here is
        // harmless to the destructor. root pointed into the freed document and must be fetched
        // again.
        d.doc = new_token_doc(dsn, shared);
        if (!d.doc) return 0;
        root = xmlDocGetRootElement(d.doc);
    }
    auto nodes = entry_tokens(d.doc, dsn, shared);
    if (nodes.empty()) {
        // The file is valid but has no such entry yet: storing "B" in a file that holds only "A"
        // adds a second dsn element beside the first.
        xmlNodePtr entry = xmlNewChild(root, nullptr, X(shared ? "shared_auth" : "dsn"), nullptr);
        if (!shared) xmlNewProp(entry, X("name"), X(dsn ? dsn : ""));
        nodes.push_back(xmlNewChild(entry, nullptr, X("refresh_token"), nullptr));
    }
    for (xmlNodePtr n : nodes) {
        // xmlNodeSetContent reads its argument as XML text, in which a bare & starts an entity
        // reference, so the token is escaped first.
        xmlChar* escaped = xmlEncodeSpecialChars(d.doc, X(token ? token : ""));
        xmlNodeSetContent(n, escaped);
        xmlFree(escaped);
    }
    xmlChar* mem = nullptr;
    int len = 0;
    xmlDocDumpMemory(d.doc, &mem, &len);
    if (!mem) return 0;
    bool ok = write_atomically(path, reinterpret_cast<const char*>(mem), static_cast<size_t>(len));
    xmlFree(mem);
    return ok ? 1 : 2;
}

// ---------------------------------------------------------------- exchange

namespace {

// The TLS session ends before the socket is closed because its closing message still travels over
// that socket. ctx carries one connection at a time, so this runs after each exchange, before the
// next host is contacted.
void close_connection(XEROCONTEXT ctx) {
    ctx->persisting = 0;
    xero_ssl_disconnect(ctx);
    disconnect_from_socket(ctx);
}

// Opens a TLS connection to the server of url; err_str gets the reason.
bool open_tls(s_oauth_session* s, XEROCONTEXT ctx, const std::string& url, std::string& err_str,
              const char* connect_msg) {
    unsigned short port = 0;
    std::string host = xero_extract_host(url.c_str(), &port);
    if (host.empty()) {
        err_str = "invalid server address '" + url + "'";
        return false;
    }
    // A null proxy address, not an empty one, asks for a direct connection.
    if (connect_to_socket(ctx, host.c_str(), port, 0,
                          s->proxy_host.empty() ? nullptr : s->proxy_host.c_str(), s->proxy_port,
                          s->proxy_user.c_str(), s->proxy_pass.c_str()) != XERO_OK) {
        err_str = std::string(connect_msg) + host;
        if (ctx->last_error[0]) err_str += std::string(" (") + ctx->last_error + ")";
        return false;
    }
    if (xero_ssl_handshake(ctx, s->ssl_handle) != XERO_OK) {
        // driver_authenticate recognises a TLS failure by this text's opening words, "SSL
        // handshake", so they must not change without changing the checks there.
        err_str = std::string("SSL handshake with ") + host + " failed";
        if (ctx->last_error[0]) err_str += std::string(": ") + ctx->last_error;
        // The TCP connection is already open at this point and would otherwise be left behind in
        // ctx.
        close_connection(ctx);
        return false;
    }
    return true;
}

// HTTP Basic authentication wants the client id and secret joined by a colon and base64-encoded.
// Both the refresh and the sign-in exchange identify the client this way.
std::string basic_credentials(const XEROCONTEXT ctx) {
    std::string creds = ctx->consumer_key + ":" + ctx->consumer_secret;
    if (creds.size() > 255) creds.resize(255);
    return base64_enc(creds.data(), creds.size());
}

std::string status_error(const s_response* resp) {
    char buf[1400];
    int code = resp->reply_code;
    // A 400 with reply text "Bad Request" and no body gives "fails to query <code:400 [Bad
    // Request]>", while 503 gives "unexpected code 503". The body goes through xero_mask_secrets
    // because this text ends up in the log, and is cut to 1000 characters to leave room in buf.
    if (code >= 300 && code <= 499) {
        if (resp->body_len > 0)
            snprintf(buf, sizeof buf, "fails to query <code:%03d [%s], '%.1000s'>", code,
                     resp->reply_text.c_str(), xero_mask_secrets(resp->body).c_str());
        else
            snprintf(buf, sizeof buf, "fails to query <code:%03d [%s]>", code,
                     resp->reply_text.c_str());
    } else {
        snprintf(buf, sizeof buf, "unexpected code %d", code);
    }
    return buf;
}

// Step 2: the stored token may have been rotated by another connection.
void reread_stored_token(s_oauth_session* s, XEROCONTEXT ctx) {
    // When nothing is stored, ctx keeps the refresh token it came with and the exchange goes ahead
    // with that one.
    std::string stored;
    if (!ctx->auth_file.empty()) {
        if (!update_refresh_from_reg_file(ctx, s->dsn.c_str(), ctx->auth_file.c_str(), stored,
                                          ctx->share_auth)) {
            XLOG(ctx, LOG_DETAIL, "failed to get existing refresh from file");
            return;
        }
    } else {
        stored = xero_profile_get(s->dsn.c_str(), "Refresh_Token");
        if (stored.empty()) return;
    }
    if (stored != ctx->refresh_token) {
        ctx->refresh_token = stored;
        XLOG(ctx, LOG_DETAIL, "refresh token changed from the stored copy (DSN='%s')",
             s->dsn.c_str());
    } else {
        XLOG(ctx, LOG_DETAIL, "refresh token read from the stored copy (DSN='%s')", s->dsn.c_str());
    }
}

// Returns the codes that get_oauth2 passes on: 0 without a data source name, 1 stored, 2 not
// stored. A 2 is no reason to stop, since ctx already holds the new tokens. In the file case the
// caller must still hold the lock.
int store_token(s_oauth_session* s, XEROCONTEXT ctx) {
    if (s->dsn.empty()) return 0;
    if (!ctx->auth_file.empty()) {
        int rc = update_refresh_file(s->dsn.c_str(), ctx->auth_file.c_str(),
                                     ctx->refresh_token.c_str(), ctx->share_auth);
        if (rc == 1) {
            XLOG(ctx, LOG_DETAIL, "Write xml back to '%s'", ctx->auth_file.c_str());
            return 1;
        }
        if (rc == 0)
            XLOG(ctx, LOG_ERROR, "we have no doc");
        else
            XLOG(ctx, LOG_ERROR, "Failed to open '%s' to write xml back", ctx->auth_file.c_str());
        return 2;
    }
    return xero_profile_set(s->dsn.c_str(), "refresh_token", ctx->refresh_token.c_str()) == 0 ? 1
                                                                                              : 2;
}

// Takes the first entry of type ORGANISATION whose name equals org, ignoring case; with a null or
// empty org, the first such entry. Returns 0 with ctx->tenant_id set, or -1 with the reason in
// err_str.
int choose_tenant(s_oauth_session* s, XEROCONTEXT ctx, std::string& err_str, const char* org) {
    if (!open_tls(s, ctx, ctx->connections_uri, err_str, "failed to connect to ")) return -1;
    std::string host = xero_host_header(ctx->connections_uri.c_str());
    auto req = xero_new_query(ctx, ctx->connections_uri.c_str(), host.c_str());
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
    // A cut-off list might lack the wanted organisation, so it is refused rather than searched.
    if (resp->truncated) {
        err_str = ctx->last_error;
        return -1;
    }
    const std::string& body = resp->body;
    size_t pos = 0;
    // Cuts the list into objects from one opening brace to the next closing one, which relies on
    // the objects being flat. For "[{A},{B}]" the first object spans 1 to 3, and the search goes
    // on from 4 and finds the next at 5.
    while ((pos = body.find('{', pos)) != std::string::npos) {
        size_t end = body.find('}', pos);
        if (end == std::string::npos) break;
        std::string obj = body.substr(pos, end - pos + 1);
        pos = end + 1;
        std::string type = extract_json_string(obj, "\"tenantType\"");
        std::string id = extract_json_string(obj, "\"tenantId\"");
        // The name may contain JSON escapes and must be decoded before it is compared with the
        // plain text in org.
        std::string name = json_unescape(extract_json_string(obj, "\"tenantName\""));
        if (type != "ORGANISATION" || id.empty()) continue;
        if (org && *org && strcasecmp(org, name.c_str()) != 0) continue;
        ctx->tenant_id = id;
        XLOG(ctx, LOG_DETAIL, "Using organisation '%s' (%s)", name.c_str(), id.c_str());
        return 0;
    }
    err_str = "Failed to find matching Organisation";
    return -1;
}

int get_oauth2_tokens(s_oauth_session* s, XEROCONTEXT ctx, std::string& err_str, const char* org);

}  // namespace

// Wraps get_oauth2_tokens so that each of its many returns passes through one place that logs the
// outcome.
int get_oauth2(s_oauth_session* s, XEROCONTEXT ctx, std::string& err_str, const char* org) {
    XLOG(ctx, LOG_ENTRY, "get_oauth2 (DSN='%s', org='%s')", s->dsn.c_str(), org ? org : "");
    int rc = get_oauth2_tokens(s, ctx, err_str, org);
    if (rc < 0) XLOG(ctx, LOG_ERROR, "get_oauth2 failed: %s", err_str.c_str());
    XLOG(ctx, LOG_EXIT, "get_oauth2 returns %d", rc);
    return rc;
}

namespace {

int get_oauth2_tokens(s_oauth_session* s, XEROCONTEXT ctx, std::string& err_str, const char* org) {
    err_str.clear();
    // This check comes before the stored copy is read, so the caller must supply a refresh token
    // even when a newer one is stored.
    if (ctx->refresh_token.empty()) {
        err_str = "No refresh token";
        return -1;
    }
    // A kept API connection cannot carry the token request to another host.
    if (ctx->socket >= 0) close_connection(ctx);

    // Set inside the block below but needed after it, once the lock is gone.
    int stored;
    time_t noted;
    long expires_in;
    {
        // Held through a pointer because the lock is wanted only when a token file is in use.
        // Leaving the block releases it, early error returns included, and the tenant request then
        // runs without holding up other processes.
        std::unique_ptr<TokenFileLock> lock;
        if (!s->dsn.empty() && !ctx->auth_file.empty())
            lock = std::make_unique<TokenFileLock>(ctx->auth_file);
        // Must follow the lock. Say two processes both hold token t1: the first exchanges it and
        // stores t2; the second, on getting the lock, reads t2 here and doesn't send the spent t1.
        if (!s->dsn.empty()) reread_stored_token(s, ctx);

        if (!open_tls(s, ctx, ctx->token_uri, err_str, "failed to connect to ")) return -1;
        std::string host = xero_host_header(ctx->token_uri.c_str());
        auto req = xero_new_post(ctx, ctx->token_uri.c_str(), host.c_str());
        xero_add_param(req.get(), "grant_type", "refresh_token", 0);
        xero_add_param(req.get(), "refresh_token", ctx->refresh_token.c_str(), 0);
        std::string basic = basic_credentials(ctx);
        xero_request_set_basic_auth(req.get(), basic.c_str());
        XLOG(ctx, LOG_DETAIL, "Requesting access token from '%s'", host.c_str());
        ResponsePtr resp;
        // If sending fails, resp stays null and the no-reply branch below reports it.
        if (xero_auth_request_post_query_noa(req.get()) > 0) resp = xero_response_read(ctx);
        close_connection(ctx);
        if (!resp || resp->reply_code == 0) {
            err_str = "no reply to the token request from " + host;
            if (ctx->last_error[0]) err_str += std::string(" (") + ctx->last_error + ")";
            return -1;
        }
        if (resp->reply_code != 200) {
            err_str = status_error(resp.get());
            return -1;
        }
        if (resp->truncated) {
            err_str = ctx->last_error;
            return -1;
        }
        std::string access = extract_json_string(resp->body, "\"access_token\"");
        std::string refresh = extract_json_string(resp->body, "\"refresh_token\"");
        // Both are checked before ctx is touched, so an incomplete reply can't replace a stored
        // refresh token with an empty one.
        if (access.empty() || refresh.empty()) {
            err_str = "token reply lacks an access or refresh token";
            return -1;
        }
        ctx->access_token = access;
        ctx->refresh_token = refresh;
        ctx->token_type = extract_json_string(resp->body, "\"token_type\"");
        expires_in = extract_json_number(resp->body, "\"expires_in\"");
        // Taken before storing and tenant choice, so the time these need counts against the
        // token's lifetime.
        noted = time(nullptr);
        stored = store_token(s, ctx);
        XLOG(ctx, LOG_DETAIL, "Access token obtained, expires in %d seconds, stored=%d",
             static_cast<int>(expires_in), stored);
    }
    // A tenant already in ctx is kept. If the choice fails the result is -1, although the new
    // refresh token has been stored by then and remains valid for the next attempt.
    if (ctx->tenant_id.empty() && choose_tenant(s, ctx, err_str, org) != 0) return -1;
    // Ends the token's life 30 seconds early, so it is renewed before the server rejects it: noted
    // at 1000 with expires_in 1800, the limit is 2770.
    ctx->oauth_token_timeout = noted + expires_in - 30;
    return stored;
}

}  // namespace

// ---------------------------------------------------------------- sign-in

int driver_authenticate(dialog_ret& d, std::string& errstr) {
    // errstr carries the message on failure but the refresh token on success, so callers must look
    // at the return value before showing or logging it.
    auto fail = [&](const std::string& msg) {
        errstr = msg;
        return 1;
    };
    // Two contexts are needed because each holds one socket: the listener's stays open while ctx
    // talks to the login server and later to the token server.
    XeroContextPtr ctx =
        xero_new_context2(nullptr, d.client_id.c_str(), d.client_secret.c_str(), nullptr);
    XeroContextPtr listener = xero_new_context2(nullptr, nullptr, nullptr, nullptr);
    if (!ctx || !listener) return fail("Unable to create Xero context");
    if (!d.cert.empty()) ctx->cert = xero_create_string_from_cstr(d.cert.c_str());
    ctx->dont_verify_ssl = d.dont_verify_ssl;
    if (!d.login_uri.empty()) ctx->login_uri = d.login_uri;
    if (!d.token_uri.empty()) ctx->token_uri = d.token_uri;

    s_oauth_session s;
    // Only host and port are taken from the proxy URL; the user name and password come from their
    // own fields.
    if (!d.proxy.empty()) {
        s.proxy_host = xero_extract_host(d.proxy.c_str(), &s.proxy_port);
        s.proxy_user = d.proxy_user;
        s.proxy_pass = d.proxy_pass;
    }
    // Releases the TLS environment on every return below.
    struct EnvGuard {
        void* env;
        ~EnvGuard() {
            if (env) xero_ssl_term(env);
        }
    } env{xero_ssl_init()};
    s.ssl_handle = env.env;

    std::string state = xero_make_state();
    if (state.empty()) return fail("Unable to make a state value (no random source)");
    int port = d.redirect_port > 0 ? d.redirect_port : xero_redirect_port();
    // OAuth 2 requires the token request to repeat the redirect address of the login request
    // exactly, so both use this one string. Its port must be the one listened on.
    std::string redirect = "http://localhost:" + std::to_string(port) + "/";
    // Listen before the address is shown, so the browser always finds us.
    if (xero_listen_open(listener.get(), port) != 0)
        return fail("Failed to listen for the web browser on port " + std::to_string(port));

    std::string err;
    unsigned short login_port;
    std::string login_host = xero_extract_host(ctx->login_uri.c_str(), &login_port);
    if (!open_tls(&s, ctx.get(), ctx->login_uri, err, "Failed to connect to ")) {
        return fail(err.rfind("SSL handshake", 0) == 0 ? "SSL handshake failed"
                                                       : "Failed to connect to " + login_host);
    }
    auto req = xero_new_query(ctx.get(), ctx->login_uri.c_str(),
                              xero_host_header(ctx->login_uri.c_str()).c_str());
    xero_add_param(req.get(), "redirect_uri", redirect.c_str(), 0);
    xero_add_param(req.get(), "response_type", "code", 0);
    xero_add_param(req.get(), "client_id", d.client_id.c_str(), 0);
    xero_add_param(req.get(), "scope", XERO_SCOPE, 0);
    xero_add_param(req.get(), "state", state.c_str(), 0);
    ResponsePtr resp;
    if (xero_request_get_query(req.get()) > 0) resp = xero_response_read(ctx.get());
    close_connection(ctx.get());
    // The redirect is not followed here: its target is the page the user has to open in a browser.
    // A missing reply is reported as code 0.
    if (!resp || resp->reply_code != 302) {
        char buf[64];
        snprintf(buf, sizeof buf, "Unexpected response %d", resp ? resp->reply_code : 0);
        return fail(buf);
    }
    if (resp->location.empty()) return fail("Redirect not returned");
    // The callback must return, because waiting for the browser starts only afterwards. A browser
    // that connects in the meantime finds the socket already open.
    if (d.show_url)
        d.show_url(resp->location);
    else
        std::cout << "\nConnect a web browser to: " << resp->location << "\n\n" << std::flush;

    std::string code, got_state;
    int has_code = 0;
    int lr = listen_for_response(listener.get(), code, got_state, d.listen_seconds, &has_code);
    if (lr == 1) return fail("Failed to get respose from web browser");
    if (lr == 2) return fail("Timeout waiting on web browser");
    // A state other than the one sent means the request doesn't belong to this sign-in, so its
    // code is not used.
    if (!has_code || code.empty() || got_state != state)
        return fail("Failed to get code from web browser");

    unsigned short token_port;
    std::string token_host = xero_extract_host(ctx->token_uri.c_str(), &token_port);
    if (!open_tls(&s, ctx.get(), ctx->token_uri, err, "Failed to connect to "))
        return fail(err.rfind("SSL handshake", 0) == 0 ? "SSL handshake failed"
                                                       : "Failed to connect to " + token_host);
    auto treq = xero_new_post(ctx.get(), ctx->token_uri.c_str(),
                              xero_host_header(ctx->token_uri.c_str()).c_str());
    xero_add_param(treq.get(), "grant_type", "authorization_code", 0);
    xero_add_param(treq.get(), "code", code.c_str(), 0);
    xero_add_param(treq.get(), "redirect_uri", redirect.c_str(), 0);
    std::string basic = basic_credentials(ctx.get());
    xero_request_set_basic_auth(treq.get(), basic.c_str());
    ResponsePtr tresp;
    if (xero_request_post_query(treq.get()) > 0) tresp = xero_response_read(ctx.get());
    close_connection(ctx.get());
    if (!tresp || tresp->reply_code != 200) {
        char buf[64];
        snprintf(buf, sizeof buf, "Unexpected response %d", tresp ? tresp->reply_code : 0);
        return fail(buf);
    }
    // Only the refresh token is kept; get_oauth2 later trades it for an access token of its own.
    std::string refresh = extract_json_string(tresp->body, "\"refresh_token\"");
    if (refresh.empty()) return fail("Token reply holds no refresh token");
    errstr = refresh;
    if (!d.auth_file.empty()) {
        // Keeps this write from falling between the read and the write of a get_oauth2 call in
        // another process that uses the same file. Without a token file, the caller gets the token
        // only through errstr.
        TokenFileLock lock(d.auth_file);
        update_refresh_file(d.dsn.c_str(), d.auth_file.c_str(), refresh.c_str(), d.share_auth);
    }
    return 0;
}
