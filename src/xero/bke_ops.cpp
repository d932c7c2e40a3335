// Transitional: the Xero backend through the data access layer's old
// operation table (dal_backend_ops, slots 0 to 37), as thin adapters over
// xero::BackendSource and xero::BackendCursor. The layer's handles become
// the records below; diagnostics go through the layer's helper callback on
// the statement or connection the layer named; get_data writes the value
// the cursor hands into the buffer types the layer asks for (character and
// binary in pieces, 4-byte integers, doubles).
//
// This file is the only one in src/xero that knows the old table. It goes
// when the data access layer calls xero::make_backend_source itself.
#include <cstring>
#include <memory>
#include <string>

#include "dal/dal.h"
#include "dal/dal_attrs.h"
#include "support/connstr.h"
#include "xero/backend_source.h"

namespace {

// Posts through the layer's helper callback on one handle.
class HelperSink final : public DiagSink {
  public:
    // Only the two pointers are kept, so the handle must stay valid for as long as the sink may
    // post.
    HelperSink(HELPERFUNC helper, void* handle) : helper_(helper), handle_(handle) {}
    void post(const char* component, int native, const char* sqlstate, const char* text) override {
        // A session opened without a helper drops its diagnostics; the return codes still report
        // the failure.
        if (!helper_) return;
        // The record lives on the stack and points at the caller's strings, so it is valid only
        // while the helper runs.
        HELPER_ERROR_STR e{handle_, component, native, sqlstate, text};
        helper_(HELPER_ERROR, &e);
    }

  private:
    HELPERFUNC helper_;
    void* handle_;
};

// Owns one memory handle for the life of the enclosing scope or record. The handle may be null
// when allocation fails, which BKEOpenIterator checks before it uses the pool.
struct Pool {
    MemHandle h = cv_mem_alloc_handle(nullptr);
    ~Pool() { cv_mem_release_handle(h); }
};

// What the layer holds as its connection handle (dh). BKEOpen fills it in and hands it out as a
// raw pointer; BKEClose takes it back and deletes it.
struct ShimSession {
    std::unique_ptr<xero::BackendSource> source;
    HELPERFUNC helper = nullptr;
    // Handle that connect's diagnostics are posted on; the look-ups and iterators post on the
    // statement handle they are given instead.
    void* dbc = nullptr;
};

// What the layer holds as its iterator handle (vdi). The sink is declared before the cursor
// because the cursor keeps a reference to it: members are destroyed in reverse order, so the sink
// outlives the cursor. The record stays at one heap address for the same reason.
struct ShimCursor {
    ShimCursor(HELPERFUNC helper, void* statement) : sink(helper, statement) {}
    HelperSink sink;
    std::unique_ptr<dal::Cursor> cursor;
    Pool pool;
    // Allocated from the pool and reused for each column read; BKECloseIterator releases it before
    // the pool goes.
    Value* value = nullptr;
    // Piecewise reading of character and binary data.
    int column = 0;
    // Bytes of data already handed out. It means something only while column is not 0, the mark
    // for no value being read in pieces.
    size_t offset = 0;
    std::string data;
};

// Unchecked cast: the handle must come from BKEOpen. Null stays null, so callers test the handle
// before using the result.
ShimSession* S(void* dh) {
    return static_cast<ShimSession*>(dh);
}
// The same for iterator handles, which must come from BKEOpenIterator.
ShimCursor* C(void* vdi) {
    return static_cast<ShimCursor*>(vdi);
}

// The names are passed on as pointers, without a copy, and any nonzero quoted flag counts as
// quoted.
dal::TableName table_name(const char* catalog, int c_quoted, const char* schema, int s_quoted,
                          const char* name, int n_quoted) {
    return {catalog, c_quoted != 0, schema, s_quoted != 0, name, n_quoted != 0};
}

// The length goes through unchanged, so the cursor decides what a null text or a special length
// means.
dal::CatalogArg arg(const char* text, int length) {
    return {text, length};
}

// The bytes of a value: binary data as it is, everything else as text.
std::string value_bytes(const Value* v, MemHandle pool) {
    // Binary data is copied by its stored length, so zero bytes inside it survive; a null pointer
    // gives an empty string.
    if (v->data_type == VALUE_TYPE_BINARY) {
        return v->x.sval ? std::string(v->x.sval, size_t(v->binary_length)) : std::string();
    }
    // The text conversion may allocate from the pool. The result is copied into a string, so later
    // steps do not depend on that memory.
    const char* text = value_as_text(v, pool);
    return text ? text : "";
}

// Hands out the next piece of c->data and moves the offset. For 12 bytes of text and a 5-byte
// buffer, room is 4: the calls report 12, 8 and 4 bytes remaining, the first two return
// DAL_SUCCESS_WITH_INFO and the third DAL_SUCCESS.
int put_pieces(ShimCursor* c, bool text, void* buf, SQLLEN len, SQLLEN* len_ptr) {
    const size_t rest = c->data.size() - c->offset;
    // Set before copying: the length reported is what was left at the start of this call, not the
    // size of the piece, and it excludes the terminator.
    if (len_ptr) *len_ptr = SQLLEN(rest);
    // Text gives up one byte for the terminator; binary uses the whole buffer. A length of zero or
    // less leaves no room and also avoids converting a negative length to size_t.
    const size_t room = len > 0 ? size_t(len) - (text ? 1 : 0) : 0;
    size_t n = rest < room ? rest : room;
    if (buf && len > 0) {
        memcpy(buf, c->data.data() + c->offset, n);
        if (text) static_cast<char*>(buf)[n] = '\0';
    } else {
        // Nothing was copied, so the offset must not move. A caller can thus ask for the length
        // with no buffer and then read the same bytes.
        n = 0;
    }
    // More remains: column stays set, so the next call for this column continues here instead of
    // asking the cursor again.
    if (n < rest) {
        c->offset += n;
        return DAL_SUCCESS_WITH_INFO;
    }
    // The last piece is out. Clearing column makes a further read of the same column start over
    // from the cursor.
    c->offset = 0;
    c->column = 0;
    return DAL_SUCCESS;
}

// These functions have internal linkage and are reached through the table built below. On failure
// *dh is left as it was and the half-built session is freed by its unique_ptr.
int BKEOpen(void* dbc, void** dh, HELPERFUNC hf, const char* dsn) {
    if (!dh) return DAL_ERROR;
    auto s = std::make_unique<ShimSession>();
    s->source = std::make_unique<xero::BackendSource>(dsn);
    // The constructor reports failure through ready(), so this test has to come before the session
    // is handed out.
    if (!s->source->ready()) return DAL_ERROR;
    s->helper = hf;
    s->dbc = dbc;
    *dh = s.release();
    return DAL_SUCCESS;
}

// Taking ownership back deletes the session and its source on return. A null handle does nothing,
// and the handle is dead afterwards.
int BKEClose(void* dh) {
    std::unique_ptr<ShimSession> s(S(dh));
    return DAL_SUCCESS;
}

// Turns the layer's attribute list into a ConStr and connects with it. A null list gives an empty
// ConStr, leaving the source to judge what is absent.
int BKEConnect(void* dh, void* cs, void*, char* out_str, int max_len) {
    if (!dh) return DAL_ERROR;
    // Backs the ConStr and is released on return, so the source must copy any attribute it needs
    // after connect. It is declared first so that it outlives attrs and the sink.
    Pool pool;
    ConStr attrs{};
    init_con_str(&attrs, pool.h);
    if (const auto* list = static_cast<const DalAttrList*>(cs)) {
        for (const auto& [key, value] : list->pairs()) {
            // A pair that cannot be added ends the connect before the source is touched, and no
            // diagnostic is posted here.
            if (append_pair(&attrs, key.c_str(), value.c_str()) != 0) return DAL_ERROR;
        }
    }
    // A connection has no statement yet, so diagnostics go to the connection handle. The sink
    // lasts for this call only.
    HelperSink sink(S(dh)->helper, S(dh)->dbc);
    return S(dh)->source->connect(attrs, sink, out_str, max_len);
}

// The session record stays allocated; BKEClose frees it. A null handle counts as already
// disconnected.
int BKEDisconnect(void* dh) {
    return dh ? S(dh)->source->disconnect() : DAL_SUCCESS;
}

// The caller's info must point at the type the case writes: a double for the weighting, an int for
// the others. A null handle or target returns success with nothing written.
int BKEGetInfo(void* dh, int info_type, void* info) {
    if (!dh || !info) return DAL_SUCCESS;
    dal::SourceInfo si;
    S(dh)->source->get_info(si);
    switch (info_type) {
        case DAL_INFO_GET_QUAL_MASK:
            *static_cast<int*>(info) = si.qual_mask;
            break;
        case DAL_INFO_HAS_NUMERICS:
            *static_cast<int*>(info) = si.has_numerics;
            break;
        case DAL_INFO_GET_WEIGHTING:
            *static_cast<double*>(info) = si.weighting;
            break;
        case DAL_INFO_OOO_GD:
            *static_cast<int*>(info) = si.out_of_order_get_data;
            break;
        case DAL_INFO_TXN_ISOLATION:
            *static_cast<int*>(info) = si.txn_isolation;
            break;
        case DAL_INFO_CAN_OR:
            *static_cast<int*>(info) = si.can_or;
            break;
        // An unknown type leaves *info untouched yet returns success, so a caller should give it a
        // default beforehand.
        default:
            break;
    }
    return DAL_SUCCESS;
}

// For the ODBC version, info carries the number itself in the pointer, not an address, and must
// not be dereferenced. Other settings are accepted and ignored.
int BKESetInfo(void* dh, int info_type, void* info) {
    if (dh && info_type == BKE_INFO_ODBC_VERSION) {
        S(dh)->source->set_odbc_version(static_cast<int>(reinterpret_cast<intptr_t>(info)));
    }
    return DAL_SUCCESS;
}

// Starting and ending a transaction succeed without doing anything, so a rollback request undoes
// nothing.
int BKEStartTransaction(void*, void*) {
    return DAL_SUCCESS;
}
int BKEEndTransaction(void*, void*, int) {
    return DAL_SUCCESS;
}

// Diagnostics go to the statement sh, not the connection. The source takes the description by
// reference, so a null dti is replaced by a scratch record that is thrown away.
int BKEGetTableInfo(void* sh, void* dh, const char* catalog, int c_quoted, const char* schema,
                    int s_quoted, const char* name, int n_quoted, BKETABLEINFO* dti) {
    if (!dh) return DAL_ERROR;
    BKETABLEINFO scratch{};
    HelperSink sink(S(dh)->helper, sh);
    return S(dh)->source->get_table_info(
        sink, table_name(catalog, c_quoted, schema, s_quoted, name, n_quoted),
        dti ? *dti : scratch);
}

// Column form of the look-up above; dci and its size are passed on as they come, and only dti gets
// a scratch substitute.
int BKEGetColumnInfo(void* sh, void* dh, const char* catalog, int c_quoted, const char* schema,
                     int s_quoted, const char* name, int n_quoted, int dci_size, DALCOLUMNINFO* dci,
                     BKETABLEINFO* dti) {
    if (!dh) return DAL_ERROR;
    BKETABLEINFO scratch{};
    HelperSink sink(S(dh)->helper, sh);
    return S(dh)->source->get_column_info(
        sink, table_name(catalog, c_quoted, schema, s_quoted, name, n_quoted), dci_size, dci,
        dti ? *dti : scratch);
}

// Here ti gets the scratch record, while cols and ci are passed on even when null.
int BKETablePKInfo(void* sh, void* dh, const char* catalog, int c_quoted, const char* schema,
                   int s_quoted, const char* name, int n_quoted, int num_cols,
                   IndexDefinitions* cols, DALTABLEINFO* ti, DALCOLUMNINFO* ci) {
    if (!dh) return DAL_ERROR;
    DALTABLEINFO scratch{};
    HelperSink sink(S(dh)->helper, sh);
    return S(dh)->source->table_pk_info(
        sink, table_name(catalog, c_quoted, schema, s_quoted, name, n_quoted), num_cols, cols,
        ti ? *ti : scratch, ci);
}

// Builds the record in the order its parts depend on one another: sink, pool, value, then the
// cursor that refers to the sink. Null means failure.
void* BKEOpenIterator(void* sh, void* dh) {
    if (!dh) return nullptr;
    auto c = std::make_unique<ShimCursor>(S(dh)->helper, sh);
    // Without a pool no value is attempted, so both allocation failures end in the one test below.
    c->value = c->pool.h ? NewValue(c->pool.h) : nullptr;
    if (!c->value) {
        // The record's own sink already works at this point, so the failure can be posted on the
        // statement before the record is freed.
        c->sink.post(xero::DRIVER_NAME, 0, "HY001", "Memory allocation error");
        return nullptr;
    }
    c->cursor = S(dh)->source->open_cursor(c->sink);
    return c.release();
}

// Frees in the order of use: the cursor first, while its sink still exists, then the value, while
// its pool still exists. The record's destructor releases the pool last. Null is accepted.
int BKECloseIterator(void* vdi) {
    std::unique_ptr<ShimCursor> c(C(vdi));
    if (c) {
        c->cursor.reset();
        release_value(c->value);
    }
    return DAL_SUCCESS;
}

int BKEResetIterator(void* vdi) {
    if (!vdi) return DAL_ERROR;
    // Drops a half-read value; otherwise the next result's column of the same number would
    // continue with the old bytes.
    C(vdi)->column = 0;
    return C(vdi)->cursor->reset();
}

int BKEFetch(void* vdi) {
    if (!vdi) return DAL_ERROR;
    // Pieces belong to one row. If column 2 was half read, this makes the next read of column 2
    // fetch the new row's value.
    C(vdi)->column = 0;
    return C(vdi)->cursor->fetch();
}

// Reads one column of the current row. Character and binary values are copied into the record and
// handed out over as many calls as the buffer needs; numbers are written whole in one call.
int BKEGetData(void* vdi, int col_num, int target_type, void* target, SQLLEN buffer_length,
               SQLLEN* len_ptr) {
    if (!vdi) return DAL_ERROR;
    ShimCursor* c = C(vdi);
    const bool pieces = target_type == SQL_C_CHAR || target_type == SQL_C_BINARY;
    // Continues a started value without asking the cursor. Only the column number is compared, so
    // a switch between character and binary midway goes on through the same bytes.
    if (pieces && c->column == col_num) {
        return put_pieces(c, target_type == SQL_C_CHAR, target, buffer_length, len_ptr);
    }
    const int rc = c->cursor->get_data(col_num, *c->value);
    // Anything but plain success is returned as it is, with neither the buffer nor the length
    // written.
    if (rc != DAL_SUCCESS) return rc;
    const Value* v = c->value;
    // A null value is a success: the length carries SQL_NULL_DATA and the buffer is left alone.
    if (v->isnull) {
        if (len_ptr) *len_ptr = SQL_NULL_DATA;
        return DAL_SUCCESS;
    }
    switch (target_type) {
        case SQL_C_CHAR:
        case SQL_C_BINARY:
            // The copy lets later pieces be served even after c->value is overwritten by a read of
            // another column.
            c->data = value_bytes(v, c->pool.h);
            c->column = col_num;
            c->offset = 0;
            return put_pieces(c, target_type == SQL_C_CHAR, target, buffer_length, len_ptr);
        case SQL_C_LONG:
        case SQL_C_SLONG: {
            // Numbers ignore buffer_length, so the target must have room for the whole number.
            // memcpy is used because the target need not be aligned.
            const SQLINTEGER n = get_int_from_value(v);
            if (target) memcpy(target, &n, sizeof n);
            if (len_ptr) *len_ptr = sizeof n;
            return DAL_SUCCESS;
        }
        case SQL_C_DOUBLE: {
            const double d = get_double_from_value(v);
            if (target) memcpy(target, &d, sizeof d);
            if (len_ptr) *len_ptr = sizeof d;
            return DAL_SUCCESS;
        }
        // Any other target type is an error, with the length set to SQL_NULL_DATA so that it does
        // not keep an old value.
        default:
            if (len_ptr) *len_ptr = SQL_NULL_DATA;
            return DAL_ERROR;
    }
}

int BKEStartQuery(void* vdi, DALTABLEINFO* dti, DALCOLUMNINFO* dci, int* pk_info,
                  int qualifier_count, QueryQualifier** qualifiers) {
    // The cursor takes dti by reference, so unlike the look-ups, a null table description is
    // refused here.
    if (!vdi || !dti) return DAL_ERROR;
    C(vdi)->column = 0;
    return C(vdi)->cursor->start_query(*dti, dci, pk_info, qualifier_count, qualifiers);
}

int BKEFetchRow(void* vdi, DALTABLEINFO* dti, DALCOLUMNINFO* dci, int qualifier_count,
                QueryQualifier* qualifiers, int lock_mode, void* concur_buffer) {
    if (!vdi || !dti) return DAL_ERROR;
    // This moves to another row as BKEFetch does, so a half-read value is dropped here too.
    C(vdi)->column = 0;
    return C(vdi)->cursor->fetch_row(*dti, dci, qualifier_count, qualifiers, lock_mode,
                                     concur_buffer);
}

// Common entry of the slots written as lambdas below. It drops a half-read value, since these
// operations may replace the current result, and gives null for a null handle, which each slot
// turns into DAL_ERROR.
dal::Cursor* cursor(void* vdi) {
    if (!vdi) return nullptr;
    C(vdi)->column = 0;
    return C(vdi)->cursor.get();
}

}  // namespace

const DalOps* dal_backend_ops() {
    // Built on the first call and never changed; C++ makes that initialisation thread-safe. The
    // returned pointer stays valid while the program runs.
    static const DalOps ops = [] {
        // Value initialisation leaves any slot not assigned below null.
        DalOps o{};
        o.open = BKEOpen;
        o.close = BKEClose;
        o.connect = BKEConnect;
        o.disconnect = BKEDisconnect;
        o.get_info = BKEGetInfo;
        o.set_info = BKESetInfo;
        o.get_table_info = BKEGetTableInfo;
        o.get_column_info = BKEGetColumnInfo;
        o.open_iterator = BKEOpenIterator;
        o.close_iterator = BKECloseIterator;
        o.reset_iterator = BKEResetIterator;
        o.fetch = BKEFetch;
        // The lambdas capture nothing, which is what lets them convert to the table's plain
        // function pointers. Each pairs the text and length arguments in the slot's order.
        o.tables = [](void* vdi, const char* c, int cl, const char* s, int sl, const char* n,
                      int nl, const char* t, int tl) {
            dal::Cursor* k = cursor(vdi);
            return k ? k->tables(arg(c, cl), arg(s, sl), arg(n, nl), arg(t, tl)) : DAL_ERROR;
        };
        o.columns = [](void* vdi, const char* c, int cl, const char* s, int sl, const char* t,
                       int tl, const char* n, int nl) {
            dal::Cursor* k = cursor(vdi);
            return k ? k->columns(arg(c, cl), arg(s, sl), arg(t, tl), arg(n, nl)) : DAL_ERROR;
        };
        o.column_privileges = [](void* vdi, const char* c, int cl, const char* s, int sl,
                                 const char* t, int tl, const char* n, int nl) {
            dal::Cursor* k = cursor(vdi);
            return k ? k->column_privileges(arg(c, cl), arg(s, sl), arg(t, tl), arg(n, nl))
                     : DAL_ERROR;
        };
        o.primary_keys = [](void* vdi, const char* c, int cl, const char* s, int sl, const char* t,
                            int tl) {
            dal::Cursor* k = cursor(vdi);
            return k ? k->primary_keys(arg(c, cl), arg(s, sl), arg(t, tl)) : DAL_ERROR;
        };
        o.special_columns = [](void* vdi, int id, const char* c, int cl, const char* s, int sl,
                               const char* t, int tl, int scope, int nullable) {
            dal::Cursor* k = cursor(vdi);
            return k ? k->special_columns(id, arg(c, cl), arg(s, sl), arg(t, tl), scope, nullable)
                     : DAL_ERROR;
        };
        o.statistics = [](void* vdi, const char* c, int cl, const char* s, int sl, const char* t,
                          int tl, int unique, int reserved) {
            dal::Cursor* k = cursor(vdi);
            return k ? k->statistics(arg(c, cl), arg(s, sl), arg(t, tl), unique, reserved)
                     : DAL_ERROR;
        };
        // Six text and length pairs, passed in the order received; swapping the first three with
        // the last three would still compile.
        o.foreign_keys = [](void* vdi, const char* pc, int pcl, const char* ps, int psl,
                            const char* pt, int ptl, const char* fc, int fcl, const char* fs,
                            int fsl, const char* ft, int ftl) {
            dal::Cursor* k = cursor(vdi);
            return k ? k->foreign_keys(arg(pc, pcl), arg(ps, psl), arg(pt, ptl), arg(fc, fcl),
                                       arg(fs, fsl), arg(ft, ftl))
                     : DAL_ERROR;
        };
        o.table_privileges = [](void* vdi, const char* c, int cl, const char* s, int sl,
                                const char* t, int tl) {
            dal::Cursor* k = cursor(vdi);
            return k ? k->table_privileges(arg(c, cl), arg(s, sl), arg(t, tl)) : DAL_ERROR;
        };
        o.get_data = BKEGetData;
        o.start_query = BKEStartQuery;
        o.get_type_info = [](void* vdi, int type) {
            dal::Cursor* k = cursor(vdi);
            return k ? k->get_type_info(type) : DAL_ERROR;
        };
        // The cursor takes the table by reference, so a null dti becomes an empty scratch record
        // that lives for the call. The slots below do the same.
        o.create_table = [](void* vdi, DALTABLEINFO* dti, int n, ColumnDefinitions* d, int pn,
                            ColumnDefinitions* p, int tn, TableDefinitions* t) {
            dal::Cursor* k = cursor(vdi);
            DALTABLEINFO scratch{};
            return k ? k->create_table(dti ? *dti : scratch, n, d, pn, p, tn, t) : DAL_ERROR;
        };
        o.create_index = [](void* vdi, DALTABLEINFO* dti, DALTABLEINFO* index, int unique, int n,
                            IndexDefinitions* d) {
            dal::Cursor* k = cursor(vdi);
            // Two scratch records, because table and index can be null independently and must not
            // share one.
            DALTABLEINFO a{}, b{};
            return k ? k->create_index(dti ? *dti : a, index ? *index : b, unique, n, d)
                     : DAL_ERROR;
        };
        o.drop_table = [](void* vdi, DALTABLEINFO* dti) {
            dal::Cursor* k = cursor(vdi);
            DALTABLEINFO scratch{};
            return k ? k->drop_table(dti ? *dti : scratch) : DAL_ERROR;
        };
        o.drop_index = [](void* vdi, DALTABLEINFO* dti, DALTABLEINFO* index) {
            dal::Cursor* k = cursor(vdi);
            DALTABLEINFO a{}, b{};
            return k ? k->drop_index(dti ? *dti : a, index ? *index : b) : DAL_ERROR;
        };
        o.table_pk_info = BKETablePKInfo;
        o.fetch_row = BKEFetchRow;
        o.start_transaction = BKEStartTransaction;
        o.end_transaction = BKEEndTransaction;
        o.grant = [](void* vdi, DALTABLEINFO* dti, PrivDefinition* p) {
            dal::Cursor* k = cursor(vdi);
            DALTABLEINFO a{};
            // A null privilege likewise becomes an empty one, since the cursor takes a reference.
            PrivDefinition none{};
            return k ? k->grant(dti ? *dti : a, p ? *p : none) : DAL_ERROR;
        };
        o.revoke = [](void* vdi, DALTABLEINFO* dti, PrivDefinition* p) {
            dal::Cursor* k = cursor(vdi);
            DALTABLEINFO a{};
            PrivDefinition none{};
            return k ? k->revoke(dti ? *dti : a, p ? *p : none) : DAL_ERROR;
        };
        o.drop_column = [](void* vdi, DALTABLEINFO* dti, const char* name, int id) {
            dal::Cursor* k = cursor(vdi);
            DALTABLEINFO a{};
            return k ? k->drop_column(dti ? *dti : a, name, id) : DAL_ERROR;
        };
        o.add_column = [](void* vdi, DALTABLEINFO* dti, int n, ColumnDefinitions* d) {
            dal::Cursor* k = cursor(vdi);
            DALTABLEINFO a{};
            return k ? k->add_column(dti ? *dti : a, n, d) : DAL_ERROR;
        };
        return o;
    }();
    return &ops;
}
