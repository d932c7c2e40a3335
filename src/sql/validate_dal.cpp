// The validator's catalogue over the data access layer of a connection.
#include "sql/validate.h"

namespace {

int table_info(const ValidateCatalog* c, const char* link, int link_q, const char* catalog, int catalog_q,
               const char* schema, int schema_q, const char* name, int name_q, DALTABLEINFO* dti) {
    return DALGetTableInfo(c->stmt, c->dal, link, link_q, catalog, catalog_q, schema, schema_q, name, name_q, dti);
}

int column_info(const ValidateCatalog* c, DALTABLEINFO* dti, int count, DALCOLUMNINFO* dci) {
    // Names as the table description gives them, so passed as quoted.
    return DALGetColumnInfo(c->stmt, c->dal, dti->catalog, 1, dti->schema, 1, dti->name, 1, count, dci, dti);
}

int pk_info(const ValidateCatalog* c, DALTABLEINFO* dti, DALCOLUMNINFO* dci, int count, IndexDefinitions* keys) {
    return DALTablePKInfo(c->stmt, c->dal, dti->catalog, 1, dti->schema, 1, dti->name, 1, count, keys, dti, dci);
}

}  // namespace

ValidateCatalog dal_validate_catalog(void* stmt, DALHANDLE dh) {
    ValidateCatalog c;
    c.get_table_info = table_info;
    c.get_column_info = column_info;
    c.get_pk_info = pk_info;
    c.stmt = stmt;
    c.dal = dh;
    return c;
}
