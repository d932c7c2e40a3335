// Backend cursors. A cursor belongs to one statement of a connection's
// backend session; catalog operations (catalogue_bke.cpp) build their result
// into the cursor's listing, from which fetch and get_data serve it, and
// start_query / fetch_row run a scan of a Xero table (query.h).
//
// Order: a catalog operation or start_query -> fetch / get_data ... ->
// reset (forgets the result) -> ... -> destruction.
#include "xero/backend_source.h"
#include "xero/session.h"

namespace xero {

BackendCursor::BackendCursor(bke_info& session, DiagSink& diag)
    : session_(session), diag_(diag), query_(query_scan_new()) {}

BackendCursor::~BackendCursor() = default;

int BackendCursor::reset() {
    listing_.clear();
    query_reset(query_.get());
    return DAL_SUCCESS;
}

int BackendCursor::start_query(DALTABLEINFO& dti, DALCOLUMNINFO*, const int*, int qualifier_count,
                               QueryQualifier** qualifiers) {
    listing_.clear();
    return query_start(query_.get(), session_, diag_, dti, qualifier_count, qualifiers);
}

namespace {

// The engine's order keys as the backend's: empty when a key names no column.
std::vector<ScanOrderKey> scan_order(const DALTABLEINFO& dti, const DALCOLUMNINFO* dci,
                                     const std::vector<dal::OrderKey>& keys) {
    std::vector<ScanOrderKey> order;
    for (const dal::OrderKey& k : keys) {
        if (!dci || k.column < 0 || k.column >= dti.column_count) return {};
        order.push_back({dci[k.column].column, k.descending});
    }
    return order;
}

}  // namespace

int BackendCursor::start_ordered_query(DALTABLEINFO& dti, DALCOLUMNINFO* dci, const int*,
                                       int qualifier_count, QueryQualifier** qualifiers,
                                       const std::vector<dal::OrderKey>& keys, bool* ordered) {
    listing_.clear();
    *ordered = false;
    const std::vector<ScanOrderKey> order = scan_order(dti, dci, keys);
    const int rc = query_start(query_.get(), session_, diag_, dti, qualifier_count, qualifiers,
                               order.empty() ? nullptr : &order);
    if (rc == DAL_SUCCESS || rc == DAL_SUCCESS_WITH_INFO) *ordered = query_ordered(query_.get());
    return rc;
}

int BackendCursor::plan_query(DALTABLEINFO& dti, DALCOLUMNINFO* dci, const int*,
                              int qualifier_count, QueryQualifier** qualifiers,
                              const std::vector<dal::OrderKey>* keys,
                              std::vector<dal::PlannedRequest>& out) {
    listing_.clear();
    const std::vector<ScanOrderKey> order =
        keys ? scan_order(dti, dci, *keys) : std::vector<ScanOrderKey>();
    return query_plan(query_.get(), session_, diag_, dti, qualifier_count, qualifiers,
                      order.empty() ? nullptr : &order, out);
}

int BackendCursor::fetch_row(DALTABLEINFO& dti, DALCOLUMNINFO*, int qualifier_count,
                             QueryQualifier* qualifiers, int, void*) {
    listing_.clear();
    return query_fetch_row(query_.get(), session_, diag_, dti, qualifier_count, qualifiers);
}

int BackendCursor::fetch() {
    if (query_active(query_.get())) return query_fetch(query_.get());
    return listing_.fetch() == CATALOGUE_SUCCESS ? DAL_SUCCESS : DAL_NO_DATA;
}

int BackendCursor::get_data(int col_num, Value& out) {
    if (query_active(query_.get())) return query_get_data(query_.get(), col_num, out);
    return listing_.get_data(col_num, out) == CATALOGUE_SUCCESS ? DAL_SUCCESS : DAL_ERROR;
}

}  // namespace xero
