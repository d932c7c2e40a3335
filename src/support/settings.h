// Data-source settings through unixODBC's installer library.
//
// open_registry -> get_profile_string / set_profile_string ... ->
// close_registry. A section names the file and [section] a key is read from:
//   REG_SECTION_DSN     odbc.ini, [name] (the data source; a null name means
//                       the one given to set_dsn)
//   REG_SECTION_BKE     odbc.ini, [name] as above: the backend's keys live in
//                       the data source's own section
//   REG_SECTION_DRV     odbcinst.ini, [name] (a driver)
//   REG_SECTION_SYSTEM  odbcinst.ini, [ODBC] (driver-manager-wide settings)
// The installer library resolves user and system files (ODBCINI,
// ODBCSYSINI). The functions used to read and write can be replaced with
// set_ini_function2 (the connection keeps them as get_ini_str and
// write_ini_str).
#pragma once

#include <odbcinst.h>

#include <string>
#include <vector>

constexpr int REG_SECTION_SYSTEM = 0;
constexpr int REG_SECTION_BKE = 1;
constexpr int REG_SECTION_DSN = 2;
constexpr int REG_SECTION_DRV = 4;

using GetIniFunction = int (*)(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buf,
                               int size, LPCSTR file);
using WriteIniFunction = BOOL (*)(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

struct Registry;
using RegHandle = Registry*;

// Null only when memory runs out.
RegHandle open_registry();
void close_registry(RegHandle h);
// Remembers the data source used for a null name.
void set_dsn(RegHandle h, const char* dsn);
const char* get_dsn(RegHandle h);
void set_ini_function2(RegHandle h, GetIniFunction get, WriteIniFunction write);
// Copies the key's value (or default_value when absent) into buf (size
// bytes, always NUL-terminated); returns its length.
int get_profile_string(RegHandle h, int section, const char* name, const char* key,
                       const char* default_value, char* buf, int size);
// Writes key=value (a null value removes the key); 0, or -1 when the file
// cannot be written or no section is named.
[[nodiscard]] int set_profile_string(RegHandle h, int section, const char* name, const char* key,
                                     const char* value);

// The names of the keys of a section, in file order (empty when it has none
// or no section is named).
std::vector<std::string> get_profile_keys(RegHandle h, int section, const char* name);
