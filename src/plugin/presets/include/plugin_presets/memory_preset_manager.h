#pragma once

#include <plugin_presets/default_preset_manager.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace JOX {

/// A state chunk kept in memory: the transport of the host workspace's
/// plug-in states, of tests and of tools. A save appends to an owned byte
/// vector, optionally bounded like a fixed chunk buffer; a load reads from a
/// borrowed byte view.
///
/// Threading: as `DefaultPresetManager`; one thread at a time.
class MemoryPresetManager : public DefaultPresetManager {
public:
    /// `maxSize` bounds the bytes a save may write; a write that would pass
    /// it takes nothing and fails the save.
    explicit MemoryPresetManager(std::size_t maxSize = std::numeric_limits<std::size_t>::max());
    ~MemoryPresetManager() override;

    /// Saves `container` into `chunk` (replacing its content). False as
    /// `savePreset`; `chunk` then holds what was written before the failure.
    /// Vector and manager keep their capacity: saving again into a `chunk`
    /// that has the room allocates nothing.
    [[nodiscard]] bool saveTo(IParamContainer* container, std::vector<std::uint8_t>& chunk);
    /// Loads `container` from `chunk`, which must stay alive during the call.
    [[nodiscard]] bool loadFrom(IParamContainer* container, std::span<const std::uint8_t> chunk);
    /// Appends the chunk to `written`, straight into its storage; false as
    /// `DefaultPresetManager::savePreset`, or when the chunk would pass the
    /// bound (nothing is appended then).
    bool savePreset(IParamContainer* container) override;

    /// The bytes `savePreset` wrote since the last `clear`; empty after
    /// `saveTo`, which hands its bytes to its vector.
    const std::vector<std::uint8_t>& written() const { return written_; }
    void clear() { written_.clear(); }
    /// Sets the bytes that the next `loadPreset` reads (borrowed).
    void setReadData(std::span<const std::uint8_t> chunk);
    /// Bytes of the read data consumed so far.
    std::size_t readPosition() const { return position_; }

protected:
    bool readBytes(std::uint8_t* buffer, std::size_t count) override;
    bool writeBytes(const std::uint8_t* buffer, std::size_t count) override;
    std::optional<std::uint64_t> bytesLeft() const override;
    std::optional<std::span<const std::uint8_t>> unreadBytes() const override;
    void skipReadBytes(std::size_t count) override;

private:
    std::size_t maxSize_;
    std::vector<std::uint8_t> written_;
    std::span<const std::uint8_t> readData_;
    std::size_t position_ = 0;
};

} // namespace JOX
