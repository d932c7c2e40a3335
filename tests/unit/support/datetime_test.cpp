// Dates, times and intervals against hand-checked calendars: Julian days of
// known dates, leap years, month-end carries, interval normalisation,
// interval text and interval arithmetic with its overflow codes.
#include "support/datetime.h"

#include <gtest/gtest.h>

#include <string>

#include "support/numeric.h"
#include "support/value.h"

namespace {

// The casts are needed because brace initialisation rejects narrowing from int. Nothing is range
// checked, so impossible dates such as 2023-02-29 can be built for the validity test.
SQL_DATE_STRUCT D(int y, int m, int d) {
    return {static_cast<SQLSMALLINT>(y), static_cast<SQLUSMALLINT>(m),
            static_cast<SQLUSMALLINT>(d)};
}

// frac counts nanoseconds, as the ODBC timestamp structure does: 500000000 is half a second.
SQL_TIMESTAMP_STRUCT TS(int y, int mo, int d, int h, int mi, int s, unsigned frac = 0) {
    return {static_cast<SQLSMALLINT>(y),
            static_cast<SQLUSMALLINT>(mo),
            static_cast<SQLUSMALLINT>(d),
            static_cast<SQLUSMALLINT>(h),
            static_cast<SQLUSMALLINT>(mi),
            static_cast<SQLUSMALLINT>(s),
            frac};
}

std::string str(const SQL_DATE_STRUCT& d) {
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02u-%02u", d.year, d.month, d.day);
    return b;
}

// The fraction is padded to nine digits, so one nanosecond prints as .000000001 and cannot be
// mistaken for a tenth of a second.
std::string str(const SQL_TIMESTAMP_STRUCT& t) {
    char b[48];
    std::snprintf(b, sizeof b, "%04d-%02u-%02u %02u:%02u:%02u.%09u", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, static_cast<unsigned>(t.fraction));
    return b;
}

// An interval from its fields: year-month types use a, b; day-time a..d and frac.
SQL_INTERVAL_STRUCT IV(int type, bool negative, unsigned a, unsigned b = 0, unsigned c = 0,
                       unsigned d = 0, unsigned frac = 0) {
    // Zeroing first gives every field that is not assigned below a known value.
    SQL_INTERVAL_STRUCT iv{};
    iv.interval_type = static_cast<SQLINTERVAL>(type);
    iv.interval_sign = negative ? SQL_TRUE : SQL_FALSE;
    // The two field groups share a union, so only the one that matches the type may be written. A
    // field keeps its position whatever the type: 90 months is (0, 90) and 7 seconds is (0, 0, 0,
    // 7).
    if (interval_is_year_month(type)) {
        iv.intval.year_month.year = a;
        iv.intval.year_month.month = b;
    } else {
        iv.intval.day_second.day = a;
        iv.intval.day_second.hour = b;
        iv.intval.day_second.minute = c;
        iv.intval.day_second.second = d;
        // Unlike a timestamp's fraction, this one is counted in units of the seconds precision:
        // half a second is 5 at precision 1 and 500000 at precision 6.
        iv.intval.day_second.fraction = frac;
    }
    return iv;
}

// lp is the leading precision and sp the seconds precision. Flag 0 gives the bare value, flag 1
// the whole INTERVAL literal.
std::string text(const SQL_INTERVAL_STRUCT& iv, int lp = 2, int sp = 6, int flag = 0) {
    char b[128];
    // A negative result means the text did not fit. EXPECT is used because ASSERT returns without
    // a value and does not compile in a function that returns a string.
    EXPECT_GE(interval_as_text(&iv, lp, sp, flag, b, sizeof b), 0);
    return b;
}

}  // namespace

TEST(Calendar, JulianDaysOfKnownDates) {
    struct Case {
        int y, m, d;
        long jdn;
        int dow;  // 1 Sunday .. 7 Saturday
    } cases[] = {
        {2000, 1, 1, 2451545, 7},    // the J2000 epoch, a Saturday
        {1970, 1, 1, 2440588, 5},    // Unix epoch, a Thursday
        {1582, 10, 15, 2299161, 6},  // first Gregorian day, a Friday
        {1858, 11, 17, 2400001, 4},  // Modified Julian Day 0, a Wednesday
        {1, 1, 1, 1721426, 2},       // proleptic 1 January 1, a Monday
        {9999, 12, 31, 5373484, 6}, {2024, 2, 29, 2460370, 5},  // a Thursday
        {2026, 12, 14, 2461389, 2},                             // a Monday
    };
    // Each date is converted to its day number and back, so an error in one direction cannot be
    // hidden by a matching error in the other.
    for (const Case& c : cases) {
        EXPECT_EQ(ymd_to_jdnl(c.y, c.m, c.d), c.jdn) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(jdnl_to_dow(c.jdn), c.dow) << c.jdn;
        int y, m, d;
        jdnl_to_ymd(c.jdn, &y, &m, &d);
        // Packing the date into one number compares three fields at once: 29 February 2024 becomes
        // 20240229.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    }
}

TEST(Calendar, OutOfRangeMonthsAndDaysCarry) {
    EXPECT_EQ(ymd_to_jdnl(2024, 13, 1), ymd_to_jdnl(2025, 1, 1));
    // Month 0 is December of the year before, and counting goes on downwards from there, so month
    // -11 of 2024 is January 2023.
    EXPECT_EQ(ymd_to_jdnl(2024, 0, 1), ymd_to_jdnl(2023, 12, 1));
    EXPECT_EQ(ymd_to_jdnl(2024, -11, 1), ymd_to_jdnl(2023, 1, 1));
    EXPECT_EQ(ymd_to_jdnl(2024, 3, 0),
              ymd_to_jdnl(2024, 2, 29));  // day 0: leap year's last day of February
    EXPECT_EQ(ymd_to_jdnl(2023, 3, 0), ymd_to_jdnl(2023, 2, 28));
    EXPECT_EQ(ymd_to_jdnl(2024, 1, 32), ymd_to_jdnl(2024, 2, 1));
    int y, m, d;
    // Month 0 of year 0 is December of year -1. Its 31 days are used up first, and 45 - 31 leaves
    // the 14th of January.
    jdnl_to_ymd(ymd_to_jdnl(0, 0, 45), &y, &m, &d);  // 45th day of month 0 of year 0
    EXPECT_EQ(y * 10000 + m * 100 + d, 114);         // = 0000-01-14
    // Five days do not leave that December, so the year stays negative. The fields are checked one
    // by one because packing a negative year with a positive month and day would give an
    // unreadable number.
    jdnl_to_ymd(ymd_to_jdnl(0, 0, 5), &y, &m, &d);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(d, 5);
}

TEST(Calendar, LeapYearsAndMonthLengths) {
    // The century years cover both sides of the Gregorian rule: 1900 and 2100 divide by 100 but
    // not by 400 and are common years, while 2000 and 2400 are leap years.
    struct Case {
        int year;
        bool leap;
    } cases[] = {{1900, false}, {2000, true},  {2023, false},
                 {2024, true},  {2100, false}, {2400, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(is_leap_year(c.year) != 0, c.leap) << c.year;
        EXPECT_EQ(days_in_month(c.year, 2), c.leap ? 29 : 28) << c.year;
        // The distance between two New Year's Days gives the year's length, which ties the day
        // number arithmetic to the leap year rule.
        EXPECT_EQ(ymd_to_jdnl(c.year + 1, 1, 1) - ymd_to_jdnl(c.year, 1, 1), c.leap ? 366 : 365)
            << c.year;
    }
    EXPECT_EQ(days_in_month(2023, 4), 30);
    EXPECT_EQ(days_in_month(2023, 12), 31);
    SQL_DATE_STRUCT feb29 = D(2023, 2, 29), ok = D(2024, 2, 29);
    EXPECT_FALSE(date_is_valid(&feb29));
    EXPECT_TRUE(date_is_valid(&ok));
}

TEST(Calendar, DateAddCarriesAndCutsToMonthEnd) {
    // For the overflow rows, "to" is the starting date itself: a refused addition must leave its
    // argument untouched.
    struct Case {
        SQL_DATE_STRUCT from;
        int64_t days, months;
        int rc;
        const char* to;
    } cases[] = {
        {D(2024, 1, 31), 0, 1, 0, "2024-02-29"},
        {D(2023, 1, 31), 0, 1, 0, "2023-02-28"},
        {D(2024, 2, 29), 0, 12, 0, "2025-02-28"},
        {D(2024, 2, 29), 0, -12, 0, "2023-02-28"},
        {D(2024, 1, 15), 0, -13, 0, "2022-12-15"},
        {D(2024, 12, 31), 1, 0, 0, "2025-01-01"},
        {D(2024, 3, 1), -1, 0, 0, "2024-02-29"},
        {D(2023, 3, 1), -1, 0, 0, "2023-02-28"},
        {D(2000, 1, 1), 366, 0, 0, "2001-01-01"},
        {D(2024, 1, 31), 1, 1, 0, "2024-03-01"},  // months first, then days
        {D(9999, 12, 31), 1, 0, NUM_OVERFLOW, "9999-12-31"},
        {D(1, 1, 1), -1, 0, NUM_OVERFLOW, "0001-01-01"},
        {D(9999, 12, 1), 0, 1, NUM_OVERFLOW, "9999-12-01"},
    };
    for (const Case& c : cases) {
        // date_add changes the date in place, so it works on a copy and the row keeps its start
        // for the failure messages.
        SQL_DATE_STRUCT d = c.from;
        EXPECT_EQ(date_add(&d, c.days, c.months), c.rc) << str(c.from);
        EXPECT_EQ(str(d), c.to) << str(c.from) << " + " << c.days << "d " << c.months << "m";
    }
}

TEST(Calendar, TimeAndTimestampArithmetic) {
    SQL_TIME_STRUCT t{23, 59, 59};
    int64_t carried = 0;
    // The time wraps at midnight and the whole days go to carried: 23:59:59 plus one second is
    // 00:00:00 with one day carried.
    ASSERT_EQ(time_add(&t, 1, &carried), 0);
    EXPECT_EQ(t.hour * 10000 + t.minute * 100 + t.second, 0);
    EXPECT_EQ(carried, 1);
    // This starts from the 00:00:00 left by the call above, so stepping back a second must borrow
    // a day and report -1.
    ASSERT_EQ(time_add(&t, -1, &carried), 0);
    EXPECT_EQ(t.hour * 10000 + t.minute * 100 + t.second, 235959);
    EXPECT_EQ(carried, -1);
    t = {12, 0, 0};
    // 3661 seconds are 1:01:01, so noon becomes 13:01:01 and the two full days are carried.
    ASSERT_EQ(time_add(&t, 2 * 86400 + 3661, &carried), 0);
    EXPECT_EQ(t.hour * 10000 + t.minute * 100 + t.second, 130101);
    EXPECT_EQ(carried, 2);

    // Seconds and nanoseconds may both be negative and borrow together: half a second past
    // midnight minus 1.6 seconds is 1.1 seconds before midnight, or 23:59:58.9 on the previous
    // day.
    struct Case {
        SQL_TIMESTAMP_STRUCT from;
        int64_t seconds, nanos, months;
        const char* to;
    } cases[] = {
        {TS(2024, 2, 28, 23, 59, 59, 999999999), 0, 1, 0, "2024-02-29 00:00:00.000000000"},
        {TS(2024, 3, 1, 0, 0, 0), 0, -1, 0, "2024-02-29 23:59:59.999999999"},
        {TS(2023, 12, 31, 23, 0, 0), 3600, 0, 0, "2024-01-01 00:00:00.000000000"},
        {TS(2024, 1, 31, 12, 0, 0), 0, 0, 1, "2024-02-29 12:00:00.000000000"},
        {TS(2024, 1, 1, 0, 0, 0, 500000000), -1, -600000000, 0, "2023-12-31 23:59:58.900000000"},
        {TS(2000, 1, 1, 0, 0, 0), 1000000000, 0, 0, "2031-09-09 01:46:40.000000000"},
    };
    for (const Case& c : cases) {
        SQL_TIMESTAMP_STRUCT ts = c.from;
        ASSERT_EQ(timestamp_add(&ts, c.seconds, c.nanos, c.months), 0) << str(c.from);
        EXPECT_EQ(str(ts), c.to) << str(c.from);
    }
    SQL_TIMESTAMP_STRUCT end = TS(9999, 12, 31, 23, 59, 59);
    // One second more would reach year 10000. As with dates, the value has to survive the refusal
    // unchanged.
    EXPECT_EQ(timestamp_add(&end, 1, 0, 0), NUM_OVERFLOW);
    EXPECT_EQ(str(end), "9999-12-31 23:59:59.000000000");

    SQL_TIMESTAMP_STRUCT a = TS(2024, 3, 1, 0, 0, 0), b = TS(2024, 2, 28, 0, 0, 0, 1);
    int64_t nanos = 0;
    // The gap is two days (172800 seconds) less one nanosecond. It comes back as 172799 whole
    // seconds plus a positive remainder of 999999999 nanoseconds.
    EXPECT_EQ(timestamp_diff(&a, &b, &nanos), 172799);
    EXPECT_EQ(nanos, 999999999);
    EXPECT_LT(timestamp_compare(&b, &a), 0);
    SQL_DATE_STRUCT d1 = D(2024, 2, 29), d2 = D(2024, 3, 1);
    EXPECT_LT(date_compare(&d1, &d2), 0);
}

TEST(Interval, NormalisationCarriesIntoTheFieldAbove) {
    // A null "out" marks rows that must overflow. The precision decides that: 6000 seconds are 100
    // minutes, too wide for two leading digits but fine for three.
    struct Case {
        SQL_INTERVAL_STRUCT in;
        int lp, sp;
        int rc;
        const char* out;
    } cases[] = {
        {IV(SQL_IS_HOUR_TO_MINUTE, false, 0, 0, 90), 2, 6, 0, "1:30"},
        {IV(SQL_IS_DAY_TO_SECOND, false, 1, 25, 61, 61, 5), 2, 1, 0, "2 02:02:01.5"},
        {IV(SQL_IS_DAY_TO_SECOND, true, 0, 47, 59, 60, 0), 2, 0, 0, "-2 00:00:00"},
        {IV(SQL_IS_YEAR_TO_MONTH, false, 1, 14), 2, 6, 0, "2-02"},
        {IV(SQL_IS_YEAR_TO_MONTH, true, 0, 12), 2, 6, 0, "-1-00"},
        {IV(SQL_IS_MINUTE_TO_SECOND, false, 0, 0, 0, 3600), 2, 6, 0, "60:00.000000"},
        {IV(SQL_IS_MINUTE_TO_SECOND, false, 0, 0, 0, 6000), 2, 6, NUM_OVERFLOW, nullptr},
        {IV(SQL_IS_MINUTE_TO_SECOND, false, 0, 0, 0, 6000), 3, 6, 0, "100:00.000000"},
        {IV(SQL_IS_SECOND, false, 0, 0, 0, 1, 1500000), 2, 6, 0, "2.500000"},
        {IV(SQL_IS_HOUR, false, 0, 30), 2, 6, 0, "30"},  // the leading field keeps what is left
        {IV(SQL_IS_DAY, false, 5, 3), 2, 6, 0, "5"},     // fields outside the type do not count
        {IV(SQL_IS_MONTH, false, 0, 250), 2, 6, NUM_OVERFLOW, nullptr},
        {IV(SQL_IS_MONTH, false, 0, 250), 3, 6, 0, "250"},
        {IV(SQL_IS_DAY, true, 0), 2, 6, 0, "0"},  // no negative zero
    };
    for (const Case& c : cases) {
        SQL_INTERVAL_STRUCT iv = c.in;
        // Carries run from the smallest field up. For 1 day 25:61:61, 61 seconds leave 1 and make
        // 62 minutes, those leave 2 and make 26 hours, and those leave 2 and make 2 days. A
        // fraction can carry as well: 1500000 at precision 6 adds 1.5 seconds.
        EXPECT_EQ(normalise_interval(&iv, c.lp, c.sp), c.rc) << c.in.interval_type;
        // After an overflow only the return code is checked.
        if (c.out) {
            EXPECT_EQ(text(iv, c.lp, c.sp), c.out);
        }
    }
}

TEST(Interval, TextAndLiterals) {
    // In the literals the sign stands before the opening quote, while in the bare value it is part
    // of the text. A leading precision of 2 and a seconds precision of 6 are left out of the
    // qualifier; other values are written, as in SECOND(3, 2).
    struct Case {
        SQL_INTERVAL_STRUCT iv;
        int lp, sp;
        const char* value;
        const char* literal;
    } cases[] = {
        {IV(SQL_IS_YEAR_TO_MONTH, true, 1, 2), 2, 6, "-1-02", "INTERVAL -'1-02' YEAR TO MONTH"},
        {IV(SQL_IS_MONTH, false, 0, 90), 2, 6, "90", "INTERVAL '90' MONTH"},
        {IV(SQL_IS_DAY_TO_SECOND, false, 3, 4, 5, 6, 500000), 2, 6, "3 04:05:06.500000",
         "INTERVAL '3 04:05:06.500000' DAY TO SECOND"},
        {IV(SQL_IS_DAY_TO_SECOND, false, 3, 4, 5, 6, 5), 2, 1, "3 04:05:06.5",
         "INTERVAL '3 04:05:06.5' DAY TO SECOND(1)"},
        {IV(SQL_IS_HOUR, false, 0, 120), 3, 6, "120", "INTERVAL '120' HOUR(3)"},
        {IV(SQL_IS_HOUR, false, 0, 120), 2, 6, "120",
         "INTERVAL '120' HOUR(3)"},  // grown to read back
        {IV(SQL_IS_SECOND, false, 0, 0, 0, 7), 2, 6, "7.000000", "INTERVAL '7.000000' SECOND"},
        {IV(SQL_IS_SECOND, false, 0, 0, 0, 7), 3, 2, "7.00", "INTERVAL '7.00' SECOND(3, 2)"},
        {IV(SQL_IS_HOUR_TO_SECOND, true, 0, 1, 2, 3), 2, 0, "-1:02:03",
         "INTERVAL -'1:02:03' HOUR TO SECOND(0)"},
        {IV(SQL_IS_DAY_TO_MINUTE, false, 10, 0, 5), 2, 6, "10 00:05",
         "INTERVAL '10 00:05' DAY TO MINUTE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(c.iv, c.lp, c.sp, 0), c.value);
        // The literal's leading precision follows the digits really present: 120 hours given with
        // precision 2 is still written as HOUR(3).
        EXPECT_EQ(text(c.iv, c.lp, c.sp, 1), c.literal);
    }
    char small[4];
    SQL_INTERVAL_STRUCT iv = IV(SQL_IS_DAY, false, 12345);
    // Five digits and the terminator need six bytes. With four, the call reports -1 but still
    // leaves a terminated prefix of three digits.
    EXPECT_EQ(interval_as_text(&iv, 9, 6, 0, small, sizeof small), -1);
    EXPECT_STREQ(small, "123");
}

namespace {

// Ties the memory handle to a scope, so it is released even when a failed ASSERT leaves the test
// early. No test frees a Value by itself.
struct Pool {
    MemHandle h = cv_mem_alloc_handle(nullptr);
    ~Pool() { cv_mem_release_handle(h); }
};

Value* interval_value(MemHandle pool, const SQL_INTERVAL_STRUCT& iv, int lp = 2, int sp = 6) {
    Value* v = NewValue(pool);
    set_value_to_interval_struct(v, &iv);
    // SQL_INTERVAL_STRUCT has no room for the precisions, so they are stored on the Value. The
    // seconds precision also decides how large a fraction unit is.
    v->interval_leading_precision = lp;
    v->interval_seconds_precision = sp;
    return v;
}

std::string value_text(const Value* v, MemHandle pool) {
    char* t = value_as_text(v, pool);
    // Building a std::string from a null pointer is undefined, so a missing text becomes a visible
    // marker that fails the comparison.
    return t ? t : "(null)";
}

}  // namespace

TEST(Interval, OperationsOnValues) {
    Pool pool;
    MemHandle p = pool.h;
    // These helpers build operands inside the table below. They capture the handle by reference,
    // so it must stay in scope while they are used.
    auto dt = [&](const SQL_DATE_STRUCT& d) {
        Value* v = NewValue(p);
        set_value_to_date(v, &d);
        return v;
    };
    auto ts = [&](const SQL_TIMESTAMP_STRUCT& t) {
        Value* v = NewValue(p);
        set_value_to_timestamp(v, &t);
        return v;
    };
    auto num = [&](int i) {
        Value* v = NewValue(p);
        set_value_to_int(v, i);
        return v;
    };
    Value* tm = NewValue(p);
    SQL_TIME_STRUCT t2330{23, 30, 0};
    set_value_to_time(tm, &t2330);
    Value* dbl = NewValue(p);
    set_value_to_double(dbl, 1.5);

    // A null "right" belongs to unary minus, and a null "out" to rows that must fail.
    struct Case {
        const char* what;
        int op;
        Value* left;
        Value* right;
        int rc;
        const char* out;
    } cases[] = {
        {"1-06 + 7 months", NUM_OP_PLUS, interval_value(p, IV(SQL_IS_YEAR_TO_MONTH, false, 1, 6)),
         interval_value(p, IV(SQL_IS_MONTH, false, 0, 7)), 0, "2-01"},
        {"1 year - 13 months", NUM_OP_MINUS, interval_value(p, IV(SQL_IS_YEAR, false, 1)),
         interval_value(p, IV(SQL_IS_MONTH, false, 0, 13)), 0, "-0-01"},
        {"1 day + 30 hours", NUM_OP_PLUS, interval_value(p, IV(SQL_IS_DAY, false, 1)),
         interval_value(p, IV(SQL_IS_HOUR, false, 0, 30)), 0, "2 06"},
        {"1:30 min:sec * 3", NUM_OP_MULT,
         interval_value(p, IV(SQL_IS_MINUTE_TO_SECOND, false, 0, 0, 1, 30), 2, 0), num(3), 0,
         "4:30"},
        {"3 * 1:30", NUM_OP_MULT, num(3),
         interval_value(p, IV(SQL_IS_MINUTE_TO_SECOND, false, 0, 0, 1, 30), 2, 0), 0, "4:30"},
        {"1 12 day:hour / 2", NUM_OP_DIV, interval_value(p, IV(SQL_IS_DAY_TO_HOUR, false, 1, 12)),
         num(2), 0, "0 18"},
        {"1-00 * 1.5", NUM_OP_MULT, interval_value(p, IV(SQL_IS_YEAR_TO_MONTH, false, 1, 0)), dbl,
         0, "1-06"},
        {"1 day / 0", NUM_OP_DIV, interval_value(p, IV(SQL_IS_DAY, false, 1)), num(0),
         NUM_DIVISION_BY_ZERO, nullptr},
        {"2024-01-31 + 1 month", NUM_OP_PLUS, dt(D(2024, 1, 31)),
         interval_value(p, IV(SQL_IS_MONTH, false, 0, 1)), 0, "2024-02-29"},
        {"2024-03-31 - 1 month", NUM_OP_MINUS, dt(D(2024, 3, 31)),
         interval_value(p, IV(SQL_IS_MONTH, false, 0, 1)), 0, "2024-02-29"},
        {"2 days + 2024-02-28", NUM_OP_PLUS, interval_value(p, IV(SQL_IS_DAY, false, 2)),
         dt(D(2024, 2, 28)), 0, "2024-03-01"},
        {"ts + 45 minutes", NUM_OP_PLUS, ts(TS(2024, 12, 31, 23, 30, 0)),
         interval_value(p, IV(SQL_IS_MINUTE, false, 0, 0, 45)), 0, "2025-01-01 00:15:00"},
        {"ts - 1.5 seconds", NUM_OP_MINUS, ts(TS(2024, 1, 1, 0, 0, 0)),
         interval_value(p, IV(SQL_IS_SECOND, false, 0, 0, 0, 1, 500000)), 0,
         "2023-12-31 23:59:58.5"},
        {"23:30 + 1 01:00", NUM_OP_PLUS, tm,
         interval_value(p, IV(SQL_IS_DAY_TO_MINUTE, false, 1, 1, 0)), 0, "00:30:00"},
        {"9999-12-31 + 1 day", NUM_OP_PLUS, dt(D(9999, 12, 31)),
         interval_value(p, IV(SQL_IS_DAY, false, 1)), NUM_OVERFLOW, nullptr},
        {"year + day", NUM_OP_PLUS, interval_value(p, IV(SQL_IS_YEAR, false, 1)),
         interval_value(p, IV(SQL_IS_DAY, false, 1)), NUM_INVALID, nullptr},
        {"-(5 days)", NUM_OP_UMINUS, interval_value(p, IV(SQL_IS_DAY, false, 5)), nullptr, 0, "-5"},
        {"-(-5 days)", NUM_OP_UMINUS, interval_value(p, IV(SQL_IS_DAY, true, 5)), nullptr, 0, "5"},
    };
    for (const Case& c : cases) {
        Value* r = NewValue(p);
        // Fields are combined as one total and split again: 1-06 plus 7 months is 18 + 7 = 25
        // months, or 2-01, and 1 day plus 30 hours is 54 hours, or 2 06. A time of day drops whole
        // days, so 23:30 plus 1 01:00 is 00:30. Years and days do not mix, because a month has no
        // fixed number of days.
        EXPECT_EQ(interval_operation(c.op, c.left, c.right, r), c.rc) << c.what;
        if (c.out) {
            EXPECT_EQ(value_text(r, p), c.out) << c.what;
        }
    }
}

TEST(Interval, CompareAndBaseValues) {
    // Intervals of different types compare by their length, so one day equals 24 hours although no
    // field matches.
    SQL_INTERVAL_STRUCT day = IV(SQL_IS_DAY, false, 1), hours = IV(SQL_IS_HOUR, false, 0, 24);
    EXPECT_EQ(interval_compare(&day, 6, &hours, 6), 0);
    SQL_INTERVAL_STRUCT ym = IV(SQL_IS_YEAR_TO_MONTH, false, 1, 0),
                        months = IV(SQL_IS_MONTH, false, 0, 13);
    // Year-month intervals compare in months, here 12 against 13.
    EXPECT_LT(interval_compare(&ym, 0, &months, 0), 0);
    SQL_INTERVAL_STRUCT neg = IV(SQL_IS_DAY, true, 2);
    EXPECT_LT(interval_compare(&neg, 6, &day, 6), 0);
    // fractions at different seconds precisions: 0.5 (sp 1) = 0.500000 (sp 6)
    SQL_INTERVAL_STRUCT half1 = IV(SQL_IS_SECOND, false, 0, 0, 0, 0, 5),
                        half6 = IV(SQL_IS_SECOND, false, 0, 0, 0, 0, 500000);
    // Each fraction needs its own precision beside it; the raw numbers 5 and 500000 would not
    // compare as equal.
    EXPECT_EQ(interval_compare(&half1, 1, &half6, 6), 0);

    Pool pool;
    Value* v = interval_value(pool.h, IV(SQL_IS_DAY_TO_HOUR, false, 1, 12));
    // The base unit of a day-time interval is the second: 86400 for the day and 43200 for the 12
    // hours.
    EXPECT_EQ(get_base_value(v), 129600.0);
    v = interval_value(pool.h, IV(SQL_IS_YEAR_TO_MONTH, true, 2, 3));
    // Year-month intervals use months as their base, and the sign covers the whole value: -(2 * 12
    // + 3).
    EXPECT_EQ(get_base_value(v), -27.0);
    // The Value still holds a year-month interval at this point, so the call has to replace the
    // type as well as the fields. 93784.5 seconds are 86400 + 7200 + 180 + 4.5, or 1 day
    // 02:03:04.5.
    ASSERT_EQ(set_value_to_interval(v, SQL_IS_DAY_TO_SECOND, 93784.5), 0);
    EXPECT_EQ(v->data_type, VALUE_TYPE_INTERVAL_DAY);
    EXPECT_EQ(value_text(v, pool.h), "1 02:03:04.500000");
    // The same call takes months for a year-month type, so -27 reads back as minus 2 years 3
    // months.
    ASSERT_EQ(set_value_to_interval(v, SQL_IS_YEAR_TO_MONTH, -27), 0);
    EXPECT_EQ(value_text(v, pool.h), "-2-03");
}

TEST(Interval, SumsOutgrowTheLeadingPrecision) {
    Pool pool;
    Value* sum = interval_value(pool.h, IV(SQL_IS_DAY, false, 99));
    Value* one = interval_value(pool.h, IV(SQL_IS_DAY, false, 1));
    Value* r = NewValue(pool.h);
    // Both operands have leading precision 2 and the sum needs three digits. Arithmetic widens the
    // result's precision to fit, while normalise_interval returns NUM_OVERFLOW for a leading field
    // wider than the precision it is given.
    ASSERT_EQ(interval_operation(NUM_OP_PLUS, sum, one, r), 0);
    EXPECT_EQ(value_text(r, pool.h), "100");
    EXPECT_EQ(r->interval_leading_precision, 3);
    // but not the 32-bit fields of the structure
    Value* huge = interval_value(pool.h, IV(SQL_IS_DAY, false, 4000000000u), 10);
    // The operand has ten digits and a precision of 10, so it is valid on its own. The sum of
    // 8000000000 exceeds 4294967295, the largest value of an unsigned 32-bit field.
    EXPECT_EQ(interval_operation(NUM_OP_PLUS, huge, huge, r), NUM_OVERFLOW);
    Value* years = interval_value(pool.h, IV(SQL_IS_YEAR, false, 4000000000u), 10);
    Value* two = NewValue(pool.h);
    set_value_to_int(two, 2);
    // Multiplication must keep the same limit for year-month intervals: 8000000000 years do not
    // fit the year field either.
    EXPECT_EQ(interval_operation(NUM_OP_MULT, years, two, r), NUM_OVERFLOW);
}
