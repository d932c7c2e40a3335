// Settings store over the installer library. The registry handle only
// remembers the current data source and the read/write functions; the
// installer library does the file work (and its own caching).
#include "support/settings.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

struct Registry {
    std::string dsn;
    GetIniFunction get = SQLGetPrivateProfileString;
    WriteIniFunction write = SQLWritePrivateProfileString;
};

namespace {

constexpr const char* ODBC_INI = "odbc.ini";
constexpr const char* ODBCINST_INI = "odbcinst.ini";
constexpr int INSTALLER_BUFFER_SIZE = 65536;

// The file and section a key lives in; false when no section is named.
bool locate(RegHandle h, int section, const char* name, const char** file, std::string* sect) {
    switch (section) {
        case REG_SECTION_DSN:
        case REG_SECTION_BKE:
            *file = ODBC_INI;
            *sect = name && *name ? name : h->dsn;
            break;
        case REG_SECTION_DRV:
            *file = ODBCINST_INI;
            *sect = name ? name : "";
            break;
        case REG_SECTION_SYSTEM:
            *file = ODBCINST_INI;
            *sect = "ODBC";
            break;
        default:
            return false;
    }
    return !sect->empty();
}

int copy_default(const char* default_value, char* buf, int size) {
    if (!buf || size <= 0) return 0;
    const char* d = default_value ? default_value : "";
    size_t n = std::min(std::strlen(d), static_cast<size_t>(size - 1));
    std::memcpy(buf, d, n);
    buf[n] = '\0';
    return static_cast<int>(n);
}

}  // namespace

RegHandle open_registry() {
    return new (std::nothrow) Registry;
}

void close_registry(RegHandle h) {
    delete h;
}

void set_dsn(RegHandle h, const char* dsn) {
    if (h) h->dsn = dsn ? dsn : "";
}

const char* get_dsn(RegHandle h) {
    return h ? h->dsn.c_str() : "";
}

void set_ini_function2(RegHandle h, GetIniFunction get, WriteIniFunction write) {
    if (!h) return;
    h->get = get ? get : SQLGetPrivateProfileString;
    h->write = write ? write : SQLWritePrivateProfileString;
}

int get_profile_string(RegHandle h, int section, const char* name, const char* key,
                       const char* default_value, char* buf, int size) {
    if (!buf || size <= 0) return 0;
    const char* file;
    std::string sect;
    if (!h || !key || !*key || !locate(h, section, name, &file, &sect))
        return copy_default(default_value, buf, size);
    // The installer library reads its return buffer back as a C string
    // after filling it, so a value as long as the buffer makes it read past
    // the end: it always gets a roomy buffer of ours, cut to size here.
    std::vector<char> room(std::max(size, INSTALLER_BUFFER_SIZE) + 1, '\0');
    int n = h->get(sect.c_str(), key, default_value ? default_value : "", room.data(),
                   static_cast<int>(room.size()) - 1, file);
    if (n < 0) return copy_default(default_value, buf, size);
    return copy_default(room.data(), buf, size);
}

namespace {

std::mutex config_mode_mutex;

// Whether [section] exists in the odbc.ini of the given configuration mode.
bool section_in_mode(UWORD mode, const char* section) {
    if (!SQLSetConfigMode(mode)) return false;
    std::vector<char> keys(INSTALLER_BUFFER_SIZE + 1, '\0');
    int n = SQLGetPrivateProfileString(section, nullptr, "", keys.data(), INSTALLER_BUFFER_SIZE,
                                       ODBC_INI);
    return n > 0 && keys[0] != '\0';
}

// Writes a data source's key into the file that defines the data source. In
// the installer's default mode a write always lands in the user's odbc.ini,
// where a new section of one key would hide every other key of a system data
// source from then on.
bool write_dsn_key(const char* section, const char* key, const char* value) {
    std::lock_guard<std::mutex> lock(config_mode_mutex);
    UWORD saved = ODBC_BOTH_DSN;
    if (!SQLGetConfigMode(&saved)) saved = ODBC_BOTH_DSN;
    UWORD mode = ODBC_BOTH_DSN;
    if (section_in_mode(ODBC_USER_DSN, section))
        mode = ODBC_USER_DSN;
    else if (section_in_mode(ODBC_SYSTEM_DSN, section))
        mode = ODBC_SYSTEM_DSN;
    SQLSetConfigMode(mode);
    BOOL ok = SQLWritePrivateProfileString(section, key, value, ODBC_INI);
    SQLSetConfigMode(saved);
    return ok;
}

}  // namespace

int set_profile_string(RegHandle h, int section, const char* name, const char* key,
                       const char* value) {
    const char* file;
    std::string sect;
    if (!h || !key || !*key || !locate(h, section, name, &file, &sect)) return -1;
    if (file == ODBC_INI && h->write == SQLWritePrivateProfileString)
        return write_dsn_key(sect.c_str(), key, value) ? 0 : -1;
    return h->write(sect.c_str(), key, value, file) ? 0 : -1;
}

std::vector<std::string> get_profile_keys(RegHandle h, int section, const char* name) {
    std::vector<std::string> keys;
    const char* file;
    std::string sect;
    if (!h || !locate(h, section, name, &file, &sect)) return keys;
    std::vector<char> room(INSTALLER_BUFFER_SIZE + 2, '\0');
    int n = h->get(sect.c_str(), nullptr, "", room.data(), INSTALLER_BUFFER_SIZE, file);
    if (n <= 0) return keys;
    // The names come one after another, each ended by a NUL.
    for (size_t i = 0; i < static_cast<size_t>(n) && room[i] != '\0';) {
        std::string key(room.data() + i);
        i += key.size() + 1;
        keys.push_back(key);
    }
    return keys;
}
