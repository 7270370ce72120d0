/*
 * Stores the modes of a unit's setups and the 8-bit and 16-bit parameter values belonging to them.
 * UnitModeSetup keeps two parallel lists indexed by setup id. ParametersState keeps two tables,
 * setup to parameter id to value, which can be read one at a time or merged by getParam. Reads go
 * by position in ascending id order, so a caller first asks for a count and then steps through the
 * indexes.
 */
#include <plugin_model/parameters_state.h>
#include <plugin_model/unit_mode_setup.h>

#include <core/logger/log.h>

#include <iterator>
#include <set>
#include <vector>

namespace JOX {

// Both lists grow together, so the position of a pair is its setup id.
void UnitModeSetup::addMode(std::uint8_t mode, std::uint8_t submode)
{
    modes_.push_back(mode);
    submodes_.push_back(submode);
}

std::uint8_t UnitModeSetup::getModeCount() const
{
    return static_cast<std::uint8_t>(modes_.size());
}

namespace {

// Returns 255 for a setup id past the end, after logging the whole list; a caller cannot tell this
// from a stored 255.
std::uint8_t listEntry(const std::vector<std::uint8_t>& list, std::uint8_t setupId, const char* listText,
                       const char* entryText)
{
    if (setupId < list.size())
        return list[setupId];
    JOX_LOG(LogLevel::Error, "WRONG SETUP ID: vector::_M_range_check: __n (which is " << unsigned(setupId)
                                 << ") >= this->size() (which is " << list.size()
                                 << "), requested setupId: " << unsigned(setupId));
    JOX_LOG(LogLevel::Warning, listText);
    for (std::size_t i = 0; i < list.size(); ++i)
        JOX_LOG(LogLevel::Warning, entryText << i << ": " << unsigned(list[i]));
    return 255;
}

} // namespace

std::uint8_t UnitModeSetup::getMode(std::uint8_t setupId) const
{
    return listEntry(modes_, setupId, "Modes on list: ", "Mode for setupId: ");
}

std::uint8_t UnitModeSetup::getSubmode(std::uint8_t setupId) const
{
    return listEntry(submodes_, setupId, "Submodes on list: ", "SubMode for setupId: ");
}

void ParametersState::setByteParam(std::uint8_t setup, std::uint8_t paramId, std::uint8_t value)
{
    // The index operators create the setup and the parameter if they are new, and overwrite an
    // existing value.
    bytes_[setup][paramId] = value;
}

void ParametersState::setWordParam(std::uint8_t setup, std::uint8_t paramId, std::uint16_t value)
{
    words_[setup][paramId] = value;
}

std::uint8_t ParametersState::getSetupCount() const
{
    return static_cast<std::uint8_t>(bytes_.size());
}

std::uint8_t ParametersState::getByteParamCount() const
{
    // Taken from the setup with the lowest number; other setups are not looked at, so the count
    // describes them only if they hold as many parameters.
    return bytes_.empty() ? 0 : static_cast<std::uint8_t>(bytes_.begin()->second.size());
}

std::uint8_t ParametersState::getWordParamCount() const
{
    return words_.empty() ? 0 : static_cast<std::uint8_t>(words_.begin()->second.size());
}

namespace {

// Here setup is the key, while index is a position in id order: for a row holding 3 = 10 and 7 =
// 20, index 1 gives paramId 7 and value 20. On false the outputs are unchanged.
template <class V>
bool nthEntry(const std::map<std::uint8_t, std::map<std::uint8_t, V>>& table, std::uint8_t setup,
              std::uint8_t index, std::uint8_t& paramId, V& value)
{
    const auto found = table.find(setup);
    if (found == table.end() || index >= found->second.size())
        return false;
    const auto entry = std::next(found->second.begin(), index);
    paramId = entry->first;
    value = entry->second;
    return true;
}

} // namespace

bool ParametersState::getByteParam(std::uint8_t setup, std::uint8_t index, std::uint8_t& paramId,
                                   std::uint8_t& value) const
{
    return nthEntry(bytes_, setup, index, paramId, value);
}

bool ParametersState::getWordParam(std::uint8_t setup, std::uint8_t index, std::uint8_t& paramId,
                                   std::uint16_t& value) const
{
    return nthEntry(words_, setup, index, paramId, value);
}

std::uint16_t ParametersState::getParamCount() const
{
    if (bytes_.empty())
        return 0;
    // The set counts an id present in both tables once: 8-bit ids 1, 2 and 16-bit ids 2, 5 give 3.
    // As above, the first setup stands for the others.
    std::set<std::uint8_t> ids;
    for (const auto& [id, value] : bytes_.begin()->second)
        ids.insert(id);
    if (!words_.empty())
        for (const auto& [id, value] : words_.begin()->second)
            ids.insert(id);
    return static_cast<std::uint16_t>(ids.size());
}

// Unlike getByteParam and getWordParam, this takes the setup's position, not its number. Position
// n in one table is paired with position n in the other, so tables of different length are
// refused.
bool ParametersState::getParam(std::uint8_t setupPosition, std::uint8_t index, ParamStateEntry& entry) const
{
    // A state without 16-bit values is read from its 8-bit table alone.
    if (!words_.empty() && words_.size() != bytes_.size())
        return false;
    std::vector<ParamStateEntry> list;
    if (setupPosition < bytes_.size())
        for (const auto& [id, value] : std::next(bytes_.begin(), setupPosition)->second)
            list.emplace_back(id, value, 0);
    if (setupPosition < words_.size()) {
        // A 16-bit value replaces the 8-bit one of the same id in its place, and new ids go to the
        // end. With 8-bit ids 1, 2 and 16-bit ids 2, 5, the list is 1 (8-bit), 2 (16-bit), 5
        // (16-bit). The last field is 1 for a 16-bit value and 0 for an 8-bit one.
        for (const auto& [id, value] : std::next(words_.begin(), setupPosition)->second) {
            bool present = false;
            for (auto& listed : list) {
                if (listed.paramId == id) {
                    listed = ParamStateEntry(id, value, 1);
                    present = true;
                }
            }
            if (!present)
                list.emplace_back(id, value, 1);
        }
    }
    if (index < list.size()) {
        entry = list[index];
        return true;
    }
    JOX_LOG(LogLevel::Error, "There is no parameter on the index: " << unsigned(index)
                                 << ", ex: vector::_M_range_check: __n (which is " << unsigned(index)
                                 << ") >= this->size() (which is " << list.size() << ")");
    return false;
}

} // namespace JOX
