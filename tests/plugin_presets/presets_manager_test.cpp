// The preset commands of one plug-in instance on its library in a temporary
// data folder.
#include "preset_fixtures.h"

#include <plugin_model/param_conversions.h>
#include <plugin_presets/preset_parser.h>
#include <plugin_presets/presets_manager.h>
#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace JOX;
using namespace vexo::test;
namespace fs = std::filesystem;

// Full path for checking the disk directly, independent of what the manager's index says.
std::string presetPath(const std::string& name, const std::string& category)
{
    return dataFolder() + "presets/vtTest/" + category + "/" + name + ".jxf";
}

// Puts a file into the library behind the manager's back. Tests that depend on the index must call
// `reload()` afterwards; loading a preset works without it.
void addPreset(const std::string& name, const std::string& category, const std::string& text)
{
    writeDataFile("presets/vtTest/" + category + "/" + name + ".jxf", text);
}

// Returned as one fixed text so that tests can compare the file with it afterwards and notice any
// rewrite.
std::string factoryPreset()
{
    return "[HEADER]\nVERSION:1\nNORMALIZED:YES\nFACTORY:YES\nVEXO_VERSION:19.0.5973\n[CHANNELS]\n0:Factory\n"
           "[PARAMETERS]\n0:0.900000000000000\n";
}

class Presets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Attached before any load, so the listener sees each load a test performs. Gain 0.25 is a
        // normalized value, 25 on its 0..100 range, and serves with the channel name "Lead" as the
        // known state that tests save and later expect back.
        container->setContainerListener(listener);
        container->setParameterValue(Gain, 0.25);
        container->setChannelName(0, "Lead");
    }

    // Name and category of the preset the container records for its current configuration. Both
    // texts start empty, so "/" means that none is recorded.
    std::string currentPreset() const
    {
        std::string name;
        std::string category;
        container->getCurrentPresetInfo(container->getCurrentConfig(), name, category);
        return name + "/" + category;
    }

    PresetsManager manager{"vtTest"};
    std::unique_ptr<ParamContainer> container = productContainer(1);
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

// Saving -------------------------------------------------------------------------------

struct SaveCase {
    const char* name;
    const char* preset;
    const char* category;
    // Result code that `canSave` and `savePreset` must both return.
    int expected;
};

class SaveCodes : public Presets, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveCodes, TellWhyAPresetWasNotSaved)
{
    // The factory preset is written directly and then scanned, so that the manager knows it before
    // the save is tried. It is present in every case, which lets each one check that it stays
    // untouched.
    addPreset("Init", "Factory", factoryPreset());
    manager.reload();
    const SaveCase& c = GetParam();
    // `canSave` is asked first, while nothing has been written, and must predict the result of the
    // real save, including the refusal of a forbidden character.
    EXPECT_EQ(manager.canSave(c.preset, c.category), c.expected);
    EXPECT_EQ(manager.savePreset(c.preset, c.category, *container), c.expected);
    // A file is there afterwards in two cases: it was just saved, or it is the factory preset that
    // existed before and was refused as a target.
    EXPECT_EQ(fs::exists(presetPath(c.preset, c.category)), c.expected == PresetsManager::Saved ||
                                                                  c.expected == PresetsManager::FactoryPreset);
    EXPECT_EQ(readTextFile(presetPath("Init", "Factory")), factoryPreset());
    PresetInfo info;
    // A preset just saved is found without a `reload()` in the test. The refused factory preset is
    // still found as well, while the other refusals leave nothing to find.
    EXPECT_EQ(manager.getPresetInfo(c.preset, c.category, info), c.expected != PresetsManager::NotWritten &&
                                                                     c.expected != PresetsManager::EmptyName);
}

// An empty name and an empty category share one code. "a.b" is not empty but holds a '.', so it
// ends in `NotWritten` and not in `EmptyName`.
INSTANTIATE_TEST_SUITE_P(
    Manager, SaveCodes,
    ::testing::Values(SaveCase{"NewPreset", "Warm", "Vocals", PresetsManager::Saved},
                      SaveCase{"FactoryPreset", "Init", "Factory", PresetsManager::FactoryPreset},
                      SaveCase{"EmptyCategory", "Warm", "", PresetsManager::EmptyName},
                      SaveCase{"EmptyName", "", "Vocals", PresetsManager::EmptyName},
                      SaveCase{"ForbiddenCharacter", "a.b", "Vocals", PresetsManager::NotWritten}),
    [](const auto& info) { return std::string(info.param.name); });

// `saveOrCreate` takes no author or notes, so it has to carry them over from the preset already
// stored, while the parameter values come from the container.
TEST_F(Presets, SavingAgainKeepsAuthorAndNotes)
{
    ASSERT_EQ(manager.savePreset("Warm", "Vocals", "Ann", "soft", *container), PresetsManager::Saved);
    container->setParameterValue(Gain, 0.75);
    ASSERT_EQ(manager.saveOrCreate("Warm", "Vocals", *container), PresetsManager::Saved);
    PresetInfo info;
    ASSERT_TRUE(manager.getPresetInfo("Warm", "Vocals", info));
    EXPECT_EQ(info.author + "/" + info.notes, "Ann/soft");
    std::map<std::uint32_t, double> values;
    // Reads the file itself, so the check proves that 0.75 replaced the 0.25 of the first save on
    // disk and not just in the container.
    ASSERT_TRUE(PresetParser::readParameters(presetPath("Warm", "Vocals"), "Vocals", values));
    EXPECT_DOUBLE_EQ(values.at(Gain), 0.75);
}

TEST_F(Presets, SavingAgainCreatesAMissingPreset)
{
    LogCapture log;
    ASSERT_EQ(manager.saveOrCreate("Fresh", "Vocals", *container), PresetsManager::Saved);
    EXPECT_TRUE(log.has(3, "There is no such presset, let's create it."));
    // Without an earlier preset there is no author to carry over, and the AUTHOR line is left out
    // instead of being written empty.
    EXPECT_EQ(readTextFile(presetPath("Fresh", "Vocals")).find("AUTHOR"), std::string::npos);
    addPreset("Init", "Factory", factoryPreset());
    manager.reload();
    // Taking the create-or-overwrite route doesn't get round the protection of factory presets.
    EXPECT_EQ(manager.saveOrCreate("Init", "Factory", *container), PresetsManager::FactoryPreset);
}

TEST_F(Presets, SaveAsWritesTheNewPresetAndRemovesTheOld)
{
    ASSERT_EQ(manager.savePreset("Old", "Drums", *container), PresetsManager::Saved);
    // Behaves as a move across categories. Old was the only preset in Drums, so removing it
    // empties that folder.
    ASSERT_TRUE(manager.saveAs("Old", "Drums", "New", "Vocals", "Ann", "", *container));
    EXPECT_TRUE(fs::exists(presetPath("New", "Vocals")));
    EXPECT_FALSE(fs::exists(presetPath("Old", "Drums")));
    EXPECT_FALSE(fs::exists(dataFolder() + "presets/vtTest/Drums")) << "the emptied category folder goes too";
    PresetInfo info;
    ASSERT_TRUE(manager.getPresetInfo("New", "Vocals", info)) << "the index was rescanned";
    EXPECT_EQ(info.author, "Ann");
    EXPECT_FALSE(manager.getPresetInfo("Old", "Drums", info));
}

TEST_F(Presets, SaveAsUnderTheSameNameRewritesIt)
{
    ASSERT_EQ(manager.savePreset("Same", "Drums", *container), PresetsManager::Saved);
    container->setParameterValue(Gain, 0.5);
    // Source and target are the same file. Removing the old preset after writing the new one would
    // delete what was just saved, so the removal has to be skipped here.
    ASSERT_TRUE(manager.saveAs("Same", "Drums", "Same", "Drums", "", "", *container));
    std::map<std::uint32_t, double> values;
    ASSERT_TRUE(PresetParser::readParameters(presetPath("Same", "Drums"), "Drums", values));
    EXPECT_DOUBLE_EQ(values.at(Gain), 0.5);
}

TEST_F(Presets, SaveAsKeepsAFactoryPresetAndOverwritesOneAsTarget)
{
    addPreset("Init", "Factory", factoryPreset());
    addPreset("Other", "Factory", factoryPreset());
    manager.reload();
    // A factory preset can be the source, but it is not removed afterwards: the result is a copy,
    // not a move.
    ASSERT_TRUE(manager.saveAs("Init", "Factory", "Mine", "Factory", "", "", *container));
    EXPECT_EQ(readTextFile(presetPath("Init", "Factory")), factoryPreset());
    // A factory preset as target is replaced here, unlike in `savePreset`, which refuses it. The
    // file then holds the user's preset and no longer counts as factory.
    ASSERT_TRUE(manager.saveAs("Mine", "Factory", "Other", "Factory", "", "", *container));
    EXPECT_FALSE(manager.isFactoryPreset("Other", "Factory"));
}

TEST_F(Presets, AFailedSaveAsKeepsThePreviousPreset)
{
    ASSERT_EQ(manager.savePreset("Old", "Drums", *container), PresetsManager::Saved);
    const std::string before = readTextFile(presetPath("Old", "Drums"));
    // Starts as true so that the expectation below can only be met by the call reporting failure.
    bool saved = true;
    {
        // The limit ends with this block, so the checks afterwards run without it.
        const FileSizeLimit limit(64); // the new preset cannot be written whole
        saved = manager.saveAs("Old", "Drums", "New", "Drums", "", "", *container);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(readTextFile(presetPath("Old", "Drums")), before);
    // No half-written target may remain, and the old preset may go only once the new one is
    // complete.
    EXPECT_FALSE(fs::exists(presetPath("New", "Drums")));
    EXPECT_TRUE(manager.presetExists("Old", "Drums"));
}

TEST_F(Presets, SaveAsFromTheDialogComparesTheNamesAsSaved)
{
    ASSERT_EQ(manager.savePreset("Warm", "Vocals", *container), PresetsManager::Saved);
    // "Warm:" is saved as "Warm": the same preset, which must not be deleted.
    auto result = std::make_shared<PresetSaveAsResult>(PresetSaveAsResult{"Warm:", "Vocals\n", "Ann", std::nullopt});
    // The texts are cleaned before they are compared with the old name: ':' and the line break
    // drop out, giving "Warm" in "Vocals". Comparing the raw texts would take this for a rename
    // and remove the file just written.
    ASSERT_TRUE(manager.saveAsFromDialog("Warm", "Vocals", result, *container));
    PresetInfo info;
    ASSERT_TRUE(manager.getPresetInfo("Warm", "Vocals", info));
    EXPECT_EQ(info.author, "Ann");

    // A real rename for contrast, with the author missing. Author and notes are optional, whereas
    // the next test shows that a missing name is refused.
    auto renamed = std::make_shared<PresetSaveAsResult>(PresetSaveAsResult{"Hot", "Vocals", std::nullopt, "n"});
    ASSERT_TRUE(manager.saveAsFromDialog("Warm", "Vocals", renamed, *container));
    EXPECT_FALSE(fs::exists(presetPath("Warm", "Vocals")));
    EXPECT_TRUE(fs::exists(presetPath("Hot", "Vocals")));
}

TEST_F(Presets, SaveAsFromTheDialogRefusesMissingOrEmptyTexts)
{
    ASSERT_EQ(manager.savePreset("Warm", "Vocals", *container), PresetsManager::Saved);
    // Besides a null result and a missing name, this covers texts that are empty from the start
    // and texts that become empty by cleaning: ":" leaves no name and "\r\n" leaves no category.
    const std::shared_ptr<PresetSaveAsResult> results[] = {
        nullptr,
        std::make_shared<PresetSaveAsResult>(PresetSaveAsResult{std::nullopt, "Vocals", "", ""}),
        std::make_shared<PresetSaveAsResult>(PresetSaveAsResult{"", "Vocals", "", ""}),
        std::make_shared<PresetSaveAsResult>(PresetSaveAsResult{":", "Vocals", "", ""}),
        std::make_shared<PresetSaveAsResult>(PresetSaveAsResult{"Hot", "\r\n", "", ""}),
    };
    for (const auto& result : results)
        EXPECT_FALSE(manager.saveAsFromDialog("Warm", "Vocals", result, *container));
    EXPECT_TRUE(fs::exists(presetPath("Warm", "Vocals")));
    // An empty name would produce a file called just ".jxf"; none may appear.
    EXPECT_FALSE(fs::exists(presetPath("", "Vocals")));
}

// Deleting ---------------------------------------------------------------------------

TEST_F(Presets, DeletingTheLastPresetRemovesItsCategoryFolder)
{
    ASSERT_EQ(manager.savePreset("Kick", "Drums", *container), PresetsManager::Saved);
    ASSERT_TRUE(manager.deletePreset("Kick", "Drums"));
    EXPECT_FALSE(fs::exists(dataFolder() + "presets/vtTest/Drums"));
    // Deleting changes the disk but does not rescan, so the category is still listed. `saveAs`
    // differs here: it refreshes the index itself.
    EXPECT_EQ(manager.getCategories(), std::vector<std::string>{"Drums"}) << "until the next scan";
    manager.reload();
    EXPECT_TRUE(manager.getCategories().empty());
}

TEST_F(Presets, AFolderWithHiddenFilesIsNotEmpty)
{
    ASSERT_EQ(manager.savePreset("Kick", "Drums", *container), PresetsManager::Saved);
    // A hidden file is never listed as a preset, yet it must keep the folder alive; judging
    // emptiness by the listed presets would delete it along with the folder.
    writeDataFile("presets/vtTest/Drums/.notes", "keep me");
    ASSERT_TRUE(manager.deletePreset("Kick", "Drums"));
    EXPECT_FALSE(fs::exists(presetPath("Kick", "Drums")));
    EXPECT_EQ(readTextFile(dataFolder() + "presets/vtTest/Drums/.notes"), "keep me");
}

TEST_F(Presets, DeletingRefusesFactoryPresetsAndIgnoresUnknownOnes)
{
    addPreset("Init", "Factory", factoryPreset());
    manager.reload();
    // Added after the scan on purpose, so the file exists on disk but is unknown to the index.
    addPreset("Unscanned", "Factory", "[HEADER]\n");
    EXPECT_FALSE(manager.deletePreset("Init", "Factory"));
    EXPECT_TRUE(fs::exists(presetPath("Init", "Factory")));
    // True here means that nothing stood in the way, not that a file was removed. The file stays
    // because deletion goes by the index.
    EXPECT_TRUE(manager.deletePreset("Unscanned", "Factory")) << "not in the index: nothing to remove";
    EXPECT_TRUE(fs::exists(presetPath("Unscanned", "Factory")));
    EXPECT_TRUE(fs::exists(presetPath("Init", "Factory")));
}

// Loading and comparing ---------------------------------------------------------------

TEST_F(Presets, LoadingAppliesValuesAndChannelNamesAndNamesThePreset)
{
    ASSERT_EQ(manager.savePreset("Warm", "Vocals", *container), PresetsManager::Saved);
    // Moves both the value and the channel name away from what was saved, so finding them again
    // proves that the load set them.
    container->setParameterValue(Gain, 0.9);
    container->setChannelName(0, "Other");
    std::vector<std::uint32_t> ids;
    std::map<std::uint32_t, std::string> channels;
    // `ids` and `channels` are outputs: the parameters the load set and the channel names it found
    // in the file.
    ASSERT_TRUE(manager.loadPreset("Warm", "Vocals", *container, ids, channels));
    EXPECT_DOUBLE_EQ(container->getParameterValue(Gain), 0.25);
    EXPECT_EQ(container->getChannelName(0), "Lead");
    EXPECT_EQ(channels, (std::map<std::uint32_t, std::string>{{0, "Lead"}}));
    EXPECT_NE(std::find(ids.begin(), ids.end(), std::uint32_t{Gain}), ids.end());
    EXPECT_EQ(currentPreset(), "Warm/Vocals");
    // The listener is told exactly once, with the version text as its argument.
    EXPECT_EQ(listener->texts, std::vector<std::string>{"19.0.5973"});
    EXPECT_FALSE(manager.isCurrentModified(*container));

    // Already applied and unchanged: nothing to do.
    EXPECT_FALSE(manager.loadPreset("Warm", "Vocals", *container, ids, channels));
    // A single changed value makes the current preset count as modified, and loading it again is
    // then no longer skipped. A false result from `loadPreset` can therefore also mean that there
    // was nothing to do.
    container->setParameterValue(Gain, 0.9);
    EXPECT_TRUE(manager.loadPreset("Warm", "Vocals", *container, ids, channels));
    EXPECT_DOUBLE_EQ(container->getParameterValue(Gain), 0.25);
}

TEST_F(Presets, LoadingNeedsAPresetOfTheLibrary)
{
    // This file exists and holds a valid value, but without a [HEADER] section it is refused just
    // like a missing one, and Gain keeps its 0.25.
    addPreset("Headerless", "Vocals", "[PARAMETERS]\n0:0.5\n");
    std::vector<std::uint32_t> ids;
    std::map<std::uint32_t, std::string> channels;
    EXPECT_FALSE(manager.loadPreset("Missing", "Vocals", *container, ids, channels));
    EXPECT_FALSE(manager.loadPreset("Headerless", "Vocals", *container, ids, channels));
    EXPECT_DOUBLE_EQ(container->getParameterValue(Gain), 0.25);
}

TEST_F(Presets, APresetWithoutValuesOnlyNamesChannels)
{
    addPreset("Names", "Vocals", "[HEADER]\n[CHANNELS]\n0:Solo\n[PARAMETERS]\n");
    // The stale 42 shows that the load clears the list before filling it; otherwise it would
    // survive a preset without values.
    std::vector<std::uint32_t> ids{42};
    std::map<std::uint32_t, std::string> channels;
    ASSERT_TRUE(manager.loadPreset("Names", "Vocals", *container, ids, channels));
    EXPECT_TRUE(ids.empty());
    // The channel name is applied even though no parameter is set, and that alone is enough for
    // the load to succeed.
    EXPECT_EQ(container->getChannelName(0), "Solo");
    EXPECT_EQ(currentPreset(), "/") << "no value set, no preset recorded";
}

TEST_F(Presets, AFactoryPresetWithoutVersionIsNotAnnounced)
{
    // The header has no VEXO_VERSION line, so there is no version text to pass to the listener.
    // The value is still applied.
    addPreset("Old", "Factory", "[HEADER]\nFACTORY:YES\n[PARAMETERS]\n0:0.5\n");
    std::vector<std::uint32_t> ids;
    std::map<std::uint32_t, std::string> channels;
    ASSERT_TRUE(manager.loadPreset("Old", "Factory", *container, ids, channels));
    EXPECT_DOUBLE_EQ(container->getParameterValue(Gain), 0.5);
    EXPECT_TRUE(listener->texts.empty());
}

struct ModifiedCase {
    const char* name;
    // Text placed right after the [PARAMETERS] heading: one "id:value" pair per line with
    // normalized values, each ending in a line break.
    const char* fileLines;
    double gain;
    double fine;
    const char* channelName;
    bool modified;
};

class CurrentModified : public Presets, public ::testing::WithParamInterface<ModifiedCase> {};

TEST_P(CurrentModified, ComparesAtTheParametersResolution)
{
    const ModifiedCase& c = GetParam();
    addPreset("Cur", "Vocals", std::string("[HEADER]\n[CHANNELS]\n0:Lead\n[PARAMETERS]\n") + c.fileLines);
    // Only records the preset as current without loading it, so the container's values can be
    // chosen independently of the file.
    container->setCurrentPresetInfo(container->getCurrentConfig(), "Cur", "Vocals");
    container->setParameterValue(Gain, c.gain);
    container->setParameterValue(Fine, c.fine);
    container->setChannelName(0, c.channelName);
    EXPECT_EQ(manager.isCurrentModified(*container), c.modified);
}

// Values are compared after scaling to the parameter's range and rounding to its decimals. For
// Gain, 0.5000001 gives 50.00001 and rounds to 50, while 0.52 gives 52. For Fine, 0.50001 gives
// 5.0001 and rounds to 5.00, while 0.501 gives 5.01. Id 1999 is not registered in the container
// and must not count as a difference. The last two cases leave Fine out of the file and keep it at
// 0, its default.
INSTANTIATE_TEST_SUITE_P(
    Manager, CurrentModified,
    ::testing::Values(
        // Gain is 0..100 without decimals: 0.5000001 and 0.5 are both 50.
        ModifiedCase{"SameWholeNumber", "0:0.5000001\n7:0.5\n", 0.5, 0.5, "Lead", false},
        ModifiedCase{"OtherWholeNumber", "0:0.52\n7:0.5\n", 0.5, 0.5, "Lead", true},
        // Fine is 0..10 with two decimals: 5.00 against 5.01.
        ModifiedCase{"SameAtTwoDecimals", "0:0.5\n7:0.50001\n", 0.5, 0.5, "Lead", false},
        ModifiedCase{"OtherAtTwoDecimals", "0:0.5\n7:0.501\n", 0.5, 0.5, "Lead", true},
        ModifiedCase{"UnknownParametersAreSkipped", "0:0.5\n1999:1\n", 0.5, 0.0, "Lead", false},
        ModifiedCase{"ChannelNameDiffers", "0:0.5\n", 0.5, 0.0, "Other", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Presets, APresetFileGoneCountsAsModified)
{
    LogCapture log;
    ASSERT_EQ(manager.savePreset("Warm", "Vocals", *container), PresetsManager::Saved);
    container->setCurrentPresetInfo(container->getCurrentConfig(), "Warm", "Vocals");
    // Establishes that the preset matches while its file exists, so the opposite answer below
    // comes from the missing file alone.
    EXPECT_FALSE(manager.isCurrentModified(*container));
    fs::remove(presetPath("Warm", "Vocals"));
    // Without a file there is nothing to compare with, and the answer leans towards modified. The
    // failed read is also logged.
    EXPECT_TRUE(manager.isCurrentModified(*container));
    EXPECT_TRUE(log.has(1, "Something went wrong during preset read! Preset path: " + presetPath("Warm", "Vocals")));
}

TEST_F(Presets, APresetNameFromAHostNeverLeavesTheLibrary)
{
    // From presets/vtTest/ the category "../.." leads back to the data folder, where this file
    // lies. Its Gain and channel name match the container exactly, so reading it would yield "not
    // modified"; only a refusal to follow the path gives true.
    writeDataFile("secret.jxf", "[PARAMETERS]\n0:0.25\n[CHANNELS]\n0:Lead\n");
    container->setCurrentPresetInfo(container->getCurrentConfig(), "secret", "../..");
    EXPECT_TRUE(manager.isCurrentModified(*container)) << "the file outside the library is not read";
}

TEST_F(Presets, WithoutACurrentPresetTheDefaultsAreTheReference)
{
    // Gain's default is 0, and the 0.25 from `SetUp` would already count as a change. The channel
    // name "Lead" stays set and does not count in this comparison.
    container->setParameterValue(Gain, 0.0);
    EXPECT_FALSE(manager.isCurrentModified(*container));
    container->setParameterValue(Gain, 0.3);
    EXPECT_TRUE(manager.isCurrentModified(*container));
}

// Browsing ---------------------------------------------------------------------------

class Browsing : public Presets {
protected:
    void SetUp() override
    {
        // The base set-up has to be called explicitly, since this override replaces it.
        Presets::SetUp();
        const std::string plain = "[HEADER]\n[PARAMETERS]\n";
        addPreset("Kick", "Drums", "[HEADER]\nAUTHOR:Bea\n[PARAMETERS]\n");
        addPreset("Snare", "Drums", plain);
        addPreset("Tom", "Drums", "[HEADER]\nAUTHOR:Al\n[PARAMETERS]\n");
        addPreset("Lead", "Vocals", plain);
        // Sorts between Drums and Vocals, so a walk from one to the other has to step over a
        // category without presets.
        fs::create_directories(dataFolder() + "presets/vtTest/Empty");
        manager.reload();
    }

    // One step from the given preset, as "name/category", or "none" when there is no neighbour in
    // that direction. Empty texts ask for the first preset.
    std::string step(bool forward, const std::string& name, const std::string& category)
    {
        std::string outName;
        std::string outCategory;
        const bool found = manager.getAdjacentPreset(forward, name, category, outName, outCategory);
        return found ? outName + "/" + outCategory : "none";
    }
};

TEST_F(Browsing, WalksPresetsWithoutAuthorFirstThenByAuthorAcrossCategories)
{
    // Drums: Snare (no author), then Al's Tom, then Bea's Kick; then Vocals.
    EXPECT_EQ(step(true, "", ""), "Snare/Drums");
    EXPECT_EQ(step(true, "Snare", "Drums"), "Tom/Drums");
    // Authors are ordered before preset names: Tom by Al comes before Kick by Bea, although Kick
    // sorts first by name.
    EXPECT_EQ(step(true, "Tom", "Drums"), "Kick/Drums");
    EXPECT_EQ(step(true, "Kick", "Drums"), "Lead/Vocals");
    // The walk ends at the last preset and does not wrap round to the first; the backward walk
    // stops at Snare in the same way.
    EXPECT_EQ(step(true, "Lead", "Vocals"), "none");
    EXPECT_EQ(step(false, "Lead", "Vocals"), "Kick/Drums");
    EXPECT_EQ(step(false, "Tom", "Drums"), "Snare/Drums");
    EXPECT_EQ(step(false, "Snare", "Drums"), "none");
    // An unknown starting point yields nothing instead of falling back to the first preset.
    EXPECT_EQ(step(true, "Gone", "Drums"), "none");
}

TEST_F(Browsing, AnEmptyLibraryHasNoFirstPreset)
{
    PresetsManager empty("vtEmpty");
    empty.reload();
    // Filled beforehand to show that a failed search leaves the output text as it was.
    std::string name = "unchanged";
    std::string category;
    EXPECT_FALSE(empty.getFirstPreset(name, category));
    EXPECT_EQ(name, "unchanged");
}

} // namespace
