// The validator's catalogue over the data access layer of a connection.
#include "sql/validate.h"

int DalValidateCatalog::get_table_info(const char* link, int link_q, const char* catalog,
                                       int catalog_q, const char* schema, int schema_q,
                                       const char* name, int name_q, DALTABLEINFO* dti) {
    (void)link_q;  // a link name is matched without regard to quoting
    dal::TableName n{catalog, catalog_q != 0, schema, schema_q != 0, name, name_q != 0};
    return dal_.get_table_info(diag_, link, n, *dti);
}

int DalValidateCatalog::get_column_info(DALTABLEINFO* dti, int count, DALCOLUMNINFO* dci) {
    // Names as the table description gives them, so passed as quoted.
    dal::TableName n{dti->catalog, true, dti->schema, true, dti->name, true};
    return dal_.get_column_info(diag_, n, count, dci, *dti);
}

int DalValidateCatalog::get_pk_info(DALTABLEINFO* dti, DALCOLUMNINFO* dci, int count,
                                    IndexDefinitions* keys) {
    dal::TableName n{dti->catalog, true, dti->schema, true, dti->name, true};
    return dal_.table_pk_info(diag_, n, count, keys, *dti, dci);
}
