#pragma once

#include <algorithm>
#include <list>
#include <mutex>
#include <string>

namespace JOX {

/// The process-wide in-use registry: every open TCP endpoint and every
/// claimed USB interface is entered under its text key, so that one process
/// never opens the same endpoint or device twice.
///
/// One key list and one mutex per key type, shared by every object of every
/// class that derives from it; all operations take the mutex for their whole
/// run and may be called from any thread.
template <class Key>
class SharedStorage {
public:
    virtual ~SharedStorage() = default;

    /// True when an equal key is entered.
    static bool contains(const Key& key)
    {
        std::lock_guard<std::mutex> guard(lock());
        return std::find(keys().begin(), keys().end(), key) != keys().end();
    }

    /// Enters the key (duplicates are allowed).
    static void add(const Key& key)
    {
        std::lock_guard<std::mutex> guard(lock());
        keys().push_front(key);
    }

    /// Enters the key unless an equal one is there, in one step: true when
    /// this call entered it. Use it to reserve a resource before opening it,
    /// so that two threads cannot both open it.
    [[nodiscard]] static bool tryAdd(const Key& key)
    {
        std::lock_guard<std::mutex> guard(lock());
        if (std::find(keys().begin(), keys().end(), key) != keys().end())
            return false;
        keys().push_front(key);
        return true;
    }

    /// Removes every entry equal to the key.
    static void remove(const Key& key)
    {
        std::lock_guard<std::mutex> guard(lock());
        keys().remove(key);
    }

private:
    static std::list<Key>& keys();
    static std::mutex& lock();
};

// The registry of strings lives in vexo_unit, so every library of a program
// shares the one list.
template <>
std::list<std::string>& SharedStorage<std::string>::keys();
template <>
std::mutex& SharedStorage<std::string>::lock();

} // namespace JOX
