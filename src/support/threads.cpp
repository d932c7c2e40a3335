// Threads and latching semaphores over the C++ standard library.
#include "support/threads.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

// A latch: signalled goes from false to true and is not reset, so a signal sent before the wait
// begins still counts. The mutex guards the flag.
struct OdbcSemaphore {
    std::mutex mutex;
    std::condition_variable cv;
    bool signalled = false;
};

struct OdbcThread {
    std::thread thread;
};

OdbcSemaphore* thread_create_semaphore() {
    return new (std::nothrow) OdbcSemaphore;
}

void thread_clear_semaphore(OdbcSemaphore* sem) {
    if (!sem) return;
    {
        // Setting the flag under the mutex keeps a waiter from testing it as false and then
        // falling asleep after the notification has gone by.
        std::lock_guard<std::mutex> lock(sem->mutex);
        sem->signalled = true;
    }
    sem->cv.notify_all();
}

int thread_wait_on_semaphore(OdbcSemaphore* sem, int timeout_ms) {
    if (!sem) return 1;
    std::unique_lock<std::mutex> lock(sem->mutex);
    if (timeout_ms < 0) {
        // The predicate covers wake-ups without a signal and a latch that was set earlier.
        sem->cv.wait(lock, [sem] { return sem->signalled; });
        return 0;
    }
    return sem->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                            [sem] { return sem->signalled; })
               ? 0
               : 1;
}

void thread_close_semaphore(OdbcSemaphore* sem) {
    delete sem;
}

int odbc_thread_create(OdbcThread** thread, ThreadFunction fn, void* arg,
                       OdbcSemaphore** semaphore_in, OdbcSemaphore** semaphore_out) {
    if (!thread || !fn) return -1;
    *thread = nullptr;
    // The unique_ptrs own all three objects until the thread runs, so each early return frees
    // them.
    std::unique_ptr<OdbcSemaphore> in(thread_create_semaphore()), out(thread_create_semaphore());
    std::unique_ptr<OdbcThread> t(new (std::nothrow) OdbcThread);
    if (!in || !out || !t) return -1;
    try {
        t->thread = std::thread(fn, arg);
    } catch (...) {
        return -1;
    }
    *thread = t.release();
    // A semaphore the caller gives no place for stays with its unique_ptr and is freed on return.
    if (semaphore_in) *semaphore_in = in.release();
    if (semaphore_out) *semaphore_out = out.release();
    return 0;
}

void thread_cleanup(OdbcThread* thread) {
    if (!thread) return;
    // Destroying a joinable std::thread ends the process, so the join comes before the delete.
    if (thread->thread.joinable()) thread->thread.join();
    delete thread;
}

int can_connect_async() {
    return 1;
}

int check_timeout(time_t deadline) {
    // The clock counts whole seconds and the deadline second itself is still in time.
    return deadline > 0 && time(nullptr) > deadline ? 1 : 0;
}
