// A re-entrant lock held in an object, as threading.RLock behaves: the
// thread that holds it may take it again; another thread waits with the
// GIL released, and a signal handler that raises ends the wait.
//
// Its state is read and written only with the GIL held, so taking a free
// lock costs no system call; an interpreter lock serves only as the
// turnstile that waiting threads sleep on.
#pragma once

#include <Python.h>
#include <pythread.h>

#include <cstddef>

namespace common {

struct ReentrantLock {
    unsigned long owner;         // thread ident of the holder
    std::size_t depth;           // 0 when free
    std::size_t waiters;         // threads asleep on the turnstile
    PyThread_type_lock turnstile;  // made at the first contention, kept taken
    bool turnstile_open;         // released for one sleeper, who has not taken it yet
};

// False with an exception pending (MemoryError, or what a signal handler
// raised while waiting).
bool acquire(ReentrantLock& lock);
void release(ReentrantLock& lock);
// Frees the lock of an object being destroyed.
void destroy(ReentrantLock& lock);

// Holds the lock for a scope.
class LockScope {
public:
    explicit LockScope(ReentrantLock& lock) : lock_(lock), held_(acquire(lock)) {}
    ~LockScope() {
        if (held_) {
            release(lock_);
        }
    }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;
    explicit operator bool() const { return held_; }

private:
    ReentrantLock& lock_;
    bool held_;
};

}  // namespace common
