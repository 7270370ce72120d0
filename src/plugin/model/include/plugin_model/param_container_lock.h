#pragma once

namespace JOX {

class IParamContainer;

/// Holds the lock of one parameter container for a sequence of calls on the
/// holding thread (see `IParamContainer::lockState`). Move-only; the lock is
/// released when the guard that holds it ends or is assigned over. A
/// default-constructed or moved-from guard holds nothing. The container must
/// outlive the guard. Never blocks when it ends; never throws.
class [[nodiscard]] ParamContainerLock {
public:
    ParamContainerLock() noexcept = default;
    ParamContainerLock(ParamContainerLock&& other) noexcept;
    ParamContainerLock& operator=(ParamContainerLock&& other) noexcept;
    ParamContainerLock(const ParamContainerLock&) = delete;
    ParamContainerLock& operator=(const ParamContainerLock&) = delete;
    ~ParamContainerLock();

    /// Whether this guard holds a container's lock.
    bool ownsLock() const noexcept { return container_ != nullptr; }

private:
    friend class IParamContainer;
    /// Adopts a lock that `container` has just taken.
    explicit ParamContainerLock(const IParamContainer& container) noexcept
        : container_(&container)
    {
    }
    void release() noexcept;

    const IParamContainer* container_ = nullptr;
};

} // namespace JOX
