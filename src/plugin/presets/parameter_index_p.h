#pragma once
// The registered parameters of a container by id, for a whole chunk's worth
// of lookups at once.

#include <plugin_model/iparam_container.h>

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
    const DefaultParameterConfig* find(std::uint32_t id) const;
    /// Every registered id in id order.
    std::span<const ParameterConfigRef> all() const { return refs_; }

private:
    static constexpr std::uint32_t NoSlot = 0xFFFFFFFFu;
    static std::uint32_t slotOf(std::uint32_t id);

    std::vector<ParameterConfigRef> refs_;
    /// Position in `refs_` + 1 by slot; 0 when the slot's id is not registered.
    std::vector<std::uint32_t> positions_;
};

} // namespace JOX::detail
