#pragma once

namespace JOX {

/// The runtime's application manager. The plug-ins obtain it but call
/// nothing on it.
class IApplicationManager {
public:
    virtual ~IApplicationManager() = default;
};

} // namespace JOX
