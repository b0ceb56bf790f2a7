#include "common/reentrant_lock.hpp"

namespace common {
namespace {

// The turnstile starts taken, so a waiter sleeps until a release opens it.
bool make_turnstile(ReentrantLock& lock) {
    lock.turnstile = PyThread_allocate_lock();
    if (lock.turnstile == nullptr) {
        PyErr_NoMemory();
        return false;
    }
    PyThread_acquire_lock(lock.turnstile, NOWAIT_LOCK);
    return true;
}

// Sleeps on the turnstile with the GIL released. Signals are handled on
// waking; an exception from a handler ends the wait.
bool sleep_once(ReentrantLock& lock) {
    ++lock.waiters;
    PyLockStatus status;
    Py_BEGIN_ALLOW_THREADS
    status = PyThread_acquire_lock_timed(lock.turnstile, -1, 1);
    Py_END_ALLOW_THREADS
    --lock.waiters;
    if (status == PY_LOCK_ACQUIRED) {
        lock.turnstile_open = false;  // taken again by this wake-up
        return true;
    }
    return Py_MakePendingCalls() == 0;
}

}  // namespace

bool acquire(ReentrantLock& lock) {
    const unsigned long me = PyThread_get_thread_ident();
    if (lock.depth > 0 && lock.owner == me) {
        ++lock.depth;
        return true;
    }
    // Another thread may take the lock between a wake-up and this check:
    // then sleep again.
    while (lock.depth > 0) {
        if ((lock.turnstile == nullptr && !make_turnstile(lock)) || !sleep_once(lock)) {
            return false;
        }
    }
    lock.owner = me;
    lock.depth = 1;
    return true;
}

void release(ReentrantLock& lock) {
    if (--lock.depth == 0) {
        lock.owner = 0;
        // Opened once until a sleeper takes it: the lock may be taken and
        // released again before the woken thread runs, and releasing an
        // interpreter lock that is not held aborts the interpreter (3.15).
        if (lock.waiters > 0 && !lock.turnstile_open) {
            lock.turnstile_open = true;
            PyThread_release_lock(lock.turnstile);  // wakes one sleeper
        }
    }
}

void destroy(ReentrantLock& lock) {
    if (lock.turnstile != nullptr) {
        PyThread_free_lock(lock.turnstile);
        lock.turnstile = nullptr;
    }
}

}  // namespace common
