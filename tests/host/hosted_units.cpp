/*
 * Prepares a data folder with a plug-in bundle and its configuration, starts the runtime with
 * three simulated units, and gives tests access to both ends. Tests write on the plug-in side,
 * through the controller of a unit's provider, and read on the unit side, from the link state that
 * SimulationControl hands out. The set-up order matters: files first, then the runtime, then the
 * session and run loop, and plug-in discovery last. TearDown starts from the plug-in side and
 * releases the runtime at the end.
 */
#include "hosted_units.h"

#include <host/plugin_provider.h>

#include <plugin_controller/iplugin_controller.h>

#include <runtime/runtime_options.h>
#include <runtime/simulation_control.h>
#include <runtime/vexo_context.h>
#include <runtime/vexo_context_ext.h>

#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <vst3/iedit_controller.h>
#include <vst3/kit/fobject.h>

#include <filesystem>

namespace vexo::test::host {

namespace {

// The key under which the link state files what belongs to the whole unit; the three readers below
// look at no other key.
constexpr std::uint8_t wholeUnitAddress = 250;

std::string installedBundle(const std::string& bundle)
{
    return vexo::test::dataFolder() + "vst3/" + std::filesystem::path(bundle).filename().string();
}

} // namespace

// Reads `values`, while unitHolds reads `current`. An unknown unit, no entry for the whole unit
// and an address without a value all give an empty result, so a test can't tell them apart.
std::optional<std::uint16_t> unitValueOf(std::uint32_t unitId, std::uint8_t address)
{
    JOX::SimulatedLinkState state;
    if (!JOX::SimulationControl::linkState(unitId, state) || state.values.count(wholeUnitAddress) == 0)
        return std::nullopt;
    const auto& values = state.values.at(wholeUnitAddress);
    const auto it = values.find(address);
    return it == values.end() ? std::nullopt : std::optional<std::uint16_t>(it->second);
}

bool unitHolds(std::uint32_t unitId, std::uint8_t address, std::uint16_t value)
{
    JOX::SimulatedLinkState state;
    if (!JOX::SimulationControl::linkState(unitId, state) || state.current.count(wholeUnitAddress) == 0)
        return false;
    const auto& held = state.current.at(wholeUnitAddress);
    const auto it = held.find(address);
    return it != held.end() && it->second == value;
}

bool unitPaired(std::uint32_t unitId)
{
    JOX::SimulatedLinkState state;
    return JOX::SimulationControl::linkState(unitId, state) && state.primaryClients.count(wholeUnitAddress) != 0;
}

// Counts over all logs whose file name begins with vtCrestor. A missing log folder sets `error`
// instead of throwing, and the result is then 0.
std::size_t crestorEndCount()
{
    namespace fs = std::filesystem;
    std::size_t count = 0;
    const std::string needle = "Module vtCrestor UNLOADED";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(vexo::test::dataFolder() + "logs", error)) {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        if (entry.path().filename().string().rfind("vtCrestor", 0) != 0)
            continue;
        const std::string text = vexo::test::readTextFile(entry.path().string());
        for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++count;
    }
    return count;
}

bool HostedUnits::pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    return loop->runUntil(condition, deadline);
}

JOX::IConnectionManager* startHostedUnits(const std::string& bundle, const std::string& pluginExtra)
{
    namespace fs = std::filesystem;
    fs::create_directories(vexo::test::dataFolder() + "vst3");
    // Without an overwrite option the copy throws if the bundle's files are already there, so each
    // data folder takes a given bundle once.
    fs::copy(bundle, installedBundle(bundle), fs::copy_options::recursive);
    vexo::test::writeDataFile("config/joxconfig.xml",
                              "<jox-config><core><memory-sync>1</memory-sync></core><plugins><plugin HWType=\"24\" "
                              "HWVersion=\"1\"><vst3>" +
                                  fs::path(bundle).filename().string() + "</vst3>" + pluginExtra +
                                  "</plugin></plugins></jox-config>");
    JOX::RuntimeOptions options;
    options.mode = JOX::RuntimeOptions::Mode::Direct;
    options.scenarioText = "unit id=1000 type=1\n"
                           "unit id=2001 type=24 parent=1000 slot=0\n"
                           "unit id=2002 type=24 parent=1000 slot=1\n";
    // The options are given before the connection manager is first asked for, so that it starts
    // with the simulated units.
    if (!JOX::VexoContextExt::configure(options)) {
        ADD_FAILURE() << "the runtime did not take its options";
        return nullptr;
    }
    JOX::IConnectionManager* connections = JOX::VexoContext::getConnectionManager();
    if (connections == nullptr || !connections->setup(0, 0, "sa", 0) || !connections->start()) {
        ADD_FAILURE() << "the runtime did not start";
        // The pointer may be non-null here although the start failed; the caller still has to
        // release it, and learns of the failure from the test's state.
        return connections;
    }
    // Units are listed some time after start() returns, so the list is polled until it has all
    // three.
    const bool listed = vexo::test::waitUntil([&] {
        std::shared_ptr<JOX::ConnectionEntry[]> units;
        std::uint16_t count = 0;
        connections->getConnectedUnits(units, 0xFFFE, 255, 0xFFFF, count);
        return count == 3;
    });
    EXPECT_TRUE(listed) << "the chassis and its two units";
    return connections;
}

void HostedUnits::SetUp()
{
    connections = startHostedUnits(bundle_, pluginExtra_);
    ASSERT_NE(connections, nullptr);
    // startHostedUnits reports with non-fatal failures and may still return a pointer, so the null
    // check alone would let a failed start through.
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(session.createSession(sessionPath(), true));
    manager.host().setRunLoop(loop);
    manager.setSessionManager(&session);
    manager.discover();
    ASSERT_TRUE(manager.isPluginAvailable(kCrestorType, 1));
}

void HostedUnits::TearDown()
{
    // The plug-ins are shut down while their run loop is still attached; the loop is then detached
    // before it is released, and the runtime goes last because the plug-ins use it.
    manager.shutdown();
    manager.host().setRunLoop(nullptr);
    loop->release();
    if (connections != nullptr)
        connections->release();
}

std::string HostedUnits::sessionPath() const
{
    return vexo::test::dataFolder() + "workspace.joxp";
}

double HostedUnits::valueOf(std::uint32_t unitId, std::uint32_t id)
{
    auto* provider = manager.findFirstProvider(unitId);
    // Normalized values lie in 0 to 1, so -1 can't be taken for one.
    if (provider == nullptr)
        return -1;
    // adopt takes over the reference that getController returned without adding another, so it is
    // released when this scope ends.
    auto controller = Steinberg::IPtr<Steinberg::Vst::IEditController>::adopt(provider->getController());
    return controller->getParamNormalized(id);
}

void HostedUnits::setValue(std::uint32_t unitId, std::uint32_t id, double normalized)
{
    auto* provider = manager.findFirstProvider(unitId);
    // A failed ASSERT returns from this function only; the calling test goes on unless it checks
    // for failures itself.
    ASSERT_NE(provider, nullptr);
    auto controller = Steinberg::IPtr<Steinberg::Vst::IEditController>::adopt(provider->getController());
    ASSERT_EQ(controller->setParamNormalized(id, normalized), Steinberg::kResultOk);
}

void HostedUnits::editValue(std::uint32_t unitId, std::uint32_t id, double normalized)
{
    editLikeTheEditor(manager, unitId, id, normalized);
}

// The controller's own value is set first and the same value is then reported to the host, between
// begin and end, so that both sides agree and the host sees one complete gesture.
void editLikeTheEditor(JOX::VST3PluginManager& manager, std::uint32_t unitId, std::uint32_t id, double normalized)
{
    auto* provider = manager.findFirstProvider(unitId);
    ASSERT_NE(provider, nullptr);
    JOX::IPluginController* own = provider->getJOXPluginController();
    ASSERT_NE(own, nullptr);
    own->beginParamEdit(id);
    own->setParamNormalizedEntry(id, normalized, true, true, false);
    own->performParamEdit(id, normalized);
    own->endParamEdit(id);
}

} // namespace vexo::test::host
