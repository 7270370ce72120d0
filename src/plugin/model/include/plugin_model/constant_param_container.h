#pragma once

#include <plugin_model/param_container.h>

namespace JOX {

/// A container whose current values all read 0 and cannot be set; the
/// product layer registers nothing on it.
class ConstantParamContainer : public ParamContainer {
public:
    /// Uses `bankCount` config banks (see `ParamContainer`).
    explicit ConstantParamContainer(std::uint32_t bankCount);
    ConstantParamContainer(const ConstantParamContainer&) = default;

    /// Always 0.
    double getParameterValue(std::uint32_t id) const override;
    /// Does nothing.
    void setParameterValue(std::uint32_t id, double value) override;
    std::unique_ptr<IParamContainer> clone() const override;
};

} // namespace JOX
