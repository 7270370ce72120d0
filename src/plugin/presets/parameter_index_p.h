#pragma once
// The registered parameters of a container by id, for a whole chunk's worth
// of lookups at once.

#include <plugin_model/iparam_container.h>
#include <plugin_model/param_ids.h>

#include <cstdint>
#include <span>
#include <vector>

namespace JOX::detail {

/// Borrows the container's stored descriptions (`getParameterConfigRefs`)
/// and finds them by id with one array access for every id the id scheme
/// gives (channel-0 and extended ids and their copies on channels 1..15);
/// other ids are searched. Build and use it while holding the container's
/// lock. Keeps its capacity between builds: no allocation once warmed up.
class ParameterIndex {
public:
    void build(const IParamContainer& container);
    /// The stored description of exactly `id`, or null when not registered.
    const DefaultParameterConfig* find(std::uint32_t id) const
    {
        const std::uint32_t slot = ParamIds::slotOf(id);
        if (slot < slots_.size()) {
            const Slot& s = slots_[slot];
            return s.build == build_ ? refs_[s.position].description : nullptr;
        }
        return search(id);
    }
    /// Every registered id in id order.
    std::span<const ParameterConfigRef> all() const { return refs_; }
    /// Whether some registered parameter drives a mapper.
    bool anyTriggersMapper() const { return anyTriggersMapper_; }

private:
    const DefaultParameterConfig* search(std::uint32_t id) const;

    /// A slot holds a position in `refs_` when its build is the current one,
    /// so that a build need not clear the table.
    struct Slot {
        std::uint32_t build = 0;
        std::uint32_t position = 0;
    };

    std::vector<ParameterConfigRef> refs_;
    std::vector<Slot> slots_;
    std::uint32_t build_ = 0;
    bool anyTriggersMapper_ = false;
};

} // namespace JOX::detail
