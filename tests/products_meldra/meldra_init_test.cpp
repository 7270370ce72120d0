/*
 * Drives initPlugin and deinitPlugin through a process-wide bean registry and checks what they
 * leave there. The fixture takes the library down before a test and again after it, because the
 * registry outlives a single test. A test runs init, looks beans up in AppContext, creates objects
 * from the factories it finds, and uses log lines as evidence of what ran. One test swaps the
 * table declaration through PluginInitHooks to make init fail. The class id checks at the end need
 * neither the fixture nor an init.
 */
#include <products_meldra/meldra_classes.h>
#include <products_meldra/meldra_linking.h>
#include <products_meldra/meldra_parameter_table.h>
#include <products_meldra/plugin_init.h>

#include <core/file/boot_log.h>

#include <plugin_controller/default_plugin_menu.h>
#include <plugin_controller/iparam_converter.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_link/connect_plugin_servant.h>
#include <plugin_link/ipreset_holder.h>
#include <plugin_model/app_context.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/iparam_linker.h>
#include <plugin_model/iplugin_generic_param_config.h>

#include <plugin_vst3/vst3_classes.h>

#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace JOX;

const char* const meldraBeanKeys[] = {BeanKeys::ParamContainer,       BeanKeys::ConstantParamContainer,
                                      BeanKeys::ParamBinaryConverter, BeanKeys::ParamLinker,
                                      BeanKeys::PluginMaster,         BeanKeys::PluginServant,
                                      BeanKeys::PresetHolder};

// Reads the boot log file afresh on each call, so a count can include lines from earlier inits;
// callers compare two counts instead of expecting a fixed one.
std::size_t meldraBootLines(const std::string& text)
{
    const std::string log = vexo::test::readTextFile(bootLogPath());
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

/// Every test starts and ends with the library uninitialised and the
/// product table in place.
class MeldraInit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before the line count is taken: if an earlier test left the library up, the unload
        // line this writes must not be counted as part of the test.
        deinitPlugin();
        before_ = log.defaultLines().size();
    }
    void TearDown() override
    {
        // An empty function brings the product's own declaration back, so a test that installed a
        // throwing one, or stopped at a failed ASSERT, can't affect the next.
        PluginInitHooks::setTableDeclaration({});
        deinitPlugin();
    }
    std::size_t count(const std::string& text) const
    {
        // Drops the first before_ lines; the min keeps the start iterator inside the vector if the
        // captured list is shorter than it was at SetUp. With before_ at 4 and 6 lines captured,
        // the last 2 are searched.
        const auto all = log.defaultLines();
        return vexo::test::LogCapture::count({all.begin() + long(std::min(before_, all.size())), all.end()}, text);
    }
    static void expectAllBeans()
    {
        // findBean gives null for a missing bean where getBean throws, so a missing key shows up
        // as one failed EXPECT and the rest are still checked.
        AppContext& beans = AppContext::get();
        EXPECT_NE(beans.findBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer), nullptr);
        EXPECT_NE(beans.findBean<IParamContainer>(BeanKeys::ConstantParamContainer), nullptr);
        EXPECT_NE(beans.findBean<IBinaryConfigConverter>(BeanKeys::ParamBinaryConverter), nullptr);
        EXPECT_NE(beans.findBean<IFactory<IParamLinker>>(BeanKeys::ParamLinker), nullptr);
        EXPECT_NE(beans.findBean<IFactory<IConnectPluginMaster>>(BeanKeys::PluginMaster), nullptr);
        EXPECT_NE(beans.findBean<IFactory<IConnectPluginServant>>(BeanKeys::PluginServant), nullptr);
        EXPECT_NE(beans.findBean<IFactory<IPresetHolder>>(BeanKeys::PresetHolder), nullptr);
    }

    vexo::test::LogCapture log;
    std::size_t before_ = 0;
};

TEST_F(MeldraInit, RegistersTheSevenBeansAndNoGenericSettings)
{
    initPlugin();
    ASSERT_TRUE(isPluginInitialized());
    expectAllBeans();
    AppContext& beans = AppContext::get();
    EXPECT_EQ(beans.findBean<IPluginGenericParamConfig>(BeanKeys::GenericParams), nullptr);
    EXPECT_NE(beans.getBean<IFactory<IParamLinker>>(BeanKeys::ParamLinker)->create(), nullptr);
    auto* linkers = dynamic_cast<ParamLinkerEmbFactory*>(beans.getBean<IFactory<IParamLinker>>(BeanKeys::ParamLinker));
    ASSERT_NE(linkers, nullptr);
    EXPECT_EQ(linkers->settings().channelStride, 2000);
    EXPECT_NE(beans.getBean<IFactory<IConnectPluginMaster>>(BeanKeys::PluginMaster)->create(), nullptr);
    EXPECT_TRUE(log.has(3, "Initializing: vtMeldra"));
    EXPECT_TRUE(log.has(3, "Module vtMeldra INITIALIZED"));
    EXPECT_FALSE(log.has(1, "Module vtMeldra INITIALIZED")) << "a success is no error";
    EXPECT_EQ(DefaultPluginMenu::getInstance()->getMenuItems(5).empty(), false);
    EXPECT_EQ(pluginMenuItems(), (std::map<std::uint32_t, std::vector<std::uint32_t>>{{5, {8, 25, 9, 10}}}));
}

TEST_F(MeldraInit, EveryInstanceGetsTheWholeTableOnSixteenChannels)
{
    initPlugin();
    ASSERT_TRUE(isPluginInitialized());
    auto* factory = AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer);
    auto made = factory->create();
    auto other = factory->create();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made.get(), other.get());
    EXPECT_EQ(made->getChannelCount(), 16u);
    EXPECT_EQ(made->getUnitName(), "LVL");
    std::size_t productIds = 0;
    // Ids are channel * 2000 + row, so the remainder gives the row: 30009 leaves 9 and counts,
    // while shared ids such as 133 or 1014 leave 99 or more and are skipped. The expected total is
    // 224 + 9 = 233.
    for (const std::uint32_t id : made->getParameterIds())
        productIds += id % 2000 < 99 ? 1 : 0;
    // 14 rows on each of 16 channels, the 9 master-section rows once.
    EXPECT_EQ(productIds, 14u * 16u + 9u);
    DefaultParameterConfig d;
    for (const std::uint32_t id : {9u, 2009u, 30009u, 129u, 130u, 1014u, 1015u, 119u})
        EXPECT_TRUE(made->getParameterConfig(id, d)) << id;
    // The standard editor size from the size table; the classic one is
    // absent and reads as zeros.
    const struct {
        std::uint32_t id;
        double value;
    } sizes[] = {{133, 1.0}, {134, 1247}, {135, 684}, {136, 1247}, {137, 684}, {143, 0}, {144, 0}};
    for (const auto& s : sizes) {
        ASSERT_TRUE(made->getParameterConfig(s.id, d)) << s.id;
        EXPECT_DOUBLE_EQ(d.getDefault(), s.value) << s.id;
    }
    // Product rows come first, in declaration order (Level first).
    EXPECT_EQ(made->getParameterIds().front(), 9u);
}

TEST_F(MeldraInit, SecondInitDoesNothingAndDeinitBeforeInitDoesNothing)
{
    // SetUp has already taken the library down, so this is a deinit with nothing to undo; it must
    // not log an unload.
    deinitPlugin();
    EXPECT_EQ(count("UNLOADED"), 0u);
    const std::size_t before = meldraBootLines("[BOOT] AppView::initializeSlint...");
    initPlugin();
    auto* factory = AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer);
    initPlugin();
    EXPECT_EQ(meldraBootLines("[BOOT] AppView::initializeSlint..."), before + 1);
    // An unchanged pointer, together with the single boot line, shows that the second init did not
    // replace the registered factory.
    EXPECT_EQ(AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer), factory);
    EXPECT_EQ(count("Initializing: vtMeldra"), 1u);
}

TEST_F(MeldraInit, InitDeinitInitRegistersTheSevenBeansAgain)
{
    initPlugin();
    deinitPlugin();
    EXPECT_FALSE(isPluginInitialized());
    EXPECT_TRUE(log.has(3, "Module vtMeldra UNLOADED"));
    // One type serves for all the keys because the lookup is expected to fail on the key; the
    // message check tells a missing bean from another runtime_error.
    for (const char* key : meldraBeanKeys) {
        try {
            (void)AppContext::get().getBean<IParamContainer>(key);
            ADD_FAILURE() << key << " is still registered";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("bean_not_found"), std::string::npos) << key << ": " << e.what();
        }
    }
    initPlugin();
    ASSERT_TRUE(isPluginInitialized());
    expectAllBeans();
}

TEST_F(MeldraInit, AFailedTableLeavesItUninitialisedAndTheNextInitCompletes)
{
    // The exception must stay inside initPlugin, which logs it at level 1 and leaves the library
    // uninitialised. The container factory must be absent too, so that the retry starts from a
    // clear registry.
    PluginInitHooks::setTableDeclaration([](IParamContainer&) { throw std::runtime_error("row 12 refused"); });
    initPlugin();
    EXPECT_FALSE(isPluginInitialized());
    EXPECT_TRUE(log.has(1, "Exception: row 12 refused"));
    EXPECT_EQ(AppContext::get().findBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer), nullptr);
    PluginInitHooks::setTableDeclaration({});
    initPlugin();
    ASSERT_TRUE(isPluginInitialized());
    expectAllBeans();
}

TEST(MeldraClasses, IdsOfEveryLayout)
{
    // Layouts 1 and 2 share one pair of ids, and 3 and 4 have none. Layout 5 is the pair the plain
    // getters return below. Hosts find a plug-in by its class id, so a changed value would make
    // saved projects lose it.
    const struct {
        int layout;
        const char* processor;
        const char* controller;
    } cases[] = {
        {0, "8ECDE1A2801D498899324B01531FB09F", "553969D0550A4C39BEED73D17FCF2909"},
        {1, "FE907AC9E07D4A75B9DF5EC8FCA54AB3", "51FCFC9F39704D7295CBB5DB56D3E0BA"},
        {2, "FE907AC9E07D4A75B9DF5EC8FCA54AB3", "51FCFC9F39704D7295CBB5DB56D3E0BA"},
        {4, "", ""},
        {5, "9FD5E7C5A9884F0B84842E3434599209", "FAB9EA5E887F4A41B814E403DBEC6DD8"},
        {3, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classIdsOf(c.layout).processor, c.processor) << c.layout;
        EXPECT_EQ(classIdsOf(c.layout).controller, c.controller) << c.layout;
    }
    EXPECT_EQ(getProcessorClassId(), classIdsOf(5).processor);
    EXPECT_EQ(getControllerClassId(), classIdsOf(5).controller);
    EXPECT_EQ(getPluginCategory(), "Fx");
    EXPECT_EQ(Vst2UniqueId, 0x766F6C6F);
    // The bytes in text order; an empty text is the all-zero id.
    const auto bytes = Vst::fuidFromString(getProcessorClassId());
    EXPECT_EQ(bytes[0], 0x9F);
    EXPECT_EQ(bytes[15], 0x09);
    EXPECT_EQ(Vst::fuidFromString(classIdsOf(4).controller), (std::array<std::uint8_t, 16>{}));
}

} // namespace
