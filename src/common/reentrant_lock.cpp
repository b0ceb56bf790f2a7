#include "common/reentrant_lock.hpp"

namespace common {
namespace {

// Waits for the lock with the GIL released; signals are handled between
// waits, and an exception from a handler ends the wait.
bool wait_for(PyThread_type_lock lock) {
    for (;;) {
        PyLockStatus status;
        Py_BEGIN_ALLOW_THREADS
        status = PyThread_acquire_lock_timed(lock, -1, 1);
        Py_END_ALLOW_THREADS
        if (status == PY_LOCK_ACQUIRED) {
            return true;
        }
        if (Py_MakePendingCalls() < 0) {
            return false;
        }
    }
}

}  // namespace

bool acquire(ReentrantLock& lock) {
    const unsigned long me = PyThread_get_thread_ident();
    if (lock.depth > 0 && lock.owner == me) {
        ++lock.depth;
        return true;
    }
    if (lock.lock == nullptr) {
        lock.lock = PyThread_allocate_lock();
        if (lock.lock == nullptr) {
            PyErr_NoMemory();
            return false;
        }
    }
    if (!PyThread_acquire_lock(lock.lock, NOWAIT_LOCK) && !wait_for(lock.lock)) {
        return false;
    }
    lock.owner = me;
    lock.depth = 1;
    return true;
}

void release(ReentrantLock& lock) {
    if (--lock.depth == 0) {
        lock.owner = 0;
        PyThread_release_lock(lock.lock);
    }
}

void destroy(ReentrantLock& lock) {
    if (lock.lock != nullptr) {
        PyThread_free_lock(lock.lock);
        lock.lock = nullptr;
    }
}

}  // namespace common
