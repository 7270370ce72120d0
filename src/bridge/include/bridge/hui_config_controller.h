#pragma once

#include <host/workspace_files.h>
#include <views_contract/ijox_controller_window.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace JOX {

/// One controlled unit of the external-controller server.
struct HUIUnitMapping {
    static constexpr const char* noPort = "Set port";
    std::string midiIn = noPort;
    std::string midiOut = noPort;
    std::string fromDaw = noPort;
    std::string toDaw = noPort;
    std::string protocol = "HUI"; ///< "HUI" or "Mackie Control"
    bool enabled = true;          ///< kept in memory only
    /// Further columns of the file row, written back unchanged.
    std::vector<std::string> extra;
    bool operator==(const HUIUnitMapping&) const = default;
};

/// What the controller window edits for the external-controller server: the
/// server mode (0 or 1) and the two learnt function keys in the user
/// configuration, and one row per unit in "config/joxsa_hui.config" (one
/// line per row, columns midiIn, midiOut, fromDaw, toDaw, protocol and any
/// extra ones joined by "|,|"; the enabled flag is not stored: rows read
/// from the file start disabled, added rows enabled). Row indexes out of
/// range are ignored.
///
/// A learn tells the server which key to learn through the learn key and
/// polls it on a thread of its own until the server (or `stopMidiLearn`)
/// sets it back to 0; the thread then writes 0 and calls the completion,
/// on that thread, with the two key texts. A new learn, `stopMidiLearn` and
/// the destructor end and join a running learn thread first.
///
/// Threads: the UI thread, except the learn thread described above. The
/// completion must not call back into this object's learn operations.
class HUIConfigController {
public:
    using LearnFinished = std::function<void(const std::string& dawKey, const std::string& trimKey)>;

    /// `pollPeriod`: how often the learn thread reads the learn key.
    explicit HUIConfigController(std::chrono::milliseconds pollPeriod = std::chrono::milliseconds(100));
    /// Saves the rows and joins a learn thread.
    ~HUIConfigController();
    HUIConfigController(const HUIConfigController&) = delete;
    HUIConfigController& operator=(const HUIConfigController&) = delete;

    /// Reads the mode (2, a client mode that no longer exists, and any
    /// other value than 0 and 1 give 0) and the rows of the slot file.
    void load();
    /// Writes the rows; false when the file cannot be written (the rows stay
    /// in memory).
    bool save();
    /// Writings of the slot file that succeeded so far.
    int saves() const { return saves_; }

    /// Clamped to 0..1; written to the user file only when it changes.
    void setMode(int mode);
    int mode() const { return mode_; }
    const std::vector<HUIUnitMapping>& rows() const { return rows_; }

    /// The rows for the window: "UNIT_01".. "UNIT_09", "UNIT_10".., the
    /// five texts, enabled, and portSet (midiIn is not "Set port").
    std::vector<IJOXControllerWindow::MappingEntry> getMappingEntries() const;
    /// Appends a row of unset ports, "HUI", enabled; not saved.
    void addMapping();
    /// Erases the row and saves.
    void removeMapping(int row);
    /// Sets "midiIn", "midiOut", "fromDaw", "toDaw" or "protocol" of the row
    /// (any other key sets nothing) and saves.
    void setMappingField(int row, const std::string& key, const std::string& value);
    /// Flips the row's enabled flag; not saved.
    void toggleMappingEnabled(int row);

    std::string getDawToggleKeyText() const;
    std::string getTrimToggleKeyText() const;
    void clearDawToggleKey();
    void clearTrimToggleKey();
    /// The machine's MIDI port names without their trailing numbers.
    std::vector<std::string> getMidiInPorts() const;
    std::vector<std::string> getMidiOutPorts() const;
    std::vector<std::string> getProtocols() const { return {"HUI", "Mackie Control"}; }

    void learnDawToggleKey(LearnFinished finished);
    void learnTrimToggleKey(LearnFinished finished);
    /// Ends a learn; its thread still writes 0 and reports once.
    void stopMidiLearn();
    bool isLearning() const { return learning_; }

    /// The row a slot-file line's columns give: a missing column is empty,
    /// an empty protocol "HUI", columns past the fifth extra; disabled.
    static HUIUnitMapping rowFromColumns(const std::vector<std::string>& columns);
    /// The columns a row is written as: the five texts, then the extra ones.
    static std::vector<std::string> columnsOf(const HUIUnitMapping& row);

private:
    void openStore();
    void learn(int learnValue, LearnFinished finished);
    void endLearnThread();
    void learnLoop();

    const std::chrono::milliseconds pollPeriod_;
    VariableConfigManager store_;
    bool storeOpen_ = false;
    int saves_ = 0;
    int mode_ = 0;
    std::vector<HUIUnitMapping> rows_;
    std::shared_ptr<std::thread> learnThread_;
    std::atomic<bool> learning_{false};
    LearnFinished finished_;
};

} // namespace JOX
