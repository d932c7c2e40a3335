#include "dal/empty_target.h"

namespace {

// The target's connection and iterator records carry nothing; a static byte
// gives each a non-null address.
char g_connection;
char g_iterator;

int open_target(void*, void** dh, HELPERFUNC, const char*) {
    *dh = &g_connection;
    return DAL_SUCCESS;
}
int ok_handle(void*) { return DAL_SUCCESS; }
int connect_target(void*, void*, void*, char* out, int) {
    if (out) out[0] = '\0';
    return DAL_SUCCESS;
}
int no_table(void*, void*, const char*, int, const char*, int, const char*, int, BKETABLEINFO*) {
    return DAL_TABLE_NOT_FOUND;
}
int no_columns(void*, void*, const char*, int, const char*, int, const char*, int, int,
               DALCOLUMNINFO*, BKETABLEINFO*) {
    return DAL_ERROR;
}
void* open_iterator(void*, void*) { return &g_iterator; }
int no_rows(void*) { return DAL_NO_DATA; }
int empty4(void*, const char*, int, const char*, int, const char*, int, const char*, int) {
    return DAL_SUCCESS;
}
int empty3(void*, const char*, int, const char*, int, const char*, int) { return DAL_SUCCESS; }
int empty_special(void*, int, const char*, int, const char*, int, const char*, int, int, int) {
    return DAL_SUCCESS;
}
int empty_statistics(void*, const char*, int, const char*, int, const char*, int, int, int) {
    return DAL_SUCCESS;
}
int empty_fkeys(void*, const char*, int, const char*, int, const char*, int, const char*, int,
                const char*, int, const char*, int) {
    return DAL_SUCCESS;
}
int no_data(void*, int, int, void*, SQLLEN, SQLLEN* len) {
    if (len) *len = SQL_NULL_DATA;
    return DAL_NO_DATA;
}
int refuse_query(void*, DALTABLEINFO*, DALCOLUMNINFO*, int*, int, QueryQualifier**) {
    return DAL_ERROR;
}
int empty_type_info(void*, int) { return DAL_SUCCESS; }
int refuse_create_table(void*, DALTABLEINFO*, int, ColumnDefinitions*, int, ColumnDefinitions*,
                        int, TableDefinitions*) {
    return DAL_ERROR;
}
int refuse_create_index(void*, DALTABLEINFO*, DALTABLEINFO*, int, int, IndexDefinitions*) {
    return DAL_ERROR;
}
int refuse_drop_table(void*, DALTABLEINFO*) { return DAL_ERROR; }
int refuse_drop_index(void*, DALTABLEINFO*, DALTABLEINFO*) { return DAL_ERROR; }
int no_key(void*, void*, const char*, int, const char*, int, const char*, int, int,
           IndexDefinitions*, DALTABLEINFO*, DALCOLUMNINFO*) {
    return DAL_ERROR;
}
int no_row(void*, DALTABLEINFO*, DALCOLUMNINFO*, int, QueryQualifier*, int, void*) {
    return DAL_NO_DATA;
}
int refuse_insert(void*, DALTABLEINFO*, int, QueryQualifier*, int*, int*) { return DAL_ERROR; }
int refuse_delete(void*, DALTABLEINFO*, int, QueryQualifier*, int*) { return DAL_ERROR; }
int refuse_update(void*, DALTABLEINFO*, int, QueryQualifier*, int, QueryQualifier*, int*, int*) {
    return DAL_ERROR;
}
int start_transaction(void*, void*) { return DAL_SUCCESS; }
int end_transaction(void*, void*, int) { return DAL_SUCCESS; }
int refuse_priv(void*, DALTABLEINFO*, PrivDefinition*) { return DAL_ERROR; }
int refuse_drop_column(void*, DALTABLEINFO*, const char*, int) { return DAL_ERROR; }
int refuse_add_column(void*, DALTABLEINFO*, int, ColumnDefinitions*) { return DAL_ERROR; }

}  // namespace

void dal_fill_empty_target(DalOps* ops) {
    *ops = DalOps{};
    ops->open = open_target;
    ops->close = ok_handle;
    ops->connect = connect_target;
    ops->disconnect = ok_handle;
    ops->get_table_info = no_table;
    ops->get_column_info = no_columns;
    ops->open_iterator = open_iterator;
    ops->close_iterator = ok_handle;
    ops->reset_iterator = ok_handle;
    ops->fetch = no_rows;
    ops->tables = empty4;
    ops->columns = empty4;
    ops->column_privileges = empty4;
    ops->primary_keys = empty3;
    ops->special_columns = empty_special;
    ops->statistics = empty_statistics;
    ops->foreign_keys = empty_fkeys;
    ops->table_privileges = empty3;
    ops->get_data = no_data;
    ops->start_query = refuse_query;
    ops->get_type_info = empty_type_info;
    ops->create_table = refuse_create_table;
    ops->create_index = refuse_create_index;
    ops->drop_table = refuse_drop_table;
    ops->drop_index = refuse_drop_index;
    ops->table_pk_info = no_key;
    ops->fetch_row = no_row;
    ops->insert = refuse_insert;
    ops->delete_row = refuse_delete;
    ops->update_row = refuse_update;
    ops->start_transaction = start_transaction;
    ops->end_transaction = end_transaction;
    ops->grant = refuse_priv;
    ops->revoke = refuse_priv;
    ops->drop_column = refuse_drop_column;
    ops->add_column = refuse_add_column;
}
