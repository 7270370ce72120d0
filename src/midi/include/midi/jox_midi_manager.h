#pragma once

#include <midi/imidi_input.h>
#include <midi/jox_midi_config.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace JOX {

/// The MIDI mapping engine: the table of mappings (kept in
/// "config/joxsa_midi.config" below the data folder), every MIDI input port
/// of the machine opened for reading, and the matching of incoming messages
/// against the table. It never acts on an event itself: the manage page polls
/// it and applies what it returns; the MIDI mapping dialog edits the table
/// and saves it.
///
/// At most one mapping per (status byte, data byte); storing under a taken
/// key replaces the earlier mapping. Channels and message types are 0..15
/// where a range is checked; users see channels 1..16.
///
/// Threads: UI thread only; no lock. The input system's own threads only
/// queue messages that `pollEvents` drains.
class JOXMidiManager {
public:
    static constexpr std::uint8_t CONTROL_CHANGE = 11; ///< parameter mappings, data 0..127
    static constexpr std::uint8_t PROGRAM_CHANGE = 12; ///< workspace mappings, data 0..119

    /// The data folder's mapping file, and RtMidi with the configured API
    /// (<midi/midi_api.h>) unless an input override is set.
    JOXMidiManager();
    /// A mapping file of the caller's and an input system of its own (tests,
    /// programs that feed MIDI by hand).
    JOXMidiManager(std::string filePath, std::shared_ptr<IMidiInputSystem> inputs);
    /// Closes the ports still open.
    virtual ~JOXMidiManager();

    JOXMidiManager(const JOXMidiManager&) = delete;
    JOXMidiManager& operator=(const JOXMidiManager&) = delete;

    /// Loads the mapping file into the table (not cleared first) and opens
    /// every input port. False when already initialised (nothing done), when
    /// there is no input port (the table is loaded all the same, so the
    /// dialog can edit and save it), and when the MIDI layer fails on the
    /// way (the ports opened before the failure stay open and are polled;
    /// the engine stays not initialised).
    virtual bool init();
    /// Closes every open port. The initialised flag stays.
    virtual void closePorts();
    /// Takes every pending message from each port (up to
    /// `maxMessagesPerPort`), in port order, and returns an event for each
    /// one that hits a mapping of its own kind: a 3-byte message a parameter
    /// mapping (value = byte 2), a 2-byte message a workspace mapping. A MIDI
    /// error stops the poll; the events gathered until then are returned.
    std::deque<JOXMidiEvent> pollEvents();
    /// A port that floods cannot hold up the UI thread for longer.
    static constexpr std::size_t maxMessagesPerPort = 1024;
    /// Every mapping of element `oldId` moves to `newId`; nothing is saved.
    virtual void changeElementId(std::uint32_t oldId, std::uint32_t newId);

    /// Stores a parameter mapping under (msgType << 4 | channel, data),
    /// replacing. Nothing when channel or msgType is above 15.
    void addParameterMapping(std::uint8_t channel, std::uint8_t msgType, std::uint8_t data, std::uint32_t elementId,
                             std::uint8_t parameterId, std::uint16_t guiIndex, int mapping);
    /// Stores a workspace mapping under (msgType << 4 | channel, data),
    /// replacing. Nothing when channel or msgType is above 15.
    void addWorkspaceMapping(std::uint8_t channel, std::uint8_t msgType, std::uint8_t data, std::string presetPath,
                             std::uint16_t guiIndex);
    /// Erases the mapping under that key, if any (range-checked as above).
    void removeMapping(std::uint8_t channel, std::uint8_t msgType, std::uint8_t data);
    /// Erases the first mapping, in ascending status order, at data byte
    /// `data` with that element and parameter.
    void removeParameterMapping(std::uint8_t data, std::uint32_t elementId, std::uint8_t parameterId);
    /// Erases the first mapping, in data order, under that status (not
    /// range-checked) with that element and parameter.
    void removeParameterMappingInChannel(std::uint8_t channel, std::uint8_t msgType, std::uint32_t elementId,
                                         std::uint8_t parameterId);
    /// Sets the row position of an existing mapping (range-checked as above).
    void setGuiIndex(std::uint8_t channel, std::uint8_t msgType, std::uint8_t data, std::uint16_t guiIndex);

    /// True when a mapping is stored under (msgType << 4 | channel, data).
    bool hasMapping(std::uint8_t channel, std::uint8_t msgType, std::uint8_t data) const;

    /// Copies of the element's mappings keyed by row position; of two with
    /// the same position the later in (status, data) order wins.
    std::map<std::uint16_t, JOXMidiConfig> getElementMappings(std::uint32_t elementId) const;
    /// The same for every workspace mapping.
    std::map<std::uint16_t, JOXMidiConfig> getWorkspaceMappings() const;

    /// Channels 0..15 ascending that still have a free data value for
    /// `msgType`; `currentChannel` is always listed.
    std::vector<std::uint8_t> getFreeChannels(std::uint8_t msgType, std::uint8_t currentChannel) const;
    /// Data values ascending (0..119 for program change, else 0..127) that no
    /// mapping under that status uses; `currentData` counts as free.
    std::vector<std::uint8_t> getFreeMidiData(std::uint8_t channel, std::uint8_t msgType,
                                              std::uint8_t currentData) const;
    /// The first free (channel, data) pair, channels in order; false (and the
    /// outputs untouched) when every pair is taken.
    bool findFreeSlot(std::uint8_t msgType, std::uint8_t& channel, std::uint8_t& data) const;

    /// Replaces the mapping file atomically with the table, one line per
    /// mapping in (status, data) order. False, with the old file kept, when
    /// it cannot be written.
    [[nodiscard]] bool save();

    /// The MIDI input that engines made by the default constructor from now
    /// on read instead of RtMidi (tests of code that embeds an engine feed it
    /// through a `MemoryMidiInputSystem`); null restores RtMidi. Engines
    /// already made keep theirs. Set it before the engines are made, on the
    /// thread that makes them.
    static void setInputOverride(std::shared_ptr<IMidiInputSystem> inputs);

    /// Number of values a data byte may take for `msgType` (120 or 128).
    static unsigned dataCount(std::uint8_t msgType);

    bool isInitialized() const { return initialized_; }
    std::size_t openPortCount() const { return ports_.size(); }
    /// Every mapping in (status, data) order.
    std::vector<JOXMidiConfig> allMappings() const;
    const std::string& filePath() const { return filePath_; }

private:
    using DataTable = std::map<std::uint8_t, JOXMidiConfig>;

    /// How one line of the mapping file was taken.
    enum class LineReading { Kept, KeptWithoutBadFields, Ignored };

    void load();
    LineReading parseLine(const std::string& line);
    void openAllPorts(unsigned count);
    const DataTable* dataTable(std::uint8_t status) const;
    /// Takes one pending message of `port` (its event, when it hits a
    /// mapping, into `events`); false when none was pending.
    bool takeOneMessage(IMidiInputPort& port, std::deque<JOXMidiEvent>& events);

    std::map<std::uint8_t, DataTable> table_;
    std::vector<std::unique_ptr<IMidiInputPort>> ports_;
    bool initialized_ = false;
    std::string filePath_;
    std::shared_ptr<IMidiInputSystem> inputs_;
};

} // namespace JOX
