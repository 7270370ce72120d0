#pragma once

#include <plugin_model/param_ids.h>

#include <array>
#include <cstdint>
#include <string>

namespace JOX {

/// The preset name and category of every configuration of every config bank
/// of a parameter container (empty until set).
///
/// Threading: not locked; the owning container's lock guards it.
class PresetNames {
public:
    /// Ignored for a configuration above 2 or a bank of 40 or more.
    void set(std::uint8_t bank, std::uint8_t configuration, std::string name, std::string category);
    /// False (outputs untouched) for a configuration above 2 or a bank of 40
    /// or more.
    [[nodiscard]] bool get(std::uint8_t bank, std::uint8_t configuration, std::string& name,
                           std::string& category) const;

private:
    static bool inRange(std::uint8_t bank, std::uint8_t configuration)
    {
        return configuration < ParamIds::ConfigsPerBank && bank < ParamIds::MaxBanks;
    }

    std::array<std::array<std::string, ParamIds::ConfigsPerBank>, ParamIds::MaxBanks> names_;
    std::array<std::array<std::string, ParamIds::ConfigsPerBank>, ParamIds::MaxBanks> categories_;
};

} // namespace JOX
