// Feeds arbitrary text to the connection-string parser (both repeat rules),
// then looks keys up, edits and regenerates the string; a generated string
// must parse again. Nothing may crash or leak, whatever the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/connstr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (int flags : {0, CONSTR_LAST_WINS}) {
        MemHandle pool = cv_mem_alloc_handle(nullptr);
        ConStr cs;
        init_con_str(&cs, pool);
        // Once with an explicit length (embedded NULs included), once as NTS.
        (void)parse_connection_string(&cs, pool, text.data(), static_cast<int>(text.size()), flags);
        (void)parse_connection_string(&cs, pool, text.c_str(), -3 /* SQL_NTS */, flags);
        (void)get_attribute_value(&cs, "DSN");
        (void)get_attribute_value(&cs, "DRIVER");
        (void)modify_connection_string(&cs, "PWD", "x;}{=");
        (void)change_connection_string(&cs, "UID", "USER");
        (void)remove_attribute(&cs, "DRIVER");
        int need = generate_connection_string(&cs, nullptr, 0);
        if (need >= 0) {
            std::vector<char> out(static_cast<size_t>(need) + 1);
            generate_connection_string(&cs, out.data(), static_cast<int>(out.size()));
            ConStr again;
            init_con_str(&again, pool);
            if (parse_connection_string(&again, pool, out.data(), -3, flags) != 0) abort();
            clear_con_str(&again);
        }
        // A cut buffer must stay terminated.
        char small[8];
        generate_connection_string(&cs, small, sizeof small);
        clear_con_str(&cs);
        cv_mem_release_handle(pool);
    }
    return 0;
}
