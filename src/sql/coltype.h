// Type description of a column or of an expression (the DAL's ColumnDataType).
// Defined here for the front end's type rules; the data access layer uses
// the same record.
#pragma once

#ifndef CV_COLUMN_DATA_TYPE_DEFINED
#define CV_COLUMN_DATA_TYPE_DEFINED
struct ColumnDataType {
    int consise_type;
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
    int type;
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
    void* reserved1;
    void* reserved2;
};
#endif
