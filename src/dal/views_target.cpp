// The views target (index 0, link "$$$VIEWS$$$"): views stored in the
// settings and the driver's type information. Until the view store exists it
// holds no tables and an empty type-information result.
#include "dal/dal.h"
#include "dal/empty_target.h"

const DalOps* dal_views_ops() {
    static const DalOps ops = [] {
        DalOps o{};
        dal_fill_empty_target(&o);
        return o;
    }();
    return &ops;
}
