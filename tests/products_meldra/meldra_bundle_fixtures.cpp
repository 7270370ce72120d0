#include "meldra_bundle_fixtures.h"

#include <runtime/simulation_control.h>
#include <unit/message_type.h>
#include <unit/param_list_view.h>
#include <unit/unit_frame_parser.h>

#include <test_support/temp_data_folder.h>

#include <vst3/iedit_controller.h>
#include <vst3/kit/fuid.h>

#include <products_meldra/meldra_classes.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace vexo::test::meldra {

namespace {

std::size_t occurrencesOf(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

constexpr std::uint32_t connectionIdParam = 101;
constexpr std::uint32_t connectionStatusParam = 103;
constexpr std::uint32_t virtualChannelParam = 119;
/// The virtual channel value that addresses every channel by its own vid.
constexpr double everyChannel = 249;
constexpr std::uint8_t wholeUnitKey = 250;

/// Calls `take` with the virtual channel, address, value and width of every
/// parameter write the unit received.
template <class F>
void eachWrite(std::uint32_t unitId, F take)
{
    for (const auto& bytes : JOX::SimulationControl::receivedFrames(unitId)) {
        JOX::UnitFrame frame;
        if (JOX::UnitFrameParser::parseExact(bytes, frame) != JOX::FrameStatus::Ok)
            continue;
        const bool wide = frame.type == JOX::MessageType::ParamChangeHigh;
        if (!wide && frame.type != JOX::MessageType::ParamChange &&
            frame.type != JOX::MessageType::ParamChangeFlagged)
            continue;
        JOX::ParamListView list;
        if (JOX::ParamListView::parse(frame.body, wide, list) != JOX::FrameStatus::Ok)
            continue;
        const std::uint8_t vid = frame.channel == JOX::MessageFrame::NoChannel ? wholeUnitKey : frame.channel;
        for (std::size_t i = 0; i < list.count(); ++i) {
            if (wide)
                take(vid, list.wideAt(i).id, static_cast<std::uint16_t>(list.wideAt(i).value), true);
            else
                take(vid, list.narrowAt(i).id, static_cast<std::uint16_t>(list.narrowAt(i).value), false);
        }
    }
}

} // namespace

std::vector<Steinberg::int8> meldraProcessorClass()
{
    Steinberg::FUID id;
    (void)id.fromString(JOX::getProcessorClassId().c_str());
    return std::vector<Steinberg::int8>(id.data(), id.data() + 16);
}

std::size_t meldraStartCount()
{
    return occurrencesOf(readTextFile(dataFolder() + "logs/jox_sa_boot.log"), "[BOOT] AppView::initializeSlint...");
}

std::size_t meldraEndCount()
{
    namespace fs = std::filesystem;
    std::size_t count = 0;
    const fs::path logs = dataFolder() + "logs";
    if (!fs::is_directory(logs))
        return 0;
    for (const auto& entry : fs::directory_iterator(logs))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("vtMeldra", 0) == 0)
            count += occurrencesOf(readTextFile(entry.path().string()), "Module vtMeldra UNLOADED");
    return count;
}

bool simulateMeldraUnits(const std::string& scenario)
{
    vexo::test::writeDataFile("scenario.txt", scenario);
    return setenv("VEXO_RUNTIME_MODE", "direct", 1) == 0 &&
           setenv("VEXO_SIM_SCENARIO", (vexo::test::dataFolder() + "scenario.txt").c_str(), 1) == 0;
}

std::vector<UnitWrite> meldraWritesTo(std::uint32_t unitId, std::uint8_t vid, std::uint8_t address)
{
    std::vector<UnitWrite> writes;
    eachWrite(unitId, [&](std::uint8_t v, std::uint8_t a, std::uint16_t value, bool word) {
        if (v == vid && a == address)
            writes.push_back({value, word});
    });
    return writes;
}

std::vector<std::uint8_t> meldraChannelsWrittenAt(std::uint32_t unitId, std::uint8_t address)
{
    std::set<std::uint8_t> vids;
    eachWrite(unitId, [&](std::uint8_t v, std::uint8_t a, std::uint16_t, bool) {
        if (a == address)
            vids.insert(v);
    });
    return {vids.begin(), vids.end()};
}

bool meldraUnitPaired(std::uint32_t unitId)
{
    JOX::SimulatedLinkState state;
    return JOX::SimulationControl::linkState(unitId, state) && state.primaryClients.count(wholeUnitKey) != 0;
}

bool selectMeldraUnit(vexo::test::vst3::PluginInstance& instance, std::uint32_t unitId)
{
    Steinberg::Vst::IEditController& controller = *instance.controller();
    // The unit first, then its channels, as the editor's unit choice does:
    // the choice of channels starts the pairing.
    const double id = controller.plainParamToNormalized(connectionIdParam, unitId);
    if (controller.setParamNormalized(connectionIdParam, id) != Steinberg::kResultOk)
        return false;
    // The virtual channel parameter spans 0..250.
    return controller.setParamNormalized(virtualChannelParam, everyChannel / 250.0) == Steinberg::kResultOk;
}

bool meldraConnectionActive(vexo::test::vst3::PluginInstance& instance)
{
    return instance.controller()->getParamNormalized(connectionStatusParam) == 0.0;
}

std::string meldraScannersUnavailable()
{
    namespace fs = std::filesystem;
    if (!fs::exists(kMeldraVst3Scanner) || !fs::exists(kMeldraVst2Scanner))
        return "the scanners are missing (Debian package ardour; scripts/setup.sh installs it)";
    if (VEXO_TEST_SANITIZED)
        return "a sanitizer build's plug-in cannot load into the uninstrumented scanner";
    return {};
}

MeldraScan scanMeldra(const char* scanner, const std::string& file, std::optional<std::uint16_t> servicePort)
{
    namespace fs = std::filesystem;
    TempFolder data;
    TempFolder home;
    if (servicePort) {
        fs::create_directories(data.path() + "config");
        std::ofstream(data.path() + "config/joxconfig_user.xml")
            << "<?xml version=\"1.0\"?><jox-config><network><service-port>" << *servicePort
            << "</service-port></network></jox-config>";
    }
    MeldraScan result;
    result.run = runProgram({scanner, "-f", file},
                            {"VEXO_DATA_DIR=" + data.path(), "HOME=" + home.path(),
                             "XDG_CACHE_HOME=" + home.path() + "cache", "LD_LIBRARY_PATH=/usr/lib/ardour7"},
                            std::chrono::seconds(180));
    const fs::path cacheDir = home.path() + "cache";
    if (fs::is_directory(cacheDir))
        for (const auto& entry : fs::recursive_directory_iterator(cacheDir))
            if (entry.is_regular_file())
                result.cache += readTextFile(entry.path().string());
    return result;
}

} // namespace vexo::test::meldra
