// The walk of a state chunk before it is applied. Every check the reader
// makes (chunk_reader.cpp, chunk_bank_reader.cpp) is made here in the same
// order, and then those that hold the chunk to what the writer writes and
// to the container's parameter table (chunk_scan_p.h).
#include "chunk_scan_p.h"
#include "chunk_writer_p.h"

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_conversions.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace JOX::detail {

using namespace ChunkFormat;

namespace {

/// The configurations of a bank.
constexpr std::uint32_t BankConfigurations = 3;

} // namespace

// With a null record, spans are borrowed from the input and nothing is copied. Otherwise the
// record is emptied first and receives the bytes that are taken, so pointers into it last only
// until it grows again.
ChunkScan::ChunkScan(ChunkInput& input, std::vector<std::uint8_t>* record, const ChunkRules& rules,
                     Scratch& scratch)
    : input_(input), record_(record), rules_(rules), scratch_(scratch)
{
    if (record_ != nullptr)
        record_->clear();
}

// Returns false so that a check can end in "return fail(...)" or "condition || fail(...)". A
// method that gets false from another one passes it on without calling this again where the inner
// reason should stay.
bool ChunkScan::fail(const char* reason)
{
    reason_ = reason;
    return false;
}

// The common way in for small reads. It keeps three things in step: the input's position, the copy
// in the record and taken_, from which block() works out a block's size.
bool ChunkScan::take(std::uint8_t* buffer, std::size_t count)
{
    // The end is sticky: after one failed read the input is not asked again, so later calls fail
    // too and header() sees the end of the chunk.
    if (ended_ || !input_.read(buffer, count)) {
        ended_ = true;
        return false;
    }
    if (record_ != nullptr)
        record_->insert(record_->end(), buffer, buffer + count);
    taken_ += count;
    return true;
}

// Leaves the value untouched when the four bytes cannot be read.
bool ChunkScan::u32(std::uint32_t& value)
{
    std::uint8_t bytes[4];
    if (!take(bytes, sizeof bytes))
        return false;
    value = decodeU32(bytes);
    return true;
}

// Null means that the bytes are not there. A count of zero gives the address of a static byte
// instead, so that callers can take null as failure without asking for the count. With a record
// the result points into the vector and is good only until the next read, which may move it.
const std::uint8_t* ChunkScan::takeSpan(std::uint64_t count)
{
    static constexpr std::uint8_t none = 0;
    if (ended_)
        return nullptr;
    if (record_ == nullptr) {
        const std::uint8_t* bytes = input_.borrow(static_cast<std::size_t>(count));
        if (bytes == nullptr && count != 0) {
            ended_ = true;
            return nullptr;
        }
        taken_ += count;
        return bytes != nullptr ? bytes : &none;
    }
    // Straight into the copy, in pieces no larger than the longest text, so
    // that a count the data does not back grows the copy only as far as the
    // data goes.
    const std::size_t begin = record_->size();
    for (std::uint64_t left = count; left > 0;) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, MaxTextLength));
        const std::size_t size = record_->size();
        record_->resize(size + piece);
        // A failed piece is cut off the copy again, so that the record does not end in bytes that
        // were never read.
        if (!input_.read(record_->data() + size, piece)) {
            record_->resize(size);
            ended_ = true;
            return nullptr;
        }
        left -= piece;
    }
    taken_ += count;
    return count != 0 ? record_->data() + begin : &none;
}

// Tests a count before anything is sized by it. entryBytes is the least an entry can occupy: 3
// entries of 20 bytes pass with 60 bytes left and fail with 59. The counts come from 32-bit words,
// so the 64-bit product does not wrap for the entry sizes used here. When the input does not tell
// its length, the maximum is the one limit.
bool ChunkScan::fits(std::uint64_t count, std::uint64_t entryBytes, std::uint32_t maximum)
{
    const auto left = input_.left();
    return !(count > maximum || (left && count * entryBytes > *left));
}

// True also when nothing is left: the span is then empty and no byte contradicts. The zeros are
// taken like other bytes and so reach the record.
bool ChunkScan::restIsZero()
{
    if (const auto left = input_.left()) {
        const std::uint8_t* rest = takeSpan(*left);
        return rest != nullptr && std::all_of(rest, rest + *left, [](std::uint8_t b) { return b == 0; });
    }
    // A transport that does not tell its length is read to its end byte by
    // byte: after a chunk that ends as written, one read that fails.
    std::uint8_t byte = 0;
    while (take(&byte, 1))
        if (byte != 0)
            return false;
    return true;
}

// The main section goes first because it sets the version, the configuration count and the sorted
// ids that the block checks rely on. The version then decides what may follow.
ChunkScan::Verdict ChunkScan::run()
{
    std::uint32_t version = 0;
    if (!mainSection(version))
        return Verdict::Damaged;
    // Version 0 ends the walk right after the version word; what follows it is not looked at.
    if (version == 0)
        return Verdict::NoPreset;
    switch (version) {
    case 2:
        // Block 1 without its header, and nothing after it.
        if (!block(Block::PresetSection))
            return Verdict::Damaged;
        return restIsZero() || fail("bytes follow the preset section") ? Verdict::Loadable : Verdict::Damaged;
    // Version 5 is not among these and falls to the default, where only zero bytes may follow the
    // main section.
    case 3:
    case 4:
    case 6:
        return walkBlocks() ? Verdict::Loadable : Verdict::Damaged;
    default:
        // The reader takes nothing after the main section of these versions.
        return restIsZero() || fail("bytes follow a main section that ends the chunk") ? Verdict::Loadable
                                                                                      : Verdict::Damaged;
    }
}

bool ChunkScan::mainSection(std::uint32_t& version)
{
    if (!u32(version))
        return fail("the main section is cut short");
    // Kept in the member as well, because plainFits(), systemVersion() and entryValues() choose
    // their rules by it.
    version_ = version;
    if (version == 0)
        return true;
    std::uint32_t active = 0;
    std::uint32_t parameters = 0;
    if (!u32(active) || !u32(configurations_) || !u32(parameters))
        return fail("the main section is cut short");
    // Computed in 64 bits. The two limits stand before the product in the condition below, so a
    // product made from oversized counts does not decide anything.
    const std::uint64_t tableBytes = std::uint64_t{configurations_} * parameters * ValueEntrySize;
    const auto left = input_.left();
    if (configurations_ > MaxConfigurations || parameters > MaxParameters || (left && tableBytes > *left))
        return fail("the value table does not fit the chunk");
    // This also refuses a chunk without configurations, since 0 >= 0 holds.
    if (active >= configurations_)
        return fail("the active configuration is none of the chunk's");
    active_ = active;
    parameters_ = parameters;
    return mainTables(parameters);
}

// Reads one table per configuration, each a run of entries with the id in the first four bytes and
// the value from byte 4. It leaves the ids sorted in the scratch for known() and for the
// comparison of bank 0.
bool ChunkScan::mainTables(std::uint32_t parameters)
{
    std::vector<std::uint32_t>& ids = scratch_.mainIds;
    ids.resize(parameters);
    // Gathers the bits in which an id departs from the first configuration's id at the same place:
    // 5 and 5 add 0, 5 and 7 add 2. One test after the loop then covers all tables.
    std::uint32_t differs = 0;
    bool outside = false;
    // An offset and not a pointer, because the record may move when later bytes are added.
    mainOffset_ = record_ != nullptr ? record_->size() : 0;
    for (std::uint32_t c = 0; c < configurations_; ++c) {
        const std::uint8_t* table = takeSpan(std::uint64_t{parameters} * ValueEntrySize);
        if (table == nullptr)
            return fail("the value table is cut short");
        if (c == 0)
            mainInPlace_ = record_ == nullptr ? table : nullptr;
        for (std::uint32_t i = 0; i < parameters; ++i, table += ValueEntrySize) {
            const std::uint32_t id = decodeU32(table);
            const double value = decodeF64(table + 4);
            if (c == 0)
                ids[i] = id;
            differs |= ids[i] ^ id;
            // Written as a negated "inside" so that NaN, which fails both comparisons, counts as
            // outside.
            outside = outside || !(value >= 0.0 && value <= 1.0);
        }
    }
    if (differs != 0)
        return fail("the configurations list different parameters");
    if (outside)
        return fail("a value lies outside 0..1");
    // Pairs each id with its place in the table. Ids 7, 3, 9 become (3,1), (7,0), (9,2): a search
    // by id then leads to the place where the value stands.
    auto& sorted = scratch_.sortedIds;
    sorted.resize(parameters);
    for (std::uint32_t i = 0; i < parameters; ++i)
        sorted[i] = {ids[i], i};
    std::sort(sorted.begin(), sorted.end());
    // Compares the id alone. The places always differ, so comparing whole pairs would never find a
    // duplicate.
    const auto sameId = [](const auto& a, const auto& b) { return a.first == b.first; };
    if (std::adjacent_find(sorted.begin(), sorted.end(), sameId) != sorted.end())
        return fail("a parameter is listed twice");
    return true;
}

// Works the address out anew on each call, from the record's present data or from the borrowed
// first table. It counts on the tables lying one behind the other and on c being below
// configurations_.
const std::uint8_t* ChunkScan::mainTable(std::uint32_t c) const
{
    const std::uint8_t* first = record_ != nullptr ? record_->data() + mainOffset_ : mainInPlace_;
    return first + std::uint64_t{c} * parameters_ * ValueEntrySize;
}

// An id counts as known when the container describes it or the main section lists it. mainTables()
// must have sorted the ids before. The search key has place 0, the lowest pair for that id, so the
// search lands on the id's entry if there is one.
bool ChunkScan::known(std::uint32_t id) const
{
    const auto& sorted = scratch_.sortedIds;
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), std::pair<std::uint32_t, std::uint32_t>{id, 0});
    return describe(id) != nullptr || (at != sorted.end() && at->first == id);
}

// Decides whether a plain value is one the parameter can hold. With exact set, it must come back
// unchanged from a conversion to normalized and back. Without it, lying in the range is enough,
// and a value outside gets the round trip as a second chance only if a mapper is in use.
bool ChunkScan::plainFits(const DefaultParameterConfig& d, double value, bool exact) const
{
    if (!std::isfinite(value))
        return false;
    // Version 3 is converted without the mapper even if the parameter has one.
    const bool mapper = version_ != 3 && d.getParamMapper() != nullptr;
    if (!exact) {
        // The bounds are ordered here, so a parameter whose minimum is above its maximum is
        // handled as well.
        if (value >= std::min(d.getMin(), d.getMax()) && value <= std::max(d.getMin(), d.getMax()))
            return true;
        if (!mapper)
            return false;
    }
    return normalizedToPlain(d, plainToNormalized(d, value, mapper), mapper, false) == value;
}

// The id is set only when the result is Read. End covers both a chunk that stops between blocks
// and one filled up with zeros; in the Damaged cases the reason has been set here.
ChunkScan::Header ChunkScan::header(std::uint32_t& id)
{
    // The first byte alone tells the end of a chunk from a header cut short,
    // also on a transport that does not know how many bytes are left.
    std::uint8_t first[4];
    if (!take(first, 1))
        return Header::End;
    // Every header starts with FF; zero bytes to the end are room a
    // transport gave.
    if (first[0] == 0) {
        if (restIsZero())
            return Header::End;
        fail("bytes after a block are no block");
        return Header::Damaged;
    }
    // From here on an end of data is an error, because a header has begun.
    if (!take(first + 1, 3)) {
        fail("the chunk ends inside a block header");
        return Header::Damaged;
    }
    std::array<std::uint32_t, BlockHeaderWords> words{};
    words[0] = decodeU32(first);
    for (std::size_t k = 1; k < words.size(); ++k)
        if (!u32(words[k])) {
            fail("the chunk ends inside a block header");
            return Header::Damaged;
        }
    if (!isValidBlockHeader(words)) {
        fail("bytes after a block are no block");
        return Header::Damaged;
    }
    id = words[4];
    return Header::Read;
}

// Blocks may come in any order as far as this loop goes; block() notes whether they did come in
// sequence. The loop ends at the end of the data, at the first damaged block or at the limit for
// unknown ones.
bool ChunkScan::walkBlocks()
{
    std::uint32_t unknown = 0;
    std::uint32_t id = 0;
    for (;;) {
        switch (header(id)) {
        case Header::End: return true;
        case Header::Damaged: return false;
        case Header::Read: break;
        }
        if (id >= Block::PresetSection && id <= Block::ConfigBankRecall) {
            if (!block(id))
                return false;
            continue;
        }
        // Counts unknown blocks over the whole chunk. The one that reaches the limit ends the walk
        // as a success: its body and whatever follows are not read.
        if (++unknown == MaxUnknownBlocks)
            return true;
        jumpThroughBlock();
    }
}

// Skips by reading, so the skipped bytes are still counted and recorded. If the data ends on the
// way, nothing is reported; the next header() finds the end and the walk closes normally.
void ChunkScan::jumpThroughBlock()
{
    std::uint32_t size = 0;
    if (!u32(size))
        return;
    // The size word counts its own four bytes: a size of 10 leaves 6, taken as 4 and 2. Sizes up
    // to 4 leave nothing, and the test keeps the subtraction from wrapping.
    std::uint64_t remaining = size > 4 ? size - 4u : 0u;
    std::uint8_t piece[4];
    while (remaining > 0) {
        const std::size_t count = remaining < 4 ? static_cast<std::size_t>(remaining) : 4;
        if (!take(piece, count))
            return;
        remaining -= count;
    }
}

// Callers pass only ids from PresetSection to ConfigBankRecall, which is why the default case can
// be the recall block. The per-block state is reset here before the body is read.
bool ChunkScan::block(std::uint32_t id)
{
    // Once a block is out of sequence, inOrder_ stays false for the rest of the chunk, and
    // systemVersion() will then not take the chunk for one of this build.
    inOrder_ = inOrder_ && id == nextBlock_;
    ++nextBlock_;
    // Marked before the size word is read, so that the measured size includes the word itself.
    const std::uint64_t start = taken_;
    if (!u32(blockSize_))
        return fail("a block's size word is cut short");
    blockPosition_ = 0;
    bankEstimate_ = 0;
    bool read = false;
    switch (id) {
    case Block::PresetSection: read = presetSection(); break;
    case Block::ChannelDescription: read = channelDescription(); break;
    case Block::SystemVersion: read = systemVersion(); break;
    case Block::ConfigBanks: read = configBanks(); break;
    default: read = bankRecall(); break;
    }
    if (!read)
        return false;
    // Block 4's size word is the writer's estimate of it, every other one
    // the body's size.
    const std::uint64_t expected = id == Block::ConfigBanks ? bankEstimate_ : taken_ - start;
    return expected == blockSize_ || fail("a block's size word is not its size");
}

// Reads a tag, a length and that many bytes. blockPosition_ moves on by 4 for the tag and by the
// text's length, not for the length word, so it trails the bytes actually taken. It serves as a
// bound while reading; the exact size is compared in block().
bool ChunkScan::taggedString(std::uint32_t expectedTag, std::uint32_t* stored, std::string* copy)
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
    // The length is tested before the text is taken, so an oversized one is refused without
    // growing the record.
    if (blockPosition_ >= blockSize_ || length > MaxTextLength || (left && length > *left))
        return fail("a text's length passes its block or the chunk");
    if (stored != nullptr)
        *stored = length;
    // An empty text is stored without a zero byte. The copy is not touched in this case, so a
    // caller that wants one has to clear it first.
    if (length == 0)
        return true;
    if (expectedTag == Tag::GroupEnd || expectedTag == Tag::EntryEnd)
        return fail("an end mark carries text");
    const std::uint8_t* text = takeSpan(length);
    if (text == nullptr)
        return fail("a text is cut short");
    // The last byte must be the only zero: "AB" is stored with length 3. For length 1 the search
    // covers no bytes, and a lone zero byte passes.
    if (text[length - 1] != 0 || std::memchr(text, 0, length - 1) != nullptr)
        return fail("a text is not ended by its one zero byte");
    if (copy != nullptr)
        copy->assign(reinterpret_cast<const char*>(text), length - 1);
    return true;
}

// Adds the stored lengths, zero bytes included, to textBytes instead of setting it, so that
// bankRecord() can sum over all entries of a bank.
bool ChunkScan::presetInfo(std::uint64_t* textBytes)
{
    std::uint32_t name = 0;
    std::uint32_t category = 0;
    if (!taggedString(Tag::PresetName, &name) || !taggedString(Tag::PresetCategory, &category) ||
        !taggedString(Tag::EntryEnd))
        return false;
    if (textBytes != nullptr)
        *textBytes += std::uint64_t{name} + category;
    return true;
}

// The block carries no count of its own; the number of entries is the main section's configuration
// count.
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
    // The least a channel takes is 16 bytes: a name and an end mark, each with a tag and a length
    // of four bytes.
    if (!fits(channels, 16, MaxChannels))
        return fail("the channel count does not fit the chunk");
    for (std::uint32_t k = 0; k < channels; ++k)
        if (!taggedString(Tag::ChannelName) || !taggedString(Tag::EntryEnd))
            return false;
    return true;
}

// Decides whether the chunk claims to come from this build. If so, the later checks of block 4
// become stricter: defaults must equal the parameters' own, and bank 0 is compared with the main
// section.
bool ChunkScan::systemVersion()
{
    std::string& text = scratch_.versionText;
    text.clear();
    if (!taggedString(Tag::SystemVersion, nullptr, &text) || !taggedString(Tag::EntryEnd))
        return false;
    ownBuild_ = inOrder_ && text == rules_.buildVersion;
    // A chunk with another build's text passes with any version that got this far.
    return !ownBuild_ || version_ == WrittenVersion || fail("a state of this build holds another version");
}

// Accepts the ids in any order. They are copied to the scratch and sorted there because duplicates
// are then neighbours.
bool ChunkScan::bankRecall()
{
    std::uint32_t count = 0;
    if (!u32(count))
        return fail("the excluded parameter count is cut short");
    if (!fits(count, 4, MaxParameters))
        return fail("the excluded parameter count does not fit the chunk");
    const std::uint8_t* words = takeSpan(std::uint64_t{count} * 4);
    if (words == nullptr)
        return fail("the excluded parameters are cut short");
    std::vector<std::uint32_t>& ids = scratch_.excludedIds;
    ids.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        ids[i] = decodeU32(words + 4 * std::size_t{i});
        if (!known(ids[i]))
            return fail("an excluded parameter is none the container or the chunk knows");
    }
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end())
        return fail("a parameter is excluded twice");
    return taggedString(Tag::EntryEnd);
}

// The template must be read before the banks, whose values are matched against it. Along the way
// the method adds up the size that block() expects in the size word.
bool ChunkScan::configBanks()
{
    std::uint32_t currentBank = 0;
    std::uint32_t records = 0;
    if (!u32(currentBank) || !u32(records))
        return fail("the bank block's counts are cut short");
    if (currentBank >= rules_.bankCount)
        return fail("the current bank is none of the container's");
    // Without records neither the default bank id nor the template follows. The 20 bytes are the
    // size word, the two counts and the closing mark: 4 + 8 + 8.
    if (records == 0) {
        bankEstimate_ = 20;
        return taggedString(Tag::EntryEnd);
    }
    // A bank without entries still takes 20 bytes: three words and a group end of 8.
    if (!fits(records, 20, MaxBanks))
        return fail("the bank count does not fit the chunk");
    std::uint32_t bankId = 0;
    if (!u32(bankId))
        return fail("the default bank id is cut short");
    if (bankId != DefaultBankId)
        return fail("the default bank id is wrong");
    if (!bankTemplate() || !taggedString(Tag::GroupEnd))
        return false;
    // The writer's estimate (never smaller than the body): the template, each
    // bank, the closing mark.
    std::uint64_t estimate = 28 + std::uint64_t{ValueEntrySize} * scratch_.templateIds.size() + 8;
    // The 28 in the sum so far are the size word, two counts, the default bank id and the
    // template's count, 4 bytes each, and the template's group end of 8. Each record adds its own
    // part.
    for (std::uint32_t record = 0; record < records; ++record)
        if (!bankRecord(record, currentBank, estimate))
            return false;
    bankEstimate_ = estimate;
    return taggedString(Tag::EntryEnd);
}

// Fills templateIds and templateValues, which entryValues() walks in step with each bank entry.
// That walk needs the ids strictly ascending, as enforced here.
bool ChunkScan::bankTemplate()
{
    std::uint32_t count = 0;
    if (!u32(count))
        return fail("a value table's count is cut short");
    if (!fits(count, ValueEntrySize, MaxParameters))
        return fail("a value table's count does not fit the chunk");
    const std::uint8_t* table = takeSpan(std::uint64_t{count} * ValueEntrySize);
    if (table == nullptr)
        return fail("a value table is cut short");
    std::vector<std::uint32_t>& ids = scratch_.templateIds;
    std::vector<double>& values = scratch_.templateValues;
    ids.resize(count);
    values.resize(count);
    // Signed and wider than an id, so that id 0 can come first. The strict comparison also rules
    // out duplicates.
    std::int64_t previous = -1;
    for (std::uint32_t i = 0; i < count; ++i, table += ValueEntrySize) {
        const std::uint32_t id = decodeU32(table);
        const double value = decodeF64(table + 4);
        if (std::int64_t{id} <= previous)
            return fail("the defaults template is out of its order");
        previous = id;
        ids[i] = id;
        values[i] = value;
        if (!known(id))
            return fail("the defaults template names a parameter none knows");
        const DefaultParameterConfig* d = describe(id);
        // A parameter that only the chunk's main section lists has no range to test, so its
        // default just has to be finite.
        if (!std::isfinite(value) || (d != nullptr && !plainFits(*d, value, false)))
            return fail("a default lies outside its parameter's range");
        if (ownBuild_ && d != nullptr && value != d->getDefault())
            return fail("a default of this build is not the parameter's default");
    }
    return true;
}

// Checks one bank and adds its share to the estimate. A bank's number must equal its record's
// index, so banks run from 0 without gaps.
bool ChunkScan::bankRecord(std::uint32_t record, std::uint32_t currentBank, std::uint64_t& estimate)
{
    std::uint32_t bank = 0;
    std::uint32_t entries = 0;
    std::uint32_t current = 0;
    if (!u32(bank) || !u32(entries) || !u32(current))
        return fail("a bank record is cut short");
    if (bank != record || bank >= rules_.bankCount)
        return fail("a bank record is out of its place");
    if (current >= BankConfigurations)
        return fail("a bank's current configuration is none of its three");
    // The main section's active configuration is the current bank's.
    if (bank == currentBank && current != active_)
        return fail("the current bank's configuration is not the active one");
    // The least an entry takes is 32 bytes: three tagged texts of 8 bytes when empty, the
    // configuration word and the value count.
    if (!fits(entries, 32, MaxBankEntries))
        return fail("a bank's entry count does not fit the chunk");
    std::uint64_t texts = 0;
    std::uint64_t values = 0;
    for (std::uint32_t entry = 0; entry < entries; ++entry) {
        if (!presetInfo(&texts))
            return false;
        std::uint32_t configuration = 0;
        if (!u32(configuration))
            return fail("a bank entry's configuration is cut short");
        // Entries run 0, 1, 2 in order, so a bank has at most three, whatever the limit on the
        // count allows.
        if (configuration != entry || configuration >= BankConfigurations)
            return fail("a bank entry is out of its place");
        std::uint64_t count = 0;
        if (!entryValues(bank, configuration, count))
            return false;
        // The 8 are the configuration word and the count word in front of the values.
        values += 8 + std::uint64_t{ValueEntrySize} * count;
    }
    // Every entry counts the names of all the bank's entries.
    const std::uint64_t names = 4 + 24 * std::uint64_t{entries} + texts;
    // With 2 entries and 10 text bytes in all, names is 4 + 48 + 10 = 62 and goes in twice, 124,
    // where the body holds 58. The size word must match this larger figure, so the formula has to
    // stay as the writer has it.
    estimate += 12 + values + entries * names + 8;
    return taggedString(Tag::GroupEnd);
}

// Walks the entry's values and the template together, which takes one pass because both ascend.
// The template positions found are kept in listed for the comparison with the main section.
bool ChunkScan::entryValues(std::uint32_t bank, std::uint32_t configuration, std::uint64_t& count)
{
    std::uint32_t size = 0;
    if (!u32(size))
        return fail("a value table's count is cut short");
    if (!fits(size, ValueEntrySize, MaxParameters))
        return fail("a value table's count does not fit the chunk");
    const std::uint8_t* table = takeSpan(std::uint64_t{size} * ValueEntrySize);
    if (table == nullptr)
        return fail("a value table is cut short");
    // Kept for entryAsTheMainSectionGivesIt(), which runs before anything else is read, while the
    // pointer still holds.
    takenEntry_ = table;
    // The template's ids in order: the values list some of them, in order,
    // each one that differs from its default.
    const std::vector<std::uint32_t>& ids = scratch_.templateIds;
    std::vector<std::uint32_t>& listed = scratch_.listed;
    listed.resize(size);
    std::size_t t = 0;
    for (std::uint32_t i = 0; i < size; ++i, table += ValueEntrySize) {
        const std::uint32_t id = decodeU32(table);
        const double value = decodeF64(table + 4);
        // With template ids 2, 5, 9 an entry listing 2 and 9 skips 5 and gives the positions 0 and
        // 2.
        while (t < ids.size() && ids[t] < id)
            ++t;
        if (t == ids.size() || ids[t] != id)
            return fail("a bank value is out of its order or not in the template");
        listed[i] = static_cast<std::uint32_t>(t);
        const DefaultParameterConfig* d = describe(id);
        // A raw value is held to 0..1, not to the plain range. It is therefore also left out of
        // the comparison with the template's default, which is a plain value.
        const bool raw = d != nullptr && version_ == 6 && d->isRawValue();
        const bool fitsParameter = d == nullptr ? std::isfinite(value)
                                   : raw        ? value >= 0.0 && value <= 1.0
                                                : plainFits(*d, value, version_ == WrittenVersion);
        if (!fitsParameter)
            return fail("a bank value lies outside what its parameter holds");
        if (!raw && value == scratch_.templateValues[t])
            return fail("a bank value is its default, which the writer leaves out");
        // Moves past the matched id, so that the same id listed twice fails at its second
        // appearance.
        ++t;
    }
    count = size;
    // The main section may have fewer configurations than the bank has entries; the test on
    // configuration keeps mainTable() within the tables that were read.
    if (ownBuild_ && bank == 0 && configuration < configurations_ && !rules_.index->anyTriggersMapper())
        return entryAsTheMainSectionGivesIt(configuration);
    return true;
}

bool ChunkScan::entryAsTheMainSectionGivesIt(std::uint32_t configuration)
{
    // Bank 0 is the main section's bank: its entry of block 4 holds, for
    // every persistent parameter of both, the plain value of the main
    // section's value when that differs from the default, and nothing else.
    const std::vector<std::uint32_t>& ids = scratch_.templateIds;
    const std::vector<std::uint32_t>& listed = scratch_.listed;
    const auto& sorted = scratch_.sortedIds;
    const std::uint8_t* main = mainTable(configuration);
    std::vector<ChunkWriter::BankedParameter>& rules = scratch_.rules;
    // The rules depend on the template's ids and the parameter table's revision. They are kept in
    // the scratch and rebuilt only when one of these changes, so entries of the same chunk share
    // them.
    if (scratch_.ruleRevision != rules_.revision || scratch_.ruleIds != ids) {
        rules.assign(ids.size(), ChunkWriter::BankedParameter{});
        for (std::size_t t = 0; t < ids.size(); ++t)
            if (const DefaultParameterConfig* d = describe(ids[t]))
                rules[t] = ChunkWriter::bankedParameter(ids[t], *d);
        scratch_.ruleIds = ids;
        scratch_.ruleRevision = rules_.revision;
    }
    const std::uint8_t* entry = takenEntry_;
    std::size_t next = 0;
    // The template's ids ascend, so each search can start where the last one stopped.
    auto where = sorted.begin();
    for (std::size_t t = 0; t < ids.size(); ++t) {
        // listed holds ascending template positions, so one index is enough to tell whether the
        // entry lists position t.
        const bool isListed = next < listed.size() && listed[next] == t;
        const double listedValue = isListed ? decodeF64(entry + next * ValueEntrySize + 4) : 0.0;
        // Must happen before the skips below: if a listed parameter were skipped without moving
        // on, no later one would be seen as listed.
        next += isListed ? 1 : 0;
        where = std::lower_bound(where, sorted.end(), std::pair<std::uint32_t, std::uint32_t>{ids[t], 0});
        // A template parameter that the main section does not list has nothing to be compared
        // with.
        if (where == sorted.end() || where->first != ids[t])
            continue;
        const DefaultParameterConfig* d = rules[t].description;
        if (d == nullptr || rules[t].raw || !d->getPersistent())
            continue;
        // The search gives the place in the main table: with main ids 7, 3, 9, id 3 is found as
        // (3,1) and its value is read from place 1.
        const double value = decodeF64(main + std::size_t{where->second} * ValueEntrySize + 4);
        const ChunkWriter::BankEntry expected = ChunkWriter::bankEntryOf(rules[t], value);
        // Works both ways: a value that should be there but is left out fails, as does one that
        // should have been left out. Listed values must match exactly.
        if (expected.written != isListed || (isListed && expected.value != listedValue))
            return fail("bank 0 of block 4 does not hold what the main section holds");
    }
    return true;
}

} // namespace JOX::detail
