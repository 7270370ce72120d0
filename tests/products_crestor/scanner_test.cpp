// Real Linux hosts' scanners load the product's plug-in files: each scan is
// its own process with a fresh data folder and cache, once with no local
// service and once with the simulated service answering.
#include "bundle_fixtures.h"

#include <products_crestor/crestor_classes.h>

#include <sim_service/sim_service.h>
#include <sim_units/scenario.h>

#include <test_support/free_port.h>
#include <test_support/run_program.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;
namespace crestor = vexo::test::crestor;

const char* const kVst3Scanner = "/usr/lib/ardour7/ardour-vst3-scanner";
const char* const kVst2Scanner = "/usr/lib/ardour7/ardour-vst-scanner";

struct ScanResult {
    vexo::test::ProgramRun run;
    std::string cache; // the cache records the scanner wrote
};

/// Runs `scanner` on `file` with a fresh data folder (its configuration
/// naming `servicePort` when given) and a fresh cache.
ScanResult scan(const char* scanner, const std::string& file, std::optional<std::uint16_t> servicePort)
{
    vexo::test::TempFolder data;
    vexo::test::TempFolder home;
    if (servicePort) {
        fs::create_directories(data.path() + "config");
        std::ofstream(data.path() + "config/joxconfig_user.xml")
            << "<?xml version=\"1.0\"?><jox-config><network><service-port>" << *servicePort
            << "</service-port></network></jox-config>";
    }
    ScanResult result;
    result.run = vexo::test::runProgram({scanner, "-f", file},
                                        {"VEXO_DATA_DIR=" + data.path(), "HOME=" + home.path(),
                                         "XDG_CACHE_HOME=" + home.path() + "cache", "LD_LIBRARY_PATH=/usr/lib/ardour7"},
                                        std::chrono::seconds(180));
    const fs::path cacheDir = home.path() + "cache";
    if (fs::is_directory(cacheDir))
        for (const auto& entry : fs::recursive_directory_iterator(cacheDir))
            if (entry.is_regular_file())
                result.cache += vexo::test::readTextFile(entry.path().string());
    return result;
}

enum class Service { None, Simulated };

class Scanners : public testing::TestWithParam<Service> {
protected:
    void SetUp() override
    {
        if (!fs::exists(kVst3Scanner) || !fs::exists(kVst2Scanner))
            GTEST_SKIP() << "the scanners are missing (Debian package ardour; scripts/setup.sh installs it)";
        if (VEXO_TEST_SANITIZED)
            GTEST_SKIP() << "a sanitizer build's plug-in cannot load into the uninstrumented scanner";
        if (GetParam() == Service::Simulated) {
            JOX::sim::Scenario scenario;
            std::string error;
            ASSERT_TRUE(JOX::sim::Scenario::parse("unit id=1000 type=24\n", scenario, error)) << error;
            service_ = std::make_unique<JOX::sim::SimService>(scenario);
            port_ = vexo::test::freeTcpPort();
            ASSERT_TRUE(service_->start(port_, error)) << error;
        }
    }
    void TearDown() override
    {
        if (service_)
            service_->stop();
    }
    std::optional<std::uint16_t> port() const
    {
        return service_ ? std::optional<std::uint16_t>(port_) : std::nullopt;
    }

    std::unique_ptr<JOX::sim::SimService> service_;
    std::uint16_t port_ = 0;
};

TEST_P(Scanners, Vst3ScannerAcceptsBothBundles)
{
    for (const std::string& bundle : {crestor::kVst3Bundle, crestor::kVst2Bundle}) {
        const ScanResult result = scan(kVst3Scanner, bundle, port());
        EXPECT_FALSE(result.run.timedOut) << bundle;
        EXPECT_EQ(result.run.exitCode, 0) << result.run.output;
        EXPECT_NE(result.run.output.find("Found Plugin: vtCrestor"), std::string::npos) << result.run.output;
        EXPECT_NE(result.cache.find("uid=\"" + JOX::getProcessorClassId() + "\""), std::string::npos) << result.cache;
        EXPECT_NE(result.cache.find("name=\"vtCrestor\""), std::string::npos) << result.cache;
        EXPECT_NE(result.cache.find("vendor=\"Lorvenix\""), std::string::npos) << result.cache;
        EXPECT_NE(result.cache.find("category=\"Fx|Mastering\""), std::string::npos) << result.cache;
        EXPECT_NE(result.cache.find("version=\"19.0.5973\""), std::string::npos) << result.cache;
    }
}

TEST_P(Scanners, Vst2ScannerAcceptsTheVst2File)
{
    const ScanResult result = scan(kVst2Scanner, crestor::kVst2File, port());
    EXPECT_FALSE(result.run.timedOut);
    EXPECT_EQ(result.run.exitCode, 0) << result.run.output;
    EXPECT_NE(result.run.output.find("Found Plugin: 'eVtv' vtCrestor"), std::string::npos) << result.run.output;
    EXPECT_NE(result.cache.find("id=\"" + std::to_string(JOX::Vst2UniqueId) + "\""), std::string::npos)
        << result.cache;
    EXPECT_NE(result.cache.find("creator=\"Lorvenix\""), std::string::npos) << result.cache;
}

INSTANTIATE_TEST_SUITE_P(Service, Scanners, testing::Values(Service::None, Service::Simulated),
                         [](const auto& info) { return info.param == Service::None ? "NoService" : "SimulatedService"; });

} // namespace
