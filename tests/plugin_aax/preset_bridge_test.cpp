// The re-sync after a restore: which values go to the host and which to
// the controller's chunk path, in which order.
#include "adapter_fixture.h"

#include <plugin_aax/preset_manager.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vexo::test;
using namespace vexo::test::aaxadapter;

/// A parameters object that records what the re-sync sets on the host.
class RecordingParameters : public AAX_CEffectParameters {
public:
    // Both recorders write through std::to_string, which gives six decimals, so a value of 1 is
    // recorded as 1.000000. The expected strings below are built with the same function and would
    // not match otherwise.
    AAX::Result SetParameterNormalizedValue(AAX::CParamID id, double value) override
    {
        calls.push_back("host " + std::string(id) + "=" + std::to_string(value));
        return AAX_SUCCESS;
    }
    // Refers to the test's own list and owns nothing. The delegate below shares the same list,
    // which is what makes the order between the two paths visible.
    std::vector<std::string>& calls;
    explicit RecordingParameters(std::vector<std::string>& out) : calls(out) {}
};

/// A controller delegate that records the chunk path.
class RecordingDelegate : public JOX::IAAXControllerDelegate {
public:
    explicit RecordingDelegate(std::vector<std::string>& out) : calls(out) {}
    bool onCurrentValuePosted(const char*, double) override { return true; }
    // Of the delegate's methods this is the one that records. The others are stubs, so a value
    // sent through them would be missing from the list and fail the comparison.
    void setChunkParamNormalized(const char* id, double value) override
    {
        calls.push_back("chunk " + std::string(id) + "=" + std::to_string(value));
    }
    void setAAXExternalParamNormalized(const char*, double) override {}
    JOX::IParamContainer* getParamContainer() override { return nullptr; }
    std::uint16_t setSampleRate(float) override { return 0; }
    void setSideChainState(bool) override {}
    JOX::IConnectPluginMaster* getPluginMaster(std::uint16_t) override { return nullptr; }
    JOX::AAXJOXAutomationDelegate* getAutomationDelegate() override { return nullptr; }
    void markAsModified() override {}
    void setParamLinkingEnabled(bool) override {}
    void sendPresetState() override {}
    void setSpectrumData(std::uint32_t, const float*, std::uint64_t) override {}
    std::vector<std::string>& calls;
};

class AaxPresetBridge : public AdapterTest {};

TEST_F(AaxPresetBridge, AfterALoadStartUpWrapsTheConnectionsFirstAndThenEveryValue)
{
    auto instance = makeInstance();
    ASSERT_TRUE(instance && instance->ready());
    JOX::IParamContainer& container = *controllerOf(*instance).getParamContainer();
    // The calls carry the short name as their id, so the numeric id is translated here. A failed
    // lookup is reported with its id, but the lambda still returns the name of a default
    // description.
    const auto nameOf = [&](std::uint32_t id) {
        JOX::DefaultParameterConfig description;
        EXPECT_TRUE(container.getParameterConfig(id, description)) << id;
        return description.getShortName();
    };
    // Restates the routing rule under test: a host parameter goes to the host, any other to the
    // chunk path.
    const auto expectedCall = [&](std::uint32_t id, double value) {
        return std::string(container.isHostParameter(id) ? "host " : "chunk ") + nameOf(id) + "=" +
               std::to_string(value);
    };
    std::vector<std::string> calls;
    RecordingParameters parameters(calls);
    RecordingDelegate delegate(calls);
    EXPECT_EQ(JOX::AAXPresetManager::applyLoadedState(&parameters, &container, &delegate), 1);

    // The expectation is built after the call, from the values the container then holds. 116 goes
    // out as 1 ahead of everything else.
    std::vector<std::string> expected{"host " + nameOf(116) + "=" + std::to_string(1.0)};
    for (const std::uint32_t id : {115u, 114u})
        expected.push_back(expectedCall(id, container.getParameterValue(id)));
    // Ids sent ahead of this loop are not skipped, so those that are listed are expected a second
    // time.
    for (const auto& description : container.getParameterConfigs()) {
        const auto id = static_cast<std::uint32_t>(description.getId());
        // 116 is sent as 1 while it is raised.
        expected.push_back(expectedCall(id, id == 116 ? 1.0 : container.getParameterValue(id)));
    }
    // Lowering 116 takes both paths, the chunk path before the host.
    expected.push_back("chunk " + nameOf(116) + "=" + std::to_string(0.0));
    expected.push_back("host " + nameOf(116) + "=" + std::to_string(0.0));
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(container.getParameterValue(116), 0.0) << "start-up is over";

    // Without a delegate the values the host does not know are skipped.
    calls.clear();
    EXPECT_EQ(JOX::AAXPresetManager::applyLoadedState(&parameters, &container, nullptr), 1);
    // A result of 0 from rfind with start position 0 means that the call begins with the prefix.
    for (const auto& call : calls)
        EXPECT_EQ(call.rfind("host ", 0), 0u) << call;
}

} // namespace
