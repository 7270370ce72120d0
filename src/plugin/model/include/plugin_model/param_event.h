#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace JOX {

/// One entry of the undo history: the normalized values it restores, its
/// kind (1 = the values before an edit, 0 = the values after it) and
/// optionally the preset name and category it restores.
struct ParamEvent {
    static constexpr std::uint32_t After = 0;
    static constexpr std::uint32_t Before = 1;

    explicit ParamEvent(std::uint32_t k)
        : kind(k)
    {
    }
    ParamEvent(std::uint32_t k, std::string name, std::string category)
        : kind(k)
        , hasPresetInfo(true)
        , presetName(std::move(name))
        , presetCategory(std::move(category))
    {
    }

    std::map<int, double> values;
    std::uint32_t kind = After;
    bool hasPresetInfo = false;
    std::string presetName;
    std::string presetCategory;
};

} // namespace JOX
