#pragma once

#include <core/logger/logger_jox.h>
#include <unit/simple_seq_generator.h>

#include <cstdint>

#if defined(VEXO_RUNTIME_BUILD)
#define VEXO_RUNTIME_API __attribute__((visibility("default")))
#else
#define VEXO_RUNTIME_API
#endif

// An entry point compiled into the calling module, so that what it hands the
// runtime is the caller's own (never another module's copy of the function).
#define VEXO_RUNTIME_CALLER_SIDE [[gnu::visibility("hidden")]]

namespace JOX {

class IApplicationManager;
class IConnectionManager;

/// Entry points of the unit runtime. Any thread.
///
/// The runtime carries its own copies of the core and messaging libraries.
/// The entry points a program starts with (`getConnectionManager`,
/// `VexoContextExt::getConnectionManagerExt`, `VexoContextExt::configure`,
/// `JOXInitializer::init`) first hand it the caller's default logger and
/// sequence counter: the runtime's log lines then reach the program's log,
/// and its own requests take their numbers from the program's one sequence.
/// The first module to call is kept; it stays loaded until the process ends.
class VEXO_RUNTIME_API VexoContext {
public:
    /// The process's connection manager (never null here; callers still
    /// check). Not owned by the caller.
    VEXO_RUNTIME_CALLER_SIDE static IConnectionManager* getConnectionManager()
    {
        joinCaller();
        return connectionManager();
    }
    /// A fresh element ID for a plug-in instance's unit link; never one of a
    /// unit, never one still in use.
    static std::uint32_t createElementId();
    /// Returns an element ID from `createElementId`; unknown IDs are ignored.
    static void destroyElementId(std::uint32_t elementId);
    /// The application manager (no operation is used on it).
    static IApplicationManager* getApplicationManager();

    /// Hands the runtime the calling module's logger and sequence counter
    /// (see above); a no-op once a module's objects are adopted.
    VEXO_RUNTIME_CALLER_SIDE static void joinCaller()
    {
        adoptProcessObjects(LoggerJOX::getInstance(), SimpleSeqGenerator::getInstance());
    }
    /// Adopts `logger` and `sequence` unless objects are adopted already, they
    /// are the runtime's own, or their module cannot be kept loaded.
    static void adoptProcessObjects(LoggerJOX* logger, SimpleSeqGenerator* sequence);

private:
    static IConnectionManager* connectionManager();
};

} // namespace JOX
