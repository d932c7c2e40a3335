// Parameter values: the literal text of dates, times, timestamps and
// intervals, the conversion of application buffers by SQL type, binding
// checks, and wide text with characters beyond the Basic Multilingual Plane.
#include "odbc/param.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "odbc/desc.h"
#include "odbc/frame.h"
#include "odbc/wide.h"
#include "odbc_test_util.h"
#include "support/longbuf.h"

namespace {

// Exercises the path from an application's parameter buffer to the driver's internal Value, and
// the text conversions beside it. The literal parsers are called directly with a statement handle,
// which receives the diagnostic when they return -1. Convert wraps the full conversion: its run()
// returns a Value from its own pool, or nullptr on failure, and state() then gives the reason.
// Binding is tested through the exported functions by looking at the descriptor fields they fill,
// and the wide text helpers are tested in both directions on buffers with surrogate pairs.
TEST(LiteralText, Dates) {
    Handles h;
    // y, m and d are compared only where ok is true. The leap year rows cover the century rule:
    // 2000 is divisible by 400 and has a 29 February, 1900 is not and has none.
    struct Case {
        const char* text;
        bool ok;
        int y, m, d;
    } cases[] = {
        {"2024-02-29", true, 2024, 2, 29},       {"2000-02-29", true, 2000, 2, 29},
        {"2023-02-29", false, 0, 0, 0},          {"1900-02-29", false, 0, 0, 0},
        {"2024/01/02", true, 2024, 1, 2},        {"2024.01.02", false, 0, 0, 0},
        {"{d '2024-03-31'}", true, 2024, 3, 31}, {"  2024-12-01", true, 2024, 12, 1},
        {"2024-13-01", false, 0, 0, 0},          {"2024-04-31", false, 0, 0, 0},
        {"yesterday", false, 0, 0, 0},           {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SQL_DATE_STRUCT d{};
        int rc = odbc::parse_date_value(h.s(), c.text, &d);
        EXPECT_EQ(rc == 0, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d.year, c.y) << c.text;
            EXPECT_EQ(d.month, c.m) << c.text;
            EXPECT_EQ(d.day, c.d) << c.text;
        } else {
            // A malformed text and an impossible date such as 31 April give the same state.
            EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "22007") << c.text;
        }
    }
}

TEST(LiteralText, TimesAndTimestamps) {
    Handles h;
    SQL_TIME_STRUCT t{};
    EXPECT_EQ(odbc::parse_time_value(h.s(), "10:11:12.5", &t), -1);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "22007");
    // The upper limits are not those of a clock face: hour 24 and second 62 are accepted, while
    // minute 60 is refused.
    EXPECT_EQ(odbc::parse_time_value(h.s(), "24:00:00", &t), 0);
    EXPECT_EQ(t.hour, 24);
    EXPECT_EQ(odbc::parse_time_value(h.s(), "23:59:62", &t), 0);
    EXPECT_EQ(t.second, 62);
    EXPECT_EQ(odbc::parse_time_value(h.s(), "23:60:00", &t), -1);

    SQL_TIMESTAMP_STRUCT ts{};
    ASSERT_EQ(odbc::parse_timestamp_value(h.s(), "2024-01-02 03:04:05.25", &ts), 0);
    EXPECT_EQ(ts.year, 2024);
    EXPECT_EQ(ts.second, 5);
    // The fraction counts billionths of a second, so .25 becomes 250000000 and not 25.
    EXPECT_EQ(ts.fraction, 250000000u);
    // A date alone: midnight.
    ASSERT_EQ(odbc::parse_timestamp_value(h.s(), "2024-01-02", &ts), 0);
    EXPECT_EQ(ts.day, 2);
    // ts still holds 03:04:05 from the call before, so the parser has to clear the time itself.
    // The fields are unsigned, so a zero sum means that all three are zero.
    EXPECT_EQ(ts.hour + ts.minute + ts.second, 0);
    // A time alone: today's date.
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    ASSERT_EQ(odbc::parse_timestamp_value(h.s(), "10:11:12", &ts), 0);
    // tm_year counts from 1900. With only the year compared, midnight passing between the two
    // clock readings on an ordinary day does no harm.
    EXPECT_EQ(ts.year, local.tm_year + 1900);
    EXPECT_EQ(ts.hour, 10);
    EXPECT_EQ(odbc::parse_timestamp_value(h.s(), "{ts '2024-01-02 03:04:05'}", &ts), 0);
    // Without a gap between date and time the text is refused.
    EXPECT_EQ(odbc::parse_timestamp_value(h.s(), "2024-01-0203:04:05", &ts), -1);
    // Longer than the 127 bytes the literal may take.
    EXPECT_EQ(
        odbc::parse_timestamp_value(h.s(), (std::string(130, ' ') + "2024-01-02").c_str(), &ts),
        -1);
}

TEST(LiteralText, Intervals) {
    Handles h;
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    Value* v = NewValue(pool);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(odbc::parse_interval_value(h.s(), "3 04:05:06", v, SQL_IS_DAY_TO_SECOND), 0);
    // A reference into v, so it shows whatever the latest parse stored there and not a copy of the
    // first result.
    const SQL_INTERVAL_STRUCT& iv = v->x.interval;
    EXPECT_EQ(iv.intval.day_second.day, 3u);
    EXPECT_EQ(iv.intval.day_second.hour, 4u);
    EXPECT_EQ(iv.intval.day_second.minute, 5u);
    EXPECT_EQ(iv.intval.day_second.second, 6u);
    EXPECT_EQ(iv.interval_sign, SQL_FALSE);
    // The sign is kept apart from the fields, which are unsigned; a negative interval has the same
    // field values with interval_sign set.
    ASSERT_EQ(odbc::parse_interval_value(h.s(), "-3 04:05:06", v, SQL_IS_DAY_TO_SECOND), 0);
    EXPECT_EQ(v->x.interval.interval_sign, SQL_TRUE);
    ASSERT_EQ(odbc::parse_interval_value(h.s(), "1-11", v, SQL_IS_YEAR_TO_MONTH), 0);
    EXPECT_EQ(v->x.interval.intval.year_month.month, 11u);
    // Months after a year field run from 0 to 11, so 12 is an overflow and is not carried into 2
    // years.
    EXPECT_EQ(odbc::parse_interval_value(h.s(), "1-12", v, SQL_IS_YEAR_TO_MONTH), -1);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "22015");
    EXPECT_EQ(odbc::parse_interval_value(h.s(), "{INTERVAL '7' DAY}", v, SQL_IS_DAY), 0);
    EXPECT_EQ(v->x.interval.intval.day_second.day, 7u);
    EXPECT_EQ(odbc::parse_interval_value(h.s(), "123", v, SQL_IS_DAY), -1);  // precision 2
    EXPECT_EQ(odbc::parse_interval_value(h.s(), "10:61", v, SQL_IS_HOUR_TO_MINUTE), -1);
    // v was allocated from pool, so it has to be released while the pool still exists.
    release_value(v);
    cv_mem_release_handle(pool);
}

// Converts one buffer as a bound parameter would be.
struct Convert {
    Handles h;
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    // The destructor body runs before the members are destroyed, so the pool goes first and the
    // statement handle after it. Values returned by run() must not be used beyond this point.
    ~Convert() { cv_mem_release_handle(pool); }
    // Both length arguments point to the same local copy, so SQL_NTS or SQL_NULL_DATA is seen
    // whichever of them the converter reads. To send a further piece, pass the Value from the
    // earlier call as current and set piece.
    Value* run(const void* data, SQLLEN length, int c_type, int sql_type, SQLULEN size = 0,
               Value* current = nullptr, bool piece = false) {
        begin_call(h.s()->error_header);  // as every entry point does
        int info = 0;
        return odbc::extract_value_from_param(h.s(), data, &length, c_type, &length, sql_type, size,
                                              0, pool, current, piece, &info);
    }
    // Reads the first diagnostic on the statement. Call it before the next run(), which starts a
    // new call on the same error header.
    std::string state() { return first_state(SQL_HANDLE_STMT, h.stmt); }
};

TEST(ParameterValues, CharacterDestinations) {
    Convert c;
    Value* v = c.run("abcde", SQL_NTS, SQL_C_CHAR, SQL_VARCHAR, 5);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(v->x.sval, static_cast<size_t>(v->length)), "abcde");
    // Text that is too long is refused with 22001; it is not cut to fit.
    EXPECT_EQ(c.run("abcdef", SQL_NTS, SQL_C_CHAR, SQL_VARCHAR, 5), nullptr);
    EXPECT_EQ(c.state(), "22001");
    // Wide text: the size counts UTF-16 units; a surrogate pair is one
    // character of UTF-8.
    const SQLWCHAR wide[] = {'M', 0x0101, 0xD83D, 0xDE00, 0};
    // The array holds three characters in four units, so size 4 fits and size 3 does not. The
    // result is 1 + 2 + 4 = 7 bytes of UTF-8, which shows that the size is not compared with the
    // byte count either.
    v = c.run(wide, SQL_NTS, SQL_C_WCHAR, SQL_WVARCHAR, 4);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(v->x.sval, static_cast<size_t>(v->length)), "M\xC4\x81\xF0\x9F\x98\x80");
    EXPECT_EQ(c.run(wide, SQL_NTS, SQL_C_WCHAR, SQL_WVARCHAR, 3), nullptr);
    // Numbers become their text; dates are not taken.
    int n = -42;
    // The length 0 does not matter for a C type of fixed size, and the default column size 0 sets
    // no limit on the text.
    v = c.run(&n, 0, SQL_C_LONG, SQL_VARCHAR);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->x.sval, "-42");
    SQL_DATE_STRUCT d{2024, 1, 2};
    EXPECT_EQ(c.run(&d, 0, SQL_C_TYPE_DATE, SQL_VARCHAR), nullptr);
    EXPECT_EQ(c.state(), "HY000");
    // Pieces extend the text; a piece after NULL cannot.
    v = c.run("ab", 2, SQL_C_CHAR, SQL_VARCHAR);
    ASSERT_NE(v, nullptr);
    // The piece is added to the Value passed in and the same pointer comes back, so no second
    // Value has to be tracked.
    ASSERT_EQ(c.run("cd", 2, SQL_C_CHAR, SQL_VARCHAR, 0, v, true), v);
    EXPECT_EQ(std::string(v->x.sval, static_cast<size_t>(v->length)), "abcd");
    v = c.run(nullptr, SQL_NULL_DATA, SQL_C_CHAR, SQL_VARCHAR);
    ASSERT_NE(v, nullptr);
    // SQL NULL is a Value with isnull set. A nullptr result means failure, so the two must not be
    // confused.
    EXPECT_NE(v->isnull, 0);
    EXPECT_EQ(c.run("x", 1, SQL_C_CHAR, SQL_VARCHAR, 0, v, true), nullptr);
    EXPECT_EQ(c.state(), "HY020");
}

TEST(ParameterValues, NumberDestinations) {
    Convert c;
    // Pairs of rows sit on either side of a limit: 2147483647 is the largest SQL_INTEGER and one
    // more is refused. 1e400 is beyond a double, whose largest value is about 1.8e308. Text that
    // is no number at all gives the same 22003 as one out of range.
    struct Case {
        const char* text;
        int sql_type;
        bool ok;
    } cases[] = {
        {"2147483647", SQL_INTEGER, true},
        {"2147483648", SQL_INTEGER, false},
        {"-32768", SQL_SMALLINT, true},
        {"32768", SQL_SMALLINT, false},
        {"1", SQL_BIT, true},
        {"2", SQL_BIT, false},
        {"12.75", SQL_DOUBLE, true},
        {"twelve", SQL_DOUBLE, false},
        {"40000.555", SQL_DECIMAL, true},
        {"1e400", SQL_DOUBLE, false},
    };
    for (const Case& k : cases) {
        Value* v = c.run(k.text, SQL_NTS, SQL_C_CHAR, k.sql_type);
        EXPECT_EQ(v != nullptr, k.ok) << k.text;
        if (!k.ok) {
            EXPECT_EQ(c.state(), "22003") << k.text;
        }
    }
    // A decimal keeps its own digits (never rounded to a column's scale).
    Value* v = c.run("40000.555", SQL_NTS, SQL_C_CHAR, SQL_DECIMAL);
    ASSERT_NE(v, nullptr);
    char* text = value_as_text(v, c.pool);
    EXPECT_STREQ(text, "40000.555");
    // The range check applies to binary sources too: 3e9 is a valid double but is above
    // 2147483647.
    double dbl = 3e9;
    EXPECT_EQ(c.run(&dbl, 0, SQL_C_DOUBLE, SQL_INTEGER), nullptr);
    EXPECT_EQ(c.state(), "22003");
    // One piece only.
    int n = 5;
    v = c.run(&n, 0, SQL_C_LONG, SQL_INTEGER);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(get_int_from_value(v), 5);
    // Numbers cannot be sent in pieces, even though v is a valid Value of the same type.
    EXPECT_EQ(c.run(&n, 0, SQL_C_LONG, SQL_INTEGER, 0, v, true), nullptr);
    EXPECT_EQ(c.state(), "HY019");
}

TEST(ParameterValues, DateDestinations) {
    Convert c;
    SQL_DATE_STRUCT d{2024, 2, 29};
    Value* v = c.run(&d, 0, SQL_C_TYPE_DATE, SQL_TYPE_TIMESTAMP);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->data_type, VALUE_TYPE_TIMESTAMP);
    EXPECT_EQ(v->x.timestamp.day, 29);
    EXPECT_EQ(v->x.timestamp.hour, 0);
    SQL_TIMESTAMP_STRUCT ts{2024, 5, 6, 7, 8, 9, 0};
    // Going from timestamp to date drops the time of day, here 07:08:09, without an error.
    v = c.run(&ts, 0, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_DATE);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->data_type, VALUE_TYPE_DATE);
    EXPECT_EQ(v->x.date.month, 5);
    v = c.run("2024-01-02", SQL_NTS, SQL_C_CHAR, SQL_TYPE_TIMESTAMP);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->x.timestamp.day, 2);
    // The structure's bytes as binary: exactly its size.
    v = c.run(&d, sizeof d, SQL_C_BINARY, SQL_TYPE_DATE);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->x.date.year, 2024);
    // The structure is three 16-bit fields, 6 bytes, so 4 bytes would leave the day unset and are
    // refused.
    EXPECT_EQ(c.run(&d, 4, SQL_C_BINARY, SQL_TYPE_DATE), nullptr);
    EXPECT_EQ(c.state(), "22003");
    int n = 1;
    EXPECT_EQ(c.run(&n, 0, SQL_C_LONG, SQL_TYPE_DATE), nullptr);
    EXPECT_EQ(c.state(), "HY000");
}

TEST(ParameterValues, LongDestinationsCollectPieces) {
    Convert c;
    Value* v = c.run("first ", SQL_NTS, SQL_C_CHAR, SQL_LONGVARCHAR);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(c.run("second", SQL_NTS, SQL_C_CHAR, SQL_LONGVARCHAR, 0, v, true), v);
    EXPECT_EQ(v->data_type, VALUE_TYPE_LONGSTRING);
    int length = 0;
    // A long value keeps its pieces in long_buffer, not in sval. This call gathers them into one
    // block from the pool and sets length, here 6 + 6 = 12.
    char* text = long_buffer_contents(v->long_buffer, c.pool, &length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "first second");
}

TEST(ParameterBinding, RefusedPairsAndNumbers) {
    Handles h;
    SQLINTEGER n = 0;
    EXPECT_EQ(SQLBindParameter(h.stmt, 1, SQL_PARAM_INPUT, SQL_C_TYPE_DATE, SQL_INTEGER, 0, 0, &n,
                               0, nullptr),
              SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "07006");
    // Parameter numbers start at 1, so 0 is refused.
    EXPECT_EQ(
        SQLBindParameter(h.stmt, 0, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &n, 0, nullptr),
        SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "07009");
    // SQLSetParam and SQLBindParam bind an input parameter with buffer
    // length -1 and 0.
    ASSERT_EQ(SQLSetParam(h.stmt, 2, SQL_C_LONG, SQL_INTEGER, 0, 0, &n, nullptr), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h.stmt, 3, SQL_C_LONG, SQL_INTEGER, 0, 0, &n, nullptr), SQL_SUCCESS);
    const Handle_Desc* apd = h.s()->cur_app_param;
    // Fatal on purpose, because the lines below index fields up to 3. The index is the parameter
    // number itself, so fields[2] belongs to parameter 2.
    ASSERT_GE(apd->count, 3);
    EXPECT_EQ(apd->fields[2].octet_length, -1);
    EXPECT_EQ(apd->fields[3].octet_length, 0);
    EXPECT_EQ(apd->fields[2].parameter_type, SQL_PARAM_INPUT);
    EXPECT_EQ(h.s()->cur_imp_param->fields[3].concise_type, SQL_INTEGER);
    // SQLParamOptions sets the array size and the rows-processed pointer.
    SQLULEN processed = 0;
    ASSERT_EQ(SQLParamOptions(h.stmt, 4, &processed), SQL_SUCCESS);
    EXPECT_EQ(apd->array_size, 4);
    // The descriptor holds the address of the caller's variable, not its value, so the variable
    // has to outlive any execution that uses it.
    EXPECT_EQ(h.s()->cur_imp_param->rows_processed_ptr, &processed);
}

TEST(WideText, SurrogatePairsBothWays) {
    // In: a pair is one four-byte character; a lone surrogate U+FFFD.
    const SQLWCHAR text[] = {'a', 0xD83D, 0xDE00, 0xDC00, 'b', 0};
    SQLINTEGER len = SQL_NTS;
    auto narrow = to_c_string_i(text, &len);
    ASSERT_TRUE(narrow);
    // The expected literal is split before the b because a hex escape takes in all the hex digits
    // that follow it, and b is one. The length goes in as SQL_NTS and comes out in bytes: 1 + 4 +
    // 3 + 1 = 9.
    EXPECT_EQ(*narrow,
              "a\xF0\x9F\x98\x80\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(len, 9);
    // Out: UTF-8 written by a narrow worker becomes UTF-16 in place; the
    // lengths count units.
    std::vector<SQLWCHAR> buf(32, 0x7777);
    std::strcpy(reinterpret_cast<char*>(buf.data()), "M\xC4\x81ori \xF0\x9F\x98\x80");
    // The length in UTF-8 bytes: 1 for M, 2 for the second letter, 5 for "ori" and the space, 4
    // for the last character. Afterwards it is 8 units, the last character taking two.
    SQLSMALLINT out_len = 11;
    EXPECT_EQ(from_c_string_s(buf.data(), 32, &out_len, SQL_SUCCESS, 1), SQL_SUCCESS);
    EXPECT_EQ(out_len, 8);
    const SQLWCHAR expected[] = {'M', 0x0101, 'o', 'r', 'i', ' ', 0xD83D, 0xDE00, 0};
    // Nine units are compared, so the terminator is checked as well; without it the preset 0x7777
    // would show up there.
    EXPECT_EQ(std::vector<SQLWCHAR>(buf.begin(), buf.begin() + 9),
              std::vector<SQLWCHAR>(expected, expected + 9));
    // A pair is never cut in half: room for 7 units keeps 6.
    std::strcpy(reinterpret_cast<char*>(buf.data()), "M\xC4\x81ori \xF0\x9F\x98\x80");
    // Must be set again, since the previous call replaced it with the unit count.
    out_len = 11;
    // Eight units leave seven for text. The first six characters take six, and the pair needs two,
    // so the terminator goes to index 6. The length still reports the full 8 and the SQL_SUCCESS
    // passed in is turned into a truncation warning.
    EXPECT_EQ(from_c_string_s(buf.data(), 8, &out_len, SQL_SUCCESS, 1), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(out_len, 8);
    EXPECT_EQ(buf[5], ' ');
    EXPECT_EQ(buf[6], 0);
}

}  // namespace
