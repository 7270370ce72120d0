#pragma once

#include <plugin_presets/default_preset_manager.h>

namespace JOX {

class IParamContainer;

namespace Vst {
class IStateStream;
}

/// The plug-in state chunk over the host's state stream: the controller's
/// whole project state is exactly the chunk, written from the stream's
/// position, without header or trailer. Calls on one manager must not
/// overlap (the host's UI thread). The stream is lent for one call.
class VST3PresetManager : public DefaultPresetManager {
public:
    /// Restores `container` from `stream`. No stream: true, nothing read.
    /// False when the chunk is damaged or cut short.
    [[nodiscard]] bool loadState(IParamContainer* container, Vst::IStateStream* stream);
    /// Writes the chunk of `container`. False when there is no stream or
    /// the stream refused or shortened a write.
    [[nodiscard]] bool saveState(IParamContainer* container, Vst::IStateStream* stream);

protected:
    bool readBytes(std::uint8_t* buffer, std::size_t count) override;
    bool writeBytes(const std::uint8_t* buffer, std::size_t count) override;

private:
    Vst::IStateStream* stream_ = nullptr; // the call in progress; not owned
};

} // namespace JOX
