#include "parameter_index_p.h"

#include <plugin_model/param_ids.h>

#include <algorithm>

namespace JOX::detail {

namespace {

// Ids below one channel stride (channel 0 and the extended ones), then the
// local numbers of channels 1 and up.
constexpr std::uint32_t SlotCount =
    ParamIds::ChannelStride + (ParamIds::MaxChannels - 1) * ParamIds::LocalCount;

} // namespace

std::uint32_t ParameterIndex::slotOf(std::uint32_t id)
{
    if (id < ParamIds::ChannelStride)
        return id;
    const std::uint32_t channel = id / ParamIds::ChannelStride;
    const std::uint32_t local = id - channel * ParamIds::ChannelStride;
    if (channel >= ParamIds::MaxChannels || local >= ParamIds::LocalCount)
        return NoSlot;
    return ParamIds::ChannelStride + (channel - 1) * ParamIds::LocalCount + local;
}

void ParameterIndex::build(const IParamContainer& container)
{
    container.getParameterConfigRefs(refs_);
    if (slots_.empty() || ++build_ == 0) {
        slots_.assign(SlotCount, Slot{});
        build_ = 1;
    }
    for (std::size_t i = 0; i < refs_.size(); ++i) {
        const std::uint32_t slot = slotOf(refs_[i].id);
        if (slot != NoSlot)
            slots_[slot] = {build_, static_cast<std::uint32_t>(i)};
    }
}

const DefaultParameterConfig* ParameterIndex::find(std::uint32_t id) const
{
    const std::uint32_t slot = slotOf(id);
    if (slot != NoSlot && slot < slots_.size()) {
        const Slot& s = slots_[slot];
        return s.build == build_ ? refs_[s.position].description : nullptr;
    }
    const auto found = std::lower_bound(refs_.begin(), refs_.end(), id,
                                        [](const ParameterConfigRef& ref, std::uint32_t key) { return ref.id < key; });
    return found != refs_.end() && found->id == id ? found->description : nullptr;
}

} // namespace JOX::detail
