// Exact numerics: hand-checked tables of parsing, arithmetic, comparison and
// conversion, and a cross-check of the four operations against 128-bit
// integer arithmetic on small random values.
#include "support/numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

// Builds an operand for the other tests. A failed parse is recorded but does not stop the caller,
// which then goes on with whatever n holds.
SQL_NUMERIC_STRUCT num(const char* text, int precision = 38, int scale = -100) {
    // scale -100: keep the text's own number of fractional digits
    if (scale == -100) {
        const char* dot = std::strchr(text, '.');
        // Everything after the dot is counted, so "1.25" gives scale 2 and "100" gives 0. Callers
        // that omit the scale must pass plain decimals, because an exponent or trailing blank
        // would be counted as digits too.
        scale = dot ? static_cast<int>(std::strlen(dot + 1)) : 0;
    }
    SQL_NUMERIC_STRUCT n{};
    // Rounding is accepted here, since NUM_PRECISION_LOST is not negative; the failure codes are.
    EXPECT_GE(string_to_numeric(text, &n, precision, scale), 0) << text;
    return n;
}

// Comparing this text checks the scale as well as the value, because trailing zeros are printed: 5
// at scale 3 gives "5.000", not "5".
std::string text(const SQL_NUMERIC_STRUCT& n) {
    char buf[NUMERIC_TEXT_SIZE];
    EXPECT_EQ(numeric_to_string(&n, buf, sizeof buf), NUM_SUCCESS);
    return buf;
}

// The largest magnitude that 38 digits can hold, 10^38 - 1. The tables keep c_str() pointers into
// it, so it has to outlive them and stay unmodified.
const std::string NINES38(38, '9');

}  // namespace

TEST(Numeric, ParsesAndFitsPrecisionAndScale) {
    // A null out marks a row that must fail; the struct is then not examined. Rounding comes
    // before the precision check, so "99.995" at scale 2 becomes 100.00, which needs five digits
    // and fails at precision 4 but fits at precision 5.
    struct Case {
        const char* in;
        int precision, scale;
        int rc;
        const char* out;
    } cases[] = {
        {"123.456", 10, 2, NUM_PRECISION_LOST, "123.46"},
        {"123.455", 10, 2, NUM_PRECISION_LOST, "123.46"},    // half away from zero
        {"-123.455", 10, 2, NUM_PRECISION_LOST, "-123.46"},  // also for negatives
        {"123.454", 10, 2, NUM_PRECISION_LOST, "123.45"},
        {"0.005", 5, 2, NUM_PRECISION_LOST, "0.01"},
        {"-0.004", 5, 2, NUM_PRECISION_LOST, "0.00"},  // no negative zero
        {"99.994", 4, 2, NUM_PRECISION_LOST, "99.99"},
        {"99.995", 4, 2, NUM_TRUNCATED, nullptr},  // the carry makes 100.00
        {"99.995", 5, 2, NUM_PRECISION_LOST, "100.00"},
        {"12345", 5, 0, NUM_SUCCESS, "12345"},
        {"123456", 5, 0, NUM_TRUNCATED, nullptr},
        {"5", 10, 3, NUM_SUCCESS, "5.000"},
        {"1250", 5, -2, NUM_PRECISION_LOST, "1300"},  // negative scale: hundreds
        {"1249", 5, -2, NUM_PRECISION_LOST, "1200"},
        {"-1250", 5, -2, NUM_PRECISION_LOST, "-1300"},
        {"1200", 2, -2, NUM_SUCCESS, "1200"},
        {"12000", 2, -2, NUM_TRUNCATED, nullptr},
        {"1.5e3", 10, 0, NUM_SUCCESS, "1500"},
        {"1E-2", 10, 3, NUM_SUCCESS, "0.010"},
        {"  +42  ", 10, 0, NUM_SUCCESS, "42"},
        {".5", 3, 0, NUM_PRECISION_LOST, "1"},
        {"7.", 3, 0, NUM_SUCCESS, "7"},
        {"000000000000000000000000000000000000000000000012.5", 3, 1, NUM_SUCCESS, "12.5"},
        {"99999999999999999999999999999999999999", 38, 0, NUM_SUCCESS,
         "99999999999999999999999999999999999999"},
        {"100000000000000000000000000000000000000", 38, 0, NUM_OVERFLOW, nullptr},
        {"0.00000000000000000000000000000000000001", 38, 38, NUM_SUCCESS,
         "0.00000000000000000000000000000000000001"},
        {"1e1000", 38, 0, NUM_OVERFLOW, nullptr},
        {"1e-1000", 5, 2, NUM_PRECISION_LOST, "0.00"},
        {"0", 1, 0, NUM_SUCCESS, "0"},
        {"abc", 10, 0, NUM_INVALID, nullptr},
        {"", 10, 0, NUM_INVALID, nullptr},
        {".", 10, 0, NUM_INVALID, nullptr},
        {"1.2.3", 10, 0, NUM_INVALID, nullptr},
        {"1e", 10, 0, NUM_INVALID, nullptr},
        {"--1", 10, 0, NUM_INVALID, nullptr},
        {"12 3", 10, 0, NUM_INVALID, nullptr},
        {"1", 2, 3, NUM_INVALID, nullptr},  // scale above precision
    };
    for (const Case& c : cases) {
        SQL_NUMERIC_STRUCT n{};
        EXPECT_EQ(string_to_numeric(c.in, &n, c.precision, c.scale), c.rc) << c.in;
        // A lossy parse still has to deliver a value. The result carries the precision and scale
        // that were asked for, not those of the text: "1250" at scale -2 is 12.5 hundreds, rounds
        // to magnitude 13 and prints as "1300".
        if (c.out) {
            EXPECT_EQ(text(n), c.out) << c.in;
            EXPECT_EQ(n.scale, c.scale) << c.in;
            EXPECT_EQ(n.precision, c.precision) << c.in;
        }
    }
}

TEST(Numeric, StructLayoutIsOdbcs) {
    // The magnitude is stored low byte first: 2585 = 10 * 256 + 25, so val[0] is 0x19 and val[1]
    // is 0x0A. The sign byte is 0 for a negative number, the reverse of a usual sign flag.
    SQL_NUMERIC_STRUCT n = num("-258.5", 5, 1);  // magnitude 2585 = 0x0A19
    EXPECT_EQ(n.sign, 0);
    EXPECT_EQ(n.scale, 1);
    EXPECT_EQ(n.val[0], 0x19);
    EXPECT_EQ(n.val[1], 0x0A);
    // The unused high bytes must be zero, or the magnitude would be larger than 2585.
    for (int i = 2; i < SQL_MAX_NUMERIC_LEN; ++i) EXPECT_EQ(n.val[i], 0);
    // create_numeric reads only the given length
    EXPECT_EQ(create_numeric("12345", 3, 10, 0, &n), NUM_SUCCESS);
    EXPECT_EQ(text(n), "123");
    // Four bytes hold "123" and its terminator exactly, so this size must still succeed.
    char small[4];
    EXPECT_EQ(numeric_to_string(&n, small, sizeof small), NUM_SUCCESS);
    n = num("-1234");
    // "-1234" needs six bytes with the terminator. The call reports overflow, yet leaves the first
    // three characters, terminated, in the buffer.
    EXPECT_EQ(numeric_to_string(&n, small, sizeof small), NUM_OVERFLOW);
    EXPECT_STREQ(small, "-12");
}

TEST(Numeric, ArithmeticTable) {
    // Both operands are parsed at their own scale, and the scale of out is part of what is
    // expected. Sums and differences take the larger scale, products the sum of the two, and
    // quotients at least six places: 1.00 / 8.000 has 2 + 3 = 5, raised to 6. When the digits
    // exceed 38, fractional digits are given up; if the integer part alone does not fit, the
    // result is NUM_OVERFLOW.
    struct Case {
        const char* a;
        int op;
        const char* b;
        int rc;
        const char* out;
    } cases[] = {
        {"1.25", NUM_OP_PLUS, "2.5", NUM_SUCCESS, "3.75"},
        {"0.1", NUM_OP_PLUS, "0.2", NUM_SUCCESS, "0.3"},
        {"1.5", NUM_OP_MINUS, "2.75", NUM_SUCCESS, "-1.25"},
        {"-1.5", NUM_OP_MINUS, "-1.5", NUM_SUCCESS, "0.0"},
        {"-0.5", NUM_OP_PLUS, "0.25", NUM_SUCCESS, "-0.25"},
        {"999.99", NUM_OP_PLUS, "0.01", NUM_SUCCESS, "1000.00"},  // carry through all digits
        {NINES38.c_str(), NUM_OP_PLUS, "1", NUM_OVERFLOW, nullptr},
        {"-99999999999999999999999999999999999999", NUM_OP_MINUS, "1", NUM_OVERFLOW, nullptr},
        // 39 digits at scale 1: the dropped fractional digit is an exact 0
        {"9999999999999999999999999999999999999.9", NUM_OP_PLUS, "0.1", NUM_SUCCESS,
         "10000000000000000000000000000000000000"},
        // 40 digits: both fractional digits are rounded away, rounding up
        {"9999999999999999999999999999999999999.9", NUM_OP_PLUS, "0.65", NUM_PRECISION_LOST,
         "10000000000000000000000000000000000001"},
        {"100", NUM_OP_MINUS, "0.01", NUM_SUCCESS, "99.99"},  // borrow through every digit
        {"-100", NUM_OP_PLUS, "0.01", NUM_SUCCESS, "-99.99"},
        // 39 digits: rounding the last digit carries up to 10^21, which again
        // needs 39 digits, so one more (now exact) digit goes
        {"1000000000000000000000", NUM_OP_MINUS, "0.000000000000000001", NUM_PRECISION_LOST,
         "1000000000000000000000.0000000000000000"},
        {"1.5", NUM_OP_MULT, "-2.25", NUM_SUCCESS, "-3.375"},
        {"0.5", NUM_OP_MULT, "0.5", NUM_SUCCESS, "0.25"},
        {"-0.5", NUM_OP_MULT, "0", NUM_SUCCESS, "0.0"},
        {"12345678901234567890", NUM_OP_MULT, "98765432109876543210", NUM_OVERFLOW, nullptr},
        {"123456789012345678", NUM_OP_MULT, "98765432109876543210", NUM_SUCCESS,
         "12193263113702179433485749112223746380"},
        {"1234567890123456789", NUM_OP_MULT, "98765432109876543210", NUM_OVERFLOW, nullptr},
        // scale 74 rounded to 38 digits
        {"0.1234567890123456789012345678901234567", NUM_OP_MULT,
         "0.1234567890123456789012345678901234567", NUM_PRECISION_LOST,
         "0.01524157875323883675049535156256668192"},
        {"1", NUM_OP_DIV, "3", NUM_SUCCESS, "0.333333"},
        {"2", NUM_OP_DIV, "3", NUM_SUCCESS, "0.666667"},
        {"-2", NUM_OP_DIV, "3", NUM_SUCCESS, "-0.666667"},
        {"1.00", NUM_OP_DIV, "8.000", NUM_SUCCESS, "0.125000"},
        {"1", NUM_OP_DIV, "0.0000001", NUM_SUCCESS, "10000000.0000000"},
        {"0.0000005", NUM_OP_DIV, "1", NUM_SUCCESS, "0.0000005"},
        {"10", NUM_OP_DIV, "0.00", NUM_DIVISION_BY_ZERO, nullptr},
        {"12345678901234567890123456789012345678", NUM_OP_DIV, "7", NUM_PRECISION_LOST,
         "1763668414462081127160493827001763668.3"},
        {NINES38.c_str(), NUM_OP_DIV, "0.1", NUM_OVERFLOW, nullptr},
    };
    // Rounding a quotient at its normal scale counts as success, so 1 / 3 is NUM_SUCCESS.
    // NUM_PRECISION_LOST appears when the scale had to shrink: the 38-digit number divided by 7
    // has 37 integer digits, which leaves room for one decimal instead of six.
    for (const Case& c : cases) {
        SQL_NUMERIC_STRUCT a = num(c.a), b = num(c.b), r{};
        // The last argument receives the truth value of comparison operators, so arithmetic passes
        // null for it.
        EXPECT_EQ(numeric_operation(c.op, &a, &b, &r, nullptr), c.rc)
            << c.a << " op " << c.op << " " << c.b;
        if (c.out) {
            EXPECT_EQ(text(r), c.out) << c.a << " op " << c.op << " " << c.b;
        }
    }
}

TEST(Numeric, NegativeScalesInArithmetic) {
    SQL_NUMERIC_STRUCT five_hundred = num("500", 3, -2);  // magnitude 5
    EXPECT_EQ(five_hundred.val[0], 5);
    // 3000 at scale -3 is stored as magnitude 3.
    SQL_NUMERIC_STRUCT three_thousand = num("3000", 3, -3), one = num("1"), r{};
    // The operands are aligned to the larger scale, here 0: 5 * 100 + 1 = 501.
    ASSERT_EQ(numeric_operation(NUM_OP_PLUS, &five_hundred, &one, &r, nullptr), NUM_SUCCESS);
    EXPECT_EQ(text(r), "501");
    // Magnitudes multiply and scales add, even below zero: 5 * 3 = 15 at scale -2 + -3 = -5, which
    // is 1500000.
    ASSERT_EQ(numeric_operation(NUM_OP_MULT, &five_hundred, &three_thousand, &r, nullptr),
              NUM_SUCCESS);
    EXPECT_EQ(r.scale, -5);
    EXPECT_EQ(text(r), "1500000");
    // The scales add up to -5, so the minimum of six decimals decides the quotient's form.
    ASSERT_EQ(numeric_operation(NUM_OP_DIV, &three_thousand, &five_hundred, &r, nullptr),
              NUM_SUCCESS);
    EXPECT_EQ(text(r), "6.000000");
    // Unary minus takes one operand, so the second is null.
    ASSERT_EQ(numeric_operation(NUM_OP_UMINUS, &five_hundred, nullptr, &r, nullptr), NUM_SUCCESS);
    EXPECT_EQ(text(r), "-500");
}

TEST(Numeric, Comparisons) {
    struct Case {
        const char* a;
        const char* b;
        // Expected sign of a compared with b: -1, 0 or 1. Equality is by value, so 1.50 equals 1.5
        // and a parsed "-0.00" equals 0.
        int sign;
    } cases[] = {
        {"1.50", "1.5", 0},
        {"-0.00", "0", 0},
        {"0.1", "0.10000000000000000000000000000000000001", -1},
        {"-2", "-1.5", -1},
        {"-1.5", "-2", 1},
        {"10", "9.99", 1},
        {"-10", "9.99", -1},
        {NINES38.c_str(), "0.00000000000000000000000000000000000001", 1},
    };
    for (const Case& c : cases) {
        SQL_NUMERIC_STRUCT a = num(c.a), b = num(c.b);
        int got = numeric_compare(&a, &b);
        // Just the sign of numeric_compare is relied on, so it is reduced to -1, 0 or 1 before the
        // check.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
        // Starts at a value that is neither true nor false, so an equality test that never wrote
        // its answer would be noticed.
        int truth = -1;
        // Comparison operators answer through the last argument and need no result struct, hence
        // the null.
        EXPECT_EQ(numeric_operation(NUM_OP_EQ, &a, &b, nullptr, &truth), NUM_SUCCESS);
        EXPECT_EQ(truth, c.sign == 0);
        EXPECT_EQ(numeric_operation(NUM_OP_LT, &a, &b, nullptr, &truth), NUM_SUCCESS);
        EXPECT_EQ(truth, c.sign < 0);
        EXPECT_EQ(numeric_operation(NUM_OP_GTE, &a, &b, nullptr, &truth), NUM_SUCCESS);
        EXPECT_EQ(truth, c.sign >= 0);
    }
    // The stored magnitudes are 5 and 49999, so comparing them directly would give the wrong
    // order. Aligned to scale 2 they are 50000 and 49999.
    SQL_NUMERIC_STRUCT hundreds = num("500", 3, -2), b = num("499.99");
    EXPECT_GT(numeric_compare(&hundreds, &b), 0);
}

TEST(Numeric, ConversionsToAndFromIntegers) {
    struct ToInt {
        const char* in;
        int rc;
        int64_t out;
    } to_int[] = {
        {"123.99", NUM_PRECISION_LOST, 123},
        {"-123.99", NUM_PRECISION_LOST, -123},
        {"2147483647", NUM_SUCCESS, INT_MAX},
        {"-2147483648", NUM_SUCCESS, INT_MIN},
        {"2147483648", NUM_OVERFLOW, 0},
        {"-2147483648.5", NUM_PRECISION_LOST,
         INT_MIN},  // truncation happens before the range check
        {"-2147483649", NUM_OVERFLOW, 0},
    };
    for (const ToInt& c : to_int) {
        SQL_NUMERIC_STRUCT n = num(c.in);
        // A marker that must survive a failed conversion: on overflow the output stays 7, while a
        // lossy conversion does write its value.
        int v = 7;
        EXPECT_EQ(numeric_to_int(&n, &v), c.rc) << c.in;
        EXPECT_EQ(v, c.rc < 0 ? 7 : c.out) << c.in;
    }
    SQL_NUMERIC_STRUCT n = num("9223372036854775807");
    int64_t big = 0;
    EXPECT_EQ(numeric_to_bigint(&n, &big), NUM_SUCCESS);
    EXPECT_EQ(big, INT64_MAX);
    // The negative range reaches one further than the positive, so 9223372036854775808 fits with a
    // minus sign and overflows without one.
    n = num("-9223372036854775808");
    EXPECT_EQ(numeric_to_bigint(&n, &big), NUM_SUCCESS);
    EXPECT_EQ(big, INT64_MIN);
    n = num("9223372036854775808");
    EXPECT_EQ(numeric_to_bigint(&n, &big), NUM_OVERFLOW);
    // The magnitude is just 12; the conversion has to multiply by 100 to apply the negative scale.
    n = num("1200", 2, -2);
    EXPECT_EQ(numeric_to_bigint(&n, &big), NUM_SUCCESS);
    EXPECT_EQ(big, 1200);

    // INT64_MIN has no positive counterpart in int64_t, so its magnitude cannot be had by plain
    // negation. It has 19 digits, which fit precision 19 but not 18.
    EXPECT_EQ(bigint_to_numeric(INT64_MIN, &n, 19, 0), NUM_SUCCESS);
    EXPECT_EQ(text(n), "-9223372036854775808");
    EXPECT_EQ(bigint_to_numeric(INT64_MIN, &n, 18, 0), NUM_TRUNCATED);
    EXPECT_EQ(int_to_numeric(5, &n, 10, 2), NUM_SUCCESS);
    EXPECT_EQ(text(n), "5.00");
    // In tens, -15 is -1.5, which rounds away from zero to -2 and prints as "-20".
    EXPECT_EQ(int_to_numeric(-15, &n, 3, -1), NUM_PRECISION_LOST);
    EXPECT_EQ(text(n), "-20");
}

TEST(Numeric, ConversionsWithDoubles) {
    // The conversion works from the shortest decimal text that reads back as the same double. So
    // 1.0 / 3 supplies sixteen 3s, padded with four zeros at scale 20, and this counts as exact.
    // NaN and infinity have no numeric form and are reported as NUM_OVERFLOW.
    struct Case {
        double in;
        int precision, scale;
        int rc;
        const char* out;
    } cases[] = {
        {0.1, 10, 5, NUM_SUCCESS, "0.10000"},
        {2.675, 10, 2, NUM_PRECISION_LOST, "2.68"},  // from the shortest text "2.675"
        {1.0 / 3, 38, 20, NUM_SUCCESS, "0.33333333333333330000"},
        {1e20, 38, 0, NUM_SUCCESS, "100000000000000000000"},
        {-1.5e-7, 10, 8, NUM_SUCCESS, "-0.00000015"},
        {1e40, 38, 0, NUM_OVERFLOW, nullptr},
        {NAN, 38, 0, NUM_OVERFLOW, nullptr},
        {INFINITY, 38, 0, NUM_OVERFLOW, nullptr},
    };
    for (const Case& c : cases) {
        SQL_NUMERIC_STRUCT n{};
        EXPECT_EQ(double_to_numeric(c.in, &n, c.precision, c.scale), c.rc) << c.in;
        if (c.out) {
            EXPECT_EQ(text(n), c.out) << c.in;
        }
    }
    double d = 0;
    SQL_NUMERIC_STRUCT n = num("0.1");
    EXPECT_EQ(numeric_to_double(&n, &d), NUM_SUCCESS);
    // Exact equality is intended: the result must be the same double that the literal denotes, not
    // merely a close one. The longer value below, with 29 digits, needs correct rounding for this
    // too.
    EXPECT_EQ(d, 0.1);
    n = num("-12345678901234567890.123456789");
    EXPECT_EQ(numeric_to_double(&n, &d), NUM_SUCCESS);
    EXPECT_EQ(d, -12345678901234567890.123456789);
}

TEST(Numeric, RescaleKeepsValueOrReports) {
    SQL_NUMERIC_STRUCT n = num("123.456"), r{};
    // Rescaling rounds as parsing does: 123.456 at scale 1 becomes 123.5.
    EXPECT_EQ(numeric_rescale(&n, &r, 10, 1), NUM_PRECISION_LOST);
    EXPECT_EQ(text(r), "123.5");
    EXPECT_EQ(numeric_rescale(&n, &r, 10, 5), NUM_SUCCESS);
    EXPECT_EQ(text(r), "123.45600");
    // At scale 2 the value is 123.46, five digits, so precision 4 cannot hold it and the integer
    // part is not cut to fit.
    EXPECT_EQ(numeric_rescale(&n, &r, 4, 2), NUM_TRUNCATED);
    // Source and destination are the same struct, so the function must finish reading its input
    // before overwriting it.
    EXPECT_EQ(numeric_rescale(&n, &n, 3, 0), NUM_PRECISION_LOST);  // in place
    EXPECT_EQ(text(n), "123");
}

TEST(Numeric, BigintOperationDetectsOverflow) {
    // Comparisons deliver 0 or 1 through the same output as arithmetic, and unary minus ignores b.
    // Division truncates, so 7 / -2 is -3 and still NUM_SUCCESS. INT64_MIN / -1 would be 2^63, one
    // above the maximum, and has to be caught before dividing because the C++ operation is
    // undefined.
    struct Case {
        int64_t a;
        int op;
        int64_t b;
        int rc;
        int64_t out;
    } cases[] = {
        {INT64_MAX, NUM_OP_PLUS, 1, NUM_OVERFLOW, 0},
        {INT64_MIN, NUM_OP_MINUS, 1, NUM_OVERFLOW, 0},
        {INT64_MIN, NUM_OP_MULT, -1, NUM_OVERFLOW, 0},
        {INT64_MIN, NUM_OP_DIV, -1, NUM_OVERFLOW, 0},
        {INT64_MIN, NUM_OP_UMINUS, 0, NUM_OVERFLOW, 0},
        {1, NUM_OP_DIV, 0, NUM_DIVISION_BY_ZERO, 0},
        {7, NUM_OP_DIV, -2, NUM_SUCCESS, -3},
        {3000000000, NUM_OP_MULT, 3, NUM_SUCCESS, 9000000000},
        {INT64_MAX, NUM_OP_MINUS, INT64_MAX, NUM_SUCCESS, 0},
        {-5, NUM_OP_UMINUS, 0, NUM_SUCCESS, 5},
        {-5, NUM_OP_LT, 3, NUM_SUCCESS, 1},
        {-5, NUM_OP_GTE, 3, NUM_SUCCESS, 0},
        {3, NUM_OP_NE, 3, NUM_SUCCESS, 0},
        {3, NUM_OP_EQ, 3, NUM_SUCCESS, 1},
    };
    for (const Case& c : cases) {
        // On an error the output must keep this 42.
        int64_t r = 42;
        EXPECT_EQ(bigint_operation(c.op, c.a, c.b, &r), c.rc)
            << c.a << " op " << c.op << " " << c.b;
        EXPECT_EQ(r, c.rc == NUM_SUCCESS ? c.out : 42);
    }
}

// Random small operands against exact 128-bit integer arithmetic.
TEST(Numeric, CrossCheckAgainstIntegerArithmetic) {
    using i128 = __int128;
    // Prints mag / 10^scale the way numeric_to_string does, independently of it. Digits are
    // gathered from the lowest up, padded until at least one stands before the point, then
    // reversed. For -5 at scale 2, "5" is padded to "500", reversed to "005" and cut into "-0.05".
    auto format = [](i128 mag, int scale) {
        bool neg = mag < 0;
        if (neg) mag = -mag;
        std::string digits;
        // The body runs at least once, so zero yields "0" rather than an empty string.
        do {
            digits += static_cast<char>('0' + static_cast<int>(mag % 10));
            mag /= 10;
        } while (mag);
        while (scale > 0 && static_cast<int>(digits.size()) <= scale) digits += '0';
        std::reverse(digits.begin(), digits.end());
        if (scale > 0) {
            size_t cut = digits.size() - static_cast<size_t>(scale);
            digits = digits.substr(0, cut) + "." + digits.substr(cut);
        }
        bool zero = digits.find_first_not_of("0.") == std::string::npos;
        return (neg && !zero ? "-" : "") + digits;
    };
    // Serves exponents of zero and up; the callers keep them in that range.
    auto pow10 = [](int n) {
        i128 p = 1;
        while (n-- > 0) p *= 10;
        return p;
    };
    // The fixed seed makes a failing case repeatable.
    std::mt19937_64 rng(12345);
    // These limits keep results well inside 38 digits: a product is at most 4 * 10^12, and the
    // scaled dividend below at most 2 * 10^16. That is why each operation in the loop, apart from
    // division by zero, must return plain NUM_SUCCESS.
    std::uniform_int_distribution<int64_t> mant(-2000000, 2000000);
    std::uniform_int_distribution<int> sc(0, 4);
    for (int i = 0; i < 3000; ++i) {
        int64_t ma = mant(rng), mb = mant(rng);
        int sa = sc(rng), sb = sc(rng);
        std::string ta = format(ma, sa), tb = format(mb, sb);
        SQL_NUMERIC_STRUCT a = num(ta.c_str()), b = num(tb.c_str()), r{};
        // Both integers are brought to the larger scale before adding or comparing. With 1.5 and
        // 0.25, s is 2, aa is 150, bb is 25, and the sum 175 prints as "1.75".
        int s = std::max(sa, sb);
        i128 aa = static_cast<i128>(ma) * pow10(s - sa), bb = static_cast<i128>(mb) * pow10(s - sb);
        ASSERT_EQ(numeric_operation(NUM_OP_PLUS, &a, &b, &r, nullptr), NUM_SUCCESS);
        ASSERT_EQ(text(r), format(aa + bb, s)) << ta << " + " << tb;
        ASSERT_EQ(numeric_operation(NUM_OP_MINUS, &a, &b, &r, nullptr), NUM_SUCCESS);
        ASSERT_EQ(text(r), format(aa - bb, s)) << ta << " - " << tb;
        ASSERT_EQ(numeric_operation(NUM_OP_MULT, &a, &b, &r, nullptr), NUM_SUCCESS);
        // A product needs no alignment: the raw integers multiply and the scales add.
        ASSERT_EQ(text(r), format(static_cast<i128>(ma) * mb, sa + sb)) << ta << " * " << tb;
        int c = numeric_compare(&a, &b);
        ASSERT_EQ((c > 0) - (c < 0), (aa > bb) - (aa < bb)) << ta << " ? " << tb;
        // The zero divisor has to be handled here, because the reference division further down
        // would itself divide by zero.
        if (mb == 0) {
            ASSERT_EQ(numeric_operation(NUM_OP_DIV, &a, &b, &r, nullptr), NUM_DIVISION_BY_ZERO);
            continue;
        }
        // quotient at scale q = max(sa + sb, 6): ma*10^(q - sa + sb) / mb, rounded half away
        int q = std::max(sa + sb, 6);
        // For 2 / 3 with both scales 0, q is 6 and n is 2000000. The quotient is 666666 with
        // remainder 2, and since 2 * 2 >= 3 it is rounded up to 666667, printed as "0.666667".
        i128 n = static_cast<i128>(ma) * pow10(q - sa + sb), d = mb;
        i128 quot = n / d, rem = n % d;
        // C++ gives the remainder the sign of the dividend, so its size is taken before it is
        // compared with half the divisor.
        if (rem < 0) rem = -rem;
        // The direction comes from the operands' signs, because the truncated quotient may be 0
        // and have none. For -1 / 2000000, n is -1000000, the quotient is 0 and the remainder is
        // exactly half, so the result must become -1, that is -0.000001.
        if (2 * rem >= (d < 0 ? -d : d)) quot += ((n < 0) != (d < 0)) ? -1 : 1;
        ASSERT_EQ(numeric_operation(NUM_OP_DIV, &a, &b, &r, nullptr), NUM_SUCCESS);
        ASSERT_EQ(text(r), format(quot, q)) << ta << " / " << tb;
    }
}

// Identities on random operands of up to 38 digits at scales -5..20: exact
// results where no rounding is allowed, and agreement of compare with the
// sign of the difference.
TEST(Numeric, IdentitiesOnWideRandomOperands) {
    std::mt19937_64 rng(2026);
    // Makes a text of 1 to max_digits digits and parses it at the scale the text was built for, so
    // the operand is stored without rounding.
    auto random_num = [&](int max_digits) {
        int digits = 1 + static_cast<int>(rng() % static_cast<unsigned>(max_digits));
        std::string t = rng() % 2 ? "-" : "";
        for (int i = 0; i < digits; ++i) t += static_cast<char>('0' + rng() % 10);
        int scale = static_cast<int>(rng() % 26) - 5;
        // The point is placed by cutting inside the digits, so the scale may not exceed their
        // number. At equality the text starts with the point, as in "-.123", which the parser
        // accepts.
        if (scale > digits) scale = digits;
        SQL_NUMERIC_STRUCT n{};
        std::string text = t;
        // place the point: scale digits after it, or append zeros for a negative scale
        if (scale > 0) {
            size_t cut = text.size() - static_cast<size_t>(scale);
            text = text.substr(0, cut) + "." + text.substr(cut);
        } else {
            // At scale -2 the digits 12 become "1200", which is stored as magnitude 12 again.
            text.append(static_cast<size_t>(-scale), '0');
        }
        EXPECT_GE(string_to_numeric(text.c_str(), &n, 38, scale), 0) << text;
        return n;
    };
    for (int i = 0; i < 2000; ++i) {
        SQL_NUMERIC_STRUCT a = random_num(37), b = random_num(37), sum{}, back{}, diff{};
        int rc = numeric_operation(NUM_OP_PLUS, &a, &b, &sum, nullptr);
        // Operands of 37 digits with distant scales may not fit 38 digits once aligned, so the sum
        // can be rounded or overflow. The identity (a + b) - b == a is required only when both
        // steps are exact.
        if (rc == NUM_SUCCESS &&
            numeric_operation(NUM_OP_MINUS, &sum, &b, &back, nullptr) == NUM_SUCCESS) {
            // Values are compared, not texts, because back may have a larger scale than a.
            ASSERT_EQ(numeric_compare(&back, &a), 0) << text(a) << " + " << text(b);
        }
        if (numeric_operation(NUM_OP_MINUS, &a, &b, &diff, nullptr) == NUM_SUCCESS) {
            int c = numeric_compare(&a, &b);
            // Zero is tested first, as the sign byte alone cannot express it. A sign of 1 means
            // the difference is positive, so a is the larger.
            int expect = numeric_is_zero(&diff) ? 0 : (diff.sign ? 1 : -1);
            ASSERT_EQ((c > 0) - (c < 0), expect) << text(a) << " ? " << text(b);
        }
        // (a * b) / b == a whenever the product is exact and b is not zero
        SQL_NUMERIC_STRUCT small_a = random_num(18), small_b = random_num(18), prod{}, quot{};
        if (numeric_is_zero(&small_b)) continue;
        // Two factors of at most 18 digits give at most 36, so the product must be exact without a
        // condition.
        ASSERT_EQ(numeric_operation(NUM_OP_MULT, &small_a, &small_b, &prod, nullptr), NUM_SUCCESS);
        int qrc = numeric_operation(NUM_OP_DIV, &prod, &small_b, &quot, nullptr);
        // Division chooses its own scale. If that is smaller than the scale of small_a, the
        // quotient may be a rounded small_a and equality cannot be demanded.
        if (qrc == NUM_SUCCESS && quot.scale >= small_a.scale) {
            ASSERT_EQ(numeric_compare(&quot, &small_a), 0)
                << text(small_a) << " * " << text(small_b);
        }
    }
}

// Random texts: parsing never crashes, and a parsed value printed and parsed
// again is the same value.
TEST(Numeric, RandomTextsRoundTrip) {
    // With the second 9, digits are 11 of the 17 characters, against six others that can make a
    // text invalid.
    const char alphabet[] = "0123456789.eE+- 9";
    std::mt19937 rng(99);
    int parsed = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string t;
        int len = 1 + static_cast<int>(rng() % 50);
        // The array size includes the terminating zero, which the subtraction keeps out of the
        // texts.
        for (int k = 0; k < len; ++k) t += alphabet[rng() % (sizeof alphabet - 1)];
        int scale = static_cast<int>(rng() % 20) - 4;
        SQL_NUMERIC_STRUCT n{}, again{};
        // Skips malformed texts and values too large for 38 digits. Rounded ones are kept, since
        // the round trip starts from the stored value.
        if (string_to_numeric(t.c_str(), &n, 38, scale) < 0) continue;
        ++parsed;
        char buf[NUMERIC_TEXT_SIZE];
        ASSERT_EQ(numeric_to_string(&n, buf, sizeof buf), NUM_SUCCESS);
        // The printed text already has the requested scale, so the second parse has nothing to
        // round and must be NUM_SUCCESS, not NUM_PRECISION_LOST.
        ASSERT_EQ(string_to_numeric(buf, &again, 38, scale), NUM_SUCCESS) << t << " -> " << buf;
        ASSERT_EQ(numeric_compare(&n, &again), 0) << t << " -> " << buf;
    }
    // If nearly all texts were rejected, the loop would pass without checking much; this demands a
    // minimum of real round trips.
    EXPECT_GT(parsed, 100);
}
