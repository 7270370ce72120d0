#pragma once

namespace Steinberg {
class IPlugView;
namespace Vst {
class EditController;
}
} // namespace Steinberg

namespace JOX {

/// The window type of the product's editor window (the 16-strip summing
/// front panel).
inline constexpr int MeldraWindowType = 14;

/// Builds the product's editor for one opening: the VST3 view over the
/// editor host, a new window of the window library, and the product's
/// widget proxy, wired together. The only place that chooses the proxy.
class SlintInitializer {
public:
    /// A new view (one reference, the caller's) for `controller`, which must
    /// also be the controller core (else an ERROR line and null).
    /// `pluginType` 0 makes the mono layout. Host's UI thread.
    static Steinberg::IPlugView* getVSTGUI(int pluginType, Steinberg::Vst::EditController* controller);
};

} // namespace JOX
