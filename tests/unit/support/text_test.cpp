// String copies, connection strings and long-data buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/connstr.h"
#include "support/longbuf.h"
#include "support/strbuf.h"
#include "support/trace.h"

namespace {

// Checks the text helpers by their return codes, reported lengths and exact output bytes. Tests
// that allocate take their memory from a Pool, which is declared ahead of the objects built on it
// and gives its handle back when the scope ends. The connection-string tests follow text into
// pairs, through edits, out to text and back into pairs. The long-buffer tests append, then
// extract piece by piece until the value is used up, with a rewind, truncate or new capture before
// the next reading.
struct Pool {
    MemHandle h = cv_mem_alloc_handle(nullptr);
    ~Pool() { cv_mem_release_handle(h); }
};

}  // namespace

TEST(StrBuf, CopyReportsCutAndFullLength) {
    // The size includes the terminator and the length counts bytes of the whole source. "hello"
    // therefore fits in 6; with 5 the copy keeps "hell", returns 1 and still reports 5, so a
    // caller can tell how much room it needed.
    struct Case {
        const char* text;
        int size;
        int rc;
        const char* out;
        int len;
    } cases[] = {
        {"hello", 10, 0, "hello", 5},
        {"hello", 6, 0, "hello", 5},
        {"hello", 5, 1, "hell", 5},
        {"hello", 1, 1, "", 5},
        {"", 1, 0, "", 0},
        {"h\xC3\xA9llo", 3, 1, "h", 6},  // never half of "é"
        {"h\xC3\xA9llo", 4, 1, "h\xC3\xA9", 6},
        {nullptr, 4, 0, "", 0},
    };
    for (const Case& c : cases) {
        char out[16];
        // A non-zero fill exposes a missing terminator, which stack bytes that happened to be zero
        // would hide.
        std::memset(out, 'Z', sizeof out);
        SQLSMALLINT len = -99;
        EXPECT_EQ(copy_str_buffer(out, c.size, &len, c.text), c.rc) << (c.text ? c.text : "null");
        EXPECT_STREQ(out, c.out);
        EXPECT_EQ(len, c.len);
    }
    SQLINTEGER ilen = 0;
    // A null target is a question about the length, so it counts as success and not as a cut.
    EXPECT_EQ(copy_str_bufferi(nullptr, 0, &ilen, "abc"), 0);  // length only
    EXPECT_EQ(ilen, 3);
    char out[4] = "xyz";
    EXPECT_EQ(copy_str_bufferi(out, 0, &ilen, "abc"), 1);  // no room: nothing written
    EXPECT_STREQ(out, "xyz");
    SQLLEN llen = 0;
    // A negative size is treated as no room at all, yet the full length is still reported.
    EXPECT_EQ(copy_str_bufferl(out, -5, &llen, "abc"), 1);
    EXPECT_EQ(llen, 3);

    char buf[8] = "ab";
    // The size is that of the whole buffer, not of the space left. "abcde" leaves two free
    // characters before the terminator in 8 bytes, so adding "fghij" below keeps only "fg" and
    // returns 1.
    EXPECT_EQ(cat_str_buffer(buf, sizeof buf, "cde"), 0);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(cat_str_buffer(buf, sizeof buf, "fghij"), 1);
    EXPECT_STREQ(buf, "abcdefg");

    EXPECT_EQ(string_compare("DSN", "dsn"), 0);
    // In plain ASCII order 'a' follows 'A', so a negative result here is only possible when case
    // is ignored.
    EXPECT_LT(string_compare("abc", "ABD"), 0);
    EXPECT_GT(string_compare("abcd", "ABC"), 0);
    EXPECT_EQ(string_ncompare("Driver", "DRIVERX", 6), 0);
}

TEST(ConnStr, ParsesBracesCaseAndFirstOccurrence) {
    Pool pool;
    ConStr cs;
    init_con_str(&cs, pool.h);
    // Inside braces ';' and '=' are ordinary text and "}}" stands for one '}', so the password
    // becomes "se;c}r=et". Spaces around a keyword are dropped. The second dsn is ignored, which
    // leaves five pairs.
    ASSERT_EQ(parse_connection_string(
                  &cs, pool.h,
                  " DSN = xero ;UID=me;PWD={se;c}}r=et};Driver={My Driver};dsn=other;Empty=;",
                  SQL_NTS, 0),
              0);
    EXPECT_EQ(cs.count, 5);
    EXPECT_STREQ(get_attribute_value(&cs, "dsn"), " xero ");  // values keep their spaces
    EXPECT_STREQ(get_attribute_value(&cs, "PWD"), "se;c}r=et");
    EXPECT_STREQ(get_attribute_value(&cs, "DRIVER"), "My Driver");
    // A keyword with nothing after '=' is a stored pair with empty text; only a keyword that never
    // occurred gives null.
    EXPECT_STREQ(get_attribute_value(&cs, "empty"), "");
    EXPECT_EQ(get_attribute_value(&cs, "missing"), nullptr);

    ConStr last;
    init_con_str(&last, pool.h);
    // With this flag a repeated keyword replaces the value of the pair already there, so the count
    // stays at 1.
    ASSERT_EQ(parse_connection_string(&last, pool.h, "A=1;a=2", SQL_NTS, CONSTR_LAST_WINS), 0);
    EXPECT_STREQ(get_attribute_value(&last, "A"), "2");
    EXPECT_EQ(last.count, 1);
    // an explicit length stops early
    ConStr part;
    init_con_str(&part, pool.h);
    // Three characters cover just "A=1", although the text goes on and has no terminator at that
    // point.
    ASSERT_EQ(parse_connection_string(&part, pool.h, "A=1;B=2", 3, 0), 0);
    EXPECT_STREQ(get_attribute_value(&part, "A"), "1");
    EXPECT_EQ(get_attribute_value(&part, "B"), nullptr);
}

TEST(ConnStr, RejectsMalformedText) {
    // In order: no '=', an empty keyword, a brace never closed, text between a closing brace and
    // ';', and a bad last item after a good pair. One bad item fails the whole parse.
    const char* bad[] = {"DSN", "=value", "A={unterminated", "A={x}y;", "A=1;B"};
    Pool pool;
    for (const char* text : bad) {
        ConStr cs;
        init_con_str(&cs, pool.h);
        EXPECT_EQ(parse_connection_string(&cs, pool.h, text, SQL_NTS, 0), -1) << text;
    }
}

TEST(ConnStr, EditsAndGeneratesText) {
    Pool pool;
    ConStr cs;
    init_con_str(&cs, pool.h);
    ASSERT_EQ(parse_connection_string(&cs, pool.h, "DSN=xero;UID=me", SQL_NTS, 0), 0);
    // Values are handed over raw; quoting is added when the text is generated.
    ASSERT_EQ(append_pair(&cs, "PWD", "a;b}c"), 0);
    // The keyword is matched without regard to case and the pair keeps its place and its stored
    // spelling, hence "UID=you" below. An unknown keyword, as in the next call, is added at the
    // end.
    ASSERT_EQ(modify_connection_string(&cs, "uid", "you"), 0);
    ASSERT_EQ(modify_connection_string(&cs, "NEW", " padded "), 0);
    // This renames the keyword and leaves its value alone.
    EXPECT_EQ(change_connection_string(&cs, "dsn", "TARGETDSN"), 1);
    char out[128];
    int n = generate_connection_string(&cs, out, sizeof out);
    // Braces appear only around values that need them: here one holding ';' and '}', whose '}' is
    // doubled, and one with outer spaces that would otherwise be open to trimming.
    EXPECT_STREQ(out, "TARGETDSN=xero;UID=you;PWD={a;b}}c};NEW={ padded };");
    EXPECT_EQ(n, static_cast<int>(std::strlen(out)));
    // what is generated parses back to the same pairs
    ConStr again;
    init_con_str(&again, pool.h);
    ASSERT_EQ(parse_connection_string(&again, pool.h, out, SQL_NTS, 0), 0);
    EXPECT_STREQ(get_attribute_value(&again, "PWD"), "a;b}c");
    EXPECT_STREQ(get_attribute_value(&again, "new"), " padded ");

    EXPECT_EQ(remove_attribute(&cs, "pwd"), 1);
    EXPECT_EQ(cs.count, 3);
    char small[10];
    // The result is the length the full text needs, here 38, and not the 9 characters that fit.
    // Comparing it with the buffer size is how a caller detects a cut.
    EXPECT_GT(generate_connection_string(&cs, small, sizeof small),
              static_cast<int>(sizeof small) - 1);
    EXPECT_EQ(std::strlen(small), sizeof small - 1);
    clear_con_str(&cs);
    EXPECT_EQ(cs.count, 0);
    EXPECT_EQ(generate_connection_string(&cs, out, sizeof out), 0);
}

// One masking for traces and request logs: connection strings, headers,
// forms, JSON and XML. Expected texts are written out by hand.
TEST(Mask, SecretsEverywhere) {
    // The mask has eight stars whatever the secret's length, so the length does not show either. A
    // braced value is masked up to its real closing brace, past any ';' or "}}", and an unclosed
    // one to the end. Names alone are not enough: refresh_token as the value of grant_type and the
    // XML element Code stay readable.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"DSN=x;PWD={a;b};client_secret=s3;Uid=me",
         "DSN=x;PWD=********;client_secret=********;Uid=me"},
        {"DSN=x;pwd=a b,c'd;UID=u", "DSN=x;pwd=********;UID=u"},
        {"Refresh_Token={x}}y};Token=t;Entropy=/dev/r",
         "Refresh_Token=********;Token=********;Entropy=********"},
        {"PWD={unclosed", "PWD=********"},
        {"Authorization: Bearer eyJhbGciOi.x.y\r\nHost: h",
         "Authorization: Bearer ********\r\nHost: h"},
        {"Proxy-Authorization: Basic dTpw\n", "Proxy-Authorization: Basic ********\n"},
        {"grant_type=refresh_token&refresh_token=abc123",
         "grant_type=refresh_token&refresh_token=********"},
        {"code=XYZ&redirect_uri=http", "code=********&redirect_uri=http"},
        {"GET /cb?code=XYZ HTTP/1.1", "GET /cb?code=******** HTTP/1.1"},
        {R"({"access_token": "AT", "expires_in":1800,"refresh_token":"RT"})",
         R"({"access_token": "********", "expires_in":1800,"refresh_token":"********"})"},
        {"<refresh_token>RT</refresh_token>", "<refresh_token>********</refresh_token>"},
        {"client_secret=S&x=1", "client_secret=********&x=1"},
        {"<Code>200</Code><AccountCode>4</AccountCode>",
         "<Code>200</Code><AccountCode>4</AccountCode>"},
        {"grant_type=refresh_token", "grant_type=refresh_token"},
        {"DSN=x;UID=me", "DSN=x;UID=me"},
    };
    for (const auto& c : cases) EXPECT_EQ(mask_secrets(c.in), c.out) << c.in;
}

TEST(LongBuffer, PiecesLikeGetData) {
    Pool pool;
    LongBuffer* lb = allocate_long_buffer(pool.h, LONG_BUFFER_CHAR, nullptr);
    ASSERT_NE(lb, nullptr);
    char piece[5];
    int actual = -1;
    // empty value: one empty piece, then still empty (no data is the caller's call)
    EXPECT_EQ(extract_from_long_buffer(lb, piece, sizeof piece, &actual), 0);
    EXPECT_EQ(actual, 0);
    EXPECT_STREQ(piece, "");
    std::string text = "0123456789";
    // Two appends form one value; the boundary at 6 must not show in the pieces read back.
    ASSERT_EQ(append_to_long_buffer(lb, text.data(), 6), 0);
    ASSERT_EQ(append_to_long_buffer(lb, text.data() + 6, 4), 0);
    EXPECT_EQ(get_buffer_length(lb), 10);
    std::string got;
    int rc;
    std::vector<int> remaining;
    // A return of 1 means more follows, 0 marks the last piece, and SQL_NO_DATA comes only after
    // that. The reported count is what remained before the call: with 4 characters per piece, 10,
    // then 6, then 2.
    while ((rc = extract_from_long_buffer(lb, piece, sizeof piece, &actual)) != SQL_NO_DATA) {
        ASSERT_GE(rc, 0);
        remaining.push_back(actual);
        got += piece;
        if (rc == 0) break;
    }
    EXPECT_EQ(got, text);
    EXPECT_EQ(remaining, (std::vector<int>{10, 6, 2}));
    EXPECT_EQ(extract_from_long_buffer(lb, piece, sizeof piece, &actual), SQL_NO_DATA);
    ASSERT_EQ(rewind_long_buffer(lb), 0);
    EXPECT_EQ(extract_from_long_buffer(lb, piece, sizeof piece, &actual), 1);
    EXPECT_STREQ(piece, "0123");

    // UTF-8 sequences are not split between pieces
    ASSERT_EQ(truncate_long_buffer(lb), 0);
    // The literal is split because a 'c' directly after \xAC would be read as a further hex digit.
    // Room for 4 bytes would take "ab" and two of the three bytes of the euro sign, so the first
    // piece stops at "ab".
    ASSERT_EQ(append_to_long_buffer(lb,
                                    "ab\xE2\x82\xAC"
                                    "c",
                                    6),
              0);  // "ab€c"
    EXPECT_EQ(extract_from_long_buffer(lb, piece, sizeof piece, &actual), 1);
    EXPECT_STREQ(piece, "ab");
    EXPECT_EQ(extract_from_long_buffer(lb, piece, sizeof piece, &actual), 0);
    EXPECT_STREQ(piece,
                 "\xE2\x82\xAC"
                 "c");

    // UTF-16 reading reports remaining bytes of UTF-16
    ASSERT_EQ(rewind_long_buffer(lb), 0);
    SQLWCHAR w[3];
    int wbytes = 0;
    // The size here is in SQLWCHAR units including the terminator, while the count is in bytes:
    // four units remain at first, which is 8, and 4 after "ab" has been read.
    EXPECT_EQ(extract_wide_from_long_buffer(lb, w, 3, &wbytes), 1);
    EXPECT_EQ(wbytes, 8);
    EXPECT_EQ(w[0], 'a');
    EXPECT_EQ(w[1], 'b');
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(extract_wide_from_long_buffer(lb, w, 3, &wbytes), 0);
    EXPECT_EQ(wbytes, 4);
    EXPECT_EQ(w[0], 0x20AC);
    EXPECT_EQ(w[1], 'c');
    release_long_buffer(lb);
}

TEST(LongBuffer, BinaryPiecesUseTheWholeBuffer) {
    Pool pool;
    LongBuffer* lb = allocate_long_buffer(pool.h, LONG_BUFFER_BINARY, ".");
    ASSERT_NE(lb, nullptr);
    // The leading zero byte would end the value at once if it were handled as text. Binary pieces
    // carry no terminator, so 4 bytes of room take 4 bytes of data.
    unsigned char data[5] = {0, 1, 2, 3, 4};
    ASSERT_EQ(append_to_long_buffer(lb, data, 5), 0);
    unsigned char out[4];
    int actual = 0;
    EXPECT_EQ(extract_from_long_buffer(lb, out, 4, &actual), 1);
    EXPECT_EQ(actual, 5);
    EXPECT_EQ(out[3], 3);
    EXPECT_EQ(extract_from_long_buffer(lb, out, 4, &actual), 0);
    EXPECT_EQ(actual, 1);
    EXPECT_EQ(out[0], 4);
    int length = 0;
    // The whole value comes back even though the pieces above have already read to its end.
    char* all = long_buffer_contents(lb, pool.h, &length);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::memcmp(all, data, 5), 0);
    release_long_buffer(lb);
    // Allocation succeeds with an unusable directory; the failure appears at the first append.
    LongBuffer* nowhere = allocate_long_buffer(pool.h, LONG_BUFFER_BINARY, "/nonexistent/dir");
    ASSERT_NE(nowhere, nullptr);
    EXPECT_EQ(append_to_long_buffer(nowhere, data, 5), -1);  // the work file cannot be made
    release_long_buffer(nowhere);
}

TEST(LongBuffer, CaptureCycle) {
    Pool pool;
    LongBuffer* lb = allocate_long_buffer(pool.h, LONG_BUFFER_CHAR, nullptr);
    int iterator = 0;
    // The old value is deliberately longer than the next one, so leftover bytes would show after
    // "row 2".
    ASSERT_EQ(append_to_long_buffer(lb, "previous row", 12), 0);
    ASSERT_EQ(long_buffer_begin_capture(lb, &iterator), 0);
    EXPECT_EQ(lb->di, &iterator);
    EXPECT_EQ(get_buffer_length(lb), 0);
    ASSERT_EQ(append_to_long_buffer(lb, "row 2", 5), 0);
    long_buffer_finish_capture(lb, 0);
    EXPECT_EQ(lb->eod, 1);
    char out[16];
    int actual = 0;
    EXPECT_EQ(extract_from_long_buffer(lb, out, sizeof out, &actual), 0);
    EXPECT_STREQ(out, "row 2");  // nothing of the longer previous value is left
    ASSERT_EQ(long_buffer_begin_capture(lb, &iterator), 0);
    // The second argument marks the captured value as null, which must also leave the length at
    // zero.
    long_buffer_finish_capture(lb, 1);
    EXPECT_EQ(lb->isnull, 1);
    EXPECT_EQ(get_buffer_length(lb), 0);
    release_long_buffer(lb);
}

// Random texts over the grammar's special characters: parsing never crashes,
// and whatever parses is generated back into text that parses to the same
// pairs.
TEST(ConnStr, RandomTextsRoundTrip) {
    const char alphabet[] = "ab =;{} \t";
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    Pool pool;
    int parsed = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        int len = static_cast<int>(rng() % 24);
        // The array's terminator is left out of the draw, because a zero byte would cut the text
        // short at c_str().
        for (int k = 0; k < len; ++k) text += alphabet[rng() % (sizeof alphabet - 1)];
        ConStr cs;
        init_con_str(&cs, pool.h);
        if (parse_connection_string(&cs, pool.h, text.c_str(), SQL_NTS, 0) != 0) {
            clear_con_str(&cs);
            continue;
        }
        ++parsed;
        char out[256];
        int n = generate_connection_string(&cs, out, sizeof out);
        // A cut text could parse into other pairs, so the length is checked before it is parsed
        // again.
        ASSERT_LT(n, static_cast<int>(sizeof out));
        ConStr again;
        init_con_str(&again, pool.h);
        ASSERT_EQ(parse_connection_string(&again, pool.h, out, SQL_NTS, 0), 0)
            << text << " -> " << out;
        ASSERT_EQ(again.count, cs.count) << text << " -> " << out;
        // Equal counts plus a lookup of each original keyword show that no pair was lost or added,
        // without relying on their order.
        for (ListCell* c = ListFirst(cs.list); c; c = ListNext(c)) {
            auto* a = static_cast<ConnAttr*>(ListData(c));
            const char* v = get_attribute_value(&again, a->attribute);
            ASSERT_NE(v, nullptr) << text << " -> " << out;
            EXPECT_STREQ(v, a->value) << text << " -> " << out;
        }
        clear_con_str(&cs);
        clear_con_str(&again);
    }
    // If the parser refused nearly everything, the loop would check almost nothing and still pass.
    EXPECT_GT(parsed, 100);
}
