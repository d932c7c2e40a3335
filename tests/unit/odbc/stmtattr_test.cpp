// Statement attributes: defaults, get/set round trips (including the ones
// kept in the current descriptors), the cursor-type side effects, the
// substitutions and refusals, the application-descriptor switch and the
// ODBC 2 option and scroll-option forms.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <string>

#include "odbc_test_util.h"

namespace {

// Integer attributes travel in the pointer argument itself, so the number becomes the pointer and
// is not stored anywhere. Going through the signed SQLLEN keeps -5 or -1 intact at full width.
SQLPOINTER as_value(SQLLEN n) {
    return reinterpret_cast<SQLPOINTER>(n);
}

// Reads any fixed-size attribute and insists on 8 reported bytes, also for those kept in 32 bits.
// Pointer attributes come back through the same integer and are cast by the caller. Failures are
// non-fatal, so a failed read shows up again in the caller's comparison.
SQLLEN get_attr(SQLHSTMT stmt, SQLINTEGER attribute) {
    // An unlikely start value with its upper half set: if the driver wrote 4 bytes of a 30, the
    // high bits would remain and the comparison would fail, which a start value of 0 would hide on
    // a little-endian machine.
    SQLLEN value = -12345;
    SQLINTEGER len = 0;
    EXPECT_EQ(SQLGetStmtAttr(stmt, attribute, &value, 0, &len), SQL_SUCCESS) << attribute;
    EXPECT_EQ(len, 8) << attribute;
    return value;
}

// The set value differs from the default in each row, so a setter that does nothing cannot pass.
struct AttrCase {
    SQLINTEGER attribute;
    SQLLEN default_value;
    SQLLEN set_value;
};

// Settable attributes read back as set; the defaults are those of a fresh
// statement on a fresh connection.
const AttrCase round_trips[] = {
    {SQL_ATTR_CURSOR_SENSITIVITY, SQL_INSENSITIVE, SQL_SENSITIVE},
    {SQL_ATTR_CURSOR_SCROLLABLE, SQL_NONSCROLLABLE, SQL_SCROLLABLE},
    {SQL_ATTR_QUERY_TIMEOUT, 0, 30},
    {SQL_ATTR_MAX_ROWS, 0, 100},
    {SQL_ATTR_NOSCAN, SQL_NOSCAN_OFF, SQL_NOSCAN_ON},
    {SQL_ATTR_MAX_LENGTH, 0, 4096},
    {SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN, 48},
    {SQL_ATTR_CONCURRENCY, SQL_CONCUR_READ_ONLY, SQL_CONCUR_LOCK},
    {SQL_ATTR_KEYSET_SIZE, 0, 50},
    {SQL_ROWSET_SIZE, 1, 7},
    {SQL_ATTR_SIMULATE_CURSOR, 0, SQL_SC_UNIQUE},
    {SQL_ATTR_RETRIEVE_DATA, SQL_RD_ON, SQL_RD_OFF},
    {SQL_ATTR_USE_BOOKMARKS, SQL_UB_OFF, SQL_UB_VARIABLE},
    {SQL_ATTR_PARAM_BIND_TYPE, SQL_PARAM_BIND_BY_COLUMN, 24},
    {SQL_ATTR_PARAMSET_SIZE, 1, 10},
    {SQL_ATTR_ROW_ARRAY_SIZE, 1, 20},
    {SQL_ATTR_METADATA_ID, SQL_FALSE, SQL_TRUE},
    {SQL_ATTR_QUERY_TIMEOUT, 0, -1},  // 32-bit fields come back sign-extended
};

// Uses new handles for each row, because the default has to be read before anything was set.
// SQL_ATTR_QUERY_TIMEOUT is listed twice, and on a shared statement its second row would find 30
// instead of 0.
TEST(StmtAttr, DefaultsAndRoundTrips) {
    for (const AttrCase& c : round_trips) {
        Handles h;
        SCOPED_TRACE(c.attribute);
        EXPECT_EQ(get_attr(h.stmt, c.attribute), c.default_value);
        ASSERT_EQ(SQLSetStmtAttr(h.stmt, c.attribute, as_value(c.set_value), 0), SQL_SUCCESS)
            << first_state(SQL_HANDLE_STMT, h.stmt);
        // For the timeout of -1 this expects -1 and not 4294967295, which is what widening the
        // 32-bit field without its sign would give.
        EXPECT_EQ(get_attr(h.stmt, c.attribute), c.set_value);
    }
}

// Checks both ends of a pointer attribute: the descriptor field that must receive it and the value
// read back. The getter alone would not notice a pointer stored in the wrong descriptor, as long
// as it looked in the same wrong place.
TEST(StmtAttr, PointerAttributesWriteThroughToTheCurrentDescriptors) {
    Handles h;
    // These three serve as addresses to store and compare; nothing is fetched or executed here, so
    // they are not written through.
    SQLLEN offset = 0;
    SQLUSMALLINT status[4] = {};
    SQLULEN processed = 0;
    struct PtrCase {
        SQLINTEGER attribute;
        void* value;
        // Points at the driver's member, not at a copy of its value, so that dereferencing it
        // after the call shows what was stored. The members have different pointer types, hence
        // the casts in the table.
        void* const* field;
    };
    Handle_Stmt* s = h.s();
    // The four operation and status attributes share one array although they belong to four
    // different descriptors; which one was hit is told by the field column. The fields of app_row
    // and app_param are the right ones to watch because no explicit descriptor has been put in
    // their place.
    const PtrCase cases[] = {
        {SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset,
         reinterpret_cast<void* const*>(&s->app_row->bind_offset_ptr)},
        {SQL_ATTR_ROW_OPERATION_PTR, status,
         reinterpret_cast<void* const*>(&s->app_row->array_status_ptr)},
        {SQL_ATTR_ROW_STATUS_PTR, status,
         reinterpret_cast<void* const*>(&s->imp_row->array_status_ptr)},
        {SQL_ATTR_ROWS_FETCHED_PTR, &processed,
         reinterpret_cast<void* const*>(&s->imp_row->rows_processed_ptr)},
        {SQL_ATTR_PARAM_BIND_OFFSET_PTR, &offset,
         reinterpret_cast<void* const*>(&s->app_param->bind_offset_ptr)},
        {SQL_ATTR_PARAM_OPERATION_PTR, status,
         reinterpret_cast<void* const*>(&s->app_param->array_status_ptr)},
        {SQL_ATTR_PARAM_STATUS_PTR, status,
         reinterpret_cast<void* const*>(&s->imp_param->array_status_ptr)},
        {SQL_ATTR_PARAMS_PROCESSED_PTR, &processed,
         reinterpret_cast<void* const*>(&s->imp_param->rows_processed_ptr)},
        {SQL_ATTR_FETCH_BOOKMARK_PTR, &offset, &s->current_bookmark},
    };
    for (const PtrCase& c : cases) {
        SCOPED_TRACE(c.attribute);
        // Read before the set, so the pointer has to be null on a fresh statement and the later
        // match cannot be a leftover.
        EXPECT_EQ(get_attr(h.stmt, c.attribute), 0);
        ASSERT_EQ(SQLSetStmtAttr(h.stmt, c.attribute, c.value, SQL_IS_POINTER), SQL_SUCCESS);
        EXPECT_EQ(*c.field, c.value);
        EXPECT_EQ(reinterpret_cast<void*>(get_attr(h.stmt, c.attribute)), c.value);
    }
    // The row array size is a number but lives in the descriptor too, so it has to write through
    // in the same way: 1 before, 5 after.
    EXPECT_EQ(s->app_row->array_size, 1);
    ASSERT_EQ(SQLSetStmtAttr(h.stmt, SQL_ATTR_ROW_ARRAY_SIZE, as_value(5), 0), SQL_SUCCESS);
    EXPECT_EQ(s->app_row->array_size, 5);
}

// Setting the cursor type also rewrites concurrency, scrollability and sensitivity. The starting
// values are lock, scrollable and unspecified, so a change is visible: a static cursor turns lock
// into read-only and unspecified into insensitive, and stays scrollable.
TEST(StmtAttr, CursorTypeSetsTheCursorAttributes) {
    // The last three columns are expected after the type was set. Dynamic gives the same three as
    // forward-only, while 99 is stored and read back like a known type but touches none of the
    // others.
    struct Case {
        SQLLEN type;
        SQLLEN concurrency, scrollable, sensitivity;
    };
    const Case cases[] = {
        {SQL_CURSOR_FORWARD_ONLY, SQL_CONCUR_READ_ONLY, SQL_NONSCROLLABLE, SQL_INSENSITIVE},
        {SQL_CURSOR_DYNAMIC, SQL_CONCUR_READ_ONLY, SQL_NONSCROLLABLE, SQL_INSENSITIVE},
        {SQL_CURSOR_KEYSET_DRIVEN, SQL_CONCUR_LOCK, SQL_SCROLLABLE,
         SQL_SENSITIVE},  // concurrency kept
        {SQL_CURSOR_STATIC, SQL_CONCUR_READ_ONLY, SQL_SCROLLABLE, SQL_INSENSITIVE},
        {99, SQL_CONCUR_LOCK, SQL_SCROLLABLE, SQL_UNSPECIFIED},  // unknown: nothing else changes
    };
    for (const Case& c : cases) {
        Handles h;
        SCOPED_TRACE(c.type);
        // The type has to be set last. In the other order these three calls would overwrite the
        // side effects under test.
        ASSERT_EQ(SQLSetStmtAttr(h.stmt, SQL_ATTR_CONCURRENCY, as_value(SQL_CONCUR_LOCK), 0),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLSetStmtAttr(h.stmt, SQL_ATTR_CURSOR_SCROLLABLE, as_value(SQL_SCROLLABLE), 0),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLSetStmtAttr(h.stmt, SQL_ATTR_CURSOR_SENSITIVITY, as_value(SQL_UNSPECIFIED), 0),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLSetStmtAttr(h.stmt, SQL_ATTR_CURSOR_TYPE, as_value(c.type), 0), SQL_SUCCESS);
        EXPECT_EQ(get_attr(h.stmt, SQL_ATTR_CURSOR_TYPE), c.type);
        EXPECT_EQ(get_attr(h.stmt, SQL_ATTR_CONCURRENCY), c.concurrency);
        EXPECT_EQ(get_attr(h.stmt, SQL_ATTR_CURSOR_SCROLLABLE), c.scrollable);
        EXPECT_EQ(get_attr(h.stmt, SQL_ATTR_CURSOR_SENSITIVITY), c.sensitivity);
    }
}

// Goes through the calls that do not simply store their value: replaced with a warning, refused,
// or accepted and ignored. One statement is used throughout, so each call has to start with a
// clear error area for first_state to report its own result.
TEST(StmtAttr, SubstitutionsAndRefusals) {
    Handles h;
    // Gives the attribute a value other than 0 first. A driver that ignored -5 would leave 25, so
    // the 0 read afterwards shows that the value was really replaced.
    ASSERT_EQ(SQLSetStmtAttr(h.stmt, SQL_ATTR_MAX_ROWS, as_value(25), 0), SQL_SUCCESS);
    EXPECT_EQ(SQLSetStmtAttr(h.stmt, SQL_ATTR_MAX_ROWS, as_value(-5), 0), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "01S02");
    EXPECT_EQ(get_attr(h.stmt, SQL_ATTR_MAX_ROWS), 0);

    struct Refusal {
        SQLINTEGER attribute;
        SQLLEN value;
        const char* state;
    };
    // HYC00 marks a known feature that is not offered; HY096 is given both for attributes that
    // exist but cannot be set, such as the implementation descriptors, and for a number that is
    // not accepted at all.
    const Refusal refusals[] = {
        {SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON, "HYC00"},
        {SQL_ATTR_IMP_ROW_DESC, 0, "HY096"},
        {SQL_ATTR_IMP_PARAM_DESC, 0, "HY096"},
        {SQL_GET_BOOKMARK, 0, "HY096"},
        {4711, 0, "HY096"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.attribute);
        EXPECT_EQ(SQLSetStmtAttr(h.stmt, r.attribute, as_value(r.value), 0), SQL_ERROR);
        EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), r.state);
    }
    SQLLEN v = 0;
    // The getter refuses the same unknown number, and the bookmark, which is not available as a
    // statement attribute in either direction.
    EXPECT_EQ(SQLGetStmtAttr(h.stmt, 4711, &v, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "HY096");
    EXPECT_EQ(SQLGetStmtAttr(h.stmt, SQL_GET_BOOKMARK, &v, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "HY096");

    // Accepted without effect.
    EXPECT_EQ(SQLSetStmtAttr(h.stmt, SQL_ATTR_ASYNC_ENABLE, as_value(SQL_ASYNC_ENABLE_OFF), 0),
              SQL_SUCCESS);
    EXPECT_EQ(SQLSetStmtAttr(h.stmt, SQL_ATTR_ROW_NUMBER, as_value(9), 0), SQL_SUCCESS);
    EXPECT_EQ(SQLSetStmtAttr(h.stmt, 1227, as_value(1), 0), SQL_SUCCESS);
    // The row number needs a cursor.
    EXPECT_EQ(SQLGetStmtAttr(h.stmt, SQL_ATTR_ROW_NUMBER, &v, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "24000");
    // A null value pointer is allowed: only the length is reported.
    SQLINTEGER len = 0;
    EXPECT_EQ(SQLGetStmtAttr(h.stmt, SQL_ATTR_QUERY_TIMEOUT, nullptr, 0, &len), SQL_SUCCESS);
    EXPECT_EQ(len, 8);
    // Without a valid handle there is no error area to post to, so the return code is all there
    // is. The next call passes a live connection handle, which shows that the kind of handle is
    // checked and not just null.
    EXPECT_EQ(SQLSetStmtAttr(SQL_NULL_HSTMT, SQL_ATTR_QUERY_TIMEOUT, nullptr, 0),
              SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLGetStmtAttr(h.dbc, SQL_ATTR_QUERY_TIMEOUT, &v, 0, nullptr), SQL_INVALID_HANDLE);
}

// The statement has its own descriptors in app_row and app_param and a separate notion of the
// current one, cur_app_row for rows. Setting the attribute changes the current one and leaves its
// own in place, which is what makes going back possible.
TEST(StmtAttr, ApplicationDescriptorsSwitchAndRevert) {
    Handles h;
    Handle_Stmt* s = h.s();
    EXPECT_EQ(reinterpret_cast<Handle_Desc*>(get_attr(h.stmt, SQL_ATTR_APP_ROW_DESC)), s->app_row);
    EXPECT_EQ(reinterpret_cast<Handle_Desc*>(get_attr(h.stmt, SQL_ATTR_APP_PARAM_DESC)),
              s->app_param);
    EXPECT_EQ(reinterpret_cast<Handle_Desc*>(get_attr(h.stmt, SQL_ATTR_IMP_ROW_DESC)), s->imp_row);
    EXPECT_EQ(reinterpret_cast<Handle_Desc*>(get_attr(h.stmt, SQL_ATTR_IMP_PARAM_DESC)),
              s->imp_param);

    SQLHDESC desc = SQL_NULL_HDESC;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DESC, h.dbc, &desc), SQL_SUCCESS);
    // The same descriptor takes the row role and the parameter role at once, and keeps both when
    // the loop ends; the steps below depend on that.
    for (SQLINTEGER attribute : {SQL_ATTR_APP_ROW_DESC, SQL_ATTR_APP_PARAM_DESC}) {
        SCOPED_TRACE(attribute);
        ASSERT_EQ(SQLSetStmtAttr(h.stmt, attribute, desc, SQL_IS_POINTER), SQL_SUCCESS);
        EXPECT_EQ(reinterpret_cast<SQLHDESC>(get_attr(h.stmt, attribute)), desc);
    }
    // The row-array attributes now go to the explicit descriptor.
    ASSERT_EQ(SQLSetStmtAttr(h.stmt, SQL_ATTR_ROW_ARRAY_SIZE, as_value(3), 0), SQL_SUCCESS);
    // The implicit descriptor keeps its 1, so switching back later brings the old settings back
    // rather than the 3.
    EXPECT_EQ(static_cast<Handle_Desc*>(desc)->array_size, 3);
    EXPECT_EQ(s->app_row->array_size, 1);
    // A null handle makes the implicit ones current again.
    ASSERT_EQ(SQLSetStmtAttr(h.stmt, SQL_ATTR_APP_ROW_DESC, SQL_NULL_HDESC, SQL_IS_POINTER),
              SQL_SUCCESS);
    // Just the row role is given back. The parameter role still uses the explicit descriptor,
    // which the release below needs.
    EXPECT_EQ(reinterpret_cast<Handle_Desc*>(get_attr(h.stmt, SQL_ATTR_APP_ROW_DESC)), s->app_row);
    // Freeing the descriptor reverts the statements that still use it.
    ASSERT_EQ(SQLFreeHandle(SQL_HANDLE_DESC, desc), SQL_SUCCESS);
    // Without the revert on release the statement would still point to freed memory here.
    EXPECT_EQ(reinterpret_cast<Handle_Desc*>(get_attr(h.stmt, SQL_ATTR_APP_PARAM_DESC)),
              s->app_param);

    // Another statement's implicit descriptor, a descriptor of another
    // connection and something that is no descriptor are refused.
    SQLHSTMT other = SQL_NULL_HSTMT;
    // On the same connection as h, so that ownership by another statement is the one reason left
    // to refuse its descriptor.
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &other), SQL_SUCCESS);
    Handles foreign(false);
    SQLHDESC foreign_desc = SQL_NULL_HDESC;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DESC, foreign.dbc, &foreign_desc), SQL_SUCCESS);
    struct Bad {
        SQLHANDLE value;
        const char* state;
    };
    // HY017 is for an implicit descriptor used where it does not belong, HY024 for a value that is
    // not acceptable: the descriptor is of another connection, or the handle is a statement.
    const Bad bad[] = {
        {static_cast<Handle_Stmt*>(other)->app_row, "HY017"},
        {foreign_desc, "HY024"},
        {other, "HY024"},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(SQLSetStmtAttr(h.stmt, SQL_ATTR_APP_ROW_DESC, b.value, SQL_IS_POINTER),
                  SQL_ERROR);
        EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), b.state);
        // A refused handle must not become current even for a moment that outlasts the call; the
        // statement stays on its own descriptor.
        EXPECT_EQ(s->cur_app_row, s->app_row);
    }
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DESC, foreign_desc), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, other), SQL_SUCCESS);
}

// The ODBC 2 calls reach the same attributes under older option numbers. The differences are the
// width of what is written back and the value being passed as a plain integer.
TEST(StmtAttr, Odbc2Options) {
    Handles h;
    struct Case {
        SQLUSMALLINT option;
        SQLULEN value;
    };
    const Case cases[] = {
        {SQL_QUERY_TIMEOUT, 12}, {SQL_MAX_ROWS, 40}, {SQL_BIND_TYPE, 16},  {SQL_ROWSET_SIZE, 8},
        {SQL_KEYSET_SIZE, 30},   {SQL_NOSCAN, 1},    {SQL_MAX_LENGTH, 99}, {SQL_USE_BOOKMARKS, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_EQ(SQLSetStmtOption(h.stmt, c.option, c.value), SQL_SUCCESS);
        // Has to start at zero: some options fill just the lower 4 bytes, and the comparison uses
        // all 8.
        SQLLEN v = 0;
        ASSERT_EQ(SQLGetStmtOption(h.stmt, c.option, &v), SQL_SUCCESS);
        EXPECT_EQ(v, static_cast<SQLLEN>(c.value));
    }
    // The options that stayed 32-bit write only 4 bytes.
    struct {
        // Two adjacent 4-byte fields, so an 8-byte write to the first would spill into the guard.
        // The 12 expected below was stored by the first case of the loop above, hence the same
        // statement.
        SQLUINTEGER value;
        SQLUINTEGER guard;
    } narrow = {0, 0xdeadbeef};
    ASSERT_EQ(SQLGetStmtOption(h.stmt, SQL_QUERY_TIMEOUT, &narrow.value), SQL_SUCCESS);
    EXPECT_EQ(narrow.value, 12u);
    EXPECT_EQ(narrow.guard, 0xdeadbeefu);
    // An option outside the map passes through unchanged.
    ASSERT_EQ(SQLSetStmtOption(h.stmt, SQL_ATTR_ROW_ARRAY_SIZE, 6), SQL_SUCCESS);
    EXPECT_EQ(get_attr(h.stmt, SQL_ATTR_ROW_ARRAY_SIZE), 6);
    // The option form runs into the same replacement as SQLSetStmtAttr: a negative row limit is
    // accepted with the warning 01S02.
    EXPECT_EQ(SQLSetStmtOption(h.stmt, SQL_MAX_ROWS, static_cast<SQLULEN>(-1)),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "01S02");
    // No current row: there is no bookmark to read.
    SQLINTEGER bookmark = 0;
    EXPECT_EQ(SQLGetStmtOption(h.stmt, SQL_GET_BOOKMARK, &bookmark), SQL_ERROR);
}

// One keyset argument carries two meanings: a named constant picks a cursor type, while a positive
// number is a keyset size and picks the keyset-driven type.
TEST(StmtAttr, ScrollOptions) {
    Handles h;
    // The cursor capabilities are asked of the connection, which must look
    // connected for that.
    const int saved_state = h.d()->state;
    h.d()->state = STATE_C4;
    // Set beforehand to 17 to show that a call with SQL_SCROLL_STATIC, which names a type and
    // gives no size, leaves the keyset size alone.
    ASSERT_EQ(SQLSetStmtAttr(h.stmt, SQL_ATTR_KEYSET_SIZE, as_value(17), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetScrollOptions(h.stmt, SQL_CONCUR_READ_ONLY, SQL_SCROLL_STATIC, 10), SQL_SUCCESS)
        << first_state(SQL_HANDLE_STMT, h.stmt);
    EXPECT_EQ(get_attr(h.stmt, SQL_ATTR_CURSOR_TYPE), SQL_CURSOR_STATIC);
    EXPECT_EQ(get_attr(h.stmt, SQL_ATTR_KEYSET_SIZE), 17);
    EXPECT_EQ(get_attr(h.stmt, SQL_ROWSET_SIZE), 10);

    // A keyset of 20 is above the rowset of 5, so it is accepted, chooses the keyset-driven cursor
    // and replaces the 17.
    ASSERT_EQ(SQLSetScrollOptions(h.stmt, SQL_CONCUR_READ_ONLY, 20, 5), SQL_SUCCESS)
        << first_state(SQL_HANDLE_STMT, h.stmt);
    EXPECT_EQ(get_attr(h.stmt, SQL_ATTR_CURSOR_TYPE), SQL_CURSOR_KEYSET_DRIVEN);
    EXPECT_EQ(get_attr(h.stmt, SQL_ATTR_KEYSET_SIZE), 20);
    EXPECT_EQ(get_attr(h.stmt, SQL_ROWSET_SIZE), 5);

    struct Bad {
        SQLUSMALLINT concurrency;
        SQLLEN keyset;
        SQLUSMALLINT rowset;
        const char* state;
    };
    // The first row is the boundary, a keyset of 5 with a rowset of 5. The next two lie just
    // outside the valid concurrency values, one below the lowest and one above the highest, and
    // the last combines values that are valid one by one but not together.
    const Bad bad[] = {
        {SQL_CONCUR_READ_ONLY, 5, 5, "S1107"},  // rowset not below the keyset
        {0, SQL_SCROLL_FORWARD_ONLY, 1, "S1108"},
        {SQL_CONCUR_VALUES + 1, SQL_SCROLL_STATIC, 1, "S1108"},
        {SQL_CONCUR_LOCK, SQL_SCROLL_STATIC, 1, "S1C00"},  // static cursors are read only
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.state);
        EXPECT_EQ(SQLSetScrollOptions(h.stmt, b.concurrency, b.keyset, b.rowset), SQL_ERROR);
        EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), b.state);
    }
    // Three of the refused calls passed a rowset of 1, so still reading 5 shows that they stored
    // nothing before failing.
    EXPECT_EQ(get_attr(h.stmt, SQL_ROWSET_SIZE), 5);
    // Undoes the pretended connection, so that the handles are released in the state in which they
    // were set up.
    h.d()->state = saved_state;
}

}  // namespace
