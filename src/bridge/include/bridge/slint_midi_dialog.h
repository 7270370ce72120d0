#pragma once

#include <midi/imidi_mapping_dialog_view.h>

#include <wx/dialog.h>

#include <cstdint>
#include <memory>
#include <string>

namespace JOX {

class DefaultMidiMappingApp;
class IManageApp;
class JOXMidiManager;
class MidiMappingModel;
class SlintMidiMappingHost;

/// The modal dialog in which the user edits the MIDI engine's mappings: the
/// MIDI mapping window embedded in it, its callbacks answered by the
/// dialog's model (rows, choices, warnings). Parameter mode maps control
/// changes to one element's parameters, workspace mode program changes to
/// session files. Every edit reaches the engine's table at once; the file is
/// written only when the window reports it is done (a write that fails
/// warns and keeps the dialog open). The title bar's close box ends it
/// without saving.
///
/// The manage page makes it with its top-level window, its engine, itself
/// as the source of parameter names and recent sessions (may be null), and
/// the dark-theme flag; calls one of the open operations, then ShowModal,
/// and deletes it afterwards. UI thread.
class SlintMidiDialog : public wxDialog, private IMidiMappingDialogView {
public:
    SlintMidiDialog(wxWindow* parent, JOXMidiManager* midiManager, IManageApp* manageApp, bool darkPlugin);
    ~SlintMidiDialog() override;

    void openParameterMapping(std::uint32_t elementId);
    void openWorkspaceMapping();

    SlintMidiMappingHost* host() const { return host_; }
    const MidiMappingModel& model() const { return *model_; }

private:
    void createHost();
    void installHooks();
    void done();
    void openOtherWorkspace(int row);

    void setMappingRows(const std::vector<IJOXMidiMappingWindow::MidiMappingRow>& rows) override;
    void setAvailableChannels(int row, const std::vector<std::string>& channels) override;
    void setAvailableMidiData(int row, const std::vector<std::string>& numbers) override;
    void setAvailableParams(int row, const std::vector<std::string>& names) override;
    void setRecentSessions(const std::vector<IJOXMidiMappingWindow::SessionEntry>& sessions) override;
    void setWorkspacePopupOpen(bool open) override;
    void showWarning(const std::string& text) override;

    IManageApp* manageApp_;
    SlintMidiMappingHost* host_ = nullptr;
    std::unique_ptr<DefaultMidiMappingApp> mappingApp_;
    std::unique_ptr<MidiMappingModel> model_;
    bool darkPlugin_;
};

} // namespace JOX
