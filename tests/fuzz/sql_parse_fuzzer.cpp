// Feeds arbitrary text to the SQL parser and prints every tree it accepts.
// The parser must neither crash nor leak, whatever the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sql/sql92.h"

namespace {
void discard(const char*, void* arg) { ++*static_cast<size_t*>(arg); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    MemHandle root = cv_mem_alloc_handle(nullptr);
    PARSEHANDLE p = sql92_alloc_handle(root);
    if (p) {
        if (sql92_parse(p, text.data(), 0, nullptr) == SQL92_OK) {
            size_t pieces = 0;
            sql92_dump(p, discard, &pieces);
        }
        sql92_free_handle(p);
    }
    cv_mem_release_handle(root);
    return 0;
}
