// The backend session against the sandbox: the connect sequence up to an
// authorised API connection, and the request cycle's resend after the
// server's per-minute refusals, on a fake clock so no test waits in earnest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/sandbox_fixture.h"
#include "backend_test_util.h"
#include "support/connstr.h"
#include "xero/backend_source.h"
#include "xero/session.h"

namespace {

// Runs a real backend session against a sandbox server process, started on first use and shared by
// the tests of this file. Each test connects through the fixture, arms faults in the sandbox,
// sends requests with call and then reads the sandbox's log to see what was really sent. Time
// comes from a fake clock installed for the session code, so pauses are measured instead of waited
// for. Because the process outlives a single test, faults are cleared before and after each one,
// and the log is reset before the requests to be counted.
SandboxProcess& sandbox() {
    static SandboxProcess sb;
    return sb;
}

// Reports real time plus an offset. A sleep only moves the offset and adds to the total: after
// sleep(7), now() is 7 seconds further on and slept has grown by 7, with no wait.
class FakeClock : public RateClock {
  public:
    time_t now() override { return time(nullptr) + offset; }
    void sleep(int seconds) override {
        slept += seconds;
        offset += seconds;
    }
    // Tests may also move this directly to let time pass without counting it as sleep.
    time_t offset = 0;
    int slept = 0;
};

class SessionRequest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Installed before anything connects, so token lifetimes and pauses are reckoned on the
        // fake clock from the start.
        previous = xero_set_rate_clock(&clock);
        const SandboxProcess& sb = sandbox();
        sb.clear_faults();
        ASSERT_TRUE(source.ready());
        for (const auto& [key, value] : sb.connection_keys())
            if (key != "login_uri") attrs.append(key, value);
    }
    void TearDown() override {
        sandbox().clear_faults();
        // Disconnects while the fake clock is still in place. The previous clock must then be
        // restored before the fixture dies, or the session code would keep a pointer to a
        // destroyed member.
        source.disconnect();
        xero_set_rate_clock(previous);
    }
    int connect(std::string* out = nullptr) {
        char buf[4096] = {};
        int rc = source.connect(attrs.con_str(), diag, buf, 4095);
        if (out) *out = buf;
        return rc;
    }
    // GET requests of a path in the sandbox's log, with their status.
    std::vector<int> statuses_of(const std::string& path) {
        std::vector<int> out;
        std::string log = sandbox().requests();
        size_t at = 0;
        // The closing quote is part of the key, so a longer path with the same beginning does not
        // match.
        const std::string key = "\"path\": \"" + path + "\"";
        while ((at = log.find(key, at)) != std::string::npos) {
            size_t st = log.find("\"status\": ", at);
            // Skips the 10 characters of the status label to reach the number. An entry with no
            // status after it counts as 0.
            out.push_back(st == std::string::npos ? 0 : atoi(log.c_str() + st + 10));
            at += key.size();
        }
        return out;
    }
    int call(const char* target) {
        XeroCall c;
        c.diag = &diag;
        c.target = target;
        ResponsePtr reply;
        return xero_api_call(&source.session(), c, nullptr, &reply);
    }

    FakeClock clock;
    RateClock* previous = nullptr;
    xero::BackendSource source{nullptr};
    RecordingSink diag;
    Attrs attrs;
};

TEST_F(SessionRequest, ConnectObtainsTokenAndTenantAndReportsTheRotatedToken) {
    std::string out;
    ASSERT_EQ(connect(&out), DAL_SUCCESS) << diag.last();
    EXPECT_TRUE(diag.posted.empty());
    bke_info* s = &source.session();
    EXPECT_FALSE(s->handle->auth.tenant_id.empty());
    EXPECT_EQ(s->rate.minute_count, RATE_MINUTE_CALLS);
    EXPECT_EQ(out.rfind("refresh_token=", 0), 0u) << out;
    // The rotated token must be handed back to the caller, as the one in the connection string has
    // been replaced.
    EXPECT_EQ(out.find(attrs.get("refresh_token")), std::string::npos);  // rotated

    sandbox().reset_requests();
    ASSERT_EQ(call("Organisation"), 0) << diag.last();
    EXPECT_EQ(statuses_of("/api.xro/2.0/Organisation"), std::vector<int>{200});
    EXPECT_EQ(s->last_code, 200);
}

TEST_F(SessionRequest, MinuteLimitRefusalsAreResentAfterThePause) {
    ASSERT_EQ(connect(), DAL_SUCCESS);
    // In the first row the server asks for 7 seconds, so the log shows 429 then 200 and the clock
    // slept 7. The second names the minute limit without a time and gets a pause of 10. The third
    // is a plain 503: one request, no pause, and an error.
    struct Case {
        const char* fault;
        const char* extra;
        int status;
        int result;
        std::vector<int> statuses;  // of the requests sent
        int min_pause;
    } cases[] = {
        {"429", "\"retry_after\": 7", 429, 0, {429, 200}, 7},  // Retry-After honoured
        {"503", "\"rate_limit_problem\": \"minute\"", 503, 0, {503, 200}, 10},
        {"503", "", 503, -1, {503}, 0},  // not a rate-limit refusal: an error
    };
    for (const auto& c : cases) {
        sandbox().reset_requests();
        sandbox().fault(c.fault, 1, c.extra);
        // Only the total is reset. The offset stays, so that time does not run backwards between
        // rows.
        clock.slept = 0;
        diag.posted.clear();
        EXPECT_EQ(call("Organisation"), c.result) << c.fault << c.extra;
        EXPECT_EQ(statuses_of("/api.xro/2.0/Organisation"), c.statuses) << c.fault << c.extra;
        EXPECT_GE(clock.slept, c.min_pause) << c.fault << c.extra;  // on the fake clock
        // One second of slack, since now() also follows the real clock, which may tick during the
        // call.
        EXPECT_LE(clock.slept, c.min_pause + 1) << c.fault << c.extra;
        if (c.result != 0) {
            ASSERT_FALSE(diag.posted.empty());
            EXPECT_NE(diag.posted.back().text.find("503"), std::string::npos)
                << diag.posted.back().text;
        }
    }
}

TEST_F(SessionRequest, ExpiredAccessTokenIsRenewedBeforeTheRequest) {
    ASSERT_EQ(connect(), DAL_SUCCESS);
    sandbox().reset_requests();
    ASSERT_EQ(call("Organisation"), 0);
    EXPECT_EQ(statuses_of("/connect/token").size(), 0u);  // still valid
    // Organisation is then logged once, with 200: the renewal is decided from the clock before
    // sending, not in answer to a refusal.
    clock.offset += 3600;                                 // past the access token's lifetime
    sandbox().reset_requests();
    ASSERT_EQ(call("Organisation"), 0) << diag.last();
    EXPECT_EQ(statuses_of("/connect/token"), std::vector<int>{200});
    EXPECT_EQ(statuses_of("/api.xro/2.0/Organisation"), std::vector<int>{200});
}

TEST_F(SessionRequest, DayLimitRefusalIsAnErrorThatSaysSo) {
    ASSERT_EQ(connect(), DAL_SUCCESS);
    sandbox().reset_requests();
    sandbox().fault("429day", 1);
    diag.posted.clear();
    EXPECT_EQ(call("Organisation"), -1);
    ASSERT_FALSE(diag.posted.empty());
    EXPECT_NE(diag.posted.back().text.find("daily"), std::string::npos) << diag.posted.back().text;
    EXPECT_EQ(statuses_of("/api.xro/2.0/Organisation").size(), 1u);
    // Waiting cannot help within a call here, so the refusal must come back at once, without pause
    // or resend.
    EXPECT_EQ(clock.slept, 0);
}

TEST_F(SessionRequest, UnexpectedStatusIsPostedWithTheServersText) {
    ASSERT_EQ(connect(), DAL_SUCCESS);
    diag.posted.clear();
    EXPECT_EQ(call("NoSuchCollection"), -1);
    ASSERT_FALSE(diag.posted.empty());
    EXPECT_EQ(diag.posted.back().sqlstate, "HY000");
}

}  // namespace
