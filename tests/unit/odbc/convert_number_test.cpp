// Conversion to the number targets: integers of every width and sign with
// their range edges, bit, float, double and SQL_NUMERIC_STRUCT.
#include <cmath>
#include <cstdint>
#include <functional>

#include "convert_test_util.h"
#include "support/numeric.h"

namespace {

using Setter = std::function<void(Value*)>;

// Setting is deferred: a table row holds only this closure, and the value is written when the test
// loop calls it with v. That lets rows with different source types sit in one array.
Setter integer(int i) {
    return [i](Value* v) { set_value_to_int(v, i); };
}
Setter bigint(int64_t i) {
    return [i](Value* v) { set_value_to_bigint(v, i); };
}
Setter dbl(double d) {
    return [d](Value* v) { set_value_to_double(v, d); };
}
// The closure keeps the pointer, not a copy of the characters, so the text must outlive the table;
// the string literals used here do. ASSERT_EQ needs a function returning void, which Setter
// provides, and on failure it leaves only the lambda, not the calling test.
Setter text(const char* t) {
    return [t](Value* v) { ASSERT_EQ(set_value_to_string(v, t, SQL_NTS), 0); };
}
// Precision and scale here belong to the source value. The target column's own pair is given
// separately in NumericCase, and the two may differ.
Setter numeric(const char* t, int precision, int scale) {
    return [=](Value* v) {
        SQL_NUMERIC_STRUCT n{};
        ASSERT_EQ(string_to_numeric(t, &n, precision, scale), NUM_SUCCESS);
        set_value_to_numeric(v, &n);
    };
}
// What second_field means depends on the type: months for the year types, the fraction for
// seconds. For the day and the default case it is ignored.
Setter interval(int type, bool negative, unsigned leading, unsigned second_field = 0) {
    return [=](Value* v) {
        SQL_INTERVAL_STRUCT iv{};
        iv.interval_type = static_cast<SQLINTERVAL>(type);
        iv.interval_sign = negative ? SQL_TRUE : SQL_FALSE;
        // The year-month and day-second parts of intval share storage in a union, so only the
        // member that matches the interval type may be filled.
        switch (type) {
            case SQL_IS_YEAR:
            case SQL_IS_YEAR_TO_MONTH:
                iv.intval.year_month.year = leading;
                iv.intval.year_month.month = second_field;
                break;
            case SQL_IS_DAY:
                iv.intval.day_second.day = leading;
                break;
            case SQL_IS_SECOND:
                iv.intval.day_second.second = leading;
                iv.intval.day_second.fraction = second_field;
                break;
            // Every type not listed lands in the hour field, which suits SQL_IS_HOUR, the one such
            // type the tables use. A row with minutes would need its own case.
            default:
                iv.intval.day_second.hour = leading;
        }
        set_value_to_interval_struct(v, &iv);
    };
}
Setter date(int y, int m, int d) {
    return [=](Value* v) {
        // The casts are required because brace initialisation rejects narrowing from int. The year
        // is signed, while month and day are unsigned.
        SQL_DATE_STRUCT ds{static_cast<SQLSMALLINT>(y), static_cast<SQLUSMALLINT>(m),
                           static_cast<SQLUSMALLINT>(d)};
        set_value_to_date(v, &ds);
    };
}

// Reads back what an integer target received.
int64_t read_integer(int c_type, const unsigned char* buf) {
    // The C type decides both how many bytes are read and whether they are signed: the byte 0xC8
    // comes back as 200 for SQL_C_UTINYINT but as -56 for SQL_C_TINYINT.
    switch (c_type) {
        case SQL_C_UTINYINT:
        case SQL_C_BIT:
            return *buf;
        case SQL_C_STINYINT:
        case SQL_C_TINYINT:
            return static_cast<signed char>(*buf);
        case SQL_C_USHORT: {
            uint16_t u;
            // Copying avoids reading a plain byte buffer through a pointer of another type, which
            // would raise alignment and aliasing problems.
            std::memcpy(&u, buf, 2);
            return u;
        }
        case SQL_C_SSHORT:
        case SQL_C_SHORT: {
            int16_t s;
            std::memcpy(&s, buf, 2);
            return s;
        }
        case SQL_C_ULONG: {
            uint32_t u;
            std::memcpy(&u, buf, 4);
            return u;
        }
        case SQL_C_SLONG:
        case SQL_C_LONG: {
            int32_t s;
            std::memcpy(&s, buf, 4);
            return s;
        }
        // Both 64-bit targets end here and are read as signed. An unsigned result above INT64_MAX
        // would come back negative, so that range is tested separately with a uint64_t.
        default: {
            int64_t s;
            std::memcpy(&s, buf, 8);
            return s;
        }
    }
}

// One row of a conversion table. The rows pair rc 0 with state "none", rc 1 with the warning
// 01S07, and rc -1 with an error state. For an error row, expected and length are mere
// placeholders.
struct IntegerCase {
    const char* what;
    Setter set;
    int c_type;
    int rc;
    const char* state;
    int64_t expected;  // when rc >= 0
    SQLLEN length;     // when rc >= 0
};

// The empty subclass only gives the tests a suite name; the real, numeric and pointer tests are
// registered under it as well.
class IntegerTargets : public ConvertFixture {};

TEST_F(IntegerTargets, RangesSignsAndSources) {
    // Range edges come as neighbours, the last value that fits and the first that does not, such
    // as 65535 and 65536 for ushort. A lost fraction is a warning with the value cut towards zero,
    // so -3.75 gives -3, whereas a value out of range is an error. Dates and two-field intervals
    // have no integer form and give 07006.
    const IntegerCase cases[] = {
        {"200 fits unsigned tinyint", integer(200), SQL_C_UTINYINT, 0, "none", 200, 1},
        {"256 exceeds unsigned tinyint", integer(256), SQL_C_UTINYINT, -1, "22003", 0, 0},
        {"-1 to unsigned tinyint", integer(-1), SQL_C_UTINYINT, -1, "22003", 0, 0},
        {"200 exceeds tinyint", integer(200), SQL_C_TINYINT, -1, "22003", 0, 0},
        {"-128 fits stinyint", integer(-128), SQL_C_STINYINT, 0, "none", -128, 1},
        {"-129 below stinyint", integer(-129), SQL_C_STINYINT, -1, "22003", 0, 0},
        {"65535 fits ushort", integer(65535), SQL_C_USHORT, 0, "none", 65535, 2},
        {"65536 exceeds ushort", integer(65536), SQL_C_USHORT, -1, "22003", 0, 0},
        {"-32768 fits short", integer(-32768), SQL_C_SHORT, 0, "none", -32768, 2},
        {"32768 exceeds sshort", integer(32768), SQL_C_SSHORT, -1, "22003", 0, 0},
        {"4294967295 fits ulong", bigint(4294967295LL), SQL_C_ULONG, 0, "none", 4294967295LL, 4},
        {"4294967296 exceeds ulong", bigint(4294967296LL), SQL_C_ULONG, -1, "22003", 0, 0},
        {"-1 to ulong", integer(-1), SQL_C_ULONG, -1, "22003", 0, 0},
        {"int min fits long", integer(INT32_MIN), SQL_C_LONG, 0, "none", INT32_MIN, 4},
        {"2147483648 exceeds slong", bigint(2147483648LL), SQL_C_SLONG, -1, "22003", 0, 0},
        {"bigint to sbigint", bigint(INT64_MIN), SQL_C_SBIGINT, 0, "none", INT64_MIN, 8},
        {"-1 to ubigint", bigint(-1), SQL_C_UBIGINT, -1, "22003", 0, 0},
        {"3.75 loses its fraction", dbl(3.75), SQL_C_LONG, 1, "01S07", 3, 4},
        {"-3.75 truncates towards zero", dbl(-3.75), SQL_C_LONG, 1, "01S07", -3, 4},
        {"3.0 is exact", dbl(3.0), SQL_C_LONG, 0, "none", 3, 4},
        {"double beyond slong", dbl(2147483648.0), SQL_C_SLONG, -1, "22003", 0, 0},
        {"double beyond 64 bits", dbl(1e19), SQL_C_SBIGINT, -1, "22003", 0, 0},
        {"NaN", dbl(NAN), SQL_C_LONG, -1, "22003", 0, 0},
        {"text with spaces", text(" 42 "), SQL_C_LONG, 0, "none", 42, 4},
        {"text beyond 32 bits", text("5000000000"), SQL_C_SBIGINT, 0, "none", 5000000000LL, 8},
        {"text beyond slong is refused", text("5000000000"), SQL_C_LONG, -1, "22003", 0, 0},
        {"decimal text", text("3.75"), SQL_C_LONG, 1, "01S07", 3, 4},
        {"text with trailing letters", text("12abc"), SQL_C_LONG, -1, "22018", 0, 0},
        {"text that is no number", text("abc"), SQL_C_LONG, -1, "22018", 0, 0},
        {"empty text", text(""), SQL_C_SHORT, -1, "22018", 0, 0},
        {"numeric with fraction", numeric("123.45", 10, 2), SQL_C_LONG, 1, "01S07", 123, 4},
        {"numeric beyond short", numeric("40000", 10, 0), SQL_C_SHORT, -1, "22003", 0, 0},
        {"single-field interval", interval(SQL_IS_YEAR, false, 5), SQL_C_LONG, 0, "none", 5, 4},
        {"negative interval", interval(SQL_IS_DAY, true, 3), SQL_C_SLONG, 0, "none", -3, 4},
        {"negative interval unsigned", interval(SQL_IS_DAY, true, 3), SQL_C_ULONG, -1, "22003", 0,
         0},
        {"two-field interval", interval(SQL_IS_YEAR_TO_MONTH, false, 1, 2), SQL_C_LONG, -1, "07006",
         0, 0},
        {"date", date(2024, 5, 6), SQL_C_LONG, -1, "07006", 0, 0},
    };
    for (const IntegerCase& k : cases) {
        SCOPED_TRACE(k.what);
        k.set(v);
        // Eight bytes hold the widest target. The buffer is fresh and zeroed for each row, so a
        // result left by the previous row cannot satisfy the check.
        unsigned char buf[8] = {0};
        Outcome o = convert(k.c_type, buf, sizeof buf);
        EXPECT_EQ(o.rc, k.rc);
        EXPECT_EQ(o.state, k.state);
        if (k.rc >= 0) {
            EXPECT_EQ(read_integer(k.c_type, buf), k.expected);
            EXPECT_EQ(o.length, k.length);
        }
    }
}

TEST_F(IntegerTargets, UnsignedBigintTakesTheUpperHalf) {
    // 1.5e19 lies between INT64_MAX, about 9.22e18, and UINT64_MAX, about 1.84e19, so going
    // through a signed 64-bit integer would fail. A double holds it exactly, which allows the
    // comparison by equality.
    set_value_to_double(v, 1.5e19);
    uint64_t u = 0;
    Outcome o = convert(SQL_C_UBIGINT, &u, sizeof u);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(u, 15000000000000000000ULL);
    set_value_to_double(v, 2e19);
    EXPECT_EQ(convert(SQL_C_UBIGINT, &u, sizeof u).state, "22003");
}

TEST_F(IntegerTargets, BitAcceptsZeroToTwo) {
    // The range is judged on the value before its fraction is dropped: 1.5 passes and becomes 1
    // with a warning, but -0.1 is refused although truncation would give 0. An interval of one day
    // is refused too, even though SQL_C_LONG accepts single-field intervals.
    const IntegerCase cases[] = {
        {"0", integer(0), SQL_C_BIT, 0, "none", 0, 1},
        {"1", bigint(1), SQL_C_BIT, 0, "none", 1, 1},
        {"2", integer(2), SQL_C_BIT, -1, "22003", 0, 0},
        {"-1", integer(-1), SQL_C_BIT, -1, "22003", 0, 0},
        {"0.5 rounds down", dbl(0.5), SQL_C_BIT, 1, "01S07", 0, 1},
        {"1.5 rounds down to 1", dbl(1.5), SQL_C_BIT, 1, "01S07", 1, 1},
        {"2.0", dbl(2.0), SQL_C_BIT, -1, "22003", 0, 0},
        {"-0.1", dbl(-0.1), SQL_C_BIT, -1, "22003", 0, 0},
        {"text 1", text("1"), SQL_C_BIT, 0, "none", 1, 1},
        {"text 0", text("0"), SQL_C_BIT, 0, "none", 0, 1},
        {"text yes", text("yes"), SQL_C_BIT, -1, "22018", 0, 0},
        {"numeric 1.00", numeric("1.00", 3, 2), SQL_C_BIT, 0, "none", 1, 1},
        {"interval", interval(SQL_IS_DAY, false, 1), SQL_C_BIT, -1, "07006", 0, 0},
    };
    for (const IntegerCase& k : cases) {
        SCOPED_TRACE(k.what);
        k.set(v);
        // The filler is neither 0 nor 1, so an expected 0 must really have been written. Only one
        // byte is offered to the conversion; the second reveals a write beyond it.
        unsigned char buf[2] = {0xEE, 0xEE};
        Outcome o = convert(k.c_type, buf, 1);
        EXPECT_EQ(o.rc, k.rc);
        EXPECT_EQ(o.state, k.state);
        if (k.rc >= 0) {
            EXPECT_EQ(buf[0], k.expected);
            EXPECT_EQ(buf[1], 0xEE) << "wrote past the bit";
            EXPECT_EQ(o.length, 1);
        }
    }
}

// There is no length column, since the target type fixes it at 4 or 8 bytes. The expected value is
// held as a double for float rows too and narrowed before comparing.
struct RealCase {
    const char* what;
    Setter set;
    int c_type;
    int rc;
    const char* state;
    double expected;
};

TEST_F(IntegerTargets, FloatAndDouble) {
    // 1LL << 53 is 9007199254740992, which a double represents exactly. 1e39 is an ordinary double
    // but exceeds the largest float, about 3.4e38, while 1e400 exceeds even a double. The hex row
    // matters because strtod would accept "0x10" as 16.
    const RealCase cases[] = {
        {"double to double", dbl(2.5), SQL_C_DOUBLE, 0, "none", 2.5},
        {"integer to double", integer(-7), SQL_C_DOUBLE, 0, "none", -7},
        {"bigint to double", bigint(1LL << 53), SQL_C_DOUBLE, 0, "none", 9007199254740992.0},
        {"text to double", text("2.5e3"), SQL_C_DOUBLE, 0, "none", 2500},
        {"bad text", text("2.5x"), SQL_C_DOUBLE, -1, "22018", 0},
        {"hex text is no decimal", text("0x10"), SQL_C_DOUBLE, -1, "22018", 0},
        {"numeric to double", numeric("-12.25", 6, 2), SQL_C_DOUBLE, 0, "none", -12.25},
        {"interval to double", interval(SQL_IS_DAY, false, 1), SQL_C_DOUBLE, -1, "07006", 0},
        {"double to float", dbl(0.75), SQL_C_FLOAT, 0, "none", 0.75},
        {"beyond float", dbl(1e39), SQL_C_FLOAT, -1, "22003", 0},
        {"below -float max", dbl(-1e39), SQL_C_FLOAT, -1, "22003", 0},
        {"text beyond double", text("1e400"), SQL_C_DOUBLE, -1, "22003", 0},
        {"date", date(2024, 1, 1), SQL_C_FLOAT, -1, "07006", 0},
    };
    for (const RealCase& k : cases) {
        SCOPED_TRACE(k.what);
        k.set(v);
        unsigned char buf[8] = {0};
        Outcome o = convert(k.c_type, buf, sizeof buf);
        EXPECT_EQ(o.rc, k.rc);
        EXPECT_EQ(o.state, k.state);
        if (k.rc < 0) continue;
        if (k.c_type == SQL_C_FLOAT) {
            float f;
            std::memcpy(&f, buf, 4);
            EXPECT_EQ(f, static_cast<float>(k.expected));
            EXPECT_EQ(o.length, 4);
        } else {
            double d;
            std::memcpy(&d, buf, 8);
            EXPECT_EQ(d, k.expected);
            EXPECT_EQ(o.length, 8);
        }
    }
}

// The magnitude of a numeric structure (its 16 little-endian bytes).
unsigned __int128 magnitude(const SQL_NUMERIC_STRUCT& n) {
    unsigned __int128 m = 0;
    // Starts at the most significant byte, so each shift makes room for the next lower one. For
    // 4200, val[1] is 0x10 and val[0] is 0x68, giving 16 * 256 + 104.
    for (int i = 15; i >= 0; --i) m = (m << 8) | n.val[i];
    return m;
}

// The magnitude is the unscaled integer, so the number meant is magnitude / 10^expected_scale with
// the sign held apart: 42 at scale 2 is stored as 4200.
struct NumericCase {
    const char* what;
    Setter set;
    int precision, scale;  // the column's
    int rc;
    const char* state;
    int sign;  // 1 positive, 0 negative
    uint64_t magnitude;
    int expected_scale;
};

TEST_F(IntegerTargets, NumericStructUsesTheColumnsPrecisionAndScale) {
    // Unlike the integer targets, excess digits are rounded: 3.755 at scale 2 becomes 376 with
    // 01S07. Text 1234.5 rounds to 1235 and still fits precision 4, while 12345 does not. A
    // numeric source keeps its own scale, so -98.765 stays 98765 at scale 3 without a warning
    // although the column asks for scale 0. Precision 0 does not make 7 overflow.
    const NumericCase cases[] = {
        {"integer at scale 2", integer(42), 10, 2, 0, "none", 1, 4200, 2},
        {"negative bigint", bigint(-5000000000LL), 19, 0, 0, "none", 0, 5000000000ULL, 0},
        {"double rounded half away", dbl(3.755), 10, 2, 1, "01S07", 1, 376, 2},
        {"negative double", dbl(-0.5), 5, 1, 0, "none", 0, 5, 1},
        {"text rounded", text("1234.5"), 4, 0, 1, "01S07", 1, 1235, 0},
        {"text too wide", text("12345"), 4, 0, -1, "22003", 0, 0, 0},
        {"text no number", text("twelve"), 10, 0, -1, "22018", 0, 0, 0},
        {"numeric copied as it is", numeric("-98.765", 10, 3), 4, 0, 0, "none", 0, 98765, 3},
        {"column without precision", integer(7), 0, 0, 0, "none", 1, 7, 0},
        {"infinite double", dbl(INFINITY), 10, 0, -1, "22003", 0, 0, 0},
        {"single-field interval", interval(SQL_IS_HOUR, true, 12), 10, 0, 0, "none", 0, 12, 0},
        {"date", date(2024, 1, 1), 10, 0, -1, "07006", 0, 0, 0},
    };
    for (const NumericCase& k : cases) {
        SCOPED_TRACE(k.what);
        k.set(v);
        SQL_NUMERIC_STRUCT n{};
        Outcome o = convert(SQL_C_NUMERIC, &n, sizeof n, SQL_NUMERIC, k.precision, k.scale);
        EXPECT_EQ(o.rc, k.rc);
        EXPECT_EQ(o.state, k.state);
        if (k.rc < 0) continue;
        // The length is that of the whole structure: one byte each for precision, scale and sign,
        // plus the 16 bytes of val.
        EXPECT_EQ(o.length, 19);
        EXPECT_EQ(n.sign, k.sign);
        EXPECT_EQ(static_cast<uint64_t>(magnitude(n)), k.magnitude);
        EXPECT_EQ(n.scale, k.expected_scale);
    }
}

TEST_F(IntegerTargets, PointerFormsAreReadThrough) {
    short s = 300;
    // The pointer form is assembled by hand from a null value, so isnull has to be cleared as
    // well. The value merely borrows the address of the local s.
    set_value_to_null(v);
    v->isnull = 0;
    v->data_type = VALUE_TYPE_PINT2;
    v->x.psval = &s;
    int32_t out = 0;
    EXPECT_EQ(convert(SQL_C_LONG, &out, 4).rc, 0);
    EXPECT_EQ(out, 300);
    double d = 1.25;
    // The type tag and the pointer must change together, because the tag decides how the
    // pointed-to memory is read.
    v->data_type = VALUE_TYPE_PDOUBLE;
    v->x.pdval = &d;
    char buf[16];
    EXPECT_EQ(convert(SQL_C_CHAR, buf, sizeof buf).rc, 0);
    EXPECT_STREQ(buf, "1.250000");
    // Returns the value to null before s and d go out of scope, so that later use of v does not
    // follow a pointer into a finished stack frame.
    v->data_type = VALUE_TYPE_NULL;
    v->isnull = -1;
}

}  // namespace
