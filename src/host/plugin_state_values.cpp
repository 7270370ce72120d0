/*
 * Zeroes the values of chosen ids in a copy of a plug-in state, keeping its length, so that two
 * states can be compared without them.
 */
#include <host/plugin_state_values.h>

#include <algorithm>

namespace JOX {

namespace {

constexpr std::size_t headerSize = 16;
constexpr std::size_t entrySize = 12;
constexpr std::size_t valueOffset = 4;
constexpr std::size_t valueSize = 8;

std::uint32_t bigEndianAt(std::span<const char> bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

} // namespace

std::vector<char> withoutStateValues(std::span<const char> state, std::span<const std::uint32_t> ignored)
{
    std::vector<char> out(state.begin(), state.end());
    if (state.size() < headerSize)
        return out;
    // Counts from the bytes are checked against what is there before the
    // walk: a damaged state is compared as it is.
    const std::uint64_t entries = std::uint64_t{bigEndianAt(state, 8)} * bigEndianAt(state, 12);
    // Dividing the space left, instead of multiplying the count, can't overflow however large the
    // count is.
    if (entries > (state.size() - headerSize) / entrySize)
        return out;
    // Entry 2 starts at 16 + 2 * 12 = 40: its id fills bytes 40 to 43, its value bytes 44 to 51.
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = headerSize + i * entrySize;
        if (std::find(ignored.begin(), ignored.end(), bigEndianAt(state, at)) != ignored.end())
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at + valueOffset), valueSize, char{0});
    }
    return out;
}

} // namespace JOX
