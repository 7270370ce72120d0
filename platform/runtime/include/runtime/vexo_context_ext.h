#pragma once

#include <runtime/runtime_options.h>
#include <runtime/vexo_context.h>

namespace JOX {

class IConnectionManagerExt;

/// Entry points of the extended interface. Any thread.
class VEXO_RUNTIME_API VexoContextExt {
public:
    /// The same manager as `VexoContext::getConnectionManager`, extended.
    static IConnectionManagerExt* getConnectionManagerExt();
    /// Chooses how units are found. Takes effect at the next connect (first
    /// `start`, or after the last `release`). False while connected.
    [[nodiscard]] static bool configure(const RuntimeOptions& options);
};

/// Process initialisation of the runtime: the first call a plug-in makes.
/// Idempotent; any thread.
class VEXO_RUNTIME_API JOXInitializer {
public:
    static void init();
};

} // namespace JOX
