#pragma once
// The MIDI mapping window of VexoManager and VexoHost: the contract's MIDI
// mapping interface over the MidiMappingApp root. Setters write the root
// while it is attached and drop their values otherwise; every list setter
// hands the root a new model (the window rebuilds its rows from it, so no
// refresh changes rows under a click). The root's twelve callbacks go to the
// registered IMidiMappingApp. UI thread only.

#include <views_contract/ijox_midi_mapping_window.h>
#include <views_contract/imidi_mapping_app.h>
#include <views_vxm_view/export.h>
#include <views_vxm_view/library_view.h>
#include <views_vxm_view/midi_mapping_app.h>

#include <string>
#include <vector>

class VXM_VIEW_EXPORT MidiMappingView
    : public JOX::views::LibraryView<JOX::IJOXMidiMappingWindow, JOX::views::MidiMappingApp, JOX::IMidiMappingApp> {
public:
    MidiMappingView();
    ~MidiMappingView() override;

    void registerMidiMappingApp(JOX::IMidiMappingApp* app) override { setApplication(app); }
    void setMode(int mode) override;
    void setTitle(const std::string& title) override;
    void setMappingRows(const std::vector<MidiMappingRow>& rows) override;
    /// The window has one list of each kind: `row` names who asked, and
    /// the new list replaces the one shown whichever row opens it.
    void setAvailableChannels(int row, const std::vector<std::string>& channels) override;
    void setAvailableMidiData(int row, const std::vector<std::string>& numbers) override;
    void setAvailableParams(int row, const std::vector<std::string>& names) override;
    void setRecentSessions(const std::vector<SessionEntry>& sessions) override;
    void setWorkspacePopupOpen(bool open) override;
    void setDarkPlugin(bool dark) override;

private:
    void wireCallbacks() override;
};
