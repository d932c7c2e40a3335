// Conversion to text (SQL_C_CHAR, SQL_C_WCHAR) and to raw bytes, including
// piecewise retrieval: each call hands out the next piece, the length still
// to come is reported, and SQL_NO_DATA follows the last piece.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "convert_test_util.h"
#include "support/numeric.h"

namespace {

// Fills one Value per test, converts it to text, wide text or raw bytes, and checks the return
// code, the data written, the reported length and the SQLSTATE. Most tests go through convert,
// which clears the diagnostics and passes 0 as the last argument of extract_value, so that
// repeated calls continue the read in progress. Tests that need to mark a call as a fresh read
// call extract_value directly and pass 1. The read position outlives a call, so the order of calls
// within a test matters; storing a new value in v starts over.
class TextTargets : public ConvertFixture {
  protected:
    // Copies up to the terminating zero unit, so it relies on the conversion having terminated the
    // buffer. The result can be compared with u"" literals whatever integer type SQLWCHAR is.
    std::u16string wide(const SQLWCHAR* p) {
        std::u16string s;
        while (*p) s.push_back(static_cast<char16_t>(*p++));
        return s;
    }
};

TEST_F(TextTargets, FixedValuesAsText) {
    // The value is held as a setter and not as data, because each case fills v twice: once for the
    // narrow target and once for the wide one.
    struct Case {
        const char* what;
        std::function<void(Value*)> set;
        const char* text;
    };
    // The last field is the fraction in nanoseconds: 0 prints no fraction at all, and 250000000
    // prints as .25 without trailing zeros. The setters capture these structs by reference, so
    // they must outlive the table.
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
             // The number has scale 2, so -12.50 keeps its trailing zero. An ASSERT that fails
             // inside a setter leaves only the lambda, and the loop goes on with whatever v holds.
             SQL_NUMERIC_STRUCT n{};
             ASSERT_EQ(string_to_numeric("-12.50", &n, 10, 2), NUM_SUCCESS);
             set_value_to_numeric(x, &n);
         },
         "-12.50"},
        {"interval",
         [](Value* x) {
             // An interval carries its sign apart from its fields: SQL_TRUE means negative. Year 1
             // and month 2 give -1-02, with the month padded to two digits.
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
        // Longer than any text in the table, so none of the cases is cut and each must return 0.
        char buf[64];
        Outcome o = convert(SQL_C_CHAR, buf, sizeof buf);
        EXPECT_EQ(o.rc, 0);
        EXPECT_STREQ(buf, k.text);
        // The length leaves out the terminator: -7 reports 2.
        EXPECT_EQ(o.length, static_cast<SQLLEN>(std::strlen(k.text)));
        // The same through the wide target: the same characters, twice the length.
        k.set(v);
        SQLWCHAR wbuf[64];
        o = convert(SQL_C_WCHAR, wbuf, sizeof wbuf);
        EXPECT_EQ(o.rc, 0);
        EXPECT_EQ(o.length, static_cast<SQLLEN>(2 * std::strlen(k.text)));
        // Widening char by char is enough because the expected texts are pure ASCII.
        std::u16string expected(k.text, k.text + std::strlen(k.text));
        EXPECT_EQ(wide(wbuf), expected);
    }
}

// Two digits and the NUL fill the 3-byte buffer, while the length reports all five digits of
// 12345, so a caller can size its next buffer from it.
TEST_F(TextTargets, ShortBufferCutsFixedValuesWithTheFullLength) {
    set_value_to_int(v, 12345);
    char buf[3];
    Outcome o = convert(SQL_C_CHAR, buf, sizeof buf);
    // 1 is SQL_SUCCESS_WITH_INFO, the code that goes with a 01004 diagnostic.
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.state, "01004");
    EXPECT_EQ(o.length, 5);
    EXPECT_STREQ(buf, "12");
    // A number is not read in pieces: the next call gives the same.
    o = convert(SQL_C_CHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 1);
    EXPECT_STREQ(buf, "12");
}

// Piecewise reads of text, long text, hexadecimal, raw bytes and wide text:
// each call hands out the next piece that fits the buffer (whole characters,
// whole pairs of hexadecimal digits), reports the length still to come
// (bytes; wide: two per unit) and 01004 while more follows; SQL_NO_DATA
// after the last piece. The first call of each value is a fresh read.
TEST_F(TextTargets, ValuesReadInPieces) {
    struct Piece {
        int rc;
        std::string data;  // the piece: text (wide targets: its UTF-8), or raw bytes
        SQLLEN length;
    };
    // The setters run inside the loop, just before each case is read, because all cases share the
    // one value v.
    struct Case {
        const char* what;
        std::function<void()> set;
        int sql_type;
        int c_type;
        // This size is handed to the conversion as it stands, so it must not exceed the 32-byte
        // array in the loop below. For wide targets 6 bytes are three units, terminator included.
        SQLLEN buffer;  // bytes
        std::vector<Piece> pieces;
    };
    // The explicit count is needed because the first byte is zero; without it the string would be
    // empty.
    const std::string bytes3("\x00\x10\xab", 3);
    // In the first case a 4-byte buffer takes three characters and the NUL. The ten characters
    // therefore report 10, 7, 4 and 1 still to come, each length counted before its own piece is
    // removed.
    const Case cases[] = {
        {"text",
         [&] { set_text("abcdefghij"); },
         SQL_VARCHAR,
         SQL_C_CHAR,
         4,
         {{1, "abc", 10}, {1, "def", 7}, {1, "ghi", 4}, {0, "j", 1}}},
        {"long text",
         [&] { set_long("abcdefghij", false); },
         SQL_LONGVARCHAR,
         SQL_C_CHAR,
         4,
         {{1, "abc", 10}, {1, "def", 7}, {1, "ghi", 4}, {0, "j", 1}}},
        // A 4-byte buffer holds one whole pair of digits.
        {"binary as hexadecimal",
         [&] { set_binary(std::string("\x01\x02\x03", 3)); },
         SQL_VARBINARY,
         SQL_C_CHAR,
         4,
         {{1, "01", 6}, {1, "02", 4}, {0, "03", 2}}},
        // Three bytes fit a 5-byte buffer only two at a time (4 digits + NUL).
        {"long binary as hexadecimal",
         [&] { set_long(bytes3, true); },
         SQL_LONGVARBINARY,
         SQL_C_CHAR,
         5,
         {{1, "0010", 6}, {0, "AB", 2}}},
        {"binary as bytes",
         [&] { set_binary("ABCDE"); },
         SQL_VARBINARY,
         SQL_C_BINARY,
         2,
         {{1, "AB", 5}, {1, "CD", 3}, {0, "E", 1}}},
        {"long binary as bytes",
         [&] { set_long(bytes3, true); },
         SQL_LONGVARBINARY,
         SQL_C_BINARY,
         2,
         {{1, std::string("\x00\x10", 2), 3}, {0, "\xab", 1}}},
        // Two units and the terminator; héllo is 5 characters in 6 bytes.
        {"wide text",
         [&] { set_text("h\xc3\xa9llo"); },
         SQL_VARCHAR,
         SQL_C_WCHAR,
         6,
         {{1, "h\xc3\xa9", 10}, {1, "ll", 6}, {0, "o", 2}}},
        {"long text as wide text",
         [&] { set_long("abcdefghij", false); },
         SQL_LONGVARCHAR,
         SQL_C_WCHAR,
         10,
         {{1, "abcd", 20}, {1, "efgh", 12}, {0, "ij", 4}}},
        // Three units and the terminator: one whole pair.
        {"binary as wide hexadecimal",
         [&] { set_binary(std::string("\x01\xfe\x7f", 3)); },
         SQL_VARBINARY,
         SQL_C_WCHAR,
         8,
         {{1, "01", 12}, {1, "FE", 8}, {0, "7F", 4}}},
        {"long binary as wide hexadecimal",
         [&] { set_long(std::string("\xab\xcd", 2), true); },
         SQL_LONGVARBINARY,
         SQL_C_WCHAR,
         16,
         {{0, "ABCD", 8}}},
    };
    // The UTF-8 of the NUL-terminated UTF-16 text in buf (BMP characters).
    auto utf8_of = [](const SQLWCHAR* w) {
        std::string out;
        for (; *w; ++w) {
            // Each unit is taken as a whole code point, so a surrogate pair would come out as two
            // wrong sequences. Keep the wide cases of this table within the BMP.
            const unsigned cp = *w;
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                // For é, U+00E9, the upper bits give 0xC0 | 3 = 0xC3 and the low six bits give
                // 0x80 | 0x29 = 0xA9.
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        ConvertColumn column{v, c.sql_type, 0, 0};
        bool first = true;
        // Reads one piece. Only the first call for a value passes 1 and so starts a fresh read;
        // the later ones continue it. The diagnostics are cleared each time, or the 01004 of an
        // earlier piece would still be found after the last one.
        auto next = [&](unsigned char* buf, SQLLEN* length) {
            SetupErrorHeader(h.s()->error_header, 0);
            const int rc = extract_value(h.s(), column, c.c_type, 0, buf, c.buffer, length, length,
                                         first ? 1 : 0);
            first = false;
            return rc;
        };
        for (const Piece& p : c.pieces) {
            // The array is also read as SQLWCHAR, which needs that type's alignment.
            alignas(SQLWCHAR) unsigned char buf[32];
            // Filling with a non-zero byte means that a terminator found later was written by this
            // call and is not left over.
            std::memset(buf, 0x5a, sizeof buf);
            SQLLEN length = -12345;
            const int rc = next(buf, &length);
            EXPECT_EQ(rc, p.rc);
            EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), p.rc == 1 ? "01004" : "none");
            EXPECT_EQ(length, p.length);
            if (c.c_type == SQL_C_CHAR) {
                EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), p.data);
            } else if (c.c_type == SQL_C_WCHAR) {
                EXPECT_EQ(utf8_of(reinterpret_cast<SQLWCHAR*>(buf)), p.data);
            } else {
                // Raw bytes get no terminator and may contain zeros, so the count comes from the
                // expected piece.
                EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), p.data.size()), p.data);
            }
        }
        alignas(SQLWCHAR) unsigned char buf[32] = "xx";
        SQLLEN length = 0;
        EXPECT_EQ(next(buf, &length), SQL_NO_DATA);
        EXPECT_STREQ(reinterpret_cast<char*>(buf), "xx");  // untouched
    }
}

// The two calls through convert hand out abc and def. The direct call passes 1 as its last
// argument, which drops that position: it gives abc again and the full length 10.
TEST_F(TextTargets, AFreshReadStartsAgainFromTheFirstByte) {
    set_text("abcdefghij");
    char buf[4];
    EXPECT_EQ(convert(SQL_C_CHAR, buf, sizeof buf).rc, 1);
    EXPECT_EQ(convert(SQL_C_CHAR, buf, sizeof buf).rc, 1);
    EXPECT_STREQ(buf, "def");
    SQLLEN length = 0;
    ConvertColumn column{v, SQL_VARCHAR, 0, 0};
    EXPECT_EQ(extract_value(h.s(), column, SQL_C_CHAR, 0, buf, sizeof buf, &length, &length, 1), 1);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(length, 10);
}

// Raw bytes need no room for a terminator, so two bytes fit a 2-byte buffer without truncation.
TEST_F(TextTargets, BinaryBufferOfTheDataSizeHoldsItWhole) {
    set_binary("XY");
    char buf[2];
    Outcome o = convert(SQL_C_BINARY, buf, sizeof buf);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.length, 2);
    EXPECT_EQ(std::string(buf, 2), "XY");
}

// An empty value is still delivered once, with length 0 and a terminator that replaces the x in
// the buffer. Only the call after it reports SQL_NO_DATA, so a caller can tell empty from
// finished.
TEST_F(TextTargets, EmptyTextGivesOneEmptyPieceThenNoData) {
    set_text("");
    char buf[4] = "xx";
    Outcome o = convert(SQL_C_CHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.length, 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(convert(SQL_C_CHAR, buf, sizeof buf).rc, SQL_NO_DATA);
}

// Two bytes are free beside the NUL, but taking both would cut é in half, so the first piece is a
// alone. The lengths 4 and 3 still count every byte not yet handed out, including the ones held
// back.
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

// A null buffer asks for the length only and succeeds. A real buffer of size 0 counts as
// truncation, returns 1 and must not be written to, not even with a terminator.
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
    // The limit cuts the value itself, not just one piece: the length is 5 and not 10, the return
    // code is 0, and SQL_NO_DATA follows. It applies to text and binary values alike.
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

TEST_F(TextTargets, FixedValuesAsBytes) {
    set_value_to_int(v, 0x01020304);
    unsigned char buf[32];
    Outcome o = convert(SQL_C_BINARY, buf, sizeof buf);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.length, 4);
    // Comparing through memcpy checks the integer in the machine's own byte order and avoids a
    // misaligned read.
    int32_t back;
    std::memcpy(&back, buf, 4);
    EXPECT_EQ(back, 0x01020304);
    SQL_TIMESTAMP_STRUCT ts{2024, 5, 6, 7, 8, 9, 10};
    set_value_to_timestamp(v, &ts);
    o = convert(SQL_C_BINARY, buf, sizeof buf);
    // Six 16-bit fields and a 32-bit fraction make 16 bytes with no padding, so comparing the raw
    // memory is valid.
    EXPECT_EQ(o.length, 16);
    EXPECT_EQ(std::memcmp(buf, &ts, 16), 0);
    // The value was already read whole, yet it converts again: fixed values keep no read position.
    // Eight bytes cannot hold the struct, so this counts as truncation.
    o = convert(SQL_C_BINARY, buf, 8);
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.state, "01004");
}

// The buffer has room for two units and the terminator. The letter and the first half of the pair
// would fit, but the pair moves whole to the next piece. The lengths are 6 bytes for three units,
// then 4 for the pair.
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

// The same rule for data in a long buffer: three bytes are free, and the third would be the first
// half of é, so the piece ends after ab.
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

// The long buffer exists but holds no bytes; it must read like an empty text, one empty piece and
// then SQL_NO_DATA.
TEST_F(TextTargets, EmptyLongValue) {
    set_long("", false);
    char buf[4] = "xx";
    Outcome o = convert(SQL_C_CHAR, buf, sizeof buf);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.length, 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(convert(SQL_C_CHAR, buf, sizeof buf).rc, SQL_NO_DATA);
}

// extract_string and extract_nstring take the value without a column or a fresh-read flag. The
// double prints with six decimals, -0.125000, which is 9 bytes narrow and 18 wide.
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
    // The read begun before the loop goes on with def, so extract_string neither used nor moved
    // its position.
    EXPECT_EQ(convert(SQL_C_CHAR, piece, sizeof piece).rc, 0);
    EXPECT_STREQ(piece, "def");
    set_long("long text", false);
    // The second round would come back empty or short if the first had used up the long buffer.
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(extract_string(h.s(), buf, sizeof buf, &length, v), 0);
        EXPECT_STREQ(buf, "long text");
    }
}

}  // namespace
