#pragma once

#include <views_contract/ijox_library_window.h>

#include <string>
#include <vector>

namespace JOX {

class IControllerApp;
class IPluginLogDelegate;

/// The external-controller window (vxm_view): the controller mode, the
/// learnt toggle keys and the matrix of units against MIDI ports.
class IJOXControllerWindow : public IJOXLibraryWindow {
public:
    /// One unit row of the mapping matrix. Its five texts are named "midiIn",
    /// "midiOut", "fromDaw", "toDaw" and "protocol" in
    /// `IControllerApp::onMappingFieldChanged`.
    struct MappingEntry {
        std::string unitName; ///< "UNIT_" and the row number from 1, two digits at least
        std::string midiIn;   ///< MIDI input port name
        std::string midiOut;  ///< MIDI output port name
        std::string fromDaw;  ///< virtual port name from the DAW
        std::string toDaw;    ///< virtual port name to the DAW
        std::string protocol; ///< controller protocol of the row
        bool enabled = false; ///< shown as enabled
        bool portSet = false; ///< a MIDI input port has been chosen
        bool operator==(const MappingEntry&) const = default;
    };

    ~IJOXControllerWindow() override;

    virtual void registerLogManager(IPluginLogDelegate* delegate) = 0;
    virtual void registerControllerApp(IControllerApp* app) = 0;
    virtual void runStandaloneEventLoop() = 0;
    virtual void quitStandaloneEventLoop() = 0;
    virtual NativeWindow getHWND() = 0;
    /// The selected controller mode (the HUI server mode).
    virtual void setMode(int /*mode*/) {}
    virtual void setDawToggleKey(const std::string& /*text*/) {}
    virtual void setTrimToggleKey(const std::string& /*text*/) {}
    /// Replaces the mapping matrix.
    virtual void setMappingEntries(const std::vector<MappingEntry>& /*entries*/) {}
    virtual void setMidiPortsIn(const std::vector<std::string>& /*names*/) {}
    virtual void setMidiPortsOut(const std::vector<std::string>& /*names*/) {}
    virtual void setProtocols(const std::vector<std::string>& /*names*/) {}
    /// Shows or hides the MIDI-learn prompt; `prompt` names the key being
    /// learnt ("TOGGLE DAW", "TOGGLE FADER/TRIM") or is empty.
    virtual void setMidiLearnActive(bool /*active*/, const std::string& /*prompt*/) {}
};

} // namespace JOX
