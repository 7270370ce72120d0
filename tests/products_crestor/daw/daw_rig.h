#pragma once
// A vtCrestor project in Ardour's headless Lua session tool against a unit
// of the simulated service (its own process): what the daw test and the
// daw benchmark share. Each step answers an empty text when it went well,
// else what went wrong.
//
// The session script (daw/session.lua) runs one step per process; the rig
// and the script take turns through files in the session folder: the
// script writes "<name>.ready" and waits for "<name>.go".

#include <os/child_process.h>
#include <sim_service/service_process.h>
#include <test_support/temp_data_folder.h>

#include <cstdint>
#include <string>
#include <vector>

namespace JOX {
class IConnectionManager;
}

namespace vexo::test::daw {

enum class Kind { Vst3, Vst2 };

/// The unit of the rig's service and the parameter the scripts move:
/// "Input HPF Freq", which the unit counts in 41 linear steps.
inline constexpr std::uint32_t kUnitId = 2101;
inline constexpr std::uint8_t kHpfAddress = 3;
inline constexpr std::uint16_t kHpfTop = 41;

/// Why the rig cannot run here (no Lua session tool, no scanners, a
/// sanitizer build); empty when it can.
std::string unavailable();

/// Every value the unit took at `address` for the whole unit from a
/// plug-in's parameter writes, in the order it received them.
std::vector<std::uint16_t> writesTo(std::uint8_t address);
/// Parameter-state messages (a plug-in writing its whole state to the unit)
/// the unit received so far.
std::size_t stateWrites();
/// Whether a plug-in is paired with the whole unit.
bool unitPaired();
/// The unit's panel moves `address` to `value`, as a user's hand on it.
bool turnUnitPanel(std::uint8_t address, std::uint16_t value);

class DawRig {
public:
    explicit DawRig(Kind kind);
    ~DawRig();
    DawRig(const DawRig&) = delete;
    DawRig& operator=(const DawRig&) = delete;

    /// Writes the configuration (`memorySync` off), starts the service with
    /// the unit, makes this process watch it, copies the plug-in file into
    /// a fresh home as the README tells users, and scans it there.
    std::string start();
    /// The user configuration: the rig's service, and whether the project
    /// is the master copy of the unit's memory.
    void writeConfiguration(bool memorySync);

    /// A project with the plug-in on a track, saved paired with the unit
    /// (as a project saved after picking the unit in the editor holds it).
    std::string createPairedProject();
    /// Opens the project with the script's `step` and lets it go on once
    /// the plug-in in it has paired with the unit.
    std::string openPaired(const std::string& step);

    /// Starts one step of the session script.
    std::string startStep(const std::string& step);
    /// Waits until the script reached `name`.
    std::string awaitScript(const std::string& name);
    void letScriptGo(const std::string& name);
    /// Waits for the step's end: empty when it ended with exit code 0.
    std::string finishStep();

    /// What the script logged (tab-separated lines starting with "DAW").
    std::string scriptLog() const;
    /// The last number the script logged under `key`; -1 when none.
    double reported(const std::string& key) const;
    /// The high-pass's lowest value as the host shows it: 0 (its off
    /// position) as a VST3 plain value, 0 in VST2's 0..1.
    double lowest() const;

private:
    std::string linkHostData();
    std::string hostDataFolder() const;
    std::string installAndScan();
    std::string pairInProject();
    std::vector<std::string> environment(const std::string& step) const;
    std::string projectFile() const;

    Kind kind_;
    std::uint16_t port_ = 0;
    vexo::test::TempFolder home_;
    vexo::test::TempFolder dir_;
    JOX::sim::ServiceProcess service_;
    JOX::IConnectionManager* manager_ = nullptr;
    vexo::os::ChildProcess session_;
};

} // namespace vexo::test::daw
