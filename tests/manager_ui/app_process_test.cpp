// VexoManager and VexoHost started as real processes on the test's X
// display: what a start reports and writes, the usage text, a graphics
// failure, the host's title, log channel and theme, and SIGTERM as the
// close box; and which shared libraries each program loads.
#include "child_program.h"
#include "x_children.h"
#include "../../src/manager/ui/src/native_window_p.h"


#include <host/workspace_files.h>
#include <test_support/elf_dynamic.h>
#include <test_support/run_program.h>
#include <test_support/temp_data_folder.h>
#include <test_support_wx/wx_testing.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vexo::test::ChildProgram;
using vexo::test::readTextFile;
namespace fs = std::filesystem;

const std::string version = "19.0.5973";

std::map<std::string, std::string> environmentFor(const vexo::test::TempFolder& folder)
{
    return {{"VEXO_DATA_DIR", folder.path()}, {"VEXO_RUNTIME_MODE", "direct"}};
}

/// The X11 window whose title starts with `prefix`, waiting for it.
unsigned long waitForWindow(const std::string& prefix)
{
    unsigned long window = 0;
    vexo::test::pumpUntil([&] { return (window = JOX::X11Windows::findTopLevelByTitlePrefix(prefix)) != 0; },
                          std::chrono::seconds(30));
    return window;
}

std::vector<std::string> bootLines(const std::string& folder)
{
    std::vector<std::string> lines;
    std::istringstream in(readTextFile(folder + "logs/jox_sa_boot.log"));
    for (std::string line; std::getline(in, line);)
        if (line.size() > 22)
            lines.push_back(line.substr(22)); // after "[YYYY-MM-DD HH:MM:SS] "
    return lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST(ManagerProgram, StartsTheCoreServicesShowsTheConnectionAndClosesOnSigterm)
{
    vexo::test::TempFolder folder;
    {
        ChildProgram run(ChildProgram::binary("VexoManager"), {}, environmentFor(folder), folder.path());
        ASSERT_TRUE(run.started());
        EXPECT_NE(waitForWindow("Lorvenix Vexo System v" + version + " - Connection Type: direct"), 0u);
        EXPECT_EQ(run.stop(), 0) << run.standardError();
        const std::string output = run.standardOutput();
        EXPECT_NE(output.find("Vexo " + version), std::string::npos) << output;
        EXPECT_NE(output.find("Data folder:        " + folder.path()), std::string::npos) << output;
        EXPECT_NE(output.find(folder.path() + "config/joxconfig_user.xml"), std::string::npos) << output;
    }
    // The user file was seeded from the shipped main file and the log opened.
    EXPECT_NE(readTextFile(folder.path() + "config/joxconfig_user.xml").find("<service-port>50166"),
              std::string::npos);
    const std::string log = readTextFile(folder.path() + "logs/jox_sa_0.log");
    EXPECT_NE(log.find("Log opened by " + ChildProgram::binary("VexoManager")), std::string::npos) << log;
    EXPECT_NE(log.find("JOXSA - manager destroyed, closing app..."), std::string::npos) << log;

    const std::vector<std::string> expected = {
        "[BOOT] wxApp::OnInit starting",
        "[BOOT] wxApp::OnInit OK",
        "[BOOT] SlintContext::initializeSlintUI...",
        "[BOOT] AppView::initializeSlint...",
        "[BOOT] AppView::initializeSlint OK",
        "[BOOT] SlintContext::initializeSlintUI OK",
        "[BOOT] JOXSA ctor starting",
        "[BOOT] JOXSAFontsManager::LoadDefaultFont...",
        "[FONT] Loading: NotoSans_SemiCondensed-Regular.ttf",
        "[FONT] OK: NotoSans_SemiCondensed-Regular.ttf",
        "[BOOT] JOXSAFontsManager::LoadDefaultFont OK",
        "[BOOT] ConnectionManager::initialize...",
        "[BOOT] ConnectionManager::initialize OK",
    };
    const std::vector<std::string> lines = bootLines(folder.path());
    std::size_t next = 0;
    for (const std::string& line : lines)
        if (next < expected.size() && line == expected[next])
            ++next;
    EXPECT_EQ(next, expected.size()) << "boot log lines missing or out of order from: " << expected[std::min(next, expected.size() - 1)];

    // A second start starts a new log file and appends to the boot log.
    ChildProgram again(ChildProgram::binary("VexoManager"), {}, environmentFor(folder), folder.path());
    EXPECT_NE(waitForWindow("Lorvenix Vexo System v" + version + " - Connection Type: "), 0u);
    EXPECT_EQ(again.stop(), 0);
    EXPECT_TRUE(fs::exists(folder.path() + "logs/jox_sa_1.log"));
    const std::vector<std::string> both = bootLines(folder.path());
    EXPECT_EQ(std::count(both.begin(), both.end(), "[BOOT] wxApp::OnInit starting"), 2);
}

// The frame is built 1130 x 950 on the test display; an unset corner
// centres it, an unset size keeps the built one.
TEST(ManagerProgram, PlacesItsWindowFromTheSavedWindowPreferences)
{
    constexpr int builtWidth = 1130;
    constexpr int builtHeight = 950;
    int screenWidth = 0, screenHeight = 0;
    ASSERT_TRUE(vexo::test::xScreenSize(screenWidth, screenHeight));
    const int centredX = (screenWidth - builtWidth) / 2;
    const int centredY = (screenHeight - builtHeight) / 2;
    auto saved = [](std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
        JOX::WindowPreferences prefs;
        prefs.setGeometry(x, y, width, height);
        return prefs.encode();
    };
    struct Case {
        const char* name;
        std::optional<std::string> file; // no file at all when empty
        vexo::test::XRect expected;
    };
    std::string wrongMagic = saved(60, 20, 1200, 990);
    wrongMagic[0] ^= 0x5a;
    const Case cases[] = {
        {"saved place and size", saved(60, 20, 1200, 990), {60, 20, 1200, 990}},
        {"unset corner centres, then the size applies", saved(-1, 20, 1200, 990), {centredX, centredY, 1200, 990}},
        {"size 0 keeps the built size", saved(60, 20, 0, 990), {60, 20, builtWidth, builtHeight}},
        {"no file", std::nullopt, {centredX, centredY, builtWidth, builtHeight}},
        {"not a preferences file", wrongMagic, {centredX, centredY, builtWidth, builtHeight}},
        {"file cut short", saved(60, 20, 1200, 990).substr(0, 12), {centredX, centredY, builtWidth, builtHeight}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vexo::test::TempFolder folder;
        if (c.file) {
            fs::create_directories(folder.path() + "config");
            std::ofstream(folder.path() + "config/window_prefs.dat", std::ios::binary) << *c.file;
        }
        ChildProgram run(ChildProgram::binary("VexoManager"), {}, environmentFor(folder), folder.path());
        const unsigned long window = waitForWindow("Lorvenix Vexo System v" + version + " - Connection Type: ");
        ASSERT_NE(window, 0u);
        vexo::test::XRect rect;
        const bool placed = vexo::test::pumpUntil(
            [&] {
                return vexo::test::xWindowRect(window, rect) && rect.x == c.expected.x && rect.y == c.expected.y &&
                       rect.width == c.expected.width && rect.height == c.expected.height;
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(placed) << "at (" << rect.x << "," << rect.y << ") " << rect.width << "x" << rect.height
                            << ", expected (" << c.expected.x << "," << c.expected.y << ") " << c.expected.width
                            << "x" << c.expected.height;
        EXPECT_EQ(run.stop(), 0);
    }
}

/// A HOME with plug-ins installed for DAWs: vtCrestor in both formats,
/// vtMeldra only as VST3; and a backup left in the data folder.
struct InstallFolders {
    explicit InstallFolders(const vexo::test::TempFolder& folder)
        : home(folder.path() + "home/"), vst3(home + ".vst3/Lorvenix/"), vst2(home + ".vst/Lorvenix/"),
          backups(folder.path() + "plugins/x64/")
    {
        for (const std::string& file : {vst3 + "vtcrestor_x64.vst3/Contents/x86_64-linux/vtcrestor_x64.so",
                                        vst3 + "vtmeldra_x64.vst3/Contents/x86_64-linux/vtmeldra_x64.so",
                                        vst2 + "vtcrestor_vst2_x64.so", backups + "vst2/vtmeldra_vst2_x64.so"}) {
            fs::create_directories(fs::path(file).parent_path());
            std::ofstream(file) << "module";
        }
    }
    std::map<std::string, std::string> environment(const vexo::test::TempFolder& folder) const
    {
        auto result = environmentFor(folder);
        result["HOME"] = home;
        return result;
    }
    std::string home, vst3, vst2, backups;
};

// The silent install keeps what is installed in every format, takes back
// what is missing in one, starts from an empty backup tree, shows no
// dialog and ends the program.
TEST(ManagerProgram, SilentInstallAppliesTheScannedSelectionAndEnds)
{
    vexo::test::TempFolder folder;
    const InstallFolders install(folder);
    ChildProgram run(ChildProgram::binary("VexoManager"), {"-i", "--silent"}, install.environment(folder),
                     folder.path());
    ASSERT_TRUE(run.started());
    ASSERT_EQ(run.waitExit(std::chrono::seconds(60)), 0) << run.standardError();

    EXPECT_TRUE(fs::exists(install.vst3 + "vtcrestor_x64.vst3/Contents/x86_64-linux/vtcrestor_x64.so"));
    EXPECT_TRUE(fs::exists(install.vst2 + "vtcrestor_vst2_x64.so"));
    EXPECT_FALSE(fs::exists(install.vst3 + "vtmeldra_x64.vst3")) << "not installed in every format";
    EXPECT_TRUE(fs::exists(install.backups + "vst3/vtmeldra_x64.vst3/Contents/x86_64-linux/vtmeldra_x64.so"));
    EXPECT_FALSE(fs::exists(install.backups + "vst2/vtmeldra_vst2_x64.so")) << "the old backup tree is removed first";
    EXPECT_FALSE(fs::exists(install.vst2 + "vtmeldra_vst2_x64.so")) << "the removed backup cannot be installed";
    const std::string log = readTextFile(folder.path() + "logs/jox_sa_0.log");
    EXPECT_NE(log.find("Silent install: applying default plug-in selection, skipping firmware upgrade."),
              std::string::npos) << log;
}

// Without --silent the install walks its dialogs one after the other; the
// selector closed without NEXT changes no folder.
TEST(ManagerProgram, InstallShowsTheSelectorThenTheNextStepOfTheSequence)
{
    vexo::test::TempFolder folder;
    const InstallFolders install(folder);
    ChildProgram run(ChildProgram::binary("VexoManager"), {"-i"}, install.environment(folder), folder.path());
    ASSERT_TRUE(run.started());
    const std::string frameTitle = "Lorvenix Vexo System v" + version;
    // The one shown window titled `title` besides the frame; 0 until then.
    auto shownDialog = [&](const std::string& title) -> unsigned long {
        unsigned long found = 0;
        for (const auto& [window, shown] : vexo::test::xShownWindowsOf(run.pid()))
            if (shown == title && !shown.starts_with(frameTitle))
                found = window;
        return found;
    };
    unsigned long selector = 0;
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return (selector = shownDialog("Plug-in selector")) != 0; },
                                      std::chrono::seconds(60)));
    EXPECT_TRUE(fs::exists(install.vst3 + "vtmeldra_x64.vst3")) << "nothing applied while the selector shows";
    EXPECT_FALSE(fs::exists(install.backups + "vst2/vtmeldra_vst2_x64.so")) << "the backup tree is removed first";
    ASSERT_TRUE(vexo::test::xRequestClose(selector));

    // The connect page (a dialog without a title), then the firmware upgrade.
    unsigned long connect = 0;
    ASSERT_TRUE(vexo::test::pumpUntil(
        [&] { return shownDialog("Plug-in selector") == 0 && (connect = shownDialog("")) != 0; },
        std::chrono::seconds(30)));
    EXPECT_EQ(shownDialog("Firmware Upgrade"), 0u) << "the upgrade waits for the connect page";
    ASSERT_TRUE(vexo::test::xRequestClose(connect));
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return shownDialog("Firmware Upgrade") != 0; }, std::chrono::seconds(30)));

    EXPECT_TRUE(fs::exists(install.vst3 + "vtmeldra_x64.vst3/Contents/x86_64-linux/vtmeldra_x64.so"))
        << "the selector closed without NEXT moves nothing";
    run.stop();
}

// A start-up that blocks (here: the user configuration is a pipe that no one
// writes) still ends on SIGTERM, as the signal's own action would end it.
TEST(ManagerProgram, SigtermEndsAStartUpThatHangs)
{
    vexo::test::TempFolder folder;
    fs::create_directories(folder.path() + "config");
    const std::string pipe = folder.path() + "config/joxconfig_user.xml";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ChildProgram run(ChildProgram::binary("VexoManager"), {}, environmentFor(folder), folder.path());
    ASSERT_TRUE(run.started());
    // The pipe opens for writing once the program opened it for reading:
    // from then on its start-up waits for this end.
    int writer = -1;
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return (writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; },
                                      std::chrono::seconds(30)));
    EXPECT_EQ(run.stop(std::chrono::seconds(20)), 128 + SIGTERM) << "killed only after the grace time";
    ::close(writer);
}

TEST(ManagerProgram, CommandLineThatDoesNotParseShowsTheUsageAndEnds)
{
    vexo::test::TempFolder folder;
    ChildProgram run(ChildProgram::binary("VexoManager"), {"one.joxp", "two.joxp"}, environmentFor(folder),
                   folder.path());
    EXPECT_NE(run.waitExit(std::chrono::seconds(30)), 0);
    const std::string usage = run.standardError() + run.standardOutput();
    for (const char* text : {"Usage:", "-u, --upgrade", "This option starts firmware upgrade application.",
                             "--silent", "-m, --manage=<str>", "Start directly in mirror (_HOST) mode.",
                             "JOX project file (.joxp)"})
        EXPECT_NE(usage.find(text), std::string::npos) << text << " in:\n" << usage;
    const std::vector<std::string> lines = bootLines(folder.path());
    EXPECT_TRUE(contains(lines, "[BOOT] wxApp::OnInit starting"));
    EXPECT_FALSE(contains(lines, "[BOOT] wxApp::OnInit OK"));
}

TEST(ManagerProgram, GraphicsFailureIsLoggedAndShownAndNothingElseStarts)
{
    vexo::test::TempFolder folder;
    auto environment = environmentFor(folder);
    environment["SLINT_BACKEND"] = "no-such-backend";
    ChildProgram run(ChildProgram::binary("VexoManager"), {}, environment, folder.path());
    EXPECT_NE(waitForWindow("Lorvenix - Graphics Initialization Error"), 0u);
    const std::vector<std::string> lines = bootLines(folder.path());
    EXPECT_TRUE(contains(lines, "[BOOT] AppView::initializeSlint..."));
    EXPECT_FALSE(contains(lines, "[BOOT] AppView::initializeSlint OK"));
    EXPECT_TRUE(contains(lines, "[BOOT] SlintContext::initializeSlintUI FAILED"));
    EXPECT_FALSE(contains(lines, "[BOOT] JOXSA ctor starting"));
    run.stop(std::chrono::seconds(2));
}

TEST(HostProgram, HasItsTitleLogChannelAndDarkTheme)
{
    vexo::test::TempFolder folder;
    ChildProgram run(ChildProgram::binary("VexoHost"), {}, environmentFor(folder), folder.path());
    const unsigned long window = waitForWindow("Lorvenix VexoHost v" + version);
    ASSERT_NE(window, 0u);
    EXPECT_NE(waitForWindow("Lorvenix VexoHost v" + version + " - Connection Type: direct"), 0u);
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return JOX::X11Windows::themeVariant(window) == "dark"; }));
    EXPECT_EQ(run.stop(), 0);
    EXPECT_TRUE(fs::exists(folder.path() + "logs/jox_vexohost_0.log"));
    EXPECT_FALSE(fs::exists(folder.path() + "logs/jox_sa_0.log"));
}

// Started from a Wayland session (a display of its own, and the toolkit
// asked for it), the program still opens its window on X11, where the
// windows of its pages are made children of its panels.
TEST(ManagerProgram, UnderAWaylandSessionItsWindowIsOnX11)
{
    vexo::test::TempFolder folder;
    auto environment = environmentFor(folder);
    environment["WAYLAND_DISPLAY"] = "wayland-vexo-test-none";
    environment["GDK_BACKEND"] = "wayland";
    ChildProgram run(ChildProgram::binary("VexoManager"), {}, environment, folder.path());
    // Its first tick names the connection: the window loop runs on X11.
    EXPECT_NE(waitForWindow("Lorvenix Vexo System v" + version + " - Connection Type: direct"), 0u)
        << run.standardError();
    EXPECT_EQ(run.stop(), 0) << run.standardError();
}

// VexoHost has no firmware upgrade, unit configuration or USB (those windows
// are VexoManager's alone): nothing it links brings in libusb, while
// VexoManager loads it.
TEST(Programs, OnlyTheManagerLoadsTheUsbLibrary)
{
    struct Case {
        const char* program;
        bool loadsUsb;
    };
    for (const Case& c : {Case{"VexoManager", true}, Case{"VexoHost", false}}) {
        SCOPED_TRACE(c.program);
        std::string error;
        const auto dynamic = vexo::test::readElfDynamic(ChildProgram::binary(c.program), error);
        ASSERT_TRUE(dynamic.has_value()) << error;
        std::string listed;
        for (const std::string& library : dynamic->needed)
            listed += library + " ";
        const auto named = [&](const std::string& prefix) {
            return std::any_of(dynamic->needed.begin(), dynamic->needed.end(),
                               [&](const std::string& library) { return library.starts_with(prefix); });
        };
        EXPECT_EQ(named("libusb"), c.loadsUsb) << listed;
        EXPECT_TRUE(named("libJOXRuntime.so")) << "both reach the units through the runtime: " << listed;
    }
}

/// Where ldd's `output` says `library` was found; empty when it is not listed.
std::string resolvedBy(const std::string& output, const std::string& library)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name, arrow, path;
        if (words >> name >> arrow >> path && name == library && arrow == "=>")
            return path;
    }
    return {};
}

// The programs find the build's libraries relative to where they lie: a
// copy of the bin and lib folders elsewhere loads the copied libraries,
// none from the build tree.
TEST(Programs, LoadTheLibrariesBesideTheirOwnFolder)
{
    const fs::path built = fs::path(ChildProgram::binary("VexoManager")).parent_path().parent_path();
    vexo::test::TempFolder folder;
    const fs::path copy = fs::path(folder.path()) / "installed";
    fs::create_directories(copy / "bin");
    fs::create_directories(copy / "lib");
    const auto place = [](const fs::path& from, const fs::path& to) {
        std::error_code error;
        fs::create_hard_link(from, to, error);
        if (error)
            fs::copy_file(from, to);
    };
    std::vector<std::string> libraries;
    for (const auto& entry : fs::directory_iterator(built / "lib")) {
        place(entry.path(), copy / "lib" / entry.path().filename());
        libraries.push_back(entry.path().filename().string());
    }
    for (const char* program : {"VexoManager", "VexoHost"}) {
        SCOPED_TRACE(program);
        place(built / "bin" / program, copy / "bin" / program);
        std::string error;
        const auto dynamic = vexo::test::readElfDynamic((copy / "bin" / program).string(), error);
        ASSERT_TRUE(dynamic.has_value()) << error;
        EXPECT_EQ(dynamic->runpath, std::vector<std::string>{"$ORIGIN/../lib"});
        EXPECT_TRUE(dynamic->rpath.empty());
        const auto run = vexo::test::runProgram({"ldd", (copy / "bin" / program).string()});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::size_t found = 0;
        for (const std::string& library : libraries) {
            const std::string resolved = resolvedBy(run.output, library);
            if (resolved.empty())
                continue; // a library of the build this program does not need
            ++found;
            // By path, not by file: the copies may be hard links of the built ones.
            EXPECT_EQ(fs::path(resolved).lexically_normal(), (copy / "lib" / library).lexically_normal())
                << run.output;
        }
        EXPECT_GE(found, 2u) << "the runtime and the UI library at least: " << run.output;
    }
}

// The run command without a display: its own Xvfb, a picture, then the
// paths of what the run wrote, the log file by its real name.
TEST(RunCommand, NamesThePictureAndTheLogFileTheRunWrote)
{
    vexo::test::TempFolder folder;
    fs::create_directories(folder.path() + "logs");
    std::ofstream(folder.path() + "logs/jox_sa_7.log") << "an earlier run's log\n";
    fs::last_write_time(folder.path() + "logs/jox_sa_7.log", fs::file_time_type::clock::now() - std::chrono::hours(1));
    auto environment = environmentFor(folder);
    environment["DISPLAY"] = "";
    environment["VEXO_RUN_PREBUILT"] = ChildProgram::binary("");
    environment["VEXO_RUN_OUT"] = folder.path() + "run";
    ChildProgram run("/bin/bash", {VEXO_RUN_SCRIPT}, environment, folder.path());
    ASSERT_EQ(run.waitExit(std::chrono::seconds(120)), 0) << run.standardError() << run.standardOutput();
    const std::string output = run.standardOutput();
    EXPECT_NE(output.find("Picture:     " + folder.path() + "run/VexoManager.png\n"), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(folder.path() + "run/VexoManager.png"));
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(folder.path() + "logs")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("jox_sa_") && name != "jox_sa_boot.log" && name != "jox_sa_7.log")
            written.push_back(name);
    }
    ASSERT_EQ(written.size(), 1u);
    EXPECT_NE(output.find("Log:         " + folder.path() + "logs/" + written[0] + "\n"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("<N>"), std::string::npos) << output;
}

} // namespace
