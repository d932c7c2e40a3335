// Exact decimal arithmetic over SQL_NUMERIC_STRUCT.
//
// A numeric is unpacked into (negative, magnitude, scale) with a 512-bit
// magnitude: wide enough that aligning two 38-digit operands whose scales are
// 76 apart, a full product, or a dividend shifted for a 38-digit quotient are
// all exact (10^154 < 2^512). Each operation computes the exact result (or, for
// division, the exactly rounded quotient) and only then fits it back into 38
// digits, so a value is rounded at most once.
#include "support/numeric.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int WORDS = 8;
constexpr int MAX_DIGITS = 154;  // 10^154 still fits in 512 bits
// A negative scale stands for trailing zeros: magnitude 5 at scale -3 is 5000.
constexpr int MIN_SCALE = -NUMERIC_MAX_PRECISION;
constexpr int MAX_SCALE = NUMERIC_MAX_PRECISION;

using u128 = unsigned __int128;

// An unsigned integer in 64-bit words, lowest word first.
struct Wide {
    uint64_t w[WORDS] = {};
};

bool is_zero(const Wide& a) {
    for (uint64_t x : a.w)
        if (x) return false;
    return true;
}

int cmp(const Wide& a, const Wide& b) {
    // The highest word that differs decides.
    for (int i = WORDS - 1; i >= 0; --i) {
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    }
    return 0;
}

// A carry out of the top word is dropped, so the sum has to stay below 2^512.
Wide add(const Wide& a, const Wide& b) {
    Wide r;
    u128 carry = 0;
    for (int i = 0; i < WORDS; ++i) {
        u128 s = static_cast<u128>(a.w[i]) + b.w[i] + carry;
        r.w[i] = static_cast<uint64_t>(s);
        carry = s >> 64;
    }
    return r;
}

// a - b with a >= b.
Wide sub(const Wide& a, const Wide& b) {
    Wide r;
    uint64_t borrow = 0;
    for (int i = 0; i < WORDS; ++i) {
        uint64_t x = a.w[i] - b.w[i];
        // A word borrows from the next when it is smaller than its counterpart, or when the two
        // are equal and a borrow comes in from below (x is 0, borrow is 1).
        uint64_t nb = (a.w[i] < b.w[i]) || (x < borrow) ? 1 : 0;
        r.w[i] = x - borrow;
        borrow = nb;
    }
    return r;
}

Wide mul_small(const Wide& a, uint64_t m) {
    Wide r;
    u128 carry = 0;
    for (int i = 0; i < WORDS; ++i) {
        // The largest possible product plus carry is still below 2^128, so no bits are lost.
        u128 p = static_cast<u128>(a.w[i]) * m + carry;
        r.w[i] = static_cast<uint64_t>(p);
        carry = p >> 64;
    }
    return r;
}

// Product truncated to 512 bits; callers keep operands small enough.
Wide mul(const Wide& a, const Wide& b) {
    Wide r;
    for (int i = 0; i < WORDS; ++i) {
        if (!a.w[i]) continue;
        u128 carry = 0;
        for (int j = 0; i + j < WORDS; ++j) {
            // Even with all inputs at their maximum this sum is exactly 2^128 - 1, so the word
            // already in r and the carry can be added in one step.
            u128 p = static_cast<u128>(a.w[i]) * b.w[j] + r.w[i + j] + carry;
            r.w[i + j] = static_cast<uint64_t>(p);
            carry = p >> 64;
        }
    }
    return r;
}

Wide divmod_small(const Wide& a, uint64_t d, uint64_t* rem) {
    Wide q;
    u128 r = 0;
    for (int i = WORDS - 1; i >= 0; --i) {
        u128 cur = (r << 64) | a.w[i];
        // r is smaller than d from the round before, so the partial quotient fits in 64 bits.
        q.w[i] = static_cast<uint64_t>(cur / d);
        r = cur % d;
    }
    if (rem) *rem = static_cast<uint64_t>(r);
    return q;
}

// Position of the highest set bit counted from 1, or 0 for zero. The zero test also matters
// because __builtin_clzll is undefined for 0.
int bit_length(const Wide& a) {
    for (int i = WORDS - 1; i >= 0; --i)
        if (a.w[i]) return i * 64 + 64 - __builtin_clzll(a.w[i]);
    return 0;
}

Wide shl1(const Wide& a) {
    Wide r;
    for (int i = WORDS - 1; i > 0; --i) r.w[i] = (a.w[i] << 1) | (a.w[i - 1] >> 63);
    r.w[0] = a.w[0] << 1;
    return r;
}

// Schoolbook binary long division; d must not be zero.
Wide divmod(const Wide& a, const Wide& d, Wide* rem) {
    // A divisor of one word, as 10^n is up to n = 19, can be handled a word at a time, which is
    // much faster than the bit loop below.
    bool small = true;
    for (int i = 1; i < WORDS; ++i)
        if (d.w[i]) small = false;
    if (small) {
        uint64_t r = 0;
        Wide q = divmod_small(a, d.w[0], &r);
        if (rem) {
            *rem = Wide{};
            rem->w[0] = r;
        }
        return q;
    }
    Wide q, r;
    // Brings down one bit of a at a time, highest first. r is below d before each round, so after
    // the shift a single subtraction is enough to bring it below d again.
    for (int bit = bit_length(a) - 1; bit >= 0; --bit) {
        r = shl1(r);
        r.w[0] |= (a.w[bit / 64] >> (bit % 64)) & 1;
        if (cmp(r, d) >= 0) {
            r = sub(r, d);
            q.w[bit / 64] |= uint64_t{1} << (bit % 64);
        }
    }
    if (rem) *rem = r;
    return q;
}

const Wide* pow10_table() {
    // The initializer of a local static runs once, even when several threads arrive together. The
    // array is static too, so the pointer stays valid.
    static const auto table = [] {
        static Wide t[MAX_DIGITS + 1];
        t[0].w[0] = 1;
        for (int i = 1; i <= MAX_DIGITS; ++i) t[i] = mul_small(t[i - 1], 10);
        return t;
    }();
    return table;
}

// n is not checked and must lie in 0..MAX_DIGITS; callers bound it beforehand.
const Wide& pow10(int n) {
    return pow10_table()[n];
}

int digit_count(const Wide& a) {
    if (is_zero(a)) return 0;
    // 1233 / 4096 approximates log10(2), so t is an estimate of the digit count that the
    // comparison with 10^t settles. For 999 (10 bits) t is 3 and 999 < 1000 gives 3 digits; for
    // 1000, also 10 bits, it gives 4.
    int t = (bit_length(a) * 1233) >> 12;
    if (t > MAX_DIGITS) t = MAX_DIGITS;
    return (cmp(a, pow10(t)) < 0 ? t - 1 : t) + 1;
}

// The value is mag / 10^scale with the sign kept apart: 12.5 is magnitude 125 at scale 1.
struct Dec {
    bool negative = false;
    Wide mag;
    int scale = 0;
};

Dec unpack(const SQL_NUMERIC_STRUCT* n) {
    Dec d;
    // val holds the magnitude lowest byte first: byte 9, for example, lands in word 1, shifted by
    // 8 bits.
    for (int i = 0; i < SQL_MAX_NUMERIC_LEN; ++i)
        d.mag.w[i / 8] |= static_cast<uint64_t>(n->val[i]) << (8 * (i % 8));
    // In the struct, sign 0 means negative and 1 positive. A zero is never taken as negative,
    // whatever its sign field says.
    d.negative = n->sign == 0 && !is_zero(d.mag);
    d.scale = n->scale;
    return d;
}

// d must already fit 38 digits and the scale range.
void pack(const Dec& d, int precision, SQL_NUMERIC_STRUCT* out) {
    std::memset(out, 0, sizeof *out);
    for (int i = 0; i < SQL_MAX_NUMERIC_LEN; ++i)
        out->val[i] = static_cast<SQLCHAR>(d.mag.w[i / 8] >> (8 * (i % 8)));
    out->sign = d.negative && !is_zero(d.mag) ? 0 : 1;
    out->scale = static_cast<SQLSCHAR>(d.scale);
    out->precision = static_cast<SQLCHAR>(precision);
}

// Removes n low digits with rounding half away from zero; *lost is set when a
// non-zero digit went.
void round_off(Dec& d, int n, bool* lost) {
    if (n <= 0) return;
    d.scale -= n;
    int digits = digit_count(d.mag);
    // With more digits to drop than there are, the value is below a tenth of the new unit and
    // rounds to zero; this also keeps a large n away from the power table. When n equals digits
    // the code must go on, since 7 with one digit dropped rounds up to 1.
    if (n > digits) {
        if (!is_zero(d.mag)) *lost = true;
        d.mag = Wide{};
        return;
    }
    Wide r;
    // Dropping one digit of 1235 gives 123 with rest 5, which reaches the half and becomes 124.
    // The sign plays no part, so negative values round away from zero as well.
    Wide q = divmod(d.mag, pow10(n), &r);
    if (!is_zero(r)) *lost = true;
    // half of 10^n is 5 * 10^(n-1)
    if (cmp(r, mul_small(pow10(n - 1), 5)) >= 0) q = add(q, pow10(0));
    d.mag = q;
}

bool valid_scale(int scale) {
    return scale >= MIN_SCALE && scale <= MAX_SCALE;
}

// Zero, negative or too large a precision stands for the full 38 digits.
int normal_precision(int precision) {
    return precision <= 0 || precision > NUMERIC_MAX_PRECISION ? NUMERIC_MAX_PRECISION : precision;
}

// Fits d to exactly precision p and scale s (p in 1..38, s in -38..38).
int fit(Dec& d, int p, int s, bool lost) {
    // Zero fits at any scale, so it just takes the one asked for.
    if (is_zero(d.mag)) {
        d.negative = false;
        d.scale = s;
        return lost ? NUM_PRECISION_LOST : NUM_SUCCESS;
    }
    // Whole digits the value needs; rounding may add one more, hence + 1.
    int whole = digit_count(d.mag) - d.scale;
    // Turns away values that are clearly too big before any scaling: 123456 into precision 4,
    // scale 0 has 6 whole digits against a limit of 5. Overflow means that even 38 digits would
    // not do at this scale, truncated that only p is too small. Whatever passes has at most p + 1
    // digits after scaling up, so the multiplication stays well within the working width.
    if (whole > p - s + 1)
        return whole > NUMERIC_MAX_PRECISION - s + 1 ? NUM_OVERFLOW : NUM_TRUNCATED;
    if (s >= d.scale) {
        d.mag = mul(d.mag, pow10(s - d.scale));
        d.scale = s;
    } else {
        round_off(d, d.scale - s, &lost);
    }
    // Count again, because rounding can carry: 9.99 into precision 2, scale 1 becomes 10.0, which
    // has three digits.
    int digits = digit_count(d.mag);
    if (digits > NUMERIC_MAX_PRECISION) return NUM_OVERFLOW;
    if (digits > p) return NUM_TRUNCATED;
    // A small negative value such as -0.004 at scale 2 has been rounded to zero and must lose its
    // sign.
    if (is_zero(d.mag)) d.negative = false;
    return lost ? NUM_PRECISION_LOST : NUM_SUCCESS;
}

// Fits an exact arithmetic result into 38 digits: fractional digits may be
// rounded away down to scale min(0, scale); the scale stays in -38..38.
int fit_result(Dec& d, bool lost) {
    // The product of two values in the scale range can have a scale of up to 76, or down to -76
    // for the next case.
    if (d.scale > MAX_SCALE) round_off(d, d.scale - MAX_SCALE, &lost);
    if (d.scale < MIN_SCALE) {
        if (digit_count(d.mag) + (MIN_SCALE - d.scale) > NUMERIC_MAX_PRECISION + 1)
            return NUM_OVERFLOW;
        d.mag = mul(d.mag, pow10(MIN_SCALE - d.scale));
        d.scale = MIN_SCALE;
    }
    // Only fractional digits may be given up. A 40-digit result at scale 5 drops 2 digits and ends
    // at scale 3; a 39-digit result at scale 0 would lose a whole digit and overflows.
    int floor_scale = std::min(0, d.scale);
    for (int pass = 0; pass < 2; ++pass) {
        int digits = digit_count(d.mag);
        if (digits <= NUMERIC_MAX_PRECISION) break;
        int n = digits - NUMERIC_MAX_PRECISION;
        if (d.scale - n < floor_scale) return NUM_OVERFLOW;
        round_off(d, n, &lost);  // a carry can add a digit; the next pass drops an exact 0
    }
    if (digit_count(d.mag) > NUMERIC_MAX_PRECISION) return NUM_OVERFLOW;
    if (is_zero(d.mag)) d.negative = false;
    return lost ? NUM_PRECISION_LOST : NUM_SUCCESS;
}

int finish(Dec& d, int precision, int scale, bool lost, SQL_NUMERIC_STRUCT* out) {
    int p = normal_precision(precision);
    // A scale above the precision is refused, so a value like 0.001 needs a precision of at least
    // 3.
    if (!valid_scale(scale) || scale > p) return NUM_INVALID;
    int rc = fit(d, p, scale, lost);
    // A negative code returns before out is written; a loss of precision still delivers the
    // rounded value if its code is not negative.
    if (rc < 0) return rc;
    pack(d, p, out);
    return rc;
}

// A fixed set of characters, so the result does not depend on the locale as isspace would.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Parses decimal text into d; keeps up to 120 significant digits exactly and
// remembers in *lost whether non-zero digits beyond them were dropped.
int parse(const char* text, size_t len, Dec& d, bool* lost) {
    constexpr int KEEP = 120;
    size_t i = 0;
    while (i < len && is_space(text[i])) ++i;
    if (i < len && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
    int kept = 0, frac = 0;
    long extra_whole = 0;  // whole digits beyond KEEP: each one is a factor of 10
    bool any = false, point = false;
    for (; i < len; ++i) {
        char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        any = true;
        int digit = c - '0';
        // Leading zeros do not use up kept digits, but those after the point still count for the
        // scale: ".005" ends with one kept digit and frac 3.
        if (kept == 0 && digit == 0) {
            if (point) ++frac;
            continue;
        }
        if (kept < KEEP) {
            d.mag = add(mul_small(d.mag, 10), Wide{{static_cast<uint64_t>(digit)}});
            ++kept;
            if (point) ++frac;
        } else if (point) {
            if (digit) *lost = true;
        } else {
            ++extra_whole;
        }
    }
    if (!any) return NUM_INVALID;
    long exponent = 0;
    if (i < len && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool neg = false;
        if (i < len && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
        // An exponent mark needs at least one digit after it; "1e" and "1e+" are invalid.
        if (i >= len || text[i] < '0' || text[i] > '9') return NUM_INVALID;
        // The value stops growing once it reaches 100000, so a long run of digits cannot overflow,
        // yet the digits are still consumed. The limit lies far beyond the range test below.
        for (; i < len && text[i] >= '0' && text[i] <= '9'; ++i)
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
        if (neg) exponent = -exponent;
    }
    while (i < len && is_space(text[i])) ++i;
    // Anything left after the trailing spaces, as in "12x", makes the whole text invalid.
    if (i != len) return NUM_INVALID;
    // For "12.5e3" the magnitude is 125, frac is 1 and the exponent 3, so the scale is -2 and the
    // value 12500.
    long scale = static_cast<long>(frac) - extra_whole - exponent;
    // Zero is zero under any exponent; without this "0e9999" would be reported as an overflow.
    if (is_zero(d.mag)) scale = 0;
    // Far outside any representable range: report now, before shifting.
    if (scale < -1000) return NUM_OVERFLOW;
    // With at most 120 digits kept, the value is below 10^-880 and becomes zero.
    if (scale > 1000) {
        *lost = true;
        d.mag = Wide{};
        scale = 0;
    }
    d.scale = static_cast<int>(scale);
    if (is_zero(d.mag)) d.negative = false;
    return NUM_SUCCESS;
}

// Brings a struct's scale into -38..38: finer values are rounded to 38
// fractional digits, coarser ones multiplied out (false when that would
// exceed the working width).
bool tame(Dec& d, bool* lost) {
    // The struct stores its scale in a signed byte, so values outside -38..38 can arrive here.
    if (d.scale > MAX_SCALE) round_off(d, d.scale - MAX_SCALE, lost);
    if (d.scale < MIN_SCALE) {
        if (is_zero(d.mag)) {
            d.scale = 0;
        } else {
            if (digit_count(d.mag) + (MIN_SCALE - d.scale) > 2 * NUMERIC_MAX_PRECISION + 1)
                return false;
            // Adds the missing zeros to the magnitude: 5 at scale -40 becomes 500 at scale -38.
            d.mag = mul(d.mag, pow10(MIN_SCALE - d.scale));
            d.scale = MIN_SCALE;
        }
    }
    return true;
}

Dec from_int64(int64_t v) {
    Dec d;
    d.negative = v < 0;
    // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude 2^63 has no signed
    // counterpart.
    uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    d.mag.w[0] = m;
    return d;
}

int signed_cmp(const Dec& a, const Dec& b) {
    bool az = is_zero(a.mag), bz = is_zero(b.mag);
    // Zeros are equal whatever their scales, so 0 and 0.00 compare as the same.
    if (az && bz) return 0;
    int sa = az ? 0 : (a.negative ? -1 : 1);
    int sb = bz ? 0 : (b.negative ? -1 : 1);
    if (sa != sb) return sa < sb ? -1 : 1;
    // Same sign, both non-zero: compare magnitudes.
    int ea = digit_count(a.mag) - a.scale, eb = digit_count(b.mag) - b.scale;
    int mc;
    // ea and eb count the digits before the decimal point: 12.5 has 3 - 1 = 2 and 9.75 has 3 - 2 =
    // 1, so 12.5 is larger without any multiplication. If they are equal, the scales differ by
    // exactly as much as the digit counts do, which keeps the shifts below small.
    if (ea != eb) {
        mc = ea < eb ? -1 : 1;
    } else if (a.scale >= b.scale) {
        mc = cmp(a.mag, mul(b.mag, pow10(a.scale - b.scale)));
    } else {
        mc = cmp(mul(a.mag, pow10(b.scale - a.scale)), b.mag);
    }
    // Among negative values the one with the larger magnitude is the smaller.
    return sa > 0 ? mc : -mc;
}

// Exact sum of a and (negated when subtract) b at the larger scale.
Dec add_dec(Dec a, Dec b, bool subtract) {
    if (subtract) b.negative = !b.negative;
    // Raising both to the finer scale loses nothing: 1.5 - 0.25 becomes 150 - 25 = 125 at scale 2,
    // which is 1.25.
    int scale = std::max(a.scale, b.scale);
    a.mag = mul(a.mag, pow10(scale - a.scale));
    b.mag = mul(b.mag, pow10(scale - b.scale));
    Dec r;
    r.scale = scale;
    if (a.negative == b.negative) {
        r.mag = add(a.mag, b.mag);
        r.negative = a.negative;
    } else if (cmp(a.mag, b.mag) >= 0) {
        // With opposite signs the smaller magnitude is taken from the larger, as sub requires, and
        // the result has the sign of the larger.
        r.mag = sub(a.mag, b.mag);
        r.negative = a.negative;
    } else {
        r.mag = sub(b.mag, a.mag);
        r.negative = b.negative;
    }
    return r;
}

// Computes an integer quotient at a chosen target scale. A remainder that is rounded off does not
// set lost, so 1/3 counts as a success; lost is set only when the target scale had to be lowered.
int divide(const Dec& a, const Dec& b, Dec& r, bool* lost) {
    if (is_zero(b.mag)) return NUM_DIVISION_BY_ZERO;
    r.negative = a.negative != b.negative;
    int target = std::min(MAX_SCALE, std::max(a.scale + b.scale, NUMERIC_MIN_DIVISION_SCALE));
    for (int attempt = 0; attempt < 2; ++attempt) {
        // quotient = a.mag * 10^k / b.mag at scale target
        int k = target - a.scale + b.scale;
        // With target 6, 1/3 is computed as 1000000 / 3 = 333333 with rest 1, read as 0.333333. If
        // k is negative, the divisor is scaled up instead, so both stay integers.
        Wide num = a.mag, den = b.mag;
        if (k >= 0)
            num = mul(num, pow10(k));
        else
            den = mul(den, pow10(-k));
        Wide rem;
        Wide q = divmod(num, den, &rem);
        int digits = digit_count(q);
        // Too many digits: lower the scale by the excess and divide again from the operands.
        // Rounding the quotient already found would round twice. A reduction below scale 0 would
        // cost whole digits, hence the overflow.
        if (digits > NUMERIC_MAX_PRECISION && attempt == 0) {
            int reduced = target - (digits - NUMERIC_MAX_PRECISION);
            if (reduced < std::min(0, target)) return NUM_OVERFLOW;
            target = reduced;
            *lost = true;
            continue;
        }
        // Round half away from zero: 2 * rem >= den.
        if (!is_zero(rem) && cmp(shl1(rem), den) >= 0) q = add(q, pow10(0));
        r.mag = q;
        r.scale = target;
        return NUM_SUCCESS;
    }
    return NUM_OVERFLOW;
}

// c is a three-way comparison result, of which only the sign counts. truth may be null, and an
// unknown op leaves it unset.
int truth_of(int op, int c, int* truth) {
    int t;
    switch (op) {
        case NUM_OP_LT:
            t = c < 0;
            break;
        case NUM_OP_GT:
            t = c > 0;
            break;
        case NUM_OP_GTE:
            t = c >= 0;
            break;
        case NUM_OP_LTE:
            t = c <= 0;
            break;
        case NUM_OP_EQ:
            t = c == 0;
            break;
        case NUM_OP_NE:
            t = c != 0;
            break;
        default:
            return NUM_INVALID;
    }
    if (truth) *truth = t;
    return NUM_SUCCESS;
}

}  // namespace

int create_numeric(const char* text, int length, int precision, int scale,
                   SQL_NUMERIC_STRUCT* out) {
    if (!text || !out) return NUM_INVALID;
    // Any negative length means NUL-terminated text, not just SQL_NTS.
    size_t len = length == SQL_NTS || length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    Dec d;
    bool lost = false;
    int rc = parse(text, len, d, &lost);
    if (rc != NUM_SUCCESS) return rc;
    if (d.scale > MAX_SCALE) round_off(d, d.scale - MAX_SCALE, &lost);
    return finish(d, precision, scale, lost, out);
}

int string_to_numeric(const char* text, SQL_NUMERIC_STRUCT* out, int precision, int scale) {
    return create_numeric(text, SQL_NTS, precision, scale, out);
}

int numeric_to_string(const SQL_NUMERIC_STRUCT* num, char* buf, int size) {
    if (!num || !buf || size <= 0) return NUM_OVERFLOW;
    Dec d = unpack(num);
    char digits[MAX_DIGITS + 2];
    int n = 0;
    Wide m = d.mag;
    // Digits come out lowest first, which is why the loops below run backwards. Zero yields none
    // and is handled on its own.
    while (!is_zero(m)) {
        uint64_t r = 0;
        m = divmod_small(m, 10, &r);
        digits[n++] = static_cast<char>('0' + r);
    }
    char text[MAX_DIGITS * 2 + 8];
    int t = 0;
    if (n == 0) {
        text[t++] = '0';
        // zero keeps its fractional digits: 0.00 at scale 2
        if (d.scale > 0 && d.scale <= MAX_DIGITS) {
            text[t++] = '.';
            for (int i = 0; i < d.scale; ++i) text[t++] = '0';
        }
    } else {
        if (d.negative) text[t++] = '-';
        if (d.scale <= 0) {
            for (int i = n - 1; i >= 0; --i) text[t++] = digits[i];
            for (int i = 0; i < -d.scale && i < MAX_DIGITS; ++i) text[t++] = '0';
        } else {
            // whole is the number of digits before the point. 1234 at scale 2 has whole 2 and
            // prints 12.34; 5 at scale 3 has whole -2, so "0." is followed by two zeros and the 5,
            // giving 0.005.
            int whole = n - d.scale;
            if (whole <= 0) {
                text[t++] = '0';
            } else {
                for (int i = n - 1; i >= n - whole; --i) text[t++] = digits[i];
            }
            text[t++] = '.';
            for (int i = 0; i < -whole; ++i) text[t++] = '0';
            for (int i = std::min(n, d.scale) - 1; i >= 0; --i) text[t++] = digits[i];
        }
    }
    text[t] = '\0';
    // The text needs t + 1 bytes. A shorter buffer still gets the leading characters and a NUL,
    // but the caller must not use them as the value.
    if (t >= size) {
        std::memcpy(buf, text, static_cast<size_t>(size - 1));
        buf[size - 1] = '\0';
        return NUM_OVERFLOW;
    }
    std::memcpy(buf, text, static_cast<size_t>(t) + 1);
    return NUM_SUCCESS;
}

int int_to_numeric(int value, SQL_NUMERIC_STRUCT* out, int precision, int scale) {
    return bigint_to_numeric(value, out, precision, scale);
}

int bigint_to_numeric(int64_t value, SQL_NUMERIC_STRUCT* out, int precision, int scale) {
    if (!out) return NUM_INVALID;
    Dec d = from_int64(value);
    return finish(d, precision, scale, false, out);
}

int double_to_numeric(double value, SQL_NUMERIC_STRUCT* out, int precision, int scale) {
    if (!out) return NUM_INVALID;
    if (!std::isfinite(value)) return NUM_OVERFLOW;
    char text[64];
    // Takes the first of 15, 16 or 17 significant digits that reads back as the same double, so
    // 0.1 becomes 0.1 and not a long tail of binary noise. 17 digits always suffice for a double,
    // so that round needs no check.
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
        if (digits == 17 || std::strtod(text, nullptr) == value) break;
    }
    return create_numeric(text, SQL_NTS, precision, scale, out);
}

// Drops the fraction towards zero, unlike the rounding done by numeric_rescale: 7.9 gives 7 and
// -7.9 gives -7, both reported as a loss of precision.
int numeric_to_bigint(const SQL_NUMERIC_STRUCT* num, int64_t* out) {
    if (!num || !out) return NUM_INVALID;
    Dec d = unpack(num);
    bool lost = false;
    if (d.scale > 0) {
        Wide r;
        if (d.scale > MAX_DIGITS) {
            lost = !is_zero(d.mag);
            d.mag = Wide{};
        } else {
            d.mag = divmod(d.mag, pow10(d.scale), &r);
            lost = !is_zero(r);
        }
    } else if (d.scale < 0) {
        // No int64_t has more than 19 digits, so longer values are refused before the
        // multiplication.
        if (digit_count(d.mag) - d.scale > 19) return NUM_OVERFLOW;
        d.mag = mul(d.mag, pow10(-d.scale));
    }
    for (int i = 1; i < WORDS; ++i)
        if (d.mag.w[i]) return NUM_OVERFLOW;
    uint64_t m = d.mag.w[0];
    // The negative side reaches one further: magnitude 2^63 is valid only as INT64_MIN.
    uint64_t limit = d.negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (m > limit) return NUM_OVERFLOW;
    *out = d.negative ? static_cast<int64_t>(0 - m) : static_cast<int64_t>(m);
    return lost ? NUM_PRECISION_LOST : NUM_SUCCESS;
}

int numeric_to_int(const SQL_NUMERIC_STRUCT* num, int* out) {
    if (!out) return NUM_INVALID;
    int64_t v = 0;
    // Null num is caught in this call. The narrower range is tested afterwards, and out is written
    // only when both succeed.
    int rc = numeric_to_bigint(num, &v);
    if (rc < 0) return rc;
    if (v < INT32_MIN || v > INT32_MAX) return NUM_OVERFLOW;
    *out = static_cast<int>(v);
    return rc;
}

int numeric_to_double(const SQL_NUMERIC_STRUCT* num, double* out) {
    if (!num || !out) return NUM_INVALID;
    char text[NUMERIC_TEXT_SIZE * 2];
    if (numeric_to_string(num, text, sizeof text) != NUM_SUCCESS) return NUM_OVERFLOW;
    errno = 0;
    double v = std::strtod(text, nullptr);
    // strtod also sets ERANGE for results too small for a normal double; only an infinite result
    // is refused.
    if (errno == ERANGE && std::isinf(v)) return NUM_OVERFLOW;
    *out = v;
    return NUM_SUCCESS;
}

int numeric_rescale(const SQL_NUMERIC_STRUCT* in, SQL_NUMERIC_STRUCT* out, int precision,
                    int scale) {
    if (!in || !out) return NUM_INVALID;
    // in is copied out completely before finish writes, so in and out may be the same struct.
    Dec d = unpack(in);
    bool lost = false;
    if (!tame(d, &lost)) return NUM_OVERFLOW;
    return finish(d, precision, scale, lost, out);
}

int numeric_compare(const SQL_NUMERIC_STRUCT* a, const SQL_NUMERIC_STRUCT* b) {
    // signed_cmp only shifts by the scale difference of values of equal
    // magnitude order, so any struct scale is safe here.
    return signed_cmp(unpack(a), unpack(b));
}

int numeric_is_zero(const SQL_NUMERIC_STRUCT* num) {
    // Looks at the magnitude only; sign, scale and precision do not matter.
    for (SQLCHAR b : num->val)
        if (b) return 0;
    return 1;
}

void numeric_negate(SQL_NUMERIC_STRUCT* num) {
    // Zero always gets the positive sign, so no negative zero arises.
    if (numeric_is_zero(num))
        num->sign = 1;
    else
        num->sign = num->sign ? 0 : 1;
}

int numeric_operation(int op, const SQL_NUMERIC_STRUCT* left, const SQL_NUMERIC_STRUCT* right,
                      SQL_NUMERIC_STRUCT* result, int* truth) {
    if (!left) return NUM_INVALID;
    // Unary minus comes before the test of right, which may be null here. The copy keeps precision
    // and scale.
    if (op == NUM_OP_UMINUS) {
        if (!result) return NUM_INVALID;
        *result = *left;
        numeric_negate(result);
        return NUM_SUCCESS;
    }
    if (!right) return NUM_INVALID;
    Dec a = unpack(left), b = unpack(right);
    bool lost = false;
    // Comparisons come before tame, so they see the operands unrounded, and they need no result
    // struct. The range test relies on the comparison codes lying together between NUM_OP_LT and
    // NUM_OP_NE.
    if (op >= NUM_OP_LT && op <= NUM_OP_NE) return truth_of(op, signed_cmp(a, b), truth);
    if (!tame(a, &lost) || !tame(b, &lost)) return NUM_OVERFLOW;
    if (!result) return NUM_INVALID;
    Dec r;
    int precision;
    switch (op) {
        case NUM_OP_PLUS:
        case NUM_OP_MINUS:
            r = add_dec(a, b, op == NUM_OP_MINUS);
            precision = std::max(left->precision, right->precision);
            break;
        case NUM_OP_MULT:
            // Scales add up as magnitudes multiply: 1.5 * 0.25 is 15 * 25 = 375 at scale 1 + 2,
            // which is 0.375.
            r.mag = mul(a.mag, b.mag);
            r.negative = a.negative != b.negative;
            r.scale = a.scale + b.scale;
            precision = left->precision + right->precision;
            break;
        case NUM_OP_DIV: {
            int rc = divide(a, b, r, &lost);
            if (rc != NUM_SUCCESS) return rc;
            precision = left->precision + right->precision;
            break;
        }
        default:
            return NUM_INVALID;
    }
    int rc = fit_result(r, lost);
    if (rc < 0) return rc;
    // The precision taken from the operands may be too small: 99 + 1 with precision 2 on both
    // sides gives 100 and needs 3. Counting the scale keeps the precision from falling below the
    // number of fractional digits.
    precision = std::max({precision, digit_count(r.mag), r.scale, 1});
    pack(r, std::min(precision, NUMERIC_MAX_PRECISION), result);
    return rc;
}

int bigint_operation(int op, int64_t left, int64_t right, int64_t* result) {
    if (!result) return NUM_INVALID;
    int64_t r = 0;
    switch (op) {
        case NUM_OP_PLUS:
            // The builtins report overflow without the undefined behavior of a plain signed
            // operation.
            if (__builtin_add_overflow(left, right, &r)) return NUM_OVERFLOW;
            break;
        case NUM_OP_MINUS:
            if (__builtin_sub_overflow(left, right, &r)) return NUM_OVERFLOW;
            break;
        case NUM_OP_MULT:
            if (__builtin_mul_overflow(left, right, &r)) return NUM_OVERFLOW;
            break;
        case NUM_OP_DIV:
            if (right == 0) return NUM_DIVISION_BY_ZERO;
            // The quotient would be 2^63, one more than int64_t can hold.
            if (left == INT64_MIN && right == -1) return NUM_OVERFLOW;
            // Integer division truncates towards zero: -7 / 2 is -3.
            r = left / right;
            break;
        case NUM_OP_UMINUS:
            if (left == INT64_MIN) return NUM_OVERFLOW;
            r = -left;
            break;
        default: {
            // Whatever is not arithmetic is tried as a comparison, whose truth value is stored in
            // result as 0 or 1. Unknown codes come back from truth_of as invalid and leave result
            // untouched.
            int c = left < right ? -1 : left > right ? 1 : 0;
            int t = 0;
            int rc = truth_of(op, c, &t);
            if (rc != NUM_SUCCESS) return rc;
            r = t;
        }
    }
    *result = r;
    return NUM_SUCCESS;
}
