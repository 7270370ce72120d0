/*
 * Keeps the MIDI mappings in a two-level map, status byte first and data byte second, and turns
 * incoming messages into events by looking them up there. init fills the table from the mapping
 * file and then opens the input ports; pollEvents drains those ports and matches what arrives; the
 * editing methods change the table in memory, and save writes it back. Each mapping repeats the
 * key it is stored under, and the two must agree, because save writes only the mapping and
 * parseLine derives the key from it.
 */
#include <midi/jox_midi_manager.h>

#include <midi/mapping_line.h>
#include <midi/midi_api.h>
#include <midi/rtmidi_input_system.h>

#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>

#include <exception>
#include <utility>

namespace JOX {
namespace {

constexpr const char* mappingFile = "config/joxsa_midi.config";
// Far beyond any real table (65,536 keys of about 150 bytes); a larger file
// is not ours and is not read into memory.
constexpr long long maxFileBytes = 16LL * 1024 * 1024;

// The static inside the function is built at the first call, so an override can be set even during
// another file's static initialisation.
std::shared_ptr<IMidiInputSystem>& inputOverride()
{
    static std::shared_ptr<IMidiInputSystem> inputs;
    return inputs;
}

std::shared_ptr<IMidiInputSystem> defaultInputs()
{
    if (inputOverride())
        return inputOverride();
    return std::make_shared<RtMidiInputSystem>(configuredMidiApi());
}

bool inRange(std::uint8_t channel, std::uint8_t msgType)
{
    return channel <= 15 && msgType <= 15;
}

// Type 11 on channel 2 gives 176 | 2 = 178. Both values must be 0..15: channel 16 with type 12
// would give 192 | 16 = 208, the status of type 13 on channel 0. The methods that change the table
// by full key check inRange first.
std::uint8_t statusOf(std::uint8_t channel, std::uint8_t msgType)
{
    return static_cast<std::uint8_t>((msgType << 4) | channel);
}

} // namespace

JOXMidiManager::JOXMidiManager()
    : JOXMidiManager(PathManager::getInstance()->getPath(mappingFile), defaultInputs())
{
}

void JOXMidiManager::setInputOverride(std::shared_ptr<IMidiInputSystem> inputs)
{
    inputOverride() = std::move(inputs);
}

JOXMidiManager::JOXMidiManager(std::string filePath, std::shared_ptr<IMidiInputSystem> inputs)
    : filePath_(std::move(filePath)), inputs_(std::move(inputs))
{
}

// Members are destroyed in reverse order of declaration, so inputs_ is released before ports_. A
// port must therefore be able to close without relying on this engine's hold on its input system.
JOXMidiManager::~JOXMidiManager() = default;

bool JOXMidiManager::init()
{
    if (initialized_) {
        JOX_LOG(LogLevel::Error, "MIDI engine already initialized!");
        return false;
    }
    // Comes before anything that can fail in the MIDI layer, so the mappings can be edited on a
    // machine without ports.
    load();
    try {
        const unsigned count = inputs_->portCount();
        if (count == 0) {
            JOX_LOG(LogLevel::Warning, "No ports available! Midi mapping won't work.");
            return false;
        }
        openAllPorts(count);
    } catch (const MidiInputError& error) {
        // The ports opened so far stay and are polled; the caller learns that
        // MIDI is not fully working.
        JOX_LOG(LogLevel::Error, "Exception: " << error.what());
        return false;
    }
    // Reached only when every port was opened. After any earlier return the flag is still false,
    // and another call reads the file into the table again.
    initialized_ = true;
    return true;
}

void JOXMidiManager::openAllPorts(unsigned count)
{
    for (unsigned index = 0; index < count; ++index)
        ports_.push_back(inputs_->openPort(index));
}

void JOXMidiManager::closePorts()
{
    // Dropping the owning pointers is what closes the ports. Later polls find no port and return
    // nothing, and after a successful init the flag keeps init from opening them again.
    ports_.clear();
}

std::deque<JOXMidiEvent> JOXMidiManager::pollEvents()
{
    std::deque<JOXMidiEvent> events;
    try {
        // Every message waiting: a fader moved fast must end on its last
        // value, which one message per poll would reach late or, once the
        // port's queue was full, never.
        for (const auto& port : ports_) {
            // Counted per port, and messages without a mapping count too. What is left beyond the
            // limit waits in the port's queue for the next poll, and the next port still gets its
            // turn.
            std::size_t taken = 0;
            while (taken < maxMessagesPerPort && takeOneMessage(*port, events))
                ++taken;
        }
    } catch (const MidiInputError& error) {
        JOX_LOG(LogLevel::Error, "MIDI Exception: " << error.what());
    }
    return events;
}

// The return value tells the loop in pollEvents whether to go on, not whether a mapping was hit:
// messages that are too long or match nothing return true, or they would hold back those queued
// behind them. As an example, the bytes 178, 7, 100 look up status 178 and data 7; a parameter
// mapping there gives an event with value 100, while a workspace mapping gives none because the
// message has three bytes.
bool JOXMidiManager::takeOneMessage(IMidiInputPort& port, std::deque<JOXMidiEvent>& events)
{
    std::vector<std::uint8_t> bytes;
    double stamp = 0.0;
    port.takeMessage(bytes, stamp);
    if (bytes.empty())
        return false;
    JOX_LOG(LogLevel::Info, "stamp = " << stamp);
    if (bytes.size() > 3)
        return true;
    // Keeps a one-byte message from being read past its end. Such a message never yields an event,
    // since the kinds below ask for exactly two or three bytes.
    const std::uint8_t data = bytes.size() > 1 ? bytes[1] : JOXMidiConfig::noData;
    const DataTable* mappings = dataTable(bytes[0]);
    if (mappings == nullptr)
        return true;
    const auto hit = mappings->find(data);
    if (hit == mappings->end())
        return true;
    const JOXMidiConfig& mapping = hit->second;
    // A mapping answers only messages of its own kind: program changes have
    // two bytes, control changes three.
    if (mapping.getConfigType() == JOXMidiConfig::typeWorkspace && bytes.size() == 2)
        events.emplace_back(mapping, std::uint8_t(255));
    else if (mapping.getConfigType() == JOXMidiConfig::typeParameter && bytes.size() == 3)
        events.emplace_back(mapping, bytes[2]);
    return true;
}

// Null means that nothing was ever stored under the status. A table emptied by removals stays in
// place, so callers must treat a non-null but empty result the same way. The pointer stays good
// while other statuses are added, because std::map does not move its elements.
const JOXMidiManager::DataTable* JOXMidiManager::dataTable(std::uint8_t status) const
{
    const auto found = table_.find(status);
    return found == table_.end() ? nullptr : &found->second;
}

// The element is not part of the key, so the mappings can be changed in place. If newId already
// has mappings, both sets belong to it afterwards, and equal row positions then hide one another
// in getElementMappings.
void JOXMidiManager::changeElementId(std::uint32_t oldId, std::uint32_t newId)
{
    for (auto& [status, mappings] : table_)
        for (auto& [data, mapping] : mappings)
            if (mapping.getElementId() == oldId)
                mapping.setElementId(newId);
}

void JOXMidiManager::addParameterMapping(std::uint8_t channel, std::uint8_t msgType, std::uint8_t data,
                                         std::uint32_t elementId, std::uint8_t parameterId, std::uint16_t guiIndex,
                                         int mapping)
{
    if (!inRange(channel, msgType))
        return;
    const std::uint8_t status = statusOf(channel, msgType);
    // The subscripts create the table for the status when it is the first mapping there, and the
    // assignment replaces whatever the key held. The same status and data go into the mapping to
    // keep it in agreement with its key.
    table_[status][data] = JOXMidiConfig(elementId, parameterId, std::string(), mapping, JOXMidiConfig::typeParameter,
                                         guiIndex, status, data);
}

void JOXMidiManager::addWorkspaceMapping(std::uint8_t channel, std::uint8_t msgType, std::uint8_t data,
                                         std::string presetPath, std::uint16_t guiIndex)
{
    if (!inRange(channel, msgType))
        return;
    const std::uint8_t status = statusOf(channel, msgType);
    table_[status][data] = JOXMidiConfig(std::move(presetPath), status, data, guiIndex);
}

void JOXMidiManager::removeMapping(std::uint8_t channel, std::uint8_t msgType, std::uint8_t data)
{
    if (!inRange(channel, msgType))
        return;
    const auto found = table_.find(statusOf(channel, msgType));
    if (found != table_.end())
        found->second.erase(data);
}

void JOXMidiManager::removeParameterMapping(std::uint8_t data, std::uint32_t elementId, std::uint8_t parameterId)
{
    for (auto& [status, mappings] : table_) {
        // With data 7 mapped to the same element and parameter under statuses 176 and 178, one
        // call removes the mapping under 176 and leaves the other.
        const auto hit = mappings.find(data);
        if (hit != mappings.end() && hit->second.getElementId() == elementId &&
            hit->second.getParameterId() == parameterId) {
            mappings.erase(hit);
            return;
        }
    }
}

void JOXMidiManager::removeParameterMappingInChannel(std::uint8_t channel, std::uint8_t msgType,
                                                     std::uint32_t elementId, std::uint8_t parameterId)
{
    const auto found = table_.find(statusOf(channel, msgType));
    if (found == table_.end())
        return;
    auto& mappings = found->second;
    for (auto it = mappings.begin(); it != mappings.end(); ++it) {
        if (it->second.getElementId() == elementId && it->second.getParameterId() == parameterId) {
            // Erasing invalidates the iterator, so the loop must be left at once and not step on
            // from it.
            mappings.erase(it);
            return;
        }
    }
}

void JOXMidiManager::setGuiIndex(std::uint8_t channel, std::uint8_t msgType, std::uint8_t data, std::uint16_t guiIndex)
{
    if (!inRange(channel, msgType))
        return;
    // Searches with find, not with a subscript, so that a key without a mapping stays absent and
    // no default entry is made for it.
    const auto found = table_.find(statusOf(channel, msgType));
    if (found == table_.end())
        return;
    const auto hit = found->second.find(data);
    if (hit != found->second.end())
        hit->second.setGuiIndex(guiIndex);
}

bool JOXMidiManager::hasMapping(std::uint8_t channel, std::uint8_t msgType, std::uint8_t data) const
{
    const DataTable* mappings = dataTable(statusOf(channel, msgType));
    return mappings != nullptr && mappings->count(data) != 0;
}

std::map<std::uint16_t, JOXMidiConfig> JOXMidiManager::getElementMappings(std::uint32_t elementId) const
{
    // The result is keyed by row position, not by MIDI key: if statuses 176 and 177 both hold a
    // mapping at row 0, only the copy from 177 remains. Changes to the copies do not reach the
    // table.
    std::map<std::uint16_t, JOXMidiConfig> rows;
    for (const auto& [status, mappings] : table_)
        for (const auto& [data, mapping] : mappings)
            if (mapping.getElementId() == elementId)
                rows.insert_or_assign(mapping.getGuiIndex(), mapping);
    return rows;
}

std::map<std::uint16_t, JOXMidiConfig> JOXMidiManager::getWorkspaceMappings() const
{
    std::map<std::uint16_t, JOXMidiConfig> rows;
    for (const auto& [status, mappings] : table_)
        for (const auto& [data, mapping] : mappings)
            if (mapping.getConfigType() == JOXMidiConfig::typeWorkspace)
                rows.insert_or_assign(mapping.getGuiIndex(), mapping);
    return rows;
}

std::vector<JOXMidiConfig> JOXMidiManager::allMappings() const
{
    std::vector<JOXMidiConfig> all;
    for (const auto& [status, mappings] : table_)
        for (const auto& [data, mapping] : mappings)
            all.push_back(mapping);
    return all;
}

unsigned JOXMidiManager::dataCount(std::uint8_t msgType)
{
    return msgType == PROGRAM_CHANGE ? 120u : 128u;
}

std::vector<std::uint8_t> JOXMidiManager::getFreeChannels(std::uint8_t msgType, std::uint8_t currentChannel) const
{
    const unsigned count = dataCount(msgType);
    std::vector<std::uint8_t> channels;
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        const DataTable* mappings = dataTable(statusOf(channel, msgType));
        // Only data values below the limit count as taken, and lower_bound finds the first one at
        // or above it. With programs 0..118 and a stray 125 stored, the table has 120 entries but
        // taken is 119, so the channel is still offered for program 119.
        std::size_t taken = 0;
        if (mappings != nullptr)
            taken = std::distance(mappings->begin(), mappings->lower_bound(static_cast<std::uint8_t>(count)));
        if (channel == currentChannel || taken < count)
            channels.push_back(channel);
    }
    return channels;
}

std::vector<std::uint8_t> JOXMidiManager::getFreeMidiData(std::uint8_t channel, std::uint8_t msgType,
                                                          std::uint8_t currentData) const
{
    const unsigned count = dataCount(msgType);
    const DataTable* mappings = dataTable(statusOf(channel, msgType));
    std::vector<std::uint8_t> values;
    for (unsigned value = 0; value < count; ++value) {
        const auto data = static_cast<std::uint8_t>(value);
        // The current value is kept so that a row can go on showing its own number. With 0, 1 and
        // 2 stored and 1 current, the list is 1, 3, 4 and so on. A current value at or above the
        // limit is not listed, as the loop never reaches it.
        if (data == currentData || mappings == nullptr || mappings->count(data) == 0)
            values.push_back(data);
    }
    return values;
}

bool JOXMidiManager::findFreeSlot(std::uint8_t msgType, std::uint8_t& channel, std::uint8_t& data) const
{
    const unsigned count = dataCount(msgType);
    for (std::uint8_t c = 0; c < 16; ++c) {
        const DataTable* mappings = dataTable(statusOf(c, msgType));
        // A channel is filled before the next one is tried: with control changes 0 and 1 taken on
        // channel 0, the result is channel 0, data 2. A channel without a table gives data 0 at
        // once.
        for (unsigned value = 0; value < count; ++value) {
            if (mappings == nullptr || mappings->count(static_cast<std::uint8_t>(value)) == 0) {
                channel = c;
                data = static_cast<std::uint8_t>(value);
                return true;
            }
        }
    }
    return false;
}

bool JOXMidiManager::save()
{
    // The whole text is built before the file is touched. An empty table gives an empty file,
    // which removes the mappings saved earlier.
    std::string content;
    for (const auto& [status, mappings] : table_)
        for (const auto& [data, mapping] : mappings)
            content.append(MidiMappingLine::format(mapping)).push_back('\n');
    if (!writeFileAtomically(filePath_, content)) {
        JOX_LOG(LogLevel::Error, "Can't write midi config file: " << filePath_);
        return false;
    }
    return true;
}

void JOXMidiManager::load()
{
    // A missing file is no error: the table stays as it is and nothing is logged.
    if (!fileExists(filePath_))
        return;
    std::string content;
    bool tooLarge = false;
    if (!readFileUpTo(filePath_, maxFileBytes, content, tooLarge)) {
        JOX_LOG(LogLevel::Warning, "Can't open midi config file: " << filePath_ << (tooLarge ? " (too large)" : ""));
        return;
    }
    // A damaged file is told in one line, whatever its size.
    std::size_t lines = 0;
    std::size_t ignored = 0;
    std::size_t partly = 0;
    // An exception ends the reading, but the lines stored before it stay in the table.
    try {
        std::size_t start = 0;
        while (start < content.size()) {
            std::size_t end = content.find('\n', start);
            if (end == std::string::npos)
                end = content.size();
            std::size_t length = end - start;
            if (length > 0 && content[start + length - 1] == '\r')
                --length; // files written on Windows end their lines with CR LF
            if (length > 0) {
                ++lines;
                const LineReading reading = parseLine(content.substr(start, length));
                ignored += reading == LineReading::Ignored ? 1 : 0;
                partly += reading == LineReading::KeptWithoutBadFields ? 1 : 0;
            }
            // Skips the line break. For "ab", CR, LF, "cd" (6 bytes) the first line ends at 3 and
            // loses its CR, and the second starts at 4. It has no break, so its end is 6 and start
            // becomes 7, which ends the loop.
            start = end + 1;
        }
    } catch (const std::exception& error) {
        JOX_LOG(LogLevel::Error, "Something went wrong during file readout: " << error.what());
    }
    if (ignored != 0 || partly != 0)
        JOX_LOG(LogLevel::Error, "The MIDI mapping file " << filePath_ << " is damaged: " << ignored << " of " << lines
                                                         << " lines were ignored, and " << partly
                                                         << " more lost fields that were not KEY=VALUE");
}

JOXMidiManager::LineReading JOXMidiManager::parseLine(const std::string& line)
{
    const MidiMappingLine::Reading reading = MidiMappingLine::read(line);
    const JOXMidiConfig& mapping = reading.mapping;
    // Tested before the malformed pieces, so a line is counted either as ignored or as partly
    // read, never as both. A line with only CHANNEL=2 and MSG_TYPE=11 gets status 178 but is
    // ignored: without a CONFIG_TYPE it is a workspace mapping, and it has no path.
    if (!mapping.isValid())
        return LineReading::Ignored;
    // A later line with the same status and data replaces the earlier one, as it does for mappings
    // added by hand.
    table_[mapping.getStatus()][mapping.getMidiData()] = mapping;
    return reading.malformedPieces == 0 ? LineReading::Kept : LineReading::KeptWithoutBadFields;
}

} // namespace JOX
