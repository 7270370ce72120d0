/*
 * Keeps one copied preset for pasting into other containers.
 */
#include <plugin_link/preset_holder.h>

#include <core/logger/log.h>
#include <plugin_model/iparam_container.h>

namespace JOX {

PresetHolder::PresetHolder() = default;
PresetHolder::~PresetHolder() = default;

IParamContainer* PresetHolder::storePreset(const IParamContainer& container)
{
    // Frees the old copy before cloning, so a pointer returned by an earlier call is no longer
    // valid.
    held_.reset();
    held_ = container.clone();
    return held_.get();
}

std::vector<std::uint32_t> PresetHolder::applyPreset(IParamContainer& container)
{
    if (!held_) {
        // The container needs a configuration to copy from: nothing to paste.
        JOX_LOG(LogLevel::Warning, "Paste preset: no preset copied yet, nothing applied");
        return {};
    }
    // The copy stays held and can be pasted again.
    return container.setCurrentConfiguration(held_.get());
}

} // namespace JOX
