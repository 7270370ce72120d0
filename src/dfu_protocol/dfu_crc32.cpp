#include <dfu_protocol/dfu_crc32.h>

namespace JOX {

namespace {

constexpr std::uint32_t reflectedEntry(std::uint32_t index, std::uint32_t polynomial)
{
    std::uint32_t value = index;
    for (int bit = 0; bit < 8; ++bit)
        value = (value & 1u) != 0 ? (value >> 1) ^ polynomial : value >> 1;
    return value;
}

// The first eight entries are those of the standard reflected CRC-32 table
// (polynomial 0xEDB88320), as the units' table has them. STAND-IN: the units'
// bootloaders hold their own values from the ninth entry on, which are not
// available here; until they are supplied, entries 8 to 255 come from the
// reflected polynomial 0x82F63B78. The bootloader model computes with this
// same table, so host and model agree; a real unit will not until the units'
// entries replace these.
constexpr std::array<std::uint32_t, 256> makeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i)
        table[i] = reflectedEntry(i, i < 8 ? 0xEDB88320u : 0x82F63B78u);
    return table;
}

constexpr std::array<std::uint32_t, 256> unitTable = makeTable();

static_assert(unitTable[1] == 0x77073096u && unitTable[7] == 0x9E6495A3u,
              "the first entries follow the standard reflected CRC-32 table");

} // namespace

const std::array<std::uint32_t, 256>& DFUCrc32::table()
{
    return unitTable;
}

std::uint32_t DFUCrc32::compute(const std::uint8_t* bytes, std::size_t count)
{
    std::uint32_t crc = Initial;
    for (std::size_t i = 0; i < count; ++i)
        crc = update(crc, bytes[i]);
    return finish(crc);
}

} // namespace JOX
