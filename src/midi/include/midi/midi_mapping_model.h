#pragma once

#include <midi/imidi_mapping_dialog_view.h>
#include <midi/jox_midi_manager.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace JOX {

/// The MIDI mapping dialog without its toolkit: the rows it shows, kept in
/// step with the engine's table (every edit reaches the engine at once, each
/// mapping's row position equal to its row), the choices it offers per row,
/// and the warnings it gives. Parameter mode maps control changes to the
/// parameters of one element; workspace mode maps program changes to session
/// files. The file is written only by `done`.
///
/// Threads: UI thread only (the window's callbacks arrive deferred there).
class MidiMappingModel {
public:
    /// Shown when a parameter mapping is asked for a unit that offers no
    /// parameter (no plug-in stands for it).
    static constexpr const char* noParametersWarning =
        "This unit has no plug-in, so it has no parameters to map to MIDI.";
    static constexpr int parameterMode = 0;
    static constexpr int workspaceMode = 1;

    /// One row: channel 0..15 (shown 1..16), controller or program number,
    /// the parameter (parameter mode; 0 in workspace rows) and the session
    /// file (workspace mode).
    struct Row {
        std::uint8_t channel = 0;
        std::uint8_t data = 0;
        std::uint8_t parameterId = 0;
        std::string path;
        bool operator==(const Row&) const = default;
    };

    /// Neither is owned; both must outlive the model.
    MidiMappingModel(JOXMidiManager& engine, IMidiMappingDialogView& view);

    /// Where the session list of workspace mode comes from (the manage
    /// page's recent sessions, newest first); none: an empty list.
    void setRecentSessionSource(std::function<std::vector<std::string>()> source);

    /// Parameter mode for `elementId` with its parameters' names (by ID);
    /// loads and shows the element's rows.
    void openParameterMapping(std::uint32_t elementId, std::map<std::uint32_t, std::string> parameterNames);
    /// Workspace mode; loads and shows the rows and sends the sessions.
    void openWorkspaceMapping();

    // The window's callbacks. A row outside 0..rows - 1 is ignored.
    void addMapping();
    void removeMapping(int row);
    /// `text` is the 1-based channel. Refused with a warning, the row kept,
    /// when another mapping already holds the new channel with the row's
    /// number; a channel outside 1..16 is ignored.
    void changeChannel(int row, const std::string& text);
    void changeMidiData(int row, const std::string& text);
    void selectParameter(int row, const std::string& name);
    void sendAvailableChannels(int row);
    void sendAvailableMidiData(int row);
    void sendAvailableParams(int row);
    /// A negative row adds the pending workspace row of the last add.
    void selectWorkspace(int row, const std::string& path);
    void sendRecentSessions();
    /// Saves the mapping file. False (after a warning) when it cannot be
    /// written: the dialog then stays open.
    [[nodiscard]] bool done();

    int mode() const { return mode_; }
    std::uint32_t elementId() const { return elementId_; }
    const std::vector<Row>& rows() const { return rows_; }
    /// The parameter's name, "UNKNOWN" when the element has none of that ID.
    std::string parameterName(std::uint32_t id) const;
    /// The element's parameters that no row maps (matched by name), keeping
    /// the one named `keep`.
    std::map<std::uint32_t, std::string> freeParameters(const std::string& keep) const;

    /// The session list entries of `paths`: file name without extension,
    /// the path, the file's modification time in local time
    /// ("%Y-%m-%d %H:%M:%S", empty when it is no regular file); newest
    /// first, undated last.
    static std::vector<IJOXMidiMappingWindow::SessionEntry> sessionEntries(const std::vector<std::string>& paths);

private:
    std::uint8_t type() const;
    bool validRow(int row) const { return row >= 0 && static_cast<std::size_t>(row) < rows_.size(); }
    void loadRows();
    void pushRows();
    void addRowMapping(const Row& row, std::uint16_t guiIndex);
    void addParameterRow();

    JOXMidiManager& engine_;
    IMidiMappingDialogView& view_;
    std::function<std::vector<std::string>()> recentSessions_;
    int mode_ = parameterMode;
    std::uint32_t elementId_ = JOXMidiConfig::noElement;
    std::map<std::uint32_t, std::string> parameterNames_;
    std::vector<Row> rows_;
    std::uint8_t pendingChannel_ = 0;
    std::uint8_t pendingData_ = 0;
};

} // namespace JOX
