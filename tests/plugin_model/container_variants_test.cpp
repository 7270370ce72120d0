// The containers a plug-in build publishes and its generic settings.
#include "model_fixtures.h"

#include <plugin_model/app_context.h>
#include <plugin_model/config_param_container.h>
#include <plugin_model/connection_param_container.h>
#include <plugin_model/constant_param_container.h>
#include <plugin_model/param_container_factory.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/plugin_generic_param_config.h>
#include <plugin_model/preset_copy_paste_parameters.h>

#include <gtest/gtest.h>

namespace {

using namespace JOX;

// One expected table row. There is no field for the minimum because the test requires 0 for every
// row.
struct ConnectionRowCase {
    const char* name;
    std::uint32_t id;
    const char* parameterName;
    double max;
    double defaultValue;
    bool persistent;
    bool ignored;
    bool defaultOnPreset;
};

// GoogleTest finds this overload through the argument type and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ConnectionRowCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConnectionParameters : public ::testing::TestWithParam<ConnectionRowCase> {};

TEST_P(ConnectionParameters, AreRegisteredAsConfigIndependentNumbers)
{
    const auto& k = GetParam();
    // Both options are switched on because rows 119 and 127 are registered only then; with default
    // options the lookup below would fail for them.
    const ConnectionParamContainer c({.virtualChannel = true, .meters = true}, 1);
    DefaultParameterConfig d;
    // A failed lookup must end the case here, since the checks below would otherwise read a
    // default-constructed description.
    ASSERT_TRUE(c.getParameterConfig(k.id, d));
    EXPECT_EQ(d.getName(), k.parameterName);
    EXPECT_DOUBLE_EQ(d.getMin(), 0);
    EXPECT_DOUBLE_EQ(d.getMax(), k.max);
    EXPECT_DOUBLE_EQ(d.getDefault(), k.defaultValue);
    EXPECT_EQ(d.getPersistent(), k.persistent);
    EXPECT_EQ(d.getIgnoreOnPresetChange(), k.ignored);
    EXPECT_EQ(d.getDefaultOnPresetChange(), k.defaultOnPreset);
    EXPECT_TRUE(d.isGlobal());
    EXPECT_FALSE(d.isAutomatable());
    // A new container already holds the default, stored in normalized form. For VirtualId the
    // default 250 equals the maximum 250, so the stored value is 1; for Slot it is likewise 255 of
    // 255.
    EXPECT_DOUBLE_EQ(c.getParameterValue(k.id), plainToNormalized(d, k.defaultValue, false));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConnectionParameters,
    ::testing::Values(ConnectionRowCase{"ConnectionId", 101, "ConnectionId", 10000000, 65530, true, false, false},
                      ConnectionRowCase{"Slot", 102, "ConnectionSlot", 255, 255, true, false, false},
                      ConnectionRowCase{"Status", 103, "ConnectionStatus", 5, 5, false, true, false},
                      ConnectionRowCase{"StartUpOngoing", 116, "StartUpOngoing", 1, 0, false, false, true},
                      ConnectionRowCase{"VirtualId", 119, "ConnectionVirtualId", 250, 250, true, false, false},
                      ConnectionRowCase{"TipNC", 124, "ConnectionTipNC", 1, 0, false, true, true},
                      ConnectionRowCase{"ClientMode", 127, "CExtClinetMode", 1, 0, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionParamContainer, ConnectionIdIsReadOnlyForTheHostAndRemoteRangeIsKept)
{
    const ConnectionParamContainer c({}, 1);
    DefaultParameterConfig d;
    ASSERT_TRUE(c.getParameterConfig(101, d));
    EXPECT_TRUE(d.isHostReadOnly());
    // The remote minimum is larger than the remote maximum, and both must come back as registered,
    // neither swapped nor sorted.
    EXPECT_DOUBLE_EQ(d.getRemoteMin(), 10000000);
    EXPECT_DOUBLE_EQ(d.getRemoteMax(), 65530);
    EXPECT_EQ(c.connectionFlag(), 0);
}

TEST(ConnectionParamContainer, ArgumentsChooseTheSixteenChannelRows)
{
    const ConnectionParamContainer two({}, 1);
    const ConnectionParamContainer sixteen({.virtualChannel = true, .meters = true}, 1);
    DefaultParameterConfig d;
    // These four ids are the whole difference between the two variants: 19 parameters without the
    // options, 23 with them. A new optional row has to be added to this list and to the count
    // below.
    for (const std::uint32_t id : {119u, 125u, 126u, 127u}) {
        EXPECT_FALSE(two.getParameterConfig(id, d)) << id;
        EXPECT_TRUE(sixteen.getParameterConfig(id, d)) << id;
    }
    EXPECT_EQ(two.getParameterIds().size(), 19u);
    EXPECT_EQ(sixteen.getParameterIds().size(), 23u);
}

TEST(ConstantParamContainer, ReadsZeroWhateverIsSet)
{
    ConstantParamContainer c(1);
    // The ids need no registration: setting any of them is accepted without an error, and the
    // value is dropped. Id 101 is described by the connection container but has no description
    // here.
    for (const std::uint32_t id : {0u, 5u, 101u, 2005u}) {
        c.setParameterValue(id, 0.7);
        EXPECT_DOUBLE_EQ(c.getParameterValue(id), 0.0) << id;
    }
    DefaultParameterConfig d;
    EXPECT_FALSE(c.getParameterConfig(101, d));
    const auto copy = c.clone();
    // The clone is returned through a base pointer, so the cast proves that the copy kept its
    // class and will also read zero.
    EXPECT_NE(dynamic_cast<ConstantParamContainer*>(copy.get()), nullptr);
}

TEST(ParamContainerFactory, CopiesThePrototypeAsAPlainContainer)
{
    auto prototype = std::make_unique<ConfigParamContainer>(ConnectionParamOptions{}, 3,
                                                            std::map<int, GuiLayoutDefaults>{}, 16,
                                                            ParamContainerFactory::configuredBankCount());
    addPresetCopyPasteParameters(*prototype);
    prototype->setUnitName("Product");
    (void)prototype->setParameterConfig(5, vexo::test::percentParam(5, "Gain", 25));
    // Registration and sorting are finished on the prototype before the factory takes it, because
    // a created instance refuses new parameters, as the attempt with id 6 below shows.
    prototype->sortParameters(false);
    // The raw pointer is taken before the move empties the unique_ptr. It stays valid only while
    // the factory owns the prototype, so it must not be used after the reset further down.
    ParamContainer* prototypePointer = prototype.get();
    auto factory = std::make_unique<ParamContainerFactory>(std::move(prototype));
    EXPECT_EQ(factory->getPrototype(), prototypePointer);

    auto instance = factory->create();
    ASSERT_NE(instance, nullptr);
    // typeid on the dereferenced pointer gives the dynamic type. The instance must be exactly
    // ParamContainer and not ConfigParamContainer, although its content comes from one.
    EXPECT_EQ(typeid(*instance), typeid(ParamContainer));
    EXPECT_EQ(instance->getUnitName(), "Product");
    EXPECT_DOUBLE_EQ(instance->getPlainValue(5), 25);
    DefaultParameterConfig d;
    EXPECT_TRUE(instance->getParameterConfig(1014, d));
    EXPECT_EQ(d.getName(), "Copy preset");
    EXPECT_TRUE(instance->getParameterConfig(1015, d));
    EXPECT_FALSE(instance->setParameterConfig(6, vexo::test::percentParam(6, "Late")));

    // The order matters: the prototype is read while the factory is still alive, then the factory
    // is destroyed, and only then is the instance checked for its own value.
    instance->setParameterValue(5, 0.9);
    EXPECT_DOUBLE_EQ(prototypePointer->getPlainValue(5), 25) << "instances do not share values";
    factory.reset();
    EXPECT_DOUBLE_EQ(instance->getParameterValue(5), 0.9) << "instances outlive the factory";
}

TEST(ParamContainerFactory, RegistryOwnsAndReplacesTheFactory)
{
    AppContext context;
    // The factory is registered and looked up under the same interface type and key. Ownership
    // moves into the context, and getBean hands back a plain pointer that the test must not
    // delete.
    context.registerBean<IFactory<IParamContainer>>(
        BeanKeys::ParamContainer, std::make_unique<ParamContainerFactory>(std::make_unique<ParamContainer>(1)));
    auto* factory = context.getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer);
    ASSERT_NE(factory, nullptr);
    EXPECT_NE(factory->create(), nullptr);
}

TEST(PluginGenericParamConfig, DefaultsAndForwardMeters)
{
    PluginGenericParamConfig settings;
    // Reads go through the const interface while the setter is called on the concrete object, so
    // the test also shows that both see the same state.
    const IPluginGenericParamConfig& read = settings;
    EXPECT_EQ(read.getProcessingParamA(), 0xFF);
    EXPECT_EQ(read.getProcessingParamB(), 0xFF);
    EXPECT_EQ(read.isMultiChannelUnit(), 0);
    EXPECT_EQ(read.getGainModeParamA(), 0xFF);
    EXPECT_EQ(read.getForwardMetersToHost(), 0);
    EXPECT_EQ(read.getGainModeParamB(), 0xFF);
    EXPECT_EQ(read.getSetting7(), 0);
    settings.setForwardMetersToHost();
    EXPECT_EQ(read.getForwardMetersToHost(), 1);
    // Read a second time to show that switching on meter forwarding leaves this neighbouring
    // setting alone.
    EXPECT_EQ(read.getGainModeParamB(), 0xFF);
}

TEST(ConfigParamContainer, RegistersTheConfigurationAndCommandParameters)
{
    // The bank count must be stored before the container is built, because configuredBankCount()
    // is evaluated as a constructor argument in the next statement.
    ASSERT_TRUE(ConfigReader::getInstance()->setValue(ConfigKeys::CoreConfigBanks, "4", ConfigSource::User));
    const ConfigParamContainer c({}, 3, {{0, {1306, 740, 1306, 740, 1.0}}}, 16,
                                 ParamContainerFactory::configuredBankCount());
    // The reader is a shared singleton, so the key is removed as soon as the container exists;
    // otherwise the four banks would leak into later tests.
    EXPECT_TRUE(ConfigReader::getInstance()->removeKey(ConfigKeys::CoreConfigBanks, ConfigSource::User));
    const ConnectionParamContainer base({}, 1);
    // Both containers use default connection options, so the connection rows cancel out and 29 is
    // the number of parameters added on top.
    EXPECT_EQ(c.getParameterIds().size() - base.getParameterIds().size(), 29u);
    DefaultParameterConfig d;
    ASSERT_TRUE(c.getParameterConfig(131, d));
    // Four configured banks give the plain maximum 3, one less than the count, while the displayed
    // names run from 1 to 4.
    EXPECT_DOUBLE_EQ(d.getMax(), 3);
    EXPECT_EQ(d.getValueNames(), (std::list<std::string>{"1", "2", "3", "4"}));
    EXPECT_TRUE(d.isHostReadOnly());
    ASSERT_TRUE(c.getParameterConfig(132, d));
    EXPECT_EQ(d.getValueNames(), (std::list<std::string>{"1", "2", "3"}));
    EXPECT_FALSE(d.isHostParameter());
    EXPECT_EQ(d.getStepCount(), 1);
    // A missing id ends the whole test at this loop, with the id in the message, so the value
    // checks below run only when each one is registered.
    for (const std::uint32_t id : {1000u, 1001u, 1010u, 1016u, 1017u, 1018u, 1019u, 1020u, 1021u, 1022u, 1023u,
                                   1024u, 1025u, 133u, 146u}) {
        ASSERT_TRUE(c.getParameterConfig(id, d)) << id;
        EXPECT_TRUE(d.isGlobal()) << id;
    }
    // The constructor arguments come back as plain values: 16 as passed, and 1306 from the layout
    // under key 0, the only layout supplied.
    EXPECT_DOUBLE_EQ(c.getPlainValue(140), 16);
    EXPECT_DOUBLE_EQ(c.getPlainValue(134), 1306);
    EXPECT_DOUBLE_EQ(c.getPlainValue(143), 0) << "a missing classic layout reads as zeros";
    EXPECT_DOUBLE_EQ(c.getPlainValue(139), 1);
    EXPECT_DOUBLE_EQ(c.getPlainValue(142), 0);
}

} // namespace
