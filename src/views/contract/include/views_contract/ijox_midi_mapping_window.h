#pragma once

#include <views_contract/ijox_library_window.h>

#include <string>
#include <vector>

namespace JOX {

class IMidiMappingApp;
class IPluginLogDelegate;

/// The MIDI mapping window (vxm_view): rows of MIDI channel and number
/// against a plug-in parameter (parameter mode) or a session (workspace
/// mode).
class IJOXMidiMappingWindow : public IJOXLibraryWindow {
public:
    /// One row of the window.
    struct MidiMappingRow {
        std::string channel;       ///< MIDI channel, 1-based, as text
        std::string midiData;      ///< controller or program number, as text
        std::string param;         ///< name of the mapped parameter (parameter mode)
        std::string workspacePath; ///< session file of the row (workspace mode)
        std::string workspaceName; ///< session name shown (file name without extension)
        bool operator==(const MidiMappingRow&) const = default;
    };

    /// One session of the workspace popup. Mind the order: name comes first,
    /// unlike `IJOXStarterWindow::RecentSession`.
    struct SessionEntry {
        std::string name;
        std::string path;
        std::string lastModified;
        bool operator==(const SessionEntry&) const = default;
    };

    ~IJOXMidiMappingWindow() override;

    virtual void registerLogManager(IPluginLogDelegate* delegate) = 0;
    virtual void registerMidiMappingApp(IMidiMappingApp* app) = 0;
    virtual void runStandaloneEventLoop() = 0;
    virtual void quitStandaloneEventLoop() = 0;
    virtual NativeWindow getHWND() = 0;
    /// 0 parameter mapping, 1 workspace mapping.
    virtual void setMode(int /*mode*/) {}
    virtual void setTitle(const std::string& /*title*/) {}
    /// Replaces the rows.
    virtual void setMappingRows(const std::vector<MidiMappingRow>& /*rows*/) {}
    /// Choices offered for one row.
    virtual void setAvailableChannels(int /*row*/, const std::vector<std::string>& /*channels*/) {}
    virtual void setAvailableMidiData(int /*row*/, const std::vector<std::string>& /*numbers*/) {}
    virtual void setAvailableParams(int /*row*/, const std::vector<std::string>& /*names*/) {}
    /// Sessions of the workspace popup.
    virtual void setRecentSessions(const std::vector<SessionEntry>& /*sessions*/) {}
    virtual void setWorkspacePopupOpen(bool /*open*/) {}
    /// Dark colours (for dark plug-ins).
    virtual void setDarkPlugin(bool /*dark*/) {}
};

} // namespace JOX
