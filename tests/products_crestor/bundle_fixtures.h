#pragma once
// What the tests of the product's plug-in files share: where the builds
// are, the processor's class id, and the lines the loaded library leaves in
// this process's data folder.

#include <test_support_vst3/test_host.h>

#include <string>
#include <vector>

namespace vexo::test::crestor {

/// The VST3-only bundle, the VST3-and-VST2 bundle and its VST2 copy.
inline const std::string kVst3Bundle = VEXO_TEST_CRESTOR_VST3_BUNDLE;
inline const std::string kVst2Bundle = VEXO_TEST_CRESTOR_VST2_BUNDLE;
inline const std::string kVst2File = VEXO_TEST_CRESTOR_VST2_FILE;

/// The product's audio processor class id, its 16 bytes as hosts pass it.
std::vector<Steinberg::int8> processorClass();

/// How often the library started (its first boot line) so far in this
/// process's data folder.
std::size_t startCount();
/// How often the library ended ("Module vtCrestor UNLOADED" in its log).
std::size_t endCount();

} // namespace vexo::test::crestor
