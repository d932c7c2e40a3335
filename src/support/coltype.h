// The type description of a column or of an expression, shared by the SQL
// front end (type rules), the data access layer (column descriptions) and
// the call layer (result descriptions). Mirrors the columns of the ODBC
// type-information and column-description results.
#pragma once

struct ColumnDataType {
    int concise_type;  // ODBC concise SQL type
    int interval_code;
    int interval_leading_precision;
    int display_size;
    int precision_scale;
    char literal_prefix[64];
    char literal_suffix[64];
    char local_type_name[64];
    char type_name[64];
    int nullable;
    int radix;
    int octet_length;
    int precision;
    int scale;
    int auto_unique;
    int type;  // descriptor type: concise, 9 datetime, 10 interval, 6 REAL
    int searchable;
    int case_sensitive;
    int unsig;
    int updateable;
    int column_size;
    int gti_column_size;
    char create_params[64];
    char local_name[128];
    int minimum_scale;
    int maximum_scale;
};
