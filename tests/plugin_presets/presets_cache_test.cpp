// The index of a plug-in's preset library, scanned from a temporary data
// folder.
#include <plugin_presets/presets_cache.h>
#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace JOX;
using namespace vexo::test;

// Builds a small preset file text. An empty `author` drops the AUTHOR line altogether instead of
// writing an empty one, so `preset("")` stands for a preset without an author. `author` is
// dereferenced and must not be null.
std::string preset(const char* author, bool factory = false)
{
    std::string text = "[HEADER]\nVERSION:1\nNORMALIZED:YES\n";
    text += factory ? "FACTORY:YES\n" : "FACTORY:NO\n";
    if (*author != '\0')
        text += std::string("AUTHOR:") + author + "\n";
    return text + "[PARAMETERS]\n0:0.5\n";
}

// Writes below the folder the fixture's cache is named after. Only the disk changes: an index
// already scanned doesn't list the file until `reload()`.
void addFile(const std::string& relative, const std::string& text)
{
    writeDataFile("presets/vtTest/" + relative, text);
}

/// A library with presets by the authors B, A and A in two categories, an
/// empty category, a folder whose name holds a '.', a factory preset and
/// files that are no presets.
class PresetLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        addFile("Vocals/Lead.jxf", preset("A"));
        addFile("Vocals/Pad.jxf", preset("A"));
        addFile("Vocals/Whisper.jxf", preset(""));
        addFile("Vocals/.Hidden.jxf", preset(""));
        addFile("Vocals/readme.txt", preset(""));
        // Lacks the [HEADER] section, so lookups and partitions must leave it out although its
        // extension fits.
        addFile("Vocals/Broken.jxf", "[PARAMETERS]\n0:0.5\n");
        addFile("Drums/Kick.jxf", preset("B"));
        addFile("Drums/Snare.jxf", preset(""));
        addFile("Drums.old/Tom.jxf", preset(""));
        addFile("Zeta/Init.jxf", preset("", true));
        std::filesystem::create_directories(dataFolder() + "presets/vtTest/Empty");
        std::filesystem::create_directories(dataFolder() + "presets/vtTest/.git");
        // The scan has to come after all files and folders are in place, because the index is a
        // snapshot of this moment.
        cache.reload();
    }

    PresetsCache cache{"vtTest"};
};

TEST_F(PresetLibrary, ListsCategoryFoldersSortedByName)
{
    // "Drums.old" is listed under the text before its last '.'.
    EXPECT_EQ(cache.getCategories(), (std::vector<std::string>{"Drums", "Drums", "Empty", "Vocals", "Zeta"}));
}

TEST_F(PresetLibrary, PartitionsACategoryByAuthor)
{
    // Of the six files in Vocals only Whisper fits here: Lead and Pad name an author, and the
    // other three are filtered out.
    const auto withoutAuthor = cache.getPresetsWithoutAuthor("Vocals");
    ASSERT_EQ(withoutAuthor.size(), 1u) << "hidden files, other extensions and headerless files are left out";
    EXPECT_EQ(withoutAuthor.begin()->first, "Whisper");
    const auto byAuthor = cache.getPresetsByAuthor("Vocals");
    ASSERT_EQ(byAuthor.size(), 1u);
    ASSERT_EQ(byAuthor.count("A"), 1u);
    std::vector<std::string> names;
    for (const auto& [name, info] : byAuthor.at("A"))
        names.push_back(info.name + "/" + info.category);
    EXPECT_EQ(names, (std::vector<std::string>{"Lead/Vocals", "Pad/Vocals"}));
    EXPECT_EQ(cache.getPresetsWithoutAuthor("Drums").count("Tom"), 0u) << "looked up in the folder Drums";
}

TEST_F(PresetLibrary, AnswersEmptyForCategoriesWithoutPresets)
{
    // "vocals" differs from an existing folder only in case, so this also pins case-sensitive
    // matching.
    for (const char* category : {"Empty", "vocals", "Nowhere"}) {
        EXPECT_TRUE(cache.getPresetsWithoutAuthor(category).empty()) << category;
        EXPECT_TRUE(cache.getPresetsByAuthor(category).empty()) << category;
    }
}

TEST_F(PresetLibrary, ListsEveryAuthorOnce)
{
    // A wrote two presets and is listed once; presets without an author add no empty entry.
    EXPECT_EQ(cache.getAuthors(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(PresetLibrary, KnowsFactoryPresetsAndLeavesUnknownLookupsAlone)
{
    EXPECT_TRUE(cache.isFactoryPreset("Init", "Zeta"));
    EXPECT_FALSE(cache.isFactoryPreset("Lead", "Vocals"));
    EXPECT_FALSE(cache.isFactoryPreset("Init", "zeta"));
    // Filler values that make any write visible: a failed lookup must leave all of them, and the
    // successful one below must replace every field.
    PresetInfo info{true, false, "x", "y", "z", "n", "v"};
    const PresetInfo before = info;
    EXPECT_FALSE(cache.getPresetInfo("Broken", "Vocals", info));
    EXPECT_EQ(info, before);
    ASSERT_TRUE(cache.getPresetInfo("Kick", "Drums", info));
    EXPECT_EQ(info, (PresetInfo{false, true, "Kick", "Drums", "B", "", ""}));
}

TEST_F(PresetLibrary, ReflectsTheFoldersOfTheLastScan)
{
    addFile("Drums/Clap.jxf", preset(""));
    // The partitions come from the last scan, whereas `presetExists` already sees the new file on
    // disk.
    EXPECT_EQ(cache.getPresetsWithoutAuthor("Drums").count("Clap"), 0u);
    EXPECT_TRUE(cache.presetExists("Clap", "Drums"));
    std::filesystem::remove_all(dataFolder() + "presets/vtTest/Zeta");
    // A rescan must also drop entries whose files have gone, not just add new ones.
    cache.reload();
    EXPECT_FALSE(cache.isFactoryPreset("Init", "Zeta"));
}

TEST(PresetsCache, LogsAPresetWhoseHeaderCannotBeRead)
{
    // The capture has to exist before the scan that logs the message.
    LogCapture log;
    addFile("Keys/Broken.jxf", "no header here\n");
    PresetsCache cache("vtTest");
    cache.reload();
    EXPECT_TRUE(log.has(2, "Can't read preset header, file: " + dataFolder() + "presets/vtTest/Keys/Broken.jxf"));
    // The folder stays a category even though its only file is unreadable.
    EXPECT_EQ(cache.getCategories(), std::vector<std::string>{"Keys"});
}

TEST(PresetsCache, CreatesTheLibraryFolders)
{
    // Starts without the parent folder, so the constructor has to create both levels. The check
    // comes before `reload()` to show that no scan is needed for it.
    std::filesystem::remove_all(dataFolder() + "presets");
    PresetsCache cache("vtNew");
    EXPECT_TRUE(std::filesystem::is_directory(dataFolder() + "presets/vtNew"));
    // The path ends in a slash, so category names can be appended directly.
    EXPECT_EQ(cache.mainPresetPath(), dataFolder() + "presets/vtNew/");
    cache.reload();
    EXPECT_TRUE(cache.getCategories().empty());
}

TEST(PresetsCache, AnEmptyPluginFolderReadsThePluginsAsCategories)
{
    addFile("Vocals/Lead.jxf", preset(""));
    writeDataFile("presets/vtOther/Init.jxf", preset(""));
    // With an empty name the library root is `presets/` itself, so everything moves up one level:
    // the plug-in folders become categories and Init.jxf is a preset of vtOther.
    PresetsCache cache("");
    cache.reload();
    EXPECT_EQ(cache.getCategories(), (std::vector<std::string>{"vtOther", "vtTest"}));
    EXPECT_EQ(cache.getPresetsWithoutAuthor("vtOther").count("Init"), 1u);
}

} // namespace
