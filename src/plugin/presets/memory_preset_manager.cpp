/*
 * Reads and writes presets as bytes in memory. Reading goes through a borrowed view with a
 * position that moves forward until new data is set; writing appends to an owned buffer up to a
 * size limit.
 */
#include <plugin_presets/memory_preset_manager.h>

#include <algorithm>

namespace JOX {

MemoryPresetManager::MemoryPresetManager(std::size_t maxSize) : maxSize_(maxSize) {}

MemoryPresetManager::~MemoryPresetManager() = default;

bool MemoryPresetManager::saveTo(IParamContainer* container, std::vector<std::uint8_t>& chunk)
{
    // The chunk's bytes are written over: no clearing, no second copy.
    written_.clear();
    return saveInto(container, chunk, 0, maxSize_);
}

bool MemoryPresetManager::savePreset(IParamContainer* container)
{
    return saveInto(container, written_, written_.size(), maxSize_);
}

bool MemoryPresetManager::loadFrom(IParamContainer* container, std::span<const std::uint8_t> chunk)
{
    setReadData(chunk);
    const bool loaded = loadPreset(container);
    // The view does not own the chunk, so it is dropped before the caller can free the bytes.
    setReadData({});
    return loaded;
}

void MemoryPresetManager::setReadData(std::span<const std::uint8_t> chunk)
{
    readData_ = chunk;
    position_ = 0;
}

bool MemoryPresetManager::readBytes(std::uint8_t* buffer, std::size_t count)
{
    // The position never passes the end, so this subtraction cannot wrap, while position plus
    // count could.
    if (count > readData_.size() - position_)
        return false;
    std::copy_n(readData_.data() + position_, count, buffer);
    position_ += count;
    return true;
}

bool MemoryPresetManager::writeBytes(const std::uint8_t* buffer, std::size_t count)
{
    // The first test keeps the subtraction from wrapping. With a limit of 100 and 90 bytes held,
    // 10 more fit and 11 are refused whole.
    if (count > maxSize_ || written_.size() > maxSize_ - count)
        return false;
    written_.insert(written_.end(), buffer, buffer + count);
    return true;
}

std::optional<std::uint64_t> MemoryPresetManager::bytesLeft() const
{
    return readData_.size() - position_;
}

std::optional<std::span<const std::uint8_t>> MemoryPresetManager::unreadBytes() const
{
    return readData_.subspan(position_);
}

void MemoryPresetManager::skipReadBytes(std::size_t count)
{
    position_ += std::min(count, readData_.size() - position_);
}

} // namespace JOX
