#pragma once

#include <plugin_model/iunit_mode_setup.h>

#include <vector>

namespace JOX {

/// The list implementation of `IUnitModeSetup`: entry i of both lists
/// belongs to setup i. Filled once by its builder with `addMode`, then handed
/// out as a shared pointer and only read (no lock).
class UnitModeSetup : public IUnitModeSetup {
public:
    UnitModeSetup() = default;

    /// Appends the pair that describes the next setup.
    void addMode(std::uint8_t mode, std::uint8_t submode);

    std::uint8_t getModeCount() const override;
    /// 255 for a setup that is not listed, logged at ERROR with the list.
    std::uint8_t getMode(std::uint8_t setupId) const override;
    /// As `getMode`, on the submodes.
    std::uint8_t getSubmode(std::uint8_t setupId) const override;

private:
    std::vector<std::uint8_t> modes_;
    std::vector<std::uint8_t> submodes_;
};

} // namespace JOX
