// The driver's type information (SQLGetTypeInfo): two type tables, one for
// ODBC 2 applications and one for ODBC 3 applications, whose rows are
// described by the SQL front end's default type descriptions.
//
// A row may override the description: "INTEGER AUTONUMBER" is INTEGER with
// auto-unique values and no NULLs. The ODBC 3 table has the ODBC 3 date and
// time codes (91, 92, 93) and the interval types; the ODBC 2 table the ODBC 2
// codes (9, 10, 11) and no intervals. A request for a date or time code of
// the other version is answered with the application's own code.
#include <sql.h>
#include <sqlext.h>

#include <iterator>
#include <new>

#include "engine/catalog.h"
#include "sql/types.h"

namespace engine {

namespace {

struct TypeInfoRow {
    int sql_data_type;
    int alter;  // 1: auto_unique and nullable below replace the description's
    int auto_unique;
    const char* name_override;  // replaces the type name and local type name
    int nullable;
};

#define COMMON_ROWS                                                                               \
    {SQL_CHAR, 0, 0, nullptr, 0}, {SQL_WCHAR, 0, 0, nullptr, 0}, {SQL_VARCHAR, 0, 0, nullptr, 0}, \
        {SQL_WVARCHAR, 0, 0, nullptr, 0}, {SQL_LONGVARCHAR, 0, 0, nullptr, 0},                    \
        {SQL_WLONGVARCHAR, 0, 0, nullptr, 0}, {SQL_DECIMAL, 0, 0, nullptr, 0},                    \
        {SQL_NUMERIC, 0, 0, nullptr, 0}, {SQL_SMALLINT, 0, 0, nullptr, 0},                        \
        {SQL_INTEGER, 0, 0, nullptr, 0}, {SQL_INTEGER, 1, 1, "INTEGER AUTONUMBER", 0},            \
        {SQL_REAL, 0, 0, nullptr, 0}, {SQL_FLOAT, 0, 0, nullptr, 0},                              \
        {SQL_DOUBLE, 0, 0, nullptr, 0}, {SQL_BIT, 0, 0, nullptr, 0},                              \
        {SQL_TINYINT, 0, 0, nullptr, 0}, {SQL_BIGINT, 0, 0, nullptr, 0},                          \
        {SQL_BINARY, 0, 0, nullptr, 0}, {SQL_VARBINARY, 0, 0, nullptr, 0}, {                      \
        SQL_LONGVARBINARY, 0, 0, nullptr, 0                                                       \
    }

const TypeInfoRow ODBC2_TYPES[] = {
    COMMON_ROWS,
    {SQL_DATE, 0, 0, nullptr, 0},
    {SQL_TIME, 0, 0, nullptr, 0},
    {SQL_TIMESTAMP, 0, 0, nullptr, 0},
};

const TypeInfoRow ODBC3_TYPES[] = {
    COMMON_ROWS,
    {SQL_TYPE_DATE, 0, 0, nullptr, 0},
    {SQL_TYPE_TIME, 0, 0, nullptr, 0},
    {SQL_TYPE_TIMESTAMP, 0, 0, nullptr, 0},
    {SQL_INTERVAL_MONTH, 0, 0, nullptr, 0},
    {SQL_INTERVAL_YEAR, 0, 0, nullptr, 0},
    {SQL_INTERVAL_DAY, 0, 0, nullptr, 0},
    {SQL_INTERVAL_HOUR, 0, 0, nullptr, 0},
    {SQL_INTERVAL_MINUTE, 0, 0, nullptr, 0},
    {SQL_INTERVAL_SECOND, 0, 0, nullptr, 0},
    {SQL_INTERVAL_DAY_TO_HOUR, 0, 0, nullptr, 0},
    {SQL_INTERVAL_DAY_TO_MINUTE, 0, 0, nullptr, 0},
    {SQL_INTERVAL_DAY_TO_SECOND, 0, 0, nullptr, 0},
    {SQL_INTERVAL_HOUR_TO_MINUTE, 0, 0, nullptr, 0},
    {SQL_INTERVAL_HOUR_TO_SECOND, 0, 0, nullptr, 0},
    {SQL_INTERVAL_MINUTE_TO_SECOND, 0, 0, nullptr, 0},
};

#undef COMMON_ROWS

void text_or_null(Value* v, const char* text) {
    if (!text || !*text) return;
    if (set_value_to_string(v, text, SQL_NTS) != 0) throw std::bad_alloc();
}

// The requested code in the application's own version.
int requested_code(int data_type, int odbc_version) {
    if (odbc_version >= 3) {
        switch (data_type) {
            case SQL_DATE:
                return SQL_TYPE_DATE;
            case SQL_TIME:
                return SQL_TYPE_TIME;
            case SQL_TIMESTAMP:
                return SQL_TYPE_TIMESTAMP;
        }
    } else {
        switch (data_type) {
            case SQL_TYPE_DATE:
                return SQL_DATE;
            case SQL_TYPE_TIME:
                return SQL_TIME;
            case SQL_TYPE_TIMESTAMP:
                return SQL_TIMESTAMP;
        }
    }
    return data_type;
}

}  // namespace

void type_info_rows(CatalogResult& out, int data_type, int odbc_version) {
    const bool odbc3 = odbc_version >= 3;
    const TypeInfoRow* rows = odbc3 ? ODBC3_TYPES : ODBC2_TYPES;
    const size_t count = odbc3 ? std::size(ODBC3_TYPES) : std::size(ODBC2_TYPES);
    const int wanted = requested_code(data_type, odbc_version);
    for (size_t i = 0; i < count; ++i) {
        const TypeInfoRow& t = rows[i];
        if (wanted != SQL_ALL_TYPES && t.sql_data_type != wanted) continue;
        ColumnDataType d{};
        if (get_extended_type_info(&d, t.sql_data_type) != 0) continue;
        const char* name = t.name_override ? t.name_override : d.type_name;
        const char* local = t.name_override ? t.name_override : d.local_type_name;
        const int auto_unique = t.alter ? t.auto_unique : d.auto_unique;
        const int nullable = t.alter ? t.nullable : d.nullable;

        std::vector<Value*>& r = out.add_row();
        text_or_null(r[0], name);
        set_value_to_int(r[1], d.concise_type);
        if (d.column_size != -1) {
            if (d.gti_column_size == -4) {
                if (!odbc3) set_value_to_int(r[2], 2147483647);
            } else {
                set_value_to_int(r[2], d.gti_column_size);
            }
        }
        text_or_null(r[3], d.literal_prefix);
        text_or_null(r[4], d.literal_suffix);
        text_or_null(r[5], d.create_params);
        set_value_to_int(r[6], nullable);
        set_value_to_int(r[7], d.case_sensitive);
        set_value_to_int(r[8], d.searchable);
        if (d.unsig != -1 && d.unsig != -4) set_value_to_int(r[9], d.unsig);
        set_value_to_int(r[10], d.precision_scale);
        set_value_to_int(r[11], auto_unique);
        text_or_null(r[12], local);
        set_value_to_int(r[13], d.minimum_scale);
        set_value_to_int(r[14], d.maximum_scale);
        set_value_to_int(r[15], d.type);
        if (d.type == SQL_INTERVAL || d.type == SQL_DATETIME)
            set_value_to_int(r[16], d.interval_code);
        if (d.radix >= 1) set_value_to_int(r[17], d.radix);
        if (d.type == SQL_INTERVAL) set_value_to_int(r[18], d.interval_leading_precision);
    }
}

}  // namespace engine
