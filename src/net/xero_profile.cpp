// Data-source keys in odbc.ini through the ODBC installer library: the
// refresh token is read under "Refresh_Token" and written back under
// "refresh_token" in the data source's own section.
#include <odbcinst.h>

#include "net/xero_oauth2.h"

std::string xero_profile_get(const char* dsn, const char* key) {
    if (!dsn || !*dsn) return {};
    char buf[4096] = "";
    int n = SQLGetPrivateProfileString(dsn, key, "", buf, sizeof buf, "odbc.ini");
    if (n <= 0) return {};
    return buf;
}

int xero_profile_set(const char* dsn, const char* key, const char* value) {
    if (!dsn || !*dsn) return -1;
    return SQLWritePrivateProfileString(dsn, key, value, "odbc.ini") ? 0 : -1;
}
