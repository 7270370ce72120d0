// The path of a host's parameter change towards the unit, as far as the
// plug-in has it: the linker lists the linked changes into a reused result,
// the container stores them, each channel's change records are read into a
// reused list and packed, and the unit frames are built. Once warm, nothing
// on it allocates.
#include <plugin_link/packed_param_changes.h>
#include <plugin_model/param_container.h>
#include <plugin_model/param_linker_emb_wrapper.h>
#include <test_support/allocation_counter.h>
#include <unit/hw_config.h>
#include <unit/param_change_msg.h>
#include <unit/param_list_view.h>
#include <unit/unit_frame_parser.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace JOX;
using vexo::test::AllocationCounter;

constexpr std::uint8_t Channels = 16;
constexpr std::uint32_t Level = 0; // unit range 0..200, a byte
constexpr std::uint32_t Delay = 1; // unit range 0..4000, a 16-bit word
// Its unit range is 0..8, so the normalized value 1.0 / 8 written below means group 1.
constexpr std::uint32_t Group = 15;
// Given to the linker for the two parameter ids this unit does not have.
constexpr std::uint8_t NoParam = ParamLinkerEmbWrapper::NoParam;

/// Every channel of the unit in group 1, which links the level and delay
/// absolutely; linked channels take the edited unit value.
struct GroupedUnit {
    GroupedUnit()
    {
        // The parameters and the channel count are set before the linker is built, because the
        // linker's first argument is read from the container.
        container->setParameterChannels(Channels);
        (void)container->setParameterConfig(
            Level, DefaultParameterConfig(0, "Level", "", true, Level, 0, 100, 0, 1, 0, 0, 200, 0, 1, true));
        // Kept in a variable because the wide flag has to be set before the configuration is moved
        // into the container. Values up to 4000 do not fit in a byte, and the flag makes the
        // change records of this parameter 16-bit words.
        auto delay = DefaultParameterConfig(0, "Delay", "", true, Delay, 0, 4000, 0, 1, 0, 0, 4000, 0, 1, true);
        delay.setWideValue();
        (void)container->setParameterConfig(Delay, std::move(delay));
        (void)container->setParameterConfig(
            Group, DefaultParameterConfig(0, "Group", "", true, Group, 0, 8, 0, 1, 0, 0, 8, 0, 1, true));
        container->sortParameters(false);
        container->setChannelCount(Channels);
        linker = std::make_unique<ParamLinkerEmbWrapper>(
            static_cast<std::int32_t>(container->channelBaseId(1)), Channels, NoParam, NoParam,
            static_cast<std::uint8_t>(Group), 4, 20,
            [](const LinkedValuesRequest& request) {
                // Every target gets the requested value unchanged, which is why the tests can
                // expect one and the same unit value on all channels.
                for (std::uint8_t i = 0; i < request.count; ++i)
                    request.targets[i].value = request.value;
                return true;
            },
            [](std::uint8_t local, std::uint32_t& kind) {
                kind = 3;
                // Only the level and the delay are linked. The group parameter itself is not, so a
                // change of group on one channel does not spread to the others.
                return local == Level || local == Delay;
            });
        for (std::uint32_t channel = 0; channel < Channels; ++channel) {
            const std::uint32_t id = container->channelBaseId(channel) + Group;
            // Container and linker are both told of the group: the container holds the value, and
            // the linker learns of the membership through applyUnitValue.
            container->setParameterValue(id, 1.0 / 8);
            linker->applyUnitValue(id, 1.0 / 8, *container);
        }
    }

    // Member initializers run before the constructor body, so the container already exists there.
    // The linker is declared after it and is therefore destroyed first.
    std::unique_ptr<ParamContainer> container = std::make_unique<ParamContainer>(1);
    std::unique_ptr<ParamLinkerEmbWrapper> linker;
};

/// What the frames of one change carried to the units.
struct Sent {
    // Counts only frames that were serialized and then parsed back without error.
    std::size_t frames = 0;
    // Taken from the packed lists and not from the frames, so a frame with several words adds more
    // than one.
    std::size_t entries = 0;
    std::size_t wrongValues = 0;
};

/// The caller's reused state along the path.
struct HostChangePath {
    LinkedChanges changes;
    std::vector<ParamChangeBean> records;
    PackedParamChanges packed;
    // Room for the largest packed list, held in the object itself so that building a word message
    // needs no heap.
    std::array<WideParam, PackedParamChanges::MaxEntries> wide{};

    /// One host change of `local` on `channel` to `normalized`, sent to every
    /// channel it links; `expected` is the unit value each frame must carry.
    bool change(GroupedUnit& unit, std::uint32_t channel, std::uint32_t local, double normalized,
                std::uint16_t expected, Sent& sent)
    {
        // Emptied first, or the ids linked by the previous change would be sent again.
        changes.clear();
        bool handled = false;
        if (!unit.linker->processChange({.id = unit.container->channelBaseId(channel) + local, .value = normalized},
                                        *unit.container, changes, nullptr, handled))
            return false;
        // The new values are stored before the container is asked for each channel's records.
        for (const auto& [id, value] : changes)
            unit.container->setParameterValue(id, value);
        // Covers the edited channel as well, so one change to a group of 16 yields 16 entries and
        // not 15.
        for (std::uint32_t target = 0; target < Channels; ++target) {
            unit.container->getParamChangeBeans(changes, target, records);
            if (!packParamChanges(records, packed))
                return false;
            const std::uint32_t element = 1000 + target;
            // The bytes are pairs of address and value, and each pair becomes a message of its
            // own.
            for (std::size_t i = 0; i < packed.bytes.size(); i += 2) {
                ParamChangeMsg message(0xFFFC, element, packed.bytes[i], packed.bytes[i + 1]);
                count(message, packed.bytes[i + 1] == expected, sent);
            }
            if (packed.wordCount() > 0) {
                for (std::size_t i = 0; i < packed.wordCount(); ++i) {
                    // A word entry takes four bytes: the address at 0, the low value byte at 2 and
                    // the high one at 3. For 4000, which is 0x0FA0, those are 0xA0 and 0x0F.
                    const std::size_t at = i * 4;
                    wide[i] = {packed.words[at],
                               static_cast<std::int16_t>(packed.words[at + 2] | (packed.words[at + 3] << 8))};
                }
                HWConfig message(0xFFFC, element, MessageFrame::NoChannel, wide.data(), packed.wordCount());
                // All words of a channel share one message, and only the first is compared. That
                // is enough here because a change moves a single parameter, so a channel has at
                // most one word.
                count(message, static_cast<std::uint16_t>(wide[0].value) == expected, sent);
            }
            sent.entries += packed.byteCount() + packed.wordCount();
        }
        return true;
    }

    // Serializes the message and parses the result as exactly one frame. A null frame is not
    // handed to the parser and is simply not counted, so failures show up as a total that is too
    // low.
    static void count(IMessage& message, bool rightValue, Sent& sent)
    {
        std::uint32_t size = 0;
        const FramePtr frame = message.serialize(size);
        UnitFrame parsed;
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(frame.get()), size);
        if (frame && UnitFrameParser::parseExact(bytes, parsed) == FrameStatus::Ok)
            ++sent.frames;
        if (!rightValue)
            ++sent.wrongValues;
    }
};

struct PathCase {
    const char* name;
    std::uint32_t local;
    // The unit value that a normalized 1.0 must become.
    std::uint16_t unitMax;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostChange : public ::testing::TestWithParam<PathCase> {};

TEST_P(HostChange, ThousandLinkedChangesToSixteenChannelsAllocateNothing)
{
    const auto& k = GetParam();
    GroupedUnit unit;
    HostChangePath path;
    Sent warm;
    // The first change gives every reused list its room.
    ASSERT_TRUE(path.change(unit, 6, k.local, 1.0, k.unitMax, warm));
    // Stops the test early if the group does not follow, since the totals further down would then
    // mean nothing.
    ASSERT_EQ(warm.entries, Channels) << "every channel of the group follows";
    ASSERT_EQ(warm.wrongValues, 0u);

    Sent sent;
    // Refusals are counted and checked after the loop, so that no failure message is built while
    // allocations are being counted.
    std::size_t refused = 0;
    // Created after the warm-up, so the growth of the reused lists is left out of the count.
    AllocationCounter counter;
    for (int i = 0; i < 1000; ++i) {
        // Steps through 0 to 100 percent of the range. Both maxima are multiples of 100, so the
        // division is exact: i = 37 gives 74 for the level and 1480 for the delay. Dividing by
        // unitMax below turns this back into the normalized value, which must come out as the same
        // unit value.
        const std::uint16_t unitValue = static_cast<std::uint16_t>((i % 101) * k.unitMax / 100);
        if (!path.change(unit, static_cast<std::uint32_t>(i % Channels), k.local,
                         static_cast<double>(unitValue) / k.unitMax, unitValue, sent))
            ++refused;
    }
    // Read before the checks, which may allocate themselves.
    const std::size_t allocations = counter.count();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(sent.entries, 1000u * Channels);
    // Equal to the number of entries because each channel has a single entry per change, and so a
    // single frame.
    EXPECT_EQ(sent.frames, 1000u * Channels);
    EXPECT_EQ(sent.wrongValues, 0u);
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, HostChange,
                         ::testing::Values(PathCase{"ByteValue", Level, 200}, PathCase{"WordValue", Delay, 4000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostChangeRecords, ListTheLinkedIdsOfOneChannel)
{
    GroupedUnit unit;
    const std::uint32_t base = unit.container->channelBaseId(3);
    unit.container->setParameterValue(base + Level, 0.5);
    unit.container->setParameterValue(base + Delay, 0.25);
    LinkedChanges changes;
    // Half of 0..200 is 100 and fits a byte record; a quarter of 0..4000 is 1000 and needs a word.
    changes.set(base + Level, 0.5);
    changes.set(base + Delay, 0.25);
    // Belongs to the neighbouring channel and must not turn up among the records of channel 3.
    changes.set(unit.container->channelBaseId(4) + Level, 1.0);
    changes.set(0xFFFFFF, 1.0); // no such parameter

    std::vector<ParamChangeBean> records(5, ParamChangeBean(9, std::uint8_t{9})); // stale content is cleared
    unit.container->getParamChangeBeans(changes, 3, records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].getParamId(), Level);
    EXPECT_EQ(records[0].getValue(), 100);
    EXPECT_FALSE(records[0].isHighParam());
    EXPECT_EQ(records[1].getParamId(), Delay);
    EXPECT_EQ(records[1].getValue(), 1000);
    EXPECT_TRUE(records[1].isHighParam());

    // This form takes plain ids without values, so the values it returns are the ones stored in
    // the container above.
    const auto listed = unit.container->getParamChangeBeans({base + Level, base + Delay}, 3);
    ASSERT_EQ(listed.size(), records.size()) << "the same records as the list form";
    for (std::size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(listed[i].getValue(), records[i].getValue());

    // The list still holds the two records of channel 3, so an empty result shows that it is
    // cleared even when nothing is found.
    unit.container->getParamChangeBeans(changes, 9, records);
    EXPECT_TRUE(records.empty()) << "nothing on a channel the changes do not touch";
}

} // namespace
