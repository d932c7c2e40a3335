// CAST(expression AS type): the value of the operand in the target's value
// type, and the compatibility test validation uses for assignments.
//
// The target's precision and scale are its own, or 15 and 0 when it gives
// none. Numbers convert by value (integers truncate a fraction), text is
// parsed as a number, a date, time or timestamp (plain or as an ODBC escape),
// or an interval in the form of the target type ("-1-02", "3 04:05:06.5");
// a whole number sets a one-field interval; binary data is taken as the
// target's own binary form when it holds enough bytes. Character targets
// take the operand's text: CHAR(n) is padded with blanks to n characters.
#include "engine/cast.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/eval_internal.h"
#include "support/datetime.h"
#include "support/numeric.h"

namespace cv_eval {

namespace {

// Raised in two cases: a binary operand holds fewer bytes than the target needs, or the bytes of a
// stored interval name another interval type.
[[noreturn]] void underflow() {
    Evaluator::raise("HY000", "General error: Underflow in CAST");
}
// Raised for a BINARY(n) target alone, when the operand's bytes number more than n.
[[noreturn]] void overflow() {
    Evaluator::raise("HY000", "General error: Overflow in CAST");
}
// Like its neighbours it throws and never returns, so callers may leave a result variable
// unassigned on the failing path.
[[noreturn]] void out_of_range() {
    Evaluator::raise("22003", "Numeric value out of range");
}
[[noreturn]] void bad_datetime() {
    Evaluator::raise("22007", "Invalid datetime format");
}
[[noreturn]] void bad_number() {
    Evaluator::raise("22018", "Invalid character value for cast specification");
}

// Interval SQL types run from 101 to 113 and their codes from 1 to 13, so 110 (DAY TO SECOND)
// gives 10. 0 means the type is not an interval.
int interval_code(int sql_type) {
    return sql_type >= 101 && sql_type <= 113 ? sql_type - 100 : 0;
}

// Bytes of a binary operand, which must hold at least `need`.
const char* binary_bytes(const Value& v, size_t need) {
    // The length test comes before any read. The returned pointer points into the operand, so it
    // lasts only as long as the operand's value; callers copy from it with memcpy because nothing
    // guarantees its alignment.
    if (v.data_type != VALUE_TYPE_BINARY || !v.x.sval ||
        static_cast<size_t>(v.binary_length) < need)
        underflow();
    return v.x.sval;
}

// The value of a one-field interval, 0 for one of several fields.
int64_t interval_field_value(const Value& v) {
    // A DAY TO SECOND operand therefore casts to the number 0 instead of raising an error.
    int64_t n = 0;
    return interval_single_field(v.x.interval, &n) ? n : 0;
}

// The fields of each interval type, leading first: Y year, M month, D day,
// h hour, m minute, s second (with an optional fraction).
const char* interval_fields(int code) {
    // Indexed by interval code, so the order must follow the codes: entry 10 is "Dhms", DAY TO
    // SECOND. Entry 0 only fills the unused code.
    static const char* const fields[] = {"",   "Y",  "M",   "D",    "h",  "m",   "s",
                                         "YM", "Dh", "Dhm", "Dhms", "hm", "hms", "ms"};
    // An unknown code gives an empty field list, which parse_interval_text refuses.
    return code >= 1 && code <= 13 ? fields[code] : "";
}

// Parses interval text of the form its type takes ("-1-02" for YEAR TO
// MONTH, "3 04:05:06.5" for DAY TO SECOND, "90" for MINUTE): an optional
// sign, the leading field with at most `leading` digits, the other fields
// within their ranges. False when the text does not fit.
bool parse_interval_text(const std::string& text, int code, int leading, int seconds_precision,
                         SQL_INTERVAL_STRUCT* out) {
    // The loop below walks this list, so one parser serves all thirteen interval types.
    const char* fields = interval_fields(code);
    const size_t count = std::strlen(fields);
    if (count == 0) return false;
    const char* p = text.c_str();
    while (*p == ' ') ++p;
    bool negative = false;
    // A sign is consumed whichever it is, and only '-' is remembered. In "-1-02" the first '-' is
    // the sign and the second is the separator before the month.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    SQL_INTERVAL_STRUCT iv{};
    iv.interval_type = static_cast<SQLINTERVAL>(code);
    // The sign belongs to the whole interval; the fields themselves hold magnitudes.
    iv.interval_sign = negative ? SQL_TRUE : SQL_FALSE;
    for (size_t i = 0; i < count; ++i) {
        const char f = fields[i];
        if (i > 0) {
            // The separator depends on the field that follows: '-' before a month, one blank
            // between day and hour, ':' elsewhere. "3 04:05:06" read as "Dhms" meets a blank, then
            // ':' twice.
            const char sep = f == 'M' ? '-' : f == 'h' && fields[i - 1] == 'D' ? ' ' : ':';
            if (*p++ != sep) return false;
        }
        int digits = 0;
        uint64_t v = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + static_cast<uint64_t>(*p++ - '0');
            // Ten digits at most keeps the value below 10^10, so the 64-bit multiplication cannot
            // wrap. Leading zeros count as digits too.
            if (++digits > 10) return false;
        }
        // An empty field is refused, as in "1-" for YEAR TO MONTH.
        if (digits == 0) return false;
        if (i == 0) {
            // This counts digits, not size: with a leading precision of 2, both "100" and "007"
            // fail.
            if (leading > 0 && digits > leading) return false;
            // Ten digits can reach 9999999999, more than the 32-bit field holds, so this test must
            // precede the narrowing below.
            if (v > 0xFFFFFFFFu) return false;
        } else {
            // Only the fields after the first have natural limits: "90" is a valid MINUTE, but
            // "1:90" is not a valid HOUR TO MINUTE. Days need no limit here because they only ever
            // lead.
            const uint64_t limit = f == 'M' ? 11 : f == 'h' ? 23 : 59;
            if (v > limit) return false;
        }
        const auto u = static_cast<SQLUINTEGER>(v);
        switch (f) {
            case 'Y':
                iv.intval.year_month.year = u;
                break;
            case 'M':
                iv.intval.year_month.month = u;
                break;
            case 'D':
                iv.intval.day_second.day = u;
                break;
            case 'h':
                iv.intval.day_second.hour = u;
                break;
            case 'm':
                iv.intval.day_second.minute = u;
                break;
            // Seconds come last in every list that has them, so only here may a fraction follow.
            default: {
                iv.intval.day_second.second = u;
                if (*p == '.') {
                    ++p;
                    SQLUINTEGER fraction = 0;
                    int n = 0;
                    while (*p >= '0' && *p <= '9') {
                        // Digits beyond the precision are read but dropped, without rounding: with
                        // precision 6, ".1234567" gives 123456. The caller keeps the precision at
                        // 9 or less, so the fraction fits in 32 bits.
                        if (n < seconds_precision) {
                            fraction = fraction * 10 + static_cast<SQLUINTEGER>(*p - '0');
                            ++n;
                        }
                        ++p;
                    }
                    // The fraction counts units of the last digit of the precision, so short text
                    // is scaled up: ".5" with precision 6 becomes 500000.
                    for (; n < seconds_precision; ++n) fraction *= 10;
                    iv.intval.day_second.fraction = fraction;
                }
            }
        }
    }
    while (*p == ' ') ++p;
    // Anything but blanks after the last field fails the parse. The result is written only after
    // this test, so a failed parse leaves the caller's structure untouched.
    if (*p != '\0') return false;
    *out = iv;
    return true;
}

}  // namespace

// Chooses by the target's value type first and the operand's type second. Each branch brings the
// operand into one intermediate form (64-bit integer, double, numeric, timestamp, bytes or
// interval), then stores it in a new value. Failures leave by exception, so a partly filled result
// is never returned.
ValuePtr Evaluator::cast(const CastExpression& ce, const Value& operand) {
    const DataType* dt = ce.data_type;
    if (!dt) raise("HY000", "Unexpected type in eval expr");
    const int target_sql = dt->base_type;
    const int target = sql_to_value_type(target_sql);
    const int precision = dt->precision_scale ? dt->precision_scale->precision : 15;
    const int scale = dt->precision_scale ? dt->precision_scale->scale : 0;
    const int src = operand.data_type;

    ValuePtr out = new_value();
    // NULL is handled before any branch reads the operand's data. The result still carries the
    // target type, so later steps can tell what kind of NULL it is.
    if (operand.isnull) {
        out->data_type = target ? target : VALUE_TYPE_NULL;
        // Year-month and day-time value types each cover several interval types, so a NULL
        // interval also records which one it is.
        if (int code = interval_code(target_sql))
            out->x.interval.interval_type = static_cast<SQLINTERVAL>(code);
        return out;
    }
    // Long data passes through as a copy of the operand, so the result keeps the operand's value
    // type rather than taking the target's.
    if (target == VALUE_TYPE_LONGSTRING || target == VALUE_TYPE_LONGBINARY) return copy(operand);

    // Deferred in a lambda so that the text is built only in the branches that need it.
    auto text = [&]() { return text_of(operand); };
    switch (target) {
        case VALUE_TYPE_INTEGER:
        case VALUE_TYPE_BIT:
        case VALUE_TYPE_BIGINT: {
            int64_t n;
            if (is_number_type(src)) {
                // A number becomes a BIT through its truth value, not through the truncating
                // 64-bit conversion used for the other integer targets.
                if (target == VALUE_TYPE_BIT) {
                    set_value_to_int(out.get(),
                                     get_trivalue_from_value(&operand) == VALUE_BOOL_TRUE ? 1 : 0);
                    // BIT shares the int storage of INTEGER, so the type is set separately after
                    // the value is stored.
                    out->data_type = VALUE_TYPE_BIT;
                    return out;
                }
                if (src == VALUE_TYPE_DOUBLE) {
                    double d = get_double_from_value(&operand);
                    // The range test is negated so that NaN, for which both comparisons are false,
                    // is refused too.
                    if (!(d > -9.3e18 && d < 9.3e18)) out_of_range();
                }
                n = get_bigint_from_value(&operand);
            } else if (is_text_type(src)) {
                std::string s = text().substr(0, 128);
                // strtoll sets errno on overflow but never clears it, so an old ERANGE would
                // otherwise be taken for this conversion's.
                errno = 0;
                char* end = nullptr;
                long long v = std::strtoll(s.c_str(), &end, 10);
                // Only text with no leading number is refused: "abc" raises 22018, while "12.9"
                // and "12abc" both give 12.
                if (end == s.c_str()) bad_number();
                if (errno == ERANGE) out_of_range();
                n = v;
            } else if (src == VALUE_TYPE_BINARY) {
                // The bytes needed follow the target: 1 for BIT, 4 for INTEGER, 8 for BIGINT.
                // Extra bytes are ignored, fewer raise the underflow error.
                size_t need = target == VALUE_TYPE_BIT ? 1 : target == VALUE_TYPE_INTEGER ? 4 : 8;
                const char* b = binary_bytes(operand, need);
                if (need == 1) {
                    n = b[0] != 0;
                } else if (need == 4) {
                    int32_t i;
                    // The bytes are read in the machine's own order, matching what a cast from
                    // INTEGER to binary writes, and the sign carries over into the 64-bit value.
                    std::memcpy(&i, b, 4);
                    n = i;
                } else {
                    std::memcpy(&n, b, 8);
                }
            } else if (is_interval_type(src)) {
                n = interval_field_value(operand);
            } else {
                raise("HY000", "Unexpected type in eval expr");
            }
            if (target == VALUE_TYPE_BIGINT) {
                set_value_to_bigint(out.get(), n);
            } else if (target == VALUE_TYPE_BIT) {
                // Text, binary and interval operands arrive here as a 64-bit number, and any
                // nonzero one becomes 1: the text "5" gives 1.
                set_value_to_int(out.get(), n != 0 ? 1 : 0);
                out->data_type = VALUE_TYPE_BIT;
            } else {
                // Text keeps its low 32 bits; numbers out of range are an error.
                if (!is_text_type(src) && (n < INT_MIN || n > INT_MAX)) out_of_range();
                // The text "4294967297" is 2^32 + 1 and so becomes 1, while the same number as a
                // BIGINT has already raised 22003.
                set_value_to_int(out.get(), static_cast<int>(static_cast<uint32_t>(n)));
            }
            return out;
        }
        case VALUE_TYPE_DOUBLE: {
            double d;
            if (is_number_type(src)) {
                d = get_double_from_value(&operand);
            } else if (is_text_type(src)) {
                std::string s = text().substr(0, 128);
                char* end = nullptr;
                d = std::strtod(s.c_str(), &end);
                // As with integers, a leading number is enough: "1.5x" gives 1.5, and text without
                // one raises 22018.
                if (end == s.c_str()) bad_number();
            } else if (src == VALUE_TYPE_BINARY) {
                std::memcpy(&d, binary_bytes(operand, 8), 8);
            } else if (is_interval_type(src)) {
                d = static_cast<double>(interval_field_value(operand));
            } else {
                raise("HY000", "Unexpected type in eval expr");
            }
            set_value_to_double(out.get(), d);
            return out;
        }
        case VALUE_TYPE_NUMERIC: {
            SQL_NUMERIC_STRUCT n;
            // Each case sets rc and leaves the range check to the common test after the switch.
            int rc;
            switch (src) {
                case VALUE_TYPE_INTEGER:
                case VALUE_TYPE_BIT:
                    // BIT and INTEGER both keep their value in ival. The target's scale applies at
                    // once, so 12 cast to NUMERIC(5,2) becomes 12.00.
                    rc = int_to_numeric(operand.x.ival, &n, precision, scale);
                    break;
                case VALUE_TYPE_BIGINT:
                    rc = bigint_to_numeric(operand.x.bigint, &n, precision, scale);
                    break;
                case VALUE_TYPE_DOUBLE:
                    rc = double_to_numeric(operand.x.dval, &n, precision, scale);
                    break;
                case VALUE_TYPE_NUMERIC:
                    rc = numeric_rescale(&operand.x.numeric, &n, precision, scale);
                    break;
                case VALUE_TYPE_BINARY: {
                    std::memcpy(&n, binary_bytes(operand, sizeof n), sizeof n);
                    rc = NUM_SUCCESS;
                    break;
                }
                default:
                    if (is_text_type(src)) {
                        std::string s = text().substr(0, 128);
                        rc = create_numeric(s.c_str(), SQL_NTS, precision, scale, &n);
                        // Malformed text gets its own SQLSTATE here; a well-formed number that
                        // does not fit goes on to the common check and raises 22003.
                        if (rc == NUM_INVALID) bad_number();
                    } else if (is_interval_type(src)) {
                        rc = bigint_to_numeric(interval_field_value(operand), &n, precision, scale);
                    } else {
                        raise("HY000", "Unexpected type in eval expr");
                    }
            }
            // Only negative codes are failures; a positive one is accepted with the converted
            // number.
            if (rc < 0) out_of_range();
            set_value_to_numeric(out.get(), &n);
            out->precision = precision;
            out->scale = scale;
            return out;
        }
        case VALUE_TYPE_DATE:
        case VALUE_TYPE_TIME:
        case VALUE_TYPE_TIMESTAMP: {
            // Every source is first widened to a timestamp and then narrowed to the target, which
            // avoids one conversion per pair of types. Missing parts are zero, so a DATE cast to
            // TIMESTAMP falls at midnight.
            SQL_TIMESTAMP_STRUCT ts{};
            if (src == VALUE_TYPE_DATE) {
                ts = SQL_TIMESTAMP_STRUCT{
                    operand.x.date.year, operand.x.date.month, operand.x.date.day, 0, 0, 0, 0};
            } else if (src == VALUE_TYPE_TIMESTAMP) {
                ts = operand.x.timestamp;
            } else if (src == VALUE_TYPE_TIME) {
                // A clock time takes the statement's date.
                SQL_TIMESTAMP_STRUCT now = ctx_.statement_time();
                ts = SQL_TIMESTAMP_STRUCT{now.year,
                                          now.month,
                                          now.day,
                                          operand.x.time.hour,
                                          operand.x.time.minute,
                                          operand.x.time.second,
                                          0};
            } else if (is_text_type(src)) {
                std::string s = text();
                bool ok;
                // The target picks the parser, so text must have the target's form or one that its
                // parser accepts.
                if (target == VALUE_TYPE_DATE) {
                    SQL_DATE_STRUCT d;
                    ok = parse_date_text(s, &d);
                    ts = SQL_TIMESTAMP_STRUCT{d.year, d.month, d.day, 0, 0, 0, 0};
                } else if (target == VALUE_TYPE_TIME) {
                    SQL_TIME_STRUCT t;
                    ok = parse_time_text(s, &t);
                    ts = SQL_TIMESTAMP_STRUCT{0, 0, 0, t.hour, t.minute, t.second, 0};
                } else {
                    ok = parse_timestamp_text(s, &ts);
                }
                // Checked before anything is stored in the result, so fields from a failed parse
                // go no further.
                if (!ok) bad_datetime();
            } else if (src == VALUE_TYPE_BINARY) {
                // The bytes must be the target's own structure, since the three differ in layout:
                // a DATE's bytes, for example, are too few to be read as a TIMESTAMP.
                if (target == VALUE_TYPE_DATE) {
                    SQL_DATE_STRUCT d;
                    std::memcpy(&d, binary_bytes(operand, sizeof d), sizeof d);
                    ts = SQL_TIMESTAMP_STRUCT{d.year, d.month, d.day, 0, 0, 0, 0};
                } else if (target == VALUE_TYPE_TIME) {
                    SQL_TIME_STRUCT t;
                    std::memcpy(&t, binary_bytes(operand, sizeof t), sizeof t);
                    ts = SQL_TIMESTAMP_STRUCT{0, 0, 0, t.hour, t.minute, t.second, 0};
                } else {
                    std::memcpy(&ts, binary_bytes(operand, sizeof ts), sizeof ts);
                }
            } else {
                raise("HY000", "Unexpected type in eval expr");
            }
            if (target == VALUE_TYPE_DATE) {
                SQL_DATE_STRUCT d{ts.year, ts.month, ts.day};
                set_value_to_date(out.get(), &d);
            } else if (target == VALUE_TYPE_TIME) {
                // A TIME has no fraction, so the one in a timestamp is dropped here.
                SQL_TIME_STRUCT t{ts.hour, ts.minute, ts.second};
                set_value_to_time(out.get(), &t);
            } else {
                set_value_to_timestamp(out.get(), &ts);
            }
            return out;
        }
        case VALUE_TYPE_STRING: {
            std::string s = text();
            // The cut comes before the padding, so it limits the operand's text, not the blanks a
            // longer CHAR(n) adds.
            if (s.size() > 4096) s.resize(4096);
            // Both sides are compared as signed ints, so a length of zero or less adds nothing.
            // CHAR(5) of "ab" gets three blanks.
            if (target_sql == SQL_CHAR && dt->length > static_cast<int>(s.size()))
                s.append(static_cast<size_t>(dt->length) - s.size(), ' ');
            if (set_value_to_string(out.get(), s.data(), static_cast<int>(s.size())) != 0)
                throw std::bad_alloc();
            return out;
        }
        // Values are written as their memory image, in the machine's byte order. The binary
        // branches of the other targets read these same layouts, so sizes and structures here must
        // change together with those.
        case VALUE_TYPE_BINARY: {
            std::string bytes;
            switch (src) {
                case VALUE_TYPE_INTEGER:
                    bytes.assign(reinterpret_cast<const char*>(&operand.x.ival), 4);
                    break;
                case VALUE_TYPE_BIT:
                    // A BIT takes one byte, 0 or 1, to match the single byte read back for a BIT
                    // target.
                    bytes.assign(1, static_cast<char>(operand.x.ival != 0));
                    break;
                case VALUE_TYPE_DOUBLE:
                    bytes.assign(reinterpret_cast<const char*>(&operand.x.dval), 8);
                    break;
                case VALUE_TYPE_BIGINT:
                    bytes.assign(reinterpret_cast<const char*>(&operand.x.bigint), 8);
                    break;
                case VALUE_TYPE_BINARY:
                    bytes.assign(operand.x.sval ? operand.x.sval : "",
                                 static_cast<size_t>(operand.binary_length));
                    break;
                // The structures a binary operand is read back from.
                case VALUE_TYPE_NUMERIC:
                    bytes.assign(reinterpret_cast<const char*>(&operand.x.numeric),
                                 sizeof operand.x.numeric);
                    break;
                case VALUE_TYPE_DATE:
                    bytes.assign(reinterpret_cast<const char*>(&operand.x.date),
                                 sizeof operand.x.date);
                    break;
                case VALUE_TYPE_TIME:
                    bytes.assign(reinterpret_cast<const char*>(&operand.x.time),
                                 sizeof operand.x.time);
                    break;
                case VALUE_TYPE_TIMESTAMP:
                    bytes.assign(reinterpret_cast<const char*>(&operand.x.timestamp),
                                 sizeof operand.x.timestamp);
                    break;
                default:
                    if (!is_text_type(src)) raise("HY000", "Unexpected type in eval expr");
                    bytes = text();
            }
            // Too many bytes are an error, not cut, since half a number or structure would be
            // meaningless. An INTEGER fits BINARY(4) but raises for BINARY(2).
            if (target_sql == SQL_BINARY && dt->length > 0 &&
                static_cast<int>(bytes.size()) > dt->length)
                overflow();
            if (set_value_to_binary(out.get(), bytes.data(), static_cast<int>(bytes.size())) != 0)
                throw std::bad_alloc();
            return out;
        }
        case VALUE_TYPE_INTERVAL_YEAR:
        case VALUE_TYPE_INTERVAL_DAY: {
            const int code = interval_code(target_sql);
            // The qualifier's precisions: leading in length (SECOND(p, s): in
            // precision_scale), seconds in fpart.
            int leading = dt->length, seconds = dt->fpart;
            // SECOND is the one type with two precisions of its own: SECOND(3, 2) gives a leading
            // precision of 3 and 2 fraction digits.
            if (code == SQL_IS_SECOND && dt->precision_scale) {
                leading = dt->precision_scale->precision;
                seconds = dt->precision_scale->scale;
            }
            if (leading <= 0) leading = DEFAULT_INTERVAL_LEADING_PRECISION;
            // More than 9 digits would be finer than a nanosecond and could exceed the 32-bit
            // fraction field.
            if (seconds <= 0 || seconds > 9) seconds = DEFAULT_INTERVAL_SECONDS_PRECISION;
            out->interval_leading_precision = leading;
            out->interval_seconds_precision = seconds;
            SQL_INTERVAL_STRUCT iv{};
            int rc;
            if (is_interval_type(src)) {
                // Year-month and day-time intervals do not convert into each other, because a
                // month has no fixed number of days.
                if (is_interval_type(src) &&
                    (src == VALUE_TYPE_INTERVAL_YEAR) != (target == VALUE_TYPE_INTERVAL_YEAR))
                    raise("HY000", "Unexpected type in eval expr");
                // The operand's fraction can only be read with the operand's own precision: 5 is
                // half a second at precision 1, but five microseconds at precision 6.
                int sp = operand.interval_seconds_precision > 0
                             ? operand.interval_seconds_precision
                             : DEFAULT_INTERVAL_SECONDS_PRECISION;
                // Both kinds go through one common unit, months or nanoseconds, and are split
                // again for the target. "1-02" is 14 months, so it becomes 14 as a MONTH.
                rc =
                    target == VALUE_TYPE_INTERVAL_YEAR
                        ? interval_from_months(code, interval_months(&operand.x.interval), 0, &iv)
                        : interval_from_nanoseconds(
                              code, interval_nanoseconds(&operand.x.interval, sp), 0, seconds, &iv);
            } else if (is_text_type(src)) {
                // The first 256 characters, in the form of the target type.
                if (!parse_interval_text(text().substr(0, 256), code, leading, seconds, &iv))
                    raise("22015", "Interval field overflow");
                rc = 0;
            } else if (src == VALUE_TYPE_BINARY) {
                std::memcpy(&iv, binary_bytes(operand, sizeof iv), sizeof iv);
                // The structure names its own type, so the bytes of a DAY interval are not taken
                // for an HOUR.
                if (iv.interval_type != code) underflow();
                rc = 0;
            } else if (code >= SQL_IS_YEAR && code <= SQL_IS_SECOND && is_number_type(src)) {
                // A whole number sets the single field.
                int64_t n = get_bigint_from_value(&operand);
                // Indexed by interval code: DAY is 3, HOUR 4, MINUTE 5 and SECOND 6. The zeros for
                // YEAR and MONTH are never used, as those two take the branch below.
                static const int64_t unit_seconds[] = {0, 0, 0, 86400, 3600, 60, 1};
                if (code == SQL_IS_YEAR || code == SQL_IS_MONTH) {
                    rc = interval_from_months(code, code == SQL_IS_YEAR ? n * 12 : n, 0, &iv);
                } else {
                    // The first operand is widened before the multiplication, so the whole product
                    // is computed in 128 bits: 200000 days are about 1.7e19 nanoseconds, more than
                    // 64 signed bits hold.
                    rc = interval_from_nanoseconds(
                        code, static_cast<__int128>(n) * unit_seconds[code] * 1000000000, 0,
                        seconds, &iv);
                }
            } else {
                raise("HY000", "Unexpected type in eval expr");
            }
            // One check covers all the sources; text and binary set rc to 0 because they have
            // already raised their own errors.
            if (rc != 0) raise("22015", "Interval field overflow");
            set_value_to_interval_struct(out.get(), &iv);
            // Set after the structure is stored, so the result ends with the target's precisions
            // and not the operand's.
            out->interval_leading_precision = leading;
            out->interval_seconds_precision = seconds;
            return out;
        }
        default:
            raise("HY000", "Unexpected type in eval expr");
    }
}

}  // namespace cv_eval

// The boundary for callers outside the evaluator: the evaluation and allocation errors that cast()
// throws become diagnostics on the context and a null result. The caller owns the value returned.
Value* eval_cast(EvalContext& ctx, const CastExpression& ce, const Value& operand) {
    try {
        cv_eval::Evaluator ev(ctx, 0);
        return ev.cast(ce, operand).release();
    } catch (const cv_eval::EvalError& e) {
        // An error without an SQLSTATE posts nothing here; the null result alone reports it.
        if (e.sqlstate) cv_eval::post_eval_error(ctx, e.sqlstate, e.text);
    } catch (const std::bad_alloc&) {
        cv_eval::post_eval_error(ctx, "HY001", "Memory allocation error");
    }
    return nullptr;
}

// Answers 1 or 0 from the SQL types alone, with ltype as the source and rtype as the target. A 1
// says the pair is allowed, not that every value converts: text may still fail to parse in cast().
int can_cast_types(int ltype, int rtype) {
    auto is_char_or_binary = [](int t) {
        // The range -4 to -1 covers LONGVARBINARY, VARBINARY, BINARY and LONGVARCHAR.
        return t == SQL_CHAR || t == SQL_VARCHAR || (t >= -4 && t <= -1);
    };
    auto in = [](int t, std::initializer_list<int> set) {
        for (int s : set)
            if (s == t) return true;
        return false;
    };
    // Text and binary sources are accepted for every target, because whether they fit depends on
    // their content.
    if (is_char_or_binary(ltype)) return 1;
    // Codes 2 to 8 run from NUMERIC to DOUBLE; TINYINT and BIGINT have negative codes and are
    // tested by name.
    const bool numeric_source =
        (ltype >= 2 && ltype <= 8) || ltype == SQL_TINYINT || ltype == SQL_BIGINT;
    if (numeric_source || ltype == SQL_BIT) {
        if (in(rtype, {SQL_BIT, SQL_TINYINT, SQL_BIGINT, SQL_LONGVARBINARY, SQL_VARBINARY,
                       SQL_BINARY, SQL_LONGVARCHAR, SQL_CHAR, SQL_NUMERIC, SQL_DECIMAL, SQL_INTEGER,
                       SQL_SMALLINT, SQL_FLOAT, SQL_REAL, SQL_DOUBLE, SQL_VARCHAR}))
            return 1;
        // Types 101 to 106 are the one-field intervals, the only ones a plain number can set. A
        // BIT source is left out of this rule.
        return numeric_source && rtype >= 101 && rtype <= 106 ? 1 : 0;
    }
    // Dates, times and timestamps each have an older and a newer type code, and both are accepted
    // on either side.
    if (ltype == SQL_DATE || ltype == SQL_TYPE_DATE)
        return is_char_or_binary(rtype) ||
               in(rtype, {SQL_DATE, SQL_TIMESTAMP, SQL_TYPE_DATE, SQL_TYPE_TIMESTAMP});
    if (ltype == SQL_TIME || ltype == SQL_TYPE_TIME)
        return is_char_or_binary(rtype) ||
               in(rtype, {SQL_TIME, SQL_TIMESTAMP, SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP});
    if (ltype == SQL_TIMESTAMP || ltype == SQL_TYPE_TIMESTAMP)
        return is_char_or_binary(rtype) || in(rtype, {SQL_TIMESTAMP, SQL_TYPE_TIMESTAMP});
    // Interval sources end here, so they are answered 0 even for another interval type.
    return 0;
}
