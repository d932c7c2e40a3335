// Dates, times, timestamps and intervals.
//
// Calendar arithmetic goes through Julian day numbers (proleptic Gregorian
// calendar; day 2451545 is 2000-01-01). ymd_to_jdnl accepts months and days
// outside their ranges and carries them (month 0 of year 0 is December of
// year -1, day 0 the last day of the month before), which is how callers
// normalise a date.
//
// Intervals use the ODBC SQL_INTERVAL_STRUCT. interval_type is the SQLINTERVAL
// code (SQL_IS_YEAR 1 .. SQL_IS_MINUTE_TO_SECOND 13), interval_sign SQL_TRUE
// for a negative interval, and the fields are magnitudes. The fraction field
// counts units of 10^-p seconds where p is the seconds precision given to the
// functions that need it (the value's interval_seconds_precision, default 6).
// A year-month interval's base value is its total months, a day-time
// interval's its total seconds.
//
// Results: 0, or NUM_OVERFLOW (support/numeric.h) when the result leaves the
// range of its type (years 1..9999, an interval's leading precision).
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>

struct Value;

// Julian day numbers.
long ymd_to_jdnl(int year, int month, int day);
void jdnl_to_ymd(long jdn, int* year, int* month, int* day);
// Day of the week: 1 Sunday .. 7 Saturday (as DAYOFWEEK reports it).
int jdnl_to_dow(long jdn);
int days_in_month(int year, int month);
int is_leap_year(int year);

// Today's date in local time.
int current_year();
int current_month();
int current_day();
void current_timestamp(SQL_TIMESTAMP_STRUCT* ts);

// Validity of the fields (month 1..12, day within the month, hour 0..23,
// minute and second 0..59, fraction below 10^9).
int date_is_valid(const SQL_DATE_STRUCT* date);
int time_is_valid(const SQL_TIME_STRUCT* time);
int timestamp_is_valid(const SQL_TIMESTAMP_STRUCT* ts);

// Moves a date by months (the day is cut to the end of a shorter month:
// 2024-01-31 + 1 month is 2024-02-29) and then by days.
[[nodiscard]] int date_add(SQL_DATE_STRUCT* date, int64_t days, int64_t months);
// Moves a time by seconds around the clock; *days_carried (may be null) gets
// the whole days passed, negative when moving back over midnight.
[[nodiscard]] int time_add(SQL_TIME_STRUCT* time, int64_t seconds, int64_t* days_carried);
// Moves a timestamp by months (as date_add), then seconds and nanoseconds.
[[nodiscard]] int timestamp_add(SQL_TIMESTAMP_STRUCT* ts, int64_t seconds, int64_t nanoseconds,
                                int64_t months);
// Seconds from b to a (a - b), and the nanoseconds of the difference in *nanos.
int64_t timestamp_diff(const SQL_TIMESTAMP_STRUCT* a, const SQL_TIMESTAMP_STRUCT* b,
                       int64_t* nanos);

// <0, 0, >0.
int date_compare(const SQL_DATE_STRUCT* a, const SQL_DATE_STRUCT* b);
int time_compare(const SQL_TIME_STRUCT* a, const SQL_TIME_STRUCT* b);
int timestamp_compare(const SQL_TIMESTAMP_STRUCT* a, const SQL_TIMESTAMP_STRUCT* b);
// Intervals of the same family; seconds precisions may differ. Comparing a
// year-month with a day-time interval compares their kinds (year-month first).
int interval_compare(const SQL_INTERVAL_STRUCT* a, int a_seconds_precision,
                     const SQL_INTERVAL_STRUCT* b, int b_seconds_precision);

int interval_is_year_month(int interval_type);
// Total months (year-month) or total seconds with fraction (day-time), signed.
double interval_base_value(const SQL_INTERVAL_STRUCT* iv, int seconds_precision);
// Exact base values: months, or nanoseconds for day-time intervals.
int64_t interval_months(const SQL_INTERVAL_STRUCT* iv);
__int128 interval_nanoseconds(const SQL_INTERVAL_STRUCT* iv, int seconds_precision);
// Builds an interval of the given type from an exact base value, carrying
// each field into the one above it (90 minutes as HOUR TO MINUTE is 1:30; the
// leading field takes whatever is left). NUM_OVERFLOW when the leading field
// exceeds leading_precision digits (0: no limit). What is finer than the
// trailing field (or than seconds_precision) is dropped, towards zero, as
// when an interval is cast to a coarser type.
[[nodiscard]] int interval_from_months(int interval_type, int64_t months, int leading_precision,
                                       SQL_INTERVAL_STRUCT* out);
[[nodiscard]] int interval_from_nanoseconds(int interval_type, __int128 nanoseconds,
                                            int leading_precision, int seconds_precision,
                                            SQL_INTERVAL_STRUCT* out);
// The signed value of a one-field interval (YEAR, MONTH, DAY, HOUR, MINUTE or
// SECOND, whole seconds only); false for intervals of two or more fields.
[[nodiscard]] bool interval_single_field(const SQL_INTERVAL_STRUCT& iv, int64_t* value);

// Carries fields that exceed their range into the field above (seconds into
// minutes, ... months into years) within the interval's own type.
[[nodiscard]] int normalise_interval(SQL_INTERVAL_STRUCT* iv, int leading_precision,
                                     int seconds_precision);

// Text of an interval. flag 0: the value as an application sees it, e.g.
// "-1-02", "3 04:05:06.500000", "90"; flag 1: an SQL literal, e.g.
// "INTERVAL -'1-02' YEAR TO MONTH", "INTERVAL '3 04:05:06.5' DAY TO SECOND(1)"
// (the sign before the quoted string; precisions shown only when they differ
// from the defaults 2 and 6; the leading precision at least covers the
// leading field, so the literal always reads back).
// Returns the text length, or -1 when buf is too small (cut, NUL-terminated).
int interval_as_text(const SQL_INTERVAL_STRUCT* iv, int leading_precision, int seconds_precision,
                     int flag, char* buf, int size);

// Arithmetic involving an interval: interval +/- interval, interval * or /
// number, number * interval, date/timestamp/time +/- interval (the result is
// the datetime's type; a time moves around the clock), interval +
// date/timestamp, and unary minus. op is a NUM_OP_* code. The result value
// (in result's pool: NewValue'd by the caller) takes the interval type of the
// promotion rules: for interval +/- interval of one family, the wider of the
// two types and the larger precisions; the leading precision grows when the
// result needs more digits (sums outgrow their operands), so only the 32-bit
// field range and the calendar limit the result. Returns 0, NUM_OVERFLOW,
// NUM_DIVISION_BY_ZERO, or NUM_INVALID for operands this does not cover.
[[nodiscard]] int interval_operation(int op, const Value* left, const Value* right, Value* result);
