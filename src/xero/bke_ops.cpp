// The operation table of the Xero backend target, in the layer's slot order.
#include "dal/dal.h"
#include "xero/session.h"

const DalOps* dal_backend_ops() {
    static const DalOps ops = [] {
        DalOps o{};
        o.open = BKEOpen;
        o.close = BKEClose;
        o.connect = BKEConnect;
        o.disconnect = BKEDisconnect;
        o.get_info = BKEGetInfo;
        o.set_info = BKESetInfo;
        o.start_transaction = BKEStartTransaction;
        o.end_transaction = BKEEndTransaction;
        return o;
    }();
    return &ops;
}
