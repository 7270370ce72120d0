#pragma once

#include <string>

namespace JOX {

/// What the MIDI mapping window asks of its program. Called on the UI thread
/// while the window handles input: implementations copy the arguments and
/// defer the work.
class IMidiMappingApp {
public:
    virtual ~IMidiMappingApp();
    virtual void onAddMapping() = 0;
    virtual void onRemoveMapping(int row) = 0;
    virtual void onChannelChanged(int row, const std::string& channel) = 0;
    virtual void onMidiDataChanged(int row, const std::string& number) = 0;
    virtual void onParameterSelected(int row, const std::string& name) = 0;
    /// The window wants the choices of one row.
    virtual void onRequestChannels(int row) = 0;
    virtual void onRequestMidiData(int row) = 0;
    virtual void onRequestParams(int row) = 0;
    /// The user is finished.
    virtual void onDone() = 0;
    virtual void onWorkspaceSelected(int /*row*/, const std::string& /*path*/) {}
    virtual void onOpenOtherWorkspace(int /*row*/) {}
    virtual void onOpenWorkspacePopup(int /*row*/) {}
};

} // namespace JOX
