// Arithmetic, concatenation and comparison of values, the text forms of
// dates and times met in comparisons, and the keys of values in look-up
// trees.
//
// Equality of doubles: two numbers of which one is a double are equal when
// they agree to six decimals (both printed with "%f"), so that sums such as
// 0.1 + 0.2 equal 0.3. "<>" is the exact negation of that "=", never a
// separate exact test: otherwise 0.1 + 0.2 = 0.3 and 0.1 + 0.2 <> 0.3 would
// both hold, and NOT (a = b), which the parser turns into a <> b, would
// contradict a = b.
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "engine/eval_internal.h"
#include "support/datetime.h"
#include "support/numeric.h"

namespace cv_eval {

namespace {

// Computes arithmetic and comparisons on two values, reads date and time text, and turns values
// into byte keys for look-up trees. compare() answers NULL first, then picks a route by the pair
// of types and reduces many pairs to a sign that truth_of_sign() maps to a truth value.
// arithmetic() tries concatenation, intervals, date shifts, exact numbers, 64-bit integers, plain
// integers and doubles in that order, so the earlier test decides for mixed operands. Failures
// leave through raise(), which does not return. value_key() rounds doubles as "=" does when asked
// for equality, and value_key_compare() orders such keys.
const char* unsupported_message(int op) {
    switch (op) {
        case OPERATOR_EQ:
            return "Unsupported type in equal compare";
        case OPERATOR_NE:
            return "Unsupported type in notequal compare";
        case OPERATOR_LT:
            return "Unsupported type in lessthan compare";
        case OPERATOR_LTE:
            return "Unsupported type in lessthaneq compare";
        case OPERATOR_GT:
            return "Unsupported type in greaterthan compare";
        default:
            return "Unsupported type in greaterthaneq compare";
    }
}

// The sign is that of left minus right: 3 against 5 gives -1, so <, <= and <> hold and the other
// three do not. The default branch stands for >=. UNKNOWN cannot come out of here, so NULL
// operands must be dealt with before the call.
int truth_of_sign(int op, int sign) {
    bool t;
    switch (op) {
        case OPERATOR_EQ:
            t = sign == 0;
            break;
        case OPERATOR_NE:
            t = sign != 0;
            break;
        case OPERATOR_LT:
            t = sign < 0;
            break;
        case OPERATOR_LTE:
            t = sign <= 0;
            break;
        case OPERATOR_GT:
            t = sign > 0;
            break;
        default:
            t = sign >= 0;
            break;
    }
    return t ? VALUE_BOOL_TRUE : VALUE_BOOL_FALSE;
}

int sign_of(double d) {
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

std::string fixed6(double d) {
    // The largest double has 309 digits before the point; with a sign, the point and six decimals
    // it still fits in 400 bytes, so no finite number is cut short.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%f", d);
    return buf;
}

// Strips an ODBC escape ("{d '...'}", "{ts '...'}", "{t '...'}") and blanks.
std::string literal_body(const std::string& text) {
    std::string s = text;
    auto trim = [](std::string& x) {
        size_t a = x.find_first_not_of(" \t");
        size_t b = x.find_last_not_of(" \t");
        x = a == std::string::npos ? std::string() : x.substr(a, b - a + 1);
    };
    trim(s);
    // For "{d '2024-02-29'}" the quotes are at 3 and 14, so the ten characters from position 4 are
    // kept. Text without braces passes through with its outer blanks removed.
    if (!s.empty() && s.front() == '{' && s.back() == '}') {
        size_t q1 = s.find('\''), q2 = s.rfind('\'');
        // Braces without two separate quotes give an empty body, which the parsers then reject
        // because they need at least one digit.
        if (q1 == std::string::npos || q2 <= q1) return {};
        s = s.substr(q1 + 1, q2 - q1 - 1);
        trim(s);
    }
    return s;
}

// Reads min_digits to max_digits decimal digits at p.
bool read_int(const char*& p, int min_digits, int max_digits, long* out) {
    long v = 0;
    int n = 0;
    // Stops after max_digits even when more digits follow; the caller's test of the next character
    // then fails. With a limit of 4, "20245-01-01" leaves p on the 5, which is not a separator.
    // The callers' small limits also keep v from overflowing.
    while (*p >= '0' && *p <= '9' && n < max_digits) {
        v = v * 10 + (*p++ - '0');
        ++n;
    }
    if (n < min_digits) return false;
    *out = v;
    return true;
}

// Leaves p behind the day instead of demanding the end of the text, so that a timestamp can go on
// with its time part. The callers check what follows. The fields of d are written before the
// validity test, so they may have changed when the result is false.
bool parse_date_part(const char*& p, SQL_DATE_STRUCT* d) {
    long y, m, day;
    if (!read_int(p, 1, 4, &y) || (*p != '-' && *p != '/')) return false;
    const char sep = *p++;
    // The second separator must equal the first: 2024/02/29 passes and 2024-02/29 does not. The
    // order of the tests matters, since p may step over the terminating zero here, but then the
    // function returns at once without reading further.
    if (!read_int(p, 1, 2, &m) || *p++ != sep || !read_int(p, 1, 2, &day)) return false;
    d->year = static_cast<SQLSMALLINT>(y);
    d->month = static_cast<SQLUSMALLINT>(m);
    d->day = static_cast<SQLUSMALLINT>(day);
    return date_is_valid(d) != 0;
}

bool parse_time_part(const char*& p, SQL_TIME_STRUCT* t, SQLUINTEGER* fraction) {
    long h, mi, s;
    if (!read_int(p, 1, 2, &h) || *p++ != ':' || !read_int(p, 1, 2, &mi) || *p++ != ':' ||
        !read_int(p, 1, 2, &s))
        return false;
    t->hour = static_cast<SQLUSMALLINT>(h);
    t->minute = static_cast<SQLUSMALLINT>(mi);
    t->second = static_cast<SQLUSMALLINT>(s);
    long frac = 0;
    // The fraction is scaled to nanoseconds: ".5" reads 5 with one digit and is padded with eight
    // zeros to 500000000. Digits after the ninth are skipped but still consumed, so that the
    // callers' end-of-text test can succeed.
    if (*p == '.') {
        ++p;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            if (digits < 9) {
                frac = frac * 10 + (*p - '0');
                ++digits;
            }
            ++p;
        }
        for (; digits < 9; ++digits) frac *= 10;
    }
    // A plain time has no field for the fraction, so parse_time_text passes null and the digits
    // are read and dropped.
    if (fraction) *fraction = static_cast<SQLUINTEGER>(frac);
    return time_is_valid(t) != 0;
}

}  // namespace

bool parse_date_text(const std::string& text, SQL_DATE_STRUCT* out) {
    std::string body = literal_body(text);
    const char* p = body.c_str();
    // Trailing characters make the text invalid, so "2024-02-29 12:30:00" is no date even though
    // its first part is one.
    return parse_date_part(p, out) && *p == '\0';
}

bool parse_time_text(const std::string& text, SQL_TIME_STRUCT* out) {
    std::string body = literal_body(text);
    const char* p = body.c_str();
    return parse_time_part(p, out, nullptr) && *p == '\0';
}

bool parse_timestamp_text(const std::string& text, SQL_TIMESTAMP_STRUCT* out) {
    std::string body = literal_body(text);
    const char* p = body.c_str();
    SQL_DATE_STRUCT d;
    if (!parse_date_part(p, &d)) return false;
    // A date without a time is accepted as midnight, because t and fraction keep these zeros when
    // the text ends after the day.
    SQL_TIME_STRUCT t{0, 0, 0};
    SQLUINTEGER fraction = 0;
    if (*p == ' ' || *p == 'T') {
        while (*p == ' ') ++p;
        if (*p == 'T') ++p;
        if (!parse_time_part(p, &t, &fraction)) return false;
    }
    // Here out is assigned after every check has passed, so a false result leaves the caller's
    // struct unchanged.
    if (*p != '\0') return false;
    *out = SQL_TIMESTAMP_STRUCT{d.year, d.month, d.day, t.hour, t.minute, t.second, fraction};
    return true;
}

// ---------------------------------------------------------------------------
// Comparisons.

int Evaluator::compare(int op, const Value& l, const Value& r) {
    // A NULL on either side gives UNKNOWN before any look at the types, so a pair that would
    // otherwise raise an unsupported-type error does not do so when one side is NULL.
    if (l.isnull || r.isnull) return VALUE_BOOL_UNKNOWN;
    const int lt = l.data_type, rt = r.data_type;
    const bool ln = is_number_type(lt), rn = is_number_type(rt);

    if (ln && rn) {
        // Exact decimals are compared without a detour through doubles, which could lose digits.
        // If a conversion or the operation fails, control drops to the tests below instead of
        // raising an error.
        if (lt == VALUE_TYPE_NUMERIC || rt == VALUE_TYPE_NUMERIC) {
            SQL_NUMERIC_STRUCT a, b;
            if (get_numeric_from_value(&l, &a) >= 0 && get_numeric_from_value(&r, &b) >= 0) {
                int t = 0;
                // Equality with a double keeps the six-decimal rule below.
                bool has_double = lt == VALUE_TYPE_DOUBLE || rt == VALUE_TYPE_DOUBLE;
                if (!(has_double && (op == OPERATOR_EQ || op == OPERATOR_NE))) {
                    // "<>" is computed as "=" and then inverted, which makes the two exact
                    // opposites. The bigint branch does the same.
                    int code = op == OPERATOR_NE ? OPERATOR_EQ : op;
                    if (numeric_operation(code, &a, &b, nullptr, &t) >= 0) {
                        if (op == OPERATOR_NE) t = !t;
                        return t ? VALUE_BOOL_TRUE : VALUE_BOOL_FALSE;
                    }
                }
            }
        }
        // Comparing as 64-bit integers keeps values apart that a double cannot: 9007199254740993
        // and 9007199254740992 become the same double. A double or numeric partner is excluded,
        // since its decimals would be lost.
        if ((lt == VALUE_TYPE_BIGINT || rt == VALUE_TYPE_BIGINT) && lt != VALUE_TYPE_DOUBLE &&
            rt != VALUE_TYPE_DOUBLE && lt != VALUE_TYPE_NUMERIC && rt != VALUE_TYPE_NUMERIC) {
            int64_t t = 0;
            int code = op == OPERATOR_NE ? OPERATOR_EQ : op;
            if (bigint_operation(code, get_bigint_from_value(&l), get_bigint_from_value(&r), &t) >=
                0) {
                if (op == OPERATOR_NE) t = !t;
                return t ? VALUE_BOOL_TRUE : VALUE_BOOL_FALSE;
            }
        }
        if (op == OPERATOR_EQ || op == OPERATOR_NE) {
            bool eq;
            if (lt != VALUE_TYPE_DOUBLE && rt != VALUE_TYPE_DOUBLE)
                eq = get_bigint_from_value(&l) == get_bigint_from_value(&r);
            else
                eq = fixed6(get_double_from_value(&l)) == fixed6(get_double_from_value(&r));
            // True when the operator and the finding agree: "=" with equal operands, or "<>" with
            // unequal ones.
            return (op == OPERATOR_EQ) == eq ? VALUE_BOOL_TRUE : VALUE_BOOL_FALSE;
        }
        // The ordering operators take the sign of the plain difference, without the six-decimal
        // rounding used for equality.
        return truth_of_sign(op, sign_of(get_double_from_value(&l) - get_double_from_value(&r)));
    }

    if (ln) {
        // A number against text that reads as a number.
        if (is_text_type(rt)) return truth_of_sign(op, compare_values(&l, &r));
        raise("HY000", unsupported_message(op));
    }

    const bool lc = is_text_type(lt) || is_binary_type(lt);
    const bool rc = is_text_type(rt) || is_binary_type(rt);
    // Turns the text side into the type of the other side, so the comparison is made between two
    // values of one kind and not between strings. Text that does not parse raises an error instead
    // of comparing as false: 'abc' against a DATE ends in "Invalid date value".
    auto as_datetime = [&](const Value& text, int type, Value& out) {
        std::string s = text_of(text);
        if (type == VALUE_TYPE_DATE) {
            SQL_DATE_STRUCT d;
            if (!parse_date_text(s, &d)) raise("22012", "Invalid date value");
            set_value_to_date(&out, &d);
        } else if (type == VALUE_TYPE_TIME) {
            SQL_TIME_STRUCT t;
            if (!parse_time_text(s, &t)) raise("22012", "Invalid time value");
            set_value_to_time(&out, &t);
        } else {
            SQL_TIMESTAMP_STRUCT ts;
            if (!parse_timestamp_text(s, &ts)) raise("22012", "Invalid timestamp value");
            set_value_to_timestamp(&out, &ts);
        }
    };

    if (lc) {
        if (rc || is_number_type(rt)) return truth_of_sign(op, compare_values(&l, &r));
        if (is_datetime_type(rt)) {
            // The parsed value is a zeroed local with its type tag set by hand, needed for this
            // one comparison and not taken from the evaluator's memory.
            Value parsed{};
            parsed.type = T_Value;
            as_datetime(l, rt, parsed);
            return truth_of_sign(op, compare_values(&parsed, &r));
        }
        raise("HY000", unsupported_message(op));
    }
    if (is_datetime_type(lt)) {
        if (rc) {
            Value parsed{};
            parsed.type = T_Value;
            // The mirror of the case above: the text is still the side converted, but it stays the
            // right operand, since swapping the two would reverse < and >.
            as_datetime(r, lt, parsed);
            return truth_of_sign(op, compare_values(&l, &parsed));
        }
        if (is_datetime_type(rt)) return truth_of_sign(op, compare_values(&l, &r));
        raise("HY000", unsupported_message(op));
    }
    if (is_interval_type(lt) && is_interval_type(rt))
        return truth_of_sign(op, compare_values(&l, &r));
    raise("HY000", unsupported_message(op));
}

// ---------------------------------------------------------------------------
// Arithmetic.

namespace {

[[noreturn]] void out_of_range() {
    Evaluator::raise("22003", "Numeric value out of range");
}

}  // namespace

ValuePtr Evaluator::concatenate(const Value& l, const Value& r) {
    // The result is typed as a string although no text is set, so NULL || 'a' does not turn into
    // 'a' and the caller still sees a string type.
    if (l.isnull || r.isnull) {
        ValuePtr v = new_value();
        v->data_type = VALUE_TYPE_STRING;
        return v;
    }
    std::string s = text_of(l) + text_of(r);
    ValuePtr v = new_value();
    if (set_value_to_string(v.get(), s.data(), static_cast<int>(s.size())) != 0)
        throw std::bad_alloc();
    return v;
}

ValuePtr Evaluator::move_datetime(int op, const Value& l, const Value& r) {
    // The date or time may stand on either side, as in d + 1 and 1 + d. arithmetic() lets a minus
    // through only with the date on the left, so negating the amount below cannot turn 1 - d into
    // d - 1.
    const bool left_is_time = is_datetime_type(l.data_type);
    const Value& when = left_is_time ? l : r;
    const Value& amount = left_is_time ? r : l;
    double n = get_double_from_value(&amount);
    if (op == OPERATOR_MINUS) n = -n;
    SQL_TIMESTAMP_STRUCT ts{};
    double seconds;
    switch (when.data_type) {
        case VALUE_TYPE_DATE:
            ts = SQL_TIMESTAMP_STRUCT{
                when.x.date.year, when.x.date.month, when.x.date.day, 0, 0, 0, 0};
            // For dates and timestamps the number counts days and may be fractional: a date plus
            // 1.5 moves by 129600 seconds, to noon of the next day. The result is a timestamp in
            // all three cases, so the half day is kept.
            seconds = n * 86400.0;
            break;
        case VALUE_TYPE_TIMESTAMP:
            ts = when.x.timestamp;
            seconds = n * 86400.0;
            break;
        default: {  // TIME: seconds, on the statement's date
            SQL_TIMESTAMP_STRUCT now = ctx_.statement_time();
            ts = SQL_TIMESTAMP_STRUCT{
                now.year,           now.month,          now.day, when.x.time.hour,
                when.x.time.minute, when.x.time.second, 0};
            seconds = n;
            break;
        }
    }
    // Years 1..9999 span less than 4e11 seconds; anything beyond cannot land.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12)
        raise("22008", "Datetime field overflow");
    // Truncation goes toward zero, so both parts share a sign: -1.25 seconds becomes -1 second and
    // -250000000 nanoseconds.
    double whole = std::trunc(seconds);
    auto nanos = static_cast<int64_t>(std::llround((seconds - whole) * 1e9));
    if (timestamp_add(&ts, static_cast<int64_t>(whole), nanos, 0) != 0)
        raise("22008", "Datetime field overflow");
    ValuePtr v = new_value();
    set_value_to_timestamp(v.get(), &ts);
    return v;
}

ValuePtr Evaluator::arithmetic(int op, const Value& l, const Value& r) {
    const int lt = l.data_type, rt = r.data_type;
    // This comes before the NULL test so that a NULL concatenation keeps its string type. A plus
    // with text on either side also joins, so '1' + 2 gives '12', while '6' * 2 goes on to the
    // double arithmetic at the end.
    if (op == OPERATOR_CONCAT || (op == OPERATOR_PLUS && (is_text_type(lt) || is_text_type(rt))))
        return concatenate(l, r);
    if (l.isnull || r.isnull) return null_value();

    // Tested ahead of the date case, so a date combined with an interval is handled by
    // interval_operation and not by move_datetime, which expects a number.
    if (is_interval_type(lt) || is_interval_type(rt)) {
        ValuePtr v = new_value();
        int rc = interval_operation(op, &l, &r, v.get());
        if (rc == NUM_DIVISION_BY_ZERO) raise("22012", "Division by zero");
        if (rc == NUM_OVERFLOW) raise("22015", "Interval field overflow");
        if (rc != 0) raise("HY000", "Unexpected type in eval expr");
        return v;
    }
    if ((is_datetime_type(lt) && is_number_type(rt) &&
         (op == OPERATOR_PLUS || op == OPERATOR_MINUS)) ||
        (is_number_type(lt) && is_datetime_type(rt) && op == OPERATOR_PLUS))
        return move_datetime(op, l, r);
    if (!is_number_type(lt) && !is_text_type(lt)) raise("HY000", "Unexpected type in eval expr");
    if (!is_number_type(rt) && !is_text_type(rt)) raise("HY000", "Unexpected type in eval expr");

    if ((lt == VALUE_TYPE_NUMERIC || rt == VALUE_TYPE_NUMERIC)) {
        SQL_NUMERIC_STRUCT a, b, res;
        if (get_numeric_from_value(&l, &a) >= 0 && get_numeric_from_value(&r, &b) >= 0) {
            int t = 0;
            int rc = numeric_operation(op, &a, &b, &res, &t);
            // Division by zero has its own SQLSTATE, so it is picked out before the general test
            // for negative codes reports a numeric overflow.
            if (rc == NUM_DIVISION_BY_ZERO) raise("22012", "Division by zero");
            if (rc < 0) out_of_range();
            ValuePtr v = new_value();
            set_value_to_numeric(v.get(), &res);
            return v;
        }
        // A double beyond the exact range: computed as doubles below.
    }
    if ((lt == VALUE_TYPE_BIGINT || rt == VALUE_TYPE_BIGINT) && lt != VALUE_TYPE_DOUBLE &&
        rt != VALUE_TYPE_DOUBLE && lt != VALUE_TYPE_NUMERIC && rt != VALUE_TYPE_NUMERIC) {
        int64_t res = 0;
        int rc = bigint_operation(op, get_bigint_from_value(&l), get_bigint_from_value(&r), &res);
        if (rc == NUM_DIVISION_BY_ZERO) raise("22012", "Division by zero");
        if (rc < 0) out_of_range();
        ValuePtr v = new_value();
        set_value_to_bigint(v.get(), res);
        return v;
    }
    const bool lint = lt == VALUE_TYPE_INTEGER || lt == VALUE_TYPE_BIT;
    const bool rint = rt == VALUE_TYPE_INTEGER || rt == VALUE_TYPE_BIT;
    if (lint && rint) {
        // Widening to 64 bits first means no 32-bit operation can overflow: the largest product is
        // 2^62, and INT_MIN / -1 gives 2147483648, which the range test then rejects. Division
        // truncates toward zero, so 7 / 2 is 3 and -7 / 2 is -3.
        int64_t a = l.x.ival, b = r.x.ival, res;
        switch (op) {
            case OPERATOR_PLUS:
                res = a + b;
                break;
            case OPERATOR_MINUS:
                res = a - b;
                break;
            case OPERATOR_MULT:
                res = a * b;
                break;
            case OPERATOR_DIV:
                if (b == 0) raise("22012", "Division by zero");
                res = a / b;
                break;
            default:
                raise("HY000", "Unexpected type in eval expr");
        }
        // The result stays an INTEGER and is not promoted to a wider type: 2147483647 + 1 raises
        // 22003.
        if (res < INT_MIN || res > INT_MAX) out_of_range();
        ValuePtr v = new_value();
        set_value_to_int(v.get(), static_cast<int>(res));
        return v;
    }
    double a = get_double_from_value(&l), b = get_double_from_value(&r), res;
    switch (op) {
        case OPERATOR_PLUS:
            res = a + b;
            break;
        case OPERATOR_MINUS:
            res = a - b;
            break;
        case OPERATOR_MULT:
            res = a * b;
            break;
        case OPERATOR_DIV:
            if (b == 0) raise("22012", "Division by zero");
            res = a / b;
            break;
        default:
            raise("HY000", "Unexpected type in eval expr");
    }
    ValuePtr v = new_value();
    set_value_to_double(v.get(), res);
    return v;
}

ValuePtr Evaluator::negate(const Value& v) {
    // Works on a copy, so the operand, which the caller still holds, keeps its sign.
    ValuePtr out = copy(v);
    if (out->isnull) return out;
    switch (out->data_type) {
        case VALUE_TYPE_INTEGER:
            // INT_MIN has no positive counterpart in 32 bits, and negating it would be undefined.
            // The BIGINT case guards its own minimum in the same way.
            if (out->x.ival == INT_MIN) out_of_range();
            out->x.ival = -out->x.ival;
            break;
        case VALUE_TYPE_DOUBLE:
            out->x.dval = -out->x.dval;
            break;
        case VALUE_TYPE_BIGINT:
            if (out->x.bigint == INT64_MIN) out_of_range();
            out->x.bigint = -out->x.bigint;
            break;
        case VALUE_TYPE_NUMERIC:
            numeric_negate(&out->x.numeric);
            break;
        case VALUE_TYPE_INTERVAL_YEAR:
        case VALUE_TYPE_INTERVAL_DAY:
            // An interval keeps its sign apart from its fields, so flipping the flag is enough.
            out->x.interval.interval_sign =
                out->x.interval.interval_sign == SQL_TRUE ? SQL_FALSE : SQL_TRUE;
            break;
        default:
            break;
    }
    return out;
}

}  // namespace cv_eval

// ---------------------------------------------------------------------------
// Keys.

std::string value_key(const Value& v, bool for_equality) {
    using namespace cv_eval;
    // All NULLs share this one-byte key and so fall together in a tree. No other key starts with a
    // zero byte, because each begins with a letter or a question mark.
    if (v.isnull) return std::string(1, '\0');
    const int t = get_base_type(v.data_type);
    std::string key;
    char buf[400];
    // The numeric types share the prefix N and one decimal spelling, so an integer 3 and a double
    // 3.0 both give "N3". The digits are not padded: "N10" sorts before "N9", so the byte order of
    // these keys is not numeric order.
    if (is_number_type(t)) {
        if (t == VALUE_TYPE_DOUBLE && for_equality) {
            // Six decimals, as "=" compares doubles; trailing zeros dropped so
            // that exact numbers of the same value meet the same key.
            std::snprintf(buf, sizeof buf, "%f", get_double_from_value(&v));
        } else {
            SQL_NUMERIC_STRUCT n;
            // Numbers that do not fit the exact form are printed with 17 significant digits,
            // enough to tell any two doubles apart.
            if (get_numeric_from_value(&v, &n) < 0 ||
                numeric_to_string(&n, buf, sizeof buf) != NUM_SUCCESS)
                std::snprintf(buf, sizeof buf, "%.17g", get_double_from_value(&v));
        }
        std::string s = buf;
        // Zeros are stripped only behind a decimal point: 2.500000 becomes 2.5 and 3.000000
        // becomes 3, but 100 stays. Exponent forms are left alone, since 1.5e+300 would lose
        // digits of its exponent.
        if (s.find('.') != std::string::npos && s.find_first_of("eE") == std::string::npos) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
        // A small negative such as -0.0000001 prints as -0.000000 and is trimmed to -0; it has to
        // meet the key of zero.
        if (s == "-0") s = "0";
        return "N" + s;
    }
    if (is_text_type(t) || is_binary_type(t)) {
        key = is_text_type(t) ? "S" : "B";
        if ((t == VALUE_TYPE_STRING || t == VALUE_TYPE_USER || t == VALUE_TYPE_WSTRING) &&
            v.x.sval) {
            // A length of zero or less means that the text is measured up to its terminating zero.
            key.append(v.x.sval,
                       v.length > 0 ? static_cast<size_t>(v.length) : std::strlen(v.x.sval));
        } else if (t == VALUE_TYPE_BINARY && v.x.sval) {
            // Binary data may contain zero bytes, so its stored length is used and not strlen.
            key.append(v.x.sval, static_cast<size_t>(v.binary_length));
        } else {
            // Long values are read whole.
            MemHandle pool = cv_mem_alloc_handle(nullptr);
            if (!pool) throw std::bad_alloc();
            // The text is copied into the key before the temporary pool that holds it is released.
            if (char* text = value_as_text(&v, pool)) key += text;
            cv_mem_release_handle(pool);
        }
        return key;
    }
    switch (t) {
        case VALUE_TYPE_DATE:
            // The fifteen zeros stand for six digits of time and nine of fraction, so a date gets
            // the key of the timestamp at its midnight. 2024-02-29 gives T020240229 followed by
            // those zeros. The fixed widths also make byte order chronological.
            std::snprintf(buf, sizeof buf, "T%05d%02u%02u000000000000000", v.x.date.year,
                          v.x.date.month, v.x.date.day);
            return buf;
        case VALUE_TYPE_TIMESTAMP: {
            const SQL_TIMESTAMP_STRUCT& ts = v.x.timestamp;
            std::snprintf(buf, sizeof buf, "T%05d%02u%02u%02u%02u%02u%09u", ts.year, ts.month,
                          ts.day, ts.hour, ts.minute, ts.second,
                          static_cast<unsigned>(ts.fraction));
            return buf;
        }
        case VALUE_TYPE_TIME:
            // Its own prefix keeps a time of day from meeting a date or timestamp key.
            std::snprintf(buf, sizeof buf, "C%02u%02u%02u", v.x.time.hour, v.x.time.minute,
                          v.x.time.second);
            return buf;
        case VALUE_TYPE_INTERVAL_YEAR:
            std::snprintf(buf, sizeof buf, "Y%" PRId64, interval_months(&v.x.interval));
            return buf;
        case VALUE_TYPE_INTERVAL_DAY: {
            int sp = v.interval_seconds_precision > 0 ? v.interval_seconds_precision
                                                      : DEFAULT_INTERVAL_SECONDS_PRECISION;
            // printf has no format for a 128-bit integer, so the count is printed through long
            // double without decimals.
            __int128 ns = interval_nanoseconds(&v.x.interval, sp);
            std::snprintf(buf, sizeof buf, "D%.0Lf", static_cast<long double>(ns));
            return buf;
        }
        default:
            std::snprintf(buf, sizeof buf, "?%d", t);
            return buf;
    }
}

// Gives a three-way result: bytes first, then length, so "Sab" comes before "Sabc". The lengths
// are passed in because keys can contain zero bytes, as the NULL key does, and string functions
// would stop there.
int value_key_compare(int len_a, const void* a, int len_b, const void* b) {
    int n = len_a < len_b ? len_a : len_b;
    int c = std::memcmp(a, b, static_cast<size_t>(n));
    if (c != 0) return c;
    return len_a < len_b ? -1 : len_a > len_b ? 1 : 0;
}
