/*
 * Converts between normalized and plain parameter values through the mapper and builds the display
 * text. toString passes its own toPlain result on, so a change to toPlain also reaches the texts.
 * Without a mapper both conversions answer 0.0 instead of using the base class's range.
 */
#include "vst3_param_p.h"

#include <plugin_vst3/host_param_plan.h>

#include <plugin_model/iparam_mapper.h>

#include <vst3/kit/string_convert.h>

namespace JOX::Vst {

VST3DefaultParam::~VST3DefaultParam() = default;

void VST3DefaultParam::toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const
{
    const std::string text =
        mappedParamText(mapper_.get(), valueNormalized, toPlain(valueNormalized), info_.stepCount, getPrecision());
    // String128 holds 128 UTF-16 units; stopping at 127 leaves room for the terminating null.
    const std::u16string wide = toUtf16(text, 127);
    Steinberg::Vst::StringConvert::copy(wide, string, 128);
}

Steinberg::Vst::ParamValue VST3DefaultParam::toPlain(Steinberg::Vst::ParamValue valueNormalized) const
{
    return mapper_ ? mapper_->toPlain(valueNormalized, false) : 0.0;
}

Steinberg::Vst::ParamValue VST3DefaultParam::toNormalized(Steinberg::Vst::ParamValue plainValue) const
{
    return mapper_ ? mapper_->toNormalized(plainValue, false) : 0.0;
}

} // namespace JOX::Vst
