// The views target (index 0, link "$$$VIEWS$$$"): views stored in the
// settings and the driver's type information. Until the view store exists it
// holds no tables and an empty type-information result.
#include "dal/targets.h"

namespace dal {

namespace {

class ViewsSource : public EmptySource {};

}  // namespace

std::unique_ptr<DataSource> make_views_source() {
    return std::make_unique<ViewsSource>();
}

}  // namespace dal
