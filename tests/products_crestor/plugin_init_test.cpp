/*
 * Exercises the start and stop of the product module: which beans an init registers, what a
 * repeated or failed init leaves behind, and how the log files follow the cycle. The fixture
 * brackets its tests with a deinit and counts only log lines written since the test began. The
 * table hook lets one test replace the parameter declaration with a failing one, and an empty hook
 * brings the product's table back. The log file test works without the fixture, and the last test
 * checks a plain function that names the log after the host program.
 */
#include <products_crestor/crestor_parameter_table.h>
#include <products_crestor/plugin_init.h>

#include <core/data_folder.h>
#include <core/file/boot_log.h>

#include <plugin_controller/default_plugin_menu.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_link/connect_plugin_servant.h>
#include <plugin_link/ipreset_holder.h>
#include <plugin_model/app_context.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/iplugin_generic_param_config.h>

#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace JOX;

// The keys an init registers and a deinit must clear; a bean added to the init belongs here too,
// or the cycle test will not notice that it was left behind.
const char* const beanKeys[] = {BeanKeys::ParamContainer, BeanKeys::ConstantParamContainer,
                                BeanKeys::GenericParams,  BeanKeys::PluginMaster,
                                BeanKeys::PluginServant,  BeanKeys::PresetHolder};

std::size_t bootLines(const std::string& text)
{
    // The whole log is read afresh and may hold text from earlier inits in this process, so the
    // result means something only as a difference from an earlier count. Occurrences are counted,
    // so two on one line count twice.
    const std::string log = vexo::test::readTextFile(bootLogPath());
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

/// Every test starts and ends with the library uninitialised and the
/// product table in place.
class PluginInit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the line count is taken: if an earlier test left the module initialised,
        // the UNLOADED line written here must not count as part of this test.
        deinitPlugin();
        before_ = log.defaultLines().size();
    }
    void TearDown() override
    {
        // The hook lives outside the fixture and would carry a replaced table into the next test.
        // Resetting it here also covers a test that stops early on a fatal assertion.
        PluginInitHooks::setTableDeclaration({});
        deinitPlugin();
    }

    /// Whether a line written since the test began contains `text`.
    bool logged(const std::string& text) const { return count(text) > 0; }
    std::size_t count(const std::string& text) const
    {
        // One copy supplies both iterators, so they belong to the same container. The minimum
        // keeps the start within it if the log now has fewer lines than at set-up; the range is
        // then empty and the count 0.
        const auto all = log.defaultLines();
        return vexo::test::LogCapture::count({all.begin() + long(std::min(before_, all.size())), all.end()}, text);
    }

    vexo::test::LogCapture log;
    std::size_t before_ = 0;
};

TEST_F(PluginInit, RegistersTheSixBeansWithTheProductTable)
{
    initPlugin();
    ASSERT_TRUE(isPluginInitialized());
    AppContext& beans = AppContext::get();

    auto made = beans.getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer)->create();
    ASSERT_NE(made, nullptr);
    for (std::uint32_t id = 0; id < RVelmaraParameters::HostParameterCount; ++id) {
        DefaultParameterConfig row;
        EXPECT_TRUE(made->getParameterConfig(id, row)) << id;
    }
    // Meter ids start at 50, apart from the host ids that start at 0, so the two ranges are
    // checked separately.
    for (std::uint32_t id = 50; id < 50 + RVelmaraParameters::MeterCount; ++id) {
        DefaultParameterConfig row;
        EXPECT_TRUE(made->getParameterConfig(id, row)) << id;
    }
    DefaultParameterConfig row;
    ASSERT_TRUE(made->getParameterConfig(RVelmaraParameters::InputHpfFreq, row));
    EXPECT_EQ(row.getName(), "Input HPF Freq");
    // The container's own parameters are there too: the copy and paste
    // commands and the editor's standard size from the size table.
    EXPECT_TRUE(made->getParameterConfig(1014, row));
    EXPECT_TRUE(made->getParameterConfig(1015, row));
    ASSERT_TRUE(made->getParameterConfig(134, row));
    EXPECT_DOUBLE_EQ(row.getDefault(), 1306);
    ASSERT_TRUE(made->getParameterConfig(135, row));
    EXPECT_DOUBLE_EQ(row.getDefault(), 740);
    // Product rows come first, in declaration order.
    const auto ids = made->getParameterIds();
    // The 32 host rows and 9 meter rows make 41; the container's own parameters come on top of
    // these.
    ASSERT_GE(ids.size(), 41u);
    EXPECT_EQ(ids[0], 0u);
    EXPECT_EQ(ids[3], RVelmaraParameters::InputHpfFreq);

    EXPECT_NE(beans.getBean<IParamContainer>(BeanKeys::ConstantParamContainer), nullptr);
    EXPECT_EQ(beans.getBean<IPluginGenericParamConfig>(BeanKeys::GenericParams)->getForwardMetersToHost(), 1);
    auto master = beans.getBean<IFactory<IConnectPluginMaster>>(BeanKeys::PluginMaster)->create();
    ASSERT_NE(master, nullptr);
    EXPECT_NE(dynamic_cast<ConnectPluginMasterFactory*>(beans.getBean<IFactory<IConnectPluginMaster>>(BeanKeys::PluginMaster)), nullptr);
    EXPECT_NE(beans.getBean<IFactory<IConnectPluginServant>>(BeanKeys::PluginServant)->create(), nullptr);
    auto holder = beans.getBean<IFactory<IPresetHolder>>(BeanKeys::PresetHolder)->create();
    auto other = beans.getBean<IFactory<IPresetHolder>>(BeanKeys::PresetHolder)->create();
    ASSERT_NE(holder, nullptr);
    // Both holders are still alive here, so different addresses prove that the factory makes a new
    // one per call and plug-in instances do not share presets.
    EXPECT_NE(holder.get(), other.get());
    // Keys the product leaves out stay absent.
    EXPECT_THROW(beans.getBean<IParamContainer>(BeanKeys::ParamLinker), std::runtime_error);

    EXPECT_TRUE(log.has(3, "Initializing: vtCrestor"));
    EXPECT_TRUE(log.has(3, "Module vtCrestor INITIALIZED"));
    EXPECT_FALSE(log.has(1, "Module vtCrestor INITIALIZED")) << "a success is no error";
    EXPECT_EQ(DefaultPluginMenu::getInstance()->getMenuItems(2).size(),
              DefaultPluginMenu::getInstance()->getMenuItems(0).size());
    EXPECT_GE(DefaultPluginMenu::getInstance()->getMenuItems(0).size(), 3u);
}

TEST_F(PluginInit, SecondInitDoesNothingAndDeinitBeforeInitDoesNothing)
{
    deinitPlugin();
    EXPECT_FALSE(logged("UNLOADED"));

    // Taken after the first deinit and before the first init, so that exactly one more occurrence
    // can be expected however many inits ran before this test.
    const std::size_t before = bootLines("[BOOT] AppView::initializeSlint...");
    initPlugin();
    // The address is kept to show that a second init leaves the registered factory in place;
    // replacing it would invalidate pointers that callers already hold.
    IFactory<IParamContainer>* factory = AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer);
    EXPECT_EQ(bootLines("[BOOT] AppView::initializeSlint..."), before + 1);
    initPlugin();
    EXPECT_EQ(bootLines("[BOOT] AppView::initializeSlint..."), before + 1);
    EXPECT_EQ(AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer), factory);
    // The second call must return before its first log line, not merely skip the registration.
    EXPECT_EQ(count("Initializing: vtCrestor"), 1u);
}

TEST_F(PluginInit, InitDeinitInitRegistersAllBeansAgain)
{
    initPlugin();
    deinitPlugin();
    EXPECT_FALSE(isPluginInitialized());
    EXPECT_TRUE(log.has(3, "Module vtCrestor UNLOADED"));
    // An absent key gives null from findBean but an exception from getBean, as the check after
    // this loop shows; the null is needed here so that each key can be reported by name.
    for (const char* key : beanKeys)
        EXPECT_EQ(AppContext::get().findBean<IParamContainer>(key), nullptr) << key;
    EXPECT_THROW(AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer), std::runtime_error);

    initPlugin();
    ASSERT_TRUE(isPluginInitialized());
    AppContext& beans = AppContext::get();
    EXPECT_NE(beans.findBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer), nullptr);
    EXPECT_NE(beans.findBean<IParamContainer>(BeanKeys::ConstantParamContainer), nullptr);
    EXPECT_NE(beans.findBean<IPluginGenericParamConfig>(BeanKeys::GenericParams), nullptr);
    EXPECT_NE(beans.findBean<IFactory<IConnectPluginMaster>>(BeanKeys::PluginMaster), nullptr);
    EXPECT_NE(beans.findBean<IFactory<IConnectPluginServant>>(BeanKeys::PluginServant), nullptr);
    EXPECT_NE(beans.findBean<IFactory<IPresetHolder>>(BeanKeys::PresetHolder), nullptr);
}

TEST_F(PluginInit, AnExceptionMidTableLeavesItUninitialisedAndTheNextInitCompletes)
{
    // Rows 0 to 19 are accepted before the throw, so the failure meets a container that is already
    // partly filled, not an empty one.
    PluginInitHooks::setTableDeclaration([](IParamContainer& container) {
        // Half the table, then a failure.
        for (std::uint32_t id = 0; id < 20; ++id)
            (void)container.setParameterConfig(
                id, DefaultParameterConfig(0, "Row", "", true, std::int32_t(id), 0, 1, 0, 1, 0, 0, 1, 0, 1, true));
        throw std::runtime_error("row 20 refused");
    });
    // The exception must not leave initPlugin: it ends up as an error line in the log, and the
    // module stays uninitialised with no container factory registered.
    initPlugin();
    EXPECT_FALSE(isPluginInitialized());
    EXPECT_TRUE(log.has(1, "Exception: row 20 refused"));
    EXPECT_FALSE(logged("INITIALIZED"));
    EXPECT_EQ(AppContext::get().findBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer), nullptr);
    deinitPlugin(); // not initialised: nothing to undo
    EXPECT_FALSE(logged("UNLOADED"));

    // The failed attempt must not block a later one. Finding the product's name for the high-pass
    // row, and not "Row", proves that the new container comes from the real table.
    PluginInitHooks::setTableDeclaration({});
    initPlugin();
    ASSERT_TRUE(isPluginInitialized());
    auto made = AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer)->create();
    DefaultParameterConfig row;
    ASSERT_TRUE(made->getParameterConfig(RVelmaraParameters::InputHpfFreq, row));
    EXPECT_EQ(row.getName(), "Input HPF Freq");
}

// The product opens its own log here (no capture opened the default logger
// first): in this test program it is named after the product alone.
TEST(PluginLog, DeinitClosesTheLogFilesAndTheNextInitWritesAgain)
{
    std::string error;
    ASSERT_TRUE(prepareDataFolder(vexo::test::dataFolder(), error)) << error;
    const auto lastLine = [](const std::string& file) {
        const std::string text = vexo::test::readTextFile(vexo::test::dataFolder() + "logs/" + file);
        // Trailing line breaks are skipped first, or the last line would be the empty one after
        // them. For a file of one line rfind finds nothing and returns npos, which plus 1 wraps to
        // 0, so the whole text is returned; an empty file gives an empty string.
        const std::size_t end = text.find_last_not_of('\n');
        return end == std::string::npos ? std::string() : text.substr(text.rfind('\n', end) + 1);
    };

    initPlugin();
    ASSERT_TRUE(isPluginInitialized());
    const auto opened = vexo::test::LogCapture::openLogFiles();
    EXPECT_NE(std::find(opened.begin(), opened.end(), "vtCrestor_0.log"), opened.end());
    deinitPlugin();
    EXPECT_FALSE(isPluginInitialized());
    // No log file may remain open after a deinit; the check that follows shows that the UNLOADED
    // line was still written before the file was closed.
    EXPECT_EQ(vexo::test::LogCapture::openLogFiles(), std::vector<std::string>{});
    EXPECT_NE(lastLine("vtCrestor_0.log").find("Module vtCrestor UNLOADED"), std::string::npos);

    initPlugin();
    ASSERT_TRUE(isPluginInitialized());
    const auto reopened = vexo::test::LogCapture::openLogFiles();
    // The second init is expected to write to a file with the next number, so the first file keeps
    // UNLOADED as its last line.
    EXPECT_NE(std::find(reopened.begin(), reopened.end(), "vtCrestor_1.log"), reopened.end());
    EXPECT_NE(lastLine("vtCrestor_1.log").find("Module vtCrestor INITIALIZED"), std::string::npos);
    deinitPlugin();
    EXPECT_EQ(vexo::test::LogCapture::openLogFiles(), std::vector<std::string>{});
    EXPECT_NE(lastLine("vtCrestor_1.log").find("Module vtCrestor UNLOADED"), std::string::npos);
}

TEST(PluginLogName, ProductNameInADawAndSuffixedInTheOwnHosts)
{
    // The name comes from the last path component, with either kind of slash as separator, without
    // the .exe ending and in lower case. It must match one of the two own hosts as a whole: the
    // helper program merely starts with such a name and gets no suffix, just like a DAW or its
    // scanner.
    const struct {
        const char* program;
        const char* logName;
    } cases[] = {
        {"/usr/bin/ardour7", "vtCrestor"},
        {"/usr/lib/ardour7/ardour-vst3-scanner", "vtCrestor"},
        {"/opt/vexo/VexoHost", "vtCrestor_vexohost"},
        {"/opt/vexo/vexomanager", "vtCrestor_vexomanager"},
        {"C:\\Program Files\\Vexo\\VexoManager.exe", "vtCrestor_vexomanager"},
        {"/opt/vexo/vexohost-helper", "vtCrestor"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pluginLogNameFor(c.program), c.logName) << c.program;
}

} // namespace
