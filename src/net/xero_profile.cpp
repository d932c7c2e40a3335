// Data-source keys in odbc.ini through the support library's settings: the
// refresh token is read under "Refresh_Token" and written back under
// "refresh_token" in the data source's own section (a system data source's
// key is written into the system file that defines it).
#include <memory>
#include <vector>

#include "net/xero_oauth2.h"
#include "support/settings.h"

namespace {

struct RegistryCloser {
    void operator()(Registry* h) const { close_registry(h); }
};
using RegistryPtr = std::unique_ptr<Registry, RegistryCloser>;

}  // namespace

std::string xero_profile_get(const char* dsn, const char* key) {
    if (!dsn || !*dsn) return {};
    RegistryPtr h(open_registry());
    if (!h) return {};
    std::vector<char> buf(4096, '\0');
    int n = get_profile_string(h.get(), REG_SECTION_DSN, dsn, key, "", buf.data(),
                               static_cast<int>(buf.size()));
    if (n <= 0) return {};
    return buf.data();
}

int xero_profile_set(const char* dsn, const char* key, const char* value) {
    if (!dsn || !*dsn) return -1;
    RegistryPtr h(open_registry());
    if (!h) return -1;
    return set_profile_string(h.get(), REG_SECTION_DSN, dsn, key, value);
}
