// The operation table of the Xero backend target, in the layer's slot order
// (slots 0 to 37; 38 to 48 stay empty). Scans, key look-ups and changes of
// Xero tables come from the query module (StartQuery, FetchRow) and the write
// module (Insert, DeleteRow, UpdateRow).
#include "dal/dal.h"
#include "xero/bke.h"
#include "xero/catalogue_bke.h"

const DalOps* dal_backend_ops() {
    static const DalOps ops = [] {
        DalOps o{};
        o.open = BKEOpen;                          // 0
        o.close = BKEClose;                        // 1
        o.connect = BKEConnect;                    // 2
        o.disconnect = BKEDisconnect;              // 3
        o.get_info = BKEGetInfo;                   // 4
        o.set_info = BKESetInfo;                   // 5
        o.get_table_info = BKEGetTableInfo;        // 6
        o.get_column_info = BKEGetColumnInfo;      // 7
        o.open_iterator = BKEOpenIterator;         // 8
        o.close_iterator = BKECloseIterator;       // 9
        o.reset_iterator = BKEResetIterator;       // 10
        o.fetch = BKEFetch;                        // 11
        o.tables = BKETables;                      // 12
        o.columns = BKEColumns;                    // 13
        o.column_privileges = BKEColumnPrivileges; // 14
        o.primary_keys = BKEPrimaryKeys;           // 15
        o.special_columns = BKESpecialColumns;     // 16
        o.statistics = BKEStatistics;              // 17
        o.foreign_keys = BKEForeignKeys;           // 18
        o.table_privileges = BKETablePrivileges;   // 19
        o.get_data = BKEGetData;                   // 20
        o.start_query = BKEStartQuery;             // 21
        o.get_type_info = BKEGetTypeInfo;          // 22
        o.create_table = BKECreateTable;           // 23
        o.create_index = BKECreateIndex;           // 24
        o.drop_table = BKEDropTable;               // 25
        o.drop_index = BKEDropIndex;               // 26
        o.table_pk_info = BKETablePKInfo;          // 27
        o.fetch_row = BKEFetchRow;                 // 28
        o.start_transaction = BKEStartTransaction; // 32
        o.end_transaction = BKEEndTransaction;     // 33
        o.grant = BKEGrant;                        // 34
        o.revoke = BKERevoke;                      // 35
        o.drop_column = BKEDropColumn;             // 36
        o.add_column = BKEAddColumn;               // 37
        return o;
    }();
    return &ops;
}
