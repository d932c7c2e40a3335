// Data access layer ("Data Access Multiplexor"): connection, routing and
// iterator operations over the three targets of a connection.
//
// Memory: the dal_info lives in a pool of its own (DALOpen .. DALClose); the
// targets and their array in a child pool that exists while connected; each
// iterator in a pool of its own, released by DALCloseIterator.
//
// Routing: a table operation goes to the target whose index the table's
// description carries (lower_mux), after activating that target's iterator
// (opened on first use). Catalog operations activate every present target,
// call each in index order (or only the one a "link$catalog" argument names)
// and mark the targets that refused as skipped; DALFetch then walks the
// targets' rows one target after another.
#include "dal/dal.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dal/dal_attrs.h"
#include "dal/dal_host.h"

namespace {

constexpr const char* MUX_COMPONENT = "Data Access Multiplexor";
constexpr const char* GATEWAY_COMPONENT = "ODBC Gateway";

// Keys of the connection's list handed on to the backend target, in order.
// Besides the keys every backend of this family reads, the Xero session also
// reads the organisation, the token file settings and the endpoint overrides:
// they are handed on too, so a connection string without a data source can
// carry them.
constexpr const char* BACKEND_KEYS[] = {
    "uri", "pwd", "uid", "user", "password", "token", "logging", "logfile", "domain",
    "entropy", "cert", "query_timeout", "flush_on_update", "proxy", "filter_local",
    "proxy_user", "proxy_pass", "map_keyword", "disguiselong", "archive", "cust_null",
    "refresh_token", "client_id", "client_secret", "auth_file", "share_oauth",
    // the session's further keys
    "organisation", "OAuthTokenLocation", "ShareOAuthToken", "login_uri", "token_uri",
    "connections_uri",
};

DalCompileLikeFn g_compile_like = nullptr;
DalCheckExpressionFn g_check_expression = nullptr;
DalEvalExpressionFn g_eval_expression = nullptr;

void copy_name(char* dst, size_t size, const char* src) {
    if (!src) {
        dst[0] = '\0';
        return;
    }
    size_t n = strnlen(src, size - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

bool same_link(const char* a, const char* b) { return dal_same_name(a, b); }

DRIVER_HANDLE target_at(const dal_info* dal, int index) {
    if (!dal || !dal->driver_array || index < 0 || index >= dal->total_drivers) return nullptr;
    return dal->driver_array[index];
}

void post_stmt(DALITERATOR vdi, const char* component, const char* sqlstate, const char* text) {
    dal_host()->post_error(vdi ? vdi->parent_stmt : nullptr, component, 0, sqlstate, text);
}

// Releases the targets and the array: targets below index connected_below
// were connected (or tried to) and are disconnected first; every target whose
// Open succeeded is closed.
void release_targets(dal_info* dal, int connected_below) {
    for (int i = 0; dal->driver_array && i < dal->total_drivers; ++i) {
        DRIVER_HANDLE t = dal->driver_array[i];
        if (!t || !t->dal_handle) continue;
        if (i < connected_below && t->funcs.disconnect) t->funcs.disconnect(t->dal_handle);
        if (t->funcs.close) t->funcs.close(t->dal_handle);
        t->dal_handle = nullptr;
    }
    if (dal->pool) cv_mem_release_handle(dal->pool);
    dal->pool = nullptr;
    dal->driver_array = nullptr;
    dal->total_drivers = 0;
}

// Activation of target i's iterator (opened on first use).
int activate(DALITERATOR vdi, int i) {
    DRIVER_HANDLE t = target_at(vdi->parent_dal, i);
    if (!t || i >= vdi->target_count) return DAL_ERROR;
    if (vdi->iterator_pending[i]) {
        if (!t->funcs.open_iterator) return DAL_ERROR;
        void* it = t->funcs.open_iterator(vdi->parent_stmt, t->dal_handle);
        if (!it) return DAL_ERROR;
        vdi->driver_mux_array[i] = it;
        t->error_status = 0;
        vdi->iterator_pending[i] = 0;
    }
    if (vdi->timeout > 0 && t->funcs.set_timeout) {
        t->funcs.set_timeout(vdi->driver_mux_array[i], vdi->timeout);
    }
    return DAL_SUCCESS;
}

int activate_all(DALITERATOR vdi) {
    for (int i = 0; i < vdi->target_count; ++i) {
        if (!target_at(vdi->parent_dal, i)) continue;
        if (activate(vdi, i) != DAL_SUCCESS) return DAL_ERROR;
    }
    return DAL_SUCCESS;
}

// The target of a table description, activated; null on failure.
DRIVER_HANDLE routed(DALITERATOR vdi, const BKETABLEINFO* dti, void** target_iter) {
    if (!vdi || !dti) return nullptr;
    DRIVER_HANDLE t = target_at(vdi->parent_dal, dti->lower_mux);
    if (!t || activate(vdi, dti->lower_mux) != DAL_SUCCESS) return nullptr;
    *target_iter = vdi->driver_mux_array[dti->lower_mux];
    return t;
}

// A catalog argument "link$catalog": the link part, the catalog part and
// whether the argument had that form.
struct LinkedCatalog {
    char link[DAL_CATALOG_LENGTH] = {};
    const char* catalog = nullptr;  // after the "$"; null when empty
    int catalog_len = 0;
    bool has_separator = false;
    char copy[DAL_CATALOG_LENGTH] = {};
};

void split_catalog(const char* catalog, int catalog_len, LinkedCatalog* out) {
    if (!catalog) return;
    size_t n = catalog_len == SQL_NTS ? strlen(catalog) : catalog_len > 0 ? size_t(catalog_len) : 0;
    if (n > DAL_CATALOG_LENGTH - 1) n = DAL_CATALOG_LENGTH - 1;
    memcpy(out->copy, catalog, n);
    out->copy[n] = '\0';
    char* sep = strchr(out->copy, DAL_METADATA_SEPARATOR);
    if (n == 0 || !sep) return;
    out->has_separator = true;
    size_t link_len = size_t(sep - out->copy);
    memcpy(out->link, out->copy, link_len);
    out->link[link_len] = '\0';
    const char* rest = sep + 1;
    if (*rest) {
        out->catalog = rest;
        out->catalog_len = int(strlen(rest));
    }
}

// The first present target (index order) with this link name, or -1.
int find_link(const dal_info* dal, const char* link) {
    for (int i = 0; i < dal->total_drivers; ++i) {
        DRIVER_HANDLE t = target_at(dal, i);
        if (t && same_link(t->link, link)) return i;
    }
    return -1;
}

void start_catalog(DALITERATOR vdi, int metadata_type) {
    vdi->single_fetch = 0;
    vdi->next_fetch = 0;
    vdi->type_info = 0;
    vdi->eof = 0;
    if (metadata_type >= 0) vdi->metadata_type = metadata_type;
}

void skip_all(DALITERATOR vdi) {
    for (int i = 0; i < vdi->target_count; ++i) {
        if (DRIVER_HANDLE t = target_at(vdi->parent_dal, i)) t->error_status = DAL_ERROR;
    }
}

// Calls `op(target, target_iterator, catalog, catalog_len)` on the one
// target the catalog argument names, or on every target. `op` returns -1
// when the target has no such operation.
template <typename Op>
int catalog_fan_out(DALITERATOR vdi, int metadata_type, const char* catalog, int catalog_len,
                    Op op) {
    if (!vdi || !vdi->parent_dal) return DAL_ERROR;
    if (activate_all(vdi) != DAL_SUCCESS) return DAL_ERROR;
    start_catalog(vdi, metadata_type);

    LinkedCatalog lc;
    split_catalog(catalog, catalog_len, &lc);
    if (lc.has_separator) {
        int i = find_link(vdi->parent_dal, lc.link);
        if (i >= 0) {
            skip_all(vdi);
            DRIVER_HANDLE t = target_at(vdi->parent_dal, i);
            int rc = op(t, vdi->driver_mux_array[i], lc.catalog, lc.catalog_len);
            if (rc < 0) rc = DAL_ERROR;
            t->error_status = rc;
            return rc;
        }
    }
    int result = DAL_SUCCESS;
    for (int i = 0; i < vdi->target_count; ++i) {
        DRIVER_HANDLE t = target_at(vdi->parent_dal, i);
        if (!t) continue;
        int rc = op(t, vdi->driver_mux_array[i], catalog, catalog_len);
        if (rc < 0 || rc == DAL_ERROR) {
            t->error_status = DAL_ERROR;
            continue;
        }
        t->error_status = 0;
        if (rc == DAL_SUCCESS_WITH_INFO) result = DAL_SUCCESS_WITH_INFO;
    }
    return result;
}

// Definition statements: the target chosen by link name, or -1 after posting.
int ddl_target(DALITERATOR vdi, const char* link) {
    dal_info* dal = vdi->parent_dal;
    if (!link || !*link) {
        if (dal->total_drivers > DAL_TARGET_COUNT) {
            post_stmt(vdi, GATEWAY_COMPONENT, "IM001",
                      "DDL operations not permitted with more than one active DAL without LINK "
                      "specification");
            return -1;
        }
        if (!target_at(dal, DAL_TARGET_BACKEND)) {
            post_stmt(vdi, GATEWAY_COMPONENT, "IM001", "Unable to match LINK specification");
            return -1;
        }
        return DAL_TARGET_BACKEND;
    }
    int i = find_link(dal, link);
    if (i < 0) post_stmt(vdi, GATEWAY_COMPONENT, "IM001", "Unable to match LINK specification");
    return i;
}

int not_supported(DALITERATOR vdi) {
    post_stmt(vdi, GATEWAY_COMPONENT, "IM001", "DDL operation not supported");
    return DAL_ERROR;
}

}  // namespace

void dal_set_engine_entries(DalCompileLikeFn compile_like, DalCheckExpressionFn check_expression,
                            DalEvalExpressionFn eval_expression) {
    g_compile_like = compile_like;
    g_check_expression = check_expression;
    g_eval_expression = eval_expression;
}

// ---------------------------------------------------------------------------
// Connection operations.

int DALOpen(void* dbc, DALHANDLE* dh, void* /*hf*/, const char* dsn) {
    if (!dh) return DAL_ERROR;
    *dh = nullptr;
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    if (!pool) return DAL_ERROR;
    auto* dal = static_cast<dal_info*>(cv_mem_alloc(pool, sizeof(dal_info)));
    if (!dal) {
        cv_mem_release_handle(pool);
        return DAL_ERROR;
    }
    dal->parent_dbc = dbc;
    copy_name(dal->dsn, sizeof dal->dsn, dsn);
    dal->transaction_started = 0;
    dal->own_pool = pool;
    if (dal_host()->record_engine_entries) dal_host()->record_engine_entries(dbc);
    *dh = dal;
    return DAL_SUCCESS;
}

int DALClose(DALHANDLE dh) {
    if (!dh) return DAL_SUCCESS;
    if (dh->driver_array) release_targets(dh, dh->total_drivers);
    cv_mem_release_handle(dh->own_pool);
    return DAL_SUCCESS;
}

int DALConnect(DALHANDLE vdh, void* con_str, void* win_handle) {
    if (!vdh) return DAL_ERROR;
    const DalHost* host = dal_host();
    if (vdh->driver_array) release_targets(vdh, vdh->total_drivers);  // a connect over a live one

    vdh->pool = cv_mem_alloc_handle(vdh->own_pool);
    if (!vdh->pool) return DAL_ERROR;
    vdh->driver_array =
        static_cast<DRIVER_HANDLE*>(cv_mem_alloc(vdh->pool, sizeof(DRIVER_HANDLE) * DAL_TARGET_COUNT));
    if (!vdh->driver_array) {
        release_targets(vdh, 0);
        return DAL_ERROR;
    }
    vdh->total_drivers = DAL_TARGET_COUNT;
    for (int i = 0; i < DAL_TARGET_COUNT; ++i) {
        const DalOps* ops = host->target_ops ? host->target_ops(i) : nullptr;
        if (!ops || !ops->open) continue;
        auto* t = static_cast<DRIVER_HANDLE>(cv_mem_alloc(vdh->pool, sizeof(driver_handle_struct)));
        if (!t) continue;
        t->funcs = *ops;
        vdh->driver_array[i] = t;
    }

    const char* caller_dsn = con_str ? host->attr_get(con_str, "DSN") : nullptr;
    int overall = DAL_SUCCESS;
    char out[DAL_CONNECT_OUT_LENGTH + 1];
    for (int i = 0; i < DAL_TARGET_COUNT; ++i) {
        DRIVER_HANDLE t = vdh->driver_array[i];
        if (!t) continue;
        out[0] = '\0';
        int rc = t->funcs.open(vdh->parent_dbc, &t->dal_handle, helper_function, caller_dsn);
        if (rc > DAL_SUCCESS_WITH_INFO) {
            host->post_general_error(vdh->parent_dbc, "DALOpen failed");
            t->dal_handle = nullptr;  // dropped
            release_targets(vdh, i);
            return DAL_ERROR;
        }
        if (rc == DAL_SUCCESS_WITH_INFO) overall = DAL_SUCCESS_WITH_INFO;
        if (t->funcs.set_info) {
            intptr_t version = host->odbc_version ? host->odbc_version(vdh->parent_dbc) : 3;
            t->funcs.set_info(t->dal_handle, BKE_INFO_ODBC_VERSION, reinterpret_cast<void*>(version));
        }

        DalAttrList attrs;
        if (i == DAL_TARGET_VIEWS) {
            copy_name(t->link, sizeof t->link, DAL_VIEWS_LINK);
        } else if (i == DAL_TARGET_INFO_SCHEMA) {
            copy_name(t->link, sizeof t->link, DAL_INFO_SCHEMA_LINK);
        } else {
            attrs.parse("BKETarget1=Dummy;");
            for (const char* key : BACKEND_KEYS) {
                const char* v = con_str ? host->attr_get(con_str, key) : nullptr;
                if (v && !attrs.has(key)) attrs.append(key, v);
            }
            if (const char* v = con_str ? host->attr_get(con_str, "TARGETDSN") : nullptr) {
                attrs.set("DSN", v);
            }
            const char* disable = con_str ? host->attr_get(con_str, "DISABLEPT") : nullptr;
            t->disable_pt = disable ? (strcmp(disable, "0") != 0) : 0;
            const char* lkname = con_str ? host->attr_get(con_str, "LKNAME") : nullptr;
            copy_name(t->link, sizeof t->link, lkname);
        }

        rc = t->funcs.connect ? t->funcs.connect(t->dal_handle, &attrs, win_handle, out,
                                                 DAL_CONNECT_OUT_LENGTH)
                              : DAL_SUCCESS;
        out[DAL_CONNECT_OUT_LENGTH] = '\0';
        if (rc > DAL_SUCCESS_WITH_INFO) {
            release_targets(vdh, i + 1);
            return rc;
        }
        if (rc == DAL_SUCCESS_WITH_INFO) overall = DAL_SUCCESS_WITH_INFO;
        if (out[0] && i >= DAL_TARGET_BACKEND) {
            DalAttrList reported;
            reported.parse(out);
            reported.rename("DSN", "TARGETDSN");
            std::string text = reported.generate();
            if (text.size() > size_t(DAL_CONNECT_OUT_LENGTH)) text.resize(DAL_CONNECT_OUT_LENGTH);
            if (con_str && host->attr_record_output) host->attr_record_output(con_str, text.c_str());
        }
    }
    return overall;
}

int DALDisconnect(DALHANDLE vdh) {
    if (!vdh) return DAL_SUCCESS;
    release_targets(vdh, vdh->total_drivers);
    return DAL_SUCCESS;
}

int DALGetTableInfo(void* sh, DALHANDLE dh, const char* link, int /*link_q*/, const char* catalog,
                    int catalog_q, const char* schema, int schema_q, const char* name, int name_q,
                    DALTABLEINFO* dti) {
    if (!dh || !dti) return DAL_ERROR;
    for (int i = dh->total_drivers - 1; i >= 0; --i) {
        DRIVER_HANDLE t = target_at(dh, i);
        if (!t || !t->funcs.get_table_info) continue;
        if (link && *link && !same_link(t->link, link)) continue;
        int rc = t->funcs.get_table_info(sh, t->dal_handle, catalog, catalog_q, schema, schema_q,
                                         name, name_q, dti);
        if (rc == DAL_TABLE_NOT_FOUND) continue;
        if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) return rc;
        dti->lower_mux = i;
        dti->is_relational = (t->funcs.prepare && !t->disable_pt) ? 1 : 0;
        copy_name(dti->link, sizeof dti->link, t->link);
        return rc;
    }
    return DAL_TABLE_NOT_FOUND;
}

int DALGetColumnInfo(void* sh, DALHANDLE dh, const char* catalog, int c_quoted, const char* schema,
                     int s_quoted, const char* name, int n_quoted, int dci_size,
                     DALCOLUMNINFO* dci, DALTABLEINFO* dti) {
    if (!dti) return DAL_ERROR;
    DRIVER_HANDLE t = target_at(dh, dti->lower_mux);
    if (!t || !t->funcs.get_column_info) return DAL_ERROR;
    int rc = t->funcs.get_column_info(sh, t->dal_handle, catalog, c_quoted, schema, s_quoted, name,
                                      n_quoted, dci_size, dci, dti);
    if (rc == DAL_SUCCESS || rc == DAL_SUCCESS_WITH_INFO) {
        for (int c = 0; c < dci_size; ++c) {
            dci[c].lower_mux = dti->lower_mux;
            dci[c].col_used = 0;
        }
    }
    return rc;
}

int DALTablePKInfo(void* sh, DALHANDLE vdh, const char* catalog, int c_quoted, const char* schema,
                   int s_quoted, const char* name, int n_quoted, int num_cols,
                   IndexDefinitions* cols, DALTABLEINFO* dti, DALCOLUMNINFO* dci) {
    if (!dti) return DAL_ERROR;
    DRIVER_HANDLE t = target_at(vdh, dti->lower_mux);
    if (!t || !t->funcs.table_pk_info) return DAL_ERROR;
    return t->funcs.table_pk_info(sh, t->dal_handle, catalog, c_quoted, schema, s_quoted, name,
                                  n_quoted, num_cols, cols, dti, dci);
}

int DALStartTransaction(void* hdbc, DALHANDLE dh) {
    if (!dh) return DAL_ERROR;
    if (dh->transaction_started) return DAL_SUCCESS;
    int result = DAL_SUCCESS;
    for (int i = 0; i < dh->total_drivers; ++i) {
        DRIVER_HANDLE t = target_at(dh, i);
        if (!t || !t->funcs.start_transaction) continue;
        int rc = t->funcs.start_transaction(hdbc, t->dal_handle);
        if (rc == DAL_ERROR) {
            result = DAL_ERROR;
            break;
        }
        if (rc == DAL_SUCCESS_WITH_INFO) result = DAL_SUCCESS_WITH_INFO;
    }
    dh->transaction_started = 1;
    return result;
}

int DALEndTransaction(void* hdbc, DALHANDLE dh, int mode) {
    if (!dh) return DAL_ERROR;
    if (!dh->transaction_started) return DAL_SUCCESS;
    int result = DAL_SUCCESS;
    for (int i = 0; i < dh->total_drivers; ++i) {
        DRIVER_HANDLE t = target_at(dh, i);
        if (!t || !t->funcs.end_transaction) continue;
        int rc = t->funcs.end_transaction(hdbc, t->dal_handle, mode);
        if (rc == DAL_ERROR) {
            result = DAL_ERROR;
            break;
        }
        if (rc == DAL_SUCCESS_WITH_INFO) result = DAL_SUCCESS_WITH_INFO;
    }
    dh->transaction_started = 0;
    return result;
}

int DALGetReadOnly(DALHANDLE) { return 0; }
const char* DALGetCatalog(DALHANDLE) { return ""; }
int DALExecute(DALITERATOR) { return DAL_ERROR; }
int DALGetProcInfo(void*, DALHANDLE, DALPROCINFO*) { return DAL_ERROR; }
int DALGetArgInfo(void*, DALHANDLE, DALPROCINFO*, int, DALARGINFO*) { return DAL_ERROR; }
int DALCallProcedure(DALITERATOR, DALPROCINFO*, int, DALARGINFO*) { return DAL_ERROR; }

// ---------------------------------------------------------------------------
// Iterators.

DALITERATOR DALOpenIterator(void* sh, DALHANDLE dh) {
    MemHandle pool = dh ? cv_mem_alloc_handle(nullptr) : nullptr;
    auto* it = pool ? static_cast<dal_iter*>(cv_mem_alloc(pool, sizeof(dal_iter))) : nullptr;
    int n = dh ? dh->total_drivers : 0;
    if (it && n > 0) {
        it->driver_mux_array = static_cast<void**>(cv_mem_alloc(pool, sizeof(void*) * n));
        it->iterator_pending = static_cast<int*>(cv_mem_alloc(pool, sizeof(int) * n));
    }
    if (!it || (n > 0 && (!it->driver_mux_array || !it->iterator_pending))) {
        if (pool) cv_mem_release_handle(pool);
        dal_host()->post_error(sh, MUX_COMPONENT, 0, "HY001", "Memory allocation error");
        return nullptr;
    }
    it->pool = pool;
    it->parent_dal = dh;
    it->parent_stmt = sh;
    it->target_count = n;
    for (int i = 0; i < n; ++i) it->iterator_pending[i] = target_at(dh, i) ? 1 : 0;
    return it;
}

int DALSetTimeout(DALITERATOR vdi, int timeout) {
    if (!vdi) return DAL_ERROR;
    vdi->timeout = timeout;
    return DAL_SUCCESS;
}

static bool target_iterator_open(DALITERATOR vdi, int i) {
    return target_at(vdi->parent_dal, i) && !vdi->iterator_pending[i] && vdi->driver_mux_array[i];
}

int DALResetIterator(DALITERATOR vdi) {
    if (!vdi) return DAL_ERROR;
    vdi->next_fetch = 0;
    vdi->single_fetch = 0;
    vdi->type_info = 0;
    vdi->eof = 0;
    for (int i = 0; i < vdi->target_count; ++i) {
        if (!target_iterator_open(vdi, i)) continue;
        DRIVER_HANDLE t = target_at(vdi->parent_dal, i);
        if (t->funcs.reset_iterator) t->funcs.reset_iterator(vdi->driver_mux_array[i]);
    }
    return DAL_SUCCESS;
}

int DALCloseIterator(DALITERATOR vdi) {
    if (!vdi) return DAL_SUCCESS;
    for (int i = 0; i < vdi->target_count; ++i) {
        if (!target_iterator_open(vdi, i)) continue;
        DRIVER_HANDLE t = target_at(vdi->parent_dal, i);
        if (t->funcs.close_iterator) t->funcs.close_iterator(vdi->driver_mux_array[i]);
    }
    cv_mem_release_handle(vdi->pool);
    return DAL_SUCCESS;
}

int DALStartQuery(DALITERATOR vdi, DALTABLEINFO* dti, DALCOLUMNINFO* dci, int* pk_info,
                  int qualifier_count, QueryQualifier** qualifiers) {
    if (!vdi || !dti) return DAL_ERROR;
    vdi->single_fetch = 1;
    vdi->next_fetch = dti->lower_mux;
    void* ti = nullptr;
    DRIVER_HANDLE t = routed(vdi, dti, &ti);
    if (!t || !t->funcs.start_query) return DAL_ERROR;
    return t->funcs.start_query(ti, dti, dci, pk_info, qualifier_count, qualifiers);
}

int DALFetch(DALITERATOR vdi) {
    if (!vdi) return DAL_ERROR;
    const DalHost* host = dal_host();
    if (host->check_timeout && host->check_timeout(vdi->parent_stmt)) return DAL_ERROR;
    dal_info* dal = vdi->parent_dal;
    if (vdi->single_fetch) {
        DRIVER_HANDLE t = target_at(dal, vdi->next_fetch);
        if (!t || !t->funcs.fetch || !target_iterator_open(vdi, vdi->next_fetch)) return DAL_ERROR;
        int rc = t->funcs.fetch(vdi->driver_mux_array[vdi->next_fetch]);
        if (rc == DAL_NO_DATA) vdi->eof = 1;
        return rc;
    }
    if (vdi->type_info && vdi->next_fetch >= 1) return DAL_NO_DATA;
    for (; vdi->next_fetch < vdi->target_count; ++vdi->next_fetch) {
        int i = vdi->next_fetch;
        DRIVER_HANDLE t = target_at(dal, i);
        if (!t) {
            if (vdi->type_info) return DAL_NO_DATA;
            continue;
        }
        if (t->error_status == DAL_ERROR || !t->funcs.fetch || !target_iterator_open(vdi, i)) {
            continue;
        }
        int rc = t->funcs.fetch(vdi->driver_mux_array[i]);
        if (rc == DAL_ERROR) return DAL_ERROR;
        if (rc == DAL_NO_DATA) continue;
        return rc == DAL_SUCCESS_WITH_INFO ? DAL_SUCCESS_WITH_INFO : DAL_SUCCESS;
    }
    return DAL_NO_DATA;
}

// Catalog column of a linked target: link name, "$" and the target's value.
static int get_linked_catalog(DRIVER_HANDLE t, void* ti, int col_num, void* target_value_ptr,
                              SQLLEN buffer_length, SQLLEN* len_ptr) {
    char value[DAL_CATALOG_LENGTH] = {};
    SQLLEN value_len = 0;
    int rc = t->funcs.get_data(ti, col_num, SQL_C_CHAR, value, sizeof value, &value_len);
    if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) return rc;
    std::string text = t->link;
    text += DAL_METADATA_SEPARATOR;
    if (value_len > 0) text.append(value, strnlen(value, sizeof value - 1));
    if (len_ptr) *len_ptr = SQLLEN(text.size());
    if (!target_value_ptr || buffer_length <= 0) return DAL_SUCCESS_WITH_INFO;
    size_t room = size_t(buffer_length) - 1;
    size_t n = text.size() < room ? text.size() : room;
    memcpy(target_value_ptr, text.data(), n);
    static_cast<char*>(target_value_ptr)[n] = '\0';
    return n < text.size() ? DAL_SUCCESS_WITH_INFO : DAL_SUCCESS;
}

int DALGetData(DALITERATOR vdi, int col_num, int target_type, void* target_value_ptr,
               SQLLEN buffer_length, SQLLEN* len_ptr) {
    if (!vdi) return DAL_ERROR;
    const int i = vdi->next_fetch;
    const bool backend_catalog = !vdi->single_fetch && i >= DAL_TARGET_BACKEND;
    if (vdi->eof && !backend_catalog) {
        if (len_ptr) *len_ptr = SQL_NULL_DATA;
        return DAL_SUCCESS;
    }
    DRIVER_HANDLE t = target_at(vdi->parent_dal, i);
    if (!t || !target_iterator_open(vdi, i)) {
        // past the last target of a catalog result: no current row
        if (len_ptr) *len_ptr = SQL_NULL_DATA;
        return vdi->single_fetch ? DAL_ERROR : DAL_SUCCESS;
    }
    if (!t->funcs.get_data) return DAL_ERROR;
    void* ti = vdi->driver_mux_array[i];
    if (backend_catalog && t->link[0]) {
        const int mt = vdi->metadata_type;
        const bool catalog_col =
            ((mt == METADATA_TYPE_TABLES || mt == METADATA_TYPE_COLUMNS ||
              mt == METADATA_TYPE_STATISTICS || mt == METADATA_TYPE_PKEYS ||
              mt == METADATA_TYPE_CPRIV) &&
             col_num == 1) ||
            (mt == METADATA_TYPE_FKEYS && (col_num == 1 || col_num == 5));
        if (catalog_col) {
            return get_linked_catalog(t, ti, col_num, target_value_ptr, buffer_length, len_ptr);
        }
        const bool schema_col = mt != METADATA_TYPE_FKEYS && mt != METADATA_TYPE_SPCOLUMNS &&
                                mt != METADATA_TYPE_NONE && col_num == 2;
        if (schema_col) {
            int rc = t->funcs.get_data(ti, col_num, target_type, target_value_ptr, buffer_length,
                                       len_ptr);
            if ((rc == DAL_SUCCESS || rc == DAL_SUCCESS_WITH_INFO) && len_ptr &&
                *len_ptr == SQL_NULL_DATA) {
                *len_ptr = 0;
                if (target_value_ptr && buffer_length > 0) static_cast<char*>(target_value_ptr)[0] = '\0';
            }
            return rc;
        }
    }
    return t->funcs.get_data(ti, col_num, target_type, target_value_ptr, buffer_length, len_ptr);
}

int DALFetchRow(DALITERATOR vdi, DALTABLEINFO* dti, DALCOLUMNINFO* dci, int qualifier_count,
                QueryQualifier* qualifiers, int lock_mode, void* concur_buffer) {
    if (!vdi || !dti) return DAL_ERROR;
    const DalHost* host = dal_host();
    if (host->check_timeout && host->check_timeout(vdi->parent_stmt)) return DAL_ERROR;
    vdi->single_fetch = 1;
    vdi->next_fetch = dti->lower_mux;
    void* ti = nullptr;
    DRIVER_HANDLE t = routed(vdi, dti, &ti);
    if (!t || !t->funcs.fetch_row) return DAL_ERROR;
    return t->funcs.fetch_row(ti, dti, dci, qualifier_count, qualifiers, lock_mode, concur_buffer);
}

int DALInsert(DALITERATOR vdi, DALTABLEINFO* dti, int qualifier_count, QueryQualifier* qualifiers,
              int* change_count, int* identifier) {
    void* ti = nullptr;
    DRIVER_HANDLE t = routed(vdi, dti, &ti);
    if (!t) return DAL_ERROR;
    if (!t->funcs.insert) return not_supported(vdi);
    return t->funcs.insert(ti, dti, qualifier_count, qualifiers, change_count, identifier);
}

int DALUpdateRow(DALITERATOR vdi, DALTABLEINFO* dti, int qualifier_count,
                 QueryQualifier* qualifiers, int modifier_count, QueryQualifier* modifiers,
                 int* change_count, int* identifier) {
    void* ti = nullptr;
    DRIVER_HANDLE t = routed(vdi, dti, &ti);
    if (!t) return DAL_ERROR;
    if (!t->funcs.update_row) return not_supported(vdi);
    return t->funcs.update_row(ti, dti, qualifier_count, qualifiers, modifier_count, modifiers,
                               change_count, identifier);
}

int DALDeleteRow(DALITERATOR vdi, DALTABLEINFO* dti, int qualifier_count,
                 QueryQualifier* qualifiers, int* change_count) {
    void* ti = nullptr;
    DRIVER_HANDLE t = routed(vdi, dti, &ti);
    if (!t) return DAL_ERROR;
    if (!t->funcs.delete_row) return not_supported(vdi);
    return t->funcs.delete_row(ti, dti, qualifier_count, qualifiers, change_count);
}

int DALGetInfo(DALITERATOR vdi, DALTABLEINFO* dti, int info_type, void* info) {
    if (!vdi || !dti) return DAL_ERROR;
    DRIVER_HANDLE t = target_at(vdi->parent_dal, dti->lower_mux);
    if (!t) return DAL_ERROR;
    if (!t->funcs.get_info) return DAL_NO_DATA;
    return t->funcs.get_info(t->dal_handle, info_type, info);
}

int DALPrepare(DALITERATOR vdi, DALTABLEINFO* dti, void* vph, int lower_mux, int* row_count,
               void* ex_select, int count) {
    if (!vdi) return DAL_ERROR;
    DRIVER_HANDLE t = target_at(vdi->parent_dal, lower_mux);
    if (!t || !t->funcs.prepare) return DAL_ERROR;
    if (activate(vdi, lower_mux) != DAL_SUCCESS) return DAL_ERROR;
    vdi->next_fetch = lower_mux;
    vdi->single_fetch = 1;
    return t->funcs.prepare(vdi->driver_mux_array[lower_mux], dti, vph, row_count, ex_select, count);
}

// ---------------------------------------------------------------------------
// Catalog operations.

#define CATALOG_OP(slot, ...)                                                       \
    [&](DRIVER_HANDLE t, void* ti, const char* cat, int cat_len) -> int {           \
        (void)cat;                                                                   \
        (void)cat_len;                                                               \
        return t->funcs.slot ? t->funcs.slot(ti, __VA_ARGS__) : -1;                  \
    }

int DALTables(DALITERATOR vdi, const char* catalog, int catalog_len, const char* schema,
              int schema_len, const char* name, int name_len, const char* type_list,
              int type_list_len) {
    return catalog_fan_out(vdi, METADATA_TYPE_TABLES, catalog, catalog_len,
                           CATALOG_OP(tables, cat, cat_len, schema, schema_len, name, name_len,
                                      type_list, type_list_len));
}

int DALColumns(DALITERATOR vdi, const char* catalog, int catalog_len, const char* schema,
               int schema_len, const char* table_name, int table_len, const char* column_name,
               int column_len) {
    return catalog_fan_out(vdi, METADATA_TYPE_COLUMNS, catalog, catalog_len,
                           CATALOG_OP(columns, cat, cat_len, schema, schema_len, table_name,
                                      table_len, column_name, column_len));
}

int DALStatistics(DALITERATOR vdi, const char* catalog, int catalog_len, const char* schema,
                  int schema_len, const char* table_name, int table_len, int unique, int reserved,
                  int target_mux) {
    auto op = CATALOG_OP(statistics, cat, cat_len, schema, schema_len, table_name, table_len,
                         unique, reserved);
    if (target_mux >= 0 && vdi && vdi->parent_dal) {
        LinkedCatalog lc;
        split_catalog(catalog, catalog_len, &lc);
        if (!lc.has_separator || find_link(vdi->parent_dal, lc.link) < 0) {
            DRIVER_HANDLE t = target_at(vdi->parent_dal, target_mux);
            if (!t || activate_all(vdi) != DAL_SUCCESS) return DAL_ERROR;
            start_catalog(vdi, METADATA_TYPE_STATISTICS);
            skip_all(vdi);
            int rc = op(t, vdi->driver_mux_array[target_mux], catalog, catalog_len);
            if (rc < 0) rc = DAL_ERROR;
            t->error_status = rc;
            return rc;
        }
    }
    return catalog_fan_out(vdi, METADATA_TYPE_STATISTICS, catalog, catalog_len, op);
}

int DALSpecialColumns(DALITERATOR vdi, int identifier_type, const char* catalog, int catalog_len,
                      const char* schema, int schema_len, const char* table_name, int table_len,
                      int scope, int nullable) {
    return catalog_fan_out(vdi, METADATA_TYPE_SPCOLUMNS, catalog, catalog_len,
                           [&](DRIVER_HANDLE t, void* ti, const char* cat, int cat_len) -> int {
                               return t->funcs.special_columns
                                          ? t->funcs.special_columns(ti, identifier_type, cat,
                                                                     cat_len, schema, schema_len,
                                                                     table_name, table_len, scope,
                                                                     nullable)
                                          : -1;
                           });
}

int DALPrimaryKeys(DALITERATOR vdi, const char* catalog, int catalog_len, const char* schema,
                   int schema_len, const char* table_name, int table_len) {
    return catalog_fan_out(vdi, METADATA_TYPE_PKEYS, catalog, catalog_len,
                           CATALOG_OP(primary_keys, cat, cat_len, schema, schema_len, table_name,
                                      table_len));
}

int DALColumnPrivileges(DALITERATOR vdi, const char* catalog, int catalog_len, const char* schema,
                        int schema_len, const char* table_name, int table_len,
                        const char* column_name, int column_len) {
    return catalog_fan_out(vdi, METADATA_TYPE_CPRIV, catalog, catalog_len,
                           CATALOG_OP(column_privileges, cat, cat_len, schema, schema_len,
                                      table_name, table_len, column_name, column_len));
}

int DALTablePrivileges(DALITERATOR vdi, const char* catalog, int catalog_len, const char* schema,
                       int schema_len, const char* table_name, int table_len) {
    return catalog_fan_out(vdi, METADATA_TYPE_TPRIV, catalog, catalog_len,
                           CATALOG_OP(table_privileges, cat, cat_len, schema, schema_len,
                                      table_name, table_len));
}

int DALForeignKeys(DALITERATOR vdi, const char* pk_catalog, int pk_catalog_len,
                   const char* pk_schema, int pk_schema_len, const char* pk_table,
                   int pk_table_len, const char* fk_catalog, int fk_catalog_len,
                   const char* fk_schema, int fk_schema_len, const char* fk_table,
                   int fk_table_len) {
    if (!vdi || !vdi->parent_dal) return DAL_ERROR;
    LinkedCatalog pk, fk;
    split_catalog(pk_catalog, pk_catalog_len, &pk);
    split_catalog(fk_catalog, fk_catalog_len, &fk);
    int pk_target = pk.has_separator ? find_link(vdi->parent_dal, pk.link) : -1;
    int fk_target = fk.has_separator ? find_link(vdi->parent_dal, fk.link) : -1;
    if (pk_target >= 0 && fk_target >= 0 && pk_target != fk_target) {
        post_stmt(vdi, GATEWAY_COMPONENT, "IM001",
                  "SQLForeignKeys not currently supported across LINKS");
        return DAL_ERROR;
    }
    int chosen = pk_target >= 0 ? pk_target : fk_target;
    if (chosen >= 0) {
        if (activate_all(vdi) != DAL_SUCCESS) return DAL_ERROR;
        start_catalog(vdi, METADATA_TYPE_FKEYS);
        skip_all(vdi);
        DRIVER_HANDLE t = target_at(vdi->parent_dal, chosen);
        const char* pkc = pk_target >= 0 ? pk.catalog : pk_catalog;
        int pkl = pk_target >= 0 ? pk.catalog_len : pk_catalog_len;
        const char* fkc = fk_target >= 0 ? fk.catalog : fk_catalog;
        int fkl = fk_target >= 0 ? fk.catalog_len : fk_catalog_len;
        int rc = t->funcs.foreign_keys
                     ? t->funcs.foreign_keys(vdi->driver_mux_array[chosen], pkc, pkl, pk_schema,
                                             pk_schema_len, pk_table, pk_table_len, fkc, fkl,
                                             fk_schema, fk_schema_len, fk_table, fk_table_len)
                     : DAL_ERROR;
        t->error_status = rc;
        return rc;
    }
    return catalog_fan_out(vdi, METADATA_TYPE_FKEYS, nullptr, 0,
                           [&](DRIVER_HANDLE t, void* ti, const char*, int) -> int {
                               return t->funcs.foreign_keys
                                          ? t->funcs.foreign_keys(
                                                ti, pk_catalog, pk_catalog_len, pk_schema,
                                                pk_schema_len, pk_table, pk_table_len, fk_catalog,
                                                fk_catalog_len, fk_schema, fk_schema_len, fk_table,
                                                fk_table_len)
                                          : -1;
                           });
}

int DALProcedures(DALITERATOR vdi, const char* catalog, int catalog_len, const char* schema,
                  int schema_len, const char* name, int name_len) {
    return catalog_fan_out(vdi, -1, catalog, catalog_len,
                           CATALOG_OP(procedures, cat, cat_len, schema, schema_len, name,
                                      name_len));
}

int DALProcedureColumns(DALITERATOR vdi, const char* catalog, int catalog_len, const char* schema,
                        int schema_len, const char* name, int name_len, const char* column,
                        int column_len) {
    return catalog_fan_out(vdi, -1, catalog, catalog_len,
                           CATALOG_OP(procedure_columns, cat, cat_len, schema, schema_len, name,
                                      name_len, column, column_len));
}

#undef CATALOG_OP

int DALGetTypeInfo(DALITERATOR vdi, int data_type) {
    if (!vdi) return DAL_ERROR;
    vdi->next_fetch = DAL_TARGET_VIEWS;
    vdi->single_fetch = 1;
    vdi->type_info = 1;
    DRIVER_HANDLE t = target_at(vdi->parent_dal, DAL_TARGET_VIEWS);
    if (!t || !t->funcs.get_type_info || activate(vdi, DAL_TARGET_VIEWS) != DAL_SUCCESS) {
        return DAL_ERROR;
    }
    return t->funcs.get_type_info(vdi->driver_mux_array[DAL_TARGET_VIEWS], data_type);
}

// ---------------------------------------------------------------------------
// Definition operations.

int DALCreateTable(DALITERATOR vdi, DALTABLEINFO* dti, int col_def_count, ColumnDefinitions* dcd,
                   int pk_def_count, ColumnDefinitions* pc, int table_def_count,
                   TableDefinitions* td) {
    if (!vdi || !dti) return DAL_ERROR;
    int i = ddl_target(vdi, dti->link);
    if (i < 0 || activate(vdi, i) != DAL_SUCCESS) return DAL_ERROR;
    DRIVER_HANDLE t = target_at(vdi->parent_dal, i);
    if (!t->funcs.create_table) return not_supported(vdi);
    return t->funcs.create_table(vdi->driver_mux_array[i], dti, col_def_count, dcd, pk_def_count,
                                 pc, table_def_count, td);
}

int DALDropTable(DALITERATOR vdi, DALTABLEINFO* dti) {
    if (!vdi || !dti) return DAL_ERROR;
    int i = ddl_target(vdi, dti->link);
    if (i < 0 || activate(vdi, i) != DAL_SUCCESS) return DAL_ERROR;
    DRIVER_HANDLE t = target_at(vdi->parent_dal, i);
    if (!t->funcs.drop_table) return not_supported(vdi);
    return t->funcs.drop_table(vdi->driver_mux_array[i], dti);
}

int DALCreateIndex(DALITERATOR vdi, DALTABLEINFO* dti, DALTABLEINFO* index, int unique,
                   int num_cols, IndexDefinitions* did) {
    if (!vdi || !dti) return DAL_ERROR;
    int i = ddl_target(vdi, dti->link);
    if (i < 0 || activate(vdi, i) != DAL_SUCCESS) return DAL_ERROR;
    DRIVER_HANDLE t = target_at(vdi->parent_dal, i);
    if (!t->funcs.create_index) return not_supported(vdi);
    return t->funcs.create_index(vdi->driver_mux_array[i], dti, index, unique, num_cols, did);
}

int DALDropIndex(DALITERATOR vdi, DALTABLEINFO* dti, DALTABLEINFO* dti1) {
    if (!vdi || !dti) return DAL_ERROR;
    int i = ddl_target(vdi, dti->link);
    if (i < 0 || activate(vdi, i) != DAL_SUCCESS) return DAL_ERROR;
    DRIVER_HANDLE t = target_at(vdi->parent_dal, i);
    if (!t->funcs.drop_index) return not_supported(vdi);
    return t->funcs.drop_index(vdi->driver_mux_array[i], dti, dti1);
}

int DALAddConstraint(DALITERATOR vdi, DALTABLEINFO* dti, int pk_def_count, ColumnDefinitions* pc,
                     int table_def_count, TableDefinitions* td) {
    if (!vdi) return DAL_ERROR;
    if (vdi->parent_dal->total_drivers > DAL_TARGET_COUNT) {
        post_stmt(vdi, GATEWAY_COMPONENT, "IM001",
                  "DDL operations not permitted with more than one active DAL");
        return DAL_ERROR;
    }
    DRIVER_HANDLE t = target_at(vdi->parent_dal, DAL_TARGET_BACKEND);
    if (!t || !t->funcs.add_constraint) return not_supported(vdi);
    if (activate(vdi, DAL_TARGET_BACKEND) != DAL_SUCCESS) return DAL_ERROR;
    return t->funcs.add_constraint(vdi->driver_mux_array[DAL_TARGET_BACKEND], dti, pk_def_count,
                                   pc, table_def_count, td);
}

int DALCreateUser(DALITERATOR vdi, const char* user, const char* password, const char* link) {
    if (!vdi) return DAL_ERROR;
    int i = ddl_target(vdi, link);
    if (i < 0) return DAL_ERROR;
    DRIVER_HANDLE t = target_at(vdi->parent_dal, i);
    if (!t->funcs.create_user) {
        post_stmt(vdi, GATEWAY_COMPONENT, "IM001", "BKECreateUser not supported in BKE Driver");
        return DAL_ERROR;
    }
    if (activate(vdi, i) != DAL_SUCCESS) return DAL_ERROR;
    return t->funcs.create_user(vdi->driver_mux_array[i], user, password);
}

int DALDropUser(DALITERATOR vdi, const char* user, const char* link) {
    if (!vdi) return DAL_ERROR;
    int i = ddl_target(vdi, link);
    if (i < 0) return DAL_ERROR;
    DRIVER_HANDLE t = target_at(vdi->parent_dal, i);
    if (!t->funcs.drop_user) {
        post_stmt(vdi, GATEWAY_COMPONENT, "IM001", "BKEDropUser not supported in BKE Driver");
        return DAL_ERROR;
    }
    if (activate(vdi, i) != DAL_SUCCESS) return DAL_ERROR;
    return t->funcs.drop_user(vdi->driver_mux_array[i], user);
}

int DALAddColumn(DALITERATOR vdi, DALTABLEINFO* dti, int col_count, ColumnDefinitions* cdef) {
    void* ti = nullptr;
    DRIVER_HANDLE t = routed(vdi, dti, &ti);
    if (!t) return DAL_ERROR;
    if (!t->funcs.add_column) return not_supported(vdi);
    return t->funcs.add_column(ti, dti, col_count, cdef);
}

int DALDropColumn(DALITERATOR vdi, DALTABLEINFO* dti, const char* column_name, int column_id) {
    void* ti = nullptr;
    DRIVER_HANDLE t = routed(vdi, dti, &ti);
    if (!t) return DAL_ERROR;
    if (!t->funcs.drop_column) return not_supported(vdi);
    return t->funcs.drop_column(ti, dti, column_name, column_id);
}

int DALGrant(DALITERATOR vdi, DALTABLEINFO* dti, PrivDefinition* pdef) {
    void* ti = nullptr;
    DRIVER_HANDLE t = routed(vdi, dti, &ti);
    if (!t) return DAL_ERROR;
    if (!t->funcs.grant) return not_supported(vdi);
    return t->funcs.grant(ti, dti, pdef);
}

int DALRevoke(DALITERATOR vdi, DALTABLEINFO* dti, PrivDefinition* pdef) {
    void* ti = nullptr;
    DRIVER_HANDLE t = routed(vdi, dti, &ti);
    if (!t) return DAL_ERROR;
    if (!t->funcs.revoke) return not_supported(vdi);
    return t->funcs.revoke(ti, dti, pdef);
}

// ---------------------------------------------------------------------------
// Long values.

int long_buffer_length(Value* vh) {
    const DalHost* host = dal_host();
    return vh && host->lb_length ? host->lb_length(vh) : 0;
}

int restart_long_buffer(Value* vh, DALITERATOR di) {
    const DalHost* host = dal_host();
    if (!vh || !host->lb_begin) return -1;
    int column_number = 0;
    int mode = -1;
    host->lb_begin(vh, di, &column_number, &mode);
    const bool character = mode == -1;
    char block[DAL_BLOCK_SIZE + 1];
    for (;;) {
        SQLLEN got = 0;
        int rc = DALGetData(di, column_number + 1, character ? SQL_C_CHAR : SQL_C_BINARY, block,
                            DAL_BLOCK_SIZE, &got);
        if (rc == DAL_ERROR) return -1;
        if (rc == DAL_SUCCESS) {
            if (got == SQL_NULL_DATA) {
                host->lb_finish(vh, 1);
                return 0;
            }
            int n = got < 0 ? 0 : got > DAL_BLOCK_SIZE ? DAL_BLOCK_SIZE : int(got);
            if (n > 0) host->lb_append(vh, block, n);
            break;
        }
        if (rc == DAL_SUCCESS_WITH_INFO) {
            int n = character ? DAL_BLOCK_SIZE - 1 : DAL_BLOCK_SIZE;
            if (host->lb_append(vh, block, n) != 0) break;
            continue;
        }
        break;  // DAL_NO_DATA or anything else: nothing more
    }
    host->lb_finish(vh, 0);
    return 0;
}

int restart_long_buffer_null(Value* vh, DALITERATOR di) {
    const DalHost* host = dal_host();
    if (!vh || !host->lb_begin) return 0;
    int column_number = 0;
    int mode = -1;
    host->lb_begin(vh, di, &column_number, &mode);
    host->lb_finish(vh, 1);
    return 0;
}

// ---------------------------------------------------------------------------
// The helper callback.

int helper_function(int type, void* info) {
    if (!info) return 0;
    const DalHost* host = dal_host();
    switch (type) {
    case HELPER_ERROR: {
        auto* e = static_cast<HELPER_ERROR_STR*>(info);
        host->post_error(e->handle, e->driver_name, e->native, e->sqlstate, e->txt);
        break;
    }
    case HELPER_MALLOC: {
        auto* m = static_cast<HELPER_MALLOC_STR*>(info);
        m->ptr = cv_mem_alloc(m->handle, m->length);
        break;
    }
    case HELPER_BUFLEN: {
        auto* b = static_cast<HELPER_BUFLEN_STR*>(info);
        b->length = long_buffer_length(b->value);
        break;
    }
    case HELPER_BUFFER: {
        auto* b = static_cast<HELPER_BUFFER_STR*>(info);
        int actual = 0;
        b->ret = host->lb_extract ? host->lb_extract(b->value, b->buffer, b->max, &actual) : -1;
        b->length = (b->ret == 0 || b->ret == 1) ? actual : 0;
        break;
    }
    case HELPER_COMPILE_LIKE: {
        auto* l = static_cast<HELPER_COMPILE_LIKE_STR*>(info);
        l->ret = g_compile_like ? g_compile_like(l->like, l->memhandle, nullptr) : -1;
        break;
    }
    case HELPER_CHECK_EXPR: {
        auto* c = static_cast<HELPER_CHECK_EXPR_STR*>(info);
        c->result = 0;
        c->ret = g_check_expression ? g_check_expression(&c->result, c->expr, c->memhandle, nullptr)
                                    : -1;
        break;
    }
    case HELPER_GET_EXTEND_INFO: {
        auto* x = static_cast<HELPER_GET_EXTEND_INFO_STR*>(info);
        x->ret = host->get_extended_type_info ? host->get_extended_type_info(x->dt, x->type) : -1;
        break;
    }
    case HELPER_BUFREW: {
        auto* r = static_cast<HELPER_BUFREW_STR*>(info);
        if (host->lb_rewind && r->value) host->lb_rewind(r->value);
        break;
    }
    case HELPER_GET_METADATA_ID: {
        auto* m = static_cast<HELPER_GET_METADATA_ID_STR*>(info);
        m->ret = host->metadata_id ? host->metadata_id(m->handle) : 0;
        break;
    }
    case HELPER_GET_UID_PASS: {
        auto* u = static_cast<HELPER_GET_UID_PASS_STR*>(info);
        void* attrs = host->dbc_attrs ? host->dbc_attrs(u->dbc) : nullptr;
        copy_name(u->uid, sizeof u->uid, attrs ? host->attr_get(attrs, "UID") : nullptr);
        copy_name(u->pwd, sizeof u->pwd, attrs ? host->attr_get(attrs, "PWD") : nullptr);
        break;
    }
    case HELPER_EVAL_EXPR: {
        auto* e = static_cast<HELPER_EVAL_EXPR_STR*>(info);
        e->result = g_eval_expression ? g_eval_expression(e->expr, e->memhandle, e->stmt) : nullptr;
        break;
    }
    default:
        break;
    }
    return 0;
}
