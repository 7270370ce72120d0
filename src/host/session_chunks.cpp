// The session's chunk lookups, comparisons and setters.
#include <host/session_manager.h>

#include <host/plugin_state_values.h>
#include <host/plugin_stream.h>

#include <core/jox_config_manager.h>
#include <core/logger/log.h>

#include <cstring>
#include <set>
#include <vector>

namespace JOX {

namespace {

// These three values make up a chunk's identity. Slot, hardware type and hardware version are left
// out, so a unit keeps its chunk when they change.
bool sameIdentity(const SessionElement& e, std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId)
{
    return e.elementId == static_cast<std::uint32_t>(elementId) && e.channel == channel && e.vendorId == vendorId;
}

void noSuchChunk(std::int32_t elementId)
{
    JOX_LOG(LogLevel::Error, "There is not such chunk for ID: " << elementId);
}

} // namespace

// The pointer leads into chunks_, so it must not be kept across a call that adds or removes
// chunks. Null when nothing matches.
SessionManager::Chunk* SessionManager::firstChunk(std::int32_t elementId, std::uint8_t channel,
                                                  std::uint16_t vendorId)
{
    for (Chunk& chunk : chunks_)
        if (sameIdentity(chunk.record, elementId, channel, vendorId))
            return &chunk;
    return nullptr;
}

const SessionManager::Chunk* SessionManager::firstChunk(std::int32_t elementId, std::uint8_t channel,
                                                        std::uint16_t vendorId) const
{
    // Dropping const is harmless here, because the other overload changes nothing itself.
    return const_cast<SessionManager*>(this)->firstChunk(elementId, channel, vendorId);
}

bool SessionManager::hasChunk(const SessionElement& record) const
{
    return hasChunk(static_cast<std::int32_t>(record.elementId), record.channel, record.vendorId);
}

bool SessionManager::hasChunk(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId) const
{
    return firstChunk(elementId, channel, vendorId) != nullptr;
}

// Matches by the same three values as firstChunk(), so after a true result firstChunk() finds the
// same chunk. A differing slot is just reported through `message`, which is emptied when the slot
// agrees. `message` and `out` may be null, and both stay untouched when nothing is found.
bool SessionManager::findChunk(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId,
                               std::uint8_t slot, std::string* message, SessionElement* out) const
{
    for (const Chunk& chunk : chunks_) {
        const SessionElement& e = chunk.record;
        if (e.elementId != static_cast<std::uint32_t>(elementId) || e.vendorId != vendorId)
            continue;
        if (e.channel == channel) {
            std::string text;
            // A unit that moved to another slot still gets its state, so this warns and doesn't
            // reject the chunk.
            if (e.slot != slot) {
                text = "Slot value loaded from session is different";
                JOX_LOG(LogLevel::Warning, text);
            }
            if (message != nullptr)
                *message = text;
            if (out != nullptr)
                *out = e;
            return true;
        }
        // Reached when id and vendor agree but the channel doesn't. It is logged without ending
        // the search, since a later chunk may still match.
        if (e.channel >= 250 && channel >= 250)
            JOX_LOG(LogLevel::Warning, "SAME ID BUT DIFFERENT VID, and VID IS STILL not set, ID: "
                                           << elementId << "VID REQ: " << static_cast<int>(channel)
                                           << ", VID SET: " << static_cast<int>(e.channel));
    }
    return false;
}

bool SessionManager::setHeaderGeometry(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                       std::uint32_t selected)
{
    posX = x;
    posY = y;
    sizeX = width;
    sizeY = height;
    selectedId = selected;
    return true;
}

// All five pointers must be valid: they are written even when the answer is false. True means that
// position and size are all set, -1 being the value that createSession() gives them.
bool SessionManager::getHeaderGeometry(std::int32_t* x, std::int32_t* y, std::int32_t* width, std::int32_t* height,
                                       std::uint32_t* selected) const
{
    *x = posX;
    *y = posY;
    *width = sizeX;
    *height = sizeY;
    *selected = selectedId;
    return posX != -1 && posY != -1 && sizeX != -1 && sizeY != -1;
}

// Returns 0 for equal streams, otherwise the direction of the first differing byte: 1 if the
// current byte is larger, -1 if it is smaller. Saved 05 07 against current 05 09 gives 1. A null
// stream or a different length also gives -1, so a caller can rely on zero or not zero, but not on
// the sign alone.
std::int32_t SessionManager::compareStreams(const PluginStream* saved, const PluginStream* current) const
{
    if (saved == nullptr || current == nullptr) {
        JOX_LOG(LogLevel::Error, "At least one stream is NULL!");
        return -1;
    }
    Steinberg::int32 savedLength = 0;
    Steinberg::int32 currentLength = 0;
    // Read as unsigned, so that 0x80 counts as larger than 0x7f whether or not char is signed.
    const auto* a = reinterpret_cast<const std::uint8_t*>(saved->getData(&savedLength));
    const auto* b = reinterpret_cast<const std::uint8_t*>(current->getData(&currentLength));
    if (savedLength != currentLength) {
        JOX_LOG(LogLevel::Warning, "SIZE DOESN'T MATCH!");
        return -1;
    }
    std::int32_t first = 0;
    std::size_t differing = 0;
    for (Steinberg::int32 i = 0; i < savedLength; ++i) {
        if (a[i] == b[i])
            continue;
        // The counter goes up for each differing byte, but the result is set at the first one. The
        // loop runs on because the total is logged.
        if (differing++ == 0)
            first = b[i] < a[i] ? -1 : 1;
    }
    if (differing == 0)
        return 0;
    JOX_LOG(LogLevel::Debug, "Chunks are not equal, difference is " << differing << " bytes");
    for (Steinberg::int32 i = 0; i < savedLength; ++i)
        if (a[i] != b[i])
            JOX_LOG(LogLevel::Debug, "Byte: " << i << ", is different: ARG: " << static_cast<int>(b[i])
                                               << ", SAVED: " << static_cast<int>(a[i]));
    return first;
}

// A missing chunk gives -1 and so counts as different. The result of firstChunk() needs no null
// check, since findChunk() has just matched the same identity.
std::int32_t SessionManager::compareChunkState(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId,
                                               std::uint8_t slot, const PluginStream* current) const
{
    if (!findChunk(elementId, channel, vendorId, slot, nullptr, nullptr))
        return -1;
    return compareStreams(firstChunk(elementId, channel, vendorId)->stream, current);
}

namespace {

/// A stream of its own holding `state` without the values of `ignored`; the
/// caller releases it.
PluginStream* copyWithout(const PluginStream& state, std::span<const std::uint32_t> ignored)
{
    Steinberg::int32 size = 0;
    const char* data = state.getData(&size);
    // Once something was written, getData() counts just those bytes. Spare capacity therefore
    // stays out of the copy and can't make two equal states look different.
    std::vector<char> bytes = withoutStateValues({data, static_cast<std::size_t>(size)}, ignored);
    auto* copy = new PluginStream;
    Steinberg::int32 written = 0;
    (void)copy->write(bytes.data(), static_cast<Steinberg::int32>(bytes.size()), &written);
    return copy;
}

} // namespace

// Like compareChunkState(), but values of the `ignored` ids don't count. They are blanked in
// copies of both streams, so the session's chunk and the caller's stream keep their bytes.
std::int32_t SessionManager::compareChunkStateWithout(std::int32_t elementId, std::uint8_t channel,
                                                      std::uint16_t vendorId, std::uint8_t slot,
                                                      const PluginStream* current,
                                                      std::span<const std::uint32_t> ignored) const
{
    if (current == nullptr || !findChunk(elementId, channel, vendorId, slot, nullptr, nullptr))
        return -1;
    const PluginStream* saved = firstChunk(elementId, channel, vendorId)->stream;
    // Handed on so that compareStreams() logs the null and returns its usual -1; copyWithout()
    // needs a real stream.
    if (saved == nullptr)
        return compareStreams(saved, current);
    PluginStream* savedCopy = copyWithout(*saved, ignored);
    PluginStream* currentCopy = copyWithout(*current, ignored);
    const std::int32_t result = compareStreams(savedCopy, currentCopy);
    // The copies belong to this method and would leak without these releases.
    savedCopy->release();
    currentCopy->release();
    return result;
}

// Updates each chunk of this identity and not just the first. False means that there was none;
// syncDevice() avoids that by asking getChunkStream() for the chunk beforehand.
bool SessionManager::setPluginMode(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId,
                                   std::uint32_t mode)
{
    bool any = false;
    for (Chunk& chunk : chunks_)
        if (sameIdentity(chunk.record, elementId, channel, vendorId)) {
            chunk.record.pluginMode = mode;
            any = true;
        }
    if (!any)
        noSuchChunk(elementId);
    return any;
}

// Stores both ids in the record, where partnerOf() and getDevices() look for pairs and a later
// load finds the units for its stereo plug-in.
bool SessionManager::setStereoPair(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId,
                                   std::uint32_t firstId, std::uint32_t secondId)
{
    bool any = false;
    for (Chunk& chunk : chunks_)
        if (sameIdentity(chunk.record, elementId, channel, vendorId)) {
            chunk.record.pairFirstId = firstId;
            chunk.record.pairSecondId = secondId;
            any = true;
        }
    if (!any)
        noSuchChunk(elementId);
    return any;
}

bool SessionManager::setChunkGeometry(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId,
                                      std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    Chunk* chunk = firstChunk(elementId, channel, vendorId);
    if (chunk == nullptr) {
        noSuchChunk(elementId);
        return false;
    }
    // Setting a geometry also marks the chunk as detached; clearChunkGeometry() undoes both
    // together.
    chunk->record.detached = 1;
    chunk->record.x = x;
    chunk->record.y = y;
    chunk->record.width = width;
    chunk->record.height = height;
    return true;
}

// Puts back the -1 values that getChunkGeometry() reports as incomplete. If there is no such
// chunk, nothing happens and nothing is logged.
void SessionManager::clearChunkGeometry(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId)
{
    if (Chunk* chunk = firstChunk(elementId, channel, vendorId)) {
        chunk->record.detached = 0;
        chunk->record.x = chunk->record.y = chunk->record.width = chunk->record.height = -1;
    }
}

// The two answers differ: the return value says whether the chunk exists, `complete` whether all
// four numbers are set. A chunk with x = 10 and y = -1 returns true with `complete` false. For a
// missing chunk the numbers are 0. No pointer may be null.
bool SessionManager::getChunkGeometry(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId,
                                      std::int32_t* x, std::int32_t* y, std::int32_t* width, std::int32_t* height,
                                      bool* complete) const
{
    const Chunk* chunk = firstChunk(elementId, channel, vendorId);
    if (chunk == nullptr) {
        *x = *y = *width = *height = 0;
        *complete = false;
        noSuchChunk(elementId);
        return false;
    }
    const SessionElement& e = chunk->record;
    *x = e.x;
    *y = e.y;
    *width = e.width;
    *height = e.height;
    *complete = e.x != -1 && e.y != -1 && e.width != -1 && e.height != -1;
    return true;
}

// Lists devices by id. With onePerPair, the unit of a pair that comes first in chunk order stands
// for both.
std::map<std::int32_t, std::string> SessionManager::getDevices(bool onePerPair) const
{
    std::map<std::int32_t, std::string> devices;
    std::set<std::uint32_t> skipped;
    for (const Chunk& chunk : chunks_) {
        const SessionElement& e = chunk.record;
        if (onePerPair && skipped.count(e.elementId) != 0)
            continue;
        // For chunks 10 and 11 with the pair 10 and 11 recorded, reaching 10 puts 11 into
        // `skipped`, and 11 is passed over on its turn. If 11 came first, 10 would be the one left
        // out.
        if (onePerPair && e.pairFirstId != noElement && e.pairSecondId != noElement)
            skipped.insert(e.elementId == e.pairFirstId ? e.pairSecondId : e.pairFirstId);
        // emplace() keeps an existing entry, so an id with several chunks gets its name from the
        // first.
        devices.emplace(static_cast<std::int32_t>(e.elementId),
                        JOXConfigManager::getUnitName(e.vendorId, e.hardwareType, false, false));
    }
    return devices;
}

// Searches by id alone and takes the first chunk, whatever its channel and vendor. This lets
// sessionRequestOf() address a device whose unit is absent. The pointers must be valid; they are
// left untouched when false is returned.
bool SessionManager::getDeviceInfo(std::int32_t elementId, std::uint8_t* channel, std::uint16_t* vendorId,
                                   std::uint8_t* slot, std::uint16_t* hardwareType,
                                   std::uint16_t* hardwareVersion) const
{
    for (const Chunk& chunk : chunks_) {
        const SessionElement& e = chunk.record;
        if (e.elementId != static_cast<std::uint32_t>(elementId))
            continue;
        *channel = e.channel;
        *vendorId = e.vendorId;
        *slot = e.slot;
        *hardwareType = e.hardwareType;
        *hardwareVersion = e.hardwareVersion;
        return true;
    }
    return false;
}

// With the pair 10 and 11 recorded, asking for 10 gives 11 and asking for 11 gives 10. A chunk
// whose pair is incomplete or doesn't name the id is passed over, and noElement means that no
// partner was found.
std::uint32_t SessionManager::partnerOf(std::int32_t elementId) const
{
    const auto id = static_cast<std::uint32_t>(elementId);
    for (const Chunk& chunk : chunks_) {
        const SessionElement& e = chunk.record;
        if (e.elementId != id || e.pairFirstId == noElement || e.pairSecondId == noElement)
            continue;
        if (id == e.pairFirstId)
            return e.pairSecondId;
        if (id == e.pairSecondId)
            return e.pairFirstId;
    }
    return noElement;
}

// Removes the chunks of this id under any channel or vendor. Stream pointers handed out for them
// earlier must not be used afterwards.
void SessionManager::removeChunks(std::int32_t elementId)
{
    if (std::erase_if(chunks_, [&](Chunk& chunk) {
            if (chunk.record.elementId != static_cast<std::uint32_t>(elementId))
                return false;
            // The list's reference is given back as the chunk goes. std::erase_if() calls the
            // predicate once per element, so no stream is released twice.
            chunk.stream->release();
            return true;
        }) != 0)
        devicesChanged_ = true;
}

// Returns copies of the records in chunk order; changing them doesn't change the session.
std::vector<SessionElement> SessionManager::elements() const
{
    std::vector<SessionElement> out;
    for (const Chunk& chunk : chunks_)
        out.push_back(chunk.record);
    return out;
}

} // namespace JOX
