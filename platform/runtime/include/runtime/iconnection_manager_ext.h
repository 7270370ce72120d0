#pragma once

#include <runtime/iconnection_manager.h>

namespace JOX {

/// The extended connection manager the manager program's frame holds: every
/// operation of `IConnectionManager`, plus a forced refresh.
class IConnectionManagerExt : public IConnectionManager {
public:
    /// Asks for the unit list again now instead of waiting for the next
    /// change notice; blocks at most the reply time-out.
    virtual void refresh() = 0;
};

} // namespace JOX
