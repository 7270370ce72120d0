// vtCrestor inside a real DAW session: Ardour's headless Lua session tool
// (Dummy audio backend) loads the plug-in files the way the README tells
// users to install them, on a track, against a unit of the simulated service
// running as its own process. What the session does must reach the unit as
// bytes, what the unit does must reach the session, and the project must
// come back whole. The Lua steps are in daw/session.lua; the test and the
// script take turns through files in the session folder.
#include "bundle_fixtures.h"

#include <runtime/simulation_control.h>
#include <runtime/iconnection_manager.h>
#include <runtime/vexo_context.h>
#include <runtime/vexo_context_ext.h>
#include <sim_service/service_process.h>
#include <unit/message_type.h>
#include <unit/param_list_view.h>
#include <unit/unit_frame_parser.h>

#include <os/child_process.h>

#include <test_support/free_port.h>
#include <test_support/run_program.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace crestor = vexo::test::crestor;
using namespace std::chrono_literals;

constexpr std::uint32_t unitId = 2101;
constexpr std::uint8_t wholeUnit = crestor::kWholeUnit;
/// "Input HPF Freq": the unit counts it in 41 linear steps.
constexpr std::uint8_t hpfAddress = 3;
constexpr std::uint16_t hpfTop = 41;
constexpr const char* luaTool = "/usr/bin/ardour7-lua";
/// The VST2 file's carried libraries, copied beside it.
const std::string vst2Libs = VEXO_TEST_CRESTOR_VST2_LIBS;

enum class Kind { Vst3, Vst2 };

std::string kindName(Kind kind)
{
    return kind == Kind::Vst3 ? "VST3" : "LXVST";
}

/// Every value the unit took at `address` for the whole unit from a
/// plug-in's parameter writes, in the order it received them.
std::vector<std::uint16_t> writesTo(std::uint8_t address)
{
    std::vector<std::uint16_t> values;
    for (const auto& bytes : JOX::SimulationControl::receivedFrames(unitId)) {
        JOX::UnitFrame frame;
        if (JOX::UnitFrameParser::parseExact(bytes, frame) != JOX::FrameStatus::Ok ||
            frame.channel != JOX::MessageFrame::NoChannel)
            continue;
        const bool wide = frame.type == 71;
        if (frame.type != JOX::MessageType::ParamChange && frame.type != 70 && !wide)
            continue;
        JOX::ParamListView list;
        if (JOX::ParamListView::parse(frame.body, wide, list) != JOX::FrameStatus::Ok)
            continue;
        for (std::size_t i = 0; i < list.count(); ++i) {
            if (wide && list.wideAt(i).id == address)
                values.push_back(static_cast<std::uint16_t>(list.wideAt(i).value));
            else if (!wide && list.narrowAt(i).id == address)
                values.push_back(list.narrowAt(i).value);
        }
    }
    return values;
}

std::string frameTypes()
{
    std::ostringstream out;
    for (const auto& bytes : JOX::SimulationControl::receivedFrames(unitId)) {
        JOX::UnitFrame frame;
        if (JOX::UnitFrameParser::parseExact(bytes, frame) == JOX::FrameStatus::Ok)
            out << " " << int(frame.type) << "/" << int(frame.channel) << "/" << frame.body.size();
    }
    return out.str();
}

/// Parameter-state messages (the plug-in writing its whole state to the
/// unit) the unit received so far.
std::size_t stateWrites()
{
    std::size_t n = 0;
    for (const auto& f : JOX::SimulationControl::receivedFrames(unitId))
        n += f.size() > 1 && f[1] == JOX::MessageType::ParametersStateInfo ? 1 : 0;
    return n;
}

bool unitPaired()
{
    JOX::SimulatedLinkState state;
    return JOX::SimulationControl::linkState(unitId, state) && state.primaryClients.count(wholeUnit) != 0;
}

class DawSession : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        if (const std::string why = crestor::scannersUnavailable(); !why.empty())
            GTEST_SKIP() << why;
        if (!fs::exists(luaTool))
            GTEST_SKIP() << "ardour7-lua is missing (Debian package ardour; scripts/setup.sh installs it)";
        port_ = vexo::test::freeTcpPort();
        writeConfiguration(false);
        vexo::test::writeDataFile("scenario.txt", "unit id=" + std::to_string(unitId) + " type=24 slot=3\n");
        ASSERT_TRUE(service_.start(JOX::sim::ServiceProcess::defaultProgram(),
                                   {"--scenario", vexo::test::dataFolder() + "scenario.txt"}));
        // This process watches the unit through the same service.
        JOX::RuntimeOptions options;
        options.mode = JOX::RuntimeOptions::Mode::Service;
        options.replyTimeoutMs = 20000;
        ASSERT_TRUE(JOX::VexoContextExt::configure(options));
        manager_ = JOX::VexoContext::getConnectionManager();
        ASSERT_TRUE(manager_->setup(0, 0, "daw-test", 0));
        ASSERT_TRUE(manager_->start());
        ASSERT_NO_FATAL_FAILURE(installAndScan());
    }

    void TearDown() override
    {
        if (session_.started() && session_.running())
            session_.terminate();
        if (manager_ != nullptr)
            manager_->release();
        service_.stop();
    }

    /// The user configuration: this test's service, and whether the project
    /// is the master copy of the unit's memory.
    void writeConfiguration(bool memorySync)
    {
        vexo::test::writeDataFile("config/joxconfig_user.xml",
                                  "<?xml version=\"1.0\"?><jox-config><core><memory-sync>" +
                                      std::string(memorySync ? "1" : "0") +
                                      "</memory-sync></core><network><service-port>" + std::to_string(port_) +
                                      "</service-port></network></jox-config>");
    }

    /// Copies the plug-in file as the README says (times kept) into the
    /// per-user plug-in folders of a fresh home, and scans it there.
    void installAndScan()
    {
        fs::create_directories(home_.path() + ".vst3");
        fs::create_directories(home_.path() + ".vst");
        std::vector<std::string> copy{"cp", "-a"};
        std::string installed;
        const char* scanner = nullptr;
        if (GetParam() == Kind::Vst3) {
            copy.push_back(crestor::kVst3Bundle);
            copy.push_back(home_.path() + ".vst3/");
            installed = home_.path() + ".vst3/" + fs::path(crestor::kVst3Bundle).filename().string();
            scanner = crestor::kVst3Scanner;
        } else {
            copy.push_back(crestor::kVst2File);
            copy.push_back(vst2Libs);
            copy.push_back(home_.path() + ".vst/");
            installed = home_.path() + ".vst/" + fs::path(crestor::kVst2File).filename().string();
            scanner = crestor::kVst2Scanner;
        }
        ASSERT_EQ(vexo::test::runProgram(copy).exitCode, 0);
        installed_ = installed;
        const auto scan = vexo::test::runProgram({scanner, "-f", installed}, environment(), 180s);
        ASSERT_EQ(scan.exitCode, 0) << scan.output;
        ASSERT_NE(scan.output.find("vtCrestor"), std::string::npos) << scan.output;
    }

    std::vector<std::string> environment(const std::string& step = {}) const
    {
        std::vector<std::string> env{"HOME=" + home_.path(), "LD_LIBRARY_PATH=/usr/lib/ardour7",
                                     "VST3_PATH=" + home_.path() + ".vst3", "LXVST_PATH=" + home_.path() + ".vst",
                                     "DAW_DIR=" + dir_.path(), "DAW_KIND=" + kindName(GetParam())};
        if (!step.empty())
            env.push_back("DAW_STEP=" + step);
        return env;
    }

    /// Starts one step of the session script in Ardour's Lua tool.
    void startStep(const std::string& step)
    {
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            if (entry.path().extension() == ".ready" || entry.path().extension() == ".go")
                fs::remove(entry.path());
        vexo::os::SpawnRequest request;
        request.program = luaTool;
        request.arguments = {DAW_SCRIPT};
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            env.emplace_back(*e);
        for (const std::string& e : environment(step))
            env.push_back(e);
        request.environment = env;
        session_ = vexo::os::ChildProcess::spawn(request);
        ASSERT_TRUE(session_.started()) << session_.error();
    }

    /// Waits until the script reached `name`; a script that ended instead
    /// fails the test.
    void awaitScript(const std::string& name)
    {
        const std::string file = dir_.path() + name + ".ready";
        ASSERT_TRUE(vexo::test::waitUntil([&] { return fs::exists(file) || !session_.running(); }, 180s))
            << "the session never reached " << name;
        ASSERT_TRUE(fs::exists(file)) << "the session ended before " << name << ":\n" << scriptLog();
    }

    void letScriptGo(const std::string& name) { std::ofstream(dir_.path() + name + ".go") << "go"; }

    /// Waits for the step's end; its exit code.
    int finishStep()
    {
        const auto status = session_.waitFor(180s);
        if (!status) {
            session_.terminate();
            ADD_FAILURE() << "the session tool did not end";
            return -1;
        }
        return status->exited ? status->code : -1;
    }

    /// The unit's panel turns the high-pass to its first step.
    static void turnPanelToFirstStep()
    {
        const std::vector<std::uint8_t> body{hpfAddress, 0, 0, wholeUnit, 0, 0, 0, 0};
        ASSERT_TRUE(JOX::SimulationControl::announce(unitId, JOX::ReplyType::ParamFromUnit, body));
    }

    /// The high-pass's lowest value as the host shows it: 11 Hz as a VST3
    /// plain value, 0 in VST2's 0..1.
    double lowest() const { return GetParam() == Kind::Vst3 ? 11.0 : 0.0; }

    std::string scriptLog() const { return vexo::test::readTextFile(dir_.path() + "log.txt"); }

    /// The session's saved project file.
    std::string projectFile() const { return dir_.path() + "session/daw.ardour"; }

    /// Puts the plug-in's state paired with the unit into the saved project,
    /// as a project saved after picking the unit in the editor holds it.
    void pairInProject()
    {
        const std::string state = dir_.path() + "paired.state";
        const auto made = vexo::test::runProgram(
            {VEXO_TEST_PAIRED_PRESET, GetParam() == Kind::Vst3 ? crestor::kVst3Bundle : crestor::kVst2Bundle,
             std::to_string(unitId), state, GetParam() == Kind::Vst3 ? "vst3" : "vst2"},
            {"HOME=" + home_.path()}, 120s);
        ASSERT_EQ(made.exitCode, 0) << made.output;
        const std::string bytes = vexo::test::readTextFile(state);
        ASSERT_FALSE(bytes.empty());
        gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
        std::string project = vexo::test::readTextFile(projectFile());
        // VST3 hosts keep the state as a preset file, VST2 ones the chunk
        // (with its program number); either is base64 in one element.
        const std::regex chunk("(<chunk[^>]*>)[^<]*</chunk>");
        ASSERT_TRUE(std::regex_search(project, chunk)) << "no plug-in state in the project";
        project = std::regex_replace(project, chunk, "$1" + std::string(encoded) + "</chunk>",
                                     std::regex_constants::format_first_only);
        g_free(encoded);
        std::ofstream(projectFile(), std::ios::trunc) << project;
    }

    /// A project with the plug-in on a track, saved paired with the unit.
    void createPairedProject()
    {
        ASSERT_NO_FATAL_FAILURE(startStep("create"));
        ASSERT_EQ(finishStep(), 0) << scriptLog();
        ASSERT_NO_FATAL_FAILURE(pairInProject());
    }

    /// Opens the project with `step` and waits until the plug-in in it has
    /// paired with the unit.
    void openPaired(const std::string& step)
    {
        ASSERT_NO_FATAL_FAILURE(startStep(step));
        ASSERT_NO_FATAL_FAILURE(awaitScript("loaded"));
        ASSERT_TRUE(vexo::test::waitUntil(unitPaired, 60s)) << "the unit shows no paired plug-in";
        letScriptGo("paired");
    }

    /// The last value the script reported under `key`.
    double reported(const std::string& key) const
    {
        const std::string log = scriptLog();
        std::smatch m;
        double value = -1;
        for (auto it = log.cbegin(); std::regex_search(it, log.cend(), m, std::regex("DAW\t" + key + "\t([0-9.e+-]+)"));
             it = m.suffix().first)
            value = std::stod(m[1]);
        return value;
    }

    std::uint16_t port_ = 0;
    vexo::test::TempFolder home_;
    vexo::test::TempFolder dir_;
    std::string installed_;
    JOX::sim::ServiceProcess service_;
    JOX::IConnectionManager* manager_ = nullptr;
    vexo::os::ChildProcess session_;
};

TEST_P(DawSession, SessionChangesReachTheUnitAndTheProjectComesBack)
{
    ASSERT_NO_FATAL_FAILURE(createPairedProject());
    // Opened and played: the plug-in pairs with the unit on its own.
    ASSERT_NO_FATAL_FAILURE(openPaired("play"));

    // Four changes from the session, each reaching the unit, in order.
    ASSERT_NO_FATAL_FAILURE(awaitScript("set"));
    const std::vector<std::uint16_t> expected{hpfTop, 0, hpfTop, 0};
    EXPECT_TRUE(vexo::test::waitUntil(
        [&] {
            std::vector<std::uint16_t> steps;
            for (std::uint16_t v : writesTo(hpfAddress))
                if (steps.empty() || steps.back() != v)
                    steps.push_back(v);
            return steps.size() >= expected.size() &&
                   std::equal(expected.rbegin(), expected.rend(), steps.rbegin());
        },
        30s))
        << "the unit's writes to the high-pass: " << testing::PrintToString(writesTo(hpfAddress)) << frameTypes();
    const std::size_t beforeAutomation = writesTo(hpfAddress).size();
    letScriptGo("set");

    // A ramp of session automation over one second: the unit follows it
    // upwards, in order, to the top.
    ASSERT_NO_FATAL_FAILURE(awaitScript("automation"));
    EXPECT_TRUE(vexo::test::waitUntil(
        [&] {
            const auto writes = writesTo(hpfAddress);
            return writes.size() > beforeAutomation && writes.back() == hpfTop;
        },
        30s));
    const auto all = writesTo(hpfAddress);
    ASSERT_GE(all.size(), beforeAutomation);
    const std::vector<std::uint16_t> ramp(all.begin() + static_cast<std::ptrdiff_t>(beforeAutomation), all.end());
    EXPECT_GE(ramp.size(), 5u) << "the ramp reached the unit in steps";
    EXPECT_TRUE(std::is_sorted(ramp.begin(), ramp.end())) << testing::PrintToString(ramp);
    letScriptGo("automation");

    // The unit's panel turns the high-pass down to its first step: the
    // session shows its lowest value.
    ASSERT_NO_FATAL_FAILURE(awaitScript("panel"));
    ASSERT_NO_FATAL_FAILURE(turnPanelToFirstStep());
    letScriptGo("panel");
    ASSERT_EQ(finishStep(), 0) << scriptLog();
    EXPECT_DOUBLE_EQ(reported("panel"), lowest()) << scriptLog();
}

TEST_P(DawSession, AReloadedProjectComesBackWholeAndFollowsTheMemorySyncSetting)
{
    ASSERT_NO_FATAL_FAILURE(createPairedProject());
    // Played and saved: the last change was the unit's panel turning the
    // high-pass to its first step.
    ASSERT_NO_FATAL_FAILURE(openPaired("play"));
    for (const char* name : {"set", "automation", "panel"}) {
        ASSERT_NO_FATAL_FAILURE(awaitScript(name));
        if (std::string(name) == "panel") {
            ASSERT_NO_FATAL_FAILURE(turnPanelToFirstStep());
        }
        letScriptGo(name);
    }
    ASSERT_EQ(finishStep(), 0) << scriptLog();

    for (const bool memorySync : {true, false}) {
        SCOPED_TRACE(memorySync ? "memory sync on" : "memory sync off");
        writeConfiguration(memorySync);
        const std::size_t before = stateWrites();
        ASSERT_NO_FATAL_FAILURE(openPaired("reload"));
        ASSERT_EQ(finishStep(), 0) << scriptLog();
        // The project's value came back.
        EXPECT_DOUBLE_EQ(reported("hpf"), lowest()) << scriptLog();
        // With the project as the master copy the reloaded state is written
        // to the unit on connect; without, the unit keeps its own.
        if (memorySync)
            EXPECT_GT(stateWrites(), before);
        else
            EXPECT_EQ(stateWrites(), before);
    }
}

TEST_P(DawSession, RemovingThePluginReleasesTheUnitAndTheLibrary)
{
    ASSERT_NO_FATAL_FAILURE(createPairedProject());
    ASSERT_NO_FATAL_FAILURE(openPaired("remove"));
    ASSERT_NO_FATAL_FAILURE(awaitScript("removed"));
    // The session is still open: the plug-in alone is gone, and with it the
    // pairing.
    EXPECT_TRUE(vexo::test::waitUntil([] { return !unitPaired(); }, 30s)) << "the unit is still paired";
    letScriptGo("removed");
    ASSERT_EQ(finishStep(), 0) << scriptLog();
    // The session tool ended on its own: none of the library's threads kept
    // it, and the library said goodbye in its log.
    std::string logs;
    for (const auto& entry : fs::directory_iterator(vexo::test::dataFolder() + "logs"))
        if (entry.path().filename().string().rfind("vtCrestor_", 0) == 0)
            logs += vexo::test::readTextFile(entry.path().string());
    EXPECT_NE(logs.find("Module vtCrestor UNLOADED"), std::string::npos);
}

std::string kindCaseName(const testing::TestParamInfo<Kind>& info)
{
    return info.param == Kind::Vst3 ? "Vst3Bundle" : "Vst2File";
}

INSTANTIATE_TEST_SUITE_P(Files, DawSession, testing::Values(Kind::Vst3), kindCaseName);

} // namespace
