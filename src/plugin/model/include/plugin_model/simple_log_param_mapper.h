#pragma once

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_mapper.h>

namespace JOX {

/// Logarithmic scale between the description's minimum and maximum:
/// 10^(log10(min) + (log10(max) - log10(min)) * x), with 0 and 1 mapping
/// exactly to the bounds. Texts are whole numbers rounded half up.
///
/// Needs 0 < min and min != max. Outside that the conversions return the
/// minimum (toPlain) or 0 (toNormalized) instead of NaN or infinity.
class SimpleLogParamMapper : public IParamMapper {
public:
    /// Takes a snapshot of `description`.
    explicit SimpleLogParamMapper(const DefaultParameterConfig& description);
    SimpleLogParamMapper(const SimpleLogParamMapper&) = default;

    double toPlain(double normalized, bool forUnit) const override;
    /// Plain values at or below the minimum read as the minimum; values above
    /// the maximum give results above 1.
    double toNormalized(double plain, bool flag) const override;
    bool hasText() const override { return true; }
    /// The text that `getTextFromPlain` gives for toPlain(normalized).
    void getTextFromNormalized(double normalized, std::string& text) const override;
    void getTextFromPlain(double plain, std::string& text) const override;
    std::unique_ptr<IParamMapper> clone() const override;

protected:
    bool validRange() const;
    /// "OFF" when `plain` equals `off` exactly, otherwise the decimal text of
    /// `plain` truncated toward zero (saturating).
    static void offOrTruncated(double plain, double off, std::string& text);

    DefaultParameterConfig description_;
};

} // namespace JOX
