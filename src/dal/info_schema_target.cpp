// The information-schema target (index 1, link "$$$INFO_SCHEMA$$$"). Until
// its tables exist it holds none.
#include "dal/targets.h"

namespace dal {

namespace {

class InfoSchemaSource : public EmptySource {};

}  // namespace

std::unique_ptr<DataSource> make_info_schema_source() {
    return std::make_unique<InfoSchemaSource>();
}

}  // namespace dal
