// Threads and semaphores for asynchronous statement execution, and the
// statement deadline check.
//
// odbc_thread_create starts the worker and makes two semaphores: the caller
// may use semaphore_in to hand work over and semaphore_out to learn the end
// (the worker signals it with thread_clear_semaphore). The caller polls with
// thread_wait_on_semaphore, then joins with thread_cleanup and closes both
// semaphores with thread_close_semaphore. A semaphore here is a latch: once
// signalled it stays signalled.
#pragma once

#include <ctime>

struct OdbcThread;
struct OdbcSemaphore;
using ThreadFunction = void (*)(void* arg);

// 0 on success; on failure nothing is left to clean up.
[[nodiscard]] int odbc_thread_create(OdbcThread** thread, ThreadFunction fn, void* arg,
                                     OdbcSemaphore** semaphore_in, OdbcSemaphore** semaphore_out);
// Null out of memory.
OdbcSemaphore* thread_create_semaphore();
// Signals the semaphore.
void thread_clear_semaphore(OdbcSemaphore* sem);
// Waits up to timeout_ms milliseconds (negative: without limit); 0 when
// signalled, 1 when the time ran out.
int thread_wait_on_semaphore(OdbcSemaphore* sem, int timeout_ms);
void thread_close_semaphore(OdbcSemaphore* sem);
// Waits for the thread to end and frees it.
void thread_cleanup(OdbcThread* thread);
// 1: asynchronous execution is available.
int can_connect_async();

// Non-zero once a statement's deadline has passed (0: no deadline). The
// caller posts "HYT00" "Timeout Expired".
int check_timeout(time_t deadline);
