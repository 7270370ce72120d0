/*
 * Moves and releases a handle that holds at most one container's state lock: the object with the
 * non-null pointer owes the single unlockState call, and moving passes that duty on.
 */
#include <plugin_model/param_container_lock.h>

#include <plugin_model/iparam_container.h>

#include <utility>

namespace JOX {

ParamContainerLock::ParamContainerLock(ParamContainerLock&& other) noexcept
    : container_(std::exchange(other.container_, nullptr))
{
}

ParamContainerLock& ParamContainerLock::operator=(ParamContainerLock&& other) noexcept
{
    if (this != &other) {
        // The lock held so far is given back first; overwriting the pointer would leave that
        // container locked.
        release();
        container_ = std::exchange(other.container_, nullptr);
    }
    return *this;
}

ParamContainerLock::~ParamContainerLock()
{
    release();
}

void ParamContainerLock::release() noexcept
{
    // The pointer is cleared before unlocking, so a second release does nothing.
    if (const IParamContainer* container = std::exchange(container_, nullptr))
        container->unlockState();
}

} // namespace JOX
