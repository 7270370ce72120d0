// The structural walk of a state chunk before it is applied. It must refuse
// exactly what the reader refuses: every check here mirrors one of
// chunk_reader.cpp and chunk_bank_reader.cpp, in the same order.
#include "chunk_scan_p.h"

#include <algorithm>
#include <array>

namespace JOX::detail {

using namespace ChunkFormat;

ChunkScan::ChunkScan(ChunkInput& input, std::vector<std::uint8_t>* record) : input_(input), record_(record)
{
    if (record_ != nullptr)
        record_->clear();
}

bool ChunkScan::fail(const char* reason)
{
    reason_ = reason;
    return false;
}

bool ChunkScan::take(std::uint8_t* buffer, std::size_t count)
{
    if (ended_ || !input_.read(buffer, count)) {
        ended_ = true;
        return false;
    }
    if (record_ != nullptr)
        record_->insert(record_->end(), buffer, buffer + count);
    return true;
}

bool ChunkScan::u32(std::uint32_t& value)
{
    std::uint8_t bytes[4];
    if (!take(bytes, sizeof bytes))
        return false;
    value = decodeU32(bytes);
    return true;
}

bool ChunkScan::skip(std::uint64_t count)
{
    if (record_ == nullptr) {
        if (ended_ || input_.borrow(static_cast<std::size_t>(count)) == nullptr) {
            ended_ = true;
            return false;
        }
        return true;
    }
    // Straight into the copy, in pieces no larger than the longest text.
    while (count > 0) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, MaxTextLength));
        const std::size_t size = record_->size();
        record_->resize(size + piece);
        if (ended_ || !input_.read(record_->data() + size, piece)) {
            record_->resize(size);
            ended_ = true;
            return false;
        }
        count -= piece;
    }
    return true;
}

bool ChunkScan::fits(std::uint64_t count, std::uint64_t entryBytes, std::uint32_t maximum)
{
    const auto left = input_.left();
    return !(count > maximum || (left && count * entryBytes > *left));
}

ChunkScan::Verdict ChunkScan::run()
{
    std::uint32_t version = 0;
    if (!mainSection(version))
        return Verdict::Damaged;
    if (version == 0)
        return Verdict::NoPreset;
    switch (version) {
    case 2:
        // Block 1 without its header.
        return block(Block::PresetSection) ? Verdict::Loadable : Verdict::Damaged;
    case 3:
    case 4:
    case 6:
        return walkBlocks() ? Verdict::Loadable : Verdict::Damaged;
    default:
        return Verdict::Loadable;
    }
}

bool ChunkScan::mainSection(std::uint32_t& version)
{
    if (!u32(version))
        return fail("the main section is cut short");
    if (version == 0)
        return true;
    std::uint32_t active = 0;
    std::uint32_t parameters = 0;
    if (!u32(active) || !u32(configurations_) || !u32(parameters))
        return fail("the main section is cut short");
    const std::uint64_t tableBytes = std::uint64_t{configurations_} * parameters * ValueEntrySize;
    const auto left = input_.left();
    if (configurations_ > MaxConfigurations || parameters > MaxParameters || (left && tableBytes > *left))
        return fail("the value table does not fit the chunk");
    return skip(tableBytes) || fail("the value table is cut short");
}

ChunkScan::Header ChunkScan::header(std::uint32_t& id)
{
    // The first byte alone tells the end of a chunk from a header cut short,
    // also on a transport that does not know how many bytes are left.
    std::uint8_t first[4];
    if (!take(first, 1))
        return Header::End;
    if (!take(first + 1, 3))
        return Header::Cut;
    std::array<std::uint32_t, BlockHeaderWords> words{};
    words[0] = decodeU32(first);
    for (std::size_t k = 1; k < words.size(); ++k)
        if (!u32(words[k]))
            return Header::Cut;
    if (!isValidBlockHeader(words))
        return Header::End;
    id = words[4];
    return Header::Read;
}

bool ChunkScan::walkBlocks()
{
    std::uint32_t unknown = 0;
    std::uint32_t id = 0;
    for (;;) {
        switch (header(id)) {
        case Header::End: return true;
        case Header::Cut: return fail("the chunk ends inside a block header");
        case Header::Read: break;
        }
        if (id >= Block::PresetSection && id <= Block::ConfigBankRecall) {
            if (!block(id))
                return false;
            continue;
        }
        if (++unknown == MaxUnknownBlocks)
            return true;
        jumpThroughBlock();
    }
}

void ChunkScan::jumpThroughBlock()
{
    std::uint32_t size = 0;
    if (!u32(size))
        return;
    std::uint64_t remaining = size > 4 ? size - 4u : 0u;
    std::uint8_t piece[4];
    while (remaining > 0) {
        const std::size_t count = remaining < 4 ? static_cast<std::size_t>(remaining) : 4;
        if (!take(piece, count))
            return;
        remaining -= count;
    }
}

bool ChunkScan::block(std::uint32_t id)
{
    if (!u32(blockSize_))
        return fail("a block's size word is cut short");
    blockPosition_ = 0;
    switch (id) {
    case Block::PresetSection: return presetSection();
    case Block::ChannelDescription: return channelDescription();
    case Block::SystemVersion: return systemVersion();
    case Block::ConfigBanks: return configBanks();
    default: return bankRecall();
    }
}

bool ChunkScan::taggedString(std::uint32_t expectedTag)
{
    if (blockPosition_ + 8 >= blockSize_)
        return fail("a text passes its block's size");
    std::uint32_t tag = 0;
    if (!u32(tag))
        return fail("a text's tag is cut short");
    blockPosition_ += 4;
    if (tag != expectedTag)
        return fail("a text has the wrong tag");
    std::uint32_t length = 0;
    if (!u32(length))
        return fail("a text's length is cut short");
    blockPosition_ += length;
    const auto left = input_.left();
    if (blockPosition_ >= blockSize_ || length > MaxTextLength || (left && length > *left))
        return fail("a text's length passes its block or the chunk");
    return length == 0 || skip(length) || fail("a text is cut short");
}

bool ChunkScan::presetInfo()
{
    return taggedString(Tag::PresetName) && taggedString(Tag::PresetCategory) && taggedString(Tag::EntryEnd);
}

bool ChunkScan::valueTable()
{
    std::uint32_t count = 0;
    if (!u32(count))
        return fail("a value table's count is cut short");
    if (!fits(count, ValueEntrySize, MaxParameters))
        return fail("a value table's count does not fit the chunk");
    return skip(std::uint64_t{count} * ValueEntrySize) || fail("a value table is cut short");
}

bool ChunkScan::presetSection()
{
    for (std::uint32_t c = 0; c < configurations_; ++c)
        if (!presetInfo())
            return false;
    return true;
}

bool ChunkScan::channelDescription()
{
    std::uint32_t channels = 0;
    if (!u32(channels))
        return fail("the channel count is cut short");
    if (!fits(channels, 16, MaxChannels))
        return fail("the channel count does not fit the chunk");
    for (std::uint32_t k = 0; k < channels; ++k)
        if (!taggedString(Tag::ChannelName) || !taggedString(Tag::EntryEnd))
            return false;
    return true;
}

bool ChunkScan::systemVersion()
{
    return taggedString(Tag::SystemVersion) && taggedString(Tag::EntryEnd);
}

bool ChunkScan::bankRecall()
{
    std::uint32_t count = 0;
    if (!u32(count))
        return fail("the excluded parameter count is cut short");
    if (!fits(count, 4, MaxParameters))
        return fail("the excluded parameter count does not fit the chunk");
    return (skip(std::uint64_t{count} * 4) || fail("the excluded parameters are cut short")) &&
           taggedString(Tag::EntryEnd);
}

bool ChunkScan::configBanks()
{
    std::uint32_t currentBank = 0;
    std::uint32_t records = 0;
    if (!u32(currentBank) || !u32(records))
        return fail("the bank block's counts are cut short");
    if (records == 0)
        return taggedString(Tag::EntryEnd);
    if (!fits(records, 20, MaxBanks))
        return fail("the bank count does not fit the chunk");
    std::uint32_t bankId = 0;
    if (!u32(bankId))
        return fail("the default bank id is cut short");
    if (bankId != DefaultBankId)
        return fail("the default bank id is wrong");
    if (!valueTable() || !taggedString(Tag::GroupEnd))
        return false;
    for (std::uint32_t record = 0; record < records; ++record)
        if (!bankRecord())
            return false;
    return taggedString(Tag::EntryEnd);
}

bool ChunkScan::bankRecord()
{
    std::uint32_t bank = 0;
    std::uint32_t entries = 0;
    std::uint32_t configuration = 0;
    if (!u32(bank) || !u32(entries) || !u32(configuration))
        return fail("a bank record is cut short");
    if (!fits(entries, 32, MaxBankEntries))
        return fail("a bank's entry count does not fit the chunk");
    for (std::uint32_t entry = 0; entry < entries; ++entry) {
        if (!presetInfo())
            return false;
        if (!u32(configuration))
            return fail("a bank entry's configuration is cut short");
        if (!valueTable())
            return false;
    }
    return taggedString(Tag::GroupEnd);
}

} // namespace JOX::detail
