#pragma once
// Reference counting for the kit's objects, and the query helper that hands
// out one of an object's interfaces.

#include <vst3/funknown.h>

#include <atomic>
#include <utility>

namespace Steinberg {

/// Base of the kit's objects: starts with one reference (the creator's);
/// the last release() deletes the object. Classes that add interfaces
/// override queryInterface, addRef and release once more (each interface
/// brings its own FUnknown) and forward to FObject.
class FObject : public FUnknown {
public:
    FObject() = default;
    virtual ~FObject() = default;
    FObject(const FObject&) = delete;
    FObject& operator=(const FObject&) = delete;

    /// Answers FUnknown only; derived classes add their interfaces.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    /// Current count (for tests and diagnostics; may change at once).
    uint32 getRefCount() const { return refCount_.load(std::memory_order_acquire); }

private:
    std::atomic<uint32> refCount_{1};
};

/// When `iid` names `Interface`: `*obj` := `self` as that interface, one
/// reference added, true. `Path` picks the base to convert through when an
/// interface (FUnknown, IPluginBase) is reachable along several paths.
template <class Interface, class Path = Interface, class Self>
bool queryAs(Self* self, const TUID iid, void** obj)
{
    if (!iidEqual(iid, Interface::iid))
        return false;
    auto* found = static_cast<Interface*>(static_cast<Path*>(self));
    found->addRef();
    *obj = found;
    return true;
}

/// Holds one reference to an interface; releases it on destruction.
template <class I>
class IPtr {
public:
    IPtr() = default;
    /// Adds a reference to `p` (use adopt() to take over one).
    IPtr(I* p) : p_(p)
    {
        if (p_ != nullptr)
            p_->addRef();
    }
    IPtr(const IPtr& other) : IPtr(other.p_) {}
    IPtr(IPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    IPtr& operator=(IPtr other) noexcept
    {
        std::swap(p_, other.p_);
        return *this;
    }
    ~IPtr()
    {
        if (p_ != nullptr)
            p_->release();
    }
    /// Takes over the reference the caller holds.
    static IPtr adopt(I* p)
    {
        IPtr ptr;
        ptr.p_ = p;
        return ptr;
    }
    /// Queries `unknown` for I; empty when it has none.
    template <class From>
    static IPtr query(From* unknown)
    {
        void* obj = nullptr;
        if (unknown == nullptr || unknown->queryInterface(I::iid, &obj) != kResultOk)
            return {};
        return adopt(static_cast<I*>(obj));
    }
    I* get() const { return p_; }
    I* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { *this = IPtr(); }

private:
    I* p_ = nullptr;
};

} // namespace Steinberg
