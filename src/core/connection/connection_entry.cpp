/*
 * Keeps the pairing, primary pairing and priority of a connected unit, along with its version,
 * byte properties and channel names. The unit methods of ConnectionEntry choose by channelCount_:
 * at zero a single value serves the whole unit, otherwise the call goes to the maps of
 * ConnectionMultiChannel, keyed by virtual channel. In those maps Any is a question across the
 * entries, and the setters refuse it. All is treated differently by each of the three maps, so
 * check the one you change.
 */
#include <core/connection/connection_entry.h>

#include <core/logger/log.h>

#include <algorithm>
#include <cstring>

namespace JOX {

namespace {
constexpr const char* pairedRefused = "setPaired wrong state (N/A) - this is multichannel unit!";
}

// Any asks whether at least one entry is paired. For the rest, an entry for All decides before the
// channel's own: after setPaired(All, true), isPaired(2) is true even if channel 2 was set to
// false. A channel without an entry counts as not paired.
bool ConnectionMultiChannel::isPaired(std::uint8_t vid) const
{
    if (vid == VirtualChannel::Any)
        return std::any_of(paired_.begin(), paired_.end(), [](const auto& entry) { return entry.second; });
    if (auto all = paired_.find(VirtualChannel::All); all != paired_.end())
        return all->second;
    auto found = paired_.find(vid);
    return found != paired_.end() && found->second;
}

void ConnectionMultiChannel::setPaired(std::uint8_t vid, bool state)
{
    if (vid == VirtualChannel::Any) {
        JOX_LOG(LogLevel::Error, pairedRefused);
        return;
    }
    // The cast makes the log show a number; a std::uint8_t would be streamed as a character.
    JOX_LOG(LogLevel::Info, "Set paired, virtualID: " << static_cast<int>(vid) << ", state: " << (state ? 1 : 0));
    // Unpairing All sets the existing entries to false, the one for All included, and adds none.
    // Pairing All stores just its own entry and leaves those of the channels as they are.
    if (vid == VirtualChannel::All && !state) {
        for (auto& entry : paired_)
            entry.second = false;
        return;
    }
    paired_[vid] = state;
}

// All is an ordinary key here. A single channel does not fall back on it, but it counts when
// getPriority() looks for the highest value.
void ConnectionMultiChannel::setPriority(std::uint8_t vid, std::int32_t priority)
{
    if (vid == VirtualChannel::Any) {
        JOX_LOG(LogLevel::Error, pairedRefused);
        return;
    }
    priority_[vid] = priority;
}

std::int32_t ConnectionMultiChannel::getPriority(std::uint8_t vid) const
{
    if (vid == VirtualChannel::Any) {
        if (priority_.empty()) {
            JOX_LOG(LogLevel::Debug, "Priority value not available!");
            return defaultPriority;
        }
        // The search starts at 1, so Any gives at least 1 once the map has an entry: 2 and 5 give
        // 5, while 0 alone gives 1. An empty map gives defaultPriority instead.
        std::int32_t highest = 1;
        for (const auto& entry : priority_)
            highest = std::max(highest, entry.second);
        return highest;
    }
    if (auto found = priority_.find(vid); found != priority_.end())
        return found->second;
    JOX_LOG(LogLevel::Debug, "Priority value not available for virtualID: " << static_cast<int>(vid));
    return defaultPriority;
}

// All and Any ask the same thing, whether at least one channel is primary paired, since
// setPrimaryPaired() stores no entry for All.
bool ConnectionMultiChannel::isPrimaryPaired(std::uint8_t vid) const
{
    if (vid == VirtualChannel::All || vid == VirtualChannel::Any)
        return std::any_of(primaryPaired_.begin(), primaryPaired_.end(),
                           [](const auto& entry) { return entry.second; });
    auto found = primaryPaired_.find(vid);
    return found != primaryPaired_.end() && found->second;
}

void ConnectionMultiChannel::setPrimaryPaired(std::uint8_t vid, bool state)
{
    if (vid == VirtualChannel::Any) {
        JOX_LOG(LogLevel::Error, "setPrimaryPaired wrong state (N/A) - this is multichannel unit!");
        return;
    }
    // Rewrites the channels already in the map and remembers nothing for those added later, unlike
    // setPaired().
    if (vid == VirtualChannel::All) {
        for (auto& entry : primaryPaired_)
            entry.second = state;
        return;
    }
    primaryPaired_[vid] = state;
}

// With no channels `vid` is ignored, and the unit's single value is returned.
std::int32_t ConnectionEntry::getUnitPriority(std::uint8_t vid) const
{
    return channelCount_ != 0 ? getPriority(vid) : unitPriority_;
}

void ConnectionEntry::setUnitPriority(std::int32_t priority, std::uint8_t vid)
{
    JOX_LOG(LogLevel::Info, "Setting priority: " << priority << ", for element: " << elementId_
                                                 << ", vid: " << static_cast<int>(vid));
    if (channelCount_ != 0)
        setPriority(vid, priority);
    else
        unitPriority_ = priority;
}

void ConnectionEntry::setVersion(std::uint16_t major, std::uint16_t minor, std::uint16_t build, std::uint8_t swStatus)
{
    version_ = VersionInfo{major, minor, build};
    swStatus_ = swStatus;
}

std::string ConnectionEntry::toString() const
{
    return "VendorId: " + std::to_string(vendorId_) + ", ID: " + std::to_string(elementId_) +
           ", HWT: " + std::to_string(hwType_) + ", HWV: " + std::to_string(hwVersion_) +
           ", IF: " + std::to_string(interface_) + ", Slot: " + std::to_string(slot_) +
           ", Version: " + version_.toString() + ", SW status: " + std::to_string(swStatus_);
}

bool ConnectionEntry::isUnitPaired(std::uint8_t vid) const
{
    return channelCount_ != 0 ? isPaired(vid) : unitPaired_;
}

void ConnectionEntry::setUnitPaired(bool state, std::uint8_t vid)
{
    JOX_LOG(LogLevel::Info, "setPaired state:  " << (state ? 1 : 0) << " unit: " << elementId_ << "/"
                                                 << static_cast<int>(vid));
    if (channelCount_ != 0)
        setPaired(vid, state);
    else
        unitPaired_ = state;
}

// A chassis counts as top level whatever its parent; another unit does only when it is its own
// parent.
bool ConnectionEntry::isTopLevel() const
{
    return parentId_ == elementId_ || getNodeType() == chassisNodeType;
}

// A missing property reads as 1, so callers cannot tell it from a stored 1.
std::uint8_t ConnectionEntry::getByteProperty(std::uint8_t key) const
{
    auto found = byteProperties_.find(key);
    return found == byteProperties_.end() ? 1 : found->second;
}

// `length` limits the read, so the text needs no terminator. With length 8, "Mic" followed by a
// zero byte is stored as "Mic", while eight bytes without a zero are all kept. A null text stores
// an empty name, which still counts as an entry.
void ConnectionEntry::setChannelName(std::uint8_t key, const char* text, std::uint8_t length)
{
    std::string name;
    if (text != nullptr) {
        const void* nul = std::memchr(text, '\0', length);
        const std::size_t size = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : length;
        name.assign(text, size);
    }
    channelNames_[key] = std::move(name);
}

// Counts the terminator: "Mic" gives 4 and an empty name 1, so 0 means that no name is stored.
std::uint8_t ConnectionEntry::getChannelNameLength(std::uint8_t key) const
{
    auto found = channelNames_.find(key);
    return found == channelNames_.end() ? 0 : static_cast<std::uint8_t>(found->second.size() + 1);
}

bool ConnectionEntry::getChannelName(std::uint8_t key, char* buffer, std::uint8_t capacity) const
{
    auto found = channelNames_.find(key);
    if (found == channelNames_.end() || buffer == nullptr || capacity == 0)
        return false;
    const std::string& name = found->second;
    // One byte is reserved for the terminator: with capacity 4, "Input" is cut to "Inp". A cut
    // name still returns true, and on false the buffer is untouched.
    const std::size_t copied = std::min<std::size_t>(name.size(), static_cast<std::size_t>(capacity) - 1);
    std::memcpy(buffer, name.data(), copied);
    buffer[copied] = '\0';
    return true;
}

bool ConnectionEntry::isUnitPrimaryPaired(std::uint8_t vid) const
{
    return channelCount_ != 0 ? isPrimaryPaired(vid) : unitPrimaryPaired_;
}

void ConnectionEntry::setUnitPrimaryPaired(bool state, std::uint8_t vid)
{
    JOX_LOG(LogLevel::Debug, "setPrimaryPaired state:  " << (state ? 1 : 0) << " unit: " << elementId_ << "/"
                                                         << static_cast<int>(vid));
    if (channelCount_ != 0)
        setPrimaryPaired(vid, state);
    else
        unitPrimaryPaired_ = state;
}

} // namespace JOX
