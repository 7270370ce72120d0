/*
 * Holds parameter descriptions by id, together with their listing order, a slot table for quick
 * access and a cached list of global ids. The slot table points into descriptions_, so it is
 * filled by index() after a description has been stored. Adding and sorting take a new revision
 * number, which is how globalIds() notices that its cache is out of date.
 */
#include <plugin_model/parameter_registry.h>

#include <plugin_model/iparam_mapper.h>

#include <atomic>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

namespace JOX {

namespace {

// Replaces the mapper by a clone, so that a change to one description's mapper does not reach the
// description it was copied from.
void giveOwnMapper(DefaultParameterConfig& description)
{
    if (const auto mapper = description.getParamMapper())
        description.setParamMapper(std::shared_ptr<IParamMapper>(mapper->clone()));
}

std::uint64_t nextRevision()
{
    // One counter serves all registries, so a copy gets a different number from its source.
    // Relaxed order is enough because uniqueness is all that is needed; the first number is 1.
    static std::atomic<std::uint64_t> count{0};
    return count.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

ParameterRegistry::ParameterRegistry() : revision_(nextRevision()) {}

ParameterRegistry::ParameterRegistry(const ParameterRegistry& other)
    : descriptions_(other.descriptions_)
    , revision_(nextRevision())
    , order_(other.order_)
    , open_(other.open_)
    , parameterChannels_(other.parameterChannels_)
{
    // The slot table cannot be copied from the other registry, since its pointers would lead to
    // that registry's descriptions; it is rebuilt from the entries stored here.
    for (auto& [id, description] : descriptions_) {
        giveOwnMapper(description);
        index(id, description);
    }
}

void ParameterRegistry::touch()
{
    revision_ = nextRevision();
}

// Rebuilds the list on the first call after a revision change. The reference is to the cache
// itself, so its contents change with a later rebuild.
const std::vector<std::uint32_t>& ParameterRegistry::globalIds() const
{
    if (globalIdsRevision_ != revision_) {
        globalIds_.clear();
        for (const auto& [id, description] : descriptions_)
            if (description.isGlobal())
                globalIds_.push_back(id);
        globalIdsRevision_ = revision_;
    }
    return globalIds_;
}

void ParameterRegistry::add(std::uint32_t id, DefaultParameterConfig description)
{
    touch();
    const auto [stored, added] = descriptions_.emplace(id, std::move(description));
    // emplace keeps the first description of an id; a repeated one is not indexed.
    if (added)
        index(id, stored->second);
    order_.push_back(id);
}

void ParameterRegistry::index(std::uint32_t id, const DefaultParameterConfig& description)
{
    anyTriggeredMapper_ = anyTriggeredMapper_ || description.hasTriggeredMapper();
    const std::uint32_t slot = ParamIds::slotOf(id);
    // SlotCount as a result means the id has no slot; such a description is still found in
    // descriptions_.
    if (slot == ParamIds::SlotCount)
        return;
    if (slots_.empty())
        slots_.assign(ParamIds::SlotCount, nullptr);
    slots_[slot] = &description;
}

DefaultParameterConfig ParameterRegistry::channelCopy(const DefaultParameterConfig& description,
                                                      std::uint32_t channel, std::uint32_t copyId)
{
    DefaultParameterConfig copy(description);
    giveOwnMapper(copy);
    copy.setId(static_cast<std::int32_t>(copyId));
    // Channel 0 keeps its names. For channel 1, a parameter named Gain gets the short name Gain_2
    // and the name Gain CH2, both built from the long name.
    if (channel > 0) {
        const std::string name = description.getName();
        copy.setShortName(name + "_" + std::to_string(channel + 1));
        copy.setName(name + " CH" + std::to_string(channel + 1));
    }
    return copy;
}

void ParameterRegistry::sort(bool open)
{
    touch();
    // The map puts the groups in ascending sort order, and ids keep their earlier order within a
    // group: sort orders 5, 10, 5 for ids A, B, C give A, C, B. An id without a description goes
    // to group 10.
    std::map<std::uint16_t, std::vector<std::uint32_t>> groups;
    for (const std::uint32_t id : order_) {
        const auto* d = find(id);
        groups[d != nullptr ? d->getSortOrder() : std::uint16_t(10)].push_back(id);
    }
    order_.clear();
    for (const auto& [group, ids] : groups)
        order_.insert(order_.end(), ids.begin(), ids.end());
    open_ = open;
}

// Counts ids from first up to but not including end; first must not exceed end, because the
// distance is walked forward.
std::size_t ParameterRegistry::countInRange(std::uint32_t first, std::uint32_t end) const
{
    return static_cast<std::size_t>(std::distance(descriptions_.lower_bound(first), descriptions_.lower_bound(end)));
}

} // namespace JOX
