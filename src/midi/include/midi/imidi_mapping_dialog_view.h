#pragma once

#include <views_contract/ijox_midi_mapping_window.h>

#include <string>
#include <vector>

namespace JOX {

/// What the MIDI mapping dialog's model shows: the window's setters (through
/// the dialog's window holder) and the dialog's modal warnings. The wx
/// dialog implements it; tests record it. UI thread.
class IMidiMappingDialogView {
public:
    virtual ~IMidiMappingDialogView() = default;
    virtual void setMappingRows(const std::vector<IJOXMidiMappingWindow::MidiMappingRow>& rows) = 0;
    virtual void setAvailableChannels(int row, const std::vector<std::string>& channels) = 0;
    virtual void setAvailableMidiData(int row, const std::vector<std::string>& numbers) = 0;
    virtual void setAvailableParams(int row, const std::vector<std::string>& names) = 0;
    virtual void setRecentSessions(const std::vector<IJOXMidiMappingWindow::SessionEntry>& sessions) = 0;
    virtual void setWorkspacePopupOpen(bool open) = 0;
    /// A modal warning (which the dialog also logs).
    virtual void showWarning(const std::string& text) = 0;
};

} // namespace JOX
