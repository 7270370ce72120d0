// What the runtime takes for the local service: only a program on the service
// port that answers with the protocol in time. Anything else is treated as no
// service at all.
#include "fake_service.h"

#include <runtime/iconnection_manager.h>
#include <runtime/vexo_context_ext.h>
#include <test_support/free_port.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

namespace {

using namespace JOX;
using vexo::test::FakeService;

struct PeerCase {
    const char* name;
    FakeService::Behaviour behaviour;
    bool isService;
    /// How long the runtime waits for the first unit list: short where the
    /// peer never sends one (the wait is what is tested), generous where
    /// the peer answers, so that a slow machine cannot turn it into silence.
    std::uint32_t answerTimeoutMs;
};

class ServiceDetectionTest : public testing::TestWithParam<PeerCase> {
protected:
    void SetUp() override
    {
        port_ = vexo::test::freeTcpPort();
        vexo::test::writeServicePort(port_);
        fake_ = std::make_unique<FakeService>(port_, GetParam().behaviour, 1234);
        ASSERT_TRUE(fake_->listening());
        manager_ = VexoContext::getConnectionManager();
    }
    void TearDown() override
    {
        manager_->release();
        fake_.reset();
    }

    bool start(RuntimeOptions::Mode mode)
    {
        RuntimeOptions options;
        options.mode = mode;
        options.scenarioText = "unit id=1000 type=1\n";
        options.serviceAnswerTimeoutMs = GetParam().answerTimeoutMs;
        options.connectTimeoutMs = 2000;
        EXPECT_TRUE(VexoContextExt::configure(options));
        return manager_->setup(0, 0, "sa", 0) && manager_->start();
    }
    std::vector<std::uint32_t> units()
    {
        std::shared_ptr<ConnectionEntry[]> list;
        std::uint16_t count = 0;
        manager_->getConnectedUnits(list, 0xFFFE, 255, 0xFFFF, count);
        std::vector<std::uint32_t> ids;
        for (std::uint16_t i = 0; i < count; ++i)
            ids.push_back(list[i].getElementId());
        return ids;
    }

    std::uint16_t port_ = 0;
    std::unique_ptr<FakeService> fake_;
    IConnectionManager* manager_ = nullptr;
};

TEST_P(ServiceDetectionTest, AutomaticModeUsesThePeerOnlyWhenItAnswersAsTheService)
{
    ASSERT_TRUE(start(RuntimeOptions::Mode::Auto));
    if (GetParam().isService) {
        EXPECT_EQ(manager_->getConnectionType(), ConnectionType::Service);
        EXPECT_EQ(units(), std::vector<std::uint32_t>{1234});
    } else {
        EXPECT_EQ(manager_->getConnectionType(), ConnectionType::Direct) << "the built-in units were not used";
        EXPECT_EQ(units(), std::vector<std::uint32_t>{1000});
    }
}

TEST_P(ServiceDetectionTest, ServiceModeConnectsOnlyToAPeerThatAnswersAsTheService)
{
    EXPECT_EQ(start(RuntimeOptions::Mode::Service), GetParam().isService);
    EXPECT_EQ(manager_->getConnectionType(), GetParam().isService ? ConnectionType::Service : ConnectionType::None);
}

INSTANTIATE_TEST_SUITE_P(Peers, ServiceDetectionTest,
                         testing::Values(PeerCase{"NeverAccepts", FakeService::Behaviour::NeverAccepts, false, 200},
                                         PeerCase{"Silent", FakeService::Behaviour::Silent, false, 200},
                                         PeerCase{"Garbage", FakeService::Behaviour::Garbage, false, 30000},
                                         PeerCase{"BadUnitList", FakeService::Behaviour::BadUnitList, false, 30000},
                                         PeerCase{"Service", FakeService::Behaviour::Service, true, 30000}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
