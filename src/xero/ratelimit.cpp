/*
 * Counts calls against a minute and a day window before each send, and turns a reply's status and
 * limit headers into a resend, a stop or a normal return. rate_limited_send drives it: rate_limit
 * takes one call from both budgets, the caller's send runs, and a minute refusal goes through
 * hit_rate_limit, so that the wait happens in the next rate_limit. The counts live in the caller's
 * RateLimiter, while the clock is shared by the whole process. A zeroed limiter also works,
 * because both of its windows have already ended.
 */
#include "xero/ratelimit.h"

#include <unistd.h>

namespace {

class SystemClock : public RateClock {
  public:
    time_t now() override { return time(nullptr); }
    void sleep(int seconds) override { ::sleep(static_cast<unsigned>(seconds)); }
};

SystemClock g_system_clock;
RateClock* g_clock = &g_system_clock;

void new_minute_window(RateLimiter* rl, time_t now) {
    rl->minute_count = RATE_MINUTE_CALLS;
    rl->minute_reset = now + RATE_MINUTE_SECONDS;
}

void new_day_window(RateLimiter* rl, time_t now) {
    rl->day_count = RATE_DAY_CALLS;
    rl->day_reset = now + RATE_DAY_SECONDS;
}

}  // namespace

RateClock* xero_rate_clock() {
    return g_clock;
}

RateClock* xero_set_rate_clock(RateClock* clock) {
    RateClock* previous = g_clock;
    g_clock = clock ? clock : &g_system_clock;
    return previous;
}

void rate_start(RateLimiter* rl) {
    time_t now = g_clock->now();
    new_minute_window(rl, now);
    new_day_window(rl, now);
}

int rate_limit(RateLimiter* rl) {
    time_t now = g_clock->now();
    if (now >= rl->day_reset) new_day_window(rl, now);
    // Tested before the minute window, so a spent day returns at once instead of sleeping first.
    if (rl->day_count <= 0) return RATE_DAY_LIMIT;
    if (now >= rl->minute_reset) {
        new_minute_window(rl, now);
    } else if (rl->minute_count <= 0) {
        while (now < rl->minute_reset) {
            g_clock->sleep(1);
            now = g_clock->now();
        }
        new_minute_window(rl, now);
        // The sleep may have crossed the end of the day window, which would otherwise charge this
        // call to the old day.
        if (now >= rl->day_reset) new_day_window(rl, now);
    }
    --rl->minute_count;
    --rl->day_count;
    ++rl->calls;
    return RATE_OK;
}

void hit_rate_limit(RateLimiter* rl, int retry_after) {
    // -1 gives 10 seconds, 500 is cut to 300, and 0 ends the window at once.
    int pause = retry_after >= 0 ? retry_after : RATE_MINUTE_PAUSE;
    if (pause > RATE_MAX_RETRY_AFTER) pause = RATE_MAX_RETRY_AFTER;
    rl->minute_count = 0;
    rl->minute_reset = g_clock->now() + pause;
}

void rate_server_counts(RateLimiter* rl, int minute_remaining, int day_remaining) {
    if (minute_remaining >= 0) rl->minute_count = minute_remaining;
    if (day_remaining >= 0) rl->day_count = day_remaining;
}

int rate_limited_send(RateLimiter* rl, bool resend_on_429, const std::function<RateReply()>& send,
                      RateReply* last) {
    for (;;) {
        if (rate_limit(rl) != RATE_OK) return RATE_DAY_LIMIT;
        RateReply reply = send();
        if (last) *last = reply;
        if (!reply.received) return RATE_NO_REPLY;
        if ((reply.status == 503 || reply.status == 429) && reply.day_problem &&
            !reply.minute_problem) {
            return RATE_DAY_LIMIT;
        }
        const bool refused = reply.status == 503 || (resend_on_429 && reply.status == 429);
        // Other statuses, even failures, return RATE_OK; the caller judges them from *last.
        if (!refused || !reply.minute_problem) return RATE_OK;
        hit_rate_limit(rl, reply.retry_after);
        g_clock->sleep(1);
    }
}

RateReply rate_reply_from(int status, bool minute_problem, bool day_problem, int retry_after) {
    RateReply r;
    r.received = true;
    r.status = status;
    r.day_problem = day_problem;
    r.minute_problem = minute_problem || (status == 429 && !day_problem && retry_after >= 0);
    r.retry_after = retry_after;
    return r;
}
