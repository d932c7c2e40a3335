// Data access layer ("Data Access Multiplexor"): connection, routing and
// iterator operations over the three targets of a connection.
//
// Ownership: the DataAccess owns its targets' sources while connected
// (connect .. disconnect); each iterator owns its targets' cursors, opened on
// first use and closed when the iterator is reset or destroyed.
//
// Routing: a table operation goes to the target whose index the table's
// description carries (lower_mux), after activating that target's cursor.
// Catalog listings activate every present target, call each in index order
// (or only the one a "link$catalog" argument names) and mark the targets that
// refused as skipped; fetch then walks the targets' rows one target after
// another.
#include "dal/dal.h"

#include <strings.h>

#include <cstring>
#include <new>
#include <string>

#include "dal/targets.h"
#include "support/connstr.h"
#include "support/longbuf.h"
#include "xero/backend.h"

namespace dal {

namespace {

// Component names posted with the diagnostics this layer raises itself: this one goes with the
// failed allocation of an iterator, the gateway's with refused or misdirected operations.
constexpr const char* MUX_COMPONENT = "Data Access Multiplexor";
constexpr const char* GATEWAY_COMPONENT = "ODBC Gateway";

// Keys of the connection's list handed on to the backend target, in order.
// Besides the keys every backend of this family reads, the Xero session also
// reads the organisation, the token file settings and the endpoint overrides:
// they are handed on too, so a connection string without a data source can
// carry them.
constexpr const char* BACKEND_KEYS[] = {
    "uri",
    "pwd",
    "uid",
    "user",
    "password",
    "token",
    "logging",
    "logfile",
    "domain",
    "entropy",
    "cert",
    "query_timeout",
    "flush_on_update",
    "proxy",
    "filter_local",
    "proxy_user",
    "proxy_pass",
    "map_keyword",
    "disguiselong",
    "archive",
    "cust_null",
    "refresh_token",
    "client_id",
    "client_secret",
    "auth_file",
    "share_oauth",
    // the session's further keys
    "organisation",
    "OAuthTokenLocation",
    "ShareOAuthToken",
    "login_uri",
    "token_uri",
    "connections_uri",
    "page_size",
};

// Link names compare without regard to case. A null name matches nothing, while an empty name
// matches a target whose link is empty, as the backend's is when the connection string has no
// LKNAME.
bool same_link(const std::string& a, const char* b) {
    return b && strcasecmp(a.c_str(), b) == 0;
}

// Copies at most size - 1 bytes and terminates the result, so a longer name is cut; with size 4,
// "Sales" becomes "Sal". A null source gives an empty string. The size must be at least 1, because
// size - 1 is unsigned arithmetic.
void copy_name(char* dst, size_t size, const char* src) {
    size_t n = src ? strnlen(src, size - 1) : 0;
    if (n) memcpy(dst, src, n);
    dst[n] = '\0';
}

// DAL_NO_DATA and DAL_TABLE_NOT_FOUND do not count as success here, so callers that treat them
// specially test for them first.
bool ok(int rc) {
    return rc == DAL_SUCCESS || rc == DAL_SUCCESS_WITH_INFO;
}

// A memory pool for the life of a scope.
class ScopedPool {
  public:
    // A failed allocation throws instead of leaving a null handle, so code that has a ScopedPool
    // can use get() without a test.
    ScopedPool() : pool_(cv_mem_alloc_handle(nullptr)) {
        if (!pool_) throw std::bad_alloc();
    }
    // What was allocated from the pool goes with it, so a result has to be copied out before the
    // scope ends, as reported_output does with its std::string.
    ~ScopedPool() { cv_mem_release_handle(pool_); }
    // Two copies would release the same handle twice.
    ScopedPool(const ScopedPool&) = delete;
    ScopedPool& operator=(const ScopedPool&) = delete;
    MemHandle get() const { return pool_; }

  private:
    MemHandle pool_;
};

// A catalog argument "link$catalog": the link part, the catalog part and
// whether the argument had that form.
struct LinkedCatalog {
    std::string link;
    // Holds the bytes that catalog.text points into, so it has to stay unchanged and alive for as
    // long as catalog is in use.
    std::string copy;
    CatalogArg catalog;  // after the "$"; text null when empty
    bool has_separator = false;
};

// Splits at the first separator: "Acme$Main" gives link "Acme" and catalog "Main" with length 4,
// and "Acme$" gives link "Acme" with the catalog left at its default. Without a separator
// has_separator stays false and the link and catalog stay unset, so callers go on with the
// argument they were given.
LinkedCatalog split_catalog(CatalogArg arg) {
    LinkedCatalog out;
    if (!arg.text) return out;
    // SQL_NTS means a terminated string; a zero or any other negative length is taken as empty,
    // which ends in the return without a separator.
    size_t n = arg.length == SQL_NTS ? strlen(arg.text) : arg.length > 0 ? size_t(arg.length) : 0;
    if (n > DAL_CATALOG_LENGTH - 1) n = DAL_CATALOG_LENGTH - 1;
    // The length is an upper bound: strnlen ends the copy at a zero byte that comes earlier.
    out.copy.assign(arg.text, strnlen(arg.text, n));
    size_t sep = out.copy.find(DAL_METADATA_SEPARATOR);
    if (out.copy.empty() || sep == std::string::npos) return out;
    out.has_separator = true;
    out.link = out.copy.substr(0, sep);
    if (sep + 1 < out.copy.size()) {
        out.catalog.text = out.copy.c_str() + sep + 1;
        out.catalog.length = int(out.copy.size() - sep - 1);
    }
    return out;
}

// Makes the source for one target index. An unknown index gives null, which connect reports as a
// failed open. The views and information schema sources receive the DataAccess itself, so it must
// outlive them; the backend source gets just the data source name.
std::unique_ptr<DataSource> builtin_source(DataAccess& dal, int index, const char* dsn) {
    switch (index) {
        case DAL_TARGET_VIEWS:
            return make_views_source(dal, dsn);
        case DAL_TARGET_INFO_SCHEMA:
            return make_info_schema_source(dal);
        case DAL_TARGET_BACKEND:
            return xero::make_backend_source(dsn);
        default:
            return nullptr;
    }
}

// The backend's attribute list: "BKETarget1=Dummy", the keys it reads, and
// the caller's "TARGETDSN" as its "DSN".
void backend_attrs(const ConStr& con_str, ConStr& attrs) {
    // The fixed pair is parsed first, so the loop below appends to a list that already exists. A
    // failure of any of these list operations is raised as std::bad_alloc.
    if (parse_connection_string(&attrs, attrs.pool, "BKETarget1=Dummy;", SQL_NTS, 0) != 0) {
        throw std::bad_alloc();
    }
    for (const char* key : BACKEND_KEYS) {
        const char* v = get_attribute_value(&con_str, key);
        // A key already in the list keeps its value, so no key is appended twice; keys the caller
        // did not give are left out instead of being passed on empty.
        if (v && !get_attribute_value(&attrs, key) && append_pair(&attrs, key, v) != 0) {
            throw std::bad_alloc();
        }
    }
    // The caller's own "DSN" is not among BACKEND_KEYS and so is not copied into this list; the
    // backend's "DSN" comes from "TARGETDSN" alone.
    if (const char* v = get_attribute_value(&con_str, "TARGETDSN")) {
        if (modify_connection_string(&attrs, "DSN", v) != 0) throw std::bad_alloc();
    }
}

// The backend's output connection string with its "DSN" renamed, as the
// connection layer reads it back under "BKETarget1".
std::string reported_output(const char* out) {
    ScopedPool pool;
    ConStr reported{};
    init_con_str(&reported, pool.get());
    (void)parse_connection_string(&reported, pool.get(), out, SQL_NTS,
                                  0);  // pairs before a fault stay
    // Undoes the renaming of backend_attrs: "DSN=Books;uid=a" is reported with TARGETDSN=Books,
    // the key that backend_attrs looks up. It also keeps the backend's name apart from the "DSN"
    // of the outer connection string.
    change_connection_string(&reported, "DSN", "TARGETDSN");
    // One byte more than the longest text, for the terminator that the resize below cuts off
    // again.
    std::string text(DAL_CONNECT_OUT_LENGTH + 1, '\0');
    int n = generate_connection_string(&reported, text.data(), DAL_CONNECT_OUT_LENGTH + 1);
    // The returned length is clamped before use: a negative one gives an empty text, and one
    // beyond the buffer gives DAL_CONNECT_OUT_LENGTH characters.
    text.resize(n < 0 ? 0 : n > DAL_CONNECT_OUT_LENGTH ? DAL_CONNECT_OUT_LENGTH : size_t(n));
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Connection operations.

DataAccess::DataAccess()
    : factory_([this](int index, const char* dsn) { return builtin_source(*this, index, dsn); }) {}

// Lets the caller supply the sources. With an empty factory, connect fails at its first target.
DataAccess::DataAccess(SourceFactory factory) : factory_(std::move(factory)) {}

DataAccess::~DataAccess() {
    // Each source still held is disconnected before it is destroyed; after disconnect() the list
    // is empty and this does nothing.
    release_targets(target_count());
}

// Gives null for an index out of range and for an entry without a source, so callers handle both
// alike. The pointer refers into targets_ and is good until the targets are released.
DataAccess::Target* DataAccess::target(int index) {
    if (index < 0 || index >= target_count() || !targets_[size_t(index)].source) return nullptr;
    return &targets_[size_t(index)];
}

// Shares the checks of the other overload, which changes nothing, so casting the const away is
// harmless.
const DataAccess::Target* DataAccess::target(int index) const {
    return const_cast<DataAccess*>(this)->target(index);
}

// The lowest index wins when two targets carry the same link. Gives -1 when none matches, which
// includes a null link.
int DataAccess::find_link(const char* link) const {
    for (int i = 0; i < target_count(); ++i) {
        const Target* t = target(i);
        if (t && same_link(t->link, link)) return i;
    }
    return -1;
}

// Targets below index connected_below were connected (or tried to) and are
// disconnected first; every source is then closed.
void DataAccess::release_targets(int connected_below) {
    for (int i = 0; i < target_count(); ++i) {
        Target& t = targets_[size_t(i)];
        // The disconnect has to come before the reset, which destroys the source.
        if (t.source && i < connected_below) t.source->disconnect();
        t.source.reset();
    }
    // An empty list is how connect recognises that there is no earlier connection to release.
    targets_.clear();
}

// Builds the targets in index order: make the source, set the ODBC version, assemble its
// attributes, connect. The first failure releases everything made so far, so the connection is
// either complete or empty. On success con_str may have gained a "BKETarget1" entry, and the
// result is DAL_SUCCESS_WITH_INFO if any target reported that.
int DataAccess::connect(ConStr& con_str, DiagSink& diag, int odbc_version) {
    if (!targets_.empty()) release_targets(target_count());  // a connect over a live one
    // Sized once before the loop, so the reference to each entry holds throughout. Entries not yet
    // reached have no source, and target() reports them as absent.
    targets_.resize(DAL_TARGET_COUNT);

    const char* caller_dsn = get_attribute_value(&con_str, "DSN");
    int overall = DAL_SUCCESS;
    char out[DAL_CONNECT_OUT_LENGTH + 1];
    for (int i = 0; i < DAL_TARGET_COUNT; ++i) {
        Target& t = targets_[size_t(i)];
        t.source = factory_ ? factory_(i, caller_dsn) : nullptr;
        if (!t.source) {
            diag.post(nullptr, 0, "HY000", "General error: DALOpen failed");
            // Source i does not exist, so just the targets below it have a connection to close.
            release_targets(i);
            return DAL_ERROR;
        }
        t.source->set_odbc_version(odbc_version);

        // The attribute list and its pool last for one turn of the loop, so each target starts
        // with an empty list.
        ScopedPool pool;
        ConStr attrs{};
        init_con_str(&attrs, pool.get());
        // The first two targets have fixed link names and connect with an empty attribute list;
        // the caller's settings go to the backend.
        if (i == DAL_TARGET_VIEWS) {
            t.link = DAL_VIEWS_LINK;
        } else if (i == DAL_TARGET_INFO_SCHEMA) {
            t.link = DAL_INFO_SCHEMA_LINK;
        } else {
            backend_attrs(con_str, attrs);
            const char* disable = get_attribute_value(&con_str, "DISABLEPT");
            // Anything other than exactly "0" turns the setting on, "no" included; a missing key
            // leaves it off.
            t.disable_pt = disable && strcmp(disable, "0") != 0;
            const char* lkname = get_attribute_value(&con_str, "LKNAME");
            // Cut so that the name and a terminator fit in DAL_LINK_LENGTH. Without LKNAME the
            // link is empty, and get_data then leaves the backend's catalog columns without a
            // prefix.
            t.link = lkname ? std::string(lkname).substr(0, DAL_LINK_LENGTH - 1) : std::string();
        }

        // Cleared for each target, so that text left by an earlier one is not mistaken for this
        // one's output.
        out[0] = '\0';
        int rc = t.source->connect(attrs, diag, out, DAL_CONNECT_OUT_LENGTH);
        // The source is told of one byte less than the buffer has; setting that last byte bounds
        // the text even if the source filled its whole share.
        out[DAL_CONNECT_OUT_LENGTH] = '\0';
        if (rc > DAL_SUCCESS_WITH_INFO) {
            // This target did try to connect, so it is counted in with i + 1 and gets its
            // disconnect too, unlike a target whose source could not be made.
            release_targets(i + 1);
            return rc;
        }
        if (rc == DAL_SUCCESS_WITH_INFO) overall = DAL_SUCCESS_WITH_INFO;
        // The whole backend string is stored as the value of a single key in the caller's list.
        // The other targets' output is dropped.
        if (out[0] && i >= DAL_TARGET_BACKEND) {
            std::string text = reported_output(out);
            if (modify_connection_string(&con_str, "BKETarget1", text.c_str()) != 0) {
                throw std::bad_alloc();
            }
        }
    }
    return overall;
}

int DataAccess::disconnect() {
    release_targets(target_count());
    return DAL_SUCCESS;
}

// Asks the targets from the highest index down, so a name known to several resolves to the
// highest. A null or empty link asks them all; otherwise just those with that link are asked. Not
// found moves on to the next target, but any other failure ends the search, so an error is not
// hidden by a table of the same name elsewhere.
int DataAccess::get_table_info(DiagSink& diag, const char* link, const TableName& name,
                               DALTABLEINFO& dti) {
    for (int i = target_count() - 1; i >= 0; --i) {
        Target* t = target(i);
        if (!t) continue;
        if (link && *link && !same_link(t->link, link)) continue;
        int rc = t->source->get_table_info(diag, name, dti);
        if (rc == DAL_TABLE_NOT_FOUND) continue;
        if (!ok(rc)) return rc;
        // This is the route for what follows: column and key information, queries and row changes
        // go to the target recorded here, so the description must be filled by this method before
        // it is passed to them.
        dti.lower_mux = i;
        dti.is_relational = 0;  // no source takes whole queries
        copy_name(dti.link, sizeof dti.link, t->link.c_str());
        return rc;
    }
    return DAL_TABLE_NOT_FOUND;
}

// Needs a dti that get_table_info has filled, since lower_mux picks the target.
int DataAccess::get_column_info(DiagSink& diag, const TableName& name, int dci_size,
                                DALCOLUMNINFO* dci, DALTABLEINFO& dti) {
    Target* t = target(dti.lower_mux);
    if (!t) return DAL_ERROR;
    int rc = t->source->get_column_info(diag, name, dci_size, dci, dti);
    if (ok(rc)) {
        // Each of the dci_size entries is stamped, so the array must really have that many. The
        // columns carry the same route as their table and start out as unused.
        for (int c = 0; c < dci_size; ++c) {
            dci[c].lower_mux = dti.lower_mux;
            dci[c].col_used = 0;
        }
    }
    return rc;
}

int DataAccess::table_pk_info(DiagSink& diag, const TableName& name, int num_cols,
                              IndexDefinitions* cols, DALTABLEINFO& dti, DALCOLUMNINFO* dci) {
    Target* t = target(dti.lower_mux);
    if (!t) return DAL_ERROR;
    return t->source->table_pk_info(diag, name, num_cols, cols, dti, dci);
}

// A second start while a transaction is open does nothing and succeeds. The targets are started in
// index order, and the first error stops the loop.
int DataAccess::start_transaction(DiagSink& diag) {
    if (transaction_started_) return DAL_SUCCESS;
    int result = DAL_SUCCESS;
    for (int i = 0; i < target_count(); ++i) {
        Target* t = target(i);
        if (!t) continue;
        int rc = t->source->start_transaction(diag);
        if (rc == DAL_ERROR) {
            result = DAL_ERROR;
            break;
        }
        if (rc == DAL_SUCCESS_WITH_INFO) result = DAL_SUCCESS_WITH_INFO;
    }
    // Set after an error as well, so that a following end_transaction does not return early but
    // reaches the targets that had already started.
    transaction_started_ = true;
    return result;
}

// Without a started transaction there is nothing to end and the call succeeds. The mode goes
// unchanged to each target asked.
int DataAccess::end_transaction(DiagSink& diag, int mode) {
    if (!transaction_started_) return DAL_SUCCESS;
    int result = DAL_SUCCESS;
    for (int i = 0; i < target_count(); ++i) {
        Target* t = target(i);
        if (!t) continue;
        int rc = t->source->end_transaction(diag, mode);
        if (rc == DAL_ERROR) {
            result = DAL_ERROR;
            break;
        }
        if (rc == DAL_SUCCESS_WITH_INFO) result = DAL_SUCCESS_WITH_INFO;
    }
    transaction_started_ = false;
    return result;
}

// No target is asked about procedures; the caller gets the error code without a diagnostic.
int DataAccess::get_proc_info(DiagSink&, DALPROCINFO&) {
    return DAL_ERROR;
}
int DataAccess::get_arg_info(DiagSink&, DALPROCINFO&, int, DALARGINFO*) {
    return DAL_ERROR;
}

// The iterator keeps references to this object and to diag, so both must outlive it. No cursor is
// opened yet. Running out of memory is posted and returned as null, so this exception does not
// reach the caller.
std::unique_ptr<DataAccessIterator> DataAccess::open_iterator(DiagSink& diag) {
    try {
        return std::make_unique<DataAccessIterator>(*this, diag);
    } catch (const std::bad_alloc&) {
        diag.post(MUX_COMPONENT, 0, "HY001", "Memory allocation error");
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Iterators.

DataAccessIterator::DataAccessIterator(DataAccess& dal, DiagSink& diag)
    : dal_(dal), diag_(diag), sink_(diag) {}

DataAccessIterator::~DataAccessIterator() = default;

// Looks up a cursor without opening one. target() turns away negative indexes and the second test
// bounds the index into cursors_. After a disconnect the result is null even where a cursor is
// still stored.
Cursor* DataAccessIterator::open_cursor(int i) const {
    return dal_.target(i) && i < DAL_TARGET_COUNT ? cursors_[size_t(i)].get() : nullptr;
}

// Target i's cursor, opened on first use; null on failure.
Cursor* DataAccessIterator::activate(int i) {
    DataAccess::Target* t = dal_.target(i);
    if (!t || i >= DAL_TARGET_COUNT) return nullptr;
    auto& cursor = cursors_[size_t(i)];
    if (!cursor) {
        // The cursor posts through sink_ rather than diag_, because sink_ counts the posts and
        // refused() depends on that count.
        cursor = t->source->open_cursor(sink_);
        if (!cursor) return nullptr;
        // A first opening clears the skip mark, which is why the catalog methods activate the
        // cursors before they call skip_all.
        skipped_[size_t(i)] = false;
    }
    // Applied at each activation, so a timeout set later also reaches a cursor that is already
    // open. Zero or less is not passed on.
    if (timeout_ > 0) cursor->set_timeout(timeout_);
    return cursor.get();
}

// Absent targets are passed over, but a present target whose cursor cannot be opened fails the
// whole call.
bool DataAccessIterator::activate_all() {
    for (int i = 0; i < dal_.target_count(); ++i) {
        if (!dal_.target(i)) continue;
        if (!activate(i)) return false;
    }
    return true;
}

// The cursor of the table's target, activated; null on failure.
Cursor* DataAccessIterator::routed(const BKETABLEINFO& dti) {
    return activate(dti.lower_mux);
}

// Puts fetch at the first target and into the mode that walks them. A negative type keeps the
// earlier metadata_type_, which get_data uses to tell which columns hold a catalog or schema.
void DataAccessIterator::start_catalog(int metadata_type) {
    single_fetch_ = false;
    next_fetch_ = 0;
    type_info_ = false;
    eof_ = false;
    if (metadata_type >= 0) metadata_type_ = metadata_type;
}

// Callers that want one target mark all of them and then clear the mark of the one they ask.
void DataAccessIterator::skip_all() {
    skipped_.fill(true);
}

// Just stored here; a cursor learns of it when it is next activated.
int DataAccessIterator::set_timeout(int timeout) {
    timeout_ = timeout;
    return DAL_SUCCESS;
}

// Keeps the open cursors and resets each in turn. The timeout, the metadata type and the skip
// marks survive.
int DataAccessIterator::reset() {
    next_fetch_ = 0;
    single_fetch_ = false;
    type_info_ = false;
    eof_ = false;
    for (int i = 0; i < DAL_TARGET_COUNT; ++i) {
        if (Cursor* c = open_cursor(i)) c->reset();
    }
    return DAL_SUCCESS;
}

int DataAccessIterator::start_query(DALTABLEINFO& dti, DALCOLUMNINFO* dci, const int* pk_info,
                                    int qualifier_count, QueryQualifier** qualifiers) {
    // Set before routing so that fetch and get_data read from this target alone. eof_ is not
    // cleared here: after a result read to its end, reset must come before the next query, or
    // get_data keeps giving nulls.
    single_fetch_ = true;
    next_fetch_ = dti.lower_mux;
    Cursor* c = routed(dti);
    if (!c) return DAL_ERROR;
    return c->start_query(dti, dci, pk_info, qualifier_count, qualifiers);
}

int DataAccessIterator::start_ordered_query(DALTABLEINFO& dti, DALCOLUMNINFO* dci,
                                            const int* pk_info, int qualifier_count,
                                            QueryQualifier** qualifiers,
                                            const std::vector<OrderKey>& keys, bool* ordered) {
    *ordered = false;
    // From here the steps are those of start_query. The caller's flag is already false, so it has
    // a definite value even when no cursor can be had.
    single_fetch_ = true;
    next_fetch_ = dti.lower_mux;
    Cursor* c = routed(dti);
    if (!c) return DAL_ERROR;
    return c->start_ordered_query(dti, dci, pk_info, qualifier_count, qualifiers, keys, ordered);
}

// Leaves the fetch position alone, so planning does not redirect a result that is being read,
// though it may open the target's cursor.
int DataAccessIterator::plan_query(DALTABLEINFO& dti, DALCOLUMNINFO* dci, const int* pk_info,
                                   int qualifier_count, QueryQualifier** qualifiers,
                                   const std::vector<OrderKey>* order,
                                   std::vector<PlannedRequest>& out) {
    Cursor* c = routed(dti);
    if (!c) return DAL_ERROR;
    return c->plan_query(dti, dci, pk_info, qualifier_count, qualifiers, order, out);
}

// Adds up the calls of the sources that count them. The remaining quotas are not added: the first
// figure that is not negative stays. Sources reporting 3 and 4 calls with -1 and 55 left for the
// minute give 7 calls and 55 left. Returns false when no source counts.
bool DataAccess::call_counts(CallCounts& out) {
    out = CallCounts{};
    bool any = false;
    for (Target& t : targets_) {
        CallCounts one;
        if (!t.source || !t.source->call_counts(one)) continue;
        out.calls += one.calls;
        if (out.minute_remaining < 0) out.minute_remaining = one.minute_remaining;
        if (out.day_remaining < 0) out.day_remaining = one.day_remaining;
        any = true;
    }
    return any;
}

// Moves to the next row in one of two modes: a query reads one target until its end, a catalog
// listing takes the targets one after another. An expired deadline is checked first and stops
// either mode before a cursor is touched.
int DataAccessIterator::fetch() {
    if (diag_.deadline_passed()) return DAL_ERROR;
    if (single_fetch_) {
        Cursor* c = open_cursor(next_fetch_);
        if (!c) return DAL_ERROR;
        int rc = c->fetch();
        // Remembered so that get_data answers with nulls after the end instead of asking the
        // cursor.
        if (rc == DAL_NO_DATA) eof_ = true;
        return rc;
    }
    if (type_info_ && next_fetch_ >= 1) return DAL_NO_DATA;
    // next_fetch_ stays on the target that gave the row, because get_data reads from it, and
    // advances when that target has no more. With 2, 0 and 5 rows, the third fetch passes the
    // first two targets and returns the first row of the last.
    for (; next_fetch_ < DAL_TARGET_COUNT; ++next_fetch_) {
        const int i = next_fetch_;
        if (!dal_.target(i)) {
            if (type_info_) return DAL_NO_DATA;
            continue;
        }
        Cursor* c = open_cursor(i);
        // Leaves out the targets that refused the listing or were not asked; their cursors may
        // still hold an earlier result.
        if (skipped_[size_t(i)] || !c) continue;
        int rc = c->fetch();
        // The position is not advanced, so the next fetch asks the same target again.
        if (rc == DAL_ERROR) return DAL_ERROR;
        if (rc == DAL_NO_DATA) continue;
        return rc == DAL_SUCCESS_WITH_INFO ? DAL_SUCCESS_WITH_INFO : DAL_SUCCESS;
    }
    return DAL_NO_DATA;
}

// Catalog column of a linked target: link name, "$" and the target's value.
int DataAccessIterator::get_linked_catalog(Cursor& cursor, const DataAccess::Target& t, int col_num,
                                           Value& out) {
    int rc = cursor.get_data(col_num, out);
    if (!ok(rc)) return rc;
    std::string text = t.link;
    text += DAL_METADATA_SEPARATOR;
    // With link "Acme", the value "Main" becomes "Acme$Main" and a null becomes "Acme$".
    // split_catalog takes such a text apart again when it comes back as an argument.
    if (out.isnull == 0) {
        // The pool is needed for the conversion alone; the text has been appended to the string
        // before the pool goes.
        ScopedPool pool;
        if (const char* value = value_as_text(&out, pool.get())) text += value;
    }
    if (set_value_to_string(&out, text.c_str(), int(text.size())) != 0) throw std::bad_alloc();
    return DAL_SUCCESS;
}

int DataAccessIterator::get_data(int col_num, Value& out) {
    const int i = next_fetch_;
    // True for a listing row that came from the backend, the one case where columns may be
    // rewritten with the link name.
    const bool backend_catalog = !single_fetch_ && i >= DAL_TARGET_BACKEND;
    if (eof_ && !backend_catalog) {
        set_value_to_null(&out);
        return DAL_SUCCESS;
    }
    const DataAccess::Target* t = dal_.target(i);
    Cursor* c = open_cursor(i);
    if (!t || !c) {
        // past the last target of a catalog result: no current row
        set_value_to_null(&out);
        // In a query a missing target or cursor is an error, since there is no further target to
        // move on to.
        return single_fetch_ ? DAL_ERROR : DAL_SUCCESS;
    }
    if (backend_catalog && !t->link.empty()) {
        const int mt = metadata_type_;
        // In the ODBC results column 1 is the table's catalog; the foreign key result has two, the
        // primary key table's in column 1 and the foreign key table's in column 5.
        const bool catalog_col = ((mt == METADATA_TYPE_TABLES || mt == METADATA_TYPE_COLUMNS ||
                                   mt == METADATA_TYPE_STATISTICS || mt == METADATA_TYPE_PKEYS ||
                                   mt == METADATA_TYPE_CPRIV) &&
                                  col_num == 1) ||
                                 (mt == METADATA_TYPE_FKEYS && (col_num == 1 || col_num == 5));
        if (catalog_col) return get_linked_catalog(*c, *t, col_num, out);
        // The special columns result has the column name in second place, not a schema, so it must
        // not be touched here.
        const bool schema_col = mt != METADATA_TYPE_FKEYS && mt != METADATA_TYPE_SPCOLUMNS &&
                                mt != METADATA_TYPE_NONE && col_num == 2;
        if (schema_col) {
            // An empty schema instead of NULL for the linked target.
            int rc = c->get_data(col_num, out);
            if (ok(rc) && out.isnull != 0 && set_value_to_string(&out, "", 0) != 0) {
                throw std::bad_alloc();
            }
            return rc;
        }
    }
    return c->get_data(col_num, out);
}

// Reads a row by its qualifiers and points get_data at the same target, so the row's columns can
// be read without a fetch.
int DataAccessIterator::fetch_row(DALTABLEINFO& dti, DALCOLUMNINFO* dci, int qualifier_count,
                                  QueryQualifier* qualifiers, int lock_mode, void* concur_buffer) {
    if (diag_.deadline_passed()) return DAL_ERROR;
    single_fetch_ = true;
    next_fetch_ = dti.lower_mux;
    Cursor* c = routed(dti);
    if (!c) return DAL_ERROR;
    return c->fetch_row(dti, dci, qualifier_count, qualifiers, lock_mode, concur_buffer);
}

int DataAccessIterator::insert(DALTABLEINFO& dti, int qualifier_count, QueryQualifier* qualifiers,
                               int* change_count, int* identity) {
    Cursor* c = routed(dti);
    if (!c) return DAL_ERROR;
    // The count has to be taken before the call: refused compares it with the count afterwards to
    // see whether the source explained its error.
    const int posted = sink_.posted();
    return refused(c->insert(dti, qualifier_count, qualifiers, change_count, identity), posted);
}

int DataAccessIterator::update_row(DALTABLEINFO& dti, int qualifier_count,
                                   QueryQualifier* qualifiers, int modifier_count,
                                   QueryQualifier* modifiers, int* change_count, int* identity) {
    Cursor* c = routed(dti);
    if (!c) return DAL_ERROR;
    const int posted = sink_.posted();
    return refused(c->update_row(dti, qualifier_count, qualifiers, modifier_count, modifiers,
                                 change_count, identity),
                   posted);
}

int DataAccessIterator::delete_row(DALTABLEINFO& dti, int qualifier_count,
                                   QueryQualifier* qualifiers, int* change_count) {
    Cursor* c = routed(dti);
    if (!c) return DAL_ERROR;
    const int posted = sink_.posted();
    return refused(c->delete_row(dti, qualifier_count, qualifiers, change_count), posted);
}

// Asks the source directly, so no cursor is opened for it.
int DataAccessIterator::get_info(const DALTABLEINFO& dti, SourceInfo& info) {
    DataAccess::Target* t = dal_.target(dti.lower_mux);
    if (!t) return DAL_ERROR;
    return t->source->get_info(info);
}

// Whole statements are not handed to a source, in line with is_relational being 0 in the
// descriptions from get_table_info.
int DataAccessIterator::prepare(const DALTABLEINFO&, int, int*) {
    return DAL_ERROR;
}

int DataAccessIterator::call_procedure(DALPROCINFO&, int, DALARGINFO*) {
    return DAL_ERROR;
}

// ---------------------------------------------------------------------------
// Catalog listings.

// Calls op(cursor, catalog) on the one target the catalog argument names, or
// on every target.
template <typename Op>
int DataAccessIterator::catalog_fan_out(int metadata_type, CatalogArg catalog, Op op) {
    // All cursors are opened even when one link is named, so a target that cannot open one fails
    // the listing.
    if (!activate_all()) return DAL_ERROR;
    start_catalog(metadata_type);

    LinkedCatalog lc = split_catalog(catalog);
    if (lc.has_separator) {
        int i = dal_.find_link(lc.link.c_str());
        // An unknown link is not an error: the argument then goes unsplit to every target, so a
        // catalog whose own name contains the separator can still be matched.
        if (i >= 0) {
            skip_all();
            int rc = op(*cursors_[size_t(i)], lc.catalog);
            skipped_[size_t(i)] = rc == DAL_ERROR;
            return rc;
        }
    }
    int result = DAL_SUCCESS;
    for (int i = 0; i < DAL_TARGET_COUNT; ++i) {
        Cursor* c = open_cursor(i);
        if (!c) continue;
        int rc = op(*c, catalog);
        // Assigned either way, so a mark left by an earlier listing is cleared. A target that
        // refuses is left out and the rest go on; if all refuse, the listing still succeeds and
        // has no rows.
        skipped_[size_t(i)] = rc == DAL_ERROR;
        if (rc == DAL_SUCCESS_WITH_INFO) result = DAL_SUCCESS_WITH_INFO;
    }
    return result;
}

// Calls op(cursor) on target i alone.
template <typename Op>
int DataAccessIterator::one_target(int i, int metadata_type, Op op) {
    if (!dal_.target(i) || !activate_all()) return DAL_ERROR;
    start_catalog(metadata_type);
    // Comes after activate_all, since opening a cursor clears its mark, and before the call, whose
    // result decides the mark of target i.
    skip_all();
    int rc = op(*cursors_[size_t(i)]);
    skipped_[size_t(i)] = rc == DAL_ERROR;
    return rc;
}

int DataAccessIterator::tables(CatalogArg catalog, CatalogArg schema, CatalogArg name,
                               CatalogArg type_list) {
    return catalog_fan_out(METADATA_TYPE_TABLES, catalog, [&](Cursor& c, CatalogArg cat) {
        return c.tables(cat, schema, name, type_list);
    });
}

int DataAccessIterator::columns(CatalogArg catalog, CatalogArg schema, CatalogArg table,
                                CatalogArg column) {
    return catalog_fan_out(METADATA_TYPE_COLUMNS, catalog, [&](Cursor& c, CatalogArg cat) {
        return c.columns(cat, schema, table, column);
    });
}

int DataAccessIterator::statistics(CatalogArg catalog, CatalogArg schema, CatalogArg table,
                                   int unique, int reserved, int target_mux) {
    auto op = [&](Cursor& c, CatalogArg cat) {
        return c.statistics(cat, schema, table, unique, reserved);
    };
    // A caller that already knows the table's target asks that one alone, with the catalog
    // unsplit. A catalog naming a known link takes precedence and goes through catalog_fan_out,
    // which splits it.
    if (target_mux >= 0) {
        LinkedCatalog lc = split_catalog(catalog);
        if (!lc.has_separator || dal_.find_link(lc.link.c_str()) < 0) {
            return one_target(target_mux, METADATA_TYPE_STATISTICS,
                              [&](Cursor& c) { return op(c, catalog); });
        }
    }
    return catalog_fan_out(METADATA_TYPE_STATISTICS, catalog, op);
}

int DataAccessIterator::special_columns(int identifier_type, CatalogArg catalog, CatalogArg schema,
                                        CatalogArg table, int scope, int nullable) {
    return catalog_fan_out(METADATA_TYPE_SPCOLUMNS, catalog, [&](Cursor& c, CatalogArg cat) {
        return c.special_columns(identifier_type, cat, schema, table, scope, nullable);
    });
}

int DataAccessIterator::primary_keys(CatalogArg catalog, CatalogArg schema, CatalogArg table) {
    return catalog_fan_out(METADATA_TYPE_PKEYS, catalog, [&](Cursor& c, CatalogArg cat) {
        return c.primary_keys(cat, schema, table);
    });
}

int DataAccessIterator::column_privileges(CatalogArg catalog, CatalogArg schema, CatalogArg table,
                                          CatalogArg column) {
    return catalog_fan_out(METADATA_TYPE_CPRIV, catalog, [&](Cursor& c, CatalogArg cat) {
        return c.column_privileges(cat, schema, table, column);
    });
}

int DataAccessIterator::table_privileges(CatalogArg catalog, CatalogArg schema, CatalogArg table) {
    return catalog_fan_out(METADATA_TYPE_TPRIV, catalog, [&](Cursor& c, CatalogArg cat) {
        return c.table_privileges(cat, schema, table);
    });
}

int DataAccessIterator::foreign_keys(CatalogArg pk_catalog, CatalogArg pk_schema,
                                     CatalogArg pk_table, CatalogArg fk_catalog,
                                     CatalogArg fk_schema, CatalogArg fk_table) {
    LinkedCatalog pk = split_catalog(pk_catalog);
    LinkedCatalog fk = split_catalog(fk_catalog);
    int pk_target = pk.has_separator ? dal_.find_link(pk.link.c_str()) : -1;
    int fk_target = fk.has_separator ? dal_.find_link(fk.link.c_str()) : -1;
    // One source has to answer for both tables, so "A$x" with "B$y" is refused when both links are
    // known and differ. One known link is enough to choose the target.
    if (pk_target >= 0 && fk_target >= 0 && pk_target != fk_target) {
        diag_.post(GATEWAY_COMPONENT, 0, "IM001",
                   "SQLForeignKeys not currently supported across LINKS");
        return DAL_ERROR;
    }
    int chosen = pk_target >= 0 ? pk_target : fk_target;
    if (chosen >= 0) {
        // Just the side whose link was recognised loses its prefix; the other argument is passed
        // on as it came.
        CatalogArg pkc = pk_target >= 0 ? pk.catalog : pk_catalog;
        CatalogArg fkc = fk_target >= 0 ? fk.catalog : fk_catalog;
        return one_target(chosen, METADATA_TYPE_FKEYS, [&](Cursor& c) {
            return c.foreign_keys(pkc, pk_schema, pk_table, fkc, fk_schema, fk_table);
        });
    }
    // The empty catalog keeps catalog_fan_out from choosing a target by link; the operation
    // ignores it and uses the two original arguments.
    return catalog_fan_out(METADATA_TYPE_FKEYS, CatalogArg{}, [&](Cursor& c, CatalogArg) {
        return c.foreign_keys(pk_catalog, pk_schema, pk_table, fk_catalog, fk_schema, fk_table);
    });
}

// No source lists procedures: every target is left out of the result.
int DataAccessIterator::procedures(CatalogArg, CatalogArg, CatalogArg) {
    if (!activate_all()) return DAL_ERROR;
    start_catalog(-1);
    // With every target marked, the first fetch finds no data: an empty result rather than an
    // error.
    skip_all();
    return DAL_SUCCESS;
}

int DataAccessIterator::procedure_columns(CatalogArg catalog, CatalogArg schema, CatalogArg name,
                                          CatalogArg) {
    return procedures(catalog, schema, name);
}

int DataAccessIterator::get_type_info(int data_type) {
    next_fetch_ = DAL_TARGET_VIEWS;
    // The types come from one target, so they are not repeated for each. Single mode also keeps
    // get_data from adding link names.
    single_fetch_ = true;
    type_info_ = true;
    Cursor* c = activate(DAL_TARGET_VIEWS);
    if (!c) return DAL_ERROR;
    return c->get_type_info(data_type);
}

// ---------------------------------------------------------------------------
// Definition operations.

// The target chosen by link name, or -1 after posting.
int DataAccessIterator::ddl_target(const char* link) {
    // Without a link a definition goes to the backend. Each path that returns -1 has posted its
    // reason, so callers return DAL_ERROR without posting again.
    if (!link || !*link) {
        if (dal_.target_count() > DAL_TARGET_COUNT) {
            diag_.post(GATEWAY_COMPONENT, 0, "IM001",
                       "DDL operations not permitted with more than one active DAL without LINK "
                       "specification");
            return -1;
        }
        if (!dal_.target(DAL_TARGET_BACKEND)) {
            diag_.post(GATEWAY_COMPONENT, 0, "IM001", "Unable to match LINK specification");
            return -1;
        }
        return DAL_TARGET_BACKEND;
    }
    int i = dal_.find_link(link);
    if (i < 0) diag_.post(GATEWAY_COMPONENT, 0, "IM001", "Unable to match LINK specification");
    return i;
}

int DataAccessIterator::not_supported() {
    diag_.post(GATEWAY_COMPONENT, 0, "IM001", "DDL operation not supported");
    return DAL_ERROR;
}

// A source that refuses a change or definition without saying why does not
// have the operation: the layer posts the refusal.
int DataAccessIterator::refused(int rc, int posted_before) {
    // With 2 posts before the call and still 2 after an error, the refusal is posted here; with 3,
    // the source's own message stands. Other results pass through unchanged.
    return rc == DAL_ERROR && sink_.posted() == posted_before ? not_supported() : rc;
}

int DataAccessIterator::create_table(DALTABLEINFO& dti, int col_def_count, ColumnDefinitions* dcd,
                                     int pk_def_count, ColumnDefinitions* pc, int table_def_count,
                                     TableDefinitions* td) {
    // Chosen by link name instead of lower_mux, because a table that is yet to be created has no
    // route from get_table_info.
    int i = ddl_target(dti.link);
    Cursor* c = i < 0 ? nullptr : activate(i);
    if (!c) return DAL_ERROR;
    const int posted = sink_.posted();
    return refused(c->create_table(dti, col_def_count, dcd, pk_def_count, pc, table_def_count, td),
                   posted);
}

int DataAccessIterator::drop_table(DALTABLEINFO& dti) {
    int i = ddl_target(dti.link);
    Cursor* c = i < 0 ? nullptr : activate(i);
    if (!c) return DAL_ERROR;
    const int posted = sink_.posted();
    return refused(c->drop_table(dti), posted);
}

int DataAccessIterator::create_index(DALTABLEINFO& dti, DALTABLEINFO& index, int unique,
                                     int num_cols, IndexDefinitions* did) {
    // The link of the table decides, not that of the index description.
    int i = ddl_target(dti.link);
    Cursor* c = i < 0 ? nullptr : activate(i);
    if (!c) return DAL_ERROR;
    const int posted = sink_.posted();
    return refused(c->create_index(dti, index, unique, num_cols, did), posted);
}

int DataAccessIterator::drop_index(DALTABLEINFO& dti, DALTABLEINFO& dti1) {
    int i = ddl_target(dti.link);
    Cursor* c = i < 0 ? nullptr : activate(i);
    if (!c) return DAL_ERROR;
    const int posted = sink_.posted();
    return refused(c->drop_index(dti, dti1), posted);
}

// No source adds constraints.
int DataAccessIterator::add_constraint(DALTABLEINFO&, int, ColumnDefinitions*, int,
                                       TableDefinitions*) {
    if (dal_.target_count() > DAL_TARGET_COUNT) {
        diag_.post(GATEWAY_COMPONENT, 0, "IM001",
                   "DDL operations not permitted with more than one active DAL");
        return DAL_ERROR;
    }
    return not_supported();
}

// No source manages users.
int DataAccessIterator::create_user(const char*, const char*, const char* link) {
    // The link is checked first, so an unknown one is reported as such and not as an unsupported
    // operation.
    if (ddl_target(link) < 0) return DAL_ERROR;
    diag_.post(GATEWAY_COMPONENT, 0, "IM001", "BKECreateUser not supported in BKE Driver");
    return DAL_ERROR;
}

int DataAccessIterator::drop_user(const char*, const char* link) {
    if (ddl_target(link) < 0) return DAL_ERROR;
    diag_.post(GATEWAY_COMPONENT, 0, "IM001", "BKEDropUser not supported in BKE Driver");
    return DAL_ERROR;
}

int DataAccessIterator::add_column(DALTABLEINFO& dti, int col_count, ColumnDefinitions* cdef) {
    // Changes to the columns and privileges of an existing table follow the route in its
    // description, not its link name.
    Cursor* c = routed(dti);
    if (!c) return DAL_ERROR;
    const int posted = sink_.posted();
    return refused(c->add_column(dti, col_count, cdef), posted);
}

int DataAccessIterator::drop_column(DALTABLEINFO& dti, const char* column_name, int column_id) {
    Cursor* c = routed(dti);
    if (!c) return DAL_ERROR;
    const int posted = sink_.posted();
    return refused(c->drop_column(dti, column_name, column_id), posted);
}

int DataAccessIterator::grant(DALTABLEINFO& dti, PrivDefinition& pdef) {
    Cursor* c = routed(dti);
    if (!c) return DAL_ERROR;
    const int posted = sink_.posted();
    return refused(c->grant(dti, pdef), posted);
}

int DataAccessIterator::revoke(DALTABLEINFO& dti, PrivDefinition& pdef) {
    Cursor* c = routed(dti);
    if (!c) return DAL_ERROR;
    const int posted = sink_.posted();
    return refused(c->revoke(dti, pdef), posted);
}

// ---------------------------------------------------------------------------
// Long values and deferred reads.

namespace {

// Empties the buffer for a new capture.
bool begin_capture(LongBuffer* lb, DataAccessIterator* iterator) {
    if (long_buffer_begin_capture(lb, iterator) != 0) lb->length = 0;
    // Clears what the previous capture left, so a reader starts at the first byte and does not see
    // an old end or null mark.
    lb->eod = 0;
    lb->isnull = 0;
    lb->offset = 0;
    rewind_long_buffer(lb);
    return true;
}

}  // namespace

// Fills the value's long buffer from the iterator's current row, so the iterator must still be on
// the row the value belongs to. Returns 0 when the buffer is ready to read, with a null column
// marked as null, and -1 on failure or when the value has no buffer.
int restart_long_buffer(Value& value, DataAccessIterator& iterator) {
    LongBuffer* lb = value.long_buffer;
    if (!lb) return -1;
    begin_capture(lb, &iterator);
    // The column arrives whole in a value of its own (text or binary), and
    // is then written to the buffer's file in blocks.
    ScopedPool pool;
    Value* column = NewValue(pool.get());
    if (!column) return -1;
    // The buffer counts columns from 0 and get_data from 1, so column_number 0 reads column 1.
    if (iterator.get_data(lb->column_number + 1, *column) == DAL_ERROR) return -1;
    if (column->isnull != 0) {
        long_buffer_finish_capture(lb, 1);
        rewind_long_buffer(lb);
        return 0;
    }
    const char* data = nullptr;
    int length = 0;
    switch (get_base_type(column->data_type)) {
        case VALUE_TYPE_STRING:
        case VALUE_TYPE_LONGSTRING:
        case VALUE_TYPE_USER:
            data = column->x.sval;
            // A recorded length is preferred, since strlen would stop at a zero byte inside the
            // text.
            length = column->length > 0 ? column->length : data ? int(strlen(data)) : 0;
            break;
        case VALUE_TYPE_BINARY:
        case VALUE_TYPE_LONGBINARY:
            data = column->x.sval;
            // Binary data may contain zero bytes, so its length is taken from the value and not
            // measured.
            length = column->binary_length > 0 ? column->binary_length : column->length;
            break;
        default:
            // Numbers, dates and other types are captured as text; that text is in the pool, which
            // lasts until the function returns.
            data = value_as_text(column, pool.get());
            length = data ? int(strlen(data)) : 0;
            break;
    }
    // A column of two and a half blocks is written as two full blocks and a half. An empty one
    // writes nothing and ends up as an empty value, not a null.
    for (int at = 0; data && at < length; at += DAL_BLOCK_SIZE) {
        int n = length - at < DAL_BLOCK_SIZE ? length - at : DAL_BLOCK_SIZE;
        if (append_to_long_buffer(lb, data + at, n) != 0) return -1;
    }
    long_buffer_finish_capture(lb, 0);
    // Capturing leaves the position after the last block, so it is set back for the first read.
    rewind_long_buffer(lb);
    return 0;
}

// Marks the long value as null without reading a row. A value without a buffer has nothing to mark
// and counts as success, unlike in restart_long_buffer.
int restart_long_buffer_null(Value& value) {
    LongBuffer* lb = value.long_buffer;
    if (!lb) return 0;
    begin_capture(lb, nullptr);
    long_buffer_finish_capture(lb, 1);
    rewind_long_buffer(lb);
    return 0;
}

int read_deferred(Value& value) {
    auto* iterator = static_cast<DataAccessIterator*>(value.deferred_iterator);
    if (!iterator) return -1;
    // Cleared before the read, so the value no longer counts as deferred, even if the read fails.
    value.deferred_read = 0;
    // A value with a long buffer is read by the buffer's own column number; others use
    // deferred_column, which is passed on unchanged and so must count from 1 as get_data does.
    if (value.long_buffer) return restart_long_buffer(value, *iterator);
    return iterator->get_data(value.deferred_column, value) == DAL_ERROR ? -1 : 0;
}

}  // namespace dal
