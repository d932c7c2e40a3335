// Feeds arbitrary text to the SQL parser, prints every tree it accepts and
// validates it against a one-table catalogue (every table name resolves to a
// table of five typed columns). Neither step may crash or leak, whatever the
// input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sql/sql92.h"
#include "sql/types.h"
#include "sql/validate.h"

namespace {

void discard(const char*, void* arg) {
    ++*static_cast<size_t*>(arg);
}

struct Column {
    const char* name;
    int type;
};
const Column columns[] = {{"A", SQL_INTEGER},
                          {"B", SQL_VARCHAR},
                          {"C", SQL_TYPE_DATE},
                          {"D", SQL_NUMERIC},
                          {"E", SQL_DOUBLE}};

// Every table exists with the five columns above.
class FuzzCatalog : public ValidateCatalog {
  public:
    int get_table_info(const char*, int, const char*, int, const char*, int, const char* name, int,
                       DALTABLEINFO* dti) override {
        snprintf(dti->name, sizeof dti->name, "%s", name);
        dti->column_count = 5;
        dti->lower_mux = name[0] == 'V' ? DAL_TARGET_VIEWS : DAL_TARGET_BACKEND;
        return DAL_SUCCESS;
    }
    int get_column_info(DALTABLEINFO*, int count, DALCOLUMNINFO* dci) override {
        for (int i = 0; i < count && i < 5; i++) {
            snprintf(dci[i].column, sizeof dci[i].column, "%s", columns[i].name);
            get_extended_type_info(&dci[i].data_type_info, columns[i].type);
        }
        return DAL_SUCCESS;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    MemHandle root = cv_mem_alloc_handle(nullptr);
    PARSEHANDLE p = sql92_alloc_handle(root);
    if (p) {
        if (sql92_parse(p, text.data(), 0, nullptr) == SQL92_OK) {
            size_t pieces = 0;
            sql92_dump(p, discard, &pieces);
            FuzzCatalog catalog;
            ErrorHeader* diag = CreateErrorHeader(root, nullptr);
            ValidateResult result;
            sql92_validate_parse(p, catalog, diag, 3, &result);
            FreeErrorHeader(diag);
        }
        sql92_free_handle(p);
    }
    cv_mem_release_handle(root);
    return 0;
}
