/*
 * Turns setting texts into port numbers, bank counts and blank-free strings, and adds or removes
 * the admin marker in a title. The functions share no state; unreadable numbers come back as an
 * empty optional.
 */
#include <manager_core/settings_rules.h>

#include <algorithm>
#include <stdexcept>

namespace JOX::SettingsRules {

std::optional<std::uint16_t> parsePort(const std::string& text)
{
    // Signs and blanks are refused, so "+80" fails, while leading zeros pass: "0080" gives 80.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    unsigned long value = 0;
    for (char c : text) {
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 65535)
            return std::nullopt; // also stops long texts before they overflow
    }
    if (value == 0)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<unsigned> configBanks(const std::string& text, std::string& error)
{
    int n = 0;
    try {
        n = std::stoi(text);
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
    // The result stays within 1 to 40: 0 gives 1 and 55 gives 40.
    const auto banks = static_cast<unsigned>(n);
    if (banks > 40)
        return 40u;
    return banks == 0 ? 1u : banks;
}

std::string withoutBlanks(const std::string& text)
{
    std::string result = text;
    result.erase(std::remove(result.begin(), result.end(), ' '), result.end());
    return result;
}

// The marker goes in front of the first " -", so "Vexo - Main" gets it right after "Vexo".
// Switching on twice adds it once, and a title without " -" stays as it is.
std::string withAdminMarker(std::string title, bool on)
{
    const std::string marker = AdminMarker;
    const std::size_t at = title.find(marker);
    if (on) {
        const std::size_t dash = title.find(" -");
        if (at == std::string::npos && dash != std::string::npos)
            title.insert(dash, marker);
    } else if (at != std::string::npos) {
        title.erase(at, marker.size());
    }
    return title;
}

} // namespace JOX::SettingsRules
