// Numeric functions. Arguments are read as doubles or integers; results are
// doubles except where the function table gives INTEGER (CEILING, FLOOR,
// SIGN, MOD, INT) or the argument's own type (ABS, CCUR).
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "engine/functions_internal.h"
#include "support/numeric.h"

namespace cv_fn {
namespace {

// The base type picks the branch so that the result keeps the argument's own type; a type without
// a case of its own is read as a double and returned as one.
ValuePtr fn_abs(Call& c) {
    const Value& v = c.arg(0);
    switch (get_base_type(v.data_type)) {
        case VALUE_TYPE_INTEGER:
        case VALUE_TYPE_BIT:
            // Widening to 64 bits first gives the absolute value of -2147483648 a representation;
            // int_result then raises 22003 because 2147483648 does not fit a 32-bit result.
            return c.int_result(std::llabs(static_cast<long long>(c.integer(0))));
        case VALUE_TYPE_BIGINT: {
            int64_t i = c.bigint(0);
            // The smallest 64-bit value has no positive counterpart, so negating it below would
            // overflow.
            if (i == INT64_MIN) raise("22003", "Numeric value out of range");
            ValuePtr out = c.make();
            set_value_to_bigint(out.get(), i < 0 ? -i : i);
            return out;
        }
        case VALUE_TYPE_NUMERIC: {
            SQL_NUMERIC_STRUCT n;
            if (get_numeric_from_value(&v, &n) < 0) domain_error();
            // SQL_NUMERIC_STRUCT holds the magnitude apart from the sign, and sign 1 means
            // positive, so setting it is enough and precision and scale stay as they were.
            n.sign = 1;
            ValuePtr out = c.make();
            set_value_to_numeric(out.get(), &n);
            return out;
        }
        default:
            return c.double_result(std::fabs(c.dbl(0)));
    }
}

// Numeric arguments are copied whole, so a NUMERIC or BIGINT does not lose digits by passing
// through a double. Other types are converted to a double.
ValuePtr fn_ccur(Call& c) {
    const Value& v = c.arg(0);
    switch (get_base_type(v.data_type)) {
        case VALUE_TYPE_INTEGER:
        case VALUE_TYPE_DOUBLE:
        case VALUE_TYPE_BIGINT:
        case VALUE_TYPE_NUMERIC: {
            ValuePtr out = c.make();
            if (copy_value(out.get(), &v) != 0) throw std::bad_alloc();
            return out;
        }
        default:
            return c.double_result(c.dbl(0));
    }
}

ValuePtr fn_acos(Call& c) {
    double x = c.dbl(0);
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    if (!(x >= -1 && x <= 1)) domain_error();
    return c.double_result(std::acos(x));
}
ValuePtr fn_asin(Call& c) {
    double x = c.dbl(0);
    if (!(x >= -1 && x <= 1)) domain_error();
    return c.double_result(std::asin(x));
}
ValuePtr fn_atan(Call& c) {
    return c.double_result(std::atan(c.dbl(0)));
}
ValuePtr fn_atan2(Call& c) {
    // Argument 0 is the y coordinate and argument 1 the x, the order std::atan2 takes; ATAN2(1, 0)
    // is pi/2.
    return c.double_result(std::atan2(c.dbl(0), c.dbl(1)));
}
ValuePtr fn_cos(Call& c) {
    return c.double_result(std::cos(c.dbl(0)));
}
ValuePtr fn_sin(Call& c) {
    return c.double_result(std::sin(c.dbl(0)));
}
ValuePtr fn_tan(Call& c) {
    return c.double_result(std::tan(c.dbl(0)));
}
ValuePtr fn_exp(Call& c) {
    return c.double_result(std::exp(c.dbl(0)));
}
ValuePtr fn_cot(Call& c) {
    double t = std::tan(c.dbl(0));
    // The cotangent is computed as 1/tan, so a zero tangent, as for COT(0), has to be stopped
    // before the division.
    if (t == 0) domain_error();
    return c.double_result(1 / t);
}
ValuePtr fn_log(Call& c) {
    double x = c.dbl(0);
    // Zero, negative numbers and NaN all fail x > 0, so the logarithm is taken of positive values
    // only.
    if (!(x > 0)) domain_error();
    return c.double_result(std::log(x));
}
ValuePtr fn_log10(Call& c) {
    double x = c.dbl(0);
    if (!(x > 0)) domain_error();
    return c.double_result(std::log10(x));
}
ValuePtr fn_sqrt(Call& c) {
    double x = c.dbl(0);
    if (x < 0 || std::isnan(x)) domain_error();
    return c.double_result(std::sqrt(x));
}

// A double made a 32-bit integer result; 22003 outside the range.
ValuePtr whole(Call& c, double d) {
    // The range test must come before the cast, since converting a double that does not fit the
    // integer type is undefined. Both limits are exact as doubles, and NaN fails the test as well.
    if (!(d >= INT_MIN && d <= INT_MAX)) raise("22003", "Numeric value out of range");
    return c.int_result(static_cast<int64_t>(d));
}

ValuePtr fn_ceiling(Call& c) {
    return whole(c, std::ceil(c.dbl(0)));
}
ValuePtr fn_floor(Call& c) {
    return whole(c, std::floor(c.dbl(0)));
}
ValuePtr fn_sign(Call& c) {
    double x = c.dbl(0);
    return c.int_result(x > 0 ? 1 : x < 0 ? -1 : 0);
}

// INT takes its argument unevaluated, so it is evaluated here and its null tested before the value
// is read. Truncation goes toward zero: INT(-2.7) is -2, where FLOOR(-2.7) is -3.
ValuePtr fn_int(Call& c) {
    ValuePtr v = c.evaluate(0);
    if (v->isnull) return c.null_of(VALUE_TYPE_INTEGER);
    return whole(c, std::trunc(get_double_from_value(v.get())));
}

ValuePtr fn_mod(Call& c) {
    int a = c.integer(0), b = c.integer(1);
    if (b == 0) raise("22012", "Division by zero");
    if (b == -1) return c.int_result(0);  // INT_MIN % -1 would trap
    // The remainder takes the sign of the dividend: MOD(-7, 3) is -1 and MOD(7, -3) is 1.
    return c.int_result(a % b);
}

ValuePtr fn_pi(Call& c) {
    return c.double_result(std::numbers::pi);
}
ValuePtr fn_degrees(Call& c) {
    return c.double_result(c.dbl(0) * 180 / std::numbers::pi);
}
ValuePtr fn_radians(Call& c) {
    return c.double_result(c.dbl(0) * std::numbers::pi / 180);
}

// The exponent is read as an integer and may be negative: POWER(2, -1) is 0.5.
ValuePtr fn_power(Call& c) {
    return c.double_result(std::pow(c.dbl(0), static_cast<double>(c.integer(1))));
}

// A seed argument restarts the C library generator, whose state is shared by the whole process, so
// it also affects later calls without a seed. The result is the raw std::rand() number, from 0 to
// RAND_MAX, not a fraction below 1.
ValuePtr fn_rand(Call& c) {
    if (c.has(0)) std::srand(static_cast<unsigned>(c.integer(0)));
    return c.double_result(static_cast<double>(std::rand()));
}

// x scaled by 10^n, operated on, and scaled back (dividing by a power of ten
// rather than multiplying by its inverse keeps 2.34 exactly 2.34).
double rescale(double x, int n, double (*op)(double)) {
    // A negative n works to the left of the decimal point. ROUND(1234.5, -2) divides by 100 to get
    // 12.345, rounds that to 12 and multiplies back to 1200. Splitting on the sign keeps p a
    // positive power of ten in both cases.
    if (n >= 0) {
        double p = std::pow(10.0, n);
        return op(x * p) / p;
    }
    double p = std::pow(10.0, -n);
    return op(x / p) * p;
}

// Adding 0.5 and taking the floor sends halves upward, toward positive infinity: ROUND(2.5, 0) is
// 3 and ROUND(-2.5, 0) is -2.
ValuePtr fn_round(Call& c) {
    return c.double_result(
        rescale(c.dbl(0), c.integer(1), [](double d) { return std::floor(d + 0.5); }));
}
// Digits past position n are dropped toward zero: TRUNCATE(-2.57, 1) scales to -25.7, cuts to -25
// and returns -2.5.
ValuePtr fn_truncate(Call& c) {
    return c.double_result(rescale(c.dbl(0), c.integer(1), [](double d) { return std::trunc(d); }));
}

// VAL(s): the number at the start of s, blanks ignored; "&H" and "&O" give
// hexadecimal and octal numbers (four digits or fewer read as 16 bits).
ValuePtr fn_val(Call& c) {
    std::string text = c.text(0);
    // The cut is made before blanks are removed, so blanks count toward the 4095 bytes.
    if (text.size() > 4095) text.resize(4095);
    std::string s;
    // Blanks inside the number go too, so "1 2" reads as 12.
    for (char ch : text)
        if (ch != ' ' && ch != '\t' && ch != '\n') s += ch;
    if (s.size() >= 2 && s[0] == '&' &&
        (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
        const bool hex = s[1] == 'H' || s[1] == 'h';
        size_t end = 2;
        // Digits are taken up to the first character that is not valid in the base: "&O178" reads
        // only "17", which is 15.
        while (end < s.size() && (hex ? std::isxdigit(static_cast<unsigned char>(s[end])) != 0
                                      : (s[end] >= '0' && s[end] <= '7')))
            ++end;
        std::string digits = s.substr(2, end - 2);
        if (digits.empty()) return c.double_result(0);
        errno = 0;
        long v = std::strtol(digits.c_str(), nullptr, hex ? 16 : 8);
        // Up to four digits are reinterpreted as a signed 16-bit number: "&HFFFF" gives -1, while
        // the five digits of "&H0FFFF" give 65535.
        if (digits.size() <= 4) v = static_cast<int16_t>(static_cast<uint16_t>(v));
        return c.double_result(static_cast<double>(v));
    }
    size_t end = 0;
    if (end < s.size() && (s[end] == '-' || s[end] == '+')) ++end;
    // Only digits and points are collected, so an exponent is not read and "1e5" gives 1. With
    // several points strtod stops at the second: "1.2.3" gives 1.2.
    while (end < s.size() && (std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == '.'))
        ++end;
    std::string number = s.substr(0, end);
    // Text that does not start like a number leaves nothing to convert and gives 0; a sign on its
    // own also gives 0.
    return c.double_result(number.empty() ? 0 : std::strtod(number.c_str(), nullptr));
}

// Each row ties a function table number to its implementation, so a number here has to agree with
// that table.
const Implementation numeric_functions_table[] = {
    {0, fn_abs},        // ABS
    {1, fn_acos},       // ACOS
    {3, fn_asin},       // ASIN
    {4, fn_atan},       // ATAN
    {5, fn_atan2},      // ATAN2
    {7, fn_ceiling},    // CEILING
    {12, fn_cos},       // COS
    {13, fn_cot},       // COT
    {22, fn_degrees},   // DEGREES
    {24, fn_exp},       // EXP
    {26, fn_floor},     // FLOOR
    {34, fn_log},       // LOG
    {35, fn_log10},     // LOG10
    {38, fn_mod},       // MOD
    {43, fn_pi},        // PI
    {45, fn_power},     // POWER
    {47, fn_radians},   // RADIANS
    {48, fn_rand},      // RAND
    {52, fn_round},     // ROUND
    {55, fn_sign},      // SIGN
    {56, fn_sin},       // SIN
    {59, fn_sqrt},      // SQRT
    {61, fn_tan},       // TAN
    {64, fn_truncate},  // TRUNCATE
    {69, fn_ccur},      // CCUR
    {71, fn_val},       // VAL
    {76, fn_int},       // INT
};

}  // namespace

std::span<const Implementation> numeric_functions() {
    // The span points at a table with static storage, so it stays valid after the return.
    return numeric_functions_table;
}

}  // namespace cv_fn
