// Asynchronous statement operations.
//
// With SQL_ATTR_ASYNC_ENABLE on, an operation runs on one worker thread:
//   enter_async_operation   state saved, S11, return code 2 (still executing)
//   worker                  does the work, ends with exit_async_operation,
//                           which stores the result and signals completion
//   async_status_code       every later call of the same function polls: a
//                           short wait (100 ms) for the signal, then either
//                           SQL_STILL_EXECUTING or, once signalled, the worker
//                           is joined, the saved state restored and the
//                           operation's return code handed back.
// The caller then applies the statement transition as for a synchronous call.
// SQLCancel moves S11 to S12; the worker is not interrupted.
//
// The worker record lives behind the statement's `thread` field; its
// completion signal is `semaphore_out`.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "odbc/handles.h"

namespace {

struct AsyncWorker {
    std::mutex mutex;
    std::condition_variable done_signal;
    bool done = false;
    std::thread thread;
};

AsyncWorker* worker_of(Handle_Stmt* stmt) { return static_cast<AsyncWorker*>(stmt->thread); }

// Joins and frees the worker record.
void finish_worker(Handle_Stmt* stmt) {
    std::unique_ptr<AsyncWorker> worker(worker_of(stmt));
    stmt->thread = nullptr;
    stmt->semaphore_in = nullptr;
    stmt->semaphore_out = nullptr;
    if (worker && worker->thread.joinable()) worker->thread.join();
}

constexpr auto POLL_LIMIT = std::chrono::milliseconds(100);

}  // namespace

void enter_async_operation(Handle_Stmt* stmt, int fcn_code) {
    stmt->saved_state = stmt->state;
    stmt->state = STATE_S11;
    stmt->async_function = fcn_code;
    stmt->async_return_code = SQL_STILL_EXECUTING;
    stmt->cancel_has_been_set = 0;
}

void exit_async_operation(Handle_Stmt* stmt, int ret_code) {
    AsyncWorker* worker = worker_of(stmt);
    if (!worker) {
        stmt->async_return_code = ret_code;
        return;
    }
    std::lock_guard<std::mutex> lock(worker->mutex);
    stmt->async_return_code = ret_code;
    worker->done = true;
    worker->done_signal.notify_all();
}

bool is_stmt_async(const Handle_Stmt* stmt) { return stmt->state == STATE_S11 || stmt->state == STATE_S12; }

bool runs_asynchronously(int fcn_code) {
    switch (fcn_code) {
    case SQL_API_SQLEXECDIRECT: case SQL_API_SQLEXECUTE: case SQL_API_SQLFETCH: case SQL_API_SQLFETCHSCROLL:
    case SQL_API_SQLSETPOS: case SQL_API_SQLTABLES: case SQL_API_SQLCOLUMNS: case SQL_API_SQLSTATISTICS:
    case SQL_API_SQLPRIMARYKEYS: case SQL_API_SQLFOREIGNKEYS: case SQL_API_SQLSPECIALCOLUMNS:
    case SQL_API_SQLPROCEDURES: case SQL_API_SQLPROCEDURECOLUMNS: case SQL_API_SQLTABLEPRIVILEGES:
    case SQL_API_SQLCOLUMNPRIVILEGES: case SQL_API_SQLGETTYPEINFO:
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
        AsyncWorker* worker = worker_of(stmt);
        if (worker) {
            std::lock_guard<std::mutex> lock(worker->mutex);
            if (!worker->done) return SQL_ERROR;
        }
        SetReturnCode(stmt->error_header, SQL_ERROR);
        PostError(stmt->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_HY010);
        return SQL_ERROR;
    }
    if (AsyncWorker* worker = worker_of(stmt)) {
        std::unique_lock<std::mutex> lock(worker->mutex);
        if (!worker->done_signal.wait_for(lock, POLL_LIMIT, [worker] { return worker->done; }))
            return SQL_STILL_EXECUTING;
        lock.unlock();
        finish_worker(stmt);
    }
    stmt->state = stmt->saved_state;
    return stmt->async_return_code;
}

int start_async_operation(Handle_Stmt* stmt, int fcn_code, int (*work)(Handle_Stmt*)) {
    enter_async_operation(stmt, fcn_code);
    try {
        auto worker = std::make_unique<AsyncWorker>();
        stmt->thread = worker.get();
        stmt->semaphore_out = &worker->done_signal;
        AsyncWorker* raw = worker.release();
        raw->thread = std::thread([stmt, work] { exit_async_operation(stmt, work(stmt)); });
    } catch (...) {
        // The thread could not be started: the failure is the operation's result.
        finish_worker(stmt);
        exit_async_operation(stmt, SQL_ERROR);
        SetReturnCode(stmt->error_header, SQL_ERROR);
        PostError(stmt->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_HY000,
                  "the asynchronous operation could not be started");
    }
    return async_status_code(stmt, fcn_code);
}

void join_async_operation(Handle_Stmt* stmt) {
    if (!worker_of(stmt)) return;
    finish_worker(stmt);
    if (is_stmt_async(stmt)) stmt->state = stmt->saved_state;
}
