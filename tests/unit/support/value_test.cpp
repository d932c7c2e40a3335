// Values: typed access, text, ordering, deep copies and value images (the
// sort and spill-file form).
#include "support/value.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/datetime.h"
#include "support/longbuf.h"
#include "support/numeric.h"

namespace {

// Puts values of the different types through setters, getters, text, comparison, copying and
// images, and checks that they keep their meaning. Values are allocated from a Pool that outlives
// their use in the test. A setter or a direct field write decides the type and the null flag, and
// the other calls act on those two. Images are written by value_to_dm, read back by dm_to_value
// and ordered by compare_dm, which must agree with compare_values on the values themselves.
struct Pool {
    MemHandle h = cv_mem_alloc_handle(nullptr);
    ~Pool() { cv_mem_release_handle(h); }
};

// Parses the text with precision 38 and the given scale. Positive return codes are accepted as
// well as zero; a negative one marks the test as failed but still returns the structure.
SQL_NUMERIC_STRUCT N(const char* text, int scale) {
    SQL_NUMERIC_STRUCT n{};
    EXPECT_GE(string_to_numeric(text, &n, 38, scale), 0);
    return n;
}

}  // namespace

TEST(Value, NewValueIsNullAndSettersReplaceText) {
    Pool pool;
    Value* v = NewValue(pool.h);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, T_Value);
    EXPECT_EQ(v->data_type, VALUE_TYPE_NULL);
    // Null is any non-zero flag, not just 1. Code that sets fields by hand has to store 0 for the
    // value to count.
    EXPECT_EQ(v->isnull, -1);
    EXPECT_EQ(get_trivalue_from_value(v), VALUE_BOOL_UNKNOWN);
    // Null has no text at all, which differs from empty text, so the result must be checked before
    // it is turned into a std::string.
    EXPECT_EQ(value_as_text(v, pool.h), nullptr);
    ASSERT_EQ(set_value_to_string(v, "hello", SQL_NTS), 0);
    EXPECT_EQ(v->length, 5);
    // The source lies inside the text being replaced, so the setter has to copy it before it lets
    // go of the old storage. Three characters from offset 1 of "hello" give "ell".
    ASSERT_EQ(set_value_to_string(v, v->x.sval + 1, 3), 0);  // from its own text
    EXPECT_STREQ(v->x.sval, "ell");
    set_value_to_int(v, 7);  // frees the text (the leak checker watches)
    EXPECT_EQ(get_trivalue_from_value(v), VALUE_BOOL_TRUE);
    // The unknown truth value is kept as null and needs no third state of its own.
    set_trivalue_in_value(v, VALUE_BOOL_UNKNOWN);
    EXPECT_NE(v->isnull, 0);
    release_value(v);
}

TEST(Value, GettersConvertAcrossTypes) {
    Pool pool;
    Value* v = NewValue(pool.h);
    // One setter is checked against three getters. Fractions are cut towards zero, so -2.75 gives
    // -2 and not -3, and a double beyond the integer range stops at the largest integer.
    struct Case {
        const char* what;
        std::function<void()> set;
        int i;
        double d;
        int64_t b;
    };
    SQL_NUMERIC_STRUCT n = N("-123.99", 2);
    int app_int = 42;
    std::vector<Case> cases = {
        {"double", [&] { set_value_to_double(v, -2.75); }, -2, -2.75, -2},
        {"huge double", [&] { set_value_to_double(v, 1e300); }, INT_MAX, 1e300, INT64_MAX},
        {"numeric", [&] { set_value_to_numeric(v, &n); }, -123, -123.99, -123},
        // An integer keeps the low 32 bits: 5000000000 - 2^32.
        {"bigint", [&] { set_value_to_bigint(v, 5000000000LL); }, 705032704, 5e9, 5000000000LL},
        {"text", [&] { (void)set_value_to_string(v, "17", SQL_NTS); }, 17, 17, 17},
        {"pointer",
         [&] {
             // The lines below write fields directly and bypass the setters, so the text left by
             // the previous case is given up first.
             set_value_to_null(v);
             v->data_type = VALUE_TYPE_PINT4;
             v->isnull = 0;
             // The value refers to the application's own integer, and the getters read through the
             // pointer. app_int must therefore live as long as the value is used.
             v->x.pival = &app_int;
         },
         42, 42, 42},
    };
    for (const Case& c : cases) {
        // The lambdas run here, one after another on the same value, so each case also replaces
        // what the case before it left behind.
        c.set();
        EXPECT_EQ(get_int_from_value(v), c.i) << c.what;
        EXPECT_EQ(get_double_from_value(v), c.d) << c.what;
        EXPECT_EQ(get_bigint_from_value(v), c.b) << c.what;
    }
    set_value_to_double(v, 0.1);
    SQL_NUMERIC_STRUCT got;
    ASSERT_EQ(get_numeric_from_value(v, &got), NUM_SUCCESS);
    char text[NUMERIC_TEXT_SIZE];
    ASSERT_EQ(numeric_to_string(&got, text, sizeof text), NUM_SUCCESS);
    EXPECT_STREQ(text, "0.1");  // the double's shortest text, not 0.1000000000000000055...
}

TEST(Value, TextForms) {
    Pool pool;
    Value* v = NewValue(pool.h);
    // The std::string takes its own copy. It must not be used on a null value, whose text is a
    // null pointer.
    auto as_text = [&] { return std::string(value_as_text(v, pool.h)); };
    set_value_to_double(v, 0.1);
    EXPECT_EQ(as_text(), "0.1");
    set_value_to_bigint(v, INT64_MIN);
    EXPECT_EQ(as_text(), "-9223372036854775808");
    // The scale decides the digits shown: -0.05 held with scale 3 prints as -0.050.
    SQL_NUMERIC_STRUCT n = N("-0.05", 3);
    set_value_to_numeric(v, &n);
    EXPECT_EQ(as_text(), "-0.050");
    SQL_DATE_STRUCT d{2024, 2, 29};
    set_value_to_date(v, &d);
    EXPECT_EQ(as_text(), "2024-02-29");
    // The fraction counts billionths of a second, so 120000000 is .12. Trailing zeros are dropped,
    // and with a zero fraction the point goes too.
    SQL_TIMESTAMP_STRUCT ts{2024, 2, 29, 13, 5, 9, 120000000};
    set_value_to_timestamp(v, &ts);
    EXPECT_EQ(as_text(), "2024-02-29 13:05:09.12");
    ts.fraction = 0;
    set_value_to_timestamp(v, &ts);
    EXPECT_EQ(as_text(), "2024-02-29 13:05:09");
    // The length is passed explicitly because the last data byte is zero. Each byte becomes two
    // upper-case hex digits.
    ASSERT_EQ(set_value_to_binary(v, "\x01\xAB\x00", 3), 0);
    EXPECT_EQ(as_text(), "01AB00");
}

TEST(Value, DuplicateIsDeep) {
    // Two pools keep the copy's memory apart from the source's.
    Pool a, b;
    Value* v = NewValue(a.h);
    ASSERT_EQ(set_value_to_string(v, "abc", SQL_NTS), 0);
    Value* copy = duplicate_value(v, b.h);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->x.sval, v->x.sval);
    // Changing the source afterwards shows that the copy does not share its characters.
    v->x.sval[0] = 'X';
    EXPECT_STREQ(copy->x.sval, "abc");

    // a long value's data is copied into a buffer of its own
    clear_value(v);
    v->data_type = VALUE_TYPE_LONGSTRING;
    v->isnull = 0;
    v->long_buffer = allocate_long_buffer(a.h, LONG_BUFFER_CHAR, nullptr);
    ASSERT_EQ(append_to_long_buffer(v->long_buffer, "long text", 9), 0);
    Value* long_copy = duplicate_value(v, b.h);
    ASSERT_NE(long_copy, nullptr);
    ASSERT_NE(long_copy->long_buffer, v->long_buffer);
    EXPECT_EQ(std::string(value_as_text(long_copy, b.h)), "long text");
    release_value(v);
    release_value(long_copy);
}

TEST(Value, CompareValuesOrdersWithinEachFamily) {
    Pool pool;
    auto make = [&](auto setter) {
        Value* v = NewValue(pool.h);
        setter(v);
        return v;
    };
    // The second number is one more than INT64_MAX. As doubles both would round to the same value
    // and compare equal, so the case below passes only with exact arithmetic.
    SQL_NUMERIC_STRUCT n150 = N("1.50", 2), big = N("9223372036854775808", 0);
    Value* null = NewValue(pool.h);
    Value* i1 = make([](Value* v) { set_value_to_int(v, 1); });
    Value* d15 = make([](Value* v) { set_value_to_double(v, 1.5); });
    Value* num15 = make([&](Value* v) { set_value_to_numeric(v, &n150); });
    Value* bigmax = make([](Value* v) { set_value_to_bigint(v, INT64_MAX); });
    Value* numbig = make([&](Value* v) { set_value_to_numeric(v, &big); });
    Value* abc = make([](Value* v) { (void)set_value_to_string(v, "abc", SQL_NTS); });
    Value* ab = make([](Value* v) { (void)set_value_to_string(v, "ab", SQL_NTS); });
    Value* abd = make([](Value* v) { (void)set_value_to_string(v, "abd", SQL_NTS); });
    SQL_DATE_STRUCT d1{2024, 2, 29};
    SQL_TIMESTAMP_STRUCT t1{2024, 2, 29, 0, 0, 1, 0};
    Value* date = make([&](Value* v) { set_value_to_date(v, &d1); });
    Value* stamp = make([&](Value* v) { set_value_to_timestamp(v, &t1); });
    // Null equals null and sorts before other values, numbers compare across their types, a prefix
    // sorts before the longer text, and a date counts as midnight, one second before the timestamp
    // here.
    struct Case {
        Value* a;
        Value* b;
        int sign;
    } cases[] = {
        {null, null, 0}, {null, i1, -1}, {i1, null, 1},        {i1, d15, -1},
        {d15, num15, 0}, {num15, i1, 1}, {bigmax, numbig, -1},  // exact beyond doubles
        {ab, abc, -1},   {abc, abd, -1}, {abc, abc, 0},        {date, stamp, -1},
    };
    for (const Case& c : cases) {
        int got = compare_values(c.a, c.b);
        // Just the sign of the result is promised, so it is reduced to -1, 0 or 1 before the
        // comparison.
        EXPECT_EQ((got > 0) - (got < 0), c.sign)
            << value_as_text(c.a, pool.h) << " vs " << value_as_text(c.b, pool.h);
    }
}

TEST(Value, ImagesRoundTripAndOrder) {
    Pool pool;
    std::vector<Value*> values;
    auto add = [&](auto setter) {
        Value* v = NewValue(pool.h);
        setter(v);
        values.push_back(v);
    };
    SQL_NUMERIC_STRUCT n = N("-12.345", 3);
    SQL_DATE_STRUCT d{2024, 2, 29};
    SQL_TIME_STRUCT t{23, 59, 58};
    SQL_TIMESTAMP_STRUCT ts{1999, 12, 31, 23, 59, 59, 999999999};
    SQL_INTERVAL_STRUCT iv{};
    iv.interval_type = SQL_IS_DAY_TO_SECOND;
    iv.intval.day_second.day = 3;
    iv.intval.day_second.fraction = 5;
    add([](Value* v) { set_value_to_int(v, -7); });
    add([](Value* v) { set_value_to_double(v, 2.5); });
    add([](Value* v) { set_value_to_bigint(v, INT64_MIN); });
    add([&](Value* v) { set_value_to_numeric(v, &n); });
    add([&](Value* v) { set_value_to_date(v, &d); });
    add([&](Value* v) { set_value_to_time(v, &t); });
    add([&](Value* v) { set_value_to_timestamp(v, &ts); });
    add([&](Value* v) {
        set_value_to_interval_struct(v, &iv);
        // The precision is not part of the interval structure and is set separately, so the image
        // has to carry it as well.
        v->interval_seconds_precision = 1;
    });
    add([](Value* v) { (void)set_value_to_string(v, "text", SQL_NTS); });
    add([](Value* v) { (void)set_value_to_binary(v, "\x00\x01", 2); });
    add([](Value* v) { set_value_to_null(v); });
    for (Value* v : values) {
        unsigned char image[64];
        // The fill shows whether an image relies on room that was zero beforehand.
        std::memset(image, 0xEE, sizeof image);
        ASSERT_EQ(value_to_dm(v, image, sizeof image), 0) << v->data_type;
        Value* back = NewValue(pool.h);
        ASSERT_EQ(dm_to_value(image, back), 0);
        EXPECT_EQ(back->data_type, v->data_type);
        // Comparing values checks the contents for all types alike; the null value passes because
        // two nulls are equal.
        EXPECT_EQ(compare_values(back, v), 0) << v->data_type;
        EXPECT_EQ(compare_dm(v->data_type, image, image), 0);
        if (v->data_type == VALUE_TYPE_INTERVAL_DAY) {
            EXPECT_EQ(back->interval_seconds_precision, 1);
        }
    }
    // Room sizes the images are built for.
    EXPECT_EQ(get_dm_length(SQL_VARCHAR, 10), 11);
    EXPECT_EQ(get_dm_length(SQL_INTEGER, 0), 4);
    EXPECT_EQ(get_dm_length(SQL_NUMERIC, 0), 19);
    EXPECT_EQ(get_dm_length(SQL_TYPE_TIMESTAMP, 0), 16);
    EXPECT_EQ(get_dm_length(SQL_INTERVAL_DAY_TO_SECOND, 0), 28);
    EXPECT_EQ(get_dm_length(SQL_VARBINARY, 8), 8);
}

TEST(Value, ImagesCompareLikeValuesAndCutText) {
    Pool pool;
    Value* a = NewValue(pool.h);
    Value* b = NewValue(pool.h);
    unsigned char ia[32] = {}, ib[32] = {}, blank[32] = {};
    ASSERT_EQ(set_value_to_string(a, "apple", SQL_NTS), 0);
    ASSERT_EQ(set_value_to_string(b, "banana", SQL_NTS), 0);
    ASSERT_EQ(value_to_dm(a, ia, sizeof ia), 0);
    ASSERT_EQ(value_to_dm(b, ib, sizeof ib), 0);
    EXPECT_LT(compare_dm(VALUE_TYPE_STRING, ia, ib), 0);
    EXPECT_GT(compare_dm(VALUE_TYPE_STRING, ib, ia), 0);
    EXPECT_LT(compare_dm(VALUE_TYPE_STRING, blank, ia), 0);  // room never written: NULL, first
    set_value_to_int(a, -5);
    set_value_to_int(b, 3);
    ASSERT_EQ(value_to_dm(a, ia, sizeof ia), 0);
    ASSERT_EQ(value_to_dm(b, ib, sizeof ib), 0);
    // As bytes, -5 begins with a larger byte than 3 in either byte order, so a plain memory
    // comparison would put it last.
    EXPECT_LT(compare_dm(VALUE_TYPE_INTEGER, ia, ib), 0);  // signed, not bytewise
    // text longer than the room is cut, and says so
    ASSERT_EQ(set_value_to_string(a, "a rather long text", SQL_NTS), 0);
    // Five bytes after the header hold four characters and the terminator, which gives "a ra".
    // Room smaller than the header itself cannot hold any image and is an error, not a cut.
    unsigned char small[DM_HEADER_SIZE + 5];
    EXPECT_EQ(value_to_dm(a, small, sizeof small), 1);
    ASSERT_EQ(dm_to_value(small, b), 0);
    EXPECT_STREQ(b->x.sval, "a ra");
    EXPECT_EQ(value_to_dm(a, small, DM_HEADER_SIZE - 1), -1);
}

TEST(Value, SqlTypesMapToValueTypes) {
    // Several SQL types share one value type, the two interval families are told apart, and an
    // unknown code gives 0.
    struct Case {
        int sql, value;
    } cases[] = {
        {SQL_VARCHAR, VALUE_TYPE_STRING},
        {SQL_WLONGVARCHAR, VALUE_TYPE_LONGSTRING},
        {SQL_SMALLINT, VALUE_TYPE_INTEGER},
        {SQL_BIT, VALUE_TYPE_BIT},
        {SQL_REAL, VALUE_TYPE_DOUBLE},
        {SQL_DECIMAL, VALUE_TYPE_NUMERIC},
        {SQL_BIGINT, VALUE_TYPE_BIGINT},
        {SQL_LONGVARBINARY, VALUE_TYPE_LONGBINARY},
        {SQL_DATE, VALUE_TYPE_DATE},
        {SQL_TYPE_TIME, VALUE_TYPE_TIME},
        {SQL_TYPE_TIMESTAMP, VALUE_TYPE_TIMESTAMP},
        {SQL_INTERVAL_YEAR_TO_MONTH, VALUE_TYPE_INTERVAL_YEAR},
        {SQL_INTERVAL_MINUTE_TO_SECOND, VALUE_TYPE_INTERVAL_DAY},
        {12345, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(sql_to_value_type(c.sql), c.value) << c.sql;
}
