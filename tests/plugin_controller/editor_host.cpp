/*
 * Builds a container of nine sample parameters and registers a factory for it under the
 * ParamContainer bean key. Connection options and layouts go in at construction, then each
 * parameter is configured under its id, then the set is sorted. The finished container is moved
 * into the factory last, so nothing here can adjust it afterwards.
 */
#include "editor_host.h"

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/simple_log_param_mapper.h>

namespace vexo::test {

namespace {

// The minimum is passed twice, the second time right after the maximum: Gain hands over -12, 12,
// -12. Kind 0 is a number, 1 a list and 2 neither.
JOX::DefaultParameterConfig number(std::uint32_t id, const char* name, const char* units, double min, double max,
                                   int precision, std::int32_t kind = 0)
{
    return JOX::DefaultParameterConfig(kind, name, units, true, static_cast<std::int32_t>(id), min, max, min, 1,
                                       precision, 0, 100, 0, 1, true);
}

} // namespace

void registerEditorContainer(bool multichannelUnit)
{
    using namespace EditorParams;
    JOX::ConnectionParamOptions connection;
    connection.virtualChannel = multichannelUnit;
    connection.meters = true;
    std::map<int, JOX::GuiLayoutDefaults> layouts{
        {JOX::ConfigParamContainer::StandardLayout, {800, 400, 500, 300, 1.0}},
        {JOX::ConfigParamContainer::ClassicLayout, {1000, 600, 700, 500, 1.0}}};
    auto c = std::make_unique<JOX::ConfigParamContainer>(connection, 3, layouts, 0, 2);
    c->setParameterChannels(2);
    (void)c->setParameterConfig(Gain, number(Gain, "Gain", "dB", -12, 12, 1));
    auto choice = number(Choice, "Choice", "", 0, 2, 0, 1);
    // Two names for the three values 0 to 2, so the last value has no name.
    choice.setValueNames({"A", "B"});
    (void)c->setParameterConfig(Choice, choice);
    (void)c->setParameterConfig(Level, number(Level, "Level", "dB", 0, 20, 1, 1));
    auto shared = number(Shared, "Shared", "", 0, 10, 0);
    shared.setSolitary();
    (void)c->setParameterConfig(Shared, shared);
    auto freq = number(Freq, "Frequency", "Hz", 20, 20000, 0);
    // The mapper is built from freq itself, so the 20 to 20000 range has to be in place first.
    freq.setParamMapper(std::make_shared<JOX::SimpleLogParamMapper>(freq));
    freq.setParamMapperEnabled(true);
    (void)c->setParameterConfig(Freq, freq);
    (void)c->setParameterConfig(Steps, number(Steps, "Steps", "", 0, 10, 0));
    (void)c->setParameterConfig(Ratio, number(Ratio, "Ratio", "", 0, 1, 2));
    auto configs = number(Configs, "Configs", "", 0, 2, 0, 1);
    configs.setValueNames({"1", "2", "3"});
    (void)c->setParameterConfig(Configs, configs);
    (void)c->setParameterConfig(Other, number(Other, "Other", "", 0, 10, 0, 2));
    // Runs after the last setParameterConfig, so that the sort covers the full set.
    c->sortParameters(false);
    c->setChannelCount(2);
    JOX::AppContext::get().registerBean<JOX::IFactory<JOX::IParamContainer>>(
        JOX::BeanKeys::ParamContainer,
        std::make_unique<JOX::CopyFactory<JOX::IParamContainer, JOX::ConfigParamContainer>>(std::move(c)));
}

} // namespace vexo::test
