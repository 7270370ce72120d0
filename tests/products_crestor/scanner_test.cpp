// Real Linux hosts' scanners load the product's plug-in files: each scan is
// its own process with a fresh data folder and cache, once with no local
// service and once with the simulated service answering.
#include "bundle_fixtures.h"

#include <products_crestor/crestor_classes.h>

#include <sim_service/sim_service.h>
#include <sim_units/scenario.h>

#include <test_support/free_port.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

namespace crestor = vexo::test::crestor;

using crestor::kVst2Scanner;
using crestor::kVst3Scanner;
using crestor::scan;
using crestor::ScanResult;

enum class Service { None, Simulated };

class Scanners : public testing::TestWithParam<Service> {
protected:
    void SetUp() override
    {
        if (const std::string why = crestor::scannersUnavailable(); !why.empty())
            GTEST_SKIP() << why;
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
    {
        vexo::test::vst3::Vst3Module probe(crestor::kVst2File);
        if (!probe.loaded() || !crestor::controllerAvailable(probe))
            GTEST_SKIP() << "the factory cannot make the edit controller yet, so no VST2 wrapper can be made";
    }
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
