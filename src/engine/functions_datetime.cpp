// Date and time functions. The current date and time are the statement's
// time stamp in local time (one instant per execution). A TIME used where a
// date is needed stands on the statement's date; text is read as a
// timestamp, a date or a time.
#include <cstdlib>
#include <cstring>

#include "engine/functions_internal.h"
#include "sql/parsenodes.h"
#include "support/datetime.h"

namespace cv_fn {

namespace {

constexpr int64_t NANOS_PER_SECOND = 1000000000;
// The 64-bit type of NANOS_PER_SECOND carries into this product, 86,400,000,000,000, which would
// not fit 32 bits.
constexpr int64_t NANOS_PER_DAY = 86400 * NANOS_PER_SECOND;

// Indexed by jdnl_to_dow minus 1, so Sunday must stay first.
const char* const day_names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const month_names[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

// Throws through raise, so control does not come back to the caller; run_scalar_function catches
// the error and posts it.
[[noreturn]] void overflow() {
    raise("22008", "Datetime field overflow");
}

}  // namespace

// The common conversion behind the date parts, the differences, TIMESTAMPADD and CDATE. DATE, TIME
// and TIMESTAMP values are copied field by field or whole without a validity check, while text
// must pass one. A type that is none of these raises 22007.
SQL_TIMESTAMP_STRUCT as_timestamp(Call& c, const Value& v) {
    SQL_TIMESTAMP_STRUCT ts{};
    // The base type picks the case; the exact type then tells whether the value sits in the union
    // itself or behind a pointer.
    switch (get_base_type(v.data_type)) {
        case VALUE_TYPE_DATE: {
            const SQL_DATE_STRUCT& d = v.data_type == VALUE_TYPE_PDATE ? *v.x.pdate : v.x.date;
            ts.year = d.year;
            ts.month = d.month;
            ts.day = d.day;
            return ts;
        }
        case VALUE_TYPE_TIME: {
            const SQL_TIME_STRUCT& t = v.data_type == VALUE_TYPE_PTIME ? *v.x.ptime : v.x.time;
            // Taking the whole of now() first supplies the statement's date and a zero fraction;
            // only the clock fields are then replaced.
            ts = c.now();
            ts.hour = t.hour;
            ts.minute = t.minute;
            ts.second = t.second;
            return ts;
        }
        case VALUE_TYPE_TIMESTAMP:
            return v.data_type == VALUE_TYPE_PTIMESTAMP ? *v.x.ptimestamp : v.x.timestamp;
        default:
            break;
    }
    if (cv_eval::is_text_type(v.data_type)) {
        char* t = value_as_text(&v, c.ctx.memory());
        if (!t) raise("HY000", "Extract from LONG VARCHAR error");
        // The text is copied and its buffer released before parsing, so the raise at the end of
        // the function cannot leak it.
        std::string text(t);
        cv_mem_free(t);
        SQL_TIME_STRUCT tm{};
        // The timestamp reading is tried first and the time reading only when it fails or gives an
        // invalid value. Whatever the failed attempt left in ts is overwritten by now() below.
        if (cv_eval::parse_timestamp_text(text, &ts) && timestamp_is_valid(&ts)) return ts;
        if (cv_eval::parse_time_text(text, &tm) && time_is_valid(&tm)) {
            ts = c.now();
            ts.hour = tm.hour;
            ts.minute = tm.minute;
            ts.second = tm.second;
            return ts;
        }
    }
    raise("22007", "Invalid timestamp value");
}

namespace {

// A converted argument with the day number of its date, so that weekdays, weeks and day
// differences become integer arithmetic.
struct Parts {
    SQL_TIMESTAMP_STRUCT ts;
    long jdn;
};

// Argument i must be one that was already evaluated. run has returned NULL for a NULL argument
// before any caller gets here, so no null test is needed.
Parts parts(Call& c, size_t i) {
    Parts p{as_timestamp(c, c.arg(i)), 0};
    p.jdn = ymd_to_jdnl(p.ts.year, p.ts.month, p.ts.day);
    return p;
}

int day_of_year(const Parts& p) {
    // The 1 added makes 1 January day 1: for 1 February the difference is 31 and the result 32.
    return static_cast<int>(p.jdn - ymd_to_jdnl(p.ts.year, 1, 1) + 1);
}

// Week of the year, weeks starting on Sunday, 1 January in week 1.
int week_of_year(const Parts& p) {
    long jan1 = ymd_to_jdnl(p.ts.year, 1, 1);
    // The weekday of 1 January, counted from Sunday as 0, shifts the days so that each Sunday
    // opens a new week. If 1 January is a Wednesday the shift is 3: Saturday the 4th gives (3 + 3)
    // / 7 + 1 = 1, Sunday the 5th gives (4 + 3) / 7 + 1 = 2.
    return static_cast<int>((p.jdn - jan1 + (jdnl_to_dow(jan1) - 1)) / 7 + 1);
}

// ---------------------------------------------------------------------------
// Current date and time.

ValuePtr fn_curdate(Call& c) {
    SQL_TIMESTAMP_STRUCT ts = c.now();
    return c.date_result(SQL_DATE_STRUCT{ts.year, ts.month, ts.day});
}
ValuePtr fn_curtime(Call& c) {
    SQL_TIMESTAMP_STRUCT ts = c.now();
    return c.time_result(SQL_TIME_STRUCT{ts.hour, ts.minute, ts.second});
}
// Call::now clears the fraction, so the result has whole seconds. Repeated calls in one execution
// agree because they read the statement's time, not the clock.
ValuePtr fn_now(Call& c) {
    return c.timestamp_result(c.now());
}

// ---------------------------------------------------------------------------
// Parts of a date or time.

ValuePtr fn_year(Call& c) {
    // Text is not parsed as a date here: strtol takes the leading number and ignores the rest.
    // Both "2024" and "2024-03-05" give 2024, and text without a leading number gives 0.
    if (cv_eval::is_text_type(c.arg(0).data_type)) {
        std::string text = c.text(0);
        return c.int_result(std::strtol(text.c_str(), nullptr, 10));
    }
    return c.int_result(parts(c, 0).ts.year);
}
ValuePtr fn_month(Call& c) {
    return c.int_result(parts(c, 0).ts.month);
}
ValuePtr fn_dayofmonth(Call& c) {
    return c.int_result(parts(c, 0).ts.day);
}
ValuePtr fn_quarter(Call& c) {
    // Integer division groups the months by three: May gives (5 - 1) / 3 + 1 = 2.
    return c.int_result((parts(c, 0).ts.month - 1) / 3 + 1);
}
ValuePtr fn_dayofweek(Call& c) {
    return c.int_result(jdnl_to_dow(parts(c, 0).jdn));
}
ValuePtr fn_dayofyear(Call& c) {
    return c.int_result(day_of_year(parts(c, 0)));
}
ValuePtr fn_week(Call& c) {
    return c.int_result(week_of_year(parts(c, 0)));
}
ValuePtr fn_dayname(Call& c) {
    return c.string(day_names[jdnl_to_dow(parts(c, 0).jdn) - 1]);
}
ValuePtr fn_monthname(Call& c) {
    int m = parts(c, 0).ts.month;
    // Guards the array index below, since as_timestamp passes DATE and TIMESTAMP fields on
    // unchecked.
    if (m < 1 || m > 12) raise("22007", "Invalid timestamp value");
    return c.string(month_names[m - 1]);
}

// Clock fields: a DATE has none (0).
SQL_TIMESTAMP_STRUCT clock(Call& c) {
    if (get_base_type(c.arg(0).data_type) == VALUE_TYPE_DATE) return SQL_TIMESTAMP_STRUCT{};
    return as_timestamp(c, c.arg(0));
}
ValuePtr fn_hour(Call& c) {
    return c.int_result(clock(c).hour);
}
ValuePtr fn_minute(Call& c) {
    return c.int_result(clock(c).minute);
}
ValuePtr fn_second(Call& c) {
    return c.int_result(clock(c).second);
}

// EXTRACT(field FROM v), field 0 YEAR .. 5 SECOND. A date has no clock
// fields and a time no calendar fields (0); an interval gives its field.
ValuePtr fn_extract(Call& c) {
    static const char* const names[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
    // The parser hands the field over as its number; a name is taken too.
    const std::string word = c.word(0);
    int field = -1;
    // Only a single digit counts as a field number: "3" selects HOUR. Anything else must equal one
    // of the names exactly, or field stays -1 and the error below is raised.
    if (word.size() == 1 && word[0] >= '0' && word[0] <= '5') field = word[0] - '0';
    for (int i = 0; i < 6; ++i)
        if (word == names[i]) field = i;
    if (field < 0) raise("HY000", "Cannot extract " + word);
    const Value& v = c.arg(1);
    const int type = get_base_type(v.data_type);
    if (type == VALUE_TYPE_INTERVAL_YEAR || type == VALUE_TYPE_INTERVAL_DAY) {
        const SQL_INTERVAL_STRUCT& iv =
            v.data_type == VALUE_TYPE_PINTERVAL ? *v.x.pinterval : v.x.interval;
        // The sign is set aside and the fields are taken from the magnitude, then the sign is put
        // back on the result. An interval of minus 1-02 therefore gives -1 for YEAR and -2 for
        // MONTH.
        const bool negative = iv.interval_sign == SQL_TRUE;
        int64_t out = 0;
        if (interval_is_year_month(iv.interval_type)) {
            if (field >= 2)
                raise("HY000",
                      std::string("Cannot extract ") + names[field] + " from INTERVAL YEAR/MONTH");
            int64_t months = interval_months(&iv);
            if (months < 0) months = -months;
            // An interval of 1-02 is 14 months: YEAR is 14 / 12 = 1 and MONTH is 14 % 12 = 2.
            out = field == 0 ? months / 12 : months % 12;
        } else {
            if (field < 2) raise("HY000", "Cannot extract YEAR/MONTH from INTERVAL DAY");
            // A precision of 0 in the value counts as not set and selects the default.
            int precision = v.interval_seconds_precision ? v.interval_seconds_precision
                                                         : DEFAULT_INTERVAL_SECONDS_PRECISION;
            __int128 ns = interval_nanoseconds(&iv, precision);
            if (ns < 0) ns = -ns;
            int64_t seconds = static_cast<int64_t>(ns / NANOS_PER_SECOND);
            // Each field is cut out of the total seconds. For 1 day 02:03:04 the total is 93784:
            // DAY 1, HOUR 26 % 24 = 2, MINUTE 1563 % 60 = 3, SECOND 4. DAY has no modulus, so it
            // holds the full day count; fractions of a second were dropped by the division above.
            switch (field) {
                case 2:
                    out = seconds / 86400;
                    break;
                case 3:
                    out = seconds / 3600 % 24;
                    break;
                case 4:
                    out = seconds / 60 % 60;
                    break;
                default:
                    out = seconds % 60;
                    break;
            }
        }
        return c.int_result(negative ? -out : out);
    }
    SQL_TIMESTAMP_STRUCT ts = as_timestamp(c, v);
    if (type == VALUE_TYPE_DATE && field > 2) return c.int_result(0);
    // This test is needed because as_timestamp put the statement's date under the TIME; without it
    // YEAR would return the current year instead of 0.
    if (type == VALUE_TYPE_TIME && field < 3) return c.int_result(0);
    const int values[] = {ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second};
    return c.int_result(values[field]);
}

// DATEPART(code, v).
ValuePtr fn_datepart(Call& c) {
    const std::string code = c.word(0);
    // The value is converted before the code is looked at, so an unreadable value raises 22007
    // even when the code is unknown too.
    Parts p = parts(c, 1);
    // Codes are compared exactly, case included. "n" is the minute because "m" is the month, and
    // "w" is the weekday while "ww" is the week.
    if (code == "s") return c.int_result(p.ts.second);
    if (code == "n") return c.int_result(p.ts.minute);
    if (code == "h") return c.int_result(p.ts.hour);
    if (code == "d") return c.int_result(p.ts.day);
    if (code == "w") return c.int_result(jdnl_to_dow(p.jdn));
    if (code == "ww") return c.int_result(week_of_year(p));
    if (code == "m") return c.int_result(p.ts.month);
    if (code == "q") return c.int_result((p.ts.month - 1) / 3 + 1);
    if (code == "y") return c.int_result(day_of_year(p));
    if (code == "yyyy") return c.int_result(p.ts.year);
    raise("HY000", "DatePart unknown interval argument");
}

// ---------------------------------------------------------------------------
// Differences.

enum class Unit { none, frac, second, minute, hour, day, week, month, quarter, year };

// The position of a timestamp on one nanosecond scale. It needs 128 bits: a present-day day number
// of about 2.46 million times the nanoseconds of a day is near 2.1e20, beyond the 64-bit limit of
// about 9.2e18.
__int128 instant(const Parts& p) {
    return static_cast<__int128>(p.jdn) * NANOS_PER_DAY +
           (static_cast<int64_t>(p.ts.hour) * 3600 + p.ts.minute * 60 + p.ts.second) *
               NANOS_PER_SECOND +
           p.ts.fraction;
}

// Whole calendar months from a to b (a <= b): the months between their
// dates, less one when b's day and clock lie before a's.
int64_t whole_months(const Parts& a, const Parts& b) {
    int64_t months = (static_cast<int64_t>(b.ts.year) - a.ts.year) * 12 + (b.ts.month - a.ts.month);
    auto rest = [](const Parts& p) {
        return static_cast<__int128>(p.ts.day) * NANOS_PER_DAY +
               (static_cast<int64_t>(p.ts.hour) * 3600 + p.ts.minute * 60 + p.ts.second) *
                   NANOS_PER_SECOND +
               p.ts.fraction;
    };
    // From 31 January to 28 February the month difference is 1, but day 28 lies before day 31, so
    // the result is 0. With a <= b a difference of 0 cannot have b's rest before a's, and the test
    // on months keeps the result from going below zero.
    if (months > 0 && rest(b) < rest(a)) --months;
    return months;
}

// The signed number of whole units from a to b.
int64_t difference(Unit unit, const Parts& a, const Parts& b) {
    __int128 d = instant(b) - instant(a);
    const bool negative = d < 0;
    // Working on the magnitude makes both directions round toward zero: 90 seconds back is -1
    // minute, as 90 seconds forward is 1.
    const __int128 m = negative ? -d : d;
    __int128 out = 0;
    switch (unit) {
        case Unit::frac:
            out = m;
            break;
        case Unit::second:
            out = m / NANOS_PER_SECOND;
            break;
        case Unit::minute:
            out = m / (60 * NANOS_PER_SECOND);
            break;
        case Unit::hour:
            out = m / (3600 * NANOS_PER_SECOND);
            break;
        case Unit::day:
            out = m / NANOS_PER_DAY;
            break;
        case Unit::week:
            out = m / NANOS_PER_DAY / 7;
            break;
        case Unit::month:
        case Unit::quarter:
        case Unit::year: {
            // whole_months needs its earlier argument first, so the two are swapped for a negative
            // difference and the sign is restored at the end.
            int64_t months = negative ? whole_months(b, a) : whole_months(a, b);
            out = unit == Unit::month ? months : unit == Unit::quarter ? months / 3 : months / 12;
            break;
        }
        case Unit::none:
            break;
    }
    // Only nanoseconds can get this large, at a span of roughly 292 years. The check must precede
    // the narrowing cast; int_result then applies the tighter 32-bit limit, which nanoseconds pass
    // after about 2.1 seconds.
    if (out > INT64_MAX) raise("22003", "Numeric value out of range");
    return static_cast<int64_t>(negative ? -out : out);
}

// Names must match exactly; one not in the table gives Unit::none, and the callers decide what
// that means.
Unit tsi_unit(const std::string& name) {
    static const struct {
        const char* name;
        Unit unit;
    } units[] = {
        {"SQL_TSI_FRAC_SECOND", Unit::frac}, {"SQL_TSI_SECOND", Unit::second},
        {"SQL_TSI_MINUTE", Unit::minute},    {"SQL_TSI_HOUR", Unit::hour},
        {"SQL_TSI_DAY", Unit::day},          {"SQL_TSI_WEEK", Unit::week},
        {"SQL_TSI_MONTH", Unit::month},      {"SQL_TSI_QUARTER", Unit::quarter},
        {"SQL_TSI_YEAR", Unit::year},
    };
    for (const auto& u : units)
        if (name == u.name) return u.unit;
    return Unit::none;
}

ValuePtr fn_timestampdiff(Call& c) {
    Unit unit = tsi_unit(c.word(0));
    // An unknown unit name gives 0 before the two dates are converted, so their contents raise no
    // error in that case.
    if (unit == Unit::none) return c.int_result(0);
    return c.int_result(difference(unit, parts(c, 1), parts(c, 2)));
}

ValuePtr fn_datediff(Call& c) {
    const std::string code = c.word(0);
    Unit unit = Unit::none;
    if (code == "s") unit = Unit::second;
    if (code == "n") unit = Unit::minute;
    if (code == "h") unit = Unit::hour;
    if (code == "d") unit = Unit::day;
    if (code == "ww") unit = Unit::week;
    if (code == "m") unit = Unit::month;
    if (code == "q") unit = Unit::quarter;
    if (code == "yyyy") unit = Unit::year;
    // "y" and "w" are valid in DATEPART but leave unit at none here. They must be tested before
    // the general check to get their own messages.
    if (code == "y") raise("HY000", "DateDiff day of year not supported");
    if (code == "w") raise("HY000", "DateDiff weekday not supported");
    if (unit == Unit::none) raise("HY000", "DateDiff unknown interval argument");
    // Counts completed units, not calendar boundaries crossed: "yyyy" from 2023-12-31 to
    // 2024-01-01 is 0.
    return c.int_result(difference(unit, parts(c, 1), parts(c, 2)));
}

// ---------------------------------------------------------------------------
// TIMESTAMPADD(unit, n, v): the result is a DATE for calendar units added to
// a DATE, a TIME for clock units added to a TIME, else a TIMESTAMP.

ValuePtr fn_timestampadd(Call& c) {
    const Unit unit = tsi_unit(c.word(0));
    const Value& v = c.arg(2);
    const int type = get_base_type(v.data_type);
    // The result type stored with the function record wins; it is derived from the unit and the
    // value's type only when absent or zero.
    int result = c.info ? c.info->tsa_return_type : 0;
    if (!result) {
        const bool clock_unit = unit == Unit::frac || unit == Unit::second ||
                                unit == Unit::minute || unit == Unit::hour;
        result = SQL_TYPE_TIMESTAMP;
        if (clock_unit && type == VALUE_TYPE_TIME) result = SQL_TYPE_TIME;
        if (!clock_unit && unit != Unit::none && type == VALUE_TYPE_DATE) result = SQL_TYPE_DATE;
    }
    // Amounts beyond the calendar's ten thousand years overflow; the limits
    // also keep the products below within 64 bits.
    constexpr int64_t max_seconds = 10000LL * 366 * 86400;
    constexpr int64_t max_months = 10000LL * 12;
    const int64_t n = c.bigint(1);
    auto within = [](int64_t amount, int64_t per, int64_t limit) {
        // Comparing with limit / per before multiplying keeps the product from overflowing. For
        // weeks the limit is 3,660,000 days, so 522,857 passes as 3,659,999 days and 522,858
        // raises 22008.
        if (amount > limit / per || amount < -(limit / per)) overflow();
        return amount * per;
    };
    int64_t seconds = 0, nanos = 0, days = 0, months = 0;
    switch (unit) {
        case Unit::frac:
            // Nanoseconds are not scaled, so there is no product to bound and any 64-bit amount
            // passes on.
            nanos = n;
            break;
        case Unit::second:
            seconds = within(n, 1, max_seconds);
            break;
        case Unit::minute:
            seconds = within(n, 60, max_seconds);
            break;
        case Unit::hour:
            seconds = within(n, 3600, max_seconds);
            break;
        case Unit::day:
            days = within(n, 1, max_seconds / 86400);
            break;
        case Unit::week:
            days = within(n, 7, max_seconds / 86400);
            break;
        case Unit::month:
            months = within(n, 1, max_months);
            break;
        case Unit::quarter:
            months = within(n, 3, max_months);
            break;
        case Unit::year:
            months = within(n, 12, max_months);
            break;
        // An unknown unit leaves every amount at zero, so nothing is added to the value.
        case Unit::none:
            break;
    }
    SQL_TIMESTAMP_STRUCT ts = as_timestamp(c, v);
    if (result == SQL_TYPE_DATE) {
        SQL_DATE_STRUCT d{ts.year, ts.month, ts.day};
        // Seconds and nanos are not used: a DATE result derived above goes with a calendar unit,
        // which leaves both at zero.
        if (date_add(&d, days, months) != 0) overflow();
        return c.date_result(d);
    }
    if (result == SQL_TYPE_TIME) {
        SQL_TIME_STRUCT t{ts.hour, ts.minute, ts.second};
        // A TIME result has no fraction, so only whole seconds of a nanosecond amount count:
        // 1,500,000,000 adds 1 second.
        if (time_add(&t, seconds + nanos / NANOS_PER_SECOND, nullptr) != 0) overflow();
        return c.time_result(t);
    }
    // Days have a fixed length and are folded into the seconds; months vary in length and are
    // passed separately.
    if (timestamp_add(&ts, seconds + days * 86400, nanos, months) != 0) overflow();
    return c.timestamp_result(ts);
}

// ---------------------------------------------------------------------------
// CDATE(v): v made a timestamp.

ValuePtr fn_cdate(Call& c) {
    // The argument arrives unevaluated, so the NULL test in run did not see it and must be made
    // here.
    ValuePtr v = c.evaluate(0);
    if (v->isnull) return c.null_of(VALUE_TYPE_TIMESTAMP);
    const int type = get_base_type(v->data_type);
    if (cv_eval::is_text_type(type)) {
        char* t = value_as_text(v.get(), c.ctx.memory());
        if (!t) raise("HY000", "Extract from LONG VARCHAR error");
        std::string text(t);
        cv_mem_free(t);
        SQL_TIMESTAMP_STRUCT ts{};
        // Unlike as_timestamp, this has no second attempt that reads the text as a time on the
        // statement's date.
        if (!cv_eval::parse_timestamp_text(text, &ts) || !timestamp_is_valid(&ts))
            raise("22007", "Invalid timestamp value");
        return c.timestamp_result(ts);
    }
    if (type == VALUE_TYPE_DATE || type == VALUE_TYPE_TIME || type == VALUE_TYPE_TIMESTAMP)
        return c.timestamp_result(as_timestamp(c, *v));
    if (type == VALUE_TYPE_BINARY) {
        SQL_TIMESTAMP_STRUCT ts{};
        // Binary input is taken as the raw bytes of a timestamp structure. The length test keeps
        // the copy from reading past a short value; bytes beyond the structure are ignored.
        if (v->length < static_cast<int>(sizeof ts)) raise("HY000", "Underflow in CAST");
        std::memcpy(&ts, v->x.sval, sizeof ts);
        if (!timestamp_is_valid(&ts)) raise("22007", "Invalid timestamp value");
        return c.timestamp_result(ts);
    }
    return c.timestamp_result(SQL_TIMESTAMP_STRUCT{});
}

// find_implementation searches by number and takes the first match after the string and numeric
// families, so a number must not be used twice across the tables. The order of the rows does not
// matter.
const Implementation datetime_functions_table[] = {
    {14, fn_curdate},        // CURDATE, CURRENT_DATE
    {15, fn_curtime},        // CURTIME, CURRENT_TIME
    {16, fn_now},            // CURRENT_TIMESTAMP
    {41, fn_now},            // NOW
    {18, fn_dayname},        // DAYNAME
    {19, fn_dayofmonth},     // DAYOFMONTH
    {20, fn_dayofweek},      // DAYOFWEEK, WEEKDAY
    {21, fn_dayofyear},      // DAYOFYEAR
    {25, fn_extract},        // EXTRACT
    {27, fn_hour},           // HOUR
    {37, fn_minute},         // MINUTE
    {39, fn_month},          // MONTH
    {40, fn_monthname},      // MONTHNAME
    {46, fn_quarter},        // QUARTER
    {54, fn_second},         // SECOND
    {62, fn_timestampadd},   // TIMESTAMPADD
    {63, fn_timestampdiff},  // TIMESTAMPDIFF
    {67, fn_week},           // WEEK
    {68, fn_year},           // YEAR
    {70, fn_datediff},       // DATEDIFF
    {72, fn_cdate},          // CDATE
    {73, fn_datepart},       // DATEPART
};

}  // namespace

// The span refers to a static table, so it stays valid for the life of the program and the caller
// owns nothing.
std::span<const Implementation> datetime_functions() {
    return datetime_functions_table;
}

}  // namespace cv_fn
