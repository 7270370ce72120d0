/*
 * Runs a plug-in inside a DAW against a simulated unit and reads back what the unit received. A
 * rig starts the service on a free port, joins it from this process, then installs and scans the
 * plug-in in a temporary home. From there it goes one of two ways: steps of Ardour's session tool,
 * which take turns with the rig through files, or Qtractor on a session file the rig generates.
 * Both get their paired state from the same helper program. The free functions look at the unit
 * through the runtime that start() sets up, so start() has to succeed before the rest is used.
 */
#include <test_support_daw/daw_rig.h>

#include <test_support_plugin_files/plugin_files.h>

#include <runtime/iconnection_manager.h>
#include <runtime/simulation_control.h>
#include <runtime/vexo_context.h>
#include <runtime/vexo_context_ext.h>
#include <unit/message_type.h>

#include <test_support/free_port.h>
#include <test_support/run_program.h>
#include <test_support/wait.h>

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace vexo::test::daw {
namespace {

namespace fs = std::filesystem;
namespace files = vexo::test::plugin_files;
using namespace std::chrono_literals;

// The session tool itself, not its launcher script, which would set the
// host's data folder to its own.
constexpr const char* luaTool = "/usr/lib/ardour7/luasession";
// The tool runs without its launcher, so environment() passes this folder on as library path, DLL
// path and, with "/vamp" added, Vamp path.
constexpr const char* hostLibraries = "/usr/lib/ardour7";
// Just the source of the links linkHostData() makes; the tool itself is pointed at the linked
// folder in the rig's home.
constexpr const char* hostData = "/usr/share/ardour7";

// The script receives this as DAW_KIND; LXVST is Ardour's own name for VST2 plug-ins on Linux.
std::string kindName(Kind kind)
{
    return kind == Kind::Vst3 ? "VST3" : "LXVST";
}

} // namespace

std::string unavailable(bool sanitized)
{
    // The scanners are asked first, so their reason is the one given when the session tool is
    // missing as well.
    if (std::string why = files::scannersUnavailable(sanitized); !why.empty())
        return why;
    if (!fs::exists(luaTool))
        return std::string(luaTool) + " is missing (Debian package ardour; scripts/setup.sh installs it)";
    return {};
}

std::vector<std::uint16_t> writesTo(const Product& product, std::uint8_t vid, std::uint8_t address)
{
    std::vector<std::uint16_t> values;
    // The writes are fetched afresh on each call and nothing is kept, so a wait loop can call this
    // again and see values that came in meanwhile.
    for (const files::ParamWrite& write : files::paramWritesTo(product.unitId))
        if (write.vid == vid && write.address == address)
            values.push_back(write.value);
    return values;
}

std::vector<std::uint16_t> writesTo(const Product& product)
{
    return writesTo(product, product.vid, product.address);
}

std::size_t stateWrites(const Product& product)
{
    std::size_t n = 0;
    // The message type is a frame's second byte, so the size is tested first and a frame of one
    // byte or none counts as 0. The conditional binds loosest here: the whole "and" expression
    // chooses between 1 and 0.
    for (const auto& f : JOX::SimulationControl::receivedFrames(product.unitId))
        n += f.size() > 1 && f[1] == JOX::MessageType::ParametersStateInfo ? 1 : 0;
    return n;
}

bool unitPaired(const Product& product)
{
    return files::unitPaired(product.unitId);
}

bool turnUnitPanel(const Product& product, std::uint8_t vid, std::uint8_t address, std::uint16_t value)
{
    // The value goes low byte first, between the address and the channel: 300 (0x012C) becomes 44,
    // 1. Four zero bytes fill the body up to eight.
    const std::vector<std::uint8_t> body{address, static_cast<std::uint8_t>(value & 0xFF),
                                         static_cast<std::uint8_t>(value >> 8), vid, 0, 0, 0, 0};
    return JOX::SimulationControl::announce(product.unitId, JOX::ReplyType::ParamFromUnit, body);
}

DawRig::DawRig(Product product, Kind kind) : product_(std::move(product)), kind_(kind) {}

// The order matters: the programs that host the plug-in end first, while the service is still
// there for the plug-ins to release their units, then this process lets go of its manager, and the
// service stops last. The temporary folders are members, so they still exist while this body runs.
DawRig::~DawRig()
{
    if (session_.started() && session_.running())
        session_.terminate();
    closeQtractor();
    // Null when start() was not called or gave up before it fetched the manager.
    if (manager_ != nullptr)
        manager_->release();
    service_.stop();
}

// Each stage rests on the one before, and the first failure ends the start with its reason. What
// was already started stays up until the destructor, which copes with a rig started halfway.
std::string DawRig::start()
{
    // Picked before the configuration is written, because the file names this port, and the file
    // is in place before the service or the runtime starts.
    port_ = vexo::test::freeTcpPort();
    writeConfiguration(false);
    // One line describes the one unit: id 7 with hardware type 2 gives "unit id=7 type=2 slot=3".
    vexo::test::writeDataFile("scenario.txt", "unit id=" + std::to_string(product_.unitId) +
                                                  " type=" + std::to_string(product_.hardwareType) + " slot=3\n");
    if (!service_.start(JOX::sim::ServiceProcess::defaultProgram(),
                        {"--scenario", vexo::test::dataFolder() + "scenario.txt"}))
        return "the simulated service did not start";
    // This process watches the unit through the same service.
    JOX::RuntimeOptions options;
    options.mode = JOX::RuntimeOptions::Mode::Service;
    options.replyTimeoutMs = 20000;
    if (!JOX::VexoContextExt::configure(options))
        return "the runtime could not be configured";
    // Stored before setup and start are tried, so the destructor releases it even when one of them
    // fails.
    manager_ = JOX::VexoContext::getConnectionManager();
    if (!manager_->setup(0, 0, "daw-rig", 0) || !manager_->start())
        return "the runtime did not start";
    return installAndScan();
}

// Rewrites the whole file with the port chosen in start(), so a test can switch the memory setting
// later without losing the service; before start() the port would still be 0.
void DawRig::writeConfiguration(bool memorySync)
{
    vexo::test::writeDataFile("config/joxconfig_user.xml",
                              "<?xml version=\"1.0\"?><jox-config><core><memory-sync>" +
                                  std::string(memorySync ? "1" : "0") + "</memory-sync></core><network><service-port>" +
                                  std::to_string(port_) + "</service-port></network></jox-config>");
}

std::string DawRig::linkHostData()
{
    // Everything of the host's data but its MIDI name files: the session
    // tool parses all of them (hundreds) on a thread of its own that it does
    // not wait for when it quits, and a session shorter than that parse
    // (under load, most of them) could end with the tool crashing at its exit.
    const fs::path into = hostDataFolder();
    std::error_code error;
    // The error code is tested and not the result, which is also false when the folder already
    // exists.
    if (fs::create_directories(into, error); error)
        return "the host's data folder could not be made: " + error.message();
    for (const auto& entry : fs::directory_iterator(hostData, error)) {
        if (entry.path().filename() == "patchfiles")
            continue;
        // A name that already exists is an error here, so the links can be made once per rig.
        if (fs::create_symlink(entry.path(), into / entry.path().filename(), error); error)
            return "the host's data folder could not be linked: " + error.message();
    }
    // A folder that cannot be opened gives an empty range and leaves its error set: the loop is
    // skipped and the failure shows here.
    return error ? "the host's data folder could not be read: " + error.message() : std::string{};
}

std::string DawRig::hostDataFolder() const
{
    // Joined without a slash, as elsewhere in the rig, so path() has to end with one.
    return home_.path() + "host-data";
}

std::string DawRig::installAndScan()
{
    if (std::string why = linkHostData(); !why.empty())
        return why;
    // Both folders are made for either kind, since environment() names both as search paths.
    fs::create_directories(home_.path() + ".vst3");
    fs::create_directories(home_.path() + ".vst");
    // With -a, cp takes whole folders and keeps links and permissions. The target is added last
    // and ends in a slash, so the sources land inside it under their own names.
    std::vector<std::string> copy{"cp", "-a"};
    std::string installed;
    const char* scanner = nullptr;
    if (kind_ == Kind::Vst3) {
        copy.insert(copy.end(), {product_.vst3Bundle, home_.path() + ".vst3/"});
        // The installed path keeps the last part of the source path: "/build/Foo.vst3" becomes
        // ".vst3/Foo.vst3" in the home. A bundle path ending in a slash would have an empty last
        // part.
        installed = home_.path() + ".vst3/" + fs::path(product_.vst3Bundle).filename().string();
        scanner = files::kVst3Scanner;
    } else {
        // The VST2 file goes with its folder of libraries.
        copy.insert(copy.end(), {product_.vst2File, product_.vst2Libraries, home_.path() + ".vst/"});
        installed = home_.path() + ".vst/" + fs::path(product_.vst2File).filename().string();
        scanner = files::kVst2Scanner;
    }
    if (vexo::test::runProgram(copy).exitCode != 0)
        return "the plug-in files could not be copied";
    // Run with the rig's home and search paths, as the session tool is later, but with no step and
    // no settings.
    const auto scan = vexo::test::runProgram({scanner, "-f", installed}, environment({}, {}), 180s);
    // Exit code 0 is not enough: the output must also contain the product's name, so a scan that
    // ends well without listing the plug-in still fails.
    if (scan.exitCode != 0 || scan.output.find(product_.name) == std::string::npos)
        return "the scanner did not accept the plug-in:\n" + scan.output;
    return {};
}

// The limits follow the kind: a VST3 parameter from -12 to 12 gives DAW_LOW=-12.000000 and
// DAW_HIGH=12.000000, while for VST2 they are 0.000000 and 1.000000 whatever the product's plain
// range.
std::vector<std::string> DawRig::environment(const std::string& step, const std::string& settings) const
{
    std::vector<std::string> env{"HOME=" + home_.path(),
                                 "LD_LIBRARY_PATH=" + std::string(hostLibraries),
                                 "ARDOUR_DATA_PATH=" + hostDataFolder(),
                                 "ARDOUR_CONFIG_PATH=/etc/ardour7",
                                 "ARDOUR_DLL_PATH=" + std::string(hostLibraries),
                                 "VAMP_PATH=" + std::string(hostLibraries) + "/vamp",
                                 "VST3_PATH=" + home_.path() + ".vst3",
                                 "LXVST_PATH=" + home_.path() + ".vst",
                                 "DAW_DIR=" + dir_.path(),
                                 "DAW_KIND=" + kindName(kind_),
                                 "DAW_PLUGIN=" + product_.name,
                                 "DAW_PARAM=" + std::to_string(product_.index),
                                 "DAW_LOW=" + std::to_string(kind_ == Kind::Vst3 ? product_.lowestPlain : 0.0),
                                 "DAW_HIGH=" + std::to_string(kind_ == Kind::Vst3 ? product_.highestPlain : 1.0),
                                 "DAW_TOP=" + std::to_string(product_.top),
                                 "DAW_SETTINGS=" + settings};
    // Left out for the scanner's run, which belongs to no step.
    if (!step.empty())
        env.push_back("DAW_STEP=" + step);
    return env;
}

std::string DawRig::startStep(const std::string& step, const std::string& settings)
{
    // All steps share this folder. A "loaded.ready" left by the step before would let
    // awaitScript() return at once, and an old ".go" would release the script too early.
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        if (entry.path().extension() == ".ready" || entry.path().extension() == ".go")
            fs::remove(entry.path());
    vexo::os::SpawnRequest request;
    request.program = luaTool;
    request.arguments = {DAW_SCRIPT};
    // The rig's entries replace the caller's (HOME above all: the host's
    // plug-in cache is in the rig's home).
    request.environment = vexo::test::callerEnvironmentWith(environment(step, settings));
    // The new process takes the place of the last one in session_, so a step has to be finished
    // before the next one starts.
    session_ = vexo::os::ChildProcess::spawn(request);
    return session_.started() ? std::string{} : "the session tool did not start: " + session_.error();
}

std::string DawRig::awaitScript(const std::string& name)
{
    const std::string file = dir_.path() + name + ".ready";
    // Also stops when the tool has ended, so a crash is reported without waiting out the three
    // minutes. The file is then looked at again, because a script may write it and end right
    // after: that still counts as reached.
    vexo::test::waitUntil([&] { return fs::exists(file) || !session_.running(); }, 180s);
    if (fs::exists(file))
        return {};
    return "the session did not reach " + name + ":\n" + scriptLog();
}

void DawRig::letScriptGo(const std::string& name)
{
    // The unnamed stream is closed at the end of this statement, so the file is complete when the
    // method returns.
    std::ofstream(dir_.path() + name + ".go") << "go";
}

std::string DawRig::finishStep()
{
    // No status means that the time ran out; the tool is then ended here so that it does not run
    // on beside the next step.
    const auto status = session_.waitFor(180s);
    if (!status) {
        session_.terminate();
        return "the session tool did not end";
    }
    // A tool killed by a signal fails here too, which is why the text gives both the exit code and
    // the signal.
    if (!status->exitedWith(0))
        return "the session tool failed (exit " + std::to_string(status->code) + ", signal " +
               std::to_string(status->signal) + "):\n" + scriptLog();
    return {};
}

std::string DawRig::scriptLog() const
{
    return vexo::test::readTextFile(dir_.path() + "log.txt");
}

double DawRig::reported(const std::string& key) const
{
    // Kept in a variable because the regex iterators point into this text for the whole loop.
    const std::string log = scriptLog();
    // The key becomes part of the pattern, so it should be a plain word without characters special
    // to regular expressions.
    const std::regex line("DAW\\t" + key + "\\t([0-9.e+-]+)");
    double value = -1;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        value = std::stod((*it)[1]);
    return value;
}

std::vector<std::string> DawRig::reportedTexts(const std::string& key) const
{
    const std::string log = scriptLog();
    // The closing tab makes the key match as a whole: "gain" does not find a line logged under
    // "gain2".
    const std::string start = "DAW\t" + key + "\t";
    std::vector<std::string> texts;
    const std::size_t at = log.rfind(start);
    if (at == std::string::npos)
        return texts;
    const std::size_t from = at + start.size();
    // When the last line has no line break yet, find() gives npos and the oversized length is cut
    // to the end of the log.
    std::istringstream fields(log.substr(from, log.find('\n', from) - from));
    // Empty fields between tabs are kept, but a tab at the end adds none: "1", tab, tab, "2", tab
    // gives "1", "" and "2".
    for (std::string field; std::getline(fields, field, '\t');)
        texts.push_back(field);
    return texts;
}

std::vector<double> DawRig::reportedList(const std::string& key) const
{
    std::vector<double> values;
    // Texts that do not begin with a number make std::stod throw, so this is for keys logged with
    // numbers alone.
    for (const std::string& text : reportedTexts(key))
        values.push_back(std::stod(text));
    return values;
}

double DawRig::lowest() const
{
    // The same choice as DAW_LOW in environment(), so a test compares with the value the script
    // was given.
    return kind_ == Kind::Vst3 ? product_.lowestPlain : 0.0;
}

std::string DawRig::projectFile() const
{
    return dir_.path() + "session/daw.ardour";
}

std::string DawRig::pairedState(const std::vector<std::string>& settings, std::string& bytes)
{
    // One fixed path serves each call, so the exit code is checked below as well as the bytes: a
    // file from an earlier call could otherwise pass for the new state.
    const std::string state = dir_.path() + "paired.state";
    std::vector<std::string> command{VEXO_TEST_PAIRED_PRESET,
                                     kind_ == Kind::Vst3 ? product_.vst3Bundle : product_.vst2Bundle,
                                     std::to_string(product_.unitId),
                                     state,
                                     kind_ == Kind::Vst3 ? "vst3" : "vst2",
                                     std::to_string(product_.virtualChannel)};
    // The settings come last, after the fixed arguments, so there may be any number of them or
    // none.
    command.insert(command.end(), settings.begin(), settings.end());
    const auto made = vexo::test::runProgram(command, {"HOME=" + home_.path()}, 120s);
    bytes = vexo::test::readTextFile(state);
    if (made.exitCode != 0 || bytes.empty())
        return "the paired state could not be made:\n" + made.output;
    return {};
}

std::string DawRig::pairInProject()
{
    std::string bytes;
    if (std::string error = pairedState({}, bytes); !error.empty())
        return error;
    std::string project = vexo::test::readTextFile(projectFile());
    // VST3 hosts keep the state as a preset file, VST2 ones the chunk (with
    // its program number); either is base64 in one element.
    const std::regex chunk("(<chunk[^>]*>)[^<]*</chunk>");
    // Without a match the replacement would leave the project as it was, and the missing state
    // would show much later as a unit that never pairs.
    if (!std::regex_search(project, chunk))
        return "no plug-in state in the project";
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    project = std::regex_replace(project, chunk, "$1" + std::string(encoded) + "</chunk>",
                                 std::regex_constants::format_first_only);
    g_free(encoded);
    std::ofstream(projectFile(), std::ios::trunc) << project;
    return {};
}

std::string DawRig::createPairedProject()
{
    if (std::string error = startStep("create"); !error.empty())
        return error;
    // Waits for the tool's end before the project is edited, so the file is fully saved and the
    // tool cannot write over the paired state.
    if (std::string error = finishStep(); !error.empty())
        return error;
    return pairInProject();
}

// Comes back with the session still running, so the caller goes on with the script's later names
// or with finishStep(). The script holds at "loaded" until the unit reports the pairing, so what
// the step does next happens on a paired plug-in.
std::string DawRig::openPaired(const std::string& step)
{
    if (std::string error = startStep(step, settings_); !error.empty())
        return error;
    if (std::string error = awaitScript("loaded"); !error.empty())
        return error;
    if (!vexo::test::waitUntil([&] { return unitPaired(product_); }, 60s))
        return "the unit shows no paired plug-in";
    letScriptGo("paired");
    return {};
}

// Qtractor ---------------------------------------------------------------------

namespace {

constexpr const char* qtractorProgram = "/usr/bin/qtractor";

/// Qt's compressed form of `bytes` (its 32-bit big-endian length, then the
/// zlib stream), or `bytes` again from it with `compress` false; empty on
/// failure.
std::vector<std::uint8_t> qtCompressed(const std::vector<std::uint8_t>& bytes, bool compress)
{
    // Too short to hold the length in front, so there is no stream to read.
    if (!compress && bytes.size() < 4)
        return {};
    GConverter* converter = compress ? G_CONVERTER(g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, -1))
                                     : G_CONVERTER(g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB));
    const std::size_t skip = compress ? 0 : 4;
    // When compressing, four bytes are set aside for the length, which is filled in at the end;
    // when decompressing, reading starts behind them.
    std::vector<std::uint8_t> out(compress ? 4 : 0);
    std::vector<std::uint8_t> piece(1 << 16);
    std::size_t at = skip;
    for (;;) {
        gsize read = 0;
        gsize written = 0;
        GError* error = nullptr;
        // The whole input is in memory, so each call says that no more will follow. Output larger
        // than the 64 KiB piece takes several rounds, each going on where the last one stopped
        // reading.
        const GConverterResult result =
            g_converter_convert(converter, bytes.data() + at, bytes.size() - at, piece.data(), piece.size(),
                                G_CONVERTER_INPUT_AT_END, &read, &written, &error);
        // Damaged or cut-off input ends here. What was unpacked so far is dropped, so a partial
        // state is not taken for a whole one.
        if (result == G_CONVERTER_ERROR) {
            g_error_free(error);
            out.clear();
            break;
        }
        at += read;
        out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(written));
        if (result == G_CONVERTER_FINISHED)
            break;
    }
    g_object_unref(converter);
    // The length is that of the uncompressed bytes, highest byte first: 300 gives 0, 0, 1, 44.
    if (compress && !out.empty())
        for (int k = 0; k < 4; ++k)
            out[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(bytes.size() >> (24 - 8 * k));
    return out;
}

std::string base64Of(const std::vector<std::uint8_t>& bytes)
{
    gchar* encoded = g_base64_encode(bytes.data(), bytes.size());
    std::string text(encoded);
    g_free(encoded);
    return text;
}

} // namespace

std::string qtractorUnavailable()
{
    if (!fs::exists(qtractorProgram))
        return std::string(qtractorProgram) + " is missing (Debian package qtractor)";
    // Looks at whether the variables are set, not at whether the servers answer.
    if (std::getenv("DISPLAY") == nullptr || std::getenv("JACK_DEFAULT_SERVER") == nullptr)
        return "Qtractor needs the test's own X and JACK servers (WITH_XVFB, WITH_JACK)";
    return {};
}

std::string DawRig::qtractorSessionFile() const
{
    return dir_.path() + "qtractor/daw.qtr";
}

std::string DawRig::writeQtractorSession(const std::vector<std::string>& settings)
{
    std::string state;
    if (std::string error = pairedState(settings, state); !error.empty())
        return error;
    const std::string folder = dir_.path() + "qtractor";
    fs::create_directories(folder);
    // The state is packed by qtCompressed() and then by base64Of() for the chunk element;
    // qtractorState() undoes the two in reverse order.
    const std::vector<std::uint8_t> bytes(state.begin(), state.end());
    // Has to be the path installAndScan() copied the VST2 file to, so the rig must have been
    // started.
    const std::string installed = home_.path() + ".vst/" + fs::path(product_.vst2File).filename().string();
    // The engine's rate (the JACK server's), so that Qtractor asks nothing.
    std::ofstream(qtractorSessionFile(), std::ios::trunc)
        << "<!DOCTYPE qtractorSession>\n"
           "<session version=\"Qtractor 0.9.31\" name=\"daw\">\n"
           " <properties><directory>" << folder << "</directory><sample-rate>48000</sample-rate></properties>\n"
           " <devices><audio-engine><audio-bus name=\"Master\" mode=\"duplex\"><channels>2</channels>"
           "</audio-bus></audio-engine></devices>\n"
           " <tracks>\n"
           "  <track type=\"audio\" name=\"T\">\n"
           "   <properties><input-bus>Master</input-bus><output-bus>Master</output-bus></properties>\n"
           "   <plugins>\n"
           "    <plugin type=\"VST2\">\n"
           "     <filename>" << installed << "</filename>\n"
           "     <index>0</index>\n"
           "     <label>" << product_.name << "</label>\n"
           "     <activated>1</activated>\n"
           "     <configs><config key=\"chunk\">" << base64Of(qtCompressed(bytes, true)) << "</config></configs>\n"
           "    </plugin>\n"
           "   </plugins>\n"
           "  </track>\n"
           " </tracks>\n"
           "</session>\n";
    return {};
}

std::string DawRig::openInQtractor(const std::vector<std::string>& settings)
{
    if (kind_ != Kind::Vst2)
        return "Qtractor hosts the VST2 file only";
    // An existing file is opened as it stands and `settings` is ignored, so a second opening shows
    // what Qtractor saved. Writing it anew would hide whether the save worked.
    if (!fs::exists(qtractorSessionFile()))
        if (std::string error = writeQtractorSession(settings); !error.empty())
            return error;
    vexo::os::SpawnRequest request;
    request.program = qtractorProgram;
    request.arguments = {qtractorSessionFile()};
    // On the test's X and JACK servers (inherited), with the sequencer it
    // needs and this machine lacks preloaded.
    request.environment = vexo::test::callerEnvironmentWith(
        {"HOME=" + home_.path(), "QT_QPA_PLATFORM=xcb", "JACK_NO_START_SERVER=1",
         "LD_PRELOAD=" + std::string(VEXO_TEST_ALSA_SEQ_STUB)});
    qtractor_ = vexo::os::ChildProcess::spawn(request);
    if (!qtractor_.started())
        return "Qtractor did not start: " + qtractor_.error();
    // Ends on pairing or on Qtractor's end, and Qtractor must still be running afterwards. A unit
    // still paired from an earlier session would satisfy this at once, so wait for its release
    // before opening again.
    if (!vexo::test::waitUntil([&] { return unitPaired(product_) || !qtractor_.running(); }, 90s) ||
        !qtractor_.running())
        return "the plug-in in Qtractor did not pair with the unit";
    return {};
}

std::string DawRig::saveInQtractor()
{
    if (!qtractor_.started() || !qtractor_.running())
        return "Qtractor is not running";
    std::error_code error;
    // Taken before the signal is sent, or a quick save could already be included and the wait
    // would see no change.
    const auto before = fs::last_write_time(qtractorSessionFile(), error);
    ::kill(qtractor_.pid(), SIGUSR1);
    // A new time alone may mean that writing has just begun; the closing tag shows that the text
    // has arrived to its end.
    if (!vexo::test::waitUntil(
            [&] {
                // Takes the failure when the file is absent for a moment: its time then counts as
                // changed, and the tag decides.
                std::error_code now;
                return fs::last_write_time(qtractorSessionFile(), now) != before &&
                       vexo::test::readTextFile(qtractorSessionFile()).find("</session>") != std::string::npos;
            },
            60s))
        return "Qtractor did not save its session";
    return {};
}

void DawRig::closeQtractor()
{
    // Makes a second call harmless: the destructor closes Qtractor again after a test that has
    // already done so.
    if (!qtractor_.started() || !qtractor_.running())
        return;
    // As a session manager ends a session: saved first, then asked to end,
    // so that its plug-ins close and release their units. A change that
    // came after the save (a meter the plug-in forwards to the host) makes
    // it ask whether to save: its default answer, Save, is given. One that
    // does not end then is killed.
    (void)saveInQtractor();
    ::kill(qtractor_.pid(), SIGTERM);
    const std::string pid = std::to_string(qtractor_.pid());
    // Each round first gives Qtractor three seconds to end and looks for a dialog only if it has
    // not, so the waits add up to 15 seconds at most.
    for (int attempt = 0; attempt < 5 && !qtractor_.waitFor(3s); ++attempt) {
        // With --all a window must match both the process and the title, so windows of other
        // programs get no key press. The output has one window id per line.
        const auto found = vexo::test::runProgram({"xdotool", "search", "--all", "--pid", pid, "--name", "Warning"});
        std::istringstream windows(found.output);
        for (std::string window; std::getline(windows, window);)
            if (!window.empty())
                (void)vexo::test::runProgram({"xdotool", "windowfocus", window, "key", "Return"});
    }
    qtractor_.terminate(std::chrono::milliseconds(0));
}

std::vector<std::uint8_t> DawRig::qtractorState() const
{
    const std::string session = vexo::test::readTextFile(qtractorSessionFile());
    const std::regex chunk("<config key=\"chunk\">([^<]*)</config>");
    std::smatch found;
    if (!std::regex_search(session, found, chunk))
        return {};
    std::string text = found[1];
    // Line breaks and indentation inside the element are removed before decoding. The cast is
    // needed because isspace() is undefined for negative char values.
    std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
    gsize size = 0;
    guchar* decoded = g_base64_decode(text.c_str(), &size);
    const std::vector<std::uint8_t> compressed(decoded, decoded + size);
    g_free(decoded);
    // Returned unpacked, so two states compare by content and not by how they were compressed.
    // Failed unpacking gives an empty result, just as a missing chunk does.
    return qtCompressed(compressed, false);
}

void expectStateThroughQtractor(DawRig& rig, const PercentParameter& parameter)
{
    const Product& product = rig.product();
    const auto writes = [&] { return writesTo(product, parameter.vid, parameter.address); };
    // The unit's values are unsigned, so -1 for "nothing yet" cannot equal an expected one.
    const auto last = [&] {
        const auto all = writes();
        return all.empty() ? -1 : int(all.back());
    };
    ASSERT_EQ(rig.openInQtractor({std::to_string(parameter.id) + "=0.37"}), "");
    EXPECT_TRUE(vexo::test::waitUntil([&] { return last() == 37; }, 60s))
        << "the session's state reaches the unit: " << testing::PrintToString(writes());

    ASSERT_TRUE(turnUnitPanel(product, parameter.vid, parameter.address, 55));
    // Read before a save is asked for, so it is the state the rig wrote with 0.37, against which
    // the saves below are compared.
    const auto firstState = rig.qtractorState();
    ASSERT_FALSE(firstState.empty());
    // The plug-in takes the unit's change on its next tick: saved until the
    // state shows it.
    bool saved = false;
    for (int attempt = 0; attempt < 20 && !saved; ++attempt) {
        ASSERT_EQ(rig.saveInQtractor(), "");
        saved = rig.qtractorState() != firstState;
    }
    EXPECT_TRUE(saved) << "the saved state holds the panel's change";
    rig.closeQtractor();

    // The release must come before the panel moves on, or the plug-in still open could take up the
    // 80. It also keeps the next opening from mistaking the old pairing for its own.
    ASSERT_TRUE(vexo::test::waitUntil([&] { return !unitPaired(product); }, 60s)) << "the closed session released it";
    ASSERT_TRUE(turnUnitPanel(product, parameter.vid, parameter.address, 80));
    // Counted before reopening, because the last value alone could be a 55 from the first session;
    // a further write has to arrive as well. The unit stands at 80 by now, so that 55 comes from
    // the saved file.
    const std::size_t before = writes().size();
    ASSERT_EQ(rig.openInQtractor(), "");
    EXPECT_TRUE(vexo::test::waitUntil([&] { return writes().size() > before && last() == 55; }, 60s))
        << "the saved session gives the unit its value again: " << testing::PrintToString(writes());
    rig.closeQtractor();
}

} // namespace vexo::test::daw
