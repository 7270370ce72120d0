/*
 * Supports tests that load a built plug-in file as a host would, in this process or in a
 * scanner's. Evidence of what the library did is gathered from outside it: lines in its logs,
 * frames the simulated units received, state bytes it hands back. The environment and scenario
 * must be set before the library starts its runtime. The VST2 fixture opens the library once per
 * test and checks it in SetUp; the scanner fixture starts a simulated service there if the test
 * parameter asks for one and stops it in TearDown.
 */
#include <test_support_plugin_files/plugin_files.h>

#include <runtime/simulation_control.h>
#include <unit/message_type.h>
#include <unit/param_list_view.h>
#include <unit/unit_frame_parser.h>

#include <sim_service/sim_service.h>
#include <sim_units/scenario.h>

#include <test_support/free_port.h>
#include <test_support/temp_data_folder.h>

#include <vst3/iedit_controller.h>
#include <vst3/kit/fuid.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vexo::test::plugin_files {

namespace {

/// Channel 1's connection status parameter (0 while active).
constexpr std::uint32_t connectionStatusParam = 103;

// Counts matches that do not overlap, as the search resumes behind the last one. `what` must not
// be empty: the search would then stay in one place and not end.
std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

} // namespace

std::vector<Steinberg::int8> classIdBytes(const std::string& id)
{
    Steinberg::FUID fuid;
    (void)fuid.fromString(id.c_str());
    return std::vector<Steinberg::int8>(fuid.data(), fuid.data() + 16);
}

std::size_t startCount()
{
    return occurrences(readTextFile(dataFolder() + "logs/jox_sa_boot.log"), "[BOOT] AppView::initializeSlint...");
}

std::size_t endCount(const std::string& product)
{
    namespace fs = std::filesystem;
    std::size_t count = 0;
    const fs::path logs = dataFolder() + "logs";
    // Without this check the iterator below would throw when the logs folder does not exist.
    if (!fs::is_directory(logs))
        return 0;
    const std::string line = "Module " + product + " UNLOADED";
    // rfind at position 0 is a prefix test, so files with a suffix after the product's name count
    // too. A product whose name merely begins with this one also passes, but the searched line
    // holds the full name between spaces and does not match there.
    for (const auto& entry : fs::directory_iterator(logs))
        if (entry.is_regular_file() && entry.path().filename().string().rfind(product, 0) == 0)
            count += occurrences(readTextFile(entry.path().string()), line);
    return count;
}

bool simulateUnits(const std::string& scenario)
{
    // The file is written before the variables name it. Both setenv calls overwrite, so a later
    // scenario replaces an earlier one for the next library start.
    writeDataFile("scenario.txt", scenario);
    return setenv("VEXO_RUNTIME_MODE", "direct", 1) == 0 &&
           setenv("VEXO_SIM_SCENARIO", (dataFolder() + "scenario.txt").c_str(), 1) == 0;
}

std::vector<ParamWrite> paramWritesTo(std::uint32_t unitId)
{
    std::vector<ParamWrite> writes;
    // Frames that do not parse, or that carry something other than parameter changes, are passed
    // over; the rest keep their order of arrival.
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
        // Frames without a channel are filed under 250, the key that callers compare with, not
        // under the frame's own marker for none.
        const std::uint8_t vid = frame.channel == JOX::MessageFrame::NoChannel ? kWholeUnit : frame.channel;
        for (std::size_t i = 0; i < list.count(); ++i) {
            if (wide)
                writes.push_back({vid, list.wideAt(i).id, static_cast<std::uint16_t>(list.wideAt(i).value), true});
            else
                writes.push_back(
                    {vid, list.narrowAt(i).id, static_cast<std::uint16_t>(list.narrowAt(i).value), false});
        }
    }
    return writes;
}

bool unitPaired(std::uint32_t unitId)
{
    JOX::SimulatedLinkState state;
    return JOX::SimulationControl::linkState(unitId, state) && state.primaryClients.count(kWholeUnit) != 0;
}

bool connectionActive(vexo::test::vst3::PluginInstance& instance)
{
    return instance.controller()->getParamNormalized(connectionStatusParam) == 0.0;
}

std::string scannersUnavailable(bool sanitized)
{
    namespace fs = std::filesystem;
    if (!fs::exists(kVst3Scanner) || !fs::exists(kVst2Scanner))
        return "the scanners are missing (Debian package ardour; scripts/setup.sh installs it)";
    if (sanitized)
        return "a sanitizer build's plug-in cannot load into the uninstrumented scanner";
    return {};
}

ScanResult scan(const char* scanner, const std::string& file, std::optional<std::uint16_t> servicePort)
{
    namespace fs = std::filesystem;
    TempFolder data;
    TempFolder home;
    // The scanner's process gets its data folder through the environment, so the port must be in
    // the configuration there before it starts.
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
    // The home folder is new, so what lies here came from this run. If the scanner wrote no cache,
    // the folder is missing and the text stays empty; the order of several files in it is
    // unspecified.
    const fs::path cacheDir = home.path() + "cache";
    if (fs::is_directory(cacheDir))
        for (const auto& entry : fs::recursive_directory_iterator(cacheDir))
            if (entry.is_regular_file())
                result.cache += readTextFile(entry.path().string());
    return result;
}

std::string scanServiceName(const testing::TestParamInfo<ScanService>& info)
{
    return info.param == ScanService::None ? "NoService" : "SimulatedService";
}

struct ScannerTest::Service {
    std::unique_ptr<JOX::sim::SimService> service;
    std::uint16_t port = 0;
};

ScannerTest::ScannerTest(int hardwareType, bool sanitized) : hardwareType_(hardwareType), sanitized_(sanitized) {}

// Defined here because the unique_ptr needs the complete Service, which the header merely
// declares.
ScannerTest::~ScannerTest() = default;

void ScannerTest::SetUp()
{
    // Skipping returns from SetUp with service_ still null, which is why TearDown and port() test
    // it.
    if (const std::string why = scannersUnavailable(sanitized_); !why.empty())
        GTEST_SKIP() << why;
    if (GetParam() != ScanService::Simulated)
        return;
    JOX::sim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(JOX::sim::Scenario::parse("unit id=1000 type=" + std::to_string(hardwareType_) + "\n", scenario, error))
        << error;
    service_ = std::make_unique<Service>();
    service_->service = std::make_unique<JOX::sim::SimService>(scenario);
    service_->port = freeTcpPort();
    ASSERT_TRUE(service_->service->start(service_->port, error)) << error;
}

void ScannerTest::TearDown()
{
    if (service_)
        service_->service->stop();
}

std::optional<std::uint16_t> ScannerTest::port() const
{
    return service_ ? std::optional<std::uint16_t>(service_->port) : std::nullopt;
}

// Static because the plug-in calls the host through a plain function pointer, which carries no
// fixture.
intptr_t Vst2LibraryTest::hostVersion = 2400;

// Loading happens here but is judged in SetUp, since GoogleTest's fatal assertions cannot be used
// in a constructor.
Vst2LibraryTest::Vst2LibraryTest(const std::string& file)
    : file(file), library(vexo::os::SharedLibrary::open(file))
{
}

void Vst2LibraryTest::expectEachFormatSavesWhatItRestored(const std::vector<Steinberg::int8>& processorClass)
{
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "parameters moved" : "as it starts");
        vexo::test::vst3::Vst3Module module(file);
        ASSERT_TRUE(module.loaded()) << module.error();
        {
            // The inner scope ends this instance before the VST2 one opens; the module itself
            // stays until the end of the round.
            vexo::test::vst3::PluginInstance instance(module, processorClass);
            ASSERT_TRUE(instance.ready()) << instance.error();
            if (moved)
                moveProductParameters(*instance.controller());
            const auto saved = vst3States(instance);
            ASSERT_TRUE(saved.has_value());
            ASSERT_TRUE(restoreVst3States(instance, *saved));
            EXPECT_EQ(vst3States(instance), saved) << "VST3";
        }
        vst2::AEffect* effect = open();
        ASSERT_NE(effect, nullptr);
        if (moved)
            moveParameters(effect, effect->numParams - 2); // not the connection and the bank
        const auto chunk = chunkOf(effect);
        ASSERT_FALSE(chunk.empty());
        restoreChunk(effect, chunk);
        EXPECT_EQ(chunkOf(effect), chunk) << "VST2";
        close(effect);
    }
}

void moveProductParameters(Steinberg::Vst::IEditController& controller)
{
    // Channels are 2000 ids apart, so the remainder is the local id: 2098 gives 98 and can be
    // moved, 2103 gives 103 and is skipped. The values run from 0.13 to 0.13 + 0.0137 x 52 =
    // 0.8424, inside 0..1, and repeat after 53 indices.
    for (Steinberg::int32 index = 0; index < controller.getParameterCount(); ++index) {
        Steinberg::Vst::ParameterInfo info{};
        if (controller.getParameterInfo(index, info) != Steinberg::kResultOk || info.id % 2000 >= 99 ||
            (info.flags & Steinberg::Vst::ParameterInfo::kIsReadOnly) != 0)
            continue;
        (void)controller.setParamNormalized(info.id, 0.13 + 0.0137 * (index % 53));
    }
}

std::optional<std::vector<std::uint8_t>> vst3States(vexo::test::vst3::PluginInstance& instance)
{
    const auto component = instance.componentState();
    const auto controller = instance.controllerState();
    if (!component || !controller)
        return std::nullopt;
    // The component's size goes first, in eight bytes with the lowest first, so that the halves
    // can be separated again: 300 bytes are stored as 44, 1 and six zeros.
    std::vector<std::uint8_t> both(8);
    for (int i = 0; i < 8; ++i)
        both[i] = static_cast<std::uint8_t>(component->size() >> (8 * i));
    both.insert(both.end(), component->begin(), component->end());
    both.insert(both.end(), controller->begin(), controller->end());
    return both;
}

bool restoreVst3States(vexo::test::vst3::PluginInstance& instance, const std::vector<std::uint8_t>& states)
{
    if (states.size() < 8)
        return false;
    std::size_t component = 0;
    for (int i = 0; i < 8; ++i)
        component |= std::size_t{states[i]} << (8 * i);
    // Comparing with what is left after the prefix cannot wrap, as there are at least 8 bytes
    // here; adding 8 to a huge stored size could.
    if (component > states.size() - 8)
        return false;
    const auto split = states.begin() + 8 + static_cast<std::ptrdiff_t>(component);
    // The component goes first, as in a host opening a project; if it is refused, the controller
    // is not tried.
    return instance.setComponentState({states.begin() + 8, split}) == Steinberg::kResultOk &&
           instance.setControllerState({split, states.end()}) == Steinberg::kResultOk;
}

void Vst2LibraryTest::SetUp()
{
    ASSERT_TRUE(library.loaded()) << library.error();
    main = library.function<vst2::AEffect*(vst2::HostCallback)>("VSTPluginMain");
    entry = library.function<bool(void*)>("ModuleEntry");
    exit = library.function<bool()>("ModuleExit");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(exit, nullptr);
    // The value is static and outlasts a test that changed it.
    hostVersion = 2400;
}

vst2::AEffect* Vst2LibraryTest::open()
{
    vst2::AEffect* effect = main(&hostCallback);
    if (effect != nullptr)
        effect->dispatcher(effect, vst2::effOpen, 0, 0, nullptr, 0.f);
    return effect;
}

void Vst2LibraryTest::close(vst2::AEffect* effect)
{
    effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.f);
}

std::vector<std::string> Vst2LibraryTest::wholeParameterNames(vst2::AEffect* effect)
{
    std::vector<std::string> names;
    for (int32_t index = 0; index < effect->numParams; ++index) {
        vst2::VstParameterProperties properties{};
        const bool answered =
            effect->dispatcher(effect, vst2::effGetParameterProperties, index, 0, &properties, 0.f) == 1;
        // The label may fill its array without a closing zero, so its length is bounded. An
        // unanswered index still adds an entry, which keeps names aligned with indices.
        names.push_back(answered ? std::string(properties.label, strnlen(properties.label, sizeof properties.label))
                                 : std::string());
    }
    return names;
}

std::vector<std::uint8_t> Vst2LibraryTest::chunkOf(vst2::AEffect* effect)
{
    void* data = nullptr;
    const intptr_t size = effect->dispatcher(effect, vst2::effGetChunk, 0, 0, &data, 0.f);
    if (size <= 0 || data == nullptr)
        return {};
    // A copy, since the buffer is the plug-in's own and a later chunk request may reuse it.
    return {static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size};
}

// Takes its own copy because the dispatcher wants a pointer to mutable bytes.
void Vst2LibraryTest::restoreChunk(vst2::AEffect* effect, std::vector<std::uint8_t> chunk)
{
    (void)effect->dispatcher(effect, vst2::effSetChunk, 0, static_cast<intptr_t>(chunk.size()), chunk.data(), 0.f);
}

void Vst2LibraryTest::moveParameters(vst2::AEffect* effect, int32_t count)
{
    // A negative count moves nothing, and one beyond numParams stops at the last parameter.
    for (int32_t index = 0; index < count && index < effect->numParams; ++index)
        effect->setParameter(effect, index, static_cast<float>(0.13 + 0.0137 * (index % 53)));
    effect->dispatcher(effect, vst2::effEditIdle, 0, 0, nullptr, 0.f);
}

intptr_t Vst2LibraryTest::hostCallback(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst2::audioMasterVersion ? hostVersion : 0;
}

} // namespace vexo::test::plugin_files
