// Conversion to dates, times, timestamps, intervals and GUIDs; NULL values
// and indicators; SQL_C_DEFAULT; restricted C types; the column look-up of
// extract_data; the buffer sizes of get_length.
#include <functional>

#include "convert_test_util.h"
#include "dal/dal.h"
#include "support/connstr.h"
#include "support/datetime.h"
#include "support/numeric.h"

namespace {

// Values of many SQL types are converted into C buffers here, and the return code, SQLSTATE,
// reported length and bytes written are compared with tables of cases. Most tests fill the
// fixture's single Value v, call convert() and inspect the Outcome; others call extract_value,
// extract_column or extract_interval directly to control the indicator and length pointers. A
// return of 0 is success, 1 is success with a warning such as 01S07, and -1 is an error, after
// which the table loops leave the target unchecked. The column look-up test adds a small data
// source to serve deferred reads, and the last tests cover buffer sizes and the addresses of bound
// rows.
class OtherTargets : public ConvertFixture {};

// The value is described by a function rather than stored, because the cases share one Value and
// each may fill it only when its turn comes.
struct DatetimeCase {
    const char* what;
    std::function<void(ConvertFixture*, Value*)> set;
    int c_type;
    int rc;
    const char* state;
    SQL_TIMESTAMP_STRUCT expected;  // the fields the target has
};

TEST_F(OtherTargets, DatesTimesAndTimestamps) {
    auto ts = [](SQL_TIMESTAMP_STRUCT t) {
        // Captured by copy: the argument is gone by the time the case runs. The text helper below
        // may keep a bare pointer, since its arguments are string literals.
        return [t](ConvertFixture*, Value* v) { set_value_to_timestamp(v, &t); };
    };
    auto date = [](int y, int m, int d) {
        return [=](ConvertFixture*, Value* v) {
            SQL_DATE_STRUCT ds{static_cast<SQLSMALLINT>(y), static_cast<SQLUSMALLINT>(m),
                               static_cast<SQLUSMALLINT>(d)};
            set_value_to_date(v, &ds);
        };
    };
    auto time = [](int h, int m, int s) {
        return [=](ConvertFixture*, Value* v) {
            SQL_TIME_STRUCT t{static_cast<SQLUSMALLINT>(h), static_cast<SQLUSMALLINT>(m),
                              static_cast<SQLUSMALLINT>(s)};
            set_value_to_time(v, &t);
        };
    };
    auto text = [](const char* t) {
        // ASSERT_EQ leaves just this lambda when it fails; the loop still goes on to convert, so a
        // failure here can be followed by others.
        return [t](ConvertFixture*, Value* v) { ASSERT_EQ(set_value_to_string(v, t, SQL_NTS), 0); };
    };
    // A time has no date of its own, so the conversion to a timestamp is expected to supply the
    // current day and keep 10:11:12 with a zero fraction.
    SQL_TIMESTAMP_STRUCT today{static_cast<SQLSMALLINT>(current_year()),
                               static_cast<SQLUSMALLINT>(current_month()),
                               static_cast<SQLUSMALLINT>(current_day()),
                               10,
                               11,
                               12,
                               0};
    // A warning depends on what is lost. Cutting 07:08:09 off a timestamp gives 01S07, cutting
    // midnight gives none, and dropping the date on the way to a time is silent while dropping a
    // fraction is not. Text that has the right shape but names no real day or hour gives 22008;
    // text of the wrong shape gives 22007. Fractions count nanoseconds, so ".25" becomes
    // 250000000.
    const DatetimeCase cases[] = {
        {"timestamp to date loses the time",
         ts({2024, 5, 6, 7, 8, 9, 0}),
         SQL_C_TYPE_DATE,
         1,
         "01S07",
         {2024, 5, 6, 0, 0, 0, 0}},
        {"midnight timestamp to date",
         ts({2024, 5, 6, 0, 0, 0, 0}),
         SQL_C_TYPE_DATE,
         0,
         "none",
         {2024, 5, 6, 0, 0, 0, 0}},
        {"timestamp to time",
         ts({2024, 5, 6, 7, 8, 9, 0}),
         SQL_C_TYPE_TIME,
         0,
         "none",
         {0, 0, 0, 7, 8, 9, 0}},
        {"timestamp with fraction to time",
         ts({2024, 5, 6, 7, 8, 9, 5}),
         SQL_C_TYPE_TIME,
         1,
         "01S07",
         {0, 0, 0, 7, 8, 9, 0}},
        {"timestamp copied",
         ts({2024, 5, 6, 7, 8, 9, 5}),
         SQL_C_TYPE_TIMESTAMP,
         0,
         "none",
         {2024, 5, 6, 7, 8, 9, 5}},
        {"date to timestamp",
         date(2023, 12, 31),
         SQL_C_TYPE_TIMESTAMP,
         0,
         "none",
         {2023, 12, 31, 0, 0, 0, 0}},
        {"date to ODBC 2 date",
         date(2023, 12, 31),
         SQL_C_DATE,
         0,
         "none",
         {2023, 12, 31, 0, 0, 0, 0}},
        {"date to time", date(2023, 12, 31), SQL_C_TYPE_TIME, -1, "07006", {}},
        {"time to date", time(1, 2, 3), SQL_C_TYPE_DATE, -1, "07006", {}},
        {"time to ODBC 2 time", time(1, 2, 3), SQL_C_TIME, 0, "none", {0, 0, 0, 1, 2, 3, 0}},
        {"time to timestamp takes today", time(10, 11, 12), SQL_C_TYPE_TIMESTAMP, 0, "none", today},
        {"date text", text("2024-02-29"), SQL_C_TYPE_DATE, 0, "none", {2024, 2, 29, 0, 0, 0, 0}},
        {"timestamp text",
         text(" 2024-05-06T07:08:09.25 "),
         SQL_C_TYPE_TIMESTAMP,
         0,
         "none",
         {2024, 5, 6, 7, 8, 9, 250000000}},
        {"time text", text("07:08:09"), SQL_C_TYPE_TIME, 0, "none", {0, 0, 0, 7, 8, 9, 0}},
        {"timestamp text to date",
         text("2024-05-06 07:08:09"),
         SQL_C_TYPE_DATE,
         1,
         "01S07",
         {2024, 5, 6, 0, 0, 0, 0}},
        {"no such day", text("2024-02-30"), SQL_C_TYPE_DATE, -1, "22008", {}},
        {"no such hour", text("24:00:00"), SQL_C_TYPE_TIME, -1, "22008", {}},
        {"not a datetime", text("next tuesday"), SQL_C_TYPE_DATE, -1, "22007", {}},
        {"trailing junk", text("2024-05-06x"), SQL_C_TYPE_DATE, -1, "22007", {}},
        {"integer",
         [](ConvertFixture*, Value* v) { set_value_to_int(v, 20240506); },
         SQL_C_TYPE_DATE,
         -1,
         "07006",
         {}},
    };
    for (const DatetimeCase& k : cases) {
        SCOPED_TRACE(k.what);
        k.set(this, v);
        // The timestamp is the largest of the three structures, so one zeroed buffer serves each
        // target type.
        SQL_TIMESTAMP_STRUCT out{};
        Outcome o = convert(k.c_type, &out, sizeof out);
        EXPECT_EQ(o.rc, k.rc);
        EXPECT_EQ(o.state, k.state);
        // The expected fields of a refused conversion are empty and say nothing about the buffer.
        if (k.rc < 0) continue;
        const SQL_TIMESTAMP_STRUCT& e = k.expected;
        if (k.c_type == SQL_C_TYPE_DATE || k.c_type == SQL_C_DATE) {
            SQL_DATE_STRUCT d;
            // Copying the bytes out reads them as the smaller structure without accessing the
            // timestamp object through a pointer of another type.
            std::memcpy(&d, &out, sizeof d);
            // Three 16-bit fields.
            EXPECT_EQ(o.length, 6);
            EXPECT_EQ(d.year, e.year);
            EXPECT_EQ(d.month, e.month);
            EXPECT_EQ(d.day, e.day);
        } else if (k.c_type == SQL_C_TYPE_TIME || k.c_type == SQL_C_TIME) {
            SQL_TIME_STRUCT t;
            std::memcpy(&t, &out, sizeof t);
            EXPECT_EQ(o.length, 6);
            EXPECT_EQ(t.hour, e.hour);
            EXPECT_EQ(t.minute, e.minute);
            EXPECT_EQ(t.second, e.second);
        } else {
            // Six 16-bit fields take 12 bytes and the 32-bit fraction 4. That leaves no padding,
            // which is what allows memcmp on the whole structure.
            EXPECT_EQ(o.length, 16);
            EXPECT_EQ(std::memcmp(&out, &e, sizeof out), 0);
        }
    }
}

TEST_F(OtherTargets, VerboseTypeWithSubcodeSelectsTheTarget) {
    SQL_TIMESTAMP_STRUCT t{2024, 5, 6, 7, 8, 9, 0};
    set_value_to_timestamp(v, &t);
    SQL_TIMESTAMP_STRUCT out{};
    // The last argument is the datetime subcode: the verbose type SQL_DATETIME names no target by
    // itself, and together with SQL_CODE_TIMESTAMP it must act as SQL_C_TYPE_TIMESTAMP. The
    // interval below is selected the same way by SQL_CODE_HOUR.
    Outcome o = convert(SQL_DATETIME, &out, sizeof out, 0, 0, 0, SQL_CODE_TIMESTAMP);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.length, 16);
    set_value_to_int(v, 4);
    SQL_INTERVAL_STRUCT iv{};
    o = convert(SQL_INTERVAL, &iv, sizeof iv, 0, 0, 0, SQL_CODE_HOUR);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(iv.interval_type, SQL_IS_HOUR);
    EXPECT_EQ(iv.intval.day_second.hour, 4u);
}

// The sign is kept apart from the fields, which hold magnitudes: -3 hours is SQL_TRUE with f1 = 3.
// For a case with a negative rc the sign and the fields are not compared.
struct IntervalCase {
    const char* what;
    std::function<void(Value*)> set;
    int c_type;
    int rc;
    const char* state;
    int sign;
    unsigned f1, f2, f3, f4, fraction;  // the target's fields, leading first
};

// Returns the field at a position counted from the leading field of the interval's type, which
// lets one table row describe targets with different leading fields. Positions past the last field
// give 0.
unsigned field(const SQL_INTERVAL_STRUCT& iv, int index) {
    // Fields in order for each type: year/month or day/hour/minute/second.
    switch (iv.interval_type) {
        case SQL_IS_YEAR:
        case SQL_IS_YEAR_TO_MONTH:
            // The month is returned for a plain SQL_IS_YEAR as well, so a conversion that leaves
            // something in it is noticed against the expected 0.
            return index == 0   ? iv.intval.year_month.year
                   : index == 1 ? iv.intval.year_month.month
                                : 0;
        case SQL_IS_MONTH:
            return index == 0 ? iv.intval.year_month.month : 0;
        default: {
            const SQLUINTEGER all[] = {iv.intval.day_second.day, iv.intval.day_second.hour,
                                       iv.intval.day_second.minute, iv.intval.day_second.second};
            // Index in the array of the type's leading field. Types starting with a day fall
            // through to 0.
            int first =
                iv.interval_type == SQL_IS_HOUR || iv.interval_type == SQL_IS_HOUR_TO_MINUTE ||
                        iv.interval_type == SQL_IS_HOUR_TO_SECOND
                    ? 1
                : iv.interval_type == SQL_IS_MINUTE || iv.interval_type == SQL_IS_MINUTE_TO_SECOND
                    ? 2
                : iv.interval_type == SQL_IS_SECOND ? 3
                                                    : 0;
            // For SQL_IS_HOUR_TO_MINUTE first is 1, so index 0 gives the hour, index 1 the minute,
            // index 2 the second, and index 3 would be element 4 and gives 0.
            return first + index < 4 ? all[first + index] : 0;
        }
    }
}

TEST_F(OtherTargets, Intervals) {
    auto integer = [](int i) { return [i](Value* v) { set_value_to_int(v, i); }; };
    auto text = [](const char* t) {
        return [t](Value* v) { ASSERT_EQ(set_value_to_string(v, t, SQL_NTS), 0); };
    };
    auto day_second = [](unsigned d, unsigned h, unsigned m, unsigned s, unsigned frac) {
        return [=](Value* v) {
            SQL_INTERVAL_STRUCT iv{};
            iv.interval_type = SQL_IS_DAY_TO_SECOND;
            iv.intval.day_second = {d, h, m, s, frac};
            set_value_to_interval_struct(v, &iv);
            // SQL_INTERVAL_STRUCT has no member for the precision of the seconds, so it is set on
            // the Value itself.
            v->interval_seconds_precision = 6;
        };
    };
    // An integer fits a target of one field only. A day-time value is folded into the target's
    // unit: 1 day 2 hours is 26 hours, and 1:02:03 is 62 minutes with the 3 seconds lost, hence
    // 01S07. Fractions count microseconds, so ".5" is 500000, and "5.1234567" is cut to 123456,
    // not rounded up. Months run from 0 to 11, a ten-digit leading field gives 22015, and a
    // day-time value never turns into years.
    const IntervalCase cases[] = {
        {"integer to day", integer(5), SQL_C_INTERVAL_DAY, 0, "none", SQL_FALSE, 5, 0, 0, 0, 0},
        {"negative integer to hour", integer(-3), SQL_C_INTERVAL_HOUR, 0, "none", SQL_TRUE, 3, 0, 0,
         0, 0},
        {"integer to two fields", integer(3), SQL_C_INTERVAL_DAY_TO_SECOND, -1, "07006", 0, 0, 0, 0,
         0, 0},
        {"year-month text", text(" -1-02"), SQL_C_INTERVAL_YEAR_TO_MONTH, 0, "none", SQL_TRUE, 1, 2,
         0, 0, 0},
        {"month 0 is a month", text("3-00"), SQL_C_INTERVAL_YEAR_TO_MONTH, 0, "none", SQL_FALSE, 3,
         0, 0, 0, 0},
        {"month 12 is refused", text("1-12"), SQL_C_INTERVAL_YEAR_TO_MONTH, -1, "22018", 0, 0, 0, 0,
         0, 0},
        {"day to second text", text("3 04:05:06.5"), SQL_C_INTERVAL_DAY_TO_SECOND, 0, "none",
         SQL_FALSE, 3, 4, 5, 6, 500000},
        {"minute out of range", text("4:61"), SQL_C_INTERVAL_HOUR_TO_MINUTE, -1, "22018", 0, 0, 0,
         0, 0, 0},
        {"wrong separator", text("4-01"), SQL_C_INTERVAL_HOUR_TO_MINUTE, -1, "22018", 0, 0, 0, 0, 0,
         0},
        {"leading field too long", text("1234567890"), SQL_C_INTERVAL_YEAR, -1, "22015", 0, 0, 0, 0,
         0, 0},
        {"fraction beyond microseconds", text("5.1234567"), SQL_C_INTERVAL_SECOND, 1, "01S07",
         SQL_FALSE, 5, 0, 0, 0, 123456},
        {"day-time to hours", day_second(1, 2, 0, 0, 0), SQL_C_INTERVAL_HOUR, 0, "none", SQL_FALSE,
         26, 0, 0, 0, 0},
        {"day-time to minutes loses seconds", day_second(0, 1, 2, 3, 0), SQL_C_INTERVAL_MINUTE, 1,
         "01S07", SQL_FALSE, 62, 0, 0, 0, 0},
        {"day-time to year", day_second(1, 0, 0, 0, 0), SQL_C_INTERVAL_YEAR, -1, "07006", 0, 0, 0,
         0, 0, 0},
        {"double", [](Value* v) { set_value_to_double(v, 1.5); }, SQL_C_INTERVAL_DAY, -1, "07006",
         0, 0, 0, 0, 0, 0},
    };
    for (const IntervalCase& k : cases) {
        SCOPED_TRACE(k.what);
        k.set(v);
        SQL_INTERVAL_STRUCT iv{};
        Outcome o = convert(k.c_type, &iv, sizeof iv);
        EXPECT_EQ(o.rc, k.rc);
        EXPECT_EQ(o.state, k.state);
        if (k.rc < 0) continue;
        // Type and sign take 4 bytes each and the five day-second fields 20, whichever fields the
        // target uses.
        EXPECT_EQ(o.length, 28);
        // The C interval types are numbered 100 above the matching SQL_IS_ codes:
        // SQL_C_INTERVAL_DAY is 103 and SQL_IS_DAY is 3.
        EXPECT_EQ(iv.interval_type, k.c_type - 100);
        EXPECT_EQ(iv.interval_sign, k.sign);
        EXPECT_EQ(field(iv, 0), k.f1);
        EXPECT_EQ(field(iv, 1), k.f2);
        EXPECT_EQ(field(iv, 2), k.f3);
        EXPECT_EQ(field(iv, 3), k.f4);
        // Among the targets in the table, these two end in seconds; for the others the fraction
        // carries no meaning and is not compared.
        if (k.c_type == SQL_C_INTERVAL_SECOND || k.c_type == SQL_C_INTERVAL_DAY_TO_SECOND) {
            EXPECT_EQ(iv.intval.day_second.fraction, k.fraction);
        }
    }
    SQL_INTERVAL_STRUCT iv{};
    SQLLEN length = 0;
    set_value_to_int(v, 2);
    EXPECT_EQ(extract_interval(h.s(), SQL_C_INTERVAL_MONTH, &iv, sizeof iv, &length, v), 0);
    EXPECT_EQ(iv.intval.year_month.month, 2u);
    // The interval routine called directly must itself refuse a C type that is no interval.
    EXPECT_EQ(extract_interval(h.s(), SQL_C_LONG, &iv, sizeof iv, &length, v), -1);
}

TEST_F(OtherTargets, Guids) {
    set_text("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    SQLGUID g{};
    Outcome o = convert(SQL_C_GUID, &g, sizeof g);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.length, 16);
    // The first three groups are numbers in the machine's byte order, while the last two are eight
    // bytes kept in the order they are written.
    EXPECT_EQ(g.Data1, 0x6F9619FFu);
    EXPECT_EQ(g.Data2, 0x8B86);
    EXPECT_EQ(g.Data3, 0xD011);
    const unsigned char tail[8] = {0xB4, 0x2D, 0x00, 0xC0, 0x4F, 0xC9, 0x64, 0xFF};
    EXPECT_EQ(std::memcmp(g.Data4, tail, 8), 0);
    // Braces around the text and lower-case digits are accepted too.
    set_text("{6f9619ff-8b86-d011-b42d-00c04fc964ff}");
    EXPECT_EQ(convert(SQL_C_GUID, &g, sizeof g).rc, 0);
    EXPECT_EQ(g.Data1, 0x6F9619FFu);
    // The first text is one digit short. The second keeps the length of 36 but lacks the first
    // hyphen, so checking the length alone would let it through. The third ends in a letter that
    // is no hexadecimal digit.
    for (const char* bad :
         {"6F9619FF-8B86-D011-B42D-00C04FC964F", "6F9619FF8B86-D011-B42D-00C04FC964FF0",
          "6F9619FF-8B86-D011-B42D-00C04FC964FG"}) {
        SCOPED_TRACE(bad);
        set_text(bad);
        EXPECT_EQ(convert(SQL_C_GUID, &g, sizeof g).state, "22018");
    }
    // Sixteen raw bytes are taken over unchanged, with no parsing, so the result must equal g byte
    // for byte.
    set_binary(std::string(reinterpret_cast<const char*>(&g), sizeof g));
    SQLGUID back{};
    EXPECT_EQ(convert(SQL_C_GUID, &back, sizeof back).rc, 0);
    EXPECT_EQ(std::memcmp(&back, &g, sizeof g), 0);
    set_value_to_int(v, 1);
    EXPECT_EQ(convert(SQL_C_GUID, &g, sizeof g).state, "07006");
}

TEST_F(OtherTargets, NullValuesNeedAnIndicator) {
    set_value_to_null(v);
    ConvertColumn column{v, SQL_INTEGER, 0, 0};
    // A recognisable start value: it must still be there after the conversion of a NULL, which may
    // write the indicator but not the target.
    int32_t out = 77;
    SetupErrorHeader(h.s()->error_header, 0);
    // Without an indicator there is no place to report the NULL, so the call fails with 22002
    // instead of leaving the caller with a stale buffer.
    EXPECT_EQ(extract_value(h.s(), column, SQL_C_LONG, 0, &out, 4, nullptr, nullptr, 0), -1);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "22002");
    SQLLEN indicator = 0, length = 99;
    SetupErrorHeader(h.s()->error_header, 0);
    EXPECT_EQ(extract_value(h.s(), column, SQL_C_LONG, 0, &out, 4, &indicator, &length, 0), 0);
    EXPECT_EQ(indicator, SQL_NULL_DATA);
    EXPECT_EQ(out, 77);
    // Any non-zero null marking reads as SQL_NULL_DATA.
    v->isnull = 512;
    EXPECT_EQ(extract_value(h.s(), column, SQL_C_LONG, 0, &out, 4, &indicator, &length, 0), 0);
    EXPECT_EQ(indicator, SQL_NULL_DATA);
    // A value: a separate indicator reads 0, the length goes to its own place.
    set_value_to_int(v, 5);
    // Set to something that is neither 0 nor SQL_NULL_DATA, so that the 0 checked below must have
    // been written by the call.
    indicator = 99;
    EXPECT_EQ(extract_value(h.s(), column, SQL_C_LONG, 0, &out, 4, &indicator, &length, 0), 0);
    EXPECT_EQ(indicator, 0);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(out, 5);
    // No indicator is needed for a value.
    EXPECT_EQ(extract_value(h.s(), column, SQL_C_LONG, 0, &out, 4, nullptr, nullptr, 0), 0);
}

TEST_F(OtherTargets, DefaultCTypeFollowsTheColumn) {
    unsigned char buf[32];
    // DECIMAL comes back as text.
    SQL_NUMERIC_STRUCT n{};
    ASSERT_EQ(string_to_numeric("12.30", &n, 10, 2), NUM_SUCCESS);
    set_value_to_numeric(v, &n);
    Outcome o = convert(SQL_C_DEFAULT, buf, sizeof buf, SQL_DECIMAL, 10, 2);
    EXPECT_EQ(o.rc, 0);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "12.30");
    // BIGINT too.
    set_value_to_bigint(v, -9);
    // The length is that of the text "-9" without its terminator, not the size of a 64-bit
    // integer.
    EXPECT_EQ(convert(SQL_C_DEFAULT, buf, sizeof buf, SQL_BIGINT).length, 2);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "-9");
    // INTEGER as a 32-bit integer.
    set_value_to_int(v, 123456);
    o = convert(SQL_C_DEFAULT, buf, sizeof buf, SQL_INTEGER);
    EXPECT_EQ(o.length, 4);
    int32_t i;
    // The byte buffer need not be aligned for an integer, so the value is copied out.
    std::memcpy(&i, buf, 4);
    EXPECT_EQ(i, 123456);
    // FLOAT is double precision: an 8-byte double.
    set_value_to_double(v, 0.1);
    o = convert(SQL_C_DEFAULT, buf, sizeof buf, SQL_FLOAT);
    EXPECT_EQ(o.length, 8);
    double d;
    std::memcpy(&d, buf, 8);
    // An exact comparison is right here, since a double moved into a double is not rounded.
    EXPECT_EQ(d, 0.1);
    // LONGVARCHAR as terminated text.
    set_text("long");
    o = convert(SQL_C_DEFAULT, buf, sizeof buf, SQL_LONGVARCHAR);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "long");
    // WVARCHAR as UTF-16.
    set_text("w");
    o = convert(SQL_C_DEFAULT, buf, sizeof buf, SQL_WVARCHAR);
    // Counted in bytes: one UTF-16 unit for the letter, terminator left out.
    EXPECT_EQ(o.length, 2);
    // TYPE_TIMESTAMP as the structure.
    SQL_TIMESTAMP_STRUCT t{2024, 1, 2, 3, 4, 5, 0};
    set_value_to_timestamp(v, &t);
    EXPECT_EQ(convert(SQL_C_DEFAULT, buf, sizeof buf, SQL_TYPE_TIMESTAMP).length, 16);
}

TEST_F(OtherTargets, UnknownCTypesAreRestricted) {
    // A plain integer has conversions to many C types, so a refusal below comes from the C type
    // and not from the value.
    set_value_to_int(v, 1);
    char buf[32];
    for (int c_type : {0, 3, 50, 114, -29, -99, 100}) {
        SCOPED_TRACE(c_type);
        Outcome o = convert(c_type, buf, sizeof buf);
        EXPECT_EQ(o.rc, -1);
        EXPECT_EQ(o.state, "07006");
    }
    std::string message;
    (void)convert(50, buf, sizeof buf);
    (void)first_state(SQL_HANDLE_STMT, h.stmt, &message);
    // The prefix is joined to the text as adjacent string literals, so the macro has to stay a
    // literal.
    EXPECT_EQ(message, CV_DIAG_PREFIX "restricted data type attribute violation");
    // Values of a type with no conversion are refused too.
    set_value_to_null(v);
    // A value that is not NULL but has a type without a conversion is put together by hand: the
    // null mark is cleared first, otherwise the call would take the NULL path and never look at
    // the type.
    v->isnull = 0;
    v->data_type = VALUE_TYPE_CURRENT_DATE;
    EXPECT_EQ(convert(SQL_C_CHAR, buf, sizeof buf).state, "07006");
    // Leaves the shared Value as an ordinary NULL again.
    set_value_to_null(v);
}

// A data source of one table whose one row holds the text "1234".
class OneValueCursor : public dal::Cursor {
  public:
    // Starting a query puts the cursor before its row, so the same cursor can be run again.
    int start_query(DALTABLEINFO&, DALCOLUMNINFO*, const int*, int, QueryQualifier**) override {
        row_ = 0;
        return DAL_SUCCESS;
    }
    // The counter goes up before the comparison: the first fetch makes it 1 and finds the row, the
    // second makes it 2 and reports the end.
    int fetch() override { return ++row_ == 1 ? DAL_SUCCESS : DAL_NO_DATA; }
    // The column number is ignored; any column yields the same text. A failed store is passed on
    // as DAL_ERROR.
    int get_data(int, Value& out) override {
        return set_value_to_string(&out, "1234", SQL_NTS) == 0 ? DAL_SUCCESS : DAL_ERROR;
    }
    int reset() override { return DAL_SUCCESS; }

  private:
    int row_ = 0;
};

// The source accepts any table name, reports one column and hands out a new cursor on each
// request. ColumnLookUp passes it to dal::DataAccess through a factory.
class OneValueSource : public dal::DataSource {
  public:
    int get_table_info(DiagSink&, const dal::TableName&, BKETABLEINFO& dti) override {
        dti.column_count = 1;
        return DAL_SUCCESS;
    }
    std::unique_ptr<dal::Cursor> open_cursor(DiagSink&) override {
        return std::make_unique<OneValueCursor>();
    }
};

// The record type the descriptor module gives the IRD, as far as the
// conversion reads it.
struct FakeField {
    Value* value;
    short concise_type;
    short precision;
    short scale;
};

TEST_F(OtherTargets, ColumnLookUp) {
    // Records are indexed by column number, so columns 1 and 2 use fields[1] and fields[2].
    // Element 0 stays empty, as column 0 is read from the statement's bookmark.
    FakeField fields[3] = {};
    fields[1] = {v, SQL_INTEGER, 10, 0};
    Value* deferred = NewValue(h.s()->root_mem_handle);
    fields[2] = {deferred, SQL_VARCHAR, 20, 0};
    set_value_to_int(v, 41);
    int32_t out = 0;
    SQLLEN length = 0;
    Handle_Stmt* s = h.s();
    SetupErrorHeader(s->error_header, 0);
    // The 2 after the array is the number of columns and the 1 is the column wanted. One variable
    // serves as both indicator and length.
    EXPECT_EQ(extract_column(s, fields, 2, 1, SQL_C_LONG, 0, &out, 4, &length, &length, 0), 0);
    EXPECT_EQ(out, 41);
    // Column 3 lies past the count of 2 and also past the end of the array, so it must be refused
    // before the record is touched.
    EXPECT_EQ(extract_column(s, fields, 2, 3, SQL_C_LONG, 0, &out, 4, &length, &length, 0), -1);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "07009");
    // Column 0 is the statement's bookmark.
    set_value_to_int(&s->bookmark, 7);
    SetupErrorHeader(s->error_header, 0);
    EXPECT_EQ(extract_column(s, fields, 2, 0, SQL_C_LONG, 0, &out, 4, &length, &length, 0), 0);
    EXPECT_EQ(out, 7);
    // A deferred value is read from the data access layer first: without an
    // iterator to read it from it is unreadable.
    deferred->deferred_read = 1;
    SetupErrorHeader(s->error_header, 0);
    EXPECT_EQ(extract_column(s, fields, 2, 2, SQL_C_LONG, 0, &out, 4, &length, &length, 0), -1);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "HY000");
    // Read through the iterator it was fetched with.
    dal::DataAccess access([](int, const char*) { return std::make_unique<OneValueSource>(); });
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    // The connection string is set up on a pool of its own, which has to live until the iterator
    // is done.
    ConStr cs{};
    init_con_str(&cs, pool);
    ASSERT_EQ(access.connect(cs, *s->dbc->diag, SQL_OV_ODBC3), DAL_SUCCESS);
    DALTABLEINFO dti{};
    ASSERT_EQ(
        access.get_table_info(*s->diag, nullptr, {nullptr, false, nullptr, false, "T", false}, dti),
        DAL_SUCCESS);
    auto it = access.open_iterator(*s->diag);
    ASSERT_NE(it, nullptr);
    // The iterator must stand on a row before the deferred read: start_query goes before fetch,
    // and both before the value is pointed at it.
    ASSERT_EQ(it->start_query(dti, nullptr, nullptr, 0, nullptr), DAL_SUCCESS);
    ASSERT_EQ(it->fetch(), DAL_SUCCESS);
    // A borrowed pointer: the iterator stays owned by it and has to outlive the read.
    deferred->deferred_iterator = it.get();
    deferred->deferred_column = 1;
    SetupErrorHeader(s->error_header, 0);
    EXPECT_EQ(extract_column(s, fields, 2, 2, SQL_C_LONG, 0, &out, 4, &length, &length, 0), 0);
    // Two steps in one call: the cursor supplies the text "1234", which is then converted to the
    // integer asked for.
    EXPECT_EQ(out, 1234);
    // The mark is cleared once the value has been read, so it now counts as an ordinary one.
    EXPECT_EQ(deferred->deferred_read, 0);
    // The iterator is closed while the data access object and the pool still exist.
    it.reset();
    cv_mem_release_handle(pool);
}

TEST(ConvertLengths, BufferSizesPerSqlType) {
    // Character and binary types get their octet length plus one byte, so SQL_VARCHAR of 255 needs
    // 256. NUMERIC and DECIMAL take the 19 bytes of SQL_NUMERIC_STRUCT: precision, scale and sign
    // at 1 byte each and 16 for the value. The small integer types and SQL_BIT share 4 bytes,
    // SQL_REAL gets the 8 of a double, and the long types report 0 whatever their length.
    struct Case {
        int sql_type, octet_length, bytes;
    } cases[] = {
        {SQL_CHAR, 10, 11},
        {SQL_VARCHAR, 255, 256},
        {SQL_BINARY, 4, 5},
        {SQL_VARBINARY, 8, 9},
        {SQL_WVARCHAR, 30, 31},
        {SQL_NUMERIC, 0, 19},
        {SQL_DECIMAL, 0, 19},
        {SQL_INTEGER, 0, 4},
        {SQL_SMALLINT, 0, 4},
        {SQL_TINYINT, 0, 4},
        {SQL_BIT, 0, 4},
        {SQL_FLOAT, 0, 8},
        {SQL_REAL, 0, 8},
        {SQL_DOUBLE, 0, 8},
        {SQL_BIGINT, 0, 8},
        {SQL_TYPE_DATE, 0, 6},
        {SQL_TYPE_TIME, 0, 6},
        {SQL_DATE, 0, 6},
        {SQL_TIMESTAMP, 0, 16},
        {SQL_TYPE_TIMESTAMP, 0, 16},
        {SQL_INTERVAL_YEAR, 0, 28},
        {SQL_INTERVAL_MINUTE_TO_SECOND, 0, 28},
        {SQL_LONGVARCHAR, 100, 0},
        {SQL_LONGVARBINARY, 100, 0},
        {SQL_GUID, 36, 37},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql_type);
        // The size is asked for in three ways, by type and length, from a ColumnDataType and from
        // a descriptor field, and the three must agree.
        EXPECT_EQ(get_length_of_type(k.sql_type, k.octet_length), k.bytes);
        ColumnDataType t{};
        t.concise_type = k.sql_type;
        t.octet_length = k.octet_length;
        EXPECT_EQ(get_length(&t), k.bytes);
        struct {
            int concise_type, octet_length;
        } field{k.sql_type, k.octet_length};
        EXPECT_EQ(get_length_from_field(&field), k.bytes);
    }
}

}  // namespace

namespace {

TEST(ConvertBinding, RowWiseAndColumnWiseTargets) {
    // Column-wise: three rows of 8-byte buffers and their own length array.
    char data[3][8] = {};
    SQLLEN lengths[3] = {};
    // A row size of 0 means column-wise: the data pointer moves by the buffer length and the two
    // others by the size of an SQLLEN. Row 2, counted from 0, is therefore 16 bytes into data.
    BoundTarget t = locate_bound_target(data, lengths, lengths, 8, 0, 2, nullptr);
    EXPECT_EQ(t.data, data[2]);
    EXPECT_EQ(t.indicator, &lengths[2]);
    EXPECT_EQ(t.octet_length, &lengths[2]);
    // Row-wise: one structure per row.
    struct Row {
        // The members differ in size and the compiler pads between them. With an 8-byte SQLLEN,
        // name starts at 16, name_len at 32 and a row takes 40 bytes, so the name of row 3 is at
        // 136.
        int32_t id;
        SQLLEN id_ind;
        char name[10];
        SQLLEN name_len;
    } rows[4] = {};
    // With a row size given, data, indicator and length all move by that size; the buffer length
    // of 10 plays no part in the step.
    t = locate_bound_target(rows[0].name, &rows[0].name_len, &rows[0].name_len, sizeof rows[0].name,
                            sizeof(Row), 3, nullptr);
    EXPECT_EQ(t.data, rows[3].name);
    EXPECT_EQ(t.octet_length, &rows[3].name_len);
    // A bind offset moves every pointer; unbound pointers stay null.
    SQLLEN offset = static_cast<SQLLEN>(sizeof(Row));
    // Row 1 plus an offset of one whole row gives rows[2]. The null indicator and length must not
    // be moved, or they would look like real addresses.
    t = locate_bound_target(&rows[0].id, nullptr, nullptr, 4, sizeof(Row), 1, &offset);
    EXPECT_EQ(t.data, &rows[2].id);
    EXPECT_EQ(t.indicator, nullptr);
    EXPECT_EQ(t.octet_length, nullptr);
    // The conversion writes through the located pointers.
    Handles h;
    Value* v = NewValue(h.s()->root_mem_handle);
    ASSERT_EQ(set_value_to_string(v, "Ada", SQL_NTS), 0);
    // Row 2 this time, a row whose name and length are still zero from the initialisation.
    t = locate_bound_target(rows[0].name, &rows[0].name_len, &rows[0].name_len, sizeof rows[0].name,
                            sizeof(Row), 2, nullptr);
    ConvertColumn column{v, SQL_VARCHAR, 10, 0};
    EXPECT_EQ(extract_value(h.s(), column, SQL_C_CHAR, 0, t.data, sizeof rows[0].name, t.indicator,
                            t.octet_length, 1),
              0);
    EXPECT_STREQ(rows[2].name, "Ada");
    EXPECT_EQ(rows[2].name_len, 3);
    // The neighbouring row must remain untouched, which shows that the length went to row 2 alone
    // and not to a wrongly computed address.
    EXPECT_EQ(rows[1].name_len, 0);
}

}  // namespace
