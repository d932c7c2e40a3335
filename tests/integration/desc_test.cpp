// Descriptors through the real unixODBC driver manager, on a statement of a
// connection to the sandbox: column bindings read back from the application
// row descriptor, and an explicit descriptor set, read and used as the
// row descriptor. The driver manager wraps descriptor handles in its own,
// so these calls go through its checks and its handle mapping.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <string>

#include "../support/sandbox_fixture.h"

namespace {

// The sandbox of this program, started by the first test's SetUp and shared by all tests here
// until exit.
SandboxProcess& sandbox() {
    static SandboxProcess sb;
    return sb;
}

// Gives the SQLSTATE of the first record, or "none" when the handle has no diagnostics. The text
// is then left as it was, so a string reused across checks can still hold an earlier message.
std::string first_state(SQLSMALLINT type, SQLHANDLE h, std::string* text = nullptr) {
    SQLCHAR state[6] = {};
    SQLCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &native, message, sizeof message, &len)))
        return "none";
    if (text) *text = reinterpret_cast<char*>(message);
    return reinterpret_cast<char*>(state);
}

// ODBC passes integer values through pointer parameters. SQLLEN is as wide as a pointer, so the
// value survives the cast.
SQLPOINTER as_value(SQLLEN n) {
    return reinterpret_cast<SQLPOINTER>(n);
}

// Every test starts with a connected statement of its own on which nothing is prepared or bound,
// since descriptor contents would otherwise carry over from test to test.
class Descriptors : public ::testing::Test {
  protected:
    void SetUp() override {
        const SandboxProcess& sb = sandbox();
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
        ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, as_value(SQL_OV_ODBC3), 0),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
        // The driver is named in the string itself, so these tests need no data source in
        // odbc.ini.
        const std::string text =
            std::string("DRIVER={") + getenv("CV_DRIVER") + "};" + sb.connection_text();
        SQLCHAR out[4096];
        SQLSMALLINT len = 0;
        SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)text.c_str(), SQL_NTS, out,
                                        sizeof out, &len, SQL_DRIVER_NOPROMPT);
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs, with the
        // statement handle still null.
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << first_state(SQL_HANDLE_DBC, dbc);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    }
    void TearDown() override {
        // The statement goes before the disconnect, which would release it as well and leave this
        // handle dangling.
        if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    // The statement's current row descriptor as the driver manager hands it
    // out, or null when it cannot.
    SQLHDESC row_descriptor() {
        // Starts as null so that a failed call gives the callers something to check before they
        // use the handle.
        SQLHDESC ard = SQL_NULL_HDESC;
        EXPECT_EQ(SQLGetStmtAttr(stmt, SQL_ATTR_APP_ROW_DESC, &ard, SQL_IS_POINTER, nullptr),
                  SQL_SUCCESS);
        return ard;
    }
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

TEST_F(Descriptors, ExplicitDescriptorFieldsAndRecords) {
    SQLHDESC desc = SQL_NULL_HDESC;
    // An explicit descriptor belongs to the connection, not to a statement, so it can exist
    // without being in use and has to be freed by the test.
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DESC, dbc, &desc), SQL_SUCCESS);
    // The count starts at -1 so that the 0 expected of an empty descriptor must have been written
    // by the call.
    SQLSMALLINT alloc = 0, count = -1;
    // Header fields such as the allocation type and the count belong to no record; the record
    // number 0 passed with them carries no meaning.
    EXPECT_EQ(SQLGetDescField(desc, 0, SQL_DESC_ALLOC_TYPE, &alloc, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(alloc, SQL_DESC_ALLOC_USER);
    EXPECT_EQ(SQLGetDescField(desc, 0, SQL_DESC_COUNT, &count, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(count, 0);

    // Typing a record: the verbose type and subcode follow the concise type.
    ASSERT_EQ(SQLSetDescField(desc, 2, SQL_DESC_CONCISE_TYPE, as_value(SQL_C_TYPE_TIMESTAMP), 0),
              SQL_SUCCESS);
    // The concise type 93 is split into the verbose type 9 for date and time and the subcode 3 for
    // a timestamp.
    SQLSMALLINT type = 0, code = 0;
    EXPECT_EQ(SQLGetDescField(desc, 2, SQL_DESC_TYPE, &type, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(type, SQL_DATETIME);
    EXPECT_EQ(SQLGetDescField(desc, 2, SQL_DESC_DATETIME_INTERVAL_CODE, &code, 0, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(code, SQL_CODE_TIMESTAMP);
    EXPECT_EQ(SQLGetDescField(desc, 0, SQL_DESC_COUNT, &count, 0, nullptr), SQL_SUCCESS);
    // The count is the highest record in use, not the number of records set: record 2 alone makes
    // it 2.
    EXPECT_EQ(count, 2);

    // A whole record, read back.
    char data[16];
    SQLLEN ind = 0;
    // One variable serves as both length and indicator. The descriptor keeps the addresses and not
    // the contents, so data needs no initial value, but both must outlive their use through the
    // descriptor.
    ASSERT_EQ(SQLSetDescRec(desc, 1, SQL_C_SLONG, 0, 4, 0, 0, data, &ind, &ind), SQL_SUCCESS);
    SQLSMALLINT sub = -1, precision = -1, scale = -1, nullable = -1;
    SQLLEN length = 0;
    ASSERT_EQ(SQLGetDescRec(desc, 1, nullptr, 0, nullptr, &type, &sub, &length, &precision, &scale,
                            &nullable),
              SQL_SUCCESS);
    EXPECT_EQ(type, SQL_C_SLONG);
    EXPECT_EQ(length, 4);
    SQLPOINTER ptr = nullptr;
    EXPECT_EQ(SQLGetDescField(desc, 1, SQL_DESC_DATA_PTR, &ptr, 0, nullptr), SQL_SUCCESS);
    // The application's own address has to come back unchanged through the driver manager.
    EXPECT_EQ(ptr, data);
    // Record 3 lies beyond the count of 2. Reading past the end is SQL_NO_DATA and not an error.
    EXPECT_EQ(SQLGetDescRec(desc, 3, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr, nullptr,
                            nullptr),
              SQL_NO_DATA);

    // Refusals carry the driver's diagnostics through the driver manager.
    std::string text;
    EXPECT_EQ(SQLSetDescField(desc, 1, SQL_DESC_NAME, (SQLPOINTER) "x", SQL_NTS), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DESC, desc, &text), "HY091");
    EXPECT_NE(text.find("Invalid descriptor field identifier"), std::string::npos) << text;

    SQLHDESC other = SQL_NULL_HDESC;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DESC, dbc, &other), SQL_SUCCESS);
    // The first handle is the source and the second the target. The diagnostic is read from the
    // target, where the failure is reported.
    EXPECT_EQ(SQLCopyDesc(desc, other), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DESC, other, &text), "HY000");
    EXPECT_NE(text.find("SQLCopyDesc not implemented"), std::string::npos) << text;
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DESC, other), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DESC, desc), SQL_SUCCESS);
}

TEST_F(Descriptors, BindColFillsTheRowDescriptor) {
    char name[64];
    SQLLEN name_ind = 0;
    SQLINTEGER total = 0;
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_CHAR, name, sizeof name, &name_ind), SQL_SUCCESS)
        << first_state(SQL_HANDLE_STMT, stmt);
    // Column 2 is left out on purpose: the count checked below is 3, the highest bound column,
    // although only two are bound.
    ASSERT_EQ(SQLBindCol(stmt, 3, SQL_C_SLONG, &total, 0, nullptr), SQL_SUCCESS);
    // Without a prepared statement there is nothing to describe.
    SQLSMALLINT type = 0;
    // Binding works before anything is prepared, describing does not: the answer is the sequence
    // error HY010.
    EXPECT_EQ(SQLDescribeCol(stmt, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr),
              SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, stmt), "HY010");

    SQLHDESC ard = row_descriptor();
    ASSERT_TRUE(ard);
    SQLSMALLINT count = 0;
    ASSERT_EQ(SQLGetDescField(ard, 0, SQL_DESC_COUNT, &count, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(count, 3);
    SQLPOINTER ptr = nullptr;
    SQLLEN octet_length = 0;
    EXPECT_EQ(SQLGetDescField(ard, 1, SQL_DESC_DATA_PTR, &ptr, 0, nullptr), SQL_SUCCESS);
    // The descriptor gives back the very addresses passed to SQLBindCol, so a change made through
    // either way concerns the same buffers.
    EXPECT_EQ(ptr, name);
    EXPECT_EQ(SQLGetDescField(ard, 1, SQL_DESC_INDICATOR_PTR, &ptr, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(ptr, &name_ind);
    EXPECT_EQ(SQLGetDescField(ard, 1, SQL_DESC_OCTET_LENGTH, &octet_length, 0, nullptr),
              SQL_SUCCESS);
    // The buffer has 64 bytes, so the value expected is 128.
    EXPECT_EQ(octet_length,
              SQLLEN(sizeof name) * 2);  // character lengths are reported for wide text
    EXPECT_EQ(SQLGetDescField(ard, 3, SQL_DESC_CONCISE_TYPE, &type, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(type, SQL_C_SLONG);
    // Unbinding the last column trims the count.
    ASSERT_EQ(SQLBindCol(stmt, 3, SQL_C_SLONG, nullptr, 0, nullptr), SQL_SUCCESS);
    // The count drops from 3 to 1 and not to 2, because column 2 was never bound and does not hold
    // the count up.
    EXPECT_EQ(SQLGetDescField(ard, 0, SQL_DESC_COUNT, &count, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(count, 1);
}

TEST_F(Descriptors, ExplicitDescriptorAsRowDescriptor) {
    SQLHDESC desc = SQL_NULL_HDESC;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DESC, dbc, &desc), SQL_SUCCESS);
    // From here on the statement's column bindings are recorded in this descriptor; the reads
    // below go to it directly to show that.
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_APP_ROW_DESC, desc, SQL_IS_POINTER), SQL_SUCCESS)
        << first_state(SQL_HANDLE_STMT, stmt);
    SQLINTEGER value = 0;
    ASSERT_EQ(SQLBindCol(stmt, 2, SQL_C_SLONG, &value, 0, nullptr), SQL_SUCCESS);
    SQLSMALLINT count = 0, type = 0;
    EXPECT_EQ(SQLGetDescField(desc, 0, SQL_DESC_COUNT, &count, 0, nullptr), SQL_SUCCESS);
    // The column was bound through the statement, yet the explicit descriptor has the record, and
    // binding column 2 alone gives a count of 2.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(SQLGetDescField(desc, 2, SQL_DESC_CONCISE_TYPE, &type, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(type, SQL_C_SLONG);
    // Freeing it returns the statement to its own row descriptor.
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DESC, desc), SQL_SUCCESS);
    // Asked for again after the free, since the statement must not keep handing out the freed
    // handle. The old value is only compared with the new one, never used.
    SQLHDESC ard = row_descriptor();
    ASSERT_TRUE(ard);
    EXPECT_NE(ard, desc);
}

}  // namespace

// This test stands outside the unnamed namespace but can still use the fixture and helpers, whose
// names are visible in the rest of the file.
TEST_F(Descriptors, StatementAttributesThroughTheDriverManager) {
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE,
                             reinterpret_cast<SQLPOINTER>(SQL_CURSOR_DYNAMIC), 0),
              SQL_SUCCESS)
        << first_state(SQL_HANDLE_STMT, stmt);
    SQLULEN value = 99;
    SQLINTEGER len = 0;
    // The cursor type is stored and read back as set, but it changes nothing else: the two
    // attributes read next still say not scrollable and read only.
    EXPECT_EQ(SQLGetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, &value, 0, &len), SQL_SUCCESS);
    EXPECT_EQ(value, SQLULEN(SQL_CURSOR_DYNAMIC));
    EXPECT_EQ(SQLGetStmtAttr(stmt, SQL_ATTR_CURSOR_SCROLLABLE, &value, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(value, SQLULEN(SQL_NONSCROLLABLE));
    EXPECT_EQ(SQLGetStmtAttr(stmt, SQL_ATTR_CONCURRENCY, &value, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(value, SQLULEN(SQL_CONCUR_READ_ONLY));

    // A negative limit is replaced rather than refused: the call succeeds with SQLSTATE 01S02,
    // option value changed, and the value read back is 0, which means no limit.
    EXPECT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(SQLLEN(-5)), 0),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, stmt), "01S02");
    EXPECT_EQ(SQLGetStmtAttr(stmt, SQL_ATTR_MAX_ROWS, &value, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(value, 0u);
    // The implementation row descriptor belongs to the driver. It can be read from a statement but
    // not set on one.
    EXPECT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_IMP_ROW_DESC, nullptr, SQL_IS_POINTER), SQL_ERROR);
}
