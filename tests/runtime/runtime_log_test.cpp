// The runtime's own log lines land in the program's log file: the runtime
// carries its own copy of the core, whose logger no program opens.
#include "fake_service.h"

#include <core/core_startup.h>
#include <os/shared_library.h>
#include <runtime/iconnection_manager.h>
#include <runtime/vexo_context_ext.h>
#include <test_support/free_port.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>
#include <unit/param_change_msg.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include <dlfcn.h>

namespace {

using namespace JOX;

// Everything the program has logged so far, over all its files.
std::string programLog()
{
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(vexo::test::dataFolder() + "logs"))
        if (entry.path().filename().string().rfind("jox_sa_", 0) == 0 && entry.path().extension() == ".log")
            text += vexo::test::readTextFile(entry.path().string());
    return text;
}

// Configures, sets up and starts the runtime as a program does; returns the
// manager (to release) and whether units were found.
std::pair<IConnectionManager*, bool> startRuntime(const RuntimeOptions& options)
{
    if (!VexoContextExt::configure(options))
        return {nullptr, false};
    IConnectionManager* manager = VexoContext::getConnectionManager();
    if (!manager->setup(0, 0, "sa", 0))
        return {nullptr, false};
    return {manager, manager->start()};
}

class RuntimeLogTest : public testing::Test {
protected:
    void SetUp() override { (void)startCoreServices("jox_sa"); }
};

TEST_F(RuntimeLogTest, ModeChosenAndWhyNoUnitsAreSimulatedReachTheProgramsLog)
{
    const std::string missing = vexo::test::dataFolder() + "no-such-scenario.txt";
    struct Case {
        const char* name;
        RuntimeOptions::Mode mode;
        std::string scenarioPath;
        std::string scenarioText;
        bool units;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"missing scenario file", RuntimeOptions::Mode::Direct, missing, "", false,
         {"Runtime cannot simulate units: cannot read " + missing + "; no units."}},
        {"damaged scenario text", RuntimeOptions::Mode::Direct, "", "unit id=x type=1\n", false,
         {"Runtime cannot simulate units: the program's scenario: "}},
        {"built-in scenario", RuntimeOptions::Mode::Direct, "", "", true,
         {"units in this process (the built-in scenario)."}},
        {"no units wanted", RuntimeOptions::Mode::None, "", "", false, {"Runtime looks for no units (mode none)."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = programLog().size();
        RuntimeOptions options;
        options.mode = c.mode;
        options.scenarioPath = c.scenarioPath;
        options.scenarioText = c.scenarioText;
        const auto [manager, units] = startRuntime(options);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(units, c.units);
        manager->release();

        const std::string added = programLog().substr(before);
        EXPECT_NE(added.find("JOX::IConnectionManager::setup: client sa"), std::string::npos) << added;
        for (const std::string& line : c.lines)
            EXPECT_NE(added.find(line), std::string::npos) << "missing \"" << line << "\" in:\n" << added;
    }
}

TEST_F(RuntimeLogTest, LostServiceIsInTheProgramsLog)
{
    const std::uint16_t port = vexo::test::freeTcpPort();
    vexo::test::writeServicePort(port);
    // The service cuts the connection at the first frame to its unit.
    vexo::test::FakeService service(port, vexo::test::FakeService::Behaviour::Service, 1234, 1);
    ASSERT_TRUE(service.listening());
    RuntimeOptions options;
    options.mode = RuntimeOptions::Mode::Service;
    const auto [manager, units] = startRuntime(options);
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(units);
    std::shared_ptr<IUnitProxy> unit;
    ASSERT_TRUE(manager->getProxy(unit, 1234));
    ParamChangeMsg change(0xFFFC, 1234, 7, 9);
    ASSERT_TRUE(unit->send(change));
    EXPECT_TRUE(vexo::test::waitUntil(
        [] { return programLog().find("Runtime: connection to the local service lost.") != std::string::npos; }));
    manager->release();
    const std::string log = programLog();
    EXPECT_NE(log.find("Runtime connected to the local service on port " + std::to_string(port)), std::string::npos)
        << log;
}

// A plug-in may reach the runtime first and be unloaded later: the runtime
// logs and numbers through that module's objects, so it must stay loaded.
TEST(RuntimeCaller, ModuleWhoseLoggerTheRuntimeUsesStaysLoadedAfterItIsClosed)
{
    auto module = vexo::os::SharedLibrary::open(VEXO_RUNTIME_TEST_CALLER);
    ASSERT_TRUE(module.loaded()) << module.error();
    auto* join = module.function<void()>("vexoTestCallerJoins");
    ASSERT_NE(join, nullptr) << module.error();
    join();
    ASSERT_TRUE(module.close()) << module.error();
    void* still = ::dlopen(VEXO_RUNTIME_TEST_CALLER, RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr) << "the module was unloaded under the runtime";
    if (still != nullptr)
        ::dlclose(still);

    // The runtime's lines and numbers go through the module's objects.
    RuntimeOptions options;
    options.mode = RuntimeOptions::Mode::None;
    const auto [manager, units] = startRuntime(options);
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(units);
    manager->release();
}

} // namespace
