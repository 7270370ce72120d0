#pragma once

#include <cstdint>

#if defined(VEXO_RUNTIME_BUILD)
#define VEXO_RUNTIME_API __attribute__((visibility("default")))
#else
#define VEXO_RUNTIME_API
#endif

namespace JOX {

class IApplicationManager;
class IConnectionManager;

/// Entry points of the unit runtime. Any thread.
class VEXO_RUNTIME_API VexoContext {
public:
    /// The process's connection manager (never null here; callers still
    /// check). Not owned by the caller.
    static IConnectionManager* getConnectionManager();
    /// A fresh element ID for a plug-in instance's unit link; never one of a
    /// unit, never one still in use.
    static std::uint32_t createElementId();
    /// Returns an element ID from `createElementId`; unknown IDs are ignored.
    static void destroyElementId(std::uint32_t elementId);
    /// The application manager (no operation is used on it).
    static IApplicationManager* getApplicationManager();
};

} // namespace JOX
