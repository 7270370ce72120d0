/*
 * Holds the one key list and mutex shared by all string storages, created on first use.
 */
#include <unit/shared_storage.h>

namespace JOX {

template <>
std::list<std::string>& SharedStorage<std::string>::keys()
{
    static std::list<std::string> keys;
    return keys;
}

template <>
std::mutex& SharedStorage<std::string>::lock()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace JOX
