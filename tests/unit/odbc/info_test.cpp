// SQLGetInfo and SQLGetFunctions: the three answer forms, truncation, the
// state checks, and that each bit mask is the union of the flags it names.
#include <cstring>
#include <initializer_list>
#include <string>

#include "odbc_test_util.h"

namespace {

// Checks what the driver reports about itself through SQLGetInfo, SQLGetInfoW and SQLGetFunctions,
// calling the exported functions directly. No connection is really opened: Connected allocates an
// environment and a connection, then sets the state field by hand so that calls demanding an open
// connection go through. Answers are compared with tables of expected text, numbers and masks, and
// several refusals are confirmed by reading the diagnostic back from the same connection handle
// with first_state. Output variables are often preset to values that no right answer has, which
// shows whether a call wrote them and how far.
struct Connected : Handles {
    Connected() : Handles(false) { d()->state = STATE_C4; }
    // Runs before ~Handles, so the state is back at C2 by the time the base class frees the
    // connection handle.
    ~Connected() { d()->state = STATE_C2; }
};

// The checks are EXPECT and not ASSERT because a fatal assertion can only be used in a function
// returning void. A failed call is therefore recorded and whatever buf holds is still returned.
// The buffer has to stay larger than the longest answer, the 962 characters of SQL_KEYWORDS plus
// the terminator.
std::string text_answer(SQLHDBC dbc, SQLUSMALLINT type) {
    char buf[2048] = {0};
    // No string has length -1, so a call that leaves the length unset fails the comparison with
    // strlen.
    SQLSMALLINT len = -1;
    EXPECT_EQ(SQLGetInfo(dbc, type, buf, sizeof buf, &len), SQL_SUCCESS) << type;
    EXPECT_EQ(len, static_cast<SQLSMALLINT>(std::strlen(buf))) << type;
    return buf;
}

TEST(GetInfo, TextAnswers) {
    Connected h;
    struct Case {
        SQLUSMALLINT type;
        const char* text;
    } cases[] = {
        {SQL_DRIVER_NAME, "libcv0.so"},
        {SQL_DRIVER_VER, "01.01.0000"},
        {SQL_DBMS_NAME, "Corvane Ledgerlink Driver"},
        {SQL_DRIVER_ODBC_VER, "03.51"},
        {SQL_SEARCH_PATTERN_ESCAPE, "\\"},
        {SQL_IDENTIFIER_QUOTE_CHAR, "\""},
        {SQL_SPECIAL_CHARACTERS, " $"},
        {SQL_CATALOG_TERM, "DATABASE"},
        {SQL_TABLE_TERM, "table"},
        {SQL_PROCEDURE_TERM, "QUERY"},
        {SQL_OUTER_JOINS, "Y"},
        {SQL_CATALOG_NAME, "Y"},
        {SQL_PROCEDURES, "N"},
        {SQL_DATA_SOURCE_READ_ONLY, "N"},
        {SQL_XOPEN_CLI_YEAR, "1994"},
        {SQL_COLLATION_SEQ, "ISO 8859-1"},
        {SQL_DATA_SOURCE_NAME, ""},
        {SQL_USER_NAME, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(text_answer(h.dbc, c.type), c.text) << c.type;
    std::string keywords = text_answer(h.dbc, SQL_KEYWORDS);
    EXPECT_EQ(keywords.size(), 962u);
    // rfind with position 0 can match only at the start, which makes this a prefix test. With the
    // total size and the last ten characters it checks the long list without spelling it out; the
    // space before AUTO_INCREMENT is part of the expected text.
    EXPECT_EQ(keywords.rfind("ADD,ALL,ALTER,", 0), 0u);
    EXPECT_NE(keywords.find("AUTHORIZATION, AUTO_INCREMENT"), std::string::npos);
    EXPECT_EQ(keywords.substr(keywords.size() - 10), ",WORK,YEAR");
}

TEST(GetInfo, DataSourceAndUserComeFromTheAttributeList) {
    Connected h;
    Handle_Dbc* d = h.d();
    // Builds an attribute as the connection's own list holds it: the pair, both strings and the
    // list node all come from the connection's root pool, so the test frees none of them.
    // ListAppend returns the list to keep, so its result must be stored back, and count has to be
    // raised in step with it.
    auto add = [&](const char* key, const char* value) {
        auto* pair = static_cast<ConnAttr*>(cv_mem_alloc(d->root_mem_handle, sizeof(ConnAttr)));
        pair->attribute = cv_mem_strdup(d->root_mem_handle, key);
        pair->value = cv_mem_strdup(d->root_mem_handle, value);
        d->con_str.list = ListAppend(pair, d->con_str.list, d->root_mem_handle);
        d->con_str.count++;
    };
    // The lower-case key must satisfy the data source lookup, which therefore has to ignore case;
    // otherwise the later DSN entry would give "Other".
    add("dsn", "Books");
    add("UID", "clerk");
    add("DSN", "Other");  // the first occurrence wins
    EXPECT_EQ(text_answer(h.dbc, SQL_DATA_SOURCE_NAME), "Books");
    EXPECT_EQ(text_answer(h.dbc, SQL_USER_NAME), "clerk");
}

TEST(GetInfo, NumberAnswersHaveTheirWidth) {
    Connected h;
    struct Case {
        SQLUSMALLINT type;
        int width;
        SQLUINTEGER value;
    } cases[] = {
        {SQL_MAX_IDENTIFIER_LEN, 2, 64},
        {SQL_MAX_SCHEMA_NAME_LEN, 2, 25},
        {SQL_TXN_CAPABLE, 2, SQL_TC_DDL_COMMIT},
        {SQL_IDENTIFIER_CASE, 2, SQL_IC_MIXED},
        {SQL_MAX_CONCURRENT_ACTIVITIES, 2, 0},
        {SQL_CURSOR_COMMIT_BEHAVIOR, 2, SQL_CB_PRESERVE},
        {SQL_MAX_STATEMENT_LEN, 4, 65000},
        {SQL_MAX_INDEX_SIZE, 4, 83},
        {SQL_DEFAULT_TXN_ISOLATION, 4, SQL_TXN_READ_UNCOMMITTED},
        {SQL_ODBC_INTERFACE_CONFORMANCE, 4, SQL_OIC_LEVEL1},
        {65003, 4, 127},
        {SQL_ASYNC_MODE, 4, SQL_AM_NONE},
    };
    for (const Case& c : cases) {
        unsigned char buf[8];
        // The filler marks the bytes the call leaves alone. For a two-byte answer buf[2] must
        // still be 0xEE, for a four-byte one buf[4].
        std::memset(buf, 0xEE, sizeof buf);
        SQLSMALLINT len = 0;
        ASSERT_EQ(SQLGetInfo(h.dbc, c.type, buf, sizeof buf, &len), SQL_SUCCESS) << c.type;
        EXPECT_EQ(len, c.width) << c.type;
        EXPECT_EQ(buf[c.width], 0xEE) << c.type << ": nothing beyond the answer is written";
        SQLUINTEGER got;
        // A two-byte answer is read through a two-byte variable and then widened. Copying four
        // bytes would take in the filler: on a little-endian machine 64 would come out as
        // 0xEEEE0040.
        if (c.width == 2) {
            SQLUSMALLINT v;
            std::memcpy(&v, buf, 2);
            got = v;
        } else {
            std::memcpy(&got, buf, 4);
        }
        EXPECT_EQ(got, c.value) << c.type;
    }
}

// Joins the flags with OR, so a flag listed twice changes nothing, whereas adding would carry into
// another bit. For SQL_GETDATA_EXTENSIONS the flags 1, 2 and 8 give 11; an empty list gives 0.
SQLUINTEGER mask_of(std::initializer_list<SQLUINTEGER> flags) {
    SQLUINTEGER m = 0;
    for (SQLUINTEGER f : flags) m |= f;
    return m;
}

TEST(GetInfo, MasksAreTheUnionOfTheirFlags) {
    Connected h;
    struct Case {
        SQLUSMALLINT type;
        SQLUINTEGER expected;
    } cases[] = {
        {SQL_FETCH_DIRECTION,
         mask_of({SQL_FD_FETCH_NEXT, SQL_FD_FETCH_FIRST, SQL_FD_FETCH_LAST, SQL_FD_FETCH_PRIOR,
                  SQL_FD_FETCH_ABSOLUTE, SQL_FD_FETCH_RELATIVE, SQL_FD_FETCH_BOOKMARK})},
        {SQL_CONVERT_DATE,
         mask_of({SQL_CVT_CHAR, SQL_CVT_VARCHAR, SQL_CVT_LONGVARCHAR, SQL_CVT_BINARY,
                  SQL_CVT_VARBINARY, SQL_CVT_DATE, SQL_CVT_TIMESTAMP, SQL_CVT_LONGVARBINARY,
                  SQL_CVT_WCHAR, SQL_CVT_WLONGVARCHAR, SQL_CVT_WVARCHAR})},
        {SQL_CONVERT_TINYINT,
         mask_of({SQL_CVT_CHAR, SQL_CVT_NUMERIC, SQL_CVT_DECIMAL, SQL_CVT_INTEGER, SQL_CVT_SMALLINT,
                  SQL_CVT_FLOAT, SQL_CVT_REAL, SQL_CVT_DOUBLE, SQL_CVT_VARCHAR, SQL_CVT_BINARY,
                  SQL_CVT_VARBINARY, SQL_CVT_TINYINT, SQL_CVT_BIGINT, SQL_CVT_LONGVARBINARY,
                  SQL_CVT_WCHAR, SQL_CVT_WLONGVARCHAR, SQL_CVT_WVARCHAR})},
        {SQL_CONVERT_INTERVAL_DAY_TIME,
         mask_of({SQL_CVT_CHAR, SQL_CVT_INTEGER, SQL_CVT_SMALLINT, SQL_CVT_VARCHAR,
                  SQL_CVT_LONGVARCHAR, SQL_CVT_BINARY, SQL_CVT_VARBINARY, SQL_CVT_TINYINT,
                  SQL_CVT_BIGINT, SQL_CVT_LONGVARBINARY, SQL_CVT_INTERVAL_YEAR_MONTH, SQL_CVT_WCHAR,
                  SQL_CVT_WLONGVARCHAR, SQL_CVT_WVARCHAR})},
        {SQL_STATIC_CURSOR_ATTRIBUTES1,
         mask_of({SQL_CA1_NEXT, SQL_CA1_ABSOLUTE, SQL_CA1_RELATIVE, SQL_CA1_BOOKMARK,
                  SQL_CA1_LOCK_NO_CHANGE, SQL_CA1_POS_POSITION, SQL_CA1_POS_REFRESH})},
        {SQL_KEYSET_CURSOR_ATTRIBUTES2,
         mask_of({SQL_CA2_READ_ONLY_CONCURRENCY, SQL_CA2_LOCK_CONCURRENCY,
                  SQL_CA2_OPT_VALUES_CONCURRENCY, SQL_CA2_SENSITIVITY_DELETIONS,
                  SQL_CA2_SIMULATE_NON_UNIQUE})},
        {SQL_INFO_SCHEMA_VIEWS,
         mask_of({SQL_ISV_CHARACTER_SETS, SQL_ISV_CHECK_CONSTRAINTS, SQL_ISV_COLUMN_PRIVILEGES,
                  SQL_ISV_COLUMNS, SQL_ISV_SCHEMATA, SQL_ISV_SQL_LANGUAGES,
                  SQL_ISV_TABLE_PRIVILEGES, SQL_ISV_TABLES, SQL_ISV_USAGE_PRIVILEGES,
                  SQL_ISV_VIEWS})},
        {SQL_SQL92_PREDICATES,
         mask_of({SQL_SP_EXISTS, SQL_SP_ISNOTNULL, SQL_SP_ISNULL, SQL_SP_OVERLAPS, SQL_SP_LIKE,
                  SQL_SP_IN, SQL_SP_BETWEEN, SQL_SP_COMPARISON, SQL_SP_QUANTIFIED_COMPARISON})},
        {SQL_SQL92_REVOKE,
         mask_of({SQL_SR_CASCADE, SQL_SR_DELETE_TABLE, SQL_SR_INSERT_TABLE, SQL_SR_REFERENCES_TABLE,
                  SQL_SR_REFERENCES_COLUMN, SQL_SR_SELECT_TABLE, SQL_SR_UPDATE_TABLE,
                  SQL_SR_UPDATE_COLUMN})},
        {SQL_SQL92_RELATIONAL_JOIN_OPERATORS,
         mask_of({SQL_SRJO_FULL_OUTER_JOIN, SQL_SRJO_INNER_JOIN, SQL_SRJO_LEFT_OUTER_JOIN,
                  SQL_SRJO_NATURAL_JOIN, SQL_SRJO_RIGHT_OUTER_JOIN, SQL_SRJO_UNION_JOIN})},
        {SQL_AGGREGATE_FUNCTIONS, mask_of({SQL_AF_AVG, SQL_AF_COUNT, SQL_AF_MAX, SQL_AF_MIN,
                                           SQL_AF_SUM, SQL_AF_DISTINCT, SQL_AF_ALL})},
        {SQL_GETDATA_EXTENSIONS, mask_of({SQL_GD_ANY_COLUMN, SQL_GD_ANY_ORDER, SQL_GD_BOUND})},
    };
    for (const Case& c : cases) {
        SQLUINTEGER value = 0;
        SQLSMALLINT len = 0;
        ASSERT_EQ(SQLGetInfo(h.dbc, c.type, &value, sizeof value, &len), SQL_SUCCESS) << c.type;
        EXPECT_EQ(len, 4);
        // Equality catches a surplus bit as well as a missing one, so a change to a mask in the
        // driver needs the same change in this table.
        EXPECT_EQ(value, c.expected) << c.type;
    }
}

TEST(GetInfo, TruncationUnknownTypesAndPassThrough) {
    Connected h;
    char buf[10];
    SQLSMALLINT len = 0;
    // Ten bytes hold nine characters and the terminator, hence "Corvane L". The length still
    // reports the full 25 characters, from which a caller can work out that 26 bytes are needed.
    EXPECT_EQ(SQLGetInfo(h.dbc, SQL_DBMS_NAME, buf, sizeof buf, &len), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(buf, "Corvane L");
    EXPECT_EQ(len, 25);
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc), "01004");
    // No buffer: only the length.
    EXPECT_EQ(SQLGetInfo(h.dbc, SQL_DBMS_NAME, nullptr, 0, &len), SQL_SUCCESS);
    EXPECT_EQ(len, 25);
    // Information types the driver refuses. Under ODBC the driver manager answers the handle and
    // SQL_DM_VER requests itself; the two plain numbers must be refused in the same way. The
    // preset value has to survive each refusal.
    for (SQLUSMALLINT type : std::initializer_list<SQLUSMALLINT>{
             SQL_DRIVER_HDBC, SQL_DRIVER_HENV, SQL_DRIVER_HDESC, SQL_DM_VER,
             static_cast<SQLUSMALLINT>(10010), static_cast<SQLUSMALLINT>(4000)}) {
        SQLUINTEGER untouched = 0xABCD;
        EXPECT_EQ(SQLGetInfo(h.dbc, type, &untouched, sizeof untouched, &len), SQL_ERROR) << type;
        EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc), "HY096") << type;
        EXPECT_EQ(untouched, 0xABCDu);
    }
    // For SQL_DRIVER_HSTMT the buffer is input as well: the caller puts a statement handle in it.
    // The driver reports success and a length of 4 and leaves the value as it was.
    SQLUINTEGER handle_value = 0x1234;
    EXPECT_EQ(SQLGetInfo(h.dbc, SQL_DRIVER_HSTMT, &handle_value, sizeof handle_value, &len),
              SQL_SUCCESS);
    EXPECT_EQ(handle_value, 0x1234u);
    EXPECT_EQ(len, 4);
}

TEST(GetInfo, BeforeConnectingOnlyTheVersionsAnswer) {
    // Uses plain Handles, so the state stays as allocation left it and the checks for an open
    // connection apply.
    Handles h(false);
    char buf[32];
    SQLSMALLINT len = 0;
    EXPECT_EQ(SQLGetInfo(h.dbc, SQL_DRIVER_ODBC_VER, buf, sizeof buf, &len), SQL_SUCCESS);
    EXPECT_STREQ(buf, "03.51");
    EXPECT_EQ(SQLGetInfo(h.dbc, SQL_ODBC_VER, buf, sizeof buf, &len), SQL_SUCCESS);
    EXPECT_EQ(SQLGetInfo(h.dbc, SQL_DBMS_NAME, buf, sizeof buf, &len), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc), "08003");
    // 7 is neither SQL_TRUE nor SQL_FALSE, so finding it afterwards proves that the refused call
    // wrote nothing. The state differs from SQLGetInfo's: HY010 here, 08003 there.
    SQLUSMALLINT supported = 7;
    EXPECT_EQ(SQLGetFunctions(h.dbc, SQL_API_SQLFETCH, &supported), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc), "HY010");
    EXPECT_EQ(supported, 7);
}

TEST(GetInfo, WideAnswersWidenTextOnly) {
    Connected h;
    SQLWCHAR wbuf[64];
    SQLSMALLINT len = 0;
    // Sizes and lengths are in bytes here, at two per character: 100 bytes make room for 50 units,
    // and the 25 characters are reported as 50.
    EXPECT_EQ(SQLGetInfoW(h.dbc, SQL_DBMS_NAME, wbuf, 100, &len), SQL_SUCCESS);
    EXPECT_EQ(len, 50);
    EXPECT_EQ(wbuf[0], 'C');
    EXPECT_EQ(wbuf[24], 'r');
    EXPECT_EQ(wbuf[25], 0);
    // Ten bytes are five units, so four characters and the terminator fit: "libc". The length is
    // that of the whole nine-character name, 18 bytes.
    EXPECT_EQ(SQLGetInfoW(h.dbc, SQL_DRIVER_NAME, wbuf, 10, &len), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(len, 18);
    EXPECT_EQ(wbuf[0], 'l');
    EXPECT_EQ(wbuf[3], 'c');
    EXPECT_EQ(wbuf[4], 0);
    // A numeric answer must come through the wide call unconverted, with its length still 2 and
    // not doubled.
    SQLUSMALLINT n = 0;
    EXPECT_EQ(SQLGetInfoW(h.dbc, SQL_MAX_IDENTIFIER_LEN, &n, sizeof n, &len), SQL_SUCCESS);
    EXPECT_EQ(n, 64);
    EXPECT_EQ(len, 2);
}

TEST(GetFunctions, SingleAllAndOdbc3Bitmap) {
    Connected h;
    SQLUSMALLINT one = 9;
    struct Case {
        SQLUSMALLINT id;
        SQLUSMALLINT supported;
    } cases[] = {{SQL_API_SQLFETCHSCROLL, SQL_TRUE},     {SQL_API_SQLBROWSECONNECT, SQL_FALSE},
                 {SQL_API_SQLBULKOPERATIONS, SQL_FALSE}, {SQL_API_SQLTABLEPRIVILEGES, SQL_FALSE},
                 {SQL_API_SQLTRANSACT, SQL_FALSE},       {SQL_API_SQLSETPARAM, SQL_TRUE},
                 {SQL_API_SQLGETDIAGREC, SQL_TRUE},      {SQL_API_SQLDRIVERS, SQL_FALSE}};
    for (const Case& c : cases) {
        ASSERT_EQ(SQLGetFunctions(h.dbc, c.id, &one), SQL_SUCCESS);
        EXPECT_EQ(one, c.supported) << c.id;
    }
    SQLUSMALLINT all[100];
    // Sets each element to 65535, so one that the call skipped would throw the sum below far off.
    std::memset(all, 0xFF, sizeof all);
    ASSERT_EQ(SQLGetFunctions(h.dbc, SQL_API_ALL_FUNCTIONS, all), SQL_SUCCESS);
    EXPECT_EQ(all[SQL_API_SQLFETCH], SQL_TRUE);
    EXPECT_EQ(all[SQL_API_SQLBROWSECONNECT], SQL_FALSE);
    int count = 0;
    // Supported entries are 1 and unsupported ones 0, so the sum is the number of supported
    // functions.
    for (SQLUSMALLINT v : all) count += v;
    EXPECT_EQ(count, 51);  // the 70 functions less the 19 with identifiers of 1000 and above
    SQLUSMALLINT bits[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE];
    std::memset(bits, 0xFF, sizeof bits);
    ASSERT_EQ(SQLGetFunctions(h.dbc, SQL_API_ODBC3_ALL_FUNCTIONS, bits), SQL_SUCCESS);
    EXPECT_TRUE(SQL_FUNC_EXISTS(bits, SQL_API_SQLFETCHSCROLL));
    // Works out by hand what SQL_FUNC_EXISTS does: the word is the identifier divided by 16 and
    // the bit is the remainder. SQLFetchScroll is 1021, which is 63 * 16 + 13.
    EXPECT_EQ(bits[63] & (1 << 13), 1 << 13);
    EXPECT_FALSE(SQL_FUNC_EXISTS(bits, SQL_API_SQLBROWSECONNECT));
    EXPECT_FALSE(SQL_FUNC_EXISTS(bits, SQL_API_SQLCANCELHANDLE));
    // Counts the set bits over the whole map. A word left at its preset 0xFFFF would add 16, so
    // the total also shows that the unused words were cleared.
    int set = 0;
    for (SQLUSMALLINT w : bits)
        for (int b = 0; b < 16; ++b) set += (w >> b) & 1;
    EXPECT_EQ(set, 70);
}

}  // namespace
