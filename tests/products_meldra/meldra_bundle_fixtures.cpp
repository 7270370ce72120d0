#include "meldra_bundle_fixtures.h"

#include <vst3/iedit_controller.h>

#include <products_meldra/meldra_classes.h>

#include <set>

namespace vexo::test::meldra {

namespace {

constexpr std::uint32_t connectionIdParam = 101;
constexpr std::uint32_t virtualChannelParam = 119;
/// The virtual channel value that addresses every channel by its own vid.
constexpr double everyChannel = 249;

} // namespace

std::vector<Steinberg::int8> meldraProcessorClass()
{
    return plugin_files::classIdBytes(JOX::getProcessorClassId());
}

std::size_t meldraEndCount()
{
    return plugin_files::endCount("vtMeldra");
}

std::vector<UnitWrite> meldraWritesTo(std::uint32_t unitId, std::uint8_t vid, std::uint8_t address)
{
    std::vector<UnitWrite> writes;
    for (const plugin_files::ParamWrite& write : plugin_files::paramWritesTo(unitId))
        if (write.vid == vid && write.address == address)
            writes.push_back({write.value, write.word});
    return writes;
}

std::vector<std::uint8_t> meldraChannelsWrittenAt(std::uint32_t unitId, std::uint8_t address)
{
    std::set<std::uint8_t> vids;
    for (const plugin_files::ParamWrite& write : plugin_files::paramWritesTo(unitId))
        if (write.address == address)
            vids.insert(write.vid);
    return {vids.begin(), vids.end()};
}

bool selectMeldraUnit(vexo::test::vst3::PluginInstance& instance, std::uint32_t unitId)
{
    Steinberg::Vst::IEditController& controller = *instance.controller();
    // The unit first, then its channels, as the editor's unit choice does:
    // the choice of channels starts the pairing.
    const double id = controller.plainParamToNormalized(connectionIdParam, unitId);
    if (controller.setParamNormalized(connectionIdParam, id) != Steinberg::kResultOk)
        return false;
    // The virtual channel parameter spans 0..250.
    return controller.setParamNormalized(virtualChannelParam, everyChannel / 250.0) == Steinberg::kResultOk;
}

} // namespace vexo::test::meldra
