#include "dal_fake.h"

#include <strings.h>

#include <cstring>

namespace dal_fake {

FakeDal* FakeDal::current = nullptr;

namespace {

FakeTarget& T(void* dh) { return *static_cast<FakeTarget*>(dh); }
FakeIter& I(void* vdi) { return *static_cast<FakeIter*>(vdi); }

template <int N>
int fake_open(void*, void** dh, HELPERFUNC hf, const char*) {
    FakeTarget& t = FakeDal::current->targets_[N];
    ++t.opens;
    if (!hf) return DAL_ERROR;
    if (t.open_result > DAL_SUCCESS_WITH_INFO) return t.open_result;
    *dh = &t;
    return t.open_result;
}
int fake_close(void* dh) {
    ++T(dh).closes;
    return DAL_SUCCESS;
}
int fake_connect(void* dh, void* cs, void*, char* out, int max_len) {
    FakeTarget& t = T(dh);
    ++t.connects;
    t.received = *static_cast<DalAttrList*>(cs);
    snprintf(out, size_t(max_len) + 1, "%s", t.connect_output.c_str());
    return t.connect_result;
}
int fake_disconnect(void* dh) {
    ++T(dh).disconnects;
    return DAL_SUCCESS;
}
int fake_set_info(void* dh, int type, void* info) {
    if (type == BKE_INFO_ODBC_VERSION) T(dh).set_info_value = long(reinterpret_cast<intptr_t>(info));
    return DAL_SUCCESS;
}
int fake_get_info(void*, int type, void* info) {
    if (type != DAL_INFO_OOO_GD) return DAL_NO_DATA;
    *static_cast<int*>(info) = 1;
    return DAL_SUCCESS;
}
int fake_table_info(void*, void* dh, const char*, int, const char*, int, const char* name, int,
                    BKETABLEINFO* dti) {
    for (const auto& n : T(dh).tables) {
        if (strcasecmp(n.c_str(), name) == 0) {
            snprintf(dti->name, sizeof dti->name, "%s", n.c_str());
            dti->column_count = 2;
            return DAL_SUCCESS;
        }
    }
    return DAL_TABLE_NOT_FOUND;
}
int fake_column_info(void*, void*, const char*, int, const char*, int, const char*, int, int size,
                     DALCOLUMNINFO* dci, BKETABLEINFO*) {
    for (int i = 0; i < size; ++i) {
        dci[i].column_id = i + 1;
        dci[i].lower_mux = 77;
        dci[i].col_used = 9;
    }
    return DAL_SUCCESS;
}
void* fake_open_iterator(void*, void* dh) {
    FakeTarget& t = T(dh);
    ++t.iterators_opened;
    t.iters.push_back(FakeIter{&t});
    return &t.iters.back();
}
int fake_close_iterator(void* vdi) {
    ++I(vdi).target->iterators_closed;
    return DAL_SUCCESS;
}
int fake_reset(void* vdi) {
    ++I(vdi).target->resets;
    I(vdi).rows = nullptr;
    I(vdi).row = -1;
    return DAL_SUCCESS;
}
int fake_fetch(void* vdi) {
    FakeIter& it = I(vdi);
    ++it.target->fetches;
    if (!it.rows || size_t(it.row + 1) >= it.rows->size()) return DAL_NO_DATA;
    ++it.row;
    it.long_offset = 0;
    it.long_column = 0;
    return DAL_SUCCESS;
}
int start_catalog(void* vdi, const char* catalog, int catalog_len) {
    FakeIter& it = I(vdi);
    FakeTarget& t = *it.target;
    t.last_catalog_null = catalog == nullptr;
    t.last_catalog = catalog ? std::string(catalog, catalog_len == SQL_NTS ? strlen(catalog)
                                                                           : size_t(catalog_len))
                             : "";
    it.rows = &t.catalog_rows;
    it.row = -1;
    return t.catalog_result;
}
int fake_tables(void* vdi, const char* c, int cl, const char*, int, const char*, int, const char*,
                int) {
    return start_catalog(vdi, c, cl);
}
int fake_columns(void* vdi, const char* c, int cl, const char*, int, const char*, int, const char*,
                 int) {
    return start_catalog(vdi, c, cl);
}
// Records the foreign-key catalog.
int fake_fkeys(void* vdi, const char*, int, const char*, int, const char*, int, const char* c,
               int cl, const char*, int, const char*, int) {
    return start_catalog(vdi, c, cl);
}
int fake_statistics(void* vdi, const char* c, int cl, const char*, int, const char*, int, int, int) {
    return start_catalog(vdi, c, cl);
}
// Piecewise delivery of character data as a driver does for SQLGetData.
int fake_get_data(void* vdi, int col, int type, void* buf, SQLLEN len, SQLLEN* out) {
    FakeIter& it = I(vdi);
    ++it.target->get_datas;
    if (!it.rows || it.row < 0 || size_t(it.row) >= it.rows->size()) return DAL_ERROR;
    const Row& r = (*it.rows)[size_t(it.row)];
    if (col < 1 || size_t(col) > r.size()) return DAL_ERROR;
    const auto& v = r[size_t(col - 1)];
    if (!v) {
        *out = SQL_NULL_DATA;
        return DAL_SUCCESS;
    }
    if (it.long_column != col) {
        it.long_column = col;
        it.long_offset = 0;
    }
    if (it.long_offset > 0 && it.long_offset >= v->size()) return DAL_NO_DATA;
    size_t left = v->size() - it.long_offset;
    size_t room = type == SQL_C_CHAR ? size_t(len) - 1 : size_t(len);
    size_t n = left < room ? left : room;
    memcpy(buf, v->data() + it.long_offset, n);
    if (type == SQL_C_CHAR) static_cast<char*>(buf)[n] = '\0';
    it.long_offset += n;
    *out = SQLLEN(left);
    return n < left ? DAL_SUCCESS_WITH_INFO : DAL_SUCCESS;
}
int fake_start_query(void* vdi, DALTABLEINFO*, DALCOLUMNINFO*, int*, int, QueryQualifier**) {
    FakeIter& it = I(vdi);
    ++it.target->start_queries;
    it.rows = &it.target->query_rows;
    it.row = -1;
    return DAL_SUCCESS;
}
int fake_start_transaction(void*, void* dh) {
    ++T(dh).transactions;
    return T(dh).transaction_result;
}
int fake_end_transaction(void*, void* dh, int) {
    ++T(dh).transactions;
    return T(dh).transaction_result;
}
int fake_drop_table(void*, DALTABLEINFO*) { return DAL_SUCCESS; }

template <int N>
DalOps make_ops() {
    DalOps o{};
    o.open = fake_open<N>;
    o.close = fake_close;
    o.connect = fake_connect;
    o.disconnect = fake_disconnect;
    o.get_info = fake_get_info;
    o.get_table_info = fake_table_info;
    o.get_column_info = fake_column_info;
    o.open_iterator = fake_open_iterator;
    o.close_iterator = fake_close_iterator;
    o.reset_iterator = fake_reset;
    o.fetch = fake_fetch;
    o.tables = fake_tables;
    o.columns = fake_columns;
    o.statistics = fake_statistics;
    o.foreign_keys = fake_fkeys;
    o.get_data = fake_get_data;
    o.start_query = fake_start_query;
    o.start_transaction = fake_start_transaction;
    o.end_transaction = fake_end_transaction;
    o.drop_table = fake_drop_table;
    return o;
}

const DalOps* host_target_ops(int i) {
    FakeDal* f = FakeDal::current;
    if (i < 0 || i > 2 || !f->targets_[i].present) return nullptr;
    f->ops_[i].set_info = f->targets_[i].has_set_info ? fake_set_info : nullptr;
    return &f->ops_[i];
}
void host_post(void* handle, const char* component, int, const char* sqlstate, const char* text) {
    FakeDal::current->posted_.push_back({handle, component ? component : "", sqlstate, text});
}
void host_general(void* dbc, const char* text) {
    FakeDal::current->posted_.push_back({dbc, "ISO 9075", "HY000", std::string("General error: ") + text});
}
int host_timeout(void*) { return FakeDal::current->timed_out; }
int host_version(void*) { return 2; }
int host_metadata(void*) { return 1; }
const char* host_attr_get(void* list, const char* key) {
    return static_cast<DalAttrList*>(list)->get(key);
}
void* host_dbc_attrs(void*) { return &FakeDal::current->attrs_; }
int host_record_output(void* list, const char* text) {
    static_cast<DalAttrList*>(list)->set("BKETarget1", text);
    return 0;
}
void lb_begin(Value*, DALITERATOR, int* column, int* mode) {
    FakeDal* f = FakeDal::current;
    f->long_data.clear();
    f->long_isnull = -1;
    *column = f->long_column;
    *mode = f->long_mode;
}
int lb_append(Value*, const char* data, int n) {
    FakeDal::current->long_data.append(data, size_t(n));
    return 0;
}
void lb_finish(Value*, int isnull) { FakeDal::current->long_isnull = isnull; }
int lb_length(Value*) { return int(FakeDal::current->long_data.size()); }

}  // namespace

FakeDal::FakeDal() {
    current = this;
    for (int i = 0; i < 3; ++i) targets_[i].index = i;
    ops_[0] = make_ops<0>();
    ops_[1] = make_ops<1>();
    ops_[2] = make_ops<2>();
    host_ = DalHost{};
    host_.target_ops = host_target_ops;
    host_.post_error = host_post;
    host_.post_general_error = host_general;
    host_.check_timeout = host_timeout;
    host_.odbc_version = host_version;
    host_.metadata_id = host_metadata;
    host_.attr_get = host_attr_get;
    host_.dbc_attrs = host_dbc_attrs;
    host_.attr_record_output = host_record_output;
    host_.lb_length = lb_length;
    host_.lb_begin = lb_begin;
    host_.lb_append = lb_append;
    host_.lb_finish = lb_finish;
    previous_ = dal_set_host(&host_);
}

FakeDal::~FakeDal() {
    dal_set_host(previous_);
    current = nullptr;
}

}  // namespace dal_fake
