// The ODBC state machine, row by row: (state and conditions, call, outcome)
// -> (refusal SQLSTATE or allowed, next state). The rows restate the ODBC
// state-transition tables of the statement, connection and environment, not
// the driver's own table, so a wrong or missing row in the driver shows up
// as a failing case here.
#include "odbc_test_util.h"

namespace {

// The first record's SQLSTATE read straight from the area (a statement in
// S11/S12 shows an empty area to the application).
std::string posted_state(const ErrorHeader* header) {
    // Records are numbered from 1, so this asks for the oldest slot the caller would look at
    // first. A null result means nothing was posted and becomes "none", the value the allowed rows
    // are compared with; a null pointer must not reach the std::string constructor.
    const ErrorRecord* rec = GetErrorRecord(header, 1);
    return rec ? rec->sqlstate : "none";
}

// Null rather than an empty string, because both table tests branch on the pointer itself: a null
// takes the allowed path, while a pointer to any text, even an empty one, would take the refusal
// path.
constexpr const char* OK = nullptr;  // the call is allowed

// One line of the statement table. The first three fields are written straight into the statement,
// the next five are passed to the transition function, and the last three are what the test
// expects and prints. The initialisers are positional, so a new field has to be added to the rows
// as well.
struct StmtRow {
    int state;
    int prepared;
    // Doubles as the kind of result when a statement is executed: from S1, SQLExecDirect with 1
    // leads to S5 and with 0 to S4. It is a count rather than a flag, as the SQLPrepare row with 2
    // shows.
    int pending;  // results_pending
    int function;
    // What these mean depends on the function, and the heading above each group of rows gives
    // their order. SQLMoreResults is the one that uses four: 0,1,0,1 stands for no further result,
    // 1,0,1,0 for a next result with rows, 1,0,0,0 for one that is a count and 0,0,0,0 for a
    // failed call.
    int a1, a2, a3, a4;
    const char* refused;  // SQLSTATE, or OK
    // Not read for a refused row, where the test demands that the state stays at the starting one
    // instead.
    int next;             // state after the call (for OK rows)
    const char* note;
};

// Outcome argument shorthands.
constexpr int SUCC = 1, FAIL = 0, NEED = 1;

// Pairs of rows differ in one input to pin down which condition decides. After the last parameter
// in S10, SQLParamData goes to S5 with a result pending and to S4 without; closing in S4 gives S2
// when prepared is 1 and S1 when it is 0. When adding a rule, add both sides of it, and remember
// that a call's own failure is an argument, not a refusal: such a row is still OK and names the
// state that the failure leads to.
const StmtRow stmt_rows[] = {
    // SQLFetch / SQLFetchScroll
    {1, 0, 0, SQL_API_SQLFETCH, 0, 0, 0, 0, "HY010", 1, "fetch on an allocated statement"},
    {3, 1, 1, SQL_API_SQLFETCH, 0, 0, 0, 0, "HY010", 3, "fetch before execute"},
    {4, 0, 0, SQL_API_SQLFETCH, 0, 0, 0, 0, "24000", 4, "fetch after an INSERT"},
    {5, 0, 1, SQL_API_SQLFETCH, 0, 0, 0, 0, OK, 6, "first fetch positions"},
    {6, 0, 1, SQL_API_SQLFETCHSCROLL, 0, 0, 0, 0, OK, 6, "further fetches stay"},
    {7, 0, 1, SQL_API_SQLFETCH, 0, 0, 0, 0, "HY010", 7, "fetch after extended fetch"},
    {9, 0, 0, SQL_API_SQLFETCH, 0, 0, 0, 0, "HY010", 9, "fetch while putting data"},
    // SQLExecDirect (success, need data)
    {5, 0, 1, SQL_API_SQLEXECDIRECT, SUCC, 0, 0, 0, "24000", 5, "cursor open"},
    {4, 0, 1, SQL_API_SQLEXECDIRECT, SUCC, 0, 0, 0, "24000", 4, "result pending"},
    {8, 0, 0, SQL_API_SQLEXECDIRECT, SUCC, 0, 0, 0, "24000", 8, "needs data"},
    {1, 0, 1, SQL_API_SQLEXECDIRECT, SUCC, 0, 0, 0, OK, 5, "select"},
    {1, 0, 0, SQL_API_SQLEXECDIRECT, SUCC, 0, 0, 0, OK, 4, "insert"},
    {1, 0, 0, SQL_API_SQLEXECDIRECT, FAIL, 0, 0, 0, OK, 1, "failure stays"},
    {2, 1, 0, SQL_API_SQLEXECDIRECT, FAIL, 0, 0, 0, OK, 1, "failure drops the prepared text"},
    {3, 1, 1, SQL_API_SQLEXECDIRECT, SUCC, NEED, 0, 0, OK, 8, "data at execution"},
    {4, 0, 0, SQL_API_SQLEXECDIRECT, SUCC, 0, 0, 0, OK, 4, "insert after insert"},
    {4, 0, 0, SQL_API_SQLEXECDIRECT, FAIL, 0, 0, 0, OK, 1, "failure without result"},
    // SQLExecute (success, need data)
    {1, 0, 0, SQL_API_SQLEXECUTE, SUCC, 0, 0, 0, "HY010", 1, "nothing prepared"},
    {4, 0, 0, SQL_API_SQLEXECUTE, SUCC, 0, 0, 0, "24000", 4, "executed directly"},
    {5, 1, 1, SQL_API_SQLEXECUTE, SUCC, 0, 0, 0, "24000", 5, "prepared cursor open"},
    {6, 0, 1, SQL_API_SQLEXECUTE, SUCC, 0, 0, 0, "HY010", 6, "direct cursor open"},
    {11, 1, 0, SQL_API_SQLEXECUTE, SUCC, 0, 0, 0, "HY010", 11, "still executing"},
    {2, 1, 0, SQL_API_SQLEXECUTE, SUCC, 0, 0, 0, OK, 4, "prepared insert"},
    {2, 1, 0, SQL_API_SQLEXECUTE, FAIL, 0, 0, 0, OK, 4, "prepared insert failing"},
    {3, 1, 1, SQL_API_SQLEXECUTE, SUCC, 0, 0, 0, OK, 5, "prepared select"},
    {3, 1, 1, SQL_API_SQLEXECUTE, SUCC, NEED, 0, 0, OK, 8, "prepared select needing data"},
    {4, 1, 0, SQL_API_SQLEXECUTE, FAIL, 0, 0, 0, OK, 2, "re-execution failing"},
    {4, 1, 0, SQL_API_SQLEXECUTE, SUCC, 0, 0, 0, OK, 4, "re-execution"},
    // SQLFreeStmt (option)
    {4, 1, 0, SQL_API_SQLFREESTMT, SQL_CLOSE, 0, 0, 0, OK, 2, "close prepared, no cursor"},
    {4, 0, 0, SQL_API_SQLFREESTMT, SQL_CLOSE, 0, 0, 0, OK, 1, "close direct, no cursor"},
    {6, 1, 1, SQL_API_SQLFREESTMT, SQL_CLOSE, 0, 0, 0, OK, 3, "close prepared cursor"},
    {6, 0, 1, SQL_API_SQLFREESTMT, SQL_CLOSE, 0, 0, 0, OK, 1, "close direct cursor"},
    {6, 0, 1, SQL_API_SQLFREESTMT, SQL_UNBIND, 0, 0, 0, OK, 6, "unbind keeps the cursor"},
    {9, 0, 0, SQL_API_SQLFREESTMT, SQL_CLOSE, 0, 0, 0, "HY010", 9, "while putting data"},
    // SQLPrepare (success)
    {1, 0, 0, SQL_API_SQLPREPARE, SUCC, 0, 0, 0, OK, 2, "prepare insert"},
    {5, 0, 1, SQL_API_SQLPREPARE, SUCC, 0, 0, 0, "24000", 5, "cursor open"},
    {4, 0, 2, SQL_API_SQLPREPARE, SUCC, 0, 0, 0, "24000", 4, "more than one result pending"},
    {4, 0, 0, SQL_API_SQLPREPARE, FAIL, 0, 0, 0, OK, 1, "failure"},
    {10, 0, 0, SQL_API_SQLPREPARE, SUCC, 0, 0, 0, "HY010", 10, "can put"},
    // SQLNumResultCols, SQLRowCount, SQLSetCursorName
    {1, 0, 0, SQL_API_SQLNUMRESULTCOLS, 0, 0, 0, 0, "HY010", 1, "nothing to describe"},
    {2, 1, 0, SQL_API_SQLNUMPARAMS, 0, 0, 0, 0, OK, 2, "prepared"},
    {3, 1, 1, SQL_API_SQLROWCOUNT, 0, 0, 0, 0, "HY010", 3, "not executed"},
    {4, 0, 0, SQL_API_SQLROWCOUNT, 0, 0, 0, 0, OK, 4, "executed"},
    {5, 0, 1, SQL_API_SQLSETCURSORNAME, 0, 0, 0, 0, "24000", 5, "cursor open"},
    {1, 0, 0, SQL_API_SQLSETCURSORNAME, 0, 0, 0, 0, OK, 1, "allocated"},
    // Catalog functions (success)
    {5, 0, 1, SQL_API_SQLTABLES, SUCC, 0, 0, 0, "24000", 5, "cursor open"},
    {4, 0, 1, SQL_API_SQLCOLUMNS, SUCC, 0, 0, 0, "24000", 4, "result pending"},
    {8, 0, 0, SQL_API_SQLGETTYPEINFO, SUCC, 0, 0, 0, "HY010", 8, "needs data"},
    {2, 1, 0, SQL_API_SQLTABLES, SUCC, 0, 0, 0, OK, 5, "catalog result replaces prepared text"},
    {3, 1, 1, SQL_API_SQLPRIMARYKEYS, FAIL, 0, 0, 0, OK, 1, "failure"},
    {1, 0, 0, SQL_API_SQLSTATISTICS, FAIL, 0, 0, 0, OK, 1, "failure from allocated"},
    // SQLGetData, SQLSetPos
    {3, 1, 1, SQL_API_SQLGETDATA, 0, 0, 0, 0, "HY010", 3, "not executed"},
    {5, 0, 1, SQL_API_SQLGETDATA, 0, 0, 0, 0, "24000", 5, "not positioned"},
    {6, 0, 1, SQL_API_SQLGETDATA, 0, 0, 0, 0, OK, 6, "positioned"},
    {4, 0, 0, SQL_API_SQLSETPOS, 0, 0, 0, 0, "24000", 4, "no cursor"},
    // SQLParamData (success, need data) and SQLPutData (success)
    {1, 0, 0, SQL_API_SQLPARAMDATA, SUCC, NEED, 0, 0, "HY010", 1, "no data at execution"},
    {9, 0, 0, SQL_API_SQLPARAMDATA, SUCC, NEED, 0, 0, "HY010", 9, "must put first"},
    {8, 0, 0, SQL_API_SQLPARAMDATA, SUCC, NEED, 0, 0, OK, 9, "first parameter"},
    {10, 0, 1, SQL_API_SQLPARAMDATA, SUCC, 0, 0, 0, OK, 5, "last parameter, select"},
    {10, 0, 0, SQL_API_SQLPARAMDATA, SUCC, 0, 0, 0, OK, 4, "last parameter, insert"},
    {10, 0, 0, SQL_API_SQLPARAMDATA, SUCC, NEED, 0, 0, OK, 9, "next parameter"},
    {8, 0, 0, SQL_API_SQLPUTDATA, SUCC, 0, 0, 0, "HY010", 8, "put before param data"},
    {9, 0, 0, SQL_API_SQLPUTDATA, SUCC, 0, 0, 0, OK, 10, "first piece"},
    {10, 0, 0, SQL_API_SQLPUTDATA, SUCC, 0, 0, 0, OK, 10, "next piece"},
    // SQLDescribeParam, SQLExtendedFetch, SQLMoreResults, SQLCloseCursor
    {1, 0, 0, SQL_API_SQLDESCRIBEPARAM, 0, 0, 0, 0, "HY010", 1, "nothing prepared"},
    {2, 1, 0, SQL_API_SQLDESCRIBEPARAM, 0, 0, 0, 0, OK, 2, "prepared"},
    {4, 0, 0, SQL_API_SQLDESCRIBEPARAM, 0, 0, 0, 0, "HY010", 4, "executed"},
    {5, 0, 1, SQL_API_SQLEXTENDEDFETCH, 0, 0, 0, 0, OK, 7, "extended fetch"},
    {6, 0, 1, SQL_API_SQLEXTENDEDFETCH, 0, 0, 0, 0, "HY010", 6, "after SQLFetch"},
    {4, 0, 0, SQL_API_SQLEXTENDEDFETCH, 0, 0, 0, 0, "24000", 4, "no cursor"},
    {6, 1, 1, SQL_API_SQLMORERESULTS, 0, 1, 0, 1, OK, 2, "no further result, prepared"},
    {6, 0, 1, SQL_API_SQLMORERESULTS, 0, 1, 0, 1, OK, 1, "no further result"},
    {6, 0, 1, SQL_API_SQLMORERESULTS, SUCC, 0, 1, 0, OK, 5, "next result has rows"},
    {5, 0, 1, SQL_API_SQLMORERESULTS, SUCC, 0, 0, 0, OK, 4, "next result is a count"},
    {5, 0, 1, SQL_API_SQLMORERESULTS, FAIL, 0, 0, 0, OK, 5, "failure"},
    {9, 0, 0, SQL_API_SQLMORERESULTS, SUCC, 0, 0, 0, "HY010", 9, "needs data"},
    {1, 0, 0, SQL_API_SQLCLOSECURSOR, 0, 0, 0, 0, "24000", 1, "no cursor"},
    {4, 0, 0, SQL_API_SQLCLOSECURSOR, 0, 0, 0, 0, "24000", 4, "no cursor after insert"},
    {6, 1, 1, SQL_API_SQLCLOSECURSOR, 0, 0, 0, 0, OK, 3, "prepared"},
    {7, 0, 1, SQL_API_SQLCLOSECURSOR, 0, 0, 0, 0, OK, 1, "direct"},
    // SQLColAttribute (field), SQLDescribeCol
    {2, 1, 0, SQL_API_SQLCOLATTRIBUTE, SQL_DESC_COUNT, 0, 0, 0, OK, 2, "count of a non-select"},
    {2, 1, 0, SQL_API_SQLCOLATTRIBUTE, SQL_DESC_NAME, 0, 0, 0, "07005", 2, "name of a non-select"},
    {1, 0, 0, SQL_API_SQLCOLATTRIBUTE, SQL_DESC_COUNT, 0, 0, 0, "HY010", 1, "nothing prepared"},
    {4, 0, 0, SQL_API_SQLCOLATTRIBUTE, SQL_DESC_NAME, 0, 0, 0, "24000", 4, "no result set"},
    {2, 1, 0, SQL_API_SQLDESCRIBECOL, 0, 0, 0, 0, "07005", 2, "prepared insert"},
    {3, 1, 1, SQL_API_SQLDESCRIBECOL, 0, 0, 0, 0, OK, 3, "prepared select"},
    // Statement attributes (attribute)
    {4, 0, 0, SQL_API_SQLGETSTMTATTR, SQL_ATTR_ROW_NUMBER, 0, 0, 0, "24000", 4,
     "row number without cursor"},
    {6, 0, 1, SQL_API_SQLGETSTMTATTR, SQL_ATTR_ROW_NUMBER, 0, 0, 0, OK, 6, "row number positioned"},
    {3, 1, 1, SQL_API_SQLSETSTMTATTR, SQL_ATTR_CURSOR_TYPE, 0, 0, 0, "HY010", 3,
     "cursor type after prepare"},
    {5, 0, 1, SQL_API_SQLSETSTMTATTR, SQL_ATTR_CONCURRENCY, 0, 0, 0, "24000", 5,
     "concurrency with cursor"},
    {5, 0, 1, SQL_API_SQLSETSTMTATTR, SQL_ATTR_QUERY_TIMEOUT, 0, 0, 0, OK, 5, "timeout any time"},
    {8, 1, 0, SQL_API_SQLSETSTMTATTR, SQL_ATTR_QUERY_TIMEOUT, 0, 0, 0, "HY011", 8,
     "needs data, prepared"},
    {8, 0, 0, SQL_API_SQLSETSTMTATTR, SQL_ATTR_QUERY_TIMEOUT, 0, 0, 0, "HY010", 8,
     "needs data, direct"},
    // SQLBindCol, SQLCancel
    {8, 0, 0, SQL_API_SQLBINDCOL, 0, 0, 0, 0, "HY010", 8, "needs data"},
    {6, 0, 1, SQL_API_SQLBINDCOL, 0, 0, 0, 0, OK, 6, "bind any time"},
    {11, 0, 0, SQL_API_SQLCANCEL, 0, 0, 0, 0, OK, 12, "cancel while executing"},
    {12, 0, 0, SQL_API_SQLCANCEL, 0, 0, 0, 0, OK, 12, "cancel again"},
    {5, 0, 1, SQL_API_SQLCANCEL, 0, 0, 0, 0, OK, 5, "cancel with nothing running"},
};

// Carries no members; it just binds the row type to the suite. The plain TEST cases below that
// reuse the name do not derive from it, and they do not collide with it because the instantiation
// prefixes the parameterised suite with "Table/".
class StatementStates : public ::testing::TestWithParam<StmtRow> {};

// Runs a row twice on one statement, first as a pure check (leading argument 0) and then for real
// (leading argument 1). Callers can ask for a verdict before doing the work and apply the outcome
// afterwards, so the two modes have to agree.
TEST_P(StatementStates, CheckThenApply) {
    const StmtRow& row = GetParam();
    Handles h;
    Handle_Stmt* s = h.s();
    // Writes the fields directly instead of reaching the state through real calls, so that states
    // such as S11 can be tested without anything executing. It also sets up the error area anew,
    // so that a record left by the check cannot be mistaken for one posted by the applied call.
    auto reset = [&] {
        s->state = row.state;
        s->prepared = row.prepared;
        s->results_pending = row.pending;
        SetupErrorHeader(s->error_header, 0);
    };
    // A check never changes anything and gives the same verdict.
    reset();
    // The result is kept for the comparison below, since the second reset wipes what this call
    // left on the handle.
    int checked = stmt_state_transition(0, s, row.function, row.a1, row.a2, row.a3, row.a4);
    EXPECT_EQ(s->state, row.state) << row.note;
    EXPECT_EQ(s->prepared, row.prepared) << row.note;
    reset();
    int applied = stmt_state_transition(1, s, row.function, row.a1, row.a2, row.a3, row.a4);
    // Because the two verdicts must be equal, the expectations on the applied result below hold
    // for the check as well and are not repeated for it.
    EXPECT_EQ(checked, applied) << row.note;
    // A refusal has to show up in four places at once: the result is -1, the SQLSTATE is posted,
    // the return code of the area is SQL_ERROR and the state is untouched. Missing the last would
    // let a rejected call disturb an open cursor.
    if (row.refused) {
        EXPECT_EQ(applied, -1) << row.note;
        EXPECT_EQ(posted_state(s->error_header), row.refused) << row.note;
        EXPECT_EQ(GetReturnCode(s->error_header), SQL_ERROR) << row.note;
        EXPECT_EQ(s->state, row.state) << row.note;
    } else {
        // An allowed call must also leave the error area empty. The row "prepared insert failing"
        // passes here with 0, because the transition was accepted even though the execution it
        // reports did not succeed.
        EXPECT_EQ(applied, 0) << row.note;
        EXPECT_EQ(posted_state(s->error_header), "none") << row.note;
        EXPECT_EQ(s->state, row.next) << row.note;
    }
    s->state = STATE_S1;  // let the release run from a plain state
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StmtRow; without it a failing row would be shown as raw bytes. The row "fetch after an INSERT"
// starts with "S4 fn", followed by the function number and the note.
void PrintTo(const StmtRow& row, std::ostream* os) {
    *os << "S" << row.state << " fn " << row.function << ": " << row.note;
}

// Turns the table into one test per row, named by its index, so one failing row does not hide the
// others. Inserting a row shifts the indexes after it; the note is the stable way to find a row.
INSTANTIATE_TEST_SUITE_P(Table, StatementStates, ::testing::ValuesIn(stmt_rows));

// Follows one statement through three calls, S1 to S3 to S5 and back to S1. Each step starts from
// what the previous one left, which the row tests cannot show because they load the fields anew,
// and it is why the steps use ASSERT.
TEST(StatementStates, PreparedFlagFollowsTheText) {
    Handles h;
    Handle_Stmt* s = h.s();
    s->state = STATE_S1;
    // Makes the prepared text one that returns rows, so SQLPrepare ends in S3. With 0 it would end
    // in S2, as in the "prepare insert" row.
    s->results_pending = 1;
    ASSERT_EQ(stmt_state_transition(1, s, SQL_API_SQLPREPARE, SUCC), 0);
    EXPECT_EQ(s->prepared, 1);
    EXPECT_EQ(s->state, STATE_S3);
    // The catalog result takes the place of the prepared text, so the flag has to drop together
    // with the move to S5. The state alone would look right even if the flag were left at 1, and
    // the mistake would surface at the next close.
    ASSERT_EQ(stmt_state_transition(1, s, SQL_API_SQLTABLES, SUCC), 0);
    EXPECT_EQ(s->prepared, 0);
    EXPECT_EQ(s->state, STATE_S5);
    // Closing the catalog cursor goes back to allocated, not prepared.
    ASSERT_EQ(stmt_state_transition(1, s, SQL_API_SQLCLOSECURSOR), 0);
    // This is where a stale flag would show: with prepared still 1 the close would lead to S3, as
    // the prepared SQLCloseCursor row does, and a later SQLExecute would be let through with no
    // text to run.
    EXPECT_EQ(s->state, STATE_S1);
}

// Covers leaving the need-data states without finishing: four starting points times three ways
// out, twelve rounds. The place to return to cannot be derived from S8, S9 or S10 themselves, so
// the statement has to remember how it got there.
TEST(StatementStates, DataAtExecutionReturnsToItsOrigin) {
    Handles h;
    Handle_Stmt* s = h.s();
    // The origin is the state expected at the end, which is not always where the round began. The
    // two S3 cases differ in the function alone: SQLExecDirect ends in S1, since it gives up the
    // prepared text, and SQLExecute ends in S3. That is why both the operation and the state are
    // recorded.
    struct Case {
        int from;
        int prepared;
        int pending;
        int function;
        int origin;
    } cases[] = {
        {STATE_S1, 0, 0, SQL_API_SQLEXECDIRECT, STATE_S1},
        {STATE_S3, 1, 1, SQL_API_SQLEXECDIRECT, STATE_S1},
        {STATE_S2, 1, 0, SQL_API_SQLEXECUTE, STATE_S2},
        {STATE_S3, 1, 1, SQL_API_SQLEXECUTE, STATE_S3},
    };
    for (const Case& c : cases) {
        // Cancelled in S8, failed in S9 (SQLPutData) and failed in S10 (SQLParamData).
        for (int way = 0; way < 3; ++way) {
            // Loaded again for each way out, since the round before may have changed the flag and
            // the state, and the next one must not inherit them.
            s->state = c.from;
            s->prepared = c.prepared;
            s->results_pending = c.pending;
            // Success together with NEED is what selects S8 instead of S4 or S5. Reaching S8
            // through a real transition matters here: setting the state by hand would leave the
            // two remembered fields unset.
            ASSERT_EQ(stmt_state_transition(1, s, c.function, SUCC, NEED), 0);
            ASSERT_EQ(s->state, STATE_S8);
            // Both are checked right after entry, so that a wrong final state can be told apart
            // from a wrong record of the entry.
            EXPECT_EQ(s->need_data_entered_from_op, c.function);
            EXPECT_EQ(s->need_data_entered_from_state, c.from);
            // Way 0 cancels before any parameter was asked for. Nothing is running, so this cancel
            // leaves the need-data states at once and does not go to S12, as a cancel in S11 does.
            if (way == 0) {
                ASSERT_EQ(stmt_state_transition(1, s, SQL_API_SQLCANCEL), 0);
            } else {
                // Ways 1 and 2 share this step, which asks for the first parameter and moves S8 to
                // S9, the state in which data must be put.
                ASSERT_EQ(stmt_state_transition(1, s, SQL_API_SQLPARAMDATA, SUCC, NEED), 0);
                ASSERT_EQ(s->state, STATE_S9);
                if (way == 1) {
                    // The expected 0 means that the call was legal in S9; FAIL is the outcome
                    // being reported, and it ends the whole execution, not just this piece of
                    // data.
                    ASSERT_EQ(stmt_state_transition(1, s, SQL_API_SQLPUTDATA, FAIL), 0);
                } else {
                    // Way 2 delivers one piece successfully to get to S10, then lets SQLParamData
                    // fail there. With SUCC and no further need that last call would finish the
                    // execution in S4 or S5 instead.
                    ASSERT_EQ(stmt_state_transition(1, s, SQL_API_SQLPUTDATA, SUCC), 0);
                    ASSERT_EQ(s->state, STATE_S10);
                    ASSERT_EQ(stmt_state_transition(1, s, SQL_API_SQLPARAMDATA, FAIL), 0);
                }
            }
            EXPECT_EQ(s->state, c.origin)
                << "from " << c.from << " by " << c.function << " way " << way;
        }
    }
    // The release of the handles again starts from a plain state.
    s->state = STATE_S1;
}

// --- Connection ----------------------------------------------------------------

struct DbcRow {
    // Loaded as is, without a server or a real connect. SQLDisconnect ends in 1, and connecting is
    // accepted from 1 as well as from 2; a failed attempt stays where it started, except that a
    // failure while browsing (3) falls back to 2.
    int state;
    // Decides where a finished transaction leads: a rollback in state 6 with 2 statements goes to
    // 5. It is just a number on the handle here, with no statements behind it.
    int statements;
    // Matters for the end of a cursor: closing one in state 6 goes to 5 with 1, where the work is
    // committed by that, and stays in 6 with 0, where the application still has to end the
    // transaction.
    int autocommit;
    int function;
    // Read according to the function: an information type for SQLGetInfo, an attribute for the
    // attribute calls, the completion type for SQLEndTran, and 1 or 0 for a connect that worked or
    // failed. SQLBrowseConnect has three outcomes: 1 needs more input, 0 is connected, -1 failed.
    int arg;
    const char* refused;
    int next;
    const char* note;
};

// Besides ODBC calls the table holds two internal events, a closed cursor and statement work,
// which run through the same function so that the rules for entering and leaving a transaction sit
// in one place. The attribute rows show that one call is judged by its argument: in state 2 the
// login timeout may be set, while the translate library gives 08003.
const DbcRow dbc_rows[] = {
    {2, 0, 1, SQL_API_SQLDISCONNECT, 0, "08003", 2, "never connected"},
    {6, 1, 1, SQL_API_SQLDISCONNECT, 0, "25000", 6, "transaction in progress"},
    {5, 1, 1, SQL_API_SQLDISCONNECT, 0, OK, 1, "connected with statements"},
    {2, 0, 1, SQL_API_SQLGETINFO, SQL_DBMS_NAME, "08003", 2, "DBMS name before connecting"},
    {2, 0, 1, SQL_API_SQLGETINFO, SQL_DRIVER_ODBC_VER, OK, 2,
     "driver ODBC version before connecting"},
    {2, 0, 1, SQL_API_SQLGETINFO, SQL_ODBC_VER, OK, 2, "ODBC version before connecting"},
    {3, 0, 1, SQL_API_SQLGETINFO, SQL_ODBC_VER, "08003", 3, "browsing"},
    {4, 0, 1, SQL_API_SQLGETINFO, SQL_DBMS_NAME, OK, 4, "connected"},
    {3, 0, 1, SQL_API_SQLGETFUNCTIONS, 0, "HY010", 3, "browsing"},
    {2, 0, 1, SQL_API_SQLGETFUNCTIONS, 0, "HY010", 2, "before connecting"},
    {4, 0, 1, SQL_API_SQLGETFUNCTIONS, 0, OK, 4, "connected"},
    {4, 0, 1, SQL_API_SQLDRIVERCONNECT, 1, "08002", 4, "already connected"},
    {3, 0, 1, SQL_API_SQLDRIVERCONNECT, 1, "08002", 3, "while browsing"},
    {2, 0, 1, SQL_API_SQLDRIVERCONNECT, 1, OK, 4, "connects"},
    {1, 0, 1, SQL_API_SQLDRIVERCONNECT, 0, OK, 1, "failed connect"},
    {2, 0, 1, SQL_API_SQLCONNECT, 1, OK, 4, "SQLConnect follows SQLDriverConnect"},
    {6, 1, 1, SQL_API_SQLCONNECT, 1, "08002", 6, "SQLConnect while connected"},
    {2, 0, 1, SQL_API_SQLBROWSECONNECT, 1, OK, 3, "needs more"},
    {1, 0, 1, SQL_API_SQLBROWSECONNECT, 0, OK, 4, "connected at once"},
    {2, 0, 1, SQL_API_SQLBROWSECONNECT, -1, OK, 2, "failed first step"},
    {3, 0, 1, SQL_API_SQLBROWSECONNECT, 1, OK, 3, "still more"},
    {3, 0, 1, SQL_API_SQLBROWSECONNECT, -1, OK, 2, "failed later step"},
    {3, 0, 1, SQL_API_SQLBROWSECONNECT, 0, OK, 4, "completed"},
    {5, 1, 1, SQL_API_SQLBROWSECONNECT, 1, "08002", 5, "connected"},
    {2, 0, 1, SQL_API_SQLENDTRAN, SQL_COMMIT, "08003", 2, "not connected"},
    {3, 0, 1, SQL_API_SQLENDTRAN, SQL_COMMIT, "08003", 3, "browsing"},
    {6, 2, 0, SQL_API_SQLENDTRAN, SQL_ROLLBACK, OK, 5, "rollback with statements"},
    {4, 0, 1, SQL_API_SQLENDTRAN, SQL_COMMIT, OK, 4, "commit without statements"},
    {2, 0, 1, SQL_API_SQLNATIVESQL, 0, "08003", 2, "not connected"},
    {3, 0, 1, SQL_API_SQLNATIVESQL, 0, "08003", 3, "browsing"},
    {2, 0, 1, SQL_API_SQLGETCONNECTATTR, SQL_ATTR_AUTOCOMMIT, OK, 2,
     "autocommit before connecting"},
    {2, 0, 1, SQL_API_SQLGETCONNECTATTR, 30002, OK, 2, "attribute 30002 before connecting"},
    {2, 0, 1, SQL_API_SQLGETCONNECTATTR, SQL_ATTR_CURRENT_CATALOG, "08003", 2,
     "catalog before connecting"},
    {3, 0, 1, SQL_API_SQLGETCONNECTATTR, SQL_ATTR_AUTOCOMMIT, "HY010", 3, "browsing"},
    {2, 0, 1, SQL_API_SQLSETCONNECTATTR, SQL_ATTR_TRANSLATE_LIB, "08003", 2,
     "translate lib before connecting"},
    {2, 0, 1, SQL_API_SQLSETCONNECTATTR, SQL_ATTR_LOGIN_TIMEOUT, OK, 2,
     "login timeout before connecting"},
    {3, 0, 1, SQL_API_SQLSETCONNECTATTR, SQL_ATTR_LOGIN_TIMEOUT, "HY010", 3, "browsing"},
    {5, 1, 1, SQL_API_SQLSETCONNECTATTR, SQL_ATTR_ODBC_CURSORS, "08002", 5,
     "cursor library after connecting"},
    {4, 0, 1, SQL_API_SQLSETCONNECTATTR, SQL_ATTR_PACKET_SIZE, "HY011", 4,
     "packet size after connecting"},
    {6, 1, 1, SQL_API_SQLSETCONNECTATTR, SQL_ATTR_TXN_ISOLATION, "HY011", 6,
     "isolation in a transaction"},
    {5, 1, 1, SQL_API_SQLSETCONNECTATTR, SQL_ATTR_TXN_ISOLATION, OK, 5,
     "isolation outside a transaction"},
    {6, 1, 0, SQL_API_SQLSETCONNECTATTR, SQL_ATTR_AUTOCOMMIT, OK, 5,
     "autocommit commits the transaction"},
    {6, 1, 1, STATE_EVENT_CURSOR_CLOSED, 0, OK, 5, "closing a cursor commits in autocommit"},
    {6, 1, 0, STATE_EVENT_CURSOR_CLOSED, 0, OK, 6, "manual commit keeps the transaction"},
    {5, 1, 1, STATE_EVENT_STATEMENT_WORK, 0, OK, 6, "data change starts a transaction"},
    {6, 1, 1, STATE_EVENT_STATEMENT_WORK, 0, OK, 6, "already in a transaction"},
};

// The connection counterpart of StatementStates, likewise without members and kept apart from the
// plain tests of the same name by the instantiation prefix.
class ConnectionStates : public ::testing::TestWithParam<DbcRow> {};

// The same check-then-apply scheme as for statements, on a connection with no statement allocated,
// so that the counter and state written by the row are not mixed with those of a real one.
TEST_P(ConnectionStates, CheckThenApply) {
    const DbcRow& row = GetParam();
    Handles h(false);
    Handle_Dbc* d = h.d();
    // Run before both calls, so the applied call sees the row's conditions and an error area
    // without the record of the check.
    auto reset = [&] {
        d->state = row.state;
        d->statement_count = row.statements;
        d->autocommit = row.autocommit;
        SetupErrorHeader(d->error_header, 0);
    };
    reset();
    int checked = dbc_state_transition(0, d, row.function, row.arg);
    EXPECT_EQ(d->state, row.state) << row.note;
    reset();
    int applied = dbc_state_transition(1, d, row.function, row.arg);
    EXPECT_EQ(checked, applied) << row.note;
    if (row.refused) {
        EXPECT_EQ(applied, -1) << row.note;
        // Asked through the handle, as an application would, whereas the statement rows need
        // posted_state to look past the states that hide the area.
        EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc), row.refused) << row.note;
        EXPECT_EQ(d->state, row.state) << row.note;
    } else {
        EXPECT_EQ(applied, 0) << row.note;
        EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc), "none") << row.note;
        EXPECT_EQ(d->state, row.next) << row.note;
    }
    // The row's count was invented. It goes back to zero, the true number of statements, before h
    // releases the connection at the end of the scope.
    d->statement_count = 0;
}

// The overload for connection rows, again found through the namespace of its type; the C prefix
// tells these failures from the S of statement rows.
void PrintTo(const DbcRow& row, std::ostream* os) {
    *os << "C" << row.state << " fn " << row.function << ": " << row.note;
}

INSTANTIATE_TEST_SUITE_P(Table, ConnectionStates, ::testing::ValuesIn(dbc_rows));

// Allocating and releasing statements moves the connection between C4, C5
// and C6 and keeps the count.
TEST(ConnectionStates, StatementsCountedAcrossAllocationAndRelease) {
    // Created without a statement, which is what makes the counts of 2, 1 and 0 below exact.
    Handles h(false);
    Handle_Dbc* d = h.d();
    // Stands in for a real connect: allocating a statement requires a connected state, and the
    // test has no server.
    d->state = STATE_C4;
    SQLHSTMT a, b;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &a), SQL_SUCCESS);
    // The first statement moves C4 to C5; the second finds C5 and just raises the count.
    EXPECT_EQ(d->state, STATE_C5);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &b), SQL_SUCCESS);
    EXPECT_EQ(d->statement_count, 2);
    EXPECT_EQ(d->stmt_list, b);  // newest first
    // Pretends that a transaction is open, so that the release has a state to leave. The older
    // statement is released first: it sits behind b in the list, so this also unlinks an entry
    // that is not the head.
    d->state = STATE_C6;
    ASSERT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, a), SQL_SUCCESS);
    EXPECT_EQ(d->state, STATE_C5);
    EXPECT_EQ(d->statement_count, 1);
    // The same starting state with the last statement gives C4 instead of C5, so it is the
    // remaining count that decides between the two.
    d->state = STATE_C6;
    ASSERT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, b), SQL_SUCCESS);
    EXPECT_EQ(d->state, STATE_C4);
    EXPECT_EQ(d->statement_count, 0);
    // An empty list goes with a count of zero. A leftover pointer here would refer to a freed
    // statement.
    EXPECT_EQ(d->stmt_list, nullptr);
}

// --- Environment ---------------------------------------------------------------

TEST(EnvironmentStates, VersionGatesAndConnectionsBlockAttributes) {
    // Allocated by hand instead of through Handles, because the test needs an environment whose
    // ODBC version has not been chosen yet.
    SQLHENV env;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    // The handle given to the application is the address of the driver's own object, which lets
    // the test read the state and the count directly.
    auto* e = static_cast<Handle_Env*>(env);
    EXPECT_EQ(e->state, STATE_E1);
    SQLINTEGER value = 0;
    // Version unset: reading attributes and setting others than the version is a sequence error.
    EXPECT_EQ(SQLGetEnvAttr(env, SQL_ATTR_OUTPUT_NTS, &value, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_ENV, env), "HY010");
    EXPECT_EQ(SQLSetEnvAttr(env, SQL_ATTR_OUTPUT_NTS, reinterpret_cast<SQLPOINTER>(1), 0),
              SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_ENV, env), "HY010");
    // Starts as a non-null dummy so that the check for null below proves that the failing
    // allocation cleared the output; with a null start it would pass even if nothing was written.
    SQLHDBC dbc = reinterpret_cast<SQLHDBC>(1);
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_ERROR);
    EXPECT_EQ(dbc, nullptr);
    EXPECT_EQ(first_state(SQL_HANDLE_ENV, env), "HY010");
    // The refused allocation must not leave a trace, neither a moved state nor a counted
    // connection, or the version could later not be set.
    EXPECT_EQ(e->state, STATE_E1);
    EXPECT_EQ(e->connection_count, 0);

    // Choosing the version opens the gate. The rest of the test depends on it, hence ASSERT.
    ASSERT_EQ(
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
        SQL_SUCCESS);
    // Two connections, so that releasing one can be told apart from releasing the last.
    SQLHDBC c1, c2;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &c1), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &c2), SQL_SUCCESS);
    EXPECT_EQ(e->state, STATE_E2);
    EXPECT_EQ(e->connection_count, 2);
    // Even repeating the version already in force is refused while connections exist. The code is
    // HY011, cannot be set now, and no longer the HY010 of the unset version.
    EXPECT_EQ(
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
        SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_ENV, env), "HY011");
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, c1), SQL_SUCCESS);
    // One connection is left, so the environment has to stay in E2; going to E1 on any release
    // would allow a version change under a live connection.
    EXPECT_EQ(e->state, STATE_E2);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, c2), SQL_SUCCESS);
    EXPECT_EQ(e->state, STATE_E1);
    EXPECT_EQ(e->connection_count, 0);
    // With the last connection gone the version may be chosen again, here even a different one.
    EXPECT_EQ(
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC2), 0),
        SQL_SUCCESS);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

// Descriptor calls are judged by the owning statement's state and reported
// on the descriptor; explicit descriptors are never refused.
TEST(DescriptorStates, CheckedAgainstTheOwningStatement) {
    Handles h;
    Handle_Stmt* s = h.s();
    // The state of a descriptor tells its kind: D1i for those that come with a statement, D1e for
    // those the application allocates, as checked further down.
    EXPECT_EQ(s->imp_row->state, STATE_D1i);
    s->state = STATE_S1;
    // The same read is refused for imp_row and accepted for app_row three lines on, with the
    // statement in S1 both times. There is nothing to describe before a statement is prepared,
    // while the application's own descriptor can be read then.
    EXPECT_EQ(desc_state_transition(0, s->imp_row, SQL_API_SQLGETDESCFIELD), -1);
    EXPECT_EQ(first_state(SQL_HANDLE_DESC, s->imp_row), "HY010");
    // The statement supplied the state for the verdict but must not receive the record, since the
    // application looks for it on the handle it passed.
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt), "none");
    EXPECT_EQ(desc_state_transition(0, s->app_row, SQL_API_SQLGETDESCFIELD), 0);
    // An executed statement without a cursor changes the reason for the refusal: 24000 instead of
    // HY010.
    s->state = STATE_S4;
    // Removes the HY010 record of the check above, which would otherwise still be the first one
    // found.
    SetupErrorHeader(s->imp_row->error_header, 0);
    EXPECT_EQ(desc_state_transition(0, s->imp_row, SQL_API_SQLGETDESCREC), -1);
    EXPECT_EQ(first_state(SQL_HANDLE_DESC, s->imp_row), "24000");
    // While data is being put even the application's parameter descriptor is closed to changes, so
    // the leniency shown for app_row in S1 does not extend to S9.
    s->state = STATE_S9;
    EXPECT_EQ(desc_state_transition(0, s->app_param, SQL_API_SQLSETDESCFIELD), -1);
    SQLHDESC explicit_desc;
    // Allocated while the statement is still in S9 on purpose: the following check gives 0 for the
    // very call that app_param was just refused, which shows that the statement's state plays no
    // part for an explicit descriptor.
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DESC, h.dbc, &explicit_desc), SQL_SUCCESS);
    EXPECT_EQ(static_cast<Handle_Desc*>(explicit_desc)->state, STATE_D1e);
    EXPECT_EQ(
        desc_state_transition(0, static_cast<Handle_Desc*>(explicit_desc), SQL_API_SQLSETDESCFIELD),
        0);
    // Puts the statement back into a plain state before the handles are released.
    s->state = STATE_S1;
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DESC, explicit_desc), SQL_SUCCESS);
}

}  // namespace
