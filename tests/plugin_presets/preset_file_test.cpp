// Preset text files: the bytes written, the three readers, the save check
// and the protections of the file against its own texts.
#include "golden_chunks.h"

#include <core/file/file_helpers.h>
#include <plugin_presets/preset_parser.h>
#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <locale>

namespace {

using namespace JOX;
using namespace vexo::test;

// Folder name under "presets/" that the helpers and most calls below share, so a file written by
// hand lands where PresetParser looks for it.
constexpr const char* Plugin = "vtTest";

// Spells out the expected layout by hand, presets/<plugin>/<category>/<name>.jxf under the data
// folder. Saving through PresetParser and reading through this path therefore also checks where
// the file is put.
std::string presetPath(const std::string& name, const std::string& category)
{
    return dataFolder() + "presets/" + Plugin + "/" + category + "/" + name + ".jxf";
}

/// Writes a preset file with `text` as content; returns its path.
std::string writePreset(const std::string& text, const std::string& name = "P", const std::string& category = "Cat")
{
    // This relative path has to match the one presetPath() builds, because the returned path is
    // what the tests open afterwards.
    writeDataFile(std::string("presets/") + Plugin + "/" + category + "/" + name + ".jxf", text);
    return presetPath(name, category);
}

/// A one-channel container with values 0.1 and 1 in its current configuration.
class PresetFile : public ::testing::Test {
protected:
    // Runs after the container member has been built, and again for each test, so a channel name
    // or value changed in one test does not reach the next.
    void SetUp() override
    {
        // The plugin folder must exist first: the save check creates only the category level below
        // it and refuses a plugin whose folder is missing.
        std::filesystem::create_directories(dataFolder() + "presets/" + Plugin);
        container->setParameterValue(0, 0.1);
        container->setParameterValue(1, 1.0);
        container->setChannelName(0, "Main");
    }
    // Supplies parameters 0 and 1 and one channel. SetUp then gives both parameters values that
    // differ from their default of 0.
    std::unique_ptr<ParamContainer> container = goldenContainer();
};

// Compares the whole text, so section order, line ends and the 15 decimals are all fixed. Empty
// author and notes produce no AUTHOR or NOTES line at all.
TEST_F(PresetFile, IsWrittenInTheFileLayout)
{
    ASSERT_TRUE(PresetParser::savePreset("Warm", "Vocals", "", "", Plugin, *container));
    EXPECT_EQ(readTextFile(presetPath("Warm", "Vocals")), "[HEADER]\n"
                                                          "VERSION:1\n"
                                                          "NORMALIZED:YES\n"
                                                          "FACTORY:NO\n"
                                                          "VEXO_VERSION:19.0.5973\n"
                                                          "[CHANNELS]\n"
                                                          "0:Main\n"
                                                          "[PARAMETERS]\n"
                                                          "0:0.100000000000000\n"
                                                          "1:1.000000000000000\n");
}

// A line break inside a text would start a new line in the file, which the readers could take for
// a key or a section marker. Dropping CR and LF keeps each text on its own line:
// "Ann\nFACTORY:YES" becomes the single line "AUTHOR:AnnFACTORY:YES".
TEST_F(PresetFile, WritesAuthorAndNotesWithoutTheirLineBreaks)
{
    container->setChannelName(0, "A\r\n[PARAMETERS]\n0:0.9");
    ASSERT_TRUE(PresetParser::savePreset("Warm", "Vocals", "Ann\nFACTORY:YES", "two\r\nlines", Plugin, *container));
    EXPECT_EQ(readTextFile(presetPath("Warm", "Vocals")), "[HEADER]\n"
                                                          "VERSION:1\n"
                                                          "NORMALIZED:YES\n"
                                                          "FACTORY:NO\n"
                                                          "VEXO_VERSION:19.0.5973\n"
                                                          "AUTHOR:AnnFACTORY:YES\n"
                                                          "NOTES:twolines\n"
                                                          "[CHANNELS]\n"
                                                          "0:A[PARAMETERS]0:0.9\n"
                                                          "[PARAMETERS]\n"
                                                          "0:0.100000000000000\n"
                                                          "1:1.000000000000000\n");
    // Reads the file back to show the effect: the line splits at its first colon into AUTHOR and
    // "AnnFACTORY:YES", so the real FACTORY:NO line decides the flag.
    PresetInfo info;
    ASSERT_TRUE(PresetParser::readHeader(presetPath("Warm", "Vocals"), "Vocals", info));
    EXPECT_FALSE(info.factory);
}

TEST_F(PresetFile, ReadsBackWhatWasWritten)
{
    // Colons in the channel name and in the notes check that savePreset keeps them and that the
    // readers split only at the first one.
    container->setChannelName(0, "L:R");
    ASSERT_TRUE(PresetParser::savePreset("Warm", "Vocals", "Ann", "a:b", Plugin, *container));
    const std::string path = presetPath("Warm", "Vocals");
    PresetInfo info;
    ASSERT_TRUE(PresetParser::readHeader(path, "Vocals", info));
    // The file text holds neither name nor category, so "Warm" and "Vocals" can only come from the
    // path and the category passed to readHeader.
    EXPECT_EQ(info, (PresetInfo{false, true, "Warm", "Vocals", "Ann", "a:b", "19.0.5973"}));
    std::map<std::uint32_t, double> values;
    ASSERT_TRUE(PresetParser::readParameters(path, "Vocals", values));
    // Exact comparison of doubles works here because "0.100000000000000" parses to the same double
    // as the literal 0.1.
    EXPECT_EQ(values, (std::map<std::uint32_t, double>{{0, 0.1}, {1, 1.0}}));
    std::map<std::uint32_t, std::string> names;
    ASSERT_TRUE(PresetParser::readChannels(path, "Vocals", names));
    EXPECT_EQ(names, (std::map<std::uint32_t, std::string>{{0, "L:R"}})) << "split at the first ':'";
}

// German number format uses a decimal comma. The C locale governs functions such as printf and
// strtod, the global C++ locale governs newly made streams, so both are switched to cover either
// way of formatting.
TEST_F(PresetFile, NumbersDoNotFollowTheProcessLocale)
{
    // Checked before anything else because the std::locale constructor below throws when the
    // locale is missing. A failed setlocale leaves the current locale as it was.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed";
    const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
    container->setParameterValue(0, 0.25);
    // The results are only stored here and asserted after the locales are restored. A failing
    // ASSERT returns from the test at once and would leave the German locale active for the tests
    // that follow.
    const bool saved = PresetParser::savePreset("Komma", "Test", "", "", Plugin, *container);
    std::map<std::uint32_t, double> values;
    const bool read = PresetParser::readParameters(presetPath("Komma", "Test"), "Test", values);
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(saved);
    ASSERT_TRUE(read);
    // The round trip alone is not enough: a comma both written and read would still give 0.25.
    // Searching the text for the point rules that out.
    EXPECT_NE(readTextFile(presetPath("Komma", "Test")).find("\n0:0.250000000000000\n"), std::string::npos);
    EXPECT_EQ(values, (std::map<std::uint32_t, double>{{0, 0.25}, {1, 1.0}}));
}

// Unlike savePreset, which keeps "a:b" in the notes, savePresetAs also strips colons. "Wa:rm" is
// stored as "Warm" and "Voc\nals" as "Vocals", so the file is looked up under the reduced names.
TEST_F(PresetFile, SavesTheDialogsTextsWithoutLineBreaksAndColons)
{
    auto result = std::make_shared<PresetSaveAsResult>(
        PresetSaveAsResult{"Wa:rm", "Voc\nals", std::nullopt, std::string("x:y\r\n")});
    ASSERT_TRUE(PresetParser::savePresetAs(result, Plugin, *container));
    PresetInfo info;
    ASSERT_TRUE(PresetParser::readHeader(presetPath("Warm", "Vocals"), "Vocals", info));
    EXPECT_EQ(info.notes, "xy");
    // An author left as nullopt is accepted and reads back as empty, whereas a null result or a
    // missing name below makes the save fail.
    EXPECT_EQ(info.author, "");
    EXPECT_FALSE(PresetParser::savePresetAs(nullptr, Plugin, *container));
    EXPECT_FALSE(PresetParser::savePresetAs(std::make_shared<PresetSaveAsResult>(
                                                PresetSaveAsResult{std::nullopt, "Vocals", "", ""}),
                                            Plugin, *container));
}

// The save check ------------------------------------------------------------------

class ForbiddenCharacter : public ::testing::TestWithParam<char> {};

// Runs once per character in PresetParser::forbiddenCharacters, placed at the end of an otherwise
// valid text such as "ab.".
TEST_P(ForbiddenCharacter, IsRefusedInNameAndCategory)
{
    // This suite does not derive from PresetFile, so it has to create the plugin folder itself.
    // Without it the accepted name at the end would be refused as well.
    std::filesystem::create_directories(dataFolder() + "presets/" + Plugin);
    const std::string text = std::string("ab") + GetParam();
    EXPECT_FALSE(PresetParser::canBeSaved(text, "Cat", Plugin));
    EXPECT_FALSE(PresetParser::canBeSaved("Name", text, Plugin));
    // The refusal must come before the category folder is created, otherwise a rejected category
    // would leave a folder behind.
    EXPECT_FALSE(std::filesystem::exists(PresetParser::getCategoryFolder(Plugin, text)));
    // Counterpart to the refusals: punctuation outside the forbidden set, including spaces, quotes
    // and brackets, must still pass.
    EXPECT_TRUE(PresetParser::canBeSaved("ab-_ '+=,[]{}", "Cat", Plugin));
}

// Test names may contain only letters, digits and underscores, so the character code is used: '.'
// gives "Code46". Names must also be unique, so a character listed twice would clash.
INSTANTIATE_TEST_SUITE_P(All21, ForbiddenCharacter,
                         ::testing::ValuesIn(std::string(PresetParser::forbiddenCharacters)),
                         [](const auto& info) { return "Code" + std::to_string(int(info.param)); });

// Positions count from zero: in "a.b" the dot is at 1. The capture has to exist before the check
// runs, or the message is missed.
TEST_F(PresetFile, LogsTheFirstForbiddenCharacter)
{
    LogCapture log;
    EXPECT_FALSE(PresetParser::canBeSaved("a.b", "Cat", Plugin));
    EXPECT_TRUE(log.has(1, "The first non-acceptible character is . at position 1"));
}

// canBeSaved has to find out whether a file can be written without leaving traces: an existing
// preset keeps its content and a new name leaves no file. The one lasting effect allowed is the
// category folder.
TEST_F(PresetFile, TheCheckChangesAndCreatesNoFile)
{
    const std::string existing = writePreset("[HEADER]\nAUTHOR:kept\n", "Old", "Cat");
    EXPECT_TRUE(PresetParser::canBeSaved("Old", "Cat", Plugin));
    EXPECT_EQ(readTextFile(existing), "[HEADER]\nAUTHOR:kept\n");
    EXPECT_TRUE(PresetParser::canBeSaved("New", "Cat", Plugin));
    EXPECT_FALSE(std::filesystem::exists(presetPath("New", "Cat")));
    EXPECT_TRUE(PresetParser::canBeSaved("New", "Fresh", Plugin));
    EXPECT_TRUE(std::filesystem::is_directory(PresetParser::getCategoryFolder(Plugin, "Fresh")))
        << "the category folder is made";
    EXPECT_FALSE(PresetParser::canBeSaved("New", "Fresh", "NoSuchPlugin")) << "only one folder level is made";
}

// A regular file occupies the path of the category folder, so the folder can neither be created
// nor used. The check and the save itself must both report this.
TEST_F(PresetFile, ACategoryThatIsNoFolderCannotBeSaved)
{
    writeDataFile(std::string("presets/") + Plugin + "/Blocked", "a file where a folder belongs");
    EXPECT_FALSE(PresetParser::canBeSaved("Name", "Blocked", Plugin));
    EXPECT_FALSE(PresetParser::savePreset("Name", "Blocked", "", "", Plugin, *container));
}

// Overwriting must be all or nothing: if the new content cannot be written completely, the
// previous preset stays readable.
TEST_F(PresetFile, ATruncatedWriteIsAFailureAndKeepsTheOldFile)
{
    const std::string old = writePreset("[HEADER]\nAUTHOR:old\n", "Warm", "Vocals");
    bool saved = true;
    {
        // The header lines up to and including VEXO_VERSION already take 68 bytes, so 64 cuts the
        // new file inside its header. The block ends the limit before the results are checked.
        const FileSizeLimit limit(64); // the new file is cut short
        saved = PresetParser::savePreset("Warm", "Vocals", "", "", Plugin, *container);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(readTextFile(old), "[HEADER]\nAUTHOR:old\n");
    // Counts the directory entries: only Warm.jxf may remain, so a leftover temporary file would
    // make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dataFolder() + "presets/" + Plugin + "/Vocals"),
                            std::filesystem::directory_iterator()),
              1)
        << "no partial file is left behind";
}

// Readers -------------------------------------------------------------------------

struct HeaderCase {
    // Becomes part of the test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* text;
    // Expected return value of readHeader, which depends on whether a [HEADER] section is found,
    // not on the keys in it.
    bool found;
    // The complete info after the call, including fields the file does not mention.
    PresetInfo expected;
};

class HeaderReader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderReader, ReadsTheHeaderSection)
{
    const std::string path = writePreset(GetParam().text, "Preset");
    // Starts with normalized set and an author filled in, so the cases can tell a key that is
    // absent, which leaves the field alone, from one that overwrites it.
    PresetInfo info{false, true, "", "", "kept author", "", ""};
    EXPECT_EQ(PresetParser::readHeader(path, "Cat", info), GetParam().found);
    EXPECT_EQ(info, GetParam().expected);
}

// Must equal the start value in ReadsTheHeaderSection. Without a header section even name and
// category stay empty.
const PresetInfo untouched{false, true, "", "", "kept author", "", ""};

// Expected info once a header was found. "Preset" and "Cat" repeat the file name and category that
// ReadsTheHeaderSection uses.
PresetInfo headerInfo(bool factory, bool normalized, const char* author, const char* notes, const char* version)
{
    return {factory, normalized, "Preset", "Cat", author, notes, version};
}

// The cases pin down the matching rules. A marker must stand at the start of the line in capitals,
// but text may follow it. Keys must match in case. FACTORY counts as yes when its value begins
// with "yes" in any case, so "Yes, really" is true, while " YES" with a leading space is false. A
// section ends at the next marker, so the AUTHOR lines before and after [HEADER] have no effect.
INSTANTIATE_TEST_SUITE_P(
    Files, HeaderReader,
    ::testing::Values(
        HeaderCase{"AllKeys", "[HEADER]\nVERSION:1\nNORMALIZED:YES\nFACTORY:NO\nVEXO_VERSION:19.0.5973\nAUTHOR:Ann\nNOTES:n\n",
                   true, headerInfo(false, true, "Ann", "n", "19.0.5973")},
        HeaderCase{"FactoryLowerCase", "[HEADER]\nFACTORY:yes\n", true, headerInfo(true, true, "kept author", "", "")},
        HeaderCase{"FactoryWithMoreText", "[HEADER]\nFACTORY:Yes, really\n", true,
                   headerInfo(true, true, "kept author", "", "")},
        HeaderCase{"ValuesAreNotTrimmed", "[HEADER]\nFACTORY: YES\n", true,
                   headerInfo(false, true, "kept author", "", "")},
        HeaderCase{"KeysAreCaseSensitive", "[HEADER]\nfactory:YES\n", true,
                   headerInfo(false, true, "kept author", "", "")},
        HeaderCase{"NotesSplitAtTheFirstColon", "[HEADER]\nNOTES:a:b\n", true,
                   headerInfo(false, true, "kept author", "a:b", "")},
        HeaderCase{"NotNormalized", "[HEADER]\nNORMALIZED:NO\n", true, headerInfo(false, false, "kept author", "", "")},
        HeaderCase{"LineWithoutColonIsSkipped", "[HEADER]\nbroken\n\nAUTHOR:Bo\n", true,
                   headerInfo(false, true, "Bo", "", "")},
        HeaderCase{"CarriageReturnsAreRemoved", "[HEADER]\r\nAUTHOR:Bo\r\nFACTORY:YES\r\n", true,
                   headerInfo(true, true, "Bo", "", "")},
        HeaderCase{"MarkerWithMoreText", "[HEADER] v1\nAUTHOR:Bo\n", true, headerInfo(false, true, "Bo", "", "")},
        HeaderCase{"OtherSectionsAreIgnored", "[PARAMETERS]\nAUTHOR:x\n[HEADER]\nNOTES:y\n[CHANNELS]\nAUTHOR:z\n", true,
                   headerInfo(false, true, "kept author", "y", "")},
        HeaderCase{"LowerCaseMarker", "[header]\nAUTHOR:Bo\n", false, untouched},
        HeaderCase{"IndentedMarker", " [HEADER]\nAUTHOR:Bo\n", false, untouched},
        HeaderCase{"OnlyParameters", "[PARAMETERS]\n1:0.5\n", false, untouched},
        HeaderCase{"Empty", "", false, untouched}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PresetFileReaders, AMissingFileIsNotRead)
{
    PresetInfo info;
    std::map<std::uint32_t, double> values;
    std::map<std::uint32_t, std::string> names;
    const std::string path = dataFolder() + "presets/none.jxf";
    EXPECT_FALSE(PresetParser::readHeader(path, "Cat", info));
    EXPECT_FALSE(PresetParser::readParameters(path, "Cat", values));
    EXPECT_FALSE(PresetParser::readChannels(path, "Cat", names));
}

TEST(PresetFileReaders, AFileTooLargeForAPresetIsNotRead)
{
    // The file is 19 bytes over the limit and its valid line comes first, so a reader that merely
    // stopped at the limit would still deliver parameter 1. The empty map below excludes that.
    const std::string path = writePreset("[PARAMETERS]\n1:0.5\n" + std::string(PresetParser::maxFileSize, '\n'));
    std::map<std::uint32_t, double> values;
    EXPECT_FALSE(PresetParser::readParameters(path, "Cat", values));
    EXPECT_TRUE(values.empty());
}

struct ParameterCase {
    const char* name;
    // Content of the [PARAMETERS] section only. It must be empty or end with a line break, since
    // the next marker is appended directly.
    const char* lines;
    std::map<std::uint32_t, double> expected;
};

class ParameterReader : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(ParameterReader, ReadsIdAndValueLines)
{
    // "7:0.5" would be a valid parameter line, but it belongs to [CHANNELS]. If 7 turned up in the
    // result, the reader would have run past the end of its section.
    const std::string path = writePreset(std::string("[HEADER]\n[PARAMETERS]\n") + GetParam().lines + "[CHANNELS]\n7:0.5\n");
    std::map<std::uint32_t, double> values;
    // Unusable lines are skipped without failing the read: an empty section, or one with only bad
    // lines, still returns true.
    ASSERT_TRUE(PresetParser::readParameters(path, "Cat", values));
    EXPECT_EQ(values, GetParam().expected);
}

// Ids are parsed as numbers and cut to an integer, so 12.9 gives 12 and "x" gives 0, but ids
// outside 0..4294967295 drop the line. Finite values are clamped to 0..1, so 1.5 becomes 1 and -2
// becomes 0. Values that are not finite drop the line, including 1e999, which overflows a double.
// A line needs exactly two pieces, so "1:2:3" is dropped, unlike in the channel section.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParameterReader,
    ::testing::Values(ParameterCase{"Plain", "5:0.25\n", {{5, 0.25}}},
                      ParameterCase{"CarriageReturn", "5:0.25\r\n", {{5, 0.25}}},
                      ParameterCase{"LaterLineWins", "5:0.25\n5:0.75\n", {{5, 0.75}}},
                      ParameterCase{"IdIsTruncated", "12.9:0.5\n", {{12, 0.5}}},
                      ParameterCase{"IdThatIsNoNumberIsZero", "x:0.5\n", {{0, 0.5}}},
                      ParameterCase{"ValueThatIsNoNumberIsZero", "5:abc\n", {{5, 0.0}}},
                      ParameterCase{"LargestId", "4294967295:0.5\n", {{4294967295u, 0.5}}},
                      ParameterCase{"ValuesAreClamped", "5:1.5\n6:-2\n", {{5, 1.0}, {6, 0.0}}},
                      ParameterCase{"NoValue", "12\n12:\n", {}},
                      ParameterCase{"TooManyPieces", "1:2:3\n", {}},
                      ParameterCase{"ValueNotFinite", "5:nan\n6:inf\n7:1e999\n", {}},
                      ParameterCase{"IdOutOfRange", "-1:0.5\n4294967296:0.5\n1e300:0.5\nnan:0.5\n", {}},
                      ParameterCase{"EmptySection", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChannelCase {
    const char* name;
    const char* lines;
    std::map<std::uint32_t, std::string> expected;
};

class ChannelReader : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelReader, ReadsIndexAndNameLines)
{
    // The trailing "9:x" would pass as a channel line, so it shows that reading stops at
    // [PARAMETERS].
    const std::string path = writePreset(std::string("[CHANNELS]\n") + GetParam().lines + "[PARAMETERS]\n9:x\n");
    std::map<std::uint32_t, std::string> names;
    ASSERT_TRUE(PresetParser::readChannels(path, "Cat", names));
    EXPECT_EQ(names, GetParam().expected);
}

// Everything after the first colon is the name, and a missing colon means an empty name. Text that
// is no number counts as index 0, so "text" yields {0, ""}, yet an empty line yields nothing.
// Indices such as 300 and -1 are dropped rather than wrapped or clamped.
INSTANTIATE_TEST_SUITE_P(
    Lines, ChannelReader,
    ::testing::Values(ChannelCase{"Plain", "0:Left\n1:Right\n", {{0, "Left"}, {1, "Right"}}},
                      ChannelCase{"NameWithColons", "0:L:R\n", {{0, "L:R"}}},
                      ChannelCase{"CarriageReturn", "2:Bass\r\n", {{2, "Bass"}}},
                      ChannelCase{"EmptyName", "3:\n", {{3, ""}}},
                      ChannelCase{"NoColon", "3\n", {{3, ""}}},
                      ChannelCase{"TextWithoutColon", "text\n", {{0, ""}}},
                      ChannelCase{"IndexTooLarge", "300:x\n-1:y\n", {}},
                      ChannelCase{"EmptyLine", "\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Sections are optional and independent: a file holding only parameters is valid for
// readParameters, while the other two readers report false because their marker is absent.
TEST(PresetFileReaders, EachReaderLooksForItsOwnSection)
{
    const std::string path = writePreset("[PARAMETERS]\n1:0.5\n");
    PresetInfo info;
    std::map<std::uint32_t, double> values;
    std::map<std::uint32_t, std::string> names;
    EXPECT_FALSE(PresetParser::readHeader(path, "Cat", info));
    EXPECT_TRUE(PresetParser::readParameters(path, "Cat", values));
    EXPECT_FALSE(PresetParser::readChannels(path, "Cat", names));
}

} // namespace
