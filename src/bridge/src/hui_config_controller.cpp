/*
 * Keeps the HUI unit mappings, the server mode and the toggle-key learning behind the controllers
 * page. Rows are read from a slot file into `rows_`, edited there by index, and written back
 * whole; the mode lives in the user configuration instead. Learning runs on its own thread, which
 * polls the server's learn value until it returns to 0 or the learn is stopped, then reports both
 * key texts. At most one learn thread exists, because a new learn first joins the previous one.
 */
#include <bridge/hui_config_controller.h>

#include <bridge/hui_keys.h>

#include <core/file/config_reader.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>
#include <core/logger/log_levels.h>
#include <midi/jox_midi_helper.h>

#include <stdexcept>

namespace JOX {
namespace {

constexpr const char* slotFile = "config/joxsa_hui.config";
constexpr const char* separator = "|,|";

// Numbers start at 1 and are padded to two digits: index 0 gives UNIT_01, 8 gives UNIT_09 and 9
// gives UNIT_10.
std::string unitName(std::size_t index)
{
    return std::string("UNIT_") + (index < 9 ? "0" : "") + std::to_string(index + 1);
}

/// The row's field named by a window key; null for any other key.
std::string* field(HUIUnitMapping& row, const std::string& key)
{
    if (key == "midiIn")
        return &row.midiIn;
    if (key == "midiOut")
        return &row.midiOut;
    if (key == "fromDaw")
        return &row.fromDaw;
    if (key == "toDaw")
        return &row.toDaw;
    if (key == "protocol")
        return &row.protocol;
    return nullptr;
}

} // namespace

HUIConfigController::HUIConfigController(std::chrono::milliseconds pollPeriod) : pollPeriod_(pollPeriod) {}

HUIConfigController::~HUIConfigController()
{
    (void)save();
    // A `std::thread` destroyed while joinable terminates the program, and the loop uses this
    // object's members, so it has to finish first.
    if (learnThread_ && learnThread_->joinable()) {
        learning_ = false;
        learnThread_->join();
    }
}

HUIUnitMapping HUIConfigController::rowFromColumns(const std::vector<std::string>& columns)
{
    HUIUnitMapping row;
    std::string* const fields[] = {&row.midiIn, &row.midiOut, &row.fromDaw, &row.toDaw, &row.protocol};
    // The order of `fields` is the column order in the file and must match `columnsOf`. A short
    // line is accepted: with two columns, only the MIDI ports are filled.
    for (std::size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = i < columns.size() ? columns[i] : std::string();
    if (row.protocol.empty())
        row.protocol = "HUI";
    // Empty columns at the end carry nothing and are not kept: the reader
    // drops only the last one, so each save would otherwise lose one more.
    std::size_t end = columns.size();
    // With seven columns of which the last is empty, `end` drops to 6 and `extra` keeps one
    // column. The first five are never trimmed, since their position gives them meaning.
    while (end > std::size(fields) && columns[end - 1].empty())
        --end;
    if (end > std::size(fields))
        row.extra.assign(columns.begin() + std::size(fields), columns.begin() + static_cast<std::ptrdiff_t>(end));
    // The enabled state is not among the stored columns, so each loaded row starts switched off.
    row.enabled = false;
    return row;
}

std::vector<std::string> HUIConfigController::columnsOf(const HUIUnitMapping& row)
{
    std::vector<std::string> columns{row.midiIn, row.midiOut, row.fromDaw, row.toDaw, row.protocol};
    columns.insert(columns.end(), row.extra.begin(), row.extra.end());
    return columns;
}

void HUIConfigController::openStore()
{
    store_.open(PathManager::getInstance()->getPath(slotFile), separator);
    storeOpen_ = true;
}

void HUIConfigController::load()
{
    openStore();
    const int stored = ConfigReader::getInstance()->getInt(HuiKeys::serverMode, true, ConfigSource::User);
    if (stored == 2)
        JOX_LOG(LogLevel::Info, "CLIENT MODE IS REMOVED.");
    // Any stored value other than 1 becomes 0, including the removed mode 2. Assigning `mode_`
    // directly avoids the configuration write that `setMode` would make.
    mode_ = stored == 1 ? 1 : 0;
    rows_.clear();
    for (const std::vector<std::string>& columns : store_.getRows()) {
        try {
            rows_.push_back(rowFromColumns(columns));
        } catch (const std::exception& error) {
            JOX_LOG(LogLevel::Error, "Config read error: " << error.what());
        }
    }
}

bool HUIConfigController::save()
{
    std::vector<std::vector<std::string>> lines;
    try {
        for (const HUIUnitMapping& row : rows_)
            lines.push_back(columnsOf(row));
    } catch (const std::out_of_range& error) {
        JOX_LOG(LogLevel::Error, "Config save error: " << error.what());
        return false;
    }
    if (!storeOpen_)
        openStore();
    if (!store_.save(std::move(lines)))
        return false;
    ++saves_;
    return true;
}

void HUIConfigController::setMode(int mode)
{
    // Clamps to 0..1, so -3 becomes 0 and 5 becomes 1. An unchanged mode returns without writing;
    // a failed write is only logged and the new mode stays in force.
    const int clamped = mode < 0 ? 0 : (mode > 1 ? 1 : mode);
    if (clamped == mode_)
        return;
    mode_ = clamped;
    if (!ConfigReader::getInstance()->setValue(HuiKeys::serverMode, std::to_string(mode_), ConfigSource::User))
        JOX_LOG(LogLevel::Error, "Could not write " << HuiKeys::serverMode);
}

std::vector<IJOXControllerWindow::MappingEntry> HUIConfigController::getMappingEntries() const
{
    std::vector<IJOXControllerWindow::MappingEntry> entries;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const HUIUnitMapping& row = rows_[i];
        // Names follow position, not identity: after the first row is removed, the former UNIT_02
        // is listed as UNIT_01.
        entries.push_back({unitName(i), row.midiIn, row.midiOut, row.fromDaw, row.toDaw, row.protocol, row.enabled,
                           row.midiIn != HUIUnitMapping::noPort});
    }
    return entries;
}

// Does not save; the new row reaches the file with the next successful save.
void HUIConfigController::addMapping() { rows_.emplace_back(); }

void HUIConfigController::removeMapping(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size())
        return;
    rows_.erase(rows_.begin() + row);
    (void)save();
}

void HUIConfigController::setMappingField(int row, const std::string& key, const std::string& value)
{
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size())
        return;
    // An unknown key changes nothing, though the save below still runs.
    if (std::string* target = field(rows_[row], key))
        *target = value;
    (void)save();
}

void HUIConfigController::toggleMappingEnabled(int row)
{
    if (row >= 0 && static_cast<std::size_t>(row) < rows_.size())
        rows_[row].enabled = !rows_[row].enabled;
}

std::string HUIConfigController::getDawToggleKeyText() const { return getMidiShortcutText(HuiKeys::dawToggle); }
std::string HUIConfigController::getTrimToggleKeyText() const { return getMidiShortcutText(HuiKeys::trimToggle); }
void HUIConfigController::clearDawToggleKey() { setHuiServerToggleMidi(0); }
void HUIConfigController::clearTrimToggleKey() { setCextServerToggleFunction(0); }

std::vector<std::string> HUIConfigController::getMidiInPorts() const
{
    return JOXMidiHelper::listInputPorts(true, true);
}

std::vector<std::string> HUIConfigController::getMidiOutPorts() const
{
    return JOXMidiHelper::listOutputPorts(true, true);
}

void HUIConfigController::learnDawToggleKey(LearnFinished finished) { learn(1, std::move(finished)); }
void HUIConfigController::learnTrimToggleKey(LearnFinished finished) { learn(2, std::move(finished)); }

// Returns only after the loop has left its sleep and run its completion, so the caller may block
// for up to about one poll period plus the callback. A learn that ended by itself is still
// joinable and is joined here too.
void HUIConfigController::endLearnThread()
{
    if (learnThread_ && learnThread_->joinable()) {
        learning_ = false;
        learnThread_->join();
    }
}

void HUIConfigController::learn(int learnValue, LearnFinished finished)
{
    // The running learn reports with its own completion before this one
    // replaces it.
    endLearnThread();
    finished_ = std::move(finished);
    // Must follow the join: the ending loop sets the learn value to 0 and would otherwise cancel
    // this request. `learning_` is likewise set before the thread starts, or the loop could stop
    // after its first pass.
    setHuiServerMidiLearn(learnValue);
    learning_ = true;
    learnThread_ = std::make_shared<std::thread>([this] { learnLoop(); });
}

void HUIConfigController::learnLoop()
{
    do {
        std::this_thread::sleep_for(pollPeriod_);
    } while (getHuiServerMidiLearn() != 0 && learning_);
    learning_ = false;
    setHuiServerMidiLearn(0);
    // Runs on the learn thread, after a stopped learn as well as a completed one. The callback
    // must not start or stop a learn, as that would make the thread join itself.
    if (finished_)
        finished_(getMidiShortcutText(HuiKeys::dawToggle), getMidiShortcutText(HuiKeys::trimToggle));
}

// By the time this returns, the completion of a running learn has been called.
void HUIConfigController::stopMidiLearn()
{
    learning_ = false;
    setHuiServerMidiLearn(0);
    endLearnThread();
}

} // namespace JOX
