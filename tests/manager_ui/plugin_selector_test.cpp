// The plug-in selector over the real installer on a temporary home: the
// boxes show what is installed, APPLY follows the rules of a change, and a
// confirmed choice moves the files.
#include "modal_script.h"

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/plugin_selector.h>

#include <host/plugin_installer.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using JOX::JOXSAPluginSelector;

constexpr std::uint16_t crestor = 24;
constexpr std::uint16_t meldra = 20;

class PluginSelectorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The installer's folders follow the home of the process: this
        // test's own, before the installer first looks.
        ASSERT_EQ(::setenv("HOME", home.path().c_str(), 1), 0);
        touch(home.path() + ".vst3/Lorvenix/vtcrestor_x64.vst3/Contents/x86_64-linux/vtcrestor_x64.so");
        touch(home.path() + ".vst/Lorvenix/vtcrestor_vst2_x64.so");
    }
    static void touch(const std::string& path)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "x";
    }
    /// A click on a box, as the user's.
    static void click(JOX::JOXCustomCheckBox* box) { vexo::test::pressMouse(box->box()); }

    vexo::test::TempFolder home;
};

TEST_F(PluginSelectorTest, SettingsApplyOnlyARealChangeWithAFormatAndAProduct)
{
    auto* dialog = new JOXSAPluginSelector(nullptr, false);
    EXPECT_TRUE(dialog->productBox(crestor)->GetValue());
    EXPECT_FALSE(dialog->productBox(meldra)->GetValue());
    EXPECT_TRUE(dialog->formatBox("vst3")->GetValue());
    EXPECT_TRUE(dialog->formatBox("vst2")->GetValue());
    EXPECT_FALSE(dialog->formatBox("aax")->isEnabledFlag());
    EXPECT_FALSE(dialog->formatBox("au")->IsShown());
    EXPECT_EQ(dialog->confirmButton()->labelText(), "APPLY");
    EXPECT_TRUE(dialog->quitButton()->IsShown());

    struct Step {
        const char* name;
        JOX::JOXCustomCheckBox* box;
        bool enabled;
    };
    const Step steps[] = {
        {"nothing changed yet", nullptr, false},
        {"vtMeldra ticked", dialog->productBox(meldra), true},
        {"and unticked again", dialog->productBox(meldra), false},
        {"vtCrestor unticked: no product left", dialog->productBox(crestor), false},
        {"vtCrestor back", dialog->productBox(crestor), false},
        {"VST2 unticked", dialog->formatBox("vst2"), true},
        {"VST3 unticked too: no format left", dialog->formatBox("vst3"), false},
    };
    for (const Step& step : steps) {
        if (step.box != nullptr)
            click(step.box);
        EXPECT_EQ(dialog->confirmButton()->IsEnabled(), step.enabled) << step.name;
    }
    dialog->Destroy();
}

TEST_F(PluginSelectorTest, AConfirmedChoiceMovesTheFilesAndQuitMovesNothing)
{
    {
        auto* dialog = new JOXSAPluginSelector(nullptr, false);
        click(dialog->formatBox("vst2"));
        vexo::test::pressButton(dialog->quitButton());
        dialog->Destroy();
    }
    EXPECT_TRUE(fs::exists(home.path() + ".vst/Lorvenix/vtcrestor_vst2_x64.so")) << "QUIT applies nothing";

    auto* wizard = new JOXSAPluginSelector(nullptr, true);
    EXPECT_EQ(wizard->confirmButton()->labelText(), "NEXT");
    EXPECT_TRUE(wizard->confirmButton()->IsEnabled());
    EXPECT_FALSE(wizard->quitButton()->IsShown());
    EXPECT_TRUE(wizard->formatBox("aax")->isEnabledFlag());
    click(wizard->productBox(crestor));
    vexo::test::pressButton(wizard->confirmButton());
    wizard->Destroy();
    EXPECT_FALSE(fs::exists(home.path() + ".vst3/Lorvenix/vtcrestor_x64.vst3"));
    EXPECT_FALSE(fs::exists(home.path() + ".vst/Lorvenix/vtcrestor_vst2_x64.so"));
    EXPECT_TRUE(fs::exists(JOX::PluginManager::backupFolder("vst3") + "vtcrestor_x64.vst3/Contents/x86_64-linux/"
                                                                     "vtcrestor_x64.so"))
        << "vtCrestor moved to the backup folder";
}

} // namespace
