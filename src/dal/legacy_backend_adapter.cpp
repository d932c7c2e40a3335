// Temporary: the Xero backend as a dal::DataSource over its old slot table
// (dal_backend_ops, the BKE* functions), until the backend implements the
// contract itself. Also the old DAL entry points the backend's own tests
// still call (DALOpen ...), over a DataAccess.
//
// Handles: every handle this adapter passes to a BKE function (connection,
// statement) is a DiagSink*, so the helper callback posts a backend
// diagnostic on the sink of the caller. Values: BKEGetData answers in an
// application type; they are turned into a Value of the column's type (the
// column descriptions of start_query), catalog listings as text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dal/dal.h"
#include "support/connstr.h"
#include "support/list.h"
#include "support/longbuf.h"
#include "xero/backend.h"

namespace {

// The parameter is a DiagSink&, so a derived sink such as RelaySink is converted to its base
// before the address becomes void*. sink_of casts back to DiagSink*, and that round trip is valid
// only because both ends use the same type; casting a derived pointer straight to void* could give
// a different address.
void* as_handle(DiagSink& sink) {
    return static_cast<void*>(&sink);
}
DiagSink* sink_of(void* handle) {
    return static_cast<DiagSink*>(handle);
}

// Passed to the backend at open and called back from inside its operations. The return value is 0
// in every case, so results travel in the record's own fields. A type with no case here, such as
// HELPER_EVAL_EXPR, leaves its record as the backend filled it.
int legacy_helper(int type, void* info) {
    if (!info) return 0;
    switch (type) {
        case HELPER_ERROR: {
            auto* e = static_cast<HELPER_ERROR_STR*>(info);
            // A record without a handle has no sink to go to, so its diagnostic is dropped.
            if (DiagSink* s = sink_of(e->handle))
                s->post(e->driver_name, e->native, e->sqlstate, e->txt);
            break;
        }
        case HELPER_MALLOC: {
            auto* m = static_cast<HELPER_MALLOC_STR*>(info);
            // The memory comes from the pool the backend names in the record, so it lives as long
            // as that pool and is not freed one block at a time.
            m->ptr = cv_mem_alloc(m->handle, m->length);
            break;
        }
        case HELPER_BUFLEN: {
            auto* b = static_cast<HELPER_BUFLEN_STR*>(info);
            // A value without a long buffer has length 0 here, also when it holds ordinary data:
            // only long data is measured.
            b->length =
                b->value && b->value->long_buffer ? get_buffer_length(b->value->long_buffer) : 0;
            break;
        }
        case HELPER_BUFFER: {
            auto* b = static_cast<HELPER_BUFFER_STR*>(info);
            int actual = 0;
            // -1 marks a value with no long buffer; otherwise ret is the result of
            // extract_from_long_buffer, which also moves on through the value, so repeated calls
            // give successive pieces until HELPER_BUFREW starts again.
            b->ret =
                b->value && b->value->long_buffer
                    ? extract_from_long_buffer(b->value->long_buffer, b->buffer, b->max, &actual)
                    : -1;
            // Only results 0 and 1 come with copied bytes. For the others the length is forced to
            // 0, so the backend cannot take a leftover count for data.
            b->length = (b->ret == 0 || b->ret == 1) ? actual : 0;
            break;
        }
        case HELPER_BUFREW: {
            auto* r = static_cast<HELPER_BUFREW_STR*>(info);
            if (r->value && r->value->long_buffer) rewind_long_buffer(r->value->long_buffer);
            break;
        }
        case HELPER_GET_METADATA_ID: {
            auto* m = static_cast<HELPER_GET_METADATA_ID_STR*>(info);
            // Answers 1 or 0. A null handle counts as the attribute being off.
            m->ret = m->handle && sink_of(m->handle)->metadata_id() ? 1 : 0;
            break;
        }
        default:
            break;
    }
    return 0;
}

// The connection's sink, for the calls that carry none (the session keeps
// the handle it was opened with).
class RelaySink : public DiagSink {
  public:
    void post(const char* component, int native, const char* sqlstate, const char* text) override {
        if (target_) target_->post(component, native, sqlstate, text);
    }
    // The target is borrowed, not owned. It has to stay alive for as long as the backend may post
    // on the connection handle, or be replaced by a later call.
    void set(DiagSink* target) { target_ = target; }

  private:
    DiagSink* target_ = nullptr;
};

// True for both success codes. Callers that have to tell whole data from a partial piece compare
// with DAL_SUCCESS themselves.
bool ok(int rc) {
    return rc == DAL_SUCCESS || rc == DAL_SUCCESS_WITH_INFO;
}

// One backend iterator seen as a cursor. Most methods forward to a slot, and an empty slot gets a
// fixed answer: DAL_SUCCESS for catalog listings, DAL_ERROR for definitions and row changes. The
// state kept here is types_, which decides how get_data reads a column, so each call that begins a
// new result has to refill or clear it.
class LegacyCursor : public dal::Cursor {
  public:
    LegacyCursor(const DalOps& ops, void* vdi) : ops_(ops), vdi_(vdi) {}
    // The cursor owns vdi_, and this is where it goes back to the backend.
    ~LegacyCursor() override {
        if (ops_.close_iterator) ops_.close_iterator(vdi_);
    }

    int set_timeout(int seconds) override {
        return ops_.set_timeout ? ops_.set_timeout(vdi_, seconds) : DAL_SUCCESS;
    }
    int start_query(DALTABLEINFO& dti, DALCOLUMNINFO* dci, const int* pk_info, int qualifier_count,
                    QueryQualifier** qualifiers) override {
        // Recorded before the backend is called, so types_ describes this query even if starting
        // it fails, and never the one before.
        record_types(dti, dci);
        if (!ops_.start_query) return DAL_ERROR;
        // The slot takes a plain int*, so the const is cast away. The backend has to treat pk_info
        // as read-only for the promise of this interface to hold.
        return ops_.start_query(vdi_, &dti, dci, const_cast<int*>(pk_info), qualifier_count,
                                qualifiers);
    }
    int fetch() override { return ops_.fetch ? ops_.fetch(vdi_) : DAL_ERROR; }
    int get_data(int col_num, Value& out) override;
    int reset() override {
        // Without recorded types each column reads as text until the next start_query or
        // fetch_row.
        types_.clear();
        return ops_.reset_iterator ? ops_.reset_iterator(vdi_) : DAL_SUCCESS;
    }
    int fetch_row(DALTABLEINFO& dti, DALCOLUMNINFO* dci, int qualifier_count,
                  QueryQualifier* qualifiers, int lock_mode, void* concur_buffer) override {
        // Re-reading a row may use other column descriptions than the running query, so the types
        // are replaced here too; a later get_data follows the new ones.
        record_types(dti, dci);
        // A backend that cannot re-read a row answers as if the row were not there, not with an
        // error.
        if (!ops_.fetch_row) return DAL_NO_DATA;
        return ops_.fetch_row(vdi_, &dti, dci, qualifier_count, qualifiers, lock_mode,
                              concur_buffer);
    }

    int tables(dal::CatalogArg c, dal::CatalogArg s, dal::CatalogArg n,
               dal::CatalogArg t) override {
        // Catalog results have no DALCOLUMNINFO. Were the types of an earlier query kept, a
        // listing's column 1 could be read as an integer because that query's first column was
        // one. The other catalog methods and get_type_info clear for the same reason.
        types_.clear();
        return ops_.tables ? ops_.tables(vdi_, c.text, c.length, s.text, s.length, n.text, n.length,
                                         t.text, t.length)
                           : DAL_SUCCESS;
    }
    int columns(dal::CatalogArg c, dal::CatalogArg s, dal::CatalogArg t,
                dal::CatalogArg col) override {
        types_.clear();
        return ops_.columns ? ops_.columns(vdi_, c.text, c.length, s.text, s.length, t.text,
                                           t.length, col.text, col.length)
                            : DAL_SUCCESS;
    }
    int column_privileges(dal::CatalogArg c, dal::CatalogArg s, dal::CatalogArg t,
                          dal::CatalogArg col) override {
        types_.clear();
        return ops_.column_privileges
                   ? ops_.column_privileges(vdi_, c.text, c.length, s.text, s.length, t.text,
                                            t.length, col.text, col.length)
                   : DAL_SUCCESS;
    }
    int primary_keys(dal::CatalogArg c, dal::CatalogArg s, dal::CatalogArg t) override {
        types_.clear();
        return ops_.primary_keys
                   ? ops_.primary_keys(vdi_, c.text, c.length, s.text, s.length, t.text, t.length)
                   : DAL_SUCCESS;
    }
    int special_columns(int identifier_type, dal::CatalogArg c, dal::CatalogArg s,
                        dal::CatalogArg t, int scope, int nullable) override {
        types_.clear();
        return ops_.special_columns
                   ? ops_.special_columns(vdi_, identifier_type, c.text, c.length, s.text, s.length,
                                          t.text, t.length, scope, nullable)
                   : DAL_SUCCESS;
    }
    int statistics(dal::CatalogArg c, dal::CatalogArg s, dal::CatalogArg t, int unique,
                   int reserved) override {
        types_.clear();
        return ops_.statistics ? ops_.statistics(vdi_, c.text, c.length, s.text, s.length, t.text,
                                                 t.length, unique, reserved)
                               : DAL_SUCCESS;
    }
    int foreign_keys(dal::CatalogArg pc, dal::CatalogArg ps, dal::CatalogArg pt, dal::CatalogArg fc,
                     dal::CatalogArg fs, dal::CatalogArg ft) override {
        types_.clear();
        return ops_.foreign_keys ? ops_.foreign_keys(vdi_, pc.text, pc.length, ps.text, ps.length,
                                                     pt.text, pt.length, fc.text, fc.length,
                                                     fs.text, fs.length, ft.text, ft.length)
                                 : DAL_SUCCESS;
    }
    int table_privileges(dal::CatalogArg c, dal::CatalogArg s, dal::CatalogArg t) override {
        types_.clear();
        return ops_.table_privileges ? ops_.table_privileges(vdi_, c.text, c.length, s.text,
                                                             s.length, t.text, t.length)
                                     : DAL_SUCCESS;
    }
    int get_type_info(int data_type) override {
        types_.clear();
        return ops_.get_type_info ? ops_.get_type_info(vdi_, data_type) : DAL_SUCCESS;
    }

    // From here on the methods define or change something, so an empty slot is DAL_ERROR:
    // reporting success would claim a change that never happened. types_ is left alone, as these
    // calls bring no column descriptions to be read by get_data.
    int create_table(DALTABLEINFO& dti, int n, ColumnDefinitions* d, int pn, ColumnDefinitions* pc,
                     int tn, TableDefinitions* td) override {
        return ops_.create_table ? ops_.create_table(vdi_, &dti, n, d, pn, pc, tn, td) : DAL_ERROR;
    }
    int create_index(DALTABLEINFO& dti, DALTABLEINFO& index, int unique, int n,
                     IndexDefinitions* did) override {
        return ops_.create_index ? ops_.create_index(vdi_, &dti, &index, unique, n, did)
                                 : DAL_ERROR;
    }
    int drop_table(DALTABLEINFO& dti) override {
        return ops_.drop_table ? ops_.drop_table(vdi_, &dti) : DAL_ERROR;
    }
    int drop_index(DALTABLEINFO& dti, DALTABLEINFO& dti1) override {
        return ops_.drop_index ? ops_.drop_index(vdi_, &dti, &dti1) : DAL_ERROR;
    }
    int grant(DALTABLEINFO& dti, PrivDefinition& p) override {
        return ops_.grant ? ops_.grant(vdi_, &dti, &p) : DAL_ERROR;
    }
    int revoke(DALTABLEINFO& dti, PrivDefinition& p) override {
        return ops_.revoke ? ops_.revoke(vdi_, &dti, &p) : DAL_ERROR;
    }
    int drop_column(DALTABLEINFO& dti, const char* name, int id) override {
        return ops_.drop_column ? ops_.drop_column(vdi_, &dti, name, id) : DAL_ERROR;
    }
    int add_column(DALTABLEINFO& dti, int n, ColumnDefinitions* c) override {
        return ops_.add_column ? ops_.add_column(vdi_, &dti, n, c) : DAL_ERROR;
    }
    int insert(DALTABLEINFO& dti, int n, QueryQualifier* q, int* changed, int* identity) override {
        return ops_.insert ? ops_.insert(vdi_, &dti, n, q, changed, identity) : DAL_ERROR;
    }
    int delete_row(DALTABLEINFO& dti, int n, QueryQualifier* q, int* changed) override {
        return ops_.delete_row ? ops_.delete_row(vdi_, &dti, n, q, changed) : DAL_ERROR;
    }
    int update_row(DALTABLEINFO& dti, int n, QueryQualifier* q, int mn, QueryQualifier* m,
                   int* changed, int* identity) override {
        return ops_.update_row ? ops_.update_row(vdi_, &dti, n, q, mn, m, changed, identity)
                               : DAL_ERROR;
    }

  private:
    // Entry 0 holds the type of column 1. A null dci leaves the list empty whatever column_count
    // says, and columns are then read as text.
    void record_types(const DALTABLEINFO& dti, const DALCOLUMNINFO* dci) {
        types_.clear();
        for (int c = 0; dci && c < dti.column_count; ++c) {
            types_.push_back(dci[c].data_type_info.concise_type);
        }
    }
    // The column read whole in one application type: DAL_SUCCESS with the
    // bytes (null when SQL NULL), or the backend's failure.
    int read(int col_num, int c_type, std::string& bytes, bool& null);
    template <typename T>
    int read_fixed(int col_num, int c_type, T& v, bool& null) {
        // len starts at 0, so a backend that does not set it yields a value that is not null. null
        // is meaningful only when the result is DAL_SUCCESS, which is why callers test rc first.
        SQLLEN len = 0;
        int rc = ops_.get_data(vdi_, col_num, c_type, &v, sizeof v, &len);
        null = len == SQL_NULL_DATA;
        // DAL_SUCCESS_WITH_INFO is folded into DAL_SUCCESS, so get_data needs to compare with one
        // code. Failures pass through unchanged.
        return ok(rc) ? DAL_SUCCESS : rc;
    }

    // A reference to the backend's table, not a copy; the table has to outlive every cursor and
    // the source.
    const DalOps& ops_;
    void* vdi_;
    std::vector<int> types_;  // SQL types of the started query's columns
};

// Collects a value of unknown length block by block. DAL_SUCCESS_WITH_INFO is taken to mean that
// more follows, so the backend must advance on each call. If it reports the remaining length, a
// text of 10000 characters arrives as 4095, 4095 and 1810 bytes, the last with DAL_SUCCESS.
int LegacyCursor::read(int col_num, int c_type, std::string& bytes, bool& null) {
    bytes.clear();
    null = false;
    char block[4096];
    for (;;) {
        SQLLEN len = 0;
        int rc = ops_.get_data(vdi_, col_num, c_type, block, sizeof block, &len);
        // The end may also show as DAL_NO_DATA after the last piece. What was gathered so far is
        // then the value; on the first call that is an empty value, not a null one.
        if (rc == DAL_NO_DATA) return DAL_SUCCESS;
        if (!ok(rc)) return rc;
        if (len == SQL_NULL_DATA) {
            null = true;
            return DAL_SUCCESS;
        }
        // Text pieces end in a terminating zero inside the block, so one byte less is data: 4095
        // for text, 4096 for binary.
        const size_t room = c_type == SQL_C_CHAR ? sizeof block - 1 : sizeof block;
        // len may be the whole remaining length, or negative when the total is unknown, so it is
        // cut to what the block can hold: 10000 becomes 4095 for text, and so does a negative
        // length.
        const size_t n = len < 0 || size_t(len) > room ? room : size_t(len);
        // For text, strnlen finds the real end when n is only the upper limit. Binary data may
        // contain zero bytes, so there n is taken as it is.
        bytes.append(block, c_type == SQL_C_CHAR ? strnlen(block, n) : n);
        if (rc == DAL_SUCCESS) return DAL_SUCCESS;
    }
}

// Picks the application type from the recorded SQL type, reads the column in it and stores it in
// out. When the backend reports a failure, out is left untouched.
int LegacyCursor::get_data(int col_num, Value& out) {
    if (!ops_.get_data) return DAL_ERROR;
    // Column numbers start at 1, so column 2 uses types_[1]. A number outside the list, which
    // after a catalog call is every number, falls back to SQL_VARCHAR and is read as text.
    const int type = col_num >= 1 && size_t(col_num) <= types_.size() ? types_[size_t(col_num - 1)]
                                                                      : SQL_VARCHAR;
    bool null = false;
    int rc = DAL_SUCCESS;
    switch (type) {
        // The narrower integer types and SQL_BIT are read through the same 32-bit integer, so the
        // resulting Value does not keep which of them the column had.
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIT: {
            SQLINTEGER v = 0;
            rc = read_fixed(col_num, SQL_C_SLONG, v, null);
            if (rc == DAL_SUCCESS && !null) set_value_to_int(&out, v);
            break;
        }
        case SQL_DOUBLE:
        case SQL_FLOAT:
        case SQL_REAL: {
            double v = 0;
            rc = read_fixed(col_num, SQL_C_DOUBLE, v, null);
            if (rc == DAL_SUCCESS && !null) set_value_to_double(&out, v);
            break;
        }
        case SQL_NUMERIC:
        case SQL_DECIMAL: {
            SQL_NUMERIC_STRUCT v{};
            rc = read_fixed(col_num, SQL_C_NUMERIC, v, null);
            if (rc == DAL_SUCCESS && !null) set_value_to_numeric(&out, &v);
            break;
        }
        case SQL_TYPE_DATE:
        case SQL_DATE: {
            SQL_DATE_STRUCT v{};
            rc = read_fixed(col_num, SQL_C_TYPE_DATE, v, null);
            if (rc == DAL_SUCCESS && !null) set_value_to_date(&out, &v);
            break;
        }
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT v{};
            rc = read_fixed(col_num, SQL_C_TYPE_TIMESTAMP, v, null);
            if (rc == DAL_SUCCESS && !null) set_value_to_timestamp(&out, &v);
            break;
        }
        // Read in pieces, as the length is not known beforehand. The byte count goes along with
        // the data, so embedded zero bytes survive.
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY: {
            std::string bytes;
            rc = read(col_num, SQL_C_BINARY, bytes, null);
            if (rc == DAL_SUCCESS && !null &&
                set_value_to_binary(&out, bytes.data(), int(bytes.size())) != 0) {
                return DAL_ERROR;
            }
            break;
        }
        // Fetched as decimal text and converted here, because the SQL_C_SLONG used for the other
        // integers holds 32 bits: 3000000000 would not fit.
        case SQL_BIGINT: {
            std::string text;
            rc = read(col_num, SQL_C_CHAR, text, null);
            if (rc == DAL_SUCCESS && !null)
                set_value_to_bigint(&out, strtoll(text.c_str(), nullptr, 10));
            break;
        }
        // Character types, catalog columns and types without a case of their own end here, as text
        // converted by the backend.
        default: {
            std::string text;
            rc = read(col_num, SQL_C_CHAR, text, null);
            if (rc == DAL_SUCCESS && !null &&
                set_value_to_string(&out, text.c_str(), int(text.size())) != 0) {
                return DAL_ERROR;
            }
            break;
        }
    }
    // The cases above store nothing for SQL NULL; it is set once here. The test of rc keeps a
    // failed read from looking like a null.
    if (rc == DAL_SUCCESS && null) set_value_to_null(&out);
    return rc;
}

// One backend session as a data source. open must succeed before any other method is called, since
// they all pass dh_. Calls that receive a sink hand it to the backend as the handle; the others
// rely on the relay given at open.
class LegacyBackendSource : public dal::DataSource {
  public:
    explicit LegacyBackendSource(const DalOps& ops) : ops_(ops) {}
    ~LegacyBackendSource() override {
        // Runs before the members are destroyed, so relay_ still exists if the backend posts a
        // diagnostic while closing.
        if (dh_ && ops_.close) ops_.close(dh_);
    }
    // Opens the session with the relay as its connection handle.
    bool open(const char* dsn) {
        return ops_.open(as_handle(relay_), &dh_, legacy_helper, dsn) <= DAL_SUCCESS_WITH_INFO &&
               dh_;
    }

    int connect(const ConStr& attrs, DiagSink& diag, char* out, int max_len) override {
        // Set before the backend is called, so that errors of the connect itself reach the caller.
        // The relay keeps the pointer after connect returns.
        relay_.set(&diag);
        // The list lives on the stack, so the backend may use it only during the call and has to
        // copy what it wants to keep.
        DalAttrList list;
        for (ListCell* c = ListFirst(attrs.list); c; c = ListNext(c)) {
            auto* a = static_cast<ConnAttr*>(ListData(c));
            // Null names and values become empty texts, since a std::string cannot be built from a
            // null pointer. Order and repeated names are kept; a lookup with DalAttrList::get then
            // finds the first.
            list.append(a->attribute ? a->attribute : "", a->value ? a->value : "");
        }
        return ops_.connect ? ops_.connect(dh_, &list, nullptr, out, max_len) : DAL_SUCCESS;
    }
    int disconnect() override { return ops_.disconnect ? ops_.disconnect(dh_) : DAL_SUCCESS; }
    int get_info(dal::SourceInfo& info) override {
        if (!ops_.get_info) return DAL_NO_DATA;
        int v = 0;
        // Each answer is taken only on plain DAL_SUCCESS. A question the backend does not answer
        // leaves the caller's default in info.
        if (ops_.get_info(dh_, DAL_INFO_GET_QUAL_MASK, &v) == DAL_SUCCESS) info.qual_mask = v;
        // The slot writes through a void*, so the variable has to match the question: the
        // weighting is a double, the other answers are ints.
        double w = 1.0;
        if (ops_.get_info(dh_, DAL_INFO_GET_WEIGHTING, &w) == DAL_SUCCESS) info.weighting = w;
        const struct {
            int type;
            bool* flag;
        } flags[] = {{DAL_INFO_HAS_NUMERICS, &info.has_numerics},
                     {DAL_INFO_OOO_GD, &info.out_of_order_get_data},
                     {DAL_INFO_EXCLUDE_PARTIAL_KEY, &info.exclude_partial_key},
                     {DAL_INFO_CAN_OR, &info.can_or}};
        for (const auto& f : flags) {
            // Cleared for each question, so that an earlier answer cannot pass for this one. Any
            // nonzero answer, 2 as well as 1, sets the flag.
            v = 0;
            if (ops_.get_info(dh_, f.type, &v) == DAL_SUCCESS) *f.flag = v != 0;
        }
        v = 0;
        if (ops_.get_info(dh_, DAL_INFO_TXN_ISOLATION, &v) == DAL_SUCCESS) info.txn_isolation = v;
        return DAL_SUCCESS;
    }
    void set_odbc_version(int version) override {
        if (ops_.set_info) {
            // The version number itself travels in the pointer argument; it is not an address and
            // must not be dereferenced.
            ops_.set_info(dh_, BKE_INFO_ODBC_VERSION,
                          reinterpret_cast<void*>(static_cast<intptr_t>(version)));
        }
    }
    int get_table_info(DiagSink& diag, const dal::TableName& n, BKETABLEINFO& dti) override {
        // With no way to describe tables, every name counts as not found. get_column_info and
        // table_pk_info answer DAL_ERROR instead.
        if (!ops_.get_table_info) return DAL_TABLE_NOT_FOUND;
        return ops_.get_table_info(as_handle(diag), dh_, n.catalog, n.catalog_quoted, n.schema,
                                   n.schema_quoted, n.name, n.name_quoted, &dti);
    }
    int get_column_info(DiagSink& diag, const dal::TableName& n, int dci_size, DALCOLUMNINFO* dci,
                        BKETABLEINFO& dti) override {
        if (!ops_.get_column_info) return DAL_ERROR;
        return ops_.get_column_info(as_handle(diag), dh_, n.catalog, n.catalog_quoted, n.schema,
                                    n.schema_quoted, n.name, n.name_quoted, dci_size, dci, &dti);
    }
    int table_pk_info(DiagSink& diag, const dal::TableName& n, int num_cols, IndexDefinitions* cols,
                      DALTABLEINFO& ti, DALCOLUMNINFO* ci) override {
        if (!ops_.table_pk_info) return DAL_ERROR;
        return ops_.table_pk_info(as_handle(diag), dh_, n.catalog, n.catalog_quoted, n.schema,
                                  n.schema_quoted, n.name, n.name_quoted, num_cols, cols, &ti, ci);
    }
    // Returns null when the slot is empty or the backend gives no iterator. Later cursor calls
    // pass only the iterator, so their diagnostics have just the handle given here to go to; diag
    // therefore has to outlive the cursor.
    std::unique_ptr<dal::Cursor> open_cursor(DiagSink& diag) override {
        void* vdi = ops_.open_iterator ? ops_.open_iterator(as_handle(diag), dh_) : nullptr;
        if (!vdi) return nullptr;
        return std::make_unique<LegacyCursor>(ops_, vdi);
    }
    // Without transaction slots, starting and ending count as done, so callers need no special
    // case.
    int start_transaction(DiagSink& diag) override {
        return ops_.start_transaction ? ops_.start_transaction(as_handle(diag), dh_) : DAL_SUCCESS;
    }
    int end_transaction(DiagSink& diag, int mode) override {
        return ops_.end_transaction ? ops_.end_transaction(as_handle(diag), dh_, mode)
                                    : DAL_SUCCESS;
    }

  private:
    const DalOps& ops_;
    void* dh_ = nullptr;
    // The backend holds the address of this member from open on, so the source must stay where it
    // was built. Moving the unique_ptr that owns it is fine, as the object itself does not move.
    RelaySink relay_;
};

}  // namespace

namespace xero {

std::unique_ptr<dal::DataSource> make_backend_source(const char* dsn) {
    const DalOps* ops = dal_backend_ops();
    // open is the one slot called without a test later, so it is required here.
    if (!ops || !ops->open) return nullptr;
    auto source = std::make_unique<LegacyBackendSource>(*ops);
    // On failure the source is destroyed on return, and its destructor closes the session only if
    // the backend had set dh_.
    if (!source->open(dsn)) return nullptr;
    return source;
}

}  // namespace xero

// ---------------------------------------------------------------------------
// The old DAL entry points the backend's tests call, over a DataAccess with
// the built-in targets. Diagnostics are dropped, as the tests pass no handles.

struct LegacyDalHandle {
    dal::DataAccess access;
    NullDiagSink sink;
};

struct LegacyDalIterator {
    // Declared before the iterator, so destroyed after it: the iterator was opened with this sink
    // and may still refer to it while closing.
    NullDiagSink sink;
    std::unique_ptr<dal::DataAccessIterator> it;
};

// Only dh is used. The caller owns the new handle and gives it back through DALClose.
int DALOpen(void*, DALHANDLE* dh, void*, const char*) {
    if (!dh) return DAL_ERROR;
    *dh = std::make_unique<LegacyDalHandle>().release();
    return DAL_SUCCESS;
}

// Takes ownership back and deletes the handle on return; a null handle does nothing.
int DALClose(DALHANDLE dh) {
    std::unique_ptr<LegacyDalHandle> owned(dh);
    return DAL_SUCCESS;
}

int DALConnect(DALHANDLE dh, ConStr* con_str, void*) {
    return dh && con_str ? dh->access.connect(*con_str, dh->sink, SQL_OV_ODBC3) : DAL_ERROR;
}

int DALDisconnect(DALHANDLE dh) {
    return dh ? dh->access.disconnect() : DAL_SUCCESS;
}

int DALGetTableInfo(void*, DALHANDLE dh, const char* link, int, const char* catalog, int catalog_q,
                    const char* schema, int schema_q, const char* name, int name_q,
                    DALTABLEINFO* dti) {
    if (!dh || !dti) return DAL_ERROR;
    // The flags arrive as ints, and braces do not allow an int to narrow to bool, hence the
    // comparisons with 0.
    dal::TableName n{catalog, catalog_q != 0, schema, schema_q != 0, name, name_q != 0};
    return dh->access.get_table_info(dh->sink, link, n, *dti);
}

int DALGetColumnInfo(void*, DALHANDLE dh, const char* catalog, int c_quoted, const char* schema,
                     int s_quoted, const char* name, int n_quoted, int dci_size, DALCOLUMNINFO* dci,
                     DALTABLEINFO* dti) {
    if (!dh || !dti) return DAL_ERROR;
    dal::TableName n{catalog, c_quoted != 0, schema, s_quoted != 0, name, n_quoted != 0};
    return dh->access.get_column_info(dh->sink, n, dci_size, dci, *dti);
}

DALITERATOR DALOpenIterator(void*, DALHANDLE dh) {
    if (!dh) return nullptr;
    auto it = std::make_unique<LegacyDalIterator>();
    it->it = dh->access.open_iterator(it->sink);
    // An iterator is handed out only when the inner one exists; otherwise the wrapper is freed
    // here. That is why the functions below test it but not it->it.
    return it->it ? it.release() : nullptr;
}

int DALCloseIterator(DALITERATOR it) {
    std::unique_ptr<LegacyDalIterator> owned(it);
    return DAL_SUCCESS;
}

int DALStartQuery(DALITERATOR it, DALTABLEINFO* dti, DALCOLUMNINFO* dci, int* pk_info,
                  int qualifier_count, QueryQualifier** qualifiers) {
    return it && dti ? it->it->start_query(*dti, dci, pk_info, qualifier_count, qualifiers)
                     : DAL_ERROR;
}

int DALFetch(DALITERATOR it) {
    return it ? it->it->fetch() : DAL_ERROR;
}

// Gives each column as text, whatever target type is asked for. The value and its text live in a
// pool made for this one call, so the text is copied out before the pool is released at the end.
int DALGetData(DALITERATOR it, int col_num, int, void* target_value_ptr, SQLLEN buffer_length,
               SQLLEN* len_ptr) {
    if (!it) return DAL_ERROR;
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    Value* v = pool ? NewValue(pool) : nullptr;
    int rc = v ? it->it->get_data(col_num, *v) : DAL_ERROR;
    if (rc == DAL_SUCCESS || rc == DAL_SUCCESS_WITH_INFO) {
        // A value that has no text form is reported like SQL NULL. The target buffer is then not
        // written, so callers have to look at the length first.
        const char* text = v->isnull != 0 ? nullptr : value_as_text(v, pool);
        if (!text) {
            if (len_ptr) *len_ptr = SQL_NULL_DATA;
        } else {
            size_t n = strlen(text);
            // The full length, even when the buffer holds less, so a caller can see how much was
            // cut. With no buffer this is the only result.
            if (len_ptr) *len_ptr = SQLLEN(n);
            if (target_value_ptr && buffer_length > 0) {
                // One byte is kept for the terminator. With "abcdef" and a buffer of 4, room is 3:
                // "abc" and a zero are written, the length is 6 and the result is
                // DAL_SUCCESS_WITH_INFO. A buffer of 7 takes it whole.
                size_t room = size_t(buffer_length) - 1;
                memcpy(target_value_ptr, text, n < room ? n : room);
                static_cast<char*>(target_value_ptr)[n < room ? n : room] = '\0';
                if (n > room) rc = DAL_SUCCESS_WITH_INFO;
            }
        }
    }
    if (pool) cv_mem_release_handle(pool);
    return rc;
}

int DALTables(DALITERATOR it, const char* catalog, int catalog_len, const char* schema,
              int schema_len, const char* name, int name_len, const char* type_list,
              int type_list_len) {
    if (!it) return DAL_ERROR;
    return it->it->tables({catalog, catalog_len}, {schema, schema_len}, {name, name_len},
                          {type_list, type_list_len});
}
