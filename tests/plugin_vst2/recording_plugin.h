#pragma once
// A plug-in made in the test process whose two halves write down, in
// order, what a VST2 wrapper asks of them. Its states are text:
//   processor state: any bytes, kept as they are;
//   controller state: "id=value;id=value..." (values applied in order).

#include <vst3/iplugin_factory.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace vexo::test::vst2_plugin {

/// The three parameters, in the controller's order (VST2 indices 0, 1, 2).
inline constexpr unsigned kParamIds[] = {10, 20, 30};

/// What the halves were asked, on the host's UI thread only.
struct Recorder {
    /// "param <id>=<value>", "processor state '<bytes>'", "controller
    /// component state '<bytes>'", "controller state '<bytes>'", in call
    /// order; values as %g.
    std::vector<std::string> calls;
    /// Every setParamNormalized, in order.
    std::vector<std::pair<unsigned, double>> params;
    /// How many setParamNormalized calls were recorded, counted after each
    /// is written down: a test on another thread waits on it.
    std::atomic<int> paramCount{0};
};

/// The factory of the recording processor and its controller, both
/// writing into `recorder` (which outlives every instance). One reference,
/// the caller's.
Steinberg::IPluginFactory* makeFactory(Recorder& recorder);

/// The processor's class id.
void processorClassId(Steinberg::TUID out);

} // namespace vexo::test::vst2_plugin
