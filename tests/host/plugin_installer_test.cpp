// The plug-in installer on a temporary home: install folders, the scan of
// what is installed, and the moves between the backup and install folders.
#include <host/plugin_installer.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using JOX::PluginManager;
using vexo::test::readTextFile;

// Parent folders are made first because an ofstream creates none itself. The stream is a
// temporary, so the file is flushed and closed before the function returns, and a file that
// already exists is replaced.
void touch(const std::string& path, const std::string& content = "x")
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << content;
}

/// A bundle with its shared object and a carried library.
void bundle(const std::string& path)
{
    // The two files carry different text, so a test that reads them after a move can tell that
    // each arrived under its own name.
    touch(path + "/Contents/x86_64-linux/lib.so", "code");
    touch(path + "/Contents/x86_64-linux/libframe_view.so", "window");
}

// Each test gets a new fixture and so a new home folder. No separator is put between home.path()
// and the folder names, so the path has to end in one for the install folders to lie inside the
// temporary home.
class Installer : public testing::Test {
protected:
    std::string vst3() const { return home.path() + ".vst3/Lorvenix/"; }
    std::string vst2() const { return home.path() + ".vst/Lorvenix/"; }
    vexo::test::TempFolder home;
};

TEST_F(Installer, FoldersFollowTheHomeAndTheOverrideFile)
{
    PluginManager installer(home.path());
    // The whole map is compared, so an extra key fails the test as surely as a wrong folder would.
    EXPECT_EQ(installer.installFolders(),
              (std::map<std::string, std::string>{{"vst2", vst2()}, {"vst3", vst3()}}))
        << "no AAX folder: that format stays inactive";
    // The first line that is not empty names the folder and a slash is added: the blank line is
    // skipped, "/opt/vst" becomes "/opt/vst/" and "second" is ignored.
    vexo::test::writeDataFile("config/vst2x64location.txt", "\n/opt/vst\nsecond\n");
    EXPECT_EQ(PluginManager(home.path()).installFolders().at("vst2"), "/opt/vst/");
    vexo::test::writeDataFile("config/vst2x64location.txt", "/opt/vst/\n");
    // The slash is added without looking at the end of the line, hence the double one here.
    EXPECT_EQ(PluginManager(home.path()).installFolders().at("vst2"), "/opt/vst//");
    // This installer answered before the override file was written and still gives the home
    // folder; only the ones constructed later took the override. The last argument picks the
    // install folder when true and the data folder's plugins tree when false. Product 24 has two
    // files in VST2 but one in VST3.
    EXPECT_EQ(installer.getPluginPaths("vst2", 24, true),
              (std::vector<std::string>{vst2() + "vtcrestor_vst2_x64.so", vst2() + "vtcrestor_stereo_vst2_x64.so"}));
    EXPECT_EQ(installer.getPluginPaths("vst3", 24, false),
              std::vector<std::string>{vexo::test::dataFolder() + "plugins/x64/vst3/vtcrestor_x64.vst3"});
    EXPECT_TRUE(installer.getPluginPaths("aax", 24, true).empty());
}

// Without a home folder the per-user folders are unknown: nothing goes to a
// shared folder in their place, only to a VST2 folder the override names.
TEST_F(Installer, WithoutAHomeOnlyTheOverrideFolderIsKnown)
{
    EXPECT_TRUE(PluginManager("").installFolders().empty());
    // The override is written without a line end here, and must be read all the same.
    vexo::test::writeDataFile("config/vst2x64location.txt", home.path() + "vst2");
    PluginManager installer("");
    EXPECT_EQ(installer.installFolders(), (std::map<std::string, std::string>{{"vst2", home.path() + "vst2/"}}));
    bundle(PluginManager::backupFolder("vst3") + "vtcrestor_x64.vst3");
    installer.refreshScan();
    // Only the VST3 format is asked for, so one sentence comes back for it, while VST2, switched
    // off, adds none.
    EXPECT_EQ(installer.applyChanges({{"vst3", true}, {"vst2", false}}, {{24, true}}),
              std::vector<std::string>{"VST3: no per-user plug-in folder is known (the program found no home folder)"})
        << "the user is told why nothing was installed";
    EXPECT_TRUE(installer.getPluginPaths("vst3", 24, true).empty());
    EXPECT_TRUE(fs::exists(PluginManager::backupFolder("vst3") + "vtcrestor_x64.vst3/Contents/x86_64-linux/lib.so"))
        << "a format without a folder keeps its files where they are";
}

TEST_F(Installer, AProductCountsWhenPresentInEveryFormatHoldingAny)
{
    bundle(vst3() + "vtcrestor_x64.vst3");
    bundle(vst3() + "VTMELDRA_x64.vst3");
    touch(vst3() + "old_vtcrestor_x64.vst3");
    touch(vst2() + "vtcrestor_vst2_x64.so");
    PluginManager installer(home.path());
    installer.refreshScan();
    EXPECT_EQ(installer.getFormatSelection(), (std::map<std::string, bool>{{"vst2", true}, {"vst3", true}}));
    // The map lists products whether or not they are installed, so its size does not depend on the
    // files made above.
    const auto installed = installer.scanInstalledProducts();
    ASSERT_EQ(installed.size(), 16u);
    // Product 24 has a file in both folders. Product 20 is only in the VST3 folder, and since the
    // VST2 folder holds something, its absence there makes it count as not installed.
    for (const auto& [type, state] : installed)
        EXPECT_EQ(state, type == 24) << type << ": only vtCrestor is in both formats";
    const auto inVst3 = installer.getFormatProductStates("vst3");
    EXPECT_TRUE(inVst3.at(20)) << "upper-case names match";
    EXPECT_FALSE(inVst3.at(11));
    EXPECT_TRUE(installer.getFormatProductStates("aax").at(11)) << "a format never scanned holds everything";

    fs::remove_all(home.path() + ".vst");
    installer.refreshScan();
    EXPECT_TRUE(installer.scanInstalledProducts().at(20)) << "an empty format does not count against a product";
    // With every format empty there is none left to count against a product, yet the answer must
    // be false and not true for all.
    fs::remove_all(home.path() + ".vst3");
    installer.refreshScan();
    for (const auto& [type, state] : installer.scanInstalledProducts())
        EXPECT_FALSE(state) << type;
}

TEST_F(Installer, InstallMovesFromTheBackupAndRemovalMovesBack)
{
    const std::string backup3 = PluginManager::backupFolder("vst3");
    const std::string backup2 = PluginManager::backupFolder("vst2");
    bundle(backup3 + "vtcrestor_x64.vst3");
    touch(backup2 + "vtcrestor_vst2_x64.so", "vst2 code");
    // The libraries sit in a folder named after the plug-in file, with .libs in place of .so; that
    // shared stem ties the two together when they move.
    touch(backup2 + "vtcrestor_vst2_x64.libs/libJOXRuntime.so", "runtime");
    PluginManager installer(home.path());
    installer.refreshScan();
    // The format without a folder and the removal of product 20, which has no file, must not stop
    // the moves of product 24.
    installer.applyChanges({{"vst3", true}, {"vst2", true}, {"aax", true}}, {{24, true}, {20, false}});

    EXPECT_EQ(readTextFile(vst3() + "vtcrestor_x64.vst3/Contents/x86_64-linux/lib.so"), "code");
    EXPECT_EQ(readTextFile(vst3() + "vtcrestor_x64.vst3/Contents/x86_64-linux/libframe_view.so"), "window");
    EXPECT_EQ(readTextFile(vst2() + "vtcrestor_vst2_x64.so"), "vst2 code");
    EXPECT_EQ(readTextFile(vst2() + "vtcrestor_vst2_x64.libs/libJOXRuntime.so"), "runtime")
        << "the file's libraries move with it";
    // The backup has to be empty afterwards: a copy left behind would be in the way when the
    // removal below moves the files back.
    EXPECT_FALSE(fs::exists(backup3 + "vtcrestor_x64.vst3"));
    EXPECT_FALSE(fs::exists(backup2 + "vtcrestor_vst2_x64.so"));
    EXPECT_FALSE(fs::exists(backup2 + "vtcrestor_vst2_x64.libs"));

    // The files have moved since the last scan, so the state is read anew before it is checked and
    // before the next change is applied.
    installer.refreshScan();
    EXPECT_TRUE(installer.scanInstalledProducts().at(24));
    // Switching the product off is enough to send its files back, even in VST3, which stays
    // selected.
    installer.applyChanges({{"vst3", true}, {"vst2", false}}, {{24, false}});
    EXPECT_EQ(readTextFile(backup3 + "vtcrestor_x64.vst3/Contents/x86_64-linux/lib.so"), "code");
    EXPECT_EQ(readTextFile(backup2 + "vtcrestor_vst2_x64.libs/libJOXRuntime.so"), "runtime");
    EXPECT_FALSE(fs::exists(vst3() + "vtcrestor_x64.vst3"));
    EXPECT_FALSE(fs::exists(vst2() + "vtcrestor_vst2_x64.so"));
    installer.refreshScan();
    EXPECT_FALSE(installer.scanInstalledProducts().at(24));
}

TEST_F(Installer, AFailedCopyKeepsTheSource)
{
    const std::string backup2 = PluginManager::backupFolder("vst2");
    touch(backup2 + "vtcrestor_vst2_x64.so", "new");
    touch(vst2() + "vtcrestor_vst2_x64.so", "already there");
    touch(vst3() + "unrelated_x64.vst3");
    PluginManager installer(home.path());
    installer.refreshScan();
    // vtCrestor counts as present in vst2 already: ask for a removal of a
    // product that is not there instead, and an install over a file.
    const auto refused = installer.moveProductFiles("vst2", 24, true);
    ASSERT_EQ(refused.size(), 1u) << "one file, one sentence";
    // Searching with rfind from position 0 tests that the sentence starts with this text; whatever
    // follows the folder is left open.
    EXPECT_EQ(refused[0].rfind("vtCrestor VST2: " + backup2 + "vtcrestor_vst2_x64.so could not be copied to " + vst2(), 0),
              0u)
        << refused[0];
    EXPECT_EQ(readTextFile(backup2 + "vtcrestor_vst2_x64.so"), "new") << "a file is never copied over another";
    EXPECT_EQ(readTextFile(vst2() + "vtcrestor_vst2_x64.so"), "already there");
    // The two directions treat a missing file differently: a removal has nothing to do and reports
    // nothing, while the install below must report one sentence.
    EXPECT_TRUE(installer.moveProductFiles("vst3", 20, false).empty()) << "nothing to move back is no failure";
    EXPECT_FALSE(fs::exists(PluginManager::backupFolder("vst3") + "vtmeldra_x64.vst3"));
    const auto missing = installer.moveProductFiles("vst3", 20, true);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("no plug-in file to install"), std::string::npos) << missing[0];

    // This deletes the backup copy "new" too, so the target name is free again, and the text read
    // at the end can only have come from the install folder.
    installer.removePluginsFolder();
    EXPECT_FALSE(fs::exists(vexo::test::dataFolder() + "plugins"));
    installer.refreshScan();
    installer.applyChanges({{"vst2", true}}, {{24, false}});
    EXPECT_EQ(readTextFile(backup2 + "vtcrestor_vst2_x64.so"), "already there")
        << "removal works again after the backup tree was deleted";
}

} // namespace
