// Writes arbitrary bytes as the refresh-token file and reads it back for a
// data source or for the shared entry (an odd or even length chooses), then
// stores a new token into it (read, change, write) and reads that back.
// Nothing may crash or leak, whatever the file holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "xero/token_store.h"

namespace {

// One file per process, removed (with its lock file) at exit.
struct TempFile {
    std::string path;
    TempFile() {
        const char* dir = getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/cv_token_fuzz_XXXXXX";
        int fd = mkstemp(pattern.data());
        if (fd < 0) abort();
        close(fd);
        path = pattern;
    }
    ~TempFile() {
        unlink(path.c_str());
        unlink((path + ".lock").c_str());
    }
};

bool write_all(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    static TempFile file;
    const int shared = static_cast<int>(size & 1);
    if (!write_all(file.path, data, size)) abort();
    std::string token;
    (void)update_refresh_from_reg_file(nullptr, "Xero Fuzz", file.path.c_str(), token, shared);
    if (update_refresh_file("Xero Fuzz", file.path.c_str(), "new&<token>", shared) != 1) return 0;
    // What was written reads back.
    std::string again;
    if (!update_refresh_from_reg_file(nullptr, "Xero Fuzz", file.path.c_str(), again, shared) ||
        again != "new&<token>")
        abort();
    return 0;
}
