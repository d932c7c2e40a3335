// The Xero backend's operations as the data access layer's operation table
// takes them (bke_ops.cpp), declared without the transport's records so the
// table and the catalogue can include them side by side.
//
// Session (session.cpp): open, close, connect, disconnect, information,
// transactions. Iterators (bke_iter.cpp): a backend iterator serves the
// catalog results the catalogue builds into its listing; scans of Xero
// tables are the query module's (query.h).
#pragma once

#include "dal/dal.h"

int BKEOpen(void* dbc, void** dh, HELPERFUNC hf, const char* dsn);
int BKEClose(void* dh);
int BKEConnect(void* dh, void* cs, void* win_handle, char* out_str, int max_len);
int BKEDisconnect(void* dh);
int BKEGetInfo(void* dh, int info_type, void* info);
int BKESetInfo(void* dh, int info_type, void* info);
int BKEStartTransaction(void* hdbc, void* dh);
int BKEEndTransaction(void* hdbc, void* dh, int mode);

void* BKEOpenIterator(void* sh, void* dh);
int BKECloseIterator(void* vdi);
int BKEResetIterator(void* vdi);
int BKEStartQuery(void* vdi, DALTABLEINFO* dti, DALCOLUMNINFO* dci, int* pk_info,
                  int qualifier_count, QueryQualifier** qualifiers);
int BKEFetchRow(void* vdi, DALTABLEINFO* dti, DALCOLUMNINFO* dci, int qualifier_count,
                QueryQualifier* qualifiers, int lock_mode, void* concur_buffer);
int BKEFetch(void* vdi);
int BKEGetData(void* vdi, int col_num, int target_type, void* target_value_ptr,
               SQLLEN buffer_length, SQLLEN* len_ptr);

// What other backend modules read from a session (dh), without its record.
HELPERFUNC bke_session_helper(void* dh);
int bke_session_odbc_version(void* dh);
const char* bke_session_map_keyword(void* dh);  // null when none
int bke_session_disguise_long(void* dh);
