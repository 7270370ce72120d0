#pragma once

#include <runtime/runtime_options.h>
#include <runtime/vexo_context.h>

namespace JOX {

class IConnectionManagerExt;

/// Entry points of the extended interface. Any thread.
class VEXO_RUNTIME_API VexoContextExt {
public:
    /// The same manager as `VexoContext::getConnectionManager`, extended.
    VEXO_RUNTIME_CALLER_SIDE static IConnectionManagerExt* getConnectionManagerExt()
    {
        VexoContext::joinCaller();
        return connectionManagerExt();
    }
    /// Chooses how units are found. Takes effect at the next connect (first
    /// `start`, or after the last `release`). False while connected.
    [[nodiscard]] VEXO_RUNTIME_CALLER_SIDE static bool configure(const RuntimeOptions& options)
    {
        VexoContext::joinCaller();
        return applyOptions(options);
    }

private:
    static IConnectionManagerExt* connectionManagerExt();
    static bool applyOptions(const RuntimeOptions& options);
};

/// Process initialisation of the runtime: the first call a plug-in makes.
/// Idempotent; any thread.
class VEXO_RUNTIME_API JOXInitializer {
public:
    VEXO_RUNTIME_CALLER_SIDE static void init()
    {
        VexoContext::joinCaller();
        initialize();
    }

private:
    static void initialize();
};

} // namespace JOX
