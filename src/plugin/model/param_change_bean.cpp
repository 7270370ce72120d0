#include <plugin_model/packed_param_changes.h>
#include <plugin_model/param_change_bean.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_converter.h>

namespace JOX {

namespace {

std::uint16_t unitValueOf(double normalized, const DefaultParameterConfig& d)
{
    if (d.hasParamMapper())
        return ParamConverter::localToRemote(normalizedToPlain(d, normalized, true, true), d);
    return normalizedToRemote(normalized, d);
}

} // namespace

ParamChangeBean::ParamChangeBean(std::uint8_t address, double normalized, const DefaultParameterConfig& description)
    : address_(address)
    , value_(unitValueOf(normalized, description))
    , high_(description.isWideValue())
{
}

ParamChangeBean::ParamChangeBean(std::uint8_t address, std::uint8_t value)
    : address_(address)
    , value_(value)
    , high_(false)
{
}

ParamChangeBean::ParamChangeBean(std::uint8_t address, std::uint16_t value, bool high)
    : address_(address)
    , value_(value)
    , high_(high)
{
}

bool packParamChanges(const std::vector<ParamChangeBean>& changes, PackedParamChanges& out)
{
    out.bytes.clear();
    out.words.clear();
    std::size_t highCount = 0;
    for (const auto& change : changes)
        highCount += change.isHighParam() ? 1 : 0;
    const std::size_t byteCount = changes.size() - highCount;
    if (highCount > PackedParamChanges::MaxEntries || byteCount > PackedParamChanges::MaxEntries)
        return false;
    out.bytes.reserve(byteCount * 2);
    out.words.reserve(highCount * 4);
    for (const auto& change : changes) {
        const std::uint16_t value = change.getValue();
        if (change.isHighParam()) {
            out.words.push_back(change.getParamId());
            out.words.push_back(0);
            out.words.push_back(static_cast<std::uint8_t>(value & 0xFF));
            out.words.push_back(static_cast<std::uint8_t>(value >> 8));
        } else {
            out.bytes.push_back(change.getParamId());
            out.bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        }
    }
    return true;
}

} // namespace JOX
