// Editor layout preferences: saved per plug-in type in the GUI configuration
// file and read back by every configuration container built afterwards.
#include "model_fixtures.h"

#include <plugin_model/app_context.h>
#include <plugin_model/config_param_container.h>
#include <plugin_model/param_container_factory.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace JOX;

// The built-in layout the tests fall back to: 1306 for parameter 134, 740 for 135 and a scale of
// 1.0 for 133.
const std::map<int, GuiLayoutDefaults> productLayouts = {{0, {1306, 740, 1306, 740, 1.0}}, {1, {0, 0, 0, 0, 1.0}}};

// The container reads the saved preferences while it is being built, so a test has to save first
// and call this afterwards to see them.
std::unique_ptr<ConfigParamContainer> prototypeOf(std::int32_t pluginType)
{
    auto prototype = std::make_unique<ConfigParamContainer>(ConnectionParamOptions{}, 3, productLayouts, pluginType,
                                                            ParamContainerFactory::configuredBankCount());
    prototype->sortParameters(false);
    return prototype;
}

// Reads the file's text directly and not through a container, so the tests can check the stored
// form itself. A key that is absent comes back as an empty string.
std::string savedText(std::int32_t pluginType, const std::string& suffix)
{
    return ConfigReader::getInstance()->getValue("plugin-specific/plugin-type=" + std::to_string(pluginType) + suffix,
                                                 true, ConfigSource::Gui);
}

// Returns the default from the parameter's configuration, which may differ from its current value.
// EXPECT is used because ASSERT cannot be used in a function that returns a value.
double defaultOf(const IParamContainer& c, std::uint32_t id)
{
    DefaultParameterConfig d;
    EXPECT_TRUE(c.getParameterConfig(id, d)) << id;
    return d.getDefault();
}

/// A product build: the prototype of plug-in type 16 published in the
/// process-wide registry, and one instance made from it.
class GuiPreferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto prototype = prototypeOf(16);
        // Taken before the move: the factory owns the prototype from then on, and this pointer is
        // the only way for a test to look at it.
        prototypePointer = prototype.get();
        AppContext::get().registerBean<IFactory<IParamContainer>>(
            BeanKeys::ParamContainer, std::make_unique<ParamContainerFactory>(std::move(prototype)));
        // The instance is a copy made by the registered factory, and this origin is what lets its
        // saving and clearing reach the prototype.
        instance = AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer)->create();
    }

    void TearDown() override
    {
        // The registry is process-wide, so it has to be emptied here, or the next test would find
        // this factory. Clearing it also destroys the prototype.
        instance.reset();
        AppContext::get().clear();
    }

    // Not owned, and valid only while the factory is registered.
    ParamContainer* prototypePointer = nullptr;
    std::unique_ptr<IParamContainer> instance;
};

TEST_F(GuiPreferences, SavedLayoutIsReadBackByANewContainer)
{
    ASSERT_TRUE(instance->setPlainValue(134, 1200));
    ASSERT_TRUE(instance->setPlainValue(135, 800));
    ASSERT_TRUE(instance->setPlainValue(133, 1.5));
    ASSERT_TRUE(instance->setPlainValue(138, 0));
    ASSERT_TRUE(instance->setPlainValue(142, 1));
    ASSERT_TRUE(instance->saveGuiPreferences());

    EXPECT_EQ(savedText(16, "/x"), "1200");
    EXPECT_EQ(savedText(16, "/y"), "800");
    // The scale is stored in percent, so 1.5 becomes 150 and is divided by 100 again when read.
    EXPECT_EQ(savedText(16, "/scaling-factor"), "150");
    // Off is stored as -1 and not as 0, while a plot that is on is stored as 1.
    EXPECT_EQ(savedText(16, "/draw-plot"), "-1");
    EXPECT_EQ(savedText(16, "/draw-eq-plot"), "1");
    EXPECT_EQ(savedText(16, "/ui-mode"), "1");
    // Saving writes untouched parameters as well, here with the built-in 0 of the classic width.
    EXPECT_EQ(savedText(16, "/x-classic"), "0");

    // A saved value becomes both the default and the current value of the new container, so the
    // checks use either.
    const auto reread = prototypeOf(16);
    EXPECT_DOUBLE_EQ(defaultOf(*reread, 134), 1200);
    EXPECT_DOUBLE_EQ(reread->getPlainValue(135), 800);
    EXPECT_DOUBLE_EQ(reread->getPlainValue(133), 1.5);
    EXPECT_DOUBLE_EQ(reread->getPlainValue(138), 0);
    EXPECT_DOUBLE_EQ(reread->getPlainValue(142), 1);
    // Element 0 is the built-in width and element 8 the scale. They stay as built in, because
    // clearing needs them to restore the layout.
    EXPECT_DOUBLE_EQ(reread->getGuiDefaults()[0], 1306) << "built-in values are never the saved ones";
    EXPECT_DOUBLE_EQ(reread->getGuiDefaults()[8], 1.0);

    const auto otherType = prototypeOf(14);
    EXPECT_DOUBLE_EQ(otherType->getPlainValue(134), 1306) << "another plug-in type has its own preferences";
}

// Saving does more than write the file: it also sets value and default in the registered
// prototype, so that an instance created later in the same process starts with the saved layout.
TEST_F(GuiPreferences, SavingUpdatesThePrototypeForLaterInstances)
{
    ASSERT_TRUE(instance->setPlainValue(136, 900));
    ASSERT_TRUE(instance->setPlainValue(141, 0));
    ASSERT_TRUE(instance->saveGuiPreferences());
    EXPECT_DOUBLE_EQ(prototypePointer->getPlainValue(136), 900);
    EXPECT_DOUBLE_EQ(defaultOf(*prototypePointer, 136), 900);
    const auto later = AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer)->create();
    EXPECT_DOUBLE_EQ(later->getPlainValue(136), 900);
    EXPECT_DOUBLE_EQ(later->getPlainValue(141), 0);
    EXPECT_DOUBLE_EQ(defaultOf(*later, 141), 0);
}

TEST_F(GuiPreferences, ClearingRemovesOnlyThisTypeAndRestoresTheBuiltInLayout)
{
    // This container of type 14 writes under its own key, which must survive when the preferences
    // of type 16 are cleared.
    const auto otherType = prototypeOf(14);
    ASSERT_TRUE(otherType->setPlainValue(134, 1000));
    ASSERT_TRUE(otherType->saveGuiPreferences());
    ASSERT_TRUE(instance->setPlainValue(134, 1200));
    ASSERT_TRUE(instance->setPlainValue(133, 2.0));
    ASSERT_TRUE(instance->saveGuiPreferences());

    ASSERT_TRUE(instance->clearGuiPreferences());
    EXPECT_EQ(savedText(16, "/x"), "");
    EXPECT_EQ(savedText(14, "/x"), "1000");
    // Clearing resets the prototype's values and defaults, while the instance that asked for it
    // keeps 1200, so an open editor does not change size.
    EXPECT_DOUBLE_EQ(prototypePointer->getPlainValue(134), 1306);
    EXPECT_DOUBLE_EQ(prototypePointer->getPlainValue(133), 1.0);
    EXPECT_DOUBLE_EQ(defaultOf(*prototypePointer, 134), 1306);
    EXPECT_DOUBLE_EQ(instance->getPlainValue(134), 1200) << "the running instance keeps its values";
    EXPECT_DOUBLE_EQ(prototypeOf(16)->getPlainValue(134), 1306);
}

TEST_F(GuiPreferences, ClearingWithNothingSavedStillResetsThePrototype)
{
    // Changes the prototype without saving, so the file has nothing to remove. Clearing must still
    // succeed and bring 500 back to 740.
    ASSERT_TRUE(prototypePointer->setPlainValue(135, 500));
    EXPECT_TRUE(instance->clearGuiPreferences());
    EXPECT_DOUBLE_EQ(prototypePointer->getPlainValue(135), 740);
}

// What counts is descent from the registered prototype. A container built separately writes its
// file but leaves the prototype alone, whereas a clone of an instance is still a copy of it, even
// at second hand.
TEST_F(GuiPreferences, OnlyCopiesOfThePrototypeUpdateIt)
{
    const auto otherType = prototypeOf(14);
    ASSERT_TRUE(otherType->setPlainValue(134, 1000));
    ASSERT_TRUE(otherType->saveGuiPreferences());
    EXPECT_EQ(savedText(14, "/x"), "1000");
    EXPECT_DOUBLE_EQ(prototypePointer->getPlainValue(134), 1306) << "another type's container is no copy of it";
    const auto copyOfCopy = instance->clone();
    ASSERT_TRUE(copyOfCopy->setPlainValue(134, 1100));
    ASSERT_TRUE(copyOfCopy->saveGuiPreferences());
    EXPECT_DOUBLE_EQ(prototypePointer->getPlainValue(134), 1100);
}

TEST_F(GuiPreferences, OnceTheFactoryIsGoneSavingUpdatesNothing)
{
    // This destroys the factory and its prototype while the instance lives on. The pointer is set
    // to null because it would dangle, and the instance must save and clear without touching its
    // origin.
    AppContext::get().clear();
    prototypePointer = nullptr;
    ASSERT_TRUE(instance->setPlainValue(134, 1234));
    EXPECT_TRUE(instance->saveGuiPreferences());
    EXPECT_EQ(savedText(16, "/x"), "1234");
    EXPECT_TRUE(instance->clearGuiPreferences());
    EXPECT_EQ(savedText(16, "/x"), "");
}

// Uses no fixture, so no factory is registered and only the file can be updated.
TEST(GuiPreferencesWithoutRegistry, SavingWithoutAFactoryStillWritesTheFile)
{
    const auto container = prototypeOf(16);
    ASSERT_TRUE(container->setPlainValue(134, 1111));
    EXPECT_TRUE(container->saveGuiPreferences());
    EXPECT_EQ(savedText(16, "/x"), "1111");
    // Removes the key again, so that the saved 1111 does not reach a later test.
    EXPECT_TRUE(container->clearGuiPreferences());
}

struct SavedCase {
    const char* name;
    // Pairs of key suffix and text, written to the file as they stand before the container is
    // built.
    std::vector<std::pair<const char*, const char*>> saved;
    std::uint32_t id;
    double expectedDefault;
};

void PrintTo(const SavedCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedPreferenceReading : public ::testing::TestWithParam<SavedCase> {};

TEST_P(SavedPreferenceReading, BecomesTheDefault)
{
    const auto& k = GetParam();
    // Writing the text directly bypasses saveGuiPreferences, which allows forms that saving would
    // not produce, such as "yes".
    for (const auto& [suffix, text] : k.saved)
        ASSERT_TRUE(ConfigReader::getInstance()->setValue(std::string("plugin-specific/plugin-type=16") + suffix, text,
                                                          ConfigSource::Gui));
    const auto c = prototypeOf(16);
    EXPECT_DOUBLE_EQ(defaultOf(*c, k.id), k.expectedDefault);
    // Type 99 has nothing saved here, so equality shows that the saved text did not leak into the
    // built-in values.
    EXPECT_EQ(c->getGuiDefaults(), prototypeOf(99)->getGuiDefaults());
    (void)ConfigReader::getInstance()->removeKey("plugin-specific", ConfigSource::Gui);
}

// A size counts only as a pair: /x alone leaves 1306. A value outside the range is taken as it is,
// so 50000 becomes the default. The two plot switches differ: for draw-plot only 1 means on, but
// for draw-eq-plot 2 is on as well. Text that is not a number counts as unsaved.
INSTANTIATE_TEST_SUITE_P(
    Table, SavedPreferenceReading,
    ::testing::Values(SavedCase{"SizePair", {{"/x", "1200"}, {"/y", "700"}}, 134, 1200},
                      SavedCase{"HalfAPairIsIgnored", {{"/x", "1200"}}, 134, 1306},
                      SavedCase{"MonoPair", {{"/x-mono", "640"}, {"/y-mono", "480"}}, 137, 480},
                      SavedCase{"ClassicPair", {{"/x-classic", "900"}, {"/y-classic", "600"}}, 143, 900},
                      SavedCase{"OutsideTheRange", {{"/x", "50000"}, {"/y", "700"}}, 134, 50000},
                      SavedCase{"Scale", {{"/scaling-factor", "150"}}, 133, 1.5},
                      SavedCase{"DrawPlotOff", {{"/draw-plot", "-1"}}, 138, 0},
                      SavedCase{"DrawPlotTwoIsOff", {{"/draw-plot", "2"}}, 138, 0},
                      SavedCase{"DrawPlotOn", {{"/draw-plot", "1"}}, 138, 1},
                      SavedCase{"DrawPlotUnsaved", {}, 138, 1},
                      SavedCase{"EqPlotTwoIsOn", {{"/draw-eq-plot", "2"}}, 139, 1},
                      SavedCase{"EqPlotOff", {{"/draw-eq-plot", "-1"}}, 139, 0},
                      SavedCase{"UiMode", {{"/ui-mode", "1"}}, 142, 1},
                      SavedCase{"NotANumberIsUnsaved", {{"/ui-mode", "yes"}}, 142, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
