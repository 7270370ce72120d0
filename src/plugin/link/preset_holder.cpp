#include <plugin_link/preset_holder.h>

#include <plugin_model/iparam_container.h>

namespace JOX {

PresetHolder::PresetHolder() = default;
PresetHolder::~PresetHolder() = default;

IParamContainer* PresetHolder::storePreset(const IParamContainer& container)
{
    held_.reset();
    held_ = container.clone();
    return held_.get();
}

std::vector<std::uint32_t> PresetHolder::applyPreset(IParamContainer& container)
{
    if (!held_)
        return {};
    return container.setCurrentConfiguration(held_.get());
}

} // namespace JOX
