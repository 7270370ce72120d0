// Real Linux hosts' scanners load the product's plug-in files: each scan is
// its own process with a fresh data folder and cache, once with no local
// service and once with the simulated service answering.
#include "meldra_bundle_fixtures.h"

#include <products_meldra/meldra_classes.h>

#include <sim_service/sim_service.h>
#include <sim_units/scenario.h>

#include <test_support/free_port.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

namespace meldra = vexo::test::meldra;

enum class MeldraService { None, Simulated };

class MeldraScanners : public testing::TestWithParam<MeldraService> {
protected:
    void SetUp() override
    {
        if (const std::string why = meldra::meldraScannersUnavailable(); !why.empty())
            GTEST_SKIP() << why;
        if (GetParam() == MeldraService::Simulated) {
            JOX::sim::Scenario scenario;
            std::string error;
            ASSERT_TRUE(JOX::sim::Scenario::parse("unit id=1000 type=20\n", scenario, error)) << error;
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

TEST_P(MeldraScanners, Vst3ScannerAcceptsBothBundles)
{
    for (const std::string& bundle : {meldra::kMeldraVst3Bundle, meldra::kMeldraVst2Bundle}) {
        const meldra::MeldraScan result = meldra::scanMeldra(meldra::kMeldraVst3Scanner, bundle, port());
        EXPECT_FALSE(result.run.timedOut) << bundle;
        EXPECT_EQ(result.run.exitCode, 0) << result.run.output;
        EXPECT_NE(result.run.output.find("Found Plugin: vtMeldra_16"), std::string::npos) << result.run.output;
        EXPECT_NE(result.cache.find("uid=\"" + JOX::getProcessorClassId() + "\""), std::string::npos) << result.cache;
        EXPECT_NE(result.cache.find("name=\"vtMeldra_16\""), std::string::npos) << result.cache;
        EXPECT_NE(result.cache.find("vendor=\"Lorvenix\""), std::string::npos) << result.cache;
        EXPECT_NE(result.cache.find("category=\"Fx\""), std::string::npos) << result.cache;
    }
}

TEST_P(MeldraScanners, Vst2ScannerAcceptsTheVst2File)
{
    const meldra::MeldraScan result = meldra::scanMeldra(meldra::kMeldraVst2Scanner, meldra::kMeldraVst2File, port());
    EXPECT_FALSE(result.run.timedOut);
    EXPECT_EQ(result.run.exitCode, 0) << result.run.output;
    EXPECT_NE(result.run.output.find("vtMeldra_16"), std::string::npos) << result.run.output;
    EXPECT_NE(result.cache.find("id=\"" + std::to_string(JOX::Vst2UniqueId) + "\""), std::string::npos)
        << result.cache;
    EXPECT_NE(result.cache.find("creator=\"Lorvenix\""), std::string::npos) << result.cache;
    EXPECT_NE(result.cache.find("category=\"Effect\""), std::string::npos) << result.cache;
}

INSTANTIATE_TEST_SUITE_P(Service, MeldraScanners, testing::Values(MeldraService::None, MeldraService::Simulated),
                         [](const auto& info) {
                             return info.param == MeldraService::None ? "NoService" : "SimulatedService";
                         });

} // namespace
