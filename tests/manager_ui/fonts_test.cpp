// The private fonts: where a font file is found, their registration with
// boot-log lines, and the face fallback.
#include <manager_ui/jox_helper_fonts.h>

#include <core/file/boot_log.h>

#include <test_support/temp_data_folder.h>
#include <test_support_wx/wx_testing.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace JOX;
namespace fs = std::filesystem;

// The program folder is "a/b/c/d/e/f/g/h/bin", so counting upwards "h" is one folder above, "f"
// three and "a" eight. Near.ttf is within reach and Far.ttf lies one folder too high, which pins
// the limit at seven.
TEST(Fonts, FileIsFoundInTheDataFolderOrUpToSevenFoldersAboveTheProgram)
{
    vexo::test::TempFolder tree;
    const fs::path program = fs::path(tree.path()) / "a/b/c/d/e/f/g/h/bin";
    fs::create_directories(program);
    auto put = [](const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "font";
    };
    put(fs::path(tree.path()) / "a/b/c/d/e/f/resources/fonts/Near.ttf");   // three folders above
    put(fs::path(tree.path()) / "a/fonts/Far.ttf");                          // eight folders above
    put(fs::path(tree.path()) / "a/b/c/d/e/f/g/h/JOXSA/resources/fonts/Own.ttf");
    // Data.ttf exists both in the data folder and one folder above the program; the expected path
    // below is the data folder's, so that place wins.
    vexo::test::writeDataFile("fonts/Data.ttf", "font");
    put(fs::path(tree.path()) / "a/b/c/d/e/f/g/h/fonts/Data.ttf");

    EXPECT_EQ(JOXHelper::findFontsFolder("Near.ttf", program.string()).utf8_string(),
              (fs::path(tree.path()) / "a/b/c/d/e/f/resources/fonts/Near.ttf").string());
    // Not found is reported as an empty string, the same answer as for a file that exists nowhere.
    EXPECT_EQ(JOXHelper::findFontsFolder("Far.ttf", program.string()), "");
    EXPECT_EQ(JOXHelper::findFontsFolder("Own.ttf", program.string()).utf8_string(),
              (fs::path(tree.path()) / "a/b/c/d/e/f/g/h/JOXSA/resources/fonts/Own.ttf").string());
    EXPECT_EQ(JOXHelper::findFontsFolder("Data.ttf", program.string()).utf8_string(),
              vexo::test::dataFolder() + "fonts/Data.ttf");
    EXPECT_EQ(JOXHelper::findFontsFolder("Missing.ttf", program.string()), "");
}

TEST(Fonts, DefaultFontsAreRegisteredWithTheirWeightsAndBootLogLines)
{
    // Registration has to run before the log is read, since the lines checked below are the ones
    // it writes.
    const int registered = JOXSAFontsManager::LoadDefaultFont();
    const std::string boot = vexo::test::readTextFile(bootLogPath());
    for (const std::string& file : JOXHelper::defaultFontFiles()) {
        EXPECT_NE(boot.find("[FONT] Loading: " + file), std::string::npos) << file;
        EXPECT_NE(boot.find("[FONT] OK: " + file), std::string::npos) << file;
    }
    // The further weights assembled by the scripts, taken as one folder:
    // each file is registered and says so.
    const fs::path weights =
        fs::path(JOXHelper::findFontsFolder(wxString::FromUTF8(JOXHelper::defaultFontFiles().front())).utf8_string())
            .parent_path() /
        "weights";
    int weightFiles = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(weights)) {
        ++weightFiles;
        const std::string label = "weights/" + entry.path().filename().string();
        // The label is matched up to the line end, so a longer file name that merely starts with
        // this label cannot satisfy the check.
        EXPECT_NE(boot.find("[FONT] Loading: " + label + "\n"), std::string::npos) << label;
        EXPECT_NE(boot.find("[FONT] OK: " + label + "\n"), std::string::npos) << label;
    }
    // An empty or nearly empty folder would let the loop above pass without checking much; this
    // lower bound rules that out.
    EXPECT_GT(weightFiles, 30);
    // The returned number counts each weight file once on top of the 6 others, so with 31 weight
    // files it would have to be 37.
    EXPECT_EQ(registered, 6 + weightFiles);
    // Faces that only the private files bring are usable by name now.
    for (const wxString& face : {JOXHelper::FACE_SPACE_GROTESK, JOXHelper::FACE_MARCELLUS,
                                 JOXHelper::FACE_MATERIAL_SYMBOLS, JOXHelper::FACE_MANROPE})
        EXPECT_EQ(JOXHelper::faceOrFallback(face), face) << face.utf8_string();
    EXPECT_EQ(preferredFaceName(), JOXHelper::FACE_MANROPE);
    const wxFont bold = JOXHelper::makeFont(9, JOXHelper::FACE_SPACE_GROTESK, 700);
    EXPECT_EQ(bold.GetNumericWeight(), 700);
    EXPECT_EQ(bold.GetPointSize(), 9);
    EXPECT_EQ(bold.GetFaceName(), JOXHelper::FACE_SPACE_GROTESK);
}

TEST(Fonts, MissingFacesFallBackAndCaseDoesNotMatter)
{
    EXPECT_EQ(JOXHelper::faceOrFallback("No Such Face Anywhere"), JOXHelper::FACE_NOTO_SANS);
    // The name comes back in the caller's spelling; it is not changed to that of FACE_MANROPE.
    EXPECT_EQ(JOXHelper::faceOrFallback("manrope"), "manrope");
    // The log is read before and after the failed load, so the growth checked at the end belongs
    // to this attempt. A failure leaves the "Loading" line without an "OK" line.
    const std::string boot = vexo::test::readTextFile(bootLogPath());
    EXPECT_TRUE(JOXHelper::loadPrivateFont("NoSuchFont.ttf") == false);
    const std::string after = vexo::test::readTextFile(bootLogPath());
    EXPECT_NE(after.find("[FONT] Loading: NoSuchFont.ttf"), std::string::npos);
    EXPECT_EQ(after.find("[FONT] OK: NoSuchFont.ttf"), std::string::npos);
    EXPECT_GT(after.size(), boot.size());
}

} // namespace
