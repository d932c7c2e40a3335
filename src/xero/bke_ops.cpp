// The operation table of the Xero backend target, in the layer's slot order.
#include "dal/dal.h"

const DalOps* dal_backend_ops() {
    static const DalOps ops{};
    return &ops;
}
