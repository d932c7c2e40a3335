// Statement attributes: SQLGetStmtAttr(W), SQLSetStmtAttr(W), the ODBC 2
// SQLGetStmtOption / SQLSetStmtOption and SQLSetScrollOptions.
//
// Every value travels as a 64-bit integer: a get writes 8 bytes (32-bit
// fields sign-extended) and reports the length 8; a set takes the value
// from ValuePtr itself (the low 32 bits for 32-bit fields). The array and
// binding attributes live in the statement's current descriptors, so they
// are written through to the ARD, APD, IRD or IPD in use.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>

#include "odbc/call_info.h"
#include "odbc/frame.h"
#include "odbc/handles.h"

namespace {

// Both ids are accepted in either direction: a set changes nothing and a get reports 0, so an
// application that sends them does not receive HY096.
constexpr SQLINTEGER ATTR_IGNORED_1 = 1227;
constexpr SQLINTEGER ATTR_IGNORED_2 = 1228;

// Keeps the whole pointer-sized value with its sign, which the row limit check needs: -4294967296
// is negative here, while as_int would make it 0.
SQLLEN as_number(SQLPOINTER value) {
    return static_cast<SQLLEN>(reinterpret_cast<intptr_t>(value));
}
// Cutting to uint32_t first makes the upper half irrelevant, so it does not matter whether the
// application sign-extended the value: 0x00000000FFFFFFFF and 0xFFFFFFFFFFFFFFFF both give -1.
int as_int(SQLPOINTER value) {
    return static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value)));
}
// Lets pointer attributes leave SQLGetStmtAttr_ through the same integer write as the numeric
// ones; a null pointer reads as 0.
SQLLEN from_pointer(const void* p) {
    return static_cast<SQLLEN>(reinterpret_cast<intptr_t>(p));
}

// Makes `value` (an application descriptor, or null for the implicit one)
// the statement's current descriptor in `*current`. Only a descriptor the
// application allocated on the same connection, or the statement's own
// implicit one, may be used.
SQLRETURN set_app_desc(Handle_Stmt* stmt, Handle_Desc** current, Handle_Desc* implicit,
                       SQLPOINTER value) {
    // The statement's own implicit descriptor must be recognised before the checks below, because
    // the implicit test would otherwise refuse it with HY017. Passing null is how an application
    // detaches its own descriptor.
    if (!value || value == implicit) {
        *current = implicit;
        return SQL_SUCCESS;
    }
    Handle_Desc* desc = as_desc(value);
    // On a refusal `*current` is left alone, so the statement goes on using the descriptor it had.
    if (!desc || desc->dbc != stmt->dbc) return POST_ERROR(stmt->error_header, SQL_ERROR_HY024);
    // The statement's own implicit descriptor returned above, so an implicit one seen here belongs
    // elsewhere and must not be shared.
    if (desc->implicit) return POST_ERROR(stmt->error_header, SQL_ERROR_HY017);
    *current = desc;
    return SQL_SUCCESS;
}

}  // namespace

// Stores one attribute without checking the statement's state; the entry points reach it through
// checked_set, which does. The length argument is ignored because no attribute here is text.
SQLRETURN SQLSetStmtAttr_(Handle_Stmt* stmt, SQLINTEGER attribute, SQLPOINTER value,
                          SQLINTEGER /*length*/) {
    // The current descriptors are read anew on each call. After SQL_ATTR_APP_ROW_DESC or
    // SQL_ATTR_APP_PARAM_DESC switches one, later sets go to the new descriptor, while values set
    // before the switch stay in the old one.
    Handle_Desc* ard = stmt->cur_app_row;
    Handle_Desc* apd = stmt->cur_app_param;
    Handle_Desc* ird = stmt->cur_imp_row;
    Handle_Desc* ipd = stmt->cur_imp_param;
    const int n = as_int(value);
    switch (attribute) {
        case SQL_ATTR_CURSOR_SENSITIVITY:
            stmt->sensitivity = n;
            break;
        case SQL_ATTR_CURSOR_SCROLLABLE:
            stmt->scrollable = n;
            break;
        case SQL_ATTR_QUERY_TIMEOUT:
            stmt->query_timeout = n;
            break;
        case SQL_ATTR_MAX_ROWS:
            // The sign is tested on the full value, before the cut to 32 bits. A negative limit is
            // replaced by 0 and reported with 01S02 instead of being stored.
            if (as_number(value) < 0) {
                stmt->set_max_rows = 0;
                return POST_ERROR(stmt->error_header, SQL_ERROR_01S02);
            }
            stmt->set_max_rows = n;
            break;
        case SQL_ATTR_NOSCAN:
            stmt->noscan = n;
            break;
        case SQL_ATTR_MAX_LENGTH:
            stmt->max_length = n;
            break;
        // Switching it off is accepted without storing anything, since async_enable is never
        // written here.
        case SQL_ATTR_ASYNC_ENABLE:
            // Asynchronous execution is switched on through the connection only.
            if (n == SQL_ASYNC_ENABLE_ON) return POST_ERROR(stmt->error_header, SQL_ERROR_HYC00);
            break;
        case SQL_ATTR_ROW_BIND_TYPE:
            ard->bind_type = n;
            break;
        case SQL_ATTR_CURSOR_TYPE:
            // The cursor type overrides related attributes, so the order of calls matters: a
            // concurrency set before a static cursor type is replaced by read only, while one set
            // after it stays.
            stmt->cursor_type = n;
            switch (n) {
                case SQL_CURSOR_FORWARD_ONLY:
                case SQL_CURSOR_DYNAMIC:
                    stmt->concurrency = SQL_CONCUR_READ_ONLY;
                    stmt->scrollable = SQL_NONSCROLLABLE;
                    stmt->sensitivity = SQL_INSENSITIVE;
                    break;
                // Unlike the other listed types, this one keeps the concurrency the application
                // chose, so an updatable setting survives.
                case SQL_CURSOR_KEYSET_DRIVEN:
                    stmt->scrollable = SQL_SCROLLABLE;
                    stmt->sensitivity = SQL_SENSITIVE;
                    break;
                case SQL_CURSOR_STATIC:
                    stmt->concurrency = SQL_CONCUR_READ_ONLY;
                    stmt->scrollable = SQL_SCROLLABLE;
                    stmt->sensitivity = SQL_INSENSITIVE;
                    break;
                // An unlisted value is stored as it came and leaves concurrency, scrollability and
                // sensitivity as they were.
                default:
                    break;
            }
            break;
        case SQL_ATTR_CONCURRENCY:
            stmt->concurrency = n;
            break;
        case SQL_ATTR_KEYSET_SIZE:
            stmt->keyset_size = n;
            break;
        // Held apart from array_size, which SQL_ATTR_ROW_ARRAY_SIZE sets: changing one of the two
        // leaves the other as it was, and each has its own case in the get.
        case SQL_ROWSET_SIZE:
            ard->rowset_size = n;
            break;
        case SQL_ATTR_SIMULATE_CURSOR:
            stmt->simulate_cursor = n;
            break;
        case SQL_ATTR_RETRIEVE_DATA:
            stmt->retrieve_data = n;
            break;
        case SQL_ATTR_USE_BOOKMARKS:
            stmt->use_bookmarks = n;
            break;
        // The row number comes from the cursor's position, so a set succeeds without changing it.
        case SQL_ATTR_ROW_NUMBER:
            break;
        case SQL_ATTR_ENABLE_AUTO_IPD:
            stmt->enable_auto_ipd = n;
            break;
        // Only the pointer is kept, not what it points to, so the application must keep that
        // memory valid for as long as it is used. The same holds for the other pointer attributes
        // below.
        case SQL_ATTR_FETCH_BOOKMARK_PTR:
            stmt->current_bookmark = value;
            break;
        case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
            apd->bind_offset_ptr = static_cast<SQLLEN*>(value);
            break;
        case SQL_ATTR_PARAM_BIND_TYPE:
            apd->bind_type = n;
            break;
        // array_status_ptr has two roles: in an application descriptor it is the operation array
        // the application fills in, in an implementation descriptor the status array the driver
        // reports through. Mixing up apd and ipd here would make the driver write over the
        // application's input.
        case SQL_ATTR_PARAM_OPERATION_PTR:
            apd->array_status_ptr = static_cast<SQLUSMALLINT*>(value);
            break;
        case SQL_ATTR_PARAM_STATUS_PTR:
            ipd->array_status_ptr = static_cast<SQLUSMALLINT*>(value);
            break;
        case SQL_ATTR_PARAMS_PROCESSED_PTR:
            ipd->rows_processed_ptr = static_cast<SQLULEN*>(value);
            break;
        case SQL_ATTR_PARAMSET_SIZE:
            apd->array_size = n;
            break;
        case SQL_ATTR_ROW_BIND_OFFSET_PTR:
            ard->bind_offset_ptr = static_cast<SQLLEN*>(value);
            break;
        case SQL_ATTR_ROW_OPERATION_PTR:
            ard->array_status_ptr = static_cast<SQLUSMALLINT*>(value);
            break;
        // The row side follows the same split: operations in the ARD, statuses and the fetched
        // count in the IRD.
        case SQL_ATTR_ROW_STATUS_PTR:
            ird->array_status_ptr = static_cast<SQLUSMALLINT*>(value);
            break;
        case SQL_ATTR_ROWS_FETCHED_PTR:
            ird->rows_processed_ptr = static_cast<SQLULEN*>(value);
            break;
        case SQL_ATTR_ROW_ARRAY_SIZE:
            ard->array_size = n;
            break;
        case SQL_ATTR_APP_ROW_DESC:
            // Returns directly, because set_app_desc can refuse the descriptor and its result must
            // reach the caller. The implicit descriptor passed along is the one that null
            // restores.
            return set_app_desc(stmt, &stmt->cur_app_row, stmt->app_row, value);
        case SQL_ATTR_APP_PARAM_DESC:
            return set_app_desc(stmt, &stmt->cur_app_param, stmt->app_param, value);
        case SQL_ATTR_METADATA_ID:
            stmt->metadata_id = n;
            break;
        case ATTR_IGNORED_1:
        case ATTR_IGNORED_2:
            break;
        default:  // the implementation descriptors are read only
            return POST_ERROR(stmt->error_header, SQL_ERROR_HY096);
    }
    return SQL_SUCCESS;
}

// Collects the value in one SQLLEN and stores it at the end, so a failing call leaves the caller's
// buffer and length untouched. The state check belongs to checked_get.
SQLRETURN SQLGetStmtAttr_(Handle_Stmt* stmt, SQLINTEGER attribute, SQLPOINTER value,
                          SQLINTEGER /*buffer_length*/, SQLINTEGER* string_length) {
    const Handle_Desc* ard = stmt->cur_app_row;
    const Handle_Desc* apd = stmt->cur_app_param;
    const Handle_Desc* ird = stmt->cur_imp_row;
    const Handle_Desc* ipd = stmt->cur_imp_param;
    // Starts at 0 so that the ignored attributes, which assign nothing, report 0.
    SQLLEN v = 0;
    switch (attribute) {
        case SQL_ATTR_CURSOR_SENSITIVITY:
            v = stmt->sensitivity;
            break;
        case SQL_ATTR_CURSOR_SCROLLABLE:
            v = stmt->scrollable;
            break;
        case SQL_ATTR_QUERY_TIMEOUT:
            v = stmt->query_timeout;
            break;
        case SQL_ATTR_MAX_ROWS:
            v = stmt->set_max_rows;
            break;
        case SQL_ATTR_NOSCAN:
            v = stmt->noscan;
            break;
        case SQL_ATTR_MAX_LENGTH:
            v = stmt->max_length;
            break;
        case SQL_ATTR_ASYNC_ENABLE:
            v = stmt->async_enable;
            break;
        case SQL_ATTR_ROW_BIND_TYPE:
            v = ard->bind_type;
            break;
        case SQL_ATTR_CURSOR_TYPE:
            v = stmt->cursor_type;
            break;
        case SQL_ATTR_CONCURRENCY:
            v = stmt->concurrency;
            break;
        case SQL_ATTR_KEYSET_SIZE:
            v = stmt->keyset_size;
            break;
        case SQL_ROWSET_SIZE:
            v = ard->rowset_size;
            break;
        case SQL_ATTR_SIMULATE_CURSOR:
            v = stmt->simulate_cursor;
            break;
        case SQL_ATTR_RETRIEVE_DATA:
            v = stmt->retrieve_data;
            break;
        case SQL_ATTR_USE_BOOKMARKS:
            v = stmt->use_bookmarks;
            break;
        case SQL_ATTR_ROW_NUMBER:
            v = stmt->row_number;
            break;
        case SQL_ATTR_ENABLE_AUTO_IPD:
            v = stmt->enable_auto_ipd;
            break;
        case SQL_ATTR_FETCH_BOOKMARK_PTR:
            v = from_pointer(stmt->current_bookmark);
            break;
        case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
            v = from_pointer(apd->bind_offset_ptr);
            break;
        case SQL_ATTR_PARAM_BIND_TYPE:
            v = apd->bind_type;
            break;
        case SQL_ATTR_PARAM_OPERATION_PTR:
            v = from_pointer(apd->array_status_ptr);
            break;
        case SQL_ATTR_PARAM_STATUS_PTR:
            v = from_pointer(ipd->array_status_ptr);
            break;
        case SQL_ATTR_PARAMS_PROCESSED_PTR:
            v = from_pointer(ipd->rows_processed_ptr);
            break;
        case SQL_ATTR_PARAMSET_SIZE:
            v = apd->array_size;
            break;
        case SQL_ATTR_ROW_BIND_OFFSET_PTR:
            v = from_pointer(ard->bind_offset_ptr);
            break;
        case SQL_ATTR_ROW_OPERATION_PTR:
            v = from_pointer(ard->array_status_ptr);
            break;
        case SQL_ATTR_ROW_STATUS_PTR:
            v = from_pointer(ird->array_status_ptr);
            break;
        case SQL_ATTR_ROWS_FETCHED_PTR:
            v = from_pointer(ird->rows_processed_ptr);
            break;
        case SQL_ATTR_ROW_ARRAY_SIZE:
            v = ard->array_size;
            break;
        // Reports the descriptor in use, which is the implicit one until the application sets its
        // own.
        case SQL_ATTR_APP_ROW_DESC:
            v = from_pointer(stmt->cur_app_row);
            break;
        case SQL_ATTR_APP_PARAM_DESC:
            v = from_pointer(stmt->cur_app_param);
            break;
        // The implementation descriptors can be read here but not set: SQLSetStmtAttr_ has no case
        // for them and answers HY096.
        case SQL_ATTR_IMP_ROW_DESC:
            v = from_pointer(stmt->cur_imp_row);
            break;
        case SQL_ATTR_IMP_PARAM_DESC:
            v = from_pointer(stmt->cur_imp_param);
            break;
        case SQL_ATTR_METADATA_ID:
            v = stmt->metadata_id;
            break;
        case ATTR_IGNORED_1:
        case ATTR_IGNORED_2:
            break;
        // An attribute without a case gets a second chance: call_count_attribute fills `v` when it
        // knows the id, and only its refusal becomes HY096.
        default:
            if (!odbc::call_count_attribute(stmt, attribute, &v))
                return POST_ERROR(stmt->error_header, SQL_ERROR_HY096);
    }
    // Eight bytes are written whatever the attribute, so a caller with a smaller variable has to
    // read into a SQLLEN first, as SQLGetStmtOption does. With a null value only the length is
    // reported.
    if (value) *static_cast<SQLLEN*>(value) = v;
    if (string_length) *string_length = sizeof(SQLLEN);
    return SQL_SUCCESS;
}

namespace {

// The set call after the frame's first steps: state check, work, transition.
SQLRETURN checked_set(Handle_Stmt* stmt, SQLINTEGER attribute, SQLPOINTER value,
                      SQLINTEGER length) {
    // Phase 0 asks whether the call is allowed in the statement's present state, and must come
    // before any attribute is changed.
    if (stmt_state_transition(0, stmt, SQL_API_SQLSETSTMTATTR, attribute) != 0) return SQL_ERROR;
    SQLRETURN rc = SQLSetStmtAttr_(stmt, attribute, value, length);
    // Phase 1 moves the state on and runs only after success, so a refused attribute leaves the
    // state where it was.
    if (SQL_SUCCEEDED(rc) && stmt_state_transition(1, stmt, SQL_API_SQLSETSTMTATTR, attribute) != 0)
        return SQL_ERROR;
    return rc;
}

// A get has only the phase 0 check; no transition follows, because reading an attribute does not
// move the statement to another state.
SQLRETURN checked_get(Handle_Stmt* stmt, SQLINTEGER attribute, SQLPOINTER value,
                      SQLINTEGER buffer_length, SQLINTEGER* string_length) {
    if (stmt_state_transition(0, stmt, SQL_API_SQLGETSTMTATTR, attribute) != 0) return SQL_ERROR;
    return SQLGetStmtAttr_(stmt, attribute, value, buffer_length, string_length);
}

// Common entry of the exported functions. It turns the handle into a statement, runs the opening
// steps and then `work`, all inside guarded with the statement's error header.
template <typename Work>
SQLRETURN stmt_frame(SQLHSTMT handle, int function, Work&& work) {
    Handle_Stmt* stmt = as_stmt(handle);
    // This has to come before guarded, which needs the error header of a real statement; with a
    // bad handle there is nowhere to post a diagnostic.
    if (!stmt) return SQL_INVALID_HANDLE;
    return guarded(stmt->error_header, [&]() -> SQLRETURN {
        SQLRETURN rc;
        // A true result means the call is already decided: `rc` holds the answer and `work` must
        // not run.
        if (begin_stmt_call(stmt, function, &rc)) return rc;
        return work(stmt);
    });
}

// ODBC 2 options and the attributes they stand for.
struct OptionMap {
    SQLUSMALLINT option;
    SQLINTEGER attribute;
};
// Serves two purposes: it translates options for mapped_attribute, and its membership tells
// is_32bit_option which options are known. A new 32-bit option needs a row here, or its get would
// write 8 bytes.
constexpr OptionMap stmt_attr_map[] = {
    {SQL_ASYNC_ENABLE, SQL_ATTR_ASYNC_ENABLE},   {SQL_BIND_TYPE, SQL_ATTR_ROW_BIND_TYPE},
    {SQL_CONCURRENCY, SQL_ATTR_CONCURRENCY},     {SQL_CURSOR_TYPE, SQL_ATTR_CURSOR_TYPE},
    {SQL_KEYSET_SIZE, SQL_ATTR_KEYSET_SIZE},     {SQL_MAX_LENGTH, SQL_ATTR_MAX_LENGTH},
    {SQL_MAX_ROWS, SQL_ATTR_MAX_ROWS},           {SQL_NOSCAN, SQL_ATTR_NOSCAN},
    {SQL_QUERY_TIMEOUT, SQL_ATTR_QUERY_TIMEOUT}, {SQL_RETRIEVE_DATA, SQL_ATTR_RETRIEVE_DATA},
    {SQL_ROWSET_SIZE, SQL_ROWSET_SIZE},          {SQL_SIMULATE_CURSOR, SQL_ATTR_SIMULATE_CURSOR},
    {SQL_USE_BOOKMARKS, SQL_ATTR_USE_BOOKMARKS},
};

// ODBC 2 applications pass 32-bit buffers for the options, except for the
// four counts that became 64-bit; writing 8 bytes into the others would run
// past the application's variable.
bool is_32bit_option(SQLUSMALLINT option) {
    switch (option) {
        case SQL_KEYSET_SIZE:
        case SQL_MAX_LENGTH:
        case SQL_MAX_ROWS:
        case SQL_ROWSET_SIZE:
            return false;
        default:
            for (const OptionMap& m : stmt_attr_map)
                if (m.option == option) return true;
            return false;
    }
}

SQLINTEGER mapped_attribute(SQLUSMALLINT option) {
    for (const OptionMap& m : stmt_attr_map)
        if (m.option == option) return m.attribute;
    // An option without a row is passed on under its own number, so that the attribute switch
    // decides whether it exists.
    return option;
}

}  // namespace

// The narrow and the wide form do the same work, since the attributes are numbers and pointers and
// there is no text to convert.
extern "C" SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value,
                                            SQLINTEGER length) {
    return stmt_frame(handle, SQL_API_SQLSETSTMTATTR, [&](Handle_Stmt* stmt) {
        return checked_set(stmt, attribute, value, length);
    });
}

extern "C" SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT handle, SQLINTEGER attribute,
                                             SQLPOINTER value, SQLINTEGER length) {
    return stmt_frame(handle, SQL_API_SQLSETSTMTATTR, [&](Handle_Stmt* stmt) {
        return checked_set(stmt, attribute, value, length);
    });
}

extern "C" SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value,
                                            SQLINTEGER buffer_length, SQLINTEGER* string_length) {
    return stmt_frame(handle, SQL_API_SQLGETSTMTATTR, [&](Handle_Stmt* stmt) {
        return checked_get(stmt, attribute, value, buffer_length, string_length);
    });
}

extern "C" SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT handle, SQLINTEGER attribute,
                                             SQLPOINTER value, SQLINTEGER buffer_length,
                                             SQLINTEGER* string_length) {
    return stmt_frame(handle, SQL_API_SQLGETSTMTATTR, [&](Handle_Stmt* stmt) {
        return checked_get(stmt, attribute, value, buffer_length, string_length);
    });
}

// The value arrives by value and is passed on in pointer form, the way SQLSetStmtAttr_ expects to
// find it. The options have no length, hence the 0.
extern "C" SQLRETURN SQL_API SQLSetStmtOption(SQLHSTMT handle, SQLUSMALLINT option, SQLULEN value) {
    return stmt_frame(handle, SQL_API_SQLSETSTMTATTR, [&](Handle_Stmt* stmt) {
        return checked_set(stmt, mapped_attribute(option), reinterpret_cast<SQLPOINTER>(value), 0);
    });
}

extern "C" SQLRETURN SQL_API SQLGetStmtOption(SQLHSTMT handle, SQLUSMALLINT option,
                                              SQLPOINTER value) {
    return stmt_frame(handle, SQL_API_SQLGETSTMTATTR, [&](Handle_Stmt* stmt) -> SQLRETURN {
        // The bookmark of the current row is column 0, read by the data
        // retrieval of the fetch module, which this build does not have.
        if (option == SQL_GET_BOOKMARK) {
            // The state is checked as for SQLGetData, so a call made in the wrong state gets the
            // state error before the "not supported" one.
            if (stmt_state_transition(0, stmt, SQL_API_SQLGETDATA) != 0) return SQL_ERROR;
            return POST_ERROR(stmt->error_header, SQL_ERROR_HYC00);
        }
        // A null buffer needs no narrowing, since nothing is written to it, and the 64-bit counts
        // can go straight into the application's variable.
        if (!value || !is_32bit_option(option)) return checked_get(stmt, option, value, 0, nullptr);
        SQLLEN wide = 0;
        SQLRETURN rc = checked_get(stmt, option, &wide, 0, nullptr);
        // Only a successful get may touch the application's variable. The low 32 bits are stored,
        // so a value of -1 arrives as 0xFFFFFFFF.
        if (SQL_SUCCEEDED(rc)) *static_cast<SQLUINTEGER*>(value) = static_cast<SQLUINTEGER>(wide);
        return rc;
    });
}

extern "C" SQLRETURN SQL_API SQLSetScrollOptions(SQLHSTMT handle, SQLUSMALLINT concurrency,
                                                 SQLLEN keyset, SQLUSMALLINT rowset) {
    return stmt_frame(handle, SQL_API_SQLSETSTMTATTR, [&](Handle_Stmt* stmt) -> SQLRETURN {
        SQLLEN cursor_type;
        SQLUSMALLINT info_type;
        // `keyset` is either one of the SQL_SCROLL_ codes or a real keyset size; each choice also
        // selects the information type whose bits list the concurrencies that cursor supports.
        switch (keyset) {
            case SQL_SCROLL_FORWARD_ONLY:
                cursor_type = SQL_CURSOR_FORWARD_ONLY;
                info_type = SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2;
                break;
            case SQL_SCROLL_KEYSET_DRIVEN:
                cursor_type = SQL_CURSOR_KEYSET_DRIVEN;
                info_type = SQL_KEYSET_CURSOR_ATTRIBUTES2;
                break;
            case SQL_SCROLL_DYNAMIC:
                cursor_type = SQL_CURSOR_DYNAMIC;
                info_type = SQL_KEYSET_CURSOR_ATTRIBUTES2;
                break;
            case SQL_SCROLL_STATIC:
                cursor_type = SQL_CURSOR_STATIC;
                info_type = SQL_STATIC_CURSOR_ATTRIBUTES2;
                break;
            default:
                // Any other negative number is neither a code nor a size.
                if (keyset < 0) return POST_ERROR(stmt->error_header, SQL_ERROR_S1107);
                // A real size must be larger than the rowset: with a rowset of 10, a keyset of 10
                // is refused and 11 is accepted as a keyset-driven cursor.
                if (static_cast<SQLLEN>(rowset) >= keyset)
                    return POST_ERROR(stmt->error_header, SQL_ERROR_S1107);
                cursor_type = SQL_CURSOR_KEYSET_DRIVEN;
                info_type = SQL_KEYSET_CURSOR_ATTRIBUTES2;
                break;
        }
        SQLUINTEGER mask = 0;
        int is_string = 0;
        SQLRETURN rc =
            odbc::SQLGetInfo_(stmt->dbc, info_type, &mask, sizeof mask, nullptr, &is_string);
        // Anything but plain success ends the call here, because the mask could not be relied on.
        if (rc != SQL_SUCCESS) return rc;
        // The range check must precede the shift below: a concurrency of 0 would shift by -1,
        // which is undefined.
        if (concurrency < SQL_CONCUR_READ_ONLY || concurrency > SQL_CONCUR_VALUES)
            return POST_ERROR(stmt->error_header, SQL_ERROR_S1108);
        // Concurrency codes 1 to 4 stand for bits 0 to 3, so code 3 tests 1 << 2, which is 4.
        if (!(mask & (1u << (concurrency - 1))))
            return POST_ERROR(stmt->error_header, SQL_ERROR_S1C00);
        // The checks above all run before this first change, so a refused combination leaves the
        // attributes alone. The three sets are not undone, though: if a later one fails, the
        // earlier ones remain.
        rc = checked_set(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(cursor_type), 0);
        if (!SQL_SUCCEEDED(rc)) return rc;
        // Negative values are codes and carry no size, so the previous keyset size stays.
        // SQL_SCROLL_FORWARD_ONLY is 0 and therefore stores a size of 0.
        if (keyset >= 0) {
            rc = checked_set(stmt, SQL_ATTR_KEYSET_SIZE, reinterpret_cast<SQLPOINTER>(keyset), 0);
            if (!SQL_SUCCEEDED(rc)) return rc;
        }
        return checked_set(stmt, SQL_ROWSET_SIZE,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(rowset)), 0);
    });
}
