#pragma once

#include <plugin_model/ifactory.h>

#include <memory>
#include <utility>

namespace JOX {

/// A factory that owns a prototype of concrete type C and makes every object
/// as a copy of it (C's copy constructor). The copy is a plain C even when
/// the prototype is of a class derived from C.
///
/// `create` reads the prototype, `getPrototype` hands it out for changes: the
/// prototype's own thread rule applies (containers lock themselves).
template <class I, class C>
class CopyFactory : public IFactory<I> {
public:
    explicit CopyFactory(std::unique_ptr<C> prototype)
        : prototype_(std::move(prototype))
    {
    }

    std::unique_ptr<I> create() override
    {
        if (!prototype_)
            return nullptr;
        return std::make_unique<C>(static_cast<const C&>(*prototype_));
    }

    I* getPrototype() override { return prototype_.get(); }

protected:
    /// The prototype in shared ownership, for handing out weak references
    /// that end with the factory.
    const std::shared_ptr<C>& sharedPrototype() const { return prototype_; }

private:
    std::shared_ptr<C> prototype_;
};

} // namespace JOX
