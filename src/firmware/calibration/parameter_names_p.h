#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace JOX::detail {

/// The EEPROM parameter names of a hardware type (empty when it has none).
std::span<const std::string_view> parameterNames(std::uint16_t hwType);

} // namespace JOX::detail
