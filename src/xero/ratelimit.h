// Client-side rate limiter of a backend session.
//
// Xero allows a limited number of API calls per minute and per day. The
// session counts both budgets down locally and pauses rather than exceed
// them; whenever a reply carries the server's own remaining counts
// (X-MinLimit-Remaining, X-DayLimit-Remaining) they replace the local ones.
//
// A count is the number of calls still allowed in its window. rate_limit runs
// before every send: a window that has ended starts afresh; with nothing left
// in the minute window the call sleeps, in one-second steps, until the window
// ends. An exhausted day budget is an error for the caller to report, never a
// silent wait of hours.
//
// When the server refuses a call for the per-minute limit (503, or 429, with
// "X-Rate-Limit-Problem: minute"), hit_rate_limit empties the minute window
// and makes it end after the reply's Retry-After seconds (ten without one);
// rate_limited_send then resends the same request after that pause. A refusal
// for the day limit ends the call with an error.
//
// All time is read and all sleeping is done through one clock, which tests
// replace with a fake one (xero_set_rate_clock).
#pragma once

#include <ctime>
#include <functional>

constexpr int RATE_MINUTE_CALLS = 59;
constexpr int RATE_DAY_CALLS = 4999;
constexpr int RATE_MINUTE_SECONDS = 60;
constexpr int RATE_DAY_SECONDS = 86400;
constexpr int RATE_MINUTE_PAUSE = 10;      // after a refusal without Retry-After
constexpr int RATE_MAX_RETRY_AFTER = 300;  // a longer Retry-After is cut to this

struct RateClock {
    virtual ~RateClock() = default;
    virtual time_t now() = 0;
    virtual void sleep(int seconds) = 0;
};

// The clock in use; xero_set_rate_clock returns the previous one (null
// restores the system clock).
RateClock* xero_rate_clock();
RateClock* xero_set_rate_clock(RateClock* clock);

struct RateLimiter {
    int minute_count = 0;     // calls still allowed in the current minute window
    int day_count = 0;        // calls still allowed in the current day window
    time_t minute_reset = 0;  // end of the minute window
    time_t day_reset = 0;     // end of the day window
    long calls = 0;           // requests sent since the session began (resends too)
};

// Results of rate_limit and rate_limited_send.
constexpr int RATE_OK = 0;
constexpr int RATE_DAY_LIMIT = -1;  // the day budget is spent
constexpr int RATE_NO_REPLY = -2;   // the send produced no reply

// Starts both windows with their full budgets.
void rate_start(RateLimiter* rl);
// Before every send: RATE_OK (after any pause) or RATE_DAY_LIMIT.
[[nodiscard]] int rate_limit(RateLimiter* rl);
// The server refused a call for the per-minute limit; retry_after is the
// reply's Retry-After in seconds, or -1 without one.
void hit_rate_limit(RateLimiter* rl, int retry_after);
// The remaining counts a reply carried; a negative value was not sent.
void rate_server_counts(RateLimiter* rl, int minute_remaining, int day_remaining);

// What a reply said, for the resend decision.
struct RateReply {
    bool received = false;  // a reply was read
    int status = 0;
    bool minute_problem = false;  // X-Rate-Limit-Problem: minute
    bool day_problem = false;     // X-Rate-Limit-Problem: day
    int retry_after = -1;
};

// What a reply's status and rate-limit headers say. A 429 that is not for
// the day limit but carries Retry-After (Xero's per-app minute limit and its
// concurrent-call limit) is a transient refusal like the per-minute one.
RateReply rate_reply_from(int status, bool minute_problem, bool day_problem, int retry_after);

// The send loop of one API call: rate_limit, then send(); a per-minute
// refusal (status 503, or 429 when resend_on_429) is followed by
// hit_rate_limit, a one-second pause and a resend of the same request.
// Returns RATE_OK with the last reply in *last, RATE_NO_REPLY, or
// RATE_DAY_LIMIT (local budget spent, or the server refused for the day).
[[nodiscard]] int rate_limited_send(RateLimiter* rl, bool resend_on_429,
                                    const std::function<RateReply()>& send, RateReply* last);
