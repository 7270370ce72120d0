/*
 * Describes one parameter: its names, its plain and remote ranges, defaults and flags. It also
 * holds the do-nothing bodies of some mapper methods and the copy of selected fields into
 * `ParameterTraits`.
 */
#include <plugin_model/default_parameter_config.h>

#include <plugin_model/iparam_mapper.h>

namespace JOX {

DefaultParameterConfig::DefaultParameterConfig() = default;

// The unsigned cast puts ids 0 to 99 in sort order 9 and others in 10; -1 becomes 4294967295 and
// so gets 10. `name_` must be copied before `shortName_` takes the string by move, and that order
// follows the member declarations, not this list.
DefaultParameterConfig::DefaultParameterConfig(std::int32_t kind_, std::string name, std::string units,
                                               bool automatable, std::int32_t id, double min, double max,
                                               double defaultValue, double step, std::int32_t precision,
                                               double remoteMin, double remoteMax, std::uint16_t remoteDefault,
                                               double remoteStep, bool persistent)
    : kind(kind_)
    , sortOrder(static_cast<std::uint32_t>(id) <= 99u ? 9 : 10)
    , name_(name)
    , shortName_(std::move(name))
    , units_(std::move(units))
    , automatable_(automatable)
    , id_(id)
    , min_(min)
    , max_(max)
    , remoteMin_(remoteMin)
    , remoteMax_(remoteMax)
    , remoteStep_(remoteStep)
    , defaultValue_(defaultValue)
    , remoteDefault_(remoteDefault)
    , step_(step)
    , precision_(precision)
    , persistent_(persistent)
    , paramMapperEnabled_(true)
{
}

DefaultParameterConfig::~DefaultParameterConfig() = default;

void DefaultParameterConfig::setParamMapper(std::shared_ptr<IParamMapper> mapper)
{
    paramMapper_ = std::move(mapper);
}

// A mapper that does not override these leaves the caller's string as it was.
void IParamMapper::getTextFromNormalized(double, std::string&) const {}
void IParamMapper::getTextFromPlain(double, std::string&) const {}
void IParamMapper::setMode(int, int) {}

ParameterTraits parameterTraits(const DefaultParameterConfig& d)
{
    // A snapshot: later changes to `d` do not reach it.
    ParameterTraits traits;
    traits.min = d.getMin();
    traits.max = d.getMax();
    traits.remoteMin = d.getRemoteMin();
    traits.remoteMax = d.getRemoteMax();
    traits.precision = d.getPrecision();
    traits.solitary = d.isSolitary();
    traits.local = d.isLocal();
    traits.global = d.isGlobal();
    return traits;
}

} // namespace JOX
