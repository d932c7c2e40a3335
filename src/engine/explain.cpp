// EXPLAIN (see explain.h): a dry run of the statement's query through the
// same scans and request building as a real execution.
#include "engine/explain.h"

#include <new>
#include <vector>

#include "engine/engine.h"
#include "engine/query.h"
#include "engine/sort_stage.h"

namespace engine {

namespace {

constexpr int WIDE = 8000;  // paths and query strings: up to a few thousand characters

const TableDef EXPLAIN_COLUMNS[] = {
    {"STEP", SQL_INTEGER, 0, 0},          {"TABLE_NAME", SQL_VARCHAR, 254, 0},
    {"METHOD", SQL_VARCHAR, 254, 0},      {"PATH", SQL_VARCHAR, WIDE, 0},
    {"PARAMETERS", SQL_VARCHAR, WIDE, 1}, {"PAGES", SQL_INTEGER, 0, 1},
    {"KIND", SQL_VARCHAR, 254, 0},        {"CACHED", SQL_SMALLINT, 0, 1},
};

int set_text(Value* v, const std::string& text) {
    return set_value_to_string(v, text.data(), static_cast<int>(text.size()));
}

}  // namespace

const CatalogDefinition& explain_definition() {
    static const CatalogDefinition def{
        0,
        EXPLAIN_COLUMNS,
        static_cast<int>(sizeof EXPLAIN_COLUMNS / sizeof EXPLAIN_COLUMNS[0]),
        {},
        false};
    return def;
}

int Statement::run_explain() {
    Exec_Select* ex = current_query();
    if (!ex) {
        host_.diag().post_origin("ODBC 3.0", "HYC00", 0,
                                 "Optional feature not implemented: EXPLAIN of a SELECT only");
        return -1;
    }
    std::vector<PlannedStep> steps;
    // Every member of a UNION in turn.
    // The ORDER BY its source would be asked for, as the sorting stage asks.
    std::vector<dal::OrderKey> source_keys;
    const bool ask_source = source_order_keys(ex, &source_keys);
    for (Exec_Select* member = ex; member; member = member->next_union) {
        Query q(*this, member);
        q.allow_sorting();
        if (ask_source) q.request_source_order(source_keys);
        if (q.setup() < 0 || q.plan(steps) != 0) return -1;
    }
    const CatalogDefinition& def = explain_definition();
    try {
        auto out = std::make_unique<CatalogResult>(host_.pool(), def.column_count);
        int n = 0;
        for (const PlannedStep& s : steps) {
            const dal::PlannedRequest& r = s.request;
            std::vector<Value*>& row = out->add_row();
            set_value_to_int(row[0], ++n);
            int rc = set_text(row[1], s.table) | set_text(row[2], r.method) |
                     set_text(row[3], r.path) | set_text(row[6], r.kind);
            if (!r.parameters.empty()) rc |= set_text(row[4], r.parameters);
            if (rc != 0) throw std::bad_alloc();
            if (r.pages >= 0) set_value_to_int(row[5], r.pages);
            if (r.cached >= 0) set_value_to_int(row[7], r.cached);
        }
        catalog_ = std::move(out);
    } catch (const std::bad_alloc&) {
        host_.diag().post_origin("ISO 9075", "HY001", 0, "Memory allocation error");
        return -1;
    }
    return 0;
}

}  // namespace engine
