// Request serialisation: request lines, query strings, header order and the
// choice of authorisation, checked on the exact bytes a sender would write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "net/encode.h"
#include "net/http.h"
#include "net/oauth1.h"

namespace {

XeroContextPtr api_context() {
    auto ctx = xero_new_context();
    xero_set_uri(ctx.get(), "https://api.xero.com/api.xro/2.0/");
    return ctx;
}

// A request carrying the access token "AT" (and a tenant when given).
RequestPtr authorised(RequestPtr req, const char* tenant = "") {
    req->auth.bearer = "AT";
    req->auth.tenant_id = tenant;
    return req;
}

}  // namespace

TEST(Request, SortedEncodedQueryOnGetPath) {
    auto ctx = api_context();
    auto req = xero_new_request_target(ctx.get(), "Invoices");
    EXPECT_EQ(req->uri, "https://api.xero.com/api.xro/2.0/Invoices");
    EXPECT_EQ(req->host, "api.xero.com");
    xero_add_param(req.get(), "where", "Status==\"A B\"", 0);
    xero_add_param(req.get(), "page", "1", 0);
    xero_add_param(req.get(), "PAGE", "2", 0);  // same name: replaced
    std::string line;
    int qlen = xero_extract_uri_from_post(req.get(), line);
    EXPECT_EQ(line, "GET /api.xro/2.0/Invoices?page=2&where=Status%3D%3D%22A%20B%22 HTTP/1.1");
    EXPECT_EQ(qlen, static_cast<int>(strlen("page=2&where=Status%3D%3D%22A%20B%22")));

    auto put = xero_new_put_target(ctx.get(), "Invoices");
    xero_extract_uri_from_post(put.get(), line);
    EXPECT_EQ(line, "PUT https://api.xero.com/api.xro/2.0/Invoices HTTP/1.1");
    auto del = xero_new_delete_target(ctx.get(), "Items/1");
    xero_extract_uri_from_post(del.get(), line);
    EXPECT_EQ(line, "DELETE https://api.xero.com/api.xro/2.0/Items/1 HTTP/1.1");
}

TEST(Request, ExactHeadersWithTenantBearerAndCookies) {
    auto ctx = api_context();
    ctx->cookies.push_back({"b", "2"});
    ctx->cookies.push_back({"a", "1"});
    auto req = authorised(xero_new_post_target(ctx.get(), "Contacts"), "T-1");
    xero_add_header(req.get(), "If-Modified-Since", "2020-01-01T00:00:00");
    xero_request_set_body(req.get(), "<Contacts/>");
    EXPECT_EQ(xero_build_request(req.get()),
              "POST https://api.xero.com/api.xro/2.0/Contacts HTTP/1.1\r\n"
              "Host: api.xero.com\r\n"
              "User-Agent: cvhttp/1.0\r\n"
              "Cookie: b=2; a=1\r\n"
              "If-Modified-Since: 2020-01-01T00:00:00\r\n"
              "Content-Length: 11\r\n"
              "Accept: application/xml\r\n"
              "Content-Type: application/xml; charset=utf-8\r\n"
              "Authorization: Bearer AT\r\n"
              "Xero-tenant-id: T-1\r\n"
              "Connection: close\r\n"
              "\r\n"
              "<Contacts/>");
    ctx->persisting = 1;
    EXPECT_EQ(xero_build_request(req.get()).find("Connection:"), std::string::npos);
}

TEST(Request, NoValueCanBreakALine) {
    auto ctx = api_context();
    auto req =
        authorised(xero_new_request_target(ctx.get(), "Invoices/1 HTTP/1.1\r\nX-Evil: 2\r\n"),
                   "t\r\nX-Evil: 1");
    xero_add_header(req.get(), "If-Modified-Since", "2020\r\nX-Evil: 3");
    std::string m = xero_build_request(req.get());
    EXPECT_EQ(m.find("\r\nX-Evil"), std::string::npos) << m;
    EXPECT_EQ(m.substr(0, m.find("\r\n")),
              "GET /api.xro/2.0/Invoices/1%20HTTP/1.1%0D%0AX-Evil:%202%0D%0A HTTP/1.1");
}

TEST(Request, ContentTypeByMethodAndBodyKind) {
    auto ctx = api_context();
    struct {
        int post, put, json, raw;
        const char* type;
    } cases[] = {
        {1, 0, 0, 0, "application/xml; charset=utf-8"},
        {1, 0, 1, 0, "application/json; charset=utf-8"},
        {0, 1, 0, 0, "text/xml; charset=utf-8"},
        {0, 1, 1, 0, "text/json; charset=utf-8"},
        {0, 0, 0, 0, "text/xml; charset=utf-8"},
        {0, 1, 0, 1, "application/octet-stream"},
    };
    for (const auto& c : cases) {
        auto req = authorised(xero_new_request_target(ctx.get(), "X"));
        if (c.post) req->method = HttpMethod::Post;
        if (c.put) req->method = HttpMethod::Put;
        if (c.raw)
            xero_request_set_body_raw(req.get(), "\0\1\2", 3);
        else if (c.json)
            xero_request_set_body_json(req.get(), "{}");
        std::string m = xero_build_request(req.get());
        EXPECT_NE(m.find(std::string("\r\nContent-Type: ") + c.type + "\r\n"), std::string::npos)
            << m;
        if (c.raw) {
            EXPECT_NE(m.find("Content-Length: 3\r\n"), std::string::npos);
        }
    }
}

TEST(Request, BasicCredentialsSendFormBody) {
    auto ctx = api_context();
    auto req =
        xero_new_post(ctx.get(), "https://identity.xero.com/connect/token", "identity.xero.com");
    xero_add_param(req.get(), "refresh_token", "r/t", 0);
    xero_add_param(req.get(), "grant_type", "refresh_token", 0);
    xero_request_set_basic_auth(req.get(), "Y2xpZW50OnNlY3JldA==");
    std::string m = xero_build_request(req.get());
    EXPECT_EQ(m.substr(0, m.find("\r\n")), "POST https://identity.xero.com/connect/token HTTP/1.1");
    EXPECT_NE(m.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    EXPECT_EQ(m.find("Accept:"), std::string::npos);
    EXPECT_NE(m.find("Authorization: Basic Y2xpZW50OnNlY3JldA==\r\n"), std::string::npos);
    EXPECT_TRUE(m.ends_with("\r\n\r\ngrant_type=refresh_token&refresh_token=r%2Ft")) << m;
}

TEST(Request, OAuth1SignatureWhenNoTokenNorBasic) {
    auto ctx = xero_new_context();
    xero_set_uri(ctx.get(), "https://api.xero.com/api.xro/2.0");
    auto req = xero_new_request_target(ctx.get(), "Accounts");
    req->auth.oauth1.consumer_key = "ck";
    req->auth.oauth1.consumer_secret = "cs&=";
    xero_add_param(req.get(), "page", "1", 0);
    std::string header = xero_oauth1_sign_request(req.get(), "GET");
    // Recompute the signature from the parameters the request now holds.
    std::vector<std::string> pairs;
    for (const auto& p : req->first_param)
        pairs.push_back(to_rfc3986(p.param) + "=" + to_rfc3986(p.value));
    std::sort(pairs.begin(), pairs.end());
    std::string params;
    for (const auto& p : pairs) params += (params.empty() ? "" : "&") + p;
    std::string base = "GET&" + to_rfc3986(req->uri) + "&" + to_rfc3986(params);
    std::string sig = xero_hmac_sha1_b64("cs%26%3D&", base);
    EXPECT_NE(header.find("oauth_signature=\"" + to_rfc3986(sig) + "\""), std::string::npos)
        << header;
    EXPECT_EQ(
        header.rfind("OAuth oauth_consumer_key=\"ck\", oauth_signature_method=\"HMAC-SHA1\"", 0),
        0u);
    EXPECT_EQ(header.find("oauth_token="), std::string::npos);
    EXPECT_EQ(header.find("oauth_callback="), std::string::npos);
    // Protocol parameters are signed but never sent.
    std::string line;
    xero_extract_uri_from_post(req.get(), line);
    EXPECT_EQ(line, "GET /api.xro/2.0/Accounts?page=1 HTTP/1.1");
}

TEST(Request, NoncesDifferWithinASecond) {
    time_t t1, t2;
    std::string a = generate_nonce(&t1);
    std::string b = generate_nonce(&t2);
    ASSERT_EQ(a.size(), 24u);
    if (t1 == t2) {
        EXPECT_EQ(a.substr(0, 16), b.substr(0, 16));
        EXPECT_NE(a.substr(16), b.substr(16));
    } else {
        EXPECT_EQ(b.substr(16), "00000000");
    }
}

TEST(Request, CreateOAuthInfoHeaderShape) {
    Oauth1Credentials c;
    c.callback = "http://cb";
    c.consumer_key = "ck";
    c.consumer_secret = "cs";
    std::string h = create_oauth_info(c, "https://x/y");
    EXPECT_NE(h.find("oauth_callback=\"http%3A%2F%2Fcb\", "), std::string::npos);
    EXPECT_TRUE(h.ends_with(", oauth_version=\"1.0\"")) << h;
    std::string p = parameter_string("", "ck", "n", "1", "tok", "ver", nullptr);
    EXPECT_EQ(p,
              "oauth_consumer_key=ck&oauth_nonce=n&oauth_signature_method=HMAC-SHA1&"
              "oauth_timestamp=1&oauth_token=tok&oauth_verifier=ver&oauth_version=1.0");
}
