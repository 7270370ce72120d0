/*
 * Parses a short text into a calibration preset: white space, a decimal unit id, then one line for
 * the category and one for the name. A position moves through the text, first over the digits and
 * then line by line, and the result is written only once all three parts are there, so a refused
 * text leaves it as it was. A separate check looks for path separators, double dots and null
 * characters.
 */
#include <plugin_controller/calibration_presets.h>

#include <cctype>
#include <limits>

namespace JOX {

namespace {

/// The line starting at `at` (without its end and a trailing carriage
/// return); `at` moves past the line end. False at the end of the text.
bool nextLine(std::string_view text, std::size_t& at, std::string_view& line)
{
    if (at >= text.size())
        return false;
    const std::size_t end = text.find('\n', at);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    line = text.substr(at, stop - at);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    at = end == std::string_view::npos ? text.size() : end + 1;
    return true;
}

} // namespace

bool parseCalibrationPreset(std::string_view text, CalibrationPreset& out)
{
    if (text.size() > MaxCalibrationPresetFileSize)
        return false;
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at == text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
        return false;
    std::uint64_t id = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        id = id * 10 + static_cast<std::uint64_t>(text[at] - '0');
        // Tested after each digit, so the 64-bit sum cannot wrap: 4294967295 passes, 4294967296 is
        // refused.
        if (id > std::numeric_limits<std::uint32_t>::max())
            return false;
    }
    std::string_view rest;
    (void)nextLine(text, at, rest); // the rest of the number's line
    std::string_view category;
    std::string_view name;
    // An empty category line is accepted, an empty name is not. Text after the name's line is
    // ignored.
    if (!nextLine(text, at, category) || !nextLine(text, at, name) || name.empty())
        return false;
    out.unitId = static_cast<std::uint32_t>(id);
    out.category.assign(category);
    out.name.assign(name);
    return true;
}

bool isSafePresetPathPart(std::string_view text)
{
    return text.find('/') == std::string_view::npos && text.find('\\') == std::string_view::npos &&
           text.find("..") == std::string_view::npos && text.find('\0') == std::string_view::npos;
}

} // namespace JOX
