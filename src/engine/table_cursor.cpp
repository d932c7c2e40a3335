// Table scans over the data access layer's iterators.
#include "engine/table_cursor.h"

#include "dal/dal.h"
#include "engine/engine.h"

namespace engine {
namespace {

// Forwards the engine's scan operations to one data access iterator, which the cursor owns and
// releases with itself. The one translation is in can_or, where the layer's source information
// becomes a yes or no. A scan is opened, started, then fetched and read row by row.
class LayerCursor : public TableCursor {
  public:
    explicit LayerCursor(std::unique_ptr<dal::DataAccessIterator> it) : it_(std::move(it)) {}

    int set_timeout(int seconds) override { return it_->set_timeout(seconds); }
    bool can_or(DALTABLEINFO& dti) override {
        dal::SourceInfo info;
        // A source whose information cannot be read counts as not taking OR-ed conditions.
        return it_->get_info(dti, info) == DAL_SUCCESS && info.can_or;
    }
    int start(DALTABLEINFO& dti, DALCOLUMNINFO* dci, const int* pk, int count,
              QueryQualifier** qualifiers) override {
        return it_->start_query(dti, dci, pk, count, qualifiers);
    }
    int fetch() override { return it_->fetch(); }
    int reset() override { return it_->reset(); }
    int read(int col, const DALCOLUMNINFO&, Value& value) override {
        return it_->get_data(col, value);
    }

  private:
    std::unique_ptr<dal::DataAccessIterator> it_;
};

}  // namespace

std::unique_ptr<TableCursor> TableCursor::open(StatementHost& host) {
    dal::DataAccess* access = host.data_access();
    if (!access) {
        host.diag().post_origin("ISO 9075", "08003", 0, "Connection not open");
        return nullptr;
    }
    // The iterator gets the host's sink for its diagnostics, so a null one is passed on without
    // posting here.
    auto it = access->open_iterator(host.diag());
    if (!it) return nullptr;
    return std::make_unique<LayerCursor>(std::move(it));
}

}  // namespace engine
