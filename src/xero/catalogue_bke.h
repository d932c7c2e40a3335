// The data-source operations over the Xero catalogue: how the data access
// layer learns the fixed schema (BackendSource::get_table_info,
// get_column_info, table_pk_info), reads the catalog listings
// (BackendCursor::tables ... get_type_info, built into the cursor's
// CatalogueListing) and is refused definition statements (each with its own
// text). All of them are defined in catalogue_bke.cpp.
//
// Order: the layer's; get_table_info before get_column_info and
// table_pk_info; a catalog listing before the cursor's fetch / get_data.
#pragma once

#include "dal/records.h"
#include "xero/catalogue.h"

// The type description of one column for an application of the given ODBC
// version (the fields get_column_info fills); false for an unknown SQL type.
bool catalogue_describe_type(const column_info& column, bool key, int odbc_version,
                             ColumnDataType* out);
