#pragma once

#include <plugin_model/param_ids.h>

#include <cstdint>

namespace JOX {

/// One parameter value as a parameter state hands it out.
struct ParamStateEntry {
    ParamStateEntry() = default;
    ParamStateEntry(std::uint8_t id, std::uint16_t v, std::uint8_t word)
        : paramId(id)
        , value(v)
        , isWord(word)
    {
    }

    std::uint8_t paramId = 0;    ///< unit parameter address
    std::uint16_t value = 0;     ///< an 8-bit value is zero-extended
    std::uint8_t virtualId = ParamIds::NoVirtualChannel; ///< always the unit-wide target
    std::uint8_t isWord = 0;     ///< 1 for a 16-bit value
};

} // namespace JOX
