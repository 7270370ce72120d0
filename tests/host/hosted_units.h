#pragma once
// What the tests of the plug-in manager with the real vtCrestor bundle
// share: the bundle copied into this process's data folder and named in its
// main configuration, units simulated in this process (the runtime library
// is shared with the loaded plug-ins), and what those units received.

#include <host/session_manager.h>
#include <host/vst3_plugin_manager.h>

#include <runtime/iconnection_manager.h>

#include <test_support_vst3/plug_frame.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <cstdint>
#include <optional>
#include <string>

namespace vexo::test::host {

/// The VST3 bundles in the build tree: vtCrestor, and the test plug-in with
/// a mono, a stereo and a "_16" class.
inline const std::string kCrestorBundle = VEXO_TEST_CRESTOR_VST3_BUNDLE;
inline const std::string kModesBundle = VEXO_TEST_HOSTING_MODES_BUNDLE;
inline constexpr std::uint16_t kCrestorType = 24;
/// A chassis and two vtCrestor units in it.
inline constexpr std::uint32_t kChassis = 1000;
inline constexpr std::uint32_t kLeft = 2001;
inline constexpr std::uint32_t kRight = 2002;
/// vtCrestor's input high-pass frequency (41 steps on the unit).
inline constexpr std::uint32_t kInputHpf = 3;

/// The last value the unit took at `address` for the whole unit.
std::optional<std::uint16_t> unitValueOf(std::uint32_t unitId, std::uint8_t address);
/// Whether the unit holds `value` at `address` for the whole unit: its last
/// write there or what a later parameter state gave its active setup.
bool unitHolds(std::uint32_t unitId, std::uint8_t address, std::uint16_t value);
/// Whether some plug-in is paired with the whole unit.
bool unitPaired(std::uint32_t unitId);
/// Moves parameter `id` of the unit's plug-in as its editor does (begin,
/// value, the edit told to the host, end).
void editLikeTheEditor(JOX::VST3PluginManager& manager, std::uint32_t unitId, std::uint32_t id, double normalized);
/// How often the library ended ("Module vtCrestor UNLOADED" in its logs).
std::size_t crestorEndCount();

/// Copies `bundle` into the data folder's vst3 folder, names it in the main
/// configuration for hardware type 24 (with `pluginExtra` inside its plug-in
/// element, and "core/memory-sync" on), and starts the runtime with a
/// chassis and two vtCrestor units simulated in this process, set up once
/// (the caller releases it). Null, with a failure, when it cannot.
JOX::IConnectionManager* startHostedUnits(const std::string& bundle, const std::string& pluginExtra = {});

/// The data folder's vst3 folder holds the bundle, the main configuration
/// names it for hardware type 24 (and has the plug-ins write their whole
/// state to a unit that connects, "core/memory-sync"), and the runtime simulates a chassis with
/// two vtCrestor units in this process. A session file is open.
class HostedUnits : public testing::Test {
protected:
    /// Hosts `bundle` for hardware type 24 instead of vtCrestor's.
    /// `pluginExtra` is added inside the configuration's plug-in element.
    explicit HostedUnits(std::string bundle = kCrestorBundle, std::string pluginExtra = {})
        : bundle_(std::move(bundle)), pluginExtra_(std::move(pluginExtra))
    {
    }
    void SetUp() override;
    void TearDown() override;

    /// Runs the host's loop (the plug-ins' timers and watched descriptors)
    /// on this thread, the plug-ins' UI thread, until `condition` holds or
    /// `deadline` passes; the last result.
    bool pumpUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds deadline = std::chrono::seconds(30));
    /// The session's path.
    std::string sessionPath() const;
    /// The provider's edit controller value of `id`.
    double valueOf(std::uint32_t unitId, std::uint32_t id);
    /// Sets it as a host does (the plug-in tells of no change it did not make).
    void setValue(std::uint32_t unitId, std::uint32_t id, double normalized);
    /// Moves it as the plug-in's editor does: an edit gesture the plug-in
    /// tells its host of.
    void editValue(std::uint32_t unitId, std::uint32_t id, double normalized);

    vexo::test::vst3::TestPlugFrame* loop = new vexo::test::vst3::TestPlugFrame;
    JOX::IConnectionManager* connections = nullptr;
    JOX::SessionManager session;
    JOX::VST3PluginManager manager;

private:
    std::string bundle_;
    std::string pluginExtra_;
};

} // namespace vexo::test::host
