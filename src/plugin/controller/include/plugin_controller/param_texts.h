#pragma once
// The display texts of parameter values and the values of typed texts, as
// the controller gives them to the editor and the host. Independent of the
// process locale: a toolkit may switch LC_NUMERIC to a decimal comma, and
// "12.5" must still read as twelve and a half. Pure functions: any thread.

#include <string>

namespace JOX {

class DefaultParameterConfig;

/// The text of a normalized value: the mapper's own text when it formats
/// texts; else for a number (kind 0) the plain value with the description's
/// precision and no units, for a list (kind 1) the value name at the rounded
/// plain value. False (text untouched) for a list index without a name and
/// for other kinds.
bool formatParamText(const DefaultParameterConfig& description, double normalized, std::string& text);

/// The normalized value (0..1) of a typed text. A number (kind 0) reads the
/// leading number of the text (0 when there is none); a list (kind 1) takes
/// the index of a value name equal to the text (or to its part before the
/// units), else the leading number of the part before the units. False
/// (`normalized` untouched) for other kinds and for a number that no double
/// holds or that is no number ("nan").
bool parseParamText(const DefaultParameterConfig& description, const std::string& text, double& normalized);

} // namespace JOX
