// Calendar and interval arithmetic. Julian day numbers come from the
// days-since-1970 count of the proleptic Gregorian calendar (Howard Hinnant's
// civil-from-days algorithms, valid for every year), offset by 2440588, the
// Julian day of 1970-01-01. Intervals are handled through their exact base
// values: months, or nanoseconds (128-bit) for day-time intervals.
#include "support/datetime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "support/numeric.h"
#include "support/value.h"

namespace {

// Converts between calendar dates and Julian day numbers, and builds date, time, timestamp and
// interval arithmetic on that. Dates move by going to a day number, adding, and coming back
// through a check for years 1 to 9999. Intervals are decoded by shape_of, reduced to signed months
// or nanoseconds, and rebuilt by interval_from_months or interval_from_nanoseconds, which carry
// between fields. interval_operation applies the same steps to Value operands, choosing a helper
// by the kinds of both sides. The moving and rebuilding functions work on local copies and write
// their output only on success.
constexpr long JDN_1970 = 2440588;
constexpr int64_t NANOS_PER_SECOND = 1000000000;
constexpr int64_t SECONDS_PER_DAY = 86400;
constexpr int MIN_YEAR = 1;
constexpr int MAX_YEAR = 9999;

// Division in C++ truncates toward zero, so a negative inexact quotient is lowered by one.
// floor_div(-1, 12) gives -1, and floor_mod then gives 11, which keeps months and clock times in
// range when moving backwards.
int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

int64_t floor_mod(int64_t a, int64_t b) {
    return a - floor_div(a, b) * b;
}

int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // The year is counted from March, so January and February belong to the previous one and a
    // leap day falls at the year's end.
    y -= m <= 2;
    const int64_t era = floor_div(y, 400);
    const int64_t yoe = y - era * 400;
    // Gives the day within the March-based year, from 0 for 1 March; (153 * k + 2) / 5 is the
    // number of days before its month k.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days, and 719468 shifts day 0 to 1970-01-01. For 2000-03-01,
    // era is 5 and doe is 0, giving 730485 - 719468 = 11017.
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int64_t* y, int* m, int* d) {
    z += 719468;
    const int64_t era = floor_div(z, 146097);
    const int64_t doe = z - era * 146097;
    // The three corrections take out the leap days before dividing by 365, so that the last day of
    // a leap year does not spill into the next year. For z = 0, doe is 135080 and yoe comes out as
    // 369.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula: mp is 0 for March and 11 for February. With z = 0, doy is 306 and
    // mp is 10, which means January, day 1, and the year is raised by one to 1970.
    const int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = yoe + era * 400 + (*m <= 2);
}

// Accepts months and days outside their usual range. The month is folded into the year first, so
// month 14 of 2023 becomes February 2024; the day is then added as an offset, so day 0 of March
// 2024 is 29 February.
int64_t jdn_of(int64_t y, int64_t m, int64_t d) {
    int64_t mm = m - 1;
    y += floor_div(mm, 12);
    mm = floor_mod(mm, 12) + 1;
    return days_from_civil(y, mm, 1) + JDN_1970 + (d - 1);
}

// The date of a Julian day, or false outside years 1..9999.
bool date_of_jdn(int64_t jdn, SQL_DATE_STRUCT* out) {
    int64_t y;
    int m, d;
    civil_from_days(jdn - JDN_1970, &y, &m, &d);
    if (y < MIN_YEAR || y > MAX_YEAR) return false;
    out->year = static_cast<SQLSMALLINT>(y);
    out->month = static_cast<SQLUSMALLINT>(m);
    out->day = static_cast<SQLUSMALLINT>(d);
    return true;
}

// Adds months to a date, cutting the day to the new month's length.
bool add_months(SQL_DATE_STRUCT* date, int64_t months) {
    // 20000 years either way exceeds the whole supported span, so nothing reachable is refused,
    // and the sum below cannot overflow.
    if (months > 12 * 20000 || months < -12 * 20000) return false;
    // Counts months from year 0 so that one division carries into the year. 2024-01-31 plus one
    // month is index 24289, which is year 2024 and month 2, and the day is cut to 29.
    int64_t index = static_cast<int64_t>(date->year) * 12 + (date->month - 1) + months;
    int64_t y = floor_div(index, 12);
    int m = static_cast<int>(floor_mod(index, 12)) + 1;
    if (y < MIN_YEAR || y > MAX_YEAR) return false;
    date->year = static_cast<SQLSMALLINT>(y);
    date->month = static_cast<SQLUSMALLINT>(m);
    date->day =
        static_cast<SQLUSMALLINT>(std::min<int>(date->day, days_in_month(static_cast<int>(y), m)));
    return true;
}

struct tm local_now() {
    time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    return tmv;
}

// Day-time fields: 0 day, 1 hour, 2 minute, 3 second; year-month: 0 year,
// 1 month.
struct Shape {
    // Selects which of the two field numberings lead and trail refer to.
    bool year_month;
    // First and last field the interval type contains, with lead never greater than trail; both
    // are equal for a single-field type.
    int lead, trail;
};

// Returns false for an unknown type and leaves *s unset, so callers must test the result before
// they read the shape.
bool shape_of(int type, Shape* s) {
    switch (type) {
        case SQL_IS_YEAR:
            *s = {true, 0, 0};
            return true;
        case SQL_IS_MONTH:
            *s = {true, 1, 1};
            return true;
        case SQL_IS_YEAR_TO_MONTH:
            *s = {true, 0, 1};
            return true;
        case SQL_IS_DAY:
            *s = {false, 0, 0};
            return true;
        case SQL_IS_HOUR:
            *s = {false, 1, 1};
            return true;
        case SQL_IS_MINUTE:
            *s = {false, 2, 2};
            return true;
        case SQL_IS_SECOND:
            *s = {false, 3, 3};
            return true;
        case SQL_IS_DAY_TO_HOUR:
            *s = {false, 0, 1};
            return true;
        case SQL_IS_DAY_TO_MINUTE:
            *s = {false, 0, 2};
            return true;
        case SQL_IS_DAY_TO_SECOND:
            *s = {false, 0, 3};
            return true;
        case SQL_IS_HOUR_TO_MINUTE:
            *s = {false, 1, 2};
            return true;
        case SQL_IS_HOUR_TO_SECOND:
            *s = {false, 1, 3};
            return true;
        case SQL_IS_MINUTE_TO_SECOND:
            *s = {false, 2, 3};
            return true;
        default:
            return false;
    }
}

// Inverse of shape_of. Rows are the leading field and columns the trailing one; the zeros fill
// combinations where trail would come before lead.
int type_of_shape(const Shape& s) {
    static const int year_month[2][2] = {{SQL_IS_YEAR, SQL_IS_YEAR_TO_MONTH}, {0, SQL_IS_MONTH}};
    static const int day_time[4][4] = {
        {SQL_IS_DAY, SQL_IS_DAY_TO_HOUR, SQL_IS_DAY_TO_MINUTE, SQL_IS_DAY_TO_SECOND},
        {0, SQL_IS_HOUR, SQL_IS_HOUR_TO_MINUTE, SQL_IS_HOUR_TO_SECOND},
        {0, 0, SQL_IS_MINUTE, SQL_IS_MINUTE_TO_SECOND},
        {0, 0, 0, SQL_IS_SECOND},
    };
    return s.year_month ? year_month[s.lead][s.trail] : day_time[s.lead][s.trail];
}

// Indexed by the day-time field numbers of Shape. The 128-bit type is needed because a 32-bit day
// count times the nanoseconds of a day does not fit 64 bits.
const __int128 FIELD_NANOS[4] = {static_cast<__int128>(SECONDS_PER_DAY) * NANOS_PER_SECOND,
                                 static_cast<__int128>(3600) * NANOS_PER_SECOND,
                                 static_cast<__int128>(60) * NANOS_PER_SECOND, NANOS_PER_SECOND};

int64_t pow10i(int n) {
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// A negative precision asks for the default, while 0 is kept as a real zero. The cap of 9 keeps
// the exponent 9 - p from going negative where fractions are scaled.
int clamp_seconds_precision(int p) {
    return p < 0 ? DEFAULT_INTERVAL_SECONDS_PRECISION : std::min(p, 9);
}

bool leading_fits(uint64_t value, int leading_precision) {
    // The interval fields are 32-bit, so this limit holds whatever the precision is.
    if (value > 0xFFFFFFFFull) return false;
    // Zero or less means no precision limit, which store_interval relies on when it passes 0.
    if (leading_precision <= 0) return true;
    // Ten digits hold every 32-bit value, so the power is needed only for smaller precisions. With
    // precision 2, 99 fits and 100 does not.
    return leading_precision >= 10 || value < static_cast<uint64_t>(pow10i(leading_precision));
}

const char* const FIELD_NAMES[2][4] = {{"YEAR", "MONTH", nullptr, nullptr},
                                       {"DAY", "HOUR", "MINUTE", "SECOND"}};

}  // namespace

// Does not validate its arguments: months and days out of range are carried over as jdn_of
// describes.
long ymd_to_jdnl(int year, int month, int day) {
    return static_cast<long>(jdn_of(year, month, day));
}

void jdnl_to_ymd(long jdn, int* year, int* month, int* day) {
    int64_t y;
    civil_from_days(jdn - JDN_1970, &y, month, day);
    *year = static_cast<int>(y);
}

// Numbers the days from 1 for Sunday to 7 for Saturday. For 1970-01-01, (2440588 + 1) mod 7 is 4,
// so the result is 5, Thursday.
int jdnl_to_dow(long jdn) {
    return static_cast<int>(floor_mod(jdn + 1, 7)) + 1;
}

int is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1 to 12 yields 0, which also keeps the table index in range.
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// Reads the clock on each call, as do the month and day functions below, so values taken around
// midnight may belong to different days. current_timestamp takes all its fields from one reading.
int current_year() {
    return local_now().tm_year + 1900;
}
int current_month() {
    return local_now().tm_mon + 1;
}
int current_day() {
    return local_now().tm_mday;
}

void current_timestamp(SQL_TIMESTAMP_STRUCT* ts) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm tmv;
    localtime_r(&now.tv_sec, &tmv);
    ts->year = static_cast<SQLSMALLINT>(tmv.tm_year + 1900);
    ts->month = static_cast<SQLUSMALLINT>(tmv.tm_mon + 1);
    ts->day = static_cast<SQLUSMALLINT>(tmv.tm_mday);
    ts->hour = static_cast<SQLUSMALLINT>(tmv.tm_hour);
    ts->minute = static_cast<SQLUSMALLINT>(tmv.tm_min);
    // tm_sec may be 60 during a leap second, which time_is_valid would reject.
    ts->second = static_cast<SQLUSMALLINT>(std::min(tmv.tm_sec, 59));
    ts->fraction = static_cast<SQLUINTEGER>(now.tv_nsec);
}

int date_is_valid(const SQL_DATE_STRUCT* d) {
    // The month range is tested before days_in_month is consulted, and the year decides whether 29
    // February is accepted.
    return d->year >= MIN_YEAR && d->year <= MAX_YEAR && d->month >= 1 && d->month <= 12 &&
           d->day >= 1 && d->day <= days_in_month(d->year, d->month);
}

int time_is_valid(const SQL_TIME_STRUCT* t) {
    // The fields are unsigned, so upper bounds are enough.
    return t->hour < 24 && t->minute < 60 && t->second < 60;
}

int timestamp_is_valid(const SQL_TIMESTAMP_STRUCT* ts) {
    SQL_DATE_STRUCT d{ts->year, ts->month, ts->day};
    SQL_TIME_STRUCT t{ts->hour, ts->minute, ts->second};
    return date_is_valid(&d) && time_is_valid(&t) && ts->fraction < NANOS_PER_SECOND;
}

int date_add(SQL_DATE_STRUCT* date, int64_t days, int64_t months) {
    SQL_DATE_STRUCT d = *date;
    // Months go first and may shorten the day, then the days are counted from there: 2023-01-31
    // plus one month and one day is 28 February and then 1 March.
    if (months && !add_months(&d, months)) return NUM_OVERFLOW;
    // Years 1 to 9999 span about 3.65 million days, so a larger move could not end inside them.
    if (days > 4000000 || days < -4000000) return NUM_OVERFLOW;
    if (!date_of_jdn(jdn_of(d.year, d.month, d.day) + days, &d)) return NUM_OVERFLOW;
    *date = d;
    return 0;
}

int time_add(SQL_TIME_STRUCT* time, int64_t seconds, int64_t* days_carried) {
    int64_t total = static_cast<int64_t>(time->hour) * 3600 + time->minute * 60 + time->second;
    // Leaves room for the seconds of the current day to be added without overflow.
    if (seconds > INT64_MAX / 2 || seconds < INT64_MIN / 2) return NUM_OVERFLOW;
    total += seconds;
    // Floor division keeps the rest within 0 to 86399 for negative totals as well. One second
    // before 00:00:00 gives days -1 and rest 86399, which is 23:59:59.
    int64_t days = floor_div(total, SECONDS_PER_DAY);
    int64_t rest = total - days * SECONDS_PER_DAY;
    time->hour = static_cast<SQLUSMALLINT>(rest / 3600);
    time->minute = static_cast<SQLUSMALLINT>(rest / 60 % 60);
    time->second = static_cast<SQLUSMALLINT>(rest % 60);
    // A caller that passes null gets a clock that simply wraps around midnight.
    if (days_carried) *days_carried = days;
    return 0;
}

int timestamp_add(SQL_TIMESTAMP_STRUCT* ts, int64_t seconds, int64_t nanoseconds, int64_t months) {
    SQL_DATE_STRUCT d{ts->year, ts->month, ts->day};
    if (months && !add_months(&d, months)) return NUM_OVERFLOW;
    // Days of the move, kept within what the calendar can reach.
    constexpr int64_t LIMIT = 4000000 * SECONDS_PER_DAY;
    // Bounds the seconds before the carry is added and before time_add sees them.
    if (seconds > LIMIT || seconds < -LIMIT) return NUM_OVERFLOW;
    // Summed in 128 bits because nanoseconds may lie anywhere in the 64-bit range.
    __int128 nanos = static_cast<__int128>(ts->fraction) + nanoseconds;
    int64_t carry = static_cast<int64_t>(nanos / NANOS_PER_SECOND);
    int64_t frac = static_cast<int64_t>(nanos % NANOS_PER_SECOND);
    // The remainder takes the sign of the sum, but a stored fraction must not be negative.
    // Fraction 0 moved by -1 becomes 999999999 with a carry of -1.
    if (frac < 0) {
        frac += NANOS_PER_SECOND;
        --carry;
    }
    SQL_TIME_STRUCT t{ts->hour, ts->minute, ts->second};
    int64_t days = 0;
    // The clock is moved first because it yields the days that midnight crossings add to the date
    // below.
    if (time_add(&t, seconds + carry, &days) != 0) return NUM_OVERFLOW;
    if (!date_of_jdn(jdn_of(d.year, d.month, d.day) + days, &d)) return NUM_OVERFLOW;
    ts->year = d.year;
    ts->month = d.month;
    ts->day = d.day;
    ts->hour = t.hour;
    ts->minute = t.minute;
    ts->second = t.second;
    ts->fraction = static_cast<SQLUINTEGER>(frac);
    return 0;
}

// Returns a minus b in whole seconds and stores the remaining nanoseconds through nanos when it is
// not null.
int64_t timestamp_diff(const SQL_TIMESTAMP_STRUCT* a, const SQL_TIMESTAMP_STRUCT* b,
                       int64_t* nanos) {
    auto seconds_of = [](const SQL_TIMESTAMP_STRUCT* t) {
        return (jdn_of(t->year, t->month, t->day) * SECONDS_PER_DAY) + t->hour * 3600 +
               t->minute * 60 + t->second;
    };
    int64_t s = seconds_of(a) - seconds_of(b);
    int64_t n = static_cast<int64_t>(a->fraction) - static_cast<int64_t>(b->fraction);
    // Makes both parts agree in sign, so the seconds are truncated toward zero. A difference of 1
    // s and -500000000 ns becomes 0 s and 500000000 ns. When the seconds are 0, the sign is
    // carried by nanos alone.
    if (s > 0 && n < 0) {
        --s;
        n += NANOS_PER_SECOND;
    } else if (s < 0 && n > 0) {
        ++s;
        n -= NANOS_PER_SECOND;
    }
    if (nanos) *nanos = n;
    return s;
}

int date_compare(const SQL_DATE_STRUCT* a, const SQL_DATE_STRUCT* b) {
    if (a->year != b->year) return a->year < b->year ? -1 : 1;
    if (a->month != b->month) return a->month < b->month ? -1 : 1;
    if (a->day != b->day) return a->day < b->day ? -1 : 1;
    return 0;
}

int time_compare(const SQL_TIME_STRUCT* a, const SQL_TIME_STRUCT* b) {
    if (a->hour != b->hour) return a->hour < b->hour ? -1 : 1;
    if (a->minute != b->minute) return a->minute < b->minute ? -1 : 1;
    if (a->second != b->second) return a->second < b->second ? -1 : 1;
    return 0;
}

// Compares date, clock and fraction in turn, and a later part counts only when the earlier ones
// are equal.
int timestamp_compare(const SQL_TIMESTAMP_STRUCT* a, const SQL_TIMESTAMP_STRUCT* b) {
    SQL_DATE_STRUCT da{a->year, a->month, a->day}, db{b->year, b->month, b->day};
    if (int c = date_compare(&da, &db)) return c;
    SQL_TIME_STRUCT ta{a->hour, a->minute, a->second}, tb{b->hour, b->minute, b->second};
    if (int c = time_compare(&ta, &tb)) return c;
    if (a->fraction != b->fraction) return a->fraction < b->fraction ? -1 : 1;
    return 0;
}

int interval_is_year_month(int interval_type) {
    Shape s;
    return shape_of(interval_type, &s) && s.year_month;
}

// Returns 0 for day-time and unknown types too, so a caller that must tell these from an empty
// interval has to check the type itself.
int64_t interval_months(const SQL_INTERVAL_STRUCT* iv) {
    Shape s;
    if (!shape_of(iv->interval_type, &s) || !s.year_month) return 0;
    int64_t m = 0;
    // Only fields that the type contains are read; the others may hold leftovers.
    if (s.lead == 0) m += static_cast<int64_t>(iv->intval.year_month.year) * 12;
    if (s.trail == 1) m += iv->intval.year_month.month;
    return iv->interval_sign == SQL_TRUE ? -m : m;
}

__int128 interval_nanoseconds(const SQL_INTERVAL_STRUCT* iv, int seconds_precision) {
    Shape s;
    if (!shape_of(iv->interval_type, &s) || s.year_month) return 0;
    const SQLUINTEGER fields[4] = {iv->intval.day_second.day, iv->intval.day_second.hour,
                                   iv->intval.day_second.minute, iv->intval.day_second.second};
    __int128 n = 0;
    for (int f = s.lead; f <= s.trail; ++f) n += FIELD_NANOS[f] * fields[f];
    if (s.trail == 3) {
        int p = clamp_seconds_precision(seconds_precision);
        // The fraction counts units of 10^-p seconds, so it means nothing without its precision: 5
        // at precision 1 is 5 * 10^8 nanoseconds, but at precision 3 it is 5 * 10^6.
        n += static_cast<__int128>(iv->intval.day_second.fraction) * pow10i(9 - p);
    }
    return iv->interval_sign == SQL_TRUE ? -n : n;
}

// The unit depends on the type: months for year-month intervals, seconds with their fraction for
// day-time ones.
double interval_base_value(const SQL_INTERVAL_STRUCT* iv, int seconds_precision) {
    if (interval_is_year_month(iv->interval_type)) return static_cast<double>(interval_months(iv));
    return static_cast<double>(interval_nanoseconds(iv, seconds_precision)) / NANOS_PER_SECOND;
}

int interval_from_months(int interval_type, int64_t months, int leading_precision,
                         SQL_INTERVAL_STRUCT* out) {
    Shape s;
    if (!shape_of(interval_type, &s) || !s.year_month) return NUM_INVALID;
    // Negating in unsigned arithmetic gives the right magnitude even for INT64_MIN.
    uint64_t mag = months < 0 ? 0 - static_cast<uint64_t>(months) : static_cast<uint64_t>(months);
    SQL_INTERVAL_STRUCT iv{};
    iv.interval_type = static_cast<SQLINTERVAL>(interval_type);
    uint64_t lead;
    if (s.lead == 0) {
        // For a year-to-month type, 14 months become 1 year and 2 months; a plain year type keeps
        // the 1 and drops the 2.
        lead = mag / 12;
        iv.intval.year_month.year = static_cast<SQLUINTEGER>(lead);
        if (s.trail == 1) iv.intval.year_month.month = static_cast<SQLUINTEGER>(mag % 12);
    } else {
        lead = mag;
        iv.intval.year_month.month = static_cast<SQLUINTEGER>(mag);
    }
    // Checks the untruncated 64-bit value, so a count too large for the 32-bit field is refused
    // before *out is written.
    if (!leading_fits(lead, leading_precision)) return NUM_OVERFLOW;
    // Zero carries no minus sign, even when it only became zero by dropping months: -5 months as a
    // plain year type is a positive 0.
    bool zero = iv.intval.year_month.year == 0 && iv.intval.year_month.month == 0;
    iv.interval_sign = months < 0 && !zero ? SQL_TRUE : SQL_FALSE;
    *out = iv;
    return 0;
}

int interval_from_nanoseconds(int interval_type, __int128 nanoseconds, int leading_precision,
                              int seconds_precision, SQL_INTERVAL_STRUCT* out) {
    Shape s;
    if (!shape_of(interval_type, &s) || s.year_month) return NUM_INVALID;
    unsigned __int128 mag = nanoseconds < 0 ? -static_cast<unsigned __int128>(nanoseconds)
                                            : static_cast<unsigned __int128>(nanoseconds);
    SQL_INTERVAL_STRUCT iv{};
    iv.interval_type = static_cast<SQLINTERVAL>(interval_type);
    SQLUINTEGER* fields[4] = {&iv.intval.day_second.day, &iv.intval.day_second.hour,
                              &iv.intval.day_second.minute, &iv.intval.day_second.second};
    unsigned __int128 lead = mag / static_cast<unsigned __int128>(FIELD_NANOS[s.lead]);
    // The 32-bit test comes first because lead is 128-bit and must be known to fit before it is
    // narrowed for leading_fits.
    if (lead > 0xFFFFFFFFu || !leading_fits(static_cast<uint64_t>(lead), leading_precision))
        return NUM_OVERFLOW;
    unsigned __int128 rest = mag;
    // The leading field takes all whole units, however many, and each later field takes what is
    // left. 90061 seconds as day to second give 1 day, 1 hour, 1 minute and 1 second; a shape that
    // ends earlier drops the remainder.
    for (int f = s.lead; f <= s.trail; ++f) {
        auto unit = static_cast<unsigned __int128>(FIELD_NANOS[f]);
        *fields[f] = static_cast<SQLUINTEGER>(rest / unit);
        rest %= unit;
    }
    if (s.trail == 3) {
        int p = clamp_seconds_precision(seconds_precision);
        // Scales nanoseconds down to the requested precision and cuts the extra digits: 500000000
        // at precision 3 is stored as 500.
        iv.intval.day_second.fraction =
            static_cast<SQLUINTEGER>(rest / static_cast<uint64_t>(pow10i(9 - p)));
    }
    bool zero = true;
    // Looks at the stored fields and not at the input, so a negative amount cut down to nothing
    // ends up positive.
    for (SQLUINTEGER* f : fields) zero = zero && *f == 0;
    zero = zero && iv.intval.day_second.fraction == 0;
    iv.interval_sign = nanoseconds < 0 && !zero ? SQL_TRUE : SQL_FALSE;
    *out = iv;
    return 0;
}

// Reduces the interval to its base value and rebuilds it with the same type, so 1 day 25 hours
// becomes 2 days 1 hour. Passing iv as input and output works because the builders copy over it
// only at the end; on overflow it stays unchanged.
int normalise_interval(SQL_INTERVAL_STRUCT* iv, int leading_precision, int seconds_precision) {
    Shape s;
    if (!shape_of(iv->interval_type, &s)) return NUM_INVALID;
    if (s.year_month)
        return interval_from_months(iv->interval_type, interval_months(iv), leading_precision, iv);
    return interval_from_nanoseconds(iv->interval_type, interval_nanoseconds(iv, seconds_precision),
                                     leading_precision, seconds_precision, iv);
}

int interval_compare(const SQL_INTERVAL_STRUCT* a, int a_seconds_precision,
                     const SQL_INTERVAL_STRUCT* b, int b_seconds_precision) {
    bool ya = interval_is_year_month(a->interval_type),
         yb = interval_is_year_month(b->interval_type);
    // Months and nanoseconds have no common unit, so all year-month intervals order before the
    // day-time ones. This keeps the order total across mixed types.
    if (ya != yb) return ya ? -1 : 1;
    if (ya) {
        int64_t x = interval_months(a), y = interval_months(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Each side is scaled by its own precision, so fraction 5 at precision 1 equals fraction 500
    // at precision 3.
    __int128 x = interval_nanoseconds(a, a_seconds_precision),
             y = interval_nanoseconds(b, b_seconds_precision);
    return x < y ? -1 : x > y ? 1 : 0;
}

int interval_as_text(const SQL_INTERVAL_STRUCT* iv, int leading_precision, int seconds_precision,
                     int flag, char* buf, int size) {
    Shape s;
    char text[160];
    int n = 0;
    auto put = [&](const char* fmt, auto... args) {
        int w = std::snprintf(text + n, sizeof text - static_cast<size_t>(n), fmt, args...);
        // snprintf returns the length it wanted to write, so n is held at the last byte of the
        // buffer and the next call's size stays positive.
        if (w > 0) n = std::min<int>(n + w, static_cast<int>(sizeof text) - 1);
    };
    if (!shape_of(iv->interval_type, &s)) {
        // An unknown type gives an empty text; the call is still needed to put the NUL that is
        // copied below.
        put("%s", "");
    } else {
        int sp = clamp_seconds_precision(seconds_precision);
        const SQLUINTEGER fields[4] = {iv->intval.day_second.day, iv->intval.day_second.hour,
                                       iv->intval.day_second.minute, iv->intval.day_second.second};
        SQLUINTEGER lead =
            s.year_month ? (s.lead == 0 ? iv->intval.year_month.year : iv->intval.year_month.month)
                         : fields[s.lead];
        int lead_digits = 1;
        // Counts the decimal digits of the leading field, so that a value of 12345 raises lp to at
        // least 5.
        for (SQLUINTEGER v = lead; v >= 10; v /= 10) ++lead_digits;
        // A literal must read back: its leading precision covers the value.
        int lp = leading_precision > 0 ? leading_precision : DEFAULT_INTERVAL_LEADING_PRECISION;
        lp = std::max(lp, lead_digits);
        bool negative = iv->interval_sign == SQL_TRUE;
        // The literal's sign stands before the quoted string, as SQL and the
        // ODBC escape write it; the plain value carries it in front.
        if (flag)
            put(negative ? "INTERVAL -'" : "INTERVAL '");
        else if (negative)
            put("-");
        if (s.year_month) {
            if (s.lead == 0) put("%u", iv->intval.year_month.year);
            if (s.trail == 1) put(s.lead == 0 ? "-%02u" : "%u", iv->intval.year_month.month);
        } else {
            // The leading field is printed without padding and later ones with two digits. Field 1
            // is the hour, which can only follow a day here and so takes a space instead of a
            // colon, as in 1 02:03:04.
            for (int f = s.lead; f <= s.trail; ++f) {
                if (f == s.lead)
                    put("%u", fields[f]);
                else
                    put(f == 1 ? " %02u" : ":%02u", fields[f]);
            }
            // Zero-padding to sp digits keeps the place value: fraction 5 at precision 3 prints as
            // .005.
            if (s.trail == 3 && sp > 0) put(".%0*u", sp, iv->intval.day_second.fraction);
        }
        if (flag) {
            const char* const* names = FIELD_NAMES[s.year_month ? 0 : 1];
            bool lp_shown = lp != DEFAULT_INTERVAL_LEADING_PRECISION;
            bool sp_shown = sp != DEFAULT_INTERVAL_SECONDS_PRECISION;
            put("' %s", names[s.lead]);
            // A plain SECOND type writes both precisions in one pair of brackets, whereas the
            // other types put the leading one after the first field and the seconds one after the
            // trailing SECOND.
            if (!s.year_month && s.lead == 3 && s.trail == 3) {
                if (lp_shown || sp_shown) put("(%d, %d)", lp, sp);
            } else {
                if (lp_shown) put("(%d)", lp);
                if (s.trail != s.lead) {
                    put(" TO %s", names[s.trail]);
                    if (!s.year_month && s.trail == 3 && sp_shown) put("(%d)", sp);
                }
            }
        }
    }
    if (!buf || size <= 0) return -1;
    // A text that does not fit is still delivered cut and terminated, but the result is -1, so
    // callers must not take it as a length.
    if (n >= size) {
        std::memcpy(buf, text, static_cast<size_t>(size - 1));
        buf[size - 1] = '\0';
        return -1;
    }
    std::memcpy(buf, text, static_cast<size_t>(n) + 1);
    return n;
}

// ---------------------------------------------------------------------------
// Value-level interval arithmetic.

namespace {

enum Kind { K_OTHER, K_NUMBER, K_DATE, K_TIME, K_TIMESTAMP, K_INTERVAL };

// Groups value types by how they take part in interval arithmetic; K_OTHER covers types that
// interval_operation refuses.
Kind kind_of(const Value* v) {
    switch (get_base_type(v->data_type)) {
        case VALUE_TYPE_INTEGER:
        case VALUE_TYPE_BIT:
        case VALUE_TYPE_DOUBLE:
        case VALUE_TYPE_BIGINT:
        case VALUE_TYPE_NUMERIC:
        case VALUE_TYPE_IDENTITY:
            return K_NUMBER;
        case VALUE_TYPE_DATE:
        case VALUE_TYPE_CURRENT_DATE:
            return K_DATE;
        case VALUE_TYPE_TIME:
        case VALUE_TYPE_CURRENT_TIME:
            return K_TIME;
        case VALUE_TYPE_TIMESTAMP:
        case VALUE_TYPE_CURRENT_TIMESTAMP:
            return K_TIMESTAMP;
        case VALUE_TYPE_INTERVAL_YEAR:
        case VALUE_TYPE_INTERVAL_DAY:
        case VALUE_TYPE_PINTERVAL:
            return K_INTERVAL;
        default:
            return K_OTHER;
    }
}

SQL_INTERVAL_STRUCT interval_of(const Value* v) {
    // Pointer-typed values refer to a struct held elsewhere, so a copy is made here and callers
    // can change it freely.
    return v->data_type == VALUE_TYPE_PINTERVAL ? *v->x.pinterval : v->x.interval;
}

// NewValue starts with the default precisions, so 0 here is a real 0.
int sp_of(const Value* v) {
    return std::clamp(v->interval_seconds_precision, 0, 9);
}

int lp_of(const Value* v) {
    return v->interval_leading_precision > 0 ? v->interval_leading_precision
                                             : DEFAULT_INTERVAL_LEADING_PRECISION;
}

// Timestamp view of a date, time (today's date) or timestamp value.
SQL_TIMESTAMP_STRUCT timestamp_of(const Value* v) {
    SQL_TIMESTAMP_STRUCT ts{};
    // The switch works on the base type, while data_type tells whether the data sits in the value
    // or behind a pointer. Dates get a clock of 00:00:00 from the zeroed struct.
    switch (get_base_type(v->data_type)) {
        case VALUE_TYPE_DATE: {
            const SQL_DATE_STRUCT& d = v->data_type == VALUE_TYPE_PDATE ? *v->x.pdate : v->x.date;
            ts.year = d.year;
            ts.month = d.month;
            ts.day = d.day;
            break;
        }
        case VALUE_TYPE_TIME: {
            const SQL_TIME_STRUCT& t = v->data_type == VALUE_TYPE_PTIME ? *v->x.ptime : v->x.time;
            ts.year = 2000;  // any valid date: only the clock matters
            ts.month = 1;
            ts.day = 1;
            ts.hour = t.hour;
            ts.minute = t.minute;
            ts.second = t.second;
            break;
        }
        case VALUE_TYPE_CURRENT_DATE:
        case VALUE_TYPE_CURRENT_TIME:
        case VALUE_TYPE_CURRENT_TIMESTAMP:
            current_timestamp(&ts);
            break;
        default:
            ts = v->data_type == VALUE_TYPE_PTIMESTAMP ? *v->x.ptimestamp : v->x.timestamp;
    }
    return ts;
}

// Moves a datetime value by an interval (negated for MINUS) into result.
int move_datetime(const Value* dt, const Value* ivv, bool subtract, Value* result) {
    SQL_INTERVAL_STRUCT iv = interval_of(ivv);
    SQL_TIMESTAMP_STRUCT ts = timestamp_of(dt);
    Kind k = kind_of(dt);
    int rc;
    if (interval_is_year_month(iv.interval_type)) {
        int64_t months = interval_months(&iv);
        if (k == K_TIME) months = 0;  // a clock has no months
        rc = timestamp_add(&ts, 0, 0, subtract ? -months : months);
    } else {
        __int128 ns = interval_nanoseconds(&iv, sp_of(ivv));
        // Negated while still in 128 bits, ahead of the split into seconds and nanoseconds, so
        // both parts have the same sign.
        if (subtract) ns = -ns;
        // Whole days do not change a clock, so 25 hours act as 1 hour and large intervals cannot
        // push the placeholder date out of range.
        if (k == K_TIME) ns %= FIELD_NANOS[0];  // around the clock only
        __int128 secs = ns / NANOS_PER_SECOND;
        // Guards the narrowing to 64 bits; timestamp_add then applies its own tighter limit.
        if (secs > INT64_MAX / 4 || secs < INT64_MIN / 4) return NUM_OVERFLOW;
        rc = timestamp_add(&ts, static_cast<int64_t>(secs),
                           static_cast<int64_t>(ns % NANOS_PER_SECOND), 0);
    }
    if (rc != 0) return rc;
    // The result keeps the kind of the datetime operand. A stored date starts at midnight, so
    // adding one hour leaves it unchanged, while subtracting one hour gives the day before.
    if (k == K_DATE) {
        SQL_DATE_STRUCT d{ts.year, ts.month, ts.day};
        set_value_to_date(result, &d);
    } else if (k == K_TIME) {
        SQL_TIME_STRUCT t{ts.hour, ts.minute, ts.second};
        set_value_to_time(result, &t);
    } else {
        set_value_to_timestamp(result, &ts);
    }
    return 0;
}

// Stores an arithmetic result. The leading precision is not a limit here:
// sums and products may outgrow their operands' precision (SUM over many
// rows does), so the result's precision grows to fit instead.
int store_interval(Value* result, int type, bool year_month, int64_t months, __int128 nanos, int lp,
                   int sp) {
    SQL_INTERVAL_STRUCT iv;
    // Precision 0 switches off the digit limit, but a leading field beyond 32 bits still fails.
    int rc = year_month ? interval_from_months(type, months, 0, &iv)
                        : interval_from_nanoseconds(type, nanos, 0, sp, &iv);
    if (rc != 0) return rc;
    Shape s;
    // The result needs no check because the builder above has already accepted this type.
    shape_of(type, &s);
    const SQLUINTEGER day_fields[4] = {iv.intval.day_second.day, iv.intval.day_second.hour,
                                       iv.intval.day_second.minute, iv.intval.day_second.second};
    uint64_t lead = year_month
                        ? (s.lead == 0 ? iv.intval.year_month.year : iv.intval.year_month.month)
                        : day_fields[s.lead];
    int digits = 1;
    for (uint64_t v = lead; v >= 10; v /= 10) ++digits;
    set_value_to_interval_struct(result, &iv);
    // Adding 1 day to 99 days at precision 2 gives 100, so the result's precision becomes 3. It is
    // set after the struct is stored, so that the final values are these.
    result->interval_leading_precision = std::max(lp, digits);
    result->interval_seconds_precision = year_month ? 0 : sp;
    return 0;
}

// Multiplies or divides an interval by a number.
int scale_interval(const Value* ivv, const Value* num, bool divide, Value* result) {
    SQL_INTERVAL_STRUCT iv = interval_of(ivv);
    bool ym = interval_is_year_month(iv.interval_type);
    int lp = lp_of(ivv), sp = ym ? 0 : sp_of(ivv);
    // Works on the base value, so that the quotient or product is spread over all fields again by
    // store_interval.
    __int128 base = ym ? interval_months(&iv) : interval_nanoseconds(&iv, sp);
    int t = get_base_type(num->data_type);
    __int128 out;
    if (t == VALUE_TYPE_INTEGER || t == VALUE_TYPE_BIT || t == VALUE_TYPE_BIGINT ||
        t == VALUE_TYPE_IDENTITY) {
        int64_t n = get_bigint_from_value(num);
        if (divide) {
            if (n == 0) return NUM_DIVISION_BY_ZERO;
            // Integer division cuts toward zero: 7 months divided by 2 are 3 months.
            out = base / n;
        } else {
            out = base * n;  // |base| < 2^80, |n| < 2^63: fits 128 bits
            if (out / n != base && n != 0) return NUM_OVERFLOW;
        }
    } else {
        // Numbers outside the integer types are scaled in floating point, so large nanosecond
        // counts may be rounded.
        long double n = get_double_from_value(num);
        if (divide && n == 0) return NUM_DIVISION_BY_ZERO;
        long double r =
            divide ? static_cast<long double>(base) / n : static_cast<long double>(base) * n;
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused too. The bound also keeps the cast to 128 bits defined.
        if (!(r < 1e30L && r > -1e30L)) return NUM_OVERFLOW;
        out = static_cast<__int128>(r);
    }
    // Months are passed on as 64-bit, so a larger product must be caught before the cast.
    if (ym && (out > INT64_MAX || out < INT64_MIN)) return NUM_OVERFLOW;
    return store_interval(result, iv.interval_type, ym, static_cast<int64_t>(ym ? out : 0), out, lp,
                          sp);
}

}  // namespace

int interval_operation(int op, const Value* left, const Value* right, Value* result) {
    if (!left || !result) return NUM_INVALID;
    Kind kl = kind_of(left);
    if (op == NUM_OP_UMINUS) {
        if (kl != K_INTERVAL) return NUM_INVALID;
        SQL_INTERVAL_STRUCT iv = interval_of(left);
        bool zero = interval_is_year_month(iv.interval_type)
                        ? interval_months(&iv) == 0
                        : interval_nanoseconds(&iv, sp_of(left)) == 0;
        // Flips the sign, except that a zero interval becomes positive, in line with the interval
        // builders.
        iv.interval_sign = iv.interval_sign == SQL_TRUE || zero ? SQL_FALSE : SQL_TRUE;
        // Read before result is written, so the precisions survive even when left and result are
        // the same Value.
        int lp = left->interval_leading_precision, sp = left->interval_seconds_precision;
        set_value_to_interval_struct(result, &iv);
        result->interval_leading_precision = lp;
        result->interval_seconds_precision = sp;
        return 0;
    }
    if (!right) return NUM_INVALID;
    Kind kr = kind_of(right);
    bool add = op == NUM_OP_PLUS, sub = op == NUM_OP_MINUS;
    if (kl == K_INTERVAL && kr == K_INTERVAL && (add || sub)) {
        SQL_INTERVAL_STRUCT a = interval_of(left), b = interval_of(right);
        Shape sa, sb;
        if (!shape_of(a.interval_type, &sa) || !shape_of(b.interval_type, &sb)) return NUM_INVALID;
        // Months have no fixed length in days, so the two interval classes cannot be added to each
        // other.
        if (sa.year_month != sb.year_month) return NUM_INVALID;
        // The result spans the fields of both operands: DAY TO HOUR plus MINUTE gives DAY TO
        // MINUTE.
        Shape sr{sa.year_month, std::min(sa.lead, sb.lead), std::max(sa.trail, sb.trail)};
        int lp = std::max(lp_of(left), lp_of(right));
        if (sa.year_month) {
            int64_t m = add ? interval_months(&a) + interval_months(&b)
                            : interval_months(&a) - interval_months(&b);
            return store_interval(result, type_of_shape(sr), true, m, 0, lp, 0);
        }
        // Taking the finer precision keeps every fraction digit of both operands, and each operand
        // is still converted with its own precision.
        int sp = std::max(sp_of(left), sp_of(right));
        __int128 x = interval_nanoseconds(&a, sp_of(left)),
                 y = interval_nanoseconds(&b, sp_of(right));
        return store_interval(result, type_of_shape(sr), false, 0, add ? x + y : x - y, lp, sp);
    }
    // Division needs the interval on the left; multiplication takes either order, and the next
    // case swaps its operands.
    if (kl == K_INTERVAL && kr == K_NUMBER && (op == NUM_OP_MULT || op == NUM_OP_DIV))
        return scale_interval(left, right, op == NUM_OP_DIV, result);
    if (kl == K_NUMBER && kr == K_INTERVAL && op == NUM_OP_MULT)
        return scale_interval(right, left, false, result);
    if ((kl == K_DATE || kl == K_TIME || kl == K_TIMESTAMP) && kr == K_INTERVAL && (add || sub))
        return move_datetime(left, right, sub, result);
    // Only addition is accepted with the interval first, as subtracting a datetime from an
    // interval has no meaning.
    if (kl == K_INTERVAL && (kr == K_DATE || kr == K_TIME || kr == K_TIMESTAMP) && add)
        return move_datetime(right, left, false, result);
    return NUM_INVALID;
}

// Gives the signed value of an interval that has exactly one field. Types with several fields
// return false and leave *value untouched. For seconds only the whole part is returned, without
// the fraction.
bool interval_single_field(const SQL_INTERVAL_STRUCT& iv, int64_t* value) {
    int64_t f;
    switch (iv.interval_type) {
        case SQL_IS_YEAR:
            f = iv.intval.year_month.year;
            break;
        case SQL_IS_MONTH:
            f = iv.intval.year_month.month;
            break;
        case SQL_IS_DAY:
            f = iv.intval.day_second.day;
            break;
        case SQL_IS_HOUR:
            f = iv.intval.day_second.hour;
            break;
        case SQL_IS_MINUTE:
            f = iv.intval.day_second.minute;
            break;
        case SQL_IS_SECOND:
            f = iv.intval.day_second.second;
            break;
        default:
            return false;
    }
    *value = iv.interval_sign == SQL_TRUE ? -f : f;
    return true;
}
