#include "bundle_fixtures.h"

#include <runtime/simulation_control.h>
#include <unit/message_type.h>
#include <unit/param_list_view.h>
#include <unit/unit_frame_parser.h>

#include <test_support/temp_data_folder.h>

#include <vst3/kit/fuid.h>

#include <products_crestor/crestor_classes.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vexo::test::crestor {

namespace {

std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

} // namespace

std::vector<Steinberg::int8> processorClass()
{
    Steinberg::FUID id;
    (void)id.fromString(JOX::getProcessorClassId().c_str());
    return std::vector<Steinberg::int8>(id.data(), id.data() + 16);
}

std::size_t startCount()
{
    return occurrences(readTextFile(dataFolder() + "logs/jox_sa_boot.log"), "[BOOT] AppView::initializeSlint...");
}

std::size_t endCount()
{
    namespace fs = std::filesystem;
    std::size_t count = 0;
    const fs::path logs = dataFolder() + "logs";
    if (!fs::is_directory(logs))
        return 0;
    for (const auto& entry : fs::directory_iterator(logs))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("vtCrestor", 0) == 0)
            count += occurrences(readTextFile(entry.path().string()), "Module vtCrestor UNLOADED");
    return count;
}

bool simulateUnits(const std::string& scenario)
{
    vexo::test::writeDataFile("scenario.txt", scenario);
    return setenv("VEXO_RUNTIME_MODE", "direct", 1) == 0 &&
           setenv("VEXO_SIM_SCENARIO", (vexo::test::dataFolder() + "scenario.txt").c_str(), 1) == 0;
}

std::optional<std::uint16_t> unitValueOf(std::uint32_t unitId, std::uint8_t address)
{
    JOX::SimulatedLinkState state;
    if (!JOX::SimulationControl::linkState(unitId, state) || state.values.count(kWholeUnit) == 0)
        return std::nullopt;
    const auto& values = state.values.at(kWholeUnit);
    const auto it = values.find(address);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::uint16_t> unitWritesTo(std::uint32_t unitId, std::uint8_t address)
{
    std::vector<std::uint16_t> values;
    for (const auto& bytes : JOX::SimulationControl::receivedFrames(unitId)) {
        JOX::UnitFrame frame;
        if (JOX::UnitFrameParser::parseExact(bytes, frame) != JOX::FrameStatus::Ok ||
            frame.channel != JOX::MessageFrame::NoChannel)
            continue;
        const bool wide = frame.type == JOX::MessageType::ParamChangeHigh;
        if (!wide && frame.type != JOX::MessageType::ParamChange &&
            frame.type != JOX::MessageType::ParamChangeFlagged)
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

bool unitPaired(std::uint32_t unitId)
{
    JOX::SimulatedLinkState state;
    return JOX::SimulationControl::linkState(unitId, state) && state.primaryClients.count(kWholeUnit) != 0;
}

bool selectUnit(vexo::test::vst3::PluginInstance& instance, std::uint32_t unitId)
{
    Steinberg::Vst::IEditController& controller = *instance.controller();
    const double id = controller.plainParamToNormalized(kConnectionIdParam, unitId);
    return controller.setParamNormalized(kConnectionIdParam, id) == Steinberg::kResultOk;
}

bool connectionActive(vexo::test::vst3::PluginInstance& instance)
{
    return instance.controller()->getParamNormalized(kConnectionStatusParam) == 0.0;
}

std::string scannersUnavailable()
{
    namespace fs = std::filesystem;
    if (!fs::exists(kVst3Scanner) || !fs::exists(kVst2Scanner))
        return "the scanners are missing (Debian package ardour; scripts/setup.sh installs it)";
    if (VEXO_TEST_SANITIZED)
        return "a sanitizer build's plug-in cannot load into the uninstrumented scanner";
    return {};
}

ScanResult scan(const char* scanner, const std::string& file, std::optional<std::uint16_t> servicePort)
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
    ScanResult result;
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

} // namespace vexo::test::crestor
