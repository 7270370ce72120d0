// The plug-in selector over the real installer on a temporary home: the
// boxes show what is installed, APPLY follows the rules of a change, and a
// confirmed choice moves the files.
#include "modal_script.h"

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/plugin_selector.h>

#include <host/plugin_installer.h>

#include <test_support/temp_data_folder.h>

#include <wx/msgdlg.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;
using JOX::JOXSAPluginSelector;

constexpr std::uint16_t crestor = 24;
constexpr std::uint16_t meldra = 20;

/// The installer is one per process and finds its folders below HOME when it
/// is first asked, which any test of this program may be the first to do (the
/// frame's tests open the plug-in selector too). So each process of this
/// program gets a home of its own before any of its tests runs.
class TemporaryHome : public testing::Environment {
public:
    void SetUp() override
    {
        folder_ = std::make_unique<vexo::test::TempFolder>();
        ASSERT_EQ(::setenv("HOME", folder_->path().c_str(), 1), 0);
    }
    void TearDown() override { folder_.reset(); }

    static const vexo::test::TempFolder& folder() { return *folder_; }

private:
    static inline std::unique_ptr<vexo::test::TempFolder> folder_;
};

[[maybe_unused]] testing::Environment* const temporaryHome = testing::AddGlobalTestEnvironment(new TemporaryHome);

class PluginSelectorTest : public testing::Test {
protected:
    // Each test starts from the same installed files, with no backup.
    void SetUp() override
    {
        for (const std::string& folder : {home.path() + ".vst3", home.path() + ".vst",
                                          JOX::PluginManager::backupFolder("vst3"),
                                          JOX::PluginManager::backupFolder("vst2")})
            fs::remove_all(folder);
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

    const vexo::test::TempFolder& home = TemporaryHome::folder();
};

TEST_F(PluginSelectorTest, SettingsApplyOnlyARealChangeWithAFormatAndAProduct)
{
    // vtMeldra's bundle waits in the data folder: it can be ticked.
    touch(JOX::PluginManager::backupFolder("vst3") + "vtmeldra_x64.vst3/Contents/x86_64-linux/vtmeldra_x64.so");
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

TEST_F(PluginSelectorTest, ApplyInstallsFromTheDataFolderIntoTheHomesFoldersOrSaysWhyNot)
{
    // The data folder holds vtMeldra's files as an installation leaves them.
    const std::string backup3 = JOX::PluginManager::backupFolder("vst3");
    const std::string backup2 = JOX::PluginManager::backupFolder("vst2");
    touch(backup3 + "vtmeldra_x64.vst3/Contents/x86_64-linux/vtmeldra_x64.so");
    touch(backup2 + "vtmeldra_vst2_x64.so");
    touch(backup2 + "vtmeldra_vst2_x64.libs/libJOXRuntime.so");
    {
        auto* dialog = new JOXSAPluginSelector(nullptr, false);
        EXPECT_FALSE(dialog->productBox(15)->isEnabledFlag()) << "vt52 has no plug-in files to install";
        EXPECT_TRUE(dialog->productBox(meldra)->isEnabledFlag());
        click(dialog->productBox(15));
        EXPECT_FALSE(dialog->productBox(15)->GetValue()) << "a product without files was ticked";
        click(dialog->productBox(meldra));
        ASSERT_TRUE(dialog->confirmButton()->IsEnabled());
        vexo::test::pressButton(dialog->confirmButton());
        dialog->Destroy();
    }
    const std::string home3 = home.path() + ".vst3/Lorvenix/";
    const std::string home2 = home.path() + ".vst/Lorvenix/";
    EXPECT_TRUE(fs::exists(home3 + "vtmeldra_x64.vst3/Contents/x86_64-linux/vtmeldra_x64.so"));
    EXPECT_TRUE(fs::exists(home2 + "vtmeldra_vst2_x64.so"));
    EXPECT_TRUE(fs::exists(home2 + "vtmeldra_vst2_x64.libs/libJOXRuntime.so"));
    EXPECT_FALSE(fs::exists(backup3 + "vtmeldra_x64.vst3")) << "moved, not copied";

    // Back to the data folder, then again into a home whose VST3 folder
    // cannot be made: APPLY says so.
    {
        auto* dialog = new JOXSAPluginSelector(nullptr, false);
        click(dialog->productBox(meldra));
        vexo::test::pressButton(dialog->confirmButton());
        dialog->Destroy();
    }
    ASSERT_TRUE(fs::exists(backup3 + "vtmeldra_x64.vst3"));
    fs::remove_all(home.path() + ".vst3");
    touch(home.path() + ".vst3");
    std::string said;
    auto* dialog = new JOXSAPluginSelector(nullptr, false);
    click(dialog->productBox(meldra));
    click(dialog->formatBox("vst3"));
    wxTEST_DIALOG(vexo::test::pressButton(dialog->confirmButton()),
                  ExpectDialog<wxMessageDialog>(wxID_OK, [&](wxMessageDialog* box) {
                      said = box->GetMessage().utf8_string();
                  }));
    dialog->Destroy();
    EXPECT_NE(said.find("VST3"), std::string::npos) << said;
    EXPECT_NE(said.find(home.path() + ".vst3/Lorvenix/"), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(backup3 + "vtmeldra_x64.vst3")) << "the source stays where it was";
    fs::remove(home.path() + ".vst3");
}

} // namespace
