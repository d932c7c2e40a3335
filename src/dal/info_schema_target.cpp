// The information-schema target (index 1, link "$$$INFO_SCHEMA$$$"). Until
// its tables exist it holds none.
#include "dal/dal.h"
#include "dal/empty_target.h"

const DalOps* dal_info_schema_ops() {
    static const DalOps ops = [] {
        DalOps o{};
        dal_fill_empty_target(&o);
        return o;
    }();
    return &ops;
}
