#pragma once

namespace JOX {

/// A notification for the editor. Receivers dispatch on the type number and
/// copy what they keep: the sender may own the object on its stack.
class INotification {
public:
    virtual ~INotification() = default;
    virtual int getType() const = 0;
    virtual bool getValue() const = 0;
};

} // namespace JOX
