// Encoding helpers: percent-encoding, base64, XML escaping, name=value lists,
// JSON field extraction, URL splitting.
#include "net/encode.h"

#include <gtest/gtest.h>

#include "net/http.h"
#include "net/socket.h"

TEST(Encode, Rfc3986RoundTrip) {
    EXPECT_EQ(to_rfc3986("a b=c&d~e.f-g_h/\xE9"), "a%20b%3Dc%26d~e.f-g_h%2F%E9");
    // Decoding also takes lower-case hex and turns + into a space. An escape cut off at the end,
    // %2, stays as it is.
    EXPECT_EQ(from_rfc3986("a%20b%3dc+d%2"), "a b=c+d%2");
    std::string all;
    for (int i = 0; i < 256; i++) all += static_cast<char>(i);
    // Covers each byte value, the zero byte included, so neither direction may stop at a
    // terminator.
    EXPECT_EQ(from_rfc3986(to_rfc3986(all)), all);
}

TEST(Encode, Base64) {
    // The lengths leave one, two or no bytes after the last full group of three, which covers both
    // forms of padding.
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(xero_base64_enc(c.in), c.out);
        auto back = base64_dec(c.out);
        EXPECT_EQ(std::string(back.begin(), back.end()), c.in);
    }
    std::string long_text(100, 'x');
    std::string enc = xero_base64_enc(long_text.c_str());
    EXPECT_EQ(enc.find('\n'), std::string::npos);
    // 100 bytes are 33 groups of three and one byte over: 34 x 4 = 136 characters, with no line
    // break among them.
    EXPECT_EQ(enc.size(), 136u);
    // Starts as true, so the check passes only if base64_dec itself clears it for the character
    // outside the alphabet.
    bool ok = true;
    base64_dec("Zm9v!", &ok);
    EXPECT_FALSE(ok);
}

TEST(Encode, XmlEscapeAndParams) {
    EXPECT_EQ(process_xml_string("a\"b&c'd<e>f"), "a&quot;b&amp;c&apos;d&lt;e&gt;f");
    // A part without = is dropped, while c= stays with an empty value: three entries from four
    // parts.
    PARAM list = extract_params("a=1&nope&B=2&c=");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].param, "c");  // reverse order
    // The entry is named B, so names are matched regardless of case.
    ASSERT_NE(find_param(list, "b"), nullptr);
    EXPECT_EQ(find_param(list, "b")->value, "2");
    EXPECT_EQ(find_param(list, "nope"), nullptr);
}

TEST(Encode, JsonExtraction) {
    std::string j =
        R"({"id_token":"x","access_token" : "AT.1","expires_in": 1800, "token_type":"Bearer",)"
        R"("refresh_token":"RT"})";
    // The name may be passed with or without its quotes.
    EXPECT_EQ(extract_json_string(j, "\"access_token\""), "AT.1");
    EXPECT_EQ(extract_json_string(j, "refresh_token"), "RT");
    EXPECT_EQ(extract_json_string(j, "missing"), "");
    EXPECT_EQ(extract_json_string(R"({"a":"unterminated)", "a"), "");
    EXPECT_EQ(extract_json_number(j, "expires_in"), 1800);
    EXPECT_EQ(extract_json_number(R"({"expires_in":60})", "expires_in"), 60);
    EXPECT_EQ(extract_json_number("{}", "expires_in"), 0);
    // Escaped quotes do not end a value; names are decoded for comparison.
    std::string name =
        extract_json_string(R"({"tenantName":"K\u014dwhai \"Ltd\" \ud83d\ude00"})", "tenantName");
    // Extraction returns the text still escaped; decoding it is the separate step of
    // json_unescape.
    EXPECT_EQ(name, R"(K\u014dwhai \"Ltd\" \ud83d\ude00)");
    // The pair d83d de00 combines to U+1F600, four bytes in UTF-8, not two characters of three
    // bytes.
    EXPECT_EQ(json_unescape(name), "K\xC5\x8Dwhai \"Ltd\" \xF0\x9F\x98\x80");
    EXPECT_EQ(json_unescape(R"(a\/b\n\u00)"), "a/b\n\\u00");
}

TEST(Encode, ExtractHostAndProxyUrl) {
    unsigned short port = 0;
    EXPECT_EQ(xero_extract_host("https://api.xero.com/api.xro/2.0", &port), "api.xero.com");
    EXPECT_EQ(port, 443);
    EXPECT_EQ(xero_extract_host("http://proxy.local:8080/path", &port), "proxy.local");
    EXPECT_EQ(port, 8080);
    EXPECT_EQ(xero_extract_host("proxy.local:8080", &port), "");
    EXPECT_EQ(xero_extract_path("https://h:1/connect/token?x=1"), "/connect/token?x=1");
    EXPECT_EQ(xero_extract_path("https://h"), "/");
    // The port appears in the header only when it is not the default of its scheme.
    EXPECT_EQ(xero_host_header("https://h/x"), "h");
    EXPECT_EQ(xero_host_header("https://h:8443/x"), "h:8443");
    EXPECT_EQ(xero_host_header("http://h:80"), "h");

    xero_proxy p;
    // The user name ends at the first colon, so the password may contain one. %40 is decoded after
    // the split, so it does not end the user part.
    ASSERT_TRUE(xero_parse_proxy_url("http://us%40er:p:w@10.0.0.1:3128/ignored", p));
    EXPECT_EQ(p.user, "us@er");
    EXPECT_EQ(p.pass, "p:w");
    EXPECT_EQ(p.host, "10.0.0.1");
    EXPECT_EQ(p.port, 3128);
    // Reuses p on purpose: the user of the previous URL must be gone afterwards.
    ASSERT_TRUE(xero_parse_proxy_url("https://proxy", p));
    EXPECT_EQ(p.port, 443);
    EXPECT_TRUE(p.user.empty());
    EXPECT_FALSE(xero_parse_proxy_url("proxy:3128", p));
}
