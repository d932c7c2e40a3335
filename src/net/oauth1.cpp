// OAuth 1.0a signing. The nonce counter is process-wide; it is guarded so
// that two connections signing in the same second on different threads
// still get different nonces.
#include "net/oauth1.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstring>
#include <mutex>

// Produces the OAuth Authorization value for a request by collecting the parameters, hashing a
// base string and writing the header. xero_oauth1_sign_request works on a request object and sorts
// its parameters; create_oauth_info serves a plain GET through parameter_string and header_string.
// Both take nonce and time from one generate_nonce call and must put the same values into base
// string and header, or the signature will not match. The three nonce variables are the only
// shared state and are used under nonce_mutex.
static std::mutex nonce_mutex;
static time_t nonce_second = 0;
static unsigned long nonce_counter = 0;

std::string generate_nonce(time_t* when) {
    time_t now = time(nullptr);
    unsigned long counter;
    {
        std::lock_guard<std::mutex> lock(nonce_mutex);
        // The starting value 0 sends the first call into this branch. The third call within second
        // 1700000000 has counter 2 and gives 000000006553f10000000002.
        if (now != nonce_second) {
            nonce_second = now;
            nonce_counter = 0;
        } else {
            nonce_counter++;
        }
        // Copied while the lock is held, so the formatting below can run without it.
        counter = nonce_counter;
    }
    if (when) *when = now;
    char buf[32];
    snprintf(buf, sizeof buf, "%016lx%08lx", static_cast<unsigned long>(now), counter);
    return buf;
}

// The digest is 20 raw bytes that may include zeros, so it is encoded by length and not as a C
// string.
std::string xero_hmac_sha1_b64(const std::string& key, const std::string& base) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int md_len = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(base.data()), base.size(), md, &md_len);
    return base64_enc(reinterpret_cast<const char*>(md), md_len);
}

// The ampersand stays even without a token secret, as the signing rules demand: a consumer secret
// "abc" alone gives the key "abc&".
static std::string signing_key(const char* consumer_secret, const char* token_secret) {
    std::string key = to_rfc3986(consumer_secret ? consumer_secret : "") + "&";
    if (token_secret && *token_secret) key += to_rfc3986(token_secret);
    return key;
}

std::string xero_oauth1_sign_request(REQUEST req, const char* method) {
    const Oauth1Credentials& c = req->auth.oauth1;
    time_t now;
    std::string nonce = generate_nonce(&now);
    std::string ts = std::to_string(static_cast<unsigned long>(now));
    // The protocol parameters join the request before the list is collected below, because the
    // signature has to cover them too.
    xero_add_param(req, "oauth_consumer_key", c.consumer_key.c_str(), 1);
    xero_add_param(req, "oauth_nonce", nonce.c_str(), 1);
    xero_add_param(req, "oauth_signature_method", "HMAC-SHA1", 1);
    xero_add_param(req, "oauth_timestamp", ts.c_str(), 1);
    if (!c.token.empty()) xero_add_param(req, "oauth_token", c.token.c_str(), 1);
    xero_add_param(req, "oauth_version", "1.0", 1);

    // Holds pointers into the request's list, so no parameter may be added while they are in use.
    std::vector<const s_param*> all;
    for (const auto& p : req->first_param) all.push_back(&p);
    // The receiver rebuilds the string in sorted order. Parameters of equal name keep the order
    // they have in the request.
    std::stable_sort(all.begin(), all.end(), [](const s_param* a, const s_param* b) {
        return strcmp(a->param.c_str(), b->param.c_str()) < 0;
    });
    std::string params;
    for (const s_param* p : all) {
        if (!params.empty()) params += '&';
        params += to_rfc3986(p->param) + "=" + to_rfc3986(p->value);
    }
    // The parameters are encoded a second time as a whole: a blank is %20 in params and %2520
    // here.
    std::string base = std::string(method) + "&" + to_rfc3986(req->uri) + "&" + to_rfc3986(params);
    std::string sig =
        xero_hmac_sha1_b64(signing_key(c.consumer_secret.c_str(), c.token_secret.c_str()), base);
    std::string h = "OAuth oauth_consumer_key=\"" + to_rfc3986(c.consumer_key) + "\", ";
    h += "oauth_signature_method=\"" + to_rfc3986("HMAC-SHA1") + "\", ";
    // Base64 can contain plus, slash and equals signs, hence the encoding.
    h += "oauth_signature=\"" + to_rfc3986(sig) + "\", ";
    h += "oauth_timestamp=\"" + to_rfc3986(ts) + "\", ";
    h += "oauth_nonce=\"" + to_rfc3986(nonce) + "\", ";
    if (!c.token.empty()) h += "oauth_token=\"" + to_rfc3986(c.token) + "\", ";
    h += "oauth_version=\"1.0\"";
    return h;
}

static bool set(const char* s) {
    return s && *s;
}

// The names are written in sorted order, so no sort is needed while signature is null, as it is
// for the base string. A callback counts only without a token. Nonce and timestamp are used
// without a null check.
std::string parameter_string(const char* callback, const char* consumer_key, const char* nonce,
                             const char* timestamp, const char* token, const char* verifier,
                             const char* signature) {
    std::string s;
    if (!set(token) && set(callback)) s += "oauth_callback=" + to_rfc3986(callback) + "&";
    s += "oauth_consumer_key=" + to_rfc3986(consumer_key ? consumer_key : "") + "&";
    s += "oauth_nonce=" + to_rfc3986(nonce) + "&";
    s += "oauth_signature_method=" + to_rfc3986("HMAC-SHA1") + "&";
    if (set(signature)) s += "oauth_signature=" + to_rfc3986(signature) + "&";
    s += "oauth_timestamp=" + to_rfc3986(timestamp) + "&";
    if (set(token)) s += "oauth_token=" + to_rfc3986(token) + "&";
    if (set(verifier)) s += "oauth_verifier=" + to_rfc3986(verifier) + "&";
    s += "oauth_version=" + to_rfc3986("1.0");
    return s;
}

// Follows the same choice between token and callback as parameter_string; if the two differed, the
// header would not match what was signed.
std::string header_string(const char* callback, const char* consumer_key, const char* nonce,
                          const char* timestamp, const char* token, const char* verifier,
                          const char* signature) {
    std::string h =
        "OAuth oauth_consumer_key=\"" + to_rfc3986(consumer_key ? consumer_key : "") + "\", ";
    h += "oauth_signature_method=\"" + to_rfc3986("HMAC-SHA1") + "\", ";
    h += "oauth_signature=\"" + to_rfc3986(signature ? signature : "") + "\", ";
    h += "oauth_timestamp=\"" + to_rfc3986(timestamp) + "\", ";
    h += "oauth_nonce=\"" + to_rfc3986(nonce) + "\", ";
    if (set(token))
        h += "oauth_token=\"" + to_rfc3986(token) + "\", ";
    else if (set(callback))
        h += "oauth_callback=\"" + to_rfc3986(callback) + "\", ";
    if (set(verifier)) h += "oauth_verifier=\"" + to_rfc3986(verifier) + "\", ";
    h += "oauth_version=\"1.0\"";
    return h;
}

std::string create_oauth_info(const Oauth1Credentials& c, const char* uri) {
    const char* callback = c.callback.c_str();
    const char* consumer_key = c.consumer_key.c_str();
    const char* token = c.token.c_str();
    const char* verifier = c.verifier.c_str();
    time_t now;
    std::string nonce = generate_nonce(&now);
    std::string ts = std::to_string(static_cast<unsigned long>(now));
    // The signature is passed as null because it does not exist yet; it is computed over this
    // string and goes only into the header.
    std::string params = parameter_string(callback, consumer_key, nonce.c_str(), ts.c_str(), token,
                                          verifier, nullptr);
    std::string base = "GET&" + to_rfc3986(uri ? uri : "") + "&" + to_rfc3986(params);
    std::string sig =
        xero_hmac_sha1_b64(signing_key(c.consumer_secret.c_str(), c.token_secret.c_str()), base);
    return header_string(callback, consumer_key, nonce.c_str(), ts.c_str(), token, verifier,
                         sig.c_str());
}
