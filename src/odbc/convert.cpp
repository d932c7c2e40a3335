// Conversion of engine values into application buffers: the conversion
// matrix and its converters. See convert.h for the interface and the order of
// calls; the matrix (TARGETS below) is the one place that says which value
// class converts to which C type.
#include "odbc/convert.h"

#include <cerrno>
#include <cfloat>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dal/dal.h"
#include "odbc/desc.h"
#include "support/datetime.h"
#include "support/diag.h"
#include "support/longbuf.h"
#include "support/numeric.h"
#include "support/strbuf.h"

namespace {

// Not in the shared catalogue: text that does not read as the target type.
#define SQL_ERROR_22018 "ISO 9075", "22018", "Invalid character value for cast specification"

// ---------------------------------------------------------------------------
// Value classes: the columns of the matrix.
enum ValueClass {
    // The order of these names is the column order of every row in the matrix: TargetRule::from is
    // indexed by them directly. A class inserted in the middle shifts all later columns, so each
    // ROW macro below has to gain an entry at the same place.
    VC_INTEGER,
    VC_BIT,
    VC_DOUBLE,
    VC_TEXT,
    VC_BINARY,
    VC_DATE,
    VC_TIME,
    VC_TIMESTAMP,
    VC_NUMERIC,
    VC_BIGINT,
    VC_INTERVAL,
    VC_LONGTEXT,
    VC_LONGBINARY,
    VC_COUNT,
    // Shares its number with VC_COUNT and so lies one past the end of TargetRule::from. It has to
    // be tested before it is used as an index, as run_conversion does.
    VC_NONE = VC_COUNT,
};

// Pointer forms have no case here and come out as VC_NONE, so a value must pass through
// resolve_pointer_form first. Several engine types fold into one class because they keep their
// data in the same member: identity values read ival like integers, and user and wide strings read
// sval like plain strings.
int value_class(int data_type) {
    switch (data_type) {
        case VALUE_TYPE_INTEGER:
        case VALUE_TYPE_IDENTITY:
            return VC_INTEGER;
        case VALUE_TYPE_BIT:
            return VC_BIT;
        case VALUE_TYPE_DOUBLE:
            return VC_DOUBLE;
        case VALUE_TYPE_STRING:
        case VALUE_TYPE_USER:
        case VALUE_TYPE_WSTRING:
            return VC_TEXT;
        case VALUE_TYPE_BINARY:
            return VC_BINARY;
        case VALUE_TYPE_DATE:
            return VC_DATE;
        case VALUE_TYPE_TIME:
            return VC_TIME;
        case VALUE_TYPE_TIMESTAMP:
            return VC_TIMESTAMP;
        case VALUE_TYPE_NUMERIC:
            return VC_NUMERIC;
        case VALUE_TYPE_BIGINT:
            return VC_BIGINT;
        case VALUE_TYPE_INTERVAL_YEAR:
        case VALUE_TYPE_INTERVAL_DAY:
            return VC_INTERVAL;
        case VALUE_TYPE_LONGSTRING:
            return VC_LONGTEXT;
        case VALUE_TYPE_LONGBINARY:
            return VC_LONGBINARY;
        default:
            return VC_NONE;
    }
}

// A pointer form (value pointing into an application buffer) read into a
// plain value of its base type; other values are returned as they are.
const Value* resolve_pointer_form(const Value* v, Value* scratch) {
    // The range test relies on the pointer types being numbered without a gap between
    // VALUE_TYPE_PINT4 and VALUE_TYPE_PBIGINT. A plain value costs no copy: the caller gets its
    // own pointer back and scratch stays unused.
    if (v->data_type < VALUE_TYPE_PINT4 || v->data_type > VALUE_TYPE_PBIGINT) return v;
    *scratch = *v;
    // The union still holds the copied pointer at this point. Members such as ival are narrower
    // than a pointer, so without the clearing some pointer bytes would stay next to the number
    // read below.
    std::memset(&scratch->x, 0, sizeof scratch->x);
    scratch->long_buffer = nullptr;
    // From here on the copy looks like an ordinary value of the base type, so value_class finds
    // its column and the converters need no pointer cases. Two-byte and one-byte integers are
    // widened into ival for the same reason.
    scratch->data_type = get_base_type(v->data_type);
    switch (v->data_type) {
        case VALUE_TYPE_PINT4:
            scratch->x.ival = *v->x.pival;
            break;
        case VALUE_TYPE_PINT2:
            scratch->x.ival = *v->x.psval;
            break;
        case VALUE_TYPE_PINT1:
            scratch->x.ival = *v->x.ptval;
            break;
        case VALUE_TYPE_PDOUBLE:
            scratch->x.dval = *v->x.pdval;
            break;
        case VALUE_TYPE_PDATE:
            scratch->x.date = *v->x.pdate;
            break;
        case VALUE_TYPE_PTIME:
            scratch->x.time = *v->x.ptime;
            break;
        case VALUE_TYPE_PTIMESTAMP:
            scratch->x.timestamp = *v->x.ptimestamp;
            break;
        case VALUE_TYPE_PINTERVAL:
            scratch->x.interval = *v->x.pinterval;
            break;
        case VALUE_TYPE_PNUMERIC:
            scratch->x.numeric = *v->x.pnumeric;
            break;
        case VALUE_TYPE_PBIGINT:
            scratch->x.bigint = *v->x.pbigint;
            break;
        default:
            break;
    }
    // The result points into the caller's scratch, which therefore has to live as long as the
    // conversion; run_conversion keeps it on its own stack until the converter returns.
    return scratch;
}

// ---------------------------------------------------------------------------
// One conversion in progress.
struct TargetRule;

// Built once by run_conversion and handed to a single converter. The split between source and v
// matters: data is read through v, which may be a temporary copy, while the read position is kept
// in source, since a position written to the copy would be lost before the next piece is asked
// for.
struct Conversion {
    Handle_Stmt* stmt;
    Value* source;   // the value as stored (its char_offset moves)
    const Value* v;  // the value to read (pointer forms resolved)
    int precision;   // column precision and scale (numeric targets)
    int scale;
    int c_type;  // concise C type
    // The matrix row that was chosen. Converters shared by several C types, such as those of the
    // integer rows, take the width, signedness and range from here.
    const TargetRule* rule;
    void* target;
    SQLLEN buffer_length;
    // May be null when the application asked for no length; set_length checks for that, so
    // converters report lengths without testing it themselves.
    SQLLEN* len_ptr;
};

using Converter = int (*)(Conversion&);

// One row of the matrix: the C types it serves, the size written, the range
// of integer targets and the converter for each value class (null: 07006).
struct TargetRule {
    // A row with four types has no room for the terminating 0, as in the binary row; find_rule is
    // then stopped by the array bound instead.
    int c_types[4];  // 0-terminated
    // Zero in the character and binary rows, whose length depends on the data. In the other rows
    // it also steers code: store_real tells float from double by it, and store_datetime recognises
    // a timestamp by the value 16.
    int size;        // bytes written for fixed-size targets
    bool is_signed;  // integer targets
    // Read by store_integer. The minimum is signed and the maximum unsigned so that one pair of
    // fields covers both INT64_MIN and UINT64_MAX; rows that do not go through store_integer leave
    // both at 0 or do not consult them.
    int64_t min;     // integer targets: the range
    uint64_t max;
    Converter from[VC_COUNT];
};

// --- Diagnostics and small helpers -----------------------------------------

int post_error(Handle_Stmt* stmt, const char* origin, const char* state, const char* text) {
    (void)PostStandard(stmt->error_header, origin, state, "%s", text);
    // Converters share one result convention: -1 for an error with its diagnostic posted, 0 for
    // success, 1 for success with a warning, and SQL_NO_DATA when a piecewise value has been read
    // to its end.
    return -1;
}
// The pasted SQL_ERROR_ name expands to three arguments (origin, state, text), so one state code
// fills the rest of the post_error call. FAIL(c, 22018), for instance, passes "ISO 9075", "22018"
// and its message.
#define FAIL(c, CODE) post_error((c).stmt, SQL_ERROR_##CODE)

// The same posting as post_error, but the result 1 says that data was delivered. Callers therefore
// store the value and its length first and raise the warning as their last step.
int warn(Handle_Stmt* stmt, const char* origin, const char* state, const char* text) {
    (void)PostStandard(stmt->error_header, origin, state, "%s", text);
    return 1;
}
#define WARN(c, CODE) warn((c).stmt, SQL_ERROR_##CODE)

void set_length(Conversion& c, SQLLEN n) {
    if (c.len_ptr) store_length(c.len_ptr, n);
}

// A null target is a request for the length alone: nothing is copied, yet the size is still
// reported. The copy goes through memcpy because an application buffer need not be aligned for the
// type written.
int store_bytes(Conversion& c, const void* data, int size) {
    if (c.target) std::memcpy(c.target, data, static_cast<size_t>(size));
    set_length(c, size);
    return 0;
}

// binary_length wins when it is positive; otherwise the general length is taken. The result can be
// zero or negative, which is why callers that need a size clamp it with max(0, ...).
int bytes_of_binary(const Value* v) {
    return v->binary_length > 0 ? v->binary_length : v->length;
}

const char* text_of(const Value* v) {
    return v->x.sval ? v->x.sval : "";
}
size_t text_length_of(const Value* v) {
    if (!v->x.sval) return 0;
    // A length of zero or less is taken as "not recorded" and the text is measured up to its NUL.
    // With length 0 and the text "abc" the result is 3; with length 2 it is 2.
    return v->length > 0 ? static_cast<size_t>(v->length) : std::strlen(v->x.sval);
}

// Reads a number from text: spaces, an integer or a decimal number (with an
// optional exponent), spaces. Sets *is_integer for a plain integer that fits
// 64 bits (*i), otherwise *d. False for text that is not a number.
bool parse_number(const Value* v, bool* is_integer, int64_t* i, double* d) {
    // The copy supplies the terminating NUL that strtoll and strtod need, since the recorded
    // length may end before the stored text does.
    std::string text(text_of(v), text_length_of(v));
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    if (!*s) return false;
    char* end = nullptr;
    // strtoll reports overflow through errno and leaves it alone on success, so a value left over
    // from an earlier call would make a good number look too large.
    errno = 0;
    long long ll = std::strtoll(s, &end, 10);
    auto trailing_ok = [](const char* p) {
        while (*p == ' ' || *p == '\t') ++p;
        return *p == 0;
    };
    // Both halves matter. "12.5" stops strtoll at the point, so the trailing test fails;
    // "9223372036854775808" is all digits but sets errno. Each then goes to strtod. For a plain
    // integer *d is filled as well, which lets the bit and floating point converters use *d
    // without asking which form was read.
    if (end != s && errno == 0 && trailing_ok(end)) {
        *is_integer = true;
        *i = ll;
        *d = static_cast<double>(ll);
        return true;
    }
    errno = 0;
    double dv = std::strtod(s, &end);
    // Overflow is not rejected here: "1e999" passes as infinity, and the converters turn that into
    // 22003, a range error, instead of 22018, a text that is no number.
    if (end == s || !trailing_ok(end) || std::isnan(dv)) return false;
    // strtod accepts "inf", "0x1p3" and the like; only decimal text counts.
    for (const char* p = s; p < end; ++p) {
        if (!std::strchr("0123456789+-.eE", *p)) return false;
    }
    *is_integer = false;
    *d = dv;
    return true;
}

// The value of a single-field interval as a signed number (fraction of a
// SECOND interval in *fraction_lost when not zero). False for other types.
bool single_field_interval(const Value* v, int64_t* out, bool* fraction_lost) {
    const SQL_INTERVAL_STRUCT& iv = v->x.interval;
    *fraction_lost = false;
    // Intervals with several fields, such as days to seconds, have no single number to give; the
    // converters answer false with 07006.
    if (!interval_single_field(iv, out)) return false;
    *fraction_lost = iv.interval_type == SQL_IS_SECOND && iv.intval.day_second.fraction != 0;
    return true;
}

// --- Integer targets --------------------------------------------------------

int store_integer(Conversion& c, int64_t n, bool fraction_lost) {
    const TargetRule& r = *c.rule;
    // The negative side is settled by the signed comparison, and n < 0 then skips the cast, which
    // would turn a negative number into a huge unsigned one. For a target of 0 to 255, 300 passes
    // the minimum and fails the maximum, while -1 fails the minimum at once.
    bool in_range = n >= r.min && (n < 0 || static_cast<uint64_t>(n) <= r.max);
    // Tested before anything is written, so the target and the length keep their old contents when
    // the value does not fit.
    if (!in_range) return FAIL(c, 22003);
    if (c.target) {
        switch (r.size) {
            case 1: {
                // The signed cast serves unsigned targets too, because the range has been checked
                // and the bit pattern is the same: 200 for an unsigned byte is stored as 0xC8,
                // which the application reads back as 200.
                auto b = static_cast<int8_t>(n);
                std::memcpy(c.target, &b, 1);
                break;
            }
            case 2: {
                auto s = static_cast<int16_t>(n);
                std::memcpy(c.target, &s, 2);
                break;
            }
            case 4: {
                auto l = static_cast<int32_t>(n);
                std::memcpy(c.target, &l, 4);
                break;
            }
            default:
                std::memcpy(c.target, &n, 8);
                break;
        }
    }
    set_length(c, r.size);
    // A lost fraction is a warning and not an error, so it is raised after the truncated value and
    // its length have been stored.
    return fraction_lost ? WARN(c, 01S07) : 0;
}

// An unsigned 64-bit target can hold values beyond INT64_MAX.
int store_unsigned_big(Conversion& c, uint64_t n, bool fraction_lost) {
    // No range check here: the caller has already made sure that the value lies below 2^64.
    // store_integer cannot take these values because its parameter is signed.
    if (c.target) std::memcpy(c.target, &n, 8);
    set_length(c, 8);
    return fraction_lost ? WARN(c, 01S07) : 0;
}

int integer_from_double(Conversion& c, double d) {
    if (std::isnan(d)) return FAIL(c, 22003);
    // Truncation goes toward zero, so 3.7 becomes 3 and -3.7 becomes -3, each with 01S07. It comes
    // before the range tests, and -0.5 therefore fits an unsigned target as 0 with a warning.
    double whole = std::trunc(d);
    bool lost = whole != d;
    const TargetRule& r = *c.rule;
    // The upper half of the unsigned 64-bit range, 2^63 up to but not including 2^64, is handled
    // apart because it does not fit int64_t. Both limits are powers of two and exact as doubles;
    // INT64_MAX and UINT64_MAX are not, which is why the tests use >= on the next value up.
    if (!r.is_signed && r.size == 8 && whole >= 9223372036854775808.0) {
        if (whole >= 18446744073709551616.0) return FAIL(c, 22003);
        return store_unsigned_big(c, static_cast<uint64_t>(whole), lost);
    }
    // Has to precede the cast below, since converting a double outside the int64_t range is
    // undefined behaviour. -2^63 itself is representable and passes. The narrower range of the
    // actual target is left to store_integer.
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) return FAIL(c, 22003);
    return store_integer(c, static_cast<int64_t>(whole), lost);
}

// Serves the bit class as well as the integer class: the matrix names it in both columns, and both
// keep their value in ival.
int int_from_integer(Conversion& c) {
    return store_integer(c, c.v->x.ival, false);
}
int int_from_bigint(Conversion& c) {
    return store_integer(c, c.v->x.bigint, false);
}
int int_from_double(Conversion& c) {
    return integer_from_double(c, c.v->x.dval);
}

int int_from_text(Conversion& c) {
    bool is_integer = false;
    int64_t i = 0;
    double d = 0;
    // Text that is no number gives 22018, while a number outside the target's range gives 22003
    // from the store functions. "12.9" for a 32-bit target is read as a double, stored as 12 and
    // reported with 01S07.
    if (!parse_number(c.v, &is_integer, &i, &d)) return FAIL(c, 22018);
    return is_integer ? store_integer(c, i, false) : integer_from_double(c, d);
}

int int_from_numeric(Conversion& c) {
    int64_t n = 0;
    int rc = numeric_to_bigint(&c.v->x.numeric, &n);
    // NUM_OVERFLOW is picked out before the general failure test because here it means "too large
    // for int64_t", not yet "too large for the target".
    if (rc == NUM_OVERFLOW) {
        // Beyond 64 signed bits: only an unsigned 64-bit target may still hold it.
        double d = 0;
        if (numeric_to_double(&c.v->x.numeric, &d) < 0) return FAIL(c, 22003);
        // integer_from_double repeats the range checks for the actual target, so a signed or
        // narrower target still ends in 22003 on this path.
        return integer_from_double(c, d);
    }
    if (rc < 0) return FAIL(c, 22003);
    return store_integer(c, n, rc == NUM_PRECISION_LOST);
}

int int_from_interval(Conversion& c) {
    int64_t n = 0;
    bool lost = false;
    // An interval of several fields is a restricted conversion although the matrix has an entry
    // for intervals: the class alone does not tell how many fields the value has.
    if (!single_field_interval(c.v, &n, &lost)) return FAIL(c, 07006);
    return store_integer(c, n, lost);
}

// --- Bit --------------------------------------------------------------------

int store_bit(Conversion& c, double d) {
    // The accepted range is 0 up to but not including 2, with the fraction cut off: 0.25 gives 0
    // and 1.5 gives 1, both with 01S07, while 2 and -1 give 22003. NaN needs its own test because
    // comparisons with it are false.
    if (std::isnan(d) || d < 0 || d >= 2) return FAIL(c, 22003);
    unsigned char bit = d >= 1 ? 1 : 0;
    if (c.target) std::memcpy(c.target, &bit, 1);
    set_length(c, 1);
    return d != 0 && d != 1 ? WARN(c, 01S07) : 0;
}

int bit_from_integer(Conversion& c) {
    return store_bit(c, c.v->x.ival);
}
int bit_from_bigint(Conversion& c) {
    // A large 64-bit value may be rounded as a double, but integers near 0 and 1 are exact, so
    // rounding cannot move a value into or out of the accepted range.
    return store_bit(c, static_cast<double>(c.v->x.bigint));
}
int bit_from_double(Conversion& c) {
    return store_bit(c, c.v->x.dval);
}
int bit_from_numeric(Conversion& c) {
    double d = 0;
    if (numeric_to_double(&c.v->x.numeric, &d) < 0) return FAIL(c, 22003);
    return store_bit(c, d);
}
int bit_from_text(Conversion& c) {
    bool is_integer = false;
    int64_t i = 0;
    double d = 0;
    if (!parse_number(c.v, &is_integer, &i, &d)) return FAIL(c, 22018);
    // Uses d whatever form the text had, since parse_number fills it for plain integers too.
    return store_bit(c, d);
}

// --- Floating point ---------------------------------------------------------

int store_real(Conversion& c, double d) {
    if (c.rule->size == 4) {
        // Finite values beyond the float range are refused before the cast: 1e39 gives 22003. An
        // infinity or NaN held by the value itself passes and is stored as such, because float has
        // both.
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return FAIL(c, 22003);
        auto f = static_cast<float>(d);
        return store_bytes(c, &f, 4);
    }
    return store_bytes(c, &d, 8);
}

int real_from_integer(Conversion& c) {
    return store_real(c, c.v->x.ival);
}
int real_from_bigint(Conversion& c) {
    return store_real(c, static_cast<double>(c.v->x.bigint));
}
int real_from_double(Conversion& c) {
    return store_real(c, c.v->x.dval);
}
int real_from_numeric(Conversion& c) {
    double d = 0;
    if (numeric_to_double(&c.v->x.numeric, &d) < 0) return FAIL(c, 22003);
    return store_real(c, d);
}
int real_from_text(Conversion& c) {
    bool is_integer = false;
    int64_t i = 0;
    double d = 0;
    if (!parse_number(c.v, &is_integer, &i, &d)) return FAIL(c, 22018);
    // Infinity from parse_number can only mean that the decimal text was too large for a double,
    // as parse_number refuses the word "inf". It is therefore an overflow here, unlike an infinity
    // stored in a double value.
    if (std::isinf(d)) return FAIL(c, 22003);
    return store_real(c, d);
}

// --- SQL_NUMERIC_STRUCT -----------------------------------------------------

// The precision and scale a numeric target is built with: the column's,
// limited to what the structure can hold.
void numeric_shape(const Conversion& c, int* precision, int* scale) {
    *precision = c.precision >= 1 && c.precision <= NUMERIC_MAX_PRECISION ? c.precision
                                                                          : NUMERIC_MAX_PRECISION;
    *scale = c.scale >= 0 && c.scale <= *precision ? c.scale : 0;
}

// Common end of the numeric converters: translates the numeric library's result codes into states.
// NUM_INVALID is tested ahead of the general failure test so that unreadable text is told apart
// from a number that does not fit. On a loss of precision the rounded or cut number is still
// stored.
int store_numeric_result(Conversion& c, int rc, const SQL_NUMERIC_STRUCT& n) {
    if (rc == NUM_INVALID) return FAIL(c, 22018);
    if (rc < 0) return FAIL(c, 22003);
    (void)store_bytes(c, &n, sizeof n);
    return rc == NUM_PRECISION_LOST ? WARN(c, 01S07) : 0;
}

int num_from_integer(Conversion& c) {
    int p = 0, s = 0;
    numeric_shape(c, &p, &s);
    SQL_NUMERIC_STRUCT n{};
    // n is passed by reference and looked at inside store_numeric_result, by which time
    // int_to_numeric has filled it. The order in which the arguments are evaluated therefore does
    // not matter. The sibling converters rely on the same arrangement.
    return store_numeric_result(c, int_to_numeric(c.v->x.ival, &n, p, s), n);
}
int num_from_bigint(Conversion& c) {
    int p = 0, s = 0;
    numeric_shape(c, &p, &s);
    SQL_NUMERIC_STRUCT n{};
    return store_numeric_result(c, bigint_to_numeric(c.v->x.bigint, &n, p, s), n);
}
int num_from_double(Conversion& c) {
    // Infinity and NaN have no numeric form, so they are turned away before the library sees them.
    if (!std::isfinite(c.v->x.dval)) return FAIL(c, 22003);
    int p = 0, s = 0;
    numeric_shape(c, &p, &s);
    SQL_NUMERIC_STRUCT n{};
    return store_numeric_result(c, double_to_numeric(c.v->x.dval, &n, p, s), n);
}
int num_from_text(Conversion& c) {
    int p = 0, s = 0;
    numeric_shape(c, &p, &s);
    SQL_NUMERIC_STRUCT n{};
    std::string text(text_of(c.v), text_length_of(c.v));
    return store_numeric_result(c, string_to_numeric(text.c_str(), &n, p, s), n);
}
int num_copy(Conversion& c) {
    // Copied as it stands, with the precision and scale the value already has; the column's shape
    // is applied just to values that have to be built as numerics.
    return store_bytes(c, &c.v->x.numeric, sizeof c.v->x.numeric);
}
int num_from_interval(Conversion& c) {
    int64_t v = 0;
    bool lost = false;
    if (!single_field_interval(c.v, &v, &lost)) return FAIL(c, 07006);
    int p = 0, s = 0;
    numeric_shape(c, &p, &s);
    SQL_NUMERIC_STRUCT n{};
    int rc = bigint_to_numeric(v, &n, p, s);
    // Only plain success is turned into a precision loss. An error code has to survive, or a
    // failed conversion would be stored with a warning.
    if (rc == NUM_SUCCESS && lost) rc = NUM_PRECISION_LOST;
    return store_numeric_result(c, rc, n);
}

// --- Dates, times, timestamps -----------------------------------------------

// Reads date, time or timestamp text: "YYYY-MM-DD", "HH:MM:SS[.f]",
// "YYYY-MM-DD HH:MM:SS[.f]" (also with 'T' between). kind: 7, 8 or 9 (the
// value type read), 0 when the text has no datetime form.
int parse_datetime_text(const Value* v, SQL_TIMESTAMP_STRUCT* ts) {
    std::string text(text_of(v), text_length_of(v));
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    // Blank text leaves both positions at npos, so the test must come before substr. Trimming
    // first lets the patterns below demand that the text ends where they end.
    if (b == std::string::npos) return 0;
    text = text.substr(b, e - b + 1);
    *ts = SQL_TIMESTAMP_STRUCT{};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    char sep = 0;
    // Reads what follows the seconds. Nothing at all is accepted and leaves the fraction at 0;
    // otherwise a point and at least one digit are required, and any other character makes the
    // whole text unreadable.
    auto read_fraction = [&](const char* p) -> bool {
        if (*p == 0) return true;
        if (*p != '.') return false;
        ++p;
        unsigned long f = 0;
        int digits = 0;
        for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
            // Digits after the ninth are counted but not added, since the fraction is kept in
            // nanoseconds; this also keeps f within 32 bits.
            if (digits < 9) f = f * 10 + static_cast<unsigned long>(*p - '0');
        }
        if (*p || digits == 0) return false;
        // Scales a short fraction up to nanoseconds: ".5" reads f = 5 with one digit and is
        // multiplied by 10 eight times to 500000000. With nine or more digits the loop does not
        // run.
        for (int k = digits; k < 9; ++k) f *= 10;
        ts->fraction = static_cast<SQLUINTEGER>(f);
        return true;
    };
    const char* t = text.c_str();
    // %n does not add to sscanf's count, so 3 means all three fields were read and used holds the
    // characters consumed. The least length of 8 admits "2024-1-5" and refuses "24-1-5". Ranges
    // are not checked here: dt_from_text does that once the form is known.
    if (std::sscanf(t, "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3 && used >= 8) {
        ts->year = static_cast<SQLSMALLINT>(y);
        ts->month = static_cast<SQLUSMALLINT>(mo);
        ts->day = static_cast<SQLUSMALLINT>(d);
        if (t[used] == 0) return VALUE_TYPE_DATE;
        sep = t[used];
        if (sep != ' ' && sep != 'T') return 0;
        // Steps over the separator and starts counting again from the time part, so that used is
        // relative to the new t when the fraction is read. The least length of 5 matches the
        // shortest form, "1:2:3".
        t += used + 1;
        used = 0;
        if (std::sscanf(t, "%2d:%2d:%2d%n", &h, &mi, &s, &used) != 3 || used < 5) return 0;
        ts->hour = static_cast<SQLUSMALLINT>(h);
        ts->minute = static_cast<SQLUSMALLINT>(mi);
        ts->second = static_cast<SQLUSMALLINT>(s);
        return read_fraction(t + used) ? VALUE_TYPE_TIMESTAMP : 0;
    }
    used = 0;
    // Reached when the text did not begin as a date. The date fields of ts are still zero, which
    // is why the caller must skip the date check for this kind.
    if (std::sscanf(t, "%2d:%2d:%2d%n", &h, &mi, &s, &used) == 3 && used >= 5) {
        ts->hour = static_cast<SQLUSMALLINT>(h);
        ts->minute = static_cast<SQLUSMALLINT>(mi);
        ts->second = static_cast<SQLUSMALLINT>(s);
        return read_fraction(t + used) ? VALUE_TYPE_TIME : 0;
    }
    return 0;
}

enum DatetimeTarget { DT_DATE, DT_TIME, DT_TIMESTAMP };

int store_datetime(Conversion& c, int kind, const SQL_TIMESTAMP_STRUCT& ts) {
    // Dates and times both have size 6, so size alone separates just the timestamp; the other two
    // are told apart by the C type. Each of the two has an ODBC 2 and an ODBC 3 code, and both
    // codes of the date are tested.
    DatetimeTarget target = c.rule->size == 16                                      ? DT_TIMESTAMP
                            : c.c_type == SQL_C_DATE || c.c_type == SQL_C_TYPE_DATE ? DT_DATE
                                                                                    : DT_TIME;
    switch (target) {
        case DT_DATE: {
            // A time holds no date to deliver, and below a date holds no time: both are restricted
            // conversions. The matrix cannot express this, because one row serves all three
            // targets.
            if (kind == VALUE_TYPE_TIME) return FAIL(c, 07006);
            SQL_DATE_STRUCT d{ts.year, ts.month, ts.day};
            (void)store_bytes(c, &d, sizeof d);
            // Dropping a time of day that is not midnight is reported. 2024-03-05 10:00:00 stores
            // 2024-03-05 with 01S07; 2024-03-05 00:00:00 stores the same date without a warning.
            bool lost =
                kind == VALUE_TYPE_TIMESTAMP && (ts.hour || ts.minute || ts.second || ts.fraction);
            return lost ? WARN(c, 01S07) : 0;
        }
        case DT_TIME: {
            if (kind == VALUE_TYPE_DATE) return FAIL(c, 07006);
            SQL_TIME_STRUCT t{ts.hour, ts.minute, ts.second};
            (void)store_bytes(c, &t, sizeof t);
            // The time structure has no fraction field, so a timestamp's fraction is lost here.
            // The dropped date is not reported.
            return kind == VALUE_TYPE_TIMESTAMP && ts.fraction ? WARN(c, 01S07) : 0;
        }
        default: {
            SQL_TIMESTAMP_STRUCT out = ts;
            // A time becomes a timestamp on the current date with a zero fraction. A date needs no
            // such step: its time fields are already zero, which makes it midnight.
            if (kind == VALUE_TYPE_TIME) {
                out.year = static_cast<SQLSMALLINT>(current_year());
                out.month = static_cast<SQLUSMALLINT>(current_month());
                out.day = static_cast<SQLUSMALLINT>(current_day());
                out.fraction = 0;
            }
            return store_bytes(c, &out, sizeof out);
        }
    }
}

int dt_from_date(Conversion& c) {
    // Each source is first widened to a timestamp with its missing parts zero, and the kind passed
    // along tells store_datetime which parts are real. That way one function handles every pairing
    // of source and target.
    SQL_TIMESTAMP_STRUCT ts{};
    ts.year = c.v->x.date.year;
    ts.month = c.v->x.date.month;
    ts.day = c.v->x.date.day;
    return store_datetime(c, VALUE_TYPE_DATE, ts);
}
int dt_from_time(Conversion& c) {
    SQL_TIMESTAMP_STRUCT ts{};
    ts.hour = c.v->x.time.hour;
    ts.minute = c.v->x.time.minute;
    ts.second = c.v->x.time.second;
    return store_datetime(c, VALUE_TYPE_TIME, ts);
}
int dt_from_timestamp(Conversion& c) {
    return store_datetime(c, VALUE_TYPE_TIMESTAMP, c.v->x.timestamp);
}
int dt_from_text(Conversion& c) {
    SQL_TIMESTAMP_STRUCT ts{};
    int kind = parse_datetime_text(c.v, &ts);
    // Two different failures: 22007 when the text has no datetime form, 22008 when the form is
    // right but a field is out of range, as in "2024-13-01".
    if (!kind) return FAIL(c, 22007);
    SQL_DATE_STRUCT d{ts.year, ts.month, ts.day};
    SQL_TIME_STRUCT t{ts.hour, ts.minute, ts.second};
    // The date is not checked for a pure time, whose zero year, month and day would fail. The time
    // is checked in each case, because a pure date leaves 00:00:00, which is valid.
    if ((kind != VALUE_TYPE_TIME && !date_is_valid(&d)) || !time_is_valid(&t))
        return FAIL(c, 22008);
    return store_datetime(c, kind, ts);
}

// --- Text formatting --------------------------------------------------------

// The text of a value of fixed size (numbers, dates, times, timestamps,
// numerics, intervals); false for a value class without a text form.
bool format_fixed(const Value* v, std::string* out) {
    // Large enough for the bounded forms below; doubles take their own route because their length
    // has no such small bound.
    char buf[128];
    switch (value_class(v->data_type)) {
        case VC_INTEGER:
        case VC_BIT:
            std::snprintf(buf, sizeof buf, "%d", v->x.ival);
            break;
        case VC_DOUBLE: {
            // "%f" of a large double runs to hundreds of digits.
            int n = std::snprintf(nullptr, 0, "%f", v->x.dval);
            std::vector<char> big(static_cast<size_t>(n) + 1);
            std::snprintf(big.data(), big.size(), "%f", v->x.dval);
            *out = big.data();
            return true;
        }
        case VC_BIGINT:
            std::snprintf(buf, sizeof buf, "%" PRId64, v->x.bigint);
            break;
        case VC_DATE:
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", v->x.date.year, v->x.date.month,
                          v->x.date.day);
            break;
        case VC_TIME:
            std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", v->x.time.hour, v->x.time.minute,
                          v->x.time.second);
            break;
        case VC_TIMESTAMP: {
            const SQL_TIMESTAMP_STRUCT& t = v->x.timestamp;
            int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month,
                                  t.day, t.hour, t.minute, t.second);
            if (t.fraction) {
                // Fraction in nanoseconds, shown without trailing zeros.
                char frac[16];
                // Padding to nine digits keeps leading zeros in place: a fraction of 1000000 gives
                // ".001000000", which the loop below shortens to ".001". The loop stops at two
                // characters, so the point keeps at least one digit behind it.
                std::snprintf(frac, sizeof frac, ".%09u", static_cast<unsigned>(t.fraction));
                size_t len = std::strlen(frac);
                while (len > 2 && frac[len - 1] == '0') frac[--len] = 0;
                std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "%s", frac);
            }
            break;
        }
        case VC_NUMERIC:
            if (numeric_to_string(&v->x.numeric, buf, sizeof buf) != NUM_SUCCESS) return false;
            break;
        case VC_INTERVAL: {
            // A precision of zero or less on the value means that none was recorded, and the
            // defaults are used for the leading field and for the seconds.
            int lead = v->interval_leading_precision > 0 ? v->interval_leading_precision
                                                         : DEFAULT_INTERVAL_LEADING_PRECISION;
            int secs = v->interval_seconds_precision > 0 ? v->interval_seconds_precision
                                                         : DEFAULT_INTERVAL_SECONDS_PRECISION;
            if (interval_as_text(&v->x.interval, lead, secs, 0, buf, sizeof buf) < 0) return false;
            break;
        }
        default:
            return false;
    }
    *out = buf;
    return true;
}

void append_hex(std::string* out, const unsigned char* data, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    // Reserves two characters per byte up front. The high half of each byte comes first, so 0x1F
    // is written as "1F".
    out->reserve(out->size() + 2 * n);
    for (size_t i = 0; i < n; ++i) {
        out->push_back(digits[data[i] >> 4]);
        out->push_back(digits[data[i] & 15]);
    }
}

// The statement's SQL_ATTR_MAX_LENGTH (0: no limit).
SQLLEN max_length_of(const Conversion& c) {
    // Zero or less means no limit, and so does a conversion without a statement; callers test for
    // a result above 0 before they apply it.
    return c.stmt && c.stmt->max_length > 0 ? c.stmt->max_length : 0;
}

// How a text piece is counted: bytes of text, or bytes of binary data shown
// as two hexadecimal digits each.
enum PieceUnit { PIECE_TEXT = 1, PIECE_HEX = 2 };

// The rest of a text or binary value from its read position, as narrow text,
// limited by SQL_ATTR_MAX_LENGTH. Returns false when the value has been read
// to its end already.
bool rest_of_value(Conversion& c, PieceUnit unit, std::string* rest) {
    const Value* v = c.v;
    // The end marker is separate from an offset equal to the length. An empty value therefore
    // yields one successful call with length 0 before SQL_NO_DATA, and so does a value whose last
    // piece has not been delivered yet.
    if (c.source->char_offset == CONVERT_OFFSET_DONE) return false;
    size_t offset = c.source->char_offset > 0 ? static_cast<size_t>(c.source->char_offset) : 0;
    if (unit == PIECE_TEXT) {
        size_t n = text_length_of(v);
        // Clamped so that the pointer arithmetic stays inside the value even if the position lies
        // beyond its current length.
        offset = std::min(offset, n);
        rest->assign(text_of(v) + offset, n - offset);
    } else {
        size_t n = static_cast<size_t>(std::max(0, bytes_of_binary(v)));
        offset = std::min(offset, n);
        rest->clear();
        if (v->x.sval)
            append_hex(rest, reinterpret_cast<const unsigned char*>(v->x.sval) + offset,
                       n - offset);
    }
    SQLLEN max = max_length_of(c);
    if (max > 0) {
        // The limit applies to the value as a whole and not to each piece, so what earlier calls
        // handed out is subtracted first. The offset counts source bytes while the limit counts
        // characters: with a limit of 10 and 3 binary bytes already shown, 6 digits are used up
        // and 4 remain.
        SQLLEN left = max - static_cast<SQLLEN>(offset * unit);
        if (left <= 0)
            rest->clear();
        else if (static_cast<SQLLEN>(rest->size()) > left)
            rest->resize(static_cast<size_t>(left));
    }
    return true;
}

// Moves the read position after a piece: `taken` characters of the rest
// were handed out; the whole rest was when `finished`.
void advance(Conversion& c, PieceUnit unit, size_t taken, bool finished) {
    // Being finished is recorded by the marker, not by the offset, so that the next call can
    // answer SQL_NO_DATA even for an empty value.
    if (finished) {
        c.source->char_offset = CONVERT_OFFSET_DONE;
        return;
    }
    // Turns characters back into source bytes: 6 hexadecimal digits move the position by 3. The
    // copy functions hand out whole pairs, so the division leaves no remainder.
    c.source->char_offset += static_cast<int>(taken / unit);
}

// Copies narrow text into the target with a terminating NUL: at most
// buffer_length - 1 bytes, never splitting a UTF-8 sequence or a hexadecimal
// pair. Returns the bytes copied; *cut when less than the whole text.
size_t copy_narrow(Conversion& c, const std::string& text, PieceUnit unit, bool* cut) {
    // Reports the full length available before this piece is cut, which lets the application see
    // how much is left and size its next buffer.
    set_length(c, static_cast<SQLLEN>(text.size()));
    *cut = false;
    if (!c.target) return 0;
    // With no room even for the terminator nothing is written. The result counts as cut when there
    // was text to deliver.
    if (c.buffer_length <= 0) {
        *cut = !text.empty();
        return 0;
    }
    size_t room = static_cast<size_t>(c.buffer_length - 1);
    size_t n = std::min(room, text.size());
    if (n < text.size()) {
        // text[n] is the first byte left out. If it is a continuation byte, the cut falls inside a
        // character, and n moves back to that character's lead byte. With "a" followed by a
        // two-byte character and a buffer of 3, n starts at 2, finds a continuation byte and
        // becomes 1, so just "a" is copied.
        if (unit == PIECE_HEX)
            n &= ~static_cast<size_t>(1);
        else
            while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        *cut = true;
    }
    char* out = static_cast<char*>(c.target);
    std::memcpy(out, text.data(), n);
    // Fits in each case, since n is at most buffer_length - 1.
    out[n] = 0;
    return n;
}

// UTF-8 to UTF-16 with the byte position where each unit's character began
// (a pair of surrogates shares one). Malformed bytes become U+FFFD.
void decode_utf8(const std::string& in, std::vector<SQLWCHAR>* units, std::vector<size_t>* starts) {
    // Appends to both vectors in step, one start per unit, so that copy_wide can translate a
    // number of units back into a number of source bytes.
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    size_t n = in.size(), i = 0;
    while (i < n) {
        size_t start = i;
        unsigned cp = 0xFFFD;
        int extra = 0;
        // The lead byte decides how many continuation bytes follow, each of which adds six bits. A
        // byte that is neither ASCII nor a lead byte leaves extra at 0 and is caught by the ok
        // test below.
        unsigned char b = s[i];
        if (b < 0x80)
            cp = b;
        else if ((b & 0xE0) == 0xC0)
            cp = b & 0x1F, extra = 1;
        else if ((b & 0xF0) == 0xE0)
            cp = b & 0x0F, extra = 2;
        else if ((b & 0xF8) == 0xF0)
            cp = b & 0x07, extra = 3;
        ++i;
        bool ok = b < 0x80 || extra > 0;
        for (int k = 0; ok && k < extra; ++k, ++i) {
            if (i >= n || (s[i] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (s[i] & 0x3F);
        }
        // Also rejects what is well formed by its bits but is no character: values above U+10FFFF,
        // and the surrogate range, which would otherwise put half a pair into the output.
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        if (cp >= 0x10000) {
            // Splits the value into two ten-bit halves. U+1F600 less 0x10000 is 0xF600, whose
            // upper bits 0x3D and lower bits 0x200 give the pair D83D DE00.
            cp -= 0x10000;
            units->push_back(static_cast<SQLWCHAR>(0xD800 + (cp >> 10)));
            units->push_back(static_cast<SQLWCHAR>(0xDC00 + (cp & 0x3FF)));
            starts->push_back(start);
            starts->push_back(start);
        } else {
            units->push_back(static_cast<SQLWCHAR>(cp));
            starts->push_back(start);
        }
    }
    // A closing entry, making starts one longer than units. copy_wide reads starts[n] with n equal
    // to the number of units when everything was copied, and then gets the full byte length.
    starts->push_back(n);
}

// Copies text as UTF-16 with a terminating 0 unit: at most buffer_length / 2
// - 1 units, never splitting a surrogate pair or a hexadecimal pair. Returns
// the narrow bytes whose units were copied; *cut when not all.
size_t copy_wide(Conversion& c, const std::string& text, PieceUnit unit, bool* cut) {
    std::vector<SQLWCHAR> units;
    std::vector<size_t> starts;
    decode_utf8(text, &units, &starts);
    // The length is in bytes, not units, and covers the whole text as it was before any cut.
    set_length(c, static_cast<SQLLEN>(units.size() * sizeof(SQLWCHAR)));
    *cut = false;
    if (!c.target) return 0;
    // One unit is set aside for the terminator. A buffer of 0 or 1 bytes gives -1, meaning that
    // not even the terminator fits; the signed type is needed for that test.
    SQLLEN room_units = c.buffer_length / static_cast<SQLLEN>(sizeof(SQLWCHAR)) - 1;
    if (room_units < 0) {
        *cut = !units.empty();
        return 0;
    }
    size_t n = std::min(static_cast<size_t>(room_units), units.size());
    if (n < units.size()) {
        // Two neighbouring units with the same start belong to one character. If the first unit
        // left out shares its start with the last one kept, the cut would split a pair, and the
        // last one is dropped too.
        if (unit == PIECE_HEX)
            n &= ~static_cast<size_t>(1);
        else if (n > 0 && starts[n] == starts[n - 1])
            --n;  // the second half of a surrogate pair does not fit
        *cut = true;
    }
    auto* out = static_cast<SQLWCHAR*>(c.target);
    if (n) std::memcpy(out, units.data(), n * sizeof(SQLWCHAR));
    out[n] = 0;
    // The caller moves its position in the narrow text, so the result is in source bytes. If one
    // unit of a two-byte character was copied, starts[1] is 2 and the position moves by 2.
    return starts[n];
}

enum TextWidth { NARROW, WIDE };

// piecewise tells whether the value keeps a read position. Text made from fixed-size values does
// not: it is formatted anew on each call, so a truncated number starts from the beginning again.
int deliver_text(Conversion& c, const std::string& text, PieceUnit unit, bool piecewise,
                 TextWidth width) {
    bool cut = false;
    size_t taken =
        width == NARROW ? copy_narrow(c, text, unit, &cut) : copy_wide(c, text, unit, &cut);
    // A call without a target or without room is a question about the length and leaves the
    // position alone, so the application can ask first and then fetch the same piece.
    if (piecewise && c.target && c.buffer_length > 0) advance(c, unit, taken, !cut);
    return cut ? WARN(c, 01004) : 0;
}

int text_from_fixed(Conversion& c, TextWidth width) {
    std::string text;
    if (!format_fixed(c.v, &text)) return FAIL(c, 07006);
    SQLLEN max = max_length_of(c);
    // Applied before the copy, so the limited text counts as the whole value: the length reported
    // is the limited one, and this cut alone raises no 01004.
    if (max > 0 && static_cast<SQLLEN>(text.size()) > max) text.resize(static_cast<size_t>(max));
    return deliver_text(c, text, PIECE_TEXT, false, width);
}

int text_from_piecewise(Conversion& c, PieceUnit unit, TextWidth width) {
    std::string rest;
    // The position is examined before anything is written; target and length stay as they were
    // when the value is exhausted.
    if (!rest_of_value(c, unit, &rest)) return SQL_NO_DATA;
    return deliver_text(c, rest, unit, true, width);
}

// Long values: the read position lives in the long-data buffer; char_offset
// counts what has been handed out so far (CONVERT_OFFSET_DONE at the end).
LongBuffer* long_buffer_at_start(Conversion& c) {
    LongBuffer* lb = c.v->long_buffer;
    // An offset of 0 means that no byte has been handed out, so reading has to begin at the front
    // wherever an earlier reader left the buffer. Later pieces carry on from the buffer's own
    // offset.
    if (lb && c.source->char_offset == 0) (void)rewind_long_buffer(lb);
    return lb;
}

SQLLEN long_remaining(const LongBuffer* lb) {
    // Cannot go below zero, and a missing buffer counts as an empty value.
    return lb ? std::max<SQLLEN>(0,
                                 static_cast<SQLLEN>(lb->length) - static_cast<SQLLEN>(lb->offset))
              : 0;
}

// Reads up to max bytes (binary mode, whatever the buffer's own mode) from
// the read position.
int read_long_bytes(LongBuffer* lb, void* dest, int max, int* copied) {
    *copied = 0;
    if (!lb || max <= 0) return 0;
    // The bytes are wanted as stored, since the callers do any hexadecimal formatting themselves.
    // The mode is put back before the result is examined, so a failed read also leaves the buffer
    // as it was found.
    int saved_mode = lb->mode;
    lb->mode = LONG_BUFFER_BINARY;
    // The amount read is taken from how far the buffer's position moved, not from the length the
    // extract function reports through actual.
    long before = lb->offset;
    int actual = 0;
    int rc = extract_from_long_buffer(lb, dest, max, &actual);
    lb->mode = saved_mode;
    if (rc < 0) return -1;
    *copied = static_cast<int>(lb->offset - before);
    return 0;
}

int clamp_int_len(SQLLEN n) {
    // The long-buffer interface takes an int, so a very large request is shortened. The callers
    // compare what was really copied with what remains and so continue on the next call.
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

int post_general(Handle_Stmt* stmt, const char* what) {
    (void)PostStandard(stmt->error_header, SQL_ERROR_HY000, what);
    return -1;
}

int long_failed(Conversion& c) {
    return post_general(c.stmt, "the long-data buffer could not be read");
}

// Long text or binary as text: each call hands out the next piece.
int text_from_long(Conversion& c, PieceUnit unit, TextWidth width) {
    if (c.source->char_offset == CONVERT_OFFSET_DONE) return SQL_NO_DATA;
    LongBuffer* lb = long_buffer_at_start(c);
    SQLLEN remaining = long_remaining(lb);
    SQLLEN max = max_length_of(c);
    if (max > 0 && unit == PIECE_TEXT) {
        // char_offset counts the bytes already handed out, so the limit covers the whole value
        // over all pieces.
        SQLLEN left = max - c.source->char_offset;
        remaining = std::min(remaining, std::max<SQLLEN>(0, left));
    }
    // A pure length query: nothing is read and the position stays. The byte count assumes one unit
    // per byte for wide text and two digits per byte for binary. The warning is raised only when
    // there is a target that could not take the waiting data.
    if (!c.target || c.buffer_length <= 0) {
        SQLLEN reported = remaining * unit * (width == WIDE ? 2 : 1);
        set_length(c, reported);
        return c.target && reported > 0 ? WARN(c, 01004) : 0;
    }
    // Read at most what the buffer can show, then reuse the text paths.
    SQLLEN room_chars = width == NARROW ? c.buffer_length - 1 : c.buffer_length / 2 - 1;
    // want counts source bytes, while the room counts characters; a binary byte needs two of them.
    // The room can be negative for a wide buffer of a single byte, which is why the chunk size
    // below is clamped.
    SQLLEN want = unit == PIECE_HEX ? room_chars / 2 : room_chars;
    want = std::min(want, remaining);
    // One more UTF-8 sequence than fits, so a cut never splits a character.
    if (unit == PIECE_TEXT && want < remaining) want = std::min(remaining, want + 4);
    std::vector<char> chunk(static_cast<size_t>(std::max<SQLLEN>(want, 0)) + 1);
    // Remembered because the read moves the buffer past bytes that may not be shown; the position
    // is later set to this start plus what was really delivered.
    long start = lb ? lb->offset : 0;
    int copied = 0;
    if (read_long_bytes(lb, chunk.data(), clamp_int_len(want), &copied) < 0) return long_failed(c);
    std::string piece;
    if (unit == PIECE_HEX)
        append_hex(&piece, reinterpret_cast<const unsigned char*>(chunk.data()),
                   static_cast<size_t>(copied));
    else
        piece.assign(chunk.data(), static_cast<size_t>(copied));
    bool cut = false;
    size_t taken =
        width == NARROW ? copy_narrow(c, piece, unit, &cut) : copy_wide(c, piece, unit, &cut);
    // The copy functions count characters of piece. For binary data two of them make one source
    // byte, and the position is kept in source bytes.
    size_t bytes_taken = taken / unit;
    // Give back what was read but not shown.
    if (lb) lb->offset = start + static_cast<long>(bytes_taken);
    // Report the length of the whole rest, not of the piece read.
    SQLLEN rest_chars = remaining * unit;
    if (width == WIDE && unit == PIECE_TEXT) {
        // Units of the rest: the piece read decoded, the unread bytes estimated
        // as one unit each (exact for ASCII).
        std::vector<SQLWCHAR> units;
        std::vector<size_t> starts;
        // Decoded a second time because the copy functions keep their units to themselves.
        decode_utf8(piece, &units, &starts);
        rest_chars = static_cast<SQLLEN>(units.size()) + (remaining - copied);
    }
    // Replaces the length that the copy function stored, which covered just the piece read. In the
    // example of 100 bytes and a buffer of 11, the application is told 100 and not 14.
    set_length(c, rest_chars * (width == WIDE ? 2 : 1));
    // cut cannot decide this: for binary data the piece is read to fit exactly and so is not cut,
    // though more may follow. With 5 bytes left and a buffer of 7, 3 bytes are shown as 6 digits
    // without a cut, yet 2 bytes remain and 01004 is due.
    bool finished = static_cast<SQLLEN>(bytes_taken) >= remaining;
    if (finished)
        c.source->char_offset = CONVERT_OFFSET_DONE;
    else
        c.source->char_offset += static_cast<int>(bytes_taken);
    return finished ? 0 : WARN(c, 01004);
}

// The matrix holds plain functions that take a Conversion, so the unit and the width are fixed by
// small wrappers. The narrow and wide ones differ in the width argument alone.
int char_from_fixed(Conversion& c) {
    return text_from_fixed(c, NARROW);
}
int char_from_text(Conversion& c) {
    return text_from_piecewise(c, PIECE_TEXT, NARROW);
}
int char_from_binary(Conversion& c) {
    return text_from_piecewise(c, PIECE_HEX, NARROW);
}
int char_from_longtext(Conversion& c) {
    return text_from_long(c, PIECE_TEXT, NARROW);
}
int char_from_longbinary(Conversion& c) {
    return text_from_long(c, PIECE_HEX, NARROW);
}
int wchar_from_fixed(Conversion& c) {
    return text_from_fixed(c, WIDE);
}
int wchar_from_text(Conversion& c) {
    return text_from_piecewise(c, PIECE_TEXT, WIDE);
}
int wchar_from_binary(Conversion& c) {
    return text_from_piecewise(c, PIECE_HEX, WIDE);
}
int wchar_from_longtext(Conversion& c) {
    return text_from_long(c, PIECE_TEXT, WIDE);
}
int wchar_from_longbinary(Conversion& c) {
    return text_from_long(c, PIECE_HEX, WIDE);
}

// --- Binary targets ---------------------------------------------------------

// Copies bytes: the whole piece when it fits, otherwise buffer_length bytes
// and 01004. Returns the bytes copied.
size_t copy_binary(Conversion& c, const unsigned char* data, size_t n, bool* cut) {
    // Unlike the text copies there is no terminator: the whole buffer is used for data, and n is
    // the length before any cut.
    set_length(c, static_cast<SQLLEN>(n));
    *cut = false;
    if (!c.target) return 0;
    size_t room = c.buffer_length > 0 ? static_cast<size_t>(c.buffer_length) : 0;
    size_t k = std::min(room, n);
    if (k) std::memcpy(c.target, data, k);
    *cut = k < n;
    return k;
}

int bin_from_fixed(Conversion& c) {
    // The value's raw bytes in the layout of this machine. This works for each class because the
    // members of a union share one address, and pointer forms have been replaced by their values
    // beforehand.
    const void* p = &c.v->x;
    size_t n = 0;
    switch (value_class(c.v->data_type)) {
        case VC_INTEGER:
        case VC_BIT:
            n = 4;
            break;
        case VC_DOUBLE:
        case VC_BIGINT:
            n = 8;
            break;
        case VC_DATE:
        case VC_TIME:
            // Dates and times both consist of three 16-bit fields.
            n = 6;
            break;
        case VC_TIMESTAMP:
            n = sizeof(SQL_TIMESTAMP_STRUCT);
            break;
        case VC_NUMERIC:
            n = sizeof(SQL_NUMERIC_STRUCT);
            break;
        case VC_INTERVAL:
            n = sizeof(SQL_INTERVAL_STRUCT);
            break;
        default:
            return FAIL(c, 07006);
    }
    // No read position is kept for fixed-size values: after a truncation the next call delivers
    // the first bytes again.
    bool cut = false;
    (void)copy_binary(c, static_cast<const unsigned char*>(p), n, &cut);
    return cut ? WARN(c, 01004) : 0;
}

int bin_from_piecewise(Conversion& c) {
    const Value* v = c.v;
    if (c.source->char_offset == CONVERT_OFFSET_DONE) return SQL_NO_DATA;
    // Text and binary values record their length differently, and this converter serves both
    // columns. Text is delivered as its stored bytes, without hexadecimal formatting.
    size_t total = value_class(v->data_type) == VC_TEXT
                       ? text_length_of(v)
                       : static_cast<size_t>(std::max(0, bytes_of_binary(v)));
    // Offset and limit are both in bytes here, so no unit factor is needed as in rest_of_value.
    size_t offset = std::min(total, static_cast<size_t>(std::max(0, c.source->char_offset)));
    size_t n = total - offset;
    SQLLEN max = max_length_of(c);
    if (max > 0)
        n = std::min(n,
                     static_cast<size_t>(std::max<SQLLEN>(0, max - static_cast<SQLLEN>(offset))));
    const auto* data = reinterpret_cast<const unsigned char*>(v->x.sval ? v->x.sval : "") + offset;
    bool cut = false;
    size_t k = copy_binary(c, data, n, &cut);
    // A length query without a target leaves the position alone. With a target but no room, k is 0
    // and the position stays as well, so the same bytes are offered again.
    if (c.target) {
        if (cut)
            c.source->char_offset += static_cast<int>(k);
        else
            c.source->char_offset = CONVERT_OFFSET_DONE;
    }
    return cut ? WARN(c, 01004) : 0;
}

int bin_from_long(Conversion& c) {
    if (c.source->char_offset == CONVERT_OFFSET_DONE) return SQL_NO_DATA;
    LongBuffer* lb = long_buffer_at_start(c);
    SQLLEN remaining = long_remaining(lb);
    SQLLEN max = max_length_of(c);
    if (max > 0) remaining = std::min(remaining, std::max<SQLLEN>(0, max - c.source->char_offset));
    // Set before reading: the length is what was left before this piece, limited by
    // SQL_ATTR_MAX_LENGTH.
    set_length(c, remaining);
    if (!c.target) return 0;
    SQLLEN want = std::min(remaining, std::max<SQLLEN>(0, c.buffer_length));
    int copied = 0;
    // Reads straight into the application's buffer. No spare bytes are needed as for text, because
    // binary data can be cut anywhere.
    if (read_long_bytes(lb, c.target, clamp_int_len(want), &copied) < 0) return long_failed(c);
    // Compared with the limited remainder, so reaching SQL_ATTR_MAX_LENGTH ends the value too. For
    // an empty value 0 >= 0 holds and the first call succeeds with length 0; the next one gives
    // SQL_NO_DATA.
    if (copied >= remaining) {
        c.source->char_offset = CONVERT_OFFSET_DONE;
        return 0;
    }
    c.source->char_offset += copied;
    return WARN(c, 01004);
}

// --- Intervals --------------------------------------------------------------

// Interval C types 101..113 map to SQLINTERVAL codes 1..13.
int interval_code_of(int c_type) {
    // For example, 110 gives 10, which selects the "D H:N:S" pattern in ivl_from_text. The matrix
    // sends just interval C types here, so the result is a valid index for that table.
    return c_type - 100;
}

// Leading precision a converted interval may use: all that the structure's
// 32-bit fields hold in decimal.
constexpr int INTERVAL_TARGET_LEADING_PRECISION = 9;
// Fractions in converted intervals are counted in millionths of a second: half a second is stored
// as 500000.
constexpr int INTERVAL_TARGET_SECONDS_PRECISION = 6;

// The three ways of building an interval end here. An overflow of the leading field gets its own
// state, 22015; nothing is written for either kind of failure.
int interval_store(Conversion& c, int rc, const SQL_INTERVAL_STRUCT& iv, bool lost) {
    if (rc == NUM_OVERFLOW) return FAIL(c, 22015);
    if (rc < 0) return FAIL(c, 22018);
    (void)store_bytes(c, &iv, sizeof iv);
    return lost ? WARN(c, 01S07) : 0;
}

int interval_from_number(Conversion& c, int64_t n) {
    int code = interval_code_of(c.c_type);
    // The single-field codes come first in the numbering and end with SQL_IS_SECOND. A number
    // cannot say how it should be spread over several fields, so the others are restricted.
    if (code > SQL_IS_SECOND) return FAIL(c, 07006);
    SQL_INTERVAL_STRUCT iv{};
    iv.interval_type = static_cast<SQLINTERVAL>(code);
    iv.interval_sign = n < 0 ? SQL_TRUE : SQL_FALSE;
    // The sign is kept apart from the magnitude. Adding 1 before negating and 1 again afterwards
    // avoids the overflow that -n would cause for INT64_MIN.
    uint64_t mag = n < 0 ? static_cast<uint64_t>(-(n + 1)) + 1 : static_cast<uint64_t>(n);
    // Nine digits, the same limit as INTERVAL_TARGET_LEADING_PRECISION; the cast to the 32-bit
    // field below depends on it.
    if (mag > 999999999ULL) return FAIL(c, 22015);
    auto field = static_cast<SQLUINTEGER>(mag);
    switch (code) {
        case SQL_IS_YEAR:
            iv.intval.year_month.year = field;
            break;
        case SQL_IS_MONTH:
            iv.intval.year_month.month = field;
            break;
        case SQL_IS_DAY:
            iv.intval.day_second.day = field;
            break;
        case SQL_IS_HOUR:
            iv.intval.day_second.hour = field;
            break;
        case SQL_IS_MINUTE:
            iv.intval.day_second.minute = field;
            break;
        default:
            iv.intval.day_second.second = field;
            break;
    }
    return interval_store(c, 0, iv, false);
}

int ivl_from_integer(Conversion& c) {
    return interval_from_number(c, c.v->x.ival);
}
int ivl_from_bigint(Conversion& c) {
    return interval_from_number(c, c.v->x.bigint);
}

// An interval value to another interval type of its family.
int ivl_from_interval(Conversion& c) {
    int code = interval_code_of(c.c_type);
    const SQL_INTERVAL_STRUCT& src = c.v->x.interval;
    bool target_ym = interval_is_year_month(code) != 0;
    // Year-month and day-time intervals do not convert into each other, because a month has no
    // fixed number of days.
    if (target_ym != (interval_is_year_month(src.interval_type) != 0)) return FAIL(c, 07006);
    SQL_INTERVAL_STRUCT iv{};
    int rc = 0;
    bool lost = false;
    if (target_ym) {
        int64_t months = interval_months(&src);
        rc = interval_from_months(code, months, INTERVAL_TARGET_LEADING_PRECISION, &iv);
        // Whether something was lost is found by converting the result back. 14 months as a YEAR
        // interval cannot come back as 14, since a number of whole years is a multiple of 12
        // months, so 01S07 follows.
        if (rc == 0) lost = interval_months(&iv) != months;
    } else {
        // The source's fraction is counted in units set by its own seconds precision, while the
        // result uses the fixed target precision. Each conversion to nanoseconds has to be given
        // the one that belongs to its interval.
        int secs = c.v->interval_seconds_precision > 0 ? c.v->interval_seconds_precision
                                                       : DEFAULT_INTERVAL_SECONDS_PRECISION;
        // 128 bits are needed: nine digits of days come to roughly 8.6e22 nanoseconds, well beyond
        // the 64-bit range.
        __int128 nanos = interval_nanoseconds(&src, secs);
        rc = interval_from_nanoseconds(code, nanos, INTERVAL_TARGET_LEADING_PRECISION,
                                       INTERVAL_TARGET_SECONDS_PRECISION, &iv);
        // The same check by converting back: 90 minutes as an HOUR interval differ from any whole
        // number of hours, so the loss is reported.
        if (rc == 0) lost = interval_nanoseconds(&iv, INTERVAL_TARGET_SECONDS_PRECISION) != nanos;
    }
    return interval_store(c, rc, iv, lost);
}

// Interval text of the target's fields: "[-]Y", "[-]Y-M", "[-]D H:M:S.f",
// "[-]H:M", ... (leading spaces allowed). Fields after the leading one must
// be within their range (months 0-11, hours 0-23, minutes and seconds 0-59).
int ivl_from_text(Conversion& c) {
    // One pattern for each interval code, with index 0 unused. Letters stand for fields and other
    // characters must appear in the text literally. Minutes are written N because M is the month.
    static const char* const FIELDS[14] = {nullptr,   "Y",   "M",     "D",   "H",
                                           "N",       "S",   "Y-M",   "D H", "D H:N",
                                           "D H:N:S", "H:N", "H:N:S", "N:S"};
    int code = interval_code_of(c.c_type);
    std::string text(text_of(c.v), text_length_of(c.v));
    const char* p = text.c_str();
    while (*p == ' ') ++p;
    bool negative = false;
    // The sign belongs to the interval as a whole and is stored apart, so the fields themselves
    // are read as unsigned digits.
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    SQL_INTERVAL_STRUCT iv{};
    iv.interval_type = static_cast<SQLINTERVAL>(code);
    iv.interval_sign = negative ? SQL_TRUE : SQL_FALSE;
    bool lost = false;
    bool leading = true;
    for (const char* f = FIELDS[code]; *f; ++f) {
        if (*f == '-' || *f == ' ' || *f == ':') {
            // Also catches text that ends too early: its NUL does not match the separator, and the
            // function returns before p is used again.
            if (*p++ != *f) return FAIL(c, 22018);
            continue;
        }
        if (*p < '0' || *p > '9') return FAIL(c, 22018);
        uint64_t n = 0;
        int digits = 0;
        for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
            // Stops adding digits once n has more than ten, which prevents overflow for endless
            // digits while keeping n above the limit. The digits are still skipped.
            if (n <= 9999999999ULL) n = n * 10 + static_cast<uint64_t>(*p - '0');
        }
        uint64_t limit = leading ? 999999999ULL : *f == 'M' ? 11 : *f == 'H' ? 23 : 59;
        // An oversized leading field is an interval overflow, while a later field outside its
        // range makes the text malformed. For a YEAR TO MONTH target, "1-12" fails with 22018
        // because the month may be at most 11.
        if (n > limit) return leading ? FAIL(c, 22015) : FAIL(c, 22018);
        auto v = static_cast<SQLUINTEGER>(n);
        switch (*f) {
            case 'Y':
                iv.intval.year_month.year = v;
                break;
            case 'M':
                iv.intval.year_month.month = v;
                break;
            case 'D':
                iv.intval.day_second.day = v;
                break;
            case 'H':
                iv.intval.day_second.hour = v;
                break;
            case 'N':
                iv.intval.day_second.minute = v;
                break;
            default: {
                iv.intval.day_second.second = v;
                // A fraction is looked for after seconds only; behind another field the point
                // fails as a wrong separator or as trailing text.
                if (*p == '.') {
                    ++p;
                    SQLUINTEGER frac = 0;
                    int k = 0;
                    for (; *p >= '0' && *p <= '9'; ++p, ++k) {
                        // Six digits are kept. ".1234567" stores 123456 and reports the loss
                        // because of the 7, whereas further zeros lose nothing.
                        if (k < INTERVAL_TARGET_SECONDS_PRECISION)
                            frac = frac * 10 + static_cast<SQLUINTEGER>(*p - '0');
                        else if (*p != '0')
                            lost = true;
                    }
                    // Fills a short fraction up to six digits, so ".5" becomes 500000. A point
                    // without digits leaves 0.
                    for (; k < INTERVAL_TARGET_SECONDS_PRECISION; ++k) frac *= 10;
                    iv.intval.day_second.fraction = frac;
                }
                break;
            }
        }
        leading = false;
    }
    while (*p == ' ') ++p;
    // Anything left after the last field, other than spaces, makes the text invalid; nothing has
    // been stored at this stage.
    if (*p) return FAIL(c, 22018);
    return interval_store(c, 0, iv, lost);
}

// --- GUIDs ------------------------------------------------------------------

int guid_from_text(Conversion& c) {
    std::string text(text_of(c.v), text_length_of(c.v));
    // Surrounding braces and blanks are optional and are stripped from both ends before the length
    // is checked.
    size_t b = text.find_first_not_of(" \t{");
    size_t e = text.find_last_not_of(" \t}");
    if (b == std::string::npos) return FAIL(c, 22018);
    text = text.substr(b, e - b + 1);
    // The fixed length makes the indexing below valid. The groups have 8, 4, 4, 4 and 12 digits,
    // all even, so a pair of digits does not run across a dash, and exactly 16 bytes are produced.
    if (text.size() != 36) return FAIL(c, 22018);
    unsigned char bytes[16];
    int k = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i++] != '-') return FAIL(c, 22018);
            continue;
        }
        auto hex = [](char ch) {
            return ch >= '0' && ch <= '9'   ? ch - '0'
                   : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                   : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                            : -1;
        };
        int hi = hex(text[i]), lo = hex(text[i + 1]);
        if (hi < 0 || lo < 0) return FAIL(c, 22018);
        bytes[k++] = static_cast<unsigned char>(hi * 16 + lo);
        i += 2;
    }
    SQLGUID g{};
    // The first three groups are numbers, not byte strings, so they are put together by shifts,
    // which give the same value on any byte order: "00112233-..." sets Data1 to 0x00112233. The
    // last eight bytes are copied in the order written.
    g.Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
              bytes[3];
    g.Data2 = static_cast<unsigned short>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<unsigned short>((bytes[6] << 8) | bytes[7]);
    std::memcpy(g.Data4, bytes + 8, 8);
    return store_bytes(c, &g, sizeof g);
}

int guid_from_binary(Conversion& c) {
    // Binary data must be exactly one GUID long. It is copied as it is, without the
    // number-by-number assembly used for text, so it has to be in the structure's own layout
    // already.
    if (bytes_of_binary(c.v) != static_cast<int>(sizeof(SQLGUID)) || !c.v->x.sval)
        return FAIL(c, 22018);
    SQLGUID g{};
    std::memcpy(&g, c.v->x.sval, sizeof g);
    return store_bytes(c, &g, sizeof g);
}

// ---------------------------------------------------------------------------
// The conversion matrix: one row per family of C types, one column per value
// class. An empty entry (null) is a restricted conversion (07006).
// clang-format off
//                   integer            bit                double             text               binary
//                   date               time               timestamp          numeric            bigint
//                   interval           long text          long binary
#define INTEGER_ROW {int_from_integer,  int_from_integer,  int_from_double,   int_from_text,     nullptr, \
                     nullptr,           nullptr,           nullptr,           int_from_numeric,  int_from_bigint, \
                     int_from_interval, nullptr,           nullptr}
// The interval column is null here, while INTEGER_ROW and NUMERIC_ROW fill it. Entries missing at
// the end of a row would also become null without a compiler error, so each row is written out in
// full.
#define BIT_ROW     {bit_from_integer,  bit_from_integer,  bit_from_double,   bit_from_text,     nullptr, \
                     nullptr,           nullptr,           nullptr,           bit_from_numeric,  bit_from_bigint, \
                     nullptr,           nullptr,           nullptr}
#define REAL_ROW    {real_from_integer, real_from_integer, real_from_double,  real_from_text,    nullptr, \
                     nullptr,           nullptr,           nullptr,           real_from_numeric, real_from_bigint, \
                     nullptr,           nullptr,           nullptr}
#define NUMERIC_ROW {num_from_integer,  num_from_integer,  num_from_double,   num_from_text,     nullptr, \
                     nullptr,           nullptr,           nullptr,           num_copy,          num_from_bigint, \
                     num_from_interval, nullptr,           nullptr}
// Numbers do not convert to dates or times. Which of date, time and timestamp may become which is
// decided later, in store_datetime.
#define DATETIME_ROW {nullptr,          nullptr,           nullptr,           dt_from_text,      nullptr, \
                     dt_from_date,      dt_from_time,      dt_from_timestamp, nullptr,           nullptr, \
                     nullptr,           nullptr,           nullptr}
#define CHAR_ROW    {char_from_fixed,   char_from_fixed,   char_from_fixed,   char_from_text,    char_from_binary, \
                     char_from_fixed,   char_from_fixed,   char_from_fixed,   char_from_fixed,   char_from_fixed, \
                     char_from_fixed,   char_from_longtext, char_from_longbinary}
#define WCHAR_ROW   {wchar_from_fixed,  wchar_from_fixed,  wchar_from_fixed,  wchar_from_text,   wchar_from_binary, \
                     wchar_from_fixed,  wchar_from_fixed,  wchar_from_fixed,  wchar_from_fixed,  wchar_from_fixed, \
                     wchar_from_fixed,  wchar_from_longtext, wchar_from_longbinary}
#define BINARY_ROW  {bin_from_fixed,    bin_from_fixed,    bin_from_fixed,    bin_from_piecewise, bin_from_piecewise, \
                     bin_from_fixed,    bin_from_fixed,    bin_from_fixed,    bin_from_fixed,    bin_from_fixed, \
                     bin_from_fixed,    bin_from_long,     bin_from_long}
#define GUID_ROW    {nullptr,           nullptr,           nullptr,           guid_from_text,    guid_from_binary, \
                     nullptr,           nullptr,           nullptr,           nullptr,           nullptr, \
                     nullptr,           nullptr,           nullptr}
// Bits, doubles and numerics are restricted for interval targets; integers are accepted, but
// interval_from_number narrows that further to intervals of a single field.
#define INTERVAL_ROW {ivl_from_integer, nullptr,           nullptr,           ivl_from_text,     nullptr, \
                     nullptr,           nullptr,           nullptr,           nullptr,           ivl_from_bigint, \
                     ivl_from_interval, nullptr,           nullptr}

// find_rule takes the first row that lists a type, so a C type should appear once. The interval
// types are spread over several rows with equal contents because a row holds at most four. Minimum
// and maximum count for the rows that use INTEGER_ROW.
const TargetRule TARGETS[] = {
    // C types                                       size signed  min        max
    {{SQL_C_CHAR, SQL_VARCHAR},                         0, false, 0,         0,              CHAR_ROW},
    {{SQL_C_WCHAR},                                     0, false, 0,         0,              WCHAR_ROW},
    {{SQL_C_UTINYINT},                                  1, false, 0,         255,            INTEGER_ROW},
    {{SQL_C_STINYINT, SQL_C_TINYINT},                   1, true,  -128,      127,            INTEGER_ROW},
    {{SQL_C_USHORT},                                    2, false, 0,         65535,          INTEGER_ROW},
    {{SQL_C_SSHORT, SQL_C_SHORT},                       2, true,  -32768,    32767,          INTEGER_ROW},
    {{SQL_C_ULONG},                                     4, false, 0,         4294967295ULL,  INTEGER_ROW},
    {{SQL_C_SLONG, SQL_C_LONG},                         4, true,  INT32_MIN, INT32_MAX,      INTEGER_ROW},
    {{SQL_C_UBIGINT},                                   8, false, 0,         UINT64_MAX,     INTEGER_ROW},
    {{SQL_C_SBIGINT, SQL_BIGINT},                       8, true,  INT64_MIN, INT64_MAX,      INTEGER_ROW},
    {{SQL_C_BIT},                                       1, false, 0,         1,              BIT_ROW},
    {{SQL_C_FLOAT, SQL_FLOAT},                          4, true,  0,         0,              REAL_ROW},
    {{SQL_C_DOUBLE},                                    8, true,  0,         0,              REAL_ROW},
    {{SQL_C_NUMERIC},                                  19, true,  0,         0,              NUMERIC_ROW},
    {{SQL_C_DATE, SQL_C_TYPE_DATE},                     6, false, 0,         0,              DATETIME_ROW},
    {{SQL_C_TIME, SQL_C_TYPE_TIME},                     6, false, 0,         0,              DATETIME_ROW},
    {{SQL_C_TIMESTAMP, SQL_C_TYPE_TIMESTAMP},          16, false, 0,         0,              DATETIME_ROW},
    {{SQL_C_BINARY, SQL_LONGVARCHAR, SQL_VARBINARY, SQL_LONGVARBINARY},
                                                        0, false, 0,         0,              BINARY_ROW},
    {{SQL_C_GUID},                                     16, false, 0,         0,              GUID_ROW},
    {{SQL_C_INTERVAL_YEAR, SQL_C_INTERVAL_MONTH, SQL_C_INTERVAL_YEAR_TO_MONTH},
                                                       28, false, 0,         0,              INTERVAL_ROW},
    {{SQL_C_INTERVAL_DAY, SQL_C_INTERVAL_HOUR, SQL_C_INTERVAL_MINUTE, SQL_C_INTERVAL_SECOND},
                                                       28, false, 0,         0,              INTERVAL_ROW},
    {{SQL_C_INTERVAL_DAY_TO_HOUR, SQL_C_INTERVAL_DAY_TO_MINUTE, SQL_C_INTERVAL_DAY_TO_SECOND},
                                                       28, false, 0,         0,              INTERVAL_ROW},
    {{SQL_C_INTERVAL_HOUR_TO_MINUTE, SQL_C_INTERVAL_HOUR_TO_SECOND, SQL_C_INTERVAL_MINUTE_TO_SECOND},
                                                       28, false, 0,         0,              INTERVAL_ROW},
};
// clang-format on

const TargetRule* find_rule(int c_type) {
    for (const TargetRule& r : TARGETS) {
        for (int t : r.c_types) {
            // The 0 marks the unused slots of a row; without the stop, a target type of 0 would
            // match the first row that has one.
            if (t == 0) break;
            if (t == c_type) return &r;
        }
    }
    return nullptr;
}

// The concise C type of a target given as a verbose type and subcode.
int concise_c_type(int target_type, int datetime_interval_code) {
    // Turns the verbose form into the concise one, as in SQL_DATETIME with SQL_CODE_TIMESTAMP (3):
    // SQL_C_TYPE_DATE + 3 - 1 is SQL_C_TYPE_TIMESTAMP. The subcode must be in range, because
    // SQL_DATETIME and SQL_INTERVAL share their numbers with the ODBC 2 codes SQL_C_DATE and
    // SQL_C_TIME, which have to pass unchanged.
    if (target_type == SQL_DATETIME && datetime_interval_code >= SQL_CODE_DATE &&
        datetime_interval_code <= SQL_CODE_TIMESTAMP)
        return SQL_C_TYPE_DATE + datetime_interval_code - SQL_CODE_DATE;
    if (target_type == SQL_INTERVAL && datetime_interval_code >= SQL_CODE_YEAR &&
        datetime_interval_code <= SQL_CODE_MINUTE_TO_SECOND)
        return 100 + datetime_interval_code;
    return target_type;
}

int run_conversion(Handle_Stmt* stmt, Value* value, int precision, int scale, int c_type,
                   void* target, SQLLEN buffer_length, SQLLEN* len_ptr) {
    const TargetRule* rule = find_rule(c_type);
    // Declared here so that it outlives the converter call, since v may point to it.
    Value scratch{};
    const Value* v = resolve_pointer_form(value, &scratch);
    int vc = value_class(v->data_type);
    // The three tests depend on their order: the row must exist and the class must be a real
    // column before the entry is looked up. A null entry is what makes a conversion restricted.
    if (!rule || vc == VC_NONE || !rule->from[vc]) return post_error(stmt, SQL_ERROR_07006);
    // Filled by position, so the order has to match the fields of Conversion. Both the stored
    // value and the resolved one are passed.
    Conversion c{stmt, value, v, precision, scale, c_type, rule, target, buffer_length, len_ptr};
    return rule->from[vc](c);
}

// A conversion of the whole value that leaves its read position alone: the
// formatters serve CAST, which evaluates the same value (a literal, say) once
// per row and must see all of it each time.
int convert_whole(Handle_Stmt* stmt, Value* value, int c_type, void* target, SQLLEN buffer_length,
                  SQLLEN* len_ptr) {
    // Both positions are saved, the value's offset and the one inside its long-data buffer,
    // because a long value is tracked by the two together.
    int saved_offset = value->char_offset;
    LongBuffer* lb = value->long_buffer;
    long saved_position = lb ? lb->offset : 0;
    // Starts at the beginning even if an earlier SQLGetData-style read got part of the way or
    // reached the end marker.
    value->char_offset = 0;
    if (lb) (void)rewind_long_buffer(lb);
    // Precision and scale are passed as 0: the callers ask for character or interval targets, and
    // those converters do not use them.
    int rc = run_conversion(stmt, value, 0, 0, c_type, target, buffer_length, len_ptr);
    // Restored whatever the result was, so neither a truncation nor an error changes what a
    // piecewise reader sees next.
    value->char_offset = saved_offset;
    if (lb) lb->offset = saved_position;
    return rc;
}

}  // namespace

// Fixed-size types have one size whatever the application passed as buffer_length; for the others,
// such as text and binary, buffer_length is the size of an element.
SQLLEN fixed_element_size(int c_type, SQLLEN buffer_length) {
    switch (c_type) {
        case SQL_C_LONG:
        case SQL_C_SLONG:
        case SQL_C_ULONG:
        case SQL_C_FLOAT:
            return 4;
        case SQL_C_SHORT:
        case SQL_C_SSHORT:
        case SQL_C_USHORT:
            return 2;
        case SQL_C_TINYINT:
        case SQL_C_STINYINT:
        case SQL_C_UTINYINT:
        case SQL_C_BIT:
            return 1;
        case SQL_C_DOUBLE:
        case SQL_C_SBIGINT:
        case SQL_C_UBIGINT:
            return 8;
        case SQL_C_TYPE_DATE:
        case SQL_C_DATE:
            return sizeof(SQL_DATE_STRUCT);
        case SQL_C_TYPE_TIME:
        case SQL_C_TIME:
            return sizeof(SQL_TIME_STRUCT);
        case SQL_C_TYPE_TIMESTAMP:
        case SQL_C_TIMESTAMP:
            return sizeof(SQL_TIMESTAMP_STRUCT);
        case SQL_C_NUMERIC:
            return sizeof(SQL_NUMERIC_STRUCT);
        default:
            // The interval C types are numbered consecutively and share one structure, so a range
            // test replaces thirteen cases.
            if (c_type >= SQL_C_INTERVAL_YEAR && c_type <= SQL_C_INTERVAL_MINUTE_TO_SECOND)
                return sizeof(SQL_INTERVAL_STRUCT);
            return buffer_length;
    }
}

BoundTarget locate_bound_target(void* data_ptr, SQLLEN* indicator_ptr, SQLLEN* octet_length_ptr,
                                SQLLEN buffer_length, int bind_type, int row_offset,
                                const SQLLEN* bind_offset_ptr) {
    SQLLEN offset = bind_offset_ptr ? *bind_offset_ptr : 0;
    SQLLEN row = row_offset > 0 ? row_offset : 0;
    // A positive bind_type means row-wise binding and is the size of the application's row
    // structure. Otherwise each array is stepped by its own element size. For row 2 of a 4-byte
    // column, the data moves 8 bytes column-wise; with a row structure of 40 bytes, data and
    // lengths all move 80.
    SQLLEN data_step = bind_type > 0 ? bind_type : buffer_length;
    SQLLEN length_step = bind_type > 0 ? bind_type : static_cast<SQLLEN>(sizeof(SQLLEN));
    auto move = [offset](void* p, SQLLEN step) -> void* {
        // A null pointer stays null, since adding a step or the bind offset would make it look
        // bound. The offset is in bytes and is the same for all three pointers.
        return p ? static_cast<char*>(p) + step + offset : nullptr;
    };
    return {move(data_ptr, row * data_step),
            static_cast<SQLLEN*>(move(indicator_ptr, row * length_step)),
            static_cast<SQLLEN*>(move(octet_length_ptr, row * length_step))};
}

// Most SQL type codes double as the code of their C type and fall through to the default. The
// listed ones would pick the wrong row of TARGETS: SQL_LONGVARCHAR is listed there as binary,
// SQL_FLOAT as a 4-byte float, SQL_BIGINT as an 8-byte integer and SQL_NUMERIC as the structure.
int default_c_type(int sql_type) {
    switch (sql_type) {
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_BIGINT:
        case SQL_LONGVARCHAR:
            return SQL_C_CHAR;
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
            return SQL_C_WCHAR;
        case SQL_FLOAT:
            return SQL_C_DOUBLE;
        default:
            return sql_type;
    }
}

int extract_value(Handle_Stmt* stmt, const ConvertColumn& column, int target_type,
                  int datetime_interval_code, void* target_ptr, SQLLEN buffer_length,
                  SQLLEN* indicator_ptr, SQLLEN* octet_length_ptr, int reset_offset) {
    Value* v = column.value;
    if (!v) return convert_unreadable_value(stmt);
    // Used when reading starts afresh. Without it a repeated call carries on from the stored
    // position, which is how piecewise reading works. Both positions are reset together.
    if (reset_offset) {
        v->char_offset = 0;
        if (v->long_buffer) (void)rewind_long_buffer(v->long_buffer);
    }
    if (v->isnull || v->data_type == VALUE_TYPE_NULL) {
        // A NULL can be reported only through the indicator, so a missing one is an error (22002)
        // and not a silent success. The target buffer is left alone for a NULL.
        if (!indicator_ptr) return post_error(stmt, SQL_ERROR_22002);
        store_length(indicator_ptr, SQL_NULL_DATA);
        return SQL_SUCCESS;
    }
    // A separate indicator is set to 0 to say "not null". When both pointers are the same, the
    // converter writes the length there and the extra store is skipped.
    if (indicator_ptr && indicator_ptr != octet_length_ptr) store_length(indicator_ptr, 0);
    int c_type = concise_c_type(target_type, datetime_interval_code);
    // Resolved after the verbose form, and from the column's SQL type, not from the type of the
    // value at hand.
    if (c_type == SQL_C_DEFAULT) c_type = default_c_type(column.sql_type);
    // The length goes to octet_length_ptr; the indicator has been dealt with above and plays no
    // part in the conversion.
    return run_conversion(stmt, v, column.precision, column.scale, c_type, target_ptr,
                          buffer_length, octet_length_ptr);
}

int extract_string(Handle_Stmt* stmt, void* target_ptr, SQLLEN buffer_length, SQLLEN* len_ptr,
                   Value* value) {
    return convert_whole(stmt, value, SQL_C_CHAR, target_ptr, buffer_length, len_ptr);
}

int extract_nstring(Handle_Stmt* stmt, void* target_ptr, SQLLEN buffer_length, SQLLEN* len_ptr,
                    Value* value) {
    return convert_whole(stmt, value, SQL_C_WCHAR, target_ptr, buffer_length, len_ptr);
}

int extract_interval(Handle_Stmt* stmt, int target_type, void* target_ptr, SQLLEN buffer_length,
                     SQLLEN* len_ptr, Value* value) {
    // Checked here because convert_whole would accept any C type in the matrix and write it with
    // that type's size.
    if (target_type < SQL_C_INTERVAL_YEAR || target_type > SQL_C_INTERVAL_MINUTE_TO_SECOND)
        return post_error(stmt, SQL_ERROR_07006);
    return convert_whole(stmt, value, target_type, target_ptr, buffer_length, len_ptr);
}

int extract_data(Handle_Stmt* stmt, int col_num, int target_type, int datetime_interval_code,
                 void* target_ptr, SQLLEN buffer_length, SQLLEN* indicator_ptr,
                 SQLLEN* octet_length_ptr, int reset_offset) {
    const Handle_Desc* ird = stmt->cur_imp_row;
    // Without a current row descriptor the fields are null and the count is 0, so no column number
    // can be in range.
    const Desc_Field* fields = ird ? ird->fields : nullptr;
    return extract_column(stmt, fields, ird ? ird->count : 0, col_num, target_type,
                          datetime_interval_code, target_ptr, buffer_length, indicator_ptr,
                          octet_length_ptr, reset_offset);
}

int convert_bad_column(Handle_Stmt* stmt) {
    return post_error(stmt, SQL_ERROR_07009);
}

int convert_unreadable_value(Handle_Stmt* stmt) {
    // The reader normally posts its own diagnostic; never fail without one.
    if (ErrorRecordCount(stmt->error_header) == 0)
        return post_general(stmt, "the column value could not be read");
    // The reader's own message is kept and just the return code is set, so the application sees
    // the original cause and not a general one on top of it.
    SetReturnCode(stmt->error_header, SQL_ERROR);
    return -1;
}

// Buffer sizes by SQL type. Character and binary types get one byte more than their octet length,
// which leaves room for a terminator; the integer types share 4 bytes, the size of the engine's
// own integer value.
int get_length_of_type(int sql_type, int octet_length) {
    switch (sql_type) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_BINARY:
        case SQL_VARBINARY:
            return octet_length + 1;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            return static_cast<int>(sizeof(SQL_NUMERIC_STRUCT));
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIT:
            return 4;
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
        case SQL_BIGINT:
            return 8;
        case SQL_DATETIME:
        case SQL_TIME:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
            return 6;
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP:
            return static_cast<int>(sizeof(SQL_TIMESTAMP_STRUCT));
        case SQL_GUID:
            return 37;  // its text form, 36 characters
        default:
            if (sql_type >= SQL_INTERVAL_YEAR && sql_type <= SQL_INTERVAL_MINUTE_TO_SECOND)
                return static_cast<int>(sizeof(SQL_INTERVAL_STRUCT));
            // Types without a size known in advance, the long ones among them, give 0, so a caller
            // has to treat 0 as "no fixed size".
            return 0;
    }
}

int get_length(const ColumnDataType* type) {
    // A missing type description gives 0, the same answer as a type of unknown size.
    return type ? get_length_of_type(type->concise_type, type->octet_length) : 0;
}
