// Plug-in states compared without the values the link keeps to itself.
#include <host/plugin_state_values.h>
#include <host/plugin_stream.h>
#include <host/session_manager.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace plugin_state_values_test {

using Bytes = std::vector<char>;
using Table = std::vector<std::pair<std::uint32_t, double>>;

// The most significant byte goes first, whatever the byte order of the machine: 0x00010000 is
// appended as 00 01 00 00.
void be32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

/// A state's main section, one table per configuration (all of one length),
/// and `tail` after it.
Bytes state(const std::vector<Table>& configurations, const Bytes& tail = {})
{
    Bytes out;
    be32(out, 6);
    be32(out, 0);
    be32(out, static_cast<std::uint32_t>(configurations.size()));
    // A single length serves all configurations and is taken from the first, so tables of unequal
    // length would make a state that contradicts its own header.
    be32(out, static_cast<std::uint32_t>(configurations.empty() ? 0 : configurations[0].size()));
    for (const Table& table : configurations)
        for (const auto& [id, value] : table) {
            be32(out, id);
            // The value is written as its bit pattern, high half first: 0.5 gives the words
            // 0x3FE00000 and 0. An entry thus takes 12 bytes after the header's 16.
            const auto bits = std::bit_cast<std::uint64_t>(value);
            be32(out, static_cast<std::uint32_t>(bits >> 32));
            be32(out, static_cast<std::uint32_t>(bits));
        }
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Builds bare words, for headers whose counts promise entries that do not follow.
Bytes words(std::initializer_list<std::uint32_t> values)
{
    Bytes out;
    for (const std::uint32_t v : values)
        be32(out, v);
    return out;
}

Bytes cut(Bytes bytes, std::size_t n)
{
    // The count n must not exceed the size, because the unsigned subtraction would wrap round to a
    // huge length.
    bytes.resize(bytes.size() - n);
    return bytes;
}

TEST(PluginStateValues, TheLinksSlotAndStatusAreZeroedAndNothingElse)
{
    const Bytes tail{'b', 'l', 'o', 'c', 'k'};
    // Two tables of one entry make 16 + 2 * 12 = 40 bytes, cut here to 39. The first table is
    // still complete, yet not even its value may be zeroed.
    const Bytes damaged = cut(state({{{103, 0.4}}, {{103, 0.4}}}), 1);
    // The product of the counts is 0x100000000, which is 0 in 32 bits and would pass for an empty
    // table that fits.
    const Bytes overflowing = words({6, 0, 0x10000, 0x10000});
    struct Case {
        const char* name;
        Bytes in;
        Bytes expected;
    };
    // Ids 102, 103, 109 and 110 are zeroed, while their neighbours 101 and 111 and the bytes after
    // the tables stay as they were.
    const Case cases[] = {
        {"slot and status of every configuration",
         state({{{3, 0.5}, {102, 0.2}, {103, 0.4}}, {{3, 0.25}, {102, 0.2}, {103, 0.6}}}, tail),
         state({{{3, 0.5}, {102, 0}, {103, 0}}, {{3, 0.25}, {102, 0}, {103, 0}}}, tail)},
        {"the second unit's slot and status", state({{{109, 0.3}, {110, 0.6}, {111, 0.9}}}),
         state({{{109, 0}, {110, 0}, {111, 0.9}}})},
        {"a state without them", state({{{3, 0.5}, {101, 0.7}}}), state({{{3, 0.5}, {101, 0.7}}})},
        {"a table cut short stays as it is", damaged, damaged},
        {"too short for the counts", Bytes{0, 0, 0, 6, 0}, Bytes{0, 0, 0, 6, 0}},
        {"counts whose product passes 32 bits", overflowing, overflowing},
        {"nothing", Bytes{}, Bytes{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JOX::withoutStateValues(c.in, JOX::connectionStateIds), c.expected) << c.name;
}

TEST(PluginStateValues, ASessionChunkComparesWithoutThem)
{
    vexo::test::TempFolder folder;
    JOX::SessionManager session;
    ASSERT_TRUE(session.createSession(folder.path() + "a.joxp", true));
    Bytes saved = state({{{3, 0.5}, {103, 1.0}}});
    // The numbers 7, 249, 1 and 2 are given again in the comparison below, which has to find this
    // same chunk.
    JOX::PluginStream* stream = session.getChunkStream(7, 249, 1, 2, 24, 1, nullptr, nullptr, nullptr, true);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->write(saved.data(), static_cast<Steinberg::int32>(saved.size()), nullptr), Steinberg::kResultOk);
    auto compareWith = [&](Bytes bytes) {
        auto* current = new JOX::PluginStream;
        (void)current->write(bytes.data(), static_cast<Steinberg::int32>(bytes.size()), nullptr);
        // The result is kept in a variable so that the stream can be released after its last use
        // and before returning. Zero means equal.
        const std::int32_t result = session.compareChunkStateWithout(7, 249, 1, 2, current, JOX::connectionStateIds);
        current->release();
        return result;
    };
    EXPECT_EQ(compareWith(state({{{3, 0.5}, {103, 0.0}}})), 0) << "the link came up";
    EXPECT_NE(compareWith(state({{{3, 0.75}, {103, 0.0}}})), 0) << "a setting changed as well";
    // The added value is zero, but the table length in the header goes from 2 to 3, so the states
    // differ.
    EXPECT_NE(compareWith(state({{{3, 0.5}, {103, 0.0}, {104, 0.0}}})), 0) << "another table";
    auto* current = new JOX::PluginStream;
    // The device number is 8 where the chunk was stored under 7, so -1 is expected even though the
    // stream is empty.
    EXPECT_EQ(session.compareChunkStateWithout(8, 249, 1, 2, current, JOX::connectionStateIds), -1)
        << "a device the session does not hold";
    current->release();
}

} // namespace plugin_state_values_test
