#pragma once

#include <cstdint>

namespace JOX {

/// Message-size parameters of a connector.
class IMsgConfig {
public:
    virtual std::uint32_t parameterA() const = 0;
    virtual std::uint32_t parameterB() const = 0;
    virtual std::uint32_t parameterC() const = 0;

protected:
    ~IMsgConfig() = default;
};

} // namespace JOX
