#include "lock_counter.h"

#include <dlfcn.h>
#include <pthread.h>

namespace {

thread_local std::size_t lockCalls = 0;

// Resolved on first use without a guarded static (whose guard could lock);
// a repeated resolution on two threads stores the same value.
template <class Fn>
Fn next(Fn& slot, const char* name)
{
    Fn fn = __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
    if (fn == nullptr) {
        fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
        __atomic_store_n(&slot, fn, __ATOMIC_RELEASE);
    }
    return fn;
}

using MutexFn = int (*)(pthread_mutex_t*);
using RwFn = int (*)(pthread_rwlock_t*);

MutexFn realMutexLock = nullptr;
MutexFn realMutexTrylock = nullptr;
RwFn realRdlock = nullptr;
RwFn realWrlock = nullptr;

} // namespace

namespace vexo::test {

std::size_t threadLockCalls() noexcept
{
    return lockCalls;
}

} // namespace vexo::test

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    ++lockCalls;
    return next(realMutexLock, "pthread_mutex_lock")(mutex);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    ++lockCalls;
    return next(realMutexTrylock, "pthread_mutex_trylock")(mutex);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
{
    ++lockCalls;
    return next(realRdlock, "pthread_rwlock_rdlock")(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
{
    ++lockCalls;
    return next(realWrlock, "pthread_rwlock_wrlock")(lock);
}

} // extern "C"
