// Parameters: binding, description, conversion before execution, data at
// execution and parameter arrays (see param.h).
#include "odbc/param.h"

#include <cstring>

#include "engine/exec_records.h"
#include "odbc/convert.h"
#include "odbc/desc.h"
#include "odbc/desc_results.h"
#include "odbc/frame.h"
#include "odbc/statement.h"
#include "sql/sql92.h"
#include "sql/types.h"

namespace odbc {
namespace {

// The ODBC 3 fallback applies both when the statement has no environment and when the environment
// holds a version of 0 or less.
int odbc_version(const Handle_Stmt* stmt) {
    return stmt->env && stmt->env->odbc_version > 0 ? stmt->env->odbc_version : SQL_OV_ODBC3;
}

// Only posts HY000 with the given text; each caller must still return its own error code and make
// its own state transition.
void post_general(Handle_Stmt* stmt, const char* what) {
    SetReturnCode(stmt->error_header, SQL_ERROR);
    PostError(stmt->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_HY000, what);
}

// Whether SQLBindParameter may bind the C type to the SQL type.
bool check_ipd_type(int sql_type, int c_type) {
    // This test comes before the type switch, so SQL_C_DEFAULT passes even for an SQL type the
    // switch would refuse.
    if (c_type == SQL_C_DEFAULT) return true;
    auto any_of = [c_type](std::initializer_list<int> list) {
        for (int t : list)
            if (t == c_type) return true;
        return false;
    };
    switch (sql_type) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
            // Character and binary SQL types take any C type here; whether a given value really
            // converts is only found out at execution, in extract_value_from_param.
            return true;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
        case SQL_BIGINT:
        case SQL_TINYINT:
        case SQL_BIT:
            // Numeric types refuse the date, time and interval C types: SQL_INTEGER with
            // SQL_C_TYPE_DATE gives false, and bind_parameter then posts 07006.
            return any_of({SQL_C_CHAR, SQL_C_NUMERIC, SQL_C_LONG, SQL_C_SHORT, SQL_C_FLOAT,
                           SQL_C_DOUBLE, SQL_C_BINARY, SQL_C_TINYINT, SQL_C_BIT, SQL_C_SLONG,
                           SQL_C_SSHORT, SQL_C_ULONG, SQL_C_USHORT, SQL_C_SBIGINT, SQL_C_UBIGINT,
                           SQL_C_STINYINT, SQL_C_UTINYINT, SQL_C_WCHAR});
        case SQL_DATE:
        case SQL_TYPE_DATE:
            // A date accepts a timestamp buffer but not a time buffer, and the time case below
            // mirrors this; only a timestamp accepts all three. Both the ODBC 2 and ODBC 3 codes
            // are listed.
            return any_of({SQL_C_CHAR, SQL_C_DATE, SQL_C_TIMESTAMP, SQL_C_BINARY, SQL_C_TYPE_DATE,
                           SQL_C_TYPE_TIMESTAMP, SQL_C_WCHAR});
        case SQL_TIME:
        case SQL_TYPE_TIME:
            return any_of({SQL_C_CHAR, SQL_C_TIME, SQL_C_TIMESTAMP, SQL_C_BINARY, SQL_C_TYPE_TIME,
                           SQL_C_TYPE_TIMESTAMP, SQL_C_WCHAR});
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP:
            return any_of({SQL_C_CHAR, SQL_C_DATE, SQL_C_TIME, SQL_C_TIMESTAMP, SQL_C_BINARY,
                           SQL_C_TYPE_DATE, SQL_C_TYPE_TIME, SQL_C_TYPE_TIMESTAMP, SQL_C_WCHAR});
        default:
            // Interval types take any C type. The range test relies on the interval codes being
            // consecutive from SQL_INTERVAL_YEAR to SQL_INTERVAL_MINUTE_TO_SECOND; any other SQL
            // type is refused.
            return sql_type >= SQL_INTERVAL_YEAR && sql_type <= SQL_INTERVAL_MINUTE_TO_SECOND;
    }
}

bool is_bound(const Desc_Field& f) {
    // An indicator alone is enough, so an application can bind a null buffer and still send SQL
    // NULL through the indicator.
    return f.data_ptr || f.indicator_ptr;
}

// Where set `offset` of parameter record f lies.
BoundTarget locate(const Handle_Desc* apd, const Desc_Field& f, int offset) {
    // SQL_C_DEFAULT counts as character data only for working out the element size; the record
    // keeps its own type.
    const int c_type = f.concise_type == SQL_C_DEFAULT ? SQL_C_CHAR : f.concise_type;
    return locate_bound_target(f.data_ptr, f.indicator_ptr, f.octet_length_ptr,
                               fixed_element_size(c_type, f.octet_length), apd->bind_type, offset,
                               apd->bind_offset_ptr);
}

bool asks_for_data(const SQLLEN* indicator) {
    if (!indicator) return false;
    const SQLLEN n = load_length(indicator);
    // SQL_LEN_DATA_AT_EXEC(n) is encoded as -n - 100, so a length of 20 arrives as -120 and passes
    // the second test. SQL_NULL_DATA (-1) and SQL_NTS (-3) pass neither.
    return n == SQL_DATA_AT_EXEC || n <= SQL_LEN_DATA_AT_EXEC_OFFSET;
}

// The pointer is cleared so that the value cannot be released twice, and because param_data reads
// a null value as "still waiting for data".
void release_param_value(Desc_Field& f) {
    if (f.value) release_value(f.value);
    f.value = nullptr;
}

// Makes sure the IPD holds a record for every marker. 0 or -1.
int ensure_ipd(Handle_Stmt* stmt, int n) {
    Handle_Desc* ipd = stmt->cur_imp_param;
    if (!ipd) return -1;
    // Records that already exist are left untouched, so types set by bind_parameter or
    // describe_parameters survive this call.
    if (ipd->fields && ipd->count >= n) return 0;
    if (expand_desc(ipd, n, 0) != 0) return -1;
    // Only records without a type become VARCHAR; a parameter bound before the expansion keeps its
    // type.
    for (int i = 1; i <= n; ++i)
        if (!ipd->fields[i].concise_type)
            setup_types(SQL_VARCHAR, &ipd->fields[i], odbc_version(stmt));
    return 0;
}

// Converts the parameters of set `offset` into the IPD values: 0, 1, -1.
int copy_apd_to_ipd(Handle_Stmt* stmt, int offset) {
    const int n = marker_count(stmt);
    // Without markers nothing is looked at, so leftover bindings from an earlier statement cannot
    // cause an error.
    if (n == 0) return 0;
    Handle_Desc* apd = stmt->cur_app_param;
    Handle_Desc* ipd = stmt->cur_imp_param;
    if (ensure_ipd(stmt, n) != 0) return -1;
    int result = 0;
    for (int i = 1; i <= n; ++i) {
        // Every marker needs a binding, and the first one without it ends the whole set.
        // Parameters before it have already been converted and keep their new values.
        if (!apd || !apd->fields || i > apd->count || !is_bound(apd->fields[i])) {
            post_general(stmt, "Parameter not bound");
            return -1;
        }
        Desc_Field& a = apd->fields[i];
        Desc_Field& p = ipd->fields[i];
        // Addresses are worked out anew for each set, so one binding serves the whole parameter
        // array.
        BoundTarget t = locate(apd, a, offset);
        if (asks_for_data(t.indicator)) {
            // The value came through SQLPutData; a parameter that was never
            // given any data is NULL.
            if (!p.value || p.value->data_type == VALUE_DATA_AT_EXEC) {
                if (!p.value) p.value = NewValue(ipd->memhandle);
                if (!p.value) {
                    (void)PostStandard(stmt->error_header, SQL_ERROR_HY001);
                    return -1;
                }
                set_value_to_null(p.value);
            }
            // Skipping the rest matters: the release below would throw away the data that put_data
            // collected.
            continue;
        }
        // The old value goes first, so a failed conversion leaves the record with no value rather
        // than with that of the previous set or execution.
        release_param_value(p);
        int info = 0;
        // The null `current` and false `piece` ask for one complete value, unlike put_data, which
        // appends pieces. A negative length is passed as 0 because the argument is unsigned.
        Value* v = extract_value_from_param(stmt, t.data, t.octet_length, a.concise_type,
                                            t.indicator, p.concise_type,
                                            static_cast<SQLULEN>(a.length > 0 ? a.length : 0),
                                            p.scale, ipd->memhandle, nullptr, false, &info);
        if (!v) return -1;
        // A numeric value that arrives without a precision takes the one declared for the
        // parameter; a precision the value already has is kept.
        if (v->data_type == VALUE_TYPE_NUMERIC && p.precision > 0 && v->precision == 0)
            v->precision = p.precision;
        p.value = v;
        // The flag is sticky: one parameter with a warning makes the whole set return 1, even if
        // the later ones convert without any.
        if (info) result = 1;
    }
    return result;
}

// The exec nodes' parameter lists and INSERT / UPDATE values.
struct MarkerSources {
    // Both vectors hold pointers into the exec nodes and own nothing, so they must not be used
    // after the exec tree is gone.
    std::vector<Parameter*> markers;
    std::vector<Exec_ColumnDef*> values;
};

// Appends without clearing, so the lists of several exec nodes add up in one vector. The cast is
// unchecked: the list must hold only Parameter nodes.
void collect_list(LIST list, std::vector<Parameter*>* out) {
    for (ListCell* c = ListFirst(list); c; c = ListNext(c))
        out->push_back(static_cast<Parameter*>(ListData(c)));
}

void collect_values(LIST list, std::vector<Exec_ColumnDef*>* out) {
    for (ListCell* c = ListFirst(list); c; c = ListNext(c))
        out->push_back(static_cast<Exec_ColumnDef*>(ListData(c)));
}

MarkerSources marker_sources(const Handle_Stmt* stmt) {
    MarkerSources s;
    // An empty result is not an error; describe_parameters then gives VARCHAR to the records that
    // have no type.
    if (!stmt->exec_header) return s;
    for (ListCell* c = ListFirst(stmt->exec_header->exec_list); c; c = ListNext(c)) {
        void* node = ListData(c);
        // INSERT and UPDATE nodes also hand over their value lists, because a marker that is
        // itself the assigned value has no partner and can only be typed through its target
        // column.
        switch (nodeTag(node)) {
            case T_Exec_Select:
                collect_list(static_cast<Exec_Select*>(node)->parameter_list, &s.markers);
                break;
            case T_Exec_Insert: {
                auto* e = static_cast<Exec_Insert*>(node);
                collect_list(e->parameter_list, &s.markers);
                collect_values(e->value_list, &s.values);
                break;
            }
            case T_Exec_DeleteSer:
                collect_list(static_cast<Exec_DeleteSer*>(node)->parameter_list, &s.markers);
                break;
            case T_Exec_UpdateSer: {
                auto* e = static_cast<Exec_UpdateSer*>(node);
                collect_list(e->parameter_list, &s.markers);
                collect_values(e->value_list, &s.values);
                break;
            }
            case T_Exec_UpdatePos: {
                auto* e = static_cast<Exec_UpdatePos*>(node);
                collect_list(e->parameter_list, &s.markers);
                collect_values(e->value_list, &s.values);
                break;
            }
            default:
                break;
        }
    }
    return s;
}

bool describe_column(void*, const ColumnName* column, ColumnDataType* out) {
    // Returning false tells the type code that this column has no catalog information to offer.
    if (!column->dal_columninfo) return false;
    *out = static_cast<const DALCOLUMNINFO*>(column->dal_columninfo)->data_type_info;
    return true;
}

// The type a marker takes: the column it is assigned to, the column it is
// compared with, or the type of the expression it meets; VARCHAR otherwise.
ColumnDataType marker_type(const Handle_Stmt* stmt, const Parameter* p,
                           const std::vector<Exec_ColumnDef*>& values) {
    ColumnDataType t{};
    (void)get_extended_type_info(&t, SQL_VARCHAR);
    if (!p->partner) {
        for (const Exec_ColumnDef* d : values) {
            // The match is by address: the column definition must point to this very Parameter
            // node. For a value list holding a bare marker, this finds the column that receives
            // it. A match without column information is passed over, which ends in VARCHAR.
            if (d->ex == reinterpret_cast<const Expression*>(p) && d->column_info) {
                return d->column_info->data_type_info;
            }
        }
        return t;
    }
    // For a comparison such as "c = ?" the marker takes the full type of the column, with its
    // length or precision. A column without catalog information falls through to the general
    // expression path.
    if (nodeTag(p->partner) == T_ColumnName) {
        const auto* c = reinterpret_cast<const ColumnName*>(p->partner);
        if (c->dal_columninfo)
            return static_cast<const DALCOLUMNINFO*>(c->dal_columninfo)->data_type_info;
    }
    TypeContext ctx;
    ctx.odbc_version = odbc_version(stmt);
    ctx.describe_column = describe_column;
    // A separate copy receives the result, so a failed extraction cannot spoil the VARCHAR default
    // returned at the end.
    ColumnDataType described = t;
    // A type conflict, a failed extraction, an unset type and an untyped NULL all lead back to
    // VARCHAR, so a marker gets a usable type in each case.
    if (expression_type(p->partner, &ctx) != TYPE_CONFLICT &&
        extract_extended_type(p->partner, &ctx, &described) == 0 && described.concise_type != 0 &&
        described.concise_type != TYPE_NULL) {
        return described;
    }
    return t;
}

}  // namespace

int marker_count(const Handle_Stmt* stmt) {
    // The count comes from the parse and not from the descriptors, so records bound beyond the
    // last marker do not count.
    return stmt->parsehandle ? stmt->parsehandle->param_count : 0;
}

int describe_parameters(Handle_Stmt* stmt) {
    Handle_Desc* ipd = stmt->cur_imp_param;
    if (!ipd) return 0;
    if (!ipd->memhandle && create_pd(ipd) != 0) return -1;
    const int n = marker_count(stmt);
    // With automatic population off, the records stay as the application set them.
    if (!stmt->enable_auto_ipd || n == 0) return 0;
    // Take three markers: an IPD with two records is grown; one with three is discarded and
    // rebuilt if `repopulate` is 0, and kept if it is set. Keeping it preserves what was bound and
    // any data already collected for this execution.
    if (ipd->fields && ipd->count < n) {
        if (expand_desc(ipd, n, 0) != 0) return -1;
    } else if (!stmt->repopulate || !ipd->fields) {
        (void)release_pd(ipd);
        if (create_pd(ipd) != 0 || expand_desc(ipd, n, 0) != 0) return -1;
    }
    MarkerSources sources = marker_sources(stmt);
    for (const Parameter* p : sources.markers) {
        // Marker ids count from 0 and parameter records from 1, so the marker with id 0 is
        // described in record 1.
        const int i = p->id + 1;
        if (i < 1 || i > ipd->count) continue;
        Desc_Field& f = ipd->fields[i];
        describe_from_type(f, marker_type(stmt, p, sources.values), false);
        // A parameter has no column identity, so names that describe_from_type may have left in
        // the record are cleared.
        f.catalog_name = f.label = f.name = f.base_column_name = f.base_table_name = nullptr;
        f.unnamed = SQL_UNNAMED;
        f.datetime_interval_code = 0;
        f.datetime_interval_precision = 0;
        f.parameter_type = SQL_PARAM_INPUT;
        f.column_needed = 1;
        // begin_parameter_sets comes here with `repopulate` set, when a value may already hold
        // data gathered by put_data. Releasing it then would turn that parameter into NULL in
        // copy_apd_to_ipd.
        if (!stmt->repopulate) release_param_value(f);
    }
    // Markers no list names (a statement the engine has no node for) are
    // text.
    for (int i = 1; i <= ipd->count; ++i)
        if (!ipd->fields[i].concise_type)
            setup_types(SQL_VARCHAR, &ipd->fields[i], odbc_version(stmt));
    return 0;
}

SQLRETURN bind_parameter(Handle_Stmt* stmt, SQLUSMALLINT number, SQLSMALLINT io_type,
                         SQLSMALLINT c_type, SQLSMALLINT sql_type, SQLULEN column_size,
                         SQLSMALLINT decimal_digits, SQLPOINTER buffer, SQLLEN buffer_length,
                         SQLLEN* length_indicator) {
    (void)io_type;  // every parameter is an input parameter
    // This only checks that the call is allowed in the current state; it comes first so that a
    // refused call changes no descriptor.
    if (stmt_state_transition(0, stmt, SQL_API_SQLBINDPARAMETER) != 0) return SQL_ERROR;
    if (number < 1 || number > DESC_MAX_RECORD)
        return POST_ERROR(stmt->error_header, SQL_ERROR_07009);
    if (!check_ipd_type(sql_type, c_type)) return POST_ERROR(stmt->error_header, SQL_ERROR_07006);
    // For an input parameter any buffer length passes; the check applies only when the caller
    // names another direction.
    if (buffer_length < 0 && buffer_length != SQL_NTS && io_type != SQL_PARAM_INPUT)
        return POST_ERROR(stmt->error_header, SQL_ERROR_HY090);
    Handle_Desc* apd = stmt->cur_app_param;
    Handle_Desc* ipd = stmt->cur_imp_param;
    // Both descriptors are grown before either record is written, so a failure here stores no part
    // of the new binding.
    if (expand_desc(apd, number, 0) != 0 || expand_desc(ipd, number, 0) != 0) {
        return POST_ERROR(stmt->error_header, SQL_ERROR_HY001);
    }
    const int version = odbc_version(stmt);
    Desc_Field& a = apd->fields[number];
    // setup_types runs before the assignments below, so that the caller's sizes, scale and
    // pointers are the values that remain.
    setup_types(c_type, &a, version);
    a.parameter_type = SQL_PARAM_INPUT;
    // Capping avoids a wrong sign: a column size of 0xffffffff would become -1 as an int, but is
    // stored as 2147483647.
    a.length = static_cast<int>(column_size > 0x7fffffff ? 0x7fffffff : column_size);
    a.octet_length = static_cast<int>(buffer_length > 0x7fffffff ? 0x7fffffff : buffer_length);
    a.scale = decimal_digits;
    // Only the address is kept. The buffer is read at execution, so it must stay valid until then;
    // for data at execution it is the token that param_data hands back.
    a.data_ptr = buffer;
    a.octet_length_ptr = length_indicator;
    // One pointer serves as both length and indicator, which is why is_bound need not look at
    // octet_length_ptr.
    a.indicator_ptr = length_indicator;
    Desc_Field& p = ipd->fields[number];
    setup_types(sql_type, &p, version);
    p.parameter_type = SQL_PARAM_INPUT;
    p.length = a.length;
    p.scale = decimal_digits;
    if (sql_type == SQL_NUMERIC || sql_type == SQL_DECIMAL) {
        // The precision is limited to 38: a column size of 50 is stored as 38, while p.length
        // keeps 50.
        p.precision = static_cast<short>(column_size > 38 ? 38 : column_size);
    } else if (sql_type == SQL_TYPE_TIMESTAMP || sql_type == SQL_TYPE_TIME ||
               sql_type == SQL_TIMESTAMP) {
        // For times and timestamps the precision holds the number of fractional second digits,
        // which describe_param later reports as decimal digits.
        p.precision = decimal_digits;
    }
    // Makes the next begin_parameter_sets describe the markers again before it converts anything.
    stmt->repopulate = 1;
    return SQL_SUCCESS;
}

SQLRETURN num_params(Handle_Stmt* stmt, SQLSMALLINT* count) {
    if (stmt_state_transition(0, stmt, SQL_API_SQLNUMPARAMS) != 0) return SQL_ERROR;
    if (count) *count = static_cast<SQLSMALLINT>(marker_count(stmt));
    return SQL_SUCCESS;
}

SQLRETURN describe_param(Handle_Stmt* stmt, SQLUSMALLINT number, SQLSMALLINT* sql_type,
                         SQLULEN* size, SQLSMALLINT* decimal_digits, SQLSMALLINT* nullable) {
    if (stmt_state_transition(0, stmt, SQL_API_SQLDESCRIBEPARAM) != 0) return SQL_ERROR;
    const int n = marker_count(stmt);
    // The limit is the number of markers, not of records, so a parameter bound beyond the last
    // marker cannot be described.
    if (number < 1 || number > n) return POST_ERROR(stmt->error_header, SQL_ERROR_07009);
    // Guarantees that the record read next exists, even if nothing has been bound or described
    // yet.
    if (ensure_ipd(stmt, n) != 0) return POST_ERROR(stmt->error_header, SQL_ERROR_HY001);
    const Desc_Field& f = stmt->cur_imp_param->fields[number];
    int type = f.concise_type;
    long long sz = f.display_size;
    int digits = (type == SQL_NUMERIC || type == SQL_DECIMAL) ? f.scale : 0;
    switch (type) {
        // Character parameters are reported as wide types with the size doubled: a CHAR with
        // display size 10 comes back as SQL_WCHAR with size 20.
        case SQL_CHAR:
            type = SQL_WCHAR;
            sz *= 2;
            break;
        case SQL_VARCHAR:
            type = SQL_WVARCHAR;
            sz *= 2;
            break;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_DOUBLE:
        case SQL_TINYINT:
        case SQL_BIGINT:
            // A NUMERIC(10,2) parameter gives size 10 here and keeps the 2 decimal digits taken
            // from the scale above.
            sz = f.precision;
            break;
        case SQL_DATE:
        case SQL_TIME:
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
            sz = f.display_size;
            digits = f.precision;
            break;
        default:
            if (type >= SQL_INTERVAL_YEAR && type <= SQL_INTERVAL_MINUTE_TO_SECOND)
                sz = f.datetime_interval_precision;
            break;
    }
    if (sql_type) *sql_type = static_cast<SQLSMALLINT>(type);
    // The output is unsigned, so a negative size is reported as 0 instead of wrapping to a huge
    // number. Each output pointer may be null.
    if (size) *size = static_cast<SQLULEN>(sz < 0 ? 0 : sz);
    if (decimal_digits) *decimal_digits = static_cast<SQLSMALLINT>(digits);
    if (nullable) *nullable = f.nullable;
    return SQL_SUCCESS;
}

int start_data_at_exec(Handle_Stmt* stmt, int function) {
    const int n = marker_count(stmt);
    Handle_Desc* apd = stmt->cur_app_param;
    if (n == 0 || !apd || !apd->fields || ensure_ipd(stmt, n) != 0) return 0;
    Handle_Desc* ipd = stmt->cur_imp_param;
    bool wanted = false;
    for (int i = 1; i <= n && i <= apd->count; ++i) {
        const Desc_Field& a = apd->fields[i];
        // Unbound parameters are passed over here; param_data or copy_apd_to_ipd reports them
        // later.
        if (!is_bound(a)) continue;
        // Only the indicator of the first set decides whether a parameter wants data at execution.
        if (asks_for_data(locate(apd, a, 0).indicator)) {
            // Dropping the value from an earlier execution is what makes param_data see this
            // parameter as still waiting.
            release_param_value(ipd->fields[i]);
            wanted = true;
        }
    }
    if (!wanted) return 0;
    // With no parameter selected, put_data finds an index below 1 and refuses data until
    // param_data has chosen one.
    stmt->put_field = 0;
    (void)stmt_state_transition(1, stmt, function, 1, 1);
    return 1;
}

SQLRETURN param_data(Handle_Stmt* stmt, SQLPOINTER* value) {
    if (stmt_state_transition(0, stmt, SQL_API_SQLPARAMDATA) != 0) return SQL_ERROR;
    const int n = marker_count(stmt);
    Handle_Desc* apd = stmt->cur_app_param;
    Handle_Desc* ipd = stmt->cur_imp_param;
    // The first data-at-execution parameter still without data.
    int wanted = 0;
    // The search restarts at 1 on each call, and a non-null value marks a parameter as already
    // offered. If parameters 1 and 3 want data, the first call returns 1, the second 3, and the
    // third finds none and executes.
    for (int i = 1; apd && ipd && i <= n && i <= apd->count && i <= ipd->count; ++i) {
        const Desc_Field& a = apd->fields[i];
        if (!is_bound(a)) {
            post_general(stmt, "Parameter not bound");
            (void)stmt_state_transition(1, stmt, SQL_API_SQLPARAMDATA, 0, 0);
            return SQL_ERROR;
        }
        if (asks_for_data(locate(apd, a, 0).indicator) && !ipd->fields[i].value) {
            wanted = i;
            break;
        }
    }
    if (wanted) {
        // The application gets back the data pointer it bound, which tells it which parameter to
        // supply.
        void* token = apd->fields[wanted].data_ptr;
        if (value) *value = token;
        // This placeholder marks the parameter as offered; without it the next call would return
        // the same one again. If put_data never fills it, copy_apd_to_ipd turns it into NULL.
        Value* marker = NewValue(ipd->memhandle);
        if (!marker) return POST_ERROR(stmt->error_header, SQL_ERROR_HY001);
        marker->data_type = VALUE_DATA_AT_EXEC;
        marker->isnull = 0;
        ipd->fields[wanted].value = marker;
        stmt->put_field = wanted;
        (void)stmt_state_transition(1, stmt, SQL_API_SQLPARAMDATA, 1, 1);
        return SQL_NEED_DATA;
    }
    // Every piece is in: execute.
    const int entered = stmt->need_data_entered_from_op;
    if (stmt_state_transition(1, stmt, SQL_API_SQLPARAMDATA, 1, 0) != 0) return SQL_ERROR;
    int r = run_current(stmt);
    if (r < 0) {
        // A parse made by SQLExecDirect belongs to that one execution and is dropped on failure; a
        // prepared statement keeps its parse and can be executed again.
        if (entered == SQL_API_SQLEXECDIRECT) discard_parse(stmt);
        (void)stmt_state_transition(1, stmt, STATE_EVENT_DATA_AT_EXEC_FAILED);
        return SQL_ERROR;
    }
    // The engine's 100 becomes SQL_NO_DATA; other results that are not negative pass through as
    // return codes.
    return r == 100 ? SQL_NO_DATA : static_cast<SQLRETURN>(r);
}

SQLRETURN put_data(Handle_Stmt* stmt, SQLPOINTER data, SQLLEN length) {
    if (stmt_state_transition(0, stmt, SQL_API_SQLPUTDATA) != 0) return SQL_ERROR;
    Handle_Desc* apd = stmt->cur_app_param;
    Handle_Desc* ipd = stmt->cur_imp_param;
    const int i = stmt->put_field;
    // Requires that param_data has selected a parameter and left a value in its record, since each
    // piece is added to that value.
    if (!apd || !ipd || i < 1 || i > apd->count || i > ipd->count || !ipd->fields[i].value) {
        post_general(stmt, "internal error, unmatched param value in data at exec");
        (void)stmt_state_transition(1, stmt, SQL_API_SQLPUTDATA, 0);
        return SQL_ERROR;
    }
    const Desc_Field& a = apd->fields[i];
    Desc_Field& p = ipd->fields[i];
    int info = 0;
    // The local `length` serves as both length and indicator, so SQL_NULL_DATA can be sent as
    // well. The result is not stored in the record, so this relies on the conversion extending and
    // returning the p.value passed in.
    Value* v =
        extract_value_from_param(stmt, data, &length, a.concise_type, &length, p.concise_type, 0,
                                 p.scale, ipd->memhandle, p.value, true, &info);
    if (!v) {
        (void)stmt_state_transition(1, stmt, SQL_API_SQLPUTDATA, 0);
        return SQL_ERROR;
    }
    if (v->data_type == VALUE_TYPE_NUMERIC && p.precision > 0 && v->precision == 0)
        v->precision = p.precision;
    (void)stmt_state_transition(1, stmt, SQL_API_SQLPUTDATA, 1);
    return info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

int begin_parameter_sets(Handle_Stmt* stmt) {
    stmt->param_offset = 0;
    // The flag is cleared only after success, so if describing fails, the next execution tries
    // again.
    if (stmt->repopulate) {
        if (describe_parameters(stmt) != 0) return -1;
        stmt->repopulate = 0;
    }
    if (marker_count(stmt) == 0) return 0;
    Handle_Desc* apd = stmt->cur_app_param;
    Handle_Desc* ipd = stmt->cur_imp_param;
    // An array size of 0 or 1 means a single set, for which the status array is left alone.
    const int sets = apd && apd->array_size > 1 ? apd->array_size : 1;
    // All sets start as unused, so those never reached, after an early stop for instance, already
    // have the right status.
    if (sets > 1 && ipd && ipd->array_status_ptr) {
        for (int r = 0; r < sets; ++r) ipd->array_status_ptr[r] = SQL_PARAM_UNUSED;
    }
    // The first set to process (sets the application asked to skip keep
    // their "unused" status).
    int first = 0;
    while (sets > 1 && first < sets && apd->array_status_ptr &&
           apd->array_status_ptr[first] == SQL_PARAM_IGNORE)
        ++first;
    // When every set is marked to be ignored there is nothing to run, and 100 stands for "no
    // data".
    if (first == sets) return 100;
    stmt->param_offset = first;
    int rc = copy_apd_to_ipd(stmt, first);
    if (sets > 1 && ipd && ipd->array_status_ptr)
        ipd->array_status_ptr[first] = rc < 0    ? SQL_PARAM_ERROR
                                       : rc == 1 ? SQL_PARAM_SUCCESS_WITH_INFO
                                                 : SQL_PARAM_SUCCESS;
    // Skipped sets count as processed: if the first two of three are ignored, `first` is 2 and the
    // application reads 3.
    if (ipd && ipd->rows_processed_ptr) *ipd->rows_processed_ptr = static_cast<SQLULEN>(first + 1);
    return rc;
}

bool next_parameter_set(Handle_Stmt* stmt) {
    Handle_Desc* apd = stmt->cur_app_param;
    Handle_Desc* ipd = stmt->cur_imp_param;
    const int sets = apd && apd->array_size > 1 ? apd->array_size : 1;
    // A statement without markers runs once, whatever the array size.
    if (sets <= 1 || marker_count(stmt) == 0) return false;
    while (stmt->param_offset + 1 < sets) {
        // param_offset moves before the conversion, so it names the current set even when that set
        // fails; finish_parameter_sets depends on this.
        const int r = ++stmt->param_offset;
        if (ipd->rows_processed_ptr) *ipd->rows_processed_ptr = static_cast<SQLULEN>(r + 1);
        // An ignored set keeps the unused status from begin_parameter_sets, though the processed
        // count above already includes it.
        if (apd->array_status_ptr && apd->array_status_ptr[r] == SQL_PARAM_IGNORE) continue;
        int rc = copy_apd_to_ipd(stmt, r);
        if (ipd->array_status_ptr) {
            ipd->array_status_ptr[r] = rc < 0    ? SQL_PARAM_ERROR
                                       : rc == 1 ? SQL_PARAM_SUCCESS_WITH_INFO
                                                 : SQL_PARAM_SUCCESS;
        }
        // A set that fails to convert is marked as an error and the loop goes on to the next one,
        // so one bad set does not end the array. False means no later set could be converted.
        if (rc >= 0) return true;
    }
    return false;
}

void finish_parameter_sets(Handle_Stmt* stmt, int result) {
    Handle_Desc* ipd = stmt->cur_imp_param;
    if (!ipd || marker_count(stmt) == 0) return;
    // Only a failure is written here, replacing the status that conversion gave the current set;
    // after a successful run that earlier status stands.
    if (result < 0 && ipd->array_status_ptr && stmt->cur_app_param &&
        stmt->cur_app_param->array_size > 1)
        ipd->array_status_ptr[stmt->param_offset] = SQL_PARAM_ERROR;
}

}  // namespace odbc
