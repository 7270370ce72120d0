#pragma once
// The product's VST2 wrapper: the kit's wrapper (vst2/kit/vst2_wrapper.h)
// whose chunk restore, on the host's UI thread, does:
//   1. without a component: nothing;
//   2. a chunk the kit's parser refuses (shorter than its header, a negative
//      size, states reaching past its end): an Error line in the log,
//      nothing changed, not even the queued host changes;
//   3. the host's queued parameter changes to the controller, oldest first,
//      between two Info lines;
//   4. the component's setState over a read-only stream of its state, then
//      the controller's setComponentState over the same stream rewound and
//      its setState over the controller state.
// The answer is always 0, as VST2 hosts expect; the preset flag is not used.

#include <vst2/aeffect.h>

#include <vst3/types.h>

namespace Steinberg {
class IPluginFactory;
}

namespace vst2 {
class Vst2Wrapper;
struct WrapperHooks;
} // namespace vst2

namespace JOX::Vst {

/// Makes the wrapper of `componentClassId` of `factory` with the restore
/// above; null when the kit cannot set it up. A vst2::WrapperMaker: bundles
/// hand it to vst2::pluginMain. The host owns the result (effClose).
vst2::Vst2Wrapper* createVst2Wrapper(Steinberg::IPluginFactory* factory, const Steinberg::TUID componentClassId,
                                     int32_t uniqueId, vst2::HostCallback host, vst2::WrapperHooks hooks);

} // namespace JOX::Vst
