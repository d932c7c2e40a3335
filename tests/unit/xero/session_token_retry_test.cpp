// The request cycle's answer to a 401 for an access token Xero already calls
// expired (revoked, or the clocks apart): one renewal through the token path
// and one resend of the same request, and never a loop.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../../support/sandbox_fixture.h"
#include "backend_test_util.h"
#include "xero/backend_source.h"
#include "xero/session.h"

namespace {

// Checks how a request recovers when the server refuses its access token as expired. The fixture
// connects to a shared sandbox process and empties its log, so each test sees just its own
// traffic; sent then turns that log into an ordered list of paths and statuses. Comparing the
// whole list proves both that the renewal falls between the two tries and that nothing further was
// sent. The final test needs no server: it gives hand-made replies to the function that tells
// expiry from other refusals.
SandboxProcess& sandbox() {
    static SandboxProcess sb;
    return sb;
}

using Sent = std::vector<std::pair<std::string, int>>;  // path and status, in order

// Unlike a test that connects by itself, each one here starts with an authorised session, an empty
// log and an empty sink. A failed connect ends the test in SetUp.
class SessionTokenRetry : public ::testing::Test {
  protected:
    void SetUp() override {
        const SandboxProcess& sb = sandbox();
        sb.clear_faults();
        ASSERT_TRUE(source.ready());
        for (const auto& [key, value] : sb.connection_keys())
            if (key != "login_uri") attrs.append(key, value);
        char buf[4096] = {};
        ASSERT_EQ(source.connect(attrs.con_str(), diag, buf, 4095), DAL_SUCCESS) << diag.last();
        // Points into source, so it is valid only while source lives.
        s = &source.session();
        // Must follow the connect, whose own token exchange would otherwise stand at the front of
        // the expected lists.
        sb.reset_requests();
        diag.posted.clear();
    }
    void TearDown() override {
        sandbox().clear_faults();
        source.disconnect();
    }
    // Every logged request since the last reset: path and status.
    static Sent sent() {
        Sent out;
        std::string log = sandbox().requests();
        const std::string key = "\"path\": \"";
        // Each round moves past the key first, so the next search finds the following entry. A
        // logged path /connect/token with status 200 becomes the pair of that path and 200.
        for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at)) {
            at += key.size();
            size_t end = log.find('"', at);
            size_t st = log.find("\"status\": ", end);
            out.emplace_back(log.substr(at, end - at),
                             st == std::string::npos ? 0 : atoi(log.c_str() + st + 10));
        }
        return out;
    }
    // Returns 0 on success and -1 on an error posted to diag.
    int call() {
        XeroCall c;
        c.diag = &diag;
        c.target = "Organisation";
        ResponsePtr reply;
        return xero_api_call(s, c, nullptr, &reply);
    }

    xero::BackendSource source{nullptr};
    bke_info* s = nullptr;
    RecordingSink diag;
    Attrs attrs;
};

const char* const kOrg = "/api.xro/2.0/Organisation";
const char* const kToken = "/connect/token";

TEST_F(SessionTokenRetry, ExpiredTokenIsRenewedOnceAndTheRequestResent) {
    // Copies, not references: the renewal overwrites both strings in place.
    std::string access = s->handle->auth.access_token;
    std::string refresh = s->handle->auth.refresh_token;
    // Spoils one request, so the resend is answered normally.
    sandbox().fault("expired_token", 1);
    ASSERT_EQ(call(), 0) << diag.last();
    EXPECT_EQ(sent(), (Sent{{kOrg, 401}, {kToken, 200}, {kOrg, 200}}));
    EXPECT_TRUE(diag.posted.empty());
    // The code kept is that of the resend, not of the first refusal.
    EXPECT_EQ(s->last_code, 200);
    // The exchange went through the usual token path: both tokens rotated.
    EXPECT_NE(s->handle->auth.access_token, access);
    EXPECT_NE(s->handle->auth.refresh_token, refresh);

    // The renewed token serves the next call without another exchange.
    sandbox().reset_requests();
    ASSERT_EQ(call(), 0);
    EXPECT_EQ(sent(), (Sent{{kOrg, 200}}));
}

TEST_F(SessionTokenRetry, SecondRefusalIsAnErrorWithoutALoop) {
    // Both the first try and its resend are refused. A third Organisation request in the log would
    // mean a loop.
    sandbox().fault("expired_token", 2);
    EXPECT_EQ(call(), -1);
    EXPECT_EQ(sent(), (Sent{{kOrg, 401}, {kToken, 200}, {kOrg, 401}}));
    // One message for two refusals: the first is handled silently, and the second is posted with
    // the server's status and detail.
    ASSERT_EQ(diag.posted.size(), 1u);
    EXPECT_NE(diag.posted[0].text.find("401"), std::string::npos) << diag.posted[0].text;
    EXPECT_NE(diag.posted[0].text.find("TokenExpired"), std::string::npos) << diag.posted[0].text;
    EXPECT_EQ(s->last_code, 401);

    // Nothing is left armed or stuck: the next call goes through.
    sandbox().reset_requests();
    diag.posted.clear();
    EXPECT_EQ(call(), 0) << diag.last();
    EXPECT_EQ(sent(), (Sent{{kOrg, 200}}));
}

// A 401 alone is no reason to renew. The list must hold a single request, with no token exchange,
// when the detail does not speak of expiry.
TEST_F(SessionTokenRetry, RefusalsNotAboutExpiryAreNotRetried) {
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*spoil)(OAuthState&);
        int status;
        const char* detail;
    } cases[] = {
        {"unknown access token", [](OAuthState& a) { a.access_token = "not-a-token"; }, 401,
         "AuthenticationUnsuccessful"},
        {"unknown tenant",
         [](OAuthState& a) { a.tenant_id = "00000000-0000-0000-0000-000000000000"; }, 403,
         "AuthenticationUnsuccessful"},
    };
    for (const auto& c : cases) {
        OAuthState& auth = s->handle->auth;
        std::string access = auth.access_token, tenant = auth.tenant_id;
        c.spoil(auth);
        sandbox().reset_requests();
        diag.posted.clear();
        EXPECT_EQ(call(), -1) << c.what;
        EXPECT_EQ(sent(), (Sent{{kOrg, c.status}})) << c.what;
        ASSERT_EQ(diag.posted.size(), 1u) << c.what;
        EXPECT_NE(diag.posted[0].text.find(std::to_string(c.status)), std::string::npos)
            << diag.posted[0].text;
        EXPECT_NE(diag.posted[0].text.find(c.detail), std::string::npos) << diag.posted[0].text;
        // Both values are put back before the next row. With the bad access token left in place,
        // the tenant row could not show its own 403.
        auth.access_token = access;
        auth.tenant_id = tenant;
    }
}

// The code must be 401; the same expiry text under 403 does not count. A body that gives another
// reason overrules an invalid_token challenge, while the challenge alone suffices when the body is
// empty. Expiry text in the body is enough without a challenge.
TEST(TokenExpiredReply, RecognisesOnlyExpiryRefusals) {
    struct Case {
        int code;
        const char* challenge;
        const char* body;
        bool expired;
    } cases[] = {
        {401, "Bearer error=\"invalid_token\"",
         R"({"Type":null,"Title":"Unauthorized","Status":401,"Detail":"TokenExpired: token expired at 12/14/2026 16:00:00"})",
         true},
        {401, "", R"({"Detail": "TokenExpired: token expired at 12/14/2026 16:00:00"})", true},
        {401, "Bearer error=\"invalid_token\"", "", true},  // bare challenge
        {401, "Bearer error=\"invalid_token\"",
         R"({"Title":"Unauthorized","Status":401,"Detail":"AuthenticationUnsuccessful"})", false},
        {401, "Bearer", "", false},
        {401, "", "", false},
        {403, "", R"({"title":"Forbidden","status":403,"detail":"AuthenticationUnsuccessful"})",
         false},
        {403, "", R"({"detail":"TokenExpired: token expired at 12/14/2026 16:00:00"})", false},
        {200, "Bearer error=\"invalid_token\"", "", false},
    };
    for (const auto& c : cases) {
        s_response r;
        r.reply_code = c.code;
        r.auth_scheme = c.challenge;
        r.body = c.body;
        EXPECT_EQ(xero_reply_token_expired(r), c.expired)
            << c.code << " " << c.challenge << " " << c.body;
    }
}

}  // namespace
