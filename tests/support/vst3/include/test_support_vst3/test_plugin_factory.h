#pragma once
// The factory of the project's test plug-ins (header only, for their
// bundles): the test maker, and the processor (sub-category "Fx") and
// controller classes of one test effect. The tests keep their own copy of
// what they expect, so that a slip here shows.

#include <vst3/kit/plugin_factory.h>

namespace vexo::test::vst3 {

inline constexpr const char* kTestVendor = "Lorvenix";
inline constexpr const char* kTestVendorUrl = "https://lorvenix.example";
inline constexpr const char* kTestVendorEmail = "mailto:support@lorvenix.example";

/// A new factory (one reference, the caller's) of the test effect `name`:
/// see Steinberg::makeEffectFactory.
inline Steinberg::CPluginFactory* makeTestPluginFactory(const char* name, const char* version,
                                                        const char* processorClassId,
                                                        Steinberg::CreateFunction createProcessor,
                                                        const char* controllerClassId,
                                                        Steinberg::CreateFunction createController)
{
    return Steinberg::makeEffectFactory({.vendor = kTestVendor,
                                         .url = kTestVendorUrl,
                                         .email = kTestVendorEmail,
                                         .name = name,
                                         .version = version,
                                         .subCategories = "Fx",
                                         .processorClassId = processorClassId,
                                         .createProcessor = createProcessor,
                                         .controllerClassId = controllerClassId,
                                         .createController = createController});
}

} // namespace vexo::test::vst3
