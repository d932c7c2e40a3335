// Backend iterators. An iterator belongs to one statement of a connection's
// backend session; catalog operations of the catalogue build their result
// into the iterator's listing, from which Fetch and GetData serve it.
//
// Order: BKEOpenIterator -> a catalog operation or BKEStartQuery (a scan of
// a Xero table, query.h) -> BKEFetch / BKEGetData ... -> BKEResetIterator
// (forgets the result) -> ... -> BKECloseIterator.
#include <memory>
#include <new>

#include "xero/bke.h"
#include "xero/catalogue_bke.h"
#include "xero/query.h"

namespace {

struct bke_iter {
    void* session;    // the backend connection handle
    void* statement;  // receives the diagnostics
    CatalogueListing listing;
    QueryScanPtr query;  // the scan of a Xero table, while one is started
};

bke_iter* I(void* vdi) { return static_cast<bke_iter*>(vdi); }

CatalogueSession catalogue_session(void* dh) {
    CatalogueSession s;
    s.options.odbc_version = bke_session_odbc_version(dh) == SQL_OV_ODBC2 ? 2 : 3;
    s.options.map_keyword = bke_session_map_keyword(dh);
    s.options.disguise_long = bke_session_disguise_long(dh) != 0;
    s.helper = bke_session_helper(dh);
    return s;
}

void* iterator_session(void* vdi) { return vdi ? I(vdi)->session : nullptr; }
void* iterator_statement(void* vdi) { return vdi ? I(vdi)->statement : nullptr; }
// The catalogue asks for the listing to build a catalog result into it; a
// query the iterator served before is over then.
CatalogueListing* iterator_listing(void* vdi) {
    if (!vdi) return nullptr;
    query_reset(I(vdi)->query.get());
    return &I(vdi)->listing;
}

const CatalogueSessionAccess ACCESS = {catalogue_session, iterator_session, iterator_statement,
                                       iterator_listing};

// The catalogue reads sessions through these accessors from the first
// iterator on.
void install_access() {
    static const bool installed = (catalogue_set_session_access(&ACCESS), true);
    (void)installed;
}

}  // namespace

void* BKEOpenIterator(void* sh, void* dh) {
    install_access();
    auto* it = new (std::nothrow) bke_iter{dh, sh, {}, query_scan_new()};
    if (!it) {
        if (HELPERFUNC helper = bke_session_helper(dh)) {
            HELPER_ERROR_STR e{sh, XERO_DRIVER_NAME, 0, "HY001", "Memory allocation error"};
            helper(HELPER_ERROR, &e);
        }
    }
    return it;
}

int BKECloseIterator(void* vdi) {
    std::unique_ptr<bke_iter> it(I(vdi));
    return DAL_SUCCESS;
}

int BKEResetIterator(void* vdi) {
    if (!vdi) return DAL_ERROR;
    I(vdi)->listing.clear();
    query_reset(I(vdi)->query.get());
    return DAL_SUCCESS;
}

int BKEStartQuery(void* vdi, DALTABLEINFO* dti, DALCOLUMNINFO* /*dci*/, int* /*pk_info*/,
                  int qualifier_count, QueryQualifier** qualifiers) {
    if (!vdi) return DAL_ERROR;
    bke_iter* it = I(vdi);
    it->listing.clear();
    return query_start(it->query.get(), it->session, it->statement, dti,
                       qualifier_count, qualifiers);
}

int BKEFetchRow(void* vdi, DALTABLEINFO* dti, DALCOLUMNINFO* /*dci*/, int qualifier_count,
                QueryQualifier* qualifiers, int /*lock_mode*/, void* /*concur_buffer*/) {
    if (!vdi) return DAL_ERROR;
    bke_iter* it = I(vdi);
    it->listing.clear();
    return query_fetch_row(it->query.get(), it->session, it->statement, dti, qualifier_count,
                           qualifiers);
}

int BKEFetch(void* vdi) {
    if (!vdi) return DAL_ERROR;
    if (query_active(I(vdi)->query.get())) return query_fetch(I(vdi)->query.get());
    return I(vdi)->listing.fetch() == CATALOGUE_SUCCESS ? DAL_SUCCESS : DAL_NO_DATA;
}

int BKEGetData(void* vdi, int col_num, int target_type, void* target_value_ptr,
               SQLLEN buffer_length, SQLLEN* len_ptr) {
    if (!vdi) return DAL_ERROR;
    if (query_active(I(vdi)->query.get())) {
        return query_get_data(I(vdi)->query.get(), col_num, target_type, target_value_ptr,
                              buffer_length, len_ptr);
    }
    int rc = I(vdi)->listing.get_data(col_num, target_type, target_value_ptr, buffer_length, len_ptr);
    switch (rc) {
    case CATALOGUE_SUCCESS:
        return DAL_SUCCESS;
    case CATALOGUE_NO_DATA:
        return DAL_NO_DATA;
    default:
        return rc == DAL_SUCCESS_WITH_INFO ? DAL_SUCCESS_WITH_INFO : DAL_ERROR;
    }
}
