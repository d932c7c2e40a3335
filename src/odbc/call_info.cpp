// The API calls of a statement (see call_info.h).
#include "odbc/call_info.h"

#include <cstdlib>
#include <cstring>

#include "dal/dal.h"
#include "odbc/handles.h"
#include "support/connstr.h"
#include "support/diag.h"

namespace odbc {

namespace {

// False when there is no connection, no data access or no counts to be had; callers must then not
// rely on out having been filled.
bool read_counts(const Handle_Stmt* stmt, dal::CallCounts* out) {
    dal::DataAccess* access = stmt->dbc ? stmt->dbc->data_access : nullptr;
    return access && access->call_counts(*out);
}

}  // namespace

void call_count_begin(Handle_Stmt* stmt) {
    dal::CallCounts counts;
    // Stores the baseline that call_count_end subtracts: 40 calls here and 43 at the end give 3.
    // Without counts the baseline is 0.
    stmt->api_calls_start = read_counts(stmt, &counts) ? counts.calls : 0;
    stmt->api_calls = 0;
    stmt->api_minute_remaining = counts.minute_remaining;
    stmt->api_day_remaining = counts.day_remaining;
}

void call_count_end(Handle_Stmt* stmt) {
    dal::CallCounts counts;
    // A failed read leaves the earlier figures in place.
    if (!read_counts(stmt, &counts)) return;
    // The baseline is not moved, so a repeated call gives the total since the start, not the
    // increase since the last call.
    stmt->api_calls = counts.calls - stmt->api_calls_start;
    stmt->api_minute_remaining = counts.minute_remaining;
    stmt->api_day_remaining = counts.day_remaining;
}

bool call_count_report(Handle_Stmt* stmt) {
    const char* setting =
        stmt->dbc ? get_attribute_value(&stmt->dbc->con_str, "call_info") : nullptr;
    // atoi turns text such as "yes" into 0, so only a value that reads as the number 1 switches
    // the report on.
    if (!setting || atoi(setting) != 1) return false;
    char text[160];
    snprintf(text, sizeof text, "Xero API calls: %ld (remaining this minute: %d, today: %d)",
             stmt->api_calls, stmt->api_minute_remaining, stmt->api_day_remaining);
    PostStandard(stmt->error_header, "ISO 9075", "01000", "%s", text);
    return true;
}

bool call_count_attribute(const Handle_Stmt* stmt, SQLINTEGER attribute, SQLLEN* value) {
    switch (attribute) {
        case SQL_ATTR_CV_API_CALLS:
            *value = static_cast<SQLLEN>(stmt->api_calls);
            return true;
        case SQL_ATTR_CV_API_MINUTE_REMAINING:
            *value = stmt->api_minute_remaining;
            return true;
        case SQL_ATTR_CV_API_DAY_REMAINING:
            *value = stmt->api_day_remaining;
            return true;
        default:
            // value is left untouched for an attribute that is not handled here.
            return false;
    }
}

}  // namespace odbc
