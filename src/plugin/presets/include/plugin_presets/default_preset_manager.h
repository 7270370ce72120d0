#pragma once

#include <plugin_presets/ipreset_manager.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace JOX {

namespace detail {
struct ChunkScratch;
}

/// Turns a parameter container into a plug-in state chunk (see
/// <plugin_presets/chunk_format.h>) and back. The bytes travel through the
/// transport pair `readBytes` / `writeBytes` that a subclass supplies (the
/// host's state stream, a chunk buffer, memory).
///
/// Saving always writes version 6: the main section with the values of bank
/// 0, then the blocks of preset names (1), channel names (2), the system
/// version (3), the configuration banks (4) and, when a parameter is excluded
/// from bank recall, the exclusions (5). Loading reads versions 0 to 7 and
/// above by the version rules of the format, walks the guarded blocks in any
/// order, and sets default channel names when no channel block was read.
///
/// Outside input: every count and length read is checked against the bytes
/// the transport has left (when it knows them) and a sane maximum before the
/// reader loops or allocates. A chunk is walked whole against the
/// container's parameter table before anything of it is applied, and
/// refused whole when it breaks what the writer writes: bytes no block
/// holds, size words, counts, tags, end marks and texts that do not match
/// their bodies, ids out of their order or known to neither the container
/// nor the chunk, banks and configurations out of their place, and values
/// outside their parameter's range, decimals or steps (see chunk_scan_p.h).
/// The format has no checksum: a value changed within what its parameter
/// holds is taken.
///
/// Allocation: the manager keeps what it gathers for a chunk between calls;
/// once it has saved a chunk, saving one of the same shape (and asking its
/// size) allocates nothing beyond what the transport's `writeBytes` and the
/// log lines of the enabled levels do.
///
/// Threading: holds no lock of its own; calls on one manager must not
/// overlap. The container is locked for the duration of a save and of the
/// reading part of a load; the container's load listener is told afterwards,
/// outside that lock. The container is lent for one call; the manager owns
/// nothing.
class DefaultPresetManager : public IPresetManager {
public:
    DefaultPresetManager();
    ~DefaultPresetManager() override;
    DefaultPresetManager(const DefaultPresetManager&) = delete;
    DefaultPresetManager& operator=(const DefaultPresetManager&) = delete;

    /// Restores the container. True also for a chunk of version 0 (it holds no
    /// preset; nothing but the bank recall exclusions is reset) and for a
    /// chunk followed by zero bytes (room a transport gave). False for a null
    /// container and for a chunk the walk refuses (see above): a refused
    /// chunk leaves the container exactly as it was and tells no listener.
    /// Where block 4 holds bank 0's values rounded to their plain values,
    /// the main section's finer values stand, so that saving a restored
    /// state gives its bytes again. A transport without the
    /// bytes in memory is read once into a copy the manager keeps (capacity
    /// kept between loads).
    bool loadPreset(IParamContainer* container) override;
    /// Writes the chunk in one call of `writeBytes`; false when that fails.
    /// Drives and then restores the parameter mappers, as the bank values are
    /// evaluated through them.
    bool savePreset(IParamContainer* container) override;
    /// Computed from the same state and with the same conversions as
    /// `savePreset`; block 4 counts an estimate that is never smaller than
    /// its body, so the result may exceed the bytes written.
    std::uint32_t chunkSize(IParamContainer* container) override;

    /// The size of one guarded block header (36).
    static std::uint32_t blockHeaderSize();

protected:
    /// Copies the next `count` bytes of the chunk into `buffer`; false when
    /// fewer than `count` bytes are left (the reader finds the end of a chunk
    /// only this way). Must not throw.
    virtual bool readBytes(std::uint8_t* buffer, std::size_t count) = 0;
    /// Appends `count` bytes; false when the transport could not take all of
    /// them. Must not throw.
    virtual bool writeBytes(const std::uint8_t* buffer, std::size_t count) = 0;
    /// Bytes the transport has left to read, when it knows them; the default
    /// does not. Used to refuse counts and lengths that cannot fit.
    virtual std::optional<std::uint64_t> bytesLeft() const;
    /// The unread bytes of the chunk when the transport holds all of it in
    /// memory; the default (a stream) does not. A load then takes its fields
    /// from there instead of calling `readBytes` for each, exactly as those
    /// calls would, and reports the bytes it took through `skipReadBytes`.
    virtual std::optional<std::span<const std::uint8_t>> unreadBytes() const;
    /// Marks the first `count` bytes of `unreadBytes` as read; the default
    /// does nothing.
    virtual void skipReadBytes(std::size_t count);
    /// `savePreset` for a transport that keeps its bytes in a vector: writes
    /// the chunk straight into `bytes` after its first `from` bytes, over
    /// whatever stands there, and ends the vector with the chunk. A chunk
    /// that would take `bytes` past `limit` bytes in all leaves the first
    /// `from` bytes alone and fails the save.
    bool saveInto(IParamContainer* container, std::vector<std::uint8_t>& bytes, std::size_t from,
                  std::size_t limit);

private:
    friend class ChunkSourceAccess;

    std::unique_ptr<detail::ChunkScratch> scratch_;
};

} // namespace JOX
