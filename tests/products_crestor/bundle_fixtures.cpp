/*
 * Binds the helpers shared by all plug-in file tests to this product: its class id, its log name
 * and the whole-unit key. unitValueOf looks at the state a simulated unit holds now, while
 * unitWritesTo filters the recorded writes, so only the latter shows repeats.
 */
#include "bundle_fixtures.h"

#include <runtime/simulation_control.h>

#include <products_crestor/crestor_classes.h>

namespace vexo::test::crestor {

std::vector<Steinberg::int8> processorClass()
{
    return plugin_files::classIdBytes(JOX::getProcessorClassId());
}

std::size_t endCount()
{
    return plugin_files::endCount("vtCrestor");
}

std::optional<std::uint16_t> unitValueOf(std::uint32_t unitId, std::uint8_t address)
{
    JOX::SimulatedLinkState state;
    // The count() check comes first because at() throws on a missing key.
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
    for (const plugin_files::ParamWrite& write : plugin_files::paramWritesTo(unitId))
        if (write.vid == kWholeUnit && write.address == address)
            values.push_back(write.value);
    return values;
}

bool selectUnit(vexo::test::vst3::PluginInstance& instance, std::uint32_t unitId)
{
    Steinberg::Vst::IEditController& controller = *instance.controller();
    // setParamNormalized takes 0..1, so the controller's own mapping converts the plain unit id
    // first.
    const double id = controller.plainParamToNormalized(kConnectionIdParam, unitId);
    return controller.setParamNormalized(kConnectionIdParam, id) == Steinberg::kResultOk;
}

std::string scannersUnavailable()
{
    return plugin_files::scannersUnavailable(VEXO_TEST_SANITIZED);
}

} // namespace vexo::test::crestor
