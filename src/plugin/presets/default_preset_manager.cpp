/*
 * Moves a plug-in's state between a parameter container and a chunk in two separate directions. A
 * load makes two passes under one container lock: a scan that can refuse the chunk, then a reader
 * that applies the same bytes; the load listener is called after the lock is released. Saving and
 * sizing go through one shared writer, also under the lock. Its working storage and the load
 * buffers persist from call to call, so calls on one manager must not overlap.
 */
#include <plugin_presets/default_preset_manager.h>

#include "chunk_reader_p.h"
#include "chunk_scan_p.h"
#include "chunk_trace_p.h"
#include "chunk_writer_p.h"

#include <core/logger/log.h>
#include <core/version_keeper.h>
#include <plugin_model/iparam_container.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace JOX {

namespace detail {

/// What the manager keeps between chunks.
struct ChunkScratch {
    ChunkWriter writer;
    /// Where a transport without a byte vector of its own gets its chunk
    /// written: its size is the room a save may write over.
    std::vector<std::uint8_t> bytes;
    ChunkReader::Scratch reader;
    ChunkScan::Scratch scan;
    /// The bytes of a chunk from a transport that hands them out once.
    std::vector<std::uint8_t> copy;
};

} // namespace detail

/// Lets the reader take bytes through the manager's protected transport.
class ChunkSourceAccess : public detail::ChunkSource {
public:
    explicit ChunkSourceAccess(DefaultPresetManager& manager) : manager_(manager) {}
    bool read(std::uint8_t* buffer, std::size_t count) override { return manager_.readBytes(buffer, count); }
    std::optional<std::uint64_t> left() const override { return manager_.bytesLeft(); }

    std::optional<std::span<const std::uint8_t>> unread() const { return manager_.unreadBytes(); }
    void skip(std::size_t count) { manager_.skipReadBytes(count); }

private:
    DefaultPresetManager& manager_;
};

// Constructor and destructor are defined here because `ChunkScratch` is complete only in this
// file, and the `unique_ptr` needs the complete type to create and delete it.
DefaultPresetManager::DefaultPresetManager() : scratch_(std::make_unique<detail::ChunkScratch>()) {}
DefaultPresetManager::~DefaultPresetManager() = default;

std::uint32_t DefaultPresetManager::blockHeaderSize()
{
    return ChunkFormat::BlockHeaderSize;
}

std::optional<std::uint64_t> DefaultPresetManager::bytesLeft() const
{
    // No value means the amount is unknown, which differs from 0, a transport with nothing left.
    return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> DefaultPresetManager::unreadBytes() const
{
    return std::nullopt;
}

// Can stay empty as long as `unreadBytes` gives no value: `loadPreset` skips only when it was
// handed a view.
void DefaultPresetManager::skipReadBytes(std::size_t) {}

bool DefaultPresetManager::loadPreset(IParamContainer* container)
{
    detail::ScopeTrace scope(__FILE__, __LINE__, "JOX::DefaultPresetManager::loadPreset", LogLevel::Info);
    if (container == nullptr)
        return false;
    ChunkSourceAccess source(*this);
    const auto unread = source.unread();
    detail::ChunkReader::Outcome outcome = detail::ChunkReader::Outcome::Failed;
    std::size_t consumed = 0;
    detail::ChunkReader::Scratch& scratch = scratch_->reader;
    std::string versionText;
    {
        const auto lock = container->lockState();
        // Has to precede the rules below, which take the index and the revision from this scratch.
        detail::ChunkReader::prepare(*container, scratch);
        // First the whole chunk is walked against the container's table: a
        // chunk that is refused changes nothing. A transport without the
        // bytes in memory is copied on the way.
        std::vector<std::uint8_t>* copy = unread ? nullptr : &scratch_->copy;
        detail::ChunkInput scanInput = unread ? detail::ChunkInput(source, *unread) : detail::ChunkInput(source);
        static const std::string buildVersion = VersionKeeper::getVersionText();
        const detail::ChunkRules rules{&scratch.index, container->getBankCount(), buildVersion, scratch.revision};
        detail::ChunkScan scan(scanInput, copy, rules, scratch_->scan);
        // Only `Damaged` ends the load here; any other verdict goes on to the reader, which
        // decides between a preset and none.
        if (scan.run() == detail::ChunkScan::Verdict::Damaged) {
            // A refused chunk still advances an in-memory transport by what the walk took. A
            // stream has already moved through its own reads.
            if (unread)
                source.skip(scanInput.consumed());
            JOX_LOG(LogLevel::Error, "The plug-in state was refused and nothing changed: " << scan.reason() << ".");
            return false;
        }
        // Formed only after the walk, because the copy is filled during it and may have moved its
        // storage while growing. From here both kinds of transport are read from memory.
        const std::span<const std::uint8_t> bytes = unread ? *unread : std::span<const std::uint8_t>(*copy);
        detail::ChunkInput input(source, bytes);
        detail::ChunkReader reader(input, *container, scratch);
        outcome = reader.read();
        consumed = input.consumed();
        if (outcome == detail::ChunkReader::Outcome::Loaded)
            versionText = reader.versionText();
    }
    if (unread)
        source.skip(consumed);
    switch (outcome) {
    // Succeeds without telling the listener, as no preset was loaded.
    case detail::ChunkReader::Outcome::NoPreset:
        return true;
    case detail::ChunkReader::Outcome::Failed:
        // The walk and the reader disagree: a fault of ours, not the chunk's.
        JOX_LOG(LogLevel::Error, "The plug-in state failed after its walk had accepted it!");
        return false;
    case detail::ChunkReader::Outcome::Loaded:
        break;
    }
    // Told outside the container's lock: the listener may call back into it
    // from other threads.
    container->containerLoaded(versionText);
    return true;
}

bool DefaultPresetManager::savePreset(IParamContainer* container)
{
    detail::ScopeTrace scope(__FILE__, __LINE__, "JOX::DefaultPresetManager::savePreset", LogLevel::Info);
    if (container == nullptr)
        return false;
    detail::ChunkBuffer buffer(scratch_->bytes);
    {
        const auto lock = container->lockState();
        scratch_->writer.write(*container, buffer);
    }
    // The lock is already released, so a slow transport does not hold up the container. The view
    // points into the scratch bytes and lasts until the next save.
    const auto bytes = buffer.bytes();
    if (!writeBytes(bytes.data(), bytes.size())) {
        JOX_LOG(LogLevel::Error, "Writing the plug-in state failed (" << bytes.size() << " bytes)!");
        return false;
    }
    return true;
}

bool DefaultPresetManager::saveInto(IParamContainer* container, std::vector<std::uint8_t>& bytes, std::size_t from,
                                    std::size_t limit)
{
    detail::ScopeTrace scope(__FILE__, __LINE__, "JOX::DefaultPresetManager::savePreset", LogLevel::Info);
    if (container == nullptr)
        return false;
    // A start past the end is pulled back to it: with 10 bytes and `from` 50, the chunk starts at
    // 10.
    from = std::min(from, bytes.size());
    detail::ChunkBuffer buffer(bytes, from);
    {
        const auto lock = container->lockState();
        scratch_->writer.write(*container, buffer);
    }
    const std::size_t size = buffer.size();
    // The first test keeps the unsigned `limit - from` from wrapping. With `from` 100, `limit` 150
    // and a chunk of 60, 60 > 50 fails the save and the vector is cut back to its first 100 bytes.
    if (from > limit || size > limit - from) {
        bytes.resize(from);
        JOX_LOG(LogLevel::Error, "Writing the plug-in state failed (" << size << " bytes)!");
        return false;
    }
    buffer.finish();
    return true;
}

std::uint32_t DefaultPresetManager::chunkSize(IParamContainer* container)
{
    if (container == nullptr)
        return 0;
    std::uint64_t size = 0;
    {
        const auto lock = container->lockState();
        size = scratch_->writer.sizeOf(*container);
    }
    // Saturates instead of wrapping: 5,000,000,000 is reported as 4,294,967,295, where a plain
    // cast would give 705,032,704.
    return size > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                            : static_cast<std::uint32_t>(size);
}

} // namespace JOX
