// Asynchronous statement operations.
//
// With SQL_ATTR_ASYNC_ENABLE on, an operation runs on one worker thread of
// the support library:
//   enter_async_operation   state saved, S11, return code 2 (still executing)
//   odbc_thread_create      starts the worker with its two semaphores
//   worker                  does the work, ends with exit_async_operation,
//                           which stores the result and signals semaphore_out
//   async_status_code       every later call of the same function polls: a
//                           short wait (100 ms) on semaphore_out, then either
//                           SQL_STILL_EXECUTING or, once signalled, the worker
//                           is joined, both semaphores closed, the saved state
//                           restored and the operation's return code given.
// The caller then applies the statement transition as for a synchronous call.
// SQLCancel moves S11 to S12; the worker is not interrupted.
//
// While the worker runs it owns the statement's execution records and its
// diagnostics; the caller's thread touches only the state and the semaphores.
#include "odbc/handles.h"
#include "support/threads.h"

namespace {

// What the worker is given: the statement, the work to do on it and a latch
// that holds the worker back until the statement knows its semaphores (the
// support library hands them out only after the thread has started). Lives
// in the statement's pool until the worker has been joined.
struct AsyncJob {
    Handle_Stmt* stmt;
    int (*work)(Handle_Stmt*);
    OdbcSemaphore* go;
};

OdbcThread* thread_of(Handle_Stmt* stmt) {
    return static_cast<OdbcThread*>(stmt->thread);
}
OdbcSemaphore* done_signal(Handle_Stmt* stmt) {
    return static_cast<OdbcSemaphore*>(stmt->semaphore_out);
}

void run_job(void* arg) {
    auto* job = static_cast<AsyncJob*>(arg);
    (void)thread_wait_on_semaphore(job->go, -1);
    exit_async_operation(job->stmt, job->work(job->stmt));
}

// Joins the worker and closes its semaphores.
void finish_worker(Handle_Stmt* stmt) {
    thread_cleanup(thread_of(stmt));
    thread_close_semaphore(static_cast<OdbcSemaphore*>(stmt->semaphore_in));
    thread_close_semaphore(done_signal(stmt));
    if (auto* job = static_cast<AsyncJob*>(stmt->async_job)) {
        thread_close_semaphore(job->go);
        cv_mem_free(job);
    }
    stmt->async_job = nullptr;
    stmt->thread = nullptr;
    stmt->semaphore_in = nullptr;
    stmt->semaphore_out = nullptr;
}

// True while a worker exists and has not signalled its end.
bool worker_running(Handle_Stmt* stmt) {
    return stmt->thread && thread_wait_on_semaphore(done_signal(stmt), 0) != 0;
}

constexpr int POLL_LIMIT_MS = 100;

}  // namespace

void enter_async_operation(Handle_Stmt* stmt, int fcn_code) {
    stmt->saved_state = stmt->state;
    stmt->state = STATE_S11;
    stmt->async_function = fcn_code;
    stmt->async_return_code = SQL_STILL_EXECUTING;
    stmt->cancel_has_been_set = 0;
}

void exit_async_operation(Handle_Stmt* stmt, int ret_code) {
    stmt->async_return_code = ret_code;
    // The semaphore's lock orders the store above before the caller's read.
    thread_clear_semaphore(done_signal(stmt));
}

bool is_stmt_async(const Handle_Stmt* stmt) {
    return stmt->state == STATE_S11 || stmt->state == STATE_S12;
}

bool runs_asynchronously(int fcn_code) {
    switch (fcn_code) {
        case SQL_API_SQLEXECDIRECT:
        case SQL_API_SQLEXECUTE:
        case SQL_API_SQLFETCH:
        case SQL_API_SQLFETCHSCROLL:
        case SQL_API_SQLSETPOS:
        case SQL_API_SQLTABLES:
        case SQL_API_SQLCOLUMNS:
        case SQL_API_SQLSTATISTICS:
        case SQL_API_SQLPRIMARYKEYS:
        case SQL_API_SQLFOREIGNKEYS:
        case SQL_API_SQLSPECIALCOLUMNS:
        case SQL_API_SQLPROCEDURES:
        case SQL_API_SQLPROCEDURECOLUMNS:
        case SQL_API_SQLTABLEPRIVILEGES:
        case SQL_API_SQLCOLUMNPRIVILEGES:
        case SQL_API_SQLGETTYPEINFO:
            return true;
        default:
            return false;
    }
}

bool begin_stmt_call(Handle_Stmt* stmt, int fcn_code, SQLRETURN* rc) {
    if (!is_stmt_async(stmt)) {
        SetupErrorHeader(stmt->error_header, SQL_SUCCESS);
        return false;
    }
    if (runs_asynchronously(fcn_code)) {
        *rc = static_cast<SQLRETURN>(async_status_code(stmt, fcn_code));
        return true;
    }
    // Other calls on a busy statement: refused as the state machine does for
    // S11 and S12, without touching the worker's diagnostics.
    *rc = SQL_ERROR;
    return true;
}

int async_status_code(Handle_Stmt* stmt, int fcn_code) {
    if (fcn_code != stmt->async_function) {
        // While the worker runs it owns the statement's diagnostics (they read
        // as empty), so the refusal is only posted once it has finished.
        if (worker_running(stmt)) return SQL_ERROR;
        SetReturnCode(stmt->error_header, SQL_ERROR);
        PostError(stmt->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_HY010);
        return SQL_ERROR;
    }
    if (stmt->thread) {
        if (thread_wait_on_semaphore(done_signal(stmt), POLL_LIMIT_MS) != 0)
            return SQL_STILL_EXECUTING;
        finish_worker(stmt);
    }
    stmt->state = stmt->saved_state;
    return stmt->async_return_code;
}

int start_async_operation(Handle_Stmt* stmt, int fcn_code, int (*work)(Handle_Stmt*)) {
    enter_async_operation(stmt, fcn_code);
    auto* job = static_cast<AsyncJob*>(cv_mem_alloc(stmt->root_mem_handle, sizeof(AsyncJob)));
    OdbcThread* thread = nullptr;
    OdbcSemaphore* in = nullptr;
    OdbcSemaphore* out = nullptr;
    if (job) {
        job->stmt = stmt;
        job->work = work;
        job->go = thread_create_semaphore();
        if (job->go && odbc_thread_create(&thread, run_job, job, &in, &out) != 0) thread = nullptr;
    }
    if (!thread) {
        // The thread could not be started: the failure is the operation's result.
        if (job) thread_close_semaphore(job->go);
        cv_mem_free(job);
        exit_async_operation(stmt, SQL_ERROR);
        SetReturnCode(stmt->error_header, SQL_ERROR);
        PostError(stmt->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_HY001);
        stmt->state = stmt->saved_state;
        return SQL_ERROR;
    }
    stmt->thread = thread;
    stmt->semaphore_in = in;
    stmt->semaphore_out = out;
    stmt->async_job = job;
    thread_clear_semaphore(job->go);
    return async_status_code(stmt, fcn_code);
}

void join_async_operation(Handle_Stmt* stmt) {
    if (!stmt->thread) return;
    finish_worker(stmt);
    if (is_stmt_async(stmt)) stmt->state = stmt->saved_state;
}
