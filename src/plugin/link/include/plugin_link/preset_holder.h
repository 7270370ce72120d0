#pragma once

#include <plugin_link/ipreset_holder.h>
#include <plugin_model/ifactory.h>

#include <memory>

namespace JOX {

/// Holds one complete copy of a parameter container (as much memory as the
/// instance's own container) until the next copy replaces it. Pasting does
/// not consume the copy. UI thread; no lock.
class PresetHolder : public IPresetHolder {
public:
    PresetHolder();
    ~PresetHolder() override;
    bool hasPreset() const override { return held_ != nullptr; }
    IParamContainer* storePreset(const IParamContainer& container) override;
    std::vector<std::uint32_t> applyPreset(IParamContainer& container) override;
    /// Always empty.
    std::vector<std::uint32_t> getPresetIds() const override { return {}; }

private:
    std::unique_ptr<IParamContainer> held_;
};

/// The product's factory bean ("JOX_GLOBAL_PRESET_HOLDER_ID"): a new holder
/// per request.
class PresetHolderFactory : public IFactory<IPresetHolder> {
public:
    std::unique_ptr<IPresetHolder> create() override { return std::make_unique<PresetHolder>(); }
};

} // namespace JOX
