#pragma once

#include <plugin_model/default_param_mapper.h>

namespace JOX {

/// The per-channel Level fader's scale: linear and snapped to the fader's
/// step like `DefaultParamMapper`, with value texts of two decimals and
/// "MUTE" at the bottom of the range. Stateless after construction: any
/// thread may convert.
class LevelMapper : public DefaultParamMapper {
public:
    explicit LevelMapper(const DefaultParameterConfig& description);
    LevelMapper(const LevelMapper&) = default;

    double toNormalized(double plain, bool flag) const override;
    bool hasText() const override { return true; }
    /// The snapped value; anything within one step (and a little) of the
    /// minimum reads "MUTE", anything within 0.02 of zero reads "0.00".
    void getTextFromNormalized(double normalized, std::string& text) const override;
    /// "MUTE" at exactly the minimum, else the value itself with two
    /// decimals (no snapping).
    void getTextFromPlain(double plain, std::string& text) const override;
    std::unique_ptr<IParamMapper> clone() const override;
};

} // namespace JOX
