// The rate limiter on a fake clock: windows, pauses, the server's counts and
// the resend of refused requests.
#include "xero/ratelimit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Time stands still until someone sleeps.
class FakeClock : public RateClock {
  public:
    // Reading the time never moves it, so a test decides exactly how many seconds pass between
    // calls.
    time_t now() override { return t; }
    // A sleep returns at once but moves the time on by the same amount, so a loop that waits for a
    // window to end does finish. The total in slept is what the tests compare with the expected
    // wait.
    void sleep(int seconds) override {
        slept += seconds;
        t += seconds;
    }
    time_t t = 1'000'000;
    int slept = 0;
};

class RateLimitTest : public ::testing::Test {
  protected:
    // The fake clock goes in before rate_start, so that any time the limiter reads from then on is
    // fake time.
    void SetUp() override {
        previous = xero_set_rate_clock(&clock);
        rate_start(&rl);
    }
    // The clock is a member of the fixture, so the earlier one must be put back before the fixture
    // is destroyed, or the global pointer would dangle.
    void TearDown() override { xero_set_rate_clock(previous); }
    FakeClock clock;
    RateClock* previous = nullptr;
    RateLimiter rl;
};

TEST_F(RateLimitTest, SixtiethCallInAMinuteWaitsForTheWindowToEnd) {
    for (int call = 1; call <= 59; ++call) {
        ASSERT_EQ(rate_limit(&rl), RATE_OK);
        // Odd calls add a second and even ones add none. Calls 1, 3, ... 59 make 30 seconds, which
        // leaves 30 of the 60-second window.
        clock.t += call % 2;  // calls spread over the first half minute
    }
    EXPECT_EQ(clock.slept, 0);
    // Saved now because the next call opens a new window and moves minute_reset on.
    const time_t window_end = rl.minute_reset;
    ASSERT_EQ(rate_limit(&rl), RATE_OK);
    EXPECT_EQ(clock.t, window_end);
    EXPECT_EQ(clock.slept, 60 - 30);  // the rest of the minute, in one-second steps
    // The counts hold calls left, not calls made, so the call that waited has already used one
    // from the new window.
    EXPECT_EQ(rl.minute_count, RATE_MINUTE_CALLS - 1);
    EXPECT_EQ(rl.minute_reset, window_end + 60);
}

TEST_F(RateLimitTest, AnEndedWindowStartsAfreshWithoutWaiting) {
    for (int i = 0; i < 40; ++i) ASSERT_EQ(rate_limit(&rl), RATE_OK);
    // One second past the 60-second window, so the next call finds it already over.
    clock.t += 61;
    ASSERT_EQ(rate_limit(&rl), RATE_OK);
    EXPECT_EQ(rl.minute_count, RATE_MINUTE_CALLS - 1);
    // The day count runs on across minute windows: 40 calls before the jump and one after it.
    EXPECT_EQ(rl.day_count, RATE_DAY_CALLS - 41);
    EXPECT_EQ(clock.slept, 0);
}

TEST_F(RateLimitTest, ServerRemainingCountsReplaceTheLocalOnes) {
    ASSERT_EQ(rate_limit(&rl), RATE_OK);
    rate_server_counts(&rl, 3, -1);  // X-MinLimit-Remaining: 3
    EXPECT_EQ(rl.minute_count, 3);
    EXPECT_EQ(rl.day_count, RATE_DAY_CALLS - 1);  // not sent: unchanged
    for (int i = 0; i < 3; ++i) ASSERT_EQ(rate_limit(&rl), RATE_OK);
    EXPECT_EQ(clock.slept, 0);
    ASSERT_EQ(rate_limit(&rl), RATE_OK);  // the fourth waits
    // The clock has not moved since the start, so the wait is the whole window.
    EXPECT_EQ(clock.slept, 60);
}

TEST_F(RateLimitTest, SpentDayBudgetIsAnErrorNotAWaitOfHours) {
    rate_server_counts(&rl, -1, 0);  // X-DayLimit-Remaining: 0
    EXPECT_EQ(rate_limit(&rl), RATE_DAY_LIMIT);
    EXPECT_EQ(clock.slept, 0);
    // This jump also ends the minute window, so the call below has no reason to wait.
    clock.t += RATE_DAY_SECONDS;  // the next day window
    EXPECT_EQ(rate_limit(&rl), RATE_OK);
    EXPECT_EQ(rl.day_count, RATE_DAY_CALLS - 1);
}

struct SendCase {
    const char* name;
    // Governs 429 replies only: the first row below has it false and its 503 is still resent.
    bool resend_on_429;
    RateReply first;
    // RATE_OK means that a reply came back and the day limit was not hit. It does not mean HTTP
    // success: a 429 that is not resent also gives RATE_OK, and the caller has to look at the
    // status.
    int expected_result;
    int expected_sends;
    int expected_pause;  // seconds slept before the resend: Retry-After, else ten
};

TEST_F(RateLimitTest, MinuteRefusalsAreResentAfterThePauseAndDayRefusalsFail) {
    RateReply ok{true, 200, false, false, -1};
    const SendCase cases[] = {
        {"503 minute, no Retry-After", false, {true, 503, true, false, -1}, RATE_OK, 2, 10},
        {"429 minute, Retry-After 3", true, {true, 429, true, false, 3}, RATE_OK, 2, 3},
        {"429 without resend on 429", false, {true, 429, true, false, 3}, RATE_OK, 1, 0},
        {"503 without the minute mark", true, {true, 503, false, false, -1}, RATE_OK, 1, 0},
        {"429 day limit", true, {true, 429, false, true, 3600}, RATE_DAY_LIMIT, 1, 0},
        {"no reply", true, {false, 0, false, false, -1}, RATE_NO_REPLY, 1, 0},
        {"huge Retry-After is cut",
         true,
         {true, 429, true, false, 99999},
         RATE_OK,
         2,
         RATE_MAX_RETRY_AFTER},
    };
    for (const auto& c : cases) {
        // Each row starts with a full budget, so the seconds slept come from the refusal alone and
        // not from calls spent by earlier rows.
        rate_start(&rl);
        clock.slept = 0;
        int sends = 0;
        RateReply last;
        int rc = rate_limited_send(
            &rl, c.resend_on_429,
            [&] {
                ++sends;
                // Only the first send gets the reply under test. A second one succeeds, so a
                // resent row ends after two sends.
                return sends == 1 ? c.first : ok;
            },
            &last);
        EXPECT_EQ(rc, c.expected_result) << c.name;
        EXPECT_EQ(sends, c.expected_sends) << c.name;
        EXPECT_EQ(clock.slept, c.expected_pause) << c.name;
        // With one send, last must hold the refusal itself, such as 429 or 503. After a resend it
        // must hold the 200 and not the earlier refusal.
        if (rc == RATE_OK) {
            EXPECT_EQ(last.status, sends == 1 ? c.first.status : 200) << c.name;
        }
    }
}

TEST_F(RateLimitTest, RepeatedRefusalsKeepResending) {
    int sends = 0;
    RateReply last;
    ASSERT_EQ(rate_limited_send(
                  &rl, true,
                  [&] {
                      ++sends;
                      // Sends 1 to 3 are refused with the minute mark and a Retry-After of 2, and
                      // send 4 succeeds. That makes three pauses of two seconds, six in all.
                      return RateReply{true, sends < 4 ? 429 : 200, sends < 4, false, 2};
                  },
                  &last),
              RATE_OK);
    EXPECT_EQ(sends, 4);
    EXPECT_EQ(clock.slept, 3 * 2);
    EXPECT_EQ(last.status, 200);
}

TEST(RateReply, TransientRefusalsAreThoseWorthResending) {
    struct Case {
        int status;
        bool minute, day;
        int retry_after;
        // The expected minute_problem. It can differ from the minute mark passed in, since a 429
        // with only a Retry-After is treated as a minute refusal too. The day mark rules that out,
        // even with a Retry-After of 3600.
        bool resend_as_minute;
    } cases[] = {
        {429, true, false, 5, true},     // minute
        {429, false, false, 5, true},    // appminute or concurrent: Retry-After given
        {429, false, false, -1, false},  // no mark, no Retry-After: a plain failure
        {429, false, true, 3600, false}, {503, true, false, -1, true},
        {503, false, false, 5, false},  // a 503 is resent only with the minute mark
        {200, false, false, -1, false},
    };
    for (const auto& c : cases) {
        RateReply r = rate_reply_from(c.status, c.minute, c.day, c.retry_after);
        EXPECT_EQ(r.minute_problem, c.resend_as_minute) << c.status << " " << c.retry_after;
        EXPECT_EQ(r.day_problem, c.day);
        EXPECT_TRUE(r.received);
    }
}

}  // namespace
