#pragma once
// The MIDI mapping window's connection to its dialog: the holder (setters
// reach only an attached window), the host panel (no boot-log lines, default
// 600 x 500) and the application object whose twelve callbacks run the
// dialog's hooks, deferred to the dialog's event queue.

#include <bridge/library_window_host.h>

#include <views_contract/ijox_midi_mapping_window.h>
#include <views_contract/imidi_mapping_app.h>

#include <functional>
#include <string>
#include <vector>

namespace JOX {

inline void registerApp(IJOXMidiMappingWindow& window, IMidiMappingApp* app)
{
    window.registerMidiMappingApp(app);
}

/// The MIDI mapping window's holder. UI thread.
class DefaultSlintMidiMapping : public TypedWindowHolder<IJOXMidiMappingWindow, IMidiMappingApp> {
public:
    DefaultSlintMidiMapping();

    void setMode(int mode);
    void setTitle(const std::string& title);
    void setMappingRows(const std::vector<IJOXMidiMappingWindow::MidiMappingRow>& rows);
    void setAvailableChannels(int row, const std::vector<std::string>& channels);
    void setAvailableMidiData(int row, const std::vector<std::string>& numbers);
    void setAvailableParams(int row, const std::vector<std::string>& names);
    void setRecentSessions(const std::vector<IJOXMidiMappingWindow::SessionEntry>& sessions);
    void setWorkspacePopupOpen(bool open);
    void setDarkPlugin(bool dark);
};

/// The dialog's panel for the MIDI mapping window.
class SlintMidiMappingHost : public WindowHost<DefaultSlintMidiMapping> {
public:
    SlintMidiMappingHost(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    void setMidiMappingApp(IMidiMappingApp* app) { setApp(app); }
    /// Destroys the window part now (the dialog's destructor).
    void detachSlint() { detachWindow(); }
};

/// The MIDI mapping window's application object: each callback queues its
/// hook with copied arguments on the dialog (nothing without one). UI thread.
class DefaultMidiMappingApp : public IMidiMappingApp {
public:
    explicit DefaultMidiMappingApp(wxWindow* dialog) : dialog_(dialog) {}

    std::function<void()> addMappingHook;
    std::function<void(int)> removeMappingHook;
    std::function<void(int, const std::string&)> channelChangedHook;
    std::function<void(int, const std::string&)> midiDataChangedHook;
    std::function<void(int, const std::string&)> parameterSelectedHook;
    std::function<void(int)> requestChannelsHook;
    std::function<void(int)> requestMidiDataHook;
    std::function<void(int)> requestParamsHook;
    std::function<void()> doneHook;
    std::function<void(int, const std::string&)> workspaceSelectedHook;
    std::function<void(int)> openOtherWorkspaceHook;
    std::function<void(int)> openWorkspacePopupHook;

    void onAddMapping() override;
    void onRemoveMapping(int row) override;
    void onChannelChanged(int row, const std::string& channel) override;
    void onMidiDataChanged(int row, const std::string& number) override;
    void onParameterSelected(int row, const std::string& name) override;
    void onRequestChannels(int row) override;
    void onRequestMidiData(int row) override;
    void onRequestParams(int row) override;
    void onDone() override;
    void onWorkspaceSelected(int row, const std::string& path) override;
    void onOpenOtherWorkspace(int row) override;
    void onOpenWorkspacePopup(int row) override;

private:
    wxWindow* dialog_;
};

} // namespace JOX
