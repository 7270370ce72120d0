// The VST3-and-VST2 library driven by the project's test host: an instance
// of the product's classes, its host parameters, and a state saved and
// restored through the controller.
#include "bundle_fixtures.h"

#include <test_support_vst3/hosted_plugin.h>

#include <test_support/log_capture.h>

#include <vst3/iedit_controller.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
namespace crestor = vexo::test::crestor;

/// Every host parameter's id and current normalized value.
std::map<Vst::ParamID, double> values(Vst::IEditController& controller)
{
    std::map<Vst::ParamID, double> all;
    for (int32 i = 0; i < controller.getParameterCount(); ++i) {
        Vst::ParameterInfo info{};
        if (controller.getParameterInfo(i, info) == kResultOk)
            all[info.id] = controller.getParamNormalized(info.id);
    }
    return all;
}

class EndToEnd : public vexo::test::vst3::HostedPluginTest {
protected:
    void SetUp() override { open(crestor::kVst2Bundle, crestor::processorClass()); }

    // Writes the configuration the library's logger needs to open.
    vexo::test::LogCapture log;
};

TEST_F(EndToEnd, TheControllerStateRestoresEveryProductParameter)
{
    Vst::IEditController& controller = *instance->controller();

    const auto defaults = values(controller);
    // The product's host parameters (ids below 50) are published.
    std::size_t productParams = 0;
    for (const auto& [id, value] : defaults)
        productParams += id < 50 ? 1 : 0;
    EXPECT_EQ(productParams, 32u);

    // A distinct value for every product parameter, then the state.
    std::map<Vst::ParamID, double> set;
    for (const auto& [id, value] : defaults) {
        if (id >= 50)
            continue;
        const double wanted = value < 0.5 ? 1.0 : 0.0;
        ASSERT_EQ(controller.setParamNormalized(id, wanted), kResultOk) << id;
        set[id] = controller.getParamNormalized(id);
    }
    const auto saved = instance->controllerState();
    ASSERT_TRUE(saved.has_value());

    for (const auto& [id, value] : defaults)
        if (id < 50)
            (void)controller.setParamNormalized(id, value);
    ASSERT_EQ(instance->setControllerState(*saved), kResultOk);
    for (const auto& [id, value] : set)
        EXPECT_NEAR(controller.getParamNormalized(id), value, 1e-6) << id;
}

} // namespace
