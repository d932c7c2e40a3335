// Bridges to the data access layer: its result codes (DAL_SUCCESS,
// DAL_SUCCESS_WITH_INFO, DAL_ERROR) become ODBC codes; the layer posts its own
// diagnostics on the sink of the handle that made the call.
#include "odbc/dal_calls.h"

#include <memory>

#include "dal/dal.h"
#include "engine/engine.h"
#include "engine/view_service.h"
#include "odbc/handles.h"
#include "odbc/statement.h"
#include "sql/validate.h"
#include "support/threads.h"

namespace {

// Any code other than the two success codes, not just DAL_ERROR, becomes SQL_ERROR, so an
// unexpected result is never taken for success.
int from_dal(int rc) {
    switch (rc) {
        case DAL_SUCCESS:
            return SQL_SUCCESS;
        case DAL_SUCCESS_WITH_INFO:
            return SQL_SUCCESS_WITH_INFO;
        default:
            return SQL_ERROR;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The statement's diagnostic sink.

StmtDiagSink::StmtDiagSink(Handle_Stmt* stmt) : ErrorHeaderSink(stmt->error_header), stmt_(stmt) {}

// Answers false at once when the statement has no timeout set. Once the time is up it records
// SQL_ERROR and posts HYT00 itself, so a caller that gets true has no timeout diagnostic left to
// post.
bool StmtDiagSink::deadline_passed() {
    if (!stmt_->timeout_has_been_set || !check_timeout(stmt_->timeout_has_been_set)) return false;
    SetReturnCode(stmt_->error_header, SQL_ERROR);
    PostError(stmt_->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_HYT00);
    return true;
}

bool StmtDiagSink::metadata_id() const {
    return stmt_->metadata_id != 0;
}

// ---------------------------------------------------------------------------
// Connection operations.

int dal_open(Handle_Dbc* dbc) {
    // The handle keeps a raw owning pointer, which dal_close takes back into a unique_ptr. The
    // object has to exist before the next line, because the view service is built on a reference
    // to it.
    dbc->data_access = std::make_unique<dal::DataAccess>().release();
    dbc->data_access->set_view_service(engine::make_view_service(*dbc->data_access));
    return SQL_SUCCESS;
}

void dal_close(Handle_Dbc* dbc) {
    // The layer is destroyed when owned leaves scope, after the handle's pointer has been cleared.
    // A second call finds null and does nothing.
    std::unique_ptr<dal::DataAccess> owned(dbc->data_access);
    dbc->data_access = nullptr;
}

int dal_connect(Handle_Dbc* dbc, ConStr* cs) {
    if (!dbc->data_access) {
        PostStandard(dbc->error_header, SQL_ERROR_HY001);
        return DAL_ERROR;
    }
    // A connection without an environment counts as ODBC 3, as does any version other than
    // SQL_OV_ODBC2.
    const int version =
        dbc->env && dbc->env->odbc_version == SQL_OV_ODBC2 ? SQL_OV_ODBC2 : SQL_OV_ODBC3;
    return dbc->data_access->connect(*cs, *dbc->diag, version);
}

void dal_disconnect(Handle_Dbc* dbc) {
    if (dbc->data_access) (void)dbc->data_access->disconnect();
}

int dal_start_transaction(Handle_Dbc* dbc) {
    if (!dbc->data_access) return SQL_SUCCESS;
    return from_dal(dbc->data_access->start_transaction(*dbc->diag));
}

int dal_end_transaction(Handle_Dbc* dbc, int completion_type) {
    if (!dbc->data_access) return SQL_SUCCESS;
    return from_dal(dbc->data_access->end_transaction(*dbc->diag, completion_type));
}

// ---------------------------------------------------------------------------
// Validation.

namespace {

// The data access layer's catalogue, and the cursors of the statement's
// connection.
class StatementCatalog final : public DalValidateCatalog {
  public:
    explicit StatementCatalog(Handle_Stmt* stmt)
        : DalValidateCatalog(*stmt->dbc->data_access, *stmt->diag), stmt_(stmt) {}
    // Gives the query behind another statement's cursor on the same connection. An unknown name
    // and the statement's own cursor both give null, so a statement cannot refer to itself.
    const Exec_Select* cursor_query(const char* name) override {
        Handle_Stmt* target = odbc::fetched_cursor(stmt_->dbc, name);
        if (!target || target == stmt_) return nullptr;
        return odbc::engine_statement(target).current_query();
    }

  private:
    Handle_Stmt* stmt_;
};

}  // namespace

int sql92_validate_statement(Handle_Stmt* stmt, ValidateResult* result) {
    // This must come before the catalog is built, since its constructor dereferences dbc and
    // data_access. Failing here posts nothing and leaves the statement's earlier result fields as
    // they were.
    if (!stmt || !stmt->parsehandle || !stmt->dbc || !stmt->dbc->data_access) return -1;
    StatementCatalog catalog(stmt);
    int version = stmt->env && stmt->env->odbc_version == SQL_OV_ODBC2 ? 2 : 3;
    stmt->result_count = 0;
    stmt->exec_header = nullptr;  // a failed validation leaves none
    int rc = sql92_validate_parse(stmt->parsehandle, catalog, stmt->error_header, version, result);
    // Any nonzero code leaves the cleared values in place: result_count 0 and a null exec_header.
    if (rc == 0) {
        stmt->exec_header = result->exec_header;
        stmt->result_count = result->result_count;
    }
    return rc;
}
