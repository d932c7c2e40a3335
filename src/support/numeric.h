// Exact decimal numbers.
//
// Numerics are kept in the ODBC SQL_NUMERIC_STRUCT: a 128-bit little-endian
// magnitude in val[], sign 1 for positive and 0 for negative, and a scale
// (digits after the point; a negative scale counts tens before it, so scale
// -2 and magnitude 5 is 500). Up to 38 significant digits. Arithmetic is done
// on 256-bit integers, so every step is exact until a result is fitted back
// into 38 digits; nothing ever passes through a double unless the caller asks
// for a double.
//
// Result codes (every function that can fail returns one):
//   NUM_SUCCESS         the value is exact;
//   NUM_PRECISION_LOST  low-order digits (after the point) were rounded away
//                       to fit the scale; the value is still right to the
//                       digits kept (a warning: fractional truncation);
//   NUM_TRUNCATED       high-order digits do not fit the precision asked for
//                       (an error: numeric value out of range);
//   NUM_OVERFLOW        the value does not fit the representation at all
//                       (more than 38 digits, or beyond int/bigint/double).
// Two further codes: NUM_INVALID for text that is not a number and
// NUM_DIVISION_BY_ZERO.
//
// Rounding: fitting a value to fewer fractional digits rounds half away from
// zero; conversion to an integer drops the fraction (towards zero), as C does.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>

enum NumericResult {
    NUM_SUCCESS = 0,
    NUM_PRECISION_LOST = 1,
    NUM_TRUNCATED = -1,
    NUM_OVERFLOW = -2,
    NUM_INVALID = -3,
    NUM_DIVISION_BY_ZERO = -4,
};

// Operation codes of numeric_operation and bigint_operation: the same numbers
// as the parser's OPERATOR_* codes, so the evaluator passes its own code.
enum NumericOperator {
    NUM_OP_PLUS = 1,
    NUM_OP_MINUS = 2,
    NUM_OP_MULT = 4,
    NUM_OP_DIV = 5,
    NUM_OP_UMINUS = 6,
    NUM_OP_LT = 7,
    NUM_OP_GT = 8,
    NUM_OP_GTE = 9,
    NUM_OP_LTE = 10,
    NUM_OP_EQ = 11,
    NUM_OP_NE = 12,
};

constexpr int NUMERIC_MAX_PRECISION = 38;
// Room for any numeric_to_string text: sign, 38 digits, point, leading "0",
// up to 38 zeros for a negative scale, terminating NUL.
constexpr int NUMERIC_TEXT_SIZE = 84;
// Scale of a quotient when the operands' scales add up to less.
constexpr int NUMERIC_MIN_DIVISION_SCALE = 6;

// Parses decimal text: optional spaces, sign, digits with at most one point,
// an optional exponent (e/E, sign, digits), optional spaces. The result gets
// the given precision and scale (precision <= 0 means 38); extra fractional
// digits are rounded (NUM_PRECISION_LOST), too many whole digits give
// NUM_TRUNCATED. length may be SQL_NTS.
[[nodiscard]] int create_numeric(const char* text, int length, int precision, int scale,
                                 SQL_NUMERIC_STRUCT* out);
// The same for a NUL-terminated text.
[[nodiscard]] int string_to_numeric(const char* text, SQL_NUMERIC_STRUCT* out, int precision,
                                    int scale);
// Plain decimal text: "-12.50", "0.05", "1200" for magnitude 12 at scale -2.
// Returns NUM_SUCCESS, or NUM_OVERFLOW when size is too small (the text is
// then cut and still NUL-terminated when size > 0).
[[nodiscard]] int numeric_to_string(const SQL_NUMERIC_STRUCT* num, char* buf, int size);

[[nodiscard]] int int_to_numeric(int value, SQL_NUMERIC_STRUCT* out, int precision, int scale);
[[nodiscard]] int bigint_to_numeric(int64_t value, SQL_NUMERIC_STRUCT* out, int precision,
                                    int scale);
// The double's shortest text that reads back to the same double, then as text.
[[nodiscard]] int double_to_numeric(double value, SQL_NUMERIC_STRUCT* out, int precision,
                                    int scale);
// Drops the fraction (NUM_PRECISION_LOST when it was not zero); NUM_OVERFLOW
// outside the target's range (*out untouched).
[[nodiscard]] int numeric_to_int(const SQL_NUMERIC_STRUCT* num, int* out);
[[nodiscard]] int numeric_to_bigint(const SQL_NUMERIC_STRUCT* num, int64_t* out);
// Correctly rounded nearest double.
[[nodiscard]] int numeric_to_double(const SQL_NUMERIC_STRUCT* num, double* out);

// Fits a numeric to another precision and scale (in may equal out).
[[nodiscard]] int numeric_rescale(const SQL_NUMERIC_STRUCT* in, SQL_NUMERIC_STRUCT* out,
                                  int precision, int scale);
// <0, 0, >0 as a is less than, equal to or greater than b (any scales).
int numeric_compare(const SQL_NUMERIC_STRUCT* a, const SQL_NUMERIC_STRUCT* b);
int numeric_is_zero(const SQL_NUMERIC_STRUCT* num);
void numeric_negate(SQL_NUMERIC_STRUCT* num);

// Arithmetic and comparison. For NUM_OP_PLUS/MINUS the result scale is the
// larger scale, for MULT the sum of the scales, for DIV the sum of the scales
// but at least NUMERIC_MIN_DIVISION_SCALE (the quotient rounded at that scale);
// when the exact result needs more than 38 digits, fractional digits are
// rounded away (NUM_PRECISION_LOST) and, when that is not enough,
// NUM_OVERFLOW. UMINUS negates left (right may be null). The comparison codes
// store 1 or 0 in *truth and leave result alone (result may then be null).
[[nodiscard]] int numeric_operation(int op, const SQL_NUMERIC_STRUCT* left,
                                    const SQL_NUMERIC_STRUCT* right, SQL_NUMERIC_STRUCT* result,
                                    int* truth);

// 64-bit integer arithmetic and comparison with overflow detection:
// NUM_OVERFLOW (result untouched) when the true result does not fit,
// NUM_DIVISION_BY_ZERO for a zero divisor; division truncates. Comparison
// codes store 1 or 0 in *result.
[[nodiscard]] int bigint_operation(int op, int64_t left, int64_t right, int64_t* result);
