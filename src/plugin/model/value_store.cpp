/*
 * Stores parameter values per bank and configuration: channel values in one flat array sized at
 * construction, extended ones in nested maps keyed by bank, configuration and id. An extended
 * parameter has to be registered with addExtended before setExtendedValue has any effect on it.
 * Constants are kept apart, per configuration.
 */
#include <plugin_model/value_store.h>

namespace JOX {

ValueStore::ValueStore(std::uint32_t bankCount)
    : bankCount_(bankCount)
    , values_(static_cast<std::size_t>(MaxChannels) * bankCount * ConfigsPerBank * LocalCount, 0.0)
{
}

ValueStore::ValueStore(const ValueStore& other)
    : bankCount_(other.bankCount_)
    , values_(other.values_)
    , extendedValues_(other.extendedValues_)
    , currentBank_(other.currentBank_)
    , bankConfig_(other.bankConfig_)
    , previousValues_(other.previousValues_)
    , extendedPrevious_(other.extendedPrevious_)
{
}

void ValueStore::fillChannelValue(std::uint32_t channel, std::uint32_t local, double value)
{
    for (std::uint32_t b = 0; b < bankCount_; ++b)
        for (std::uint32_t k = 0; k < ConfigsPerBank; ++k)
            setChannelValue(channel, b, k, local, value);
}

// A single value lives in bank 0, configuration 0 alone, and reading it under another pair gives
// 0.0. emplace leaves a value that is already registered as it is.
void ValueStore::addExtended(std::uint32_t id, double value, bool single)
{
    if (single) {
        extendedValues_[0][0].emplace(id, value);
        return;
    }
    for (std::uint32_t b = 0; b < bankCount_; ++b)
        for (std::uint32_t k = 0; k < ConfigsPerBank; ++k)
            extendedValues_[b][k].emplace(id, value);
}

double ValueStore::extendedValue(std::uint32_t bank, std::uint32_t configuration, std::uint32_t id) const
{
    const auto b = extendedValues_.find(bank);
    if (b == extendedValues_.end())
        return 0.0;
    const auto k = b->second.find(configuration);
    if (k == b->second.end())
        return 0.0;
    const auto v = k->second.find(id);
    return v == k->second.end() ? 0.0 : v->second;
}

// Overwrites registered entries only; an unknown bank, configuration or id is dropped without
// being created.
void ValueStore::setExtendedValue(std::uint32_t bank, std::uint32_t configuration, std::uint32_t id, double value)
{
    const auto b = extendedValues_.find(bank);
    if (b == extendedValues_.end())
        return;
    const auto k = b->second.find(configuration);
    if (k == b->second.end())
        return;
    const auto entry = k->second.find(id);
    if (entry != k->second.end())
        entry->second = value;
}

void ValueStore::addConstant(std::uint8_t configuration, std::uint32_t key, double plain)
{
    constants_[configuration][key] = plain;
}

bool ValueStore::isConstant(std::uint8_t configuration, std::uint32_t key) const
{
    // Looked up with find, since the index operator would insert an empty configuration and is not
    // available on a const map.
    const auto constants = constants_.find(configuration);
    return constants != constants_.end() && constants->second.count(key) != 0;
}

} // namespace JOX
