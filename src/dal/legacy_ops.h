// The old backend contract, kept only while the Xero backend still offers
// its operations as a slot table (dal_backend_ops) and takes its attributes
// as a DalAttrList: the backend's own sources and tests include it through
// dal/dal.h and dal/dal_attrs.h. The data access layer itself never uses
// it; legacy_backend_adapter.cpp wraps the table in a dal::DataSource.
// Header-only, so the backend needs nothing linked from the layer above it.
// Goes when the backend implements dal::DataSource itself.
#pragma once

#include <strings.h>

#include <string>
#include <utility>
#include <vector>

#include "dal/records.h"

// ---------------------------------------------------------------------------
// The helper callback: how a target asks the engine for services. Every
// target receives it at Open; info points to the record of the type.
enum HelperType {
    HELPER_ERROR = 1,
    HELPER_MALLOC = 2,
    HELPER_BUFLEN = 3,
    HELPER_BUFFER = 4,
    HELPER_COMPILE_LIKE = 5,
    HELPER_CHECK_EXPR = 6,
    HELPER_GET_EXTEND_INFO = 7,
    HELPER_BUFREW = 8,
    HELPER_GET_METADATA_ID = 9,
    HELPER_GET_UID_PASS = 10,
    HELPER_EVAL_EXPR = 11,
};

// HELPER_ERROR: records a diagnostic on handle (a statement or connection).
struct HELPER_ERROR_STR {
    void* handle;
    const char* driver_name;
    int native;
    const char* sqlstate;
    const char* txt;
};

// HELPER_MALLOC: ptr = memory from the pool handle.
struct HELPER_MALLOC_STR {
    MemHandle handle;
    size_t length;
    void* ptr;  // out
};

// HELPER_BUFLEN: length of the long-data buffer of value.
struct HELPER_BUFLEN_STR {
    Value* value;
    int length;  // out
};

// HELPER_BUFFER: copies the next piece of a long value.
struct HELPER_BUFFER_STR {
    Value* value;
    char* buffer;
    int max;
    int length;  // out: bytes copied when ret is 0 or 1, else 0
    int ret;     // out: extract_from_long_buffer's result
};

// HELPER_COMPILE_LIKE.
struct HELPER_COMPILE_LIKE_STR {
    void* like;
    MemHandle memhandle;
    int ret;  // out
};

// HELPER_CHECK_EXPR: evaluates a condition.
struct HELPER_CHECK_EXPR_STR {
    int result;  // out: 1 only for TRUE
    int ret;     // out: 0, or -1 after an error
    void* expr;
    MemHandle memhandle;
};

// HELPER_GET_EXTEND_INFO.
struct HELPER_GET_EXTEND_INFO_STR {
    ColumnDataType* dt;
    int type;
    int ret;  // out
};

// HELPER_BUFREW: rewinds the long value.
struct HELPER_BUFREW_STR {
    Value* value;
};

// HELPER_GET_METADATA_ID: the statement's SQL_ATTR_METADATA_ID.
struct HELPER_GET_METADATA_ID_STR {
    void* handle;
    int ret;  // out
};

// HELPER_GET_UID_PASS: "UID" and "PWD" of the connection's attribute list.
struct HELPER_GET_UID_PASS_STR {
    void* dbc;
    char uid[128];  // out
    char pwd[128];  // out
};

// HELPER_EVAL_EXPR: evaluates an expression to a value.
struct HELPER_EVAL_EXPR_STR {
    Value* result;  // out; null after an error
    void* expr;
    MemHandle memhandle;
    void* stmt;
};

using HELPERFUNC = int (*)(int type, void* info);

using HELPERFUNC = int (*)(int type, void* info);

// ---------------------------------------------------------------------------
// The operation table of a target: 49 slots in a fixed order. dh is the
// target's own connection handle (from open), vdi its own iterator.
struct DalOps {
    // 0-5: connection
    int (*open)(void* dbc, void** dh, HELPERFUNC hf, const char* dsn);
    int (*close)(void* dh);
    // cs is the target's attribute list (the support library's parsed
    // connection string, built by DALConnect).
    int (*connect)(void* dh, void* cs, void* win_handle, char* out_str, int max_len);
    int (*disconnect)(void* dh);
    int (*get_info)(void* dh, int info_type, void* info);
    int (*set_info)(void* dh, int info_type, void* info);
    // 6-7: descriptions
    int (*get_table_info)(void* sh, void* dh, const char* catalog, int c_quoted, const char* schema,
                          int s_quoted, const char* name, int n_quoted, BKETABLEINFO* dti);
    int (*get_column_info)(void* sh, void* dh, const char* catalog, int c_quoted,
                           const char* schema, int s_quoted, const char* name, int n_quoted,
                           int dci_size, DALCOLUMNINFO* dci, BKETABLEINFO* dti);
    // 8-11: iterators
    void* (*open_iterator)(void* sh, void* dh);
    int (*close_iterator)(void* vdi);
    int (*reset_iterator)(void* vdi);
    int (*fetch)(void* vdi);
    // 12-19: catalog results
    int (*tables)(void* vdi, const char* catalog, int catalog_len, const char* schema,
                  int schema_len, const char* name, int name_len, const char* type_list,
                  int type_list_len);
    int (*columns)(void* vdi, const char* catalog, int catalog_len, const char* schema,
                   int schema_len, const char* table_name, int table_len, const char* column_name,
                   int column_len);
    int (*column_privileges)(void* vdi, const char* catalog, int catalog_len, const char* schema,
                             int schema_len, const char* table_name, int table_len,
                             const char* column_name, int column_len);
    int (*primary_keys)(void* vdi, const char* catalog, int catalog_len, const char* schema,
                        int schema_len, const char* table_name, int table_len);
    int (*special_columns)(void* vdi, int identifier_type, const char* catalog, int catalog_len,
                           const char* schema, int schema_len, const char* table_name,
                           int table_len, int scope, int nullable);
    int (*statistics)(void* vdi, const char* catalog, int catalog_len, const char* schema,
                      int schema_len, const char* table_name, int table_len, int unique,
                      int reserved);
    int (*foreign_keys)(void* vdi, const char* pk_catalog, int pk_catalog_len,
                        const char* pk_schema, int pk_schema_len, const char* pk_table,
                        int pk_table_len, const char* fk_catalog, int fk_catalog_len,
                        const char* fk_schema, int fk_schema_len, const char* fk_table,
                        int fk_table_len);
    int (*table_privileges)(void* vdi, const char* catalog, int catalog_len, const char* schema,
                            int schema_len, const char* table_name, int table_len);
    // 20-22: rows
    int (*get_data)(void* vdi, int col_num, int target_type, void* target_value_ptr,
                    SQLLEN buffer_length, SQLLEN* len_ptr);
    int (*start_query)(void* vdi, DALTABLEINFO* dti, DALCOLUMNINFO* dci, int* pk_info,
                       int qualifier_count, QueryQualifier** qualifiers);
    int (*get_type_info)(void* vdi, int data_type);
    // 23-26: definitions
    int (*create_table)(void* vdi, DALTABLEINFO* dti, int col_def_count, ColumnDefinitions* dcd,
                        int pk_def_count, ColumnDefinitions* pc, int table_def_count,
                        TableDefinitions* td);
    int (*create_index)(void* vdi, DALTABLEINFO* dti, DALTABLEINFO* index, int unique, int num_cols,
                        IndexDefinitions* did);
    int (*drop_table)(void* vdi, DALTABLEINFO* dti);
    int (*drop_index)(void* vdi, DALTABLEINFO* dti, DALTABLEINFO* dti1);
    // 27: key description
    int (*table_pk_info)(void* sh, void* dh, const char* catalog, int c_quoted, const char* schema,
                         int s_quoted, const char* name, int n_quoted, int num_cols,
                         IndexDefinitions* cols, DALTABLEINFO* ti, DALCOLUMNINFO* ci);
    // 28-31: re-reading and changing rows
    int (*fetch_row)(void* vdi, DALTABLEINFO* dti, DALCOLUMNINFO* dci, int qualifier_count,
                     QueryQualifier* qualifiers, int lock_mode, void* concur_buffer);
    int (*insert)(void* vdi, DALTABLEINFO* dti, int qualifier_count, QueryQualifier* qualifiers,
                  int* change_count, int* identity);
    int (*delete_row)(void* vdi, DALTABLEINFO* dti, int qualifier_count, QueryQualifier* qualifiers,
                      int* change_count);
    int (*update_row)(void* vdi, DALTABLEINFO* dti, int qualifier_count, QueryQualifier* qualifiers,
                      int modifier_count, QueryQualifier* modifiers, int* change_count,
                      int* identity);
    // 32-33: transactions
    int (*start_transaction)(void* hdbc, void* dh);
    int (*end_transaction)(void* hdbc, void* dh, int mode);
    // 34-37: privileges and columns
    int (*grant)(void* vdi, DALTABLEINFO* dti, PrivDefinition* pdef);
    int (*revoke)(void* vdi, DALTABLEINFO* dti, PrivDefinition* pdef);
    int (*drop_column)(void* vdi, DALTABLEINFO* dti, const char* column_name, int column_id);
    int (*add_column)(void* vdi, DALTABLEINFO* dti, int col_count, ColumnDefinitions* cdef);
    // 38-48: empty for every target of this system.
    int (*add_constraint)(void* vdi, DALTABLEINFO* dti, int pk_def_count, ColumnDefinitions* pc,
                          int table_def_count, TableDefinitions* td);
    int (*procedures)(void* vdi, const char* catalog, int catalog_len, const char* schema,
                      int schema_len, const char* name, int name_len);
    int (*procedure_columns)(void* vdi, const char* catalog, int catalog_len, const char* schema,
                             int schema_len, const char* name, int name_len, const char* column,
                             int column_len);
    int (*get_proc_info)(void* sh, void* dh, DALPROCINFO* pi);
    int (*get_arg_info)(void* sh, void* dh, DALPROCINFO* pi, int arg_count, DALARGINFO* ai);
    int (*call_procedure)(void* vdi, DALPROCINFO* pi, int arg_count, DALARGINFO* ai);
    int (*prepare)(void* vdi, DALTABLEINFO* dti, void* vph, int* row_count, void* ex_select,
                   int count);
    int (*execute)(void* vdi);
    int (*create_user)(void* vdi, const char* user, const char* password);
    int (*drop_user)(void* vdi, const char* user);
    int (*set_timeout)(void* vdi, int timeout);
};
static_assert(sizeof(DalOps) == 49 * sizeof(void (*)()),
              "the operation table has exactly 49 slots");

// The backend's table (src/xero/bke_ops.cpp).
const DalOps* dal_backend_ops();

// ---------------------------------------------------------------------------
// The attribute list the old backend takes at connect: an ordered list of
// key/value pairs, keys matched without regard to case; text form
// "key=value;key=value;", a value in braces may hold ";".

// Case-insensitive equality of two ASCII texts.
inline bool dal_same_name(const char* a, const char* b) {
    return a && b && strcasecmp(a, b) == 0;
}

class DalAttrList {
  public:
    // Parses text; pairs without "=" are kept with an empty value. Returns
    // false for a value with an unclosed brace.
    bool parse(const std::string& text) {
        size_t i = 0;
        const size_t n = text.size();
        while (i < n) {
            while (i < n && (text[i] == ';' || text[i] == ' ')) ++i;
            if (i >= n) break;
            size_t key_start = i;
            while (i < n && text[i] != '=' && text[i] != ';') ++i;
            std::string key = text.substr(key_start, i - key_start);
            while (!key.empty() && key.back() == ' ') key.pop_back();
            std::string value;
            if (i < n && text[i] == '=') {
                ++i;
                if (i < n && text[i] == '{') {
                    size_t close = text.find('}', i + 1);
                    if (close == std::string::npos) return false;
                    value = text.substr(i + 1, close - i - 1);
                    i = close + 1;
                    while (i < n && text[i] != ';') ++i;
                } else {
                    size_t value_start = i;
                    while (i < n && text[i] != ';') ++i;
                    value = text.substr(value_start, i - value_start);
                }
            }
            if (!key.empty()) append(key, value);
        }
        return true;
    }
    // Value of key or null.
    const char* get(const char* key) const {
        for (const auto& [k, v] : pairs_) {
            if (dal_same_name(k.c_str(), key)) return v.c_str();
        }
        return nullptr;
    }
    bool has(const char* key) const { return get(key) != nullptr; }
    // Appends a pair (no check for an existing key).
    void append(const std::string& key, const std::string& value) {
        pairs_.emplace_back(key, value);
    }
    // Replaces the value of key or appends the pair.
    void set(const std::string& key, const std::string& value) {
        auto it = find(key.c_str());
        if (it == pairs_.end()) {
            append(key, value);
        } else {
            it->second = value;
        }
    }
    // Renames key; false when absent.
    bool rename(const char* key, const std::string& new_key) {
        auto it = find(key);
        if (it == pairs_.end()) return false;
        it->first = new_key;
        return true;
    }
    // Removes key; false when absent.
    bool remove(const char* key) {
        auto it = find(key);
        if (it == pairs_.end()) return false;
        pairs_.erase(it);
        return true;
    }
    // "key=value;..." with braces around values that need them.
    std::string generate() const {
        std::string out;
        for (const auto& [k, v] : pairs_) {
            out += k;
            out += '=';
            if (v.find_first_of(";{}") != std::string::npos || (!v.empty() && v.front() == ' ')) {
                out += '{';
                out += v;
                out += '}';
            } else {
                out += v;
            }
            out += ';';
        }
        return out;
    }
    const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }

  private:
    std::vector<std::pair<std::string, std::string>>::iterator find(const char* key) {
        for (auto it = pairs_.begin(); it != pairs_.end(); ++it) {
            if (dal_same_name(it->first.c_str(), key)) return it;
        }
        return pairs_.end();
    }
    std::vector<std::pair<std::string, std::string>> pairs_;
};

// ---------------------------------------------------------------------------
// The old DAL entry points the backend's tests still call
// (legacy_backend_adapter.cpp, linked in the layer above the backend).
struct ConStr;
struct LegacyDalHandle;
struct LegacyDalIterator;
using DALHANDLE = LegacyDalHandle*;
using DALITERATOR = LegacyDalIterator*;
int DALOpen(void* dbc, DALHANDLE* dh, void* hf, const char* dsn);
int DALClose(DALHANDLE dh);
int DALConnect(DALHANDLE dh, ConStr* con_str, void* win_handle);
int DALDisconnect(DALHANDLE dh);
int DALGetTableInfo(void* sh, DALHANDLE dh, const char* link, int link_q, const char* catalog,
                    int catalog_q, const char* schema, int schema_q, const char* name, int name_q,
                    DALTABLEINFO* dti);
int DALGetColumnInfo(void* sh, DALHANDLE dh, const char* catalog, int c_quoted, const char* schema,
                     int s_quoted, const char* name, int n_quoted, int dci_size, DALCOLUMNINFO* dci,
                     DALTABLEINFO* dti);
DALITERATOR DALOpenIterator(void* sh, DALHANDLE dh);
int DALCloseIterator(DALITERATOR it);
int DALStartQuery(DALITERATOR it, DALTABLEINFO* dti, DALCOLUMNINFO* dci, int* pk_info,
                  int qualifier_count, QueryQualifier** qualifiers);
int DALFetch(DALITERATOR it);
int DALGetData(DALITERATOR it, int col_num, int target_type, void* target_value_ptr,
               SQLLEN buffer_length, SQLLEN* len_ptr);
int DALTables(DALITERATOR it, const char* catalog, int catalog_len, const char* schema,
              int schema_len, const char* name, int name_len, const char* type_list,
              int type_list_len);
