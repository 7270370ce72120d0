/*
 * Supplies the AAX tests with expected values taken from the product's own parameter declaration,
 * and decodes state chunks into plain values. Identifier and meter lookups each declare a fresh
 * parameter table, so no state is shared between calls. When the declaration fails they return
 * empty results instead of reporting an error, so callers have to check for that. The chunk
 * decoder walks the bytes itself and takes only sizes from the format's header.
 */
#include "aax_fixtures.h"

#include <products_crestor/crestor_parameter_table.h>

#include <aax/types.h>

#include <plugin_model/config_param_container.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_conversions.h>
#include <plugin_presets/chunk_format.h>

#include <bit>
#include <map>

namespace vexo::test::crestor {

namespace {

std::map<std::uint32_t, std::string> productIdentifiers()
{
    JOX::ConfigParamContainer table(JOX::ConnectionParamOptions{}, 3, std::map<int, JOX::GuiLayoutDefaults>{}, 0, 2);
    std::map<std::uint32_t, std::string> names;
    if (!JOX::RVelmaraParameters::declare(table))
        return names;
    // Negative ids are ruled out before the cast to unsigned. Ids from HostParameterCount up are
    // dropped, so a meter id such as 50 gets no name here.
    for (const auto& description : table.getParameterConfigs())
        if (description.getId() >= 0 &&
            static_cast<std::uint32_t>(description.getId()) < JOX::RVelmaraParameters::HostParameterCount)
            names[static_cast<std::uint32_t>(description.getId())] = description.getShortName();
    return names;
}

} // namespace

std::vector<std::string> aaxProductParameterIds()
{
    std::vector<std::string> ids;
    // The map is ordered by id, so the identifiers come out in ascending id order.
    for (const auto& [id, name] : productIdentifiers())
        ids.push_back(name);
    return ids;
}

std::string aaxIdentifierOf(std::uint32_t id)
{
    const auto names = productIdentifiers();
    const auto found = names.find(id);
    return found != names.end() ? found->second : std::string();
}

std::map<std::uint32_t, MeterRow> productMeters()
{
    JOX::ConfigParamContainer table(JOX::ConnectionParamOptions{}, 3, std::map<int, JOX::GuiLayoutDefaults>{}, 0, 2);
    std::map<std::uint32_t, MeterRow> meters;
    if (!JOX::RVelmaraParameters::declare(table))
        return meters;
    for (const auto& description : table.getParameterConfigs())
        if (description.getId() >= 50 && description.getId() <= 58)
            meters[static_cast<std::uint32_t>(description.getId())] = {
                description.getName(), JOX::plainToNormalized(description, description.getDefault(), false)};
    return meters;
}

namespace {

std::uint64_t bigEndian(const unsigned char* bytes, std::size_t count)
{
    // Each step moves the earlier bytes up by eight bits: 00 00 01 02 gives 1 * 256 + 2 = 258.
    // More than eight bytes would push the first ones out.
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

std::optional<std::map<std::uint32_t, double>> chunkValues(const std::vector<unsigned char>& chunk)
{
    namespace format = JOX::ChunkFormat;
    const std::size_t start = AAX_CHUNK_HEADER_SIZE;
    if (chunk.size() < start + format::MainHeaderSize)
        return std::nullopt;
    const unsigned char* main = chunk.data() + start;
    const auto active = bigEndian(main + 4, 4);
    const auto configurations = bigEndian(main + 8, 4);
    const auto count = bigEndian(main + 12, 4);
    const std::size_t table = start + format::MainHeaderSize;
    // An active index past the last configuration is refused, which also covers a chunk with no
    // configurations. Bytes after the table are allowed.
    if (active >= configurations || chunk.size() < table + configurations * count * format::ValueEntrySize)
        return std::nullopt;
    std::map<std::uint32_t, double> values;
    // Configurations lie one after another with `count` entries each: with active 1 and count 32,
    // reading starts at entry 32.
    const unsigned char* entry = chunk.data() + table + active * count * format::ValueEntrySize;
    // An entry is a 4-byte id followed by the 8 bytes of a double, whose bits are taken over
    // unchanged. If an id occurs twice, the later entry wins.
    for (std::uint64_t i = 0; i < count; ++i, entry += format::ValueEntrySize)
        values[static_cast<std::uint32_t>(bigEndian(entry, 4))] = std::bit_cast<double>(bigEndian(entry + 4, 8));
    return values;
}

} // namespace vexo::test::crestor
