// The VST3-and-VST2 library driven by the project's test host: an instance
// of the product's classes, its host parameters, and a state saved and
// restored through the controller.
#include "bundle_fixtures.h"

#include <products_crestor/crestor_classes.h>

#include <test_support/log_capture.h>

#include <vst3/iedit_controller.h>
#include <vst3/kit/fuid.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using vexo::test::vst3::PluginInstance;
using vexo::test::vst3::Vst3Module;
namespace crestor = vexo::test::crestor;

std::vector<int8> processorId()
{
    FUID id;
    id.fromString(JOX::getProcessorClassId().c_str());
    return std::vector<int8>(id.data(), id.data() + 16);
}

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

TEST(EndToEnd, TheControllerStateRestoresEveryProductParameter)
{
    vexo::test::LogCapture log;
    Vst3Module module(crestor::kVst2Bundle);
    ASSERT_TRUE(module.loaded()) << module.error();
    PluginInstance instance(module, processorId());
    ASSERT_TRUE(instance.ready()) << instance.error();
    Vst::IEditController& controller = *instance.controller();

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
    const auto saved = instance.controllerState();
    ASSERT_TRUE(saved.has_value());

    for (const auto& [id, value] : defaults)
        if (id < 50)
            (void)controller.setParamNormalized(id, value);
    ASSERT_EQ(instance.setControllerState(*saved), kResultOk);
    for (const auto& [id, value] : set)
        EXPECT_NEAR(controller.getParamNormalized(id), value, 1e-6) << id;
}

} // namespace
