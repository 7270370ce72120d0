#pragma once
// What a plug-in module supplies to the entry points (vexo_aax_entry), and
// the host services the entry points keep between start-up and shut-down.

#include <aax/host.h>

/// Fills the plug-in definition; the product's description.
AAX::Result GetEffectDescriptions(AAX_ICollection* collection);

namespace AAX::Module {
/// The module's start-up and shut-down work, run by ACFStartup and
/// ACFShutdown.
void startup();
void shutdown();
} // namespace AAX::Module

namespace AAX {
/// The host's services kept from ACFStartup to ACFShutdown; null outside.
AAX_IHostServices* hostServices();
void setHostServices(AAX_IHostServices* services);
/// Reports a failed condition to the host's services (dropped without).
void reportAssertion(const char* condition, const char* file, int line);
} // namespace AAX

/// Reports `condition` as failed when `expression` is false.
#define AAX_ASSERT_REPORT(expression, condition) \
    do { \
        if (!(expression)) \
            ::AAX::reportAssertion(condition, __FILE__, __LINE__); \
    } while (false)
