#pragma once

#include <plugin_model/simple_log_param_mapper.h>

namespace JOX {

/// The high-pass frequency scale of the product: the unit's steps spaced
/// logarithmically between the description's minimum and maximum, with its
/// lowest step (and everything below half a step) as the off position, plain
/// value 0. Both directions snap to the unit's steps, so what the editor shows
/// is always a frequency the unit can take. Texts are inherited: the plain
/// value rounded half up, "0" when off.
class RVelmaraHPFMapper : public SimpleLogParamMapper {
public:
    explicit RVelmaraHPFMapper(const DefaultParameterConfig& description);
    RVelmaraHPFMapper(const RVelmaraHPFMapper&) = default;

    double toPlain(double normalized, bool forUnit) const override;
    double toNormalized(double plain, bool flag) const override;
    std::unique_ptr<IParamMapper> clone() const override;
};

} // namespace JOX
