// The execution driver: steps through a statement's exec nodes, executes
// the current one, hands out its rows and releases what it built.
#include "engine/engine.h"

#include "engine/query.h"
#include "engine/sort_stage.h"
#include "engine/view_service.h"
#include "engine/write.h"

namespace engine {

Statement::Statement(StatementHost& host) : host_(host) {}

// Defined here, where query.h and sort_stage.h are included, because the header only declares
// Query and RowStream and unique_ptr needs the full type to delete them.
Statement::~Statement() {
    release_exec();
}

// The exec list stays owned by the caller; only pointers into it are kept. Nothing runs until
// initialise_exec(). A null header and an empty list take the same error path.
int Statement::load_first_exec(Exec_Header* header) {
    release_exec();
    header_ = header;
    current_ = header ? ListFirst(header->exec_list) : nullptr;
    row_count_ = 0;
    if (!header || !current_) {
        host_.diag().post_origin("ISO 9075", "HY000", 10000,
                                 "General error: null list in load_first_exec()");
        return -1;
    }
    if (!ListData(current_)) {
        host_.diag().post_origin("ISO 9075", "HY000", 10000,
                                 "General error: null data in load_next_exec()");
        return -1;
    }
    return 0;
}

int Statement::load_next_exec() {
    // Tested before anything is released: at the end of the list the current node and its results
    // stay as they were.
    if (!current_ || !ListNext(current_)) return 100;
    release_exec();
    current_ = ListNext(current_);
    if (!ListData(current_)) {
        host_.diag().post_origin("ISO 9075", "HY000", 10000,
                                 "General error: null data in load_next_exec()");
        return -1;
    }
    return 0;
}

// Call this while the parse memory still exists, since a running Query was built on an Exec_Select
// inside it. EXPLAIN mode is switched off as well.
void Statement::forget_exec() {
    release_exec();
    explain_ = false;
    header_ = nullptr;
    current_ = nullptr;
}

int Statement::current_tag() const {
    return current_ ? nodeTag(ListData(current_)) : 0;
}

Exec_Select* Statement::current_query() const {
    return current_tag() == T_Exec_Select ? static_cast<Exec_Select*>(ListData(current_)) : nullptr;
}

bool Statement::has_next_exec() const {
    return current_ && ListNext(current_);
}

// Each run starts by dropping the previous one's results, so the same node can be executed again.
// The time stamp and deadline are taken once here and also hold for parameter sets that fetch()
// starts later: a timeout of 30 at time 1000 gives a deadline of 1030.
int Statement::initialise_exec() {
    release_exec();
    timestamp_ = time(nullptr);
    const int timeout = host_.query_timeout();
    deadline_ = timeout > 0 ? timestamp_ + timeout : 0;
    // Checked before the node's kind, so under EXPLAIN no write or view definition is executed.
    if (explain_) return run_explain();
    Exec_Select* ex = current_query();
    if (const int tag = current_tag(); tag == T_Exec_CreateView || tag == T_Exec_DropView)
        return execute_view_definition(*this, ListData(current_));
    if (!ex) {
        // Data-changing and definition statements (write.cpp).
        row_count_ = 0;
        int rc = run_write_statement(*this, ListData(current_));
        if (rc == WRITE_NOT_HANDLED) {
            host_.diag().post_origin("ODBC 3.0", "HYC00", 0, "Optional feature not implemnted");
            return -1;
        }
        // An array of parameter sets: the statement runs once per set and
        // the row counts add up; the first set that fails ends it (its
        // status says so, and the sets after it stay unused).
        while (rc >= 0 && host_.next_parameter_set()) {
            const int next = run_write_statement(*this, ListData(current_));
            if (next < 0) return next;
            // A warning from any set sticks, and 100 survives only if every set returned it: 100,
            // 0, 100 ends as 0, while 0, 1, 0 ends as 1.
            if (next == 1 || rc == 1)
                rc = 1;
            else if (!(next == 100 && rc == 100))
                rc = 0;
        }
        return rc;
    }
    if (needs_sort_stage(ex)) return open_sorted_query(*this, ex, &sorted_);
    auto q = std::make_unique<Query>(*this, ex);
    int rc = q->setup();
    if (rc < 0) return -1;
    // Stored only after setup() succeeds, so a failed query leaves no cursor behind.
    query_ = std::move(q);
    return rc;
}

// The loops skip parameter sets without rows: sets yielding 2, 0 and 1 rows give three rows, then
// 100.
int Statement::fetch() {
    if (catalog_) return catalog_->fetch();
    if (sorted_) {
        int rc = sorted_->fetch();
        // Each parameter set's rows are sorted on their own.
        while (rc == 100 && host_.next_parameter_set()) {
            sorted_.reset();
            if (open_sorted_query(*this, current_query(), &sorted_) < 0) return -1;
            rc = sorted_->fetch();
        }
        return rc;
    }
    if (!query_) return 100;
    int rc = query_->fetch();
    // A query run for an array of parameter sets delivers the rows of each
    // set in turn.
    while (rc == 100 && host_.next_parameter_set()) {
        // Read before the reset, which destroys the object that holds it.
        Exec_Select* ex = query_->exec();
        query_.reset();
        auto q = std::make_unique<Query>(*this, ex);
        if (q->setup() < 0) return -1;
        query_ = std::move(q);
        rc = query_->fetch();
    }
    return rc;
}

Value* Statement::column_value(int i) const {
    if (catalog_) return catalog_->value(i);
    if (sorted_) return sorted_->result(i);
    return query_ ? query_->result(i) : nullptr;
}

int Statement::result_column_count() const {
    if (catalog_) return catalog_->column_count();
    const Exec_Select* ex = current_query();
    return ex ? ex->select_list_count : 0;
}

bool Statement::has_cursor() const {
    return query_ != nullptr || sorted_ != nullptr || catalog_ != nullptr;
}

// At most one of the three is set, as initialise_exec() and query_catalog() both release first.
// The list position and row count are kept.
void Statement::release_exec() {
    sorted_.reset();
    query_.reset();
    catalog_.reset();
}

int Statement::query_catalog(const CatalogRequest& request) {
    release_exec();
    timestamp_ = time(nullptr);
    const int timeout = host_.query_timeout();
    deadline_ = timeout > 0 ? timestamp_ + timeout : 0;
    // The qualifier is needed because the member function hides the namespace function of the same
    // name. The current exec node is untouched, but while catalog_ is set the reading methods
    // prefer it.
    return engine::query_catalog(host_.data_access(), host_.diag(), host_.pool(), request,
                                 catalog_);
}

}  // namespace engine
