#pragma once

#include <sim_units/sim_fault.h>
#include <sim_units/sim_unit_description.h>

#include <cstdint>
#include <string>
#include <vector>

namespace JOX::sim {

/// A set of simulated units with their scripted faults.
///
/// Text form, one item per line ('#' starts a comment, blank lines are
/// ignored; values are decimal):
///
///   restart-delay-ms 500
///   unit id=1000 type=1
///   unit id=1001 type=22 parent=1000 slot=0
///   unit id=1234 type=3 firmware=19.0.5973 status=1 params=12,10 wide=0
///   fault unit=1234 kind=no-reply type=48 count=2
///   fault unit=1000 kind=refuse type=19 after=40 count=1
///   fault unit=1234 kind=refuse type=17 cause=10
///   fault unit=1000 kind=notify type=31 cause=29 count=1
///
/// unit keys: id (required), type (required), vendor, hwversion, node,
/// parent, slot, interface, firmware (a.b.c), status, channels (virtual
/// channels), params (per-channel counts, comma-separated), wide (0/1),
/// partner, name, factory (channel:param:value, comma-separated; replaces
/// generated factory values), switches (type:index:state of a chassis' switch
/// items), adc (the value a Plix reports), entries (reverse: configuration
/// answers list their parameters last to first). Omitted keys take the hardware
/// type's model.
/// fault keys: unit, kind (see `SimFault`), type, delay-ms, count, after,
/// cause (the refusal's reason; the type a notice carries).
struct Scenario {
    struct Fault {
        std::uint32_t elementId = 0;
        SimFault fault;
    };

    std::vector<SimUnitDescription> units;
    std::vector<Fault> faults;
    /// How long a restarting unit is gone.
    std::uint32_t restartDelayMs = 1500;

    /// A frame with its IO module and three modules, and single units of
    /// three models.
    static Scenario defaultScenario();

    /// Parses the text form. False with `error` naming the line on any
    /// unknown key, bad number, duplicate or missing ID, or a count beyond
    /// the limits (1024 units, 64 channels, 255 parameters per channel).
    [[nodiscard]] static bool parse(const std::string& text, Scenario& scenario, std::string& error);
    /// Reads and parses a file.
    [[nodiscard]] static bool load(const std::string& path, Scenario& scenario, std::string& error);

    static constexpr std::size_t maxUnits = 1024;
    static constexpr std::size_t maxChannels = 64;
};

} // namespace JOX::sim
