#pragma once
// The host parameter object of a description with a value mapper. Adapter
// .cpp files and this library's tests only: it includes the format kit.

#include <vst3/kit/parameter.h>

#include <memory>

namespace JOX {
class IParamMapper;
}

namespace JOX::Vst {

/// A range parameter whose plain values and display texts come from the
/// description's value mapper (shared with the description). The host's
/// default is the linear one, computed before the mapper is set.
class VST3DefaultParam : public Steinberg::Vst::RangeParameter {
public:
    using RangeParameter::RangeParameter;
    ~VST3DefaultParam() override;

    /// The mapper's text when it has one, otherwise the range rule over this
    /// class's `toPlain`; at most 127 characters.
    void toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const override;
    /// The mapper's plain value for display; 0 without a mapper.
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const override;
    /// The mapper's normalized value; 0 without a mapper.
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const override;
    void setMapper(std::shared_ptr<IParamMapper> mapper) { mapper_ = std::move(mapper); }

private:
    std::shared_ptr<IParamMapper> mapper_;
};

} // namespace JOX::Vst
