// Values: creation, copying, typed access, text, ordering and images.
//
// A value owns the text of string and binary types (sval, a block of the
// pool the value lives in, unless sval_in_block is set) and its long buffer.
// Pointer forms (VALUE_TYPE_P*) point into application buffers and are read
// through; get_base_type maps them to the plain type.
#include "support/value.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/datetime.h"
#include "support/longbuf.h"
#include "support/numeric.h"

namespace {

// The types whose x.sval is an allocated block. For all other types the same union bytes hold
// something else, so this test has to come before any use of sval as an owned pointer.
bool owns_text(int type) {
    return type == VALUE_TYPE_STRING || type == VALUE_TYPE_BINARY || type == VALUE_TYPE_USER ||
           type == VALUE_TYPE_WSTRING;
}

// Reads data_type to decide whether sval is a pointer to free, so it must run before the type is
// changed. Text marked sval_in_block belongs to someone else: the pointer is dropped but not
// freed.
void free_text(Value* v) {
    if (owns_text(v->data_type) && v->x.sval && !v->sval_in_block) cv_mem_free(v->x.sval);
    if (owns_text(v->data_type)) v->x.sval = nullptr;
    v->sval_in_block = 0;
}

// The common first step of the setters: frees what the old type owned and leaves a zeroed,
// non-null value of the new type. A long buffer survives only a change to one of the two long
// types. Precision, scale and the two interval precisions are not touched.
void set_type(Value* v, int type) {
    free_text(v);
    if (v->long_buffer && type != VALUE_TYPE_LONGSTRING && type != VALUE_TYPE_LONGBINARY) {
        release_long_buffer(v->long_buffer);
        v->long_buffer = nullptr;
    }
    std::memset(&v->x, 0, sizeof v->x);
    v->data_type = type;
    v->isnull = 0;
    v->char_offset = 0;
    v->length = 0;
    v->binary_length = 0;
}

// Converting a double outside the int range is undefined in C++, so the ends are cut off first:
// 3e9 gives INT_MAX, and NaN gives 0.
int clamp_int(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return INT_MAX;
    if (d <= -2147483648.0) return INT_MIN;
    return static_cast<int>(d);
}

int64_t clamp_int64(double d) {
    if (std::isnan(d)) return 0;
    // The constant rounds to 2^63 as a double, one more than INT64_MAX. With >= that value is
    // caught too, and only doubles that fit reach the cast.
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(d);
}

// Shortest text that reads back as the same double.
void shortest_double(double d, char* buf, size_t size) {
    // 17 significant digits identify every double, so the last round needs no check. 0.1 already
    // reads back from 15 digits as "0.1", while 0.1 + 0.2 needs all 17 and gives
    // "0.30000000000000004".
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buf, size, "%.*g", digits, d);
        if (digits == 17 || std::strtod(buf, nullptr) == d) return;
    }
}

// Signed single field of a one-field interval, 0 for multi-field ones.
int64_t single_field(const SQL_INTERVAL_STRUCT& iv) {
    int64_t f = 0;
    return interval_single_field(iv, &f) ? f : 0;
}

// The result refers to the value's own union or to the application's struct, without a copy, so it
// is good only as long as that storage. The caller must know that v holds an interval.
const SQL_INTERVAL_STRUCT& interval_ref(const Value* v) {
    return v->data_type == VALUE_TYPE_PINTERVAL ? *v->x.pinterval : v->x.interval;
}

// Like interval_ref, for numerics: a reference into v or into the application's buffer, to be used
// only for the two numeric types.
const SQL_NUMERIC_STRUCT& numeric_ref(const Value* v) {
    return v->data_type == VALUE_TYPE_PNUMERIC ? *v->x.pnumeric : v->x.numeric;
}

// Bytes of a text value: its length, or (for text set without one) up to the NUL.
int text_bytes(const Value* v) {
    if (!v->x.sval) return 0;
    // A length of 0 can mean empty text or text without a recorded length; counting to the NUL
    // gives the right answer for both, provided that sval is terminated.
    return v->length > 0 ? v->length : static_cast<int>(std::strlen(v->x.sval));
}

// A missing value, a set isnull flag and the NULL type all count as null. The typed accessors ask
// this first, so they do not follow the pointer of a null pointer-type value.
bool is_null(const Value* v) {
    return !v || v->isnull || v->data_type == VALUE_TYPE_NULL;
}

// Plain-type copy of a value's date/time/timestamp, resolving pointers and
// the CURRENT_* types.
SQL_TIMESTAMP_STRUCT as_timestamp(const Value* v) {
    // Starts zeroed: a date gets midnight as its clock, and a type without any date or time yields
    // all zeros.
    SQL_TIMESTAMP_STRUCT ts{};
    switch (v->data_type) {
        case VALUE_TYPE_DATE:
        case VALUE_TYPE_PDATE: {
            const SQL_DATE_STRUCT& d = v->data_type == VALUE_TYPE_PDATE ? *v->x.pdate : v->x.date;
            ts.year = d.year;
            ts.month = d.month;
            ts.day = d.day;
            break;
        }
        case VALUE_TYPE_TIME:
        case VALUE_TYPE_PTIME: {
            const SQL_TIME_STRUCT& t = v->data_type == VALUE_TYPE_PTIME ? *v->x.ptime : v->x.time;
            // A time has no date, so today's is filled in. This lets a time be compared with a
            // timestamp.
            ts.year = static_cast<SQLSMALLINT>(current_year());
            ts.month = static_cast<SQLUSMALLINT>(current_month());
            ts.day = static_cast<SQLUSMALLINT>(current_day());
            ts.hour = t.hour;
            ts.minute = t.minute;
            ts.second = t.second;
            break;
        }
        case VALUE_TYPE_TIMESTAMP:
            ts = v->x.timestamp;
            break;
        case VALUE_TYPE_PTIMESTAMP:
            ts = *v->x.ptimestamp;
            break;
        case VALUE_TYPE_CURRENT_DATE:
            current_timestamp(&ts);
            // The current date is today at midnight, so it equals a plain DATE value of the same
            // day.
            ts.hour = ts.minute = ts.second = 0;
            ts.fraction = 0;
            break;
        case VALUE_TYPE_CURRENT_TIME:
        case VALUE_TYPE_CURRENT_TIMESTAMP:
            current_timestamp(&ts);
            break;
        default:
            break;
    }
    return ts;
}

// Natural-scale numeric of text: as many fractional digits as it shows.
int numeric_of_text(const char* text, size_t len, SQL_NUMERIC_STRUCT* out) {
    // "12.50" gives scale 2, so its trailing zero is kept. In "1.5e3" counting stops at the 'e'
    // with scale 1, and the exponent's digits do not add to it.
    int scale = 0;
    bool point = false;
    for (size_t i = 0; i < len; ++i) {
        if (text[i] == '.')
            point = true;
        else if (point && text[i] >= '0' && text[i] <= '9')
            ++scale;
        else if (point)
            break;
    }
    if (scale > NUMERIC_MAX_PRECISION) scale = NUMERIC_MAX_PRECISION;
    return create_numeric(text, static_cast<int>(len), NUMERIC_MAX_PRECISION, scale, out);
}

// The order of the constants matters: compare_values sorts values of different, not otherwise
// comparable families by it, numbers before text and so on. Moving an entry changes that order.
enum Family {
    F_NULL,
    F_NUMBER,
    F_TEXT,
    F_BINARY,
    F_DATETIME,
    F_INTERVAL_YM,
    F_INTERVAL_DT,
    F_OTHER
};

// Works on the base type, so a pointer form falls into the family of the type it points to. Nulls
// are sorted out first, and their type is not looked at.
Family family_of(const Value* v) {
    if (is_null(v)) return F_NULL;
    switch (get_base_type(v->data_type)) {
        case VALUE_TYPE_INTEGER:
        case VALUE_TYPE_BIT:
        case VALUE_TYPE_DOUBLE:
        case VALUE_TYPE_NUMERIC:
        case VALUE_TYPE_BIGINT:
        case VALUE_TYPE_IDENTITY:
            return F_NUMBER;
        case VALUE_TYPE_STRING:
        case VALUE_TYPE_USER:
        case VALUE_TYPE_WSTRING:
        case VALUE_TYPE_LONGSTRING:
            return F_TEXT;
        case VALUE_TYPE_BINARY:
        case VALUE_TYPE_LONGBINARY:
            return F_BINARY;
        case VALUE_TYPE_DATE:
        case VALUE_TYPE_TIME:
        case VALUE_TYPE_TIMESTAMP:
        case VALUE_TYPE_CURRENT_DATE:
        case VALUE_TYPE_CURRENT_TIME:
        case VALUE_TYPE_CURRENT_TIMESTAMP:
            return F_DATETIME;
        case VALUE_TYPE_INTERVAL_YEAR:
        case VALUE_TYPE_INTERVAL_DAY:
            // The interval type inside the struct decides, not the value type: get_base_type maps
            // every pointer interval to INTERVAL_DAY, even when it points to years or months.
            return interval_is_year_month(interval_ref(v).interval_type) ? F_INTERVAL_YM
                                                                         : F_INTERVAL_DT;
        default:
            return F_OTHER;
    }
}

bool is_integral(int base_type) {
    return base_type == VALUE_TYPE_INTEGER || base_type == VALUE_TYPE_BIT ||
           base_type == VALUE_TYPE_BIGINT || base_type == VALUE_TYPE_IDENTITY;
}

// Bytes of a text or binary value; long values are read whole into scratch
// (freed by the caller with cv_mem_free).
const char* bytes_of(const Value* v, int* length, char** scratch) {
    *scratch = nullptr;
    int t = v->data_type;
    if (t == VALUE_TYPE_LONGSTRING || t == VALUE_TYPE_LONGBINARY) {
        if (!v->long_buffer) {
            *length = 0;
            return "";
        }
        *scratch = long_buffer_contents(v->long_buffer, v->long_buffer->memhandle, length);
        if (!*scratch) *length = 0;
        return *scratch ? *scratch : "";
    }
    *length = t == VALUE_TYPE_BINARY ? v->binary_length : text_bytes(v);
    // The result is a readable pointer even without data, then with length 0, so callers need no
    // null test.
    if (!v->x.sval) *length = 0;
    return v->x.sval ? v->x.sval : "";
}

// Compares the common part as unsigned bytes; when that is equal the shorter one comes first, so
// "ab" sorts before "abc".
int compare_bytes(const char* a, int la, const char* b, int lb) {
    int n = la < lb ? la : lb;
    if (n > 0) {
        int c = std::memcmp(a, b, static_cast<size_t>(n));
        if (c) return c < 0 ? -1 : 1;
    }
    return la < lb ? -1 : la > lb ? 1 : 0;
}

// Brings any negative, zero or positive result to -1, 0 or 1, which makes it fit for the negation
// in compare_values.
int sign_of(int c) {
    return (c > 0) - (c < 0);
}

// Goes from the most exact way to the least: 64-bit integers when both are integral, decimal
// numerics when no double takes part, doubles otherwise. A bigint above 2^53 would lose its last
// digits as a double, and a decimal 0.1 has no exact double at all.
int compare_numbers(const Value* a, const Value* b) {
    int ta = get_base_type(a->data_type), tb = get_base_type(b->data_type);
    if (is_integral(ta) && is_integral(tb)) {
        int64_t x = get_bigint_from_value(a), y = get_bigint_from_value(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (ta != VALUE_TYPE_DOUBLE && tb != VALUE_TYPE_DOUBLE) {
        SQL_NUMERIC_STRUCT x, y;
        // If either side does not convert, the comparison goes on with doubles.
        if (get_numeric_from_value(a, &x) >= 0 && get_numeric_from_value(b, &y) >= 0)
            return sign_of(numeric_compare(&x, &y));
    }
    double x = get_double_from_value(a), y = get_double_from_value(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Byte sizes of the ODBC structs as copied into an image: a date or a time is three 16-bit fields,
// 6 bytes; a timestamp is six of them and a 32-bit fraction, 16; a numeric has 3 bytes of
// precision, scale and sign before its 16 value bytes, 19. value_to_dm and dm_to_value must use
// the same sizes.
constexpr int DM_DATE = 6, DM_TIME = 6, DM_TIMESTAMP = 16, DM_NUMERIC = 19, DM_INTERVAL = 28;

}  // namespace

// A new value is null until a setter runs. isnull is -1 for null and 0 otherwise, and the default
// interval precisions stay in place through later set_type calls.
Value* NewValue(MemHandle pool) {
    auto* v = static_cast<Value*>(newNode(sizeof(Value), T_Value, pool));
    if (!v) return nullptr;
    v->data_type = VALUE_TYPE_NULL;
    v->isnull = -1;
    v->interval_leading_precision = DEFAULT_INTERVAL_LEADING_PRECISION;
    v->interval_seconds_precision = DEFAULT_INTERVAL_SECONDS_PRECISION;
    return v;
}

// Unlike set_type it drops the long buffer in every case. Zeroing x also makes a second call
// harmless, as no old pointer is left to free. The precisions and the pool the value lives in are
// kept.
void clear_value(Value* v) {
    if (!v) return;
    free_text(v);
    if (v->long_buffer) {
        release_long_buffer(v->long_buffer);
        v->long_buffer = nullptr;
    }
    std::memset(&v->x, 0, sizeof v->x);
    v->data_type = VALUE_TYPE_NULL;
    v->isnull = -1;
    v->length = v->binary_length = v->char_offset = 0;
}

void release_value(Value* v) {
    if (!v) return;
    // The contents are reached through the struct, so they go before it does.
    clear_value(v);
    cv_mem_free(v);
}

// Deep copy into dst's own pool. All allocations come first and dst is changed only after they
// have worked, so on -1 dst still has its old contents. A null src, or copying a value onto
// itself, changes nothing and returns 0. Pointer forms keep their pointer: the copy reads the same
// application buffer as src.
int copy_value(Value* dst, const Value* src) {
    if (!dst || !src || dst == src) return dst ? 0 : -1;
    MemHandle pool = cv_mem_pool_of(dst);
    char* text = nullptr;
    if (owns_text(src->data_type) && src->x.sval) {
        // Binary data is measured by binary_length and text by its length or NUL; one more byte is
        // allocated than is copied.
        size_t n = static_cast<size_t>(src->data_type == VALUE_TYPE_BINARY ? src->binary_length
                                                                           : text_bytes(src));
        text = static_cast<char*>(cv_mem_alloc(pool, n + 1));
        if (!text) return -1;
        std::memcpy(text, src->x.sval, n);
    }
    LongBuffer* lb = nullptr;
    if (src->long_buffer) {
        lb = allocate_long_buffer(pool, src->long_buffer->mode, src->long_buffer->name);
        if (!lb || copy_long_buffer(lb, src->long_buffer) != 0) {
            release_long_buffer(lb);
            cv_mem_free(text);
            return -1;
        }
        // These fields are carried over by hand from the source buffer, in addition to what
        // copy_long_buffer does.
        lb->table_number = src->long_buffer->table_number;
        lb->column_number = src->long_buffer->column_number;
        lb->di = src->long_buffer->di;
        lb->stmt = src->long_buffer->stmt;
    }
    // Frees the old text and long buffer now, because the memcpy below overwrites the only
    // pointers to them.
    clear_value(dst);
    int tag = dst->type;
    // The raw copy brings src's scalar fields across, but also pointers and bookkeeping that
    // belong to src. The lines after it put back dst's own: without them both values would free
    // the same text and share one long buffer.
    std::memcpy(static_cast<void*>(dst), src, sizeof(Value));
    dst->type = tag;
    dst->owning_mh = nullptr;
    // The text is now a block of its own, even when src's text was not, so dst has to free it.
    dst->sval_in_block = 0;
    dst->long_buffer = lb;
    if (owns_text(src->data_type)) dst->x.sval = text;
    return 0;
}

Value* duplicate_value(const Value* v, MemHandle pool) {
    if (!v) return nullptr;
    Value* copy = NewValue(pool);
    if (!copy) return nullptr;
    if (copy_value(copy, v) != 0) {
        // The half-made copy is released, so a failure leaves no block behind in the pool.
        release_value(copy);
        return nullptr;
    }
    return copy;
}

// The setters for fixed-size types all work alike: set_type clears the old contents, then the data
// and its size in bytes are stored. They cannot fail, as nothing is allocated.
void set_value_to_int(Value* v, int i) {
    set_type(v, VALUE_TYPE_INTEGER);
    v->x.ival = i;
    v->length = 4;
}

void set_value_to_bigint(Value* v, int64_t i) {
    set_type(v, VALUE_TYPE_BIGINT);
    v->x.bigint = i;
    v->length = 8;
}

void set_value_to_double(Value* v, double d) {
    set_type(v, VALUE_TYPE_DOUBLE);
    v->x.dval = d;
    v->length = 8;
}

void set_value_to_numeric(Value* v, const SQL_NUMERIC_STRUCT* n) {
    // Copied first because n may point into v itself, for example at v->x.numeric, which set_type
    // zeroes. The setters below that take a struct pointer do the same.
    SQL_NUMERIC_STRUCT copy = *n;
    set_type(v, VALUE_TYPE_NUMERIC);
    v->x.numeric = copy;
    // The value's own precision and scale follow those of the number stored.
    v->precision = copy.precision;
    v->scale = copy.scale;
    v->length = DM_NUMERIC;
}

void set_value_to_date(Value* v, const SQL_DATE_STRUCT* d) {
    SQL_DATE_STRUCT copy = *d;
    set_type(v, VALUE_TYPE_DATE);
    v->x.date = copy;
    v->length = DM_DATE;
}

void set_value_to_time(Value* v, const SQL_TIME_STRUCT* t) {
    SQL_TIME_STRUCT copy = *t;
    set_type(v, VALUE_TYPE_TIME);
    v->x.time = copy;
    v->length = DM_TIME;
}

void set_value_to_timestamp(Value* v, const SQL_TIMESTAMP_STRUCT* ts) {
    SQL_TIMESTAMP_STRUCT copy = *ts;
    set_type(v, VALUE_TYPE_TIMESTAMP);
    v->x.timestamp = copy;
    v->length = DM_TIMESTAMP;
}

void set_value_to_interval_struct(Value* v, const SQL_INTERVAL_STRUCT* iv) {
    SQL_INTERVAL_STRUCT copy = *iv;
    // The struct's interval type picks the value type, so the two cannot disagree.
    set_type(v, interval_is_year_month(copy.interval_type) ? VALUE_TYPE_INTERVAL_YEAR
                                                           : VALUE_TYPE_INTERVAL_DAY);
    v->x.interval = copy;
    v->length = DM_INTERVAL;
}

// Builds an interval from one number: months for the year-month types, seconds for the others. If
// the number is not finite or the conversion fails, the error code is returned and v is unchanged.
int set_value_to_interval(Value* v, int interval_type, double base) {
    if (!std::isfinite(base)) return NUM_OVERFLOW;
    SQL_INTERVAL_STRUCT iv;
    int rc;
    if (interval_is_year_month(interval_type)) {
        // Up to 9e15, just below 2^53, a double holds every whole number of months exactly. The
        // cast then drops a fraction of a month.
        if (std::fabs(base) > 9e15) return NUM_OVERFLOW;
        rc = interval_from_months(interval_type, static_cast<int64_t>(base), 0, &iv);
    } else {
        if (std::fabs(base) > 1e15) return NUM_OVERFLOW;
        // 1.5 seconds become 1500000 microseconds and then 1500000000 nanoseconds. Rounding at the
        // microsecond removes the tiny error of a double such as 0.1, and the 128-bit type leaves
        // room for the multiplication by 1000.
        auto ns = static_cast<__int128>(std::llround(base * 1e6)) *
                  1000;  // microsecond steps: no binary noise
        // Nanoseconds have nine digits, so the seconds precision is held between 0 and 9 here and
        // wherever it is passed on.
        rc = interval_from_nanoseconds(interval_type, ns, 0,
                                       std::clamp(v->interval_seconds_precision, 0, 9), &iv);
    }
    if (rc != 0) return rc;
    int lp = v->interval_leading_precision, sp = v->interval_seconds_precision;
    set_value_to_interval_struct(v, &iv);
    v->interval_leading_precision = lp;
    v->interval_seconds_precision = sp;
    return 0;
}

int set_value_to_string(Value* v, const char* text, int length) {
    // Any negative length means NUL-terminated, and null text then counts as empty. With an
    // explicit length text must have that many bytes.
    size_t n = length == SQL_NTS || length < 0 ? (text ? std::strlen(text) : 0)
                                               : static_cast<size_t>(length);
    // The copy is made before set_type frees the old text, so text may be part of v's current
    // string; when memory runs out v keeps its contents.
    auto* copy = static_cast<char*>(cv_mem_alloc(cv_mem_pool_of(v), n + 1));
    if (!copy) return -1;
    if (n) std::memcpy(copy, text, n);
    set_type(v, VALUE_TYPE_STRING);
    v->x.sval = copy;
    v->length = static_cast<int>(n);
    return 0;
}

int set_value_to_binary(Value* v, const void* data, int length) {
    // Zero and negative lengths both store an empty, non-null binary value. SQL_NTS has no meaning
    // here, as the data may contain zero bytes.
    size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    auto* copy = static_cast<char*>(cv_mem_alloc(cv_mem_pool_of(v), n + 1));
    if (!copy) return -1;
    if (n) std::memcpy(copy, data, n);
    set_type(v, VALUE_TYPE_BINARY);
    v->x.sval = copy;
    // Both lengths are set: bytes_of and value_to_dm measure binary data by binary_length.
    v->length = static_cast<int>(n);
    v->binary_length = static_cast<int>(n);
    return 0;
}

void set_value_to_null(Value* v) {
    set_type(v, VALUE_TYPE_NULL);
    // Has to follow set_type, which marks the value as not null.
    v->isnull = -1;
}

void set_trivalue_in_value(Value* v, int tri) {
    set_type(v, VALUE_TYPE_BIT);
    v->length = 4;
    // Unknown is stored as a null BIT, which get_trivalue_from_value turns back into unknown.
    if (tri == VALUE_BOOL_UNKNOWN)
        v->isnull = -1;
    else
        v->x.ival = tri == VALUE_BOOL_TRUE ? 1 : 0;
}

// Maps types only. The data of a pointer form is still behind a pointer, so code that switches on
// the result must read it through an accessor or interval_ref and numeric_ref, not from the plain
// union member. The CURRENT_* types are not mapped to their plain ones.
int get_base_type(int t) {
    switch (t) {
        case VALUE_TYPE_PINT4:
        case VALUE_TYPE_PINT2:
        case VALUE_TYPE_PINT1:
            return VALUE_TYPE_INTEGER;
        case VALUE_TYPE_PDOUBLE:
            return VALUE_TYPE_DOUBLE;
        case VALUE_TYPE_PDATE:
            return VALUE_TYPE_DATE;
        case VALUE_TYPE_PTIME:
            return VALUE_TYPE_TIME;
        case VALUE_TYPE_PTIMESTAMP:
            return VALUE_TYPE_TIMESTAMP;
        case VALUE_TYPE_PINTERVAL:
            return VALUE_TYPE_INTERVAL_DAY;  // the family is in the struct
        case VALUE_TYPE_PNUMERIC:
            return VALUE_TYPE_NUMERIC;
        case VALUE_TYPE_PBIGINT:
            return VALUE_TYPE_BIGINT;
        default:
            return t;
    }
}

int64_t get_bigint_from_value(const Value* v) {
    if (is_null(v)) return 0;
    // Switches on the real type and not on the base type, since each pointer form uses another
    // union member and another width. Null and the types not listed, dates among them, give 0.
    switch (v->data_type) {
        case VALUE_TYPE_INTEGER:
        case VALUE_TYPE_BIT:
        case VALUE_TYPE_IDENTITY:
            return v->x.ival;
        case VALUE_TYPE_PINT4:
            return *v->x.pival;
        case VALUE_TYPE_PINT2:
            return *v->x.psval;
        case VALUE_TYPE_PINT1:
            return *v->x.ptval;
        case VALUE_TYPE_BIGINT:
            return v->x.bigint;
        case VALUE_TYPE_PBIGINT:
            return *v->x.pbigint;
        case VALUE_TYPE_DOUBLE:
            return clamp_int64(v->x.dval);
        case VALUE_TYPE_PDOUBLE:
            return clamp_int64(*v->x.pdval);
        case VALUE_TYPE_NUMERIC:
        case VALUE_TYPE_PNUMERIC: {
            int64_t r = 0;
            // A numeric that does not convert directly is taken through a double, whose clamp
            // gives the nearest end of the 64-bit range when it is too large.
            if (numeric_to_bigint(&numeric_ref(v), &r) < 0) {
                double d = 0;
                (void)numeric_to_double(&numeric_ref(v), &d);
                return clamp_int64(d);
            }
            return r;
        }
        case VALUE_TYPE_STRING:
        case VALUE_TYPE_USER:
            // Reads leading digits only: "12abc" gives 12, and text that does not start with a
            // number gives 0.
            return v->x.sval ? std::strtoll(v->x.sval, nullptr, 10) : 0;
        case VALUE_TYPE_INTERVAL_YEAR:
        case VALUE_TYPE_INTERVAL_DAY:
        case VALUE_TYPE_PINTERVAL:
            // A one-field interval counts as its number, so 5 days give 5; an interval of several
            // fields gives 0.
            return single_field(interval_ref(v));
        default:
            return 0;
    }
}

int get_int_from_value(const Value* v) {
    if (is_null(v)) return 0;
    switch (get_base_type(v->data_type)) {
        case VALUE_TYPE_DOUBLE:
            // Doubles are clamped to the int range, whereas the default branch below keeps the low
            // 32 bits of a 64-bit number: 4294967297 becomes 1.
            return clamp_int(get_double_from_value(v));
        case VALUE_TYPE_STRING:
        case VALUE_TYPE_USER:
            return v->x.sval ? static_cast<int>(std::strtol(v->x.sval, nullptr, 10))
                             : 0;  // cut to 32 bits
        default:
            return static_cast<int>(get_bigint_from_value(v));
    }
}

double get_double_from_value(const Value* v) {
    if (is_null(v)) return 0;
    switch (v->data_type) {
        case VALUE_TYPE_DOUBLE:
            return v->x.dval;
        case VALUE_TYPE_PDOUBLE:
            return *v->x.pdval;
        case VALUE_TYPE_NUMERIC:
        case VALUE_TYPE_PNUMERIC: {
            double d = 0;
            (void)numeric_to_double(&numeric_ref(v), &d);
            return d;
        }
        case VALUE_TYPE_STRING:
        case VALUE_TYPE_USER:
            return v->x.sval ? std::strtod(v->x.sval, nullptr) : 0;
        default:
            // Integers and one-field intervals come through the bigint; above 2^53 the last digits
            // are rounded.
            return static_cast<double>(get_bigint_from_value(v));
    }
}

int get_numeric_from_value(const Value* v, SQL_NUMERIC_STRUCT* out) {
    if (!out) return NUM_INVALID;
    // Null becomes the number 0 and is reported as success, so a caller that must tell the two
    // apart has to ask for null first.
    if (is_null(v)) return int_to_numeric(0, out, 1, 0);
    switch (get_base_type(v->data_type)) {
        case VALUE_TYPE_NUMERIC:
            *out = numeric_ref(v);
            return NUM_SUCCESS;
        case VALUE_TYPE_DOUBLE: {
            double d = get_double_from_value(v);
            // Infinity and NaN have no decimal digits, and the text made from them below would not
            // be a number.
            if (!std::isfinite(d)) return NUM_OVERFLOW;
            char text[40];
            shortest_double(d, text, sizeof text);
            // %g may use an exponent: let the scale follow the digits shown.
            const char* e = std::strpbrk(text, "eE");
            int frac = 0;
            // Counts the digits between the point and the exponent, or the end of the text if
            // there is none.
            if (const char* dot = std::strchr(text, '.'))
                frac = static_cast<int>((e ? e : text + std::strlen(text)) - dot - 1);
            int exp = e ? std::atoi(e + 1) : 0;
            // The exponent moves the point: 1.5e-07 has one digit after the point and exponent -7,
            // so the scale is 1 + 7 = 8, just enough for 0.00000015. For 1e+20 the sum is negative
            // and the scale becomes 0.
            int scale = std::clamp(frac - exp, 0, NUMERIC_MAX_PRECISION);
            return create_numeric(text, SQL_NTS, NUMERIC_MAX_PRECISION, scale, out);
        }
        case VALUE_TYPE_STRING:
        case VALUE_TYPE_USER:
            if (!v->x.sval) return NUM_INVALID;
            return numeric_of_text(v->x.sval, static_cast<size_t>(text_bytes(v)), out);
        default:
            // 19 is the number of decimal digits in the largest 64-bit integer.
            return bigint_to_numeric(get_bigint_from_value(v), out, 19, 0);
    }
}

int get_trivalue_from_value(const Value* v) {
    if (is_null(v)) return VALUE_BOOL_UNKNOWN;
    // Doubles and numerics are tested in their own form, because the integer route would drop the
    // fraction and turn 0.5 into false.
    switch (get_base_type(v->data_type)) {
        case VALUE_TYPE_DOUBLE:
            return get_double_from_value(v) != 0 ? VALUE_BOOL_TRUE : VALUE_BOOL_FALSE;
        case VALUE_TYPE_NUMERIC:
            return numeric_is_zero(&numeric_ref(v)) ? VALUE_BOOL_FALSE : VALUE_BOOL_TRUE;
        default:
            return get_bigint_from_value(v) != 0 ? VALUE_BOOL_TRUE : VALUE_BOOL_FALSE;
    }
}

// Differs from get_double_from_value for intervals only: there a value with several fields gives
// 0, here all its fields are counted together in the interval's base unit.
double get_base_value(const Value* v) {
    if (is_null(v)) return 0;
    switch (v->data_type) {
        case VALUE_TYPE_INTERVAL_YEAR:
        case VALUE_TYPE_INTERVAL_DAY:
        case VALUE_TYPE_PINTERVAL:
            return interval_base_value(&interval_ref(v),
                                       std::clamp(v->interval_seconds_precision, 0, 9));
        default:
            return get_double_from_value(v);
    }
}

// Wide character types share the value types of the narrow ones, and the ODBC 2 and ODBC 3 codes
// for date and time lead to the same type. A result of 0 means that the SQL type is not known
// here.
int sql_to_value_type(int sql_type) {
    switch (sql_type) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
            return VALUE_TYPE_STRING;
        case SQL_LONGVARCHAR:
        case SQL_WLONGVARCHAR:
            return VALUE_TYPE_LONGSTRING;
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
            return VALUE_TYPE_INTEGER;
        case SQL_BIT:
            return VALUE_TYPE_BIT;
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
            return VALUE_TYPE_DOUBLE;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            return VALUE_TYPE_NUMERIC;
        case SQL_BIGINT:
            return VALUE_TYPE_BIGINT;
        case SQL_BINARY:
        case SQL_VARBINARY:
            return VALUE_TYPE_BINARY;
        case SQL_LONGVARBINARY:
            return VALUE_TYPE_LONGBINARY;
        case SQL_DATE:
        case SQL_TYPE_DATE:
            return VALUE_TYPE_DATE;
        case SQL_TIME:
        case SQL_TYPE_TIME:
            return VALUE_TYPE_TIME;
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP:
            return VALUE_TYPE_TIMESTAMP;
        case SQL_INTERVAL_YEAR:
        case SQL_INTERVAL_MONTH:
        case SQL_INTERVAL_YEAR_TO_MONTH:
            return VALUE_TYPE_INTERVAL_YEAR;
        case SQL_INTERVAL_DAY:
        case SQL_INTERVAL_HOUR:
        case SQL_INTERVAL_MINUTE:
        case SQL_INTERVAL_SECOND:
        case SQL_INTERVAL_DAY_TO_HOUR:
        case SQL_INTERVAL_DAY_TO_MINUTE:
        case SQL_INTERVAL_DAY_TO_SECOND:
        case SQL_INTERVAL_HOUR_TO_MINUTE:
        case SQL_INTERVAL_HOUR_TO_SECOND:
        case SQL_INTERVAL_MINUTE_TO_SECOND:
            return VALUE_TYPE_INTERVAL_DAY;
        default:
            return 0;
    }
}

// The result is a new block in pool that the caller owns, also for text values. Null is returned
// for a null value, for a type without a text form and when a conversion or an allocation fails.
// Fixed-size types are built in buf and copied at the end; text and binary can be longer and
// return from their own case.
char* value_as_text(const Value* v, MemHandle pool) {
    if (is_null(v)) return nullptr;
    char buf[256];
    switch (get_base_type(v->data_type)) {
        case VALUE_TYPE_INTEGER:
        case VALUE_TYPE_BIT:
        case VALUE_TYPE_IDENTITY:
        case VALUE_TYPE_BIGINT:
            std::snprintf(buf, sizeof buf, "%lld",
                          static_cast<long long>(get_bigint_from_value(v)));
            break;
        case VALUE_TYPE_DOUBLE:
            // The shortest form that reads back the same, so 0.1 shows as "0.1" and not with the
            // noise of 17 digits.
            shortest_double(get_double_from_value(v), buf, sizeof buf);
            break;
        case VALUE_TYPE_NUMERIC:
            if (numeric_to_string(&numeric_ref(v), buf, sizeof buf) != NUM_SUCCESS) return nullptr;
            break;
        case VALUE_TYPE_DATE:
        case VALUE_TYPE_CURRENT_DATE: {
            SQL_TIMESTAMP_STRUCT ts = as_timestamp(v);
            std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", ts.year, ts.month, ts.day);
            break;
        }
        case VALUE_TYPE_TIME:
        case VALUE_TYPE_CURRENT_TIME: {
            SQL_TIMESTAMP_STRUCT ts = as_timestamp(v);
            std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", ts.hour, ts.minute, ts.second);
            break;
        }
        case VALUE_TYPE_TIMESTAMP:
        case VALUE_TYPE_CURRENT_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT ts = as_timestamp(v);
            // n is where the fraction is added. A fraction of zero adds nothing, not even the
            // point.
            int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02u:%02u:%02u", ts.year,
                                  ts.month, ts.day, ts.hour, ts.minute, ts.second);
            if (ts.fraction) {
                char frac[16];
                std::snprintf(frac, sizeof frac, "%09u",
                              static_cast<unsigned>(ts.fraction % 1000000000u));
                // The nine digits are nanoseconds and only zeros at the end are dropped: 120000000
                // gives ".12", and 5000000 is "005000000" and gives ".005". The loop stops before
                // the first digit, so one always stays.
                for (int i = 8; i > 0 && frac[i] == '0'; --i) frac[i] = '\0';
                std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), ".%s", frac);
            }
            break;
        }
        case VALUE_TYPE_INTERVAL_YEAR:
        case VALUE_TYPE_INTERVAL_DAY:
            if (interval_as_text(&interval_ref(v), v->interval_leading_precision,
                                 std::clamp(v->interval_seconds_precision, 0, 9), 0, buf,
                                 sizeof buf) < 0)
                return nullptr;
            break;
        case VALUE_TYPE_BINARY:
        case VALUE_TYPE_LONGBINARY: {
            char* scratch;
            int n;
            const char* bytes = bytes_of(v, &n, &scratch);
            // Two hex digits for each byte and one byte for the NUL: 0A FF becomes "0AFF".
            auto* hex = static_cast<char*>(cv_mem_alloc(pool, static_cast<size_t>(n) * 2 + 1));
            if (hex) {
                // Each call may write 3 bytes, two digits and a NUL; the next pair overwrites that
                // NUL and the last one ends the text.
                for (int i = 0; i < n; ++i)
                    std::snprintf(hex + 2 * i, 3, "%02X", static_cast<unsigned char>(bytes[i]));
            }
            // Freed whether or not the output block could be allocated; only long values have one.
            cv_mem_free(scratch);
            return hex;
        }
        case VALUE_TYPE_STRING:
        case VALUE_TYPE_USER:
        case VALUE_TYPE_WSTRING:
        case VALUE_TYPE_LONGSTRING: {
            char* scratch;
            int n;
            const char* bytes = bytes_of(v, &n, &scratch);
            char* copy = cv_mem_strndup(pool, bytes, static_cast<size_t>(n));
            cv_mem_free(scratch);
            return copy;
        }
        default:
            return nullptr;
    }
    return cv_mem_strdup(pool, buf);
}

// One order over all values, meant for sorting: nulls equal each other and come first, unlike in
// an SQL comparison, where null gives unknown. The result is -1, 0 or 1.
int compare_values(const Value* a, const Value* b) {
    Family fa = family_of(a), fb = family_of(b);
    if (fa == F_NULL || fb == F_NULL) return fa == fb ? 0 : (fa == F_NULL ? -1 : 1);
    // Text and binary compare byte by byte with each other as well, so case counts and no
    // collation is applied. Long values are read in full for this.
    if ((fa == F_TEXT || fa == F_BINARY) && (fb == F_TEXT || fb == F_BINARY)) {
        char *sa, *sb;
        int la, lb;
        const char* x = bytes_of(a, &la, &sa);
        const char* y = bytes_of(b, &lb, &sb);
        int c = compare_bytes(x, la, y, lb);
        cv_mem_free(sa);
        cv_mem_free(sb);
        return c;
    }
    if (fa != fb) {
        if (fa == F_NUMBER && fb == F_TEXT) {
            SQL_NUMERIC_STRUCT y;  // text that reads as a number compares as one
            // 10 against the text "9.5" compares as numbers and gives 1, where a comparison as
            // text would put "10" first. If either side does not convert, the family order below
            // puts the number before the text.
            if (get_numeric_from_value(b, &y) >= 0) {
                SQL_NUMERIC_STRUCT x;
                if (get_numeric_from_value(a, &x) >= 0) return sign_of(numeric_compare(&x, &y));
            }
        } else if (fa == F_TEXT && fb == F_NUMBER) {
            // Swapped and negated, so both argument orders use the same rule and cannot contradict
            // each other.
            return -compare_values(b, a);
        }
        return fa < fb ? -1 : 1;
    }
    switch (fa) {
        case F_NUMBER:
            return compare_numbers(a, b);
        case F_DATETIME: {
            int ta = get_base_type(a->data_type), tb = get_base_type(b->data_type);
            bool time_a = ta == VALUE_TYPE_TIME || ta == VALUE_TYPE_CURRENT_TIME;
            bool time_b = tb == VALUE_TYPE_TIME || tb == VALUE_TYPE_CURRENT_TIME;
            // Both sides become timestamps: a date counts as its midnight and a time as that time
            // today, so mixed types can be compared.
            SQL_TIMESTAMP_STRUCT x = as_timestamp(a), y = as_timestamp(b);
            if (time_a && time_b) {  // two clocks: the clock alone
                // The date parts are left out here, as they are only today's date filled in by
                // as_timestamp.
                SQL_TIME_STRUCT p{x.hour, x.minute, x.second}, q{y.hour, y.minute, y.second};
                return sign_of(time_compare(&p, &q));
            }
            return sign_of(timestamp_compare(&x, &y));
        }
        case F_INTERVAL_YM:
        case F_INTERVAL_DT:
            return sign_of(interval_compare(
                &interval_ref(a), std::clamp(a->interval_seconds_precision, 0, 9), &interval_ref(b),
                std::clamp(b->interval_seconds_precision, 0, 9)));
        default:
            return 0;
    }
}

// ---------------------------------------------------------------------------
// Value images.

int get_dm_length(int sql_type, int octet_length) {
    // Gives the room for the data alone; the DM_HEADER_SIZE bytes that value_to_dm puts in front
    // come on top. Text needs one byte more for its NUL. Long types take no room, because their
    // data is not kept in the image.
    if (octet_length < 0) octet_length = 0;
    switch (sql_to_value_type(sql_type)) {
        case VALUE_TYPE_STRING:
            return octet_length + 1;
        case VALUE_TYPE_BINARY:
            return octet_length;
        case VALUE_TYPE_INTEGER:
        case VALUE_TYPE_BIT:
            return 4;
        case VALUE_TYPE_DOUBLE:
        case VALUE_TYPE_BIGINT:
            return 8;
        case VALUE_TYPE_NUMERIC:
            return DM_NUMERIC;
        case VALUE_TYPE_DATE:
            return DM_DATE;
        case VALUE_TYPE_TIME:
            return DM_TIME;
        case VALUE_TYPE_TIMESTAMP:
            return DM_TIMESTAMP;
        case VALUE_TYPE_INTERVAL_YEAR:
        case VALUE_TYPE_INTERVAL_DAY:
            return DM_INTERVAL;
        case VALUE_TYPE_LONGSTRING:
        case VALUE_TYPE_LONGBINARY:
            return 0;
        default:
            return octet_length;
    }
}

namespace {

// The header is three 32-bit integers: data length (-1 for null), binary length and type. memcpy
// is used since an image may start at any address, not just an aligned one. get_header must read
// the fields in the same order.
void put_header(unsigned char* image, int length, int binary_length, int type) {
    int32_t h[3] = {length, binary_length, type};
    std::memcpy(image, h, sizeof h);
}

void get_header(const unsigned char* image, int* length, int* binary_length, int* type) {
    int32_t h[3];
    std::memcpy(h, image, sizeof h);
    *length = h[0];
    *binary_length = h[1];
    *type = h[2];
}

}  // namespace

// Writes header and data into room bytes. 0 means stored, 1 means that text or binary data was cut
// or that the data did not fit, -1 that there is no space even for the header. The type written is
// a plain one, so an image holds no pointer into application buffers.
int value_to_dm(const Value* v, void* image, int room) {
    if (!image || room < DM_HEADER_SIZE) return -1;
    auto* out = static_cast<unsigned char*>(image);
    unsigned char* data = out + DM_HEADER_SIZE;
    int space = room - DM_HEADER_SIZE;
    if (is_null(v)) {
        put_header(
            out, -1, 0,
            v && v->data_type != VALUE_TYPE_NULL ? get_base_type(v->data_type) : VALUE_TYPE_NULL);
        return 0;
    }
    int type = get_base_type(v->data_type);
    auto fixed = [&](int out_type, const void* src, int size) {
        // All or nothing: a fixed-size value that does not fit leaves header and data unwritten,
        // unlike text, which is cut.
        if (space < size) return 1;
        std::memcpy(data, src, static_cast<size_t>(size));
        put_header(out, size, 0, out_type);
        return 0;
    };
    switch (type) {
        case VALUE_TYPE_INTEGER:
        case VALUE_TYPE_BIT:
        case VALUE_TYPE_IDENTITY: {
            int i = static_cast<int>(get_bigint_from_value(v));
            return fixed(type, &i, 4);
        }
        case VALUE_TYPE_DOUBLE: {
            double d = get_double_from_value(v);
            return fixed(type, &d, 8);
        }
        case VALUE_TYPE_BIGINT: {
            int64_t b = get_bigint_from_value(v);
            return fixed(type, &b, 8);
        }
        case VALUE_TYPE_NUMERIC:
            return fixed(type, &numeric_ref(v), DM_NUMERIC);
        case VALUE_TYPE_DATE:
        case VALUE_TYPE_CURRENT_DATE: {
            SQL_TIMESTAMP_STRUCT ts = as_timestamp(v);
            SQL_DATE_STRUCT d{ts.year, ts.month, ts.day};
            // The CURRENT_* types are resolved now and stored as plain ones, so an image keeps the
            // moment it was written.
            return fixed(VALUE_TYPE_DATE, &d, DM_DATE);
        }
        case VALUE_TYPE_TIME:
        case VALUE_TYPE_CURRENT_TIME: {
            SQL_TIMESTAMP_STRUCT ts = as_timestamp(v);
            SQL_TIME_STRUCT t{ts.hour, ts.minute, ts.second};
            return fixed(VALUE_TYPE_TIME, &t, DM_TIME);
        }
        case VALUE_TYPE_TIMESTAMP:
        case VALUE_TYPE_CURRENT_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT ts = as_timestamp(v);
            return fixed(VALUE_TYPE_TIMESTAMP, &ts, DM_TIMESTAMP);
        }
        case VALUE_TYPE_INTERVAL_YEAR:
        case VALUE_TYPE_INTERVAL_DAY: {
            const SQL_INTERVAL_STRUCT& iv = interval_ref(v);
            // Taken from the struct, since the base type of a pointer interval is INTERVAL_DAY in
            // every case.
            int itype = interval_is_year_month(iv.interval_type) ? VALUE_TYPE_INTERVAL_YEAR
                                                                 : VALUE_TYPE_INTERVAL_DAY;
            int rc = fixed(itype, &iv, DM_INTERVAL);
            // the seconds precision rides in the binary-length field
            if (rc == 0) put_header(out, DM_INTERVAL, v->interval_seconds_precision, itype);
            return rc;
        }
        case VALUE_TYPE_STRING:
        case VALUE_TYPE_USER:
        case VALUE_TYPE_WSTRING:
        case VALUE_TYPE_BINARY: {
            bool binary = type == VALUE_TYPE_BINARY;
            int n = v->x.sval ? (binary ? v->binary_length : text_bytes(v)) : 0;
            // Text gives up one byte of the space for its NUL; binary data can use all of it. With
            // a space of 5, text keeps 4 bytes.
            int fit = binary ? space : space - 1;
            if (fit < 0) return 1;
            int cut = n > fit ? 1 : 0;
            if (cut) n = fit;
            if (n > 0) std::memcpy(data, v->x.sval, static_cast<size_t>(n));
            // An empty text depends on this NUL: its length is 0, and text_bytes then counts up to
            // the NUL in the image when compare_dm looks at it.
            if (!binary) data[n] = '\0';
            // The header holds the length after cutting, so a reader does not go past the bytes
            // that were stored.
            put_header(out, n, binary ? n : 0, type);
            return cut;
        }
        case VALUE_TYPE_LONGSTRING:
        case VALUE_TYPE_LONGBINARY:
            put_header(out, 0, 0, type);
            return 0;
        default:
            // A type that has no image form is stored as a null of that type.
            put_header(out, -1, 0, type);
            return 0;
    }
}

// The reverse of value_to_dm. The data is copied out, so v does not depend on the image
// afterwards. -1 is returned for a missing argument, an unknown type or lack of memory.
int dm_to_value(const void* image, Value* v) {
    if (!image || !v) return -1;
    auto* in = static_cast<const unsigned char*>(image);
    const unsigned char* data = in + DM_HEADER_SIZE;
    int length, binary_length, type;
    get_header(in, &length, &binary_length, &type);
    // A type of 0, as in an image that was zeroed and not written, reads as null whatever its
    // length says.
    if (length < 0 || type == 0 || type == VALUE_TYPE_NULL) {
        int lp = v->interval_leading_precision, sp = v->interval_seconds_precision;
        set_type(v, type ? type : VALUE_TYPE_NULL);
        v->isnull = -1;
        v->interval_leading_precision = lp;
        v->interval_seconds_precision = sp;
        return 0;
    }
    switch (type) {
        case VALUE_TYPE_INTEGER:
        case VALUE_TYPE_BIT:
        case VALUE_TYPE_IDENTITY: {
            int i;
            // Copied and not read through a cast pointer, as the data need not be aligned for its
            // type.
            std::memcpy(&i, data, 4);
            set_value_to_int(v, i);
            // The setter makes it an INTEGER; BIT and IDENTITY use the same member and only need
            // their own type put back.
            v->data_type = type;
            return 0;
        }
        case VALUE_TYPE_DOUBLE: {
            double d;
            std::memcpy(&d, data, 8);
            set_value_to_double(v, d);
            return 0;
        }
        case VALUE_TYPE_BIGINT: {
            int64_t b;
            std::memcpy(&b, data, 8);
            set_value_to_bigint(v, b);
            return 0;
        }
        case VALUE_TYPE_NUMERIC: {
            SQL_NUMERIC_STRUCT n;
            std::memcpy(&n, data, DM_NUMERIC);
            set_value_to_numeric(v, &n);
            return 0;
        }
        case VALUE_TYPE_DATE: {
            SQL_DATE_STRUCT d;
            std::memcpy(&d, data, DM_DATE);
            set_value_to_date(v, &d);
            return 0;
        }
        case VALUE_TYPE_TIME: {
            SQL_TIME_STRUCT t;
            std::memcpy(&t, data, DM_TIME);
            set_value_to_time(v, &t);
            return 0;
        }
        case VALUE_TYPE_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT ts;
            std::memcpy(&ts, data, DM_TIMESTAMP);
            set_value_to_timestamp(v, &ts);
            return 0;
        }
        case VALUE_TYPE_INTERVAL_YEAR:
        case VALUE_TYPE_INTERVAL_DAY: {
            SQL_INTERVAL_STRUCT iv;
            std::memcpy(&iv, data, DM_INTERVAL);
            int lp = v->interval_leading_precision;
            set_value_to_interval_struct(v, &iv);
            v->interval_leading_precision = lp;
            // For intervals this header field carries the seconds precision, as value_to_dm put it
            // there.
            v->interval_seconds_precision = binary_length;
            return 0;
        }
        case VALUE_TYPE_STRING:
        case VALUE_TYPE_USER:
        case VALUE_TYPE_WSTRING:
            if (set_value_to_string(v, reinterpret_cast<const char*>(data), length) != 0) return -1;
            // Put back after the setter, which makes a STRING. USER and WSTRING own their text in
            // the same way, so a later free still works.
            v->data_type = type;
            return 0;
        case VALUE_TYPE_BINARY:
            return set_value_to_binary(v, data, length) == 0 ? 0 : -1;
        case VALUE_TYPE_LONGSTRING:
        case VALUE_TYPE_LONGBINARY:
            // the data is not in the image: the caller reads it again
            v->data_type = type;
            v->isnull = 0;
            return 0;
        default:
            return -1;
    }
}

int compare_dm(int value_type, const void* a, const void* b) {
    // Views of the images as values; text points into the image itself.
    auto view = [value_type](const void* image, Value* v) {
        // The view is built on the stack and owns nothing, so it is neither cleared nor released.
        // Zeroing it first also leaves it without a long buffer.
        std::memset(static_cast<void*>(v), 0, sizeof *v);
        v->type = T_Value;
        auto* in = static_cast<const unsigned char*>(image);
        int length, binary_length, type;
        get_header(in, &length, &binary_length, &type);
        // An all-zero header is room that was reserved but not filled. It has to be recognised
        // before the type is replaced by value_type, or it would pass for an empty text or a zero.
        bool blank = type == 0 && length == 0 && binary_length == 0;  // room never written
        if (type == 0) type = value_type;
        v->data_type = type;
        if (blank || length < 0 || type == VALUE_TYPE_NULL) {
            v->data_type = VALUE_TYPE_NULL;
            v->isnull = -1;
            return;
        }
        const unsigned char* data = in + DM_HEADER_SIZE;
        v->length = length;
        switch (type) {
            case VALUE_TYPE_STRING:
            case VALUE_TYPE_USER:
            case VALUE_TYPE_WSTRING:
            case VALUE_TYPE_BINARY:
                // The cast only fits the member's type; comparing reads the text and does not
                // write to it.
                v->x.sval = const_cast<char*>(reinterpret_cast<const char*>(data));
                v->binary_length = length;
                // Marks the text as not owned, so that free_text would leave the image alone.
                v->sval_in_block = 1;
                break;
            case VALUE_TYPE_INTERVAL_YEAR:
            case VALUE_TYPE_INTERVAL_DAY:
                std::memcpy(&v->x.interval, data, DM_INTERVAL);
                // The precision is needed by interval_compare and comes from the binary-length
                // field, as in dm_to_value.
                v->interval_seconds_precision = binary_length;
                break;
            case VALUE_TYPE_LONGSTRING:
            case VALUE_TYPE_LONGBINARY:
                // Long values are therefore equal to each other and sort first, together with the
                // nulls.
                v->data_type = VALUE_TYPE_NULL;  // no data to order by
                v->isnull = -1;
                break;
            default:
                // Limited to the size of the union, so a large length in the header cannot write
                // beyond it.
                std::memcpy(&v->x, data, static_cast<size_t>(std::min<int>(length, sizeof v->x)));
        }
    };
    Value x, y;
    view(a, &x);
    view(b, &y);
    // Shares the rules of compare_values, so images sort in the same order as the values they were
    // made from, apart from the long types.
    return compare_values(&x, &y);
}
