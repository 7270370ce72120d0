// Display texts and typed values of parameters, and the controller's plain
// values and descriptions for the editor and the host.

#include <plugin_controller/param_texts.h>

#include <plugin_controller/default_plugin_controller.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/iparam_mapper.h>
#include <plugin_model/number_text.h>
#include <plugin_model/numeric.h>
#include <plugin_model/param_conversions.h>

#include <cmath>
#include <iterator>
#include <list>
#include <optional>

namespace JOX {

namespace {

// Turns normalized values into display text and typed text back into normalized values, using the
// kind, value names, units and mapper of a parameter description. The controller methods first
// fetch that description from the container through describe, then hand it to formatParamText,
// parseParamText or the plain conversion. A missing container or an unregistered tag yields false,
// zero or an empty result. These constants are the two kinds with a text form; other kinds are
// refused unless a mapper supplies the text for display.
constexpr std::int32_t NumberKind = 0;
constexpr std::int32_t ListKind = 1;

/// The index of the value name equal to `text`.
std::optional<double> valueNameIndex(const DefaultParameterConfig& description, const std::string& text)
{
    double index = 0;
    for (const std::string& name : description.getValueNames()) {
        // The first match wins, so of two equal names the lower index is returned.
        if (name == text)
            return index;
        index += 1;
    }
    return std::nullopt;
}

/// The description of a registered parameter; false without a container.
bool describe(const IParamContainer* container, std::uint32_t tag, DefaultParameterConfig& description)
{
    return container != nullptr && container->getParameterConfig(tag, description);
}

} // namespace

bool formatParamText(const DefaultParameterConfig& description, double normalized, std::string& text)
{
    const auto mapper = description.getParamMapper();
    // Text from the mapper takes precedence over the kind, so even a kind the switch refuses can
    // be displayed this way.
    if (mapper && mapper->hasText()) {
        mapper->getTextFromNormalized(normalized, text);
        return true;
    }
    const double plain = normalizedToPlain(description, normalized, true, false);
    switch (description.getKind()) {
    case NumberKind:
        text = detail::formatFixed(plain, description.getPrecision());
        return true;
    case ListKind: {
        // Rounds to the nearest entry: 1.6 gives floor(2.1), which is index 2.
        const double index = std::floor(plain + 0.5);
        const std::list<std::string> names = description.getValueNames();
        // Has to precede the cast and std::next, which are undefined for an index outside the
        // list. With three names 0 to 2 pass, while a plain 2.5 rounds to 3 and is refused,
        // leaving the text untouched.
        if (!(index >= 0.0) || index >= static_cast<double>(names.size()))
            return false; // also NaN
        text = *std::next(names.begin(), static_cast<std::ptrdiff_t>(index));
        return true;
    }
    default:
        return false;
    }
}

bool parseParamText(const DefaultParameterConfig& description, const std::string& text, double& normalized)
{
    std::optional<double> plain;
    switch (description.getKind()) {
    case NumberKind:
        // Text without a leading number counts as 0 and is not rejected.
        plain = detail::parseLeadingNumber(text).value_or(0.0);
        break;
    case ListKind: {
        // The text the list displays reads back as its own index ("2" of
        // the names "1", "2", "3" is index 1, not 2).
        plain = valueNameIndex(description, text);
        if (plain)
            break;
        // An empty units text would cut every text down to nothing.
        const std::string units = description.getUnits();
        // Cuts at the first occurrence of the units, so with units "ms" the text "10ms" becomes
        // "10" and can match a name of that spelling.
        const std::size_t at = units.empty() ? std::string::npos : text.find(units);
        const std::string number = at == std::string::npos ? text : text.substr(0, at);
        plain = valueNameIndex(description, number);
        // A number that matches no name is taken as the plain value, which for a list is the
        // index: with the names "Off" and "On", typing "1" selects "On".
        if (!plain)
            plain = detail::parseLeadingNumber(number).value_or(0.0);
        break;
    }
    default:
        return false;
    }
    // Every kind that gets past the switch has set plain, so it can be dereferenced here.
    if (std::isnan(*plain))
        return false;
    const double result = plainToNormalized(description, *plain, true);
    // Tested again because the conversion itself may yield NaN, which clamping would not reliably
    // remove. The caller's value stays unchanged on failure.
    if (std::isnan(result))
        return false;
    // A mapper does not clamp: hosts take normalized values only.
    normalized = clampToRange(result, 0.0, 1.0);
    return true;
}

bool DefaultPluginController::getParamStringByValue(std::uint32_t tag, double normalized, std::string& text)
{
    DefaultParameterConfig description;
    if (!describe(_paramContainer.get(), tag, description))
        return false;
    return formatParamText(description, normalized, text);
}

bool DefaultPluginController::getParamValueByString(std::uint32_t tag, const std::string& text, double& normalized)
{
    DefaultParameterConfig description;
    if (!describe(_paramContainer.get(), tag, description))
        return false;
    return parseParamText(description, text, normalized);
}

double DefaultPluginController::getParamPlain(std::uint32_t tag)
{
    DefaultParameterConfig description;
    // An unknown tag gives 0.0, which a caller cannot tell from a real value of zero;
    // getParameterConfig reports the difference.
    if (!describe(_paramContainer.get(), tag, description))
        return 0.0;
    return normalizedToPlain(description, _paramContainer->getParameterValue(tag), true, false);
}

std::string DefaultPluginController::getParamName(std::uint32_t tag)
{
    DefaultParameterConfig description;
    if (!describe(_paramContainer.get(), tag, description))
        return {};
    return description.getShortName();
}

bool DefaultPluginController::getParameterConfig(std::uint32_t tag, DefaultParameterConfig& out)
{
    return describe(_paramContainer.get(), tag, out);
}

std::map<std::int32_t, std::uint32_t> DefaultPluginController::getGainModes()
{
    if (!_paramContainer)
        return {};
    return _paramContainer->getMapperModes();
}

} // namespace JOX
