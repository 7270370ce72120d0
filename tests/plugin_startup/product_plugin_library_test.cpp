// The start and end of a product's plug-in library over a small product of
// this test's own: two rows declared out of id order, and steps that record
// when they run.
#include <plugin_startup/product_plugin_library.h>

#include <plugin_controller/default_plugin_menu.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_link/connect_plugin_servant.h>
#include <plugin_link/ipreset_holder.h>
#include <plugin_model/app_context.h>
#include <plugin_model/config_param_container.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/plugin_generic_param_config.h>

#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace JOX;

// Rows differ in id and name alone; the range is 0 to 1 for each.
DefaultParameterConfig row(std::uint32_t id, const char* name)
{
    return DefaultParameterConfig(0, name, "", true, std::int32_t(id), 0, 1, 0, 1, 0, 0, 1, 0, 1, true);
}

/// Whether each bean every product registers is there (false: none is).
void expectSharedBeans(bool there)
{
    // findBean is used because it yields null for an absent bean, so the same checks serve both
    // the filled and the emptied registry.
    AppContext& beans = AppContext::get();
    EXPECT_EQ(beans.findBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer) != nullptr, there);
    EXPECT_EQ(beans.findBean<IParamContainer>(BeanKeys::ConstantParamContainer) != nullptr, there);
    EXPECT_EQ(beans.findBean<IFactory<IConnectPluginMaster>>(BeanKeys::PluginMaster) != nullptr, there);
    EXPECT_EQ(beans.findBean<IFactory<IConnectPluginServant>>(BeanKeys::PluginServant) != nullptr, there);
    EXPECT_EQ(beans.findBean<IFactory<IPresetHolder>>(BeanKeys::PresetHolder) != nullptr, there);
}

// Member order matters here: the library comes last, so the call list and the log capture exist
// before its steps are built and are still alive when it is destroyed.
class ProductLibrary : public ::testing::Test {
protected:
    ProductLibrary() : library(steps()) {}
    // Empties the registry for the next test. A test that has already called deinit, or never
    // called init, is fine too, since deinit then does nothing.
    ~ProductLibrary() override { library.deinit(); }

    // Builds the product description. The steps capture this and run during init, not here, so
    // each one can append to the call list in the order the library reaches it.
    ProductLibrarySteps steps()
    {
        ProductLibrarySteps s;
        s.name = "vtTestProduct";
        s.hardwareType = 42;
        // Menu 1 gets three items; menu 0 is left without any, which the first test checks as
        // well.
        s.menuItems = {{1, {8, 9, 10}}};
        s.beforeStart = [this] { calls.push_back("before start"); };
        s.makePrototype = [this](std::uint32_t banks) {
            calls.push_back("prototype");
            return std::make_unique<ConfigParamContainer>(ConnectionParamOptions{}, 3, std::map<int, GuiLayoutDefaults>{},
                                                          1, banks);
        };
        s.unitName = "TST";
        // Row 7 is declared before row 3, so a container sorted by id could be told from one that
        // keeps the declaration order. A refused row becomes an exception, which makes init fail.
        s.declareTable = [this](IParamContainer& container) {
            calls.push_back("table");
            if (!container.setParameterConfig(7, row(7, "Drive")) || !container.setParameterConfig(3, row(3, "Tone")))
                throw std::runtime_error("a row was refused");
        };
        s.afterTable = [this](ConfigParamContainer&) { calls.push_back("after table"); };
        s.registerBeans = [this](AppContext& beans, const ConfigParamContainer& prototype) {
            calls.push_back("beans");
            DefaultParameterConfig seen;
            // By the time the beans step runs, the prototype must already carry the unit name and
            // the declared rows. The result is stored and checked by the test after init.
            beansSawTheWholePrototype = prototype.getUnitName() == "TST" && prototype.getParameterConfig(3, seen);
            beans.registerBean<IPluginGenericParamConfig>(BeanKeys::GenericParams,
                                                          std::make_unique<PluginGenericParamConfig>());
        };
        return s;
    }

    // Counts the captured lines with this text, for tests where one message too many would be the
    // failure.
    std::size_t logged(const std::string& text) const
    {
        return vexo::test::LogCapture::count(log.defaultLines(), text);
    }

    std::vector<std::string> calls;
    bool beansSawTheWholePrototype = false;
    vexo::test::LogCapture log;
    ProductPluginLibrary library;
};

TEST_F(ProductLibrary, RunsTheProductsStepsInOrderAndRegistersItsBeansBesideTheSharedOnes)
{
    library.init();
    ASSERT_TRUE(library.initialized());
    // Comparing the whole list catches a step that is missing, repeated or out of order.
    EXPECT_EQ(calls, (std::vector<std::string>{"before start", "prototype", "table", "after table", "beans"}));
    EXPECT_TRUE(beansSawTheWholePrototype);

    expectSharedBeans(true);
    AppContext& beans = AppContext::get();
    EXPECT_NE(beans.findBean<IPluginGenericParamConfig>(BeanKeys::GenericParams), nullptr);
    // The cast checks which factory was registered for the master, not merely that there is one.
    EXPECT_NE(dynamic_cast<ConnectPluginMasterFactory*>(beans.getBean<IFactory<IConnectPluginMaster>>(BeanKeys::PluginMaster)),
              nullptr);
    EXPECT_NE(beans.getBean<IFactory<IConnectPluginServant>>(BeanKeys::PluginServant)->create(), nullptr);
    EXPECT_NE(beans.getBean<IFactory<IPresetHolder>>(BeanKeys::PresetHolder)->create(), nullptr);

    // Every instance's container: the product's rows first, in declaration
    // order, then the shared copy and paste commands.
    auto made = beans.getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer)->create();
    ASSERT_NE(made, nullptr);
    const auto ids = made->getParameterIds();
    // Stops the test before the two index accesses if the list is too short.
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[0], 7u);
    EXPECT_EQ(ids[1], 3u);
    DefaultParameterConfig d;
    EXPECT_TRUE(made->getParameterConfig(1014, d));
    EXPECT_TRUE(made->getParameterConfig(1015, d));
    EXPECT_EQ(made->getUnitName(), "TST");

    // The product's menu (the library's own items follow its three).
    EXPECT_GE(DefaultPluginMenu::getInstance()->getMenuItems(1).size(), 3u);
    EXPECT_TRUE(DefaultPluginMenu::getInstance()->getMenuItems(0).empty());
    EXPECT_TRUE(log.has(3, "Initializing: vtTestProduct"));
    EXPECT_TRUE(log.has(3, "Module vtTestProduct INITIALIZED"));
    EXPECT_FALSE(log.has(1, "Module vtTestProduct INITIALIZED")) << "a success is no error";
}

TEST_F(ProductLibrary, ASecondInitDoesNothing)
{
    library.init();
    // The address is kept to show that the second init leaves the registered factory in place and
    // does not register a new one.
    auto* factory = AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer);
    const std::size_t steps = calls.size();
    library.init();
    // The call list grows with each run of the steps, so an unchanged size means that none ran
    // again.
    EXPECT_EQ(calls.size(), steps);
    EXPECT_EQ(AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer), factory);
    EXPECT_EQ(logged("Initializing: vtTestProduct"), 1u);
}

TEST_F(ProductLibrary, AFailedTableLeavesItUninitialisedAndTheRestoredTableCompletesTheNextInit)
{
    // Replaces the product's table step with one that throws. Init must catch the exception, log
    // its text and stop before the beans step, so no container factory is left in the registry.
    library.setTableDeclaration([](IParamContainer&) { throw std::runtime_error("row 3 refused"); });
    library.init();
    EXPECT_FALSE(library.initialized());
    EXPECT_TRUE(log.has(1, "Exception: row 3 refused"));
    // Covers the success message for any module name.
    EXPECT_EQ(logged("INITIALIZED"), 0u);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "beans"), 0);
    EXPECT_EQ(AppContext::get().findBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer), nullptr);

    // An empty function brings back the product's own declaration. Finding row 7 as "Drive" after
    // the next init proves that it ran, and that a failed start does not block a later one.
    library.setTableDeclaration({});
    library.init();
    ASSERT_TRUE(library.initialized());
    auto made = AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer)->create();
    DefaultParameterConfig d;
    ASSERT_TRUE(made->getParameterConfig(7, d));
    EXPECT_EQ(d.getName(), "Drive");
}

TEST_F(ProductLibrary, DeinitEmptiesTheRegistryOnceAndTheNextInitFillsItAgain)
{
    library.deinit(); // never started: nothing to undo
    EXPECT_EQ(logged("UNLOADED"), 0u);

    library.init();
    library.deinit();
    EXPECT_FALSE(library.initialized());
    EXPECT_TRUE(log.has(3, "Module vtTestProduct UNLOADED"));
    expectSharedBeans(false);
    // The product's own bean has to go as well, not just the shared ones.
    EXPECT_EQ(AppContext::get().findBean<IPluginGenericParamConfig>(BeanKeys::GenericParams), nullptr);
    // A second deinit finds the library already stopped and must not log the unload again.
    library.deinit();
    EXPECT_EQ(logged("Module vtTestProduct UNLOADED"), 1u);

    // After an unload, init runs in full again, unlike a repeated init on a library that is still
    // started.
    library.init();
    ASSERT_TRUE(library.initialized());
    expectSharedBeans(true);
}

} // namespace
