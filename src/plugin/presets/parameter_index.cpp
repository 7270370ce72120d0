/*
 * Fills the slot table by stamping each used slot with the current build number; slots with an
 * older stamp count as empty. Ids outside the slot scheme are found by binary search.
 */
#include "parameter_index_p.h"

#include <algorithm>

namespace JOX::detail {

void ParameterIndex::build(const IParamContainer& container)
{
    container.getParameterConfigRefs(refs_);
    // When the counter wraps to 0, old stamps could match again, so the table is cleared and
    // counting restarts at 1.
    if (slots_.empty() || ++build_ == 0) {
        slots_.assign(ParamIds::SlotCount, Slot{});
        build_ = 1;
    }
    anyTriggersMapper_ = false;
    for (std::size_t i = 0; i < refs_.size(); ++i) {
        anyTriggersMapper_ = anyTriggersMapper_ || refs_[i].description->hasTriggeredMapper();
        const std::uint32_t slot = ParamIds::slotOf(refs_[i].id);
        if (slot != ParamIds::SlotCount)
            slots_[slot] = {build_, static_cast<std::uint32_t>(i)};
    }
}

const DefaultParameterConfig* ParameterIndex::search(std::uint32_t id) const
{
    // Needs the references in ascending id order.
    const auto found = std::lower_bound(refs_.begin(), refs_.end(), id,
                                        [](const ParameterConfigRef& ref, std::uint32_t key) { return ref.id < key; });
    return found != refs_.end() && found->id == id ? found->description : nullptr;
}

} // namespace JOX::detail
