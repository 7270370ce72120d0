#pragma once

#include <memory>

namespace JOX {

/// Makes the per-instance objects of a plug-in build (containers, linkers,
/// unit links) from what the product layer registered once.
/// Thread rule: as the implementation states; the factories of this library
/// may be called from any thread.
template <class T>
class IFactory {
public:
    virtual ~IFactory() = default;
    /// A new object owned by the caller; null when nothing could be made.
    virtual std::unique_ptr<T> create() = 0;
    /// The prototype the factory copies (still owned by the factory), or null
    /// for factories without one.
    virtual T* getPrototype() { return nullptr; }
};

} // namespace JOX
