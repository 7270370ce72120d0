#pragma once
// Process-wide service objects: one creation lock and one lazily created
// instance per class.

#include <atomic>
#include <mutex>

namespace JOX {

/// Base of every process-wide service (`class T : public SingletonJOX<T>`).
///
/// `getInstance` constructs T on the first call under T's own creation mutex
/// and returns the same pointer for the life of the process; the instance is
/// destroyed at exit, in reverse order of construction. A constructor that
/// throws leaves no instance behind and the next call tries again.
///
/// Once the instance exists, `getInstance` is a single acquire load: callers
/// on hot paths (every log call) pay no lock. T must make its default
/// constructor reachable from SingletonJOX<T> (public, or befriend it).
/// A T with a member `singletonCreated()` has it called once, on the
/// instance, before any caller gets it (other objects of T never are).
/// Thread-safe.
template <class T>
class SingletonJOX {
public:
    /// The creation mutex of T.
    static std::mutex& getMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    static T* getInstance()
    {
        if (T* existing = instancePointer().load(std::memory_order_acquire))
            return existing;
        std::lock_guard<std::mutex> lock(getMutex());
        static T instance;
        if (instancePointer().load(std::memory_order_relaxed) == nullptr) {
            if constexpr (requires { instance.singletonCreated(); })
                instance.singletonCreated();
            instancePointer().store(&instance, std::memory_order_release);
        }
        return &instance;
    }

protected:
    SingletonJOX() = default;
    ~SingletonJOX() = default;
    SingletonJOX(const SingletonJOX&) = delete;
    SingletonJOX& operator=(const SingletonJOX&) = delete;

private:
    static std::atomic<T*>& instancePointer()
    {
        static std::atomic<T*> pointer{nullptr};
        return pointer;
    }
};

} // namespace JOX
