#pragma once

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_ids.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace JOX {

/// The registered parameters of a container: every description by id (the
/// channel copies of a local parameter are registered under their channel
/// ids), the registration order, whether registration is open and for how
/// many channels registration makes copies. The id scheme and the rules of
/// registration are the container's; this part keeps what they decide.
///
/// Descriptions are only ever added: a stored description keeps its address
/// for the registry's life, so that readers may hold pointers to them while
/// the owning container is locked. Every id of the scheme (`ParamIds::slotOf`)
/// is also reached through a slot table, without a tree walk; each registry,
/// copies included, keeps its own table of its own descriptions.
///
/// Every change that may touch a stored description (registration, sorting,
/// `edit`, `editEach`) takes a new revision from one process-wide count, so
/// that readers may keep what they derived from the descriptions for as long
/// as the revision stays the same: two registries never share a revision.
///
/// Threading: not locked; the owning container's lock guards it.
class ParameterRegistry {
public:
    using Descriptions = std::map<std::uint32_t, DefaultParameterConfig>;

    ParameterRegistry();
    /// Copies every description with a clone of its mapper, so that mapper
    /// modes set on one registry never reach another.
    ParameterRegistry(const ParameterRegistry& other);
    ParameterRegistry& operator=(const ParameterRegistry&) = delete;

    /// The description of exactly this id, or null.
    const DefaultParameterConfig* find(std::uint32_t id) const
    {
        const std::uint32_t slot = ParamIds::slotOf(id);
        if (slot < slots_.size())
            return slots_[slot];
        const auto found = descriptions_.find(id);
        return found == descriptions_.end() ? nullptr : &found->second;
    }
    /// The description of exactly this id for changing it, or null; takes
    /// a new revision either way.
    DefaultParameterConfig* edit(std::uint32_t id)
    {
        touch();
        return const_cast<DefaultParameterConfig*>(find(id));
    }
    bool contains(std::uint32_t id) const { return find(id) != nullptr; }
    /// Every description, in id order.
    const Descriptions& descriptions() const { return descriptions_; }
    /// Calls `f(id, description)` for every description, in id order, to
    /// change descriptions in place (never to add or remove one).
    template <class F>
    void editEach(F&& f)
    {
        touch();
        for (auto& [id, description] : descriptions_)
            f(id, description);
    }
    /// Changes whenever a stored description may have changed.
    std::uint64_t revision() const { return revision_; }
    /// The ids of the config-independent descriptions, in id order; worked
    /// out again on the first call after a change.
    const std::vector<std::uint32_t>& globalIds() const;
    /// Whether some registered description drives a mapper.
    bool anyTriggeredMapper() const { return anyTriggeredMapper_; }
    /// The registered ids in registration order (as last sorted).
    const std::vector<std::uint32_t>& order() const { return order_; }

    /// Stores a description under a free id and appends the id to the
    /// registration order.
    void add(std::uint32_t id, DefaultParameterConfig description);
    /// The copy of a channel-0 description for `channel`: a mapper of its
    /// own, the id `copyId`, and above channel 0 the names "<name> CH<n>" and
    /// "<name>_<n>" (n = channel + 1).
    static DefaultParameterConfig channelCopy(const DefaultParameterConfig& description, std::uint32_t channel,
                                              std::uint32_t copyId);

    /// Regroups the registration order by sort order (keeping the order
    /// within a group) and opens (true) or closes (false) registration.
    void sort(bool open);
    bool isOpen() const { return open_; }

    /// The number of channels registration makes copies for (1..16).
    std::uint32_t parameterChannels() const { return parameterChannels_; }
    void setParameterChannels(std::uint32_t count) { parameterChannels_ = count; }

    /// Calls `f(id, description)` for every registered id in [first, end), in
    /// id order; only that range is walked.
    template <class F>
    void forEachInRange(std::uint32_t first, std::uint32_t end, F&& f) const
    {
        const auto last = descriptions_.lower_bound(end);
        for (auto it = descriptions_.lower_bound(first); it != last; ++it)
            f(it->first, it->second);
    }
    /// The number of registered ids in [first, end).
    std::size_t countInRange(std::uint32_t first, std::uint32_t end) const;

private:
    /// Takes a new revision.
    void touch();
    /// Enters a stored description into the slot table and the mapper flag.
    void index(std::uint32_t id, const DefaultParameterConfig& description);

    Descriptions descriptions_;
    std::uint64_t revision_ = 0;
    mutable std::vector<std::uint32_t> globalIds_;
    /// The revision `globalIds_` was worked out at (0: none).
    mutable std::uint64_t globalIdsRevision_ = 0;
    /// The descriptions of `descriptions_` by `ParamIds::slotOf` their id;
    /// null for a slot whose id is not registered, empty before the first
    /// registration of an id of the scheme.
    std::vector<const DefaultParameterConfig*> slots_;
    bool anyTriggeredMapper_ = false;
    std::vector<std::uint32_t> order_;
    bool open_ = true;
    std::uint32_t parameterChannels_ = 1;
};

} // namespace JOX
