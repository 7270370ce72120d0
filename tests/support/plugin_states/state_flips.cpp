/*
 * Tests how a parameter container treats saved states, intact and damaged. A walker follows the
 * chunk's layout with code of its own and labels the bytes; those labels decide which bits to flip
 * and how an accepted flip is judged. The sweep loads the damaged chunks one after another into a
 * single target container, whose full picture and listener count show whether a refusal left
 * traces. The checks seed their generators with fixed numbers, so a failing round or bit can be
 * repeated.
 */
#include <test_support_plugin_states/state_flips.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/icontainer_listener.h>
#include <plugin_model/param_ids.h>
#include <plugin_presets/memory_preset_manager.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vexo::test::plugin_states {

namespace {

/// Walks a chunk as the writer lays it out, marking what each byte is.
class ChunkWalk {
public:
    ChunkWalk(std::span<const std::uint8_t> chunk, ChunkMap& map) : bytes_(chunk), map_(map)
    {
        // Bytes start as Structure and the walk marks values and texts alone, so ids, counts, tags
        // and closing zeros keep that kind without further work.
        map_.kinds.assign(chunk.size(), ByteKind::Structure);
        map_.ids.assign(chunk.size(), 0);
    }

    bool run()
    {
        const std::uint32_t version = u32();
        (void)u32(); // active configuration
        configurations_ = u32();
        const std::uint32_t parameters = u32();
        if (version != 6)
            return false;
        for (std::uint32_t c = 0; c < configurations_ && ok_; ++c)
            entries(parameters, ByteKind::MainValue);
        // Each block has a header of ten words, 40 bytes, with its id in the fifth. The size in
        // the tenth is not used: the contents must lead to the next header by themselves, and the
        // last block must end exactly with the chunk.
        while (ok_ && position_ < bytes_.size()) {
            for (int word = 0; word < 4; ++word)
                (void)u32();
            const std::uint32_t block = u32();
            for (int word = 0; word < 4; ++word)
                (void)u32();
            (void)u32(); // size
            this->block(block);
        }
        return ok_ && position_ == bytes_.size();
    }

private:
    std::uint32_t u32()
    {
        // Past the end the position stays and 0 is returned; a count read that way makes its loop
        // empty, and ok_ stays false for the rest of the walk.
        if (position_ + 4 > bytes_.size()) {
            ok_ = false;
            return 0;
        }
        std::uint32_t value = 0;
        // The highest byte comes first: 00 00 01 2C gives 300.
        for (int i = 0; i < 4; ++i)
            value = value << 8 | bytes_[position_++];
        return value;
    }
    void entries(std::uint32_t count, ByteKind kind)
    {
        // An entry takes 12 bytes, a four-byte id and an eight-byte value. A count too large for
        // the chunk ends the loop at the first entry that does not fit.
        for (std::uint32_t i = 0; i < count && ok_; ++i) {
            const std::uint32_t id = u32();
            if (position_ + 8 > bytes_.size()) {
                ok_ = false;
                return;
            }
            for (int k = 0; k < 8; ++k) {
                map_.kinds[position_] = kind;
                map_.ids[position_++] = id;
            }
        }
    }
    void text()
    {
        (void)u32(); // tag
        const std::uint32_t length = u32();
        if (position_ + length > bytes_.size()) {
            ok_ = false;
            return;
        }
        // The length includes the closing zero, which stays Structure: a length of 5 marks four
        // bytes. Written as k + 1 < length, a length of 0 marks none, where length - 1 would wrap.
        for (std::uint32_t k = 0; k + 1 < length; ++k)
            map_.kinds[position_ + k] = ByteKind::Text;
        position_ += length;
    }
    void block(std::uint32_t id)
    {
        switch (id) {
        case 1:
            for (std::uint32_t c = 0; c < configurations_; ++c)
                text(), text(), text();
            break;
        case 2:
            for (std::uint32_t n = u32(), k = 0; k < n && ok_; ++k)
                text(), text();
            break;
        case 3: text(), text(); break;
        case 4: banks(); break;
        case 5:
            // These words stay Structure, so the sweep expects flips in them to be refused.
            for (std::uint32_t n = u32(), k = 0; k < n && ok_; ++k)
                (void)u32();
            text();
            break;
        default: ok_ = false;
        }
    }
    void banks()
    {
        (void)u32(); // current bank
        const std::uint32_t records = u32();
        // Without records the default values and the bank list are absent, and just the closing
        // text follows.
        if (records != 0) {
            (void)u32(); // default bank id
            entries(u32(), ByteKind::BankValue);
            text();
            for (std::uint32_t r = 0; r < records && ok_; ++r) {
                (void)u32(); // bank
                const std::uint32_t count = u32();
                (void)u32(); // current configuration
                for (std::uint32_t e = 0; e < count && ok_; ++e) {
                    text(), text(), text();
                    (void)u32(); // configuration
                    entries(u32(), ByteKind::BankValue);
                }
                text();
            }
        }
        text();
    }

    std::span<const std::uint8_t> bytes_;
    ChunkMap& map_;
    std::size_t position_ = 0;
    std::uint32_t configurations_ = 0;
    bool ok_ = true;
};

// Counts the container's load notices, so that a refused load that sent one shows up even if the
// container itself is unchanged.
class CountingListener : public JOX::IContainerListener {
public:
    void containerLoaded(JOX::IParamContainer&, const std::string&) override { ++told; }
    std::size_t told = 0;
};

std::string randomText(std::mt19937& random)
{
    std::uniform_int_distribution<int> length(0, 20);
    std::uniform_int_distribution<int> letter(' ', '~');
    std::string text(static_cast<std::size_t>(length(random)), ' ');
    for (char& c : text)
        c = static_cast<char>(letter(random));
    return text;
}

/// The flipped entry's number: the eight value bytes around `byte`.
double flippedValue(const ChunkMap& map, const std::vector<std::uint8_t>& flipped, std::size_t byte)
{
    // Goes back to the first byte of the value, at most seven steps. The four id bytes before each
    // value are Structure and stop the walk: with a value in bytes 20 to 27, byte 25 leads to 20.
    std::size_t start = byte;
    while (start > 0 && map.kinds[start - 1] == map.kinds[byte] && byte - start < 7)
        --start;
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < 8; ++k)
        bits = bits << 8 | flipped[start + k];
    return std::bit_cast<double>(bits);
}

/// Whether an accepted flipped value is one the container may hold.
bool holdable(const JOX::IParamContainer& container, ByteKind kind, std::uint32_t id, double value)
{
    // A NaN or infinity is refused first; for bank values the branch below that has no range to
    // compare would otherwise let it pass.
    if (!std::isfinite(value))
        return false;
    if (kind == ByteKind::MainValue)
        return value >= 0.0 && value <= 1.0;
    // Bank values are judged by the parameter's own range rather than 0..1. Without a
    // configuration, or with a mapper, that range is not compared and a finite value passes.
    JOX::DefaultParameterConfig d;
    if (!container.getParameterConfig(id, d) || d.getParamMapper() != nullptr)
        return true;
    return value >= std::min(d.getMin(), d.getMax()) && value <= std::max(d.getMin(), d.getMax());
}

std::string where(std::size_t bit)
{
    // Bit 83 lies in byte 10 and is written as 10.3.
    return std::to_string(bit / 8) + "." + std::to_string(bit % 8);
}

} // namespace

ChunkMap mapChunk(std::span<const std::uint8_t> chunk)
{
    ChunkMap map;
    // A walk that failed may have marked part of the map, so an empty one is returned, which the
    // caller recognises by its size.
    if (!ChunkWalk(chunk, map).run())
        return {};
    return map;
}

void randomize(JOX::IParamContainer& container, std::mt19937& random)
{
    std::uniform_real_distribution<double> anywhere(0.0, 1.0);
    std::uniform_int_distribution<int> kind(0, 3);
    const auto ids = container.getParameterIds();
    for (std::uint32_t b = 0; b < container.getBankCount(); ++b)
        for (std::uint8_t c = 0; c < 3; ++c) {
            const auto bank = static_cast<std::uint8_t>(b);
            for (const std::uint32_t id : ids) {
                // The container keeps its current bank and configuration
                // there itself.
                if (id == JOX::ParamIds::ConfigBank || id == JOX::ParamIds::Config)
                    continue;
                // The ends, a step of a stepped parameter, or anywhere.
                JOX::DefaultParameterConfig d;
                // With no configuration or no steps, kind 2 falls through to a value from the
                // whole range; with 4 steps a draw of 3 gives 0.75.
                const int steps = container.getParameterConfig(id, d) ? d.getStepCount() : 0;
                const int k = kind(random);
                const double value = k == 0   ? 0.0
                                     : k == 1 ? 1.0
                                     : k == 2 && steps > 0
                                         ? std::uniform_int_distribution<int>(0, steps)(random) / double(steps)
                                         : anywhere(random);
                container.setBankValue(bank, c, id, value);
            }
            container.setPresetInfo(bank, c, randomText(random), randomText(random));
        }
    for (std::uint32_t k = 0; k < container.getChannelCount(); ++k)
        container.setChannelName(k, randomText(random));
    // The container must have a bank here, as a count of 0 would wrap in the upper bound.
    const auto bank = static_cast<std::uint8_t>(std::uniform_int_distribution<std::uint32_t>(0, container.getBankCount() - 1)(random));
    (void)container.selectConfigBank(bank);
    container.switchConfiguration(static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 2)(random)), true);
}

std::string picture(const JOX::IParamContainer& container)
{
    std::string text;
    const auto ids = container.getParameterIds();
    for (std::uint32_t b = 0; b < container.getBankCount(); ++b) {
        const auto bank = static_cast<std::uint8_t>(b);
        text += "bank " + std::to_string(b) + " at " + std::to_string(container.getBankConfig(bank)) + ":";
        for (std::uint8_t c = 0; c < 3; ++c) {
            for (const std::uint32_t id : ids) {
                // The raw bits go into the text, so values that would print alike still differ;
                // the result is for comparing, not for printing.
                const auto bits = std::bit_cast<std::uint64_t>(container.getBankValue(bank, c, id));
                text.append(reinterpret_cast<const char*>(&bits), sizeof bits);
            }
            std::string name;
            std::string category;
            container.getPresetInfo(bank, c, name, category);
            text += name + "/" + category + ";";
        }
    }
    for (std::uint32_t k = 0; k < container.getChannelCount(); ++k)
        text += container.getChannelName(k) + ";";
    for (const std::uint32_t id : ids)
        text += container.isIncludedInBankRecall(id) ? '1' : '0';
    return text + std::to_string(container.getCurrentBank()) + std::to_string(container.getCurrentConfig());
}

std::vector<std::uint8_t> saveState(JOX::IParamContainer& container)
{
    JOX::MemoryPresetManager manager;
    std::vector<std::uint8_t> chunk;
    if (!manager.saveTo(&container, chunk))
        chunk.clear();
    return chunk;
}

bool loadState(JOX::IParamContainer& container, std::span<const std::uint8_t> chunk)
{
    JOX::MemoryPresetManager manager;
    return manager.loadFrom(&container, chunk);
}

FlipReport sweepFlips(const std::function<std::unique_ptr<JOX::IParamContainer>()>& make,
                      const std::function<void(JOX::IParamContainer&)>& prepare, std::span<const std::uint8_t> chunk,
                      const ChunkMap& map, std::span<const std::size_t> bits)
{
    FlipReport report;
    // One target: a refused load must leave it as it was; an accepted one
    // is undone by loading its own state again.
    auto target = make();
    prepare(*target);
    // Loaded once, so that what every load resets (meters, for one) is
    // reset already.
    const std::vector<std::uint8_t> own = saveState(*target);
    if (!loadState(*target, own))
        report.refusedButChanged.push_back("the target's own state is refused");
    const std::string before = picture(*target);
    // The listener joins after the setup load, and its count is compared per flip, since accepted
    // loads may raise it too.
    auto listener = std::make_shared<CountingListener>();
    target->setContainerListener(listener);
    JOX::MemoryPresetManager manager;
    std::vector<std::uint8_t> flipped(chunk.begin(), chunk.end());
    for (const std::size_t bit : bits) {
        const std::size_t byte = bit / 8;
        const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
        // Bit 83 flips mask 8 in byte 10. The same XOR at the end of the round undoes it, so each
        // load sees the chunk with one bit changed.
        flipped[byte] ^= mask;
        const std::size_t told = listener->told;
        if (!manager.loadFrom(target.get(), flipped)) {
            ++report.refused;
            if (listener->told != told || picture(*target) != before)
                report.refusedButChanged.push_back(where(bit));
        } else {
            ++report.accepted;
            const ByteKind kind = map.kinds[byte];
            if (kind == ByteKind::Structure)
                report.structureAccepted.push_back(where(bit));
            else if (kind != ByteKind::Text && !holdable(*target, kind, map.ids[byte], flippedValue(map, flipped, byte)))
                report.outOfRangeAccepted.push_back(where(bit));
            // The target must be back in its starting state before the next flip, or later
            // refusals would be compared with the wrong picture. A failure here is filed with the
            // refused ones.
            if (!manager.loadFrom(target.get(), own) || picture(*target) != before)
                report.refusedButChanged.push_back("its own state no longer restores after " + where(bit));
        }
        flipped[byte] ^= mask;
    }
    return report;
}

std::vector<std::size_t> structureBitsAndRandomOthers(const ChunkMap& map, std::size_t extra, std::uint32_t seed)
{
    std::vector<std::size_t> bits;
    for (std::size_t byte = 0; byte < map.kinds.size(); ++byte)
        if (map.kinds[byte] == ByteKind::Structure)
            for (std::size_t k = 0; k < 8; ++k)
                bits.push_back(byte * 8 + k);
    std::mt19937 random(seed);
    // The map must not be empty, or the upper bound wraps. Random bits may repeat structure bits
    // or one another, so a bit can be tried twice.
    std::uniform_int_distribution<std::size_t> any(0, map.kinds.size() * 8 - 1);
    for (std::size_t i = 0; i < extra; ++i)
        bits.push_back(any(random));
    return bits;
}

void expectStatesTakenBackByteForByte(const MakeContainer& make, int rounds)
{
    std::mt19937 random(66);
    for (int round = 0; round < rounds; ++round) {
        auto source = make();
        randomize(*source, random);
        const auto chunk = saveState(*source);
        ASSERT_FALSE(chunk.empty());
        // The other instance merely has to accept the chunk; the byte comparison is left to the
        // instance that wrote it.
        auto other = make();
        EXPECT_TRUE(loadState(*other, chunk)) << "round " << round << ": another instance refused it";
        ASSERT_TRUE(loadState(*source, chunk)) << "round " << round;
        EXPECT_EQ(saveState(*source), chunk) << "round " << round << ": its own state restored, saved again";
    }
}

void expectBrokenStatesRefusedWhole(const MakeContainer& make)
{
    std::mt19937 random(5);
    auto source = make();
    randomize(*source, random);
    const auto chunk = saveState(*source);
    const ChunkMap map = mapChunk(chunk);
    ASSERT_EQ(map.kinds.size(), chunk.size()) << "the state is laid out as the writer writes it";
    const auto bits = structureBitsAndRandomOthers(map, 400, 66);
    const FlipReport report = sweepFlips(
        make,
        [](JOX::IParamContainer& target) {
            // Another seed than the source's 5 gives the target a different state, so a partly
            // applied chunk shows in the picture.
            std::mt19937 other(7);
            randomize(target, other);
        },
        chunk, map, bits);
    EXPECT_EQ(report.structureAccepted, std::vector<std::string>{}) << "byte.bit of flips of the structure taken";
    EXPECT_EQ(report.outOfRangeAccepted, std::vector<std::string>{}) << "values outside their range taken";
    EXPECT_EQ(report.refusedButChanged, std::vector<std::string>{}) << "refused states that changed something";
    EXPECT_EQ(report.refused + report.accepted, bits.size());
    std::printf("%zu bytes, %zu flips: %zu refused, %zu taken (values and texts)\n", chunk.size(), bits.size(),
                report.refused, report.accepted);
}

} // namespace vexo::test::plugin_states
