/*
 * Sets up the registry from which a controller gets its factories, according to the options of a
 * test. One container is described and sorted up front and goes into a copy factory as the
 * prototype. For masters, preset holder and linker the options choose between a working factory
 * and one that creates null; holder and linker can also be left out. The linker made here uses two
 * small callbacks in place of a product's own rules.
 */
#include "test_product.h"

#include <plugin_model/constant_param_container.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_linker_emb_wrapper.h>

namespace vexo::test {

namespace {

std::unique_ptr<JOX::ConfigParamContainer> prototype(const ProductOptions& options)
{
    JOX::ConnectionParamOptions connection;
    connection.virtualChannel = options.multichannelUnit;
    auto c = std::make_unique<JOX::ConfigParamContainer>(connection, 3, std::map<int, JOX::GuiLayoutDefaults>{}, 0, 2);
    c->setParameterChannels(options.channels);
    // Gives P0 to P3 with ids 0 to 3. The range -12 to 12 is paired with 0 to 48, and 0 with 24: a
    // width of 24 in steps of 0.5 makes 48.
    for (std::uint32_t i = 0; i < 4; ++i)
        (void)c->setParameterConfig(i, JOX::DefaultParameterConfig(0, "P" + std::to_string(i), "dB", true,
                                                                   static_cast<std::int32_t>(i), -12, 12, 0, 0.5, 1,
                                                                   0, 48, 24, 1, true));
    for (const std::uint32_t id : {121u, 122u})
        (void)c->setParameterConfig(id, JOX::DefaultParameterConfig(0, "M" + std::to_string(id), "", false,
                                                                    static_cast<std::int32_t>(id), 0, 10, 5, 1, 0, 0,
                                                                    10, 5, 1, true));
    if (options.meterAndSolitary) {
        JOX::DefaultParameterConfig meter(0, "Meter", "dB", false, 10, -60, 0, -60, 0.1, 1, 0, 1023, 0, 1, false);
        // Both marks are set before the description is handed over, so the container receives it
        // complete.
        meter.setLocal();
        meter.setMeter();
        (void)c->setParameterConfig(10, meter);
        JOX::DefaultParameterConfig solitary(0, "Solo", "", true, 11, 0, 1, 0, 1, 0, 0, 1, 0, 1, true);
        solitary.setSolitary();
        (void)c->setParameterConfig(11, solitary);
        // The first range covers just the meter with id 10. The second covers id 20, for which no
        // parameter is described here.
        c->setMeterRanges(10, 10, 20, 20);
    }
    // Comes after the last description is added, so that the sort covers the optional meter and
    // solitary parameter too.
    c->sortParameters(false);
    c->setChannelCount(options.channels);
    return c;
}

} // namespace

std::unique_ptr<JOX::IParamLinker> TestLinkerFactory::create()
{
    // Two channels 2000 ids apart, no link-mode, quad or group parameter;
    // every local parameter links absolutely.
    return std::make_unique<JOX::ParamLinkerEmbWrapper>(
        2000, 2, 255, 255, 255, 0, 4,
        [](const JOX::LinkedValuesRequest& request) {
            // Each target gets the source value itself, not a shifted one: a request with value 3
            // and two targets sets both to 3.
            for (std::uint8_t i = 0; i < request.count; ++i)
                request.targets[i].value = request.value;
            return true;
        },
        [](std::uint8_t, std::uint32_t& kind) {
            // The first argument has no name because the answer does not depend on it: each query
            // gets the same kind and succeeds.
            kind = 3;
            return true;
        });
}

TestProduct::TestProduct(ProductOptions options)
{
    auto& beans = JOX::AppContext::get();
    // The registry is shared by the whole process. Without this, a bean from an earlier product
    // could answer for a key that the options leave unregistered.
    beans.clear();
    beans.registerBean<JOX::IFactory<JOX::IParamContainer>>(
        JOX::BeanKeys::ParamContainer,
        std::make_unique<JOX::CopyFactory<JOX::IParamContainer, JOX::ConfigParamContainer>>(prototype(options)));
    beans.registerBean<JOX::IPluginGenericParamConfig>(JOX::BeanKeys::GenericParams,
                                                       std::make_unique<JOX::PluginGenericParamConfig>());
    // Real masters win when both flags are set, and some master factory is registered in each
    // case. The recording factory keeps a reference to this object's log, and its masters write to
    // it even in their destructors, so the product has to outlive them.
    if (options.realMasters)
        beans.registerBean<JOX::IFactory<JOX::IConnectPluginMaster>>(
            JOX::BeanKeys::PluginMaster, std::make_unique<JOX::ConnectPluginMasterFactory>(24));
    else if (options.nullMasters)
        beans.registerBean<JOX::IFactory<JOX::IConnectPluginMaster>>(
            JOX::BeanKeys::PluginMaster, std::make_unique<NullFactory<JOX::IConnectPluginMaster>>());
    else
        beans.registerBean<JOX::IFactory<JOX::IConnectPluginMaster>>(
            JOX::BeanKeys::PluginMaster, std::make_unique<RecordingMasterFactory>(masters));
    // Missing matches neither branch and leaves the key without a bean. That differs from
    // NullFactory, where the lookup finds a factory but create() returns null.
    if (options.holder == ProductOptions::Holder::Registered)
        beans.registerBean<JOX::IFactory<JOX::IPresetHolder>>(JOX::BeanKeys::PresetHolder,
                                                              std::make_unique<JOX::PresetHolderFactory>());
    else if (options.holder == ProductOptions::Holder::NullFactory)
        beans.registerBean<JOX::IFactory<JOX::IPresetHolder>>(JOX::BeanKeys::PresetHolder,
                                                              std::make_unique<NullFactory<JOX::IPresetHolder>>());
    // The same three-way choice, except that Missing is the default here, so a product has no
    // linker unless a test asks for one.
    if (options.linker == ProductOptions::Linker::Embedded)
        beans.registerBean<JOX::IFactory<JOX::IParamLinker>>(JOX::BeanKeys::ParamLinker,
                                                             std::make_unique<TestLinkerFactory>());
    else if (options.linker == ProductOptions::Linker::NullFactory)
        beans.registerBean<JOX::IFactory<JOX::IParamLinker>>(JOX::BeanKeys::ParamLinker,
                                                             std::make_unique<NullFactory<JOX::IParamLinker>>());
}

} // namespace vexo::test
