/*
 * Checks the context menu at two levels: the table that turns a product's item ids into texts, and
 * the controller that adds states to the items and acts on a choice. The first tests build tables
 * of their own. The ContextMenuTest cases share the one table of the process, which accepts its
 * menus once, so installMenus must be the first to fill it. They start a controller, set
 * parameters, read the menu back as text, select items by index and compare the recorded calls.
 * The memory-sync setting has to be in place when a table is initialised.
 */
#include "editor_test_fixture.h"

#include <plugin_controller/default_plugin_menu.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <test_support/temp_data_folder.h>

#include <filesystem>

namespace {

/// The configuration must land in files: the data folder of every process
/// of this program gets its config folder before the first test.
class ConfigFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override { std::filesystem::create_directories(vexo::test::dataFolder() + "config"); }
};

// Registered while static objects are initialised, so the folder exists before the tests run.
// GoogleTest takes ownership of the environment and deletes it; the pointer only gives the call a
// place at namespace scope.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ConfigFolderEnvironment);

using Strings = std::vector<std::string>;
using Menus = std::map<std::uint32_t, std::vector<std::uint32_t>>;
using JOX::DefaultPluginMenu;

/// Sets "core/memory-sync" for the life of the object.
class MemorySync {
public:
    // A table takes the setting over when it is initialised, so an object of this class must exist
    // at that moment; it may go afterwards, as in installMenus.
    explicit MemorySync(bool on)
    {
        EXPECT_TRUE(JOX::ConfigReader::getInstance()->setValue(JOX::ConfigKeys::CoreMemorySync, on ? "1" : "0",
                                                               JOX::ConfigSource::User));
    }
    // Writes "0" rather than the value found by the constructor, so the end of an inner object
    // would also switch the setting off for an outer one.
    ~MemorySync()
    {
        (void)JOX::ConfigReader::getInstance()->setValue(JOX::ConfigKeys::CoreMemorySync, "0",
                                                         JOX::ConfigSource::User);
    }
};

// Starts with its own separator because the block is appended to a menu that ends in "Config Bank
// Setup".
const Strings MemoryItems = {"SEPARATOR", "Memory - write _PRESET_A / _PRESET_B to the hardware",
                             "Memory - write _PRESET_A to the hardware", "Memory - write _PRESET_B to the hardware"};

TEST(PluginMenu, TheProductMenuGetsConfigBankSetupAndWithoutMemorySyncTheMemoryItems)
{
    const Strings product = {"Reset parameters to default", "Save GUI Preferences", "Clear GUI Preferences",
                             "SEPARATOR", "Config Bank Setup"};
    DefaultPluginMenu plain;
    plain.initialize({{0, {8, 9, 10}}});
    Strings expected = product;
    expected.insert(expected.end(), MemoryItems.begin(), MemoryItems.end());
    EXPECT_EQ(plain.getMenuItems(0), expected);
    EXPECT_FALSE(plain.isMemorySync());

    // Created after the first table was initialised, so only the second one sees the setting.
    MemorySync on(true);
    DefaultPluginMenu synced;
    // Key 2 lists nothing but id 8, yet it still gets the separator and "Config Bank Setup"; the
    // save and clear items appear under key 0 because ids 9 and 10 are listed there.
    synced.initialize({{0, {8, 9, 10}}, {2, {8}}});
    EXPECT_TRUE(synced.isMemorySync());
    EXPECT_EQ(synced.getMenuItems(0), product);
    EXPECT_EQ(synced.getMenuItems(2), (Strings{"Reset parameters to default", "SEPARATOR", "Config Bank Setup"}));
}

TEST(PluginMenu, OnlyTheFirstInitialisationCounts)
{
    DefaultPluginMenu menu;
    EXPECT_TRUE(menu.getMenuItems(0).empty()) << "no menus before the product's";
    menu.initialize({{0, {8}}});
    const Strings first = menu.getMenuItems(0);
    // Differs from the first call both in key 0 and by the new key 1, so a replaced menu and a
    // merged one would each be noticed.
    menu.initialize({{0, {9}}, {1, {10}}});
    EXPECT_TRUE(menu.isInitialized());
    EXPECT_EQ(menu.getMenuItems(0), first);
    EXPECT_TRUE(menu.getMenuItems(1).empty());
    EXPECT_TRUE(menu.getMenuItems(7).empty()) << "a key the product did not define";
}

TEST(PluginMenu, IdsWithoutTextShowNothing)
{
    DefaultPluginMenu menu;
    // Ids 20 and 24 have no text and are skipped, so id 8 from the middle becomes the front item
    // and the added separator follows it directly.
    menu.initialize({{1, {20, 8, 24}}});
    const Strings items = menu.getMenuItems(1);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front(), "Reset parameters to default");
    EXPECT_EQ(items[1], "SEPARATOR");
}

TEST(PluginMenu, ItemIdsByExactText)
{
    const DefaultPluginMenu menu;
    struct Case {
        const char* text;
        std::uint32_t id;
    };
    // 24 is the answer for a text without an entry: a different case, an empty string and a
    // trailing blank each miss. 0 is a real id ("Copy Current Preset"), so it cannot be read as
    // "not found".
    for (const Case c : {Case{"SEPARATOR", 25}, Case{"GUI:", 13}, Case{"gui:", 24}, Case{"", 24},
                         Case{"GUI: ", 24}, Case{"Copy Current Preset", 0}, Case{"200%", 19},
                         Case{"Copy Channel 2 -> Channel 1", 22}, Case{"Config Bank Setup", 23}})
        EXPECT_EQ(menu.getItemId(c.text), c.id) << "'" << c.text << "'";
}

TEST(PluginMenu, OneTablePerLibrary)
{
    EXPECT_EQ(DefaultPluginMenu::getInstance(), DefaultPluginMenu::getInstance());
}

/// The product's menus of these tests (with memory sync, so that each menu
/// ends with a separator and "Config Bank Setup"): a mono view with the
/// scale items, the stereo menu with every item the controller handles, and
/// the stereo single menu with ids that have no text.
void installMenus()
{
    // Must live through initialize(). Its destructor switches the setting off on return, but the
    // table keeps what it took, so later menus still come without the memory items.
    MemorySync on(true);
    // Runs before each ContextMenuTest; after the first time in a process the call changes
    // nothing. Key 0 serves the mono view, 1 stereo and 2 stereo single.
    DefaultPluginMenu::getInstance()->initialize(Menus{
        {0, {14, 15, 16, 17, 18, 19, 8, 25}},
        {1, {1, 11, 12, 25, 13, 14, 15, 16, 17, 18, 19, 25, 8}},
        {2, {9, 20, 24, 10}},
    });
    // Fails if the table had been filled without memory sync, as the memory items would then spoil
    // the expected lists. ASSERT_TRUE needs a void function and returns from this one only, not
    // from the test.
    ASSERT_TRUE(DefaultPluginMenu::getInstance()->isMemorySync()) << "another table was installed first";
}

// A separator from the table prints as "--SEPARATOR", the one before the version as a bare "--"
// because its text is empty. The states of a separator are not shown.
std::string describe(const JOX::MenuItem& item)
{
    if (item.separator)
        return "--" + item.text;
    return item.text + (item.enabled ? "" : " [disabled]") + (item.checked ? " [checked]" : "");
}

const std::string Version = "Version: 19.0.5973 [disabled]";

class ContextMenuTest : public vexo::test::EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        installMenus();
    }
    Strings menu(bool mono)
    {
        Strings out;
        for (const auto& item : host->getMenuItems(mono))
            out.push_back(describe(item));
        return out;
    }
    /// The index of an item text in the menu.
    std::uint32_t indexOf(const std::string& text, bool mono)
    {
        // The index counts separators too and holds only for the same view and the same menu
        // contents, so it is looked up right before the selection.
        const auto items = host->getMenuItems(mono);
        for (std::uint32_t i = 0; i < items.size(); ++i)
            if (items[i].text == text)
                return i;
        ADD_FAILURE() << text << " is not in the menu";
        // Lies beyond the menus used here, so a selection made with it is rejected instead of
        // hitting another item.
        return 999;
    }
};

TEST_F(ContextMenuTest, ItemsShowTheirStates)
{
    start(JOX::PluginType::Stereo);
    // Only the output meters are switched off. The input meters and the scale 1.0 keep their start
    // values, hence the marks on "Input Meters" and "100%".
    setPlain(JOX::ParamIds::MetersOut, 0);
    const Strings expected = {"Paste Current Preset [disabled]", "Input Meters [checked]", "Output Meters",
                              "--SEPARATOR", "GUI: [disabled]", "75%", "100% [checked]", "125%", "150%", "175%",
                              "200%", "--SEPARATOR", "Reset parameters to default", "--SEPARATOR",
                              "Config Bank Setup", "--", Version};
    EXPECT_EQ(menu(false), expected);

    host->copiedPreset = true;
    setPlain(JOX::ParamIds::MetersIn, 0);
    setPlain(JOX::ParamIds::MetersOut, 1);
    setPlain(JOX::ParamIds::GuiScale, 1.75);
    const Strings changed = menu(false);
    EXPECT_EQ(changed[0], "Paste Current Preset");
    EXPECT_EQ(changed[1], "Input Meters");
    EXPECT_EQ(changed[2], "Output Meters [checked]");
    // Positions follow the list above: "75%" is at 5, so "100%" is at 6 and "175%" at 9. The old
    // mark must go when the new one appears.
    EXPECT_EQ(changed[6], "100%");
    EXPECT_EQ(changed[9], "175% [checked]");

    // 1.1 lies between 100% and 125% and matches neither. Ids 14 to 19 are the six scale items;
    // the limits keep the meter items, which may be checked, out of the check.
    setPlain(JOX::ParamIds::GuiScale, 1.1);
    for (const auto& item : host->getMenuItems(false))
        EXPECT_FALSE(item.checked && item.id >= 14 && item.id <= 19) << item.text << ": no scale item is current";
}

TEST_F(ContextMenuTest, TheMenuKeyFollowsTheTypeAndTheView)
{
    struct Case {
        const char* name;
        int type;
        bool mono;
        Strings expected;
    };
    // Two separators stand in a row: key 0 ends with its own id 25, and the table adds another
    // before "Config Bank Setup".
    const Strings monoView = {"75%", "100% [checked]", "125%", "150%", "175%", "200%", "Reset parameters to default",
                              "--SEPARATOR", "--SEPARATOR", "Config Bank Setup", "--", Version};
    const Strings stereoSingle = {"Save GUI Preferences", "Clear GUI Preferences", "--SEPARATOR",
                                  "Config Bank Setup", "--", Version};
    // A mono view of a stereo instance and a mono instance both lead to key 0. Where the type has
    // no menu, the separator and the version line are still shown.
    for (const Case& c : {Case{"mono view of a stereo instance", JOX::PluginType::Stereo, true, monoView},
                          Case{"mono instance", JOX::PluginType::Mono, false, monoView},
                          Case{"stereo single ignores the view", JOX::PluginType::StereoSingle, true, stereoSingle},
                          Case{"no menu for the type", JOX::PluginType::QuadChannel, false, {"--", Version}}}) {
        start(c.type);
        EXPECT_EQ(menu(c.mono), c.expected) << c.name;
    }
}

TEST_F(ContextMenuTest, MirrorModeLeavesOutConfigBankSetupAndTheSeparatorBeforeIt)
{
    start(JOX::PluginType::Stereo);
    host->_mirrorMode = true;
    const Strings stereo = menu(false);
    ASSERT_GE(stereo.size(), 3U);
    EXPECT_EQ(stereo[stereo.size() - 3], "Reset parameters to default");
    EXPECT_EQ(stereo[stereo.size() - 2], "--");
    EXPECT_EQ(stereo.back(), Version);

    // The mono view's own last separator is left at the end: dropped.
    const Strings mono = menu(true);
    // Without the added pair, key 0 would end in its own id 25. That one is dropped as well, or it
    // would stand next to the separator before the version.
    EXPECT_EQ(mono, (Strings{"75%", "100% [checked]", "125%", "150%", "175%", "200%", "Reset parameters to default",
                             "--", Version}));
    EXPECT_TRUE(logged(JOX::LogLevel::Trace, "Menu item ignored as it is separator as last position."));
}

TEST_F(ContextMenuTest, ChoosingAnItem)
{
    start(JOX::PluginType::Stereo);
    // Registering is itself recorded, as a rescale, so the record is emptied before the first
    // case.
    host->registerNotifyManager(editor.get());
    (void)taken();
    struct Case {
        std::string text;
        int result;
        Strings calls;
    };
    // A choice that takes effect is recorded as "human 1010" and the item's id: 11 for "Input
    // Meters", 17 for "150%", 8 for the reset. Ignored items return 0 as well, so only the
    // recorded calls tell the two apart. "Config Bank Setup" returns 2 and sends nothing.
    for (const Case& c : {Case{"Paste Current Preset", 0, {}}, // disabled
                          Case{"Input Meters", 0, {"human 1010 11"}},
                          Case{"GUI:", 0, {}},
                          Case{"100%", 0, {}}, // already the scale
                          Case{"150%", 0, {"validSize 1200 600", "human 1010 17"}},
                          Case{"Reset parameters to default", 0, {"human 1010 8"}},
                          Case{"Config Bank Setup", 2, {}},
                          Case{"Version: 19.0.5973", 0, {}}}) { // disabled
        EXPECT_EQ(host->onMenuItemSelected(indexOf(c.text, false), false), c.result) << c.text;
        EXPECT_EQ(taken(), c.calls) << c.text;
    }
    // Position 3 of the stereo menu comes right after the paste item and the two meter items.
    EXPECT_EQ(host->onMenuItemSelected(3, false), 0) << "a separator";
    EXPECT_TRUE(taken().empty());
    EXPECT_TRUE(logged(JOX::LogLevel::Trace, "Scale 1 is already set - menu item ignored."));

    // The paste item was ignored in the loop because no preset had been copied; now it sends its
    // id, 1.
    host->copiedPreset = true;
    EXPECT_EQ(host->onMenuItemSelected(0, false), 0);
    EXPECT_EQ(taken(), (Strings{"human 1010 1"}));

    EXPECT_EQ(host->onMenuItemSelected(99, false), -1);
    EXPECT_TRUE(taken().empty());
    EXPECT_TRUE(logged(JOX::LogLevel::Error, "Wrong menu index - index: 99, vectorSize: 17, ex: "));
}

TEST_F(ContextMenuTest, AScaleChangeAsksTheEditorForTheScaledSize)
{
    struct Case {
        const char* name;
        bool mono;
        double uiMode;
        double current;
        const char* item;
        Strings calls;
    };
    // The size asked for is the editor's size divided by the current scale, times the chosen one.
    // Standard stereo starts from 800 x 400: at 125%, choosing 200% gives 800 / 1.25 * 2 = 1280 by
    // 640; at 200%, choosing 75% gives 300 by 150. A current scale of 0 counts as 1, which avoids
    // the division by zero.
    for (const Case& c : {
             Case{"standard", false, 0, 1.0, "150%", {"validSize 1200 600", "human 1010 17"}},
             Case{"standard mono", true, 0, 1.0, "150%", {"validSize 750 450", "human 1010 17"}},
             Case{"classic", false, 1, 1.0, "150%", {"validSize 1500 900", "human 1010 17"}},
             Case{"classic mono", true, 1, 1.0, "150%", {"validSize 1050 750", "human 1010 17"}},
             Case{"from 125%", false, 0, 1.25, "200%", {"validSize 1280 640", "human 1010 19"}},
             Case{"from 200% down", false, 0, 2.0, "75%", {"validSize 300 150", "human 1010 14"}},
             Case{"no usable current scale", false, 0, 0.0, "150%", {"validSize 1200 600", "human 1010 17"}},
         }) {
        start(JOX::PluginType::Stereo);
        host->registerNotifyManager(editor.get());
        setPlain(JOX::ParamIds::UiMode, c.uiMode);
        // Both parameters are set before the record is emptied, so it holds only what the choice
        // causes.
        setPlain(JOX::ParamIds::GuiScale, c.current);
        (void)taken();
        EXPECT_EQ(host->onMenuItemSelected(indexOf(c.item, c.mono), c.mono), 0) << c.name;
        EXPECT_EQ(taken(), c.calls) << c.name;
    }
}

TEST_F(ContextMenuTest, ARefusedOrImpossibleSizeKeepsTheScale)
{
    start(JOX::PluginType::Stereo);
    // Result 1 tells a failed size request from an ignored item, which gives 0.
    EXPECT_EQ(host->onMenuItemSelected(indexOf("150%", false), false), 1) << "no editor to take the size";
    EXPECT_TRUE(taken().empty());

    host->registerNotifyManager(editor.get());
    editor->acceptSize = false;
    (void)taken();
    EXPECT_EQ(host->onMenuItemSelected(indexOf("150%", false), false), 1);
    // No "human 1010 17" follows: the size is asked for first, and a refusal keeps the scale from
    // being sent.
    EXPECT_EQ(taken(), (Strings{"validSize 1200 600"}));
}

} // namespace
