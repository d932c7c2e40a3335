// The ODBC state machine.
//
// Each handle kind has two tables: refusals (which calls are not allowed in
// which states, and the SQLSTATE they are refused with) and transitions (the
// state a call leaves behind, given its outcome). A row matches when the
// function is the row's (or one of its group), the handle is in one of the
// row's states and the row's condition holds; the first matching row wins.
// A call that no row names is allowed and changes nothing.
//
// `*_state_transition(do_change, handle, function, outcome...)`: 0 when the
// call is allowed (and, with do_change 1, applied), -1 when refused, with
// SQL_ERROR set on the handle and one diagnostic posted. A data access layer
// failure during a commit also gives -1 (its diagnostic already posted); its
// success-with-information gives 1.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "odbc/dal_calls.h"
#include "odbc/handles.h"

namespace {

// --- Common pieces -------------------------------------------------------------

struct DiagText {
    // Each SQL_ERROR_ macro used below initializes one DiagText, so the three strings it supplies
    // must stay in this member order. refuse passes them on to PostError.
    const char* origin;
    const char* state;
    const char* message;
};

constexpr DiagText E_HY010{SQL_ERROR_HY010};
constexpr DiagText E_HY011{SQL_ERROR_HY011};
constexpr DiagText E_24000{SQL_ERROR_24000};
constexpr DiagText E_07005{SQL_ERROR_07005};
constexpr DiagText E_08002{SQL_ERROR_08002};
constexpr DiagText E_08003{SQL_ERROR_08003};
constexpr DiagText E_25000{SQL_ERROR_25000};

using StateMask = uint32_t;
// Builds a set of states with one bit per state number: st({1, 3}) is 2 + 8 = 10. The numbers must
// lie between 0 and 31, because a shift by the width of the mask or more is undefined.
constexpr StateMask st(std::initializer_list<int> states) {
    StateMask m = 0;
    for (int s : states) m |= StateMask{1} << s;
    return m;
}
// Both ends belong to the set, so range(0, 2) is 1 + 2 + 4 = 7. With from greater than to the set
// is empty, and a row carrying it would match nothing.
constexpr StateMask range(int from, int to) {
    StateMask m = 0;
    for (int s = from; s <= to; ++s) m |= StateMask{1} << s;
    return m;
}
// The bounds are tested before the shift, so a state outside 0 to 31 belongs to no set and does
// not cause an undefined shift.
constexpr bool in(StateMask m, int state) {
    return state >= 0 && state < 32 && (m >> state) & 1;
}

// Function groups: several identifiers that share rows.
constexpr int FN_BIND_OR_NAME = -1;    // SQLBindCol, SQLGetCursorName, SQLBindParameter
// The group identifiers are negative, while the index of statement refusals below is built over
// function identifiers from 0 upwards. A new group needs its own negative value and a case in
// function_matches.
constexpr int FN_FETCH = -2;           // SQLFetch, SQLFetchScroll
constexpr int FN_COUNTS = -3;          // SQLNumResultCols, SQLNumParams
constexpr int FN_CATALOG = -4;         // the catalog functions
constexpr int FN_GETDATA_SETPOS = -5;  // SQLGetData, SQLSetPos
constexpr int FN_GETDESC = -6;         // SQLGetDescField, SQLGetDescRec
constexpr int FN_SETDESC = -7;         // SQLSetDescField, SQLSetDescRec

// Tells whether a row's function field covers the function called. A group identifier covers its
// member functions and any other value covers just itself. The transition code also uses it to ask
// whether a call belongs to a group, so adding a function to a group changes both the rows and
// those tests.
bool function_matches(int row_fn, int fn) {
    switch (row_fn) {
        case FN_BIND_OR_NAME:
            return fn == SQL_API_SQLBINDCOL || fn == SQL_API_SQLGETCURSORNAME ||
                   fn == SQL_API_SQLBINDPARAMETER;
        case FN_FETCH:
            return fn == SQL_API_SQLFETCH || fn == SQL_API_SQLFETCHSCROLL;
        case FN_COUNTS:
            return fn == SQL_API_SQLNUMRESULTCOLS || fn == SQL_API_SQLNUMPARAMS;
        // A member added here takes on the catalog refusals and transitions, and also the clearing
        // of the prepared flag in stmt_state_transition after success.
        case FN_CATALOG:
            switch (fn) {
                case SQL_API_SQLCOLUMNS:
                case SQL_API_SQLGETTYPEINFO:
                case SQL_API_SQLSPECIALCOLUMNS:
                case SQL_API_SQLSTATISTICS:
                case SQL_API_SQLTABLES:
                case SQL_API_SQLCOLUMNPRIVILEGES:
                case SQL_API_SQLFOREIGNKEYS:
                case SQL_API_SQLPRIMARYKEYS:
                case SQL_API_SQLPROCEDURECOLUMNS:
                case SQL_API_SQLPROCEDURES:
                case SQL_API_SQLTABLEPRIVILEGES:
                    return true;
                default:
                    return false;
            }
        case FN_GETDATA_SETPOS:
            return fn == SQL_API_SQLGETDATA || fn == SQL_API_SQLSETPOS;
        case FN_GETDESC:
            return fn == SQL_API_SQLGETDESCFIELD || fn == SQL_API_SQLGETDESCREC;
        case FN_SETDESC:
            return fn == SQL_API_SQLSETDESCFIELD || fn == SQL_API_SQLSETDESCREC;
        default:
            return row_fn == fn;
    }
}

// Reports a refusal on the handle's own diagnostics and leaves its state alone; the -1 result is
// up to the caller. The message is passed as an argument of "%s", so a percent sign in it is not
// taken for a format.
void refuse(ErrorHeader* header, const DiagText& d) {
    SetReturnCode(header, SQL_ERROR);
    PostError(header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, d.origin, d.state, "%s", d.message);
}

// --- Environment ---------------------------------------------------------------

struct EnvCall {
    Handle_Env* env;
    // What arg1 holds depends on the function: a handle type for SQLAllocHandle and SQLFreeHandle,
    // an attribute for SQLSetEnvAttr.
    int arg1;
};
using EnvCond = bool (*)(const EnvCall&);

struct EnvRefusal {
    int function;
    StateMask states;
    // A null condition means the row applies in its states without further test. The state set is
    // tested first, so a condition runs only for a handle in one of those states. The connection
    // and statement tables follow the same rule.
    EnvCond when;
    DiagText error;
};

// An odbc_version of -1 marks an environment whose version has not been chosen yet.
bool version_unset(const EnvCall& c) {
    return c.env->odbc_version == -1;
}

// Until the version is chosen, a connection cannot be allocated and SQL_ATTR_ODBC_VERSION is the
// one attribute that can be set. Row order matters for SQLSetEnvAttr in E2: the unconditional
// HY011 row comes first, so it answers there whatever the version is.
const EnvRefusal env_refusals[] = {
    {SQL_API_SQLALLOCHANDLE, range(0, 2),
     [](const EnvCall& c) { return c.arg1 == SQL_HANDLE_DBC && version_unset(c); }, E_HY010},
    {SQL_API_SQLGETENVATTR, st({STATE_E1}), version_unset, E_HY010},
    {SQL_API_SQLSETENVATTR, st({STATE_E2}), nullptr, E_HY011},
    {SQL_API_SQLSETENVATTR, range(0, 2),
     [](const EnvCall& c) { return version_unset(c) && c.arg1 != SQL_ATTR_ODBC_VERSION; }, E_HY010},
};

// Environment transitions: the handle type is the outcome argument.
struct EnvTransition {
    int function;
    int handle_type;
    StateMask states;
    int next;          // a state, or -1 to keep it
    // Applied before the next state is worked out, because the return from E2 to E1 depends on the
    // updated count.
    int count_change;  // change of connection_count
};

// With two connections the path is: allocate, E2 with count 1; allocate, count 2; release, count 1
// and still E2; release, count 0 and back to E1. The release row keeps the state because a fixed
// target could not tell the last connection from the others.
const EnvTransition env_transitions[] = {
    {SQL_API_SQLALLOCHANDLE, SQL_HANDLE_ENV, range(0, 2), STATE_E1, 0},
    {SQL_API_SQLALLOCHANDLE, SQL_HANDLE_DBC, range(0, 2), STATE_E2, +1},
    {SQL_API_SQLFREEHANDLE, SQL_HANDLE_DBC, st({STATE_E2}), -1, -1},  // E1 after the last, below
    {SQL_API_SQLFREEHANDLE, SQL_HANDLE_ENV, range(0, 2), STATE_E0, 0},
};

// --- Connection ----------------------------------------------------------------

struct DbcCall {
    Handle_Dbc* dbc;
    // Holds a handle type, an attribute, an information type, a completion type or a connect
    // outcome, depending on the function. A condition must therefore be read together with the
    // function of its row.
    int arg1;
};
using DbcCond = bool (*)(const DbcCall&);

struct DbcRefusal {
    int function;
    StateMask states;
    DbcCond when;
    DiagText error;
};

// Rows use this in two ways: plain, the list names the attributes that are refused; negated, it
// names the ones that are still allowed and everything else is refused.
bool attr_is(const DbcCall& c, std::initializer_list<int> attrs) {
    for (int a : attrs)
        if (c.arg1 == a) return true;
    return false;
}

// No two rows here can match the same call, since rows of one function differ in their states or
// in the attributes they name. A new row that overlaps an existing one makes the order count.
// SQLBrowseConnect is allowed in C3, unlike SQLDriverConnect, because C3 is where a browse waits
// for its next round.
const DbcRefusal dbc_refusals[] = {
    {SQL_API_SQLDRIVERCONNECT, range(STATE_C3, STATE_C6), nullptr, E_08002},
    {SQL_API_SQLBROWSECONNECT, range(STATE_C4, STATE_C6), nullptr, E_08002},
    {SQL_API_SQLDISCONNECT, st({STATE_C2}), nullptr, E_08003},
    {SQL_API_SQLDISCONNECT, st({STATE_C6}), nullptr, E_25000},
    {SQL_API_SQLENDTRAN, range(STATE_C0, STATE_C3), nullptr, E_08003},
    {SQL_API_SQLGETFUNCTIONS, range(STATE_C0, STATE_C3), nullptr, E_HY010},
    {SQL_API_SQLGETINFO, st({STATE_C3}), nullptr, E_08003},
    {SQL_API_SQLGETINFO, st({STATE_C2}),
     [](const DbcCall& c) {
         // Before a connection exists, these two information types can still be answered; any
         // other needs the data source and gets 08003.
         return !attr_is(c, {SQL_ODBC_VER, SQL_DRIVER_ODBC_VER});
     },
     E_08003},
    {SQL_API_SQLNATIVESQL, st({STATE_C2, STATE_C3}), nullptr, E_08003},
    {SQL_API_SQLGETCONNECTATTR, st({STATE_C3}), nullptr, E_HY010},
    {SQL_API_SQLGETCONNECTATTR, st({STATE_C2}),
     [](const DbcCall& c) {
         // These attributes can be read before connecting; asking for another one in C2 is refused
         // with 08003.
         return !attr_is(c, {SQL_ATTR_ACCESS_MODE, SQL_ATTR_AUTOCOMMIT, SQL_ATTR_LOGIN_TIMEOUT,
                             SQL_ATTR_TRACE, SQL_ATTR_TRACEFILE, SQL_ATTR_ODBC_CURSORS, 30002});
     },
     E_08003},
    {SQL_API_SQLSETCONNECTATTR, st({STATE_C2}),
     [](const DbcCall& c) {
         // The translation attributes need an open connection, so setting them in C2 is refused
         // while other attributes pass this row.
         return attr_is(c, {SQL_ATTR_TRANSLATE_LIB, SQL_ATTR_TRANSLATE_OPTION});
     },
     E_08003},
    {SQL_API_SQLSETCONNECTATTR, st({STATE_C3}), nullptr, E_HY010},
    {SQL_API_SQLSETCONNECTATTR, range(STATE_C4, STATE_C6),
     [](const DbcCall& c) { return attr_is(c, {SQL_ATTR_ODBC_CURSORS}); }, E_08002},
    {SQL_API_SQLSETCONNECTATTR, st({STATE_C4, STATE_C5}),
     [](const DbcCall& c) { return attr_is(c, {SQL_ATTR_PACKET_SIZE}); }, E_HY011},
    {SQL_API_SQLSETCONNECTATTR, st({STATE_C6}),
     [](const DbcCall& c) {
         // The isolation level can be changed in C4 and C5 but not while a transaction is open in
         // C6. The packet size is already fixed from C4 on, through the row above.
         return attr_is(c, {SQL_ATTR_TXN_ISOLATION, SQL_ATTR_PACKET_SIZE});
     },
     E_HY011},
};

// Connection transitions. `next` is a state, or KEEP; `effect` runs after the
// state is set and gives the call's result (0, 1 or -1).
constexpr int KEEP = -1;
// Resolved in dbc_state_transition from statement_count: after SQLEndTran a connection with two
// statements goes to C5, one with none to C4.
constexpr int C4_IF_NO_STATEMENTS_ELSE_C5 = -2;
using DbcEffect = int (*)(Handle_Dbc*, int arg1);

struct DbcTransition {
    int function;
    StateMask states;
    DbcCond when;
    int next;
    // May be null, which counts as success. A result of -1 makes the whole call fail even though
    // the new state is already set.
    DbcEffect effect;
};

int commit(Handle_Dbc* dbc, int) {
    return dal_end_transaction(dbc, SQL_COMMIT);
}
// Receives the completion type given to SQLEndTran, commit or rollback, and passes it on
// unchanged; commit above ignores its argument and always commits.
int end_transaction(Handle_Dbc* dbc, int completion) {
    return dal_end_transaction(dbc, completion);
}
int start_transaction(Handle_Dbc* dbc, int) {
    return dal_start_transaction(dbc);
}
// The comma expression counts the statement and then yields 0, the success result of an effect.
int count_statement(Handle_Dbc* dbc, int) {
    return dbc->statement_count++, 0;
}
// The count stops at 0, so a surplus release cannot make it negative and upset the tests against 0
// and 1.
int uncount_statement(Handle_Dbc* dbc, int) {
    if (dbc->statement_count > 0) dbc->statement_count--;
    return 0;
}

bool is_type(const DbcCall& c, int type) {
    return c.arg1 == type;
}
// Conditions run before the row's effect, so the count still includes the statement being
// released: 1 means that none will remain.
bool last_statement(const DbcCall& c) {
    return c.dbc->statement_count <= 1;
}

// SQLBrowseConnect outcome: 0 connected, 1 more attributes needed, -1 failed.
constexpr int BROWSE_CONNECTED = 0;
// Leads to C3 from C1 or C2. A further round that again needs attributes matches no row in C3 and
// so stays there, while a failed round in C3 falls back to C2.
constexpr int BROWSE_NEED_MORE = 1;
constexpr int BROWSE_FAILED = -1;

// The narrow rows must stay above the wide ones that follow them. From C4, the first statement
// moves to C5 with count 1 and a second keeps C5 with count 2. Releasing one is not the last, so
// the state is kept and the count drops to 1; releasing the other matches the C5 row and returns
// to C4. If a range(0, 6) row came first, neither change between C4 and C5 would happen.
const DbcTransition dbc_transitions[] = {
    {SQL_API_SQLALLOCHANDLE, range(0, 6),
     [](const DbcCall& c) { return is_type(c, SQL_HANDLE_DBC); }, STATE_C2, nullptr},
    {SQL_API_SQLALLOCHANDLE, st({STATE_C4}),
     [](const DbcCall& c) { return is_type(c, SQL_HANDLE_STMT); }, STATE_C5, count_statement},
    {SQL_API_SQLALLOCHANDLE, range(0, 6),
     [](const DbcCall& c) { return is_type(c, SQL_HANDLE_STMT); }, KEEP, count_statement},
    {SQL_API_SQLFREEHANDLE, st({STATE_C5}),
     [](const DbcCall& c) { return is_type(c, SQL_HANDLE_STMT) && last_statement(c); }, STATE_C4,
     uncount_statement},
    {SQL_API_SQLFREEHANDLE, st({STATE_C6}),
     [](const DbcCall& c) {
         // In autocommit mode, releasing the last statement also ends the open transaction. The
         // effect uncounts first and then commits, and the commit's result becomes the result of
         // the call. This row must precede the one without the autocommit test, which would
         // otherwise match.
         return is_type(c, SQL_HANDLE_STMT) && last_statement(c) && c.dbc->autocommit == 1;
     },
     STATE_C4, [](Handle_Dbc* d, int a) { return uncount_statement(d, a), commit(d, a); }},
    {SQL_API_SQLFREEHANDLE, st({STATE_C6}),
     [](const DbcCall& c) { return is_type(c, SQL_HANDLE_STMT) && last_statement(c); }, STATE_C4,
     uncount_statement},
    {SQL_API_SQLFREEHANDLE, st({STATE_C6}),
     [](const DbcCall& c) { return is_type(c, SQL_HANDLE_STMT); }, STATE_C5, uncount_statement},
    {SQL_API_SQLFREEHANDLE, range(0, 6),
     [](const DbcCall& c) { return is_type(c, SQL_HANDLE_STMT); }, KEEP, uncount_statement},
    {SQL_API_SQLFREEHANDLE, range(0, 6),
     [](const DbcCall& c) { return is_type(c, SQL_HANDLE_DBC); }, STATE_C0, nullptr},
    // SQLDriverConnect: outcome 1 when connected.
    {SQL_API_SQLDRIVERCONNECT, range(0, 2), [](const DbcCall& c) { return c.arg1 == 1; }, STATE_C4,
     nullptr},
    {SQL_API_SQLBROWSECONNECT, st({STATE_C1, STATE_C2}),
     [](const DbcCall& c) { return c.arg1 == BROWSE_NEED_MORE; }, STATE_C3, nullptr},
    {SQL_API_SQLBROWSECONNECT, st({STATE_C1, STATE_C2}),
     [](const DbcCall& c) { return c.arg1 == BROWSE_CONNECTED; }, STATE_C4, nullptr},
    {SQL_API_SQLBROWSECONNECT, st({STATE_C3}),
     [](const DbcCall& c) { return c.arg1 == BROWSE_CONNECTED; }, STATE_C4, nullptr},
    {SQL_API_SQLBROWSECONNECT, st({STATE_C3}),
     [](const DbcCall& c) { return c.arg1 == BROWSE_FAILED; }, STATE_C2, nullptr},
    {SQL_API_SQLDISCONNECT, range(0, 6), nullptr, STATE_C1, nullptr},
    {SQL_API_SQLENDTRAN, range(STATE_C4, STATE_C6), nullptr, C4_IF_NO_STATEMENTS_ELSE_C5,
     end_transaction},
    {SQL_API_SQLSETCONNECTATTR, st({STATE_C6}),
     [](const DbcCall& c) { return c.arg1 == SQL_ATTR_AUTOCOMMIT; }, STATE_C5, commit},
    {STATE_EVENT_CURSOR_CLOSED, st({STATE_C6}),
     [](const DbcCall& c) { return c.dbc->autocommit == 1; }, STATE_C5, commit},
    {STATE_EVENT_STATEMENT_WORK, st({STATE_C5}), nullptr, STATE_C6, start_transaction},
};

// --- Statement -----------------------------------------------------------------

struct StmtCall {
    Handle_Stmt* stmt;
    // The meaning depends on the function. Executions pass success and need-data; SQLMoreResults
    // passes success, last, has result set and no data; SQLFreeStmt passes its option, attribute
    // calls the attribute, and descriptor calls the descriptor type.
    int arg1, arg2, arg3, arg4;
};
using StmtCond = bool (*)(const StmtCall&);

struct StmtRefusal {
    int function;
    StateMask states;
    StmtCond when;
    DiagText error;
};

// Reads a count kept on the handle: here any nonzero value is enough, while the SQLPrepare refusal
// in S4 needs more than 1.
bool pending(const StmtCall& c) {
    return c.stmt->results_pending != 0;
}
bool prepared(const StmtCall& c) {
    return c.stmt->prepared == 1;
}
// Works for descriptor calls because desc_state_transition puts the descriptor's type in arg1.
bool is_ird(const StmtCall& c) {
    return c.arg1 == DESC_TYPE_IRD;
}
// Attributes that shape the cursor. They are refused from S2 on, since the statement has then been
// prepared or executed, while other statement attributes can still be set up to S7.
bool cursor_attribute(const StmtCall& c) {
    switch (c.arg1) {
        case SQL_ATTR_CURSOR_SENSITIVITY:
        case SQL_ATTR_CURSOR_SCROLLABLE:
        case SQL_ATTR_CURSOR_TYPE:
        case SQL_ATTR_CONCURRENCY:
        case SQL_ATTR_SIMULATE_CURSOR:
        case SQL_ATTR_USE_BOOKMARKS:
            return true;
        default:
            return false;
    }
}

// The states in which a call is unfinished: S8 to S10 wait for data-at-execution values, S11 and
// S12 belong to asynchronous execution. Most functions are refused throughout this range.
constexpr StateMask S8_12 = range(STATE_S8, STATE_S12);

// Order counts where rows overlap. SQLExecute in S5 gives 24000 when the statement is prepared,
// and falls to the next row's HY010 when it is not. SQLFetch is refused in S7 and SQLExtendedFetch
// in S6, so an open cursor that has been read with one of them cannot be read with the other.
const StmtRefusal stmt_refusals[] = {
    {FN_BIND_OR_NAME, S8_12, nullptr, E_HY010},
    {SQL_API_SQLCOLATTRIBUTE, st({STATE_S1}), nullptr, E_HY010},
    {SQL_API_SQLCOLATTRIBUTE, st({STATE_S2}),
     [](const StmtCall& c) { return c.arg1 != SQL_DESC_COUNT; }, E_07005},
    {SQL_API_SQLCOLATTRIBUTE, st({STATE_S4}), nullptr, E_24000},
    {SQL_API_SQLCOLATTRIBUTE, S8_12, nullptr, E_HY010},
    {SQL_API_SQLDESCRIBECOL, st({STATE_S1}), nullptr, E_HY010},
    {SQL_API_SQLDESCRIBECOL, st({STATE_S2}), nullptr, E_07005},
    {SQL_API_SQLDESCRIBECOL, st({STATE_S4}), nullptr, E_24000},
    {SQL_API_SQLDESCRIBECOL, S8_12, nullptr, E_HY010},
    {SQL_API_SQLEXECDIRECT, st({STATE_S4}), pending, E_24000},
    {SQL_API_SQLEXECDIRECT, range(STATE_S5, STATE_S12), nullptr, E_24000},
    {SQL_API_SQLEXECUTE, st({STATE_S1}), nullptr, E_HY010},
    {SQL_API_SQLEXECUTE, st({STATE_S4}), [](const StmtCall& c) { return !prepared(c); }, E_24000},
    {SQL_API_SQLEXECUTE, range(STATE_S5, STATE_S7), prepared, E_24000},
    {SQL_API_SQLEXECUTE, range(STATE_S5, STATE_S7), nullptr, E_HY010},
    {SQL_API_SQLEXECUTE, S8_12, nullptr, E_HY010},
    {FN_FETCH, range(STATE_S1, STATE_S3), nullptr, E_HY010},
    {FN_FETCH, st({STATE_S4}), nullptr, E_24000},
    {FN_FETCH, range(STATE_S7, STATE_S12), nullptr, E_HY010},
    {SQL_API_SQLFREESTMT, S8_12, nullptr, E_HY010},
    {FN_COUNTS, st({STATE_S1}) | S8_12, nullptr, E_HY010},
    {SQL_API_SQLPREPARE, st({STATE_S4}),
     [](const StmtCall& c) { return c.stmt->results_pending > 1; }, E_24000},
    {SQL_API_SQLPREPARE, range(STATE_S5, STATE_S7), nullptr, E_24000},
    {SQL_API_SQLPREPARE, S8_12, nullptr, E_HY010},
    {SQL_API_SQLROWCOUNT, range(STATE_S1, STATE_S3) | S8_12, nullptr, E_HY010},
    {SQL_API_SQLSETCURSORNAME, range(STATE_S4, STATE_S7), nullptr, E_24000},
    {SQL_API_SQLSETCURSORNAME, S8_12, nullptr, E_HY010},
    {FN_CATALOG, st({STATE_S4}), pending, E_24000},
    {FN_CATALOG, range(STATE_S5, STATE_S7), nullptr, E_24000},
    {FN_CATALOG, S8_12, nullptr, E_HY010},
    {FN_GETDATA_SETPOS, range(STATE_S1, STATE_S3), nullptr, E_HY010},
    {FN_GETDATA_SETPOS, st({STATE_S4, STATE_S5}), nullptr, E_24000},
    {FN_GETDATA_SETPOS, S8_12, nullptr, E_HY010},
    {SQL_API_SQLPARAMDATA, range(STATE_S1, STATE_S7) | st({STATE_S9, STATE_S11, STATE_S12}),
     nullptr, E_HY010},
    {SQL_API_SQLPUTDATA, range(STATE_S1, STATE_S8) | st({STATE_S11, STATE_S12}), nullptr, E_HY010},
    {SQL_API_SQLDESCRIBEPARAM, range(STATE_S0, STATE_S12) & ~st({STATE_S2, STATE_S3}), nullptr,
     E_HY010},
    {SQL_API_SQLEXTENDEDFETCH, range(STATE_S1, STATE_S3) | st({STATE_S6}), nullptr, E_HY010},
    {SQL_API_SQLEXTENDEDFETCH, st({STATE_S4}), nullptr, E_24000},
    {SQL_API_SQLEXTENDEDFETCH, S8_12, nullptr, E_HY010},
    {SQL_API_SQLMORERESULTS, S8_12, nullptr, E_HY010},
    {SQL_API_SQLCLOSECURSOR, range(STATE_S1, STATE_S4), nullptr, E_24000},
    {SQL_API_SQLCLOSECURSOR, S8_12, nullptr, E_HY010},
    {FN_GETDESC, st({STATE_S1}), is_ird, E_HY010},
    {FN_GETDESC, st({STATE_S4}), is_ird, E_24000},
    {FN_GETDESC, S8_12, nullptr, E_HY010},
    {FN_SETDESC, S8_12, nullptr, E_HY010},
    {SQL_API_SQLGETSTMTATTR, range(STATE_S0, STATE_S4),
     [](const StmtCall& c) { return c.arg1 == SQL_ATTR_ROW_NUMBER; }, E_24000},
    {SQL_API_SQLGETSTMTATTR, S8_12, nullptr, E_HY010},
    {SQL_API_SQLSETSTMTATTR, st({STATE_S2, STATE_S3}), cursor_attribute, E_HY010},
    {SQL_API_SQLSETSTMTATTR, range(STATE_S4, STATE_S7), cursor_attribute, E_24000},
    {SQL_API_SQLSETSTMTATTR, S8_12, prepared, E_HY011},
    {SQL_API_SQLSETSTMTATTR, S8_12, nullptr, E_HY010},
};

// Statement targets: a state, or one of these computed targets.
constexpr int ORIGIN = -2;    // where data-at-execution returns to
constexpr int ENTER_S8 = -3;  // record the entering call and state, then S8
// These targets are negative so that they cannot be mistaken for a state number. They are resolved
// when the row is applied, from the flags as they stand then, so results_pending must already
// describe the new result when the transition is requested.
constexpr int S5_IF_PENDING_ELSE_S4 = -4;
constexpr int S2_IF_PREPARED_ELSE_S1 = -5;
constexpr int S3_IF_PREPARED_ELSE_S1 = -6;
constexpr int S3_IF_PENDING_ELSE_S2 = -7;
constexpr int S1_IF_NOT_PENDING = -8;  // S1 when no result is pending, else unchanged

struct StmtTransition {
    int function;
    StateMask states;
    StmtCond when;
    // Either a state or a computed target; resolve_stmt_target turns it into the state that is
    // stored.
    int next;
};

// success and failure are exact opposites, so a pair of rows using them covers both outcomes of a
// call.
bool success(const StmtCall& c) {
    return c.arg1 != 0;
}
bool failure(const StmtCall& c) {
    return c.arg1 == 0;
}
// Each case of need_data is also a success. In the execution rows it must therefore come before
// success, or a call still waiting for data would go to S4 or S5 instead of S8.
bool need_data(const StmtCall& c) {
    return c.arg1 != 0 && c.arg2 != 0;
}
bool success_no_need(const StmtCall& c) {
    return c.arg1 != 0 && c.arg2 == 0;
}

// A prepared query goes from S1 to S3 on SQLPrepare, to S5 on SQLExecute, to S6 on SQLFetch and
// back to S3 on SQLCloseCursor, ready to run again. The same query through SQLExecDirect goes from
// S1 to S5 and S6, and closing returns it to S1 because the prepared flag is 0. For
// SQLMoreResults, the row for the end of the results must come before the two success rows.
const StmtTransition stmt_transitions[] = {
    {SQL_API_SQLALLOCHANDLE, range(0, 12), nullptr, STATE_S1},
    {SQL_API_SQLFREEHANDLE, range(0, 12), nullptr, STATE_S0},
    {SQL_API_SQLCANCEL, range(STATE_S8, STATE_S10), nullptr, ORIGIN},
    {SQL_API_SQLCANCEL, st({STATE_S11, STATE_S12}), nullptr, STATE_S12},
    // SQLExecDirect (success, need data); the prepared flag is cleared first.
    {SQL_API_SQLEXECDIRECT, range(STATE_S1, STATE_S3), failure, STATE_S1},
    {SQL_API_SQLEXECDIRECT, range(STATE_S1, STATE_S4), need_data, ENTER_S8},
    {SQL_API_SQLEXECDIRECT, range(STATE_S1, STATE_S4), success, S5_IF_PENDING_ELSE_S4},
    {SQL_API_SQLEXECDIRECT, st({STATE_S4}), failure, S1_IF_NOT_PENDING},
    // SQLExecute (success, need data).
    {SQL_API_SQLEXECUTE, st({STATE_S2, STATE_S3, STATE_S4}), need_data, ENTER_S8},
    {SQL_API_SQLEXECUTE, st({STATE_S2}), nullptr, S5_IF_PENDING_ELSE_S4},
    {SQL_API_SQLEXECUTE, st({STATE_S3}), nullptr, STATE_S5},
    {SQL_API_SQLEXECUTE, st({STATE_S4}), failure, STATE_S2},
    {SQL_API_SQLEXECUTE, st({STATE_S4}), success, S5_IF_PENDING_ELSE_S4},
    {FN_FETCH, st({STATE_S5}), nullptr, STATE_S6},
    // SQLFreeStmt (option): only SQL_CLOSE changes the state.
    {SQL_API_SQLFREESTMT, st({STATE_S4}), [](const StmtCall& c) { return c.arg1 == SQL_CLOSE; },
     S2_IF_PREPARED_ELSE_S1},
    {SQL_API_SQLFREESTMT, range(STATE_S5, STATE_S7),
     [](const StmtCall& c) { return c.arg1 == SQL_CLOSE; }, S3_IF_PREPARED_ELSE_S1},
    // SQLPrepare (success): success sets the prepared flag.
    {SQL_API_SQLPREPARE, range(STATE_S1, STATE_S4), failure, STATE_S1},
    {SQL_API_SQLPREPARE, range(STATE_S1, STATE_S4), success, S3_IF_PENDING_ELSE_S2},
    // Catalog functions (success): success clears the prepared flag.
    {FN_CATALOG, range(STATE_S1, STATE_S4), success, STATE_S5},
    {FN_CATALOG, range(STATE_S2, STATE_S4), failure, STATE_S1},
    // SQLParamData (success, need data).
    {SQL_API_SQLPARAMDATA, st({STATE_S8, STATE_S10}), need_data, STATE_S9},
    {SQL_API_SQLPARAMDATA, st({STATE_S8, STATE_S10}), failure, ORIGIN},
    {SQL_API_SQLPARAMDATA, st({STATE_S10}), success_no_need, S5_IF_PENDING_ELSE_S4},
    // SQLPutData (success).
    {SQL_API_SQLPUTDATA, st({STATE_S9, STATE_S10}), success, STATE_S10},
    {SQL_API_SQLPUTDATA, st({STATE_S9, STATE_S10}), failure, ORIGIN},
    {SQL_API_SQLEXTENDEDFETCH, st({STATE_S5}), nullptr, STATE_S7},
    // SQLMoreResults (success, last, has result set, no data).
    {SQL_API_SQLMORERESULTS, range(STATE_S4, STATE_S7),
     [](const StmtCall& c) { return c.arg2 != 0 && c.arg4 != 0; }, S2_IF_PREPARED_ELSE_S1},
    {SQL_API_SQLMORERESULTS, range(STATE_S4, STATE_S7),
     [](const StmtCall& c) { return success(c) && c.arg3 != 0; }, STATE_S5},
    {SQL_API_SQLMORERESULTS, range(STATE_S4, STATE_S7), success, STATE_S4},
    {SQL_API_SQLCLOSECURSOR, range(STATE_S5, STATE_S7), nullptr, S3_IF_PREPARED_ELSE_S1},
    // Data-at-execution ended by a failed execution (parameter module).
    {STATE_EVENT_DATA_AT_EXEC_FAILED, range(0, 12), nullptr, ORIGIN},
};

// Finds the state to go back to when data-at-execution is cancelled or fails. A direct execution
// has no prepared text to keep, so it returns to S1; otherwise the statement is still prepared and
// goes to S3 if it has results, else to S2. It relies on the operation recorded by ENTER_S8.
int origin_state(const Handle_Stmt* stmt) {
    if (stmt->need_data_entered_from_op == SQL_API_SQLEXECDIRECT) return STATE_S1;
    return stmt->results_pending ? STATE_S3 : STATE_S2;
}

// Maps a row's target to a real state without storing it. Plain states pass through the default
// case. ENTER_S8 also writes to the handle, so this must be called once, and just for the row
// being applied.
int resolve_stmt_target(Handle_Stmt* stmt, int next, int function) {
    switch (next) {
        case ORIGIN:
            return origin_state(stmt);
        case ENTER_S8:
            stmt->need_data_entered_from_op = function;
            // Still the old state, because the caller assigns the returned S8 only after this
            // function ends.
            stmt->need_data_entered_from_state = stmt->state;
            return STATE_S8;
        case S5_IF_PENDING_ELSE_S4:
            return stmt->results_pending ? STATE_S5 : STATE_S4;
        case S2_IF_PREPARED_ELSE_S1:
            return stmt->prepared == 1 ? STATE_S2 : STATE_S1;
        case S3_IF_PREPARED_ELSE_S1:
            return stmt->prepared == 1 ? STATE_S3 : STATE_S1;
        case S3_IF_PENDING_ELSE_S2:
            return stmt->results_pending ? STATE_S3 : STATE_S2;
        case S1_IF_NOT_PENDING:
            return stmt->results_pending ? stmt->state : STATE_S1;
        default:
            return next;
    }
}

}  // namespace

// --- Exported transition functions -------------------------------------------

int env_state_transition(int do_change, Handle_Env* env, int function, int arg1) {
    // Without a handle there is no header to post a diagnostic on, so the call just fails.
    if (!env) return -1;
    EnvCall call{env, arg1};
    for (const EnvRefusal& r : env_refusals) {
        if (r.function == function && in(r.states, env->state) && (!r.when || r.when(call))) {
            refuse(env->error_header, r.error);
            return -1;
        }
    }
    // The refusals above are checked in both modes. With do_change 0 the call is a pure question;
    // with 1 it is checked again before anything is applied.
    if (!do_change) return 0;
    for (const EnvTransition& t : env_transitions) {
        if (t.function != function || t.handle_type != arg1 || !in(t.states, env->state)) continue;
        env->connection_count += t.count_change;
        // Keeps a surplus release from leaving a negative count, which would miss the test for 0
        // below.
        if (env->connection_count < 0) env->connection_count = 0;
        if (t.next >= 0) env->state = t.next;
        // Runs after the count has changed: releasing the only connection takes it from 1 to 0 and
        // the environment from E2 to E1.
        if (env->state == STATE_E2 && env->connection_count == 0) env->state = STATE_E1;
        break;
    }
    return 0;
}

int dbc_state_transition(int do_change, Handle_Dbc* dbc, int function, int arg1) {
    if (!dbc) return -1;
    // Allocating and releasing a connection is first the environment's business.
    bool env_event = (function == SQL_API_SQLALLOCHANDLE || function == SQL_API_SQLFREEHANDLE) &&
                     arg1 == SQL_HANDLE_DBC;
    // On refusal the diagnostic is on the environment, and the connection gets just the error
    // code. With do_change 1 the environment is updated here, before the connection's own tables;
    // dbc_refusals has no row for allocating or releasing, so the connection cannot refuse
    // afterwards and leave the environment's count wrong.
    if (env_event && env_state_transition(do_change, dbc->env, function, arg1) != 0) {
        SetReturnCode(dbc->error_header, SQL_ERROR);
        return -1;
    }
    // SQLConnect is not checked itself: it performs SQLDriverConnect's rows.
    if (function == SQL_API_SQLCONNECT) function = SQL_API_SQLDRIVERCONNECT;
    // Built from the original arg1; the conditions of both tables read it, and they see the
    // connection's live state and counts through the pointer.
    DbcCall call{dbc, arg1};
    for (const DbcRefusal& r : dbc_refusals) {
        if (r.function == function && in(r.states, dbc->state) && (!r.when || r.when(call))) {
            refuse(dbc->error_header, r.error);
            return -1;
        }
    }
    if (!do_change) return 0;
    for (const DbcTransition& t : dbc_transitions) {
        if (t.function != function || !in(t.states, dbc->state) || (t.when && !t.when(call)))
            continue;
        // Decided before the effect runs, from the number of statements the connection has at that
        // moment.
        if (t.next == C4_IF_NO_STATEMENTS_ELSE_C5)
            dbc->state = dbc->statement_count == 0 ? STATE_C4 : STATE_C5;
        else if (t.next != KEEP)
            dbc->state = t.next;
        // The state has already moved, so an effect that fails leaves the new state in place and
        // is reported through the result. The function returns within the first matching row, so
        // at most one effect runs per call.
        int rc = t.effect ? t.effect(dbc, arg1) : 0;
        // The effect has posted its own diagnostic, so only the return code is set here; calling
        // refuse would add a second one.
        if (rc == SQL_ERROR) {
            SetReturnCode(dbc->error_header, SQL_ERROR);
            return -1;
        }
        return rc == SQL_SUCCESS_WITH_INFO ? 1 : 0;
    }
    return 0;
}

// The statement refusal for a call, or null when it is allowed.
// The rows of stmt_refusals that can apply to each function, in table order:
// SQLGetData and SQLFetch are checked once per column and row, so the table is
// not searched whole for them.
constexpr int INDEXED_FUNCTIONS = 2048;
using RefusalIndex = std::array<std::vector<const StmtRefusal*>, INDEXED_FUNCTIONS>;

// The index is built on the first call and kept until the program ends. C++ guarantees that a
// local static is initialized once even when several threads arrive together, and after that it is
// only read. The stored pointers stay valid because the table is static too.
static const RefusalIndex& refusal_index() {
    static const std::unique_ptr<const RefusalIndex> index = [] {
        auto by_function = std::make_unique<RefusalIndex>();
        // The inner loop walks the rows in table order, so each list keeps the first-match rule.
        // Group rows are expanded here: the list for SQLFetch holds the three FN_FETCH rows.
        for (int fn = 0; fn < INDEXED_FUNCTIONS; ++fn)
            for (const StmtRefusal& r : stmt_refusals)
                if (function_matches(r.function, fn)) (*by_function)[size_t(fn)].push_back(&r);
        return by_function;
    }();
    return *index;
}

// Returns a pointer into the static table, so the caller need not copy or free it. It changes
// nothing on the handle.
static const DiagText* stmt_refusal(const StmtCall& call, int function) {
    auto applies = [&](const StmtRefusal& r) {
        return in(r.states, call.stmt->state) && (!r.when || r.when(call));
    };
    // Identifiers outside the index take the full search below, which applies the same test in the
    // same order and so gives the same answer, only more slowly.
    if (function >= 0 && function < INDEXED_FUNCTIONS) {
        for (const StmtRefusal* r : refusal_index()[size_t(function)])
            if (applies(*r)) return &r->error;
        return nullptr;
    }
    for (const StmtRefusal& r : stmt_refusals)
        if (function_matches(r.function, function) && applies(r)) return &r.error;
    return nullptr;
}

int stmt_state_transition(int do_change, Handle_Stmt* stmt, int function, int arg1, int arg2,
                          int arg3, int arg4) {
    // A null handle has no header for a diagnostic, so -1 is the only sign of the failure.
    if (!stmt) return -1;
    StmtCall call{stmt, arg1, arg2, arg3, arg4};
    if (const DiagText* error = stmt_refusal(call, function)) {
        refuse(stmt->error_header, *error);
        return -1;
    }
    if (!do_change) return 0;
    Handle_Dbc* dbc = stmt->dbc;
    int rc = 0;
    // The connection moves first, and its result is held in rc while the statement's own rows are
    // still applied. Allocating a first statement thus takes the connection from C4 to C5 and the
    // statement to S1 in one call.
    if (function == SQL_API_SQLALLOCHANDLE && dbc) {
        rc = dbc_state_transition(1, dbc, SQL_API_SQLALLOCHANDLE, SQL_HANDLE_STMT);
    } else if (function == SQL_API_SQLFREEHANDLE) {
        // The statement's four descriptors go to D0 along with it; null pointers are skipped, so a
        // partly built statement can be released.
        for (Handle_Desc* d : {stmt->app_row, stmt->app_param, stmt->imp_row, stmt->imp_param})
            if (d) (void)desc_state_transition(1, d, SQL_API_SQLFREEHANDLE, SQL_HANDLE_STMT);
        if (dbc) rc = dbc_state_transition(1, dbc, SQL_API_SQLFREEHANDLE, SQL_HANDLE_STMT);
    } else if (function == SQL_API_SQLCLOSECURSOR && dbc) {
        // In autocommit mode with a transaction open, this event commits and returns the
        // connection to C5. Otherwise no row matches and the connection is unchanged.
        rc = dbc_state_transition(1, dbc, STATE_EVENT_CURSOR_CLOSED);
    } else if (function == SQL_API_SQLEXECDIRECT) {
        // Cleared whatever the outcome, since the direct text replaces the prepared one. A later
        // close then leads to S1 instead of S2 or S3.
        stmt->prepared = 0;
    } else if (function == SQL_API_SQLCANCEL &&
               (stmt->state == STATE_S11 || stmt->state == STATE_S12)) {
        // Set just for the asynchronous states; cancelling in S8 to S10 is handled by the ORIGIN
        // row alone. The state is tested before the table below changes it.
        stmt->cancel_has_been_set = 1;
    }
    for (const StmtTransition& t : stmt_transitions) {
        if (!function_matches(t.function, function) || !in(t.states, stmt->state) ||
            (t.when && !t.when(call)))
            continue;
        if (function == SQL_API_SQLPREPARE && success(call)) stmt->prepared = 1;
        // The target is worked out completely before the assignment, because resolving it may read
        // or record the old state.
        stmt->state = resolve_stmt_target(stmt, t.next, function);
        if (function_matches(FN_CATALOG, function) && success(call)) stmt->prepared = 0;
        break;
    }
    // A failed connection step is reported even though the statement's state has been updated. A
    // result of 1 from the connection becomes 0 here.
    return rc < 0 ? -1 : 0;
}

int desc_state_transition(int do_change, Handle_Desc* desc, int function, int arg1, int arg2) {
    if (!desc) return -1;
    (void)arg2;
    // Calls on a descriptor are checked against the owning statement's state;
    // an explicit descriptor has no statement and is never refused.
    if (function_matches(FN_GETDESC, function) || function_matches(FN_SETDESC, function)) {
        // Field and record calls change no state, so with or without do_change they end in this
        // block.
        if (!desc->stmt) return 0;
        // Passing the type as arg1 lets the is_ird rows single out the implementation row
        // descriptor: in S1, reading it gives HY010, while reading an application descriptor is
        // allowed.
        StmtCall call{desc->stmt, desc->desc_type, 0, 0, 0};
        if (const DiagText* error = stmt_refusal(call, function)) {
            // The statement's state decides, but the error goes on the descriptor, the handle the
            // application called with.
            refuse(desc->error_header, *error);
            return -1;
        }
        return 0;
    }
    if (!do_change) return 0;
    // A nonzero arg1 marks a descriptor allocated implicitly with a statement, zero one the
    // application allocated explicitly.
    if (function == SQL_API_SQLALLOCHANDLE)
        desc->state = arg1 ? STATE_D1i : STATE_D1e;
    else if (function == SQL_API_SQLFREEHANDLE)
        desc->state = STATE_D0;
    return 0;
}
