#pragma once

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_mapper.h>

namespace JOX {

/// Linear scale snapped to the description's step, counted from the minimum
/// (halves upward). Formats no texts. Needs a step other than 0; with a step
/// of 0 the linear plain value is returned unsnapped.
class DefaultParamMapper : public IParamMapper {
public:
    /// Takes a snapshot of `description`; later changes do not reach it.
    explicit DefaultParamMapper(const DefaultParameterConfig& description);
    DefaultParamMapper(const DefaultParamMapper&) = default;

    double toPlain(double normalized, bool forUnit) const override;
    double toNormalized(double plain, bool flag) const override;
    bool hasText() const override { return false; }
    std::unique_ptr<IParamMapper> clone() const override;

protected:
    DefaultParameterConfig description_;
};

} // namespace JOX
