// Conversion to text (SQL_C_CHAR, SQL_C_WCHAR) and to raw bytes, including
// piecewise retrieval: each call hands out the next piece, the length still
// to come is reported, and SQL_NO_DATA follows the last piece.
#include <string>
#include <vector>

#include "convert_test_util.h"
#include "support/numeric.h"

namespace {

class TextTargets : public ConvertFixture {
  protected:
    std::u16string wide(const SQLWCHAR* p) {
        std::u16string s;
        while (*p) s.push_back(static_cast<char16_t>(*p++));
        return s;
    }
};

TEST_F(TextTargets, FixedValuesAsText) {
    struct Case {
        const char* what;
        std::function<void(Value*)> set;
        const char* text;
    };
    SQL_TIMESTAMP_STRUCT ts{2024, 5, 6, 7, 8, 9, 0};
    SQL_TIMESTAMP_STRUCT ts_frac{2024, 5, 6, 7, 8, 9, 250000000};
    SQL_DATE_STRUCT d{2024, 2, 29};
    SQL_TIME_STRUCT t{23, 5, 0};
    const Case cases[] = {
        {"integer", [](Value* x) { set_value_to_int(x, -7); }, "-7"},
        {"bigint", [](Value* x) { set_value_to_bigint(x, 5000000000LL); }, "5000000000"},
        {"double in six decimals", [](Value* x) { set_value_to_double(x, 2.5); }, "2.500000"},
        {"date", [&](Value* x) { set_value_to_date(x, &d); }, "2024-02-29"},
        {"time", [&](Value* x) { set_value_to_time(x, &t); }, "23:05:00"},
        {"timestamp", [&](Value* x) { set_value_to_timestamp(x, &ts); }, "2024-05-06 07:08:09"},
        {"timestamp keeps its fraction", [&](Value* x) { set_value_to_timestamp(x, &ts_frac); },
         "2024-05-06 07:08:09.25"},
        {"numeric",
         [](Value* x) {
             SQL_NUMERIC_STRUCT n{};
             ASSERT_EQ(string_to_numeric("-12.50", &n, 10, 2), NUM_SUCCESS);
             set_value_to_numeric(x, &n);
         },
         "-12.50"},
        {"interval",
         [](Value* x) {
             SQL_INTERVAL_STRUCT iv{};
             iv.interval_type = SQL_IS_YEAR_TO_MONTH;
             iv.interval_sign = SQL_TRUE;
             iv.intval.year_month.year = 1;
             iv.intval.year_month.month = 2;
             set_value_to_interval_struct(x, &iv);
         },
         "-1-02"},
        {"binary as hexadecimal",
         [](Value* x) { ASSERT_EQ(set_value_to_binary(x, "\x0a\xff", 2), 0); }, "0AFF"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.set(v);
        char buf[64];
        Outcome o = convert(SQL_C_CHAR, buf, sizeof buf);
        EXPECT_EQ(o.rc, 0);
        EXPECT_STREQ(buf, k.text);
        EXPECT_EQ(o.length, static_cast<SQLLEN>(std::strlen(k.text)));
        // The same through the wide target: the same characters, twice the length.
        k.set(v);
        SQLWCHAR wbuf[64];
        o = convert(SQL_C_WCHAR, wbuf, sizeof wbuf);
        EXPECT_EQ(o.rc, 0);
        EXPECT_EQ(o.length, static_cast<SQLLEN>(2 * std::strlen(k.text)));
        std::u16string expected(k.text, k.text + std::strlen(k.text));
        EXPECT_EQ(wide(wbuf), expected);
    }
}

TEST_F(TextTargets, ShortBufferCutsFixedValuesWithTheFullLength) {
    set_value_to_int(v, 12345);
    char buf[3];
    Outcome o = convert(SQL_C_CHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.state, "01004");
    EXPECT_EQ(o.length, 5);
    EXPECT_STREQ(buf, "12");
    // A number is not read in pieces: the next call gives the same.
    o = convert(SQL_C_CHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 1);
    EXPECT_STREQ(buf, "12");
}

struct Piece {
    int rc;
    const char* text;
    SQLLEN length;
};

TEST_F(TextTargets, TextReadInPieces) {
    set_text("abcdefghij");
    const Piece pieces[] = {{1, "abc", 10}, {1, "def", 7}, {1, "ghi", 4}, {0, "j", 1}};
    for (const Piece& p : pieces) {
        char buf[4];
        Outcome o = convert(SQL_C_CHAR, buf, sizeof buf);
        EXPECT_EQ(o.rc, p.rc);
        EXPECT_EQ(o.state, p.rc ? "01004" : "none");
        EXPECT_STREQ(buf, p.text);
        EXPECT_EQ(o.length, p.length);
    }
    char buf[4] = "xx";
    Outcome o = convert(SQL_C_CHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, SQL_NO_DATA);
    EXPECT_STREQ(buf, "xx");
    // A reset starts again from the first byte.
    SQLLEN length = 0;
    ConvertColumn column{v, SQL_VARCHAR, 0, 0};
    EXPECT_EQ(extract_value(h.s(), column, SQL_C_CHAR, 0, buf, sizeof buf, &length, &length, 1), 1);
    EXPECT_STREQ(buf, "abc");
}

TEST_F(TextTargets, EmptyTextGivesOneEmptyPieceThenNoData) {
    set_text("");
    char buf[4] = "xx";
    Outcome o = convert(SQL_C_CHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.length, 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(convert(SQL_C_CHAR, buf, sizeof buf).rc, SQL_NO_DATA);
}

TEST_F(TextTargets, CutsNeverSplitACharacter) {
    set_text("a\xc3\xa9z");  // a é z: four bytes
    char buf[3];
    Outcome o = convert(SQL_C_CHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 1);
    EXPECT_STREQ(buf, "a");
    EXPECT_EQ(o.length, 4);
    o = convert(SQL_C_CHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 1);
    EXPECT_STREQ(buf, "\xc3\xa9");
    EXPECT_EQ(o.length, 3);
    o = convert(SQL_C_CHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 0);
    EXPECT_STREQ(buf, "z");
}

TEST_F(TextTargets, LengthOnlyAndZeroBuffer) {
    set_text("hello");
    Outcome o = convert(SQL_C_CHAR, nullptr, 0);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.length, 5);
    char buf[1] = {'x'};
    o = convert(SQL_C_CHAR, buf, 0);
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.length, 5);
    EXPECT_EQ(buf[0], 'x');
    // Neither consumed anything.
    char whole[8];
    o = convert(SQL_C_CHAR, whole, sizeof whole);
    EXPECT_EQ(o.rc, 0);
    EXPECT_STREQ(whole, "hello");
}

TEST_F(TextTargets, MaxLengthCutsTheValue) {
    h.s()->max_length = 5;
    set_text("abcdefghij");
    char buf[16];
    Outcome o = convert(SQL_C_CHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 0);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(o.length, 5);
    EXPECT_EQ(convert(SQL_C_CHAR, buf, sizeof buf).rc, SQL_NO_DATA);
    set_binary("0123456789");
    o = convert(SQL_C_BINARY, buf, sizeof buf);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.length, 5);
}

TEST_F(TextTargets, BinaryAsHexInPieces) {
    set_binary(std::string("\x01\x02\x03", 3));
    // A 4-byte buffer holds one whole pair of digits.
    const Piece pieces[] = {{1, "01", 6}, {1, "02", 4}, {0, "03", 2}};
    for (const Piece& p : pieces) {
        char buf[4];
        Outcome o = convert(SQL_C_CHAR, buf, sizeof buf);
        EXPECT_EQ(o.rc, p.rc);
        EXPECT_STREQ(buf, p.text);
        EXPECT_EQ(o.length, p.length);
    }
    char buf[4];
    EXPECT_EQ(convert(SQL_C_CHAR, buf, sizeof buf).rc, SQL_NO_DATA);
}

TEST_F(TextTargets, BinaryTargetInPieces) {
    set_binary("ABCDE");
    struct BinPiece {
        int rc;
        std::string bytes;
        SQLLEN length;
    };
    const BinPiece pieces[] = {{1, "AB", 5}, {1, "CD", 3}, {0, "E", 1}};
    for (const BinPiece& p : pieces) {
        char buf[2] = {0, 0};
        Outcome o = convert(SQL_C_BINARY, buf, sizeof buf);
        EXPECT_EQ(o.rc, p.rc);
        EXPECT_EQ(o.state, p.rc ? "01004" : "none");
        EXPECT_EQ(std::string(buf, p.bytes.size()), p.bytes);
        EXPECT_EQ(o.length, p.length);
    }
    char buf[2];
    EXPECT_EQ(convert(SQL_C_BINARY, buf, sizeof buf).rc, SQL_NO_DATA);
    // A buffer of exactly the data's size holds it whole.
    set_binary("XY");
    Outcome o = convert(SQL_C_BINARY, buf, sizeof buf);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.length, 2);
}

TEST_F(TextTargets, FixedValuesAsBytes) {
    set_value_to_int(v, 0x01020304);
    unsigned char buf[32];
    Outcome o = convert(SQL_C_BINARY, buf, sizeof buf);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.length, 4);
    int32_t back;
    std::memcpy(&back, buf, 4);
    EXPECT_EQ(back, 0x01020304);
    SQL_TIMESTAMP_STRUCT ts{2024, 5, 6, 7, 8, 9, 10};
    set_value_to_timestamp(v, &ts);
    o = convert(SQL_C_BINARY, buf, sizeof buf);
    EXPECT_EQ(o.length, 16);
    EXPECT_EQ(std::memcmp(buf, &ts, 16), 0);
    o = convert(SQL_C_BINARY, buf, 8);
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.state, "01004");
}

TEST_F(TextTargets, WideTextInPieces) {
    set_text("h\xc3\xa9llo");  // héllo: 5 characters, 6 bytes
    SQLWCHAR buf[3];           // two units and the terminator
    const char16_t* expected[] = {u"h\u00e9", u"ll", u"o"};
    const SQLLEN lengths[] = {10, 6, 2};
    for (int i = 0; i < 3; ++i) {
        Outcome o = convert(SQL_C_WCHAR, buf, sizeof buf);
        EXPECT_EQ(o.rc, i < 2 ? 1 : 0);
        EXPECT_EQ(wide(buf), std::u16string(expected[i]));
        EXPECT_EQ(o.length, lengths[i]);
    }
    EXPECT_EQ(convert(SQL_C_WCHAR, buf, sizeof buf).rc, SQL_NO_DATA);
}

TEST_F(TextTargets, WideTextKeepsSurrogatePairsTogether) {
    set_text("a\xf0\x9f\x98\x80");  // a, U+1F600
    SQLWCHAR buf[3];
    Outcome o = convert(SQL_C_WCHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.length, 6);
    EXPECT_EQ(wide(buf), u"a");
    o = convert(SQL_C_WCHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.length, 4);
    EXPECT_EQ(wide(buf), u"\U0001F600");
    // Malformed UTF-8 becomes the replacement character.
    set_text("x\xff");
    o = convert(SQL_C_WCHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(wide(buf), u"x\uFFFD");
}

TEST_F(TextTargets, LongTextInPieces) {
    set_long("abcdefghij", false);
    const Piece pieces[] = {{1, "abc", 10}, {1, "def", 7}, {1, "ghi", 4}, {0, "j", 1}};
    for (const Piece& p : pieces) {
        char buf[4];
        Outcome o = convert(SQL_C_CHAR, buf, sizeof buf);
        EXPECT_EQ(o.rc, p.rc);
        EXPECT_STREQ(buf, p.text);
        EXPECT_EQ(o.length, p.length);
    }
    char buf[4];
    EXPECT_EQ(convert(SQL_C_CHAR, buf, sizeof buf).rc, SQL_NO_DATA);
    // The wide form of the same value, from the start again.
    SQLWCHAR wbuf[5];
    SQLLEN length = 0;
    ConvertColumn column{v, SQL_LONGVARCHAR, 0, 0};
    EXPECT_EQ(extract_value(h.s(), column, SQL_C_WCHAR, 0, wbuf, sizeof wbuf, &length, &length, 1),
              1);
    EXPECT_EQ(wide(wbuf), u"abcd");
    EXPECT_EQ(length, 20);
    EXPECT_EQ(extract_value(h.s(), column, SQL_C_WCHAR, 0, wbuf, sizeof wbuf, &length, &length, 0),
              1);
    EXPECT_EQ(wide(wbuf), u"efgh");
    EXPECT_EQ(length, 12);
    EXPECT_EQ(extract_value(h.s(), column, SQL_C_WCHAR, 0, wbuf, sizeof wbuf, &length, &length, 0),
              0);
    EXPECT_EQ(wide(wbuf), u"ij");
    EXPECT_EQ(extract_value(h.s(), column, SQL_C_WCHAR, 0, wbuf, sizeof wbuf, &length, &length, 0),
              SQL_NO_DATA);
}

TEST_F(TextTargets, LongTextNeverSplitsACharacter) {
    set_long("ab\xc3\xa9", false);
    char buf[4];
    Outcome o = convert(SQL_C_CHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 1);
    EXPECT_STREQ(buf, "ab");
    o = convert(SQL_C_CHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 0);
    EXPECT_STREQ(buf, "\xc3\xa9");
}

TEST_F(TextTargets, LongBinaryAsHexAndAsBytes) {
    set_long(std::string("\x00\x10\xab", 3), true);
    // Three bytes fit a 5-byte buffer only two at a time (4 digits + NUL).
    char buf[5];
    Outcome o = convert(SQL_C_CHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 1);
    EXPECT_STREQ(buf, "0010");
    EXPECT_EQ(o.length, 6);
    o = convert(SQL_C_CHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 0);
    EXPECT_STREQ(buf, "AB");
    EXPECT_EQ(o.length, 2);
    EXPECT_EQ(convert(SQL_C_CHAR, buf, sizeof buf).rc, SQL_NO_DATA);

    SQLLEN length = 0;
    ConvertColumn column{v, SQL_LONGVARBINARY, 0, 0};
    unsigned char bytes[2];
    EXPECT_EQ(extract_value(h.s(), column, SQL_C_BINARY, 0, bytes, 2, &length, &length, 1), 1);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x10);
    EXPECT_EQ(extract_value(h.s(), column, SQL_C_BINARY, 0, bytes, 2, &length, &length, 0), 0);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(bytes[0], 0xab);
    EXPECT_EQ(extract_value(h.s(), column, SQL_C_BINARY, 0, bytes, 2, &length, &length, 0),
              SQL_NO_DATA);
}

TEST_F(TextTargets, EmptyLongValue) {
    set_long("", false);
    char buf[4] = "xx";
    Outcome o = convert(SQL_C_CHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.length, 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(convert(SQL_C_CHAR, buf, sizeof buf).rc, SQL_NO_DATA);
}

TEST_F(TextTargets, BinaryAsWideHex) {
    set_binary(std::string("\x01\xfe\x7f", 3));
    SQLWCHAR buf[4];  // three units and the terminator: one whole pair
    Outcome o = convert(SQL_C_WCHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.length, 12);
    EXPECT_EQ(wide(buf), u"01");
    o = convert(SQL_C_WCHAR, buf, sizeof buf);
    EXPECT_EQ(wide(buf), u"FE");
    EXPECT_EQ(o.length, 8);
    o = convert(SQL_C_WCHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(wide(buf), u"7F");
    EXPECT_EQ(convert(SQL_C_WCHAR, buf, sizeof buf).rc, SQL_NO_DATA);
    set_long(std::string("\xab\xcd", 2), true);
    SQLWCHAR whole[8];
    o = convert(SQL_C_WCHAR, whole, sizeof whole);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.length, 8);
    EXPECT_EQ(wide(whole), u"ABCD");
}

TEST_F(TextTargets, CastToCharacterThroughExtractString) {
    set_value_to_double(v, -0.125);
    char buf[16];
    SQLLEN length = 0;
    EXPECT_EQ(extract_string(h.s(), buf, sizeof buf, &length, v), 0);
    EXPECT_STREQ(buf, "-0.125000");
    EXPECT_EQ(length, 9);
    SQLWCHAR wbuf[16];
    EXPECT_EQ(extract_nstring(h.s(), wbuf, sizeof wbuf, &length, v), 0);
    EXPECT_EQ(length, 18);
    // A text value (a literal evaluated once per row) converts whole every
    // time, and a piecewise read of it is not disturbed.
    set_text("abcdef");
    char piece[4];
    EXPECT_EQ(convert(SQL_C_CHAR, piece, sizeof piece).rc, 1);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(extract_string(h.s(), buf, sizeof buf, &length, v), 0);
        EXPECT_STREQ(buf, "abcdef");
    }
    EXPECT_EQ(convert(SQL_C_CHAR, piece, sizeof piece).rc, 0);
    EXPECT_STREQ(piece, "def");
    set_long("long text", false);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(extract_string(h.s(), buf, sizeof buf, &length, v), 0);
        EXPECT_STREQ(buf, "long text");
    }
}

}  // namespace
