// Descriptors: record typing, the readable/settable field matrix per
// descriptor type, record-count growth and shrinking, binding, and the
// result description read from a hand-filled implementation row descriptor.
#include "odbc/desc.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstring>
#include <string>
#include <vector>

#include "odbc_test_util.h"

namespace {

// Calls the ODBC descriptor, binding and column-description functions on real handles and checks
// their answers, diagnostics and effects on the records. No statement is ever prepared: tests set
// the statement's state by hand, and describe fills the implementation row descriptor as a
// prepared result would. Small helpers cover the awkward parts of the interface, such as an
// integer passed in a pointer argument or a number answered in two, four or eight bytes. Each test
// creates its own handles, but within a test the steps build on one another.
SQLPOINTER as_value(SQLLEN n) {
    return reinterpret_cast<SQLPOINTER>(n);
}

// A number answer of `len` bytes written at the start of `buffer`.
SQLLEN number_answer(const SQLLEN& buffer, SQLINTEGER len) {
    // Copying into a variable of the answer's own width keeps its sign: a 2-byte -1 at the start
    // of a zeroed 8-byte buffer would otherwise read as 65535 on a little-endian machine.
    if (len == 2) {
        SQLSMALLINT v;
        std::memcpy(&v, &buffer, sizeof v);
        return v;
    }
    if (len == 4) {
        SQLINTEGER v;
        std::memcpy(&v, &buffer, sizeof v);
        return v;
    }
    // Any other width is taken as filling the whole buffer.
    return buffer;
}

// The implicit descriptors of a statement by type.
Handle_Desc* implicit(const Handles& h, int desc_type) {
    switch (desc_type) {
        case DESC_TYPE_ARD:
            return h.s()->app_row;
        case DESC_TYPE_APD:
            return h.s()->app_param;
        case DESC_TYPE_IRD:
            return h.s()->imp_row;
        // Stands for DESC_TYPE_IPD, but any unknown type ends up here too.
        default:
            return h.s()->imp_param;
    }
}

// Describes a result as the engine would: records 1..n of the IRD, the
// statement prepared with a result.
struct Column {
    // The strings are not copied into the descriptor, so they must live as long as it is used; the
    // tests pass literals.
    const char* label;
    short concise;
    int display_size;
    short precision;
    short scale;
    int octet_length;
    // May be null, for a column without a base column.
    const char* base_column;
};

// Must run before any call that reads record fields of the IRD. An ASSERT that fails here leaves
// only this function, not the calling test.
void describe(Handles& h, const std::vector<Column>& columns) {
    Handle_Desc* ird = h.s()->imp_row;
    // The records have to exist before the loop writes to them directly.
    ASSERT_EQ(expand_desc(ird, int(columns.size()), 0), 0);
    for (size_t i = 0; i < columns.size(); ++i) {
        // Record 0 belongs to the bookmark column, so the first result column is record 1.
        Desc_Field& f = ird->fields[i + 1];
        const Column& c = columns[i];
        f.label = const_cast<char*>(c.label);
        f.name = const_cast<char*>(c.label);
        // Comes before the sizes because setting the type also sets length and precision; run
        // later, it would overwrite the values of the column.
        setup_types(c.concise, &f, SQL_OV_ODBC3);
        f.display_size = c.display_size;
        f.precision = c.precision;
        f.scale = c.scale;
        f.octet_length = c.octet_length;
        f.length = c.octet_length;
        f.nullable = SQL_NULLABLE;
        f.base_column_name = const_cast<char*>(c.base_column);
        // Every column gets this type name, whatever its type.
        std::strcpy(f.type_name, "VARCHAR");
    }
    // Both settings are needed. Without the state, reading the IRD fails with HY010; without the
    // populated mark, its record fields fail with HY007.
    ird->populated = 1;
    h.s()->state = STATE_S3;
}

TEST(DescRecords, SetupTypesGivesTheVerboseTypeAndSubcode) {
    // The concise type is the input; the other four columns are what setup_types must derive from
    // it. SQL_C_TYPE_DATE, for example, splits into SQL_DATETIME and SQL_CODE_DATE, and
    // SQL_C_NUMERIC brings a default precision of 15.
    struct Case {
        int type, desc_type, code, length, precision;
    } cases[] = {
        {SQL_C_CHAR, SQL_CHAR, 0, 1, 0},
        {SQL_C_SLONG, SQL_C_SLONG, 0, 1, 0},
        {SQL_C_UBIGINT, SQL_C_UBIGINT, 0, 1, 0},
        {SQL_C_NUMERIC, SQL_NUMERIC, 0, 0, 15},
        {SQL_C_FLOAT, SQL_REAL, 0, 0, 9},
        {SQL_C_TYPE_DATE, SQL_DATETIME, SQL_CODE_DATE, 0, 0},
        {SQL_C_TYPE_TIME, SQL_DATETIME, SQL_CODE_TIME, 0, 0},
        {SQL_TYPE_TIMESTAMP, SQL_DATETIME, SQL_CODE_TIMESTAMP, 0, 0},
        {SQL_TIMESTAMP, SQL_DATETIME, SQL_CODE_TIMESTAMP, 0, 0},
        {SQL_C_INTERVAL_DAY_TO_SECOND, SQL_INTERVAL, SQL_CODE_DAY_TO_SECOND, 0, 0},
        {SQL_C_INTERVAL_YEAR, SQL_INTERVAL, SQL_CODE_YEAR, 0, 0},
        {SQL_C_WCHAR, SQL_C_WCHAR, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Desc_Field f{};
        f.datetime_interval_code = 7;  // a stale subcode is replaced
        setup_types(c.type, &f, SQL_OV_ODBC3);
        EXPECT_EQ(f.concise_type, c.type) << c.type;
        EXPECT_EQ(f.desc_type, c.desc_type) << c.type;
        EXPECT_EQ(f.datetime_interval_code, c.code) << c.type;
        EXPECT_EQ(f.length, c.length) << c.type;
        EXPECT_EQ(f.precision, c.precision) << c.type;
    }
    // The default C type keeps the subcode; the same type again changes nothing.
    Desc_Field f{};
    f.datetime_interval_code = 3;
    setup_types(SQL_C_DEFAULT, &f, SQL_OV_ODBC3);
    EXPECT_EQ(f.desc_type, SQL_C_DEFAULT);
    EXPECT_EQ(f.datetime_interval_code, 3);
    // A marker: if the repeated call set the record up again, this precision would be lost.
    f.precision = 4;
    setup_types(SQL_C_DEFAULT, &f, SQL_OV_ODBC3);
    EXPECT_EQ(f.precision, 4);
}

TEST(DescHeader, DefaultsOfEveryDescriptorType) {
    Handles h;
    // All four descriptors belong to one statement, so the state set for the IRD is put back at
    // the end of each round.
    for (int type : {DESC_TYPE_ARD, DESC_TYPE_APD, DESC_TYPE_IRD, DESC_TYPE_IPD}) {
        Handle_Desc* d = implicit(h, type);
        if (type == DESC_TYPE_IRD) h.s()->state = STATE_S3;  // readable once prepared
        // The outputs start at values that are not the defaults, which shows that each call really
        // wrote its answer.
        SQLULEN array_size = 99;
        SQLINTEGER bind_type = 99, len = 0;
        SQLSMALLINT count = 99, alloc = 0;
        SQLPOINTER ptr = as_value(1);
        EXPECT_EQ(SQLGetDescField(d, 0, SQL_DESC_ARRAY_SIZE, &array_size, 0, &len), SQL_SUCCESS)
            << type;
        EXPECT_EQ(array_size, 1u);
        EXPECT_EQ(len, SQLINTEGER(sizeof(SQLULEN)));
        EXPECT_EQ(SQLGetDescField(d, 0, SQL_DESC_BIND_TYPE, &bind_type, 0, &len), SQL_SUCCESS);
        EXPECT_EQ(bind_type, SQL_BIND_BY_COLUMN);
        EXPECT_EQ(len, 4);
        EXPECT_EQ(SQLGetDescField(d, 0, SQL_DESC_COUNT, &count, 0, &len), SQL_SUCCESS);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(len, 2);
        // The length pointer is optional for numeric fields.
        EXPECT_EQ(SQLGetDescField(d, 0, SQL_DESC_ALLOC_TYPE, &alloc, 0, nullptr), SQL_SUCCESS);
        EXPECT_EQ(alloc, SQL_DESC_ALLOC_AUTO);
        for (int field :
             {SQL_DESC_ARRAY_STATUS_PTR, SQL_DESC_BIND_OFFSET_PTR, SQL_DESC_ROWS_PROCESSED_PTR}) {
            EXPECT_EQ(SQLGetDescField(d, 0, field, &ptr, 0, &len), SQL_SUCCESS);
            EXPECT_EQ(ptr, nullptr);
            EXPECT_EQ(len, SQLINTEGER(sizeof(void*)));
        }
        h.s()->state = STATE_S1;
    }
}

// Every settable record field on every descriptor type: application
// descriptors and the IPD take it, the IRD ignores the type fields silently
// but takes the pointers; read-only identifiers are refused everywhere.
TEST(DescFields, SettableMatrixPerDescriptorType) {
    // Each value must differ from what an untouched IRD record answers, because the test tells an
    // ignored setting from an accepted one by comparing with it.
    struct Case {
        int field;
        SQLLEN value;
        bool on_ird;  // also changes an IRD record
    } cases[] = {
        {SQL_DESC_LENGTH, 33, false},
        {SQL_DESC_PRECISION, 12, false},
        {SQL_DESC_SCALE, 3, false},
        {SQL_DESC_DATETIME_INTERVAL_CODE, 2, false},
        {SQL_DESC_UNNAMED, SQL_UNNAMED, false},
        {SQL_DESC_OCTET_LENGTH, 44, false},
        {SQL_DESC_DATETIME_INTERVAL_PRECISION, 5, false},
        {SQL_DESC_NUM_PREC_RADIX, 10, false},
        {SQL_DESC_CONCISE_TYPE, SQL_C_SLONG, false},
        {SQL_DESC_TYPE, SQL_C_DOUBLE, false},
        {SQL_DESC_PARAMETER_TYPE, SQL_PARAM_INPUT_OUTPUT, true},
        {SQL_DESC_DATA_PTR, 0x1000, true},
        {SQL_DESC_INDICATOR_PTR, 0x2000, true},
        {SQL_DESC_OCTET_LENGTH_PTR, 0x3000, true},
    };
    for (int type : {DESC_TYPE_ARD, DESC_TYPE_APD, DESC_TYPE_IRD, DESC_TYPE_IPD}) {
        for (const Case& c : cases) {
            // New handles for each field, since setting one field can change others: a type also
            // sets length and precision.
            Handles h;
            Handle_Desc* d = implicit(h, type);
            if (type == DESC_TYPE_IRD) {
                // The record is read back below, which the IRD allows only once it is populated.
                d->populated = 1;
                h.s()->state = STATE_S3;
            }
            // Writing to record 2 of an empty descriptor creates the records up to it. This holds
            // for the IRD as well, even where the value itself is ignored, and the call still
            // reports success.
            EXPECT_EQ(SQLSetDescField(d, 2, c.field, as_value(c.value), 0), SQL_SUCCESS)
                << type << " " << c.field;
            ASSERT_GE(d->count, 2);
            SQLLEN got = 0;  // wide enough for every width; zero so narrow answers read right
            SQLINTEGER len = 0;
            ASSERT_EQ(SQLGetDescField(d, 2, c.field, &got, sizeof got, &len), SQL_SUCCESS)
                << type << " " << c.field;
            got = number_answer(got, len);
            // The comparison works both ways: an accepted value must come back, and an ignored one
            // must not. For SQL_DESC_LENGTH, 33 is read back from three of the descriptors but not
            // from the IRD.
            const bool changes = type != DESC_TYPE_IRD || c.on_ird;
            EXPECT_EQ(got == c.value, changes)
                << "type " << type << " field " << c.field << " got " << got;
        }
        Handles h;
        Handle_Desc* d = implicit(h, type);
        if (type == DESC_TYPE_IRD) h.s()->state = STATE_S3;
        // These fields are refused with HY091 on every descriptor type, just like 9999, which is
        // no field at all.
        for (int field : {SQL_DESC_NULLABLE, SQL_DESC_NAME, SQL_DESC_ALLOC_TYPE, SQL_DESC_LABEL,
                          SQL_DESC_TYPE_NAME, SQL_DESC_AUTO_UNIQUE_VALUE, 9999}) {
            EXPECT_EQ(SQLSetDescField(d, 1, field, as_value(1), 0), SQL_ERROR)
                << type << " " << field;
            EXPECT_EQ(first_state(SQL_HANDLE_DESC, d), "HY091");
        }
    }
}

TEST(DescFields, ReadableRecordFieldsAndTheirWidths) {
    Handles h;
    // A single VARCHAR column of 20 bytes; the expected answers below follow from these numbers.
    describe(h, {{"Name", SQL_VARCHAR, 20, 0, 0, 20, "Name"}});
    Handle_Desc* ird = h.s()->imp_row;
    // The column is announced as wide text: the concise type reads SQL_WVARCHAR and the octet
    // length doubles from 20 to 40. The verbose type stays SQL_VARCHAR and the length stays 20.
    // The widths of 8 assume a 64-bit SQLLEN.
    struct Case {
        int field;
        SQLINTEGER width;
        SQLLEN value;
    } cases[] = {
        {SQL_DESC_CONCISE_TYPE, 2, SQL_WVARCHAR},
        {SQL_DESC_TYPE, 2, SQL_VARCHAR},
        {SQL_DESC_DISPLAY_SIZE, 8, 20},
        {SQL_DESC_OCTET_LENGTH, 8, 40},
        {SQL_DESC_LENGTH, 8, 20},
        {SQL_DESC_NULLABLE, 2, SQL_NULLABLE},
        {SQL_DESC_AUTO_UNIQUE_VALUE, 4, 0},
        {SQL_DESC_NUM_PREC_RADIX, 4, 0},
        {SQL_DESC_SEARCHABLE, 2, 0},
        {SQL_DESC_PARAMETER_TYPE, 2, 0},
    };
    for (const Case& c : cases) {
        SQLLEN got = 0;
        SQLINTEGER len = 0;
        // Numeric answers ignore the buffer length, so 0 is accepted here. The buffer starts at
        // zero because a narrow answer fills only part of it.
        ASSERT_EQ(SQLGetDescField(ird, 1, c.field, &got, 0, &len), SQL_SUCCESS) << c.field;
        EXPECT_EQ(len, c.width) << c.field;
        got = number_answer(got, len);
        EXPECT_EQ(got, c.value) << c.field;
    }
    char text[8];
    SQLINTEGER len = 0;
    EXPECT_EQ(SQLGetDescField(ird, 1, SQL_DESC_TYPE_NAME, text, sizeof text, &len), SQL_SUCCESS);
    EXPECT_STREQ(text, "VARCHAR");
    // Three bytes hold Na and the NUL, while the length reports the 4 bytes of the full name.
    EXPECT_EQ(SQLGetDescField(ird, 1, SQL_DESC_NAME, text, 3, &len), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(text, "Na");
    EXPECT_EQ(len, 4);
    EXPECT_EQ(first_state(SQL_HANDLE_DESC, ird), "01004");
    // describe never sets this field; a missing text reads as empty and is not an error.
    EXPECT_EQ(SQLGetDescField(ird, 1, SQL_DESC_BASE_TABLE_NAME, text, sizeof text, &len),
              SQL_SUCCESS);
    EXPECT_STREQ(text, "");
    for (int field : {0, 1, 9999}) {
        EXPECT_EQ(SQLGetDescField(ird, 1, field, text, sizeof text, &len), SQL_ERROR);
        EXPECT_EQ(first_state(SQL_HANDLE_DESC, ird), "HY091");
    }
    // Record range: above count is no data, negative an invalid index.
    EXPECT_EQ(SQLGetDescField(ird, 5, SQL_DESC_TYPE, text, 0, &len), SQL_NO_DATA);
    EXPECT_EQ(SQLGetDescField(ird, -1, SQL_DESC_TYPE, text, 0, &len), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DESC, ird), "07009");
    // The record number is checked even for a header field, to which no record belongs.
    EXPECT_EQ(SQLSetDescField(ird, -1, SQL_DESC_ARRAY_SIZE, as_value(1), 0), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DESC, ird), "07009");
}

TEST(DescFields, UnpopulatedRowDescriptorAndStateChecks) {
    Handles h;
    Handle_Desc* ird = h.s()->imp_row;
    SQLSMALLINT type = 0;
    // Before preparation the statement refuses the IRD altogether.
    EXPECT_EQ(SQLGetDescField(ird, 1, SQL_DESC_TYPE, &type, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DESC, ird), "HY010");
    // Only the state changes here, not the populated mark, so the next failure comes from the
    // second check, HY007 instead of HY010.
    h.s()->state = STATE_S3;
    EXPECT_EQ(SQLGetDescField(ird, 1, SQL_DESC_TYPE, &type, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DESC, ird), "HY007");
    EXPECT_EQ(SQLGetDescRec(ird, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr, nullptr,
                            nullptr),
              SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DESC, ird), "HY007");
    // Header fields stay readable.
    SQLSMALLINT count = -5;
    // Record 0 holds the header, which answers without a populated result; its count is 0.
    EXPECT_EQ(SQLGetDescField(ird, 0, SQL_DESC_COUNT, &count, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(count, 0);
    // The application descriptors are readable in any state but a running one.
    h.s()->state = STATE_S1;
    EXPECT_EQ(SQLGetDescField(h.s()->app_row, 0, SQL_DESC_COUNT, &count, 0, nullptr), SQL_SUCCESS);
    // This function takes the statement, so its diagnostic is found there and not on the
    // descriptor.
    EXPECT_EQ(SQLDescribeCol(h.stmt, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr),
              SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "HY010");
    EXPECT_EQ(SQLGetDescField(nullptr, 0, SQL_DESC_COUNT, &count, 0, nullptr), SQL_INVALID_HANDLE);
    // A live handle of the wrong kind is turned away just like a null one.
    EXPECT_EQ(SQLSetDescField(h.stmt, 0, SQL_DESC_COUNT, nullptr, 0), SQL_INVALID_HANDLE);
}

TEST(DescCount, GrowsAndShrinksApplicationDescriptorsOnly) {
    Handles h;
    SQLSMALLINT count = 0;
    for (int type : {DESC_TYPE_ARD, DESC_TYPE_APD, DESC_TYPE_IPD}) {
        Handle_Desc* d = implicit(h, type);
        // Grow to four records, mark the fourth with precision 7, then shrink to two. Growing
        // again afterwards shows whether the fourth record was really dropped.
        EXPECT_EQ(SQLSetDescField(d, 0, SQL_DESC_COUNT, as_value(4), 0), SQL_SUCCESS);
        EXPECT_EQ(SQLSetDescField(d, 4, SQL_DESC_PRECISION, as_value(7), 0), SQL_SUCCESS);
        EXPECT_EQ(SQLSetDescField(d, 0, SQL_DESC_COUNT, as_value(2), 0), SQL_SUCCESS);
        EXPECT_EQ(SQLGetDescField(d, 0, SQL_DESC_COUNT, &count, 0, nullptr), SQL_SUCCESS);
        // Only ARD and APD lose records.
        EXPECT_EQ(count, type == DESC_TYPE_IPD ? 4 : 2) << type;
        EXPECT_EQ(SQLSetDescField(d, 0, SQL_DESC_COUNT, as_value(4), 0), SQL_SUCCESS);
        SQLSMALLINT precision = -1;
        EXPECT_EQ(SQLGetDescField(d, 4, SQL_DESC_PRECISION, &precision, 0, nullptr), SQL_SUCCESS);
        // The ARD and APD give a new, empty record after shrinking and growing, so the precision
        // is 0. The IPD never shrank and still has its 7.
        EXPECT_EQ(precision, type == DESC_TYPE_IPD ? 7 : 0) << type;
        EXPECT_EQ(SQLSetDescField(d, 0, SQL_DESC_COUNT, as_value(-1), 0), SQL_ERROR);
        EXPECT_EQ(first_state(SQL_HANDLE_DESC, d), "07009");
    }
    // The IRD ignores a new count.
    Handle_Desc* ird = h.s()->imp_row;
    h.s()->state = STATE_S3;
    // The call reports success, so the unchanged count is the only sign that the value was
    // ignored.
    EXPECT_EQ(SQLSetDescField(ird, 0, SQL_DESC_COUNT, as_value(6), 0), SQL_SUCCESS);
    EXPECT_EQ(SQLGetDescField(ird, 0, SQL_DESC_COUNT, &count, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(count, 0);
    // A record beyond the largest count is refused, not wrapped.
    Handle_Desc* ard = h.s()->app_row;
    // The count is a signed 16-bit number with a maximum of 32767; 40000 stored in it would turn
    // into -25536.
    EXPECT_EQ(SQLSetDescField(ard, 0, SQL_DESC_COUNT, as_value(40000), 0), SQL_ERROR);
    // The column number is an unsigned 16-bit argument, so 40000 arrives intact and has to be
    // refused by the function itself.
    EXPECT_EQ(SQLBindCol(h.stmt, 40000, SQL_C_CHAR, nullptr, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "07009");
}

TEST(DescBinding, BindColFillsTheRecordAndTrimsTheCount) {
    Handles h;
    Handle_Desc* ard = h.s()->app_row;
    char buf1[16], buf3[32];
    SQLLEN ind1 = 0, ind3 = 0;
    ASSERT_EQ(SQLBindCol(h.stmt, 1, SQL_C_CHAR, buf1, sizeof buf1, &ind1), SQL_SUCCESS);
    // Column 2 is skipped: its record exists but stays unbound, which matters when the count is
    // trimmed below.
    ASSERT_EQ(SQLBindCol(h.stmt, 3, SQL_C_TYPE_DATE, buf3, sizeof buf3, &ind3), SQL_SUCCESS);
    EXPECT_EQ(ard->count, 3);
    const Desc_Field& r3 = ard->fields[3];
    EXPECT_EQ(r3.concise_type, SQL_C_TYPE_DATE);
    EXPECT_EQ(r3.desc_type, SQL_DATETIME);
    // The buffer length is stored as given, although a date needs far less than 32 bytes.
    EXPECT_EQ(r3.octet_length, 32);
    EXPECT_EQ(r3.data_ptr, buf3);
    // The one pointer given to SQLBindCol serves both as indicator and as length pointer.
    EXPECT_EQ(r3.indicator_ptr, &ind3);
    EXPECT_EQ(r3.octet_length_ptr, &ind3);
    // Through the descriptor calls: the C type is not mapped to a wide type.
    SQLSMALLINT type = 0;
    SQLPOINTER ptr = nullptr;
    // The answer for the record bound as SQL_C_CHAR is SQL_WCHAR, so a caller does not get back
    // the type number it bound with.
    EXPECT_EQ(SQLGetDescField(ard, 1, SQL_DESC_CONCISE_TYPE, &type, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(type, SQL_WCHAR);  // SQL_C_CHAR shares the number of SQL_CHAR
    EXPECT_EQ(SQLGetDescField(ard, 1, SQL_DESC_DATA_PTR, &ptr, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(ptr, buf1);
    // Unbinding column 3 trims to 1; column 1 too leaves nothing (-1).
    ASSERT_EQ(SQLBindCol(h.stmt, 3, SQL_C_CHAR, nullptr, 0, nullptr), SQL_SUCCESS);
    // Trimming drops every unbound record at the end, not just the one released: record 2 was
    // never bound, so the count falls from 3 straight to 1.
    EXPECT_EQ(ard->count, 1);
    ASSERT_EQ(SQLBindCol(h.stmt, 1, SQL_C_CHAR, nullptr, 0, nullptr), SQL_SUCCESS);
    // With no bound column left the count is -1 and not 0. Code that reads the count directly has
    // to allow for this.
    EXPECT_EQ(ard->count, -1);
    EXPECT_EQ(SQLGetDescField(ard, 1, SQL_DESC_DATA_PTR, &ptr, 0, nullptr), SQL_NO_DATA);
    // Binding again after a full unbind works.
    ASSERT_EQ(SQLBindCol(h.stmt, 2, SQL_C_SLONG, buf1, 4, nullptr), SQL_SUCCESS);
    // Growing from -1 works as it does from 0: the count becomes the number of the bound column.
    EXPECT_EQ(ard->count, 2);
    EXPECT_EQ(ard->fields[2].data_ptr, buf1);
}

TEST(DescBinding, ChangingARecordUnbindsItExceptThePointers) {
    Handles h;
    Handle_Desc* ard = h.s()->app_row;
    char buf[8];
    SQLLEN ind = 0;
    ASSERT_EQ(SQLBindCol(h.stmt, 2, SQL_C_CHAR, buf, sizeof buf, &ind), SQL_SUCCESS);
    // Setting a pointer field leaves the binding alone, so the new address is still there after
    // the indicator is set too.
    EXPECT_EQ(SQLSetDescField(ard, 2, SQL_DESC_DATA_PTR, buf + 1, 0), SQL_SUCCESS);
    EXPECT_EQ(SQLSetDescField(ard, 2, SQL_DESC_INDICATOR_PTR, &ind, 0), SQL_SUCCESS);
    EXPECT_EQ(ard->fields[2].data_ptr, buf + 1);
    // Any field that is not a pointer drops the data pointer. An application that sets fields one
    // by one must therefore set SQL_DESC_DATA_PTR last.
    EXPECT_EQ(SQLSetDescField(ard, 2, SQL_DESC_PRECISION, as_value(5), 0), SQL_SUCCESS);
    EXPECT_EQ(ard->fields[2].data_ptr, nullptr);
    // A refused identifier still unbinds.
    EXPECT_EQ(SQLSetDescField(ard, 2, SQL_DESC_DATA_PTR, buf, 0), SQL_SUCCESS);
    // The call fails, and still the record is no longer bound; a caller has to bind it again even
    // after an error.
    EXPECT_EQ(SQLSetDescField(ard, 2, SQL_DESC_NAME, as_value(1), 0), SQL_ERROR);
    EXPECT_EQ(ard->fields[2].data_ptr, nullptr);
}

TEST(DescRecs, SetAndGetWholeRecords) {
    Handles h;
    Handle_Desc* apd = h.s()->app_param;
    char data[16];
    SQLLEN len = 0, ind = 0;
    // Fills record 3 of an empty APD in one call, which also creates records 1 and 2. The numbers
    // are subtype 1, length 16, precision 4 and scale 2, and they come back unchanged below.
    ASSERT_EQ(SQLSetDescRec(apd, 3, SQL_C_TYPE_DATE, 1, 16, 4, 2, data, &len, &ind), SQL_SUCCESS);
    EXPECT_EQ(apd->count, 3);
    const Desc_Field& f = apd->fields[3];
    EXPECT_EQ(f.datetime_interval_code, 1);  // the subtype wins over the type's default
    EXPECT_EQ(f.desc_type, SQL_DATETIME);
    EXPECT_EQ(f.octet_length_ptr, &len);
    EXPECT_EQ(f.indicator_ptr, &ind);
    SQLSMALLINT type = 0, sub = 0, precision = 0, scale = 0, nullable = -1, name_len = -1;
    SQLLEN length = 0;
    // Starts as x so that the empty name checked below must have been written by the call.
    char name[8] = "x";
    ASSERT_EQ(SQLGetDescRec(apd, 3, reinterpret_cast<SQLCHAR*>(name), sizeof name, &name_len, &type,
                            &sub, &length, &precision, &scale, &nullable),
              SQL_SUCCESS);
    EXPECT_EQ(type, SQL_C_TYPE_DATE);
    EXPECT_EQ(sub, 1);
    EXPECT_EQ(length, 16);
    EXPECT_EQ(precision, 4);
    EXPECT_EQ(scale, 2);
    // SQLSetDescRec has no argument for this, so the record keeps its default of 0.
    EXPECT_EQ(nullable, 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(name_len, 0);
    // Above the count of 3 there is no record, which is no error; the negative number below is
    // one.
    EXPECT_EQ(SQLGetDescRec(apd, 4, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr),
              SQL_NO_DATA);
    EXPECT_EQ(SQLSetDescRec(apd, -1, SQL_C_CHAR, 0, 0, 0, 0, nullptr, nullptr, nullptr), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DESC, apd), "07009");
}

// The three type fields stay in agreement: on a date/time or interval
// record the subcode decides the concise type.
TEST(DescRecs, VerboseTypeAndSubcodeGiveTheConciseType) {
    // An example: SQL_DATETIME with SQL_CODE_TIMESTAMP must read as SQL_TYPE_TIMESTAMP. For
    // SQL_C_SLONG the subcode has no meaning, so the concise type stays as it was.
    struct Case {
        int type, subcode, concise;
    } cases[] = {
        {SQL_DATETIME, SQL_CODE_TIMESTAMP, SQL_TYPE_TIMESTAMP},
        {SQL_DATETIME, SQL_CODE_DATE, SQL_TYPE_DATE},
        {SQL_C_TYPE_DATE, SQL_CODE_DATE, SQL_C_TYPE_DATE},
        {SQL_INTERVAL, SQL_CODE_DAY_TO_SECOND, SQL_INTERVAL_DAY_TO_SECOND},
        {SQL_C_SLONG, SQL_CODE_TIME,
         SQL_C_SLONG},  // not a date/time record: the subcode is only stored
    };
    for (const Case& c : cases) {
        Handles h;
        Handle_Desc* ard = h.s()->app_row;
        // Record 1 takes type and subcode in one call; record 2 below takes them in two. Both ways
        // must end at the same concise type.
        ASSERT_EQ(SQLSetDescRec(ard, 1, c.type, c.subcode, 0, 0, 0, nullptr, nullptr, nullptr),
                  SQL_SUCCESS);
        SQLSMALLINT concise = 0, code = 0;
        EXPECT_EQ(SQLGetDescField(ard, 1, SQL_DESC_CONCISE_TYPE, &concise, 0, nullptr),
                  SQL_SUCCESS);
        EXPECT_EQ(concise, c.concise) << c.type << "/" << c.subcode;
        EXPECT_EQ(SQLGetDescField(ard, 1, SQL_DESC_DATETIME_INTERVAL_CODE, &code, 0, nullptr),
                  SQL_SUCCESS);
        EXPECT_EQ(code, c.subcode);
        // Field by field, as an application following the ODBC sequence does.
        ASSERT_EQ(SQLSetDescField(ard, 2, SQL_DESC_TYPE, as_value(c.type), 0), SQL_SUCCESS);
        // The type has to be in the record first, because it decides whether the subcode changes
        // the concise type or is merely stored.
        ASSERT_EQ(SQLSetDescField(ard, 2, SQL_DESC_DATETIME_INTERVAL_CODE, as_value(c.subcode), 0),
                  SQL_SUCCESS);
        EXPECT_EQ(SQLGetDescField(ard, 2, SQL_DESC_CONCISE_TYPE, &concise, 0, nullptr),
                  SQL_SUCCESS);
        EXPECT_EQ(concise, c.concise) << c.type << "/" << c.subcode;
    }
}

TEST(DescFields, WideTextFieldsCountBytes) {
    Handles h;
    describe(h, {{"Total", SQL_DECIMAL, 12, 10, 2, 12, "Total"}});
    SQLWCHAR text[16];
    SQLINTEGER len = 0;
    ASSERT_EQ(SQLGetDescFieldW(h.s()->imp_row, 1, SQL_DESC_LABEL, text, sizeof text, &len),
              SQL_SUCCESS);
    // Total has five characters, so the wide answer counts 10 bytes, without the terminator that
    // follows in text[5].
    EXPECT_EQ(len, 10);
    EXPECT_EQ(text[0], 'T');
    EXPECT_EQ(text[5], 0);
    // Six bytes are three units: T, o and the terminator.
    ASSERT_EQ(SQLGetDescFieldW(h.s()->imp_row, 1, SQL_DESC_LABEL, text, 6, &len),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(text[1], 'o');
    EXPECT_EQ(text[2], 0);
    SQLSMALLINT count = 0;
    // Numeric fields pass through the wide function in their usual form and width.
    ASSERT_EQ(SQLGetDescFieldW(h.s()->imp_row, 0, SQL_DESC_COUNT, &count, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(count, 1);
    SQLWCHAR name[8];
    SQLSMALLINT name_len = 0;
    // Unlike the field function, this one counts characters both in the buffer size and in the
    // reported length: 8 and 5.
    ASSERT_EQ(SQLGetDescRecW(h.s()->imp_row, 1, name, 8, &name_len, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(name_len, 5);
    EXPECT_EQ(name[4], 'l');
}

TEST(DescExplicit, AnExplicitDescriptorServesAsRowDescriptor) {
    Handles h;
    SQLHDESC desc = SQL_NULL_HANDLE;
    // An explicit descriptor is allocated on the connection, not on a statement.
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DESC, h.dbc, &desc), SQL_SUCCESS);
    SQLSMALLINT alloc = 0;
    EXPECT_EQ(SQLGetDescField(desc, 0, SQL_DESC_ALLOC_TYPE, &alloc, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(alloc, SQL_DESC_ALLOC_USER);
    auto* d = static_cast<Handle_Desc*>(desc);
    // The test turns it into a row descriptor and attaches it by writing the fields directly,
    // without going through a statement attribute.
    d->desc_type = DESC_TYPE_ARD;
    h.s()->cur_app_row = d;
    char buf[8];
    ASSERT_EQ(SQLBindCol(h.stmt, 2, SQL_C_SSHORT, buf, sizeof buf, nullptr), SQL_SUCCESS);
    // The binding went to the descriptor in cur_app_row; the statement's own ARD stays empty.
    EXPECT_EQ(h.s()->app_row->count, 0);
    SQLSMALLINT type = 0;
    SQLPOINTER ptr = nullptr;
    EXPECT_EQ(SQLGetDescField(desc, 2, SQL_DESC_CONCISE_TYPE, &type, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(type, SQL_C_SSHORT);
    EXPECT_EQ(SQLGetDescField(desc, 2, SQL_DESC_DATA_PTR, &ptr, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(ptr, buf);
    // An explicit descriptor is not tied to a statement's state.
    h.s()->state = STATE_S1;
    // Record 5 is beyond the count of 2, so the descriptor grows to five records.
    EXPECT_EQ(SQLSetDescField(desc, 5, SQL_DESC_OCTET_LENGTH, as_value(12), 0), SQL_SUCCESS);
    EXPECT_EQ(d->count, 5);
    // Freeing it puts the statement back on its implicit ARD.
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DESC, desc), SQL_SUCCESS);
    // Otherwise the statement would keep pointing at freed memory, and the next SQLBindCol would
    // write there.
    EXPECT_EQ(h.s()->cur_app_row, h.s()->app_row);
}

TEST(DescCopy, AlwaysFailsOnBothDescriptors) {
    Handles h;
    std::string message;
    EXPECT_EQ(SQLCopyDesc(h.s()->app_row, h.s()->app_param), SQL_ERROR);
    for (Handle_Desc* d : {h.s()->app_row, h.s()->app_param}) {
        // The same diagnostic has to be on the source and on the target, so an application finds
        // it whichever one it asks.
        EXPECT_EQ(first_state(SQL_HANDLE_DESC, d, &message), "HY000");
        EXPECT_EQ(message, CV_DIAG_PREFIX "General error: SQLCopyDesc not implemented");
    }
    // If either handle is not a descriptor, the call stops with SQL_INVALID_HANDLE before the
    // general error applies.
    EXPECT_EQ(SQLCopyDesc(h.s()->app_row, h.stmt), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLCopyDesc(nullptr, h.s()->app_row), SQL_INVALID_HANDLE);
}

TEST(DescribeResult, DescribeColReportsTypesSizesAndDigits) {
    Handles h;
    // The display size, precision and octet length differ for Total and Updated, so the sizes
    // expected below show which one is reported.
    describe(h, {{"Name", SQL_VARCHAR, 50, 0, 0, 50, "Name"},
                 {"Total", SQL_DECIMAL, 12, 10, 2, 12, "Total"},
                 {"Updated", SQL_TYPE_TIMESTAMP, 23, 3, 0, 16, "UpdatedDateUTC"},
                 {"Code", SQL_CHAR, 10, 0, 0, 10, "Id"}});
    // The meaning of size and digits depends on the type. The decimal reports its precision 10 and
    // its scale 2, not its display width 12. The timestamp reports its display width 23 and takes
    // its digits from the precision, 3. The text columns have no digits and appear under their
    // wide types.
    struct Case {
        int column;
        SQLSMALLINT type;
        SQLULEN size;
        SQLSMALLINT digits;
    } cases[] = {{1, SQL_WVARCHAR, 50, 0},
                 {2, SQL_DECIMAL, 10, 2},
                 {3, SQL_TYPE_TIMESTAMP, 23, 3},
                 {4, SQL_WCHAR, 10, 0}};
    for (const Case& c : cases) {
        SQLCHAR name[32];
        SQLSMALLINT len = 0, type = 0, digits = -1, nullable = -1;
        SQLULEN size = 0;
        ASSERT_EQ(SQLDescribeCol(h.stmt, c.column, name, sizeof name, &len, &type, &size, &digits,
                                 &nullable),
                  SQL_SUCCESS);
        EXPECT_EQ(type, c.type) << c.column;
        EXPECT_EQ(size, c.size) << c.column;
        EXPECT_EQ(digits, c.digits) << c.column;
        EXPECT_EQ(nullable, SQL_NULLABLE);
    }
    SQLCHAR name[3];
    SQLSMALLINT len = 0;
    // Every output but the name and its length is null, which the function accepts. The 3-byte
    // buffer takes To, and the length gives all 5.
    EXPECT_EQ(
        SQLDescribeCol(h.stmt, 2, name, sizeof name, &len, nullptr, nullptr, nullptr, nullptr),
        SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(reinterpret_cast<char*>(name), "To");
    EXPECT_EQ(len, 5);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "01004");
    // Wide: the length counts characters.
    SQLWCHAR wname[3];
    EXPECT_EQ(SQLDescribeColW(h.stmt, 2, wname, 3, &len, nullptr, nullptr, nullptr, nullptr),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(wname[0], 'T');
    EXPECT_EQ(wname[1], 'o');
    EXPECT_EQ(wname[2], 0);
    EXPECT_EQ(len, 5);
    // Column 0 exists only with bookmarks, and 5 is past the four columns; both are an invalid
    // index.
    for (int column : {0, 5}) {
        EXPECT_EQ(
            SQLDescribeCol(h.stmt, column, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
            SQL_ERROR);
        EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "07009");
    }
}

TEST(DescribeResult, ColAttributeAnswers) {
    Handles h;
    // The base names matter here: Id, ID and none.
    describe(h, {{"Code", SQL_CHAR, 10, 0, 0, 10, "Id"},
                 {"Other", SQL_VARCHAR, 10, 0, 0, 10, "ID"},
                 {"When", SQL_TYPE_TIMESTAMP, 23, 3, 0, 16, nullptr}});
    // The column count ignores the column number, so even column 9 answers 3. Field 1212 answers 1
    // for the column based on Id, but 0 for ID and 0 for the one without a base name. The octet
    // length of the text column doubles from 10 to 20, while the 16 bytes of the timestamp stay.
    struct Case {
        int column, field;
        SQLLEN value;
    } cases[] = {
        {1, SQL_DESC_COUNT, 3},
        {9, SQL_COLUMN_COUNT, 3},
        {1, SQL_DESC_CONCISE_TYPE, SQL_WCHAR},
        {1, SQL_DESC_TYPE, SQL_CHAR},
        {1, SQL_DESC_OCTET_LENGTH, 20},
        {1, SQL_DESC_LENGTH, 10},
        {1, SQL_DESC_DISPLAY_SIZE, 10},
        {1, SQL_DESC_NULLABLE, 1},
        {1, SQL_DESC_UNSIGNED, 0},
        {1, 1212, 1},
        {2, 1212, 0},
        {3, 1212, 0},
        {3, SQL_DESC_CONCISE_TYPE, SQL_TYPE_TIMESTAMP},
        {3, SQL_DESC_OCTET_LENGTH, 16},
    };
    for (const Case& c : cases) {
        SQLLEN number = -99;
        ASSERT_EQ(SQLColAttribute(h.stmt, c.column, c.field, nullptr, 0, nullptr, &number),
                  SQL_SUCCESS)
            << c.field;
        EXPECT_EQ(number, c.value) << c.column << " " << c.field;
    }
    char text[16];
    SQLSMALLINT len = 0;
    EXPECT_EQ(SQLColAttribute(h.stmt, 2, SQL_DESC_LABEL, text, sizeof text, &len, nullptr),
              SQL_SUCCESS);
    EXPECT_STREQ(text, "Other");
    EXPECT_EQ(SQLColAttribute(h.stmt, 2, SQL_DESC_BASE_COLUMN_NAME, text, 2, &len, nullptr),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(text, "I");
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "01004");
    EXPECT_EQ(SQLColAttribute(h.stmt, 1, 9999, text, sizeof text, &len, nullptr), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "HY091");
    // The result has three columns; 4 is an invalid index here, although the column count is
    // answered for any number.
    EXPECT_EQ(SQLColAttribute(h.stmt, 4, SQL_DESC_TYPE, nullptr, 0, nullptr, nullptr), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "07009");
    // Wide text answers count bytes.
    SQLWCHAR wtext[16];
    EXPECT_EQ(SQLColAttributeW(h.stmt, 1, SQL_DESC_NAME, wtext, sizeof wtext, &len, nullptr),
              SQL_SUCCESS);
    // Code has four characters, so 8 bytes.
    EXPECT_EQ(len, 8);
    EXPECT_EQ(wtext[0], 'C');
    EXPECT_EQ(wtext[4], 0);
    // ODBC 2: the old date/time numbers and the old identifiers.
    SQLLEN number = 0;
    // The same column answered SQL_TYPE_TIMESTAMP above; only this older function gives the old
    // number.
    EXPECT_EQ(SQLColAttributes(h.stmt, 3, SQL_COLUMN_TYPE, nullptr, 0, nullptr, &number),
              SQL_SUCCESS);
    EXPECT_EQ(number, SQL_TIMESTAMP);
    EXPECT_EQ(SQLColAttributes(h.stmt, 3, SQL_COLUMN_NULLABLE, nullptr, 0, nullptr, &number),
              SQL_SUCCESS);
    EXPECT_EQ(number, SQL_NULLABLE);
    EXPECT_EQ(SQLColAttributes(h.stmt, 1, SQL_COLUMN_NAME, text, sizeof text, &len, nullptr),
              SQL_SUCCESS);
    EXPECT_STREQ(text, "Code");
    EXPECT_EQ(SQLColAttributesW(h.stmt, 1, SQL_COLUMN_NAME, wtext, sizeof wtext, &len, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(wtext[1], 'o');
    // The IRD's descriptor calls see the same wide mapping.
    SQLSMALLINT type = 0;
    SQLLEN length = 0;
    // SQLGetDescRec returns the octet length, so the 10 bytes of the column appear as 20.
    EXPECT_EQ(SQLGetDescRec(h.s()->imp_row, 1, nullptr, 0, nullptr, &type, nullptr, &length,
                            nullptr, nullptr, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(type, SQL_WCHAR);
    EXPECT_EQ(length, 20);
}

TEST(DescribeResult, BookmarkColumnOnlyWithBookmarks) {
    Handles h;
    describe(h, {{"A", SQL_INTEGER, 11, 10, 0, 4, nullptr}});
    SQLLEN number = 0;
    // Bookmarks are off, so column 0 is refused although record 0 exists in the descriptor.
    EXPECT_EQ(SQLColAttribute(h.stmt, 0, SQL_DESC_TYPE, nullptr, 0, nullptr, &number), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "07009");
    h.s()->use_bookmarks = SQL_UB_VARIABLE;
    // describe starts at record 1 and leaves the bookmark record alone, so its type is set here.
    // Turning bookmarks on is what makes the column valid.
    h.s()->imp_row->fields[0].desc_type = SQL_C_VARBOOKMARK;
    EXPECT_EQ(SQLColAttribute(h.stmt, 0, SQL_DESC_TYPE, nullptr, 0, nullptr, &number), SQL_SUCCESS);
    EXPECT_EQ(number, SQL_C_VARBOOKMARK);
}

}  // namespace
