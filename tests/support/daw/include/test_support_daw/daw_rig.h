#pragma once
// A product's project in Ardour's headless Lua session tool against a unit
// of the simulated service (its own process): what the products' daw tests
// and the daw benchmark share. Each step answers an empty text when it went
// well, else what went wrong.
//
// The session script (session.lua beside this library) runs one step per
// process; the rig and the script take turns through files in the session
// folder: the script writes "<name>.ready" and waits for "<name>.go".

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

/// The unit's key of the whole unit (no virtual channel) on the link.
inline constexpr std::uint8_t kWholeUnit = 250;

/// A product as a session plays it: its files, its simulated unit, how a
/// paired state is made, and the parameter the scripts move.
struct Product {
    /// As hosts list the plug-in, and the start of its log files' names.
    std::string name;
    std::string vst3Bundle;
    /// The VST3-and-VST2 bundle the paired state is made with, the VST2
    /// file a user installs, and the folder of libraries it carries.
    std::string vst2Bundle;
    std::string vst2File;
    std::string vst2Libraries;
    /// The unit of the simulated service.
    std::uint32_t unitId = 0;
    int hardwareType = 0;
    /// The virtual channel a paired state addresses (`kWholeUnit` for none
    /// to set: a unit of one channel).
    std::uint8_t virtualChannel = kWholeUnit;
    /// The moved parameter: its index in the hosts' lists, its VST3 plain
    /// range (VST2 moves it over 0..1), and where the unit takes it: its
    /// virtual channel, its address and its value at the top.
    int index = 0;
    double lowestPlain = 0;
    double highestPlain = 1;
    std::uint8_t vid = kWholeUnit;
    std::uint8_t address = 0;
    std::uint16_t top = 0;
};

/// Why the rig cannot run here (no Lua session tool, no scanners, a
/// sanitizer build); empty when it can.
std::string unavailable(bool sanitized);

/// Why Qtractor cannot run here (not installed, no X server or JACK server
/// of the test's own); empty when it can.
std::string qtractorUnavailable();

/// Every value the unit took at `address` on virtual channel `vid` from a
/// plug-in's parameter writes, in the order it received them.
std::vector<std::uint16_t> writesTo(const Product& product, std::uint8_t vid, std::uint8_t address);
/// The same at the moved parameter's place.
std::vector<std::uint16_t> writesTo(const Product& product);
/// Parameter-state messages (a plug-in writing its whole state to the unit)
/// the unit received so far.
std::size_t stateWrites(const Product& product);
/// Whether a plug-in is paired with the whole unit.
bool unitPaired(const Product& product);
/// The unit's panel moves `address` of channel `vid` to `value`, as a
/// user's hand on it.
bool turnUnitPanel(const Product& product, std::uint8_t vid, std::uint8_t address, std::uint16_t value);

class DawRig {
public:
    DawRig(Product product, Kind kind);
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

    /// Starts one step of the session script; `settings` are "index=value"
    /// pairs the step sets before it saves (VST3 plain values, VST2 0..1).
    std::string startStep(const std::string& step, const std::string& settings = {});
    /// Waits until the script reached `name`.
    std::string awaitScript(const std::string& name);
    void letScriptGo(const std::string& name);
    /// Waits for the step's end: empty when it ended with exit code 0.
    std::string finishStep();

    /// What the script logged (tab-separated lines starting with "DAW").
    std::string scriptLog() const;
    /// The last number the script logged under `key`; -1 when none.
    double reported(const std::string& key) const;
    /// The last list of numbers, or of texts, the script logged under `key`
    /// (tab separated); empty when none.
    std::vector<double> reportedList(const std::string& key) const;
    std::vector<std::string> reportedTexts(const std::string& key) const;
    /// The moved parameter's lowest value as the host shows it: its lowest
    /// plain value in VST3, 0 in VST2's 0..1.
    double lowest() const;
    const Product& product() const { return product_; }

    /// The settings the next step of `openPaired` passes (see `startStep`).
    void setStepSettings(std::string settings) { settings_ = std::move(settings); }

    /// Qtractor, the second DAW (Linux VST2 files only): opens the rig's
    /// session file in Qtractor on the test's X and JACK servers, and waits
    /// until the plug-in in it paired with the unit. The first call writes
    /// the file: one audio track with the product's VST2 file holding its
    /// paired state with `settings` ("id=value", normalized values).
    std::string openInQtractor(const std::vector<std::string>& settings = {});
    /// Has Qtractor save the session into its file (SIGUSR1, as session
    /// managers ask it) and waits until the file was written.
    std::string saveInQtractor();
    /// Ends Qtractor as a session manager does: saved, then asked to end.
    void closeQtractor();
    /// The plug-in state the session file holds (the VST2 chunk); empty
    /// when it holds none.
    std::vector<std::uint8_t> qtractorState() const;

private:
    std::string linkHostData();
    std::string hostDataFolder() const;
    std::string installAndScan();
    /// The paired state of the product's file (with `settings`) into `bytes`.
    std::string pairedState(const std::vector<std::string>& settings, std::string& bytes);
    std::string pairInProject();
    std::vector<std::string> environment(const std::string& step, const std::string& settings) const;
    std::string projectFile() const;
    std::string qtractorSessionFile() const;
    std::string writeQtractorSession(const std::vector<std::string>& settings);

    Product product_;
    Kind kind_;
    std::string settings_;
    std::uint16_t port_ = 0;
    vexo::test::TempFolder home_;
    vexo::test::TempFolder dir_;
    JOX::sim::ServiceProcess service_;
    JOX::IConnectionManager* manager_ = nullptr;
    vexo::os::ChildProcess session_;
    vexo::os::ChildProcess qtractor_;
};

/// A parameter of 0 to 100 % that the unit takes as it is: its id, and its
/// virtual channel and address on the unit.
struct PercentParameter {
    std::uint32_t id = 0;
    std::uint8_t vid = kWholeUnit;
    std::uint8_t address = 0;
};

/// The Qtractor session check every product's VST2 file passes (GoogleTest
/// assertions; `rig` started, of Kind::Vst2): a session file with the
/// parameter at 37 % opens and the unit takes 37; the unit's panel turns it
/// to 55 and the session is saved; the unit moves on to 80 while the
/// session is closed, and opened again the session gives it 55.
void expectStateThroughQtractor(DawRig& rig, const PercentParameter& parameter);

} // namespace vexo::test::daw
