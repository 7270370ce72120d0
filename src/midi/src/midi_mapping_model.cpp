/*
 * Runs the dialog that edits MIDI mappings, either for one element's parameters or for workspaces.
 * An open call sets the mode and copies the engine's mappings into rows_. Each edit then changes
 * the engine and the matching row together and sends the rows to the view again. A row's position
 * in rows_ is the GUI index handed to the engine, so the two must stay in step. Edits reach the
 * engine at once, while done has it save them.
 */
#include <midi/midi_mapping_model.h>

#include <core/file/file_functions.h>
#include <core/number_text.h>

#include <algorithm>
#include <ctime>
#include <utility>

#include <sys/stat.h>

namespace JOX {
namespace {

// A number too large for int is clamped to the limit instead of wrapping, so it cannot turn into a
// small valid channel.
int leadingInteger(const std::string& text)
{
    return static_cast<int>(clampLeadingInteger(text, NumberRange::of<int>()));
}

// The offset turns stored values into shown ones: with offset 1, channels 0 and 15 become "1" and
// "16".
std::vector<std::string> decimalTexts(const std::vector<std::uint8_t>& values, int offset)
{
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const std::uint8_t value : values)
        texts.push_back(std::to_string(value + offset));
    return texts;
}

// "%Y-%m-%d %H:%M:%S" of a regular file's modification time in local time;
// empty for anything else.
std::string modificationTime(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    std::tm local{};
    if (::localtime_r(&info.st_mtime, &local) == nullptr)
        return {};
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

} // namespace

MidiMappingModel::MidiMappingModel(JOXMidiManager& engine, IMidiMappingDialogView& view)
    : engine_(engine), view_(view)
{
}

void MidiMappingModel::setRecentSessionSource(std::function<std::vector<std::string>()> source)
{
    recentSessions_ = std::move(source);
}

// The message type follows from the mode and is not stored in a row. Engine calls for existing
// rows are therefore right only while mode_ is the one the rows were loaded under.
std::uint8_t MidiMappingModel::type() const
{
    return mode_ == workspaceMode ? JOXMidiManager::PROGRAM_CHANGE : JOXMidiManager::CONTROL_CHANGE;
}

// The mode and the element must be set before loadRows, which uses both to choose what it asks the
// engine for.
void MidiMappingModel::openParameterMapping(std::uint32_t elementId,
                                            std::map<std::uint32_t, std::string> parameterNames)
{
    mode_ = parameterMode;
    elementId_ = elementId;
    parameterNames_ = std::move(parameterNames);
    loadRows();
    pushRows();
}

void MidiMappingModel::openWorkspaceMapping()
{
    mode_ = workspaceMode;
    loadRows();
    pushRows();
    sendRecentSessions();
}

// Replaces all rows with the engine's state. The engine's guiIndex is not kept in the row; later
// calls pass the row's position instead.
void MidiMappingModel::loadRows()
{
    rows_.clear();
    const auto mappings = mode_ == workspaceMode ? engine_.getWorkspaceMappings() : engine_.getElementMappings(elementId_);
    for (const auto& [guiIndex, mapping] : mappings)
        rows_.push_back({mapping.getChannel(), mapping.getMidiData(), mapping.getParameterId(), mapping.getPresetPath()});
}

// Sends the complete list each time, so the view needs no knowledge of what changed. Depending on
// the mode, either the workspace fields or the parameter name is filled, and the others stay at
// their defaults.
void MidiMappingModel::pushRows()
{
    std::vector<IJOXMidiMappingWindow::MidiMappingRow> shown;
    shown.reserve(rows_.size());
    for (const Row& row : rows_) {
        IJOXMidiMappingWindow::MidiMappingRow line;
        // Channels are stored from 0 and shown from 1; changeChannel takes the 1 off again.
        line.channel = std::to_string(row.channel + 1);
        line.midiData = std::to_string(row.data);
        if (mode_ == workspaceMode) {
            line.workspacePath = row.path;
            line.workspaceName = getFileName(row.path, false);
        } else {
            line.param = parameterName(row.parameterId);
        }
        shown.push_back(std::move(line));
    }
    view_.setMappingRows(shown);
}

std::string MidiMappingModel::parameterName(std::uint32_t id) const
{
    const auto found = parameterNames_.find(id);
    return found == parameterNames_.end() ? std::string("UNKNOWN") : found->second;
}

// Starts from all parameters and takes out the name of each row, except rows whose name is keep.
// With 1 "Gain" and 2 "Tone" and a row on 1, an empty keep leaves only "Tone", while keep "Gain"
// leaves both.
std::map<std::uint32_t, std::string> MidiMappingModel::freeParameters(const std::string& keep) const
{
    auto free = parameterNames_;
    for (const Row& row : rows_) {
        const std::string name = parameterName(row.parameterId);
        if (!keep.empty() && name == keep)
            continue;
        const auto taken = std::find_if(free.begin(), free.end(), [&](const auto& entry) { return entry.second == name; });
        if (taken != free.end())
            free.erase(taken);
    }
    return free;
}

// Passes a row to the engine in the form its mode needs. It does not remove an earlier mapping, so
// callers that change a row do that first.
void MidiMappingModel::addRowMapping(const Row& row, std::uint16_t guiIndex)
{
    if (mode_ == workspaceMode)
        engine_.addWorkspaceMapping(row.channel, type(), row.data, row.path, guiIndex);
    else
        engine_.addParameterMapping(row.channel, type(), row.data, elementId_, row.parameterId, guiIndex, 0);
}

// Finds a free channel and number first, since both modes need them. Parameter mode adds the row
// at once; workspace mode only remembers the pair and waits for the user's choice of session.
void MidiMappingModel::addMapping()
{
    std::uint8_t channel = 0;
    std::uint8_t data = 0;
    if (!engine_.findFreeSlot(type(), channel, data)) {
        view_.showWarning("All MIDI combinations are occupied!");
        return;
    }
    if (mode_ == workspaceMode) {
        // The row is added once a session is chosen (selectWorkspace).
        pendingChannel_ = channel;
        pendingData_ = data;
        sendRecentSessions();
        view_.setWorkspacePopupOpen(true);
        return;
    }
    // A unit whose plug-in is missing has no parameter to map at all: saying
    // that they are all mapped would send the user looking for mappings.
    if (parameterNames_.empty()) {
        view_.showWarning(noParametersWarning);
        return;
    }
    // Nothing is kept here, so a parameter that already has a row is not offered a second time.
    const auto free = freeParameters(std::string());
    if (free.empty()) {
        view_.showWarning("All parameters already mapped!");
        return;
    }
    // The map is ordered by id, so the new row gets the free parameter with the lowest id.
    const Row row{channel, data, static_cast<std::uint8_t>(free.begin()->first), std::string()};
    rows_.push_back(row);
    // The row is already in the list, so its index is size minus one: the first row gets 0.
    addRowMapping(row, static_cast<std::uint16_t>(rows_.size() - 1));
    pushRows();
}

void MidiMappingModel::removeMapping(int row)
{
    if (!validRow(row))
        return;
    // The engine finds the mapping by channel, type and number, so this must come before the
    // erase, while the row still holds them.
    engine_.removeMapping(rows_[row].channel, type(), rows_[row].data);
    rows_.erase(rows_.begin() + row);
    // Closes the gap in the engine's indexes. After row 1 of four is removed, the former rows 2
    // and 3 become 1 and 2; without this, later edits would use positions the engine does not
    // have.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        engine_.setGuiIndex(rows_[i].channel, type(), rows_[i].data, static_cast<std::uint16_t>(i));
    pushRows();
}

void MidiMappingModel::changeChannel(int row, const std::string& text)
{
    if (!validRow(row))
        return;
    const int shown = leadingInteger(text);
    // "1" to "16" are accepted and become 0 to 15. Text without a leading number reads as 0 and is
    // dropped here, with no warning and no change.
    if (shown < 1 || shown > 16)
        return;
    const auto channel = static_cast<std::uint8_t>(shown - 1);
    Row& target = rows_[row];
    // Moving onto a pair another mapping holds would replace that mapping in
    // the engine while its row stays: the next save would lose it.
    if (channel != target.channel && engine_.hasMapping(channel, type(), target.data)) {
        view_.showWarning("MIDI channel " + std::to_string(shown) + " already maps number " +
                          std::to_string(target.data) + "!");
        // Sends the unchanged rows again, so that the view shows the old channel instead of the
        // refused one.
        pushRows();
        return;
    }
    if (mode_ == parameterMode)
        engine_.removeParameterMappingInChannel(channel, type(), elementId_, target.parameterId);
    // Removal needs the old channel, so it comes before the row changes; the mapping is then added
    // anew under the same row index.
    engine_.removeMapping(target.channel, type(), target.data);
    target.channel = channel;
    addRowMapping(target, static_cast<std::uint16_t>(row));
    pushRows();
}

void MidiMappingModel::changeMidiData(int row, const std::string& text)
{
    if (!validRow(row))
        return;
    Row& target = rows_[row];
    // The number is part of what identifies the mapping, so the old one is removed before
    // target.data is overwritten.
    engine_.removeMapping(target.channel, type(), target.data);
    target.data = static_cast<std::uint8_t>(leadingInteger(text));
    addRowMapping(target, static_cast<std::uint16_t>(row));
    pushRows();
}

// The view hands back a name, so the id is searched for by value. An unknown name leaves both row
// and engine untouched.
void MidiMappingModel::selectParameter(int row, const std::string& name)
{
    if (mode_ != parameterMode || !validRow(row))
        return;
    const auto found = std::find_if(parameterNames_.begin(), parameterNames_.end(),
                                    [&](const auto& entry) { return entry.second == name; });
    if (found == parameterNames_.end()) {
        view_.showWarning("Unknown parameter selected!");
        return;
    }
    Row& target = rows_[row];
    // Uses the old parameter id, which the next line replaces.
    engine_.removeParameterMapping(target.data, elementId_, target.parameterId);
    target.parameterId = static_cast<std::uint8_t>(found->first);
    addRowMapping(target, static_cast<std::uint16_t>(row));
    pushRows();
}

void MidiMappingModel::sendAvailableChannels(int row)
{
    if (!validRow(row))
        return;
    view_.setAvailableChannels(row, decimalTexts(engine_.getFreeChannels(type(), rows_[row].channel), 1));
}

void MidiMappingModel::sendAvailableMidiData(int row)
{
    if (!validRow(row))
        return;
    view_.setAvailableMidiData(row,
                               decimalTexts(engine_.getFreeMidiData(rows_[row].channel, type(), rows_[row].data), 0));
}

// The row's own parameter stays in the list, since otherwise the current choice would be missing
// from it.
void MidiMappingModel::sendAvailableParams(int row)
{
    if (!validRow(row))
        return;
    std::vector<std::string> names;
    for (const auto& [id, name] : freeParameters(parameterName(rows_[row].parameterId)))
        names.push_back(name);
    view_.setAvailableParams(row, names);
}

// A negative row completes what addMapping began, using the pair it left in pendingChannel_ and
// pendingData_, so addMapping must have run before. A valid row only gets a new path. A row past
// the end changes nothing, but the rows are still sent.
void MidiMappingModel::selectWorkspace(int row, const std::string& path)
{
    if (row < 0) {
        rows_.push_back({pendingChannel_, pendingData_, 0, path});
        addRowMapping(rows_.back(), static_cast<std::uint16_t>(rows_.size() - 1));
    } else if (validRow(row)) {
        Row& target = rows_[row];
        engine_.removeMapping(target.channel, type(), target.data);
        target.path = path;
        addRowMapping(target, static_cast<std::uint16_t>(row));
    }
    pushRows();
}

// Without a source the view gets an empty list; calling an empty std::function would throw.
void MidiMappingModel::sendRecentSessions()
{
    view_.setRecentSessions(recentSessions_ ? sessionEntries(recentSessions_()) : sessionEntries({}));
}

// Newest first. Entries with equal times keep the order of paths, as the sort is stable, and so do
// the files without a time at the end.
std::vector<IJOXMidiMappingWindow::SessionEntry> MidiMappingModel::sessionEntries(
    const std::vector<std::string>& paths)
{
    std::vector<IJOXMidiMappingWindow::SessionEntry> entries;
    entries.reserve(paths.size());
    for (const std::string& path : paths)
        entries.push_back({getFileName(path, false), path, modificationTime(path)});
    // The time texts sort as times; an empty one sorts last.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.lastModified > b.lastModified; });
    return entries;
}

// Returns true only when the engine has saved. After a failure the user is warned and the edits
// remain in the engine, so the call can be repeated.
bool MidiMappingModel::done()
{
    if (engine_.save())
        return true;
    view_.showWarning("The MIDI mappings could not be saved to " + engine_.filePath() + ".");
    return false;
}

} // namespace JOX
